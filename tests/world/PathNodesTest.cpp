// The path graph: building from node lines (joins, links, lanes, dead ends, dropped
// footpath nodes, flood groups, refused lines) and the queries on small graphs whose
// answers are worked out by hand in the comments.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/core/Random.h"
#include "src/world/PathNodes.h"
#include "tests/world/WorldTestSupport.h"

namespace {

std::vector<std::string> gPathLog;
void CapturePathLog(const char* text) { gPathLog.emplace_back(text); }

// One entry of a group as a test writes it: world units (stored / 16 as the file's are).
struct PLine {
    int kind;
    int next;
    float x, y;
    float z = 0.0f;
    bool crossing = false;
    int lanesOneWay = 1;
    int lanesOtherWay = 1;
    int lineFlags = 0;  // bit 0 switched off
};

PLine PNode(float x, float y, int next = -1, float z = 0.0f) { return {2, next, x, y, z}; }
PLine PEnd(float x, float y, int next, int oneWay = 1, int otherWay = 1)
{
    return {1, next, x, y, 0.0f, false, oneWay, otherWay};
}

class PathGraph : public ::testing::Test
{
protected:
    PathGraph() : paths(std::make_unique<CPathNodes>())
    {
        paths->Init();
        paths->AllocateNodeInfo();
        gPathLog.clear();
        DebugLog_SetSink(CapturePathLog);
    }
    ~PathGraph() override
    {
        DebugLog_SetSink(nullptr);
        CPathNodes::ms_services = CPathNodeServices{};
    }

    void Road(const std::vector<PLine>& lines)
    {
        for (int i = 0; i < 12; i++) {
            const PLine l = i < static_cast<int>(lines.size()) ? lines[i] : PLine{0, -1, 0, 0};
            paths->AddLooseCarNode(i, l.kind, l.next, l.lanesOneWay, l.lanesOtherWay, l.lineFlags & 1, false,
                                   l.x * 16, l.y * 16,
                                   l.z * 16, 4.0f, 0, false, false, 15);
        }
    }
    void Footpath(const std::vector<PLine>& lines)
    {
        for (int i = 0; i < 12; i++) {
            const PLine l = i < static_cast<int>(lines.size()) ? lines[i] : PLine{0, -1, 0, 0};
            paths->AddLoosePedNode(i, l.kind, l.next, l.crossing, l.lineFlags & 1, false, 15, l.x * 16, l.y * 16,
                                   l.z * 16, 2.0f);
        }
    }
    // A chain of internal nodes along x at y, open ends 5 before the first and after the last.
    static std::vector<PLine> Chain(const std::vector<float>& xs, float y, bool crossing = false)
    {
        std::vector<PLine> g;
        const int n = static_cast<int>(xs.size());
        for (int k = 0; k < n; k++)
            g.push_back({2, k + 1 < n ? k + 1 : -1, xs[k], y, 0.0f, crossing});
        g.push_back({1, 0, xs.front() - 5, y, 0.0f, crossing});
        g.push_back({1, n - 1, xs.back() + 5, y, 0.0f, crossing});
        return g;
    }
    std::vector<int> Neighbours(int node) const
    {
        std::vector<int> out;
        const CPathNode& n = paths->m_nodes[node];
        for (int l = 0; l < n.NumLinks(); l++)
            out.push_back(paths->LinkTarget(n.firstLink + l));
        return out;
    }
    const CRoadLink& LaneSegmentOf(int node, int link) const
    {
        return paths->m_roadLinks[paths->m_linkRoadLinks[paths->m_nodes[node].firstLink + link]];
    }
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : gPathLog)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    // The logged lines but the building's progress (its start, its end, the flood groups).
    static std::vector<std::string> Complaints()
    {
        std::vector<std::string> out;
        for (const std::string& line : gPathLog)
            if (line.find("PreparePathData") == std::string::npos && line.find("FloodFill groups") == std::string::npos)
                out.push_back(line);
        return out;
    }
    std::vector<int> Route(int start, int target, int16_t capacity, float* distance)
    {
        std::vector<CPathNode*> list(static_cast<size_t>(std::max<int16_t>(capacity, 1)));
        int16_t count = -1;
        paths->FindPathBetween(PATH_GRAPH_ROADS, 0, 0, 0, start, list.data(), &count, capacity, distance, 999999.9f,
                               0, 0, 0, target);
        std::vector<int> out;
        for (int i = 0; i < count; i++)
            out.push_back(paths->NodeIndex(list[static_cast<size_t>(i)]));
        return out;
    }
    void ExpectAllCostsUntouched() const
    {
        for (int i = 0; i < paths->m_numNodes; i++)
            ASSERT_EQ(paths->m_nodes[i].cost, kPathCostUntouched) << i;
    }

