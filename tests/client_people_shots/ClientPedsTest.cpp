// The client program against the testserver program, the player's own moves by input
// script: swimming in the sea east of the town with W held, diving with the dive button held
// and no key, staying where he dived, and treading water there with the arms sculling below
// the surface; and in one run, armed by the
// server with the sample world's pistol, the gun drawn in the hand, aimed and fired with
// its muzzle flash in view, a weapon the world has no model for refused with one line, and
// the enter key held for several frames sending one enter call to the server; the server's
// chainsaw held in the hand; a server ped
// made dead bleeding a pool under it, a car driven over the body leaving red tracks, and
// the duck button crouching the player; the aiming crosshair as wide as the gun's spread;
// a rocket launched from the rocket launcher's sight lighting the street as it flies; shots
// through a parked car's windscreen cracking it; the pistol aimed along a camera dragged down
// and up shooting where the view looks; the shotgun raised along the camera on the target
// button.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tests/support/QuayDive.h"
#include "tests/support/TestFiles.h"
#include "tools/worldgen/SampleEffects.h"

namespace {

using namespace clientruns;

// The player spawned in deep water swims west (where it faces) while W is held: well over
// five metres, staying at the surface.
TEST(ClientPeds, ThePlayerSwimsWithWHeld)
{
    const float x = kSampleWaterWest + 30.0f;
    ClientRun run{"client-swim-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--spawn", "20," + std::to_string(x) + ",0,1,90"}));
    ASSERT_NO_FATAL_FAILURE(run.Play("swim", "1 wait spawned 3600\n+60 key W 400\n+420 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const auto places = OnFootAfter(run.server.output);
    ASSERT_GE(places.size(), 3u) << run.server.output;
    const auto& last = places.back();
    EXPECT_LT(last[0], x - 5.0f) << "swam west: " << run.server.output;
    EXPECT_NEAR(last[1], 0.0f, 2.0f);
    EXPECT_NEAR(last[2], kSampleWaterLevel, 1.5f) << "at the surface";
}

// The server plays the standing idle on the player (call 86), whose own idle is already on
// him, and clears the animations (call 87): W held after that walks him on. The request,
// never taken up, blended the idle back in over every step he tried.
TEST(ClientPeds, AfterTheServersIdleIsClearedThePlayerWalksOn)
{
    ClientRun run{"client-applied-idle-test"};
    const std::string feed = run.File("anim-feed.txt");
    std::ofstream(feed) << "at 3 call 86:0700035045440b49444c455f7374616e6365333383400000000000/212\n"
                        << "at 6 call 87:0700\n";
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--feed", feed}));
    ASSERT_NO_FATAL_FAILURE(run.Play("walk", "1 wait spawned 3600\n+300 key W 150\n+160 quit\n", "320x180"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;
    const size_t cleared = log.find("testserver: call 87 sent");
    ASSERT_NE(cleared, std::string::npos) << log;
    ASSERT_LT(cleared, log.find("up-down held")) << "W came before the clear\n" << log;
    const auto places = OnFootAfter(log, cleared);
    ASSERT_GE(places.size(), 2u) << log;
    EXPECT_GT(std::hypot(places.back()[0] - places.front()[0], places.back()[1] - places.front()[1]), 5.0f)
        << "did not walk on: " << log;
}

// The player walks east off the quay into the sea, then holds the touch dive button with no
// movement key: he dives under, but nothing carries him on. The walk he came in with gave
// way to the swim's own animations as he entered the water; left playing under the dive,
// which moves nothing, it carried the diver on at its pace.
TEST(ClientPeds, HoldingTheDiveButtonWithNoKeyDivesWithoutCarryingTheDiverOn)
{
    ClientRun run{"client-dive-test"};
    ASSERT_NO_FATAL_FAILURE(WalkOffTheQuayAndDive(run, "dive", 120, 240, 240));
    const std::string& log = run.server.output;
    const size_t released = log.rfind("up-down held");
    ASSERT_NE(released, std::string::npos) << log;
    const auto places = OnFootAfter(log, log.find('\n', released));
    ASSERT_GE(places.size(), 10u) << log;
    EXPECT_GT(places.front()[0], kSampleWaterWest) << "walked into the sea";
    float deepest = places.front()[2], farthest = 0.0f;
    for (const auto& p : places) {
        deepest = std::min(deepest, p[2]);
        farthest = std::max(farthest, std::hypot(p[0] - places.front()[0], p[1] - places.front()[1]));
    }
    EXPECT_LT(deepest, kSampleWaterLevel - 2.0f) << "never dived";
    EXPECT_LT(farthest, 1.0f) << "carried on while diving: " << log;
}

// The figure's red right arm in the sea: pure red above the surface, below it seen through
// the water as a greyish violet (the grey limbs and the green torso come out greener, the
// water itself bluer and brighter).
bool RedArmInTheSea(const unsigned char* p)
{
    return RedArm(p) || (p[0] >= 58 && p[0] <= 76 && p[1] >= 76 && p[1] <= 94 && p[2] >= 108 && p[2] <= 130);
}

// The player spawned in deep water swims a few strokes west and lets go: he treads water,
// seen from behind by the follow camera. His right arm sculls below the surface before him,
// reaching down from the shoulder (at least half as tall as it is wide in the picture),
// where the tread used to leave it straight out sideways along the surface (the strokes
// had faded the idle beneath it; about three times as wide as tall).
TEST(ClientPeds, ThePlayerTreadingWaterScullsWithHisArmsBelowTheSurface)
{
    const float x = kSampleWaterWest + 30.0f;
    ClientRun run{"client-tread-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--spawn", "20," + std::to_string(x) + ",0,1,90"}));
    const std::string first = run.File("tread.png"), later = run.File("tread-later.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("tread",
                                     "1 wait spawned 3600\n+30 key W 60\n+90 shot " + first + "\n+25 shot " + later +
                                         "\n+1 quit\n",
                                     "640x360"));
    KeepShot(first, "treading-swimmer.png");
    for (const std::string& path : {first, later}) {
        SCOPED_TRACE(path);
        const ShotImage shot = LoadShot(path, 640, 360);
        ASSERT_NE(shot, nullptr);
        // Right of his head and torso, from above the surface down to the picture's foot.
        const Pixels arm = CountPixels(shot.get(), 640, {350, 140, 560, 320}, RedArmInTheSea);
        ASSERT_GT(arm.count, 150) << "his right arm";
        const int width = arm.maxX - arm.minX + 1, height = arm.maxY - arm.minY + 1;
        EXPECT_GT(2 * height, width) << "reaching down, not straight out: " << width << " x " << height;
    }
}

