// The automobile: construction from its model and handling, the pad turned into driving
// inputs, the suspension lines, and the frame step driving a car on a flat floor.

#include <gtest/gtest.h>

#include "src/peds/Explosion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "netgame/NetRanges.h"
#include "platform/rw/Core.h"
#include "platform/rw/Engine.h"
#include "src/core/Pad.h"
#include "src/core/Random.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/renderer/Weather.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "streaming/SurfaceTable.h"
#include "tests/support/TestCar.h"
#include "tests/world/PhysicalWorldSupport.h"

#include "tests/vehicles/AutomobileTestWorld.h"

namespace {

using namespace automobile_test;

// ---- Construction ------------------------------------------------------------------

TEST_F(AutomobileTest, ANewCarTakesItsHandlingAndStartsFromTheDefaults)
{
    // The fixture's MakeCar hands back a car built on the default model. The fixture also lists
    // the car in its cars vector, so a test that deletes one itself has to take it off that list
    // too.
    CAutomobile* car = MakeCar();
    ASSERT_NE(car, nullptr);
    // The default model uses entry 0 of the shared handling table. The car keeps a pointer to that
    // entry instead of a copy, so later tests can change the entry and see its effect on a car.
    const tHandlingData& h = gHandlingMgr.m_cars[0];
    EXPECT_EQ(car->m_handling, &h);
    EXPECT_EQ(car->m_vehicleType, static_cast<uint32_t>(VEHICLE_TYPE_CAR));
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_AI);
    EXPECT_TRUE(car->m_flags.recordsCollisions);
    EXPECT_FLOAT_EQ(car->m_mass, 1400.0f);
    EXPECT_FLOAT_EQ(car->m_turnMass, 3400.0f);
    EXPECT_FLOAT_EQ(car->m_centreOfMass.z, -0.1f);
    EXPECT_FLOAT_EQ(car->m_elasticity, 0.05f);
    // The handling's drag of 2 is scaled to 2 / 1000 x 0.5 = 0.001. A drag that is already small
    // is kept as it stands, which the drag cases of the next test cover.
    EXPECT_FLOAT_EQ(car->m_airResistance, 2.0f / 1000.0f * 0.5f);
    // A ratio of 1 is a fully extended spring with its wheel off the ground, so a new car touches
    // nothing until its first suspension step.
    for (int32_t i = 0; i < kCarWheels; ++i) {
        EXPECT_FLOAT_EQ(car->m_wheelRatio[i], 1.0f);
        EXPECT_FLOAT_EQ(car->m_prevWheelRatio[i], 1.0f);
    }
    EXPECT_FLOAT_EQ(car->m_tractionBoost, 1.0f);
    EXPECT_FLOAT_EQ(car->m_tractionScale, 1.0f);
    EXPECT_FLOAT_EQ(car->m_gunElevation, 0.05f);
    EXPECT_EQ(car->m_carFlags, CAR_FLAG_BIT4 | CAR_FLAG_BIT6);
    EXPECT_EQ(car->m_doorLock, static_cast<uint32_t>(CARLOCK_UNLOCKED));
    // The frames the model has are found by name; the others stay empty.
    EXPECT_NE(car->m_frames[CAR_WHEEL_LF], nullptr);
    EXPECT_NE(car->m_frames[CAR_WHEEL_RB], nullptr);
    EXPECT_EQ(car->m_frames[CAR_MISC_A], nullptr);
    EXPECT_EQ(car->m_frames[CAR_BOOT], nullptr);
}

// Each case rewrites the shared handling entry before the car is made, because the constructor is
// what reads the model flags and the drag. Changing them after MakeCar would leave the hinges as
// they were.
TEST_F(AutomobileTest, ModelFlagsShapeTheHingesAndAirResistanceFollowsTheDragRule)
{
    struct Case
    {
        const char* what;
        uint32_t modelFlags;
        // Drags of 5 and 2 are divided by 2000, giving 0.0025 and 0.001, while 0.005 reaches the
        // car unchanged.
        float drag;
        // Hinge limits in radians. Which of the pair is zero depends on the side the hinge swings
        // to, so a left door opens to a negative angle and a right one to a positive angle.
        float bonnet[2], boot[2], frontLeft[2], rearRight[2];  // open, closed
        uint8_t bootDirection, rearLeftDirection;
        uint8_t doorStatus;  // of doors 2 to 5
        float airResistance;
    };
    // The three hinge angles are 0.4, 0.5 and 0.3 of pi: 72 degrees for an ordinary door, 90 for a
    // wide one and 54 for the bonnet and the usual boot.
    const float d = 1.2566371f, q = 1.5707964f, b = 0.9424778f;
    // Read a row against the plain one. Flag 0x2 widens the front-left door from -d to -q and
    // leaves the rear-right one at d, while 0x1 does the reverse and also turns the rear-left
    // door's direction to 1.
    const Case cases[] = {
        {"plain", 0, 5.0f, {b, 0}, {0, -b}, {0, -d}, {d, 0}, 1, 0, 0, 0.0025f},
        {"bus doors", 0x2, 0.005f, {b, 0}, {0, -b}, {0, -q}, {d, 0}, 1, 0, 0, 0.005f},
        {"wide rear doors", 0x1, 2.0f, {b, 0}, {0, -b}, {0, -d}, {q, 0}, 1, 1, 0, 0.001f},
        {"bonnet the other way", 0x10, 2.0f, {0, -b}, {0, -b}, {0, -d}, {d, 0}, 1, 0, 0, 0.001f},
        {"boot up", 0x20, 2.0f, {b, 0}, {0, -d}, {0, -d}, {d, 0}, 0, 0, 0, 0.001f},
        {"boot opening down", 0x40, 2.0f, {b, 0}, {q, 0}, {0, -d}, {d, 0}, 1, 0, 0, 0.001f},
        {"no doors", 0x100, 2.0f, {b, 0}, {0, -b}, {0, -d}, {d, 0}, 1, 0, 3, 0.001f},
    };
    for (const Case& c : cases) {
        gHandlingMgr.m_cars[0].m_modelFlags = c.modelFlags;
        gHandlingMgr.m_cars[0].m_dragMult = c.drag;
        CAutomobile* car = MakeCar();
        ASSERT_NE(car, nullptr);
        const CDoor* doors = car->m_doors;
        // Door 0 is the bonnet and 1 the boot. The side doors follow from 2, with 2 at the front
        // left, 4 at the rear left and 5 at the rear right.
        EXPECT_FLOAT_EQ(doors[0].m_openAngle, c.bonnet[0]) << c.what;
        EXPECT_FLOAT_EQ(doors[0].m_closedAngle, c.bonnet[1]) << c.what;
        EXPECT_FLOAT_EQ(doors[1].m_openAngle, c.boot[0]) << c.what;
        EXPECT_FLOAT_EQ(doors[1].m_closedAngle, c.boot[1]) << c.what;
        EXPECT_EQ(doors[1].m_direction, c.bootDirection) << c.what;
        EXPECT_FLOAT_EQ(doors[2].m_openAngle, c.frontLeft[0]) << c.what;
        EXPECT_FLOAT_EQ(doors[2].m_closedAngle, c.frontLeft[1]) << c.what;
        EXPECT_FLOAT_EQ(doors[5].m_openAngle, c.rearRight[0]) << c.what;
        EXPECT_FLOAT_EQ(doors[5].m_closedAngle, c.rearRight[1]) << c.what;
        EXPECT_EQ(doors[4].m_direction, c.rearLeftDirection) << c.what;
        EXPECT_EQ(doors[2].m_axis, 2) << c.what;
        // Flag 0x2 does more than widen the front doors: it is also the one bit that decides
        // whether the car takes the any-seat flag.
        EXPECT_EQ(car->GetFlag(VEHICLE_FLAG_ANY_SEAT), (c.modelFlags & 0x2) != 0) << c.what;
        for (int32_t door = 2; door < kCarDoors; ++door)
            EXPECT_EQ(car->m_damage.GetDoorStatus(door), c.doorStatus) << c.what << " door " << door;
        // The no-doors flag reaches the side doors alone, so the bonnet and boot keep status 0
        // even when doors 2 to 5 start at 3.
        EXPECT_EQ(car->m_damage.GetDoorStatus(0), 0) << c.what;
        EXPECT_EQ(car->m_damage.GetDoorStatus(1), 0) << c.what;
        EXPECT_FLOAT_EQ(car->m_airResistance, c.airResistance) << c.what;
    }
}

