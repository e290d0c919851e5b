#include "src/core/Pools.h"

#include "src/core/PtrNode.h"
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

void CPools::Initialise()
{
    if (ms_pPtrNodePool)
        return;
    ms_pPtrNodePool = new CPtrNodePool(kPtrNodePoolSize);
    ms_pEntryInfoNodePool = new CEntryInfoNodePool(kEntryInfoNodePoolSize);
    ms_pBuildingPool = new CBuildingPool(kBuildingPoolSize);
    ms_pTreadablePool = new CTreadablePool(kTreadablePoolSize);
    ms_pObjectPool = new CObjectPool(kObjectPoolSize);
    ms_pDummyPool = new CDummyPool(kDummyPoolSize);
    ms_pColModelPool = new CColModelPool(kColModelPoolSize);
}

int32_t CPools::GetObjectRef(const CObject* object)
{
    return ms_pObjectPool && object ? ms_pObjectPool->GetIndex(object) : -1;
}

CObject* CPools::GetObject(int32_t handle) { return ms_pObjectPool ? ms_pObjectPool->GetAt(handle) : nullptr; }
