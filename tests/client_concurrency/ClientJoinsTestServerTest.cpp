// The client as the run command starts it, headless, against the testserver program
// on 127.0.0.1: the app's start-up with its game server link makes the net game join,
// and the server spawns the player. Real time with deadlines; nothing is measured.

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <stb_image.h>

#include "app/shell/AppDelegate.h"
#include "app/shell/host/ApplicationHost.h"
#include "app/shell/host/GameServerLink.h"
#include "netgame/NetGame.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/renderer/TimeCycle.h"
#include "tools/worldgen/SampleTimeCycle.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The testserver program with its output on a pipe; stopped (and reaped) on destruction.
class TestServerProcess {
public:
    ~TestServerProcess()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
                usleep(10'000);
            if (waitpid(pid, &status, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
        if (out >= 0)
            close(out);
    }
    bool Start(const std::vector<std::string>& extra = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<const char*> argv = {TESTSERVER_PATH, "--port", "0", "--protocol-settings",
                                         GAME_SOURCE_DIR "/config/protocol.json", "--echo-gui-json"};
        for (const std::string& arg : extra)
            argv.push_back(arg.c_str());
        argv.push_back(nullptr);
        const int failed =
            posix_spawn(&pid, TESTSERVER_PATH, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
        if (failed)
            pid = -1;
        return !failed;
    }
    // Reads its output until it holds text or the deadline passes.
    bool WaitFor(const std::string& text, std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (output.find(text) == std::string::npos) {
            if (Clock::now() >= deadline)
                return false;
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0)
                return false;  // it ended
            output.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    // Reads what the server wrote so far without waiting.
    void ReadAvailable()
    {
        pollfd p{out, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char buffer[512];
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0)
                return;
            output.append(buffer, static_cast<size_t>(n));
        }
    }
    std::string output;

private:
    pid_t pid = -1;
    int out = -1;
};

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

TEST(Client, JoinsTheTestServerProgramAndIsSpawned)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start());
    const std::string listening = "testserver: listening on 127.0.0.1:";
    ASSERT_TRUE(server.WaitFor(listening, std::chrono::seconds(20))) << server.output;
    ASSERT_TRUE(server.WaitFor("\n", std::chrono::seconds(5)));
    const int port = atoi(server.output.c_str() + server.output.find(listening) + listening.size());
    ASSERT_GT(port, 0);

    // The data folder as the run command fills it: the client's settings files.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("client-join-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "files" / "config");
    for (const auto& entry : std::filesystem::directory_iterator(GAME_SOURCE_DIR "/config"))
        std::filesystem::copy_file(entry.path(), home / "files" / "config" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    // Start-up stops without the time and colour cycles.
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
    EXPECT_EQ(NetGame_GetProgress().state, NETSTATE_CONNECTED);
    EXPECT_EQ(link.summary(), "in the game on " + address->text());
    // And from the server's side: the right answer, the nickname, the spawn.
    EXPECT_TRUE(server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(10))) << server.output;
    EXPECT_NE(server.output.find("nickname of 6 bytes, challenge right"), std::string::npos) << server.output;
    app.reset();

    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

// A data home with the sample world in its files/, written as the run command writes it.
void WriteSampleWorldHome(const std::filesystem::path& home)
{
    std::filesystem::create_directories(home / "files");
    const char* makeWorld[] = {MAKE_SAMPLE_WORLD_PATH, "--scramble", GAME_SOURCE_DIR "/config/stream_scramble.ini",
                               nullptr, nullptr};
    const std::string files = (home / "files").string();
    makeWorld[3] = files.c_str();
    pid_t maker = -1;
    ASSERT_EQ(posix_spawn(&maker, MAKE_SAMPLE_WORLD_PATH, nullptr, nullptr, const_cast<char* const*>(makeWorld),
                          environ),
              0);
    int makerStatus = 0;
    ASSERT_EQ(waitpid(maker, &makerStatus, 0), maker);
    ASSERT_TRUE(WIFEXITED(makerStatus) && WEXITSTATUS(makerStatus) == 0);
}

// The port the test server listens on, once it says so (0 when it does not).
int ListeningPort(TestServerProcess& server)
{
    const std::string listening = "testserver: listening on 127.0.0.1:";
    if (!server.WaitFor(listening, std::chrono::seconds(20)) || !server.WaitFor("\n", std::chrono::seconds(5)))
        return 0;
    return atoi(server.output.c_str() + server.output.find(listening) + listening.size());
}

// The client program run headless for 300 frames at 320 x 180 against the server, its
// screenshot at path; it must end by itself with success.
void RunClientForScreenshot(const std::filesystem::path& home, int port, const std::string& path)
{
    const std::string serverArg = "127.0.0.1:" + std::to_string(port);
    const char* argv[] = {CLIENT_PATH, "--headless", "--size", "320x180", "--frames", "300", "--screenshot",
                          path.c_str(), "--nick", "Shot_Tester", "--data-home", home.c_str(), "--server",
                          serverArg.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // As for every run of the whole app, no leak check in a sanitized build: the system's
    // font and GL libraries keep what they allocate.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
            environment.emplace_back(*e);
    const char* asan = getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t client = -1;
    ASSERT_EQ(posix_spawn(&client, CLIENT_PATH, &actions, nullptr, const_cast<char* const*>(argv), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (waitpid(client, &status, WNOHANG) == 0 && Clock::now() < deadline)
        usleep(50'000);
    if (waitpid(client, &status, WNOHANG) == 0) {
        kill(client, SIGKILL);
        waitpid(client, &status, 0);
        FAIL() << "the client did not end in time";
    }
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the client ended with a failure";
}

// The client program as the run command starts it, headless with a screenshot, joined to
// a test server that sets the hour and places the camera over the sample world's town: at
// noon and at midnight the sky shows the time cycle's colours of the hour, and the town's
// ground and buildings stand below it.
TEST(Client, ScreenshotsAtNoonAndMidnightShowTheTownUnderTheSkyOfTheHour)
{
    const std::string text = SampleTimeCycle_Json();
    ASSERT_TRUE(CTimeCycle::LoadFromText(text.c_str(), text.size()));
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("client-shot-test-" + std::to_string(getpid()));
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));

    struct Shot {
        int hour;
        unsigned char sky[3];
        unsigned char ground[3];
        int horizon[3];
    } shots[2] = {{12, {}, {}, {}}, {0, {}, {}, {}}};
    for (Shot& shot : shots) {
        SCOPED_TRACE(shot.hour);
        TestServerProcess server;
        ASSERT_TRUE(server.Start({"--hour", std::to_string(shot.hour), "--weather", "0", "--camera",
                                  "0,-170,45,0,-40,0"}));
        const int port = ListeningPort(server);
        ASSERT_GT(port, 0) << server.output;
        const std::string path = (home / ("shot" + std::to_string(shot.hour) + ".png")).string();
        ASSERT_NO_FATAL_FAILURE(RunClientForScreenshot(home, port, path));
        ASSERT_TRUE(server.WaitFor("testserver: player", std::chrono::seconds(5))) << server.output;

        int width = 0, height = 0, channels = 0;
        unsigned char* image = stbi_load(path.c_str(), &width, &height, &channels, 4);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(width, 320);
        ASSERT_EQ(height, 180);
        // The sky over the town's far edge (top left) and the ground between the nearest
        // blocks (bottom middle), in the view the camera call gives.
        auto at = [image](int x, int y, unsigned char out[3]) {
            const unsigned char* p = image + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
            std::copy(p, p + 3, out);
        };
        at(160, 8, shot.sky);
        at(150, 130, shot.ground);
        stbi_image_free(image);

        // The sky lies between the hour's horizon and sky-top colours.
        TimeCycleInputs in;
        in.hour = shot.hour;
        in.minute = 1;
        CTimeCycle::UpdateWith(in);
        for (int c = 0; c < 3; ++c) {
            shot.horizon[c] = CTimeCycle::ms_current.skyBottom[c];
            const int lo = std::min(CTimeCycle::ms_current.skyTop[c], CTimeCycle::ms_current.skyBottom[c]);
            const int hi = std::max(CTimeCycle::ms_current.skyTop[c], CTimeCycle::ms_current.skyBottom[c]);
            EXPECT_GE(shot.sky[c], lo - 8) << "sky channel " << c;
            EXPECT_LE(shot.sky[c], hi + 8) << "sky channel " << c;
        }
    }
    // Noon's sky is bright blue and midnight's dark; the town's ground is drawn there, not
    // the horizon colour the view was cleared to.
    EXPECT_GT(shots[0].sky[2], 150);
    EXPECT_LT(shots[1].sky[2], 80);
    for (const Shot& shot : shots) {
        int distance = 0;
        for (int c = 0; c < 3; ++c)
            distance += std::abs(shot.ground[c] - shot.horizon[c]);
        EXPECT_GT(distance, 60) << shot.hour;
    }
    CTimeCycle::ms_current = TimeCycleCurrent{};
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

// The client as the run command starts it, spawned by the test server in the sample world's
// town with the walker's skin: the camera comes back from its out-of-game shot to follow
// the player, who is drawn in the middle of the picture (the figure's green torso, blue
// head and red right arm, seen from behind).
TEST(Client, TheSpawnedPlayerStandsInTheTownAndTheCameraFollowsIt)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("client-player-test-" + std::to_string(getpid()));
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20,3,-23,1,0"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;
    const std::string path = (home / "player.png").string();
    ASSERT_NO_FATAL_FAILURE(RunClientForScreenshot(home, port, path));
    ASSERT_TRUE(server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(5))) << server.output;

    int width = 0, height = 0, channels = 0;
    unsigned char* image = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 180);
    // Pixels of a colour the figure alone has (one channel, the two others below a third of
    // it), counted in the middle third of the picture and outside it.
    const auto count = [image](int channel, bool middle) {
        int n = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                if ((x >= 107 && x < 213) != middle)
                    continue;
                const unsigned char* p = image + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
                const int c = p[channel], a = p[(channel + 1) % 3], b = p[(channel + 2) % 3];
                n += c > 50 && a * 3 < c && b * 3 < c;
            }
        return n;
    };
    const int torso = count(1, true), head = count(2, true), arm = count(0, true);
    const int greenElsewhere = count(1, false);
    stbi_image_free(image);
    EXPECT_GT(torso, 200) << "the torso in the middle of the picture";
    EXPECT_GT(head, 20) << "the head";
    EXPECT_GT(arm, 50) << "the raised right arm";
    EXPECT_LT(greenElsewhere, 20) << "nothing else that green";
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

// The sample car the server makes beside the spawned player, ahead and to the right of the
// walker: its pale body (the record's colour 0) is drawn right of the figure, below the
// skyline, where the street alone is dark; left of the figure the street stays dark.
TEST(Client, TheCarTheServerMakesIsDrawnBesideThePlayer)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("client-car-test-" + std::to_string(getpid()));
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20,3,-23,1,0", "--vehicle",
                              "400,7,-15,1,90"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;
    const std::string path = (home / "car.png").string();
    ASSERT_NO_FATAL_FAILURE(RunClientForScreenshot(home, port, path));
    ASSERT_TRUE(server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(5))) << server.output;

