// Path queries on the fullest graph the path tables hold: a footpath grid of 19 x 19
// lines 44 apart (361 corners, 760 chains of 10 nodes) and a road grid of 8 x 8 streets
// (64 junctions, 144 chains of 10 nodes): 9,465 nodes, built through the store
// operations as the object-type loader feeds them.

#include <benchmark/benchmark.h>

#include <memory>

#include "src/core/Random.h"
#include "src/world/PathNodes.h"
#include "tools/worldgen/SamplePaths.h"

namespace {

WorldgenPathNet Grid(int groupKind, int lines, float gap)
{
    WorldgenPathNet net;
    net.groupKind = groupKind;
    for (int i = 1; i <= lines; i++) {
        net.xLines.push_back(gap * static_cast<float>(i));
        net.yLines.push_back(gap * static_cast<float>(i));
    }
    net.from = 0.0f;
    net.to = gap * static_cast<float>(lines + 1);
    net.spacing = gap / 11.0f;
    net.width = 2.0f;
    return net;
}

void Feed(CPathNodes& paths, const WorldgenPathNet& net)
{
    for (const WorldgenPathGroup& group : WorldgenPaths_Groups(net))
        for (int i = 0; i < static_cast<int>(group.size()); i++) {
            const WorldgenPathEntry& e = group[static_cast<size_t>(i)];
            if (net.groupKind == 0)
                paths.AddLoosePedNode(i, e.kind, e.next, e.crossing, false, false, 15, e.x * 16, e.y * 16, e.z * 16,
                                      e.width);
            else
                paths.AddLooseCarNode(i, e.kind, e.next, e.lanesOneWay, e.lanesOtherWay, false, false, e.x * 16,
                                      e.y * 16, e.z * 16, e.width, 0, false, false, 15);
        }
}

CPathNodes& BenchGraph()
{
    static std::unique_ptr<CPathNodes> paths;
    if (!paths) {
        paths = std::make_unique<CPathNodes>();
        paths->Init();
        paths->AllocateNodeInfo();
        Feed(*paths, Grid(1, 8, 96.0f));
        Feed(*paths, Grid(0, 19, 44.0f));
        paths->PreparePathData();
    }
    return *paths;
}

// Random points over the footpath grid (0 .. 880 both ways).
float RandomCoordinate() { return static_cast<float>(GetRandomNumber() % 880); }

void BM_PathFindNearestNode(benchmark::State& state)
{
    CPathNodes& paths = BenchGraph();
    for (auto _ : state) {
        const float x = RandomCoordinate(), y = RandomCoordinate();
        benchmark::DoNotOptimize(
            paths.FindNearestNode(PATH_GRAPH_FOOTPATHS, false, false, false, false, x, y, 0.0f, 999999.9f));
    }
    state.counters["nodes"] = static_cast<double>(paths.m_numNodes);
}
BENCHMARK(BM_PathFindNearestNode);

// A route between random points of the footpath grid, looked up from the points.
void BM_PathFindRoute(benchmark::State& state)
{
    CPathNodes& paths = BenchGraph();
    CPathNode* route[64];
    for (auto _ : state) {
        int16_t count = 0;
        float distance = 0.0f;
        paths.FindPathBetween(PATH_GRAPH_FOOTPATHS, RandomCoordinate(), RandomCoordinate(), 0.0f, -1, route, &count,
                              64, &distance, 999999.9f, RandomCoordinate(), RandomCoordinate(), 0.0f, -1);
        benchmark::DoNotOptimize(distance);
    }
    state.counters["nodes"] = static_cast<double>(paths.m_numNodes);
}
BENCHMARK(BM_PathFindRoute);

// A route across the whole grid, corner to corner, between given nodes.
void BM_PathFindRouteAcross(benchmark::State& state)
{
    CPathNodes& paths = BenchGraph();
    const int32_t from = paths.FindNearestNode(PATH_GRAPH_FOOTPATHS, false, false, false, false, 44, 44, 0, 1.0f);
    const int32_t to = paths.FindNearestNode(PATH_GRAPH_FOOTPATHS, false, false, false, false, 836, 836, 0, 1.0f);
    CPathNode* route[64];
    for (auto _ : state) {
        int16_t count = 0;
        float distance = 0.0f;
        paths.FindPathBetween(PATH_GRAPH_FOOTPATHS, 0, 0, 0, from, route, &count, 64, &distance, 999999.9f, 0, 0, 0,
                              to);
        benchmark::DoNotOptimize(distance);
    }
}
BENCHMARK(BM_PathFindRouteAcross);

// Building the whole graph from its node lines.
void BM_PathPrepare(benchmark::State& state)
{
    auto paths = std::make_unique<CPathNodes>();
    const WorldgenPathNet roads = Grid(1, 8, 96.0f), pavements = Grid(0, 19, 44.0f);
    for (auto _ : state) {
        paths->Init();
        paths->AllocateNodeInfo();
        Feed(*paths, roads);
        Feed(*paths, pavements);
        paths->PreparePathData();
    }
}
BENCHMARK(BM_PathPrepare)->Unit(benchmark::kMillisecond);

}  // namespace
