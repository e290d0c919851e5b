/*
 * Drives tables, collection views and plain scroll views through a UI harness and checks their
 * geometry, their cells and the calls they make to their delegates. Two small fakes, one for
 * tables and one for collections, act as data source and delegate at once: they hand out dequeued
 * cells and record what the view reports. A list test registers a cell under the identifier its
 * fake asks for, sets the data source, and then shows the view. Input or a programmatic scroll
 * follows, and the harness settles or advances its clock before offsets are read, since scrolling
 * and layout may finish later than the call that began them.
 */
#include <gtest/gtest.h>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

namespace {

// Serves the same count for any section and logs the callbacks in the order they arrive. A test
// that wants another count sets it before the table is shown.
struct Rows : TableViewDataSource, TableViewDelegate {
    int count = 100;
    int made = 0;
    std::vector<IndexPath> selected, displayed;
    std::vector<int> scrolls;
    int numberOfRows(TableView&, int) override { return count; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override
    {
        // The identifier must match the one the test registers. The text is written on each
        // request because a reused cell may still carry the number of the row it showed before.
        auto c = t.dequeueReusableCell("Row", p);
        c->textLabel().setText(std::to_string(p.row));
        return c;
    }
    void didSelectRow(TableView&, IndexPath p) override { selected.push_back(p); }
    void willDisplay(TableView&, TableViewCell&, IndexPath p) override { displayed.push_back(p); }
    void scrollViewDidScroll(ScrollView& s) override { scrolls.push_back((int)s.contentOffset().y); }
};

}  // namespace

TEST(List, TablesMakeCellsOnlyForVisibleRowsAndReuseThem)
{
    uiharness::UiHarness h(300, 200);
    auto t = make<TableView>(Rect{0, 0, 300, 200});
    int made = 0;
    // The factory counts real constructions, so the total shows reuse: a dequeue served by an
    // existing cell does not raise it.
    t->registerCell("Row", [&](const std::string& id) {
        ++made;
        return std::make_shared<TableViewCell>(id);
    });
    Rows rows;
    t->setDataSource(&rows);
    t->setTableDelegate(&rows);
    h.showView(t);
    // 100 rows at the default height of 44 make 4400.
    EXPECT_EQ(t->contentSize().height, 4400);
    // 200 / 44 is about 4.5, so four whole rows and part of a fifth are in view.
    EXPECT_EQ(t->visibleCells().size(), 5u);
    t->scrollToRow({0, 50}, ScrollPosition::Top, false);
    h.settle();
    // Row 50 starts at 50 * 44 = 2200. That is below the largest offset, 4400 - 200 = 4200, so the
    // row can really reach the top.
    EXPECT_EQ(t->contentOffset().y, 2200);
    // This must stop the test on null, as the next line dereferences the cell.
    ASSERT_NE(t->cellForRow({0, 50}), nullptr);
    EXPECT_EQ(t->cellForRow({0, 50})->textLabel().text(), "50");
    // Rows 0 to 4 and then 50 to 54 are in view, five at a time. Ten allows two screenfuls;
    // building cells for the 45 rows jumped over would exceed it.
    EXPECT_LE(made, 10) << "cells are reused";
    EXPECT_FALSE(rows.scrolls.empty());
}

TEST(List, TappingARowSelectsItAndTellsTheDelegate)
{
    uiharness::UiHarness h(300, 200);
    auto t = make<TableView>(Rect{0, 0, 300, 200});
    t->registerCell<TableViewCell>("Row");
    Rows rows;
    rows.count = 3;
    t->setDataSource(&rows);
    t->setTableDelegate(&rows);
    h.showView(t);
    // With rows 44 high, y = 50 falls in row 1 (44 to 88) and y = 100 in row 2 (88 to 132).
    h.tapAt({100, 50});
    h.tapAt({100, 100});
    // Both taps are reported, yet the table's own selection holds just the later row: the second
    // tap replaces the first selection instead of adding to it.
    ASSERT_EQ(rows.selected.size(), 2u);
    EXPECT_EQ(rows.selected[1], (IndexPath{0, 2}));
    EXPECT_EQ(t->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}}));
    EXPECT_TRUE(t->cellForRow({0, 2})->isSelected());
    EXPECT_FALSE(t->cellForRow({0, 1})->isSelected());
    t->reloadData();
    EXPECT_TRUE(t->indexPathsForSelectedRows().empty()) << "a reload clears the selection";
}

