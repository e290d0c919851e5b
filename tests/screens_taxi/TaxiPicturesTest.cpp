// The taxi screens at 1280x720 with realistic fixtures, against their goldens, and the
// order screen's three layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "CaptionSizes.h"
#include "TaxiTestSupport.h"
#include "tests/support/FrameWidths.h"
#include "tests/support/PixelFloor.h"
#include "app/screens/hud/OrderTaxiMapViewController.h"
#include "app/screens/taxi/OrderProcessingViewController.h"
#include "app/screens/taxi/OrderTaxiViewController.h"
#include "app/screens/taxi/RatingTaxiViewController.h"

using GUIID = GUIManager::GUIID;

namespace {

const char kPicturesOpening[] =
    R"({"o":1,"pl":"Кестрел-Вейл","m":2500,"ca":800,"p":[37,52,80,33,48,75,30,45,70],"x":-120,"y":340,"f":1,"s":0})";

struct TaxiPictures : TaxiHarness {
    explicit TaxiPictures(uiharness::WindowPixels pixels = {1280, 720}) : TaxiHarness(pixels) {}
    std::shared_ptr<OrderTaxiViewController> order()
    {
        auto s = open<OrderTaxiViewController>(GUIID::DIALOG_TAXI_ORDER, kPicturesOpening);
        h.route(GUIID::DIALOG_TAXI_ORDER, R"({"t":2,"x":1880,"y":-1160})");
        h.settle();
        h.tap(s->comfortButton.get());
        s->commentTextField->setText("Подъезд 2, без музыки");
        h.settle();
        return s;
    }
    // The driver's screen as the server opens it, with an order of this comment taken.
    std::shared_ptr<OrderProcessingViewController> driverOrder(const std::string& comment)
    {
        auto s = open<OrderProcessingViewController>(GUIID::DIALOG_TAXI, R"({"o":1,"r":4.8,"n":7,"m":6350})");
        if (!s)
            return s;
        h.route(GUIID::DIALOG_TAXI, R"({"s":"ул. Ленина, 12","e":"Аэропорт","d":7.4,"ti":"12 мин","m":540,)"
                                    R"("ty":"Комфорт","co":")" + comment + R"("})");
        h.settle();
        return s;
    }
};

// A pane hides what lies under it: away from its own views (and past its rounded corners) it
// is even dark, no text or button under it reading through.
testing::AssertionResult HidesWhatIsUnder(uiharness::UiHarness& h, const ui::View& pane)
{
    const ui::Rect inner = h.frameInWindow(&pane).insetBy(8, 8);
    std::vector<ui::Rect> own;
    for (const auto& v : pane.subviews())
        own.push_back(h.frameInWindow(v.get()).insetBy(-2, -2));
    int shown = 0, seen = 0;
    const uiharness::Picture picture = h.picture();
    for (double y = inner.minY(); y < inner.maxY(); y += 1)
        for (double x = inner.minX(); x < inner.maxX(); x += 1) {
            if (std::any_of(own.begin(), own.end(), [&](const ui::Rect& r) { return r.contains({x, y}); }))
                continue;
            ++seen;
            const auto p = picture.at(x, y);
            if (std::max({p[0], p[1], p[2]}) > 12)
                ++shown;
        }
    if (seen < 100)
        return testing::AssertionFailure() << "only " << seen << " points of the pane seen";
    if (shown > 0)
        return testing::AssertionFailure() << shown << " of " << seen << " points of the pane show what lies under it";
    return testing::AssertionSuccess();
}

// A card is opaque: white route lines laid under the screen, across the card every eighth
// of its width and height, change none of its pixels away from the views over it.
testing::AssertionResult CoversTheLinesUnderIt(uiharness::UiHarness& h, ui::ViewController& screen,
                                               const ui::View& card)
{
    ui::View* under = screen.view().superview();
    if (under == nullptr)
        return testing::AssertionFailure() << "the screen is not shown";
    const ui::Rect frame = h.frameInWindow(&card);
    const ui::Rect window = h.frameInWindow(under);
    std::vector<ui::Rect> over;
    for (const auto& v : screen.view().subviews())
        if (v.get() != &card && !v->isHidden())
            over.push_back(h.frameInWindow(v.get()).insetBy(-2, -2));
    std::vector<ui::Point> onLines;
    std::vector<std::shared_ptr<ui::View>> lines;
    const ui::Rect inner = frame.insetBy(3, 3);
    const auto free = [&](ui::Point p) {
        return inner.contains(p) &&
               std::none_of(over.begin(), over.end(), [&](const ui::Rect& r) { return r.contains(p); });
    };
    for (int k = 1; k < 8; ++k) {
        const double y = std::round(frame.minY() + frame.height() * k / 8);
        const double x = std::round(frame.minX() + frame.width() * k / 8);
        // In the coordinates of the screen's superview.
        lines.push_back(ui::make<ui::View>(ui::Rect{0, y - 1 - window.minY(), window.width(), 2}));
        lines.push_back(ui::make<ui::View>(ui::Rect{x - 1 - window.minX(), 0, 2, window.height()}));
        for (double t = inner.minX(); t < inner.maxX(); t += 2)
            if (free({t, y}))
                onLines.push_back({t, y});
        for (double t = inner.minY(); t < inner.maxY(); t += 2)
            if (free({x, t}))
                onLines.push_back({x, t});
    }
    if (onLines.size() < 100)
        return testing::AssertionFailure() << "only " << onLines.size() << " points of the lines under the card seen";
    std::vector<std::array<uint8_t, 4>> before;
    const uiharness::Picture clear = h.picture();
    for (const ui::Point& p : onLines)
        before.push_back(clear.at(p.x, p.y));
    for (const auto& line : lines) {
        line->setBackgroundColor(ui::Color::white());
        under->insertSubviewBelow(line, &screen.view());
    }
    int shown = 0;
    std::string first;
    const uiharness::Picture lined = h.picture();
    for (size_t i = 0; i < onLines.size(); ++i) {
        const auto p = lined.at(onLines[i].x, onLines[i].y);
        if (p != before[i] && shown++ == 0)
            first = " (first at " + std::to_string(onLines[i].x) + ", " + std::to_string(onLines[i].y) + ": " +
                    std::to_string(before[i][0]) + " to " + std::to_string(p[0]) + ")";
    }
    for (const auto& line : lines)
        line->removeFromSuperview();
    if (shown > 0)
        return testing::AssertionFailure() << shown << " of " << onLines.size()
                                           << " points of the card show the lines under it" << first;
    return testing::AssertionSuccess();
}

}  // namespace

