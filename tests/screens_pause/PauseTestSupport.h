#pragma once
// A harness with the pause-menu screens registered: messages go through the real router
// and screen table; posts to the native game are captured as UTF-8; the native overlay
// flag and the local player's name are the native side's own.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/screens/pause/PauseScreens.h"
#include "app/shell/GUIManager.h"
#include "netgame/LocalPlayerView.h"
#include "src/core/PauseMenu.h"
#include "src/core/RenderOptions.h"
#include "tools/screenharness/ScreenHarness.h"

struct PauseHarness {
    explicit PauseHarness(double widthPoints = 844, double heightPoints = 390) : h(widthPoints, heightPoints)
    {
        start();
    }
    explicit PauseHarness(uiharness::WindowPixels pixels) : h(pixels) { start(); }
    void start()
    {
        RegisterPauseScreens();
        RenderOptions::showTouchControls = true;
        LocalPlayerView_Publish(kLocalPlayerIdNone, "");
        PauseMenu_Reset();
    }
    ~PauseHarness()
    {
        RenderOptions::showTouchControls = true;
        LocalPlayerView_Publish(kLocalPlayerIdNone, "");
        PauseMenu_Reset();
    }
    template <class T>
    std::shared_ptr<T> open(GUIManager::GUIID id, const std::string& json)
    {
        h.route(id, json);
        return std::dynamic_pointer_cast<T>(GUIManager::shared().interfaces[GUIManager::rawValue(id)]);
    }
    std::vector<nlohmann::json> sent(GUIManager::GUIID id) const
    {
        std::vector<nlohmann::json> out;
        for (const auto& p : h.posts())
            if (p.guiId == GUIManager::rawValue(id))
                out.push_back(nlohmann::json::parse(p.json, nullptr, false));
        return out;
    }
    static bool overlayShown() { return RenderOptions::showTouchControls.load(); }
    uiharness::ScreenHarness h;
};
