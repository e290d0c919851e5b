// The client program against the testserver program's full server (--full-server): a crowd
// of remote players walking, running and driving about the town, 505 parked server vehicles
// (more than the engine's vehicle pool holds beside the crowd's cars and the town's
// traffic) and every other pool filled to its limit with one id past it. The client plays a
// minute of game time and quits cleanly, and its log holds each kind of refusal as its
// first line and its counts, not a line each. And a server that parks a vehicle of every model
// id: the client makes each one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <set>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/VehicleFleet.h"

namespace {

using namespace clientruns;

// The lines of text holding what.
std::vector<std::string> LinesWith(const std::string& text, const std::string& what)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// The N of a counted line's " (N times)"; 1 for a line without it.
unsigned TimesOf(const std::string& line)
{
    const size_t open = line.rfind(" (");
    unsigned n = 0;
    if (open == std::string::npos || std::sscanf(line.c_str() + open, " (%u times)", &n) != 1)
        return 1;
    return n;
}

TEST(ClientFullServer, AFullServerPlaysAMinuteAndEachRefusalIsCountedNotFlooded)
{
    ClientRun run{"client-full-server-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--full-server", "--crowd", "90", "--hour", "12", "--weather", "0"}));
    const std::string logPath = run.File("client.log"), scriptPath = run.File("minute.txt");
    const std::string shotPath = run.File("minute.png");
    // A minute of game time (30 frames a second) from the moment another player is in the
    // client's world, and its last picture.
    std::ofstream(scriptPath) << "1 wait playing 3600\n"
                                 "+1 wait player 3600\n"
                                 "+1800 shot " << shotPath << "\n"
                                 "+1 quit\n";
    const std::string serverArg = "127.0.0.1:" + std::to_string(run.port);
    // The limit only ends a hang: a sanitized build on a loaded machine draws this crowd at a
    // few frames a second.
    ASSERT_NO_FATAL_FAILURE(RunClientProgram({CLIENT_PATH, "--headless", "--size", "320x180", "--input",
                                              scriptPath.c_str(), "--nick", "Shot_Tester", "--data-home",
                                              run.home.c_str(), "--server", serverArg.c_str(), nullptr},
                                             logPath, std::chrono::seconds(1200), &run.server));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& server = run.server.output;
    ASSERT_NE(server.find("testserver: full server staged for port"), std::string::npos) << server;
    ASSERT_NE(server.find("remote player 589 joined and spawned"), std::string::npos);

    std::ifstream in(logPath);
    std::stringstream read;
    read << in.rdbuf();
    const std::string log = read.str();

    // One past each pool: refused once each.
    const char* const onePast[] = {
        "RPC_PLAYER_JOINED: id 1004 beyond its pool of 1004",
        "RPC_VEHICLE_CREATE: id 2000 beyond its pool of 2000",
        "RPC_OBJECT_CREATE: id 1000 beyond its pool of 1000",
        "RPC_PICKUP_CREATE: id 4096 beyond its pool of 4096",
        "RPC_LABEL_CREATE: id 3052 beyond its pool of 3052",
        "RPC_TEXTDRAW_SHOW: id 4096 beyond its pool of 4096",
        "RPC_ZONE_CREATE: id 1024 beyond its pool of 1024",
    };
    for (const char* line : onePast)
        EXPECT_EQ(LinesWith(log, line).size(), 1u) << line << "\n" << log.substr(0, 20000);

    // The floods: the vehicles past the engine's pool and the pickups past the game's table,
    // each its first line, its counts at 10, 100, 1000 and its last count at the end.
    for (const char* flood : {"the vehicle pool is full; vehicle", "the pickup table is full; pickup"}) {
        const std::vector<std::string> lines = LinesWith(log, flood);
        ASSERT_FALSE(lines.empty()) << flood;
        EXPECT_LE(lines.size(), 5u) << flood;
        EXPECT_EQ(TimesOf(lines.front()), 1u) << lines.front();
        EXPECT_GE(TimesOf(lines.back()), 10u) << lines.back();
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_GT(TimesOf(lines[i]), TimesOf(lines[i - 1])) << lines[i];
    }
    // The town shows through the server's text draws: the hundred on the canvas fill its top
    // rows with half-black boxes 60 wide, the rest lie past its right edge.
    KeepShot(shotPath, "full-server-minute.png");
    const ShotImage shot = LoadShot(shotPath);
    ASSERT_TRUE(shot);
    const Pixels black = CountPixels(shot.get(), 320, {0, 90, 320, 180}, [](const unsigned char* p) {
        return std::max({p[0], p[1], p[2]}) < 16;
    });
    EXPECT_LT(black.count, 320 * 90 / 4) << "of the picture's lower half black";

    // 4096 pickups into a table of 336: thousands refused in a handful of lines.
    EXPECT_GE(TimesOf(LinesWith(log, "the pickup table is full").back()), 3000u);
    // No flood of any kind: the net game's error lines stay few.
    EXPECT_LT(LinesWith(log, "[Error]: net game:").size(), 60u) << log.substr(0, 20000);
}

