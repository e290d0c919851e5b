#pragma once
// The file manager: data files opened relative to the current data folder, read and
// sought through small integer handles. Names go through the case-insensitive path
// helpers. Safe to call from any thread; one handle is used by one thread at a time.

#include <cstdint>

enum { kFileMgrMaxOpenFiles = 32, kFileMgrDirSize = 128 };

class CFileManager
{
public:
    // Resets the current folder to the data folder and closes nothing: called once by
    // the skeleton at start-up, before any file is opened.
    static void Initialise();

    // Later opens are relative to this folder inside the data folder; "" (or null)
    // resets to the data folder itself. A folder name too long to keep is refused
    // (logged) and the data folder is used instead.
    static void SetDir(const char* directory);

    // Returns a non-zero handle, or 0 when the file does not exist, cannot be opened or
    // every handle is in use.
    static int32_t OpenFile(const char* name, const char* mode);
    // Reads up to count bytes; returns how many arrived. A short file delivers fewer and
    // leaves the rest of the buffer unchanged. A bad handle or count reads nothing.
    static int32_t Read(int32_t handle, void* buffer, int32_t count);
    // origin: 0 start, 1 current position, 2 end. False on a bad handle or origin.
    static bool Seek(int32_t handle, int32_t offset, int32_t origin);
    // 0 is accepted and does nothing.
    static void CloseFile(int32_t handle);
};
