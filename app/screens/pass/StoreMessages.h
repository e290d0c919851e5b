#pragma once
// The records of the messages the game server sends the store on its screen id after the
// opening one: the first look at every message (its kind `t`) and the store's own kinds
// (purchase result, offer times and gift timer, balances, sold-out and remaining counts).
// Keys are exact; other keys are ignored; a required key must be there with its type, an
// optional one may be missing or null. A record that does not decode is none (one log
// line). docs/store-purchases.md.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Integer lists longer than this are refused: no store holds that many items.
constexpr std::size_t kMaxStoreMessageList = 4096;

struct TypeJSONIncoming {
    int64_t t = 0;
    static std::optional<TypeJSONIncoming> decode(const std::string& json);
};

// t 0: the result of a purchase.
struct BuyingJSONIncoming {
    int64_t t = 0;
    int64_t y = 0;  // 1 succeeded
    std::string m, n;
    std::optional<int64_t> r, s;  // game money, premium currency
    std::optional<int64_t> g;     // the special offer bought
    std::optional<int64_t> id;    // the limited item bought
    std::optional<int64_t> u, k;
    static std::optional<BuyingJSONIncoming> decode(const std::string& json);
};

// t 2: offer times as (internalId, timeLeft) pairs and the gift timer.
struct StockArrayAndPresentUpdateJSONIncoming {
    std::optional<std::vector<int64_t>> s;
    std::optional<int64_t> p;
    int64_t t = 0;
    static std::optional<StockArrayAndPresentUpdateJSONIncoming> decode(const std::string& json);
};

// t 3: the balances; here `r` is the premium currency and `s` the game money.
struct UpdateMoneyJSONIncoming {
    int64_t t = 0;
    std::optional<int64_t> s, r, f, d;
    static std::optional<UpdateMoneyJSONIncoming> decode(const std::string& json);
};

// t 6: a limited item sold out.
struct LimitisZeroJSONIncoming {
    int64_t t = 0;
    int64_t id = 0;
    static std::optional<LimitisZeroJSONIncoming> decode(const std::string& json);
};

// t 7: remaining counts as (internalId, count) pairs.
struct LimitsJSONIncoming {
    int64_t t = 0;
    std::vector<int64_t> b;
    static std::optional<LimitsJSONIncoming> decode(const std::string& json);
};

// t 8: new offer times as (internalId, timeLeft) pairs.
struct NewStockArrayJSONIncoming {
    int64_t t = 0;
    std::vector<int64_t> s;
    static std::optional<NewStockArrayJSONIncoming> decode(const std::string& json);
};
