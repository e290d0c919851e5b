// The sniper rifles' bullets: fired from the camera, moved each frame by half their
// velocity a time step and stopped by the first thing their line meets.
//
// 1. The line test and the world window
// 2. Adding a bullet (the local ped's shot is reported here)
// 3. The frame's update and what a bullet hits

#include <cmath>

#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/core/DebugLog.h"
#include "src/core/EventList.h"
#include "src/core/FireManager.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/WeaponTables.h"
#include "src/renderer/Glass.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"

// The frame's sniper segment. Update clears the flag first, so the two end points count only while
// it is true.
bool CBulletInfo::ms_traceOn = false;
CVector CBulletInfo::ms_traceFrom{0.0f, 0.0f, 0.0f};
CVector CBulletInfo::ms_traceTo{0.0f, 0.0f, 0.0f};

namespace {

// A fixed pool: a slot is free when m_inUse is false, and its other fields keep their old values
// until AddBullet fills it again.
CBulletInfo gBullets[kMaxBullets];

constexpr float kBulletStepFactor = 0.5f;
constexpr uint32_t kBulletLifeMs = 1000;
enum : int32_t {
    kBulletParticleSpark = 0,
    kBulletParticleBlood = 7,
    kBulletParticleDust = 70,
    kBulletHitReactionAnim = 29,
    kBulletDeathAnim = 37,
    kBulletDeathAnimAlt = 43,
    kBulletEventShotAt = 11,
    kBulletFirstTyrePiece = 13,
    kBulletLastTyrePiece = 16,
};

// 1. The line test and the world window -----------------------------------------------

bool BulletInWindow(const CVector& p) { return p.x > -2400.0f && p.x < 1600.0f && p.y > -2000.0f && p.y < 2000.0f; }

// Buildings, vehicles, peds, objects and dummies, with dead peds, riders and wheels; the
// source ignored.
bool BulletLine(const CVector& from, const CVector& to, CEntity* ignored, CColPoint& contact, CEntity*& hit)
{
    hit = nullptr;
    // The world's line filters are globals. They are set for this one test and reset right after
    // it, or the next line test elsewhere would also skip the source and hit dead peds, riders and
    // wheels.
    CWorld::ms_pIgnoredEntity = ignored;
    CWorld::ms_lineIncludesDeadPeds = true;
    CWorld::ms_lineIncludesRiders = true;
    CWorld::ms_lineIncludesWheels = true;
    const bool found =
        CWorld::ProcessLineOfSight(from, to, contact, hit, true, true, true, true, true, false, false, true);
    CWorld::ms_lineIncludesDeadPeds = false;
    CWorld::ms_lineIncludesRiders = false;
    CWorld::ms_lineIncludesWheels = false;
    CWorld::ms_pIgnoredEntity = nullptr;
    // True needs an entity as well as a contact, so callers may use hit without a null check.
    return found && hit;
}

void BulletParticle(int32_t kind, const CVector& at, const CVector& velocity)
{
    if (const auto add = PedDamageServices_Get().addParticle)
        add(kind, at, velocity, 0.0f);
}

bool BulletGoreOn()
{
    const auto gore = PedDamageServices_Get().goreOn;
    // Without a gore hook, gore counts as on.
    return !gore || gore();
}

bool BulletOnScreen(CEntity* entity)
{
    // Without the hook every entity counts as on screen, so blood is still drawn.
    return !CWorld::ms_processHooks.isOnScreen || CWorld::ms_processHooks.isOnScreen(entity);
}

void BulletSound(int32_t audioEntity, int32_t event)
{
    // A negative audio entity means the thing hit has none, and no sound is queued.
    if (audioEntity >= 0)
        DMAudio::Instance().QueueEntitySound(audioEntity, event, 1.0f);
}

bool BulletIsSniper(int32_t type) { return type == WEAPONTYPE_SNIPERRIFLE || type == WEAPONTYPE_SNIPERRIFLE_ALT; }

// A dead ped hit again twitches: its death animation plays once more from the start.
void BulletTwitch(CPed* ped)
{
    if (!ped->m_rwObject)
        return;
    rw::Clump* clump = reinterpret_cast<rw::Clump*>(ped->m_rwObject);
    const int32_t anim = RpAnimBlendClumpGetAssociationByFlag(clump, 0x1000) ? kBulletDeathAnimAlt : kBulletDeathAnim;
    if (CAnimBlendAssociation* death = CAnimManager::BlendAnimation(clump, 0, anim, 8.0f)) {
        // Rewound and set running, because the death animation may already have stopped at its
        // end; without the repeat flag it plays through once and stops there again.
        death->SetCurrentTime(0.0f);
        death->flags |= ASSOC_RUNNING;
        death->flags &= ~ASSOC_REPEAT;
    }
}

}  // namespace

// 2. Adding a bullet ---------------------------------------------------------------------

void CBulletInfo::Initialise()
{
    DebugLog("[Debug]: Initialising CBulletInfo...\n");
    for (CBulletInfo& b : gBullets)
        b = CBulletInfo{};
    ms_traceOn = false;
    DebugLog("[Debug]: CBulletInfo ready\n");
}

