/*
 * Plays the passenger's side of a taxi order: prices, payment, the search and car cards, and the
 * map. Each test builds an Order, which opens the screen with a position, balances and prices; a
 * destination, from the server or from the map, then enables the order button and sets the price
 * labels. Ordering posts the cost, and the balance of the chosen payment decides whether the form
 * gives way to the search card. Other tests send data that is malformed or cannot be priced, and
 * text the message cannot carry, and check that no such order goes out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "TaxiTestSupport.h"
#include "app/screens/hud/OrderTaxiMapViewController.h"
#include "app/screens/taxi/OrderTaxiViewController.h"
#include "platform/ui/Image.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

// Player at the origin; nine prices: aggregator 0 at 37/40/50, 1 at 33/35/45, 2 at 20/30/60.
const char kOpening[] =
    R"({"o":1,"pl":"Кестрел","m":1000,"ca":300,"p":[37,40,50,33,35,45,20,30,60],"x":0,"y":0,"f":1,"s":0})";

// Unless a test passes its own opening, the player has 1000 in cash ("m") and 300 on the card
// ("ca"), enough cash for each cost these tests reach with the default prices.
struct Order : TaxiHarness {
    explicit Order(const std::string& opening = kOpening, double w = 844, double hgt = 390) : TaxiHarness(w, hgt)
    {
        s = open<OrderTaxiViewController>(GUIID::DIALOG_TAXI_ORDER, opening);
    }
    // std::to_string writes six decimals, so 1500 is routed as 1500.000000; the screen still posts
    // it back as 1500. settle() runs here so that callers can read the labels at once.
    void destination(float x, float y)
    {
        h.route(GUIID::DIALOG_TAXI_ORDER,
                R"({"t":2,"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}");
        h.settle();
    }
    // cls is the class index that the order posts as "p": 0 economy, 1 comfort, 2 business.
    std::string price(int cls) const { return s->buttons[cls]->priceLabel->text(); }
    // An attached blurView is the mark of a found car, so searching() requires it to be absent and
    // the two states can never both hold.
    bool searching() const { return s->searchView->superview() != nullptr && !s->blurView->superview(); }
    bool carFound() const { return s->blurView->superview() != nullptr; }
    Strings sent() const { return jsons(GUIID::DIALOG_TAXI_ORDER); }
    std::shared_ptr<OrderTaxiViewController> s;
};

}  // namespace

TEST(TaxiOrder, OpensWithTheFormAndNoDestination)
{
    Order g;
    ASSERT_NE(g.s, nullptr);
    EXPECT_TRUE(g.s->dismissTouches);
    EXPECT_EQ(g.s->userLocation, "Кестрел");
    EXPECT_EQ(g.s->pricesForFirst, (std::vector<int64_t>{37, 40, 50}));
    EXPECT_EQ(g.s->pricesForThird, (std::vector<int64_t>{20, 30, 60}));
    EXPECT_EQ(g.s->yourAdressLabel->text(), "Ваш адрес: г. Кестрел");
    EXPECT_EQ(g.s->titleLabel->text(), "Заказ службы такси");
    EXPECT_EQ(g.s->changeAdressButton->currentTitle(), "Выбрать");
    EXPECT_FALSE(g.s->orderButton->isEnabled());
    EXPECT_DOUBLE_EQ(g.s->orderButton->alpha(), 0.7);
    // On show: "Ya.Taxi" and "Эконом" are chosen, every price 0 ₽.
    EXPECT_EQ(g.s->chosenAgregator, 0);
    EXPECT_EQ(g.s->chosenClass, 0);
    EXPECT_NE(g.s->yandexButton->backgroundImageForState(ui::kStateNormal), nullptr);
    EXPECT_EQ(g.s->cityButton->backgroundImageForState(ui::kStateNormal), nullptr);
    EXPECT_EQ(g.s->economButton->layer().borderWidth(), 1);
    EXPECT_EQ(g.s->comfortButton->layer().borderWidth(), 0);
    // The unit prices 37, 40 and 50 are already loaded, but without a destination there is no
    // distance to multiply them by.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(g.price(k), "0 ₽");
    EXPECT_EQ(g.s->buttons[1]->nameLabel->text(), "Комфорт");
    // The order button does nothing yet.
    g.s->orderButtonTapped();
    // The handler was called directly, past the disabled button, so this checks that it refuses by
    // itself when no destination is set.
    EXPECT_TRUE(g.sent().empty());
}

TEST(TaxiOrder, PricesFollowTheDistanceAndTheOrderCarriesTheCost)
{
    struct Case {
        float x, y;
        int aggregator, cls;
        const char* label;
        const char* sent;
    };
    // The distance is a straight line from the player at the origin, in units of 1000: (3000,
    // 4000) is 5000 away, so 5 units, and (-1500, -2000) is 2.5. The unit price sits at aggregator
    // * 3 + class in the opening's list: aggregator 2 with class 2 takes item 8, which is 60, and
    // 2.5 * 60 = 150. In the message "a" is the aggregator, "p" the class and "ma" the cost.
    const Case cases[] = {
        // 5 units at 37: 185.
        {3000, 4000, 0, 0, "185 ₽", R"({"t":0,"x":3000,"y":4000,"a":0,"p":0,"m":1,"ma":185,"co":""})"},
        // 1.5 units at 33: 49.5, toward zero.
        {1500, 0, 1, 0, "49 ₽", R"({"t":0,"x":1500,"y":0,"a":1,"p":0,"m":1,"ma":49,"co":""})"},
        // 2.5 units at 60 on gTAXI's business class.
        {-1500, -2000, 2, 2, "150 ₽", R"({"t":0,"x":-1500,"y":-2000,"a":2,"p":2,"m":1,"ma":150,"co":""})"},
    };
    // A new screen for each case starts again from aggregator 0 and class 0, with no message from
    // the case before.
    for (const Case& c : cases) {
        Order g;
        g.destination(c.x, c.y);
        EXPECT_EQ(g.s->changeAdressButton->currentTitle(), "Изменить");
        EXPECT_EQ(g.s->changeAdressButton->layer().borderWidth(), 1);
        EXPECT_TRUE(g.s->orderButton->isEnabled());
        ui::Button* aggregators[3] = {g.s->yandexButton.get(), g.s->cityButton.get(), g.s->gettButton.get()};
        ASSERT_TRUE(g.h.tap(aggregators[c.aggregator]));
        ASSERT_TRUE(g.h.tap(g.s->buttons[c.cls].get()));
        EXPECT_EQ(g.price(c.cls), c.label);
        ASSERT_TRUE(g.h.tap(g.s->orderButton.get()));
        EXPECT_EQ(g.sent(), Strings{c.sent});
        EXPECT_TRUE(g.searching()) << "1000 roubles in cash cover the cost";
        EXPECT_EQ(g.h.findText("Идет поиск такси...") != nullptr, true);
        // The form is locked while searching: a second tap sends nothing.
        g.h.tap(g.s->orderButton.get());
        EXPECT_EQ(g.sent().size(), 1u);
    }
}

TEST(TaxiOrder, TheBalanceOfTheChosenPaymentDecidesTheSearchCard)
{
    // Cash 50, card 300; 2.7 units at 37 cost 99.
    Order g(R"({"o":1,"pl":"X","m":50,"ca":300,"p":[37,40,50,33,35,45,20,30,60],"x":0,"y":0,"f":0,"s":0})");
    // The distance is 2.7 units, and 2.7 * 37 = 99.9 is cut to 99 rather than rounded to 100.
    g.destination(2700, 0);
    g.s->commentTextField->setText("у подъезда");
    ASSERT_TRUE(g.h.tap(g.s->orderButton.get()));
    // The order is posted although cash falls short; the balance decides only whether the search
    // card appears. A second try therefore sends a second message.
    EXPECT_EQ(g.sent(), Strings{R"({"t":0,"x":2700,"y":0,"a":0,"p":0,"m":1,"ma":99,"co":"у подъезда"})"});
    EXPECT_FALSE(g.searching()) << "cash does not cover it: the form stays";
    EXPECT_TRUE(g.s->orderButton->isUserInteractionEnabled());
    // The switch is set and its handler then called by hand. On means the card, way 0, which the
    // order carries as "m":0; cash is 1.
    g.s->chooseWaySwitch->setOn(true);
    g.s->valueChangedWithTarget(*g.s->chooseWaySwitch);
    EXPECT_EQ(g.s->currentWayPay, 0);
    ASSERT_TRUE(g.h.tap(g.s->orderButton.get()));
    ASSERT_EQ(g.sent().size(), 2u);
    EXPECT_EQ(g.sent()[1], R"({"t":0,"x":2700,"y":0,"a":0,"p":0,"m":0,"ma":99,"co":"у подъезда"})");
    EXPECT_TRUE(g.searching()) << "the card covers it";
    // Searching locks the order button but leaves the comment field open to touches.
    EXPECT_FALSE(g.s->orderButton->isUserInteractionEnabled());
    EXPECT_TRUE(g.s->commentTextField->isUserInteractionEnabled());
}

TEST(TaxiOrder, SearchCancelCarFoundAndItsCloseSendTheirCodes)
{
    Order g;
    g.destination(3000, 4000);
    ASSERT_TRUE(g.h.tap(g.s->orderButton.get()));
    ASSERT_TRUE(g.searching());
    ASSERT_TRUE(g.h.tap(g.h.find("cancelSearchButton")));
    EXPECT_FALSE(g.searching());
    EXPECT_TRUE(g.s->orderButton->isUserInteractionEnabled());
    // Cancelling a search posts {"t":1}; closing the card of a found car, further down, posts
    // {"t":-1}.
    EXPECT_EQ(g.sent().back(), R"({"t":1})");

    // The server found a car: {"t":-1} first, then the card.
    ASSERT_TRUE(g.h.tap(g.s->orderButton.get()));
    // Drops the two orders and the cancel, so the lists below hold only what follows the found
    // car.
    g.h.clearPosts();
    g.h.route(GUIID::DIALOG_TAXI_ORDER, R"({"t":0,"n":"Иван Петров","nu":"555-01-02","a":"Sedan 400"})");
    g.h.settle();
    EXPECT_EQ(g.sent(), Strings{R"({"t":-1})"});
    EXPECT_TRUE(g.carFound());
    EXPECT_EQ(g.s->nameDriverLabel->text(), "Имя: Иван Петров");
    EXPECT_EQ(g.s->phoneDriverLabel->text(), "Телефон: 555-01-02");
    EXPECT_EQ(g.s->carDriverLabel->text(), "Авто: Sedan 400");
    EXPECT_NE(g.h.findText("Автомобиль найден"), nullptr);
    EXPECT_EQ(g.h.findText("Идет поиск такси..."), nullptr) << "the search card's content is gone";
    // The close button lies under the dimming layer.
    EXPECT_FALSE(g.h.tap(g.s->closeButton.get()) && !g.isOpen(GUIID::DIALOG_TAXI_ORDER));
    g.h.settle();
    EXPECT_TRUE(g.isOpen(GUIID::DIALOG_TAXI_ORDER));
    // The button that closes the car card answers to the same name as the search card's cancel
    // button, but posts a different code. The first {"t":-1} in the list is the reply to the
    // server's message, the second comes from this tap.
    ASSERT_TRUE(g.h.tap(g.h.find("cancelSearchButton")));
    EXPECT_EQ(g.sent(), (Strings{R"({"t":-1})", R"({"t":-1})"}));
    EXPECT_FALSE(g.carFound());
    // The card's content must go with it, or the next card would be built on top of the old one.
    EXPECT_EQ(g.s->searchView->subviews().size(), 0u);
}

TEST(TaxiOrder, MarkersFollowTheFastestAndTheDemandedAggregators)
{
    // In the last row both markers fall on the same aggregator: the fastest label is hidden there,
    // while its thunder view stays visible.
    for (auto [f, s, fastestUnderCity, demandUnderCity, fastestShown] :
         std::vector<std::tuple<int, int, bool, bool, bool>>{
             {2, 0, true, false, true}, {0, 1, false, true, true}, {1, 1, true, true, false}}) {
        Order g(R"({"o":1,"pl":"X","m":0,"ca":0,"p":[],"x":0,"y":0,"f":)" + std::to_string(f) + R"(,"s":)" +
                std::to_string(s) + "}");
        // Compares horizontal centres in window coordinates, which holds even if the two views
        // have different parents; less than a point apart counts as under.
        auto under = [&](ui::View* v) {
            return std::abs(g.h.frameInWindow(v).midX() - g.h.frameInWindow(g.s->cityButton.get()).midX()) < 1;
        };
        // The trace prints both numbers without a gap, so "20" means f 2 and s 0.
        EXPECT_EQ(under(g.s->mostSpeedLabel.get()), fastestUnderCity) << f << s;
        EXPECT_EQ(under(g.s->increasedDemandLabel.get()), demandUnderCity) << f << s;
        EXPECT_EQ(!g.s->mostSpeedLabel->isHidden(), fastestShown) << f << s;
        EXPECT_FALSE(g.s->mostSpeedThunderView->isHidden());
        EXPECT_GT(g.h.frameInWindow(g.s->mostSpeedLabel.get()).minY(),
                  g.h.frameInWindow(g.s->cityButton.get()).maxY());
    }
}

TEST(TaxiOrder, PriceListsOfTheWrongLengthLeaveThePricesAlone)
{
    // Seven prices: gTAXI's group has one.
    Order g(R"({"o":1,"pl":"X","m":1000,"ca":0,"p":[37,40,50,33,35,45,20],"x":0,"y":0,"f":0,"s":1})");
    // The list is cut into threes: 37, 40, 50, then 33, 35, 45, then 20 alone. Tapping the
    // aggregator with the incomplete group must leave the buttons on the first group, so economy
    // stays at 5 * 37 = 185.
    g.destination(3000, 4000);
    EXPECT_EQ(g.price(0), "185 ₽");
    ASSERT_TRUE(g.h.tap(g.s->gettButton.get()));
    EXPECT_EQ(g.price(0), "185 ₽");
    EXPECT_EQ(g.s->buttons[0]->price, 37);
    // No prices at all: the labels stay blank, every price 0, the order costs 0.
    Order e(R"({"o":1,"pl":"X","m":0,"ca":0,"p":[],"x":0,"y":0,"f":0,"s":1})");
    e.destination(3000, 4000);
    EXPECT_EQ(e.price(1), "");
    ASSERT_TRUE(e.h.tap(e.s->orderButton.get()));
    EXPECT_EQ(e.sent(), Strings{R"({"t":0,"x":3000,"y":4000,"a":0,"p":0,"m":1,"ma":0,"co":""})"});
    // The balance is 0 too, so a balance equal to the cost must count as enough.
    EXPECT_TRUE(e.searching());
}

TEST(TaxiOrder, ChangingTheAddressSendsTwoAndClosesClosingSendsNothing)
{
    {
        Order g;
        ASSERT_TRUE(g.h.tapWithinFrame(g.s->changeAdressButton.get()));
        ASSERT_TRUE(g.h.tapWithinFrame(g.s->changeAdressButton.get()));
        g.h.settle();
        // The second tap comes before settle(), while the screen is closing, and must not post
        // again.
        EXPECT_EQ(g.sent(), Strings{R"({"t":2})"});
        EXPECT_FALSE(g.isOpen(GUIID::DIALOG_TAXI_ORDER));
    }
    {
        Order g;
        g.destination(100, 100);
        ASSERT_TRUE(g.h.tap(g.s->orderButton.get()));
        // Removes the order from the list, so the check below shows that closing during a search
        // posts nothing, not even the {"t":1} of a cancel.
        g.h.clearPosts();
        ASSERT_TRUE(g.h.tap(g.s->closeButton.get()));
        g.h.settle();
        EXPECT_TRUE(g.sent().empty());
        EXPECT_FALSE(g.isOpen(GUIID::DIALOG_TAXI_ORDER));
    }
}

// The server's JSON is untrusted: the screen opens, ignores what does not decode and
// never sends a cost it cannot compute.
TEST(TaxiOrder, BadMessagesAreIgnoredAndNothingUncomputableIsSent)
{
    // In turn: every field absent, a number where the name belongs, a string where the price list
    // belongs. Each must still give a screen, with an empty price list.
    for (const char* opening : {R"({"o":1})", R"({"o":1,"pl":5,"m":0,"ca":0,"p":[],"x":0,"y":0,"f":0,"s":0})",
                                R"({"o":1,"pl":"X","m":0,"ca":0,"p":"1,2","x":0,"y":0,"f":0,"s":0})"}) {
        Order g(opening);
        ASSERT_NE(g.s, nullptr) << opening;
        EXPECT_TRUE(g.s->prices.empty()) << opening;
    }
    Order g;
    // In turn: no JSON at all, a type given as a string, a coordinate given as a string, a car
    // without its number and model, an unknown type, and no type. None may set a destination or
    // show the car card.
    for (const char* data : {"not json", R"({"t":"2","x":1,"y":1})", R"({"t":2,"x":"1","y":1})", R"({"t":0,"n":"A"})",
                             R"({"t":7})", R"({"x":1})"})
        g.h.route(GUIID::DIALOG_TAXI_ORDER, data);
    g.h.settle();
    EXPECT_FALSE(g.s->orderCoords.has_value());
    EXPECT_FALSE(g.carFound());
    EXPECT_TRUE(g.sent().empty());
    // A destination far outside any float product: no price and no order.
    g.h.route(GUIID::DIALOG_TAXI_ORDER, R"({"t":2,"x":3e38,"y":3e38})");
    g.h.settle();
    EXPECT_EQ(g.price(0), "— ₽");
    // Called directly, so the refusal is tested in the handler itself and does not depend on the
    // button's state.
    g.s->orderButtonTapped();
    EXPECT_TRUE(g.sent().empty());
    // tripCost takes units and a unit price. 1.5 * 33 = 49.5 gives 49 and its negative gives -49,
    // not -50: the fraction is cut toward zero. 1e30 * 1e12 is beyond a 64-bit integer, so the
    // result is empty rather than a wrapped number.
    EXPECT_EQ(OrderTaxiViewController::tripCost(5, 37), 185);
    EXPECT_EQ(OrderTaxiViewController::tripCost(1.5f, 33), 49);
    EXPECT_EQ(OrderTaxiViewController::tripCost(1.5f, -33), -49);
    EXPECT_FALSE(OrderTaxiViewController::tripCost(1e30f, 1'000'000'000'000).has_value());
}

TEST(TaxiOrder, ACommentWithoutAWindows1251FormIsNotSent)
{
    Order g;
    g.destination(3000, 4000);
    // setText puts the emoji into the field without the filtering that typed text goes through, so
    // the order step has to catch it.
    g.s->commentTextField->setText("такси 🚕");
    ASSERT_TRUE(g.h.tap(g.s->orderButton.get()));
    EXPECT_TRUE(g.sent().empty());
    EXPECT_FALSE(g.searching());
    // The form stays unlocked, so the player can correct the comment and order again.
    EXPECT_TRUE(g.s->orderButton->isUserInteractionEnabled());
}

// Typed in by the player, an emoji does not enter the comment, so the order still goes out
// with the text the message can carry.
TEST(TaxiOrder, ATypedEmojiStaysOutOfTheCommentAndTheOrderIsSent)
{
    Order g;
    g.destination(3000, 4000);
    // Typed text goes to the first responder, so the field has to be tapped before typeText().
    ASSERT_TRUE(g.h.tap(g.s->commentTextField.get()));
    ASSERT_TRUE(g.s->commentTextField->isFirstResponder());
    g.h.typeText("Жду у входа");
    g.h.typeText("🙂");
    g.h.typeText(" №5");
    // The emoji's piece adds nothing, while "№" stays because Windows-1251 has a code for it.
    EXPECT_EQ(g.s->commentTextField->text(), "Жду у входа №5");
    ASSERT_TRUE(g.h.tap(g.s->orderButton.get()));
    EXPECT_EQ(g.sent(), Strings{R"({"t":0,"x":3000,"y":4000,"a":0,"p":0,"m":1,"ma":185,"co":"Жду у входа №5"})"});
    EXPECT_TRUE(g.searching());
}

// What the comment keeps of a text: every character the order message can carry, in order.
TEST(TaxiOrder, TheCommentKeepsWhatTheMessageCanCarry)
{
    // Characters are judged one at a time, so the spaces on both sides of a removed emoji remain
    // and leave a double space. After a cut-short sequence the "b" survives: reading resumes at
    // the byte that broke it. That literal is split in two because "\x9Ab" would be read as one
    // longer hex escape.
    const std::tuple<const char*, const char*> cases[] = {
        {"Жду у входа №5 «быстро» — €", "Жду у входа №5 «быстро» — €"},
        {"Жду 🚕 у входа", "Жду  у входа"},
        {"👍🏽❤️ да", " да"},  // skin tone and variation selector go with their emoji
        {"中文 text", " text"},
        {"a\xF0\x9F\x9A" "b", "ab"},  // an emoji cut short
        {"\xFFок\x80", "ок"},          // stray bytes
        {"🚕", ""},
        {"", ""},
    };
    for (const auto& [text, kept] : cases)
        EXPECT_EQ(OrderTaxiViewController::sendableText(text), kept) << text;
}

// A pasted text arrives in one piece: its emoji stay out, the rest enters the comment and
// the order carries it; a paste of emoji alone changes nothing.
TEST(TaxiOrder, APastedEmojiStaysOutOfTheCommentAndTheOrderCarriesTheRest)
{
    Order g;
    g.destination(3000, 4000);
    ASSERT_TRUE(g.h.tap(g.s->commentTextField.get()));
    ASSERT_TRUE(g.s->commentTextField->isFirstResponder());
    g.h.typeText("Жду 🚕 у входа");
    EXPECT_EQ(g.s->commentTextField->text(), "Жду  у входа");
    // With nothing left after filtering, the paste must not clear or alter the text already there.
    g.h.typeText("🙂🙂");
    EXPECT_EQ(g.s->commentTextField->text(), "Жду  у входа");
    g.h.typeText(", 2 🧳 №5");
    EXPECT_EQ(g.s->commentTextField->text(), "Жду  у входа, 2  №5");
    ASSERT_TRUE(g.h.tap(g.s->orderButton.get()));
    EXPECT_EQ(g.sent(),
              Strings{R"({"t":0,"x":3000,"y":4000,"a":0,"p":0,"m":1,"ma":185,"co":"Жду  у входа, 2  №5"})"});
    EXPECT_TRUE(g.searching());
}

TEST(TaxiOrder, TheServerOpensTheMapAndTheChosenPointBecomesTheDestination)
{
    Order g;
    g.h.route(GUIID::DIALOG_TAXI_ORDER, R"({"t":1})");
    g.h.settle();
    // The screen keeps only a weak pointer to the map. This shared one keeps the map alive once it
    // is detached, so its parent and its marked point can still be read after confirming.
    auto map = g.s->map.lock();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mode, 0);
    ASSERT_EQ(map->parent(), g.s.get());
    EXPECT_EQ(map->view().frame(), g.s->view().bounds());
    // Confirming without a mark does nothing.
    g.scrollMap(*map, true);
    ASSERT_TRUE(g.h.tap(map->chooseButton.get()));
    EXPECT_EQ(map->parent(), g.s.get());
    // A tap on the map picture's middle column near its top: x 0, far north.
    g.scrollMap(*map, false);
    // Read after the scroll, because scrolling moves the picture within the window.
    const ui::Rect frame = g.h.frameInWindow(map->imageView.get());
    ASSERT_TRUE(g.h.tapAt({frame.midX(), frame.minY() + 40}));
    ASSERT_TRUE(map->markedPoint.has_value());
    EXPECT_FALSE(map->mark->isHidden());
    EXPECT_DOUBLE_EQ(map->chooseButton->alpha(), 1);
    g.scrollMap(*map, true);
    ASSERT_TRUE(g.h.tap(map->chooseButton.get()));
    g.h.settle();
    EXPECT_EQ(map->parent(), nullptr);
    EXPECT_EQ(map->view().superview(), nullptr);
    ASSERT_TRUE(g.s->orderCoords.has_value());
    // The expected destination comes from the same mark and picture size. The tap was on the
    // middle column, so x is near 0; it was near the top edge, so y is large, since north is up
    // and positive.
    const auto [wx, wy] = OrderTaxiMapViewController::worldPoint(*map->markedPoint, map->imageView->bounds().size);
    EXPECT_FLOAT_EQ(g.s->orderCoords->first, static_cast<float>(wx));
    EXPECT_FLOAT_EQ(g.s->orderCoords->second, static_cast<float>(wy));
    EXPECT_NEAR(wx, 0, 10);
    EXPECT_GT(wy, 2000);
    EXPECT_EQ(g.s->changeAdressButton->currentTitle(), "Изменить");
    EXPECT_TRUE(g.s->orderButton->isEnabled());
    EXPECT_TRUE(g.sent().empty()) << "the map hands the point back without a message";

    // A second map cancelled leaves the destination.
    const auto before = g.s->orderCoords;
    g.h.route(GUIID::DIALOG_TAXI_ORDER, R"({"t":1})");
    g.h.settle();
    auto second = g.s->map.lock();
    // The first map is still held here, so its address cannot be reused, and different pointers do
    // mean a new map.
    ASSERT_NE(second, map);
    // frame was measured on the first map, so this tap relies on the second one lying at the same
    // place in the window.
    ASSERT_TRUE(g.h.tapAt({frame.minX() + 30, frame.minY() + 30}));
    // A point is marked before cancelling, so the test shows that a real choice is thrown away,
    // not just that an empty one is ignored.
    ASSERT_TRUE(second->markedPoint.has_value());
    g.scrollMap(*second, true);
    ASSERT_TRUE(g.h.tap(second->cancelButton.get()));
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(g.s->orderCoords, before);
    EXPECT_TRUE(g.sent().empty());
}
