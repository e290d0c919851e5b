/*
 * Turns streams of touches into taps, long presses, pans and swipes. The base class keeps the
 * first touch's window position and a count of fingers; each recognizer calls it first, then
 * judges the new position by its own rules while its state is Possible. setState is where results
 * leave: it runs the actions for Began, Changed and Ended, while Failed and Cancelled pass
 * silently. A recognizer that has ended or failed needs reset before it can recognize again.
 */
#include "platform/ui/Gesture.h"

#include <cmath>

#include "platform/ui/RunLoop.h"
#include "platform/ui/View.h"

namespace ui {

GestureRecognizer::GestureRecognizer(Action action)
{
    if (action)
        actions_.push_back(std::move(action));
}
GestureRecognizer::~GestureRecognizer() = default;

// The location is kept in window points, so a null view gets it unconverted.
Point GestureRecognizer::locationIn(const View* v) const { return v ? v->convertPointFrom(location_, nullptr) : location_; }

void GestureRecognizer::setState(GestureState s)
{
    state_ = s;
    if (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended) {
        // An action may drop the last outside reference to this recognizer or change its actions,
        // so self keeps it alive and the loop runs over a copy. The recognizer must be owned by a
        // shared_ptr for this.
        auto self = shared_from_this();
        auto list = actions_;
        for (auto& a : list)
            if (a)
                a(*this);
    }
}

void GestureRecognizer::touchesBegan(const std::vector<Touch*>& t)
{
    if (!t.empty())
        location_ = t[0]->windowPoint;
    touchCount_ += (int)t.size();
}
void GestureRecognizer::touchesMoved(const std::vector<Touch*>& t)
{
    if (!t.empty())
        location_ = t[0]->windowPoint;
}
void GestureRecognizer::touchesEnded(const std::vector<Touch*>& t)
{
    if (!t.empty())
        location_ = t[0]->windowPoint;
    touchCount_ -= (int)t.size();
}
void GestureRecognizer::touchesCancelled(const std::vector<Touch*>& t)
{
    touchCount_ -= (int)t.size();
    // Only a gesture already under way becomes Cancelled; one still waiting is marked Failed.
    // Neither runs the actions.
    if (state_ == GestureState::Began || state_ == GestureState::Changed)
        setState(GestureState::Cancelled);
    else
        state_ = GestureState::Failed;
}
void GestureRecognizer::reset()
{
    state_ = GestureState::Possible;
    touchCount_ = 0;
}

// ---- tap ----

void TapGestureRecognizer::touchesBegan(const std::vector<Touch*>& t)
{
    GestureRecognizer::touchesBegan(t);
    if (state() != GestureState::Possible)
        return;
    start_ = location_;
    // The count carries over from earlier touches, but a pause over 0.35 s from the last lift to
    // this touch restarts it. With two taps required, a lift at 1.0 s and a touch at 1.3 s go on
    // counting; a touch at 1.4 s starts again.
    if (lastTap_ >= 0 && Now() - lastTap_ > 0.35)
        taps_ = 0;
}

void TapGestureRecognizer::touchesMoved(const std::vector<Touch*>& t)
{
    GestureRecognizer::touchesMoved(t);
    if (state() == GestureState::Possible && std::hypot(location_.x - start_.x, location_.y - start_.y) > 10)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const std::vector<Touch*>& t)
{
    GestureRecognizer::touchesEnded(t);
    if (state() != GestureState::Possible)
        return;
    ++taps_;
    lastTap_ = Now();
    // Until enough taps are in, the state stays Possible and no action runs. The count is cleared
    // before setState so that the actions see a finished sequence.
    if (taps_ >= numberOfTapsRequired) {
        taps_ = 0;
        setState(GestureState::Ended);
    }
}

void TapGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    // A recent count is kept through reset, or a double tap could not span two touches.
    if (lastTap_ >= 0 && Now() - lastTap_ > 0.35)
        taps_ = 0;
}

// ---- long press ----

