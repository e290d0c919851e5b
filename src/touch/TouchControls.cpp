// The per-frame touch logic: which controls are on for the player's situation, the
// widgets' update in their order, and the buttons whose effect is not a pad button.
//   1. Server actions and helpers
//   2. Whether the controls may show
//   3. The on-foot and the driving sets
//   4. The frame
//   5. The voice button

#include <algorithm>
#include <cstdint>

#include "hud/ChatLog.h"
#include "hud/KeyBoard.h"
#include "hud/Speedometer.h"
#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "src/core/Pad.h"
#include "src/core/PauseMenu.h"
#include "src/core/RenderOptions.h"
#include "src/core/Timer.h"
#include "src/skel/apple/ios.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"
#include "src/touch/Widget.h"
#include "src/voice/VoiceChatClient.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"

// ---- 1. Server actions and helpers --------------------------------------------------

namespace {

// App screen ids the controls open.
constexpr int kTouchMenuScreen = 14;

// Server actions of the controls: the action as 32 bits, then its data.
enum : uint32_t { kTouchActionVehicleMenu = 4, kTouchActionBaton = 5, kTouchActionHelpIn = 8 };

// Ped states, weapon types, vehicle models and camera modes the sets depend on.
enum : int32_t {
    kTouchPedStateNoControls = 55,
    kTouchPedStateNoSprintA = 16,
    kTouchPedStateNoSprintB = 22,
    kTouchWeaponExtinguisher = 42,
    kTouchWeaponSniper = 34,
    kTouchFireTypeInstantHit = 1,
    kTouchModelFireTruck = 407,
    kTouchModelWaterCannon = 432,
    kTouchVehicleTypeBoat = 1,
    kTouchCamFixed = 15,
    kTouchCamSniper = 7,
    kTouchCamChase = 18,
    kTouchCarZoomFixedAllowed = 5,
};
constexpr uint32_t kTouchVehicleNitroReadyBit = 1u << 4;
// Drive modes of the speedometer.
enum : int32_t { kTouchDriveNormal = 0, kTouchDriveLaunch = 1, kTouchDriveLaunched = 2, kTouchDriveOther = 3 };
constexpr float kTouchLaunchMaxSpeed = 0.1f;

void TouchSendAction(uint32_t action, int32_t priority, const uint8_t* data)
{
    if (!pNetGame || !pNetGame->GetRakClient())
        return;
    BitStream parameters;
    BitStream_WriteU32(parameters, action);
    if (data)
        BitStream_WriteU8(parameters, *data);
    const int32_t id = RPC_ACTION;
    pNetGame->GetRakClient()->Rpc(&id, &parameters, priority, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

void TouchSwitch(int32_t slot, bool on)
{
    if (gTouchWidgets[slot])
        gTouchWidgets[slot]->SetEnabled(on);
}

void TouchSwitchAlt(int32_t slot, bool on)
{
    if (gTouchWidgets[slot])
        gTouchWidgets[slot]->SetAltActive(on);
}

bool TouchHeld(int32_t slot)
{
    CVector2D ignored;
    return WidgetGetInput(slot, &ignored);
}

void TouchAllOff()
{
    gTouchWidgetsVisible = true;
    for (CWidget* w : gTouchWidgets)
        if (w)
            w->SetEnabled(false);
}

bool TouchVoiceShown(TouchWorld& world)
{
    const CVoiceChatClient* voice = world.VoiceChat();
    return voice && voice->IsVoiceChatEnabled();
}

}  // namespace

// ---- 2. Whether the controls may show -----------------------------------------------

namespace {

// Every condition but the chase camera's.
bool TouchAllowedBesidesChase(TouchWorld& world)
{
    if (world.PedExists() && world.PedState() == kTouchPedStateNoControls)
        return false;
    if (!world.NetGamePlaying())
        return false;
    if (world.FirstCameraMode() == kTouchCamFixed && world.CarZoomLevel() != kTouchCarZoomFixedAllowed &&
        world.PedInVehicle())
        return false;
    return !CKeyBoard::IsOpen() && !world.MenuOverlay() && !gTouchHideAll;
}

bool TouchChaseWithoutPlayer(TouchWorld& world)
{
    return world.ActiveCameraMode() == kTouchCamChase && !world.CameraFollowsPlayer();
}

}  // namespace

bool TouchControls_Allowed()
{
    TouchWorld& world = TouchWorld_Get();
    return TouchAllowedBesidesChase(world) && !TouchChaseWithoutPlayer(world);
}

// ---- 3. The on-foot and the driving sets --------------------------------------------

void ShowOnFootWidgets()
{
    TouchAllOff();
    TouchWorld& world = TouchWorld_Get();
    const int32_t pedState = world.PedState();
    if (!gTouchHideAccelerate && world.PedExists() && pedState != kTouchPedStateNoSprintA &&
        pedState != kTouchPedStateNoSprintB)
        TouchSwitch(kWidgetAccelerate, true);
    for (int32_t slot : {kWidgetMove, kWidgetLookAround, kWidgetChat, kWidgetEnterCar, kWidgetEnterPassenger,
                         kWidgetMenu, kWidgetRadarHotSpot, kWidgetSwipe})
        TouchSwitch(slot, true);
    if (TouchVoiceShown(world))
        TouchSwitch(kWidgetVoice, true);
    if (gTouchShowBaton)
        TouchSwitch(kWidgetBaton, true);

    // The server's weapon lock leaves only the extinguisher, and that only under its
    // override; locked, no aim or fire button shows.
    const int32_t weapon = world.PedWeaponType();
    const bool locked = world.WeaponsBlocked() && (weapon != kTouchWeaponExtinguisher || !world.WeaponOverride());
    if (!locked) {
        TouchSwitch(kWidgetAimMeleeGun, true);
        // A weapon with flag bit 0 shows its fire buttons only while the aim toggle is on.
        if (world.PedExists() && world.PedWeaponFireType() == kTouchFireTypeInstantHit &&
            ((world.PedWeaponFlags() & 1u) == 0 || TouchHeld(kWidgetAimMeleeGun))) {
            TouchSwitch(kWidgetGun, true);
            TouchSwitch(kWidgetGunTwo, true);
        }
        if (weapon == kTouchWeaponSniper && world.ActiveCameraMode() == kTouchCamSniper) {
            TouchSwitch(kWidgetPlus, true);
            TouchSwitch(kWidgetMinus, true);
        }
    }
    if (world.PedSwimming()) {
        TouchSwitch(kWidgetDive, true);
        TouchSwitch(kWidgetAimMeleeGun, false);
    }
}

void ShowVehicleWidgets()
{
    TouchAllOff();
    TouchWorld& world = TouchWorld_Get();
    if (world.PedIsDriver()) {
        const bool vehicle = world.LocalVehicleModel() >= 0;
        switch (world.SpeedometerDriveMode()) {
        case kTouchDriveNormal:
        case kTouchDriveOther:
            for (int32_t slot : {kWidgetAccelerate, kWidgetBrake, kWidgetHandbrake, kWidgetSpeedo2, kWidgetSpeedo1,
                                 kWidgetSpeedo3})
                TouchSwitch(slot, true);
            if (vehicle) {
                const int32_t model = world.LocalVehicleModel();
                if (world.LocalVehicleType() != kTouchVehicleTypeBoat)
                    TouchSwitch(kWidgetHorn, true);
                // The fire truck's cannon shows unless the server turned it off (override
                // on with value 0).
                if (model == kTouchModelWaterCannon ||
                    (model == kTouchModelFireTruck && (world.CannonValue() != 0 || !world.CannonFlag())))
                    TouchSwitch(kWidgetGun, true);
                if (world.LocalVehicleNitroFitted() && world.LocalVehicleNitroTimer() == 0 &&
                    (world.LocalVehicleFlagBits() & kTouchVehicleNitroReadyBit) != 0)
                    TouchSwitch(kWidgetNitro, true);
                if (world.LocalVehicleHydraulicsFitted())
                    TouchSwitch(kWidgetHydraulic, true);
            }
            break;
        case kTouchDriveLaunch:
            if (world.LocalVehicleSpeed() <= kTouchLaunchMaxSpeed)
                TouchSwitch(kWidgetLaunch, true);
            break;
        case kTouchDriveLaunched:
            TouchSwitch(kWidgetAccelerate, true);
            break;
        default:
            break;
        }
        if (gTouchSteeringMode == 0) {
            TouchSwitch(kWidgetMove, true);
        } else {
            TouchSwitch(kWidgetMoveLeft, true);
            TouchSwitch(kWidgetMoveRight, true);
        }
    }
    if (gTouchShowHelpIn)
        TouchSwitch(kWidgetHelpIn, true);
    for (int32_t slot : {kWidgetCarCamera, kWidgetLookAround, kWidgetChat, kWidgetEnterCar, kWidgetMenu,
                         kWidgetRadarHotSpot, kWidgetSwipe})
        TouchSwitch(slot, true);
    if (TouchVoiceShown(world))
        TouchSwitch(kWidgetVoice, true);
}

// ---- 4. The frame -------------------------------------------------------------------

namespace {
void TouchVoiceButton(TouchWorld& world);
}  // namespace

void TouchLayout_Process()
{
    // The pause menu's editor request ("b" 5) opens the layout editor.
    if (!gTouchEditorActive && PauseMenu_IsLayoutEditorRequested())
        gTouchEditorActive = true;
    if (gTouchEditorActive) {
        TouchEditor_Process();
        return;
    }
    for (int32_t slot = kWidgetEditorExit; slot <= kWidgetEditorOnFoot; ++slot)
        TouchSwitch(slot, false);
    TouchWorld& world = TouchWorld_Get();
    // An app screen over the game hides the controls too (the router's flag).
    const bool appScreen = !RenderOptions::showTouchControls.load(std::memory_order_relaxed);
    if (TouchControls_Allowed() && !appScreen && CPad::GetPad(0)->disabled == 0) {
        if (world.PedInVehicle())
            ShowVehicleWidgets();
        else
            ShowOnFootWidgets();
    } else {
        HideTouchWidgets();
    }
    if (!world.CameraFollowsPlayer() || gTouchHideAll)
        TouchSwitch(kWidgetLookAround, true);
    // The chat area: under a chase camera that does not follow the player only while
    // spectating.
    bool chat = TouchAllowedBesidesChase(world) && !appScreen;
    if (chat && TouchChaseWithoutPlayer(world))
        chat = world.LocalPlayerSpectating();
    TouchSwitch(kWidgetChat, chat);

    // A server-applied animation keeps the ped from moving, entering and firing; aiming
    // stays only while its toggle is on.
    if (world.PedExists() && world.PedPlayingAppliedAnim()) {
        for (int32_t slot : {kWidgetAccelerate, kWidgetMove, kWidgetEnterCar, kWidgetGun, kWidgetGunTwo,
                             kWidgetEnterPassenger})
            TouchSwitch(slot, false);
        if (!TouchHeld(kWidgetAimMeleeGun))
            TouchSwitch(kWidgetAimMeleeGun, false);
    }

    if (CKeyBoard::IsOpen()) {
        TouchSwitch(kWidgetChat, true);
        if (gTouchWidgets[kWidgetChat])
            gTouchWidgets[kWidgetChat]->Update();
        return;
    }
    TouchLayout_UpdateWidgets();
    Speedometer_ProcessButtons();

    // On foot the app's menu, with the server's flag; a driver's menu is the server's; a
    // passenger's press does nothing.
    if (WidgetWasPressed(kWidgetMenu)) {
        if (!world.PedInVehicle())
            Skel_SendJsonToApp(kTouchMenuScreen, world.ServerMenuFlag() ? "{ \"o\" : 1, \"f\": true }"
                                                                        : "{ \"o\" : 1, \"f\": false }");
        else if (world.PedIsDriver())
            TouchSendAction(kTouchActionVehicleMenu, 2, nullptr);
    }
    if (WidgetWasPressed(kWidgetLaunch) && world.SpeedometerDriveMode() == kTouchDriveLaunch)
        world.SetLocalVehicleDriveMode(kTouchDriveLaunched);
    if (WidgetWasPressed(kWidgetBaton)) {
        gBatonToggle = gBatonToggle ? 0 : 1;
        TouchSendAction(kTouchActionBaton, 1, &gBatonToggle);
    }
    if (WidgetWasPressed(kWidgetHelpIn))
        TouchSendAction(kTouchActionHelpIn, 1, nullptr);
    if (WidgetWasPressed(kWidgetRadarHotSpot))
        PauseMenu_TapPauseControl();
    TouchVoiceButton(world);
}

// ---- 5. The voice button ------------------------------------------------------------

namespace {

// Game ms; each starts at the game time it is first reached.
bool gTouchVoiceTimersSet = false;
uint32_t gTouchVoiceLastToggle = 0, gTouchVoiceMicOnSince = 0;
constexpr uint32_t kTouchVoiceToggleGapMs = 250;

void TouchVoiceDisconnected(CVoiceChatClient* voice)
{
    Chat_AddDebugMessage("[VOICE] You are disconnected");
    voice->StopTalking();
}

void TouchVoiceButton(TouchWorld& world)
{
    CVoiceChatClient* voice = world.VoiceChat();
    if (!voice || !voice->IsVoiceChatEnabled())
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (!gTouchVoiceTimersSet) {
        gTouchVoiceLastToggle = gTouchVoiceMicOnSince = now;
        gTouchVoiceTimersSet = true;
    }
    if (WidgetWasPressed(kWidgetVoice) && now - gTouchVoiceLastToggle >= kTouchVoiceToggleGapMs) {
        voice->ToggleTalking();
        if (voice->IsTalking()) {
            gTouchVoiceMicOnSince = now;
            if (voice->IsDisconnected())
                TouchVoiceDisconnected(voice);
        }
        gTouchVoiceLastToggle = now;
    }
    // "mutemicro" seconds after it came on the microphone goes off by itself.
    if (voice->IsTalking() && now - gTouchVoiceMicOnSince >= voice->GetMicAutoMuteSeconds() * 1000u)
        voice->StopTalking();
    if (voice->IsTalking()) {
        if (voice->IsDisconnected())
            TouchVoiceDisconnected(voice);
        TouchSwitchAlt(kWidgetVoice, true);
    } else {
        TouchSwitchAlt(kWidgetVoice, false);
    }
}

}  // namespace

void TouchControls_Reset()
{
    gTouchVoiceTimersSet = false;
    gTouchVoiceLastToggle = gTouchVoiceMicOnSince = 0;
}
