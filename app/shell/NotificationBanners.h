#pragma once
// The notification banners as the router sees them: showing one for a NOTIFICATION
// open message, and the banner views on show, which the router keeps in front of every
// screen it opens. The notification screen module installs the handler; without one a
// notification is logged (length only) and dropped. UI thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class View;
}

namespace NotificationBanners {

using ShowHandler = std::function<void(const std::string& json)>;
void setShowHandler(ShowHandler handler);
void show(const std::string& json);

// The banners on show, in the order shown. Views that have gone are skipped.
std::vector<std::weak_ptr<ui::View>>& banners();

}  // namespace NotificationBanners
