// Special effects' tables: a streak's life over its updates, the four streak slots, bright
// lights kept by distance with their alpha, the floating texts' slots, and the camera
// flash's frames, grey and time scale.

#include <gtest/gtest.h>

#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/renderer/SpecialFX.h"

namespace {

class SpecialFX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSpecialFX::Initialise();
        CTimer::SetTimeInMilliseconds(50000);
        CTimer::SetTimeScale(1.0f);
        cameraBefore = gCamera.matrix.position;
        gCamera.matrix.position = CVector(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        CSpecialFX::Initialise();
        CTimer::SetTimeInMilliseconds(0);
        CTimer::SetTimeScale(1.0f);
        gCamera.matrix.position = cameraBefore;
    }
    static const CSpecialFXStreak* StreakOf(const void* owner)
    {
        for (const CSpecialFXStreak& s : CSpecialFX::ms_streaks)
            if (s.owner == owner)
                return &s;
        return nullptr;
    }
    CVector cameraBefore;
};

TEST_F(SpecialFX, AStreakRefreshedOnceFadesOverTwoUpdates)
{
    int owner = 0;
    CSpecialFX::SetStreak(&owner, 1, 2, 3, CVector(0, 0, 0), CVector(1, 0, 0));
    const CSpecialFXStreak* s = StreakOf(&owner);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->present[0], 1);
    EXPECT_EQ(s->green, 2);

    // Refreshed every frame it keeps its history, newest first.
    CSpecialFX::Update();
    CSpecialFX::SetStreak(&owner, 1, 2, 3, CVector(0, 1, 0), CVector(1, 1, 0));
    CSpecialFX::Update();
    EXPECT_EQ(s->present[1], 1);
    EXPECT_EQ(s->present[2], 1);
    EXPECT_FLOAT_EQ(s->a[1].y, 1.0f);
    EXPECT_FLOAT_EQ(s->a[2].y, 0.0f);

    // Left alone: one update still shows the older pair, the next frees the slot.
    CSpecialFX::Update();
    ASSERT_EQ(StreakOf(&owner), s);
    EXPECT_EQ(s->present[1], 0);
    EXPECT_EQ(s->present[2], 1);
    CSpecialFX::Update();
    EXPECT_EQ(StreakOf(&owner), nullptr);
}

TEST_F(SpecialFX, AFifthOwnerFindsNoStreakSlot)
{
    int owners[5] = {};
    for (int& owner : owners)
        CSpecialFX::SetStreak(&owner, 100, 100, 100, CVector(0, 0, 0), CVector(0, 0, 1));
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(StreakOf(&owners[i]), nullptr) << i;
    EXPECT_EQ(StreakOf(&owners[4]), nullptr);
    // A freed slot (three updates after its only refresh) is the next owner's.
    for (int i = 0; i < 3; ++i)
        CSpecialFX::Update();
    CSpecialFX::SetStreak(&owners[4], 0, 100, 0, CVector(0, 0, 0), CVector(0, 0, 1));
    EXPECT_EQ(StreakOf(&owners[4]), &CSpecialFX::ms_streaks[0]);
    // No local player: the weapon streak has nothing to follow.
    CSpecialFX::AddPlayerWeaponStreak(8);
    EXPECT_EQ(StreakOf(nullptr), &CSpecialFX::ms_streaks[1]) << "only one slot taken";
}

TEST_F(SpecialFX, BrightLightsAreKeptWithin60UnitsAndFadeByDistance)
{
    struct Case {
        float distance;
        uint8_t alpha;
    };
    const Case alphas[] = {{10.0f, 31}, {20.0f, 105}, {29.9f, 253}, {40.0f, 255}, {48.0f, 204}};
    for (const Case& c : alphas)
        EXPECT_EQ(CSpecialFX::BrightLightAlpha(c.distance), c.alpha) << c.distance;

    const CVector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    CSpecialFX::AddBrightLight(8, 255, 0, 0, CVector(20.0f, 0.0f, 0.0f), z, x, y);
    CSpecialFX::AddBrightLight(8, 255, 0, 0, CVector(0.0f, 61.0f, 0.0f), z, x, y);
    ASSERT_EQ(CSpecialFX::ms_brightLightCount, 1);
    EXPECT_FLOAT_EQ(CSpecialFX::ms_brightLights[0].distance, 20.0f);
    EXPECT_EQ(CSpecialFX::ms_brightLights[0].type, 8);
    for (int i = 0; i < 40; ++i)
        CSpecialFX::AddBrightLight(4, 255, 255, 255, CVector(1.0f, 0.0f, 0.0f), z, x, y);
    EXPECT_EQ(CSpecialFX::ms_brightLightCount, CSpecialFX::kBrightLights);
}

TEST_F(SpecialFX, FloatingTextsTakeTheFirstFreeOfSixteenSlots)
{
    CSpecialFX::AddFloatingText("12", 255, 50, 0, 1.0f, 2.0f, 3.0f, 0.6f, 0.5f);
    const CSpecialFXFloatingText& first = CSpecialFX::ms_floatingTexts[0];
    EXPECT_EQ(first.startTime, 50000u);
    EXPECT_EQ(first.text[0], u'1');
    EXPECT_EQ(first.text[1], u'2');
    EXPECT_EQ(first.text[2], 0);
    EXPECT_FLOAT_EQ(first.position.z, 3.0f);
    EXPECT_FLOAT_EQ(first.alphaFactor, 0.5f);
    // A long text keeps 15 characters and its terminator.
    CSpecialFX::AddFloatingText("0123456789abcdefghij", 1, 1, 1, 0, 0, 0, 1, 1);
    EXPECT_EQ(CSpecialFX::ms_floatingTexts[1].text[14], u'e');
    EXPECT_EQ(CSpecialFX::ms_floatingTexts[1].text[15], 0);
    for (int i = 0; i < 20; ++i)
        CSpecialFX::AddFloatingText("x", 1, 1, 1, float(i), 0, 0, 1, 1);
    EXPECT_FLOAT_EQ(CSpecialFX::ms_floatingTexts[15].position.x, 13.0f) << "the rest are dropped";
}

TEST_F(SpecialFX, TheCameraFlashHoldsTimeForTwentyFramesAndFadesOverNine)
{
    EXPECT_EQ(CSpecialFX::FlashGrey(0), 149);
    EXPECT_EQ(CSpecialFX::FlashGrey(8), 16);
    CSpecialFX::Render2D();  // off: nothing
    EXPECT_FLOAT_EQ(CTimer::GetTimeScale(), 1.0f);

    CSpecialFX::StartCameraFlash();
    for (int frame = 0; frame < 20; ++frame) {
        CSpecialFX::Render2D();
        EXPECT_FLOAT_EQ(CTimer::GetTimeScale(), 0.0f) << frame;
        EXPECT_TRUE(CSpecialFX::ms_flashOn) << frame;
    }
    CSpecialFX::Render2D();
    EXPECT_FALSE(CSpecialFX::ms_flashOn);
    EXPECT_FLOAT_EQ(CTimer::GetTimeScale(), 1.0f);
    // A new photograph starts it again from its first frame.
    CSpecialFX::StartCameraFlash();
    EXPECT_EQ(CSpecialFX::ms_flashFrame, 0);
}

}  // namespace
