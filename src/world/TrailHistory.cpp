/*
 * Keeps the recent points of each trail in one static table that starts zeroed, which the getters
 * read and Clear resets; AddPoint either overwrites the newest entry or shifts the older ones
 * down.
 */
#include "src/world/TrailHistory.h"

#include <cmath>

#include "src/core/DebugLog.h"
#include "src/core/Timer.h"

namespace {

struct Trail {
    CVector points[kTrailPoints];
    uint32_t times[kTrailPoints];
};

Trail gTrails[kNumTrails];

bool TrailIndexOk(int32_t trail, int32_t n)
{
    return trail >= 0 && trail < kNumTrails && n >= 0 && n < kTrailPoints;
}

}  // namespace

void TrailHistory_AddPoint(int32_t trail, float x, float y, float z)
{
    if (!TrailIndexOk(trail, 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        DebugLog("[Debug]: trail point refused (trail %d)\n", trail);
        return;
    }
    Trail& t = gTrails[trail];
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (t.times[0] == 0) {
        t.points[0] = CVector(x, y, z);
        t.times[0] = now;
    } else if (now - t.times[0] <= 2000) {
        // Keeping the old time lets the window run out: points at 1000, 2500 and 3100 ms replace
        // once, then push, as 3100 - 1000 exceeds 2000.
        t.points[0] = CVector(x, y, z);  // keeps its time
    } else {
        // Runs from the oldest end so that each entry is copied before it is overwritten.
        for (int32_t i = kTrailPoints - 1; i > 0; --i) {
            t.points[i] = t.points[i - 1];
            t.times[i] = t.times[i - 1];
        }
        t.points[0] = CVector(x, y, z);
        t.times[0] = now;
    }
}

CVector TrailHistory_GetPoint(int32_t trail, int32_t n)
{
    return TrailIndexOk(trail, n) ? gTrails[trail].points[n] : CVector(0.0f, 0.0f, 0.0f);
}

uint32_t TrailHistory_GetTime(int32_t trail, int32_t n) { return TrailIndexOk(trail, n) ? gTrails[trail].times[n] : 0; }

void TrailHistory_Clear()
{
    for (Trail& t : gTrails)
        t = Trail{};
}
