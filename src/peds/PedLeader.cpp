// Following a leader: every frame, before its own objective, a follower copies what its
// leader does (gets into its vehicle, leaves the vehicle, attacks what it attacks, takes
// its objective or walks after it); followers of a player shoot at threats near them; a
// follower left behind out of view jumps closer. Also the ped's teleport and the compass
// octant of an offset. mainThread only.

#include <algorithm>
#include <cmath>

#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedType.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/Weapon.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"

namespace {

// Keeps a follower in step with m_leader through a chain of tests in UpdateLeaderObjective, where
// the first one that settles the matter usually returns. Range and the ability to act come first,
// then a dead leader, vehicles, the leader's objective, its attack, and finally walking after it.
// m_objectiveTimer holds the whole chain off while it runs. m_stateTimer is shared:
// CatchUpWithEntity waits on it between tries, and the vehicle steps set it too.
uint32_t LeaderNow() { return CTimer::GetTimeInMilliseconds(); }

int32_t LeaderPassengerCount(const CVehicle* vehicle)
{
    int32_t n = 0;
    for (const CPed* passenger : vehicle->m_passengers)
        n += passenger != nullptr;
    return n;
}

}  // namespace

int32_t GetDirectionOctant(float dx, float dy)
{
    constexpr float kTwoPi = 6.2831853f;
    const float h = GetHeadingBetweenPoints(dx, dy, 0.0f, 0.0f);
    // The constant is a full turn plus half an octant, which centres octant 0 on heading 0 and
    // makes octants count against the heading. Heading 90 degrees gives 382.5 - 90 = 292.5, and
    // 292.5 / 45 floors to 6. The clamp catches rounding at the ends.
    float a = 6.6758847f - (h < 0.0f ? h + kTwoPi : h);
    if (a >= kTwoPi)
        a -= kTwoPi;
    return std::clamp(static_cast<int32_t>(std::floor(a / 0.7853982f)), 0, 7);
}

bool CPed::CatchUpWithEntity(CEntity* entity)
{
    if (!entity)
        return false;
    const CWorld::ProcessHooks& hooks = CWorld::ms_processHooks;
    // Without an isOnScreen hook the ped counts as on screen and never jumps.
    if ((!hooks.isOnScreen || hooks.isOnScreen(this)) || LeaderNow() <= m_stateTimer)
        return false;
    const CVector target = entity->GetPosition();
    const CVector start = GetPosition();
    const CVector offset = target - start;
    const float distance = offset.Magnitude();
    const int32_t steps = static_cast<int32_t>(distance * 0.5f);
    // Below a distance of 2 there is no step to try; returning here also keeps a zero distance out
    // of the division below.
    if (steps <= 0) {
        m_stateTimer = LeaderNow() + 3000;
        return false;
    }
    const CVector step = offset * (2.0f / distance);
    bool moved = false;
    // Candidates lie 2 apart from the starting point, at most 20 away: distance 9 tries 2, 4, 6
    // and 8. The loop goes on after a success, so the last spot that passes, the one nearest the
    // entity, is where the ped stays.
    for (int32_t i = 1; i <= std::min(steps, 10); ++i) {
        CVector candidate = start + step * static_cast<float>(i);
        CVector ground = candidate;
        // Ground more than 3 off both the target's height and the straight line is ignored, and
        // the candidate keeps its height on the line.
        if (PlacePointOnGround(ground) &&
            (std::fabs(ground.z - target.z) < 3.0f || std::fabs(ground.z - candidate.z) < 3.0f))
            candidate.z = ground.z;
        if (gCamera.IsSphereVisible(candidate, 0.6f))
            continue;
        // The way to it clear: the entity itself (a car) does not block it.
        CColPoint contact;
        CEntity* blocker = nullptr;
        if (CWorld::ProcessLineOfSight(candidate, target, contact, blocker, true, true, false, true, false, false, false,
                                       false) &&
            blocker != entity)
            continue;
        if (CWorld::TestSphereAgainstWorld(candidate, 0.6f, this, true, true, false, true, false, false))
            continue;
        Teleport(candidate);
        moved = true;
    }
    // Failed searches wait 3 seconds too, which keeps these costly world tests from running every
    // frame.
    m_stateTimer = LeaderNow() + 3000;
    return moved;
}

