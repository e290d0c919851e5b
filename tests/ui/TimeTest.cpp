/*
 * Steps the harness's clock by hand and checks what the main queue, timers and animations have
 * done at each stop. Every test builds its own UiHarness first and then posts its work. Calling
 * settle runs what is already due, while advance moves the clock on and runs what falls due on the
 * way. Callbacks write into locals of the test, so the checks between steps read plain counters
 * and flags.
 */
#include <gtest/gtest.h>

#include "platform/ui/RunLoop.h"
#include "platform/ui/View.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

TEST(Time, MainQueueRunsTasksByDueTimeThenPostingOrder)
{
    uiharness::UiHarness h;
    std::vector<int> order;
    MainQueue::asyncAfter(2.0, [&] { order.push_back(3); });
    MainQueue::async([&] { order.push_back(1); });
    MainQueue::async([&] { order.push_back(2); });
    MainQueue::asyncAfter(1.0, [&] {
        order.push_back(4);
        MainQueue::async([&] { order.push_back(5); });
    });
    h.settle();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The task due at 1.0 posts another while it runs, and the same advance must run that one too.
    // The task due at 2.0 was posted first of all and still comes last.
    h.advance(1.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 5}));
    h.advance(1.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 5, 3}));
}

TEST(Time, RepeatingTimersFireEachIntervalUntilInvalidated)
{
    uiharness::UiHarness h;
    int ticks = 0;
    auto t = Timer::scheduledTimer(5.0, true, [&](Timer&) { ++ticks; });
    h.advance(4.9);
    EXPECT_EQ(ticks, 0);
    // The clock now stands at 15.1, past the marks at 5, 10 and 15, so one long step must deliver
    // three ticks.
    h.advance(10.2);
    EXPECT_EQ(ticks, 3);
    t->invalidate();
    h.advance(20);
    EXPECT_EQ(ticks, 3);
}

TEST(Time, OneShotTimersFireOnceAndCanStopThemselves)
{
    uiharness::UiHarness h;
    int once = 0, self = 0;
    Timer::scheduledTimer(1.0, false, [&](Timer&) { ++once; });
    Timer::scheduledTimer(1.0, true, [&](Timer& t) {
        if (++self == 2)
            t.invalidate();
    });
    h.advance(10);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(self, 2);
}

TEST(Time, ViewAnimationsFollowDelayCurveAndCompletion)
{
    uiharness::UiHarness h;
    auto v = make<View>(Rect{0, 0, 10, 10});
    h.showView(v);
    bool finished = false;
    AnimationOptions linear;
    linear.curve = TimingCurve::Linear;
    View::animate(1.0, 0.5, linear, [&] { v->setAlpha(0); }, [&](bool f) { finished = f; });
    // The model value jumps to its target at once; only the presentation value read below follows
    // the delay and the curve.
    EXPECT_EQ(v->alpha(), 0);
    h.advance(0.25);
    EXPECT_DOUBLE_EQ(v->layer().presentationValue("opacity").number, 1.0) << "still in the delay";
    // At 1.0 in total, 0.5 has gone on the delay, which leaves half of the one-second fade.
    h.advance(0.75);
    EXPECT_NEAR(v->layer().presentationValue("opacity").number, 0.5, 1e-9);
    h.advance(0.6);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(v->layer().hasAnimations());
}

TEST(Time, AutoreverseRepeatNeverCompletesAndRemovalReportsUnfinished)
{
    uiharness::UiHarness h;
    auto v = make<View>(Rect{0, 0, 10, 10});
    h.showView(v);
    int calls = 0;
    bool finished = true;
    AnimationOptions o;
    o.curve = TimingCurve::Linear;
    o.autoreverse = true;
    o.repeat = true;
    View::animate(1.0, 0, o, [&] { v->setAlpha(0); }, [&](bool f) {
        ++calls;
        finished = f;
    });
    // The first second fades out to 0 and the next half second comes halfway back.
    h.advance(1.5);
    EXPECT_NEAR(v->layer().presentationValue("opacity").number, 0.5, 1e-9) << "on the way back";
    h.advance(100);
    EXPECT_EQ(calls, 0);
    v->layer().removeAllAnimations();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(finished);
}

TEST(Time, ExplicitAnimationsWithRepeatCountAndKeyFrames)
{
    uiharness::UiHarness h;
    auto layer = std::make_shared<ShapeLayer>();
    int done = 0;
    Animation a;
    a.keyPath = "strokeEnd";
    a.from = 0.0;
    a.to = 1.0;
    a.duration = 2;
    a.curve = TimingCurve::Linear;
    a.repeatCount = 2;
    a.completion = [&](bool f) { done += f; };
    layer->addAnimation(a, "grow");
    // Two runs of 2 seconds each: at 3 the second run is halfway, and at 4.1 both are over.
    h.advance(3);
    EXPECT_NEAR(layer->presentationValue("strokeEnd").number, 0.5, 1e-9);
    h.advance(1.1);
    EXPECT_EQ(done, 1);
    Animation k;
    k.keyPath = "transform.scale";
    k.values = {1.0, 1.5, 1.0};
    k.keyTimes = {0, 0.2, 1};
    k.duration = 1;
    k.curve = TimingCurve::Linear;
    layer->addAnimation(k, "pulse");
    // This lands exactly on the second key time, so the scale must be the second value, 1.5.
    h.advance(0.2);
    EXPECT_NEAR(layer->presentationValue("transform").transform.m[0][0], 1.5, 1e-9);
}

TEST(Time, AnimationsWithNothingToAnimateCompleteAtOnce)
{
    uiharness::UiHarness h;
    bool done = false;
    View::animate(5, [] {}, [&](bool f) { done = f; });
    h.settle();
    EXPECT_TRUE(done);
}
