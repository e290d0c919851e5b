/*
 * Keeps a weapon model's atomics and animation block: atomics get the weapon render callback as
 * they are set, and the block's name is held as an owned copy until it resolves to an index.
 */
#include "src/modelinfo/WeaponModelInfo.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "src/core/DebugLog.h"
#include "src/modelinfo/ModelInfoServices.h"

CWeaponModelInfo::~CWeaponModelInfo() { free(m_animBlockName); }

void CWeaponModelInfo::Init()
{
    CSimpleModelInfo::Init();
    m_weaponType = 0;
}

void CWeaponModelInfo::SetAtomic(int32_t n, rw::Atomic* atomic)
{
    if (n >= kMaxSimpleAtomics - 1) {
        DebugLog("[Error]: %s: a weapon has no atomic %d, refused\n", m_name, n);
        return;
    }
    CSimpleModelInfo::SetAtomic(n, atomic);
    if (atomic)
        ModelInfoServices_SetWeaponRenderCallback(atomic);
}

void CWeaponModelInfo::SetAnimBlockName(const char* name)
{
    if (!name || strcasecmp(name, "null") == 0)
        return;
    // Frees an earlier copy, so a second name replaces the first without a leak.
    free(m_animBlockName);
    m_animBlockName = strdup(name);
}

void CWeaponModelInfo::ResolveAnimBlockName()
{
    if (!m_animBlockName)
        return;
    m_animBlock = ModelInfoServices_GetAnimBlockIndex(m_animBlockName);
    free(m_animBlockName);
    // Null again, so GetAnimBlockIndex stops answering -1 and returns the resolved index.
    m_animBlockName = nullptr;
}
