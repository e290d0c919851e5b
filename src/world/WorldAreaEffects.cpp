// Effects the world applies to every entity of a kind inside an area.
//
// 1. Explosions: the sector walk and one list's push, damage and knock-down
// 2. Fire and the weapon-17 area (box areas over the ped and vehicle pools)
// 3. Clearing an area, drivable vehicles, vehicle flags and remote bombs
// 4. The map's particle objects

#include <algorithm>
#include <cmath>

#include "src/core/DebugLog.h"
#include "src/core/EventList.h"
#include "src/core/FireManager.h"
#include "src/core/HookRegistry.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/core/PtrNode.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/Explosion.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Object.h"
#include "src/world/References.h"
#include "src/world/World.h"

// Applies area effects to the world's entities: blasts, fire, weapon damage, clearing, bomb
// triggers and the map's particle effects. Blasts and particle effects walk the sector lists,
// while the fire, hurt and vehicle functions walk the ped and vehicle pools. A blast first picks
// the sectors its radius touches, then tests the true distance list by list, wakes standing
// bodies, pushes them and hurts them according to their kind. Work done elsewhere is reached
// through this table of hooks, and an empty hook is skipped without stopping the rest of the
// effect.
CWorld::AreaEffectServices CWorld::ms_areaEffectServices;
GAME_HOOK_TABLE("CWorld::ms_areaEffectServices", CWorld::AreaEffectServices, CWorld::ms_areaEffectServices,
                blowUpExplosiveObject, glassReactToExplosion, pedKnockDown, pedSetSeekPosition, removeAllProjectiles,
                detonateRemoteProjectiles, removeAllPermanentShadows, clearPickupsInRange, addEntityParticleEffects);

namespace {

enum : int32_t {
    kAreaWeaponExplosion = 51,
    kAreaWeaponHurt = 17,
    kAreaEventPedAttacked = 11,
    kAreaKnockDownMs = 2000,
    kAreaKnockDownAnimation = 25,  // plus the side hit
    kAreaAttackedEventMs = 10000,
    kAreaSeekMs = 10000,
    kAreaBombKindRemote = 3,
    kAreaBombTimerMs = 500,
    kAreaFlagStopped = 0,
    kAreaFlagCanBeDamaged = 21,
};
// Glass models: simple and time model infos with one of these flags.
constexpr uint16_t kAreaGlassFlags = 0x2000 | 0x4000;
constexpr float kAreaFireStrength = 0.8f;
constexpr float kAreaBoxHeight = 5.0f;

bool AreaFinite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Keeps a blast that reaches past the map's edge on the border sectors. The x count bounds the y
// index as well, which relies on a square grid.
int32_t AreaClamp(int32_t index) { return std::clamp(index, 0, kNumSectorsX - 1); }

bool AreaIsStatic(const CEntity* entity) { return entity->m_flags.isStatic || entity->m_flags.neverMoves; }

// Clearing the flag alone is not enough: the world's frame visits the moving list only, so a body
// left off it would be pushed but never carried along.
void AreaMakeDynamic(CPhysical* entity)
{
    entity->SetIsStatic(false);
    entity->AddToMovingList();
}

struct AreaSpecials {
    int32_t barrier10, barrier12, hydrant, barrel4, petrolPump, washGasPump;
};

// The lookup runs at the first call and its indices are kept from then on. AreaIsModel still reads
// the model id behind an index afresh at each test.
const AreaSpecials& AreaSpecialModels()
{
    // Looked up once: the names are fixed, the ids are not.
    static const AreaSpecials specials{
        CSpecialModels::FindIndex("bar_barrier10"), CSpecialModels::FindIndex("bar_barrier12"),
        CSpecialModels::FindIndex("fire_hydrant"),  CSpecialModels::FindIndex("barrel4"),
        CSpecialModels::FindIndex("petrolpump"),    CSpecialModels::FindIndex("washgaspump")};
    return specials;
}

bool AreaIsModel(const CEntity* entity, int32_t special)
{
    // Both guards matter: a negative index would read before the table, and an entity without a
    // model must not match an id that is itself negative.
    return special >= 0 && entity->m_modelIndex >= 0 && CSpecialModels::ms_aModelIds[special] == entity->m_modelIndex;
}

bool AreaIsGlass(const CEntity* entity)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(entity->m_modelIndex);
    // The flags belong to CSimpleModelInfo, so the type has to be checked before the cast. A model
    // without info counts as not glass.
    if (!info || (info->m_type != MITYPE_SIMPLE && info->m_type != MITYPE_TIME))
        return false;
    return (static_cast<const CSimpleModelInfo*>(info)->m_flags & kAreaGlassFlags) != 0;
}

