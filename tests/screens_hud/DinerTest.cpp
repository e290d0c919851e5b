#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "app/screens/hud/DinnerViewController.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/PixelFloor.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

struct Diner : HudHarness {
    explicit Diner(const std::string& opening, double w = 844, double hgt = 390) : HudHarness(w, hgt)
    {
        d = open<DinnerViewController>(GUIID::DIALOG_DINER, opening);
        h.settle();
    }
    Diner(const std::string& opening, uiharness::WindowPixels pixels) : HudHarness(pixels)
    {
        d = open<DinnerViewController>(GUIID::DIALOG_DINER, opening);
        h.settle();
    }
    bool pick(const char* meal) { return h.tap(h.findText(meal)); }
    bool payable() { return d->payButton->isEnabled(); }
    bool isOpen() const { return h.screen(GUIID::DIALOG_DINER) != nullptr; }
    std::shared_ptr<DinnerViewController> d;
};

std::string Total(int roubles) { return "Общая стоимость: " + std::to_string(roubles) + " рублей"; }

}  // namespace

TEST(Diner, OpensWithTheSixMealsNothingChosenAndPayDisabled)
{
    Diner g(R"({"o":1,"m":500})");
    ASSERT_NE(g.d, nullptr);
    EXPECT_TRUE(g.d->dismissTouches);
    EXPECT_EQ(g.d->money, 500);
    const Strings names = {"Хот-дог", "Чебурек", "Пирожок", "Сосиска в тесте", "Кофе", "Чай"};
    const Strings prices = {"Стоимость: 120\u00A0₽", "Стоимость: 230\u00A0₽", "Стоимость: 320\u00A0₽",
                            "Стоимость: 580\u00A0₽", "Стоимость: 80\u00A0₽",  "Стоимость: 30\u00A0₽"};
    const Strings satiety = {"Сытость: 5\u00A0ед.",  "Сытость: 10\u00A0ед.", "Сытость: 15\u00A0ед.",
                             "Сытость: 20\u00A0ед.", "Сытость: 3\u00A0ед.",  "Сытость: 2\u00A0ед."};
    const std::vector<LittleButtonDinner*> grid = {g.d->firstButton.get(), g.d->secondButton.get(),
                                                   g.d->thirdButton.get(), g.d->fouthButton.get(),
                                                   g.d->fifthButton.get(), g.d->sixthButton.get()};
    for (size_t k = 0; k < grid.size(); ++k) {
        EXPECT_EQ(grid[k]->tag(), static_cast<int>(k));
        EXPECT_EQ(grid[k]->nameLabel->text(), names[k]);
        EXPECT_EQ(grid[k]->priceLabel->text(), prices[k]);
        EXPECT_EQ(grid[k]->satietyLabel->text(), satiety[k]);
    }
    // Row one left to right, then row two.
    EXPECT_LT(grid[0]->frame().minX(), grid[1]->frame().minX());
    EXPECT_LT(grid[1]->frame().minX(), grid[2]->frame().minX());
    EXPECT_LT(grid[0]->frame().maxY(), grid[3]->frame().minY());
    EXPECT_EQ(g.d->leftLabel->text(), Total(0));
    EXPECT_FALSE(g.payable());
    EXPECT_FALSE(g.h.tap(g.d->payButton.get()) && !g.h.posts().empty());
    EXPECT_TRUE(g.h.posts().empty());
}

TEST(Diner, TheTotalAndThePayButtonFollowEachChoiceWithinTheMoney)
{
    Diner g(R"({"o":1,"m":500})");
    struct Step {
        const char* meal;
        int total;
        bool payable;
    };
    const Step steps[] = {
        {"Хот-дог", 120, true}, {"Чебурек", 350, true},  {"Пирожок", 670, false},
        {"Хот-дог", 550, false}, {"Пирожок", 230, true}, {"Чебурек", 0, false},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(g.pick(s.meal)) << s.meal;
        EXPECT_EQ(g.d->leftLabel->text(), Total(s.total)) << s.meal;
        EXPECT_EQ(g.payable(), s.payable) << s.meal;
    }
    EXPECT_EQ(g.d->buttonsActive, 0);
    EXPECT_TRUE(g.h.posts().empty()) << "choosing sends nothing";
}

TEST(Diner, PayingSendsTheMaskOfTheChosenMealsOnceAndCloses)
{
    Diner g(R"({"o":1,"m":1000})");
    for (const char* meal : {"Хот-дог", "Кофе", "Чай", "Пирожок", "Пирожок"})
        ASSERT_TRUE(g.pick(meal));
    EXPECT_EQ(g.d->firstButton->layer().borderWidth(), 1);
    EXPECT_EQ(g.d->thirdButton->layer().borderWidth(), 0);
    g.d->payButtonTapped();
    g.d->payButtonTapped();  // a second tap before the router removed the screen
    g.h.settle();
    EXPECT_EQ(g.jsons(GUIID::DIALOG_DINER), Strings{R"({"r":49,"t":1})"});
    EXPECT_FALSE(g.isOpen());
}

