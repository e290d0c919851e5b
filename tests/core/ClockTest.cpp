/*
 * Checks the game clock against a game time that the tests set by hand, so nothing waits for real
 * time to pass. SetNow moves the timer, CClock::Update compares it with the start of the current
 * minute and advances at most one minute per call, and ExpectTime reads the result. Clock and
 * timer state is static and shared by all tests; SetUp therefore unfreezes the clock, sets the
 * time to kStart and only then calls Initialise, which starts at 12:00 with 1000 ms to a game
 * minute.
 */
#include "src/core/Clock.h"

#include "src/core/DebugLog.h"
#include "src/core/Timer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pieces are appended in order, so a single comparison checks both the texts and their sequence.
std::string gClockLog;
void CaptureLog(const char* text) { gClockLog += text; }

// Not zero, so a minute counted from 0 instead of from Initialise would be long overdue and show
// up as a wrong time.
constexpr uint32_t kStart = 100000;

class ClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gClockLog.clear();
        DebugLog_SetSink(&CaptureLog);
        CClock::SetFrozen(false);
        // Must come before Initialise, which takes the current game time as the start of the first
        // minute.
        SetNow(kStart);
        CClock::Initialise(1000);
    }
    void TearDown() override
    {
        CClock::SetFrozen(false);
        CTimer::SetTimeInMilliseconds(0);
        DebugLog_SetSink(nullptr);
    }

    static void SetNow(uint32_t ms) { CTimer::SetTimeInMilliseconds(ms); }
    static void UpdateAt(uint32_t ms)
    {
        SetNow(ms);
        CClock::Update();
    }
    static void ExpectTime(int hours, int minutes)
    {
        EXPECT_EQ(CClock::GetHours(), hours);
        EXPECT_EQ(CClock::GetMinutes(), minutes);
    }
};

TEST_F(ClockTest, InitialiseLogsAndStartsAtNoon)
{
    EXPECT_EQ(gClockLog, "[Debug]: Initialising CClock...\n[Debug]: CClock ready\n");
    ExpectTime(12, 0);
    EXPECT_EQ(CClock::GetSeconds(), 0);
    EXPECT_EQ(CClock::GetMsPerGameMinute(), 1000u);
}

struct SetTimeCase
{
    uint8_t hours, minutes;
    int expectedHours, expectedMinutes;
};

TEST_F(ClockTest, SetTimeRollsMinutesIntoHoursAndWrapsAtMidnight)
{
    // Whole hours in the minutes are carried over, then the hour wraps at 24. For 22:179, 179 is 2
    // hours and 59 minutes, and 22 + 2 = 24 becomes 0, giving 0:59.
    const SetTimeCase cases[] = {
        {10, 75, 11, 15}, {23, 60, 0, 0},  {25, 0, 1, 0},   {0, 0, 0, 0},
        {12, 59, 12, 59}, {23, 120, 1, 0}, {22, 179, 0, 59},
        {255, 255, 3, 15},  // 8-bit: 255 + 3 + 1 wraps to 3
    };
    for (const SetTimeCase& c : cases) {
        CClock::SetTime(c.hours, c.minutes);
        // The casts make the message print numbers; a uint8_t would be streamed as a character.
        EXPECT_EQ(CClock::GetHours(), c.expectedHours) << int(c.hours) << ":" << int(c.minutes);
        EXPECT_EQ(CClock::GetMinutes(), c.expectedMinutes) << int(c.hours) << ":" << int(c.minutes);
    }
}

TEST_F(ClockTest, SetTimeRestartsTheMinuteFromNow)
{
    UpdateAt(kStart + 900);
    // 900 ms of a 1000 ms minute is 900 * 60 / 1000 = 54 seconds. After SetTime at 950, the 550 ms
    // up to 1500 give 33; had the old start been kept, the minute would already have passed and
    // the clock would show 7:31.
    EXPECT_EQ(CClock::GetSeconds(), 54);
    SetNow(kStart + 950);
    CClock::SetTime(7, 30);
    EXPECT_EQ(CClock::GetSeconds(), 0);
    UpdateAt(kStart + 1500);  // 1500 ms after Initialise, 550 after SetTime
    ExpectTime(7, 30);
    EXPECT_EQ(CClock::GetSeconds(), 33);
}

TEST_F(ClockTest, AMinutePassesOnlyAfterMoreThanMsPerGameMinute)
{
    // Exactly 1000 ms isn't more than a minute, so the time stays and the seconds read 60; callers
    // must expect 0 to 60, not 0 to 59. At 1001 the start moves on by 1000 and not to now, so 1 ms
    // is left over, and at 1500 the 500 ms give 30.
    UpdateAt(kStart + 1000);
    ExpectTime(12, 0);
    EXPECT_EQ(CClock::GetSeconds(), 60);
    UpdateAt(kStart + 1001);
    ExpectTime(12, 1);
    EXPECT_EQ(CClock::GetSeconds(), 0);  // 1 ms into the new minute
    UpdateAt(kStart + 1500);
    EXPECT_EQ(CClock::GetSeconds(), 30);
}

