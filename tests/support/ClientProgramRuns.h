#pragma once
// The programs of a whole-client test as the run command starts them: the testserver
// program on a pipe, a data home in the temporary folder with the build's sample world
// copied into it. Programs using it define TESTSERVER_PATH and take the sample world
// (game_test_sample_world).

#include <gtest/gtest.h>
#include <stb_image.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/ClientProcesses.h"
#include "tests/support/SampleWorldFiles.h"

extern char** environ;

namespace clientruns {

using Clock = std::chrono::steady_clock;

// The testserver program with its output on a pipe and its standard input on another (its
// live feed's, with --live-feed); stopped (and reaped) on destruction.
class TestServerProcess {
public:
    ~TestServerProcess()
    {
        if (in >= 0)
            close(in);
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
        int fds[2], feed[2];
        if (pipe(fds) != 0)
            return false;
        if (pipe(feed) != 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, feed[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, feed[1]);
        std::vector<const char*> argv = {TESTSERVER_PATH, "--port", "0", "--protocol-settings",
                                         GAME_SOURCE_DIR "/config/protocol.json", "--echo-gui-json"};
        for (const std::string& arg : extra)
            argv.push_back(arg.c_str());
        argv.push_back(nullptr);
        const int failed =
            posix_spawn(&pid, TESTSERVER_PATH, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        close(feed[0]);
        out = fds[0];
        in = feed[1];
        fcntl(in, F_SETFD, FD_CLOEXEC);
        if (failed)
            pid = -1;
        return !failed;
    }
    // Lines for the live feed (the server started with --live-feed): an `at 0 ...` line goes
    // out as it is read.
    bool SendLive(const std::vector<std::string>& lines)
    {
        signal(SIGPIPE, SIG_IGN);  // a server gone fails the write, not the test program
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(in, text.data() + done, text.size() - done);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads its output until it holds text or the deadline passes.
    bool WaitFor(const std::string& text, std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (output.find(text) == std::string::npos) {
            if (Clock::now() >= deadline || !ReadSome())
                return false;
        }
        return true;
    }
    // Reads its output until a whole line of it (its newline come) holds text or the deadline
    // passes. What the client sent before it ended can still be on its way to the server, or
    // in the server's queue, when the client's end is seen: a test of a line the client's
    // message makes waits for it so, never reading once at the client's end.
    bool WaitForLine(const std::string& text, std::chrono::seconds limit)
    {
        if (!WaitFor(text, limit))
            return false;
        const size_t at = output.find(text);
        const auto deadline = Clock::now() + limit;
        while (output.find('\n', at) == std::string::npos)
            if (Clock::now() >= deadline || !ReadSome())
                return false;
        return true;
    }
    // Once the client has ended, all it sent is in the server's socket: the server is told
    // (SIGUSR1) to read and log what has arrived, and its line saying so is waited for (as
    // long as a line the client's message makes), and what came before it read. A test of
    // the records the client sent reads them so, never once at the client's end.
    bool WaitForArrivals(std::chrono::seconds limit = std::chrono::seconds(5))
    {
        const std::string line = "testserver: what had arrived is logged\n";
        ReadAvailable();
        const size_t seen = output.rfind(line);
        if (pid <= 0 || kill(pid, SIGUSR1) != 0)
            return false;
        const auto deadline = Clock::now() + limit;
        while (output.rfind(line) == seen)
            if (Clock::now() >= deadline || !ReadSome())
                return false;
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
    // What came within 100 ms, if any; false once the server has ended.
    bool ReadSome()
    {
        pollfd p{out, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            return true;
        char buffer[512];
        const ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0)
            return false;  // it ended
        output.append(buffer, static_cast<size_t>(n));
        return true;
    }
    pid_t pid = -1;
    int out = -1, in = -1;
};

// A data home with the build's sample world in its files/, as the run command writes it.
inline void WriteSampleWorldHome(const std::filesystem::path& home)
{
    ASSERT_TRUE(CopySampleWorldFiles(home / "files")) << "no sample world in " SAMPLE_WORLD_FILES_DIR;
}

// The port the test server listens on, once it says so (0 when it does not).
inline int ListeningPort(TestServerProcess& server)
{
    const std::string listening = "testserver: listening on 127.0.0.1:";
    if (!server.WaitFor(listening, std::chrono::seconds(20)) || !server.WaitFor("\n", std::chrono::seconds(5)))
        return 0;
    return atoi(server.output.c_str() + server.output.find(listening) + listening.size());
}

// The test server started with these flags; *port is where it listens.
inline void StartServer(TestServerProcess& server, const std::vector<std::string>& flags, int* port)
{
    ASSERT_TRUE(server.Start(flags));
    *port = ListeningPort(server);
    ASSERT_GT(*port, 0) << server.output;
}

// The client program with these arguments (argv null-terminated), its standard output in
// outputPath (none: thrown away); it must end by itself with success within the limit. The
// limit only ends a hung run: a loaded machine draws a 1280 x 720 run at a few frames a
// second, over a minute for 300 frames. With a server given, its output is read while the
// client runs, so that a long run never leaves the server waiting on a full pipe.
inline void RunClientProgram(const std::vector<const char*>& argv, const std::string& outputPath = "",
                             std::chrono::seconds limit = std::chrono::seconds(300),
                             TestServerProcess* server = nullptr,
                             const std::map<std::string, std::vector<std::string>>& onMark = {})
{
    // As for every run of the whole app, no leak check in a sanitized build: the system's
    // font and GL libraries keep what they allocate.
    clienttest::RunningProgram client(argv, outputPath, clienttest::ChildEnvironment({}, false));
    ASSERT_TRUE(client.started());
    std::optional<int> status;
    if (server) {
        // The script's marks, as the client prints them: each one's lines go to the server's
        // live feed then.
        std::ifstream printed;
        std::string pending;
        const auto followMarks = [&] {
            if (onMark.empty())
                return;
            if (!printed.is_open())
                printed.open(outputPath);
            printed.clear();
            for (std::string line; std::getline(printed, line);) {
                if (printed.eof()) {  // a line still being written
                    pending += line;
                    break;
                }
                line = pending + line;
                pending.clear();
                const std::string tag = "client: mark ";
                const size_t at = line.find(tag), frame = line.rfind(" at frame ");
                if (at == std::string::npos || frame == std::string::npos || frame < at + tag.size())
                    continue;
                const auto lines = onMark.find(line.substr(at + tag.size(), frame - at - tag.size()));
                if (lines != onMark.end())
                    ASSERT_TRUE(server->SendLive(lines->second)) << "the server's feed is closed";
            }
        };
        const auto deadline = Clock::now() + limit;
        while (!(status = client.exitStatus()) && Clock::now() < deadline) {
            server->ReadAvailable();
            ASSERT_NO_FATAL_FAILURE(followMarks());
            usleep(20'000);
        }
        server->ReadAvailable();
    }
    if (!status)
        status = client.waitForExit(server ? std::chrono::seconds(0) : limit);
    ASSERT_TRUE(status) << "the client did not end in time";
    ASSERT_TRUE(WIFEXITED(*status));
    ASSERT_EQ(WEXITSTATUS(*status), 0) << "the client ended with a failure";
}

// The client program run headless at 320 x 180 (or the size given) against the server,
// driven by the input script at inputPath (which ends the run with quit), its standard
// output in outputPath; extra flags follow the others.
inline void RunClientWithInput(const std::filesystem::path& home, int port, const std::string& inputPath,
                               const std::string& outputPath = "", const char* size = "320x180",
                               const std::vector<const char*>& extra = {}, TestServerProcess* server = nullptr,
                               const std::map<std::string, std::vector<std::string>>& onMark = {})
{
    const std::string serverArg = "127.0.0.1:" + std::to_string(port);
    std::vector<const char*> argv = {CLIENT_PATH, "--headless", "--size", size, "--input", inputPath.c_str(),
                                     "--nick", "Shot_Tester", "--data-home", home.c_str(), "--server",
                                     serverArg.c_str()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(nullptr);
    RunClientProgram(argv, outputPath, std::chrono::seconds(300), server, onMark);
}

// A whole-client test's set-up: a data home in the temporary folder (its name the test's)
// and the test server. Start and Play under ASSERT_NO_FATAL_FAILURE.
struct ClientRun {
    explicit ClientRun(const std::string& name) : temp(name), home(temp.path()) {}
    // The sample world written into the home, and the server started with these flags.
    void Start(const std::vector<std::string>& serverFlags)
    {
        ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
        ASSERT_NO_FATAL_FAILURE(StartServer(server, serverFlags, &port));
    }
    // The client driven by this input script (kept as name.txt in the home), as
    // RunClientWithInput runs it; the server's output is read meanwhile. A mark of onMark's
    // sends its lines to the server's live feed (Start with --live-feed) at the mark's frame.
    void Play(const std::string& name, const std::string& script, const char* size = "320x180",
              const std::string& outputPath = "", const std::vector<const char*>& extra = {})
    {
        const std::string path = File(name + ".txt");
        std::ofstream(path) << script;
        const std::string printed = outputPath.empty() && !onMark.empty() ? File(name + "-output.txt") : outputPath;
        ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, path, printed, size, extra, &server, onMark));
    }
    std::map<std::string, std::vector<std::string>> onMark;
    // A file in the home.
    std::string File(const std::string& name) const { return (home / name).string(); }
    // Script steps taking count shots, the first after first frames and the others gap frames
    // apart; each is stemN.png in the home, N its place in shots, where its path is added.
    std::string ShotSteps(const std::string& stem, int count, int first, int gap,
                          std::vector<std::string>& shots) const
    {
        std::string steps;
        for (int k = 0; k < count; ++k) {
            shots.push_back(File(stem + std::to_string(shots.size()) + ".png"));
            steps += "+" + std::to_string(k == 0 ? first : gap) + " shot " + shots.back() + "\n";
        }
        return steps;
    }

    clienttest::TempHome temp;
    const std::filesystem::path& home;
    TestServerProcess server;
    int port = 0;
};

// How many times what occurs in text.
inline size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The places (x, y, z) of the test server's on-foot records after the given offset of its
// output.
inline std::vector<std::array<float, 3>> OnFootAfter(const std::string& log, size_t from = 0)
{
    std::vector<std::array<float, 3>> places;
    const std::string tag = "testserver: on foot at ";
    for (size_t at = log.find(tag, from); at != std::string::npos; at = log.find(tag, at + 1)) {
        float x = 0, y = 0, z = 0;
        if (std::sscanf(log.c_str() + at + tag.size(), "%f,%f,%f", &x, &y, &z) == 3)
            places.push_back({x, y, z});
    }
    return places;
}

// The on-foot places the test server logged after the first line that holds the text, and
// its log from that line (for the failure messages). Fails when there is no such line or
// fewer than two places follow it.
struct WalkAfter {
    std::vector<std::array<float, 3>> places;
    std::string log;
};
inline void OnFootAfterLine(const std::string& log, const std::string& text, WalkAfter& walk)
{
    const size_t at = log.find(text);
    ASSERT_NE(at, std::string::npos) << log;
    walk.log = log.substr(at);
    walk.places = OnFootAfter(log, at);
    ASSERT_GE(walk.places.size(), 2u) << walk.log;
}

// A sync record of the player the test server logged: at the wheel of vehicle 1 or on foot,
// with its place and the player's health.
struct PlayerRecord {
    bool driving = false;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    unsigned health = 0;
};

// The player's records in the test server's log, in order; with until given, only those
// before the first line that holds it (all of them when none does).
inline std::vector<PlayerRecord> PlayerRecords(const std::string& log, const std::string& until = "")
{
    std::vector<PlayerRecord> records;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (!until.empty() && line.find(until) != std::string::npos)
            break;
        PlayerRecord r;
        if (const size_t at = line.find("testserver: driver of vehicle 1 at "); at != std::string::npos) {
            r.driving = true;
            if (std::sscanf(line.c_str() + at, "testserver: driver of vehicle 1 at %f,%f,%f health %u", &r.x, &r.y,
                            &r.z, &r.health) == 4)
                records.push_back(r);
        } else if (const size_t foot = line.find("testserver: on foot at "); foot != std::string::npos) {
            if (std::sscanf(line.c_str() + foot, "testserver: on foot at %f,%f,%f health %u", &r.x, &r.y, &r.z,
                            &r.health) == 4)
                records.push_back(r);
        }
    }
    return records;
}

// A screenshot of a run: 320 x 180 (or the size asked for), four bytes a pixel, freed with
// it; null (with a failure) when it cannot be read or has another size.
using ShotImage = std::unique_ptr<unsigned char, void (*)(void*)>;
inline ShotImage LoadShot(const std::string& path, int wantWidth = 320, int wantHeight = 180)
{
    int width = 0, height = 0, channels = 0;
    ShotImage image(stbi_load(path.c_str(), &width, &height, &channels, 4), stbi_image_free);
    if (!image)
        ADD_FAILURE() << path << " cannot be read";
    else if (width != wantWidth || height != wantHeight) {
        ADD_FAILURE() << path << " is " << width << " x " << height;
        image.reset();
    }
    return image;
}

// With KESTREL_TEST_SHOTS naming a folder, the picture at path is kept there as name.
inline void KeepShot(const std::string& path, const std::string& name)
{
    if (const char* folder = std::getenv("KESTREL_TEST_SHOTS"))
        std::filesystem::copy_file(path, std::filesystem::path(folder) / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

// Keeps the picture at path beside the test program, under its own name, to look at after
// a run.
inline void KeepBesideProgram(const std::string& path)
{
    std::error_code ignored;
    const std::filesystem::path from(path);
    std::filesystem::copy_file(from, std::filesystem::read_symlink("/proc/self/exe").parent_path() / from.filename(),
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

// A screen the test server's feed opens a second into the game, and the shot of it.
struct FedScreen {
    int screen;                                 // the screen the feed sends to
    std::string message;                        // the GUI-JSON it sends
    std::string controller;                     // the view controller the script waits for
    int width, height;                          // the window's pixels
    std::vector<std::string> serverFlags = {};  // the server's, ahead of the feed
    const char* moment = "spawned";             // the game's moment to wait for first
    int frames = 30;                            // from the controller's showing to the shot
    std::string after = "+1 quit\n";           // the script's steps after the shot, to its quit
};

// The run's server started with a feed (name-feed.txt in the home) that sends the screen
// its message at 1 s; the client played (name.txt) in a window of the screen's size until
// the moment and then the controller come, shot the frames after as name-WxH.png in the
// home, kept beside the program and loaded: null, with a failure, where any step failed.
inline ShotImage ShootFedScreen(ClientRun& run, const std::string& name, const FedScreen& s)
{
    ShotImage none(nullptr, stbi_image_free);
    const std::string feed = run.File(name + "-feed.txt");
    std::ofstream(feed) << "at 1 send " << s.screen << " " << s.message << "\n";
    std::vector<std::string> flags = s.serverFlags;
    flags.insert(flags.end(), {"--feed", feed});
    EXPECT_NO_FATAL_FAILURE(run.Start(flags));
    if (::testing::Test::HasFatalFailure())
        return none;
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    const std::string shot = run.File(name + "-" + size + ".png");
    EXPECT_NO_FATAL_FAILURE(run.Play(name,
                                     std::string("1 wait ") + s.moment + " 3600\n+1 wait " + s.controller + " 900\n+" +
                                         std::to_string(s.frames) + " shot " + shot + "\n" + s.after,
                                     size.c_str()));
    if (::testing::Test::HasFatalFailure())
        return none;
    KeepBesideProgram(shot);
    return LoadShot(shot, s.width, s.height);
}

// The client run against the server until the player's character is in the game (or,
// with moment "seated", sits in its vehicle, or with "placed", the camera shows the fixed
// point the server placed it at), then 150 frames on, its picture of width x
// height taken (as name.png in the home) and loaded; settings, when given, is the game's
// settings text (--settings). With KESTREL_TEST_SHOTS naming a folder the picture is kept
// there too.
inline ShotImage ShotOnceSpawned(const std::filesystem::path& home, int port, const std::string& name, int width,
                                 int height, const std::string& settings = "", const char* moment = "spawned")
{
    const std::string shot = (home / (name + ".png")).string(), script = (home / (name + ".txt")).string();
    {
        std::ofstream out(script);
        out << "1 wait " << moment << " 3600\n+150 shot " << shot << "\n+1 quit\n";
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<const char*> extra;
    if (!settings.empty())
        extra = {"--settings", settings.c_str()};
    EXPECT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script, "", size.c_str(), extra));
    KeepShot(shot, name + ".png");
    return LoadShot(shot, width, height);
}

// A box of a shot: from (x0, y0) to (x1, y1), ends excluded.
struct Box {
    int x0, y0, x1, y1;
};

// The pixels of a box that pass a test: how many, their centre and their bounds.
struct Pixels {
    int count = 0;
    double x = 0, y = 0;  // (0, 0) when none
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
};

// The pixels of a box of an image width pixels wide (four bytes a pixel) that pass: the test
// is given the pixel's bytes, and its place (x, y) when it takes them.
template <class Test>
Pixels CountPixels(const unsigned char* image, int width, Box box, Test&& pass)
{
    Pixels found;
    double sumX = 0, sumY = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const unsigned char* p =
                image + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            bool passes = false;
            if constexpr (std::is_invocable_v<Test&, const unsigned char*, int, int>)
                passes = pass(p, x, y);
            else
                passes = pass(p);
            if (!passes)
                continue;
            ++found.count;
            sumX += x;
            sumY += y;
            found.minX = std::min(found.minX, x);
            found.maxX = std::max(found.maxX, x);
            found.minY = std::min(found.minY, y);
            found.maxY = std::max(found.maxY, y);
        }
    if (found.count > 0) {
        found.x = sumX / found.count;
        found.y = sumY / found.count;
    }
    return found;
}

// As CountPixels, with only the largest patch of passing pixels (touching, corners too): a
// near figure's part without a far-off figure's specks of the same colour.
template <class Test>
Pixels LargestPatch(const unsigned char* image, int width, Box box, Test&& pass)
{
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    if (w <= 0 || h <= 0)
        return {};
    std::vector<int> patch(static_cast<size_t>(w) * static_cast<size_t>(h), -1);  // -2: passes, unvisited
    CountPixels(image, width, box, [&](const unsigned char* p, int x, int y) {
        if (pass(p))
            patch[static_cast<size_t>(y - box.y0) * w + (x - box.x0)] = -2;
        return false;
    });
    std::vector<int> sizes, stack;
    for (size_t start = 0; start < patch.size(); ++start) {
        if (patch[start] != -2)
            continue;
        const int id = static_cast<int>(sizes.size());
        sizes.push_back(0);
        patch[start] = id;
        stack.assign(1, static_cast<int>(start));
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++sizes[id];
            const int x = at % w, y = at / w;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || patch[ny * w + nx] != -2)
                        continue;
                    patch[ny * w + nx] = id;
                    stack.push_back(ny * w + nx);
                }
        }
    }
    if (sizes.empty())
        return {};
    const int largest = static_cast<int>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    return CountPixels(image, width, box, [&](const unsigned char*, int x, int y) {
        return patch[static_cast<size_t>(y - box.y0) * w + (x - box.x0)] == largest;
    });
}

// Colours of the sample world in the noon light: the sample car's white paint (every channel
// bright, none far from the others), the walker figure's green torso, and the pickup's
// magenta (red and blue both well above green).
inline bool SamplePaint(const unsigned char* p)
{
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo > 150 && hi - lo < 40;
}
inline bool WalkerGreen(const unsigned char* p) { return p[1] > 50 && p[0] * 3 < p[1] && p[2] * 3 < p[1]; }
// The figure's pure red right arm.
inline bool RedArm(const unsigned char* p) { return p[0] > 60 && p[1] < 12 && p[2] < 12; }
inline bool PickupMagenta(const unsigned char* p)
{
    return p[0] > 120 && p[2] > 120 && p[1] * 2 < p[0] && p[1] * 2 < p[2];
}

// The mean brightness (of the three channels) of a box (x0, y0, x1, y1) of a 320 x 180 shot.
inline double MeanBrightness(const unsigned char* image, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
            sum += p[0] + p[1] + p[2];
        }
    return sum / (3.0 * (x1 - x0) * (y1 - y0));
}

}  // namespace clientruns
