// The time cycle.
//  1. The file reader (data/timecyc.json into the tables)
//  2. The per-frame blend
//  3. The render services the lights read
#include "src/renderer/TimeCycle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/DebugLog.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/HookRegistry.h"
#include "src/renderer/Weather.h"
#include "src/rw/RenderServices.h"
#include "src/world/Zones.h"
#include "streaming/FileMgr.h"

// Turns a JSON file of light and colour values into one blended set per frame. LoadFromText
// replaces ms_tables in one step, UpdateWith mixes four entries of each table into ms_current, and
// the render services at the end hand parts of ms_current to the lights. Update gathers the inputs
// from the clock, weather, camera, zones and settings. UpdateWith also carries sunSlot and
// coveredCounter over from the call before, so a second call in the same frame moves the sun ring
// on twice.
TimeCycleTables CTimeCycle::ms_tables;
TimeCycleCurrent CTimeCycle::ms_current;
// Set by the first successful load and not cleared by a failed reload, because the earlier tables
// then stay in use.
bool CTimeCycle::ms_loaded = false;

// ---- 1. The file reader ----

namespace {

// Start hour of each slot. The ninth entry only closes the last slot, so that its length comes out
// as 24 - 22 = 2 hours.
constexpr int32_t kTimeCycleSlotHours[kTimeCycleSlots + 1] = {0, 5, 6, 7, 12, 19, 20, 22, 24};
constexpr float kTimeCyclePi = 3.14159265358979f;

// Integers as they are, floats truncated toward zero, booleans 0 or 1; false for anything else.
bool TimeCycleNumber(const nlohmann::json& value, int64_t& out)
{
    if (value.is_boolean())
        out = value.get<bool>() ? 1 : 0;
    else if (value.is_number_integer())
        out = value.is_number_unsigned() ? static_cast<int64_t>(value.get<uint64_t>()) : value.get<int64_t>();
    else if (value.is_number_float()) {
        // The bound below sits just under the int64_t limit of about 9.22e18, since converting a
        // larger double is undefined. 99.9 becomes 99 and -0.5 becomes 0.
        const double d = value.get<double>();
        // Out-of-range floats have no integer part to keep; refused like a wrong type.
        if (!std::isfinite(d) || d > 9.2e18 || d < -9.2e18)
            return false;
        out = static_cast<int64_t>(d);
    } else
        return false;
    return true;
}

// Reads one slot object's keys into the tables at index; the first bad key is named in
// problem and stops the read.
class TimeCycleSlotReader {
public:
    // Keeps a reference to the slot object, so the parsed document has to outlive the reader.
    TimeCycleSlotReader(const nlohmann::json& object, int32_t index) : object_(object), index_(index)
    {
    }
    // Null until a read fails. It holds the caller's key pointer, not a copy, so the key must stay
    // valid until the message is logged.
    const char* problem = nullptr;

    // A colour key: an array of at least count numbers, each kept in its byte table.
    void Colour(const char* key, TimeCycleByteTable* tables, int32_t count, TimeCycleByteTable* copy = nullptr)
    {
        if (problem)
            return;
        const auto it = object_.find(key);
        // A longer array is accepted and its tail ignored; a shorter one fails.
        if (it == object_.end() || !it->is_array() || it->size() < static_cast<size_t>(count)) {
            problem = key;
            return;
        }
        for (int32_t c = 0; c < count; ++c) {
            int64_t v = 0;
            if (!TimeCycleNumber((*it)[c], v)) {
                problem = key;
                return;
            }
            // Keeps the low eight bits without clamping: 300 is stored as 44 and -1 as 255.
            tables[c][index_] = static_cast<uint8_t>(v);
            if (copy)
                copy[c][index_] = static_cast<uint8_t>(v);
        }
    }
    // A number key; times ten keeps one decimal of the integer part (as the file intends).
    void Byte(const char* key, TimeCycleByteTable& table, int64_t scale = 1)
    {
        int64_t v = 0;
        if (Number(key, v))
            table[index_] = static_cast<uint8_t>(v * scale);
    }
    // The value wraps into 16 bits, so 40000 is stored as -25536.
    void Short(const char* key, TimeCycleShortTable& table)
    {
        int64_t v = 0;
        if (Number(key, v))
            table[index_] = static_cast<int16_t>(static_cast<uint16_t>(v));
    }

private:
    // False for a bad key and also after any earlier failure, so Byte and Short then leave their
    // table entry untouched.
    bool Number(const char* key, int64_t& v)
    {
        if (problem)
            return false;
        const auto it = object_.find(key);
        if (it == object_.end() || !TimeCycleNumber(*it, v)) {
            problem = key;
            return false;
        }
        return true;
    }
    const nlohmann::json& object_;
    int32_t index_;
};

}  // namespace

