#pragma once
// The store as the game opens it: the local web API serves its sample catalogues to the
// real web client (ServedStoreCatalogues.h), the router makes the store from the server's
// opening message as the client does, in a 1280x720 window; what the store sends is
// captured as the game would receive it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/donate/DonateScreens.h"
#include "app/screens/donate/MainDonateViewController.h"
#include "tests/screens_donate/ServedStoreCatalogues.h"
#include "tests/support/ServedWebCatalogues.h"
#include "tools/screenharness/ScreenHarness.h"

namespace servedstore {

struct ServedStoreScene {
    ServedWebCatalogues web{"donate-served", Files()};
    uiharness::ScreenHarness h{uiharness::WindowPixels{1280, 720}};

    explicit ServedStoreScene(const std::string& opening = kOpening) { open(opening); }
    // The store over catalogues of the test's own (Files() with some changed).
    explicit ServedStoreScene(const std::vector<std::pair<std::string, std::string>>& files,
                              const std::string& opening = kOpening)
        : web{"donate-served", files}
    {
        open(opening);
    }
    void open(const std::string& opening)
    {
        h.setFactory([](GUIManager::GUIID, const std::string& json) {
            StoreSettings settings;
            settings.webPaymentAddress = "https://pay.kestrelvale.example/";
            return MakeDonateScreen(json, settings);
        });
        h.route(GUIManager::GUIID::DONATE, opening);
        h.settle();
    }
    ~ServedStoreScene()
    {
        h.advance(1.0);
        h.settle();
    }
    MainDonateViewController* store() { return h.screenAs<MainDonateViewController>(GUIManager::GUIID::DONATE); }
    void server(const std::string& json)
    {
        h.route(GUIManager::GUIID::DONATE, json);
        h.settle();
    }
    void tap(const ui::View* v)
    {
        ASSERT_TRUE(h.tap(v));
        h.settle();
    }
    // The upper part of a button that hangs half below its card: only that part takes touches.
    void tapUpper(const ui::View* v)
    {
        ASSERT_NE(v, nullptr);
        const ui::Rect f = h.frameInWindow(v);
        ASSERT_TRUE(h.tapAt({f.midX(), f.minY() + f.height() / 4}));
        h.settle();
    }
    bool shows(const ui::View* v) { return v && v->window() && h.isVisible(v); }
    // What the game received from the store, as JSON values.
    std::vector<nlohmann::json> received() const
    {
        std::vector<nlohmann::json> out;
        for (const auto& p : h.posts())
            if (p.guiId == 22)
                out.push_back(nlohmann::json::parse(p.json, nullptr, false));
        return out;
    }
};

}  // namespace servedstore