    std::unique_ptr<CPathNodes> paths;
};

// Two groups' open ends join when they lie closer than 1 in both x and y.
TEST_F(PathGraph, OpenEndsJoinOnlyWithinOneUnit)
{
    for (const float gap : {0.0f, 0.9f, 1.0f, 1.5f}) {
        paths->Init();
        paths->AllocateNodeInfo();
        Road({{2, -1, 0, 0}, {1, 0, 5, 0}});
        Road({{2, -1, 10 + gap, gap}, {1, 0, 5 + gap, gap}});
        paths->PreparePathData();
        ASSERT_EQ(paths->m_numRoadNodes, 2);
        const bool joined = gap < 1.0f;
        EXPECT_EQ(Neighbours(0), joined ? std::vector<int>{1} : std::vector<int>{}) << gap;
        EXPECT_EQ(Neighbours(1), joined ? std::vector<int>{0} : std::vector<int>{}) << gap;
        if (joined) {
            // Length 10 + gap truncated; one lane segment at the meeting point, shared.
            EXPECT_EQ(paths->m_linkLengths[paths->m_nodes[0].firstLink], 10) << gap;
            EXPECT_EQ(paths->m_linkRoadLinks[paths->m_nodes[0].firstLink],
                      paths->m_linkRoadLinks[paths->m_nodes[1].firstLink]);
        }
    }
}

// A chain joined at both ends to junction nodes: nodes 0-4 at x 10..50, node 5 at 0,
// node 6 at 60. The junctions' ends carry 2 lanes one way and 1 the other; they spread
// along the chain's segments, each seen from the node that made it.
TEST_F(PathGraph, LaneCountsSpreadAlongAChainAndUnknownOnesBecomeZero)
{
    Road(Chain({10, 20, 30, 40, 50}, 0));
    Road({PNode(0, 0), PEnd(5, 0, 0, 2, 1)});
    Road({PNode(60, 0), PEnd(55, 0, 0, 2, 1)});
    // A lone chain whose ends meet nobody: its lanes are never known.
    Road(Chain({200, 210}, 100));
    paths->PreparePathData();

    ASSERT_EQ(paths->m_numRoadNodes, 9);
    // Node 0 links to junction 5 (joined end) then to node 1 (its group).
    EXPECT_EQ(Neighbours(0), (std::vector<int>{5, 1}));
    EXPECT_EQ(Neighbours(4), (std::vector<int>{6, 3}));
    EXPECT_EQ(Neighbours(5), (std::vector<int>{0}));
    // The joined end's segment keeps the chain's own end values (1, 1): the join had both
    // counts and the junction's end had no zero one.
    const CRoadLink& joined = LaneSegmentOf(0, 0);
    EXPECT_EQ(joined.node, 0);
    EXPECT_EQ(joined.LanesOneWay(), 1);
    EXPECT_EQ(joined.LanesOtherWay(), 1);
    // Each chain segment is made by its lower node and learns (1, 1) from the join.
    for (int node = 0; node < 4; node++) {
        const CRoadLink& seg = LaneSegmentOf(node, 1);
        EXPECT_EQ(seg.node, node) << node;
        EXPECT_EQ(seg.LanesOneWay(), 1) << node;
        EXPECT_EQ(seg.LanesOtherWay(), 1) << node;
    }
    // The lone chain's one segment: never known, so 0 and 0.
    const CRoadLink& lone = LaneSegmentOf(7, 0);
    EXPECT_EQ(lone.LanesOneWay(), 0);
    EXPECT_EQ(lone.LanesOtherWay(), 0);
    // The segment at the midpoint of nodes 0 and 1 points from the higher to the lower.
    const CRoadLink& seg01 = LaneSegmentOf(0, 1);
    EXPECT_EQ(seg01.x, 15 * 8);
    EXPECT_EQ(seg01.dirX, -100);
    EXPECT_EQ(seg01.dirY, 0);
}

