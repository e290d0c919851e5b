/*
 * Ties class names to factories, so that the screen router and the interface file loader can
 * create the HUD screens by name, and routes banner messages to NotificationView::show. Each
 * factory call makes a new object.
 */
#include "app/screens/hud/HudScreens.h"

#include "app/screens/hud/DinnerViewController.h"
#include "app/screens/hud/NotificationView.h"
#include "app/screens/hud/OrderTaxiMapViewController.h"
#include "app/screens/hud/SpawnLocationViewController.h"
#include "app/screens/hud/TabViewController.h"
#include "app/shell/GUIManager.h"
#include "app/shell/NotificationBanners.h"
#include "platform/ui/InterfaceFile.h"

void RegisterHudScreens()
{
    using Choice = GUIManager::ScreenChoice;
    // NotificationView::show loads its banner from the interface file of this name and looks for
    // an object of this class in it; without this line it could find none.
    ui::InterfaceFile::registerClass("NotificationView", [] { return std::make_shared<NotificationView>(); });
    NotificationBanners::setShowHandler([](const std::string& json) { NotificationView::show(json); });
    GUIManager::registerScreen("SpawnLocationViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<SpawnLocationViewController>(json);
    });
    GUIManager::registerScreen("DinnerViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<DinnerViewController>(json);
    });
    GUIManager::registerScreen("TabViewController",
                               [](const std::string&, const Choice&) { return std::make_shared<TabViewController>(); });
    // Opened by the router as DIALOG_MAP in its server mode (1); the taxi order screen
    // makes its own in mode 0.
    GUIManager::registerScreen("OrderTaxiMapViewController", [](const std::string&, const Choice& choice) {
        auto map = std::make_shared<OrderTaxiMapViewController>();
        // A choice that carries no mode counts as mode 0.
        map->mode = choice.mode.value_or(0);
        return map;
    });
}