void LongPressGestureRecognizer::touchesBegan(const std::vector<Touch*>& t)
{
    GestureRecognizer::touchesBegan(t);
    if (state() != GestureState::Possible)
        return;
    start_ = location_;
    // The queued call cannot be withdrawn, so it carries the generation it was made for and does
    // nothing once the number has moved on. The weak pointer lets the recognizer be destroyed
    // while the call waits.
    uint64_t gen = ++generation_;
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    MainQueue::asyncAfter(minimumPressDuration, [weak, gen] {
        auto g = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        if (!g || g->generation_ != gen || g->state() != GestureState::Possible || !g->isTracking())
            return;
        g->setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const std::vector<Touch*>& t)
{
    GestureRecognizer::touchesMoved(t);
    if (state() == GestureState::Possible) {
        if (std::hypot(location_.x - start_.x, location_.y - start_.y) > allowableMovement) {
            ++generation_;
            setState(GestureState::Failed);
        }
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        // Once begun, the press may move any distance; allowableMovement limits only the wait.
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const std::vector<Touch*>& t)
{
    GestureRecognizer::touchesEnded(t);
    ++generation_;
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void LongPressGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    // With the state back at Possible, an old timer could start a press early under a new touch;
    // the new number stops it.
    ++generation_;
}

// ---- pan ----

Point PanGestureRecognizer::translationIn(const View*) const { return {last_.x - start_.x, last_.y - start_.y}; }

void PanGestureRecognizer::setTranslation(Point t, const View*)
{
    // Moves the starting point so that translationIn returns t: with the finger at 130, setting 0
    // puts the start at 130, and a move to 145 then reads 15.
    start_ = {last_.x - t.x, last_.y - t.y};
}

Point PanGestureRecognizer::velocityIn(const View*) const { return velocity_; }

void PanGestureRecognizer::touchesBegan(const std::vector<Touch*>& t)
{
    GestureRecognizer::touchesBegan(t);
    if (state() != GestureState::Possible)
        return;
    start_ = last_ = location_;
    lastTime_ = Now();
    velocity_ = {};
}

void PanGestureRecognizer::touchesMoved(const std::vector<Touch*>& t)
{
    GestureRecognizer::touchesMoved(t);
    double now = Now();
    double dt = now - lastTime_;
    Point prev = last_;
    last_ = location_;
    // Speed comes from the latest move alone, in points per second: 5 points in 0.01 s is 500. Two
    // moves at the same time keep the earlier value, avoiding a division by zero.
    if (dt > 0)
        velocity_ = {(last_.x - prev.x) / dt, (last_.y - prev.y) / dt};
    lastTime_ = now;
    if (state() == GestureState::Possible) {
        const Point moved{last_.x - start_.x, last_.y - start_.y};
        // shouldBegin is asked once, when the distance first passes 10 points; a refusal fails the
        // gesture, so later moves do not ask again.
        if (std::hypot(moved.x, moved.y) > 10) {
            // The gesture starts where the finger is now, as the platform's does.
            if (shouldBegin && !shouldBegin(*this, moved))
                setState(GestureState::Failed);
            else
                setState(GestureState::Began);
        }
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const std::vector<Touch*>& t)
{
    // last_ and velocity_ are not updated by the lift, so actions run for Ended read the values of
    // the last move.
    GestureRecognizer::touchesEnded(t);
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else
        setState(GestureState::Failed);
}

void PanGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    velocity_ = {};
}

// ---- swipe ----

void SwipeGestureRecognizer::touchesBegan(const std::vector<Touch*>& t)
{
    GestureRecognizer::touchesBegan(t);
    start_ = location_;
    startTime_ = Now();
}

void SwipeGestureRecognizer::touchesEnded(const std::vector<Touch*>& t)
{
    GestureRecognizer::touchesEnded(t);
    if (state() != GestureState::Possible)
        return;
    double dx = location_.x - start_.x, dy = location_.y - start_.y;
    bool quick = Now() - startTime_ < 0.5;
    bool ok = false;
    // The longer direction must pass 50 points and be more than twice the other. A move of (80,
    // 30) is a swipe right, as 30 < 40; (80, 60) fits neither test and fails. Only the start and
    // the lift count, not the path between.
    if (std::fabs(dx) > 50 && std::fabs(dy) < std::fabs(dx) / 2)
        ok = (dx > 0 && (direction & kSwipeRight)) || (dx < 0 && (direction & kSwipeLeft));
    else if (std::fabs(dy) > 50 && std::fabs(dx) < std::fabs(dy) / 2)
        ok = (dy > 0 && (direction & kSwipeDown)) || (dy < 0 && (direction & kSwipeUp));
    setState(ok && quick ? GestureState::Ended : GestureState::Failed);
}

}  // namespace ui
