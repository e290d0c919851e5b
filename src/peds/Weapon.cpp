// The slot record's operations and the weapon system's start-up.

#include "src/peds/Weapon.h"

#include <algorithm>

#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/Explosion.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/WeaponTables.h"

namespace {

// A negative id means the weapon has no such model and is skipped, as is an id without model info.
// Each add needs a matching remove.
void WeaponModelRef(int32_t modelId, bool add)
{
    if (modelId < 0)
        return;
    CBaseModelInfo* info = CModelInfo::GetModelInfo(modelId);
    if (!info)
        return;
    if (add)
        info->AddRef();
    else
        info->RemoveRef();
}

int32_t WeaponCappedAmmo(int32_t ammo) { return std::clamp(ammo, 0, static_cast<int32_t>(kWeaponMaxAmmo)); }

}  // namespace

// The total includes the clip, so filling the clip takes nothing from it: 100 rounds with a clip
// size of 30 give 30 and 100, while 10 rounds give 10 and 10.
void CWeapon::Reset(int32_t type, int32_t ammo)
{
    m_type = type;
    m_state = WEAPONSTATE_READY;
    m_ammoInClip = 0;
    m_ammoTotal = WeaponCappedAmmo(ammo);
    if (ammo != 0)
        m_ammoInClip = std::min(m_ammoTotal, CWeaponInfo::GetWeaponInfo(type)->m_clipSize);
    m_timer = 0;
    m_offsetShot = false;
}

// References held for a weapon already in the slot are not dropped here, so call Shutdown first
// when replacing one.
void CWeapon::Initialise(int32_t type, int32_t ammo)
{
    const bool offsetShot = m_offsetShot;  // not this operation's to change
    Reset(type, ammo);
    m_offsetShot = offsetShot;
    CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(type);
    // An empty slot holds nothing: only a real weapon references its models, so that
    // Shutdown of a slot that was never given anything drops nothing.
    if (type != WEAPONTYPE_UNARMED) {
        WeaponModelRef(info->m_modelId, true);
        WeaponModelRef(info->m_model2Id, true);
    }
    // This writes to the shared table entry, so it affects every weapon of the type, not just this
    // slot.
    info->m_reloadTime = 1000;
}

void CWeapon::Shutdown()
{
    // The range test guards the table lookup. It also makes a second Shutdown harmless to the
    // reference counts, since the first leaves the slot unarmed.
    if (m_type > WEAPONTYPE_UNARMED && m_type < kNumWeaponTypes) {
        const CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(m_type);
        WeaponModelRef(info->m_modelId, false);
        WeaponModelRef(info->m_model2Id, false);
    }
    m_type = WEAPONTYPE_UNARMED;
    m_state = WEAPONSTATE_READY;
    m_ammoInClip = 0;
    m_ammoTotal = 0;
    m_timer = 0;
}

// Rounds left in the clip are not lost, as they are part of the total. With no rounds at all,
// nothing changes.
void CWeapon::Reload()
{
    if (m_ammoTotal == 0)
        return;
    m_ammoInClip = std::min(m_ammoTotal, GetInfo()->m_clipSize);
}

CWeaponInfo* CWeapon::GetInfo() const { return CWeaponInfo::GetWeaponInfo(m_type); }

bool CWeapon::IsTypeMelee() const { return GetInfo()->m_fireType == WEAPON_FIRE_MELEE; }

// Types up to the chainsaw never run out. For the others the total decides, so an empty clip with
// rounds in reserve still counts as having ammo.
bool CWeapon::HasAmmo() const { return (m_type >= 0 && m_type <= WEAPONTYPE_CHAINSAW) || m_ammoTotal != 0; }

bool CWeapon::IsLongWeapon() const
{
    switch (m_type) {
    case WEAPONTYPE_SHOTGUN:
    case WEAPONTYPE_SAWNOFF:
    case WEAPONTYPE_SPAS12:
    case WEAPONTYPE_AK47:
    case WEAPONTYPE_M4:
    case WEAPONTYPE_COUNTRYRIFLE:
    case WEAPONTYPE_SNIPERRIFLE:
    case WEAPONTYPE_FTHROWER:
    case WEAPONTYPE_CAMERA:
    case WEAPONTYPE_SNIPERRIFLE_ALT:
        return true;
    default:
        return false;
    }
}

// Has to run before any slot is filled or shot added, since Reset and AddShot read the weapon
// table. Running it again wipes the shots in flight.
void CWeapon::InitialiseWeapons()
{
    CWeaponInfo::Initialise();
    CShotInfo::Initialise();
    CExplosion::Initialise();
    CProjectileInfo::Initialise();
    CBulletInfo::Initialise();
}
