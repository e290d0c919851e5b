// The storage screen and the robbery bag opened with the longest values their messages
// carry: 32-bit weights, counts and SIM number. Every text reads whole, or cut with an
// ellipsis at a readable size, in every window the fit check lays them out in.
#include <gtest/gtest.h>

#include "StorageTestSupport.h"
#include "tests/support/LongestServerTexts.h"

TEST(StorageLongestTexts, TheGridsWeightsAndAmountPopUpFitEveryWindow)
{
    const std::string n = longest::kCountText;
    for (int tb : {0, 1, 2}) {
        SCOPED_TRACE("storage kind " + std::to_string(tb));
        // Full stacks in every row shown and both weights at their largest.
        std::string it, ic;
        for (int row = 0; row < 12; ++row) {
            it += (row ? "," : "") + std::string(row % 2 ? "1," : "5,") + n + "," + std::to_string(row);
            ic += (row ? "," : "") + std::string(row % 2 ? "12," : "1,") + n + "," + std::to_string(row);
        }
        StorageScreen g(uiharness::WindowPixels{1280, 720},
                        R"({"o":1,"w":)" + n + R"(,"mw":)" + n + R"(,"ai":[13,)" + n + R"(,6,20,)" + n + R"(,0],"sl":)" + n +
                            R"(,"tb":)" + std::to_string(tb) + R"(,"bw":)" + n + R"(,"cw":)" + n + R"(,"sb":)" + n +
                            R"(,"nm":)" + n + R"(,"it":[)" + it + R"(],"ic":[)" + ic + "]}");
        ASSERT_NE(g.s, nullptr);
        g.h.advance(0.5);
        EXPECT_EQ(g.h.fitReport("longest_storage"), "") << "the grids";
        ASSERT_TRUE(g.tapStorage(1));
        ASSERT_TRUE(g.tapPlayer(12));
        g.h.advance(0.5);
        ASSERT_NE(g.popUp(), nullptr);
        EXPECT_EQ(g.h.fitReport("longest_storage_amount_popup"), "") << "the amount pop-up";
    }
}
