// Thrown and launched projectiles: a grenade, tear gas, a molotov, a bomb or a rocket,
// each an object in the world with its slot in the table. The slot times it, trails it
// and explodes it by its type.
//
// 1. The projectile object
// 2. Launching
// 3. The frame's update
// 4. Explosions and removal

#include <algorithm>
#include <cmath>

#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/Matrix.h"
#include "src/core/Timer.h"
#include "src/peds/Explosion.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/WeaponTables.h"
#include "src/renderer/Particle.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"

namespace {

// A projectile is split over two parallel tables under one slot index: its record here, its world
// object in gProjectileObjects. m_inUse marks a slot as taken; AddProjectile fills both entries
// and ProjectileFree clears both, so change them together.
CProjectileInfo gProjectiles[kMaxProjectiles];
CProjectile* gProjectileObjects[kMaxProjectiles] = {};

enum : int32_t {
    kProjectileParticleGas = 23,
    kProjectileParticleTrail = 75,
};
// Gas starts this long after the launch and lasts until the life below runs out. Update recovers
// the launch time from m_explodeTime, so the same life value must be used when the timer is set.
constexpr uint32_t kProjectileGasDelayMs = 500;
constexpr uint32_t kProjectileTearGasLifeMs = 20000;
constexpr float kProjectileGasBox = 6.0f;
constexpr float kProjectileTrailSpacing = 0.5f;

// The bounds are strict and height is not tested. Update passes the position expected after the
// coming step, so a projectile is dropped before it crosses the edge.
bool ProjectileInWindow(const CVector& p)
{
    return p.x > -2390.0f && p.x < 1590.0f && p.y > -1990.0f && p.y < 1990.0f;
}

// The angle a is the one for which (-sin a, cos a) points forward, as the launch velocities
// expect. A matrix with up = (-1, 0) gives atan2(1, 0), a quarter turn, and -sin of that is -1
// again.
float ProjectileHeading(const CEntity* source)
{
    if (source->IsPed())
        return static_cast<const CPed*>(source)->m_heading;
    return std::atan2(-source->m_matrix.up.x, source->m_matrix.up.y);
}

// Releases a slot with no explosion; callers that want a blast must add it first, since the source
// and the object's position are gone afterwards.
void ProjectileFree(int32_t slot)
{
    CProjectileInfo& p = gProjectiles[slot];
    WeaponTables_CheckSource(p.m_source);
    CProjectile* object = gProjectileObjects[slot];
    // The thrower keeps no pointer to an object that goes.
    if (object && p.m_source && p.m_source->IsPed() && static_cast<CPed*>(p.m_source)->m_damageEntity == object)
        static_cast<CPed*>(p.m_source)->SetRefSlot(&static_cast<CPed*>(p.m_source)->m_damageEntity, nullptr);
    p.m_inUse = false;
    p.m_source = nullptr;
    p.m_explodeTime = 0;
    if (object) {
        // The table entry is cleared before the object leaves the world and is deleted, so the
        // table never holds a pointer to a deleted object.
        gProjectileObjects[slot] = nullptr;
        CWorld::Remove(object);
        delete object;
    }
}

// An orthonormal matrix at position whose forward axis is forward, upright as far as up allows.
CMatrix ProjectileFacing(const CVector& position, CVector forward, const CVector& up)
{
    forward.Normalise();
    // The cross product vanishes when forward and up are parallel. World up is tried next, and for
    // a straight vertical shot, where that fails too, the x axis serves, so Normalise never gets a
    // near-zero right vector.
    CVector right = CrossProduct(forward, up);
    if (right.MagnitudeSqr() < 1e-6f)
        right = CrossProduct(forward, CVector(0.0f, 0.0f, 1.0f));
    if (right.MagnitudeSqr() < 1e-6f)
        right = CVector(1.0f, 0.0f, 0.0f);
    right.Normalise();
    CMatrix m;
    m.SetIdentity();
    m.right = right;
    // The matrix member up holds the forward axis and at holds the upward one: right (1,0,0) and
    // forward (0,1,0) give at = (0,0,1).
    m.up = forward;
    m.at = CrossProduct(right, forward);
    m.position = position;
    return m;
}

// Also the test for a valid type: AddProjectile refuses a weapon that gets -1 here. A new
// projectile type needs a case here and one in its launch switch, or it would fly as a rocket.
int32_t ProjectileModel(int32_t type)
{
    switch (type) {
    case WEAPONTYPE_GRENADE:
    case WEAPONTYPE_FREEFALL_BOMB:
        return kProjectileModelGrenade;
    case WEAPONTYPE_TEARGAS:
        return kProjectileModelTearGas;
    case WEAPONTYPE_MOLOTOV:
        return kProjectileModelMolotov;
    case WEAPONTYPE_ROCKET:
        return kProjectileModelRocket;
    default:
        return -1;
    }
}

}  // namespace

