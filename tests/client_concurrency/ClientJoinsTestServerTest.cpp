// The client as the run command starts it, headless, against the testserver program
// on 127.0.0.1: the app's start-up with its game server link makes the net game join,
// and the server spawns the player. Real time with deadlines; nothing is measured. What
// the client's pictures show is tested in tests/client_shots.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <stb_image.h>

#include "app/shell/AppDelegate.h"
#include "app/shell/host/ApplicationHost.h"
#include "app/shell/host/GameServerLink.h"
#include "netgame/NetGame.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSteps.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/renderer/TimeCycle.h"
#include "src/vehicles/Vehicle.h"
#include "tests/support/ClientProgramRuns.h"
#include "tools/testserver/VehicleScript.h"
#include "tools/worldgen/SampleTimeCycle.h"
#include "transport/BitStream.h"

namespace {

using namespace clientruns;

// The client's log, as its terminal would show it. Kept for the life of the process:
// the transport's network thread may still log while the process ends.
struct LogCapture {
    std::mutex mutex;
    std::string text;
};
LogCapture* gLog = new LogCapture;

void CaptureLog(const char* line)
{
    std::lock_guard<std::mutex> lock(gLog->mutex);
    gLog->text += line;
}

bool Logged(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gLog->mutex);
    return gLog->text.find(text) != std::string::npos;
}

int LoggedCount(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gLog->mutex);
    int n = 0;
    for (size_t at = gLog->text.find(text); at != std::string::npos; at = gLog->text.find(text, at + 1))
        ++n;
    return n;
}

TEST(Client, JoinsTheTestServerProgramAndIsSpawned)
{
    TestServerProcess server;
    // Weather 8 of the time cycle's 22. After the spawn a chat line "A", byte 0x98 (no
    // Windows-1251 character), "B" in white; player 12 joins with a name of 30 bytes, longer
    // than a player's 24; map icon 3 with radar sprite 255; a checkpoint of size -5.
    std::string joined = "137:0c0000000000001e";  // id 12, two unused fields, the length
    for (int i = 0; i < 30; ++i)
        joined += "6e";
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(StartServer(server,
                                        {"--weather", "8", "--call", "93:ffffffff03000000419842", "--call", joined,
                                         "--call", "56:03000000000000000000000000ffffffffff01", "--call",
                                         "107:0000000000000000000000000000a0c0"},
                                        &port));

    // The data folder as the run command fills it: the client's settings files.
    const clienttest::TempHome temp{"client-join-test"};
    const std::filesystem::path& home = temp.path();
    clienttest::CopyConfigInto(home, GAME_SOURCE_DIR "/config");
    // Start-up stops without the time cycle (the sample colour cycle comes with it).
    SampleTimeCycle_Write((home / "files").string());
    setenv("KESTREL_DATA_HOME", home.c_str(), 1);
    DebugLog_SetSink(CaptureLog);

    ApplicationOptions options;
    options.width = 844;
    options.height = 390;
    options.headless = true;
    auto app = ApplicationHost::launch(options, std::make_shared<AppDelegate>(AppDelegate::LaunchSettings{"Tester", "{}"}));
    if (!app)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    const auto address = ParseGameServerAddress("127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(address);
    GameServerLink link(*address);

    // The stand-in of the spawn call logs this line until the local player lands.
    const std::string spawned = "net game: local player spawn";
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && !(link.inGame() && Logged(spawned))) {
        ASSERT_TRUE(app->runFrame());
        ASSERT_FALSE(Skel_MainThreadFinished()) << "the native game failed to start";
        link.Poll();
    }
    EXPECT_TRUE(link.posted());
    EXPECT_TRUE(link.inGame()) << link.summary();
    EXPECT_TRUE(Logged(spawned));
    EXPECT_TRUE(Logged("chat: Соединено. Подготовка к игре..."));
    // The undefined byte is dropped from the chat line, not shown as a stand-in sign.
    const auto chatDeadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < chatDeadline && !(Logged("chat: A") && Logged("RPC_CHECKPOINT_SET"))) {
        ASSERT_TRUE(app->runFrame());
        link.Poll();
    }
    EXPECT_TRUE(Logged("chat: AB\n"));
    // The weather and the joined player are taken; the sprite and the size beyond their
    // ranges are refused, one line each.
    EXPECT_FALSE(Logged("weather 8 unknown"));
    EXPECT_FALSE(Logged("RPC_PLAYER_JOINED"));
    EXPECT_EQ(LoggedCount("RPC_MAP_ICON_SET"), 1);
    EXPECT_EQ(LoggedCount("RPC_MAP_ICON_SET: map icon of 255 outside 0 to 63; refused"), 1);
    EXPECT_EQ(LoggedCount("RPC_CHECKPOINT_SET"), 1);
    EXPECT_EQ(LoggedCount("RPC_CHECKPOINT_SET: size of -5 outside"), 1);
    EXPECT_EQ(NetGame_GetProgress().state, NETSTATE_CONNECTED);
    EXPECT_EQ(link.summary(), "in the game on " + address->text());
    // And from the server's side: the right answer, the nickname, the spawn.
    EXPECT_TRUE(server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(10))) << server.output;
    EXPECT_NE(server.output.find("nickname of 6 bytes, challenge right"), std::string::npos) << server.output;
    app.reset();
}

