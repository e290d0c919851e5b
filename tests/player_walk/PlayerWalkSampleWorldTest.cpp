// The player on the sample world's town, spawned by the net game from the test server on
// loopback: it comes down onto the town's ground at the spawn point, the stick walks, runs
// and turns it over the ground tiles' seams, a full stick raises the requested speed step by
// step and the walk and run blend at their weights, and a remote player's ped given the
// recorded pad states goes the same way. 50 world frames a second on the net game's clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <string>
#include <tuple>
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
#include "src/peds/CivilianPed.h"
#include "netgame/NetIds.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/SyncRecords.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Bike.h"
#include "tools/worldgen/SampleWorld.h"
#include "transport/BitStream.h"
#include "transport/PacketIds.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/PlayerPedServices.h"
#include "src/peds/PlayerPedSpawn.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleAI.h"
#include "streaming/SurfaceTable.h"
#include "src/vehicles/HandlingMgr.h"
#include "streaming/CdStream.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"
#include "streaming/FileLoader.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/InstanceGrid.h"
#include "streaming/Streaming.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "tests/peds/PlayerMoveCases.h"
#include "tests/support/RemotePlayerCalls.h"
#include "tests/support/SampleWorldPeds.h"

namespace {

constexpr float kWalkPi = 3.14159265f;
// The sample world's walker, the ground tile's model, and where the run command spawns the
// player: on the seam of the ground tiles (x = 0) in the town's open square, facing north.
constexpr int32_t kWalkerModel = SampleWorldPeds::kWalkerModel;
constexpr int32_t kGroundModel = 2000;
constexpr float kSpawnX = 0.0f, kSpawnY = -20.0f, kSpawnZ = 1.0f;
constexpr float kWalkStandHeight = SampleWorldPeds::kStandHeight;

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
        if (withVehicleTables) {
            savedHandling = std::make_unique<CHandlingMgr>(gHandlingMgr);
            std::memcpy(savedAdhesion, CSurfaceTable::ms_aAdhesiveLimitTable, sizeof savedAdhesion);
            ASSERT_NO_FATAL_FAILURE(world.Load(WalkClock, 0, [] {
                CSurfaceTable::LoadSurfaceTable("DATA\\SURFACE.DAT");
                gHandlingMgr.Initialise();
                HandlingMgr_InstallFileLoaderLink();
            }));
        } else {
            ASSERT_NO_FATAL_FAILURE(world.Load(WalkClock));
        }
        orientationBefore = gCamera.orientation;
    }

    void TearDown() override
    {
        if (servicesInstalled)
            PlayerPed_InstallPlayerServices(false);
        // A joined game moved the local record to its player id.
        for (int32_t index : {CPlayerInfo::FocusPlayer, kRemoteIndex})
            if (CPlayerPed* ped = CPlayerInfo::Players[index].ped) {
                CWorld::Remove(ped);
                delete ped;
            }
        NetGameFixture::TearDown();
        gCamera.orientation = orientationBefore;
        world.Unload();
        if (savedHandling) {
            FileLoader_ResetLinks();
            gHandlingMgr = *savedHandling;
            std::memcpy(CSurfaceTable::ms_aAdhesiveLimitTable, savedAdhesion, sizeof savedAdhesion);
        }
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
            if (jumpHeld)
                pad->currentState.channels[kJumpChannel] = 255;
            CTimer::Update();
            CWorld::Process();
            SampleWorldPeds::PreRenderPeds();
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
                const CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
                return ped && ped->m_inVehicle && ped->m_vehicle;
            },
            20'000'000));
    }

    // Joins with the sample car made beside the spawn point (x east of it, 2 ahead, facing
    // north) and nobody in it; the server's enter and exit calls are listed in *calls. The
    // player services stay installed until the fixture ends.
    CAutomobile* JoinBesideTheSampleCar(float x, std::vector<uint8_t>* calls)
    {
        JoinScriptOptions options;
        options.spawnSkin = kWalkerModel;
        options.spawnX = kSpawnX;
        options.spawnY = kSpawnY;
        options.spawnZ = kSpawnZ;
        options.createVehicle = true;
        options.vehicle.model = 400;
        options.vehicle.x = x;
        options.vehicle.y = kSpawnY + 2.0f;
        options.vehicle.z = 1.0f;
        options.vehicle.seat = -1;
        StartServer(options);
        server->RegisterCall(RPC_ENTER_VEHICLE, [calls](const ReceivedCall&) { calls->push_back(RPC_ENTER_VEHICLE); });
        server->RegisterCall(RPC_EXIT_VEHICLE, [calls](const ReceivedCall&) { calls->push_back(RPC_EXIT_VEHICLE); });
        StartGame("Player_One", &spawning);
        ChooseServer();
        EXPECT_TRUE(RunUntil([&] { return !join->Clients().empty() && join->Clients()[0].spawned; }, 20'000'000));
        PlayerPed_InstallPlayerServices(true);
        servicesInstalled = true;
        Step(40);
        CVehicle* found = nullptr;
        EXPECT_TRUE(RunUntil([&] { return (found = game->GetVehiclePool()->GetAt(options.vehicle.id)) != nullptr; },
                             5'000'000));
        if (!found || found->m_vehicleType != VEHICLE_TYPE_CAR)
            return nullptr;
        Step(20);
        return static_cast<CAutomobile*>(found);
    }

    // One frame's tap of the enter button (pad channel 15).
    static void TapEnter()
    {
        CPad& pad = CPad::Pads[0];
        pad.previousState.channels[15] = 0;
        pad.currentState.channels[15] = 255;
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ProcessEnterExit();
        pad.currentState.channels[15] = 0;
    }

    // The local player put back at the spawn point as the net game puts it, come to rest.

    CPlayerPed& Respawn()
    {
        EXPECT_TRUE(PlayerPed_SpawnLocal(kWalkerModel, kSpawnX, kSpawnY, kSpawnZ + 0.5f, 0.0f));
        CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
        Step(30);
        return *ped;
    }

    static constexpr int32_t kRemoteIndex = 5;
    // The jump button (the space key's channel); held while set.
    static constexpr int32_t kJumpChannel = 14;
    bool jumpHeld = false;
    // Set by a fixture whose cars drive: the surface and handling tables load with the world.
    bool withVehicleTables = false;
    std::unique_ptr<CHandlingMgr> savedHandling;
    float savedAdhesion[kNumAdhesiveGroups][kNumAdhesiveGroups]{};
    bool servicesInstalled = false;
    SampleWorldPeds world;
    SpawningServices spawning;
    float orientationBefore = 0.0f;
};

