// The ambient life of peds that are not players: noticing a shooter, a body, a blast or
// a fire, or a ped of a hostile type, and reacting by looking, fleeing, ducking or
// attacking; and, while wandering, glancing at other peds and expensive cars, chatting
// with other wanderers, mugging, and taking cars. mainThread only.
//
// 1. Helpers
// 2. Seeing and scanning for threats
// 3. Reacting to threats
// 4. Wandering behaviour
// 5. Taking cars

#include <cmath>

#include "src/core/EventList.h"
#include "src/core/Pools.h"
#include "src/core/PtrNode.h"
#include "src/core/Random.h"
#include "src/core/Rect.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedType.h"
#include "src/peds/Weapon.h"
#include "src/rw/Model2dEffect.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

// Bits tested against m_threatMask and stored in m_threatKind. A kind that is none of these three
// is a ped type flag from CPedType::GetFlag, which ReactToThreats handles in its last branch.
enum : uint32_t {
    kThreatGunshot = 0x100000,
    kThreatExplosion = 0x800000,
    kThreatDeadBody = 0x2000000,
};
enum : int32_t { kEventGunshot = 4, kEventFire = 7, kEventDeadPed = 6, kEventExplosion = 13 };
constexpr float kThreatSixty = 1.0471976f;

uint32_t ThreatNow() { return CTimer::GetTimeInMilliseconds(); }
// Strictly later: a timer set to the present millisecond has not passed until the clock moves on,
// while a timer of 0 counts as passed once the clock is above 0.
bool ThreatPassed(uint32_t timer) { return ThreatNow() > timer; }
// Sixteen random bits over 65536 give 0 up to just under 1, never 1 itself, so the draw times 300,
// cut to a whole number, stays within 0 to 299.
float ThreatFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }
float ThreatDistance2D(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Takes a pointer to member so that one helper serves every stat. A ped without stats counts as
// 50, the middle value, so two missing stats compare as equal.
int32_t ThreatStat(const CPed* ped, int8_t CPedStats::*field)
{
    return ped->m_pedStats ? ped->m_pedStats->*field : 50;
}

// Type 0 is ruled out before the melee test, so a ped whose weapon type is 0 does not count as
// holding a gun.
bool ThreatHoldsGun(CPed* ped)
{
    const CWeapon& weapon = ped->GetWeapon();
    return weapon.m_type != 0 && !weapon.IsTypeMelee();
}

// The entity of an event, by the kind of its subject.
CEntity* ThreatEventEntity(const CEvent& event)
{
    switch (event.entityKind) {
    case EVENT_ENTITY_PED: return CPools::GetPed(event.entityRef);
    case EVENT_ENTITY_VEHICLE: return CPools::GetVehicle(event.entityRef);
    case EVENT_ENTITY_OBJECT: return reinterpret_cast<CEntity*>(CPools::GetObject(event.entityRef));
    default: return nullptr;
    }
}

// Up to `max` vehicles around the ped (its own left out).
int16_t ThreatNearbyVehicles(const CPed* ped, float radius, CEntity** out, int16_t max)
{
    int16_t count = 0;
    CWorld::FindObjectsInRange(ped->GetPosition(), radius, true, &count, max, out, false, true, false, false, false);
    return count;
}

// A vehicle without handling data is worth 0, which keeps it under the price limits that the
// callers apply after choosing the best one.
int32_t ThreatVehicleValue(const CVehicle* vehicle)
{
    return vehicle->m_handling ? vehicle->m_handling->m_value : 0;
}

// Types 5 and 8 are one sex class, the others the other.
bool ThreatIsFemaleClass(int32_t type) { return type == PEDTYPE_CIVFEMALE || type == PEDTYPE_PROSTITUTE; }

}  // namespace

// 2. Seeing and scanning for threats ----------------------------------------------------

bool CPed::CanSeeEntity(CEntity* entity, bool seeThrough)
{
    if (!entity)
        return false;
    const CVector at = GetPosition();
    const CVector to = entity->GetPosition();
    // m_matrix.up serves as the forward direction. A negative dot product with the offset means
    // more than 90 degrees off that direction, so the view is the whole front half plane; exactly
    // sideways still counts as seen.
    const CVector& forward = m_matrix.up;
    if (forward.x * (to.x - at.x) + forward.y * (to.y - at.y) < 0.0f)
        return false;
    if (ThreatDistance2D(at, to) > 40.0f)
        return false;
    (void)seeThrough;
    // Both ends are raised by one unit, so the line does not run along the ground between the two
    // origins.
    return CWorld::IsLineOfSightClear(at + CVector(0.0f, 0.0f, 1.0f), to + CVector(0.0f, 0.0f, 1.0f), true, false,
                                      false, false, false, false, false);
}

