#pragma once
// A simple model with a weapon type and an anim block. A weapon has at most two
// atomics.

#include "src/modelinfo/SimpleModelInfo.h"

class CWeaponModelInfo : public CSimpleModelInfo
{
public:
    CWeaponModelInfo() : CSimpleModelInfo(MITYPE_WEAPON) {}
    ~CWeaponModelInfo() override;

    void Init();
    uint32_t GetWeaponType() const { return m_weaponType; }
    void SetAtomic(int32_t n, rw::Atomic* atomic) override;
    // Keeps the package name until ResolveAnimBlockName; "null" in any case means none.
    void SetAnimBlockName(const char* name) override;
    // Turns the kept name into the anim block index (-1 when no package has it).
    void ResolveAnimBlockName() override;
    int32_t GetAnimBlockIndex() override { return m_animBlockName ? -1 : m_animBlock; }

    uint32_t m_weaponType = 0;
    int32_t m_animBlock = -1;
    char* m_animBlockName = nullptr;  // while loading
};