// An index out of range gives slot 0, so the reference is valid for every argument.
const CBulletInfo& CBulletInfo::Slot(int32_t index) { return gBullets[index >= 0 && index < kMaxBullets ? index : 0]; }

int32_t CBulletInfo::CountInUse()
{
    int32_t n = 0;
    for (const CBulletInfo& b : gBullets)
        n += b.m_inUse ? 1 : 0;
    return n;
}

// Takes the first free slot and returns false, with nothing changed, for an unknown weapon type or
// a full pool.
bool CBulletInfo::AddBullet(CEntity* source, int32_t weaponType, const CVector& position, const CVector& velocity)
{
    if (!CWeaponInfo::IsValidWeaponType(weaponType)) {
        DebugLog("[Error]: Unknown weapon type %d, AddBullet, BulletInfo\n", weaponType);
        return false;
    }
    CBulletInfo* slot = nullptr;
    for (CBulletInfo& b : gBullets)
        if (!b.m_inUse) {
            slot = &b;
            break;
        }
    if (!slot) {
        DebugLog("[Error]: All %d bullets in flight, AddBullet, BulletInfo\n", int32_t(kMaxBullets));
        return false;
    }
    CBulletInfo& b = *slot;
    b.m_source = source;
    b.m_weaponType = weaponType;
    // The damage is fixed at the moment of firing, so BulletHit needs no second look at the
    // weapon's record.
    b.m_damage = static_cast<int16_t>(CWeaponInfo::GetWeaponInfo(weaponType)->m_damage);
    b.m_position = position;
    b.m_velocity = velocity;
    // Kept as a float of game milliseconds, the form Update compares: a bullet fired at 5000 gets
    // 6000.
    b.m_expiry = static_cast<float>(CTimer::GetTimeInMilliseconds() + kBulletLifeMs);
    b.m_inUse = true;

    // The server judges the local ped's shot: reported once, as it leaves the barrel.
    const CWeaponServices& s = CWeapon::ms_services;
    CPed* local = s.netLocalPed ? s.netLocalPed() : nullptr;
    if (local && source == local) {
        // The first step, worked out as Update does it with the current time step. This only tests
        // and reports: the bullet stays at the muzzle, and damage is left to BulletHit.
        const CVector end = position + velocity * (CTimer::GetTimeStep() * kBulletStepFactor);
        // A shot whose first step leaves the world window is not reported, though the bullet is
        // still added. One that meets nothing is reported with null for entity and contact.
        if (BulletInWindow(end)) {
            CColPoint contact{};
            CEntity* hit = nullptr;
            const bool found = BulletLine(position, end, source, contact, hit);
            if (s.sendShotSync)
                s.sendShotSync(local, found ? hit : nullptr, position, end, found ? &contact : nullptr, weaponType);
        }
    }
    return true;
}

// 3. The frame's update ------------------------------------------------------------------

