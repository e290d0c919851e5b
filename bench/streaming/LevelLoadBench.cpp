// Reading a generated map (object types and instances named by a level file) and the
// instance grid following a camera across it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/skel/apple/CasePath.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"
#include "streaming/InstanceGrid.h"

namespace {

// Writes a synthetic map as text into a temporary folder, points the game's data directory there,
// and times the loaders and the instance grid on it. LevelBenchFiles owns the folder and the
// global state for the length of one benchmark. LoadModels has to run before a scene is loaded,
// because the placements refer to the ids it registers. The grid benchmark then moves a camera
// over the loaded placements without reading files again.
constexpr int kLevelBenchModels = 2000;

// 2000 box models and `instances` placements spread over the middle of the map.
struct LevelBenchFiles {
    explicit LevelBenchFiles(int instances)
    {
        DebugLog_SetSink([](const char*) {});
        // The instance count is part of the name, so benchmarks of different sizes do not share a
        // folder.
        folder = std::filesystem::temp_directory_path() / ("level-bench-" + std::to_string(instances));
        std::filesystem::create_directories(folder / "DATA" / "MAPS");
        std::ofstream ide(folder / "DATA" / "MAPS" / "bench.ide");
        ide << "objs\n";
        for (int i = 0; i < kLevelBenchModels; ++i)
            ide << 1000 + i << ", benchbox" << i << ", generic, 150, 0\n";
        ide << "end\n";
        std::ofstream ipl(folder / "DATA" / "MAPS" / "bench.ipl");
        ipl << "inst\n";
        // A fixed seed and wrapping 32-bit arithmetic give the same map on every run. The first
        // step yields 1032213998, which places the first instance at x = -1500 + 998 = -502 and y
        // = -1500 + 5 = -1495.
        uint32_t seed = 11;
        for (int i = 0; i < instances; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float x = -1500.0f + static_cast<float>(seed % 3000);
            const float y = -1500.0f + static_cast<float>((seed >> 12) % 3000);
            // Ids cycle through the models: instance 2000 uses id 1000 again.
            ipl << 1000 + i % kLevelBenchModels << ", benchbox, 0, " << x << ", " << y << ", 5, 0, 0, 0, 1, -1\n";
        }
        // The text is certain to be on disk only when the streams close at the end of this
        // constructor, so loading has to wait until after it.
        ipl << "end\n";
        Skel_SetDataDirectory(folder.string().c_str());
        CFileManager::Initialise();
        CPools::Initialise();
        CBuiltinColModels::Initialise();
        WorldLists_Initialise();
    }
    ~LevelBenchFiles()
    {
        // The grid is emptied before the model table is reset, since its placements use that
        // table's ids.
        InstanceGrid::Clear();
        CModelInfo::Initialise();
        CWorld::ShutDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        DebugLog_SetSink(nullptr);
    }
    // The models of the object-type file, each given the generic box as its collision.
    void LoadModels()
    {
        // Starting from an empty table lets the benchmark call this repeatedly without registering
        // the same ids twice.
        CSpecialModels::Reset();
        CModelInfo::Initialise();
        CFileLoader::LoadObjectTypes("DATA\\MAPS\\BENCH.IDE");
        for (int i = 0; i < kLevelBenchModels; ++i)
            if (CBaseModelInfo* info = CModelInfo::GetModelInfo(1000 + i)) {
                info->m_colModel = &CBuiltinColModels::genericBox;
                // The 2000 models share one built-in box, so none of them may own it.
                info->m_bOwnsColModel = false;
            }
    }
    std::filesystem::path folder;
};

void BM_LoadObjectTypes(benchmark::State& state)
{
    LevelBenchFiles files(0);
    for (auto _ : state)
        files.LoadModels();
    state.SetItemsProcessed(state.iterations() * kLevelBenchModels);
}
BENCHMARK(BM_LoadObjectTypes)->Unit(benchmark::kMillisecond);

void BM_LoadInstanceFile(benchmark::State& state)
{
    const int instances = static_cast<int>(state.range(0));
    LevelBenchFiles files(instances);
    files.LoadModels();
    for (auto _ : state) {
        // Without this, each pass would add its placements to those of the pass before. The
        // clearing is part of the measured time.
        InstanceGrid::Clear();
        CFileLoader::LoadScene("DATA\\MAPS\\BENCH.IPL");
    }
    state.SetItemsProcessed(state.iterations() * instances);
}
BENCHMARK(BM_LoadInstanceFile)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The camera walks east one cell per frame over the populated middle of the map: each
// frame makes three cells and destroys three.
void BM_InstanceGridFollowsTheCamera(benchmark::State& state)
{
    LevelBenchFiles files(20000);
    files.LoadModels();
    CFileLoader::LoadScene("DATA\\MAPS\\BENCH.IPL");
    int step = 0;
    for (auto _ : state) {
        // x runs from -1400 to 1200 in 14 steps and then starts over, so every 14th move jumps
        // 2600 units back instead of advancing one cell.
        const float x = -1400.0f + 200.0f * static_cast<float>(step++ % 14);
        InstanceGrid::UpdateAround(CVector(x, 0.0f, 0.0f));
    }
    // A position far outside the map makes the grid let go of the cells around the last camera
    // position before the teardown.
    InstanceGrid::UpdateAround(CVector(1.0e6f, 0.0f, 0.0f));
}
BENCHMARK(BM_InstanceGridFollowsTheCamera)->Unit(benchmark::kMicrosecond);

}  // namespace
