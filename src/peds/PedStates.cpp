// The ped state machine's memory and its simplest entries: storing and restoring the
// interrupted state, the state reset, idling, starting to wander, wait states, the look
// and aim endings the state changes use, and the entry into dying.
//
// 1. Stored state and the state reset
// 2. Idle and wandering
// 3. Wait states
// 4. Look and aim endings
// 5. Dying

#include <cstring>

#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/HookRegistry.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedUsePoint.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedType.h"
#include "src/vehicles/Vehicle.h"
#include "platform/rw/Clump.h"

// Keeps a ped's state and what it returns to after an interruption. StoreCurrentState saves an
// interrupted state into a single slot, and RestorePreviousState takes it out again, choosing
// driving, wandering or idle where the slot does not decide. SetWaitState lays a timed wait with
// its animation over the state; the wait ends in ClearWaitState, directly or through the
// animation's callback. StartDying stores the state, strips the ped of its ties and leaves it in
// PED_STATE_DIE. The shared state is the ped's own fields, so most steps depend on the order in
// which they are written.
CPedPathServices CPed::ms_pathServices{};
// Both entries may be null and are tested before use. Without nextWanderNode, StartWandering finds
// no direction and the ped ends up idle.
GAME_HOOK_TABLE("CPed::ms_pathServices", CPedPathServices, CPed::ms_pathServices, nextWanderNode, nodePosition);

