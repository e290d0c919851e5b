// The family and faction screens in the whole app, headless, with the game thread running
// and joined to a test server on 127.0.0.1 in this process: the server opens the family
// screen, its menu, the members and the safe, and the faction screen and its exchange,
// with its GUI-JSON packets; the test taps as a player would, and the server must receive
// each request once, from this client, and the screens must follow its answers.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/faction/ExchangeViewController.h"
#include "app/screens/faction/FactionCells.h"
#include "app/screens/faction/MainScreenViewController.h"
#include "app/screens/family/AdsFamilyViewController.h"
#include "app/screens/family/AutoParkFamilyViewController.h"
#include "app/screens/family/FamilyScreens.h"
#include "app/screens/family/MainScreenFamilyViewController.h"
#include "app/screens/family/MenuFamilyViewController.h"
#include "app/screens/family/SafeFamilyViewController.h"
#include "app/screens/family/StaffFamilyViewController.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Cp1251.h"
#include "tests/screens_family/FamilyFixture.h"
#include "tests/screens_family/ServedFactionCatalogues.h"
#include "tests/screens_family_concurrency/ServerDrivesFamilyScreens.h"
#include "tests/support/HeadlessAppWithServer.h"

using namespace wholeapp;

TEST_F(ServerDrivesFamilyScreens, TheMenuLeadsToTheMembersAndTheSafeWhichFollowsTheServer)
{
    const GUIID id = GUIID::DIALOG_FAMILY_SYSTEM;
    ASSERT_TRUE(SendAndShow(id, familyfixture::kOpening,
                            [&] { return ScreenAs<MainScreenFamilyViewController>(id) != nullptr; }));
    auto* family = ScreenAs<MainScreenFamilyViewController>(id);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->header.familyName->text(), "Северные Волки");

    // The control button asks for the menu; the server's answer opens it.
    ASSERT_TRUE(Press(family->header.controlButton.get()));
    ASSERT_TRUE(Press(family->header.controlButton.get()));
    ASSERT_TRUE(ServerGot(id, 1));
    ASSERT_TRUE(SendAndShow(id, familyfixture::kMenu, [&] { return family->menuVC != nullptr; }));
    auto* menu = family->menuVC.get();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->nickAndIdLabel->text(), "Дмитрий_Волков [27]");

    // Members: asked for, then shown from the server's page.
    ASSERT_TRUE(TapRow(*menu->collectionView, 1));
    ASSERT_TRUE(ServerGot(id, 2));
    ASSERT_TRUE(SendAndShow(id, familyfixture::kMembers, [&] { return menu->staffVC != nullptr; }));
    ASSERT_NE(menu->staffVC, nullptr);
    EXPECT_EQ(menu->staffVC->collectionView->numberOfItems(0), 6);
    ASSERT_TRUE(Press(menu->staffVC->header.backButton.get()));

    // The safe opens at once from the menu's summary; interacting asks the server, once.
    ASSERT_TRUE(SendAndShow(id, familyfixture::kMenu, [&] { return family->menuVC != nullptr; }));
    menu = family->menuVC.get();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(TapRow(*menu->collectionView, 2));
    SafeFamilyViewController* safe = nullptr;
    for (auto& c : menu->children())
        if (auto* s = dynamic_cast<SafeFamilyViewController*>(c.get()))
            safe = s;
    ASSERT_NE(safe, nullptr);
    ASSERT_TRUE(Tap(safe->upButton.get()));
    ASSERT_TRUE(Tap(safe->upButton.get()));
    const size_t upTo = ReceivedTexts(id).size() + 1;
    ASSERT_TRUE(ServerGot(id, upTo));

    // A deposit made: the server's new contents replace the text.
    ASSERT_TRUE(SendAndShow(id, familyfixture::kSafeContents, [&] { return menu->safeVC != nullptr; }));
    ASSERT_NE(menu->safeVC, nullptr);
    EXPECT_EQ(menu->safeVC->textCaseLabel->attributedText()->string().rfind("1. 1300000₽\n", 0), 0u);
    // A withdrawal: the server asks for its message back and closes the family screens.
    const std::string close = R"({"t":5,"id":3,"s":1,"np":[0,0,0,0,0]})";
    ASSERT_TRUE(SendUtf8(id, close));
    ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(id) == nullptr; }));
    ASSERT_TRUE(ServerGot(id, upTo + 1));
    Settle();
    // The members page asks for its first member's details, the name in Windows-1251.
    const std::string details = ui::cp1251::fromUtf8(R"({"t":5,"id":2,"s":1,"n":"Дмитрий_Волков"})").value_or("");
    EXPECT_EQ(ReceivedTexts(id), (Strings{R"({"t":5})", R"({"t":5,"id":2})", details, R"({"t":5,"id":3,"r":0})", close}));
}

