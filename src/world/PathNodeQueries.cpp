// The read side of the path graph (built in PathNodes.cpp).
//  1. Positions and references
//  2. Nearest node
//  3. Route search (uniform cost over 512 circular buckets, from the target back)
//  4. Wandering, spawn points, road density, crossings
//  5. Debug drawing

#include <algorithm>
#include <cmath>

#include "src/core/Matrix.h"
#include "src/core/Random.h"
#include "src/world/DebugLine3D.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"

// 1. Positions and references ----------------------------------------------------------

CVector CPathNode::GetPlainPosition() const
{
    // Stored coordinates are eighths of a world unit: 805 stands for 100.625.
    return CVector(static_cast<float>(x) / 8.0f, static_cast<float>(y) / 8.0f, static_cast<float>(z) / 8.0f);
}

CVector CPathNode::GetPosition(uint8_t laneOffset) const
{
    const float w = static_cast<float>(width) * 0.00775f;
    CVector p = GetPlainPosition();
    // The low four bits shift x and the high four shift y, each from -7 to 8 steps, so 0x77 leaves
    // the node's centre. With width 40 a step is 0.31, and the largest shift is 2.48.
    p.x += w * static_cast<float>((laneOffset & 15) - 7);
    p.y += w * static_cast<float>((laneOffset >> 4) - 7);
    return p;
}

void CPathNodes::OffsetByLane(const CPathNode* a, const CPathNode* b, uint8_t laneOffset, float* x, float* y) const
{
    // The narrower end sets the step, so the shift suits both nodes. It is added to the caller's x
    // and y, which must already hold a position.
    const float w = static_cast<float>(std::min(a->width, b->width)) * 0.00775f;
    *x += w * static_cast<float>((laneOffset & 15) - 7);
    *y += w * static_cast<float>((laneOffset >> 4) - 7);
}

// Valid only for a pointer into m_nodes; a bucket head is not in that array.
int32_t CPathNodes::NodeIndex(const CPathNode* node) const { return static_cast<int32_t>(node - m_nodes); }

// One 16-bit number names either kind of list member: negative is none, 0 to 511 a bucket head,
// and from 512 on a node, so 515 is node 3. Heads are path nodes themselves, which lets the list
// code treat both alike.
CPathNode* CPathNodes::Ref(int16_t ref)
{
    if (ref < 0)
        return nullptr;
    return ref < kPathSearchBuckets ? &m_searchBuckets[ref] : &m_nodes[ref - kPathSearchBuckets];
}

// The inverse of Ref. The node index plus 512 has to fit an int16_t, or the reference would turn
// negative and read as none.
int16_t CPathNodes::RefOf(const CPathNode* node) const
{
    if (node >= m_searchBuckets && node < m_searchBuckets + kPathSearchBuckets)
        return static_cast<int16_t>(node - m_searchBuckets);
    return static_cast<int16_t>(kPathSearchBuckets + (node - m_nodes));
}

// 2. Nearest node ----------------------------------------------------------------------

int32_t CPathNodes::FindNearestNode(int32_t graph, bool skipSwitchedOff, bool skipFlag6, bool skipFlag9, bool kind2,
                                    float x, float y, float z, float limit) const
{
    const int32_t first = GraphFirst(graph), count = GraphCount(graph);
    float best = 10000.0f;
    int32_t bestNode = 0;
    for (int32_t i = first; i < first + count; i++) {
        const CPathNode& n = m_nodes[i];
        // kind2 selects rather than excludes: false passes only nodes without that flag, true only
        // nodes with it.
        if ((skipSwitchedOff && n.HasFlag(PATHNODE_SWITCHED_OFF)) || (skipFlag6 && n.HasFlag(PATHNODE_FLAG_6)) ||
            (skipFlag9 && n.HasFlag(PATHNODE_FLAG_9)) || n.HasFlag(PATHNODE_KIND_2) != kind2)
            continue;
        const CVector p = n.GetPlainPosition();
        // Height counts three times, so a node 10 away on the level (10) beats one 4 straight
        // above (12).
        const float score = std::fabs(p.x - x) + std::fabs(p.y - y) + 3.0f * std::fabs(p.z - z);
        if (score < best) {
            best = score;
            bestNode = i;
        }
    }
    // The limit is held against the score, not the straight distance: a node 6 off in x and 8 in y
    // scores 14, though it is 10 away.
    return best < limit ? bestNode : -1;
}

