// The player on the sample world's town, spawned by the net game from the test server on
// loopback: it comes down onto the town's ground at the spawn point, the stick walks, runs
// and turns it over the ground tiles' seams, a full stick raises the requested speed step by
// step and the walk and run blend at their weights, and a remote player's ped given the
// recorded pad states goes the same way. 50 world frames a second on the net game's clock.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/rw/Engine.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/EventList.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedType.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedSpawn.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/vehicles/Vehicle.h"
#include "streaming/CdStream.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"
#include "streaming/FileLoader.h"
#include "streaming/InstanceGrid.h"
#include "streaming/Streaming.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "tests/peds/PlayerMoveCases.h"
#include "tests/streaming/SampleWorldSupport.h"
#include "tools/worldgen/PedFigure.h"

namespace {

constexpr float kWalkPi = 3.14159265f;
// The sample world's walker, the ground tile's model, and where the run command spawns the
// player: on the seam of the ground tiles (x = 0) in the town's open square, facing north.
constexpr int32_t kWalkerModel = 20;
constexpr int32_t kGroundModel = 2000;
constexpr float kSpawnX = 0.0f, kSpawnY = -20.0f, kSpawnZ = 1.0f;
// The world's figures stand lowered by this much, their position being above the ground.
constexpr float kWalkFigureLift = -1.14f;
// How high a standing ped's centre keeps above the ground.
constexpr float kWalkStandHeight = 1.04f;

double WalkClock() { return static_cast<double>(nettest::gMicros.load()) / 1000.0; }

// The net game's services with the real spawn behind the recording.
struct SpawningServices : nettest::RecordingServices {
    void SpawnLocalPlayer(int skin, float x, float y, float z, float heading) override
    {
        RecordingServices::SpawnLocalPlayer(skin, x, y, z, heading);
        NetGameServices::SpawnLocalPlayer(skin, x, y, z, heading);
    }
};

}  // namespace

class PlayerWalksOnTheSampleWorld : public nettest::NetGameFixture
{
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        rw::Engine::init(nullptr, 0);
        NodeName_PluginAttach();
        EntityVisibility_PluginAttach();
        RpAnimBlendPluginAttach();
        rw::Skin::pluginAttach();
        rw::HAnimHierarchy::pluginAttach();
        rw::Engine::open(nullptr);
        rw::Engine::start();
        engineUp = true;
        ASSERT_NO_FATAL_FAILURE(WriteSampleWorld(data));

        CFileManager::Initialise();
        CPools::Initialise();
        CBuiltinColModels::Initialise();
        CSpecialModels::Reset();
        CModelInfo::Initialise();
        CCollision::Init();
        CTxdStore::Initialise();
        WorldLists_Initialise();
        CWorld::ResetScanCounters();
        InstanceGrid::Clear();
        CdStream_OpenImage(2);
        CPedStats::Initialise();
        PedData_InstallFileLoaderLink();
        CFileLoader::LoadLevel("DATA\\CONFIG.DAT");
        // The models' clumps (the player's first model and the walker's) are the figure the
        // world's archive holds for them.
        for (int32_t id : {0, kWalkerModel}) {
            auto* info = static_cast<CPedModelInfo*>(CModelInfo::GetModelInfo(id));
            ASSERT_NE(info, nullptr);
            ASSERT_EQ(info->m_type, MITYPE_PED);
            info->SetClump(Worldgen_PedFigureClump("figure", kWalkFigureLift));
        }
        CAnimManager::Initialise();
        CAnimManager::SetGroupClumpSource([](int32_t) { return Worldgen_PedFigureClump("figure", kWalkFigureLift); });
        CAnimManager::LoadAnimFilesAndGroups();
        CPed::Initialise();
        World_InstallEventListHooks();
        CEventList::Initialise();

