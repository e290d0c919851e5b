// The population on the sample town, 50 frames a second with the player on a pavement:
// ambient peds appear round the player within the ring and the density's limit, are
// counted by type, and go when the player is far from them; a long walk round the town
// keeps the pool bounded. Also the counts' rules, the groups file's checks and a couple
// walking in formation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "src/core/Game.h"
#include "src/core/PathNodeGame.h"
#include "src/core/PlayerInfo.h"
#include "src/core/RenderOptions.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PlayerPedServices.h"
#include "src/peds/Population.h"
#include "src/world/Building.h"
#include "src/world/Dummy.h"
#include "src/world/Object.h"
#include "src/world/PathNodes.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/SampleWorldPeds.h"

namespace {

double gPopClockMs = 0.0;
double PopClock() { return gPopClockMs; }

constexpr int32_t kPopWomanModel = 21;

struct PopCensus {
    int32_t ambient = 0, typeA = 0, typeB = 0;
    float farthest = 0.0f;
};

}  // namespace

class PopulationOnTheSampleTown : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gPopClockMs = 0.0;
        ASSERT_NO_FATAL_FAILURE(world.Load(PopClock, 100000, [] {
            ThePaths.Init();
            ThePaths.AllocateNodeInfo();
        }));
        ThePaths.PreparePathData();
        PathNodes_InstallGameServices(true);
        auto* woman = static_cast<CPedModelInfo*>(CModelInfo::GetModelInfo(kPopWomanModel));
        ASSERT_NE(woman, nullptr);
        woman->SetClump(Worldgen_PedFigureClump("figure", SampleWorldPeds::kFigureLift));
        rangesBefore_[0] = Game_PedRanges[0];
        rangesBefore_[1] = Game_PedRanges[1];
        Game_PedRanges[0] = static_cast<int32_t>(RenderOptions::pedRange * 25.0f);
        Game_PedRanges[1] = static_cast<int32_t>(RenderOptions::pedRange * 40.0f);
        CPopulation::ms_countC = 0;
        ASSERT_EQ(CPopulation::LoadPedGroups("PEDGRP.DAT"), 1);
        CPopulation::Initialise();
        PlayerPed_InstallPlayerServices(true);  // the focus point is the player ped's place
        player = CPlayerPed::CreateForPlayer(0);
        ASSERT_NE(player, nullptr);
        CPlayerInfo::Players[0].densityFactor = 1.0f;
        MovePlayer(39.0f, 0.0f);
    }

    void TearDown() override
    {
        CPedPool* pool = CPools::GetPedPool();
        for (int32_t i = 0; i < pool->GetSize(); ++i)
            if (CPed* ped = pool->GetSlot(i); ped && ped != player) {
                CWorld::Remove(ped);
                delete ped;
            }
        if (player) {
            CWorld::Remove(player);
            delete player;
        }
        EXPECT_EQ(CPopulation::ms_countA, 0) << "every ped counted in is counted out";
        EXPECT_EQ(CPopulation::ms_countB, 0);
        Game_PedRanges[0] = rangesBefore_[0];
        Game_PedRanges[1] = rangesBefore_[1];
        PlayerPed_InstallPlayerServices(false);
        PathNodes_InstallGameServices(false);
        ThePaths.Init();
        world.Unload();
    }

    void MovePlayer(float x, float y)
    {
        RemovePlayerPedFromWorld(0);
        player->m_matrix.position =
            CVector(x, y, SampleWorldPeds::GroundZ(x, y) + SampleWorldPeds::kStandHeight);
        AddPlayerPedToWorld(0);
    }

    // One game frame: the population first, then the world, as the game's process runs them.
    static void Frame(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            gPopClockMs += 20.0;
            CTimer::Update();
            CPopulation::Update(true);
            CWorld::Process();
        }
    }

    PopCensus Census() const
    {
        PopCensus c;
        CPedPool* pool = CPools::GetPedPool();
        for (int32_t i = 0; i < pool->GetSize(); ++i) {
            CPed* ped = pool->GetSlot(i);
            if (!ped || ped == player)
                continue;
            c.ambient++;
            c.typeA += ped->m_pedType == 4 || ped->m_pedType == 6;
            c.typeB += ped->m_pedType == 5 || ped->m_pedType == 8;
            c.farthest = std::max(c.farthest, Distance2D(ped->GetPosition(), player->GetPosition()));
        }
        return c;
    }

    // The density's maximum for the default zone (densities 10 and 12) in dry weather.
    static int32_t Maximum()
    {
        const float m = RenderOptions::pedRange * (10.0f + 12.0f);
        return std::min(static_cast<int32_t>(std::ceil(m)), Game_PedRanges[0]);
    }

    SampleWorldPeds world;
    CPlayerPed* player = nullptr;
    int32_t rangesBefore_[2] = {};
};