// Looks for an explosion first and for a fire only when there is none, and marks the event it uses
// for removal. On false, position is left unwritten, so a caller may read it only after true.
bool CPed::CheckEventsNearby(CVector* position)
{
    const CVector at = GetPosition();
    int32_t index = -1;
    if (CEventList::FindClosestEvent(kEventExplosion, at.x, at.y, at.z, &index)) {
        // The event is a reference into the list, so its position and entity are read before the
        // index is marked for removal.
        const CEvent& event = CEventList::GetEvent(index);
        *position = CVector(event.x, event.y, event.z);
        if (CEntity* entity = ThreatEventEntity(event)) {
            SetRef(m_threatObject, entity);
            m_pedFlags.threatIsObject = 1;
        }
        CEventList::MarkForRemoval(index);
        return true;
    }
    if (CEventList::FindClosestEvent(kEventFire, at.x, at.y, at.z, &index)) {
        const CEvent& event = CEventList::GetEvent(index);
        *position = CVector(event.x, event.y, event.z);
        CEventList::MarkForRemoval(index);
        // A fire has no entity to go and look at. ReactToThreats reads this flag to choose between
        // wandering off and investigating.
        m_pedFlags.threatIsObject = 0;
        return true;
    }
    return false;
}

// Tries the sources in a fixed order: explosion or fire, gunshot, body, then living peds and
// drivers. The first event found ends the scan. The result is the kind, with m_threatPed,
// m_threatObject or m_eventPosition holding the subject; 0 means nothing was noticed.
uint32_t CPed::ScanForThreats()
{
    const CVector at = GetPosition();
    const uint32_t mask = m_threatMask;
    int32_t index = -1;
    if (mask & kThreatExplosion) {
        CVector position;
        // Fires come back through the same call, so they too are reported as kThreatExplosion and
        // need that bit in the mask.
        if (CheckEventsNearby(&position)) {
            m_eventPosition[0] = position.x;
            m_eventPosition[1] = position.y;
            return kThreatExplosion;
        }
    }
    if ((mask & kThreatGunshot) && CEventList::FindClosestEvent(kEventGunshot, at.x, at.y, at.z, &index)) {
        const CEvent& event = CEventList::GetEvent(index);
        if (event.entityKind == EVENT_ENTITY_PED) {
            CPed* shooter = CPools::GetPed(event.entityRef);
            // Shots by a ped of the same type are ignored, except among male and female civilians.
            // The gunshot kind is returned even then, and CheckForThreats drops it because no
            // threat was set.
            if (shooter && shooter != this &&
                (shooter->m_pedType != m_pedType || m_pedType == PEDTYPE_CIVMALE || m_pedType == PEDTYPE_CIVFEMALE))
                SetRef(m_threatPed, shooter);
            return kThreatGunshot;
        }
    }
    if ((mask & kThreatDeadBody) && m_origin != PED_ORIGIN_SCRIPTED &&
        CEventList::FindClosestEvent(kEventDeadPed, at.x, at.y, at.z, &index)) {
        const CEvent& event = CEventList::GetEvent(index);
        if (event.entityKind == EVENT_ENTITY_PED) {
            CPed* body = CPools::GetPed(event.entityRef);
            // A body 20 units or more away, or in water, is not stored, so CheckForThreats turns
            // this kind back into 0.
            if (body && body != this && (body->GetPosition() - at).Magnitude() < 20.0f && !body->m_pedFlags.inWater) {
                SetRef(m_threatObject, static_cast<CEntity*>(body));
                m_pedFlags.threatIsObject = 1;
            }
            return kThreatDeadBody;
        }
    }

    CPed* found = nullptr;
    // Starts as the range limit and then shrinks to the distance of the best candidate. The
    // vehicle loop below goes on with the same value, so a driver has to be nearer than the ped
    // already chosen.
    float best = 60.0f;
    // Bit 4 is set for four frames in a row and clear for the next four: sums 4 to 7 scan, 8 to 11
    // do not. The seed shifts this per ped, so the crowd does not scan all at once.
    if (((CTimer::GetFrameCounter() + m_randomSeed) & 4) && m_nearbyPedCount > 0) {
        bool attacking = false;
        for (int32_t i = 0; i < m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
            CPed* other = m_nearbyPeds[i];
            if (!other || other->m_health <= 0.0f || !(CPedType::GetFlag(other->m_pedType) & mask))
                continue;
            // Ambient peds leave scripted ones alone, so a scene is not disturbed by passers-by;
            // the player is still considered.
            if (m_origin == PED_ORIGIN_AMBIENT && other->m_origin == PED_ORIGIN_SCRIPTED && !other->IsPlayer())
                continue;
            const float d = (other->GetPosition() - at).Magnitude();
            // A visible ped that is attacking this one wins over nearer ones and locks the choice
            // for the rest of this loop, whatever its distance.
            const bool attacksMe = other->m_state == PED_STATE_ATTACK && other->m_objectiveTarget == this;
            if (CanSeeEntity(other, false)) {
                if (attacksMe && !attacking) {
                    attacking = true;
                    found = other;
                    best = d;
                } else if (!attacking && d < best) {
                    found = other;
                    best = d;
                }
            } else if (!attacking &&
                       (other->m_objectiveTarget == this ||
                        (other->m_state == PED_STATE_ATTACK && ThreatHoldsGun(other) && d < best))) {
                found = other;
                best = d;
            }
        }
    }
    CEntity* vehicles[6];
    const int16_t count = ThreatNearbyVehicles(this, 40.0f, vehicles, 6);
    for (int16_t i = 0; i < count; ++i) {
        // The cast relies on the search returning vehicles only. Sight is tested on the vehicle,
        // but the threat stored is its driver, because the reactions work on a ped.
        const auto* vehicle = static_cast<const CVehicle*>(vehicles[i]);
        CPed* driver = vehicle->m_driver;
        if (!driver || driver == this || driver->m_health <= 0.0f || !(CPedType::GetFlag(driver->m_pedType) & mask))
            continue;
        const float d = (vehicle->GetPosition() - at).Magnitude();
        if (d < best && CanSeeEntity(vehicles[i], false)) {
            found = driver;
            best = d;
        }
    }
    if (!found)
        return 0;
    SetRef(m_threatPed, found);
    return CPedType::GetFlag(found->m_pedType);
}