// 3. Route search ----------------------------------------------------------------------

namespace {

// The nodes whose cost the search set, to put back afterwards.
int16_t gPathTouched[kPathMaxNodes];

}  // namespace

// The node's own links are left as they were, so it must be put into a bucket again before it can
// be removed a second time.
void CPathNodes::RemoveFromBucket(CPathNode* node)
{
    CPathNode* prev = Ref(node->prev);
    CPathNode* next = Ref(node->next);
    if (prev)
        prev->next = node->next;
    if (next)
        next->prev = node->prev;
}

void CPathNodes::AddToBucket(CPathNode* node, int32_t bucket)
{
    CPathNode& head = m_searchBuckets[bucket];
    node->next = head.next;
    // A bucket's number is also the reference of its head, so removing the first node updates the
    // head with no special case.
    node->prev = static_cast<int16_t>(bucket);
    // The old first node has to be linked back before head.next is overwritten, as nothing else
    // leads to it.
    if (CPathNode* first = Ref(head.next))
        first->prev = RefOf(node);
    head.next = RefOf(node);
}

// Costs spread from the target, so each reached node holds its distance to the target and the
// route can be read forward from the start. Nodes wait in the bucket of their cost modulo 512, and
// the buckets are emptied in turn, which gives rising cost without sorting as long as each link is
// shorter than 512. On entry the nodes' costs must be at the untouched mark. Every failure returns
// an empty list and distance 100000.
void CPathNodes::FindPathBetween(int32_t graph, float startX, float startY, float startZ, int32_t startNode,
                                 CPathNode** list, int16_t* count, int16_t capacity, float* distance, float limit,
                                 float targetX, float targetY, float targetZ, int32_t targetNode)
{
    *count = 0;
    const auto fail = [&](float d) {
        if (distance)
            *distance = d;
    };
    // A node named by the caller must exist.
    if (targetNode >= m_numNodes || startNode >= m_numNodes) {
        fail(100000.0f);
        return;
    }
    // The caller's limit bounds only the search for the target's node; the one for the start gets
    // a far larger limit.
    const int32_t target =
        targetNode >= 0 ? targetNode : FindNearestNode(graph, false, false, false, false, targetX, targetY, targetZ, limit);
    const int32_t start = startNode >= 0
                              ? startNode
                              : FindNearestNode(graph, false, false, false, false, startX, startY, startZ, 999999.9f);
    if (target < 0 || start < 0) {
        fail(100000.0f);
        return;
    }
    // Already there: the caller gets distance 0 with an empty list, not a list of one node.
    if (target == start) {
        fail(0.0f);
        return;
    }
    // Nodes of different groups are taken as unconnected, which saves spreading over everything
    // reachable from the target before giving up.
    if (m_nodes[target].group != m_nodes[start].group) {
        fail(100000.0f);
        return;
    }

    // A search that reaches the start leaves other nodes waiting in the buckets, so the heads have
    // to be cleared before the next one.
    for (CPathNode& head : m_searchBuckets)
        head.next = -1;
    int32_t touched = 0;
    int32_t listed = 1;  // nodes on bucket lists; the search ends when none is left
    CPathNode* const startPtr = &m_nodes[start];
    CPathNode* const targetPtr = &m_nodes[target];
    targetPtr->cost = 0;
    AddToBucket(targetPtr, 0);
    gPathTouched[touched++] = static_cast<int16_t>(target);

    bool reached = false;
    // The index wraps round the buckets, so without the count of listed nodes a start that can't
    // be reached would keep this loop turning forever.
    for (int32_t bucket = 0; !reached && listed > 0; bucket = (bucket + 1) & (kPathSearchBuckets - 1)) {
        while (CPathNode* node = Ref(m_searchBuckets[bucket].next)) {
            RemoveFromBucket(node);
            listed--;
            // Buckets come in rising cost, so the start's cost is final once it is taken out. The
            // rest of its bucket is still emptied before the outer loop stops.
            if (node == startPtr)
                reached = true;
            for (int32_t l = 0; l < node->NumLinks(); l++) {
                const int32_t link = node->firstLink + l;
                CPathNode& other = m_nodes[LinkTarget(link)];
                const int32_t newCost = node->cost + m_linkLengths[link];
                // Costs stay below the untouched mark.
                if (newCost >= other.cost || newCost >= kPathCostUntouched)
                    continue;
                // A node still at the mark is on no list yet, so it is noted for the cleanup and
                // counted. One with a higher cost is still waiting in a bucket, so it only moves
                // and the count stays.
                if (other.cost == kPathCostUntouched) {
                    gPathTouched[touched++] = static_cast<int16_t>(NodeIndex(&other));
                    listed++;
                } else {
                    RemoveFromBucket(&other);
                }
                // A node of cost 500 reached over a link of 40 gives 540, which goes into bucket
                // 28 and is met after the wrap.
                AddToBucket(&other, newCost & (kPathSearchBuckets - 1));
                other.cost = static_cast<int16_t>(newCost);
            }
        }
    }

    if (reached) {
        if (distance)
            *distance = static_cast<float>(startPtr->cost);
        if (capacity > 0) {
            list[0] = startPtr;
            *count = 1;
            // A route longer than the capacity keeps its first nodes from the start, while the
            // distance returned is still that of the whole route.
            while (*count < capacity && list[*count - 1] != targetPtr) {
                const CPathNode* last = list[*count - 1];
                CPathNode* step = nullptr;
                for (int32_t l = 0; l < last->NumLinks() && !step; l++) {
                    const int32_t link = last->firstLink + l;
                    CPathNode& other = m_nodes[LinkTarget(link)];
                    // A neighbour is on a cheapest route when the link accounts for the whole
                    // difference: from cost 90 over a link of 30 to a neighbour at 60. This needs
                    // the link stored at both ends with the same length, as the costs were spread
                    // the other way.
                    if (other.cost == last->cost - m_linkLengths[link])
                        step = &other;
                }
                if (!step)
                    break;
                list[(*count)++] = step;
            }
        }
    } else {
        fail(100000.0f);
    }
    // The next search relies on the untouched mark. Putting back only the noted nodes avoids a
    // pass over the whole graph.
    for (int32_t i = 0; i < touched; i++)
        m_nodes[gPathTouched[i]].cost = kPathCostUntouched;
}

