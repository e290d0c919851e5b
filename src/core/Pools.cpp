#include "src/core/Pools.h"

#include "src/core/PtrNode.h"

CPtrNodePool* CPools::ms_pPtrNodePool;

void CPools::Initialise()
{
    if (ms_pPtrNodePool)
        return;
    ms_pPtrNodePool = new CPtrNodePool(kPtrNodePoolSize);
}
