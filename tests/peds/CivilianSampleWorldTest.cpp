// Civilians on the sample world with its footpath graph, 50 frames a second: a wanderer
// walks from pavement node to pavement node; a shot sends nearby civilians away by their
// nerve; a follower keeps up with its leader and lets go when left far behind; a group
// keeps its formation round its leader across the town; routes
// through the footpath graph; two wanderers face to face stop for a chat; a wanderer
// passing the town's cash machine uses it once. Outcomes are
// read from where the peds stand and what state they are in over the frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "src/camera/Camera.h"
#include "src/core/EventList.h"
#include "src/core/PathNodeGame.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedRouteTable.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedUsePoint.h"
#include "src/world/PathNodes.h"
#include "streaming/Streaming.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/SampleWorldPeds.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

// The town's ground tile (vx_ground).
constexpr int32_t kCivilianGroundModel = 2000;

double gCivilianClockMs = 0.0;
double CivilianClock() { return gCivilianClockMs; }

// How far a point lies from the footpath graph's nearest link.
float DistanceToFootpaths(const CVector& p)
{
    float best = 1e9f;
    const int32_t first = ThePaths.GraphFirst(PATH_GRAPH_FOOTPATHS);
    for (int32_t i = first; i < first + ThePaths.GraphCount(PATH_GRAPH_FOOTPATHS); ++i) {
        const CPathNode& n = ThePaths.m_nodes[i];
        const CVector a = n.GetPlainPosition();
        best = std::fmin(best, Distance2D(a, p));
        for (int32_t l = 0; l < n.NumLinks(); ++l) {
            const CVector b = ThePaths.m_nodes[ThePaths.LinkTarget(n.firstLink + l)].GetPlainPosition();
            const float dx = b.x - a.x, dy = b.y - a.y;
            const float len2 = dx * dx + dy * dy;
            if (len2 <= 0.0f)
                continue;
            const float t = std::fmax(0.0f, std::fmin(1.0f, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2));
            best = std::fmin(best, std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t)));
        }
    }
    return best;
}

}  // namespace

class CiviliansOnTheSampleWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gCivilianClockMs = 0.0;
        ASSERT_NO_FATAL_FAILURE(world.Load(CivilianClock, 100000, [] {
            ThePaths.Init();
            ThePaths.AllocateNodeInfo();
        }));
        ThePaths.PreparePathData();
        ASSERT_GT(ThePaths.GraphCount(PATH_GRAPH_FOOTPATHS), 0);
        PathNodes_InstallGameServices(true);
        InstanceGrid::UpdateAround(CVector(80.0f, 80.0f, 50.0f));
    }

    void TearDown() override
    {
        PathNodes_InstallGameServices(false);
        ThePaths.Init();
        for (CCivilianPed* ped : peds) {
            CWorld::Remove(ped);
            delete ped;
        }
        if (CPlayerPed* player = CPlayerInfo::Players[0].ped) {
            CWorld::Remove(player);
            delete player;
        }
        world.Unload();
    }

    static CVector OnGround(float x, float y)
    {
        return CVector(x, y, SampleWorldPeds::GroundZ(x, y) + SampleWorldPeds::kStandHeight);
    }

    // The footpath node nearest (x, y), on the ground.
    static CVector PavementNear(float x, float y)
    {
        const int32_t n = ThePaths.FindNearestNode(PATH_GRAPH_FOOTPATHS, false, false, false, false, x, y, 0.0f,
                                                   999999.9f);
        const CVector p = ThePaths.m_nodes[n].GetPlainPosition();
        return OnGround(p.x, p.y);
    }

    CPlayerPed& PlayerAt(const CVector& at)
    {
        CPlayerPed* player = CPlayerPed::CreateForPlayer(0);
        EXPECT_NE(player, nullptr);
        RemovePlayerPedFromWorld(0);
        player->m_matrix.position = at;
        AddPlayerPedToWorld(0);
        return *player;
    }

    CCivilianPed& Civilian(const CVector& at, uint8_t origin = PED_ORIGIN_AMBIENT, float heading = 0.0f)
    {
        auto* ped = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
        EXPECT_NE(ped, nullptr);
        ped->m_origin = origin;
        ped->SetPosition(at);
        ped->m_heading = ped->m_targetHeading = heading;
        ped->m_matrix.SetRotateZOnly(heading);
        CWorld::Add(ped);
        peds.push_back(ped);
        return *ped;
    }

    void RemoveCivilian(CCivilianPed& ped)
    {
        peds.erase(std::find(peds.begin(), peds.end(), &ped));
        CWorld::Remove(&ped);
        delete &ped;
    }

    static void Step(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            gCivilianClockMs += 20.0;
            CTimer::Update();
            CEventList::Update();
            CWorld::Process();
            SampleWorldPeds::PreRenderPeds();
        }
    }

    SampleWorldPeds world;
    std::vector<CCivilianPed*> peds;
};

