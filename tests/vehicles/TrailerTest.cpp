// Towing: the car family's hitch and tow bar points, making and breaking a link, the
// trailer's legs, hitching itself, and a truck towing a trailer round a corner.

#include <gtest/gtest.h>

#include <cmath>

#include "src/peds/Ped.h"
#include "src/vehicles/Trailer.h"
#include "tests/vehicles/AutomobileTestWorld.h"

namespace {

using namespace automobile_test;

constexpr int32_t kTowTruckModel = 525;
// The semi's tow point is given only by this test frame, 2.6 behind the centre, and the hitching
// test places the truck by that number.
constexpr int32_t kSemiModel = 403;          // tows by its "misc_a" frame
constexpr int32_t kTrailerModel = 435;       // legs
constexpr int32_t kLeglessTrailerModel = 606;  // tows further trailers, no legs

// A trailer's collision: a box 6 long over four wheel lines and two leg lines.
struct TestTrailerCollision {
    CColModel col;
    CColBox body;
    CColLine lines[kTrailerLines];

    TestTrailerCollision()
    {
        body.Set(CVector(-0.9f, -3.0f, -0.1f), CVector(0.9f, 3.0f, 1.2f), 0, 0);
        // All lines start alike, one unit straight down from the origin. They are placeholders:
        // the leg test reads the first leg line after a trailer is built and finds it moved to the
        // front of the box.
        for (CColLine& line : lines)
            line.Set(CVector(0, 0, 0), CVector(0, 0, -1));
        // boxes and lines point at members of this same struct, so the model must not free them,
        // and a copy of the struct would still point into the original.
        col.ownsArrays = false;
        col.boxes = &body;
        col.numBoxes = 1;
        col.lines = lines;
        col.numLines = kTrailerLines;
        col.boundingBox.min = body.min;
        col.boundingBox.max = body.max;
        // The farthest box corner lies about 3.21 from this centre (0.9, 3.0 and 0.7 along the
        // axes), so the sphere encloses the box. A larger box needs a larger radius.
        col.boundingSphere.center = CVector(0, 0, 0.5f);
        col.boundingSphere.radius = 3.5f;
    }
};

class TrailerTest : public AutomobileTest
{
protected:
    TrailerTest()
    {
        AddCarModel(kTowTruckModel, carCol);
        carModels.emplace_back(kSemiModel, &carCol);
        AddTestCarModel(kSemiModel, carCol, {{"misc_a", 0.0f, -2.6f, 0.0f}});
        // Both trailer models share one collision, so a line or bounding box changed for one model
        // is changed for the other too.
        for (int32_t model : {kTrailerModel, kLeglessTrailerModel}) {
            carModels.emplace_back(model, &trailerCol.col);
            CVehicleModelInfo* info = AddTestCarModel(model, trailerCol.col, {}, VEHICLE_TYPE_TRAILER);
            // The box ends at y 3.0, so the hookup sits 0.6 ahead of it.
            info->m_dummyPositions[9] = CVector(0.0f, 3.6f, 0.0f);  // the hookup
        }
    }

    CTrailer* PlaceTrailer(float x, float y, int32_t model = kTrailerModel)
    {
        EnsureFloor();
        auto* trailer = new CTrailer(model, 1);
        cars.push_back(trailer);
        // Starting 0.05 above its road height keeps the trailer clear of the floor. It settles
        // once frames run, so tests that need it at rest run some first.
        trailer->SetPosition(CVector(x, y, trailer->m_heightAboveRoad + 0.05f));
        CWorld::Add(trailer);
        return trailer;
    }

