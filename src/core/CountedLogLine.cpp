/*
 * Each kind of line has a record in one map, updated before deciding whether to write. A first
 * line goes out whole, later ones only when the count meets a threshold that grows tenfold.
 * Flushing empties the map, so a kind's next line counts as its first again.
 */
#include "src/core/CountedLogLine.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

#include "src/core/DebugLog.h"

namespace {

struct CountedKind {
    std::string last;      // the last line, without its newline
    uint32_t count = 0;    // lines since the flush
    uint32_t written = 0;  // the count last written
    uint32_t next = 10;    // the count written next
};

std::map<std::string, CountedKind>& Kinds()
{
    static std::map<std::string, CountedKind> kinds;
    return kinds;
}

void WriteCount(CountedKind& kind)
{
    DebugLog("%s (%u times)\n", kind.last.c_str(), kind.count);
    kind.written = kind.count;
}

}  // namespace

void CountedLogLine(const char* kind, const char* format, ...)
{
    char line[kDebugLogBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    CountedKind& counted = Kinds()[kind ? kind : ""];
    counted.last = line;
    while (!counted.last.empty() && counted.last.back() == '\n')
        counted.last.pop_back();
    if (counted.count < UINT32_MAX)
        ++counted.count;
    if (counted.count == 1) {
        // Passed as an argument, not as the format, so percent signs in the finished text print as
        // they stand.
        DebugLog("%s\n", counted.last.c_str());
        counted.written = 1;
    } else if (counted.count == counted.next) {
        WriteCount(counted);
        // After 1,000,000,000 another factor of ten would overflow 32 bits, so the threshold
        // becomes UINT32_MAX.
        counted.next = counted.next <= UINT32_MAX / 10 ? counted.next * 10 : UINT32_MAX;
    }
}

void CountedLogLine_Flush()
{
    // After 25 lines the count last written is 10, so 25 is written here; after exactly 10,
    // nothing is.
    for (auto& [name, kind] : Kinds())
        if (kind.count > kind.written)
            WriteCount(kind);
    Kinds().clear();
}

uint32_t CountedLogLine_Count(const char* kind)
{
    const auto found = Kinds().find(kind ? kind : "");
    return found == Kinds().end() ? 0 : found->second.count;
}
