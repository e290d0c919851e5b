/*
 * Runs the player record and the queries about the local player against scripted services instead
 * of a game world. A test scripts the ped, vehicle and their facts, calls Process,
 * ProcessEnterExit or a query, and then checks fields of Players[0] or the ordered list of calls
 * the services noted down. Time is set by hand, so fares, fades and stunt runs advance by known
 * amounts. The choice of a vehicle to enter is also tested by itself on hand-made candidate lists.
 */
#include "src/core/PlayerInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/core/Timer.h"
#include "tests/core/PlayerServicesTestSupport.h"

namespace {

// Unlike the pad tests, this fixture does not install its services in SetUp; a test calls
// UseServices when it wants them. That leaves room to test the answers given by the default
// neighbours.
class PlayerInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPlayerInfo::FocusPlayer = 0;
        Info().Init();
        CPad::GetPad(0)->Clear(true);
    }
    CPlayerInfo& Info() { return CPlayerInfo::Players[0]; }
    void UseServices() { PlayerServices_Set(&services); }

    PlayerStateGuard guard;
    ScriptedPlayerServices services;
};

// A timer whose frames last exactly 20 ms (a time step of 1) for the stunt timers.
double gPlayerFakeNowMs = 0.0;
// The timer's source is a plain function that cannot carry state, so the time it returns lives in
// a global that the stunt test moves on.
double PlayerFakeNow() { return gPlayerFakeNowMs; }

