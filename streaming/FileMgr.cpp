#include "streaming/FileMgr.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"

namespace {

enum { kPathSize = kFileMgrDirSize + 512 };

std::mutex gMutex;
char gDir[kFileMgrDirSize];
FILE* gFiles[kFileMgrMaxOpenFiles];

// The open file of a handle, or null for 0 and for handles that were never given out.
FILE* FileOf(int32_t handle)
{
    if (handle < 1 || handle > kFileMgrMaxOpenFiles)
        return nullptr;
    return gFiles[handle - 1];
}

}  // namespace

void CFileManager::Initialise()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gDir[0] = '\0';
}

void CFileManager::SetDir(const char* directory)
{
    std::lock_guard<std::mutex> lock(gMutex);
    const size_t length = directory ? strlen(directory) : 0;
    if (length >= sizeof gDir) {
        DebugLog("[Error]: CFileManager: folder name of %zu chars is too long, using the data folder\n", length);
        gDir[0] = '\0';
        return;
    }
    if (length > 0)
        memcpy(gDir, directory, length);
    gDir[length] = '\0';
}

int32_t CFileManager::OpenFile(const char* name, const char* mode)
{
    if (!name || !mode || !*name)
        return 0;
    std::lock_guard<std::mutex> lock(gMutex);
    int slot = 0;
    while (slot < kFileMgrMaxOpenFiles && gFiles[slot])
        ++slot;
    if (slot == kFileMgrMaxOpenFiles) {
        DebugLog("[Error]: CFileManager: no free file handle for \"%s\"\n", name);
        return 0;
    }

    char path[kPathSize];
    const size_t dirLength = strlen(gDir);
    const bool needsSeparator = dirLength > 0 && gDir[dirLength - 1] != '/' && gDir[dirLength - 1] != '\\';
    const int written = snprintf(path, sizeof path, "%s%s%s", gDir, needsSeparator ? "/" : "", name);
    if (written < 0 || static_cast<size_t>(written) >= sizeof path) {
        DebugLog("[Error]: CFileManager: path of \"%s\" is too long\n", name);
        return 0;
    }
    FILE* file = CasePath_Open(path, mode);
    if (!file)
        return 0;
    gFiles[slot] = file;
    return slot + 1;
}

int32_t CFileManager::Read(int32_t handle, void* buffer, int32_t count)
{
    FILE* file = FileOf(handle);
    if (!file || !buffer || count <= 0)
        return 0;
    return static_cast<int32_t>(fread(buffer, 1, static_cast<size_t>(count), file));
}

bool CFileManager::Seek(int32_t handle, int32_t offset, int32_t origin)
{
    FILE* file = FileOf(handle);
    if (!file)
        return false;
    int whence;
    switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return false;
    }
    return fseek(file, offset, whence) == 0;
}

void CFileManager::CloseFile(int32_t handle)
{
    std::lock_guard<std::mutex> lock(gMutex);
    FILE* file = FileOf(handle);
    if (!file)
        return;
    fclose(file);
    gFiles[handle - 1] = nullptr;
}
