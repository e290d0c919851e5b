// The client program against the testserver program: the player's weapons used through
// the attack state, as a player sees and the server hears them. The nightstick and the
// knife swing at a remote player standing face to face and the blows are reported to the
// server; a rifle locked on to a remote player hits him at the chest; the pistol, the
// desert eagle and the M4 held on the fire key fire at the pace of their fire animations'
// loops, and a pistol shot at a parked car's tyre bursts it; and the walker standing idle
// lets his arms hang, walking he swings them hanging at his sides, and a server ped knocked
// down by the nightstick lies and gets up, never unposed, his arms hanging again once he is
// up.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The player on the square facing north with a melee weapon, a scripted remote player (id
// 500) standing 0.9 ahead of him; with the controller method that locks on, the target key
// held locks on to him and the fire key pressed once swings. The blow lands on the remote
// player, which the client reports to the server (a hit between players is the server's to
// decide): the weapon's damage, doubled on a player. The nightstick and the knife, each of
// its own model in the hand (no refusal).
TEST(ClientWeaponAttack, AMeleeBlowOnAPlayerFaceToFaceIsReportedToTheServer)
{
    struct Case {
        const char* weapon;
        const char* damage;  // as the server logs it
    };
    for (const Case& c : {Case{"3", "20.0"}, Case{"4", "30.0"}}) {
        SCOPED_TRACE(c.weapon);
        ClientRun run{std::string("client-melee-") + c.weapon + "-test"};
        ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon",
                                           std::string(c.weapon) + ",1", "--remote-player",
                                           "Target,20,0,-19.1,1:wait 600"}));
        std::ofstream(run.home / "files" / "settings.ini") << "[Controller]\nMethod = 1\n";  // the lock-on method
        ASSERT_NO_FATAL_FAILURE(
            run.Play("melee", "1 wait spawned 3600\n+1 wait armed\n+90 key Delete 60\n+20 key Ctrl 3\n+60 quit\n"));
        const std::string blow = "testserver: damage to player 500: ";
        EXPECT_TRUE(run.server.WaitForLine(blow, std::chrono::seconds(5))) << run.server.output;
        ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
        EXPECT_EQ(CountOf(run.server.output, blow),
                  CountOf(run.server.output, blow + c.damage + " of weapon " + c.weapon + " on part 0"))
            << "each blow the weapon's: " << run.server.output;
    }
}