// The test server's spawn makes the local ped with the walker's skin at the point, facing
// north; it comes down onto the town's ground and stands on the ground tile.
TEST_F(PlayerWalksOnTheSampleWorld, TheNetGamesSpawnStandsOnTheTownsGround)
{
    ASSERT_NO_FATAL_FAILURE(JoinAndSpawnInTheSquare());
    EXPECT_EQ(spawning.spawns, 1);
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ASSERT_NE(ped, nullptr);
    EXPECT_FALSE(ped->m_entryInfoList.IsEmpty()) << "in the world";
    EXPECT_EQ(ped->m_modelIndex, kWalkerModel);
    EXPECT_NEAR(ped->m_heading, 0.0f, 1e-4f);
    Step(60);
    EXPECT_TRUE(ped->m_pedFlags.standing);
    EXPECT_NEAR(ped->GetPosition().x, kSpawnX, 0.05f);
    EXPECT_NEAR(ped->GetPosition().y, kSpawnY, 0.05f);
    EXPECT_NEAR(ped->GetPosition().z, SampleWorldPeds::GroundZ(kSpawnX, kSpawnY) + kWalkStandHeight, 0.05f);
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
    // From the seam at x = 0: north, sideways off it and back south.
    const PlayerPadCase cases[] = {{"walk", 0, -40, false, {0, 1, 0}, 0.0f, false},
                                   {"run", 0, -128, false, {0, 1, 0}, 0.0f, true},
                                   {"sprint", 0, -128, true, {0, 1, 0}, 0.0f, true},
                                   {"right", 128, 0, false, {1, 0, 0}, -kWalkPi / 2.0f, false},
                                   {"left", -128, 0, false, {-1, 0, 0}, kWalkPi / 2.0f, false},
                                   {"back", 0, 127, false, {0, -1, 0}, kWalkPi, false}};
    float lastForward = 0.0f;
    for (const PlayerPadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerPed& ped = Respawn();
        ASSERT_TRUE(ped.m_pedFlags.standing);
        const CVector start = ped.GetPosition();
        float worstHeight = 0.0f;
        for (int32_t frame = 0; frame < 250; ++frame) {
            Step(1, c.x, c.y, c.sprint);
            const CVector at = ped.GetPosition();
            const float off = std::fabs(at.z - SampleWorldPeds::GroundZ(at.x, at.y) - kWalkStandHeight);
            worstHeight = std::fmax(worstHeight, off);
        }
        EXPECT_LT(worstHeight, 0.05f) << "on the ground every frame";
        EXPECT_TRUE(ped.m_pedFlags.standing);
        ExpectPlayerWentTheCasesWay(ped, start, c, 2.5f, lastForward);
        if (c.crossesSeam) {
            EXPECT_GT(ped.GetPosition().y, 0.0f) << "over the seam";
        }
    }

    CPlayerPed& ped = Respawn();
    ExpectFullStickRampsTheRequestedSpeed(ped, [&](int16_t y) { Step(1, 0, y); });

    for (const PlayerBlendCase& c : kPlayerBlendCases) {
        SCOPED_TRACE(c.y);
        CPlayerPed& walker = Respawn();
        Step(80, 0, c.y);
        ExpectPlayerBlend(walker, c);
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
// The player taps the enter button beside the sample car: it walks to the driver's door,
// aligns, opens it (standing at the open door), climbs in, shuts it and sits at the wheel;
// after the drive it taps again when stopped and gets out, standing on the ground beside
// the driver's door with the door shut behind it. The server receives the enter call,
// then the exit call.
TEST_F(PlayerWalksOnTheSampleWorld, ThePlayerWalksToTheDriversDoorGetsInDrivesAndGetsOutBesideIt)
{
    std::vector<uint8_t> calls;
    CAutomobile* car = JoinBesideTheSampleCar(3.5f, &calls);
    ASSERT_NE(car, nullptr);
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ASSERT_NE(ped, nullptr);
    ASSERT_FALSE(ped->m_inVehicle);
    ClearRecentVehicles();

    TapEnter();
    EXPECT_EQ(ped->m_objective, 18);

    bool aligned = false, atOpenDoor = false;
    float doorOpened = 0.0f;
    for (int32_t frame = 0; frame < 600 && !(ped->m_inVehicle && ped->m_state == PED_STATE_DRIVING); ++frame) {
        Step(1);
        if (ped->m_state == PED_STATE_ENTER_CAR) {
            aligned = true;
            EXPECT_EQ(ped->m_vehicleDoor, 10) << "the driver's door, the nearer one";
            doorOpened = std::fmax(doorOpened, car->m_doors[2].GetOpenRatio());
            if (ped->m_vehicleAnim && ped->m_vehicleAnim->animId == 80) {
                const CVector door = GetVehicleDoorPosition(car, 10);
                const CVector at = ped->GetPosition();
                if (std::hypot(at.x - door.x, at.y - door.y) < 0.3f)
                    atOpenDoor = true;
            }
        }
    }
    EXPECT_TRUE(aligned);
    EXPECT_TRUE(atOpenDoor) << "standing at the door while opening it";
    EXPECT_GT(doorOpened, 0.9f) << "the door swung open";
    ASSERT_TRUE(ped->m_inVehicle);
    EXPECT_EQ(car->m_driver, ped);
    EXPECT_EQ(ped->m_state, PED_STATE_DRIVING);
    EXPECT_TRUE(car->m_doors[2].IsClosed()) << "shut behind the driver";
    ASSERT_NE(ped->m_vehicleAnim, nullptr);
    EXPECT_EQ(ped->m_vehicleAnim->animId, 106) << "sitting";
    // Among the recent vehicles the full pool's relief spares.
    EXPECT_NE(std::find(std::begin(gVehicleAI.recent), std::end(gVehicleAI.recent), car), std::end(gVehicleAI.recent));

    // The drive: the car stands somewhere else, at rest.
    Step(10);
    car->SetPosition(car->GetPosition() + CVector(0.0f, 8.0f, 0.0f));
    car->m_moveSpeed = car->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    Step(10);
    car->m_moveSpeed = car->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);

    TapEnter();
    EXPECT_EQ(ped->m_objective, 16);
    for (int32_t frame = 0; frame < 600 && (ped->m_inVehicle || ped->m_state != PED_STATE_IDLE); ++frame)
        Step(1);
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(car->m_driver, nullptr);
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
    const CVector door = GetVehicleDoorPosition(car, 10);
    const CVector at = ped->GetPosition();
    EXPECT_LT(std::hypot(at.x - door.x, at.y - door.y), 0.6f) << "beside the driver's door";
    EXPECT_NEAR(at.z - SampleWorldPeds::GroundZ(at.x, at.y), kWalkStandHeight, 0.1f) << "on the ground";
    EXPECT_TRUE(car->m_doors[2].IsClosed());
    EXPECT_EQ(car->m_doorsEntering, 0);
    EXPECT_EQ(car->m_doorsExiting, 0);

    Step(10);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], RPC_ENTER_VEHICLE);
    EXPECT_EQ(calls[1], RPC_EXIT_VEHICLE);
}