TEST_F(ServerDrivesFamilyScreens, TheFactionExchangeSendsAGoodOnceAndShowsTheServersBalance)
{
    ServedFactionCatalogues catalogues;
    const GUIID id = GUIID::DIALOG_FRACTIONS;
    auto faction = OpenFaction();
    ASSERT_NE(faction, nullptr);
    EXPECT_EQ(faction->header.moneyLabel->text(), "840");

    ASSERT_TRUE(Press(faction->header.exchangeButton.get()));
    ASSERT_TRUE(ServerGot(id, 1));
    ASSERT_TRUE(SendAndShow(id, R"({"page":8})", [&] { return faction->exchangeVC != nullptr; }));
    auto* exchange = faction->exchangeVC.get();
    ASSERT_NE(exchange, nullptr);
    ASSERT_EQ(exchange->collectionView->numberOfItems(0), 6);
    exchange->collectionView->scrollToItem({0, 1}, ui::ScrollPosition::Middle, false);
    Advance(0.05);
    auto* vest = exchange->collectionView->cellForItem({0, 1});
    ASSERT_NE(vest, nullptr);
    ASSERT_TRUE(Tap(vest));
    ASSERT_TRUE(Tap(vest));
    ASSERT_TRUE(ServerGot(id, 2));
    EXPECT_EQ(exchange->header.moneyLabel->text(), "840") << "the server decides";
    ASSERT_TRUE(SendAndShow(id, R"({"fraction_tokens_value":760})",
                            [&] { return exchange->header.moneyLabel->text() == "760"; }));

    ASSERT_TRUE(Press(exchange->header.exitButton.get()));
    ASSERT_TRUE(ServerGot(id, 3));
    EXPECT_NE(GUIManager::shared().screen(id), nullptr) << "exit waits for the server's close";
    ASSERT_TRUE(SendUtf8(id, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(id) == nullptr; }));
    Settle();
    EXPECT_EQ(ReceivedTexts(id), (Strings{R"({"page":1,"button":3})", R"({"page":8,"button":20,"uniqueID":2})",
                                          R"({"page":8,"button":1})"}));
}

// The car park: the tile asks, the server's list opens it; a vehicle chosen, its state, a
// load confirmed; the access rank raised once however often the plus is tapped.
TEST_F(ServerDrivesFamilyScreens, TheCarParkSendsEachChoiceOnceAndFollowsTheServer)
{
    const GUIID id = GUIID::DIALOG_FAMILY_SYSTEM;
    ASSERT_TRUE(SendAndShow(id, familyfixture::kOpening,
                            [&] { return ScreenAs<MainScreenFamilyViewController>(id) != nullptr; }));
    auto* family = ScreenAs<MainScreenFamilyViewController>(id);
    ASSERT_NE(family, nullptr);
    ASSERT_TRUE(Press(family->carImage.get()));
    ASSERT_TRUE(Press(family->carImage.get()));
    ASSERT_TRUE(ServerGot(id, 1));
    ASSERT_TRUE(SendAndShow(id, R"({"t":2,"n":["Lada Priora","BMW M5 F90"],"id":[412,418],"g":""})",
                            [&] { return family->autoPark != nullptr; }));
    auto* park = dynamic_cast<AutoParkFamilyViewController*>(family->autoPark.get());
    ASSERT_NE(park, nullptr);
    ASSERT_EQ(park->mainCollectionView->numberOfItems(0), 2);

    ASSERT_TRUE(TapRow(*park->mainCollectionView, 1));
    ASSERT_TRUE(ServerGot(id, 2));
    ASSERT_TRUE(SendAndShow(id, R"({"t":2,"d":0,"cb":1,"r":3})", [&] { return park->currentRang == 3; }));
    ASSERT_EQ(park->rightCollectionView->numberOfItems(0), 7);
    ASSERT_TRUE(TapRow(*park->rightCollectionView, 3));
    ASSERT_TRUE(ServerGot(id, 3));
    ASSERT_TRUE(SendAndShow(id, R"({"t":2,"d":1})", [&] { return park->statusForCar == 1; }));
    ASSERT_EQ(park->rightCollectionView->numberOfItems(0), 5);

    park->rightCollectionView->scrollToItem({0, 3}, ui::ScrollPosition::Middle, false);
    Advance(0.05);
    auto* access = dynamic_cast<family::AutoParkCollectionViewCell*>(park->rightCollectionView->cellForItem({0, 3}));
    ASSERT_NE(access, nullptr);
    ASSERT_TRUE(Tap(access->plusButton.get()));
    ASSERT_TRUE(Tap(access->plusButton.get()));
    ASSERT_TRUE(ServerGot(id, 4));
    ASSERT_TRUE(SendAndShow(id, R"({"t":2,"d":1})", [&] { return park->currentRang == 4; }));

    ASSERT_TRUE(Press(park->header.exitButton.get()));
    ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(id) == nullptr; }));
    ASSERT_TRUE(ServerGot(id, 5));
    Settle();
    EXPECT_EQ(ReceivedTexts(id), (Strings{R"({"t":2})", R"({"t":2,"s":1,"id":418})", R"({"t":2,"s":2,"m":418,"id":5})",
                                          R"({"t":2,"s":2,"m":418,"id":3,"r":1})", R"({"t":8})"}));
}

