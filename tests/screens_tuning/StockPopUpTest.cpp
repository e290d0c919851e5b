// The return-to-stock card: the request of each mode, the colour screen's call-back, the
// close, and its look at 1280x720.
#include <gtest/gtest.h>

#include "app/screens/tuning/PopUpViewController2.h"
#include "tests/screens_tuning/TuningScreenFixture.h"

using namespace tuning;
using tuningtest::Strings;
using tuningtest::TuningWorld;

namespace {

// Counts the resets instead of keeping a flag, so a call-back that came twice would show as 2. The
// other two methods are empty because the stock card's tests do not look at them.
struct ColourScreenForStock : ColorsTuningProtocol {
    void didResetToStock() override { ++resets; }
    void didBuy() override {}
    void didAnswerBuy(bool) override {}
    int resets = 0;
};

// Only the type varies, as it is the one field these tests expect in the request: type 4 comes out
// as "mt":4.
Entry PartOfType(int64_t type)
{
    return std::make_shared<ItemForCollectionView>(9, type, 1, 1010, "Бампер", "bumper", 0, 1, 2, 18, 11000);
}

}  // namespace

TEST(TuningStockPopUp, TuningModeSendsThePartTypeOnlyForBodyKits)
{
    struct Case {
        std::optional<int64_t> selector;
        Entry item;
        Strings expected;
    };
    // Selectors 18 and 47 pass the part's type on, while 42 and 48 replace it with -1, although
    // the part is the same in all four rows. Without a selector or without a part, nothing is
    // sent.
    const Case cases[] = {
        {18, PartOfType(4), {R"({"t":5,"m":18,"mt":4})"}},
        {47, PartOfType(4), {R"({"t":5,"m":47,"mt":4})"}},
        {42, PartOfType(4), {R"({"t":5,"m":42,"mt":-1})"}},
        {48, PartOfType(4), {R"({"t":5,"m":48,"mt":-1})"}},
        {std::nullopt, PartOfType(4), {}},
        {18, nullptr, {}},
    };
    for (const auto& c : cases) {
        TuningWorld w;
        auto card = ShowStockConfirmation(*w.host);
        card->tunningType = TunningType::tuning;
        card->selectorID = c.selector;
        card->item = c.item;
        w.h.advance(0.1);
        // This tap leaves the clock where it is, which lets the next checks see the moment between
        // the card's closing and its request. The tap of TuningWorld, used in the tests below,
        // would already have let the request out.
        w.h.tap(card->fixButton.get());
        // The card leaves at once; the request follows the bounce.
        EXPECT_EQ(card->view().superview(), nullptr);
        EXPECT_TRUE(w.sent().empty());
        w.h.advance(0.2);
        // The -100 just labels the row without a selector in a failure message.
        EXPECT_EQ(w.sent(), c.expected) << c.selector.value_or(-100);
    }
}

TEST(TuningStockPopUp, ColourModeSendsMinusOneAndCallsTheScreenBack)
{
    TuningWorld w;
    auto colours = std::make_shared<ColourScreenForStock>();
    auto card = ShowStockConfirmation(*w.host);
    card->tunningType = TunningType::colors;
    card->delegateForColors = colours;
    // No part is set here, and the request still goes out with -1. In tuning mode a missing part
    // stops the request.
    card->selectorID = 10;
    w.h.advance(0.1);
    w.tap(card->fixButton.get());
    // The second tap hits a card that is already answering the first. One message and one reset
    // are expected for both.
    w.tap(card->fixButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":5,"m":10,"mt":-1})"}));
    EXPECT_EQ(colours->resets, 1);
}

TEST(TuningStockPopUp, ClosingSendsNothing)
{
    TuningWorld w;
    auto colours = std::make_shared<ColourScreenForStock>();
    auto card = ShowStockConfirmation(*w.host);
    // The card is set up just as in the colour test, where the fix button does send and call back,
    // so the silence here is due to the close button.
    card->tunningType = TunningType::colors;
    card->delegateForColors = colours;
    card->selectorID = 10;
    w.h.advance(0.1);
    w.tap(card->closeButton.get());
    EXPECT_TRUE(w.sent().empty());
    EXPECT_EQ(colours->resets, 0);
    EXPECT_EQ(card->view().superview(), nullptr);
}

TEST(TuningStockPopUp, LooksAt1280x720)
{
    TuningWorld w(uiharness::WindowPixels{1280, 720});
    auto card = ShowStockConfirmation(*w.host);
    card->tunningType = TunningType::tuning;
    card->selectorID = 16;
    card->item = PartOfType(0);
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_stock_popup").ok);
}
