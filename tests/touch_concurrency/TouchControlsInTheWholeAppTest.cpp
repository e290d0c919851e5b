// The touch controls in the whole app, headless, with the game thread running and joined
// to a test server on 127.0.0.1 in this process: a finger from the window on the radar
// corner reaches the game's widget table, which asks the app for the pause menu.

#include <gtest/gtest.h>

#include "app/screens/pause/PauseScreens.h"
#include "platform/ui/Window.h"
#include "src/core/RenderOptions.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;

namespace {

using namespace wholeapp;

class TouchControlsInTheWholeApp : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        RegisterPauseScreens();
        LaunchWorld("touch-test");
    }
    static void TearDownTestSuite() { EndWorld(); }

    static bool PauseMenuOpen() { return GUIManager::shared().screen(GUIID::DIALOG_PAUSEMENU) != nullptr; }
};

TEST_F(TouchControlsInTheWholeApp, ATapOnTheRadarCornerOpensThePauseMenu)
{
    ASSERT_TRUE(FramesUntil([] { return RenderOptions::showTouchControls.load(); }));
    ui::Window& window = *gWorld->app->window();
    // The radar corner's centre in pixels: 166 reference units across (a 4:3 frame as
    // wide as the screen is high), 99 down.
    const double w = window.pixelWidth(), h = window.pixelHeight();
    const double x = 166.0 * w / 640.0 * 1.3333334 / (w / h), y = 99.0 * h / 480.0;
    const int id = gWorld->nextTouch++;
    ASSERT_FALSE(PauseMenuOpen());
    window.touchBegan(id, x, y);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Frame());
    EXPECT_FALSE(PauseMenuOpen()) << "a button acts when the finger lifts";
    window.touchEnded(id, x, y);
    window.update();
    EXPECT_TRUE(FramesUntil([] { return PauseMenuOpen(); }, std::chrono::seconds(10)));
}

}  // namespace