    int width = 0, height = 0, channels = 0;
    unsigned char* image = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 180);
    // Pale grey pixels (every channel bright, none far from the others) in a band below
    // the skyline, right of the figure and left of it.
    const auto pale = [image](int from, int to) {
        int n = 0;
        for (int y = 65; y < 150; ++y)
            for (int x = from; x < to; ++x) {
                const unsigned char* p = image + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
                const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
                n += lo > 150 && hi - lo < 40;
            }
        return n;
    };
    const int right = pale(180, 320), left = pale(0, 140);
    stbi_image_free(image);
    EXPECT_GT(right, 400) << "the car's body right of the player";
    EXPECT_LT(left, 20) << "only the street left of the player";
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

// The positions of the driver records the server received for vehicle 1, in order.
std::vector<std::array<float, 3>> DriverPositions(const std::string& output)
{
    std::vector<std::array<float, 3>> positions;
    const std::string tag = "testserver: driver of vehicle 1 at ";
    for (size_t at = output.find(tag); at != std::string::npos; at = output.find(tag, at + 1)) {
        std::array<float, 3> p{};
        if (std::sscanf(output.c_str() + at + tag.size(), "%f,%f,%f", &p[0], &p[1], &p[2]) == 3)
            positions.push_back(p);
    }
    return positions;
}