TEST(TaxiPictures, TheOrderFormSearchAndCarFound)
{
    TaxiPictures g;
    auto s = g.order();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->comfortButton->priceLabel->text(), "130 ₽") << "2.5 units at 52";
    EXPECT_TRUE(g.h.snapshot("taxi_order_form").ok);
    ASSERT_TRUE(g.h.tap(s->orderButton.get()));
    g.h.settle();
    EXPECT_TRUE(g.h.snapshot("taxi_order_searching").ok);
    g.h.route(GUIID::DIALOG_TAXI_ORDER, R"({"t":0,"n":"Артём Волков","nu":"+7 900 555-01-02","a":"Sedan, А123ВС"})");
    g.h.settle();
    EXPECT_TRUE(g.h.snapshot("taxi_order_car_found").ok);
}

// In the smallest window every text of the order (the close and address buttons' titles and
// the marks, the search card's lines, the car-found card's title) is drawn at 8 pixels or
// more, on the form, the search card and the car-found card alike, and each layout, done,
// asks for no other pass.
TEST(TaxiPictures, TheOrderReadsAtTheLeastReadablePixelsIn640x360)
{
    TaxiPictures g({640, 360});
    auto s = g.order();
    ASSERT_NE(s, nullptr);
    auto settled = [&] { return !(s->view().needsLayout() || s->view().needsLayoutBelow()); };
    EXPECT_GE(pixelfloor::ExpectEveryTextAtTheFloor(g.h), 20) << "the form's texts";
    EXPECT_TRUE(settled()) << "the form laid out again";
    ASSERT_TRUE(g.h.tap(s->orderButton.get()));
    g.h.settle();
    EXPECT_GE(pixelfloor::ExpectEveryTextAtTheFloor(g.h), 22) << "and the search card's two lines";
    EXPECT_TRUE(settled()) << "the search card laid out again";
    g.h.route(GUIID::DIALOG_TAXI_ORDER, R"({"t":0,"n":"Артём Волков","nu":"+7 900 555-01-02","a":"Sedan, А123ВС"})");
    g.h.settle();
    EXPECT_GE(pixelfloor::ExpectEveryTextAtTheFloor(g.h), 24) << "and the car-found card's title and three lines";
    EXPECT_TRUE(settled()) << "the car-found card laid out again";
}