// The player on the square facing north with the M4 (weapon 31, a rifle that locks on), a
// scripted remote player (id 500) standing 6 m ahead of him; with the lock-on method the
// target key held locks on to him and the fire key pressed fires. The locked-on shot goes
// at his chest: the server hears it hit him (kind 1) at body height, well above his feet
// (the ground is at 0, his middle at 1), and the client reports the damage to the server.
TEST(ClientWeaponAttack, ALockedOnRifleShotHitsTheTargetPlayerAtChestHeight)
{
    ClientRun run{"client-rifle-lock-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", "31,90",
                                       "--remote-player", "Target,20,0,-14,1:wait 600"}));
    std::ofstream(run.home / "files" / "settings.ini") << "[Controller]\nMethod = 1\n";  // the lock-on method
    ASSERT_NO_FATAL_FAILURE(run.Play("rifle-lock", "1 wait playing 3600\n+1 wait armed\n"
                                                   "+90 key Delete 90\n+40 key Ctrl 3\n+60 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;
    const size_t shot = log.find("testserver: shot of weapon 31 from ");
    ASSERT_NE(shot, std::string::npos) << log;
    const size_t at = log.find(" hit ", shot);
    ASSERT_NE(at, std::string::npos) << log;
    unsigned kind = 0;
    float hit[3] = {};
    ASSERT_EQ(std::sscanf(log.c_str() + at, " hit %u at %f,%f,%f", &kind, &hit[0], &hit[1], &hit[2]), 4) << log;
    EXPECT_EQ(kind, 1u) << "the target player is hit: " << log;
    EXPECT_GT(hit[2], 1.0f) << "at his chest, not his feet: " << log;
    EXPECT_LT(hit[2], 1.8f) << "below his head: " << log;
    EXPECT_GE(CountOf(log, "testserver: damage to player 500: "), 1u) << log;
}

// A gun on the fire key held 90 frames, nobody near. The attack state fires once each time
// the fire animation passes its fire time and, while the key is held, jumps back from the
// loop's end to its start: the first shot at the fire frame, then one each lap of the loop,
// a lap being the loop's frames (the first frame past its end) at 30 frames a second. Each
// shot is heard by the server. The pistol (12 rounds a clip) fires at frame 12 and laps of
// 9 frames: the shots of frames 12, 21, ... 84, nine (3.3 a second); the desert eagle (7 a
// clip) at 12 and laps of 15: six (2 a second); the M4 (30 a clip) at 10 and laps of 3:
// twenty-seven (10 a second).
TEST(ClientWeaponAttack, AGunHeldOnTheFireKeyFiresOncePerLapOfItsFireAnimation)
{
    struct Case {
        const char* weapon;
        size_t shots;
    };
    for (const Case& c : {Case{"22", 9}, Case{"24", 6}, Case{"31", 27}}) {
        SCOPED_TRACE(c.weapon);
        ClientRun run{std::string("client-gun-held-") + c.weapon + "-test"};
        ASSERT_NO_FATAL_FAILURE(run.Start(
            {"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", std::string(c.weapon) + ",50"}));
        ASSERT_NO_FATAL_FAILURE(run.Play("gun-held", "1 wait spawned 3600\n+1 wait armed\n+60 key Ctrl 90\n+90 quit\n"));
        ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
        EXPECT_EQ(CountOf(run.server.output, std::string("testserver: shot of weapon ") + c.weapon + " "), c.shots)
            << run.server.output;
    }
}

// The up axes (x, y, z) in the unoccupied-vehicle records of vehicle 1 that the server heard,
// between the offsets from and to of its log: a client reports the empty cars near it.
std::vector<std::array<float, 3>> UnoccupiedUpAxes(const std::string& log, size_t from, size_t to)
{
    std::vector<std::array<float, 3>> axes;
    const std::string tag = "testserver: unoccupied vehicle 1 at ";
    for (size_t at = log.find(tag, from); at != std::string::npos && at < to; at = log.find(tag, at + 1)) {
        const size_t up = log.find(" up ", at);
        std::array<float, 3> axis{};
        if (up != std::string::npos &&
            std::sscanf(log.c_str() + up, " up %f,%f,%f", &axis[0], &axis[1], &axis[2]) == 3)
            axes.push_back(axis);
    }
    return axes;
}

// The player 5 m behind a parked sample car (heading 90: its nose to the west, its left side
// to the south, towards him) with the pistol: the target key held, the view dragged down onto
// the car's rear left wheel and the fire key held. The shots hit the wheel (the server hears
// them at wheel height) and its tyre bursts. The car was at rest, and the burst's push is a
// random one, at times too weak to wake it (a resting car's suspension does not run), so the
// player then walks into its side, which wakes it: the car's corner over the burst tyre
// sinks, so the car, level in the reports the server heard before the first shot, leans
// towards its rear (+x) and its left (-y) in the last report the server hears of it. An
// intact car walked into stays short of those leans.
TEST(ClientWeaponAttack, APistolShotAtAParkedCarsTyreBurstsItAndTheCarLeansOverThatWheel)
{
    ClientRun run{"client-tyre-shot-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--weapon", "22,50", "--vehicle",
                                       "400,-0.7,-15,1,90"}));
    ASSERT_NO_FATAL_FAILURE(run.Play("tyre-shot",
                                     "1 wait spawned 3600\n+1 wait armed\n"
                                     "+60 key Delete 300\n+20 drag 420 150 420 260 10\n"
                                     "+20 key Ctrl 120\n+270 key W 120\n+200 quit\n",
                                     "640x360"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;
    const size_t firstShot = log.find("testserver: shot of weapon 22 from ");
    ASSERT_NE(firstShot, std::string::npos) << log;
    float hit[3] = {};
    const size_t car = log.find(" hit 2 at ", firstShot);
    ASSERT_NE(car, std::string::npos) << "the car is hit: " << log;
    ASSERT_EQ(std::sscanf(log.c_str() + car, " hit 2 at %f,%f,%f", &hit[0], &hit[1], &hit[2]), 3) << log;
    EXPECT_LT(hit[2], 0.45f) << "at wheel height, below the body: " << log;

    const auto before = UnoccupiedUpAxes(log, 0, firstShot);
    const auto after = UnoccupiedUpAxes(log, firstShot, std::string::npos);
    ASSERT_FALSE(before.empty()) << log;
    ASSERT_GE(after.size(), 2u) << log;
    EXPECT_LT(std::hypot(before.back()[0], before.back()[1]), 0.003f) << "level before the shot: " << log;
    // Its sideways lean is the larger (the wheelbase is longer than the track); either way
    // beyond what a level car's reports hold.
    const std::array<float, 3>& leant = after.back();
    EXPECT_GT(leant[0], 0.003f) << "towards its rear: " << log;
    EXPECT_LT(leant[1], -0.01f) << "towards its left: " << log;
}

// The walker standing on the square, unarmed, seen from behind by the follow camera: his
// right arm hangs beside the body (taller than it is wide, its top at his shoulder, below
// the head), where at rest without the idle pose it stood out sideways (wider than tall).
TEST(ClientWeaponAttack, TheIdleWalkerStandsWithHisArmsHanging)
{
    ClientRun run{"client-idle-walker-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0"}));
    const std::string still = run.File("still.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("idle", "1 wait spawned 3600\n+90 shot " + still + "\n+1 quit\n", "640x360"));
    const ShotImage shot = LoadShot(still, 640, 360);
    ASSERT_NE(shot, nullptr);
    KeepShot(still, "idle-walker.png");
    const Pixels arm = LargestPatch(shot.get(), 640, {130, 40, 510, 320}, RedArm);
    const Pixels torso = LargestPatch(shot.get(), 640, {130, 40, 510, 320}, WalkerGreen);
    ASSERT_GT(arm.count, 100) << "the walker's red arm";
    ASSERT_GT(torso.count, 1000) << "the walker's green torso";
    const int width = arm.maxX - arm.minX + 1, height = arm.maxY - arm.minY + 1;
    EXPECT_GT(height, 2 * width) << "hanging: " << width << " x " << height;
    EXPECT_LE(std::abs(arm.minY - torso.minY), 15) << "from the shoulder";
    EXPECT_GE(arm.minX, torso.maxX - 10) << "beside the body, on its right";
}