TEST_F(AutomobileTest, TheArmouredModelsStartLockedAndTheTankIsProof)
{
    CColModel col426, col432;
    for (CColModel* col : {&col426, &col432}) {
        // The line array is the one the test support shares between models. Were the collision
        // model to own it, its destructor would free memory that it never allocated.
        col->ownsArrays = false;
        col->lines = carLines;
        col->numLines = kCarWheels;
    }
    // A model has to be registered with its collision model before MakeCar can build a car on it.
    AddCarModel(426, col426);
    AddCarModel(432, col432);
    CAutomobile* armoured = MakeCar(426);
    CAutomobile* tank = MakeCar(432);
    CAutomobile* plain = MakeCar();
    ASSERT_TRUE(armoured && tank && plain);
    EXPECT_EQ(armoured->m_doorLock, static_cast<uint32_t>(CARLOCK_LOCKED_INITIALLY));
    EXPECT_EQ(tank->m_doorLock, static_cast<uint32_t>(CARLOCK_LOCKED_INITIALLY));
    EXPECT_EQ(plain->m_doorLock, static_cast<uint32_t>(CARLOCK_UNLOCKED));
    // Both bits are required of the tank and neither may be set on a plain car. The other armoured
    // model shares the tank's initial lock, but its bits are not checked here.
    EXPECT_TRUE(tank->m_flags.bit17 && tank->m_flags.bit25);
    EXPECT_FALSE(plain->m_flags.bit17 || plain->m_flags.bit25);
}

// ---- Suspension lines --------------------------------------------------------------

TEST_F(AutomobileTest, SuspensionLinesHangFromTheWheelFramesByTheHandlingLimits)
{
    // MakeCar builds the suspension lines by default and writes them into the model's collision
    // lines, so the numbers below are read from carLines and not from the car.
    CAutomobile* car = MakeCar();
    ASSERT_NE(car, nullptr);
    // Wheel order 0 front-left, 1 rear-left, 2 front-right, 3 rear-right.
    const float x[4] = {-0.8f, -0.8f, 0.8f, 0.8f};
    const float y[4] = {1.3f, -1.3f, 1.3f, -1.3f};
    // Wheel scales are diameters, so half of one is the radius: 0.35 in front and 0.30 behind.
    const float scale[4] = {0.7f, 0.6f, 0.7f, 0.6f};
    for (int32_t i = 0; i < kCarWheels; ++i) {
        EXPECT_FLOAT_EQ(carLines[i].p0.x, x[i]) << i;
        EXPECT_FLOAT_EQ(carLines[i].p0.y, y[i]) << i;
        // The line starts at the wheel frame's height plus the upper limit, -0.3 + 0.28 = -0.02,
        // the same for front and rear.
        EXPECT_FLOAT_EQ(carLines[i].p0.z, -0.3f + 0.28f) << i;
        // The end lies at the lower limit and then one wheel radius further down: -0.3 - 0.14 -
        // 0.35 = -0.79 in front and -0.74 behind.
        EXPECT_FLOAT_EQ(carLines[i].p1.z, -0.3f - 0.14f - 0.5f * scale[i]) << i;
        EXPECT_FLOAT_EQ(car->m_suspensionTravel[i], 0.42f) << i;
        // Travel is the distance between the limits, 0.28 + 0.14 = 0.42. The line is longer by the
        // radius, 0.77 in front and 0.72 behind, which agrees with the end points above.
        EXPECT_FLOAT_EQ(car->m_lineLength[i], 0.42f + 0.5f * scale[i]) << i;
    }
    // The springs carry the weight at a compression of 1 / (4 x force).
    const float f = 1.0f - 1.0f / (4.0f * 1.2f);
    // The height adds up the way from the body's origin to the road: 0.02 down to the line start,
    // 0.42 x 0.7917 of loaded spring and the 0.35 radius, about 0.7025 in all.
    EXPECT_FLOAT_EQ(car->m_heightAboveRoad, 0.35f + 0.42f * f + 0.02f);
    EXPECT_FLOAT_EQ(car->m_rearHeightAboveRoad, 0.30f + 0.42f * f + 0.02f);
    // At rest the rear wheel's centre is its own radius above the road. Seen from the body's
    // origin, which stands at the front height, that is 0.30 - 0.7025 = -0.4025.
    EXPECT_FLOAT_EQ(car->m_wheelPosition[1], 0.30f - car->m_heightAboveRoad);
    EXPECT_FLOAT_EQ(car->GetHeightAboveRoad(), car->m_heightAboveRoad);
    // The box reaches down to the front line's end.
    EXPECT_FLOAT_EQ(carCol.boundingBox.min.z, carLines[0].p1.z);
}

// Here the collision model has no lines and the car is made without asking for them, so the block
// has to be allocated by the first ProcessControl. That call must set both the line count and the
// built flag.
TEST_F(AutomobileTest, AModelWithoutLinesGetsItsOwnBlockAtTheFirstFrameWhenNotAskedEarlier)
{
    CColModel* owning = new CColModel;  // the model owns its arrays and frees them
    owning->boundingBox.min = CVector(-1, -2, -0.1f);
    owning->boundingBox.max = CVector(1, 2, 1);
    owning->boundingSphere.radius = 2.0f;
    AddCarModel(410, *owning);
    // The second argument turns off the early build, which leaves the line count and the built
    // flag at zero until the first frame.
    CAutomobile* car = MakeCar(410, false);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(owning->numLines, 0);
    EXPECT_EQ(car->m_suspensionLinesBuilt, 0);
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    car->ProcessControl();
    EXPECT_EQ(car->m_suspensionLinesBuilt, 1);
    ASSERT_EQ(owning->numLines, kCarWheels);
    ASSERT_NE(owning->lines, nullptr);
    // Wheel 3, the rear right, is the last of the block, so its values show that the new array was
    // filled to its end.
    EXPECT_FLOAT_EQ(owning->lines[3].p0.x, 0.8f);
    EXPECT_FLOAT_EQ(owning->lines[3].p1.y, -1.3f);
    // The model lets go of the collision model before that is deleted, so no registered model is
    // left pointing at freed memory. The car is deleted first because it still uses the model.
    CModelInfo::GetModelInfo(410)->m_colModel = nullptr;
    delete car;
    // The car was the last one made, so dropping the last entry removes the pointer just deleted.
    cars.pop_back();
    delete owning;
}

