#include <gtest/gtest.h>

#include <cmath>

#include "src/camera/CamHelpers.h"
#include "tests/support/TestMath.h"

namespace {


TEST(CamHelpers, AngleFromXYRunsFromJustAboveZeroToTwoPiWithPlusXAtTwoPi)
{
    struct Case {
        float x, y, expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},        {1.0f, 0.0f, 2.0f * kPi},     {0.0f, 1.0f, kPi / 2.0f},
        {-1.0f, 0.0f, kPi},        {0.0f, -1.0f, 1.5f * kPi},     {1.0f, 1.0f, kPi / 4.0f},
        {-1.0f, 1.0f, 0.75f * kPi}, {-1.0f, -1.0f, 1.25f * kPi}, {1.0f, -1.0f, 1.75f * kPi},
        {2.0f, -0.5f, 2.0f * kPi + std::atan(-0.25f)},           {-0.5f, 2.0f, kPi / 2.0f + std::atan(0.25f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AngleFromXY(c.x, c.y), c.expected, 1e-5f) << c.x << ", " << c.y;
    const float justAbove = AngleFromXY(1.0f, 0.0001f);
    EXPECT_GT(justAbove, 0.0f);
    EXPECT_LT(justAbove, 0.001f);
}

TEST(CamHelpers, WrapAngleLandsInMinusPiToPi)
{
    struct Case {
        float in, out;
    };
    const Case cases[] = {{0.0f, 0.0f},          {kPi, -kPi},  {-kPi, -kPi},       {3.0f * kPi / 2.0f, -kPi / 2.0f},
                          {-3.0f * kPi / 2.0f, kPi / 2.0f}, {7.0f, 7.0f - 2.0f * kPi}, {-20.0f, -20.0f + 6.0f * kPi}};
    for (const Case& c : cases) {
        float a = c.in;
        WrapAngle(a);
        EXPECT_NEAR(a, c.out, 1e-4f) << c.in;
    }
    // Huge and non-finite angles come back at once.
    float huge = 1e30f;
    WrapAngle(huge);
    EXPECT_GE(huge, -kPi);
    EXPECT_LT(huge, kPi);
    float nan = NAN;
    WrapAngle(nan);
    EXPECT_TRUE(std::isnan(nan));
}

TEST(CamHelpers, SmoothTowardsEasesWithoutOvershootAndCapsTheStep)
{
    // At the target the speed decays by (1 - step x response) and the value moves by it.
    float value = 5.0f, speed = 1.0f;
    SmoothTowardsWithStep(value, speed, false, 5.0f, 0.1f, 0.25f, 1.0f);
    EXPECT_FLOAT_EQ(speed, 0.75f);
    EXPECT_FLOAT_EQ(value, 5.75f);

    // The speed never passes the wanted speed.
    value = 0.0f;
    speed = 0.0f;
    SmoothTowardsWithStep(value, speed, false, 10.0f, 0.1f, 5.0f, 1.0f);
    EXPECT_FLOAT_EQ(speed, 1.0f);
    EXPECT_FLOAT_EQ(value, 1.0f);

    // A time step above 10 moves by at most 10 x speed.
    value = 0.0f;
    speed = 0.0f;
    SmoothTowardsWithStep(value, speed, false, 100.0f, 0.1f, 0.01f, 20.0f);
    EXPECT_FLOAT_EQ(speed, 2.0f);
    EXPECT_FLOAT_EQ(value, 20.0f);

    // Wrapped: from just below pi to just above -pi is a short step forward.
    value = 3.0f;
    speed = 0.0f;
    SmoothTowardsWithStep(value, speed, true, -3.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_GT(speed, 0.0f);
    EXPECT_NEAR(speed, 2.0f * kPi - 6.0f, 1e-4f);
}

TEST(CamHelpers, EveryModeHasANameAndOthersAreUnknown)
{
    EXPECT_STREQ(CameraModeName(4), "FollowPed");
    EXPECT_STREQ(CameraModeName(46), "FreeAim");
    EXPECT_STREQ(CameraModeName(47), "?");
    EXPECT_STREQ(CameraModeName(-1), "?");
    for (int mode = 0; mode < kNumCameraModes; ++mode)
        EXPECT_STRNE(CameraModeName(mode), "?") << mode;
}

}  // namespace
