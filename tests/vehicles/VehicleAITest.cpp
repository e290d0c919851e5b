// The vehicle AI: missions and temporary actions over frames, destinations, the loaded
// model classes, recent vehicles, counts, the car generators' burst and pool relief.

#include <gtest/gtest.h>

#include <vector>

#include "src/camera/Camera.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleAI.h"
#include "src/world/World.h"
#include "src/world/Zones.h"

namespace {

// The clock the tests turn by hand. SetUp gives AINow to CTimer as its time source, so game time
// moves by exactly what a test adds here and the results don't depend on how fast the test runs.
double gAINowMs = 0.0;
double AINow() { return gAINowMs; }

// Gives each test new pools, model infos and AI state with the clock at 5000 ms. Vehicles made
// through Make belong to the fixture, which deletes them at the end, so a test that deletes one,
// or lets the AI delete one, must first take it out of made.
class VehicleAI : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPools::Initialise();
        CModelInfo::Initialise();
        gAINowMs = 5000.0;
        CTimer::SetTimeSource(AINow);
        CTimer::Initialise();
        CTimer::Update();
        InitialiseVehicleAI();
        VehicleAI_InstallGame(true);
        // Taken once the pool is ready. TearDown expects the same number again, which catches a
        // vehicle that neither the test nor the fixture deleted.
        usedBefore = CPools::GetVehiclePool()->GetUsedCount();
    }
    void TearDown() override
    {
        // The vehicles go before the count is compared and before the AI is taken out and
        // initialised again.
        for (CVehicle* vehicle : made)
            delete vehicle;
        EXPECT_EQ(CPools::GetVehiclePool()->GetUsedCount(), usedBefore) << "a test left vehicles behind";
        VehicleAI_InstallGame(false);
        InitialiseVehicleAI();
        // These globals outlive the fixture, so what one test leaves in them would reach the next.
        CarGenerators_ImmediateSpawnCount = 0;
        CAttributeZones::ms_playerAttributes = 0;
        CVehicle::ms_lawEnforcerCount = 0;
        CTimer::SetTimeSource(nullptr);
        CModelInfo::Initialise();
    }
    CVehicle* Make(uint8_t createdBy = 1, uint8_t status = VEHICLE_STATUS_AI)
    {
        CVehicle* vehicle = new CVehicle(createdBy);
        // A null result is passed back but not recorded, so made holds only real vehicles.
        if (vehicle) {
            vehicle->SetStatus(status);
            made.push_back(vehicle);
        }
        return vehicle;
    }
    // One frame of ms of game time.
    static void Frame(double ms)
    {
        // The clock moves before the update, so the timer sees the ms as passed in this very
        // frame.
        gAINowMs += ms;
        CTimer::Update();
    }

    std::vector<CVehicle*> made;
    int32_t usedBefore = 0;
};

TEST_F(VehicleAI, CruisingMissionsResetToCruiseOrStopInAttributeZones)
{
    // Attributes 0 must end in mission 1 and attributes 0x10 in mission 0, for each of the five
    // missions. Driving mode and siren start at non-zero values, so the zeros checked below can
    // only come from the update.
    for (const int attributes : {0, 0x10})
        for (const uint8_t mission : {2, 4, 21, 24, 26}) {
            CAttributeZones::ms_playerAttributes = attributes;
            CVehicle* v = Make();
            v->m_ai.mission = mission;
            v->m_ai.drivingMode = 2;
            v->m_sirenOn = 1;
            UpdateVehicleAI(v);
            EXPECT_EQ(v->m_ai.mission, attributes ? 0 : 1) << int(mission);
            EXPECT_EQ(v->m_ai.drivingMode, 0) << int(mission);
            EXPECT_EQ(v->m_sirenOn, 0) << int(mission);
        }
}