// A shot of 640 x 360, its pixels as RGBA bytes.
struct GunShot {
    ShotImage image{nullptr, free};
    const unsigned char* at(int x, int y) const { return image.get() + (static_cast<size_t>(y) * 640 + x) * 4; }
};
GunShot LoadGunShot(const std::string& path)
{
    GunShot shot;
    shot.image = LoadShot(path, 640, 360);
    return shot;
}

// The guns' blue-grey metal under the day's light: dark, with blue above red, unlike the
// grey street and its shadows, the pure blue head and the sky.
bool GunMetal(const unsigned char* p) { return p[0] < 45 && p[1] < 45 && p[2] < 70 && p[2] >= p[0] + 5; }
// The flash particles: bright yellow-white.
bool Flash(const unsigned char* p) { return p[0] > 235 && p[1] > 200 && p[2] < 200; }
// The guns' dull brown stocks and the chainsaw's housing (not the pure red arm).
bool Stock(const unsigned char* p) { return p[0] < 130 && p[1] >= 15 && p[1] < 95 && p[0] >= p[1] + 8 && p[1] >= p[2] + 5; }

// The pixels of a kind in the picture's middle, below the row top and left of the column
// right (the HUD and the touch buttons left out).
Pixels Find(const GunShot& shot, bool (*test)(const unsigned char*), int top = 40, int right = 480)
{
    return CountPixels(shot.image.get(), 640, {130, top, right, 320}, test);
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
    // The walker in the square facing north with the pistol (22) and 50 rounds, the sedan
    // parked 4 m to its right; then weapon 45, which no row of a weapon table can name.
    ClientRun run{"client-gun-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon",
                                       "22,50", "--vehicle", "400,4,-20,1,0", "--call", "22:2d00000032000000"}));

    // Delete raises the gun (the lock-on button), left Ctrl fires; then F held 12 frames.
    // The held key fires once a lap of the fire animation (9 frames): thirty frames in a
    // row while it is held hold the flashes of three shots, wherever the laps fall.
    const std::string rest = run.File("rest.png");
    std::vector<std::string> firing;
    const std::string script = "1 wait spawned 3600\n+1 wait armed\n"
                               "+60 shot " + rest + "\n+1 key Delete 150\n+40 key Ctrl 60\n" +
                               run.ShotSteps("fire", 30, 20, 1, firing);
    const std::string output = run.File("client-output.txt");
    ASSERT_NO_FATAL_FAILURE(run.Play("gun", script + "+120 key F 12\n+150 quit\n", "640x360", output));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string printed = testfiles::ReadFile(output);

    // At rest the gun is in the hand of the hanging arm: its metal just below the end of
    // the red arm, under it (below the horizon, where the towers' dark windows are not).
    const GunShot still = LoadGunShot(rest);
    ASSERT_TRUE(still.image);
    KeepShot(rest, "gun-rest.png");
    const Pixels arm = Find(still, RedArm), gun = CountPixels(still.image.get(), 640, {130, 150, 480, 360}, GunMetal);
    ASSERT_GT(arm.count, 200) << "the player's red arm";
    EXPECT_GT(gun.count, 60) << "the pistol's metal";
    EXPECT_GE(gun.minY, arm.maxY - 20) << "at the hand";
    EXPECT_LE(gun.minY, arm.maxY + 10) << "at the hand";
    EXPECT_GE(gun.minX, arm.minX - 10) << "under the arm";
    EXPECT_LE(gun.maxX, arm.maxX + 10) << "under the arm";

    // Firing: the server hears the shots, and the flash shows at the gun's muzzle.
    EXPECT_GE(CountOf(run.server.output, "sent message 206 "), 3u) << "shot reports";
    int flashes = 0;
    for (size_t i = 0; i < firing.size(); ++i) {
        const GunShot shot = LoadGunShot(firing[i]);
        ASSERT_TRUE(shot.image);
        // A flash is at the gun only in its shot's frame (6 to 10 such pixels); a frame
        // after, the flash's sprite has left the muzzle and none is near the metal.
        if (FlashAtTheGun(shot, 12) >= 3) {
            ++flashes;
            KeepShot(firing[i], "gun-fire.png");
        }
    }
    EXPECT_GE(flashes, 1) << "a muzzle flash at the gun in one of " << firing.size() << " frames";

    // Weapon 45 has no model in the sample world: one line says so.
    EXPECT_EQ(CountOf(printed, "weapon 45 has no model"), 1u) << printed;
    // The enter key held 12 frames: one enter call (26) while the player walks to the car.
    EXPECT_EQ(CountOf(run.server.output, " called 26 "), 1u) << run.server.output;
}

