// Peds in a 50 Hz fixed-step world: a floor of two triangles at z = 0 and walls of
// boxes. Each frame the clock advances 20 ms and the world runs its process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "src/core/PathNodeGame.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/peds/PedStats.h"
#include "src/vehicles/Buoyancy.h"
#include "src/world/Building.h"
#include "src/world/PathNodes.h"
#include "src/world/Zones.h"
#include "tests/peds/PedTestSupport.h"
#include "tests/support/FlatFloor.h"

namespace {

double gSimulationClockMs = 0.0;
double SimulationClock() { return gSimulationClockMs; }

}  // namespace

class PedSimulation : public PedWorld
{
protected:
    static constexpr int32_t kFloorModel = 901;
    static constexpr int32_t kWallModel = 902;

    PedSimulation()
    {
        CWorld::Initialise();
        gSimulationClockMs = 0.0;
        CTimer::SetTimeSource(SimulationClock);
        CTimer::Initialise();
        CTimer::SetTimeInMilliseconds(100000);
        randomBefore = GetRandomNumberState();
        ThePaths.Init();

        Use(kFloorModel, ground.col);

        // A wall 0.2 thick along y, 20 long and 4 high, standing on the floor.
        wallBox.Set(CVector(-0.1f, -10, 0), CVector(0.1f, 10, 4), 0, 0);
        wallCol.ownsArrays = false;
        wallCol.boxes = &wallBox;
        wallCol.numBoxes = 1;
        wallCol.boundingBox.min = wallBox.min;
        wallCol.boundingBox.max = wallBox.max;
        wallCol.boundingSphere.center = CVector(0, 0, 2);
        wallCol.boundingSphere.radius = 10.3f;
        Use(kWallModel, wallCol);
    }

    ~PedSimulation() override
    {
        ClearWorld();
        for (int32_t id : {kFloorModel, kWallModel})
            CModelInfo::GetModelInfo(id)->m_colModel = nullptr;
        ground.col.RemoveTrianglePlanes();
        CWorld::Initialise();
        CTimer::SetTimeSource(nullptr);
        CTimer::Initialise();
        SetRandomNumberState(randomBefore);
        PathNodes_InstallGameServices(false);
        ThePaths.Init();
    }

    // Takes every ped and building out of the world, for the next case of a table.
    void ClearWorld()
    {
        while (!peds.empty())
            RemovePed(*peds.back());
        for (CBuilding* building : buildings) {
            CWorld::Remove(building);
            delete building;
        }
        buildings.clear();
    }

    void RemovePed(CPed& ped)
    {
        CWorld::Remove(&ped);
        peds.erase(std::find(peds.begin(), peds.end(), &ped));
        delete &ped;
    }

    CBuilding& AddBuilding(int32_t modelIndex, const CVector& position)
    {
        CBuilding* building = new CBuilding;
        building->SetType(ENTITY_TYPE_BUILDING);
        building->SetModelIndexNoCreate(modelIndex);
        building->SetPosition(position);
        CWorld::Add(building);
        buildings.push_back(building);
        return *building;
    }

    // Walking or running ahead on its own: out of the idle state, which holds a civilian still.
    static void SetGoing(CCivilianPed& ped, int32_t moveState)
    {
        ped.m_state = PED_STATE_NONE;
        ped.SetMoveState(moveState);
    }

    // A civilian in the world, using collision, facing `heading`.
    CCivilianPed& AddPed(const CVector& position, float heading = 0.0f)
    {
        CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, position.x, position.y);
        EXPECT_NE(ped, nullptr);
        ped->SetPosition(position);
        ped->m_heading = ped->m_targetHeading = heading;
        ped->m_matrix.SetRotateZOnly(heading);
        ped->m_flags.usesCollision = 1;
        CWorld::Add(ped);
        peds.push_back(ped);
        return *ped;
    }

    void Step(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            gSimulationClockMs += 20.0;
            CTimer::Update();
            CWorld::Process();
        }
    }

    void SetFloorSurface(uint8_t surface)
    {
        for (CColTriangle& t : ground.triangles)
            t.surface = surface;
    }

    std::vector<CPed*> peds;
    std::vector<CBuilding*> buildings;
    uint64_t randomBefore = 0;

