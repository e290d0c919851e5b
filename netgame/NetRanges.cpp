/*
 * Tests numbers against named ranges, for floats and for unsigned integers counted from 0. A value
 * outside is logged and answered with false, never clamped, so dropping the call or record is left
 * to the caller.
 */
#include "netgame/NetRanges.h"

#include <string>

#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"

void NetRange_LogRefusal(const char* what, const NetRange& range, float value)
{
    // The key joins what and the range's name, so two ranges refused under one what have separate
    // keys.
    const std::string kind = std::string(what) + ": " + range.name;
    CountedLogLine(kind.c_str(), "[Error]: net game: %s: %s of %g outside %g to %g; refused\n", what, range.name,
                   double(value), double(range.min), double(range.max));
}

void NetRange_LogRefusal(const char* what, const NetIntRange& range, uint32_t value)
{
    const std::string kind = std::string(what) + ": " + range.name;
    CountedLogLine(kind.c_str(), "[Error]: net game: %s: %s of %u outside 0 to %u; refused\n", what, range.name, value,
                   range.max);
}

bool NetRange_Check(const char* what, const NetRange& range, float value)
{
    // NaN fails both comparisons in Holds, so it is refused too.
    if (range.Holds(value))
        return true;
    NetRange_LogRefusal(what, range, value);
    return false;
}

bool NetRange_Check(const char* what, const NetIntRange& range, uint32_t value)
{
    if (range.Holds(value))
        return true;
    NetRange_LogRefusal(what, range, value);
    return false;
}
