#pragma once
// What both advert editors' forms are checked for in every window: the panel ending above
// the manual field and its buttons, and the gradients laid on the panel and the top strip
// filling their views at the window's size; the size a switch is drawn at; captions read
// whole at one size. The editor opened in each window the fit check lays it out in, and a
// kind and its rows picked there.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SMIEditorFixture.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"
#include "tools/uiharness/UiHarness.h"

namespace smifixture {

// Runs check(f) on a harness opened with the catalogues in each window the fit check lays
// the editor out in, under the window's size; a fatal failure ends the run there.
template <class Harness, class Check>
void InEachFitWindow(Check&& check)
{
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        Harness f(kBody, kCars, w);
        ASSERT_NE(f.open(), nullptr);
        check(f);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Switches the kind on, then picks each row in its list in turn, and lets the form settle.
template <class Harness>
bool Pick(Harness& f, const ui::Switch& kind, const std::vector<std::pair<ui::TableView*, int>>& rows = {})
{
    if (!f.tap(&kind))
        return false;
    for (const auto& [list, row] : rows)
        if (!f.tapRow(*list, row))
            return false;
    f.h.settle();
    return true;
}

// The captions read whole, all at the first one's size, never below the least readable size.
inline void ExpectWholeAtOneSize(const std::vector<const ui::Label*>& captions)
{
    ASSERT_FALSE(captions.empty());
    const double size = captions.front()->effectiveFontSize();
    EXPECT_GE(size, ui::kMinimumReadableFontSize);
    for (const ui::Label* caption : captions) {
        EXPECT_NEAR(caption->effectiveFontSize(), size, 0.01) << caption->text();
        EXPECT_TRUE(caption->textFitsBounds()) << caption->text();
    }
}

// One line for each view whose top the panel runs over (window points).
inline std::string PanelOver(const uiharness::UiHarness& h, const ui::View& panel,
                             std::initializer_list<const ui::View*> below)
{
    std::string out;
    const double bottom = h.frameInWindow(&panel).maxY();
    for (const ui::View* v : below) {
        const double top = h.frameInWindow(v).minY();
        if (bottom > top + 0.01) {
            char line[96];
            std::snprintf(line, sizeof line, "the panel runs %.1f pt over the top of %s\n", bottom - top,
                          v->className());
            out += line;
        }
    }
    return out;
}

// One line for each gradient of the views that does not fill its view.
inline std::string GradientsNotFilling(std::initializer_list<const ui::View*> views)
{
    std::string out;
    for (const ui::View* v : views)
        for (const auto& layer : v->layer().sublayers())
            if (dynamic_cast<const ui::GradientLayer*>(layer.get()) &&
                layer->frame() != ui::Rect{0, 0, v->bounds().width(), v->bounds().height()}) {
                char line[128];
                std::snprintf(line, sizeof line, "a gradient of %.1f x %.1f on a view of %.1f x %.1f\n",
                              layer->frame().width(), layer->frame().height(), v->bounds().width(),
                              v->bounds().height());
                out += line;
            }
    return out;
}

// The extent, in pixels, of what a switch draws along one line of pixels through it: the
// run of pixels off the panel's ground (sampled just outside the switch's frame).
struct Drawn {
    int width = 0, height = 0;
};

inline bool OffGround(const std::array<uint8_t, 4>& p, const std::array<uint8_t, 4>& ground)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(p[i]) - int(ground[i])) > 12)
            return true;
    return false;
}

inline Drawn DrawnSwitch(uiharness::UiHarness& h, const ui::View& s)
{
    const double scale = h.window().scale();
    const ui::Rect f = h.frameInWindow(&s);
    const int x0 = int(f.minX() * scale) - 3, x1 = int(f.maxX() * scale) + 3;
    const int y0 = int(f.minY() * scale) - 3, y1 = int(f.maxY() * scale) + 3;
    const int cx = int(f.midX() * scale), cy = int(f.midY() * scale);
    auto at = [&](int x, int y) { return h.pixelAt((x + 0.5) / scale, (y + 0.5) / scale); };
    // From the first pixel off the ground (the line's first pixel) to the last, along a line.
    const auto extent = [](int from, int to, const auto& pixel) {
        const auto ground = pixel(from);
        int first = -1, last = -1;
        for (int i = from; i <= to; ++i)
            if (OffGround(pixel(i), ground)) {
                if (first < 0)
                    first = i;
                last = i;
            }
        return first < 0 ? 0 : last - first + 1;
    };
    Drawn d;
    d.width = extent(x0, x1, [&](int x) { return at(x, cy); });
    d.height = extent(y0, y1, [&](int y) { return at(cx, y); });
    return d;
}

}  // namespace smifixture
