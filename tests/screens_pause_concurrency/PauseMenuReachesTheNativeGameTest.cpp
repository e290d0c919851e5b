// The pause menu in the whole app, headless, on the sample world, with the game thread
// running and joined to a test server on 127.0.0.1 in this process: the native pause
// control opens the menu, the map switches the native game's full-screen map mode, and the
// return hands the stored settings to the native game; the server receives none of it.
// When the server closes the menu, with its map open or not, the game comes back as the
// return brings it: the map mode off, the HUD and the touch controls drawn again and the
// radar corner opening the menu anew. The first spawn offers the social link.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/pause/PauseScreenViewController.h"
#include "app/screens/pause/PauseScreens.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/Window.h"
#include "src/core/GameSettings.h"
#include "src/core/GameSteps.h"
#include "src/core/PauseMenu.h"
#include "src/core/RenderOptions.h"
#include "src/renderer/ScenePostPass.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;

namespace {

using namespace wholeapp;

// Set before the game thread starts and removed after it ends. The game thread counts the
// settings it applies and the frames it starts afterwards: a frame started after an
// apply orders the apply's writes before the test's reads.
std::atomic<int> gSettingsApplied{0};
std::atomic<int> gFramesAfterApply{0};
std::atomic<int> gAppliesWatched{0};

void WatchSettingsApplied(GameStep step, const char*, void*)
{
    if (step == GameStep::ApplyGameSettingsObject) {
        gSettingsApplied.fetch_add(1);
        gFramesAfterApply.store(0);
    } else if (step == GameStep::CTimer_Update && gSettingsApplied.load() >= gAppliesWatched.load()) {
        gFramesAfterApply.fetch_add(1);
    }
}

class PauseMenuInTheWholeApp : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterPauseScreens();
        GameSteps_SetObserver(WatchSettingsApplied, nullptr);
        // The sample world: the HUD, the touch controls and the map are drawn as in the game.
        LaunchWorld("pausemenu-test", TownSquareSpawn(), true);
        WatchTheSpawnOffer();
    }
    // The spawn that joined the server is the process's first: the app offers the social
    // link 7 s of the kit's clock later. Watched here, before any test moves the clock, and
    // closed again so that it covers nothing of theirs.
    static void WatchTheSpawnOffer()
    {
        auto& defaults = ui::UserDefaults::standard();
        defaults.set("ConnectSocailButton", std::vector<int64_t>{1, 0});
        Advance(6.5);
        offerBefore7s = GUIManager::shared().screen(GUIID::DIALOG_SOCIAL_NETWORK_LINK) != nullptr;
        Advance(1.0);
        offerAfter7s = GUIManager::shared().screen(GUIID::DIALOG_SOCIAL_NETWORK_LINK) != nullptr;
        GUIManager::shared().closeInterface(GUIID::DIALOG_SOCIAL_NETWORK_LINK);
        Advance(1.0);
        defaults.removeObject("ConnectSocailButton");
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        GameSteps_SetObserver(nullptr, nullptr);
    }

    static PauseScreenViewController* Menu()
    {
        return dynamic_cast<PauseScreenViewController*>(GUIManager::shared().screen(GUIID::DIALOG_PAUSEMENU));
    }

    // A finger on the radar corner, the native pause control, as the window passes it: its
    // centre in pixels is 166 reference units across (a 4:3 frame as wide as the screen is
    // high) and 99 down. The control acts when the finger lifts.
    static void TapTheRadarCorner()
    {
        ui::Window& window = *gWorld->app->window();
        const double w = window.pixelWidth(), h = window.pixelHeight();
        const double x = 166.0 * w / 640.0 * 1.3333334 / (w / h), y = 99.0 * h / 480.0;
        const int id = gWorld->nextTouch++;
        window.touchBegan(id, x, y);
        for (int i = 0; i < 3; ++i)
            Frame();
        window.touchEnded(id, x, y);
        window.update();
    }
    // The menu opened by the radar corner, held by the test.
    std::shared_ptr<PauseScreenViewController> PauseByTheRadar()
    {
        TapTheRadarCorner();
        if (!FramesUntil([] { return Menu() != nullptr; }))
            return nullptr;
        Advance(0.1);
        return Held<PauseScreenViewController>(GUIID::DIALOG_PAUSEMENU);
    }

    // What the game view shows, once the game thread has drawn a few frames more.
    static std::vector<uint8_t> Shown()
    {
        for (int i = 0; i < 4; ++i)
            Frame();
        return gWorld->app->view().ReadPixels();
    }
    // The share of the view in the full-screen map's sea (the map's ground outside the
    // town's tiles, 67, 85, 107).
    static double MapSeaShare(const std::vector<uint8_t>& pixels)
    {
        size_t sea = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            sea += std::abs(pixels[i] - 67) <= 3 && std::abs(pixels[i + 1] - 85) <= 3 && std::abs(pixels[i + 2] - 107) <= 3;
        return double(sea) / double(pixels.size() / 4);
    }
    // The minimap's pixels in the town's colours on the radar's tiles, inside its circle:
    // at 844 x 390 its centre is (130, 83), 40 pixels across.
    static size_t MinimapTown(const std::vector<uint8_t>& pixels)
    {
        const size_t width = size_t(gWorld->app->view().Width());
        auto near = [](const uint8_t* p, int r, int g, int b) {
            return std::abs(p[0] - r) <= 16 && std::abs(p[1] - g) <= 16 && std::abs(p[2] - b) <= 16;
        };
        size_t town = 0;
        for (int y = 63; y < 103; ++y)
            for (int x = 110; x < 150; ++x) {
                const uint8_t* p = &pixels[(size_t(y) * width + size_t(x)) * 4];
                town += near(p, 90, 94, 102) || near(p, 0xA8, 0x9C, 0x8C) || near(p, 0xC8, 0xCE, 0xD6);
            }
        return town;
    }
    // The game as a return leaves it: no pause, no map, the overlay shown and no blur.
    static bool BackInTheGame()
    {
        return !PauseMenu_IsPaused() && !PauseMenu_IsMapMode() && RenderOptions::showTouchControls.load() &&
               !ScenePost_PauseBlur();
    }
    // Every post on 47 since the test began, as text.
    static std::vector<std::string> PauseChannelPosts()
    {
        std::vector<std::string> out;
        for (const NativePost& p : gWorld->posts)
            if (p.guiId == GUIManager::rawValue(GUIID::DIALOG_PAUSEMENU))
                out.push_back(p.json);
        return out;
    }
    static inline bool offerBefore7s = false;
    static inline bool offerAfter7s = false;
};

}  // namespace

