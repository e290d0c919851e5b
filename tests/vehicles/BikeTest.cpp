// The bike: construction from its model and both handling records, its four suspension
// lines, the small slots, a parked bike on its stand, a rider's ride (top speed, leaning
// into a turn) and riders put off it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Automobile.h"
#include "src/peds/Ped.h"
#include "src/vehicles/Bike.h"
#include "tests/vehicles/AutomobileTestWorld.h"

namespace {

using namespace automobile_test;

// Runs bikes through the world of the car tests and checks their state afterwards. The BikeTest
// fixture adds a second car handling record, one bike record and two bike models; its tests place
// bikes and then either run whole frames, with the pad held by Ride, or call one step of the bike
// directly. BikeEffectsTest goes on from there: it swaps the effect hooks for ones that write into
// a log, and Frame does one pre-render into a cleared log. Handling records, pad 0, the clock and
// the hooks are globals, so what a test changes in them lasts until the destructors run, the
// derived fixture's before the base's.
constexpr int32_t kBikeModel = 461;
constexpr int32_t kPlainBikeModel = 462;  // no mudguard, no handlebars

// CaptureBikeLog is a free function with no object to write to, so the lines it receives go into
// this global; the fixture's destructor empties it for the next test.
std::vector<std::string> gBikeLog;
void CaptureBikeLog(const char* line) { gBikeLog.emplace_back(line); }

// Like a light motorbike: 500 kg, 190 km/h, rear drive; its bike record as the handling
// file gives it (angles in degrees until converted).
void TestBikeHandling(tHandlingData& h, tBikeHandlingData& b)
{
    // Starts from the sedan's values, so whatever is not set below stays a car's. The overrides
    // are in the handling file's units and have to come before ConvertDataToGameUnits; a value set
    // after it must already be in game units.
    TestDrivingSedanHandling(h, "TEST_BIKE");
    h.m_mass = 500.0f;
    h.m_turnMass = 200.0f;
    h.m_centreOfMass = CVector(0.0f, 0.05f, -0.1f);
    h.m_tractionMult = 1.6f;
    h.m_tractionLoss = 0.9f;
    h.m_tractionBias = 0.48f;
    h.m_transmission.m_maxVelocity = 190.0f;
    h.m_transmission.m_engineAccel = 40.0f;
    h.m_brakeDecel = 10.0f;
    h.m_brakeBias = 0.55f;
    h.m_suspensionForce = 1.0f;
    h.m_suspensionDamping = 0.15f;
    h.m_suspensionUpper = 0.15f;
    h.m_suspensionLower = -0.2f;
    h.m_modelFlags = HANDLING_MODEL_BIKE;
    CHandlingMgr::ConvertDataToGameUnits(h);
    b = tBikeHandlingData{};
    // The length is one short of the array, so the last character keeps the zero of the fresh
    // record and the name stays terminated.
    std::strncpy(b.m_name, "TEST_BIKE", sizeof b.m_name - 1);
    // Entry i is column i + 2 of the bike record, so column 11 is entry 9, the 0.6 that a parked
    // bike takes as the height of its centre of mass. Entry 4 (45 degrees) limits the lean in a
    // turn; entries 10 and 11 (20 and -15 degrees) match the wheel angle and lean expected of a
    // bike on its stand.
    const float values[15] = {0.15f, 0.2f, 0.03f, 0.05f, 45.0f, 38.0f, 0.93f, 0.9f,
                              0.9f,  0.6f, 20.0f, -15.0f, 0.7f, 0.8f, 0.6f};
    std::copy(std::begin(values), std::end(values), b.m_values);
    // Comes after the copy because it rewrites the angles in place: the riding test reads the lean
    // limit back through asin, so entry 4 holds a sine from here on.
    CHandlingMgr::ConvertBikeDataToGameUnits(b);
}

// A bike's collision: a slim body box, two spheres inside it the world meets, four lines.
struct TestBikeCollision {
    // The model points at the arrays beside it in the same object, so a copied or moved
    // TestBikeCollision would still refer to the old one's arrays. The fixture therefore holds
    // these as plain members and hands out their addresses.
    CColModel col;
    CColBox body;
    CColSphere spheres[2];
    CColLine lines[kBikeLines];