TEST(Diner, LeavingSendsTheRefusalEvenWithMealsChosen)
{
    Diner g(R"({"o":1,"m":1000})");
    ASSERT_TRUE(g.pick("Чебурек"));
    ASSERT_TRUE(g.h.tap(g.d->closeButton.get()));
    g.h.settle();
    EXPECT_EQ(g.jsons(GUIID::DIALOG_DINER), Strings{R"({"t":0})"});
    EXPECT_FALSE(g.isOpen());
}

TEST(Diner, TheServerCanOnlyCloseItNotChangeTheMoney)
{
    Diner g(R"({"o":1,"m":100})");
    g.h.route(GUIID::DIALOG_DINER, R"({"m":5000})");
    EXPECT_EQ(g.d->money, 100);
    ASSERT_TRUE(g.pick("Чебурек"));
    EXPECT_FALSE(g.payable());
    g.h.route(GUIID::DIALOG_DINER, R"({"c":1})");
    g.h.settle();
    EXPECT_FALSE(g.isOpen());
    EXPECT_TRUE(g.h.posts().empty());
}

// Untrusted opening messages: the screen still opens, nothing can be paid, leaving works.
TEST(Diner, ABadOpeningMessageLeavesNoMoneyButTheScreenWorks)
{
    for (const char* opening : {R"({"o":1})", R"({"o":1,"m":"500"})", R"({"o":1,"m":1.5})",
                                R"({"o":1,"m":99999999999})", R"({"o":1,"m":null})"}) {
        Diner g(opening);
        ASSERT_NE(g.d, nullptr) << opening;
        EXPECT_EQ(g.d->money, 0) << opening;
        ASSERT_TRUE(g.pick("Чай"));
        EXPECT_FALSE(g.payable()) << opening;
        ASSERT_TRUE(g.h.tap(g.d->closeButton.get()));
        g.h.settle();
        EXPECT_EQ(g.jsons(GUIID::DIALOG_DINER), Strings{R"({"t":0})"}) << opening;
    }
}

TEST(Diner, LayoutFollowsTheVerticalSizeClass)
{
    Diner phone(R"({"o":1,"m":500})", 844, 390);
    EXPECT_NEAR(phone.d->bigView->frame().width(), 844 * 0.75, 0.5);
    EXPECT_NEAR(phone.d->bigView->frame().height(), 390 * 0.65, 0.5);
    EXPECT_EQ(phone.d->leftLabel->font().size, 10);
    Diner tablet(R"({"o":1,"m":500})", 1280, 720);
    EXPECT_NEAR(tablet.d->bigView->frame().width(), 1280 * 0.78646, 0.5);
    EXPECT_NEAR(tablet.d->bigView->frame().height(), 720 * 0.5, 0.5);
    EXPECT_EQ(tablet.d->leftLabel->font().size, 13);
}

TEST(Diner, Snapshot)
{
    Diner g(R"({"o":1,"m":500})", 1280, 720);
    ASSERT_TRUE(g.pick("Хот-дог"));
    ASSERT_TRUE(g.pick("Кофе"));
    g.h.settle();
    EXPECT_TRUE(g.h.snapshot("hud_diner").ok);
}

// In every window the fit check lays the screen out in and a phone's, each meal's name,
// price and satiety stays inside its card, a margin clear of its right edge, at a readable
// size; a figure and its unit ("120 ₽", "5 ед.") stay on one line, and the meal's picture
// is drawn a readable size.
TEST(Diner, TheMealCardsReadInEveryWindow)
{
    std::vector<uiharness::WindowPixels> windows = uiharness::UiHarness::fitWindows();
    windows.push_back({0, 0});  // a phone's 844 x 390 points
    for (const uiharness::WindowPixels& px : windows) {
        const auto g = px.width ? std::make_unique<Diner>(R"({"o":1,"m":500})", px)
                                : std::make_unique<Diner>(R"({"o":1,"m":500})", 844, 390);
        const ui::Rect window = g->h.window().bounds();
        SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
        for (LittleButtonDinner* meal : {g->d->firstButton.get(), g->d->secondButton.get(), g->d->thirdButton.get(),
                                         g->d->fouthButton.get(), g->d->fifthButton.get(), g->d->sixthButton.get()}) {
            ASSERT_NE(meal, nullptr);
            SCOPED_TRACE(meal->nameLabel->text());
            const ui::Rect card = g->h.frameInWindow(meal);
            for (const ui::Label* l : {meal->nameLabel.get(), meal->priceLabel.get(), meal->satietyLabel.get()}) {
                SCOPED_TRACE(l->text());
                EXPECT_GE(l->effectiveFontSize(), ui::LeastReadableFontSize(*l) - 1e-6);
                const ui::Rect text = l->convertRectTo(l->drawnTextRect(), nullptr);
                EXPECT_LE(text.maxX(), g->h.frameInWindow(l).maxX() + 0.5);
                EXPECT_LE(text.maxX(), card.maxX() - 8) << "runs to its card's edge";
                EXPECT_GE(text.minX(), card.minX());
                EXPECT_LE(text.maxY(), card.maxY()) << "runs past its card's bottom";
                for (const std::string& line : l->drawnLines())
                    for (const char* unit : {"₽", "ед."})
                        EXPECT_NE(line.find_first_not_of(" \u00A0"), line.find(unit)) << "a line starts with " << unit;
            }
            const ui::Size image = meal->imgeView->image()->size();
            const ui::Rect frame = g->h.frameInWindow(meal->imgeView.get());
            const double fit = std::min(frame.width() / image.width, frame.height() / image.height);
            EXPECT_GE(std::max(image.width, image.height) * fit, 24) << "its picture is too small to read";
        }
    }
}

