// The dashboard's calls to the server: what the test server receives when the driver
// taps the turn-signal arrows and the dial, and when a launch start's countdown ends.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hud/Speedometer.h"
#include "netgame/NetIds.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"
#include "src/touch/Widget.h"
#include "src/vehicles/Vehicle.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

// Answers the touch layer as a player at the wheel would, for the whole test, so that the
// dashboard's widgets take taps.
struct DriverSeat : TouchWorld {
    bool PedExists() override { return true; }
    bool PedInVehicle() override { return true; }
    bool PedIsDriver() override { return true; }
};

// What the speedometer asks about the game. The vehicle belongs to the fixture and is only pointed
// to here; held is set by a test to press and release the launch button. LocalPedDrives refuses
// null even while no vehicle is set.
struct DrivenVehicle : SpeedometerWorld {
    CVehicle* vehicle = nullptr;
    bool held = false;
    CVehicle* Vehicle() override { return vehicle; }
    bool LocalPedDrives(CVehicle* v) override { return v && v == vehicle; }
    bool LaunchButtonHeld() override { return held; }
};

// Joins a test server to a dashboard with a real vehicle and touch layout. Taps go in through the
// event queue, and the action calls the server receives collect in actions for comparison at the
// end of a test.
class SpeedometerActions : public nettest::NetGameFixture {
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        savedWidth = SkelGlobals.width;
        savedHeight = SkelGlobals.height;
        savedTime = CTimer::GetTimeInMilliseconds();
        // Wide enough that no layout control lies over the dashboard.
        SkelGlobals.width = 2560;
        SkelGlobals.height = 720;
        CPools::Initialise();
        CModelInfo::Initialise();
        vehicle = new CVehicle(1);
        // This id comes back in the turn-signal calls, as the bytes 77, 0.
        vehicle->m_netVehicleId = 77;
        driving.vehicle = vehicle;
        Speedometer_SetWorld(&driving);
        EventQueue_Init();
        Skel_ResetTouches();
        data = std::make_unique<TempDataDir>();
        data->Write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
        TouchWorld_Set(&seat);
        // Applied last, once the layout file is written and the seat is set.
        TouchLayout_Apply();
    }
    void TearDown() override
    {
        TouchLayout_Shutdown();
        TouchWorld_Set(nullptr);
        data.reset();
        EventQueue_Drain();
        Skel_ResetTouches();
        // The speedometer holds a pointer to a member of this fixture, and through it to the
        // vehicle, so it is detached before the vehicle is deleted.
        Speedometer_SetWorld(nullptr);
        Speedometer_Shutdown();
        delete vehicle;
        CModelInfo::Initialise();
        SkelGlobals.width = savedWidth;
        SkelGlobals.height = savedHeight;
        CTimer::SetTimeInMilliseconds(savedTime);
        NetGameFixture::TearDown();
    }
    void Listen()
    {
        // Keeps the whole bytes of each call: 56 bits give 7 bytes. The tests register this after
        // JoinAndSpawn, so the lists they compare start from the spawned player.
        server->RegisterCall(RPC_ACTION, [&](const ReceivedCall& call) {
            actions.emplace_back(call.parameters.begin(), call.parameters.begin() + long(call.bitCount / 8));
        });
    }
    // The order carries a touch through in one frame: the queue is drained, the touch state
    // updated, and only then does the layout look at it. A touch posted between frames is
    // therefore seen by the next GameFrame.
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
        // Lets the layout settle before the widget's rectangle is read.
        GameFrame();
        const CWidget* w = gTouchWidgets[slot];
        const int x = int(w->pos.x + w->size.x / 2), y = int(w->pos.y + w->size.y / 2);
        Skel_PostMultiTouch(kTouchPressed, 0, x, y, 0, 0, 0, 0);
        GameFrame();
        Skel_PostMultiTouch(kTouchNotTouching, 0, x, y, 0, 0, 0, 0);
        GameFrame();
        // With the next tap's opening frame this keeps the finger up between presses, which
        // matters where the same arrow is tapped twice in a row.
        GameFrame();
    }
    // The extra frames give calls still on their way time to arrive. The result is everything
    // recorded since Listen, not just what is new.
    std::vector<std::vector<uint8_t>> Received()
    {
        for (int i = 0; i < 20; ++i)
            GameFrame();
        return actions;
    }

    DriverSeat seat;
    DrivenVehicle driving;
    CVehicle* vehicle = nullptr;
    std::unique_ptr<TempDataDir> data;
    std::vector<std::vector<uint8_t>> actions;
    int32_t savedWidth = 0, savedHeight = 0;
    uint32_t savedTime = 0;
};

