#pragma once
// What the pads, the player info and the controller configuration read of their
// neighbours: the touch widgets and the camera, the local ped and its vehicle, the
// world around them and the net game's calls about vehicles. One seam: the game installs
// its answers at start-up (PlayerPedServices.cpp) and tests give their own. Without them
// the default object answers as an empty world (a camera in an ordinary mode, no
// entity, no call made) whose touch widgets are the widget table's. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;
class CPlayerPed;
class CVehicle;

// The touch layout's swipe widget as the pad sees it this frame.
struct PadSwipeWidget {
    bool exists = false;
    bool newTouch = false;  // a finger came down on it this frame
    float dragX = 0.0f;     // pixels right (positive) or left since that finger came down
    bool pressed = false;   // a finger went up on it this frame
};

// What the player's rules read of the ped.
struct PlayerPedFacts {
    int32_t state = 0;
    int32_t vehicleAction = 0;  // 17 or 18 while on its way into a vehicle (passenger, driver)
    bool weaponFirstFlag = false;  // the current weapon's info has its first flag set
    CVehicle* contactVehicle = nullptr;  // the vehicle it stands on or touches
    float height = 0.0f;
};

// What the pads, the controller configuration and the player's rules read of a vehicle.
struct PlayerVehicleFacts {
    int32_t type = -1;  // 0 car, 1, 2, 5 bike, 7
    int32_t model = -1;
    int32_t status = 0;
    int32_t state = 0;
    uint32_t flags = 0;  // 0x10: leaving it sends nothing
    float upZ = 1.0f;    // z of its up vector
    bool hasDriver = false;
    bool pedIsDriver = false;
    int32_t passengers = 0;
    bool alternativeButton = false;
    bool usesPitchControls = false;
    bool exitAllowedWhileMoving = false;  // its own test (bike or car)
    float wheelContacts[4] = {};  // non-zero while the wheel touches: front left, rear left, front right, rear right
    float distanceMoved = 0.0f;   // this frame
};

// A vehicle the enter search may pick, with what the scoring reads of it.
struct EnterCandidate {
    CVehicle* vehicle = nullptr;
    bool isVehicle = false;  // entity kind 2 with its flag 0x100 set
    int32_t type = 0;
    int32_t status = 0;
    float upZ = 1.0f;  // z of its up vector
    CVector position = {0.0f, 0.0f, 0.0f};
    bool blocked = false;  // tracked by a blocking record: never entered
};

class PlayerServices {
public:
    virtual ~PlayerServices() = default;

    // ---- Touch widgets and the camera ----
    // Widget n's input (non-zero while it gives one) with its x and y; 0 when widget n
    // does not exist.
    virtual int32_t WidgetGetInput(int32_t widget, float* x, float* y);
    virtual bool WidgetWasPressed(int32_t widget);
    virtual bool WidgetGetTouchFlag(int32_t widget);
    virtual bool WidgetIsDoubleTapped(int32_t widget);
    virtual float WidgetGetValue(int32_t widget);
    virtual int32_t WidgetGetTouchCount(int32_t widget);
    // Widget n's rectangle in screen pixels (x, y top left); false when widget n does not
    // exist.
    virtual bool WidgetGetRect(int32_t widget, float* x, float* y, float* width, float* height);
    // The touch layout's unscaled size of its entry id, (0, 0) for an entry it does not hold.
    virtual void TouchLayoutSize(int32_t id, float* width, float* height);
    // The touch layout's control mode, its swipe widget, and for how many ms its hold
    // widget has been held still (0 while not held).
    virtual int32_t TouchLayoutControlMode();
    virtual PadSwipeWidget SwipeWidget();
    virtual uint32_t HoldWidgetStillMs();
    // True in the player-aimed camera modes; the active cam's mode.
    virtual bool CameraIsPlayerControlledMode();
    virtual int32_t CameraActiveMode();

    // ---- The local ped, vehicles and entities ----
    virtual CVehicle* PedVehicle(CPlayerPed* ped);  // null while on foot
    virtual PlayerPedFacts PedFacts(CPlayerPed* ped);
    virtual CEntity* PedEntity(CPlayerPed* ped);
    virtual CEntity* VehicleEntity(CVehicle* vehicle);
    virtual CVector EntityPosition(CEntity* entity);
    virtual CVector EntityMoveSpeed(CEntity* entity);
    virtual float EntityHeading(CEntity* entity);  // as CMatrix::GetHeading of its matrix
    virtual PlayerVehicleFacts VehicleFacts(CVehicle* vehicle);

    // ---- What the enter/exit button does ----
    // Out at once (a ped flag marks the exit), the objective with the vehicle (16 leave,
    // 17 enter as passenger, 18 enter as driver), boarding a moving vehicle, boarding
    // without the entry animation, the flag of a ped touching a type-1 vehicle.
    virtual void PedExitVehicleImmediately(CPlayerPed* ped, CVehicle* vehicle);
    virtual void PedSetObjective(CPlayerPed* ped, int32_t objective, CVehicle* vehicle);
    virtual void PedJumpOnBoard(CPlayerPed* ped, CVehicle* vehicle);
    virtual void PedBoardVehicleDirectly(CPlayerPed* ped, CVehicle* vehicle);
    virtual void PedMarkTouchingVehicle(CPlayerPed* ped);
    // Sets the vehicle's exit request until the given game time.
    virtual void VehicleRequestExit(CVehicle* vehicle, uint32_t untilMs);
    // The net game's calls to the server.
    virtual void SendEnterVehicle(CVehicle* vehicle, bool passenger);
    virtual void SendExitVehicle(CVehicle* vehicle);

    // ---- The respawn transition and the focus vehicle ----
    virtual void RespawnFadeOut();
    // Camera back behind the player, fade colour reset and fade in, one camera update.
    virtual void RespawnCameraBack();
    // The world's area refreshed and the streaming requests flushed.
    virtual void RespawnRefreshWorld();
    // The remote target gets its top flag bit and is let go.
    virtual void ReleaseRemoteTarget(CEntity* target);
    virtual void ClearVehicleStatusBits(CVehicle* vehicle);
    // The focus vehicle's marker byte 255, its attached entities' 0.
    virtual void MarkFocusVehicle(CVehicle* vehicle);

    // ---- The world and the net game ----
    // The scene's fixed focus point, and the debug focus point while that is on.
    virtual CVector FixedFocusPoint();
    virtual bool DebugFocusPoint(CVector* point);
    // The path data's density factor around a point (unclamped).
    virtual float PathDensityFactor(float x, float y);
    // The two server-set mode flags that gate the swipe widget.
    virtual void SwipeModeFlags(bool* first, bool* second);
    // The vehicles of both lists of the world sectors (x, y) from min to max inclusive
    // (sectors of 50 units, 160 by 160, origin at -4000), each once, at most maximum.
    virtual int32_t VehiclesInSectors(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, EnterCandidate* out,
                                      int32_t maximum);
    // What freezing or thawing the player's controls asks of the ped and the world.
    virtual void FreezePlayerWorld(CPlayerPed* ped, bool freeze);
};

// Null restores the default.
void PlayerServices_Set(PlayerServices* services);
PlayerServices& PlayerServices_Get();
