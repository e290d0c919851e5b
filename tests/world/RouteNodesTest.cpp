// The route graph read from its 64 area files: areas by position, the nearest node within
// the point's own area, routes (none between parts that are not linked, cut at the
// list's capacity), and files that are missing, short or name what does not exist.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "src/core/Game.h"
#include "src/world/RouteNodes.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tools/worldgen/SampleRoutes.h"

namespace {

// A node at (x, y) linked to the nodes of the given indices (both ways are the caller's).
WorldgenRouteNode At(float x, float y, std::vector<size_t> links = {})
{
    WorldgenRouteNode n;
    n.x = x;
    n.y = y;
    n.links = std::move(links);
    return n;
}

// A straight road of n nodes from (x0, y0), 10 apart along +y, each linked to its neighbours.
std::vector<WorldgenRouteNode> Road(float x0, float y0, size_t n, size_t firstIndex = 0)
{
    std::vector<WorldgenRouteNode> road;
    for (size_t i = 0; i < n; ++i) {
        std::vector<size_t> links;
        if (i > 0)
            links.push_back(firstIndex + i - 1);
        if (i + 1 < n)
            links.push_back(firstIndex + i + 1);
        road.push_back(At(x0, y0 + 10.0f * static_cast<float>(i), links));
    }
    return road;
}

class RouteNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGame::currArea = 0;
        DebugLog_SetSink(Capture);
        log().clear();
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        log().clear();
        graph.Clear();
        CGame::currArea = 0;
    }
    static std::vector<std::string>& log()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Capture(const char* line) { log().emplace_back(line); }
    static bool Logged(const std::string& part)
    {
        for (const std::string& l : log())
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Writes the nodes' files and loads them.
    void Load(const std::vector<WorldgenRouteNode>& nodes)
    {
        for (const WorldgenRouteFile& f : WorldgenRoutes_Files(nodes))
            data.Write(f.path, f.bytes);
        InitRouteNodes(&graph);
    }
    std::vector<CVector> Route(const CVector& from, const CVector& to, int32_t capacity, float* distance = nullptr)
    {
        std::vector<RouteRef> list(static_cast<size_t>(capacity) + 1, kRouteNone);
        int32_t count = -1;
        FindRoute(&graph, from, to, list.data(), capacity, &count, distance);
        std::vector<CVector> points;
        for (int32_t i = 0; i < count; ++i) {
            const CRouteNode* n = graph.Node(list[static_cast<size_t>(i)]);
            EXPECT_NE(n, nullptr);
            points.push_back(n ? n->Position() : CVector(NAN, NAN, NAN));
        }
        EXPECT_EQ(list[static_cast<size_t>(capacity)], kRouteNone) << "written past the capacity";
        return points;
    }

    TempDataDir data;
    CRouteNodes graph;
};

TEST_F(RouteNodes, AreasFollowTheGridAndClampAtItsEdges)
{
    struct Case {
        float x, y;
        int32_t area;
    };
    const Case cases[] = {{-3001.0f, -3001.0f, 0}, {3100.0f, -3001.0f, 7}, {0.0f, 0.0f, 36},
                          {-0.1f, -0.1f, 27},     {749.9f, 0.0f, 36},     {750.0f, 0.0f, 37},
                          {3100.0f, 3100.0f, 63}, {-3000.0f, 2999.0f, 56}};
    for (const Case& c : cases)
        EXPECT_EQ(RouteNodes_AreaOf(c.x, c.y), c.area) << c.x << "," << c.y;
}

TEST_F(RouteNodes, TheNearestNodeIsSoughtOnlyInThePointsOwnArea)
{
    // Area 5 spans x 750..1500 at the grid's bottom row; area 6 the next square east.
    Load({At(1000.0f, -2900.0f), At(1501.0f, -2900.0f)});
    ASSERT_EQ(graph.loaded, 1);
    // Just west of the border the node across it is nearer, but only area 5's counts.
    const RouteRef near = FindNearestRouteNode(&graph, CVector(1499.0f, -2900.0f, 0.0f), 9999.0f);
    ASSERT_NE(near, kRouteNone);
    EXPECT_EQ(RouteRef_Area(near), 5u);
    EXPECT_FLOAT_EQ(graph.Node(near)->x, 1000.0f);
    // Beyond the limit: none. In an interior: none.
    EXPECT_EQ(FindNearestRouteNode(&graph, CVector(1499.0f, -2900.0f, 0.0f), 100.0f), kRouteNone);
    CGame::currArea = 3;
    EXPECT_EQ(FindNearestRouteNode(&graph, CVector(1000.0f, -2900.0f, 0.0f), 9999.0f), kRouteNone);
    CGame::currArea = 0;
    // An area without nodes has none, whatever lies next door.
    EXPECT_EQ(FindNearestRouteNode(&graph, CVector(700.0f, -2900.0f, 0.0f), 9999.0f), kRouteNone);
}

TEST_F(RouteNodes, ARouteRunsAlongTheRoadAcrossAreasAndLeavesNoSearchStateBehind)
{
    // A road from y = -40 to y = 40 crossing from area 27/28 into 35/36 at y = 0.
    Load(Road(10.0f, -40.0f, 9));
    ASSERT_EQ(graph.loaded, 1);
    float distance = -1.0f;
    // The start is an end of the road: the search runs out of open nodes just as it
    // reaches it, and still finds it.
    const std::vector<CVector> route = Route(CVector(10.0f, -41.0f, 0.0f), CVector(12.0f, 38.0f, 0.0f), 100, &distance);
    ASSERT_EQ(route.size(), 9u);
    EXPECT_FLOAT_EQ(distance, 80.0f);
    for (size_t i = 0; i < route.size(); ++i)
        EXPECT_FLOAT_EQ(route[i].y, -40.0f + 10.0f * static_cast<float>(i));
    // Every cost is back at "untouched" and the open lists are empty.
    for (int32_t a = 0; a < kRouteAreas; ++a)
        for (uint32_t i = 0; i < graph.counts[a][CRouteNodes::kCountRoad]; ++i) {
            EXPECT_EQ(graph.nodes[a][i].cost, kRouteCostUntouched);
            EXPECT_EQ(graph.nodes[a][i].next, nullptr);
        }
    // The same again gives the same route.
    EXPECT_EQ(Route(CVector(10.0f, -41.0f, 0.0f), CVector(12.0f, 38.0f, 0.0f), 100).size(), 9u);
}

