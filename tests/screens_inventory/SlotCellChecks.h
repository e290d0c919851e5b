#pragma once
// What the trade and storage grids' slot cell must show of a count of thousands.

#include <string>

#include <gtest/gtest.h>

#include "app/screens/trade/CustomCollectionViewCells1.h"
#include "platform/ui/Label.h"
#include "tools/uiharness/UiHarness.h"

namespace slotcell {

// The cell's badge shows the count whole: in sight, not cut, at a readable size, within the
// cell; given its grid and the grid's scroll indicator, the drawn text stands clear of the
// indicator and within the grid.
inline void ExpectCountReadsWhole(uiharness::UiHarness& h, const CustomCollectionViewCells1& cell,
                                  const std::string& count, const ui::View* grid = nullptr,
                                  const ui::View* indicator = nullptr)
{
    const ui::Label& label = *cell.countLabel;
    EXPECT_EQ(label.text(), count);
    EXPECT_TRUE(h.isVisible(&label));
    EXPECT_TRUE(label.textFitsBounds()) << "cut";
    EXPECT_GE(label.effectiveFontSize(), ui::LeastReadableFontSize(label) - 1e-6);
    const ui::Rect badge = h.frameInWindow(cell.countView.get()), box = h.frameInWindow(&cell);
    EXPECT_GE(badge.minX(), box.minX());
    EXPECT_LE(badge.maxX(), box.maxX() + 0.01);
    if (!grid || !indicator)
        return;
    const ui::Rect text = label.convertRectTo(label.drawnTextRect(), nullptr);
    EXPECT_FALSE(text.intersects(h.frameInWindow(indicator))) << "the indicator covers the count";
    const ui::Rect shown = h.frameInWindow(grid);
    EXPECT_GE(text.minX(), shown.minX());
    EXPECT_LE(text.maxX(), shown.maxX());
}

}  // namespace slotcell
