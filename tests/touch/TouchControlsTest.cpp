// The per-frame touch logic: the controls on for the player's situation, and presses
// read through the table in the frame they happen.

#include "src/core/Pad.h"
#include "src/core/RenderOptions.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/touch/TouchTestSupport.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

struct SituationWorld : TouchWorld {
    bool inVehicle = false, driver = false, allowed = true;
    bool PedExists() override { return true; }
    bool PedInVehicle() override { return inVehicle; }
    bool PedIsDriver() override { return driver; }
    bool ControlsAllowed() override { return allowed; }
};

class TouchControls : public TouchFixture {
protected:
    void SetUp() override
    {
        TouchFixture::SetUp();
        data = std::make_unique<TempDataDir>();
        data->Write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
        TouchWorld_Set(&world);
        TouchLayout_Apply();
    }
    void TearDown() override
    {
        TouchLayout_Shutdown();
        gTouchSteeringMode = 0;
        data.reset();
        TouchFixture::TearDown();
    }
    void Process(uint32_t ms = 20)
    {
        EventQueue_Drain();
        Skel_UpdateTouchState();
        TouchLayout_Process();
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + ms);
    }
    std::vector<int32_t> EnabledSlots() const
    {
        std::vector<int32_t> on;
        for (int32_t slot = 0; slot < kTouchWidgetCount; ++slot)
            if (gTouchWidgets[slot] && gTouchWidgets[slot]->IsEnabled())
                on.push_back(slot);
        return on;
    }
    std::unique_ptr<TempDataDir> data;
    SituationWorld world;
};

TEST_F(TouchControls, TheSituationPicksTheControlsShown)
{
    struct Case {
        const char* name;
        bool inVehicle, driver, allowed, hideAll;
        int32_t steering;
        std::vector<int32_t> on;
        bool visible;
        bool appScreen = false;
    } cases[] = {
        {"on foot", false, false, true, false, 0, {0, 2, 3, 4, 5, 12, 25, 31}, true},
        {"driving, stick steering", true, true, true, false, 0, {0, 1, 2, 3, 4, 8, 9, 10, 12, 14, 25, 28, 29, 30, 31},
         true},
        {"driving, arrow steering", true, true, true, false, 1,
         {0, 1, 3, 4, 8, 9, 10, 12, 14, 17, 18, 25, 28, 29, 30, 31}, true},
        {"a passenger", true, false, true, false, 0, {1, 3, 4, 12, 14, 25, 31}, true},
        {"controls not allowed", false, false, false, false, 0, {}, false},
        {"the server hides everything", false, false, true, true, 0, {3}, false},
        {"an app screen over the game", false, false, true, false, 0, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.inVehicle = c.inVehicle;
        world.driver = c.driver;
        world.allowed = c.allowed;
        gTouchHideAll = c.hideAll;
        gTouchSteeringMode = c.steering;
        RenderOptions::showTouchControls.store(!c.appScreen);
        Process();
        Process();  // the enter buttons settle on their own update
        EXPECT_EQ(EnabledSlots(), c.on);
        EXPECT_EQ(gTouchWidgetsVisible, c.visible);
        gTouchHideAll = false;
        RenderOptions::showTouchControls.store(true);
    }
}

TEST_F(TouchControls, ATapSetsAButtonForItsFrameAndTheStickDrivesWhileHeld)
{
    world.inVehicle = world.driver = true;
    Process();
    const CWidget* brake = gTouchWidgets[kWidgetBrake];
    const int bx = int(brake->pos.x + brake->size.x / 2), by = int(brake->pos.y + brake->size.y / 2);
    Down(0, bx, by);
    Process();
    CVector2D out;
    EXPECT_TRUE(WidgetGetInput(kWidgetBrake, &out));
    EXPECT_FALSE(WidgetWasPressed(kWidgetBrake));
    Up(0);
    Process();
    EXPECT_FALSE(WidgetGetInput(kWidgetBrake, &out));
    EXPECT_TRUE(WidgetWasPressed(kWidgetBrake));
    Process();
    EXPECT_FALSE(WidgetWasPressed(kWidgetBrake));

    // The pad's controls off: nothing takes the finger.
    CPad::GetPad(0)->disabled = 1;
    Down(0, bx, by);
    Process();
    EXPECT_FALSE(WidgetGetInput(kWidgetBrake, &out));
    CPad::GetPad(0)->disabled = 0;
}

}  // namespace