// 1. The projectile object -----------------------------------------------------------------

CProjectile::CProjectile(int32_t modelIndex) : CObject()
{
    // Mass, air resistance and buoyancy hold for all types, while AddProjectile overwrites the
    // elasticity for each launch.
    m_mass = 1.0f;
    m_turnMass = 1.0f;
    m_airResistance = 0.99999f;
    m_elasticity = 0.75f;
    m_buoyancy = 0.0008f;
    m_flags.bit17 = 1;  // its own blast does not throw it
    SetModelIndex(modelIndex);
    m_creator = OBJECT_CREATOR_PROJECTILE;
}

// 2. Launching -------------------------------------------------------------------------------

void CProjectileInfo::Initialise()
{
    DebugLog("[Debug]: Initialising CProjectileInfo...\n");
    // Object pointers are dropped here, not deleted. With projectiles still in flight,
    // RemoveAllProjectiles has to run first, or their objects stay in the world without a slot.
    for (int32_t i = 0; i < kMaxProjectiles; ++i) {
        gProjectiles[i] = CProjectileInfo{};
        gProjectileObjects[i] = nullptr;
    }
    DebugLog("[Debug]: CProjectileInfo ready\n");
}

// Only the index is checked: a free slot still returns its record, so the caller must look at
// m_inUse.
CProjectileInfo* CProjectileInfo::GetProjectileInfo(int32_t index)
{
    return index >= 0 && index < kMaxProjectiles ? &gProjectiles[index] : nullptr;
}

CProjectile* CProjectileInfo::GetProjectileObject(int32_t index)
{
    return index >= 0 && index < kMaxProjectiles ? gProjectileObjects[index] : nullptr;
}

int32_t CProjectileInfo::CountInUse()
{
    int32_t n = 0;
    for (const CProjectileInfo& p : gProjectiles)
        n += p.m_inUse ? 1 : 0;
    return n;
}