// The server gives the chainsaw, which the sample world holds as a model of its own: it is
// given without a refusal and shows in the hand of the hanging arm: its brown housing at
// the end of the red arm, its blade's metal reaching down beyond it.
TEST(ClientPeds, TheServersChainsawIsGivenAndHeldInTheHand)
{
    ClientRun run{"client-chainsaw-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", "9,1"}));
    const std::string held = run.File("held.png"), output = run.File("client-output.txt");
    ASSERT_NO_FATAL_FAILURE(
        run.Play("chainsaw", "1 wait spawned 3600\n+1 wait armed\n"
                             "+60 shot " + held + "\n+1 quit\n", "640x360", output));
    const std::string printed = testfiles::ReadFile(output);
    EXPECT_EQ(CountOf(printed, "weapon 9 has no model"), 0u) << printed;

    const GunShot shot = LoadGunShot(held);
    ASSERT_TRUE(shot.image);
    KeepShot(held, "chainsaw-held.png");
    const Pixels arm = Find(shot, RedArm), housing = Find(shot, Stock, 150),
                 blade = CountPixels(shot.image.get(), 640, {130, 150, 620, 360}, GunMetal);
    ASSERT_GT(arm.count, 200) << "the player's red arm";
    EXPECT_GT(housing.count, 150) << "the chainsaw's housing";
    EXPECT_GE(housing.minY, arm.maxY - 40) << "in the hand";
    EXPECT_LE(housing.minY, arm.maxY + 10) << "in the hand";
    EXPECT_LE(std::abs(housing.x - (arm.minX + arm.maxX) / 2.0), 20.0) << "under the arm";
    EXPECT_GT(blade.count, 60) << "the chainsaw's blade";
    EXPECT_GE(blade.minY, housing.minY) << "out of the housing";
    EXPECT_GT(blade.maxY, housing.maxY + 20) << "reaching down past it";
}