TEST_F(RouteNodes, RoutesAreCutAtTheCapacityAndFailBetweenUnlinkedRoadsOrMissingEnds)
{
    // Two roads in the same area, not linked to each other.
    std::vector<WorldgenRouteNode> nodes = Road(100.0f, 100.0f, 6);
    for (WorldgenRouteNode& n : Road(300.0f, 100.0f, 3, nodes.size()))
        nodes.push_back(n);
    Load(nodes);
    ASSERT_EQ(graph.loaded, 1);
    // Longer than the list: the capacity's worth from the start.
    const std::vector<CVector> cut = Route(CVector(100.0f, 150.0f, 0.0f), CVector(100.0f, 100.0f, 0.0f), 3);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_FLOAT_EQ(cut[0].y, 150.0f);
    EXPECT_FLOAT_EQ(cut[2].y, 130.0f);
    // Not linked: no route once the open set is empty; the distance is left as it was.
    float distance = 7.0f;
    EXPECT_TRUE(Route(CVector(100.0f, 100.0f, 0.0f), CVector(300.0f, 120.0f, 0.0f), 100, &distance).empty());
    EXPECT_FLOAT_EQ(distance, 7.0f);
    // The same node at both ends: none, distance 0. No node at one end: none, 100000.
    EXPECT_TRUE(Route(CVector(100.0f, 101.0f, 0.0f), CVector(101.0f, 100.0f, 0.0f), 100, &distance).empty());
    EXPECT_FLOAT_EQ(distance, 0.0f);
    EXPECT_TRUE(Route(CVector(-2000.0f, 100.0f, 0.0f), CVector(100.0f, 100.0f, 0.0f), 100, &distance).empty());
    EXPECT_FLOAT_EQ(distance, 100000.0f);
}

TEST_F(RouteNodes, LinksToNodesTheTablesDoNotHoldAreSaidOnceAndNotFollowed)
{
    Load(Road(10.0f, 10.0f, 3));
    ASSERT_EQ(graph.loaded, 1);
    // Rewrite area 36's links: the middle node's second link names node 40 of area 36,
    // which has 3 nodes, and the last node's first link names area 99.
    std::string bytes = testfiles::ReadFile(std::filesystem::path(data.Path()) / "data/routes/nodes36.dat");
    ASSERT_FALSE(bytes.empty());
    const size_t links = 20 + 3 * 28;
    // Links in order: node 0 -> 1, node 1 -> 0, node 1 -> 2, node 2 -> 1.
    bytes[links + 2 * 4 + 2] = 40;
    bytes[links + 3 * 4] = 99;
    data.Write("data/routes/nodes36.dat", bytes);
    log().clear();
    InitRouteNodes(&graph);
    ASSERT_EQ(graph.loaded, 1);
    EXPECT_TRUE(Logged("area 36: 2 links name nodes that do not exist")) << (log().empty() ? "" : log()[0]);
    EXPECT_EQ(log().size(), 1u);
    // The far end can no longer be reached from the near one.
    EXPECT_TRUE(Route(CVector(10.0f, 10.0f, 0.0f), CVector(10.0f, 30.0f, 0.0f), 100).empty());
    EXPECT_EQ(Route(CVector(10.0f, 10.0f, 0.0f), CVector(10.0f, 20.0f, 0.0f), 100).size(), 2u);
}

TEST_F(RouteNodes, AMissingShortOrOversizedFileLeavesTheGraphUnloadedAndEmpty)
{
    const std::vector<WorldgenRouteFile> files = WorldgenRoutes_Files(Road(10.0f, 10.0f, 3));
    struct Case {
        const char* name;
        int area;
        std::string bytes;  // empty: the file is left out
        const char* said;
    };
    std::string oversized = files[36].bytes;
    oversized[4] = '\xFF';
    oversized[5] = '\xFF';
    oversized[6] = '\x01';
    const Case cases[] = {
        {"missing", 40, "", "nodes40.dat is missing"},
        {"short", 36, files[36].bytes.substr(0, files[36].bytes.size() - 2), "the file ends inside its link lengths"},
        {"oversized", 36, oversized, "more than the graph holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir folder;
        for (const WorldgenRouteFile& f : files)
            if (f.path != "data/routes/nodes" + std::to_string(c.area) + ".dat")
                folder.Write(f.path, f.bytes);
        if (!c.bytes.empty())
            folder.Write("data/routes/nodes" + std::to_string(c.area) + ".dat", c.bytes);
        log().clear();
        InitRouteNodes(&graph);
        EXPECT_EQ(graph.loaded, 0);
        EXPECT_TRUE(Logged(c.said));
        for (int32_t a = 0; a < kRouteAreas; ++a) {
            EXPECT_EQ(graph.nodes[a], nullptr);
            EXPECT_EQ(graph.links[a], nullptr);
        }
        EXPECT_EQ(FindNearestRouteNode(&graph, CVector(10.0f, 10.0f, 0.0f), 100.0f), kRouteNone);
    }
}

}  // namespace
