#pragma once
// A view whose whole background is a two-colour gradient (its backing layer is a
// gradient layer). Properties reach the layer when set, and all of them again at every
// trait-collection change.

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

class GradientView : public ui::View {
public:
    GradientView();
    explicit GradientView(ui::Rect frame);
    const char* className() const override { return "GradientView"; }

    ui::Color startColor() const { return startColor_; }
    void setStartColor(ui::Color c);
    ui::Color endColor() const { return endColor_; }
    void setEndColor(ui::Color c);
    ui::Point startPoint() const { return startPoint_; }
    void setStartPoint(ui::Point p);
    ui::Point endPoint() const { return endPoint_; }
    void setEndPoint(ui::Point p);
    double startLocation() const { return startLocation_; }
    void setStartLocation(double l);
    double endLocation() const { return endLocation_; }
    void setEndLocation(double l);

    ui::GradientLayer& gradientLayer() const { return static_cast<ui::GradientLayer&>(layer()); }
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    ui::Color startColor_ = ui::Color::rgb(0, 0, 0);
    ui::Color endColor_ = ui::Color::white();
    ui::Point startPoint_{1.0, 0.0};
    ui::Point endPoint_{0.8, 0.4};
    double startLocation_ = 0.05;
    double endLocation_ = 0.95;
};
