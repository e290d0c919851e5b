/*
 * Plays the number-plate screen from both sides: tests tap, type and route server messages, then
 * compare what is shown with the posts JobDialog recorded. In the usual run the player chooses a
 * country, which is posted and builds an input that stays hidden until a plate message arrives;
 * prices and notices may come as well, and paying or leaving posts the outcome. The t key is
 * numbered separately in each direction, so the same number in a routed message and in a post does
 * not mean the same thing.
 */
#include <gtest/gtest.h>

#include "JobDialogTestSupport.h"
#include "app/screens/jobs/ViewController1.h"
#include "tests/support/LongestServerTexts.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

struct PlateScreen : JobDialog {
    // The mode becomes t of the opening message: with 0 the server offers a plate that cannot be
    // edited, with 1 the player types one. A failed opening is reported with EXPECT because
    // gtest's ASSERT macros cannot be used in a constructor.
    explicit PlateScreen(int mode)
    {
        s = open<ViewController1>(GUIID::DIALOG_PLATES, R"({"o":1,"t":)" + std::to_string(mode) + "}");
        EXPECT_NE(s, nullptr);
    }
    void choose(int country) { EXPECT_TRUE(h.tap(h.find("countryButton" + std::to_string(country)))); }
    // Taps on every call, so empty keys just move the focus into the field.
    void type(ui::TextField& field, const std::string& keys)
    {
        EXPECT_TRUE(h.tap(&field));
        for (char k : keys)
            h.typeText(std::string(1, k));
    }
    bool shown(const std::shared_ptr<ui::View>& v) { return h.isVisible(v.get()); }
    // Counts the places where the current highlight hangs among the country buttons' sublayers.
    // The comparison is by identity, so other layers there, such as gradients, do not add to it.
    int highlights()
    {
        int n = 0;
        for (auto& b : s->countryButtons)
            for (auto& layer : b->layer().sublayers())
                n += layer.get() == s->activeButton.get();
        return n;
    }
    std::shared_ptr<ViewController1> s;
};

}  // namespace

TEST(PlateScreen, AnOfferedPlateIsShownPricedPaidForAndLeft)
{
    PlateScreen g(0);
    EXPECT_TRUE(g.s->dismissTouches);
    EXPECT_TRUE(g.shown(g.s->emptyNumber));
    EXPECT_FALSE(g.shown(g.s->payButton));
    g.choose(0);
    EXPECT_EQ(g.jsons(), Strings{R"({"t":1,"c":0})"});
    EXPECT_EQ(g.s->message->text(), ViewController1::kReadyText);
    EXPECT_EQ(g.s->labelForMask->text(), "C065MK 777");
    EXPECT_FALSE(g.shown(g.s->numberView)) << "hidden until the server's plate arrives";
    EXPECT_TRUE(g.shown(g.s->repeatButton) && g.shown(g.s->costOfNumber) && g.shown(g.s->payButton));

    // Here p is the price of the plate and pr the price of changing it; in the plate message that
    // follows, p is the plate's text and r its region.
    g.h.route(GUIID::DIALOG_PLATES, R"({"t":0,"p":1500,"pr":300})");
    EXPECT_EQ(g.s->costOfNumber->text(), "Стоимость номерных знаков...............................1500₽");
    EXPECT_EQ(g.s->costOfChanging->text(), "Стоимость изменения номерных знаков............300₽");
    g.h.route(GUIID::DIALOG_PLATES, R"({"t":2,"p":"a123bc","r":"77","s":0})");
    EXPECT_TRUE(g.shown(g.s->numberView));
    EXPECT_EQ(g.s->activeNumber->numberTextField->text(), "A123BC");
    EXPECT_EQ(g.s->activeNumber->regionTextField->text(), "77");
    // Passes if the tap finds no target or if it lands without starting an edit.
    EXPECT_FALSE(g.h.tap(g.s->activeNumber->numberTextField.get()) &&
                 g.s->activeNumber->numberTextField->isEditing())
        << "offered plates cannot be edited";
    EXPECT_TRUE(g.h.snapshot("jobs_plates_offered").ok);

    // A notice replaces the status line with the text in h and leaves the rest of the screen in
    // use.
    g.h.route(GUIID::DIALOG_PLATES, R"({"t":1,"h":"Недостаточно средств"})");
    EXPECT_EQ(g.s->message->text(), "Недостаточно средств");
    ASSERT_TRUE(g.h.tap(g.s->repeatButton.get()));
    ASSERT_TRUE(g.h.tap(g.s->payButton.get()));
    g.h.settle();
    EXPECT_NE(g.h.screen(GUIID::DIALOG_PLATES), nullptr) << "paying and asking again keep the screen";
    // A second tap before the router removes the screen on the next frame sends nothing.
    ASSERT_TRUE(g.h.tapWithinFrame(g.s->exitButton.get()));
    ASSERT_TRUE(g.h.tapWithinFrame(g.s->exitButton.get()));
    // In order: the country, a request for another plate, the payment, the exit. The payment
    // carries a123bc although the field shows A123BC: Russian letters travel in lower case, while
    // the Ukrainian plates in the tests below go out in capitals.
    EXPECT_EQ(g.jsons(), (Strings{R"({"t":1,"c":0})", R"({"t":2})", R"({"t":3,"p":"a123bc","r":"77"})", R"({"t":0})"}));
    // JobDialog looked the screen up in the router at the moment of the post, so this proves the
    // order of the two events and not just that both happened.
    EXPECT_TRUE(g.posts.back().screenOpen) << "the exit leaves before the screen closes";
    g.h.settle();
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_PLATES), nullptr);
    for (const auto& p : g.posts)
        EXPECT_EQ(p.guiId, 1);
}

