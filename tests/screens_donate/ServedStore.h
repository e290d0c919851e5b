#pragma once
// The store as the game opens it: the local web API serves its sample catalogues
// (tools/webapi/sample: the store's items, the reward pass and the car colours) to the
// real web client, the router makes the store from the server's opening message as the
// client does, in a 1280x720 window; what the store sends is captured as the game would
// receive it.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/donate/DonateScreens.h"
#include "app/screens/donate/MainDonateViewController.h"
#include "tests/support/ServedWebCatalogues.h"
#include "tools/screenharness/ScreenHarness.h"

namespace servedstore {

inline std::string Sample(const std::string& name)
{
    std::ifstream in(GAME_SOURCE_DIR "/tools/webapi/sample/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// 2.500.000 roubles and 1.250 KC on server 3, the Kia on sale, a ribbon on the BMW.
inline const char* kOpening = R"({"o":1,"r":2500000,"d":1250,"sv":3,"em":"ivan.petrov@mail.ru","ds":0,"p":5400,)"
                              R"("s":[21,7200,20],"i":[23,1],"nm":"Ivan_Petrov"})";

// The pass's season page: level 4 of season "Лето 2026", premium not active.
inline const char* kSeason = R"({"t":-1,"la":0,"ty":-1,"a":0,"sn":"Лето 2026","ln":"Kirill_Volkov","lv":4,)"
                             R"("td":1036800,"ec":750,"is":3,"ps":0})";

struct ServedStoreScene {
    ServedWebCatalogues web{"donate-served", {{"donate-items.json", Sample("donate-items.json")},
                                              {"kestrel-pass.json", Sample("kestrel-pass.json")},
                                              {"car-colors.json", Sample("car-colors.json")}}};
    uiharness::ScreenHarness h{uiharness::WindowPixels{1280, 720}};

    explicit ServedStoreScene(const std::string& opening = kOpening)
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