        CTimer::SetTimeSource(WalkClock);
        CTimer::Initialise();
        cameraOptionBefore = gbPlayerCameraOption;
        gbPlayerCameraOption = false;  // the stick steers against the camera's heading
        orientationBefore = gCamera.orientation;
        randomBefore = GetRandomNumberState();
        SetRandomNumberState(4242);
        CPad::GetPad(0)->currentState.Clear();
        CPad::GetPad(0)->previousState.Clear();
        InstanceGrid::UpdateAround(CVector(0.0f, 0.0f, 50.0f));
    }

    void TearDown() override
    {
        for (int32_t index : {0, kRemoteIndex})
            if (CPlayerPed* ped = CPlayerInfo::Players[index].ped) {
                CWorld::Remove(ped);
                delete ped;
            }
        NetGameFixture::TearDown();
        CPad::GetPad(0)->currentState.Clear();
        CPad::GetPad(0)->previousState.Clear();
        gbPlayerCameraOption = cameraOptionBefore;
        gCamera.orientation = orientationBefore;
        SetRandomNumberState(randomBefore);
        CEventList::Initialise();
        CEventList::SetWorld(CEventListWorld{});
        InstanceGrid::UpdateAround(CVector(1.0e6f, 1.0e6f, 0.0f));
        InstanceGrid::Clear();
        CStreaming::Shutdown();
        CdStreamStop();
        CAnimManager::Shutdown();
        CAnimManager::SetGroupClumpSource(nullptr);
        CAnimManager::SetBlockRemover(nullptr);
        CPedStats::Shutdown();
        CPedType::Initialise();
        CPed::RemovePhysicsHooks();
        ReleaseSampleWorldStores();
        CTimer::SetTimeSource(nullptr);
        CTimer::Initialise();
        if (engineUp)
            rw::Engine::term();
    }

    // Joins the test server, which spawns the player where the run command does, and waits
    // for the spawned call; the camera then looks north.
    void JoinAndSpawnInTheSquare()
    {
        JoinScriptOptions options;
        options.spawnSkin = kWalkerModel;
        options.spawnX = kSpawnX;
        options.spawnY = kSpawnY;
        options.spawnZ = kSpawnZ;
        options.spawnHeading = 0.0f;
        StartServer(options);
        StartGame("Player_One", &spawning);
        ChooseServer();
        ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && join->Clients()[0].spawned; }, 20'000'000));
        gCamera.orientation = 0.0f;
    }

    // The town's ground under (x, y).
    static float GroundZ(float x, float y)
    {
        CColPoint point;
        CEntity* hit = nullptr;
        EXPECT_TRUE(CWorld::ProcessLineOfSight(CVector(x, y, 50.0f), CVector(x, y, -50.0f), point, hit, true, false,
                                               false, false, false, false, false, false));
        return point.point.z;
    }

    // One world frame of 20 ms: the transport and the server pass, the net game runs, pad 0
    // moves on to the stick and sprint, then the world runs and the peds' bones are rebuilt
    // as the renderer's pre-render pass does.
    void Step(int32_t frames = 1, int16_t x = 0, int16_t y = 0, bool sprint = false)
    {
        for (int32_t i = 0; i < frames; ++i) {
            for (int32_t pass = 0; pass < 4; ++pass) {
                nettest::gMicros += 5'000;
                if (clientPeer->IsActive())
                    clientPeer->UpdateCycle();
                server->Pass();
                join->Poll();
            }
            game->Process();
            CPad* pad = CPad::GetPad(0);
            pad->previousState = pad->currentState;
            PlayerPad_Fill(pad->currentState, x, y, sprint);
            CTimer::Update();
            CWorld::Process();
            CPedPool* pool = CPools::GetPedPool();
            for (int32_t slot = 0; slot < pool->GetSize(); ++slot)
                if (CPed* ped = pool->GetSlot(slot))
                    ped->PreRender();
        }
    }

    // Joins as JoinAndSpawnInTheSquare, and the server then makes the sample car beside the
    // spawn point and seats the player at its wheel, as the run command's server does.
    void JoinAndSitInTheSampleCar()
    {
        JoinScriptOptions options;
        options.spawnSkin = kWalkerModel;
        options.spawnX = kSpawnX;
        options.spawnY = kSpawnY;
        options.spawnZ = kSpawnZ;
        options.spawnHeading = 0.0f;
        options.createVehicle = true;
        options.vehicle.model = 400;
        options.vehicle.x = 3.0f;
        options.vehicle.y = kSpawnY;
        options.vehicle.z = 1.0f;
        options.vehicle.seat = 0;
        StartServer(options);
        StartGame("Player_One", &spawning);
        ChooseServer();
        ASSERT_TRUE(RunUntil(
            [&] {
                const CPlayerPed* ped = CPlayerInfo::Players[0].ped;
                return ped && ped->m_inVehicle && ped->m_vehicle;
            },
            20'000'000));
    }

    // The local player put back at the spawn point as the net game puts it, come to rest.
    CPlayerPed& Respawn()
    {
        EXPECT_TRUE(PlayerPed_SpawnLocal(kWalkerModel, kSpawnX, kSpawnY, kSpawnZ + 0.5f, 0.0f));
        CPlayerPed* ped = CPlayerInfo::Players[0].ped;
        Step(30);
        return *ped;
    }

    static CAnimBlendAssociation* Anim(CPed& ped, uint32_t id)
    {
        return RpAnimBlendClumpGetAssociation(reinterpret_cast<rw::Clump*>(ped.m_rwObject), id);
    }

    static constexpr int32_t kRemoteIndex = 5;
    TempDataDir data;
    SpawningServices spawning;
    bool engineUp = false;
    uint64_t randomBefore = 0;
    bool cameraOptionBefore = true;
    float orientationBefore = 0.0f;
};

