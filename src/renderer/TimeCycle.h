#pragma once
// The time cycle: the world's light and colour values for 22 weathers at eight times of
// day (slots starting at 0, 5, 6, 7, 12, 19, 20 and 22 hours), read once from
// data/timecyc.json and blended every frame by the game clock and the weather's
// transition into one set of current values. The lights, the sky, the clear colour and
// the far clip read the current values. mainThread only.

#include <cstddef>
#include <cstdint>

#include "src/core/Vector.h"

enum : int32_t {
    kTimeCycleSlots = 8,
    kTimeCycleWeathers = 22,
    kTimeCycleEntries = kTimeCycleSlots * kTimeCycleWeathers,
    kTimeCycleSunRing = 16,
};
// The loader's buffer: a longer file is refused.
inline constexpr size_t kTimeCycleFileLimit = 1800000;

// One stored component: an entry per slot and weather, index slot * 22 + weather.
using TimeCycleByteTable = uint8_t[kTimeCycleEntries];
using TimeCycleShortTable = int16_t[kTimeCycleEntries];

struct TimeCycleTables {
    TimeCycleByteTable ambient[3], ambientPhysical[3], directional[3];
    TimeCycleByteTable skyTop[3], skyBottom[3], sunCore[3], sunCorona[3], cloud[3];
    TimeCycleByteTable fluffyBottom[3], fluffyBottom2[3];
    TimeCycleByteTable water[4];
    TimeCycleByteTable postFx1[4], postFx2[4];  // alpha, red, green, blue
    TimeCycleByteTable sunSize, spriteSize, spriteBrightness;  // ten times the value
    TimeCycleByteTable shadow, lightShadow, poleShadow;
    TimeCycleShortTable farClip, fogStart;
    TimeCycleByteTable lightOnGround;  // ten times the value
    TimeCycleByteTable filter[3];      // 200 everywhere
};

struct TimeCycleCurrent {
    float ambient[3], ambientPhysical[3], directional[3];  // 0..1 (after the brightness)
    int32_t skyTop[3], skyBottom[3], sunCore[3], sunCorona[3], cloud[3];
    int32_t fluffyBottom[3], fluffyBottom2[3];
    float water[4];
    int32_t postFx1[4], postFx2[4];
    float sunSize, spriteSize, spriteBrightness;
    int32_t shadow, lightShadow, poleShadow;
    float farClip, fogStart;
    float lightOnGround;
    float filter[3];
    int32_t fog[3];  // the sky-bottom colour
    int32_t sunSlot;  // 0..15
    CVector sunDirection[kTimeCycleSunRing];
    CVector shadowSunDirection[kTimeCycleSunRing];
    int32_t coveredCounter;  // 0..64
};

// What one update reads of the clock, the weather, the camera, the zones and the settings.
struct TimeCycleInputs {
    int32_t hour = 12, minute = 0, second = 0;
    int32_t oldWeather = 0, newWeather = 0;
    float interpolation = 0.0f;  // 0 old weather only .. 1 new weather only
    float cameraForwardZ = 0.0f;
    bool coveredZone = false;  // the camera's or the player's zone has attribute 8
    uint32_t brightness = 256;
};

class CTimeCycle
{
public:
    // Reads data/timecyc.json from the data folder; false (one "[Error]:" line saying
    // what is wrong) when it is missing, too long, not JSON, or short of a weather, a
    // slot or a key. The tables keep what they held before a failed load.
    static bool Initialise();
    // The same over a text already in memory.
    static bool LoadFromText(const char* text, size_t length);
    // Once a frame: the current values from the clock, the weather and the camera.
    static void Update();
    static void UpdateWith(const TimeCycleInputs& inputs);

    // The developer window over the game that edits one slot of weather 1 (while
    // TimeCycleEditorOpen is set; TimeCycleEditor.cpp).
    static void DrawEditor();

    static bool IsLoaded() { return ms_loaded; }
    static TimeCycleTables ms_tables;
    static TimeCycleCurrent ms_current;

    // The slot of a time of day (hours as a fraction, 0..24), the next slot and the blend
    // factor between them.
    static void FindSlot(float hours, int32_t& slot, int32_t& next, float& fraction);
    // The sun's direction for minutes since midnight (a unit vector).
    static CVector SunDirectionAt(float minutes);
    static const CVector& GetSunDirection() { return ms_current.sunDirection[ms_current.sunSlot]; }
    static const CVector& GetShadowSunDirection() { return ms_current.shadowSunDirection[ms_current.sunSlot]; }

private:
    static bool ms_loaded;
};

// Where each frame's new sun goes to become the shadows' sun vectors: called with the sun
// slot just advanced and the x and y of its direction. The shadows module fills it in;
// null (the default) hands them to nobody.
using TimeCycleSunShadowSink = void (*)(int32_t sunSlot, float sunX, float sunY);
void TimeCycle_SetSunShadowSink(TimeCycleSunShadowSink sink);

// Gives the lights and the render helpers the time cycle's current values.
void TimeCycle_InstallRenderServices();
void TimeCycle_RemoveRenderServices();
