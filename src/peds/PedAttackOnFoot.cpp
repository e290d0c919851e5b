// The kill objectives' steps on foot: closing in on the target, waiting for the moment,
// striking with fists or a melee weapon, or shooting from a distance, and ducking. A
// target that sits in a vehicle is attacked through it: the ped goes to its door or
// shoots at the vehicle. A player target is approached through the player's attacker
// slots, so that several attackers spread round it. The strike itself is the attack
// state's (PedAttack.cpp) and the fist fight's (PedFight.cpp). mainThread only.
//
// 1. Helpers
// 2. A target in a vehicle
// 3. The melee step
// 4. The ranged step
// 5. Ducking

#include <algorithm>
#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/Pad.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/PathNodes.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

// Animation ids for this file's own blends, played from group 0. The first is the step back in a
// fist fight, the next two are the two ways into a duck, and the last is only looked up so that it
// can be faded out when a duck begins.
enum : uint32_t {
    kOnFootAnimFightBack = 71,  // "FIGHTsh_back"
    kOnFootAnimDuckDown = 161,  // "DUCK_down"
    kOnFootAnimWeaponCrouch = 163,  // "WEAPON_crouch"
    kOnFootAnimFire = 245,
};
constexpr uint32_t kOnFootStatsTightReach = 0x4;
constexpr int32_t kOnFootStatusForbidden = 11;
constexpr int32_t kOnFootLineCharge = 139;

uint32_t OnFootNow() { return CTimer::GetTimeInMilliseconds(); }
// The comparison is strict: a timer set to the current time has not passed yet, but will have by
// the next millisecond.
bool OnFootPassed(uint32_t timer) { return OnFootNow() > timer; }

// A random whole number of ms in [a, b).
uint32_t OnFootRandom(uint32_t a, uint32_t b)
{
    // The low 16 bits give a fraction below 1, so b itself is never returned. For 500 and 2000 a
    // fraction of 0.5 gives 1250. b must not be below a, since the difference is unsigned.
    const float f = static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f;
    return a + static_cast<uint32_t>(static_cast<float>(b - a) * f);
}

float OnFootDistance(const CVector& a, const CVector& b) { return (a - b).Magnitude(); }

rw::Clump* OnFootClump(CPed* ped)
{
    // The cast is valid only for a clump, so an absent object or one of another type gives
    // nullptr, which callers check before they blend.
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

CAnimBlendAssociation* OnFootAnim(CPed* ped, uint32_t id)
{
    rw::Clump* clump = OnFootClump(ped);
    return clump ? RpAnimBlendClumpGetAssociation(clump, id) : nullptr;
}

const CWeaponInfo& OnFootWeaponInfo(CPed* ped)
{
    const int32_t type = ped->GetWeapon().m_type;
    // An invalid weapon type reads the entry of type 0, so callers can use the range without a
    // check of their own.
    return *CWeaponInfo::GetWeaponInfo(CWeaponInfo::IsValidWeaponType(type) ? type : 0);
}

// Either of two flags counts as set here, so the setter below writes both together; clearing just
// one would leave this true.
bool OnFootNearGround(const CPed* ped) { return ped->m_pedFlags.a27 || (ped->m_pedFlags.c2 & 1u); }

void OnFootSetNearGround(CPed* ped, bool on)
{
    ped->m_pedFlags.a27 = on;
    if (on)
        ped->m_pedFlags.c2 |= 1u;
    else
        ped->m_pedFlags.c2 &= ~1u;
}

bool OnFootStanding(const CPed* ped) { return ped->m_pedFlags.standing; }

// The target's door for pulling it out: the driver's (and a coach's) 10, passenger seats
// 0, 1, 2 by doors 8, 11, 9; 0 when it sits elsewhere.
uint32_t OnFootTargetDoor(const CPed* target, const CVehicle* vehicle)
{
    // On a bus each occupant is reached through this one door, so the seat checks below matter
    // only for other vehicles.
    if (vehicle->m_driver == target || PedDoor_IsBus(vehicle))
        return kDoorLF;
    if (vehicle->m_passengers[0] == target)
        return kDoorRF;
    if (vehicle->m_passengers[1] == target)
        return kDoorLR;
    if (vehicle->m_passengers[2] == target)
        return kDoorRR;
    return 0;
}

// The next footpath node towards the target as the point to seek, or the target itself.
CVector OnFootPathPointTowards(CPed* ped, const CVector& target)
{
    CVector point = target;
    // A node already chosen for the ped wins over a new search. When there is none, point still
    // holds the target's own position unless the search overwrites it.
    if (ped->m_nextPathNode)
        point = static_cast<const CPathNode*>(ped->m_nextPathNode)->GetPosition(static_cast<uint8_t>(ped->m_randomSeed));
    else
        ped->FindPathNodeTowardsSeek(target, &point);
    return point;
}

}  // namespace

