/*
 * Builds the help pop-up on a dimmed backdrop in a headless window, then taps its close button and
 * measures its layout, fonts and text colours. The pop-up tests share one helper, which returns
 * the pop-up already laid out, so frames can be read straight away. Closing is observed through a
 * counting delegate, because the pop-up itself stays in place. The last test needs no window: it
 * feeds colour helpers ordinary, out-of-range and non-finite components.
 */
#include <gtest/gtest.h>

#include "app/screens/jobs/HelpHurtPopUp.h"
#include "app/shell/ui/ColorHelpers.h"
#include "platform/ui/Text.h"
#include "tools/uiharness/UiHarness.h"

#include <cmath>
#include <filesystem>
#include <limits>

namespace {

struct ClosedCount : HelpPopUpDelegate {
    int closed = 0;
    void helpPopUpClosed() override { ++closed; }
};

// The pop-up placed on screen as the wound screen places it.
std::shared_ptr<HelpHurtPopUp> ShowPopUp(uiharness::UiHarness& h)
{
    auto pop = ui::make<HelpHurtPopUp>();
    auto backdrop = ui::make<ui::View>(ui::Rect{0, 0, h.window().bounds().width(), h.window().bounds().height()});
    backdrop->setBackgroundColor(ui::Color::rgb(10, 10, 12, 0.85));
    backdrop->addSubview(pop);
    // The pop-up takes its size from the backdrop, which fills the window: at 844 x 390 it is
    // 506.4 wide and 273 high.
    ui::LayoutConstraint::activate({pop->centerXAnchor().equalTo(backdrop->centerXAnchor()),
                                    pop->centerYAnchor().equalTo(backdrop->centerYAnchor()),
                                    pop->widthAnchor().equalTo(backdrop->widthAnchor(), 0.6, 0),
                                    pop->heightAnchor().equalTo(backdrop->heightAnchor(), 0.7, 0)});
    h.showView(backdrop);
    h.settle();
    return pop;
}

}  // namespace

TEST(HelpHurtPopUp, TheCloseButtonOnlyTellsTheDelegate)
{
    uiharness::UiHarness h;
    auto pop = ShowPopUp(h);
    ASSERT_TRUE(h.tap(pop->closePopButton.get())) << "without a delegate nothing happens";
    auto d = std::make_shared<ClosedCount>();
    pop->delegate = d;
    ASSERT_TRUE(h.tap(pop->closePopButton.get()));
    ASSERT_TRUE(h.tap(pop->closePopButton.get()));
    EXPECT_EQ(d->closed, 2);
    EXPECT_NE(pop->superview(), nullptr) << "the pop-up never removes itself";
    // The test gives up its own reference to the delegate, so the count can no longer be read; the
    // last tap only has to land.
    d.reset();
    EXPECT_TRUE(h.tap(pop->closePopButton.get()));
}

TEST(HelpHurtPopUp, TheLayoutIsChosenOnceBySizeClass)
{
    struct Case {
        double width, height;
        double close, title, paragraph;
    };
    // The two 390-high windows differ only in the title, 15 against 14, so the wider one expects
    // the smaller title; 1024 x 768 changes all three sizes.
    for (const Case& c : {Case{844, 390, 10, 15, 15}, Case{1000, 390, 10, 14, 15}, Case{1024, 768, 15, 20, 17}}) {
        uiharness::UiHarness h(c.width, c.height);
        auto pop = ShowPopUp(h);
        EXPECT_EQ(pop->closePopButton->frame().width(), c.close) << c.width << " x " << c.height;
        EXPECT_EQ(pop->textLabel->font().size, c.title);
        EXPECT_EQ(pop->textLabel->font().name, "Montserrat-ExtraLightItalic");
        // The font's name is only what was asked for; the loaded file shows which face really
        // draws the title.
        EXPECT_EQ(std::filesystem::path(ui::LoadedFace(pop->textLabel->font()).file).filename(),
                  "Montserrat_200ExtraLight_Italic.ttf")
            << "the title is drawn upright or at another weight";
        const auto& text = *pop->firstLabel->attributedText();
        EXPECT_EQ(text.string(),
                  "Вы можете моментально отправиться в больницу, либо дождаться помощи врача,который реанимирует Вас на "
                  "месте.");
        for (const auto& run : text.runs())
            EXPECT_EQ(run.attributes.font->size, c.paragraph);
        // Searching for the word gives the position whose colour is checked, so no offset has to
        // be counted by hand.
        size_t yellowAt = text.string().find("больницу");
        EXPECT_EQ(text.attributesAt(yellowAt).foregroundColor, ui::Color::rgb(255, 204, 0));
        EXPECT_EQ(text.attributesAt(0).foregroundColor, ui::Color::white());
        size_t shopAt = pop->secondLabel->attributedText()->string().find("магазине 24/7");
        EXPECT_EQ(pop->secondLabel->attributedText()->attributesAt(shopAt).foregroundColor, ui::Color::rgb(255, 204, 0));
        ui::Rect first = pop->firstLabel->frame(), doctor = pop->doctorView->frame();
        EXPECT_NEAR(doctor.maxX(), first.x() - 5, 0.5) << "the doctor stands beside the first paragraph";
        EXPECT_NEAR(pop->lineView->frame().y(), first.maxY() + 5, 0.5);
        if (c.height == 768) {
            EXPECT_TRUE(h.snapshot("jobs_wound_help").ok);
        }
    }
}

TEST(ColorHelpers, ComponentsAndSRGB)
{
    auto orange = ConvertedToSRGB({1, 0.5, 0, 1});
    ASSERT_TRUE(orange);
    EXPECT_EQ(*orange, (ui::Color{1, 0.5, 0, 1}));
    // Finite components are clipped one by one: 1.2 becomes 1, -0.1 becomes 0 and 0.5 stays.
    EXPECT_EQ(ConvertedToSRGB({1.2, -0.1, 0.5, 1}), (ui::Color{1, 0, 0.5, 1})) << "outside sRGB is clipped";
    // NaN has no nearest value in range, so the result is empty instead of a clipped colour.
    EXPECT_FALSE(ConvertedToSRGB({std::nan(""), 0, 0, 1}));
    auto white = RgbComponents(ui::Color::white());
    ASSERT_TRUE(white);
    EXPECT_EQ(*white, (std::array<double, 3>{1, 1, 1}));
    EXPECT_FALSE(RgbComponents({std::numeric_limits<double>::infinity(), 0, 0, 1}));
}