// The client's last line says how its visit to the server ended: still in the game, or
// refused at the door (a server with a password the client does not give closes its entry).
TEST(Client, TheLastLineSaysHowTheVisitToTheServerEnded)
{
    const clienttest::TempHome temp{"client-last-line-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    const struct {
        std::vector<std::string> server;
        std::string ending;
    } cases[] = {
        {{}, "in the game on 127.0.0.1:%d."},
        {{"--password", "sesame"}, "could not join the game server at 127.0.0.1:%d: its entry is closed for now."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        TestServerProcess server;
        int port = 0;
        ASSERT_NO_FATAL_FAILURE(StartServer(server, c.server, &port));
        const std::string output = (home / "client.out").string(), serverArg = "127.0.0.1:" + std::to_string(port);
        ASSERT_NO_FATAL_FAILURE(RunClientProgram({CLIENT_PATH, "--headless", "--size", "320x180", "--frames", "300",
                                                  "--nick", "Shot_Tester", "--data-home", home.c_str(), "--server",
                                                  serverArg.c_str(), nullptr},
                                                 output));
        std::ifstream in(output);
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty())
                last = line;
        char ending[160];
        std::snprintf(ending, sizeof ending, c.ending.c_str(), port);
        EXPECT_EQ(last, "client: ran 300 frames; " + std::string(ending));
    }
}

// The positions the server logged after tag, in order.
std::vector<std::array<float, 3>> Positions(const std::string& output, const std::string& tag)
{
    std::vector<std::array<float, 3>> positions;
    for (size_t at = output.find(tag); at != std::string::npos; at = output.find(tag, at + 1)) {
        std::array<float, 3> p{};
        if (std::sscanf(output.c_str() + at + tag.size(), "%f,%f,%f", &p[0], &p[1], &p[2]) == 3)
            positions.push_back(p);
    }
    return positions;
}

// The positions of the driver records the server received for vehicle 1, in order.
std::vector<std::array<float, 3>> DriverPositions(const std::string& output)
{
    return Positions(output, "testserver: driver of vehicle 1 at ");
}

constexpr const char* kDriveTestChild = "CLIENT_DRIVE_TEST_CHILD";

// The game runs once a process: a driving test runs the app in a process of its own (this
// program again, with only that test), which the first part waits for. False in that child.
bool RunsItselfInAChild(const char* testName)
{
    if (getenv(kDriveTestChild))
        return false;
    const std::string filter = std::string("--gtest_filter=") + testName;
    const char* argv[] = {"/proc/self/exe", filter.c_str(), nullptr};
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string(kDriveTestChild) + "=1");
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = -1;
    EXPECT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, const_cast<char* const*>(argv), envp.data()), 0);
    if (child <= 0)
        return true;
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(180);
    while (waitpid(child, &status, WNOHANG) == 0 && Clock::now() < deadline)
        usleep(50'000);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the driving test's process did not end in time";
        return true;
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the driving test failed (its output is above)";
    return true;
}