    TestTrailerCollision trailerCol;
};

TEST_F(TrailerTest, ACarsTowBarIsItsFrontHitchAndTheTowTrucksFollowsItsArm)
{
    CAutomobile* car = MakeCar();
    CVector bar, hitch;
    // With the second argument false an ordinary car offers no tow bar; with true it gives a point
    // 0.5 inside the front of its box.
    EXPECT_FALSE(car->GetTowBarPosition(bar, false, nullptr));
    ASSERT_TRUE(car->GetTowBarPosition(bar, true, nullptr));
    ASSERT_TRUE(car->GetTowHitchPosition(hitch, true, nullptr));
    EXPECT_FLOAT_EQ(bar.y, carCol.boundingBox.max.y - 0.5f);
    EXPECT_FLOAT_EQ(bar.z, hitch.z);

    CAutomobile* truck = MakeCar(kTowTruckModel);
    // A larger arm value means a lower bar: 20000 puts it 0.5 above the road, 0 puts it 1.0 above.
    const struct {
        uint16_t arm;
        float z;
    } arms[] = {{20000, 0.5f}, {0, 1.0f}};
    for (const auto& a : arms) {
        truck->m_towArmPosition = a.arm;
        ASSERT_TRUE(truck->GetTowBarPosition(bar, false, nullptr));
        EXPECT_FLOAT_EQ(bar.z, a.z - truck->m_heightAboveRoad) << a.arm;
        EXPECT_FLOAT_EQ(bar.y, carCol.boundingBox.min.y - 1.05f) << a.arm;
    }
}

TEST_F(TrailerTest, ReleasingATowedCarGivesItTheStatusOfWhoIsLeftInIt)
{
    CAutomobile* truck = MakeCar(kTowTruckModel);
    CAutomobile* car = MakeCar();
    car->SetStatus(VEHICLE_STATUS_AI);
    EXPECT_FALSE(car->SetTowLink(truck, false)) << "a car on rails is not towed";
    EXPECT_EQ(car->m_tractor, nullptr);

    CPed* driver = new CPed(4);
    car->SetDriver(driver);
    car->SetStatus(VEHICLE_STATUS_AI_HIT);
    ASSERT_TRUE(car->SetTowLink(truck, true));
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_TOWED);
    EXPECT_EQ(car->m_tractor, truck);
    EXPECT_EQ(truck->m_trailer, car);
    // Placed at once: its hitch under the truck's bar, its wheels on the ground.
    CVector hitch, bar;
    car->GetTowHitchPosition(hitch, true, truck);
    truck->GetTowBarPosition(bar, true, car);
    EXPECT_NEAR(bar.x - hitch.x, 0.0f, 1e-3f);
    EXPECT_NEAR(bar.y - hitch.y, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(car->GetPosition().z, car->m_heightAboveRoad);
    EXPECT_TRUE(car->BreakTowLink());
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_AI_HIT);
    EXPECT_EQ(truck->m_trailer, nullptr);
    EXPECT_FALSE(car->BreakTowLink()) << "nothing left to break";
    delete driver;

    // With health at 0.5 the release ends in WRECKED although the car was ABANDONED when linked,
    // so the earlier status is not simply put back.
    car->m_health = 0.5f;
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    ASSERT_TRUE(car->SetTowLink(truck, false));
    EXPECT_TRUE(car->BreakTowLink());
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_WRECKED);
}