TEST_F(CiviliansOnTheSampleWorld, AWandererWalksFromPavementNodeToPavementNode)
{
    CCivilianPed& ped = Civilian(PavementNear(62.0f, 100.0f));
    Step(5);
    ASSERT_TRUE(ped.StartWandering(0));
    ASSERT_EQ(ped.m_state, PED_STATE_WANDER_PATH);

    std::set<void*> nodes;
    float walked = 0.0f;
    float farthestOff = 0.0f;
    CVector last = ped.GetPosition();
    int32_t wandering = 0;
    for (int32_t frames = 0; frames < 5000; frames += 10) {
        Step(10);
        const CVector at = ped.GetPosition();
        walked += Distance2D(at, last);
        last = at;
        farthestOff = std::fmax(farthestOff, DistanceToFootpaths(at));
        nodes.insert(ped.m_nextPathNode);
        wandering += ped.m_state == PED_STATE_WANDER_PATH;
        EXPECT_NEAR(at.z, OnGround(at.x, at.y).z, 0.6f) << "frame " << frames << ": on the ground";
    }
    EXPECT_GT(walked, 40.0f) << "it walked on";
    EXPECT_GE(nodes.size(), 3u) << "node after node";
    EXPECT_LT(farthestOff, 3.0f) << "along the pavements";
    EXPECT_GT(wandering, 400) << "mostly wandering, short pauses and chats aside";
}

TEST_F(CiviliansOnTheSampleWorld, AShotSendsCiviliansAwayByTheirNerve)
{
    // The sample world's civilian men have less composure (40) than timidity (60): they
    // run from a shooter, sprinting and screaming within 30 m.
    struct Case {
        const char* what;
        float distance;
        int32_t move;
        bool screams;
        uint32_t fleeMs;
    };
    const Case cases[] = {
        {"near", 10.0f, PED_MOVE_SPRINT, true, 10000},
        {"far", 35.0f, PED_MOVE_RUN, false, 5000},
    };
    const CVector from = PavementNear(62.0f, 100.0f);
    CPlayerPed& player = PlayerAt(from);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCivilianPed& ped = Civilian(OnGround(from.x, from.y + c.distance), PED_ORIGIN_AMBIENT, 3.14159265f);
        Step(5);
        ped.SetIdle();
        const float start = Distance2D(ped.GetPosition(), player.GetPosition());
        // What an instant-hit shot of the player leaves on the board.
        CEventList::RegisterEvent(4, EVENT_ENTITY_PED, &player, &player, 1000);
        const uint32_t shot = CTimer::GetTimeInMilliseconds();
        int32_t frames = 0;
        while (ped.m_state != PED_STATE_FLEE_ENTITY && frames < 100) {
            Step();
            ++frames;
        }
        ASSERT_EQ(ped.m_state, PED_STATE_FLEE_ENTITY) << "it reacted within 2 s";
        EXPECT_EQ(ped.m_fleeEntity, &player);
        EXPECT_EQ(ped.m_moveState, c.move);
        EXPECT_EQ(bool(ped.m_pedFlags.screamWhileFleeing), c.screams);
        EXPECT_GE(CTimer::GetTimeInMilliseconds(), shot + 250) << "after its reaction time";
        EXPECT_NEAR(double(ped.m_fleeTimer), double(CTimer::GetTimeInMilliseconds() + c.fleeMs), 40.0);
        Step(200);
        EXPECT_GT(Distance2D(ped.GetPosition(), player.GetPosition()), start + 4.0f) << "it got away";
        CWorld::Remove(&ped);
        delete &ped;
        peds.pop_back();
        CEventList::Initialise();
    }
}

