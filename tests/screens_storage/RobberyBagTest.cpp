// The robbery bag opened through the real router: picking cells, filling the bag, the
// report on close; checked by its state, views and what it sent on screen 5.
#include <gtest/gtest.h>

#include <set>

#include "app/screens/inventory/InventoryScreens.h"
#include "app/screens/robbery/RobberyBagViewController.h"
#include "tests/support/LongestServerTexts.h"
#include "tools/screenharness/ScreenHarness.h"

using GUIID = GUIManager::GUIID;

namespace {
// Opens the bag by routing the opening message, then keeps the controller that the router
// registered. The harness is declared before the controller pointer, so the pointer is released
// first on destruction.
struct RobberyScreen {
    explicit RobberyScreen(const std::string& opening = R"({"o":1,"m":50000})")
    {
        RegisterInventoryScreens();
        h.route(GUIID::DIALOG_ROBBERY, opening);
        // The cast leaves null if the screen is absent or of another type, which is why tests
        // check s before using it.
        s = std::dynamic_pointer_cast<RobberyBagViewController>(
            GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_ROBBERY)]);
        h.settle();
    }
    // The result tells whether the tap landed, not whether the pick was accepted: tapping an
    // emptied cell returns true and selects nothing.
    bool pick(int row) { return h.tap(s->bottomCollectionView->cellForItem({0, row})); }
    bool bag() { return h.tap(s->bagView.get()); }
    // Collects every post since the last clearPosts, in order, and checks on the way that each
    // went out on screen 5.
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const auto& p : h.posts()) {
            EXPECT_EQ(p.guiId, 5);
            out.push_back(p.json);
        }
        return out;
    }
    uiharness::ScreenHarness h;
    std::shared_ptr<RobberyBagViewController> s;
};
}  // namespace

TEST(RobberyBag, TwelveMovesEmptyTheStashAndFillTheBag)
{
    RobberyScreen g;
    ASSERT_NE(g.s, nullptr);
    EXPECT_EQ(g.s->inBagView->downLabel->text(), "0 ₽");
    EXPECT_EQ(g.s->inCellView->downLabel->text(), "50000 ₽");
    EXPECT_EQ(g.s->inBagView->upperLabel->text(), "в мешке");
    // The cell's amount drops by 4167 a move: 50000 becomes 45833, then 41666, down to 4163 after
    // eleven moves. The twelfth takes what is left and stops at 0 instead of going negative.
    const int64_t cells[] = {45833, 41666, 37499, 33332, 29165, 24998, 20831, 16664, 12497, 8330, 4163, 0};
    // The picture changes on the fourth move, with 16664 in the bag, and on the tenth, with 41660.
    const char* bags[] = {"bag_1", "bag_1", "bag_1", "bag_2", "bag_2", "bag_2",
                          "bag_2", "bag_2", "bag_2", "bag_3", "bag_3", "bag_3"};
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(g.pick(k));
        EXPECT_TRUE(g.s->selectedCell);
        ASSERT_TRUE(g.bag());
        g.h.settle();
        EXPECT_EQ(g.s->inCell, cells[k]);
        EXPECT_FALSE(g.s->money[k].isFill);
        EXPECT_EQ(g.s->bagView->image()->name(), bags[k]);
        EXPECT_FALSE(g.s->selectedCell);
        // The bag grows by 4166 a move, which gives 45826 after eleven. Twelve equal shares would
        // make only 49992, so the last move sets the full 50000 and is checked after the loop.
        if (k < 11) {
            EXPECT_EQ(g.s->inBag, 4166 * (k + 1));
        }
    }
    EXPECT_EQ(g.s->inBag, 50000);
    EXPECT_EQ(g.s->inBagView->downLabel->text(), "50000 ₽");
    EXPECT_EQ(g.s->inCellView->downLabel->text(), "0 ₽");
    EXPECT_EQ(g.s->bottomCollectionView->superview(), nullptr) << "the grid is gone";
    EXPECT_EQ(g.s->helpLabel->text(), "Продолжайте опустошение ячеек");
    // With nothing selected and the stash empty, another tap on the bag must not add a further
    // share.
    ASSERT_TRUE(g.bag());
    EXPECT_EQ(g.s->inBag, 50000);
    g.h.clearPosts();
    ASSERT_TRUE(g.h.tap(g.s->closeButton.get()));
    g.h.settle();
    EXPECT_EQ(g.sent(), std::vector<std::string>{R"({"t":0,"s":50000})"});
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_ROBBERY), nullptr);
}

