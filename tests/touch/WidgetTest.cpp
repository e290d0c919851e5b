// The widget base: claiming fingers, taps and double taps, holding still, drags,
// pinches, stealing, fades and the editor's drag and rescale.

#include <cmath>
#include <memory>
#include <vector>

#include "tests/touch/TouchTestSupport.h"

namespace {

// Drives plain CWidget objects through touch frames and checks what they report and who owns the
// finger. Make builds a widget that the test owns; Down, Move and Up set the fingers, and Frame
// updates the listed widgets and then advances the clock by the given milliseconds. A change of
// finger therefore shows only after the next Frame, and time passed to one Frame is seen by the
// one after it. Fades and the layout editor run apart from this, through Draw and ProcessTouch.
class WidgetBase : public TouchFixture {
protected:
    std::unique_ptr<CWidget> Make(float x, float y, float w, float h)
    {
        return std::make_unique<CWidget>(nullptr, CVector2D(x, y), CVector2D(w, h), 1.0f);
    }
    struct TapResult {
        bool doubleTapped;
        int32_t tapCount;
    };
    // A finger held pressMs, lifted, and the widget left idle gapMs before the next.
    TapResult Tap(CWidget* w, uint32_t pressMs, uint32_t gapMs)
    {
        Down(0, 150, 150);
        Frame({w}, pressMs);
        Up(0);
        // No time passes here, so the release is seen exactly pressMs after the landing.
        Frame({w}, 0);
        // Read before the idle frame below, which clears the double tap.
        const TapResult result{w->IsDoubleTapped(), w->tapCount};
        Frame({w}, gapMs);
        return result;
    }
};

TEST_F(WidgetBase, TapsCountTowardsADoubleTapOnlyWhenQuickAndClose)
{
    // The spacing counts from the earlier release, not from its press: after a 500 ms press the
    // second press starts 600 ms after the first and still doubles, while the last case fails with
    // 520 ms between presses but 420 ms after the release. A press over 500 ms sets the count to
    // 0; a late tap starts again at 1.
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> taps;  // press ms, gap ms after
        std::vector<bool> doubles;
        std::vector<int32_t> counts;
    } cases[] = {
        {"two quick taps", {{100, 100}, {100, 100}}, {false, true}, {1, 2}},
        {"a third tap is not double", {{100, 100}, {100, 100}, {100, 100}}, {false, true, false}, {1, 2, 3}},
        {"a long press resets", {{501, 100}, {100, 100}}, {false, false}, {0, 1}},
        {"a press of 500 ms still taps", {{500, 100}, {100, 100}}, {false, true}, {1, 2}},
        {"taps too far apart", {{100, 420}, {100, 100}}, {false, false}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = Make(100, 100, 100, 100);
        Frame({w.get()}, 1000);  // the first release stamp lies long before
        for (size_t i = 0; i < c.taps.size(); ++i) {
            const TapResult r = Tap(w.get(), c.taps[i].first, c.taps[i].second);
            EXPECT_EQ(r.doubleTapped, c.doubles[i]) << "tap " << i;
            EXPECT_EQ(r.tapCount, c.counts[i]) << "tap " << i;
        }
        EXPECT_FALSE(w->IsDoubleTapped()) << "only on the release frame";
    }
}

TEST_F(WidgetBase, HeldStillAfter501MsWithinTwoPixels)
{
    // Both limits are strict: 500 ms is not yet long enough, and 2 px on either axis is already
    // too far, so (1, -1) passes and (2, 0) does not.
    struct Case {
        uint32_t heldMs;
        int dx, dy;
        bool still;
    } cases[] = {{500, 0, 0, false}, {501, 0, 0, true}, {501, 1, -1, true}, {501, 2, 0, false}, {900, 0, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.heldMs << " ms, moved " << c.dx << "," << c.dy);
        auto w = Make(100, 100, 100, 100);
        Down(0, 150, 150);
        Frame({w.get()}, c.heldMs);
        if (c.dx || c.dy)
            Move(0, 150 + c.dx, 150 + c.dy);
        // A frame of 0 ms lets the widget see the move and the elapsed time without adding to
        // heldMs.
        Frame({w.get()}, 0);
        EXPECT_EQ(w->IsHeldStill(), c.still);
        Up(0);
        Frame({w.get()});
        Frame({w.get()});
    }
}

TEST_F(WidgetBase, DragDeltaNeedsMovementOnBothAxes)
{
    struct Case {
        int dx, dy;
        bool given;
    } cases[] = {{30, 0, false}, {0, -30, false}, {30, -20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        auto w = Make(100, 100, 200, 200);
        Down(0, 150, 150);
        Frame({w.get()});
        Move(0, 150 + c.dx, 150 + c.dy);
        Frame({w.get()});
        // The -1 values mark the output, so a refused call can be seen to leave it alone.
        CVector2D d(-1.0f, -1.0f);
        EXPECT_EQ(w->GetDragDelta(&d), c.given);
        if (c.given) {
            EXPECT_EQ(d.x, float(c.dx));
            EXPECT_EQ(d.y, float(c.dy));
        } else {
            EXPECT_EQ(d.x, -1.0f) << "left unwritten";
        }
        Up(0);
        Frame({w.get()});
        Frame({w.get()});
    }
}

TEST_F(WidgetBase, SecondFingerPinchesFromZero)
{
    // The widget covers the whole screen so that both fingers land on it.
    auto w = Make(0, 0, 1280, 720);
    Down(0, 300, 300);
    Frame({w.get()});
    EXPECT_EQ(w->GetTouchCount(), 1);
    Down(1, 400, 300);
    Frame({w.get()});
    EXPECT_EQ(w->GetTouchCount(), 2);
    EXPECT_EQ(w->GetValue(), 0.0f) << "the first frame of the second finger";
    Move(1, 460, 300);
    Frame({w.get()});
    // 60 px apart more, in units of 200 reference rows of a 720-pixel-high screen.
    EXPECT_FLOAT_EQ(w->GetValue(), 60.0f / 300.0f);
    // The value is the change since the previous frame, not since the pinch began: the distance
    // goes from 160 to 130, giving -30, although it is still 30 above the initial 100.
    Move(1, 430, 300);
    Frame({w.get()});
    EXPECT_FLOAT_EQ(w->GetValue(), -30.0f / 300.0f);
    Up(1);
    Frame({w.get()});
    EXPECT_EQ(w->GetTouchCount(), 1);
    EXPECT_FALSE(Skel_IsTouchHandled(1)) << "the second finger is handed back";
}

TEST_F(WidgetBase, OverlappingWidgetsGiveTheFingerToTheFirstUnlessTheOtherSteals)
{
    for (bool steals : {false, true}) {
        SCOPED_TRACE(steals ? "second steals" : "plain");
        // The two overlap from x 150 to 200, so the finger at 170 lies in both.
        auto first = Make(100, 100, 100, 100), second = Make(150, 100, 100, 100);
        second->stealsTouch = steals;
        Down(0, 170, 150);
        Frame({first.get(), second.get()});
        // A steal completes within one frame: the first widget is back to idle without passing
        // through released, and the finger stays handled because it only changes owner.
        EXPECT_EQ(first->touch, steals ? -1 : 0);
        EXPECT_EQ(first->state, steals ? kWidgetIdle : kWidgetHeld);
        EXPECT_EQ(second->touch, steals ? 0 : -1);
        EXPECT_TRUE(Skel_IsTouchHandled(0));
        Up(0);
        Frame({first.get(), second.get()});
        Frame({first.get(), second.get()});
        EXPECT_FALSE(Skel_IsTouchHandled(0));
    }
}

TEST_F(WidgetBase, FingerSlidingOffReleasesAndTheNextWidgetTakesItInTheSameFrame)
{
    auto left = Make(100, 100, 100, 100), right = Make(250, 100, 100, 100);
    Down(0, 150, 150);
    Frame({left.get(), right.get()});
    Move(0, 300, 150);
    // Left is listed first and lets go of the finger before right looks for one; x 300 lies inside
    // right, which spans 250 to 350.
    Frame({left.get(), right.get()});
    EXPECT_EQ(left->state, kWidgetReleased);
    EXPECT_EQ(right->state, kWidgetHeld);
    EXPECT_EQ(right->touch, 0);

    // A finger kept outside stays claimed until it lifts.
    auto kept = Make(100, 300, 100, 100);
    kept->keepWhileOutside = true;
    // Finger 1 is used because finger 0 is still down and held by the right widget.
    Down(1, 150, 350);
    Frame({kept.get()});
    Move(1, 600, 600);
    Frame({kept.get()});
    EXPECT_EQ(kept->state, kWidgetHeld);
    Up(1);
    Frame({kept.get()});
    EXPECT_EQ(kept->state, kWidgetReleased);
}

TEST_F(WidgetBase, DisablingHandsTheFingerBackAndFadesOutOverAFifthOfASecond)
{
    auto w = Make(100, 100, 100, 100);
    Down(0, 150, 150);
    Frame({w.get()});
    w->SetEnabled(false);
    Frame({w.get()});
    EXPECT_EQ(w->state, kWidgetIdle);
    EXPECT_FALSE(Skel_IsTouchHandled(0));

    // 25 alpha units a time step (1/50 s): 255 runs out in 11 frames of 20 ms.
    EXPECT_EQ(w->fade, 255);
    int frames = 0;
    while (w->fade != 0 && frames < 100) {
        w->Draw();
        ++frames;
    }
    EXPECT_EQ(frames, 11);

    // Switched on again halfway through a fade-out, it fades in from where it was.
    w->SetEnabled(true);
    // A fade-in starts at 1 because 0 means that no fade is running; it counts up and returns to 0
    // when done.
    EXPECT_EQ(w->fade, 1);
    while (w->fade != 0)
        w->Draw();
    w->SetEnabled(false);
    for (int i = 0; i < 4; ++i)
        w->Draw();
    // Four draws take 255 down to 155. Enabling keeps that value and only turns the direction, so
    // the next draw gives 180 with no jump in brightness.
    EXPECT_EQ(w->fade, 155);
    w->SetEnabled(true);
    EXPECT_EQ(w->fade, 155);
    w->Draw();
    EXPECT_EQ(w->fade, 180);
}

TEST_F(WidgetBase, EditorTapsCycleTheScaleAndDragsStayOnScreen)
{
    auto w = Make(100, 100, 100, 50);
    // Taps without moving: the editor runs after each update.
    std::vector<float> scales;
    for (int i = 0; i < 5; ++i) {
        Down(0, 120, 110);
        Frame({w.get()});
        EXPECT_TRUE(w->ProcessTouch());
        Up(0);
        Frame({w.get()});
        // The scale changes on the release, when ProcessTouch already returns false.
        EXPECT_FALSE(w->ProcessTouch());
        // Repeated steps of 0.2 are not exact in float, so the scale is rounded to one decimal
        // before comparing. After 1.4 it wraps to 0.6, and five taps lead back to 1.0.
        scales.push_back(std::round(w->scale * 10.0f) / 10.0f);
        Frame({w.get()});
    }
    EXPECT_EQ(scales, (std::vector<float>{1.2f, 1.4f, 0.6f, 0.8f, 1.0f}));
    EXPECT_FLOAT_EQ(w->size.x, 100.0f * w->scale);

    // The jump below puts the finger far outside the widget, and Frame runs before ProcessTouch,
    // so without this the finger would be released before the drag could follow it.
    w->keepWhileOutside = true;
    Down(0, 120, 110);
    Frame({w.get()});
    EXPECT_TRUE(w->ProcessTouch());
    // The widget follows the finger frame by frame; a jump past the edge stops there.
    Move(0, 125, 115);
    Frame({w.get()});
    EXPECT_TRUE(w->ProcessTouch());
    EXPECT_FLOAT_EQ(w->pos.x, 105.0f);
    Move(0, 1270, 715);
    Frame({w.get()});
    EXPECT_TRUE(w->ProcessTouch());
    // Following the finger by (1145, 600) would put the corner at (1250, 705); it stops at (1180,
    // 670), where the 100 x 50 widget still fits.
    EXPECT_FLOAT_EQ(w->pos.x, 1280.0f - w->size.x);
    EXPECT_FLOAT_EQ(w->pos.y, 720.0f - w->size.y);

    // The finger is still held here, so the refusal comes from movable alone.
    w->movable = false;
    EXPECT_FALSE(w->ProcessTouch());
}

TEST_F(WidgetBase, DestroyedWidgetsLeaveNoSubscription)
{
    // Counted relative to the start, as other subscribers may already exist. Each widget adds one
    // on construction and must remove it on destruction, or the dispatcher would keep an entry for
    // a dead object.
    const int32_t before = util::evt::Dispatcher::Instance()->SubscriberCount<util::evt::TouchEvent>();
    {
        auto a = Make(0, 0, 10, 10), b = Make(0, 0, 10, 10);
        EXPECT_EQ(util::evt::Dispatcher::Instance()->SubscriberCount<util::evt::TouchEvent>(), before + 2);
    }
    EXPECT_EQ(util::evt::Dispatcher::Instance()->SubscriberCount<util::evt::TouchEvent>(), before);
}

}  // namespace
