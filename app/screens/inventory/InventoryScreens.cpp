/*
 * Ties three screen class names to the router: each registered factory gets the opening JSON and
 * builds its view controller. The inventory and the storage screen also receive an item catalogue,
 * fetched afresh at every opening through one replaceable source, while the robbery bag takes the
 * JSON alone. The names resolve only after the registration has run.
 */
#include "app/screens/inventory/InventoryScreens.h"

#include "app/launcher/API.h"
#include "app/screens/inventory/InventoryViewController.h"
#include "app/screens/robbery/RobberyBagViewController.h"
#include "app/screens/storage/TrunkViewController.h"
#include "app/shell/GUIManager.h"

namespace {
// Read and written on the UI thread only.
InventoryCatalogueSource& InventoryCatalogueOverride()
{
    static InventoryCatalogueSource source;
    return source;
}

std::vector<ItemForInventoryJSON> CurrentInventoryCatalogue()
{
    // An empty std::function tests false, so a cleared override falls through to the launcher's
    // API, and an absent API or list ends in an empty catalogue.
    if (auto& source = InventoryCatalogueOverride())
        return source();
    if (auto api = launcher::API::shared())
        if (auto items = api->inventoryItem())
            return std::move(items->array);
    return {};
}
}  // namespace

void SetInventoryCatalogueSource(InventoryCatalogueSource source) { InventoryCatalogueOverride() = std::move(source); }

void RegisterInventoryScreens()
{
    GUIManager::registerScreen("InventoryViewController", [](const std::string& json, const GUIManager::ScreenChoice&) {
        return std::make_shared<InventoryViewController>(json, CurrentInventoryCatalogue());
    });
    GUIManager::registerScreen("TrunkViewController", [](const std::string& json, const GUIManager::ScreenChoice&) {
        return std::make_shared<TrunkViewController>(json, CurrentInventoryCatalogue());
    });
    GUIManager::registerScreen("RobberyBagViewController",
                               [](const std::string& json, const GUIManager::ScreenChoice&) {
                                   return std::make_shared<RobberyBagViewController>(json);
                               });
}
