#pragma once
// Opens the family and faction screens the way the server does (through the real router
// and screen table), answers them and reads what they sent.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FamilyFixture.h"
#include "ServedFactionCatalogues.h"
#include "app/screens/faction/ExchangeViewController.h"
#include "app/screens/faction/MainScreenViewController.h"
#include "app/screens/family/FamilyScreens.h"
#include "app/screens/family/MainScreenFamilyViewController.h"
#include "app/screens/family/MenuFamilyViewController.h"
#include "app/screens/family/SafeFamilyViewController.h"
#include "app/screens/family/StaffFamilyViewController.h"
#include "app/screens/family/TokenStoreFamilyViewController.h"
#include "app/shell/GameRender.h"
#include "app/shell/ui/ChildScreens.h"
#include "platform/ui/Image.h"
#include "tools/screenharness/ScreenHarness.h"

// Stand-ins for the pictures the native game renders: a figure for a character (request
// id 1000), a rounded box for an object. Drawn here so that snapshots show where the
// previews go.
inline std::shared_ptr<ui::Image> PreviewStandIn(bool character)
{
    const int w = 128, h = 160;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    auto put = [&](int x, int y, double shade) {
        uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        p[0] = static_cast<uint8_t>(90 + 110 * shade);
        p[1] = static_cast<uint8_t>(100 + 110 * shade);
        p[2] = static_cast<uint8_t>(130 + 110 * shade);
        p[3] = 255;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w, v = (y + 0.5) / h;
            bool inside;
            if (character) {
                const double head = (u - 0.5) * (u - 0.5) / 0.012 + (v - 0.14) * (v - 0.14) / 0.008;
                const double half = v < 0.26 ? 0 : v < 0.62 ? 0.22 + 0.05 * (v - 0.26) : 0.12;
                const bool legs = v >= 0.62 && v < 0.97 && std::abs(std::abs(u - 0.5) - 0.07) < 0.055;
                inside = head <= 1 || (v >= 0.26 && v < 0.62 && std::abs(u - 0.5) < half) || legs;
            } else {
                inside = u > 0.18 && u < 0.82 && v > 0.3 && v < 0.78;
            }
            if (inside)
                put(x, y, 1 - v * 0.6);
        }
    return ui::Image::fromRGBA(w, h, px.data(), px.size());
}

// Colours equal channel by channel (alpha included).
inline bool SameColour(const std::optional<ui::Color>& a, ui::Color b)
{
    return a && std::abs(a->r - b.r) < 1e-6 && std::abs(a->g - b.g) < 1e-6 && std::abs(a->b - b.b) < 1e-6 &&
           std::abs(a->a - b.a) < 1e-6;
}

// Answers every preview request waiting, in order, with its stand-in.
inline void AnswerPreviews()
{
    for (size_t bound = GameRender::shared().queue.size(); bound > 0 && !GameRender::shared().queue.empty(); --bound) {
        const auto& front = GameRender::shared().queue.front();
        GameRender::shared().completeRender(front.token, PreviewStandIn(front.id == 1000));
    }
}

struct FamilyScreensHarness {
    using GUIID = GUIManager::GUIID;
    static constexpr GUIID kFamily = GUIID::DIALOG_FAMILY_SYSTEM;
    static constexpr GUIID kFaction = GUIID::DIALOG_FRACTIONS;

    explicit FamilyScreensHarness(uiharness::WindowPixels pixels) : h(pixels) { start(); }
    FamilyScreensHarness() { start(); }
    ~FamilyScreensHarness() { GameRender::shared().reset(); }

    void start()
    {
        GameRender::shared().reset();
        RegisterFamilyScreens();
        RegisterFactionScreens();
    }

    // ---- family ----
    MainScreenFamilyViewController* openFamily(const std::string& opening = familyfixture::kOpening)
    {
        h.route(kFamily, opening);
        h.advance(0.3);
        return family();
    }
    MainScreenFamilyViewController* family() { return h.screenAs<MainScreenFamilyViewController>(kFamily); }
    void reply(const std::string& json)
    {
        h.route(kFamily, json);
        h.advance(0.3);
    }
    MenuFamilyViewController* openMenu(const std::string& menu = familyfixture::kMenu)
    {
        reply(menu);
        return family() ? family()->menuVC.get() : nullptr;
    }
    StaffFamilyViewController* openMembers(const std::string& members = familyfixture::kMembers)
    {
        auto* menu = openMenu();
        if (!menu)
            return nullptr;
        reply(members);
        return menu->staffVC.get();
    }
    // A settings page laid over the main screen as the family settings screen lays it over
    // itself; `given` runs between the laying and the first appearance (what the settings
    // screen hands it). Posts before are dropped.
    template <class Page>
    void layOver(const std::shared_ptr<Page>& page, const std::function<void(Page&)>& given = {})
    {
        ShowChildScreen(*family(), page, true);
        if (given)
            given(*page);
        h.advance(0.3);
        h.clearPosts();
    }
    // The server's message as the main screen gets it (which settles the requests it
    // answers), then handed on to the page as the settings screen does.
    void replyTo(GUIInterface& page, const std::string& json)
    {
        reply(json);
        page.receiveJSON(json);
        h.advance(0.3);
    }
    // A header button or tile: the tap, then its press animation.
    bool press(const ui::View* v)
    {
        const bool taken = h.tap(v);
        h.advance(0.15);
        return taken;
    }
    bool tapRow(ui::CollectionView& list, int row)
    {
        list.scrollToItem({0, row}, ui::ScrollPosition::Middle, false);
        h.settle();
        auto* cell = list.cellForItem({0, row});
        if (!cell)
            return false;
        const bool taken = h.tap(cell);
        h.advance(0.1);
        return taken;
    }

    // ---- faction ----
    MainScreenViewController* openFaction(const std::string& opening = familyfixture::kFaction)
    {
        h.route(kFaction, opening);
        h.advance(0.3);
        return faction();
    }
    MainScreenViewController* faction() { return h.screenAs<MainScreenViewController>(kFaction); }
    void factionReply(const std::string& json)
    {
        h.route(kFaction, json);
        h.advance(0.3);
    }

    // What the screens sent on the id, in order.
    std::vector<std::string> sent(GUIID id = kFamily) const
    {
        std::vector<std::string> out;
        for (const auto& p : h.posts())
            if (p.guiId == GUIManager::rawValue(id))
                out.push_back(p.json);
        return out;
    }

    uiharness::ScreenHarness h;
};
