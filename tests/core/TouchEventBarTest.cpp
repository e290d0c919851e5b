// The touch bar's hold gesture over a small made-up world: one other player's ped
// standing under the screen rectangle (250, 150)-(350, 250), the local ped elsewhere.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/core/EventDispatcher.h"
#include "src/core/Timer.h"
#include "src/core/TouchEventBar.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/ios.h"

namespace {

// Supplies addresses to pass off as peds. FakeWorld only compares the pointers and never reads
// through them, so CPed's layout does not matter to it.
struct BarTestPed {
    int id;
};

CPed* AsPed(BarTestPed& p) { return reinterpret_cast<CPed*>(&p); }

// Answers the bar's questions about the world from plain public fields, so a test changes a
// condition by setting a field. Touch ends and ring drawing are recorded instead of carried out.
// Assigning FakeWorld() restores the defaults in place, which keeps valid both the pointer held as
// the bar's services and the addresses of the two peds.
class FakeWorld : public TouchEventBarServices {
public:
    BarTestPed local{1};
    BarTestPed other{2};
    bool hasLocal = true;
    bool localInVehicle = false;
    bool otherIsPlayer = true;
    bool otherVisible = true;
    bool sightClear = true;
    std::vector<int> widgetTouchEnds;
    // Counts the net player id queries, which the tests take as the sign that the hold's action
    // goes out.
    int actionLookups = 0;
    struct Ring {
        uint32_t colour;
        float x, y, size, start, end;
    };
    std::vector<Ring> rings;

