#include "app/launcher/LauncherLog.h"

#include <cstdio>
#include <mutex>

namespace launcher {

namespace {
std::mutex gLogMutex;
std::function<void(const std::string&)> gSink;
std::function<void(const std::string&)> gErrorSink;
}  // namespace

namespace {
// Control bytes as \xNN: a zero byte from outside (a file name in a list) would cut the
// line, and a line break would start a line nobody wrote.
std::string LauncherLogPrintable(const std::string& line)
{
    std::string out;
    out.reserve(line.size());
    for (unsigned char c : line) {
        if (c < 0x20 || c == 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
}  // namespace

void LauncherLog(const std::string& text)
{
    const std::string line = LauncherLogPrintable(text);
    std::lock_guard lock(gLogMutex);
    if (gSink) {
        gSink(line);
        return;
    }
    std::printf("[Debug]: %s\n", line.c_str());
    std::fflush(stdout);
}

void LauncherError(const std::string& text)
{
    const std::string line = LauncherLogPrintable(text);
    std::lock_guard lock(gLogMutex);
    if (gErrorSink)
        gErrorSink(line);
    else if (gSink)
        gSink(line);
    else {
        std::printf("[Error]: %s\n", line.c_str());
        std::fflush(stdout);
    }
}

void SetLauncherErrorSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(gLogMutex);
    gErrorSink = std::move(sink);
}

void SetLauncherLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(gLogMutex);
    gSink = std::move(sink);
}

}  // namespace launcher
