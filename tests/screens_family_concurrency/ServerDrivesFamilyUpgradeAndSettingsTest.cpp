// The family upgrade and settings in the whole app, headless, joined to a test server on
// 127.0.0.1 in this process; the upgrade levels come from the family catalogue through the
// real web client. The server opens the screens and answers; each request must reach it
// once, and the screens change only on its answers.

#include <gtest/gtest.h>

#include "app/screens/family/InfoFamilyViewController.h"
#include "app/screens/family/MainScreenFamilyViewController.h"
#include "app/screens/family/MenuFamilyViewController.h"
#include "app/screens/family/SettingsFamilyViewController.h"
#include "app/screens/family/UpgradeFamilyViewController.h"
#include "tests/screens_family/FamilyFixture.h"
#include "tests/screens_family/FamilyUpgradeFixture.h"
#include "tests/screens_family/ServedFamilyCatalogue.h"
#include "tests/screens_family_concurrency/ServerDrivesFamilyScreens.h"

using namespace wholeapp;

namespace {
constexpr GUIID kFamilyScreenId = GUIID::DIALOG_FAMILY_SYSTEM;
}  // namespace

// The levels, the warehouse chosen and asked for twice in a hurry, the server's yes: one
// request, the level up and the price taken.
TEST_F(ServerDrivesFamilyScreens, AnUpgradeReachesTheServerOnceAndItsAnswerRaisesTheLevel)
{
    ServedFamilyCatalogue catalogue(familyfixture::kUpgradeCatalogue);
    ASSERT_TRUE(SendAndShow(kFamilyScreenId, familyfixture::kOpening,
                            [&] { return ScreenAs<MainScreenFamilyViewController>(kFamilyScreenId) != nullptr; }));
    auto* family = ScreenAs<MainScreenFamilyViewController>(kFamilyScreenId);
    ASSERT_NE(family, nullptr);
    ASSERT_TRUE(SendAndShow(kFamilyScreenId, familyfixture::kUpgradeLevels,
                            [&] { return family->upgradeScreen != nullptr; }));
    auto* upgrade = dynamic_cast<UpgradeFamilyViewController*>(family->upgradeScreen.get());
    ASSERT_NE(upgrade, nullptr);
    ASSERT_TRUE(TapRow(*upgrade->mainCollectionView, 0));
    ASSERT_TRUE(Tap(upgrade->upButton.get()));
    ASSERT_TRUE(Tap(upgrade->upButton.get()));
    ASSERT_TRUE(ServerGot(kFamilyScreenId, 1));
    EXPECT_EQ(upgrade->levels->y[0], 2) << "the server decides";
    ASSERT_TRUE(SendAndShow(kFamilyScreenId, R"({"t":4,"s":1,"id":0})", [&] { return upgrade->levels->y[0] == 3; }));
    EXPECT_EQ(upgrade->levels->m, 150000);
    ASSERT_TRUE(SendUtf8(kFamilyScreenId, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(kFamilyScreenId) == nullptr; }));
    Settle();
    EXPECT_EQ(ReceivedTexts(kFamilyScreenId), Strings{R"({"t":4,"s":1,"id":0})"});
}

