// The settings store.
//   1. the record and its JSON
//   2. the stored dictionary: writing
//   3. the stored dictionary: reading it into the record
#include "app/screens/settings/Settings.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/ui/Codable.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"

// Converts the settings between three forms: the dictionary kept in the user defaults, the
// Settings record, and the JSON text in Windows-1251. StoredSettings::store writes the dictionary,
// ReadStoredSettings turns it into a record or rejects it as a whole, and CurrentSettingsText
// encodes that record or returns this fixed text. Dictionary and record use different keys for
// many values, such as shadowQuality and shad, so a new setting has to be added to writer(),
// store() and the reader alike.
const char kDefaultSettingsText[] =
    "{\"dd\":1,\"res\":100,\"ssaa\":false,\"effect\":1,\"refl\":0,\"fps\":30,\"shad\":0,\"carcontrols\":0,"
    "\"water\":1,\"joysens\":1.0,\"camSensX\":1.0,\"camSensY\":1.0,\"lookBehind\":1, \"speakervol\":100, "
    "\"mutemicro\":5,\"showspeakers\":true,\"showvoicechat\":false}";

namespace {

// The float as the double of its shortest decimal text, so that 0.3f is written 0.3
// and not 0.30000001192092896.
double SettingsShortestDouble(float value)
{
    char text[64];
    // to_chars writes no terminator, so one byte is held back for the zero that strtod needs.
    const auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

}  // namespace

// ---- 1. the record and its JSON ----

codable::Writer Settings::writer() const
{
    codable::Writer w;
    // The three sensitivities are floats and pass through the shortest-text conversion; written
    // directly, 0.7 would come out as 0.699999988.
    w.set("res", res)
        .set("water", water)
        .set("refl", refl)
        .set("shad", shad)
        .set("dd", dd)
        .set("effect", effect)
        .set("fps", fps)
        .set("ssaa", ssaa)
        .set("carcontrols", carcontrols)
        .set("joysens", SettingsShortestDouble(joysens))
        .set("camSensX", SettingsShortestDouble(camSensX))
        .set("camSensY", SettingsShortestDouble(camSensY))
        .set("lookBehind", lookBehind)
        .set("speakervol", speakervol)
        .set("mutemicro", mutemicro)
        .set("showspeakers", showspeakers)
        .set("showvoicechat", showvoicechat);
    return w;
}

std::string Settings::encode() const { return writer().str(); }

float RoundToTenth(double value)
{
    // std::round rounds halves away from zero; the nudge keeps 0.25 (stored as
    // 0.2499999...) on the side a person reading the slider expects.
    const double scaled = value * 10.0;
    // The nudge takes the sign of the value, so it pushes away from zero on both sides: 1.26
    // becomes 12.6, then 13, then 1.3, and -1.26 becomes -1.3.
    const double nudged = scaled + std::copysign(1e-9, scaled);
    return static_cast<float>(std::round(nudged) / 10.0);
}

// Does no rounding itself: it prints the shortest text of the float, so 1.27 would stay "1.27".
// Callers pass a value from RoundToTenth to get one decimal.
std::string OneDecimalText(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<float>(value));
    std::string out(text, result.ptr);
    // A whole number comes out of to_chars without a point, so 1 becomes "1.0". The test for e
    // keeps the suffix off exponent forms such as "1e+10".
    if (out.find_first_of(".e") == std::string::npos)
        out += ".0";
    return out;
}

// ---- 2. writing ----

void StoredSettings::store() const
{
    // Cuts the fraction instead of rounding, so a frame rate of 59.9 is stored as 59, the number
    // its label shows.
    const auto whole = [](double v) { return static_cast<int64_t>(std::trunc(v)); };
    const auto tenth = [](double v) { return SettingsShortestDouble(RoundToTenth(v)); };
    codable::Writer w;
    // The last four entries repeat usersVolume, microOff, displayUsers and voiceChat under the
    // record's names. ReadStoredSettings looks for those names, so they cannot be dropped as
    // duplicates.
    w.set("shadowQuality", whole(shadowQuality))
        .set("farOfDrawing", whole(farOfDrawing))
        .set("reflection", whole(reflection))
        .set("effectQuality", whole(effectQuality))
        .set("waterQuality", whole(waterQuality))
        .set("fps", whole(fps))
        .set("fxaa", fxaa)
        .set("volume", whole(volume))
        .set("usersVolume", whole(usersVolume))
        .set("microOff", whole(microOff))
        .set("displayUsers", displayUsers)
        .set("voiceChat", voiceChat)
        .set("backView", backView)
        .set("control", control)
        .set("joysens", tenth(joysens))
        .set("camSensX", tenth(camSensX))
        .set("camSensY", tenth(camSensY))
        .set("speakervol", whole(usersVolume))
        .set("mutemicro", whole(microOff))
        .set("showspeakers", displayUsers)
        .set("showvoicechat", voiceChat);
    ui::UserDefaults::standard().setJSON(kSettingsDefaultsKey, w.str());
}

// ---- 3. reading ----

