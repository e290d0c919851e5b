#include "app/launcher/LauncherLog.h"

#include <cstdio>
#include <mutex>

namespace launcher {

namespace {
std::mutex gLogMutex;
std::function<void(const std::string&)> gSink;
}  // namespace

void LauncherLog(const std::string& line)
{
    std::lock_guard lock(gLogMutex);
    if (gSink) {
        gSink(line);
        return;
    }
    std::printf("[Debug]: %s\n", line.c_str());
    std::fflush(stdout);
}

void SetLauncherLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(gLogMutex);
    gSink = std::move(sink);
}

}  // namespace launcher