// A near-square window is a phone's screen at the app's scale (568 points wide): the order
// form takes the phone layout there and its controls stand apart.
TEST(TaxiPictures, TheOrderFormFitsANearSquareWindow)
{
    TaxiPictures g({700, 620});
    auto s = g.order();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g.h.fitReport("taxi_order_form_700x620"), "");
}

TEST(TaxiPictures, TheDestinationMapWithAMark)
{
    TaxiPictures g;
    auto s = g.order();
    g.h.route(GUIID::DIALOG_TAXI_ORDER, R"({"t":1})");
    g.h.settle();
    auto map = s->map.lock();
    ASSERT_NE(map, nullptr);
    const ui::Size size = map->imageView->bounds().size;
    map->setupMarkAt({size.width * 0.62, size.height * 0.2});
    g.h.settle();
    EXPECT_TRUE(g.h.snapshot("taxi_destination_map").ok);
    // The mark is the close picture, a white cross on a faint disc: white along its
    // diagonals, the map showing through between its arms. A whole-window compare lets a
    // wrong 16-point mark pass, so its pixels are held here, in every window.
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        g.h.resizeWindow(px);
        const ui::Rect mark = g.h.frameInWindow(map->mark.get());
        const double cx = mark.midX(), cy = mark.midY();
        const auto beside = g.h.pixelAt(cx + 12, cy);
        struct Spot {
            double dx, dy;
            bool white;
        };
        const Spot spots[] = {{0, 0, true},    {2, 2, true},    {-2, 2, true},  {2, -2, true}, {-2, -2, true},
                              {2.5, 0, false}, {-2.5, 0, false}, {0, 2.5, false}, {0, -2.5, false}, {5, 0, false},
                              {-5, 0, false},  {0, 5, false},   {0, -5, false}};
        for (const Spot& s : spots) {
            const auto p = g.h.pixelAt(cx + s.dx, cy + s.dy);
            const std::string where = std::to_string(px.width) + "x" + std::to_string(px.height) + " at (" +
                                      std::to_string(s.dx) + ", " + std::to_string(s.dy) + ")";
            if (s.white) {
                EXPECT_GE(std::min({p[0], p[1], p[2]}), 200) << where;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c], beside[c], 40) << where << " channel " << c;
        }
    }
}

TEST(TaxiPictures, TheDriversOrderAndComment)
{
    TaxiPictures g;
    auto s = g.driverOrder("Со мной собака в переноске, возьмите, пожалуйста");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(g.h.snapshot("taxi_driver_order").ok);
    ASSERT_TRUE(g.h.tap(s->chatButton.get()));
    g.h.settle();
    EXPECT_TRUE(g.h.snapshot("taxi_driver_comment").ok);
}

