// The service station and technical tuning in the whole app, headless, with the game
// thread running and joined to a test server on 127.0.0.1 in this process; the tuning
// catalogue is the sample web files', fetched by the real web client. The server opens
// the dialog and answers each purchase; the test taps as a player would, and the server
// must receive each request once, from this client.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/screens/donate/OpenCardViewController.h"
#include "app/screens/donate/OpenCaseViewController.h"
#include "app/screens/tuning/ModeButtonsScreen.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/STOFixViewController.h"
#include "app/screens/tuning/STOMainViewController.h"
#include "app/screens/tuning/TechnicalViewController.h"
#include "app/screens/tuning/TuningChoiceViewControllerForSTO.h"
#include "app/screens/tuning/TuningScreens.h"
#include "app/screens/tuning/TuningViewController.h"
#include "tests/screens_tuning_concurrency/ServerDrivesTuning.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tests/support/ServedWebCatalogues.h"

using namespace wholeapp;
using namespace tuning;

namespace {

constexpr GUIManager::GUIID kTuningDialog = GUIManager::GUIID::DIALOG_TUNING;

std::string SampleCatalogue()
{
    std::ifstream in(GAME_SOURCE_DIR "/tools/webapi/sample/tune-items.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The server opens the service station; the player buys a diagnosis, asks for a repair of
// the suspension and confirms it at the server's price; each request reaches the server
// once, and each answer updates the record, the repair row and the money.
TEST_F(ServerDrivesTuning, AtTheServiceStationTheCarIsDiagnosedAndRepaired)
{
    ServedWebCatalogues web("tuning-wholeapp-sto", {{"tune-items.json", SampleCatalogue()}});
    ASSERT_TRUE(SendAndShow(kTuningDialog,
                            R"({"o":1,"w":1,"a":0,"d":[30,100,75,100,40,10,95],"j":1000000,"k":[201,2,202,0,231,1,301,0],)"
                            R"("m":1250000,"n":"Lada Vesta","s":0})",
                            [] { return ScreenAs<STOMainViewController>(kTuningDialog) != nullptr; }));
    auto* station = ScreenAs<STOMainViewController>(kTuningDialog);
    ASSERT_NE(station, nullptr);
    Advance(0.3);
    EXPECT_EQ(station->allItems[0].size(), 2u) << "two spoilers of the sample catalogue";
    EXPECT_EQ(station->allItems[3].size(), 1u) << "one exhaust";
    EXPECT_EQ(station->moneyLabel->text(), "1 250 000");

    ASSERT_TRUE(Press(Mode(*station, 0)));
    auto* fix = Shown<STOFixViewController>(*station);
    ASSERT_NE(fix, nullptr);
    ASSERT_TRUE(Press(fix->diagnostic.get()));
    auto* card = Shown<PopUpViewController>(*fix);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->costLabel->text(), "2050");
    ASSERT_TRUE(Press(card->fixButton.get()));
    Press(card->fixButton.get());
    ASSERT_TRUE(ServerGotRelayed(3));
    ASSERT_TRUE(SendAndShow(kTuningDialog, R"({"t":6,"d":[30,100,75,100,40,10,95],"m":1247950})",
                            [&] { return station->model->a == 1; }));
    Advance(11);
    EXPECT_EQ(fix->tunningType, TunningType::fix);
    EXPECT_EQ(fix->moneyLabel->text(), "1 247 950");

    fix->collectionView->tapItem({0, 4});
    Advance(0.3);
    ASSERT_TRUE(Press(fix->diagnostic.get()));
    Press(fix->diagnostic.get());
    ASSERT_TRUE(ServerGotRelayed(5));
    ASSERT_TRUE(SendAndShow(kTuningDialog, R"({"t":9,"s":1})",
                            [&] { return Shown<PopUpViewController>(*fix) != nullptr; }));
    card = Shown<PopUpViewController>(*fix);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->costLabel->text(), "5000");
    ASSERT_TRUE(Press(card->fixButton.get()));
    ASSERT_TRUE(ServerGotRelayed(6));
    ASSERT_TRUE(SendAndShow(kTuningDialog, R"({"t":8,"p":4,"m":1242950})",
                            [&] { return station->model->d[4] == 100; }));
    auto* suspension = dynamic_cast<CustomCollectionViewCellDiagnostic*>(fix->collectionView->cellForItem({0, 4}));
    ASSERT_NE(suspension, nullptr);
    EXPECT_EQ(suspension->percent->text(), "100%");
    EXPECT_EQ(fix->moneyLabel->text(), "1 242 950");

    ASSERT_TRUE(Press(fix->exitButton.get()));
    ASSERT_TRUE(Closed(kTuningDialog));
    Settle(1);
    EXPECT_EQ(Relayed(), (Strings{R"({"t":19})", R"({"t":21,"s":15})", R"({"t":6})", R"({"t":19})", R"({"t":9,"d":4})",
                                  R"({"t":8,"d":4})", R"({"t":19})", R"({"t":18})", R"({"t":0})"}));
}

// The server opens technical tuning; the player picks the brakes, buys the sport brakes
// and later installs the ceramic ones he owns; the server's answers mark them and set the
// money, and a purchase is sent once however often it is confirmed.
TEST_F(ServerDrivesTuning, InTechnicalTuningBrakesAreBoughtAndInstalled)
{
    ServedWebCatalogues web("tuning-wholeapp-tech", {{"tune-items.json", SampleCatalogue()}});
    ASSERT_TRUE(SendAndShow(kTuningDialog, R"({"o":1,"w":3,"j":1000000,"m":980000,"n":"BMW M5","s":0,"k":[312,1]})",
                            [] { return ScreenAs<TechnicalViewController>(kTuningDialog) != nullptr; }));
    auto* tech = ScreenAs<TechnicalViewController>(kTuningDialog);
    ASSERT_NE(tech, nullptr);
    Advance(0.3);
    ASSERT_EQ(tech->tuningArray[1].size(), 3u) << "two brakes and their box";

    ASSERT_TRUE(Press(Mode(*tech, 0)));
    auto* choice = Shown<TuningChoiceViewControllerForSTO>(*tech);
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->items.size(), 5u);
    choice->collectionView->tapItem({0, 1});
    Advance(0.3);
    auto* detail = Shown<TuningViewController>(*choice);
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(detail->items.size(), 3u);
    detail->collectionView->tapItem({0, 0});
    Advance(0.3);
    EXPECT_EQ(detail->costLabel->text(), std::to_string(tech->tuningArray[1][0]->cost) + " ₽");
    ASSERT_TRUE(Press(detail->diagnostic.get()));
    auto* card = Shown<PopUpViewController>(*detail);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(Press(card->fixButton.get()));
    Press(card->fixButton.get());
    ASSERT_TRUE(ServerGotRelayed(5));
    EXPECT_EQ(tech->tuningArray[1][0]->status, 0) << "not bought until the server says so";

