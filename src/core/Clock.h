#pragma once
// The world's time of day, advanced from the timer's game time at a fixed number of
// game milliseconds per game minute and set by the server. mainThread only.

#include <cstdint>

class CClock
{
public:
    static void Initialise(uint32_t msPerGameMinute);
    // Once per unpaused frame: adds at most one minute, so a clock that fell behind
    // catches up one minute a frame.
    static void Update();
    // Minutes of 60 or more roll into the hours; hours wrap at 24.
    static void SetTime(uint8_t hours, uint8_t minutes);
    // True for from <= hour < to; a range with to < from runs over midnight; from == to is empty.
    static bool IsHourInRange(uint8_t from, uint8_t to);

    static uint8_t GetHours() { return ms_hours; }
    static uint8_t GetMinutes() { return ms_minutes; }
    static uint16_t GetSeconds() { return ms_seconds; }
    static uint32_t GetMsPerGameMinute() { return ms_msPerGameMinute; }
    // While frozen the clock does not advance.
    static bool IsFrozen() { return ms_frozen; }
    static void SetFrozen(bool frozen) { ms_frozen = frozen; }

private:
    static uint8_t ms_hours;
    static uint8_t ms_minutes;
    static uint16_t ms_seconds;
    static uint32_t ms_msPerGameMinute;
    static uint32_t ms_lastTick;  // game time of the last minute tick
    static bool ms_frozen;
};
