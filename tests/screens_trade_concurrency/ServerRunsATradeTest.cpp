// A trade in the whole app, headless, joined to a test server on 127.0.0.1: the server
// starts the trade beside the inventory, the player offers a stack and money by taps,
// the partner's items and lines arrive, both confirm and the trade ends; a cancel from
// either side closes it. Checked on what the server received, once each, under id 33.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/inventory/InventoryScreens.h"
#include "app/screens/inventory/InventoryViewController.h"
#include "app/screens/trade/TradeViewController.h"
#include "platform/ui/Switch.h"
#include "tests/screens_inventory/InventoryFixture.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;

namespace {

using namespace wholeapp;

class ServerRunsATrade : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterInventoryScreens();
        SetInventoryCatalogueSource([] { return inventoryfixture::Catalogue(); });
        LaunchWorld("trade-test");
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        SetInventoryCatalogueSource(nullptr);
    }

    bool Send(const std::string& json) { return ServerOpensScreens::Send(kId, json); }
    bool Answer(const std::string& json, const std::function<bool()>& done) { return Send(json) && FramesUntil(done); }
    bool ServerGot(size_t count) const { return ServerOpensScreens::ServerGot(kId, count); }
    std::string ReceivedText(size_t k) const { return Received(k).text; }

    // The inventory opened by the server, then the trade started beside it.
    std::shared_ptr<TradeViewController> StartTrade(std::shared_ptr<InventoryViewController>& inv)
    {
        if (GUIManager::shared().screen(kId) &&
            !Answer(R"({"c":1})", [] { return GUIManager::shared().screen(kId) == nullptr; }))
            return nullptr;
        if (!Send(inventoryfixture::kOpening) ||
            !FramesUntil([] { return GUIManager::shared().screen(kId) != nullptr; }))
            return nullptr;
        inv = std::dynamic_pointer_cast<InventoryViewController>(
            GUIManager::shared().interfaces[GUIManager::rawValue(kId)]);
        if (!inv || !Answer(R"({"t":17,"en":"Пётр_Сидоров"})", [&] { return inv->tradeVc != nullptr; }))
            return nullptr;
        Advance(0.3);
        return inv->tradeVc;
    }

    void ExpectAllFromUsOn33()
    {
        const auto& received = gWorld->join->GuiJsonReceived();
        for (size_t k = before; k < received.size(); ++k) {
            EXPECT_EQ(received[k].screen, 33);
            EXPECT_EQ(received[k].sender, client);
        }
    }

    static constexpr GUIID kId = GUIID::DIALOG_USER_INVENTORY;
};

PopUpViewControllerForTrade* AmountPopUp(TradeViewController& t)
{
    for (auto& c : t.children())
        if (auto* p = dynamic_cast<PopUpViewControllerForTrade*>(c.get()))
            return p;
    return nullptr;
}

}  // namespace

TEST_F(ServerRunsATrade, OfferConfirmAndTheTradeEndsWithTheInventoryUpdated)
{
    std::shared_ptr<InventoryViewController> inv;
    auto t = StartTrade(inv);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->view().superview(), &inv->view()) << "the trade lies over the inventory";

    // Three of the five medkits, through the amount pop-up.
    ASSERT_TRUE(Tap(t->collectionView2->cellForItem({0, 0})));
    ASSERT_TRUE(Tap(t->collectionView1->cellForItem({0, 0})));
    Advance(0.2);
    auto* p = AmountPopUp(*t);
    ASSERT_NE(p, nullptr);
    p->slider->setValue(2);
    p->sliderValueDidChanged();
    ASSERT_TRUE(Tap(p->applyButton.get()));
    ASSERT_TRUE(ServerGot(1));
    EXPECT_EQ(ReceivedText(0), R"({"t":5,"ga":1,"s":3,"os":0})");
    ASSERT_TRUE(Answer(R"({"t":5,"s":1})", [&] { return t->dataForTrade.count(0) == 1; }));
    EXPECT_EQ(*t->dataForPlayer.at(0)->intCount(), 2);

    // 1500 roubles.
    ASSERT_TRUE(Tap(t->textField.get()));
    Advance(0.1);
    Type("1500");
    ASSERT_TRUE(Tap(Find("moneySendingButton")));
    ASSERT_TRUE(ServerGot(2));
    EXPECT_EQ(ReceivedText(1), R"({"t":6,"em":1500})");
    ASSERT_TRUE(Answer(R"({"t":6,"s":1})", [&] { return t->textField->text() == "1500 ₽"; }));

    // The partner's water, money and a line.
    ASSERT_TRUE(Answer(R"({"t":0,"ga":12,"s":2})", [&] { return t->otherPlayerItems.size() == 1; }));
    ASSERT_TRUE(Answer(R"({"t":3,"gm":700})", [&] { return t->outputMoneyLabel->text() == "700 ₽"; }));
    ASSERT_TRUE(Answer(R"({"t":31,"tx":"Привет!"})", [&] { return t->countOfNotReadMessage == 3; }));

    // Both confirm.
    ASSERT_TRUE(Tap(t->tradeView.get()));
    ASSERT_TRUE(ServerGot(3));
    EXPECT_EQ(ReceivedText(2), R"({"t":8})");
    ASSERT_TRUE(Answer(R"({"t":26})", [&] { return t->accept == 1; }));
    ASSERT_TRUE(Tap(t->tradeView.get()));
    ASSERT_TRUE(ServerGot(4));
    EXPECT_EQ(ReceivedText(3), R"({"t":9})");

    // Done: the trade closes and the server sends the inventory as it now is.
    ASSERT_TRUE(Answer(R"({"t":7,"s":4})", [&] { return t->view().superview() == nullptr; }));
    EXPECT_FALSE(inv->grid()->isHidden());
    ASSERT_TRUE(Answer(R"({"c":1})", [] { return GUIManager::shared().screen(kId) == nullptr; }));
    ASSERT_TRUE(Send(R"({"o":1,"i":0,"n":"Ivan_Petrov","lv":12,"id":7,"w":11,"mw":30,"s":64,"v":2,)"
                     R"("ai":[13,1,6],"sl":25,"m":13500,"nm":0,"ps":78,"it":[1,2,0,12,2,1]})"));
    ASSERT_TRUE(FramesUntil([] {
        auto now = std::dynamic_pointer_cast<InventoryViewController>(
            GUIManager::shared().interfaces[GUIManager::rawValue(kId)]);
        return now && now->dataForMainInventory.count(1) && now->dataForMainInventory.at(1)->item.id == 12;
    }));
    EXPECT_EQ(ReceivedCount(), 4u);
    ExpectAllFromUsOn33();
}

