// The client program against the testserver program with the sample world's craft: the
// player at the wheel of the boat on the water east of the town, of the helicopter and of
// the plane on the town's north-south street, each driven by an input script, their places
// read from the driver records the server logs; the helicopter's blades striking a wall
// beside it; and the town's car generator, whose parked car the player finds beside him.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/SampleEffects.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

using namespace clientruns;

struct CraftPlace {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Every driver record of vehicle 1 in the server's log, in order.
std::vector<CraftPlace> DriverPlaces(const std::string& log)
{
    std::vector<CraftPlace> places;
    for (size_t at = log.find("driver of vehicle 1 at "); at != std::string::npos;
         at = log.find("driver of vehicle 1 at ", at + 1)) {
        CraftPlace p;
        if (std::sscanf(log.c_str() + at, "driver of vehicle 1 at %f,%f,%f", &p.x, &p.y, &p.z) == 3)
            places.push_back(p);
    }
    return places;
}

// The server with the player spawned at x, y and vehicle model made there facing north
// with the player at its wheel; the client plays the script's steps after the game starts.
// Returns the driver records.
std::vector<CraftPlace> DriveCraft(const char* name, int model, float x, float y, float z,
                                   const std::string& steps, int tailFrames)
{
    const clienttest::TempHome temp{name};
    const std::filesystem::path& home = temp.path();
    EXPECT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    TestServerProcess server;
    const std::string at = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
    EXPECT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20," + at + ",0", "--vehicle",
                              std::to_string(model) + "," + at + ",0,0"}));
    const int port = ListeningPort(server);
    EXPECT_GT(port, 0) << server.output;
    if (port <= 0)
        return {};
    const std::string script = (home / "craft.txt").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n" << steps << "+" << tailFrames << " quit\n";
    }
    EXPECT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script));
    server.ReadAvailable();
    return DriverPlaces(server.output);
}

// The boat sits on the water east of the town and keeps afloat while W drives it north.
TEST(ClientCraft, TheBoatFloatsAndDrivesOnTheWater)
{
    const float x = 300.0f, y = -60.0f;
    const std::vector<CraftPlace> places =
        DriveCraft("client-boat-test", kSampleWorldBoatId, x, y, kSampleWaterLevel + 0.5f, "+60 key W 300\n", 300);
    ASSERT_GT(places.size(), 10u);
    for (const CraftPlace& p : places) {
        EXPECT_GT(p.z, kSampleWaterLevel - 1.5f) << "afloat at " << p.y;
        EXPECT_LT(p.z, kSampleWaterLevel + 1.5f) << "on the water at " << p.y;
    }
    EXPECT_NEAR(places.front().y, y, 2.0f) << "parked where it was made";
    EXPECT_GT(places.back().y - y, 30.0f) << "driven north";
    EXPECT_NEAR(places.back().x, x, 10.0f) << "straight on";
}

// The helicopter on the street lifts off while W is held and hangs in the air after.
TEST(ClientCraft, TheHelicopterLiftsOffAndHovers)
{
    const float x = 50.0f, y = -20.0f;
    const std::vector<CraftPlace> places =
        DriveCraft("client-heli-test", kSampleWorldHeliId, x, y, 1.0f, "+30 key W 450\n", 600);
    ASSERT_GT(places.size(), 10u);
    const float ground = places.front().z;
    float top = ground;
    for (const CraftPlace& p : places)
        top = std::max(top, p.z);
    EXPECT_GT(top, ground + 10.0f) << "lifted off";
    EXPECT_GT(places.back().z, ground + 8.0f) << "still in the air after the throttle is let go";
    EXPECT_LT(std::hypot(places.back().x - x, places.back().y - y), 40.0f) << "over where it rose";
}

// The helicopter made 4 from the west wall of a low block (x 72.5..92.5, y -27.5..-7.5,
// 10 high): its blades, 6.15 long, strike the wall from their first turn and each strike
// kicks the slow rotor back, so with W held as long as over the street (above) it never
// lifts off.
TEST(ClientCraft, TheHelicoptersBladesStrikeAWallBesideItSoItCannotLiftOff)
{
    const float x = 68.5f, y = -17.5f;
    const std::vector<CraftPlace> places =
        DriveCraft("client-heli-wall-test", kSampleWorldHeliId, x, y, 1.0f, "+30 key W 450\n", 600);
    ASSERT_GT(places.size(), 10u);
    const float ground = places.front().z;
    for (const CraftPlace& p : places)
        EXPECT_LT(p.z, ground + 1.0f) << "still on the ground at " << p.x << "," << p.y;
    EXPECT_NEAR(places.back().x, x, 1.0f) << "where it was made";
}

// The plane rolls north along the street with W held and leaves the ground.
TEST(ClientCraft, ThePlaneTakesOffFromTheStreet)
{
    const float x = 50.0f, y = -140.0f;
    const std::vector<CraftPlace> places =
        DriveCraft("client-plane-test", kSampleWorldPlaneId, x, y, 1.0f, "+30 key W 600\n", 600);
    ASSERT_GT(places.size(), 10u);
    const float ground = places.front().z;
    float top = ground;
    for (const CraftPlace& p : places)
        top = std::max(top, p.z);
    EXPECT_GT(top, ground + 5.0f) << "took off";
    EXPECT_GT(places.back().y, y + 50.0f) << "along the street";
}

// The town's generator parks its sedan (colour 3, red) on the west street south of the
// square, and the player spawned beside it, looking south, sees it.
TEST(ClientCraft, TheTownsCarGeneratorParksItsCarNearThePlayer)
{
    const clienttest::TempHome temp{"client-generator-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    TestServerProcess server;
    const float gx = kSampleWorldCarGeneratorX, gy = kSampleWorldCarGeneratorY;
    const std::string spawn = "20," + std::to_string(gx + 10.0f) + "," + std::to_string(gy + 10.0f) + ",1,0";
    // The camera 12 north of the spot and above, looking down at it.
    const std::string camera = std::to_string(gx) + "," + std::to_string(gy + 12.0f) + ",5," + std::to_string(gx) +
                               "," + std::to_string(gy) + ",0";
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", spawn, "--camera", camera}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;
    const std::string shot = (home / "generator.png").string(), script = (home / "look.txt").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n+150 shot " << shot << "\n+1 quit\n";
    }
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script));
    // With KESTREL_TEST_SHOTS naming a folder, the picture is kept there.
    if (const char* folder = std::getenv("KESTREL_TEST_SHOTS"))
        std::filesystem::copy_file(shot, std::filesystem::path(folder) / "generator.png",
                                   std::filesystem::copy_options::overwrite_existing);
    const ShotImage picture = LoadShot(shot);
    ASSERT_TRUE(picture);
    int red = 0, redX = 0;
    for (int py = 40; py < 150; ++py)
        for (int px = 60; px < 270; ++px) {
            const unsigned char* p = picture.get() + (static_cast<size_t>(py) * 320 + static_cast<size_t>(px)) * 4;
            if (p[0] > 120 && p[0] > p[1] + 60 && p[0] > p[2] + 60) {
                ++red;
                redX += px;
            }
        }
    ASSERT_GT(red, 150) << "the parked car's paint";
    EXPECT_NEAR(static_cast<float>(redX) / static_cast<float>(red), 160.0f, 60.0f) << "ahead of the player";
}

}  // namespace
