// The client program in a 640 x 360 window against the testserver program, whose feed opens
// the wires game (screen 7) with a 30-second limit a second after the spawn: in the panel at
// the left the clock's tall figure and "секунд" under it are drawn apart, rows of nothing
// but the panel between them (the figure's digits lay on the word).

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

constexpr int kWiresWidth = 640, kWiresHeight = 360;

// The rows of the panel's text column (its middle half) that hold white text.
std::vector<bool> TextRows(const ShotImage& shot)
{
    const int panel = int(kWiresWidth * 0.227604);
    std::vector<bool> rows(kWiresHeight, false);
    for (int y = 0; y < kWiresHeight; ++y)
        for (int x = panel / 4; x < panel * 3 / 4; ++x) {
            const unsigned char* p = shot.get() + (static_cast<size_t>(y) * kWiresWidth + size_t(x)) * 4;
            if (p[0] > 200 && p[1] > 200 && p[2] > 200)
                rows[size_t(y)] = true;
        }
    return rows;
}

TEST(WiresShots, TheClocksFigureAndSecondsAreDrawnApart)
{
    ClientRun run{"client-wires-test"};
    FedScreen wires{7, R"({"o":1,"i":30})", "WireViewController", kWiresWidth, kWiresHeight,
                    {"--hour", "12", "--weather", "0"}};
    wires.frames = 10;
    const ShotImage picture = ShootFedScreen(run, "wires", wires);
    ASSERT_NE(picture, nullptr);
    // The bands of text rows, top to bottom; the figure's is the tallest.
    struct Band {
        int top, bottom;
    };
    std::vector<Band> bands;
    const std::vector<bool> rows = TextRows(picture);
    for (int y = 0; y < kWiresHeight; ++y)
        if (rows[size_t(y)]) {
            if (bands.empty() || bands.back().bottom != y)
                bands.push_back({y, y + 1});
            else
                bands.back().bottom = y + 1;
        }
    ASSERT_GE(bands.size(), 2u);
    size_t figure = 0;
    for (size_t k = 1; k < bands.size(); ++k)
        if (bands[k].bottom - bands[k].top > bands[figure].bottom - bands[figure].top)
            figure = k;
    ASSERT_GT(bands[figure].bottom - bands[figure].top, 20) << "the clock's figure";
    ASSERT_LT(figure + 1, bands.size()) << "no word under the figure";
    EXPECT_GE(bands[figure + 1].top - bands[figure].bottom, 4) << "the figure is drawn against \"секунд\"";
}

}  // namespace
