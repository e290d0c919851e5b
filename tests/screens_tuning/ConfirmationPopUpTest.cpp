// The tuning confirmation card: what each mode sends on confirm, the call-backs, one
// confirm per card, the close, the diagnosis ring, and its look at 1280x720.
#include <gtest/gtest.h>

#include "app/screens/tuning/PopUpViewController.h"
#include "platform/ui/CollectionView.h"
#include "tests/screens_tuning/TuningScreenFixture.h"
#include "tests/support/LongestServerTexts.h"

using namespace tuning;
using tuningtest::Strings;
using tuningtest::TuningWorld;

namespace {

// Stands in for the colour screen and counts the calls a card makes back to it, so a test can tell
// a confirmed purchase from a closed card.
struct ColourScreen : ColorsTuningProtocol {
    void didResetToStock() override { ++resets; }
    void didBuy() override { ++buys; }
    void didAnswerBuy(bool) override {}
    int resets = 0, buys = 0;
};

// Counts badge refreshes. The mode the card writes back lands in the inherited tunningType, which
// the diagnosis test reads as well.
struct RepairScreen : STOFixProtocol {
    void showActualBadge() override { ++badges; }
    int badges = 0;
};

// Type 0, tune id 1010, status 0 and cost 11000 are fixed. The screen id matters most: 2 makes the
// card treat the entry as a vinyl, while 37 makes it an ordinary part.
Entry Part(int64_t id, int64_t screenId, int64_t currency = 0)
{
    return std::make_shared<ItemForCollectionView>(id, 0, 1, 1010, "Спойлер", "spoiler", currency, 1, 0, screenId,
                                                   11000);
}

}  // namespace

TEST(TuningConfirmation, EachModeSendsItsMessageThenNineteen)
{
    struct Case {
        const char* what;
        std::function<void(PopUpViewController&)> configure;
        Strings expected;
        int buys;
    };
    // The part and the vinyl go through the same configure call, and screen id 2 alone turns
    // message 7 into 3. Panel and colour are the modes that call didBuy. The last three lack a
    // mode, an item or an index, so their own message is left out, yet 19 still follows.
    const Case cases[] = {
        {"part", [](PopUpViewController& c) { c.configureForTuning("11000", Part(57, 37)); },
         {R"({"t":7,"d":57})", R"({"t":19})"}, 0},
        {"vinyl", [](PopUpViewController& c) { c.configureForTuning("11000", Part(57, 2)); },
         {R"({"t":3,"d":57})", R"({"t":19})"}, 0},
        {"repair", [](PopUpViewController& c) { c.configureForFix("5000", 4); }, {R"({"t":8,"d":4})", R"({"t":19})"}, 0},
        {"panel",
         [](PopUpViewController& c) {
             // The panel mode has no configure call here: its creator fills in the fields
             // directly, and "d" carries the percent while "m" carries the selector.
             c.tuningType = TunningType::panel;
             c.selectorId = 23;
             c.percent = 35;
             c.cost = "116419";
         },
         {R"({"t":12,"d":35,"m":23})", R"({"t":19})"}, 1},
        {"colour",
         [](PopUpViewController& c) {
             c.tuningType = TunningType::colors;
             c.sendColor = "FF00FF00";
             c.selectorId = 3;
         },
         {R"({"t":1,"d":"FF00FF00","m":3})", R"({"t":19})"}, 1},
        {"no mode", [](PopUpViewController&) {}, {R"({"t":19})"}, 0},
        {"part without an item", [](PopUpViewController& c) { c.configureForTuning("0", nullptr); }, {R"({"t":19})"}, 0},
        {"repair without an index", [](PopUpViewController& c) { c.tuningType = TunningType::fix; }, {R"({"t":19})"}, 0},
    };
    for (const auto& c : cases) {
        TuningWorld w;
        auto colours = std::make_shared<ColourScreen>();
        auto card = ShowConfirmation(*w.host);
        card->delegateForColors = colours;
        c.configure(*card);
        w.h.advance(0.1);
        // The first tap has to land, while the second goes to a card already confirmed and must
        // add nothing to the messages or the buy count.
        EXPECT_TRUE(w.tap(card->fixButton.get())) << c.what;
        w.tap(card->fixButton.get());
        EXPECT_EQ(w.sent(), c.expected) << c.what;
        EXPECT_EQ(colours->buys, c.buys) << c.what;
        EXPECT_EQ(card->view().superview(), nullptr) << c.what;
        // Closing removes the view but leaves the card among the host's children, so code that
        // searches the children must also check for a superview.
        EXPECT_EQ(card->parent(), w.host.get()) << c.what;
    }
}