    TestBikeCollision()
    {
        body.Set(CVector(-0.35f, -1.0f, -0.1f), CVector(0.35f, 1.0f, 0.8f), 0, 0);
        spheres[0].Set(0.3f, CVector(0.0f, 0.5f, 0.3f), 0, 0);
        spheres[1].Set(0.3f, CVector(0.0f, -0.5f, 0.3f), 0, 0);
        // Placeholder ends. Once a bike has been made from the model, the lines lie at its wheels,
        // as the first test checks.
        for (CColLine& line : lines)
            line.Set(CVector(0, 0, 0), CVector(0, 0, -1));
        // The arrays are members of this struct, so the model must not free them.
        col.ownsArrays = false;
        col.boxes = &body;
        col.numBoxes = 1;
        col.spheres = spheres;
        col.numSpheres = 2;
        col.lines = lines;
        col.numLines = kBikeLines;
        // Begins as the body box, with its bottom at -0.1, although the wheels hang lower; the
        // first test expects it to reach down to -0.65 once a bike exists.
        col.boundingBox.min = body.min;
        col.boundingBox.max = body.max;
        col.boundingSphere.center = CVector(0, 0, 0.3f);
        col.boundingSphere.radius = 1.5f;
    }
};

class BikeTest : public AutomobileTest
{
protected:
    BikeTest()
    {
        // Record 0 is the base fixture's sedan, so the bike goes into slot 1; the m_handlingId of
        // 1 given to both models below refers to it.
        TestBikeHandling(gHandlingMgr.m_cars[1], gHandlingMgr.m_bikes[0]);
        gHandlingMgr.m_carCount = 2;
        gHandlingMgr.m_bikeCount = 1;
        // The wheel frames at y = 0.75 and -0.7, z = -0.15 are the source of the line positions,
        // heights and sphere centres the tests expect; moving a wheel here means working those out
        // again.
        std::vector<TestCarFrame> full = {
            {"chassis_dummy", 0.0f, 0.0f, 0.0f},  {"forks_front", 0.0f, 0.6f, 0.3f},
            {"forks_rear", 0.0f, -0.2f, 0.0f},    {"wheel_front", 0.0f, 0.75f, -0.15f},
            {"wheel_rear", 0.0f, -0.7f, -0.15f},  {"mudguard", 0.0f, 0.75f, -0.1f},
            {"handlebars", 0.0f, 0.5f, 0.5f},     {"ped_frontseat", 0.0f, 0.1f, 0.4f},
            {"ped_backseat", 0.0f, -0.4f, 0.45f},
        };
        std::vector<TestCarFrame> plain;
        for (const TestCarFrame& f : full)
            if (std::string(f.name) != "mudguard" && std::string(f.name) != "handlebars")
                plain.push_back(f);
        // The two models have separate collisions because making a bike writes its lines and
        // lowered box into the collision of its model.
        for (auto [id, frames, col] : {std::tuple{kBikeModel, &full, &bikeCol.col},
                                       std::tuple{kPlainBikeModel, &plain, &plainCol.col}}) {
            // Registers the model with the base destructor, which detaches the collision and
            // deletes the model's object. Without it the model info would go on pointing at a
            // member of a destroyed fixture.
            carModels.emplace_back(id, col);
            CVehicleModelInfo* info = AddTestCarModel(id, *col, *frames, VEHICLE_TYPE_BIKE);
            info->m_handlingId = 1;
            // A scale of 0.6 gives the wheel radius of 0.3 and the quarter-wheel line offset of
            // 0.15 used in the expectations.
            info->m_wheelScale = info->m_wheelScale2 = 0.6f;
            // In degrees; a new bike is expected to hold its tangent, tan(30 degrees), in
            // m_forkRakeTan.
            info->m_bikeAngle = 30.0f;
        }
    }
    ~BikeTest() override
    {
        // Bikes go first: they hold pointers into the handling records restored below, and the
        // base destructor, which runs after this one, takes away the floor, the models and the
        // engine.
        for (CBike* bike : bikes) {
            CWorld::Remove(bike);
            delete bike;
        }
        DebugLog_SetSink(nullptr);
        gBikeLog.clear();
        gHandlingMgr.m_cars[1] = savedSecond;
        gHandlingMgr.m_bikes[0] = savedBike;
        gHandlingMgr.m_bikeCount = savedBikeCount;
    }

    CBike* MakeBike(int32_t model = kBikeModel)
    {
        // The fixture owns the bike and deletes it at the end, so a test must not. It is not in
        // the world until PlaceBike adds it; tests that call a single method on it do without
        // that.
        auto* bike = new CBike(model, 1);
        bikes.push_back(bike);
        return bike;
    }

    // A bike standing at x, y with its wheels just above the floor, in the world.
    CBike* PlaceBike(float x, float y, uint8_t status, int32_t model = kBikeModel)
    {
        EnsureFloor();
        CBike* bike = MakeBike(model);
        // For the test models m_heightAboveRoad is 0.5625, so the bike starts at z = 0.6125 and
        // drops the last 0.05 onto its wheels. Tests that need the wheels on the ground run some
        // frames first.
        bike->SetPosition(CVector(x, y, bike->m_heightAboveRoad + 0.05f));
        bike->SetStatus(status);
        CWorld::Add(bike);
        return bike;
    }

    // Frames with the pad held: accelerate and brake 0-255, the steer stick -128..128.
    void Ride(int32_t frames, int16_t accelerate, int16_t brake, int16_t steer)
    {
        CPad* pad = CPad::GetPad(0);
        for (int32_t i = 0; i < frames; ++i) {
            // The old state is kept before the new one is written, so a held control reads as held
            // and not as newly pressed in each frame. That is why the loop runs one frame at a
            // time. The last input stays in the pad after Ride returns, and a later RunFrames
            // still sees it.
            pad->previousState = pad->currentState;
            pad->currentState.channels[16] = accelerate;
            pad->currentState.channels[14] = brake;
            pad->currentState.channels[0] = steer;
            RunFrames(1);
        }
    }

    // Hides the base fixture's version, which takes a car. The matrix's up vector is the bike's
    // forward axis here, and at is the one that points upward.
    static float ForwardSpeed(const CBike* bike) { return DotProduct(bike->m_moveSpeed, bike->m_matrix.up); }

