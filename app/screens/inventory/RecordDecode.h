// The one way the inventory, trade and storage screens read a server record: fill runs on
// the parsed object (the router's, when the record is the message it is handing on); a
// record that does not decode is one log line and none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/GUIManager.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

namespace inventory {

// A weight, a sum of money or a piece count from the server below its least sensible value
// (0 for weights and money, 1 for pieces) fails the record it is read for.
inline void RequireAtLeast(int64_t value, int64_t least, const char* key)
{
    if (value < least)
        throw codable::DecodingError(std::string("\"") + key + "\" is " + std::to_string(value) + ", below " +
                                     std::to_string(least));
}
inline void RequireAtLeast(const std::optional<int64_t>& value, int64_t least, const char* key)
{
    if (value)
        RequireAtLeast(*value, least, key);
}

// A price, percentage, time or count from the server outside least..most fails the record.
inline void RequireWithin(int64_t value, int64_t least, int64_t most, const char* key)
{
    if (value < least || value > most)
        throw codable::DecodingError(std::string("\"") + key + "\" is " + std::to_string(value) + ", outside " +
                                     std::to_string(least) + " to " + std::to_string(most));
}
inline void RequireWithin(const std::optional<int64_t>& value, int64_t least, int64_t most, const char* key)
{
    if (value)
        RequireWithin(*value, least, most, key);
}

// `area` heads the log line ("[Trade]"), `name` names the record.
template <class R, class Fill>
std::optional<R> DecodeRecord(const std::string& json, const char* area, const char* name, Fill fill)
{
    try {
        auto o = GUIManager::parsedMessage(json);
        R r;
        fill(o, r);
        return r;
    } catch (const codable::DecodingError& e) {
        DebugLog("%s %s does not decode: %s\n", area, name, e.what());
        return std::nullopt;
    }
}

}  // namespace inventory