private:
    static void Use(int32_t id, CColModel& model)
    {
        CSimpleModelInfo* info = CModelInfo::AddSimpleModel(id);
        info->m_colModel = &model;
        info->m_bOwnsColModel = false;
    }

    FlatFloor ground{20.0f};
    CColModel wallCol;
    CColBox wallBox;
};

TEST_F(PedSimulation, DroppedPedLandsOnTheFloorAndStands)
{
    CBuilding& floor = AddBuilding(kFloorModel, CVector(0, 0, 0));
    CCivilianPed& ped = AddPed(CVector(2, 3, 6));
    Step(150);
    EXPECT_TRUE(ped.m_pedFlags.standing);
    EXPECT_NEAR(ped.GetPosition().z, 1.04f, 0.05f);
    EXPECT_NEAR(ped.GetPosition().x, 2.0f, 0.01f);
    EXPECT_NEAR(ped.GetPosition().y, 3.0f, 0.01f);
    EXPECT_EQ(ped.m_lastGroundEntity, &floor);
    EXPECT_EQ(ped.m_groundEntity, nullptr);  // a building is ground, not a carrier
}

// A fall hurts by the speed of the landing beyond 0.25 a step, 150 points per unit: with
// gravity 0.008 a step squared, a drop of h lands at most at sqrt(0.016 h) (the air's drag
// takes some), so five metres land slower than that and eleven clearly faster. A ped
// landing slower while its fall animation plays takes the fall's fixed 15.
TEST_F(PedSimulation, AHardLandingHurtsByTheDropAndAStepDownDoesNot)
{
    struct Case {
        float feetAbove;
        float leastDamage, mostDamage;
    };
    const Case cases[] = {{0.15f, 0.0f, 0.0f}, {4.96f, 14.99f, 15.01f}, {10.96f, 5.0f, 25.5f}};
    AddBuilding(kFloorModel, CVector(0, 0, 0));
    for (const Case& c : cases) {
        CCivilianPed& ped = AddPed(CVector(2, 3, 1.04f + c.feetAbove));
        const float scale = ped.m_pedStats ? ped.m_pedStats->m_damageTakenScale : 1.0f;
        Step(150);
        EXPECT_TRUE(ped.m_pedFlags.standing) << c.feetAbove;
        const float damage = (100.0f - ped.m_health) / scale;
        EXPECT_GE(damage, c.leastDamage) << c.feetAbove;
        EXPECT_LE(damage, c.mostDamage) << c.feetAbove;
        RemovePed(ped);
    }
}

// Sand, grass and the like (surface types 2, 18, 33) halve a fall's damage; the same
// drop on the floor's own surface hurts in full.
TEST_F(PedSimulation, AFallOnSoftGroundHurtsHalfAsMuch)
{
    AddBuilding(kFloorModel, CVector(0, 0, 0));
    auto fallDamage = [&](uint8_t surface) {
        SetFloorSurface(surface);
        CCivilianPed& ped = AddPed(CVector(2, 3, 1.04f + 10.96f));
        const float scale = ped.m_pedStats ? ped.m_pedStats->m_damageTakenScale : 1.0f;
        Step(150);
        EXPECT_TRUE(ped.m_pedFlags.standing) << int(surface);
        const float damage = (100.0f - ped.m_health) / scale;
        RemovePed(ped);
        return damage;
    };
    const float hard = fallDamage(1);
    ASSERT_GT(hard, 5.0f);
    for (uint8_t soft : {2, 18, 33})
        EXPECT_NEAR(fallDamage(soft), hard * 0.5f, 0.01f) << int(soft);
    EXPECT_NEAR(fallDamage(3), hard, 0.01f);
}

