// The donation store in the whole app, headless, with the game thread running and joined
// to a test server on 127.0.0.1 in this process; the store's catalogues come from a local
// web API through the real web client. The server opens the store and answers a purchase;
// the test taps as a player would, and the server must receive each message once, from
// this client.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens/donate/CardCollectionCell.h"
#include "app/screens/donate/DonateScreens.h"
#include "app/screens/donate/MainDonateViewController.h"
#include "app/screens/donate/ShopCards.h"
#include "app/screens/donate/RedDonateButton.h"
#include "tests/screens_donate/ServedStoreCatalogues.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tests/support/ServedWebCatalogues.h"

using namespace wholeapp;

namespace {

using Strings = std::vector<std::string>;
constexpr GUIManager::GUIID kDonate = GUIManager::GUIID::DONATE;

class ServerDrivesDonateStore : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterDonateScreens();
        LaunchWorld("donatestore-test");
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        ShutDownDonateScreens();
    }

    static bool Press(const ui::View* v)
    {
        const bool taken = Tap(v);
        Advance(0.3);
        return taken;
    }

    // A card's buy button hangs half below the card: only its upper half takes touches.
    static bool PressBuy(CardCollectionCell* card)
    {
        if (!card)
            return false;
        const ui::Rect r = card->redButton->bounds();
        const bool taken = TapAt(card->redButton.get(), {r.midX(), r.height() / 4});
        Advance(0.3);
        return taken;
    }

    static bool Shows(const std::shared_ptr<ui::View>& v) { return v && v->superview() && !v->isHidden(); }

    // The store opened by the server over the served catalogue, the player's tap on its pass
    // and the server's season in answer shown on the pass's level strip. Under
    // ASSERT_NO_FATAL_FAILURE.
    void OpenPass(MainDonateViewController*& store)
    {
        ASSERT_TRUE(SendAndShow(kDonate, servedstore::kOpening,
                                [] { return ScreenAs<MainDonateViewController>(kDonate) != nullptr; }));
        store = ScreenAs<MainDonateViewController>(kDonate);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(Press(store->passButton.get()));
        ASSERT_TRUE(ServerGot(kDonate, 1));
        const KestrelPassView& strip = *store->mainKestrelPassView->kestrelPassView;
        ASSERT_TRUE(SendAndShow(kDonate, servedstore::kSeason, [&] { return strip.state == 1; }));
    }
};

}  // namespace

// The server opens the store over the served catalogue; its categories list the catalogue's
// goods; a skin bought for KC and confirmed twice in a hurry reaches the server once; the
// balance moves only with the server's answer; leaving tells the server and closes.
TEST_F(ServerDrivesDonateStore, APurchaseForKCReachesTheServerOnceAndTheBalanceFollowsItsAnswer)
{
    ServedWebCatalogues web("donate-wholeapp", servedstore::Files());
    ASSERT_TRUE(SendAndShow(kDonate, servedstore::kOpening,
                            [] { return ScreenAs<MainDonateViewController>(kDonate) != nullptr; }));
    auto* store = ScreenAs<MainDonateViewController>(kDonate);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->donate.size(), 43u) << "the served catalogue less its hidden entry";
    EXPECT_EQ(store->bitcoinLabel->moneyLabel->text(), "1.250");
    EXPECT_EQ(store->pageTitle(), MainDonateViewController::kStockPage);

    const struct {
        ui::Button* button;
        const char* title;
        int cards;
    } pages[] = {{store->transportButton.get(), "ТРАНСПОРТ", 6}, {store->kitsButton.get(), "НАБОРЫ", 2},
                 {store->skinsButton.get(), "СКИНЫ", 3}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.title);
        ASSERT_TRUE(Press(page.button));
        EXPECT_EQ(store->pageTitle(), page.title);
        EXPECT_EQ(store->cardCollectionView->numberOfItems(0), page.cards);
    }

    auto* card = dynamic_cast<CardCollectionCell*>(store->cardCollectionView->cellForItem({0, 0}));
    ASSERT_TRUE(card && card->item);
    ASSERT_EQ(card->item->internalId, 30);
    EXPECT_EQ(card->redButton->priceLabel->text(), "350 KC");
    ASSERT_TRUE(PressBuy(card));
    ASSERT_TRUE(Shows(store->confirmView));
    EXPECT_EQ(store->confirmView->priceLabel->text(), "ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА 350 KC?");
    // The second tap lands where the confirmation stood, in the store's own coordinates.
    ui::View* root = &store->view();
    const ui::Rect yes = store->confirmView->confirmButton->convertRectTo(store->confirmView->confirmButton->bounds(), root);
    ASSERT_TRUE(Press(store->confirmView->confirmButton.get()));
    EXPECT_FALSE(store->confirmView->superview()) << "the confirmation is gone";
    TapAt(root, {yes.midX(), yes.midY()});
    Advance(0.3);
    ASSERT_TRUE(ServerGot(kDonate, 1));
    EXPECT_EQ(store->bitcoinLabel->moneyLabel->text(), "1.250") << "nothing is spent until the server says so";
    EXPECT_FALSE(Shows(store->popUpFailOrSuccesBuy));

    ASSERT_TRUE(SendAndShow(kDonate, R"({"t":0,"y":1,"m":"Покупка совершена","n":"Бизнесмен","id":30,"r":2500000,"s":900})",
                            [&] { return store->bitcoinLabel->moneyLabel->text() == "900"; }));
    EXPECT_TRUE(Shows(store->popUpFailOrSuccesBuy));
    EXPECT_EQ(store->popUpFailOrSuccesBuy->topTitleLabel->text(), "ПОКУПКА СОВЕРШЕНА");
    ASSERT_TRUE(Press(store->popUpFailOrSuccesBuy->redButton.get()));

    ASSERT_TRUE(Press(store->exitButton.get()));
    ASSERT_TRUE(Closed(kDonate));
    ExpectOnlyReceived(kDonate, Strings{R"({"t":0,"m":350,"p":30,"s":1})", R"({"t":3})"}, 1);
}

