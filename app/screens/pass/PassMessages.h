#pragma once
// The records of the reward pass's messages, which the game server sends the store on its
// screen id with `t` -1: the section `la` (0 levels, 1 tasks, 2 marathon, 3 rating, 4
// premium offer), the kind `ty` inside sections 0 and 4, and each section's records. Keys
// are exact; a required key must be there with its type; lists are bounded as the store's
// are (StoreMessages.h). A record that does not decode is none (one log line).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace codable {
class Object;
}

struct TypeKestrelPassJSONIncoming {
    int64_t la = 0;
    static std::optional<TypeKestrelPassJSONIncoming> decode(const std::string& json);
};

struct ActivateShowJSONIncoming {
    int64_t ty = 0;
    static std::optional<ActivateShowJSONIncoming> decode(const std::string& json);
};

// The season page.
struct MainKestrelPassJSONIncoming {
    int64_t ty = 0, t = 0;
    int64_t a = 0;  // premium activated
    std::string sn, ln;  // season name, leader's nick
    int64_t lv = 0, td = 0, ec = 0;  // level, seconds to the season's end, points
    int64_t is = 0;  // last standard reward taken
    std::optional<int64_t> ps;  // last premium reward taken
    static std::optional<MainKestrelPassJSONIncoming> decode(const std::string& json);
};

// The answer to a level purchase: s 1 bought, 0 not enough currency.
struct KestrelPassJSONIncoming {
    int64_t t = 0, la = 0, ty = 0, s = 0;
    static std::optional<KestrelPassJSONIncoming> decode(const std::string& json);
};

struct TasksJSONIncoming {
    int64_t t = 0, ty = 0, tm = 0;
    std::vector<int64_t> pi;  // groups of three: task id, task type, progress
    static std::optional<TasksJSONIncoming> decode(const std::string& json);
};

// The answer to a task change: s 1 changed (d the new task), 0 not enough currency.
struct UpdateTaskJSONIncoming {
    int64_t t = 0, la = 0, ty = 0, s = 0;
    std::optional<int64_t> d;
    static std::optional<UpdateTaskJSONIncoming> decode(const std::string& json);
};

struct GetRewardJSONIncoming {
    int64_t t = 0, la = 0, ty = 0;
    int64_t e = 0, l = 0;  // points (0 to 1500), level
    static std::optional<GetRewardJSONIncoming> decode(const std::string& json);
};

struct MaraphonJSONIncoming {
    int64_t tm = 0, mtd = 0, tc = 0, cl = 0, it = 0, la = 0, t = 0, ty = 0;
    static std::optional<MaraphonJSONIncoming> decode(const std::string& json);
};

struct RatingJSONIncoming {
    int64_t ty = 0, t = 0, la = 0, p = 0;
    std::vector<std::string> ns;
    std::vector<int64_t> es;
    static std::optional<RatingJSONIncoming> decode(const std::string& json);
};

struct RatingUpdateJSONIncoming {
    int64_t ty = 0, p = 0;
    static std::optional<RatingUpdateJSONIncoming> decode(const std::string& json);
};

// The answer to a premium activation: s 1 activated, 0 not enough currency.
struct ConfirmActivatePremiumJSONIncoming {
    int64_t ty = 0, s = 0;
    static std::optional<ConfirmActivatePremiumJSONIncoming> decode(const std::string& json);
};

// The premium offer.
// The premium offer's prices (KC; nine digits on its buttons), discount (per cent) and time
// left (seconds; at most 999 days): a record with one outside does not decode.
inline constexpr int64_t kMaxOfferPrice = 999999999;
inline constexpr int64_t kMaxOfferSeconds = 999LL * 86400;
struct ActivateJSONIncoming {
    int64_t a = 0, la = 0, p = 0, pp = 0, t = 0, ty = 0;
    std::optional<int64_t> op, s, th;
    static std::optional<ActivateJSONIncoming> decode(const std::string& json);
};

// What the tasks, marathon and rating sections look at to tell their records apart: a
// key holding an integer, a list of integers or a list of texts.
bool PassKeyHoldsInt(const codable::Object& o, const char* key);
bool PassKeyHoldsIntList(const codable::Object& o, const char* key);
bool PassKeyHoldsTextList(const codable::Object& o, const char* key);