TEST_F(CiviliansOnTheSampleWorld, AFollowerKeepsUpWithItsLeaderAcrossTheTown)
{
    const CVector start = OnGround(62.0f, 100.0f);
    const CVector goal = OnGround(95.0f, 75.0f);
    CCivilianPed& leader = Civilian(start, PED_ORIGIN_SCRIPTED);
    CCivilianPed& follower = Civilian(OnGround(60.0f, 103.0f), PED_ORIGIN_SCRIPTED);
    Step(5);
    follower.SetLeader(&leader);
    EXPECT_TRUE(leader.m_pedFlags.hasFollowers);
    leader.SetObjective(25, goal);
    float widest = 0.0f;
    int32_t frames = 0;
    for (; frames < 6000 && leader.m_objective == 25; frames += 10) {
        Step(10);
        const float gap = Distance2D(leader.GetPosition(), follower.GetPosition());
        if (frames >= 100)
            widest = std::fmax(widest, gap);
    }
    ASSERT_EQ(leader.m_objective, 0) << "the leader arrived after " << frames << " frames";
    EXPECT_EQ(follower.m_objective, 12) << "going to its leader";
    EXPECT_LT(widest, 8.0f) << "it kept up all the way";
    Step(150);
    EXPECT_LT(Distance2D(leader.GetPosition(), follower.GetPosition()), 4.0f) << "it caught up";
    EXPECT_GT(Distance2D(follower.GetPosition(), start), 20.0f) << "it crossed the town";
}

// Three followers in formations 1 to 3 walk with their leader across the town, each
// near its own place beside the leader on the way and on it once the leader stands.
TEST_F(CiviliansOnTheSampleWorld, AGroupFollowsItsLeaderAcrossTheTownInFormation)
{
    const CVector start = OnGround(62.0f, 100.0f);
    const CVector goal = OnGround(95.0f, 75.0f);
    CCivilianPed& leader = Civilian(start, PED_ORIGIN_SCRIPTED);
    CCivilianPed* group[3] = {&Civilian(OnGround(60.0f, 103.0f), PED_ORIGIN_SCRIPTED),
                              &Civilian(OnGround(64.0f, 103.0f), PED_ORIGIN_SCRIPTED),
                              &Civilian(OnGround(62.0f, 104.0f), PED_ORIGIN_SCRIPTED)};
    Step(5);
    for (int32_t i = 0; i < 3; ++i) {
        group[i]->SetObjective(15, &leader);
        group[i]->SetFormation(i + 1);
    }
    leader.SetObjective(25, goal);
    float widest = 0.0f;
    int32_t frames = 0;
    for (; frames < 6000 && leader.m_objective == 25; frames += 10) {
        Step(10);
        if (frames >= 150)
            for (CCivilianPed* ped : group)
                widest = std::fmax(widest, Distance2D(ped->GetPosition(), ped->GetFormationPosition()));
    }
    ASSERT_EQ(leader.m_objective, 0) << "the leader arrived after " << frames << " frames";
    EXPECT_LT(widest, 8.0f) << "each kept near its place all the way, round the corners too";
    Step(150);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "formation " << i + 1);
        EXPECT_EQ(group[i]->m_objective, 15);
        EXPECT_LT(Distance2D(group[i]->GetPosition(), group[i]->GetFormationPosition()), 1.5f)
            << "on its place beside the standing leader";
        EXPECT_GT(Distance2D(group[i]->GetPosition(), start), 20.0f) << "it crossed the town";
        EXPECT_GT(Distance2D(group[i]->GetPosition(), group[(i + 1) % 3]->GetPosition()), 1.0f)
            << "the places differ";
    }
}

