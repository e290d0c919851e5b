/*
 * Hands out model infos from fixed per-kind stores and finds them again by id or by name. The Add
 * functions go through Enter, which checks the id, takes the next store element and puts it in the
 * id table; names arrive separately through RegisterName. The table and the name map only point
 * into the stores and own nothing. Initialise empties all of them and enters the built-in models,
 * so it must run before other models are added, and pointers kept from before it refer to blank
 * elements.
 */
#include "src/modelinfo/ModelInfo.h"

#include <new>
#include <string>
#include <unordered_map>

#include "src/core/DebugLog.h"
#include "src/modelinfo/ClumpModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/TimeModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/modelinfo/WeaponModelInfo.h"
#include "streaming/ColModel.h"

namespace {

// A fixed array of one model-info class, handed out in order.
template <typename T, int32_t N>
struct CStore {
    // Both the number of elements handed out and the index of the next one. Elements are not given
    // back singly; only Reset lowers it.
    int32_t count = 0;
    T items[N];

    T* Alloc()
    {
        // A full store is reported and gives null, which Enter passes on to its caller.
        if (count >= N) {
            DebugLog("Size of this thing:%d needs increasing\n", N);
            AssertFailed("0", "src/core/templates", 13, "Alloc");
            return nullptr;
        }
        return &items[count++];
    }
    // Every element back to a freshly constructed one.
    void Reset()
    {
        for (T& item : items) {
            // Destroying and rebuilding in place keeps each element at its address and lets its
            // destructor free what it holds, such as a clump model's pending block name.
            item.~T();
            new (&item) T();
        }
        count = 0;
    }
};

// FNV-1 over the bytes of the lower-cased name.
struct NameHash {
    size_t operator()(const std::string& key) const
    {
        // The arithmetic is meant to wrap at 32 bits. An empty name hashes to this starting value.
        uint32_t hash = 0x811c9dc5u;
        for (unsigned char c : key)
            hash = (hash * 16777619u) ^ c;
        return hash;
    }
};

// Both registering and finding build their keys here, which is what makes lookups ignore case.
// Only ASCII letters are folded, and a null name becomes the empty key.
std::string LowerCase(const char* name)
{
    std::string key(name ? name : "");
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Plain bytes later viewed as C2dEffect, so no constructor runs for a record. The alignment also
// rounds the spacing between records up to a multiple of 16.
struct alignas(16) Raw2dEffect {
    unsigned char bytes[k2dEffectRecordSize];
};

// The stores are allocated once and never deleted, so no model's destructor runs at program exit.
auto* gSimpleStore = new CStore<CSimpleModelInfo, kSimpleModelStoreSize>;
auto* gTimeStore = new CStore<CTimeModelInfo, kTimeModelStoreSize>;
auto* gWeaponStore = new CStore<CWeaponModelInfo, kWeaponModelStoreSize>;
auto* gClumpStore = new CStore<CClumpModelInfo, kClumpModelStoreSize>;
auto* gPedStore = new CStore<CPedModelInfo, kPedModelStoreSize>;
auto* gVehicleStore = new CStore<CVehicleModelInfo, kVehicleModelStoreSize>;
Raw2dEffect g2dEffectStore[k2dEffectStoreSize];
std::unordered_map<std::string, CBaseModelInfo*, NameHash> gNameMap;

bool IdOk(int32_t id)
{
    // Valid ids run from 0 to kNumModelInfos - 1; anything else is logged and refused.
    if (id >= 0 && id < kNumModelInfos)
        return true;
    DebugLog("[Error]: model id %d is outside 0..%d, refused\n", id, kNumModelInfos - 1);
    return false;
}

template <typename T, typename Store>
T* Enter(Store& store, int32_t id)
{
    // The id is checked before Alloc, so a refused id does not use up a store element.
    if (!IdOk(id))
        return nullptr;
    T* info = store.Alloc();
    if (!info)
        return nullptr;
    // Entering an id a second time replaces the table's pointer, while the earlier element stays
    // counted in its store.
    CModelInfo::ms_modelInfoPtrs[id] = info;
    info->m_modelId = static_cast<int16_t>(id);
    return info;
}

CSimpleModelInfo* MakeBuiltin(CSimpleModelInfo* info, CColModel& colModel)
{
    // Null arrives here when AddSimpleModel could not supply an element.
    if (!info)
        return nullptr;
    info->Init();
    info->m_numAtomics = 1;
    info->m_lodDistances[0] = 80.0f;
    info->m_txdSlot = 0;
    info->m_colModel = &colModel;
    // The collision model is a static object, so Shutdown must not delete it.
    info->m_bOwnsColModel = false;
    return info;
}

}  // namespace

void CModelInfo::Initialise()
{
    DebugLog("[Debug]: sizeof SimpleModelStore %d\n", static_cast<int>(sizeof *gSimpleStore));
    DebugLog("[Debug]: sizeof TimeModelStore %d\n", static_cast<int>(sizeof *gTimeStore));
    DebugLog("[Debug]: sizeof WeaponModelStore %d\n", static_cast<int>(sizeof *gWeaponStore));
    DebugLog("[Debug]: sizeof ClumpModelStore %d\n", static_cast<int>(sizeof *gClumpStore));
    DebugLog("[Debug]: sizeof VehicleModelStore %d\n", static_cast<int>(sizeof *gVehicleStore));
    DebugLog("[Debug]: sizeof PedModelStore %d\n", static_cast<int>(sizeof *gPedStore));
    DebugLog("[Debug]: sizeof 2deffectsModelStore %d\n", static_cast<int>(sizeof g2dEffectStore));
    // The table and the names are emptied before the stores are reset, so neither still leads to
    // an element that is being rebuilt.
    for (CBaseModelInfo*& info : CModelInfo::ms_modelInfoPtrs)
        info = nullptr;
    gNameMap.clear();
    gSimpleStore->Reset();
    gTimeStore->Reset();
    gWeaponStore->Reset();
    gClumpStore->Reset();
    gPedStore->Reset();
    gVehicleStore->Reset();

    // The order fixes the ids, entry i becoming kFirstBuiltinModel + i: the door is the first id,
    // the bumper the next, the wheel the first plus 5.
    CColModel* builtins[kNumBuiltinModels] = {
        &CBuiltinColModels::door, &CBuiltinColModels::bumper, &CBuiltinColModels::panel,
        &CBuiltinColModels::bonnet, &CBuiltinColModels::boot, &CBuiltinColModels::wheel,
        &CBuiltinColModels::bodyPartA, &CBuiltinColModels::bodyPartB};
    // The first is element 0 of the simple store, entered directly.
    CSimpleModelInfo* first = gSimpleStore->Alloc();
    CModelInfo::ms_modelInfoPtrs[kFirstBuiltinModel] = first;
    first->m_modelId = kFirstBuiltinModel;
    MakeBuiltin(first, *builtins[0]);
    // Starts at 1 because entry 0 has just been entered by hand.
    for (int32_t i = 1; i < kNumBuiltinModels; ++i)
        MakeBuiltin(AddSimpleModel(kFirstBuiltinModel + i), *builtins[i]);
}

CSimpleModelInfo* CModelInfo::AddSimpleModel(int32_t id)
{
    CSimpleModelInfo* info = Enter<CSimpleModelInfo>(*gSimpleStore, id);
    if (info)
        info->Init();
    return info;
}

CTimeModelInfo* CModelInfo::AddTimeModel(int32_t id)
{
    CTimeModelInfo* info = Enter<CTimeModelInfo>(*gTimeStore, id);
    if (info)
        info->Init();
    return info;
}

CWeaponModelInfo* CModelInfo::AddWeaponModel(int32_t id)
{
    CWeaponModelInfo* info = Enter<CWeaponModelInfo>(*gWeaponStore, id);
    if (info)
        info->Init();
    return info;
}

// Clump and ped models get no further setup here; the values from their constructors stand.
CClumpModelInfo* CModelInfo::AddClumpModel(int32_t id) { return Enter<CClumpModelInfo>(*gClumpStore, id); }

CPedModelInfo* CModelInfo::AddPedModel(int32_t id) { return Enter<CPedModelInfo>(*gPedStore, id); }

CVehicleModelInfo* CModelInfo::AddVehicleModel(int32_t id)
{
    CVehicleModelInfo* info = Enter<CVehicleModelInfo>(*gVehicleStore, id);
    // These starting values are written only when an element was obtained; a refused id or a full
    // store returns null.
    if (info) {
        info->m_vehicleType = -1;
        info->m_wheelModelId = -1;
        info->m_bikeAngle = 999.99f;
    }
    return info;
}

namespace {

bool ModelInfoIsVehicleOfType(int32_t id, int32_t vehicleType)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
    // The kind is tested before the cast, since only a vehicle info has m_vehicleType. An id with
    // no model is simply not of the type.
    return info && info->m_type == MITYPE_VEHICLE &&
           static_cast<const CVehicleModelInfo*>(info)->m_vehicleType == vehicleType;
}

}  // namespace

