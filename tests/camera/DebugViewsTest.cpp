// The debug free camera, the model viewer and the fly-by along the camera paths: their
// placement on one record, the path evaluation, and the switches that turn them on in
// the camera's frame (the debug camera's key, the model viewer's flag).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/core/ControllerConfig.h"
#include "tests/camera/SpecialViewsWorld.h"

namespace {

class DebugViews : public SpecialViews {
protected:
    void SetUp() override
    {
        SpecialViews::SetUp();
        bindings_[0] = gControllerConfig.bindings[41][CONTROLLER_KEYBOARD];
        bindings_[1] = gControllerConfig.bindings[41][CONTROLLER_KEYBOARD2];
        CPad::NewKeyboard = PadKeyboardState{};
        CPad::OldKeyboard = PadKeyboardState{};
        CPad::GetPad(1)->currentState.Clear();
        CPad::GetPad(0)->currentState.Clear();
        CPad::GetPad(0)->previousState.Clear();
        CPad::GetPad(0)->disabled = 0;
    }
    void TearDown() override
    {
        gControllerConfig.bindings[41][CONTROLLER_KEYBOARD] = bindings_[0];
        gControllerConfig.bindings[41][CONTROLLER_KEYBOARD2] = bindings_[1];
        SpecialViews::TearDown();
    }
    static void HoldKey(int32_t key, bool down)
    {
        CPad::OldKeyboard = CPad::NewKeyboard;
        const int32_t word = key >= 1000 ? 255 + key - 1000 : key;
        CPad::NewKeyboard.words[word] = down ? 255 : 0;
    }
    ControllerBinding bindings_[2] = {};
};

// Held W flies the view forward 0.1 faster each frame up to 70 a frame (700 frames);
// released, it stops dead.
TEST_F(DebugViews, TheDebugCameraSpeedsUpToItsLimitAndStopsDeadOnRelease)
{
    // Looking steeply up, so that the ramp's 24 000 units stay inside the world's x and y.
    cam_.source = CVector(0.0f, 0.0f, 10.0f);
    cam_.orbitBeta = 0.0f;
    cam_.orbitAlpha = 1.5620697f;
    HoldKey(87, true);
    for (int i = 0; i < 800; ++i)
        cam_.Process_Debug();
    const CVector before = cam_.source;
    cam_.Process_Debug();
    EXPECT_NEAR((cam_.source - before).Magnitude(), 70.0f, 1e-2f);
    EXPECT_NEAR(cam_.source.x, 0.0f, 1e-3f);
    EXPECT_NE(CPad::GetPad(0)->disabled & 1, 0) << "the player stands still while the camera flies";

    HoldKey(87, false);
    const CVector stopped = cam_.source;
    cam_.Process_Debug();
    EXPECT_NEAR((cam_.source - stopped).Magnitude(), 0.0f, 1e-4f);
}

// It never goes below z = -450 nor outside -3750..3750 in x and y (stepped back by whole
// units), and the enter key puts the player where it is.
TEST_F(DebugViews, TheDebugCameraStaysInTheWorldAndTakesThePlayerAlong)
{
    const struct {
        CVector from;
        CVector want;
    } cases[] = {
        {{0.0f, 0.0f, -500.0f}, {0.0f, 0.0f, -450.0f}},
        {{5000.0f, -3760.5f, 5.0f}, {3750.0f, -3749.5f, 5.0f}},
    };
    for (const auto& c : cases) {
        cam_.source = c.from;
        cam_.Process_Debug();
        EXPECT_NEAR(cam_.source.x, c.want.x, 1e-2f);
        EXPECT_NEAR(cam_.source.y, c.want.y, 1e-2f);
        EXPECT_NEAR(cam_.source.z, c.want.z, 1e-2f);
    }
    cam_.source = CVector(20.0f, 30.0f, 40.0f);
    HoldKey(1045, true);
    cam_.Process_Debug();
    EXPECT_NEAR((ped_.GetPosition() - CVector(20.0f, 30.0f, 40.0f)).Magnitude(), 0.0f, 1e-4f);
}

// The model viewer circles the target at a fixed 0.3 rad pitch and never comes nearer
// than 1.5.
TEST_F(DebugViews, TheModelViewerOrbitsAtAFixedPitchNoNearerThan1Point5)
{
    const CVector target(10.0f, 20.0f, 5.0f);
    cam_.front = CVector(0.0f, 1.0f, 0.0f);
    cam_.orbitDistance = 4.0f;
    cam_.Process_ModelViewer(target);
    EXPECT_NEAR(cam_.source.y, 20.0f - 0.9553365f * 4.0f, 1e-4f);
    EXPECT_NEAR(cam_.source.z, 5.0f + 0.2955202f * 4.0f, 1e-4f);
    EXPECT_NEAR(cam_.front.z, -0.2955202f, 1e-4f);

    CPad::GetPad(0)->currentState.channels[1] = -30000;  // zoom in hard
    for (int i = 0; i < 5; ++i)
        cam_.Process_ModelViewer(target);
    CPad::GetPad(0)->currentState.channels[1] = 0;
    EXPECT_NEAR(cam_.orbitDistance, 1.5f, 0.0f);
    EXPECT_NEAR((cam_.source - target).Magnitude(), 1.5f, 1e-4f);
}

// Two scalar keys 0 -> 10 with level controls: the cubic is 5 halfway; a segment of
// 75 ms or less is stepped over to the next one.
TEST_F(DebugViews, PathsFollowTheirCubicAndStepOverShortSegments)
{
    const std::vector<float> two = {2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 10.0f, 10.0f, 10.0f};
    int32_t index = 5;
    EXPECT_NEAR(CCamPath_EvaluateScalar(two.data(), static_cast<int32_t>(two.size()), 500, index), 5.0f, 1e-4f);
    EXPECT_NEAR(CCamPath_EvaluateScalar(two.data(), static_cast<int32_t>(two.size()), 5000, index), 10.0f, 1e-4f);

    // Keys at 0, 1.0, 1.07 and 2.0 s: inside the 70 ms segment the evaluation is already
    // on the segment after it, starting from the short segment's end value.
    const std::vector<float> shortSegment = {4.0f,  0.0f, 0.0f,   0.0f,   0.0f,   1.0f,   10.0f, 10.0f, 10.0f,
                                             1.07f, 100.0f, 100.0f, 100.0f, 2.0f, 100.0f, 100.0f, 100.0f};
    index = 9;  // the key at 1.07 s
    EXPECT_NEAR(CCamPath_EvaluateScalar(shortSegment.data(), static_cast<int32_t>(shortSegment.size()), 1030, index),
                100.0f, 1e-4f);
    EXPECT_EQ(index, 13);
}

// A vector path whose key count says more than its array holds flies the keys it holds
// and never reads past the array.
TEST_F(DebugViews, AMalformedPathIsReadOnlyWithinItsArray)
{
    // Five keys declared, one held.
    const std::vector<float> path = {5.0f, 0.0f, 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int32_t index = 11;
    const CVector p = CCamPath_EvaluateVector(path.data(), static_cast<int32_t>(path.size()), 100, index,
                                              CVector(1.0f, 1.0f, 1.0f));
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 4.0f, 1e-5f);
}

// The fly-by: a roll of 0 keeps the world up, 90 degrees turns it to -x; a path whose last
// key is at 0 holds its last keys from the first frame; paused, nothing moves.
TEST_F(DebugViews, TheFlyByRollsHoldsItsLastKeysAndFreezesWhenPaused)
{
    const std::vector<float> fov = {1.0f, 0.0f, 50.0f, 50.0f, 50.0f};
    const std::vector<float> position = {2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<float> lookAt = {1.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, 0.0f};
    for (const float rollDegrees : {0.0f, 90.0f}) {
        const std::vector<float> roll = {1.0f, 0.0f, rollDegrees, rollDegrees, rollDegrees};
        gCamera.SetFlyByPaths(fov.data(), 5, roll.data(), 5, position.data(), 21, lookAt.data(), 11,
                              CVector(100.0f, 0.0f, 0.0f));
        cam_.Process_FlyBy();
        EXPECT_NEAR(gCamera.flyByProgress, 1.0f, 0.0f) << "a path ending at 0 s is over at once";
        EXPECT_NEAR(cam_.source.x, 100.0f, 1e-4f);
        EXPECT_NEAR(cam_.front.y, 1.0f, 1e-4f);
        EXPECT_NEAR(cam_.fov, 50.0f, 1e-4f);
        if (rollDegrees == 0.0f)
            EXPECT_NEAR(cam_.up.z, 1.0f, 1e-4f);
        else
            EXPECT_NEAR(cam_.up.x, -1.0f, 1e-4f);
    }
    gCamera.flyByPaused = true;
    cam_.source = CVector(7.0f, 7.0f, 7.0f);
    cam_.Process_FlyBy();
    EXPECT_EQ(cam_.source.x, 7.0f);
    gCamera.flyByPaused = false;
    gCamera.SetFlyByPaths(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, CVector(0.0f, 0.0f, 0.0f));
    cam_.Process_FlyBy();
    EXPECT_EQ(cam_.source.x, 7.0f) << "no field-of-view path: nothing flies";
}

// A flight from x = 0 to x = 10 over a second: progress and position move with the
// unclipped clock, and a restore behind the player starts the next flight from its start.
TEST_F(DebugViews, TheFlyByMovesWithTheClockAndARestoreStartsItAgain)
{
    const std::vector<float> fov = {1.0f, 0.0f, 70.0f, 70.0f, 70.0f};
    // Controls at a third and two thirds: the cubic runs at an even pace.
    const std::vector<float> position = {2.0f, 0.0f, 0.0f,  0.0f, 0.0f, 0.0f,      0.0f, 0.0f, 3.3333333f, 0.0f, 0.0f,
                                         1.0f, 10.0f, 0.0f, 0.0f, 6.6666667f, 0.0f, 0.0f, 10.0f,      0.0f, 0.0f};
    const std::vector<float> lookAt = {1.0f, 0.0f, 0.0f, 50.0f, 0.0f, 0.0f, 50.0f, 0.0f, 0.0f, 50.0f, 0.0f};
    gCamera.SetFlyByPaths(fov.data(), 5, nullptr, 0, position.data(), 21, lookAt.data(), 11,
                          CVector(0.0f, 0.0f, 0.0f));
    cam_.Process_FlyBy();
    EXPECT_NEAR(cam_.source.x, 0.0f, 1e-4f);
    EXPECT_EQ(cam_.flyByDuration, 1000u);
    const float stepMs = CTimer::GetTimeStepUnclamped() / 50.0f * 1000.0f;
    ASSERT_GT(stepMs, 0.0f);
    const int frames = static_cast<int>(500.0f / stepMs);
    for (int i = 0; i < frames; ++i)
        cam_.Process_FlyBy();
    const float share = std::trunc(frames * stepMs) / 1000.0f;
    EXPECT_NEAR(gCamera.flyByProgress, share, 2e-3f);
    EXPECT_NEAR(cam_.source.x, 10.0f * share, 0.03f);

    gCamera.RestoreBehindPlayer();
    EXPECT_FALSE(gCamera.flyByStarted);
    cam_.Process_FlyBy();
    EXPECT_NEAR(cam_.source.x, 0.0f, 1e-4f);
}

// In the running camera: the debug camera's switch (and its bound key) puts the active
// record in mode 6 and holds the player; off, the view goes back behind the player.
TEST_F(DebugViews, TheDebugCameraKeySwitchesTheRunningCameraToMode6AndBack)
{
    gCamera.Update();
    ASSERT_EQ(gCamera.ActiveMode(), 4);
    gControllerConfig.SetBinding(41, 75, CONTROLLER_KEYBOARD);  // K
    HoldKey(75, true);
    CCamera_Update();
    EXPECT_TRUE(Camera_DebugCameraOn());
    EXPECT_EQ(gCamera.ActiveMode(), 6);
    EXPECT_NE(CPad::GetPad(0)->disabled & 1, 0);
    HoldKey(75, true);  // still held: no second toggle
    CCamera_Update();
    EXPECT_EQ(gCamera.ActiveMode(), 6);

    HoldKey(75, false);
    CCamera_Update();
    HoldKey(75, true);
    CCamera_Update();
    EXPECT_FALSE(Camera_DebugCameraOn());
    EXPECT_EQ(gCamera.ActiveMode(), 4);
    HoldKey(75, true);
    CCamera_Update();
    EXPECT_EQ(gCamera.ActiveMode(), 4);
    EXPECT_EQ(CPad::GetPad(0)->disabled & 1, 0);
    gControllerConfig.ClearBinding(41, CONTROLLER_KEYBOARD);
}

// The model viewer's flag makes the selection ask for mode 9; off, the player's view
// comes back.
TEST_F(DebugViews, TheModelViewerFlagSwitchesTheRunningCameraToMode9)
{
    gCamera.Update();
    Camera_SetModelViewer(true);
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveMode(), 9);
    // The switch re-seeds the record: its orbit starts 30 out.
    EXPECT_NEAR((gCamera.ActiveCam().source - ped_.GetPosition()).Magnitude(), 30.0f, 0.5f);
    Camera_SetModelViewer(false);
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveMode(), 4);
}

}  // namespace
