// Ped routes: the route table of the follow-route objective, the route through the
// footpath graph that the follow-path state walks, and the wander step that takes a ped
// from footpath node to footpath node. mainThread only.
//
// 1. The route table
// 2. Routes through the footpath graph
// 3. Wandering along the footpaths
// 4. The follow-route objective

#include <cmath>
#include <cstdio>

#include "src/core/DebugLog.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedRouteTable.h"
#include "src/peds/PedStats.h"
#include "src/peds/Population.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"

// 1. The route table ------------------------------------------------------------------

namespace {

// Moves a ped along stored points in one of three ways. BuildRouteByPathNodes copies a node search
// into m_customPathPoints and enters the follow-path state, or falls back to a plain walk or run
// to the target. SetWanderPath steers with Seek until that reports arrival, then chooses the node
// after the one reached. ProcessFollowRouteObjective advances an offset, lets GetNextRoutePoint
// turn it into a table index and seeks that entry's point. Progress lives in the ped's own fields
// between calls, so the order in which they are updated matters.
struct PedRouteEntry
{
    int16_t id = -1;
    CVector position{0.0f, 0.0f, 0.0f};
};

PedRouteEntry gPedRoutes[kPedRouteTableSize];

float RouteDistance2D(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Peds of this stats record keep to walkable ground when they wander.
constexpr int32_t kWanderStatsGroundOnly = 28;

// False when the position service is not set or fails, so a node that cannot be placed counts as
// unwalkable. The service must be tested before it is called.
bool WanderNodeHasWalkableGround(void* node, uint16_t seed)
{
    CVector at;
    return CPed::ms_pathServices.nodePosition && CPed::ms_pathServices.nodePosition(node, seed, &at) &&
           CPopulation::IsGroundBelowWalkable(at);
}

}  // namespace

void CPedRouteTable::Clear()
{
    for (PedRouteEntry& entry : gPedRoutes)
        entry = PedRouteEntry{};
}

// Answers -1 past either end, which lets GetNextRoutePoint probe one step beyond a route without a
// bounds check of its own.
int16_t CPedRouteTable::GetRouteId(int32_t index)
{
    return index >= 0 && index < kPedRouteTableSize ? gPedRoutes[index].id : int16_t(-1);
}

CVector CPedRouteTable::GetPoint(int32_t index)
{
    return index >= 0 && index < kPedRouteTableSize ? gPedRoutes[index].position : CVector(0.0f, 0.0f, 0.0f);
}

// 2. Routes through the footpath graph ---------------------------------------------------

bool CPed::BuildRouteByPathNodes()
{
    // The point walked to before the rebuild, by its node.
    const int32_t previous = m_currentPathPoint ? m_currentPathPoint->nodeIndex : -1;
    // The previous node's index has to be read before this: m_currentPathPoint points into
    // m_customPathPoints, which the loop below refills.
    ClearFollowPath();
    const CVector at = GetPosition();
    const CVector target = m_pathTargetPosition;
    const auto walkable = [](const CVector& from, const CVector& to) {
        return CWorld::IsGroundWalkableBetween(from, to, 4, 0.5f);
    };

    int32_t count = 0;
    CPathNode* found[8] = {};
    // A target in reach over walkable ground needs no nodes: the search is skipped, count stays 0
    // and the fallback below takes the ped straight there.
    const bool direct = RouteDistance2D(at, target) < m_pathRadius && walkable(at, target);
    if (!direct && ThePaths.GraphCount(PATH_GRAPH_FOOTPATHS) > 0) {
        int16_t n = 0;
        float distance = 0.0f;
        ThePaths.FindPathBetween(PATH_GRAPH_FOOTPATHS, at.x, at.y, at.z, -1, found, &n, 8, &distance, 999999.9f,
                                 target.x, target.y, target.z, -1);
        // Keeps the copy loop inside found, which holds 8 nodes.
        count = n > 8 ? 8 : n;
    }
    if (count <= 0) {
        // No route: walk straight there as an objective of its own.
        RestorePreviousState();
        // A restored objective is left alone. Otherwise 25 or 24 is set, which Seek maps back to
        // running and walking.
        if (m_objective == 0)
            SetObjective(m_pathMoveState == PED_MOVE_RUN ? 25 : 24, target);
        if (m_state == PED_STATE_FOLLOW_PATH)
            ClearFollowPath();
        m_state = PED_STATE_NONE;
        return true;
    }

    // The first node found is dropped unless the ped was already heading for it, so a rebuild does
    // not send it to a new node at its back.
    int32_t first = 0;
    if (ThePaths.NodeIndex(found[0]) != previous)
        first = 1;
    int32_t kept = 0;
    for (int32_t i = first; i < count; ++i) {
        CPedRoutePoint& point = m_customPathPoints[kept];
        point.position = found[i]->GetPlainPosition();
        point.nodeIndex = ThePaths.NodeIndex(found[i]);
        m_pathNodes[kept] = &point;
        ++kept;
        // The route is cut at the first node from which the target can be reached directly. That
        // node is already counted in kept, so it stays as the last point.
        if (RouteDistance2D(point.position, target) < m_pathRadius && walkable(point.position, target))
            break;
    }
    m_pathNodeCount = static_cast<int16_t>(kept);
    m_pathNodeIndex = 0;
    // Resumes at the node walked to before the rebuild if the new route still has it; otherwise
    // the walk starts at point 0.
    for (int32_t i = 0; i < kept; ++i)
        if (m_customPathPoints[i].nodeIndex == previous && previous >= 0)
            m_pathNodeIndex = static_cast<int16_t>(i);
    m_currentPathPoint = kept > 0 ? &m_customPathPoints[m_pathNodeIndex] : nullptr;
    // On a rebuild the ped is already following a path, and storing that state would overwrite the
    // one to return to.
    if (m_state != PED_STATE_FOLLOW_PATH)
        StoreCurrentState();
    m_state = PED_STATE_FOLLOW_PATH;
    SetMoveState(m_pathMoveState);
    return true;
}

// 3. Wandering along the footpaths -------------------------------------------------------

void CPed::SetWanderPath()
{
    if (!m_nextPathNode) {
        std::printf("THIS SHOULDN@T HAPPEN TOO OFTEN\n");
        SetIdle();
        return;
    }
    if (m_waitState == WAIT_NONE && m_moveState < PED_MOVE_WALK)
        SetMoveState(PED_MOVE_WALK);
    CVector node;
    if (!ms_pathServices.nodePosition || !ms_pathServices.nodePosition(m_nextPathNode, m_randomSeed, &node)) {
        SetIdle();
        return;
    }
    m_seekPosition = CVector(node.x, node.y, node.z + 1.0f);
    // Until Seek reports arrival the node choice below is not touched, so a new node is picked
    // once per node reached.
    if (!Seek())
        return;

    void* back = m_lastPathNode;
    // A number from 0 to 99 out of frame and seed: 91 to 99 turns two octants down, 81 to 90 two
    // octants up, the rest keeps the direction. Direction 1 turned down gives -1 + 8 = 7;
    // direction 7 turned up gives 9 % 8 = 1.
    const uint32_t b = (CTimer::GetFrameCounter() * 3 + m_randomSeed) % 100;
    int32_t c = m_wanderDirection;
    if (b > 90)
        c = c - 2 < 0 ? c - 2 + 8 : c - 2;
    else if (b >= 81)
        c = (c + 2) % 8;
    // Must precede the search, which starts from m_lastPathNode; back still holds the node before
    // it.
    m_lastPathNode = m_nextPathNode;

    // The first node in the direction, turning an octant at a time; a node straight back
    // is only the last resort.
    const bool groundOnly = m_pedStats && m_pedStats->m_id == kWanderStatsGroundOnly;
    void* next = nullptr;
    int32_t nextDirection = c;
    void* fallback = nullptr;
    int32_t fallbackDirection = 0;
    int32_t d = c;
    // Seven octants are asked in turn, so from c = 5 the order is 5, 6, 7, 0, 1, 2, 3. A continue
    // still advances d.
    for (int32_t tries = 0; tries < 7 && !next; ++tries, d = (d + 1) % 8) {
        void* candidate = nullptr;
        int32_t taken = d;
        if (!ms_pathServices.nextWanderNode ||
            !ms_pathServices.nextWanderNode(m_lastPathNode, d, GetPosition(), &candidate, &taken) || !candidate)
            continue;
        if (groundOnly && candidate != m_lastPathNode && !WanderNodeHasWalkableGround(candidate, m_randomSeed))
            continue;
        // Opposite means four octants from c, the direction after the random turn: c = 6 and taken
        // = 2 give -4, and -4 & 7 is 4. The first such node is kept as fallback.
        if (candidate != m_lastPathNode && ((taken - c) & 7) == 4) {
            if (!fallback) {
                fallback = candidate;
                fallbackDirection = taken;
            }
            continue;
        }
        next = candidate;
        nextDirection = taken;
    }
    if (!next && fallback) {
        next = fallback;
        nextDirection = fallbackDirection;
    }
    if (!next) {
        if (m_state > STATES_NO_AI && m_state != PED_STATE_DEAD)
            SetIdle();
        else if (m_state <= STATES_NO_AI && (m_pedFlags.inAir || m_health <= 0.0f))
            SetIdle();
        else {
            ResetState();
            SetIdle();
        }
        DebugLog("[Error]: Can't find valid path node, SetWanderPath, Ped\n");
        return;
    }

    m_wanderDirection = static_cast<uint8_t>(nextDirection & 7);
    if (next == m_lastPathNode) {
        // A dead end: back the way it came.
        next = back ? back : m_lastPathNode;
    } else if (ThePaths.LinkCrossesRoad(static_cast<const CPathNode*>(m_lastPathNode),
                                        static_cast<const CPathNode*>(next))) {
        // The node is stored before the wait begins, so the ped has its goal once the pause ends.
        m_nextPathNode = next;
        SetWaitState(WAIT_PAUSE_CROSSROAD);
        return;
    }
    m_nextPathNode = next;
    // The double-back pause and remark are for a return to the node it came from; with no earlier
    // node there is nothing to return to.
    if (next != back || !back)
        return;
    SetWaitState(WAIT_DOUBLE_BACK);
    Say(153);
}

// 4. The follow-route objective ------------------------------------------------------------

int32_t CPed::GetNextRoutePoint()
{
    // With start 10, step 1 and offset 2 the index is 13. It stands as long as that entry carries
    // the ped's route id; otherwise the mode decides.
    const int32_t candidate = m_routeStart + m_routeStep + m_routeOffset;
    if (candidate <= kPedRouteTableSize && CPedRouteTable::GetRouteId(candidate) == m_routeId)
        return candidate;
    switch (m_routeMode) {
    // Loops: offset -1 cancels a step of 1, so start 10 gives index 10 again, and the caller's
    // next advance leads to 11.
    case 3:
        m_routeOffset = -1;
        return m_routeStep + m_routeStart - 1;
    // Turns back at an end. On points 10 to 13 with step 1 and offset 3, index 14 fails; the step
    // becomes -1 and 3 + 10 - 1 = 12 is returned. The caller then lowers the offset to 2, which
    // gives 11.
    case 2: {
        const int16_t old = m_routeStep;
        m_routeStep = static_cast<int16_t>(-m_routeStep);
        return m_routeOffset + m_routeStart - old;
    }
    case 1: return -1;
    default: return candidate;
    }
}

void CPed::ProcessFollowRouteObjective(const CVector& own)
{
    if (std::fabs(own.x - m_objectivePosition.x) <= 1.0f && std::fabs(own.y - m_objectivePosition.y) <= 1.0f) {
        // The offset moves first, because GetNextRoutePoint reads it and may then rewrite it or
        // the step.
        m_routeOffset = static_cast<int16_t>(m_routeOffset + m_routeStep);
        m_objectivePosition = CPedRouteTable::GetPoint(GetNextRoutePoint());
    } else {
        // The 0.8 arrival distance lies inside the 1.0 box tested above, so a ped that stops there
        // passes the test. Repeated calls for the same point return early in SetSeekPosition.
        SetSeekPosition(m_objectivePosition, 0.8f);
    }
}
