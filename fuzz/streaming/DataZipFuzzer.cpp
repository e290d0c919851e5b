// Arbitrary bytes as the data folder's data.zip, read through the file manager the way
// the game reads its data files: whole-file loads into small buffers, binary reads in
// blocks, text lines and single characters. Refusal is fine; a crash, a read past a
// buffer or an allocation beyond the callers' bounds is not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"
#include "streaming/FileMgr.h"

namespace {

// The names the seed archives hold, in the letter cases and slashes the game uses.
const char* const kNames[] = {"settings.ini", "DATA\\OBJECT.DAT", "data/carcols.dat", "files/user.set",
                              "models/generic.txt"};

// Made once per process and removed at exit; kept in plain storage so that the exit
// handler never sees a destroyed string.
char gFolder[] = "/tmp/fuzz-data-zip-XXXXXX";

const char* DataFolder()
{
    static const bool made = [] {
        DebugLog_SetSink([](const char*) {});
        if (!mkdtemp(gFolder))
            std::abort();
        Skel_SetDataDirectory(gFolder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(gFolder, ignored);
        });
        return true;
    }();
    (void)made;
    return gFolder;
}

void ReadThrough(const char* name)
{
    uint8_t block[700];
    int32_t file = CFileManager::OpenFile(name, "rb", 1 << 20);
    if (file) {
        while (CFileManager::Read(file, block, sizeof block) > 0) {
        }
        CFileManager::CloseFile(file);
    }
    file = CFileManager::OpenFile(name, "r", 1 << 20);
    if (file) {
        char line[64];
        while (CFileManager::ReadLine(file, line, sizeof line)) {
        }
        CFileManager::GetChar(file);
        CFileManager::CloseFile(file);
    }
    CFileManager::LoadFile(name, block, sizeof block, "r");
    CFileManager::LoadFile(name, block, 1, "rb");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = std::string(DataFolder()) + "/data.zip";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    CFileManager::Initialise();
    for (const char* name : kNames)
        ReadThrough(name);
    return 0;
}
