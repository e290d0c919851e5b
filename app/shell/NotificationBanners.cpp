/*
 * Passes each notification's JSON to the one installed handler, and holds the shared list of
 * banner views. The list's references are weak, so it keeps no banner alive and readers must lock
 * each entry.
 */
#include "app/shell/NotificationBanners.h"

#include "src/core/DebugLog.h"

namespace NotificationBanners {

namespace {
ShowHandler& handler()
{
    static ShowHandler h;
    return h;
}
}  // namespace

void setShowHandler(ShowHandler h) { handler() = std::move(h); }

void show(const std::string& json)
{
    if (handler()) {
        handler()(json);
        return;
    }
    DebugLog("[Debug]: notification of %zu bytes: no banner view, dropped\n", json.size());
}

std::vector<std::weak_ptr<ui::View>>& banners()
{
    static std::vector<std::weak_ptr<ui::View>> list;
    return list;
}

}  // namespace NotificationBanners
