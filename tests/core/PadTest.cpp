/*
 * Exercises the path from raw input to a query's answer: merging two channel states, the update of
 * a frame, the axis and button queries, and the device handlers that feed the inputs. Query tests
 * write channels straight into currentState and previousState; update tests fill an accumulator
 * (inputA, inputB, inputC) or script the touch services, then call Update. The device tests begin
 * further out: they post events, EventQueue_Drain hands them to the handlers, and UpdatePads then
 * builds the frame, in that order. The pads, mouse, keyboard, timer and bindings are shared by the
 * tests, so the fixture resets pad state and some tests put back the globals they change.
 */
#include "src/core/Pad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "src/core/ControllerConfig.h"
#include "src/core/Timer.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "tests/core/PlayerServicesTestSupport.h"

namespace {

// Gives a test two cleared pads and scripted player services. The guard is declared before the
// services, so it is built first and destroyed last, after the services object is gone.
class PadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the address is handed over. A test can therefore assign a new
        // ScriptedPlayerServices to the member and the pad code sees the new script without
        // another PlayerServices_Set.
        PlayerServices_Set(&services);
        // The flag is static. Left true by an earlier test, it would turn on the layout remaps and
        // change which channels the button queries read.
        CPad::IsGameController = false;
        CPlayerInfo::FocusPlayer = 0;
        CPlayerInfo::Players[0].Init();
        // Both pads are reset because the second one, the debug pad, is checked too. Clear(true)
        // also lifts the disabled bits, while a leftover layout or steer delay would silently
        // change later answers, so those two are set here directly.
        for (int i = 0; i < 2; ++i) {
            CPad::GetPad(i)->Clear(true);
            CPad::GetPad(i)->layout = 0;
            CPad::GetPad(i)->steerDelay = 0;
        }
    }

    CPad& Pad() { return *CPad::GetPad(0); }
    // Puts channels into this frame's state, with the previous frame's given too.
    void SetChannels(std::initializer_list<std::pair<int, int>> now,
                     std::initializer_list<std::pair<int, int>> before = {})
    {
        // Both frames are emptied first, so a channel that is not named reads 0 in each. With the
        // second list left out, a button in the first list therefore counts as newly pressed.
        Pad().currentState.Clear();
        Pad().previousState.Clear();
        for (auto [c, v] : now)
            Pad().currentState.channels[c] = static_cast<int16_t>(v);
        for (auto [c, v] : before)
            Pad().previousState.channels[c] = static_cast<int16_t>(v);
    }

    PlayerStateGuard guard;
    ScriptedPlayerServices services;
};

// Builds a state that belongs to no pad, for tests that call the merge directly. Clear comes
// before the values, so channels that are not named are 0 whatever construction leaves in them.
CPadState PadStateWith(std::initializer_list<std::pair<int, int>> channels)
{
    CPadState s;
    s.Clear();
    for (auto [c, v] : channels)
        s.channels[c] = static_cast<int16_t>(v);
    return s;
}

// ---- Merge ----

TEST(PadMerge, SticksButtonsAndConflictsFollowTheirRules)
{
    // Each case merges two states and names only the channels it cares about; the others are not
    // compared.
    struct Case {
        const char* name;
        CPadState a, b;
        std::vector<std::pair<int, int>> expected;  // channel, value
    };
    // Stick values of opposite sign give 0, not their sum: 40 and -20 do not become 20. With equal
    // signs the one further from 0 stays, so -40 and -70 give -70. A nonzero button becomes 255.
    // Direction channels 8 and 9 belong with stick channel 1, and 10 and 11 with channel 0: a
    // contradiction between them zeroes the pair and the stick together, while channel 8 with a
    // stick of -60 agrees and both stay.
    const Case cases[] = {
        {"stick opposite signs", PadStateWith({{2, 40}}), PadStateWith({{2, -20}}), {{2, 0}}},
        {"stick both positive", PadStateWith({{2, 40}}), PadStateWith({{2, 70}}), {{2, 70}}},
        {"stick both negative", PadStateWith({{3, -40}}), PadStateWith({{3, -70}}), {{3, -70}}},
        {"stick and zero", PadStateWith({{2, -5}}), PadStateWith({}), {{2, -5}}},
        {"touch button becomes 255", PadStateWith({{17, 1}}), PadStateWith({}), {{17, 255}}},
        {"buttons from either", PadStateWith({{4, 1}}), PadStateWith({{20, 9}}), {{4, 255}, {20, 255}}},
        {"direction pad from either", PadStateWith({{8, 1}}), PadStateWith({}), {{8, 255}, {9, 0}}},
        {"up and down cancel", PadStateWith({{8, 255}}), PadStateWith({{9, 255}}), {{8, 0}, {9, 0}, {1, 0}}},
        {"up against the stick down", PadStateWith({{8, 255}}), PadStateWith({{1, 60}}), {{8, 0}, {9, 0}, {1, 0}}},
        {"stick up and direction up stay", PadStateWith({{8, 255}}), PadStateWith({{1, -60}}), {{8, 255}, {1, -60}}},
        {"left and right cancel", PadStateWith({{10, 255}, {0, 50}}), PadStateWith({}), {{10, 0}, {11, 0}, {0, 0}}},
        {"wheel channels are dropped", PadStateWith({{21, 255}}), PadStateWith({{22, 255}}), {{21, 0}, {22, 0}}},
    };
    for (const Case& c : cases) {
        const CPadState r = CPadState_Merge(c.a, c.b);
        for (auto [channel, value] : c.expected)
            EXPECT_EQ(r.channels[channel], value) << c.name << ", channel " << channel;
    }
}

// ---- The per-frame update ----

