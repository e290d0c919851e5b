// The taxi screens in the whole app, headless, with the game thread running and joined to
// a test server on 127.0.0.1 in this process: the server opens the passenger's order
// screen and its map, the driver's order screen and the rating with its GUI-JSON packets;
// the test plays them on the kit's clock, and the server must receive the app's answers,
// field by field, once, from this client.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/hud/HudScreens.h"
#include "app/screens/hud/OrderTaxiMapViewController.h"
#include "app/screens/taxi/OrderProcessingViewController.h"
#include "app/screens/taxi/OrderTaxiViewController.h"
#include "app/screens/taxi/RatingTaxiViewController.h"
#include "app/screens/taxi/TaxiScreens.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Cp1251.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tests/screens_taxi/CaptionSizes.h"
#include "tests/screens_taxi_concurrency/TaxiWholeApp.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

using namespace wholeapp;

// One world is launched for the whole suite, so the tests share the server and its log of received
// texts. Each test reads the answers of a different dialog id, which keeps the counts passed to
// ServerGot starting from 1 in each.
class ServerDrivesTaxiScreens : public ServerOpensScreens {
protected:
    // The screens are registered before the launch, because the server's map request can arrive as
    // soon as the player has spawned, and by then the router has to know the dialog.
    static void SetUpTestSuite()
    {
        RegisterHudScreens();
        RegisterTaxiScreens();
        // The server's own map request, sent as soon as the player has spawned.
        JoinScriptOptions join;
        join.guiJsonAfterSpawn.emplace_back(static_cast<uint16_t>(GUIManager::rawValue(GUIID::DIALOG_MAP)),
                                            R"({"o":1})");
        LaunchWorld("taxiscreens-test", join);
    }
    static void TearDownTestSuite() { EndWorld(); }
    // Hides the base's Settle, hence the qualified call. The tests run it before they compare the
    // received list, so that an unwanted second answer has time to arrive and break the exact
    // comparison.
    static void Settle() { ServerOpensScreens::Settle(30); }

    // The server's texts for the screen, back in UTF-8.
    Strings ReceivedUtf8(GUIID id) const
    {
        Strings out;
        // A text that does not convert is kept as "?" rather than dropped: the indices stay
        // aligned with the packets, and the comparison fails on it visibly.
        for (const std::string& t : ReceivedTexts(id))
            out.push_back(ui::cp1251::toUtf8(t).value_or("?"));
        return out;
    }
};

}  // namespace

