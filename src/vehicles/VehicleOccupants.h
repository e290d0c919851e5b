#pragma once
// What the vehicle's occupant and damage rules ask of the peds, the population, the
// player's record and the camera. One seam: the game installs its answers at start-up
// (PlayerWeaponServices.cpp) and tests give their own; a null hook answers as noted. mainThread only.

#include <cstdint>

class CEntity;
class CPed;
class CVehicle;

struct CVehiclePedServices
{
    // A new random driver for the vehicle; null: nobody is made.
    CPed* (*addDriverForVehicle)(CVehicle* vehicle) = nullptr;
    // null: the objective and its vehicle are written unless the ped is dying or dead.
    void (*setObjective)(CPed* ped, int32_t objective, CVehicle* vehicle) = nullptr;
    void (*say)(CPed* ped, int32_t comment) = nullptr;
    // null: no weapon can be taken, none given.
    bool (*canTakeWeapon)(CPed* ped, int32_t weaponType, bool strict) = nullptr;
    void (*giveWeapon)(CPed* ped, int32_t weaponType, int32_t ammo) = nullptr;
    void (*addAmmo)(CPed* ped, int32_t weaponType, int32_t ammo) = nullptr;
    // null: health 0 and the dead state.
    void (*setDead)(CPed* ped) = nullptr;
    // The local player's limits (null: 100 each) and the two statistics weapon damage
    // to vehicles raises.
    uint8_t (*playerMaxHealth)() = nullptr;
    uint8_t (*playerMaxArmour)() = nullptr;
    void (*raiseVehicleDamageStats)(int32_t count, float amount) = nullptr;
    // null: not aiming; the controls' setting that spares vehicle parts from the
    // player's shots is on.
    bool (*cameraInWeaponAimMode)() = nullptr;
    bool (*playerShotsSpareParts)() = nullptr;
};

// Null restores the defaults.
void VehiclePedServices_Set(const CVehiclePedServices* services);
const CVehiclePedServices& VehiclePedServices_Get();

// The ped-side steps the rules take, each through its hook or its default.
void VehiclePed_SetObjective(CPed* ped, int32_t objective, CVehicle* vehicle);
void VehiclePed_Say(CPed* ped, int32_t comment);
