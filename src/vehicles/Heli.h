#pragma once
// The helicopter class and the game's table of tracked helicopters. Helicopters fly as
// cars with a flying handling record (the automobile's frame step); no creation path makes
// a CHeli, and nothing puts one into the table, so the table stays empty and its tests
// answer no. The game loop, the renderer and the weapons ask it all the same. mainThread
// only.

#include <cstdint>

#include "src/core/Vector.h"
#include "src/vehicles/Vehicle.h"

class CHeli : public CVehicle
{
public:
    CHeli(int32_t modelIndex, uint8_t createdBy);

    enum : int32_t { kTrackedHelis = 4 };

    // Game start: every entry empty, the counters and flags 0.
    static void ResetTrackedHelis();
    // Each frame: with the table empty nothing changes.
    static void UpdateTrackedHelis();
    // Each frame from the renderer: the lights of the tracked helicopters.
    static void DrawTrackedHeliLights();
    // Each frame at the end of the renderer's pre-render: the tracked helicopters' search
    // lights (their pools of light); with the table empty nothing is stored.
    static void PreRenderSearchLights();
    // Whether a tracked helicopter stops a shot line; the hit point is written only on a hit.
    static bool HitByShotLine(const CVector& start, const CVector& end, CVector* hitPoint, float margin);
    static bool TestPointNearHelis(const CVector& point);
    static bool TestSegmentNearHelis(const CVector& start, const CVector& end);

    static CHeli* ms_tracked[kTrackedHelis];
    static int16_t ms_randomHeliCount;
    static uint32_t ms_generationTimer;
    static uint8_t ms_flags[2];
};

static_assert(sizeof(CHeli) <= sizeof(CVehiclePoolSlot), "grow CVehiclePoolSlot for CHeli");