TEST_F(VehicleAI, AnAbandonedOrWreckedVehicleLosesItsMissionAndCruiseSpeed)
{
    // Mission 8 and speed 20 are the values a vehicle on its way to a destination has, so the
    // update has something to clear.
    for (const uint8_t status : {VEHICLE_STATUS_ABANDONED, VEHICLE_STATUS_WRECKED}) {
        CVehicle* v = Make(1, status);
        v->m_ai.mission = 8;
        v->m_ai.cruiseSpeed = 20;
        UpdateVehicleAI(v);
        EXPECT_EQ(v->m_ai.mission, 0);
        EXPECT_EQ(v->m_ai.cruiseSpeed, 0);
    }
    // A player's car is no AI's: its mission stays.
    CVehicle* player = Make(1, VEHICLE_STATUS_PLAYER);
    player->m_ai.mission = 8;
    UpdateVehicleAI(player);
    EXPECT_EQ(player->m_ai.mission, 8);
}

TEST_F(VehicleAI, ADestinationIsReachedThenLetGo)
{
    CVehicle* v = Make(3, VEHICLE_STATUS_AI);
    v->m_ai.mission = 1;
    // The result is the distance still to go. The vehicle stands at the origin, so 30 and 40 give
    // the square root of 900 + 1600, which is 50.
    EXPECT_FLOAT_EQ(SetVehicleDestination(v, CVector(30, 40, 0)), 50.0f);
    EXPECT_EQ(v->m_ai.mission, 8);
    EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_AI_HIT);
    EXPECT_EQ(v->m_ai.cruiseSpeed, 20);
    EXPECT_EQ(v->m_ai.drivingMode, 2);
    // Within 2 of the destination it stays; further it moves.
    SetVehicleDestination(v, CVector(31.5f, 40, 0));
    EXPECT_FLOAT_EQ(v->m_ai.destination.x, 30.0f);
    SetVehicleDestination(v, CVector(32.5f, 40, 0));
    EXPECT_FLOAT_EQ(v->m_ai.destination.x, 32.5f);

    // Arrival: inside the arrival distance mission 9, then within 3 the vehicle stops
    // and drops the leave-at-destination mark.
    SetVehicleDestinationAndStop(v, CVector(32.5f, 40, 0));
    EXPECT_TRUE(v->GetFlag(VEHICLE_FLAG_LEAVE_AT_DESTINATION));
    EXPECT_EQ(v->m_ai.cruiseSpeed, 10);
    v->m_ai.arriveDistance = 10;
    // From y 32 to 40 is 8, inside the arrival distance of 10 but not within 3, so the mission
    // turns to 9 and the vehicle isn't stopped yet. At y 38 only 2 are left and it stops.
    v->SetPosition(CVector(32.5f, 32, 0));
    UpdateVehicleAI(v);
    EXPECT_EQ(v->m_ai.mission, 9);
    v->SetPosition(CVector(32.5f, 38, 0));
    UpdateVehicleAI(v);
    EXPECT_EQ(v->m_ai.mission, 0);
    EXPECT_FALSE(v->GetFlag(VEHICLE_FLAG_LEAVE_AT_DESTINATION));
}

