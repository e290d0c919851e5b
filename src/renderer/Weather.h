#pragma once
// The weather state other subsystems read. The server sets the weather type; the
// weather module's per-frame update (rain, wind, lightning) fills the amounts.
// mainThread only.

#include <cstdint>

class CWeather
{
public:
    // Weather types: 0 clear, 1 cloudy, 2 rain with lightning, 3 fog, 4 bright sun, 5 storm rain.
    enum : uint16_t { kClear = 0, kCloudy, kRainLightning, kFog, kBrightSun, kStormRain, kTypeCount };

    inline static float Wetness = 0.0f;  // road wetness, 0 dry to 1 wet
    inline static float Wind = 0.0f;
    inline static uint16_t OldWeatherType = 0;
    inline static uint16_t NewWeatherType = 0;
    inline static int32_t WindSourceCount = 0;  // wind pushes gathered this frame

    // Start of the game: clear, dry and still.
    static void Init()
    {
        Wetness = Wind = 0.0f;
        OldWeatherType = NewWeatherType = kClear;
        WindSourceCount = 0;
    }
    // The weather becomes type at once, without a change-over; false (nothing changed)
    // for a type outside 0 to 5.
    static bool ForceWeatherNow(int32_t type)
    {
        if (type < 0 || type >= kTypeCount)
            return false;
        OldWeatherType = NewWeatherType = static_cast<uint16_t>(type);
        return true;
    }
};
