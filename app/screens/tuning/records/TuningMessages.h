#pragma once
// The tuning dialog's messages on screen 28: the small records the screens send and
// receive, the send path every tuning screen uses, and the incoming results as the first
// screens decode them. Every key of a record is required when decoding; extra keys are
// ignored. UI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/shell/GUIManager.h"
#include "app/shell/ui/OneFieldMessages.h"

namespace tuning {

using ::R;
using ::T;

// The exit messages {"t":18} and {"t":0}: the shape of T.
struct ModelMenu {
    int64_t t = 0;
    std::string encode() const;
    static std::optional<ModelMenu> decode(const std::string& json);
};

// One number: a part id, a catalogue id or a slider value.
struct Detail {
    int64_t t = 0, d = 0;
    std::string encode() const;
    static std::optional<Detail> decode(const std::string& json);
};

// A selection id (t 21) or the server's flag (t 9).
struct ChoiceModel {
    int64_t t = 0, s = 0;
    std::string encode() const;
    static std::optional<ChoiceModel> decode(const std::string& json);
};

// A colour preview: co is opacity then red, green, blue, in hexadecimal.
struct ColorModel {
    int64_t t = 0;
    std::string co;
    std::string encode() const;
    static std::optional<ColorModel> decode(const std::string& json);
};

struct Vinyl {
    int64_t t = 0;
    std::string v;
    std::string encode() const;
    static std::optional<Vinyl> decode(const std::string& json);
};

struct Sound {
    int64_t t = 0, h = 0;
    std::string encode() const;
    static std::optional<Sound> decode(const std::string& json);
};

struct ColorsArrayTun {
    int64_t t = 0;
    std::vector<std::string> a;
    std::string encode() const;
    static std::optional<ColorsArrayTun> decode(const std::string& json);
};

struct DegreesArrayTun {
    int64_t t = 0;
    std::vector<int64_t> u;
    std::string encode() const;
    static std::optional<DegreesArrayTun> decode(const std::string& json);
};

// A colour purchase: d the colour text, m the selection id.
struct ChangeColorId {
    int64_t t = 0;
    std::string d;
    int64_t m = 0;
    std::string encode() const;
    static std::optional<ChangeColorId> decode(const std::string& json);
};

// A slider purchase: d the setting, m the selection id.
struct OutputRegular {
    int64_t t = 0, d = 0, m = 0;
    std::string encode() const;
    static std::optional<OutputRegular> decode(const std::string& json);
};

struct ResetTuning {
    int64_t t = 0, m = 0, mt = 0;
    std::string encode() const;
    static std::optional<ResetTuning> decode(const std::string& json);
};

struct StockOutput {
    int64_t t = 0, m = 0, mt = -1;
    std::string encode() const;
    static std::optional<StockOutput> decode(const std::string& json);
};

struct P {
    int64_t p = 0;
    std::string encode() const;
    static std::optional<P> decode(const std::string& json);
};

struct ResponseForBuy {
    int64_t p = 0, r = 0;
    std::string encode() const;
    static std::optional<ResponseForBuy> decode(const std::string& json);
};

// The result of t 1 and t 12: s absent or null gives none.
struct S {
    std::optional<int64_t> s;
    std::string encode() const;
    static std::optional<S> decode(const std::string& json);
};

// Sends one record on the sender's id (DIALOG_TUNING for every tuning screen). False,
// with a log line, when it could not be sent (a text without a Windows-1251 form).
bool sendTuningMessage(const std::string& json, GUIManager::GUIID guiId);
template <class Record>
bool sendTuningMessage(const Record& record, GUIManager::GUIID guiId)
{
    return sendTuningMessage(record.encode(), guiId);
}

// The band of actions the native game keeps on the device: never relayed to the server
// while there is a car to tune.
constexpr bool IsDeviceTuningAction(int64_t t) { return t >= 13 && t <= 29; }

// The player's new money of an incoming message: a top-level integer "m", else none.
std::optional<int64_t> IncomingMoney(const std::string& json);

}  // namespace tuning
