// What the weapon tables hand the firing code and the world: their entry points, and
// the check that drops a source that is gone.

#include "src/core/Pools.h"
#include "src/peds/Ped.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponTables.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"

// Fills the service tables of CWeapon and CWorld with functions of the projectile, shot and bullet
// tables, or sets the same pointers to null. The firing code and the world then reach those tables
// through the pointers. Apart from that, a stored source pointer, passed by reference, is set to
// null once its ped or vehicle is no longer valid.
void WeaponTables_CheckSource(CEntity*& source)
{
    if (!source)
        return;
    if (source->IsPed()) {
        if (!CPed::IsValidPedPointer(static_cast<CPed*>(source)))
            source = nullptr;
    } else if (source->IsVehicle()) {
        const CVehiclePool* pool = CPools::GetVehiclePool();
        const int32_t index = pool ? pool->FindSlotQuietly(static_cast<CVehicle*>(source)) : -1;
        // Without a vehicle pool the index is -1, so the source is cleared and the pool is not
        // touched. A slot that is found but free counts as gone too.
        if (index < 0 || pool->GetIsFree(index))
            source = nullptr;
    }
}

namespace {

bool WeaponTablesAddProjectile(CEntity* shooter, int32_t type, const CVector& at, float force)
{
    return CProjectileInfo::AddProjectile(shooter, type, at, force);
}

bool WeaponTablesAddShot(CEntity* shooter, int32_t type, const CVector& start, const CVector& end)
{
    return CShotInfo::AddShot(shooter, type, start, end);
}

bool WeaponTablesAddBullet(CEntity* shooter, int32_t type, const CVector& position, const CVector& velocity)
{
    return CBulletInfo::AddBullet(shooter, type, position, velocity);
}

// The detonator sets off its owner's remote car bombs and every bomb thrown.
void WeaponTablesDetonate(CEntity* culprit) { CWorld::TriggerRemoteBombs(culprit); }

void WeaponTablesKnockDown(CEntity* ped, int32_t durationMs, int32_t animation)
{
    // A null or an entity of another kind is ignored; the type test has to come before the cast to
    // CPed.
    if (ped && ped->IsPed())
        static_cast<CPed*>(ped)->KnockDown(durationMs, animation, false);
}

}  // namespace

void WeaponTables_InstallServices(bool install)
{
    // A reference, so the assignments below change CWeapon's own table, not a copy.
    CWeaponServices& weapons = CWeapon::ms_services;
    weapons.addProjectile = install ? WeaponTablesAddProjectile : nullptr;
    weapons.addShot = install ? WeaponTablesAddShot : nullptr;
    weapons.addBullet = install ? WeaponTablesAddBullet : nullptr;
    weapons.detonateBombs = install ? WeaponTablesDetonate : nullptr;

    CWorld::AreaEffectServices& area = CWorld::ms_areaEffectServices;
    area.removeAllProjectiles = install ? CProjectileInfo::RemoveAllProjectiles : nullptr;
    area.detonateRemoteProjectiles = install ? CProjectileInfo::DetonateAllBombs : nullptr;
    area.blowUpExplosiveObject = install ? CWeapon::BlowUpHitGasPump : nullptr;
    area.pedKnockDown = install ? WeaponTablesKnockDown : nullptr;
}