// A granted upgrade takes its price from the family's money everywhere it is shown: the
// panel's "На складе", the upgrade screen's header and, back there, the main screen's. The
// tokens beside it stay as they were.
TEST_F(ServerDrivesFamilyScreens, AGrantedUpgradesPriceLeavesTheHeadersWithThePanelsMoney)
{
    ServedFamilyCatalogue catalogue(familyfixture::kUpgradeCatalogue);
    ASSERT_TRUE(SendAndShow(kFamilyScreenId,
                            R"({"o":1,"b":3,"is":1,"j":450000,"k":1,"m":1500000,"n":"Северные Волки","pi":27,)"
                            R"("pn":"Дмитрий_Волков","y":0})",
                            [&] { return ScreenAs<MainScreenFamilyViewController>(kFamilyScreenId) != nullptr; }));
    auto family = Held<MainScreenFamilyViewController>(kFamilyScreenId);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->header.moneyLabel2->text(), "450000");
    ASSERT_TRUE(SendAndShow(kFamilyScreenId, familyfixture::kUpgradeLevels,
                            [&] { return family->upgradeScreen != nullptr; }));
    auto upgrade = std::dynamic_pointer_cast<UpgradeFamilyViewController>(family->upgradeScreen);
    ASSERT_NE(upgrade, nullptr);
    ASSERT_TRUE(TapRow(*upgrade->mainCollectionView, 0));
    EXPECT_EQ(upgrade->inBoxLabel->text(), "На складе: 450000 из 300000₽");
    EXPECT_EQ(upgrade->header.moneyLabel2->text(), "450000");
    ASSERT_TRUE(Tap(upgrade->upButton.get()));
    ASSERT_TRUE(ServerGot(kFamilyScreenId, 1));
    ASSERT_TRUE(SendAndShow(kFamilyScreenId, R"({"t":4,"s":1,"id":0})", [&] { return upgrade->levels->y[0] == 3; }));
    EXPECT_EQ(upgrade->inBoxLabel->text(), "На складе: 150000 из 400000₽");
    EXPECT_EQ(upgrade->header.moneyLabel2->text(), "150000") << "the upgrade screen's header";
    EXPECT_EQ(upgrade->header.moneyLabel->text(), "1500000") << "the tokens are not what it cost";
    ASSERT_TRUE(Press(upgrade->header.backButton.get()));
    ASSERT_TRUE(FramesUntil([&] { return upgrade->viewIfLoaded() && !upgrade->view().superview(); }));
    EXPECT_EQ(family->header.moneyLabel2->text(), "150000") << "the main screen's header";
    EXPECT_EQ(family->header.moneyLabel->text(), "1500000");
    ASSERT_TRUE(SendUtf8(kFamilyScreenId, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(kFamilyScreenId) == nullptr; }));
    Settle();
    EXPECT_EQ(ReceivedTexts(kFamilyScreenId), Strings{R"({"t":4,"s":1,"id":0})"});
}

// The settings from the menu, a rank's permission switched and the server's answer handed
// through the settings to the rank screen.
TEST_F(ServerDrivesFamilyScreens, ASettingsRankPermissionReachesTheServerAndItsAnswerComesBack)
{
    ASSERT_TRUE(SendAndShow(kFamilyScreenId, familyfixture::kOpening,
                            [&] { return ScreenAs<MainScreenFamilyViewController>(kFamilyScreenId) != nullptr; }));
    auto* family = ScreenAs<MainScreenFamilyViewController>(kFamilyScreenId);
    ASSERT_NE(family, nullptr);
    ASSERT_TRUE(SendAndShow(kFamilyScreenId, familyfixture::kMenu, [&] { return family->menuVC != nullptr; }));
    auto* menu = family->menuVC.get();
    ASSERT_TRUE(SendAndShow(kFamilyScreenId,
                            R"({"t":5,"id":1,"st":3,"r":["Новичок","Участник","Боец","Заместитель","Глава семьи"],"cl":2,)"
                            R"("rp":[1,4,3,5,2,5]})",
                            [&] { return menu->settingsVC != nullptr; }));
    auto* settings = dynamic_cast<SettingsFamilyViewController*>(menu->settingsVC.get());
    ASSERT_NE(settings, nullptr);
    settings->collectionRangs->scrollToItem({0, 2}, ui::ScrollPosition::Middle, false);
    Advance(0.05);
    auto* rank = dynamic_cast<family::RangsFamilyCollectionViewCell*>(settings->collectionRangs->cellForItem({0, 2}));
    ASSERT_NE(rank, nullptr);
    ASSERT_TRUE(Tap(rank->button.get()));
    Advance(0.3);
    ASSERT_NE(settings->infoVC, nullptr);
    auto* row = dynamic_cast<family::InfoFamilyCollectionViewCell*>(settings->infoVC->collectionRangs->cellForItem({0, 1}));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(Tap(row->switchCell.get()));
    ASSERT_TRUE(Tap(row->switchCell.get()));
    ASSERT_TRUE(ServerGot(kFamilyScreenId, 2));
    ASSERT_TRUE(SendAndShow(kFamilyScreenId, R"({"t":5,"id":1,"s":2,"n":1,"k":1,"b":0})",
                            [&] { return settings->dataAboutCapabilities[1] == 5; }));
    ASSERT_TRUE(SendUtf8(kFamilyScreenId, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(kFamilyScreenId) == nullptr; }));
    Settle();
    EXPECT_EQ(ReceivedTexts(kFamilyScreenId), (Strings{R"({"t":5,"s":2,"id":1,"r":3,"k":1,"n":1})",
                                               R"({"t":5,"s":2,"id":1,"r":3,"k":1,"n":0})"}));
}