TEST_F(CiviliansOnTheSampleWorld, AFollowerLeftFarBehindGivesUpAndComesBackWhenNear)
{
    const CVector at = OnGround(62.0f, 100.0f);
    CCivilianPed& leader = Civilian(OnGround(62.0f, 131.0f), PED_ORIGIN_SCRIPTED);
    CCivilianPed& follower = Civilian(at, PED_ORIGIN_SCRIPTED);
    Step(2);
    follower.SetLeader(&leader);
    follower.SetObjective(12, &leader);
    follower.m_objectiveTimer = 0;

    follower.UpdateLeaderObjective();
    EXPECT_TRUE(follower.m_pedFlags.leaderOutOfRange) << "31 m: first noticed";
    EXPECT_EQ(follower.m_objective, 12);
    follower.UpdateLeaderObjective();
    EXPECT_EQ(follower.m_objective, 0) << "then given up";
    EXPECT_EQ(follower.m_state, PED_STATE_IDLE);
    EXPECT_EQ(follower.m_leader, &leader) << "the leader is kept";

    leader.Teleport(OnGround(62.0f, 129.0f));
    follower.UpdateLeaderObjective();
    EXPECT_FALSE(follower.m_pedFlags.leaderOutOfRange);
    EXPECT_EQ(follower.m_objective, 12) << "29 m: off to the leader again";
}

TEST_F(CiviliansOnTheSampleWorld, AFollowerBehindAndOutOfViewCatchesUpInJumps)
{
    // What is on screen is what the hook says; the camera looks away from every candidate
    // spot (all of it lies behind the camera's near plane).
    const CMatrix viewBefore = gCamera.viewMatrix;
    const bool engineTestBefore = gCamera.useEngineFrustumTest;
    gCamera.useEngineFrustumTest = false;
    gCamera.viewMatrix.SetTranslate(0.0f, -100000.0f, 0.0f);
    bool visible = true;
    static bool* sVisible = nullptr;
    sVisible = &visible;
    CWorld::ms_processHooks.isOnScreen = [](CEntity*) { return *sVisible; };
    CCivilianPed& leader = Civilian(OnGround(62.0f, 125.0f), PED_ORIGIN_SCRIPTED);
    CCivilianPed& follower = Civilian(OnGround(62.0f, 100.0f), PED_ORIGIN_SCRIPTED);
    Step(2);
    const CVector before = follower.GetPosition();
    EXPECT_FALSE(follower.CatchUpWithEntity(&leader)) << "on screen it stays";
    EXPECT_EQ(follower.GetPosition(), before);

    visible = false;
    EXPECT_TRUE(follower.CatchUpWithEntity(&leader));
    const float moved = Distance2D(follower.GetPosition(), before);
    EXPECT_GT(moved, 15.0f);
    EXPECT_LE(moved, 20.01f) << "at most ten 2 m steps";
    EXPECT_NEAR(follower.GetPosition().z, OnGround(follower.GetPosition().x, follower.GetPosition().y).z, 0.2f);
    const CVector jumped = follower.GetPosition();
    EXPECT_FALSE(follower.CatchUpWithEntity(&leader)) << "the next try waits 3 s";
    EXPECT_EQ(follower.GetPosition(), jumped);
    CWorld::ms_processHooks.isOnScreen = nullptr;
    gCamera.viewMatrix = viewBefore;
    gCamera.useEngineFrustumTest = engineTestBefore;
}

