// The client program against the testserver program with the player standing in the town's
// square: ambient peds turn up on the pavements round it, and the chase view shows them.
// A ped is told from the rest of the picture by the sample figure's own colours: a pure
// green torso with a pure blue head above it and a pure red arm beside it, colours that no
// building, ground, sky or control of that view has.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

enum class Primary { None, Red, Green, Blue };

// One channel lit, the other two (almost) off: the figure's flat colours under any light of
// the time cycle.
Primary PrimaryAt(const unsigned char* p)
{
    const auto only = [p](int lit) {
        for (int c = 0; c < 3; ++c)
            if (c == lit ? p[c] < 40 : p[c] > 12)
                return false;
        return true;
    };
    return only(0) ? Primary::Red : only(1) ? Primary::Green : only(2) ? Primary::Blue : Primary::None;
}

// Torso pixels of figures other than the player's in a 320 x 180 shot: green with blue
// within a few rows above and red within a few columns beside. The player's figure, which
// the chase view keeps in the lower middle, and the rows above the ground are left out.
int OtherFigurePixels(const std::string& path)
{
    const ShotImage picture = LoadShot(path);
    if (!picture)
        return -1;
    const auto at = [&picture](int x, int y) {
        if (x < 0 || y < 0 || x >= 320 || y >= 180)
            return Primary::None;
        return PrimaryAt(picture.get() + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4);
    };
    const auto near = [&at](int x0, int y0, int x1, int y1, Primary want) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (at(x, y) == want)
                    return true;
        return false;
    };
    int n = 0;
    for (int y = 60; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            if (x >= 130 && x <= 190 && y >= 70)
                continue;  // the player
            if (at(x, y) == Primary::Green && near(x - 6, y - 8, x + 6, y - 1, Primary::Blue) &&
                near(x - 10, y - 6, x + 10, y + 2, Primary::Red))
                ++n;
        }
    return n;
}

TEST(ClientAmbientPeds, AmbientPedsWalkIntoTheChaseViewOnTheTownsPavements)
{
    // The player in the town's square, turned a quarter from the street, towards the
    // square's pavements.
    ClientRun run{"client-ambient-peds-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,3,-23,1,90"}));

    // A view every hundred frames from the two hundredth to the fifteen hundredth, while peds
    // come and go. They spawn some forty metres off and walk in: the first may take a
    // thousand frames to reach the view, later on a loaded machine, where the population
    // skips its spawn on frames whose streaming took long.
    std::vector<std::string> shots;
    ASSERT_NO_FATAL_FAILURE(
        run.Play("stand", "1 wait spawned 3600\n" + run.ShotSteps("town", 14, 200, 100, shots) + "+5 quit\n"));

    int withPeds = 0;
    std::string counts;
    for (const std::string& shot : shots) {
        const int pixels = OtherFigurePixels(shot);
        ASSERT_GE(pixels, 0) << shot;
        withPeds += pixels >= 4;
        counts += " " + std::to_string(pixels);
    }
    // Peds come into view a few at a time: more than one view shows one.
    EXPECT_GE(withPeds, 2) << "ambient peds in too few views (figure pixels:" << counts << ")";
}

}  // namespace