// 2. A target in a vehicle ---------------------------------------------------------------

// -1 when the target is not seated (the step goes on); else the step's result.
static int32_t OnFootAttackSeatedTarget(CPed* ped, CPed* target, float d, bool ranged, bool playerCase)
{
    // A target being dragged out counts as no longer seated, so the caller goes on with its step
    // against a ped on foot. Both callers treat a result of 0 or more as final.
    if (!target->m_inVehicle || target->m_state == PED_STATE_DRAG_FROM_CAR)
        return -1;
    CVehicle* v = target->m_vehicle;
    if (!v)
        return 0;
    if (v->m_flags.status == kOnFootStatusForbidden || (ped->IsPlayer() && CPad::GetPad(0)->disabled)) {
        ped->SetIdle();
        return 2;
    }
    ped->SetLookAtEntity(v, false, false);
    if (ranged && OnFootStanding(ped) && ped->CanAct())
        ped->TurnToLookTarget();
    // The approach or the pull-out is already under way, so no new attack or seek order may
    // disturb it.
    if (ped->m_state == PED_STATE_CARJACK || target->m_state == 62)
        return 0;
    if (ranged) {
        const float range = OnFootWeaponInfo(ped).m_range;
        // The shot is aimed at the vehicle, not at the ped inside. It needs an expired decision
        // timer and a distance from 3.0 up to, but not including, the weapon's range.
        if (OnFootPassed(ped->m_decisionTimer) && d >= 3.0f && d < range) {
            ped->SetAttack(v);
            ped->SetRef(ped->m_attackTarget, static_cast<CEntity*>(v));
            ped->SetCooldownTimer(OnFootRandom(500, 2000));
        }
        const CVector& speed = v->m_moveSpeed;
        const float horizontal = std::sqrt(speed.x * speed.x + speed.y * speed.y);
        if (horizontal > 0.2f) {
            // This runs from the vehicle to the ped with height dropped, to match the horizontal
            // speed it is compared with.
            CVector toPed = ped->GetPosition() - v->GetPosition();
            toPed.z = 0.0f;
            const float length = toPed.Magnitude();
            // This is the cosine of the angle between the vehicle's motion and the direction to
            // the ped. A zero length gives 0 instead of a division by zero.
            const float dot = length > 0.0f ? (speed.x * toPed.x + speed.y * toPed.y) / (horizontal * length) : 0.0f;
            // Above 0.8 the vehicle is heading at the ped within about 37 degrees, and the ped
            // stands still. Moving along x with the ped 10 ahead and 5 aside gives 0.89, which
            // counts; 10 ahead and 10 aside gives 0.71, which does not.
            if (dot > 0.8f) {
                ped->ExtendDecisionTimer(OnFootRandom(200, 500));
                ped->SetMoveState(PED_MOVE_STILL);
            }
        } else if (d > ped->m_seekDistance) {
            ped->ExtendDecisionTimer(OnFootRandom(2000, 5000));
        } else {
            ped->ExtendDecisionTimer(OnFootRandom(200, 500));
            ped->SetMoveState(PED_MOVE_STILL);
        }
        return 0;
    }
    if ((ranged && ped->m_state == PED_STATE_ATTACK) || ped->m_pedFlags.stayPut || playerCase)
        return 0;
    // Without a ranged weapon the ped has to get the target out, so it runs to the door that
    // serves the target's seat.
    ped->SetSeekCar(v, OnFootTargetDoor(target, v));
    ped->SetMoveState(PED_MOVE_RUN);
    return 0;
}

