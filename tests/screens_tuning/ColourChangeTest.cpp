// The colour change screen: the starting colour, the picker's previews, the tints'
// transparency, confirm and buy, the ready colours and back, closing, and its look at
// 1280x720.
#include <gtest/gtest.h>

#include "app/screens/tuning/ChangeColorViewController.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/PopUpViewController2.h"
#include "app/screens/tuning/ReadyColorTuningViewController.h"
#include "app/screens/tuning/ReviewViewController.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/UserDefaults.h"
#include "tests/screens_tuning/TuningScreenFixture.h"

using namespace tuning;
using tuningtest::Strings;
using tuningtest::TuningWorld;

namespace {

// Selectors 0, 1, 3, 4 and 10 read the first five entries in that order. The entries differ in
// form on purpose: eight digits with alpha, six without, a half-transparent one (80), and a fourth
// with just five digits.
const ColorsArrayTun kReply{20, {"FF123456", "0000FF", "80101010", "12345", "FF332211", "FF00AA00", "FF0000AA",
                                 "FFAA0000"}};

struct ColourWorld : TuningWorld {
    ColourWorld() = default;
    explicit ColourWorld(uiharness::WindowPixels p) : TuningWorld(p) {}
    // Passing std::nullopt stands for a car whose colours never arrived. The car's numbers are
    // fixed, so the price and the money label can be compared with literals. Messages posted while
    // opening are dropped before the screen is returned.
    std::shared_ptr<ChangeColorViewController> open(int64_t selector, std::optional<ColorsArrayTun> reply = kReply)
    {
        auto car = std::make_shared<TuningModel>();
        car->j_ = 1234567;
        car->m_ = 560000;
        car->n_ = "Седан";
        auto screen = ShowColourChange(*host, selector, car, std::move(reply), "Цвет кузова");
        h.advance(0.2);
        h.clearPosts();
        return screen;
    }
    template <class T>
    T* child(ui::ViewController& of)
    {
        // A closed screen can remain among its parent's children, so the type alone is not enough;
        // the view must still have a superview to count as shown.
        for (const auto& c : of.children())
            if (auto* made = dynamic_cast<T*>(c.get()); made && made->view().superview())
                return made;
        return nullptr;
    }
};

}  // namespace

TEST(TuningColourChange, StartsFromTheCarsColourOrWhite)
{
    struct Case {
        int64_t selector;
        const char* colour;
    };
    // The alpha digits are cut off: 80101010 starts as 101010. The five-digit entry for selector 4
    // falls back to white, as does selector 48, which has no colour in the reply. For selector 10
    // the entry FF332211 comes out as 112233, with its first and last colour bytes swapped.
    const Case cases[] = {{0, "123456"}, {1, "0000FF"}, {3, "101010"}, {4, "FFFFFF"}, {10, "112233"}, {48, "FFFFFF"}};
    for (const auto& c : cases) {
        ColourWorld w;
        auto screen = w.open(c.selector);
        EXPECT_EQ(screen->sendColor, c.colour) << c.selector;
        EXPECT_EQ(screen->colorView->backgroundColor(), UIColor::fromHex(c.colour)) << c.selector;
        // Showing the starting colour must not preview it: the car already wears it.
        EXPECT_TRUE(w.sent().empty()) << c.selector;
    }
    ColourWorld w;
    // With no reply the colour is white, while the price, the money and the title are still filled
    // in, so none of them may depend on the colour list.
    auto none = w.open(0, std::nullopt);
    EXPECT_EQ(none->sendColor, "FFFFFF");
    EXPECT_EQ(none->price, 22345);
    EXPECT_EQ(none->moneyLabel->text(), "560 000");
    EXPECT_EQ(none->titleChange->text(), "Цвет кузова");
}

TEST(TuningColourChange, WheelAndStripPreviewOpaqueColours)
{
    ColourWorld w;
    auto screen = w.open(0);
    auto& picker = *screen->colorPicker;
    // Hue 0 at saturation 1 is pure red, scaled by the brightness kept from the start. The largest
    // byte of 123456 is 0x56, hence 560000.
    picker.wheelDidPick(0, 1);
    // Half brightness is 0.5 * 255 = 127.5, rounded up to 128, which is 0x80. Hue and saturation
    // stay as the wheel left them.
    picker.stripDidPick(0.5);
    // The starting colour 123456 keeps its brightness (0x56) until the strip moves.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":23,"co":"FF560000"})", R"({"t":23,"co":"FF800000"})"}));
    // A touch on the wheel's rim at its right picks red at full saturation.
    const auto hsv = picker.colorWheel->pick({picker.colorWheel->bounds().maxX(), picker.colorWheel->bounds().midY()});
    EXPECT_NEAR(hsv.hue, 0, 1e-9);
    EXPECT_NEAR(hsv.saturation, 1, 1e-9);
}