// Light added to a pixel since the shot before that is warm: red up by more than 30 and
// more than blue (the rocket's corona and light pool; its grey smoke adds no warmth).
bool WarmLightAdded(const unsigned char* now, const unsigned char* before)
{
    const int red = now[0] - before[0], blue = now[2] - before[2];
    return red > 30 && red - blue > 12;
}

// At midnight the server gives the rocket launcher (35): the target button (Delete) held
// brings its sight, fire (left Ctrl) launches a rocket along the view, and the rocket flies
// off down the street casting its warm light on the ground and its corona about it in most
// of the shots after it (each frame it flickers at a random strength).

TEST(ClientPeds, TheRocketLaunchersRocketLightsTheStreetInFlight)
{
    ClientRun run{"client-rocket-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "0", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", "35,5"}));
    const std::string sight = run.File("sight.png"), output = run.File("client-output.txt");
    std::vector<std::string> flight;
    const std::string script = "1 wait spawned 3600\n+1 wait armed\n"
                               "+60 key Delete 120\n+40 shot " + sight + "\n+1 key Ctrl 3\n" +
                               run.ShotSteps("flight", 10, 3, 3, flight) + "+60 quit\n";
    ASSERT_NO_FATAL_FAILURE(run.Play("rocket", script, "640x360", output));
    const std::string printed = testfiles::ReadFile(output);
    EXPECT_EQ(CountOf(printed, "weapon 35 has no model"), 0u) << printed;

    const GunShot before = LoadGunShot(sight);
    ASSERT_TRUE(before.image);
    KeepShot(sight, "rocket-sight.png");
    std::string counts;
    int glowing = 0;
    for (size_t i = 0; i < flight.size(); ++i) {
        const GunShot shot = LoadGunShot(flight[i]);
        ASSERT_TRUE(shot.image);
        KeepShot(flight[i], "rocket-flight" + std::to_string(i) + ".png");
        int n = 0;
        for (int y = 40; y < 320; ++y)
            for (int x = 130; x < 510; ++x)
                n += WarmLightAdded(shot.at(x, y), before.at(x, y));
        counts += std::to_string(n) + " ";
        glowing += n > 500;
    }
    EXPECT_GE(glowing, 5) << "the rocket's glow in the shots after the launch: " << counts;
}

// The test server's call that makes server ped ID of SKIN at X, Y on the town's ground, facing north
// with health 0: it dies at once. The parameters as the --call flag's hexadecimal bytes.
std::string DeadServerPedCall(int id, int skin, float x, float y)
{
    std::string hex;
    const auto bytes = [&hex](const void* data, size_t n) {
        static const char kDigits[] = "0123456789abcdef";
        for (size_t i = 0; i < n; ++i) {
            const auto b = static_cast<const unsigned char*>(data)[i];
            hex += kDigits[b >> 4];
            hex += kDigits[b & 15];
        }
    };
    const auto u16 = static_cast<uint16_t>(id);
    const auto u32 = static_cast<uint32_t>(skin);
    bytes(&u16, 2);
    bytes(&u32, 4);
    for (const float f : {x, y, 1.0f, 0.0f, 0.0f})
        bytes(&f, 4);
    return "171:" + hex + "00";  // not invulnerable
}

// Blood on the grey ground: red well above green and blue (the figures' red arm counts
// too: the tests compare shots of the same arm).
bool Blood(const unsigned char* p) { return p[0] >= p[1] + 30 && p[0] >= p[2] + 30 && p[1] < 90; }

