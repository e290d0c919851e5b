// Peds in groups: formation places beside a leader, the ducking helpers, and peds of one
// type turning on the player who hurt one of them.
//  1. Formations
//  2. Ducking
//  3. The group's answer to an attacker
//  4. Cover beside a parked car

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/Ped.h"
#include "src/peds/PedType.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"

namespace {

enum : uint32_t {
    kAiAnimDuckDown = 161,
    kAiAnimDuckLow = 162,
    kAiAnimWeaponCrouch = 163,
    kAiAnimGunCrouchBwd = 179,
    kAiAnimGunCrouchFwd = 180,
    kAiAnimCrouchRollL = 186,
    kAiAnimCrouchRollR = 187,
    kAiAnimWeaponCrouched = 246,
    kAiAnimWeaponCrouchReload = 248,
};
constexpr uint32_t kAiWeaponCrouchedSet = 0x2000;
constexpr uint32_t kAiWeaponCrouchReload = 0x1000;

// Yields null both for a ped without a render object and for one whose object is not a clump; the
// type test has to come before the cast.
rw::Clump* AiClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

// Null means "not attached" as well as "no clump", so callers can treat a ped without a model as
// one playing nothing.
CAnimBlendAssociation* AiAnim(CPed* ped, uint32_t id)
{
    rw::Clump* clump = AiClump(ped);
    return clump ? RpAnimBlendClumpGetAssociation(clump, id) : nullptr;
}

// An invalid weapon type gives 0, so in UpdateDuck the weapon-specific animations then do not
// count.
uint32_t AiWeaponFlags(CPed* ped)
{
    const int32_t type = ped->GetWeapon().m_type;
    return CWeaponInfo::IsValidWeaponType(type) ? CWeaponInfo::GetWeaponInfo(type)->m_flags : 0;
}

}  // namespace

// 1. Formations -------------------------------------------------------------------------

bool CPed::IsOnFootAndAmbient() const
{
    // Works by exclusion: whatever the origin, a ped outside a vehicle passes unless it is
    // scripted or of origin 3.
    return !m_inVehicle && m_origin != PED_ORIGIN_SCRIPTED && m_origin != 3;
}

void CPed::SetFormation(int32_t formation)
{
    if (m_formation < 1 || m_formation > 8)
        DebugLog("[Error]: Unknown formation type, PedAI\n");
    m_formation = formation;
}

// Not a pure getter: when the leader is dead it rewrites m_objectiveTarget. The ped's own position
// comes back when there is nobody to follow, which leaves it where it stands.
CVector CPed::GetFormationPosition()
{
    CPed* leader = m_objectiveTarget && m_objectiveTarget->IsPed() ? static_cast<CPed*>(m_objectiveTarget) : nullptr;
    if (!leader)
        return GetPosition();
    if (leader->m_state == PED_STATE_DEAD) {
        // The dead leader's own target is promoted to leader. One link is followed per call, so if
        // that ped is dead too, the next call moves on again.
        CPed* next = leader->m_objectiveTarget && leader->m_objectiveTarget->IsPed()
                         ? static_cast<CPed*>(leader->m_objectiveTarget)
                         : nullptr;
        // A chain that ends or leads back to this ped would leave it following itself, so the
        // target is dropped instead.
        if (!next || next == this) {
            SetRef(m_objectiveTarget, static_cast<CEntity*>(nullptr));
            return GetPosition();
        }
        SetRef(m_objectiveTarget, static_cast<CEntity*>(next));
        leader = next;
    }
    // The fraction lies in [0, 1), so d runs from 1.75 up to just under 2.1875; a draw of 0x8000
    // gives 1.75 * 1.125 = 1.96875. It is drawn anew on each call, so two calls for the same place
    // differ slightly.
    const float d = 1.75f * (1.0f + 0.25f * static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f);
    float x = 0.0f, y = 0.0f;
    // x runs along the leader's right and y along his forward axis, which this matrix keeps in up.
    // Places 2 to 5 use d on both axes and so lie about 1.41 * d away. An unlisted formation
    // leaves both at zero and yields the leader's own position.
    switch (m_formation) {
    case 1: y = -d; break;
    case 2: x = -d; y = -d; break;
    case 3: x = d; y = -d; break;
    case 4: x = -d; y = d; break;
    case 5: x = d; y = d; break;
    case 6: x = -d; break;
    case 7: x = d; break;
    case 8: y = d; break;
    default: break;
    }
    const CMatrix& m = leader->GetMatrix();
    return leader->GetPosition() + m.right * x + m.up * y;
}