    // These initialisers run after the base constructor but before the body of BikeTest(), so they
    // catch the records and the count before the bike's are written over them.
    tHandlingData savedSecond = gHandlingMgr.m_cars[1];
    tBikeHandlingData savedBike = gHandlingMgr.m_bikes[0];
    uint32_t savedBikeCount = gHandlingMgr.m_bikeCount;
    TestBikeCollision bikeCol;
    TestBikeCollision plainCol;
    std::vector<CBike*> bikes;
};

TEST_F(BikeTest, ANewBikeTakesBothHandlingRecordsAndStartsFromTheDefaults)
{
    CBike* bike = MakeBike();
    ASSERT_NE(bike, nullptr);
    EXPECT_EQ(bike->m_vehicleType, static_cast<uint32_t>(VEHICLE_TYPE_BIKE));
    EXPECT_EQ(bike->m_handling, &gHandlingMgr.m_cars[1]);
    EXPECT_EQ(bike->m_bikeHandling, &gHandlingMgr.m_bikes[0]);
    EXPECT_EQ(bike->GetStatus(), VEHICLE_STATUS_AI);
    EXPECT_FLOAT_EQ(bike->m_mass, 500.0f);
    EXPECT_FLOAT_EQ(bike->m_centreOfMass.z, 0.1f) << "fixed, not the record's";
    EXPECT_FLOAT_EQ(bike->m_airResistance, 2.0f / 1000.0f * 0.5f);
    EXPECT_FLOAT_EQ(bike->m_forkRakeTan, std::tan(30.0f * kPi / 180.0f));
    EXPECT_FLOAT_EQ(bike->m_tractionBoost, 1.0f);
    EXPECT_FLOAT_EQ(bike->m_tractionScale, 1.0f);
    // A ratio of 1 is a line at its full length, touching nothing; smaller values mean contact.
    for (int32_t i = 0; i < kBikeLines; ++i)
        EXPECT_FLOAT_EQ(bike->m_wheelRatio[i], 1.0f) << i;
    EXPECT_EQ(bike->m_tyreStatus[0], 0);
    EXPECT_EQ(bike->m_tyreStatus[1], 0);
    for (int32_t node = BIKE_CHASSIS; node < kBikeNumNodes; ++node)
        EXPECT_TRUE(bike->IsComponentPresent(node)) << node;

    // Two lines a quarter wheel apart at each wheel, from the handling's limits.
    const struct {
        int32_t line;
        float y;
    } lines[] = {{0, 0.75f + 0.15f}, {1, 0.75f - 0.15f}, {2, -0.7f + 0.15f}, {3, -0.7f - 0.15f}};
    // A line starts at the wheel frame plus the upper limit, -0.15 + 0.15 = 0, and ends the lower
    // limit and one wheel radius below the frame, -0.15 - 0.2 - 0.3 = -0.65. The travel is the
    // distance between the limits, 0.15 + 0.2 = 0.35, without the radius.
    for (const auto& l : lines) {
        EXPECT_FLOAT_EQ(bikeCol.lines[l.line].p0.y, l.y) << l.line;
        EXPECT_FLOAT_EQ(bikeCol.lines[l.line].p0.z, -0.15f + 0.15f) << l.line;
        EXPECT_FLOAT_EQ(bikeCol.lines[l.line].p1.z, -0.15f - 0.2f - 0.3f) << l.line;
        EXPECT_FLOAT_EQ(bike->m_suspensionTravel[l.line], 0.35f) << l.line;
    }
    // Three quarters of the travel, less the z of the line's top (0), plus the wheel radius:
    // 0.2625 + 0.3 = 0.5625.
    EXPECT_FLOAT_EQ(bike->m_heightAboveRoad, 0.35f * (1.0f - 0.25f) - 0.0f + 0.3f);
    EXPECT_FLOAT_EQ(bikeCol.col.boundingBox.min.z, -0.65f) << "lowered to the lines' ends";
}

TEST_F(BikeTest, AMissingFrameIsReportedAndItsWheelSpheresAreHalfTheirScale)
{
    CBike* bike = MakeBike(kPlainBikeModel);
    EXPECT_FALSE(bike->IsComponentPresent(BIKE_MUDGUARD));
    // Set after the bike is made, so that the single line expected below can come only from the
    // position query.
    DebugLog_SetSink(CaptureBikeLog);
    // Arbitrary values that must come back unchanged: a missing frame leaves the caller's vector
    // as it was.
    CVector out(7.0f, 8.0f, 9.0f);
    bike->GetComponentWorldPosition(BIKE_MUDGUARD, out);
    EXPECT_EQ(out, CVector(7.0f, 8.0f, 9.0f));
    ASSERT_EQ(gBikeLog.size(), 1u);
    EXPECT_EQ(gBikeLog[0], "BikeNode missing: 462 6\n");

    CColSphere spheres[6];
    CColModel wheels;
    // The spheres live on the stack, so the model must not own them; the pointer is also cleared
    // at the end, before the model is destroyed.
    wheels.ownsArrays = false;
    wheels.spheres = spheres;
    ASSERT_TRUE(bike->BuildWheelColModel(&wheels, true));
    ASSERT_EQ(wheels.numSpheres, 2);
    const uint8_t pieces[] = {kBikeTyreFront, kBikeTyreRear};
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(spheres[i].radius, 0.3f) << i;
        EXPECT_EQ(spheres[i].surface, 23) << i;
        EXPECT_EQ(spheres[i].piece, pieces[i]) << i;
    }
    EXPECT_FLOAT_EQ(spheres[0].center.y, 0.75f);
    wheels.spheres = nullptr;
}

