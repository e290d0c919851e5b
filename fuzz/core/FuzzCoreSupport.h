#pragma once
// Shared by the core's fuzz targets and their seed writer: a private data folder, the
// scramble settings both sides use, and a log that stays quiet.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"
#include "streaming/FileMgr.h"

namespace fuzzcore {

inline constexpr const char kScrambleSettings[] =
    "[StreamScramble]\nMarker = 0x31524353\nKeyTable0 = 0x6B3F1A95\nKeyTable1 = 0xD2047C3E\n"
    "KeyTable2 = 0x58E9B6A1\nKeyTable3 = 0x0F7D43C8\nKeyMask = 0xA5C3960F\nKeyRotate = 11\n"
    "Delta = 0x9E3779B9\nRounds = 32\n";

// A fresh folder under /tmp made the data folder, for the life of the process; removed
// when the process exits.
inline const std::string& DataFolder()
{
    struct Folder {
        std::string path;
        Folder()
        {
            char pattern[] = "/tmp/fuzz-core-XXXXXX";
            const char* made = mkdtemp(pattern);
            if (!made)
                abort();
            path = made;
            Skel_SetDataDirectory(made);
            CFileManager::Initialise();
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline bool WriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

inline void QuietLog()
{
    DebugLog_SetSink([](const char*) {});
}

}  // namespace fuzzcore
