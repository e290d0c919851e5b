/*
 * Drives the frame's timing bars with a hand-moved clock and checks which bars are stored and with
 * what start and end. Tests open a bar by name, move the clock and close it by the same name.
 * Positions count from the timer's last update, so the fixture sets up the timer before it starts
 * a frame.
 */
#include "src/core/TimeBars.h"

#include <gtest/gtest.h>

#include <string>

#include "src/core/Timer.h"
#include "tests/core/SettingsTestSupport.h"

namespace {

double gNowMs = 0.0;

// A frame whose clock the test moves by hand; the timer's last update is at 1000 ms.
class TimeBars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        gNowMs = 1000.0;
        // The source must be in place before Initialise, which takes its reading as the last
        // update; At() counts from that 1000 ms.
        CTimer::SetTimeSource([] { return gNowMs; });
        CTimer::Initialise();
        tbStartFrame();
    }
    void TearDown() override { CTimer::SetTimeSource(nullptr); }

    static void At(double msSinceUpdate) { gNowMs = 1000.0 + msSinceUpdate; }
};

TEST_F(TimeBars, RecordStartAndEndInUnitsOf20Ms)
{
    At(40);
    tbStartFrame();
    EXPECT_FLOAT_EQ(tbGetFrameStartTime(), 2.0f);
    At(50);
    tbStartTimer(0, "CGame::Process");
    At(110);
    tbEndTimer("CGame::Process");
    ASSERT_EQ(tbGetTimerCount(), 1);
    const TimeBar* bar = tbGetTimer(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->name, "CGame::Process");
    // 50 / 20 = 2.5 and 110 / 20 = 5.5; the frame's own start at 40 ms is not subtracted.
    EXPECT_FLOAT_EQ(bar->start, 2.5f);
    EXPECT_FLOAT_EQ(bar->end, 5.5f);
    EXPECT_EQ(bar->kind, 0);
}

TEST_F(TimeBars, EndingANameOpenedTwiceClosesTheLaterBar)
{
    tbStartTimer(0, "RenderScene");
    At(20);
    tbStartTimer(0, "RenderScene");
    At(60);
    tbEndTimer("RenderScene");
    // An end of 0 means the bar is still open.
    EXPECT_FLOAT_EQ(tbGetTimer(0)->end, 0.0f);
    EXPECT_FLOAT_EQ(tbGetTimer(1)->end, 3.0f);
}

TEST_F(TimeBars, EndingAnUnknownNameReportsAnAssertionAndStoresNothing)
{
    tbStartTimer(0, "PreRender");
    At(80);
    LogCapture log;
    tbEndTimer("Render2dStuff");
    EXPECT_EQ(log.All(), "[Debug]: \nASSERT FAILED\n\tFile: src/core/timebars\n\tLine: 67\n\tFunction: tbEndTimer\n"
                         "\tExpression: n != 1500\n");
    EXPECT_FLOAT_EQ(tbGetTimer(0)->end, 0.0f);
}

TEST_F(TimeBars, BarsPastFiftyInAFrameAreNotRecorded)
{
    for (int i = 0; i < kTimeBarCount; ++i)
        tbStartTimer(0, ("bar" + std::to_string(i)).c_str());
    tbStartTimer(0, "one too many");
    EXPECT_EQ(tbGetTimerCount(), kTimeBarCount);
    // An index past the stored bars yields null.
    EXPECT_EQ(tbGetTimer(kTimeBarCount), nullptr);
    LogCapture log;
    tbEndTimer("one too many");
    EXPECT_TRUE(log.Contains("n != 1500"));
}

TEST_F(TimeBars, LongNamesAreCutTo19CharactersAndStillClose)
{
    const char* longName = "A-stage-name-longer-than-the-field";
    tbStartTimer(0, longName);
    EXPECT_EQ(std::string(tbGetTimer(0)->name), std::string(longName).substr(0, 19));
    At(20);
    LogCapture log;
    tbEndTimer(longName);
    // The full name is passed here, so the lookup must allow for the cut made when the bar was
    // stored.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FLOAT_EQ(tbGetTimer(0)->end, 1.0f);
}

TEST_F(TimeBars, StartingAFrameForgetsTheLastFramesBars)
{
    tbStartTimer(0, "DMAudio.Service");
    tbStartFrame();
    EXPECT_EQ(tbGetTimerCount(), 0);
    LogCapture log;
    tbEndTimer("DMAudio.Service");
    EXPECT_TRUE(log.Contains("n != 1500"));
}

}  // namespace
