#pragma once
// The file manager: the game's data files read through small integer handles, whether
// they lie as plain files in the data folder or inside the archive data.zip. Names go
// through the case-insensitive path helpers and never leave the data folder. Text mode
// (an open mode without "b") reads "\r\n" as "\n" for both kinds. Open and close are
// safe from any thread; one handle is used by one thread at a time.

#include <cstdint>

// Handles are 1..kFileMgrMaxOpenFiles; 0 means failure.
enum { kFileMgrMaxOpenFiles = 19, kFileMgrDirSize = 128, kFileMgrPathSize = 512, kFileMgrBlockSize = 16384 };
// The largest data.zip entry an open inflates unless its caller names another bound.
inline constexpr int64_t kFileMgrMaxEntryBytes = 16 << 20;

class CFileManager
{
public:
    // Resets the current folder to the data folder and (re)opens data.zip there when
    // it exists. Called once by the skeleton at start-up, before any file is opened.
    static void Initialise();

    // Later opens are relative to this folder inside the data folder; "" (or null)
    // resets to the data folder itself. A folder name too long to keep is refused
    // (logged) and the data folder is used instead. SetDir2 is the same call.
    static void SetDir(const char* directory);
    static void SetDir2(const char* directory);
    static void SetDirEmpty();

    // Opens "<current folder>/<name>". A name that is an absolute path inside the data
    // folder (as the app hands them out) is taken from the data folder itself. Returns
    // a handle, or 0 when the file exists nowhere, the path is too long or every handle
    // is in use.
    static int32_t OpenFile(const char* name, const char* mode, int64_t maxEntryBytes = kFileMgrMaxEntryBytes);
    // Opens a path relative to the data folder: as a plain file (any letter case),
    // else as an entry of data.zip, inflated whole into memory. An entry that declares
    // more than maxEntryBytes is refused (logged) before anything is inflated.
    static int32_t OpenFilePath(const char* path, const char* mode, int64_t maxEntryBytes = kFileMgrMaxEntryBytes);

    // Reads up to length bytes; returns how many arrived. A short file delivers fewer
    // and leaves the rest of the buffer unchanged. A bad handle or length reads nothing.
    static int32_t Read(int32_t handle, void* buffer, int32_t length);
    // Plain files only; returns the bytes written.
    static int32_t Write(int32_t handle, const void* data, int32_t length);
    // origin: 0 start, 1 current position, 2 end. Returns 0 when the position moved
    // and 1 on failure (like the C library's seek, not a truth value): a bad handle or
    // a target outside the file. In an archive entry a target at or past its end from
    // 0 or 1 fails (the end itself is reached with origin 2), and unknown origins do
    // nothing and answer 0.
    static int32_t Seek(int32_t handle, int32_t offset, int32_t origin);
    // Reads into buffer until a "\n" is stored or length - 1 characters are; always
    // terminated. 1 when a line was read, 0 at end of file.
    static int32_t ReadLine(int32_t handle, char* buffer, int32_t length);
    // The next byte (0..255), or -1 at end of file or for a bad handle.
    static int32_t GetChar(int32_t handle);
    // 1 for an archive entry, the C library's result for a plain file, -1 for a handle
    // that is not open (0 included).
    static int32_t CloseFile(int32_t handle);

    // Reads the whole file "<current folder>/<name>" into buffer and appends a zero
    // byte. Returns the byte count (the zero not counted), or -1 when the file cannot
    // be opened or it does not fit in bufferSize - 1 bytes (logged; the buffer then
    // holds a terminated prefix). Of a data.zip entry no more is inflated than the
    // buffer can show, whatever size the entry declares.
    static int32_t LoadFile(const char* name, uint8_t* buffer, int32_t bufferSize, const char* mode);
};