// Scans only while no threat is pending. A kind found earlier stays, with its references, until
// ReactToThreats consumes it, so a new event cannot replace it during the reaction delay.
void CPed::CheckForThreats()
{
    if (m_threatKind != 0)
        return;
    SetRef(m_threatPed, static_cast<CPed*>(nullptr));
    SetRef(m_threatObject, static_cast<CEntity*>(nullptr));
    uint32_t kind = ScanForThreats();
    const bool needsPed = kind != kThreatExplosion;
    // A kind with nobody behind it, such as a shot by a ped of the same type, is dropped. An
    // explosion is exempt since m_eventPosition is enough to react to.
    if (kind && needsPed && !m_threatPed && !m_threatObject)
        kind = 0;
    m_threatKind = kind;
    // The reaction waits for this time to pass. With a delay of 400 at time 10000, ReactToThreats
    // first acts at 10401.
    m_threatReactTime = kind ? ThreatNow() + m_reactionDelay : 0;
}

// Time has gone by since the scan, so the peds found may no longer exist. Must run before the
// references are used; it clears the kind when nothing remains, apart from an explosion, which has
// its own position.
void CPed::ValidateThreat()
{
    if (m_threatPed && !IsValidPedPointer(m_threatPed))
        SetRef(m_threatPed, static_cast<CPed*>(nullptr));
    if (m_threatObject && m_threatObject->IsPed() && !IsValidPedPointer(static_cast<CPed*>(m_threatObject)))
        SetRef(m_threatObject, static_cast<CEntity*>(nullptr));
    if (!m_threatPed && !m_threatObject && m_threatKind != kThreatExplosion)
        m_threatKind = 0;
}

// 3. Reacting to threats ---------------------------------------------------------------

void CCivilianPed::FleeFromPosition(const CVector& position, int32_t durationMs, bool walk)
{
    SetFleePosition(position.x, position.y, static_cast<uint32_t>(durationMs));
    m_pedFlags.followPathNodes = 1;
    // Drops the node the ped was heading for, so that the flight does not start by going on to an
    // old goal.
    m_nextPathNode = nullptr;
    if (walk)
        SetMoveState(PED_MOVE_WALK);
}

