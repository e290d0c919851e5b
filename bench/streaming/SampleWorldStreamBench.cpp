// Streaming a full 7x7-sector neighbourhood of the sample world: the instance grid
// stands the town up around the camera, the models of every building in the 49
// sectors are requested and the frames run until the reader thread has read them all
// and they are converted; then they are removed and the camera leaves (untimed).

#include <benchmark/benchmark.h>

#include <chrono>
#include <set>
#include <thread>

#include "src/core/DebugLog.h"
#include "src/core/PtrNode.h"
#include "src/core/Pools.h"
#include "src/core/StreamScramble.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/rw/TxdStore.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/CdStream.h"
#include "streaming/ColModel.h"
#include "streaming/Collision.h"
#include "streaming/CollisionStore.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"
#include "streaming/InstanceGrid.h"
#include "streaming/Streaming.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/streaming/SampleWorldStores.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

// Builds the sample world on disk, loads its level, then repeatedly streams in the building models
// around a fixed camera. An iteration fills the instance grid, gathers the distinct model ids from
// the sector lists, requests them and runs streaming updates until nothing is queued or in flight.
// With the timer paused, it then undoes this so that the next iteration starts cold. The grid must
// be updated before the sectors are scanned, as the scan sees only buildings that already stand in
// the world.
void BM_StreamSevenBySevenSectors(benchmark::State& state)
{
    DebugLog_SetSink([](const char*) {});
    WorldgenEngine engine;
    TempDataDir data;
    const std::string ini = std::string(GAME_SOURCE_DIR) + "/config/stream_scramble.ini";
    StreamScrambleSettings scramble{};
    SampleWorld world;
    // The order of the tests matters: the settings read here go into building the world, and the
    // built world is what gets written. The first failure stops the chain before any store is
    // opened.
    if (!engine.Ok() || !Worldgen_ReadScrambleSettings(ini, &scramble) || !SampleWorld_Build(scramble, &world) ||
        !SampleWorld_Write(world, data.Path())) {
        state.SkipWithError("sample world not written");
        return;
    }
    std::filesystem::create_directories(std::filesystem::path(data.Path()) / "config");
    // The world was built with this same ini, so the copy gives the running game matching
    // settings. copy_file throws if the target exists, so the data folder must be fresh.
    std::filesystem::copy_file(ini, std::filesystem::path(data.Path()) / "config/stream_scramble.ini");
    StreamScramble_LoadSettings("config/stream_scramble.ini");
    OpenSampleWorldStores(5);
    CFileLoader::LoadLevel("DATA\\CONFIG.DAT");

    const CVector camera(0.0f, 0.0f, 50.0f);
    const int32_t cx = CWorld::GetSectorIndexX(camera.x), cy = CWorld::GetSectorIndexY(camera.y);
    int64_t models = 0;
    for (auto _ : state) {
        InstanceGrid::UpdateAround(camera);
        // A set, because many buildings share a model and one building can be listed in several
        // sectors; each id is requested once.
        std::set<int32_t> ids;
        // Three sectors either side of the centre make 7 x 7 = 49. The indices are not clamped, so
        // the camera must stay at least three sectors from the world's edge.
        for (int32_t x = cx - 3; x <= cx + 3; ++x)
            for (int32_t y = cy - 3; y <= cy + 3; ++y)
                for (int32_t list = SECTOR_BUILDINGS; list <= SECTOR_BUILDINGS_OVERLAP; ++list)
                    for (CPtrNode* node = CWorld::GetSector(x, y)->m_lists[list].first; node; node = node->m_next)
                        ids.insert(static_cast<CEntity*>(node->m_item)->m_modelIndex);
        for (int32_t id : ids)
            CStreaming::RequestModel(id, STREAMFLAGS_DEPENDENT);
        // The sum counts queued requests plus one for each busy channel: 3 queued and one channel
        // reading give 4. Waiting on the queue alone would stop while the last reads were still
        // under way. The frame cap ends the loop if the sum never reaches zero.
        for (int32_t frame = 0;
             frame < 100000 && CStreaming::ms_queuedCount + (CStreaming::ms_channels[0].state != CHANNELSTATE_IDLE) +
                                       (CStreaming::ms_channels[1].state != CHANNELSTATE_IDLE) >
                                   0;
             ++frame) {
            CStreaming::Update();
            // Gives the reader thread a chance to run between updates.
            std::this_thread::yield();
        }
        models += static_cast<int64_t>(ids.size());
        state.PauseTiming();
        // Models left loaded would make the next iteration's requests trivial.
        for (int32_t id : ids)
            CStreaming::RemoveModel(id);
        InstanceGrid::UpdateAround(CVector(1.0e6f, 1.0e6f, 0.0f));
        state.ResumeTiming();
    }
    state.counters["models"] = benchmark::Counter(static_cast<double>(models), benchmark::Counter::kIsRate);

    // Streaming stops before the reader it depends on, and the stores it loads into are released
    // last.
    ShutDownSampleWorldStreaming();
    CdStream_Shutdown();
    ReleaseSampleWorldStores();
    DebugLog_SetSink(nullptr);
}
BENCHMARK(BM_StreamSevenBySevenSectors)->Unit(benchmark::kMillisecond);

}  // namespace