// 2. Ducking ----------------------------------------------------------------------------

CAnimBlendAssociation* CPed::GetCrouchMoveAnim(bool skipBlendingOut)
{
    // The order is the priority: when several are attached, the forward crouch walk wins over the
    // backward one, and both win over the rolls.
    for (uint32_t id : {kAiAnimGunCrouchFwd, kAiAnimGunCrouchBwd, kAiAnimCrouchRollL, kAiAnimCrouchRollR}) {
        CAnimBlendAssociation* a = AiAnim(this, id);
        // With skipBlendingOut, an animation already fading (negative blendDelta) is passed over
        // and the search goes on to the next id.
        if (a && !(skipBlendingOut && a->blendDelta < 0.0f))
            return a;
    }
    return nullptr;
}

CAnimBlendAssociation* CPed::GetCrouchRollAnim(bool needRunning, int32_t* animId)
{
    for (uint32_t id : {kAiAnimCrouchRollL, kAiAnimCrouchRollR}) {
        CAnimBlendAssociation* a = AiAnim(this, id);
        if (!a)
            continue;
        // The first attached roll decides: with needRunning, a stopped left roll gives null
        // without a look at the right one.
        if (needRunning && !(a->flags & ASSOC_RUNNING))
            return nullptr;
        // Written only on success, so the caller must set its variable beforehand if it reads it
        // after a null result.
        if (animId)
            *animId = static_cast<int32_t>(id);
        return a;
    }
    return nullptr;
}

// Meant to be run repeatedly: it ends a duck when its time is up, or when none of the animations
// that carry it is attached any more.
void CPed::UpdateDuck()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // m_duckTimer is an absolute game time; the duck still holds in the very millisecond it names.
    // A blocking applied animation ends it at once.
    if (now > m_duckTimer || IsAppliedAnimationBlocking()) {
        ClearDuck(false);
        return;
    }
    // A duck without crouchWalk ends by its timer alone; the animation test below does not apply
    // to it.
    if (!m_pedFlags.ducking || !m_pedFlags.crouchWalk)
        return;
    const uint32_t flags = AiWeaponFlags(this);
    // The crouched fire and reload animations count only for weapons whose flags say they have
    // them. Passing false to GetCrouchMoveAnim lets a fading crouch move keep the duck as well.
    const bool keeps = AiAnim(this, kAiAnimWeaponCrouch) ||
                       ((flags & kAiWeaponCrouchedSet) && AiAnim(this, kAiAnimWeaponCrouched)) ||
                       ((flags & kAiWeaponCrouchReload) && AiAnim(this, kAiAnimWeaponCrouchReload)) ||
                       GetCrouchMoveAnim(false);
    if (keeps)
        return;
    // The flags are dropped directly, without ClearDuck, because no crouch animation remains here.
    // Other peds keep crouchWalk; the player loses it too.
    m_pedFlags.ducking = 0;
    if (IsPlayer())
        m_pedFlags.crouchWalk = 0;
}

// 3. The group's answer to an attacker -----------------------------------------------------

