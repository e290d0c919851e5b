// The car's specifications panel and the sale badge: the values and units the rows show,
// the bars' fill kept in range, and what a panel keeps when an entry has no values.

#include <gtest/gtest.h>

#include "app/screens/donate/SpecsView.h"

using launcher::Donate_Items;

namespace {

// Each case feeds four numbers through configure() and reads them back by position: speed, boost,
// capacity, trunk. The specs, texts, fills, labels and bars must all keep that order, since one
// index k pairs them.
TEST(SpecsView, RowsShowValuesWithUnitsAndBarsInRange)
{
    struct Case {
        std::vector<int64_t> specs;
        const char* texts[4];
        // Boost fills in reverse, so fewer seconds give a longer bar: 5 gives 1 - 5/22, about
        // 0.77, and 22 gives 0. Out-of-range values are clamped in the bar only: speed -5 fills 0
        // while its label still reads -5.
        double fills[4];
    } cases[] = {
        {{250, 5, 4, 400}, {"250 км/ч", "5 сек", "4 чел", "400 кг"}, {250.0 / 336, 1 - 5.0 / 22, 1, 400.0 / 7800}},
        {{400, 22, 9, 9000}, {"400 км/ч", "22 сек", "9 чел", "9000 кг"}, {1, 0, 1, 1}},
        {{-5, -3, -1, -10}, {"-5 км/ч", "-3 сек", "-1 чел", "-10 кг"}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        // A new view for each case keeps an earlier case's texts and fills from hiding a row that
        // configure() missed.
        SpecsView v;
        v.item = Donate_Items{};
        v.item->specs = c.specs;
        v.configure();
        const ui::Label* values[] = {v.speedCountLabel.get(), v.boostCountLabel.get(), v.capacityCountLabel.get(),
                                     v.trunkCountLabel.get()};
        const ui::ProgressView* bars[] = {v.speedProgressView.get(), v.boostProgressView.get(),
                                          v.capacityProgressView.get(), v.trunkProgressView.get()};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(values[k]->text(), c.texts[k]);
            EXPECT_NEAR(bars[k]->progress(), c.fills[k], 1e-3) << c.texts[k];
        }
    }
}

TEST(SpecsView, WithoutFourValuesThePanelKeepsWhatItShowed)
{
    SpecsView v;
    EXPECT_EQ(v.speedLabel->text(), "СКОРОСТЬ");
    EXPECT_EQ(v.capacityLabel->text(), "ВМЕСТИМОСТЬ");
    EXPECT_EQ(v.speedCountLabel->text(), "");
    EXPECT_EQ(v.speedProgressView->progress(), 0);
    v.item = Donate_Items{};
    v.item->specs = std::vector<int64_t>{182, 11, 5, 480};
    // Fills the panel first, so the loop below has shown values to keep.
    v.configure();
    // No list at all, then one too short: 300 must not reach the speed row even though it is
    // present.
    for (std::optional<std::vector<int64_t>> specs : {std::optional<std::vector<int64_t>>{},
                                                      std::optional<std::vector<int64_t>>{{300, 4}}}) {
        v.item->specs = specs;
        v.configure();
        EXPECT_EQ(v.speedCountLabel->text(), "182 км/ч");
        EXPECT_EQ(v.trunkCountLabel->text(), "480 кг");
    }
}

TEST(SaleView, ANewBadgeReadsSaleOverAnEmptyLine)
{
    SaleView v;
    EXPECT_EQ(v.saleTimeLabel->text(), "АКЦИЯ");
    EXPECT_EQ(v.saleTimeLabel->backgroundColor(), std::optional<ui::Color>(ui::Color::rgb(255, 0, 0)));
    EXPECT_EQ(v.saleTimeLeftLabel->text(), "");
    EXPECT_EQ(v.saleTimeLeftLabel->backgroundColor(), std::optional<ui::Color>(ui::Color::white()));
}

}  // namespace
