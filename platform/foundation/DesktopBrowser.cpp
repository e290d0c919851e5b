// Opening web pages in the desktop's browser (see DesktopBrowser.h).

#include "platform/foundation/DesktopBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <mutex>
#include <vector>

extern char** environ;

namespace foundation {

namespace {

// Guards both the opener and the list of started processes. It is not recursive, so a function
// holding it must not call another that takes it.
std::mutex& OpenerMutex()
{
    static std::mutex m;
    return m;
}

std::function<bool(const std::string&)>& Opener()
{
    static std::function<bool(const std::string&)> opener;
    return opener;
}

// xdg-open hands the page to the browser and ends: the openers started earlier are
// collected at the next start, with no thread left waiting for them.
std::vector<pid_t>& Openers()
{
    static std::vector<pid_t> pids;
    return pids;
}

bool StartXdgOpen(const std::string& url)
{
    std::lock_guard lock(OpenerMutex());
    std::vector<pid_t>& started = Openers();
    // With WNOHANG, waitpid gives 0 while the child still runs, its pid once it has ended and -1
    // on an error. Everything but 0 leaves the list, so ended children do not pile up as zombies.
    started.erase(std::remove_if(started.begin(), started.end(),
                                 [](pid_t pid) {
                                     int status = 0;
                                     return waitpid(pid, &status, WNOHANG) != 0;
                                 }),
                  started.end());
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    // posix_spawnp returns an error number rather than setting errno, so anything but 0 means no
    // child to record.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;
    started.push_back(pid);
    return true;
}

}  // namespace

bool IsOpenableWebAddress(const std::string& url)
{
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!web || url.size() > 8192)
        return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

bool OpenInDesktopBrowser(const std::string& url)
{
    if (!IsOpenableWebAddress(url))
        return false;
    std::function<bool(const std::string&)> opener;
    {
        // The opener is copied under the lock and called after its release. StartXdgOpen takes the
        // same mutex, so keeping it held here would deadlock.
        std::lock_guard lock(OpenerMutex());
        opener = Opener();
    }
    return opener ? opener(url) : StartXdgOpen(url);
}

void SetDesktopBrowserOpener(std::function<bool(const std::string& url)> opener)
{
    std::lock_guard lock(OpenerMutex());
    Opener() = std::move(opener);
}

}  // namespace foundation
