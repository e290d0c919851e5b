/*
 * Keeps the gradient's colours, end points and locations in the view's own fields and copies them
 * to the backing gradient layer. A setter stores one value and then sends it together with its
 * partner, because colours and locations go to the layer as whole pairs, start first.
 */
#include "app/shell/ui/GradientView.h"

// Both constructors hand the base view a GradientLayer as its backing layer; the static_cast in
// gradientLayer() relies on that.
GradientView::GradientView() : View(std::make_shared<ui::GradientLayer>(), ui::Rect{}) {}
GradientView::GradientView(ui::Rect frame) : View(std::make_shared<ui::GradientLayer>(), frame) {}

void GradientView::setStartColor(ui::Color c)
{
    startColor_ = c;
    gradientLayer().setColors({startColor_, endColor_});
}

void GradientView::setEndColor(ui::Color c)
{
    endColor_ = c;
    gradientLayer().setColors({startColor_, endColor_});
}

void GradientView::setStartPoint(ui::Point p)
{
    startPoint_ = p;
    gradientLayer().setStartPoint(startPoint_);
    gradientLayer().setEndPoint(endPoint_);
}

void GradientView::setEndPoint(ui::Point p)
{
    endPoint_ = p;
    gradientLayer().setStartPoint(startPoint_);
    gradientLayer().setEndPoint(endPoint_);
}

void GradientView::setStartLocation(double l)
{
    startLocation_ = l;
    gradientLayer().setLocations({startLocation_, endLocation_});
}

void GradientView::setEndLocation(double l)
{
    endLocation_ = l;
    gradientLayer().setLocations({startLocation_, endLocation_});
}

void GradientView::traitCollectionDidChange(const ui::TraitCollection& previous)
{
    View::traitCollectionDidChange(previous);
    gradientLayer().setStartPoint(startPoint_);
    gradientLayer().setEndPoint(endPoint_);
    gradientLayer().setLocations({startLocation_, endLocation_});
    gradientLayer().setColors({startColor_, endColor_});
}
