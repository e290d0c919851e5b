// The audio manager's per-frame sound processing with full request queues: entities
// request more sounds than there are channels, last frame's sounds carry over, and the
// channels are updated on OpenAL's null back end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "src/audio/AudioManager.h"
#include "src/audio/DMAudio.h"
#include "src/audio/SampleManager.h"
#include "src/skel/apple/CasePath.h"
#include "tools/soundbank/SoundBankWriter.h"

namespace {

struct NullOutputSetup {
    NullOutputSetup() { setenv("ALSOFT_DRIVERS", "null", 1); }
} gNullOutputSetup;

// Four requests per entity: two 2D one-shots, a 3D loop and a 3D sound with Doppler,
// spread over volumes and priorities so that the queue sorts and drops.
void RequestFourSounds(CAudioManager& manager, int32_t slot)
{
    for (int32_t counter = 0; counter < 4; ++counter) {
        SoundRequest& r = manager.work;
        r = SoundRequest{};
        r.entityIndex = slot;
        r.counter = counter;
        r.sampleIndex = counter & 1;
        r.bankIndex = uint8_t(slot % 12);
        r.is2D = counter < 2;
        r.priority = 1 + (slot + counter) % 7;
        r.frequency = 22050 + uint32_t(manager.RandomSignedOffset(500));
        r.volume = uint8_t(20 + (slot * 7 + counter * 13) % 100);
        r.emittingVolume = r.volume;
        r.loopCount = counter == 2 ? 0 : 1;
        r.releaseFrames = 8.0f;
        r.dopplerFactor = counter == 3 ? 1.0f : 0.0f;
        r.position = CVector(float(slot), float(counter * 10), 0.0f);
        r.distance = std::sqrt(manager.ListenerDistanceSquared(r.position));
        manager.SubmitSoundRequest();
    }
}

struct AudioBenchWorld {
    std::string folder;
    int owners[40] = {};
    AudioBenchWorld()
    {
        char pattern[] = "/tmp/audio_bench_XXXXXX";
        folder = mkdtemp(pattern);
        SoundBank_Write(folder, SoundBank_DefaultSet(2));
        Skel_SetDataDirectory(folder.c_str());
        DMAudio::Instance().Initialise();
        for (int i = 0; i < 200 && !SampleManager.IsBankSlotLoaded(11); ++i) {
            SampleManager.Service();
            usleep(1000);
        }
        CAudioManager::SetEntityHandler(1, RequestFourSounds);
        for (int& owner : owners)
            DMAudio::Instance().SetAudioEntityActive(DMAudio::Instance().CreateAudioEntity(1, &owner), true);
    }
    ~AudioBenchWorld()
    {
        CAudioManager::SetEntityHandler(1, nullptr);
        DMAudio::Instance().Terminate();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

void BM_AudioFrameWithFullQueues(benchmark::State& state)
{
    AudioBenchWorld world;
    if (!AudioManager.IsInitialised()) {
        state.SkipWithError("no audio output");
        return;
    }
    for (auto _ : state)
        DMAudio::Instance().Service();
    state.counters["requests/frame"] = 160;
    state.counters["channels"] = AudioManager.RequestChannelCount();
}
BENCHMARK(BM_AudioFrameWithFullQueues)->Unit(benchmark::kMicrosecond);

// Submitting into a full queue: the insertion sort of the order list alone.
void BM_SubmitIntoFullQueue(benchmark::State& state)
{
    CAudioManager& manager = AudioManager;
    manager.ClearRequestQueues();
    uint32_t i = 0;
    for (auto _ : state) {
        manager.work = SoundRequest{};
        manager.work.volume = uint8_t(i * 37 % 128);
        manager.work.priority = int32_t(1 + i % 9);
        manager.work.counter = int32_t(i++);
        manager.SubmitSoundRequest();
    }
    manager.ClearRequestQueues();
}
BENCHMARK(BM_SubmitIntoFullQueue);

}  // namespace