// The static object's answer to the blast: uprooted, shattered or left standing.
void AreaExplodeStaticObject(CObject* object, const CVector& centre, float power)
{
    const AreaSpecials& s = AreaSpecialModels();
    // The limit must be strictly below the power, so an object whose limit equals it stays put.
    // The two barrier models go at any power.
    if (!(object->m_uprootLimit < power || AreaIsModel(object, s.barrier10) || AreaIsModel(object, s.barrier12)))
        return;
    // Glass is handed to its hook and not made dynamic here. If it is still static on return,
    // ApplyExplosionToList damages it as a standing object.
    if (AreaIsGlass(object)) {
        if (CWorld::ms_areaEffectServices.glassReactToExplosion)
            CWorld::ms_areaEffectServices.glassReactToExplosion(object, centre);
        return;
    }
    AreaMakeDynamic(object);
    // Tested before isDamaged is set below, so a hydrant already marked as damaged starts no
    // second jet.
    if (AreaIsModel(object, s.hydrant) && !object->m_objectFlags.isDamaged && CObject::ms_services.spawnHydrantJet)
        CObject::ms_services.spawnHydrantJet(object->GetPosition() - CVector(0.0f, 0.0f, 0.5f));
    // These three models are uprooted like the others but keep isDamaged as it was.
    if (!AreaIsModel(object, s.barrel4) && !AreaIsModel(object, s.petrolPump) && !AreaIsModel(object, s.washGasPump))
        object->m_objectFlags.isDamaged = 1;
}

void AreaExplodePed(CPed* ped, const CVector& offset, float k, float f, CEntity* culprit)
{
    // The negated offset points from the ped back to the blast, giving the side that was hit. That
    // side goes into the damage call and also picks the knock-down animation.
    const int32_t side = ped->GetDirectionQuadrant(-offset.x * k, -offset.y * k);
    ped->m_pedFlags.standing = 0;
    ped->ApplyMoveForce(0.0f, 0.0f, 2.0f);
    ped->ApplyDamage(culprit, kAreaWeaponExplosion, PED_BODY_NONE, static_cast<uint32_t>(side), 250.0f * f);
    // The state is read after the damage: a ped this blast has just put into the dying state is
    // not knocked down on top of it.
    if (ped->m_state != PED_STATE_DIE && CWorld::ms_areaEffectServices.pedKnockDown)
        CWorld::ms_areaEffectServices.pedKnockDown(ped, kAreaKnockDownMs, kAreaKnockDownAnimation + side);
    // The culprit may be null or something other than a ped; then the ped is still hurt, but no
    // event, reaction or group alert follows.
    if (culprit && culprit->IsPed()) {
        CEventList::RegisterEvent(kAreaEventPedAttacked, EVENT_ENTITY_PED, ped, culprit, kAreaAttackedEventMs);
        if (const auto react = PedDamageServices_Get().reactToAttack)
            react(ped, culprit);
        ped->AlertGroupToAttacker(culprit);
    }
}

void AreaExplodeVehicle(CVehicle* vehicle, float f, CEntity* culprit, bool shortenTimers)
{
    if (vehicle->GetStatus() == VEHICLE_STATUS_AI) {
        vehicle->SetStatus(VEHICLE_STATUS_AI_HIT);
        if (CPhysical::ms_collisionHooks.vehicleInitTimers)
            CPhysical::ms_collisionHooks.vehicleInitTimers(vehicle);
    }
    vehicle->ApplyWeaponDamage(culprit, kAreaWeaponExplosion, 1100.0f * f, 0.0f, 0.0f);
    // Cuts a running fuse to a tenth, so the 500 set by TriggerRemoteBombs becomes 50. A timer at
    // zero or below is left alone.
    if (shortenTimers && vehicle->m_bombTimer > 0)
        vehicle->m_bombTimer = static_cast<int16_t>(vehicle->m_bombTimer / 10);
}