// A walking ped keeps the ground triangle it last found and takes the next passes'
// ground from it (the pass's ground-found mark is only set that way); the local player's
// ped never does. Walking across the floor's diagonal (x = y) onto its other triangle,
// the kept one misses and the full test finds the new one in the same pass, so the ped
// never stops standing.
TEST_F(PedSimulation, AWalkingPedKeepsItsGroundTriangleExceptTheLocalPlayer)
{
    struct RestorePlayer {
        CPlayerPed* saved = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
        ~RestorePlayer() { CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = saved; }
    } restore;
    AddBuilding(kFloorModel, CVector(0, 0, 0));
    CCivilianPed& ped = AddPed(CVector(2, 3, 1.04f), -1.5707964f);       // facing +x
    CCivilianPed& local = AddPed(CVector(-6, 3, 1.04f), -1.5707964f);
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = reinterpret_cast<CPlayerPed*>(&local);
    Step(5);
    ASSERT_TRUE(ped.m_pedFlags.standing);
    const CVector firstTriangle = ped.m_groundTriangle.verts[1];
    SetGoing(ped, PED_MOVE_WALK);
    SetGoing(local, PED_MOVE_WALK);
    int32_t fromKept = 0, localFromKept = 0;
    for (int32_t frame = 0; frame < 150 && ped.GetPosition().x < 3.5f; ++frame) {
        Step();
        fromKept += ped.m_pedFlags.groundFound;
        localFromKept += local.m_pedFlags.groundFound;
        ASSERT_TRUE(ped.m_pedFlags.standing) << frame;
        ASSERT_NEAR(ped.GetPosition().z, 1.04f, 0.01f) << frame;
    }
    EXPECT_GT(ped.GetPosition().x, 3.5f);
    EXPECT_GT(fromKept, 10);
    EXPECT_EQ(localFromKept, 0);
    EXPECT_TRUE(local.m_pedFlags.standing);
    EXPECT_TRUE(ped.m_groundTriangle.valid);
    EXPECT_FALSE(ped.m_groundTriangle.verts[1] == firstTriangle);
}

// A ped heading for the wall (x = 3) at walking or running pace is stopped by it,
// pushed back off it, and turns away; only at run pace with the run animation fully in
// does it play the hit-wall wait.
TEST_F(PedSimulation, PedRunningIntoAWallStopsAndTurnsAway)
{
    struct Case {
        int32_t moveState;
        int32_t waitState;
    };
    for (const Case& c : {Case{PED_MOVE_RUN, WAIT_HIT_WALL}, Case{PED_MOVE_WALK, WAIT_NONE}}) {
        SCOPED_TRACE(c.moveState);
        AddBuilding(kFloorModel, CVector(0, 0, 0));
        AddBuilding(kWallModel, CVector(3, 0, 0));
        CCivilianPed& ped = AddPed(CVector(1.5f, 0, 1.04f), -1.5707964f);  // facing +x
        SetGoing(ped, c.moveState);
        bool hit = false;
        int32_t waitState = WAIT_NONE;
        float nearest = 0.0f;
        for (int32_t frame = 0; frame < 200; ++frame) {
            Step();
            hit = hit || ped.m_pedFlags.hitObstacle;
            if (ped.m_waitState != WAIT_NONE)
                waitState = ped.m_waitState;
            nearest = std::max(nearest, ped.GetPosition().x);
        }
        EXPECT_TRUE(hit);
        EXPECT_LT(nearest, 2.9f - 0.3f) << "passed into the wall";
        EXPECT_EQ(waitState, c.waitState);
        // The wanted heading now faces away from the wall.
        EXPECT_LT(-std::sin(ped.m_targetHeading), -0.5f);
        EXPECT_NEAR(ped.GetPosition().z, 1.04f, 0.05f);
        ClearWorld();
    }
}

