// The ready-colour screen: the car's current colour and opacity, the preview of every
// tapped colour and slider move, what a purchase hands the card, the check marks after
// a purchase or a reset, the switch back, closing, and its look at 1280x720.
#include <gtest/gtest.h>

#include "app/screens/tuning/ColourScreenKit.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/PopUpViewController2.h"
#include "app/screens/tuning/ReadyColorTuningViewController.h"
#include "tests/screens_tuning/TuningScreenFixture.h"

using namespace tuning;
using tuningtest::Strings;
using tuningtest::TuningWorld;

namespace {

// Rows are tapped by index in this list. Row 0 carries a # that the car's colour lacks, row 4
// matches the tints' 101010, and row 6 has only five digits, so it cannot be previewed.
const std::vector<std::string> kPalette{"#FF0000", "00FF00", "#0000FF", "FFFFFF", "101010", "E2310C", "12345"};
// Body, rims, front and rear tints (opacity first), headlights (red and blue exchanged),
// glows under, right and left.
const ColorsArrayTun kCarColours{20, {"FF0000", "0000FF", "80101010", "FF202020", "FF332211", "FF00AA00", "FF0000AA",
                                      "FFAA0000"}};

// Counts the calls, so a test can tell one request to close from none or from two.
struct Closer : CloseReadyVCToMenu {
    void close() override { ++closes; }
    int closes = 0;
};

struct ReadyWorld : TuningWorld {
    ReadyWorld() = default;
    explicit ReadyWorld(uiharness::WindowPixels p) : TuningWorld(p) {}
    // Builds the model and fills the screen's public fields before its view is first asked for
    // here, then attaches it the way an opener would. The selector picks the painted part, and
    // with it the entry of kCarColours the screen starts from.
    std::shared_ptr<ReadyColorTuningViewController> open(int64_t selector, std::vector<std::string> palette = kPalette)
    {
        auto car = std::make_shared<TuningModel>();
        car->j_ = 1234567;
        car->m_ = 560000;
        car->n_ = "Седан";
        auto screen = std::make_shared<ReadyColorTuningViewController>(selector, std::move(palette));
        screen->colorsClient = kCarColours;
        screen->data = car;
        screen->delegateCloseToMenu = closer;
        host->addChild(screen);
        screen->view().setFrame(host->view().bounds());
        // The host's own views are hidden before the screen's view joins them, so only the new one
        // shows. SwitchingBackAndClosing relies on this when it expects the panel to be visible
        // again.
        for (const auto& v : host->view().subviews())
            v->setHidden(true);
        host->view().addSubview(screen->viewRef());
        screen->didMoveToParent(host.get());
        h.advance(0.2);
        // Drops whatever was sent while the screen opened, so that sent() holds only what the test
        // itself causes.
        h.clearPosts();
        return screen;
    }
    void select(ReadyColorTuningViewController& s, int row)
    {
        s.collectionView->tapItem({0, row});
        h.advance(0.1);
    }
    // Finds the first child of type T whose view still has a superview, or null. The superview
    // check matters because a controller can stay a child after its view is taken away, as the
    // switch back shows.
    template <class T>
    T* child(ui::ViewController& of)
    {
        for (const auto& c : of.children())
            if (auto* made = dynamic_cast<T*>(c.get()); made && made->view().superview())
                return made;
        return nullptr;
    }
    std::shared_ptr<Closer> closer = std::make_shared<Closer>();
};

}  // namespace