bool CTimeCycle::Initialise()
{
    DebugLog("[Debug]: Intialising CTimeCycle...\n");
    // On the heap because 1.8 MB is too much for a typical stack; needed only until LoadFromText
    // has copied the numbers out.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kTimeCycleFileLimit]);
    const int32_t length =
        CFileManager::LoadFile("data/timecyc.json", buffer.get(), static_cast<int32_t>(kTimeCycleFileLimit), "rb");
    CFileManager::SetDir("");
    if (length < 0) {
        DebugLog("[Error]: time cycle: data/timecyc.json is missing or longer than %zu bytes\n",
                 kTimeCycleFileLimit - 1);
        return false;
    }
    if (!LoadFromText(reinterpret_cast<const char*>(buffer.get()), static_cast<size_t>(length)))
        return false;
    DebugLog("[Debug]: CTimeCycle ready\n");
    return true;
}

bool CTimeCycle::LoadFromText(const char* text, size_t length)
{
    if (!text || length >= kTimeCycleFileLimit) {
        DebugLog("[Error]: time cycle: data/timecyc.json is longer than %zu bytes\n", kTimeCycleFileLimit - 1);
        return false;
    }
    // The text ends at its first zero byte, as in the loader's buffer.
    const size_t used = strnlen(text, length);
    // Parsed with exceptions off: malformed text, which includes JSON with comments, gives a
    // discarded value that is tested next.
    const nlohmann::json root = nlohmann::json::parse(text, text + used, nullptr, false, false);
    if (root.is_discarded()) {
        DebugLog("[Error]: time cycle: data/timecyc.json is not readable JSON\n");
        return false;
    }
    // Surplus weathers, and surplus slots within a weather, pass these size checks and are not
    // read.
    if (!root.is_array() || root.size() < static_cast<size_t>(kTimeCycleWeathers)) {
        DebugLog("[Error]: time cycle: data/timecyc.json holds fewer than %d weathers\n", kTimeCycleWeathers);
        return false;
    }
    // Everything is read into this scratch copy, and ms_tables is replaced only after the last
    // slot succeeds. An early return therefore leaves the live values whole, even if a colour was
    // half read.
    auto tables = std::make_unique<TimeCycleTables>(ms_tables);
    for (int32_t w = 0; w < kTimeCycleWeathers; ++w) {
        const nlohmann::json& weather = root[static_cast<size_t>(w)];
        if (!weather.is_array() || weather.size() < static_cast<size_t>(kTimeCycleSlots)) {
            DebugLog("[Error]: time cycle: weather %d of data/timecyc.json holds fewer than %d time slots\n", w,
                     kTimeCycleSlots);
            return false;
        }
        for (int32_t s = 0; s < kTimeCycleSlots; ++s) {
            const nlohmann::json& slot = weather[static_cast<size_t>(s)];
            if (!slot.is_object()) {
                DebugLog("[Error]: time cycle: weather %d slot %d of data/timecyc.json is not an object\n", w, s);
                return false;
            }
            TimeCycleTables& t = *tables;
            // The file nests slots inside weathers, while the tables group weathers inside slots:
            // weather 3, slot 4 lands at 4 * 22 + 3 = 91.
            TimeCycleSlotReader read(slot, s * kTimeCycleWeathers + w);
            read.Colour("AmbientRGB", t.ambient, 3);
            read.Colour("AmbientPhysicalRGB", t.ambientPhysical, 3);
            read.Colour("DirectionalRGB", t.directional, 3);
            read.Colour("SkyTopRGB", t.skyTop, 3);
            read.Colour("SkyBottomRGB", t.skyBottom, 3);
            read.Colour("SunCoreRGB", t.sunCore, 3);
            read.Colour("SunCoronaRGB", t.sunCorona, 3);
            read.Colour("CloudRGB", t.cloud, 3);
            // One key fills two sets of tables here, which UpdateWith then blends separately.
            read.Colour("FluffyBottomRGB", t.fluffyBottom, 3, t.fluffyBottom2);
            read.Colour("WaterRGBA", t.water, 4);
            read.Colour("PostFX1ARGB", t.postFx1, 4);
            read.Colour("PostFX2ARGB", t.postFx2, 4);
            read.Byte("SunSize", t.sunSize, 10);
            read.Byte("SpriteSize", t.spriteSize, 10);
            read.Byte("SpriteBrght", t.spriteBrightness, 10);
            read.Byte("Shad", t.shadow);
            read.Byte("LightShad", t.lightShadow);
            read.Byte("PoleShad", t.poleShadow);
            read.Short("FarClip", t.farClip);
            read.Short("FogStart", t.fogStart);
            read.Byte("LightGnd", t.lightOnGround, 10);
            // One check covers the whole slot, since the reader ignores further keys after its
            // first failure. The keys with RGB in their name are the arrays, which picks the
            // wording of the message.
            if (read.problem) {
                DebugLog("[Error]: time cycle: weather %d slot %d of data/timecyc.json: \"%s\" is missing or not "
                         "a number%s\n",
                         w, s, read.problem, std::strstr(read.problem, "RGB") ? " array" : "");
                return false;
            }
            // The filter has no key in the file, so a constant fills its entries and UpdateWith
            // can blend it like the other tables.
            for (TimeCycleByteTable& filter : t.filter)
                filter[s * kTimeCycleWeathers + w] = 200;
        }
    }
    ms_tables = *tables;
    // Drops the far-clip raise built up so far, so the new tables start from their own farClip.
    ms_current.coveredCounter = 0;
    ms_loaded = true;
    return true;
}

