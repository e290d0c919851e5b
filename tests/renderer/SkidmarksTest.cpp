// Skid marks: a point every 100 ms while the wheel skids (the head follows the wheel in
// between), a full mark fading while the wheel starts a new one, the fade times by
// length, the width by how sideways the wheel slides, the special flag's marks, and the
// full table.

#include <gtest/gtest.h>

#include <cmath>

#include "src/core/Timer.h"
#include "src/renderer/Skidmarks.h"

namespace {

class Skidmarks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSkidmarks::Initialise();
        CTimer::SetTimeInMilliseconds(50000);
    }
    void TearDown() override
    {
        CSkidmarks::Shutdown();
        CTimer::SetTimeInMilliseconds(0);
    }
    // One frame: the wheel at x (driving along +x, heading h), then the update.
    static void Skid(uintptr_t owner, float x, float y, bool* special, float hx = 1.0f, float hy = 0.0f,
                     int32_t kind = 0)
    {
        CSkidmarks::ExtendMark(owner, CVector(x, y, 0.0f), kind, special, hx, hy);
    }
    static void Advance(uint32_t ms) { CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + ms); }
    static const CSkidmark* Of(uintptr_t owner, uint8_t state)
    {
        for (const CSkidmark& m : CSkidmarks::ms_marks)
            if (m.owner == owner && m.state == state)
                return &m;
        return nullptr;
    }
};

TEST_F(Skidmarks, TwoSecondsOfSkiddingFillAMarkAndStartTheNext)
{
    bool special = false;
    // 50 frames of 40 ms.
    for (int32_t frame = 0; frame < 50; ++frame) {
        Skid(1, 0.4f * float(frame), 0.0f, &special);
        CSkidmarks::Update();
        Advance(40);
    }
    const CSkidmark* full = Of(1, CSkidmark::kFading);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->lastPoint, 15);
    EXPECT_EQ(full->fadeEnd - full->fadeStart, 10000u);
    const CSkidmark* next = Of(1, CSkidmark::kGrowing);
    ASSERT_NE(next, nullptr) << "the wheel goes on in a new mark";
    EXPECT_GT(next->lastPoint, 0);

    // Points come no faster than every 100 ms; in between the head follows the wheel.
    const int16_t before = next->lastPoint;
    Advance(101);
    Skid(1, 1000.0f, 0.0f, &special);
    EXPECT_EQ(next->lastPoint, before + 1);
    Advance(50);
    Skid(1, 1001.0f, 0.0f, &special);
    EXPECT_EQ(next->lastPoint, before + 1);
    EXPECT_EQ(next->points[next->lastPoint].x, 1001.0f);
}

TEST_F(Skidmarks, AMarkFadesSoonerTheShorterItIs)
{
    struct Case {
        int32_t points;
        uint32_t start, end;
    };
    const Case cases[] = {{3, 2500, 5000}, {6, 5000, 10000}, {10, 10000, 20000}};
    uintptr_t owner = 10;
    for (const Case& c : cases) {
        bool special = false;
        for (int32_t i = 0; i < c.points; ++i) {
            Skid(owner, float(i), 0.0f, &special);
            Advance(101);
        }
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        CSkidmarks::Update();  // extended last frame
        CSkidmarks::Update();  // not this one
        const CSkidmark* m = Of(owner, CSkidmark::kFading);
        ASSERT_NE(m, nullptr) << c.points;
        EXPECT_EQ(m->lastPoint, c.points - 1);
        EXPECT_EQ(m->fadeStart, now + c.start) << c.points;
        EXPECT_EQ(m->fadeEnd, now + c.end) << c.points;
        ++owner;
    }
    // A faded mark is freed once its end has passed.
    Advance(20001);
    CSkidmarks::Update();
    for (const CSkidmark& m : CSkidmarks::ms_marks)
        EXPECT_EQ(m.state, CSkidmark::kFree);
}

TEST_F(Skidmarks, SlidingSidewaysDoublesTheWidth)
{
    bool special = false;
    for (uintptr_t owner : {1, 2}) {
        const float hx = owner == 1 ? 1.0f : 0.0f, hy = owner == 1 ? 0.0f : 3.0f;  // along or across the track
        for (int32_t i = 0; i < 3; ++i) {
            Skid(owner, float(i), 5.0f, &special, hx, hy);
            Advance(101);
        }
    }
    const CSkidmark* straight = Of(1, CSkidmark::kGrowing);
    const CSkidmark* sideways = Of(2, CSkidmark::kGrowing);
    ASSERT_TRUE(straight && sideways);
    EXPECT_FLOAT_EQ(std::hypot(straight->sideX[2], straight->sideY[2]), 0.125f);
    EXPECT_FLOAT_EQ(std::hypot(sideways->sideX[2], sideways->sideY[2]), 0.25f);
    EXPECT_FLOAT_EQ(straight->sideY[0], straight->sideY[1]) << "the first step gives point 0 its side";
}

TEST_F(Skidmarks, SwitchingTheSpecialFlagEndsTheMarkAndTheNextIsOfKindThree)
{
    bool special = false;
    Skid(1, 0.0f, 0.0f, &special, 1.0f, 0.0f, 1);
    ASSERT_NE(Of(1, CSkidmark::kGrowing), nullptr);
    EXPECT_EQ(Of(1, CSkidmark::kGrowing)->kind, 1);
    special = true;
    Advance(101);
    Skid(1, 1.0f, 0.0f, &special, 1.0f, 0.0f, 1);
    EXPECT_EQ(Of(1, CSkidmark::kGrowing), nullptr);
    EXPECT_NE(Of(1, CSkidmark::kFading), nullptr);
    Skid(1, 1.0f, 0.0f, &special, 1.0f, 0.0f, 1);
    ASSERT_NE(Of(1, CSkidmark::kGrowing), nullptr);
    EXPECT_EQ(Of(1, CSkidmark::kGrowing)->kind, 3);
    EXPECT_TRUE(special);
}

TEST_F(Skidmarks, AFullTableGivesANewWheelNoMarkAndClearsItsFlag)
{
    bool special = false;
    for (uintptr_t owner = 1; owner <= CSkidmarks::kCount; ++owner)
        Skid(owner, 0.0f, 0.0f, &special);
    special = true;
    Skid(99, 0.0f, 0.0f, &special);
    EXPECT_FALSE(special);
    EXPECT_EQ(Of(99, CSkidmark::kGrowing), nullptr);
}

}  // namespace
