#pragma once
// The data directory and case-insensitive resolution of data-file paths. Data files
// name their paths in any letter case and with either slash; these find the file as
// it is stored on disk. Every path stays inside the data folder: with no data folder,
// or for a path that climbs or links out of it, nothing is resolved or opened. The
// work buffers are per call, so any thread may resolve once the data folder is set.

#include <cstdint>
#include <cstdio>

enum { kSkelDataDirSize = 512 };

// The folder that holds the game files, ending with '/'; empty until initialised.
const char* Skel_GetDataDirectory();
// Sets the data directory directly (a '/' is appended when missing); used at start-up
// and by tests. One longer than 511 characters is refused and the old one kept.
void Skel_SetDataDirectory(const char* directory);
// Asks the app for the path of "client-settings.ini" and keeps its folder.
void Skel_InitDataDirectory();

// Returns a heap string (free with free()) holding the data directory followed by the
// path with each component in the letter case found on disk, or null. With
// onlyIfMissing, returns null when the path already exists as written. A path that
// climbs out of the data directory with "..", one whose links resolve outside it, one
// of 1024 characters or more, and every path while no data directory is set, are
// refused (null, logged).
char* CasePath_Resolve(const char* path, bool onlyIfMissing);
// The full path an opener should use (free with free()): the corrected path, or the
// path as written under the data directory when it needs no correction; null for a
// refused path. Never a path relative to the working directory.
char* CasePath_PathToOpen(const char* path, bool onlyIfMissing);
// The same for a settings file of the app's data folder (config/protocol.json,
// config/launcher.json), resolved under the folder the app names now (GetGameFilePath),
// so also before the game thread has set the data directory and on any thread: null
// (logged) for a path that climbs or links out of that folder.
char* CasePath_SettingsFileToOpen(const char* path);
// Opens CasePath_PathToOpen(path, true); a refused path opens nothing.
FILE* CasePath_Open(const char* path, const char* mode);

struct SkelFindData {
    char suffix[32];
    char directory[1024];
    char fileName[256];
    int64_t modifiedTime;  // seconds
};

// Pattern: directory, '*', suffix ("skins\\*.bmp"). Returns an open directory handle
// when a first file was found (its name in data), else null. Links that lead out of
// the data folder are not listed.
void* Skel_FindFirstFile(const char* pattern, SkelFindData* data);
int Skel_FindNextFile(void* handle, SkelFindData* data);
void Skel_FindClose(void* handle);