// A server that parks a vehicle of every model id a server may create (400 to 611), a run
// for each third of them (a client holds at most 100 vehicle models at once), the parked
// vehicles' models one each, then the one past the pool's last id: the client finds a model
// for every one and makes each but the trains, which the net game makes no vehicle of. Its
// log (the chat's lines among its own) says so: no model missing ("Can't find vehicle") or
// not loaded, the type refusal only for the sample world's trains, and the one past refused
// (so every create before it was handled).
TEST(ClientFullServer, AVehicleOfEveryModelIdAServerMayCreateIsMade)
{
    std::set<int> trains;
    for (const SampleWorldVehicleKindRow& row : SampleWorld_VehicleKinds())
        if (row.kind == SampleWorldVehicleKind::Train)
            trains.insert(row.id);
    for (const auto& [first, last] : {std::pair{400, 470}, std::pair{471, 541}, std::pair{542, 611}}) {
        const std::string range = std::to_string(first) + "-" + std::to_string(last);
        SCOPED_TRACE(range);
        ClientRun run{"client-every-vehicle-test"};
        ASSERT_NO_FATAL_FAILURE(run.Start({"--parked-vehicles", std::to_string(last - first + 1), "--parked-models",
                                           range, "--hour", "12", "--weather", "0", "--spawn", "20,0,-150,1,0"}));
        const std::string logPath = run.File("client.log"), scriptPath = run.File("vehicles.txt");
        std::ofstream(scriptPath) << "1 wait spawned 3600\n+300 quit\n";
        const std::string serverArg = "127.0.0.1:" + std::to_string(run.port);
        ASSERT_NO_FATAL_FAILURE(RunClientProgram({CLIENT_PATH, "--headless", "--size", "320x180", "--input",
                                                  scriptPath.c_str(), "--nick", "Shot_Tester", "--data-home",
                                                  run.home.c_str(), "--server", serverArg.c_str(), nullptr},
                                                 logPath, std::chrono::seconds(1200), &run.server));
        ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
        std::ifstream in(logPath);
        std::stringstream read;
        read << in.rdbuf();
        const std::string log = read.str();

        EXPECT_EQ(LinesWith(log, "RPC_VEHICLE_CREATE: id 2000 beyond its pool of 2000").size(), 1u) << log;
        EXPECT_TRUE(LinesWith(log, "Can't find vehicle").empty()) << log;
        EXPECT_TRUE(LinesWith(log, "couldn't load in time").empty()) << log;
        std::set<int> refused, expected;
        for (const std::string& line : LinesWith(log, "is not made by this client")) {
            unsigned id = 0;
            int model = 0, type = 0;
            ASSERT_EQ(std::sscanf(line.c_str() + line.find("vehicle "), "vehicle %u of model %d: vehicle type %d", &id,
                                  &model, &type),
                      3)
                << line;
            EXPECT_EQ(type, 2) << line;
            refused.insert(model);
        }
        for (int train : trains)
            if (train >= first && train <= last)
                expected.insert(train);
        EXPECT_EQ(refused, expected);
    }
}

}  // namespace
