#pragma once
// The cranes of the world that could lift vehicles. The game keeps no crane records
// (capacity 0): the scan at start-up finds the crane parts but stores none, so no crane
// moves and no vehicle is ever held or targeted. What other code asks still answers as
// if records could exist. mainThread only.

#include <cstdint>

class CEntity;
class CVehicle;

enum : int32_t { kCranePartModels = 6, kCraneRecordCapacity = 0 };

// One crane with the vehicle it goes for; none is ever made.
struct CCraneRecord
{
    CEntity* crane = nullptr;
    CEntity* carried = nullptr;
    float area[4] = {};  // work area: min x, min y, max x, max y
    float armAngle = 0.0f;
    CVehicle* target = nullptr;
    uint8_t state = 0;  // 2, 3 and 4 hold or reach for the target
};

class CCraneList
{
public:
    // At game start: the crane-part model ids by name, then the world's buildings of
    // those models (a record each, were there room).
    static void Init();
    static void Process();
    // The vehicle's crane, in whatever state; the population keeps such vehicles.
    static bool IsVehicleTargeted(const CVehicle* vehicle);
    // A record holds or reaches for the entity.
    static bool IsEntityInActiveRecord(const CEntity* entity);
    // The known vehicle models' bits; other models are ignored and test false.
    static void SetModelBit(int32_t modelId);
    static bool IsModelBitSet(int32_t modelId);

    // The crane-part models: -1 until a model of that name exists.
    static int32_t ms_partModelIds[kCranePartModels];
    static int32_t ms_recordCount;
    static int32_t ms_partsFound;  // crane parts the last scan met
    static uint8_t ms_modelBits;
};
