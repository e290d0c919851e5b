#pragma once
// Outside links (a community page, a chat invite, a payment page): opened in the desktop's
// browser (foundation::OpenInDesktopBrowser: http and https only, the address handed over
// as one argument, no shell). When that cannot be done the player is told in an alert, not
// only in the log. UI thread.

#include <string>

namespace ui {
class ViewController;
}

// Opens the address; false when it was not handed to a browser. Then, with `over` given,
// an alert over it says that the link could not be opened (with the address when it is
// one the browser could take, so it can be typed by hand).
bool OpenOutsideLink(const std::string& url, ui::ViewController* over);

// The alert's texts, for a link that could not be opened.
inline constexpr const char* kOutsideLinkFailedTitle = "Не удалось открыть ссылку";
std::string OutsideLinkFailedMessage(const std::string& url);