TEST(PlateScreen, ATypedPlateIsCheckedAsTypedAndSentEvenWhenMalformed)
{
    {
        PlateScreen g(1);
        g.choose(1);
        // An empty plate counts as malformed, so the warning stands before a key is pressed.
        EXPECT_EQ(g.s->message->text(), ViewController1::kFormatErrorText);
        EXPECT_FALSE(g.shown(g.s->repeatButton) || g.shown(g.s->costOfNumber) || g.shown(g.s->costOfChanging));
        // Settle before measuring, since hiding the neighbours of the pay button changes where it
        // belongs.
        g.h.settle();
        EXPECT_NEAR(g.s->payButton->frame().midX(), g.s->numberView->frame().midX(), 1)
            << "alone, the pay button stands in the middle";
        // A typed plate needs the server's plate message too: its empty texts uncover the fields.
        g.h.route(GUIID::DIALOG_PLATES, R"({"t":2,"p":"","r":"","s":1})");
        g.type(*g.s->activeNumber->numberTextField, "aa 1234 bb");
        EXPECT_EQ(g.s->message->text(), ViewController1::kReadyText) << "one field sets both checks";
        EXPECT_TRUE(g.h.snapshot("jobs_plates_typed").ok);
        ASSERT_TRUE(g.h.tap(g.s->payButton.get()));
        EXPECT_EQ(g.jsons().back(), R"({"t":3,"p":"AA 1234 BB","r":""})");
    }
    {
        PlateScreen g(1);
        g.choose(0);
        g.h.route(GUIID::DIALOG_PLATES, R"({"t":2,"p":"","r":"","s":0})");
        g.type(*g.s->activeNumber->numberTextField, "a123bc");
        EXPECT_EQ(g.s->message->text(), ViewController1::kFormatErrorText) << "the region is still unchecked";
        g.type(*g.s->activeNumber->regionTextField, "77");
        EXPECT_EQ(g.s->message->text(), ViewController1::kReadyText);
        ASSERT_TRUE(g.h.tap(g.s->payButton.get()));
        // The empty keys only tap. Focus goes back from the region to the number, so the six
        // deletions hit A123BC and leave 77 standing.
        g.type(*g.s->activeNumber->numberTextField, "");
        g.h.deleteBackward(6);
        g.type(*g.s->activeNumber->numberTextField, "x9");
        EXPECT_EQ(g.s->message->text(), ViewController1::kFormatErrorText);
        // The warning does not block the payment: x9 is sent, with the region kept from before.
        ASSERT_TRUE(g.h.tap(g.s->payButton.get()));
        EXPECT_EQ(g.jsons(), (Strings{R"({"t":1,"c":0})", R"({"t":3,"p":"a123bc","r":"77"})", R"({"t":3,"p":"x9","r":"77"})"}));
    }
}