// ---- 2. The per-frame blend ----

namespace {

TimeCycleSunShadowSink gTimeCycleSunShadowSink = nullptr;
GAME_HOOK("TimeCycleSunShadowSink", gTimeCycleSunShadowSink);

}  // namespace

void TimeCycle_SetSunShadowSink(TimeCycleSunShadowSink sink) { gTimeCycleSunShadowSink = sink; }

// Walks up the start hours until the next one is later than the given time. 21:00 gives slot 6 (20
// to 22), next 7 and fraction 0.5; 23:00 gives slot 7, next 0 and 0.5, so late evening blends into
// midnight.
void CTimeCycle::FindSlot(float hours, int32_t& slot, int32_t& next, float& fraction)
{
    // Capped just below 24 so that the fraction stays under 1 in the last slot.
    hours = std::clamp(hours, 0.0f, 23.999f);
    slot = 0;
    while (slot < kTimeCycleSlots - 1 && hours >= static_cast<float>(kTimeCycleSlotHours[slot + 1]))
        ++slot;
    next = (slot + 1) % kTimeCycleSlots;
    const float start = static_cast<float>(kTimeCycleSlotHours[slot]);
    fraction = (hours - start) / static_cast<float>(kTimeCycleSlotHours[slot + 1] - kTimeCycleSlotHours[slot]);
}

// One full turn per 1440 minutes, then scaled to length 1. Before scaling, midnight gives (0, 1,
// -0.8), 06:00 gives (1, 1, 0.2) and noon gives (0, 1, 1.2), so z is negative at night. The fixed
// y of 1 keeps the vector from having zero length.
CVector CTimeCycle::SunDirectionAt(float minutes)
{
    const float angle = minutes * 2.0f * kTimeCyclePi / 1440.0f;
    CVector d(std::sin(angle), 1.0f, 0.2f - std::cos(angle));
    d.Normalise();
    return d;
}

