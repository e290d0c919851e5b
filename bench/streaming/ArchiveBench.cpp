// Inflating a 256 KiB archive entry, beside zlib alone on the same deflated bytes (from
// memory, with and without the CRC-32 of the output that the archive checks), and the
// streamed read of the same entry on the reader thread.

#include <benchmark/benchmark.h>
#include <zip.h>
#include <zlib.h>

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

// The entry's deflated bytes as the archive holds them.
std::vector<unsigned char> DeflatedEntry(const std::filesystem::path& archivePath)
{
    std::vector<unsigned char> bytes;
    zip_t* zip = zip_open(archivePath.string().c_str(), ZIP_RDONLY, nullptr);
    if (!zip)
        return bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, 0, 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_SIZE)) {
        if (zip_file_t* file = zip_fopen_index(zip, 0, ZIP_FL_COMPRESSED)) {
            bytes.resize(stat.comp_size);
            if (zip_fread(file, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size()))
                bytes.clear();
            zip_fclose(file);
        }
    }
    zip_close(zip);
    return bytes;
}

// One raw inflate of deflated into out; the CRC-32 of the output when asked.
bool ZlibInflate(const std::vector<unsigned char>& deflated, std::vector<char>& out, bool crc, uLong* sum)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (crc)
        *sum = crc32(0L, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
    return result == Z_STREAM_END;
}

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

// zlib alone on the same deflated bytes, from memory; Arg 1 adds the CRC-32.
void BM_ZlibInflateSameEntry(benchmark::State& state)
{
    BenchArchive files;
    const std::vector<unsigned char> deflated = DeflatedEntry(files.folder / "bench.img");
    if (deflated.empty()) {
        state.SkipWithError("no deflated entry");
        return;
    }
    std::vector<char> buffer(256 * 1024);
    uLong sum = 0;
    for (auto _ : state) {
        if (!ZlibInflate(deflated, buffer, state.range(0) != 0, &sum)) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
    state.SetLabel(state.range(0) ? "with CRC-32" : "inflate only");
}
BENCHMARK(BM_ZlibInflateSameEntry)->Arg(0)->Arg(1);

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
