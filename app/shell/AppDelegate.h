#pragma once
// The application delegate: brings the app up in a fixed order (window, crash
// reporting, launcher, purchase observer, usage analytics, re-sending unreported
// purchases), keeps it landscape, and tells the native game when the app stops and
// starts being active. UI thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/UIApplication.h"

namespace ui {
class ViewController;
}

// The purchase manager as start-up drives it; the store module installs these. Until
// then payments are not possible and there is nothing to re-send.
struct InAppManagerHooks {
    std::function<bool()> canMakePayments;
    std::function<void()> addTransactionObserver;
    std::function<void()> requestProducts;
    std::function<void()> resendStoredPurchases;
    static InAppManagerHooks& shared();
};

class AppDelegate : public UIApplicationDelegate {
public:
    static constexpr unsigned kLandscapeOrientations = 24;

    // What the start screen would take from the player: the nickname and the settings
    // JSON (UTF-8); the launcher hands them to the game view.
    struct LaunchSettings {
        std::optional<std::string> nickname;
        std::optional<std::string> settingsJson;
    };
    explicit AppDelegate(LaunchSettings settings = {});

    bool didFinishLaunching() override;
    unsigned supportedInterfaceOrientations() const override { return kLandscapeOrientations; }
    void applicationWillResignActive() override;
    void applicationDidBecomeActive() override;
    std::shared_ptr<ui::Window> window() const override { return window_; }

    // The launcher screen made at start-up (the launcher module replaces the stand-in).
    using LauncherMaker = std::function<std::shared_ptr<ui::ViewController>(const LaunchSettings&)>;
    static void setLauncherMaker(LauncherMaker maker);

private:
    std::shared_ptr<ui::Window> window_;
    LaunchSettings settings_;
};
