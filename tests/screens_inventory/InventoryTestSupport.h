#pragma once
// Opens the inventory the way the server does (through the real router and screen
// table) with the fixture catalogue, and drives it by taps on the kit's clock.

#include <memory>
#include <string>
#include <vector>

#include "InventoryFixture.h"
#include "app/screens/inventory/InventoryScreens.h"
#include "app/screens/inventory/InventoryViewController.h"
#include "app/shell/GameRender.h"
#include "platform/ui/InterfaceFile.h"
#include "tools/screenharness/ScreenHarness.h"

struct InventoryScreen {
    using GUIID = GUIManager::GUIID;
    // Without interface files: none is found (the harness adds the app's folder again
    // when the next one is made).
    explicit InventoryScreen(const std::string& opening = inventoryfixture::kOpening, bool interfaceFiles = true)
    {
        if (!interfaceFiles)
            ui::InterfaceFile::clearSearchPaths();
        open(opening);
    }
    // In a window of so many pixels, as the app's host makes it.
    InventoryScreen(uiharness::WindowPixels pixels, const std::string& opening) : h(pixels) { open(opening); }
    void open(const std::string& opening)
    {
        GameRender::shared().reset();
        RegisterInventoryScreens();
        SetInventoryCatalogueSource([] { return inventoryfixture::Catalogue(); });
        h.route(GUIID::DIALOG_USER_INVENTORY, opening);
        s = std::dynamic_pointer_cast<InventoryViewController>(
            GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_USER_INVENTORY)]);
        h.settle();
    }
    ~InventoryScreen()
    {
        SetInventoryCatalogueSource(nullptr);
        GameRender::shared().reset();
    }
    // The cell of a grid slot, scrolled into view.
    ui::CollectionViewCell* cell(int slot)
    {
        s->grid()->scrollToItem({0, slot}, ui::ScrollPosition::Middle, false);
        h.settle();
        return s->grid()->cellForItem({0, slot});
    }
    CustomCollectionViewCellForInventory* itemCell(int slot)
    {
        return dynamic_cast<CustomCollectionViewCellForInventory*>(cell(slot));
    }
    bool tapSlot(int slot) { return h.tap(cell(slot)); }
    bool tapActive(int key) { return h.tap(s->activeInventory.at(key).get()); }
    void reply(const std::string& json) { h.route(GUIID::DIALOG_USER_INVENTORY, json); }
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const auto& p : h.posts())
            out.push_back(p.json);
        return out;
    }
    // "id:count" of a grid slot, "" when empty.
    std::string at(int slot) const
    {
        auto it = s->dataForMainInventory.find(slot);
        if (it == s->dataForMainInventory.end())
            return "";
        return std::to_string(it->second->item.id) + ":" + inventory::CountBadgeText(*it->second);
    }
    std::string activeAt(int key) const
    {
        auto it = s->dataForActiveInventory.find(key);
        return it == s->dataForActiveInventory.end() ? "" : std::to_string(it->second->item.id);
    }
    // What the grid shows at a slot: the badge text, or "" for an empty or locked cell.
    std::string shown(int slot)
    {
        auto* c = itemCell(slot);
        if (!c || c->viewForCount->isHidden())
            return "";
        return c->countOfItem->text();
    }

    uiharness::ScreenHarness h;
    std::shared_ptr<InventoryViewController> s;
};
