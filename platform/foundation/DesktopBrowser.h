#pragma once
// Opening a web page in the desktop's own browser (xdg-open). The address is handed over
// as one argument with no shell between, so nothing in it can become a command; only
// http and https addresses of printable characters without spaces are opened.

#include <functional>
#include <string>

namespace foundation {

// False for an address that is not opened or a browser that cannot be started; true once
// xdg-open has been started. Never waits for the browser.
bool OpenInDesktopBrowser(const std::string& url);

// Whether OpenInDesktopBrowser would hand the address on.
bool IsOpenableWebAddress(const std::string& url);

// Tests: addresses go to the opener instead of xdg-open; an empty one restores xdg-open.
void SetDesktopBrowserOpener(std::function<bool(const std::string& url)> opener);

}  // namespace foundation
