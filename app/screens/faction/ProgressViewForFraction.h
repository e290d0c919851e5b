#pragma once
// A thin ring with an orange arc over `progress` of it, starting at the top and running
// clockwise: the progress mark of the faction's rank cards and staff rows, placed by their
// interface files. The ring is drawn for the view's current bounds on every layout pass
// and whenever the progress changes. UI thread only.

#include <memory>

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace faction {

class ProgressViewForFraction : public ui::View {
public:
    ProgressViewForFraction();
    const char* className() const override { return "ProgressViewForFraction"; }

    // Share of the ring the arc covers, 0 to 1 (0.6 until set).
    double progress() const { return progress_; }
    void setProgress(double progress);
    void layoutSubviews() override;

    // The arc: the ring's path stroked 10 wide up to `progress`; the view's mask keeps a
    // 2-wide ring of it visible.
    const std::shared_ptr<ui::ShapeLayer>& progressLayer() const { return progressLayer_; }

private:
    void redraw();
    std::shared_ptr<ui::ShapeLayer> progressLayer_;
    double progress_ = 0.6;
};

}  // namespace faction