// A civilian sits in the sample car's front passenger seat; the player taps enter on the
// car's right side: it takes the front right door, pulls the passenger out there (who
// lands beside the car, out of its seat) and shuffles across to the wheel.
TEST_F(PlayerWalksOnTheSampleWorld, ThePlayerEnteringByThePassengersSidePullsThePassengerOut)
{
    std::vector<uint8_t> calls;
    CAutomobile* car = JoinBesideTheSampleCar(-3.0f, &calls);
    ASSERT_NE(car, nullptr);
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ASSERT_NE(ped, nullptr);
    CCivilianPed* passenger = new CCivilianPed(PEDTYPE_CIVMALE, kWalkerModel);
    ASSERT_NE(passenger, nullptr);
    passenger->SetPosition(car->GetPosition());
    CWorld::Add(passenger);
    passenger->PutIntoVehicle(car, 1);
    ASSERT_EQ(car->m_passengers[0], passenger);
    Step(5);

    TapEnter();
    EXPECT_EQ(ped->m_objective, 18);
    bool jacked = false, dragged = false;
    for (int32_t frame = 0; frame < 600 && !(ped->m_inVehicle && ped->m_state == PED_STATE_DRIVING); ++frame) {
        Step(1);
        jacked = jacked || ped->m_state == PED_STATE_CARJACK;
        dragged = dragged || passenger->m_state == PED_STATE_DRAG_FROM_CAR;
        if (ped->m_state == PED_STATE_CARJACK) {
            EXPECT_EQ(ped->m_vehicleDoor, 8) << "the passenger's door, on the player's side";
        }
    }
    EXPECT_TRUE(jacked);
    EXPECT_TRUE(dragged);
    EXPECT_EQ(car->m_driver, ped);
    EXPECT_NE(car->m_passengers[0], passenger);
    EXPECT_FALSE(passenger->m_inVehicle);
    EXPECT_EQ(passenger->m_vehicle, nullptr);
    EXPECT_TRUE(passenger->m_flags.usesCollision);
    EXPECT_GT(passenger->GetPosition().x, car->GetPosition().x + 0.9f) << "landed on the right of the car";
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], RPC_ENTER_VEHICLE);
    CWorld::Remove(passenger);
    delete passenger;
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
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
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

