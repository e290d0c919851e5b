// A ped told to kill the player on foot, on the sample world's street with the parked car
// between them: the world's level with its car and walker loaded as the game loads them,
// 50 frames a second. The attacker goes round the car (never through it), reaches the
// player and fights; a player sitting in the car is attacked through its door.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/Streaming.h"
#include "streaming/SurfaceTable.h"
#include "tests/support/FlatDistance.h"
#include "tests/support/SampleWorldPedTest.h"

namespace {

// The street between the town's eastern blocks runs along y at x = 50.
constexpr float kAttackStreetX = SampleWorldPedTest::kStreetX;

}  // namespace

class PedAttacksOnTheStreet : public SampleWorldPedTest
{
protected:
    PedAttacksOnTheStreet() : SampleWorldPedTest(true) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SampleWorldPedTest::SetUp());
        // The car parked along the street, settled on its springs.
        car = &PlaceCar(kAttackStreetX, 0.0f, VEHICLE_STATUS_ABANDONED);
        RunFrames(50);
    }

    void TearDown() override
    {
        if (attacker) {
            CWorld::Remove(attacker);
            delete attacker;
        }
        SampleWorldPedTest::TearDown();
    }

    static CPlayerPed& PlayerAt(float x, float y) { return PlacePlayer(0, x, y); }

    CCivilianPed& AttackerAt(float x, float y, float heading)
    {
        attacker = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
        EXPECT_NE(attacker, nullptr);
        attacker->m_origin = PED_ORIGIN_SCRIPTED;
        attacker->SetPosition(OnGround(x, y));
        attacker->m_heading = attacker->m_targetHeading = heading;
        attacker->m_matrix.SetRotateZOnly(heading);
        attacker->m_flags.usesCollision = 1;
        CWorld::Add(attacker);
        return *attacker;
    }

    // Whether a point lies inside the car's collision box, grown by margin, in the car's axes.
    bool InsideCar(const CVector& p, float margin) const
    {
        const CColModel* body = car->GetColModel();
        const CVector d = p - car->GetPosition();
        const float x = d.x * car->m_matrix.right.x + d.y * car->m_matrix.right.y;
        const float y = d.x * car->m_matrix.up.x + d.y * car->m_matrix.up.y;
        return x > body->boundingBox.min.x - margin && x < body->boundingBox.max.x + margin &&
               y > body->boundingBox.min.y - margin && y < body->boundingBox.max.y + margin;
    }

    void RunFrames(int32_t frames) const { Step({}, frames); }

    CAutomobile* car = nullptr;
    CCivilianPed* attacker = nullptr;
};

