// The settings screen in the whole app, headless, with the game thread running and joined
// to a test server on 127.0.0.1: a graphics slider changed on the settings screen is stored,
// and on the return from the pause screen the record reaches the game thread's settings
// reader over the bridge (seen in the values it logs as put in force); the server gets
// none of it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/settings/SettingsScreens.h"
#include "app/screens/settings/SettingsViewController.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Label.h"
#include "platform/ui/UserDefaults.h"
#include "tests/screens_settings/SettingsTestSupport.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;
using json = nlohmann::json;

namespace {

using namespace wholeapp;

class SettingsReachTheRunningGame : public HeadlessAppWithServer {
protected:
    static constexpr int kWidth = 568, kHeight = 426;
    static void SetUpTestSuite()
    {
        WorldLog::Start();  // the game thread's settings reader logs the values it put in force
        RegisterSettingsScreens();
        GUIManager::registerScreen("PauseScreenViewController", [](const std::string&, const GUIManager::ScreenChoice&) {
            return std::make_shared<settingstest::StandInPause>(true);
        });
        // The points an 800 x 600 window shows.
        LaunchWorld("settings-test", {}, false, kWidth, kHeight);
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        WorldLog::Stop();
        GUIManager::registerScreen("PauseScreenViewController", nullptr);
    }
    // The pause screen opened by the native pause control's open message.
    static std::shared_ptr<settingstest::StandInPause> OpenPause()
    {
        GUIManager::shared().onJsonData(GUIID::DIALOG_PAUSEMENU, R"({"o":1})");
        Advance(0.1);
        return std::dynamic_pointer_cast<settingstest::StandInPause>(
            GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_PAUSEMENU)]);
    }
};

TEST_F(SettingsReachTheRunningGame, AGraphicsSliderChangedReachesTheGameOnReturnFromThePause)
{
    ui::UserDefaults::standard().removeObject(kSettingsDefaultsKey);
    const size_t before = gWorld->join->GuiJsonReceived().size();
    gWorld->posts.clear();
    // The values the game thread's reader puts in force: res, water, refl, shad, dd, fps, ssaa.
    const std::string applied = "apply settings 100 1 0 3 1 30 0";
    ASSERT_EQ(WorldLog::LinesWith(applied), 0u);

    auto pause = OpenPause();
    ASSERT_NE(pause, nullptr);
    auto settings = pause->openSettings();
    Advance(0.5);
    ASSERT_TRUE(Tap(settings->titlesOfSettings[2].get()));
    Advance(0.5);
    auto& shadows = *(*settings->graphicsSettings->sliders)[GraphicsSettings::kShadows];
    const ui::Rect b = shadows.bounds();
    ASSERT_TRUE(TapAt(&shadows, {b.size.width * 0.95, b.size.height / 2}));
    Advance(0.5);
    ASSERT_EQ(shadows.value(), 3);
    ASSERT_TRUE(Tap(settings->closeButton.get()));
    Advance(0.1);
    const auto stored = ui::UserDefaults::standard().jsonValue(kSettingsDefaultsKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(json::parse(*stored).at("shadowQuality"), 3);
    EXPECT_TRUE(gWorld->posts.empty()) << "closing the settings only stores them";

    pause->backToGame();
    ASSERT_TRUE(FramesUntil([&] { return WorldLog::LinesWith(applied) == 1; })) << "the game thread applied the record";
    ASSERT_EQ(gWorld->posts.size(), 1u);
    EXPECT_EQ(gWorld->posts[0].guiId, 47);
    EXPECT_EQ(json::parse(gWorld->posts[0].json).at("s").at("shad"), 3);
    Advance(5);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Frame());
    EXPECT_EQ(ReceivedFor(GUIID::DIALOG_PAUSEMENU, before), 0u) << "pause messages stay in the native game";
}

// Each page fills the window and its texts, the longest step texts too, keep their words
// whole.
TEST_F(SettingsReachTheRunningGame, EachPageFillsTheWindowWithItsWordsWhole)
{
    ui::UserDefaults::standard().removeObject(kSettingsDefaultsKey);
    auto pause = OpenPause();
    ASSERT_NE(pause, nullptr);
    auto settings = pause->openSettings();
    Advance(0.5);
    ASSERT_EQ(settings->view().bounds().size.width, kWidth);
    for (int page = 0; page < 3; ++page) {
        ASSERT_TRUE(Tap(settings->titlesOfSettings[page].get()));
        Advance(0.5);
        const ui::Rect shown = settings->settingsScreens[page]->convertRectTo(settings->settingsScreens[page]->bounds(), nullptr);
        EXPECT_EQ(shown.origin.x, 0) << "page " << page;
        EXPECT_EQ(shown.size.width, kWidth) << "page " << page;
        settingstest::ExpectShownTextsBrokenBetweenWords(*settings->settingsScreens[page], "page " + std::to_string(page));
    }
    // Draw distance at 80 %: "Стандартная".
    auto& distance = *(*settings->graphicsSettings->sliders)[GraphicsSettings::kDrawDistance];
    const ui::Rect b = distance.bounds();
    ASSERT_TRUE(TapAt(&distance, {b.size.width * 0.8, b.size.height / 2}));
    Advance(0.5);
    ASSERT_EQ((*settings->graphicsSettings->labelsForSliders)[GraphicsSettings::kDrawDistance]->text(), "Стандартная");
    settingstest::ExpectShownTextsBrokenBetweenWords(*settings->graphicsSettings, "draw distance");
    GUIManager::shared().closeInterface(GUIID::DIALOG_PAUSEMENU);
    Advance(0.1);
}

}  // namespace
