// The pause menu in the whole app, headless, with the game thread running and joined to a
// test server on 127.0.0.1 in this process: the native pause control opens the menu, the
// map switches the native game's full-screen map mode, and the return hands the stored
// settings to the native game; the server receives none of it. The first spawn offers
// the social link.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/screens/pause/PauseScreenViewController.h"
#include "app/screens/pause/PauseScreens.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/GameSettings.h"
#include "src/core/GameSteps.h"
#include "src/core/PauseMenu.h"
#include "src/core/RenderOptions.h"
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

class PauseMenuInTheWholeApp : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        RegisterPauseScreens();
        GameSteps_SetObserver(WatchSettingsApplied, nullptr);
        LaunchWorld("pausemenu-test");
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

    void SetUp() override
    {
        HeadlessAppWithServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        before = gWorld->join->GuiJsonReceived().size();
        gWorld->posts.clear();
    }

    static PauseScreenViewController* Menu()
    {
        return dynamic_cast<PauseScreenViewController*>(GUIManager::shared().screen(GUIID::DIALOG_PAUSEMENU));
    }

    size_t before = 0;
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
