#include "src/skel/apple/CasePath.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <dirent.h>
#include <sys/stat.h>

#include "app/shell/Bridge.h"
#include "src/core/DebugLog.h"

namespace {

enum { kCasePathSize = 1024, kFullPathSize = kSkelDataDirSize + kCasePathSize + 2 };

// Ends with '/' unless empty.
char gDataDir[kSkelDataDirSize];

// Working buffers, as the callers expect of these helpers: one thread at a time.
char gGivenPath[kCasePathSize];
char gCorrectedPath[kCasePathSize];
char gOpenPath[kFullPathSize];
char gJoinedPath[kCasePathSize + 256 + 2];
char gRealPath[PATH_MAX];
struct stat gStatus;

enum class CaseStatus { Resolved, NotNeeded, Refused };

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Appends text to a fixed buffer; false when it does not fit.
bool Append(char* buffer, size_t size, const char* text, size_t textLength)
{
    const size_t used = strlen(buffer);
    if (used + textLength >= size)
        return false;
    memcpy(buffer + used, text, textLength);
    buffer[used + textLength] = '\0';
    return true;
}

bool Append(char* buffer, size_t size, const char* text) { return Append(buffer, size, text, strlen(text)); }

// True when a ".." component climbs above the folder the path starts from.
bool ClimbsOut(const char* path)
{
    int depth = 0;
    const char* p = path;
    while (*p) {
        while (IsSeparator(*p))
            ++p;
        const char* begin = p;
        while (*p && !IsSeparator(*p))
            ++p;
        const size_t length = static_cast<size_t>(p - begin);
        if (length == 0 || (length == 1 && begin[0] == '.'))
            continue;
        if (length == 2 && begin[0] == '.' && begin[1] == '.') {
            if (--depth < 0)
                return true;
        } else {
            ++depth;
        }
    }
    return false;
}

DIR* OpenUnderDataDir(const char* relative)
{
    gOpenPath[0] = '\0';
    if (!Append(gOpenPath, sizeof gOpenPath, gDataDir) || !Append(gOpenPath, sizeof gOpenPath, relative))
        return nullptr;
    return opendir(gOpenPath);
}

// The resolver behind CasePath_Resolve; Refused tells the openers not to fall back to
// the path as written.
CaseStatus ResolveCase(const char* path, bool onlyIfMissing, char** result)
{
    *result = nullptr;
    if (!path)
        return CaseStatus::NotNeeded;
    const size_t givenLength = strlen(path);
    if (givenLength >= kCasePathSize) {
        DebugLog("[Error]: casepath: path of %zu chars is too long, refused\n", givenLength);
        return CaseStatus::Refused;
    }
    memcpy(gGivenPath, path, givenLength + 1);
    size_t length = givenLength;
    while (length > 0 && isspace(static_cast<unsigned char>(gGivenPath[length - 1])))
        gGivenPath[--length] = '\0';

    // Paths come from data files: none may reach outside the data folder.
    if (ClimbsOut(gGivenPath)) {
        DebugLog("[Error]: casepath: \"%s\" leads out of the data folder, refused\n", path);
        return CaseStatus::Refused;
    }
    // "Exists as written" means under the data folder: the working directory of the
    // process is no place to look for game files.
    if (onlyIfMissing) {
        gOpenPath[0] = '\0';
        if (Append(gOpenPath, sizeof gOpenPath, gDataDir) && Append(gOpenPath, sizeof gOpenPath, gGivenPath) &&
            stat(gOpenPath, &gStatus) == 0)
            return CaseStatus::NotNeeded;
    }

    DIR* directory = OpenUnderDataDir(IsSeparator(gGivenPath[0]) ? "/" : ".");
    if (!directory)
        return CaseStatus::NotNeeded;

    gCorrectedPath[0] = '\0';
    bool found = true;
    bool first = true;
    bool fits = true;
    char* p = gGivenPath;
    while (*p && fits) {
        while (IsSeparator(*p))
            ++p;
        char* component = p;
        while (*p && !IsSeparator(*p))
            ++p;
        if (p == component)
            continue;
        const char saved = *p;
        *p = '\0';

        if (!first)
            fits = Append(gCorrectedPath, sizeof gCorrectedPath, "/");
        first = false;
        if (!found || !directory) {
            fits = fits && Append(gCorrectedPath, sizeof gCorrectedPath, component);
        } else {
            const dirent* entry = nullptr;
            while ((entry = readdir(directory)) != nullptr) {
                if (strcasecmp(entry->d_name, component) == 0)
                    break;
            }
            if (entry) {
                fits = fits && Append(gCorrectedPath, sizeof gCorrectedPath, entry->d_name);
                closedir(directory);
                directory = fits ? OpenUnderDataDir(gCorrectedPath) : nullptr;
            } else {
                DebugLog("[Debug]: casepath couldn't find dir/file \"%s\", full path was %s\n", component,
                         path);
                fits = fits && Append(gCorrectedPath, sizeof gCorrectedPath, component);
                found = false;
            }
        }
        *p = saved;
    }
    if (directory)
        closedir(directory);

    if (fits && length > 0 && IsSeparator(gGivenPath[length - 1]))
        fits = Append(gCorrectedPath, sizeof gCorrectedPath, "/");
    if (!fits) {
        DebugLog("[Error]: casepath: corrected path of \"%s\" is too long, refused\n", path);
        return CaseStatus::Refused;
    }

    const size_t correctedLength = strlen(gCorrectedPath);
    if (correctedLength > givenLength + 2)
        printf("\n\ncasepath: Corrected path length is longer then original+2:\n\tOriginal: %s (%zu chars)\n"
               "\tCorrected: %s (%zu chars)\n\n",
               path, givenLength, gCorrectedPath, correctedLength);

    const size_t dirLength = strlen(gDataDir);
    char* out = static_cast<char*>(malloc(dirLength + correctedLength + 1));
    if (!out)
        return CaseStatus::NotNeeded;
    memcpy(out, gDataDir, dirLength);
    memcpy(out + dirLength, gCorrectedPath, correctedLength + 1);
    *result = out;
    return CaseStatus::Resolved;
}

}  // namespace

