// The review screen: the stored toggle state, the toggles' messages and pictures, the
// three ways out, and its look at 1280x720.
#include <gtest/gtest.h>

#include "app/screens/tuning/ReviewViewController.h"
#include "app/screens/tuning/records/TuningProtocols.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/UserDefaults.h"
#include "tests/screens_tuning/TuningScreenFixture.h"

using namespace tuning;
using tuningtest::Strings;
using tuningtest::TuningWorld;

namespace {

struct ReviewWorld : TuningWorld {
    ReviewWorld() { watch(); }
    explicit ReviewWorld(uiharness::WindowPixels p) : TuningWorld(p) { watch(); }
    // The observer's callback holds this world's address, so it must be removed before the world
    // goes, or a later notification would write into a dead object.
    ~ReviewWorld() { ui::NotificationCenter::defaultCenter().removeObservers(this); }
    void watch()
    {
        ui::NotificationCenter::defaultCenter().addObserver(
            kDismissTouchesNotification, nullptr,
            [this](const ui::Notification& n) {
                // A notification without a bool under that key is skipped, so the list records
                // only values that were really sent.
                if (const bool* b = n.get<bool>("bool"))
                    dismiss.push_back(*b);
            },
            this);
    }
    // The stored state is left as it is, so a test that depends on it must set or remove it before
    // calling this.
    std::shared_ptr<ReviewViewController> open()
    {
        auto review = ShowReview(*host, std::string("Седан"), std::string("250000"));
        h.advance(0.1);
        return review;
    }
    std::vector<bool> dismiss;
};

// Gives an empty string when nothing is stored, which no expected state equals.
std::string StoredReview() { return ui::UserDefaults::standard().jsonValue("review").value_or(""); }

}  // namespace

TEST(TuningReview, OpeningHidesTheOpenerSendsTwentySevenAndLetsTouchesThrough)
{
    ReviewWorld w;
    auto review = w.open();
    EXPECT_EQ(w.sent(), (Strings{R"({"t":27})"}));
    EXPECT_TRUE(w.host->panel->isHidden());
    EXPECT_EQ(w.dismiss, (std::vector<bool>{false}));
    EXPECT_EQ(review->carName->text(), "Седан");
    EXPECT_EQ(review->moneyLabel->text(), "250000");
}

TEST(TuningReview, TogglesStartFromTheStoredState)
{
    struct Case {
        const char* stored;  // null: no default
        Strings doorTaps;    // two door taps
        bool doorsOnAtStart;
    };
    // Only a whole record with real booleans counts. A missing light key, a 1 in place of true and
    // a plain string all start with the doors shut, just like no record at all. The first tap then
    // sends 13 to open them, or 14 if they were open.
    const Case cases[] = {
        {nullptr, {R"({"t":13})", R"({"t":14})"}, false},
        {R"({"doorIsOpen":true,"lightIsOn":false})", {R"({"t":14})", R"({"t":13})"}, true},
        {R"({"doorIsOpen":true})", {R"({"t":13})", R"({"t":14})"}, false},
        {R"({"doorIsOpen":1,"lightIsOn":false})", {R"({"t":13})", R"({"t":14})"}, false},
        {R"("open")", {R"({"t":13})", R"({"t":14})"}, false},
    };
    for (const auto& c : cases) {
        ReviewWorld w;
        if (c.stored)
            ui::UserDefaults::standard().setJSON("review", c.stored);
        else
            ui::UserDefaults::standard().removeObject("review");
        auto review = w.open();
        EXPECT_EQ(review->specificViewsImages[0]->image(),
                  ui::Image::named(c.doorsOnAtStart ? "двери вкл" : "двери выкл"))
            << (c.stored ? c.stored : "none");
        w.h.clearPosts();
        w.tap(review->specificViews[0].get());
        w.tap(review->specificViews[0].get());
        EXPECT_EQ(w.sent(), c.doorTaps) << (c.stored ? c.stored : "none");
    }
}

TEST(TuningReview, LightsToggleAndBackSavesTheStateAndRestoresTheOpener)
{
    ReviewWorld w;
    ui::UserDefaults::standard().removeObject("review");
    // This view was hidden before the review opened and is passed in as such. Going back must show
    // the panel again but leave this one hidden.
    auto hiddenBefore = ui::make<ui::View>();
    hiddenBefore->setHidden(true);
    w.host->view().addSubview(hiddenBefore);
    auto review = ShowReview(*w.host, std::string("Седан"), std::string("250000"), {hiddenBefore});
    w.h.advance(0.1);
    w.h.clearPosts();
    w.tap(review->specificViews[1].get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":15})"}));
    EXPECT_EQ(review->specificViewsImages[1]->image(), ui::Image::named("фары вкл"));
    w.h.clearPosts();
    w.tap(review->backOrangeButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":19})", R"({"t":17})"}));
    // The state is written when leaving, with both keys, even though only the lights were touched.
    EXPECT_EQ(StoredReview(), R"({"doorIsOpen":false,"lightIsOn":true})");
    EXPECT_FALSE(w.host->panel->isHidden());
    EXPECT_TRUE(hiddenBefore->isHidden());
    EXPECT_EQ(review->view().superview(), nullptr);
    EXPECT_EQ(w.dismiss, (std::vector<bool>{false, true}));
    // It no longer follows the main menu.
    w.h.clearPosts();
    // Had the screen stayed registered after going back, this would make it send its closing
    // messages a second time.
    ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
    EXPECT_TRUE(w.sent().empty());
}

TEST(TuningReview, MainMenuSendsItsThreeThenTheObserverItsTwo)
{
    ReviewWorld w;
    auto review = w.open();
    w.h.clearPosts();
    w.tap(review->mainMenuButton.get());
    // The first three come from the button. The main menu notification then reaches the screen's
    // own observer, which adds 19 and 17, so those two go out twice.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":19})", R"({"t":17})", R"({"t":18})", R"({"t":19})", R"({"t":17})"}));
    EXPECT_EQ(review->view().superview(), nullptr);
    EXPECT_FALSE(w.host->panel->isHidden());
}

TEST(TuningReview, ExitReleasesTouchesResetsTheStateAndClosesTheDialog)
{
    ReviewWorld w;
    ui::UserDefaults::standard().removeObject("review");
    auto review = w.open();
    w.tap(review->specificViews[0].get());
    w.h.clearPosts();
    w.h.clearTouchPosts();
    w.h.tap(review->exitButton.get());
    // The second tap must add nothing: the messages and the touch posts below are those of a
    // single exit.
    w.h.tap(review->exitButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":0})"}));
    // The doors were opened above, so unlike going back, the exit stores a cleared state and not
    // the current one.
    EXPECT_EQ(StoredReview(), R"({"doorIsOpen":false,"lightIsOn":false})");
    ASSERT_EQ(w.h.touchPosts().size(), 3u);
    // One release for each of the pointers 0, 1 and 2, in that order.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.h.touchPosts()[static_cast<size_t>(i)].action, 1);
        EXPECT_EQ(w.h.touchPosts()[static_cast<size_t>(i)].index, i);
    }
    EXPECT_EQ(w.dismiss.back(), true);
}

TEST(TuningReview, LooksAt1280x720)
{
    ReviewWorld w(uiharness::WindowPixels{1280, 720});
    // Doors on and lights off, so that one picture shows a toggle in each state.
    ui::UserDefaults::standard().setJSON("review", R"({"doorIsOpen":true,"lightIsOn":false})");
    w.open();
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_review").ok);
}