// True for an entity of the pool in a box around (x, y, z).
bool AreaInBox(const CEntity* entity, float x, float y, float z, float halfSize)
{
    const CVector& p = entity->GetPosition();
    // halfSize bounds x and y only; the height reach is fixed at 5 either way. With halfSize 3, a
    // ped 2 away in x and 4 above is inside, one 6 above is not.
    return std::fabs(p.x - x) < halfSize && std::fabs(p.y - y) < halfSize && std::fabs(p.z - z) < kAreaBoxHeight;
}

// Every ped of the pool (last slot first) in the box that is alive, on foot, not burning
// and not proof against fire.
template <typename Visit>
void AreaForEachPedInBox(float x, float y, float z, float halfSize, Visit&& visit)
{
    CPedPool* pool = CPools::GetPedPool();
    if (!pool)
        return;
    // Walking by slot number keeps no pointer from one step to the next, so the visitor may change
    // or remove the ped it is given.
    for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot) {
        CPed* ped = pool->GetSlot(slot);
        if (!ped || !AreaInBox(ped, x, y, z, halfSize))
            continue;
        // Only the dead state is excluded here; a ped still in PED_STATE_DIE is visited.
        if (ped->m_state == PED_STATE_DEAD || ped->m_inVehicle || ped->m_fire || ped->m_flags.bit26)
            continue;
        visit(ped);
    }
}

// Compares squares to spare the root. The test is strict, so a radius of 0 matches nothing, not
// even an entity exactly at the centre.
bool AreaWithin(const CEntity* entity, const CVector& centre, float radius)
{
    const CVector d = entity->GetPosition() - centre;
    return d.x * d.x + d.y * d.y + d.z * d.z < radius * radius;
}

}  // namespace

// 1. Explosions -----------------------------------------------------------------------

void CWorld::ApplyExplosionToSectors(const CVector& centre, float radius, float power, CEntity* culprit,
                                     bool shortenTimers)
{
    // A NaN or infinite value must stop here: the centre and radius choose the sectors, and the
    // power is multiplied into the push given to each body.
    if (!AreaFinite(centre) || !std::isfinite(radius) || !std::isfinite(power)) {
        DebugLog("[Debug]: explosion refused: not a number at its centre, radius or power\n");
        return;
    }
    // These four indices span a square of sectors around the blast. Its corners lie beyond the
    // radius, and the distance test in ApplyExplosionToList sorts those entities out.
    const int32_t x0 = AreaClamp(GetSectorIndexX(centre.x - radius));
    const int32_t x1 = AreaClamp(GetSectorIndexX(centre.x + radius));
    const int32_t y0 = AreaClamp(GetSectorIndexY(centre.y - radius));
    const int32_t y1 = AreaClamp(GetSectorIndexY(centre.y + radius));
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            CSector* sector = GetSector(x, y);
            for (int32_t list : {SECTOR_VEHICLES, SECTOR_PEDS, SECTOR_OBJECTS})
                ApplyExplosionToList(sector->m_lists[list], centre, radius, power, culprit, shortenTimers);
        }
}

