// The client program in a 800 x 600 window (the narrowest the app takes) against the
// testserver program, whose feed opens the diner (screen 3) a second after the spawn: the
// meals' pictures are drawn a size that reads. Their crust, the one colour of the hot dog's
// bun, the cheburek, the pie and the sausage's dough, covers well over a thousand pixels;
// drawn 10 to 15 pixels wide, as they were, it covered under 500. The panel is opaque: the
// touch buttons under it do not show through.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

constexpr int kDinerWidth = 800, kDinerHeight = 600;

// The pictures' crust, RGB (219, 153, 71), and its edges' blend a little way off it.
bool Crust(const unsigned char* p)
{
    return std::abs(p[0] - 219) <= 16 && std::abs(p[1] - 153) <= 16 && std::abs(p[2] - 71) <= 20;
}

TEST(DinerShots, InTheNarrowestWindowTheMealsPicturesAreDrawnASizeThatReads)
{
    ClientRun run{"client-diner-test"};
    const ShotImage picture = ShootFedScreen(run, "diner",
                                             {3, R"({"o":1,"m":500})", "DinnerViewController", kDinerWidth,
                                              kDinerHeight, {"--hour", "12", "--weather", "0"}});
    ASSERT_NE(picture, nullptr);
    const Pixels crust = CountPixels(picture.get(), kDinerWidth, {0, 0, kDinerWidth, kDinerHeight}, Crust);
    EXPECT_GT(crust.count, 900) << "the meals' pictures are too small to read";

    // The panel hides the game under it: its strip right of the cards, across the round touch
    // button at the bottom right, is the panel's gradient (one colour down each column), not
    // the button or the town seen through it.
    int through = 0;
    for (int x = 690; x < 697; ++x) {
        const unsigned char* top = picture.get() + (155 * kDinerWidth + x) * 4;
        for (int y = 155; y < 470; ++y) {
            const unsigned char* p = picture.get() + (y * kDinerWidth + x) * 4;
            if (std::abs(p[0] - top[0]) > 6 || std::abs(p[1] - top[1]) > 6 || std::abs(p[2] - top[2]) > 6)
                ++through;
        }
    }
    EXPECT_EQ(through, 0) << "the game shows through the panel";
}

}  // namespace
