// The faction exchange: its goods built from the web client's store and inventory
// catalogues (served on 127.0.0.1), their previews, the requests it sends and the way
// back to the faction main screen.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "app/screens/faction/FactionCells.h"
#include "hud/ModelSnapshots.h"
#include "src/skel/apple/EventQueue.h"

using Strings = std::vector<std::string>;
using GUIID = GUIManager::GUIID;

namespace {
// Joins each good's number and title, as in "2:Бронежилет", so one comparison covers the numbers,
// the titles and their order.
Strings GoodsListed(const ExchangeViewController& e)
{
    Strings out;
    for (const auto& g : e.dataForCollectionView)
        out.push_back(std::to_string(g.uniqueID) + ":" + g.title);
    return out;
}

// Opens the exchange the way a player does, from the main screen's header. The catalogues are
// declared before the harness, so they are served before the app starts and outlast it.
struct ExchangeScreen {
    explicit ExchangeScreen(uiharness::WindowPixels pixels) : f(pixels) { open(); }
    ExchangeScreen() { open(); }
    void open()
    {
        s = f.openFaction();
        EXPECT_NE(s, nullptr);
        // The tap only asks for the exchange; it is page 8 from the server that opens it and fills
        // `exchangeVC`. The request is cleared afterwards, so tests see only what the exchange
        // sends.
        EXPECT_TRUE(f.h.tap(s->header.exchangeButton.get()));
        f.factionReply(R"({"page":8})");
        e = s->exchangeVC.get();
        EXPECT_NE(e, nullptr);
        f.h.clearPosts();
    }
    // Scrolls without animation and settles first, so that a row further down is on screen by the
    // time its cell is asked for.
    faction::CellForExchange* cell(int row)
    {
        e->collectionView->scrollToItem({0, row}, ui::ScrollPosition::Middle, false);
        f.h.settle();
        return dynamic_cast<faction::CellForExchange*>(e->collectionView->cellForItem({0, row}));
    }
    ServedFactionCatalogues catalogues;
    FamilyScreensHarness f;
    MainScreenViewController* s = nullptr;
    ExchangeViewController* e = nullptr;
};
}  // namespace

TEST(FactionExchange, ListsTheCaseThenTheGoodsTheInventoryKnows)
{
    ExchangeScreen g;
    ASSERT_NE(g.e, nullptr);
    EXPECT_EQ(GoodsListed(*g.e), (Strings{"1:Кейс полицейского", "2:Бронежилет", "3:Аптечка", "4:Рация", "5:Фонарик",
                                         "6:Форма патрульного"}));
    EXPECT_EQ(g.e->header.fractionName->text(), "МВД");
    EXPECT_EQ(g.e->header.moneyLabel->text(), "840");
    EXPECT_FALSE(g.e->header.backButton->isHidden());
    auto* first = g.cell(0);
    ASSERT_NE(first, nullptr);
    // Only the cell writes the title in capitals; the data keeps it as the catalogue has it.
    EXPECT_EQ(first->name->text(), "КЕЙС ПОЛИЦЕЙСКОГО");
    EXPECT_EQ(first->cost->text(), "150");
    ASSERT_TRUE(first->imageOfItem->image());
    EXPECT_EQ(first->imageOfItem->image()->name(), "openCase");
    const auto& vest = g.e->dataForCollectionView[1];
    // The weight and the shift come from the inventory record matched to the store's good.
    EXPECT_DOUBLE_EQ(vest.weight, 3);
    EXPECT_DOUBLE_EQ(vest.shiftY, 0.2);
}

