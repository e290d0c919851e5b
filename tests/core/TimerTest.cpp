/*
 * Steps CTimer through frames of chosen length and checks game time, unclamped time, real time,
 * the time step and the ticks of a thirtieth of a second. Frame() moves a fake clock and then
 * calls CTimer::Update, so a frame is exactly as long as the test says. Game time follows the
 * scale, the pauses and a cap of 60 ms a frame, while real time and ticks run on through a pause.
 * CTimer's state is shared by the tests, so the fixture initialises it before each one and
 * restores its settings afterwards. The last test covers the camera control record.
 */
#include "src/core/Timer.h"

#include "src/audio/DMAudio.h"
#include "src/core/DebugLog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Starts away from 0 and uses binary fractions only, so frame lengths are exact.
double gTimerNowMs = 0.0;
double TimerNow() { return gTimerNowMs; }

std::string gTimerLog;
// Appends, because one Initialise call writes several messages that are compared as a single text.
void CaptureTimerLog(const char* text) { gTimerLog += text; }

class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gTimerNowMs = 1.0e6;
        gTimerLog.clear();
        DebugLog_SetSink(&CaptureTimerLog);
        // Must come before Initialise, or the first frame would be measured from another clock's
        // reading.
        CTimer::SetTimeSource(&TimerNow);
        CTimer::SetSpecialFXStepExemption(false);
        CTimer::Initialise();
    }
    void TearDown() override
    {
        // These settings outlive the fixture, so they are put back here. The time scale has no
        // line because Initialise returns it to 1.
        CTimer::SetTimeSource(nullptr);
        CTimer::SetFixedFrameMs(0.0);
        CTimer::SetSpecialFXStepExemption(false);
        CTimer::SetUserPause(false);
        CTimer::SetCodePause(false);
        DebugLog_SetSink(nullptr);
    }

    static void Frame(double ms)
    {
        gTimerNowMs += ms;
        CTimer::Update();
    }
};

TEST_F(TimerTest, InitialiseLogsStartsAtZeroAndHandsTheTimeToAudio)
{
    // Gives audio a base other than 0 first, so the 0 checked at the end shows that Initialise
    // passed its own time on.
    DMAudio::Instance().RestartTiming(1234);
    // SetUp has already run Initialise once; its messages must go before the exact comparison.
    gTimerLog.clear();
    CTimer::Initialise();
    EXPECT_EQ(gTimerLog,
              "[Debug]: Initialising CTimer...\n"
              "[DBG-2]: Performance counter not available, using millesecond timer\n\n"
              "[Debug]: CTimer ready\n");
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 0u);
    EXPECT_EQ(CTimer::GetPreviousTimeInMilliseconds(), 0u);
    EXPECT_EQ(CTimer::GetTimeInMillisecondsNonClipped(), 0u);
    EXPECT_EQ(CTimer::GetFrameCounter(), 0u);
    EXPECT_EQ(CTimer::GetTotalTicks(), 0u);
    EXPECT_FLOAT_EQ(CTimer::GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(CTimer::GetTimeStep(), 1.0f);
    EXPECT_FALSE(CTimer::GetIsPaused());
    EXPECT_EQ(CTimer::GetSuspendCount(), 0);
    EXPECT_EQ(DMAudio::Instance().GetTimerBase(), 0u);
}

TEST_F(TimerTest, InitialiseResetsStateLeftByEarlierFrames)
{
    CTimer::SetTimeScale(0.5f);
    CTimer::SetUserPause(true);
    // Left without an EndPause, so the suspend count is still 1 when Initialise has to clear it.
    CTimer::BeginPause();
    Frame(100.25);
    CTimer::SetUserPause(false);
    Frame(33);
    CTimer::Initialise();
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 0u);
    EXPECT_FLOAT_EQ(CTimer::GetTimeScale(), 1.0f);
    EXPECT_FALSE(CTimer::GetIsUserPaused());
    EXPECT_EQ(CTimer::GetSuspendCount(), 0);
    // The next frame counts from the initialisation, with no fraction carried in.
    Frame(19.875);
    // If the earlier 0.25 ms had survived, 20.125 ms would read as 20.
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 19u);
    EXPECT_EQ(CTimer::GetFrameCounter(), 1u);
}

