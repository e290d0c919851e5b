// The touch controls and the server: what the test server receives when the menu, baton
// and help-in buttons are tapped, on foot, driving and as a passenger; the server's
// custom commands that switch the controls; the menu screen's flag from the server.

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/GUIManager.h"
#include "hud/Hud.h"
#include "netgame/NetIds.h"
#include "netgame/NetServerFlags.h"
#include "platform/ui/ViewController.h"
#include "src/core/Timer.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"
#include "src/touch/Widget.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "tools/screenharness/ScreenHarness.h"
#include "tools/worldgen/SampleWorld.h"
#include "transport/BitStream.h"

namespace {

// The camera answers as one that follows the player; the net game's answers are the real ones.
struct SeatWorld : TouchWorld {
    // Both false means on foot. A test flips them between taps, and the next GameFrame lets
    // TouchLayout_Process see the new seat before the finger goes down.
    bool inVehicle = false, driver = false;
    int32_t FirstCameraMode() override { return 0; }
    int32_t ActiveCameraMode() override { return 0; }
    bool CameraFollowsPlayer() override { return true; }
    bool PedExists() override { return true; }
    bool PedInVehicle() override { return inVehicle; }
    bool PedIsDriver() override { return driver; }
};

// Joins a real net game and test server to the touch layout, with SeatWorld answering for the
// game's ped and camera. A tap is posted to the event queue, becomes touch state, reaches a widget
// in TouchLayout_Process and leaves as an RPC_ACTION call through Frame. Tests that expect such
// calls register the handler that fills actions themselves.
class TouchControlsActions : public nettest::NetGameFixture {
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        // Screen size and HUD switches are globals that outlive the fixture, so they are kept here
        // and written back in TearDown. Without that, a later test would inherit 1280 by 720 and
        // whatever the server's commands left on.
        savedWidth = SkelGlobals.width;
        savedHeight = SkelGlobals.height;
        savedHud = {CHud::ms_shown, CHud::ms_blipsShown, CHud::ms_hidden, CHud::ms_waterShown,
                    CHud::ms_waterLevel, CHud::ms_suitShown, CHud::ms_suitLevel};
        SkelGlobals.width = 1280;
        SkelGlobals.height = 720;
        EventQueue_Init();
        Skel_ResetTouches();
        // The screen size, the layout file and the world are in place before TouchLayout_Apply
        // runs. Keep that order when adding to this setup.
        data = std::make_unique<TempDataDir>();
        data->Write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
        TouchWorld_Set(&world);
        TouchLayout_Apply();
    }
    void TearDown() override
    {
        // The layout goes first, while its world and data directory still exist. The world is a
        // member of this fixture, so the global pointer to it has to be cleared before the fixture
        // is destroyed.
        TouchLayout_Shutdown();
        TouchWorld_Set(nullptr);
        NetServerFlags_Reset();
        data.reset();
        // Draining before the reset matters: a touch still waiting in the queue would otherwise be
        // applied after the reset and show up in the next test.
        EventQueue_Drain();
        Skel_ResetTouches();
        SkelGlobals.width = savedWidth;
        SkelGlobals.height = savedHeight;
        // The HUD switches these calls also reach.
        CHud::ms_shown = savedHud.shown;
        CHud::ms_blipsShown = savedHud.blipsShown;
        CHud::ms_hidden = savedHud.hidden;
        CHud::ms_waterShown = savedHud.waterShown;
        CHud::ms_waterLevel = savedHud.waterLevel;
        CHud::ms_suitShown = savedHud.suitShown;
        CHud::ms_suitLevel = savedHud.suitLevel;
        NetGameFixture::TearDown();
    }
    void GameFrame()
    {
        // The order carries a touch through in one frame: the clock first, then posted events,
        // touch state and widgets, and the net game last, so an action fired by a widget is
        // already there when Frame runs.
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
        // The centre is the corner plus half the size, cut to whole pixels: a widget at x 100 with
        // width 51 is touched at 125.
        const int x = int(w->pos.x + w->size.x / 2), y = int(w->pos.y + w->size.y / 2);
        // Posting just queues the touch; the GameFrame after it drains the queue. Press and
        // release get a frame each, because posting both before one frame could hide the press
        // from the widget.
        Skel_PostMultiTouch(kTouchPressed, 0, x, y, 0, 0, 0, 0);
        GameFrame();
        Skel_PostMultiTouch(kTouchNotTouching, 0, x, y, 0, 0, 0, 0);
        GameFrame();
        GameFrame();
    }
    // The actions received once the server has had time for them.
    std::vector<std::vector<uint8_t>> Received()
    {
        // Twenty frames let calls still under way arrive, which also gives an unwanted extra call
        // time to show up. The result is a copy in order of arrival.
        for (int i = 0; i < 20; ++i)
            GameFrame();
        return actions;
    }