TEST(TuningConfirmation, PurchaseModesShowThePurchaseTextsAndKeepTheirMode)
{
    TuningWorld w;
    auto card = ShowConfirmation(*w.host);
    // The fields are set after the card is created, and the labels are read after time has passed,
    // so the card must pick up values that arrive between its creation and its appearance.
    card->tuningType = TunningType::panel;
    card->cost = "116419";
    w.h.advance(0.1);
    // The purchase texts are the shared default for the buying modes; filling them in must not
    // overwrite the mode, since it decides which message goes out.
    EXPECT_EQ(card->tuningType, TunningType::panel);
    EXPECT_EQ(card->titleLabel->text(), "Подтвердите действие о покупке");
    EXPECT_EQ(card->subtitleLabel->text(), "Стоимость покупки");
    EXPECT_EQ(card->costLabel->text(), "116419");

    auto diagnosis = ShowConfirmation(*w.host);
    // Here no time passes before the labels are read, so the diagnosis call must set its texts at
    // once.
    diagnosis->configureForDiagnostic("20000");
    EXPECT_EQ(diagnosis->titleLabel->text(), "Подтвердите действие о диагностике");
    EXPECT_EQ(diagnosis->subtitleLabel->text(), "Стоимость диагностики");
}

TEST(TuningConfirmation, ClosingSendsNothingAndCallsNobody)
{
    TuningWorld w;
    auto colours = std::make_shared<ColourScreen>();
    auto card = ShowConfirmation(*w.host);
    card->delegateForColors = colours;
    card->tuningType = TunningType::colors;
    card->sendColor = "FFFF0000";
    w.h.advance(0.1);
    w.tap(card->closeButton.get());
    // The confirm button is tapped after the close: a card that has left the screen must not be
    // able to buy.
    w.tap(card->fixButton.get());
    EXPECT_TRUE(w.sent().empty());
    EXPECT_EQ(colours->buys, 0);
    EXPECT_EQ(card->view().superview(), nullptr);
}

TEST(TuningConfirmation, ACardWhoseCreatorHasGoneStillSends)
{
    TuningWorld w;
    auto card = ShowConfirmation(*w.host);
    {
        // The inner scope drops the test's reference to the colour screen before the confirm. The
        // card may then have nobody to call back, but the purchase itself must still go out.
        auto colours = std::make_shared<ColourScreen>();
        card->delegateForColors = colours;
    }
    card->tuningType = TunningType::colors;
    card->sendColor = "FFFF0000";
    card->selectorId = 0;
    w.h.advance(0.1);
    w.tap(card->fixButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":1,"d":"FFFF0000","m":0})", R"({"t":19})"}));
}

TEST(TuningConfirmation, ADiagnosisRunsItsRingForTenSecondsThenTurnsTheRepairScreen)
{
    TuningWorld w;
    auto repair = std::make_shared<RepairScreen>();
    auto model = std::make_shared<STOMainModelClass>();
    auto card = ShowConfirmation(*w.host);
    card->delegateForFix = repair;
    card->model = model;
    card->configureForDiagnostic("20000");
    w.h.advance(0.1);
    ASSERT_TRUE(card->progressView);
    // A reference of the test's own, so the ring can be read after it has taken itself off the
    // screen.
    auto ring = card->progressView;
    w.tap(card->fixButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":6})", R"({"t":19})"}));
    // The card's view goes away on confirm, so the ring has to move to the host's view to remain
    // visible while it runs.
    EXPECT_EQ(ring->superview(), &w.host->view());
    EXPECT_EQ(ring->label->text(), "1%");
    // Halfway through nothing is reported yet: the model's flag and the repair screen change when
    // the ring is full, not when the card is confirmed.
    w.h.advance(5);
    EXPECT_EQ(model->a, 0);
    EXPECT_EQ(repair->badges, 0);
    // With the 5 seconds before, this makes 10.5, just past the ring's ten seconds, so the last
    // step has certainly run.
    w.h.advance(5.5);
    EXPECT_EQ(ring->label->text(), "100%");
    EXPECT_EQ(ring->superview(), nullptr);
    EXPECT_EQ(model->a, 1);
    EXPECT_EQ(repair->tunningType, TunningType::fix);
    EXPECT_EQ(repair->badges, 1);
    // Three more seconds show that the timer has stopped: a ring still ticking at 100% would call
    // the repair screen again.
    w.h.advance(3);
    EXPECT_EQ(repair->badges, 1);
}

