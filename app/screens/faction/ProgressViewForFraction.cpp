/*
 * Draws a progress ring from two layers that share one oval path: a wide orange arc and a mask
 * that cuts it down to a thin ring. A new progress value and a layout pass both end in redraw,
 * which reads the current bounds.
 */
#include "app/screens/faction/ProgressViewForFraction.h"

#include <algorithm>
#include <numbers>

#include "platform/ui/Path.h"

namespace faction {

ProgressViewForFraction::ProgressViewForFraction() : progressLayer_(std::make_shared<ui::ShapeLayer>())
{
    // The oval's path starts at its rightmost point; a quarter turn against the clock puts
    // the arc's start at the top.
    layer().setTransform(ui::Transform3D::rotation(std::numbers::pi / 2, 0, 0, -1));
}

void ProgressViewForFraction::setProgress(double progress)
{
    progress_ = progress;
    redraw();
}

void ProgressViewForFraction::layoutSubviews()
{
    ui::View::layoutSubviews();
    redraw();
}

void ProgressViewForFraction::redraw()
{
    // The inset of 2 leaves room for half the mask's 2-wide line (1) and its shadow radius (1)
    // inside the bounds.
    const ui::BezierPath path = ui::BezierPath::ovalIn(bounds().insetBy(2, 2));
    auto mask = std::make_shared<ui::ShapeLayer>();
    mask->setFrame(bounds());
    mask->setPath(path);
    mask->setLineWidth(2);
    mask->setFillColor(std::nullopt);
    mask->setStrokeColor(ui::Color::white());
    mask->setShadowRadius(1);
    mask->setShadowColor(ui::Color::rgb(0, 122, 255));
    mask->setShadowOffset({0, 0});
    mask->setShadowOpacity(1);
    layer().setMask(mask);

    progressLayer_->setFrame(bounds());
    progressLayer_->setPath(path);
    progressLayer_->setStrokeStart(0);
    // Clamped only here: setProgress(1.3) draws a full ring, yet progress() still returns 1.3.
    progressLayer_->setStrokeEnd(std::clamp(progress_, 0.0, 1.0));
    progressLayer_->setLineWidth(10);
    progressLayer_->setFillColor(std::nullopt);
    progressLayer_->setStrokeColor(ui::Color::rgb(255, 166, 29));
    if (progressLayer_->superlayer() != &layer())
        layer().addSublayer(progressLayer_);
}

}  // namespace faction