// Lanes that differ each way: the chain's ends know nothing (0 both ways written as the
// join's first end), the junction brings (2, 1). Seen from the chain the counts swap.
TEST_F(PathGraph, AJoinWithoutLanesTakesTheOtherEndsSwapped)
{
    Road({PNode(0, 0), PEnd(5, 0, 0, 3, 2)});
    Road({PNode(10, 0), PNode(20, 0, 0), PEnd(5, 0, 0, 2, 0), PEnd(25, 0, 1, 2, 0)});
    paths->PreparePathData();
    ASSERT_EQ(paths->m_numRoadNodes, 3);
    // The junction's end came first (3, 2); the chain's end has a zero, so the join takes
    // the chain end's counts swapped: (0, 2).
    const CRoadLink& joined = LaneSegmentOf(0, 0);
    EXPECT_EQ(joined.node, 0);
    EXPECT_EQ(joined.LanesOneWay(), 0);
    EXPECT_EQ(joined.LanesOtherWay(), 2);
    // Node 1 sees that segment from the other side (2, 0) and passes it on to its own.
    const CRoadLink& next = LaneSegmentOf(1, 1);
    EXPECT_EQ(next.node, 1);
    EXPECT_EQ(next.LanesOneWay(), 0);
    EXPECT_EQ(next.LanesOtherWay(), 2);
}

// Dead ends: a spur off a loop is marked back to the loop; the loop is not.
TEST_F(PathGraph, DeadEndsAreMarkedFromTheTipBackToTheLoop)
{
    // A triangle 0-1-2 (one group) with a spur 3-4 joined to node 0.
    Road({PNode(0, 0, 1), PNode(10, 0, 2), PNode(5, 10, 0), PEnd(-5, 0, 0)});
    Road({PNode(-10, 0, 1), PNode(-20, 0), PEnd(-5, 0, 0), PEnd(-25, 0, 1)});
    paths->PreparePathData();
    ASSERT_EQ(paths->m_numRoadNodes, 5);
    for (int node = 0; node < 5; node++)
        EXPECT_EQ(paths->m_nodes[node].HasFlag(PATHNODE_DEAD_END), node >= 3) << node;
}

// A footpath node with no partner and no join goes; the nodes after it move down one
// place and their links still name the right nodes, crossing bits kept.
TEST_F(PathGraph, UnconnectedFootpathNodesAreDroppedAndLaterLinksFollow)
{
    Road({PNode(0, 0, 1), PNode(10, 0)});  // two road nodes before the footpaths
    Footpath({PNode(100, 100)});           // alone: dropped
    Footpath(Chain({0, 10, 20}, 50, true));
    paths->PreparePathData();
    ASSERT_EQ(paths->m_numRoadNodes, 2);
    ASSERT_EQ(paths->m_numPedNodes, 3);
    EXPECT_EQ(paths->m_nodes[2].GetPlainPosition().x, 0.0f);
    EXPECT_EQ(Neighbours(2), (std::vector<int>{3}));
    EXPECT_EQ(Neighbours(3), (std::vector<int>{2, 4}));
    EXPECT_EQ(Neighbours(4), (std::vector<int>{3}));
    EXPECT_TRUE(paths->LinkCrossesRoad(&paths->m_nodes[2], &paths->m_nodes[3]));
    EXPECT_TRUE(paths->LinkCrossesRoad(&paths->m_nodes[4], &paths->m_nodes[3]));
    // Not linked: false.
    EXPECT_FALSE(paths->LinkCrossesRoad(&paths->m_nodes[2], &paths->m_nodes[4]));
    // The road graph is untouched by the footpath build.
    EXPECT_EQ(Neighbours(0), (std::vector<int>{1}));
}