TEST_F(PadTest, AccumulatorsMergeIntoTheStateAndAreCleared)
{
    // The three accumulators are merged in one Update. 40 and 70 have the same sign, so channel 2
    // ends at 70, and channel 15 comes through from inputC alone.
    Pad().inputA.channels[2] = 40;
    Pad().inputB.channels[2] = 70;
    Pad().inputC.channels[15] = 255;
    CTimer::SetTimeInMilliseconds(777);
    Pad().Update();
    EXPECT_EQ(Pad().currentState.channels[2], 70);
    EXPECT_EQ(Pad().currentState.channels[15], 255);
    // Emptying the accumulators is what lets a button go: if they kept their values, channel 15
    // would be merged in again by the next Update.
    EXPECT_FALSE(CPad::HasInput(Pad().inputA));
    EXPECT_FALSE(CPad::HasInput(Pad().inputB));
    EXPECT_FALSE(CPad::HasInput(Pad().inputC));
    // SetUp's Clear stamps lastInputTime as well, but before the timer was moved to 777, so this
    // value has to come from Update.
    EXPECT_EQ(Pad().lastInputTime, 777u);
    // With nothing new in the accumulators, the last state moves to previousState and the current
    // one falls to 0. The just-pressed queries depend on that pair of frames.
    Pad().Update();
    EXPECT_EQ(Pad().previousState.channels[15], 255);
    EXPECT_EQ(Pad().currentState.channels[15], 0);
}

TEST_F(PadTest, TouchWidgetsSetTheirChannels)
{
    // The arrangement is a function instead of data because cases script different members:
    // widgets, double taps, the control mode or the hold time.
    struct Case {
        const char* name;
        std::function<void(ScriptedPlayerServices&)> arrange;
        std::vector<std::pair<int, int>> expected;
    };
    using W = ScriptedPlayerServices::Widget;
    // The index into widgets is the widget's number, and a default W counts as in use. Some
    // results are 1 and others 255: the merge would raise a 1 in channel 17 to 255, so a 1 left
    // there shows that the touch step wrote it without passing through CPadState_Merge.
    const Case cases[] = {
        {"stick and full left together",
         [](auto& s) {
             // The stick is at 50 to the right while widget 17 asks for full left. The result is
             // -128, not the 0 that merging opposite signs would give, so widget 17 replaces the
             // stick's x, and y keeps its -30.
             s.widgets[2] = W{1, 50.0f, -30.0f};
             s.widgets[17] = W{};
         },
         {{0, -128}, {1, -30}}},
        {"full right", [](auto& s) { s.widgets[18] = W{}; }, {{0, 128}}},
        {"accelerate", [](auto& s) { s.widgets[0] = W{}; }, {{16, 255}}},
        {"camera view", [](auto& s) { s.widgets[14] = W{}; }, {{13, 255}}},
        {"brake", [](auto& s) { s.widgets[8] = W{}; }, {{14, 255}}},
        {"handbrake", [](auto& s) { s.widgets[9] = W{}; }, {{6, 255}}},
        {"control mode 2 holds channel 6", [](auto& s) { s.controlMode = 2; }, {{6, 255}}},
        {"horn on foot", [](auto& s) { s.widgets[10] = W{}; }, {{18, 1}, {19, 0}}},
        {"accelerate double tapped", [](auto& s) { s.doubleTaps[0] = true; }, {{14, 1}}},
        {"stick double tapped on foot", [](auto& s) { s.doubleTaps[2] = true; }, {{4, 1}}},
        {"enter button", [](auto& s) { s.widgets[1] = W{}; }, {{15, 1}}},
        {"fire without the weapon flag", [](auto& s) { s.widgets[5] = W{}; }, {{17, 1}, {6, 0}}},
        {"widget 6 counts its first bit only", [](auto& s) { s.widgets[6] = W{2}; }, {{17, 0}}},
        {"widget 6 first bit", [](auto& s) { s.widgets[6] = W{3}; }, {{17, 1}}},
        {"widget 7", [](auto& s) { s.widgets[7] = W{}; }, {{17, 1}}},
        {"widget 20", [](auto& s) { s.widgets[20] = W{}; }, {{17, 1}}},
        {"widget 23", [](auto& s) { s.widgets[23] = W{}; }, {{14, 1}}},
        {"widget 24", [](auto& s) { s.widgets[24] = W{}; }, {{16, 1}}},
        {"look stick", [](auto& s) { s.widgets[21] = W{1, -12.7f, 33.9f}; }, {{2, -12}, {3, 33}}},
        {"positions beyond a channel are held at its ends",
         [](auto& s) { s.widgets[21] = W{1, 1e9f, -1e9f}; }, {{2, 32767}, {3, -32768}}},
        {"a NaN position is 0", [](auto& s) { s.widgets[2] = W{1, std::nanf(""), 5.0f}; }, {{0, 0}, {1, 5}}},
        {"hold on foot looks with 19", [](auto& s) { s.holdMs = 501; }, {{19, 1}, {5, 0}}},
        {"hold not yet long enough", [](auto& s) { s.holdMs = 500; }, {{19, 0}}},
    };
    for (const Case& c : cases) {
        // A fresh script for each case keeps one case's widgets out of the next. The pad needs no
        // clearing, since Update builds currentState anew from the inputs.
        services = ScriptedPlayerServices{};
        c.arrange(services);
        Pad().Update();
        for (auto [channel, value] : c.expected)
            EXPECT_EQ(Pad().currentState.channels[channel], value) << c.name << ", channel " << channel;
    }
}

TEST_F(PadTest, TouchWidgetsFollowThePlayersVehicleAndWeapon)
{
    using W = ScriptedPlayerServices::Widget;
    // A ped with the weapon flag set moves widget 5 from channel 17 to channel 6; the table above
    // has the same widget without the flag.
    CPlayerInfo::Players[0].ped = FakePed();
    services.weaponFlag = true;
    services.widgets[5] = W{};
    Pad().Update();
    EXPECT_EQ(Pad().currentState.channels[6], 255);
    EXPECT_EQ(Pad().currentState.channels[17], 0);

    // The assignment drops the weapon flag and the widget from above, but the ped stays, since it
    // is stored in Players[0] and not in the services.
    services = ScriptedPlayerServices{};
    // In a vehicle the same inputs answer differently from on foot. Widget 10, with the
    // alternative button on, gives channel 19 instead of 18, and a double tap on the stick does
    // nothing. A hold of 600 ms, over the 500 ms limit, presses 5 and 7 together, which
    // GetLookBehind reads as looking back, where on foot it pressed 19.
    services.vehicle = FakeVehicle();
    services.alternativeButton = true;
    services.widgets[10] = W{};
    services.doubleTaps[2] = true;
    services.holdMs = 600;
    Pad().Update();
    EXPECT_EQ(Pad().currentState.channels[19], 1);
    EXPECT_EQ(Pad().currentState.channels[18], 0);
    EXPECT_EQ(Pad().currentState.channels[4], 0) << "no double-tap action in a vehicle";
    EXPECT_EQ(Pad().currentState.channels[5], 1);
    EXPECT_EQ(Pad().currentState.channels[7], 1);
}

