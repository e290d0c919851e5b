// The tuning dialog in the whole app, headless, with the game thread running and joined to
// a test server on 127.0.0.1 in this process; the tuning catalogue comes from a local web
// API through the real web client. The server opens the styling menu and the wheels
// screen; the test taps through a tab, a tile, a part and its confirmation as a player
// would; the server must receive the purchase once, and its answer must update the part
// and the money on the open screens, or, when it refuses a slider purchase, set the panel
// and the car back to the setting paid for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/screens/tuning/PanelRegularViewController.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/StylingViewController.h"
#include "app/screens/tuning/TireFiringViewController.h"
#include "app/screens/tuning/TuningChoiceScreen.h"
#include "app/screens/tuning/TuningScreens.h"
#include "app/screens/tuning/TuningViewController.h"
#include "tests/screens_tuning/ServedTuningCatalogue.h"
#include "tests/screens_tuning_concurrency/ServerDrivesTuning.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tests/support/ServedWebCatalogues.h"

using namespace wholeapp;

TEST_F(ServerDrivesTuning, AnExhaustSoundBoughtInTheStylingMenuReachesTheServerOnceAndItsAnswerShows)
{
    // Set up before the dialog opens, since the screen fills its lists from this catalogue, and
    // kept in a local so that it serves until the test ends.
    ServedWebCatalogues web("tuning-wholeapp-styling",
                            {{"tune-items.json", tuningtest::kTuneItems}, {"tune-vinyls.json", tuningtest::kTuneVinyls}});
    ASSERT_TRUE(SendAndShow(kTuning, R"({"o":1,"w":0,"j":1000000,"m":250000,"n":"Sultan RS","s":0,"k":[601,2]})",
                            [] { return ScreenAs<tuning::StylingViewController>(kTuning) != nullptr; }));
    auto* styling = ScreenAs<tuning::StylingViewController>(kTuning);
    ASSERT_NE(styling, nullptr);
    Advance(0.5);
    // Checked before any tap: the purchase below picks the second sound, 702, and would fail
    // obscurely if the list were short.
    ASSERT_EQ(styling->sounds[1].size(), 2u) << "the served catalogue's exhaust sounds";
    EXPECT_EQ(styling->moneyLabel->text(), "250 000");

    // The numbers are the taps in order, ending with the row in the detail list: row 1 of the
    // exhaust sounds is 702. The detail screen comes back so its own money label can be checked
    // later.
    auto* detail = BuyThroughTheScreens(*styling, 2, 1, 1);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->titleLabel->text(), "Звуки выхлопа");
    // Waits for the first purchase and then a while longer, so that a second one sent by the
    // double confirm would have arrived and been counted.
    ASSERT_TRUE(FramesUntil([&] { return !ServerActions().empty(); }));
    Settle(1);
    EXPECT_EQ(ServerActions(), Strings{R"({"t":7,"d":702})"}) << "one purchase for two confirms";
    EXPECT_EQ(styling->sounds[1][1]->status, 0) << "not shown bought before the server answers";

    // The wait ends on the money label, and the statuses are read after it. 702 becomes the fitted
    // sound, and 701 falls to 1, owned but not fitted.
    ASSERT_TRUE(SendAndShow(kTuning, R"({"t":7,"p":702,"r":701,"m":170000})",
                            [&] { return styling->moneyLabel->text() == "170 000"; }));
    EXPECT_EQ(styling->sounds[1][1]->status, 2);
    EXPECT_EQ(styling->sounds[1][0]->status, 1);
    EXPECT_EQ(detail->moneyLabel->text(), "170 000");

    ASSERT_TRUE(Press(styling->exitView.get()));
    ASSERT_TRUE(Closed(kTuning));
    // The exit is the second action after the purchase. The dialog closes on the client first, so
    // the server's side needs its own wait.
    ASSERT_TRUE(FramesUntil([&] { return ServerActions().size() == 2; }));
    EXPECT_EQ(ServerActions().back(), R"({"t":0})");
}

