/*
 * Exercises the trail store's public functions against the global game clock, which the tests set
 * by hand because a point's time comes from it. Index 0 is a trail's newest point and index 15 its
 * oldest. Clock and trails are shared state, so the fixture restores one and empties the other
 * after each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/core/Timer.h"
#include "src/world/TrailHistory.h"

namespace {

class TrailHistory : public ::testing::Test {
protected:
    void SetUp() override { savedMs_ = CTimer::GetTimeInMilliseconds(); }
    void TearDown() override
    {
        // Without this, points left in trail 3 would break the other test, which expects time 0 in
        // every trail.
        TrailHistory_Clear();
        CTimer::SetTimeInMilliseconds(savedMs_);
    }
    static void AddAt(uint32_t ms, float x)
    {
        CTimer::SetTimeInMilliseconds(ms);
        TrailHistory_AddPoint(3, x, 0.0f, 0.0f);
    }
    uint32_t savedMs_ = 0;
};

TEST_F(TrailHistory, PointsWithinTwoSecondsReplaceTheNewestAndLaterOnesPushTheOldestOut)
{
    // 16 points 2500 ms apart fill the trail.
    for (int i = 0; i < kTrailPoints; ++i)
        AddAt(10000 + 2500u * i, float(i));
    EXPECT_FLOAT_EQ(TrailHistory_GetPoint(3, 15).x, 0.0f);
    // 1500 ms later: replaces the newest, keeping its time.
    AddAt(10000 + 2500u * 15 + 1500, 99.0f);
    EXPECT_FLOAT_EQ(TrailHistory_GetPoint(3, 0).x, 99.0f);
    // The slot keeps 47500 although the replacement came at 49000, so the next point at 50000
    // counts as 2500 ms later, not 1000, and gets its own slot.
    EXPECT_EQ(TrailHistory_GetTime(3, 0), 10000u + 2500u * 15);
    EXPECT_FLOAT_EQ(TrailHistory_GetPoint(3, 15).x, 0.0f);
    // The 17th point 2500 ms after the newest's time: the oldest is dropped.
    AddAt(10000 + 2500u * 16, 16.0f);
    EXPECT_FLOAT_EQ(TrailHistory_GetPoint(3, 0).x, 16.0f);
    EXPECT_FLOAT_EQ(TrailHistory_GetPoint(3, 1).x, 99.0f);
    EXPECT_FLOAT_EQ(TrailHistory_GetPoint(3, 15).x, 1.0f);
    // Other trails are untouched.
    EXPECT_EQ(TrailHistory_GetTime(2, 0), 0u);
}

TEST_F(TrailHistory, BadIndicesAndPointsThatAreNotNumbersAreRefused)
{
    // A nonzero clock makes a wrongly accepted point visible, since an empty slot reads as time 0.
    CTimer::SetTimeInMilliseconds(5000);
    for (int32_t trail : {-1, int32_t(kNumTrails), 1 << 30})
        TrailHistory_AddPoint(trail, 1.0f, 2.0f, 3.0f);
    TrailHistory_AddPoint(0, NAN, 0.0f, 0.0f);
    TrailHistory_AddPoint(0, 0.0f, INFINITY, 0.0f);
    for (int32_t trail = 0; trail < kNumTrails; ++trail)
        EXPECT_EQ(TrailHistory_GetTime(trail, 0), 0u) << trail;
    EXPECT_EQ(TrailHistory_GetTime(kNumTrails, 0), 0u);
    EXPECT_FLOAT_EQ(TrailHistory_GetPoint(0, kTrailPoints).x, 0.0f);
}

}  // namespace