// Type, source and a free slot are all checked before the object is created, so those failures
// return false with nothing to undo.
bool CProjectileInfo::AddProjectile(CEntity* source, int32_t weaponType, const CVector& position, float force)
{
    const int32_t model = ProjectileModel(weaponType);
    if (model < 0) {
        DebugLog("[Error]: Undefined projectile type, AddProjectile, ProjectileInfo\n");
        return false;
    }
    if (!source) {
        DebugLog("[Error]: A projectile without a source, AddProjectile, ProjectileInfo\n");
        return false;
    }
    // Horizontal speed from the throw force: 0 drops the projectile on the spot, any positive
    // force starts above 0.15, and force 1 gives 0.37.
    const float h = force == 0.0f ? 0.0f : 0.22f * force + 0.15f;
    const float a = ProjectileHeading(source);
    CMatrix start;
    start.SetIdentity();
    start.SetRotateZ(a);
    start.position = position;
    CVector velocity(0.0f, 0.0f, 0.0f);
    // Default fuse of two seconds, kept by all types but tear gas. For the bomb its end causes no
    // blast; Update only looks for a detonator then.
    uint32_t explodeAfter = 2000;
    float elasticity = 0.75f;
    uint8_t response = 0;
    bool gravity = true;
    switch (weaponType) {
    case WEAPONTYPE_GRENADE:
    case WEAPONTYPE_FREEFALL_BOMB:
    case WEAPONTYPE_TEARGAS:
        if (weaponType == WEAPONTYPE_TEARGAS)
            explodeAfter = kProjectileTearGasLifeMs;
        // The upward part grows with force twice, through the factor and through h: force 1 gives
        // 0.8 * 0.37 = 0.296, force 0 gives no speed at all.
        velocity = CVector(-std::sin(a) * h, std::cos(a) * h, (0.4f * force + 0.4f) * h);
        elasticity = 0.5f;
        response = 5;
        break;
    case WEAPONTYPE_MOLOTOV: {
        // Unlike a grenade, a molotov always leaves with some speed. Force 0 gives h2 = 0.2 and an
        // upward speed of 0.08; the floor stops mattering at a force of about 0.23.
        const float h2 = std::max(h, 0.2f);
        velocity = CVector(-std::sin(a) * h2, std::cos(a) * h2, (0.2f * force + 0.4f) * h2);
        break;
    }
    default: {  // the rocket
        gravity = false;
        float w = 0.35f;
        const int32_t sourceModel = source->m_modelIndex;
        CPed* ped = source->IsPed() ? static_cast<CPed*>(source) : nullptr;
        // These vehicle models add their own motion to the rocket, so it does not lag behind its
        // launcher. Only movement forwards and upwards counts: 0.5 forward and -0.1 along at give
        // 0.5 + 0 + 0.35 = 0.85.
        if (source->IsVehicle() && (sourceModel == 405 || sourceModel == 425 || sourceModel == 469)) {
            const CPhysical* body = static_cast<const CPhysical*>(source);
            start = source->m_matrix;
            w = std::max(0.0f, DotProduct(body->m_moveSpeed, start.up)) +
                std::max(0.0f, DotProduct(body->m_moveSpeed, start.at)) + 0.35f;
        } else if (ped && ped->IsPlayer()) {
            // The player's rocket follows the camera's view and not the ped's heading, so it can
            // be aimed up and down.
            const CCam& cam = gCamera.ActiveCam();
            start = ProjectileFacing(position, cam.front, cam.up);
        } else if (ped && ped->m_seekTarget) {
            // A ped with a target fires straight at the target's present position; this is the one
            // rocket case where force sets the speed, 0.5 at force 1.
            start = ProjectileFacing(position, ped->m_seekTarget->GetPosition() - position, CVector(0.0f, 0.0f, 1.0f));
            w = 0.35f * force + 0.15f;
        } else {
            start = source->m_matrix;
        }
        // Copying the source's matrix also copied its position, so the launch point must be
        // written again after every branch.
        start.position = position;
        velocity = start.up * w;
        break;
    }
    }

    // The first free slot is taken; a full table refuses the launch and does not push out an older
    // projectile.
    int32_t slot = -1;
    for (int32_t i = 0; i < kMaxProjectiles; ++i)
        if (!gProjectiles[i].m_inUse) {
            slot = i;
            break;
        }
    if (slot < 0) {
        DebugLog("[Error]: All %d projectiles in flight, AddProjectile, ProjectileInfo\n", int32_t(kMaxProjectiles));
        return false;
    }
    auto* object = new CProjectile(model);
    if (!object) {
        DebugLog("[Error]: No object for the projectile, AddProjectile, ProjectileInfo\n");
        return false;
    }
    CProjectileInfo& p = gProjectiles[slot];
    gProjectileObjects[slot] = object;
    p.m_weaponType = weaponType;
    p.m_source = source;
    object->m_matrix = start;
    object->m_moveSpeed = velocity;
    object->m_physicalFlags.affectedByGravity = gravity;
    object->m_elasticity = elasticity;
    object->m_specialCollisionResponse = response;
    object->UpdateRwFrame();
    p.m_explodeTime = CTimer::GetTimeInMilliseconds() + explodeAfter;
    p.m_inUse = true;
    CWorld::Add(object);
    // Update sweeps and trails from m_lastPosition. A reused slot still holds the end point of its
    // former projectile, so without this line the first sweep would start there.
    p.m_lastPosition = object->GetPosition();
    if (source->IsPed()) {
        CPed* ped = static_cast<CPed*>(source);
        // An existing damage entity is left alone. When the new object is stored, ProjectileFree
        // clears the reference again before deleting it.
        if (!ped->m_damageEntity)
            ped->SetRefSlot(&ped->m_damageEntity, object);
    }
    return true;
}

// 3. The frame's update ----------------------------------------------------------------------

