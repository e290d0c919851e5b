// The default answers of the touch controls' world: the camera, the net game, the pause
// menu and the voice chat as they stand; peds and vehicles answer as an empty world
// (TouchWorld.h) until they fill their part in.

#include "src/touch/TouchWorld.h"

#include "hud/Hud.h"
#include "netgame/NetGame.h"
#include "netgame/NetServerFlags.h"
#include "netgame/VoiceChat.h"
#include "src/camera/Camera.h"
#include "src/core/HookRegistry.h"
#include "src/core/PauseMenu.h"
#include "src/core/PlayerInfo.h"

int32_t TouchWorld::FirstCameraMode() { return gCamera.cams[0].mode; }
int32_t TouchWorld::ActiveCameraMode() { return gCamera.ActiveMode(); }
int32_t TouchWorld::CarZoomLevel() { return gCamera.carZoomLevel; }
bool TouchWorld::CameraFollowsPlayer() { return gCamera.followsPlayer; }
bool TouchWorld::NetGamePlaying() { return !pNetGame || pNetGame->GetState() == NETSTATE_CONNECTED; }
bool TouchWorld::ServerMenuFlag() { return gNetServerFlags.menuFlag; }
bool TouchWorld::WeaponsBlocked() { return gNetServerFlags.weaponsBlocked; }
bool TouchWorld::WeaponOverride() { return gNetServerFlags.override2On; }
bool TouchWorld::CannonFlag() { return gNetServerFlags.override1On; }
int32_t TouchWorld::CannonValue() { return gNetServerFlags.override1Value; }
bool TouchWorld::MenuOverlay() { return PauseMenu_IsMapMode(); }
CVoiceChatClient* TouchWorld::VoiceChat() { return GetVoiceChat(); }
// Leaving shows the HUD and radar whatever their state was before the editor.
void TouchWorld::HoldGameForEditor(bool hold)
{
    const int32_t focus = CPlayerInfo::FocusPlayer;
    if (focus >= 0 && focus < kPlayerInfoCount)
        CPlayerInfo::Players[focus].SetControlFrozen(hold);
    CHud::SetShownByServer(!hold);
}

namespace {
TouchWorld gTouchDefaultWorld;
TouchWorld* gTouchWorld = &gTouchDefaultWorld;
GAME_HOOK_OBJECT("TouchWorld", TouchWorld, gTouchWorld, &gTouchDefaultWorld, PedExists, PedState, PedInVehicle,
                 PedIsDriver, PedSwimming, PedCanFireNow, PedWeaponType, PedWeaponFireType, PedWeaponFlags,
                 PedPlayingAppliedAnim, NearestEnterableVehicleType, LocalVehicleModel, LocalVehicleType,
                 LocalVehicleSpeed, LocalVehicleNitroFitted, LocalVehicleNitroTimer, LocalVehicleFlagBits,
                 LocalVehicleHydraulicsFitted, SetLocalVehicleDriveMode, SpeedometerDriveMode, FirstCameraMode,
                 ActiveCameraMode, CarZoomLevel, CameraFollowsPlayer, NetGamePlaying, LocalPlayerSpectating,
                 ServerMenuFlag, WeaponsBlocked, WeaponOverride, CannonFlag, CannonValue, MenuOverlay, VoiceChat,
                 HoldGameForEditor);
}  // namespace

void TouchWorld_Set(TouchWorld* world) { gTouchWorld = world ? world : &gTouchDefaultWorld; }
TouchWorld& TouchWorld_Get() { return *gTouchWorld; }