TEST(List, SelfSizingRowsTakeTheHeightOfTheirConstraints)
{
    uiharness::UiHarness h(300, 400);
    // The cell's height follows from an unbroken vertical chain: content top, 4 points, a box 50
    // high, 4 points, content bottom. Without either the top or the bottom link the box would no
    // longer determine the height. The bottom constant is negative because the box's edge lies
    // above the content's.
    struct Tall : TableViewCell {
        explicit Tall(const std::string& id) : TableViewCell(id)
        {
            auto box = make<View>();
            box->setTranslatesAutoresizingMaskIntoConstraints(false);
            contentView().addSubview(box);
            LayoutConstraint::activate({box->topAnchor().equalTo(contentView().topAnchor(), 4),
                                        box->bottomAnchor().equalTo(contentView().bottomAnchor(), -4),
                                        box->leftAnchor().equalTo(contentView().leftAnchor()),
                                        box->heightAnchor().equalToConstant(50), box->widthAnchor().equalToConstant(10)});
        }
    };
    auto t = make<TableView>(Rect{0, 0, 300, 400});
    t->registerCell<Tall>("Row");
    // Asks for heights from the constraints instead of one fixed height for the rows.
    t->rowHeight = kAutomaticDimension;
    Rows rows;
    rows.count = 3;
    t->setDataSource(&rows);
    h.showView(t);
    // Each row is 4 + 50 + 4 = 58 high, so row 1 starts where row 0 ends, at 58, and spans the
    // table's width.
    EXPECT_EQ(t->rectForRow({0, 1}), Rect(0, 58, 300, 58));
}

namespace {
// Works like the table's fake, but also refuses one item, index 3, so a test can tell a tap that
// was turned down from one that selected.
struct Items : CollectionViewDataSource, CollectionViewDelegate {
    int count = 7;
    std::vector<IndexPath> selected;
    int numberOfItems(CollectionView&, int) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, IndexPath p) override
    {
        return c.dequeueReusableCell("Item", p);
    }
    void didSelectItem(CollectionView&, IndexPath p) override { selected.push_back(p); }
    bool shouldSelectItem(CollectionView&, IndexPath p) override { return p.row != 3; }
};
}  // namespace

TEST(List, FlowLayoutFillsLinesWithSpacingAndInsets)
{
    uiharness::UiHarness h(300, 300);
    FlowLayout fl;
    fl.itemSize = {80, 50};
    fl.minimumInteritemSpacing = 10;
    fl.minimumLineSpacing = 5;
    fl.sectionInset = {10, 10, 10, 10};
    auto c = make<CollectionView>(Rect{0, 0, 280, 300}, fl);
    c->registerCell<CollectionViewCell>("Item");
    Items items;
    c->setDataSource(&items);
    c->setCollectionDelegate(&items);
    h.showView(c);
    // Three items fit in 260 points (80*3 + 2*10), justified: gaps of 10.
    EXPECT_EQ(c->frameForItem({0, 0}), Rect(10, 10, 80, 50));
    // The third item starts at 10 + 2 * (80 + 10) = 190 and ends at 270, exactly at the right
    // inset.
    EXPECT_EQ(c->frameForItem({0, 2}), Rect(190, 10, 80, 50));
    // The fourth item opens the second line: 10 inset + 50 item + 5 line spacing = 65.
    EXPECT_EQ(c->frameForItem({0, 3}), Rect(10, 65, 80, 50));
    // Seven items fill lines of 3, 3 and 1. The last one is centred in the 260 points between the
    // insets: 10 + (260 - 80) / 2 = 100.
    EXPECT_EQ(c->frameForItem({0, 6}).x(), 100) << "a lone last item is centred";
    EXPECT_EQ(c->contentSize().height, 10 + 50 * 3 + 5 * 2 + 10);
    // Both items get a tap, but the delegate refuses item 3, so the log holds item 1 alone.
    h.tap(c->cellForItem({0, 1}));
    h.tap(c->cellForItem({0, 3}));
    EXPECT_EQ(items.selected, (std::vector<IndexPath>{{0, 1}}));
}