// 3. The melee step ----------------------------------------------------------------------

int32_t CPed::ProcessMeleeAttack(const CVector& offset)
{
    CPed* target = m_objectiveTarget && m_objectiveTarget->IsPed() ? static_cast<CPed*>(m_objectiveTarget) : nullptr;
    if (!target)
        return 0;
    const uint32_t now = OnFootNow();
    OnFootSetNearGround(this, false);
    m_pedFlags.takeCover = 0;
    // The ped stands and waits until its state timer runs out; with stayPut set it skips the wait.
    if (!OnFootPassed(m_stateTimer) && !m_pedFlags.stayPut) {
        SetMoveState(PED_MOVE_STILL);
        return 1;
    }
    if (target->m_health <= 0.0f) {
        m_pedFlags.restoreObjective = 1;
        m_pedFlags.objectiveReached = 1;
        return 0;
    }

    const CWeaponInfo& info = OnFootWeaponInfo(this);
    float reach = info.m_range * 0.5f;
    // Reach starts as half the weapon's range. Unarmed peds other than players lose 0.3 of it
    // unless their stats carry the flag; a ped without stats loses it too. A range of 2.4 gives
    // 1.2, then 0.9.
    if (GetWeapon().m_type == WEAPONTYPE_UNARMED && !IsPlayer() &&
        !(m_pedStats && (m_pedStats->m_behaviourFlags & kOnFootStatsTightReach)))
        reach -= 0.3f;

    float d = offset.Magnitude();
    const bool targetIsPlayer = target->IsPlayer();
    // The player stands on some entity that is not the ped's own ground, less than 5.0 away. The
    // ped then neither walks to him nor to his vehicle, but decides from where it is. It uses the
    // distance to the player, before d is redefined below.
    const bool playerCase = targetIsPlayer && target->m_groundEntity && target->m_groundEntity != m_groundEntity &&
                            d < 5.0f;
    auto* player = targetIsPlayer ? static_cast<CPlayerPed*>(target) : nullptr;

    // Approach mode: where to go and how near before striking.
    CVector seek = target->GetPosition();
    float arrival;
    float strikeLimit;
    int32_t slot = -1;
    uint32_t slotFree = 0;
    // A target that is not a player always takes this branch, so player is non-null in the ones
    // below. With a reach of 0.9 the ped walks up to 0.81 and may strike below 0.99.
    if (d > 5.0f || !player || player->m_surrounded) {
        arrival = std::fmax(0.9f * reach, 0.8f);
        strikeLimit = 1.1f * reach;
    } else if ((target->m_state == PED_STATE_CARJACK || target->m_state == PED_STATE_ENTER_CAR) && reach > 2.0f) {
        arrival = 0.5f;
        strikeLimit = 1.0f;
    } else {
        // A negative slot means no place round the player was granted, so the ped stops 4.0 away.
        // slotFree comes back as a time that delays the next decision after a strike.
        slot = player->ClaimAttackerSlot(this, offset.x, offset.y, &slotFree);
        if (slot < 0) {
            arrival = 4.0f;
            strikeLimit = reach;
        } else {
            seek = player->GetAttackerPosition(slot, reach);
            // From here on d is the distance to the slot's point and no longer to the player, so
            // the arrival and strike tests below measure how well the ped holds its place.
            d = OnFootDistance(seek, GetPosition());
            arrival = 0.3f;
            strikeLimit = reach;
        }
    }

    const int32_t seated = OnFootAttackSeatedTarget(this, target, d, false, playerCase);
    if (seated >= 0)
        return seated;

    if (OnFootStanding(this) && CanAct()) {
        SetLookAtEntity(target, false, false);
        if (m_state == PED_STATE_IDLE || m_state == PED_STATE_ATTACK || m_state == PED_STATE_FIGHT)
            TurnToLookTarget();
    }

    // The lambda captures by reference, so it sees the d, strikeLimit and slot settled above. It
    // either strikes and sets the timers for the next strike, or keeps the ped waiting.
    auto strikeDecision = [&]() -> int32_t {
        if (!OnFootPassed(m_decisionTimer) || d >= strikeLimit || target->m_state == PED_STATE_GETUP ||
            target->m_state == PED_STATE_DRAG_FROM_CAR) {
            if (!target->m_groundEntity && OnFootNearGround(this))
                OnFootSetNearGround(this, false);
            // While it waits, an unarmed ped enters the fight state through StartFightAttack; an
            // armed one just stands still.
            if (m_state != PED_STATE_ATTACK && m_state != PED_STATE_FIGHT) {
                SetMoveState(PED_MOVE_STILL);
                if (GetWeapon().m_type == WEAPONTYPE_UNARMED)
                    StartFightAttack(0);
            }
            return 0;
        }
        // A ducking ped first gets up and ends the step; the strike is left to a later call.
        if (m_pedFlags.ducking) {
            ClearDuck(false);
            return 1;
        }
        // slot stays -1 outside the slot branch, so a player is struck only by a ped that holds
        // one of his slots.
        if (player && slot < 0)
            return 0;
        SetMoveState(PED_MOVE_STILL);
        SetAttack(target);
        const CVector& t = target->GetPosition();
        const CVector& at = GetPosition();
        m_targetHeading = GetHeadingBetweenPoints(t.x, t.y, at.x, at.y);
        SetCooldownTimer(OnFootRandom(0, 500));
        // A slotFree still ahead is added to the pause. At 10000 with slotFree 10800 the delay is
        // 800 plus 400 to 1499, so 1200 to 2299 ms. The test also keeps the unsigned subtraction
        // from wrapping.
        if (slotFree == 0 || now > slotFree)
            ExtendDecisionTimer(OnFootRandom(100, 1500));
        else
            ExtendDecisionTimer(OnFootRandom(400, 1500) + (slotFree - now));
        m_pedFlags.aimStarted = 0;
        return 0;
    };

    // stayPut and a running attack skip the approach, but strikeDecision still checks strikeLimit.
    if (d <= arrival || m_pedFlags.stayPut || m_state == PED_STATE_ATTACK)
        return strikeDecision();

    if (m_state == PED_STATE_FIGHT) {
        // Only fight move 2 may be broken off for a change of place; during another move the ped
        // stays in the fight.
        if (playerCase || m_fightMove != 2)
            return strikeDecision();
        if (slot >= 0) {
            const CVector toPed = GetPosition() - target->GetPosition();
            const CVector toSlot = seek - target->GetPosition();
            const float d2 = toPed.MagnitudeSqr();
            const float lengths = std::sqrt(d2) * toSlot.Magnitude();
            // The ped steps back when it is inside the strike limit and within 30 degrees of its
            // slot as seen from the target. At (0.5, 0) with the slot at (1.0, 0.3) the cosine is
            // 0.96, so it does. The lower bounds keep out a ped on top of the target and a zero
            // divisor.
            if (d2 < strikeLimit * strikeLimit && d2 >= 0.05f && lengths > 0.0f &&
                (toPed.x * toSlot.x + toPed.y * toSlot.y + toPed.z * toSlot.z) / lengths > 0.8660254f) {
                m_fightMove = 3;
                if (rw::Clump* clump = OnFootClump(this))
                    if (CAnimBlendAssociation* back = CAnimManager::BlendAnimation(clump, 0, kOnFootAnimFightBack,
                                                                                   16.0f))
                        back->SetFinishCallback(FinishFightMoveCB, this);
                m_strikeState = 0;
                m_fightMoving = 0;
                return 0;
            }
        }
    }
    if (playerCase)
        return strikeDecision();
    // Path nodes are used only without a slot, since a slot is a fixed point beside the player.
    // Without either, the ped seeks the target itself.
    if (m_pedFlags.followPathNodes && slot < 0) {
        SetSeekPosition(OnFootPathPointTowards(this, target->GetPosition()), arrival);
    } else if (slot < 0) {
        SetSeekEntity(target, arrival);
    } else {
        SetSeekPosition(seek, arrival);
    }
    return 0;
}