TEST_F(TrailerTest, ATrailerStandsOnItsLegsUntilTowedAndALeglessOneHasNone)
{
    CTrailer* trailer = PlaceTrailer(0, 0);
    EXPECT_EQ(trailer->m_vehicleType, static_cast<uint32_t>(VEHICLE_TYPE_TRAILER));
    EXPECT_EQ(trailer->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_FLOAT_EQ(trailer->m_legState, 1.0f);
    // The legs hang from the front corners of the box to its (lowered) floor.
    const CColLine& leg = trailerCol.lines[kCarWheels];
    EXPECT_FLOAT_EQ(leg.p0.y, trailerCol.body.max.y);
    EXPECT_FLOAT_EQ(leg.p1.z, trailerCol.col.boundingBox.min.z);
    // The frames let the drop from PlaceTrailer die out before the checks for rest. A z within
    // 0.01 of 1 allows a tilt of about 8 degrees.
    RunFrames(100);
    EXPECT_LT(trailer->m_supportRatio[0], 1.0f) << "stands on its legs";
    EXPECT_NEAR(trailer->m_matrix.at.z, 1.0f, 0.01f);
    EXPECT_LT(trailer->m_moveSpeed.Magnitude(), 0.005f);

    CTrailer* legless = PlaceTrailer(10, 0, kLeglessTrailerModel);
    EXPECT_FALSE(legless->HasLegs());
    legless->ResetSuspension();
    EXPECT_EQ(legless->m_legState, CTrailer::kTrailerNoLegs);
    CVector bar;
    EXPECT_TRUE(legless->GetTowBarPosition(bar, false, nullptr)) << "it tows trailers itself";
}

TEST_F(TrailerTest, AParkedTrailerHitchesItselfToATruckBackedUpToItsHookup)
{
    CTrailer* trailer = PlaceTrailer(0, 0);
    RunFrames(20);
    EXPECT_EQ(trailer->m_tractor, nullptr);
    // The truck's bar is 2.6 behind its centre: the truck stands just ahead of the hookup.
    CVector hookup;
    ASSERT_TRUE(trailer->GetTowHitchPosition(hookup, false, nullptr));
    // With the hookup near y 3.6, the truck's centre goes to about 6.4 and its bar to 3.8. That
    // gap of 0.2 is close enough to link without a call to SetTowLink.
    CAutomobile* truck = PlaceCar(0, hookup.y + 2.6f + 0.2f, VEHICLE_STATUS_ABANDONED, kSemiModel);
    RunFrames(2);
    EXPECT_EQ(trailer->m_tractor, truck);
    EXPECT_EQ(trailer->GetStatus(), VEHICLE_STATUS_TOWED);
    EXPECT_TRUE(trailer->GetFlag(VEHICLE_FLAG_LIGHTS_ON));
}

TEST_F(TrailerTest, ATruckTowsItsTrailerRoundACornerAndTheLegsFoldAway)
{
    CAutomobile* truck = PlaceCar(0, 0, VEHICLE_STATUS_PLAYER, kSemiModel);
    CTrailer* trailer = PlaceTrailer(0, -8);
    // Passing true moves the trailer at once from y -8 to about -6.2, where its hookup meets the
    // bar at -2.6, and the legs are folded before a frame has run.
    ASSERT_TRUE(trailer->SetTowLink(truck, true));
    EXPECT_FLOAT_EQ(trailer->m_legState, 0.0f);
    RunFrames(30);
    ASSERT_EQ(trailer->m_tractor, truck);

    truck->m_gasPedal = 0.6f;
    RunFrames(250);
    truck->m_steerAngle = 0.3f;
    float turned = 0.0f;
    CVector lastForward = truck->m_matrix.up;
    // The frame limit makes a truck that fails to turn end in the check below instead of looping
    // for ever.
    for (int32_t frame = 0; frame < 400 && turned < kPi / 2.0f; ++frame) {
        truck->m_gasPedal = 0.4f;
        truck->m_steerAngle = 0.3f;
        RunFrames(1);
        // For unit vectors the z of the cross product is the sine of the yaw made in this frame.
        // Small steps are summed because asin cannot tell angles past a quarter turn, and the
        // clamp keeps rounding from pushing its argument out of range.
        turned += std::asin(std::clamp(CrossProduct(lastForward, truck->m_matrix.up).z, -1.0f, 1.0f));
        lastForward = truck->m_matrix.up;
        ASSERT_EQ(trailer->m_tractor, truck) << "link broke at frame " << frame;
    }
    EXPECT_GE(turned, kPi / 2.0f) << "the truck turned a corner";
    EXPECT_GT(truck->GetPosition().Magnitude(), 20.0f) << "and drove";
    EXPECT_GT(trailer->m_moveSpeed.Magnitude(), 0.05f) << "pulling the trailer";
    CVector hitch, bar;
    trailer->GetTowHitchPosition(hitch, true, truck);
    truck->GetTowBarPosition(bar, true, trailer);
    EXPECT_LT((bar - hitch).Magnitude(), 0.5f);
    // A dot product of 0.3 allows the trailer to lag the truck's heading by up to about 72
    // degrees.
    EXPECT_GT(DotProduct(trailer->m_matrix.up, truck->m_matrix.up), 0.3f) << "follows the truck";
    EXPECT_FLOAT_EQ(trailer->m_legState, 0.0f);

    // Released, it stops and lowers its legs again.
    EXPECT_TRUE(trailer->BreakTowLink());
    EXPECT_EQ(trailer->GetStatus(), VEHICLE_STATUS_ABANDONED);
    RunFrames(10);
    // This asks only that the legs have begun to lower, not that they have reached 1.0, the value
    // of a parked trailer.
    EXPECT_GT(trailer->m_legState, 0.0f);
}

}  // namespace