const char* Skel_GetDataDirectory() { return gDataDir; }

void Skel_SetDataDirectory(const char* directory)
{
    const size_t length = directory ? strlen(directory) : 0;
    const bool needsSlash = length > 0 && directory[length - 1] != '/';
    if (length + (needsSlash ? 1 : 0) >= kSkelDataDirSize) {
        DebugLog("[Error]: data directory of %zu chars is too long, kept \"%s\"\n", length, gDataDir);
        return;
    }
    if (length > 0)
        memcpy(gDataDir, directory, length);
    gDataDir[length] = '\0';
    if (needsSlash) {
        gDataDir[length] = '/';
        gDataDir[length + 1] = '\0';
    }
}

void Skel_InitDataDirectory()
{
    // Only the folder matters; the file itself is not opened here.
    const char* settingsPath = GetGameFilePath("client-settings.ini");
    const size_t length = settingsPath ? strnlen(settingsPath, kCasePathSize) : 0;
    if (length >= kSkelDataDirSize) {
        // A cut path would name some other folder.
        DebugLog("[Error]: data directory of %zu chars is too long, kept \"%s\"\n", length, gDataDir);
        return;
    }
    const char* slash = static_cast<const char*>(memrchr(settingsPath, '/', length));
    const size_t folderLength = slash ? static_cast<size_t>(slash - settingsPath) + 1 : 0;
    memcpy(gDataDir, settingsPath, folderLength);
    gDataDir[folderLength] = '\0';
}

char* CasePath_Resolve(const char* path, bool onlyIfMissing)
{
    char* result = nullptr;
    ResolveCase(path, onlyIfMissing, &result);
    return result;
}

FILE* CasePath_Open(const char* path, const char* mode)
{
    char* resolved = nullptr;
    switch (ResolveCase(path, true, &resolved)) {
    case CaseStatus::Refused: return nullptr;
    case CaseStatus::NotNeeded: break;
    case CaseStatus::Resolved: {
        FILE* file = fopen(resolved, mode);
        free(resolved);
        return file;
    }
    }
    // As written, but always under the data folder.
    if (!path)
        return nullptr;
    gOpenPath[0] = '\0';
    if (!Append(gOpenPath, sizeof gOpenPath, gDataDir) || !Append(gOpenPath, sizeof gOpenPath, path))
        return nullptr;
    return fopen(gOpenPath, mode);
}


void* Skel_FindFirstFile(const char* pattern, SkelFindData* data)
{
    if (!pattern || !data)
        return nullptr;
    char given[sizeof data->directory];
    snprintf(given, sizeof given, "%s", pattern);
    char* star = strchr(given, '*');
    snprintf(data->suffix, sizeof data->suffix, "%s", star ? star + 1 : "");
    if (star)
        *star = '\0';

    char* resolved = nullptr;
    switch (ResolveCase(given, true, &resolved)) {
    case CaseStatus::Refused: return nullptr;
    case CaseStatus::NotNeeded:
        // As written, under the data folder.
        if (snprintf(data->directory, sizeof data->directory, "%s%s", gDataDir, given) >=
            static_cast<int>(sizeof data->directory)) {
            DebugLog("[Error]: casepath: folder of \"%s\" is too long, refused\n", given);
            return nullptr;
        }
        break;
    case CaseStatus::Resolved: {
        const size_t length = strlen(resolved);
        const bool fits = length < sizeof data->directory;
        if (fits)
            memcpy(data->directory, resolved, length + 1);
        free(resolved);
        if (!fits) {
            DebugLog("[Error]: casepath: folder of \"%s\" is too long, refused\n", given);
            return nullptr;
        }
        break;
    }
    }

    DIR* directory = opendir(data->directory);
    if (!directory)
        return nullptr;
    if (!Skel_FindNextFile(directory, data)) {
        closedir(directory);
        return nullptr;
    }
    return directory;
}

int Skel_FindNextFile(void* handle, SkelFindData* data)
{
    if (!handle || !data)
        return 0;
    DIR* directory = static_cast<DIR*>(handle);
    const size_t suffixLength = strlen(data->suffix);
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        const size_t nameLength = strlen(entry->d_name);
        if (suffixLength > 0 &&
            (nameLength < suffixLength || strcasecmp(entry->d_name + nameLength - suffixLength, data->suffix) != 0))
            continue;

        snprintf(data->fileName, sizeof data->fileName, "%s", entry->d_name);
        snprintf(gJoinedPath, sizeof gJoinedPath, "%s/%s", data->directory, entry->d_name);
        const char* statPath = realpath(gJoinedPath, gRealPath) ? gRealPath : gJoinedPath;
        data->modifiedTime = stat(statPath, &gStatus) == 0 ? static_cast<int64_t>(gStatus.st_mtime) : 0;
        return 1;
    }
    return 0;
}

void Skel_FindClose(void* handle)
{
    if (handle)
        closedir(static_cast<DIR*>(handle));
}
