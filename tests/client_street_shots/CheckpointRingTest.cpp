// The client program as the run command starts it, headless with a screenshot, against the
// testserver program on 127.0.0.1: a checkpoint's rings are drawn see-through, blended by
// their alpha (190 of 255 for the outer ring of size 4, 76 from size 11) over what lies
// behind them. Real time with deadlines; nothing is measured.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

constexpr int kRingShotWidth = 640, kRingShotHeight = 360;

// The mean of each channel over a box of a 640 x 360 shot.
struct RingShotColour {
    double r = 0, g = 0, b = 0;
};
RingShotColour RingShotMean(const unsigned char* image, Box box)
{
    RingShotColour c;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const unsigned char* p = image + (static_cast<size_t>(y) * kRingShotWidth + static_cast<size_t>(x)) * 4;
            c.r += p[0];
            c.g += p[1];
            c.b += p[2];
        }
    const double n = double(box.x1 - box.x0) * double(box.y1 - box.y0);
    return {c.r / n, c.g / n, c.b / n};
}

// The walker on the square at (0, -20) facing north, a checkpoint at (0, -8) between the
// view and the glass block to the north; each checkpoint is three red rings (sizes 1, 0.93
// and 0.86 of its size).
// - Size 4 (alpha 190, 194 and 199): along the outer ring's top band only its near wall
//   lies over the block's blue glass, which shows through at a quarter of its light
//   ((255 - 190) / 255); a solid ring there would be its flat red, with no blue at all.
//   Below the band six walls stack and let through less than a thousandth: the ring's red.
// - Size 11 (alpha 76, 89 and 101, each under half): the walker stands just outside the
//   outer ring, whose body fills the view; through its six walls (about 4 % of the light
//   left) the glass block is still seen, reddened. Were faint rings dropped, the box would
//   be the block's own blue.
TEST(ClientCheckpoint, TheGlassBlockShowsThroughTheCheckpointsRings)
{
    struct Case {
        const char* name;
        const char* checkpoint;
        Box glass;
        double minBlue, minGreen;
    };
    for (const Case& c : {Case{"checkpoint-ring", "0,-8,0,4", {210, 88, 270, 99}, 15.0, 12.0},
                          Case{"checkpoint-big-ring", "0,-8,0,11", {200, 60, 280, 100}, 4.0, 3.0}}) {
        SCOPED_TRACE(c.name);
        ClientRun run{std::string("client-") + c.name + "-test"};
        ASSERT_NO_FATAL_FAILURE(
            run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--checkpoint", c.checkpoint}));
        const ShotImage picture = ShotOnceSpawned(run.home, run.port, c.name, kRingShotWidth, kRingShotHeight);
        ASSERT_TRUE(run.server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(5))) << run.server.output;
        ASSERT_NE(picture, nullptr);
        const RingShotColour seen = RingShotMean(picture.get(), c.glass);
        EXPECT_GT(seen.r, 100.0) << "the ring's red";
        EXPECT_GT(seen.r, seen.b + 60.0) << "the ring's red";
        EXPECT_GT(seen.b, c.minBlue) << "the glass block's blue through the ring";
        EXPECT_GT(seen.g, c.minGreen) << "the glass block's green through the ring";
    }
}

}  // namespace
