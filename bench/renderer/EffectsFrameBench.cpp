// One frame of the effects under load on the GL3 platform (headless): 2,000 particles of
// the sample world's kinds asked for (the pool keeps 750) and 200 coronas registered (the
// table keeps 56), both moved and faded, then drawn into the camera's texture after each
// other as the frame's effects pass draws them, and executed by the UI thread. Items are
// the requests: particles and coronas together.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/gl3/Gl3BenchSession.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/Particle.h"
#include "tools/worldgen/SampleEffects.h"

namespace {

struct EffectsBenchClock {
    static inline uint32_t now = 0;
    static inline uint32_t frame = 0;
};

// The particles: exhaust, tyre smoke, wheel dust and smoke ahead of the camera (which looks
// along +z).
void EffectsBenchAddParticles(int32_t count)
{
    static const int32_t kKinds[] = {67, 68, 69, 3, 12};
    for (int32_t i = 0; i < count; ++i) {
        const float x = float(GetRandomNumber() % 200) * 0.1f - 10.0f;
        const float y = float(GetRandomNumber() % 120) * 0.1f - 6.0f;
        const float z = 10.0f + float(GetRandomNumber() % 300) * 0.1f;
        CParticle::AddParticle(kKinds[i % 5], CVector(x, y, z), CVector(0.01f, 0.0f, 0.02f));
    }
}

// The coronas: a fan of lights 20 to 60 ahead, every fifth with a flare, every seventh
// with a trail.
void EffectsBenchRegisterCoronas(rw::Texture* texture, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const float a = static_cast<float>(i) * 0.61f;
        const float depth = 20.0f + static_cast<float>(i % 40);
        const CVector at(std::sin(a) * depth * 0.3f, std::cos(a) * depth * 0.2f, depth);
        CCoronas::RegisterCorona(static_cast<uint32_t>(5000 + i), 255, 200, 150, 255, at, 1.5f, 150.0f, texture,
                                 static_cast<int8_t>(i % 5 == 0 ? 1 : 0), 0.0f, 0.5f, 0, false, i % 7 == 0, false);
    }
}

void BM_EffectsFrame(benchmark::State& state)
{
    const int32_t particles = static_cast<int32_t>(state.range(0));
    const int32_t coronas = static_cast<int32_t>(state.range(1));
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
    rw::Camera* camera = session.camera();

    const std::string kinds = SampleWorld_ParticleFile();
    mod_ParticleSystemManager.LoadText(kinds.c_str());
    CParticle::ResetPool();
    CParticleServices& s = CParticle::ms_services;
    s = CParticleServices{};
    s.timeMs = [] { return EffectsBenchClock::now; };
    s.frameCounter = [] { return EffectsBenchClock::frame; };
    s.screenSize = [](float* width, float* height) {
        *width = float(gl3bench::kViewSize);
        *height = float(gl3bench::kViewSize);
    };
    CCoronas::Initialise();
    rw::Raster* raster = rw::Raster::create(16, 16, 32, rw::Raster::TEXTURE | rw::Raster::C8888);
    rw::Texture* glow = RwTextureCreate(raster);

    int64_t alive = 0;
    int32_t slots = 0;
    for (auto _ : state) {
        EffectsBenchClock::now += 20;
        ++EffectsBenchClock::frame;
        EffectsBenchAddParticles(particles);
        EffectsBenchRegisterCoronas(glow, coronas);
        CParticle::Update();
        CCoronas::Update();
        camera->beginUpdate();
        CCoronas::Render();
        CParticle::Render();
        camera->endUpdate();
        RenderQueue::WaitForFlush();
        alive = CParticle::ActiveCount();
        slots = CCoronas::CountUsed();
    }
    state.counters["particles_alive"] = double(alive);
    state.counters["corona_slots"] = slots;
    state.SetItemsProcessed(int64_t(state.iterations()) * (particles + coronas));

    CCoronas::Shutdown();
    RwTextureDestroy(glow);
    CParticle::ms_services = CParticleServices{};
    CParticle::ResetPool();
    mod_ParticleSystemManager.LoadText(nullptr);
    gCamera.matrix = savedCamera;
    DebugLog_SetSink(nullptr);
    session.Stop();
}
BENCHMARK(BM_EffectsFrame)->Args({2000, 200})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
