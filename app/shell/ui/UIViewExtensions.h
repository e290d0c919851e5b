#pragma once
// Small view helpers shared by the screens.

#include <optional>
#include <vector>

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace UIView {
// Removes the view's direct subviews that are blur (visual-effect) views, in subview
// order; other subviews and deeper descendants stay.
void removeBlurViews(ui::View& view);
}  // namespace UIView

// Adds a gradient layer behind the view's other layers, sized to its bounds now. The
// points are set only when both are given; locations only when given. Nothing happens
// for an absent view.
void addGradientLayer(ui::View* view, const std::vector<ui::Color>& colors, std::optional<ui::Point> startPoint,
                      std::optional<ui::Point> endPoint, std::optional<std::vector<double>> locations,
                      ui::GradientType type);