TEST_F(BikeTest, ATeleportedBikeStandsStillUprightWithNoWheelTouching)
{
    CBike* bike = PlaceBike(0, 0, VEHICLE_STATUS_ABANDONED);
    // Lets the wheels come down first, so that the ratios and contact timers have something to be
    // reset from. The lines after it do the same for speed, spin, tilt and wheel rotation.
    RunFrames(20);
    bike->m_moveSpeed = CVector(0.3f, 0.1f, 0.0f);
    bike->m_turnSpeed = CVector(0.0f, 0.02f, 0.01f);
    bike->m_matrix.SetRotateY(0.5f);
    bike->m_wheelRotation[0] = 3.0f;
    bike->Teleport(CVector(5.0f, 6.0f, 2.0f));
    EXPECT_EQ(bike->GetPosition(), CVector(5.0f, 6.0f, 2.0f));
    EXPECT_FLOAT_EQ(bike->m_matrix.at.z, 1.0f);
    EXPECT_EQ(bike->m_moveSpeed, CVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(bike->m_turnSpeed, CVector(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(bike->m_wheelRotation[0], 0.0f);
    for (int32_t i = 0; i < kBikeLines; ++i) {
        EXPECT_FLOAT_EQ(bike->m_wheelRatio[i], 1.0f) << i;
        EXPECT_FLOAT_EQ(bike->m_wheelContactTimer[i], 0.0f) << i;
    }
}

TEST_F(BikeTest, AParkedBikeStandsOnItsStandLeaningWithItsWheelTurned)
{
    CBike* bike = PlaceBike(0, 0, VEHICLE_STATUS_ABANDONED);
    bike->m_bikeFlags |= BIKE_FLAG_ON_STAND;
    RunFrames(200);
    EXPECT_TRUE(bike->m_bikeFlags & BIKE_FLAG_ON_STAND);
    EXPECT_LT(bike->m_moveSpeed.Magnitude(), 0.005f);
    EXPECT_GT(bike->m_matrix.at.z, 0.97f) << "does not fall over";
    EXPECT_NEAR(bike->GetPosition().z, bike->m_heightAboveRoad, 0.1f);
    EXPECT_NEAR(bike->m_frontWheelSteer, 20.0f * kPi / 180.0f, 1e-3f);
    // The lean makes up for the roll of the body, so that the drawn bike stands at 15 degrees
    // whatever the body does: with a level body right.z is 0 and the lean is -15 degrees, about
    // -0.262.
    const float expected = -(std::asin(bike->m_matrix.right.z) + 15.0f * kPi / 180.0f);
    EXPECT_NEAR(bike->m_leanAngle, expected, 0.01f);
}

// Parked, the bike takes the record's centre of mass without control (column 11, high in
// the test record); the first step under the player takes the controlled one, and the
// throttle held from a standstill rides it off on both wheels.
TEST_F(BikeTest, AParkedBikeThePlayerGetsOnTakesTheControlledCentreOfMassAndRidesOffUpright)
{
    CBike* bike = PlaceBike(0, -90, VEHICLE_STATUS_ABANDONED);
    bike->m_bikeFlags |= BIKE_FLAG_ON_STAND;
    RunFrames(60);
    const float uncontrolled = gHandlingMgr.m_bikes[0].m_values[11 - 2];
    EXPECT_FLOAT_EQ(bike->m_centreOfMass.z, uncontrolled);

    SeatLocalPlayer(bike);
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    CPad::GetPad(0)->Clear(true);
    RunFrames(1);
    EXPECT_FLOAT_EQ(bike->m_centreOfMass.x, bike->m_handling->m_centreOfMass.x);
    EXPECT_FLOAT_EQ(bike->m_centreOfMass.z, 0.1f);

    // Followed frame by frame, because a bike that rears up and comes down again would look
    // upright at the end.
    float lowest = 1.0f;
    for (int32_t i = 0; i < 150; ++i) {
        Ride(1, 255, 0, 0);
        lowest = std::min(lowest, bike->m_matrix.at.z);
    }
    EXPECT_GT(lowest, 0.95f) << "reared up or fell over";
    // From y = -90 that is more than 30 units in 150 frames, or 3 seconds.
    EXPECT_GT(bike->GetPosition().y, -60.0f) << "rode off";
}

TEST_F(BikeTest, ARiderReachesTheTopSpeedOfTheHandlingAndLeansIntoATurn)
{
    // Close to the near end of the road, which begins at y = -100, to leave nearly its whole
    // length for gaining speed.
    CBike* bike = PlaceBike(0, -90, VEHICLE_STATUS_PLAYER);
    SeatLocalPlayer(bike);
    CPad::GetPad(0)->Clear(true);
    RunFrames(30);
    EXPECT_EQ(bike->m_linesOnGround, 2) << "settles on both wheels";
    EXPECT_GT(bike->m_matrix.at.z, 0.99f);

    const float top = bike->m_handling->m_transmission.m_maxVelocity;
    float fastest = 0.0f;
    // Goes in steps of 50 frames, one second, and stops early at 97% of the top speed; 40 seconds
    // is the most it waits. The check after it then allows 5% either way, and fastest shows that
    // no step ended above that.
    for (int32_t second = 0; second < 40 && fastest < top * 0.97f; ++second) {
        Ride(50, 255, 0, 0);
        fastest = std::max(fastest, ForwardSpeed(bike));
    }
    EXPECT_NEAR(ForwardSpeed(bike), top, top * 0.05f);
    EXPECT_LE(fastest, top * 1.05f);
    EXPECT_GT(bike->m_matrix.at.z, 0.95f) << "stays on its wheels";
    EXPECT_NEAR(bike->GetPosition().x, 0.0f, 3.0f) << "rides straight";

    // Steering right (stick to the right) turns it right and leans it right.
    const float headingBefore = std::atan2(-bike->m_matrix.up.x, bike->m_matrix.up.y);
    // Headings grow counterclockwise from +y, so a right turn makes the value smaller. This is 0.8
    // seconds at part throttle with the stick at 100 of 128.
    Ride(40, 180, 0, 100);
    const float headingAfter = std::atan2(-bike->m_matrix.up.x, bike->m_matrix.up.y);
    EXPECT_LT(headingAfter, headingBefore - 0.05f) << "turned right";
    EXPECT_GT(bike->m_leanAngle, 0.05f) << "leans into the turn";
    EXPECT_LE(bike->m_leanAngle, std::asin(gHandlingMgr.m_bikes[0].m_values[4]) + 1e-4f);
    EXPECT_GT(bike->m_matrix.at.z, 0.9f) << "the body stays upright; the lean is drawn";
}

TEST_F(BikeTest, BothPedalsHardAtAStandstillSpinTheRearOnTheSpot)
{
    CBike* bike = PlaceBike(0, 0, VEHICLE_STATUS_PLAYER);
    SeatLocalPlayer(bike);
    CPad::GetPad(0)->Clear(true);
    RunFrames(30);
    // Only both pedals at full make a burnout. Otherwise the difference decides: 150 against 255
    // gives (150 - 255) / 255, about -0.41, which at a standstill goes to the gas pedal as reverse
    // and not to the brake; 255 against 150 gives +0.41.
    const struct {
        int16_t accelerate, brake;
        bool burnout;
    } cases[] = {{255, 255, true}, {150, 255, false}, {255, 150, false}};
    for (const auto& c : cases) {
        CPad* pad = CPad::GetPad(0);
        pad->Clear(true);
        pad->currentState.channels[16] = c.accelerate;
        pad->currentState.channels[14] = c.brake;
        // Speed and burnout are put back for each case, because the result depends on standing
        // still and a burnout from the case before would hide a failure.
        bike->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
        bike->m_burnout = 0;
        bike->ProcessControlInputs(0);
        EXPECT_EQ(bike->m_burnout != 0, c.burnout) << c.accelerate << " " << c.brake;
        if (c.burnout) {
            EXPECT_FLOAT_EQ(bike->m_gasPedal, 1.0f);
            EXPECT_FLOAT_EQ(bike->m_brakePedal, 1.0f);
        } else {
            EXPECT_FLOAT_EQ(bike->m_gasPedal, (c.accelerate - c.brake) / 255.0f);
            EXPECT_FLOAT_EQ(bike->m_brakePedal, 0.0f);
        }
    }
}

// Sand under a touching line drags against the speed sideways and, coasting, along the
// way too, never up or down; with the throttle open only sideways, and what is left below
// 0.3 marks the bike slow in sand. A line in the air or another ground does nothing.
TEST_F(BikeTest, SandUnderAWheelDragsAgainstTheSpeedButNotAlongItWithTheThrottleOpen)
{
    CBike* bike = MakeBike();
    const struct {
        const char* what;
        float ratio;
        int32_t surface;
        float gas;
        bool forwardDragged, sideDragged, slow;
    } cases[] = {
        {"coasting in sand", 0.5f, 18, 0.0f, true, true, false},
        {"throttle in sand", 0.5f, 33, 0.8f, false, true, true},
        {"in the air", 1.0f, 18, 0.0f, false, false, false},
        {"on tarmac", 0.5f, 1, 0.0f, false, false, false},
    };
    const float step = CTimer::GetTimeStep();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t i = 0; i < kBikeLines; ++i) {
            bike->m_wheelRatio[i] = 1.0f;
            bike->m_wheelContacts[i].surfaceB = 1;
        }
        bike->m_wheelRatio[2] = c.ratio;
        bike->m_wheelContacts[2].surfaceB = static_cast<uint8_t>(c.surface);
        bike->m_gasPedal = c.gas;
        // Starts set, so the cases expecting false show that the call clears it. With the throttle
        // open just the sideways 0.2 counts, which is below 0.3; coasting, the whole speed of
        // about 0.53 counts and the mark goes away.
        bike->m_slowInSand = 1;
        const CVector before(0.2f, 0.5f, 0.1f);  // right, forward, up of an unturned bike
        bike->m_moveSpeed = before;
        bike->ApplySandDrag();
        // The base fixture sets a time step of 1 and no frame runs here, so 0.98 of the speed is
        // kept: 0.2 becomes 0.196 and 0.5 becomes 0.49.
        const float keep = 1.0f - 0.02f * step;
        EXPECT_NEAR(bike->m_moveSpeed.x, c.sideDragged ? before.x * keep : before.x, 1e-6f);
        EXPECT_NEAR(bike->m_moveSpeed.y, c.forwardDragged ? before.y * keep : before.y, 1e-6f);
        EXPECT_NEAR(bike->m_moveSpeed.z, before.z, 1e-6f);
        EXPECT_EQ(bike->m_slowInSand != 0, c.slow);
    }
}

TEST_F(BikeTest, AShotTyreBurstsOnANewBike)
{
    CBike* bike = MakeBike();
    // The flag is set on a new bike, so the bursts below show that it does not protect the tyres.
    ASSERT_TRUE(bike->GetFlag(VEHICLE_FLAG_NO_BULLET_PANELS)) << "a new vehicle spares its panels";
    bike->BurstTyre(kBikeTyreRear, false);
    EXPECT_EQ(bike->m_tyreStatus[1], 1);
    EXPECT_EQ(bike->m_tyreStatus[0], 0);
    EXPECT_EQ(bike->GetStatus(), VEHICLE_STATUS_AI_HIT) << "a bike on rails takes to the physics";
    bike->BurstTyre(kBikeTyreFront, true);
    EXPECT_EQ(bike->m_tyreStatus[0], 1);
}

TEST_F(BikeTest, ARiderPutOffFacesTheWayTheBikeDoesOrTheOtherWayWhenItLiesOnItsBack)
{
    // Both bikes stay in the world until the fixture ends, so they are placed 20 apart to keep
    // clear of each other.
    for (bool upsideDown : {false, true}) {
        CBike* bike = PlaceBike(upsideDown ? 10.0f : -10.0f, 0, VEHICLE_STATUS_ABANDONED);
        bike->m_matrix.SetRotateZOnly(0.5f);
        if (upsideDown)
            bike->m_matrix.RotateY(kPi);
        bike->m_moveSpeed = CVector(0.05f, 0.0f, 0.0f);
        CPed* rider = new CPed(4);
        rider->m_health = 100.0f;
        rider->PutIntoVehicle(bike, 0);
        ASSERT_EQ(bike->m_driver, rider);
        CBike::KnockOffRider(bike, BIKE_KNOCK_OFF_PLACED, 0, rider, false);
        EXPECT_EQ(bike->m_driver, nullptr);
        EXPECT_EQ(rider->m_vehicle, nullptr);
        EXPECT_FALSE(rider->m_inVehicle);
        EXPECT_FLOAT_EQ(rider->m_moveSpeed.x, 0.05f) << "keeps the bike's speed";
        EXPECT_FLOAT_EQ(rider->m_moveSpeed.y, 0.0f);
        const CVector& nose = bike->m_matrix.up;
        // Worked out from the bike's own matrix: the upright bike gives its 0.5, and the one on
        // its back gets half a turn more, brought back below pi where needed to match the range of
        // m_heading.
        float expected = std::atan2(-nose.x, nose.y) + (upsideDown ? kPi : 0.0f);
        if (expected > kPi)
            expected -= 2.0f * kPi;
        EXPECT_NEAR(rider->m_heading, expected, 1e-4f) << upsideDown;
        // Peds do not belong to the fixture, so the test takes its rider out of the world and
        // deletes it itself.
        CWorld::Remove(rider);
        delete rider;
    }
}

TEST_F(BikeTest, ARiderThrownIntoTheWaterIsInTheWaterWithAFifthOfTheBikesSpeed)
{
    CBike* bike = PlaceBike(-30.0f, 0, VEHICLE_STATUS_ABANDONED);
    bike->m_moveSpeed = CVector(0.1f, 0.2f, -0.05f);
    CPed* rider = new CPed(4);
    rider->PutIntoVehicle(bike, 0);
    ASSERT_EQ(bike->m_driver, rider);
    CBike::KnockOffRider(bike, BIKE_KNOCK_OFF_WATER, 0, rider, false);
    EXPECT_EQ(rider->m_vehicle, nullptr);
    EXPECT_TRUE(rider->m_pedFlags.inWater);
    EXPECT_TRUE(rider->m_physicalFlags.isInWater);
    // A fifth of the bike's level speed, 0.1 to 0.02 and 0.2 to 0.04; the fall of -0.05 is dropped
    // altogether and not scaled.
    EXPECT_NEAR(rider->m_moveSpeed.x, 0.02f, 1e-6f);
    EXPECT_NEAR(rider->m_moveSpeed.y, 0.04f, 1e-6f);
    EXPECT_FLOAT_EQ(rider->m_moveSpeed.z, 0.0f);
    CWorld::Remove(rider);
    delete rider;
}

TEST_F(BikeTest, ARiderGettingOffOrPulledOffLeavesThePedalsAlone)
{
    CBike* bike = PlaceBike(-20.0f, 0, VEHICLE_STATUS_PLAYER);
    CPed* rider = new CPed(4);
    rider->PutIntoVehicle(bike, 0);
    ASSERT_EQ(bike->m_driver, rider);
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    CPad* pad = CPad::GetPad(0);
    pad->Clear(true);
    // Full throttle is held through the three cases. The driving state comes last and must give a
    // gas of 1, which proves that the zeros before it come from the rider's state and not from a
    // dead pad.
    pad->currentState.channels[16] = 255;
    const struct {
        int32_t state;
        float gas;
    } cases[] = {{PED_STATE_EXIT_CAR, 0.0f}, {PED_STATE_DRAG_FROM_CAR, 0.0f}, {PED_STATE_DRIVING, 1.0f}};
    for (const auto& c : cases) {
        rider->m_state = static_cast<decltype(rider->m_state)>(c.state);
        bike->m_gasPedal = 0.0f;
        bike->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
        bike->ProcessControl();
        EXPECT_FLOAT_EQ(bike->m_gasPedal, c.gas) << c.state;
    }
    pad->Clear(true);
    // The bike outlives the rider here, so it has to let go of its driver before the ped is
    // deleted.
    bike->RemoveDriver();
    CWorld::Remove(rider);
    delete rider;
}

TEST_F(BikeTest, ARiderComplainsOnlyAtAHardKnockFromADrivenVehicle)
{
    // A knock of 60 against 500 kg: the riders stay on (800 x 60 / 500 is below 125); the
    // health falls by (60 - 25) x the collision multiplier x 0.25.
    struct Case {
        const char* what;
        bool carDriven;
        float impulse;
        uint16_t comment;
    };
    // 145 is the complaint and 205 what is found when the rider says nothing. By the formula
    // above, 60 costs 35 x 0.25 = 8.75 health and 26 costs 0.25, so the third case still does
    // damage but is too light to complain about.
    const Case cases[] = {{"a driven car", true, 60.0f, 145},
                          {"a car without a driver", false, 60.0f, 205},
                          {"a light knock from a driven car", true, 26.0f, 205}};
    // Changed after the conversion, straight in the shared record, to keep the damage sums simple;
    // the fixture's destructor puts the old record back.
    gHandlingMgr.m_cars[1].m_collisionDamageMult = 1.0f;
    float y = -20.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBike* bike = PlaceBike(20.0f, y += 10.0f, VEHICLE_STATUS_ABANDONED);
        CPed* rider = new CPed(4);
        rider->PutIntoVehicle(bike, 0);
        ASSERT_EQ(bike->m_driver, rider);
        // The car is never added to the world. It serves as the entity that did the damage, whose
        // driver, present or not, decides whether the rider complains.
        CAutomobile* car = MakeCar();
        CPed* carDriver = c.carDriven ? new CPed(4) : nullptr;
        if (carDriver)
            car->SetDriver(carDriver);
        bike->m_damageImpulse = c.impulse;
        bike->m_damageEntity = car;
        bike->m_damageNormal = CVector(1.0f, 0.0f, 0.0f);
        const float before = bike->m_health;
        bike->ProcessCollisionDamage();
        EXPECT_EQ(rider->m_queuedComment, c.comment);
        EXPECT_EQ(bike->m_driver, rider) << "not thrown";
        EXPECT_NEAR(before - bike->m_health,
                    std::max(c.impulse - 25.0f, 0.0f) * bike->m_handling->m_collisionDamageMult * 0.25f, 1e-3f);
        bike->m_damageEntity = nullptr;
        if (carDriver)
            car->RemoveDriver();
        delete carDriver;
        bike->RemoveDriver();
        CWorld::Remove(rider);
        delete rider;
    }
}

}  // namespace

