#include <gtest/gtest.h>

#include "JobDialogTestSupport.h"
#include "app/screens/jobs/FuelFillViewController.h"
#include "app/shell/ui/LittleButton.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/PixelFloor.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

const char* kOpening = R"({"o":1,"m":60,"ma":[50,55,60,70,45,99],"h":"Выберите топливо"})";

struct FuelScreen : JobDialog {
    explicit FuelScreen(const char* opening = kOpening)
    {
        s = open<FuelFillViewController>(GUIID::DIALOG_FUELFILL, opening);
        h.settle();
    }
    void choose(int kind) { EXPECT_TRUE(h.tap(h.find("fuel" + std::to_string(kind)))); }
    // The player lets go of the thumb at the value.
    void release(double litres)
    {
        s->valueSlider->setValue(litres);
        s->valueSlider->sendActions(ui::kValueChanged);
        h.settle();
    }
    void expectOneMessage(const char* json)
    {
        ASSERT_EQ(jsons(), Strings{json});
        EXPECT_EQ(posts[0].guiId, 2);
        EXPECT_TRUE(posts[0].screenOpen) << "sent before the screen closes";
        h.settle();
        EXPECT_EQ(h.screen(GUIID::DIALOG_FUELFILL), nullptr);
    }
    bool chosen(int kind) { return s->fuelButtons()[kind]->layer().borderColor() == ui::Color::rgb(226, 49, 12); }
    std::shared_ptr<FuelFillViewController> s;
};

}  // namespace

TEST(FuelScreen, OpensAtTheMostLitresOfTheFirstKindAndPaysForThem)
{
    FuelScreen g;
    ASSERT_NE(g.s, nullptr);
    EXPECT_TRUE(g.s->dismissTouches);
    EXPECT_EQ(g.s->helpLabel->text(), "Выберите топливо");
    EXPECT_TRUE(g.chosen(0));
    for (int k = 1; k < 5; ++k)
        EXPECT_FALSE(g.chosen(k)) << k;
    EXPECT_EQ(g.s->valueSlider->value(), 60);
    EXPECT_EQ(g.s->valueSlider->minimumValue(), 1);
    EXPECT_EQ(g.s->leftLabel->text(), "60 л");
    EXPECT_EQ(g.s->rightLabel->text(), "3000 ₽");
    EXPECT_TRUE(g.s->payButton->isEnabled());
    const Strings names = {"АИ-92", "АИ-95", "АИ-98", "АИ-100", "ДТ"};
    const Strings priceLines = {"50 р/литр", "55 р/литр", "60 р/литр", "70 р/литр", "45 р/литр"};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(g.s->fuelButtons()[k]->nameLabel->text(), names[k]);
        EXPECT_EQ(g.s->fuelButtons()[k]->priceLabel->text(), priceLines[k]);
    }
    EXPECT_EQ(g.s->size, 0);
    EXPECT_TRUE(g.h.snapshot("jobs_fuel").ok);
    ASSERT_TRUE(g.h.tap(g.s->payButton.get()));
    g.expectOneMessage(R"({"t":0,"v":60,"f":0})");
}

TEST(FuelScreen, TheSliderAndTheKindSetTheAmountAndTheTotal)
{
    {
        FuelScreen g;
        g.release(37.9);
        EXPECT_EQ(g.s->leftLabel->text(), "37 л");
        EXPECT_EQ(g.s->rightLabel->text(), std::to_string(37 * 50) + " ₽");
        g.s->chooseFuel(*g.s->fouthButton);
        EXPECT_TRUE(g.chosen(3));
        EXPECT_FALSE(g.chosen(0));
        EXPECT_FALSE(g.s->payButton->isEnabled()) << "until the posted refresh runs";
        EXPECT_EQ(g.s->leftLabel->text(), "0 л");
        g.h.settle();
        EXPECT_EQ(g.s->valueSlider->value(), 60) << "a new kind brings back the most litres";
        EXPECT_EQ(g.s->rightLabel->text(), "4200 ₽");
        EXPECT_TRUE(g.s->payButton->isEnabled());
        g.release(1);
        EXPECT_EQ(g.s->rightLabel->text(), "70 ₽");
        g.h.route(GUIID::DIALOG_FUELFILL, R"({"m":5,"ma":[1,1,1,1,1],"h":"x"})");
        EXPECT_EQ(g.s->rightLabel->text(), "70 ₽") << "later messages change nothing";
        ASSERT_TRUE(g.h.tap(g.s->payButton.get()));
        g.expectOneMessage(R"({"t":0,"v":1,"f":3})");
    }
    {
        FuelScreen g;
        g.choose(4);
        g.h.settle();
        g.release(12.5);
        ASSERT_TRUE(g.h.tap(g.s->closeButton.get()));
        g.expectOneMessage(R"({"t":1,"v":0,"f":0})");
    }
}