void CTimeCycle::UpdateWith(const TimeCycleInputs& in)
{
    TimeCycleCurrent& c = ms_current;
    const TimeCycleTables& t = ms_tables;
    const float hours = static_cast<float>(in.hour) + static_cast<float>(in.minute) / 60.0f +
                        static_cast<float>(in.second) / 3600.0f;
    int32_t s = 0, n = 0;
    float f = 0.0f;
    FindSlot(hours, s, n, f);
    // Both weather numbers index the tables directly, so anything outside 0 to 21 is pulled to the
    // nearer end.
    const int32_t o = std::clamp(in.oldWeather, 0, kTimeCycleWeathers - 1);
    const int32_t w = std::clamp(in.newWeather, 0, kTimeCycleWeathers - 1);
    const float u = std::clamp(in.interpolation, 0.0f, 1.0f);
    // Weights for the old weather now and in the next slot, then the new weather now and next.
    // They add up to 1: u = 0.25 and f = 0.5 give 0.375, 0.375, 0.125 and 0.125.
    const float a = (1.0f - u) * (1.0f - f), b = (1.0f - u) * f, cw = u * (1.0f - f), d = u * f;
    const int32_t so = s * kTimeCycleWeathers + o, no = n * kTimeCycleWeathers + o;
    const int32_t sw = s * kTimeCycleWeathers + w, nw = n * kTimeCycleWeathers + w;
    // Generic so that the byte tables and the 16-bit ones (farClip, fogStart) share the same
    // formula.
    auto blend = [&](const auto& table) {
        return a * static_cast<float>(table[so]) + b * static_cast<float>(table[no]) +
               cw * static_cast<float>(table[sw]) + d * static_cast<float>(table[nw]);
    };
    auto floats = [&](float* out, const TimeCycleByteTable* tables, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            out[i] = blend(tables[i]);
    };
    // Drops the fraction: halfway between 10 and 11 gives 10.
    auto ints = [&](int32_t* out, const TimeCycleByteTable* tables, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            out[i] = static_cast<int32_t>(blend(tables[i]));
    };
    floats(c.ambient, t.ambient, 3);
    floats(c.ambientPhysical, t.ambientPhysical, 3);
    floats(c.directional, t.directional, 3);
    ints(c.skyTop, t.skyTop, 3);
    ints(c.skyBottom, t.skyBottom, 3);
    ints(c.sunCore, t.sunCore, 3);
    ints(c.sunCorona, t.sunCorona, 3);
    ints(c.cloud, t.cloud, 3);
    ints(c.fluffyBottom, t.fluffyBottom, 3);
    ints(c.fluffyBottom2, t.fluffyBottom2, 3);
    floats(c.water, t.water, 4);
    ints(c.postFx1, t.postFx1, 4);
    ints(c.postFx2, t.postFx2, 4);
    // Undoes the tenfold storage: a blended 25 becomes 2.5.
    c.sunSize = blend(t.sunSize) / 10.0f;
    c.spriteSize = blend(t.spriteSize) / 10.0f;
    c.spriteBrightness = blend(t.spriteBrightness) / 10.0f;
    c.shadow = static_cast<int32_t>(blend(t.shadow));
    c.lightShadow = static_cast<int32_t>(blend(t.lightShadow));
    c.poleShadow = static_cast<int32_t>(blend(t.poleShadow));
    c.farClip = blend(t.farClip);
    c.fogStart = blend(t.fogStart);
    c.lightOnGround = blend(t.lightOnGround) / 10.0f;
    floats(c.filter, t.filter, 3);

    // Uses the counter as the previous call left it. The far clip is raised to at least counter /
    // 64 * 650, so 32 gives 325 and the full 64 gives 650; a larger blended value wins.
    if (c.coveredCounter != 0)
        c.farClip = std::max(c.farClip, static_cast<float>(c.coveredCounter) * 0.015625f * 650.0f);

    // Advancing before writing makes sunSlot point at the newest entry, which GetSunDirection
    // returns, while the 15 before it stay readable.
    c.sunSlot = (c.sunSlot + 1) % kTimeCycleSunRing;
    const float minutes = static_cast<float>(in.hour * 60 + in.minute) + static_cast<float>(in.second) / 60.0f;
    c.sunDirection[c.sunSlot] = SunDirectionAt(minutes);
    // The shadow sun moves only between its 08:00 and 15:00 positions.
    const float shadowMinutes = (static_cast<float>(in.hour) / 24.0f * 7.0f + 8.0f) * 60.0f +
                                static_cast<float>(in.minute) + static_cast<float>(in.second) / 60.0f;
    c.shadowSunDirection[c.sunSlot] = SunDirectionAt(shadowMinutes);
    // Called after both ring entries are written, so a sink that uses the getters sees this
    // frame's sun. The ambient and directional colours are still on the 0 to 255 scale at this
    // point.
    if (gTimeCycleSunShadowSink)
        gTimeCycleSunShadowSink(c.sunSlot, c.sunDirection[c.sunSlot].x, c.sunDirection[c.sunSlot].y);

    // This scaling has to come before the brightness step, whose floor is meant for a 0 to 1
    // range. Water and filter stay on the 0 to 255 scale.
    for (int i = 0; i < 3; ++i) {
        c.fog[i] = c.skyBottom[i];
        c.ambient[i] /= 255.0f;
        c.ambientPhysical[i] /= 255.0f;
        c.directional[i] /= 255.0f;
    }
    // Settings up to 256 change nothing. At 384, k is 2, and an ambient of (0.2, 0.1, 0) with its
    // peak m = 0.2 becomes (0.4, 0.3, 0.2): each component gains the same amount, so dark ones
    // rise too.
    if (in.brightness > 256) {
        const float k = static_cast<float>(in.brightness - 256) / 128.0f + 1.0f;
        const float m = std::max({c.ambient[0], c.ambient[1], c.ambient[2]});
        for (float& v : c.ambient)
            v += m * (k - 1.0f);
        // A black ambient has no colour to stretch: it keeps the raised (still black) value.
        const float floor = (k - 1.0f) * 0.12f * 0.5f;
        // m is still the peak from before the raise. With k = 2 the floor is 0.06, so a peak of
        // 0.03, already raised to 0.06, is doubled to 0.12. Testing m > 0 also avoids a division
        // by zero.
        if (k > 1.0f && m < floor && m > 0.0f)
            for (float& v : c.ambient)
                v *= floor / m;
    }

    // Looking steeply down or being in a covered zone adds one per call up to 64; otherwise the
    // counter falls by one down to 0. The far-clip raise thus builds and fades over up to 64 calls
    // instead of jumping.
    if (in.cameraForwardZ < -0.9f || in.coveredZone)
        c.coveredCounter = std::min(c.coveredCounter, 63) + 1;
    else
        c.coveredCounter = std::max(c.coveredCounter - 1, 0);
}