// The test server's spawn makes the local ped with the walker's skin at the point, facing
// north; it comes down onto the town's ground and stands on the ground tile.
TEST_F(PlayerWalksOnTheSampleWorld, TheNetGamesSpawnStandsOnTheTownsGround)
{
    ASSERT_NO_FATAL_FAILURE(JoinAndSpawnInTheSquare());
    EXPECT_EQ(spawning.spawns, 1);
    CPlayerPed* ped = CPlayerInfo::Players[0].ped;
    ASSERT_NE(ped, nullptr);
    EXPECT_FALSE(ped->m_entryInfoList.IsEmpty()) << "in the world";
    EXPECT_EQ(ped->m_modelIndex, kWalkerModel);
    EXPECT_NEAR(ped->m_heading, 0.0f, 1e-4f);
    Step(60);
    EXPECT_TRUE(ped->m_pedFlags.standing);
    EXPECT_NEAR(ped->GetPosition().x, kSpawnX, 0.05f);
    EXPECT_NEAR(ped->GetPosition().y, kSpawnY, 0.05f);
    EXPECT_NEAR(ped->GetPosition().z, GroundZ(kSpawnX, kSpawnY) + kWalkStandHeight, 0.05f);
    EXPECT_EQ(ped->GetObjectModelBelow(), kGroundModel);
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
}

