/*
 * Turns the club's messages from JSON text into records and back, and posts outgoing text to the
 * game. A record goes out through encode, while decode reads one back through the shared
 * DecodeRecord under this area's log tag. Later updates take another path: ClubUpdate::read parses
 * the text once and takes it key by key, so one unusable key costs only itself. The helpers give
 * none for a missing or unusable key, and the receiver then leaves that part of its state alone.
 */
#include "app/screens/computer_club/ComputerClubMessages.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "app/screens/inventory/RecordDecode.h"
#include "app/shell/GamePost.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

namespace computerclub {

namespace {
constexpr const char* kArea = "[ComputerClub]";

bool IsInt64(const nlohmann::json& v)
{
    // The parser stores non-negative integers as unsigned, so an ordinary 5 is tested here.
    // 9223372036854775808, one past the int64 maximum, is refused because reading it as int64_t
    // would change its value.
    if (v.is_number_unsigned())
        return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // Negative integers pass here; a number written with a fraction, such as 3.0, is a float and
    // does not.
    return v.is_number_integer();
}

// An array of integers, or none when the value is anything else (one bad entry spoils it).
std::optional<std::vector<int64_t>> Integers(const nlohmann::json& o, const char* key)
{
    auto it = o.find(key);
    // A missing key is normal in an update, so it gives none without a log line.
    if (it == o.end())
        return std::nullopt;
    if (!it->is_array()) {
        DebugLog("[ComputerClub] update: \"%s\" is not an array, skipped\n", key);
        return std::nullopt;
    }
    std::vector<int64_t> out;
    out.reserve(it->size());
    for (const auto& v : *it) {
        if (!IsInt64(v)) {
            DebugLog("[ComputerClub] update: \"%s\" holds a non-integer, skipped\n", key);
            return std::nullopt;
        }
        out.push_back(v.get<int64_t>());
    }
    return out;
}

// An array of any values, each as the text the charts show (a string as itself, anything
// else as its JSON text, so a number reads as its digits).
std::optional<std::vector<std::string>> Texts(const nlohmann::json& o, const std::string& key)
{
    auto it = o.find(key);
    if (it == o.end())
        return std::nullopt;
    if (!it->is_array()) {
        DebugLog("[ComputerClub] update: \"%s\" is not an array, skipped\n", key.c_str());
        return std::nullopt;
    }
    std::vector<std::string> out;
    out.reserve(it->size());
    // No entry is dropped, whatever its kind: names and wins pair up by position, and a gap would
    // shift every later pair.
    for (const auto& v : *it)
        out.push_back(v.is_string() ? v.get<std::string>() : v.dump());
    return out;
}
}  // namespace

std::string ComputereClubJSON::encode() const { return codable::Writer().set("ps", ps).set("yn", yn).str(); }

std::optional<ComputereClubJSON> ComputereClubJSON::decode(const std::string& json)
{
    return inventory::DecodeRecord<ComputereClubJSON>(json, kArea, "ComputereClubJSON",
                                         [](const codable::Object& o, ComputereClubJSON& r) {
                                             o.get("ps", r.ps);
                                             o.get("yn", r.yn);
                                         });
}

std::string JoinLobbyJSON::encode() const { return codable::Writer().set("t", t).set("g", g).str(); }

std::optional<JoinLobbyJSON> JoinLobbyJSON::decode(const std::string& json)
{
    return inventory::DecodeRecord<JoinLobbyJSON>(json, kArea, "JoinLobbyJSON", [](const codable::Object& o, JoinLobbyJSON& r) {
        o.get("t", r.t);
        o.get("g", r.g);
    });
}

std::string LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON::encode() const { return codable::Writer().set("t", t).str(); }

std::optional<LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON> LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON::decode(
    const std::string& json)
{
    return inventory::DecodeRecord<LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON>(
        json, kArea, "LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON",
        [](const codable::Object& o, LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON& r) { o.get("t", r.t); });
}

ClubUpdate ClubUpdate::read(const std::string& json)
{
    ClubUpdate u;
    // With exceptions off, malformed text yields a discarded value, which is no object either, so
    // the test below covers both cases.
    const auto o = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!o.is_object()) {
        DebugLog("[ComputerClub] update: not a JSON object, ignored\n");
        return u;
    }
    u.pa = Integers(o, "pa");
    u.yt = Integers(o, "yt");
    u.yg = Integers(o, "yg");
    // Reads "t0" to "t5", which are separate keys from the plain "t" below.
    for (int i = 0; i < kGameCount; ++i)
        u.tops[i] = Texts(o, "t" + std::to_string(i));
    if (auto it = o.find("t"); it != o.end()) {
        if (IsInt64(*it))
            u.t = it->get<int64_t>();
        else
            DebugLog("[ComputerClub] update: \"t\" is not an integer, skipped\n");
    }
    // An empty t compares unequal to 1. The join can still be none here, so the receiver has to
    // test it.
    if (u.t == 1)
        u.join = JoinLobbyJSON::decode(json);
    return u;
}

void Send(const std::string& json) { PostJsonToGame(kClubId, json); }

}  // namespace computerclub
