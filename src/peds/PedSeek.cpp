// Walking or running to a point or an entity until close enough: the seek states, the
// steering step they share (which also walks a route's points, PedSteer.cpp), and the
// footpath node to head for when the way is blocked. mainThread only.
//
// 1. Helpers
// 2. Entering the seek states
// 3. The steering step
// 4. The seek states' frame and the idle state's
// 5. The footpath node towards the seek point

#include <cmath>

#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

// Steers a ped towards a point, an entity or the next point of a route and reports when it is
// close enough. The setters save the old state and store target and arrival distance;
// ProcessSeekStates refreshes the point from a moving target, calls Seek and, once that returns
// true, decides by objective how the state ends. Seek sets heading and pace on each step and
// handles the temporary detour point. FindPathNodeTowardsSeek and its recursive search leave their
// choice in m_nextPathNode, which Seek reads on arrival to tell a stop on the way from the real
// goal.
constexpr float kSeekPi = 3.14159265f;
// The weapon's flag that keeps the gun stance while walking.
constexpr uint32_t kSeekWeaponKeepsStance = 0x2;

// For these objectives Seek raises objectiveReached on arrival and ProcessSeekStates leaves the
// ped idle instead of restoring its earlier state. Both places must agree on the list.
bool SeekIsPointObjective(int32_t objective)
{
    switch (objective) {
    case 24:
    case 25:
    case 39:
    case 40:
    case 43:
    case 44:
    case 45:
    case 49:
    case 53: return true;
    default: return false;
    }
}

// The angle to turn from `heading` to `wanted`, the short way (0..pi).
float SeekTurn(float wanted, float heading)
{
    // fmod leaves a value between -2 pi and 2 pi, so one correction is enough. Wanted 3.0 from
    // heading -3.0 gives 6.0, then 6.0 - 6.283 = -0.283, a turn of 0.283.
    float d = std::fmod(wanted - heading, 2.0f * kSeekPi);
    if (d > kSeekPi)
        d -= 2.0f * kSeekPi;
    else if (d < -kSeekPi)
        d += 2.0f * kSeekPi;
    return std::fabs(d);
}

// The target goes in first and the ped second; swapped, the heading would point the opposite way.
float SeekHeadingTo(const CVector& from, const CVector& to)
{
    return GetHeadingBetweenPoints(to.x, to.y, from.x, from.y);
}

}  // namespace

// 2. Entering the seek states ---------------------------------------------------------

void CPed::SetSeekPosition(const CVector& position, float arrivalDistance)
{
    if (m_state > STATES_NO_AI || m_pedFlags.inAir || m_health <= 0.0f || m_state == PED_STATE_FOLLOW_PATH)
        return;
    // A repeated call with the same x and y changes nothing, not even the arrival distance, so it
    // may be made each frame. A change of height alone is also ignored.
    if (m_state == PED_STATE_SEEK_POS && m_seekPosition.x == position.x && m_seekPosition.y == position.y)
        return;
    const int32_t type = GetWeapon().m_type;
    // The type has to be checked before the lookup; a weapon type that is not valid loses the aim
    // like one without the flag.
    if (!CWeaponInfo::IsValidWeaponType(type) || !(CWeaponInfo::GetWeaponInfo(type)->m_flags & kSeekWeaponKeepsStance))
        ClearAimGun();
    // A new point during a seek replaces the old one without saving again, so the state to go back
    // to remains the one from before the first seek.
    if (m_state != PED_STATE_SEEK_POS) {
        StoreCurrentState();
        ClearFollowPath();
    }
    m_state = PED_STATE_SEEK_POS;
    m_seekDistance = arrivalDistance;
    m_seekPosition = position;
}

void CPed::SetSeekEntity(CEntity* entity, float arrivalDistance)
{
    if (!CanAct())
        return;
    // While already seeking an entity, null or the same entity is ignored and another one takes
    // over without a second save of the state. From any other state a null entity or a path being
    // followed refuses the call.
    if (m_state == PED_STATE_SEEK_ENTITY) {
        if (!entity || entity == m_seekTarget)
            return;
    } else {
        if (!entity || m_state == PED_STATE_FOLLOW_PATH)
            return;
        StoreCurrentState();
        ClearFollowPath();
    }
    m_state = PED_STATE_SEEK_ENTITY;
    m_seekDistance = arrivalDistance;
    SetRef(m_seekTarget, entity);
    // Starts from a standstill; Seek picks the pace once it knows the distance.
    SetMoveState(PED_MOVE_STILL);
}

// 3. The steering step ----------------------------------------------------------------