// The car the local player drives, as the game last saw it: read on the game thread by a step
// observer, handed to the test's thread under the lock.
struct DrivenCar {
    std::mutex mutex;
    int32_t model = -1;
    bool seated = false;
    std::array<float, 3> position{};
    float speed = 0.0f;  // of the car's move speed, per time step
    int frames = 0;      // the game frames seen since the last look
};
DrivenCar* gDriven = new DrivenCar;

void ObserveDrivenCar(GameStep step, const char*, void*)
{
    if (step != GameStep::Weapons_Update)
        return;
    std::lock_guard<std::mutex> lock(gDriven->mutex);
    const CPlayerPed* player = GetLocalPlayerPed();
    const CVehicle* car = player && player->m_inVehicle ? player->m_vehicle : nullptr;
    gDriven->seated = car && car->m_modelIndex == gDriven->model;
    if (gDriven->seated) {
        gDriven->position = {car->GetPosition().x, car->GetPosition().y, car->GetPosition().z};
        gDriven->speed = car->m_moveSpeed.Magnitude();
    }
    ++gDriven->frames;
}

struct DrivenCarLook {
    bool seated;
    std::array<float, 3> position;
    float speed;
    int frames;
};

DrivenCarLook LookAtDrivenCar()
{
    std::lock_guard<std::mutex> lock(gDriven->mutex);
    const DrivenCarLook look{gDriven->seated, gDriven->position, gDriven->speed, gDriven->frames};
    gDriven->frames = 0;
    return look;
}

