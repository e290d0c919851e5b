// Streaming a batch of models: request, read on the reader thread, convert into atomics
// of their model infos, then remove them again.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Stream.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/core/StreamScramble.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/rw/TxdStore.h"
#include "src/skel/apple/CasePath.h"
#include "streaming/CdStream.h"
#include "streaming/ColModel.h"
#include "streaming/CollisionStore.h"
#include "streaming/Streaming.h"
#include "tools/datazip/DataZipWriter.h"

namespace {

// Generates small models, packs them into an archive in a temporary folder and times streaming
// them in as a batch. Each model is built as a clump, serialised to bytes by BenchModelFile and
// stored under the name of a model info registered for it. The timed part requests every id and
// flushes the queue; removal happens with the timer paused. The engine must be running with its
// plugins attached before a model is built, and the archive must be open before streaming is
// initialised.
void QuietLog(const char*) {}

// One building-sized model: a strip of triangles on a named frame.
std::string BenchModelFile(const std::string& name, int32_t triangles)
{
    rw::Clump* clump = rw::Clump::create();
    rw::Frame* frame = rw::Frame::create();
    clump->setFrame(frame);
    NodeName_SetName(frame, name.c_str());
    // A strip of n triangles needs n + 2 vertices, so 400 triangles take 402. Indices are 16-bit,
    // which limits n to 65,534.
    rw::Geometry* geometry = rw::Geometry::create(triangles + 2, triangles, rw::Geometry::POSITIONS);
    for (int32_t v = 0; v < triangles + 2; ++v)
        geometry->morphTargets[0].vertices[v] = {float(v), float(v % 2), 0.0f};
    // Each triangle shares two vertices with the one before: 0-1-2, then 1-2-3. The final 0
    // selects the first material, added just below.
    for (int32_t t = 0; t < triangles; ++t)
        geometry->triangles[t] = {{uint16_t(t), uint16_t(t + 1), uint16_t(t + 2)}, 0};
    rw::Material* material = rw::Material::create();
    geometry->addMaterial(material);
    // The geometry keeps its own reference to the material, so only the creator's is dropped here;
    // the atomic does the same for the geometry.
    material->destroy();
    rw::Atomic* atomic = rw::Atomic::create();
    atomic->setGeometry(geometry, 0);
    geometry->destroy();
    atomic->setFrame(frame);
    clump->addAtomic(atomic);
    rw::StreamMemory stream;
    stream.open(nullptr, 0, rw::STREAMWRITE);
    clump->streamWrite(&stream);
    // The length is passed explicitly because the data is binary and may contain zero bytes. The
    // copy is needed as the buffer belongs to the stream, a local.
    std::string bytes(reinterpret_cast<const char*>(stream.data()), stream.dataLength());
    clump->destroy();
    return bytes;
}

void BM_StreamModelBatch(benchmark::State& state)
{
    const int32_t models = static_cast<int32_t>(state.range(0));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "streaming-bench";
    std::filesystem::create_directories(folder / "config");
    DebugLog_SetSink(QuietLog);
    Skel_SetDataDirectory(folder.string().c_str());
    rw::Engine::init(nullptr, 0);
    // Plugins enlarge the engine's objects, so they are attached after init and before open, ahead
    // of the first frame or atomic.
    NodeName_PluginAttach();
    EntityVisibility_PluginAttach();
    rw::Engine::open(nullptr);
    rw::Engine::start();
    CPools::Initialise();
    CModelInfo::Initialise();
    CTxdStore::Initialise();
    CTxdStore::AddSlot("generic");
    CCollisionStore::Initialise();
    {
        FILE* ini = fopen((folder / "config/stream_scramble.ini").string().c_str(), "w");
        fputs("[StreamScramble]\nMarker = 0x31524353\nKeyTable0 = 1\nKeyTable1 = 2\nKeyTable2 = 3\n"
              "KeyTable3 = 4\nKeyMask = 5\nKeyRotate = 6\nDelta = 0x9E3779B9\nRounds = 32\n",
              ini);
        // Closing flushes the text to disk, so it has to come before the settings are loaded from
        // the same path.
        fclose(ini);
        StreamScramble_LoadSettings("config/stream_scramble.ini");
    }
    std::vector<DataZipEntry> entries;
    for (int32_t id = 1; id <= models; ++id) {
        const std::string name = "house" + std::to_string(id);
        CSimpleModelInfo* mi = CModelInfo::AddSimpleModel(id);
        mi->SetModelName(name.c_str());
        mi->SetTexDictionary("generic");
        mi->m_numAtomics = 1;
        // The entry name is the model's name plus the extension; nothing else in this loop ties
        // the archived bytes to the model info.
        entries.push_back({name + ".dff", BenchModelFile(name, 400)});
    }
    WriteDataZip((folder / "models/vornix.img").string(), entries);
    CdStream_OpenImage(2);
    CdStreamAddImage("models/vornix.img");
    // Runs once the model infos are registered and the archive is added, so both are in place when
    // streaming sets itself up.
    CStreaming::Initialise();

    for (auto _ : state) {
        for (int32_t id = 1; id <= models; ++id)
            CStreaming::RequestModel(id, STREAMFLAGS_DEPENDENT);
        CStreaming::FlushRequests(false);
        state.PauseTiming();
        // Removing the batch makes the next iteration read and convert it again instead of finding
        // it loaded.
        for (int32_t id = 1; id <= models; ++id)
            CStreaming::RemoveModel(id);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * models);

    // Streaming ends before its reader, and the engine goes after the model infos and stores,
    // whose atomics and textures are engine objects.
    CStreaming::Shutdown();
    CdStreamStop();
    CModelInfo::Initialise();
    CCollisionStore::Shutdown();
    CTxdStore::Shutdown();
    rw::Engine::term();
    DebugLog_SetSink(nullptr);
    std::error_code ignored;
    // The error code overload keeps a failed clean-up from throwing out of the benchmark.
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_StreamModelBatch)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