// One frame's input and the expected results, starting from time 0. A step is the scaled frame
// length divided by 20 ms, so 33 ms gives 1.65. The plain values stop at 60 ms and step 3; the
// unclamped ones do not.
struct FrameCase
{
    // Also becomes part of the test's name, so it must be unique in the list and hold no spaces or
    // punctuation.
    const char* name;
    double frameMs;
    float scale;
    bool userPause;
    bool codePause;
    bool fxExempt;
    uint32_t gameAdvance;
    uint32_t unclampedAdvance;
    float step;
    float unclampedStep;
    uint32_t realAdvance;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

// TimerTest already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TimerFrameTest : public TimerTest, public ::testing::WithParamInterface<FrameCase>
{
};

TEST_P(TimerFrameTest, OneFrameAdvancesTimeAndStepAsExpected)
{
    const FrameCase& c = GetParam();
    CTimer::SetTimeScale(c.scale);
    CTimer::SetUserPause(c.userPause);
    CTimer::SetCodePause(c.codePause);
    CTimer::SetSpecialFXStepExemption(c.fxExempt);
    // Real time is checked as a difference, because its value after Initialise is not pinned down
    // here.
    const uint32_t real0 = CTimer::GetRealTimeInMilliseconds();

    Frame(c.frameMs);

    EXPECT_EQ(CTimer::GetPreviousTimeInMilliseconds(), 0u);
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), c.gameAdvance);
    EXPECT_EQ(CTimer::GetTimeInMillisecondsNonClipped(), c.unclampedAdvance);
    EXPECT_FLOAT_EQ(CTimer::GetTimeStep(), c.step);
    EXPECT_FLOAT_EQ(CTimer::GetTimeStepUnclamped(), c.unclampedStep);
    EXPECT_EQ(CTimer::GetRealTimeInMilliseconds() - real0, c.realAdvance);
    EXPECT_EQ(CTimer::GetFrameCounter(), 1u);
}

// The scale is applied before the cap: 30 ms at scale 3 is 90, so game time moves by 60 and the
// step is 3, while the unclamped pair keeps 90 and 4.5. A 0.125 ms frame has a step of 0.00625,
// raised to 0.01 unless the exemption is on. A paused frame has step 0 and skips that floor.
INSTANTIATE_TEST_SUITE_P(
    Frames, TimerFrameTest,
    ::testing::Values(
        FrameCase{"ThirtyThreeMs", 33, 1, false, false, false, 33, 33, 1.65f, 1.65f, 33},
        FrameCase{"SixtyMsIsNotClamped", 60, 1, false, false, false, 60, 60, 3, 3, 60},
        FrameCase{"SixtyOneMsClampsToSixty", 61, 1, false, false, false, 60, 61, 3, 3.05f, 61},
        FrameCase{"HundredMsStepThree", 100, 1, false, false, false, 60, 100, 3, 5, 100},
        FrameCase{"TwoHundredMsClamped", 200, 1, false, false, false, 60, 200, 3, 10, 200},
        FrameCase{"TinyFrameGetsStepFloor", 0.125, 1, false, false, false, 0, 0, 0.01f, 0.01f, 0},
        FrameCase{"TinyFrameExemptKeepsStep", 0.125, 1, false, false, true, 0, 0, 0.00625f,
                  0.00625f, 0},
        FrameCase{"HalfScale", 20, 0.5f, false, false, false, 10, 10, 0.5f, 0.5f, 20},
        FrameCase{"TripleScaleClampsScaledTime", 30, 3, false, false, false, 60, 90, 3, 4.5f, 30},
        FrameCase{"UserPauseHoldsGameTime", 33, 1, true, false, false, 0, 0, 0, 0, 33},
        FrameCase{"CodePauseHoldsGameTime", 200, 1, false, true, false, 0, 0, 0, 0, 200},
        FrameCase{"PausedZeroFrameHasNoStepFloor", 0, 1, true, false, false, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST_F(TimerTest, FractionsOfMillisecondsCarryToLaterFrames)
{
    Frame(0.25);
    Frame(0.25);
    Frame(0.25);
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 0u);
    Frame(0.25);
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 1u);

    Frame(10.5);
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 11u);
    Frame(10.5);
    // The first 10.5 leaves 0.5 over, which makes the second frame count 11; truncating each frame
    // alone would end at 21.
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 22u);
    EXPECT_EQ(CTimer::GetTimeInMillisecondsNonClipped(), 22u);
}

