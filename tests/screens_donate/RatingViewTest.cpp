// The pass's rating page on its own: its rows (medal, name, points), its row height by
// layout and its scroll indicator.

#include <gtest/gtest.h>

#include "app/screens/pass/RatingView.h"
#include "app/shell/ui/ListCells.h"
#include "platform/ui/Image.h"
#include "tools/uiharness/UiHarness.h"

namespace {

// Checks RatingView without the store around it: what its rows show, how tall they are, when the
// scroll indicator appears and how the ribbon is laid out. RatingPage() builds a filled and laid
// out page, and Row() fetches one of its cells. Traits replaces the shared trait collection for
// one scope and puts the saved one back at its end, so a test's layout does not leak into the
// next. It has to be declared before the page, because the layout depends on it.
struct Traits {
    explicit Traits(ui::SizeClass vertical) : saved(ui::TraitCollection::current())
    {
        ui::TraitCollection::setCurrent({ui::SizeClass::Regular, vertical, 1});
    }
    ~Traits() { ui::TraitCollection::setCurrent(saved); }
    ui::TraitCollection saved;
};

std::shared_ptr<RatingView> RatingPage(std::vector<TopRating> players)
{
    // The order matters: the first layout gives the table its size, the reload reads the players,
    // and the second layout makes the cells that Row() looks for.
    auto page = ui::make<RatingView>();
    page->topRatingPlayers = std::move(players);
    page->setFrame({0, 0, 1000, 500});
    page->layoutIfNeeded();
    page->ratingTableView->reloadData();
    page->ratingTableView->layoutIfNeeded();
    return page;
}

RatingCell* Row(RatingView& page, int row)
{
    // Null when the row is off screen and has no cell, so callers check the result before using
    // it.
    return dynamic_cast<RatingCell*>(page.ratingTableView->cellForRow({0, row}));
}

TEST(RatingPage, RowsShowMedalNameAndPoints)
{
    std::vector<TopRating> players;
    for (int i = 0; i < 6; ++i)
        players.push_back({"Player_" + std::to_string(i), 1000 - 100 * i});
    // The loop gave this player 1000 - 100 * 5 = 500 points. Zero takes its place to show that it
    // is written as a number and not left blank.
    players[5].points = 0;
    auto page = RatingPage(players);
    EXPECT_EQ(page->ratingTableView->numberOfRows(0), 6);
    const char* medals[] = {"firstPlaceRatingView", "secondPlaceRatingView", "thirdPlaceRatingView",
                            "anotherPlaceRatingView", "anotherPlaceRatingView", "anotherPlaceRatingView"};
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        EXPECT_STREQ(RatingView::medalName(static_cast<std::size_t>(row)), medals[row]);
        RatingCell* cell = Row(*page, row);
        if (!cell)
            continue;  // off screen: the medal rule above still holds
        ASSERT_TRUE(cell->medalView->image());
        EXPECT_EQ(cell->medalView->image()->name(), medals[row]);
        EXPECT_EQ(cell->nameLabel->text(), "     Player_" + std::to_string(row));
    }
    RatingCell* first = Row(*page, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pointsLabel->text(), "     1000 очков");
    // Brings the last row on screen, and the layout after it makes the cell. The check on its
    // points is skipped if there is still none.
    page->ratingTableView->scrollToRow({0, 5}, ui::ScrollPosition::Bottom, false);
    page->ratingTableView->layoutIfNeeded();
    if (RatingCell* last = Row(*page, 5)) {
        EXPECT_EQ(last->pointsLabel->text(), "     0 очков");
    }
    EXPECT_TRUE(page->placeLabel->text().empty()) << "blank until a rating message";
    EXPECT_EQ(page->state, 0);
}

TEST(RatingPage, RowsAreLowOnAPhoneAndTallOnATablet)
{
    {
        // Both pages have the same 1000 x 500 frame, so the difference between 35 and 60 comes
        // from the vertical size class and not from the page's size.
        Traits phone(ui::SizeClass::Compact);
        auto page = RatingPage({{"a", 1}});
        EXPECT_DOUBLE_EQ(page->heightForRow(*page->ratingTableView, {0, 0}), 35);
    }
    {
        Traits tablet(ui::SizeClass::Regular);
        auto page = RatingPage({{"a", 1}});
        EXPECT_DOUBLE_EQ(page->heightForRow(*page->ratingTableView, {0, 0}), 60);
    }
}

TEST(RatingPage, TheIndicatorHidesWhileEveryRowFits)
{
    Traits phone(ui::SizeClass::Compact);
    auto few = RatingPage({{"a", 1}, {"b", 2}});
    // Proves that the table has rows, so the hidden indicator is not merely the look of an empty
    // table. Two rows of 35 take 70 of a page 500 high, while the 40 below would take 1400.
    ASSERT_NE(Row(*few, 0), nullptr);
    EXPECT_TRUE(few->indicator->isHidden());
    std::vector<TopRating> many(40, TopRating{"x", 1});
    auto page = RatingPage(many);
    ASSERT_NE(Row(*page, 0), nullptr);
    EXPECT_FALSE(page->indicator->isHidden());
}

// The ribbon keeps its picture's shape on pages of every shape the store lays out (the
// wide phone's, the 4:3 and near-square windows', a larger one), the place written on its
// band.
TEST(RatingPage, TheRibbonKeepsItsPicturesShapeOnEveryPage)
{
    uiharness::UiHarness h;  // the app's pictures
    for (const ui::Size page : {ui::Size{693, 300}, ui::Size{568, 340}, ui::Size{568, 420}, ui::Size{1000, 500}}) {
        SCOPED_TRACE(std::to_string(page.width) + " x " + std::to_string(page.height));
        auto view = RatingPage({{"Player_0", 1000}});
        // The page was first laid out at 1000 x 500, so this also checks that the ribbon follows a
        // change of size.
        view->setFrame({0, 0, page.width, page.height});
        view->layoutIfNeeded();
        const ui::ImageView& ribbon = *view->lentochkaView;
        ASSERT_TRUE(ribbon.image() && !ribbon.image()->isMissing());
        const ui::Size art = ribbon.image()->size();
        const ui::Rect r = ribbon.frame();
        EXPECT_NEAR(r.width() / r.height(), art.width / art.height, 0.01);
        // The band is the picture's upper four fifths.
        const ui::Rect place = view->placeLabel->frame();
        EXPECT_GE(place.minY(), r.minY());
        // For a ribbon 100 high the place must end within its first 80. The frames are compared
        // directly, which works only while the ribbon and the label share a parent view.
        EXPECT_LE(place.maxY(), r.minY() + 0.8 * r.height());
    }
}

}  // namespace