// 4. Wandering, spawn points, road density, crossings ----------------------------------

namespace {

// Turns a direction into one of eight headings, counted from +y towards +x: 0 is +y, 2 is +x, 4 is
// -y, 6 is -x, and odd numbers are the diagonals. Slopes of 2 divide them, so the straight
// headings cover about 53 degrees each and the diagonals about 37. For example, (0.6, 0.8) fails
// the three straight tests and gives 1.
uint8_t WanderDirection(float u, float v)
{
    if (u < 0.0f) {
        if (2.0f * std::fabs(v) < -u)
            return 6;
        if (v > -2.0f * u)
            return 0;
        if (v < 2.0f * u)
            return 4;
        return v > 0.0f ? 7 : 5;
    }
    if (2.0f * std::fabs(v) < u)
        return 2;
    if (v > 2.0f * u)
        return 0;
    if (v < -2.0f * u)
        return 4;
    return v > 0.0f ? 1 : 3;
}

float Distance2D(const CVector& p, float x, float y) { return std::sqrt((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y)); }

}  // namespace

void CPathNodes::ChooseWanderNode(int32_t graph, CPathNode* current, CPathNode** next, uint8_t direction,
                                  uint8_t* directionOut, float x, float y, float z) const
{
    *next = nullptr;
    *directionOut = 0;
    // Only an empty graph leaves next null; past this point the caller gets a neighbour or the
    // current node.
    if (m_numNodes == 0)
        return;
    const CVector ped(x, y, z);
    // The 7 is a squared distance, so someone more than about 2.65 from the given node starts
    // again from the nearest one.
    if (!current || (current->GetPlainPosition() - ped).MagnitudeSqr() > 7.0f) {
        const int32_t nearest = FindNearestNode(graph, false, false, false, false, x, y, z, 999999.9f);
        current = const_cast<CPathNode*>(&m_nodes[nearest < 0 ? 0 : nearest]);
    }
    // The same numbering as in WanderDirection, at 45 degrees a step: direction 2 gives s = 1 and
    // c = 0, which is +x.
    const float angle = static_cast<float>(direction) * 3.14159265f / 4.0f;
    const float s = std::sin(angle), c = std::cos(angle);
    const CVector from = current->GetPlainPosition();
    float best = -999999.0f;
    CPathNode* chosen = nullptr;
    uint8_t chosenDirection = 0;
    for (int32_t l = 0; l < current->NumLinks(); l++) {
        CPathNode* other = const_cast<CPathNode*>(&m_nodes[LinkTarget(current->firstLink + l)]);
        // Switched-off nodes are refused only when coming from one that is on, so someone already
        // among them can still walk on.
        if (other->HasFlag(PATHNODE_SWITCHED_OFF) && !current->HasFlag(PATHNODE_SWITCHED_OFF))
            continue;
        const CVector to = other->GetPlainPosition();
        // Sight is tested from the given position, not from the current node, and one unit up at
        // both ends.
        if (!CWorld::IsLineOfSightClear(CVector(x, y, z + 1.0f), CVector(to.x, to.y, to.z + 1.0f), true, false, false,
                                        false, false, false, false))
            continue;
        CVector d(to.x - from.x, to.y - from.y, 0.0f);
        d.Normalise();
        // The cosine of the turn: 1 is straight on, 0 a right angle, -1 straight back. Turning
        // round is therefore chosen only when no other usable link scores better.
        const float score = d.x * s + d.y * c;
        if (score >= best) {
            best = score;
            chosen = other;
            chosenDirection = WanderDirection(d.x, d.y);
        }
    }
    if (chosen) {
        *next = chosen;
        *directionOut = chosenDirection;
    } else {
        *next = current;
    }
}