// A busy ped only glances at what it noticed; a free one flees, ducks, investigates or attacks. In
// both cases the kind is set back to 0 once handled, which is what lets CheckForThreats scan again
// on a later call.
void CCivilianPed::ReactToThreats()
{
    const uint32_t now = ThreatNow();
    // Busy means still fleeing, on an objective without leave to react to events, or unable to
    // act. A flee timer of 0 means none is running.
    const bool busy = (m_fleeTimer != 0 && now <= m_fleeTimer) || (m_objective != 0 && !m_pedFlags.reactsToEvents) ||
                      !CanAct();
    if (busy) {
        const bool targetIsPlayer = m_objectiveTarget && m_objectiveTarget->IsPed() &&
                                    static_cast<CPed*>(m_objectiveTarget)->IsPlayer();
        // These objectives are not even interrupted by a glance; 8 and 9 only when the target is a
        // player.
        if (((m_objective == 8 || m_objective == 9) && targetIsPlayer) || m_objective == 4)
            return;
        if (!ThreatPassed(m_lookTimer))
            return;
        CheckForThreats();
        if (m_threatKind && ThreatPassed(m_threatReactTime)) {
            ValidateThreat();
            // Copied after ValidateThreat, which may have set it to 0, and before the reset that
            // frees the next scan.
            const uint32_t kind = m_threatKind;
            m_threatKind = 0;
            if (kind == kThreatGunshot && m_threatPed)
                SetLookAtEntity(m_threatPed, true, false);
            else if (kind == kThreatExplosion)
                SetLookHeading(true, false, GetHeadingBetweenPoints(m_eventPosition[0], m_eventPosition[1],
                                                                     GetPosition().x, GetPosition().y));
            SetLookTimer(500);
        }
        return;
    }

    CheckForThreats();
    if (!m_threatKind || !ThreatPassed(m_threatReactTime))
        return;
    ValidateThreat();
    const uint32_t kind = m_threatKind;
    m_threatKind = 0;
    const CVector at = GetPosition();
    // Only scripted peds with the flag duck; for bodies and blasts, ducking takes the place of
    // fleeing and investigating alike.
    const bool ducks = m_origin == PED_ORIGIN_SCRIPTED && m_pedFlags.duckWhenThreatened;
    // Ends with the run state, so a caller that wants a sprint or a walk must set that afterwards,
    // as the gunshot branch does.
    auto fleeEntity = [this](CEntity* entity, int32_t ms) {
        SetFleeEntity(entity, ms);
        m_pedFlags.followPathNodes = 1;
        m_nextPathNode = nullptr;
        SetMoveState(PED_MOVE_RUN);
    };

    if (kind == kThreatDeadBody) {
        CEntity* body = m_threatObject;
        if (body) {
            const float d = (body->GetPosition() - at).Magnitude();
            const CPed* dead = body->IsPed() ? static_cast<const CPed*>(body) : nullptr;
            if (ducks) {
                if (d < 5.0f)
                    SetDuck(10000, false);
            } else if (dead && dead->m_pedFlags.inWater) {
                if (d < 5.0f)
                    fleeEntity(body, 2000);
            } else if (d >= 5.0f) {
                // For a body 5 units or more away, the ped goes to look unless the one the dead
                // ped had as its threat is still within 10 units of it.
                const CPed* killer = dead ? dead->m_threatPed : nullptr;
                if (!(killer && (killer->GetPosition() - body->GetPosition()).Magnitude() < 10.0f))
                    SetInvestigateEvent(kEventDeadPed, body->GetPosition(), 1.0f, 20000, 0.0f);
            } else {
                fleeEntity(body, 5000);
            }
        }
    } else if (kind == kThreatExplosion) {
        // The event keeps only x and y, so the ped's own height is filled in and the distance is
        // measured on the ground plane.
        const CVector event(m_eventPosition[0], m_eventPosition[1], at.z);
        const float d = ThreatDistance2D(event, at);
        if (ducks) {
            if (d < 20.0f)
                SetDuck(10000, false);
        } else if (d < 20.0f) {
            m_pedFlags.screamWhileFleeing = 1;
            SetFleePosition(event.x, event.y, 2000);
            SetLookHeading(true, false, GetHeadingBetweenPoints(event.x, event.y, at.x, at.y));
        } else if (d <= 40.0f) {
            if (!m_pedFlags.threatIsObject)
                StartWandering(0);
            else if (m_origin != PED_ORIGIN_SCRIPTED)
                SetInvestigateEvent(kEventExplosion, event, 6.0f, 30000, 0.0f);
        }
    } else if (kind == kThreatGunshot) {
        CPed* shooter = m_threatPed;
        if (shooter) {
            if (ducks) {
                SetDuck(10000, false);
                SetLookAtEntity(shooter, true, false);
            } else {
                const float d = (shooter->GetPosition() - at).Magnitude();
                const bool far = d >= 30.0f;
                const int32_t timidity = ThreatStat(this, &CPedStats::m_timidity);
                const int32_t aggression = ThreatStat(this, &CPedStats::m_aggression);
                // Three temperaments. Composure 30 with timidity 60 panics: it sprints and screams
                // within 30 units, and runs for a shorter time beyond. Otherwise, timidity 40 with
                // aggression 70 fights back. A ped with no stats has 50 for all three, fails both
                // strict tests and lands in the last case.
                if (ThreatStat(this, &CPedStats::m_composure) < timidity) {
                    if (far) {
                        fleeEntity(shooter, 5000);
                    } else {
                        fleeEntity(shooter, 10000);
                        SetMoveState(PED_MOVE_SPRINT);
                        m_pedFlags.screamWhileFleeing = 1;
                    }
                } else if (timidity < aggression) {
                    // Fighting back needs both a free objective and a gun; without either, the
                    // aggressive ped flees, screaming within 20 units and walking further out.
                    if (m_objective == 0 && ThreatHoldsGun(this)) {
                        SetObjective(8, shooter);
                        SetLookAtEntity(shooter, true, false);
                    } else {
                        fleeEntity(shooter, 5000);
                        if (d < 20.0f)
                            m_pedFlags.screamWhileFleeing = 1;
                        else
                            SetMoveState(PED_MOVE_WALK);
                    }
                } else if (!CPedType::IsPlayerType(shooter->m_pedType)) {
                    if (far) {
                        FleeFromPosition(shooter->GetPosition(), 5000, true);
                    } else {
                        fleeEntity(shooter, 10000);
                        m_pedFlags.screamWhileFleeing = 1;
                    }
                }
                SetLookAtEntity(shooter, false, false);
            }
        }
    } else if (CPed* threat = m_threatPed) {
        // The bolder the threat, the less timidity it takes to flee. Aggression 70 gives 100 - 70
        // = 30, so timidity 40 flees; aggression 50 against timidity 50 does not, since 50 < 50 is
        // false. A ped that stays attacks only a melee opponent, or when it has a gun itself.
        if (100 - ThreatStat(threat, &CPedStats::m_aggression) < ThreatStat(this, &CPedStats::m_timidity))
            FleeFromPed(threat, 10000, true);
        else if (threat->GetWeapon().IsTypeMelee() || ThreatHoldsGun(this))
            SetObjective(8, threat);
    }
    SetLookTimer(500);
}

