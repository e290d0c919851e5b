// Two whole clients whose cameras look different ways: this process's app watches, its
// camera placed by the server looking west, while the client program beside it walks its
// player north, away from its own camera, which the server placed behind it. The server
// relays each one's records to the other.
// The watcher's copy of the walker keeps the walker's own heading all the way: its control
// step (the walker's stick on pad 0) steers it to the heading its records give, not against
// the watcher's camera, and its body is drawn that way. What the game does is read on the game thread (a
// step observer installed before the game starts and removed after it ended) and handed
// over under a lock.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "netgame/NetGame.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "src/camera/Camera.h"
#include "src/core/GameSteps.h"
#include "src/peds/PlayerPed.h"
#include "tests/support/ClientProcesses.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tests/support/SampleWorldFiles.h"
#include "tools/testserver/SyncRelay.h"
#include "transport/BitStream.h"

namespace {

using namespace wholeapp;

constexpr float kPi = 3.14159265f;
float WrapAngle(float a) { return std::remainder(a, 2.0f * kPi); }

// The walker as the watcher's game last saw it, after its frame's processing.
struct WalkerSeen {
    int frames = 0;            // frames with the walker's ped walking (its stick pushed)
    int framesOnFoot = 0;      // frames with its ped at all
    float orientation = 0.0f;  // the watcher's camera
    // The largest gaps between its record's heading and its body's drawn heading, and the
    // heading its control step steered the body to; where the drawn one was worst.
    float worstDrawn = 0.0f, worstSteered = 0.0f;
    float drawn = 0.0f, recordHeading = 0.0f;
    float startY = 0.0f, y = 0.0f;
};
std::mutex gSeenMutex;
WalkerSeen gSeen;

void ObserveGame(GameStep step, const char*, void*)
{
    if (step != GameStep::CSkyDome_UpdateStarfield)  // the frame before has run whole
        return;
    CNetPlayerPool* pool = pNetGame ? pNetGame->GetPlayerPool() : nullptr;
    if (!pool)
        return;
    for (uint32_t id = 0; id < CNetPlayerPool::kSlots; ++id) {
        CNetRemotePlayer* walker = pool->GetAt(id);
        float recordHeading = 0.0f;
        if (!walker || !walker->GetPed() || walker->GetState() != CNetRemotePlayer::kStateOnFoot ||
            !walker->RecordHeading(&recordHeading))
            continue;
        CPlayerPed* ped = walker->GetPed();
        std::lock_guard<std::mutex> lock(gSeenMutex);
        if (gSeen.framesOnFoot++ == 0)
            gSeen.startY = ped->GetPosition().y;
        gSeen.y = ped->GetPosition().y;
        gSeen.orientation = gCamera.orientation;
        if (walker->GetFootSync().upDown != 0 || walker->GetFootSync().leftRight != 0) {
            ++gSeen.frames;
            const CVector& forward = ped->GetMatrix().up;
            const float drawn = std::atan2(-forward.x, forward.y);
            const float steered = std::fabs(WrapAngle(ped->m_targetHeading - recordHeading));
            gSeen.worstSteered = std::max(gSeen.worstSteered, steered);
            const float off = std::fabs(WrapAngle(drawn - recordHeading));
            if (off > gSeen.worstDrawn) {
                gSeen.worstDrawn = off;
                gSeen.drawn = drawn;
                gSeen.recordHeading = recordHeading;
            }
        }
        return;
    }
}

WalkerSeen Seen()
{
    std::lock_guard<std::mutex> lock(gSeenMutex);
    return gSeen;
}

class TwoClientsCamerasApart : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        GameSteps_SetObserver(ObserveGame, nullptr);
        // This app's player stands in the town square; the other client's spawns 6 m west of
        // it and 8 m back, facing north.
        JoinScriptOptions join = TownSquareSpawn();
        join.laterSpawns.push_back({20, -3.0f, -31.0f, 1.0f, 0.0f});
        LaunchWorld("peers-heading-test", join, true, 640, 360);
    }
    static void TearDownTestSuite()
    {
        EndWorld();  // the game thread has ended
        GameSteps_SetObserver(nullptr, nullptr);
    }
};

// One refresh of this app and of the server, the records relayed between the clients.
void FrameWithRelay(SyncRelay& relay)
{
    Frame();
    relay.Update();
    for (const ReceivedPacket& packet : gWorld->join->Others())
        relay.Forward(packet);
    gWorld->join->Others().clear();
}

