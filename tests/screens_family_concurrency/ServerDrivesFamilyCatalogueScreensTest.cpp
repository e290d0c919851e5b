// The family store, tasks, rating and awards in the whole app, headless, with the game
// thread running and joined to a test server on 127.0.0.1 in this process; the family
// catalogue comes from a local web API through the real web client. The server opens the
// family screen and answers with a balance and a rating; the test taps as a player would,
// and the server must receive each request once, from this client.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens/family/AwardsFamilyViewController.h"
#include "app/screens/family/FamilyTaskViewController.h"
#include "app/screens/family/MainScreenFamilyViewController.h"
#include "app/screens/family/RatingFamilyViewController.h"
#include "app/screens/family/StoreViewController.h"
#include "tests/screens_family/FamilyFixture.h"
#include "tests/screens_family/FamilyRatingFixture.h"
#include "tests/screens_family/ServedFamilyCatalogue.h"
#include "tests/screens_family_concurrency/ServerDrivesFamilyScreens.h"

using namespace wholeapp;

namespace {

constexpr GUIID kFamily = GUIID::DIALOG_FAMILY_SYSTEM;

template <class Screen>
Screen* ChildOf(ui::ViewController& parent)
{
    for (auto& c : parent.children())
        if (auto* s = dynamic_cast<Screen*>(c.get()))
            return s;
    return nullptr;
}

}  // namespace

// The store tile opens the catalogue's goods; a good bought twice in a row reaches the
// server once, and the balance it answers reaches the store's header. The tasks tile opens
// the tasks; the start of the chosen one reaches the server once.
TEST_F(ServerDrivesFamilyScreens, StorePurchaseAndTaskStartReachTheServerOnce)
{
    ServedFamilyCatalogue catalogue;
    ASSERT_TRUE(SendAndShow(kFamily, familyfixture::kOpening,
                            [&] { return ScreenAs<MainScreenFamilyViewController>(kFamily) != nullptr; }));
    auto* family = ScreenAs<MainScreenFamilyViewController>(kFamily);
    ASSERT_NE(family, nullptr);

    ASSERT_TRUE(Press(family->storeImage.get()));
    auto* store = ChildOf<StoreViewController>(*family);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->collectionView->numberOfItems(0), 8);
    ASSERT_TRUE(TapRow(*store->collectionView, 4));
    ASSERT_TRUE(TapRow(*store->collectionView, 4));
    ASSERT_TRUE(ServerGot(kFamily, 1));
    EXPECT_EQ(store->header.moneyLabel->text(), "1500000") << "the server decides";
    ASSERT_TRUE(SendAndShow(kFamily, R"({"t":3,"s":1,"na":1499880})",
                            [&] { return store->header.moneyLabel->text() == "1499880"; }));
    ASSERT_TRUE(Press(store->header.backButton.get()));
    EXPECT_EQ(ChildOf<StoreViewController>(*family), nullptr);

    ASSERT_TRUE(Press(family->infoImage.get()));
    auto* tasks = dynamic_cast<FamilyTaskViewController*>(family->tasksScreen.get());
    ASSERT_NE(tasks, nullptr);
    ASSERT_TRUE(TapRow(*tasks->collectionView, 2));
    EXPECT_EQ(tasks->titleLabel->text(), "Задание «Ограбление инкассатора»");
    ASSERT_TRUE(Tap(tasks->startButton.get()));
    ASSERT_TRUE(Tap(tasks->startButton.get()));
    ASSERT_TRUE(ServerGot(kFamily, 2));
    ASSERT_TRUE(SendUtf8(kFamily, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(kFamily) == nullptr; }));
    Settle();
    EXPECT_EQ(ReceivedTexts(kFamily), (Strings{R"({"t":3,"id":5})", R"({"t":1,"id":13})"}));
}

// The trophy asks for the rating; the server's rating shows with the player's family in
// its panel; the awards open from it with the catalogue's rewards; the exit leaves.
TEST_F(ServerDrivesFamilyScreens, TheServersRatingShowsAndTheAwardsOpenFromIt)
{
    ServedFamilyCatalogue catalogue;
    ASSERT_TRUE(SendAndShow(kFamily, familyfixture::kOpening,
                            [&] { return ScreenAs<MainScreenFamilyViewController>(kFamily) != nullptr; }));
    auto* family = ScreenAs<MainScreenFamilyViewController>(kFamily);
    ASSERT_NE(family, nullptr);
    ASSERT_TRUE(Press(family->header.trophyButton.get()));
    ASSERT_TRUE(ServerGot(kFamily, 1));
    ASSERT_TRUE(SendAndShow(kFamily, familyfixture::kRating, [&] {
                    auto* r = dynamic_cast<RatingFamilyViewController*>(family->ratingScreen.get());
        return r && r->collectionView->numberOfItems(0) == 7;
    }));
    auto* rating = dynamic_cast<RatingFamilyViewController*>(family->ratingScreen.get());
    ASSERT_NE(rating, nullptr);
    EXPECT_EQ(rating->yourRankLabel->text(), "2");
    EXPECT_EQ(rating->yourRepLabel->text(), "1340");
    EXPECT_EQ(rating->imageRating->image() ? rating->imageRating->image()->name() : "", "secondState");

    ASSERT_TRUE(Press(rating->header.trophyButton.get()));
    ASSERT_TRUE(Tap(rating->awardsFamily.get()));
    Advance(0.3);
    ASSERT_NE(rating->awardsScreen, nullptr);
    auto* awards = rating->awardsScreen.get();
    ASSERT_TRUE(awards->textLabel2->attributedText());
    EXPECT_EQ(awards->textLabel2->attributedText()->string(),
              "-доп. авто слот: +1\n-баланс: 5000000₽\n-семейных монет: +500\n-жетонов: +300");

    ASSERT_TRUE(Tap(awards->header.exitButton.get()));
    ASSERT_TRUE(ServerGot(kFamily, 2));
    ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(kFamily) == nullptr; }));
    Settle();
    EXPECT_EQ(ReceivedTexts(kFamily), (Strings{R"({"t":7})", R"({"t":8})"}));
}