TEST(PlateScreen, LaterMessagesThatDoNotFitChangeNothing)
{
    PlateScreen g(0);
    g.h.route(GUIID::DIALOG_PLATES, R"({"t":2,"p":"b777oo","r":"99","s":0})");
    EXPECT_TRUE(g.shown(g.s->emptyNumber)) << "a plate before any country changes nothing on screen";
    // The plate is stored all the same, in the server's own spelling.
    ASSERT_TRUE(g.s->numberModel);
    EXPECT_EQ(g.s->numberModel->p, "b777oo");

    g.choose(0);
    g.h.route(GUIID::DIALOG_PLATES, R"({"t":0,"p":100,"pr":50})");
    // In turn: an unknown t, a missing pr, a price given as text, a notice without h, a plate
    // without s, no t at all, an array, and no JSON. Accepting one would disturb the 100, the
    // status line or the hidden plate checked in the loop.
    const Strings junk = {R"({"t":5,"p":1,"pr":2})", R"({"t":0,"p":1})", R"({"t":0,"p":"1","pr":2})", R"({"t":1})",
                          R"({"t":2,"p":"A","r":"1"})", R"({"p":1})", "[1,2]", "not json"};
    for (const auto& j : junk) {
        g.h.route(GUIID::DIALOG_PLATES, j);
        EXPECT_EQ(g.s->costOfNumber->text(), "Стоимость номерных знаков...............................100₽") << j;
        EXPECT_EQ(g.s->message->text(), ViewController1::kReadyText) << j;
        // This also shows that the plate routed before the choice did not surface with the new
        // input.
        EXPECT_FALSE(g.shown(g.s->numberView)) << j;
    }
    // A plate of another country fills only what that country has.
    g.h.route(GUIID::DIALOG_PLATES, R"({"t":2,"p":"ab1234cd","r":"99","s":1})");
    // Eight characters stand where typing stops at six, because the server's text is not held to
    // the keystroke filter. The region 99 is dropped, as s names Ukraine, which has none.
    EXPECT_EQ(g.s->activeNumber->numberTextField->text(), "AB1234CD");
    EXPECT_EQ(g.s->activeNumber->regionTextField->text(), "");
    // There is no country 7, so the earlier text stays.
    g.h.route(GUIID::DIALOG_PLATES, R"({"t":2,"p":"x","r":"1","s":7})");
    EXPECT_EQ(g.s->activeNumber->numberTextField->text(), "AB1234CD");
    g.choose(1);
    // The reverse case: a Russian plate on the Ukrainian input loses its region, having no field
    // to go into.
    g.h.route(GUIID::DIALOG_PLATES, R"({"t":2,"p":"ab","r":"99","s":0})");
    EXPECT_EQ(g.s->activeNumber->numberTextField->text(), "AB");
    EXPECT_EQ(g.s->activeNumber->regionTextField, nullptr);
    // The two posts are the two country choices; none of the server's messages drew an answer.
    EXPECT_EQ(g.posts.size(), 2u);
    EXPECT_TRUE(g.h.tap(g.s->payButton.get()));
    EXPECT_EQ(g.jsons().back(), R"({"t":3,"p":"AB","r":""})");
}

TEST(PlateScreen, ChoosingAgainRebuildsTheInputWithOneHighlight)
{
    PlateScreen g(1);
    g.choose(3);
    g.h.route(GUIID::DIALOG_PLATES, R"({"t":2,"p":"123abc","r":"02","s":3})");
    // Kept to prove that choosing the same country builds a new input instead of clearing the old
    // one.
    auto first = g.s->activeNumber;
    EXPECT_EQ(g.s->labelForMask->text(), "000AAA 00");
    g.choose(3);
    EXPECT_NE(g.s->activeNumber, first);
    EXPECT_EQ(g.s->activeNumber->numberTextField->text(), "");
    EXPECT_FALSE(g.shown(g.s->numberView));
    EXPECT_EQ(g.jsons(), (Strings{R"({"t":1,"c":3})", R"({"t":1,"c":3})"}));
    EXPECT_EQ(g.highlights(), 1);
    g.choose(2);
    EXPECT_EQ(g.highlights(), 1);
    // The highlight has to move to the chosen button, not merely stay single.
    EXPECT_EQ(g.s->activeButton->superlayer(), &g.s->countryButtons[2]->layer());
    // A second subview would mean that the replaced input was left in place beside the new one.
    EXPECT_EQ(g.s->numberView->subviews().size(), 1u);
}

TEST(PlateScreen, ChoosingAnotherCountryWhileTypingDropsTheOldField)
{
    PlateScreen g(1);
    g.choose(0);
    g.h.route(GUIID::DIALOG_PLATES, R"({"t":2,"p":"","r":"","s":0})");
    g.type(*g.s->activeNumber->regionTextField, "7");
    // Without a field in use, the null check after the next choice would prove nothing.
    ASSERT_NE(g.s->activeField, nullptr);
    g.choose(2);
    // The field belonged to the input just replaced, so a pointer kept here could outlive it.
    // Closing the keyboard must then cope with null.
    EXPECT_EQ(g.s->activeField, nullptr);
    g.s->closeKeyboard();  // a tap outside the fields
    g.h.route(GUIID::DIALOG_PLATES, R"({"t":2,"p":"","r":"","s":2})");
    g.type(*g.s->activeNumber->numberTextField, "1");
    EXPECT_EQ(g.s->activeField, g.s->activeNumber->numberTextField.get());
    g.s->closeKeyboard();
    EXPECT_FALSE(g.s->activeNumber->numberTextField->isEditing());
}

