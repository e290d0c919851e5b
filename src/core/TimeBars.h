#pragma once
// Time bars: a per-frame profiler. The frame loop brackets each stage with
// tbStartTimer and tbEndTimer. Times are the milliseconds since the last timer update
// divided by the timer's time-bar divisor (20): units of 20 ms. mainThread only.

#include <cstdint>

enum { kTimeBarCount = 50, kTimeBarNameSize = 20 };

struct TimeBar {
    char name[kTimeBarNameSize];  // at most 19 characters and a NUL
    float start;
    float end;
    int32_t kind;
};

void tbStartFrame();
// Appends a bar opened now; a 51st bar in one frame is not recorded.
void tbStartTimer(int kind, const char* name);
// Closes the last bar of that name opened this frame (names compare as stored, so
// cut to 19 characters); reports an assertion when there is none.
void tbEndTimer(const char* name);

// The bars opened this frame, for the profiler display.
int tbGetTimerCount();
const TimeBar* tbGetTimer(int index);  // null outside the bars opened this frame
float tbGetFrameStartTime();