TEST(FuelScreen, OpeningsThatCannotBeSoldFromMakeNoScreen)
{
    const Strings refused = {
        R"({"o":1,"ma":[1,2,3,4,5],"h":"x"})",          R"({"o":1,"m":60,"h":"x"})",
        R"({"o":1,"m":60,"ma":[1,2,3,4,5]})",           R"({"o":1,"m":"60","ma":[1,2,3,4,5],"h":"x"})",
        R"({"o":1,"m":60,"ma":[1,2,3,4],"h":"x"})",     R"({"o":1,"m":0,"ma":[1,2,3,4,5],"h":"x"})",
        R"({"o":1,"m":-3,"ma":[1,2,3,4,5],"h":"x"})",   R"({"o":1,"m":4294967296,"ma":[1,2,3,4,5],"h":"x"})",
        R"({"o":1,"m":60,"ma":[1,2,3,4,9999999999],"h":"x"})",
        R"({"o":1,"m":60,"ma":[1,2,-3,4,5],"h":"x"})",
    };
    for (const auto& j : refused) {
        FuelScreen g(j.c_str());
        EXPECT_EQ(g.s, nullptr) << j;
        EXPECT_TRUE(g.posts.empty()) << j;
    }
}

TEST(FuelScreen, ASecondTapBeforeTheScreenIsGoneSendsNothing)
{
    FuelScreen g;
    ASSERT_TRUE(g.h.tap(g.s->payButton.get()));
    g.s->closeOrBuyButtonTapped(*g.s->closeButton);  // the router removes the screen later
    g.expectOneMessage(R"({"t":0,"v":60,"f":0})");
}

TEST(FuelScreen, TheRoutersCloseKeySendsNothing)
{
    FuelScreen g;
    g.h.route(GUIID::DIALOG_FUELFILL, R"({"c":1})");
    g.h.settle();
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_FUELFILL), nullptr);
    EXPECT_TRUE(g.posts.empty());
}

// The five grade names share one size, as do the five prices, each fitting its label;
// a short name is no larger than a long one and keeps above its price.
TEST(FuelScreen, GradeCaptionsShareOneSizeAndKeepClearOfTheirPrices)
{
    for (const ui::Size window : {ui::Size{844, 390}, ui::Size{844, 600}, ui::Size{1000, 390}}) {
        SCOPED_TRACE(std::to_string(int(window.width)) + " x " + std::to_string(int(window.height)));
        JobDialog d(window.width, window.height);
        auto s = d.open<FuelFillViewController>(GUIID::DIALOG_FUELFILL, R"({"o":1,"m":60,"ma":[50,55,60,70,1450],"h":"Топливо"})");
        d.h.settle();
        ASSERT_NE(s, nullptr);
        const double nameSize = s->fuelButtons()[0]->nameLabel->effectiveFontSize();
        const double priceSize = s->fuelButtons()[0]->priceLabel->effectiveFontSize();
        for (LittleButton* b : s->fuelButtons()) {
            SCOPED_TRACE(b->nameLabel->text());
            EXPECT_NEAR(b->nameLabel->effectiveFontSize(), nameSize, 0.01);
            EXPECT_NEAR(b->priceLabel->effectiveFontSize(), priceSize, 0.01);
            // The name's drawn line ends above the price's.
            const ui::Rect name = d.h.frameInWindow(b->nameLabel.get()), price = d.h.frameInWindow(b->priceLabel.get());
            const double nameLine = b->nameLabel->font().withSize(nameSize).lineHeight();
            const double priceLine = b->priceLabel->font().withSize(priceSize).lineHeight();
            EXPECT_LE(nameLine, name.height() + 0.5);
            EXPECT_LE(name.midY() + nameLine / 2, price.midY() - priceLine / 2 + 0.5);
        }
    }
}

TEST(FuelScreen, TheLayoutFollowsTheSizeClasses)
{
    struct Case {
        double width, height;
        int size;
    };
    for (const Case& c : {Case{844, 390, 0}, Case{1000, 390, 1}, Case{1024, 768, 2}}) {
        JobDialog d(c.width, c.height);
        auto s = d.open<FuelFillViewController>(GUIID::DIALOG_FUELFILL, kOpening);
        d.h.settle();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->size, c.size) << c.width << " x " << c.height;
        ui::Rect panel = s->bigView->frame();
        EXPECT_NEAR(panel.height(), c.height * (c.size == 0 ? 0.649 : 0.5), 1);
        EXPECT_NEAR(s->thirdButton->frame().midX(), panel.width() / 2, 1);
        for (ui::View* v : std::initializer_list<ui::View*>{s->leftLabel.get(), s->rightLabel.get(), s->valueSlider.get(),
                                                          s->payButton.get()}) {
            ui::Rect f = v->frame();
            EXPECT_TRUE(f.x() >= 0 && f.maxX() <= panel.width() && f.y() >= 0 && f.maxY() <= panel.height() + 1)
                << v->name() << " inside the panel at size " << c.size;
        }
        if (c.size == 2) {
            EXPECT_TRUE(d.h.snapshot("jobs_fuel_regular").ok);
        }
    }
}