int CountIn(const GunShot& shot, bool (*test)(const unsigned char*), Box box)
{
    return CountPixels(shot.image.get(), 640, box, test).count;
}

// A ped the server makes with no health dies on the spot; from two seconds after its death
// a pool of blood spreads under it and stays. The camera looks down on the body.
TEST(ClientPeds, ADeadPedBleedsAPoolUnderItself)
{
    ClientRun run{"client-blood-pool-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-25,1,0", "--camera",
                                       "0,-18,7,0,-13.5,0", "--call", DeadServerPedCall(0, 20, 0.0f, -14.0f)}));
    const std::string early = run.File("early.png"), late = run.File("late.png");
    ASSERT_NO_FATAL_FAILURE(
        run.Play("pool", "1 wait placed 3600\n+30 shot " + early + "\n+420 shot " + late + "\n+1 quit\n", "640x360"));
    const GunShot before = LoadGunShot(early), after = LoadGunShot(late);
    ASSERT_TRUE(before.image && after.image);
    KeepShot(late, "blood-pool.png");
    const int was = CountIn(before, Blood, {120, 40, 520, 340}), now = CountIn(after, Blood, {120, 40, 520, 340});
    EXPECT_GT(now, was + 1500) << "a pool of blood under the body";
}

// The player drives the sample sedan north up the east street over a dead ped lying in the
// way of its left wheels: the wheels that ran over the body leave red tracks behind it.
TEST(ClientPeds, ACarDrivenOverABodyLeavesBloodyTracks)
{
    ClientRun run{"client-run-over-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,45,-115,1,0", "--vehicle",
                                       "400,50,-115,1,0,0", "--call", DeadServerPedCall(0, 20, 49.1f, -80.0f)}));
    // W held until the car is well past the body, then the shots as it rolls on.
    std::vector<std::string> shots;
    const std::string script = "1 wait seated 3600\n+30 key W 240\n" + run.ShotSteps("past", 12, 60, 8, shots);
    ASSERT_NO_FATAL_FAILURE(run.Play("run-over", script + "+1 quit\n", "640x360"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    // The road behind the car, below its tail lights and left of the HUD's red button.
    const auto tracks = [](const std::string& path) {
        const GunShot shot = LoadGunShot(path);
        return shot.image ? CountIn(shot, Blood, {150, 272, 480, 360}) : -1;
    };
    const int before = tracks(shots[0]);
    int most = 0;
    for (size_t i = 1; i < shots.size(); ++i)
        if (const int n = tracks(shots[i]); n > most) {
            most = n;
            KeepShot(shots[i], "bloody-tracks.png");
        }
    EXPECT_LT(before, 30) << "no tracks before the body";
    EXPECT_GT(most, 200) << "red tracks on the road behind the car; " << run.server.output;
}

// Tab (the duck button on foot) crouches the player, and the server's on-foot records say
// so; Tab again stands it up.
TEST(ClientPeds, TheDuckButtonCrouchesThePlayerAndStandsItUp)
{
    ClientRun run{"client-duck-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0"}));
    ASSERT_NO_FATAL_FAILURE(run.Play("duck", "1 wait spawned 3600\n+60 key Tab\n+120 key Tab\n+120 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;
    const size_t firstDuck = log.find(" ducking");
    ASSERT_NE(firstDuck, std::string::npos) << "a record of the player ducking: " << log;
    EXPECT_GE(CountOf(log, " ducking"), 3u) << "it stays down";
    const size_t lastDuck = log.rfind(" ducking");
    const size_t standing = log.find("on foot at ", lastDuck);
    ASSERT_NE(standing, std::string::npos) << "records after it";
    EXPECT_EQ(log.find(" ducking", standing), std::string::npos) << "stood up again";
    EXPECT_LT(log.find("on foot at "), firstDuck) << "standing before the button";
}

// The white of the aiming crosshair's ticks: how far they reach left and right of the
// crosshair point (0.53 across, 0.43 down less 2 units, at 640 x 360), or -1 when none.
int CrosshairReach(const GunShot& shot)
{
    const int cx = 339, cy = 152;
    int reach = -1;
    for (int y = cy - 3; y <= cy + 3; ++y)
        for (int x = cx - 40; x <= cx + 40; ++x) {
            const unsigned char* p = shot.at(x, y);
            if (p[0] > 170 && p[1] > 170 && p[2] > 170)
                reach = std::max(reach, std::abs(x - cx));
        }
    return reach;
}

// Aiming the pistol (the target key held) the crosshair is as wide as the weapon's spread
// makes it: 0.5 / accuracy 1.0 x min(1, 15 / range 30) = 0.25 of its 32 units, a sprite
// 6 pixels from its centre at 640 x 360 (0.75 pixels a unit across), whose ticks reach to
// 0.45 of its width: 5.4 pixels. Firing spreads the aim, and the crosshair grows.
TEST(ClientPeds, TheAimingCrosshairIsAsWideAsThePistolsSpreadAndGrowsWhileFiring)
{
    ClientRun run{"client-crosshair-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", "22,50"}));
    const std::string aim = run.File("aim.png"), firing = run.File("firing.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("aim",
                                     "1 wait spawned 3600\n+1 wait armed\n+60 key Delete 200\n+90 shot " + aim +
                                         "\n+1 key Ctrl 60\n+50 shot " + firing + "\n+80 quit\n",
                                     "640x360"));
    const GunShot still = LoadGunShot(aim), spread = LoadGunShot(firing);
    ASSERT_TRUE(still.image && spread.image);
    KeepShot(aim, "crosshair.png");
    KeepShot(firing, "crosshair-firing.png");
    const int reach = CrosshairReach(still);
    EXPECT_GE(reach, 4) << "the crosshair's ticks";
    EXPECT_LE(reach, 7) << "a quarter of the full crosshair (ticks to 21.6 pixels)";
    EXPECT_GT(CrosshairReach(spread), reach + 1) << "wider while firing";
}

