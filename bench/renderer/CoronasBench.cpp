// One frame of 200 coronas on the GL3 platform (headless): 200 lights register (the table
// keeps 56 and drops the rest), the table fades, and the glows with their flares are
// drawn into a camera texture and executed by the UI thread. Kept in a function of its
// own so that a frame benchmark can run it beside other effects.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/gl3/Gl3BenchSession.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/renderer/Coronas.h"

namespace {

constexpr int32_t kBenchCoronas = 200;

// Registers the frame's coronas: a fan of lights 20 to 60 units ahead of the camera (the
// engine camera looks along +z), every fifth with a flare.
void BenchRegisterCoronas(rw::Texture* texture, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const float a = static_cast<float>(i) * 0.61f;
        const float depth = 20.0f + static_cast<float>(i % 40);
        const CVector at(std::sin(a) * depth * 0.3f, std::cos(a) * depth * 0.2f, depth);
        CCoronas::RegisterCorona(static_cast<uint32_t>(1000 + i), 255, 200, 150, 255, at, 1.5f, 150.0f, texture,
                                 static_cast<int8_t>(i % 5 == 0 ? 1 : 0), 0.0f, 0.5f, 0, false, i % 7 == 0, false);
    }
}

}  // namespace

// One frame: registration, the fade and the drawing. Items are registered coronas.
void BM_CoronasFrame(benchmark::State& state)
{
    gl3bench::Session session;
    if (!session.Start()) {
        state.SkipWithError("no GL context");
        session.Stop();
        return;
    }
    DebugLog_SetSink([](const char*) {});
    const CMatrix savedCamera = gCamera.matrix;
    gCamera.matrix.SetIdentity();
    CTimer::SetTimeStep(1.0f);
    CCoronas::Initialise();
    rw::Raster* raster = rw::Raster::create(16, 16, 32, rw::Raster::TEXTURE | rw::Raster::C8888);
    rw::Texture* texture = RwTextureCreate(raster);
    rw::Camera* camera = session.camera();
    const int32_t count = static_cast<int32_t>(state.range(0));
    int32_t used = 0;
    for (auto _ : state) {
        BenchRegisterCoronas(texture, count);
        CCoronas::Update();
        camera->beginUpdate();
        CCoronas::Render();
        camera->endUpdate();
        RenderQueue::WaitForFlush();
        used = CCoronas::CountUsed();
    }
    state.counters["slots_used"] = used;
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    CCoronas::Shutdown();
    RwTextureDestroy(texture);
    gCamera.matrix = savedCamera;
    DebugLog_SetSink(nullptr);
    session.Stop();
}
BENCHMARK(BM_CoronasFrame)->Arg(kBenchCoronas)->Unit(benchmark::kMillisecond)->UseRealTime();
