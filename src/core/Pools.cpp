#include "src/core/Pools.h"

#include "src/core/PtrNode.h"
#include "streaming/ColModel.h"

CPtrNodePool* CPools::ms_pPtrNodePool;
CColModelPool* CPools::ms_pColModelPool;

void CPools::Initialise()
{
    if (ms_pPtrNodePool)
        return;
    ms_pPtrNodePool = new CPtrNodePool(kPtrNodePoolSize);
    ms_pColModelPool = new CColModelPool(kColModelPoolSize);
}
