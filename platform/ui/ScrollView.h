#pragma once
// Scroll views: a window onto content larger than the view. The content offset is the
// bounds origin. Drags come from a pan gesture; paging, bouncing, deceleration and
// animated offsets run on the kit's clock.

#include <memory>

#include "platform/ui/Animation.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/View.h"

namespace ui {

class ScrollView;

// Delegate calls, as the platform's (all optional). Not owned by the scroll view.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // targetOffset may be changed to choose where a flick ends.
    virtual void scrollViewWillEndDragging(ScrollView&, Point /*velocity*/, Point& /*targetOffset*/) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(Rect frame);
    ~ScrollView() override;
    const char* className() const override { return "ScrollView"; }

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point p);
    // Animated: 0.3 s, didScroll on every step, then didEndScrollingAnimation.
    void setContentOffset(Point p, bool animated);
    // Animated at an even speed over the given seconds (a strip that glides step by step).
    void glideContentOffset(Point p, double seconds);
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(EdgeInsets i);
    // The offsets the content may rest at.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    void scrollRectToVisible(Rect r, bool animated);

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e);
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool p) { paging_ = p; }
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    double decelerationRate = 0.998;  // velocity kept per millisecond

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isTracking() const { return pan_ && pan_->isTracking(); }
    PanGestureRecognizer& panGestureRecognizer() { return *pan_; }

    ScrollViewDelegate* delegate() const { return delegate_; }
    void setDelegate(ScrollViewDelegate* d) { delegate_ = d; }

    LayoutGuide& contentLayoutGuide() { return contentGuide_; }
    LayoutGuide& frameLayoutGuide() { return frameGuide_; }

protected:
    // Called after the offset changed (subclasses load visible cells here).
    virtual void contentOffsetDidChange() {}
    void stopScrolling();

private:
    void init();
    void handlePan(PanGestureRecognizer& g);
    // Whether a finger's move (window points) starts a scroll: one along an axis it scrolls.
    bool takesMove(Point moved) const;
    void startDeceleration(Point velocity);
    void animateTo(Point target, bool endsDeceleration, double duration = 0.3,
                   TimingCurve curve = TimingCurve::EaseInOut);
    Point clamp(Point p) const;
    Size contentSize_;
    EdgeInsets inset_;
    bool scrollEnabled_ = true, paging_ = false, bounces_ = true;
    bool dragging_ = false, decelerating_ = false;
    Point dragStartOffset_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<class Timer> motion_;
    ScrollViewDelegate* delegate_ = nullptr;
    LayoutGuide contentGuide_{this, LayoutGuide::Kind::ScrollContent};
    LayoutGuide frameGuide_{this, LayoutGuide::Kind::Plain};
};

}  // namespace ui