// Slow and colliding without a break: after 2000 ms the vehicle backs off, 750 ms while
// cruising, 1500 ms on a mission.
TEST_F(VehicleAI, AVehicleStuckAgainstAWallBacksOff)
{
    for (const uint8_t mission : {1, 8}) {
        CVehicle* v = Make(3, VEHICLE_STATUS_AI_HIT);
        v->InitTimers();
        // Read after InitTimers and before the first frame, so the 2000 ms are counted from here.
        const uint32_t start = CTimer::GetTimeInMilliseconds();
        v->m_ai.mission = mission;
        v->m_ai.drivingMode = 2;
        v->m_ai.cruiseSpeed = 20;
        v->m_ai.destination = CVector(500, 500, 0);
        uint32_t backedOffAt = 0;
        // 120 frames of 20 ms are 2400 ms, enough to pass the 2000 ms limit. The loop ends in the
        // frame the action begins, so backedOffAt is the time the end time was worked out from.
        for (int frame = 0; frame < 120 && v->m_ai.tempAction == 0; frame++) {
            Frame(20);
            // Renewed each frame before the update, so the collision has no break that would start
            // the wait again.
            v->m_lastCollisionTime = CTimer::GetTimeInMilliseconds();
            UpdateVehicleAI(v);
            if (v->m_ai.tempAction)
                backedOffAt = CTimer::GetTimeInMilliseconds();
        }
        ASSERT_EQ(v->m_ai.tempAction, 2) << int(mission);
        // The limit must be passed, not just met, and the action may come at most two frames of 20
        // ms after it.
        EXPECT_GT(backedOffAt, start + 2000u);
        EXPECT_LE(backedOffAt, start + 2040u);
        EXPECT_EQ(v->m_ai.tempActionEndTime, backedOffAt + (mission == 1 ? 750u : 1500u)) << int(mission);
    }
    // Ambient traffic cruising calmly is left alone.
    CVehicle* calm = Make(1, VEHICLE_STATUS_AI_HIT);
    calm->InitTimers();
    calm->m_ai.cruiseSpeed = 20;
    // 150 frames are 3000 ms, well beyond the 2000 ms after which the vehicles above backed off,
    // and the collisions are just as unbroken.
    for (int frame = 0; frame < 150; frame++) {
        Frame(20);
        calm->m_lastCollisionTime = CTimer::GetTimeInMilliseconds();
        UpdateVehicleAI(calm);
    }
    EXPECT_EQ(calm->m_ai.tempAction, 0);
}

TEST_F(VehicleAI, TheSpeedFactorStepsTowardsItsKindsTarget)
{
    CVehicle* v = Make();
    v->m_ai.mission = 1;
    v->m_ai.speedFactorKind = 2;
    v->m_ai.speedFactor = 1.0f;
    Frame(20);  // one step of 1.0
    UpdateVehicleAI(v);
    EXPECT_NEAR(v->m_ai.speedFactor, 1.01f, 1e-5f);
    // The step is 0.01, so 1.995 would become 2.005. The factor stops at the target of kind 2
    // instead of swinging past it.
    v->m_ai.speedFactor = 1.995f;
    UpdateVehicleAI(v);
    EXPECT_FLOAT_EQ(v->m_ai.speedFactor, 2.0f);
    EXPECT_FLOAT_EQ(GetSpeedFactorForKind(1), 1.5f);
    EXPECT_FLOAT_EQ(GetSpeedFactorForKind(7), 1.0f);
}

TEST_F(VehicleAI, LoadedClassesKeepCumulativeWeights)
{
    AddModelToLoadedGroup(400, 3, 10);
    AddModelToLoadedGroup(401, 3, 30);
    AddModelToLoadedGroup(402, 3, 60);
    const CLoadedCarGroup& g = gVehicleAI.loaded[3];
    ASSERT_EQ(g.count, 3);
    // Each entry holds its own weight plus all before it: 10, then 10 + 30 = 40, then 40 + 60 =
    // 100. The last one is thus the total of the class.
    EXPECT_EQ(g.cumulativeWeights[0], 10);
    EXPECT_EQ(g.cumulativeWeights[1], 40);
    EXPECT_EQ(g.cumulativeWeights[2], 100);
    // The choice is drawn by chance, so only its range can be checked. Each call also counts as a
    // request, hence the 50 below.
    for (int i = 0; i < 50; i++) {
        const int32_t model = ChooseModelFromLoadedGroup(3);
        EXPECT_TRUE(model >= 400 && model <= 402) << model;
    }
    EXPECT_EQ(g.requests, 50);
    // Taking out the middle model closes the gap: 402 moves to slot 1, the freed slot becomes -1,
    // and the weight 30 leaves the sums behind it, 100 - 30 = 70.
    RemoveModelFromLoadedGroup(401, 3);
    ASSERT_EQ(g.count, 2);
    EXPECT_EQ(g.models[0], 400);
    EXPECT_EQ(g.models[1], 402);
    EXPECT_EQ(g.models[2], -1);
    EXPECT_EQ(g.cumulativeWeights[0], 10);
    EXPECT_EQ(g.cumulativeWeights[1], 70);
    // An empty class, or one outside the table: no model.
    EXPECT_EQ(ChooseModelFromLoadedGroup(4), -1);
    EXPECT_EQ(ChooseModelFromLoadedGroup(11), -1);
    // Removing what is not there still counts down, never below 0.
    RemoveModelFromLoadedGroup(999, 4);
    EXPECT_EQ(gVehicleAI.loaded[4].count, 0);
}