// The app as the run command starts it, put by the server into the driver seat of the
// sample car (or of another model made at the same place), then sent the server's calls
// given (--call ID:HEX each): the accelerate key, posted as the window posts it, drives the
// car forward (north, the way it faces), and the driver records the server receives say
// so, every one of them a place in the world. The keys are let go by where the game has
// the car, then it rolls to a stop, and once the server has it standing the app ends;
// afterDrive reads all the server got.
void DriveTheSampleCarNorth(const std::vector<std::string>& calls, int model = 400,
                            const std::function<void(const std::string&)>& afterDrive = {}, char turnKey = 0)
{
    std::vector<std::string> arguments = {"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle",
                                          std::to_string(model) + ",0,-16,1,0,0"};
    for (const std::string& call : calls) {
        arguments.push_back("--call");
        arguments.push_back(call);
    }
    ClientRun run{"client-drive-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start(arguments));
    const std::filesystem::path& home = run.home;
    clienttest::CopyConfigInto(home, GAME_SOURCE_DIR "/config");
    TestServerProcess& server = run.server;
    const int port = run.port;
    const char* oldHome = getenv("KESTREL_DATA_HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("KESTREL_DATA_HOME", home.c_str(), 1);
    {
        std::lock_guard<std::mutex> lock(gDriven->mutex);
        gDriven->model = model;
    }
    GameSteps_SetObserver(ObserveDrivenCar, nullptr);

    {
        ApplicationOptions options;
        options.width = 320;
        options.height = 180;
        options.headless = true;
        auto app =
            ApplicationHost::launch(options, std::make_shared<AppDelegate>(AppDelegate::LaunchSettings{"Driver", "{}"}));
        if (!app) {
            GameSteps_SetObserver(nullptr, nullptr);
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        }
        const auto address = ParseGameServerAddress("127.0.0.1:" + std::to_string(port));
        ASSERT_TRUE(address);
        GameServerLink link(*address);
        const auto frame = [&] {
            const bool ran = app->runFrame();
            link.Poll();
            server.ReadAvailable();
            return ran;
        };
        // Until the seated player's records arrive: the car standing where it was made.
        auto deadline = Clock::now() + std::chrono::seconds(90);
        while (Clock::now() < deadline && !(DriverPositions(server.output).size() >= 3 && LookAtDrivenCar().seated)) {
            ASSERT_TRUE(frame());
            ASSERT_FALSE(Skel_MainThreadFinished()) << "the native game failed to start";
        }
        ASSERT_GE(DriverPositions(server.output).size(), 3u) << server.output;
        DrivenCarLook car = LookAtDrivenCar();
        ASSERT_TRUE(car.seated);
        const std::array<float, 3> from = car.position;
        // Runs frames until the game has the car where done says (the deadline only ends a hang).
        const auto driveUntil = [&](const std::function<bool(const std::array<float, 3>&)>& done, int seconds) {
            const auto until = Clock::now() + std::chrono::seconds(seconds);
            while (Clock::now() < until && !(car.seated && done(car.position))) {
                if (!frame())
                    return false;
                car = LookAtDrivenCar();
            }
            return car.seated && done(car.position);
        };

        ASSERT_EQ(Skel_PostKey(1, 'W'), 1);
        EXPECT_TRUE(driveUntil([&](const auto& p) { return p[1] - from[1] >= 5.0f; }, 30)) << "driven north";
        // Then, when asked, on round a sharp bend until the car has gone 8 m sideways, and
        // on out of it for 5 m more.
        if (turnKey) {
            ASSERT_EQ(Skel_PostKey(1, turnKey), 1);
            EXPECT_TRUE(driveUntil([&](const auto& p) { return std::fabs(p[0] - from[0]) >= 8.0f; }, 60))
                << "round the bend";
            Skel_PostKey(0, turnKey);
            const std::array<float, 3> bend = car.position;
            EXPECT_TRUE(driveUntil([&](const auto& p) { return std::hypot(p[0] - bend[0], p[1] - bend[1]) >= 5.0f; },
                                   30))
                << "out of the bend";
        }
        Skel_PostKey(0, 'W');
        // The car rolls to a stop: under a millimetre a time step.
        deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline && !(car.frames > 0 && car.speed < 0.001f)) {
            ASSERT_TRUE(frame());
            car = LookAtDrivenCar();
        }
        EXPECT_LT(car.speed, 0.001f) << "rolled to a stop";
        // What the client sends can wait on its way while the server lags: the app runs on
        // until the server has the car where it stands (logged to the centimetre).
        const auto serverHasItStanding = [&] {
            const auto records = DriverPositions(server.output);
            return !records.empty() &&
                   std::hypot(records.back()[0] - car.position[0], records.back()[1] - car.position[1]) < 0.01f;
        };
        deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline && !serverHasItStanding()) {
            ASSERT_TRUE(frame());
            car = LookAtDrivenCar();
        }
        EXPECT_TRUE(serverHasItStanding()) << "the server got the car at rest";
        app.reset();
    }
    GameSteps_SetObserver(nullptr, nullptr);
    // All the client sent is in the server's socket: the server logs it, and the records
    // read are all the drive made.
    ASSERT_TRUE(server.WaitForArrivals(std::chrono::seconds(30))) << server.output;
    const std::vector<std::array<float, 3>> records = DriverPositions(server.output);
    ASSERT_GE(records.size(), 3u) << server.output;
    const std::array<float, 3> start = records.front();
    EXPECT_NEAR(start[0], 0.0f, 1.0f);
    EXPECT_NEAR(start[1], -16.0f, 1.0f);
    const auto north = std::find_if(records.begin(), records.end(), [&](const auto& p) { return p[1] - start[1] >= 5.0f; });
    ASSERT_NE(north, records.end()) << "driven north";
    EXPECT_NEAR((*north)[0], start[0], 1.5f) << "straight on";
    if (turnKey) {
        const auto bend =
            std::find_if(north, records.end(), [&](const auto& p) { return std::fabs(p[0] - start[0]) >= 8.0f; });
        ASSERT_NE(bend, records.end()) << "round the bend";
        EXPECT_GE(std::hypot(records.back()[0] - (*bend)[0], records.back()[1] - (*bend)[1]), 5.0f)
            << "out of the bend";
    }
    // Every record a place on the sample world's ground, near where the car was made.
    for (const auto& p : records)
        EXPECT_TRUE(std::fabs(p[0]) < 100.0f && std::fabs(p[1]) < 100.0f && std::fabs(p[2]) < 100.0f)
            << p[0] << "," << p[1] << "," << p[2];
    if (afterDrive)
        afterDrive(server.output);
    if (oldHome)
        setenv("KESTREL_DATA_HOME", savedHome.c_str(), 1);
    else
        unsetenv("KESTREL_DATA_HOME");
}