TEST_F(CiviliansOnTheSampleWorld, RoutesThroughTheFootpathGraph)
{
    // Near and in a straight walkable line: no route, the ped walks there as an objective.
    const CVector start = OnGround(62.0f, 100.0f);
    CCivilianPed& near = Civilian(start, PED_ORIGIN_SCRIPTED);
    Step(2);
    near.SetIdle();
    EXPECT_TRUE(near.SetFollowPath(PED_MOVE_RUN, nullptr, nullptr, 20000, OnGround(62.0f, 106.0f), 0.0f));
    EXPECT_EQ(near.m_state, PED_STATE_NONE);
    EXPECT_EQ(near.m_objective, 25) << "running: the run-to-area objective";
    EXPECT_EQ(near.m_pathNodeCount, 0);

    // Far behind the block: the route is made of footpath nodes and leads there.
    const CVector goal = OnGround(95.0f, 75.0f);
    CCivilianPed& far = Civilian(OnGround(60.0f, 97.0f), PED_ORIGIN_SCRIPTED);
    Step(2);
    far.SetIdle();
    EXPECT_TRUE(far.SetFollowPath(PED_MOVE_WALK, nullptr, nullptr, 300000, goal, 5.0f));
    ASSERT_EQ(far.m_state, PED_STATE_FOLLOW_PATH);
    ASSERT_GT(far.m_pathNodeCount, 0);
    ASSERT_LE(far.m_pathNodeCount, 8);
    for (int32_t i = 0; i < far.m_pathNodeCount; ++i) {
        const auto* point = static_cast<const CPedRoutePoint*>(far.m_pathNodes[i]);
        ASSERT_GE(point->nodeIndex, ThePaths.GraphFirst(PATH_GRAPH_FOOTPATHS));
        EXPECT_LT(Distance2D(point->position, ThePaths.m_nodes[point->nodeIndex].GetPlainPosition()), 0.2f);
    }
    // The route ends at the footpath node nearest the goal, round the block.
    const int32_t last = static_cast<const CPedRoutePoint*>(far.m_pathNodes[far.m_pathNodeCount - 1])->nodeIndex;
    EXPECT_EQ(last, ThePaths.FindNearestNode(PATH_GRAPH_FOOTPATHS, false, false, false, false, goal.x, goal.y, goal.z,
                                             999999.9f));
    const CVector end = ThePaths.m_nodes[last].GetPlainPosition();
    int32_t frames = 0;
    for (; frames < 8000 && far.m_state == PED_STATE_FOLLOW_PATH; frames += 10) {
        Step(10);
        EXPECT_NEAR(far.GetPosition().z, OnGround(far.GetPosition().x, far.GetPosition().y).z, 0.6f);
    }
    EXPECT_NE(far.m_state, PED_STATE_FOLLOW_PATH) << "the route is over after " << frames << " frames";
    EXPECT_LT(Distance2D(far.GetPosition(), end), 1.5f) << "at its last node";
}

TEST_F(CiviliansOnTheSampleWorld, TwoWanderersFaceToFaceChatForTheSameTime)
{
    const CVector at = OnGround(62.0f, 100.0f);
    CCivilianPed& a = Civilian(at, PED_ORIGIN_AMBIENT, 0.0f);
    CCivilianPed& b = Civilian(at + CVector(0.0f, 1.5f, 0.0f), PED_ORIGIN_AMBIENT, 3.14159265f);
    Step(20);  // the nearby lists fill
    a.m_state = b.m_state = PED_STATE_WANDER_PATH;
    a.m_lastPathNode = a.m_nextPathNode = nullptr;
    a.m_lookTimer = b.m_lookTimer = CTimer::GetTimeInMilliseconds() + 100000;
    ASSERT_GT(a.m_nearbyPedCount, 0);
    // Not on the road (surface 1, all the sample town's ground): chats happen off it.
    for (uint8_t surface : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(surface));
        a.m_surfaceType = surface;
        int32_t tries = 0;
        while (a.m_state != PED_STATE_CHAT && tries++ < 200) {
            a.m_chatTimer = 0;
            a.WanderRoutine();
        }
        if (surface == 1) {
            EXPECT_EQ(a.m_state, PED_STATE_WANDER_PATH) << "no chat on the road";
            EXPECT_EQ(b.m_state, PED_STATE_WANDER_PATH);
            continue;
        }
        ASSERT_EQ(a.m_state, PED_STATE_CHAT);
        EXPECT_EQ(b.m_state, PED_STATE_CHAT);
        EXPECT_EQ(a.m_chatTimer, b.m_chatTimer) << "both for the same time";
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        EXPECT_GE(a.m_chatTimer, now + 10000);
        EXPECT_LT(a.m_chatTimer, now + 14000);
        EXPECT_EQ(a.m_lookTarget, &b);
        EXPECT_EQ(b.m_lookTarget, &a);
    }
}