// The app as the run command starts it, put by the server into the driver seat of the
// sample car: the accelerate key, posted as the window posts it, drives the car forward
// (north, the way it faces), and the driver records the server receives say so.
// The game runs once a process: this test runs the app in a process of its own (this
// program again, with only this test), which the first part waits for.
constexpr const char* kDriveTestChild = "CLIENT_DRIVE_TEST_CHILD";

TEST(Client, TheAccelerateKeyDrivesTheSeatedPlayersCarAndTheServerSeesItMove)
{
    if (!getenv(kDriveTestChild)) {
        const char* argv[] = {"/proc/self/exe",
                              "--gtest_filter=Client.TheAccelerateKeyDrivesTheSeatedPlayersCarAndTheServerSeesItMove",
                              nullptr};
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        environment.push_back(std::string(kDriveTestChild) + "=1");
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t child = -1;
        ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, const_cast<char* const*>(argv), envp.data()),
                  0);
        int status = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(180);
        while (waitpid(child, &status, WNOHANG) == 0 && Clock::now() < deadline)
            usleep(50'000);
        if (waitpid(child, &status, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the driving test's process did not end in time";
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the driving test failed (its output is above)";
        return;
    }
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("client-drive-test-" + std::to_string(getpid()));
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    std::filesystem::create_directories(home / "files" / "config");
    for (const auto& entry : std::filesystem::directory_iterator(GAME_SOURCE_DIR "/config"))
        std::filesystem::copy_file(entry.path(), home / "files" / "config" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle",
                              "400,0,-16,1,0,0"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;
    const char* oldHome = getenv("KESTREL_DATA_HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("KESTREL_DATA_HOME", home.c_str(), 1);

    {
        ApplicationOptions options;
        options.width = 320;
        options.height = 180;
        options.headless = true;
        auto app =
            ApplicationHost::launch(options, std::make_shared<AppDelegate>(AppDelegate::LaunchSettings{"Driver", "{}"}));
        if (!app)
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        const auto address = ParseGameServerAddress("127.0.0.1:" + std::to_string(port));
        ASSERT_TRUE(address);
        GameServerLink link(*address);
        // Until the seated player's records arrive: the car standing where it was made.
        auto deadline = Clock::now() + std::chrono::seconds(90);
        while (Clock::now() < deadline && DriverPositions(server.output).size() < 3) {
            ASSERT_TRUE(app->runFrame());
            ASSERT_FALSE(Skel_MainThreadFinished()) << "the native game failed to start";
            link.Poll();
            server.ReadAvailable();
        }
        const auto standing = DriverPositions(server.output);
        ASSERT_GE(standing.size(), 3u) << server.output;
        const std::array<float, 3> start = standing.back();
        EXPECT_NEAR(start[0], 0.0f, 1.0f);
        EXPECT_NEAR(start[1], -16.0f, 1.0f);

        ASSERT_EQ(Skel_PostKey(1, 'W'), 1);
        deadline = Clock::now() + std::chrono::seconds(30);
        std::array<float, 3> last = start;
        while (Clock::now() < deadline && last[1] - start[1] < 5.0f) {
            ASSERT_TRUE(app->runFrame());
            link.Poll();
            server.ReadAvailable();
            last = DriverPositions(server.output).back();
        }
        Skel_PostKey(0, 'W');
        EXPECT_GT(last[1] - start[1], 5.0f) << "driven north";
        EXPECT_NEAR(last[0], start[0], 1.5f) << "straight on";
        app.reset();
    }
    if (oldHome)
        setenv("KESTREL_DATA_HOME", savedHome.c_str(), 1);
    else
        unsetenv("KESTREL_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

}  // namespace
