// The settings screen in the whole app, headless, with the game thread running and joined
// to a test server on 127.0.0.1: a graphics slider changed on the settings screen, tapped or
// dragged by its thumb inside the panel's scroll view, is stored, and on the return from the
// pause screen the record reaches the game thread's settings reader over the bridge (seen in
// the values it logs as put in force); the server gets none of it.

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
#include "platform/ui/Window.h"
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
    // A finger put down at a point of the view, moved in even steps to another and lifted
    // there, as the window gets a drag: a step each 1/60 s of the kit's clock.
    static void Drag(const ui::View& view, ui::Point from, ui::Point to, int steps = 12)
    {
        ui::Window& window = *gWorld->app->window();
        window.update();
        const double k = window.scale();
        const ui::Point a = view.convertPointTo(from, nullptr), b = view.convertPointTo(to, nullptr);
        const int id = gWorld->nextTouch++;
        window.touchBegan(id, a.x * k, a.y * k);
        for (int i = 1; i <= steps; ++i) {
            Advance(1.0 / 60);
            const double t = double(i) / steps;
            window.touchMoved(id, (a.x + (b.x - a.x) * t) * k, (a.y + (b.y - a.y) * t) * k);
        }
        Advance(1.0 / 60);
        window.touchEnded(id, b.x * k, b.y * k);
        window.update();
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

// The graphics page scrolls up and down under a drag, and a sideways drag on the frame rate
// slider's thumb is the slider's: the thumb follows the finger to where it lifts (the panel
// does not take the touch and stop it) and the panel stays where it was. The rate dragged so
// is stored and put in force by the game on return.
TEST_F(SettingsReachTheRunningGame, ASliderDraggedInsideThePanelFollowsTheFingerAndReachesTheGame)
{
    ui::UserDefaults::standard().removeObject(kSettingsDefaultsKey);
    gWorld->posts.clear();
    auto pause = OpenPause();
    ASSERT_NE(pause, nullptr);
    auto settings = pause->openSettings();
    Advance(0.5);
    ASSERT_TRUE(Tap(settings->titlesOfSettings[2].get()));
    Advance(0.5);
    GraphicsSettings& page = *settings->graphicsSettings;
    ui::ScrollView& panel = *page.scrollView;
    ASSERT_GT(panel.contentSize().height, panel.bounds().height()) << "the page scrolls up and down";

    // Up the panel, from low on it: the rows come up to its last, the frame rate.
    const ui::Size shown = panel.bounds().size;
    Drag(panel, {shown.width * 0.2, panel.contentOffset().y + shown.height * 0.9},
         {shown.width * 0.2, panel.contentOffset().y + shown.height * 0.1});
    Advance(1.0);
    const double scrolled = panel.contentOffset().y;
    EXPECT_GT(scrolled, 0) << "a drag up the panel scrolls it";

    ui::Slider& rate = *(*page.sliders)[GraphicsSettings::kFrameRate];
    ASSERT_EQ(rate.value(), 30) << "the rate starts at its least";
    const ui::Rect b = rate.bounds();
    // The thumb (28 points) at the least value lies at the track's left end; the finger
    // lifts three quarters of the way along the thumb's travel.
    const double thumb = 28, travel = b.width() - thumb;
    const ui::Point from{b.x() + thumb / 2, b.height() / 2}, to{b.x() + thumb / 2 + 0.75 * travel, b.height() / 2};
    const ui::Rect drawn = rate.convertRectTo(b, nullptr);
    ASSERT_TRUE(panel.convertRectTo(panel.bounds(), nullptr).contains({drawn.minX() + 1, drawn.midY()}))
        << "the thumb is in sight";
    Drag(rate, from, to);
    Advance(0.5);
    const double expected = 30 + 0.75 * (rate.maximumValue() - 30);
    EXPECT_NEAR(rate.value(), expected, 0.5) << "the thumb followed the finger to where it lifted";
    const int fps = static_cast<int>(rate.value());
    EXPECT_EQ((*page.labelsForSliders)[GraphicsSettings::kFrameRate]->text(), std::to_string(fps));
    EXPECT_EQ(panel.contentOffset().y, scrolled) << "the sideways drag did not scroll the panel";

    ASSERT_TRUE(Tap(settings->closeButton.get()));
    Advance(0.1);
    pause->backToGame();
    const std::string applied = "apply settings 100 1 0 0 1 " + std::to_string(fps) + " 0";
    EXPECT_TRUE(FramesUntil([&] { return WorldLog::LinesWith(applied) >= 1; })) << "the game put " << fps << " in force";
    ASSERT_EQ(gWorld->posts.size(), 1u);
    EXPECT_EQ(json::parse(gWorld->posts[0].json).at("s").at("fps"), fps);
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