TEST(TuningConfirmation, TheRingDrawsItsArcByProgress)
{
    TuningWorld w;  // the app's interface files and classes, as at start-up
    auto ring = ProgressView::load();
    ASSERT_TRUE(ring);
    ring->setFrame({0, 0, 400, 300});
    ring->progress = 0;
    // Draws at once instead of waiting for the next frame, so the layer's stroke end can be
    // compared right after progress is set: 0 is no arc and 1 the full circle.
    ring->display();
    EXPECT_EQ(ring->progressLayer->strokeEnd(), 0);
    ring->progress = 1;
    ring->display();
    EXPECT_EQ(ring->progressLayer->strokeEnd(), 1);
    // The arc hangs on the inner progressView's layer, not on the ring's own, so it is placed
    // relative to the disc.
    EXPECT_EQ(ring->progressLayer->superlayer(), &ring->progressView->layer());
}

TEST(TuningConfirmation, LooksAt1280x720)
{
    TuningWorld w(uiharness::WindowPixels{1280, 720});
    auto card = ShowConfirmation(*w.host);
    card->configureForTuning("11000", Part(57, 37));
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_confirmation").ok);
    auto premium = ShowConfirmation(*w.host);
    // The price text is passed apart from the entry, so the card gets 150 although the entry's own
    // cost is 11000. Currency 1 selects the premium look.
    premium->configureForTuning("150", Part(58, 37, 1));
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_confirmation_premium").ok);
}

TEST(TuningConfirmation, DiagnosisRingLooksAt1280x720)
{
    TuningWorld w(uiharness::WindowPixels{1280, 720});
    auto card = ShowConfirmation(*w.host);
    card->configureForDiagnostic("20000");
    w.h.advance(0.1);
    w.tap(card->fixButton.get());
    // The ring gains one percent each tenth of a second, so 4.3 seconds stop it at 43%, partway
    // through, where the arc and the percentage are both visible.
    w.h.advance(4.3);
    EXPECT_TRUE(w.h.snapshot("tuning_diagnosis_ring").ok);
}

// The diagnosis ring of a confirmation in a 1280x720 window, turned to 43%.
void TurnTheDiagnosisRing(TuningWorld& w, std::shared_ptr<ProgressView>* ring)
{
    auto card = ShowConfirmation(*w.host);
    card->configureForDiagnostic("20000");
    w.h.advance(0.1);
    *ring = card->progressView;
    // An ASSERT returns from the function it stands in, which must therefore return void. That is
    // why the ring comes back through a pointer and the callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(*ring);
    w.tap(card->fixButton.get());
    w.h.advance(4.3);
}

// The percentage stays on the ring's centre when the window changes size between the
// ring's ticks (it stayed where it was first centred).
TEST(TuningConfirmation, TheRingsPercentageStaysOnTheRingAtEveryWindowSize)
{
    TuningWorld w(uiharness::WindowPixels{1280, 720});
    std::shared_ptr<ProgressView> ring;
    ASSERT_NO_FATAL_FAILURE(TurnTheDiagnosisRing(w, &ring));
    ASSERT_EQ(ring->label->text(), "43%");
    auto sizes = uiharness::UiHarness::fitWindows();
    // Ends on the starting size, so the way back from the last fit window is checked too.
    sizes.push_back({1280, 720});
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // No time is advanced after the resize, so the ring does not tick in between; the layout
        // alone has to put the label back on the centre.
        w.h.resizeWindow(size);
        // Converting to nullptr gives window coordinates, the one space in which two views with
        // different parents can be compared.
        const ui::Rect label = ring->label->convertRectTo(ring->label->bounds(), nullptr);
        const ui::Rect disc = ring->progressView->convertRectTo(ring->progressView->bounds(), nullptr);
        EXPECT_NEAR(label.midX(), disc.midX(), 1e-6);
        EXPECT_NEAR(label.midY(), disc.midY(), 1e-6);
    }
}