bool CModelInfo::IsCarModel(int32_t id) { return ModelInfoIsVehicleOfType(id, VEHICLE_TYPE_CAR); }
bool CModelInfo::IsBoatModel(int32_t id) { return ModelInfoIsVehicleOfType(id, VEHICLE_TYPE_BOAT); }
bool CModelInfo::IsHeliModel(int32_t id) { return ModelInfoIsVehicleOfType(id, VEHICLE_TYPE_HELI); }
bool CModelInfo::IsPlaneModel(int32_t id) { return ModelInfoIsVehicleOfType(id, VEHICLE_TYPE_PLANE); }
bool CModelInfo::IsBikeModel(int32_t id) { return ModelInfoIsVehicleOfType(id, VEHICLE_TYPE_BIKE); }
bool CModelInfo::IsMonsterTruckModel(int32_t id) { return ModelInfoIsVehicleOfType(id, VEHICLE_TYPE_MTRUCK); }
bool CModelInfo::IsTrailerModel(int32_t id) { return ModelInfoIsVehicleOfType(id, VEHICLE_TYPE_TRAILER); }
bool CModelInfo::IsQuadBikeModel(int32_t id) { return ModelInfoIsVehicleOfType(id, VEHICLE_TYPE_QUAD); }

// Indexed by model id, with null where no model has been entered.
CBaseModelInfo* CModelInfo::ms_modelInfoPtrs[kNumModelInfos];