void CProjectileInfo::Update()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const float step = CTimer::GetTimeStep();
    for (int32_t i = 0; i < kMaxProjectiles; ++i) {
        CProjectileInfo& p = gProjectiles[i];
        if (!p.m_inUse)
            continue;
        WeaponTables_CheckSource(p.m_source);
        CProjectile* object = gProjectileObjects[i];
        // A slot marked as used but without an object is simply released, as everything below
        // reads the object.
        if (!object) {
            p.m_inUse = false;
            continue;
        }
        const int32_t type = p.m_weaponType;
        // Once nearly at rest on all three axes, tear gas and bombs lose almost all bounce so that
        // they settle. The 0.1 test makes the change happen once, from 0.5 down to 0.03.
        if ((type == WEAPONTYPE_TEARGAS || type == WEAPONTYPE_FREEFALL_BOMB) && object->m_elasticity > 0.1f &&
            std::fabs(object->m_moveSpeed.x) < 0.05f && std::fabs(object->m_moveSpeed.y) < 0.05f &&
            std::fabs(object->m_moveSpeed.z) < 0.05f)
            object->m_elasticity = 0.03f;

        const CVector position = object->GetPosition();
        // Leaving the map frees the projectile silently, whatever its type.
        if (!ProjectileInWindow(position + object->m_moveSpeed * step)) {
            ProjectileFree(i);
            continue;
        }

        // Gas thrown at time 10000 has m_explodeTime 30000, and 30000 - 19500 = 10500, so it
        // streams from just after 10500 until the timer ends it.
        if (type == WEAPONTYPE_TEARGAS && p.m_explodeTime != 0 &&
            now > p.m_explodeTime - (kProjectileTearGasLifeMs - kProjectileGasDelayMs)) {
            if (const auto add = PedDamageServices_Get().addParticle) {
                add(kProjectileParticleGas, position, CVector(0.2f, 0.0f, 0.0f), 0.0f);
                add(kProjectileParticleGas, position, CVector(-0.2f, 0.0f, 0.0f), 0.0f);
                add(kProjectileParticleGas, position, CVector(0.0f, 0.0f, 0.0f), 0.0f);
            }
            // Bit 9 of the clock is set for 512 ms out of every 1024, so the gas hurts in
            // alternating half-second spells while its particles keep coming.
            if (now & (1u << 9))
                CWorld::HurtPedsInArea(p.m_source, position.x, position.y, position.z, kProjectileGasBox);
        }
        // The trail covers the way flown since the last update, so it must be drawn before
        // m_lastPosition moves on at the end of the loop.
        if (type == WEAPONTYPE_ROCKET)
            CParticle::AddParticlesOnSegment(kProjectileParticleTrail, p.m_lastPosition, position,
                                             CVector(0.0f, 0.0f, 0.0f), 0, 0, 0, kProjectileTrailSpacing, 0.7f, 3000);

        // An m_explodeTime of 0 means no timer is running, so it must be ruled out before the
        // comparison.
        if (p.m_explodeTime != 0 && now > p.m_explodeTime) {
            if (type == WEAPONTYPE_FREEFALL_BOMB) {
                // A player's bomb waits for the detonator; without one it waits for good.
                if (p.m_source && p.m_source->IsPed() && static_cast<CPed*>(p.m_source)->IsPlayer()) {
                    // The detonator is looked up again on each update after the fuse ends.
                    // Clearing the time stops this check, but the bomb keeps its slot and
                    // DetonateAllBombs can still set it off.
                    const CPed* owner = static_cast<CPed*>(p.m_source);
                    const int32_t slot = GetWeaponSlotOfType(WEAPONTYPE_DETONATOR);
                    if (slot < 0 || slot >= kNumPedWeaponSlots || owner->m_weapons[slot].m_type != WEAPONTYPE_DETONATOR ||
                        owner->m_weapons[slot].m_ammoTotal == 0)
                        p.m_explodeTime = 0;
                }
            } else {
                // Grenades, molotovs and rockets explode here; tear gas has no explosion type and
                // just disappears.
                RemoveProjectile(i);
                continue;
            }
        } else if (type == WEAPONTYPE_MOLOTOV || type == WEAPONTYPE_ROCKET) {
            // A molotov ignores impacts within about 1.41 units of its source (squared distance
            // under 2), so it does not burst on the thrower. A rocket has no such distance.
            bool far = true;
            if (type == WEAPONTYPE_MOLOTOV && p.m_source)
                far = (p.m_source->GetPosition() - position).MagnitudeSqr() >= 2.0f;
            if (far) {
                bool blocked = object->m_flags.hasCollided;
                if (!blocked) {
                    // The line ends at the projectile itself, which would block its own sweep if
                    // it were not ignored. The sweep catches thin obstacles passed between two
                    // updates, and the global is reset at once for other callers.
                    CWorld::ms_pIgnoredEntity = object;
                    blocked = !CWorld::IsLineOfSightClear(p.m_lastPosition, position, true, true, true, true, false,
                                                          false, false);
                    CWorld::ms_pIgnoredEntity = nullptr;
                }
                // A rocket that comes near a tracked helicopter or a plane hits it.
                const CWeaponServices& services = CWeapon::ms_services;
                if (!blocked && type == WEAPONTYPE_ROCKET)
                    blocked = (services.heliPointNear && services.heliPointNear(position)) ||
                              (services.planePointNear && services.planePointNear(position));
                if (blocked) {
                    RemoveProjectile(i);
                    // The object has been deleted by now; going on would read it again for the
                    // speed and the last position.
                    continue;
                }
            }
            if (type == WEAPONTYPE_ROCKET)
                object->m_moveSpeed = object->m_moveSpeed * 1.07f;
        }
        p.m_lastPosition = object->GetPosition();
    }
}

