// The store opened from the web client's catalogues: its two category rows and their
// arrows, the services page, a purchase for the premium currency and what the game
// receives, and leaving the store.

#include <gtest/gtest.h>

#include "tests/screens_donate/ServedStore.h"

using nlohmann::json;
using servedstore::ServedStoreScene;

namespace {

// Covers the state at opening, then the lower pages in turn, then services and back. The steps
// build on each other, so changing their order changes what the later checks expect.
TEST(DonateCategories, TheStoreOpensOnGoodsAndItsPagesListTheServedCatalogue)
{
    ServedStoreScene s;
    MainDonateViewController* store = s.store();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->donate.size(), 43u) << "the hidden entry 110 is never offered";
    EXPECT_TRUE(store->kestrelPassItems.has_value());
    EXPECT_EQ(store->pageTitle(), MainDonateViewController::kStockPage);
    // Opening counts as being on goods, so its button in the upper row is the red one while
    // services stays grey.
    EXPECT_EQ(store->goodsButton->backgroundColor(), ui::Color::rgb(226, 49, 12));
    EXPECT_EQ(store->servicesButton->backgroundColor(), ui::Color::rgb(56, 56, 61));
    const struct {
        ui::Button* button;
        const char* title;
        int cards;
    } pages[] = {
        {store->transportButton.get(), "ТРАНСПОРТ", 6}, {store->skinsButton.get(), "СКИНЫ", 3},
        {store->kitsButton.get(), "НАБОРЫ", 2},         {store->vipButton.get(), "VIP", 3},
        {store->accsButton.get(), "АКСЕССУАРЫ", 2},
    };
    // Accessories has to stay last in the table: the page left open here is the one the return
    // from services is expected to bring back.
    for (const auto& page : pages) {
        SCOPED_TRACE(page.title);
        s.tap(page.button);
        EXPECT_EQ(store->pageTitle(), page.title);
        EXPECT_EQ(store->cardCollectionView->numberOfItems(0), page.cards);
        // A page button's tag is the number the store keeps for its page. The arrows step through
        // the same numbers, 0 to 5, so the two must stay in step.
        EXPECT_EQ(store->currentPageBottom, page.button->tag());
        if (page.button == store->vipButton.get()) {
            EXPECT_TRUE(store->indicator->isHidden());
        }
    }
    // Services: the lower row, the title and the cards give way to the list of services.
    s.tap(store->servicesButton.get());
    EXPECT_EQ(store->currentPageTop, 1);
    EXPECT_TRUE(s.shows(store->servicesView.get()));
    EXPECT_FALSE(s.shows(store->cardCollectionView.get()));
    EXPECT_FALSE(s.shows(store->stockButton.get()));
    EXPECT_EQ(store->servicesView->serviceTable->numberOfRows(0), 6);
    // No row has been tapped yet, so a first service must already be chosen for the card when the
    // page opens. In the served catalogue that is entry 70.
    ASSERT_TRUE(store->servicesView->serviceCard->item);
    EXPECT_EQ(store->servicesView->serviceCard->item->internalId, 70);
    // Back to goods: the last lower page comes back as it was.
    s.tap(store->goodsButton.get());
    EXPECT_FALSE(s.shows(store->servicesView.get()));
    EXPECT_TRUE(s.shows(store->accsButton.get()));
    EXPECT_EQ(store->pageTitle(), "АКСЕССУАРЫ");
    // Moving between the lower pages, goods and services is local to the store. A message here
    // would mean that merely browsing reaches the game.
    EXPECT_TRUE(s.received().empty());
}

TEST(DonateCategories, TheArrowsStepThroughTheirRowAndWrapAtBothEnds)
{
    ServedStoreScene s;
    MainDonateViewController* store = s.store();
    ASSERT_NE(store, nullptr);
    // Lower row: 0 back to 5, 5 on to 0; a pack page (6) steps on to offers.
    s.tap(store->previousBottomPageButton.get());
    EXPECT_EQ(store->currentPageBottom, 5);
    EXPECT_EQ(store->pageTitle(), "АКСЕССУАРЫ");
    s.tap(store->nextBottomPageButton.get());
    EXPECT_EQ(store->currentPageBottom, 0);
    // The roubles area leads to the pack page without leaving goods, so the upper page stays 0. As
    // page 6 it lies beyond the arrows' last page, and the next arrow must give 0, not 7.
    s.tap(store->areaForAddRublesButton.get());
    EXPECT_EQ(store->pageTitle(), MainDonateViewController::kMoneyPage);
    EXPECT_EQ(store->currentPageTop, 0);
    s.tap(store->nextBottomPageButton.get());
    EXPECT_EQ(store->currentPageBottom, 0);
    // Upper row: services, then the pass, which asks the game for its data.
    s.tap(store->nextTopPageButton.get());
    EXPECT_EQ(store->currentPageTop, 1);
    s.tap(store->nextTopPageButton.get());
    EXPECT_EQ(store->currentPageTop, 2);
    // In the expected value the outer braces are the vector, the next pair one JSON object and the
    // innermost a key with its value. The parentheses around it keep the macro from splitting the
    // value at its commas.
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", -2}}}));
    // From goods the previous arrow wraps to cases, which the game opens: the store closes.
    s.tap(store->previousTopPageButton.get());
    s.tap(store->previousTopPageButton.get());
    s.tap(store->previousTopPageButton.get());
    // The list still holds the pass request from before. Cases adds two messages in this order:
    // its own request, then t 3, the same message the exit button sends.
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", -2}}, {{"t", 1}}, {{"t", 3}}}));
    // The scene is asked again because the raw pointer in store does not keep the controller alive
    // once it has closed.
    EXPECT_EQ(s.store(), nullptr);
}

