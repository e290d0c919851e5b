/*
 * Checks the inventory's progress ring and item cell as views, without the inventory screen around
 * them. Most tests show a view in a headless harness, then read back pixels, label sizes or
 * constraint values. The hold tests also move the harness's time forward, so a press of a second
 * takes no guesswork, and a counting delegate stands in for the screen to record what the cell
 * asks for. Each test builds its own views, so none depends on another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/screens/inventory/InventoryCells.h"
#include "platform/ui/Label.h"
#include "platform/ui/Text.h"
#include "tools/uiharness/UiHarness.h"

namespace {

// The thresholds leave room for blended edges while keeping out the grey background, whose red of
// 40 is far below 150. Alpha is not looked at.
bool IsRingRed(const std::array<uint8_t, 4>& px) { return px[0] > 150 && px[1] < 90 && px[2] < 60; }

// A use delegate that counts what the cell asks of it.
struct CountingDelegate : UseDelegate {
    // An empty grid, there only so that collectionView() has something to return.
    ui::CollectionView grid;
    std::vector<int> selected;
    int uses = 0;
    ui::CollectionView* collectionView() override { return &grid; }
    void didSelectItem(ui::CollectionView&, ui::IndexPath p) override { selected.push_back(p.row); }
    void useAction() override { ++uses; }
};

}  // namespace

TEST(InventoryRing, DrawsItsShareFromTheTopClockwise)
{
    // Half a turn clockwise from the top covers the right point but not the left. Above 1 the ring
    // is simply full, as 1.7 shows, while a negative or non-finite progress draws nothing;
    // infinity does not count as full.
    struct Case {
        double progress;
        bool right, left;  // is the ring red at its right and left points
    } cases[] = {{0, false, false}, {0.5, true, false}, {1.7, true, true},
                 {NAN, false, false}, {INFINITY, false, false}, {-1, false, false}};
    for (const auto& c : cases) {
        uiharness::UiHarness h(200, 200);
        auto ring = ui::make<ProgressViewForInventory>();
        ring->setFrame({50, 50, 100, 100});
        ring->setBackgroundColor(ui::Color::rgb(40, 40, 40));
        h.showView(ring);
        ring->progress = c.progress;
        // The progress changes after the view was shown, so the ring has to be drawn again before
        // its pixels are read.
        ring->redraw();
        // The ring's line runs 3 points inside the edge.
        EXPECT_EQ(IsRingRed(h.pixelAt(147, 100)), c.right) << c.progress;
        // The view spans 50 to 150, so its left point is at 50 + 3 = 53, as the right one was at
        // 150 - 3 = 147.
        EXPECT_EQ(IsRingRed(h.pixelAt(53, 100)), c.left) << c.progress;
        EXPECT_EQ(h.pixelAt(100, 100)[3], 0) << "the middle is masked out";
    }
}

TEST(InventoryItemCell, ShowsTheCountAndForgetsItWhenReused)
{
    auto loaded = CustomCollectionViewCellForInventory::load();
    auto& cell = *loaded;
    // A null item is an empty slot: the picture and the badge are both hidden.
    cell.configure(nullptr);
    EXPECT_TRUE(cell.imageView->isHidden());
    EXPECT_TRUE(cell.viewForCount->isHidden());
    ItemForInventoryJSON entry;
    entry.id = 5;
    // The explicit int64_t makes the count a number; a count can also hold text.
    const ItemForInventoryWithCount item{entry, int64_t{7}};
    cell.configure(&item);
    EXPECT_FALSE(cell.imageView->isHidden());
    EXPECT_EQ(cell.countOfItem->text(), "7");
    EXPECT_DOUBLE_EQ(cell.layer().cornerRadius(), 9);
    cell.layer().setBorderWidth(2);
    cell.gradient = std::make_shared<ui::GradientLayer>();
    cell.layer().insertSublayer(cell.gradient, 0);
    // A second reference keeps the layer alive, so the test can still ask whether it was detached
    // after the cell has been reused.
    auto glow = cell.gradient;
    cell.prepareForReuse();
    EXPECT_TRUE(cell.imageView->isHidden());
    EXPECT_TRUE(cell.viewForCount->isHidden());
    EXPECT_EQ(cell.imageView->image(), nullptr);
    EXPECT_DOUBLE_EQ(cell.layer().borderWidth(), 0);
    EXPECT_EQ(glow->superlayer(), nullptr);
}

// The count badge shows every digit: it widens with the count, and a count too wide for
// the cell shrinks rather than being cut, down to the least readable size; past that (a
// count no stack reaches) it is cut.
TEST(InventoryItemCell, TheCountBadgeShowsEveryDigitWithinTheCell)
{
    uiharness::UiHarness h(200, 200);
    struct Case {
        int64_t count;
        bool fullSize;
    } cases[] = {{7, true}, {250, true}, {99999, true}, {1234567, true}, {1234567890, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        auto cell = CustomCollectionViewCellForInventory::load();
        cell->setFrame({20, 20, 66, 66});  // a cell of a 296-point grid
        h.showView(cell);
        ItemForInventoryJSON entry;
        entry.id = 5;
        const ItemForInventoryWithCount item{entry, c.count};
        cell->configure(&item);
        // The badge's frame and the label's font size are only worth reading after layout has run.
        h.settle();
        const ui::Label& label = *cell->countOfItem;
        ASSERT_EQ(label.text(), std::to_string(c.count));
        const ui::Rect badge = cell->viewForCount->frame();
        EXPECT_GE(badge.minX(), 0);
        EXPECT_LE(badge.maxX(), 66);
        // Up to seven digits the label must keep its own size; the ten digits of 1234567890 must
        // make it shrink.
        EXPECT_EQ(label.effectiveFontSize() == label.font().size, c.fullSize) << label.effectiveFontSize();
        const ui::Font drawn = label.font().withSize(label.effectiveFontSize());
        // Measured with the font as drawn, not the label's nominal one, since a shrunken label
        // would otherwise seem to overflow. Half a point is allowed for rounding.
        EXPECT_LE(ui::MeasureText(ui::AttributedString(label.text()), drawn, 0, 1, ui::LineBreakMode::Clip).width,
                  label.bounds().width() + 0.5)
            << "every digit is drawn";
        cell->removeFromSuperview();
    }
    auto cell = CustomCollectionViewCellForInventory::load();
    cell->setFrame({20, 20, 66, 66});
    h.showView(cell);
    ItemForInventoryJSON entry;
    entry.id = 5;
    // Nineteen digits: the font stops shrinking at the minimum, and the text still does not fit.
    const ItemForInventoryWithCount item{entry, INT64_MAX};
    cell->configure(&item);
    h.settle();
    EXPECT_EQ(cell->countOfItem->effectiveFontSize(), ui::kMinimumReadableFontSize);
    EXPECT_FALSE(cell->countOfItem->textFitsBounds());
}

TEST(InventoryItemCell, AHeldCellFillsForAboutASecondThenUsesOnce)
{
    uiharness::UiHarness h(300, 300);
    auto cell = CustomCollectionViewCellForInventory::load();
    cell->setFrame({20, 20, 80, 80});
    cell->setTag(6);
    auto delegate = std::make_shared<CountingDelegate>();
    cell->delegate = delegate;
    h.showView(cell);
    // The first 0.5 s is the wait before the hold counts, the rest is filling time. Half a second
    // fills about 50 of the 100 points, so the item is selected but not used.
    h.longPress(cell.get(), 0.5 + 0.5);
    // The cell passes its tag on as the row, hence 6.
    EXPECT_EQ(delegate->selected, std::vector<int>{6});
    EXPECT_EQ(delegate->uses, 0) << "let go before the fill was full";
    EXPECT_DOUBLE_EQ(cell->heightOfCellFill->constant(), 0);
    h.longPress(cell.get(), 0.5 + 1.05);
    EXPECT_EQ(delegate->uses, 1) << "100 points of fill at 100 a second";
    EXPECT_DOUBLE_EQ(cell->heightOfCellFill->constant(), 0);
    // Longer than a whole fill, so a timer that went on running after the use would show up as a
    // second one.
    h.advance(2);
    EXPECT_EQ(delegate->uses, 1);

    // Without its screen the cell still fills and stops.
    delegate.reset();
    h.longPress(cell.get(), 0.5 + 1.2);
    // The cell may either drop its timer or keep a stopped one; both count as stopped.
    EXPECT_TRUE(!cell->timer || !cell->timer->isValid());
}

TEST(InventoryItemCell, ACellGoneMidHoldLeavesNoTimerBehind)
{
    uiharness::UiHarness h(300, 300);
    auto cell = CustomCollectionViewCellForInventory::load();
    cell->setFrame({20, 20, 80, 80});
    auto delegate = std::make_shared<CountingDelegate>();
    cell->delegate = delegate;
    h.showView(cell);
    ASSERT_TRUE(h.window().touchBegan(1, 60, 60));
    // Past the 0.5 s wait and about 0.1 s into the fill: the timer is running and far from full.
    h.advance(0.6);
    // Held weakly, so that the test itself does not keep the timer alive.
    std::weak_ptr<ui::Timer> timer = cell->timer;
    ASSERT_TRUE(timer.lock() && timer.lock()->isValid()) << "the fill is running";
    cell->removeFromSuperview();
    // The superview's hold on the cell is gone already; this drops the test's own reference.
    cell.reset();
    h.advance(2);
    EXPECT_EQ(delegate->uses, 0);
    auto left = timer.lock();
    EXPECT_TRUE(!left || !left->isValid());
    // The touch outlives the cell it began on, so ending it must cope with a view that is gone.
    h.window().touchEnded(1, 60, 60);
}
