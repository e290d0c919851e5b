#pragma once
// Opens the storage screen the way the server does (through the real router and screen
// table) with the inventory's fixture catalogue, and drives it by taps.

#include <memory>
#include <string>
#include <vector>

#include "StorageFixture.h"
#include "app/screens/inventory/InventoryScreens.h"
#include "app/screens/storage/PopUpViewControllerForTrunk.h"
#include "app/screens/storage/TrunkViewController.h"
#include "app/shell/GameRender.h"
#include "tests/screens_inventory/InventoryFixture.h"
#include "tools/screenharness/ScreenHarness.h"

struct StorageScreen {
    using GUIID = GUIManager::GUIID;
    explicit StorageScreen(const std::string& opening = storagefixture::Opening(0)) { open(opening); }
    // In a window of so many pixels, as the app's host makes it.
    StorageScreen(uiharness::WindowPixels pixels, const std::string& opening) : h(pixels) { open(opening); }
    void open(const std::string& opening)
    {
        GameRender::shared().reset();
        RegisterInventoryScreens();
        SetInventoryCatalogueSource([] { return inventoryfixture::Catalogue(); });
        h.route(GUIID::DIALOG_CAR_TRUNK, opening);
        s = std::dynamic_pointer_cast<TrunkViewController>(
            GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_CAR_TRUNK)]);
        h.settle();
    }
    ~StorageScreen()
    {
        SetInventoryCatalogueSource(nullptr);
        GameRender::shared().reset();
    }
    ui::CollectionViewCell* cell(ui::CollectionView& grid, int row)
    {
        grid.scrollToItem({0, row}, ui::ScrollPosition::Middle, false);
        h.settle();
        return grid.cellForItem({0, row});
    }
    bool tapStorage(int row) { return h.tap(cell(*s->collectionView1, row)); }
    bool tapPlayer(int row) { return h.tap(cell(*s->collectionView2, row)); }
    bool tapActive(int key) { return h.tap(s->cellsFromScrollView.at(key).get()); }
    // A move of `amount` from a row of one grid to a row of the other, by taps (and the
    // amount pop-up when a stack asks for it).
    void move(bool intoStorage, int from, int to, int64_t amount = 1)
    {
        EXPECT_TRUE(intoStorage ? tapPlayer(from) : tapStorage(from));
        EXPECT_TRUE(intoStorage ? tapStorage(to) : tapPlayer(to));
        h.advance(0.3);
        if (auto* p = popUp()) {
            p->slider->setValue(static_cast<double>(amount - 1));
            p->sliderValueDidChanged();
            EXPECT_TRUE(h.tap(p->applyButton.get()));
            h.settle();
        }
    }
    void reply(const std::string& json) { h.route(GUIID::DIALOG_CAR_TRUNK, json); }
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const auto& p : h.posts()) {
            EXPECT_EQ(p.guiId, 34);
            out.push_back(p.json);
        }
        return out;
    }
    static std::string At(const TrunkItemMap& map, int key)
    {
        auto it = map.find(key);
        if (it == map.end() || !it->second->item)
            return "";
        const auto& e = *it->second;
        return std::to_string(e.item->id) + ":" +
               (e.intCount() ? std::to_string(*e.intCount()) : e.textCount() ? *e.textCount() : "?");
    }
    std::string player(int row) const { return At(s->dataForPlayer, row); }
    std::string storage(int row) const { return At(s->dataForTrunk, row); }
    PopUpViewControllerForTrunk* popUp()
    {
        for (auto& c : s->children())
            if (auto* p = dynamic_cast<PopUpViewControllerForTrunk*>(c.get()))
                return p;
        return nullptr;
    }

    uiharness::ScreenHarness h;
    std::shared_ptr<TrunkViewController> s;
};