TEST(TuningColourChange, TintsStartAtTheCarsTransparencyAndPreviewIt)
{
    ColourWorld w;
    auto screen = w.open(3);
    // The paid tint's alpha is 0x80, or 128 of 255, about 50% opaque, so the slider starts at 50%
    // transparent.
    EXPECT_EQ(screen->slider->value(), 50);
    EXPECT_EQ(screen->percentLabel->text(), "50%");
    // Setting the value sends nothing by itself, so the test calls the action. The slider counts
    // transparency, the opposite of alpha: 0 gives alpha FF and 100 gives 00.
    screen->slider->setValue(0);
    screen->sliderAction();
    screen->slider->setValue(100);
    screen->sliderAction();
    EXPECT_EQ(w.sent(), (Strings{R"({"t":23,"co":"FF101010"})", R"({"t":23,"co":"00101010"})"}));
}

TEST(TuningColourChange, ConfirmThenBuy)
{
    struct Case {
        int64_t selector;
        double transparency;
        const char* colour;
        const char* opacity;
    };
    // Selector 0 is plain paint, so the slider's 40 is ignored and the alpha stays FF. Selector 4
    // is a tint: 50% transparent leaves 0.5 * 255 = 127.5, rounded to 0x80, in front of the white
    // it started from.
    const Case cases[] = {{0, 40, "FF123456", "FF"}, {4, 50, "80FFFFFF", "80"}};
    for (const auto& c : cases) {
        ColourWorld w;
        auto screen = w.open(c.selector);
        screen->slider->setValue(c.transparency);
        // The first step opens no card: it swaps the picker and the install button for the buy
        // button. The slider labels stay visible for the tint alone.
        w.tap(screen->installView.get());
        EXPECT_TRUE(screen->colorPicker->isHidden()) << c.selector;
        EXPECT_TRUE(screen->installView->isHidden()) << c.selector;
        EXPECT_FALSE(screen->orangeView->isHidden()) << c.selector;
        EXPECT_EQ(screen->viewWithSliderLabels->isHidden(), c.selector != 4) << c.selector;
        // Clears what choosing a colour posted, so the list compared below holds the purchase
        // alone.
        w.h.clearPosts();
        w.tap(screen->orangeView.get());
        auto* card = w.child<PopUpViewController>(*screen);
        ASSERT_NE(card, nullptr) << c.selector;
        // The card carries the full eight digits, alpha first, and it is this string that goes out
        // as "d", with the selector as "m".
        EXPECT_EQ(card->sendColor, c.colour) << c.selector;
        EXPECT_EQ(card->opacity, c.opacity) << c.selector;
        EXPECT_EQ(card->cost, std::to_string(screen->price)) << c.selector;
        w.tap(card->fixButton.get());
        EXPECT_EQ(w.sent(), (Strings{std::string(R"({"t":1,"d":")") + c.colour + R"(","m":)" +
                                         std::to_string(c.selector) + "}",
                                     R"({"t":19})"}))
            << c.selector;
    }
}

TEST(TuningColourChange, ARefusedPurchasePaintsTheCarAndTheSwatchWithThePaidColourAgain)
{
    struct Case {
        int64_t selector;
        bool bought, closedFirst;
        Strings sentAfter;
        const char* paid;  // the swatch and picker after the answer; none: as they were
    };
    // A refusal previews the paid colour again and then sends 19. For selector 4 the five-digit
    // entry is padded to 012345 and sent opaque, although the same entry made the screen start
    // from white. An accepted purchase, or an answer arriving after the close, sends nothing and
    // leaves the colours alone.
    const Case cases[] = {
        {0, false, false, {R"({"t":23,"co":"FF123456"})", R"({"t":19})"}, "123456"},
        {4, false, false, {R"({"t":23,"co":"FF012345"})", R"({"t":19})"}, "012345"},
        {0, true, false, {}, nullptr},
        {0, false, true, {}, nullptr},  // closed: the car keeps its look, one log line
    };
    for (const auto& c : cases) {
        ColourWorld w;
        auto screen = w.open(c.selector);
        // Moves the swatch away from the starting colour, so a repaint with the paid one can be
        // told from no change at all.
        screen->colorPicker->wheelDidPick(0, 1);
        w.tap(screen->installView.get());
        w.tap(screen->orangeView.get());
        auto* card = w.child<PopUpViewController>(*screen);
        ASSERT_NE(card, nullptr);
        w.tap(card->fixButton.get());
        if (c.closedFirst)
            screen->close();
        // Taken after the optional close and just before the answer, so that where no repaint is
        // expected the comparison sees changes made by the answer alone.
        const auto swatch = screen->colorView->backgroundColor();
        const auto picked = screen->colorPicker->color;
        w.h.clearPosts();
        // Calls the screen directly in place of the game's answer to the purchase.
        screen->didAnswerBuy(c.bought);
        EXPECT_EQ(w.sent(), c.sentAfter) << c.selector << " " << c.bought;
        EXPECT_EQ(screen->colorView->backgroundColor(), c.paid ? UIColor::fromHex(c.paid) : swatch) << c.selector;
        EXPECT_EQ(screen->colorPicker->color, c.paid ? UIColor::fromHex(c.paid) : picked) << c.selector;
        if (c.selector == 4) {
            EXPECT_EQ(screen->percentLabel->text(), "0%") << "the paid tint is opaque";
        }
    }
}

TEST(TuningColourChange, ReadyColoursOpenOverItAndTheirCloseClosesBoth)
{
    ColourWorld w;
    // The chooser's panel is hidden by hand before opening, so finding it visible at the end
    // proves that the close brought it back.
    w.host->panel->setHidden(true);
    auto screen = w.open(0);
    w.h.tap(screen->readyLabel.get());
    w.h.advance(0.1);
    ASSERT_TRUE(screen->readyVC);
    EXPECT_TRUE(screen->titleChange->isHidden());
    // The ready colours start from the colour chosen on this screen, without alpha digits.
    EXPECT_EQ(screen->readyVC->sendColor, "123456");
    w.tap(screen->readyVC->backView.get());
    // One tap on the back control closes the ready colours and the colour screen beneath them, and
    // 18 goes out twice.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":18})"}));
    EXPECT_EQ(screen->view().superview(), nullptr);
    EXPECT_FALSE(w.host->panel->isHidden());
}

TEST(TuningColourChange, StockReviewAndExit)
{
    {
        ColourWorld w;
        auto screen = w.open(10);
        w.tap(screen->stockView.get());
        auto* stock = w.child<PopUpViewController2>(*screen);
        ASSERT_NE(stock, nullptr);
        w.tap(stock->fixButton.get());
        // Return to stock names the selector as "m" and sends -1 as "mt", the place where the
        // detail screen sends a part's type.
        EXPECT_EQ(w.sent(), (Strings{R"({"t":5,"m":10,"mt":-1})"}));
    }
    {
        ColourWorld w;
        auto screen = w.open(10);
        w.tap(screen->reView.get());
        EXPECT_EQ(w.sent(), (Strings{R"({"t":27})"}));
        ASSERT_TRUE(screen->reviewVC);
        // Coming back from the review shows the title again and leaves the buy button hidden, so
        // the screen is at its first step.
        w.tap(screen->reviewVC->backOrangeButton.get());
        EXPECT_FALSE(screen->titleChange->isHidden());
        EXPECT_TRUE(screen->orangeView->isHidden());
    }
    {
        ColourWorld w;
        auto screen = w.open(10);
        w.h.tap(screen->exitView.get());
        // The order matters to the comparison: 18 goes first and 0 last. The exit also stores the
        // review's door and light flags as false.
        EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":0})"}));
        EXPECT_EQ(ui::UserDefaults::standard().jsonValue("review"), R"({"doorIsOpen":false,"lightIsOn":false})");
    }
}

TEST(TuningColourChange, LooksAt1280x720)
{
    ColourWorld w(uiharness::WindowPixels{1280, 720});
    // Hides the chooser so that it does not show in the picture behind the colour screen.
    w.host->panel->setHidden(true);
    w.open(0);
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_colour_change").ok);
}