TEST_F(PadTest, SwipeLooksLeftOrRightOnceThenDisarms)
{
    CPlayerInfo::Players[0].ped = FakePed();
    services.swipe.exists = true;
    // The frame of the new touch only arms the swipe; a direction is given in a later frame, once
    // the finger has been dragged.
    services.swipe.newTouch = true;
    Pad().Update();
    EXPECT_EQ(Pad().currentState.channels[7], 0);
    services.swipe.newTouch = false;
    // A drag of -25 is a look to the left, channel 5. The drag is still the same in the next
    // Update, but the swipe has been used up, so one gesture gives one frame of looking.
    services.swipe.dragX = -25.0f;
    Pad().Update();
    EXPECT_EQ(Pad().currentState.channels[5], 1);
    Pad().Update();
    EXPECT_EQ(Pad().currentState.channels[5], 0) << "disarmed after the swipe";

    // A tap without a drag looks right; server flags can forbid the swipe.
    services.swipe = PadSwipeWidget{true, true, 0.0f, true};
    // The tap answers in a single Update, while the drag above needed one frame to arm and another
    // to fire.
    Pad().Update();
    EXPECT_EQ(Pad().currentState.channels[7], 1);

    // Derives from the scripted services so that only the mode flags differ; with the first flag
    // set, the swipe must produce no look at all.
    struct Forbidding : ScriptedPlayerServices {
        void SwipeModeFlags(bool* first, bool* second) override
        {
            *first = true;
            *second = false;
        }
    } forbidding;
    forbidding.swipe = PadSwipeWidget{true, true, 30.0f, false};
    PlayerServices_Set(&forbidding);
    Pad().Update();
    EXPECT_EQ(Pad().currentState.channels[7], 0);
    // The local object is about to go out of scope, so the global pointer has to be moved back to
    // the fixture's services before the test returns.
    PlayerServices_Set(&services);
}

TEST_F(PadTest, WheelStepsOncePastHalfANotch)
{
    // New wheel values 0.3 then 0.9 (0 before): 0.3 accumulated, then 0.9.
    CPad::OldMouse.wheel = 0.0f;
    // The step is the new wheel value less the old one, here 0.3. That is under half a notch, so
    // no channel is pressed and the amount waits in wheelAccumulator.
    CPad::NewMouse.wheel = 0.3f;
    Pad().Update();
    EXPECT_EQ(Pad().currentState.channels[21], 0);
    EXPECT_FLOAT_EQ(Pad().wheelAccumulator, 0.3f);
    CPad::OldMouse.wheel = 0.3f;
    // 0.9 less 0.3 adds 0.6 to the waiting 0.3, which makes 0.9 and passes one half. Channel 21 is
    // pressed and the accumulator goes to 0; the rest is not carried over.
    CPad::NewMouse.wheel = 0.9f;
    Pad().Update();
    EXPECT_EQ(Pad().currentState.channels[21], 255);
    EXPECT_EQ(Pad().wheelAccumulator, 0.0f);

    CPad::OldMouse.wheel = 0.9f;
    // 0.2 less 0.9 is -0.7, past half a notch the other way, so the step comes out on channel 22.
    CPad::NewMouse.wheel = 0.2f;
    Pad().Update();
    EXPECT_EQ(Pad().currentState.channels[22], 255);
    CPad::NewMouse.wheel = 0.0f;
    Pad().wheelAccumulator = 0.4f;
    Pad().Update();
    EXPECT_EQ(Pad().wheelAccumulator, 0.0f) << "a wheel at rest forgets the partial notch";
}

TEST_F(PadTest, LookAreaDragsTheMouseAndPinchesTheWheel)
{
    using W = ScriptedPlayerServices::Widget;
    W touch{1, 100.0f, 200.0f};
    // The flag marks the first contact. That position is only remembered as the start of the drag;
    // without it the mouse would jump by the whole distance from wherever the last touch ended.
    touch.touchFlag = true;
    services.widgets[3] = touch;
    CPad::UpdateMouseFromTouch();
    EXPECT_EQ(CPad::NewMouse.x, 0.0f);

    // Movement is measured from the last position: x goes from 100 to 110 and gives 10. y goes
    // from 200 to 190 and also gives 10, because its sign is turned round.
    services.widgets[3] = W{1, 110.0f, 190.0f};
    CPad::UpdateMouseFromTouch();
    EXPECT_FLOAT_EQ(CPad::NewMouse.x, 10.0f);
    EXPECT_FLOAT_EQ(CPad::NewMouse.y, 10.0f);

    W pinch{1, 110.0f, 190.0f};
    // Two fingers switch the area from dragging to pinching, so the mouse stops moving and the
    // pinch value drives the wheel instead.
    pinch.touches = 2;
    pinch.value = 0.25f;
    services.widgets[3] = pinch;
    CPad::UpdateMouseFromTouch();
    // Each call adds 0.25 to the wheel, and OldMouse keeps the value from the call before: 0.25
    // against 0.5 after two calls. The difference between the two is the step that Update
    // accumulates.
    CPad::UpdateMouseFromTouch();
    EXPECT_FLOAT_EQ(CPad::NewMouse.wheel, 0.5f);
    EXPECT_FLOAT_EQ(CPad::OldMouse.wheel, 0.25f);
    EXPECT_EQ(CPad::NewMouse.x, 0.0f);

    // With no touch left the wheel returns to 0, the resting value at which Update forgets a
    // partial notch.
    services.widgets.clear();
    CPad::UpdateMouseFromTouch();
    EXPECT_EQ(CPad::NewMouse.wheel, 0.0f);
}

TEST_F(PadTest, ControllerInputSwitchesToTheLayoutUnlessKeyboardOrMouseSpeaks)
{
    // inputB is where the pad handler writes its buttons, so input found there marks the player as
    // using a game controller.
    Pad().inputB.channels[4] = 255;
    CPad::UpdatePads();
    EXPECT_TRUE(CPad::IsGameController);
    // UpdatePads has emptied the accumulators, so the controller button must be set again to test
    // both sources in one frame. The input in inputC then wins and turns the flag off.
    Pad().inputB.channels[4] = 255;
    Pad().inputC.channels[13] = 255;
    CPad::UpdatePads();
    EXPECT_FALSE(CPad::IsGameController);
}