// ---- Pad inputs --------------------------------------------------------------------

struct PedalCase
{
    const char* what;
    float forwardSpeed;
    bool engineOn;
    // Pedal channels run from 0 to 255. These three go to channels 16, 14 and 6 of the pad, and
    // the held handbrake to channel 15.
    int16_t accelerate, brake, handbrake2;
    bool handbrakeHeld;
    // Gas is signed, and a negative value drives in reverse. The brake output is not signed and
    // reaches 1 at full pressure.
    float gas, brakeOut;
    uint16_t burnout;
    bool handbrakeOut;
};

TEST_F(AutomobileTest, PedalsFollowThePadAndTheDirectionOfTravel)
{
    // Outside a burnout the two pedals are subtracted: with the engine off, 200 - 160 gives 40 /
    // 255 of gas. The result becomes brake instead when it opposes the motion, so 0 - 127 while
    // rolling forwards brakes at 127 / 255. Equal pedals on a moving car cancel to nothing.
    const PedalCase cases[] = {
        {"standing, both pedals hard: burnout", 0, true, 200, 200, 0, false, 1, 1, 1, false},
        {"the same with the engine off", 0, false, 200, 160, 0, false, 40.0f / 255, 0, 0, false},
        {"standing, second handbrake: burnout", 0, true, 0, 0, 255, false, 1, 1, 1, true},
        {"second handbrake with channel 15 held: no burnout", 0, true, 0, 0, 255, true, 0, 0, 0, true},
        {"0.01 counts as moving", 0.01f, true, 200, 200, 0, false, 0, 0, 0, false},
        {"rolling back, accelerate brakes", -0.1f, true, 255, 0, 0, false, 0, 1, 0, false},
        {"rolling on, brake brakes", 0.1f, true, 0, 127, 0, false, 0, 127.0f / 255, 0, false},
        {"rolling on, accelerate", 0.1f, true, 255, 0, 0, false, 1, 0, 0, false},
        {"standing, reverse", 0, true, 0, 255, 0, false, -1, 0, 0, false},
        {"handbrake held", 0.1f, true, 0, 0, 0, true, 0, 0, 0, true},
    };
    CAutomobile* car = MakeCar();
    ASSERT_NE(car, nullptr);
    CPad* pad = CPad::GetPad(0);
    for (const PedalCase& c : cases) {
        // The pad is wiped for each case so that no channel pressed in an earlier row leaks into
        // this one.
        pad->Clear(true);
        pad->currentState.channels[16] = c.accelerate;
        pad->currentState.channels[14] = c.brake;
        pad->currentState.channels[6] = c.handbrake2;
        pad->currentState.channels[15] = c.handbrakeHeld ? 255 : 0;
        car->m_moveSpeed = CVector(0, c.forwardSpeed, 0);
        car->SetFlag(VEHICLE_FLAG_ENGINE_ON, c.engineOn);
        // The same car serves every row, so the burnout value of the row before is cleared and the
        // value checked below comes from this one call.
        car->m_burnout = 0;
        car->ProcessControlInputs(0);
        EXPECT_FLOAT_EQ(car->m_gasPedal, c.gas) << c.what;
        EXPECT_FLOAT_EQ(car->m_brakePedal, c.brakeOut) << c.what;
        EXPECT_EQ(car->m_burnout, c.burnout) << c.what;
        EXPECT_EQ(car->GetFlag(VEHICLE_FLAG_HANDBRAKE), c.handbrakeOut) << c.what;
    }
}

// The input moves a fixed share of the way to the stick's target in each step. The angle is the
// square of the input times the lock, with the input's sign put back.
TEST_F(AutomobileTest, SteeringSmoothsTowardsTheStickAndSquaresIntoTheLock)
{
    CAutomobile* car = MakeCar();
    ASSERT_NE(car, nullptr);
    CPad* pad = CPad::GetPad(0);
    // Full right stick from straight: a fifth of the way per step, negative input.
    pad->currentState.channels[0] = 128;
    car->ProcessControlInputs(0);
    // Channel value 128 maps to a target of -1, and a fifth of the way there from 0 is -0.2.
    // Squared with its sign this is -0.04 of the 35 degree lock.
    EXPECT_FLOAT_EQ(car->m_steerInput, -0.2f);
    EXPECT_NEAR(car->m_steerAngle, -0.04f * 35.0f * kPi / 180.0f, 1e-6f);
    // Held where the stick is: 0.5 with lock 30 gives 0.25 x 30 degrees.
    gHandlingMgr.m_cars[0].m_steeringLock = 30.0f;
    // The input starts on its target, since -64 / 128 with the sign turned is 0.5. Smoothing then
    // has nothing to do, and the check sees the new lock alone: 7.5 degrees, or 0.1309 radians.
    car->m_steerInput = 0.5f;
    pad->currentState.channels[0] = -64;
    car->ProcessControlInputs(0);
    EXPECT_FLOAT_EQ(car->m_steerInput, 0.5f);
    EXPECT_NEAR(car->m_steerAngle, 0.1309f, 1e-4f);
    // Twice the time step moves twice as far.
    CTimer::SetTimeStep(2.0f);
    // The share grows in proportion to the time step, 0.2 x 2 = 0.4. Running two single steps
    // would give 0.36 instead.
    car->m_steerInput = 0.0f;
    pad->currentState.channels[0] = 128;
    car->ProcessControlInputs(0);
    EXPECT_FLOAT_EQ(car->m_steerInput, -0.4f);
}

// A drag sets the steering and latches it, so lifting the finger does not straighten the wheels.
// Moving the stick clears the latch, and from then on the usual smoothing applies.
TEST_F(AutomobileTest, ATouchDragSteersAndHoldsUntilTheStickMoves)
{
    struct Touch
    {
        bool on, camera;
        float drag;
    };
    // The service hooks are plain function pointers, so their lambdas cannot capture anything. A
    // static local is what lets them read values that the test changes between calls.
    static Touch touch;
    touch = {true, false, 50.0f};
    CAutomobile::ms_services.touchControlsOn = [] { return touch.on; };
    CAutomobile::ms_services.dragSteersCamera = [] { return touch.camera; };
    CAutomobile::ms_services.steerDrag = [] { return touch.drag; };
    CAutomobile* car = MakeCar();
    ASSERT_NE(car, nullptr);
    CPad* pad = CPad::GetPad(0);

    car->ProcessControlInputs(0);
    // A drag of 50 gives an input of about -0.1706, on the same side as a stick pushed to the
    // right.
    EXPECT_FLOAT_EQ(car->m_steerInput, -0.175f * 0.975f);
    const float held = car->m_steerInput;
    touch.drag = 0.0f;
    for (int32_t frame = 0; frame < 3; ++frame) {
        car->ProcessControlInputs(0);
        EXPECT_FLOAT_EQ(car->m_steerInput, held) << frame;
    }
    // The stick takes over (and clears the latch): back towards straight.
    pad->currentState.channels[0] = 1;
    car->ProcessControlInputs(0);
    // One unit of stick sets a target of -1 / 128, and the input covers a fifth of the gap: from
    // about -0.1706 to about -0.1381.
    EXPECT_NEAR(car->m_steerInput, held + (-1.0f / 128.0f - held) * 0.2f, 1e-6f);
    pad->currentState.channels[0] = 0;
    const float before = car->m_steerInput;
    car->ProcessControlInputs(0);
    // With the stick back at zero the input keeps falling to 0.8 of itself. Had the latch
    // survived, it would have stayed where it was.
    EXPECT_NEAR(car->m_steerInput, before * 0.8f, 1e-6f);

    // With the drag given to the camera, or the touch controls off, the drag does nothing.
    for (const Touch& other : {Touch{true, true, 50.0f}, Touch{false, false, 50.0f}}) {
        touch = other;
        car->m_steerInput = 0.0f;
        car->ProcessControlInputs(0);
        EXPECT_FLOAT_EQ(car->m_steerInput, 0.0f) << other.on << other.camera;
    }
}