// Orders the same service twice, first refused and then accepted, to show that the balance label
// changes on the server's answer and not on the tap.
TEST(DonateCategories, AServiceBoughtForKCIsSentOnceAndTheBalanceFollowsOnlyTheServer)
{
    ServedStoreScene s;
    MainDonateViewController* store = s.store();
    ASSERT_NE(store, nullptr);
    s.tap(store->servicesButton.get());
    ServicesView& services = *store->servicesView;
    // The services start at entry 70, and row 4 of this catalogue is entry 74. A row can come back
    // null, hence the check before it is tapped.
    ui::TableViewCell* row = services.serviceTable->cellForRow({0, 4});
    ASSERT_NE(row, nullptr);
    s.tap(row);
    ASSERT_TRUE(services.serviceCard->item);
    EXPECT_EQ(services.serviceCard->item->internalId, 74);
    EXPECT_EQ(services.serviceCard->redButton->currentTitle(), std::optional<std::string>("360 KC"));  // 400 less 10 %
    s.tapUpper(services.serviceCard->redButton.get());
    ASSERT_TRUE(s.shows(store->confirmView.get()));
    EXPECT_EQ(store->confirmView->priceLabel->text(), "ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА 360 KC?");
    // The frame is read while the button is still showing, since the second tap goes to a bare
    // point in the window and not to a view.
    const ui::Rect yes = s.h.frameInWindow(store->confirmView->confirmButton.get());
    s.tap(store->confirmView->confirmButton.get());
    s.h.tapAt({yes.midX(), yes.midY()});  // a second tap where the button stood
    s.h.settle();
    // The whole list is compared, so a duplicate from the second tap would fail here. m carries
    // the reduced price, 360 and not 400, and p the entry's internalId.
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", 0}, {"m", 360}, {"p", 74}, {"s", 1}}}));
    // Nothing is spent until the server answers.
    EXPECT_EQ(store->bitcoinLabel->moneyLabel->text(), "1.250");
    EXPECT_FALSE(s.shows(store->popUpFailOrSuccesBuy.get()));
    // A refusal, y 0, repeats the old balance of 1250, so the label must read the same after the
    // pop-up appears.
    s.server(R"({"t":0,"y":0,"m":"Недостаточно средств","n":"Пополните баланс","r":2500000,"s":1250})");
    EXPECT_TRUE(s.shows(store->popUpFailOrSuccesBuy.get()));
    EXPECT_EQ(store->bitcoinLabel->moneyLabel->text(), "1.250");
    s.tap(store->popUpFailOrSuccesBuy->redButton.get());
    // Bought the second time: the balance the server gives.
    s.tapUpper(services.serviceCard->redButton.get());
    s.tap(store->confirmView->confirmButton.get());
    // With y 1 the server gives 890, which is 1250 less 360. The label takes that figure from s.
    s.server(R"({"t":0,"y":1,"m":"Покупка совершена","n":"Доп. слот для авто","r":2500000,"s":890})");
    EXPECT_EQ(store->bitcoinLabel->moneyLabel->text(), "890");
    // One message for each confirmed order: the refusal must not block a new attempt, and the
    // answers themselves must not cause further posts.
    EXPECT_EQ(s.received().size(), 2u);
}

TEST(DonateCategories, LeavingTellsTheGameOnceAndCloses)
{
    ServedStoreScene s;
    MainDonateViewController* store = s.store();
    ASSERT_NE(store, nullptr);
    // Taken before the exit is tapped, because afterwards there is no button left to measure. The
    // second tap at that point must not send another t 3.
    const ui::Rect exit = s.h.frameInWindow(store->exitButton.get());
    s.tap(store->exitButton.get());
    s.h.tapAt({exit.midX(), exit.midY()});
    s.h.settle();
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", 3}}}));
    EXPECT_EQ(s.store(), nullptr);
}

