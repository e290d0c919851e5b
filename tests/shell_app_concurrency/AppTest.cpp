// The app as the run command starts it, headless: the launcher hands over to the game
// view, the game thread runs, the native side's messages open, feed and close screens,
// loading ends in the server choice, touches reach the game only when the router lets
// them, and what is shown is the app's overlay over the game frame.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/shell/AppDelegate.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ViewController.h"
#include "app/shell/host/ApplicationHost.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/Window.h"
#include "src/core/RenderOptions.h"
#include "src/skel/apple/AppBridge.h"
#include "src/skel/apple/MainThread.h"
#include "tools/worldgen/SampleTimeCycle.h"

using GUIID = GUIManager::GUIID;

namespace {

// A bare screen that keeps each JSON text given to it, so a test can see exactly what the router
// passed on.
class Dinner : public ui::ViewController, public GUIInterface {
public:
    Dinner() { guiId = GUIID::DIALOG_DINER; dismissTouches = false; }
    void receiveJSON(const std::string& json) override { received.push_back(json); }
    std::vector<std::string> received;
};

// The native game's thread calling the bridge.
template <class F>
void FromGameThread(F call)
{
    std::thread native(call);
    // Joining means the bridge call has returned before the test runs its next frame, so that
    // frame can handle whatever the call queued.
    native.join();
}

// One app serves the whole suite, so open screens and loading progress carry over from test to
// test. Each test therefore brings the app to the state it needs before checking anything. Only
// the touch list is new for each test.
class App : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        home = std::filesystem::temp_directory_path() / ("app-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        // Start-up stops without the time cycle (the sample colour cycle comes with it).
        SampleTimeCycle_Write((home / "files").string());
        // Set before the launch, so that the app starts on the sample files written above.
        setenv("KESTREL_DATA_HOME", home.c_str(), 1);
        ui::UserDefaults::standard().setStorePath("");
        GUIManager::registerScreen("DinnerViewController", [](const std::string&, const GUIManager::ScreenChoice&) {
            return std::make_shared<Dinner>();
        });
        ApplicationOptions options;
        options.width = 844;
        options.height = 390;
        options.headless = true;
        // The suite takes ownership through a raw static pointer, which TearDownTestSuite deletes.
        // A null result is kept, and SetUp then skips every test.
        app = ApplicationHost::launch(options, std::make_shared<AppDelegate>(AppDelegate::LaunchSettings{"Tester", "{}"}))
                  .release();
        // The app is shared by the tests, in any order, and a test may end the loading:
        // whether the game view opened with the loading screen is seen here, once.
        if (app) {
            UntilLoading();
            openedWithLoading = GUIManager::shared().screen(GUIID::DIALOG_LOADING_SCREEN) != nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        // The app goes first, so its data folder is not removed while it is still running.
        delete app;
        app = nullptr;
        GUIManager::registerScreen("DinnerViewController", nullptr);
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    void SetUp() override
    {
        if (!app)
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        // The sink captures this fixture object, so TearDown has to remove it before the object is
        // destroyed.
        SetTouchPostSink([this](const TouchPost& p) { touches.push_back(p); });
    }
    void TearDown() override { SetTouchPostSink(nullptr); }

    static void Frames(int n)
    {
        // A failed assertion returns only from this helper. The calling test carries on after it.
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(app->runFrame());
    }
    // Runs frames until the game view shows the loading screen.
    static void UntilLoading()
    {
        // The count bounds the wait: when loading is already over and the screen does not come
        // back, the loop ends after 50 frames and does not hang.
        for (int i = 0; i < 50 && !GUIManager::shared().screen(GUIID::DIALOG_LOADING_SCREEN); ++i)
            Frames(1);
    }

    static inline ApplicationHost* app = nullptr;
    static inline bool openedWithLoading = false;
    static inline std::filesystem::path home;
    std::vector<TouchPost> touches;
};

}  // namespace

TEST_F(App, StartsTheGameViewAndRoutesTheGamesMessages)
{
    UntilLoading();
    auto game = ViewController::current();
    ASSERT_NE(game, nullptr) << "the launcher handed over to the game view";
    EXPECT_EQ(app->window()->rootViewController(), game.get());
    EXPECT_TRUE(openedWithLoading) << "the game view opened with the loading screen";
    Frames(5);
    EXPECT_TRUE(SkelThreadStarted) << "the first draw started the game thread";
    EXPECT_FALSE(Skel_MainThreadFinished());

    // Message 3 belongs to the diner. The "o" text opens its screen, later texts go to
    // receiveJSON, and the "c" text closes it.
    FromGameThread([] { OnJsonDataIncoming(3, "{\"o\":1}"); });
    Frames(1);
    auto* dinner = dynamic_cast<Dinner*>(GUIManager::shared().screen(GUIID::DIALOG_DINER));
    ASSERT_NE(dinner, nullptr);
    FromGameThread([] { OnJsonDataIncoming(3, "{\"menu\":[1,2]}"); });
    Frames(1);
    // Only the menu text is listed, so the opening message itself must not be passed to the
    // screen.
    EXPECT_EQ(dinner->received, (std::vector<std::string>{"{\"menu\":[1,2]}"}));
    FromGameThread([] { OnJsonDataIncoming(3, "{\"c\":1}"); });
    Frames(1);
    EXPECT_EQ(GUIManager::shared().screen(GUIID::DIALOG_DINER), nullptr);

    // Message 22 is the shop. Opening it must turn the touch controls off and closing it must
    // bring them back.
    FromGameThread([] { OnJsonDataIncoming(22, "{\"o\":1}"); });
    Frames(1);
    EXPECT_FALSE(RenderOptions::showTouchControls.load()) << "the shop is in the router's list";
    FromGameThread([] { OnJsonDataIncoming(22, "{\"c\":1}"); });
    Frames(1);
    EXPECT_TRUE(RenderOptions::showTouchControls.load());
}

TEST_F(App, LoadingEndsInTheServerChoiceAndTouchesPassOnlyWhenAllowed)
{
    UntilLoading();
    ui::Window& window = *app->window();
    // Drops touches posted during the frames above, so that the check sees only the pair sent
    // here.
    touches.clear();
    window.touchBegan(900, 400, 300);
    window.touchEnded(900, 400, 300);
    EXPECT_TRUE(touches.empty()) << "the loading screen keeps touches";

    FromGameThread([] { OnLoadingProgress("", 0.5f); });
    Frames(1);
    // Loading ends with this value. The half-way value before it gets a frame of its own, so both
    // steps are handled.
    FromGameThread([] { OnLoadingProgress("", 2.0f); });
    Frames(2);
    EXPECT_EQ(GUIManager::shared().screen(GUIID::DIALOG_LOADING_SCREEN), nullptr);
    ASSERT_NE(GUIManager::shared().screen(GUIID::DIALOG_CHOOSE_SERVER), nullptr);
    EXPECT_STREQ(GUIManager::shared().screen(GUIID::DIALOG_CHOOSE_SERVER)->className(), "ChooseServerPlaceholder");

    // Closes the server choice, which is message 11, so that no screen is left to keep the next
    // touch.
    FromGameThread([] { OnJsonDataIncoming(11, "{\"c\":1}"); });
    Frames(1);
    touches.clear();
    window.touchBegan(901, 400, 300);
    window.touchEnded(901, 400, 300);
    // The size is asserted because both entries are indexed below. The began post, action 0, must
    // come before the ended post, action 1.
    ASSERT_EQ(touches.size(), 2u) << "with no screen open the touch reaches the game";
    EXPECT_EQ(touches[0].action, 0);
    EXPECT_EQ(touches[1].action, 1);
}

TEST_F(App, WhatIsShownIsTheOverlayOverTheGameFrame)
{
    UntilLoading();
    // Sent here as well, so this test does not rely on another one having ended the loading.
    FromGameThread([] { OnLoadingProgress("", 2.0f); });
    Frames(3);
    ASSERT_NE(GUIManager::shared().screen(GUIID::DIALOG_CHOOSE_SERVER), nullptr);

    const std::vector<uint8_t> shown = app->view().ReadPixels();
    // No frame is run between the reads, so the shown picture, the game's picture and the overlay
    // can be compared pixel by pixel.
    const std::vector<uint8_t> game = app->view().ReadDrawablePixels();
    const ui::Window& window = *app->window();
    const uint8_t* overlay = window.pixels();
    ASSERT_EQ(shown.size(), game.size());
    // The overlay is a bare pointer with no length. Its size in bytes is width times height times
    // four, and this check keeps the loop's index inside it.
    ASSERT_EQ(shown.size(), size_t(window.pixelWidth()) * size_t(window.pixelHeight()) * 4);
    size_t clear = 0, covered = 0, worst = 0;
    for (size_t i = 0; i < shown.size(); i += 4) {
        unsigned a = overlay[i + 3];
        (a == 0 ? clear : covered)++;
        for (size_t c = 0; c < 3; ++c) {
            // The overlay's colour is already multiplied by its alpha, so it is added as it is and
            // only the game's part is scaled. Adding 127 rounds to nearest: with alpha 230, a game
            // value of 200 gives (200 * 25 + 127) / 255 = 20.
            int expected = overlay[i + c] + int((game[i + c] * (255 - a) + 127) / 255);
            // The sum is capped at 255 as a stored byte would be, and the difference is taken in
            // signed integers so that it cannot wrap.
            worst = std::max(worst, size_t(std::abs(int(shown[i + c]) - std::min(expected, 255))));
        }
    }
    // Two steps of 255 are allowed for rounding that differs from the sum above.
    EXPECT_LE(worst, 2u) << "every pixel is the premultiplied overlay over the game frame";
    EXPECT_GT(clear, 0u) << "the game frame shows around the panel";
    EXPECT_GT(covered, 0u) << "the server choice panel is drawn";
    // Whole rows down to the middle one, then half a row across, times four bytes a pixel. The
    // alpha is the fourth byte.
    size_t centre = (size_t(window.pixelHeight() / 2) * size_t(window.pixelWidth()) + size_t(window.pixelWidth() / 2)) * 4;
    // 90% of 255 is 229.5, hence 230 with one step either way.
    EXPECT_NEAR(overlay[centre + 3], 230, 1) << "the panel, 90% opaque, covers the centre";
}