// The reward pass in the whole app: the player opens it, the server sends the season; the
// level strip stands at the player's level; a level bought with the server's consent makes
// its prize claimable, and the claim reaches the server once with the award shown; the
// tasks come when asked for and list their progress.
TEST_F(ServerDrivesDonateStore, ThePassOpensOnItsSeasonAndAPrizeIsClaimedOnce)
{
    ServedWebCatalogues web("donate-wholeapp-pass", servedstore::Files());
    MainDonateViewController* store = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPass(store));
    KestrelPassView& strip = *store->mainKestrelPassView->kestrelPassView;
    ASSERT_TRUE(Shows(store->mainKestrelPassView));
    EXPECT_EQ(store->mainKestrelPassView->levelLabel->text(), "4");
    // The player's column (level 4) is in view, with its next-level button.
    auto column = [&](int row) {
        return dynamic_cast<KestrelPassCell*>(strip.kestrelPassCollectionView->cellForItem({0, row}));
    };
    ASSERT_NE(column(3), nullptr);
    const ui::Rect seen = strip.kestrelPassCollectionView->bounds();
    EXPECT_TRUE(seen.intersects(column(3)->frame())) << "the strip stands at the player's level";

    // The next-level button's half inside its column takes the touch.
    const ui::Rect next = column(3)->nextLevelButton->bounds();
    ASSERT_TRUE(TapAt(column(3)->nextLevelButton.get(), {next.width() / 4, next.midY()}));
    Advance(0.3);
    ASSERT_TRUE(Shows(store->confirmViewBuyLevel));
    // The button and its confirmation name one price, the catalogue's.
    EXPECT_EQ(column(3)->priceLevelButton->text(), "100 KC");
    EXPECT_EQ(store->confirmViewBuyLevel->priceLabel->text(), "ПОВЫСИТЬ УРОВЕНЬ ЗА 100 KC?");
    ASSERT_TRUE(Press(store->confirmViewBuyLevel->confirmButton.get()));
    ASSERT_TRUE(ServerGot(kDonate, 2));
    ASSERT_TRUE(SendAndShow(kDonate, R"({"t":-1,"la":0,"ty":1,"s":1})",
                            [&] { return strip.cellArray2.size() > 4 && strip.cellArray2[4].state == PassCellState::Done; }));
    EXPECT_EQ(store->mainKestrelPassView->levelLabel->text(), "5");
    KestrelPassCell* bought = column(4);
    ASSERT_NE(bought, nullptr);
    ASSERT_TRUE(Press(bought->getButtonStandard.get()));
    EXPECT_TRUE(Shows(store->popUpTakeAward));
    EXPECT_EQ(store->popUpTakeAward->titleLabel->text(), "50.000 ₽");
    Press(bought->getButtonStandard.get());
    ASSERT_TRUE(ServerGot(kDonate, 3));
    ASSERT_TRUE(Press(store->popUpTakeAward->takeButton.get()));

    // The tasks, asked for by their tab, list their progress.
    TasksView& tasks = *store->mainKestrelPassView->tasksView;
    ASSERT_TRUE(Press(store->mainKestrelPassView->tasksButton.get()));
    ASSERT_TRUE(ServerGot(kDonate, 4));
    ASSERT_TRUE(SendAndShow(kDonate,
                            R"({"t":-1,"la":1,"ty":0,"tm":43200,"pi":[5,0,60,6,1,3,1,2,20,3,0,4,9,0,0,)"
                            R"(1,0,12,2,0,20000,4,1,5,3,2,15,9,0,2,7,0,1,8,1,10,7,2,3,8,0,4,7,0,0]})",
                            [&] { return tasks.state == 1; }));
    auto* driving = dynamic_cast<TaskCell*>(tasks.taskSeasonCollectionView->cellForItem({0, 0}));
    ASSERT_NE(driving, nullptr);
    EXPECT_EQ(driving->taskProgressLabel->text(), "12 из 20");

    ASSERT_TRUE(Press(store->exitButton.get()));
    ASSERT_TRUE(Closed(kDonate));
    ExpectOnlyReceived(kDonate,
                       Strings{R"({"t":-2})", R"({"t":-1,"ty":1,"la":0,"id":0})",
                               R"({"t":-1,"la":0,"ty":2,"id":5,"p":0})", R"({"la":1,"ty":0,"t":-1})",
                               R"({"t":3})"},
                       1);
}

