// The client program in a near-square window (700 x 620) against the testserver program,
// whose feed opens the advert editor (screen 24) a second after the spawn: the editor's
// panel ends where the manual field and its send and cancel buttons begin, so each of them
// shows its face up to its top edge. Their faces do not change from top to bottom: the rows
// of the top band read as a row below them that nothing covers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

constexpr int kWidth = 700, kHeight = 620;

// The share of pixels in x0..x1 of rows y0..y1 within 12 levels of the pixel of row yRef
// below them in the same column.
double ShareLikeTheRowBelow(const ShotImage& shot, int x0, int x1, int y0, int y1, int yRef)
{
    int like = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = shot.get() + (static_cast<size_t>(y) * kWidth + size_t(x)) * 4;
            const unsigned char* q = shot.get() + (static_cast<size_t>(yRef) * kWidth + size_t(x)) * 4;
            ++all;
            like += std::abs(p[0] - q[0]) <= 12 && std::abs(p[1] - q[1]) <= 12 && std::abs(p[2] - q[2]) <= 12;
        }
    return all ? double(like) / all : 0;
}

TEST(AdvertEditorShots, InANearSquareWindowTheManualFieldAndItsButtonsShowUpToTheirTops)
{
    ClientRun run{"client-advert-editor-test"};
    const ShotImage picture = ShootFedScreen(
        run, "advert-editor",
        {24, R"({"o":1,"a":3,"d":"Продам дом в центре."})", "SMIViewController", kWidth, kHeight});
    ASSERT_NE(picture, nullptr);
    // At 700 x 620 (568 x 503 points) the field and the buttons stand from y 520 to 589; their
    // titles from about 545. The panel ran over them down to y 536.
    struct Control {
        const char* name;
        int x0, x1;
    } controls[] = {{"the manual field", 60, 360}, {"send", 430, 520}, {"cancel", 566, 648}};
    for (const Control& c : controls)
        EXPECT_GT(ShareLikeTheRowBelow(picture, c.x0, c.x1, 522, 536, 540), 0.95) << c.name;
}

}  // namespace
