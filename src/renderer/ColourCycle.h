#pragma once
// The colour cycle: a colour filter (three rows of three channel weights and an offset)
// per weather and time slot, read once from data/colorcycle.dat and blended by the
// weather's transition for the scene's post-effect colour pass. mainThread only.

#include <cstdint>

enum : int32_t { kColourCycleLines = 176 };  // 22 weathers x 8 slots, weather major

// Fills the identity filter, then reads the file. A missing file leaves the identity (one
// log line); a file of fewer than 176 lines gives false (one "[Error]:" line), the lines
// read before it staying.
bool LoadColourCycle();
// One line of twelve numbers (red row, green row, blue row) into its 12 values: numbers
// missing from the line keep the identity's; a row whose three weights sum over 1.7 has
// its offset lowered by (sum - 1.7) x 0.13; then every value is divided by 1.5.
void ColourCycle_ParseLine(const char* line, float out[12]);
// The stored 12 values of a slot (0..7) and weather (0..21); null outside.
const float* ColourCycle_GetEntry(int32_t slot, int32_t weather);
// The filter for the weathers' blend: each row mixes slots 0 and 1 (0.96, 0.04) of the old
// and the new weather by the interpolation.
void ColourCycle_FilterFor(int32_t oldWeather, int32_t newWeather, float interpolation, float out[12]);
// The same for the weather in force.
void ColourCycle_GetFilter(float out[12]);