// ---- Queries ----

TEST_F(PadTest, AxisQueriesPickTheLargerInputAndThePairWinsTies)
{
    // The query is a pointer to a member function, so one table can cover several axis methods
    // that share a signature.
    struct Case {
        std::vector<std::pair<int, int>> channels;
        int16_t (CPad::*query)();
        int16_t expected;
        const char* name;
    };
    // A pressed pair channel of 255 counts as 127, half of it truncated. It is compared with the
    // stick by size: -127 ties and the pair wins, so the stick needs -128 to win. The outer look
    // zone takes 85 off and scales the rest: 128 leaves 43, times 3.96875 is 170.66, cut to 170.
    // For y, 100 leaves 15, which gives 59.
    const Case cases[] = {
        {{{0, 20}, {11, 255}}, &CPad::GetSteerAxisX, 127, "pair larger"},
        {{{0, -127}, {11, 255}}, &CPad::GetSteerAxisX, 127, "tie goes to the pair"},
        {{{0, -128}, {11, 255}}, &CPad::GetSteerAxisX, -128, "stick strictly larger"},
        {{{1, 10}, {8, 255}}, &CPad::GetSteerAxisY, -127, "y pair (8, 9)"},
        {{{0, 60}}, &CPad::GetWalkAxisX, 60, "walk x"},
        {{{1, -60}}, &CPad::GetWalkAxisY, -60, "walk y"},
        {{{2, 33}, {11, 255}}, &CPad::GetRightAxisX, 33, "right x ignores the pad by default"},
        {{{0, 35}}, &CPad::GetSteerAxisXDeadZoned, 0, "dead zone"},
        {{{0, 128}}, &CPad::GetSteerAxisXDeadZoned, 127, "scaled and truncated"},
        {{{0, -128}}, &CPad::GetSteerAxisXDeadZoned, -127, "negative scaled"},
        {{{0, 10}, {10, 255}}, &CPad::GetSteerAxisXDeadZoned, -127, "pair wins"},
        {{{1, -128}}, &CPad::GetSteerAxisYDeadZoned, 127, "y negated"},
        {{{1, 0}, {8, 255}}, &CPad::GetSteerAxisYDeadZoned, 127, "y pair (9, 8)"},
        {{{2, 128}}, &CPad::GetLookAxisX, 170, "outer zone: 43 x 3.96875"},
        {{{2, 80}}, &CPad::GetLookAxisX, 0, "inside the outer zone, camera not aimed"},
        {{{2, 128}, {19, 1}}, &CPad::GetLookAxisX, 0, "stick button held: no outer zone"},
        {{{3, -100}}, &CPad::GetLookAxisY, 59, "y negated: 15 x 3.96875"},
    };
    for (const Case& c : cases) {
        // SetChannels with an empty list wipes the channels of the case before; otherwise a
        // leftover pair or stick could win the comparison.
        SetChannels({});
        for (auto [channel, value] : c.channels)
            Pad().currentState.channels[channel] = static_cast<int16_t>(value);
        EXPECT_EQ((Pad().*c.query)(), c.expected) << c.name;
    }

    // An aimed camera uses smaller dead zones that differ by axis: x loses 10 and y loses 40. From
    // 50 that leaves 40 and 10, and times 1.984375 they are 79.4 and 19.8, both truncated.
    services.playerAimedCamera = true;
    SetChannels({{2, 50}, {3, -50}});
    EXPECT_EQ(Pad().GetLookAxisX(), 79) << "40 x 1.984375";
    EXPECT_EQ(Pad().GetLookAxisY(), 19) << "10 x 1.984375";
}

TEST_F(PadTest, SteerHistoryAnswersTheDelayedEntry)
{
    Pad().steerDelay = 2;
    for (int v : {10, 20, 30}) {
        SetChannels({{0, v}});
        // The answer is ignored. The call is made so that this frame's value can enter the steer
        // history before Update shifts it by one place.
        Pad().GetSteerAxisX();
        Pad().Update();  // shifts the history
    }
    // 40 is this frame, 30 the one before and 20 two frames back, so a delay of 2 answers 20.
    SetChannels({{0, 40}});
    EXPECT_EQ(Pad().GetSteerAxisX(), 20);
}

