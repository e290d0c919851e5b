#pragma once
// The model-info store: every model info lives in a fixed per-kind store, handed out
// in order and never returned; a table maps model ids 0..19999 to them and a name map
// finds them by name without regard to case. mainThread only.

#include <cstdint>

class CBaseModelInfo;
class CSimpleModelInfo;
class CTimeModelInfo;
class CWeaponModelInfo;
class CClumpModelInfo;
class CPedModelInfo;
class CVehicleModelInfo;
class C2dEffect;

enum {
    kNumModelInfos = 20000,
    kSimpleModelStoreSize = 20000,
    kTimeModelStoreSize = 385,
    kWeaponModelStoreSize = 100,
    kClumpModelStoreSize = 200,
    kVehicleModelStoreSize = 400,
    kPedModelStoreSize = 450,
    k2dEffectStoreSize = 1210,
    k2dEffectRecordSize = 64,
    kFirstBuiltinModel = 374,  // door, bumper, panel, bonnet, boot, wheel, bodyPartA, bodyPartB
    kNumBuiltinModels = 8,
};

class CModelInfo
{
public:
    // Empties the table, the name map and every store, then makes the eight built-in
    // models (ids 374..381) with the built-in collision models.
    static void Initialise();

    // The next element of the kind's store, entered in the table under id. Null when
    // the store is full (reported) or id lies outside 0..19999 (logged).
    static CSimpleModelInfo* AddSimpleModel(int32_t id);
    static CTimeModelInfo* AddTimeModel(int32_t id);
    static CWeaponModelInfo* AddWeaponModel(int32_t id);
    static CClumpModelInfo* AddClumpModel(int32_t id);
    static CPedModelInfo* AddPedModel(int32_t id);
    // Also: no vehicle type, no wheel model, the bikes' angle 999.99.
    static CVehicleModelInfo* AddVehicleModel(int32_t id);

    // True when id holds a vehicle model of that vehicle type.
    static bool IsCarModel(int32_t id);
    static bool IsBoatModel(int32_t id);
    static bool IsHeliModel(int32_t id);
    static bool IsPlaneModel(int32_t id);
    static bool IsBikeModel(int32_t id);
    static bool IsMonsterTruckModel(int32_t id);
    static bool IsTrailerModel(int32_t id);
    static bool IsQuadBikeModel(int32_t id);

    // Null for an empty id or one outside 0..19999. Inline: the world's scans ask it of
    // every entity they meet.
    static CBaseModelInfo* GetModelInfo(int32_t id)
    {
        return id >= 0 && id < kNumModelInfos ? ms_modelInfoPtrs[id] : nullptr;
    }
    // Looks the name up ignoring case; writes the model's id to *id when found.
    static CBaseModelInfo* FindByName(const char* name, int32_t* id);
    static CBaseModelInfo* GetModelInfoByName(const char* name);
    // Maps the whole name (lower-cased) to the model info; a name already mapped is
    // reported as a double model and then names the newer one.
    static void RegisterName(const char* name, CBaseModelInfo* modelInfo);

    static C2dEffect* Get2dEffectRecord(int32_t index);
    static int32_t GetSimpleModelCount();
    static int32_t GetVehicleModelCount();

    // The table of model ids; written only by the store's own operations.
    static CBaseModelInfo* ms_modelInfoPtrs[kNumModelInfos];
};
