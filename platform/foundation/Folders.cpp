/*
 * Picks the app's data folder from the environment or the user's home, creates it with its parents
 * and returns its path. The path comes back even when creation fails, with the failure reported on
 * stderr only.
 */
#include "platform/foundation/Folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

// A variable that is set but empty counts as unset, so the caller falls through to its next
// choice.
const char* NonEmptyEnv(const char* name)
{
    const char* value = getenv(name);
    return value && *value ? value : nullptr;
}

std::string HomeDirectory()
{
    if (const char* home = NonEmptyEnv("HOME"))
        return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        return user->pw_dir;
    return ".";
}

void StripTrailingSlashes(std::string& path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

// mkdir -p; private to the user, as data folders should be.
bool MakeFolders(const std::string& path)
{
    // The search starts at 1 to skip the root slash. For "/a/b" it makes "/a", then "/a/b" once no
    // slash is left.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat status {};
    // EEXIST also comes back when a plain file has the name, so the last part is checked to be a
    // folder.
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string ApplicationSupportDirectory()
{
    std::string folder;
    if (const char* own = NonEmptyEnv("KESTREL_DATA_HOME")) {
        // Taken as it stands: a relative path is accepted and no subfolder is added.
        folder = own;
    } else if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
        folder = std::string(xdg) + "/kestrel-vale";
    } else {
        folder = HomeDirectory() + "/.local/share/kestrel-vale";
    }
    StripTrailingSlashes(folder);
    if (!MakeFolders(folder))
        fprintf(stderr, "[Error]: cannot create the app folder %s: %s\n", folder.c_str(), strerror(errno));
    return folder;
}

}  // namespace foundation
