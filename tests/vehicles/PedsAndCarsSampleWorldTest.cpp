// Peds and the sample world's sedan on the street: a car sliding sideways at the player's
// back makes it step off; a ped set on killing someone by any means chases in its car,
// gets out near its target, and far from it on foot gets a car made out of sight; a car
// thief takes a parked car nothing lies on. A passenger boards the sample coach.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "src/core/PathNodeGame.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedUsePoint.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/VehicleAI.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "tests/support/FlatDistance.h"
#include "tests/support/SampleWorldPedTest.h"

namespace {

constexpr float kCarsStreetX = SampleWorldPedTest::kStreetX;
constexpr float kCarsPi = 3.14159265f;

}  // namespace

class PedsAndCarsOnTheStreet : public SampleWorldPedTest
{
protected:
    PedsAndCarsOnTheStreet() : SampleWorldPedTest(true, true) {}

    // The parked sedan and the local player beside it, both settled.
    CAutomobile& CarWithPlayerAt(float x, float y, float heading)
    {
        CAutomobile& car = PlaceCar(kCarsStreetX, 0.0f, VEHICLE_STATUS_ABANDONED);
        Step({}, 50);
        PlacePlayer(0, x, y, heading);
        Step({}, 5);
        return car;
    }

    // What the physics leaves on the player when the car's body meets it.
    static void StruckBy(CPed& ped, CAutomobile& car, float impulse)
    {
        CPhysical& body = ped;
        body.m_damageEntity = &car;
        body.m_damageImpulse = impulse;
        body.m_damageNormal = CVector(1.0f, 0.0f, 0.0f);
    }
};