// 4. The ranged step ---------------------------------------------------------------------

int32_t CPed::ProcessRangedAttack(const CVector& offset)
{
    CPed* target = m_objectiveTarget && m_objectiveTarget->IsPed() ? static_cast<CPed*>(m_objectiveTarget) : nullptr;
    if (!target)
        return 0;
    const float d = offset.Magnitude();
    const bool playerCase = false;  // no area of the world marks its players as untouchable
    const bool targetHoldsMelee = target->GetWeapon().IsTypeMelee();

    // Cover is kept only against a target on foot with a melee weapon; otherwise both flags are
    // dropped. If TakeCoverNearTarget returns false, the step goes on with takeCover still set.
    if (m_pedFlags.takeCover && !playerCase) {
        if (!targetHoldsMelee || target->m_inVehicle) {
            m_pedFlags.takeCover = 0;
            m_pedFlags.crouchWalk = 0;
        } else if (TakeCoverNearTarget()) {
            return 1;
        }
    }
    if (!OnFootPassed(m_stateTimer) && !m_pedFlags.stayPut) {
        SetMoveState(PED_MOVE_STILL);
        return 1;
    }
    if (target->IsPlayer() && target->m_state == 62) {
        if (m_state != 49)
            SetIdle();
        return 1;
    }
    if (target->m_health <= 0.0f) {
        m_pedFlags.restoreObjective = 1;
        m_pedFlags.objectiveReached = 1;
        return 1;
    }

    const float range = OnFootWeaponInfo(this).m_range;
    // This is the distance the ped likes to shoot from: for a range of 30 it closes in to 10.
    float near = range / 3.0f;
    const int32_t seated = OnFootAttackSeatedTarget(this, target, d, true, playerCase);
    if (seated >= 0)
        return seated;

    if (OnFootStanding(this) && CanAct()) {
        SetLookAtEntity(target, false, false);
        TurnToLookTarget();
    }
    // Both values must be non-zero for the time limit to apply. Started at 5000 with a limit of
    // 20000, the attack is given up after 25000; clearing the start time keeps this from firing
    // again.
    if (m_attackStartTime != 0 && m_attackTimeLimit != 0 && OnFootPassed(m_attackStartTime + m_attackTimeLimit)) {
        ClearLookFlag();
        m_pedFlags.restoreObjective = 1;
        m_attackStartTime = 0;
        return 1;
    }

    const bool entering = target->m_state == PED_STATE_CARJACK || target->m_state == PED_STATE_ENTER_CAR;
    // The flags and a running attack count as in range at any distance. Otherwise the target must
    // be within range and past its get-up time, and one getting into a car must be at least 3.0
    // away.
    const bool inRange = OnFootNearGround(this) || m_pedFlags.stayPut || m_state == PED_STATE_ATTACK ||
                         m_pedFlags.holdFire || playerCase ||
                         (d <= range && OnFootPassed(target->m_getUpTime) && target->m_state != 62 &&
                          (!entering || d >= 3.0f));
    if (inRange) {
        // In range does not yet mean ready: this branch covers the waiting between shots, and the
        // distance is tested again because the flags above can let a far target through.
        if (!OnFootPassed(m_decisionTimer) || d >= range || target->m_state == PED_STATE_GETUP ||
            target->m_state == PED_STATE_DRAG_FROM_CAR) {
            if (!target->m_groundEntity && OnFootNearGround(this))
                OnFootSetNearGround(this, false);
            if (m_state != PED_STATE_ATTACK && m_state != PED_STATE_FIGHT) {
                // A ped that holds its place in cover spends the wait ducked for 1 to 5 seconds.
                // The duck is not forced, so SetDuck ignores it until the last duck timer has run
                // out.
                if (m_pedFlags.stayPut && m_pedFlags.takeCover && m_pedFlags.crouchWalk && !m_pedFlags.ducking) {
                    SetDuck(OnFootRandom(1000, 5000), false);
                    return 1;
                }
                // While aimStarted is set, the ped comes as close as 2.0 before it stops; the next
                // shot clears the flag.
                if (m_pedFlags.aimStarted)
                    near = 2.0f;
                if (d < near) {
                    SetMoveState(PED_MOVE_STILL);
                    m_pedFlags.keepAiming = 1;
                    if (m_state != PED_STATE_AIM_GUN && !m_pedFlags.holdFire) {
                        // Setting the timer to now ends the wait, so the ped can shoot on the next
                        // step once the clock has moved on.
                        m_decisionTimer = OnFootNow();
                        SetIdle();
                    }
                } else if (m_state != PED_STATE_SEEK_POS && !OnFootNearGround(this) && !playerCase &&
                           !m_pedFlags.stayPut) {
                    Say(kOnFootLineCharge);
                    SetSeekEntity(target, near);
                    m_pedFlags.runToTarget = 1;
                }
            }
        } else if (m_pedFlags.ducking && !m_pedFlags.crouchWalk) {
            ClearDuck(false);
            return 1;
        } else {
            m_pedFlags.aimStarted = 0;
            SetAttack(target);
            SetRef(m_attackTarget, static_cast<CEntity*>(target));
            SetCooldownTimer(OnFootRandom(600, 1500));
            // Close targets are shot at again much sooner: 100 to 499 ms inside near, 1500 to 2999
            // ms beyond it.
            ExtendDecisionTimer(d < near ? OnFootRandom(100, 500) : OnFootRandom(1500, 3000));
        }
        if (OnFootPassed(m_stuckTimer)) {
            const CVector& t = target->GetPosition();
            const CVector& at = GetPosition();
            m_targetHeading = GetHeadingBetweenPoints(t.x, t.y, at.x, at.y);
        }
        return 0;
    }

    if (!m_pedFlags.followPathNodes)
        SetSeekEntity(target, entering ? 2.0f : near);
    else
        SetSeekPosition(OnFootPathPointTowards(this, target->GetPosition()), near);
    const CEntity* ground = target->m_groundEntity;
    // If what the target stands on is within 5.0 of the ped, the ped halts, which overrides the
    // seek just ordered. The flag makes inRange true on the next step, so it shoots from there
    // instead of walking on.
    if (ground && OnFootDistance(ground->GetPosition(), GetPosition()) < 5.0f) {
        OnFootSetNearGround(this, true);
        SetMoveState(PED_MOVE_STILL);
    } else {
        OnFootSetNearGround(this, false);
    }
    return 0;
}