// The server's camera calls to a client: placed at from, looking at at.
bool PlaceCamera(const PeerAddress& client, const float (&from)[3], const float (&at)[3])
{
    bool sent = true;
    for (const auto& [call, point] : {std::pair{uint8_t{157}, &from}, std::pair{uint8_t{158}, &at}}) {
        BitStream parameters;
        for (int i = 0; i < 3; ++i) {
            uint32_t bits = 0;
            std::memcpy(&bits, &(*point)[i], sizeof bits);
            BitStream_WriteU32(parameters, bits);
        }
        sent = gWorld->server->SendCall(call, parameters, client, 8) && sent;
    }
    return sent;
}

TEST_F(TwoClientsCamerasApart, TheOtherClientsWalkerKeepsItsOwnHeadingUnderACameraLookingElsewhere)
{
    SyncRelay relay(*gWorld->server, *gWorld->join);
    // The server places both cameras: this client's east of the square looking west, across
    // the walker's way; the walker's behind it, looking north along its way.
    const PeerAddress watcher = Joined()->address;
    ASSERT_TRUE(PlaceCamera(watcher, {12.0f, -24.0f, 3.0f}, {-3.0f, -24.0f, 1.5f}));
    bool walkerCameraPlaced = false;

    // The other client: once both are in the game, it walks north until this app has seen it
    // walk long enough, however slowly either runs, and is then told to quit. Its script has
    // no quit of its own: a step counts from the step before it, so a quit there would end the
    // walk a fixed number of the walker's frames after the key went down.
    const clienttest::TempHome temp{"peers-heading-walker"};
    const std::filesystem::path& home = temp.path();
    ASSERT_TRUE(CopySampleWorldFiles(home / "files")) << "no sample world in " SAMPLE_WORLD_FILES_DIR;
    const std::string script = (home / "walk.txt").string(), output = (home / "walker-output.txt").string();
    std::ofstream(script) << "1 wait playing 3600\n+1 wait player 30000\n+30 key W 18000\n";
    const std::string server = "127.0.0.1:" + std::to_string(gWorld->server->Port());
    const std::string data = home.string();
    clienttest::RunningProgram walker({CLIENT_PATH, "--headless", "--size", "640x360", "--input", script.c_str(),
                                       "--nick", "Petr_Hodok", "--data-home", data.c_str(), "--server",
                                       server.c_str()},
                                      output, clienttest::ChildEnvironment({}, false));
    ASSERT_TRUE(walker.started());
    // This app plays on until the walker's run has ended (the deadline only ends a hang).
    constexpr int kWalkingFrames = 30;
    constexpr float kWalkedNorth = 3.0f;
    bool told = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (!walker.exitStatus() && std::chrono::steady_clock::now() < deadline) {
        FrameWithRelay(relay);
        const WalkerSeen now = Seen();
        if (!told && now.frames >= kWalkingFrames && now.y - now.startY > kWalkedNorth) {
            walker.signal(SIGTERM);
            told = true;
        }
        for (const JoinedClient& client : gWorld->join->Clients())
            if (!walkerCameraPlaced && client.spawned && !(client.address == watcher))
                walkerCameraPlaced = PlaceCamera(client.address, {-3.0f, -42.0f, 4.0f}, {-3.0f, -24.0f, 1.5f});
    }
    EXPECT_TRUE(walkerCameraPlaced);
    const std::optional<int> status = walker.exitStatus();
    ASSERT_TRUE(status) << "the walker's client did not end in time";
    std::ifstream log(output);
    std::stringstream walkerLog;
    walkerLog << log.rdbuf();
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << walkerLog.str();

    const WalkerSeen seen = Seen();
    // This camera looks west (a camera looking north has orientation 0), the walker goes
    // north: a quarter turn apart.
    EXPECT_NEAR(WrapAngle(seen.orientation + kPi / 2.0f), 0.0f, 0.2f) << seen.orientation;
    ASSERT_GE(seen.frames, kWalkingFrames) << "the walker was seen walking in few frames";
    EXPECT_GT(seen.y - seen.startY, kWalkedNorth) << "the walker did not go north";
    // Its body faces, and is steered, the way its own client turned it, whatever way this
    // camera looks.
    constexpr float kTolerance = 2.0f * kPi / 180.0f;
    EXPECT_LT(seen.worstDrawn, kTolerance) << "body drawn at " << seen.drawn << " against its record's "
                                           << seen.recordHeading << " over " << seen.frames << " frames";
    EXPECT_LT(seen.worstSteered, kTolerance) << "its control step steered it " << seen.worstSteered
                                             << " off its record's heading over " << seen.frames << " frames";
}

}  // namespace
