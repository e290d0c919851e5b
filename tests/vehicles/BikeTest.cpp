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
#include "src/vehicles/Bike.h"
#include "tests/vehicles/AutomobileTestWorld.h"

namespace {

using namespace automobile_test;

constexpr int32_t kBikeModel = 461;
constexpr int32_t kPlainBikeModel = 462;  // no mudguard, no handlebars

std::vector<std::string> gBikeLog;
void CaptureBikeLog(const char* line) { gBikeLog.emplace_back(line); }

// Like a light motorbike: 500 kg, 190 km/h, rear drive; its bike record as the handling
// file gives it (angles in degrees until converted).
void TestBikeHandling(tHandlingData& h, tBikeHandlingData& b)
{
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
    std::strncpy(b.m_name, "TEST_BIKE", sizeof b.m_name - 1);
    const float values[15] = {0.15f, 0.2f, 0.03f, 0.05f, 45.0f, 38.0f, 0.93f, 0.9f,
                              0.9f,  0.6f, 20.0f, -15.0f, 0.7f, 0.8f, 0.6f};
    std::copy(std::begin(values), std::end(values), b.m_values);
    CHandlingMgr::ConvertBikeDataToGameUnits(b);
}

// A bike's collision: a slim body box, two spheres inside it the world meets, four lines.
struct TestBikeCollision {
    CColModel col;
    CColBox body;
    CColSphere spheres[2];
    CColLine lines[kBikeLines];

    TestBikeCollision()
    {
        body.Set(CVector(-0.35f, -1.0f, -0.1f), CVector(0.35f, 1.0f, 0.8f), 0, 0);
        spheres[0].Set(0.3f, CVector(0.0f, 0.5f, 0.3f), 0, 0);
        spheres[1].Set(0.3f, CVector(0.0f, -0.5f, 0.3f), 0, 0);
        for (CColLine& line : lines)
            line.Set(CVector(0, 0, 0), CVector(0, 0, -1));
        col.ownsArrays = false;
        col.boxes = &body;
        col.numBoxes = 1;
        col.spheres = spheres;
        col.numSpheres = 2;
        col.lines = lines;
        col.numLines = kBikeLines;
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
        TestBikeHandling(gHandlingMgr.m_cars[1], gHandlingMgr.m_bikes[0]);
        gHandlingMgr.m_carCount = 2;
        gHandlingMgr.m_bikeCount = 1;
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
        for (auto [id, frames, col] : {std::tuple{kBikeModel, &full, &bikeCol.col},
                                       std::tuple{kPlainBikeModel, &plain, &plainCol.col}}) {
            carModels.emplace_back(id, col);
            CVehicleModelInfo* info = AddTestCarModel(id, *col, *frames, VEHICLE_TYPE_BIKE);
            info->m_handlingId = 1;
            info->m_wheelScale = info->m_wheelScale2 = 0.6f;
            info->m_bikeAngle = 30.0f;
            info->SetFrameIds(CVehicleModelInfo::GetFrameTable(VEHICLE_TYPE_BIKE));
        }
    }
    ~BikeTest() override
    {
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
        auto* bike = new CBike(model, 1);
        bikes.push_back(bike);
        return bike;
    }

    // A bike standing at x, y with its wheels just above the floor, in the world.
    CBike* PlaceBike(float x, float y, uint8_t status, int32_t model = kBikeModel)
    {
        EnsureFloor();
        CBike* bike = MakeBike(model);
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
            pad->previousState = pad->currentState;
            pad->currentState.channels[16] = accelerate;
            pad->currentState.channels[14] = brake;
            pad->currentState.channels[0] = steer;
            RunFrames(1);
        }
    }