TEST_F(PauseMenuInTheWholeApp, TheFirstSpawnOffersTheSocialLinkSevenSecondsLater)
{
    EXPECT_FALSE(offerBefore7s);
    EXPECT_TRUE(offerAfter7s) << "the native game told the app of the spawn";
}

TEST_F(PauseMenuInTheWholeApp, TheMenuSwitchesTheNativeMapAndReturnsWithTheStoredSettings)
{
    ui::UserDefaults::standard().set(
        "MyServer", R"({"online":"1","maxonline":"2","color":"c","x2":"0","key":"k","name":"n","firstname":"red",)"
                    R"("url":"u","ip":"127.0.0.1","port":"7777"})");
    // The native pause control: the native side pauses and opens the menu.
    PauseMenu_TapPauseControl();
    ASSERT_TRUE(FramesUntil([] { return Menu() != nullptr; }));
    PauseScreenViewController* menu = Menu();
    EXPECT_TRUE(PauseMenu_IsPaused());
    Advance(1.05);
    EXPECT_EQ(menu->timeLabel->text(), "00:01");
    EXPECT_EQ(menu->nickName->text(), "Tester") << "the native game's own local player";
    EXPECT_EQ(menu->serverName->text(), "- RED server");
    EXPECT_FALSE(RenderOptions::showTouchControls.load());

    ASSERT_TRUE(Tap(menu->mapButton.get()));
    ASSERT_TRUE(FramesUntil([] { return PauseMenu_IsMapMode(); })) << "the native game enters its map mode";
    EXPECT_TRUE(RenderOptions::showTouchControls.load()) << "the overlay that draws the map is shown";
    ASSERT_NE(menu->mapVC, nullptr);
    ASSERT_TRUE(Tap(menu->mapVC->backButton.get()));
    Advance(0.3);
    ASSERT_TRUE(FramesUntil([] { return !PauseMenu_IsMapMode(); })) << "and leaves it";
    EXPECT_TRUE(PauseMenu_IsPaused());

    // Settings stored by the settings screen reach the native game on return.
    ASSERT_TRUE(ui::UserDefaults::standard().setJSON(
        "settings", R"({"shadowQuality":2,"farOfDrawing":1,"reflection":1,"effectQuality":1,"waterQuality":1,)"
                    R"("fps":30,"fxaa":false,"volume":50,"usersVolume":100,"microOff":5,"displayUsers":true,)"
                    R"("voiceChat":false,"backView":true,"control":0,"joysens":1.0,"camSensX":1.0,"camSensY":1.0,)"
                    R"("speakervol":100,"mutemicro":5,"showspeakers":true,"showvoicechat":false})"));
    const int applied = gSettingsApplied.load();
    gAppliesWatched.store(applied + 1);
    gFramesAfterApply.store(0);  // frames count again only after the next apply
    ASSERT_TRUE(Tap(menu->returnToGame.get()));
    ASSERT_TRUE(FramesUntil([] { return !PauseMenu_IsPaused(); })) << "the return clears the pause";
    ASSERT_TRUE(FramesUntil([] { return gFramesAfterApply.load() >= 2; })) << "and applies the settings";
    EXPECT_EQ(gSettingsApplied.load(), applied + 1);
    EXPECT_EQ(GameSettings::shadowQuality, 2) << "the stored ones";
    ASSERT_TRUE(FramesUntil([] { return Menu() == nullptr; }));
    EXPECT_TRUE(RenderOptions::showTouchControls.load());

    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Frame());
    EXPECT_EQ(ReceivedFor(GUIID::DIALOG_PAUSEMENU, before), 0u) << "the pause channel never reaches the server";
    ASSERT_EQ(gWorld->posts.size(), 3u);
    EXPECT_EQ(gWorld->posts[0].json, R"({"b":1})");
    EXPECT_EQ(gWorld->posts[1].json, R"({"b":2})");
}

