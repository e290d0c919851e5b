// What the pad reads of the touch layout as a whole through its default seam: the
// steering mode, the swipe strip, the look area held still and the swipe's server flags.

#include <functional>

#include "netgame/NetServerFlags.h"
#include "src/core/Pad.h"
#include "src/core/PlayerServices.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/touch/TouchTestSupport.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

class TouchPadAnswers : public TouchFixture {
protected:
    void SetUp() override
    {
        TouchFixture::SetUp();
        data = std::make_unique<TempDataDir>();
        data->Write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
        TouchLayout_Apply();
    }
    void TearDown() override
    {
        TouchLayout_Shutdown();
        gTouchSteeringMode = 0;
        NetServerFlags_Reset();
        data.reset();
        TouchFixture::TearDown();
    }
    std::unique_ptr<TempDataDir> data;
    PlayerServices& pad = PlayerServices_Get();
};

TEST_F(TouchPadAnswers, TheControlModeIsTheSteeringMode)
{
    for (int32_t mode : {0, 1, 0}) {
        SetTouchSteeringMode(mode);
        EXPECT_EQ(pad.TouchLayoutControlMode(), mode);
    }
}

TEST_F(TouchPadAnswers, TheSwipeStripReportsItsTouchItsSidewaysDragAndItsPress)
{
    const CWidget* strip = gTouchWidgets[kWidgetSwipe];
    // Its left part: the radar corner lies over its right end.
    const int x = int(strip->pos.x + 10), y = int(strip->pos.y + strip->size.y / 2);
    struct Step {
        const char* what;
        int action, dx, dy;
        bool newTouch;
        float dragX;
        bool pressed;
    } steps[] = {
        {"down", kTouchPressed, 0, 0, true, 0.0f, false},
        {"right and a little down", kTouchMoved, 30, 4, false, 30.0f, false},
        {"left only: no drag", kTouchMoved, -25, 0, false, 0.0f, false},
        {"left and up", kTouchMoved, -25, -3, false, -25.0f, false},
        {"lifted: the finger is gone", kTouchNotTouching, -25, -3, false, 0.0f, true},
        {"after", -1, 0, 0, false, 0.0f, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.action >= 0)
            Finger(s.action, 0, x + s.dx, y + s.dy);
        TableFrame();
        const PadSwipeWidget swipe = pad.SwipeWidget();
        EXPECT_TRUE(swipe.exists);
        EXPECT_EQ(swipe.newTouch, s.newTouch);
        EXPECT_EQ(swipe.dragX, s.dragX);
        EXPECT_EQ(swipe.pressed, s.pressed);
    }
    TouchLayout_Shutdown();
    EXPECT_FALSE(pad.SwipeWidget().exists);
}

TEST_F(TouchPadAnswers, TheLookAreaCountsHowLongItIsHeldStill)
{
    const int x = 640, y = 360;  // nothing but the look area here
    // The game clock is read when the pad asks, after each frame has moved it on.
    Down(0, x, y);
    TableFrame(500);
    EXPECT_EQ(pad.HoldWidgetStillMs(), 0u) << "500 ms";
    TableFrame(1);
    EXPECT_EQ(pad.HoldWidgetStillMs(), 501u);
    Move(0, x + 1, y + 1);
    TableFrame(99);
    EXPECT_EQ(pad.HoldWidgetStillMs(), 600u) << "within a pixel";
    Move(0, x + 2, y);
    TableFrame();
    EXPECT_EQ(pad.HoldWidgetStillMs(), 0u) << "two pixels off";
}

TEST_F(TouchPadAnswers, TheSwipeFlagsAreTheServersWeaponLockAndSecondOverride)
{
    struct Case {
        bool blocked, override2;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        gNetServerFlags.weaponsBlocked = c.blocked;
        gNetServerFlags.override2On = c.override2;
        bool first = !c.blocked, second = !c.override2;
        pad.SwipeModeFlags(&first, &second);
        EXPECT_EQ(first, c.blocked);
        EXPECT_EQ(second, c.override2);
    }
}

// On foot beside a car: the game's frame runs the controls, then the pad reads them.
struct BesideACar : TouchTestWorld {
    bool PedExists() override { return true; }
    int32_t NearestEnterableVehicleType() override { return 0; }
};

TEST_F(TouchPadAnswers, FingersOnTheControlsReachThePadInTheirFrames)
{
    BesideACar world;
    TouchWorld_Set(&world);
    CPad& pad0 = *CPad::GetPad(0);
    auto frame = [&] {
        EventQueue_Drain();
        Skel_UpdateTouchState();
        TouchLayout_Process();
        pad0.Update();
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
    };
    frame();
    frame();  // the enter button shows beside the car
    struct Case {
        const char* name;
        int32_t slot;
        int dx, dy;  // the finger's move after it came down
        std::function<bool()> whileHeld;
    } cases[] = {
        {"the enter button", kWidgetEnterCar, 0, 0, [&] { return pad0.IsButton15Held(); }},
        {"the stick pushed right", kWidgetMove, 40, 0, [&] { return pad0.GetWalkAxisX() > 0; }},
        {"the stick pushed up", kWidgetMove, 0, -40, [&] { return pad0.GetWalkAxisY() < 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CWidget* w = gTouchWidgets[c.slot];
        const int x = int(w->pos.x + w->size.x / 2), y = int(w->pos.y + w->size.y / 2);
        Down(0, x, y);
        frame();
        Move(0, x + c.dx, y + c.dy);
        frame();
        EXPECT_TRUE(c.whileHeld());
        Up(0);
        frame();
        frame();
        EXPECT_FALSE(c.whileHeld()) << "after the finger lifted";
    }
    pad0.Clear(true);
}

}  // namespace