    static float ForwardSpeed(const CBike* bike) { return DotProduct(bike->m_moveSpeed, bike->m_matrix.up); }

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
    for (const auto& l : lines) {
        EXPECT_FLOAT_EQ(bikeCol.lines[l.line].p0.y, l.y) << l.line;
        EXPECT_FLOAT_EQ(bikeCol.lines[l.line].p0.z, -0.15f + 0.15f) << l.line;
        EXPECT_FLOAT_EQ(bikeCol.lines[l.line].p1.z, -0.15f - 0.2f - 0.3f) << l.line;
        EXPECT_FLOAT_EQ(bike->m_suspensionTravel[l.line], 0.35f) << l.line;
    }
    EXPECT_FLOAT_EQ(bike->m_heightAboveRoad, 0.35f * (1.0f - 0.25f) - 0.0f + 0.3f);
    EXPECT_FLOAT_EQ(bikeCol.col.boundingBox.min.z, -0.65f) << "lowered to the lines' ends";
}

TEST_F(BikeTest, AMissingFrameIsReportedAndItsWheelSpheresAreHalfTheirScale)
{
    CBike* bike = MakeBike(kPlainBikeModel);
    EXPECT_FALSE(bike->IsComponentPresent(BIKE_MUDGUARD));
    DebugLog_SetSink(CaptureBikeLog);
    CVector out(7.0f, 8.0f, 9.0f);
    bike->GetComponentWorldPosition(BIKE_MUDGUARD, out);
    EXPECT_EQ(out, CVector(7.0f, 8.0f, 9.0f));
    ASSERT_EQ(gBikeLog.size(), 1u);
    EXPECT_EQ(gBikeLog[0], "BikeNode missing: 462 6\n");

    CColSphere spheres[6];
    CColModel wheels;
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
    const float expected = -(std::asin(bike->m_matrix.right.z) + 15.0f * kPi / 180.0f);
    EXPECT_NEAR(bike->m_leanAngle, expected, 0.01f);
}

TEST_F(BikeTest, ARiderReachesTheTopSpeedOfTheHandlingAndLeansIntoATurn)
{
    CBike* bike = PlaceBike(0, -90, VEHICLE_STATUS_PLAYER);
    SeatLocalPlayer(bike);
    CPad::GetPad(0)->Clear(true);
    RunFrames(30);
    EXPECT_EQ(bike->m_linesOnGround, 2) << "settles on both wheels";
    EXPECT_GT(bike->m_matrix.at.z, 0.99f);

    const float top = bike->m_handling->m_transmission.m_maxVelocity;
    float fastest = 0.0f;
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
    const struct {
        int16_t accelerate, brake;
        bool burnout;
    } cases[] = {{255, 255, true}, {150, 255, false}, {255, 150, false}};
    for (const auto& c : cases) {
        CPad* pad = CPad::GetPad(0);
        pad->Clear(true);
        pad->currentState.channels[16] = c.accelerate;
        pad->currentState.channels[14] = c.brake;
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

TEST_F(BikeTest, ATyreBurstsOnlyWhenTheVehicleAllowsIt)
{
    CBike* bike = MakeBike();
    bike->BurstTyre(kBikeTyreRear, false);
    EXPECT_EQ(bike->m_tyreStatus[1], 0) << "a new vehicle's tyres hold";
    bike->SetFlag(VEHICLE_FLAG_NO_BULLET_PANELS, false);
    bike->BurstTyre(kBikeTyreRear, false);
    EXPECT_EQ(bike->m_tyreStatus[1], 1);
    EXPECT_EQ(bike->m_tyreStatus[0], 0);
    EXPECT_EQ(bike->GetStatus(), VEHICLE_STATUS_AI_HIT) << "a bike on rails takes to the physics";
    bike->BurstTyre(kBikeTyreFront, true);
    EXPECT_EQ(bike->m_tyreStatus[0], 1);
}

TEST_F(BikeTest, ARiderPutOffFacesTheWayTheBikeDoesOrTheOtherWayWhenItLiesOnItsBack)
{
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
        float expected = std::atan2(-nose.x, nose.y) + (upsideDown ? kPi : 0.0f);
        if (expected > kPi)
            expected -= 2.0f * kPi;
        EXPECT_NEAR(rider->m_heading, expected, 1e-4f) << upsideDown;
        CWorld::Remove(rider);
        delete rider;
    }
}

}  // namespace