// The sample sedan's cracked windscreen: frosted cyan (green and blue well above red) in the
// day's light, unlike its dark tinted glass, the grey street, the pale sky and the red car.
bool CrackedGlass(const unsigned char* p)
{
    return p[0] < 110 && p[1] >= p[0] + 35 && std::abs(int(p[1]) - int(p[2])) <= 15 && p[1] >= 90 && p[1] <= 200;
}

// The red sedan parked facing the armed player some 17 m ahead, a little to the right, where
// the pistol's shots fall: they cross its windscreen, which cracks and shows its damaged form.
TEST(ClientPeds, ShotsThroughACarsWindscreenCrackIt)
{
    ClientRun run{"client-windscreen-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon",
                                       "22,50", "--vehicle", "400,2,-2.2,1,180", "--vehicle-colours", "3,3"}));
    const std::string before = run.File("before.png"), after = run.File("after.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("windscreen",
                                     "1 wait spawned 3600\n+1 wait armed\n+60 shot " + before +
                                         "\n+1 key Delete 150\n+40 key Ctrl 60\n+150 shot " + after + "\n+1 quit\n",
                                     "640x360"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    EXPECT_GE(CountOf(run.server.output, "sent message 206 "), 1u) << "shots fired";
    const GunShot whole = LoadGunShot(before), cracked = LoadGunShot(after);
    ASSERT_TRUE(whole.image && cracked.image);
    KeepShot(before, "windscreen-whole.png");
    KeepShot(after, "windscreen-cracked.png");
    const Pixels was = Find(whole, CrackedGlass), now = Find(cracked, CrackedGlass);
    EXPECT_LT(was.count, 20) << "no cracked glass before";
    EXPECT_GT(now.count, was.count + 150) << "the cracked windscreen ahead";
}

// The test server's shot records in order: what each hit (0 also for nothing) and where
// (0, 0, 0 for nothing).
struct ShotRecord {
    unsigned kind = 0;
    float x = 0, y = 0, z = 0;
    bool hitSomething() const { return x != 0.0f || y != 0.0f || z != 0.0f; }
};
std::vector<ShotRecord> ShotsIn(const std::string& log)
{
    std::vector<ShotRecord> shots;
    const std::string tag = "testserver: shot of weapon ";
    for (size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1)) {
        ShotRecord shot;
        unsigned weapon = 0;
        float fx = 0, fy = 0, fz = 0;
        if (std::sscanf(log.c_str() + at + tag.size(), "%u from %f,%f,%f hit %u at %f,%f,%f", &weapon, &fx, &fy, &fz,
                        &shot.kind, &shot.x, &shot.y, &shot.z) == 8)
            shots.push_back(shot);
    }
    return shots;
}

