/*
 * Checks the force one wheel puts on a vehicle and the state it leaves the wheel in, for cars and
 * bikes, along with the grip that wet and loose ground gives and the visual spin step. The contact
 * speed is handed to the wheel code as an argument while the vehicle's own speed starts at zero,
 * so whatever move speed appears afterwards is the wheel's push. The wheel state goes in and comes
 * out through one variable. SetUp changes global settings that TearDown puts back, and tests that
 * alter further globals restore them themselves.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/renderer/Weather.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Tyre.h"
#include "src/vehicles/Vehicle.h"
#include "streaming/ColPoint.h"
#include "streaming/SurfaceTable.h"

namespace {

const CVector kForward(0.0f, 1.0f, 0.0f);
const CVector kRight(1.0f, 0.0f, 0.0f);
// The contact is off centre on all three axes, so a push along the car or across it also turns the
// vehicle.
const CVector kContact(0.8f, 1.2f, -0.4f);

// One vehicle at rest on a record of mass 1500 and traction loss 0.8; every test reads
// the push a wheel gave from the move speed (push per unit mass).
class TyreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPools::Initialise();
        CModelInfo::Initialise();
        savedStep = CTimer::GetTimeStep();
        CTimer::SetTimeStep(1.0f);
        savedTyreFactor = gHandlingMgr.m_tyreFactor;
        gHandlingMgr.m_tyreFactor = 0.9f;
        // The burst tyre draws random numbers, so the generator's state is saved here and put back
        // in TearDown for later tests.
        savedRandom = GetRandomNumberState();
        // Zeroing leaves every handling value a test does not set, such as anti-dive, at 0.
        std::memset(&record, 0, sizeof record);
        record.m_mass = 1500.0f;
        record.m_tractionLoss = 0.8f;
        vehicle = new CVehicle(1);
        ASSERT_NE(vehicle, nullptr);
        // The vehicle points at the fixture's record, so a test that changes the record changes
        // the vehicle's handling at once.
        vehicle->m_handling = &record;
        vehicle->m_mass = 1500.0f;
        vehicle->m_turnMass = 4000.0f;
        vehicle->SetStatus(VEHICLE_STATUS_PLAYER);
    }
    void TearDown() override
    {
        delete vehicle;
        CTimer::SetTimeStep(savedStep);
        gHandlingMgr.m_tyreFactor = savedTyreFactor;
        SetRandomNumberState(savedRandom);
    }

    struct WheelCase
    {
        const char* what;
        float sideSpeed, forwardSpeed, drive, brake, gas;
        int32_t entryState, wheelIndex, wheelsOnGround;
        uint8_t status;
        // The state to expect after the call; entryState is the one the wheel brings from the
        // frame before.
        int32_t wantState;
        float wantSide, wantForward;  // the push, per unit mass
    };

    // Clears both speeds first so that pushes do not add up over the cases. The checks are
    // non-fatal, so a failing case is reported by its text and the rest still run.
    void RunWheel(const WheelCase& c, float grip)
    {
        vehicle->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
        vehicle->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        vehicle->m_gasPedal = c.gas;
        vehicle->SetStatus(c.status);
        int32_t state = c.entryState;
        vehicle->ProcessWheel(kForward, kRight, CVector(c.sideSpeed, c.forwardSpeed, 0.0f), kContact,
                              c.wheelsOnGround, c.wheelIndex, c.drive, c.brake, grip, state, 0);
        EXPECT_EQ(state, c.wantState) << c.what;
        EXPECT_NEAR(vehicle->m_moveSpeed.x, c.wantSide, 1e-6f) << c.what;
        EXPECT_NEAR(vehicle->m_moveSpeed.y, c.wantForward, 1e-6f) << c.what;
    }

    tHandlingData record;
    CVehicle* vehicle = nullptr;
    float savedStep = 0.0f;
    float savedTyreFactor = 0.0f;
    uint64_t savedRandom = 0;
};

// Grip limit 0.01 a step (grip 0.01, step 1) throughout.
TEST_F(TyreTest, CarWheelStatesAndForcesFollowGripAndSlip)
{
    // This comes to about 0.000706, the small brake a wheel applies to itself when it rolls with
    // neither gas nor brake.
    const float autoBrake = 0.9f / 1500.0f / 0.85f;
    // Within the limit a slide is cancelled: 0.02 shared by four wheels gives -0.005 each. Past it
    // the push is the limit times the traction loss, 0.01 x 0.8 = 0.008, and full gas on a
    // spinning player wheel takes another fifth, 0.0064. A wheel that enters already sliding is
    // not reduced twice. In the mixed cases the side push is first capped at 0.01, then joined
    // with the drive of 0.005 to a length of 0.01118, and both parts are scaled to 0.008 or
    // 0.0064, which keeps their 2 to 1 ratio.
    const WheelCase cases[] = {
        {"free rolling brakes itself gently", 0, 0.1f, 0, 0, 0, 0, 1, 1, 0, WHEEL_STATE_NORMAL, 0, -autoBrake},
        {"the gas held stops the self-braking", 0, 0.004f, 0, 0, 0.5f, 0, 1, 1, 0, WHEEL_STATE_NORMAL, 0, 0},
        {"a small side slide is held", 0.005f, 0, 0, 0, 0, 0, 1, 1, 0, WHEEL_STATE_NORMAL, -0.005f, 0},
        {"the slide is shared by the wheels down", 0.02f, 0, 0, 0, 0, 0, 1, 4, 0, WHEEL_STATE_NORMAL, -0.005f, 0},
        {"no wheel down counts as one", 0.005f, 0, 0, 0, 0, 0, 1, 0, 0, WHEEL_STATE_NORMAL, -0.005f, 0},
        {"a big side slide skids at the lost grip", 0.05f, 0, 0, 0, 0, 0, 1, 1, 0, WHEEL_STATE_SKIDDING, -0.008f, 0},
        {"a skidding wheel keeps skidding at the lowered limit", 0.05f, 0, 0, 0, 0, WHEEL_STATE_SKIDDING, 1, 1, 0,
         WHEEL_STATE_SKIDDING, -0.008f, 0},
        {"a driven wheel over the grip spins, the gas costing grip", 0, 0, 0.05f, 0, 1, 0, 1, 1, 0,
         WHEEL_STATE_SPINNING, 0, 0.0064f},
        {"next frame its limit is lowered", 0, 0, 0.05f, 0, 1, WHEEL_STATE_SPINNING, 1, 1, 0, WHEEL_STATE_SPINNING,
         0, 0.0064f},
        {"an AI car's spin does not feel the gas", 0, 0, 0.05f, 0, 1, 0, 1, 1, VEHICLE_STATUS_AI,
         WHEEL_STATE_SPINNING, 0, 0.008f},
        {"status 8 spins like the player", 0, 0, 0.05f, 0, 1, 0, 1, 1, VEHICLE_STATUS_GAS_SPIN,
         WHEEL_STATE_SPINNING, 0, 0.0064f},
        {"a brake over the grip locks a moving wheel", 0, 0.1f, 0, 0.02f, 0, 0, 1, 1, 0, WHEEL_STATE_FIXED, 0,
         -0.008f},
        {"a locked wheel stays locked at the full lowered limit", 0, 0.1f, 0, 0.02f, 0, WHEEL_STATE_FIXED, 1, 1, 0,
         WHEEL_STATE_FIXED, 0, -0.008f},
        {"a nearly still wheel does not lock", 0, 0.004f, 0, 0.02f, 0, 0, 1, 1, 0, WHEEL_STATE_NORMAL, 0, -0.004f},
        {"a brake within the grip holds the slide", 0, 0.1f, 0, 0.005f, 0, 0, 1, 1, 0, WHEEL_STATE_NORMAL, 0,
         -0.005f},
        {"braking wins over the drive", 0, 0.1f, 0.05f, 0.005f, 1, 0, 1, 1, 0, WHEEL_STATE_NORMAL, 0, -0.005f},
        {"a fast front wheel with little drive skids", 0.05f, 0.2f, 0.005f, 0, 1, 0, 0, 1, 0, WHEEL_STATE_SKIDDING,
         -0.0071554f, 0.0035777f},
        {"a rear wheel with the same drive spins", 0.05f, 0.2f, 0.005f, 0, 1, 0, 1, 1, 0, WHEEL_STATE_SPINNING,
         -0.0057243f, 0.0028622f},
        {"a slow front wheel with that drive spins", 0.05f, 0.1f, 0.005f, 0, 1, 0, 2, 1, 0, WHEEL_STATE_SPINNING,
         -0.0057243f, 0.0028622f},
    };
    for (const WheelCase& c : cases)
        RunWheel(c, 0.01f);
}

TEST_F(TyreTest, AWheelThatNeitherSlidesNorIsDrivenAppliesNothing)
{
    for (const int32_t entry : {WHEEL_STATE_NORMAL, WHEEL_STATE_SKIDDING, WHEEL_STATE_FIXED}) {
        int32_t state = entry;
        // The contact moves only vertically, which asks for no force along or across the wheel.
        // The state still falls back to NORMAL, so an old skid does not linger.
        vehicle->ProcessWheel(kForward, kRight, CVector(0, 0, 0.3f), kContact, 4, 0, 0, 0, 0.01f, state, 0);
        EXPECT_EQ(state, WHEEL_STATE_NORMAL);
        EXPECT_EQ(vehicle->m_moveSpeed, CVector(0, 0, 0));
        EXPECT_EQ(vehicle->m_turnSpeed, CVector(0, 0, 0));
    }
    // Nor does a vehicle without handling or mass: nothing to divide by.
    vehicle->m_handling = nullptr;
    // Here the state stays SKIDDING, unlike the reset above: without handling the call leaves
    // before it touches anything.
    int32_t state = WHEEL_STATE_SKIDDING;
    vehicle->ProcessWheel(kForward, kRight, CVector(0.05f, 0, 0), kContact, 4, 0, 0, 0, 0.01f, state, 0);
    EXPECT_EQ(state, WHEEL_STATE_SKIDDING);
    EXPECT_EQ(vehicle->m_moveSpeed, CVector(0, 0, 0));
}

TEST_F(TyreTest, AntiDiveKeepsTheBrakeFromPitchingTheCar)
{
    // Braking along the car: the turn comes from the forward force alone, which
    // anti-dive 1 removes entirely; without it the car pitches.
    for (const float antiDive : {0.0f, 1.0f}) {
        // The brake of 0.005 is within the grip and there is no side slide, so the forward force
        // is the only source of turn. Acting 0.4 below and 0.8 beside the centre, it both pitches
        // and yaws the car, and at 1 both must vanish exactly.
        record.m_antiDive = antiDive;
        vehicle->m_turnSpeed = CVector(0, 0, 0);
        int32_t state = 0;
        vehicle->ProcessWheel(kForward, kRight, CVector(0, 0.1f, 0), kContact, 1, 0, 0, 0.005f, 0.01f, state, 0);
        if (antiDive > 0.0f)
            EXPECT_EQ(vehicle->m_turnSpeed, CVector(0, 0, 0));
        else
            EXPECT_GT(vehicle->m_turnSpeed.MagnitudeSqr(), 0.0f);
    }
}

TEST_F(TyreTest, AutomaticBrakeDependsOnTheKindAndModel)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        int16_t model;
        float handlingMass;
        // The bike's handling mass is 300, yet its brake is worked out with 500, so light bikes
        // are not braked harder than that: 0.00108 rather than 0.0018.
        float want;  // per step, before the /0.85
    } cases[] = {
        {"car of 1500", VEHICLE_TYPE_CAR, 400, 1500.0f, 0.9f / 1500.0f},
        {"light-brake model", VEHICLE_TYPE_CAR, 441, 1500.0f, 0.9f / 1500.0f * 0.2f},
        {"bike", VEHICLE_TYPE_BIKE, 400, 300.0f, 0.9f * 0.6f / 500.0f},
    };
    for (const Case& c : cases) {
        record.m_mass = c.handlingMass;
        vehicle->m_vehicleType = c.type;
        vehicle->m_modelIndex = c.model;
        vehicle->m_moveSpeed = CVector(0, 0, 0);
        int32_t state = 0;
        // A grip of 1.0 is far above these tiny brakes, so the limit never clips the values being
        // measured.
        vehicle->ProcessWheel(kForward, kRight, CVector(0, 0.1f, 0), kContact, 1, 1, 0, 0, 1.0f, state, 0);
        EXPECT_NEAR(vehicle->m_moveSpeed.y, -c.want / 0.85f, 1e-7f) << c.what;
    }
    vehicle->m_modelIndex = -1;
}

// Grip as the car hands it over: traction x the surface pair's friction x the ground's
// wet-grip factor. A side slide of 0.007 against a traction of 0.01.
TEST_F(TyreTest, WetAndLooseSurfacesLetTheSlideThrough)
{
    // The table and the wetness are global, so both are copied and written back at the end. The
    // checks in between are non-fatal, so the restore is reached even when a case fails.
    float savedTable[kNumAdhesiveGroups][kNumAdhesiveGroups];
    std::memcpy(savedTable, CSurfaceTable::ms_aAdhesiveLimitTable, sizeof savedTable);
    const float savedWetness = CWeather::Wetness;
    // Group 0 holds the tyre surface 29; tarmac (1) is group 2, grass (2) 3, sand (18) 4.
    CSurfaceTable::ms_aAdhesiveLimitTable[2][0] = 1.0f;
    CSurfaceTable::ms_aAdhesiveLimitTable[3][0] = 0.6f;
    CSurfaceTable::ms_aAdhesiveLimitTable[4][0] = 0.4f;

    struct Case
    {
        const char* what;
        uint8_t ground;
        float wetness;
        int32_t wantState;
        float wantSide;
    } cases[] = {
        {"dry tarmac holds", 1, 0.0f, WHEEL_STATE_NORMAL, -0.007f},
        {"wet tarmac still holds", 1, 1.0f, WHEEL_STATE_NORMAL, -0.007f},
        {"dry grass lets go", 2, 0.0f, WHEEL_STATE_SKIDDING, -0.006f * 0.8f},
        {"wet grass lets go further", 2, 1.0f, WHEEL_STATE_SKIDDING, -0.0036f * 0.8f},
        {"dry sand lets go", 18, 0.0f, WHEEL_STATE_SKIDDING, -0.004f * 0.8f},
        {"wet sand packs and grips better", 18, 1.0f, WHEEL_STATE_SKIDDING, -0.006f * 0.8f},
    };
    for (const Case& c : cases) {
        CWeather::Wetness = c.wetness;
        CColPoint contact{};
        contact.surfaceA = 29;
        contact.surfaceB = c.ground;
        const float grip =
            0.01f * CSurfaceTable::GetSurfaceFriction(contact) * CSurfaceTable::GetSurfaceWetGripFactor(c.ground);
        RunWheel({c.what, 0.007f, 0, 0, 0, 0, 0, 1, 1, 0, c.wantState, c.wantSide, 0}, grip);
    }
    std::memcpy(CSurfaceTable::ms_aAdhesiveLimitTable, savedTable, sizeof savedTable);
    CWeather::Wetness = savedWetness;
}

TEST_F(TyreTest, BurstTyreWobblesSideways)
{
    // The wobble is random but bounded by 0.13 x the forward speed either way.
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < 64; ++i) {
        vehicle->m_moveSpeed = CVector(0, 0, 0);
        vehicle->m_gasPedal = 1.0f;
        int32_t state = 0;
        vehicle->ProcessWheel(kForward, kRight, CVector(0.001f, 0.2f, 0), kContact, 1, 1, 0.001f, 0, 1.0f, state,
                              WHEEL_TYRE_BURST);
        lowest = std::min(lowest, vehicle->m_moveSpeed.x);
        highest = std::max(highest, vehicle->m_moveSpeed.x);
    }
    // The side slide of 0.001 is cancelled in each run, which shifts the range to -0.027 up to
    // 0.025. The last check wants a spread above 0.02 out of a possible 0.052, which a fixed
    // sideways push would fail.
    EXPECT_GE(lowest, -0.001f - 0.2f * 0.13f);
    EXPECT_LE(highest, -0.001f + 0.2f * 0.13f);
    EXPECT_GT(highest - lowest, 0.02f);
}

TEST_F(TyreTest, BikeWheelSplitsItsTurnAndHonoursTheSideLimit)
{
    vehicle->m_vehicleType = VEHICLE_TYPE_BIKE;
    vehicle->m_gasPedal = 0.5f;
    struct Case
    {
        const char* what;
        float side, fwd, drive, brake, sideLimit;
        int32_t wheelKind, entry, wantState;
        float wantSide, wantForward;
    } cases[] = {
        {"held side slide", 0.005f, 0, 0, 0, 1, 0, 0, WHEEL_STATE_NORMAL, -0.005f, 0},
        {"side limit trims the side force within the grip", 0.005f, 0, 0, 0, 0.5f, 0, 0, WHEEL_STATE_NORMAL,
         -0.004f, 0},
        {"wheel kinds 2 and 3 take no side force", 0.005f, 0, 0, 0, 1, 2, 0, WHEEL_STATE_NORMAL, 0, 0},
        {"slow drive over the grip spins", 0, 0.1f, 0.05f, 0, 1, 0, 0, WHEEL_STATE_SPINNING, 0, 0.008f},
        {"fast drive over the grip skids", 0, 0.3f, 0.05f, 0, 1, 0, 0, WHEEL_STATE_SKIDDING, 0, 0.008f},
        {"the brake drops the drive", 0, 0.1f, 0.05f, 0.005f, 1, 0, 0, WHEEL_STATE_NORMAL, 0, -0.005f},
        {"over the grip the side limit scales the side force", 0.05f, 0, 0, 0, 0.5f, 0, 0, WHEEL_STATE_SKIDDING,
         -0.004f, 0},
    };
    for (const Case& c : cases) {
        vehicle->m_moveSpeed = CVector(0, 0, 0);
        int32_t state = c.entry;
        vehicle->ProcessBikeWheel(kForward, kRight, CVector(c.side, c.fwd, 0), kContact, 1, 0, c.drive, c.brake,
                                  0.01f, c.sideLimit, state, c.wheelKind, 0);
        EXPECT_EQ(state, c.wantState) << c.what;
        EXPECT_NEAR(vehicle->m_moveSpeed.x, c.wantSide, 1e-6f) << c.what;
        EXPECT_NEAR(vehicle->m_moveSpeed.y, c.wantForward, 1e-6f) << c.what;
    }

    // The braking rear wheel leaves out the turn that would roll the bike: its only turn
    // is about the bike's up axis, from the sideways impulse acting along the bike.
    for (const int32_t wheel : {0, 1}) {
        vehicle->m_turnSpeed = CVector(0, 0, 0);
        int32_t state = 0;
        vehicle->ProcessBikeWheel(kForward, kRight, CVector(0.005f, 0.1f, 0), kContact, 1, wheel, 0, 0.005f, 0.01f,
                                  1.0f, state, 0, 0);
        if (wheel == 1) {
            EXPECT_NEAR(vehicle->m_turnSpeed.x, 0.0f, 1e-9f);
            EXPECT_NEAR(vehicle->m_turnSpeed.y, 0.0f, 1e-9f);
            EXPECT_NE(vehicle->m_turnSpeed.z, 0.0f);
        } else {
            EXPECT_NE(vehicle->m_turnSpeed.x, 0.0f);
        }
    }
}

TEST_F(TyreTest, WheelSpinStepFollowsTheState)
{
    // A step other than 1 shows that the result scales with time. Rolling gives 0.3 / 0.5 x 2 =
    // 1.2, negative for forward motion; a spinning wheel turns 1.0 further, and a locked one not
    // at all.
    CTimer::SetTimeStep(2.0f);
    const CVector rolling(0.0f, 0.3f, 0.0f);
    EXPECT_FLOAT_EQ(CVehicle::GetWheelSpinStep(WHEEL_STATE_SPINNING, kForward, rolling, 0.5f), -2.2f);
    EXPECT_FLOAT_EQ(CVehicle::GetWheelSpinStep(WHEEL_STATE_FIXED, kForward, rolling, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(CVehicle::GetWheelSpinStep(WHEEL_STATE_NORMAL, kForward, rolling, 0.5f), -1.2f);
    EXPECT_FLOAT_EQ(CVehicle::GetWheelSpinStep(WHEEL_STATE_SKIDDING, kForward, rolling, 0.5f), -1.2f);
    // A radius of zero must give no spin instead of a division by zero.
    EXPECT_FLOAT_EQ(CVehicle::GetWheelSpinStep(WHEEL_STATE_NORMAL, kForward, rolling, 0.0f), 0.0f);
}

}  // namespace
