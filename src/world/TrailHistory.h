#pragma once
// The recent path of each plane trail: 16 points, newest first, with the game time
// each was taken. A point within 2 s of the newest replaces it; a later one pushes the
// oldest out. Nothing reads them after recording yet. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

enum { kNumTrails = 16, kTrailPoints = 16 };

// Refused (one log line) for an index outside 0..kNumTrails-1 or a point that is not
// a number.
void TrailHistory_AddPoint(int32_t trail, float x, float y, float z);
// Point n (0 newest) of a trail and its time; time 0 means empty.
CVector TrailHistory_GetPoint(int32_t trail, int32_t n);
uint32_t TrailHistory_GetTime(int32_t trail, int32_t n);
void TrailHistory_Clear();
