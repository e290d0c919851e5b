#pragma once
// What the touch controls read of the game around them each frame: the local ped, its
// vehicle and the vehicle near it, the camera, the net game's state and server flags,
// the app's menu overlay and the voice chat. One seam: the game installs its answers at
// start-up (TouchWorldGame.cpp) and tests script their own. The default answers for peds and
// vehicles as an empty world (no ped, no vehicle); the camera, net game, pause menu and
// voice answers come from those subsystems (TouchWorld.cpp). mainThread only.

#include <cstdint>

class CVoiceChatClient;

class TouchWorld {
public:
    virtual ~TouchWorld() = default;

    // ---- The local ped ----
    virtual bool PedExists() { return false; }
    // Its ped state: 16 and 22 hide the sprint button, 55 every control.
    virtual int32_t PedState() { return 0; }
    // Its in-vehicle flag and its vehicle are both set.
    virtual bool PedInVehicle() { return false; }
    // In a vehicle and not a passenger.
    virtual bool PedIsDriver() { return false; }
    // Its current simple task is a swim task.
    virtual bool PedSwimming() { return false; }
    virtual bool PedCanFireNow() { return true; }
    // The weapon type in its current weapon slot.
    virtual int32_t PedWeaponType() { return 0; }
    // The weapon data of that weapon: its fire type (1 instant hit) and flag bits (bit 0:
    // the fire buttons show only while the aim toggle is on).
    virtual int32_t PedWeaponFireType() { return 0; }
    virtual uint32_t PedWeaponFlags() { return 0; }
    // An animation the server applied runs (one over 30 ms long, or looping).
    virtual bool PedPlayingAppliedAnim() { return false; }
    // The vehicle type (0 car .. 9) of the best vehicle to enter within 10 units, -1 none.
    virtual int32_t NearestEnterableVehicleType() { return -1; }

    // ---- The local player's vehicle ----
    // Its model, -1 without one.
    virtual int32_t LocalVehicleModel() { return -1; }
    // Its vehicle type (1 boat: no horn), -1 without one.
    virtual int32_t LocalVehicleType() { return -1; }
    // The length of its move speed.
    virtual float LocalVehicleSpeed() { return 0.0f; }
    virtual bool LocalVehicleNitroFitted() { return false; }
    virtual int32_t LocalVehicleNitroTimer() { return 0; }
    // Its flag bits (bit 4: nitro may fire).
    virtual uint32_t LocalVehicleFlagBits() { return 0; }
    virtual bool LocalVehicleHydraulicsFitted() { return false; }
    // The launch button: its drive-mode field.
    virtual void SetLocalVehicleDriveMode(int32_t) {}
    // The speedometer's drive mode (0 normal, 1 launch, 2 launched, 3).
    virtual int32_t SpeedometerDriveMode() { return 0; }

    // ---- The camera ----
    // The modes of the camera's first record and of its active record.
    virtual int32_t FirstCameraMode();
    virtual int32_t ActiveCameraMode();
    virtual int32_t CarZoomLevel();
    virtual bool CameraFollowsPlayer();

    // ---- The net game and the app ----
    // The net game is in its playing state (true without a net game).
    virtual bool NetGamePlaying();
    virtual bool LocalPlayerSpectating() { return false; }
    // The server's menu flag, weapon lock and cannon (netgame/NetServerFlags.h).
    virtual bool ServerMenuFlag();
    virtual bool WeaponsBlocked();
    virtual bool WeaponOverride();
    virtual bool CannonFlag();
    virtual int32_t CannonValue();
    // The app's pause menu has its full-screen map over the game.
    virtual bool MenuOverlay();
    // The voice-chat client, null without one.
    virtual CVoiceChatClient* VoiceChat();

    // ---- The layout editor ----
    // While it runs the local player is frozen and the HUD and radar are hidden; leaving
    // releases the player and shows them again.
    virtual void HoldGameForEditor(bool hold);
};

// Null restores the default.
void TouchWorld_Set(TouchWorld* world);
TouchWorld& TouchWorld_Get();

// The game's world: the answers above from the local player's ped and its vehicle. The
// game installs it at start-up and takes it out at the end (false restores the default).
void TouchWorld_InstallGame(bool install);
