// The pause menu in the whole app, headless, with the game thread running and joined to a
// test server on 127.0.0.1 in this process, when the server ends the session with the
// menu's map open: the app closes every screen, and the game comes back with them: the
// full-screen map no longer covers the view, the map mode and the pause are off and the
// native overlay is shown. A program of its own: the session does not come back for other
// tests after it.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/screens/pause/PauseScreenViewController.h"
#include "app/screens/pause/PauseScreens.h"
#include "platform/ui/Window.h"
#include "src/core/PauseMenu.h"
#include "src/core/RenderOptions.h"
#include "src/renderer/ScenePostPass.h"
#include "tests/support/HeadlessAppWithServer.h"

namespace wholeapp {

namespace {

using GUIID = GUIManager::GUIID;

class PauseMenuWhenTheSessionEnds : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterPauseScreens();
        LaunchWorld("pausemenu-session-end-test");
    }
    static void TearDownTestSuite() { EndWorld(); }

    // The share of the view in the full-screen map's ground (67, 85, 107), which with no
    // world loaded has no tiles over it.
    static double MapShare()
    {
        for (int i = 0; i < 4; ++i)
            Frame();
        const std::vector<uint8_t> pixels = gWorld->app->view().ReadPixels();
        size_t map = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            map += std::abs(pixels[i] - 67) <= 3 && std::abs(pixels[i + 1] - 85) <= 3 && std::abs(pixels[i + 2] - 107) <= 3;
        return double(map) / double(pixels.size() / 4);
    }
};

}  // namespace

TEST_F(PauseMenuWhenTheSessionEnds, EveryScreenClosingTakesTheMapAndThePauseWithIt)
{
    // What of the view has the map's colour with no map: before the pause.
    const double before = MapShare();
    EXPECT_LT(before, 0.1);
    // The radar corner, the native pause control, as the window passes a finger on it.
    ui::Window& window = *gWorld->app->window();
    const double w = window.pixelWidth(), h = window.pixelHeight();
    const double x = 166.0 * w / 640.0 * 1.3333334 / (w / h), y = 99.0 * h / 480.0;
    const int id = gWorld->nextTouch++;
    window.touchBegan(id, x, y);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Frame());
    window.touchEnded(id, x, y);
    window.update();
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_PAUSEMENU) != nullptr; }));
    Advance(0.1);
    auto menu = Held<PauseScreenViewController>(GUIID::DIALOG_PAUSEMENU);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Tap(menu->mapButton.get()));
    ASSERT_TRUE(FramesUntil([] { return PauseMenu_IsMapMode(); })) << "the native game enters its map mode";
    EXPECT_GT(MapShare(), 0.9) << "the full-screen map covers the view";

    gWorld->server->Disconnect(client, true);
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(FramesUntil([] { return false; })), "the test server ended the client's session");
    // The frames go on over the closed screens; the native game takes what they posted.
    for (int frame = 0; frame < 600 && GUIManager::shared().screen(GUIID::DIALOG_PAUSEMENU); ++frame)
        ASSERT_TRUE(Frame());
    EXPECT_EQ(GUIManager::shared().screen(GUIID::DIALOG_PAUSEMENU), nullptr);
    for (int frame = 0; frame < 600 && (PauseMenu_IsMapMode() || PauseMenu_IsPaused()); ++frame)
        ASSERT_TRUE(Frame());
    EXPECT_FALSE(PauseMenu_IsMapMode()) << "the map went with its menu";
    EXPECT_FALSE(PauseMenu_IsPaused());
    EXPECT_FALSE(ScenePost_PauseBlur());
    EXPECT_TRUE(RenderOptions::showTouchControls.load());
    EXPECT_LE(MapShare(), before + 0.01) << "no map left over the game";
}

}  // namespace wholeapp