// The largest amounts the message carries: 32-bit prices, and the most litres the player's
// 32-bit money buys at the least price (the server sends no more litres than the money
// pays for), with a help line of a long sentence. Every text reads, whole or wrapped at a
// readable size, in every window the fit check lays the screen out in.
TEST(FuelScreen, TheLargestAmountsFitEveryWindow)
{
    const std::string n = longest::kCountText;
    // The help line has no length limit: a sentence, which takes two lines where one cannot
    // hold it.
    const std::string help = "Выберите вид топлива и количество литров для заправки";
    struct Opening {
        const char* what;
        std::string litres, price;
    };
    for (const Opening& o : {Opening{"the largest prices", "1", n}, Opening{"the most litres", n, "1"}}) {
        SCOPED_TRACE(o.what);
        const std::string json = R"({"o":1,"m":)" + o.litres + R"(,"ma":[)" + o.price + "," + o.price + "," + o.price +
                                 "," + o.price + "," + o.price + R"(],"h":")" + help + "\"}";
        FuelScreen g(json.c_str());
        ASSERT_NE(g.s, nullptr);
        g.h.advance(0.5);
        EXPECT_EQ(g.h.fitReport("longest_fuel"), "");
    }
}

// In the smallest window the grades' names and prices share a size no smaller than 8
// pixels, with the largest prices and litres too.
TEST(FuelScreen, EveryTextIsDrawnAtTheLeastReadablePixelsIn640x360)
{
    const std::string n = longest::kCountText;
    for (const std::string& json :
         {std::string(kOpening),
          R"({"o":1,"m":1,"ma":[)" + n + "," + n + "," + n + "," + n + "," + n + R"(],"h":"Выберите топливо"})",
          R"({"o":1,"m":)" + n + R"(,"ma":[1,1,1,1,1],"h":"Выберите топливо"})"}) {
        SCOPED_TRACE(json);
        FuelScreen g(json.c_str());
        ASSERT_NE(g.s, nullptr);
        g.h.resizeWindow({640, 360});
        g.h.advance(0.5);
        EXPECT_GE(pixelfloor::ExpectEveryTextAtTheFloor(g.h), 10) << "the five grades' names and prices";
    }
}

// Opened on a wide phone, the fuel screen takes its wide layout and fits it there and in the
// 21:9 phone's window.
TEST(FuelScreen, FitsAWidePhone)
{
    JobDialog d(1000, 390);
    auto s = d.open<FuelFillViewController>(GUIID::DIALOG_FUELFILL, kOpening);
    d.h.settle();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size, 1);
    EXPECT_EQ(d.h.fitReport(), "");
}

// In the 21:9 phone's window (2520x1080 pixels, the wide layout) every price line is drawn
// inside its button with room under it: the button's bottom 3 points hold none of its white.
TEST(FuelScreen, ThePriceLinesStandInsideTheirButtonsOnA21By9Phone)
{
    JobDialog d(1000, 390);
    auto s = d.open<FuelFillViewController>(GUIID::DIALOG_FUELFILL, kOpening);
    d.h.settle();
    ASSERT_NE(s, nullptr);
    d.h.resizeWindow({2520, 1080});
    d.h.advance(0.5);
    ASSERT_EQ(s->size, 1);
    ui::Window& w = d.h.window();
    w.render();
    const double scale = w.scale();
    auto whiteIn = [&](const ui::Rect& r) {
        int white = 0;
        for (int y = int(std::ceil(r.y() * scale)); y < int(r.maxY() * scale); ++y)
            for (int x = int(std::ceil(r.x() * scale)); x < int(r.maxX() * scale); ++x) {
                const uint8_t* p = w.pixels() + (size_t(y) * size_t(w.pixelWidth()) + size_t(x)) * 4;
                white += p[0] > 160 && p[1] > 160 && p[2] > 160;
            }
        return white;
    };
    for (LittleButton* b : s->fuelButtons()) {
        SCOPED_TRACE(b->priceLabel->text());
        const ui::Rect f = d.h.frameInWindow(b);
        // Within the button's corners (7 points).
        const ui::Rect inside{f.x() + 7, f.y(), f.width() - 14, f.height()};
        EXPECT_GT(whiteIn(inside), 0) << "the button's texts are drawn";
        EXPECT_EQ(whiteIn({inside.x(), f.maxY() - 3, inside.width(), 3}), 0) << "its price runs onto its bottom edge";
    }
}