// 4. Explosions and removal -------------------------------------------------------------------

namespace {

// The explosion of a projectile type; -1 for the kinds that do not explode.
int32_t ProjectileExplosionType(int32_t type)
{
    // The bomb falls under -1 too: RemoveProjectile takes it away without a blast, and only
    // DetonateAllBombs makes it explode.
    switch (type) {
    case WEAPONTYPE_GRENADE:
        return kExplosionTypeGrenade;
    case WEAPONTYPE_MOLOTOV:
        return kExplosionTypeMolotov;
    case WEAPONTYPE_ROCKET:
        return kExplosionTypeRocket;
    default:
        return -1;
    }
}

// The culprit of a projectile's blast: its source, or the driver of a vehicle that fired it.
CEntity* ProjectileCulprit(CEntity* source)
{
    // The blast is credited to whoever drives at the moment of the explosion, not at launch; with
    // a null m_driver there is no culprit.
    if (source && source->IsVehicle())
        return static_cast<CVehicle*>(source)->m_driver;
    return source;
}

}  // namespace

// Explodes and frees one projectile. A bad index or a free slot is ignored, so a second call for
// the same slot does nothing. The blast comes first because it needs the source and the object's
// position.
void CProjectileInfo::RemoveProjectile(int32_t slot)
{
    if (slot < 0 || slot >= kMaxProjectiles || !gProjectiles[slot].m_inUse)
        return;
    CProjectileInfo& p = gProjectiles[slot];
    WeaponTables_CheckSource(p.m_source);
    const int32_t explosion = ProjectileExplosionType(p.m_weaponType);
    if (explosion >= 0 && gProjectileObjects[slot])
        CExplosion::AddExplosion(nullptr, ProjectileCulprit(p.m_source), static_cast<uint32_t>(explosion),
                                 gProjectileObjects[slot]->GetPosition(), 0, true, -1.0f);
    ProjectileFree(slot);
}

// Makes the blast of a weapon type without any projectile or slot. The source is passed on as it
// is, so a vehicle is not replaced by its driver here.
void CProjectileInfo::ExplodeAt(CEntity* source, int32_t weaponType, const CVector& position)
{
    const int32_t explosion = ProjectileExplosionType(weaponType);
    if (explosion >= 0)
        CExplosion::AddExplosion(nullptr, source, static_cast<uint32_t>(explosion), position, 0, true, -1.0f);
}

void CProjectileInfo::DetonateAllBombs()
{
    for (int32_t i = 0; i < kMaxProjectiles; ++i) {
        CProjectileInfo& p = gProjectiles[i];
        if (!p.m_inUse || p.m_weaponType != WEAPONTYPE_FREEFALL_BOMB)
            continue;
        WeaponTables_CheckSource(p.m_source);
        // The type is given directly, as ProjectileExplosionType has none for bombs. The blast is
        // placed where the last update left the bomb, and fuse time and owner play no part.
        CExplosion::AddExplosion(nullptr, p.m_source, kExplosionTypeGrenade, p.m_lastPosition, 0, true, -1.0f);
        ProjectileFree(i);
    }
}

void CProjectileInfo::RemoveAllProjectiles()
{
    // Clears the table with no explosions. Either sign of use is enough, so an object whose slot
    // is no longer marked is deleted as well.
    for (int32_t i = 0; i < kMaxProjectiles; ++i)
        if (gProjectiles[i].m_inUse || gProjectileObjects[i])
            ProjectileFree(i);
}