// Walking into the wall at x = 2.9, a ped turns to the footpath node nearest to the point
// 4 m out from the wall, (-1.1, 0): node A at (-1, 8) rather than B at (8, 0) behind the
// wall, both going its own way and wandering (where A becomes the next node).
TEST_F(PedSimulation, PedWalkingIntoAWallTurnsToTheFootpathNodeOffIt)
{
    for (const int32_t state : {PED_STATE_NONE, PED_STATE_WANDER_PATH}) {
        SCOPED_TRACE(state);
        ThePaths.Init();
        const CVector nodes[2] = {CVector(-1, 8, 0), CVector(8, 0, 0)};
        for (int32_t i = 0; i < 2; ++i) {
            CPathNode& n = ThePaths.m_nodes[i];
            n = CPathNode{};
            n.x = static_cast<int16_t>(nodes[i].x * 8.0f);
            n.y = static_cast<int16_t>(nodes[i].y * 8.0f);
        }
        ThePaths.m_numNodes = ThePaths.m_numPedNodes = 2;
        PathNodes_InstallGameServices(true);
        AddBuilding(kFloorModel, CVector(0, 0, 0));
        AddBuilding(kWallModel, CVector(3, 0, 0));
        CCivilianPed& ped = AddPed(CVector(1.5f, 0, 1.04f), -1.5707964f);  // facing +x
        SetGoing(ped, PED_MOVE_WALK);
        ped.m_state = state;
        ped.m_lastPathNode = ped.m_nextPathNode = state == PED_STATE_WANDER_PATH ? &ThePaths.m_nodes[1] : nullptr;
        int32_t frame = 0;
        while (frame++ < 200 && !ped.m_pedFlags.hitObstacle)
            Step();
        ASSERT_TRUE(ped.m_pedFlags.hitObstacle);
        const CVector at = ped.GetPosition();
        const float toNode = std::atan2(-(-1.0f - at.x), 8.0f - at.y);
        EXPECT_NEAR(std::remainder(ped.m_targetHeading - toNode, 6.2831853f), 0.0f, 0.1f);
        if (state == PED_STATE_WANDER_PATH) {
            EXPECT_EQ(ped.m_nextPathNode, &ThePaths.m_nodes[0]);
        }
        ClearWorld();
        PathNodes_InstallGameServices(false);
    }
}

// Fleeing from a ped behind it, 12.5 degrees off the wall's normal (x = 2.9), a ped that
// meets the wall keeps fleeing but goes round it: the wall is its obstacle, and from the
// frame it reacts it steers along the wall's normal (facing -x). Running with the run
// animation in, it plays the hit-wall wait, whose slow turn (2 degrees a step) starts in
// that frame; walking, it plays the turn-round wait, which holds the heading.
TEST_F(PedSimulation, PedFleeingIntoAWallSteersAlongItsNormalAtOnce)
{
    struct Case {
        int32_t moveState;
        int32_t waitState;
        float turnInFirstFrame;  // radians
    };
    const float awayFromWall = 1.5707964f;
    for (const Case& c : {Case{PED_MOVE_RUN, WAIT_HIT_WALL, 2.0f * 3.14159265f / 180.0f},
                          Case{PED_MOVE_WALK, WAIT_TURN180, 0.0f}}) {
        SCOPED_TRACE(c.moveState);
        AddBuilding(kFloorModel, CVector(0, 0, 0));
        CBuilding& wall = AddBuilding(kWallModel, CVector(3, 0, 0));
        CCivilianPed& feared = AddPed(CVector(-5.5f, -1, 1.04f));
        const float away = std::atan2(-4.5f, 1.0f);  // from (-5.5, -1) through (-1, 0)
        CCivilianPed& ped = AddPed(CVector(-1, 0, 1.04f), away);
        Step(5);
        ped.SetFleeEntity(&feared, 0);
        ASSERT_EQ(ped.m_state, PED_STATE_FLEE_ENTITY);
        // Straight away from it: there is no footpath to flee along.
        ped.m_pedFlags.followPathNodes = 0;
        ped.SetMoveState(c.moveState);
        float before = ped.m_heading;
        int32_t frame = 0;
        while (frame++ < 300 && !ped.m_pedFlags.hitObstacle) {
            before = ped.m_heading;
            Step();
        }
        ASSERT_TRUE(ped.m_pedFlags.hitObstacle);
        EXPECT_EQ(ped.m_state, PED_STATE_FLEE_ENTITY);
        EXPECT_EQ(ped.m_obstacle, &wall);
        EXPECT_EQ(ped.m_waitState, c.waitState);
        EXPECT_NEAR(std::remainder(ped.m_targetHeading - awayFromWall, 6.2831853f), 0.0f, 0.01f);
        EXPECT_NEAR(ped.m_heading - before, c.turnInFirstFrame, 1e-4f);
        ClearWorld();
    }
}

