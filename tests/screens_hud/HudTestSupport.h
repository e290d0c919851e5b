#pragma once
// A harness with the HUD screens registered: messages go through the real router and
// screen table, posts to the native game are captured as UTF-8.

#include <memory>
#include <string>
#include <vector>

#include "app/screens/hud/HudScreens.h"
#include "app/shell/GUIManager.h"
#include "tools/screenharness/ScreenHarness.h"

struct HudHarness {
    explicit HudHarness(double widthPoints = 844, double heightPoints = 390) : h(widthPoints, heightPoints)
    {
        RegisterHudScreens();
    }
    explicit HudHarness(uiharness::WindowPixels pixels) : h(pixels) { RegisterHudScreens(); }
    template <class T>
    std::shared_ptr<T> open(GUIManager::GUIID id, const std::string& json)
    {
        h.route(id, json);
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
    uiharness::ScreenHarness h;
};