// Flood groups count connected parts and are kept in a byte. A seed whose number has low
// byte 0 gets 0, which reads as "none": the nodes it reaches get 128 (and reach it back),
// and a seed that reaches nobody is taken again as the next seed.
TEST_F(PathGraph, FloodGroupsWrapAt256)
{
    float x = 0;
    const auto pair = [&] {
        Road({PNode(x, 0, 1), PNode(x + 1, 0)});
        x += 4;
    };
    const auto single = [&] {
        Road({PNode(x, 0)});
        x += 4;
    };
    for (int i = 0; i < 256; i++)
        pair();  // n = 1 .. 256
    single();    // n = 257
    for (int i = 0; i < 254; i++)
        pair();  // n = 258 .. 511
    single();    // n = 512, then again 513
    paths->PreparePathData();
    ASSERT_EQ(paths->m_numRoadNodes, 1022);
    EXPECT_EQ(paths->m_nodes[0].group, 1);
    EXPECT_EQ(paths->m_nodes[1].group, 1);
    EXPECT_EQ(paths->m_nodes[508].group, 255);
    EXPECT_EQ(paths->m_nodes[510].group, 128);  // the 256th seed, reached back
    EXPECT_EQ(paths->m_nodes[511].group, 128);
    EXPECT_EQ(paths->m_nodes[512].group, 257 & 0xFF);
    EXPECT_EQ(paths->m_nodes[513].group, 258 & 0xFF);
    EXPECT_EQ(paths->m_nodes[1021].group, 513 & 0xFF);  // 0 at 512, taken again
    EXPECT_EQ(paths->m_numFloodGroups[0], 513 & 0xFF);
}

// Lines the tables cannot hold are refused with one log line each; the rest builds.
TEST_F(PathGraph, BadLinesAreLoggedAndSkipped)
{
    const float inf = std::numeric_limits<float>::infinity();
    // An end naming node 5 of a group of two nodes: no such node.
    Road({PNode(0, 0, 1), PNode(10, 0), PEnd(-5, 0, 0), PEnd(15, 0, 5)});
    // A link to entry 12 and a position that is not a number.
    paths->AddLoosePedNode(0, 2, 12, false, false, false, 15, 0, 0, 0, 2.0f);
    paths->AddLoosePedNode(1, 2, -1, false, false, false, 15, inf, 0, 0, 2.0f);
    paths->AddLoosePedNode(2, 2, -1, false, false, false, 15, 16 * 30, 0, 0, 2.0f);
    paths->AddLoosePedNode(3, 2, 2, false, false, false, 15, 16 * 40, 0, 0, 2.0f);
    for (int i = 4; i < 12; i++)
        paths->AddLoosePedNode(i, 0, -1, false, false, false, 0, 0, 0, 0, 0.0f);
    // An entry outside the group.
    paths->AddLoosePedNode(12, 2, -1, false, false, false, 15, 0, 0, 0, 2.0f);
    paths->PreparePathData();

    EXPECT_TRUE(Logged("end 3 links to node 5 that does not exist"));
    EXPECT_TRUE(Logged("footpath path node 0 links to node 12 that does not exist"));
    EXPECT_TRUE(Logged("footpath path node 1 has an unusable position"));
    EXPECT_TRUE(Logged("footpath path node 12 is outside its group of 12"));
    EXPECT_EQ(Complaints().size(), 4u) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(Neighbours(0), (std::vector<int>{1}));
    // The footpath group keeps its two good nodes, linked.
    ASSERT_EQ(paths->m_numPedNodes, 2);
    EXPECT_EQ(Neighbours(2), (std::vector<int>{3}));
}

// The square graph of the queries:
//
//   node 2 (0,40) ---- node 3 (40,40)
//      |                  |
//   node 0 (0,0)  ---- node 1 (40,0) ---- node 4 (80,0), switched off
//
// built from one group per node joined at the midpoints; node 5 (500, 500) with its
// partner 6 is a second part.
class PathQueries : public PathGraph
{
protected:
    PathQueries()
    {
        Road({PNode(0, 0), PEnd(20, 0, 0), PEnd(0, 20, 0)});
        Road({PNode(40, 0), PEnd(20, 0, 0), PEnd(40, 20, 0), PEnd(60, 0, 0)});
        Road({PNode(0, 40), PEnd(0, 20, 0), PEnd(20, 40, 0)});
        Road({PNode(40, 40), PEnd(20, 40, 0), PEnd(40, 20, 0)});
        PLine off = PNode(80, 0);
        off.lineFlags = 1;
        Road({off, PEnd(60, 0, 0)});
        Road({PNode(500, 500, 1), PNode(510, 500)});
        paths->PreparePathData();
    }
};