TEST(FactionExchange, GoodsAreBuiltFromWhateverTheCataloguesHold)
{
    using launcher::DecodeWebJson;
    // Good 1 is an ordinary one, matched to the inventory by item 7. Goods 2 and 3 both have zero
    // for object and item and so count as cases, of which the first is kept. Good 4 has a match in
    // item 8 but a negative price.
    auto store = DecodeWebJson<launcher::ModelForExchange>(
        R"({"fractionMenuStore":[{"uniqueID":1,"title":"a","typeID":0,"objectID":5,"itemID":7,"price":1},
            {"uniqueID":2,"title":"b","typeID":0,"objectID":0,"itemID":0,"price":2},
            {"uniqueID":3,"title":"c","typeID":0,"objectID":0,"itemID":0,"price":3},
            {"uniqueID":4,"title":"d","typeID":0,"objectID":6,"itemID":8,"price":-4}]})");
    // Item 7 appears twice, with `shiftX` 1 and then 9, to show which of the two records is used.
    auto inventory = DecodeWebJson<launcher::ArrayForInventory>(
        R"({"array":[{"id":7,"name":"x","desc":"","modelid":1,"weight":1,"addw":0,"fold":0,"shiftX":1,"shiftY":0,
            "shiftZ":0,"x":0,"y":0,"z":0,"zoom":1},{"id":7,"name":"y","desc":"","modelid":1,"weight":9,"addw":0,
            "fold":0,"shiftX":9,"shiftY":0,"shiftZ":0,"x":0,"y":0,"z":0,"zoom":1},{"id":8,"name":"z","desc":"",
            "modelid":1,"weight":1,"addw":0,"fold":0,"shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":0,"z":0,"zoom":1}]})");
    ASSERT_TRUE(store && inventory);
    auto goods = faction::BuildExchangeGoods(store, inventory);
    ASSERT_EQ(goods.size(), 2u) << "one case only; a price below 0 is left out";
    // The case is moved to the front although good 1 stands before it in the store.
    EXPECT_EQ(goods[0].uniqueID, 2);
    EXPECT_EQ(goods[1].uniqueID, 1);
    EXPECT_DOUBLE_EQ(goods[1].shiftX, 1) << "the first inventory match";
    // An ordinary good needs its inventory record, while the case does not, so the case alone
    // remains.
    EXPECT_EQ(faction::BuildExchangeGoods(store, std::nullopt).size(), 1u) << "without the inventory: the case";
    EXPECT_TRUE(faction::BuildExchangeGoods(std::nullopt, inventory).empty());
}

// No catalogues are served here. Page 8 must still open the exchange, with an empty list.
TEST(FactionExchange, WithoutTheWebClientTheListIsEmpty)
{
    FamilyScreensHarness f;
    auto* s = f.openFaction();
    ASSERT_NE(s, nullptr);
    f.factionReply(R"({"page":8})");
    ASSERT_NE(s->exchangeVC, nullptr);
    EXPECT_EQ(s->exchangeVC->collectionView->numberOfItems(0), 0);
}

// Uses the harness directly, because `ExchangeScreen` would open the exchange before the earlier
// preview requests could be thrown away.
TEST(FactionExchange, PreviewsAreAskedWithEachModelsPose)
{
    ServedFactionCatalogues catalogues;
    FamilyScreensHarness f;
    ASSERT_NE(f.openFaction(), nullptr);
    // Runs what the main screen has queued and discards the previews it asked for, so that the
    // requests counted below come from the exchange alone.
    EventQueue_Drain();
    ModelSnapshots_TakePending();
    f.factionReply(R"({"page":8})");
    EventQueue_Drain();
    auto pending = ModelSnapshots_TakePending();
    // The requests follow the list with the case left out, so index 0 is good 2, index 2 is good 4
    // and index 4 is good 6.
    ASSERT_EQ(pending.size(), 5u) << "every good but the case";
    EXPECT_EQ(pending[0].kind, 0);
    EXPECT_EQ(pending[0].modelId, 1242);
    EXPECT_EQ(pending[0].colour1, 3);
    // The three floats are copied into a vector to be compared together. The 0.2 is the vest's
    // `shiftY` from the inventory.
    EXPECT_EQ((std::vector<float>(pending[0].vectorB, pending[0].vectorB + 3)), (std::vector<float>{0, 0.2f, 0}));
    EXPECT_FLOAT_EQ(pending[0].zoom, 0.7f);
    EXPECT_EQ(pending[2].modelId, 7344);
    EXPECT_FLOAT_EQ(pending[2].zoom, 0.5f);
    EXPECT_EQ(pending[4].modelId, 7390);
    EXPECT_EQ((std::vector<float>(pending[4].vectorA, pending[4].vectorA + 3)), (std::vector<float>{0, 260, 0}));
    EXPECT_FLOAT_EQ(pending[4].zoom, 0.6f);
}

