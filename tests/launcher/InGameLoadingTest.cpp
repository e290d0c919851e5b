/*
 * Opens the launcher's loading screen through the GUI router and feeds it native progress,
 * checking that the bar follows and that the screen closes at the end. The screen registry and the
 * log sink are shared by the process, so both are set again before the test returns.
 */
#include "app/launcher/LoadingViewController.h"

#include "app/launcher/LauncherLog.h"
#include "app/shell/PlaceholderScreens.h"
#include "src/skel/apple/AppBridge.h"
#include "tools/screenharness/ScreenHarness.h"

#include <gtest/gtest.h>

namespace {

using GUIID = GUIManager::GUIID;

// Registered as the client does it, the launcher's screen is the in-game loading screen:
// the native progress reaches its bar through the router.
TEST(InGameLoading, TheRegisteredScreenFollowsTheNativeProgressThroughTheRouter)
{
    launcher::SetLauncherLogSink([](const std::string&) {});
    GUIManager::registerScreen("LoadingViewController", [](const std::string&, const GUIManager::ScreenChoice&) {
        return std::make_shared<LoadingViewController>(1);
    });
    {
        // The harness lives in an inner scope, so it is gone before the registration changes
        // below.
        uiharness::ScreenHarness h;
        GUIManager::shared().openInterface(GUIID::DIALOG_LOADING_SCREEN, "");
        h.settle();
        auto* loading = h.screenAs<LoadingViewController>(GUIID::DIALOG_LOADING_SCREEN);
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->type(), 1);
        OnLoadingProgress("whatever", 0.37f);
        h.settle();
        EXPECT_NEAR(loading->barProgress(), 0.37, 1e-6);
        EXPECT_NE(h.findText("Загрузка игры..."), nullptr);
        // A value beyond the 0 to 1 range of the bar closes the screen.
        OnLoadingProgress("", 2.0f);
        h.settle();
        EXPECT_EQ(h.screen(GUIID::DIALOG_LOADING_SCREEN), nullptr);
    }
    // Registers the placeholder under the name, so later tests don't get the launcher's screen.
    GUIManager::registerScreen("LoadingViewController", [](const std::string&, const GUIManager::ScreenChoice&) {
        return std::make_shared<LoadingScreenPlaceholder>(1);
    });
    launcher::SetLauncherLogSink({});
}

}  // namespace