// The jump key: the standing player takes off, rises clear of the ground, comes down and
// stands again on the town's ground, back at what it did before.
TEST_F(PlayerWalksOnTheSampleWorld, ThePlayerJumpsOnTheJumpKeyAndLandsOnTheGround)
{
    ASSERT_NO_FATAL_FAILURE(JoinAndSpawnInTheSquare());
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ASSERT_NE(ped, nullptr);
    Step(60);
    ASSERT_TRUE(ped->m_pedFlags.standing);
    const float groundHeight = SampleWorldPeds::GroundZ(kSpawnX, kSpawnY) + kWalkStandHeight;

    jumpHeld = true;
    Step(1);
    jumpHeld = false;
    EXPECT_EQ(ped->m_state, PED_STATE_JUMP);
    bool launched = false;
    float top = ped->GetPosition().z;
    int32_t frame = 0;
    for (; frame < 300; ++frame) {
        Step(1);
        launched = launched || ped->m_pedFlags.inAir;
        top = std::fmax(top, ped->GetPosition().z);
        if (launched && ped->m_pedFlags.standing && !ped->m_pedFlags.inAir && ped->m_state == PED_STATE_IDLE)
            break;
    }
    EXPECT_TRUE(launched) << "in the air after the take-off";
    EXPECT_GT(top, groundHeight + 0.3f) << "rose clear of the ground";
    EXPECT_LT(frame, 300) << "landed and stands again";
    Step(30);
    EXPECT_TRUE(ped->m_pedFlags.standing);
    EXPECT_FALSE(ped->m_pedFlags.knockedOut);
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
    EXPECT_NEAR(ped->GetPosition().z, groundHeight, 0.05f) << "on the ground";
}

