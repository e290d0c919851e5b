// The camera's fade and letterbox on the headless device: what the frame's fade
// overlay and border steps leave in the read-back picture.

#include "src/camera/Camera.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/Game.h"
#include "src/fakerw/fake.h"
#include "src/skel/apple/MainThread.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

class CameraFadeOnDevice : public Gl3ScreenTest {
protected:
    CameraFadeOnDevice() : Gl3ScreenTest(kSize, kSize) {}
    void TearDown() override
    {
        gCamera.Init();
        gFadeColour = {0, 0, 0, 0};
        Gl3ScreenTest::TearDown();
    }
    // One frame: a green picture, then the 2D pass's borders and fade overlay.
    std::vector<uint8_t> DrawFrame()
    {
        Frame([&] {
            rw::RGBA green = {0, 255, 0, 255};
            camera->beginUpdate();
            camera->clear(&green, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            gCamera.DrawBorders();
            gCamera.DrawScopeBars(scopeWeapon_);
            // The HUD drawn before the overlay may leave vertex alpha off.
            RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, nullptr);
            Screen_DrawFadeOverlay();
            camera->endUpdate();
        });
        return Pixels();
    }
    int32_t scopeWeapon_ = 0;
};

TEST_F(CameraFadeOnDevice, AFinishedFadeOutFillsTheScreenWithTheFadeColour)
{
    gCamera.SetFadeColour(255, 0, 0);
    gCamera.Fade(0.0f, 0);
    gCamera.ProcessFade();
    ASSERT_EQ(gFadeColour.alpha, 255);
    const std::vector<uint8_t> pixels = DrawFrame();
    for (int y : {0, 31, 63})
        for (int x : {0, 32, 63})
            EXPECT_TRUE(Near(PixelAt(pixels, x, y), {255, 0, 0, 255}, 3)) << x << ", " << y;

    // Faded back in: the picture shows again.
    gCamera.Fade(0.0f, 1);
    gCamera.ProcessFade();
    const std::vector<uint8_t> clear = DrawFrame();
    EXPECT_TRUE(Near(PixelAt(clear, 32, 32), {0, 255, 0, 255}));
}

// Half-way through a black fade the picture shows at half its brightness, whatever
// blending the HUD left.
TEST_F(CameraFadeOnDevice, HalfWayThroughAFadeThePictureShowsThroughIt)
{
    gCamera.SetFadeColour(0, 0, 0);
    gFadeColour.alpha = 128;  // alpha 255 - 256 x 128 / 256 = 127 over the green
    const std::vector<uint8_t> pixels = DrawFrame();
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 32), {0, 128, 0, 255}, 3));
}

TEST_F(CameraFadeOnDevice, InWideScreenTheBarsAreBlackAndTheFadeCoversOnlyThePicture)
{
    gCamera.wideScreen = true;
    gCamera.wideScreenBarPercent = 30.0f;
    CRect inside;
    gCamera.GetScreenRectInsideBorders(inside);
    // b = 64 x 0.5 x 0.3 = 9.6; top 9.6 - 64 x 22 / 480, bottom 64 - 9.6 - 64 x 14 / 480.
    EXPECT_NEAR(inside.top, 9.6f - 64.0f * 22.0f / 480.0f, 1e-4f);
    EXPECT_NEAR(inside.bottom, 64.0f - 9.6f - 64.0f * 14.0f / 480.0f, 1e-4f);
    gCamera.SetFadeColour(0, 0, 255);
    gCamera.Fade(0.0f, 0);
    gCamera.ProcessFade();
    const std::vector<uint8_t> pixels = DrawFrame();
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 2), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 32), {0, 0, 255, 255}, 3));
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 60), {0, 0, 0, 255}));
    EXPECT_EQ(gCamera.borderFilterLevel, 80);
}

// On a square screen with the HUD's fixed aspect one reference unit is 64 / 480 pixels
// down and 64 / 640 x 4/3 across: the sniper's window is 56 pixels wide and high
// (210 units each way from the centre), the second rifle's 24 units higher at the top
// and 40 lower at the bottom.
TEST_F(CameraFadeOnDevice, ScopeBarsFrameTheWindowOnlyForScopedWeaponsInScopeModes)
{
    const bool fixedAspect = gHudFixedAspect;
    gHudFixedAspect = true;
    Hud_GetScreenAspect();
    struct Case {
        int32_t weapon;
        uint16_t mode;
        std::vector<std::pair<int, int>> black, picture;
    };
    const std::vector<Case> cases = {
        {34, 7, {{32, 2}, {32, 61}, {2, 32}, {61, 32}}, {{32, 5}, {32, 58}, {5, 32}, {58, 32}}},
        {44, 45, {{32, 2}, {2, 32}}, {{32, 32}}},
        {35, 40, {{32, 7}, {32, 56}}, {{32, 9}, {32, 53}}},
        {31, 7, {}, {{32, 2}, {2, 32}}},   // no scope
        {34, 4, {}, {{32, 2}, {2, 32}}},   // not looking through it
    };
    for (const Case& c : cases) {
        scopeWeapon_ = c.weapon;
        gCamera.ActiveCam().mode = c.mode;
        const std::vector<uint8_t> pixels = DrawFrame();
        for (auto [x, y] : c.black)
            EXPECT_TRUE(Near(PixelAt(pixels, x, y), {0, 0, 0, 255})) << c.weapon << " at " << x << ", " << y;
        for (auto [x, y] : c.picture)
            EXPECT_TRUE(Near(PixelAt(pixels, x, y), {0, 255, 0, 255})) << c.weapon << " at " << x << ", " << y;
    }
    gHudFixedAspect = fixedAspect;
}

}  // namespace
