// Texture dictionary loading on the game thread: a dictionary file of 32 textures of
// 64x64 (RGBA, with mip levels) read into a store slot, whole and in two halves, and
// destroyed again. The engine runs on its default platform, without a device.

#include "platform/rw/Engine.h"
#include "platform/rw/MatFX.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"
#include "src/rw/TxdStore.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Serialises a generated texture dictionary into memory once, then times reading it into a single
// store slot and destroying it. Arg 0 reads only the first half; Arg 1 reads both halves in turn.
// The Engine guard must be constructed before DictionaryFile runs, since creating rasters needs a
// started engine.
constexpr int kTextures = 32;

std::vector<uint8_t> DictionaryFile()
{
    rw::TexDictionary* d = rw::TexDictionary::create();
    for (int i = 0; i < kTextures; ++i) {
        rw::Raster* r = rw::Raster::create(64, 64, 0, rw::Raster::C8888 | rw::Raster::MIPMAP | rw::Raster::TEXTURE);
        for (int l = 0; l < r->getNumLevels(); ++l) {
            uint8_t* p = r->lock(l, rw::Raster::LOCKWRITE);
            // The pattern wraps at 256 and is shifted by the texture's index: byte 40 of texture 3
            // is 283 - 256 = 27.
            for (int b = 0; b < r->stride * r->height; ++b)
                p[b] = uint8_t(b * 7 + i);
            r->unlock(l);
        }
        rw::Texture* t = rw::Texture::create(r);
        t->setName(("tex" + std::to_string(i)).c_str());
        d->add(t);
    }
    rw::StreamMemory s;
    s.open(nullptr, 0, rw::STREAMWRITE);
    d->streamWrite(&s);
    std::vector<uint8_t> bytes(s.data(), s.data() + s.dataLength());
    // The dictionary owns its textures and they own their rasters, so this one call frees the lot.
    d->destroy();
    return bytes;
}

struct Engine {
    Engine()
    {
        DebugLog_SetSink([](const char*) {});
        rw::Engine::init(nullptr, 0);
        // Plugins have to be attached between init and open.
        rw::Anisotropy::pluginAttach();
        rw::Engine::open(nullptr);
        rw::Engine::start();
        CTxdStore::Initialise();
    }
    ~Engine()
    {
        // The store goes first because its slots hold engine objects.
        CTxdStore::Shutdown();
        rw::Engine::term();
        DebugLog_SetSink(nullptr);
    }
};

void BM_TxdLoad(benchmark::State& state)
{
    const bool twoHalves = state.range(0) != 0;
    Engine engine;
    std::vector<uint8_t> file = DictionaryFile();
    const int32_t slot = CTxdStore::AddSlot("bench");
    // Only points into file, which must stay unchanged while the loop runs.
    RwMemory memory{file.data(), RwUInt32(file.size())};
    for (auto _ : state) {
        RwStream* stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &memory);
        bool ok = CTxdStore::ReadTxdFirstHalf(slot, stream);
        RwStreamClose(stream, nullptr);
        if (twoHalves) {
            // The stream is opened afresh, so the second half is also handed the data from its
            // beginning.
            stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &memory);
            ok = ok && CTxdStore::ReadTxdSecondHalf(slot, stream);
            RwStreamClose(stream, nullptr);
        }
        if (!ok) {
            state.SkipWithError("dictionary not read");
            break;
        }
        // Empties the slot for the next iteration, and is part of the measured time.
        CTxdStore::DestroyDictionary(slot);
    }
    // Arg 0 is credited with half of the file's bytes, to match the half it reads.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()) / (twoHalves ? 1 : 2));
}
BENCHMARK(BM_TxdLoad)->Arg(0)->Arg(1);

}  // namespace