// Aiming the pistol along the camera (the camera-aim setting is on by default): a drag down
// the screen tilts the view to the street a few metres ahead, and the shots fired then land
// there, on the ground north of the player; dragged back up to the horizon, the shots fly
// off over the square and hit nothing. The server's shot records say where they went. Each
// press is held 60 frames: the pistol shoots once a lap of its fire animation (18 frames).
TEST(ClientPeds, ThePistolAimedAlongTheDraggedCameraShootsWhereTheViewLooks)
{
    ClientRun run{"client-camera-aim-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", "22,50"}));
    const std::string down = run.File("down.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("camera-aim",
                                     "1 wait spawned 3600\n+1 wait armed\n"
                                     "+60 key Delete 330\n+40 drag 430 100 430 300 20\n"
                                     "+30 shot " + down + "\n+1 key Ctrl 60\n+60 drag 430 300 430 60 20\n"
                                     "+1 drag 430 300 430 60 20\n+30 key Ctrl 60\n+60 quit\n",
                                     "640x360"));
    KeepShot(down, "camera-aim-down.png");
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::vector<ShotRecord> shots = ShotsIn(run.server.output);
    ASSERT_GE(shots.size(), 4u) << run.server.output;
    // Looking down: the ground hits lie 1 to 5 m ahead (north), about in line with the player.
    size_t i = 0, onTheGround = 0;
    for (; i < shots.size() && shots[i].hitSomething(); ++i) {
        if (shots[i].kind != 0 || std::fabs(shots[i].z) > 0.2f)
            continue;  // a shot through the player's own arm
        ++onTheGround;
        EXPECT_GT(shots[i].y, -19.0f) << "ahead of the player at y -20";
        EXPECT_LT(shots[i].y, -15.0f) << "within 5 m";
        EXPECT_LT(std::fabs(shots[i].x), 1.5f) << "in line with the view";
    }
    EXPECT_GE(onTheGround, 3u) << run.server.output;
    // Looking at the horizon: the rest hit nothing.
    ASSERT_LT(i, shots.size()) << "shots after the view came up";
    for (; i < shots.size(); ++i)
        EXPECT_FALSE(shots[i].hitSomething()) << "shot " << i << " at " << shots[i].x << "," << shots[i].y;
}


// Holding the target button raises the shotgun: the player lifts it from the hip, where
// it hangs down with the red arm, to point ahead into the view, the arm drawn up.
TEST(ClientPeds, TheShotgunIsRaisedAlongTheCameraWhileTheTargetButtonIsHeld)
{
    ClientRun run{"client-shotgun-aim-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", "25,20"}));
    const std::string rest = run.File("rest.png"), aim = run.File("aim.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("shotgun",
                                     "1 wait spawned 3600\n+1 wait armed\n"
                                     "+60 shot " + rest + "\n+1 key Delete 120\n+60 shot " +
                                         aim + "\n+80 quit\n",
                                     "640x360"));
    const GunShot atRest = LoadGunShot(rest), aiming = LoadGunShot(aim);
    ASSERT_TRUE(atRest.image && aiming.image);
    KeepShot(rest, "shotgun-rest.png");
    KeepShot(aim, "shotgun-aim.png");
    const Pixels armOut = Find(atRest, RedArm, 40, 600), armUp = Find(aiming, RedArm, 40, 600);
    ASSERT_GT(armOut.count, 200) << "the red arm at rest";
    ASSERT_GT(armUp.count, 100) << "the red arm aiming";
    EXPECT_GT(armOut.maxY - armOut.minY, 2 * (armOut.maxX - armOut.minX)) << "at rest the arm hangs";
    EXPECT_LT(armUp.maxY, armOut.maxY - 20) << "aiming, the arm is drawn up to point ahead";
    EXPECT_LT(armUp.y, armOut.y - 5) << "and raised";
}

}  // namespace
