#include "app/screens/pause/PauseSettingsRecord.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/ui/UserDefaults.h"

namespace {

using nlohmann::json;

std::function<std::string()>& recordSource()
{
    static std::function<std::string()> source;
    return source;
}

// Numbers convert only when exact in the target type (2.0 is the integer 2, 2.5 is none);
// a Boolean reads as 1 or 0 where an integer is asked for.
std::optional<int64_t> exactInteger(const json& v, int64_t lo, int64_t hi)
{
    int64_t n = 0;
    if (v.is_boolean()) {
        n = v.get<bool>() ? 1 : 0;
    } else if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(hi))
            return std::nullopt;
        n = v.get<int64_t>();
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d || d < static_cast<double>(lo) || d > static_cast<double>(hi))
            return std::nullopt;
        n = static_cast<int64_t>(d);
    } else {
        return std::nullopt;
    }
    if (n < lo || n > hi)
        return std::nullopt;
    return n;
}

std::optional<int64_t> int32Entry(const json& d, const char* key)
{
    auto it = d.find(key);
    if (it == d.end())
        return std::nullopt;
    return exactInteger(*it, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

std::optional<int64_t> int64Entry(const json& d, const char* key)
{
    auto it = d.find(key);
    if (it == d.end())
        return std::nullopt;
    return exactInteger(*it, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

// A Boolean, or the numbers 0 and 1 (the stored form of a Boolean).
std::optional<bool> boolEntry(const json& d, const char* key)
{
    auto it = d.find(key);
    if (it == d.end())
        return std::nullopt;
    if (it->is_boolean())
        return it->get<bool>();
    if (auto n = exactInteger(*it, 0, 1); n && !it->is_boolean())
        return *n == 1;
    return std::nullopt;
}

// Single-precision entries are written as decimal text of the float, which reads back
// as a nearby double: any finite number in float range is taken.
std::optional<float> floatEntry(const json& d, const char* key)
{
    auto it = d.find(key);
    if (it == d.end() || !it->is_number())
        return std::nullopt;
    double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(v);
}

json defaultRecord()
{
    return json{{"res", 100},      {"water", 1},       {"refl", 0},          {"shad", 0},
                {"dd", 1},         {"effect", 1},      {"fps", 30},          {"ssaa", 0},
                {"carcontrols", 0}, {"joysens", 1.0f}, {"camSensX", 1.0f},   {"camSensY", 1.0f},
                {"lookBehind", 1}, {"speakervol", 100}, {"mutemicro", 5},    {"showspeakers", 1},
                {"showvoicechat", 0}};
}

std::optional<json> storedRecord()
{
    auto text = ui::UserDefaults::standard().jsonValue("settings");
    if (!text)
        return std::nullopt;
    json d = json::parse(*text, nullptr, false);
    if (!d.is_object())
        return std::nullopt;
    auto refl = int32Entry(d, "reflection");
    auto shad = int32Entry(d, "shadowQuality");
    auto dd = int32Entry(d, "farOfDrawing");
    auto effect = int32Entry(d, "effectQuality");
    auto water = int32Entry(d, "waterQuality");
    auto fps = int32Entry(d, "fps");
    auto fxaa = boolEntry(d, "fxaa");
    auto control = int32Entry(d, "control");
    auto joysens = floatEntry(d, "joysens");
    auto camX = floatEntry(d, "camSensX");
    auto camY = floatEntry(d, "camSensY");
    auto backView = int64Entry(d, "backView");
    auto speakervol = int64Entry(d, "speakervol");
    auto mutemicro = int64Entry(d, "mutemicro");
    auto showspeakers = boolEntry(d, "showspeakers");
    auto showvoicechat = boolEntry(d, "showvoicechat");
    if (!refl || !shad || !dd || !effect || !water || !fps || !fxaa || !control || !joysens || !camX || !camY ||
        !backView || !speakervol || !mutemicro || !showspeakers || !showvoicechat)
        return std::nullopt;
    return json{{"res", 100},
                {"water", *water},
                {"refl", *refl},
                {"shad", *shad},
                {"dd", *dd},
                {"effect", *effect},
                {"fps", *fps},
                {"ssaa", *fxaa ? 1 : 0},
                {"carcontrols", *control},
                {"joysens", *joysens},
                {"camSensX", *camX},
                {"camSensY", *camY},
                {"lookBehind", *backView},
                {"speakervol", *speakervol},
                {"mutemicro", *mutemicro},
                {"showspeakers", *showspeakers ? 1 : 0},
                {"showvoicechat", *showvoicechat ? 1 : 0}};
}

}  // namespace

std::string PauseSettingsRecordJson()
{
    if (recordSource())
        return recordSource()();
    // No partial record: one unusable entry gives the defaults for every key.
    return storedRecord().value_or(defaultRecord()).dump();
}

void SetPauseSettingsRecordSource(std::function<std::string()> source) { recordSource() = std::move(source); }
