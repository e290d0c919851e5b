/*
 * Builds the ring by drawing one dot and letting a replicator layer repeat it, each copy turned
 * and delayed a little more than the last. The constructor sets up the repetition; setup must
 * follow with a host that already has its size, because the dot is measured from the host's width.
 */
#include "app/launcher/LoaderForServers.h"

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

#include <cmath>

namespace {
constexpr int kDots = 12;
constexpr double kStep = 0.04;  // seconds between neighbouring dots; 12 x 0.04 = one cycle
}  // namespace

LoaderForServers::LoaderForServers()
    : shapeLayer_(std::make_shared<ui::ShapeLayer>()),
      replictionLayer_(std::make_shared<ui::ReplicatorLayer>()),
      loaderView_(std::make_shared<ui::View>())
{
    replictionLayer_->setInstanceCount(kDots);
    // A turn of 30 degrees per copy, so 12 copies close the circle.
    replictionLayer_->setInstanceTransform(ui::Transform3D::rotation(M_PI / 6, 0, 0, 1));
    replictionLayer_->setInstanceDelay(kStep);
}

void LoaderForServers::setup(std::shared_ptr<ui::View> host)
{
    loaderView_ = std::move(host);
    const double w = loaderView_->bounds().size.width;
    shapeLayer_->setPath(ui::BezierPath::ovalIn(ui::Rect{w / 8, w / 8, w / 8, w / 8}));
    shapeLayer_->setFillColor(ui::Color{246 / 255.0, 0, 0, 1});
    // The kit draws a layer's content inside its frame: the dot's layer spans the ring.
    shapeLayer_->setFrame(loaderView_->bounds());
    replictionLayer_->setFrame(loaderView_->bounds());
    replictionLayer_->addSublayer(shapeLayer_);
    loaderView_->layer().addSublayer(replictionLayer_);
    startAnimation();
}

void LoaderForServers::startAnimation()
{
    // Hides copies whose delayed fade has not begun yet.
    shapeLayer_->setOpacity(0);
    ui::Animation fade;
    fade.keyPath = "opacity";
    fade.from = 0.2;
    fade.to = 0.9;
    fade.duration = kDots * kStep;
    fade.repeatCount = ui::kRepeatForever;
    shapeLayer_->addAnimation(std::move(fade), "loader");
}
