#pragma once
// Car modifications: tuning parts (spoilers, skirts, bumpers, wheel sets) are separate
// models attached to a vehicle's clump at named frames. The table is read once at start
// from DATA\CARMODS-LEGACY.DAT and DATA\CARMODS.DAT; the net game attaches and removes
// parts by unique id. mainThread only.

#include <cstdint>

class CVehicle;
class CCamera;

enum : int32_t {
    kCarModCount = 3500,   // unique ids 0..3499
    kCarModSlots = 45,     // attachment slots 0..44 on a vehicle
    kCarModLegacySlot = 20,
    kCarModLegacyValue = 400,
    kCarModFrameNameSize = 40,
};

struct CCarMod
{
    int32_t uniqueId = 0;
    int32_t value = 0;  // the file's second number; the model code does not read it
    int32_t slot = 0;
    int32_t modelId = 0;
    char attachFrame[kCarModFrameNameSize] = {};
    char hideFrame[kCarModFrameNameSize] = {};  // empty: nothing hidden
    bool filled = false;
    uint32_t isWheelSet = 0;  // 1: four instances on the four wheel frames

    static CCarMod ms_table[kCarModCount];

    // The filled record of a unique id from outside; null (one log line) for an id outside
    // the table or never filled.
    static CCarMod* Find(int32_t uniqueId);
    static void Reset();  // every record zero (shut-down and tests)
    static void LoadLegacyComponent(const char* name);

    // Fits the part, first removing the one in its slot. A vehicle without a clump, a
    // missing attach frame or a model without an instance leaves the vehicle as it is.
    static void AttachToVehicle(CCarMod& mod, CVehicle* vehicle);
    static void AttachCompound(CCarMod& mod, CVehicle* vehicle);
    static void RemoveFromVehicle(CCarMod& mod, CVehicle* vehicle);
    static void RemoveCompound(CCarMod& mod, CVehicle* vehicle);
    // Every attached part of the vehicle (its clump is going).
    static void RemoveAllFromVehicle(CVehicle* vehicle);
};

void LoadCarModsLegacy();
// The legacy file, then DATA\CARMODS.DAT.
void LoadCarMods();
