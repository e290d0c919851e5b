// The monster truck and the quad bike: the car with their own type numbers, the quad's
// wider suspension lines, its rider's lean input and the local rider's roll damping.

#include <gtest/gtest.h>

#include <cmath>

#include "src/vehicles/MonsterTruck.h"
#include "src/vehicles/QuadBike.h"
#include "tests/vehicles/AutomobileTestWorld.h"

namespace {

using namespace automobile_test;

// The constructor registers both model numbers with the vehicle type a test needs before Make
// builds anything from them.
constexpr int32_t kMonsterModel = 444;
constexpr int32_t kQuadModel = 471;

class QuadBikeTest : public AutomobileTest
{
protected:
    QuadBikeTest()
    {
        // Each kind keeps its own lines: the quad moves them outward.
        AddCarModel(kMonsterModel, monsterCol.col)->m_vehicleType = VEHICLE_TYPE_MTRUCK;
        AddCarModel(kQuadModel, quadCol.col)->m_vehicleType = VEHICLE_TYPE_QUAD;
    }

    // Puts the new vehicle in the inherited cars list, so the tests use the returned pointer and
    // never delete it themselves. The model must already be registered.
    template <class Kind>
    Kind* Make(int32_t model)
    {
        auto* vehicle = new Kind(model, 1);
        cars.push_back(vehicle);
        return vehicle;
    }

    // Kept apart because building a quad rewrites the suspension lines of its model in place. With
    // one shared object, the quad's shift would show up in the truck's check as well.
    TestCarCollision monsterCol;
    TestCarCollision quadCol;
};

TEST_F(QuadBikeTest, EachKindStoresItsTypeAndTheQuadsLinesStandFurtherOut)
{
    const CAutomobile* car = MakeCar();
    const CMonsterTruck* truck = Make<CMonsterTruck>(kMonsterModel);
    const CQuadBike* quad = Make<CQuadBike>(kQuadModel);
    EXPECT_EQ(car->m_vehicleType, static_cast<uint32_t>(VEHICLE_TYPE_CAR));
    EXPECT_EQ(truck->m_vehicleType, static_cast<uint32_t>(VEHICLE_TYPE_MTRUCK));
    EXPECT_EQ(quad->m_vehicleType, static_cast<uint32_t>(VEHICLE_TYPE_QUAD));
    EXPECT_EQ(truck->m_suspensionLinesBuilt, 1) << "built before the first frame";
    EXPECT_EQ(quad->m_suspensionLinesBuilt, 1);
    EXPECT_FLOAT_EQ(quad->m_steerAngle, 0.0f);
    EXPECT_FLOAT_EQ(quad->m_pitchInput, 0.0f);
    // Wheels sit on both sides of x = 0, so moving outward means a larger magnitude, not a larger
    // x: a line at -0.8 has to end at -0.95. The truck's lines must match the plain car's.
    for (int32_t i = 0; i < kCarWheels; ++i) {
        EXPECT_FLOAT_EQ(std::fabs(monsterCol.lines[i].p0.x), std::fabs(carLines[i].p0.x)) << i;
        EXPECT_FLOAT_EQ(std::fabs(quadCol.lines[i].p0.x), std::fabs(carLines[i].p0.x) + 0.15f) << i;
    }
}

TEST_F(QuadBikeTest, TheRidersLeanFollowsTheSticksAndStaysWithinOne)
{
    CQuadBike* quad = Make<CQuadBike>(kQuadModel);
    CPad* pad = CPad::GetPad(0);
    // Each expected value lies a fifth of the way from the old lean to the target -stickY / 128.
    // Pulled back, the target is -1, so -0.95 + (-1 + 0.95) * 0.2 = -0.96.
    const struct {
        const char* what;
        int16_t stickY;
        float from, to;
    } cases[] = {
        {"sticks at rest: a fifth of the way back to 0", 0, 0.5f, 0.4f},
        {"pushed forward from 0", -128, 0.0f, 0.2f},
        {"never past 1", -128, 1.0f, 1.0f},
        {"pulled back", 128, -0.95f, -0.96f},
    };
    for (const auto& c : cases) {
        pad->Clear(true);
        pad->currentState.channels[1] = c.stickY;
        // Seeding the lean makes each case a single step that does not depend on the case before
        // it.
        quad->m_pitchInput = c.from;
        quad->ProcessControlInputs(0);
        EXPECT_NEAR(quad->m_pitchInput, c.to, 1e-5f) << c.what;
    }
}

TEST_F(QuadBikeTest, OnlyTheLocalRidersQuadHasItsRollDampedAndAFastRollMoreThanASlowOne)
{
    // Runs one frame on a fresh quad and returns the part of its turn speed that lies along its
    // own up axis. The axis is read again afterwards, because the frame may have turned the
    // matrix.
    const auto rollAfterAFrame = [&](bool localRider, uint8_t status, float roll) {
        CQuadBike* quad = Make<CQuadBike>(kQuadModel);
        quad->SetPosition(CVector(0, 0, 50));
        quad->m_physicalFlags.affectedByGravity = 0;
        quad->SetStatus(status);
        SeatLocalPlayer(localRider ? quad : nullptr);
        quad->m_turnSpeed = quad->m_matrix.up * roll;
        quad->ProcessControl();
        return DotProduct(quad->m_turnSpeed, quad->m_matrix.up);
    };
    // The fast roll keeps half of what the slow one keeps: 0.995 / 2 = 0.4975.
    const struct {
        float roll;
        float kept;  // of the roll rate by the damping alone
    } rolls[] = {{1.0f, 0.4975f}, {0.01f, 0.995f}};
    for (const auto& r : rolls) {
        // The same frame without a local rider gives the baseline. Dividing by it cancels whatever
        // else changes the roll, which leaves the damping factor.
        const float undamped = rollAfterAFrame(false, VEHICLE_STATUS_PLAYER, r.roll);
        const float damped = rollAfterAFrame(true, VEHICLE_STATUS_PLAYER, r.roll);
        EXPECT_NEAR(damped / undamped, r.kept, 0.01f) << r.roll;
        EXPECT_FLOAT_EQ(rollAfterAFrame(true, VEHICLE_STATUS_ABANDONED, r.roll),
                        rollAfterAFrame(false, VEHICLE_STATUS_ABANDONED, r.roll))
            << "not in the player's control";
    }
}

}  // namespace