TEST(TuningColourTexts, ClientColoursOpacityAndTexts)
{
    // A text longer than six characters loses its first two, whatever they are: 80112233 becomes
    // 112233, but #112233 loses "#1" and becomes 12233. Six characters or fewer stay as they are.
    EXPECT_EQ(NormalisedClientColours({"80112233", "112233", "#112233", "12345"}),
              (std::vector<std::string>{"112233", "112233", "12233", "12345"}));
    struct Case {
        int64_t selector;
        std::optional<std::string> expected;
    };
    // Selectors are not indexes into the array: 1 and 32 both read the rims, and 13 reads the
    // entry before the one 12 reads. Headlights are stored as FF332211 and come out as 112233 once
    // red and blue are exchanged. Selector 48 has no colour here.
    const Case cases[] = {{0, "FF0000"}, {1, "0000FF"},  {32, "0000FF"}, {3, "101010"},       {4, "202020"},
                          {10, "112233"}, {11, "00AA00"}, {13, "0000AA"}, {12, "AA0000"}, {48, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ClientColourText(kCarColours.a, c.selector), c.expected) << c.selector;
    // The front tint is the third entry, so a list of one gives no value instead of reading past
    // its end.
    EXPECT_EQ(ClientColourText({"FF0000"}, 3), std::nullopt);
    // The argument is transparency in percent and the result is opacity in hex, so the scale runs
    // backwards: 0 gives FF and 100 gives 00. At 50, half of 255 is 127.5, taken up to 128, which
    // is 80.
    EXPECT_EQ(OpacityDigits(0), "FF");
    EXPECT_EQ(OpacityDigits(50), "80");
    EXPECT_EQ(OpacityDigits(100), "00");
    // The way back: 80 is 128 of 255, about 50% opaque, so 50% transparent. Six digits carry no
    // opacity and count as opaque, while text that is no hex number gives no value.
    EXPECT_EQ(ClientTransparency("80101010"), 50);
    EXPECT_EQ(ClientTransparency("101010"), 0);
    EXPECT_EQ(ClientTransparency("xyz"), std::nullopt);
    EXPECT_EQ(ColourText(ui::Color::rgb(226, 49, 12)), "E2310C");
    // What paints the part again as reported: the reply's number, opacity first.
    const Case painted[] = {{0, "FFFF0000"}, {3, "80101010"}, {10, "FF112233"}, {48, std::nullopt}};
    for (const auto& c : painted)
        EXPECT_EQ(PaintedColourText(kCarColours.a, c.selector), c.expected) << c.selector;
    // The text is read as a number and padded again. FF becomes 0000FF with full opacity in front,
    // while the seven digits of 1FF0000 are padded to eight, so the leading 1 is taken as the
    // opacity 01.
    EXPECT_EQ(PaintedColourText({"FF"}, 0), "FF0000FF") << "the reply drops leading zeros";
    EXPECT_EQ(PaintedColourText({"1FF0000"}, 0), "01FF0000");
    EXPECT_EQ(PaintedColourText({"xyz"}, 0), std::nullopt);
    EXPECT_EQ(PaintedColourText({"FF0000"}, 3), std::nullopt);
}

TEST(TuningReadyColours, StartsFromTheCarsColourAndMarksIt)
{
    ReadyWorld w;
    auto screen = w.open(0);
    EXPECT_EQ(screen->sendColor, "FF0000");
    EXPECT_TRUE(screen->viewWithOpacity->isHidden());
    // A hundredth of the car's 1234567, with the fraction dropped, is 12345, and 10000 more makes
    // 22345.
    EXPECT_EQ(screen->price, 22345);
    EXPECT_EQ(screen->costLabel->text(), "22345 ₽");
    EXPECT_EQ(screen->moneyLabel->text(), "560 000");
    auto* red = dynamic_cast<CollectionViewCellColor*>(screen->collectionView->cellForItem({0, 0}));
    auto* green = dynamic_cast<CollectionViewCellColor*>(screen->collectionView->cellForItem({0, 1}));
    ASSERT_TRUE(red && green);
    // The mark lands on row 0 although the palette writes #FF0000 and the car FF0000, so the
    // comparison must not depend on the #.
    EXPECT_FALSE(red->checkbox->isHidden());
    EXPECT_TRUE(green->checkbox->isHidden());
    EXPECT_TRUE(screen->buyView->isHidden());
}

TEST(TuningReadyColours, TappedColoursPreviewOpaqueAndBuyingHandsTheCardFF)
{
    ReadyWorld w;
    auto screen = w.open(1);
    w.select(*screen, 2);
    w.select(*screen, 6);  // no colour: nothing previewed
    // One message for two taps. The colour is the one the rims already have, yet it is still
    // previewed and still brings up the buy button.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":23,"co":"FF0000FF"})"}));
    EXPECT_FALSE(screen->buyView->isHidden());
    w.h.clearPosts();
    w.tap(screen->buyView.get());
    auto* card = w.child<PopUpViewController>(*screen);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->sendColor, "FF0000FF");
    EXPECT_EQ(card->opacity, "FF");
    EXPECT_EQ(card->selectorId, 1);
    w.tap(card->fixButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":1,"d":"FF0000FF","m":1})", R"({"t":19})"}));
    // The way back to stock appears as soon as the purchase is sent, before any answer has come.
    EXPECT_FALSE(screen->viewWithStock->isHidden());
}

TEST(TuningReadyColours, TintsCarryTheirOpacity)
{
    ReadyWorld w;
    auto screen = w.open(3);
    EXPECT_FALSE(screen->viewWithOpacity->isHidden());
    EXPECT_FALSE(screen->viewWithStock->isHidden());
    EXPECT_EQ(screen->slider->value(), 50);
    // Bought without a slider move: the car's own opacity goes with the colour.
    w.select(*screen, 4);
    w.tap(screen->buyView.get());
    auto* card = w.child<PopUpViewController>(*screen);
    ASSERT_NE(card, nullptr);
    // Row 4 gives 101010 and the car's front tint gives the 80 in front of it.
    EXPECT_EQ(card->sendColor, "80101010");
    EXPECT_EQ(card->opacity, "80");
    w.tap(card->closeButton.get());
    w.h.clearPosts();
    // At 99.9 the label drops the fraction and shows 99%, while the opacity, 0.1% of 255, comes to
    // 00.
    screen->slider->setValue(99.9);
    screen->sliderAction();
    EXPECT_EQ(screen->percentLabel->text(), "99%");
    w.select(*screen, 0);
    screen->slider->setValue(0);
    screen->sliderAction();
    // The middle message is the tap on row 0. It goes out opaque although the slider still stands
    // at 99.9; the slider's value enters the preview only when the slider itself moves.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":23,"co":"00101010"})", R"({"t":23,"co":"FFFF0000"})",
                                 R"({"t":23,"co":"FFFF0000"})"}));
}