TEST(Client, TheAccelerateKeyDrivesTheSeatedPlayersCarAndTheServerSeesItMove)
{
    if (!RunsItselfInAChild("Client.TheAccelerateKeyDrivesTheSeatedPlayersCarAndTheServerSeesItMove"))
        DriveTheSampleCarNorth({});
}

// The server sets the driven car's suspension force to 1e30 (tuning property 1 of vehicle
// 1): the call is refused, and the car keeps driving and reporting where it is.
TEST(Client, ACarTunedByTheServerBeyondItsRangeKeepsDriving)
{
    if (!RunsItselfInAChild("Client.ACarTunedByTheServerBeyondItsRangeKeepsDriving"))
        DriveTheSampleCarNorth({"167:010001caf24971"});
}

// The server sets the driven car's speed to 1e30 northwards (the vehicle velocity call): the
// call is refused, and the car stays where it was made until it is driven.
TEST(Client, ACarThrownByTheServerBeyondItsSpeedsStaysInTheWorld)
{
    if (!RunsItselfInAChild("Client.ACarThrownByTheServerBeyondItsSpeedsStaysInTheWorld"))
        DriveTheSampleCarNorth({"91:0000000000caf2497100000000"});
}

// The sample tractor drives off with the sample semi-trailer standing with its hitch on the
// tractor's tow bar, then round a sharp bend to the left and out of it: the trailer hitches
// itself and follows, its records (sent only while it is towed) moving north with the
// tractor's and keeping the tow's length behind it, without the pair fighting.
TEST(Client, ATowedTrailerFollowsItsTractor)
{
    if (RunsItselfInAChild("Client.ATowedTrailerFollowsItsTractor"))
        return;
    // The tractor's tow bar is 2.45 behind its centre, the trailer's hitch 3.3 ahead of its own.
    constexpr float kTowLength = 2.45f + 3.3f;
    TestVehicle trailer;
    trailer.id = 2;
    trailer.model = 435;
    trailer.y = -16.0f - kTowLength;
    trailer.z = 1.0f;
    BitStream create;
    TestVehicle_WriteCreate(create, TestVehicle_Record(trailer));
    std::string hex = std::to_string(kTestCallVehicleCreate) + ":";
    for (int i = 0; i < create.GetNumberOfBytesUsed(); ++i) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02x", create.GetData()[i]);
        hex += byte;
    }
    DriveTheSampleCarNorth({hex}, 403, [&](const std::string& output) {
        const std::vector<std::array<float, 3>> towed = Positions(output, "testserver: trailer 2 at ");
        ASSERT_GE(towed.size(), 2u) << "no trailer records: the trailer never hitched\n" << output;
        const std::array<float, 3> tractor = DriverPositions(output).back();
        const std::array<float, 3> last = towed.back();
        EXPECT_GE(last[1] - towed.front()[1], 3.0f) << "pulled north";
        const float dx = tractor[0] - last[0], dy = tractor[1] - last[1];
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), kTowLength, 1.0f) << "at the tow's length";
        EXPECT_NEAR(last[2], tractor[2], 1.0f);
        // The trailer's nose lies over the tractor's rear deck: the pair never collides, so the
        // tractor drives at its own ride height (0.75 above the road) to the end; a pair that
        // fought would press its rear down.
        const std::vector<std::array<float, 3>> driven = DriverPositions(output);
        ASSERT_GE(driven.size(), 20u);
        for (size_t i = driven.size() - 20; i < driven.size(); ++i)
            EXPECT_GT(driven[i][2], 0.75f - 0.05f) << "the tractor pressed down at record " << i;
    }, 'A');
}

}  // namespace
