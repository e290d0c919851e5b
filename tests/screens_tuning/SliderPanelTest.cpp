// The slider panel: the setting's current value, the preview of every move, its price,
// the purchase and stock cards and their call-backs, the review, the ways out, and its
// look at 1280x720.
#include <gtest/gtest.h>

#include "app/screens/tuning/PanelRegularViewController.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/PopUpViewController2.h"
#include "app/screens/tuning/ReviewViewController.h"
#include "platform/ui/NotificationCenter.h"
#include "tests/screens_tuning/TuningScreenFixture.h"

using namespace tuning;
using tuningtest::Strings;
using tuningtest::TuningWorld;

namespace {

// One car for the whole file, since the expected texts depend on it: m_ of 2500000 reads "2 500
// 000" on the money label, and n_ is the name shown. Changing j_ or m_ means reworking the
// expected numbers below.
std::shared_ptr<TuningModel> Car()
{
    auto car = std::make_shared<TuningModel>();
    car->j_ = 1234567;
    car->m_ = 2500000;
    car->n_ = "Седан";
    return car;
}

// The panel picks its start value by position, selector minus 22: selector 22 reads the first
// value, 10, selector 23 the second, 90, and selector 30 the ninth, 60. Reordering the list
// changes what the start value test expects.
const DegreesArrayTun kDegrees{28, {10, 90, 50, 50, 30, 30, 40, 40, 60}};

struct PanelWorld : TuningWorld {
    PanelWorld() = default;
    explicit PanelWorld(uiharness::WindowPixels p) : TuningWorld(p) {}
    // Time moves on so the panel is in place, then the messages sent while opening are dropped. A
    // test therefore compares just what its own steps send.
    std::shared_ptr<PanelRegularViewController> open(int64_t selector, std::optional<DegreesArrayTun> degrees = kDegrees)
    {
        auto panel = ShowSliderPanel(*host, selector, Car(), std::move(degrees), "Вылет передних колёс");
        h.advance(0.2);
        h.clearPosts();
        return panel;
    }
    // Finds the first child of the wanted type whose view is still on screen. A controller whose
    // view has left its superview is passed over, so a closed card does not count as open. The
    // result is null when nothing matches, hence the ASSERT_NE before a card is used.
    template <class T>
    T* child(ui::ViewController& of)
    {
        for (const auto& c : of.children())
            if (auto* made = dynamic_cast<T*>(c.get()); made && made->view().superview())
                return made;
        return nullptr;
    }
};

}  // namespace