CBaseModelInfo* CModelInfo::FindByName(const char* name, int32_t* id)
{
    const auto found = gNameMap.find(LowerCase(name));
    if (found == gNameMap.end())
        return nullptr;
    // Callers that do not need the id may pass null. When the name is unknown, *id is left as it
    // was.
    if (id)
        *id = found->second->m_modelId;
    return found->second;
}

CBaseModelInfo* CModelInfo::GetModelInfoByName(const char* name) { return FindByName(name, nullptr); }

void CModelInfo::RegisterName(const char* name, CBaseModelInfo* modelInfo)
{
    const std::string key = LowerCase(name);
    auto found = gNameMap.find(key);
    if (found != gNameMap.end()) {
        DebugLog("[Debug]: double model %s\n", key.c_str());
        AssertFailed("0", "src/modelinfo/BaseModelInfo", 65, "SetModelName");
        // A repeated name is reported, and the newest model takes it over; the earlier one can
        // still be reached by its id.
        found->second = modelInfo;
        return;
    }
    gNameMap.emplace(key, modelInfo);
}

C2dEffect* CModelInfo::Get2dEffectRecord(int32_t index)
{
    // An index outside the store gives null without a report; CBaseModelInfo::Get2dEffect does its
    // own reporting before it calls this.
    if (index < 0 || index >= k2dEffectStoreSize)
        return nullptr;
    return reinterpret_cast<C2dEffect*>(&g2dEffectStore[index]);
}

// Counts elements handed out, so the built-in models entered by Initialise are included.
int32_t CModelInfo::GetSimpleModelCount() { return gSimpleStore->count; }

int32_t CModelInfo::GetVehicleModelCount() { return gVehicleStore->count; }
