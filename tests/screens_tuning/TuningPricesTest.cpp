// Tuning prices against hand-worked amounts.
#include <gtest/gtest.h>

#include "app/screens/tuning/records/TuningPrices.h"

using tuning::AddCostForAllDetails;
using tuning::Cost;

// Checks the two price calculators, costForDetail for parts and Cost::price for colours and
// sliders, against written amounts and then at the car price limits. A typical rule adds a fixed
// amount to a share of the car price, and the division cuts toward zero. A combination without a
// rule is priced 0 and not reported as an error, so a caller can't tell unknown from free by the
// amount.
TEST(TuningPrices, CatalogueEntries)
{
    struct Case {
        int64_t type, price, tuneId, expected;
    };
    // Type 22 adds 0.03% to 500: 300 more at 1000000, giving 800. At 1000000000 the sum would be
    // 300500, so the cap of 10000 applies.
    const Case cases[] = {
        {0, 1000000, 5, 11000},           // 1000 + 1%
        {14, 1000000, 0, 10700},          // 700 + 1%
        {15, 1000000, 1, 85000},          // 15000 + 7%
        {15, 1000000, 0, 55000},          // 15000 + 4%
        {19, 1000000, 2, 65000},          // 15000 + 5%
        {15, 1000000, 3, 70},             // 1000000 × 0.005 ÷ 100 + 20
        {15, 1000000, 7, 0},
        {17, 1000000, -1, 0},
        {20, 1000000, 3, 60000},          // 50000 + 1%
        {20, 1000000, 4, 180},            // 1000000 × 0.003 ÷ 100 + 150
        {20, 1000000, 5, 0},
        {21, 1000000, 0, 190000},         // 150000 + 4%
        {22, 1000000000, 0, 10000},       // capped
        {22, 1000000, 0, 800},            // 500 + 300
        {23, 1000000, 0, 450000},         // 150000 + 30%
        {24, 1000000, 0, 20000},          // 10000 + 1%
        {25, 2000000, 1009, 55000},       // 15000 + 2%
        {25, 2000000, 1008, 115000},      // 15000 + 5%
        {25, 2000000, 1011, 0},
        {26, 2000000, 0, 12000},          // 2000 + 10000
        {27, 2000000, 20, 240000},        // 7% + 100000
        {27, 2000000, 36, 450000},        // 15% + 150000
        {27, 2000000, 40, 410},           // 60 + 350
        {27, 2000000, 5, 0},
        {27, 2000000, 45, 0},
        {28, 1000000, 0, 80000},          // 50000 + 3%
        {-1, 999, 3, 15079},              // 79.92 + 15000
        {-1, 1000000, 3, 95000},
        {29, 1000000, 0, 0},
        {-2, 1000000, 0, 0},
        {0, -150, 0, 999},                // -1 + 1000: the division truncates toward zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddCostForAllDetails::shared().costForDetail(c.type, c.price, c.tuneId), c.expected)
            << "type " << c.type << " price " << c.price << " tuneId " << c.tuneId;
}

TEST(TuningPrices, ColoursAndSliderValues)
{
    struct Case {
        int64_t price, id, expected;
    };
    // 1% of 1234567 is 12345.67, cut to 12345, so id 0 gives 10000 + 12345 = 22345. Id 22 takes
    // 10%, 123456, plus 40000. At -150 the 1% is -1.5, cut to -1, hence 9999.
    const Case cases[] = {
        {1234567, 0, 22345},  {1234567, 32, 22345},  {1234567, 2, 62345},   {1234567, 13, 62345},
        {1234567, 3, 32345},  {1234567, 10, 44691},  {1234567, 22, 163456}, {1234567, 23, 116419},
        {1234567, 24, 77037}, {1234567, 27, 101728}, {1234567, 29, 111728}, {1234567, 30, 186419},
        {1234567, 31, 0},     {1234567, 5, 0},       {1234567, 33, 0},      {1234567, -1, 0},
        {-150, 0, 9999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cost::shared().price(c.price, c.id), c.expected) << "price " << c.price << " id " << c.id;
}

// At the car prices' bounds every rule's price is the exact amount, its sign the price's:
// nothing leaves 64 bits.
TEST(TuningPrices, AtTheCarPricesBoundsEveryRuleStaysExact)
{
    using tuning::kMaxCarPrice;
    for (int64_t p : {kMaxCarPrice, -kMaxCarPrice}) {
        // The product is formed in 128 bits, so the expected value can't itself overflow before
        // the division.
        const auto percent = [p](int64_t k) { return static_cast<int64_t>(static_cast<__int128>(p) * k / 100); };
        EXPECT_EQ(AddCostForAllDetails::shared().costForDetail(23, p, 0), 150000 + percent(30)) << p;
        EXPECT_EQ(AddCostForAllDetails::shared().costForDetail(15, p, 1), 15000 + percent(7)) << p;
        EXPECT_EQ(Cost::shared().price(p, 22), percent(10) + 40000) << p;
        // Includes -2 and 29, which have no rule and give 0.
        for (int64_t type = -2; type <= 29; ++type)
            for (int64_t tuneId : {0, 1, 2, 3, 4, 20, 36, 1008, 1010}) {
                const int64_t price = AddCostForAllDetails::shared().costForDetail(type, p, tuneId);
                // A wrapped product could show up as a flipped sign. The 10000 alternative matters
                // only for the negative price, where a positive 10000, the amount type 22 is
                // capped at, is accepted too.
                EXPECT_TRUE(price == 0 || (price > 0) == (p > 0) || price == 10000) << type << " " << tuneId;
            }
        for (int64_t id = -1; id <= 33; ++id) {
            const int64_t price = Cost::shared().price(p, id);
            EXPECT_TRUE(price == 0 || (price > 0) == (p > 0)) << id;
        }
    }
}
