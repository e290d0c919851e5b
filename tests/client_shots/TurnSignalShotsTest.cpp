// The client program against the testserver program, the player seated in the sample car:
// a tap on the speedometer's right arrow switches the right signal on, and that arrow, lit,
// points right: above its shaft its head's lit pixels lie in its right half and none in its
// left (both arrows were drawn pointing left).

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The lit arrow's green (70, 210, 110), as the game paints it.
bool Lit(const unsigned char* p) { return p[0] >= 40 && p[0] <= 110 && p[1] >= 170 && p[2] >= 70 && p[2] <= 150; }

TEST(TurnSignalShots, TheRightArrowLitPointsRight)
{
    constexpr int w = 1280, h = 720;
    ClientRun run{"client-turn-signal-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,5,1,0", "--vehicle", "400,3,5,1,0,0"}));
    // The right arrow: C + 105U to C + 169U across, 382U to 414U down (C half the width, U
    // the height over 448).
    const double c = w / 2.0, u = h / 448.0;
    const double left = c + 105 * u, right = c + 169 * u, top = 382 * u, bottom = 414 * u;
    const std::string shot = run.File("turn-signal-" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    ASSERT_NO_FATAL_FAILURE(run.Play("signal",
                                     "1 wait seated 3600\n+30 tap " + std::to_string(int((left + right) / 2)) + " " +
                                         std::to_string(int((top + bottom) / 2)) + "\n+10 shot " + shot +
                                         "\n+1 quit\n",
                                     "1280x720"));
    KeepBesideProgram(shot);
    const ShotImage picture = LoadShot(shot, w, h);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(run.server.WaitForLine("testserver: action 3", std::chrono::seconds(5)))
        << "the tap reached the game: " << run.server.output;
    // The band above the shaft (a fifth to a third of the arrow's height): only the head
    // reaches into it.
    const int bandTop = int(top + 0.2 * (bottom - top)), bandBottom = int(top + 0.32 * (bottom - top));
    const int middle = int((left + right) / 2);
    const Pixels outer = CountPixels(picture.get(), w, {middle, bandTop, int(right), bandBottom}, Lit);
    const Pixels inner = CountPixels(picture.get(), w, {int(left), bandTop, middle, bandBottom}, Lit);
    EXPECT_GT(outer.count, 30) << "the head at the arrow's right end";
    EXPECT_EQ(inner.count, 0) << "a head at the arrow's left end";
}

}  // namespace