TEST_F(PadTest, LayoutRemapsWhileAGameControllerIsUsed)
{
    // The queries return flags or 16-bit values. Wrapping them in a function that returns int lets
    // one table hold both, with true written as 1.
    struct Case {
        int layout;
        std::vector<std::pair<int, int>> now, before;
        std::function<int(CPad&)> query;
        int expected;
        const char* name;
    };
    // The layout picks which physical channel stands for a logical button. Layout 3 also makes two
    // buttons from look stick channel 3: button 14 takes the positive part and button 16 the
    // negative, each doubled, so 50 or -50 becomes 100. Its right axis reads the direction pairs,
    // and there channel 8 gives +127 on y, the opposite sign to GetSteerAxisY without a remap.
    const Case cases[] = {
        {2, {{15, 255}}, {}, [](CPad& p) { return p.GetButton6(); }, 255, "button 6 from 15"},
        {3, {{4, 255}}, {}, [](CPad& p) { return p.GetButton6(); }, 255, "button 6 from 4"},
        {1, {{6, 255}}, {}, [](CPad& p) { return p.GetButton6(); }, 255, "layout 1 keeps 6"},
        {4, {{6, 255}}, {}, [](CPad& p) { return p.GetButton6(); }, 0, "layout 4 answers 0"},
        {3, {{3, 50}}, {}, [](CPad& p) { return p.GetButton14(); }, 100, "button 14 from the look stick"},
        {3, {{3, -50}}, {}, [](CPad& p) { return p.GetButton14(); }, 0, "button 14: only the positive part"},
        {3, {{3, -50}}, {}, [](CPad& p) { return p.GetButton16(); }, 100, "button 16: the negative part"},
        {2, {{15, 255}}, {}, [](CPad& p) { return p.IsButton14Held(); }, 1, "14 held from 15"},
        {2, {{4, 255}}, {}, [](CPad& p) { return p.IsButton15JustPressed(); }, 1, "15 from 4"},
        {2, {{17, 255}}, {}, [](CPad& p) { return p.IsButton16Held(); }, 1, "16 from 17"},
        {2, {{14, 255}}, {}, [](CPad& p) { return p.IsButton16HeldB(); }, 1, "16B from 14"},
        {2, {{16, 255}}, {}, [](CPad& p) { return p.GetButton17(); }, 255, "17 from 16"},
        {3, {{6, 255}}, {}, [](CPad& p) { return p.IsButton17JustPressedB(); }, 1, "17B from 6"},
        {1, {{4, 255}}, {}, [](CPad& p) { return p.IsButton18Held(); }, 1, "18 from 4"},
        {2, {{6, 255}}, {}, [](CPad& p) { return p.IsButton18JustPressed(); }, 1, "18 from 6"},
        {3, {{18, 255}}, {}, [](CPad& p) { return p.IsButton19JustPressed(); }, 1, "19 from 18"},
        {1, {{9, 255}}, {}, [](CPad& p) { return p.IsButton13JustPressed(); }, 1, "13 from 9"},
        {1, {{9, 255}}, {}, [](CPad& p) { return p.IsButton22JustPressed(); }, 1, "22 from 9"},
        {1, {{8, 255}}, {}, [](CPad& p) { return p.IsButton13Or21JustPressed(); }, 1, "13 or 21 from 8"},
        {1, {{1, 70}}, {}, [](CPad& p) { return p.GetSteerAxisY(); }, 70, "steer y from the stick alone"},
        {1, {{1, 10}, {8, 255}}, {}, [](CPad& p) { return p.GetSteerAxisY(); }, 10, "layout 1 ignores the pair"},
        {3, {{10, 255}}, {}, [](CPad& p) { return p.GetRightAxisX(); }, -127, "right x from (10, 11)"},
        {3, {{8, 255}}, {}, [](CPad& p) { return p.GetRightAxisY(); }, 127, "right y from (9, 8)"},
        {3, {{17, 255}}, {}, [](CPad& p) { return p.IsTouchLayoutButtonJustPressed(); }, 1, "touch-layout 3"},
        {0, {{17, 255}}, {}, [](CPad& p) { return p.IsTouchLayoutButtonJustPressed(); }, 0, "touch-layout 0"},
        {1, {{4, 255}}, {{4, 255}}, [](CPad& p) { return p.IsTouchLayoutButtonJustPressed(); }, 0, "held, not new"},
    };
    // The layout number does nothing by itself; the remaps need this flag too, as the end of the
    // test checks.
    CPad::IsGameController = true;
    for (const Case& c : cases) {
        Pad().layout = static_cast<int16_t>(c.layout);
        // Both frames are emptied for each case. A channel left in previousState would make a new
        // press look held and fail the just-pressed cases.
        SetChannels({}, {});
        for (auto [channel, value] : c.now)
            Pad().currentState.channels[channel] = static_cast<int16_t>(value);
        for (auto [channel, value] : c.before)
            Pad().previousState.channels[channel] = static_cast<int16_t>(value);
        EXPECT_EQ(c.query(Pad()), c.expected) << c.name << " (layout " << c.layout << ")";
    }

    CPad::IsGameController = false;
    // With the flag off, layout 2 would take button 6 from channel 15, but the query now reads
    // channel 6 itself, which is 0.
    Pad().layout = 2;
    SetChannels({{15, 255}});
    EXPECT_EQ(Pad().GetButton6(), 0) << "without the flag the layout is not used";
    EXPECT_FALSE(Pad().IsTouchLayoutButtonJustPressed());
}

TEST_F(PadTest, ButtonQueriesReadHeldAndJustPressed)
{
    // Channel 5 alone means looking left. The empty previous frame makes it a new press as well.
    SetChannels({{5, 255}}, {});
    EXPECT_TRUE(Pad().GetLookLeft());
    EXPECT_TRUE(Pad().IsButton5JustPressed());
    EXPECT_FALSE(Pad().GetLookBehind());
    // With 5 and 7 both down the answer is looking behind, and looking left turns false, so the
    // two views exclude each other. Channel 5 was down a frame earlier and is no longer new;
    // channel 7 is.
    SetChannels({{5, 255}, {7, 255}}, {{5, 255}});
    EXPECT_TRUE(Pad().GetLookBehind());
    EXPECT_FALSE(Pad().GetLookLeft());
    EXPECT_FALSE(Pad().IsButton5JustPressed());
    EXPECT_TRUE(Pad().IsButton7JustPressed());
    EXPECT_TRUE(Pad().IsButton4Or7JustPressed());

    SetChannels({{15, 255}});
    // While this counter is above 0, button 15 reads as up although its channel holds 255.
    Pad().buttonBlockFrames = 2;
    EXPECT_FALSE(Pad().IsButton15Held());
    // The button is put in again before each Update because the accumulators are emptied every
    // time. The two calls take the block from 2 to 0, and the held button shows again.
    Pad().inputA.channels[15] = 255;
    Pad().Update();
    Pad().inputA.channels[15] = 255;
    Pad().Update();
    EXPECT_TRUE(Pad().IsButton15Held()) << "the block counts down once a frame";

    SetChannels({{17, 77}});
    // The latch keeps the channel's own value, 77, and not just whether it was down; a separate
    // flag records that something was latched.
    Pad().LatchButton17();
    EXPECT_EQ(Pad().latchedButton, 77);
    EXPECT_TRUE(Pad().latchedButtonSet);
}

