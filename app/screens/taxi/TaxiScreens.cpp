/*
 * Ties three class names to factories, each building its screen from the JSON text passed at
 * opening; the screen choice handed over with it is ignored.
 */
#include "app/screens/taxi/TaxiScreens.h"

#include "app/screens/taxi/OrderProcessingViewController.h"
#include "app/screens/taxi/OrderTaxiViewController.h"
#include "app/screens/taxi/RatingTaxiViewController.h"
#include "app/shell/GUIManager.h"

void RegisterTaxiScreens()
{
    using Choice = GUIManager::ScreenChoice;
    GUIManager::registerScreen("OrderTaxiViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<OrderTaxiViewController>(json);
    });
    GUIManager::registerScreen("OrderProcessingViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<OrderProcessingViewController>(json);
    });
    // The name is the same text that the screen's className() returns.
    GUIManager::registerScreen("RatingTaxiViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<RatingTaxiViewController>(json);
    });
}
