/*
 * Plays the camera's fades, shakes, screen filter and border rectangle on the global gCamera and
 * checks what comes out. Fade and FadeOutAndBack start a fade; ProcessFade and ProcessMusicFade
 * then carry it forward frame by frame, writing gFadeColour and sending volumes to the services.
 * Direction 0 covers the screen, 1 clears it and 2 means no fade is moving. Clock and fade colour
 * are globals, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "CameraTestSupport.h"
#include "src/core/Timer.h"

namespace {

class VolumeRecorder : public CameraServices {
public:
    // Pairs of effects and music in call order, so back() is what the player hears now and an
    // empty list proves that nothing was sent.
    std::vector<std::pair<int32_t, int32_t>> volumes;
    void SetSoundVolumes(int32_t effects, int32_t music) override { volumes.emplace_back(effects, music); }
};

class CameraFade : public CameraStateGuard {
protected:
    void SetUp() override
    {
        CameraStateGuard::SetUp();
        savedMs_ = CTimer::GetTimeInMilliseconds();
        CameraServices_Set(&sound_);
        gCamera.Init();
    }
    void TearDown() override
    {
        CTimer::SetTimeInMilliseconds(savedMs_);
        gFadeColour = {0, 0, 0, 0};
        CameraStateGuard::TearDown();
    }
    // Frames of one time step (1/50 s) each, the clock advancing 20 ms a frame.
    void RunFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the two calls, so both fades see the new frame's time.
            CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
            gCamera.ProcessFade();
            gCamera.ProcessMusicFade();
        }
    }
    VolumeRecorder sound_;
    uint32_t savedMs_ = 0;
};

TEST_F(CameraFade, AZeroLengthFadeCoversOrClearsOnTheNextFrame)
{
    gCamera.SetFadeColour(10, 20, 30);
    gCamera.Fade(0.0f, 0);
    // Fade by itself leaves the direction at 0 even for zero length; the end state 2 comes from
    // the processing of the next frame.
    EXPECT_EQ(gCamera.GetFadingDirection(), 0);
    RunFrames(1);
    EXPECT_EQ(gFadeColour.alpha, 255);
    EXPECT_EQ(gFadeColour.red, 10);
    EXPECT_EQ(gFadeColour.blue, 30);
    EXPECT_EQ(gCamera.GetFadingDirection(), 2);
    ASSERT_FALSE(sound_.volumes.empty());
    // A covered screen goes with silence, a clear one with 127 for both volumes.
    EXPECT_EQ(sound_.volumes.back(), std::make_pair(0, 0));
    gCamera.Fade(0.0f, 1);
    EXPECT_EQ(gCamera.GetFadingDirection(), 1);
    RunFrames(1);
    EXPECT_EQ(gFadeColour.alpha, 0);
    EXPECT_EQ(sound_.volumes.back(), std::make_pair(127, 127));
    EXPECT_EQ(gCamera.GetFadingDirection(), 2);
}

TEST_F(CameraFade, AOneSecondFadeRisesAFiftiethAFrame)
{
    gCamera.Fade(1.0f, 0);
    // Each frame adds 255 / 50 = 5.1, so 25 frames give 127.5. The drawn alpha drops the fraction
    // and shows 127.
    RunFrames(25);
    EXPECT_NEAR(gCamera.fadeAlpha, 127.5f, 1e-2f);
    EXPECT_EQ(gFadeColour.alpha, 127);
    EXPECT_TRUE(gCamera.IsFading());
    RunFrames(25);
    EXPECT_EQ(gFadeColour.alpha, 255);
    EXPECT_FALSE(gCamera.IsFading());
}

TEST_F(CameraFade, FadeOutAndBackHoldsThenFadesIn)
{
    CTimer::SetTimeInMilliseconds(100000);
    // Fade out, hold and fade in, in milliseconds. From 100000 the screen is black at 101000 and
    // the hold lasts through 101500; the frame at 101520 is the first one past it.
    gCamera.FadeOutAndBack(1000, 500, 2000);
    RunFrames(50);  // 1 s
    EXPECT_EQ(gFadeColour.alpha, 255);
    RunFrames(25);  // to 1.5 s: still held
    EXPECT_EQ(gFadeColour.alpha, 255);
    // During the hold IsFading is false although the fade in is still to come, so it can't tell
    // that the whole sequence is over.
    EXPECT_FALSE(gCamera.IsFading());
    RunFrames(1);  // past the hold: the fade in starts
    EXPECT_EQ(gCamera.GetFadingDirection(), 1);
    RunFrames(50);  // 1 s of the 2 s fade in
    // The fade in moves 255 / 100 = 2.55 a frame. The tolerance of 3 allows for one frame more or
    // less at the start.
    EXPECT_NEAR(gCamera.fadeAlpha, 127.5f, 3.0f);
    RunFrames(60);
    EXPECT_EQ(gFadeColour.alpha, 0);
    EXPECT_EQ(gCamera.GetFadingDirection(), 2);
}

TEST_F(CameraFade, FadesThatKeepTheMusicNeverTouchTheVolumes)
{
    gCamera.fadeKeepsMusic = true;
    gCamera.Fade(0.5f, 0);
    // Half a second takes 25 frames; the other 15 check that the finished fade stays silent too.
    RunFrames(40);
    EXPECT_EQ(gFadeColour.alpha, 255);
    EXPECT_TRUE(sound_.volumes.empty());
}

TEST_F(CameraFade, AFadeLengthThatIsNotANumberEndsTheFadeAtOnce)
{
    // Comparisons with NaN are false, so a length that is not a number could otherwise leave a
    // fade that never reaches its end.
    gCamera.Fade(NAN, 0);
    RunFrames(1);
    EXPECT_EQ(gFadeColour.alpha, 255);
    gCamera.Fade(-INFINITY, 1);
    RunFrames(1);
    EXPECT_EQ(gFadeColour.alpha, 0);
    // An alpha that is not a number is never cast: it shows as no fade.
    gCamera.fadeAlpha = NAN;
    gCamera.musicFadeAlpha = NAN;
    // The fields are set by hand because, as shown above, a fade with a bad length still ends on a
    // proper alpha.
    gCamera.fadeActive = gCamera.musicFadeActive = true;
    gCamera.fadeDirection = gCamera.musicFadeDirection = 2;
    RunFrames(1);
    EXPECT_EQ(gFadeColour.alpha, 0);
    EXPECT_EQ(sound_.volumes.back(), std::make_pair(127, 127));
}

TEST_F(CameraFade, ShakesScaleWithDistanceAndTheStrongerWins)
{
    CTimer::SetTimeInMilliseconds(50000);
    // With the camera at the origin, x is the distance to the shake.
    gCamera.ActiveCam().source = CVector(0.0f, 0.0f, 0.0f);
    struct Case {
        float strength, x;
        uint32_t advanceMs;
        float stored;
    };
    // The rows build on each other, since the running shake is kept between them. First 1.5 x (1 -
    // 50 / 100) = 0.75; half a second later that has dropped to 0.25. The stored value is compared
    // in rows that leave the clock alone, and the last row's result is checked after the loop.
    const Case cases[] = {
        {1.5f, 50.0f, 0, 0.75f},    // half strength at 50 units
        {1.0f, 100.0f, 0, 0.75f},   // 100 units away adds nothing
        {0.5f, 0.0f, 0, 0.75f},     // weaker than the running shake
        {0.5f, 0.0f, 500, 0.75f},   // decayed to 0.25: 0.5 wins
    };
    for (const Case& c : cases) {
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + c.advanceMs);
        gCamera.AddShake(c.strength, c.x, 0.0f, 0.0f);
        if (c.advanceMs == 0) {
            EXPECT_FLOAT_EQ(gCamera.shakeStrength, c.stored) << c.strength << " at " << c.x;
        }
    }
    EXPECT_FLOAT_EQ(gCamera.shakeStrength, 0.5f);
    // The winning shake also restarts the time from which the decay counts.
    EXPECT_EQ(gCamera.shakeStartTime, 50500u);
    gCamera.AddShake(NAN, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(gCamera.shakeStrength, 0.5f);
    // Without distance scaling the stronger shake still wins: 0.4 loses to 0.5, 1.8 replaces it.
    gCamera.AddShakeUnscaled(0.4f);
    EXPECT_FLOAT_EQ(gCamera.shakeStrength, 0.5f);
    gCamera.AddShakeUnscaled(1.8f);
    EXPECT_FLOAT_EQ(gCamera.shakeStrength, 1.8f);
}

TEST_F(CameraFade, TheScreenFilterIsSetAndResetWithTheWeaponZoom)
{
    gCamera.SetScreenFilter(180, 255, 180, 120, 1);
    gCamera.playerWeaponMode = 7;
    EXPECT_EQ(gCamera.filterGreen, 255);
    EXPECT_EQ(gCamera.filterAlpha, 120);
    EXPECT_EQ(gCamera.filterType, 1);
    gCamera.ResetScreenFilter();
    // The reset leaves type 2, not 0, and puts the weapon mode and its zoom range back in the same
    // call.
    EXPECT_EQ(gCamera.filterType, 2);
    EXPECT_EQ(gCamera.filterGreen, 0);
    EXPECT_EQ(gCamera.playerWeaponMode, 0);
    EXPECT_EQ(gCamera.playerWeaponMinZoom, -1);
    EXPECT_EQ(gCamera.playerWeaponMaxZoom, 1);
}

TEST_F(CameraFade, WithoutWideScreenThePictureIsTheWholeScreen)
{
    SkelGlobals.width = 800;
    SkelGlobals.height = 600;
    CRect inside;
    gCamera.GetScreenRectInsideBorders(inside);
    EXPECT_FLOAT_EQ(inside.left, 0.0f);
    EXPECT_FLOAT_EQ(inside.top, 0.0f);
    EXPECT_FLOAT_EQ(inside.right, 800.0f);
    EXPECT_FLOAT_EQ(inside.bottom, 600.0f);
}

}  // namespace