bool CPathNodes::PickPedSpawnPoint(float cx, float cy, float visMin, float visMax, float hidMin, float hidMax,
                                   const CMatrix* view, CVector* point, CPathNode** nodeA, CPathNode** nodeB,
                                   float* t)
{
    // Kept between calls, so successive calls go on round the pedestrian nodes instead of trying
    // the same ones again.
    static int32_t s_index = 0;
    if (m_numPedNodes <= 0)
        return false;
    // Pedestrian nodes follow the road nodes in m_nodes.
    const int32_t first = m_numRoadNodes;
    if (s_index >= m_numPedNodes)
        s_index = 0;
    CPathNode* node = nullptr;
    for (int32_t step = 0; step < 230; step++) {
        s_index = s_index + 1 < m_numPedNodes ? s_index + 1 : 0;
        CPathNode& n = m_nodes[first + s_index];
        // The extra 30 lets in a node outside the range whose link may lead back into it.
        if (n.NumLinks() > 0 && Distance2D(n.GetPlainPosition(), cx, cy) < visMax + 30.0f) {
            node = &n;
            break;
        }
    }
    // The scan stops at the first linked node in range, so a switched-off one fails this call, and
    // the next call goes on after it.
    if (!node || node->HasFlag(PATHNODE_SWITCHED_OFF))
        return false;
    const float nodeDistance = Distance2D(node->GetPlainPosition(), cx, cy);
    CPathNode* other = nullptr;
    for (int32_t l = 0; l < node->NumLinks() && !other; l++) {
        const int32_t link = node->firstLink + l;
        if (m_linkTargets[link] & PATHLINK_CROSSING)
            continue;
        CPathNode& candidate = m_nodes[LinkTarget(link)];
        if (candidate.HasFlag(PATHNODE_SWITCHED_OFF))
            continue;
        const float otherDistance = Distance2D(candidate.GetPlainPosition(), cx, cy);
        // One end must be inside the visible maximum and one beyond the hidden minimum. With 50
        // and 20, ends at distances 10 and 60 qualify, while two ends at 10 do not.
        if ((otherDistance < visMax || nodeDistance < visMax) && (hidMin < nodeDistance || hidMin < otherDistance))
            other = &candidate;
    }
    if (!other)
        return false;
    const CVector a = node->GetPlainPosition(), b = other->GetPlainPosition();
    for (int32_t attempt = 0; attempt < 5; attempt++) {
        // Runs from 0 to 255/256, so the point can fall on the first node but never quite on the
        // second.
        const float along = static_cast<float>(GetRandomNumber() & 255) / 256.0f;
        CVector p = a * (1.0f - along) + b * along;
        if (Distance2D(p, cx, cy) >= visMax + 20.0f)
            continue;
        // Moves the point by -1.28 to 1.27 on each axis, so spawns don't line up on the link. The
        // t returned is the place along the link before this shift.
        p.x += static_cast<float>((GetRandomNumber() & 255) - 128) * 0.01f;
        p.y += static_cast<float>((GetRandomNumber() & 255) - 128) * 0.01f;
        // With no visibility service installed each point counts as in view.
        const bool visible = !ms_services.isSphereVisible || ms_services.isSphereVisible(p, 2.0f, view);
        if (!visible) {
            visMin = hidMin;
            visMax = hidMax;
        }
        const float d = Distance2D(p, cx, cy);
        if (!(visMin < d && d < visMax))
            continue;
        bool found = false;
        const float ground = CWorld::FindGroundZFor3DCoord(p.x, p.y, p.z + 2.0f, &found);
        // p.z is still the height interpolated along the link. Missing ground, or ground more than
        // 3 away from that height, ends the call without using the attempts left.
        if (!found || std::fabs(ground - p.z) > 3.0f)
            return false;
        p.z = ground;
        *point = p;
        *nodeA = node;
        *nodeB = other;
        *t = along;
        return true;
    }
    return false;
}