TEST_F(PathQueries, NearestNodeScoresManhattanWithHeightTripled)
{
    ASSERT_EQ(paths->m_numRoadNodes, 7);
    struct Case {
        float x, y, z, limit;
        bool skipOff;
        int want;
    } cases[] = {
        {1, 2, 0, 999999.9f, false, 0},       // plainly nearest
        {41, 2, 2, 5.0f, false, -1},          // node 1 scores 1 + 2 + 3 x 2 = 9
        {40, 1, 2, 5.0f, false, -1},          // 2 above and 1 aside: 7, not below 5
        {40, 1, 2, 7.5f, false, 1},
        {79, 0, 0, 999999.9f, false, 4},      // the switched-off node, unless skipped
        {79, 0, 0, 999999.9f, true, 1},
        {9000, 9000, 0, 999999.9f, false, 0}, // nothing below 10000: node 0, never -1
        {9000, 9000, 0, 10000.0f, false, -1},
        {20, 20, 0, 999999.9f, false, 0},     // a tie of 40: the first wins
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths->FindNearestNode(PATH_GRAPH_ROADS, c.skipOff, false, false, false, c.x, c.y, c.z, c.limit),
                  c.want)
            << c.x << "," << c.y << "," << c.z;
    // Kind-2 nodes are asked for apart: there are none.
    EXPECT_EQ(paths->FindNearestNode(PATH_GRAPH_ROADS, false, false, false, true, 1, 2, 0, 5.0f), -1);
}

