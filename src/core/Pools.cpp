/*
 * Creates the fixed pools and turns pooled entities into integer handles and back. The pool
 * pointers start out null and are filled by Initialise, so the conversions and membership tests
 * check their pool first and answer null, -1 or false before then. Code that must remember an
 * entity across frames takes a reference from it and later passes that to the matching getter,
 * which tells whether it is still there.
 */
#include "src/core/Pools.h"

#include "src/core/PtrNode.h"
#include "src/peds/CivilianPed.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Building.h"
#include "src/world/Dummy.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

CPtrNodePool* CPools::ms_pPtrNodePool;
CEntryInfoNodePool* CPools::ms_pEntryInfoNodePool;
CBuildingPool* CPools::ms_pBuildingPool;
CTreadablePool* CPools::ms_pTreadablePool;
CDummyPool* CPools::ms_pDummyPool;
CObjectPool* CPools::ms_pObjectPool;
CColModelPool* CPools::ms_pColModelPool;
CPedPool* CPools::ms_pPedPool;
CVehiclePool* CPools::ms_pVehiclePool;

void CPools::Initialise()
{
    // The first pool stands for the whole set: a second call must not replace pools whose slots
    // are in use.
    if (ms_pPtrNodePool)
        return;
    ms_pPtrNodePool = new CPtrNodePool(kPtrNodePoolSize);
    ms_pEntryInfoNodePool = new CEntryInfoNodePool(kEntryInfoNodePoolSize);
    ms_pPedPool = new CPedPool(kPedPoolSize);
    ms_pVehiclePool = new CVehiclePool(kVehiclePoolSize);
    ms_pBuildingPool = new CBuildingPool(kBuildingPoolSize);
    ms_pTreadablePool = new CTreadablePool(kTreadablePoolSize);
    ms_pObjectPool = new CObjectPool(kObjectPoolSize);
    ms_pDummyPool = new CDummyPool(kDummyPoolSize);
    ms_pColModelPool = new CColModelPool(kColModelPoolSize);
}

CPed* CPools::GetPed(int32_t handle) { return ms_pPedPool ? ms_pPedPool->GetAt(handle) : nullptr; }

int32_t CPools::GetPedRef(const CPed* ped) { return ms_pPedPool && ped ? ms_pPedPool->GetIndex(ped) : -1; }

bool CPools::IsInPedPool(const CEntity* entity)
{
    // IsPed has to pass before the cast, since the entity may be of another kind.
    return ms_pPedPool && entity && entity->IsPed() && ms_pPedPool->Contains(static_cast<const CPed*>(entity));
}

int32_t CPools::GetObjectRef(const CObject* object)
{
    return ms_pObjectPool && object ? ms_pObjectPool->GetIndex(object) : -1;
}

CObject* CPools::GetObject(int32_t handle) { return ms_pObjectPool ? ms_pObjectPool->GetAt(handle) : nullptr; }

int32_t CPools::GetVehicleRef(const CVehicle* vehicle)
{
    return ms_pVehiclePool && vehicle ? ms_pVehiclePool->GetIndex(vehicle) : -1;
}

// Handle 773, for example, means slot 3 with flag byte 5 (3 * 256 + 5).
CVehicle* CPools::GetVehicle(int32_t handle) { return ms_pVehiclePool ? ms_pVehiclePool->GetAt(handle) : nullptr; }

bool CPools::IsInVehiclePool(const CEntity* entity)
{
    return ms_pVehiclePool && entity && entity->IsVehicle() &&
           ms_pVehiclePool->Contains(static_cast<const CVehicle*>(entity));
}