// Disabling the pad overrides the pedals, whatever the channels hold, and limits the speed as
// well. The car is slowed to the cap and not stopped at once.
TEST_F(AutomobileTest, ADisabledPadHoldsTheCarAndCapsItsSpeed)
{
    CAutomobile* car = MakeCar();
    ASSERT_NE(car, nullptr);
    CPad* pad = CPad::GetPad(0);
    pad->currentState.channels[16] = 255;
    pad->disabled = 1;
    // The speed is 0.5, since 0.3 and 0.4 form a right angle. The cap is 0.28, so both parts are
    // scaled by 0.56 to 0.168 and 0.224 and the direction is kept.
    car->m_moveSpeed = CVector(0.3f, 0.4f, 0.0f);
    car->ProcessControlInputs(0);
    EXPECT_TRUE(car->GetFlag(VEHICLE_FLAG_HANDBRAKE));
    EXPECT_FLOAT_EQ(car->m_gasPedal, 0.0f);
    EXPECT_FLOAT_EQ(car->m_brakePedal, 1.0f);
    EXPECT_NEAR(car->m_moveSpeed.x, 0.168f, 1e-6f);
    EXPECT_NEAR(car->m_moveSpeed.y, 0.224f, 1e-6f);
    // This speed is about 0.141, under the cap of 0.28, so the second call has to leave it alone.
    car->m_moveSpeed = CVector(0.1f, 0.1f, 0.0f);
    car->ProcessControlInputs(0);
    EXPECT_FLOAT_EQ(car->m_moveSpeed.x, 0.1f);
}

// ---- The frame step ----------------------------------------------------------------

TEST_F(AutomobileTest, ADroppedCarSettlesOnItsSprings)
{
    CAutomobile* car = PlaceCar(0, 0, VEHICLE_STATUS_PLAYER);
    ASSERT_NE(car, nullptr);
    // The car starts half a unit above its resting height, so the springs must catch the fall and
    // damp the bounce within the 200 frames, which are 4 seconds.
    car->SetPosition(CVector(0, 0, car->m_heightAboveRoad + 0.5f));
    RunFrames(200);
    EXPECT_EQ(car->m_wheelsOnGround, 4);
    EXPECT_LT(car->m_moveSpeed.Magnitude(), 0.002f);
    EXPECT_GT(car->m_matrix.at.z, 0.999f);
    EXPECT_NEAR(car->GetPosition().z, car->m_heightAboveRoad, 0.05f);
    // Each spring carries about a quarter of the weight, compressed by 1 / (4 x force);
    // a slow car is stopped where it stands, a little short of the exact balance.
    for (int32_t i = 0; i < kCarWheels; ++i)
        EXPECT_NEAR(car->m_prevWheelRatio[i], 1.0f - 1.0f / (4.0f * 1.2f), 0.05f) << i;
}

TEST_F(AutomobileTest, FullThrottleReachesTheTopSpeedAndTheBrakesStopTheCar)
{
    CAutomobile* car = PlaceCar(0, 0, VEHICLE_STATUS_PLAYER);
    ASSERT_NE(car, nullptr);
    // One second to settle on the springs, so that the run starts with the wheels gripping the
    // floor.
    RunFrames(50);
    const float top = car->m_handling->m_transmission.m_maxVelocity;
    // The pedals are written straight to the car, which has no driver here, and they stay as set
    // while the frames run.
    car->m_gasPedal = 1.0f;
    float fastest = 0.0f;
    // One pass is 50 frames, or a second. The run ends at 95 per cent of the top speed or after 60
    // seconds, so a car that cannot reach it fails the check below and does not loop for ever.
    for (int32_t second = 0; second < 60 && fastest < top * 0.95f; ++second) {
        RunFrames(50);
        fastest = std::max(fastest, ForwardSpeed(car));
    }
    EXPECT_NEAR(ForwardSpeed(car), top, top * 0.05f);
    EXPECT_LE(fastest, top * 1.05f);
    EXPECT_GT(car->m_matrix.at.z, 0.99f) << "stays on its wheels";
    EXPECT_EQ(car->m_currentGear, car->m_handling->m_transmission.m_gearCount);

    car->m_gasPedal = 0.0f;
    car->m_brakePedal = 1.0f;
    int32_t frames = 0;
    // The frame limit ends the loop if the brake never stops the car. The check after it asks for
    // less than 500 frames, which is 10 seconds.
    while (ForwardSpeed(car) > 0.001f && frames < 1000) {
        RunFrames(1);
        ++frames;
    }
    EXPECT_LT(frames, 500);
    RunFrames(20);
    EXPECT_LT(car->m_moveSpeed.Magnitude(), 0.005f) << "stays stopped";
}

// The full path is under test here: pad channels pass through the driver's input step to pedals
// and steering, and from there through the world's frames to the car's motion.
TEST_F(AutomobileTest, APlayerDriverDrivesItWithRecordedPadInput)
{
    CAutomobile* car = PlaceCar(0, 0, VEHICLE_STATUS_PLAYER);
    ASSERT_NE(car, nullptr);
    CPed* driver = new CPed(0);
    ASSERT_NE(driver, nullptr);
    car->SetDriver(driver);
    RunFrames(20);
    CPad* pad = CPad::GetPad(0);
    struct Phase
    {
        int32_t frames;
        int16_t accelerate, brake, stickX;
    };
    const auto play = [&](const Phase& phase) {
        for (int32_t frame = 0; frame < phase.frames; ++frame) {
            // The old state is saved before the new one is written, as successive real frames
            // would leave the pad, so a change between two frames can be told from a held key.
            pad->previousState = pad->currentState;
            pad->currentState.channels[16] = phase.accelerate;
            pad->currentState.channels[14] = phase.brake;
            pad->currentState.channels[0] = phase.stickX;
            RunFrames(1);
        }
    };
    // The matrix's up vector is the car's forward direction. Heading is 0 along +y and falls when
    // turning right: facing +x gives atan2(-1, 0), a negative quarter turn.
    const auto heading = [car] { return std::atan2(-car->m_matrix.up.x, car->m_matrix.up.y); };

    play({150, 255, 0, 0});
    EXPECT_GT(ForwardSpeed(car), 0.1f);
    EXPECT_NEAR(heading(), 0.0f, 0.02f);
    play({50, 255, 0, 128});  // the stick to the right turns the car right
    EXPECT_LT(heading(), -0.2f);
    EXPECT_LT(car->m_steerAngle, 0.0f);
    // The brake until the car stands (held longer it would reverse), then nothing.
    int32_t braking = 0;
    // The brake is played one frame at a time and the speed checked in between, because holding it
    // past the stop would set the car reversing.
    while (ForwardSpeed(car) > 0.01f && braking < 300) {
        play({1, 0, 255, 0});
        ++braking;
    }
    EXPECT_LT(braking, 200);
    play({30, 0, 0, 0});
    EXPECT_LT(car->m_moveSpeed.Magnitude(), 0.005f);
    EXPECT_EQ(car->m_wheelsOnGround, 4);
    play({50, 0, 255, 0});
    EXPECT_LT(ForwardSpeed(car), -0.05f) << "held at a stand, the brake reverses";

    // A player getting out holds the car whatever the pad says.
    driver->m_objective = 57;
    play({1, 255, 0, 0});
    EXPECT_FLOAT_EQ(car->m_gasPedal, 0.0f);
    EXPECT_FLOAT_EQ(car->m_brakePedal, 1.0f);
    EXPECT_TRUE(car->GetFlag(VEHICLE_FLAG_HANDBRAKE));
    // The car leaves the world before it is deleted, and its driver is deleted last because the
    // car still refers to him.
    CWorld::Remove(car);
    delete car;
    cars.erase(std::find(cars.begin(), cars.end(), car));
    delete driver;
}

