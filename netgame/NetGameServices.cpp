/*
 * Carries out what the net game asks of the chat, camera, radar, voice, streaming and sound code.
 * Many methods just pass the call on; the others check the server's numbers before they are
 * narrowed, translate handles, or run several steps in a fixed order. Refused pickups and blips
 * come back as the "none" handle, so the caller has one value to test. The spawn and the clock
 * keep small static flags that last for the whole process, not for one session. The hook table at
 * the middle uses the net game's own object when there is one and the shared default otherwise.
 */
#include "netgame/NetGameServices.h"

#include "hud/ChatLog.h"
#include "src/audio/AudioStreaming.h"
#include "src/audio/DMAudio.h"
#include "netgame/NetGame.h"
#include "netgame/NetRanges.h"
#include "netgame/NetTextPools.h"
#include "netgame/VoiceChat.h"
#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSettings.h"
#include "src/core/HookRegistry.h"
#include "src/core/PauseMenu.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/renderer/Marker3D.h"
#include "src/renderer/Radar.h"
#include "src/vehicles/Vehicle.h"
#include "src/peds/PlayerPedSpawn.h"
#include "src/renderer/Weather.h"
#include "src/skel/apple/AppBridge.h"
#include "src/skel/apple/ios.h"
#include "src/vehicles/CarMod.h"
#include "src/voice/VoiceChatClient.h"
#include "src/world/Pickups.h"
#include "streaming/InstanceGrid.h"
#include "streaming/Streaming.h"

// The text is passed as an argument and not as the format, so a percent sign in a server message
// is printed and not interpreted. Null becomes an empty line.
void NetGameServices::AddChatDebugMessage(const char* text) { Chat_AddDebugMessage("%s", text ? text : ""); }
void NetGameServices::ResetChatState() { ChatLog_ResetState(); }
void NetGameServices::CloseAllGui() { ::CloseAllGui(); }
void NetGameServices::HoldOutOfGameView()
{
    PlayerPed_HoldOutOfWorld();
    Camera_HoldOutOfGameView();
}
// False means either that there is no voice client or that the client did not accept the address.
// The other voice calls do nothing without a client.
bool NetGameServices::VoiceSetServer(const char* host, unsigned short port)
{
    CVoiceChatClient* voice = GetVoiceChat();
    return voice && voice->SetServer(host, port);
}
void NetGameServices::VoiceDisconnect()
{
    if (CVoiceChatClient* voice = GetVoiceChat())
        voice->OnServerDisconnect();
}
void NetGameServices::VoiceReconnect()
{
    if (CVoiceChatClient* voice = GetVoiceChat())
        voice->Reconnect();
}
void NetGameServices::VoiceStartThreads()
{
    if (CVoiceChatClient* voice = GetVoiceChat())
        voice->StartThreads();
}
void NetGameServices::RemoveAllAudioStreams() { GetAudioStreaming()->RemoveAllStreams(); }
// The order matters: the ped is placed first, then the world around him is loaded, then the timer
// is brought up to date, and last the camera is given back.
void NetGameServices::SpawnLocalPlayer(int skin, float x, float y, float z, float headingRadians)
{
    DebugLog("[DBG-2]: net game: local player spawn, skin %d at (%.2f, %.2f, %.2f) heading %.4f\n", skin, x, y, z,
             headingRadians);
    // The app hears of the first spawn of the process only (it offers the social link then).
    static bool appTold = false;
    // The flag is set before the spawn is tried, so a first spawn that fails below still counts as
    // the one the app was told about.
    if (!appTold) {
        appTold = true;
        OnPlayerSpawn();
    }
    // On failure nothing is loaded, and the timer and the camera stay as they were, so the
    // out-of-game shot is kept.
    if (!PlayerPed_SpawnLocal(skin, x, y, z, headingRadians))
        return;
    // The town around the spawn (its instances, their models and the collision under the
    // ped) is in before the first frame that shows him; the time the loading took is not
    // counted as a frame's step.
    const CVector at(x, y, z);
    InstanceGrid::UpdateAround(at);
    // Before streaming is initialised only the instance grid is updated; the blocking loads of
    // collision and scene are left out.
    if (CStreaming::IsInitialised()) {
        CStreaming::LoadAllCollisionNow(x, y);
        CStreaming::LoadScene(at);
    }
    CTimer::SyncPreviousTime();
    // The camera comes back from its out-of-game shot to follow the spawned ped.
    Camera_OnServerBehind();
}
// Time and weather are judged separately: a bad hour does not hold back a good weather, and a
// refused value leaves the game's current one in force.
void NetGameServices::ApplyClockAndWeather(int hour, int minute, int weather)
{
    // Applied every frame: a bad value is logged once, when it first arrives.
    static int refusedWeather = -1, refusedTime = -1;
    // The signs are tested first because the cast would turn -1 into 4294967295.
    if (hour >= 0 && minute >= 0 && kNetHour.Holds(static_cast<uint32_t>(hour)) &&
        kNetMinute.Holds(static_cast<uint32_t>(minute))) {
        CClock::SetTime(static_cast<uint8_t>(hour), static_cast<uint8_t>(minute));
    } else if (hour * 100 + minute != refusedTime) {
        DebugLog("[Error]: net game: time %d:%d refused; kept\n", hour, minute);
        // Hour and minute are folded into one number to recognise a repeat: 25:10 gives 2510, is
        // logged once and stays silent on the following frames. Only the last refused time is
        // remembered, so two bad times in turn are logged each time they change.
        refusedTime = hour * 100 + minute;
    }
    if (weather >= 0 && kNetWeather.Holds(static_cast<uint32_t>(weather))) {
        SetWeatherImmediately(weather);
    } else if (weather != refusedWeather) {
        DebugLog("[Error]: net game: weather %d unknown; kept\n", weather);
        refusedWeather = weather;
    }
}
void NetGameServices::SendJsonToApp(int guiId, const char* json) { Skel_SendJsonToApp(guiId, json); }
// The call goes back to the net game, which stores the logo and hands it to the text-draw pool.
// Without a net game it is dropped.
void NetGameServices::SetServerLogo(const char* text, float x, float y)
{
    if (pNetGame)
        pNetGame->SetServerLogo(text, x, y);
}
void NetGameServices::SetPauseMenuState(int state) { PauseMenu_SetState(state); }
void NetGameServices::ApplyGameSettings(const char* json) { ApplyGameSettingsText(json); }
void NetGameServices::ShowRegistrationSkin(int skin)
{
    DebugLog("[DBG-2]: net game: registration skin %d\n", skin);
    PlayerPed_ShowSkin(skin);
}