// The walker on the square walking north (W held), seen from behind by the follow camera
// through his stride: wherever his right arm shows beside the body it hangs (taller than
// wide, its top at his shoulder, reaching well below it), where the walk cycle used to
// leave it straight out sideways (wider than tall). Shot every 9 frames of the walk, so
// that the spine's turn and the arm's swing through the cycle show it at several angles
// (seen slantwise from the side while the spine is turned, hence no narrower bound).
TEST(ClientWeaponAttack, TheWalkerWalkingSwingsHisArmsHangingAtHisSides)
{
    ClientRun run{"client-walking-walker-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0"}));
    std::vector<std::string> shots;
    const std::string script = "1 wait spawned 3600\n+60 key W 200\n" + run.ShotSteps("walk", 10, 60, 9, shots) +
                               "+1 quit\n";
    ASSERT_NO_FATAL_FAILURE(run.Play("walk", script, "640x360"));
    int seen = 0;
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(shots[i]);
        const ShotImage shot = LoadShot(shots[i], 640, 360);
        ASSERT_NE(shot, nullptr);
        if (i % 5 == 0)
            KeepShot(shots[i], "walking-walker-" + std::to_string(i) + ".png");
        const Pixels torso = LargestPatch(shot.get(), 640, {130, 40, 510, 320}, WalkerGreen);
        ASSERT_GT(torso.count, 500) << "the walker's green torso";
        const Pixels arm = LargestPatch(shot.get(), 640, {130, 40, 510, 320}, RedArm);
        if (arm.count <= 100)
            continue;  // before or behind the body
        ++seen;
        const int width = arm.maxX - arm.minX + 1, height = arm.maxY - arm.minY + 1;
        EXPECT_GT(height, width) << "hanging, not straight out: " << width << " x " << height;
        EXPECT_LE(std::abs(arm.minY - torso.minY), 15) << "from the shoulder";
        EXPECT_GT(arm.maxY, torso.minY + 60) << "reaching down below the shoulder";
    }
    EXPECT_GE(seen, 3) << "his right arm beside him in the stride";
}