void CWorld::ApplyExplosionToList(CPtrList& list, const CVector& centre, float radius, float power, CEntity* culprit,
                                  bool shortenTimers)
{
    for (CPtrNode* node = list.first; node;) {
        // The blast may take the entity out of this list (a wreck, a death): step first.
        CPtrNode* next = node->m_next;
        CEntity* entity = static_cast<CEntity*>(node->m_item);
        node = next;

        const CVector offset = entity->GetPosition() - centre;
        const float d = offset.Magnitude();
        // Written as a negation so that a NaN distance is skipped too. Past this line radius is
        // above zero, which the division for f needs.
        if (!(d < radius))
            continue;
        // Called for whatever is in range, ahead of the bit17 and rider tests, so entities skipped
        // by those still reach the hook.
        if (ms_areaEffectServices.blowUpExplosiveObject)
            ms_areaEffectServices.blowUpExplosiveObject(entity);
        if (entity->m_flags.bit17)
            continue;

        CPhysical* body = static_cast<CPhysical*>(entity);
        CPed* ped = entity->IsPed() ? static_cast<CPed*>(entity) : nullptr;
        CObject* object = entity->IsObject() ? body->AsObject() : nullptr;
        // A ped in a vehicle gets no push or damage of its own from this walk.
        if (ped && ped->m_inVehicle)
            continue;
        // Full strength up to half the radius, then falling evenly to zero at the edge. With
        // radius 10, d = 4 gives 1.2, cut to 1, and d = 7.5 gives 0.5.
        const float f = std::min(2.0f * (radius - d) / radius, 1.0f);
        if ((ped || entity->IsVehicle()) && AreaIsStatic(entity)) {
            AreaMakeDynamic(body);
        } else if (object && AreaIsStatic(entity)) {
            AreaExplodeStaticObject(object, centre, power);
            // An object that stayed static takes its damage here because the test below skips the
            // rest. One that was uprooted is damaged after its push instead, so neither is hurt
            // twice.
            if (object->m_flags.isStatic)
                object->ApplyDamage(300.0f * f);
        }
        if (entity->m_flags.isStatic)
            continue;

        // At the very centre there is no direction to push in: the blast only hurts.
        const float k = d > 0.0f ? f * (body->m_mass * power / 1400.0f) / d : 0.0f;
        // k already holds the division by d, so the push has length f * mass * power / 1400 before
        // its downward part is cut to zero. Mass 1400, power 1 and f 0.5 give 0.5.
        CVector push(offset.x * k, offset.y * k, std::max(offset.z * k, 0.0f));
        // The local player's lift is capped at 1; the sideways push is not.
        if (ped && static_cast<CEntity*>(GetLocalPlayerPed()) == entity)
            push.z = std::min(push.z, 1.0f);
        body->ApplyMoveForce(push);
        if (!entity->m_flags.pedPhysics) {
            const float bound = entity->GetBoundRadius();
            // The push acts at the blast's height relative to the body, kept within its bound
            // radius so a distant height cannot lengthen the lever. A blast 3 above a body of
            // radius 1 acts at 1.
            const float h = std::clamp(centre.z - entity->GetPosition().z, -bound, bound);
            body->ApplyTurnForce(push, CVector(0.0f, 0.0f, h));
        }

        if (object)
            object->ApplyDamage(300.0f * f);
        else if (ped)
            AreaExplodePed(ped, offset, k, f, culprit);
        else if (entity->IsVehicle())
            AreaExplodeVehicle(static_cast<CVehicle*>(entity), f, culprit, shortenTimers);
    }
}

// 2. Fire and the weapon-17 area --------------------------------------------------------

void CWorld::IgniteVehiclesInArea(float x, float y, float z, float halfSize, CEntity* culprit)
{
    CVehiclePool* pool = CPools::GetVehiclePool();
    if (!pool)
        return;
    for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot) {
        CVehicle* vehicle = pool->GetSlot(slot);
        if (!vehicle || !AreaInBox(vehicle, x, y, z, halfSize))
            continue;
        // Skipping vehicles that already burn keeps a repeated call from lighting them again.
        if (vehicle->GetStatus() == VEHICLE_STATUS_WRECKED || vehicle->m_fire || vehicle->m_flags.bit26)
            continue;
        Fires_SetEntityOnFire(&gFireManager, vehicle, culprit, true, kAreaFireStrength);
    }
}

void CWorld::IgnitePedsInArea(float x, float y, float z, float halfSize, CEntity* culprit)
{
    AreaForEachPedInBox(x, y, z, halfSize, [culprit](CPed* ped) {
        Fires_SetEntityOnFire(&gFireManager, ped, culprit, true, kAreaFireStrength);
    });
}

void CWorld::HurtPedsInArea(CEntity* culprit, float x, float y, float z, float halfSize)
{
    AreaForEachPedInBox(x, y, z, halfSize, [culprit, x, y](CPed* ped) {
        // Peds of scripted origin are left out entirely, with neither the seek order nor the
        // damage.
        if (ped->m_origin == PED_ORIGIN_SCRIPTED)
            return;
        // The target is the area's centre at the ped's own height, so the order carries no climb
        // or drop. The player is hurt but not steered.
        if (!ped->IsPlayer() && ms_areaEffectServices.pedSetSeekPosition)
            ms_areaEffectServices.pedSetSeekPosition(ped, CVector(x, y, ped->GetPosition().z), kAreaSeekMs);
        ped->ApplyDamage(culprit, kAreaWeaponHurt, PED_BODY_NONE, 0, 1.0f);
    });
}

