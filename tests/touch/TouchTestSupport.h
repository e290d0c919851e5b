#pragma once
// Touch tests: a 1280 x 720 screen, fingers posted as the app posts them, and frames
// that apply them to the touch slots and update the widgets on a stepped game clock.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include "src/core/Timer.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"
#include "src/touch/Widget.h"

// A world whose camera follows the player in an ordinary mode, with the net game playing,
// no app map over the game and no server flag or voice client, unless a test says so.
struct TouchTestWorld : TouchWorld {
    int32_t firstCamMode = 0, activeCamMode = 0, carZoom = 0, cannonValue = 0;
    bool followsPlayer = true, playing = true, overlay = false, spectating = false;
    bool menuFlag = false, weaponsBlocked = false, weaponOverride = false, cannonFlag = false;
    CVoiceChatClient* voice = nullptr;
    int32_t FirstCameraMode() override { return firstCamMode; }
    int32_t ActiveCameraMode() override { return activeCamMode; }
    int32_t CarZoomLevel() override { return carZoom; }
    bool CameraFollowsPlayer() override { return followsPlayer; }
    bool NetGamePlaying() override { return playing; }
    bool LocalPlayerSpectating() override { return spectating; }
    bool ServerMenuFlag() override { return menuFlag; }
    bool WeaponsBlocked() override { return weaponsBlocked; }
    bool WeaponOverride() override { return weaponOverride; }
    bool CannonFlag() override { return cannonFlag; }
    int32_t CannonValue() override { return cannonValue; }
    bool MenuOverlay() override { return overlay; }
    CVoiceChatClient* VoiceChat() override { return voice; }
};

class TouchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedWidth = SkelGlobals.width;
        savedHeight = SkelGlobals.height;
        savedOffset = SkelSafeAreaOffset;
        savedStep = CTimer::GetTimeStep();
        savedTime = CTimer::GetTimeInMilliseconds();
        SkelGlobals.width = 1280;
        SkelGlobals.height = 720;
        SkelSafeAreaOffset = 0.0f;
        EventQueue_Init();
        Skel_ResetTouches();
        CTimer::SetTimeInMilliseconds(100000);
        CTimer::SetTimeStep(1.0f);
    }
    void TearDown() override
    {
        TouchLayout_Shutdown();
        TouchWorld_Set(nullptr);
        EventQueue_Drain();
        Skel_UpdateTouchState();
        Skel_ResetTouches();
        SkelGlobals.width = savedWidth;
        SkelGlobals.height = savedHeight;
        SkelSafeAreaOffset = savedOffset;
        CTimer::SetTimeStep(savedStep);
        CTimer::SetTimeInMilliseconds(savedTime);
    }

    // Finger `index` goes down, moves or lifts at (x, y); the others are reported where
    // they are, as the app does.
    void Finger(int action, int index, int x, int y)
    {
        fingers[size_t(index)] = {x, y};
        Skel_PostMultiTouch(action, index, fingers[0][0], fingers[0][1], fingers[1][0], fingers[1][1],
                            fingers[2][0], fingers[2][1]);
    }
    void Down(int index, int x, int y) { Finger(kTouchPressed, index, x, y); }
    void Move(int index, int x, int y) { Finger(kTouchMoved, index, x, y); }
    void Up(int index) { Finger(kTouchNotTouching, index, fingers[size_t(index)][0], fingers[size_t(index)][1]); }

    // One frame: the posted touches reach the slots, then each widget updates in the
    // order given; afterwards the clock moves on by ms.
    void Frame(std::initializer_list<CWidget*> widgets, uint32_t ms = 20)
    {
        EventQueue_Drain();
        Skel_UpdateTouchState();
        for (CWidget* w : widgets)
            w->Update();
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + ms);
    }
    // One frame of the whole widget table in its update order.
    void TableFrame(uint32_t ms = 20)
    {
        EventQueue_Drain();
        Skel_UpdateTouchState();
        TouchLayout_UpdateWidgets();
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + ms);
    }

    std::array<std::array<int, 2>, 3> fingers = {};

private:
    int32_t savedWidth = 0, savedHeight = 0;
    float savedOffset = 0.0f, savedStep = 0.0f;
    uint32_t savedTime = 0;
};
