#pragma once
// The transport's clocks: monotonic time since the first call of either clock.
// The reliability layer measures in microseconds; peers, pings and connection
// timers in milliseconds. Safe to call from any thread.

#include <cstdint>

uint32_t KitMilliseconds();
int64_t KitMicroseconds();

// A replacement time source in microseconds (tests drive the transport on a
// virtual clock with it); nullptr restores the monotonic clock. Set it before
// other threads read the clock.
using KitClockSource = int64_t (*)();
void KitClock_SetSource(KitClockSource source);