// 5. Ducking -------------------------------------------------------------------------------

void CPed::SetDuck(uint32_t ms, bool force)
{
    const uint32_t now = OnFootNow();
    // A new duck needs the last timer to have run out, even if the ped has got up since; force
    // skips that wait.
    if (!m_pedFlags.ducking && (OnFootPassed(m_duckTimer) || force)) {
        if (CAnimBlendAssociation* fire = OnFootAnim(this, kOnFootAnimFire)) {
            fire->flags |= ASSOC_DELETEFADEDOUT;
            fire->blendDelta = -4.0f;
        }
        rw::Clump* clump = OnFootClump(this);
        if (m_pedFlags.crouchWalk) {
            if (clump)
                if (CAnimBlendAssociation* crouch = CAnimManager::BlendAnimation(clump, 0, kOnFootAnimWeaponCrouch, 4.0f))
                    crouch->flags &= ~ASSOC_FADEOUTWHENDONE;
        } else {
            CAnimBlendAssociation* down = OnFootAnim(this, kOnFootAnimDuckDown);
            // The duck animation is already there and not fading out, so it is not started again,
            // and flag and timer stay as they are.
            if (down && down->blendDelta >= 0.0f)
                return;
            if (clump)
                CAnimManager::BlendAnimation(clump, 0, kOnFootAnimDuckDown, 4.0f);
        }
        m_pedFlags.ducking = 1;
        m_duckTimer = now + ms;
    } else if (force) {
        m_duckTimer = std::max(m_duckTimer, now + ms);
    }
}
