#pragma once
// The server choice's waiting indicator: a ring of twelve red dots whose brightness runs
// around it once every 0.48 s. The screen gives it the view reserved for it.

#include <memory>

namespace ui {
class ShapeLayer;
class ReplicatorLayer;
class View;
}  // namespace ui

class LoaderForServers {
public:
    LoaderForServers();
    // Builds the dot and the ring inside `host` and starts the animation.
    void setup(std::shared_ptr<ui::View> host);
    // (Re)starts the fading; adding it again under the same key replaces the running one.
    void startAnimation();

    ui::ShapeLayer& shapeLayer() const { return *shapeLayer_; }
    ui::ReplicatorLayer& replictionLayer() const { return *replictionLayer_; }

private:
    std::shared_ptr<ui::ShapeLayer> shapeLayer_;
    std::shared_ptr<ui::ReplicatorLayer> replictionLayer_;
    std::shared_ptr<ui::View> loaderView_;
};