namespace {

// What the bullet does to what it hit; true when it stops there.
bool BulletHit(CBulletInfo& b, CEntity* hit, const CColPoint& contact)
{
    CEntity* source = b.m_source;
    const CWeaponServices& s = CWeapon::ms_services;
    const float damage = static_cast<float>(b.m_damage);
    bool stops = true;
    if (hit->IsVehicle()) {
        CVehicle* vehicle = static_cast<CVehicle*>(hit);
        // Pieces 13 to 16 are the tyres. Piece 14 bursts its tyre and does no weapon damage; piece
        // 12 or 17 damages the vehicle and bursts nothing.
        if (contact.pieceB < kBulletFirstTyrePiece || contact.pieceB > kBulletLastTyrePiece) {
            if (s.vehicleApplyWeaponDamage)
                s.vehicleApplyWeaponDamage(vehicle, source, b.m_weaponType, damage, contact.point);
            if (b.m_weaponType == WEAPONTYPE_FTHROWER) {
                Fires_SetEntityOnFire(&gFireManager, vehicle, source, true, 0.8f);
            } else {
                for (int32_t i = 0; i < 16; ++i)
                    BulletParticle(kBulletParticleSpark, contact.point, contact.normal * 0.05f);
            }
        } else {
            vehicle->BurstTyre(contact.pieceB, true);
            for (int32_t i = 0; i < 4; ++i)
                BulletParticle(kBulletParticleDust, contact.point, CVector(0.0f, 0.0f, 0.0f));
        }
        if (BulletIsSniper(b.m_weaponType))
            BulletSound(vehicle->m_audioEntity, 64);
    } else if (hit->IsPed()) {
        CPed* ped = static_cast<CPed*>(hit);
        // Taken before the damage is applied, so a ped killed by this very bullet still counts as
        // standing and stops it, even without gore.
        const bool down = ped->m_state == PED_STATE_DIE || ped->m_state == PED_STATE_DEAD;
        if (!down && hit != source) {
            if (ped->CanAct() && !ped->m_pedFlags.ducking) {
                ped->EndAttackAnim();
                if (ped->m_rwObject)
                    if (CAnimBlendAssociation* reaction = CAnimManager::AddAnimation(
                            reinterpret_cast<rw::Clump*>(ped->m_rwObject), 0, kBulletHitReactionAnim)) {
                        // Starts without weight and blends in, so the flinch does not snap the
                        // pose.
                        reaction->blendAmount = 0.0f;
                        reaction->blendDelta = 8.0f;
                    }
            }
            // Points from the contact to the ped's position: a ped at (10, 5) hit at (10, 4.7)
            // gives (0, 0.3). The quadrant tells the damage code which side was hit.
            const CVector from = ped->GetPosition() - contact.point;
            const int32_t quadrant = ped->GetDirectionQuadrant(from.x, from.y);
            // Between the local player and a remote one the damage code only reports.
            if (s.pedApplyDamage)
                s.pedApplyDamage(ped, source, b.m_weaponType, contact.pieceB, quadrant, damage);
            CEventList::RegisterEvent(kBulletEventShotAt, EVENT_ENTITY_PED, ped, source, 1000);
        }
        if (BulletGoreOn()) {
            if (BulletOnScreen(ped)) {
                // The other way round, from the ped out to the contact, so blood sprays back out
                // of the wound: a contact 0.3 out along x gives a velocity of (0.003, 0, 0.01).
                const CVector away = contact.point - ped->GetPosition();
                for (int32_t i = 0; i < 8; ++i)
                    BulletParticle(kBulletParticleBlood, contact.point,
                                   CVector(0.01f * away.x, 0.01f * away.y, 0.01f));
            }
            // The state is read again after the damage call. A ped still in the dying state is
            // left to its own animation.
            if (ped->m_state == PED_STATE_DEAD)
                BulletTwitch(ped);
        } else if (down) {
            stops = false;  // without gore a bullet passes through the fallen
        }
        if (BulletIsSniper(b.m_weaponType)) {
            BulletSound(ped->m_audioEntity, 63);
            ped->Say(108);
        }
    } else {
        for (int32_t i = 0; i < 8; ++i)
            BulletParticle(kBulletParticleSpark, contact.point, contact.normal * 0.05f);
        // The pool check comes before the object is pushed, so an object from outside the pool
        // gets sparks but no impulse.
        if (hit->IsObject() && CObject::IsInPool(static_cast<CObject*>(hit)))
            CWeapon::ShotHitObject(static_cast<CObject*>(hit), contact.normal, 7.5f);
        if (BulletIsSniper(b.m_weaponType))
            CWeapon::PlayPositionalHitSound(hit, contact.point);
    }
    // Glass and petrol pumps are tried for whatever was hit, whichever branch ran above.
    CGlass::HitGlassObject(hit, contact.point.x, contact.point.y, contact.point.z);
    CWeapon::BlowUpHitGasPump(hit);
    return stops;
}

}  // namespace

// Moves each live bullet one step. Expiry, the window, the line test and the hit are handled in
// that order, and the segment actually flown is then kept as the trace and the new position.
void CBulletInfo::Update()
{
    ms_traceOn = false;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // With a time step of 1.5 the factor is 0.75, so a velocity of 200 covers 150 units this
    // frame.
    const float step = CTimer::GetTimeStep() * kBulletStepFactor;
    for (CBulletInfo& b : gBullets) {
        // Done before the in-use check, so free slots have their old source checked too, and
        // before the source is passed to the line test and the damage code.
        WeaponTables_CheckSource(b.m_source);
        if (!b.m_inUse)
            continue;
        // The comparison is strict: with an expiry of 6000 the bullet is still live at 6000 and
        // makes its last move in the first frame after that, where it can still hit.
        if (b.m_expiry < static_cast<float>(now))
            b.m_inUse = false;  // it still moves this frame
        CVector end = b.m_position + b.m_velocity * step;
        // Out of the window the bullet is dropped at once, with no line test, hit or trace.
        if (!BulletInWindow(end)) {
            b.m_inUse = false;
            continue;
        }
        CColPoint contact{};
        CEntity* hit = nullptr;
        if (BulletLine(b.m_position, end, b.m_source, contact, hit)) {
            // Must come before BulletHit, which picks its effects by the entity and the contact's
            // piece.
            CWeapon::RefineVehicleHit(hit, contact, b.m_position, end);
            if (BulletHit(b, hit, contact)) {
                // Cut back to the contact, so the trace and the position end at the thing hit. A
                // bullet that passes through keeps its full step.
                end = contact.point;
                b.m_inUse = false;
            }
        }
        // One segment is kept for the frame: with several sniper bullets in flight, the last
        // slot's wins.
        if (BulletIsSniper(b.m_weaponType)) {
            ms_traceOn = true;
            ms_traceFrom = b.m_position;
            ms_traceTo = end;
        }
        b.m_position = end;
    }
    // The frame's sniper trace may pass a tracked helicopter's pilot.
    const CWeaponServices& s = CWeapon::ms_services;
    // Called once, after the loop, with that one segment.
    if (ms_traceOn && s.heliSegmentNear)
        s.heliSegmentNear(ms_traceFrom, ms_traceTo);
}
