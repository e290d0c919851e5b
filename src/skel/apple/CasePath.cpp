#include "src/skel/apple/CasePath.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <dirent.h>
#include <sys/stat.h>

#include "src/core/DebugLog.h"
#include "src/skel/apple/AppBridge.h"

namespace {

enum { kCasePathSize = 1024, kFullPathSize = kSkelDataDirSize + kCasePathSize + 2 };

// Ends with '/' unless empty. Set at start-up (and by tests) before any file is opened.
char gDataDir[kSkelDataDirSize];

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

// Every buffer the resolver works in lives on the caller's stack: the streaming reader,
// the audio loaders and mainThread resolve paths at the same time.
struct CaseWork {
    char given[kCasePathSize];
    char corrected[kCasePathSize];
    char open[kFullPathSize];
};

DIR* OpenUnderDataDir(const char* root, char (&full)[kFullPathSize], const char* relative)
{
    full[0] = '\0';
    if (!Append(full, sizeof full, root) || !Append(full, sizeof full, relative))
        return nullptr;
    return opendir(full);
}

// True when full, once every link in it is followed, still lies inside the data folder
// dataFolder. A path that does not exist yet is judged by the deepest folder of it that
// does; a dangling link is refused, since opening it for writing would create its target.
bool InsideDataFolder(const char* dataFolder, const char* full)
{
    char root[PATH_MAX];
    if (!realpath(dataFolder, root))
        return false;
    char probe[kFullPathSize];
    snprintf(probe, sizeof probe, "%s", full);
    char target[PATH_MAX];
    while (!realpath(probe, target)) {
        const int error = errno;
        struct stat status;
        if ((error != ENOENT && error != ENOTDIR) || lstat(probe, &status) == 0)
            return false;  // a dangling link, a loop or no access
        char* slash = strrchr(probe, '/');
        if (!slash || slash == probe)
            return false;
        *slash = '\0';
    }
    const size_t rootLength = strlen(root);
    if (strncmp(target, root, rootLength) != 0)
        return false;
    return target[rootLength] == '\0' || target[rootLength] == '/' || (rootLength == 1 && root[0] == '/');
}

// The resolver behind CasePath_Resolve, under the data folder root (ending with '/');
// Refused tells the openers not to fall back to the path as written.
CaseStatus ResolveCase(const char* root, const char* path, bool onlyIfMissing, char** result)
{
    *result = nullptr;
    if (!path)
        return CaseStatus::NotNeeded;
    // Without a data folder there is nothing to keep paths inside.
    if (root[0] == '\0') {
        DebugLog("[Error]: casepath: no data folder, \"%s\" refused\n", path);
        return CaseStatus::Refused;
    }
    if (strnlen(root, kSkelDataDirSize) >= kSkelDataDirSize) {
        DebugLog("[Error]: casepath: data folder of \"%s\" is too long, refused\n", path);
        return CaseStatus::Refused;
    }
    const size_t givenLength = strlen(path);
    if (givenLength >= kCasePathSize) {
        DebugLog("[Error]: casepath: path of %zu chars is too long, refused\n", givenLength);
        return CaseStatus::Refused;
    }
    CaseWork work;
    char* given = work.given;
    memcpy(given, path, givenLength + 1);
    size_t length = givenLength;
    while (length > 0 && isspace(static_cast<unsigned char>(given[length - 1])))
        given[--length] = '\0';

    // Paths come from data files: none may reach outside the data folder.
    if (ClimbsOut(given)) {
        DebugLog("[Error]: casepath: \"%s\" leads out of the data folder, refused\n", path);
        return CaseStatus::Refused;
    }
    // "Exists as written" means under the data folder: the working directory of the
    // process is no place to look for game files.
    if (onlyIfMissing) {
        work.open[0] = '\0';
        struct stat status;
        if (Append(work.open, sizeof work.open, root) && Append(work.open, sizeof work.open, given) &&
            stat(work.open, &status) == 0) {
            if (!InsideDataFolder(root, work.open)) {
                DebugLog("[Error]: casepath: \"%s\" is a link out of the data folder, refused\n", path);
                return CaseStatus::Refused;
            }
            return CaseStatus::NotNeeded;
        }
    }

    DIR* directory = OpenUnderDataDir(root, work.open, IsSeparator(given[0]) ? "/" : ".");
    if (!directory)
        return CaseStatus::NotNeeded;

    char* corrected = work.corrected;
    corrected[0] = '\0';
    bool found = true;
    bool first = true;
    bool fits = true;
    char* p = given;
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
            fits = Append(corrected, kCasePathSize, "/");
        first = false;
        if (!found || !directory) {
            fits = fits && Append(corrected, kCasePathSize, component);
        } else {
            const dirent* entry = nullptr;
            while ((entry = readdir(directory)) != nullptr) {
                if (strcasecmp(entry->d_name, component) == 0)
                    break;
            }
            if (entry) {
                fits = fits && Append(corrected, kCasePathSize, entry->d_name);
                closedir(directory);
                directory = fits ? OpenUnderDataDir(root, work.open, corrected) : nullptr;
            } else {
                DebugLog("[Debug]: casepath couldn't find dir/file \"%s\", full path was %s\n", component,
                         path);
                fits = fits && Append(corrected, kCasePathSize, component);
                found = false;
            }
        }
        *p = saved;
    }
    if (directory)
        closedir(directory);