TEST_F(PathQueries, RoutesRunFromTheStartTowardsTheTargetAndLeaveCostsAtRest)
{
    float distance = -1.0f;
    // 0 to 3: both ways round the square are 80; the search backs from 3 and the list
    // takes the first link that fits at each step: 0 -> 1 -> 3.
    EXPECT_EQ(Route(0, 3, 8, &distance), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(distance, 80.0f);
    ExpectAllCostsUntouched();
    // 2 to 4 (switched off nodes still route): 2 -> 0 -> 1 -> 4, 120.
    EXPECT_EQ(Route(2, 4, 8, &distance), (std::vector<int>{2, 0, 1, 4}));
    EXPECT_EQ(distance, 120.0f);
    // A short list: the first nodes from the start.
    EXPECT_EQ(Route(2, 4, 2, &distance), (std::vector<int>{2, 0}));
    // Another part: nothing, 100000; the same node: nothing, 0.
    EXPECT_EQ(Route(0, 5, 8, &distance), std::vector<int>{});
    EXPECT_EQ(distance, 100000.0f);
    EXPECT_EQ(Route(3, 3, 8, &distance), std::vector<int>{});
    EXPECT_EQ(distance, 0.0f);
    // A node that does not exist.
    EXPECT_EQ(Route(0, 99, 8, &distance), std::vector<int>{});
    EXPECT_EQ(distance, 100000.0f);
    ExpectAllCostsUntouched();
    // Points instead of nodes: near node 2 to near node 1.
    CPathNode* list[8];
    int16_t count = 0;
    paths->FindPathBetween(PATH_GRAPH_ROADS, 1, 39, 0, -1, list, &count, 8, nullptr, 999999.9f, 39, 1, 0, -1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(paths->NodeIndex(list[0]), 2);
    EXPECT_EQ(paths->NodeIndex(list[2]), 1);
}

TEST_F(PathGraph, ARouteOfTwentyNodesFillsAListOfEightFromTheStart)
{
    std::vector<float> xs;
    for (int i = 0; i < 10; i++)
        xs.push_back(static_cast<float>(i) * 10);
    Road(Chain(xs, 0));
    for (float& x : xs)
        x += 100;
    Road(Chain(xs, 0));  // its first end (95, 0) joins the first chain's last (95, 0)
    paths->PreparePathData();
    ASSERT_EQ(paths->m_numRoadNodes, 20);
    float distance = 0.0f;
    EXPECT_EQ(Route(19, 0, 8, &distance), (std::vector<int>{19, 18, 17, 16, 15, 14, 13, 12}));
    EXPECT_EQ(distance, 190.0f);
    ExpectAllCostsUntouched();
}

TEST_F(PathQueries, RoadDensityAndLaneOffsets)
{
    // Nodes 0-4 lie within 80 of (40, 20); 5 and 6 do not. Every segment has 1 + 1 lanes:
    // node 0: 2 x (40 + 40), node 1: 2 x (40 + 40 + 40), node 2: 2 x 80, node 3: 2 x 80,
    // node 4: 2 x 40; sum 800, / 2500.
    EXPECT_NEAR(paths->MeasureRoadDensity(40, 20), 800.0f / 2500.0f, 1e-5f);
    EXPECT_EQ(paths->MeasureRoadDensity(-500, -500), 0.0f);
    // Width 4 is stored as 32: 0.248 per step of the offset byte.
    const CPathNode& n = paths->m_nodes[1];
    ExpectNear(n.GetPosition(0x77), CVector(40, 0, 0), "middle");
    ExpectNear(n.GetPosition(0x79), CVector(40 + 2 * 0.248f, 0, 0), "two right", 1e-4f);
    ExpectNear(n.GetPosition(0x57), CVector(40, -2 * 0.248f, 0), "two back", 1e-4f);
    float x = 0, y = 0;
    paths->OffsetByLane(&paths->m_nodes[0], &paths->m_nodes[1], 0x88, &x, &y);
    EXPECT_NEAR(x, 0.248f, 1e-4f);
    EXPECT_NEAR(y, 0.248f, 1e-4f);
}

class PathWorld : public WorldFixture
{
protected:
    PathWorld() : paths(std::make_unique<CPathNodes>())
    {
        paths->Init();
        paths->AllocateNodeInfo();
        wall.Set(CVector(-1, -1, -1), CVector(1, 1, 1), 4, 0);
        col.ownsArrays = false;
        col.numBoxes = 1;
        col.boxes = &wall;
    }
    ~PathWorld() override
    {
        for (CEntity* e : placed) {
            CWorld::Remove(e);
            delete e;
        }
        col.Clear();
        CPathNodes::ms_services = CPathNodeServices{};
    }
    // The box model stretched to min..max, standing at the origin.
    void Building(const CVector& min, const CVector& max)
    {
        wall.Set(min, max, 4, 0);
        SetBox(min, max);
        auto* b = new CBuilding;
        b->SetModelIndexNoCreate(kBoxModel);
        CWorld::Add(b);
        placed.push_back(b);
    }
    void Footpath(const std::vector<PLine>& lines)
    {
        for (int i = 0; i < 12; i++) {
            const PLine l = i < static_cast<int>(lines.size()) ? lines[i] : PLine{0, -1, 0, 0};
            paths->AddLoosePedNode(i, l.kind, l.next, l.crossing, l.lineFlags & 1, false, 15, l.x * 16, l.y * 16,
                                   l.z * 16, 2.0f);
        }
    }

    std::unique_ptr<CPathNodes> paths;
    CColBox wall{};
    std::vector<CEntity*> placed;
};

// A node at the origin with neighbours east (10, 0) and north (0, 10).
TEST_F(PathWorld, AWanderingPedTakesTheNeighbourNearestItsWayUnlessAWallStands)
{
    Footpath({PNode(0, 0, 1), PNode(10, 0), PNode(0, 10, 0)});
    paths->PreparePathData();
    ASSERT_EQ(paths->m_numPedNodes, 3);
    CPathNode* origin = &paths->m_nodes[0];
    CPathNode* next = nullptr;
    uint8_t direction = 9;
    // Way 2 is +x: the east node, direction 2. Way 0 is +y: the north node, direction 0.
    paths->ChooseWanderNode(PATH_GRAPH_FOOTPATHS, origin, &next, 2, &direction, 0.5f, 0, 0);
    EXPECT_EQ(next, &paths->m_nodes[1]);
    EXPECT_EQ(direction, 2);
    paths->ChooseWanderNode(PATH_GRAPH_FOOTPATHS, origin, &next, 0, &direction, 0.5f, 0, 0);
    EXPECT_EQ(next, &paths->m_nodes[2]);
    EXPECT_EQ(direction, 0);
    // Far from its node (3 away: 9 > 7) the ped starts from the nearest node instead.
    paths->ChooseWanderNode(PATH_GRAPH_FOOTPATHS, &paths->m_nodes[2], &next, 2, &direction, 9.5f, 0, 0);
    EXPECT_EQ(next, &paths->m_nodes[0]);  // from node 1 the only way is back west
    EXPECT_EQ(direction, 6);
    // A wall to the north: asked for north, the ped takes the clear way east.
    Building(CVector(-3, 2, 0), CVector(3, 3, 5));
    paths->ChooseWanderNode(PATH_GRAPH_FOOTPATHS, origin, &next, 0, &direction, 0.5f, 0, 0);
    EXPECT_EQ(next, &paths->m_nodes[1]);
    EXPECT_EQ(direction, 2);
    // Walls all round (the building's box grows): the ped stays at its node, direction 0.
    wall.Set(CVector(-3, -3, 0), CVector(3, 3, 5), 4, 0);
    SetBox(CVector(-3, -3, 0), CVector(3, 3, 5));
    paths->ChooseWanderNode(PATH_GRAPH_FOOTPATHS, origin, &next, 2, &direction, 0.5f, 0, 0);
    EXPECT_EQ(next, origin);
    EXPECT_EQ(direction, 0);
}

namespace {
bool gSpawnVisible = true;
bool SpawnVisibility(const CVector&, float, const CMatrix*) { return gSpawnVisible; }
}  // namespace

// A footpath link from (10, 0) to (20, 0) on a floor at z 0; the centre at the origin.
TEST_F(PathWorld, SpawnPointsLieOnALinkWithinTheBandAndOnTheGround)
{
    Footpath({PNode(10, 0, 1, 0.5f), PNode(20, 0, -1, 0.5f)});
    paths->PreparePathData();
    CVector point;
    CPathNode *a = nullptr, *b = nullptr;
    float t = -1.0f;
    // No ground: refused.
    EXPECT_FALSE(paths->PickPedSpawnPoint(0, 0, 5, 30, 5, 30, nullptr, &point, &a, &b, &t));
    Building(CVector(-50, -50, -1), CVector(50, 50, 0));
    CPathNodes::ms_services.isSphereVisible = SpawnVisibility;
    for (const bool visible : {true, false}) {
        gSpawnVisible = visible;
        int found = 0;
        for (int i = 0; i < 20; i++) {
            if (!paths->PickPedSpawnPoint(0, 0, visible ? 5 : 100, visible ? 30 : 200, 5, 30, nullptr, &point, &a,
                                          &b, &t))
                continue;
            found++;
            EXPECT_GE(t, 0.0f);
            EXPECT_LT(t, 1.0f);
            const float d = std::sqrt(point.x * point.x + point.y * point.y);
            EXPECT_GT(d, 5.0f);
            EXPECT_LT(d, 30.0f);
            // On the link, moved by at most 1.28 either way.
            const float along = a->GetPlainPosition().x * (1.0f - t) + b->GetPlainPosition().x * t;
            EXPECT_NEAR(point.x, along, 1.3f);
            EXPECT_NEAR(point.y, 0.0f, 1.3f);
            EXPECT_EQ(point.z, 0.0f);
            EXPECT_TRUE((a == &paths->m_nodes[0] && b == &paths->m_nodes[1]) ||
                        (a == &paths->m_nodes[1] && b == &paths->m_nodes[0]));
        }
        // A hidden point is judged by the hidden band (5..30) even though the visible one
        // asked for was 100..200.
        EXPECT_GT(found, 10) << visible;
    }
    // No node near the centre: nothing.
    EXPECT_FALSE(paths->PickPedSpawnPoint(1000, 1000, 5, 30, 5, 30, nullptr, &point, &a, &b, &t));
}

}  // namespace