// Follows one order through three answers to the server: the order itself, then two messages with
// t -1. The packets are parsed only at the end, once the list has settled.
TEST_F(ServerDrivesTaxiScreens, APassengerPicksADestinationOnTheMapAClassAndOrders)
{
    auto s = Open<OrderTaxiViewController>(GUIID::DIALOG_TAXI_ORDER, TaxiOrderOpening(), 0.1);
    ASSERT_NE(s, nullptr) << "the server's packet opens the order screen";
    EXPECT_EQ(TaxiScreenFitLines(s->view(), ui::FitIssue::Kind::OutOfShape), "") << "the pictograms keep their shape";
    ASSERT_TRUE(Send(GUIID::DIALOG_TAXI_ORDER, R"({"t":1})"));
    ASSERT_TRUE(FramesUntil([&] { return s->map.lock() != nullptr; })) << "the server's t 1 opens the map";
    // The screen holds its map weakly. This strong reference keeps the controller alive after it
    // closes, since its parent and markedPoint are still read further down.
    auto map = s->map.lock();
    Advance(0.1);
    // Taken while the map is laid out; the same size later turns the marked point into world
    // coordinates for comparison with the order.
    const ui::Size size = map->imageView->bounds().size;
    ASSERT_GT(size.width, 0);
    // Three quarters across should be world x 1500 and the middle 0, as on a picture 6000 units
    // wide centred on 0. A twelfth down is then 3000 - 500 = 2500, with y growing upwards.
    ASSERT_TRUE(TapAt(map->imageView.get(), {size.width * 0.75, size.height / 12}));
    ASSERT_TRUE(map->markedPoint.has_value());
    ui::ScrollView& sv = *map->scrollViewWithMap;
    // The choose button has to be scrolled into view before it can be tapped. The maximum with 0
    // keeps the offset valid when the content is shorter than the view.
    sv.setContentOffset({0, std::max(0.0, sv.contentSize().height - sv.bounds().height())});
    Advance(0.05);
    ASSERT_TRUE(Tap(map->chooseButton.get()));
    Advance(0.05);
    ASSERT_TRUE(s->orderCoords.has_value()) << "the map hands the point back";
    EXPECT_EQ(map->parent(), nullptr);
    ASSERT_TRUE(Tap(s->comfortButton.get()));
    ASSERT_TRUE(Tap(s->commentTextField.get()));
    Type("у шлагбаума🚧");  // pasted: the emoji stays out, the rest goes with the order
    ASSERT_TRUE(Tap(s->orderButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_TAXI_ORDER, 1)) << "the server gets the order";
    EXPECT_NE(Find("searchTitleLabel"), nullptr) << "5000 in cash: searching";

    // The car is found: the screen says so first, then shows the driver.
    ASSERT_TRUE(SendUtf8(GUIID::DIALOG_TAXI_ORDER, R"({"t":0,"n":"Иван","nu":"555-01-02","a":"Sedan"})"));
    // This second answer leaves without any tap, in reply to the found car. The cancel button then
    // sends the same text as the third, so waiting for the count here tells the two apart.
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_TAXI_ORDER, 2));
    ASSERT_TRUE(FramesUntil([&] { return s->nameDriverLabel->text() == "Имя: Иван"; }));
    ASSERT_TRUE(Tap(Find("cancelSearchButton")));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_TAXI_ORDER, 3));
    Settle();
    const Strings got = ReceivedUtf8(GUIID::DIALOG_TAXI_ORDER);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], R"({"t":-1})");
    EXPECT_EQ(got[2], R"({"t":-1})");
    // The order, field by field.
    auto order = codable::Object::parse(got[0]);
    // The starting values are ones the checks below refuse, so a key that is absent from the order
    // cannot pass unnoticed.
    int64_t t = -9, a = -9, p = -9, m = -9, ma = -9;
    double x = 0, y = 0;
    std::string co;
    order.get("t", t);
    order.get("a", a);
    order.get("p", p);
    order.get("m", m);
    order.get("ma", ma);
    order.get("x", x);
    order.get("y", y);
    order.get("co", co);
    const auto [wx, wy] = OrderTaxiMapViewController::worldPoint(*map->markedPoint, size);
    EXPECT_EQ(t, 0);
    // Compared at float precision, unlike the map's own answer in the last test, which has to
    // match as a double.
    EXPECT_FLOAT_EQ(static_cast<float>(x), static_cast<float>(wx));
    EXPECT_FLOAT_EQ(static_cast<float>(y), static_cast<float>(wy));
    EXPECT_NEAR(x, 1500, 15) << "a tap lands within a pixel";
    EXPECT_GT(y, 2000);
    EXPECT_EQ(a, 0) << "Ya.Taxi is chosen on show";
    EXPECT_EQ(p, 1) << "Комфорт";
    EXPECT_EQ(m, 1) << "cash";
    // The distance is measured from the opening's x 0, y 0, in thousands of units, and 52 is the
    // second price in the opening's list, for class 1. For a point at (1500, 2500) that is 2.915 *
    // 52 = 151.6, cut to 151; the tolerance of 1 covers rounding.
    const float distance = std::sqrt(static_cast<float>(x * x + y * y)) / 1000.0f;
    EXPECT_NEAR(static_cast<double>(ma), std::trunc(distance * 52.0f), 1.0);
    EXPECT_EQ(co, "у шлагбаума");
    ASSERT_TRUE(Send(GUIID::DIALOG_TAXI_ORDER, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_TAXI_ORDER) == nullptr; }));
}

