// The client program against the testserver program, the player's own moves by input
// script: swimming in the sea east of the town with W held; and in one run, armed by the
// server with the sample world's pistol, the gun drawn in the hand, aimed and fired with
// its muzzle flash in view, a weapon the world has no model for refused with one line, and
// the enter key held for several frames sending one enter call to the server.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/SampleEffects.h"

namespace {

using namespace clientruns;

// With KESTREL_TEST_SHOTS naming a folder, the picture is kept there.
void KeepShot(const std::string& path, const char* name)
{
    if (const char* folder = std::getenv("KESTREL_TEST_SHOTS"))
        std::filesystem::copy_file(path, std::filesystem::path(folder) / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

// The player spawned in deep water swims west (where it faces) while W is held: well over
// five metres, staying at the surface.
TEST(ClientPeds, ThePlayerSwimsWithWHeld)
{
    const clienttest::TempHome temp{"client-swim-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    TestServerProcess server;
    const float x = kSampleWaterWest + 30.0f;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20," + std::to_string(x) + ",0,1,90"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;
    const std::string script = (home / "swim.txt").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n+60 key W 400\n+420 quit\n";
    }
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script));
    server.ReadAvailable();
    const auto places = OnFootAfter(server.output);
    ASSERT_GE(places.size(), 3u) << server.output;
    const auto& last = places.back();
    EXPECT_LT(last[0], x - 5.0f) << "swam west: " << server.output;
    EXPECT_NEAR(last[1], 0.0f, 2.0f);
    EXPECT_NEAR(last[2], kSampleWaterLevel, 1.5f) << "at the surface";
}

// A shot of 640 x 360, its pixels as RGBA bytes.
struct GunShot {
    ShotImage image{nullptr, free};
    const unsigned char* at(int x, int y) const { return image.get() + (static_cast<size_t>(y) * 640 + x) * 4; }
};

// The guns' blue-grey metal under the day's light: dark, with blue above red, unlike the
// grey street and its shadows, the pure blue head and the sky.
bool GunMetal(const unsigned char* p) { return p[0] < 45 && p[1] < 45 && p[2] < 70 && p[2] >= p[0] + 5; }
// The flash particles: bright yellow-white.
bool Flash(const unsigned char* p) { return p[0] > 235 && p[1] > 200 && p[2] < 200; }
// The figure's pure red right arm.
bool RedArm(const unsigned char* p) { return p[0] > 60 && p[1] < 12 && p[2] < 12; }

struct Blob {
    int count = 0, minX = 640, maxX = -1, minY = 360, maxY = -1;
    void Add(int x, int y)
    {
        ++count;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
};

// The pixels of a kind in the picture's middle, below the row top (the HUD and the touch
// buttons left out).
template <class Test>
Blob Find(const GunShot& shot, Test test, int top = 40)
{
    Blob blob;
    for (int y = top; y < 320; ++y)
        for (int x = 130; x < 480; ++x)
            if (test(shot.at(x, y)))
                blob.Add(x, y);
    return blob;
}

// Flash pixels with gun metal within reach pixels of them.
int FlashAtTheGun(const GunShot& shot, int reach)
{
    int n = 0;
    for (int y = 40; y < 320; ++y)
        for (int x = 130; x < 480; ++x) {
            if (!Flash(shot.at(x, y)))
                continue;
            bool near = false;
            for (int v = std::max(0, y - reach); v <= std::min(359, y + reach) && !near; ++v)
                for (int u = std::max(0, x - reach); u <= std::min(639, x + reach) && !near; ++u)
                    near = GunMetal(shot.at(u, v));
            n += near;
        }
    return n;
}

TEST(ClientPeds, AnArmedPlayerHoldsAimsAndFiresThePistolAndTheEnterKeyHeldSendsOneCall)
{
    const clienttest::TempHome temp{"client-gun-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    // The walker in the square facing north with the pistol (22) and 50 rounds, the sedan
    // parked 4 m to its right; then weapon 30, which the sample world has no row for.
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", "22,50",
                              "--vehicle", "400,4,-20,1,0", "--call", "22:1e00000032000000"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;

    // Delete raises the gun (the lock-on button), left Ctrl fires; then F held 12 frames.
    const std::string rest = (home / "rest.png").string();
    std::vector<std::string> firing;
    for (int i = 0; i < 8; ++i)
        firing.push_back((home / ("fire" + std::to_string(i) + ".png")).string());
    const std::string script = (home / "gun.txt").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n+60 shot " << rest << "\n+1 key Delete 150\n+40 key Ctrl 60\n+20 shot "
            << firing[0] << "\n";
        for (size_t i = 1; i < firing.size(); ++i)
            out << "+1 shot " << firing[i] << "\n";
        out << "+120 key F 12\n+150 quit\n";
    }
    const std::string output = (home / "client-output.txt").string();
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script, output, "640x360"));
    server.ReadAvailable();
    std::stringstream printed;
    printed << std::ifstream(output).rdbuf();

    // At rest the gun is in the hand: its metal just past the end of the red arm (below the
    // horizon, where the towers' dark windows are not).
    GunShot still;
    still.image = LoadShot(rest, 640, 360);
    ASSERT_TRUE(still.image);
    KeepShot(rest, "gun-rest.png");
    const Blob arm = Find(still, RedArm), gun = Find(still, GunMetal, 150);
    ASSERT_GT(arm.count, 200) << "the player's red arm";
    EXPECT_GT(gun.count, 60) << "the pistol's metal";
    EXPECT_GE(gun.minX, arm.maxX - 40) << "at the hand";
    EXPECT_LE(gun.minX, arm.maxX + 10) << "at the hand";
    EXPECT_LE(std::abs((gun.minY + gun.maxY) / 2 - (arm.minY + arm.maxY) / 2), 30) << "at the arm's height";

    // Firing: the server hears the shots, and the flash shows at the gun's muzzle.
    EXPECT_GE(CountOf(server.output, "sent message 206 "), 3u) << "shot reports";
    int flashes = 0;
    for (size_t i = 0; i < firing.size(); ++i) {
        GunShot shot;
        shot.image = LoadShot(firing[i], 640, 360);
        ASSERT_TRUE(shot.image);
        if (FlashAtTheGun(shot, 12) >= 6) {
            ++flashes;
            KeepShot(firing[i], "gun-fire.png");
        }
    }
    EXPECT_GE(flashes, 1) << "a muzzle flash at the gun in one of " << firing.size() << " frames";

    // Weapon 30 has no model in the sample world: one line says so.
    EXPECT_EQ(CountOf(printed.str(), "weapon 30 has no model"), 1u) << printed.str();
    // The enter key held 12 frames: one enter call (26) while the player walks to the car.
    EXPECT_EQ(CountOf(server.output, " called 26 "), 1u) << server.output;
}

}  // namespace
