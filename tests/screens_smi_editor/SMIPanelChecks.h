#pragma once
// What both advert editors' forms are checked for in every window: the panel ending above
// the manual field and its buttons, and the gradients laid on the panel and the top strip
// filling their views at the window's size; the size a switch is drawn at.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/ui/Layer.h"
#include "tools/uiharness/UiHarness.h"

namespace smifixture {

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
    Drawn d;
    const auto rowGround = at(x0, cy), columnGround = at(cx, y0);
    int first = -1, last = -1;
    for (int x = x0; x <= x1; ++x)
        if (OffGround(at(x, cy), rowGround)) {
            if (first < 0)
                first = x;
            last = x;
        }
    d.width = first < 0 ? 0 : last - first + 1;
    first = last = -1;
    for (int y = y0; y <= y1; ++y)
        if (OffGround(at(cx, y), columnGround)) {
            if (first < 0)
                first = y;
            last = y;
        }
    d.height = first < 0 ? 0 : last - first + 1;
    return d;
}

}  // namespace smifixture
