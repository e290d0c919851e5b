// A frame of the particle system under load: 2,000 particles asked for (exhaust, tyre
// smoke, wheel dust and smoke of the sample world's kinds, scattered in front of a 1280 x
// 720 camera), then the frame's update and drawing into the sprite batches. The pool keeps
// at most 750 alive, so most requests are refused once it is full; alive is the count the
// frame moved and drew. The engine has no device here: the cost is the particle code's and
// the sprite batching's, not a GPU's.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/core/Random.h"
#include "src/renderer/Particle.h"
#include "tools/worldgen/SampleEffects.h"

namespace {

struct ParticleBenchClock {
    static inline uint32_t now = 0;
    static inline uint32_t frame = 0;
};

void BM_ParticleFrame(benchmark::State& state)
{
    const int32_t requested = static_cast<int32_t>(state.range(0));
    // No device, whatever a GL benchmark before this one selected: its device would wait
    // for a UI thread that is gone.
    rw::Engine::selectPlatform(rw::PLATFORM_GL3, nullptr, nullptr);
    rw::Engine::init(nullptr, 0);
    rw::Engine::open(nullptr);
    rw::Engine::start();
    DebugLog_SetSink([](const char*) {});
    rw::Camera* camera = rw::Camera::create();
    camera->frameBuffer = rw::Raster::create(1280, 720, 32, rw::Raster::CAMERA);
    camera->nearPlane = 0.1f;
    camera->farPlane = 500.0f;
    // Camera space is the world's: x right, y up, z ahead.
    camera->viewMatrix.setIdentity();
    rw::Engine::setCurrentCamera(camera);

    const std::string kinds = SampleWorld_ParticleFile();
    mod_ParticleSystemManager.LoadText(kinds.c_str());
    CParticle::ResetPool();
    CParticleServices& s = CParticle::ms_services;
    s = CParticleServices{};
    s.timeMs = [] { return ParticleBenchClock::now; };
    s.frameCounter = [] { return ParticleBenchClock::frame; };
    s.screenSize = [](float* width, float* height) {
        *width = 1280.0f;
        *height = 720.0f;
    };
    static const int32_t kKinds[] = {67, 68, 69, 3, 12};
    int64_t alive = 0;
    for (auto _ : state) {
        ParticleBenchClock::now += 20;
        ++ParticleBenchClock::frame;
        for (int32_t i = 0; i < requested; ++i) {
            const float x = float(GetRandomNumber() % 200) * 0.1f - 10.0f;
            const float y = float(GetRandomNumber() % 120) * 0.1f - 6.0f;
            const float z = 10.0f + float(GetRandomNumber() % 300) * 0.1f;
            CParticle::AddParticle(kKinds[i % 5], CVector(x, y, z), CVector(0.01f, 0.0f, 0.02f));
        }
        CParticle::Update();
        CParticle::Render();
        alive = CParticle::ActiveCount();
        benchmark::DoNotOptimize(alive);
    }
    state.counters["alive"] = double(alive);

    CParticle::ms_services = CParticleServices{};
    CParticle::ResetPool();
    mod_ParticleSystemManager.LoadText(nullptr);
    rw::Engine::setCurrentCamera(nullptr);
    camera->frameBuffer->destroy();
    camera->frameBuffer = nullptr;
    camera->destroy();
    DebugLog_SetSink(nullptr);
    rw::Engine::term();
}
BENCHMARK(BM_ParticleFrame)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