// The player's steering is cut to what the front tyres hold at the speed:
// asin(min(t x friction x 16 / fs^2, 1)) / lock, t = 0.004 x 0.75 x 0.25, friction 2.
TEST_F(AutomobileTest, ThePlayersSteerIsLimitedByTheFrontTyresGrip)
{
    const float lock = 35.0f * kPi / 180.0f;
    // At a forward speed of 0.5 the sine is 0.024 / 0.25 = 0.096. Divided by the lock of 0.611
    // radians the limit is about 0.157, so a steer of 0.3 is cut to about 0.047.
    const float limitAtHalf = std::asin(0.00075f * 2.0f * 16.0f / 0.25f) / lock;
    struct Case
    {
        const char* what;
        bool frontDown, handbrake;
        float forwardSpeed, sideSpeed, steer;
        float want;
    };
    // Positive steer is to the left and a negative side speed slides left. The fifth row therefore
    // steers the way the car slides and keeps its full angle, while the sixth steers against the
    // slide and is limited.
    const Case cases[] = {
        {"front wheels down at speed", true, false, 0.5f, 0, 0.3f, 0.3f * limitAtHalf},
        {"front wheels in the air", false, false, 0.5f, 0, 0.3f, 0.3f},
        {"handbrake on", true, true, 0.5f, 0, 0.3f, 0.3f},
        {"barely moving", true, false, 0.01f, 0, 0.3f, 0.3f},
        {"steering into a slide", true, false, 0.5f, -0.1f, 0.3f, 0.3f},
        {"steering out of a slide", true, false, 0.5f, 0.1f, 0.3f, 0.3f * limitAtHalf},
    };
    for (const Case& c : cases) {
        CAutomobile* car = MakeCar();
        ASSERT_NE(car, nullptr);
        car->SetStatus(VEHICLE_STATUS_PLAYER);
        car->m_physicalFlags.affectedByGravity = 0;
        // High above the floor and without gravity, the car meets no real ground. The contact set
        // by hand below is the only one that the steering limit can see.
        car->SetPosition(CVector(0, 0, 50));
        car->m_moveSpeed = CVector(c.sideSpeed, c.forwardSpeed, 0);
        // One front wheel on the ground is enough to bring in the limit. At a ratio of 1 that
        // wheel counts as airborne as well, and the steer passes through uncut.
        car->m_wheelRatio[0] = c.frontDown ? 0.5f : 1.0f;
        car->m_wheelContacts[0].normal = CVector(0, 0, 1);
        car->SetFlag(VEHICLE_FLAG_HANDBRAKE, c.handbrake);
        car->m_steerAngle = c.steer;
        car->ProcessControl();
        EXPECT_NEAR(car->m_steerAngle, c.want, 1e-4f) << c.what;  // the step damps fs a little first
    }
}

TEST_F(AutomobileTest, ALightSequenceStepsItsPatternsOnTime)
{
    CAutomobile* car = MakeCar();
    ASSERT_NE(car, nullptr);
    car->m_physicalFlags.affectedByGravity = 0;
    // Sequence 1: both front on 80 ms, off 80, on 80, off 500, again.
    car->m_lightSequence.active = 1;
    car->m_lightSequence.index = 1;
    car->m_lightSequence.step = 0;
    // A next step time of 0 is already past, so the first ProcessControl starts the pattern at
    // once and counts from the time of that call.
    car->m_lightSequence.nextStepTime = 0;
    // Started at 1000, the lights change at 1080, 1160 and 1240, and the long dark step lasts
    // until 1740. The rows at 1060 and 1700 fall inside a step and must show no change.
    const struct
    {
        uint32_t time;
        uint32_t front;  // status of both front lights: 0 on, 1 off
    } frames[] = {{1000, 0}, {1060, 0}, {1080, 1}, {1160, 0}, {1240, 1}, {1700, 1}, {1740, 0}};
    for (const auto& f : frames) {
        CTimer::SetTimeInMilliseconds(f.time);
        car->ProcessControl();
        EXPECT_EQ(car->m_damage.GetLightStatus(0), f.front) << f.time;
        EXPECT_EQ(car->m_damage.GetLightStatus(1), f.front) << f.time;
    }
    EXPECT_TRUE(car->GetFlag(VEHICLE_FLAG_LIGHTS_ON));
    EXPECT_EQ(car->m_headlightColour, 0xFFFFFFFFu) << "only sequence 4 colours the lights";

    // Sequence 4 flashes left and right, red on even steps and blue on odd ones.
    car->m_lightSequence.index = 4;
    car->m_lightSequence.step = 0;
    car->m_lightSequence.nextStepTime = 0;
    CTimer::SetTimeInMilliseconds(2000);
    car->ProcessControl();
    EXPECT_EQ(car->m_headlightColour, 0xFF0000u);
    // On the even step the left light is off and the right one on. By 2100 the next step has
    // begun, so the two lights swap along with the colour.
    EXPECT_EQ(car->m_damage.GetLightStatus(0), 1u);
    EXPECT_EQ(car->m_damage.GetLightStatus(1), 0u);
    CTimer::SetTimeInMilliseconds(2100);
    car->ProcessControl();
    EXPECT_EQ(car->m_headlightColour, 0xFFu);
    EXPECT_EQ(car->m_damage.GetLightStatus(0), 0u);
    EXPECT_EQ(car->m_damage.GetLightStatus(1), 1u);
}