TEST(TuningSliderPanel, TheSliderStartsAtTheSettingsReportedValue)
{
    struct Case {
        int64_t selector;
        std::optional<DegreesArrayTun> degrees;
        double value;
    };
    // The last two rows have no value to read: selector 30 needs position 8 of a list of two, and
    // selector 24 gets no list at all. Both must start at 0 instead of reading past the end.
    const Case cases[] = {
        {22, kDegrees, 10},
        {23, kDegrees, 90},
        {30, kDegrees, 60},
        {30, DegreesArrayTun{28, {10, 20}}, 0},
        {24, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        PanelWorld w;
        auto panel = w.open(c.selector, c.degrees);
        EXPECT_EQ(panel->slider->value(), c.value) << c.selector;
        EXPECT_EQ(panel->percentLabel->text(), std::to_string(static_cast<int>(c.value)) + " %") << c.selector;
        // The host's own panel stays hidden while the slider panel is open; going back shows it
        // again.
        EXPECT_TRUE(w.host->panel->isHidden());
    }
}

TEST(TuningSliderPanel, ShowsThePriceTheMoneyAndTheCar)
{
    PanelWorld w;
    auto panel = w.open(23);
    EXPECT_EQ(panel->price, 116419);
    EXPECT_EQ(panel->costLabel->text(), "116419 ₽");
    EXPECT_EQ(panel->moneyLabel->text(), "2 500 000");
    EXPECT_EQ(panel->carName->text(), "Седан");
    EXPECT_EQ(panel->titleSlider->text(), "Вылет передних колёс");
}

TEST(TuningSliderPanel, EveryMovePreviewsTheTruncatedValue)
{
    PanelWorld w;
    auto panel = w.open(26);
    // 12.9 must go out as 12, so the fraction is cut off and not rounded to 13. The action is
    // called by hand after each setValue, and each call adds one message, even for neighbouring
    // moves.
    panel->slider->setValue(12.9);
    panel->sliderAction();
    panel->slider->setValue(30);
    panel->sliderAction();
    EXPECT_EQ(w.sent(), (Strings{R"({"t":24,"d":12})", R"({"t":24,"d":30})"}));
    EXPECT_EQ(panel->percentLabel->text(), "30 %");
}

TEST(TuningSliderPanel, BuyingConfirmsTheValueAndShowsTheStockControl)
{
    PanelWorld w;
    auto panel = w.open(23);
    panel->slider->setValue(35);
    panel->sliderAction();
    // The preview of 35 has already been sent; dropping it leaves the purchase messages alone in
    // the comparison below.
    w.h.clearPosts();
    EXPECT_TRUE(panel->viewWithStock->isHidden());
    w.tap(panel->orangeView.get());
    auto* card = w.child<PopUpViewController>(*panel);
    ASSERT_NE(card, nullptr);
    // The card takes the bare digits, without the currency sign that the panel's own label adds.
    EXPECT_EQ(card->cost, "116419");
    w.tap(card->fixButton.get());
    // The purchase carries the slider's value in d and the selector in m, and the message with t
    // 19 must come after it.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":12,"d":35,"m":23})", R"({"t":19})"}));
    EXPECT_FALSE(panel->viewWithStock->isHidden());

    w.h.clearPosts();
    w.tap(panel->viewWithStock.get());
    auto* stock = w.child<PopUpViewController2>(*panel);
    ASSERT_NE(stock, nullptr);
    w.tap(stock->fixButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":5,"m":23,"mt":-1})"}));
    // Returning to stock undoes what the purchase showed: the control was hidden before buying,
    // visible after it, and is hidden again here.
    EXPECT_TRUE(panel->viewWithStock->isHidden());
}

TEST(TuningSliderPanel, ReviewClosingAndExit)
{
    {
        PanelWorld w;
        auto panel = w.open(24);
        w.tap(panel->reView.get());
        EXPECT_EQ(w.sent(), (Strings{R"({"t":27})"}));
        ASSERT_NE(w.child<ReviewViewController>(*panel), nullptr);
    }
    {
        PanelWorld w;
        auto panel = w.open(24);
        w.tap(panel->backView.get());
        // The notification reaches a panel that has already gone back. The single message expected
        // below covers the tap and the notification together, so leaving must not be announced
        // twice.
        ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
        EXPECT_EQ(w.sent(), (Strings{R"({"t":18})"}));
        EXPECT_FALSE(w.host->panel->isHidden());
        EXPECT_EQ(panel->view().superview(), nullptr);
    }
    {
        PanelWorld w;
        auto panel = w.open(24);
        w.tap(panel->mainMenuView.get());
        EXPECT_EQ(w.sent(), (Strings{R"({"t":18})"}));
        EXPECT_EQ(panel->view().superview(), nullptr);
    }
    {
        PanelWorld w;
        auto panel = w.open(24);
        w.h.tap(panel->closeView.get());
        // The order matters in this comparison: t 18, which the other ways out send alone, comes
        // first and t 0 follows.
        EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":0})"}));
    }
}

TEST(TuningSliderPanel, LooksAt1280x720)
{
    PanelWorld w(uiharness::WindowPixels{1280, 720});
    auto panel = w.open(23);
    // The purchase call-back is called directly, so the picture is taken after a purchase without
    // going through the card.
    panel->didBuy();
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_slider_panel").ok);
}