// An attacker (objective 8 or 9, here without a target to go for) walking into the wall
// at 30 degrees turns at once by twice its stats' heading rate towards the wall's normal
// (facing -x) and then aims halfway between that heading and the normal's, for 200 ms;
// the frame's own turn takes it on from there.
TEST_F(PedSimulation, AnAttackerWalkingIntoAWallTurnsHalfwayToItsNormal)
{
    for (const int32_t objective : {8, 9}) {
        SCOPED_TRACE(objective);
        AddBuilding(kFloorModel, CVector(0, 0, 0));
        CBuilding& wall = AddBuilding(kWallModel, CVector(3, 0, 0));
        CCivilianPed& ped = AddPed(CVector(1, 0, 1.04f), -1.0471976f);  // facing (0.87, 0.5)
        SetGoing(ped, PED_MOVE_WALK);
        // Up to the frame whose physics step meets the wall; the next frame reacts to it.
        const CPhysical& body = ped;
        int32_t frame = 0;
        while (frame++ < 200 && !(body.m_damageEntity == &wall && body.m_damageImpulse > 0.0f))
            Step();
        ASSERT_EQ(body.m_damageEntity, &wall);
        ASSERT_FALSE(ped.m_pedFlags.hitObstacle);
        ped.m_objective = objective;
        const float before = ped.m_heading;
        Step();
        ASSERT_TRUE(ped.m_pedFlags.hitObstacle);
        ASSERT_NE(ped.m_pedStats, nullptr);
        const float quickTurn = 2.0f * ped.m_pedStats->m_turnRate * 3.14159265f / 180.0f;
        const float turned = before + quickTurn;  // the short way to pi/2 is anticlockwise
        const float halfway = (turned + 1.5707964f) * 0.5f;
        EXPECT_NEAR(ped.m_targetHeading, halfway, 1e-4f);
        EXPECT_GE(ped.m_heading, turned - 1e-4f);
        EXPECT_LE(ped.m_heading, halfway + 1e-4f);
        EXPECT_EQ(ped.m_stuckTimer, CTimer::GetTimeInMilliseconds() + 200);
        ClearWorld();
    }
}