// The adverts: asked for, the server's list opens them; a post and a confirmed deletion
// each reach the server once, and the rows follow the server's answers.
TEST_F(ServerDrivesFamilyScreens, TheAdvertsPostAndDeleteOnceAndFollowTheServer)
{
    const GUIID id = GUIID::DIALOG_FAMILY_SYSTEM;
    ASSERT_TRUE(SendAndShow(id, familyfixture::kOpening,
                            [&] { return ScreenAs<MainScreenFamilyViewController>(id) != nullptr; }));
    auto* family = ScreenAs<MainScreenFamilyViewController>(id);
    ASSERT_NE(family, nullptr);
    ASSERT_TRUE(Press(family->header.notificationButton.get()));
    ASSERT_TRUE(ServerGot(id, 1));
    ASSERT_TRUE(SendAndShow(id, R"({"t":6,"m":["Сбор в 20:00","Анна_Смирнова","Ищем механика","Игорь_Петров"],"x":[31,32]})",
                            [&] { return family->adsScreen != nullptr; }));
    auto* ads = dynamic_cast<AdsFamilyViewController*>(family->adsScreen.get());
    ASSERT_NE(ads, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return ads->collectionView->numberOfItems(0) == 2; }));

    ads->textField->setText("Война в 21:00");
    ASSERT_TRUE(Tap(ads->plusButton.get()));
    ASSERT_TRUE(Tap(ads->plusButton.get()));
    ASSERT_TRUE(ServerGot(id, 2));
    ASSERT_TRUE(SendAndShow(id, R"({"t":6,"b":1,"k":"Война в 21:00","n":"Дмитрий_Волков","x":33})",
                            [&] { return ads->dataForCells.size() == 3; }));

    ASSERT_TRUE(TapRow(*ads->collectionView, 2));
    ASSERT_NE(ads->dialogView, nullptr);
    ASSERT_TRUE(Tap(Find("dialogFirstButton")));
    ASSERT_TRUE(ServerGot(id, 3));
    ASSERT_TRUE(SendAndShow(id, R"({"t":6,"x":-1})", [&] { return ads->dataForCells.size() == 2; }));
    EXPECT_EQ(ads->dataForCells[1].name, "Анна_Смирнова");

    ASSERT_TRUE(Press(ads->header.exitButton.get()));
    ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(id) == nullptr; }));
    ASSERT_TRUE(ServerGot(id, 4));
    Settle();
    const auto post = ui::cp1251::fromUtf8(R"({"t":6,"b":1,"m":"Война в 21:00"})").value_or("");
    EXPECT_EQ(ReceivedTexts(id), (Strings{R"({"t":6})", post, R"({"t":6,"b":2,"x":32})", R"({"t":8})"}));
}