// 4. Wandering behaviour ----------------------------------------------------------------

void CPed::AvoidPedAhead()
{
    const int32_t aggression = ThreatStat(this, &CPedStats::m_aggression);
    // Peds with aggression above 50 and less timidity than aggression do not give way: 70 against
    // 40 walks on, 70 against 80 steps aside.
    if (!(aggression <= 50 || ThreatStat(this, &CPedStats::m_timidity) >= aggression))
        return;
    const uint32_t now = ThreatNow();
    if (now <= m_stuckTimer || m_moveState <= PED_MOVE_STILL || m_nearbyPedCount == 0)
        return;
    CPed* other = m_nearbyPeds[0];
    if (!other || other->m_health <= 0.0f || other == m_seekTarget || other == m_objectiveTarget)
        return;
    if (!(CPedType::GetAvoids(m_pedType) & CPedType::GetFlag(other->m_pedType)))
        return;
    // A circle of radius 1 around a point 1.25 units in front covers roughly 0.25 to 2.25 units
    // straight ahead.
    const CVector ahead = GetPosition() + m_matrix.up * 1.25f;
    if (ThreatDistance2D(ahead, other->GetPosition()) >= 1.0f || !CanSeeEntity(other, false))
        return;
    // Waits 500 to 699 ms before the next sidestep: a remainder of 640 adds 640 / 5 = 128, giving
    // 628. Without the wait the turn would be added again on each call and the ped would spin.
    m_stuckTimer = now + 500 + ((CTimer::GetFrameCounter() * 3 + m_randomSeed) % 1000) / 5;
    // The turn has the same sign for everyone, so two peds meeting head on who both do it still
    // head in opposite directions and pass each other.
    m_targetHeading += 3.14159265f / 4.0f;
    if (!m_pedFlags.looking) {
        SetLookAtEntity(other, false, false);
        if (ThreatPassed(m_lookTimer))
            m_lookTimer = now + 500 + static_cast<uint32_t>(ThreatFraction() * 300.0f);
    }
}

// Takes the first ped in list order that fits, not the most appealing one. The look timer is set
// on both outcomes, 4 seconds after a look and 10 after a fruitless search, so the list is not
// walked on each call.
void CPed::LookAtNearbyPeds()
{
    if (!(CanAct() || m_state == PED_STATE_DRIVING) || !ThreatPassed(m_lookTimer))
        return;
    if (m_pedType != PEDTYPE_CIVMALE && m_pedType != PEDTYPE_CIVFEMALE && m_pedType != PEDTYPE_CRIMINAL &&
        m_pedType != PEDTYPE_PROSTITUTE)
        return;
    const bool female = ThreatIsFemaleClass(m_pedType);
    for (int32_t i = 0; i < m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
        CPed* other = m_nearbyPeds[i];
        if (!other || (other->GetPosition() - GetPosition()).Magnitude() >= 10.0f)
            continue;
        if (!IsFacing(other, kThreatSixty) || ThreatIsFemaleClass(other->m_pedType) == female)
            continue;
        // The other's appeal must be strictly higher, so equals, including two peds without stats,
        // do not turn their heads.
        if (ThreatStat(other, &CPedStats::m_appeal) <= ThreatStat(this, &CPedStats::m_appeal))
            continue;
        SetLookAtEntity(other, true, false);
        m_lookTimer = ThreatNow() + 4000;
        Say(female ? 154 : 155);
        return;
    }
    m_lookTimer = ThreatNow() + 10000;
}

