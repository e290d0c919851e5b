#pragma once
// The tow link's impulses and a vehicle's fixed forward guns (TowLink.cpp): what the
// guns reach beyond the vehicle. A null hook answers with the game's own service where
// there is one (the game camera's mode, the audio), and does nothing otherwise (no shot
// is fired until the weapons install theirs). mainThread only.

#include <cstdint>

class CPed;
class CVector;
class CVehicle;

struct CFixedGunServices
{
    // The active camera's mode.
    int32_t (*cameraMode)() = nullptr;
    // Lowers or raises the end of a shot onto what the driver aims at.
    void (*adjustTargetHeight)(CVehicle* vehicle, CPed* driver, const CVector& start, CVector& end) = nullptr;
    void (*fireVehicleShot)(CVehicle* vehicle, const CVector& start, const CVector& end, int32_t damage) = nullptr;
    void (*queueEntitySound)(int32_t slot, int32_t event, float parameter) = nullptr;
};

extern CFixedGunServices gFixedGunServices;

enum : int32_t {
    VEHICLE_FLAG_GUNS_BLOCKED = 24,  // the fixed guns hold fire
    kFixedGunCameraMode = 3,         // the guns fire from the view behind the vehicle
    kFixedGunBoatCameraMode = 22,    // or from the view behind a boat, a driven boat's own
    kFixedGunBurst = 20,             // pairs of shots in a burst
    kFixedGunShotGapMs = 150,
    kFixedGunBurstPauseMs = 1400,
    kFixedGunDamage = 15,
    kFixedGunSoundEvent = 57,
};