// Two levels bought in a row: each keeps its prize to claim (the first is not shown
// collected by the second), a prize claimed stays collected when a later purchase
// redraws the strip, and each claim reaches the server once.
TEST_F(ServerDrivesDonateStore, EachLevelBoughtKeepsItsPrizeToClaimUntilItIsClaimed)
{
    ServedWebCatalogues web("donate-wholeapp-pass-levels", servedstore::Files());
    MainDonateViewController* store = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPass(store));
    KestrelPassView& strip = *store->mainKestrelPassView->kestrelPassView;
    ASSERT_TRUE(strip.kestrelPassItems && strip.kestrelPassItems->StandartLevel.size() > 6);
    auto column = [&](int row) {
        strip.kestrelPassCollectionView->scrollToItem({0, row}, ui::ScrollPosition::Left, false);
        Advance(0.1);
        return dynamic_cast<KestrelPassCell*>(strip.kestrelPassCollectionView->cellForItem({0, row}));
    };
    size_t sent = 1;
    // The level after `row` bought through its next-level button and confirmed.
    auto buyFrom = [&](int row) {
        KestrelPassCell* c = column(row);
        ASSERT_NE(c, nullptr);
        ASSERT_FALSE(c->nextLevelButton->isHidden());
        const ui::Rect next = c->nextLevelButton->bounds();
        ASSERT_TRUE(TapAt(c->nextLevelButton.get(), {next.width() / 4, next.midY()}));
        Advance(0.3);
        ASSERT_TRUE(Shows(store->confirmViewBuyLevel));
        ASSERT_TRUE(Press(store->confirmViewBuyLevel->confirmButton.get()));
        ASSERT_TRUE(ServerGot(kDonate, ++sent));
        ASSERT_TRUE(SendAndShow(kDonate, R"({"t":-1,"la":0,"ty":1,"s":1})", [&] {
            return strip.cellArray2[static_cast<size_t>(row + 1)].state == PassCellState::Done;
        }));
    };
    // Its get button ("ПОЛУЧИТЬ") shown.
    auto claimable = [&](int row) {
        KestrelPassCell* c = column(row);
        return c && !c->getButtonStandard->isHidden();
    };
    auto claim = [&](int row) {
        KestrelPassCell* c = column(row);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(Press(c->getButtonStandard.get()));
        ASSERT_TRUE(ServerGot(kDonate, ++sent));
        ASSERT_TRUE(Shows(store->popUpTakeAward));
        ASSERT_TRUE(Press(store->popUpTakeAward->takeButton.get()));
    };

    ASSERT_NO_FATAL_FAILURE(buyFrom(3));
    ASSERT_NO_FATAL_FAILURE(buyFrom(4));
    EXPECT_TRUE(claimable(4)) << "the first level bought keeps its prize to claim";
    EXPECT_TRUE(claimable(5));
    EXPECT_EQ(store->mainKestrelPassView->levelLabel->text(), "6");
    ASSERT_NO_FATAL_FAILURE(claim(4));
    ASSERT_NO_FATAL_FAILURE(buyFrom(5));
    EXPECT_FALSE(claimable(4)) << "a prize claimed stays collected";
    EXPECT_FALSE(column(4)->checkMarkStandard->isHidden());
    EXPECT_TRUE(claimable(5)) << "the second level bought keeps its prize to claim";
    ASSERT_NO_FATAL_FAILURE(claim(5));

    // The prizes' ids, read before the store closes and frees the strip.
    const auto& standard = strip.kestrelPassItems->StandartLevel;
    const std::vector<int64_t> ids = {standard[4].id, standard[5].id};
    auto claimed = [&](size_t row) {
        return R"({"t":-1,"la":0,"ty":2,"id":)" + std::to_string(ids[row - 4]) + R"(,"p":0})";
    };
    ASSERT_TRUE(Press(store->exitButton.get()));
    ASSERT_TRUE(Closed(kDonate));
    const std::string buy = R"({"t":-1,"ty":1,"la":0,"id":0})";
    ExpectOnlyReceived(kDonate, Strings{R"({"t":-2})", buy, buy, claimed(4), buy, claimed(5), R"({"t":3})"}, 1);
}

