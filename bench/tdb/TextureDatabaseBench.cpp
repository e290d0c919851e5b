// Texture database costs on the game thread: a lookup of a texture already made (hash
// of the name, first database wins, reference added and dropped again), and one frame's
// release walk (50 entries) over a database whose textures are all still in use.

#include "bench/gl3/Gl3BenchSession.h"
#include "src/fakerw/fake.h"
#include "src/skel/apple/CasePath.h"
#include "src/tdb/TextureDatabaseRuntime.h"
#include "tools/texdb/TexDbWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using TDB = TextureDatabaseRuntime;
constexpr int kTextures = 1000;

std::string Name(int i) { return "tex" + std::to_string(i); }

// A database of kTextures 4x4 textures under a temporary data folder, opened, with
// every texture made and held by the caller.
struct Fixture {
    gl3bench::Session session;
    std::string dataDir;
    std::string previousDataDir;
    std::vector<rw::Texture*> held;
    bool ok = false;

    Fixture()
    {
        char pattern[] = "/tmp/texdb-bench-XXXXXX";
        if (!mkdtemp(pattern) || !session.Start())
            return;
        dataDir = pattern;
        previousDataDir = Skel_GetDataDirectory();
        Skel_SetDataDirectory(dataDir.c_str());
        TDB::StartStreamingThread();
        const std::string format = TDB::GetFormatName(TDB::GetFormat());
        std::vector<TexDbWriterTexture> textures;
        const std::string record = TexDbWriter_Record(TexDbWriter_SolidRgba8(4, 4, 1, 0x808080FF));
        for (int i = 0; i < kTextures; ++i)
            textures.push_back({Name(i), record, record});
        if (!TexDbWriter_WriteDatabase(dataDir + "/bench", format, textures))
            return;
        TDB::Open("bench");
        for (int i = 0; i < kTextures; ++i)
            held.push_back(TDB::FindTexture(Name(i).c_str()));
        TDB::FlushStreaming();
        ok = TDB::GetDatabaseCount() == 1 && held.back() != nullptr;
    }
    ~Fixture()
    {
        for (rw::Texture* t : held)
            if (t)
                RwTextureDestroy(t);
        TDB::Shutdown();
        session.Stop();
        if (!previousDataDir.empty())
            Skel_SetDataDirectory(previousDataDir.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }
};

void BM_TexDbLookup(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.ok) {
        state.SkipWithError("no database");
        return;
    }
    std::vector<std::string> names;
    for (int i = 0; i < kTextures; ++i)
        names.push_back(Name((i * 7919) % kTextures));
    size_t next = 0;
    for (auto _ : state) {
        rw::Texture* texture = TDB::FindTexture(names[next].c_str());
        benchmark::DoNotOptimize(texture);
        RwTextureDestroy(texture);
        next = next + 1 == names.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TexDbLookup);

void BM_TexDbWalkStep(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.ok) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state)
        TDB::Update();
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_TexDbWalkStep);

}  // namespace