TEST(DonateCategories, AStoreWithoutItsCataloguesOpensEmptyAndStillSwitchesPages)
{
    // Nothing served: the web client holds no catalogue when the store opens.
    ServedWebCatalogues nothing("donate-none", {});
    // Built by hand, since the served scene would bring its catalogues. Being declared after the
    // empty catalogues, the harness and its screen are destroyed before them.
    uiharness::ScreenHarness h{uiharness::WindowPixels{1280, 720}};
    h.setFactory([](GUIManager::GUIID, const std::string& json) { return MakeDonateScreen(json, StoreSettings{}); });
    h.route(GUIManager::GUIID::DONATE, servedstore::kOpening);
    h.settle();
    auto* store = h.screenAs<MainDonateViewController>(GUIManager::GUIID::DONATE);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->donate.empty());
    for (ui::Button* b : {store->transportButton.get(), store->vipButton.get()}) {
        ASSERT_TRUE(h.tap(b));
        h.settle();
        EXPECT_EQ(store->cardCollectionView->numberOfItems(0), 0);
    }
    ASSERT_TRUE(h.tap(store->servicesButton.get()));
    h.settle();
    EXPECT_EQ(store->servicesView->serviceTable->numberOfRows(0), 0);
    // With no services there is nothing to choose by default, so the card must hold no item and
    // the empty label stands in for the list.
    EXPECT_FALSE(store->servicesView->serviceCard->item);
    EXPECT_TRUE(h.isVisible(store->servicesView->emptyLabel.get()));
    // Running animations hold their views, so they are given time to end before the harness is
    // destroyed, as StoreScene's destructor does.
    h.advance(1.0);
    h.settle();
}

// The VIP plan and vehicle class lists are built card by card; a card with a title the
// store does not know ends the building where its first entry is found.
TEST(DonateCategories, GroupListsStopAtACardWithAnUnknownTitle)
{
    ServedStoreScene s;
    MainDonateViewController* store = s.store();
    ASSERT_NE(store, nullptr);
    // Fills only the fields that matter for grouping. A missing contains and an empty one are
    // different inputs, which is why the empty case spells out the vector: bare braces would give
    // an optional without a value.
    auto item = [](int64_t id, std::optional<int64_t> type, std::optional<std::string> header,
                   std::optional<std::vector<int64_t>> contains = std::nullopt) {
        launcher::Donate_Items e;
        e.internalId = id;
        e.type = type;
        e.header = std::move(header);
        e.contains = std::move(contains);
        return e;
    };
    // The numbers are the expected sizes of the four lists. In the third case entry 12 goes to
    // eco, then the unknown class finds entry 13 and building ends, so the known class after it
    // adds nothing and moto is 0. In the fourth the unknown class points only to 99, which is not
    // in the catalogue, so building goes on and moto gets 1.
    const struct {
        const char* what;
        std::vector<launcher::Donate_Items> catalogue;
        std::size_t silver, gold, eco, moto;
    } cases[] = {
        {"known titles",
         {item(1, 4, "VIP SILVER", {{10}}), item(2, 4, "VIP GOLD", {{11}}), item(3, 1, "Эконом", {{12}}),
          item(4, 1, "Мото", {{13}}), item(10, 9, "7"), item(11, 9, "30"), item(12, 7, "Lada"), item(13, 7, "R1")},
         1, 1, 1, 1},
        {"an unknown plan first ends the plans at its entry",
         {item(1, 4, "VIP BRONZE", {{10}}), item(2, 4, "VIP GOLD", {{11}}), item(10, 9, "7"), item(11, 9, "30")},
         0, 0, 0, 0},
        {"an unknown class after a known one keeps what came before",
         {item(3, 1, "Эконом", {{12}}), item(5, 1, "Кабриолеты", {{13}}), item(4, 1, "Мото", {{13}}),
          item(12, 7, "Lada"), item(13, 7, "R1")},
         0, 0, 1, 0},
        {"an unknown title whose entries are missing passes",
         {item(5, 1, "Кабриолеты", {{99}}), item(4, 1, "Мото", {{13}}), item(13, 7, "R1")}, 0, 0, 0, 1},
        {"an empty contains list is passed over, a missing one ends",
         {item(1, 4, "VIP SILVER", std::vector<int64_t>{}), item(2, 4, "VIP GOLD", {{11}}), item(6, 4, "VIP PLATINUM"),
          item(7, 4, "VIP SILVER", {{10}}), item(10, 9, "7"), item(11, 9, "30")},
         0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store->donate = c.catalogue;
        // The lists still hold entries from the opening or from the case before. They are emptied
        // first so that the sizes below count this catalogue alone.
        store->clearPageArrays();
        store->distributeCatalogue();
        EXPECT_EQ(store->silverVipArray.size(), c.silver);
        EXPECT_EQ(store->goldVipArray.size(), c.gold);
        EXPECT_EQ(store->ecoArray.size(), c.eco);
        EXPECT_EQ(store->motoArray.size(), c.moto);
    }
}

TEST(DonateCategories, Snapshots)
{
    ServedStoreScene s;
    MainDonateViewController* store = s.store();
    ASSERT_NE(store, nullptr);
    s.tap(store->transportButton.get());
    auto r = s.h.snapshot("donate_transport");
    // A failed picture is reported without ending the test, so the services picture is still
    // taken.
    EXPECT_TRUE(r.ok) << r.message;
    s.tap(store->servicesButton.get());
    // Picks row 4, the discounted service, so the picture shows a card chosen by a tap and not the
    // one preselected on opening.
    s.tap(store->servicesView->serviceTable->cellForRow({0, 4}));
    r = s.h.snapshot("donate_services");
    EXPECT_TRUE(r.ok) << r.message;
}

}  // namespace
