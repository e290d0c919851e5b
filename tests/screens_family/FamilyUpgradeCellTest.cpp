// The upgrade screen's level row, laid out by its interface file and reused as the list
// scrolls.

#include <gtest/gtest.h>

#include <set>

#include "app/screens/family/FamilyCells.h"
#include "tools/screenharness/ScreenHarness.h"

namespace {
// Supplies 30 rows and remembers the address of each cell it handed out, so the test can tell
// reused cells from new ones.
struct Levels : ui::CollectionViewDataSource {
    int numberOfItems(ui::CollectionView&, int) override { return 30; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath path) override
    {
        auto cell = std::dynamic_pointer_cast<family::UpgradeFamilyCollectionViewCell>(
            list.dequeueReusableCell(family::UpgradeFamilyCollectionViewCell::kReuseIdentifier, path));
        // Both texts are set on every call, because a reused cell still carries those of its
        // former row. Row 20 gives "21 уровень" and 2100.
        cell->levelLabel->setText(std::to_string(path.row + 1) + " уровень");
        cell->textLabel->setText("Вместимость склада " + std::to_string((path.row + 1) * 100));
        // A set keeps an address once, so handing out a reused cell does not raise the count.
        made.insert(cell.get());
        return cell;
    }
    std::set<family::UpgradeFamilyCollectionViewCell*> made;
};

// Climbs from the view through its superviews; the view itself counts as inside, and a null view
// gives false.
bool Inside(const ui::View* view, const ui::View* cell)
{
    for (; view; view = view->superview())
        if (view == cell)
            return true;
    return false;
}
}  // namespace

TEST(FamilyUpgradeCell, RowsComeFromTheFileWithTheirLookAndKeepItWhenReused)
{
    family::RegisterFamilyCellClasses();
    uiharness::ScreenHarness h;
    ui::FlowLayout layout;
    layout.itemSize = ui::Size{380, 44};
    layout.minimumLineSpacing = 6;
    auto list = ui::make<ui::CollectionView>(layout);
    list->setFrame(ui::Rect{0, 0, 400, 300});
    family::UpgradeFamilyCollectionViewCell::registerIn(*list);
    Levels levels;
    list->setDataSource(&levels);
    h.showView(list);
    // A row takes 44 plus 6 of spacing, 50 in all, so an offset of 1000 brings row 20 to the top.
    // The list is 300 high, so about six rows show at a time.
    list->setContentOffset(ui::Point{0, 50 * 20});
    h.settle();
    EXPECT_LT(levels.made.size(), 30u) << "rows were reused";
    ASSERT_FALSE(list->visibleCells().empty());
    for (ui::CollectionViewCell* c : list->visibleCells()) {
        auto* cell = dynamic_cast<family::UpgradeFamilyCollectionViewCell*>(c);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->layer().cornerRadius(), 4);
        EXPECT_EQ(cell->backgroundColor(), ui::Color::white(1, 0.12));
        ASSERT_TRUE(cell->levelLabel && cell->textLabel);
        EXPECT_TRUE(Inside(cell->levelLabel.get(), cell)) << "the file's label, not a stand-in";
        EXPECT_TRUE(Inside(cell->textLabel.get(), cell));
    }
    EXPECT_NE(h.findText("21 уровень"), nullptr);
    EXPECT_NE(h.findText("Вместимость склада 2100"), nullptr);
}
