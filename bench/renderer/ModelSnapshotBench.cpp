// Model previews at the app's size: one object request after another is drawn into a
// fresh 512 x 512 target by the snapshot renderer and read back by the GL3 platform
// (headless), as the preview queue answers the app. Items are requests.

#include <benchmark/benchmark.h>

#include "bench/gl3/Gl3BenchSession.h"
#include "hud/ModelSnapshots.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/renderer/CustomPipelines.h"
#include "src/renderer/ModelSnapshot.h"
#include "src/renderer/Renderer.h"
#include "src/rw/CustomBuildingDNPipeline.h"
#include "src/skel/apple/MainThread.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/Streaming.h"
#include "tests/renderer_concurrency/WallScene.h"

namespace {

constexpr int32_t kSnapshotBenchModel = 905;

void SnapshotBenchPlugins()
{
    ExtraVertColour_PluginAttach();
    CustomPipelines_Create();
}

// A 2 x 2 x 2 prelit box of 20 x 20 quads a side (2,000 triangles), as a small item is.
rw::Atomic* SnapshotBenchBox()
{
    // 21 vertices along a side make 20 quads, so the five faces take 21 * 21 * 5 = 2205 vertices
    // and 20 * 20 * 2 * 5 = 4000 triangles. The loops below must fill exactly these counts.
    constexpr int kSide = 21;
    rw::Geometry* g = rw::Geometry::create(kSide * kSide * 5, (kSide - 1) * (kSide - 1) * 2 * 5,
                                           rw::Geometry::POSITIONS | rw::Geometry::PRELIT, 1);
    int v = 0, t = 0;
    for (int face = 0; face < 5; ++face) {
        const int base = v;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Grid steps 0 to 20 map to -1 to 1, so step 10 lands on 0.
                const float a = float(x) / float(kSide - 1) * 2.0f - 1.0f, b = float(y) / float(kSide - 1) * 2.0f - 1.0f;
                // One point per face, in the order y = -1, y = 1, x = -1, x = 1, z = 1; the side
                // at z = -1 stays open.
                const rw::V3d p[5] = {{a, -1, b}, {a, 1, b}, {-1, a, b}, {1, a, b}, {a, b, 1}};
                g->morphTargets[0].vertices[v] = p[face];
                // Faces share no vertices, so each keeps its own flat colour: red runs from 60 to
                // 220, within a byte.
                g->colors[v] = {uint8_t(60 + 40 * face), 120, 200, 255};
                ++v;
            }
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < kSide; ++x) {
                // Corners of one quad: j is next along the row, k one row on, l opposite i. The
                // first quad of face 1 has base 441 and gives 441, 442, 462, 463.
                const uint16_t i = uint16_t(base + y * kSide + x), j = uint16_t(i + 1), k = uint16_t(i + kSide),
                               l = uint16_t(k + 1);
                // Both triangles run the same way round, split along the edge from j to k.
                g->triangles[t++] = {{i, j, k}, 0};
                g->triangles[t++] = {{k, j, l}, 0};
            }
    }
    return wallscene::AtomicOfGeometry(g);
}

}  // namespace

void BM_ModelSnapshotRequests(benchmark::State& state)
{
    gl3bench::Session session;
    if (!session.Start(SnapshotBenchPlugins)) {
        state.SkipWithError("no GL context");
        session.Stop();
        return;
    }
    DebugLog_SetSink([](const char*) {});
    rw::World* world = rw::World::create();
    Skel_SetMainWorld(world);
    CPools::Initialise();
    CModelInfo::Initialise();
    WorldLists_Initialise();
    CRenderer::Init();
    CColModel col;
    col.boundingBox.min = CVector(-1, -1, -1);
    col.boundingBox.max = CVector(1, 1, 1);
    col.boundingSphere.center = CVector(0, 0, 0);
    // The box's corners lie sqrt(3), about 1.73, from the centre, so 1.8 encloses them.
    col.boundingSphere.radius = 1.8f;
    CSimpleModelInfo* model = wallscene::AddOneAtomicModel(kSnapshotBenchModel, "bench_box", col, SnapshotBenchBox());
    // The box is built in memory, not streamed in, so its record is marked loaded by hand.
    if (CStreamRecord* record = CStreaming::GetRecord(kSnapshotBenchModel))
        record->loadState = STREAMSTATE_LOADED;
    ModelSnapshot_Initialise();

    ModelSnapshotRequest request = {};
    request.kind = kSnapshotKindModel;
    request.modelId = kSnapshotBenchModel;
    request.vectorA[2] = 30.0f;
    request.zoom = 1.0f;
    int64_t drawn = 0;
    for (auto _ : state) {
        // A new picture each time, so no request reuses the pixels of the one before.
        ModelSnapshotPicture picture;
        // The conditional covers the whole && expression: 1 is added only when the draw succeeds
        // and the width is the expected side.
        drawn += ModelSnapshot_DrawRequest(request, picture) && picture.width == kModelSnapshotSide ? 1 : 0;
        benchmark::DoNotOptimize(picture.rgba.data());
    }
    // 1.0 means every timed request gave a full-size picture.
    state.counters["drawn"] = double(drawn) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()));

    ModelSnapshot_Shutdown();
    wallscene::RemoveOneAtomicModel(model);
    CRenderer::Shutdown();
    CWorld::ShutDown();
    CModelInfo::Initialise();
    // The main world pointer is cleared before the world it points to is destroyed.
    Skel_SetMainWorld(nullptr);
    world->destroy();
    DebugLog_SetSink(nullptr);
    session.Stop();
}
BENCHMARK(BM_ModelSnapshotRequests)->Unit(benchmark::kMillisecond)->UseRealTime();
