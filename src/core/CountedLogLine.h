#pragma once
// Log lines that can come in floods (a server refusing the same way again and again): the
// first line of a kind is written as it comes, the repeats are counted. The count is
// written as the kind's last line with " (N times)" before its newline when N reaches 10,
// 100, 1000 and so on, and once more, when it has grown since, by CountedLogLine_Flush.
// Main thread, like the log.

#include <cstdint>

// kind names the refusal (e.g. "vehicle pool full"); lines of one kind are counted together
// whatever their numbers say. The format is DebugLog's.
void CountedLogLine(const char* kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes each count not yet written and forgets the kinds (the net game's end).
void CountedLogLine_Flush();
// How many lines of the kind came since the last flush.
uint32_t CountedLogLine_Count(const char* kind);