TEST_F(ServerDrivesTuning, RimsBoughtOnTheWheelsScreenReachTheServerOnceAndItsAnswerShows)
{
    ServedWebCatalogues web("tuning-wholeapp-wheels",
                            {{"tune-items.json", tuningtest::kTuneItems}, {"tune-vinyls.json", tuningtest::kTuneVinyls}});
    ASSERT_TRUE(SendAndShow(kTuning, R"({"o":1,"w":2,"j":1000000,"m":250000,"n":"Elegy","s":0,"k":[1101,2]})",
                            [] { return ScreenAs<tuning::TireFiringViewController>(kTuning) != nullptr; }));
    auto* wheels = ScreenAs<tuning::TireFiringViewController>(kTuning);
    ASSERT_NE(wheels, nullptr);
    Advance(0.5);
    ASSERT_EQ(wheels->disks[0].size(), 2u);

    // Tile 2, its first part, then rim row 1, which is 1102.
    auto* detail = BuyThroughTheScreens(*wheels, 2, 0, 1);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->titleLabel->text(), "Диски");
    ASSERT_TRUE(FramesUntil([&] { return !ServerActions().empty(); }));
    Settle(1);
    EXPECT_EQ(ServerActions(), Strings{R"({"t":7,"d":1102})"});
    EXPECT_EQ(wheels->disks[0][1]->status, 0);

    // 250 000 less the rim's 20 000. The answer must reach the record in data as well as the
    // label, as both are checked below.
    ASSERT_TRUE(SendAndShow(kTuning, R"({"t":7,"p":1102,"r":1101,"m":230000})",
                            [&] { return wheels->moneyLabel->text() == "230 000"; }));
    EXPECT_EQ(wheels->disks[0][1]->status, 2);
    EXPECT_EQ(wheels->disks[0][0]->status, 1);
    EXPECT_EQ(wheels->data->m(), 230000);

    // Here the server closes the dialog, where the styling test leaves by the exit control.
    ASSERT_TRUE(Send(kTuning, R"({"c":1})"));
    ASSERT_TRUE(Closed(kTuning));
}

TEST_F(ServerDrivesTuning, ASliderPurchaseTheServerRefusesReturnsThePanelAndTheCarToThePaidSetting)
{
    ServedWebCatalogues web("tuning-wholeapp-refused",
                            {{"tune-items.json", tuningtest::kTuneItems}, {"tune-vinyls.json", tuningtest::kTuneVinyls}});
    ASSERT_TRUE(SendAndShow(kTuning, R"({"o":1,"w":2,"j":1000000,"m":250000,"n":"Elegy","s":0})",
                            [] { return ScreenAs<tuning::TireFiringViewController>(kTuning) != nullptr; }));
    auto* wheels = ScreenAs<tuning::TireFiringViewController>(kTuning);
    ASSERT_NE(wheels, nullptr);
    // The player sits in no car, so the settings' request reaches the server, which answers.
    ASSERT_TRUE(FramesUntil([&] {
        // The list is copied into a local so that begin and end belong to the same one; messages
        // can still arrive while this runs.
        const auto texts = Relayed();
        return std::find(texts.begin(), texts.end(), R"({"t":28,"u":[]})") != texts.end();
    }));
    // The settings must be in before the tile is pressed, because a choice takes them when it
    // opens and does not pick them up later.
    ASSERT_TRUE(SendAndShow(kTuning, R"({"t":28,"u":[50,40,30,20,10,60,70,80,90]})",
                            [&] { return wheels->degrees.has_value(); }));

    ASSERT_TRUE(Press(wheels->changeViews.at(1).get()));
    auto* choice = Shown<tuning::TuningChoiceScreen>(*wheels);
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(Press(choice->collectionView->cellForItem({0, 0})));
    auto* panel = Shown<tuning::PanelRegularViewController>(*choice);
    ASSERT_NE(panel, nullptr);
    // The first part of this tile is 24, the third of the nine settings, so the slider starts at
    // 30. That is also the value the refusal must restore.
    ASSERT_EQ(panel->slider->value(), 30);
    panel->slider->setValue(70);
    panel->sliderAction();
    ASSERT_TRUE(Press(panel->orangeView.get()));
    auto* card = Shown<tuning::PopUpViewController>(*panel);
    ASSERT_NE(card, nullptr);
    Press(card->fixButton.get());
    Press(card->fixButton.get());
    // "d" is the new setting and "m" the part it is for.
    const std::string purchase = R"({"t":12,"d":70,"m":24})";
    ASSERT_TRUE(FramesUntil([&] {
        const auto texts = Relayed();
        return std::find(texts.begin(), texts.end(), purchase) != texts.end();
    }));
    EXPECT_FALSE(panel->viewWithStock->isHidden()) << "shown bought when sent";
    // Lets trailing messages of the purchase arrive before they are counted; a late one would
    // otherwise look like part of the answer to the refusal.
    Settle(1);
    const size_t before = Relayed().size();

    ASSERT_TRUE(SendAndShow(kTuning, R"({"t":12,"s":0})", [&] { return panel->slider->value() == 30; }));
    EXPECT_TRUE(panel->viewWithStock->isHidden());
    EXPECT_EQ(panel->percentLabel->text(), "30 %");
    // Two messages are due, the setting and the look. The extra wait after them gives an unwanted
    // third time to show up in the comparison.
    ASSERT_TRUE(ServerGotRelayed(before + 2));
    Settle(1);
    const auto texts = Relayed();
    // The setting must come before the look request, since the look to keep is the one with 30
    // restored.
    EXPECT_EQ(Strings(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end()),
              (Strings{R"({"t":24,"d":30})", R"({"t":19})"}))
        << "the car is set back to the paid setting, and that look kept";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), purchase), 1) << "one purchase for two confirms";

    ASSERT_TRUE(Send(kTuning, R"({"c":1})"));
    ASSERT_TRUE(Closed(kTuning));
}
