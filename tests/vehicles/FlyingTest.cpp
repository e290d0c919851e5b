/*
 * Flies a vehicle for single steps of ApplyFlyingControl and compares the speeds left behind with
 * numbers worked out by hand. A test raises a few gains in an otherwise neutral record, sets raw
 * pad channels and calls Fly, so a change in speed can be traced to those gains. Kind 1 is flown
 * as the fixed wing, 2 as the small rotor and 6 as the rotor. The pad, the time step and the
 * control hooks are globals, so SetUp saves or neutralises the first two and TearDown puts all
 * three back for later tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/core/Pad.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/vehicles/Flying.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"

namespace {

// Pad channels the flight reads (no controller layout).
enum { kMoveX = 0, kMoveY = 1, kLookX = 2, kLookY = 3, kLookLeft = 5, kLookRight = 7, kDown = 14, kUp = 16,
       kHover = 18 };

// Plugged into the touch-switch hook by the yaw test, which otherwise leaves the hook null to mean
// that the switches are not both on.
bool BothSwitchesOn() { return true; }

// A level vehicle at height 10, mass 1000, turning mass 2000, on a flying record that
// does nothing (every gain 0, every damping base 1) until a test sets a value.
class FlyingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPools::Initialise();
        CModelInfo::Initialise();
        savedStep = CTimer::GetTimeStep();
        // With a step of 1 a damping base applies to the first power and a gain adds its plain
        // per-step amount, so the expected values need no time factor.
        CTimer::SetTimeStep(1.0f);
        savedPad = CPad::Pads[0].currentState;
        savedDisabled = CPad::Pads[0].disabled;
        savedController = CPad::IsGameController;
        CPad::Pads[0].currentState.Clear();
        CPad::Pads[0].disabled = 0;
        CPad::IsGameController = false;
        std::memset(&record, 0, sizeof record);
        for (int k : {12, 13, 14, 15})
            Value(k) = 1.0f;
        vehicle = new CVehicle(1);
        ASSERT_NE(vehicle, nullptr);
        // The vehicle holds a pointer to the fixture's record, so a value changed later in a test
        // takes effect at the next Fly.
        vehicle->m_flyingHandling = &record;
        vehicle->m_mass = 1000.0f;
        vehicle->m_turnMass = 2000.0f;
        vehicle->SetPosition(CVector(0, 0, 10.0f));
        // Flight input needs a status that is allowed to fly: under the AI, abandoned or towed
        // status the rotor ignores the pad.
        vehicle->SetStatus(VEHICLE_STATUS_PLAYER);
    }
    void TearDown() override
    {
        // If SetUp stopped at its assertion the pointer is null, and deleting null does nothing.
        delete vehicle;
        CPad::Pads[0].currentState = savedPad;
        CPad::Pads[0].disabled = savedDisabled;
        CPad::IsGameController = savedController;
        gFlyingControlServices = CFlyingControlServices{};
        CTimer::SetTimeStep(savedStep);
    }

    // Values are numbered from 1 here, so Value(12) is m_values[11]; k must be at least 1.
    float& Value(int k) { return record.m_values[k - 1]; }
    void Pad(int channel, int16_t v) { CPad::Pads[0].currentState.channels[channel] = v; }
    // Both speeds are set afresh before the step, so cases in a loop do not build on each other.
    // Pad channels, position and status are left alone and carry over to the next call until a
    // test changes them.
    void Fly(uint32_t kind, const CVector& move, const CVector& turn = CVector(0, 0, 0))
    {
        vehicle->m_moveSpeed = move;
        vehicle->m_turnSpeed = turn;
        vehicle->ApplyFlyingControl(kind);
    }

    tFlyingHandlingData record;
    CVehicle* vehicle = nullptr;
    float savedStep = 0.0f;
    CPadState savedPad{};
    uint16_t savedDisabled = 0;
    bool savedController = false;
};

// The gain, the damping and the held throttle would all show in the speeds if a step ran, and the
// comparison is exact, so even slight damping fails. Kind 7 has a record but is unknown; the known
// kinds are then tried with no record.
TEST_F(FlyingTest, WithoutARecordOrWithAnUnknownKindNothingChanges)
{
    Value(1) = 1.0f;
    Value(12) = 0.5f;
    Pad(kUp, 255);
    const CVector move(0.1f, 0.2f, 0.3f), turn(0.01f, 0.02f, 0.03f);
    Fly(7, move, turn);
    EXPECT_EQ(vehicle->m_moveSpeed, move);
    EXPECT_EQ(vehicle->m_turnSpeed, turn);
    vehicle->m_flyingHandling = nullptr;
    for (uint32_t kind : {1u, 2u, 6u}) {
        Fly(kind, move, turn);
        EXPECT_EQ(vehicle->m_moveSpeed, move) << kind;
        EXPECT_EQ(vehicle->m_turnSpeed, turn) << kind;
    }
    // A record that would make the speeds infinite is not flown.
    vehicle->m_flyingHandling = &record;
    Value(1) = INFINITY;
    // Infinity times a released throttle of 0 is NaN in IEEE arithmetic, so the speeds may not be
    // touched by that either.
    Pad(kUp, 0);
    Fly(1, move, turn);
    EXPECT_EQ(vehicle->m_moveSpeed, move);
    EXPECT_EQ(vehicle->m_turnSpeed, turn);
}

TEST_F(FlyingTest, RotorOutsideThePlayersStatusesIsOnlyDamped)
{
    Value(1) = 1.0f;
    Value(7) = 1.0f;
    Value(12) = 0.9f;
    Pad(kUp, 255);
    Pad(kMoveX, 128);
    // A step of 2 shows that damping is a power of the time step: 0.9 squared is 0.81, where a
    // single factor would leave 0.9.
    CTimer::SetTimeStep(2.0f);
    for (const uint8_t status : {VEHICLE_STATUS_AI, VEHICLE_STATUS_ABANDONED, VEHICLE_STATUS_TOWED}) {
        vehicle->SetStatus(status);
        Fly(6, CVector(0.1f, 0.2f, 0.0f), CVector(0, 0, 0.05f));
        // The status is a uint8_t, which a stream would print as a character, hence the cast.
        EXPECT_NEAR(vehicle->m_moveSpeed.x, 0.1f * 0.81f, 1e-6f) << int(status);
        EXPECT_NEAR(vehicle->m_moveSpeed.y, 0.2f * 0.81f, 1e-6f) << int(status);
        EXPECT_EQ(vehicle->m_turnSpeed, CVector(0, 0, 0.05f)) << int(status);
    }
    // The remote-controlled status flies.
    vehicle->SetStatus(VEHICLE_STATUS_REMOTE);
    Fly(6, CVector(0, 0, 0));
    EXPECT_GT(vehicle->m_moveSpeed.z, 0.0f);
}

// Thrust is gain times throttle, less 0.1 times the forward speed. At 0.5 with full throttle that
// is 1 - 0.05 = 0.95. Flying backwards in reverse, the drag is multiplied by 8: -1 + 8 x 0.05 =
// -0.6. The largest result, 1.45, stays below the fixed wing's speed limit of 1.5, which would
// otherwise hide the thrust.
TEST_F(FlyingTest, FixedWingThrustDragsForwardAndNeverPushesBackwards)
{
    Value(1) = 1.0f;  // thrust gain
    Value(2) = 0.1f;  // fall-off with forward speed
    struct Case
    {
        const char* what;
        int16_t up, down;
        float forward, wantForward;
    } cases[] = {
        {"coasting forward drags", 0, 0, 0.5f, 0.5f - 0.05f},
        {"coasting backwards is not pushed further", 0, 0, -0.5f, -0.5f},
        {"full throttle from rest", 255, 0, 0.0f, 1.0f},
        {"full throttle at speed", 255, 0, 0.5f, 0.5f + 0.95f},
        {"reverse throttle backwards, braked by 8 x the drag", 0, 255, -0.5f, -0.5f - 0.6f},
        {"reverse throttle forwards", 0, 255, 0.5f, 0.5f - 1.05f},
    };
    for (const Case& c : cases) {
        Pad(kUp, c.up);
        Pad(kDown, c.down);
        Fly(1, CVector(0, c.forward, 0));
        EXPECT_NEAR(vehicle->m_moveSpeed.y, c.wantForward, 1e-5f) << c.what;
    }
}

// Lift grows with the square of the forward speed: 0.2 gives 0.04 and 0.05 gives 0.0025. The cap
// of 0.0072 is 0.9 x 0.008 and applies at height 60 but not at exactly 50.
TEST_F(FlyingTest, FixedWingLiftIsCappedOnlyHighUp)
{
    Value(10) = 1.0f;  // lift at zero angle of attack
    struct Case
    {
        float z, forward, wantLift;
    } cases[] = {
        {60.0f, 0.2f, 0.0072f},   // 0.04 computed, over gravity: capped
        {50.0f, 0.2f, 0.04f},     // at 50 unlimited
        {60.0f, 0.05f, 0.0025f},  // under gravity: kept
    };
    for (const Case& c : cases) {
        vehicle->SetPosition(CVector(0, 0, c.z));
        Fly(1, CVector(0, c.forward, 0));
        EXPECT_NEAR(vehicle->m_moveSpeed.z, c.wantLift, 1e-6f) << c.z << " " << c.forward;
    }
}

TEST_F(FlyingTest, FixedWingSpeedsAreLimited)
{
    // Limits act on the length of the vector and keep its direction. The move speed has length 2
    // and is scaled to 1.5, the turn speed has length 0.5 and is scaled to 0.2, so each component
    // shrinks by the same ratio.
    Fly(1, CVector(0, 1.2f, 1.6f), CVector(0.3f, 0, 0.4f));
    EXPECT_NEAR(vehicle->m_moveSpeed.y, 0.9f, 1e-5f);
    EXPECT_NEAR(vehicle->m_moveSpeed.z, 1.2f, 1e-5f);
    EXPECT_NEAR(vehicle->m_turnSpeed.x, 0.12f, 1e-5f);
    EXPECT_NEAR(vehicle->m_turnSpeed.z, 0.16f, 1e-5f);
    // The rotor has no limits.
    Fly(6, CVector(0, 2.0f, 0), CVector(0.5f, 0, 0));
    EXPECT_GT(vehicle->m_moveSpeed.y, 1.9f);
    EXPECT_FLOAT_EQ(vehicle->m_turnSpeed.x, 0.5f);
}

// A stick on a 45 degree diagonal is scaled by the square root of 2 whatever its deflection, so
// (64, -64) rolls at 0.05 x 1.414 = 0.0707. On an axis the factor is 1. The largest roll, 0.141,
// stays under the turn limit of 0.2.
TEST_F(FlyingTest, FixedWingRollFollowsTheStickScaledOnItsDiagonal)
{
    Value(6) = 1.0f;  // roll gain; at forward speed 0.1 a full stick rolls at 0.1
    struct Case
    {
        const char* what;
        int16_t x, y;
        bool lookRight;
        float wantRoll;
    } cases[] = {
        {"full right", 128, 0, false, 0.1f},
        {"full diagonal", 128, 128, false, 0.1f * std::sqrt(2.0f)},
        {"half diagonal", 64, -64, false, 0.05f * std::sqrt(2.0f)},
        {"full left", -128, 0, false, -0.1f},
        {"pitch only", 0, 128, false, 0.0f},
        {"look right rolls by half", 0, 0, true, 0.05f},
    };
    for (const Case& c : cases) {
        Pad(kMoveX, c.x);
        Pad(kMoveY, c.y);
        Pad(kLookRight, c.lookRight ? 255 : 0);
        Fly(1, CVector(0, 0.1f, 0));
        EXPECT_NEAR(vehicle->m_turnSpeed.y, c.wantRoll, 1e-5f) << c.what;
    }
}

// At rest the rotor climbs by 0.008 x (0.95 + 0.5 x throttle), and descent input is doubled, so
// full descent gives 0.95 - 1 = -0.05. The small rotor has a fixed 0.004 that does not fade plus
// 0.008 x 0.45 that does, which adds up to the same 0.0076 low down. Past the ceiling the fading
// part keeps 0.05 of its strength.
TEST_F(FlyingTest, RotorLiftFadesAboveItsCeilingAndDescentCountsDouble)
{
    Value(1) = 0.5f;  // throttle gain
    struct Case
    {
        const char* what;
        uint32_t kind;
        float z;
        int16_t up, down;
        float wantClimb;
    } cases[] = {
        {"small rotor low", 2, 100.0f, 0, 0, 0.004f + 0.008f * 0.45f},
        {"small rotor at 400", 2, 400.0f, 0, 0, 0.004f + 0.008f * 0.45f * 0.05f},
        {"rotor at 400", 6, 400.0f, 0, 0, 0.008f * 0.95f},
        {"rotor at 700", 6, 700.0f, 0, 0, 0.008f * 0.95f * 0.05f},
        {"full climb", 6, 100.0f, 255, 0, 0.008f * 1.45f},
        {"full descent counts double", 6, 100.0f, 0, 255, 0.008f * (0.95f - 1.0f)},
    };
    for (const Case& c : cases) {
        vehicle->SetPosition(CVector(0, 0, c.z));
        Pad(kUp, c.up);
        Pad(kDown, c.down);
        Fly(c.kind, CVector(0, 0, 0));
        EXPECT_NEAR(vehicle->m_moveSpeed.z, c.wantClimb, 1e-6f) << c.what;
    }
}

// The rotor's tilt is read from the height component of its axes and clamped to 0.3: 0.1 passes,
// 0.8 becomes 0.3. Upside down, the small tilt of 0.05 would hardly turn it, so the full limit is
// used, with the sign of the roll deciding the direction.
TEST_F(FlyingTest, RotorLevelsItselfWithinItsLimitAndFullyWhenUpsideDown)
{
    Value(10) = 0.3f;  // levelling limit
    Value(11) = 1.0f;  // levelling strength
    struct Case
    {
        const char* what;
        CVector right;
        float wantRight, wantForward;  // levelling values used for the right and forward axes
    } cases[] = {
        {"slight roll", CVector(std::sqrt(1 - 0.01f), 0, 0.1f), 0.1f, 0.0f},
        {"steep roll is limited", CVector(0.6f, 0, 0.8f), 0.3f, 0.0f},
        {"upside down, slightly rolled", CVector(-std::sqrt(1 - 0.0025f), 0, 0.05f), 0.3f, 0.3f},
        {"upside down, rolled the other way", CVector(-std::sqrt(1 - 0.0025f), 0, -0.05f), -0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        vehicle->m_matrix.right = c.right;
        vehicle->m_matrix.up = CVector(0, 1, 0);
        // The matrix's up holds the forward axis and at the roof direction. The cross product
        // keeps the axes at right angles and makes at.z equal right.x, so a negative right.x turns
        // the vehicle upside down.
        vehicle->m_matrix.at = CrossProduct(c.right, vehicle->m_matrix.up);
        Fly(6, CVector(0, 0, 0));
        // A torque U x -c at R turns about R x U = -F by -c, one at F about F x U = R.
        const CVector& r = vehicle->m_matrix.right;
        const CVector& f = vehicle->m_matrix.up;
        EXPECT_NEAR(DotProduct(vehicle->m_turnSpeed, f), c.wantRight, 1e-5f) << c.what;
        EXPECT_NEAR(DotProduct(vehicle->m_turnSpeed, r), -c.wantForward, 1e-5f) << c.what;
    }
}

// The stick stays fully forward throughout, so a pitch of 0.5 under hover proves the stick is
// ignored. A drift of 0.5 would ask for 10 x 0.5 = 5 and is held at 1.3.
TEST_F(FlyingTest, RotorHoverLeansAgainstTheDriftInsteadOfTheStick)
{
    Value(8) = 1.0f;   // pitch gain
    Value(9) = 10.0f;  // hover pitch factor
    Pad(kMoveY, 128);
    Fly(6, CVector(0, 0.05f, 0));
    EXPECT_NEAR(vehicle->m_turnSpeed.x, 1.0f, 1e-5f) << "the stick pitches";
    Pad(kHover, 255);
    Fly(6, CVector(0, 0.05f, 0));
    EXPECT_NEAR(vehicle->m_turnSpeed.x, 0.5f, 1e-5f) << "hover: 10 x the forward drift";
    Fly(6, CVector(0, 0.5f, 0));
    EXPECT_NEAR(vehicle->m_turnSpeed.x, 1.3f, 1e-5f) << "hover pitch is capped";
}

// A half stick yaws at 0.5 x 2 x 0.1 = 0.1, a held look-left button at the full -0.2. The stick
// takes precedence only beyond a small dead zone, so a reading of 1 leaves the yaw to the button.
TEST_F(FlyingTest, SecondStickYawsTheRotorUnlessBothTouchSwitchesAreOn)
{
    Value(3) = 0.1f;  // yaw gain; a full yaw input turns about up at 2 x 0.1
    struct Case
    {
        const char* what;
        int16_t rightX;
        bool lookLeft, bothSwitches;
        float wantYaw;
    } cases[] = {
        {"second stick half right", 64, false, false, 0.1f},
        {"second stick wins over the look buttons", 64, true, false, 0.1f},
        {"a stick barely off centre does not count", 1, true, false, -0.2f},
        {"both switches on: the look buttons yaw", 64, true, true, -0.2f},
        {"both switches on, nothing held", 64, false, true, 0.0f},
    };
    for (const Case& c : cases) {
        Pad(kLookX, c.rightX);
        Pad(kLookLeft, c.lookLeft ? 255 : 0);
        gFlyingControlServices.touchSwitchesBothOn = c.bothSwitches ? BothSwitchesOn : nullptr;
        Fly(6, CVector(0, 0, 0));
        EXPECT_NEAR(vehicle->m_turnSpeed.z, c.wantYaw, 1e-5f) << c.what;
    }
}

}  // namespace