bool CPed::Seek()
{
    // A local copy: the widening below lasts for this call and m_seekDistance keeps its value.
    float arrival = m_seekDistance;
    const bool widen = !(m_objective == 17 || m_objective == 18 || m_objective == 31) &&
                       m_state != PED_STATE_SEEK_IN_BOAT && m_state != 47 && m_state != 48 && !m_pedFlags.holdFire;
    const CPed* targetPed = m_objectiveTarget && m_objectiveTarget->IsPed() ? static_cast<CPed*>(m_objectiveTarget)
                                                                           : nullptr;
    // The sphere test runs on one frame in 32, shifted by the ped's seed so that peds do not all
    // test together. With seed 10 it falls on frames 26 and 58.
    if (widen && !(targetPed && targetPed->m_inVehicle) && (CTimer::GetFrameCounter() + m_randomSeed) % 32 == 4) {
        if (CEntity* hit = CWorld::TestSphereAgainstWorld(m_seekPosition, 0.4f, this, false, true, false, false, false,
                                                          false)) {
            // The hit is cast without a type test, so the flags passed above must let nothing but
            // vehicles through.
            const CVehicle* vehicle = static_cast<const CVehicle*>(hit);
            const CColModel* col = hit->GetColModel();
            // A car on the seek point would keep the ped from reaching it, so a wider distance
            // counts as arrival. Other vehicles use 0.55 of their length: a box from -3 to 3 gives
            // 3.3.
            if (vehicle->m_vehicleType == VEHICLE_TYPE_CAR)
                arrival = 2.5f;
            else if (col)
                arrival = 0.55f * (col->boundingBox.max.y - col->boundingBox.min.y);
        }
    }
    if (m_state == PED_STATE_SEEK_ENTITY && !m_seekTarget)
        SetIdle();
    // Objective 15 has no meaning without its target. False is returned so that callers do not
    // take the switch to wandering for an arrival.
    if (m_objective == 15 && !m_objectiveTarget) {
        ClearObjective();
        StartWandering(0);
        return false;
    }

    const CVector at = GetPosition();
    const float dx = m_seekPosition.x - at.x;
    const float dy = m_seekPosition.y - at.y;
    // Height is left out, so a point straight above or below counts as reached.
    const float d = std::sqrt(dx * dx + dy * dy);
    int32_t wanted;
    // The last 2 units are walked, whatever the objective's pace, except that objective 15 copies
    // its target's pace. The runToTarget flag can still raise this further down.
    if (d < 2.0f) {
        wanted = PED_MOVE_WALK;
        if (m_objective == 15 && targetPed)
            wanted = targetPed->m_moveState == PED_MOVE_STILL ? PED_MOVE_NONE : targetPed->m_moveState;
    } else {
        switch (m_objective) {
        case 15: wanted = PED_MOVE_RUN; break;
        case 24: wanted = PED_MOVE_WALK; break;
        case 49: wanted = PED_MOVE_SPRINT; break;
        case 8:
        case 9:
        case 25: wanted = PED_MOVE_RUN; break;
        default: wanted = m_pedFlags.runToTarget ? PED_MOVE_RUN : PED_MOVE_WALK; break;
        }
    }
    // The ped cannot get as near to someone sitting in a vehicle, so a distance of 1.0 becomes
    // 3.0.
    if (m_state == PED_STATE_SEEK_ENTITY && m_seekTarget && m_seekTarget->IsPed() &&
        static_cast<const CPed*>(m_seekTarget)->m_inVehicle)
        arrival += 2.0f;

    CVector pathPoint;
    const bool onRoute = GetNextPathPoint(&pathPoint);
    // While a route still supplies a point the ped keeps walking, even if the seek point itself is
    // already within arrival distance.
    if (onRoute || d >= arrival) {
        int32_t g = m_pedFlags.runToTarget && wanted != PED_MOVE_SPRINT ? PED_MOVE_RUN : wanted;
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        // Up to the time in m_stuckTimer the ped heads for the detour point instead of its goal;
        // after it, normal steering resumes.
        if (now > m_stuckTimer) {
            m_targetHeading = SeekHeadingTo(at, onRoute ? pathPoint : m_seekPosition);
            const float turn = SeekTurn(m_targetHeading, m_heading);
            // Past a quarter turn the pace drops so the ped can come round. At 120 degrees it
            // keeps its pace from 2 units away, walks at 1.5 and stands at 0.5; at 150 degrees it
            // stands at any distance.
            if (turn > kSeekPi / 2.0f) {
                if (d >= 1.0f && d < 2.0f && turn <= 0.75f * kSeekPi)
                    g = PED_MOVE_WALK;
                else if (!(d >= 2.0f && turn <= 0.75f * kSeekPi))
                    g = PED_MOVE_STILL;
            }
        } else if (m_detourPoint[0] != 0.0f && m_detourPoint[1] != 0.0f) {
            // Zero in either coordinate means no detour. The ped's own height is used because only
            // the heading and the flat distance matter here.
            const CVector detour(m_detourPoint[0], m_detourPoint[1], at.z);
            m_targetHeading = SeekHeadingTo(at, detour);
            // The distance d is still measured to the seek point, not to the detour point.
            if (SeekTurn(m_targetHeading, m_heading) > kSeekPi / 2.0f) {
                if (d >= 1.0f && d < 2.0f)
                    g = m_pedFlags.runToTarget ? PED_MOVE_RUN : PED_MOVE_WALK;
                else if (d < 1.0f)
                    g = PED_MOVE_STILL;
            }
            const float ex = detour.x - at.x;
            const float ey = detour.y - at.y;
            // Within half a unit of the detour point it is dropped, and a zero timer lets the next
            // call steer for the goal again.
            if (ex * ex + ey * ey < 0.25f) {
                m_stuckTimer = 0;
                m_detourPoint[0] = m_detourPoint[1] = 0.0f;
            }
        }
        const bool fleeing = m_state == PED_STATE_FLEE_POS || m_state == PED_STATE_FLEE_ENTITY;
        // A fleeing ped may be sped up but not slowed. Others take the pace as it is, unless they
        // follow a path, whose pace was set when it was built, have objective 12 or are in a wait.
        if ((fleeing && m_moveState < g) ||
            (!fleeing && m_state != PED_STATE_FOLLOW_PATH && m_objective != 12 && m_waitState == WAIT_NONE))
            SetMoveState(g);
        UpdateMoveAnim();
        return false;
    }

    // The target is still moving, so the ped counts as close enough but keeps its pace and any
    // detour.
    if (m_objective == 15 && targetPed && targetPed->m_moveState != PED_MOVE_STILL)
        return true;
    if (m_moveState != PED_MOVE_STILL) {
        m_stuckTimer = 0;
        m_detourPoint[0] = m_detourPoint[1] = 0.0f;
    }
    // With a footpath node pending, this arrival was at that node: it is cleared and the objective
    // stays open. With none pending, the goal itself was reached. The clearing must come with the
    // first arrival, or the second would not set objectiveReached.
    if (m_objective == 23 || SeekIsPointObjective(m_objective)) {
        if (m_nextPathNode)
            m_nextPathNode = nullptr;
        else
            m_pedFlags.objectiveReached = 1;
        // Lets FindPathNodeTowardsSeek look for a node again.
        m_pedFlags.followPathNodes = 1;
    }
    return true;
}

