#pragma once
// The native log: one printf-style function writing to standard output, and the
// assert reporter that logs and lets the caller go on. Callers write the prefix
// ("[Debug]: ", "[Error]: ", "[DBG-2]: ") and the final newline themselves.

#include <cstdint>

enum { kDebugLogBufferSize = 512, kDebugStringCount = 15, kDebugStringLength = 80 };

// Formats into the shared 512-byte buffer (cut at its size), prints it and copies it
// into the recent-lines ring. Returns the buffer; valid until the next call.
const char* DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs "[DBG-2]: [file.function:line]: message\n".
void DebugLogWithLocation(const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Logs the failed assertion and returns: the caller repairs its state and goes on.
void AssertFailed(const char* expression, const char* file, int line, const char* function);

void DebugStrings_Clear();
// Recent-lines ring: line i (0..14), and the slot the next line goes to.
const char* DebugStrings_Get(int index);
int16_t DebugStrings_NextIndex();

// Where the log goes; standard output unless a test redirects it. Not thread-safe,
// like the log itself: set it before other threads log.
using DebugLogSink = void (*)(const char* text);
void DebugLog_SetSink(DebugLogSink sink);

#define GAME_ASSERT(expr) \
    ((expr) ? (void)0 : AssertFailed(#expr, __FILE__, __LINE__, __func__))