// The same with the cars' handling and the ground's grip loaded, so that the cars drive.
class PlayerDrivesOnTheSampleWorld : public PlayerWalksOnTheSampleWorld
{
protected:
    void SetUp() override
    {
        withVehicleTables = true;
        PlayerWalksOnTheSampleWorld::SetUp();
    }
};

// The player drives the sample car into a civilian standing ahead of it: after a short
// run-up the civilian is knocked down and hurt; after a long one it is struck for good.
TEST_F(PlayerDrivesOnTheSampleWorld, TheSampleCarDrivenIntoAPedKnocksItDown)
{
    ASSERT_NO_FATAL_FAILURE(JoinAndSitInTheSampleCar());
    CPlayerPed* player = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    CVehicle* car = player->m_vehicle;
    ASSERT_NE(car, nullptr);
    Step(30);
    struct Case {
        const char* what;
        float runUp;  // from the car's middle to the ped
        bool killed;
    };
    const Case cases[] = {{"slowly", 4.0f, false}, {"fast", 30.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CVector start = car->GetPosition();
        const CVector ahead = car->GetMatrix().up;
        const CVector at = start + ahead * c.runUp;
        CCivilianPed* ped = new CCivilianPed(PEDTYPE_CIVMALE, kWalkerModel);
        ASSERT_NE(ped, nullptr);
        ped->SetPosition(CVector(at.x, at.y, SampleWorldPeds::GroundZ(at.x, at.y) + kWalkStandHeight));
        ped->m_heading = ped->m_targetHeading = car->GetMatrix().GetHeading() + kWalkPi;
        CWorld::Add(ped);
        Step(10);
        ASSERT_TRUE(ped->m_pedFlags.standing);
        const float healthBefore = ped->m_health;
        bool struck = false;
        for (int32_t frame = 0; frame < 300 && !struck; ++frame) {
            Step(1, 0, 0, true);  // the accelerator
            struck = ped->m_health < healthBefore;
        }
        ASSERT_TRUE(struck) << "the car reached the ped";
        if (c.killed) {
            EXPECT_LE(ped->m_health, 0.0f);
            EXPECT_TRUE(ped->m_state == PED_STATE_DIE || ped->m_state == PED_STATE_DEAD);
        } else {
            EXPECT_EQ(ped->m_health, healthBefore - 30.0f);
            EXPECT_EQ(ped->m_state, PED_STATE_FALL);
            EXPECT_TRUE(ped->m_pedFlags.knockedDown);
        }
        EXPECT_TRUE(ped->m_lastDamageWeapon == 49 || ped->m_lastDamageWeapon == 50) << int(ped->m_lastDamageWeapon);
        EXPECT_FALSE(ped->m_pedFlags.standing);
        CWorld::Remove(ped);
        delete ped;
        // The car stops and goes back to where it started.
        car->m_moveSpeed = car->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        car->SetPosition(start);
        Step(20);
    }
}

// The sample world's bike, made by the server by the square. A civilian told to ride it
// jumps on from the left ("BIKEs_jumponR") and, told to leave, gets off to the left
// ("BIKEs_getoffRHS"). Then one remote player's driver record puts its ped on the saddle,
// another's passenger record puts its ped on the pillion; each sits on the bike model's own
// seat point in its riding pose, the rider ahead of the pillion.
TEST_F(PlayerDrivesOnTheSampleWorld, ARiderGetsOnAndOffTheSampleBikeAndRecordsSeatItsRiders)
{
    constexpr uint16_t kBikeVehicleId = 12;
    JoinScriptOptions options;
    options.spawnSkin = kWalkerModel;
    options.spawnX = kSpawnX;
    options.spawnY = kSpawnY;
    options.spawnZ = kSpawnZ;
    options.createVehicle = true;
    options.vehicle.id = kBikeVehicleId;
    options.vehicle.model = kSampleWorldBikeId;
    options.vehicle.x = 4.0f;
    options.vehicle.y = kSpawnY + 4.0f;
    options.vehicle.z = 1.0f;
    options.vehicle.seat = -1;
    StartServer(options);
    StartGame("Player_One", &spawning);
    ChooseServer();
    ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && join->Clients()[0].spawned; }, 20'000'000));
    CVehicle* bike = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (bike = game->GetVehiclePool()->GetAt(kBikeVehicleId)) != nullptr; }, 5'000'000));
    ASSERT_EQ(bike->m_vehicleType, static_cast<uint32_t>(VEHICLE_TYPE_BIKE));
    Step(20);

    {
        const CVector door = GetVehicleDoorPosition(bike, kDoorLF);
        CCivilianPed* civilian = new CCivilianPed(PEDTYPE_CIVMALE, kWalkerModel);
        ASSERT_NE(civilian, nullptr);
        civilian->SetPosition(CVector(door.x - 1.0f, door.y, SampleWorldPeds::GroundZ(door.x, door.y) + kWalkStandHeight));
        CWorld::Add(civilian);
        Step(5);
        civilian->SetObjective(18, bike);
        bool jumpedOn = false;
        for (int32_t frame = 0; frame < 300 && !civilian->m_inVehicle; ++frame) {
            Step(1);
            const CAnimBlendAssociation* anim = PedDoor_VehicleAnim(civilian);
            jumpedOn = jumpedOn || (anim && anim->animId == 220);
        }
        EXPECT_TRUE(jumpedOn);
        EXPECT_EQ(bike->m_driver, civilian);
        civilian->SetObjective(16, bike);
        bool gotOff = false;
        for (int32_t frame = 0; frame < 300 && (civilian->m_inVehicle || civilian->m_vehicle); ++frame) {
            Step(1);
            const CAnimBlendAssociation* anim = PedDoor_VehicleAnim(civilian);
            gotOff = gotOff || (anim && anim->animId == 224);
        }
        EXPECT_TRUE(gotOff);
        EXPECT_EQ(bike->m_driver, nullptr);
        EXPECT_FALSE(civilian->m_inVehicle);
        CWorld::Remove(civilian);
        delete civilian;
        Step(5);
    }

    const auto call = [&](uint8_t id, const BitStream& parameters) {
        ASSERT_TRUE(server->SendCall(id, parameters, Client(), 9));
        Step(6);
    };
    const auto joinRemote = [&](uint16_t playerId, float x) -> CPlayerPed* {
        BitStream joined;
        RemotePlayer_WriteJoined(joined, playerId, "Remote");
        call(RPC_PLAYER_JOINED, joined);
        BitStream spawned;
        RemotePlayer_WriteSpawned(spawned, playerId, kWalkerModel, x, kSpawnY + 6.0f, kSpawnZ);
        call(RPC_PLAYER_SPAWNED, spawned);
        CNetRemotePlayer* remote = game->GetPlayerPool()->GetAt(playerId);
        return remote ? remote->GetPed() : nullptr;
    };
    CPlayerPed* rider = joinRemote(3, 6.0f);
    CPlayerPed* pillion = joinRemote(4, 7.0f);
    ASSERT_TRUE(rider && pillion);

    const CVector at = bike->GetPosition();
    const auto sendPacket = [&](auto write) {
        BitStream packet;
        write(packet);
        ASSERT_TRUE(server->SendPacket(packet, Client(), 7, 1));
        Step(4);
    };
    NetDriverSync driving;
    driving.vehicleId = kBikeVehicleId;
    driving.position = {at.x, at.y, at.z};
    driving.rotation = {-1.0f, 0.0f, 0.0f, 0.0f};
    driving.vehicleHealth = 1000.0f;
    driving.driverHealth = 70;
    sendPacket([&](BitStream& out) {
        BitStream_WriteU8(out, PACKET_VEHICLE_SYNC);
        SyncRecord_WriteCompressed(out, 3, driving);
    });
    NetPassengerSync riding;
    riding.vehicleId = kBikeVehicleId;
    riding.seat = 1;
    riding.health = 70;
    sendPacket([&](BitStream& out) {
        BitStream_WriteU8(out, PACKET_PASSENGER_SYNC);
        BitStream_WriteU16(out, 4);
        SyncRecord_Write(out, riding);
    });
    Step(10);

    EXPECT_EQ(bike->m_driver, rider);
    EXPECT_EQ(bike->m_passengers[0], pillion);
    EXPECT_TRUE(rider->m_inVehicle);
    EXPECT_TRUE(pillion->m_inVehicle);
    const auto* model = static_cast<const CVehicleModelInfo*>(CModelInfo::GetModelInfo(kSampleWorldBikeId));
    ASSERT_NE(model, nullptr);
    const CVector front = model->m_dummyPositions[4], back = model->m_dummyPositions[5];
    ASSERT_GT(front.y, back.y) << "the saddle is ahead of the pillion in the model";
    const CMatrix& m = bike->GetMatrix();
    const auto along = [&](const CPed* ped) { return DotProduct(ped->GetPosition() - m.position, m.up); };
    EXPECT_NEAR(along(rider), front.y, 0.15f);
    EXPECT_NEAR(along(pillion), back.y, 0.15f);
    EXPECT_GT(along(rider), along(pillion));
    // Each sits in its pose of the bike's riders' group.
    for (const auto& [ped, id, name] : {std::tuple{rider, 213, "BIKEs_Ride"}, std::tuple{pillion, 230, "BIKEs_passenger"}}) {
        SCOPED_TRACE(name);
        const CAnimBlendAssociation* pose = PedDoor_VehicleAnim(ped);
        ASSERT_NE(pose, nullptr);
        EXPECT_EQ(pose->animId, id);
        EXPECT_STRCASEEQ(pose->hierarchy->m_name, name);
    }
    // Parked on its stand with them on it, the bike leans over; both riders lean with it:
    // each sits on its seat point of the bike's lean matrix, upright to it, not to the
    // bike's own matrix.
    auto* leaning = static_cast<CBike*>(bike);
    leaning->SetStatus(VEHICLE_STATUS_ABANDONED);
    leaning->m_bikeFlags |= BIKE_FLAG_ON_STAND;
    Step(60);
    ASSERT_GT(std::fabs(leaning->m_leanAngle), 0.05f) << "the bike leans";
    const CMatrix& lean = leaning->GetLeanMatrix();
    for (const auto& [ped, seat] : {std::pair{rider, front}, std::pair{pillion, back}}) {
        const CVector expected = MultiplyMatrixVector(lean, seat);
        EXPECT_LT((ped->GetPosition() - expected).Magnitude(), 0.01f);
        EXPECT_GT(DotProduct(ped->GetMatrix().at, lean.at), 0.999f);
    }
}
