// The services page: what the service card shows for a service (badge, marker, sale time,
// price and discount), the rows of the list and their selection look, and the buy tap
// that reaches the store.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/screens/donate/DonateLook.h"
#include "tests/screens_donate/DonateFixture.h"

using donatefixture::Parsed;
using donatefixture::StoreScene;
using launcher::Donate_Items;
using nlohmann::json;

namespace {

// Checks the services page from a single card up to a purchase in the whole store. The entry a
// card holds in item reaches its labels through configure(); in the store, tapping a row fills the
// card, and the card's buy button leads through the delegate to the confirmation and then to the
// message posted to the game. Service() builds the catalogue entry that the tests vary: without a
// sale percentage it has no discount at all, which is not the same as a sale of 0. Rows keep the
// full price, while the card and the purchase use the reduced one.
Donate_Items Service(int64_t id, int64_t base, std::optional<int64_t> sale = std::nullopt)
{
    Donate_Items e;
    e.internalId = id;
    e.basePrice = base;
    e.salePercent = sale;
    e.type = 5;
    e.header = "Смена ника";
    return e;
}

TEST(ServiceCard, ThePriceAndDiscountFollowTheSale)
{
    // The reduced price is the base less the percentage, in whole KC: 999 less 15% is 849.15 and
    // shows as 849. A sale of 0 still counts as a sale and shows -0% beside an unchanged 350; a
    // missing percentage is what hides the discount.
    struct Case {
        Donate_Items item;
        const char* title;
        const char* discount;  // null: hidden
    } cases[] = {
        {Service(1, 1234567), "1.234.567 KC", nullptr},
        {Service(1, 999, 15), "849 KC", "-15%"},
        {Service(1, 350, 0), "350 KC", "-0%"},
        {Service(1, 350, 100), "0 KC", "-100%"},
    };
    for (const Case& c : cases) {
        // A new card for each case, so a label hidden or shown by one case cannot carry over to
        // the next.
        ServiceCard card;
        card.item = c.item;
        card.configure();
        EXPECT_EQ(card.redButton->currentTitle(), std::optional<std::string>(c.title));
        EXPECT_EQ(card.stockLabel->isHidden(), c.discount == nullptr) << c.title;
        if (c.discount) {
            EXPECT_EQ(card.stockLabel->text(), c.discount);
            // Fatal, because the next line reads through this optional.
            ASSERT_TRUE(card.oldPriceLabel->attributedText());
            EXPECT_EQ(card.oldPriceLabel->attributedText()->string(), donate::PriceText(c.item.basePrice, "KC"));
        } else {
            EXPECT_TRUE(card.oldPriceLabel->isHidden());
        }
        EXPECT_EQ(card.mainLabel->text(), "СМЕНА НИКА");
    }
}

TEST(ServiceCard, BadgesFollowTheEntry)
{
    // One card serves all the cases, so configure() must also take away what the case before had
    // shown: the fifth hides a strip that was visible, and the sixth hides the sale time.
    ServiceCard card;
    EXPECT_TRUE(card.newLabel->isHidden());
    EXPECT_TRUE(card.saleView->isHidden());
    // Tags 0, 1 and 2 have a text, the unknown 5 leaves an empty strip visible, and no tag hides
    // it. The marker needs a value other than 0. Times are hours and minutes: 5400 s is 01:30 and
    // 360000 s is 100:00, so hours run past two digits. With 59 s left the card still shows 00:00,
    // while 0 hides the time.
    struct Case {
        std::optional<int64_t> upTag, isNew, timeLeft;
        const char* strip;  // null: hidden
        bool marker;
        const char* time;  // null: hidden
    } cases[] = {
        {0, std::nullopt, std::nullopt, "ПОПУЛЯРНО", false, nullptr},
        {1, 0, 5400, "ЛИДЕР ПРОДАЖ", false, "01:30"},
        {2, 3, 59, "ЭКОНОМИЯ", true, "00:00"},
        {5, 1, 360000, "", true, "100:00"},
        {std::nullopt, std::nullopt, 36000, nullptr, false, "10:00"},
        {1, std::nullopt, 0, "ЛИДЕР ПРОДАЖ", false, nullptr},
    };
    for (const Case& c : cases) {
        Donate_Items e = Service(2, 100);
        e.upTag = c.upTag;
        e.isNew = c.isNew;
        e.timeLeft = c.timeLeft;
        // Removes the text Service() puts in, to show that an entry without a header gives an
        // empty label.
        e.header.reset();
        card.item = e;
        card.configure();
        EXPECT_EQ(card.upperLabel->isHidden(), c.strip == nullptr);
        if (c.strip) {
            EXPECT_EQ(card.upperLabel->text(), c.strip);
        }
        EXPECT_EQ(card.newLabel->isHidden(), !c.marker);
        EXPECT_EQ(card.saleView->isHidden(), c.time == nullptr);
        if (c.time) {
            EXPECT_EQ(card.saleView->saleTimeLeftLabel->text(), c.time);
        }
        EXPECT_EQ(card.mainLabel->text(), "");
        EXPECT_EQ(card.redButton->currentTitle(), std::optional<std::string>("100 KC"));
    }
    // 35999 s is 9 h 59 min 59 s: the seconds are dropped, not rounded up to 10:00, and the hour
    // is padded to two digits.
    EXPECT_EQ(ServiceCard::saleTimeText(35999), "09:59");
    EXPECT_EQ(ServiceCard::saleTimeText(std::nullopt), "");
}

struct Buyer : ServicesViewDelegate {
    // Keeps the ids in order of arrival, so a purchase passed on twice would be seen.
    std::vector<int64_t> opened;
    void openCard(const Donate_Items& item) override { opened.push_back(item.internalId); }
};

TEST(ServicesView, ABuyTapReachesTheStoreOnlyWithADelegateAndAnItem)
{
    auto host = ui::make<ui::View>();
    auto page = ui::make<ServicesView>();
    host->addSubview(page);
    page->serviceCard->didServiceCardBuyButtonTapped();  // no item: nothing
    EXPECT_FALSE(page->item);
    page->serviceCard->item = Service(7, 100);
    page->serviceCard->didServiceCardBuyButtonTapped();
    ASSERT_TRUE(page->item) << "kept even without a delegate";
    EXPECT_EQ(page->item->internalId, 7);
    auto buyer = std::make_shared<Buyer>();
    page->delegate = buyer;
    page->serviceCard->didServiceCardBuyButtonTapped();
    // A single 7: the tap made before there was a delegate is kept in item but is not passed on
    // later.
    EXPECT_EQ(buyer->opened, std::vector<int64_t>{7});
}

// The store's services page: undiscounted prices in the rows, the discounted one on the
// card; the chosen row alone reads black on gold.
TEST(DonateServices, RowsShowTheirPricesAndTheChosenRowFillsTheCard)
{
    // The fixture's catalogue already brings one service, so the two added here become rows 1 and
    // 2 of three.
    std::vector<Donate_Items> catalogue = donatefixture::Catalogue();
    Donate_Items second = Service(71, 200, 10);
    second.header = "Смена пола";
    Donate_Items third = Service(72, 300);
    third.header = "Снятие варнов";
    catalogue.push_back(second);
    catalogue.push_back(third);
    StoreScene s(donatefixture::kOpening, catalogue);
    ASSERT_TRUE(s.h.tap(s.store()->servicesButton.get()));
    s.settle();
    ServicesView& page = *s.store()->servicesView;
    ui::TableView& table = *page.serviceTable;
    ASSERT_EQ(table.numberOfRows(0), 3);
    // Looks the cell up afresh at each use, so the checks after a tap do not rest on a cell the
    // table may have replaced.
    auto row = [&](int r) { return dynamic_cast<ServiceCell*>(table.cellForRow({0, r})); };
    ASSERT_TRUE(row(0) && row(1) && row(2));
    // The leading spaces are part of the label's text, so they belong to the comparison.
    EXPECT_EQ(row(1)->nameLabel->text(), "      СМЕНА ПОЛА");
    EXPECT_EQ(row(1)->priceLabel->text(), "200 KC");
    EXPECT_FALSE(row(1)->stockLabel->isHidden());
    EXPECT_EQ(row(1)->stockLabel->text(), "-10%");
    EXPECT_TRUE(row(0)->stockLabel->isHidden());
    EXPECT_EQ(row(0)->nameLabel->backgroundColor(), std::optional<ui::Color>(donate::kGold)) << "row 0 is chosen";
    // Row 2 is chosen first and row 1 after it, so the loop below can show that row 2 loses the
    // chosen look again.
    ASSERT_TRUE(s.h.tap(row(2)));
    s.settle();
    ASSERT_TRUE(s.h.tap(row(1)));
    s.settle();
    EXPECT_EQ(row(1)->nameLabel->textColor(), ui::Color::black());
    EXPECT_EQ(row(1)->priceLabel->backgroundColor(), std::optional<ui::Color>(donate::kGold));
    for (int r : {0, 2}) {
        EXPECT_EQ(row(r)->nameLabel->textColor(), ui::Color::white()) << r;
        EXPECT_EQ(row(r)->priceLabel->backgroundColor(), std::optional<ui::Color>(ui::Color::rgb(109, 109, 109))) << r;
    }
    ASSERT_TRUE(page.serviceCard->item);
    EXPECT_EQ(page.serviceCard->item->internalId, 71);
    // 200 less 10% is 180. The row for the same service still reads 200 KC.
    EXPECT_EQ(page.serviceCard->redButton->currentTitle(), std::optional<std::string>("180 KC"));
    const ui::Rect buy = s.h.frameInWindow(page.serviceCard->redButton.get());
    // Aims a quarter of the way down, because the button hangs below its card and its lower part
    // takes no touches.
    ASSERT_TRUE(s.h.tapAt({buy.midX(), buy.minY() + buy.height() / 4}));
    s.settle();
    ASSERT_TRUE(s.store()->confirmView->superview());
    EXPECT_EQ(s.store()->confirmView->priceLabel->text(), "ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА 180 KC?");
    ASSERT_TRUE(s.h.tap(s.store()->confirmView->confirmButton.get()));
    s.settle();
    // The message carries the reduced price, 180, and the id of the chosen service, 71, so the
    // choice and the sale both hold through the confirmation.
    EXPECT_EQ(Parsed(s.posts()), (std::vector<json>{{{"t", 0}, {"m", 180}, {"p", 71}, {"s", 1}}}));
}

// A service on sale, new and with its sale's time left shows all three badges on its card
// in every window the app takes, none past the card's edge.
TEST(DonateServices, TheCardsBadgesStayOnTheCard)
{
    std::vector<Donate_Items> catalogue = donatefixture::Catalogue();
    // With a sale percentage, the new mark and time left set together, the three badges have to
    // share the card at once.
    Donate_Items offer = Service(74, 400, 10);
    offer.header = "Доп. слот для авто";
    offer.isNew = 1;
    offer.timeLeft = 5400;
    catalogue.push_back(offer);
    StoreScene s(donatefixture::kOpening, catalogue);
    ASSERT_TRUE(s.h.tap(s.store()->servicesButton.get()));
    s.settle();
    ServicesView& page = *s.store()->servicesView;
    // The offer was added last, so it is found as the last row, however many services the fixture
    // brings.
    ASSERT_TRUE(s.h.tap(page.serviceTable->cellForRow({0, page.serviceTable->numberOfRows(0) - 1})));
    s.settle();
    ServiceCard& card = *page.serviceCard;
    ASSERT_TRUE(card.item);
    ASSERT_EQ(card.item->internalId, 74);
    // The pointers are taken once and used after every resize, which relies on the card keeping
    // the same badge views.
    const std::pair<const char*, const ui::View*> badges[] = {
        {"the discount", card.stockLabel.get()}, {"the sale", card.saleView.get()}, {"NEW", card.newLabel.get()}};
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        s.h.resizeWindow(w);
        s.settle();
        // Measured again for each window, since the card moves and changes size with it. Card and
        // badges are both taken in window coordinates, so their edges can be compared directly; a
        // badge may touch the edge but not cross it.
        const ui::Rect face = s.h.frameInWindow(&card);
        for (const auto& [name, badge] : badges) {
            SCOPED_TRACE(name);
            ASSERT_FALSE(badge->isHidden());
            const ui::Rect f = s.h.frameInWindow(badge);
            EXPECT_GE(f.minX(), face.minX());
            EXPECT_LE(f.maxX(), face.maxX());
            EXPECT_GE(f.minY(), face.minY());
            EXPECT_LE(f.maxY(), face.maxY());
        }
    }
}

}  // namespace