TEST_F(TimerTest, ScaledFractionsCarrySeparatelyFromRealOnes)
{
    CTimer::SetTimeScale(0.5f);
    const uint32_t real0 = CTimer::GetRealTimeInMilliseconds();
    Frame(3);  // scaled 1.5
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 1u);
    Frame(3);  // scaled 0.5 + 1.5
    // Truncating each 1.5 separately would give 2.
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 3u);
    EXPECT_EQ(CTimer::GetRealTimeInMilliseconds() - real0, 6u);
}

TEST_F(TimerTest, PausedFrameDropsWholeMillisecondsButKeepsTheFraction)
{
    CTimer::SetUserPause(true);
    Frame(10.5);
    CTimer::SetUserPause(false);
    Frame(10.5);
    // The pause drops 10 ms and keeps 0.5, so the next 10.5 ms count as 11. Losing the fraction as
    // well would give 10.
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 11u);
}

TEST_F(TimerTest, TicksCountWholeThirtiethsOfASecondAcrossFrames)
{
    Frame(20);
    EXPECT_EQ(CTimer::GetTicksThisFrame(), 0u);
    Frame(20);
    // A tick lasts 33.3 ms: 40 ms make one and leave about 6.7, and the next 20 ms bring that only
    // to 26.7.
    EXPECT_EQ(CTimer::GetTicksThisFrame(), 1u);
    Frame(20);
    EXPECT_EQ(CTimer::GetTicksThisFrame(), 0u);
    EXPECT_EQ(CTimer::GetTotalTicks(), 1u);
}

TEST_F(TimerTest, TicksCountWhilePausedAndAfterALongStall)
{
    CTimer::SetCodePause(true);
    Frame(3010);  // 90.3 ticks
    // The 60 ms cap on game time does not apply to ticks, so the whole stall counts.
    EXPECT_EQ(CTimer::GetTicksThisFrame(), 90u);
    Frame(24);  // about 10 ms left over plus 24
    EXPECT_EQ(CTimer::GetTicksThisFrame(), 1u);
    EXPECT_EQ(CTimer::GetTotalTicks(), 91u);
}

TEST_F(TimerTest, SuspendedSpanDoesNotCountAsElapsedTime)
{
    Frame(20);
    CTimer::BeginPause();
    gTimerNowMs += 5000;
    CTimer::EndPause();
    // The 5000 ms are taken out as soon as the suspension ends, without waiting for the next
    // Update.
    EXPECT_EQ(CTimer::GetElapsedSinceUpdateMs(), 0u);
    const uint32_t real0 = CTimer::GetRealTimeInMilliseconds();
    Frame(33);
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 53u);
    EXPECT_FLOAT_EQ(CTimer::GetTimeStep(), 1.65f);
    EXPECT_EQ(CTimer::GetRealTimeInMilliseconds() - real0, 33u);
}

TEST_F(TimerTest, NestedSuspensionsExcludeOnlyTheOutermostSpan)
{
    gTimerNowMs += 10;  // elapsed before the suspension still counts
    CTimer::BeginPause();
    gTimerNowMs += 1000;
    CTimer::BeginPause();
    gTimerNowMs += 1000;
    // The inner EndPause only lowers the count; the clock stays held until the outer one.
    CTimer::EndPause();
    EXPECT_EQ(CTimer::GetSuspendCount(), 1);
    gTimerNowMs += 1000;
    CTimer::EndPause();
    EXPECT_EQ(CTimer::GetSuspendCount(), 0);
    // All 3000 ms between the outer pair are excluded once, leaving the 10 ms from before it.
    EXPECT_EQ(CTimer::GetElapsedSinceUpdateMs(), 10u);
    Frame(23);
    EXPECT_EQ(CTimer::GetTimeInMilliseconds(), 33u);
}

TEST_F(TimerTest, ElapsedSinceUpdateReadsTheClockWithoutUpdating)
{
    gTimerNowMs += 16.75;
    EXPECT_EQ(CTimer::GetElapsedSinceUpdateMs(), 16u);
    EXPECT_EQ(CTimer::GetFrameCounter(), 0u);
    CTimer::Update();
    EXPECT_EQ(CTimer::GetElapsedSinceUpdateMs(), 0u);
}

TEST_F(TimerTest, ElapsedSinceUpdateIsZeroWhenTheClockReadsEarlier)
{
    gTimerNowMs -= 5;
    // The result is unsigned, so a plain difference of -5 would turn into a huge elapsed time.
    EXPECT_EQ(CTimer::GetElapsedSinceUpdateMs(), 0u);
}

