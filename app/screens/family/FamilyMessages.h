#pragma once
// The family screens' messages on screen 45: the records the server sends (the family
// record, the summary, the members and their details) and the requests the screens send.
// Every record is read strictly: a missing key or a value of another kind refuses it, with
// one log line; counts and amounts below zero refuse it too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Codable.h"

namespace family {

// Names of the notifications the family screens keep each other in step with.
inline constexpr const char* kNewTokensNotification = "newFractionTokensValue";
inline constexpr const char* kNewAdsNotification = "newAdsValue";
inline constexpr const char* kMoveToMainMenuNotification = "moveToMainMenu";

// A value of the object, read only when it is there and of the kind asked for.
template <class V>
std::optional<V> Peek(const codable::Object& o, const std::string& key)
{
    if (!o.has(key))
        return std::nullopt;
    try {
        V v{};
        o.get(key, v);
        return v;
    } catch (const codable::DecodingError&) {
        return std::nullopt;
    }
}

void LogUndecoded(const char* name, const char* error);

// Reads a record with `fill(object, record)`; a record that does not decode is one log line
// and none.
template <class Record, class Fill>
std::optional<Record> FamilyDecode(const std::string& json, const char* name, Fill fill)
{
    try {
        auto o = codable::Object::parse(json);
        Record r;
        fill(o, r);
        return r;
    } catch (const codable::DecodingError& e) {
        LogUndecoded(name, e.what());
        return std::nullopt;
    }
}

// The family record that opens the family screens; every screen's header shows it.
struct MainFamilyModel {
    int64_t b = 0, is = 0, j = 0, k = 0, m = 0;
    std::string n;
    int64_t o = 0, pi = 0;
    std::string pn;
    int64_t y = 0;
    static std::optional<MainFamilyModel> decode(const std::string& json);
};

struct ExitFamilyModel {
    int64_t t = 0, s = 0;
    static std::optional<ExitFamilyModel> decode(const std::string& json);
};

// A menu request or answer: id names the menu page.
struct TID {
    int64_t t = 0, id = 0;
    std::string encode() const;
    static std::optional<TID> decode(const std::string& json);
};

struct LogsFamilyModel {
    int64_t t = 0, id = 0, s = 0;
    static std::optional<LogsFamilyModel> decode(const std::string& json);
};

// The sub-kind of a message: absent, or an integer.
struct S {
    std::optional<int64_t> s;
    static std::optional<S> decode(const std::string& json);
};

// The family summary of the menu; the lists hold (current, maximum) pairs.
struct CaseFamilyModel {
    int64_t am = 0;
    std::vector<int64_t> ug, my, ms, mk, kb, bt, pn;
    int64_t s = 0, r = 0;
    static std::optional<CaseFamilyModel> decode(const std::string& json);
};

struct ModelForTokensBuyFamily {
    int64_t t = 9, s = 1, v = 0;
    std::string encode() const;
};

// One member of the family list; `source` is the member's place in the server's list.
struct ModelForMember {
    std::string nick;
    int64_t status = 0;
    int64_t rank = 0;
    size_t source = 0;
};

// The members of the members page's opening ({"np": nicks, "rs": rank, status, ...}):
// one entry per nickname with both numbers, at most kMaxMembers; none when the message
// does not decode.
inline constexpr size_t kMaxMembers = 1000;
std::optional<std::vector<ModelForMember>> DecodeMembers(const std::string& json);

struct AddInfoAboutMember {
    int64_t s = 0, r = 0, sk = 0, rb = 0;
    std::string rn;
    int64_t rv = 0, rp = 0, m = 0, rk = 0;
    static std::optional<AddInfoAboutMember> decode(const std::string& json);
};

struct ModelForMemberChoice {
    int64_t t = 5, id = 2, s = 1;
    std::string n;
    std::string encode() const;
};

enum class ActionType : int64_t { changeRank = 0, changeReprimand = 1, mute = 2, fire = 3 };
enum class ActionForMemeber : int64_t { minus = 0, plus = 1 };

struct ModelForActionWithMembers {
    int64_t t = 5, id = 2, s = 2, r = 0, k = 0;
    std::string encode() const;
};

struct SafeFamilyModel {
    int64_t t = 5, id = 3, r = 0;
    std::string encode() const;
};

// Which answer settles a request, and which requests an answer settles: "t/", then "id/"
// and "s/" when the message has them ("5/2/1/" for a member's details); the car park's
// and the upgrade's messages (t 2, t 4) have "2/" and "4/" alone. A request is settled by
// an answer whose key begins with the request's.
std::string FamilyAnswerKey(const std::string& json);

// Server text kept to a screen's room (one log line when cut).
inline constexpr size_t kMaxNameBytes = 64;

}  // namespace family