// 4. The seek states' frame -----------------------------------------------------------

void CPed::ProcessSeekStates()
{
    if (m_state == PED_STATE_SEEK_CAR) {
        ProcessSeekCar();
        return;
    }
    if (m_state == PED_STATE_SEEK_IN_BOAT) {
        ProcessSeekInBoat();
        return;
    }
    if (m_state == PED_STATE_SEEK_ENTITY) {
        if (!m_seekTarget) {
            RestorePreviousState();
            return;
        }
        // Copied before Seek on each call, since the entity may have moved and Seek measures to
        // m_seekPosition.
        m_seekPosition = m_seekTarget->GetPosition();
    } else if (m_state != PED_STATE_SEEK_POS) {
        return;
    }
    if (!Seek())
        return;
    if (SeekIsPointObjective(m_objective) && m_nextPathNode) {
        m_nextPathNode = nullptr;
        return;
    }
    // These two objectives stay in the seek state after arrival.
    if (m_objective == 8 || m_objective == 9)
        return;
    CPed* target = m_objectiveTarget && m_objectiveTarget->IsPed() ? static_cast<CPed*>(m_objectiveTarget) : nullptr;
    if (m_objective == 15 && target) {
        // Once both stand still the ped turns the way its target faces.
        if (m_animVelocity[0] == 0.0f && m_animVelocity[1] == 0.0f && target->m_moveState == PED_MOVE_STILL)
            m_targetHeading = target->m_heading;
    } else if (SeekIsPointObjective(m_objective)) {
        SetIdle();
    } else if (m_objective == 12 && target && target->m_moveState != PED_MOVE_STILL) {
        // The target is moving on, so the ped matches its pace and stays in the seek state instead
        // of ending it.
        SetMoveState(target->m_moveState);
    } else {
        RestorePreviousState();
    }
}

void CPed::ProcessIdle()
{
    CVehicle* vehicle = m_vehicle;
    // An idle ped within half a unit of a door it has claimed keeps walking instead of being
    // stopped. The vehicle test must come first, as the later terms use the pointer.
    if (vehicle && m_objective != 8 && m_vehicleDoor >= 8 && m_vehicleDoor <= 11 &&
        (vehicle->m_doorsEntering & PedDoor_EnterBits(vehicle, m_vehicleDoor)) &&
        (GetVehicleDoorPosition(vehicle, m_vehicleDoor) - GetPosition()).Magnitude() < 0.5f) {
        SetMoveState(PED_MOVE_WALK);
        return;
    }
    if (!IsPlayer())
        SetMoveState(PED_MOVE_STILL);
    m_animVelocity[0] = m_animVelocity[1] = 0.0f;
}