void CPed::UpdateLeaderObjective()
{
    // A zero timer means no hold; otherwise nothing is copied until it has run out.
    if ((m_objectiveTimer != 0 && LeaderNow() <= m_objectiveTimer) || !m_leader)
        return;
    CPed* leader = m_leader;
    const CVector leaderAt = leader->m_inVehicle && leader->m_vehicle ? leader->m_vehicle->GetPosition()
                                                                      : leader->GetPosition();
    // The first call beyond 30 only sets the flag and carries on; a later call still beyond it
    // makes the ped idle. The leader is kept, so coming back within range resumes following.
    if ((leaderAt - GetPosition()).Magnitude() <= 30.0f) {
        m_pedFlags.leaderOutOfRange = 0;
    } else if (m_pedFlags.leaderOutOfRange) {
        if (CanAct()) {
            SetObjective(0);
            SetIdle();
            SetMoveState(PED_MOVE_STILL);
        }
        return;
    } else {
        m_pedFlags.leaderOutOfRange = 1;
    }

    if (!CanAct()) {
        const bool leaderOnFoot = !leader->m_inVehicle || leader->m_state == PED_STATE_EXIT_CAR;
        // The follower stays seated if the leader still has this vehicle or is on its way to it
        // under objective 17 or 18.
        const bool vehicleTaken = m_vehicle && (m_vehicle == leader->m_vehicle ||
                                                ((leader->m_objective == 17 || leader->m_objective == 18) &&
                                                 m_vehicle == leader->m_objectiveVehicle));
        if (m_inVehicle && leaderOnFoot && m_objective != 7 && m_objective != 16 && m_vehicle && !vehicleTaken) {
            m_stateTimer = LeaderNow() + 250;
            SetObjective(16, m_vehicle);
        }
        return;
    }

    if (m_waitState == WAIT_PLAY_TAXI)
        CatchUpWithEntity(leader);
    if (leader->m_state == PED_STATE_DEAD) {
        SetLeader(nullptr);
        SetObjective(3);
        return;
    }
    if (!leader->m_inVehicle) {
        if (leader->m_objective != 18) {
            if (m_inVehicle) {
                if (m_objective != 7 && m_objective != 16)
                    SetObjective(16, m_vehicle);
                return;
            }
            // The leader is on foot, so a follower still trying to board gives that up and returns
            // to what it did before.
            if (m_objective == 17) {
                RestorePreviousObjective();
                RestorePreviousState();
            }
        }
        if (m_origin == PED_ORIGIN_AMBIENT && m_pedType == PEDTYPE_PROSTITUTE) {
            SetLeader(nullptr);
            return;
        }
    } else if (!m_inVehicle && leader->m_state == PED_STATE_DRIVING && leader->m_vehicle) {
        // Only passengers are counted against the limit; when the vehicle is full the follower
        // gets no new objective, but the call still ends here.
        if (m_objective != 17 && m_objective != 18 &&
            LeaderPassengerCount(leader->m_vehicle) < leader->m_vehicle->m_maxPassengers)
            SetObjective(17, leader->m_vehicle);
        return;
    }

    const int32_t g = leader->m_objective;
    if (g != 0 && g != m_objective && !(leader->IsPlayer() && g == 1)) {
        CPed* targetPed = leader->m_objectiveTarget && leader->m_objectiveTarget->IsPed()
                              ? static_cast<CPed*>(leader->m_objectiveTarget)
                              : nullptr;
        switch (g) {
        case 1:
        case 3:
        case 6:
        case 30:
            SetObjective(g);
            m_objectiveTimer = leader->m_objectiveTimer;
            break;
        case 4:
            SetObjective(4, leader->m_guardPosition);
            m_objectiveTimer = leader->m_objectiveTimer;
            break;
        case 8:
        case 9:
        case 12:
        case 13:
        case 14:
            // These objectives need a ped as target; without one the call ends with the follower's
            // objective unchanged.
            if (!targetPed)
                return;
            SetObjective(g, targetPed);
            m_objectiveTimer = leader->m_objectiveTimer;
            break;
        case 17:
        case 18:
            if (leader->m_objectiveVehicle) {
                m_stateTimer = LeaderNow() + 150;
                // Both cases give the follower 17, so a leader's 18 is not passed on as such.
                SetObjective(17, leader->m_objectiveVehicle);
            }
            return;
        case 28: return;
        case 32:
            SetLeader(nullptr);
            SetObjective(0);
            return;
        default:
            SetObjective(12, leader);
            m_objectiveTimer = 0;
            return;
        }
    }

    if (leader->m_state == PED_STATE_ATTACK) {
        // An objective 8 already in progress is left alone, and a follower is never set on itself.
        if (!m_pedFlags.b23 && leader->m_lookTarget && leader->m_lookTarget->IsPed() && leader->m_lookTarget != this &&
            m_objective != 8) {
            SetObjective(8, leader->m_lookTarget);
            // A timer still running here was copied from the leader in this same call and is kept.
            // Otherwise, at 20000 ms it becomes 28000, and the test at the top holds off following
            // until then.
            if (m_objectiveTimer == 0 || LeaderNow() > m_objectiveTimer)
                m_objectiveTimer = LeaderNow() + 8000;
            SetLookAtEntity(leader->m_lookTarget, false, false);
            SetLookTimer(500);
        }
        return;
    }

    if (m_state != PED_STATE_ATTACK) {
        // Two idle chatters, both with objective 0, are left to talk; in every other case the
        // follower goes after the leader with no time limit.
        if (leader->m_objective != 0 || m_objective != 0 || leader->m_state != PED_STATE_CHAT ||
            m_state != PED_STATE_CHAT) {
            SetObjective(12, leader);
            m_objectiveTimer = 0;
        } else {
            SetObjective(0);
        }
    }

    if (m_state == PED_STATE_IDLE && leader->IsPlayer() && !m_pedFlags.b23) {
        if (ScanForThreats() && m_threatPed) {
            SetLookAtEntity(m_threatPed, false, false);
            TurnToLookTarget();
            // The ped turns to the threat in any case, but attacks only once m_decisionTimer has
            // passed and with a weapon that is not melee.
            if (LeaderNow() > m_decisionTimer && !GetWeapon().IsTypeMelee()) {
                SetObjectiveObject(m_threatPed);
                SetAttack(m_threatPed);
            }
        }
    }
}
