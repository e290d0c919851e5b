/*
 * Builds the folder that the local web API serves and the JSON list of its game files. Writing
 * goes in a fixed order: clear the root, copy the sample configuration, generate the world into
 * cdn/files, then list what is there. The list comes last because sizes and dates are taken from
 * the finished files. Each failed step ends the work and leaves its reason in *error.
 */
#include "tools/webapi/SampleWebRoot.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/worldgen/SampleWorld.h"
#include "tools/worldgen/WorldgenWriter.h"

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// FNV-1a, 64 bits: the same bytes give the same date on every run.
uint64_t ContentDate(const std::string& bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    // Unsigned matters: a signed byte from 0x80 up would be sign-extended and alter the upper bits
    // of the hash too.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace

std::string SampleWebRoot_FileList(const std::string& root)
{
    const fs::path cdn = fs::path(root) / "cdn";
    std::vector<fs::path> files;
    std::error_code ec;
    // Errors end the walk instead of throwing; a missing folder gives an empty list.
    for (fs::recursive_directory_iterator it(cdn / "files", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path().lexically_relative(cdn));
    // Directory order is unspecified; sorting makes the same files give the same list.
    std::sort(files.begin(), files.end());
    nlohmann::json list = nlohmann::json::array();
    for (const fs::path& relative : files) {
        const std::string bytes = ReadWhole(cdn / relative);
        // "files/a/b.bin" is split into name "b.bin" and path "files/a/".
        list.push_back({{"name", relative.filename().string()},
                        {"path", relative.parent_path().string() + "/"},
                        {"size", bytes.size()},
                        {"date", ContentDate(bytes)}});
    }
    return list.dump() + "\n";
}

bool SampleWebRoot_Write(const std::string& root, const std::string& sampleConfigFolder,
                         const StreamScrambleSettings& scramble, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(fs::path(root) / "cdn" / "files", ec);
    if (ec)
        return fail("cannot make " + root + ": " + ec.message());
    fs::copy(sampleConfigFolder, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec)
        return fail("cannot copy the sample configuration files from " + sampleConfigFolder + ": " + ec.message());
    {
        WorldgenEngine engine;
        SampleWorld world;
        if (!engine.Ok() || !SampleWorld_Build(scramble, &world) ||
            !SampleWorld_Write(world, (fs::path(root) / "cdn" / "files").string()))
            return fail("the sample world could not be written into " + root + "/cdn/files");
    }
    std::ofstream list(fs::path(root) / "cdn" / "api.json", std::ios::binary | std::ios::trunc);
    list << SampleWebRoot_FileList(root);
    // The stream is buffered, so a write error may show only once it is flushed.
    if (!list.flush())
        return fail("cannot write " + root + "/cdn/api.json");
    return true;
}