// Peds appear near the player within the ring and the density; each is counted by type;
// moved 200 away, the player leaves them behind and they are removed.
TEST_F(PopulationOnTheSampleTown, AmbientPedsSpawnNearThePlayerAreCountedAndGoWhenFar)
{
    Frame(1);
    EXPECT_EQ(Census().ambient, 0) << "the first update only culls";
    int32_t most = 0;
    bool bothTypes = false;
    std::vector<std::pair<int32_t, CVector>> marked;  // handles and places at second 10
    for (int32_t second = 0; second < 20; ++second) {
        Frame(50);
        if (second == 10) {
            CPedPool* peds = CPools::GetPedPool();
            for (int32_t i = 0; i < peds->GetSize(); ++i)
                if (CPed* ped = peds->GetSlot(i); ped && ped != player)
                    marked.push_back({CPools::GetPedRef(ped), ped->GetPosition()});
        }
        const PopCensus c = Census();
        most = std::max(most, c.ambient);
        bothTypes = bothTypes || (c.typeA > 0 && c.typeB > 0);
        EXPECT_LE(c.ambient, Maximum() + 1) << "second " << second;  // one attempt may pass the total's refresh
        EXPECT_LE(c.farthest, 53.0f) << "second " << second;
        EXPECT_EQ(CPopulation::ms_countA, c.typeA) << "second " << second;
        EXPECT_EQ(CPopulation::ms_countB, c.typeB) << "second " << second;
    }
    EXPECT_GE(most, 4) << "the town has people";
    EXPECT_TRUE(bothTypes) << "men and women from the group";
    // They walk: most of those still there moved on along the pavements.
    int32_t still = 0, walked = 0;
    for (const auto& [handle, at] : marked)
        if (CPed* ped = CPools::GetPed(handle)) {
            ++still;
            walked += Distance2D(ped->GetPosition(), at) > 3.0f;
        }
    EXPECT_GT(still, 0);
    EXPECT_GE(walked * 2, still) << walked << " of " << still << " walked";
    // Every spawned ped stands on the town's pavements' graph area, near the ground.
    CPedPool* pool = CPools::GetPedPool();
    for (int32_t i = 0; i < pool->GetSize(); ++i)
        if (CPed* ped = pool->GetSlot(i); ped && ped != player) {
            const CVector p = ped->GetPosition();
            EXPECT_LT(std::fabs(p.z - (SampleWorldPeds::GroundZ(p.x, p.y) + SampleWorldPeds::kStandHeight)), 1.5f);
        }

    std::vector<CPed*> before;
    for (int32_t i = 0; i < pool->GetSize(); ++i)
        if (CPed* ped = pool->GetSlot(i); ped && ped != player)
            before.push_back(ped);
    MovePlayer(-100.0f, -139.0f);
    Frame(100);
    for (int32_t i = 0; i < pool->GetSize(); ++i) {
        if (CPed* ped = pool->GetSlot(i); ped && ped != player) {
            EXPECT_LE(Distance2D(ped->GetPosition(), player->GetPosition()), 53.0f)
                << "only peds near the player's new place remain";
        }
    }
    EXPECT_EQ(CPopulation::ms_countA + CPopulation::ms_countB, Census().ambient);
}

// Minutes of walking round the town keep the pool's peds within the density's limit.
TEST_F(PopulationOnTheSampleTown, ALongWalkRoundTheTownKeepsThePoolBounded)
{
    const CVector stops[] = {{39, 0, 0}, {39, 100, 0}, {-39, 100, 0}, {-39, -100, 0}, {61, -100, 0}};
    int32_t most = 0;
    for (int32_t lap = 0; lap < 3; ++lap)
        for (const CVector& stop : stops) {
            MovePlayer(stop.x, stop.y);
            for (int32_t second = 0; second < 8; ++second) {
                Frame(50);
                most = std::max(most, Census().ambient);
                ASSERT_LE(Census().ambient, Maximum() + 1);
            }
        }
    EXPECT_GE(most, 4);
    EXPECT_LE(CPools::GetPedPool()->GetUsedCount(), Maximum() + 2);
}