// The most money the message carries (a 32-bit amount) with every meal chosen, in a
// phone's window (the cards are lower than a tablet's): every caption reads, whole or
// shrunk no further than the least readable size, in every window the fit check lays the
// screen out in.
TEST(Diner, TheLargestMoneyWithEveryMealFitsEveryWindow)
{
    Diner g(R"({"o":1,"m":)" + longest::kCountText + "}");
    for (const auto& meal : DinnerViewController::meals())
        ASSERT_TRUE(g.pick(meal.name));
    g.h.settle();
    EXPECT_EQ(g.h.fitReport("longest_diner"), "");
}

// In the smallest window, with the most money and every meal chosen, every text of the
// screen (the names at their one size too) is drawn at 8 pixels or more.
TEST(Diner, EveryTextIsDrawnAtTheLeastReadablePixelsIn640x360)
{
    Diner g(R"({"o":1,"m":)" + longest::kCountText + "}", uiharness::WindowPixels{640, 360});
    for (const auto& meal : DinnerViewController::meals())
        ASSERT_TRUE(g.pick(meal.name));
    g.h.settle();
    EXPECT_GE(pixelfloor::ExpectEveryTextAtTheFloor(g.h), 18) << "the six cards' captions";
}

// A name no size fits its card's column at is drawn at the window's least readable size:
// more than 8 points at 640x360 (8 pixels), 8 points where a point is a pixel or more.
TEST(Diner, ANameNoSizeFitsTakesTheWindowsLeastReadableSize)
{
    for (const uiharness::WindowPixels px : {uiharness::WindowPixels{640, 360}, uiharness::WindowPixels{1280, 720}}) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        uiharness::UiHarness h(px);
        auto card = ui::make<LittleButtonDinner>();
        card->setFrame({10, 10, 120, 60});
        card->configure("Сосиска в тесте с горчицей", 120, 5, "");
        card->setLongestName(card->nameLabel->text());
        h.showView(card);
        for (const bool acrossTop : {false, true})
            EXPECT_DOUBLE_EQ(card->fittingNameSize(acrossTop), ui::LeastReadableFontSize(*card)) << acrossTop;
    }
}

// The meals' names are one kind of title: in a phone's window and laid out again in each
// window the fit check takes, one after the other, each is drawn at one size with the
// others, the longest ("Сосиска в тесте") taking a second line rather than a smaller size
// where the card has the height, drawn whole, and the captions under it stay on the card.
TEST(Diner, EveryMealsNameIsDrawnAtOneSize)
{
    Diner g(R"({"o":1,"m":500})", 844, 390);
    std::vector<uiharness::WindowPixels> windows = uiharness::UiHarness::fitWindows();
    windows.insert(windows.begin(), {0, 0});  // the phone's own
    for (const uiharness::WindowPixels& px : windows) {
        if (px.width)
            g.h.resizeWindow(px);
        const ui::Rect window = g.h.window().bounds();
        SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
        const double size = g.d->firstButton->nameLabel->effectiveFontSize();
        for (LittleButtonDinner* meal : {g.d->firstButton.get(), g.d->secondButton.get(), g.d->thirdButton.get(),
                                         g.d->fouthButton.get(), g.d->fifthButton.get(), g.d->sixthButton.get()}) {
            const ui::Label& name = *meal->nameLabel;
            SCOPED_TRACE(name.text());
            EXPECT_NEAR(name.effectiveFontSize(), size, 0.01) << "a name shrinks alone";
            std::string whole;
            for (std::string line : name.drawnLines())
                whole += (whole.empty() ? "" : " ") + line.erase(line.find_last_not_of(' ') + 1);
            EXPECT_EQ(whole, name.text()) << "drawn cut or broken inside a word";
            const ui::Label& last = *meal->satietyLabel;
            EXPECT_LE(last.convertRectTo(last.drawnTextRect(), nullptr).maxY(), g.h.frameInWindow(meal).maxY())
                << "the satiety runs past its card's bottom";
        }
    }
}