TEST(TaxiPictures, TheRating)
{
    TaxiPictures g;
    auto s = g.open<RatingTaxiViewController>(GUIID::DIALOG_TAXI_RATING, R"({"o":1,"p":[50,100,200]})");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(g.h.tap(s->foufthStarButton.get()));
    ASSERT_TRUE(g.h.tap(s->mediumButton.get()));
    g.h.settle();
    EXPECT_TRUE(g.h.snapshot("taxi_rating").ok);
}

// The order screen picks its layout by size class: 1280x720 pixels is a compact phone
// (693 x 390 points), 900 x 390 points a wide phone, 1024 x 768 points a tablet.
TEST(TaxiLayouts, TheOrderCardFollowsTheSizeClass)
{
    struct Case {
        double w, h;
        OrderTaxiViewController::Layout layout;
        double payInset, cardHeight, nameFont;
    };
    const Case cases[] = {
        {693, 390, OrderTaxiViewController::Layout::Compact, 43.5, 0.915625, 10},
        {900, 390, OrderTaxiViewController::Layout::Wide, 83.5, 0.915625, 10},
        {1024, 768, OrderTaxiViewController::Layout::Tall, 83.5, 0.75, 20},
    };
    for (const Case& c : cases) {
        TaxiHarness g(c.w, c.h);
        auto s = g.open<OrderTaxiViewController>(GUIID::DIALOG_TAXI_ORDER, kPicturesOpening);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->layout, c.layout) << c.w;
        const ui::Rect card = g.h.frameInWindow(s->padView.get());
        EXPECT_NEAR(card.width(), 0.596875 * c.w, 0.5) << c.w;
        EXPECT_NEAR(card.height(), c.cardHeight * c.h, 0.5) << c.w;
        EXPECT_NEAR(card.maxX() - g.h.frameInWindow(s->payView.get()).maxX(), c.payInset, 0.5) << c.w;
        EXPECT_NEAR(card.maxY() - g.h.frameInWindow(s->orderButton.get()).maxY(),
                    c.layout == OrderTaxiViewController::Layout::Tall ? 45 : 25, 0.5)
            << c.w;
        EXPECT_DOUBLE_EQ(s->economButton->nameLabel->font().size, c.nameFont) << c.w;
        // The class row: "Комфорт" in the middle, 18 apart.
        const ui::Rect econom = g.h.frameInWindow(s->economButton.get());
        const ui::Rect comfort = g.h.frameInWindow(s->comfortButton.get());
        EXPECT_NEAR(comfort.midX(), card.midX(), 0.5) << c.w;
        EXPECT_NEAR(comfort.minX() - econom.maxX(), 18, 0.5) << c.w;
        EXPECT_NEAR(econom.midY(), comfort.midY(), 0.5) << c.w;
        // "A" and "B" are circles once shown.
        EXPECT_NEAR(s->pointA->layer().cornerRadius(), s->pointA->bounds().width() / 2, 0.01) << c.w;
    }
}

// Opened on a wide phone, the order card takes its wide layout and fits it there and in the
// 21:9 phone's window.
TEST(TaxiLayouts, TheOrderCardFitsAWidePhone)
{
    TaxiHarness g(900, 390);
    auto s = g.open<OrderTaxiViewController>(GUIID::DIALOG_TAXI_ORDER, kPicturesOpening);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->layout, OrderTaxiViewController::Layout::Wide);
    EXPECT_EQ(g.h.fitReport(), "");
}