// After a purchase is asked for, further taps are ignored until the server replies. The balance
// stays at 840 until then, because the screen does not subtract the price itself.
TEST(FactionExchange, ATapOnAGoodSendsItsIdOnceUntilAnswered)
{
    ExchangeScreen g;
    ASSERT_NE(g.e, nullptr);
    auto* vest = g.cell(1);
    ASSERT_NE(vest, nullptr);
    ASSERT_TRUE(g.f.h.tap(vest));
    ASSERT_TRUE(g.f.h.tap(vest));
    EXPECT_EQ(g.f.sent(GUIID::DIALOG_FRACTIONS), Strings{R"({"page":8,"button":20,"uniqueID":2})"});
    EXPECT_EQ(g.e->header.moneyLabel->text(), "840") << "the server decides";
    // This reply carries no page, only the new balance. It updates the header and also lets the
    // next tap through.
    g.f.factionReply(R"({"fraction_tokens_value":760})");
    EXPECT_EQ(g.e->header.moneyLabel->text(), "760");
    ASSERT_TRUE(g.f.h.tap(vest));
    EXPECT_EQ(g.f.sent(GUIID::DIALOG_FRACTIONS).size(), 2u) << "answered: the player may buy again";
}

TEST(FactionExchange, HeaderButtonsAndBack)
{
    ExchangeScreen g;
    ASSERT_NE(g.e, nullptr);
    for (auto* b : {g.e->header.exitButton.get(), g.e->header.addMoneyButton.get(), g.e->header.controlButton.get(),
                    g.e->header.documentButton.get(), g.e->header.exchangeButton.get()})
        ASSERT_TRUE(g.f.h.tap(b));
    // The messages are compared in the order of the presses. Exit only sends its request, while
    // back, below, also closes the screen.
    EXPECT_EQ(g.f.sent(GUIID::DIALOG_FRACTIONS),
              (Strings{R"({"page":8,"button":1})", R"({"page":8,"button":2})", R"({"page":8,"button":4})",
                       R"({"page":8,"button":5})"}))
        << "the exchange button does nothing here";
    ASSERT_TRUE(g.f.h.tap(g.e->header.backButton.get()));
    EXPECT_EQ(g.f.sent(GUIID::DIALOG_FRACTIONS).back(), R"({"page":8,"button":11})");
    EXPECT_EQ(g.e->view().superview(), nullptr);
    EXPECT_TRUE(g.f.h.isVisible(g.s->collectionView.get()));
    // Sent after the exchange has closed: had its header still been listening, it would show 500.
    g.f.factionReply(R"({"fraction_tokens_value":500})");
    EXPECT_EQ(g.e->header.moneyLabel->text(), "840") << "gone: it observes no more";
}

TEST(FactionExchange, SnapshotAt1280x720)
{
    ExchangeScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.e, nullptr);
    g.f.h.settle();
    // The previews are answered only after the screen has settled, when its requests have been
    // made; the picture is then taken with them in place.
    AnswerPreviews();
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("faction_exchange_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}

// The hint beside the title ends within the cards' span, its frame and its ink, at every fit size.
TEST(FactionExchange, TheHintKeepsWithinTheCardsAtEveryFitSize)
{
    // Three sizes are 16:9, 800x600 is 4:3 and 700x620 is nearly square, so the layout is tried at
    // different proportions as well as different scales.
    for (const uiharness::WindowPixels px :
         {uiharness::WindowPixels{640, 360}, uiharness::WindowPixels{800, 600}, uiharness::WindowPixels{700, 620},
          uiharness::WindowPixels{1280, 720}, uiharness::WindowPixels{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        ExchangeScreen g(px);
        ASSERT_NE(g.e, nullptr);
        g.f.h.settle();
        auto* hint = dynamic_cast<ui::Label*>(g.e->view().viewWithName("exHint"));
        ASSERT_NE(hint, nullptr);
        // Finds the right edge of the rightmost visible card, in window coordinates. If no card
        // were visible it would stay 0, and the check after the loop stops the test there.
        double cardsEnd = 0;
        for (const ui::CollectionViewCell* c : g.e->collectionView->visibleCells())
            cardsEnd = std::max(cardsEnd, g.f.h.frameInWindow(c).maxX());
        ASSERT_GT(cardsEnd, 0);
        EXPECT_LE(g.f.h.frameInWindow(hint).maxX(), cardsEnd);
        // The drawn text is measured apart from the label's frame, since text can reach past a
        // frame that itself fits.
        EXPECT_LE(hint->convertRectTo(hint->drawnTextRect(), nullptr).maxX(), cardsEnd);
    }
}