void CPed::LookAtExpensiveCar()
{
    if (!(CanAct() || m_state == PED_STATE_DRIVING) || !ThreatPassed(m_lookTimer))
        return;
    // One more than the six to be compared, so that the ped's own vehicle, skipped without being
    // counted, does not take a place from another.
    CEntity* vehicles[7];
    const int16_t count = ThreatNearbyVehicles(this, 20.0f, vehicles, 7);
    CVehicle* best = nullptr;
    int32_t bestValue = 0;
    int32_t seen = 0;
    for (int16_t i = 0; i < count && seen < 6; ++i) {
        auto* vehicle = static_cast<CVehicle*>(vehicles[i]);
        if (vehicle == m_vehicle)
            continue;
        ++seen;
        if (!best || ThreatVehicleValue(vehicle) > bestValue) {
            best = vehicle;
            bestValue = ThreatVehicleValue(vehicle);
        }
    }
    // The limit is applied to the most valuable car only; if that one is too cheap, so are the
    // rest.
    if (best && bestValue > 40000)
        SetLookAtEntity(best, false, false);
    m_lookTimer = ThreatNow() + 10000;
}

namespace {

// A ped effect of the map near a ped: where it is and the way a ped there faces.
struct NearbyPedEffect {
    const CVector* from;
    // Drawn once per search as 0 to 255, so an effect with probability 63 passes for the 64 draws
    // from 0 to 63, one time in four, and one with 255 passes each time.
    uint8_t least;  // the lowest probability that counts
    bool found = false;
    CVector position{};
    float heading = 0.0f;
    uint8_t behaviour = 0;
    uint8_t probability = 0;
};

// The search square is wider than the reach because an entity is found by its own place on the
// map, while its effect may lie at some distance from it.
constexpr float kPedEffectSearch = 15.0f;
constexpr float kPedEffectReach = 8.0f;

// Stops at the first effect that fits, which need not be the nearest. The found flag in the shared
// search also ends the work in the lists and sectors that follow.
void NearbyPedEffectInList(CPtrList& list, NearbyPedEffect& search)
{
    for (CPtrNode* node = list.first; node && !search.found; node = node->m_next) {
        auto* entity = static_cast<CEntity*>(node->m_item);
        // An entity can be in the lists of several sectors. The scan code marks it as done, so its
        // effects are tested once per search.
        if (entity->m_scanCode == CWorld::GetCurrentScanCode())
            continue;
        entity->m_scanCode = CWorld::GetCurrentScanCode();
        CBaseModelInfo* info = CModelInfo::GetModelInfo(entity->m_modelIndex);
        for (int32_t i = 0; info && i < info->m_num2dEffects; ++i) {
            const auto* effect = reinterpret_cast<const Model2dEffect*>(info->Get2dEffect(i));
            if (!effect || effect->kind != kModel2dEffectPed || effect->pedProbability < search.least)
                continue;
            const CVector at = MultiplyMatrixVector(
                entity->m_matrix, CVector(effect->position[0], effect->position[1], effect->position[2]));
            if ((at - *search.from).MagnitudeSqr() >= kPedEffectReach * kPedEffectReach)
                continue;
            // A direction goes through the 3x3 part only, so that the entity's position is not
            // added to it as it is for the point above.
            const CVector facing = Multiply3x3(
                entity->m_matrix, CVector(effect->direction[0], effect->direction[1], effect->direction[2]));
            search.found = true;
            search.position = at;
            // Heading 0 is along +y and grows anticlockwise: facing (-1, 0) gives atan2(1, 0), a
            // quarter turn.
            search.heading = std::atan2(-facing.x, facing.y);
            search.behaviour = effect->pedBehaviour;
            search.probability = effect->pedProbability;
            return;
        }
    }
}

void NearbyPedEffectInSector(CSector* sector, bool, void* context)
{
    auto& search = *static_cast<NearbyPedEffect*>(context);
    for (eSectorList which : {SECTOR_BUILDINGS, SECTOR_BUILDINGS_OVERLAP, SECTOR_DUMMIES, SECTOR_DUMMIES_OVERLAP})
        if (!search.found)
            NearbyPedEffectInList(sector->m_lists[which], search);
}

}  // namespace

