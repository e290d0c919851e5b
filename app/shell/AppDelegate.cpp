#include "app/shell/AppDelegate.h"

#include "app/shell/Analytics.h"
#include "app/shell/PlaceholderScreens.h"
#include "app/shell/UIScreen.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/Window.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

InAppManagerHooks& InAppManagerHooks::shared()
{
    static InAppManagerHooks hooks;
    return hooks;
}

namespace {
AppDelegate::LauncherMaker& launcherMaker()
{
    static AppDelegate::LauncherMaker maker;
    return maker;
}
}  // namespace

void AppDelegate::setLauncherMaker(LauncherMaker maker) { launcherMaker() = std::move(maker); }

AppDelegate::AppDelegate(LaunchSettings settings) : settings_(std::move(settings)) {}

bool AppDelegate::didFinishLaunching()
{
    // 1. The window, as large as the screen.
    const UIScreen& screen = UIScreen::main();
    window_ = std::make_shared<ui::Window>(static_cast<int>(screen.bounds.width * screen.nativeScale + 0.5),
                                           static_cast<int>(screen.bounds.height * screen.nativeScale + 0.5),
                                           screen.nativeScale);
    // 2. Crash reporting.
    CrashReporting::configure();
    // 3. The launcher as the window's root.
    if (window_) {
        std::shared_ptr<ui::ViewController> launcher =
            launcherMaker() ? launcherMaker()(settings_)
                            : std::make_shared<LauncherPlaceholder>(settings_.nickname, settings_.settingsJson);
        window_->setRootViewController(launcher);
        window_->makeKeyAndVisible();
    }
    // 4, 5. The purchase manager observes the payment queue when payments are allowed.
    InAppManagerHooks& store = InAppManagerHooks::shared();
    if (store.canMakePayments && store.canMakePayments()) {
        if (store.addTransactionObserver)
            store.addTransactionObserver();
        DebugLog("[Debug]: can make purchases\n");
        if (store.requestProducts)
            store.requestProducts();
    }
    // 6. Usage analytics with the key from the settings.
    UsageAnalytics::activate(ui::UserDefaults::standard().string(UsageAnalytics::kApiKeyDefault).value_or(""));
    // 7. Purchase reports still pending from an earlier run, whether or not payments are
    // allowed now.
    if (store.resendStoredPurchases)
        store.resendStoredPurchases();
    return true;
}

void AppDelegate::applicationWillResignActive() { Skel_PostPause(); }

void AppDelegate::applicationDidBecomeActive() { Skel_PostResume(); }