    CPed* LocalPed() override { return hasLocal ? AsPed(local) : nullptr; }
    bool IsInVehicle(CPed* ped) override { return ped == AsPed(local) && localInVehicle; }
    CVector CameraPosition() override { return CVector(0.0f, 0.0f, 0.0f); }
    int32_t FindPedsInRange(const CVector&, float radius, CPed** out, int32_t maximum) override
    {
        EXPECT_EQ(radius, 30.0f);
        EXPECT_EQ(maximum, 255);
        // The local ped is reported too, but its box covers only pixels 0..100 both ways, so a
        // touch at (300, 200) does not fall on it.
        out[0] = AsPed(local);
        out[1] = AsPed(other);
        return 2;
    }
    bool IsPlayerPed(CPed* ped) override { return ped != AsPed(other) || otherIsPlayer; }
    bool IsVisible(CPed*) override { return otherVisible; }
    CVector PedPosition(CPed*) override { return CVector(0.0f, 10.0f, 0.0f); }
    // World x, y are screen pixels in this world: the box spans 250..350 by 150..250.
    int32_t BoundingCorners(CPed* ped, CVector (&out)[8]) override
    {
        const float x0 = ped == AsPed(other) ? 250.0f : 0.0f;
        const float y0 = ped == AsPed(other) ? 150.0f : 0.0f;
        // The bits of i pick the corner: bit 0 adds the width, bit 1 the depth and bit 2 the
        // height. For the other ped, i = 3 gives (350, 250, 0).
        for (int i = 0; i < 8; ++i)
            out[i] = CVector(x0 + ((i & 1) ? 100.0f : 0.0f), y0 + ((i & 2) ? 100.0f : 0.0f), (i & 4) ? 2.0f : 0.0f);
        return 8;
    }
    bool ProjectToScreen(const CVector& world, CVector& screen) override
    {
        // Height is dropped, so the eight corners land on four screen points.
        screen = CVector(world.x, world.y, 1.0f);
        return true;
    }
    bool IsLineOfSightClear(const CVector&, const CVector&) override { return sightClear; }
    bool BonePosition(CPed*, int32_t bone, CVector& out) override
    {
        EXPECT_EQ(bone, 5);
        out = CVector(300.0f, 200.0f, 0.0f);
        return true;
    }
    bool NetPlayerIdOfPed(CPed* ped, uint16_t& id) override
    {
        ++actionLookups;
        id = ped == AsPed(other) ? 42 : 0;
        return ped == AsPed(other);
    }
    void WidgetsOnTouchEnded(int32_t slot) override { widgetTouchEnds.push_back(slot); }
    // No scaling, so the ring test can work with the unscaled sizes.
    float HudScaledHeight(float v) override { return v; }
    void DrawRingSegment(uint32_t colour, void*, float x, float y, float size, float start, float end) override
    {
        rings.push_back({colour, x, y, size, start, end});
    }
};

class TouchEventBarTest : public ::testing::Test {
protected:
    // Some tests also call this by hand after TearDown, between table cases. The touch slots and
    // the event queue outlast a test, so they are cleared before the bar is reset. The member now
    // is not rewound, so the clock carries on from the last case.
    void SetUp() override
    {
        EventQueue_Init();
        for (int frame = 0; frame < 64; ++frame)
            Skel_UpdateTouchState();
        Skel_ResetTouches();
        TouchEventBar_SetServices(&world);
        CTimer::SetTimeInMilliseconds(now);
        TouchEventBar::Reset();
    }
    void TearDown() override
    {
        // The bar is reset while its services are still installed. They are then removed, because
        // the world they point to dies with the fixture.
        TouchEventBar::Reset();
        TouchEventBar_SetServices(nullptr);
        // Posting only queues the lifts; they take effect through the drain and the slot updates
        // that follow.
        for (int slot = 0; slot < kSkelMaxTouches; ++slot)
            Skel_PostMultiTouch(kTouchNotTouching, slot, 0, 0, 0, 0, 0, 0);
        EventQueue_Drain();
        for (int frame = 0; frame < 8; ++frame)
            Skel_UpdateTouchState();
        Skel_ResetTouches();
        CTimer::SetTimeInMilliseconds(0);
    }
    // One frame of ms: the app's touch events, the slots, then the bar.
    void Frame(uint32_t ms = 50)
    {
        now += ms;
        CTimer::SetTimeInMilliseconds(now);
        // The order matters: draining delivers the posted touches, the update brings the slots up
        // to date, and the bar then reads them. A touch posted just before Frame() is therefore
        // seen in that same frame.
        EventQueue_Drain();
        Skel_UpdateTouchState();
        TouchEventBar::Process();
    }
    void Press(int x, int y) { Skel_PostMultiTouch(kTouchPressed, 0, x, y, 0, 0, 0, 0); }
    void Move(int x, int y) { Skel_PostMultiTouch(kTouchMoved, 0, x, y, 0, 0, 0, 0); }
    // Press on the ped and hold until it is selected (the search runs after 100 ms).
    void PressAndSelect()
    {
        Press(300, 200);
        Frame();  // the press is seen, the start is stored
        Frame(60);
        Frame(60);  // 120 ms: the ped is found
        // ASSERT macros need a function that returns void, so the helper checks the ped here and
        // does not return it.
        ASSERT_EQ(TouchEventBar::SelectedPed(), AsPed(world.other));
    }