TEST_F(PedAttacksOnTheStreet, AnAttackerGoesRoundTheCarBetweenThemReachesThePlayerAndFights)
{
    struct Case {
        const char* what;
        float attackerY, playerY;  // along the street; the car stands at y 0, across x 48..52
    };
    const Case cases[] = {
        // Its way passes the back corner at a slant, where a contact of no depth once held
        // it for good.
        {"from beside its front towards its back", 1.8f, -1.4f},
        {"straight across the car's middle", 0.0f, 0.0f},
        {"from beside its back towards its front", -2.0f, 1.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPlayerPed& player = PlayerAt(kAttackStreetX + 4.0f, c.playerY);
        CCivilianPed& ped = AttackerAt(kAttackStreetX - 4.0f, c.attackerY, -1.5707963f);  // facing the car (+x)
        ASSERT_FALSE(CWorld::IsLineOfSightClear(ped.GetPosition(), player.GetPosition(), false, true, false, false,
                                                false, false, false))
            << "the car stands between them";
        RunFrames(5);
        ped.SetObjective(8, &player);
        ASSERT_EQ(ped.m_objective, 8);

        bool detoured = false;  // walked a route of corner points
        bool fought = false;
        float nearest = 100.0f;
        int32_t frames = 0;
        for (; frames < 1500 && !(fought && player.m_health < 100.0f); ++frames) {
            RunFrames(1);
            const CVector at = ped.GetPosition();
            ASSERT_FALSE(InsideCar(at, 0.05f)) << "frame " << frames << ": the attacker went through the car";
            detoured = detoured || ped.m_state == PED_STATE_FOLLOW_PATH;
            fought = fought || ped.m_state == PED_STATE_FIGHT;
            nearest = std::min(nearest, Distance2D(at, player.GetPosition()));
        }
        EXPECT_TRUE(detoured) << "it took a way round the car";
        EXPECT_LT(nearest, 1.2f) << "it reached the player";
        EXPECT_TRUE(fought) << "it fought the player after " << frames << " frames";
        EXPECT_LT(player.m_health, 100.0f) << "its blows landed";
        EXPECT_NEAR(ped.GetPosition().z, ground + SampleWorldPeds::kStandHeight, 0.2f) << "on the street throughout";

        CWorld::Remove(attacker);
        delete attacker;
        attacker = nullptr;
        CWorld::Remove(&player);
        delete &player;
    }
}

TEST_F(PedAttacksOnTheStreet, APlayerInTheCarIsAttackedThroughTheDriversDoor)
{
    CPlayerPed& player = PlayerAt(kAttackStreetX + 4.0f, 0.0f);
    player.PutIntoVehicle(car, 0);
    ASSERT_TRUE(player.m_inVehicle);
    CCivilianPed& ped = AttackerAt(kAttackStreetX - 6.0f, 3.0f, -1.5707963f);
    RunFrames(5);
    ped.SetObjective(8, &player);
    int32_t frames = 0;
    while (ped.m_state != PED_STATE_SEEK_CAR && frames++ < 50)
        RunFrames(1);
    ASSERT_EQ(ped.m_state, PED_STATE_SEEK_CAR) << "it makes for the car";
    EXPECT_EQ(ped.m_vehicleDoor, 10) << "the driver's door";
    EXPECT_EQ(ped.m_objectiveVehicle, car);
}

TEST_F(PedAttacksOnTheStreet, APedBumpingTheCarHeadsForACornerOfItsBoxAndHoldsTheDetourLongerWalking)
{
    const CColModel* body = car->GetColModel();
    ASSERT_NE(body, nullptr);
    const CVector carAt = car->GetPosition();
    CCivilianPed& ped = AttackerAt(carAt.x + body->boundingBox.max.x + 0.4f, carAt.y + 0.5f, 1.5707963f);  // facing -x
    RunFrames(2);
    struct Case {
        const char* what;
        int32_t moveState;
        uint32_t held;  // the detour's hold, filled in
    };
    Case cases[] = {{"walking", PED_MOVE_WALK, 0}, {"running", PED_MOVE_RUN, 0}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ped.SetRef(ped.m_obstacle, static_cast<CEntity*>(nullptr));
        ped.m_obstacleTimer = 0;
        ped.m_detourSide = 0;
        ped.SetMoveState(c.moveState);
        ped.m_targetHeading = ped.m_heading;
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        ped.SteerAroundEntity(car);
        EXPECT_EQ(ped.m_obstacle, car);
        EXPECT_GE(ped.m_obstacleTimer, now + 512);
        c.held = ped.m_stuckTimer - now;
        // The detour point is a corner of the car's box grown by 0.35, on the ped's side.
        const CVector d = CVector(ped.m_detourPoint[0], ped.m_detourPoint[1], carAt.z) - carAt;
        const float x = d.x * car->m_matrix.right.x + d.y * car->m_matrix.right.y;
        const float y = d.x * car->m_matrix.up.x + d.y * car->m_matrix.up.y;
        EXPECT_NEAR(x, body->boundingBox.max.x + 0.35f, 1e-3f);
        EXPECT_TRUE(std::fabs(y - (body->boundingBox.max.y + 0.35f)) < 1e-3f ||
                    std::fabs(y - (body->boundingBox.min.y - 0.35f)) < 1e-3f)
            << "y " << y;
        const float toCorner = std::atan2(-(ped.m_detourPoint[0] - ped.GetPosition().x),
                                          ped.m_detourPoint[1] - ped.GetPosition().y);
        EXPECT_NEAR(std::remainder(ped.m_targetHeading - toCorner, 2.0f * 3.14159265f), 0.0f, 1e-3f)
            << "it turns to the corner";
    }
    ASSERT_GT(cases[1].held, 0u);
    EXPECT_NEAR(static_cast<float>(cases[0].held) / static_cast<float>(cases[1].held), 4.0f, 0.05f)
        << "a running ped holds its detour a quarter of a walking one's time";

    // Meeting the same car again while the obstacle time runs keeps the corner chosen.
    ped.m_detourSide = 3;
    ped.SteerAroundEntity(car);
    EXPECT_EQ(ped.m_detourSide, 3);
}

// Off a box's corner the sphere-box test lets through a sphere that does not reach the box,
// as a contact of negative depth: a ped takes no such contact from the car, so a ped passing
// its corner is not held there; against the car's side it still collides.
TEST_F(PedAttacksOnTheStreet, APedOffTheCarsCornerTakesNoContactFromItButOneAtItsSideDoes)
{
    CColModel* body = car->GetColModel();
    ASSERT_NE(body, nullptr);
    ASSERT_GT(body->numBoxes, 0);
    const CColBox& box = body->boxes[0];
    const CMatrix& axes = car->m_matrix;
    const auto placeAt = [&](CPed& ped, float x, float y) {
        const CVector at = axes.position + axes.right * x + axes.up * y;
        ped.SetPosition(OnGround(at.x, at.y));
    };
    CCivilianPed& ped = AttackerAt(kAttackStreetX + 4.0f, 0.0f, 0.0f);
    CColModel* own = ped.GetColModel();
    ASSERT_NE(own, nullptr);
    CColPoint points[32];

    // Nearer the back-right corner than a ped's width on each axis, farther from the corner.
    placeAt(ped, box.max.x + 0.27f, box.min.y - 0.27f);
    const int32_t raw = CCollision::ProcessColModels(ped.m_matrix, *own, car->m_matrix, *body, points, nullptr, nullptr);
    ASSERT_GT(raw, 0) << "the box test reports the corner it does not reach";
    EXPECT_LE(points[0].depth, 0.0f);
    EXPECT_EQ(ped.ProcessEntityCollision(car, points), 0);

    // Against the side it touches.
    placeAt(ped, box.max.x + 0.3f, 0.0f);
    const int32_t n = ped.ProcessEntityCollision(car, points);
    ASSERT_GE(n, 1);
    for (int32_t i = 0; i < n; ++i)
        EXPECT_GT(points[i].depth, 0.0f) << i;
}

TEST_F(PedAttacksOnTheStreet, ARouteRoundTheCarRunsOutsideItsBoxToTheTarget)
{
    const CVector carAt = car->GetPosition();
    CCivilianPed& ped = AttackerAt(carAt.x - 3.0f, carAt.y + 0.3f, -1.5707963f);
    RunFrames(2);
    ped.SetMoveState(PED_MOVE_WALK);
    const CVector goal = OnGround(carAt.x + 3.0f, carAt.y - 0.2f);
    ASSERT_TRUE(ped.SetFollowPath(PED_MOVE_WALK, car, nullptr, 20000, goal, 0.0f));
    EXPECT_EQ(ped.m_state, PED_STATE_FOLLOW_PATH);
    ASSERT_GE(ped.m_pathNodeCount, 2);
    ASSERT_LE(ped.m_pathNodeCount, 8);
    CVector from = ped.GetPosition();
    for (int16_t i = 0; i < ped.m_pathNodeCount; ++i) {
        const auto* point = static_cast<const CPedRoutePoint*>(ped.m_pathNodes[i]);
        ASSERT_NE(point, nullptr);
        EXPECT_FALSE(InsideCar(point->position, 0.2f)) << "point " << i;
        // Each leg keeps clear of the car: its middle lies outside the box too.
        EXPECT_FALSE(InsideCar((from + point->position) * 0.5f, 0.0f)) << "leg " << i;
        from = point->position;
    }
    EXPECT_LT(Distance2D(from, goal), 0.2f) << "the route ends at the target";

    // Walked, the route takes the ped round to the target, never through the car.
    int32_t frames = 0;
    while (Distance2D(ped.GetPosition(), goal) > 0.6f && frames++ < 600) {
        RunFrames(1);
        ASSERT_FALSE(InsideCar(ped.GetPosition(), 0.05f)) << "frame " << frames;
    }
    EXPECT_LE(Distance2D(ped.GetPosition(), goal), 0.6f);
}

// Armed peds take cover at the parked car against a player: each walks to the car's side
// nearer the player, ducks there and counts in; the next one takes the next row of spots.
// A car on the move is never chosen.
TEST_F(PedAttacksOnTheStreet, PedsTakeCoverBesideTheParkedCarOnThePlayersSide)
{
    CPlayerPed& player = PlayerAt(kAttackStreetX + 6.0f, 12.0f);
    CCivilianPed& first = AttackerAt(kAttackStreetX + 1.0f, -8.0f, 0.0f);
    first.SetRef(first.m_objectiveTarget, static_cast<CEntity*>(&player));
    bool walking = false;
    for (int32_t frame = 0; frame < 400 && !first.m_pedFlags.stayPut; ++frame) {
        walking = first.TakeCoverNearTarget() || walking;
        RunFrames(1);
    }
    EXPECT_TRUE(walking) << "it walked to the cover";
    ASSERT_TRUE(first.m_pedFlags.stayPut) << "it reached the cover";
    const CVector spotA = car->GetPosition() + car->m_matrix.right * 1.5f;
    EXPECT_LT(Distance2D(first.GetPosition(), spotA), 1.3f) << "the side nearer the player";
    EXPECT_EQ(car->m_pedsInCover, 1);
    EXPECT_TRUE(first.m_pedFlags.crouchWalk && first.m_pedFlags.ducking) << "it ducks there";
    EXPECT_EQ(first.m_lookTarget, static_cast<CEntity*>(&player));

    auto* second = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
    second->m_origin = PED_ORIGIN_SCRIPTED;
    second->SetPosition(OnGround(kAttackStreetX + 1.0f, 8.0f));
    CWorld::Add(second);
    second->SetRef(second->m_objectiveTarget, static_cast<CEntity*>(&player));
    for (int32_t frame = 0; frame < 400 && !second->m_pedFlags.stayPut; ++frame) {
        second->TakeCoverNearTarget();
        RunFrames(1);
    }
    EXPECT_TRUE(second->m_pedFlags.stayPut);
    EXPECT_LT(Distance2D(second->GetPosition(), spotA + car->m_matrix.up * 0.5f), 1.3f) << "the next row";
    EXPECT_EQ(car->m_pedsInCover, 2);
    CWorld::Remove(second);
    delete second;
    EXPECT_EQ(car->m_pedsInCover, 1) << "a ped that goes leaves its place";

    // Out of cover once its time is up; the count goes down and it waits before trying again.
    RunFrames(400);
    EXPECT_FALSE(first.TakeCoverNearTarget());
    EXPECT_FALSE(first.m_pedFlags.stayPut);
    EXPECT_EQ(car->m_pedsInCover, 0);
    EXPECT_FALSE(first.TakeCoverNearTarget()) << "not before its next attempt";

    RunFrames(1600);  // past the next attempt
    car->m_moveSpeed = CVector(0.05f, 0.0f, 0.0f);
    EXPECT_FALSE(first.TakeCoverNearTarget()) << "a moving car is no cover";
    EXPECT_FALSE(first.m_pedFlags.holdFire);
}

class GangCarsOnTheStreet : public SampleWorldPedTest
{
protected:
    GangCarsOnTheStreet() : SampleWorldPedTest(true) {}
};

// A player who hurts a ped from his car sets the cars nearby that a ped of the victim's type
// drives alone chasing him; other drivers' cars, and one already on its way, carry on.
TEST_F(GangCarsOnTheStreet, ThePlayerInACarIsChasedByTheVictimsGangsCars)
{
    CPlayerPed& player = PlacePlayer(0, kStreetX + 3.0f, -20.0f);
    CAutomobile& ride = PlaceCar(kStreetX, -20.0f, VEHICLE_STATUS_PLAYER);
    player.PutIntoVehicle(&ride, 0);
    ASSERT_TRUE(player.m_inVehicle);
    CCivilianPed& victim = PlaceWalker(kStreetX + 4.0f, -10.0f, 0.0f, PEDTYPE_CIVFEMALE);

    struct Car {
        float y;
        ePedType driverType;
        uint8_t status;
        bool chases;
    } cars[] = {
        {0.0f, PEDTYPE_CIVFEMALE, VEHICLE_STATUS_AI_HIT, true},
        {8.0f, PEDTYPE_CIVMALE, VEHICLE_STATUS_AI_HIT, false},  // another type's
        {16.0f, PEDTYPE_CIVFEMALE, VEHICLE_STATUS_AI, false},   // on its own way
    };
    std::vector<CAutomobile*> made;
    for (const Car& c : cars) {
        CAutomobile& car = PlaceCar(kStreetX, c.y, c.status);
        CCivilianPed& driver = PlaceWalker(kStreetX + 3.0f, c.y, 0.0f, c.driverType);
        driver.PutIntoVehicle(&car, 0);
        car.SetStatus(c.status);
        car.m_ai.mission = 0;
        car.m_ai.cruiseSpeed = 10;
        made.push_back(&car);
    }
    victim.AlertGroupToAttacker(&player);
    const float top = made[0]->m_handling->m_transmission.m_topGearVelocity;
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(made[i]->m_ai.mission, cars[i].chases ? 2 : 0);
        EXPECT_EQ(made[i]->m_ai.cruiseSpeed, cars[i].chases ? static_cast<uint8_t>(0.8f * 60.0f * top) : 10);
        EXPECT_EQ(made[i]->GetStatus(), cars[i].status);
    }
}