TEST(PlateScreen, TheRoutersCloseKeySendsNothing)
{
    PlateScreen g(0);
    g.choose(0);
    g.h.route(GUIID::DIALOG_PLATES, R"({"c":1})");
    g.h.settle();
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_PLATES), nullptr);
    // The single post is the country; leaving by the exit button would have added a t of 0.
    EXPECT_EQ(g.posts.size(), 1u);
}

// 32-bit prices and, for each country, the longest plate its fields hold, of its widest
// characters, as the server sends it: every text reads in every window the fit check lays
// the screen out in.
TEST(PlateScreen, TheLargestPricesAndLongestPlatesFitEveryWindow)
{
    // Spliced into the price message without quotes, because a price given as text is refused, as
    // the junk list above shows.
    const std::string n = longest::kCountText;
    struct Plate {
        std::string number, region;
    };
    // Indexed by country and filled to the typing limits: 6 and 3 characters, 10, 9, then 6 and 2.
    const Plate plates[] = {{"M888MM", "888"}, {"MM 8888 MM", ""}, {"8888 MM-8", ""}, {"888MMM", "88"}};
    for (int country = 0; country < 4; ++country) {
        SCOPED_TRACE(country);
        PlateScreen g(0);
        g.choose(country);
        g.h.route(GUIID::DIALOG_PLATES, R"({"t":0,"p":)" + n + R"(,"pr":)" + n + "}");
        g.h.route(GUIID::DIALOG_PLATES, R"({"t":2,"p":")" + plates[country].number + R"(","r":")" +
                                            plates[country].region + R"(","s":)" + std::to_string(country) + "}");
        g.h.advance(0.5);
        EXPECT_EQ(g.h.fitReport("longest_plates"), "");
    }
}

// The window changes size (the fit check lays every screen out so): the gradients made
// when the screen appeared fill their views at the new size, as gradients made there would.
TEST(PlateScreen, TheGradientsFollowTheirViewsWhenTheWindowChangesSize)
{
    PlateScreen g(0);
    g.choose(0);
    g.h.advance(0.3);
    // These are references to the live views, while the rectangles below are copies, so the old
    // sizes are still there to compare after the resize.
    ui::View& title = *g.s->screenTitleLeft;
    ui::View& border = *g.s->countryButtonsBorders[0];
    const ui::Rect titleBefore = g.h.frameInWindow(&title), borderBefore = g.h.frameInWindow(&border);

    g.h.resizeWindow(uiharness::WindowPixels{800, 600});
    g.h.advance(0.3);
    const ui::Rect titleNow = g.h.frameInWindow(&title), borderNow = g.h.frameInWindow(&border);
    // These two guard the rest: if the sizes had barely changed, a gradient that followed its view
    // could not be told from one that stayed behind.
    ASSERT_LT(titleNow.width(), titleBefore.width() - 50) << "the title is narrower at the new size";
    ASSERT_GT(borderNow.height(), borderBefore.height() + 10) << "the country buttons are taller";
    std::vector<ui::View*> shaded = {&title, g.s->exitButtonBorder.get(), g.s->payButton.get(), g.s->line.get(),
                                     g.s->repeatButton.get(), g.s->countryButtons[0].get()};
    for (auto& b : g.s->countryButtonsBorders)
        shaded.push_back(b.get());
    for (ui::View* v : shaded) {
        SCOPED_TRACE(v->name());
        int gradients = 0;
        // The layer's frame is compared with the view's bounds because a sublayer is placed in its
        // view's own coordinates. Expecting exactly one gradient also catches a resize that lays a
        // new one over the old.
        for (auto& layer : v->layer().sublayers())
            if (dynamic_cast<ui::GradientLayer*>(layer.get())) {
                ++gradients;
                EXPECT_EQ(layer->frame(), v->bounds());
            }
        EXPECT_EQ(gradients, 1);
    }
    // Drawn there: the panel's colour just past the narrower title, the gradient's red in
    // the taller border's lower edge.
    g.h.window().setNeedsFullRedraw();
    // A gradient left at the old width would be more than 50 points wider than the title now is,
    // so it would still cover this point 20 past the edge.
    const auto past = g.h.pixelAt(titleNow.maxX() + 20, titleNow.midY());
    EXPECT_LT(std::max({past[0], past[1], past[2]}), 40) << int(past[0]) << "," << int(past[1]) << "," << int(past[2]);
    // One point above the lower edge. The border grew by more than 10 points, so a gradient of the
    // old height would end before it and leave no red here.
    const auto edge = g.h.pixelAt(borderNow.midX(), borderNow.maxY() - 1);
    EXPECT_GT(edge[0], 180) << int(edge[0]) << "," << int(edge[1]) << "," << int(edge[2]);
    EXPECT_LT(edge[1], 90);
    EXPECT_LT(edge[2], 40);
}