TEST_F(TimerTest, AFixedFrameLengthIsTheGameTimeOfEveryFrameWhateverTheWallClockSays)
{
    // Each frame now adds 25 ms of game time and a step of 25 / 20 = 1.25, whatever Frame() is
    // given.
    CTimer::SetFixedFrameMs(25.0);
    const uint32_t real0 = CTimer::GetRealTimeInMilliseconds();
    for (const double wallMs : {10.0, 100.0, 40.0, 25.0, 60.0}) {
        const uint32_t before = CTimer::GetTimeInMilliseconds();
        Frame(wallMs);
        EXPECT_EQ(CTimer::GetTimeInMilliseconds() - before, 25u) << wallMs;
        EXPECT_FLOAT_EQ(CTimer::GetTimeStep(), 1.25f) << wallMs;
    }
    // 125 / 33.3 gives 3 whole ticks; the 235 ms of wall time would have given 7.
    EXPECT_EQ(CTimer::GetTotalTicks(), 3u);  // 125 ms of game time
    // Real time and the frame pacing's elapsed time stay the wall clock's.
    EXPECT_EQ(CTimer::GetRealTimeInMilliseconds() - real0, 235u);
    gTimerNowMs += 7.0;
    EXPECT_EQ(CTimer::GetElapsedSinceUpdateMs(), 7u);

    // A length of 0 returns game time to the wall clock.
    CTimer::SetFixedFrameMs(0.0);
    const uint32_t before = CTimer::GetTimeInMilliseconds();
    Frame(3.0);
    EXPECT_EQ(CTimer::GetTimeInMilliseconds() - before, 10u);  // the 7 ms waited and this frame's 3
}

TEST_F(TimerTest, SyncPreviousTimeMakesTheFrameCountAsNotAdvanced)
{
    Frame(20);
    EXPECT_EQ(CTimer::GetPreviousTimeInMilliseconds(), 0u);
    // Copies the current time into the previous one, so code that subtracts the two sees no
    // advance.
    CTimer::SyncPreviousTime();
    EXPECT_EQ(CTimer::GetPreviousTimeInMilliseconds(), 20u);
}

struct WrapCase
{
    uint32_t start;
    double frameMs;
    uint32_t expected;
};

TEST_F(TimerTest, GameTimeWrapsAndTheSixtyMsCapHoldsAcrossTheWrap)
{
    // 0xFFFFFFF0 lies 16 below the wrap, so adding 60 lands on 44 (0x2C) and adding 33 on 17
    // (0x11). The cap therefore has to work on the difference, since comparing the times
    // themselves fails once the new one is smaller.
    const WrapCase cases[] = {
        {0xFFFFFFF0u, 200, 0x2Cu},  // clamped to +60 across the wrap
        {0xFFFFFFF0u, 33, 0x11u},   // +33 across the wrap, not clamped
        {0xFFFFFFFFu, 1, 0u},
        {0xFFFFFFC4u, 60, 0u},      // exactly 60 ends on 0
    };
    for (const WrapCase& c : cases) {
        CTimer::SetTimeInMilliseconds(c.start);
        Frame(c.frameMs);
        EXPECT_EQ(CTimer::GetTimeInMilliseconds(), c.expected) << "from " << c.start;
        EXPECT_EQ(CTimer::GetPreviousTimeInMilliseconds(), c.start);
    }
}

TEST_F(TimerTest, FrameCounterCountsEveryUpdateEvenWhenPaused)
{
    Frame(10);
    CTimer::SetUserPause(true);
    Frame(10);
    Frame(10);
    EXPECT_EQ(CTimer::GetFrameCounter(), 3u);
}

TEST(CamControlTest, ResetClearsTheEntityAndAllFlags)
{
    CamControlRecord& record = CamControl_Get();
    int anything = 0;
    // Only has to be non-null; the test never reads through it.
    record.entity = reinterpret_cast<CEntity*>(&anything);
    for (bool& flag : record.flags)
        flag = true;
    CamControl_Reset();
    // Read through the reference taken before the reset, so the record must be cleared in place.
    EXPECT_EQ(record.entity, nullptr);
    for (bool flag : record.flags)
        EXPECT_FALSE(flag);
}

}  // namespace
