#include "src/core/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

char gLogBuffer[kDebugLogBufferSize];
char gDebugStrings[kDebugStringCount][kDebugStringLength];
int16_t gDebugStringIndex = 0;
DebugLogSink gSink = nullptr;

// The buffer is shared as the callers expect; the lock only keeps lines from
// other threads (network, loaders) from tearing each other while they are built.
// Made on first use and never destroyed: static constructors and destructors in
// other files, and threads still running at exit, may log.
std::recursive_mutex& LogMutex()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

// What snprintf(to, size, "%s", from) writes, without the formatting machinery.
void CopyTruncated(char* to, size_t size, const char* from)
{
    const size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

const char* LogFormatted(const char* format, va_list args)
{
    std::lock_guard<std::recursive_mutex> lock(LogMutex());
    // A line without conversions is copied as it stands: some are logged once per entity
    // a frame (the render list's "run out of space").
    if (!std::strchr(format, '%'))
        CopyTruncated(gLogBuffer, sizeof gLogBuffer, format);
    else if (vsnprintf(gLogBuffer, sizeof gLogBuffer, format, args) < 0)
        gLogBuffer[0] = '\0';  // a format error leaves the buffer undefined
    if (gSink)
        gSink(gLogBuffer);
    else {
        printf("%s", gLogBuffer);
        fflush(stdout);
    }
    CopyTruncated(gDebugStrings[gDebugStringIndex], kDebugStringLength, gLogBuffer);
    gDebugStringIndex = static_cast<int16_t>((gDebugStringIndex + 1) % kDebugStringCount);
    return gLogBuffer;
}

}  // namespace

const char* DebugLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* out = LogFormatted(format, args);
    va_end(args);
    return out;
}

void DebugLogWithLocation(const char* file, int line, const char* function, const char* format, ...)
{
    char message[kDebugLogBufferSize];
    va_list args;
    va_start(args, format);
    if (vsnprintf(message, sizeof message, format, args) < 0)
        message[0] = '\0';
    va_end(args);
    static thread_local char located[8192];
    snprintf(located, sizeof located, "[%s.%s:%d]: %s", file, function, line, message);
    DebugLog("[DBG-2]: %s\n", located);
}

void AssertFailed(const char* expression, const char* file, int line, const char* function)
{
    DebugLog("[Debug]: \nASSERT FAILED\n\tFile: %s\n\tLine: %d\n\tFunction: %s\n\tExpression: %s\n",
             file, line, function, expression);
}

void DebugStrings_Clear()
{
    std::lock_guard<std::recursive_mutex> lock(LogMutex());
    gDebugStringIndex = 0;
}

const char* DebugStrings_Get(int index)
{
    if (index < 0 || index >= kDebugStringCount)
        return "";
    return gDebugStrings[index];
}

int16_t DebugStrings_NextIndex()
{
    std::lock_guard<std::recursive_mutex> lock(LogMutex());
    return gDebugStringIndex;
}

void DebugLog_SetSink(DebugLogSink sink)
{
    std::lock_guard<std::recursive_mutex> lock(LogMutex());
    gSink = sink;
}