TEST_F(PedsAndCarsOnTheStreet, ACarSlidingSidewaysAtThePlayersBackMakesItStepOff)
{
    struct Case {
        const char* what;
        bool atTheEnd;     // off the car's front instead of beside its right side
        float heading;     // -pi/2 faces +x, away from the car's right side
        CVector speed;     // the car's: x across towards the player, y along
        int32_t state;     // the player's after the contact
    };
    const Case cases[] = {
        {"sliding at its back", false, -kCarsPi / 2.0f, CVector(0.05f, 0.09f, 0.0f), PED_STATE_STEP_AWAY},
        {"sliding at it while it faces the car", false, kCarsPi / 2.0f, CVector(0.05f, 0.09f, 0.0f), PED_STATE_IDLE},
        {"driving past along it", false, -kCarsPi / 2.0f, CVector(0.05f, 0.2f, 0.0f), PED_STATE_IDLE},
        {"off the car's end", true, -kCarsPi / 2.0f, CVector(0.05f, 0.09f, 0.0f), PED_STATE_IDLE},
        {"sliding fast: struck down", false, -kCarsPi / 2.0f, CVector(0.2f, 0.05f, 0.0f), PED_STATE_FALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(DeletePlaced());
        const CColModel* body = nullptr;
        {
            // Where the car will stand: its box from the model.
            CAutomobile& probe = PlaceCar(kCarsStreetX, 0.0f, VEHICLE_STATUS_ABANDONED);
            body = probe.GetColModel();
            ASSERT_NE(body, nullptr);
            RemovePlaced(&probe);
        }
        const float x = c.atTheEnd ? kCarsStreetX : kCarsStreetX + body->boundingBox.max.x + 0.4f;
        const float y = c.atTheEnd ? body->boundingBox.max.y + 0.4f : 0.0f;
        CAutomobile& car = CarWithPlayerAt(x, y, c.heading);
        CPlayerPed& player = *CPlayerInfo::Players[0].ped;
        ASSERT_EQ(player.m_state, PED_STATE_IDLE);
        ASSERT_TRUE(player.CanAct());
        const float headingBefore = player.m_heading;
        car.m_moveSpeed = c.speed;
        StruckBy(player, car, 4.0f);
        player.ProcessCollisionResponse();
        EXPECT_EQ(player.m_state, c.state);
        if (c.state == PED_STATE_STEP_AWAY) {
            // Off the car's path: across its way of travel, away from it.
            const CVector facing(-std::sin(player.m_heading), std::cos(player.m_heading), 0.0f);
            EXPECT_NEAR(facing.x * c.speed.x + facing.y * c.speed.y, 0.0f, 1e-3f) << "across the car's travel";
            EXPECT_NE(player.m_heading, headingBefore);
        }
    }
}

TEST_F(PedsAndCarsOnTheStreet, AKillerInItsCarChasesAFarTargetAndGetsOutNearIt)
{
    CAutomobile& car = PlaceCar(kCarsStreetX, 0.0f, VEHICLE_STATUS_ABANDONED);
    CAutomobile& targetCar = PlaceCar(kCarsStreetX, 12.0f, VEHICLE_STATUS_ABANDONED);
    Step({}, 50);
    CPlayerPed& target = PlacePlayer(0, kCarsStreetX + 4.0f, -40.0f);
    CCivilianPed& killer = PlaceWalker(kCarsStreetX - 4.0f, 0.0f);
    Step({}, 5);
    killer.PutIntoVehicle(&car, 0);
    ASSERT_TRUE(killer.m_inVehicle);
    ASSERT_EQ(car.m_driver, &killer);
    killer.m_state = PED_STATE_DRIVING;
    // Seated and set on killing the target.
    killer.m_objective = 9;
    killer.SetRef(killer.m_objectiveTarget, static_cast<CEntity*>(&target));

    // 40 away: the car gives chase at four fifths of its top speed.
    killer.ProcessObjective();
    EXPECT_EQ(car.GetStatus(), VEHICLE_STATUS_AI_HIT);
    EXPECT_EQ(car.m_ai.mission, 2);
    EXPECT_EQ(car.m_ai.drivingMode, 2);
    ASSERT_NE(car.m_handling, nullptr);
    EXPECT_EQ(car.m_ai.cruiseSpeed,
              static_cast<uint8_t>(car.m_handling->m_transmission.m_maxVelocity * 60.0f * 0.8f));
    EXPECT_EQ(killer.m_objective, 9);

    // Near a target that sits in a car too fast to leave: it stays at the wheel.
    target.PutIntoVehicle(&targetCar, 0);
    ASSERT_TRUE(target.m_inVehicle);
    targetCar.m_moveSpeed = CVector(0.0f, 0.3f, 0.0f);
    car.m_ai.drivingMode = 0;
    killer.ProcessObjective();
    EXPECT_EQ(killer.m_objective, 9);
    EXPECT_EQ(car.m_ai.drivingMode, 0) << "near and standing: no chase";

    // The target's car stops: the killer gets out to go on on foot.
    targetCar.m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    targetCar.m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(targetCar.IsSlowEnoughToExit(false));
    car.m_ai.cruiseSpeed = 20;
    killer.ProcessObjective();
    EXPECT_EQ(killer.m_objective, 16);
    EXPECT_EQ(car.m_ai.cruiseSpeed, 0);
    target.LeaveVehicleAt(target.GetPosition().x, target.GetPosition().y, -100.0f);
    killer.LeaveVehicleAt(killer.GetPosition().x, killer.GetPosition().y, -100.0f);
}

TEST_F(PedsAndCarsOnTheStreet, AKillerFarFromItsTargetWithNoCarNearGetsOneMadeOutOfSight)
{
    // The sedan is the one model every class of the vehicle AI's loaded groups offers; the
    // AI's state and the world's hooks are put back however the test ends.
    struct Kept {
        std::unique_ptr<CVehicleAIState> ai = std::make_unique<CVehicleAIState>(gVehicleAI);
        CWorld::ProcessHooks hooks = CWorld::ms_processHooks;
        ~Kept()
        {
            gVehicleAI = *ai;
            CWorld::ms_processHooks = hooks;
        }
    } kept;
    for (int32_t k = 0; k < kVehicleAIClasses; ++k) {
        gVehicleAI.loaded[k].count = 0;
        AddModelToLoadedGroup(kSampleWorldCarId, k, 10);
    }
    // A node of the street's road near the middle of the town's block.
    int32_t street = -1;
    for (int32_t i = 0; i < ThePaths.GraphCount(PATH_GRAPH_ROADS); ++i) {
        const CVector p = ThePaths.m_nodes[i].GetPlainPosition();
        if (std::fabs(p.x - kCarsStreetX) < 3.0f && std::fabs(p.y) < 40.0f &&
            (street < 0 || p.x > ThePaths.m_nodes[street].GetPlainPosition().x))
            street = i;
    }
    ASSERT_GE(street, 0);
    const CVector streetNode = ThePaths.m_nodes[street].GetPlainPosition();
    CPlayerPed& target = PlacePlayer(0, kCarsStreetX, streetNode.y - 60.0f);
    // On the pavement 12 across from the node: it is the nearest, and nobody is within 10 of it.
    CCivilianPed& killer = PlaceWalker(streetNode.x + 12.0f, streetNode.y);
    Step({}, 5);
    killer.SetObjective(9, &target);
    ASSERT_EQ(killer.m_objective, 9);

    // In view: nothing is made that frame.
    killer.ProcessObjective();
    EXPECT_EQ(killer.m_objective, 9);
    EXPECT_EQ(killer.m_vehicle, nullptr);

    CWorld::ms_processHooks.isOnScreen = [](CEntity*) { return false; };
    killer.ProcessObjective();
    CWorld::ms_processHooks = kept.hooks;
    CVehicle* made = killer.m_vehicle;
    ASSERT_NE(made, nullptr) << "a car made for the chase";
    EXPECT_EQ(made->m_modelIndex, kSampleWorldCarId);
    EXPECT_EQ(made->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_EQ(made->m_createdBy, 1);
    EXPECT_EQ(killer.m_objective, 18) << "it goes for it";
    EXPECT_EQ(killer.m_objectiveVehicle, made);
    // Four above the nearest road node within 20, facing 200 degrees.
    const int32_t node = ThePaths.FindNearestNode(PATH_GRAPH_ROADS, false, false, false, false, made->GetPosition().x,
                                                  made->GetPosition().y, made->GetPosition().z - 4.0f, 20.0f);
    ASSERT_GE(node, 0);
    const CVector spot = ThePaths.m_nodes[node].GetPlainPosition();
    EXPECT_LT(Distance2D(spot, made->GetPosition()), 0.01f);
    EXPECT_NEAR(made->GetPosition().z, spot.z + 4.0f, 0.01f);
    EXPECT_LE(Distance2D(spot, killer.GetPosition()), 20.0f);
    EXPECT_NEAR(std::atan2(-made->m_matrix.up.x, made->m_matrix.up.y), 3.4906585f - 2.0f * kCarsPi, 1e-3f);

    CWorld::Remove(made);
    delete made;
    EXPECT_EQ(killer.m_vehicle, nullptr);
}

// An AI-driven car drives to what its mission names: a destination it is sent to, the car
// it follows; it closes on it over the frames, steering round to it.
TEST_F(PedsAndCarsOnTheStreet, AnAIDrivenCarClosesOnItsDestinationAndOnTheCarItFollows)
{
    struct Case {
        const char* what;
        uint8_t mission;
        CVector point;     // the destination, or where the followed car stands
        float closerThan;  // where it gets to within the frames
    };
    const Case cases[] = {
        {"to a destination ahead and to its right", 8, CVector(kCarsStreetX + 3.0f, 35.0f, 0.0f), 4.0f},
        {"following a car ahead and to its left", 16, CVector(kCarsStreetX - 3.0f, 30.0f, 0.0f), 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAutomobile& car = PlaceCar(kCarsStreetX, 0.0f, VEHICLE_STATUS_ABANDONED);
        CAutomobile* followed = c.mission == 16 ? &PlaceCar(c.point.x, c.point.y, VEHICLE_STATUS_ABANDONED) : nullptr;
        Step({}, 50);
        CCivilianPed& driver = PlaceWalker(kCarsStreetX - 4.0f, 0.0f);
        driver.PutIntoVehicle(&car, 0);
        ASSERT_EQ(car.m_driver, &driver);
        driver.m_state = PED_STATE_DRIVING;
        car.SetStatus(VEHICLE_STATUS_AI_HIT);
        car.InitTimers();
        if (followed) {
            car.m_ai.mission = c.mission;
            car.m_ai.targetVehicle = followed;
            car.m_ai.cruiseSpeed = 20;
        } else {
            SetVehicleDestination(&car, OnGround(c.point.x, c.point.y));
        }
        const CVector goal = followed ? followed->GetPosition() : OnGround(c.point.x, c.point.y);
        const float start = Distance2D(car.GetPosition(), goal);
        float nearest = start;
        for (int32_t frame = 0; frame < 250 && nearest >= c.closerThan; ++frame) {
            Step({}, 1);
            nearest = std::min(nearest, Distance2D(car.GetPosition(), goal));
        }
        EXPECT_LT(nearest, c.closerThan) << "from " << start;
        // It steered to the goal's side of the street.
        const float side = c.point.x - kCarsStreetX;
        EXPECT_GT((car.GetPosition().x - kCarsStreetX) * side, 0.5f * side * side) << car.GetPosition().x;
        EXPECT_GT(car.m_matrix.at.z, 0.9f) << "on its wheels";
        car.SetStatus(VEHICLE_STATUS_ABANDONED);
        car.m_ai.targetVehicle = nullptr;
        driver.LeaveVehicleAt(driver.GetPosition().x, driver.GetPosition().y, -100.0f);
    }
}

// A car thief beside a parked sedan it wants goes for it; not while another (locked) car
// lies on its roof, the sedan itself still standing and almost stopped.
TEST_F(PedsAndCarsOnTheStreet, ACarThiefGoesForAParkedCarOnlyWhenNothingLiesOnItsRoof)
{
    for (const bool covered : {false, true}) {
        SCOPED_TRACE(covered ? "another car on the roof" : "nothing on the roof");
        CAutomobile& car = PlaceCar(kCarsStreetX, 0.0f, 1);
        Step({}, 50);
        CAutomobile* roof = nullptr;
        if (covered) {
            roof = &PlaceCar(kCarsStreetX, 0.0f, 1);
            roof->SetPosition(car.GetPosition() + CVector(0.0f, 0.0f, 2.5f));
            roof->m_doorLock = CARLOCK_LOCKED;  // not a car to take itself
        }
        CCivilianPed& thief = PlaceWalker(kCarsStreetX + 4.0f, 0.0f, 0.0f, PEDTYPE_CRIMINAL);
        ASSERT_TRUE(thief.m_takesCars);
        thief.m_wantedCarModels[0] = kSampleWorldCarId;
        Step({}, 12);  // the search runs one update in nine
        EXPECT_TRUE(car.IsAlmostStopped());
        if (covered) {
            EXPECT_EQ(thief.m_objective, 0);
            EXPECT_FALSE(thief.m_pedFlags.foundCarToTake);
        } else {
            EXPECT_EQ(thief.m_objective, 18);
            EXPECT_EQ(thief.m_objectiveVehicle, &car);
        }
        DeletePlaced();
    }
}

// The sample world's coach, stopped with a driver: a walker told to ride it goes to the
// front right door, opens it with the coach's animation (the door folds fully open), climbs
// in past the driver to a free seat, and the coach shuts its doors behind it.
TEST_F(PedsAndCarsOnTheStreet, APassengerBoardsTheCoachPastItsDriverAndItsDoorsShut)
{
    CStreaming::RequestModel(kSampleWorldCoachId, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldCoachId));
    CAutomobile& coach = PlaceCar(kCarsStreetX, 0.0f, VEHICLE_STATUS_ABANDONED, kSampleWorldCoachId);
    ASSERT_TRUE(coach.GetFlag(VEHICLE_FLAG_ANY_SEAT));
    Step({}, 50);
    CCivilianPed& driver = PlaceWalker(kCarsStreetX - 4.0f, 0.0f);
    driver.PutIntoVehicle(&coach, 0);
    ASSERT_EQ(coach.m_driver, &driver);
    coach.SetStatus(VEHICLE_STATUS_AI);
    const CVector door = GetVehicleDoorPosition(&coach, kDoorRF);
    CCivilianPed& ped = PlaceWalker(door.x + 1.5f, door.y, kCarsPi / 2.0f);
    Step({}, 5);

    ped.SetObjective(17, &coach);
    bool opened = false, climbed = false, doorOpen = false;
    for (int32_t frame = 0; frame < 500 && !ped.m_inVehicle; ++frame) {
        Step();
        const CAnimBlendAssociation* anim = PedDoor_VehicleAnim(&ped);
        opened = opened || (anim && anim->animId == 209);
        climbed = climbed || (anim && anim->animId == 211);
        doorOpen = doorOpen || coach.IsDoorFullyOpen(3);
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(climbed);
    EXPECT_TRUE(doorOpen);
    ASSERT_TRUE(ped.m_inVehicle);
    EXPECT_EQ(ped.m_vehicleDoor, kDoorRF);
    EXPECT_EQ(coach.m_driver, &driver);
    EXPECT_NE(driver.m_objective, 16) << "the driver stays";
    EXPECT_TRUE(coach.IsPassenger(&ped));

    Step({}, 60);  // the doors' window: 1000 ms begun 500 ms before the last ped was aboard
    EXPECT_TRUE(coach.IsDoorClosed(3));
    ped.LeaveVehicleAt(ped.GetPosition().x, ped.GetPosition().y, -100.0f);
    driver.LeaveVehicleAt(driver.GetPosition().x, driver.GetPosition().y, -100.0f);
}

// The sample ice-cream van stands by the east pavement, its right side (where its customers
// queue) to the footpath, the player at the wheel. While its chimes are off the passers-by
// walk on; with them on, wanderers come over, queue at its side and buy one at a time
// (each stands at the hatch facing the van, in the chat it has with the driver), then go
// on. A customer on its way lets the van go when the chimes stop.
TEST_F(PedsAndCarsOnTheStreet, WanderersBuyAtTheIceCreamVanOneAtATimeWhileItsChimesPlay)
{
    CStreaming::RequestModel(kSampleWorldIceCreamVanId, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldIceCreamVanId));
    constexpr float kVanX = 56.0f, kFootpathX = 61.0f;
    CAutomobile& van = PlaceCar(kVanX, 0.0f, VEHICLE_STATUS_ABANDONED, kSampleWorldIceCreamVanId);
    Step({}, 50);
    CPlayerPed& player = PlacePlayer(0, kVanX - 3.0f, 0.0f);
    player.PutIntoVehicle(&van, 0);
    ASSERT_EQ(van.m_driver, &player);
    player.m_state = PED_STATE_DRIVING;
    van.SetStatus(VEHICLE_STATUS_PLAYER);
    const CVector hatch(kVanX + 1.4f, 0.0f, 0.0f);
    CPedUsePointRegistry* registry = CPedUsePointRegistry::Get();
    // The wanderers walk the footpath graph as in the game.
    struct GamePaths {
        GamePaths() { PathNodes_InstallGameServices(true); }
        ~GamePaths() { PathNodes_InstallGameServices(false); }
    } paths;

    // Two wanderers heading north along the footpath, from just south of the van.
    std::vector<CCivilianPed*> customers = {&PlaceWalker(kFootpathX, -4.0f), &PlaceWalker(kFootpathX, -6.0f)};
    Step({}, 5);
    for (CCivilianPed* ped : customers)
        ASSERT_TRUE(ped->StartWandering(0));
    Step({}, 40);
    for (CCivilianPed* ped : customers)
        EXPECT_EQ(ped->m_attractor, nullptr) << "no chimes, no customers";

    van.m_sirenOn = 1;
    for (int32_t frame = 0; frame < 50; ++frame)
        Step();
    for (size_t i = 0; i < customers.size(); ++i) {
        ASSERT_NE(customers[i]->m_attractor, nullptr) << "customer " << i << " comes over";
        EXPECT_EQ(customers[i]->m_attractor->GetType(), USE_POINT_ICE_CREAM_VAN);
    }
    EXPECT_EQ(registry->GetNumUsePoints(), 1) << "one queue at the van";
    EXPECT_EQ(registry->FindVehicleOfEffect(customers[0]->m_attractor->GetEffect()), &van);

    std::vector<int32_t> servedAt(customers.size(), -1);
    for (int32_t frame = 0; frame < 3000 && registry->GetNumUsePoints() > 0; ++frame) {
        Step();
        int32_t buying = 0;
        for (size_t i = 0; i < customers.size(); ++i) {
            CCivilianPed& ped = *customers[i];
            if (ped.m_waitState != WAIT_PLAY_CHAT)
                continue;
            ++buying;
            if (servedAt[i] < 0) {
                servedAt[i] = frame;
                EXPECT_EQ(ped.m_objective, 54) << "customer " << i;
                EXPECT_LT(Distance2D(ped.GetPosition(), hatch), 0.8f) << "customer " << i << " at the hatch";
                EXPECT_GT(std::sin(ped.m_heading), 0.9f) << "customer " << i << " faces the van";
            }
        }
        ASSERT_LE(buying, 1) << "one at a time, frame " << frame;
    }
    for (size_t i = 0; i < customers.size(); ++i) {
        EXPECT_GE(servedAt[i], 0) << "customer " << i << " bought one";
        EXPECT_EQ(customers[i]->m_attractor, nullptr) << "customer " << i << " went on";
    }
    EXPECT_EQ(registry->GetNumUsePoints(), 0);

    // A third comes over; the chimes stop before it is there: it lets the van go.
    CCivilianPed& late = PlaceWalker(kFootpathX, -8.0f);
    Step({}, 5);
    ASSERT_TRUE(late.StartWandering(0));
    for (int32_t frame = 0; frame < 50 && !late.m_attractor; ++frame)
        Step();
    ASSERT_NE(late.m_attractor, nullptr);
    van.m_sirenOn = 0;
    Step({}, 5);
    EXPECT_EQ(late.m_attractor, nullptr);
    EXPECT_NE(late.m_objective, 53);
    EXPECT_EQ(registry->GetNumUsePoints(), 0);
}

// A driver sent to a point by any means drives its car there up the street, the car kept
// among the recently used; within 20 of the point it stops and gets out, and once out it
// stays (a point that near is not walked to).
TEST_F(PedsAndCarsOnTheStreet, ADriverSentToAPointByAnyMeansDrivesThereAndGetsOutNear)
{
    CAutomobile& car = PlaceCar(kCarsStreetX, 0.0f, VEHICLE_STATUS_ABANDONED);
    Step({}, 50);
    CCivilianPed& driver = PlaceWalker(kCarsStreetX - 4.0f, 0.0f);
    driver.PutIntoVehicle(&car, 0);
    ASSERT_EQ(car.m_driver, &driver);
    driver.m_state = PED_STATE_DRIVING;
    Step({}, 2);  // seated: its entry objective is over
    ASSERT_EQ(driver.m_objective, 0);
    const CVector point = OnGround(kCarsStreetX + 3.0f, 45.0f);

    driver.SetObjective(23, point);
    ASSERT_EQ(driver.m_objective, 23);
    Step({}, 1);
    EXPECT_EQ(car.GetStatus(), VEHICLE_STATUS_AI_HIT) << "the car is driven";
    EXPECT_EQ(car.m_ai.destination.y, point.y) << "to the point";
    EXPECT_NE(std::find(std::begin(gVehicleAI.recent), std::end(gVehicleAI.recent), &car), std::end(gVehicleAI.recent))
        << "remembered as recently used";

    float nearestAtTheWheel = Distance2D(car.GetPosition(), point);
    int32_t frame = 0;
    for (; frame < 600 && driver.m_inVehicle; ++frame) {
        Step();
        if (driver.m_inVehicle && driver.m_objective == 23)
            nearestAtTheWheel = std::min(nearestAtTheWheel, Distance2D(car.GetPosition(), point));
    }
    EXPECT_LT(nearestAtTheWheel, 20.0f) << "it drove up the street";
    EXPECT_GT(nearestAtTheWheel, 10.0f) << "and stopped short of the point";
    EXPECT_FALSE(driver.m_inVehicle) << "it got out, frame " << frame;
    EXPECT_EQ(car.m_ai.cruiseSpeed, 0);
    Step({}, 100);
    EXPECT_FALSE(driver.m_inVehicle) << "out it stays";
    EXPECT_LT(Distance2D(driver.GetPosition(), point), 30.0f);
}