// 3. Clearing, drivable vehicles, flags and remote bombs ----------------------------------

void CWorld::ClearArea(const CVector& centre, float radius, bool all)
{
    CObject::RemoveTemporaryObjectsNear(centre, radius);
    Fires_ExtinguishInRadius(&gFireManager, centre.x, centre.y, centre.z, radius);
    MakeVehiclesDrivableInRange(centre, radius);
    CExplosion::RemoveAllInArea(centre, radius);
    // These two hooks take no centre or radius, so unlike the other steps they are not limited to
    // the area being cleared.
    if (all) {
        if (ms_areaEffectServices.removeAllProjectiles)
            ms_areaEffectServices.removeAllProjectiles();
        if (ms_areaEffectServices.removeAllPermanentShadows)
            ms_areaEffectServices.removeAllPermanentShadows();
    }
    if (ms_areaEffectServices.clearPickupsInRange)
        ms_areaEffectServices.clearPickupsInRange(centre, radius);
}

void CWorld::MakeVehiclesDrivableInRange(const CVector& centre, float radius)
{
    CVehiclePool* pool = CPools::GetVehiclePool();
    if (!pool)
        return;
    for (int32_t slot = 0; slot < pool->GetSize(); ++slot)
        if (CVehicle* vehicle = pool->GetSlot(slot); vehicle && AreaWithin(vehicle, centre, radius))
            vehicle->EnsureDrivable();
}

void CWorld::StopFlaggedVehicles()
{
    CVehiclePool* pool = CPools::GetVehiclePool();
    if (!pool)
        return;
    for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot)
        if (CVehicle* vehicle = pool->GetSlot(slot); vehicle && vehicle->GetFlag(kAreaFlagStopped))
            vehicle->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
}

void CWorld::SetFlagOnAllVehicles(bool on)
{
    CVehiclePool* pool = CPools::GetVehiclePool();
    if (!pool)
        return;
    for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot)
        if (CVehicle* vehicle = pool->GetSlot(slot))
            vehicle->SetFlag(kAreaFlagCanBeDamaged, on);
}

void CWorld::TriggerRemoteBombs(CEntity* culprit)
{
    if (CVehiclePool* pool = CPools::GetVehiclePool()) {
        for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot) {
            CVehicle* vehicle = pool->GetSlot(slot);
            // The owner must be exactly the given culprit; a null culprit matches only bombs
            // without an owner.
            if (!vehicle || vehicle->GetBombKind() != kAreaBombKindRemote || vehicle->m_bombOwner != culprit)
                continue;
            // Clearing the kind disarms the remote trigger, so a second call no longer matches
            // this vehicle and cannot restart its fuse.
            vehicle->SetBombKind(0);
            vehicle->m_bombTimer = kAreaBombTimerMs;
            SetRegisteredReference(vehicle->m_bombCulprit, culprit);
        }
    }
    // Runs even when no vehicle matched or the pool is absent, and is not told who the culprit is.
    if (ms_areaEffectServices.detonateRemoteProjectiles)
        ms_areaEffectServices.detonateRemoteProjectiles();
}

// 4. The map's particle objects ---------------------------------------------------------

void CWorld::AddParticleObjectsOfMap()
{
    // Tested once ahead of the walk, which covers the whole grid and would do nothing without the
    // hook.
    if (!ms_areaEffectServices.addEntityParticleEffects)
        return;
    // Unlike the blast's walk, this one reads the next node after the call, so the hook must not
    // take the entity out of its sector list.
    for (int32_t y = 0; y < kNumSectorsY; ++y)
        for (int32_t x = 0; x < kNumSectorsX; ++x)
            for (int32_t list : {SECTOR_BUILDINGS, SECTOR_DUMMIES})
                for (CPtrNode* node = GetSector(x, y)->m_lists[list].first; node; node = node->m_next)
                    ms_areaEffectServices.addEntityParticleEffects(static_cast<CEntity*>(node->m_item));
}