TEST_F(VehicleAI, CategoriesFollowTheZonesThresholds)
{
    CZoneInfo zone{};
    // Value 1 at 1000: every draw is category 0; all at 0: category 8.
    zone.values[1] = 1000;
    // Repeated because the category is a random draw, and a single right answer could be luck.
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(ChooseVehicleCategory(zone), 0);
    zone.values[1] = 0;
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(ChooseVehicleCategory(zone), 8);
    // No model loaded anywhere: ten draws and no model.
    int32_t vehicleClass = -1;
    EXPECT_EQ(ChooseLoadedCarModel(zone, &vehicleClass), -1);
}

TEST_F(VehicleAI, TheTwoRecentVehiclesAreKeptNewestFirst)
{
    CVehicle* a = Make();
    CVehicle* b = Make();
    CVehicle* c = Make();
    // Set by hand so that the entries get the times 1000, 2000 and 3000. The oldest time decides
    // which of the two slots is given up.
    CTimer::SetTimeInMilliseconds(1000);
    RememberRecentVehicle(a);
    CTimer::SetTimeInMilliseconds(2000);
    RememberRecentVehicle(b);
    CTimer::SetTimeInMilliseconds(3000);
    RememberRecentVehicle(c);  // replaces a, used at 1000
    EXPECT_EQ(gVehicleAI.recent[0], c);
    EXPECT_EQ(gVehicleAI.recent[1], b);
    RememberRecentVehicle(b);  // already there: only its time
    EXPECT_EQ(gVehicleAI.recentTime[1], 3000u);
    // Only the slot of b is emptied. The entry of c stays until the whole list is cleared.
    ForgetRecentVehicle(b);
    EXPECT_EQ(gVehicleAI.recent[1], nullptr);
    ClearRecentVehicles();
    EXPECT_EQ(gVehicleAI.recent[0], nullptr);
}

TEST_F(VehicleAI, CountsFollowConstructionAndNeverGoBelowZero)
{
    CVehicle* ambient = Make(1);
    CVehicle* mission = Make(2);
    // Nothing but the constructor has run so far: creator 1 went into the ambient count and
    // creator 2 into creatorCounts[0].
    EXPECT_EQ(gVehicleAI.ambientCount, 1);
    EXPECT_EQ(gVehicleAI.creatorCounts[0], 1);
    // True counts the vehicle out. The first call brings 1 down to 0 and the second must leave it
    // there.
    UpdateVehicleTypeCounts(mission, true);
    UpdateVehicleTypeCounts(mission, true);
    EXPECT_EQ(gVehicleAI.creatorCounts[0], 0);
    // Taken out of the list first, as TearDown would otherwise delete it a second time.
    std::erase(made, ambient);
    delete ambient;
    EXPECT_EQ(gVehicleAI.ambientCount, 0);
}

TEST_F(VehicleAI, FewCarsStartTheCarGeneratorsBurstOnce)
{
    // The first call starts nothing and the second sets the burst of 20. The third finds the count
    // at 0 again, yet must not start another.
    BoostCarGeneratorsIfFewCars();
    EXPECT_EQ(CarGenerators_ImmediateSpawnCount, 0);
    BoostCarGeneratorsIfFewCars();
    EXPECT_EQ(CarGenerators_ImmediateSpawnCount, 20);
    CarGenerators_ImmediateSpawnCount = 0;
    BoostCarGeneratorsIfFewCars();
    EXPECT_EQ(CarGenerators_ImmediateSpawnCount, 0);
}

