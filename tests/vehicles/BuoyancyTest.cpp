/*
 * Checks the water forces on a vehicle whose box, mass and sea are all chosen by the test, so that
 * each expected lift can be worked out by hand. The fixture plugs a flat sea into the water query,
 * gives one shared collision box to the models it makes and fixes the time step at 1. Some tests
 * compare single calls; the settling ones step a small simulation until lift and gravity balance.
 * Sea level, time step, models and water query are globals, so SetUp and TearDown put them in a
 * known state around each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "streaming/ColModel.h"

namespace {

float gTestSeaLevel = 0.0f;

// Ignores the place asked about and reads the level at each call, so a test moves the sea just by
// assigning gTestSeaLevel.
bool FlatSea(float, float, float, float* level, bool)
{
    *level = gTestSeaLevel;
    return true;
}

constexpr int32_t kBoxModel = 1700;

// A 2 x 4 x 2 box (z from -0.5 to 1.5 about its position) of mass 1000 over a flat sea
// at height 0.
class BuoyancyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPools::Initialise();
        CModelInfo::Initialise();
        savedStep = CTimer::GetTimeStep();
        CTimer::SetTimeStep(1.0f);
        gTestSeaLevel = 0.0f;
        CBuoyancy::ms_water.getWaterLevel = FlatSea;
        col.boundingBox.min = CVector(-1.0f, -2.0f, -0.5f);
        col.boundingBox.max = CVector(1.0f, 2.0f, 1.5f);
        body = MakeBody(kBoxModel, VEHICLE_TYPE_CAR);
    }
    void TearDown() override
    {
        for (CVehicle* v : made)
            delete v;
        // The box is a member of the fixture, so the models must let go of it before they are
        // reset. A model used by two bodies is listed twice, which does no harm here.
        for (CBaseModelInfo* info : infos)
            info->m_colModel = nullptr;
        CModelInfo::Initialise();
        CBuoyancy::ms_water = CWaterLevelQuery{};
        CTimer::SetTimeStep(savedStep);
    }

    CVehicle* MakeBody(int32_t model, uint32_t type)
    {
        CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
        if (!info)
            info = CModelInfo::AddSimpleModel(model);
        info->m_colModel = &col;
        info->m_bOwnsColModel = false;
        infos.push_back(info);
        CVehicle* v = new CVehicle(1);
        EXPECT_NE(v, nullptr);
        made.push_back(v);
        v->m_modelIndex = static_cast<int16_t>(model);
        v->m_vehicleType = type;
        v->m_mass = 1000.0f;
        v->m_turnMass = 2000.0f;
        return v;
    }

    // Gravity, the lift and a little water drag until the body settles; returns the
    // part of the box's height under the water.
    float Settle(float percentSubmerged)
    {
        // Makes the lift equal the weight once the wanted share is under water. For 50 percent the
        // scale is 1000 x 2 x 0.008 = 16; half the box then lifts 8, the same as gravity's 0.008 x
        // 1000 per step.
        const float scale = body->m_mass * (100.0f / percentSubmerged) * 0.008f;
        // Only the position is reset; the speed carries over from an earlier run. With the sea at
        // 0 the body drops in from the air, with the sea at 40 it starts deep under and has to
        // rise.
        body->SetPosition(CVector(0.0f, 0.0f, 3.0f));
        for (int i = 0; i < 3000; ++i) {
            body->ApplyMoveForce(0.0f, 0.0f, -0.008f * body->m_mass);
            CVector point, force;
            if (gBuoyancy.ComputeWaterForces(body, point, force, scale))
                body->ApplyMoveForce(force);
            // Without this loss of speed the body would go on bobbing about its balance point.
            body->m_moveSpeed *= 0.95f;
            body->m_matrix.position += body->m_moveSpeed;
        }
        // The bottom lies 0.5 below the position and the box is 2 high, so z = -0.5 gives (0 + 1)
        // / 2 = 0.5. The result is not clamped: a sunk body gives more than 1.
        return (gTestSeaLevel - (body->GetPosition().z - 0.5f)) / 2.0f;
    }

    CColModel col;
    CVehicle* body = nullptr;
    std::vector<CVehicle*> made;
    std::vector<CBaseModelInfo*> infos;
    float savedStep = 0.0f;
};

TEST_F(BuoyancyTest, ABoxFloatsAtItsSubmergedFraction)
{
    for (const float percent : {25.0f, 50.0f, 80.0f, 95.0f})
        EXPECT_NEAR(Settle(percent), percent / 100.0f, 0.01f) << percent << "% submerged";
    // The same on a higher sea.
    gTestSeaLevel = 40.0f;
    body->m_moveSpeed = CVector(0, 0, 0);
    EXPECT_NEAR(Settle(60.0f), 0.6f, 0.01f);
}

TEST_F(BuoyancyTest, ANonFloaterSinks)
{
    // At 120 percent the scale is about 6.67 against a weight of 8, so even full immersion cannot
    // hold the body. A fraction above 10 puts its bottom more than 20 units down, and the drag
    // evens the fall out near 0.025 per step.
    const float fraction = Settle(120.0f);
    EXPECT_GT(fraction, 10.0f);
    EXPECT_LT(body->m_moveSpeed.z, -0.01f);
}

TEST_F(BuoyancyTest, DryOrWaterlessLeavesTheOutputsAlone)
{
    const CVector untouched(7.0f, 7.0f, 7.0f);
    struct Case
    {
        const char* what;
        bool water;
        float z;
        uint32_t type;
        bool want;
    } cases[] = {
        {"no water at all", false, 0.0f, VEHICLE_TYPE_CAR, false},
        {"no water, boat", false, 0.0f, VEHICLE_TYPE_BOAT, false},
        {"car above the water", true, 5.0f, VEHICLE_TYPE_CAR, false},
        {"boat above the water still answers", true, 5.0f, VEHICLE_TYPE_BOAT, true},
    };
    for (const Case& c : cases) {
        CBuoyancy::ms_water.getWaterLevel = c.water ? FlatSea : nullptr;
        body->m_vehicleType = c.type;
        body->SetPosition(CVector(0, 0, c.z));
        CVector point = untouched, force = untouched;
        EXPECT_EQ(gBuoyancy.ComputeWaterForces(body, point, force, 10.0f), c.want) << c.what;
        EXPECT_EQ(point, untouched) << c.what;
        EXPECT_EQ(force, untouched) << c.what;
    }
    // A collision box without height has no volume: refused, not divided by.
    CBuoyancy::ms_water.getWaterLevel = FlatSea;
    body->m_vehicleType = VEHICLE_TYPE_CAR;
    body->SetPosition(CVector(0, 0, -0.5f));
    // The model points at this same box, so the change reaches the body at once. The flattened box
    // lies at z = -1, under the sea, so the refusal cannot come from being dry.
    col.boundingBox.max.z = col.boundingBox.min.z;
    CVector point = untouched, force = untouched;
    EXPECT_FALSE(gBuoyancy.ComputeWaterForces(body, point, force, 10.0f));
    EXPECT_EQ(force, untouched);
}

TEST_F(BuoyancyTest, OnlyAFastRisingBodyLosesLift)
{
    // Half the box under water: volume 0.5, lift 0.5 x scale 40 = 20.
    body->SetPosition(CVector(0, 0, -0.5f));
    struct Case
    {
        float speedZ, wantLift;
    } cases[] = {
        {-0.5f, 20.0f},   // sinking: full lift
        {0.08f, 20.0f},   // rising at mass x speed 80, exactly 4 x the lift: kept
        {0.09f, 0.0f},    // 90 > 80: 20 - 90, not below 0
        {0.0f, 20.0f},
    };
    for (const Case& c : cases) {
        body->m_moveSpeed = CVector(0, 0, c.speedZ);
        CVector point, force;
        ASSERT_TRUE(gBuoyancy.ComputeWaterForces(body, point, force, 40.0f));
        EXPECT_NEAR(force.z, c.wantLift, 1e-4f) << c.speedZ;
        EXPECT_EQ(force.x, 0.0f);
    }
    // The lift grows with the time step.
    CTimer::SetTimeStep(2.0f);
    body->m_moveSpeed = CVector(0, 0, 0);
    CVector point, force;
    ASSERT_TRUE(gBuoyancy.ComputeWaterForces(body, point, force, 40.0f));
    EXPECT_NEAR(force.z, 40.0f, 1e-4f);
}

TEST_F(BuoyancyTest, ATiltedBodyLiftsAtItsLowSide)
{
    // Rolled about its length: the right side dips, so the lift acts right of centre.
    body->m_matrix.SetRotateY(0.3f);
    body->SetPosition(CVector(0, 0, -0.5f));
    CVector point, force;
    ASSERT_TRUE(gBuoyancy.ComputeWaterForces(body, point, force, 40.0f));
    // Taken from the matrix, so the check does not depend on which way SetRotateY turns: if the
    // right axis points down, the low side is +x and the lift point must have a positive x.
    const float lowSide = body->m_matrix.right.z < 0.0f ? 1.0f : -1.0f;
    EXPECT_GT(point.x * lowSide, 0.0f);
}

TEST_F(BuoyancyTest, BoatHullsAreAdjustedByModel)
{
    // Every row starts from the same box, y from -2 to 2 and z from -0.5 to 1.5. Model 406, for
    // instance, has both ends drawn in by 0.2 and z stretched to -0.7 and 1.75.
    struct Case
    {
        int32_t model;
        CVector wantMin, wantMax;
    } cases[] = {
        {406, {-1.0f, -1.8f, -0.7f}, {1.0f, 1.8f, 1.75f}},
        {452, {-1.0f, -1.66f, -0.5f}, {1.0f, 2.5f, 1.5f}},
        {453, {-1.0f, -1.8f, -0.5f}, {1.0f, 2.0f, 1.5f}},
        {460, {-1.0f, -2.0f, -0.5f}, {1.0f, 2.4f, 1.5f}},
        {473, {-1.0f, -1.8f, -0.7f}, {1.0f, 2.6f, 1.5f}},
        {1701, {-1.0f, -1.8f, -0.5f}, {1.0f, 2.1f, 1.5f}},
    };
    for (const Case& c : cases) {
        CVehicle* boat = MakeBody(c.model, VEHICLE_TYPE_BOAT);
        boat->SetPosition(CVector(0, 0, -0.5f));
        CVector point, accumulator(0, 0, 0);
        ASSERT_TRUE(gBuoyancy.ComputeBoatWaterForces(boat, point, accumulator, true, 40.0f)) << c.model;
        for (const auto& [got, want] : {std::pair{gBuoyancy.m_boxMin, c.wantMin}, {gBuoyancy.m_boxMax, c.wantMax}}) {
            EXPECT_NEAR(got.x, want.x, 1e-5f) << c.model;
            EXPECT_NEAR(got.y, want.y, 1e-5f) << c.model;
            EXPECT_NEAR(got.z, want.z, 1e-5f) << c.model;
        }
    }
    // Model 460's hull is made symmetric from the unadjusted front even when the box
    // is not.
    col.boundingBox.min.y = -3.0f;
    CVehicle* boat = MakeBody(460, VEHICLE_TYPE_BOAT);
    CVector point, accumulator(0, 0, 0);
    gBuoyancy.ComputeBoatWaterForces(boat, point, accumulator, true, 40.0f);
    // The front is 2.0 before its own adjustment to 2.4, so the rear becomes -2.0, neither the
    // box's -3.0 nor -2.4.
    EXPECT_FLOAT_EQ(gBuoyancy.m_boxMin.y, -2.0f);
}

TEST_F(BuoyancyTest, BoatLiftIsDampedByTheHullRisingAndAppliedUnlessSkipped)
{
    tHandlingData handling{};
    // With damping 0.5 a hull rising at 1.0 should keep 1 - 0.5 x 1 = half its lift. At 3.0 the
    // factor would be -0.5, and the lift must stop at 0 instead of pulling the boat down.
    handling.m_suspensionDamping = 0.5f;
    CVehicle* boat = MakeBody(1701, VEHICLE_TYPE_BOAT);
    boat->m_handling = &handling;
    boat->SetPosition(CVector(0, 0, -0.5f));

    CVector point, still(0, 0, 0);
    ASSERT_TRUE(gBuoyancy.ComputeBoatWaterForces(boat, point, still, true, 40.0f));
    EXPECT_GT(still.z, 0.0f);
    EXPECT_EQ(still.x, 0.0f);
    EXPECT_EQ(boat->m_turnSpeed, CVector(0, 0, 0)) << "skipped: nothing applied";

    boat->m_moveSpeed = CVector(0, 0, 1.0f);  // rising out of the water
    CVector rising(0, 0, 0);
    gBuoyancy.ComputeBoatWaterForces(boat, point, rising, true, 40.0f);
    EXPECT_NEAR(rising.z, still.z * 0.5f, 1e-4f);
    boat->m_moveSpeed = CVector(0, 0, 3.0f);
    CVector fast(0, 0, 0);
    gBuoyancy.ComputeBoatWaterForces(boat, point, fast, true, 40.0f);
    EXPECT_EQ(fast.z, 0.0f);

    // Applied: the light bow (front weights 0.4 to 0.7) lets the stern lift more, so the
    // boat pitches nose down.
    boat->m_moveSpeed = CVector(0, 0, 0);
    CVector applied(0, 0, 0);
    gBuoyancy.ComputeBoatWaterForces(boat, point, applied, false, 40.0f);
    EXPECT_NEAR(applied.z, still.z, still.z * 0.01f);  // later points feel the turn already given
    EXPECT_LT(boat->m_turnSpeed.x, 0.0f);
    EXPECT_NEAR(boat->m_turnSpeed.y, 0.0f, 1e-6f);
}

}  // namespace