TEST(RobberyBag, PicksAndTheBagFollowTheRules)
{
    RobberyScreen g;
    // The bag without a pick does nothing.
    ASSERT_TRUE(g.bag());
    EXPECT_EQ(g.s->inBag, 0);
    EXPECT_EQ(g.s->helpLabel->text(), "Выберите деньги из ячейки и нажмите на мешок");
    // The border follows the pick; a move empties only the picked cell.
    ASSERT_TRUE(g.pick(2));
    ASSERT_TRUE(g.pick(7));
    // Only one pick is held at a time: choosing cell 7 clears the border of cell 2, and the move
    // then empties cell 7 alone.
    EXPECT_EQ(g.s->bottomCollectionView->cellForItem({0, 2})->layer().borderWidth(), 0);
    EXPECT_EQ(g.s->bottomCollectionView->cellForItem({0, 7})->layer().borderWidth(), 1);
    ASSERT_TRUE(g.bag());
    g.h.settle();
    EXPECT_EQ(g.s->inBag, 4166);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(g.s->money[k].isFill, k != 7) << k;
    // An emptied cell cannot be picked again.
    ASSERT_TRUE(g.pick(7));
    EXPECT_FALSE(g.s->selectedCell);
    // Server messages change nothing.
    g.h.route(GUIID::DIALOG_ROBBERY, R"({"m":1})");
    // Still 50000 less the one move made above; the routed amount of 1 did not replace it.
    EXPECT_EQ(g.s->inCell, 45833);
}

TEST(RobberyBag, ASmallStashEmptiesAtOnceAndTheReportIsWhatTheBagHolds)
{
    // The share does not depend on the stash: the largest 64-bit amount still gives 4166 after one
    // move. A stash of 3000 is smaller than one share, so a single move empties it and the report
    // is 50000; an amount that is not a number ends the same way. Closing without a move reports
    // 0, and four moves report 4 * 4166 = 16664.
    struct Case {
        const char* opening;
        int moves;
        const char* report;
        const char* bag;
    } cases[] = {{R"({"o":1,"m":3000})", 1, R"({"t":0,"s":50000})", "bag_1"},
                 {R"({"o":1,"m":50000})", 0, R"({"t":0,"s":0})", "bag_1"},
                 {R"({"o":1,"m":50000})", 4, R"({"t":0,"s":16664})", "bag_2"},
                 {R"({"o":1,"m":"lots"})", 1, R"({"t":0,"s":50000})", "bag_1"},
                 {R"({"o":1,"m":9223372036854775807})", 1, R"({"t":0,"s":4166})", "bag_1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opening);
        RobberyScreen g(c.opening);
        ASSERT_NE(g.s, nullptr);
        for (int k = 0; k < c.moves; ++k) {
            ASSERT_TRUE(g.pick(k));
            ASSERT_TRUE(g.bag());
        }
        EXPECT_EQ(g.s->bagView->image()->name(), c.bag);
        // Drops earlier posts, so that the comparison below sees only what closing sends.
        g.h.clearPosts();
        // A second tap before the router removes the screen reports nothing more.
        ASSERT_TRUE(g.h.tapWithinFrame(g.s->closeButton.get()));
        ASSERT_TRUE(g.h.tapWithinFrame(g.s->closeButton.get()));
        g.h.settle();
        EXPECT_EQ(g.sent(), std::vector<std::string>{c.report});
        EXPECT_EQ(g.h.screen(GUIManager::GUIID::DIALOG_ROBBERY), nullptr);
    }
}

TEST(RobberyBag, EachOpeningShufflesTheSameTwelvePictures)
{
    // A multiset ignores order but keeps duplicates, so a picture lost or repeated by the shuffle
    // would show.
    auto sorted = [](std::vector<RobberyBagViewController::CellModel> v) {
        std::multiset<std::string> names;
        for (auto& c : v)
            names.insert(c.name);
        return names;
    };
    const auto expected = sorted(RobberyBagViewController::UnshuffledCells());
    std::set<std::string> orders;
    for (int k = 0; k < 5; ++k) {
        RobberyScreen g;
        EXPECT_EQ(sorted(g.s->money), expected);
        std::string order;
        // The last character of each name stands for its cell, which turns an order into a short
        // string that the set can compare.
        for (auto& c : g.s->money)
            order += c.name.back();
        orders.insert(order);
        g.h.route(GUIID::DIALOG_ROBBERY, R"({"c":1})");
    }
    // One differing order among the five openings is enough; a repeated order is allowed.
    EXPECT_GT(orders.size(), 1u);
}

TEST(RobberyBag, Snapshot)
{
    RobberyScreen g;
    // A fixed order, so that the picture compares.
    g.s->money = RobberyBagViewController::UnshuffledCells();
    // The cells were already built from the shuffled order when the screen opened, so the grid has
    // to read the replaced models again.
    g.s->bottomCollectionView->reloadData();
    g.h.settle();
    ASSERT_TRUE(g.pick(0));
    ASSERT_TRUE(g.bag());
    // This pick is left without a move, so the picture holds an emptied cell and a selected one
    // together.
    ASSERT_TRUE(g.pick(5));
    g.h.advance(0.5);
    EXPECT_TRUE(g.h.snapshot("robbery_bag").ok);
}

// The largest stash the message carries (a 32-bit amount) reads in both panels, whole or
// cut at a readable size, in every window the fit check lays the screen out in.
TEST(RobberyBag, TheLargestStashFitsEveryWindow)
{
    RobberyScreen g(R"({"o":1,"m":)" + longest::kCountText + "}");
    // One move first, so that the bag's panel shows an amount as well while the cell's panel stays
    // close to the largest.
    ASSERT_TRUE(g.pick(0));
    ASSERT_TRUE(g.bag());
    g.h.advance(0.5);
    EXPECT_EQ(g.h.fitReport("longest_robbery_bag"), "");
}