    if (fits && length > 0 && IsSeparator(given[length - 1]))
        fits = Append(corrected, kCasePathSize, "/");
    if (!fits) {
        DebugLog("[Error]: casepath: corrected path of \"%s\" is too long, refused\n", path);
        return CaseStatus::Refused;
    }

    const size_t correctedLength = strlen(corrected);
    if (correctedLength > givenLength + 2)
        printf("\n\ncasepath: Corrected path length is longer then original+2:\n\tOriginal: %s (%zu chars)\n"
               "\tCorrected: %s (%zu chars)\n\n",
               path, givenLength, corrected, correctedLength);

    const size_t dirLength = strlen(root);
    char* out = static_cast<char*>(malloc(dirLength + correctedLength + 1));
    if (!out)
        return CaseStatus::NotNeeded;
    memcpy(out, root, dirLength);
    memcpy(out + dirLength, corrected, correctedLength + 1);
    // Links inside the data folder are fine; one that leads out of it is not.
    if (!InsideDataFolder(root, out)) {
        DebugLog("[Error]: casepath: \"%s\" is a link out of the data folder, refused\n", path);
        free(out);
        return CaseStatus::Refused;
    }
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
    ResolveCase(gDataDir, path, onlyIfMissing, &result);
    return result;
}

namespace {

char* CasePathToOpenUnder(const char* root, const char* path, bool onlyIfMissing)
{
    char* resolved = nullptr;
    switch (ResolveCase(root, path, onlyIfMissing, &resolved)) {
    case CaseStatus::Refused: return nullptr;
    case CaseStatus::Resolved: return resolved;
    case CaseStatus::NotNeeded: break;
    }
    // As written, but always under the data folder.
    if (!path)
        return nullptr;
    char full[kFullPathSize] = "";
    if (!Append(full, sizeof full, root) || !Append(full, sizeof full, path))
        return nullptr;
    return strdup(full);
}

}  // namespace

char* CasePath_PathToOpen(const char* path, bool onlyIfMissing) { return CasePathToOpenUnder(gDataDir, path, onlyIfMissing); }

char* CasePath_SettingsFileToOpen(const char* path)
{
    // The app's data folder as it names it now, with the '/' it always ends in.
    char root[kSkelDataDirSize];
    const char* folder = GetGameFilePath("");
    if (!folder || snprintf(root, sizeof root, "%s", folder) >= static_cast<int>(sizeof root)) {
        DebugLog("[Error]: casepath: data folder of \"%s\" is too long, refused\n", path ? path : "");
        return nullptr;
    }
    return CasePathToOpenUnder(root, path, true);
}

FILE* CasePath_Open(const char* path, const char* mode)
{
    char* full = CasePath_PathToOpen(path, true);
    if (!full)
        return nullptr;
    FILE* file = fopen(full, mode);
    free(full);
    return file;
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
    switch (ResolveCase(gDataDir, given, true, &resolved)) {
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

        char joined[sizeof data->directory + sizeof data->fileName + 2];
        snprintf(joined, sizeof joined, "%s/%s", data->directory, entry->d_name);
        // A link that leads out of the data folder is not one of its files.
        if (entry->d_type != DT_REG && !InsideDataFolder(gDataDir, joined))
            continue;
        snprintf(data->fileName, sizeof data->fileName, "%s", entry->d_name);
        char real[PATH_MAX];
        const char* statPath = realpath(joined, real) ? real : joined;
        struct stat status;
        data->modifiedTime = stat(statPath, &status) == 0 ? static_cast<int64_t>(status.st_mtime) : 0;
        return 1;
    }
    return 0;
}

void Skel_FindClose(void* handle)
{
    if (handle)
        closedir(static_cast<DIR*>(handle));
}
