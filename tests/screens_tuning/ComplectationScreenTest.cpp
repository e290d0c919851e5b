// The box page over the detail screen: its box priced from the car, the case opening
// screen it opens (and what that sends), the ways back, the main menu, the exit, the
// money, and its look at 1280x720.
#include <gtest/gtest.h>

#include "app/screens/donate/OpenCaseViewController.h"
#include "app/screens/tuning/InfoComplectViewController.h"
#include "app/screens/tuning/records/TuningProtocols.h"
#include "platform/ui/NotificationCenter.h"
#include "tests/screens_tuning/TuningScreenFixture.h"

using namespace tuning;
using tuningtest::Strings;
using tuningtest::TuningWorld;

namespace {

// The price sets what the box costs, and the money is what the page's label shows; the name is
// fixed.
std::shared_ptr<TuningModel> Car(int64_t price, int64_t money)
{
    auto car = std::make_shared<TuningModel>();
    car->j_ = price;
    car->m_ = money;
    car->n_ = "Седан";
    return car;
}

OpenCaseViewController* CaseScreenOf(ui::ViewController& host)
{
    // The case screen is looked for among the host's children, not the page's, because the page
    // takes itself off before the case screen opens. The superview check skips screens that are
    // already closed.
    for (const auto& c : host.children())
        if (auto* s = dynamic_cast<OpenCaseViewController*>(c.get()); s && s->view().superview())
            return s;
    return nullptr;
}

}  // namespace

TEST(TuningComplectation, OpensOverTheHostWithTheCarAndItsBox)
{
    TuningWorld w;
    auto info = ShowInfoComplect(*w.host, Car(1000000, 1234567));
    w.h.advance(0.1);
    ASSERT_TRUE(info);
    EXPECT_TRUE(w.host->panel->isHidden());
    // A car priced at 1000000 gives a box of 95000; the detail screen's tests expect the same
    // pair.
    EXPECT_EQ(info->box->cost, 95000);
    EXPECT_EQ(info->carName->text(), "Седан");
    EXPECT_EQ(info->moneyLabel->text(), "1 234 567");
    EXPECT_TRUE(w.sent().empty());
    // Without a car there is nothing to price, so no page is made and the caller must be ready for
    // a null result.
    EXPECT_EQ(ShowInfoComplect(*w.host, nullptr), nullptr);
}

TEST(TuningComplectation, LookingAtTheContentsOpensTheCaseScreenWithTheBoxAndItsPrice)
{
    TuningWorld w;
    // The money of 500 is far below the box's 95000, yet the open message still goes out: this
    // path does not stop a player who is short of money.
    auto info = ShowInfoComplect(*w.host, Car(1000000, 500));
    w.h.advance(0.1);
    w.tap(info->viewButton.get());
    EXPECT_EQ(info->view().superview(), nullptr);
    OpenCaseViewController* box = CaseScreenOf(*w.host);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->caseID, 3);
    EXPECT_EQ(box->cost, 95000);
    EXPECT_EQ(box->costOfCase->text(), "95000 P");
    w.h.advance(0.3);
    // Two quick taps must give one message, or the box would be asked for twice. The "d" is the
    // case id, 3.
    w.tap(box->borderForOpenButton.get());
    w.tap(box->borderForOpenButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":11,"d":3})"}));
}

TEST(TuningComplectation, BothBackControlsShowTheHostAgain)
{
    for (int mini = 0; mini < 2; ++mini) {
        TuningWorld w;
        auto info = ShowInfoComplect(*w.host, Car(1000000, 500));
        w.h.advance(0.1);
        // Both buttons must behave alike, so the same checks run once for the small one and once
        // for the large one, each in a fresh world.
        w.tap(mini ? info->miniBackButton.get() : info->largeBackButton.get());
        EXPECT_FALSE(w.host->panel->isHidden()) << mini;
        EXPECT_EQ(info->view().superview(), nullptr) << mini;
        EXPECT_TRUE(w.sent().empty()) << mini;
        // Still listening: a later money change or main menu finds its view gone.
        ui::NotificationCenter::defaultCenter().post(kSetMoneyNotification);
        ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
        EXPECT_EQ(info->view().superview(), nullptr);
    }
}

TEST(TuningComplectation, MainMenuClosesItAndMoneyFollowsTheRecord)
{
    TuningWorld w;
    auto car = Car(1000000, 500);
    auto info = ShowInfoComplect(*w.host, car);
    w.h.advance(0.1);
    // The page shares this record with the test, so the new sum reaches it without reopening. The
    // notification tells it to read the record again and group the digits.
    car->setM(15000);
    ui::NotificationCenter::defaultCenter().post(kSetMoneyNotification);
    EXPECT_EQ(info->moneyLabel->text(), "15 000");
    w.tap(info->mainMenuButton.get());
    EXPECT_EQ(info->view().superview(), nullptr);
    // Unlike the detail screen's main menu, which sends 18 twice, this one closes without a
    // message.
    EXPECT_TRUE(w.sent().empty());
}

TEST(TuningComplectation, ExitLeavesTheDialog)
{
    TuningWorld w;
    auto info = ShowInfoComplect(*w.host, Car(1000000, 500));
    w.h.advance(0.1);
    w.h.tap(info->exitButton.get());
    // Leaving sends 18 and then 0, the same pair and order as the exits of the detail and colour
    // screens.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":0})"}));
}

TEST(TuningComplectation, LooksAt1280x720)
{
    TuningWorld w(uiharness::WindowPixels{1280, 720});
    // The returned pointer is dropped here: the host keeps the page alive as its child until the
    // snapshot.
    ShowInfoComplect(*w.host, Car(1850000, 1234567));
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_complectation").ok);
}