// From the spawn point on the tiles' seam the stick walks, runs, sprints and turns the
// player over the town's ground: each frame it stands on the ground, it keeps its line,
// and each faster pace covers more ground. A full stick raises the requested speed a step
// at a time, and held stick lengths blend walk and run at their weights.
TEST_F(PlayerWalksOnTheSampleWorld, PadInputWalksRunsAndTurnsThePlayerOnTheTownsGround)
{
    ASSERT_NO_FATAL_FAILURE(JoinAndSpawnInTheSquare());
    struct Case {
        const char* name;
        int16_t x, y;
        bool sprint;
        CVector direction;
        float heading;
        bool crossesSeam;  // north over the tiles' seam at y = 0
    };
    // From the seam at x = 0: north, sideways off it and back south.
    const Case cases[] = {{"walk", 0, -40, false, {0, 1, 0}, 0.0f, false},
                          {"run", 0, -128, false, {0, 1, 0}, 0.0f, true},
                          {"sprint", 0, -128, true, {0, 1, 0}, 0.0f, true},
                          {"right", 128, 0, false, {1, 0, 0}, -kWalkPi / 2.0f, false},
                          {"left", -128, 0, false, {-1, 0, 0}, kWalkPi / 2.0f, false},
                          {"back", 0, 127, false, {0, -1, 0}, kWalkPi, false}};
    float lastForward = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerPed& ped = Respawn();
        ASSERT_TRUE(ped.m_pedFlags.standing);
        const CVector start = ped.GetPosition();
        float worstHeight = 0.0f;
        for (int32_t frame = 0; frame < 250; ++frame) {
            Step(1, c.x, c.y, c.sprint);
            const CVector at = ped.GetPosition();
            const float off = std::fabs(at.z - GroundZ(at.x, at.y) - kWalkStandHeight);
            worstHeight = std::fmax(worstHeight, off);
        }
        EXPECT_LT(worstHeight, 0.05f) << "on the ground every frame";
        EXPECT_TRUE(ped.m_pedFlags.standing);
        const CVector moved = ped.GetPosition() - start;
        const float along = moved.x * c.direction.x + moved.y * c.direction.y;
        EXPECT_GT(along, 2.5f);
        EXPECT_LT(std::fabs(moved.x * c.direction.y - moved.y * c.direction.x), 0.3f * along) << "off its line";
        EXPECT_NEAR(std::fabs(std::remainder(ped.m_heading - c.heading, 2.0f * kWalkPi)), 0.0f, 0.02f);
        if (c.direction.y > 0.99f) {
            EXPECT_GT(along, lastForward * 1.2f) << "faster than the pace before";
            lastForward = along;
        }
        if (c.crossesSeam) {
            EXPECT_GT(ped.GetPosition().y, 0.0f) << "over the seam";
        }
    }

    CPlayerPed& ped = Respawn();
    for (int32_t k = 1; k <= 32; ++k) {
        Step(1, 0, -128);
        EXPECT_NEAR(ped.m_moveInput, PlayerExpectedMoveInput(k), 1e-4f) << k;
    }
    Step(1);
    EXPECT_EQ(ped.m_moveInput, 0.0f);

    for (const PlayerBlendCase& c : kPlayerBlendCases) {
        SCOPED_TRACE(c.y);
        CPlayerPed& walker = Respawn();
        Step(80, 0, c.y);
        ASSERT_NE(Anim(walker, 0), nullptr);
        ASSERT_NE(Anim(walker, 1), nullptr);
        EXPECT_EQ(Anim(walker, 4), nullptr) << "the walk start is over";
        EXPECT_NEAR(Anim(walker, 0)->blendAmount, c.walk, 1e-5f);
        EXPECT_NEAR(Anim(walker, 1)->blendAmount, c.run, 1e-5f);
        EXPECT_EQ(walker.m_moveState, c.moveState);
    }
}

