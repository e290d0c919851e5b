#pragma once
// Puts the screen size, the view's field of view, the clip distances, the screen
// effect and the game camera back as a test found them.

#include <gtest/gtest.h>

#include "src/camera/CamHelpers.h"
#include "src/camera/CameraServices.h"
#include "src/camera/Camera.h"
#include "src/camera/ScreenAspect.h"
#include "src/skel/apple/MainThread.h"

// The mode selection asks for the mode a test set by hand and changes nothing else of
// the player's (undone by CCam_ResetSharedState and gCamera.Init).
inline void HoldModeForTest(int16_t mode)
{
    gCamera.frozen = true;
    gRequestedCamMode = mode;
}

class CameraStateGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        width_ = SkelGlobals.width;
        height_ = SkelGlobals.height;
        near_ = gCameraNearClip;
        far_ = gCameraFarClip;
    }
    void TearDown() override
    {
        CameraServices_Set(nullptr);
        gCamera.Init();
        gCamera.matrix.SetIdentity();
        CCam_ResetSharedState();
        for (int mode = 0; mode < kNumCameraModes; ++mode)
            CCam_SetProcessor(mode, nullptr);
        ScreenEffects_Reset();
        gHudFixedAspect = true;
        SkelGlobals.width = 640;
        SkelGlobals.height = 480;
        Hud_GetScreenAspect();
        SetViewFieldOfView(45.0f);
        SkelGlobals.width = width_;
        SkelGlobals.height = height_;
        gCameraNearClip = near_;
        gCameraFarClip = far_;
    }

    // Screen size in pixels, then the aspect and field of view recomputed.
    static void SetScreen(int32_t width, int32_t height)
    {
        SkelGlobals.width = width;
        SkelGlobals.height = height;
        Hud_GetScreenAspect();
    }

private:
    int32_t width_ = 0, height_ = 0;
    float near_ = 0.0f, far_ = 0.0f;
};
