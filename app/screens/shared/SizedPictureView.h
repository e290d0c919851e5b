#pragma once
// An image view whose picture is drawn for the size it is shown at (a panel or a frame the
// app draws itself): drawn again whenever its bounds change size or its window's scale, so
// that the picture is never stretched out of its shape and its frame keeps one width on
// every side.

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace screens {

class SizedPictureView : public ui::ImageView {
public:
    // Draws the picture for a size in points at a scale (pixels a point).
    using Draw = std::function<ui::ImageRef(ui::Size size, double scale)>;

    SizedPictureView(ui::ImageRef first, Draw draw) : ui::ImageView(std::move(first)), draw_(std::move(draw)) {}

    void layoutSubviews() override
    {
        ui::ImageView::layoutSubviews();
        const ui::Size size = bounds().size;
        const ui::Window* w = window();
        const double scale = w && w->scale() > 0 ? w->scale() : 2.0;
        if (size.width < 1 || size.height < 1 || (size == drawnSize_ && scale == drawnScale_))
            return;
        drawnSize_ = size;
        drawnScale_ = scale;
        if (ui::ImageRef image = draw_(size, scale))
            setImage(std::move(image));
    }

    // A window of another scale gets the picture drawn again at its pixels.
    void traitCollectionDidChange(const ui::TraitCollection& previous) override
    {
        ui::ImageView::traitCollectionDidChange(previous);
        setNeedsLayout();
    }

private:
    Draw draw_;
    ui::Size drawnSize_;
    double drawnScale_ = 0;
};

// The pixel count of a side drawn at a scale: at least one.
inline int SizedPicturePixels(double points, double scale)
{
    return std::max(1, static_cast<int>(std::lround(points * scale)));
}

}  // namespace screens