// The object is made on the first call and belongs to this function; callers must not delete it.
NetGameServices* NetGameServices_Default()
{
    static NetGameServices services;
    return &services;
}

// The net game's own object, or the default while there is no net game.
GAME_HOOK_OBJECT("NetGameServices", NetGameServices, pNetGame ? &pNetGame->Services() : NetGameServices_Default(),
                 NetGameServices_Default(), AddChatDebugMessage, ResetChatState, CloseAllGui, HoldOutOfGameView,
                 VoiceSetServer, VoiceDisconnect, VoiceReconnect, VoiceStartThreads, RemoveAllAudioStreams,
                 SpawnLocalPlayer, ApplyClockAndWeather, SendJsonToApp, SetServerLogo, SetPauseMenuState,
                 ApplyGameSettings, ShowRegistrationSkin, AddPickup, RemovePickup, AddCoordBlip, RemoveBlip,
                 SetBlipIcon, PlaceCheckpointRings, ClearMarkers, AttachCarMod, RemoveCarMod, PreviewHornSound,
                 PreviewEngineSound, AddEntityBlip, HandAppliedAnimationToPed, HandAppliedAnimationTimeToPed);

// The server's pickups stand in the game's pickup table (every further argument 0).
int NetGameServices::AddPickup(int model, int type, float x, float y, float z)
{
    // The type is narrowed to one byte below. Without this test 256 would become type 0 and place
    // a different pickup.
    if (type < 0 || type > 255) {
        DebugLog("[Error]: net game: pickup of model %d with type %d refused\n", model, type);
        return -1;
    }
    return CPickups::AddPickup(model, static_cast<uint8_t>(type), 0, 0, false, nullptr, x, y, z);
}
void NetGameServices::RemovePickup(int handle) { CPickups::RemovePickup(handle); }