TEST_F(PadTest, ADisabledPadAnswersNothingExceptItsExceptions)
{
    // The channels read below are pushed or pressed, so a 0 or false comes from the disabled bit
    // and not from idle input.
    SetChannels({{0, 128}, {1, -128}, {2, 128}, {3, 128}, {5, 255}, {6, 255}, {13, 255}, {14, 255}, {15, 255},
                 {16, 255}, {17, 255}, {18, 255}, {19, 255}, {21, 255}, {22, 255}});
    // This is the same bit that CPlayerInfo::SetControlFrozen sets on the pad.
    Pad().disabled = 0x20;
    EXPECT_EQ(Pad().GetSteerAxisX(), 0);
    EXPECT_EQ(Pad().GetSteerAxisY(), 0);
    EXPECT_EQ(Pad().GetWalkAxisX(), 0);
    EXPECT_EQ(Pad().GetRightAxisX(), 0);
    EXPECT_EQ(Pad().GetRightAxisY(), 0);
    EXPECT_EQ(Pad().GetButton6(), 0);
    EXPECT_EQ(Pad().GetButton14(), 0);
    EXPECT_EQ(Pad().GetButton16(), 0);
    EXPECT_EQ(Pad().GetButton17(), 0);
    EXPECT_FALSE(Pad().GetLookLeft());
    EXPECT_FALSE(Pad().IsButton15Held());
    EXPECT_FALSE(Pad().IsButton18Held());
    EXPECT_FALSE(Pad().IsButton19Held());
    // Latching goes through the same check: channel 17 holds 255, yet latchedButton stays 0.
    Pad().LatchButton17();
    EXPECT_EQ(Pad().latchedButton, 0);
    // The exceptions.
    EXPECT_EQ(Pad().GetSteerAxisXDeadZoned(), 127);
    // The dead-zoned steering still works while disabled, with y negated as usual: -128 becomes
    // 127.
    EXPECT_EQ(Pad().GetSteerAxisYDeadZoned(), 127);
    // On an enabled pad, holding 19 turns the outer zone off and the answer is 0, as the axis
    // table has it. On a disabled pad it still applies: 43 times 3.96875, truncated.
    EXPECT_EQ(Pad().GetLookAxisX(), 170) << "above the outer dead zone even with 19 held";
    EXPECT_TRUE(Pad().IsButton13JustPressed());
    EXPECT_TRUE(Pad().IsButton13Or21JustPressed());
    EXPECT_TRUE(Pad().IsButton22JustPressed());
    EXPECT_TRUE(Pad().IsButton14HeldRaw());
}

TEST_F(PadTest, StickEdgesFireOnceWhenLeavingTheCentre)
{
    SetChannels({{1, 0}, {0, 0}});
    // These answers are ignored. Each edge method remembers what it saw when last called, so it
    // has to look at a centred stick once before it can report leaving the centre.
    Pad().StickYJustPositive();
    Pad().StickYJustNegative();
    Pad().StickXJustPositive();
    SetChannels({{1, 20}});
    EXPECT_TRUE(Pad().StickYJustPositive());
    EXPECT_FALSE(Pad().StickYJustPositive()) << "still at 20";
    // The negative check last looked while the stick was centred, so going from 20 straight to -20
    // is an edge for it.
    SetChannels({{1, -20}});
    EXPECT_TRUE(Pad().StickYJustNegative());
    SetChannels({{1, 5}});
    // The call lets the method see the stick back near the centre, which arms it again. Without it
    // the move to 16 would follow the 20 it saw last and would not count.
    Pad().StickYJustPositive();
    SetChannels({{1, 16}});
    EXPECT_TRUE(Pad().StickYJustPositive()) << "5 counts as centred";
    SetChannels({{0, 30}});
    EXPECT_TRUE(Pad().StickXJustPositive());
}

TEST_F(PadTest, ClearZeroesStatesAndEnablesOnlyWhenAsked)
{
    Pad().currentState.channels[3] = 9;
    Pad().inputA.channels[4] = 9;
    Pad().disabled = 0x20;
    Pad().blockWord = 7;
    // The input keyboard is static, not part of one pad, yet clearing a pad wipes it too.
    CPad::InputKeyboard.words[65] = 255;
    CTimer::SetTimeInMilliseconds(4242);
    // Clear(false) empties the input but leaves the disabled bits, so controls that were frozen
    // stay frozen. Only Clear(true) lifts them.
    Pad().Clear(false);
    EXPECT_FALSE(CPad::HasInput(Pad().currentState));
    EXPECT_FALSE(CPad::HasInput(Pad().inputA));
    EXPECT_EQ(Pad().disabled, 0x20);
    EXPECT_EQ(Pad().blockWord, 0);
    EXPECT_EQ(CPad::InputKeyboard.words[65], 0);
    // The recent characters are reset to blanks, not zeros. The length is passed explicitly
    // because nothing here promises an end mark after the twelfth character.
    EXPECT_EQ(std::string(Pad().recentChars, 12), std::string(12, ' '));
    EXPECT_EQ(Pad().lastInputTime, 4242u);
    Pad().Clear(true);
    EXPECT_EQ(Pad().disabled, 0);
}

// ---- Input devices ----

TEST_F(PadTest, KeyboardHandlerWritesTheInputKeyboardByCode)
{
    // Codes 0 to 254 use the word of the same number, with lower-case letters folded to upper
    // case. Codes 1000 to 1055 are packed behind them by taking off 745, so 1000 is word 255 and
    // 1055 is word 310. Code 255 must be ignored, since word 255 belongs to 1000.
    struct Case {
        int32_t code;
        int word;  // index in the keyboard words, -1: no word
    };
    // A lower-case letter is its upper-case key.
    const Case cases[] = {{87, 87}, {'w', 'W'}, {'a', 'A'}, {'z', 'Z'}, {0, 0}, {254, 254}, {1000, 255}, {1001, 256},
                          {1055, 310}, {255, -1}, {999, -1}, {1056, -1}, {-1, -1}};
    for (const Case& c : cases) {
        memset(&CPad::InputKeyboard, 0, sizeof CPad::InputKeyboard);
        int32_t code = c.code;
        EXPECT_EQ(Skel_KeyboardHandler(SKEL_KEY_DOWN, &code), kSkelEventDone) << c.code;
        // Counting the words that are down catches a write to a wrong word, which checking the
        // expected one alone would miss.
        int down = 0;
        for (uint16_t w : CPad::InputKeyboard.words)
            down += w != 0;
        // A code without a word is still answered as done, but changes nothing. The loop must go
        // on here, because the checks below would use -1 as an index.
        if (c.word < 0) {
            EXPECT_EQ(down, 0) << c.code;
            continue;
        }
        EXPECT_EQ(CPad::InputKeyboard.words[c.word], 255) << c.code;
        EXPECT_EQ(down, 1) << c.code;
        Skel_KeyboardHandler(SKEL_KEY_UP, &code);
        EXPECT_EQ(CPad::InputKeyboard.words[c.word], 0) << c.code;
    }
    // The key code is a valid one; it is the event number 30 that the handler does not know and
    // turns away.
    int32_t code = 87;
    EXPECT_EQ(Skel_KeyboardHandler(30, &code), kSkelEventNotHandled);
}