namespace {

// What a bike's pre-render hands to the effects.
struct BikeEffectLog {
    struct Corona {
        uint32_t id;
        uint8_t r, g, b;
    };
    std::vector<Corona> coronas;
    std::vector<uint32_t> moved;
    std::vector<uint8_t> beams;
    std::vector<uint32_t> pools;
    std::vector<std::pair<int32_t, CVector>> particles;
    int32_t shadows = 0;
    std::vector<uintptr_t> marks;
    // An input, unlike the rest: the camera hook returns it, so a test sets it before calling
    // Frame.
    CVector camera;
    const Corona* Find(uint32_t id) const
    {
        // Gives the first corona with this id, or null. The pointer leads into the vector, so it
        // is good only until the next Frame, which replaces the log.
        for (const Corona& c : coronas)
            if (c.id == id)
                return &c;
        return nullptr;
    }
    int32_t Count(int32_t type) const
    {
        int32_t n = 0;
        for (const auto& p : particles)
            n += p.first == type;
        return n;
    }
};
// The hooks below capture nothing, so they reach the running fixture's log through this pointer;
// it must be set before a hook is called.
BikeEffectLog* gBikeEffects = nullptr;

class BikeEffectsTest : public BikeTest
{
protected:
    BikeEffectsTest()
    {
        gBikeEffects = &log;
        CAutomobileEffectServices& fx = gAutomobileEffectServices;
        fx.cameraPosition = [] { return gBikeEffects->camera; };
        fx.registerCorona = [](CVehicle*, const CAutomobileCorona& k) {
            gBikeEffects->coronas.push_back({k.id, k.r, k.g, k.b});
        };
        fx.updateCoronaPosition = [](uint32_t id, const CVector&) { gBikeEffects->moved.push_back(id); };
        fx.addBrightLight = [](uint8_t type, uint8_t, uint8_t, uint8_t, const CVector&, const CVector&,
                               const CVector&, const CVector&) { gBikeEffects->beams.push_back(type); };
        fx.storeLightShadow = [](CVehicle*, uint32_t id, const CVector&, float, float, float, float, uint8_t,
                                 uint8_t, uint8_t, const char*) { gBikeEffects->pools.push_back(id); };
        fx.addParticle = [](int32_t type, const CVector& at, const CVector&, float, int32_t, uint32_t, uint32_t) {
            gBikeEffects->particles.push_back({type, at});
        };
        fx.storeVehicleShadow = [](CVehicle*, int32_t kind, float) { gBikeEffects->shadows += kind == 1; };
        fx.extendSkidMark = [](uintptr_t id, const CVector&, float, float, int32_t, uint8_t*) {
            gBikeEffects->marks.push_back(id);
        };
        CVehicleModelInfo* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(kBikeModel));
        // Places on the full bike model only, so effect tests have to use kBikeModel. The exhaust
        // has one position; the second outlet is its mirror image at x = -0.2.
        info->m_dummyPositions[0] = CVector(0.0f, 0.9f, 0.5f);   // headlight
        info->m_dummyPositions[1] = CVector(0.0f, -0.9f, 0.4f);  // tail light
        info->m_dummyPositions[6] = CVector(0.2f, -0.8f, 0.1f);  // exhaust
    }
    ~BikeEffectsTest() override
    {
        // This body runs before BikeTest's destructor deletes the bikes, so by then no hook can
        // write into the log, which is destroyed in between.
        gAutomobileEffectServices = CAutomobileEffectServices{};
        gBikeEffects = nullptr;
    }
    void Frame(CBike* bike)
    {
        // The log is replaced as a whole, so the camera is carried over by hand. No world step or
        // clock change takes place here: the lean mark is cleared so that repeated calls each
        // start afresh, and a test that depends on time sets it itself.
        const CVector camera = log.camera;
        log = BikeEffectLog{};
        log.camera = camera;
        bike->m_leanMatrixDone = 0;
        bike->PreRender();
    }
    BikeEffectLog log;
};

}  // namespace

