#pragma once
// What both advert editors' forms are checked for in every window: the panel ending above
// the manual field and its buttons, and the gradients laid on the panel and the top strip
// filling their views at the window's size.

#include <cstdio>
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

}  // namespace smifixture
