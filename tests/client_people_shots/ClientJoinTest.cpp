// The client program against the testserver program, headless at 640 x 360: the first
// frames after a join. No driving control flashes up (the controls that the hidden set had
// switched off do not fade out once the on-foot set shows); until the spawn the view the
// game holds out of the game shows the world, not an empty sky; from the spawn's first frame
// the ground and the town's buildings are there and the walker stands in his idle pose;
// and the view opens behind the walker as it stays, not inside him pulling out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

constexpr int kJoinWidth = 640, kJoinHeight = 360;

// A driving control of the default layout at 640 x 360: its box and its colour.
struct DrivingControl {
    const char* name;
    Box box;
    int r, g, b;
};
constexpr DrivingControl kDrivingControls[] = {
    {"the purple plus", {292, 236, 345, 290}, 120, 80, 160},
    {"the brake", {495, 295, 545, 340}, 190, 50, 40},
    {"the handbrake", {428, 292, 478, 340}, 200, 120, 30},
    {"the horn ring", {355, 295, 400, 335}, 200, 180, 40},
};

int ControlPixels(const unsigned char* image, const DrivingControl& control)
{
    return CountPixels(image, kJoinWidth, control.box, [&](const unsigned char* p) {
               return std::abs(p[0] - control.r) < 30 && std::abs(p[1] - control.g) < 30 &&
                      std::abs(p[2] - control.b) < 30;
           })
        .count;
}

constexpr Box kLowerHalf{120, kJoinHeight / 2, kJoinWidth, kJoinHeight};
// Above the square's horizon, right of the radar: the towers, the brick blocks, the lamps.
constexpr Box kSkyline{170, 60, kJoinWidth, 135};

int Area(const Box& box) { return (box.x1 - box.x0) * (box.y1 - box.y0); }

int WorldPixels(const unsigned char* image, const Box& box)
{
    return CountPixels(image, kJoinWidth, box, [](const unsigned char* p) { return p[2] < p[0] + 20; }).count;
}

// The midday sky is light and blue well above red; the glass towers are blue but dark.
int NotSkyPixels(const unsigned char* image, const Box& box)
{
    return CountPixels(image, kJoinWidth, box, [](const unsigned char* p) { return p[0] < 120 || p[2] < p[0] + 40; })
        .count;
}

// The player joins on the square facing north. Shots each frame from the one the script sees
// the game playing, and one 40 frames on, when the view has long settled.
TEST(ClientJoin, TheFirstFramesShowNoDrivingControlsAndTheViewStartsBehindTheWalker)
{
    ClientRun run{"client-join-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0"}));
    std::vector<std::string> shots;
    std::string script = "1 wait playing 3600\n+0 shot " + run.File("join0.png") + "\n";
    shots.push_back(run.File("join0.png"));
    script += run.ShotSteps("join", 9, 1, 1, shots);
    script += run.ShotSteps("join", 1, 40, 0, shots);
    ASSERT_NO_FATAL_FAILURE(run.Play("join", script + "+1 quit\n", "640x360"));

    const ShotImage settled = LoadShot(shots.back(), kJoinWidth, kJoinHeight);
    ASSERT_NE(settled, nullptr);
    // Each colour's largest patch: the walker's, not the crowd's further off on the square.
    const Pixels walker = LargestPatch(settled.get(), kJoinWidth, {0, 0, kJoinWidth, kJoinHeight}, WalkerGreen);
    ASSERT_GT(walker.count, 2000) << "the walker's torso in the settled view";
    int firstWithWalker = -1;
    for (size_t i = 0; i + 1 < shots.size(); ++i) {
        const ShotImage shot = LoadShot(shots[i], kJoinWidth, kJoinHeight);
        ASSERT_NE(shot, nullptr);
        KeepShot(shots[i], "join" + std::to_string(i) + ".png");
        for (const DrivingControl& control : kDrivingControls)
            EXPECT_LT(ControlPixels(shot.get(), control), 10) << control.name << " in " << shots[i];
        // Before the spawn and from it on alike: the lower half, right of the HUD and the
        // logo, is mostly ground and walls, colours the sky (blue well above red) never
        // has; and the band above the horizon holds the town's buildings and lamps, not
        // the bare sky of a town still streaming in.
        EXPECT_GT(WorldPixels(shot.get(), kLowerHalf), Area(kLowerHalf) / 3) << "the sky or a void: " << shots[i];
        EXPECT_GT(NotSkyPixels(shot.get(), kSkyline), Area(kSkyline) / 4) << "no town on the skyline: " << shots[i];
        const Pixels torso = LargestPatch(shot.get(), kJoinWidth, {0, 0, kJoinWidth, kJoinHeight}, WalkerGreen);
        if (torso.count == 0)
            continue;
        // His right arm hangs at his side as it does standing idle, not held out straight
        // as the model stands unposed.
        const Pixels arm = LargestPatch(shot.get(), kJoinWidth, {0, 0, kJoinWidth, kJoinHeight}, RedArm);
        EXPECT_GT(arm.maxY - arm.minY, 2 * (arm.maxX - arm.minX)) << "the walker's arm held out: " << shots[i];
        if (firstWithWalker < 0)
            firstWithWalker = int(i);
        // Seen from behind as in the settled view: the torso of the same height in the
        // middle, not the inside of the walker filling the picture's foot. (On the spawn's
        // own frame the view still looks down a little more steeply: the torso stands lower.
        // While the view comes round from behind his left, the hanging left arm hides some
        // of the torso: its pixels may be fewer, never more.)
        const int height = torso.maxY - torso.minY, settledHeight = walker.maxY - walker.minY;
        EXPECT_NEAR(height, settledHeight, 0.15 * settledHeight) << shots[i];
        EXPECT_LT(torso.count, 1.15 * walker.count) << shots[i];
        EXPECT_NEAR(torso.x, walker.x, 12.0) << shots[i];
        EXPECT_LE(torso.maxX - torso.minX, walker.maxX - walker.minX + 10) << shots[i];
    }
    EXPECT_GE(firstWithWalker, 0) << "the walker within the first frames";
}

// The server seats the player in the car beside him once he has walked 3 m; the script
// waits for the seat however long the walk took, so the shot 20 frames on is the driving
// view with its controls, not the walker on his way.
TEST(ClientJoin, AScriptWaitingForTheSeatCountsItsShotFromTheDriversSeat)
{
    ClientRun run{"client-seat-wait-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle",
                                       "400,3,-20,1,0", "--seat-after", "3"}));
    const std::string seated = run.File("seated.png");
    ASSERT_NO_FATAL_FAILURE(run.Play(
        "seat", "1 wait playing 3600\n+10 key W 120\n+1 wait seated 900\n+20 shot " + seated + "\n+1 quit\n",
        "640x360"));
    const ShotImage shot = LoadShot(seated, kJoinWidth, kJoinHeight);
    ASSERT_NE(shot, nullptr);
    // The driving set's pedals at the right edge, as the seated layout places them.
    constexpr DrivingControl kPedals[] = {{"the accelerator", {555, 250, 610, 295}, 40, 160, 60},
                                          {"the brake pedal", {555, 300, 610, 345}, 190, 50, 40}};
    for (const DrivingControl& pedal : kPedals)
        EXPECT_GT(ControlPixels(shot.get(), pedal), 600) << pedal.name;
    // Above the dashboard (whose lamps are green) and left of the controls.
    EXPECT_EQ(CountPixels(shot.get(), kJoinWidth, {0, 0, 540, 280}, WalkerGreen).count, 0) << "the walker on his way";
}

}  // namespace