void CPed::AlertGroupToAttacker(CEntity* attacker)
{
    if (!attacker)
        return;
    // Hits from the ped's own leader do not turn the group, nor does any hit while objective 8 or
    // 9 is in force.
    if (attacker == m_leader || m_objective == 8 || m_objective == 9)
        return;
    CPed* culprit = nullptr;
    // A vehicle stands for its driver; an empty one gives a null culprit and ends the matter
    // below.
    if (attacker->IsVehicle())
        culprit = static_cast<CVehicle*>(attacker)->m_driver;
    else if (attacker->IsPed())
        culprit = static_cast<CPed*>(attacker);
    if (!culprit || !culprit->IsPlayer())
        return;
    CPedPool* pool = CPools::GetPedPool();
    const uint32_t flag = CPedType::GetFlag(culprit->m_pedType);
    // Bounded by the array size as well as the count, so a larger count cannot read past
    // m_nearbyPeds.
    for (int32_t i = 0; i < m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
        CPed* other = m_nearbyPeds[i];
        // The list may hold stale pointers, so validity is tested before any field of the other
        // ped is read.
        if (!other || other == this || !IsValidPedPointer(other))
            continue;
        const int32_t slot = pool->FindSlotQuietly(other);
        if (slot < 0 || slot >= 251)
            continue;
        // The flag is added to the mask, so threats already known are kept. The ped who was hurt
        // is skipped and its own mask stays unchanged here.
        if (other->m_origin == PED_ORIGIN_AMBIENT && other->m_pedType == m_pedType)
            other->m_threatMask |= flag;
    }

    // A player who came by car (or is taking one): the group's own cars nearby give chase.
    CVehicle* ride = culprit->m_inVehicle || culprit->m_state == PED_STATE_CARJACK ? culprit->m_vehicle : nullptr;
    // On foot the culprit has no ride and the chase is left out, though the threat flags set above
    // stay.
    if (!ride || ride->m_modelIndex == 459)
        return;
    // At most eight objects are looked at, so in dense traffic some cars in range may not join.
    CEntity* found[8] = {};
    int16_t count = 0;
    CWorld::FindObjectsInRange(GetPosition(), 30.0f, false, &count, 8, found, false, true, false, false, false);
    for (int16_t i = 0; i < count; ++i) {
        auto* car = static_cast<CVehicle*>(found[i]);
        if (!car || !car->IsVehicle() || car->m_vehicleType != VEHICLE_TYPE_CAR || car->GetStatus() == VEHICLE_STATUS_AI)
            continue;
        CPed* driver = car->m_driver;
        // Joins only with an ambient driver of the same ped type who is alone in a car that has
        // passenger seats; this ped's own car is left out.
        if (!driver || driver == this || driver->m_origin != PED_ORIGIN_AMBIENT || driver->m_pedType != m_pedType ||
            !car->HasDriverAndNoPassengers() || car->m_maxPassengers == 0)
            continue;
        car->SetStatus(VEHICLE_STATUS_AI_HIT);
        const float top = car->m_handling ? car->m_handling->m_transmission.m_topGearVelocity : 0.0f;
        // The clamp keeps the product inside a byte before the cast: a top speed of 1.5 gives 72,
        // while 6.0 would give 288 and becomes 255. Without handling data the speed is 0.
        car->m_ai.cruiseSpeed = static_cast<uint8_t>(std::clamp(0.8f * 60.0f * top, 0.0f, 255.0f));
        car->m_ai.mission = 2;
        car->m_ai.tempAction = 0;
    }
}

// 4. Cover beside a parked car ----------------------------------------------------------

namespace {

// Lies in [0, 1), so a span multiplied by it never reaches its upper end.
float AiFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// Spots beside a car by the number of peds in cover at it: (x, y) in the car's frame.
constexpr float kAiCoverSpots[3][2] = {{1.5f, 0.0f}, {1.5f, 0.5f}, {1.5f, -0.5f}};

// The nearest car within 15 standing still, not held by bits 8-10 of its flags, with at
// most two peds in cover at it.
CVehicle* AiFindCoverCar(CPed* ped)
{
    CEntity* found[16] = {};
    int16_t count = 0;
    CWorld::FindObjectsInRange(ped->GetPosition(), 15.0f, false, &count, 16, found, false, true, false, false, false);
    CVehicle* best = nullptr;
    // The square of the search radius, 15 * 15, so distances compare without a root. The strict
    // test below keeps the first of two equally near cars.
    float bestD2 = 225.0f;
    for (int16_t i = 0; i < count; ++i) {
        auto* car = static_cast<CVehicle*>(found[i]);
        if (!car || !car->IsVehicle() || car->m_moveSpeed.Magnitude() > 0.02f)
            continue;
        if ((car->m_vehicleFlags[1] & 0x07) || car->m_pedsInCover > 2)
            continue;
        const CVector gap = car->GetPosition() - ped->GetPosition();
        const float d2 = gap.x * gap.x + gap.y * gap.y + gap.z * gap.z;
        if (d2 < bestD2) {
            bestD2 = d2;
            best = car;
        }
    }
    return best;
}

}  // namespace