// The radar's blips. The net game keeps 0 for none; the radar's none is -1, and no live
// handle is 0 (its reuse count is never 0).
namespace {
// Only the "none" value is translated, -1 to 0; other handles keep their bits, so a handle with
// the top bit set survives the way there and back through RadarBlipHandle.
unsigned NetBlipHandle(int32_t handle) { return handle == CRadar::kNoBlip ? 0u : unsigned(handle); }
// The inverse: 0 becomes the radar's -1, so a caller may pass on a handle it never got, and the
// radar sees its own "none" and not a number it might look up.
int32_t RadarBlipHandle(unsigned handle) { return handle == 0 ? CRadar::kNoBlip : int32_t(handle); }
}  // namespace
unsigned NetGameServices::AddCoordBlip(bool flagged, int kind, unsigned colour, int display, float x, float y,
                                       float z)
{
    // Ped and vehicle kinds are refused here, as they need an entity and go through AddEntityBlip.
    // The display limit of 0 to 3 also makes the 16-bit cast below lossless.
    if ((kind != kBlipCoord && kind != kBlipCheckpoint) || display < 0 || display > 3) {
        DebugLog("[Error]: net game: map blip of kind %d, display %d refused\n", kind, display);
        return 0;
    }
    const uint16_t shown = uint16_t(display);
    return NetBlipHandle(flagged ? CRadar::AddShortRangeCoordBlip(uint32_t(kind), colour, shown, x, y, z)
                                 : CRadar::AddCoordBlip(uint32_t(kind), colour, shown, x, y, z));
}
void NetGameServices::RemoveBlip(unsigned handle) { CRadar::RemoveBlip(RadarBlipHandle(handle)); }
// The radar is given a pool reference and not the pointer, so the entity has to be found in the
// pool that matches the kind. A missing entity or a bad display returns 0 without a log line; a
// mismatch is logged.
unsigned NetGameServices::AddEntityBlip(int kind, CEntity* entity, unsigned colour, int display)
{
    if (!entity || display < 0 || display > 3)
        return 0;
    int32_t handle = -1;
    // The pool test has to come before the cast, since static_cast checks nothing. A vehicle
    // passed with the ped kind matches neither branch and leaves the handle at -1.
    if (kind == kBlipPed && CPools::IsInPedPool(entity))
        handle = CPools::GetPedRef(static_cast<CPed*>(entity));
    else if (kind == kBlipVehicle && CPools::IsInVehiclePool(entity))
        handle = CPools::GetVehicleRef(static_cast<CVehicle*>(entity));
    if (handle < 0) {
        DebugLog("[Error]: net game: entity blip of kind %d on an entity outside its pool refused\n", kind);
        return 0;
    }
    return NetBlipHandle(CRadar::AddEntityBlip(uint32_t(kind), handle, colour, uint16_t(display)));
}
void NetGameServices::SetBlipIcon(unsigned handle, int icon)
{
    // Sprites 1..63; anything else draws the plain trace.
    CRadar::SetBlipIcon(RadarBlipHandle(handle), uint16_t(icon >= 0 && icon <= 63 ? icon : 0));
}
// The colour parts are cut to one byte, so callers must keep them within 0 to 255; 256 would turn
// into 0. The same id later takes the rings away through ClearMarkers.
void NetGameServices::PlaceCheckpointRings(unsigned id, float x, float y, float z, int red, int green, int blue,
                                           float size)
{
    CMarker3D::PlaceRings(id, CMarker3D::kRing, CVector(x, y, z), uint8_t(red), uint8_t(green), uint8_t(blue), 255,
                          228, size, 204.0f, 0);
}
void NetGameServices::ClearMarkers(unsigned id) { CMarker3D::ClearAll(id); }
void NetGameServices::AttachCarMod(CVehicle* vehicle, int component)
{
    // Find returns null for an id it does not know, and the vehicle is then left unchanged.
    if (CCarMod* mod = CCarMod::Find(component))
        CCarMod::AttachToVehicle(*mod, vehicle);
}
void NetGameServices::RemoveCarMod(CVehicle* vehicle, int component)
{
    if (CCarMod* mod = CCarMod::Find(component))
        CCarMod::RemoveFromVehicle(*mod, vehicle);
}
void NetGameServices::PreviewHornSound(int sample) { DMAudio::Instance().PreviewHorn(sample); }
void NetGameServices::PreviewEngineSound(int sound) { DMAudio::Instance().PreviewEngineSound(sound); }

// Translates the net game's request into the ped's own type, so the ped code need not know the
// network structure. A field added to one side has to be copied here as well.
void NetGameServices::HandAppliedAnimationToPed(CPed* ped, const NetAppliedAnimation& request)
{
    // A request that names nothing loaded leaves the ped as it was (the handler said why).
    if (!ped || !request.pending)
        return;
    CPedAppliedAnimRequest kept;
    kept.active = true;
    kept.group = request.group;
    kept.animId = request.animId;
    kept.loop = request.loop;
    kept.timeMs = request.time;
    kept.lockX = request.lockX;
    kept.lockY = request.lockY;
    kept.freeze = request.freeze;
    kept.blendDelta = request.blend;
    ped->SetAppliedAnimation(kept);
}
// Only the time is passed on; no request is built here, so the pending test above does not apply.
void NetGameServices::HandAppliedAnimationTimeToPed(CPed* ped, int time)
{
    if (ped)
        ped->SetAppliedAnimationTime(time);
}
