#pragma once
// Every text a window shows is drawn at no fewer than the least readable pixels: its
// drawn size (and each attributed run's, as the label scales it) times the window's scale.
// Read off the view tree, apart from the fit check.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ui/Label.h"
#include "tools/uiharness/UiHarness.h"

namespace pixelfloor {

// The smallest size (points) the label draws letters at: its runs' fonts scaled as it
// shrinks, its own font where no run sets one.
inline double SmallestDrawnSize(const ui::Label& l)
{
    const double drawn = l.effectiveFontSize();
    const auto& attributed = l.attributedText();
    if (!attributed || l.font().size <= 0)
        return drawn;
    const double k = drawn / l.font().size;
    const std::string& t = attributed->string();
    double least = -1;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')
            continue;
        const auto font = attributed->attributesAt(i).font;
        const double size = font ? font->size * k : drawn;
        least = least < 0 ? size : std::min(least, size);
    }
    if (least < 0)
        return drawn;
    return least;
}

// How many visible labels with letters the window shows; each is checked.
inline int ExpectEveryTextAtTheFloor(uiharness::UiHarness& h)
{
    const double scale = h.window().scale();
    const double least = ui::LeastReadableFontSize(scale);
    int checked = 0;
    for (ui::Label* l : h.findAll<ui::Label>()) {
        if (!h.isVisible(l) || l->bounds().isEmpty() || l->text().find_first_not_of(" \t\n\r") == std::string::npos)
            continue;
        ++checked;
        const double size = SmallestDrawnSize(*l);
        EXPECT_GE(size * scale, ui::kMinimumReadablePixels - 1e-6)
            << l->name() << " \"" << l->text() << "\": " << size << " pt, " << size * scale << " px";
        EXPECT_GE(size, least - 1e-6) << l->name() << " \"" << l->text() << "\"";
    }
    return checked;
}

}  // namespace pixelfloor
