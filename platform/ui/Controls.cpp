// Small controls and views: switch, slider, progress bar, activity indicator, page
// control and the blur view.

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/Switch.h"
#include "platform/ui/Touch.h"
#include "platform/ui/VisualEffectView.h"

namespace ui {

// ---- switch ----

Switch::Switch() : Control(Rect{0, 0, 51, 31}) {}
// Takes just the position from the frame; the size is fixed at 51 by 31.
Switch::Switch(Rect frame) : Control(Rect{frame.x(), frame.y(), 51, 31}) {}

// A change made by code sends no kValueChanged; that event comes from endTracking. The second
// argument has no effect.
void Switch::setOn(bool on, bool)
{
    if (on == on_)
        return;
    on_ = on;
    setNeedsDisplay();
}

void Switch::endTracking(const Touch* touch)
{
    // A cancelled touch arrives as null and leaves the switch as it was. The margin of 70 matches
    // the one Control uses to decide between touch-up inside and outside.
    if (!touch || !bounds().insetBy(-70, -70).contains(touch->locationIn(this)))
        return;
    on_ = !on_;
    setNeedsDisplay();
    sendActions(kValueChanged);
}

void Switch::draw(Canvas& c, const Rect&)
{
    Rect b = bounds();
    double h = std::min(b.height(), 31.0), w = std::min(b.width(), 51.0);
    Rect track{b.x(), b.midY() - h / 2, w, h};
    Color t = on_ ? onTintColor : offTintColor;
    if (!isEnabled())
        t = t.withAlpha(t.a * 0.5);
    c.fillPath(BezierPath::roundedRect(track, h / 2), t);
    double d = h - 4;
    // The thumb keeps 2 points from the track's edge. At full size it is 31 - 4 = 27 wide, so
    // relative to the track it stands at x 2 when off and 51 - 27 - 2 = 22 when on.
    double x = on_ ? track.maxX() - d - 2 : track.x() + 2;
    c.fillPath(BezierPath::ovalIn({x, track.y() + 2, d, d}), thumbTintColor);
}

// ---- slider ----

Slider::Slider() : Control(Rect{0, 0, 100, 31}) {}
Slider::Slider(Rect frame) : Control(frame) {}

void Slider::setValue(double v, bool)
{
    // std::clamp requires min_ <= max_; the two limit setters keep that true by moving the other
    // limit when they would cross.
    v = std::clamp(v, min_, max_);
    if (v == value_)
        return;
    value_ = v;
    setNeedsDisplay();
}

void Slider::setMinimumValue(double v)
{
    // With a range of 0 to 1, a new minimum of 5 also lifts the maximum to 5, and setValue then
    // brings the value to 5. Set the maximum first when moving a range upwards.
    min_ = v;
    if (max_ < min_)
        max_ = min_;
    setValue(value_);
}

void Slider::setMaximumValue(double v)
{
    max_ = v;
    if (min_ > max_)
        min_ = max_;
    setValue(value_);
}

void Slider::track(const Touch& t)
{
    Rect b = bounds();
    double thumb = 28;
    // The floor of 1 avoids dividing by zero when the slider is no wider than its thumb.
    double usable = std::max(1.0, b.width() - thumb);
    // Measured from the thumb's leftmost centre, half a thumb inside the edge. At width 100 the
    // centre travels 72 points, so a touch at x 50 gives 36 / 72 = 0.5, which is 5 in a range of 0
    // to 10.
    double x = t.locationIn(this).x - b.x() - thumb / 2;
    double old = value_;
    setValue(min_ + std::clamp(x / usable, 0.0, 1.0) * (max_ - min_));
    // Dragging on past either end leaves the clamped value alone and so sends no further events.
    if (isContinuous && value_ != old)
        sendActions(kValueChanged);
}

bool Slider::beginTracking(const Touch& t)
{
    // The value jumps to the touch at once, and its kValueChanged goes out before the kTouchDown
    // that Control sends afterwards.
    track(t);
    return true;
}
bool Slider::continueTracking(const Touch& t)
{
    track(t);
    return true;
}
void Slider::endTracking(const Touch* t)
{
    if (t)
        track(*t);
    // A slider that is not continuous reports once here, even if the touch was cancelled or the
    // value did not change.
    if (!isContinuous)
        sendActions(kValueChanged);
}

void Slider::draw(Canvas& c, const Rect&)
{
    Rect b = bounds();
    double thumb = 28;
    // Equal limits would divide by zero, so the thumb then rests at the left end.
    double f = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    // The inverse of the mapping in track, so the thumb's centre is drawn where the finger was.
    double cx = b.x() + thumb / 2 + f * (b.width() - thumb);
    Rect track{b.x() + 2, b.midY() - 2, b.width() - 4, 4};
    c.fillPath(BezierPath::roundedRect(track, 2), maximumTrackTintColor);
    c.fillPath(BezierPath::roundedRect({track.x(), track.y(), cx - track.x(), 4}, 2), minimumTrackTintColor);
    Rect tr{cx - thumb / 2, b.midY() - thumb / 2, thumb, thumb};
    if (thumbImage)
        c.drawImage(*thumbImage, tr);
    else
        c.fillPath(BezierPath::ovalIn(tr), thumbTintColor);
}

// ---- progress ----

ProgressView::ProgressView(ProgressViewStyle style) : style_(style) {}
ProgressView::ProgressView(Rect frame) : View(frame), style_(ProgressViewStyle::Default) {}

void ProgressView::setTintColors(Color progress, Color track)
{
    progressTintColor = progress;
    trackTintColor = track;
    setNeedsDisplay();
}

void ProgressView::setProgress(double p, bool animated)
{
    // NaN and both infinities become 0, while a finite 1.5 becomes 1. NaN would pass through
    // std::clamp and reach the bar's width.
    p = std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
    progress_ = p;
    // Stops an earlier animation, or two timers would write shown_ in turn.
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    if (!animated) {
        shown_ = p;
        setNeedsDisplay();
        return;
    }
    // Starts from what is on screen, not from the previous target, so a new value set during an
    // animation continues without a jump.
    double from = shown_, t0 = Now();
    // The view holds the timer and the timer holds the callback, so a strong pointer in the
    // callback would keep the view alive in a cycle.
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = Timer::scheduledTimer(1.0 / 60, true, [weak, from, p, t0](Timer& t) {
        auto self = std::static_pointer_cast<ProgressView>(weak.lock());
        if (!self) {
            t.invalidate();
            return;
        }
        // Linear over 0.25 seconds of clock time, so late ticks do not lengthen it. From 0.2 to
        // 0.8, after 0.1 seconds, k is 0.4 and the bar shows 0.44.
        double k = std::min(1.0, (Now() - t0) / 0.25);
        self->shown_ = from + (p - from) * k;
        self->setNeedsDisplay();
        if (k >= 1) {
            t.invalidate();
            self->timer_.reset();
        }
    });
}

void ProgressView::draw(Canvas& c, const Rect&)
{
    Rect b = bounds();
    Color track = trackTintColor.value_or(Color::rgb(120, 120, 128, 0.2));
    Color bar = progressTintColor.value_or(tintColor());
    bool rounded = style_ == ProgressViewStyle::Default;
    double r = rounded ? b.height() / 2 : 0;
    // Outside the default style, a track is drawn just when its colour has been set.
    if (style_ == ProgressViewStyle::Default || trackTintColor)
        c.fillPath(BezierPath::roundedRect(b, r), track);
    Rect fill{b.x(), b.y(), b.width() * shown_, b.height()};
    if (fill.width() > 0)
        c.fillPath(BezierPath::roundedRect(fill, r), bar);
}

// ---- activity indicator ----

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style) : style_(style)
{
    Size s = intrinsicContentSize();
    setFrame({0, 0, s.width, s.height});
    setHidden(true);
    setUserInteractionEnabled(false);
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

Size ActivityIndicatorView::intrinsicContentSize() const
{
    return style_ == ActivityIndicatorStyle::Large ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::startAnimating()
{
    // A second call must not restart the rotation.
    if (animating_)
        return;
    animating_ = true;
    setHidden(false);
    Animation a;
    // The layer's rotation provides the movement; draw paints the same fixed spokes each time.
    a.keyPath = "transform.rotation.z";
    a.from = 0.0;
    a.to = 2 * M_PI;
    a.duration = 1.0;
    a.curve = TimingCurve::Linear;
    a.repeatCount = kRepeatForever;
    layer().addAnimation(a, "spin");
}

void ActivityIndicatorView::stopAnimating()
{
    if (!animating_)
        return;
    animating_ = false;
    // The key must match the one used in startAnimating, or the endless rotation would go on.
    layer().removeAnimation("spin");
    if (hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicatorView::draw(Canvas& c, const Rect&)
{
    Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    Point ctr{b.midX(), b.midY()};
    for (int i = 0; i < 8; ++i) {
        // Eight spokes lie 45 degrees apart, with opacity rising from 0.25 for the first to 1 for
        // the last, which makes the turning visible. At r = 10 each runs from 4.5 to 9 points from
        // the centre and is 1.8 wide.
        double a = i * M_PI / 4;
        BezierPath p;
        p.moveTo({ctr.x + std::cos(a) * r * 0.45, ctr.y + std::sin(a) * r * 0.45});
        p.lineTo({ctr.x + std::cos(a) * r * 0.9, ctr.y + std::sin(a) * r * 0.9});
        c.strokePath(p, color.withAlpha(color.a * (0.25 + 0.75 * i / 7.0)), std::max(1.5, r * 0.18), LineCap::Round);
    }
}

// ---- page control ----

PageControl::PageControl() : Control(Rect{0, 0, 100, 26}) {}

void PageControl::setNumberOfPages(int n)
{
    pages_ = std::max(0, n);
    // Going from 5 pages to 3 moves the current page from 4 to 2. The inner maximum keeps the
    // range valid with no pages, where the current page is 0.
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int p)
{
    current_ = std::clamp(p, 0, std::max(0, pages_ - 1));
    setNeedsDisplay();
}

Size PageControl::intrinsicContentSize() const { return {pages_ * 16.0 + 16, 26}; }

void PageControl::endTracking(const Touch* t)
{
    if (!t || pages_ < 2)
        return;
    Point p = t->locationIn(this);
    Rect b = bounds();
    double dotsW = pages_ * 16.0;
    // The centre of the current dot: with 3 pages in a width of 100 the dots start at 50 - 24 =
    // 26, so page 1 is at 26 + 16 + 8 = 50. A touch left of it goes back one page and any other
    // goes forward one, whichever dot was hit.
    double curX = b.midX() - dotsW / 2 + current_ * 16 + 8;
    int next = p.x < curX ? current_ - 1 : current_ + 1;
    next = std::clamp(next, 0, pages_ - 1);
    // At the first or last page the clamp can give the same page again, and then no event is sent.
    if (next != current_) {
        current_ = next;
        setNeedsDisplay();
        sendActions(kValueChanged);
    }
}

void PageControl::draw(Canvas& c, const Rect&)
{
    if (pages_ == 0 || (hidesForSinglePage && pages_ == 1))
        return;
    Rect b = bounds();
    double dotsW = pages_ * 16.0;
    for (int i = 0; i < pages_; ++i) {
        // The 4.5 centres a 7-point dot in its 16-point slot, so its middle falls at 8, as
        // endTracking assumes.
        double x = b.midX() - dotsW / 2 + i * 16 + 4.5;
        c.fillPath(BezierPath::ovalIn({x, b.midY() - 3.5, 7, 7}),
                   i == current_ ? currentPageIndicatorTintColor : pageIndicatorTintColor);
    }
}

// ---- blur ----

VisualEffectView::VisualEffectView(std::optional<BlurStyle> effect) : effect_(effect)
{
    content_ = make<View>();
    content_->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
    addSubview(content_);
}

void VisualEffectView::setEffect(std::optional<BlurStyle> e)
{
    effect_ = e;
    setNeedsDisplay();
}

void VisualEffectView::layoutSubviews()
{
    View::layoutSubviews();
    content_->setFrame(bounds());
}

namespace {
// Blurs a rectangle of the surface in place with three rounds of a box average, along rows and
// then columns, which comes close to a Gaussian. A running sum keeps the cost per pixel
// independent of r. The rectangle must lie inside the surface and not be empty, and pixels are
// taken as four bytes.
void blurRegion(cairo_surface_t* s, int x0, int y0, int w, int h, int r)
{
    uint8_t* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // One buffer serves both rows and columns, so it is sized for the longer side.
    std::vector<int> tmp((size_t)std::max(w, h) * 4);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uint8_t* row = d + (y0 + y) * stride + x0 * 4;
            for (int ch = 0; ch < 4; ++ch) {
                int sum = 0;
                // Positions outside the region repeat its edge pixel, so the window has 2r + 1
                // samples everywhere and the edges do not darken.
                for (int x = -r; x <= r; ++x)
                    sum += row[std::clamp(x, 0, w - 1) * 4 + ch];
                for (int x = 0; x < w; ++x) {
                    // Results wait in tmp because the sum still has to subtract original values.
                    // With r = 1 and a row of 10, 40, 70, the first sum is 10 + 10 + 40 = 60,
                    // giving 20; adding 70 and dropping 10 makes 120, giving 40.
                    tmp[(size_t)x * 4 + ch] = sum / (2 * r + 1);
                    sum += row[std::min(x + r + 1, w - 1) * 4 + ch] - row[std::max(x - r, 0) * 4 + ch];
                }
            }
            for (int x = 0; x < w * 4; ++x)
                row[x] = (uint8_t)tmp[(size_t)x];
        }
        for (int x = 0; x < w; ++x) {
            for (int ch = 0; ch < 4; ++ch) {
                auto at = [&](int y) -> uint8_t& { return d[(y0 + y) * stride + (x0 + x) * 4 + ch]; };
                int sum = 0;
                for (int y = -r; y <= r; ++y)
                    sum += at(std::clamp(y, 0, h - 1));
                for (int y = 0; y < h; ++y) {
                    tmp[(size_t)y * 4 + ch] = sum / (2 * r + 1);
                    sum += at(std::min(y + r + 1, h - 1)) - at(std::max(y - r, 0));
                }
                for (int y = 0; y < h; ++y)
                    at(y) = (uint8_t)tmp[(size_t)y * 4 + ch];
            }
        }
    }
}
}  // namespace

void VisualEffectView::draw(Canvas& canvas, const Rect&)
{
    // Without an effect neither the blur nor the tint is drawn.
    if (!effect_)
        return;
    auto* cr = static_cast<cairo_t*>(canvas.nativeContext());
    cairo_surface_t* target = cairo_get_target(cr);
    Rect b = bounds();
    // Blur what is already drawn under the view when drawing straight into the overlay.
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        // All four corners are transformed because under a rotation any of them may be the
        // outermost; the box around them is what gets blurred.
        double xs[4] = {b.minX(), b.maxX(), b.minX(), b.maxX()}, ys[4] = {b.minY(), b.minY(), b.maxY(), b.maxY()};
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (int i = 0; i < 4; ++i) {
            double x = xs[i], y = ys[i];
            cairo_user_to_device(cr, &x, &y);
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        double dox = 0, doy = 0;
        cairo_surface_get_device_offset(target, &dox, &doy);
        int W = cairo_image_surface_get_width(target), H = cairo_image_surface_get_height(target);
        // Rounding outwards includes partly covered pixels, and the clamp keeps blurRegion within
        // the surface's memory.
        int ix0 = std::clamp((int)std::floor(x0), 0, W), iy0 = std::clamp((int)std::floor(y0), 0, H);
        int ix1 = std::clamp((int)std::ceil(x1), 0, W), iy1 = std::clamp((int)std::ceil(y1), 0, H);
        // The device coordinates serve directly as pixel indices, which needs a zero device
        // offset. Otherwise, or when the area is 2 pixels or less on a side, the tint alone is
        // drawn.
        if (ix1 - ix0 > 2 && iy1 - iy0 > 2 && dox == 0 && doy == 0) {
            // Cairo needs a flush before its pixels are touched directly and mark_dirty
            // afterwards, or pending drawing and cached copies could disagree with the memory.
            cairo_surface_flush(target);
            double sx = 1, sy = 0;
            cairo_user_to_device_distance(cr, &sx, &sy);
            // Turns the radius from view units into pixels by the length of a transformed unit
            // vector: a blurRadius of 20 at scale 2 gives 20 * 2 / 2 = 20.
            int r = std::max(1, (int)std::lround(blurRadius * std::hypot(sx, sy) / 2));
            blurRegion(target, ix0, iy0, ix1 - ix0, iy1 - iy0, r);
            cairo_surface_mark_dirty(target);
        }
    }
    Color tint;
    switch (*effect_) {
    case BlurStyle::Dark:
        tint = Color{0.11, 0.11, 0.11, 0.73};
        break;
    case BlurStyle::ExtraLight:
        tint = Color{0.97, 0.97, 0.97, 0.8};
        break;
    case BlurStyle::Light:
        tint = Color{1, 1, 1, 0.3};
        break;
    default:
        tint = Color{0.7, 0.7, 0.7, 0.35};
        break;
    }
    // Goes over the blurred pixels, so it must come after blurRegion; before it, the tint would be
    // blurred too.
    canvas.fillRect(b, tint);
}

}  // namespace ui
