/*
 * Keeps one frame's bars in a fixed array filled from the front. tbStartFrame only sets the count
 * back to zero, so old entries stay in place until overwritten, and lookups and getters stop at
 * the count. tbEndTimer finds its bar by name.
 */
#include "src/core/TimeBars.h"

#include <cstring>

#include "src/core/DebugLog.h"
#include "src/core/Timer.h"

namespace {

TimeBar gTimers[kTimeBarCount];
int gTimerCount = 0;
float gFrameStartTime = 0.0f;

constexpr int kNoMatch = 1500;

float Now()
{
    return static_cast<float>(CTimer::GetElapsedSinceUpdateMs()) / static_cast<float>(CTimer::GetTimeBarDivisor());
}

}  // namespace

void tbStartFrame()
{
    gTimerCount = 0;
    gFrameStartTime = Now();
}

void tbStartTimer(int kind, const char* name)
{
    if (gTimerCount >= kTimeBarCount)
        return;
    TimeBar& bar = gTimers[gTimerCount++];
    strncpy(bar.name, name ? name : "", sizeof bar.name - 1);
    bar.name[sizeof bar.name - 1] = '\0';
    bar.start = Now();
    // A bar that is never closed reads as zero length.
    bar.end = bar.start;
    bar.kind = kind;
}

void tbEndTimer(const char* name)
{
    if (!name)
        name = "";
    int n = kNoMatch;
    // No early exit: with a name opened twice, the later bar must win.
    for (int i = 0; i < gTimerCount; ++i)
        if (strncmp(gTimers[i].name, name, kTimeBarNameSize - 1) == 0)
            n = i;
    if (n == kNoMatch) {
        AssertFailed("n != 1500", "src/core/timebars", 67, "tbEndTimer");
        return;
    }
    gTimers[n].end = Now();
}

int tbGetTimerCount() { return gTimerCount; }

const TimeBar* tbGetTimer(int index) { return index >= 0 && index < gTimerCount ? &gTimers[index] : nullptr; }

float tbGetFrameStartTime() { return gFrameStartTime; }
