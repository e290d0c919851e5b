/*
 * Checks how the screen's size becomes an aspect, how that aspect corrects a field of view and a
 * HUD width, and how the effect overlay's alpha moves with time. The functions under test work
 * from shared state, so each test first sets the screen, a global or an effect and then reads the
 * result back. The fixture is CameraStateGuard under a second name, which gives the tests its
 * set-up and tear-down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"

namespace {

using ScreenAspect = CameraStateGuard;

TEST_F(ScreenAspect, AspectFollowsTheScreenAndNarrowsInWideScreen)
{
    struct Case {
        int32_t width, height;
        bool wide;
        float aspect;
    };
    // The last row is used again after the loop: 1080 / 1920 = 0.5625 is the aspect the zero-sized
    // screen has to keep, so new rows go before it.
    const Case cases[] = {{1920, 1080, false, 1.7777778f}, {1920, 1080, true, 1.6666666f},
                          {640, 480, false, 1.3333334f},   {1080, 1920, false, 0.5625f}};
    for (const Case& c : cases) {
        gCamera.wideScreen = c.wide;
        SetScreen(c.width, c.height);
        EXPECT_NEAR(Hud_GetScreenAspect(), c.aspect, 1e-6f) << c.width << "x" << c.height << " " << c.wide;
        EXPECT_NEAR(Hud_CurrentScreenAspect(), c.aspect, 1e-6f);
    }
    // A screen not sized yet keeps the last aspect.
    SetScreen(0, 0);
    EXPECT_NEAR(Hud_CurrentScreenAspect(), 0.5625f, 1e-6f);
}

TEST_F(ScreenAspect, FieldOfViewKeepsTheVerticalViewOfAFourThreeScreen)
{
    // A tall screen narrows the view and a wide one widens it: 480x640 at 90 degrees gives 2
    // atan(0.75 x 0.75), about 58.7 degrees, while 1920x1080 turns 70 into about 86.
    struct Case {
        int32_t width, height;
        float requested, corrected;
    };
    // corrected = 2 atan(aspect x tan(f / 2) / (4/3))
    const Case cases[] = {
        {640, 480, 70.0f, 70.0f},
        {1920, 1080, 70.0f, 2.0f * std::atan(1.7777778f * std::tan(35.0f * 3.14159265f / 180.0f) / 1.3333334f) *
                                 180.0f / 3.14159265f},
        {1920, 1080, 120.0f, 2.0f * std::atan(1.3333334f * std::tan(1.04719755f)) * 180.0f / 3.14159265f},
        {480, 640, 90.0f, 2.0f * std::atan(0.75f * 0.75f) * 180.0f / 3.14159265f},
    };
    for (const Case& c : cases) {
        SetScreen(c.width, c.height);
        SetViewFieldOfView(c.requested);
        EXPECT_FLOAT_EQ(View_GetRequestedFieldOfView(), c.requested);
        EXPECT_NEAR(View_GetCorrectedFieldOfView(), c.corrected, 1e-3f) << c.width << "x" << c.height;
    }
}

TEST_F(ScreenAspect, AFieldOfViewThatIsNotAnAngleIsRefused)
{
    SetScreen(640, 480);
    SetViewFieldOfView(60.0f);
    // The valid 60 is set once, before the loop, so each refusal must leave both angles alone. 0
    // and 180 are themselves refused. NAN compares false with everything, so a check that only
    // looks for values out of range would let it in.
    for (float bad : {NAN, INFINITY, -INFINITY, 0.0f, -10.0f, 180.0f, 1e30f}) {
        SetViewFieldOfView(bad);
        EXPECT_FLOAT_EQ(View_GetRequestedFieldOfView(), 60.0f) << bad;
        EXPECT_NEAR(View_GetCorrectedFieldOfView(), 60.0f, 1e-4f) << bad;
    }
}

TEST_F(ScreenAspect, HudWidthIsCorrectedOnlyWithoutTheFixedAspect)
{
    // Needs gHudFixedAspect to be true on entry; with it the width comes back unchanged.
    EXPECT_FLOAT_EQ(Hud_GetAspectScale(100.0f), 100.0f);
    gHudFixedAspect = false;
    EXPECT_FLOAT_EQ(Hud_GetAspectScale(100.0f), 107.14285f);
}

TEST_F(ScreenAspect, TheEffectOverlayBreathesBetweenOneHundredAndFullAlpha)
{
    ScreenEffects_Set(2);
    EXPECT_TRUE(ScreenEffects_Active());
    EXPECT_STREQ(ScreenEffects_TextureName(ScreenEffects_Index()), "effect_electro2");
    struct Step {
        uint32_t now;
        int32_t alpha;
    };
    // Starts at 250 and falls; turns at 100, rises to 255, turns again.
    const Step steps[] = {{5000, 250}, {5500, 175}, {6000, 100}, {6500, 175}, {7000, 250},
                          {7040, 255}, {7540, 175}, {8040, 100}};
    // The rows fit 0.15 alpha per unit of time, so 500 units take 250 to 175. At 7040 the rise
    // reaches 250 + 6 and is held at 255; the next fall counts from 250 again, hence 175 at 7540
    // and not 180.
    for (const Step& s : steps)
        EXPECT_EQ(ScreenEffects_PulseAlpha(s.now), s.alpha) << s.now;
    ScreenEffects_Set(255);
    EXPECT_FALSE(ScreenEffects_Active());
    EXPECT_EQ(ScreenEffects_TextureName(4), nullptr);
}

}  // namespace