TEST_F(SpeedometerActions, TurnSignalTapsSendTheSidePressedWithTheVehicle)
{
    JoinAndSpawn();
    Listen();
    // The widgets lie over the dashboard's buttons.
    const CRect right = Speedometer_GetButtonRect(kSpeedoButtonRight);
    EXPECT_FLOAT_EQ(gTouchWidgets[kWidgetSpeedo1]->pos.x, right.left);
    EXPECT_FLOAT_EQ(gTouchWidgets[kWidgetSpeedo1]->size.x, right.right - right.left);

    // The rows build on each other and must stay in this order: each tap starts from the indicator
    // state the one before left.
    const struct {
        const char* name;
        int32_t widget;
        uint8_t stateAfter;
    } taps[] = {
        {"right arrow", kWidgetSpeedo1, 1},
        {"right arrow again: off, still side 1", kWidgetSpeedo1, 0},
        {"dial: hazard", kWidgetSpeedo3, 3},
        {"left arrow over the hazard", kWidgetSpeedo2, 2},
    };
    for (const auto& t : taps) {
        TapWidget(t.widget);
        EXPECT_EQ(vehicle->m_indicatorState, t.stateAfter) << t.name;
    }
    // A boat's arrows do not react; a vehicle the server does not know is not reported.
    vehicle->m_vehicleType = VEHICLE_TYPE_BOAT;
    TapWidget(kWidgetSpeedo1);
    EXPECT_EQ(vehicle->m_indicatorState, 2);
    vehicle->m_vehicleType = VEHICLE_TYPE_CAR;
    vehicle->m_netVehicleId = -1;
    TapWidget(kWidgetSpeedo1);
    EXPECT_EQ(vehicle->m_indicatorState, 1);

    // Six taps, four calls: the boat and the vehicle with id -1 send nothing, though the latter's
    // indicator still changes locally. The last byte is the side pressed, not the resulting state,
    // so the second tap sends 1 while switching the signal off.
    const std::vector<std::vector<uint8_t>> expected = {
        {3, 0, 0, 0, 77, 0, 1}, {3, 0, 0, 0, 77, 0, 1}, {3, 0, 0, 0, 77, 0, 3}, {3, 0, 0, 0, 77, 0, 2}};
    EXPECT_EQ(Received(), expected);
}

TEST_F(SpeedometerActions, TheCountdownEndsWithABoostByTheGaugeAndTellsTheServer)
{
    JoinAndSpawn();
    Listen();
    // The boost pushes along this vector, so it shows up in m_moveSpeed.y alone.
    vehicle->m_matrix.up = CVector(0, 1, 0);
    // Holding the launch channel fills the gauge by one per 15 ms.
    const struct {
        uint32_t heldMs;
        float boost;  // 0: none
    } cases[] = {
        {0, 0}, {599, 0}, {600, 20}, {868, 20}, {870, 50}, {1275, 50}, {1277, 0},
    };
    // The gauge counts fractions: 599 ms is 39.93 and gives nothing, 600 ms is 40 and gives 20. At
    // 868 ms it is 57.87, still 20, and at 870 ms it is 58, which gives 50. The top is 85, reached
    // at 1275 ms; 1277 ms is 85.13, overfilled, and gives none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heldMs);
        // Every row starts at the same time, so the clock jumps back between rows; drawing in the
        // armed state sets the countdown's start anew.
        const uint32_t start = 50'000;
        vehicle->m_moveSpeed = CVector(0, 0, 0);
        vehicle->m_launchState = kLaunchArmed;
        CTimer::SetTimeInMilliseconds(start);
        Speedometer_Draw();  // armed: the countdown starts from here
        vehicle->m_launchState = kLaunchCountdown;
        driving.held = true;
        CTimer::SetTimeInMilliseconds(start + c.heldMs);
        Speedometer_Draw();
        // Released before the next draw, or the rest of the countdown would fill the gauge as
        // well.
        driving.held = false;
        CTimer::SetTimeInMilliseconds(start + 3001);
        Speedometer_Draw();
        EXPECT_EQ(vehicle->m_launchState, c.boost > 0 ? kLaunchBoost : kLaunchNormal);
        // The speed was zeroed above, so it is now the boost alone: 20 gives 0.333 and 50 gives
        // 0.833.
        EXPECT_FLOAT_EQ(vehicle->m_moveSpeed.y, c.boost / 60.0f);
        if (c.boost > 0) {
            CTimer::SetTimeInMilliseconds(start + 3001 + 1001);
            Speedometer_Draw();
            EXPECT_EQ(vehicle->m_launchState, kLaunchNormal) << "the boost ends after a second";
        }
    }
    // One identical call per row, also where no boost came: the server is told that the countdown
    // ended, whatever the gauge showed.
    const std::vector<std::vector<uint8_t>> finished(std::size(cases), std::vector<uint8_t>{9, 0, 0, 0});
    EXPECT_EQ(Received(), finished);
}

}  // namespace