TEST_F(AutomobileTest, ARemoteControlledCarDrivesByThePadAndBlowsUpOnTheDetonator)
{
    CColModel smallCol;
    smallCol.ownsArrays = false;
    smallCol.lines = carLines;
    smallCol.numLines = kCarWheels;
    AddCarModel(441, smallCol);
    // A static, because the hook's lambda cannot capture. It decides which car counts as the
    // player's remote one at each call.
    static CVehicle* remote;
    CAutomobile::ms_services.playerRemoteVehicle = [] { return remote; };
    CPad* pad = CPad::GetPad(0);
    // The cars hang in the air without gravity, so ProcessControl can be called on them directly
    // without a frame of the world.
    const auto make = [this](int32_t model) {
        CAutomobile* car = MakeCar(model);
        car->SetStatus(VEHICLE_STATUS_REMOTE);
        car->m_physicalFlags.affectedByGravity = 0;
        car->SetPosition(CVector(0, 0, 50));
        return car;
    };

    // The player's remote car takes the pad without a driver; another does not.
    CAutomobile* mine = make(kCarModel);
    CAutomobile* other = make(kCarModel);
    remote = mine;
    pad->currentState.channels[16] = 255;
    mine->ProcessControl();
    other->ProcessControl();
    EXPECT_FLOAT_EQ(mine->m_gasPedal, 1.0f);
    // Both cars have the remote status and see the same pad, so the difference comes only from
    // which of them the hook returns.
    EXPECT_FLOAT_EQ(other->m_gasPedal, 0.0f);

    // The small remote car is blown up on a bump and any on the detonator, but of the car
    // family only the tank really blows up.
    CAutomobile* small = make(441);
    // The collision flag stands in for a real bump. The call is made, but the car keeps its status
    // and no blow-up is counted.
    small->m_flags.hasCollided = 1;
    small->ProcessControl();
    EXPECT_EQ(small->GetStatus(), VEHICLE_STATUS_REMOTE);
    pad->currentState.channels[17] = 255;
    mine->ProcessControl();
    EXPECT_EQ(mine->GetStatus(), VEHICLE_STATUS_REMOTE);
    EXPECT_EQ(blowUps.count, 0);
    AddCarModel(432, smallCol);
    CAutomobile* tank = make(432);
    remote = tank;
    // The detonator channel is still held from the check above, so this single step is enough to
    // wreck the tank.
    tank->ProcessControl();
    EXPECT_EQ(tank->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_EQ(blowUps.count, 1);
    // The pointer outlives the test, so it is cleared before it can name a car that no longer
    // exists.
    remote = nullptr;
}

TEST_F(AutomobileTest, AmbientOccupantsLeaveACarStoppedOnItsRoof)
{
    // A row leaves the car only if all conditions hold: an ambient origin, a ped who is not the
    // player, a car on its roof and hardly any speed. Each later row breaks one of them.
    struct Case
    {
        const char* what;
        int32_t pedType;
        uint8_t origin;
        bool upsideDown;
        float speed;
        bool leaves;
    };
    const Case cases[] = {
        {"ambient driver", 4, PED_ORIGIN_AMBIENT, true, 0.0f, true},
        {"the player stays", 0, PED_ORIGIN_AMBIENT, true, 0.0f, false},
        {"a scripted ped stays", 4, PED_ORIGIN_SCRIPTED, true, 0.0f, false},
        {"on its wheels", 4, PED_ORIGIN_AMBIENT, false, 0.0f, false},
        {"still sliding", 4, PED_ORIGIN_AMBIENT, true, 0.3f, false},
    };
    for (const Case& c : cases) {
        CAutomobile* car = MakeCar();
        ASSERT_NE(car, nullptr);
        CPed* driver = new CPed(c.pedType);
        CPed* passenger = new CPed(c.pedType);
        ASSERT_TRUE(driver && passenger);
        driver->m_origin = passenger->m_origin = c.origin;
        car->SetDriver(driver);
        car->AddPassenger(passenger);
        driver->m_inVehicle = passenger->m_inVehicle = 1;  // seated: only occupants take the leave-car objective
        car->SetStatus(VEHICLE_STATUS_AI_HIT);
        car->m_physicalFlags.affectedByGravity = 0;
        if (c.upsideDown)
            car->m_matrix.SetRotateY(kPi);
        car->SetPosition(CVector(0, 0, 50));
        car->m_moveSpeed = CVector(c.speed, 0, 0);
        car->ProcessControl();
        // The comparison works both ways: objective 16 must be given when the row expects it and
        // must be absent otherwise. The passenger follows the same rule as the driver.
        EXPECT_EQ(driver->m_objective == 16, c.leaves) << c.what;
        EXPECT_EQ(passenger->m_objective == 16, c.leaves) << c.what;
        // The passenger is taken out and the car deleted before the two peds, so the car never
        // holds a freed occupant while it is being destroyed.
        car->RemovePassenger(passenger);
        delete car;
        cars.pop_back();
        delete driver;
        delete passenger;
    }
}

TEST_F(AutomobileTest, TheSampleCarAtNoHealthIsLeftToTheServer)
{
    CAutomobile* car = PlaceCar(0, 0, VEHICLE_STATUS_ABANDONED);
    ASSERT_NE(car, nullptr);
    RunFrames(20);
    CAutomobile* culprit = MakeCar();
    // The first hit takes 1000 down to 100. The second is larger than what remains, and health
    // stops at 0 instead of going negative.
    car->ApplyWeaponDamage(culprit, 31, 900.0f, 0, 1);
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_FLOAT_EQ(car->m_health, 100.0f);
    car->ApplyWeaponDamage(culprit, 31, 900.0f, 0, 1);
    EXPECT_FLOAT_EQ(car->m_health, 0.0f);
    RunFrames(120);
    // At zero health the frames neither wreck the car nor blow it up, although its health is far
    // below the level at which engines burn.
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_EQ(blowUps.count, 0);
    EXPECT_GT(car->m_matrix.at.z, 0.999f) << "stands on its four wheels";
}

// Shot below 250 health a car's engine catches fire, the shooter to blame; the tank then
// burns out in its frames and blows up in the shooter's name. Made drivable, a burning
// engine goes back to 215.
TEST_F(AutomobileTest, AShotCarBelow250BurnsInTheShootersName)
{
    AddCarModel(432, carCol);
    CAutomobile* car = PlaceCar(0, 0, VEHICLE_STATUS_ABANDONED);
    // The tank stands 10 units along x from the car, far enough for the particle hook below to
    // tell them apart by position alone.
    CAutomobile* tank = PlaceCar(10, 0, VEHICLE_STATUS_ABANDONED, 432);
    ASSERT_TRUE(car && tank);
    RunFrames(20);
    CAutomobile* culprit = MakeCar();
    for (CAutomobile* shot : {car, tank}) {
        // The tank is bullet proof: flames hurt it.
        const int32_t weapon = shot == tank ? 37 : 31;
        // 500 points leave 500, still above 250. The next 400 leave 100, which sets the engine to
        // 225, its burning status, and records who fired.
        shot->ApplyWeaponDamage(culprit, weapon, 500.0f, 0, 1);
        EXPECT_LT(shot->GetEngineStatus(), 225) << "500 left: no fire yet";
        shot->ApplyWeaponDamage(culprit, weapon, 400.0f, 0, 1);
        EXPECT_FLOAT_EQ(shot->m_health, 100.0f);
        EXPECT_EQ(shot->GetEngineStatus(), 225);
        EXPECT_EQ(shot->m_damageCulprit, culprit);
    }
    // The tank's engine flames (27), smokes (58) and throws sparks above it (59) each frame
    // it burns, at its fire point; the car's engine burns without them.
    static int32_t flames[3][2];
    std::memset(flames, 0, sizeof flames);
    // The hook counts only the three effect types of a burning engine. An x above 5 means the
    // tank, anything else the car.
    gAutomobileEffectServices.addParticle = [](int32_t type, const CVector& at, const CVector&, float, int32_t,
                                               uint32_t, uint32_t) {
        const int32_t k = type == 27 ? 0 : type == 58 ? 1 : type == 59 ? 2 : -1;
        if (k >= 0)
            ++flames[k][at.x > 5.0f ? 1 : 0];
    };
    RunFrames(200);  // 4 s
    // The hook is removed before the remaining frames, so the counts checked next cover exactly
    // 200 of them.
    gAutomobileEffectServices.addParticle = nullptr;
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(flames[k][1], 200) << k << ": the tank's, once a frame";
        EXPECT_EQ(flames[k][0], 0) << k << ": none at the car";
    }
    EXPECT_EQ(blowUps.count, 0);
    // With the 200 frames before, this makes 260, or 5.2 seconds at 20 ms each, just past the 5
    // seconds the fire takes.
    RunFrames(60);
    EXPECT_EQ(blowUps.count, 1) << "the tank burns out after 5 s";
    EXPECT_EQ(blowUps.culprit, culprit);
    EXPECT_EQ(tank->GetStatus(), VEHICLE_STATUS_WRECKED);

    // The repair does more than lower the engine status: it raises health from 100 to 300, above
    // the 250 limit, so the next frame does not light the fire again.
    car->EnsureDrivable();
    EXPECT_EQ(car->GetEngineStatus(), 215);
    EXPECT_FLOAT_EQ(car->m_health, 300.0f);
    EXPECT_FLOAT_EQ(car->m_burnTimer, 0.0f);
}