// The local player's pad states over a course through the square, across the seams, given
// to a remote player's ped from the same point while pad 0 says something else: the remote
// ped goes the same way to the bit.
TEST_F(PlayerWalksOnTheSampleWorld, ARemotePlayersPedFollowsTheLocalTrajectoryFromTheSamePadStates)
{
    ASSERT_NO_FATAL_FAILURE(JoinAndSpawnInTheSquare());
    struct Input {
        int16_t x, y;
        bool sprint;
    };
    std::vector<Input> script;
    for (int32_t i = 0; i < 260; ++i)
        script.push_back({static_cast<int16_t>(i < 60 ? 0 : i < 120 ? 90 : i < 200 ? -50 : 128),
                          static_cast<int16_t>(i < 150 ? -128 : i < 180 ? -40 : i < 230 ? 127 : 0),
                          i >= 30 && i < 90});

    const auto trace = [](std::vector<float>& out, const CPlayerPed& ped) {
        out.insert(out.end(), {ped.GetPosition().x, ped.GetPosition().y, ped.GetPosition().z, ped.m_heading,
                               ped.m_moveInput, static_cast<float>(ped.m_moveState)});
    };

    SetRandomNumberState(4242);
    CPlayerPed& local = Respawn();
    std::vector<float> localTrace;
    for (const Input& in : script) {
        Step(1, in.x, in.y, in.sprint);
        trace(localTrace, local);
    }
    const CVector end = local.GetPosition();
    EXPECT_GT(std::hypot(end.x - kSpawnX, end.y - kSpawnY), 5.0f) << "the script did move the ped";
    PlayerPed_HoldOutOfWorld();  // out of the remote ped's way

    SetRandomNumberState(4242);
    CPlayerPed* remote = CPlayerPed::CreateForPlayer(kRemoteIndex);
    ASSERT_NE(remote, nullptr);
    RemovePlayerPedFromWorld(kRemoteIndex);
    remote->m_matrix.position = CVector(kSpawnX, kSpawnY, kSpawnZ + 0.5f);
    ASSERT_TRUE(remote->SetSkin(kWalkerModel));
    AddPlayerPedToWorld(kRemoteIndex);
    CPadState still;
    PlayerPad_Fill(still, 0, 0, false);
    remote->SetRemotePadState(still);
    Step(10, -77, 33, true);
    std::vector<float> remoteTrace;
    for (const Input& in : script) {
        CPadState state;
        PlayerPad_Fill(state, in.x, in.y, in.sprint);
        remote->SetRemotePadState(state);
        Step(1, -77, 33, true);  // the local pad says something else entirely
        trace(remoteTrace, *remote);
    }
    ASSERT_EQ(localTrace.size(), remoteTrace.size());
    for (size_t i = 0; i < localTrace.size(); ++i)
        ASSERT_EQ(localTrace[i], remoteTrace[i]) << "value " << i % 6 << " of frame " << i / 6;
    EXPECT_EQ(CPad::GetPad(0)->currentState.channels[0], -77) << "pad 0 is given back";
}
// The server seats the player at the sample car's wheel: the driver takes the base group's
// seated pose from the world's animation package (no group lookup fails), its thighs
// reach forward along the car and its hands towards the wheel, frame after frame.
TEST_F(PlayerWalksOnTheSampleWorld, TheServerSeatsThePlayerAtTheSampleCarsWheelAndItSits)
{
    static std::string seatLog;
    seatLog.clear();
    DebugLog_SetSink([](const char* line) { seatLog += line; });
    JoinAndSitInTheSampleCar();
    Step(30);
    DebugLog_SetSink(nullptr);
    if (HasFatalFailure())
        return;
    CPlayerPed* ped = CPlayerInfo::Players[0].ped;
    ASSERT_NE(ped, nullptr);
    CVehicle* car = ped->m_vehicle;
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->m_driver, ped);
    ASSERT_NE(ped->m_vehicleAnim, nullptr);
    EXPECT_EQ(ped->m_vehicleAnim->animId, 106);
    EXPECT_STRCASEEQ(ped->m_vehicleAnim->hierarchy->m_name, "CAR_sit");
    EXPECT_EQ(seatLog.find("src/animation/AnimBlendAssocGroup"), std::string::npos) << seatLog;

    // Bone places in the car's frame: forward is +y, up +z.
    const CMatrix& m = car->GetMatrix();
    const auto inCar = [&](int32_t bone) {
        const rw::Matrix* b = ped->GetBoneMatrix(bone);
        EXPECT_NE(b, nullptr) << bone;
        const CVector d = b ? CVector(b->pos.x, b->pos.y, b->pos.z) - m.position : CVector(0, 0, 0);
        return CVector(DotProduct(d, m.right), DotProduct(d, m.up), DotProduct(d, m.at));
    };
    for (const auto& [hip, knee] : {std::pair{41, 42}, std::pair{51, 52}}) {
        SCOPED_TRACE(hip);
        const CVector h = inCar(hip), k = inCar(knee);
        EXPECT_GT(k.y - h.y, 0.35f) << "the thigh reaches forward";
        EXPECT_LT(std::fabs(k.z - h.z), 0.1f) << "level along the seat";
    }
    // The upper arms turn from the shoulders towards the wheel, ahead of the shoulders.
    for (const auto& [shoulder, elbow] : {std::pair{22, 23}, std::pair{32, 33}}) {
        SCOPED_TRACE(shoulder);
        EXPECT_GT(inCar(elbow).y - inCar(shoulder).y, 0.15f);
    }
}

// A line straight down finds the ground tile everywhere in the town, on the seams and
// corners of the tiles too, where a ped standing on a seam would otherwise fall through.
TEST_F(PlayerWalksOnTheSampleWorld, ALineDownFindsTheGroundOnTheTilesSeams)
{
    struct Point {
        float x, y;
    };
    // Inside a tile, then on the seams through the square and the streets, and a corner.
    for (const Point& p : {Point{5, 5}, Point{kSpawnX, kSpawnY}, Point{0, 30}, Point{-30, 0}, Point{50, 0},
                           Point{0, -50}, Point{0, 0}}) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        CColPoint point;
        CEntity* hit = nullptr;
        ASSERT_TRUE(CWorld::ProcessLineOfSight(CVector(p.x, p.y, 50.0f), CVector(p.x, p.y, -50.0f), point, hit, true,
                                               false, false, false, false, false, false, false));
        EXPECT_EQ(point.point.z, 0.0f);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->m_modelIndex, kGroundModel);
    }
}
