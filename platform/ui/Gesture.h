#pragma once
// Gesture recognizers: tap, long press, pan and swipe. A recognizer watches the touches
// of its view (and the view's descendants); when it recognizes, its actions run and the
// touches of the view are cancelled (cancelsTouchesInView).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

namespace ui {

class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    explicit GestureRecognizer(Action action = nullptr);
    virtual ~GestureRecognizer();
    virtual const char* className() const { return "GestureRecognizer"; }

    void addAction(Action action) { actions_.push_back(std::move(action)); }
    GestureState state() const { return state_; }
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool c) { cancelsTouches_ = c; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    // Delegate question: return false to ignore a touch (the platform's
    // gestureRecognizer(_:shouldReceive:)).
    std::function<bool(GestureRecognizer&, const Touch&)> shouldReceiveTouch;
    // Whether this recognizer may recognize together with another one.
    std::function<bool(GestureRecognizer&, GestureRecognizer&)> shouldRecognizeSimultaneously;
    Point locationIn(const View* view) const;

    // Kit internals, driven by the window.
    void attach(View* v) { view_ = v; }
    virtual void touchesBegan(const std::vector<Touch*>& touches);
    virtual void touchesMoved(const std::vector<Touch*>& touches);
    virtual void touchesEnded(const std::vector<Touch*>& touches);
    virtual void touchesCancelled(const std::vector<Touch*>& touches);
    virtual void reset();
    bool isTracking() const { return tracking_; }
    void setTracking(bool t) { tracking_ = t; }

protected:
    void setState(GestureState s);
    Point location_;  // window coordinates
    int touchCount_ = 0;

private:
    std::vector<Action> actions_;
    GestureState state_ = GestureState::Possible;
    View* view_ = nullptr;
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    bool tracking_ = false;
    std::string name_;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    const char* className() const override { return "TapGestureRecognizer"; }
    int numberOfTapsRequired = 1;
    void touchesBegan(const std::vector<Touch*>& touches) override;
    void touchesMoved(const std::vector<Touch*>& touches) override;
    void touchesEnded(const std::vector<Touch*>& touches) override;
    void reset() override;

private:
    Point start_;
    int taps_ = 0;
    double lastTap_ = -1;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    const char* className() const override { return "LongPressGestureRecognizer"; }
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;
    void touchesBegan(const std::vector<Touch*>& touches) override;
    void touchesMoved(const std::vector<Touch*>& touches) override;
    void touchesEnded(const std::vector<Touch*>& touches) override;
    void reset() override;

private:
    Point start_;
    uint64_t generation_ = 0;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    const char* className() const override { return "PanGestureRecognizer"; }
    // Delegate question once the finger has moved far enough to begin, with its movement
    // so far (window points): false fails the gesture, so that the touch stays with the
    // view under the finger (the platform's gestureRecognizerShouldBegin).
    std::function<bool(PanGestureRecognizer&, Point movement)> shouldBegin;
    // Total movement since the gesture began, in the view's superview coordinates.
    Point translationIn(const View* view) const;
    void setTranslation(Point t, const View* view);
    Point velocityIn(const View* view) const;  // points per second
    void touchesBegan(const std::vector<Touch*>& touches) override;
    void touchesMoved(const std::vector<Touch*>& touches) override;
    void touchesEnded(const std::vector<Touch*>& touches) override;
    void reset() override;

private:
    Point start_, last_;
    double lastTime_ = 0;
    Point velocity_;
};

enum SwipeDirection : unsigned { kSwipeRight = 1, kSwipeLeft = 2, kSwipeUp = 4, kSwipeDown = 8 };

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    const char* className() const override { return "SwipeGestureRecognizer"; }
    unsigned direction = kSwipeRight;
    void touchesBegan(const std::vector<Touch*>& touches) override;
    void touchesEnded(const std::vector<Touch*>& touches) override;

private:
    Point start_;
    double startTime_ = 0;
};

}  // namespace ui