// The captions that stand together on the taxi screens read at one size in every window:
// the driver's day figures, the four lines of his order, the two captions beside them
// ("Стоимость заказа:" takes a second line where its column is narrow, its figure below it)
// and the passenger's card of the car found.
TEST(TaxiLayouts, TheCaptionsThatStandTogetherReadAtOneSizeInEveryWindow)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        {
            TaxiPictures g(px);
            auto s = g.driverOrder("");
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(taxifixture::ReadAtOneSize({s->countOrdersLabel.get(), s->incomeLabel.get()}));
            EXPECT_TRUE(taxifixture::ReadAtOneSize({s->costLabel.get(), s->typeOrder.get()}));
            EXPECT_TRUE(taxifixture::ReadAtOneSize(
                {s->firstPointLabel.get(), s->secondPointLabel.get(), s->distanceLabel.get(), s->timeLabel.get()}));
            EXPECT_EQ(taxifixture::DrawnSize(*s->costLabel), s->costLabel->font().size) << "wrapped, not shrunk";
            // The figure stands below the caption's last line.
            EXPECT_GE(g.h.frameInWindow(s->costCountLabel.get()).minY(),
                      g.h.frameInWindow(s->costLabel.get()).minY() + s->costLabel->drawnTextRect().maxY());
        }
        TaxiPictures g(px);
        auto s = g.order();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(g.h.tap(s->orderButton.get()));
        g.h.route(GUIID::DIALOG_TAXI_ORDER, R"({"t":0,"n":"Артём Волков","nu":"+7 900 555-01-02","a":"Sedan, А123ВС"})");
        g.h.settle();
        EXPECT_TRUE(
            taxifixture::ReadAtOneSize({s->nameDriverLabel.get(), s->phoneDriverLabel.get(), s->carDriverLabel.get()}));
    }
}

// The order form's bank card beside the payment switch is drawn in its shape (a card half as
// wide again as it is tall) in every window.
TEST(TaxiLayouts, TheCardPictogramKeepsItsShapeInEveryWindow)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TaxiPictures g(px);
        auto s = g.order();
        ASSERT_NE(s, nullptr);
        const ui::Rect frame = g.h.frameInWindow(s->cardWayImageView.get());
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        const double step = 0.25;
        const uiharness::Picture picture = g.h.picture();
        for (double y = frame.minY() + step / 2; y < frame.maxY(); y += step)
            for (double x = frame.minX() + step / 2; x < frame.maxX(); x += step) {
                const auto p = picture.at(x, y);
                if (p[2] > 80 && p[2] > p[0] + 10) {  // the card's blue-grey
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
            }
        ASSERT_LT(minX, maxX) << "the card is drawn";
        const double shape = (maxX - minX + step) / (maxY - minY + step);
        EXPECT_NEAR(shape, 1.5, 0.2) << "drawn " << maxX - minX + step << " x " << maxY - minY + step << " pt";
    }
}

// The order form's captions that stand side by side read at one size, never below the least
// readable one: the two aggregator marks under their buttons ("Повышенный спрос", "Самый
// быстрый") and the two address lines beside A and B.
TEST(TaxiLayouts, TheOrderFormsSiblingCaptionsReadAtOneSizeInEveryWindow)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TaxiPictures g(px);
        auto s = g.order();
        ASSERT_NE(s, nullptr);
        ASSERT_FALSE(s->mostSpeedLabel->isHidden());
        EXPECT_TRUE(taxifixture::ReadAtOneSize({s->increasedDemandLabel.get(), s->mostSpeedLabel.get()}));
        EXPECT_TRUE(taxifixture::ReadAtOneSize({s->yourAdressLabel.get(), s->orderAdressLabel.get()}));
    }
}

// The driver's comment pane hides the order under it: away from its own title, line, text
// and cross, it is even dark in every window, though "540 ₽", "Комфорт" and "Стоимость
// заказа" stand white under it.
TEST(TaxiLayouts, TheCommentPaneHidesTheTextsUnderIt)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TaxiPictures g(px);
        auto s = g.driverOrder("Со мной собака в переноске");
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(g.h.tap(s->chatButton.get()));
        g.h.settle();
        ASSERT_NE(s->commentView, nullptr);
        ui::View* panel = s->commentView->view().viewWithName("commentPanel");
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(HidesWhatIsUnder(g.h, *panel));
    }
}