// The ring's glow stays centred on the ring, over the whole view, when the window changes
// size between the ring's ticks (it stayed where it was first laid).
TEST(TuningConfirmation, TheRingsGlowStaysOnTheRingAtEveryWindowSize)
{
    TuningWorld w(uiharness::WindowPixels{1280, 720});
    std::shared_ptr<ProgressView> ring;
    ASSERT_NO_FATAL_FAILURE(TurnTheDiagnosisRing(w, &ring));
    // The glow is a sublayer of the ring's own layer, so its frame is in the ring's coordinates.
    // The conversion from the ring further down relies on this.
    ASSERT_EQ(ring->gradient1->superlayer(), &ring->layer());
    auto sizes = uiharness::UiHarness::fitWindows();
    sizes.push_back({1280, 720});
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        w.h.resizeWindow(size);
        const ui::Rect glow = ring->convertRectTo(ring->gradient1->frame(), nullptr);
        const ui::Rect whole = ring->convertRectTo(ring->bounds(), nullptr);
        const ui::Rect disc = ring->progressView->convertRectTo(ring->progressView->bounds(), nullptr);
        EXPECT_NEAR(glow.midX(), disc.midX(), 1e-6);
        EXPECT_NEAR(glow.midY(), disc.midY(), 1e-6);
        // Centring is not enough: the glow must also grow and shrink with the view, or its edge
        // would show inside a larger window.
        EXPECT_NEAR(glow.width(), whole.width(), 1e-6);
        EXPECT_NEAR(glow.height(), whole.height(), 1e-6);
    }
}

// A price as high as the server's 32-bit sums reads whole in every window.
TEST(TuningConfirmation, TheHighestPriceFitsEveryWindow)
{
    // The premium flag doubles as the currency and as the offset of the id: 57 is priced in
    // ordinary money and 58 in premium.
    for (int premium : {0, 1}) {
        SCOPED_TRACE(premium);
        TuningWorld w(uiharness::WindowPixels{1280, 720});
        auto card = ShowConfirmation(*w.host);
        card->configureForTuning(longest::kCountText, Part(57 + premium, 37, premium));
        w.h.advance(0.5);
        // An empty report means that no text was found cut or out of place in the windows tried,
        // so a failure prints the offending entries.
        EXPECT_EQ(w.h.fitReport(), "");
    }
}

// The title stays clear of the close cross at every fit size, in each of its texts (the
// diagnosis's long one ran under the cross at 800x600 and 700x620).
TEST(TuningConfirmation, TheTitleKeepsClearOfTheCloseCross)
{
    const std::pair<const char*, std::function<void(PopUpViewController&)>> modes[] = {
        {"diagnosis", [](PopUpViewController& c) { c.configureForDiagnostic("20000"); }},
        {"purchase", [](PopUpViewController& c) { c.configureForTuning("11000", Part(57, 37)); }},
    };
    auto sizes = uiharness::UiHarness::fitWindows();
    sizes.push_back({1280, 720});
    for (const auto& size : sizes)
        for (const auto& [what, configure] : modes) {
            SCOPED_TRACE(std::string(what) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            // A new world is made for each size, so the card is laid out there from the start
            // instead of being resized, unlike in the ring tests.
            TuningWorld w(size);
            auto card = ShowConfirmation(*w.host);
            configure(*card);
            w.h.advance(0.5);
            const ui::Rect title = card->titleLabel->convertRectTo(card->titleLabel->bounds(), nullptr);
            // Both rectangles are taken in window coordinates, since the title and the cross need
            // not share a parent view.
            const ui::Rect cross = card->closeButton->convertRectTo(card->closeButton->bounds(), nullptr);
            EXPECT_FALSE(title.intersects(cross)) << title.maxX() << " past " << cross.minX();
        }
}
