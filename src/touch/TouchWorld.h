#pragma once
// What the touch buttons read of the game around them each frame: the local ped, the
// vehicle near it, its weapon and the speedometer's drive mode. One seam so that each
// answer is filled in as its subsystem lands and tests can script their own; the default
// answers as an empty world (no ped, no vehicle, controls allowed). mainThread only.

#include <cstdint>

class TouchWorld {
public:
    virtual ~TouchWorld() = default;
    virtual bool PedExists() { return false; }
    // Its in-vehicle flag and its vehicle are both set.
    virtual bool PedInVehicle() { return false; }
    // In a vehicle and not a passenger.
    virtual bool PedIsDriver() { return false; }
    // Its current simple task is a swim task.
    virtual bool PedSwimming() { return false; }
    virtual bool PedCanFireNow() { return true; }
    // The weapon type in its current weapon slot.
    virtual int32_t PedWeaponType() { return 0; }
    // The vehicle type (0 car .. 9) of the best vehicle to enter within 10 units, -1 none.
    virtual int32_t NearestEnterableVehicleType() { return -1; }
    // The model of the local player's vehicle, -1 without one.
    virtual int32_t LocalVehicleModel() { return -1; }
    // The speedometer's drive mode (0 normal, 1 launch, 2 launched, 3).
    virtual int32_t SpeedometerDriveMode() { return 0; }
    // Whether the situation lets the player use the controls at all.
    virtual bool ControlsAllowed() { return true; }
};

// Null restores the default.
void TouchWorld_Set(TouchWorld* world);
TouchWorld& TouchWorld_Get();