// Lights on: the headlight's corona faces a camera ahead, the tail's one behind; beams of
// the handling's light kinds and two pools on the ground; a car alarm flashes the head and
// tail halves in turn; with the lights off only braking seen from behind shows red.
TEST_F(BikeEffectsTest, TheLightsShineTowardTheCameraAndAnAlarmFlashesThemInTurn)
{
    CBike* bike = PlaceBike(0, 0, VEHICLE_STATUS_ABANDONED);
    // Light ids are the low 32 bits of the bike's address plus a fixed offset: 0 for the
    // headlight, 14 for the tail light, 22 and 25 for the two pools.
    const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bike));
    const uint8_t front = uint8_t(bike->m_handling->m_frontLights + 4), rear = uint8_t(bike->m_handling->m_rearLights + 8);
    bike->SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
    const CVector ahead = bike->GetPosition() + bike->m_matrix.up * 10.0f;
    const CVector behind = bike->GetPosition() - bike->m_matrix.up * 10.0f;

    log.camera = ahead;
    Frame(bike);
    const BikeEffectLog::Corona* head = log.Find(key + 0);
    ASSERT_NE(head, nullptr) << "the headlight toward the camera";
    const bool blueish = (bike->m_handling->m_modelFlags >> 6) & 1u;
    EXPECT_EQ(head->r, blueish ? 152 : 168);  // (0.3 + 0.5) of 190 or 210
    // The same 0.8 applied to 255 or 195.
    EXPECT_EQ(head->b, blueish ? 204 : 156);
    EXPECT_EQ(log.Find(key + 14), nullptr) << "the tail light is seen from the front";
    // A corona turned away from the camera is not registered, but its position is still updated so
    // that it stays with the bike.
    EXPECT_NE(std::find(log.moved.begin(), log.moved.end(), key + 14), log.moved.end());
    EXPECT_EQ(log.beams, (std::vector<uint8_t>{front, rear}));
    EXPECT_EQ(log.pools, (std::vector<uint32_t>{key + 22, key + 25}));
    EXPECT_EQ(bike->m_lightFlags & 1, 1);
    EXPECT_EQ(log.shadows, 1);

    log.camera = behind;
    bike->m_brakePedal = 1.0f;
    Frame(bike);
    ASSERT_NE(log.Find(key + 14), nullptr);
    EXPECT_EQ(log.Find(key + 14)->r, 153) << "braking";
    EXPECT_NE(std::find(log.moved.begin(), log.moved.end(), key + 0), log.moved.end()) << "the headlight follows";

    // The alarm: the headlights on one half of each 512 ms, the others on the other half.
    bike->m_alarmTimer = 5000;
    log.camera = ahead;
    // 0x100 lies in the second half of a 512 ms period, where the front flashes; 0x200 starts the
    // next period, where the rear does.
    CTimer::SetTimeInMilliseconds(0x100);
    Frame(bike);
    EXPECT_EQ(log.beams, std::vector<uint8_t>{front});
    EXPECT_GT(log.Find(key + 0)->r, 0);
    EXPECT_TRUE(log.pools.empty()) << "no pools while flashing";
    CTimer::SetTimeInMilliseconds(0x200);
    Frame(bike);
    EXPECT_EQ(log.beams, std::vector<uint8_t>{rear});
    // The dark headlight is still registered, with a red of 0, so Find has to return an entry
    // here.
    EXPECT_EQ(log.Find(key + 0)->r, 0) << "the headlight's half is dark";
    bike->m_alarmTimer = 0;

    bike->SetFlag(VEHICLE_FLAG_LIGHTS_ON, false);
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    log.camera = behind;
    // The brake pedal is still at 1 from the braking step above, which is why red shows with the
    // lights off; releasing it below leaves no corona and no beam.
    Frame(bike);
    ASSERT_NE(log.Find(key + 14), nullptr);
    EXPECT_EQ(log.Find(key + 14)->r, 120);
    EXPECT_EQ(log.beams, std::vector<uint8_t>{rear});
    bike->m_brakePedal = 0.0f;
    Frame(bike);
    EXPECT_TRUE(log.coronas.empty());
    EXPECT_TRUE(log.beams.empty());
}