TEST_F(AutomobileTest, ABlownUpTankComesToRestOnTheCornerOfItsLostWheel)
{
    AddCarModel(432, carCol);
    CAutomobile* tank = PlaceCar(0, 0, VEHICLE_STATUS_ABANDONED, 432);
    ASSERT_NE(tank, nullptr);
    RunFrames(20);
    CAutomobile* culprit = MakeCar();
    tank->BlowUp(culprit, false);
    EXPECT_EQ(tank->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_FLOAT_EQ(tank->m_health, 0.0f);
    EXPECT_EQ(blowUps.count, 1);
    EXPECT_EQ(blowUps.culprit, culprit);
    // A wreck brakes gently with the handbrake on, and comes to rest on the floor: the
    // blast pops it up, and with its front-left wheel gone it lands on that corner.
    RunFrames(120);
    EXPECT_FLOAT_EQ(tank->m_brakePedal, 0.05f);
    EXPECT_TRUE(tank->GetFlag(VEHICLE_FLAG_HANDBRAKE));
    // Exact zero and not merely a small speed: a wreck at rest is stopped outright, so it cannot
    // creep across the floor.
    EXPECT_EQ(tank->m_moveSpeed, CVector(0, 0, 0));
    EXPECT_LT(tank->m_matrix.at.z, 0.99f) << "tipped onto the corner without its wheel";
    // The lowest point of a body sphere is its centre in world space less its radius. The floor is
    // at height 0, and up to 0.05 of sinking is allowed.
    for (const CColSphere& sphere : bodySpheres)
        EXPECT_GT(MultiplyMatrixVector(tank->m_matrix, sphere.center).z - sphere.radius, -0.05f)
            << "the body rests on the floor, not in it";
}

// Without a hook of its own the blow-up starts the car blast of the explosion table, once,
// at the tank, in the culprit's name.
TEST_F(AutomobileTest, ABlownUpTankStartsOneCarBlastAtItself)
{
    // Clearing the fixture's hook sends BlowUp to the real explosion table, which is emptied first
    // so that the blast found below can only come from this call.
    CAutomobile::ms_services.blowUp = nullptr;
    CExplosion::Initialise();
    AddCarModel(432, carCol);
    CAutomobile* tank = PlaceCar(0, 0, VEHICLE_STATUS_ABANDONED, 432);
    ASSERT_NE(tank, nullptr);
    CAutomobile* culprit = MakeCar();
    tank->BlowUp(culprit, false);
    int32_t blasts = 0;
    for (int32_t i = 0; i < kMaxExplosions; ++i) {
        const CExplosion& e = CExplosion::Slot(i);
        // A counter of 0 marks a free slot, so slots in use are counted and checked one by one.
        if (e.m_counter == 0)
            continue;
        ++blasts;
        EXPECT_EQ(e.m_type, 3u);
        EXPECT_EQ(e.m_victim, tank);
        EXPECT_EQ(e.m_culprit, culprit);
        EXPECT_LT((e.m_position - tank->GetPosition()).Magnitude(), 0.01f);
    }
    EXPECT_EQ(blasts, 1);
    CExplosion::Shutdown();
}

// Cars of one model read the same handling entry, and a car's overrides may apply only while its
// own step runs. An entry left changed would carry one car's tuning over to all the others.
TEST_F(AutomobileTest, TheSharedHandlingHoldsItsLoadedValuesAfterEveryStep)
{
    tHandlingData loaded;
    // Copied as raw bytes, because the check below compares raw bytes: padding has to match as
    // well, and a plain assignment need not copy it.
    std::memcpy(&loaded, &gHandlingMgr.m_cars[0], sizeof loaded);
    for (const uint8_t status : {VEHICLE_STATUS_PLAYER, VEHICLE_STATUS_AI, VEHICLE_STATUS_WRECKED}) {
        CAutomobile* car = MakeCar();
        ASSERT_NE(car, nullptr);
        car->SetStatus(status);
        car->m_handlingOverrides.suspensionForce = 0.0f;
        car->m_handlingOverrides.steeringLock = 10.0f;
        // The top speed has a separate flag saying that it is set, whereas the other overrides
        // here are written as bare values.
        car->m_handlingOverrides.hasMaxVelocity = 1;
        car->m_handlingOverrides.maxVelocity = 0.5f;
        car->m_lowTraction = 1;
        car->ProcessControl();
        EXPECT_EQ(std::memcmp(&loaded, &gHandlingMgr.m_cars[0], sizeof loaded), 0) << int(status);
    }
}

// The server's tuning at each end of the ranges its calls take (netgame/NetRanges.h), as
// the net game converts it: the driven car keeps to the floor and every value stays finite.
TEST_F(AutomobileTest, TheServersTuningAtItsRangesEndsKeepsADrivenCarOnItsWheels)
{
    struct Case {
        const char* what;
        const NetRange& range;
        // The setter is a plain function pointer, so each row can convert its range value as the
        // net game does and write it to the right field of the car.
        void (*set)(CAutomobile&, float);
    };
    const Case cases[] = {
        {"suspension force", kNetSuspensionForce,
         [](CAutomobile& c, float v) { c.m_handlingOverrides.suspensionForce = v; }},
        {"suspension bias", kNetSuspensionBias, [](CAutomobile& c, float v) { c.m_handlingOverrides.suspensionBias = v; }},
        {"top speed", kNetTopSpeed,
         [](CAutomobile& c, float v) {
             // Zero or less means no top speed override, so the flag follows the value. A server
             // value of 100 becomes 100 x 0.0055556 x 1.2, about 0.667.
             c.m_handlingOverrides.hasMaxVelocity = v > 0.0f;
             c.m_handlingOverrides.maxVelocity = v * 0.0055556f * 1.2f;
         }},
        {"acceleration", kNetAcceleration,
         [](CAutomobile& c, float v) { c.m_handlingOverrides.engineAccel = v * 0.00016f * 0.5f; }},
        {"braking", kNetBraking, [](CAutomobile& c, float v) { c.m_handlingOverrides.brakeDecel = v * 0.0004f; }},
        {"steering lock", kNetSteering, [](CAutomobile& c, float v) { c.m_handlingOverrides.steeringLock = v; }},
        {"wheel size", kNetWheelSize, [](CAutomobile& c, float v) { c.m_wheelSize = v; }},
        {"wheel width", kNetWheelWidth, [](CAutomobile& c, float v) { c.m_wheelWidth[0] = c.m_wheelWidth[1] = v; }},
        {"wheel camber", kNetWheelCamber, [](CAutomobile& c, float v) { c.m_wheelCamber[0] = c.m_wheelCamber[1] = v; }},
        {"wheel offset", kNetWheelOffset, [](CAutomobile& c, float v) { c.m_wheelOffset[0] = c.m_wheelOffset[1] = v; }},
    };
    CPad* pad = CPad::GetPad(0);
    const auto finite = [](const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (const Case& c : cases)
        for (float value : {c.range.min, c.range.max}) {
            SCOPED_TRACE(::testing::Message() << c.what << " " << value);
            CAutomobile* car = PlaceCar(0, 0, VEHICLE_STATUS_PLAYER);
            ASSERT_NE(car, nullptr);
            CPed* driver = new CPed(0);
            ASSERT_NE(driver, nullptr);
            car->SetDriver(driver);
            c.set(*car, value);
            // Clearing the built flag makes the next step lay out the suspension lines again, now
            // from the tuned values. Otherwise the car would go on using lines made before the
            // setter ran.
            car->m_suspensionLinesBuilt = 0;
            float highest = car->GetPosition().z;
            for (int32_t frame = 0; frame < 150; ++frame) {
                pad->previousState = pad->currentState;
                pad->currentState.channels[16] = 255;
                // Two seconds straight ahead at full throttle, then one second with the stick
                // fully right, so each value is tried in a straight line and under side load.
                pad->currentState.channels[0] = frame < 100 ? 0 : 128;
                RunFrames(1);
                highest = std::max(highest, car->GetPosition().z);
            }
            pad->currentState.channels[16] = 0;
            pad->currentState.channels[0] = 0;
            EXPECT_TRUE(finite(car->GetPosition()) && finite(car->m_moveSpeed) && finite(car->m_turnSpeed));
            EXPECT_LT(highest, 3.0f) << "not launched";
            EXPECT_GT(car->GetPosition().z, -1.0f) << "not through the floor";
            // The driver is unseated before he is deleted, since the car lives a little longer
            // here. The car then leaves the world and the fixture's list before it is freed.
            car->SetDriver(nullptr);
            delete driver;
            CWorld::Remove(car);
            cars.erase(std::find(cars.begin(), cars.end(), car));
            delete car;
        }
}

// A new car starts in the AI status, which follows its path without gravity or springs. The wheel
// counts are simply set to 4, whatever the wheel ratios say.
TEST_F(AutomobileTest, AnAICarOnRailsCountsAllWheelsDownAndSkipsTheSuspension)
{
    CAutomobile* car = MakeCar();
    ASSERT_NE(car, nullptr);
    // This value is a marker: had the suspension run, a car with no floor under it would have had
    // the ratio written over.
    car->m_wheelRatio[0] = 0.5f;
    car->m_moveSpeed = CVector(0, 0.2f, 0);
    car->ProcessControl();
    EXPECT_EQ(car->m_wheelsOnGround, 4);
    EXPECT_EQ(car->m_driveWheelsOnGround, 4);
    EXPECT_FLOAT_EQ(car->m_wheelRatio[0], 0.5f) << "the suspension block did not run";
    EXPECT_FLOAT_EQ(car->m_moveSpeed.z, 0.0f) << "no gravity on rails";
    EXPECT_LT(car->m_wheelRotation[0], 0.0f) << "the wheels roll forwards";
}

// Past the edge, a car heading outwards is mirrored: the outward part of its speed changes sign
// and its heading is reflected. A car already pointing inwards is left as it is, so it is not
// turned out again.
TEST_F(AutomobileTest, TheEdgeOfTheWorldTurnsACarBack)
{
    struct Case
    {
        const char* what;
        float x, y, heading, speedX, speedY;
        float wantHeading, wantSpeedX, wantSpeedY;
    };
    // On the east and west edges the heading changes sign, and on the north and south edges it
    // becomes pi less itself. For the south row pi + 2.8 is brought back into range as -pi + 2.8,
    // about -0.34.
    const Case cases[] = {
        {"east edge facing out", 3300, 0, -kPi / 2, 0.3f, 0, kPi / 2, -0.3f, 0},
        {"east edge facing in", 3300, 0, kPi / 2, -0.3f, 0, kPi / 2, -0.3f, 0},
        {"west edge facing out", -3300, 0, kPi / 2, -0.3f, 0, -kPi / 2, 0.3f, 0},
        {"north edge facing out", 0, 3300, 0.3f, 0, 0.3f, kPi - 0.3f, 0, -0.3f},
        {"south edge facing out", 0, -3300, -2.8f, 0, -0.3f, -kPi + 2.8f, 0, 0.3f},
        {"inside", 0, 0, -kPi / 2, 0.3f, 0, -kPi / 2, 0.3f, 0},
    };
    for (const Case& c : cases) {
        CAutomobile* car = MakeCar();
        ASSERT_NE(car, nullptr);
        car->SetStatus(VEHICLE_STATUS_ABANDONED);
        car->m_matrix.SetRotateZOnly(c.heading);
        car->SetPosition(CVector(c.x, c.y, 100));
        car->m_physicalFlags.affectedByGravity = 0;
        car->m_moveSpeed = CVector(c.speedX, c.speedY, 0);
        car->ProcessControl();
        // The heading is read from the forward vector, so it comes out between -pi and pi, and the
        // expected angles are written in that range.
        EXPECT_NEAR(std::atan2(-car->m_matrix.up.x, car->m_matrix.up.y), c.wantHeading, 1e-4f) << c.what;
        EXPECT_NEAR(car->m_moveSpeed.x, c.wantSpeedX, 1e-3f) << c.what;
        EXPECT_NEAR(car->m_moveSpeed.y, c.wantSpeedY, 1e-3f) << c.what;
    }
}

TEST_F(AutomobileTest, OnlyTheTankBurnsOutAfterFiveSeconds)
{
    CColModel col432;
    col432.ownsArrays = false;
    col432.lines = carLines;
    col432.numLines = kCarWheels;
    AddCarModel(432, col432);
    AddCarModel(433, col432);
    CAutomobile* tank = MakeCar(432);
    CAutomobile* truck = MakeCar(433);
    ASSERT_TRUE(tank && truck);
    for (CAutomobile* car : {tank, truck}) {
        car->SetStatus(VEHICLE_STATUS_ABANDONED);
        // A health of 100 is below the burning limit for both vehicles, so the difference in what
        // follows comes from the model alone.
        car->m_health = 100.0f;
        car->m_physicalFlags.affectedByGravity = 0;
    }
    // 250 steps of 20 ms bring the timer to exactly 5000. The limit must be exceeded, so the wreck
    // comes with step 251.
    for (int32_t frame = 0; frame < 250; ++frame) {
        tank->ProcessControl();
        truck->ProcessControl();
    }
    EXPECT_EQ(tank->GetStatus(), VEHICLE_STATUS_ABANDONED) << "5000 ms is not yet above 5000";
    EXPECT_FLOAT_EQ(tank->m_burnTimer, 5000.0f);
    tank->ProcessControl();
    EXPECT_EQ(tank->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_EQ(truck->GetStatus(), VEHICLE_STATUS_ABANDONED);
    // The truck's timer has not merely stayed under the limit: it never started.
    EXPECT_FLOAT_EQ(truck->m_burnTimer, 0.0f);
}

}  // namespace
