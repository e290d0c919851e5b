/*
 * Checks how queued touch changes turn into the position and state of three touch slots. A test
 * queues changes directly or posts them as events and drains the event queue, then runs
 * Skel_UpdateTouchState and reads the slots back. The slots, their pending changes and the event
 * queue outlive a single test, so the fixture empties them before each one. The log sink and the
 * screen size are shared in the same way, and tests that change them set them back at the end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ReEvent.h"
#include "src/skel/apple/ios.h"

namespace {

// One slot's position and state as plain values, so a single EXPECT_EQ compares all three.
struct SlotView {
    int x, y, state;
    bool operator==(const SlotView&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in SlotView's
// namespace; without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& out, const SlotView& v)
{
    return out << "{x " << v.x << ", y " << v.y << ", state " << v.state << "}";
}

SlotView Slot(int i)
{
    // Zeroed first because Skel_GetTouch leaves x and y untouched when it refuses an index.
    SlotView v{};
    Skel_GetTouch(i, &v.x, &v.y);
    v.state = Skel_GetTouchState(i);
    return v;
}

class TouchSlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EventQueue_Init();
        // Draining comes before the reset: applying leftover changes moves the slots, and the
        // reset clears the slots but not the changes still queued.
        DrainPendingChanges();
        Skel_ResetTouches();
    }
    // Applies every change still queued by earlier tests, so each test starts empty.
    static void DrainPendingChanges()
    {
        // One update applies at most one press or release to a slot, so leftovers can need
        // several; updates after the last change do nothing.
        for (int frame = 0; frame < 64; frame++)
            Skel_UpdateTouchState();
    }
};

}  // namespace

TEST_F(TouchSlotTest, SlotsStartNotTouchingAtTheOrigin)
{
    // The literal 3 in the loops and arrays of these tests rests on this count.
    EXPECT_EQ(Skel_GetMaxTouches(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Slot(i), (SlotView{0, 0, kTouchNotTouching}));
        EXPECT_FALSE(Skel_IsTouchActive(i));
        EXPECT_FALSE(Skel_IsTouchHandled(i));
    }
}

namespace {

// The length of afterUpdate also decides how many updates a case runs.
struct UpdateCase {
    const char* name;
    std::vector<TouchChange> changes;  // queued on slot 0 within one frame
    std::vector<SlotView> afterUpdate;  // slot 0 after each successive update
};

}  // namespace

TEST_F(TouchSlotTest, UpdateAppliesOnePressOrReleasePerFrameWithTheMovesThatFollowIt)
{
    // A coordinate of 0 means "unknown" to a slot, each axis on its own: after a press at 50, 60
    // the move 0, 61 gives 50, 61, and the move 51, 0 then gives 51, 61. The release at 0, 0 in
    // the second case keeps 5, 6 for the same reason.
    const std::vector<UpdateCase> cases = {
        {"press then three moves ends moved; a later release waits a frame",
         {{10, 20, kTouchPressed}, {11, 21, kTouchMoved}, {12, 22, kTouchMoved}, {13, 23, kTouchMoved},
          {13, 23, kTouchNotTouching}},
         {{13, 23, kTouchMoved}, {13, 23, kTouchNotTouching}}},
        {"press, release and press are seen in three frames",
         {{5, 6, kTouchPressed}, {0, 0, kTouchNotTouching}, {7, 8, kTouchPressed}},
         {{5, 6, kTouchPressed}, {5, 6, kTouchNotTouching}, {7, 8, kTouchPressed}}},
        {"a move on a slot that is not touching keeps it not touching but moves it",
         {{30, 40, kTouchMoved}},
         {{30, 40, kTouchNotTouching}}},
        {"a coordinate of 0 keeps the known one",
         {{50, 60, kTouchPressed}, {0, 61, kTouchMoved}, {51, 0, kTouchMoved}},
         {{51, 61, kTouchMoved}}},
        {"leading moves apply alone; the press takes its own moves along a frame later",
         {{1, 1, kTouchMoved}, {2, 2, kTouchMoved}, {3, 3, kTouchPressed}, {4, 4, kTouchMoved}},
         {{2, 2, kTouchNotTouching}, {4, 4, kTouchMoved}}},
        {"an update with nothing queued changes nothing",
         {},
         {{0, 0, kTouchNotTouching}}},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share slot 0, so each one starts over as SetUp does; otherwise a 0 coordinate
        // would keep the previous case's position.
        DrainPendingChanges();
        Skel_ResetTouches();
        // TouchChange lists x, y and then the state, while the call takes the state before the
        // coordinates.
        for (const TouchChange& change : c.changes)
            Skel_QueueTouchChange(0, change.state, change.x, change.y);
        for (size_t frame = 0; frame < c.afterUpdate.size(); frame++) {
            Skel_UpdateTouchState();
            EXPECT_EQ(Slot(0), c.afterUpdate[frame]) << "after update " << frame + 1;
        }
        EXPECT_EQ(Slot(1), (SlotView{0, 0, kTouchNotTouching}));
    }
}

// One event carries a position for each of the three slots but a single action, which goes to the
// slot at its index; the other slots are given a move to their own position.
TEST_F(TouchSlotTest, MultiTouchEventActsOnItsIndexAndMovesTheOtherSlots)
{
    // Finger 0 is already down; finger 1 goes down. Slot 2 is free and carries 0, 0.
    Skel_QueueTouchChange(0, kTouchPressed, 100, 200);
    Skel_UpdateTouchState();

    // The queue owns the event once it is posted and deletes it, so nothing here frees it.
    EventQueue_Post(new ReEvent<InputEventMultiTouch>(
        Skel_OnMultiTouch, InputEventMultiTouch{kTouchPressed, 1, {105.9f, 300.0f, 0.0f}, {201.2f, 400.0f, 0.0f}}));
    EventQueue_Drain();
    Skel_UpdateTouchState();

    EXPECT_EQ(Slot(0), (SlotView{105, 201, kTouchMoved}));  // truncated, moved
    EXPECT_EQ(Slot(1), (SlotView{300, 400, kTouchPressed}));
    EXPECT_EQ(Slot(2), (SlotView{0, 0, kTouchNotTouching}));  // a move does not wake it

    // The indices of the touching slots are written from the front. The zeroed array would satisfy
    // active[0] by itself, so the returned count is checked first.
    int active[3] = {};
    ASSERT_EQ(Skel_GetActiveTouches(active), 2);
    EXPECT_EQ(active[0], 0);
    EXPECT_EQ(active[1], 1);
}

TEST_F(TouchSlotTest, PostedTouchesReachTheSlotsThroughTheRing)
{
    // After the state and the index come x, y pairs for slots 0, 1 and 2, so 600, 440 belongs to
    // slot 2. Both posts are drained before one update, which takes the press together with the
    // move.
    Skel_PostMultiTouch(kTouchPressed, 2, 0, 0, 0, 0, 600, 440);
    Skel_PostMultiTouch(kTouchMoved, 2, 0, 0, 0, 0, 610, 450);
    EventQueue_Drain();
    Skel_UpdateTouchState();
    EXPECT_EQ(Slot(2), (SlotView{610, 450, kTouchMoved}));

    Skel_PostMultiTouch(kTouchNotTouching, 2, 0, 0, 0, 0, 0, 0);
    EventQueue_Drain();
    Skel_UpdateTouchState();
    // The finger that went up carries 0, 0: the slot keeps its last position.
    EXPECT_EQ(Slot(2), (SlotView{610, 450, kTouchNotTouching}));
}

// A pointer off the screen (a desktop mouse dragged out of the window) is held at the
// screen's edge; at the top or left edge, 0, the slot keeps its last position there.
TEST_F(TouchSlotTest, PostedTouchesOffTheScreenStayAtItsEdge)
{
    const int32_t width = SkelGlobals.width, height = SkelGlobals.height;
    SkelGlobals.width = 640;
    SkelGlobals.height = 480;
    Skel_PostMultiTouch(kTouchPressed, 0, 100, 100, 0, 0, 0, 0);
    EventQueue_Drain();
    Skel_UpdateTouchState();
    // The rows build on each other. 700, -30 is held at 639, 0, and the 0 keeps y at 100 from the
    // press; -5, 900 is held at 0, 479, and the 0 keeps x at 639 from the row before.
    const struct {
        int x, y;
        SlotView slot;
    } moves[] = {
        {700, -30, {639, 100, kTouchMoved}},
        {-5, 900, {639, 479, kTouchMoved}},
        {20, 30, {20, 30, kTouchMoved}},
    };
    for (const auto& m : moves) {
        Skel_PostMultiTouch(kTouchMoved, 0, m.x, m.y, 0, 0, 0, 0);
        EventQueue_Drain();
        Skel_UpdateTouchState();
        EXPECT_EQ(Slot(0), m.slot) << m.x << ", " << m.y;
    }
    Skel_PostMultiTouch(kTouchNotTouching, 0, 0, 0, 0, 0, 0, 0);
    EventQueue_Drain();
    Skel_UpdateTouchState();
    SkelGlobals.width = width;
    SkelGlobals.height = height;
}

// The answer is the lowest slot not marked handled, or -1 when all three are. No slot is touched
// here, so touching is not a condition: with 0 and 2 handled the result is 1.
TEST_F(TouchSlotTest, FirstUnhandledTouchSkipsClaimedSlots)
{
    struct Case {
        std::vector<int> handled;
        int expected;
    };
    const std::vector<Case> cases = {
        {{}, 0}, {{0}, 1}, {{1}, 0}, {{0, 1}, 2}, {{0, 2}, 1}, {{0, 1, 2}, -1},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; i++)
            Skel_ResetTouch(i);
        for (int i : c.handled)
            Skel_SetTouchHandled(i);
        EXPECT_EQ(Skel_GetFirstUnhandledTouch(), c.expected) << "handled count " << c.handled.size();
    }
    // The last case left all three slots handled, so this shows that resetting one slot clears its
    // own mark and no other.
    Skel_ResetTouch(1);
    EXPECT_FALSE(Skel_IsTouchHandled(1));
    EXPECT_TRUE(Skel_IsTouchHandled(0));
}

TEST_F(TouchSlotTest, ResetTouchesClearsSlotsButKeepsPendingChanges)
{
    Skel_QueueTouchChange(1, kTouchPressed, 9, 9);
    Skel_UpdateTouchState();
    Skel_SetTouchHandled(1);
    // Still pending when the reset comes. The update after the reset applies it and moves the slot
    // from 0, 0 to 8, 8, which would not happen if the reset dropped queued changes.
    Skel_QueueTouchChange(1, kTouchNotTouching, 8, 8);

    Skel_ResetTouches();
    EXPECT_EQ(Slot(1), (SlotView{0, 0, kTouchNotTouching}));
    EXPECT_FALSE(Skel_IsTouchHandled(1));

    Skel_UpdateTouchState();
    EXPECT_EQ(Slot(1), (SlotView{8, 8, kTouchNotTouching}));
}

TEST_F(TouchSlotTest, SlotIndexOutsideTheThreeIsRefused)
{
    std::vector<std::string> lines;
    // The sink lambda captures nothing, so it reaches the local vector through this static
    // pointer.
    static std::vector<std::string>* sink;
    sink = &lines;
    DebugLog_SetSink([](const char* text) { sink->emplace_back(text); });
    // A value no slot holds, so an output that was written to would show.
    int x = 77, y = 77;
    EXPECT_EQ(Skel_GetTouch(3, &x, &y), 0);
    EXPECT_EQ(x, 77);
    EXPECT_EQ(Skel_GetTouchState(-1), kTouchNotTouching);
    EXPECT_FALSE(Skel_IsTouchActive(5));
    Skel_SetTouchHandled(3);
    Skel_QueueTouchChange(3, kTouchPressed, 1, 1);
    Skel_UpdateTouchState();
    // Removed before lines goes out of scope, because the sink writes through a pointer to it.
    DebugLog_SetSink(nullptr);

    EXPECT_EQ(Skel_GetFirstUnhandledTouch(), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Slot(i), (SlotView{0, 0, kTouchNotTouching}));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("ASSERT FAILED"), std::string::npos);
}

TEST_F(TouchSlotTest, PostedTouchWithAnIndexOutsideTheThreeIsRefusedBeforeNarrowing)
{
    // Slot 0 is held down; a refused touch must leave every slot as it is.
    Skel_PostMultiTouch(kTouchPressed, 0, 100, 110, 0, 0, 0, 0);
    EventQueue_Drain();
    Skel_UpdateTouchState();
    const SlotView before[3] = {Slot(0), Slot(1), Slot(2)};
    ASSERT_EQ(before[0], (SlotView{100, 110, kTouchPressed}));

    std::vector<std::string> lines;
    static std::vector<std::string>* sink;
    sink = &lines;
    DebugLog_SetSink([](const char* text) { sink->emplace_back(text); });
    // 256 and 259 narrow to 0 and 3 as a byte; -256 to 0.
    for (int index : {3, 256, 259, -1, -256, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        lines.clear();
        // A release with new coordinates for every slot: if 256 were narrowed to 0 and let
        // through, slot 0 would be lifted and the others moved.
        EXPECT_EQ(Skel_PostMultiTouch(kTouchNotTouching, index, 5, 6, 7, 8, 9, 10), 0);
        ASSERT_EQ(lines.size(), 1u);
        // Searching with rfind from position 0 tests for a prefix. The line must give the index as
        // passed, 256 and not 0.
        EXPECT_EQ(lines[0].rfind("[Error]: Skel_PostMultiTouch: touch index " + std::to_string(index), 0), 0u)
            << lines[0];
        EventQueue_Drain();
        Skel_UpdateTouchState();
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(Slot(i), before[i]) << "slot " << i;
    }
    DebugLog_SetSink(nullptr);
}