    SeatWorld world;
    std::unique_ptr<TempDataDir> data;
    // The server's custom command, then frames for it to arrive.
    void SendCustom(const std::function<void(BitStream&)>& write)
    {
        // The callback writes the whole payload, starting with the sub-code byte that picks the
        // command.
        BitStream call;
        write(call);
        server->SendCall(RPC_CUSTOM, call, Client(), 8);
        for (int i = 0; i < 30; ++i)
            GameFrame();
    }
    static std::function<void(BitStream&)> Bytes(std::initializer_list<uint8_t> bytes)
    {
        // The bytes are copied because an initializer list's storage ends with the calling
        // expression, while the returned function runs later. Bytes({8, 1}) gives a function that
        // writes 8 and then 1.
        const std::vector<uint8_t> copy(bytes);
        return [copy](BitStream& b) {
            for (uint8_t v : copy)
                BitStream_WriteU8(b, v);
        };
    }

    std::vector<std::vector<uint8_t>> actions;
    int32_t savedWidth = 0, savedHeight = 0;
    struct {
        bool shown, blipsShown, hidden, waterShown;
        uint8_t waterLevel;
        bool suitShown;
        uint8_t suitLevel;
    } savedHud{};
};

TEST_F(TouchControlsActions, ButtonsSendTheirActionsByTheSeat)
{
    JoinAndSpawn();
    server->RegisterCall(RPC_ACTION, [&](const ReceivedCall& call) {
        // The payload is cut to its bit count, so 40 bits give five bytes and 32 bits give four.
        // Spare bytes in the buffer cannot upset the comparison.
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

    // Each entry starts with the sub-code as four bytes, low byte first. The baton adds a state
    // byte, 1 on the first tap and 0 on the second. The passenger's menu tap leaves no entry, so
    // the driver's 4 follows the baton directly.
    const std::vector<std::vector<uint8_t>> expected = {
        {5, 0, 0, 0, 1}, {5, 0, 0, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}};
    EXPECT_EQ(Received(), expected);

    // A new game on the server: its flags and the baton's toggle start again.
    game->ResetPools();
    EXPECT_FALSE(gTouchShowBaton);
    EXPECT_FALSE(gTouchShowHelpIn);
    EXPECT_EQ(gBatonToggle, 0);
}

TEST_F(TouchControlsActions, TheServersCustomCommandsSwitchTheControlsFlags)
{
    JoinAndSpawn();
    const uint16_t self = game->GetLocalPlayerId();
    auto lock = [](uint16_t player) {
        return [player](BitStream& b) {
            BitStream_WriteU8(b, 6);
            BitStream_WriteU16(b, player);
            BitStream_WriteU8(b, 1);
        };
    };
    // The cases share one game and run in order, each building on the state before it. "baton off"
    // proves something because "baton on" came first, and the lock for another player must precede
    // the lock for us, or the flag would already be set.
    struct Case {
        const char* name;
        std::function<void(BitStream&)> write;
        std::function<bool()> holds;
    } cases[] = {
        {"baton on", Bytes({8, 1}), [] { return gTouchShowBaton; }},
        {"baton off", Bytes({8, 0}), [] { return !gTouchShowBaton; }},
        {"help-in on", Bytes({11, 2}), [] { return gTouchShowHelpIn; }},
        {"sprint button hidden", Bytes({12, 1}), [] { return gTouchHideAccelerate; }},
        {"all hidden",
         [](BitStream& b) {
             BitStream_WriteU8(b, 16);
             b.WriteBitOne();
             BitStream_WriteU32(b, 0);
         },
         [] { return gTouchHideAll; }},
        {"all shown again, the bit missing", Bytes({16}), [] { return !gTouchHideAll; }},
        {"cannon on at 0", Bytes({30, 0}),
         [] { return gNetServerFlags.override1On && gNetServerFlags.override1Value == 0; }},
        {"cannon off", Bytes({30, 255}), [] { return !gNetServerFlags.override1On; }},
        {"second override on", Bytes({32, 7}),
         [] { return gNetServerFlags.override2On && gNetServerFlags.override2Value == 7; }},
        {"weapons locked for another player", lock(uint16_t(self + 1)), [] { return !gNetServerFlags.weaponsBlocked; }},
        {"weapons locked for us", lock(self), [] { return gNetServerFlags.weaponsBlocked; }},
        {"menu flag", Bytes({34, 1}), [] { return gNetServerFlags.menuFlag; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendCustom(c.write);
        EXPECT_TRUE(c.holds());
    }
    // The cases ended with these two flags off, so they are turned on again to give ResetPools
    // something to clear.
    gTouchShowBaton = gTouchHideAll = true;
    game->ResetPools();
    EXPECT_FALSE(gTouchShowBaton || gTouchShowHelpIn || gTouchHideAccelerate || gTouchHideAll);
    // The first override is not checked here, since the "cannon off" case had already cleared it.
    EXPECT_FALSE(gNetServerFlags.weaponsBlocked || gNetServerFlags.override2On || gNetServerFlags.menuFlag);
}

// The server's flags end with its net game: the next game starts without them.
TEST_F(TouchControlsActions, TheServersFlagsEndWithItsNetGame)
{
    JoinAndSpawn();
    const uint16_t self = game->GetLocalPlayerId();
    SendCustom([self](BitStream& b) {
        BitStream_WriteU8(b, 6);
        BitStream_WriteU16(b, self);
        BitStream_WriteU8(b, 1);
    });
    SendCustom(Bytes({30, 4}));
    SendCustom(Bytes({32, 7}));
    SendCustom(Bytes({34, 1}));
    SendCustom(Bytes({8, 1}));
    // This has to be fatal: if a flag had not arrived, the false checks on the next game would
    // pass without proving anything.
    ASSERT_TRUE(gNetServerFlags.weaponsBlocked && gNetServerFlags.override1On && gNetServerFlags.override2On &&
                gNetServerFlags.menuFlag && gTouchShowBaton);
    game.reset();
    EXPECT_EQ(pNetGame, nullptr);
    StartGame();
    EXPECT_FALSE(gNetServerFlags.weaponsBlocked || gNetServerFlags.override1On || gNetServerFlags.override2On ||
                 gNetServerFlags.menuFlag);
    // The values must return to zero along with their switches; 4 and 7 were sent, so leftovers
    // would be seen.
    EXPECT_EQ(gNetServerFlags.override1Value, 0);
    EXPECT_EQ(gNetServerFlags.override2Value, 0);
    EXPECT_FALSE(gTouchShowBaton);
}

// The menu screen the button opens on foot, as the app receives it.
class MenuScreen : public ui::ViewController, public GUIInterface {
public:
    explicit MenuScreen(std::string json) : opening(std::move(json)) { guiId = GUIManager::GUIID::DIALOG_MENU; }
    void receiveJSON(const std::string&) override {}
    std::string opening;
};

TEST_F(TouchControlsActions, TheMenuOpensWithTheServersFlag)
{
    JoinAndSpawn();
    uiharness::ScreenHarness harness;
    std::vector<std::string> opened;
    // The factory answers for the menu alone and records the JSON it was opened with. Other
    // screens get a null pointer.
    harness.setFactory([&](GUIManager::GUIID id, const std::string& json) -> std::shared_ptr<ui::ViewController> {
        if (id != GUIManager::GUIID::DIALOG_MENU)
            return nullptr;
        opened.push_back(json);
        return std::make_shared<MenuScreen>(json);
    });
    // The seat is left on foot, where the menu button opens the screen. Each round closes the menu
    // and settles, so the second tap opens a new one and adds a second entry carrying the changed
    // flag.
    for (const uint8_t flag : {0, 1}) {
        SendCustom(Bytes({34, flag}));
        TapWidget(kWidgetMenu);
        harness.settle();
        GUIManager::shared().closeInterface(GUIManager::GUIID::DIALOG_MENU);
        harness.settle();
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"{ \"o\" : 1, \"f\": false }", "{ \"o\" : 1, \"f\": true }"}));
}

}  // namespace