    ASSERT_TRUE(SendAndShow(kTuningDialog, R"({"t":7,"p":311,"r":-1,"m":965000})",
                            [&] { return tech->tuningArray[1][0]->status == 2; }));
    EXPECT_EQ(tech->moneyLabel->text(), "965 000");
    EXPECT_EQ(detail->moneyLabel->text(), "965 000");
    EXPECT_TRUE(detail->currentCell.expired());

    detail->collectionView->tapItem({0, 1});
    Advance(0.3);
    ASSERT_TRUE(Press(detail->diagnostic.get()));
    Press(detail->diagnostic.get());
    ASSERT_TRUE(ServerGotRelayed(8));
    ASSERT_TRUE(SendAndShow(kTuningDialog, R"({"t":10,"p":312,"r":311})",
                            [&] { return tech->tuningArray[1][1]->status == 2; }));
    EXPECT_EQ(tech->tuningArray[1][0]->status, 1);

    ASSERT_TRUE(Press(detail->exitButton.get()));
    ASSERT_TRUE(Closed(kTuningDialog));
    Settle(1);
    EXPECT_EQ(Relayed(), (Strings{R"({"t":19})", R"({"t":21,"s":37})", R"({"t":22,"d":0})", R"({"t":7,"d":311})", R"({"t":19})",
                                  R"({"t":19})", R"({"t":22,"d":1})", R"({"t":10,"d":312})", R"({"t":19})",
                                  R"({"t":18})", R"({"t":0})"}));
}

// A box of brakes in technical tuning: the case screen opens over the detail screen, its
// open control asks the server once, and the prize the server names comes on the card.
TEST_F(ServerDrivesTuning, ABoxOpensAndTheServersPrizeComesOnTheCard)
{
    ServedWebCatalogues web("tuning-wholeapp-case", {{"tune-items.json", SampleCatalogue()}});
    ASSERT_TRUE(SendAndShow(kTuningDialog, R"({"o":1,"w":3,"j":1000000,"m":980000,"n":"BMW M5","s":0,"k":[]})",
                            [] { return ScreenAs<TechnicalViewController>(kTuningDialog) != nullptr; }));
    auto* tech = ScreenAs<TechnicalViewController>(kTuningDialog);
    ASSERT_NE(tech, nullptr);
    Advance(0.3);
    ASSERT_EQ(tech->tuningArray[1].size(), 3u) << "two brakes and their box";
    const int64_t box = tech->tuningArray[1][2]->id;

    ASSERT_TRUE(Press(Mode(*tech, 0)));
    auto* choice = Shown<TuningChoiceViewControllerForSTO>(*tech);
    ASSERT_NE(choice, nullptr);
    choice->collectionView->tapItem({0, 1});
    Advance(0.3);
    auto* detail = Shown<TuningViewController>(*choice);
    ASSERT_NE(detail, nullptr);
    detail->collectionView->tapItem({0, 2});
    Advance(0.3);
    ASSERT_TRUE(Press(detail->diagnostic.get()));
    auto* caseScreen = Shown<OpenCaseViewController>(*detail);
    ASSERT_NE(caseScreen, nullptr);
    ASSERT_TRUE(Press(caseScreen->borderForOpenButton.get()));
    Press(caseScreen->borderForOpenButton.get());
    const std::string asked = R"({"t":11,"d":)" + std::to_string(box) + "}";
    ASSERT_TRUE(FramesUntil([&] {
        const auto got = Relayed();
        return std::count(got.begin(), got.end(), asked) == 1;
    }));

    ASSERT_TRUE(SendAndShow(kTuningDialog, R"({"t":11,"p":311})",
                            [&] { return Shown<OpenCardViewController>(*detail) != nullptr; }));
    auto* card = Shown<OpenCardViewController>(*detail);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->name->text(), "Спортивные");
    EXPECT_EQ(card->type->text(), "Тормоза");
    EXPECT_EQ(tech->tuningArray[1][0]->status, 1) << "the prize is the player's";
    Settle(1);
    const auto got = Relayed();
    EXPECT_EQ(std::count(got.begin(), got.end(), asked), 1) << "one open request however often it is tapped";

    ASSERT_TRUE(Press(card->exitButton.get()));
    Advance(1);
    ASSERT_TRUE(Press(detail->exitButton.get()));
    ASSERT_TRUE(Closed(kTuningDialog));
    // The exit's messages reach the server before the next test counts.
    ASSERT_TRUE(FramesUntil([&] {
        const auto sent = Relayed();
        return !sent.empty() && sent.back() == R"({"t":0})";
    }));
}