void ExpectPlayerVector(const CVector& v, float x, float y, float z, const char* what)
{
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

TEST_F(PlayerInfoTest, InitGivesTheStartValues)
{
    // The fields are changed first so that Init has something to overwrite; values already at
    // their start would prove nothing.
    Info().money = 5;
    Info().densityFactor = 0.7f;
    Info().playState = 2;
    Info().Init();
    EXPECT_EQ(Info().money, 0);
    EXPECT_EQ(Info().playState, 0);
    EXPECT_EQ(Info().ped, nullptr);
    EXPECT_FLOAT_EQ(Info().densityFactor, 1.0f);
    EXPECT_EQ(Info().startValue, 3);
    EXPECT_EQ(Info().startBytes[0], 100);
    EXPECT_EQ(Info().startBytes[1], 100);
    EXPECT_TRUE(Info().startFlags[0]);
    EXPECT_TRUE(Info().startFlags[1]);
    EXPECT_FALSE(Info().startFlags[2]);
}

TEST_F(PlayerInfoTest, WithoutAPedTheQueriesAnswerAsAnEmptyWorld)
{
    // The default neighbours: nothing exists.
    EXPECT_EQ(GetLocalPlayerPed(), nullptr);
    EXPECT_EQ(GetLocalPlayerVehicle(), nullptr);
    EXPECT_EQ(GetLocalPlayerVehicleOfType2(), nullptr);
    EXPECT_EQ(GetLocalPlayerEntity(), nullptr);
    ExpectPlayerVector(GetLocalPlayerPosition(), 0, 0, 0, "position");
    ExpectPlayerVector(GetLocalPlayerSpeed(), 0, 0, 0, "speed");
    ExpectPlayerVector(GetLocalPlayerFocusPoint(), 0, 0, 0, "focus");
    EXPECT_EQ(GetLocalPlayerHeading(), 0.0f);
    EXPECT_FALSE(Widget22WasPressed());

    // The scene's fixed point stands in for the position; the debug focus wins.
    UseServices();
    // Without a ped the position comes from this point. A player index that is out of range, such
    // as 5000, also ends up here instead of reading past the records.
    services.fixedFocus = CVector(10.0f, 20.0f, 30.0f);
    ExpectPlayerVector(GetLocalPlayerPosition(), 10, 20, 30, "fixed point");
    ExpectPlayerVector(Info().GetPosition(), 10, 20, 30, "record position");
    ExpectPlayerVector(GetPlayerFocusPoint(0), 10, 20, 30, "focus on the fixed point");
    ExpectPlayerVector(GetPlayerFocusPoint(5000), 10, 20, 30, "a record out of range");
    services.debugFocusOn = true;
    services.debugFocus = CVector(1.0f, 2.0f, 3.0f);
    ExpectPlayerVector(GetLocalPlayerFocusPoint(), 1, 2, 3, "debug focus");

    // Process and frozen controls run without a ped.
    Info().money = 100;
    // The shown money moves 42 towards 100 in one call, so Process does its money work even when
    // there is no ped.
    Info().Process();
    EXPECT_EQ(Info().displayedMoney, 42);
    Info().SetControlFrozen(true);
    EXPECT_EQ(CPad::GetPad(0)->disabled & 0x20, 0x20);
}

TEST_F(PlayerInfoTest, QueriesFollowTheVehicleWhileInOne)
{
    UseServices();
    Info().ped = FakePed();
    services.pedPosition = CVector(1.0f, 1.0f, 1.0f);
    services.vehiclePosition = CVector(5.0f, 5.0f, 5.0f);
    EXPECT_EQ(GetLocalPlayerPed(), FakePed());
    EXPECT_EQ(GetLocalPlayerEntity(), FakePedEntity());
    ExpectPlayerVector(GetLocalPlayerPosition(), 1, 1, 1, "on foot");
    EXPECT_FLOAT_EQ(GetLocalPlayerHeading(), 0.5f);

    // From here position, speed, heading and entity come from the vehicle, while GetLocalPlayerPed
    // still has the ped to answer with.
    services.vehicle = FakeVehicle();
    EXPECT_EQ(GetLocalPlayerVehicle(), FakeVehicle());
    EXPECT_EQ(GetLocalPlayerVehicleOfType2(), FakeVehicle());
    EXPECT_EQ(GetLocalPlayerEntity(), FakeVehicleEntity());
    ExpectPlayerVector(GetLocalPlayerPosition(), 5, 5, 5, "in the vehicle");
    ExpectPlayerVector(GetLocalPlayerSpeed(), 0.2f, 0, 0, "vehicle speed");
    EXPECT_FLOAT_EQ(GetLocalPlayerHeading(), 1.0f);

    // A remote target takes over the focus and the heading.
    Info().remoteTarget = FakePedEntity();
    // The player is still in the vehicle at 5, 5, 5, yet the focus is the target's 1, 1, 1, so a
    // remote target outranks the vehicle.
    ExpectPlayerVector(GetLocalPlayerFocusPoint(), 1, 1, 1, "remote target");
    EXPECT_FLOAT_EQ(GetLocalPlayerHeading(), 0.5f);
}

TEST_F(PlayerInfoTest, DisplayedMoneyStepsTowardMoney)
{
    struct Case {
        int32_t distance, step;
    };
    // The step grows with the distance, and each limit belongs to the smaller step: 50 still moves
    // by 1 and 51 moves by 42, 1000 by 42 and 1001 by 123.
    const Case cases[] = {{1, 1},        {50, 1},          {51, 42},         {1000, 42},   {1001, 123},
                          {10000, 123},  {10001, 1234},    {100000, 1234},   {100001, 12345}};
    for (const Case& c : cases)
        EXPECT_EQ(PlayerInfo_DisplayedMoneyStep(c.distance), c.step) << c.distance;

    Info().money = 500;
    std::vector<int32_t> shown;
    // Eleven steps of 42 reach 462 at index 10. The 38 that remain are within 50, so the next
    // frame adds only 1.
    for (int frame = 0; frame < 14; ++frame) {
        Info().Process();
        shown.push_back(Info().displayedMoney);
    }
    EXPECT_EQ(shown[0], 42);
    EXPECT_EQ(shown[10], 462);
    EXPECT_EQ(shown[11], 463) << "within 50: one at a time";

    Info().displayedMoney = 0;
    Info().money = 15000000;
    Info().Process();
    EXPECT_EQ(Info().displayedMoney, 12345);
    Info().money = 2000000000;
    // The two amounts are 4,000,000,000 apart, more than a 32-bit signed value can hold. The check
    // is that Process brings the money down to its maximum.
    Info().displayedMoney = -2000000000;
    Info().Process();
    EXPECT_EQ(Info().money, kPlayerInfoMaxMoney);
    Info().money = 10;
    // The display counts down as well: 10 above the money is within 50, so it drops by 1.
    Info().displayedMoney = 20;
    Info().Process();
    EXPECT_EQ(Info().displayedMoney, 19);
}

TEST_F(PlayerInfoTest, TaxiFareCountsFullSecondsWithPassengers)
{
    UseServices();
    Info().ped = FakePed();
    services.vehicle = FakeVehicle();
    services.vehicleModel = 420;
    services.drivesWithPassengers = true;
    Info().taxiFareOn = true;
    CTimer::SetTimeInMilliseconds(10000);
    Info().taxiTimer = 10000;
    // 3500 ms have passed, so three full seconds are paid. The timer moves on to 13000 and not to
    // 13500, which keeps the half second for the next payment.
    CTimer::SetTimeInMilliseconds(13500);
    Info().Process();
    EXPECT_EQ(Info().money, 3);
    EXPECT_EQ(Info().taxiTimer, 13000u);

    services.drivesWithPassengers = false;  // the passengers left
    // Without passengers the timer is moved to the present, so time spent empty is not charged
    // when somebody gets in.
    Info().Process();
    EXPECT_EQ(Info().taxiTimer, 13500u);
    EXPECT_EQ(Info().money, 3);

    services.drivesWithPassengers = true;
    services.vehicleModel = 411;  // not a taxi
    // 6500 ms have passed with passengers on board, but the model is not a taxi, so the money
    // stays at 3.
    CTimer::SetTimeInMilliseconds(20000);
    Info().Process();
    EXPECT_EQ(Info().money, 3);
}

TEST_F(PlayerInfoTest, DensityFactorIsClampedOnEverySixteenthFrame)
{
    UseServices();
    struct Case {
        float read, stored;
    };
    // The stored value is kept between 0.5 and 1.45. A NaN ends at the lower bound and does not
    // reach the record.
    const Case cases[] = {{2.0f, 1.45f}, {0.1f, 0.5f}, {1.2f, 1.2f}, {std::nanf(""), 0.5f}};
    for (const Case& c : cases) {
        // The density is read only on frames divisible by 16, so every case restarts the timer to
        // land on one.
        CTimer::Initialise();  // frame 0: a multiple of 16
        services.density = c.read;
        Info().Process();
        EXPECT_FLOAT_EQ(Info().densityFactor, c.stored) << c.read;
    }
}

TEST_F(PlayerInfoTest, OutOfPlayStatesAreEnteredOnlyFromPlaying)
{
    CTimer::SetTimeInMilliseconds(900);
    Info().outOfPlayFlag = true;
    Info().SetOutOfPlay2();
    EXPECT_EQ(Info().playState, 2);
    EXPECT_EQ(Info().playStateTime, 900u);
    EXPECT_FALSE(Info().outOfPlayFlag);
    // The first call left playState at 2, and a player already out of play cannot change to the
    // other state. Only after it is set back to 0 does the same call take effect.
    Info().SetOutOfPlay1();
    EXPECT_EQ(Info().playState, 2);
    Info().playState = 0;
    Info().SetOutOfPlay1();
    EXPECT_EQ(Info().playState, 1);
}

TEST_F(PlayerInfoTest, FrozenControlsDisablePadZeroAndAskTheWorld)
{
    UseServices();
    CPad& pad = *CPad::GetPad(0);
    // Another bit is already set, to check that freezing adds 0x20 to it (0x21) and thawing
    // removes only that bit, leaving 0x01.
    pad.disabled = 0x01;
    pad.blockWord = 3;
    pad.blockByte = 4;
    Info().SetControlFrozen(true);
    EXPECT_EQ(pad.disabled, 0x21);
    EXPECT_EQ(pad.blockWord, 0);
    EXPECT_EQ(pad.blockByte, 0);
    EXPECT_EQ(services.freezeCalls, 1);
    Info().SetControlFrozen(false);
    EXPECT_EQ(pad.disabled, 0x01);
    EXPECT_EQ(services.thawCalls, 1);
}

// ---- The enter/exit button ----

class PlayerEnterExitTest : public PlayerInfoTest
{
protected:
    void SetUp() override
    {
        // The base must run first: its Init resets the record, and a ped set before it would be
        // lost.
        PlayerInfoTest::SetUp();
        UseServices();
        Info().ped = FakePed();
        CTimer::SetTimeInMilliseconds(5000);
    }
    // One frame with the enter button (channel 15) newly down.
    std::vector<std::string> Press()
    {
        // The call list and both pad frames are wiped, so each press starts clean. With the
        // previous frame empty, channel 15 counts as newly down and not as held.
        services.calls.clear();
        CPad& pad = *CPad::GetPad(0);
        pad.previousState.Clear();
        pad.currentState.Clear();
        pad.currentState.channels[15] = 255;
        Info().ProcessEnterExit();
        return services.calls;
    }
    static EnterCandidate Near(CVehicle* v, float x, float y)
    {
        EnterCandidate c;
        c.vehicle = v;
        c.isVehicle = true;
        c.position = CVector(x, y, 0.0f);
        return c;
    }
    using Calls = std::vector<std::string>;
};

TEST_F(PlayerEnterExitTest, LeavingAVehicleDependsOnItsSpeedAndKind)
{
    services.vehicle = FakeVehicle();
    // The expected calls are compared in order as well as content. The exit request runs until
    // 6000 because SetUp put the clock at 5000 and it lasts one second.
    struct Case {
        const char* name;
        int32_t type, status, state;
        uint32_t flags;
        bool allowedMoving, blocked;
        Calls expected;
    };
    // The vehicle entity moves at 0.2 (ScriptedPlayerServices).
    const Case cases[] = {
        {"too fast: an exit request for a second", 0, 1, 0, 0, false, false, {"exit request until 6000 own"}},
        {"too fast, status 0: nothing", 0, 0, 0, 0, false, false, {}},
        {"its own test allows it", 0, 1, 0, 0, true, false, {"send exit own", "objective 16 own"}},
        {"flag 0x10: no call", 0, 1, 0, 0x10, true, false, {}},
        {"type 1 out at once", 1, 1, 0, 0, false, false, {"out at once own"}},
        {"type 1 in state 4: nothing", 1, 1, 4, 0, true, false, {}},
        {"wrecked", 0, 5, 0, 0, true, false, {}},
        {"exit blocked", 0, 1, 0, 0, true, true, {}},
    };
    // Each case writes every fact it depends on, so nothing is left over from the case before.
    for (const Case& c : cases) {
        services.vehicleType = c.type;
        services.vehicleFacts.status = c.status;
        services.vehicleFacts.state = c.state;
        services.vehicleFacts.flags = c.flags;
        services.vehicleFacts.exitAllowedWhileMoving = c.allowedMoving;
        Info().exitBlocked = c.blocked;
        EXPECT_EQ(Press(), c.expected) << c.name;
    }
    services.vehicleType = 0;
    services.vehicleFacts = PlayerVehicleFacts{};
    // With this set the vehicle would be left as in the third case, so the empty call list below
    // is due to the ped state alone.
    services.vehicleFacts.exitAllowedWhileMoving = true;
    Info().exitBlocked = false;
    services.pedState = 12;
    EXPECT_EQ(Press(), Calls{}) << "ped state 12 ignores the button";
}

TEST_F(PlayerEnterExitTest, OnFootTheBestNearbyVehicleIsEntered)
{
    // The address is made up. It serves as a key for the scripted facts and as an identity to
    // compare, and this test never follows it.
    CVehicle* const other = reinterpret_cast<CVehicle*>(0x3000);
    services.pedPosition = CVector(100.0f, -4000.0f, 0.0f);
    services.nearby = {Near(other, 100.0f, -3996.0f)};
    services.others[other] = PlayerVehicleFacts{};
    services.others[other].type = 0;
    services.others[other].status = 1;
    EXPECT_EQ(Press(), (Calls{"send enter 0 other", "objective 18 other"}));
    // The numbers fit sectors 50 units wide, with sector 80 starting at 0, and a reach of 10
    // units. For x, 100 covers 90 to 110, which is sectors 81 and 82. For y, -4010 would fall
    // below sector 0 and is held there.
    EXPECT_EQ(services.searched, (std::vector<int32_t>{81, 0, 82, 0})) << "sectors around the ped, clamped";

    services.pedFacts.vehicleAction = 17;
    EXPECT_EQ(Press(), Calls{}) << "already entering";
    services.pedFacts.vehicleAction = 0;

    // The vehicle's status and type choose the way in: status 7 gives objective 17 without an
    // enter message, type 1 is boarded directly, and type 7 gets no call.
    services.others[other].status = 7;
    EXPECT_EQ(Press(), Calls{"objective 17 other"});
    services.others[other].status = 1;
    services.others[other].type = 1;
    EXPECT_EQ(Press(), (Calls{"board directly other", "send enter 0 other"}));
    services.others[other].type = 7;
    EXPECT_EQ(Press(), Calls{});

    // The passenger widget enters as a passenger.
    services.others[other].type = 0;
    ScriptedPlayerServices::Widget widget;
    widget.pressed = true;
    services.widgets[11] = widget;
    // Press cannot be used here, since it would put channel 15 down. The pad is emptied so that
    // the passenger widget alone triggers the entry, which then sends 1 and objective 17 instead
    // of 0 and 18.
    CPad::GetPad(0)->currentState.Clear();
    services.calls.clear();
    Info().ProcessEnterExit();
    EXPECT_EQ(services.calls, (Calls{"send enter 1 other", "objective 17 other"}));
}

TEST_F(PlayerEnterExitTest, ATouchedTypeOneVehicleIsBoardedAtOnce)
{
    CVehicle* const boat = reinterpret_cast<CVehicle*>(0x4000);
    // A type 1 vehicle the ped is in contact with is taken without any search, so no nearby list
    // is needed.
    services.pedFacts.contactVehicle = boat;
    services.others[boat] = PlayerVehicleFacts{};
    services.others[boat].type = 1;
    EXPECT_EQ(Press(), (Calls{"touching", "jump on board other", "send enter 0 other"}));
    services.others[boat].upZ = 0.2f;
    EXPECT_EQ(Press(), Calls{"touching"}) << "capsized: nothing more";
    // The vehicle is still tipped over at 0.2, but the contact path is not even tried for this
    // model, which is why the touching call is missing as well.
    services.others[boat].model = 460;
    EXPECT_EQ(Press(), Calls{}) << "model 460 is searched for like any other; none near";
}

TEST(PlayerEnterSearch, SectorsAreClampedToTheGrid)
{
    struct Case {
        CVector point;
        int32_t minX, minY, maxX, maxY;
    };
    // A point at 0 reaches into sectors 79 and 80. Values far outside the grid are held at 0 or
    // 159, and a NaN gives 0, so the indices stay within the grid for such input too.
    const Case cases[] = {
        {CVector(0.0f, 0.0f, 0.0f), 79, 79, 80, 80},
        {CVector(-4000.0f, 3999.0f, 0.0f), 0, 159, 0, 159},
        {CVector(1e30f, -1e30f, 0.0f), 159, 0, 159, 0},
        {CVector(std::nanf(""), 25.0f, 0.0f), 0, 80, 0, 80},
    };
    for (const Case& c : cases) {
        int32_t minX, minY, maxX, maxY;
        PlayerInfo_EnterSearchSectors(c.point, &minX, &minY, &maxX, &maxY);
        EXPECT_EQ(std::vector<int32_t>({minX, minY, maxX, maxY}),
                  std::vector<int32_t>({c.minX, c.minY, c.maxX, c.maxY}))
            << c.point.x << ", " << c.point.y;
    }
}

// ---- Stunts, the respawn transition and the focus vehicle ----

// The car's time with at most two wheels down (the air control's) counts along, but a
// landing on three wheels ends it at once.
TEST_F(PlayerInfoTest, StuntRunsSurviveShortPausesAndLongOnesBecomeRecords)
{
    UseServices();
    Info().ped = FakePed();
    services.vehicle = FakeVehicle();
    services.vehicleType = 0;
    // Every frame moves one unit, so the distance of a run equals its number of frames.
    services.vehicleFacts.distanceMoved = 1.0f;
    const float onTwo[4] = {1, 1, 0, 0}, allFour[4] = {1, 1, 1, 1};
    // Sets the wheel contacts and runs Process a given number of times. The timer is not updated
    // in between, so each call counts the same time step.
    const auto frames = [&](const float* wheels, int count) {
        for (int w = 0; w < 4; ++w)
            services.vehicleFacts.wheelContacts[w] = wheels[w];
        for (int i = 0; i < count; ++i)
            Info().Process();
    };
    // Initialise and one Update 20 ms later fix the time step at 1. Passing nullptr then drops the
    // fake source, and the step stays because Update is not called again.
    gPlayerFakeNowMs = 1.0e6;
    CTimer::SetTimeSource(&PlayerFakeNow);
    CTimer::Initialise();
    gPlayerFakeNowMs += 20.0;
    CTimer::Update();
    CTimer::SetTimeSource(nullptr);
    const uint32_t frameMs = static_cast<uint32_t>(CTimer::GetTimeStep() / 50.0f * 1000.0f);
    ASSERT_EQ(frameMs, 20u);
    // 2100 / 20 + 1 is 106 frames, which makes a run of 2120 ms.
    const int runFrames = static_cast<int>(2100 / frameMs) + 1;
    frames(onTwo, runFrames);
    EXPECT_EQ(Info().stuntTimerA, runFrames * frameMs);
    EXPECT_EQ(Info().fewWheelsDownTime, runFrames * frameMs);
    frames(allFour, static_cast<int>(400 / frameMs));  // a short landing continues the run
    EXPECT_EQ(Info().fewWheelsDownTime, 0u);
    // The 400 ms on four wheels did not end the run, but they are not counted in it either: one
    // more frame makes 107, or 2140 ms.
    frames(onTwo, 1);
    EXPECT_EQ(Info().stuntTimerA, (runFrames + 1) * frameMs);
    EXPECT_EQ(Info().fewWheelsDownTime, frameMs);
    // 31 frames on four wheels are 620 ms, long enough to end the run. Its 2140 ms and 107 units
    // become the records and the timer returns to 0.
    frames(allFour, static_cast<int>(600 / frameMs) + 1);
    EXPECT_EQ(Info().stuntTimerA, 0u);
    EXPECT_EQ(Info().bestStuntTimeA, (runFrames + 1) * frameMs);
    EXPECT_FLOAT_EQ(Info().bestStuntDistanceA, static_cast<float>(runFrames + 1));
    const float onThree[4] = {1, 1, 1, 0};
    frames(onTwo, 2);
    // One wheel off the ground is not enough for this counter: a frame on three wheels resets it,
    // and the next frame on two starts from 20 ms again.
    frames(onThree, 1);
    EXPECT_EQ(Info().fewWheelsDownTime, 0u);
    frames(onTwo, 1);
    EXPECT_EQ(Info().fewWheelsDownTime, frameMs);

    services.vehicle = nullptr;
    frames(onTwo, 1);
    EXPECT_EQ(Info().stuntTimerA, 0u);
    EXPECT_EQ(Info().fewWheelsDownTime, 0u);
}

TEST_F(PlayerInfoTest, RespawnFadesAfterOneSecondAndPlaysAfterTwo)
{
    UseServices();
    Info().ped = FakePed();
    services.vehicle = FakeVehicle();
    Info().respawnPending = true;
    Info().fadeAllowed = true;
    // The steps are measured from this moment: the fade is due at 11000 and the end of the
    // transition at 12000.
    Info().respawnTime = 10000;
    Info().remoteTarget = FakePedEntity();
    // Moves the clock, runs one Process and returns only the calls that this frame made.
    const auto at = [&](uint32_t ms) {
        services.calls.clear();
        CTimer::SetTimeInMilliseconds(ms);
        Info().Process();
        return services.calls;
    };
    using Calls = std::vector<std::string>;
    EXPECT_EQ(at(10900), Calls{"mark focus own"});
    EXPECT_EQ(at(11000), (Calls{"fade out", "mark focus own"}));
    EXPECT_EQ(at(11500), Calls{"mark focus own"}) << "the fade starts once";
    // The order is part of the check: the camera and the world come back before the remote target
    // is released and the vehicle's status is cleared.
    EXPECT_EQ(at(12000), (Calls{"camera back", "refresh world", "release target", "clear status own", "mark focus own"}));
    EXPECT_FALSE(Info().respawnPending);
    EXPECT_EQ(Info().remoteTarget, nullptr);

    // Out of play: no fade and no camera, but the transition still ends.
    Info().respawnPending = true;
    Info().playState = 1;
    // 3000 ms have passed, so both moments are over. The state other than playing drops the camera
    // and world calls but must not leave respawnPending set.
    EXPECT_EQ(at(13000), (Calls{"clear status own", "mark focus own"}));
    EXPECT_FALSE(Info().respawnPending);
}

TEST(PlayerEnterSearch, ScoresByDistanceAndFacing)
{
    CVehicle* const a = reinterpret_cast<CVehicle*>(0x1000);
    CVehicle* const b = reinterpret_cast<CVehicle*>(0x2000);
    const auto car = [](CVehicle* v, float x, float y, float z = 0.0f) {
        EnterCandidate c;
        c.vehicle = v;
        c.isVehicle = true;
        c.position = CVector(x, y, z);
        return c;
    };
    struct Case {
        const char* name;
        std::vector<EnterCandidate> list;
        CVehicle* expected;
    };
    // Each variant starts from a car three units ahead, which would be chosen, and changes one
    // property. The bike is a copy of the upside-down car, so its type alone makes it acceptable.
    EnterCandidate upsideDown = car(a, 0, 3);
    upsideDown.upZ = -1.0f;
    EnterCandidate bike = upsideDown;
    bike.type = 5;
    EnterCandidate wrecked = car(a, 0, 3);
    wrecked.status = 5;
    EnterCandidate tracked = car(a, 0, 3);
    tracked.blocked = true;
    EnterCandidate notVehicle = car(a, 0, 3);
    notVehicle.isVehicle = false;
    EnterCandidate bikeBelow = car(a, 0, 3, -3.0f);
    bikeBelow.type = 5;
    const Case cases[] = {
        // The ped at the origin looks along +y (heading 0).
        {"ahead beats behind at equal distance", {car(b, 0, -5), car(a, 0, 5)}, a},
        {"11 units away is never chosen", {car(a, 0, 11)}, nullptr},
        {"10 units is still in reach", {car(a, 0, 9.9f)}, a},
        {"an upside-down car is skipped", {upsideDown}, nullptr},
        {"a bike may lie on its side", {bike}, a},
        {"wrecked", {wrecked}, nullptr},
        {"tracked by a record", {tracked}, nullptr},
        {"not a vehicle", {notVehicle}, nullptr},
        {"a car 3 units below", {car(a, 0, 3, -3.0f)}, a},
        {"a bike 3 units below", {bikeBelow}, nullptr},
        {"a car 3 units above", {car(a, 0, 3, 3.0f)}, nullptr},
        {"nearer wins when both ahead", {car(a, 0, 8), car(b, 0, 2)}, b},
    };
    for (const Case& c : cases) {
        // The score and the choice are passed by address, so both are reset for every case to keep
        // an earlier result from carrying over.
        float best = 0.0f;
        CVehicle* chosen = nullptr;
        FindBestCarToEnterInList(c.list.data(), static_cast<int32_t>(c.list.size()), CVector(0, 0, 0), 0.0f, &best,
                                 &chosen);
        EXPECT_EQ(chosen, c.expected) << c.name;
    }

    // Turned to face -y, the one behind wins; a NaN heading picks nothing and hangs nothing.
    float best = 0.0f;
    CVehicle* chosen = nullptr;
    // Both stand five units away, so distance cannot decide between them. A half turn of the
    // heading makes b the one ahead.
    const EnterCandidate two[] = {car(b, 0, -5), car(a, 0, 5)};
    FindBestCarToEnterInList(two, 2, CVector(0, 0, 0), 3.14159265f, &best, &chosen);
    EXPECT_EQ(chosen, b);
    best = 0.0f;
    chosen = nullptr;
    FindBestCarToEnterInList(two, 2, CVector(0, 0, 0), std::nanf(""), &best, &chosen);
    EXPECT_EQ(chosen, nullptr);
}

}  // namespace
