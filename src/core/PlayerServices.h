#pragma once
// What the pads, the player info and the controller configuration read of their
// neighbours: the touch widgets and the camera, the local ped and its vehicle, the
// world around them and the net game's calls about vehicles. One seam so that each
// answer is filled in as its subsystem lands and tests can give their own. Until then
// the default object answers as an empty world: no touch widget, a camera in an
// ordinary mode, no entity, and no call made. mainThread only.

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
    virtual int32_t PedState(CPlayerPed* ped);
    // The current weapon's info has its first flag set.
    virtual bool PedWeaponFirstFlag(CPlayerPed* ped);
    virtual CEntity* PedEntity(CPlayerPed* ped);
    virtual CEntity* VehicleEntity(CVehicle* vehicle);
    virtual CVector EntityPosition(CEntity* entity);
    virtual CVector EntityMoveSpeed(CEntity* entity);
    virtual float EntityHeading(CEntity* entity);  // as CMatrix::GetHeading of its matrix
    virtual int32_t VehicleType(CVehicle* vehicle);
    virtual int32_t VehicleModel(CVehicle* vehicle);
    virtual bool VehicleHasAlternativeButton(CVehicle* vehicle);
    virtual bool VehicleUsesPitchControls(CVehicle* vehicle);
    // The ped drives the vehicle and it carries passengers (the taxi fare's condition).
    virtual bool PedDrivesWithPassengers(CPlayerPed* ped, CVehicle* vehicle);

    // ---- The world and the net game ----
    // The scene's fixed focus point, and the debug focus point while that is on.
    virtual CVector FixedFocusPoint();
    virtual bool DebugFocusPoint(CVector* point);
    // The path data's density factor around a point (unclamped).
    virtual float PathDensityFactor(float x, float y);
    // The two server-set mode flags that gate the swipe widget.
    virtual void SwipeModeFlags(bool* first, bool* second);
    // The vehicles of the world sectors within radius of centre, each once, at most maximum.
    virtual int32_t VehiclesNear(const CVector& centre, float radius, EnterCandidate* out, int32_t maximum);
    // What freezing or thawing the player's controls asks of the ped and the world.
    virtual void FreezePlayerWorld(CPlayerPed* ped, bool freeze);
};

// Null restores the default.
void PlayerServices_Set(PlayerServices* services);
PlayerServices& PlayerServices_Get();