    FakeWorld world;
    // Handed to CTimer directly, with no CTimer::Update, so the bar sees exactly these times and
    // no frame cap applies.
    uint32_t now = 100000;
};

TEST_F(TouchEventBarTest, HoldingOnAPlayerSelectsHimClaimsTheFingerAndSendsOnce)
{
    Press(300, 200);
    Frame();
    EXPECT_EQ(TouchEventBar::TrackedSlot(), 0);
    Frame(60);
    EXPECT_EQ(TouchEventBar::SelectedPed(), nullptr);  // 60 ms: too early to search
    Frame(60);
    EXPECT_EQ(TouchEventBar::SelectedPed(), AsPed(world.other));
    // On selection the widgets are told that slot 0 has ended, and the slot is marked as handled.
    EXPECT_EQ(world.widgetTouchEnds, std::vector<int>{0});
    EXPECT_TRUE(Skel_IsTouchHandled(0));

    Frame(300);  // 420 ms after the start
    EXPECT_EQ(world.actionLookups, 0);
    Frame(100);  // 520 ms
    // The action goes out somewhere between 420 and 520 ms, in keeping with the ring, which fills
    // in 500 ms. Sending it also drops the selection and the tracked slot.
    EXPECT_EQ(world.actionLookups, 1);
    EXPECT_EQ(TouchEventBar::SelectedPed(), nullptr);
    EXPECT_EQ(TouchEventBar::TrackedSlot(), -1);
    EXPECT_FALSE(Skel_IsTouchHandled(0));  // the claim is released with the reset
    // The finger stays down: it is picked up again but no second action goes out until
    // a new hold has run its course.
    Frame(60);
    Frame(60);
    // Only 120 ms have passed since the reset, too little for another full hold.
    EXPECT_EQ(world.actionLookups, 1);
}

TEST_F(TouchEventBarTest, DriftBeyondTwelvePixelsCancelsTheHold)
{
    struct Case {
        const char* name;
        int dx, dy;
        bool keeps;
    };
    // The limit is inclusive and applies to each axis separately: 12 pixels both up and left is
    // about 17 along the diagonal and still keeps the hold.
    const Case cases[] = {
        {"12 pixels right", 12, 0, true},
        {"12 pixels up and left", -12, -12, true},
        {"13 pixels right", 13, 0, false},
        {"13 pixels down", 0, 13, false},
        {"13 pixels left", -13, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PressAndSelect();
        Move(300 + c.dx, 200 + c.dy);
        Frame(100);
        EXPECT_EQ(TouchEventBar::SelectedPed() != nullptr, c.keeps);
        EXPECT_EQ(Skel_IsTouchHandled(0), c.keeps);
        // This brings the hold to 620 ms, past the point of sending, so a kept hold must have sent
        // once and a cancelled one not at all.
        Frame(400);
        EXPECT_EQ(world.actionLookups, c.keeps ? 1 : 0);
        // Lift the finger and start afresh.
        Skel_PostMultiTouch(kTouchNotTouching, 0, 0, 0, 0, 0, 0, 0);
        // The lift has to pass through the queue and the slots before the reset, so that the next
        // case's press begins a new hold.
        Frame();
        Frame();
        TouchEventBar::Reset();
        // This loop keeps the same world, so the count is cleared by hand.
        world.actionLookups = 0;
    }
}

TEST_F(TouchEventBarTest, EachCancelRuleResetsTheSelection)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the world comes
        // in as an argument.
        void (*cancel)(FakeWorld&);
    };
    const Case cases[] = {
        {"a second finger comes down",
         [](FakeWorld&) { Skel_PostMultiTouch(kTouchPressed, 1, 300, 200, 500, 400, 0, 0); }},
        {"the local ped gets into a vehicle", [](FakeWorld& w) { w.localInVehicle = true; }},
        {"the local ped is gone", [](FakeWorld& w) { w.hasLocal = false; }},
        {"the finger goes up", [](FakeWorld&) { Skel_PostMultiTouch(kTouchNotTouching, 0, 0, 0, 0, 0, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PressAndSelect();
        c.cancel(world);
        Frame();
        Frame();
        EXPECT_EQ(TouchEventBar::SelectedPed(), nullptr);
        EXPECT_FALSE(Skel_IsTouchHandled(0));
        // Undoes the case's change. TearDown and SetUp then lift the fingers and clear the bar for
        // the next row.
        world = FakeWorld();
        TearDown();
        SetUp();
    }
}

TEST_F(TouchEventBarTest, NoSelectionWithoutAVisiblePlayerInClearSightUnderTheFinger)
{
    struct Case {
        const char* name;
        int x, y;
        void (*change)(FakeWorld&);
    };
    // Each row breaks one condition. The first leaves the world alone and touches x = 360, 10
    // pixels beyond the box's right edge at 350.
    const Case cases[] = {
        {"beside the ped", 360, 200, [](FakeWorld&) {}},
        {"not a player", 300, 200, [](FakeWorld& w) { w.otherIsPlayer = false; }},
        {"not visible", 300, 200, [](FakeWorld& w) { w.otherVisible = false; }},
        {"sight blocked", 300, 200, [](FakeWorld& w) { w.sightClear = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(world);
        Press(c.x, c.y);
        Frame();
        // 120 ms after the stored start is late enough for the search to run, so a missing
        // selection means the ped was refused.
        Frame(120);
        EXPECT_EQ(TouchEventBar::SelectedPed(), nullptr);
        EXPECT_FALSE(Skel_IsTouchHandled(0));
        // Without a selection the finger is not taken from the widgets.
        EXPECT_TRUE(world.widgetTouchEnds.empty());
        world = FakeWorld();
        TearDown();
        SetUp();
    }
}

TEST_F(TouchEventBarTest, AControlTakingTheTrackedFingerCancelsAtOnce)
{
    TouchEventBar::Init();
    ASSERT_TRUE(TouchEventBar::IsSubscribed());
    PressAndSelect();
    // Another finger's event and another kind leave the hold alone.
    util::evt::Dispatcher::Instance()->Raise(util::evt::TouchEvent(0, 1));
    util::evt::Dispatcher::Instance()->Raise(util::evt::TouchEvent(1, 0));
    EXPECT_EQ(TouchEventBar::SelectedPed(), AsPed(world.other));
    // The cancel happens inside Raise, since no Frame() runs before the checks.
    util::evt::Dispatcher::Instance()->Raise(util::evt::TouchEvent(0, 0));
    EXPECT_EQ(TouchEventBar::SelectedPed(), nullptr);
    EXPECT_EQ(TouchEventBar::TrackedSlot(), -1);
    EXPECT_FALSE(Skel_IsTouchHandled(0));

    // A second Init replaces the subscription rather than adding one.
    const int32_t subscribers = util::evt::Dispatcher::Instance()->SubscriberCount<util::evt::TouchEvent>();
    TouchEventBar::Init();
    EXPECT_EQ(util::evt::Dispatcher::Instance()->SubscriberCount<util::evt::TouchEvent>(), subscribers);
}

TEST_F(TouchEventBarTest, RemovingTheSelectedPedCancels)
{
    PressAndSelect();
    BarTestPed stranger{3};
    TouchEventBar::OnPedRemoved(AsPed(stranger));
    EXPECT_EQ(TouchEventBar::SelectedPed(), AsPed(world.other));
    // Without this the bar would go on holding a pointer to a ped that no longer exists.
    TouchEventBar::OnPedRemoved(AsPed(world.other));
    EXPECT_EQ(TouchEventBar::SelectedPed(), nullptr);
}

TEST_F(TouchEventBarTest, RingFillsFromTheTopOverHalfASecond)
{
    TouchEventBar::Draw();
    EXPECT_TRUE(world.rings.empty());  // nothing selected
    PressAndSelect();
    // The hold started at the press's frame; 120 + 130 ms = 250 ms later the ring is half full.
    now += 130;
    CTimer::SetTimeInMilliseconds(now);
    // Only the clock has moved and Process has not run, so Draw must work out the filled part from
    // the current time.
    TouchEventBar::Draw();
    // The full circle is drawn first and the filled part over it.
    ASSERT_EQ(world.rings.size(), 2u);
    EXPECT_EQ(world.rings[0].colour, 0xFF323246u);
    EXPECT_EQ(world.rings[0].start, 0.0f);
    EXPECT_EQ(world.rings[0].end, 360.0f);
    EXPECT_EQ(world.rings[1].colour, 0xFF1432BEu);
    EXPECT_EQ(world.rings[1].start, 270.0f);
    // 250 of 500 ms is half a turn: 180 degrees on from the start at 270, which is the top.
    EXPECT_FLOAT_EQ(world.rings[1].end, 270.0f + 180.0f);
    // The camera at the origin is d away from the head: raised by 0.5 + d x 0.0475 (the
    // projection here drops z) and sized 20 x 0.95^d, moved up by half of it plus 10.
    const float d = std::sqrt(300.0f * 300.0f + 200.0f * 200.0f);
    // d is about 360.6 here, which makes the size almost 0 and puts y at about 190.
    const float size = 20.0f * std::pow(0.95f, d);
    EXPECT_FLOAT_EQ(world.rings[0].size, size);
    EXPECT_FLOAT_EQ(world.rings[0].x, 300.0f);
    EXPECT_FLOAT_EQ(world.rings[0].y, 200.0f - size / 2.0f - 10.0f);
}

}  // namespace