// A ped left in the air, held against what it touches (the contact renewed every frame,
// gravity off so nothing else moves it), is recovered by counting frames: one whose feet
// are within reach of the floor is put on it by the ground probe of an eighth frame once
// it stopped moving; one hanging higher with one building contact is pushed up and off
// after 25 frames.
TEST_F(PedSimulation, PedLeftStuckInTheAirIsMovedFree)
{
    struct Case {
        int32_t contacts;
        float z;
        bool putOnFloor;
    };
    for (const Case& c : {Case{2, 0.9f, true}, Case{1, 0.9f, true}, Case{1, 1.6f, false}}) {
        SCOPED_TRACE(c.contacts);
        AddBuilding(kFloorModel, CVector(0, 0, 0));
        CBuilding& wall = AddBuilding(kWallModel, CVector(3, 0, 0));
        CBuilding& other = AddBuilding(kWallModel, CVector(-3, 0, 0));
        CCivilianPed& ped = AddPed(CVector(0, 0, c.z));
        ped.m_physicalFlags.affectedByGravity = 0;
        ped.m_pedFlags.inAir = 1;
        int32_t frames = 0;
        while (ped.m_pedFlags.inAir && frames < 100) {
            CPhysical& body = ped;
            body.SetDamagedPieceRecord(0, 1.0f, &wall, CVector(-1, 0, 0));
            body.m_numCollisionRecords = 0;
            body.RecordCollision(&wall);
            if (c.contacts == 2)
                body.RecordCollision(&other);
            Step();
            ++frames;
        }
        EXPECT_FALSE(ped.m_pedFlags.inAir);
        // Not before the counter says the ped stopped moving.
        EXPECT_GT(frames, c.putOnFloor ? 12 : 25);
        EXPECT_LE(frames, c.putOnFloor ? 13 + 8 : 27);
        if (c.putOnFloor) {
            EXPECT_TRUE(ped.m_pedFlags.standing);
            EXPECT_NEAR(ped.GetPosition().z, 1.04f, 1e-4f);
        } else {
            EXPECT_GT(ped.m_moveSpeed.z, 0.0f);  // pushed up and off
        }
        ClearWorld();
    }
}

// A crowd dropped onto the floor and walking or running about between two walls, run
// twice from the same random state, gives the same trace to the bit.
TEST_F(PedSimulation, FixedSeedRunGivesTheSameTraceTwice)
{
    const auto run = [this]() {
        SetRandomNumberState(12345);
        gSimulationClockMs = 0.0;
        CTimer::Initialise();
        CTimer::SetTimeInMilliseconds(100000);
        AddBuilding(kFloorModel, CVector(0, 0, 0));
        AddBuilding(kWallModel, CVector(6, 0, 0));
        AddBuilding(kWallModel, CVector(-6, 0, 0));
        for (int32_t i = 0; i < 12; ++i) {
            const float heading = static_cast<float>(GetRandomNumber() % 628) / 100.0f - 3.14f;
            CCivilianPed& ped = AddPed(CVector(static_cast<float>(i % 4) * 2.5f - 4.0f,
                                               static_cast<float>(i / 4) * 2.5f - 2.5f, 1.04f + (i % 3)),
                                       heading);
            SetGoing(ped, i % 3 == 0 ? PED_MOVE_STILL : i % 3 == 1 ? PED_MOVE_WALK : PED_MOVE_RUN);
        }
        std::vector<float> trace;
        for (int32_t frame = 0; frame < 250; ++frame) {
            Step();
            for (CPed* ped : peds) {
                const CVector& p = ped->GetPosition();
                trace.insert(trace.end(), {p.x, p.y, p.z, ped->m_heading, ped->m_targetHeading,
                                           static_cast<float>(ped->m_waitState)});
            }
        }
        ClearWorld();
        return trace;
    };
    const std::vector<float> first = run();
    const std::vector<float> second = run();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
    // The crowd did move and some of it met a wall.
    EXPECT_NE(first[12], first[first.size() - 72 + 12]);
}

