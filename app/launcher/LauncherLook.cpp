/*
 * Builds the launcher's visual pieces straight on a view's layer tree, and draws its icons as
 * vector paths. The gradient builders share AddBehindContent, which puts a layer under the view's
 * content, while MakeGlow only returns its layer for the caller to attach. Layer frames are taken
 * from the view's bounds at the moment of the call, so callers refit them with FitToBounds when
 * the view is laid out. Icon shapes are given as fractions of a unit square and mapped to view
 * coordinates when drawn, so one set of numbers serves every size.
 */
#include "app/launcher/LauncherLook.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/shell/ui/PressAnimation.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Canvas.h"

namespace launcher {

namespace {
// Keeps the red, green and blue of the colour, so along a gradient to it only the alpha changes
// and the hue stays put.
ui::Color Clear(ui::Color c) { return ui::Color{c.r, c.g, c.b, 0}; }
}  // namespace

void AddBehindContent(ui::View& view, const std::shared_ptr<ui::Layer>& layer)
{
    // Sublayers are stacked by z position, so -1 puts this layer under those left at 0, even ones
    // added earlier.
    layer->setZPosition(-1);
    view.layer().addSublayer(layer);
}

void FitToBounds(ui::Layer& layer, const ui::View& view) { layer.setFrame(view.bounds()); }

std::shared_ptr<ui::GradientLayer> AddButtonLook(ui::View& view, ui::Color colour, ui::Color border)
{
    view.setBackgroundColor(ui::Color{0, 0, 0, 0});
    auto gradient = std::make_shared<ui::GradientLayer>();
    gradient->setColors({Clear(colour), colour, Clear(colour)});
    // The clear stops lie outside the view, so the edges are not fully transparent: at the left
    // edge the gradient is already 0.2 / 0.7, about 29%, of the way to the full colour.
    gradient->setLocations({-0.2, 0.5, 1.2});
    gradient->setStartPoint({0, 0.5});
    gradient->setEndPoint({1, 0.5});
    gradient->setFrame(view.bounds());
    AddBehindContent(view, gradient);
    // Clips the gradient to the view's outline, including a corner radius the caller sets
    // afterwards, as MakeButton does.
    view.layer().setMasksToBounds(true);
    view.layer().setBorderWidth(1);
    view.layer().setBorderColor(border);
    return gradient;
}

std::shared_ptr<ui::GradientLayer> AddPanelGradient(ui::View& view)
{
    auto gradient = std::make_shared<ui::GradientLayer>();
    gradient->setColors({kPanelColour, ui::Color{kPanelColour.r, kPanelColour.g, kPanelColour.b, 0.5}});
    gradient->setStartPoint({0.5, 0});
    gradient->setEndPoint({0.5, 1});
    gradient->setCornerRadius(6);
    gradient->setFrame(view.bounds());
    AddBehindContent(view, gradient);
    view.layer().setCornerRadius(6);
    view.layer().setMasksToBounds(true);
    return gradient;
}

// Start point in the centre and end point in the corner make the ellipse fill the frame. With a
// height of 170 the frame starts at y -100 and ends at y 70, so only its lower part reaches below
// the view's top edge.
std::shared_ptr<ui::GradientLayer> MakeGlow(ui::Color inner, ui::Color outer, double width, double height)
{
    auto glow = std::make_shared<ui::GradientLayer>();
    glow->setType(ui::GradientType::Radial);
    glow->setColors({inner, outer});
    glow->setStartPoint({0.5, 0.5});
    glow->setEndPoint({1, 1});
    glow->setFrame({0, -height / 1.7, width, height});
    return glow;
}

// The leading :: in the body is needed: inside this namespace the plain name finds this
// two-argument function and hides the global one.
void PressThen(ui::View& view, std::function<void()> action)
{
    ::PressThen(view, std::move(action), ui::TimingCurve::EaseIn);
}

// ---- icons ----

LauncherIconView::LauncherIconView(Kind kind) : kind_(kind)
{
    setBackgroundColor(ui::Color{0, 0, 0, 0});
    // The icon takes no touches itself, so a tap on it goes to the control it decorates.
    setUserInteractionEnabled(false);
}

namespace {

// Paths are drawn in a unit square mapped onto the icon's square.
struct UnitSquare {
    // Top left corner and side length of the icon's square, in view coordinates.
    double x, y, side;
    ui::Point operator()(double u, double v) const { return {x + u * side, y + v * side}; }
    ui::Rect rect(double u, double v, double w, double h) const { return {x + u * side, y + v * side, w * side, h * side}; }
};

// Closes the outline itself, so the points are listed once without repeating the first.
ui::BezierPath Polygon(const UnitSquare& s, std::initializer_list<ui::Point> unitPoints)
{
    ui::BezierPath p;
    bool first = true;
    for (ui::Point q : unitPoints) {
        first ? p.moveTo(s(q.x, q.y)) : p.lineTo(s(q.x, q.y));
        first = false;
    }
    p.close();
    return p;
}

// Walks once round the centre, four points per tooth: up from the root circle, across the tip and
// down again. Teeth are 45 degrees apart; the first spans -15 to 15 degrees and the second begins
// at 30, so the line from 15 to 30 forms the gap between them.
ui::BezierPath Gear(const UnitSquare& s)
{
    constexpr int kTeeth = 8;
    constexpr double kOuter = 0.5, kRoot = 0.37, kDegree = std::numbers::pi / 180;
    ui::BezierPath p;
    for (int k = 0; k < kTeeth; ++k) {
        const double a = k * 2 * std::numbers::pi / kTeeth;
        const double angles[4] = {a - 15 * kDegree, a - 9 * kDegree, a + 9 * kDegree, a + 15 * kDegree};
        const double radii[4] = {kRoot, kOuter, kOuter, kRoot};
        for (int i = 0; i < 4; ++i) {
            ui::Point q = s(0.5 + radii[i] * std::cos(angles[i]), 0.5 + radii[i] * std::sin(angles[i]));
            (k == 0 && i == 0) ? p.moveTo(q) : p.lineTo(q);
        }
    }
    p.close();
    p.append(ui::BezierPath::ovalIn(s.rect(0.33, 0.33, 0.34, 0.34)));  // the hole (even-odd)
    return p;
}

}  // namespace

void LauncherIconView::draw(ui::Canvas& c, const ui::Rect&)
{
    const ui::Rect b = bounds();
    const double side = std::min(b.width(), b.height());
    // Centres the square in the longer direction: bounds of 40 x 24 give a side of 24, moved 8 to
    // the right and 0 down.
    const UnitSquare s{b.x() + (b.width() - side) / 2, b.y() + (b.height() - side) / 2, side};
    const ui::Color white = ui::Color::white();
    switch (kind_) {
    case Kind::Info:
        c.fillPath(ui::BezierPath::ovalIn(s.rect(0.4, 0.1, 0.2, 0.2)), white);
        // Corner radii and line widths are plain lengths that UnitSquare does not map, hence the
        // factor side. Here 0.09 is half the bar's width of 0.18, which makes both ends round.
        c.fillPath(ui::BezierPath::roundedRect(s.rect(0.41, 0.38, 0.18, 0.52), 0.09 * side), white);
        break;
    case Kind::Settings:
        // The last argument picks the even-odd rule; without it the inner oval would not be sure
        // to stay open.
        c.fillPath(Gear(s), white, true);
        break;
    case Kind::Close: {
        ui::BezierPath cross;
        cross.moveTo(s(0.22, 0.22));
        cross.lineTo(s(0.78, 0.78));
        cross.moveTo(s(0.78, 0.22));
        cross.lineTo(s(0.22, 0.78));
        c.strokePath(cross, white, 0.12 * side, ui::LineCap::Round);
        break;
    }
    case Kind::Channel:  // a paper plane
        c.fillPath(Polygon(s, {{0.04, 0.47}, {0.96, 0.1}, {0.76, 0.9}, {0.47, 0.68}}), white);
        // The fold is a fill of its own that meets the wing at (0.47, 0.68).
        c.fillPath(Polygon(s, {{0.34, 0.6}, {0.47, 0.68}, {0.36, 0.9}}), white);
        break;
    case Kind::Chat: {  // a speech bubble with three dots
        ui::BezierPath bubble = ui::BezierPath::roundedRect(s.rect(0.04, 0.1, 0.92, 0.62), 0.18 * side);
        // The tail's upper edge lies exactly on the bubble's bottom, 0.1 + 0.62 = 0.72. If they
        // overlapped, the even-odd fill below would cut the shared area out.
        bubble.append(Polygon(s, {{0.24, 0.72}, {0.2, 0.93}, {0.46, 0.72}}));
        for (double u : {0.3, 0.5, 0.7})
            bubble.append(ui::BezierPath::ovalIn(s.rect(u - 0.065, 0.345, 0.13, 0.13)));
        c.fillPath(bubble, white, true);
        break;
    }
    case Kind::Community: {  // two people side by side
        // The rear figure is drawn first and fainter, because the front one covers part of it.
        c.fillPath(ui::BezierPath::ovalIn(s.rect(0.6, 0.2, 0.24, 0.24)), ui::Color::white(1.0, 0.7));
        c.fillPath(ui::BezierPath::roundedRect(s.rect(0.5, 0.5, 0.46, 0.36), 0.16 * side, ui::kCornerMinXMinY | ui::kCornerMaxXMinY),
                   ui::Color::white(1.0, 0.7));
        c.fillPath(ui::BezierPath::ovalIn(s.rect(0.2, 0.12, 0.3, 0.3)), white);
        c.fillPath(ui::BezierPath::roundedRect(s.rect(0.06, 0.48, 0.58, 0.42), 0.2 * side, ui::kCornerMinXMinY | ui::kCornerMaxXMinY),
                   white);
        break;
    }
    }
}

}  // namespace launcher
