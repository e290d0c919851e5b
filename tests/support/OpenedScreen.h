#pragma once
// A screen the server opens through the real router and screen table: opened and answered
// with the server's messages, tapped as a player would, and what it posted read back.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/screenharness/ScreenHarness.h"

template <class Screen, GUIManager::GUIID Id>
struct OpenedScreen {
    static constexpr GUIManager::GUIID kId = Id;

    // tapSettle: the seconds run after each tap (the screen's animations to finish).
    explicit OpenedScreen(uiharness::WindowPixels pixels, double tapSettle = 0.1) : h(pixels), tapSettle_(tapSettle) {}
    explicit OpenedScreen(double tapSettle = 0.1) : tapSettle_(tapSettle) {}

    Screen* open(const std::string& opening)
    {
        h.route(Id, opening);
        h.advance(0.3);
        return screen();
    }
    Screen* screen() { return h.template screenAs<Screen>(Id); }
    void reply(const std::string& json)
    {
        h.route(Id, json);
        h.advance(0.1);
    }
    // The screen's posts, each expected to go to its own id.
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const auto& p : h.posts()) {
            EXPECT_EQ(p.guiId, GUIManager::rawValue(Id));
            out.push_back(p.json);
        }
        return out;
    }
    bool tap(const ui::View* v)
    {
        const bool taken = h.tap(v);
        h.advance(tapSettle_);
        return taken;
    }

    uiharness::ScreenHarness h;

private:
    double tapSettle_;
};