// A couple: the second partner follows the first in formation 7, at its right.
TEST_F(PopulationOnTheSampleTown, AFollowerKeepsItsFormationPlaceBesideAWanderingLeader)
{
    auto* leader = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
    auto* follower = new CCivilianPed(PEDTYPE_CIVFEMALE, kPopWomanModel);
    ASSERT_TRUE(leader && follower);
    leader->SetPosition(CVector(39.0f, 10.0f, SampleWorldPeds::GroundZ(39.0f, 10.0f) + SampleWorldPeds::kStandHeight));
    follower->SetPosition(CVector(41.0f, 10.0f, leader->GetPosition().z));
    CWorld::Add(leader);
    CWorld::Add(follower);
    follower->SetObjective(15, leader);
    follower->SetFormation(7);
    EXPECT_EQ(follower->m_formation, 7);
    const CVector place = follower->GetFormationPosition();
    const float aside = Distance2D(place, leader->GetPosition());
    EXPECT_GE(aside, 1.75f);
    EXPECT_LT(aside, 2.1875f);
    // The leader faces +y, so its right is +x.
    EXPECT_GT(place.x - leader->GetPosition().x, 1.7f);

    leader->StartWandering(0);
    const CVector start = leader->GetPosition();
    float worst = 0.0f;
    for (int32_t frame = 0; frame < 750; ++frame) {
        gPopClockMs += 20.0;
        CTimer::Update();
        CWorld::Process();
        if (frame >= 100)
            worst = std::max(worst, Distance2D(follower->GetPosition(), leader->GetPosition()));
    }
    EXPECT_GT(Distance2D(leader->GetPosition(), start), 10.0f) << "the leader walked on";
    EXPECT_LT(worst, 6.0f) << "the follower kept up";
}

// Counts by type, unknown types refused with their log lines, and the groups file's
// bad lines skipped with one line each.
TEST_F(PopulationOnTheSampleTown, CountsByTypeAndRefusals)
{
    LogCapture log;
    struct Case {
        int32_t type;
        int32_t a, b, c;
    } cases[] = {{4, 1, 0, 0}, {6, 1, 0, 0}, {5, 0, 1, 0}, {8, 0, 1, 0}, {10, 0, 0, 1},
                 {0, 0, 0, 0}, {7, 0, 0, 0}, {9, 0, 0, 0}, {11, 0, 0, 0}};
    for (const Case& k : cases) {
        const int32_t a = CPopulation::ms_countA, b = CPopulation::ms_countB, c = CPopulation::ms_countC;
        CPopulation::UpdatePedCount(k.type, false);
        EXPECT_EQ(CPopulation::ms_countA - a, k.a) << k.type;
        EXPECT_EQ(CPopulation::ms_countB - b, k.b) << k.type;
        EXPECT_EQ(CPopulation::ms_countC - c, k.c) << k.type;
        CPopulation::UpdatePedCount(k.type, true);
        EXPECT_EQ(CPopulation::ms_countA, a) << k.type;
    }
    EXPECT_TRUE(log.Contains("[Error]: Unknown ped type, UpdatePedCount, Population"));

    EXPECT_EQ(CPopulation::AddPed(7, SampleWorldPeds::kWalkerModel, CVector(39, 0, 1)), nullptr);
    EXPECT_TRUE(log.Contains("[Error]: Unknown ped type, AddPed, Population"));
    CPed* walker = CPopulation::AddPed(4, SampleWorldPeds::kWalkerModel, CVector(39, 5, 1));
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(CPopulation::ms_countA, 1);
    CPopulation::RemoveEntity(walker);
    EXPECT_EQ(CPopulation::ms_countA, 0);

    std::string good;
    for (int i = 0; i < 16; ++i)
        good += i ? " vx_woman" : "vx_woman";
    world.data.Write("DATA/PEDGRP2.DAT", "# two bad lines between good ones\n" + good +
                                             "\nvx_walker vx_nobody\nvx_walker vx_woman\n" + good + "\n");
    EXPECT_EQ(CPopulation::LoadPedGroups("PEDGRP2.DAT"), 2);
    EXPECT_TRUE(log.Contains("Bad ped group line 2"));
    EXPECT_TRUE(log.Contains("Bad ped group line 3"));
    EXPECT_EQ(CPopulation::ms_groups[0][5], kPopWomanModel);
    EXPECT_EQ(CPopulation::ms_groups[1][0], -1) << "a bad line leaves its group empty";
    EXPECT_EQ(CPopulation::ms_groups[3][15], kPopWomanModel) << "later groups keep their numbers";
}

