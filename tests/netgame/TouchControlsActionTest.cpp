// The touch controls' server actions: what the test server receives when the menu, baton
// and help-in buttons are tapped, on foot, driving and as a passenger.

#include <cstring>
#include <memory>
#include <vector>

#include "netgame/NetIds.h"
#include "src/core/Timer.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"
#include "src/touch/Widget.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

struct SeatWorld : TouchWorld {
    bool inVehicle = false, driver = false;
    bool PedExists() override { return true; }
    bool PedInVehicle() override { return inVehicle; }
    bool PedIsDriver() override { return driver; }
};

class TouchControlsActions : public nettest::NetGameFixture {
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        savedWidth = SkelGlobals.width;
        savedHeight = SkelGlobals.height;
        SkelGlobals.width = 1280;
        SkelGlobals.height = 720;
        EventQueue_Init();
        Skel_ResetTouches();
        data = std::make_unique<TempDataDir>();
        data->Write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
        TouchWorld_Set(&world);
        TouchLayout_Apply();
    }
    void TearDown() override
    {
        TouchLayout_Shutdown();
        TouchWorld_Set(nullptr);
        data.reset();
        EventQueue_Drain();
        Skel_ResetTouches();
        SkelGlobals.width = savedWidth;
        SkelGlobals.height = savedHeight;
        NetGameFixture::TearDown();
    }
    void GameFrame()
    {
        CTimer::SetTimeInMilliseconds(nettest::VirtualMillis());
        EventQueue_Drain();
        Skel_UpdateTouchState();
        TouchLayout_Process();
        Frame();
    }
    // A finger down on the middle of the widget for a frame, then up.
    void TapWidget(int32_t slot)
    {
        GameFrame();  // the situation's controls are on
        const CWidget* w = gTouchWidgets[slot];
        const int x = int(w->pos.x + w->size.x / 2), y = int(w->pos.y + w->size.y / 2);
        Skel_PostMultiTouch(kTouchPressed, 0, x, y, 0, 0, 0, 0);
        GameFrame();
        Skel_PostMultiTouch(kTouchNotTouching, 0, x, y, 0, 0, 0, 0);
        GameFrame();
        GameFrame();
    }
    // The actions received once the server has had time for them.
    std::vector<std::vector<uint8_t>> Received()
    {
        for (int i = 0; i < 20; ++i)
            GameFrame();
        return actions;
    }

    SeatWorld world;
    std::unique_ptr<TempDataDir> data;
    std::vector<std::vector<uint8_t>> actions;
    int32_t savedWidth = 0, savedHeight = 0;
};

TEST_F(TouchControlsActions, ButtonsSendTheirActionsByTheSeat)
{
    JoinAndSpawn();
    server->RegisterCall(RPC_ACTION, [&](const ReceivedCall& call) {
        actions.emplace_back(call.parameters.begin(), call.parameters.begin() + long(call.bitCount / 8));
    });
    gTouchShowBaton = true;
    TapWidget(kWidgetBaton);
    TapWidget(kWidgetBaton);
    world.inVehicle = true;
    world.driver = false;
    TapWidget(kWidgetMenu);  // a passenger's menu does nothing
    world.driver = true;
    TapWidget(kWidgetMenu);
    gTouchShowHelpIn = true;
    TapWidget(kWidgetHelpIn);

    const std::vector<std::vector<uint8_t>> expected = {
        {5, 0, 0, 0, 1}, {5, 0, 0, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}};
    EXPECT_EQ(Received(), expected);

    // A new game on the server: its flags and the baton's toggle start again.
    game->ResetPools();
    EXPECT_FALSE(gTouchShowBaton);
    EXPECT_FALSE(gTouchShowHelpIn);
    EXPECT_EQ(gBatonToggle, 0);
}

}  // namespace