// A wandering ped passing a spot the map marks for peds (a shop window, a view) may stop
// there a while facing the way the spot gives, or glance that way and walk on.
bool CPed::ReactToNearbyEffect()
{
    if (((CTimer::GetFrameCounter() + m_randomSeed) & 7) != 0 || !ThreatPassed(m_chatTimer))
        return false;
    const CVector from = GetPosition();
    NearbyPedEffect search{&from, static_cast<uint8_t>(GetRandomNumber() & 0xFF)};
    const CRect rect(from.x - kPedEffectSearch, from.y - kPedEffectSearch, from.x + kPedEffectSearch,
                     from.y + kPedEffectSearch);
    // Must come before the sectors are walked: entities still marked with the present code would
    // be skipped as already done.
    CWorld::AdvanceScanCode();
    CWorld::ForEachSectorOfRect(rect, NearbyPedEffectInSector, &search);
    if (!search.found)
        return false;
    // The ped's own seed makes it more or less inclined to stop: a low byte of 0 stops for 255 of
    // 256 draws, one of 255 never does.
    if ((m_randomSeed & 0xFF) < (GetRandomNumber() & 0xFF)) {
        if (search.behaviour == 1) {
            const float r = ThreatFraction();
            const auto ms = static_cast<uint16_t>(
                static_cast<int32_t>((10.0f * static_cast<float>(search.probability) + 500.0f) * r + 8000.0f));
            SetInvestigateEvent(22, search.position, 1.0f, ms, search.heading);
        } else {
            SetInvestigateEvent(20, search.position, 0.1f, 15000, search.heading);
        }
        return true;
    }
    // The chat timer gates this method as well as chatting, so passing a spot by also puts off the
    // next chat for two seconds.
    m_chatTimer = ThreatNow() + 2000;
    if (ThreatPassed(m_lookTimer)) {
        SetLookHeading(true, false, search.heading);
        m_lookTimer = ThreatNow() + 1000;
    }
    return false;
}

// Refuses while the ped's current path link crosses a road, so nobody stops in the traffic. The
// answer depends on who asks: a criminal accepts only criminals, while a civilian may accept a
// criminal.
bool CPed::CanChatWith(const CPed* other) const
{
    if (m_lastPathNode && m_nextPathNode && m_lastPathNode != m_nextPathNode &&
        ThePaths.LinkCrossesRoad(static_cast<const CPathNode*>(m_lastPathNode),
                                 static_cast<const CPathNode*>(m_nextPathNode)))
        return false;
    if (other == this || m_surfaceType == 1)
        return false;
    return (m_pedType != PEDTYPE_CRIMINAL && !CPedType::IsPlayerType(other->m_pedType)) ||
           m_pedType == other->m_pedType;
}

// Affects one ped only, so the caller runs it on both with the same duration. If this ped is
// chatting already, nothing changes, timers included.
void CPed::SetChat(CPed* other, uint32_t ms)
{
    if (m_state == PED_STATE_CHAT)
        return;
    m_storedState = PED_STATE_NONE;
    // Must run before m_state becomes the chat state, or the chat itself would be stored as what
    // to return to.
    StoreCurrentState();
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_CHAT;
    SetMoveState(PED_MOVE_STILL);
    m_lookTimer = 0;
    if (ThreatNow() != 0)
        SetLookAtEntity(other, true, false);
    m_chatTimer = ThreatNow() + ms;
    m_lookTimer = ThreatNow() + 3000;
}

// Runs only for unscripted peds that can act and have no objective. Looking comes first, then map
// spots, then crime for criminals, and last a chat, with each step able to end the call.
void CPed::WanderRoutine()
{
    if (!CanAct() || m_objective != 0 || m_origin == PED_ORIGIN_SCRIPTED)
        return;
    LookAtNearbyPeds();
    LookAtExpensiveCar();
    if (ReactToNearbyEffect() || UseNearbyUsePoint())
        return;
    const uint32_t now = ThreatNow();
    if (m_pedType == PEDTYPE_CRIMINAL && ThreatPassed(m_nextDecisionTime)) {
        // Ten draws in a hundred look for a car. Of the others, one in eight looks for a ped to
        // mug, about 11 in a hundred overall.
        if (GetRandomNumber() % 100 <= 9) {
            CEntity* vehicles[6];
            const int16_t count = ThreatNearbyVehicles(this, 10.0f, vehicles, 6);
            CVehicle* best = nullptr;
            int32_t bestValue = 0;
            for (int16_t i = 0; i < count; ++i) {
                auto* vehicle = static_cast<CVehicle*>(vehicles[i]);
                // Only a nearly still car whose driver is alone will do; the most valuable one is
                // taken, and only above 2000.
                if (vehicle->m_vehicleType != VEHICLE_TYPE_CAR || vehicle->m_flags.status == 2 ||
                    vehicle->m_moveSpeed.Magnitude() >= 0.1f || !vehicle->HasDriverAndNoPassengers())
                    continue;
                if (!best || ThreatVehicleValue(vehicle) > bestValue) {
                    best = vehicle;
                    bestValue = ThreatVehicleValue(vehicle);
                }
            }
            if (best && bestValue > 2000)
                SetObjective(18, best);
            // Set whether or not a car was found. A search for a victim that finds nobody leaves
            // the timer alone, so the next call draws again.
            m_nextDecisionTime = now + 5000;
        } else if ((GetRandomNumber() & 7) == 0) {
            for (int32_t i = 0; i < m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
                CPed* other = m_nearbyPeds[i];
                if (!other)
                    continue;
                if ((other->GetPosition() - GetPosition()).Magnitude() >= 7.0f)
                    break;
                if (other->m_pedType >= PEDTYPE_CIVMALE && other->m_pedType <= PEDTYPE_PROSTITUTE &&
                    other->m_origin != PED_ORIGIN_SCRIPTED && other->m_state <= 46 && other->m_objective != 37) {
                    SetObjective(37, other);
                    m_nextDecisionTime = now + 5000;
                    break;
                }
            }
        }
    }
    // Tested again here because the objective set above may have changed the state, and a ped with
    // a new goal must not start a chat.
    if (m_state != PED_STATE_WANDER_PATH)
        return;
    if (ThreatFraction() < 0.5f) {
        if (!ThreatPassed(m_chatTimer))
            return;
        for (int32_t i = 0; i < m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
            CPed* other = m_nearbyPeds[i];
            if (!other || other->m_state != PED_STATE_WANDER_PATH ||
                (other->GetPosition() - GetPosition()).Magnitude() >= 1.8f)
                continue;
            // Both must face each other, but CanChatWith is asked of this ped only.
            if (!IsFacing(other, kThreatSixty) || !other->IsFacing(this, kThreatSixty) || !CanChatWith(other))
                continue;
            // One draw, 10000 to 13999 ms, is shared so that both chats are due to end together.
            const uint32_t ms = 10000 + GetRandomNumber() % 4000;
            SetChat(other, ms);
            other->SetChat(this, ms);
            return;
        }
    } else {
        m_chatTimer = now + 200;
    }
}