TEST(TuningReadyColours, CheckMarksFollowPurchaseAndReset)
{
    ReadyWorld w;
    auto screen = w.open(0);
    w.select(*screen, 3);
    // Called directly, in place of going through the card, to test the marks alone.
    screen->didBuy();
    auto check = [&](int row) {
        return !dynamic_cast<CollectionViewCellColor*>(screen->collectionView->cellForItem({0, row}))
                    ->checkbox->isHidden();
    };
    EXPECT_TRUE(check(3));
    EXPECT_FALSE(check(0));
    w.tap(screen->viewWithStock.get());
    auto* stock = w.child<PopUpViewController2>(*screen);
    ASSERT_NE(stock, nullptr);
    w.h.clearPosts();
    w.tap(stock->fixButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":5,"m":0,"mt":-1})"}));
    EXPECT_FALSE(check(3));
    EXPECT_TRUE(screen->viewWithStock->isHidden());
}

TEST(TuningReadyColours, ARefusedPurchaseShowsThePaidColourAgainOnTheScreenAndTheCar)
{
    // The transparency is a slider move made before buying, or none. An empty percent means the
    // part has no opacity label to check.
    struct Case {
        int64_t selector;
        int row;
        std::optional<double> transparency;
        bool bought;
        Strings sentAfter;
        int checkedRow;
        std::string percent;
    };
    const Case cases[] = {
        {0, 3, std::nullopt, false, {R"({"t":23,"co":"FFFF0000"})", R"({"t":19})"}, 0, ""},
        {0, 3, std::nullopt, true, {}, 3, ""},
        {3, 0, 0.0, false, {R"({"t":23,"co":"80101010"})", R"({"t":19})"}, 4, "50%"},
    };
    for (const auto& c : cases) {
        ReadyWorld w;
        auto screen = w.open(c.selector);
        // A body colour starts without the stock button and a tint starts with it. A refusal has
        // to return to that starting state, so it is noted before anything is tapped.
        const bool stockAtFirst = !screen->viewWithStock->isHidden();
        w.select(*screen, c.row);
        if (c.transparency) {
            screen->slider->setValue(*c.transparency);
            screen->sliderAction();
        }
        w.tap(screen->buyView.get());
        auto* card = w.child<PopUpViewController>(*screen);
        ASSERT_NE(card, nullptr);
        w.tap(card->fixButton.get());
        EXPECT_FALSE(screen->viewWithStock->isHidden()) << "shown bought when sent";
        // The preview and the purchase have been sent by now; sentAfter lists only what the answer
        // itself brings about.
        w.h.clearPosts();
        screen->didAnswerBuy(c.bought);
        EXPECT_EQ(w.sent(), c.sentAfter) << c.selector << " " << c.bought;
        // Hidden again only when the purchase was refused and the button was hidden at first: the
        // refused body colour hides it, the refused tint keeps it.
        EXPECT_EQ(screen->viewWithStock->isHidden(), !c.bought && !stockAtFirst) << c.selector;
        for (int row : {0, 3, 4}) {
            auto* cell = dynamic_cast<CollectionViewCellColor*>(screen->collectionView->cellForItem({0, row}));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->checkbox->isHidden(), row != c.checkedRow) << c.selector << " row " << row;
        }
        if (!c.percent.empty()) {
            EXPECT_EQ(screen->percentLabel->text(), c.percent);
        }
    }
}

TEST(TuningReadyColours, SwitchingBackAndClosing)
{
    {
        ReadyWorld w;
        auto screen = w.open(0);
        w.h.tap(screen->labelsForSwitch.front().get());
        EXPECT_EQ(screen->view().superview(), nullptr);
        EXPECT_FALSE(w.host->panel->isHidden());
        EXPECT_TRUE(w.sent().empty());
        // Switching back takes away only the view. The controller stays a child of the host, and
        // nothing is sent.
        EXPECT_EQ(screen->parent(), w.host.get());
    }
    {
        ReadyWorld w;
        auto screen = w.open(0);
        w.tap(screen->backView.get());
        EXPECT_EQ(w.closer->closes, 1);
        EXPECT_EQ(w.sent(), (Strings{R"({"t":18})"}));
        EXPECT_EQ(screen->view().superview(), nullptr);
    }
    {
        ReadyWorld w;
        auto screen = w.open(0);
        w.h.tap(screen->exitView.get());
        // Leaving through the exit sends one message more than going back: 18 first, then 0.
        EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":0})"}));
    }
}

TEST(TuningReadyColours, AnEmptyPaletteShowsNoCells)
{
    ReadyWorld w;
    auto screen = w.open(0, {});
    EXPECT_EQ(screen->collectionView->numberOfItems(0), 0);
    EXPECT_TRUE(screen->buyView->isHidden());
}

TEST(TuningReadyColours, LooksAt1280x720)
{
    ReadyWorld w(uiharness::WindowPixels{1280, 720});
    auto screen = w.open(3);
    // A colour is tapped so that the picture also contains the buy button, which stays hidden
    // until a preview.
    w.select(*screen, 5);
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_ready_colours").ok);
}