float CPathNodes::MeasureRoadDensity(float x, float y) const
{
    float sum = 0.0f;
    for (int32_t i = 0; i < m_numRoadNodes; i++) {
        const CPathNode& n = m_nodes[i];
        const CVector p = n.GetPlainPosition();
        if (n.NumLinks() == 0 || !(std::fabs(p.x - x) < 80.0f) || !(std::fabs(p.y - y) < 80.0f))
            continue;
        for (int32_t l = 0; l < n.NumLinks(); l++) {
            const int32_t link = n.firstLink + l;
            const int16_t road = m_linkRoadLinks[link];
            // Links without a road link have no lane counts and add nothing.
            if (road < 0)
                continue;
            const CRoadLink& r = m_roadLinks[road];
            // Lanes times length, counted from each node inside the square. Two nodes 50 apart,
            // linked both ways with one lane in each direction, add 100 from either end: 200 in
            // all, or 0.08 after the division.
            sum += static_cast<float>(r.LanesOneWay() + r.LanesOtherWay()) *
                   Distance2D(m_nodes[LinkTarget(link)].GetPlainPosition(), p.x, p.y);
        }
    }
    return sum / 2500.0f;
}

bool CPathNodes::LinkCrossesRoad(const CPathNode* node, const CPathNode* other) const
{
    // Links store their target as an index, so the node is compared by index. Only links stored at
    // the first node are looked at, and no link at all gives false.
    const int32_t target = NodeIndex(other);
    for (int32_t l = 0; l < node->NumLinks(); l++)
        if (LinkTarget(node->firstLink + l) == target)
            return (m_linkTargets[node->firstLink + l] & PATHLINK_CROSSING) != 0;
    return false;
}

// 5. Debug drawing ---------------------------------------------------------------------