// 5. Taking cars ---------------------------------------------------------------------------

void CCivilianPed::FindCarToTake()
{
    if (!m_takesCars)
        return;
    if (m_takingCar && m_inVehicle && m_vehicle && m_vehicle == m_objectiveVehicle) {
        // Handed to the traffic.
        m_takingCar = 0;
        m_vehicle->SetStatus(3);
        m_vehicle->m_ai.drivingMode = 1;
        m_vehicle->m_ai.cruiseSpeed = 10;
        m_vehicle->m_ai.flags |= 0x10;
        return;
    }
    if (m_pedFlags.foundCarToTake)
        return;
    // The first eight calls return and the ninth searches. The counter restarts before the checks
    // below, so a ped that cannot act waits another eight calls.
    if (m_carSearchCounter++ < 8)
        return;
    m_carSearchCounter = 0;
    if (!CanAct() || m_objective != 0)
        return;
    CEntity* vehicles[16];
    const int16_t count = ThreatNearbyVehicles(this, 10.0f, vehicles, 16);
    CVehicle* best = nullptr;
    float bestDistance = 10.0f;
    for (int16_t i = 0; i < count; ++i) {
        auto* vehicle = static_cast<CVehicle*>(vehicles[i]);
        const uint32_t status = vehicle->m_flags.status;
        if (vehicle->m_vehicleType != VEHICLE_TYPE_CAR || (status != 1 && status != 3))
            continue;
        // The model must match one entry of the wanted list and must not be reserved.
        bool wanted = false;
        for (int32_t model : m_wantedCarModels)
            wanted = wanted || model == vehicle->m_modelIndex;
        wanted = wanted && !CVehicle::IsReservedModel(vehicle);
        if (!wanted)
            continue;
        bool occupied = vehicle->m_driver != nullptr;
        for (CPed* passenger : vehicle->m_passengers)
            occupied = occupied || passenger != nullptr;
        if (occupied && !m_takeOccupiedCars)
            continue;
        // A car someone is getting into or out of is left alone, as is one whose lock is above the
        // unlocked state.
        if (vehicle->m_doorsEntering || vehicle->m_doorsExiting || vehicle->m_doorLock > CARLOCK_UNLOCKED)
            continue;
        if (vehicle->m_health <= 800.0f || vehicle->IsUpsideDown() || vehicle->IsOnSide() ||
            !vehicle->IsAlmostStopped())
            continue;
        const float d = (vehicle->GetPosition() - GetPosition()).Magnitude();
        // IsClearAbove is asked last, so only cars nearer than the best so far pay for it.
        if (d < bestDistance && vehicle->IsClearAbove()) {
            best = vehicle;
            bestDistance = d;
        }
    }
    if (!best)
        return;
    m_takingCar = 1;
    // This flag stops further searches and is not cleared in this method; m_takingCar is what
    // keeps the handover above waiting.
    m_pedFlags.foundCarToTake = 1;
    SetObjective(18, best);
    SetObjectiveTimer(10000);
}