// An idling engine smokes from both exhausts; engine smoke comes by health, none above 650
// or once the bike burns.
TEST_F(BikeEffectsTest, TheExhaustsSmokeAndADamagedEngineSmokesByItsHealth)
{
    CBike* bike = PlaceBike(0, 0, VEHICLE_STATUS_ABANDONED);
    bike->SetFlag(VEHICLE_FLAG_ENGINE_ON, true);
    bike->m_gasPedal = 1.0f;  // (1 + 2r) x 2.1 is always above 2
    log.camera = bike->GetPosition() + bike->m_matrix.up * 10.0f;
    Frame(bike);
    ASSERT_EQ(log.Count(67), 2);
    const CVector left = MultiplyMatrixVector(bike->m_matrix, CVector(0.2f, -0.8f, 0.1f));
    const CVector right = MultiplyMatrixVector(bike->m_matrix, CVector(-0.2f, -0.8f, 0.1f));
    for (const auto& p : log.particles) {
        if (p.first == 67) {
            // Either outlet will do for a particle, since the order in which the two arrive is not
            // fixed here.
            EXPECT_LT(std::min((p.second - left).Magnitude(), (p.second - right).Magnitude()), 1e-4f);
        }
    }
    bike->SetFlag(VEHICLE_FLAG_ENGINE_ON, false);
    Frame(bike);
    EXPECT_EQ(log.Count(67), 0) << "engine off";

    const struct {
        float health;
        int32_t type;
    } cases[] = {{300.0f, 58}, {350.0f, 57}, {700.0f, -1}, {200.0f, -1}};
    for (const auto& c : cases) {
        bike->m_health = c.health;
        int32_t seen = 0;
        for (int32_t frame = 0; frame < 2; ++frame) {  // other bikes smoke on alternate frames
            // Frame does not move the world's frame count on, so the seed is stepped instead: two
            // neighbouring seeds cover both alternate frames, and exactly one of them must smoke.
            ++bike->m_randomSeed;
            Frame(bike);
            // With no smoke expected, particles of any type count. The engine was switched off
            // above, so exhaust smoke cannot get into the sum.
            seen += c.type < 0 ? int32_t(log.particles.size()) : log.Count(c.type);
        }
        EXPECT_EQ(seen, c.type < 0 ? 0 : 1) << c.health;
    }
}

// A burnout on the spot: the spinning rear wheel smokes and leaves its mark; rolling
// quietly leaves none.
TEST_F(BikeEffectsTest, ASpinningRearWheelSmokesAndMarksTheRoad)
{
    CBike* bike = PlaceBike(0, 0, VEHICLE_STATUS_PLAYER);
    SeatLocalPlayer(bike);
    CPad::GetPad(0)->Clear(true);
    RunFrames(30);
    Ride(20, 255, 255, 0);
    ASSERT_EQ(bike->m_wheelState[1], 1) << "spinning";
    Frame(bike);
    EXPECT_GE(log.Count(68), 1);
    // The mark's id is the bike's address plus the wheel's index, 1 for the rear, so the front
    // wheel leaving a mark too would fail this.
    EXPECT_EQ(log.marks, std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(bike) + 1});
    // 1.2 seconds with the pedals released, enough for the wheel to stop spinning before the next
    // look.
    Ride(60, 0, 0, 0);
    Frame(bike);
    EXPECT_EQ(log.Count(68), 0);
    EXPECT_TRUE(log.marks.empty());
}
