#pragma once
// The personal inventory and its parts.

#include <functional>
#include <vector>

#include "app/screens/inventory/InventoryItems.h"

// Registers the class names of the inventory, the storage screen and the robbery bag
// with the screen router.
void RegisterInventoryScreens();

// Where a new inventory or storage screen takes its item catalogue from: by default the web client's
// (an absent one counts as empty). Tests and tools give a fixed one; an empty source
// restores the default.
using InventoryCatalogueSource = std::function<std::vector<ItemForInventoryJSON>()>;
void SetInventoryCatalogueSource(InventoryCatalogueSource source);