void CPathNodes::DrawDebugNodes() const
{
    if (!ms_drawRoadNodes && !ms_drawRoadLinks && !ms_drawPedNodes)
        return;
    // Without a camera service the drawing centres on the world origin.
    const CVector camera = ms_services.cameraPosition ? ms_services.cameraPosition() : CVector(0.0f, 0.0f, 0.0f);
    // Compares squares, so 2500 means within 50 units of the camera.
    const auto near = [&](const CVector& p) { return (p - camera).MagnitudeSqr() < 2500.0f; };
    const auto post = [](const CVector& p, uint32_t colour) {
        DrawLine3D(colour, colour, CVector(p.x, p.y, p.z + 0.3f), CVector(p.x, p.y, p.z + 1.3f));
    };
    if (ms_drawRoadNodes)
        for (int32_t i = 0; i < m_numRoadNodes; i++) {
            const CVector p = m_nodes[i].GetPlainPosition();
            if (!near(p))
                continue;
            post(p, 0xFF0000FFu);
            for (int32_t l = 0; l < m_nodes[i].NumLinks(); l++)
                DrawLine3D(0xFF0000FFu, 0xFFFF00FFu, CVector(p.x, p.y, p.z + 0.3f),
                           m_nodes[LinkTarget(m_nodes[i].firstLink + l)].GetPlainPosition() + CVector(0, 0, 0.3f));
        }
    if (ms_drawRoadLinks)
        for (int32_t i = 0; i < m_numRoadLinks; i++) {
            const CRoadLink& r = m_roadLinks[i];
            // A road link stores no height here, so it borrows that of the node it belongs to.
            const CVector p(static_cast<float>(r.x) / 8.0f, static_cast<float>(r.y) / 8.0f,
                            m_nodes[r.node].GetPlainPosition().z);
            if (!near(p))
                continue;
            post(p, 0x00FF00FFu);
            DrawLine3D(0x00FF00FFu, 0x00FF00FFu, p + CVector(0, 0, 0.5f),
                       p + CVector(static_cast<float>(r.dirX) / 100.0f, static_cast<float>(r.dirY) / 100.0f, 0.5f));
            const CPathNode& owner = m_nodes[r.node];
            DrawLine3D(0x00FF00FFu, 0xFFFFFFFFu, p + CVector(0, 0, 0.5f), owner.GetPlainPosition() + CVector(0, 0, 0.5f));
            static constexpr uint32_t kLightColours[4] = {0x00FF00FFu, 0xFFFF00FFu, 0xFF0000FFu, 0xFFFFFFFFu};
            // Raised by 1 so that this post stands exactly on top of the first, which ends 1.3
            // above the point. The mask keeps the index inside the four colours.
            post(p + CVector(0, 0, 1.0f), kLightColours[r.lightState & 3]);
            for (int32_t l = 0; l < owner.NumLinks(); l++) {
                const int16_t other = m_linkRoadLinks[owner.firstLink + l];
                // Skips links with no road link and the road link being drawn, which would give a
                // line of no length.
                if (other < 0 || other == i)
                    continue;
                const CRoadLink& o = m_roadLinks[other];
                DrawLine3D(0x00FF00FFu, 0x00FF00FFu, p + CVector(0, 0, 0.5f),
                           CVector(static_cast<float>(o.x) / 8.0f, static_cast<float>(o.y) / 8.0f, p.z + 0.5f));
            }
        }
    if (ms_drawPedNodes)
        for (int32_t i = m_numRoadNodes; i < m_numRoadNodes + m_numPedNodes; i++) {
            const CVector p = m_nodes[i].GetPlainPosition();
            if (!near(p))
                continue;
            post(p, 0x0000FFFFu);
            for (int32_t l = 0; l < m_nodes[i].NumLinks(); l++) {
                const int32_t link = m_nodes[i].firstLink + l;
                const CVector q = m_nodes[LinkTarget(link)].GetPlainPosition();
                DrawLine3D(0x0000FFFFu, 0x0000FFFFu, p + CVector(0, 0, 0.3f), q + CVector(0, 0, 0.3f));
                // Bits 14 and 15 of the link word choose the colour of the post at the link's
                // middle: values 0 and 2 have their own, 1 and 3 share the third.
                const uint32_t bits = (m_linkTargets[link] >> 14) & 3u;
                post((p + q) * 0.5f, bits == 0 ? 0x00FFFFFFu : bits == 2 ? 0xFF00FFFFu : 0xFFFFFFFFu);
            }
        }
}