TEST_F(PadTest, AttachedDevicesReachTheKeyboardTheMouseAndThePad)
{
    // The device table is global, so it is copied here and put back at the end. EXPECT failures do
    // not leave the function, so the last line still runs.
    const SkelGlobalsRecord saved = SkelGlobals;
    // Blank devices have no handler, which is why the first two sends are not handled. The same
    // sends succeed once Skel_AttachInputDevices has run.
    SkelGlobals.keyboard = SkelGlobals.mouse = SkelGlobals.pad = SkelInputDevice{};
    int32_t code = 'W';
    int32_t button = 3;
    EXPECT_EQ(Skel_SendToKeyboard(SKEL_KEY_DOWN, &code), kSkelEventNotHandled);
    EXPECT_EQ(Skel_SendToMouse(SKEL_MOUSE_BUTTON_DOWN, &button), kSkelEventNotHandled);
    EXPECT_EQ(Skel_RegisterInputDevice(3, Skel_KeyboardHandler), 0);
    EXPECT_EQ(Skel_AttachInputDevices(), 1);
    EXPECT_EQ(Skel_SendToKeyboard(SKEL_KEY_DOWN, &code), kSkelEventDone);
    // Plain char may be signed; the cast keeps the index from going negative for any letter.
    EXPECT_EQ(CPad::InputKeyboard.words[static_cast<unsigned char>('W')], 255);

    EXPECT_EQ(Skel_SendToMouse(SKEL_MOUSE_BUTTON_DOWN, &button), kSkelEventDone);
    EXPECT_TRUE(CPad::InputMouse.buttons[3]);
    EXPECT_EQ(Skel_SendToMouse(SKEL_MOUSE_BUTTON_UP, &button), kSkelEventDone);
    EXPECT_FALSE(CPad::InputMouse.buttons[3]);
    // Buttons 1 to 7 exist. The numbers 0, 8 and -1 are answered as done but must not write past
    // the button array, so the whole mouse record is compared byte for byte.
    const PadMouseState before = CPad::InputMouse;
    for (int32_t outside : {0, 8, -1}) {
        EXPECT_EQ(Skel_SendToMouse(SKEL_MOUSE_BUTTON_DOWN, &outside), kSkelEventDone) << outside;
        EXPECT_EQ(memcmp(&before, &CPad::InputMouse, sizeof before), 0) << outside;
    }
    EXPECT_EQ(Skel_SendToMouse(SKEL_KEY_DOWN, &button), kSkelEventNotHandled);

    SkelPadButtons report = {};
    // The report counts from 0 and the buttons from 1. The handler keeps the raw state at the same
    // index in joyButtonStates and also sets the channel bound to the button in inputB.
    report.buttons[4] = 1;  // button 5
    EXPECT_EQ(SkelGlobals.pad.handler(SKEL_PAD_BUTTON_DOWN, &report), kSkelEventDone);
    EXPECT_EQ(Pad().inputB.channels[5], 255);
    EXPECT_EQ(gControllerConfig.joyButtonStates[4], 1);
    // Pads 0 and 1 are the only ones there are, so a report for pad 2 is refused.
    report.pad = 2;
    EXPECT_EQ(SkelGlobals.pad.handler(SKEL_PAD_BUTTON_DOWN, &report), kSkelEventNotHandled);
    SkelGlobals = saved;
}

// A second controller's buttons, posted from the UI thread, reach the debug pad in the
// next frame and only it: buttons 8 and 7 (channels 6 and 4) are the debug menu's close.
TEST_F(PadTest, PostedButtonsOfTheSecondControllerReachTheDebugPad)
{
    const SkelGlobalsRecord saved = SkelGlobals;
    Skel_AttachInputDevices();
    EventQueue_Init();
    uint8_t buttons[16] = {};
    buttons[7] = 1;  // button 8
    buttons[6] = 1;  // button 7
    // Posting only queues the report. EventQueue_Drain passes it to the pad handler, which fills
    // the accumulators, and UpdatePads then turns them into the frame's state.
    EXPECT_EQ(Skel_PostPadButtons(1, buttons), 1);
    EventQueue_Drain();
    CPad::UpdatePads();
    const CPad* debugPad = CPad::GetPad(1);
    EXPECT_EQ(debugPad->currentState.channels[6], 255);
    EXPECT_EQ(debugPad->currentState.channels[4], 255);
    EXPECT_FALSE(CPad::HasInput(Pad().currentState)) << "the player's pad is not touched";
    EXPECT_FALSE(CPad::IsGameController) << "only the player's controller switches the remaps";

    // Held: reported again each frame; released: one report of all up.
    EXPECT_EQ(Skel_PostPadButtons(1, buttons), 1);
    EventQueue_Drain();
    CPad::UpdatePads();
    // The previous state comes from the first frame and the current one from the second report, so
    // the button reads as held and not as newly pressed.
    EXPECT_EQ(debugPad->previousState.channels[6], 255);
    EXPECT_EQ(debugPad->currentState.channels[6], 255);
    const uint8_t none[16] = {};
    EXPECT_EQ(Skel_PostPadButtons(1, none), 1);
    EventQueue_Drain();
    CPad::UpdatePads();
    EXPECT_FALSE(CPad::HasInput(debugPad->currentState));

    // An unknown pad number or a null button array is refused when it is posted, with the answer
    // 0, so nothing is queued for the handler.
    struct Refused {
        int pad;
        const uint8_t* buttons;
    } refused[] = {{2, buttons}, {-1, buttons}, {0, nullptr}};
    for (const Refused& r : refused)
        EXPECT_EQ(Skel_PostPadButtons(r.pad, r.buttons), 0) << r.pad;
    SkelGlobals = saved;
}