// Water over the floor's west half, its surface at z = 3: a ped dropped into it is lifted
// (it does not stand on the floor below), marked in the water and drifts to the surface;
// one on the dry half stands on the floor. Where there is no water the ped never is in it.
TEST_F(PedSimulation, APedInTheWaterIsLiftedToTheSurfaceAndOneOnDryFloorStands)
{
    struct Lake {
        static bool Level(float x, float, float, float* level, bool)
        {
            if (x >= 0.0f)
                return false;
            *level = 3.0f;
            return true;
        }
    };
    const CWaterLevelQuery before = CBuoyancy::ms_water;
    CBuoyancy::ms_water.getWaterLevel = Lake::Level;
    AddBuilding(kFloorModel, CVector(0, 0, 0));
    CCivilianPed& swimmer = AddPed(CVector(-5, 0, 1.5f));
    CCivilianPed& walker = AddPed(CVector(5, 0, 1.5f));
    bool everStood = false;
    for (int32_t frame = 0; frame < 200; ++frame) {
        Step();
        everStood |= frame > 20 && swimmer.m_pedFlags.standing;
    }
    EXPECT_FALSE(everStood) << "lifted off the floor under the water";
    EXPECT_TRUE(swimmer.m_pedFlags.inWater);
    EXPECT_TRUE(swimmer.m_physicalFlags.isInWater);
    EXPECT_GT(swimmer.GetPosition().z, 2.0f) << "near the surface";
    EXPECT_LT(swimmer.GetPosition().z, 4.5f);
    EXPECT_TRUE(walker.m_pedFlags.standing);
    EXPECT_FALSE(walker.m_pedFlags.inWater);
    EXPECT_FALSE(walker.m_physicalFlags.isInWater);
    EXPECT_NEAR(walker.GetPosition().z, 1.04f, 0.05f);
    CBuoyancy::ms_water = before;
}

// A jump in the open leaves the floor, carries the ped forward and lands it on its feet
// back in what it did; one right in front of the wall (x = 3) is blocked: it never
// leaves the floor nor passes into the wall; nor does one while the local player stands
// in a player box whose flag holds there.
TEST_F(PedSimulation, AJumpCarriesThePedForwardUnlessAWallIsInTheWay)
{
    struct Case {
        const char* what;
        float x;
        bool launches;
        bool playerBox;
    };
    for (const Case& c : {Case{"in the open", -4.0f, true, false}, Case{"before the wall", 2.6f, false, false},
                          Case{"in a player box", -4.0f, false, true}}) {
        SCOPED_TRACE(c.what);
        CAttributeZones::Init();
        if (c.playerBox) {
            // Round the origin, where the zones find the local player without a world of theirs.
            Zones_SetWorld(CZonesWorld{});
            CAttributeZones::ms_zones[0] = CAttributeZone{-10, 10, -10, 10, -10, 10, ATTRZONE_PLAYER_BOX, 0};
            CAttributeZones::ms_numZones = 1;
            CAttributeZones::ms_playerAttributes = ATTRZONE_PLAYER_BOX;
        }
        AddBuilding(kFloorModel, CVector(0, 0, 0));
        AddBuilding(kWallModel, CVector(3, 0, 0));
        CCivilianPed& ped = AddPed(CVector(c.x, 0, 1.04f), -1.5707964f);  // facing +x
        Step(10);
        ASSERT_TRUE(ped.m_pedFlags.standing);
        ped.SetJump();
        EXPECT_EQ(ped.m_state, PED_STATE_JUMP);
        float highest = 0.0f;
        float farthest = c.x;
        for (int32_t frame = 0; frame < 150; ++frame) {
            Step();
            highest = std::max(highest, ped.GetPosition().z);
            farthest = std::max(farthest, ped.GetPosition().x);
        }
        if (c.launches) {
            EXPECT_GT(highest, 1.04f + 0.2f);
            EXPECT_GT(farthest, c.x + 0.5f);
        } else {
            EXPECT_LT(highest, 1.04f + 0.05f);
            EXPECT_LT(farthest, 2.9f - 0.2f);
        }
        EXPECT_TRUE(ped.m_pedFlags.standing);
        EXPECT_NEAR(ped.GetPosition().z, 1.04f, 0.05f);
        EXPECT_NE(ped.m_state, PED_STATE_JUMP);
        EXPECT_TRUE(ped.CanAct());
        CAttributeZones::Init();
        ClearWorld();
    }
}
