/*
 * Turns the timer's game time into hours, minutes and seconds of a world day. Initialise starts at
 * noon and adds two debug menu entries, Update moves the time on, and SetTime overrides it. All
 * three work through ms_lastTick, the game time at which the running minute began.
 */
#include "src/core/Clock.h"

#include "src/core/DebugLog.h"
#include "src/core/Timer.h"
#include "src/renderer/DebugMenu.h"

uint8_t CClock::ms_hours = 12;
uint8_t CClock::ms_minutes = 0;
uint16_t CClock::ms_seconds = 0;
uint32_t CClock::ms_msPerGameMinute = 1000;
uint32_t CClock::ms_lastTick = 0;
bool CClock::ms_frozen = false;

void CClock::Initialise(uint32_t msPerGameMinute)
{
    DebugLog("[Debug]: Initialising CClock...\n");
    ms_hours = 12;
    ms_minutes = 0;
    ms_msPerGameMinute = msPerGameMinute;
    ms_seconds = 0;
    ms_lastTick = CTimer::GetTimeInMilliseconds();
    DebugLog("[Debug]: CClock ready\n");
    DebugMenu_AddVarU8(&gDebugMenu, "Time (hour of day)", &ms_hours, 1, 0, 23, true);
    DebugMenu_AddVar(&gDebugMenu, "Freeze time", &ms_frozen, true);
}

void CClock::Update()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (ms_frozen) {
        // Moves the tick along while frozen; otherwise the frozen time would be made up minute by
        // minute after the thaw.
        ms_lastTick = now;
    } else if (now - ms_lastTick > ms_msPerGameMinute) {
        // Moves by exactly one minute, not to now: the catch-up is spread over frames.
        ms_lastTick += ms_msPerGameMinute;
        if (++ms_minutes == 60) {
            ms_minutes = 0;
            if (++ms_hours == 24)
                ms_hours = 0;
        }
    }
    // Unsigned 32-bit arithmetic throughout.
    ms_seconds = ms_msPerGameMinute == 0
                     ? 0
                     : static_cast<uint16_t>((now - ms_lastTick) * 60u / ms_msPerGameMinute);
}

void CClock::SetTime(uint8_t hours, uint8_t minutes)
{
    // 8-bit arithmetic, as the server's bytes arrive.
    if (minutes >= 60) {
        // 135 minutes leave 75 here, giving minute 15 and hours + 1 + 1.
        const uint8_t extra = static_cast<uint8_t>(minutes - 60);
        ms_minutes = static_cast<uint8_t>(extra % 60);
        ms_hours = static_cast<uint8_t>(hours + extra / 60 + 1);
    } else {
        ms_minutes = minutes;
        ms_hours = hours;
    }
    ms_hours = static_cast<uint8_t>(ms_hours % 24);
    ms_seconds = 0;
    ms_lastTick = CTimer::GetTimeInMilliseconds();
}

bool CClock::IsHourInRange(uint8_t from, uint8_t to)
{
    // For 22 to 6 the hours 23 and 5 are inside and 6 is outside.
    if (to < from)
        return ms_hours >= from || ms_hours < to;
    return ms_hours >= from && ms_hours < to;
}
