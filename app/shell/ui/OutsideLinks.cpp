/*
 * Tries to hand a link to the desktop browser; an unusable address and a browser that fails to
 * start both end in the same optional alert and a false result.
 */
#include "app/shell/ui/OutsideLinks.h"

#include <memory>

#include "platform/foundation/DesktopBrowser.h"
#include "platform/ui/AlertController.h"
#include "src/core/DebugLog.h"

// Repeats the address check so that the text matches the cause without being told it.
std::string OutsideLinkFailedMessage(const std::string& url)
{
    if (!foundation::IsOpenableWebAddress(url))
        return "Адрес ссылки не задан в настройках игры.";
    return "Браузер не запустился. Откройте адрес вручную:\n" + url;
}

bool OpenOutsideLink(const std::string& url, ui::ViewController* over)
{
    if (!foundation::IsOpenableWebAddress(url)) {
        // The address is a setting: an unusable one is named by its length only.
        DebugLog("[Links] an address that is not http(s) (%zu bytes): not opened\n", url.size());
    } else if (foundation::OpenInDesktopBrowser(url)) {
        return true;
    } else {
        DebugLog("[Links] no browser could be started (is xdg-open installed?)\n");
    }
    // A null `over` skips only the alert; the failure is still logged and returned.
    if (over) {
        auto alert = std::make_shared<ui::AlertController>(kOutsideLinkFailedTitle, OutsideLinkFailedMessage(url));
        alert->addAction({"Закрыть", ui::AlertActionStyle::Default, nullptr});
        over->present(alert, true);
    }
    return false;
}
