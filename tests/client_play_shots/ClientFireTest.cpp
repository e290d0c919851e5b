// The client program against the testserver program: a molotov the server breaks at the
// player's feet sets the player alight, and the fire on him hurts him, as the health of
// his on-foot records tells the server; the scorch mark a molotov leaves on the street is
// gone once the killed player has respawned.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The health of each on-foot record the server logged from the offset on.
std::vector<int> FootHealthAfter(const std::string& log, size_t from)
{
    std::vector<int> health;
    const std::string tag = "testserver: on foot at ";
    for (size_t at = log.find(tag, from); at != std::string::npos; at = log.find(tag, at + 1)) {
        float x = 0, y = 0, z = 0;
        int h = 0;
        if (std::sscanf(log.c_str() + at + tag.size(), "%f,%f,%f health %d", &x, &y, &z, &h) == 4)
            health.push_back(h);
    }
    return health;
}

TEST(ClientFire, AMolotovAtThePlayersFeetSetsHimAlightAndTheFireHurtsHim)
{
    // The player on the street south of the square; once he stands there, a molotov
    // (explosion type 1, radius 5) at his place (0, -25, 1).
    ClientRun run{"client-fire-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-25,1,0", "--calls-after",
                                       "0", "--call", "79:000000000000c8c10000803f010000000000a040"}));
    ASSERT_NO_FATAL_FAILURE(run.Play("fire", "1 wait spawned 3600\n+240 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;

    const size_t called = log.find("testserver: calls sent after");
    ASSERT_NE(called, std::string::npos) << log;
    const std::vector<int> before = FootHealthAfter(log.substr(0, called), 0);
    ASSERT_FALSE(before.empty()) << log;
    EXPECT_EQ(before.back(), 100) << "unhurt before the molotov";
    const std::vector<int> after = FootHealthAfter(log, called);
    ASSERT_FALSE(after.empty()) << log;
    // Only a fire on the player hurts him: the molotov itself has no blast.
    EXPECT_LT(*std::min_element(after.begin(), after.end()), 90) << log.substr(called);
}

// Pixels of a box (x0, y0, x1, y1) of a 320 x 180 shot dark in every channel: a scorch mark
// on the grey street (the walker's green shirt and red arm are dark in two channels only).
int ScorchPixels(const unsigned char* image, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
            n += p[0] < 40 && p[1] < 40 && p[2] < 40;
        }
    return n;
}

TEST(ClientFire, TheScorchMarkOfAMolotovIsGoneOnceTheKilledPlayerRespawns)
{
    // The player on the street south of the square, facing north; at his spawn a molotov
    // (type 1, radius 5) breaks five metres ahead of him, at (0, -20, 1), and his health is
    // set to 0. He respawns where he spawned, facing the same way. While he is dead the
    // camera stays where the server put it, above the street north of the mark looking down
    // at it, so that the dying player's camera never decides what the picture holds.
    ClientRun run{"client-scorch-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-25,1,0", "--camera",
                                       "0,-8,5,0,-20,0", "--call", "79:000000000000a0c10000803f010000000000a040",
                                       "--call", "14:00000000"}));

    // The mark while he is dead: the molotov's smoke has cleared about 40 frames after the
    // camera stands where the server put it (the server's calls come just after the
    // camera's) and the screen starts to fade out about 110 frames after; the shot is taken
    // midway, so a server call that comes some frames earlier or later changes nothing.
    // Then the street ahead once he is back, behind him.
    const std::string scorched = run.File("scorched.png"), respawned = run.File("respawned.png");
    ASSERT_NO_FATAL_FAILURE(
        run.Play("scorch", "1 wait placed 3600\n+75 shot " + scorched + "\n+265 shot " + respawned + "\n+1 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    ASSERT_NE(run.server.output.find("testserver: player 7 spawned again"), std::string::npos) << run.server.output;
    KeepShot(scorched, "scorched.png");
    KeepShot(respawned, "respawned.png");
    const ShotImage before = LoadShot(scorched), after = LoadShot(respawned);
    ASSERT_TRUE(before && after);

    // The mark darkens the street at its middle, just below the fire's smoke, to well under
    // the light of the open street nearer the camera (about 0.6 of it; the fire's flicker
    // tints it; without a mark the two are the same grey). A ratio, so that the light of
    // the hour and the fade of the screen count for nothing.
    constexpr int kMark[4] = {110, 92, 210, 112}, kOpen[4] = {100, 150, 220, 175};
    const double mark = MeanBrightness(before.get(), kMark[0], kMark[1], kMark[2], kMark[3]);
    const double open = MeanBrightness(before.get(), kOpen[0], kOpen[1], kOpen[2], kOpen[3]);
    EXPECT_LT(mark, 0.8 * open) << "the scorch mark on the street";

    // The street a few metres ahead of him, below his arms, either side of his legs.
    constexpr int kStreet[4] = {60, 108, 240, 150};
    EXPECT_EQ(ScorchPixels(after.get(), kStreet[0], kStreet[1], kStreet[2], kStreet[3]), 0)
        << "the respawn cleared the scorch mark";
}

}  // namespace
