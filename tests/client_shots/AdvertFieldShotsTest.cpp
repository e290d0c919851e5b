// The client program in a 800 x 600 window against the testserver program, whose feed opens
// the advert editor (screen 24) a second after the spawn: the manual field's placeholder,
// shrunk to the narrow field, keeps a margin of over 8 points (12 pixels) from the field's
// edges: it ran to within 6 points of them, the ink of its first and last letters 8 and 9
// pixels in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

constexpr int kFieldShotWidth = 800, kFieldShotHeight = 600;

bool Near(const unsigned char* p, int r, int g, int b, int by)
{
    return std::abs(p[0] - r) <= by && std::abs(p[1] - g) <= by && std::abs(p[2] - b) <= by;
}

TEST(AdvertFieldShots, InTheNarrowestWindowTheManualFieldsPlaceholderKeepsAMargin)
{
    ClientRun run{"client-advert-field-test"};
    const ShotImage picture = ShootFedScreen(run, "advert-field",
                                             {24, R"({"o":1,"a":3,"d":"Продам дом в центре."})", "SMIViewController",
                                              kFieldShotWidth, kFieldShotHeight});
    ASSERT_NE(picture, nullptr);
    // The field: the rows of the bottom quarter whose longest run of its slate ground,
    // RGB (77, 88, 119), is the widest; the placeholder's ink, RGB (157, 168, 199), on them.
    const auto at = [&](int x, int y) {
        return picture.get() + (static_cast<size_t>(y) * kFieldShotWidth + size_t(x)) * 4;
    };
    int fieldLeft = kFieldShotWidth, fieldRight = -1, inkLeft = kFieldShotWidth, inkRight = -1;
    for (int y = kFieldShotHeight * 3 / 4; y < kFieldShotHeight; ++y) {
        int runStart = -1, bestStart = 0, bestEnd = 0;
        for (int x = 0; x <= kFieldShotWidth; ++x) {
            const bool slate = x < kFieldShotWidth && Near(at(x, y), 77, 88, 119, 6);
            if (slate && runStart < 0)
                runStart = x;
            if (!slate && runStart >= 0) {
                if (x - runStart > bestEnd - bestStart)
                    bestStart = runStart, bestEnd = x;
                runStart = -1;
            }
        }
        if (bestEnd - bestStart < 150)
            continue;
        fieldLeft = std::min(fieldLeft, bestStart);
        fieldRight = std::max(fieldRight, bestEnd);
    }
    ASSERT_GT(fieldRight - fieldLeft, 150) << "no manual field";
    for (int y = kFieldShotHeight * 3 / 4; y < kFieldShotHeight; ++y)
        for (int x = fieldLeft; x < fieldRight; ++x)
            if (Near(at(x, y), 157, 168, 199, 24)) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x + 1);
            }
    ASSERT_GT(inkRight - inkLeft, 100) << "no placeholder";
    EXPECT_GE(inkLeft - fieldLeft, 12) << "the placeholder runs to the field's left edge";
    EXPECT_GE(fieldRight - inkRight, 12) << "the placeholder runs to the field's right edge";
}

}  // namespace
