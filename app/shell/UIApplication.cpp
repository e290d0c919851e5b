/*
 * Tracks whether the app is active and tells the delegate about each change. Repeated calls for
 * the same state do nothing, and as the app starts inactive, a resign before the first activation
 * is ignored too.
 */
#include "app/shell/UIApplication.h"

#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Window.h"

UIApplication& UIApplication::shared()
{
    static UIApplication application;
    return application;
}

ui::Window* UIApplication::firstWindow() const { return delegate_ ? delegate_->window().get() : nullptr; }

void UIApplication::resignActive()
{
    if (!active_)
        return;
    // The state changes first, so observers and the delegate already read isActive() as false.
    active_ = false;
    ui::NotificationCenter::defaultCenter().post(kUIApplicationWillResignActiveNotification);
    if (delegate_)
        delegate_->applicationWillResignActive();
}

void UIApplication::becomeActive()
{
    if (active_)
        return;
    active_ = true;
    if (delegate_)
        delegate_->applicationDidBecomeActive();
}

void UIApplication::suspend()
{
    if (suspendHandler_)
        suspendHandler_();
    else
        resignActive();
}