// With fewer than 8 slots free, one frame in eight drops the deletable vehicle nearest
// the camera that is neither recent nor marked to stay.
TEST_F(VehicleAI, AFullPoolGivesUpTheVehicleNearestTheCamera)
{
    const CVector cameraBefore = gCamera.matrix.position;
    gCamera.matrix.position = CVector(0, 0, 0);
    CVehiclePool* pool = CPools::GetVehiclePool();
    // Stops with 7 slots free, just under the limit of 8. The fillers stand far off, so the three
    // vehicles placed below are the ones near the camera.
    while (pool->GetSize() - pool->GetUsedCount() > 7) {
        CVehicle* v = Make(1);
        v->SetPosition(CVector(1000, 1000, 0));
    }
    CVehicle* recent = made[0];
    CVehicle* kept = made[1];
    CVehicle* nearest = made[2];
    recent->SetPosition(CVector(1, 0, 0));
    kept->SetPosition(CVector(2, 0, 0));
    kept->SetFlag(VEHICLE_FLAG_KEEP_IN_FULL_POOL, true);
    nearest->SetPosition(CVector(3, 0, 0));
    RememberRecentVehicle(recent);
    const int32_t used = pool->GetUsedCount();
    // The AI is about to delete this one itself, so the fixture must no longer own it.
    std::erase(made, nearest);
    int removedFrames = 0;
    // Eight frames in a row hit each value of the frame counter's low three bits once, so exactly
    // one of them, the one with value 3, may remove a vehicle.
    for (int frame = 0; frame < 8; frame++) {
        Frame(20);
        const int32_t before = pool->GetUsedCount();
        RemoveVehicleNearCameraIfPoolFull();
        if (pool->GetUsedCount() != before) {
            removedFrames++;
            EXPECT_EQ(CTimer::GetFrameCounter() & 7, 3u);
        }
    }
    EXPECT_EQ(removedFrames, 1);
    EXPECT_EQ(pool->GetUsedCount(), used - 1);
    EXPECT_NE(pool->GetJustIndex(recent), -1);
    EXPECT_NE(pool->GetJustIndex(kept), -1);
    gCamera.matrix.position = cameraBefore;
}

// A vehicle the net game's pool holds (it has a server id) is never given up, however
// near the camera: the pool would go on using it. The nearest one without an id goes.
TEST_F(VehicleAI, AFullPoolNeverGivesUpAServerVehicle)
{
    const CVector cameraBefore = gCamera.matrix.position;
    gCamera.matrix.position = CVector(0, 0, 0);
    CVehiclePool* pool = CPools::GetVehiclePool();
    while (pool->GetSize() - pool->GetUsedCount() > 7) {
        CVehicle* v = Make(1);
        v->SetPosition(CVector(1000, 1000, 0));
        // Make has already added the vehicle, so size - 1 is its index and the ids count up from
        // 0. An id of -1 means the vehicle has none.
        v->m_netVehicleId = static_cast<int16_t>(made.size() - 1);
    }
    CVehicle* server = made[0];
    CVehicle* local = made[1];
    server->SetPosition(CVector(1, 0, 0));
    local->SetPosition(CVector(5, 0, 0));
    local->m_netVehicleId = -1;
    std::erase(made, local);
    // Sixteen frames hold two in which a removal is due. The local car must be gone by then,
    // although the server's car stands nearer, at 1 against 5.
    for (int frame = 0; frame < 16; frame++) {
        Frame(20);
        RemoveVehicleNearCameraIfPoolFull();
    }
    EXPECT_NE(pool->GetJustIndex(server), -1);
    EXPECT_EQ(pool->GetJustIndex(local), -1);
    // Only server vehicles left: none goes.
    const int32_t used = pool->GetUsedCount();
    for (int frame = 0; frame < 16; frame++) {
        Frame(20);
        RemoveVehicleNearCameraIfPoolFull();
    }
    EXPECT_EQ(pool->GetUsedCount(), used);
    EXPECT_NE(pool->GetJustIndex(server), -1);
    gCamera.matrix.position = cameraBefore;
}

}  // namespace
