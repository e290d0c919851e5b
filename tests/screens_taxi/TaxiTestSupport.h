#pragma once
// A harness with the taxi screens and the destination map registered: messages go through
// the real router and screen table, posts to the native game are captured as UTF-8.

#include <memory>
#include <string>
#include <vector>

#include <algorithm>

#include "app/screens/hud/HudScreens.h"
#include "app/screens/hud/OrderTaxiMapViewController.h"
#include "app/screens/taxi/TaxiScreens.h"
#include "app/shell/GUIManager.h"
#include "tools/screenharness/ScreenHarness.h"

struct TaxiHarness {
    explicit TaxiHarness(double widthPoints = 844, double heightPoints = 390) : h(widthPoints, heightPoints)
    {
        Register();
    }
    explicit TaxiHarness(uiharness::WindowPixels pixels) : h(pixels) { Register(); }
    static void Register()
    {
        RegisterHudScreens();
        RegisterTaxiScreens();
    }
    template <class T>
    std::shared_ptr<T> open(GUIManager::GUIID id, const std::string& json)
    {
        h.route(id, json);
        h.settle();
        return std::dynamic_pointer_cast<T>(GUIManager::shared().interfaces[GUIManager::rawValue(id)]);
    }
    std::vector<std::string> jsons(GUIManager::GUIID id) const
    {
        std::vector<std::string> out;
        for (const auto& p : h.posts())
            if (p.guiId == GUIManager::rawValue(id))
                out.push_back(p.json);
        return out;
    }
    bool isOpen(GUIManager::GUIID id) const { return h.screen(id) != nullptr; }
    // The map's content is taller than its scroll view: its buttons lie below the picture.
    void scrollMap(OrderTaxiMapViewController& map, bool toButtons)
    {
        ui::ScrollView& sv = *map.scrollViewWithMap;
        const double bottom = std::max(0.0, sv.contentSize().height - sv.bounds().height());
        sv.setContentOffset({0, toButtons ? bottom : 0});
        h.settle();
    }
    uiharness::ScreenHarness h;
};