TEST(List, HorizontalCollectionsScrollSideways)
{
    uiharness::UiHarness h(300, 100);
    FlowLayout fl;
    fl.scrollDirection = ScrollDirection::Horizontal;
    fl.itemSize = {100, 100};
    // When scrolling sideways the lines are columns, so line spacing is the horizontal gap. Items
    // as tall as the view leave one per column, 110 points apart.
    fl.minimumLineSpacing = 10;
    auto c = make<CollectionView>(Rect{0, 0, 300, 100}, fl);
    c->registerCell<CollectionViewCell>("Item");
    Items items;
    items.count = 10;
    c->setDataSource(&items);
    h.showView(c);
    EXPECT_EQ(c->contentSize().width, 10 * 100 + 9 * 10);
    EXPECT_EQ(c->frameForItem({0, 1}), Rect(110, 0, 100, 100));
    c->scrollToItem({0, 9}, ScrollPosition::Right, false);
    h.settle();
    // Item 9 ends at the content's right edge, 1090. Aligning that edge with the view's right edge
    // gives 790, where item 0, ending at 100, is out of view and has no cell.
    EXPECT_EQ(c->contentOffset().x, 1090 - 300);
    EXPECT_NE(c->cellForItem({0, 9}), nullptr);
    EXPECT_EQ(c->cellForItem({0, 0}), nullptr);
}