TEST(PedRouteHelpers, DirectionOctantsRunClockwiseFromNorth)
{
    const struct {
        float dx, dy;
        int32_t octant;
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {1, 0, 2}, {1, -1, 3}, {0, -1, 4}, {-1, -1, 5}, {-1, 0, 6}, {-1, 1, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(GetDirectionOctant(c.dx, c.dy), c.octant) << c.dx << ", " << c.dy;
}

TEST(PedRouteHelpers, TheRouteTableStartsEmpty)
{
    PedState_Initialise();
    for (int32_t i = 0; i < kPedRouteTableSize; ++i) {
        EXPECT_EQ(CPedRouteTable::GetRouteId(i), -1);
        EXPECT_EQ(CPedRouteTable::GetPoint(i), CVector(0.0f, 0.0f, 0.0f));
    }
    EXPECT_EQ(CPedRouteTable::GetRouteId(kPedRouteTableSize), -1) << "past the end reads empty";
}

// A wanderer of the stats record that keeps to walkable ground walks the asphalt pavements
// like anyone; once the town's ground is made of a surface it may not walk on, it finds no
// node to go on to and stops (one log line), while an ordinary wanderer goes on.
TEST_F(CiviliansOnTheSampleWorld, AGroundOnlyWandererTakesOnlyNodesAboveWalkableGround)
{
    LogCapture log;
    CPedStats groundOnly = *CPedStats::Get(1);
    groundOnly.m_id = 28;
    CCivilianPed& careful = Civilian(PavementNear(62.0f, 100.0f));
    careful.m_pedStats = &groundOnly;
    CCivilianPed& plain = Civilian(PavementNear(-62.0f, -100.0f));
    Step(5);
    ASSERT_TRUE(careful.StartWandering(0));
    ASSERT_TRUE(plain.StartWandering(0));
    const CVector start = careful.GetPosition();
    Step(1500);
    EXPECT_GT(Distance2D(careful.GetPosition(), start), 10.0f) << "on asphalt it walks on";
    EXPECT_FALSE(log.Contains("Can't find valid path node, SetWanderPath"));

    CColModel* ground = CModelInfo::GetModelInfo(kCivilianGroundModel)->m_colModel;
    ASSERT_NE(ground, nullptr);
    ASSERT_GT(ground->numTriangles, 0);
    struct Restore {
        CColModel* col;
        uint8_t surface;
        ~Restore()
        {
            for (int32_t i = 0; i < col->numTriangles; ++i)
                col->triangles[i].surface = surface;
        }
    } restore{ground, ground->triangles[0].surface};
    for (int32_t i = 0; i < ground->numTriangles; ++i)
        ground->triangles[i].surface = 4;  // brick: not for walking
    int32_t plainWandering = 0;
    for (int32_t frames = 0; frames < 1500; frames += 10) {
        Step(10);
        plainWandering += plain.m_state == PED_STATE_WANDER_PATH;
    }
    EXPECT_TRUE(log.Contains("Can't find valid path node, SetWanderPath")) << "the careful one stopped";
    EXPECT_GT(plainWandering, 75) << "the other one walks on";
}

// The cash machine's model carries a use point in front of it. A civilian wandering the
// pavement by it walks over, faces the machine and uses it, then goes on its way and does
// not come back for another turn.
TEST_F(CiviliansOnTheSampleWorld, AWandererPassingTheCashMachineUsesItOnceAndGoesOn)
{
    // What the camera sees is streamed in; here the machine's model is asked for directly.
    if (!CStreaming::IsInitialised())
        CStreaming::Initialise();
    CStreaming::RequestModel(kSampleWorldCashMachineId, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldCashMachineId));
    // Its user stands 0.9 in front of it, between the machine and the street, facing +x.
    const CVector place(kSampleWorldCashMachineX - 0.9f, kSampleWorldCashMachineY, 0.0f);

    // On the footpath (x 61), 4 north of the machine.
    CCivilianPed& ped = Civilian(OnGround(61.0f, kSampleWorldCashMachineY + 4.0f));
    Step(5);
    ASSERT_TRUE(ped.StartWandering(4));
    int32_t frames = 0;
    for (; frames < 50 && !ped.m_attractor; ++frames)
        Step();
    ASSERT_NE(ped.m_attractor, nullptr) << "it takes up the cash machine";
    EXPECT_EQ(ped.m_objective, 40) << "and goes to it";
    EXPECT_EQ(CPedUsePointRegistry::Get()->GetNumUsePoints(), 1);

    bool using_ = false;
    for (frames = 0; frames < 1500 && !using_; ++frames) {
        Step();
        using_ = ped.m_waitState == WAIT_USE_ATM;
    }
    ASSERT_TRUE(using_) << "it reaches the machine and uses it";
    EXPECT_LT(Distance2D(ped.GetPosition(), place), 0.8f) << "in front of the machine";
    EXPECT_GT(-std::sin(ped.m_heading), 0.9f) << "facing it";

    for (frames = 0; frames < 3000 && ped.m_attractor; ++frames)
        Step();
    EXPECT_EQ(ped.m_attractor, nullptr) << "done, it lets the machine go";
    EXPECT_EQ(CPedUsePointRegistry::Get()->GetNumUsePoints(), 0);
    Step(500);
    EXPECT_EQ(ped.m_attractor, nullptr) << "once is enough";
    EXPECT_GT(Distance2D(ped.GetPosition(), place), 1.0f) << "it walked on";
}

// The low wall carries a ped effect on its north side. A wanderer notices it only on a
// frame in eight once its chat timer has passed (which a wanderer's chat draw keeps pushing
// on), so passers-by come one after another until one is in range at such a moment: a
// curious one (its seed's low byte under a random byte) walks to the spot to stand there
// facing south over the wall; one that never is glances that way and walks on.
TEST_F(CiviliansOnTheSampleWorld, APasserByTheLowWallStopsToLookOverItWhenCurious)
{
    if (!CStreaming::IsInitialised())
        CStreaming::Initialise();
    CStreaming::RequestModel(kSampleWorldLowWallId, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldLowWallId));
    const WorldgenEffect effect = SampleWorld_LowWallPedEffect();
    const CVector spot(kSampleWorldLowWallX + effect.position.x, kSampleWorldLowWallY + effect.position.y, 0.0f);
    const float south = std::atan2(-effect.direction.x, effect.direction.y);

    struct Case {
        const char* what;
        uint16_t seed;
        bool stops;
    };
    const Case cases[] = {{"curious", 0, true}, {"never curious", 0xFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCivilianPed* ped = nullptr;
        bool investigating = false, glanced = false;
        for (int32_t passers = 0; passers < 400 && !investigating && !glanced; ++passers) {
            if (ped)
                RemoveCivilian(*ped);
            ped = &Civilian(OnGround(spot.x + 2.0f, spot.y + 3.0f));
            ped->m_randomSeed = c.seed;
            Step(5);
            ASSERT_TRUE(ped->StartWandering(4));
            while (!investigating && !glanced && Distance2D(ped->GetPosition(), spot) < 8.0f) {
                Step();
                investigating = ped->m_state == PED_STATE_INVESTIGATE;
                // Not stopping puts its next look for a spot 2 s off.
                glanced = !investigating && ped->m_chatTimer > CTimer::GetTimeInMilliseconds() + 1000;
            }
        }
        ASSERT_TRUE(investigating || glanced) << "no passer-by noticed the spot";
        EXPECT_EQ(investigating, c.stops);
        EXPECT_EQ(glanced, !c.stops);
        if (!c.stops) {
            EXPECT_EQ(ped->m_state, PED_STATE_WANDER_PATH) << "it walks on";
            RemoveCivilian(*ped);
            continue;
        }
        EXPECT_EQ(ped->m_investigateKind, 20u);
        EXPECT_NEAR(ped->m_eventPosition[0], spot.x, 1e-3f);
        EXPECT_NEAR(ped->m_eventPosition[1], spot.y, 1e-3f);
        EXPECT_FLOAT_EQ(ped->m_investigateHeading, south);
        bool there = false;
        for (int32_t frame = 0; frame < 500 && ped->m_state == PED_STATE_INVESTIGATE && !there; ++frame) {
            Step();
            there = Distance2D(ped->GetPosition(), spot) < 0.3f && ped->m_moveState == PED_MOVE_STILL;
        }
        EXPECT_TRUE(there) << "it walks to the spot and stands there";
        RemoveCivilian(*ped);
    }
}

// Three wanderers coming to the cash machine one after another queue behind it; each has
// its turn when the one in front is done, and in the end all have used it and gone on.
TEST_F(CiviliansOnTheSampleWorld, WanderersQueueAtTheCashMachineAndEachHasItsTurn)
{
    if (!CStreaming::IsInitialised())
        CStreaming::Initialise();
    CStreaming::RequestModel(kSampleWorldCashMachineId, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldCashMachineId));

    // Close behind one another on the footpath, all setting off together.
    std::vector<CCivilianPed*> queue;
    for (int i = 0; i < 3; ++i)
        queue.push_back(&Civilian(OnGround(61.0f, kSampleWorldCashMachineY + 3.0f + 1.2f * float(i))));
    Step(5);
    for (CCivilianPed* ped : queue)
        ASSERT_TRUE(ped->StartWandering(4));
    for (int32_t frames = 0; frames < 50; ++frames)
        Step();
    for (size_t i = 0; i < queue.size(); ++i)
        ASSERT_NE(queue[i]->m_attractor, nullptr) << "ped " << i << " takes up the cash machine";
    EXPECT_EQ(CPedUsePointRegistry::Get()->GetNumUsePoints(), 1) << "one queue";

    std::vector<int32_t> servedAt(queue.size(), -1);
    for (int32_t frame = 0; frame < 12000 && CPedUsePointRegistry::Get()->GetNumUsePoints() > 0; ++frame) {
        Step();
        for (size_t i = 0; i < queue.size(); ++i)
            if (servedAt[i] < 0 && queue[i]->m_waitState == WAIT_USE_ATM)
                servedAt[i] = frame;
        int32_t using_ = 0;
        for (CCivilianPed* ped : queue)
            using_ += ped->m_waitState == WAIT_USE_ATM;
        ASSERT_LE(using_, 1) << "one at a time, frame " << frame;
    }
    for (size_t i = 0; i < queue.size(); ++i) {
        EXPECT_GE(servedAt[i], 0) << "ped " << i << " had its turn";
        EXPECT_EQ(queue[i]->m_attractor, nullptr) << "ped " << i << " let the machine go";
    }
    EXPECT_EQ(CPedUsePointRegistry::Get()->GetNumUsePoints(), 0);
}
