#pragma once
// The application object: its delegate, its active state and the app-wide switches the
// shell reads. The host drives it on the UI thread (launch, resign and become active).

#include <functional>
#include <memory>

namespace ui {
class Window;
}

// The will-resign-active notification (posted on the default centre, no sender).
inline constexpr const char* kUIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";

class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool didFinishLaunching() = 0;
    // Bit mask of allowed orientations (8 landscape left, 16 landscape right).
    virtual unsigned supportedInterfaceOrientations() const = 0;
    virtual void applicationWillResignActive() {}
    virtual void applicationDidBecomeActive() {}
    virtual std::shared_ptr<ui::Window> window() const = 0;
};

class UIApplication {
public:
    static UIApplication& shared();

    UIApplicationDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    // The delegate's window (the app's first and only window), or null.
    ui::Window* firstWindow() const;

    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

    bool isActive() const { return active_; }
    // Host: the app stops being active: the notification, then the delegate.
    void resignActive();
    // Host: the app is active (again).
    void becomeActive();
    // The platform's suspend action: sends the app to the background (the host minimises
    // its window); without a host the app only stops being active. Screens stay as they are.
    void suspend();
    // Host: what suspend does.
    void setSuspendHandler(std::function<void()> handler) { suspendHandler_ = std::move(handler); }

private:
    std::shared_ptr<UIApplicationDelegate> delegate_;
    bool idleTimerDisabled_ = false;
    bool active_ = false;
    std::function<void()> suspendHandler_;
};
