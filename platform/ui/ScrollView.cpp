/*
 * Scrolls by moving the bounds origin, driven by a pan gesture or by a repeating timer. A drag
 * places the offset relative to where it began; when it ends, handlePan works out a resting point,
 * lets the delegate change it and passes it to animateTo. One timer in motion_ carries animated
 * moves, so a new one replaces the one before. Changes of offset go through
 * setContentOffset(Point), which asks for layout, then calls the subclass hook and then the
 * delegate.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/RunLoop.h"

namespace ui {

ScrollView::ScrollView() { init(); }
ScrollView::ScrollView(Rect frame) : View(frame) { init(); }

ScrollView::~ScrollView()
{
    // The main queue holds the timer too, so letting go of motion_ alone would not stop it.
    if (motion_)
        motion_->invalidate();
}

void ScrollView::init()
{
    setClipsToBounds(true);
    pan_ = std::make_shared<PanGestureRecognizer>();
    pan_->setName("scroll");
    // This runs inside the constructor, before a shared owner exists, so the callbacks hold a
    // plain this.
    pan_->addAction([this](GestureRecognizer& g) { handlePan(static_cast<PanGestureRecognizer&>(g)); });
    pan_->shouldBegin = [this](PanGestureRecognizer&, Point moved) { return takesMove(moved); };
    addGestureRecognizer(pan_);
}

bool ScrollView::takesMove(Point moved) const
{
    // Along an axis it scrolls only: a sideways move in a list that scrolls up and down
    // stays with the control under the finger (a slider's thumb, a row's own swipe), and a
    // view whose content fits takes none. One that scrolls both ways takes every move.
    Size b = bounds().size;
    // Insets count as content: 300 wide with 10 on both sides scrolls in a view 310 wide, as 320 >
    // 310.
    const bool canX = contentSize_.width + inset_.left + inset_.right > b.width || alwaysBounceHorizontal;
    const bool canY = contentSize_.height + inset_.top + inset_.bottom > b.height || alwaysBounceVertical;
    if (canX && canY)
        return true;
    // An exact diagonal counts as a scroll along the one open axis.
    if (canY)
        return std::fabs(moved.y) >= std::fabs(moved.x);
    if (canX)
        return std::fabs(moved.x) >= std::fabs(moved.y);
    return false;
}

void ScrollView::setContentSize(Size s)
{
    // An unchanged size asks for no layout, so subclasses can set it again on each geometry pass.
    if (s == contentSize_)
        return;
    contentSize_ = s;
    setNeedsLayout();
}

void ScrollView::setContentInset(EdgeInsets i)
{
    inset_ = i;
    setNeedsLayout();
}

// An inset lets content rest before its origin: a top inset of 20 gives a minimum y of -20.
Point ScrollView::minimumContentOffset() const { return {-inset_.left, -inset_.top}; }

Point ScrollView::maximumContentOffset() const
{
    Size b = bounds().size;
    // Content shorter than the view would put the maximum below the minimum, which std::clamp does
    // not allow. Content 100 high in a 400 high view gives -300, raised to 0 when there are no
    // insets.
    return {std::max(-inset_.left, contentSize_.width + inset_.right - b.width),
            std::max(-inset_.top, contentSize_.height + inset_.bottom - b.height)};
}

Point ScrollView::clamp(Point p) const
{
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

// Does not clamp, because bouncing needs offsets past the ends; callers clamp where they want to.
// An equal offset returns early and notifies nobody.
void ScrollView::setContentOffset(Point p)
{
    Rect b = bounds();
    if (b.origin == p)
        return;
    setBounds({p, b.size});
    setNeedsLayout();
    contentOffsetDidChange();
    if (delegate_)
        delegate_->scrollViewDidScroll(*this);
}

// Ends the motion where it stands, without any delegate call.
void ScrollView::stopScrolling()
{
    if (motion_) {
        motion_->invalidate();
        motion_.reset();
    }
    decelerating_ = false;
}

void ScrollView::animateTo(Point target, bool endsDeceleration, double duration, TimingCurve curve)
{
    // Comes first because it clears decelerating_, which is set again below, and because the start
    // point must be read with no motion running.
    stopScrolling();
    Point start = contentOffset();
    double t0 = Now();
    decelerating_ = endsDeceleration;
    // A weak reference keeps the queued timer from holding the view alive; once the view is gone,
    // the next tick cancels the timer. The view must be owned by a shared_ptr, or the first tick
    // finds nothing to move.
    std::weak_ptr<View> weak = weak_from_this();
    motion_ = Timer::scheduledTimer(1.0 / 60, true, [weak, start, target, t0, endsDeceleration, duration, curve](Timer& t) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self) {
            t.invalidate();
            return;
        }
        // Progress comes from elapsed time and not from a count of ticks, so late ticks do not
        // lengthen the animation: 0.15 s into 0.3 s gives 0.5. A duration of zero or less finishes
        // on the first tick.
        double p = duration > 0 ? std::min(1.0, (Now() - t0) / duration) : 1.0;
        double e = ApplyTimingCurve(curve, p);
        self->setContentOffset({start.x + (target.x - start.x) * e, start.y + (target.y - start.y) * e});
        if (p >= 1) {
            // The motion is cleared before the delegate hears of the end, so that a delegate which
            // starts another animation does not have it wiped.
            t.invalidate();
            self->motion_.reset();
            self->decelerating_ = false;
            if (self->delegate_) {
                if (endsDeceleration)
                    self->delegate_->scrollViewDidEndDecelerating(*self);
                else
                    self->delegate_->scrollViewDidEndScrollingAnimation(*self);
            }
        }
    });
}

void ScrollView::setContentOffset(Point p, bool animated)
{
    if (!animated) {
        // A timer left running would overwrite the new offset on its next tick.
        stopScrolling();
        setContentOffset(p);
        return;
    }
    animateTo(p, false);
}

void ScrollView::glideContentOffset(Point p, double seconds) { animateTo(p, false, seconds, TimingCurve::Linear); }

void ScrollView::scrollRectToVisible(Rect r, bool animated)
{
    // Moves the least distance that shows the rectangle. In a view 100 high at offset 0, a
    // rectangle from 150 to 180 gives 180 - 100 = 80; one already in view changes nothing.
    Point o = contentOffset();
    Size b = bounds().size;
    if (r.minX() < o.x)
        o.x = r.minX();
    else if (r.maxX() > o.x + b.width)
        o.x = r.maxX() - b.width;
    if (r.minY() < o.y)
        o.y = r.minY();
    else if (r.maxY() > o.y + b.height)
        o.y = r.maxY() - b.height;
    setContentOffset(clamp(o), animated);
}

void ScrollView::setScrollEnabled(bool e)
{
    scrollEnabled_ = e;
    pan_->setEnabled(e);
}

void ScrollView::handlePan(PanGestureRecognizer& g)
{
    Size b = bounds().size;
    bool canX = contentSize_.width + inset_.left + inset_.right > b.width || alwaysBounceHorizontal;
    bool canY = contentSize_.height + inset_.top + inset_.bottom > b.height || alwaysBounceVertical;
    switch (g.state()) {
    case GestureState::Began:
        // Catches content that is still moving, so the drag starts from where it is now.
        stopScrolling();
        dragging_ = true;
        dragStartOffset_ = contentOffset();
        // Distances count from here; movement made before the pan was recognized would otherwise
        // make the content jump.
        g.setTranslation({0, 0}, this);
        if (delegate_)
            delegate_->scrollViewWillBeginDragging(*this);
        break;
    case GestureState::Changed: {
        Point t = g.translationIn(this);
        // The offset runs against the finger, hence the minus. An axis that does not scroll keeps
        // its present offset.
        Point p{canX ? dragStartOffset_.x - t.x : contentOffset().x, canY ? dragStartOffset_.y - t.y : contentOffset().y};
        // With a limit of 500 and a raw offset of 540, bouncing shows 520 and not bouncing shows
        // 500.
        Point c = clamp(p);
        // Past the ends the content follows the finger at half speed, or not at all.
        p.x = bounces_ ? c.x + (p.x - c.x) / 2 : c.x;
        p.y = bounces_ ? c.y + (p.y - c.y) / 2 : c.y;
        setContentOffset(p);
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        dragging_ = false;
        Point v = g.velocityIn(this);
        Point velocity{canX ? -v.x : 0, canY ? -v.y : 0};
        Point target = contentOffset();
        if (paging_ && b.width > 0 && b.height > 0) {
            // A slow release goes to the nearest page: 460 / 300 rounds to 2. Above 300 points per
            // second the page is counted from where the drag began, so a flick from offset 350
            // goes to page 2 forwards (floor 1 + 1) or page 1 backwards (ceil 2 - 1).
            double px = std::round(contentOffset().x / b.width), py = std::round(contentOffset().y / b.height);
            if (std::fabs(velocity.x) > 300)
                px = velocity.x > 0 ? std::floor(dragStartOffset_.x / b.width) + 1 : std::ceil(dragStartOffset_.x / b.width) - 1;
            if (std::fabs(velocity.y) > 300)
                py = velocity.y > 0 ? std::floor(dragStartOffset_.y / b.height) + 1 : std::ceil(dragStartOffset_.y / b.height) - 1;
            target = clamp({px * b.width, py * b.height});
        } else {
            // Where a flick would stop: v / (1 - rate) per millisecond, roughly.
            double k = decelerationRate / (1 - decelerationRate) / 1000;
            // At the default rate k is 0.998 / 0.002 / 1000 = 0.499, so 1000 points per second
            // carries about 499 points. The rate must stay below 1.
            target = clamp({contentOffset().x + velocity.x * k, contentOffset().y + velocity.y * k});
        }
        if (delegate_)
            delegate_->scrollViewWillEndDragging(*this, velocity, target);
        // Worked out after the delegate had its chance to change the target. Content released past
        // an end also counts as moving, since its clamped target differs from where it is.
        bool moves = !(target == contentOffset());
        if (delegate_)
            delegate_->scrollViewDidEndDragging(*this, moves);
        if (moves) {
            if (delegate_)
                delegate_->scrollViewWillBeginDecelerating(*this);
            // Clamped again because the delegate may have chosen a point outside the limits.
            animateTo(clamp(target), true);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace ui
