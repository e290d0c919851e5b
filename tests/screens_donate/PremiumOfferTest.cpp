// The pass's premium offer page on its own: the two packages as built, filled from offer
// messages, and the confirmation each price button fills in the store.

#include <gtest/gtest.h>

#include "app/screens/donate/ShopCards.h"
#include "app/screens/pass/ActivatePremiumView.h"
#include "platform/ui/Codable.h"
#include "tests/support/ScreenLogCapture.h"

namespace {

// Decodes a message that is meant to be valid. A helper that returns a value can't use ASSERT, so
// a refused message is reported as a failure and an empty offer goes back, which lets the test run
// on.
ActivateJSONIncoming Offer(const std::string& json)
{
    auto o = ActivateJSONIncoming::decode(json);
    EXPECT_TRUE(o) << json;
    return o.value_or(ActivateJSONIncoming{});
}

// A button with no title for the normal state reads as an empty string, so a missing title shows
// up as a plain mismatch.
std::string Title(const ui::Button& b) { return b.titleForState(ui::kStateNormal).value_or(""); }

// The store as the page sees it: its confirmation, shown or not, and what it was asked to buy.
struct RecordingStore : ActivatePremiumViewDelegate, ConfirmationDelegate {
    std::shared_ptr<ConfirmationBuyingView> confirmation = ui::make<ConfirmationBuyingView>();
    int shown = 0;
    ConfirmationBuyingView& premiumConfirmation() override { return *confirmation; }
    void showConfirmView() override { ++shown; }
    // Empty because these tests stop at the filled confirmation; no answer is given to it here.
    void confirmPurchase(const launcher::Donate_Items&, int64_t, int64_t) override {}
};

// Holds the page and the store separately, so that a test can let go of the store while the page
// lives on.
struct OfferPage {
    std::shared_ptr<ActivatePremiumView> page = ui::make<ActivatePremiumView>();
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
    OfferPage()
    {
        // Runs before the delegate is set and before an offer arrives, so a test that reads the
        // page straight away sees its built-in texts.
        page->didMakeView();
        page->delegate = store;
    }
    void offer(const std::string& json)
    {
        // The offer is both shown through configure and kept in json. Doing only one of the two
        // would leave the page's texts and its stored offer out of step.
        page->configure(Offer(json));
        page->json = Offer(json);
    }
};

TEST(PremiumOffer, ANewPageShowsItsBuiltInPricesAndNoRibbon)
{
    OfferPage p;
    ActivatePremiumLeftView& left = *p.page->activateLeftView;
    EXPECT_EQ(left.oldPriceLabel->text(), "1500 KC");
    // Checked with ASSERT because the next line dereferences it.
    ASSERT_TRUE(left.oldPriceLabel->attributedText());
    EXPECT_NE(left.oldPriceLabel->attributedText()->attributesAt(0).strikethrough, ui::UnderlineStyle::None);
    EXPECT_EQ(Title(*left.redButton), "1125 KC");
    EXPECT_EQ(left.leftTimeLabel->text(), "ДО КОНЦА ПРЕДЛОЖЕНИЯ: 2 Ч. 15 М.");
    // The countdown is one string in two colours: its first character is white and its last one
    // gold, so the caption and the time can be told apart.
    const ui::AttributedString& time = *left.leftTimeLabel->attributedText();
    EXPECT_EQ(time.attributesAt(0).foregroundColor, ui::Color::white());
    EXPECT_EQ(time.attributesAt(time.length() - 1).foregroundColor, ui::Color::rgb(255, 186, 8));
    EXPECT_EQ(left.stockLabel->text(), "");
    EXPECT_TRUE(left.upperLabel->isHidden());
    EXPECT_EQ(Title(*p.page->activateRightView->redButton), "490 KC");
}

TEST(PremiumOffer, OfferMessagesFillPricesBadgeAndCountdown)
{
    struct Case {
        const char* json;
        const char* leftButton;
        const char* oldPrice;  // "" when hidden
        const char* badge;     // "" when hidden
        const char* time;      // "" when hidden
        const char* rightButton;
    };
    // The left price is pp less s percent: 2000 less 25% is 1500, and less 30% is 1400. It is
    // grouped with a dot, while the right price is p without grouping. The countdown drops odd
    // seconds, so 86399 reads 23 hours 59 minutes, 86400 turns into one day, and 0 is still shown.
    // In the last row a is 0, so the left button shows pp itself, not op, and the three extras are
    // hidden.
    const Case cases[] = {
        {R"({"a":1,"la":4,"p":12500,"pp":2000,"t":-1,"ty":0,"s":25,"th":86399})", "1.500 KC", "2.000 KC",
         "+25% ВЫГОДА", "ДО КОНЦА ПРЕДЛОЖЕНИЯ: 23 Ч. 59 М.", "12500 KC"},
        {R"({"a":1,"la":4,"p":490,"pp":2000,"t":-1,"ty":0,"s":30,"th":86400})", "1.400 KC", "2.000 KC",
         "+30% ВЫГОДА", "ДО КОНЦА ПРЕДЛОЖЕНИЯ: 1 ДН. 0 Ч. 0 М.", "490 KC"},
        {R"({"a":1,"la":4,"p":490,"pp":2000,"t":-1,"ty":0,"s":30,"th":0})", "1.400 KC", "2.000 KC",
         "+30% ВЫГОДА", "ДО КОНЦА ПРЕДЛОЖЕНИЯ: 0 Ч. 0 М.", "490 KC"},
        {R"({"a":0,"la":4,"p":390,"pp":1500,"t":-1,"ty":0,"op":1200})", "1.500 KC", "", "", "", "390 KC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A new page for each row, so nothing a row shows can come from the row before.
        OfferPage p;
        p.offer(c.json);
        ActivatePremiumLeftView& left = *p.page->activateLeftView;
        EXPECT_EQ(Title(*left.redButton), c.leftButton);
        // A hidden label counts as empty whatever text it still holds, because hiding doesn't have
        // to clear it.
        EXPECT_EQ(left.oldPriceLabel->isHidden() ? "" : left.oldPriceLabel->text(), c.oldPrice);
        EXPECT_EQ(left.stockLabel->isHidden() ? "" : left.stockLabel->text(), c.badge);
        EXPECT_EQ(left.leftTimeLabel->isHidden() ? "" : left.leftTimeLabel->text(), c.time);
        EXPECT_EQ(Title(*p.page->activateRightView->redButton), c.rightButton);
    }
}

TEST(PremiumOffer, AnActionWithoutDiscountChangesOnlyTheOldPriceAndTheRibbon)
{
    OfferPage p;
    // Neither s nor th is present. The left button then keeps its built-in 1125, and p is not
    // taken over either, so the right one stays at 490 and not 300.
    p.offer(R"({"a":1,"la":4,"p":300,"pp":2000,"t":-1,"ty":0})");
    ActivatePremiumLeftView& left = *p.page->activateLeftView;
    EXPECT_FALSE(left.upperLabel->isHidden());
    EXPECT_EQ(left.oldPriceLabel->text(), "2.000 KC");
    EXPECT_EQ(Title(*left.redButton), "1125 KC");
    EXPECT_EQ(Title(*p.page->activateRightView->redButton), "490 KC") << "the right price is left as it was";
    // Without an action the extras go; with one again they come back.
    p.offer(R"({"a":0,"la":4,"p":300,"pp":2000,"t":-1,"ty":0})");
    EXPECT_TRUE(left.oldPriceLabel->isHidden());
    EXPECT_TRUE(left.stockLabel->isHidden());
    EXPECT_TRUE(left.leftTimeLabel->isHidden());
    // The page is the one that has just hidden its extras, so this shows that hiding isn't final.
    // 2000 less 10% gives 1800.
    p.offer(R"({"a":1,"la":4,"p":300,"pp":2000,"t":-1,"ty":0,"s":10,"th":60})");
    EXPECT_FALSE(left.oldPriceLabel->isHidden());
    EXPECT_FALSE(left.stockLabel->isHidden());
    EXPECT_FALSE(left.leftTimeLabel->isHidden());
    EXPECT_EQ(Title(*left.redButton), "1.800 KC");
}

// The offer's prices, discount and time at their extremes: within their ranges the record
// decodes; outside it is one log line and no offer, so the page never shows "-1 KC", a
// price cut short, thousands of millions of days or an empty badge.
TEST(PremiumOffer, OfferNumbersOutsideTheirRangesRefuseTheOffer)
{
    // The largest allowed value is part of the range: most itself must decode, and most + 1 must
    // not.
    struct Field {
        const char* key;
        int64_t most;
    };
    const Field fields[] = {{"p", kMaxOfferPrice}, {"pp", kMaxOfferPrice}, {"s", 100}, {"th", kMaxOfferSeconds}};
    for (const Field& f : fields)
        for (int64_t value : {INT64_MIN, int64_t(-1), int64_t(0), f.most, f.most + 1, int64_t(1000000000000000),
                              INT64_MAX}) {
            // Starts each time from an offer whose numbers are all within range, so a refusal can
            // only come from the one value replaced below.
            std::string json = R"({"a":1,"la":4,"p":300,"pp":2000,"t":-1,"ty":0,"s":10,"th":60})";
            // The quotes and the colon are part of the search, so looking for p can't stop at pp,
            // nor t at th.
            const std::string key = std::string("\"") + f.key + "\":";
            const size_t at = json.find(key) + key.size();
            // Replaces just the digits, from the colon up to the next comma or brace. The brace is
            // needed for th, the last field, which has no comma after it.
            json.replace(at, json.find_first_of(",}", at) - at, std::to_string(value));
            // Made anew for each value and before the decode, since the counts below expect that
            // decode's line and no earlier one.
            ScreenLogCapture log;
            const bool within = value >= 0 && value <= f.most;
            EXPECT_EQ(ActivateJSONIncoming::decode(json).has_value(), within) << json;
            EXPECT_EQ(ScreenLogCapture::Lines().size(), within ? 0u : 1u) << json;
            // The log line must give both the field and the value refused, so that a bad message
            // can be traced from the log alone.
            EXPECT_EQ(log.count(std::string(f.key) + "\" is " + std::to_string(value) + ", outside"), within ? 0u : 1u)
                << json;
        }
    // The largest offer shows in full.
    OfferPage p;
    // A discount of 0 is still a discount: the full price stays and the badge says +0%. The time
    // is 999 days of 86400 seconds, which gives exactly 86313600.
    p.offer(R"({"a":1,"la":4,"p":999999999,"pp":999999999,"t":-1,"ty":0,"s":0,"th":86313600})");
    ActivatePremiumLeftView& left = *p.page->activateLeftView;
    EXPECT_EQ(Title(*left.redButton), "999.999.999 KC");
    EXPECT_EQ(left.stockLabel->text(), "+0% ВЫГОДА");
    EXPECT_EQ(left.leftTimeLabel->text(), "ДО КОНЦА ПРЕДЛОЖЕНИЯ: 999 ДН. 0 Ч. 0 М.");
}

TEST(PremiumOffer, EachPriceButtonFillsTheStoresConfirmationWithItsPackage)
{
    OfferPage p;
    // The page has its built-in prices by now but no offer, so a press must neither fill the
    // confirmation nor show it.
    p.page->activateLeftView->redButton->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(p.store->shown, 0) << "nothing before the first offer";
    EXPECT_FALSE(p.store->confirmation->item);

    p.offer(R"({"a":1,"la":4,"p":12500,"pp":2000,"t":-1,"ty":0,"s":25})");
    p.page->activateLeftView->redButton->sendActions(ui::kTouchUpInside);
    // Refers to a view held by the store, so it must not be used after p.store is reset at the
    // end.
    ConfirmationBuyingView& c = *p.store->confirmation;
    ASSERT_EQ(p.store->shown, 1);
    // The item is optional and the lines below dereference it, so the test stops here when it is
    // missing.
    ASSERT_TRUE(c.item);
    EXPECT_EQ(c.item->internalId, 0);
    EXPECT_EQ(c.item->gameId, 99999);
    EXPECT_EQ(c.item->type, 0);
    EXPECT_EQ(c.layout, 4);
    // The offer has a 25% discount, with which the left button shows 1500, yet the line names the
    // full pp of 2000.
    EXPECT_EQ(c.priceLabel->text(), "ПРИОБРЕСТИ VUZIVAV IZUZOV ЗА 2000 KC?") << "the full price";
    // The store answers its own confirmation. The cast brings both sides to the same base type so
    // that the pointers can be compared.
    EXPECT_EQ(c.delegate.lock(), std::static_pointer_cast<ConfirmationDelegate>(p.store));

    p.page->activateRightView->redButton->sendActions(ui::kTouchUpInside);
    // The two packages are told apart by this number, 0 for the left and 1 for the right. The same
    // confirmation view is filled again, so the left package's item must be gone.
    EXPECT_EQ(c.item->internalId, 1);
    EXPECT_EQ(c.priceLabel->text(), "ПРИОБРЕСТИ PREMIUM ЗА 12500 KC?");

    // Without an action the left package names its offer price when there is one.
    p.offer(R"({"a":0,"la":4,"p":390,"pp":1500,"t":-1,"ty":0,"op":1200})");
    // With op in the message the line says 1200; the next message leaves op out, and the line
    // falls back to pp, 1500.
    p.page->activateLeftView->redButton->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(c.priceLabel->text(), "ПРИОБРЕСТИ VUZIVAV IZUZOV ЗА 1200 KC?");
    p.offer(R"({"a":0,"la":4,"p":390,"pp":1500,"t":-1,"ty":0})");
    p.page->activateLeftView->redButton->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(c.priceLabel->text(), "ПРИОБРЕСТИ VUZIVAV IZUZOV ЗА 1500 KC?");

    // A package without a store to ask does nothing.
    p.store.reset();
    // There is no expectation after this: the press passes by returning normally.
    p.page->activateRightView->redButton->sendActions(ui::kTouchUpInside);
}

TEST(PremiumOffer, TheBadgeAndTheButtonsStraddleTheirEdges)
{
    OfferPage p;
    // The left card takes 576 of 1280 and starts at 39. With the gap of 45 the right card starts
    // at 660 and ends at 1241, the same 39 from the edge.
    p.page->setFrame({0, 0, 1280, 620});
    p.page->layoutIfNeeded();
    ActivatePremiumLeftView& left = *p.page->activateLeftView;
    // The page's pass places the card; the card's own pass is run before the frames inside it are
    // read.
    left.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(left.frame().minX(), 39);
    EXPECT_DOUBLE_EQ(left.frame().width(), 0.45 * 1280);
    const ui::Rect badge = left.stockLabel->frame(), row = left.firstView->frame();
    EXPECT_DOUBLE_EQ(badge.midY(), 0) << "on the row's top edge";
    // The badge's frame is in the row's coordinates, so the row's left edge is added before
    // comparing with the card. It sticks out 31 past the card's right side. The sum is compared
    // with a small tolerance because of rounding.
    EXPECT_NEAR(row.minX() + badge.maxX(), left.bounds().width() + 31, 1e-9);
    // The button's centre lies on the card's bottom edge, so its lower half hangs outside the
    // card.
    EXPECT_DOUBLE_EQ(left.redButton->frame().midY(), left.bounds().height());
    ActivatePremiumRightView& right = *p.page->activateRightView;
    EXPECT_DOUBLE_EQ(right.frame().maxX(), 1280 - 39);
    EXPECT_DOUBLE_EQ(right.frame().minX(), left.frame().maxX() + 45);
    EXPECT_DOUBLE_EQ(right.frame().midY(), left.frame().midY());
    EXPECT_DOUBLE_EQ(right.frame().height(), 0.65 * left.frame().height());
    right.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(right.redButton->frame().midY(), right.bounds().height());
    // A phone's short card: the countdown stays above the button.
    p.page->setFrame({0, 0, 693, 355});
    // The same page is laid out again at a new size, so the frames must follow the change and not
    // keep the values of the first layout.
    p.page->layoutIfNeeded();
    left.layoutIfNeeded();
    // The countdown may touch the button, but it has to leave a gap below the third row.
    EXPECT_LE(left.leftTimeLabel->frame().maxY(), left.redButton->frame().minY());
    EXPECT_GT(left.leftTimeLabel->frame().minY(), left.thirdView->frame().maxY());
}

}  // namespace