namespace {

constexpr int32_t kPopLampModel = 2005;
constexpr int32_t kPopTallBlockModel = 2004;

struct PopLamps {
    int32_t objectsNear = 0, dummiesNear = 0;
};

// The town's lamps within 80 of the point: how many stand as objects and how many as dummies.
PopLamps LampsNear(const CVector& point)
{
    PopLamps lamps;
    CObjectPool* objects = CPools::GetObjectPool();
    for (int32_t i = 0; i < objects->GetSize(); ++i)
        if (CObject* o = objects->GetSlot(i); o && o->m_modelIndex == kPopLampModel &&
                                              Distance2D(o->GetPosition(), point) < 78.0f)
            lamps.objectsNear++;
    CDummyPool* dummies = CPools::GetDummyPool();
    for (int32_t i = 0; i < dummies->GetSize(); ++i)
        if (CDummy* d = dummies->GetSlot(i); d && CDummy::IsInPool(d) && d->m_modelIndex == kPopLampModel &&
                                             Distance2D(d->GetPosition(), point) < 78.0f)
            lamps.dummiesNear++;
    return lamps;
}

}  // namespace

// Near the player the town's lamps stand as objects a car can knock over; once the player
// is far away they go back to dummies at the place they were put, even a lamp pushed off
// it. A vehicle's fallen part goes when far from the player and stays while near.
TEST_F(PopulationOnTheSampleTown, LampsAreObjectsNearThePlayerAndDummiesAgainFarAway)
{
    const CVector here = player->GetPosition();
    Frame(40);  // every slice of the pools once
    const PopLamps near = LampsNear(here);
    EXPECT_GT(near.objectsNear, 4) << "the pavements' lamps round the player";
    EXPECT_EQ(near.dummiesNear, 0);

    CObject* pushed = nullptr;
    CObjectPool* objects = CPools::GetObjectPool();
    for (int32_t i = 0; i < objects->GetSize() && !pushed; ++i)
        if (CObject* o = objects->GetSlot(i); o && o->m_modelIndex == kPopLampModel)
            pushed = o;
    ASSERT_NE(pushed, nullptr);
    const CVector start = pushed->m_startMatrix.position;
    EXPECT_NEAR(Distance2D(pushed->GetPosition(), start), 0.0f, 0.01f) << "made where the dummy stood";
    pushed->Teleport(start + CVector(0.7f, 0.0f, 0.0f));

    CObject* part = new CObject(kPopLampModel, false);
    ASSERT_NE(part, nullptr);
    part->m_creator = OBJECT_CREATOR_TEMPORARY;
    part->SetPosition(here + CVector(0.0f, 5.0f, 0.0f));
    CWorld::Add(part);
    const auto temporaryObjects = [objects] {
        int32_t n = 0;
        for (int32_t i = 0; i < objects->GetSize(); ++i)
            if (CObject* o = objects->GetSlot(i); o && o->m_creator == OBJECT_CREATOR_TEMPORARY)
                ++n;
        return n;
    };
    Frame(40);
    EXPECT_EQ(temporaryObjects(), 1) << "a part near the player stays";

    MovePlayer(-100.0f, -139.0f);
    Frame(70);  // two passes: a lamp the part stood by goes back once the part is gone
    const PopLamps left = LampsNear(here);
    EXPECT_EQ(left.objectsNear, 0);
    EXPECT_EQ(left.dummiesNear, near.objectsNear) << "every lamp back as a dummy";
    bool backInPlace = false;
    CDummyPool* dummies = CPools::GetDummyPool();
    for (int32_t i = 0; i < dummies->GetSize(); ++i)
        if (CDummy* d = dummies->GetSlot(i); d && CDummy::IsInPool(d) && d->m_modelIndex == kPopLampModel)
            backInPlace = backInPlace || (d->GetPosition() - start).Magnitude() < 0.01f;
    EXPECT_TRUE(backInPlace) << "the pushed lamp's dummy stands where the lamp was put";
    EXPECT_EQ(temporaryObjects(), 0) << "the part is gone";
}

