// The event dispatcher: subscription tokens, order, unsubscribing during a dispatch,
// and touches from the app reaching listeners through it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/core/EventDispatcher.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/ios.h"

namespace {

using util::evt::Dispatcher;
using util::evt::TouchEvent;

struct OtherEvent : util::evt::Event {
    int value = 0;
};

TEST(EventDispatcher, SubscribersOfOneTypeShareADelegateAndRunInSubscriptionOrder)
{
    Dispatcher dispatcher;
    std::vector<std::string> calls;
    auto first = dispatcher.Subscribe<TouchEvent>(
        [&](const TouchEvent& e) { calls.push_back("first " + std::to_string(e.kind) + "/" + std::to_string(e.touchIndex)); });
    const util::DelegateHolder* shared = dispatcher.DelegateOf<TouchEvent>();
    auto second = dispatcher.Subscribe<TouchEvent>([&](const TouchEvent& e) { calls.push_back("second " + std::to_string(e.touchIndex)); });
    EXPECT_EQ(dispatcher.DelegateOf<TouchEvent>(), shared);
    EXPECT_EQ(dispatcher.TypeCount(), 1u);

    auto other = dispatcher.Subscribe<OtherEvent>([&](const OtherEvent& e) { calls.push_back("other " + std::to_string(e.value)); });
    EXPECT_EQ(dispatcher.TypeCount(), 2u);
    EXPECT_NE(dispatcher.DelegateOf<OtherEvent>(), shared);

    dispatcher.Raise(TouchEvent(0, 2));
    OtherEvent o;
    o.value = 7;
    dispatcher.Raise(o);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 0/2", "second 2", "other 7"}));

    // Dropping a token outside a dispatch unsubscribes at once.
    first.reset();
    EXPECT_EQ(dispatcher.SubscriberCount<TouchEvent>(), 1);
    calls.clear();
    dispatcher.Raise(TouchEvent(0, 1));
    EXPECT_EQ(calls, (std::vector<std::string>{"second 1"}));
}

TEST(EventDispatcher, TokensDroppedDuringADispatchGoAfterIt)
{
    struct Case {
        const char* name;
        int dropper;                // the subscriber (0..2) that drops tokens while it runs
        std::vector<int> dropped;   // whose tokens it drops
        std::vector<int> ranFirst;  // who ran in that dispatch
        std::vector<int> ranNext;   // who runs in the next
    };
    const Case cases[] = {
        {"a subscriber drops its own token", 1, {1}, {0, 1, 2}, {0, 2}},
        {"the first drops a later one", 0, {2}, {0, 1}, {0, 1}},
        {"the last drops an earlier one", 2, {0}, {0, 1, 2}, {1, 2}},
        {"one drops every token", 1, {0, 1, 2}, {0, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dispatcher dispatcher;
        std::vector<int> ran;
        Dispatcher::Token<TouchEvent> tokens[3];
        for (int i = 0; i < 3; ++i) {
            tokens[i] = dispatcher.Subscribe<TouchEvent>([&, i](const TouchEvent&) {
                ran.push_back(i);
                if (i == c.dropper)
                    for (int d : c.dropped)
                        tokens[d].reset();
            });
        }
        dispatcher.Raise(TouchEvent(0, 0));
        EXPECT_EQ(ran, c.ranFirst);
        // The dead nodes are gone once the dispatch ended.
        EXPECT_EQ(dispatcher.SubscriberCount<TouchEvent>(), static_cast<int32_t>(3 - c.dropped.size()));
        ran.clear();
        dispatcher.Raise(TouchEvent(0, 0));
        EXPECT_EQ(ran, c.ranNext);
    }
}

TEST(EventDispatcher, ASubscriptionMadeDuringADispatchRunsFromTheNextOne)
{
    Dispatcher dispatcher;
    std::vector<std::string> calls;
    Dispatcher::Token<TouchEvent> late;
    auto first = dispatcher.Subscribe<TouchEvent>([&](const TouchEvent&) {
        calls.push_back("first");
        if (!late)
            late = dispatcher.Subscribe<TouchEvent>([&](const TouchEvent&) { calls.push_back("late"); });
    });
    dispatcher.Raise(TouchEvent(0, 0));
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    dispatcher.Raise(TouchEvent(0, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(EventDispatcher, TokensOutlivingTheDispatcherReleaseSafely)
{
    auto dispatcher = std::make_unique<Dispatcher>();
    int calls = 0;
    auto kept = dispatcher->Subscribe<TouchEvent>([&](const TouchEvent&) { ++calls; });
    auto alsoKept = dispatcher->Subscribe<OtherEvent>([&](const OtherEvent&) { ++calls; });
    dispatcher->Raise(TouchEvent(0, 0));
    dispatcher.reset();
    // Releasing must not reach the freed delegates (the sanitizer build checks the memory).
    kept.reset();
    alsoKept.reset();
    EXPECT_EQ(calls, 1);
}

// A touch control as the on-screen widgets behave: it takes an unclaimed finger that
// comes down inside its area and tells everyone through the dispatcher.
class ButtonWidget : public util::evt::Listener {
public:
    ButtonWidget(int left, int top, int right, int bottom) : l(left), t(top), r(right), b(bottom) {}
    void Process()
    {
        for (int slot = 0; slot < kSkelMaxTouches; ++slot) {
            int x = 0, y = 0;
            Skel_GetTouch(slot, &x, &y);
            if (Skel_GetTouchState(slot) != kTouchPressed || Skel_IsTouchHandled(slot) || x < l || x > r || y < t ||
                y > b)
                continue;
            Skel_SetTouchHandled(slot);
            Dispatcher::Instance()->Raise(TouchEvent(TouchEvent::kTouchTaken, slot));
        }
    }

private:
    int l, t, r, b;
};

// A listener that keeps its subscription in the listener base and can let go of it
// from inside its own handler.
class CountingListener : public util::evt::Listener {
public:
    explicit CountingListener(bool dropOnFirst) : drop(dropOnFirst)
    {
        KeepSubscription(Dispatcher::Instance()->Subscribe<TouchEvent>([this](const TouchEvent& e) {
            slots.push_back(e.touchIndex);
            if (drop)
                DropSubscriptions();
        }));
    }
    std::vector<int> slots;

private:
    bool drop;
};

class TouchEventsFromTheApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        EventQueue_Init();
        for (int frame = 0; frame < 64; ++frame)
            Skel_UpdateTouchState();
        Skel_ResetTouches();
    }
    void TearDown() override
    {
        for (int slot = 0; slot < kSkelMaxTouches; ++slot)
            Skel_PostMultiTouch(kTouchNotTouching, slot, 0, 0, 0, 0, 0, 0);
        EventQueue_Drain();
        for (int frame = 0; frame < 8; ++frame)
            Skel_UpdateTouchState();
        Skel_ResetTouches();
    }
    // One frame of the game's touch handling: the app's events, the slots, the widget.
    void Frame(ButtonWidget& widget)
    {
        EventQueue_Drain();
        Skel_UpdateTouchState();
        widget.Process();
    }
};

TEST_F(TouchEventsFromTheApp, PostedTouchesReachListenersAndOneMayLeaveDuringTheDispatch)
{
    const int before = Dispatcher::Instance()->SubscriberCount<TouchEvent>();
    ButtonWidget button(100, 100, 200, 200);
    auto leaving = std::make_unique<CountingListener>(true);
    CountingListener staying(false);
    ASSERT_EQ(Dispatcher::Instance()->SubscriberCount<TouchEvent>(), before + 2);

    // Slot 0 outside the button, slot 1 inside it.
    Skel_PostMultiTouch(kTouchPressed, 0, 10, 10, 0, 0, 0, 0);
    Skel_PostMultiTouch(kTouchPressed, 1, 10, 10, 150, 160, 0, 0);
    // The second event's press of slot 1 follows a move of it: it is applied a frame later.
    Frame(button);
    Frame(button);
    EXPECT_EQ(leaving->slots, std::vector<int>{1});
    EXPECT_EQ(staying.slots, std::vector<int>{1});
    EXPECT_TRUE(Skel_IsTouchHandled(1));
    EXPECT_FALSE(Skel_IsTouchHandled(0));
    // The one that left is gone from the list once the dispatch ended.
    EXPECT_EQ(Dispatcher::Instance()->SubscriberCount<TouchEvent>(), before + 1);

    Skel_PostMultiTouch(kTouchPressed, 2, 10, 10, 150, 160, 120, 130);
    Frame(button);
    Frame(button);
    EXPECT_EQ(leaving->slots, std::vector<int>{1});
    EXPECT_EQ(staying.slots, (std::vector<int>{1, 2}));
    leaving.reset();
    EXPECT_EQ(Dispatcher::Instance()->SubscriberCount<TouchEvent>(), before + 1);
}

}  // namespace
