#include "tools/datazip/DataZipWriter.h"

#include <cstdio>
#include <filesystem>

#include <zip.h>

namespace {
// 2000-06-15 12:00:00 UTC: the same calendar day in every time zone, which the zip's
// local date and time show.
constexpr time_t kDataZipEntryTime = 961070400;
}  // namespace

bool WriteDataZip(const std::string& path, const std::vector<DataZipEntry>& entries)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        fprintf(stderr, "datazip: cannot create %s (libzip error %d)\n", path.c_str(), error);
        return false;
    }
    for (const DataZipEntry& entry : entries) {
        // libzip reads the bytes at close time: they stay owned by the caller until then.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            fprintf(stderr, "datazip: cannot add %s: %s\n", entry.name.c_str(), zip_strerror(archive));
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        // The smallest: the sample world is written once a build (the tests copy it) and is
        // the download a player waits for; its hundreds of small model files deflate to a
        // third less than at the fastest level.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 entry.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, entry.store ? 0 : 9);
        // One fixed time stamp for every entry: the same entries give the same bytes.
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kDataZipEntryTime, 0);
    }
    if (zip_close(archive) != 0) {
        fprintf(stderr, "datazip: cannot write %s: %s\n", path.c_str(), zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    return true;
}