// A server ped (call 171: the walker's skin, 0.9 m ahead of the player, facing him) takes the
// player's locked-on nightstick blow, is knocked down and gets up. The placed camera looks at
// his back from behind him: before the blow and once he is up again his right arm hangs
// beside his body (taller than wide, beside the torso), where the get-up used to leave him
// in the bind pose for good, the arm straight out sideways (wider than tall). In between,
// shot every 6 frames, he falls, lies (his arm's top well below where it stands) and gets
// up without his arm ever standing out sideways: the knock-down used to fade at its end,
// so that he stood unposed while down, and the get-up played the walk's bones, the arms
// left out. A second server ped stands 20 m beyond, in view on his right, where the crowd's
// walkers pass too: each measure takes its colour's largest patch, the near ped's.
TEST(ClientWeaponAttack, AServerPedKnockedDownByANightstickLiesAndGetsUpIntoHisStandingPose)
{
    ClientRun run{"client-knocked-down-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start(
        {"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", "3,1", "--camera",
         "0,-14,1.6,0,-19,1.0", "--call", "171:00001400000000000000cdcc98c10000803f000034430000c84200", "--call",
         "171:010014000000000080c0000020c20000803f000000000000c84200"}));
    std::ofstream(run.home / "files" / "settings.ini") << "[Controller]\nMethod = 1\n";  // the lock-on method
    const std::string before = run.File("before.png"), up = run.File("up.png");
    constexpr int kDownShots = 30;
    std::string script = "1 wait placed 3600\n+1 wait armed\n+30 shot " + before + "\n+30 key Delete 60\n+20 key Ctrl 3\n";
    for (int i = 0; i < kDownShots; ++i)
        script += "+6 shot " + run.File("down" + std::to_string(i) + ".png") + "\n";
    script += "+150 shot " + up + "\n+1 quit\n";
    ASSERT_NO_FATAL_FAILURE(run.Play("knocked-down", script, "640x360"));
    struct Pose {
        Pixels arm, torso;
    };
    const auto pose = [](const std::string& path) {
        const ShotImage shot = LoadShot(path, 640, 360);
        Pose p{};
        if (shot) {
            // His right arm, right of his middle: the player beyond him shows none there
            // (his own arm, facing the camera, is on the left). The largest patches, for the
            // figures further off on the square.
            p.arm = LargestPatch(shot.get(), 640, {322, 90, 480, 330}, RedArm);
            p.torso = LargestPatch(shot.get(), 640, {130, 40, 510, 340}, WalkerGreen);
        }
        return p;
    };
    const auto hangs = [](const Pose& p, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_GT(p.arm.count, 100) << "his red arm";
        ASSERT_GT(p.torso.count, 1000) << "his green torso";
        const int width = p.arm.maxX - p.arm.minX + 1, height = p.arm.maxY - p.arm.minY + 1;
        EXPECT_GT(height, 2 * width) << "hanging: " << width << " x " << height;
        EXPECT_GE(p.arm.minX, p.torso.maxX - 10) << "beside the body, on its right";
    };
    const Pose standing = pose(before), risen = pose(up);
    KeepShot(up, "knocked-down-and-up.png");
    hangs(standing, "before the blow");
    hangs(risen, "up again");
    EXPECT_LE(std::abs(risen.torso.minY - standing.torso.minY), 15) << "standing as tall as before";

    int lying = 0;
    for (int i = 0; i < kDownShots; ++i) {
        const std::string path = run.File("down" + std::to_string(i) + ".png");
        const Pose p = pose(path);
        SCOPED_TRACE(testing::Message() << "shot " << i << " of the fall and the get-up");
        if (i % 5 == 0)
            KeepShot(path, "knocked-down-" + std::to_string(i) + ".png");
        if (p.arm.count <= 40)
            continue;  // hidden behind his body
        const int width = p.arm.maxX - p.arm.minX + 1, height = p.arm.maxY - p.arm.minY + 1;
        EXPECT_LE(width, 2 * height) << "the arm straight out sideways: " << width << " x " << height;
        if (p.arm.minY > standing.arm.minY + 60)
            ++lying;
    }
    EXPECT_GE(lying, 5) << "down on the ground for a while (30 frames or more)";
}

}  // namespace

