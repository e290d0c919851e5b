#include <gtest/gtest.h>

#include "app/screens/computer_club/LikeCellView.h"

TEST(LikeCellView, BeforeTheChartsWriteItShowsPlaceTwelveAndNothingElse)
{
    auto row = ui::make<LikeCellView>();
    row->setFrame({0, 0, 600, 50});
    row->layoutIfNeeded();
    EXPECT_EQ(row->posistionLabel->text(), "12");
    EXPECT_EQ(row->nameLabel->text(), "");
    EXPECT_EQ(row->countWinsLabel->text(), "");
    EXPECT_FALSE(row->gameView->image());
    EXPECT_FALSE(row->placeView->image());
    // The place number is centred on the empty place view; the picture's box starts at the
    // centre line, and the name ends short of the picture as drawn (40 % of that box).
    EXPECT_DOUBLE_EQ(row->posistionLabel->frame().midX(), row->placeView->frame().midX());
    EXPECT_DOUBLE_EQ(row->gameView->center().x + 5, 300 + 0.125 * 600);
    EXPECT_LE(row->nameLabel->frame().maxX(), row->gameView->center().x - 0.4 * 0.125 * 600);
    EXPECT_TRUE(row->nameLabel->adjustsFontSizeToFitWidth());
}