// The server closes the pause menu (the envelope's close on 47): the game comes back as the
// menu's own return brings it. The HUD and the touch controls the menu hid are drawn again
// (the minimap's town in the radar corner), the pause and its blur end, and the radar
// corner opens the menu anew. The server hears nothing on 47.
TEST_F(PauseMenuInTheWholeApp, TheServerClosingTheMenuBringsBackTheHudAndTheTouchControls)
{
    ASSERT_TRUE(FramesUntil([] { return BackInTheGame(); }));
    ASSERT_GT(MinimapTown(Shown()), 400u) << "the minimap before the pause";
    auto menu = PauseByTheRadar();
    ASSERT_NE(menu, nullptr) << "the radar corner opened no menu";
    EXPECT_FALSE(RenderOptions::showTouchControls.load()) << "the menu hides the overlay";
    EXPECT_TRUE(PauseMenu_IsPaused());

    ASSERT_TRUE(SendUtf8(GUIID::DIALOG_PAUSEMENU, R"({"c":1})"));
    ASSERT_TRUE(Closed(GUIID::DIALOG_PAUSEMENU));
    EXPECT_TRUE(FramesUntil([] { return BackInTheGame(); }))
        << "paused " << PauseMenu_IsPaused() << ", overlay shown " << RenderOptions::showTouchControls.load()
        << ", blurred " << ScenePost_PauseBlur();
    EXPECT_GT(MinimapTown(Shown()), 400u) << "the HUD's minimap is drawn again";
    EXPECT_EQ(PauseChannelPosts(), (std::vector<std::string>{R"({"b":3})"})) << "the native game is told the pause ended";

    auto again = PauseByTheRadar();
    EXPECT_NE(again, nullptr) << "the radar corner opens the menu again";
    if (again)
        ASSERT_TRUE(Tap(again->returnToGame.get()));
    ASSERT_TRUE(FramesUntil([] { return Menu() == nullptr && BackInTheGame(); }));
    Settle(1);
    EXPECT_EQ(ReceivedFor(GUIID::DIALOG_PAUSEMENU, before), 0u) << "the pause channel never reaches the server";
}

// The server closes the pause menu while its map is open: the native full-screen map goes
// with it. The map no longer covers the view, the HUD's minimap is drawn again and the radar
// corner opens the menu (under the map a tap there set a waypoint). The map's own close
// ({"b":2}) and the pause's end reach the native game; the server hears nothing on 47.
TEST_F(PauseMenuInTheWholeApp, TheServerClosingTheMenuOverItsMapEndsTheMap)
{
    ASSERT_TRUE(FramesUntil([] { return BackInTheGame(); }));
    auto menu = PauseByTheRadar();
    ASSERT_NE(menu, nullptr) << "the radar corner opened no menu";
    ASSERT_TRUE(Tap(menu->mapButton.get()));
    ASSERT_TRUE(FramesUntil([] { return PauseMenu_IsMapMode(); })) << "the native game enters its map mode";
    EXPECT_GT(MapSeaShare(Shown()), 0.5) << "the full-screen map covers the view";

    ASSERT_TRUE(SendUtf8(GUIID::DIALOG_PAUSEMENU, R"({"c":1})"));
    ASSERT_TRUE(Closed(GUIID::DIALOG_PAUSEMENU));
    EXPECT_TRUE(FramesUntil([] { return BackInTheGame(); }))
        << "map mode " << PauseMenu_IsMapMode() << ", paused " << PauseMenu_IsPaused();
    const std::vector<uint8_t> after = Shown();
    EXPECT_LT(MapSeaShare(after), 0.01) << "no map left over the game";
    EXPECT_GT(MinimapTown(after), 400u) << "the HUD's minimap is drawn again";
    EXPECT_EQ(PauseChannelPosts(), (std::vector<std::string>{R"({"b":1})", R"({"b":2})", R"({"b":3})"}));

    auto again = PauseByTheRadar();
    EXPECT_NE(again, nullptr) << "the radar corner opens the menu, not a waypoint";
    EXPECT_FALSE(PauseMenu_IsMapMode());
    if (again)
        ASSERT_TRUE(Tap(again->returnToGame.get()));
    ASSERT_TRUE(FramesUntil([] { return Menu() == nullptr && BackInTheGame(); }));
    Settle(1);
    EXPECT_EQ(ReceivedFor(GUIID::DIALOG_PAUSEMENU, before), 0u) << "the pause channel never reaches the server";
}