// The controller configuration's bindings, put back after a test that changes them.
class SavedBindings {
public:
    // Copies the whole binding table as bytes; saved_ has the table's dimensions, so its size
    // covers every action and device. The destructor puts it back when the scope ends, however the
    // test leaves it.
    SavedBindings() { memcpy(saved_, gControllerConfig.bindings, sizeof saved_); }
    ~SavedBindings() { memcpy(gControllerConfig.bindings, saved_, sizeof saved_); }

private:
    ControllerBinding saved_[kControllerActionCount][CONTROLLER_DEVICE_COUNT];
};

TEST_F(PadTest, AKeyPressReachesThePadThroughTheBindings)
{
    // W is bound to GO_FORWARD by default: on foot it holds channel 8.
    int32_t code = 'W';
    Skel_KeyboardHandler(SKEL_KEY_DOWN, &code);
    CPad::UpdatePads();
    EXPECT_EQ(Pad().currentState.channels[8], 255);
    // Channel 8 at 255 counts as 127 and pushes the axis to the negative side, which is forward.
    EXPECT_EQ(Pad().GetSteerAxisY(), -127);
    Skel_KeyboardHandler(SKEL_KEY_UP, &code);
    CPad::UpdatePads();
    EXPECT_EQ(Pad().currentState.channels[8], 0);

    // Bound by its lower-case letter (as settings.ini may write it), the key still works.
    const SavedBindings saved;
    // Action 3 can have a second key. It is cleared so that only the binding set on the next line
    // can press channel 8.
    gControllerConfig.ClearBinding(3, CONTROLLER_KEYBOARD2);
    gControllerConfig.SetBinding(3, 'w', CONTROLLER_KEYBOARD);
    // The press still arrives as upper-case W while the binding was given as lower-case w, so the
    // two match only if both end up at the same keyboard word.
    Skel_KeyboardHandler(SKEL_KEY_DOWN, &code);
    CPad::UpdatePads();
    EXPECT_EQ(Pad().currentState.channels[8], 255);
    Skel_KeyboardHandler(SKEL_KEY_UP, &code);
    CPad::UpdatePads();
    EXPECT_EQ(Pad().currentState.channels[8], 0);
}

// A key posted down and up between two frames (a quick tap) presses its binding for the
// next frame, once; one still held at the frame stays pressed.
TEST_F(PadTest, AKeyTappedBetweenTwoFramesCountsInTheNextOne)
{
    const SkelGlobalsRecord savedGlobals = SkelGlobals;
    Skel_AttachInputDevices();
    EventQueue_Init();
    // Draining comes before the update. The other way round, the posted events would reach the pad
    // one frame late.
    const auto frame = [] {
        EventQueue_Drain();
        CPad::UpdatePads();
    };
    // W walks forward (channel 8); Space jumps (channel 14 on foot, just pressed).
    ASSERT_EQ(Skel_PostKey(1, 'W'), 1);
    ASSERT_EQ(Skel_PostKey(0, 'W'), 1);
    ASSERT_EQ(Skel_PostKey(1, ' '), 1);
    ASSERT_EQ(Skel_PostKey(0, ' '), 1);
    // All four events are handled in this one drain, so both keys are already up again when
    // UpdatePads looks. The press has to be remembered apart from the key's present state to
    // count.
    frame();
    EXPECT_EQ(Pad().currentState.channels[8], 255) << "the tap counts";
    EXPECT_TRUE(Pad().IsButton14JustPressed());
    frame();
    EXPECT_EQ(Pad().currentState.channels[8], 0) << "for one frame";
    EXPECT_FALSE(Pad().IsButton14JustPressed());

    // Let go, then pressed again before the frame: held.
    ASSERT_EQ(Skel_PostKey(1, 'W'), 1);
    frame();
    ASSERT_EQ(Skel_PostKey(0, 'W'), 1);
    // The release and the new press arrive in one batch. Two frames follow because a release that
    // was only put off from the first would show up in the second.
    ASSERT_EQ(Skel_PostKey(1, 'W'), 1);
    frame();
    frame();
    EXPECT_EQ(Pad().currentState.channels[8], 255) << "held";
    ASSERT_EQ(Skel_PostKey(0, 'W'), 1);
    frame();
    EXPECT_EQ(Pad().currentState.channels[8], 0);
    SkelGlobals = savedGlobals;
}

// Mouse buttons posted from the UI thread press their bindings in the next frame: held
// while held, and a press let go before the frame (a wheel notch, a quick click) for
// that one frame.
TEST_F(PadTest, PostedMouseButtonsReachThePadThroughTheBindings)
{
    const SkelGlobalsRecord savedGlobals = SkelGlobals;
    const SavedBindings saved;
    Skel_AttachInputDevices();
    EventQueue_Init();
    gControllerConfig.SetBinding(3, 3, CONTROLLER_MOUSE);  // GO_FORWARD: the right button
    // Mouse button 4 is a wheel notch, which has no held phase: its press and release are posted
    // together.
    gControllerConfig.SetBinding(5, 4, CONTROLLER_MOUSE);  // GO_LEFT: the wheel up
    const auto frame = [] {
        EventQueue_Drain();
        CPad::UpdatePads();
    };

    EXPECT_EQ(Skel_PostMouseButton(1, 3), 1);
    frame();
    EXPECT_EQ(Pad().currentState.channels[8], 255);
    // No new event is posted here. A mouse button stays down until its release arrives, unlike the
    // controller buttons, which are reported again for each frame.
    frame();
    EXPECT_EQ(Pad().currentState.channels[8], 255) << "held";
    EXPECT_EQ(Skel_PostMouseButton(0, 3), 1);
    frame();
    EXPECT_EQ(Pad().currentState.channels[8], 0);

    EXPECT_EQ(Skel_PostMouseButton(1, 4), 1);
    EXPECT_EQ(Skel_PostMouseButton(0, 4), 1);
    frame();
    EXPECT_EQ(Pad().currentState.channels[10], 255) << "a notch counts once";
    frame();
    EXPECT_EQ(Pad().currentState.channels[10], 0);

    // The posting function refuses these numbers itself with 0, whereas the mouse handler answers
    // them as done and ignores them.
    for (int refused : {0, 8, -1})
        EXPECT_EQ(Skel_PostMouseButton(1, refused), 0) << refused;
    SkelGlobals = savedGlobals;
}

}  // namespace