// Each order is awaited by its cost text, because a packet shows on the screen only some frames
// after it is sent. Tapping earlier would act on the previous state.
TEST_F(ServerDrivesTaxiScreens, ADriverPagesOrdersAndTakesOne)
{
    auto d = Open<OrderProcessingViewController>(GUIID::DIALOG_TAXI, R"({"o":1,"r":4.5,"n":3,"m":900})", 0.1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->markLabel->currentTitle(), "4.5");
    ASSERT_TRUE(SendUtf8(GUIID::DIALOG_TAXI,
                         R"({"s":"Вокзал","e":"Порт","d":2.5,"ti":"5 мин","m":300,"ty":"Эконом","co":""})"));
    ASSERT_TRUE(FramesUntil([&] { return d->costCountLabel->text() == "300 ₽"; }));
    ASSERT_TRUE(Tap(d->nextButton.get()));
    // The answer to the next button is awaited before the second order goes out, which fixes the
    // order of the two answers compared at the end.
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_TAXI, 1));
    ASSERT_TRUE(SendUtf8(GUIID::DIALOG_TAXI,
                         R"({"s":"ул. Ленина, 12","e":"Аэропорт","d":4,"ti":"9 мин","m":520,"ty":"Комфорт","co":"Быстрее"})"));
    ASSERT_TRUE(FramesUntil([&] { return d->costCountLabel->text() == "520 ₽"; }));
    // The packet's whole number 4 is still shown with one decimal.
    EXPECT_EQ(d->distanceLabel->text(), "Расстояние между точками: 4.0 км");
    EXPECT_TRUE(taxifixture::ReadAtOneSize(
        {d->firstPointLabel.get(), d->secondPointLabel.get(), d->distanceLabel.get(), d->timeLabel.get()}))
        << "the next order's lines";
    EXPECT_TRUE(d->chatButton->isEnabled());
    ASSERT_TRUE(Tap(d->takeOrderButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_TAXI, 2));
    // Taking the order closes the screen without a closing packet from the server.
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_TAXI) == nullptr; }));
    Settle();
    // The button value b is 0 for the next order and 2 for taking it; the exact list also rules
    // out repeats.
    EXPECT_EQ(ReceivedUtf8(GUIID::DIALOG_TAXI), (Strings{R"({"t":0,"b":0})", R"({"t":0,"b":2})"}));
}

// The tip goes back as an index into the opening's p list, not as a sum: the medium button shows
// 100₽ and sends m 1, beside the five stars in r.
TEST_F(ServerDrivesTaxiScreens, TheRideEndsInTheRatingWhichReachesTheServerOnce)
{
    auto r = Open<RatingTaxiViewController>(GUIID::DIALOG_TAXI_RATING, R"({"o":1,"p":[50,100,200]})", 0.1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mediumButton->currentTitle(), "100₽");
    ASSERT_TRUE(Tap(r->fifthStarButton.get()));
    ASSERT_TRUE(Tap(r->mediumButton.get()));
    ASSERT_TRUE(Tap(r->okButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_TAXI_RATING, 1));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_TAXI_RATING) == nullptr; }));
    Settle();
    EXPECT_EQ(ReceivedUtf8(GUIID::DIALOG_TAXI_RATING), Strings{R"({"t":0,"r":5,"m":1})"});
}

// Relies on the request queued in SetUpTestSuite, so no packet is sent here to open the map.
// Opened this way, the map answers the server itself instead of handing its point to an order
// screen.
TEST_F(ServerDrivesTaxiScreens, TheServersMapOpenedAtSpawnSendsTheChosenPointAndCloses)
{
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_MAP) != nullptr; }))
        << "the map the server opened at spawn";
    auto map = std::dynamic_pointer_cast<OrderTaxiMapViewController>(
        GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_MAP)]);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mode, 1);
    Advance(0.1);
    const ui::Size size = map->imageView->bounds().size;
    ASSERT_TRUE(TapAt(map->imageView.get(), {size.width / 2, size.height / 12}));
    ui::ScrollView& sv = *map->scrollViewWithMap;
    sv.setContentOffset({0, std::max(0.0, sv.contentSize().height - sv.bounds().height())});
    Advance(0.05);
    ASSERT_TRUE(Tap(map->chooseButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_MAP, 1));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_MAP) == nullptr; }));
    Settle();
    const Strings got = ReceivedUtf8(GUIID::DIALOG_MAP);
    ASSERT_EQ(got.size(), 1u);
    auto point = codable::Object::parse(got[0]);
    // The map sends t as the string "0", while the order form's t is read as a number.
    std::string t;
    // x starts at 1 because the expected value is about 0: a key left unread would otherwise
    // match.
    double x = 1, y = 0;
    point.get("t", t);
    point.get("x", x);
    point.get("y", y);
    const auto [wx, wy] = OrderTaxiMapViewController::worldPoint(*map->markedPoint, size);
    EXPECT_EQ(t, "0");
    EXPECT_DOUBLE_EQ(x, wx);
    EXPECT_DOUBLE_EQ(y, wy);
    EXPECT_NEAR(x, 0, 15) << "a tap lands within a pixel";
    EXPECT_NEAR(y, 2500, 15);
}
