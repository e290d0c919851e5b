/*
 * Drives the driver's order screen with server JSON and button taps, then checks its labels,
 * whether it is open and what it posts. Each test builds a Driver, whose constructor opens the
 * screen; order() routes an order to it, and sent() reads back the posted JSON in posting order.
 * Whole lists of messages are compared, so an extra or repeated message fails a test just as a
 * missing one does. Each scope builds its own Driver, so one case's messages do not count in the
 * next.
 */
#include <gtest/gtest.h>

#include "TaxiTestSupport.h"
#include "app/screens/taxi/OrderProcessingViewController.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

struct Driver : TaxiHarness {
    explicit Driver(const std::string& opening = R"({"o":1,"r":4.75,"n":12,"m":15300})") : TaxiHarness()
    {
        s = open<OrderProcessingViewController>(GUIID::DIALOG_TAXI, opening);
    }
    // distance and cost are pasted in as raw JSON, so "2.5" arrives as a number. comment goes
    // between quotes without escaping, so it must hold no quote or backslash of its own.
    void order(const std::string& comment, const char* distance = "3", const char* cost = "1500")
    {
        h.route(GUIID::DIALOG_TAXI, std::string(R"({"s":"Вокзал","e":"Аэропорт","d":)") + distance +
                                        R"(,"ti":"7 мин","m":)" + cost + R"(,"ty":"Эконом","co":")" + comment + "\"}");
        h.settle();
    }
    Strings sent() const { return jsons(GUIID::DIALOG_TAXI); }
    std::shared_ptr<OrderProcessingViewController> s;
};

}  // namespace

TEST(TaxiDriver, TheDayFiguresShowOnceAndStay)
{
    Driver g;
    ASSERT_NE(g.s, nullptr);
    EXPECT_EQ(g.s->markLabel->currentTitle(), "4.75");
    EXPECT_EQ(g.s->countOrdersLabel->text(), "Выполнено поездок за сегодня: 12");
    EXPECT_EQ(g.s->incomeLabel->text(), "Доход за сегодня: 15300 ₽");
    EXPECT_EQ(g.s->costCountLabel->text(), "");
    EXPECT_FALSE(g.s->chatButton->isEnabled());
    g.order("");
    // Carries the opening's figure keys without "o". The rating and the income must still be the
    // opening's, not 1.
    g.h.route(GUIID::DIALOG_TAXI, R"({"r":1,"n":1,"m":1})");
    EXPECT_EQ(g.s->markLabel->currentTitle(), "4.75");
    EXPECT_EQ(g.s->incomeLabel->text(), "Доход за сегодня: 15300 ₽");
    Driver zero(R"({"o":1,"r":0,"n":0,"m":0})");
    // A whole rating gains one decimal, 0 to "0.0" and 5 to "5.0", while 4.75 above keeps both of
    // its own.
    EXPECT_EQ(zero.s->markLabel->currentTitle(), "0.0");
    Driver five(R"({"o":1,"r":5,"n":0,"m":0})");
    EXPECT_EQ(five.s->markLabel->currentTitle(), "5.0");
    // An opening without its figures still opens, with zeros.
    Driver bad(R"({"o":1,"r":"5"})");
    ASSERT_NE(bad.s, nullptr);
    EXPECT_EQ(bad.s->markLabel->currentTitle(), "0.0");
}

TEST(TaxiDriver, EachOrderReplacesTheLastAndBadOnesAreDropped)
{
    Driver g;
    g.order("", "3", "1500");
    EXPECT_EQ(g.s->firstPointLabel->text(), "Начальная точка: Вокзал");
    EXPECT_EQ(g.s->secondPointLabel->text(), "Конечная точка: Аэропорт");
    EXPECT_EQ(g.s->distanceLabel->text(), "Расстояние между точками: 3.0 км");
    EXPECT_EQ(g.s->timeLabel->text(), "Приблизительное время на поездку: 7 мин");
    EXPECT_EQ(g.s->costCountLabel->text(), "1500 ₽");
    EXPECT_EQ(g.s->typeOrderValue->text(), "Эконом");
    EXPECT_FALSE(g.s->chatButton->isEnabled());
    g.order("Жду у входа", "2.5", "700");
    EXPECT_EQ(g.s->distanceLabel->text(), "Расстояние между точками: 2.5 км");
    EXPECT_TRUE(g.s->chatButton->isEnabled());
    EXPECT_EQ(g.s->comment, "Жду у входа");
    // The chat button follows the latest order: a comment enabled it, and an order without one
    // must disable it again.
    g.order("");
    EXPECT_FALSE(g.s->chatButton->isEnabled());
    // In turn: JSON cut short, no "e", a distance given as a string, a fractional cost. Had one
    // been taken, the cost below would no longer be the last good order's 1500.
    for (const char* bad : {"{", R"({"s":"A","d":1,"ti":"1","m":1,"ty":"x","co":""})",
                            R"({"s":"A","e":"B","d":"1","ti":"1","m":1,"ty":"x","co":""})",
                            R"({"s":"A","e":"B","d":1,"ti":"1","m":1.5,"ty":"x","co":""})"})
        g.h.route(GUIID::DIALOG_TAXI, bad);
    EXPECT_EQ(g.s->costCountLabel->text(), "1500 ₽");
    EXPECT_TRUE(g.sent().empty());
}