TEST(List, ANewSizeKeepsTheItemAtTheStartOfAScrolledList)
{
    // Cards as wide as one and a half times the list's height, 10 points apart.
    struct Cards : Items {
        std::optional<Size> sizeForItem(CollectionView& c, IndexPath) override
        {
            return Size{c.bounds().height() * 1.5, c.bounds().height()};
        }
    };
    struct Case {
        const char* what;
        double offset;        // where the list stands at 100 points high (cards 150 wide, 160 apart)
        int leadingItem;      // the item at its start, then
        double shareBefore;   // and the share of that item before the start
        double backAt;        // where it stands when the first size comes back
    };
    // The middle two cases differ in what comes back. At 540 the start is 60 of 150 points into
    // card 3, a share of 0.4, which can be restored exactly. At 475 it lies in the gap after card
    // 2 ends at 470, so card 3 is taken as the leading item and its edge, 480, is what returns.
    const Case cases[] = {
        {"at a card's edge", 3 * 160, 3, 0, 3 * 160},
        {"in a card", 3 * 160 + 60, 3, 0.4, 3 * 160 + 60},
        {"in the gap before a card", 3 * 160 - 5, 3, 0, 3 * 160},
        {"at the start", 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        uiharness::UiHarness h(400, 300);
        FlowLayout fl;
        fl.scrollDirection = ScrollDirection::Horizontal;
        fl.minimumLineSpacing = 10;
        auto c = make<CollectionView>(Rect{0, 0, 400, 100}, fl);
        c->registerCell<CollectionViewCell>("Item");
        Cards cards;
        cards.count = 10;
        c->setDataSource(&cards);
        c->setCollectionDelegate(&cards);
        h.showView(c);
        c->setContentOffset({k.offset, 0}, false);
        h.settle();
        c->setFrame({0, 0, 300, 60});
        h.settle();
        // At 60 high the cards are 90 wide and 100 apart. This must hold first, since the next
        // check takes its expected offset from the new frames.
        ASSERT_EQ(c->frameForItem({0, 1}).x(), 100) << "the cards took the new height";
        const Rect lead = c->frameForItem({0, k.leadingItem});
        // For the case inside a card, card 3 now starts at 300, so the offset should be 300 + 0.4
        // * 90 = 336.
        EXPECT_DOUBLE_EQ(c->contentOffset().x, lead.x() + k.shareBefore * lead.width());
        c->setFrame({0, 0, 400, 100});
        h.settle();
        EXPECT_DOUBLE_EQ(c->contentOffset().x, k.backAt);
    }
}

TEST(List, RightToLeftCollectionsStartAtTheRightEndOfTheContent)
{
    uiharness::UiHarness h(300, 100);
    FlowLayout fl;
    fl.scrollDirection = ScrollDirection::Horizontal;
    fl.itemSize = {100, 100};
    fl.minimumLineSpacing = 10;
    fl.rightToLeft = true;
    auto c = make<CollectionView>(Rect{0, 0, 300, 100}, fl);
    c->registerCell<CollectionViewCell>("Item");
    Items items;
    items.count = 10;
    c->setDataSource(&items);
    h.showView(c);
    EXPECT_EQ(c->contentSize().width, 1090);
    // Positions are mirrored in the content: item i starts at 990 - 110 * i, which puts item 0 at
    // the right end and item 9 at 0.
    EXPECT_EQ(c->frameForItem({0, 0}), Rect(990, 0, 100, 100));
    EXPECT_EQ(c->frameForItem({0, 9}), Rect(0, 0, 100, 100));
    EXPECT_EQ(c->indexPathForItem({1000, 50}), (IndexPath{0, 0}));
    // Nothing has scrolled yet, so the view shows 0 to 300, where items 9, 8 and 7 lie.
    EXPECT_NE(c->cellForItem({0, 9}), nullptr) << "the start of the content shows the last items";
    EXPECT_EQ(c->cellForItem({0, 0}), nullptr);
}

TEST(List, DraggingScrollsAndPagingSnapsToPages)
{
    uiharness::UiHarness h(300, 200);
    auto s = make<ScrollView>(Rect{0, 0, 300, 200});
    s->setContentSize({900, 200});
    s->setPagingEnabled(true);
    struct D : ScrollViewDelegate {
        int began = 0, ended = 0, decel = 0;
        void scrollViewWillBeginDragging(ScrollView&) override { ++began; }
        void scrollViewDidEndDragging(ScrollView&, bool) override { ++ended; }
        void scrollViewDidEndDecelerating(ScrollView&) override { ++decel; }
    } d;
    s->setDelegate(&d);
    h.showView(s);
    // The finger moves 150 points left, half of a 300-point page, and the clock then runs on so
    // that the snap can finish before the offset is read.
    h.drag({250, 100}, {100, 100}, 0.5, 10);
    h.advance(1);
    EXPECT_EQ(s->contentOffset().x, 300) << "half a page and more goes to the next page";
    // The counters are read before the second drag, so one drag must give one begin, one end and
    // one end of deceleration.
    EXPECT_EQ(d.began, 1);
    EXPECT_EQ(d.ended, 1);
    EXPECT_EQ(d.decel, 1);
    h.drag({100, 100}, {250, 100}, 0.5, 10);
    h.advance(1);
    EXPECT_EQ(s->contentOffset().x, 0);
}

TEST(List, AnimatedOffsetsReportEveryStepAndTheEnd)
{
    uiharness::UiHarness h(300, 200);
    auto s = make<ScrollView>(Rect{0, 0, 300, 200});
    s->setContentSize({300, 1000});
    struct D : ScrollViewDelegate {
        int steps = 0, ends = 0;
        void scrollViewDidScroll(ScrollView&) override { ++steps; }
        void scrollViewDidEndScrollingAnimation(ScrollView&) override { ++ends; }
    } d;
    s->setDelegate(&d);
    h.showView(s);
    s->setContentOffset({0, 400}, true);
    // Stops partway: the offset must lie strictly between start and target, which a jump straight
    // to 400 would fail.
    h.advance(0.1);
    EXPECT_GT(s->contentOffset().y, 0);
    EXPECT_LT(s->contentOffset().y, 400);
    h.advance(0.5);
    EXPECT_EQ(s->contentOffset().y, 400);
    // Progress is reported throughout the move, while its end is reported once.
    EXPECT_GT(d.steps, 5);
    EXPECT_EQ(d.ends, 1);
}