// Run again and again while the ped has a target. holdFire marks the walk to the car and stayPut
// the time in cover. True is returned only while the walk goes on; every other outcome, being in
// cover included, returns false.
bool CPed::TakeCoverNearTarget()
{
    CEntity* target = m_objectiveTarget;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (!target || now < m_coverNextAttempt)
        return false;
    if (m_pedFlags.stayPut) {
        // m_coverTimer has two uses: the end of the stay while stayPut is set, and the time of the
        // next car search while walking.
        if (now > m_coverTimer) {
            m_pedFlags.stayPut = 0;
            if (m_pedFlags.ducking)
                ClearDuck(true);
            m_pedFlags.crouchWalk = 0;
            m_pedFlags.holdFire = 0;
            m_headingRate = 10.0f;
            // The next try comes 20 to 30 seconds later; a fraction of 0.5 gives now + 25000.
            m_coverNextAttempt = now + 20000 + static_cast<uint32_t>(10000.0f * AiFraction());
            // Gives back the place counted on arrival, so that another ped can use the car. The
            // test above zero keeps the count from wrapping or going negative.
            if (m_coverVehicle && m_coverVehicle->m_pedsInCover > 0)
                --m_coverVehicle->m_pedsInCover;
            SetRef(m_coverVehicle, static_cast<CVehicle*>(nullptr));
        } else {
            SetRef(m_lookTarget, target);
            if (!m_pedFlags.aiming)
                SetAimAtEntity(target);
        }
        return false;
    }
    if (m_pedFlags.ducking)
        ClearDuck(true);
    m_pedFlags.crouchWalk = 0;
    // The car and the spot are chosen afresh whenever the 500 ms set below run out, so a walk
    // follows a changed situation.
    if (now > m_coverTimer) {
        CVehicle* car = AiFindCoverCar(this);
        if (!car) {
            m_pedFlags.holdFire = 0;
            return false;
        }
        // The row is the number of peds already there: with one in cover the spot lies 1.5 to the
        // side and 0.5 forward. The index is held to the last row.
        const float* row = kAiCoverSpots[car->m_pedsInCover < 3 ? car->m_pedsInCover : 2];
        const CMatrix& m = car->GetMatrix();
        // The two candidates mirror each other across the car's length, and share the same shift
        // along it.
        const CVector a = car->GetPosition() + m.right * row[0] + m.up * row[1];
        const CVector b = car->GetPosition() - m.right * row[0] + m.up * row[1];
        const CVector t = target->GetPosition();
        const CVector spot = (a - t).Magnitude() <= (b - t).Magnitude() ? a : b;
        // Walks there only when nothing stands on the spot.
        if (CWorld::TestSphereAgainstWorld(spot, 0.5f, nullptr, true, true, true, false, false, false)) {
            m_coverNextAttempt = now + 10000 + static_cast<uint32_t>(5000.0f * AiFraction());
            m_pedFlags.holdFire = 0;
            return false;
        }
        SetSeekPosition(spot, 1.0f);
        m_headingRate = 15.0f;
        m_pedFlags.holdFire = 1;
        m_pedFlags.runToTarget = 1;
        m_coverTimer = now + 500;
        SetRef(m_coverVehicle, car);
        if (car->m_vehicleFlags[0] & 1)
            SetRef(m_objectiveVehicle, car);
        SetWeaponStance(false, true);
    } else if (!m_pedFlags.holdFire) {
        return false;
    }
    if (Seek()) {
        m_pedFlags.holdFire = 0;
        m_pedFlags.stayPut = 1;
        m_seekPosition = CVector(0.0f, 0.0f, 0.0f);
        // Counted on arrival, not when the car is chosen, so peds still walking do not take up a
        // place. The end of the stay undoes it.
        if (m_coverVehicle)
            ++m_coverVehicle->m_pedsInCover;
        SetIdle();
        SetMoveState(PED_MOVE_STILL);
        UpdateMoveAnim();
        SetRef(m_lookTarget, target);
        // The stay lasts 3 to 6 seconds and the duck 2 to 5, drawn separately, so the ped may rise
        // before it leaves.
        m_coverTimer = now + 3000 + static_cast<uint32_t>(3000.0f * AiFraction());
        m_pedFlags.crouchWalk = 1;
        SetDuck(2000 + static_cast<uint32_t>(3000.0f * AiFraction()), true);
        return false;
    }
    // Standing still without having arrived means the walk has failed. Clearing holdFire makes
    // later calls return early until the timer allows a new search.
    if (m_moveState == PED_MOVE_STILL) {
        m_pedFlags.holdFire = 0;
        return false;
    }
    return true;
}