void CTimeCycle::Update()
{
    TimeCycleInputs in;
    in.hour = CClock::GetHours();
    in.minute = CClock::GetMinutes();
    in.second = CClock::GetSeconds();
    in.oldWeather = CWeather::OldWeatherType;
    in.newWeather = CWeather::NewWeatherType;
    in.interpolation = CWeather::InterpolationValue;
    in.cameraForwardZ = gCamera.GetForward().z;
    // The bit counts in either mask, unlike in CameraInShelteredZone, which looks at the camera's
    // mask alone.
    in.coveredZone = ((CAttributeZones::ms_cameraAttributes | CAttributeZones::ms_playerAttributes) & 8) != 0;
    in.brightness = FrontEndSettings.brightness;
    UpdateWith(in);
    // With other filter types the screen filter is not touched, so the time cycle does not replace
    // it.
    if (gCamera.filterType == 0 || gCamera.filterType == 2)
        gCamera.SetScreenFilter(static_cast<int32_t>(ms_current.filter[0]), static_cast<int32_t>(ms_current.filter[1]),
                                static_cast<int32_t>(ms_current.filter[2]), 5, 2);
}

// ---- 3. The render services the lights read ----

namespace {

// Stores nothing itself: each call reads ms_current, so the answers change as soon as UpdateWith
// has run.
class TimeCycleRenderServices : public RenderServices {
public:
    RenderColour TimeCycleAmbient() override
    {
        const float* a = CTimeCycle::ms_current.ambient;
        return {a[0], a[1], a[2]};
    }
    RenderColour TimeCycleObjectAmbient() override
    {
        const float* a = CTimeCycle::ms_current.ambientPhysical;
        return {a[0], a[1], a[2]};
    }
    // The lights take one intensity for the sun: the directional colour's mean.
    float TimeCycleDirectionalIntensity() override
    {
        const float* d = CTimeCycle::ms_current.directional;
        return (d[0] + d[1] + d[2]) / 3.0f;
    }
    CVector TimeCycleSunDirection() override { return CTimeCycle::GetSunDirection(); }
    void TimeCycleFogColour(int& red, int& green, int& blue) override
    {
        red = CTimeCycle::ms_current.fog[0];
        green = CTimeCycle::ms_current.fog[1];
        blue = CTimeCycle::ms_current.fog[2];
    }
    bool CameraInShelteredZone() override { return (CAttributeZones::ms_cameraAttributes & 8) != 0; }
};

// Static storage keeps the address handed to RenderServices_Set valid between install and remove.
TimeCycleRenderServices gTimeCycleRenderServices;

}  // namespace

void TimeCycle_InstallRenderServices() { RenderServices_Set(&gTimeCycleRenderServices); }
void TimeCycle_RemoveRenderServices() { RenderServices_Set(nullptr); }
