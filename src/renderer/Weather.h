#pragma once
// The weather state other subsystems read. The weather module fills it each frame.

#include <cstdint>

class CWeather
{
public:
    inline static float Wetness = 0.0f;  // road wetness, 0 dry to 1 wet
    inline static float Wind = 0.0f;
    inline static uint16_t OldWeatherType = 0;
    inline static uint16_t NewWeatherType = 0;
};
