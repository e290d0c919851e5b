#pragma once
// The vehicle AI: each AI-driven vehicle's mission and temporary action decided every
// frame (the car control step calls UpdateVehicleAI), occupants sent out or fleeing,
// destinations, traffic giving way, the loaded vehicle models by class with weighted
// random choice, the two vehicles the player used last, counts by creator, and freeing
// vehicle slots when the pool is nearly full. How a mission turns into throttle and
// steering is the driving code's. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CVehicle;
struct CZoneInfo;

enum : int32_t {
    kVehicleAIClasses = 11,
    kVehicleAIClassEntries = 1000,
    kVehicleAIRecentVehicles = 2,
};

// The temporary action of a car whose driver was hurt, and how long it lasts (game ms).
enum : int32_t {
    kTempActionDriverHurt = 5,
    kDriverHurtReactionMs = 2000,
};

// Bits of the vehicle's 48-bit flag word the AI reads besides the law and duty bits.
enum : int32_t {
    VEHICLE_FLAG_KEEP_IN_FULL_POOL = 3,
    VEHICLE_FLAG_LEAVE_AT_DESTINATION = 35,
};

// One class of loaded models: model ids (-1 empty) with cumulative weights.
struct CLoadedCarGroup
{
    int16_t models[kVehicleAIClassEntries];
    int32_t cumulativeWeights[kVehicleAIClassEntries];
    int32_t count;
    int32_t requests;
};

struct CVehicleClassList
{
    int16_t models[kVehicleAIClassEntries];
    int32_t count;
};

// What the AI asks of the vehicle records (CraneList.h), which this game never fills;
// null answers as noted.
struct CVehicleAIServices
{
    // The vehicle records' tracked entities (null: nothing is tracked).
    bool (*isEntityInRecordList)(const CVehicle* vehicle) = nullptr;
};

struct CVehicleAIState
{
    CLoadedCarGroup loaded[kVehicleAIClasses];
    CVehicleClassList classes[kVehicleAIClasses];
    CVehicle* recent[kVehicleAIRecentVehicles];
    uint32_t recentTime[kVehicleAIRecentVehicles];
    int32_t ambientCount;     // creator kind 1
    int32_t ambientLawCount;  // creator kind 1 with the law bit
    int32_t creatorCounts[3]; // creator kinds 2, 3, 4
    int32_t startupCountdown;
    float globalFactor;
};

extern CVehicleAIState gVehicleAI;
extern CVehicleAIServices gVehicleAIServices;
// The car generators' burst: while not 0 they spawn without waiting (they count it down).
extern uint8_t CarGenerators_ImmediateSpawnCount;

void InitialiseVehicleAI();
void UpdateVehicleAI(CVehicle* vehicle);
void MakeVehicleOccupantsLeave(CVehicle* vehicle);
void MakeVehicleOccupantsFlee(CVehicle* vehicle);
void LimitCruiseSpeedNearIdlePlayer(CVehicle* vehicle);
float SetVehicleDestination(CVehicle* vehicle, const CVector& point);
void SetVehicleDestinationAndStop(CVehicle* vehicle, const CVector& point);
void MakeTrafficGiveWay(CVehicle* vehicle);
// A car whose driver was hurt gives up its mission and cruise speed and reacts for a while.
void MakeVehicleReactToHurtDriver(CVehicle* vehicle);
// The driving of an AI-driven car (status 3), after its mission update: pedals and steering
// toward the point its mission drives to, at its cruise speed, with its temporary action.
void DriveAIVehicle(CVehicle* vehicle);

int32_t ChooseModelFromLoadedGroup(int32_t vehicleClass);
int32_t ChooseVehicleCategory(const CZoneInfo& zone);
int32_t ChooseLoadedCarModel(const CZoneInfo& zone, int32_t* vehicleClass);
void AddModelToLoadedGroup(int32_t model, int32_t vehicleClass, int32_t weight);
void RemoveModelFromLoadedGroup(int32_t model, int32_t vehicleClass);
void AddModelToClassList(int32_t model, int32_t vehicleClass);

// Once a frame, from the game's process.
void RemoveVehicleNearCameraIfPoolFull();
void BoostCarGeneratorsIfFewCars();

void RememberRecentVehicle(CVehicle* vehicle);
void ForgetRecentVehicle(CVehicle* vehicle);
void ClearRecentVehicles();
void UpdateVehicleTypeCounts(CVehicle* vehicle, bool removing);
float GetSpeedFactorForKind(int32_t kind);

void VehicleAIEmptyHook(CVehicle* vehicle);
void VehicleEmptyHook(CVehicle* vehicle);
void VehicleControlEmptyHook1(CVehicle* vehicle);
void VehicleControlEmptyHook2(CVehicle* vehicle);
bool VehicleAIFalseHook(CVehicle* vehicle);
bool VehicleAIFalseHook2(CVehicle* vehicle);

// Connects the AI to the game: the collision step's timer restart, the vehicles' type
// counts, streaming's loaded groups, the loader's class lists and the peds' hurt drivers. On at game start
// (after InitialiseVehicleAI), off at its end.
void VehicleAI_InstallGame(bool on);