// On the car-found card the title "Автомобиль найден" stands clear of its cancel cross, as
// drawn: the cross's first white pixel lies some points past the title's last glyph.
TEST(TaxiLayouts, TheCarFoundTitleStandsClearOfItsCross)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TaxiPictures g(px);
        auto s = g.order();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(g.h.tap(s->orderButton.get()));
        g.h.route(GUIID::DIALOG_TAXI_ORDER, R"({"t":0,"n":"Артём Волков","nu":"+7 900 555-01-02","a":"Sedan, А123ВС"})");
        g.h.settle();
        auto* title = dynamic_cast<ui::Label*>(s->searchView->viewWithName("foundTitleLabel"));
        auto* cross = s->searchView->viewWithName("cancelSearchButton");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(cross, nullptr);
        EXPECT_TRUE(title->textFitsBounds());
        EXPECT_GE(title->effectiveFontSize(), ui::kMinimumReadableFontSize);
        const ui::Rect t = g.h.frameInWindow(title);
        const double textEnd = t.minX() + title->drawnTextRect().maxX();
        const ui::Rect c = g.h.frameInWindow(cross).insetBy(-8, -8);
        const ui::Rect card = g.h.frameInWindow(s->searchView.get());
        double firstWhite = card.maxX();
        const uiharness::Picture picture = g.h.picture();
        for (double y = std::min(c.minY(), t.minY()); y < std::max(c.maxY(), t.maxY()); y += 0.25)
            for (double x = textEnd + 0.25; x < card.maxX(); x += 0.25) {
                const auto p = picture.at(x, y);
                if (std::min({p[0], p[1], p[2]}) > 160) {
                    firstWhite = std::min(firstWhite, x);
                    break;
                }
            }
        EXPECT_LT(firstWhite, card.maxX()) << "the cross is drawn";
        EXPECT_GE(firstWhite - textEnd, 4) << "the title's gap to its cross";
    }
}

// The search card over the order form hides the form's captions and buttons under it.
TEST(TaxiLayouts, TheSearchCardHidesTheFormUnderIt)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TaxiPictures g(px);
        auto s = g.order();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(g.h.tap(s->orderButton.get()));
        g.h.settle();
        ASSERT_NE(s->searchView->superview(), nullptr);
        EXPECT_TRUE(HidesWhatIsUnder(g.h, *s->searchView));
    }
}

// The order card and the driver's card hide the world drawn under the screen in every window.
TEST(TaxiLayouts, TheCardsHideTheLinesUnderThem)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        {
            TaxiPictures g(px);
            auto s = g.order();
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(CoversTheLinesUnderIt(g.h, *s, *s->padView)) << "the order card";
        }
        TaxiPictures g(px);
        auto s = g.driverOrder("");
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(CoversTheLinesUnderIt(g.h, *s, *s->padView)) << "the driver's card";
    }
}

// The order card's red frame and the driver's card's come out one width on every side in
// every window: the card is drawn at the size it is shown, not stretched to it.
TEST(TaxiLayouts, TheCardsFrameIsOneWidthOnEverySide)
{
    const int red[3] = {227, 48, 13};
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        {
            TaxiPictures g(px);
            auto s = g.order();
            ASSERT_NE(s, nullptr);
            const framewidths::Sides sides = framewidths::Measure(g.h, *s->padView, red);
            EXPECT_GE(sides.narrowest(), 1) << "the order card: " << sides.text();
            EXPECT_LE(sides.widest() - sides.narrowest(), 0.25) << "the order card: " << sides.text();
        }
        TaxiPictures g(px);
        auto s = g.driverOrder("");
        ASSERT_NE(s, nullptr);
        const framewidths::Sides sides = framewidths::Measure(g.h, *s->padView, red);
        EXPECT_GE(sides.narrowest(), 1) << "the driver's card: " << sides.text();
        EXPECT_LE(sides.widest() - sides.narrowest(), 0.25) << "the driver's card: " << sides.text();
    }
}

