/*
 * Shows one of two images, normal or highlighted, placed in the bounds by the content mode.
 * Setters store the new value and ask for a redraw; draw then picks the image, gets its rectangle
 * from imageRect and paints it plain or tinted. Setting the normal image also renews the intrinsic
 * size, which the highlighted image does not affect.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/Canvas.h"

namespace ui {

void DrawMissingImagePlaceholder(Canvas& canvas, const Rect& r);

ImageView::ImageView() { setUserInteractionEnabled(false); }
ImageView::ImageView(ImageRef image) : image_(std::move(image))
{
    setUserInteractionEnabled(false);
    // Only this constructor takes its frame from the image; setImage leaves the frame alone.
    if (image_)
        setFrame({0, 0, image_->size().width, image_->size().height});
}
ImageView::ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void ImageView::setImage(ImageRef image)
{
    if (image == image_)
        return;
    image_ = std::move(image);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImageRef image)
{
    highlightedImage_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool h)
{
    highlighted_ = h;
    setNeedsDisplay();
}

Size ImageView::intrinsicContentSize() const
{
    // A missing image has size 0, which would collapse the view in layout, so no size is reported
    // instead.
    if (!image_ || image_->isMissing())
        return {kNoIntrinsicMetric, kNoIntrinsicMetric};
    return image_->size();
}

Rect ImageView::imageRect(Size s) const
{
    const Rect b = bounds();
    Rect dst = b;
    // s must be positive in both directions; draw tests this before it calls.
    const double sx = b.width() / s.width, sy = b.height() / s.height;
    switch (contentMode()) {
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // For bounds of 200 x 100 and an image of 50 x 50 the ratios are 4 and 2. Fit takes 2 and
        // gives 100 x 100 at x 50; fill takes 4 and gives 200 x 200 at y -50, beyond the bounds.
        double k = contentMode() == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        dst = {b.midX() - s.width * k / 2, b.midY() - s.height * k / 2, s.width * k, s.height * k};
        break;
    }
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        break;
    default: {
        // The other modes keep the image's size: centred first, then moved to the edges the mode
        // names. A 20 x 10 image in 100 x 100 with Right lands at x 80, y 45.
        double x = b.midX() - s.width / 2, y = b.midY() - s.height / 2;
        ContentMode m = contentMode();
        if (m == ContentMode::Left || m == ContentMode::TopLeft || m == ContentMode::BottomLeft)
            x = b.x();
        if (m == ContentMode::Right || m == ContentMode::TopRight || m == ContentMode::BottomRight)
            x = b.maxX() - s.width;
        if (m == ContentMode::Top || m == ContentMode::TopLeft || m == ContentMode::TopRight)
            y = b.y();
        if (m == ContentMode::Bottom || m == ContentMode::BottomLeft || m == ContentMode::BottomRight)
            y = b.maxY() - s.height;
        dst = {x, y, s.width, s.height};
    }
    }
    return dst;
}

void ImageView::draw(Canvas& canvas, const Rect&)
{
    // Without a highlighted image the normal one stays in the highlighted state.
    ImageRef img = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (!img)
        return;
    Rect b = bounds();
    if (img->isMissing()) {
        DrawMissingImagePlaceholder(canvas, b);
        return;
    }
    Size s = img->size();
    if (s.width <= 0 || s.height <= 0 || b.isEmpty())
        return;
    const Rect dst = imageRect(s);
    if (img->renderingMode() == Image::RenderingMode::AlwaysTemplate)
        canvas.drawImageTinted(*img, dst, tintColor());
    else
        canvas.drawImage(*img, dst);
}

}  // namespace ui
