// GL3 device costs, game thread and UI thread together as in the game: instancing
// a 10,000-triangle geometry (vertex packing, normals, buffer uploads through the
// queue and their execution), and immediate-mode throughput in vertices a second
// (copies, attribute set-up and draws recorded, then executed on llvmpipe).

#include "bench/gl3/Gl3BenchSession.h"
#include "gl3/Device.h"
#include "gl3/Pipeline.h"
#include "gl3/Platform.h"
#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Raster.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using gl3bench::Session;

// A grid of 101 x 51 vertices: 10,000 triangles, pre-lit, one texture set, no
// normals (the instancing generates them).
rw::Atomic* MakeGridAtomic()
{
    constexpr int kColumns = 101, kRows = 51;
    // 100 x 50 cells of two triangles each give 10,000, the figure the benchmark's item count
    // repeats as a literal; change both together.
    constexpr int kTriangles = (kColumns - 1) * (kRows - 1) * 2;
    rw::Geometry* g = rw::Geometry::create(kColumns * kRows, kTriangles,
                                           rw::Geometry::POSITIONS | rw::Geometry::PRELIT | rw::Geometry::LIGHT |
                                               rw::Geometry::TEXTURED);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            // Row by row, 0 to 5150. FinishGrid numbers its corners by the same formula in 16
            // bits, so a grid here must not pass 65,536 vertices.
            const int v = y * kColumns + x;
            // The small height pattern, 0 to 0.06, keeps the grid from being flat, so the
            // generated normals differ between vertices.
            g->morphTargets[0].vertices[v] = {float(x) * 0.1f, float(y) * 0.1f, float((x * y) % 7) * 0.01f};
            g->colors[v] = {uint8_t(x), uint8_t(y), 128, 255};
            g->texCoords[0][v] = {float(x) / 100.0f, float(y) / 50.0f};
        }
    // Comes after the vertex loop because the bounding sphere is worked out from the positions.
    gl3bench::FinishGrid(g, kColumns, kRows);
    rw::Atomic* atomic = rw::Atomic::create();
    atomic->setFrame(rw::Frame::create());
    atomic->setGeometry(g, 0);
    // Gives up the creator's reference; the atomic keeps the geometry alive from here on.
    g->destroy();
    return atomic;
}

void DestroyAtomic(rw::Atomic* atomic)
{
    // Fetched first, since the frame can't be reached through the atomic once that is destroyed,
    // and it has to be destroyed separately.
    rw::Frame* frame = atomic->getFrame();
    atomic->destroy();
    frame->destroy();
}

void BM_InstanceGeometryOf10kTriangles(benchmark::State& state)
{
    Session session;
    if (!session.Start()) {
        state.SkipWithError("no GL context");
        // Needed after a failed start too: the UI thread was launched and must be joined before
        // the session goes away. With no camera made, Stop skips the engine's shutdown.
        session.Stop();
        return;
    }
    rw::ObjPipeline* pipe = rw::getDriver(rw::PLATFORM_GL3)->defaultPipeline;
    for (auto _ : state) {
        state.PauseTiming();
        // A new atomic each time, so every timed call instances from scratch; building it stays
        // off the clock.
        rw::Atomic* atomic = MakeGridAtomic();
        state.ResumeTiming();
        pipe->instance(pipe, atomic);
        RenderQueue::WaitForFlush();  // the uploads executed on the UI thread
        state.PauseTiming();
        DestroyAtomic(atomic);
        // Runs whatever the destruction queued while the clock is stopped, so it doesn't count
        // towards the next iteration.
        RenderQueue::WaitForFlush();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
    session.Stop();
}
// Real time, because part of the work runs on the UI thread, which this thread's CPU time would
// miss.
BENCHMARK(BM_InstanceGeometryOf10kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Quads of four vertices in one frame, recorded then executed; items are vertices.
void BM_Im2DVerticesThroughTheQueue(benchmark::State& state)
{
    Session session;
    if (!session.Start()) {
        state.SkipWithError("no GL context");
        session.Stop();
        return;
    }
    const int quads = int(state.range(0));
    std::vector<rw::Im2DVertex> vertices(4);
    // Strip order: corners 0, 1, 2 and then 1, 2, 3 make the two halves of an 8 x 8 pixel square.
    const float corners[4][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
    for (int i = 0; i < 4; ++i) {
        vertices[size_t(i)] = {};
        vertices[size_t(i)].x = corners[i][0];
        vertices[size_t(i)].y = corners[i][1];
        vertices[size_t(i)].w = 1.0f;
        vertices[size_t(i)].color = {255, 128, 0, 255};
    }
    rw::Camera* camera = session.camera();
    const rw::Device* device = rw::Engine::device();
    for (auto _ : state) {
        camera->beginUpdate();
        // Every quad covers the same 64 pixels, so filling stays cheap beside the per-call work.
        for (int q = 0; q < quads; ++q)
            device->im2DRenderPrimitive(rw::PRIMTYPETRISTRIP, vertices.data(), 4);
        camera->endUpdate();
        // Inside the timed loop, so that executing the frame is measured along with recording it.
        RenderQueue::WaitForFlush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * quads * 4);
    session.Stop();
}
BENCHMARK(BM_Im2DVerticesThroughTheQueue)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 3D batches of one triangle list of `range` vertices each; items are vertices.
void BM_Im3DVerticesThroughTheQueue(benchmark::State& state)
{
    Session session;
    if (!session.Start()) {
        state.SkipWithError("no GL context");
        session.Stop();
        return;
    }
    // 300 or 3000, both multiples of three, so the list ends on a whole triangle.
    const int perBatch = int(state.range(0));
    std::vector<rw::Im3DVertex> vertices(static_cast<size_t>(perBatch));
    for (int i = 0; i < perBatch; ++i) {
        vertices[size_t(i)] = {};
        // All points lie within 0.02 x 0.04 units at depth 5, between the camera's planes at 0.1
        // and 100, so little time goes on filling pixels.
        vertices[size_t(i)].position = {float(i % 3) * 0.01f, float(i % 5) * 0.01f, 5.0f};
        vertices[size_t(i)].color = {0, 128, 255, 255};
    }
    rw::Camera* camera = session.camera();
    const rw::Device* device = rw::Engine::device();
    constexpr int kBatches = 100;
    for (auto _ : state) {
        camera->beginUpdate();
        for (int b = 0; b < kBatches; ++b) {
            // The draw call below names only a primitive type and takes its vertices from this
            // call, so the two stay paired in this order.
            device->im3DTransform(vertices.data(), perBatch, nullptr, 0);
            device->im3DRenderPrimitive(rw::PRIMTYPETRILIST);
        }
        camera->endUpdate();
        RenderQueue::WaitForFlush();
    }
    // With 300 vertices a batch, one iteration counts 100 x 300 = 30,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatches * perBatch);
    session.Stop();
}
BENCHMARK(BM_Im3DVerticesThroughTheQueue)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