TEST_F(ServerRunsATrade, ACancelByEitherSideClosesTheTradeCleanly)
{
    for (bool byPlayer : {true, false}) {
        SCOPED_TRACE(byPlayer ? "the player cancels" : "the partner cancels");
        before = gWorld->join->GuiJsonReceived().size();
        std::shared_ptr<InventoryViewController> inv;
        auto t = StartTrade(inv);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(Tap(t->collectionView2->cellForItem({0, 3})));
        ASSERT_TRUE(Tap(t->collectionView1->cellForItem({0, 0})));
        ASSERT_TRUE(ServerGot(1));
        EXPECT_EQ(ReceivedText(0), R"({"t":5,"ga":5,"s":1,"os":3})");
        ASSERT_TRUE(Answer(R"({"t":5,"s":1})", [&] { return t->dataForTrade.count(0) == 1; }));
        size_t expected = 1;
        if (byPlayer) {
            ASSERT_TRUE(Tap(t->cancelTradeView.get()));
            ASSERT_TRUE(ServerGot(++expected));
            EXPECT_EQ(ReceivedText(1), R"({"t":7})");
        }
        // The server takes the offer back, then ends the trade.
        ASSERT_TRUE(Answer(R"({"t":7,"s":3})", [&] { return t->dataForTrade.empty(); }));
        ASSERT_TRUE(ServerGot(++expected));
        EXPECT_EQ(ReceivedText(expected - 1), R"({"t":6,"em":0})");
        EXPECT_EQ(t->dataForPlayer.at(3)->itemId(), 5);
        ASSERT_TRUE(Answer(R"({"t":7,"s":4})", [&] { return t->view().superview() == nullptr; }));
        for (const auto& v : inv->view().subviews())
            EXPECT_FALSE(v->isHidden());
        // The inventory is the inventory again: a grid move goes out as its own.
        ASSERT_TRUE(Tap(inv->grid()->cellForItem({0, 3})));
        ASSERT_TRUE(Tap(inv->grid()->cellForItem({0, 4})));
        ASSERT_TRUE(ServerGot(++expected));
        EXPECT_EQ(ReceivedText(expected - 1), R"({"t":23,"ga":5,"os":3,"s":4})");
        Advance(0.5);
        EXPECT_EQ(ReceivedCount(), expected);
        ExpectAllFromUsOn33();
        // Closed by the server for the next round.
        ASSERT_TRUE(Send(R"({"c":1})"));
        ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(kId) == nullptr; }));
    }
}

// The server opens the inventory for a trade (`i` 1) and names the partner right after:
// the trade keeps the partner's nick on its caption once the opening's tenth of a second
// has passed.
TEST_F(ServerRunsATrade, ThePartnersNickRightAfterATradeOpeningStaysOnTheCaption)
{
    if (GUIManager::shared().screen(kId))
        ASSERT_TRUE(Answer(R"({"c":1})", [] { return GUIManager::shared().screen(kId) == nullptr; }));
    std::string opening = inventoryfixture::kOpening;
    opening.replace(opening.find("\"i\":0"), 5, "\"i\":1");
    ASSERT_TRUE(Send(opening));
    ASSERT_TRUE(SendUtf8(kId, R"({"t":17,"en":"Пётр_Сидоров"})"));
    std::shared_ptr<InventoryViewController> inv;
    ASSERT_TRUE(FramesUntil([&] {
        inv = std::dynamic_pointer_cast<InventoryViewController>(
            GUIManager::shared().interfaces[GUIManager::rawValue(kId)]);
        return inv && inv->tradeVc && inv->tradeVc->nick == "Пётр_Сидоров";
    }));
    Advance(0.5);
    ASSERT_NE(inv->tradeVc, nullptr);
    EXPECT_EQ(inv->tradeVc->view().superview(), &inv->view());
    EXPECT_EQ(inv->tradeVc->nick, "Пётр_Сидоров");
    EXPECT_EQ(inv->tradeVc->nickLabel->text(), "ВЫ ОТДАЕТЕ Пётр_Сидоров:");
    EXPECT_EQ(Find("nickLabel"), inv->tradeVc->nickLabel.get()) << "the caption in the window is the named trade's";
    ASSERT_TRUE(Answer(R"({"c":1})", [] { return GUIManager::shared().screen(kId) == nullptr; }));
}