// A dummy whose collision would overlap a building stays a dummy; on open ground it may
// become an object.
TEST_F(PopulationOnTheSampleTown, ADummyInsideABuildingIsNotSafeForAnObject)
{
    CVector block;
    bool found = false;
    CBuildingPool* buildings = CPools::GetBuildingPool();
    for (int32_t i = 0; i < buildings->GetSize() && !found; ++i)
        if (CBuilding* b = buildings->GetSlot(i); b && b->m_modelIndex == kPopTallBlockModel) {
            block = b->GetPosition();
            found = true;
        }
    ASSERT_TRUE(found);
    auto* inside = new CDummyObject();
    auto* open = new CDummyObject();
    ASSERT_TRUE(inside && open);
    inside->SetModelIndexNoCreate(kPopLampModel);
    open->SetModelIndexNoCreate(kPopLampModel);
    inside->SetPosition(block);
    open->SetPosition(CVector(0.0f, 0.0f, SampleWorldPeds::GroundZ(0.0f, 0.0f)));  // the open square
    CWorld::Add(inside);
    CWorld::Add(open);
    EXPECT_FALSE(CPopulation::TestSafeForObject(inside));
    EXPECT_TRUE(CPopulation::TestSafeForObject(open));
    CPopulation::ConvertToObject(inside);
    EXPECT_TRUE(CDummy::IsInPool(inside)) << "left a dummy";
    CWorld::Remove(inside);
    delete inside;
    CWorld::Remove(open);
    delete open;
}

// In area 4 a group of 3 to 6 stands in a ring a step apart, paired off chatting, the odd
// one hanging about, all following the first; elsewhere no group is made.
TEST_F(PopulationOnTheSampleTown, AGroupInAreaFourChatsInARing)
{
    const CVector centre(0.0f, 20.0f, SampleWorldPeds::GroundZ(0.0f, 20.0f) + 1.0f);  // the square
    const int32_t areaBefore = CGame::currArea;
    CGame::currArea = 0;
    CPopulation::AddGroup(centre, 0);
    EXPECT_EQ(Census().ambient, 0) << "not outside area 4";

    CGame::currArea = 4;
    std::vector<CPed*> ring;
    for (int32_t tries = 0; tries < 20 && ring.empty(); ++tries) {
        CPopulation::AddGroup(centre, 0);
        CPedPool* pool = CPools::GetPedPool();
        for (int32_t i = 0; i < pool->GetSize(); ++i)
            if (CPed* ped = pool->GetSlot(i); ped && ped != player)
                ring.push_back(ped);
    }
    CGame::currArea = areaBefore;
    ASSERT_GE(ring.size(), 3u);
    ASSERT_LE(ring.size(), 6u);
    int32_t chatting = 0, hanging = 0, leaders = 0;
    CPed* leader = nullptr;
    for (CPed* ped : ring)
        if (!ped->m_leader) {
            ++leaders;
            leader = ped;
        }
    ASSERT_EQ(leaders, 1) << "one leads";
    EXPECT_TRUE(leader->m_pedFlags.hasFollowers);
    for (CPed* ped : ring) {
        EXPECT_LT(Distance2D(ped->GetPosition(), centre), 2.0f) << "in the ring";
        if (ped != leader) {
            EXPECT_EQ(ped->m_leader, leader);
        }
        hanging += ped->m_state == PED_STATE_HANG_OUT;
        if (ped->m_state != PED_STATE_CHAT)
            continue;
        ++chatting;
        // A chatter faces the ring's middle.
        const CVector facing(-std::sin(ped->m_heading), std::cos(ped->m_heading), 0.0f);
        const CVector inward = centre - ped->GetPosition();
        EXPECT_GT(facing.x * inward.x + facing.y * inward.y, 0.0f);
    }
    EXPECT_EQ(hanging, static_cast<int32_t>(ring.size() % 2));
    EXPECT_EQ(chatting + hanging, static_cast<int32_t>(ring.size()));
}