namespace {

// The fall of a fast-fall wait.
constexpr int32_t kPedStateAnimFastFall = 25;

// The result lies in [0, 1), at most 65535/65536, so a span scaled by it never reaches its upper
// end.
float PedStateRandomUnit() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

rw::Clump* PedStateClump(CPed* ped)
{
    // Null when the ped has no render object or one that is not a clump; callers then skip the
    // animation work but still change the state.
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

// States that interrupt without ever being returned to.
bool PedStateIsTransient(int32_t state)
{
    switch (state) {
    case PED_STATE_IDLE:
    case PED_STATE_LOOK_ENTITY:
    case PED_STATE_SNIPER_MODE:
    case PED_STATE_ATTACK:
    case PED_STATE_FIGHT:
    case PED_STATE_AIM_GUN:
    case PED_STATE_STEP_AWAY: return true;
    // Relies on the order of the state enum: a state placed after STATES_NO_AI is never stored,
    // one placed before it is.
    default: return state > STATES_NO_AI;
    }
}

}  // namespace

// 1. Stored state and the state reset -------------------------------------------------

void CPed::StoreCurrentState()
{
    // The first interruption wins: while the slot is filled, a second one must not overwrite the
    // state the ped finally returns to.
    if (m_storedState != PED_STATE_NONE || PedStateIsTransient(m_state))
        return;
    if (m_state == PED_STATE_WANDER_PATH) {
        // Lets RestorePreviousState walk on to the same path node instead of choosing a new
        // direction.
        m_pedFlags.resumeWander = true;
        if (m_moveState < PED_MOVE_WALK)
            m_moveState = PED_MOVE_WALK;
    }
    m_storedState = m_state;
    // Only raises the stored value, so a slower move state at the time of the interruption does
    // not replace a faster one already stored.
    if (m_moveState > m_storedMoveState)
        m_storedMoveState = m_moveState;
}

// Forgets the node pointers without freeing them and leaves m_state alone. Code that moves a ped
// out of PED_STATE_FOLLOW_PATH calls it before overwriting m_state, since afterwards the test for
// that state would fail.
void CPed::ClearFollowPath()
{
    for (void*& node : m_pathNodes)
        node = nullptr;
    m_pathNodeCount = 0;
    m_pathNodeIndex = 0;
}

// Leaves the ped in PED_STATE_NONE, so the caller has to give it a state next, as StartWandering
// does with SetIdle. It does not write m_storedState itself, which lets StartDying call it right
// after StoreCurrentState.
void CPed::ResetState()
{
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_NONE;
    m_moveState = PED_MOVE_NONE;
    SetRef(m_seekTarget, static_cast<CEntity*>(nullptr));
    m_seekPosition = CVector(0.0f, 0.0f, 0.0f);
    m_pedToFlee = nullptr;
    m_fleeTimer = 0;
    m_fleePosition[0] = m_fleePosition[1] = 0.0f;
    SetRef(m_fleeEntity, static_cast<CEntity*>(nullptr));
    CEntity::m_flags.usesCollision = true;
    ClearAimGun();
    m_pedFlags.keepAiming = false;
    m_pedFlags.fallFromHeight = false;
    m_pedFlags.a18 = true;
    m_pedFlags.fallFlag = false;
    SetRefSlot(&m_damageEntity, nullptr);
}

void CPed::RestorePreviousState()
{
    // These states have to finish by their own logic, so a restore asked for meanwhile does
    // nothing and the stored state stays in its slot. 59 and 62 also count as transitions in
    // IsOutsideVehicleTransition.
    switch (m_state) {
    case PED_STATE_FALL:
    case PED_STATE_DIE:
    case PED_STATE_DEAD:
    case PED_STATE_CARJACK:
    case PED_STATE_ENTER_CAR:
    case 59:
    case 62: return;
    case PED_STATE_GETUP:
        if (!m_pedFlags.restoreAfterGetUp)
            return;
        break;
    default: break;
    }
    // Kept because the wander case overwrites m_state before it needs to know whether the ped was
    // following a path.
    const int32_t previous = m_state;
    // A seat outranks the stored state: a seated ped goes back to driving and whatever was stored
    // is dropped.
    if (m_inVehicle && m_vehicle) {
        if (m_state == PED_STATE_FOLLOW_PATH)
            ClearFollowPath();
        m_state = PED_STATE_DRIVING;
        m_storedState = PED_STATE_NONE;
        return;
    }
    switch (m_storedState) {
    case PED_STATE_WANDER_PATH: {
        m_state = PED_STATE_WANDER_PATH;
        m_pedFlags.runToTarget = false;
        CVector next;
        if (m_pedFlags.resumeWander && m_nextPathNode && ms_pathServices.nodePosition &&
            ms_pathServices.nodePosition(m_nextPathNode, m_randomSeed, &next)) {
            const CVector d = next - GetPosition();
            // Compares squared distance with 7 squared. An offset of (4, 5, 2) gives 45 and the
            // ped walks on to its old node; (5, 5, 0) gives 50 and it starts wandering afresh.
            if (d.x * d.x + d.y * d.y + d.z * d.z < 49.0f) {
                m_moveState = PED_MOVE_WALK;
                m_storedState = PED_STATE_NONE;
                return;
            }
        }
        StartWandering(previous == PED_STATE_FOLLOW_PATH ? m_wanderDirection
                                                          : static_cast<uint8_t>(GetRandomNumber() & 7));
        break;
    }
    case PED_STATE_IDLE: SetIdle(); break;
    case PED_STATE_NONE:
        // StartWandering stands last because it changes the ped; it runs only for an ambient
        // non-player without an objective. If it returns false, the ped is set idle below.
        if (m_origin == PED_ORIGIN_AMBIENT && !IsPlayer() && m_objective == 0 &&
            StartWandering(static_cast<uint8_t>(GetRandomNumber() & 7)))
            break;
        SetIdle();
        break;
    default:
        m_state = m_storedState;
        m_moveState = m_storedMoveState;
        break;
    }
    // Empties the slot, without which StoreCurrentState would refuse the next interruption.
    m_storedState = PED_STATE_NONE;
}

// 2. Idle and wandering ---------------------------------------------------------------

void CPed::SetIdle()
{
    // A ped already idle or fleeing an entity keeps its state and move state; for it, the call can
    // only renew the timer below.
    if (m_state != PED_STATE_IDLE && m_state != PED_STATE_FLEE_ENTITY) {
        if (m_state == PED_STATE_AIM_GUN)
            ClearAimGun();
        if (m_state == PED_STATE_FOLLOW_PATH)
            ClearFollowPath();
        m_moveState = PED_MOVE_STILL;
        m_state = PED_STATE_IDLE;
        m_storedState = PED_STATE_NONE;
    }
    // Between 2000 and just under 4000 ms from now; a random part of 0.5 gives 3000. A running
    // wait owns the timer, so it is left alone then.
    if (m_waitState == 0)
        m_waitTimer = CTimer::GetTimeInMilliseconds() + static_cast<uint32_t>(2000.0f + 2000.0f * PedStateRandomUnit());
}

// Returns true only when a next node was found and the ped is walking to it. The direction must be
// 0 to 7: the search wraps within that range and, when no node turns up, ends only on meeting its
// stop value.
bool CPed::StartWandering(uint8_t direction)
{
    if (IsPlayer())
        return false;
    if (!CanAct()) {
        // Remembers the request for a ped that cannot act now; its state stays untouched.
        m_wanderDirection = direction;
        m_pedFlags.wanderRetry = true;
        return false;
    }
    if (m_pedFlags.stayPut) {
        SetIdle();
        return false;
    }
    m_wanderDirection = direction;
    // Direction 3 stops at 3 again, after trying 3 to 7 and then 0 to 2, all eight. Direction 0
    // gets a random stop from 1 to 6: with a random part of 0.5 it is 4, so only 0 to 3 are tried.
    const int32_t stop = direction == 0 ? static_cast<int32_t>(1.0f + 6.0f * PedStateRandomUnit()) : direction;
    int32_t tryDirection = direction;
    do {
        int32_t taken = tryDirection;
        void* next = nullptr;
        if (ms_pathServices.nextWanderNode &&
            ms_pathServices.nextWanderNode(m_lastPathNode, tryDirection, GetPosition(), &next, &taken) && next) {
            m_nextPathNode = next;
            m_wanderDirection = static_cast<uint8_t>(taken & 7);
            if (m_state == PED_STATE_FOLLOW_PATH)
                ClearFollowPath();
            m_state = PED_STATE_WANDER_PATH;
            m_moveState = PED_MOVE_WALK;
            m_pedFlags.runToTarget = false;
            return true;
        }
        tryDirection = (tryDirection + 1) & 7;
    } while (tryDirection != stop);
    // The reset comes first: it leaves PED_STATE_NONE, so SetIdle does its full change even if the
    // ped was idle or fleeing before.
    ResetState();
    SetIdle();
    return false;
}

// 3. Wait states ----------------------------------------------------------------------

namespace {

// One row of data for SetWaitState, which applies it in a fixed order: move state, animation with
// callback, timer, heading rate.
struct PedWaitAction
{
    int32_t anim;  // -1: none
    int32_t group;  // -1: the ped's own group
    float delta;
    uint32_t timeMs;        // 0: no timer
    uint32_t randomMs;      // added times r
    bool usesGivenTime;     // a given time replaces timeMs
    bool stopHeading;       // heading rate 0 for the wait
    bool stopMoving;        // move state still first
    int8_t callback;        // kAssocCallbackNone, Finish or Delete
};

// Indexed by wait state 1..34; entries with anim -1 and no time only set the value.
const PedWaitAction* PedWaitActionOf(int32_t w)
{
    using A = PedWaitAction;
    constexpr int8_t kF = kAssocCallbackFinish, kD = kAssocCallbackDelete, kN = kAssocCallbackNone;
    // Looked up by position, so a row added or removed shifts every later state. Row 23, for
    // example, waits 25000 ms plus up to 5000 random ones.
    static const A kActions[] = {
        /* 1 */ {8, -1, 4.0f, 1000, 0, false, false, false, kN},
        /* 2 */ {157, -1, 8.0f, 2000, 3000, true, false, false, kN},
        /* 3 */ {-1, -1, 0.0f, 0, 0, false, false, false, kN},
        /* 4 */ {-1, -1, 0.0f, 0, 0, false, false, false, kN},
        /* 5 */ {-1, -1, 0.0f, 0, 0, false, false, false, kN},
        /* 6 */ {-1, -1, 0.0f, 0, 0, false, false, false, kN},
        /* 7 */ {8, -1, 4.0f, 3500, 0, false, true, false, kF},
        /* 8 */ {42, -1, 16.0f, 5000, 0, false, false, false, kD},
        /* 9 */ {158, -1, 4.0f, 5000, 0, false, true, false, kF},
        /* 10 */ {42, -1, 4.0f, 2000, 0, false, true, false, kF},
        /* 11 */ {9, -1, 4.0f, 5000, 0, false, true, true, kF},
        /* 12 */ {8, -1, 4.0f, 5000, 0, false, true, true, kF},
        /* 13 */ {161, -1, 4.0f, 3000, 0, true, false, false, kD},
        /* 14 */ {166, -1, 4.0f, 3000, 0, true, true, false, kD},
        /* 15 */ {12, -1, 4.0f, 3000, 0, true, false, false, kD},
        /* 16 */ {165, -1, 4.0f, 3000, 0, true, true, false, kD},
        /* 17 */ {166, -1, 4.0f, 3000, 0, true, true, false, kD},
        /* 18 */ {11, -1, 4.0f, 3000, 0, true, false, false, kD},
        /* 19 */ {9, -1, 4.0f, 2500, 0, false, true, true, kF},
        /* 20 */ {171, -1, 4.0f, 100000, 0, false, false, false, kF},
        /* 21 */ {-1, -1, 0.0f, 0, 0, false, false, false, kN},
        /* 22 */ {172, -1, 4.0f, 100000, 0, false, false, false, kF},
        /* 23 */ {173, -1, 128.0f, 25000, 5000, false, false, false, kF},
        /* 24 */ {175, -1, 4.0f, 100000, 0, true, false, false, kF},
        /* 25 */ {-1, -1, 0.0f, 0, 0, false, false, false, kN},
        /* 26 */ {-1, -1, 0.0f, 0, 0, false, false, false, kN},
        /* 27 */ {0, 34, 4.0f, 50000, 50000, false, true, false, kD},
        /* 28 */ {-1, -1, 0.0f, 0, 0, false, false, false, kN},
        /* 29 */ {-1, -1, 0.0f, 0, 0, false, false, false, kN},
        /* 30 */ {66, -1, 4.0f, 0, 0, true, false, false, kN},
        /* 31 */ {-1, -1, 0.0f, 0, 0, false, false, false, kN},
        /* 32 */ {-1, -1, 0.0f, 0, 0, false, false, false, kN},
        /* 33 */ {0, 38, 4.0f, 0, 0, false, false, false, kN},
        /* 34 */ {165, -1, 4.0f, 0, 0, true, false, false, kD},
    };
    // Wait state 0 and values above 34 give null, which SetWaitState takes as a request to clear.
    return w >= 1 && w <= 34 ? &kActions[w - 1] : nullptr;
}

// A wait animation that ended (or was removed) ends its wait.
void PedWaitAnimDone(CAnimBlendAssociation*, void* data)
{
    auto* ped = static_cast<CPed*>(data);
    // Zeroed before ClearWaitState, which would otherwise see a running timer, treat the wait as
    // interrupted and take the ped off its use point.
    ped->m_waitTimer = 0;
    ped->RestoreHeadingRate();
    ped->ClearWaitState();
}

}  // namespace

void CPed::RestoreHeadingRate() { m_headingRate = m_pedStats ? m_pedStats->m_turnRate : 15.0f; }

// Ignored for a ped that cannot act, and a rioting one accepts only 0. Asking for the current
// state again skips the clearing and simply restarts its animation and timer.
void CPed::SetWaitState(int32_t waitState, int32_t timeMs)
{
    if (!CanAct())
        return;
    if (m_waitState == WAIT_RIOT && waitState != 0)
        return;
    if (waitState != m_waitState) {
        m_waitTimer = 0;
        RestoreHeadingRate();
        // The wait being replaced ends once, as if its timer had run out.
        ClearWaitState();
    }
    const PedWaitAction* action = PedWaitActionOf(waitState);
    // States 21, 25 and 26 have rows but are handled like 0: m_waitState ends at 0 and the heading
    // rate is restored.
    const bool cleared = !action || waitState == 21 || waitState == 25 || waitState == 26;
    if (cleared) {
        ClearWaitState();
        RestoreHeadingRate();
        return;
    }
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (waitState == WAIT_FAST_FALL) {
        KnockDown(-1, kPedStateAnimFastFall, true);
        // Written after KnockDown so the value holds whatever that call does to the wait.
        // ClearWaitState later looks for the same fall animation to get the ped up.
        m_waitState = waitState;
        return;
    }
    if (action->stopMoving)
        SetMoveState(PED_MOVE_STILL);
    if (action->anim >= 0) {
        if (rw::Clump* clump = PedStateClump(this)) {
            const int32_t group = action->group >= 0 ? action->group : m_animGroup;
            if (CAnimBlendAssociation* a = CAnimManager::BlendAnimation(clump, group, action->anim, action->delta)) {
                if (waitState == 8)
                    a->flags |= ASSOC_DELETEFADEDOUT | ASSOC_FADEOUTWHENDONE;
                // Holds its last pose instead of fading by itself; ClearWaitState fades animation
                // 165, and the association is deleted once faded out.
                if (waitState == 34) {
                    a->flags |= ASSOC_DELETEFADEDOUT;
                    a->flags &= ~ASSOC_FADEOUTWHENDONE;
                }
                // The finish callback goes on to ProcessWaitState, while PedWaitAnimDone clears
                // the wait directly. The sunbathing test has to precede the general delete branch,
                // which could otherwise claim that state.
                if (action->callback == kAssocCallbackFinish)
                    a->SetFinishCallback(OnWaitAnimFinished, this);
                else if (waitState == WAIT_SUNBATHE_IDLE)
                    a->SetDeleteCallback(OnWaitAnimFinishedEarly, this);  // disturbed: up and away
                else if (action->callback == kAssocCallbackDelete)
                    a->SetDeleteCallback(PedWaitAnimDone, this);
            }
        }
    }
    // A negative time means the row's own. State 2 given 1500 ends 1500 ms from now; given -1 with
    // a random part of 0.5 it lasts 3500. State 7 ignores a given time and lasts 3500. Rows
    // without a time leave the timer as it is.
    if (action->usesGivenTime && timeMs >= 0)
        m_waitTimer = now + static_cast<uint32_t>(timeMs);
    else if (action->timeMs || action->randomMs)
        m_waitTimer = now + static_cast<uint32_t>(static_cast<float>(action->timeMs) +
                                                  static_cast<float>(action->randomMs) * PedStateRandomUnit());
    if (action->stopHeading)
        m_headingRate = 0.0f;
    else if (waitState == 8)
        m_headingRate = 2.0f;
    m_waitState = waitState;

    // An ambient ped blocked on its way to a car gives up the objective instead of pushing on, and
    // its next decision is put off by 30 seconds.
    if ((waitState == WAIT_HIT_WALL || waitState == WAIT_PED_STUCK) && m_origin == PED_ORIGIN_AMBIENT &&
        m_objective == 17 && m_state == PED_STATE_SEEK_CAR) {
        ClearObjective();
        RestorePreviousState();
        m_nextDecisionTime = now + 30000;
    }
}

// Ends the current wait by fading what it played. It does not touch m_waitTimer or the heading
// rate; callers that need those reset do it themselves. A timer still running marks the wait as
// cut short.
void CPed::ClearWaitState()
{
    rw::Clump* clump = PedStateClump(this);
    const bool timerRunning = m_waitTimer > CTimer::GetTimeInMilliseconds();
    auto fade = [clump](int32_t anim) {
        if (clump)
            if (CAnimBlendAssociation* a = RpAnimBlendClumpGetAssociation(clump, static_cast<uint32_t>(anim)))
                a->blendDelta = -8.0f;
    };
    // Every animation of a block goes at once (a riot or strip cycle may have several).
    auto dropBlock = [clump](const char* block) {
        if (!clump)
            return;
        for (CAnimBlendAssociation* a = RpAnimBlendClumpGetFirstAssociation(clump); a; a = a->GetNext()) {
            const char* own = a->groupId >= 0 ? CAnimManager::GetAnimBlockName(a->groupId) : nullptr;
            if (own && std::strcmp(own, block) == 0)
                a->blendDelta = -1000.0f;
        }
    };
    // Interrupted at a use point: the ped leaves it.
    auto leaveUsePoint = [this]() {
        if (m_attractor)
            CPedUsePointRegistry::Get()->DeregisterPed(this, m_attractor);
    };
    switch (m_waitState) {
    case 18:
    case 20:
    case 22:
    case 23:
    case 24:
        if (timerRunning) {
            // These ids repeat the animations of rows 18, 20 and 22 to 24 in the wait table, as do
            // 66, 0 and 165 below, so both places have to change together.
            fade(m_waitState == 18 ? 11 : m_waitState == 20 ? 171 : m_waitState == 22 ? 172 : m_waitState == 23 ? 173 : 175);
            leaveUsePoint();
        }
        break;
    case 21:
        if (timerRunning)
            leaveUsePoint();
        break;
    case 28: dropBlock("riot"); break;
    case 29:
        // Gets up only while the fall animation is still on the clump; if it has gone, there is
        // nothing to rise from.
        if (clump && RpAnimBlendClumpGetAssociation(clump, kPedStateAnimFastFall))
            SetGetUp();
        break;
    case 30: fade(66); break;
    case 31: dropBlock("strip"); break;
    case 33: fade(0); break;
    case 34: fade(165); break;
    default: break;
    }
    m_waitState = 0;
}

// 4. Look and aim endings -------------------------------------------------------------

bool CPed::KeepsHeadStill() const
{
    // ClearLookFlag asks this before lifting kNoHeadTurning, so a driving, dragged or ducking ped
    // keeps its head locked after a look ends.
    return m_state == PED_STATE_DRIVING || m_state == PED_STATE_DRAG_FROM_CAR || m_pedFlags.ducking ||
           m_animGroup == 52 || m_animGroup == 55;
}

void CPed::ClearLookFlag()
{
    // The flag drops before RestorePreviousState runs, so the body repeats only if that restore
    // turns looking on again.
    while (m_pedFlags.looking) {
        m_pedFlags.looking = false;
        m_pedFlags.shoveArmed = false;
        m_pedFlags.headReturning = true;
        if (!KeepsHeadStill())
            m_boneAim.flags &= ~CPedBoneAim::kNoHeadTurning;
        m_lookTimer = CTimer::GetTimeInMilliseconds() + (IsPlayer() ? 2000 : 4000);
        if (m_state == PED_STATE_LOOK_ENTITY || m_state == PED_STATE_LOOK_HEADING)
            RestorePreviousState();
    }
}

void CPed::ClearAimFlag()
{
    if (!m_pedFlags.aiming)
        return;
    m_pedFlags.aiming = false;
    m_pedFlags.aimEnded = true;
    m_boneAim.flags &= ~CPedBoneAim::kArmAiming;
    m_lookTimer = 0;
    if (IsPlayer() && ms_aimServices.resetPlayerAim)
        ms_aimServices.resetPlayerAim(this);
}

// The weapon stance joins with the weapons; the look and the aim end here.
// 5. Dying ----------------------------------------------------------------------------

namespace {

void PedDeathAnimFinished(CAnimBlendAssociation*, void* data)
{
    static_cast<CPed*>(data)->m_pedFlags.fallAnimRunning = false;
}

}  // namespace

// Can be called again on a dying or dead ped: it then only drops the use point and the threat.
// Otherwise health goes to zero and the state becomes PED_STATE_DIE, even after MarkForRemoval has
// written another state on the way.
void CPed::StartDying(int32_t anim, float delta, float speed)
{
    if (m_attractor)
        CPedUsePointRegistry::Get()->DeregisterPed(this, m_attractor);
    m_attractor = nullptr;
    SetRef(m_threatPed, static_cast<CPed*>(nullptr));
    if (m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD)
        return;
    // Taken before ResetState and MarkForRemoval overwrite m_state; the seat, car entry and blend
    // choices below depend on it.
    const int32_t before = m_state;
    StoreCurrentState();
    const bool helpless = m_pedFlags.inAir || m_pedFlags.knockedOut || m_health <= 0.0f;
    // A ped in the air, knocked out or already without health skips the reset, which would clear
    // its fall flags and damage entity.
    if (m_state <= STATES_NO_AI && !helpless)
        ResetState();
    m_health = 0.0f;
    if (before == PED_STATE_DRIVING) {
        // A dead driver leaves its seat and the world; a bike's rider stays on it.
        if (!IsPlayer() && (!m_vehicle || m_vehicle->m_vehicleType != VEHICLE_TYPE_BIKE))
            MarkForRemoval();
    } else {
        if (m_inVehicle && m_vehicleAnim)
            m_vehicleAnim->blendDelta = -1000.0f;
        if (before == PED_STATE_CARJACK || before == PED_STATE_ENTER_CAR)
            ResetLookAndAnims();
    }

    if (m_taskSlots)
        PedTaskSlots_Destroy(m_taskSlots);
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_DIE;

    rw::Clump* clump = PedStateClump(this);
    if (anim == kNoAnim) {
        m_pedFlags.fallAnimRunning = false;
    } else if (clump) {
        // A ped already falling or getting up blends at half the rate, so a delta of 4 becomes 2.
        const float blend = before == PED_STATE_FALL || before == PED_STATE_GETUP ? delta * 0.5f : delta;
        if (CAnimBlendAssociation* a = CAnimManager::BlendAnimation(clump, 0, static_cast<uint32_t>(anim), blend)) {
            if (speed > 0.0f)
                a->speed = speed;
            // Keeps the body in the final pose instead of fading back to another animation.
            a->flags &= ~ASSOC_FADEOUTWHENDONE;
            if (a->flags & ASSOC_RUNNING) {
                a->SetFinishCallback(PedDeathAnimFinished, this);
                m_pedFlags.fallAnimRunning = true;
            }
        }
    }
    // The lowest comment id, so it replaces any other waiting remark, and ProcessSpeech skips the
    // silence period for it. The height and camera speed tests in Say can still drop it.
    Say(104);
    // Tests the stored state too, because a car entry may have been interrupted earlier, for
    // instance by a fall, and then `before` does not show it.
    if (m_storedState == PED_STATE_CARJACK || m_storedState == PED_STATE_ENTER_CAR)
        ResetLookAndAnims();
    // The death animations are partial and go on; every other one stops where it is.
    if (!m_inVehicle)
        StopAnimPlayback();
    m_timeOfDeath = CTimer::GetTimeInMilliseconds();
}

bool CPed::IsOutsideVehicleTransition() const
{
    // False for 54, 55, 56, 58, 59 and 62, true for everything else: 57 lies inside the range but
    // passes.
    return !(m_state >= 54 && m_state <= 62 && m_state != 57 && m_state != 60 && m_state != 61);
}

bool CPed::IsStateBelow47() const { return m_state < 47; }