TEST(TaxiDriver, ButtonsSendTheirCodesAndAcceptOrCloseEndTheScreen)
{
    {
        Driver g;
        g.order("");
        ASSERT_TRUE(g.h.tap(g.s->nextButton.get()));
        ASSERT_TRUE(g.h.tap(g.s->backButton.get()));
        ASSERT_TRUE(g.h.tapWithinFrame(g.s->takeOrderButton.get()));
        ASSERT_TRUE(g.h.tapWithinFrame(g.s->takeOrderButton.get()));
        g.h.settle();
        // Four taps give three messages: the second accept comes before settle() and must not send
        // again. Codes in "b" are 0 for next, 1 for back and 2 for accept.
        EXPECT_EQ(g.sent(), (Strings{R"({"t":0,"b":0})", R"({"t":0,"b":1})", R"({"t":0,"b":2})"}));
        EXPECT_FALSE(g.isOpen(GUIID::DIALOG_TAXI));
    }
    {
        Driver g;  // accepting before any order
        ASSERT_TRUE(g.h.tap(g.s->takeOrderButton.get()));
        g.h.settle();
        EXPECT_EQ(g.sent(), Strings{R"({"t":0,"b":2})"});
    }
    {
        Driver g;
        ASSERT_TRUE(g.h.tap(g.s->closeButton.get()));
        g.h.settle();
        EXPECT_EQ(g.sent(), Strings{R"({"t":-1})"});
        EXPECT_FALSE(g.isOpen(GUIID::DIALOG_TAXI));
    }
    {
        Driver g;
        // A close ordered by the server ends the screen without a reply, unlike the close button,
        // which posts {"t":-1}.
        g.h.route(GUIID::DIALOG_TAXI, R"({"c":1})");
        g.h.settle();
        EXPECT_FALSE(g.isOpen(GUIID::DIALOG_TAXI));
        EXPECT_TRUE(g.sent().empty());
    }
}

TEST(TaxiDriver, TheCommentOpensOverTheScreenAndKeepsItsText)
{
    Driver g;
    g.order("Первая строка комментария, длинная, чтобы перенестись на несколько строк в панели");
    ASSERT_TRUE(g.h.tap(g.s->chatButton.get()));
    auto view = g.s->commentView;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent(), g.s.get());
    EXPECT_EQ(view->view().frame(), g.s->view().bounds());
    // An order arriving while the panel is open must not swap the text the driver is reading.
    g.order("другой");
    EXPECT_EQ(view->commentLabel->text(),
              "Первая строка комментария, длинная, чтобы перенестись на несколько строк в панели");
    EXPECT_NE(g.h.findText("Комментарий"), nullptr);
    const ui::Rect panel = g.h.frameInWindow(view->panel.get());
    const ui::Rect label = g.h.frameInWindow(view->commentLabel.get());
    // At least 16 points stay free under the text, with half a point allowed for rounding.
    EXPECT_LE(label.maxY(), panel.maxY() - 16 + 0.5);
    EXPECT_GT(label.height(), 25) << "the text wraps";
    // The overlay takes the touches: the accept button under it cannot be reached.
    g.h.tap(g.s->takeOrderButton.get());
    EXPECT_TRUE(g.sent().empty());
    ASSERT_TRUE(g.h.tap(g.h.find("commentCancelButton")));
    EXPECT_EQ(view->parent(), nullptr);
}