namespace {

using json = nlohmann::json;

// Conversions as the platform's number bridging: a value converts only when it is
// exact in the target type; Booleans are the numbers 0 and 1.
template <class Int>
bool SettingsReadInt(const json& v, Int* out)
{
    // The JSON library does not count Booleans as numbers, so they need a branch of their own.
    if (v.is_boolean()) {
        *out = v.get<bool>() ? 1 : 0;
        return true;
    }
    if (v.is_number_integer()) {
        // Parsed numbers without a minus sign are held unsigned. They are compared as uint64_t,
        // because reading one above the int64_t range as signed would wrap it to a negative.
        // 3000000000 fails for int32_t and passes for int64_t.
        if (v.is_number_unsigned()) {
            const auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<Int>::max()))
                return false;
            *out = static_cast<Int>(u);
            return true;
        }
        const auto i = v.get<int64_t>();
        if (i < std::numeric_limits<Int>::min() || i > std::numeric_limits<Int>::max())
            return false;
        *out = static_cast<Int>(i);
        return true;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The upper limit is the negated minimum, 2^31 or 2^63, which a double holds exactly; the
        // maximum of int64_t would round up to 2^63 and let that value through. 30.0 reads as 30,
        // 30.5 fails.
        if (!std::isfinite(d) || d != std::trunc(d) || d < static_cast<double>(std::numeric_limits<Int>::min()) ||
            d >= -static_cast<double>(std::numeric_limits<Int>::min()))
            return false;
        *out = static_cast<Int>(d);
        return true;
    }
    return false;
}

bool SettingsReadBool(const json& v, bool* out)
{
    if (v.is_boolean()) {
        *out = v.get<bool>();
        return true;
    }
    // Goes through the integer reader, so 1 and 1.0 both give true, while 2 or 0.5 fails.
    int64_t i = 0;
    if (!v.is_number() || !SettingsReadInt(v, &i) || (i != 0 && i != 1))
        return false;
    *out = i == 1;
    return true;
}

// Stored sensitivities went through a float already; any finite value in the float's
// range reads, to the nearest float.
bool SettingsReadFloat(const json& v, float* out)
{
    if (v.is_boolean()) {
        *out = v.get<bool>() ? 1.0f : 0.0f;
        return true;
    }
    if (!v.is_number())
        return false;
    const double d = v.get<double>();
    // Checked before the cast, since converting a double beyond the float's range is undefined in
    // C++. A stored integer 1 arrives here as 1.0.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    *out = static_cast<float>(d);
    return true;
}

}  // namespace

std::optional<Settings> ReadStoredSettings()
{
    const auto stored = ui::UserDefaults::standard().jsonValue(kSettingsDefaultsKey);
    // Nothing stored is an ordinary state and is not logged, unlike the failures below.
    if (!stored)
        return std::nullopt;
    // With exceptions switched off, malformed text gives a discarded value, which the next test
    // catches together with arrays and plain values.
    const json dict = json::parse(*stored, nullptr, false);
    if (dict.is_discarded() || !dict.is_object()) {
        DebugLog("[Error]: settings: the stored settings are not a dictionary; the defaults are used\n");
        return std::nullopt;
    }
    Settings s;
    bool fxaa = false, showspeakers = false, showvoicechat = false;
    const char* failed = nullptr;
    // Reads one entry unless an earlier one failed, so failed names the first bad key. A missing
    // key counts as bad: an entry added to this list makes dictionaries saved without it fall back
    // to the defaults. Keys that are not asked for are ignored.
    const auto entry = [&](const char* key, auto reader, auto* out) {
        if (failed)
            return;
        const auto it = dict.find(key);
        if (it == dict.end() || !reader(*it, out))
            failed = key;
    };
    // The readers are wrapped because a function template cannot itself be passed as the reader
    // argument; each wrapper also fixes the target type and thereby its range.
    const auto i32 = [](const json& v, int32_t* o) { return SettingsReadInt(v, o); };
    const auto i64 = [](const json& v, int64_t* o) { return SettingsReadInt(v, o); };
    const auto f32 = [](const json& v, float* o) { return SettingsReadFloat(v, o); };
    const auto boolean = [](const json& v, bool* o) { return SettingsReadBool(v, o); };
    entry("reflection", i32, &s.refl);
    entry("shadowQuality", i32, &s.shad);
    entry("farOfDrawing", i32, &s.dd);
    entry("effectQuality", i32, &s.effect);
    entry("waterQuality", i32, &s.water);
    entry("fps", i32, &s.fps);
    entry("fxaa", boolean, &fxaa);
    entry("control", i32, &s.carcontrols);
    entry("joysens", f32, &s.joysens);
    entry("camSensX", f32, &s.camSensX);
    entry("camSensY", f32, &s.camSensY);
    // The integer reader takes a stored Boolean as well, true becoming 1.
    entry("backView", i64, &s.lookBehind);
    entry("speakervol", i64, &s.speakervol);
    entry("mutemicro", i64, &s.mutemicro);
    entry("showspeakers", boolean, &showspeakers);
    entry("showvoicechat", boolean, &showvoicechat);
    if (failed) {
        // One bad entry spoils the record: the game gets the defaults, never a mix.
        DebugLog("[Error]: settings: stored \"%s\" missing or not usable; the defaults are used\n", failed);
        return std::nullopt;
    }
    // The dictionary has no resolution entry, so the record gets the same 100 as the default text.
    s.res = 100;
    // The SSAA value is kept under the key fxaa in the dictionary, and the record takes it as 0 or
    // 1.
    s.ssaa = fxaa ? 1 : 0;
    s.showspeakers = showspeakers ? 1 : 0;
    s.showvoicechat = showvoicechat ? 1 : 0;
    return s;
}

// Falls back to a default-constructed Settings, while CurrentSettingsText falls back to
// kDefaultSettingsText, so a change of defaults concerns both.
Settings CurrentSettingsRecord() { return ReadStoredSettings().value_or(Settings{}); }

std::string CurrentSettingsText()
{
    const auto record = ReadStoredSettings();
    // The default text is plain ASCII, which is the same in Windows-1251, so it is returned
    // without conversion.
    if (!record)
        return kDefaultSettingsText;
    auto text = ui::cp1251::fromUtf8(record->encode());
    if (!text) {
        DebugLog("[Error]: settings: the settings text has no Windows-1251 form; the defaults are used\n");
        return kDefaultSettingsText;
    }
    return *text;
}
