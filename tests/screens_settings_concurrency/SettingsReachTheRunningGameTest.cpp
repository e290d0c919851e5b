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
    static void SetUpTestSuite()
    {
        WorldLog::Start();  // the game thread's settings reader logs the values it put in force
        RegisterSettingsScreens();
        GUIManager::registerScreen("PauseScreenViewController", [](const std::string&, const GUIManager::ScreenChoice&) {
            return std::make_shared<settingstest::StandInPause>(true);
        });
        LaunchWorld("settings-test");
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        WorldLog::Stop();
        GUIManager::registerScreen("PauseScreenViewController", nullptr);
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

    // The native pause control's open message.
    GUIManager::shared().onJsonData(GUIID::DIALOG_PAUSEMENU, R"({"o":1})");
    Advance(0.1);
    auto pause = std::dynamic_pointer_cast<settingstest::StandInPause>(
        GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_PAUSEMENU)]);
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

}  // namespace