// 5. The footpath node towards the seek point ------------------------------------------

bool CPed::FindPathNodeTowardsSeek(const CVector& seek, CVector* point)
{
    // A node already chosen has to be reached or dropped before another is looked for.
    if (m_nextPathNode || !m_pedFlags.followPathNodes)
        return false;
    const CVector at = GetPosition();
    // A clear view of a point 1 unit above the goal means no footpath is needed.
    if (CWorld::IsLineOfSightClear(at, seek + CVector(0.0f, 0.0f, 1.0f), true, false, false, true, false, false,
                                   false))
        return false;
    const int32_t nearest = ThePaths.FindNearestNode(PATH_GRAPH_FOOTPATHS, false, false, false, false, at.x, at.y, at.z,
                                                     999999.9f);
    // A result outside the footpath graph's own range, such as a failed search, must not be used
    // as an index below.
    if (nearest < ThePaths.GraphFirst(PATH_GRAPH_FOOTPATHS) ||
        nearest >= ThePaths.GraphFirst(PATH_GRAPH_FOOTPATHS) + ThePaths.GraphCount(PATH_GRAPH_FOOTPATHS))
        return false;
    const CPathNode* start = &ThePaths.m_nodes[nearest];
    const CVector s = start->GetPlainPosition();
    // Start and origin are the same node here and no first step exists yet. The two vectors are
    // the distances to beat: from the nearest node and from the ped to the goal.
    SearchPathNodes(start, start, nullptr, 3, seek, CVector(seek.x - s.x, seek.y - s.y, 0.0f),
                    CVector(seek.x - at.x, seek.y - at.y, 0.0f));
    if (!m_nextPathNode)
        return false;
    const CVector node = static_cast<const CPathNode*>(m_nextPathNode)->GetPosition(static_cast<uint8_t>(m_randomSeed));
    const float toNode = (node.x - at.x) * (node.x - at.x) + (node.y - at.y) * (node.y - at.y);
    const float toSeek = (seek.x - at.x) * (seek.x - at.x) + (seek.y - at.y) * (seek.y - at.y);
    // A node no nearer to the ped than the goal itself is no help. With the goal 10 units away and
    // the node 12, 144 >= 100 and the node is dropped.
    if (toNode >= toSeek) {
        m_nextPathNode = nullptr;
        return false;
    }
    *point = node;
    return true;
}

// Writes its result to m_nextPathNode, which holds the origin or one of its direct neighbours,
// never a deeper node. The two vectors are passed by value: an improvement carries on to later
// links of the same loop and into deeper calls, but not back to the caller.
void CPed::SearchPathNodes(const CPathNode* start, const CPathNode* origin, const CPathNode* firstStep,
                           int32_t depth, const CVector& seek, CVector toSeekFromStart, CVector toSeekFromPed)
{
    for (int32_t i = 0; i < start->NumLinks(); ++i) {
        const int32_t index = ThePaths.LinkTarget(start->firstLink + i);
        if (index < 0 || index >= kPathMaxNodes)
            continue;
        const CPathNode* n = &ThePaths.m_nodes[index];
        // Stops the walk from turning back to the origin or first step; other nodes may be visited
        // twice, and depth ends the search.
        if (n == origin || n == firstStep)
            continue;
        const CVector p = n->GetPlainPosition();
        const CVector v(seek.x - p.x, seek.y - p.y, 0.0f);
        const float d = v.x * v.x + v.y * v.y;
        // At the first level the neighbour itself is the step to take; deeper down the neighbour
        // that led here is passed along.
        const CPathNode* step = firstStep ? firstStep : n;
        if (d < toSeekFromPed.x * toSeekFromPed.x + toSeekFromPed.y * toSeekFromPed.y) {
            // Squared distances are compared. With the ped at 100 and the origin at 64, a node at
            // 36 beats both and its first step is chosen; a node at 81 beats the ped but not the
            // origin, so the origin is chosen.
            if (toSeekFromStart.x * toSeekFromStart.x + toSeekFromStart.y * toSeekFromStart.y <= d) {
                m_nextPathNode = const_cast<CPathNode*>(origin);
                toSeekFromStart = v;
            } else {
                m_nextPathNode = const_cast<CPathNode*>(step);
                toSeekFromPed = v;
            }
        }
        // The count falls with each link, not just each level: from depth 3 the first link is
        // searched with 2, the second with 1 and the third not at all. Link order therefore
        // affects the result.
        if (depth-- >= 2)
            SearchPathNodes(n, origin, step, depth, seek, toSeekFromStart, toSeekFromPed);
    }
}
