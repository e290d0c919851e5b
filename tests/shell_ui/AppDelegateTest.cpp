// The application delegate's start-up order, landscape mask and pause/resume posts.

#include <gtest/gtest.h>

#include "app/shell/Analytics.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/PlaceholderScreens.h"
#include "app/shell/UIApplication.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/Window.h"
#include "src/audio/DMAudio.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/EventQueue.h"
#include "tools/screenharness/ScreenHarness.h"

namespace {

// The log sink is a lambda without captures and cannot reach a scene's members, so the lines are
// kept here. Each StoreScene empties them first, so a test sees just its own.
std::vector<std::string> gLines;

// Records which store hooks the delegate calls, and in what order. The hooks hold this scene's
// address, so it must not be copied or moved while they are set. The harness is the first member,
// so it is ready before the constructor's body and still there in the destructor's.
struct StoreScene {
    uiharness::ScreenHarness h;  // clock, main queue, user defaults in a scratch folder
    std::vector<std::string> calls;
    StoreScene()
    {
        gLines.clear();
        DebugLog_SetSink([](const char* line) { gLines.emplace_back(line); });
        auto& hooks = InAppManagerHooks::shared();
        hooks.addTransactionObserver = [this] { calls.push_back("observe"); };
        hooks.requestProducts = [this] { calls.push_back("products"); };
        hooks.resendStoredPurchases = [this] { calls.push_back("resend"); };
    }
    ~StoreScene()
    {
        // Hooks, sink and delegate are shared by the whole process. Left set, the hooks would
        // point into a scene that is gone.
        InAppManagerHooks::shared() = {};
        DebugLog_SetSink(nullptr);
        UIApplication::shared().setDelegate(nullptr);
    }
    bool logged(const std::string& text) const
    {
        for (auto& l : gLines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
};

}  // namespace

TEST(AppDelegate, StartsTheLauncherAndResendsPurchasesEvenWithoutPayments)
{
    StoreScene s;
    auto delegate = std::make_shared<AppDelegate>(AppDelegate::LaunchSettings{"Tester", "{}"});
    UIApplication::shared().setDelegate(delegate);
    EXPECT_TRUE(delegate->didFinishLaunching());
    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_STREQ(delegate->window()->rootViewController()->className(), "LauncherPlaceholder");
    EXPECT_EQ(ui::Window::keyWindow(), delegate->window().get());
    EXPECT_EQ(s.calls, (std::vector<std::string>{"resend"})) << "no observer, no products without payments";
    EXPECT_TRUE(CrashReporting::isConfigured());
    // 24 is 16 + 8, the bits of UIKit's two landscape orientations.
    EXPECT_EQ(delegate->supportedInterfaceOrientations(), 24u);
}

TEST(AppDelegate, ObservesThePaymentQueueWhenPaymentsAreAllowed)
{
    StoreScene s;
    InAppManagerHooks::shared().canMakePayments = [] { return true; };
    auto delegate = std::make_shared<AppDelegate>();
    delegate->didFinishLaunching();
    EXPECT_EQ(s.calls, (std::vector<std::string>{"observe", "products", "resend"}));
    EXPECT_TRUE(s.logged("can make purchases"));
}

TEST(AppDelegate, AnalyticsStartOnlyWithAWellFormedKeyThatIsNeverLogged)
{
    const char* key = "0123abcd-4567-89ef-0123-456789abcdef";
    // Each setting gets a new scene, and the setting is stored after the scene is made because the
    // harness supplies the user defaults.
    for (const char* setting : {"", "not-a-key", key}) {
        StoreScene s;
        ui::UserDefaults::standard().set(UsageAnalytics::kApiKeyDefault, setting);
        std::make_shared<AppDelegate>()->didFinishLaunching();
        EXPECT_EQ(UsageAnalytics::isActive(), std::string(setting) == key) << setting;
        EXPECT_FALSE(s.logged(key));
    }
    // Both have the right length. The first ends in a letter that is not a hex digit, the second
    // has a digit where the first hyphen belongs.
    EXPECT_FALSE(UsageAnalytics::isValidApiKey("0123abcd-4567-89ef-0123-456789abcdeg"));
    EXPECT_FALSE(UsageAnalytics::isValidApiKey("0123abcd14567-89ef-0123-456789abcdef"));
}

TEST(AppDelegate, ResignAndBecomeActivePauseAndResumeTheGameOnce)
{
    StoreScene s;
    UIApplication::shared().setDelegate(std::make_shared<AppDelegate>());
    // Empties the queue of earlier events, so that what is checked below comes from this test's
    // own changes.
    EventQueue_Drain();
    // The application must be active first, or the resign after it would be no change.
    UIApplication::shared().becomeActive();
    UIApplication::shared().resignActive();
    UIApplication::shared().resignActive();  // already inactive: nothing more
    // Pausing is posted as an event, so the audio's state changes when the queue is drained, not
    // inside resignActive().
    EventQueue_Drain();
    EXPECT_TRUE(DMAudio::Instance().IsPaused());
    EXPECT_TRUE(s.logged("ИГРА СВЕРНУТА")) << "the game view's notice";
    UIApplication::shared().becomeActive();
    EventQueue_Drain();
    EXPECT_FALSE(DMAudio::Instance().IsPaused());
}
