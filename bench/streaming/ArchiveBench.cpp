#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "src/skel/apple/CasePath.h"
#include "streaming/CdStream.h"
#include "streaming/ZipArchive.h"
#include "tools/datazip/DataZipWriter.h"

namespace {

// A model-sized entry: 256 KiB of loosely repeating bytes, deflated.
std::string ModelBytes()
{
    std::string bytes(256 * 1024, '\0');
    uint32_t seed = 7;
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>((seed >> 28) + 'a');
    }
    return bytes;
}

struct BenchArchive {
    BenchArchive()
    {
        folder = std::filesystem::temp_directory_path() / "archive-bench";
        std::filesystem::create_directories(folder);
        WriteDataZip((folder / "bench.img").string(), {{"model.dff", ModelBytes()}});
        Skel_SetDataDirectory(folder.string().c_str());
    }
    ~BenchArchive()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

void BM_ArchiveEntryInflate(benchmark::State& state)
{
    BenchArchive files;
    auto archive = CZipArchive::Open((files.folder / "bench.img").string().c_str());
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        size_t written = 0;
        archive->ExtractEntry(0, buffer.data(), buffer.size(), &written);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_ArchiveEntryInflate);

// The whole road of a streamed read: queued on mainThread, inflated on the reader
// thread into the channel buffer, waited for.
void BM_ArchiveReaderReadAndWait(benchmark::State& state)
{
    BenchArchive files;
    CdStream_OpenImage(2);
    CdStreamAddImage("bench.img");
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        CdStreamRead(0, buffer.data(), 0, static_cast<uint32_t>(buffer.size()));
        benchmark::DoNotOptimize(CdStreamWait(0));
    }
    CdStreamStop();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_ArchiveReaderReadAndWait);

}  // namespace