// The address button ("Выбрать", then "Изменить") stands beside the trip's caption, clear of
// the payment panel and its pictures and switch, in every window.
TEST(TaxiLayouts, TheAddressButtonKeepsClearOfThePaymentPanel)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        for (const bool chosen : {false, true}) {
            SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height) + (chosen ? " chosen" : ""));
            TaxiPictures g(px);
            auto s = g.open<OrderTaxiViewController>(GUIID::DIALOG_TAXI_ORDER, kPicturesOpening);
            ASSERT_NE(s, nullptr);
            if (chosen) {
                g.h.route(GUIID::DIALOG_TAXI_ORDER, R"({"t":2,"x":1880,"y":-1160})");
                g.h.settle();
            }
            EXPECT_EQ(s->changeAdressButton->currentTitle(), chosen ? "Изменить" : "Выбрать");
            const ui::Rect button = g.h.frameInWindow(s->changeAdressButton.get());
            ASSERT_FALSE(button.isEmpty());
            for (const ui::View* v : std::initializer_list<const ui::View*>{
                     s->payView.get(), s->moneyWayImageView.get(), s->chooseWaySwitch.get(), s->cardWayImageView.get()})
                EXPECT_FALSE(button.intersects(g.h.frameInWindow(v))) << v->name();
            EXPECT_GE(button.minX(), g.h.frameInWindow(s->orderAdressLabel.get()).maxX()) << "past the trip's caption";
        }
    }
}

// The cash icon stands as far in from the payment panel's left edge as the card icon
// from its right one, in every window.
TEST(TaxiLayouts, ThePaymentIconsStandEquallyFarIn)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TaxiPictures g(px);
        auto s = g.open<OrderTaxiViewController>(GUIID::DIALOG_TAXI_ORDER, kPicturesOpening);
        ASSERT_NE(s, nullptr);
        const ui::Rect panel = g.h.frameInWindow(s->payView.get());
        const ui::Rect cash = g.h.frameInWindow(s->moneyWayImageView.get());
        const ui::Rect card = g.h.frameInWindow(s->cardWayImageView.get());
        const ui::Rect toggle = g.h.frameInWindow(s->chooseWaySwitch.get());
        EXPECT_GT(cash.minX() - panel.minX(), 0) << "flush with the panel's edge";
        EXPECT_NEAR(cash.minX() - panel.minX(), panel.maxX() - card.maxX(), 0.5);
        EXPECT_LE(cash.maxX(), toggle.minX()) << "over the switch";
        EXPECT_LE(toggle.maxX(), card.minX()) << "over the switch";
    }
}

// A long town in the player's address reads whole in every window, as it does in the
// smallest, wrapped or shrunk, never below the least readable size.
TEST(TaxiLayouts, ALongOwnAddressReadsWholeInEveryWindow)
{
    const std::string opening =
        R"({"o":1,"pl":"Aleksandr_Kovalev","m":2500,"ca":800,"p":[37,52,80,33,48,75,30,45,70],)"
        R"("x":-120,"y":340,"f":1,"s":0})";
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TaxiPictures g(px);
        auto s = g.open<OrderTaxiViewController>(GUIID::DIALOG_TAXI_ORDER, opening);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->yourAdressLabel->text(), "Ваш адрес: г. Aleksandr_Kovalev");
        EXPECT_TRUE(s->yourAdressLabel->textFitsBounds()) << "cut";
        EXPECT_GE(taxifixture::DrawnSize(*s->yourAdressLabel), ui::LeastReadableFontSize(s->view()));
        EXPECT_TRUE(taxifixture::ReadAtOneSize({s->yourAdressLabel.get(), s->orderAdressLabel.get()}));
        // Its layout, done, asks for no other pass.
        EXPECT_FALSE(s->view().needsLayout() || s->view().needsLayoutBelow()) << "laid out again";
    }
    // And the whole form with it holds to the fit check.
    TaxiPictures g;
    ASSERT_NE(g.open<OrderTaxiViewController>(GUIID::DIALOG_TAXI_ORDER, opening), nullptr);
    EXPECT_EQ(g.h.fitReport("taxi_order_long_address"), "");
}