TEST_F(ClockTest, LastMinuteOfTheDayRollsOverToMidnight)
{
    CClock::SetTime(23, 59);
    UpdateAt(kStart + 1001);
    ExpectTime(0, 0);
    // Also restarts the minute at kStart + 1001, so the next update comes 1001 ms later, again
    // just past the limit.
    CClock::SetTime(13, 59);
    UpdateAt(kStart + 2002);
    ExpectTime(14, 0);
}

TEST_F(ClockTest, AfterAStallTheClockCatchesUpOneMinutePerFrame)
{
    // Each Update takes 1000 ms off the backlog: 5000 leaves 4000, 3000, 2000 and then 1000, which
    // no longer exceeds a minute.
    SetNow(kStart + 5000);
    for (int frame = 1; frame <= 4; ++frame) {
        CClock::Update();
        ExpectTime(12, frame);
    }
    // 1000 ms behind is not more than a minute: no fifth minute.
    CClock::Update();
    ExpectTime(12, 4);
    EXPECT_EQ(CClock::GetSeconds(), 60);
}

TEST_F(ClockTest, FrozenClockKeepsItsMinutesAndZeroSeconds)
{
    CClock::SetFrozen(true);
    // The last pass is at kStart + 9600, since 16 * 600 = 9600 and the next step would pass 10000.
    // Frozen updates keep moving the start of the minute, so the first minute after the freeze is
    // measured from 9600.
    for (uint32_t t = kStart; t <= kStart + 10000; t += 600) {
        UpdateAt(t);
        ExpectTime(12, 0);
        EXPECT_EQ(CClock::GetSeconds(), 0);
    }
    // Unfrozen, it runs on from the last frozen frame, not from before the freeze.
    CClock::SetFrozen(false);
    UpdateAt(kStart + 9600 + 1000);
    ExpectTime(12, 0);
    UpdateAt(kStart + 9600 + 1001);
    ExpectTime(12, 1);
}

TEST_F(ClockTest, MinutesAdvanceAcrossTheWrapOfGameTime)
{
    SetNow(0xFFFFFF00u);
    CClock::Initialise(1000);
    // The elapsed time is an unsigned difference, which stays right across the wrap: 0x2E9 -
    // 0xFFFFFF00 is 1001 modulo 2^32. Comparing absolute times would fail here.
    UpdateAt(0xFFFFFF00u + 1000u);
    ExpectTime(12, 0);
    UpdateAt(0xFFFFFF00u + 1001u);  // wraps to 0x2E9
    ExpectTime(12, 1);
    EXPECT_EQ(CClock::GetSeconds(), 0);
    UpdateAt(0xFFFFFF00u + 1500u);
    EXPECT_EQ(CClock::GetSeconds(), 30);
}

TEST_F(ClockTest, ZeroMsPerGameMinuteGivesZeroSecondsAndAMinuteEveryFrame)
{
    // With zero the seconds can't be computed by division and are given as 0. The start advances
    // by 0 ms per minute, so 1 ms after it each further Update finds more than zero elapsed and
    // adds a minute.
    CClock::Initialise(0);
    CClock::Update();  // no time passed: no minute
    ExpectTime(12, 0);
    UpdateAt(kStart + 1);
    ExpectTime(12, 1);
    EXPECT_EQ(CClock::GetSeconds(), 0);
    CClock::Update();  // the minute tick never moves past now
    ExpectTime(12, 2);
    EXPECT_EQ(CClock::GetSeconds(), 0);
}

struct HourRangeCase
{
    uint8_t from, to, hour;
    bool inRange;
};

TEST_F(ClockTest, HourRangeIncludesFromExcludesToAndWrapsOverMidnight)
{
    // When from is greater than to, the range runs over midnight: 22 to 6 takes hours from 22 on
    // or below 6. Equal bounds give an empty range, not a whole day; 0 to 24 covers the day.
    const HourRangeCase cases[] = {
        {22, 6, 23, true}, {22, 6, 5, true},   {22, 6, 6, false}, {22, 6, 21, false},
        {22, 6, 22, true}, {22, 6, 0, true},   {8, 20, 20, false}, {8, 20, 8, true},
        {8, 20, 19, true}, {8, 20, 7, false},  {5, 5, 5, false},   {0, 24, 23, true},
    };
    for (const HourRangeCase& c : cases) {
        CClock::SetTime(c.hour, 0);
        EXPECT_EQ(CClock::IsHourInRange(c.from, c.to), c.inRange)
            << int(c.from) << "-" << int(c.to) << " at " << int(c.hour);
    }
}

}  // namespace
