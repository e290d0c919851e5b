// The trade screen inside the inventory, opened and answered through the real router,
// driven by taps; checked by its state, its views and what it sent.
#include <gtest/gtest.h>

#include <functional>

#include "app/screens/inventory/ScreenKit.h"
#include "app/screens/trade/TradeViewController.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/Switch.h"
#include "tests/screens_inventory/InventoryTestSupport.h"
#include "tests/screens_inventory/SlotCellChecks.h"
#include "tests/support/CountBadge.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/PixelFloor.h"
#include "tests/support/ReadableText.h"
#include "tests/support/ScreenLogCapture.h"

using Strings = std::vector<std::string>;

namespace {

struct TradeScreen : InventoryScreen {
    explicit TradeScreen(const std::string& opening = inventoryfixture::kOpening, bool interfaceFiles = true)
        : InventoryScreen(opening, interfaceFiles)
    {
        partner();
    }
    TradeScreen(uiharness::WindowPixels pixels, const std::string& opening) : InventoryScreen(pixels, opening)
    {
        partner();
    }
    void partner()
    {
        reply(R"({"t":17,"en":"Пётр_Сидоров"})");
        h.advance(0.3);
        t = s->tradeVc;
    }
    ui::CollectionViewCell* cell(ui::CollectionView& grid, int row)
    {
        grid.scrollToItem({0, row}, ui::ScrollPosition::Middle, false);
        h.settle();
        return grid.cellForItem({0, row});
    }
    bool tapCell(ui::CollectionView& grid, int row) { return h.tap(cell(grid, row)); }
    // The player offers his fourth item (the server agrees) and the partner offers one.
    bool offerOneEachWay()
    {
        if (!tapCell(*t->collectionView2, 3) || !tapCell(*t->collectionView1, 0))
            return false;
        reply(R"({"t":5,"s":1})");
        reply(R"({"t":0,"ga":12,"s":3})");
        return true;
    }
    // The player offers the whole stack of his slot into the offer key: the pop-up's
    // slider at its maximum, applied, and the server agrees.
    bool offerWholeStack(int slot, int key)
    {
        if (!tapCell(*t->collectionView2, slot) || !tapCell(*t->collectionView1, key))
            return false;
        h.advance(0.3);
        auto* p = popUp();
        if (p == nullptr)
            return false;
        p->slider->setValue(p->slider->maximumValue());
        p->sliderValueDidChanged();
        if (!h.tap(p->applyButton.get()))
            return false;
        h.advance(0.1);
        reply(R"({"t":5,"s":1})");
        return true;
    }
    std::string offerAt(int key) const
    {
        auto it = t->dataForTrade.find(key);
        return it == t->dataForTrade.end() ? "" : std::to_string(*it->second->itemId()) + ":" +
                                                      CustomCollectionViewCells1::CountText(*it->second);
    }
    std::string playerAt(int slot) const
    {
        auto it = t->dataForPlayer.find(slot);
        return it == t->dataForPlayer.end() ? "" : std::to_string(*it->second->itemId()) + ":" +
                                                       CustomCollectionViewCells1::CountText(*it->second);
    }
    PopUpViewControllerForTrade* popUp()
    {
        for (auto& c : t->children())
            if (auto* p = dynamic_cast<PopUpViewControllerForTrade*>(c.get()))
                return p;
        return nullptr;
    }
    std::shared_ptr<TradeViewController> t;
};

}  // namespace

TEST(TradeScreen, OpensOverTheInventoryWithItsItemsWeightMoneyAndThePartnersNick)
{
    TradeScreen g;
    ASSERT_NE(g.t, nullptr);
    EXPECT_EQ(g.t->view().superview(), &g.s->view());
    for (const auto& v : g.s->view().subviews())
        EXPECT_EQ(v->isHidden(), v.get() != g.t->viewRef().get());
    EXPECT_EQ(g.playerAt(0), "1:5");
    EXPECT_EQ(g.playerAt(9), "59:1") << "a plate counts as one";
    EXPECT_EQ(g.t->dataForActivity.at(1)->itemId(), 13);
    EXPECT_EQ(g.t->weightPlayer->attributedText()->string(), "12/30кг");
    EXPECT_EQ(g.t->moneyLabel->text(), "15000 ₽");
    EXPECT_EQ(g.t->nickLabel->text(), "ВЫ ОТДАЕТЕ Пётр_Сидоров:");
    EXPECT_EQ(g.t->moneyFromLabel->attributedText()->string(), "ДЕНЬГИ ОТ Пётр_Сидоров");
    EXPECT_EQ(g.t->chatVC->nickOfOtherPlayer, "Пётр_Сидоров");
    EXPECT_EQ(g.t->collectionView1->numberOfItems(0), 25);
    EXPECT_EQ(g.t->collectionView2->numberOfItems(0), 40);
    EXPECT_TRUE(g.t->chatIndicator->isHidden());
}

TEST(TradeScreen, AStackGoesIntoTheOfferThroughTheAmountPopUpAndMovesOnlyWhenTheServerConfirms)
{
    TradeScreen g;
    g.h.clearPosts();
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 0));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 0));
    g.h.advance(0.3);
    auto* p = g.popUp();
    ASSERT_NE(p, nullptr) << "five medkits ask for the amount";
    EXPECT_TRUE(g.sent().empty());
    EXPECT_EQ(p->countOfItem->text(), "5");
    EXPECT_EQ(p->slider->maximumValue(), 4);
    // 2.4 snaps to 2 (three pieces), 2.5 to 3 (four).
    p->slider->setValue(2.4);
    p->sliderValueDidChanged();
    EXPECT_EQ(p->countForTrade->text(), "3");
    p->slider->setValue(2.5);
    p->sliderValueDidChanged();
    EXPECT_EQ(p->countForTrade->text(), "4");
    p->slider->setValue(2);
    p->sliderValueDidChanged();
    ASSERT_TRUE(g.h.tap(p->applyButton.get()));
    g.h.advance(0.1);
    EXPECT_EQ(g.sent(), Strings{R"({"t":5,"ga":1,"s":3,"os":0})"});
    EXPECT_EQ(g.t->count, 3);
    EXPECT_EQ(g.popUp(), nullptr);
    EXPECT_EQ(g.playerAt(0), "1:5") << "nothing moves before the answer";
    g.reply(R"({"t":5,"s":0})");
    EXPECT_EQ(g.offerAt(0), "");
    EXPECT_TRUE(g.t->transportCell2.has_value()) << "a refusal keeps the pick";
    g.reply(R"({"t":5,"s":1})");
    EXPECT_EQ(g.offerAt(0), "") << "the refusal answered the request: nothing waits";
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 0));
    g.h.advance(0.3);
    ASSERT_NE(g.popUp(), nullptr);
    g.popUp()->slider->setValue(2);
    g.popUp()->sliderValueDidChanged();
    ASSERT_TRUE(g.h.tap(g.popUp()->applyButton.get()));
    g.h.advance(0.1);
    g.reply(R"({"t":5,"s":1})");
    EXPECT_EQ(g.playerAt(0), "1:2");
    EXPECT_EQ(g.offerAt(0), "1:3");
    EXPECT_EQ(*g.t->dataForTrade.at(0)->slot, 0);
    EXPECT_EQ(g.t->count, 1);
    EXPECT_FALSE(g.t->transportCell2);
    // A single burger goes without a pop-up; it lands on the next offer key.
    g.h.clearPosts();
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 3));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 5));
    EXPECT_EQ(g.sent(), Strings{R"({"t":5,"ga":5,"s":1,"os":3})"});
    g.reply(R"({"t":5,"s":1})");
    EXPECT_EQ(g.offerAt(1), "5:1");
    EXPECT_EQ(g.playerAt(3), "");
    // Taking the three medkits back asks again; the record's own slot is sent.
    g.h.clearPosts();
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 0));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 20));
    g.h.advance(0.3);
    ASSERT_NE(g.popUp(), nullptr);
    ASSERT_TRUE(g.h.tap(g.popUp()->applyButton.get()));
    EXPECT_EQ(g.sent(), Strings{R"({"t":24,"ga":1,"s":1,"sl":0})"});
    g.reply(R"({"t":24,"s":1,"n":0,"w":11})");
    EXPECT_EQ(g.offerAt(0), "1:2");
    EXPECT_EQ(g.playerAt(0), "1:3");
    EXPECT_EQ(g.t->weightPlayer->attributedText()->string(), "11/30кг");
}

TEST(TradeScreen, AnAnswerAppliesToTheMoveItAnswersNotToWhatIsPickedWhenItArrives)
{
    TradeScreen g;
    // The burger offered, then the backpack picked before the answer: the burger goes.
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 3));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 0));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 6));
    g.reply(R"({"t":5,"s":1})");
    g.h.settle();
    EXPECT_EQ(g.offerAt(0), "5:1");
    EXPECT_EQ(g.playerAt(3), "");
    EXPECT_EQ(g.playerAt(6), "27:1");
    EXPECT_EQ(g.t->transportCell2->row, 6) << "the player's new pick stays";
    // Taking it back names the burger and its own slot.
    g.h.clearPosts();
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 0));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 20));
    EXPECT_EQ(g.sent(), Strings{R"({"t":24,"ga":5,"s":1,"sl":3})"});
    // Three medkits and the backpack offered, both on their way; the answers in turn.
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 0));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 5));
    g.h.advance(0.3);
    ASSERT_NE(g.popUp(), nullptr);
    g.popUp()->slider->setValue(2);
    g.popUp()->sliderValueDidChanged();
    ASSERT_TRUE(g.h.tap(g.popUp()->applyButton.get()));
    g.h.advance(0.1);
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 6));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 6));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 12));
    g.reply(R"({"t":24,"s":1,"n":3,"w":12})");
    g.reply(R"({"t":5,"s":1})");
    g.reply(R"({"t":5,"s":1})");
    g.h.settle();
    EXPECT_EQ(g.playerAt(3), "5:1") << "the burger is back";
    EXPECT_EQ(g.playerAt(0), "1:2");
    EXPECT_EQ(g.offerAt(0), "1:3");
    EXPECT_EQ(g.offerAt(1), "27:1");
    EXPECT_EQ(*g.t->dataForTrade.at(1)->slot, 6);
    EXPECT_EQ(g.playerAt(12), "41:2");
}

TEST(TradeScreen, TheMoneyInputSendsOnlyDigitsTheyOwnAndShowsTheServersAnswer)
{
    TradeScreen g;
    struct Case {
        const char* typed;
        const char* sent;  // "" when nothing goes out
    } cases[] = {{"1500", R"({"t":6,"em":1500})"}, {"99999", ""}, {"12ab3", ""}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        g.h.clearPosts();
        ASSERT_TRUE(g.h.tap(g.t->textField.get()));
        g.h.settle();
        auto* input = g.h.find("moneyTextView");
        ASSERT_NE(input, nullptr);
        g.h.typeText(c.typed);
        ASSERT_TRUE(g.h.tap(g.h.find("moneySendingButton")));
        g.h.advance(0.1);
        EXPECT_EQ(g.h.find("moneyTextView"), nullptr) << "the input closes";
        EXPECT_EQ(g.sent(), std::string(c.sent).empty() ? Strings{} : Strings{c.sent});
    }
    EXPECT_EQ(g.t->text, "1500") << "the last amount sent, not the refused ones typed after it";
    g.reply(R"({"t":6,"s":1})");
    EXPECT_EQ(g.t->textField->text(), "1500 ₽");
    g.reply(R"({"t":6,"s":0})");
    EXPECT_EQ(g.t->textField->text(), "Введите сумму ₽");
}

TEST(TradeScreen, ThePartnersItemsMoneyAndLinesArriveAndCountAsUnreadUntilTheChatOpens)
{
    TradeScreen g;
    g.reply(R"({"t":0,"ga":12,"s":3})");
    g.reply(R"({"t":0,"ga":59,"s":1,"nt":"A123BC 77"})");
    g.reply(R"({"t":0,"ga":999,"s":1})");
    g.reply(R"({"t":3,"gm":15000,"w":12})");
    g.reply(R"({"t":31,"tx":"Привет, {FF0000}друг"})");
    ASSERT_EQ(g.t->otherPlayerItems.size(), 2u) << "item 999 is in no catalogue";
    EXPECT_EQ(*g.t->otherPlayerItems[1]->textCount(), "A123BC 77");
    EXPECT_EQ(g.t->outputMoneyLabel->text(), "15000 ₽");
    EXPECT_EQ(g.t->countOfNotReadMessage, 5);
    EXPECT_EQ(g.t->labelIndicator->text(), "5");
    EXPECT_FALSE(g.t->chatIndicator->isHidden());
    g.reply(R"({"t":1,"ga":12,"s":2})");
    EXPECT_EQ(*g.t->otherPlayerItems[0]->intCount(), 1);
    g.reply(R"({"t":1,"ga":12,"s":1})");
    EXPECT_EQ(g.t->otherPlayerItems.size(), 1u);
    ASSERT_TRUE(g.h.tap(g.t->chatView.get()));
    g.h.settle();
    EXPECT_TRUE(g.t->chatVC->isOpen);
    EXPECT_TRUE(g.t->chatIndicator->isHidden());
    EXPECT_EQ(g.t->chatVC->arrayOfMessage().size(), 7u);
    // The partner's line is shown as it came, tags and all.
    EXPECT_NE(g.h.findText("Привет, {FF0000}друг"), nullptr);
    EXPECT_NE(g.h.findText("Пётр_Сидоров установил доплату в размере 15000 рублей"), nullptr);
    g.reply(R"({"t":31,"tx":"ещё"})");
    EXPECT_EQ(g.t->countOfNotReadMessage, 0) << "the open chat counts nothing";
    // The player's own line goes out on id 33.
    g.h.clearPosts();
    g.h.tap(g.t->chatVC->textView.get());
    g.h.typeText("Давай");
    g.h.tap(g.t->chatVC->sendingButton.get());
    EXPECT_EQ(g.sent(), Strings{R"({"t":31,"tx":"Давай"})"});
    EXPECT_EQ(g.t->chatVC->textView->text(), "");
    g.h.clearPosts();
    g.h.tap(g.t->chatVC->sendingButton.get());
    EXPECT_TRUE(g.sent().empty()) << "an empty line is not sent";
}

TEST(TradeScreen, AmountsAndWeightsBelowZeroAreRefusedWithOneLogLineAndAMissingWeightIsNoFault)
{
    TradeScreen g;
    g.reply(R"({"t":0,"ga":12,"s":3})");
    ASSERT_EQ(g.t->otherPlayerItems.size(), 1u);
    const size_t lines = g.t->chatVC->arrayOfMessage().size();
    struct Case {
        const char* message;
        size_t logLines;
    } cases[] = {{R"({"t":1,"ga":12,"s":-50})", 1}, {R"({"t":1,"ga":12,"s":0})", 1},
                 {R"({"t":0,"ga":12,"s":0})", 1},   {R"({"t":0,"ga":12,"s":-2})", 1},
                 {R"({"t":3,"gm":-5})", 1},         {R"({"t":8,"w":-7})", 1},
                 {R"({"t":26})", 0},                {R"({"t":9,"s":0})", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ScreenLogCapture log;
        g.reply(c.message);
        g.h.settle();
        EXPECT_EQ(log.Lines().size(), c.logLines) << (log.Lines().empty() ? "" : log.Lines().front());
        ASSERT_EQ(g.t->otherPlayerItems.size(), 1u);
        EXPECT_EQ(*g.t->otherPlayerItems[0]->intCount(), 3);
        EXPECT_EQ(g.t->chatVC->arrayOfMessage().size(), lines);
        EXPECT_EQ(g.t->outputMoneyLabel->text(), "0 ₽");
        EXPECT_EQ(g.t->weightPlayer->attributedText()->string(), "12/30кг");
    }
    // Taking out more than is offered empties the entry rather than counting below zero.
    g.reply(R"({"t":1,"ga":12,"s":5})");
    g.h.settle();
    EXPECT_TRUE(g.t->otherPlayerItems.empty());
}

TEST(TradeScreen, TheChatKeepsItsNewestLinesWithOneLogLine)
{
    TradeScreen g;
    ASSERT_TRUE(g.h.tap(g.t->chatView.get()));
    g.h.settle();
    ScreenLogCapture log;
    const size_t n = ChatViewController::kMaxEntries + 50;
    for (size_t k = 0; k < n; ++k)
        g.reply(R"({"t":31,"tx":"line )" + std::to_string(k) + R"("})");
    g.h.advance(1);
    const auto& lines = g.t->chatVC->arrayOfMessage();
    ASSERT_EQ(lines.size(), ChatViewController::kMaxEntries);
    EXPECT_EQ(static_cast<const ModelForMessage&>(*lines.front()).text, "line 50");
    EXPECT_EQ(static_cast<const ModelForMessage&>(*lines.back()).text, "line " + std::to_string(n - 1));
    EXPECT_EQ(g.t->chatVC->tableView->numberOfRows(0), static_cast<int>(ChatViewController::kMaxEntries));
    EXPECT_EQ(log.count("the chat keeps its newest 200 lines"), 1u);
    EXPECT_NE(g.h.findText("line " + std::to_string(n - 1)), nullptr) << "the newest line is in view";
}

TEST(TradeScreen, TheTradeButtonOffersThenConfirmsAndTheServerDrivesItsCaptionAndTheLock)
{
    TradeScreen g;
    g.h.clearPosts();
    ASSERT_TRUE(g.h.tap(g.t->tradeView.get()));
    EXPECT_EQ(g.sent(), Strings{R"({"t":8})"});
    EXPECT_FALSE(g.t->collectionView2->isUserInteractionEnabled());
    g.reply(R"({"t":26})");
    EXPECT_EQ(g.t->tradeLabel->text(), "ПОДТВЕРДИТЬ");
    g.reply(R"({"t":9,"s":2})");
    EXPECT_EQ(g.t->accept, 1);
    ASSERT_TRUE(g.h.tap(g.t->tradeView.get()));
    EXPECT_EQ(g.sent(), (Strings{R"({"t":8})", R"({"t":9})"}));
    g.reply(R"({"t":7,"s":2})");
    EXPECT_TRUE(g.t->collectionView2->isUserInteractionEnabled());
    g.reply(R"({"t":7,"s":1})");
    EXPECT_EQ(g.t->tradeLabel->text(), "ОБМЕНЯТЬСЯ");
    EXPECT_FALSE(g.t->collectionView1->isUserInteractionEnabled());
}

TEST(TradeScreen, ACancelResetsTheOfferAndTheServersCloseShowsTheInventoryAgain)
{
    TradeScreen g;
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 12));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 0));
    g.h.advance(0.3);
    ASSERT_TRUE(g.h.tap(g.popUp()->applyButton.get()));
    g.reply(R"({"t":5,"s":1})");
    EXPECT_EQ(g.playerAt(12), "41:1");
    g.h.clearPosts();
    ASSERT_TRUE(g.h.tap(g.t->cancelTradeView.get()));
    EXPECT_EQ(g.sent(), Strings{R"({"t":7})"});
    g.reply(R"({"t":7,"s":3})");
    EXPECT_EQ(g.playerAt(12), "41:2");
    EXPECT_TRUE(g.t->dataForTrade.empty());
    EXPECT_EQ(g.sent(), (Strings{R"({"t":7})", R"({"t":6,"em":0})"}));
    g.reply(R"({"t":7,"s":4})");
    g.h.settle();
    EXPECT_EQ(g.t->view().superview(), nullptr);
    for (const auto& v : g.s->view().subviews())
        EXPECT_FALSE(v->isHidden());
    EXPECT_NE(g.h.find("nick"), nullptr);
}

TEST(TradeScreen, MessagesThatDoNotDecodeChangeNothingButTheWeight)
{
    TradeScreen g;
    for (const char* m : {"not json", R"({"w":3})", R"({"t":"5","s":1})", R"({"t":24,"s":1})",
                          R"({"t":40,"s":1})", R"({"t":-1})", R"({"t":27,"s":1,"nw":1,"ns":1})",
                          R"({"t":17,"en":null})"})
        g.reply(m);
    EXPECT_EQ(g.t->nickLabel->text(), "ВЫ ОТДАЕТЕ Пётр_Сидоров:");
    EXPECT_EQ(g.playerAt(0), "1:5");
    EXPECT_EQ(g.t->model->sl, 25);
}

TEST(TradeScreen, AnOfferedItemShowsItsDirectionAndStateMarksAsRealPictures)
{
    TradeScreen g;
    ASSERT_TRUE(g.offerOneEachWay());
    g.h.settle();
    struct Case {
        const char* side;
        ui::CollectionView* grid;
        const char* arrow;
    } cases[] = {{"own offer", g.t->collectionView1.get(), "upArrow"},
                 {"partner's offer", g.t->collectionView3.get(), "downArrow"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        auto* cell = dynamic_cast<CustomCollectionViewCells1*>(g.cell(*c.grid, 0));
        ASSERT_NE(cell, nullptr);
        for (const auto& [view, name] : {std::pair{cell->downAndUpImageView.get(), c.arrow},
                                         std::pair{cell->stateImageView.get(), "tradeState"}}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(view->isHidden());
            ASSERT_TRUE(view->image());
            EXPECT_EQ(view->image()->name(), name);
            EXPECT_FALSE(view->image()->isMissing()) << "the app has no such picture";
        }
        g.h.tap(g.t->viewReload.get());
        g.h.advance(0.5);
    }
}

TEST(TradeScreen, SnapshotMidTrade)
{
    TradeScreen g;
    ASSERT_TRUE(g.offerOneEachWay());
    g.reply(R"({"t":3,"gm":700})");
    g.reply(R"({"t":31,"tx":"Привет"})");
    g.t->text = "1500";
    g.reply(R"({"t":6,"s":1})");
    g.reply(R"({"t":26})");
    g.h.advance(0.5);
    EXPECT_TRUE(g.h.snapshot("trade_screen").ok);
    g.h.tap(g.t->viewReload.get());
    g.h.advance(0.5);
    EXPECT_TRUE(g.h.snapshot("trade_screen_partner").ok);
}

TEST(TradeScreen, TheLeftMenuSendsItsActionAndClosesTheInventoryExceptForTheTradeTab)
{
    struct Case {
        int tag;
        const char* sent;
        bool closes;
    } cases[] = {{0, R"({"t":10})", true}, {2, R"({"t":12})", true}, {4, R"({"t":14})", true},
                 {5, R"({"t":16})", true}, {6, R"({"t":15})", false}, {9, R"({"t":0})", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        TradeScreen g;
        g.h.clearPosts();
        g.t->openOtherInterface(c.tag);
        g.h.settle();
        EXPECT_EQ(g.sent(), Strings{c.sent});
        EXPECT_EQ(g.h.screen(GUIManager::GUIID::DIALOG_USER_INVENTORY) == nullptr, c.closes);
    }
    // Two taps on a tab before the router removes the inventory: one message.
    for (const auto& c : cases) {
        if (c.tag > 6)
            continue;
        SCOPED_TRACE(c.tag);
        TradeScreen g;
        g.h.clearPosts();
        ui::View* tab = nullptr;
        for (const auto& v : g.t->menuButtons)
            if (v->tag() == c.tag)
                tab = v.get();
        ASSERT_TRUE(g.h.tapWithinFrame(tab));
        ASSERT_TRUE(g.h.tapWithinFrame(tab));
        g.h.settle();
        EXPECT_EQ(g.sent(), (c.closes ? Strings{c.sent} : Strings{c.sent, c.sent}));
    }
}

TEST(TradeScreen, AnActiveItemGoesIntoTheInventoryWhenTheServerConfirmsButTheSimCardNever)
{
    TradeScreen g;
    g.h.clearPosts();
    // The bat in key 1 (server slot 6) to inventory slot 20.
    ASSERT_TRUE(g.h.tap(g.t->cellsFromScrollView.at(1).get()));
    EXPECT_EQ(g.t->transportableCellFromActiveSlot, 1);
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 20));
    EXPECT_EQ(g.sent(), Strings{R"({"t":27,"ga":13,"s":20,"os":6})"});
    g.reply(R"({"t":8,"w":9})");  // the weight the server sent last is the one shown after
    g.reply(R"({"t":27,"s":1,"nw":40,"ns":20})");
    EXPECT_EQ(g.playerAt(20), "13:1");
    EXPECT_EQ(g.t->dataForActivity.count(1), 0u);
    EXPECT_TRUE(g.t->imageCells.at(1)->isHidden());
    EXPECT_EQ(g.t->weightPlayer->attributedText()->string(), "9/40кг");
    EXPECT_EQ(g.t->collectionView1->numberOfItems(0), 20);
    // An empty active slot is picked by nothing.
    ASSERT_TRUE(g.h.tap(g.t->cellsFromScrollView.at(3).get()));
    EXPECT_FALSE(g.t->transportableCellFromActiveSlot);

    TradeScreen sim(R"({"o":1,"i":0,"n":"A","lv":1,"id":1,"w":1,"mw":30,"s":1,"v":0,"ai":[],"sl":25,)"
                    R"("m":0,"nm":5550123,"ps":0,"it":[]})");
    sim.h.clearPosts();
    ASSERT_TRUE(sim.h.tap(sim.t->cellsFromScrollView.at(0).get()));
    ASSERT_TRUE(sim.tapCell(*sim.t->collectionView2, 2));
    EXPECT_TRUE(sim.sent().empty());
    EXPECT_FALSE(sim.t->transportCell2);
}

TEST(TradeScreen, ItemsWithoutAPieceCountMoveWholeWithTheirOwnValue)
{
    // Clothes of model 230 and a plate in the inventory.
    TradeScreen g(R"({"o":1,"i":0,"n":"A","lv":1,"id":1,"w":1,"mw":30,"s":1,"v":0,"ai":[],"sl":25,)"
                  R"("m":0,"nm":0,"ps":0,"it":[134,230,0,59,"A123BC 77",1]})");
    g.h.clearPosts();
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 0));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 0));
    EXPECT_EQ(g.popUp(), nullptr);
    EXPECT_EQ(g.sent(), Strings{R"({"t":5,"ga":134,"s":1,"os":0})"});
    g.reply(R"({"t":5,"s":1})");
    EXPECT_EQ(*g.t->dataForTrade.at(0)->intCount(), 230);
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 1));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 3));
    g.reply(R"({"t":5,"s":1})");
    EXPECT_EQ(*g.t->dataForTrade.at(1)->textCount(), "A123BC 77");
    g.h.clearPosts();
    ASSERT_TRUE(g.tapCell(*g.t->collectionView1, 0));
    ASSERT_TRUE(g.tapCell(*g.t->collectionView2, 7));
    EXPECT_EQ(g.sent(), Strings{R"({"t":24,"ga":134,"s":230,"sl":0})"});
    g.reply(R"({"t":24,"s":1,"n":7,"w":1})");
    EXPECT_EQ(*g.t->dataForPlayer.at(7)->intCount(), 230);
    EXPECT_EQ(g.t->dataForTrade.count(0), 0u);
}

namespace {
std::optional<int32_t> TradeRenderToken(int64_t id)
{
    for (const auto& r : GameRender::shared().queue)
        if (r.id == id)
            return r.token;
    return std::nullopt;
}
ui::ImageRef TradeTestPicture()
{
    const uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    return ui::Image::fromRGBA(2, 1, px, sizeof px);
}
}  // namespace

TEST(TradePreviews, EachGridAndActiveSlotAsksUnderItsOwnRangeAndALatePictureNeverLandsElsewhere)
{
    TradeScreen g;
    g.reply(R"({"t":0,"ga":12,"s":3})");
    g.h.tap(g.t->viewReload.get());
    g.h.settle();
    for (int64_t id : {200, 203, 206, 212, 59, 10001, 10002, 10005, 300})
        EXPECT_TRUE(TradeRenderToken(id)) << id;
    EXPECT_FALSE(TradeRenderToken(209)) << "the plate asks by its item id";
    EXPECT_FALSE(TradeRenderToken(201)) << "no item, no request";
    auto* medkits = dynamic_cast<CustomCollectionViewCells1*>(g.cell(*g.t->collectionView2, 0));
    ASSERT_NE(medkits, nullptr);
    GameRender::shared().completeRender(*TradeRenderToken(200), TradeTestPicture());
    g.h.settle();
    ASSERT_TRUE(medkits->imageCell->image() && medkits->imageCell->image()->name() != "itemPreviewPlaceholder");
    EXPECT_EQ(medkits->imageCell->image()->rgba()[2], 255) << "mirrored: blue on the left";
    // The burger's first picture comes after it went into the offer.
    const auto burger = TradeRenderToken(203);
    ASSERT_TRUE(burger);
    g.h.tap(g.t->viewReload.get());
    g.tapCell(*g.t->collectionView2, 3);
    g.tapCell(*g.t->collectionView1, 0);
    g.reply(R"({"t":5,"s":1})");
    g.h.settle();
    // Then the bat comes out of its active slot into the burger's old cell.
    g.h.tap(g.t->cellsFromScrollView.at(1).get());
    g.tapCell(*g.t->collectionView2, 3);
    g.reply(R"({"t":27,"s":1,"nw":30,"ns":25})");
    g.h.settle();
    ASSERT_EQ(g.playerAt(3), "13:1");
    GameRender::shared().completeRender(*burger, TradeTestPicture());
    g.h.settle();
    auto* bat = dynamic_cast<CustomCollectionViewCells1*>(g.cell(*g.t->collectionView2, 3));
    ASSERT_TRUE(bat && bat->imageCell->image());
    EXPECT_EQ(bat->imageCell->image()->name(), "itemPreviewPlaceholder") << "the burger's picture never shows on the bat";
    auto* offered = dynamic_cast<CustomCollectionViewCells1*>(g.cell(*g.t->collectionView1, 0));
    ASSERT_TRUE(offered && offered->imageCell->image());
    EXPECT_EQ(offered->imageCell->image()->name(), "itemPreviewPlaceholder") << "its own request is still waiting";
}

TEST(TradeScreen, SnapshotsOfTheAmountPopUpAndTheChat)
{
    TradeScreen g;
    g.reply(R"({"t":0,"ga":12,"s":3})");
    g.reply(R"({"t":3,"gm":700})");
    g.reply(R"({"t":31,"tx":"Привет! Меняю воду на аптечки, согласен?"})");
    g.tapCell(*g.t->collectionView2, 0);
    g.tapCell(*g.t->collectionView1, 0);
    g.h.advance(0.3);
    ASSERT_NE(g.popUp(), nullptr);
    EXPECT_TRUE(g.h.snapshot("trade_amount_popup").ok);
    g.h.tap(g.popUp()->closeButtton.get());
    g.h.advance(0.1);
    EXPECT_EQ(g.popUp(), nullptr);
    g.h.tap(g.t->chatView.get());
    g.h.tap(g.t->chatVC->textView.get());
    g.h.typeText("Да, давай");
    g.h.tap(g.t->chatVC->sendingButton.get());
    g.h.advance(0.5);
    EXPECT_TRUE(g.h.snapshot("trade_chat").ok);
}

TEST(TradeScreen, TheServerClearsThePartnersOfferAndClosesInventoryAndTradeTogether)
{
    TradeScreen g;
    g.reply(R"({"t":0,"ga":12,"s":3})");
    g.reply(R"({"t":0,"ga":5,"s":1})");
    ASSERT_EQ(g.t->otherPlayerItems.size(), 2u);
    g.reply(R"({"t":7,"s":5})");
    EXPECT_TRUE(g.t->otherPlayerItems.empty());
    std::weak_ptr<TradeViewController> trade = g.t;
    g.t.reset();
    g.s.reset();
    g.reply(R"({"t":34})");
    g.h.settle();
    EXPECT_EQ(g.h.screen(GUIManager::GUIID::DIALOG_USER_INVENTORY), nullptr);
    EXPECT_TRUE(trade.expired()) << "the trade goes with the inventory";
    EXPECT_TRUE(g.sent().empty());
}

TEST(TradeScreen, WithoutItsInterfaceFileTheTradeIsEmptyButAnswersAndSends)
{
    TradeScreen g(inventoryfixture::kOpening, false);
    ASSERT_NE(g.t, nullptr);
    EXPECT_EQ(g.h.find("tradeView"), nullptr);
    g.reply(R"({"t":0,"ga":12,"s":3})");
    g.reply(R"({"t":26})");
    EXPECT_EQ(g.t->otherPlayerItems.size(), 1u);
    EXPECT_EQ(g.t->tradeLabel->text(), "ПОДТВЕРДИТЬ");
    g.h.clearPosts();
    g.t->tradeClick();
    g.t->cancelClick();
    EXPECT_EQ(g.sent(), (Strings{R"({"t":9})", R"({"t":7})"}));
}

TEST(TradeScreen, AnOpeningForATradeEmbedsTheTradeScreenATenthOfASecondAfterTheInventoryShows)
{
    std::string opening = inventoryfixture::kOpening;
    opening.replace(opening.find("\"i\":0"), 5, "\"i\":1");
    InventoryScreen g(opening);
    EXPECT_EQ(g.s->tradeVc, nullptr);
    g.h.advance(0.15);
    ASSERT_NE(g.s->tradeVc, nullptr);
    EXPECT_EQ(g.s->tradeVc->view().superview(), &g.s->view());
    EXPECT_EQ(g.s->tradeVc->nick, "");
    EXPECT_TRUE(g.sent().empty());
    // The server's nick then makes a fresh trade screen in its place.
    auto first = g.s->tradeVc;
    g.reply(R"({"t":17,"en":"Пётр_Сидоров"})");
    EXPECT_NE(g.s->tradeVc, first);
    EXPECT_EQ(first->view().superview(), nullptr);
    EXPECT_EQ(g.s->tradeVc->nick, "Пётр_Сидоров");
}

// The trade button's caption, offering and confirming, keeps an inner margin on both sides
// in every window the fit check lays the screen out in (at 700x620 it ran edge to edge).
TEST(TradeScreen, TheTradeButtonsCaptionKeepsItsInnerMarginInEveryWindow)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TradeScreen g(px, inventoryfixture::kOpening);
        ASSERT_NE(g.t, nullptr);
        ASSERT_EQ(g.t->tradeLabel->text(), "ОБМЕНЯТЬСЯ");
        readable::ExpectWholeWithInnerMargin(g.h, *g.t->tradeLabel, *g.t->tradeView);
        g.reply(R"({"t":26})");
        ASSERT_EQ(g.t->tradeLabel->text(), "ПОДТВЕРДИТЬ");
        readable::ExpectWholeWithInnerMargin(g.h, *g.t->tradeLabel, *g.t->tradeView);
    }
}

// Counts of thousands read in full on the badges of all three grids (not "24..."), in
// every column, the fourth too: a grid's scroll indicator covers no count, at the fit
// check's window sizes.
TEST(TradeScreen, CountsOfThousandsReadInFull)
{
    // The fixture's player with four large stacks and forty offer cells.
    const std::string opening =
        R"({"o":1,"i":0,"n":"Ivan_Petrov","lv":12,"id":7,"w":12,"mw":30,"s":64,"v":2,)"
        R"("ai":[13,1,6,20,2,0,134,287,3],"sl":40,"m":15000,"nm":0,"ps":78,)"
        R"("it":[1,2400,0,12,99999,3,5,12345,6,12,99999,7]})";
    using Counts = std::vector<std::pair<int, std::string>>;
    const Counts player = {{0, "2400"}, {3, "99999"}, {6, "12345"}, {7, "99999"}};
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TradeScreen g(px, opening);
        ASSERT_NE(g.t, nullptr);
        const auto expectWhole = [&g](ui::CollectionView& grid, const ui::View& indicator, const Counts& counts) {
            for (const auto& [row, count] : counts) {
                SCOPED_TRACE(count);
                auto* cell = dynamic_cast<CustomCollectionViewCells1*>(g.cell(grid, row));
                ASSERT_NE(cell, nullptr);
                ASSERT_TRUE(g.h.isVisible(&indicator)) << "forty slots scroll";
                slotcell::ExpectCountReadsWhole(g.h, *cell, count, &grid, &indicator);
            }
        };
        {
            SCOPED_TRACE("player's grid");
            expectWhole(*g.t->collectionView2, *g.t->indicator2, player);
        }
        {
            SCOPED_TRACE("own offer");
            // Each stack goes whole into the next offer key: 2400, 12345, 99999, 99999.
            for (const int row : {0, 6, 7, 3})
                ASSERT_TRUE(g.offerWholeStack(row, 39));
            expectWhole(*g.t->collectionView1, *g.t->indicator1, {{0, "2400"}, {1, "12345"}, {2, "99999"}, {3, "99999"}});
        }
        {
            SCOPED_TRACE("partner's offer");
            for (const char* item : {R"({"t":0,"ga":1,"s":2400})", R"({"t":0,"ga":5,"s":1})",
                                     R"({"t":0,"ga":5,"s":1})", R"({"t":0,"ga":12,"s":99999})",
                                     R"({"t":0,"ga":5,"s":1})", R"({"t":0,"ga":5,"s":1})",
                                     R"({"t":0,"ga":5,"s":12345})", R"({"t":0,"ga":12,"s":99999})"})
                g.reply(item);
            g.h.tap(g.t->viewReload.get());
            g.h.advance(0.5);
            ASSERT_FALSE(g.t->collectionView3->isHidden());
            expectWhole(*g.t->collectionView3, *g.t->indicator3, player);
        }
    }
}

// The money boxes read whole in every window: the player's money from the opening and the
// partner's given money as large as the server sends them (the reviewer's 99999999, a
// 32-bit count), the player's own offer as many digits as the input takes.
TEST(TradeScreen, TheLargestSumsReadWholeInTheMoneyBoxes)
{
    for (const std::string& money : {std::string("99999999"), longest::kCountText}) {
        SCOPED_TRACE(money);
        TradeScreen g(uiharness::WindowPixels{1280, 720}, inventoryfixture::OpeningWith({{"m", money}}));
        ASSERT_NE(g.t, nullptr);
        g.reply(R"({"t":3,"gm":)" + money + "}");
        g.t->text = "99999999";
        g.reply(R"({"t":6,"s":1})");
        g.h.advance(0.5);
        ASSERT_EQ(g.t->moneyLabel->text(), money + " ₽");
        ASSERT_EQ(g.t->outputMoneyLabel->text(), money + " ₽");
        ASSERT_EQ(g.t->textField->text(), "99999999 ₽");
        EXPECT_EQ(g.h.fitReport(), "");
    }
}

// The partner's nick at 800x600, as long as a player's name runs (24 characters) and far
// longer (the server sets no bound): both captions that hold it read at 8 points, wrapped
// onto their second line, and what does not fit there is cut inside its box and the window.
TEST(TradeScreen, ALongPartnersNickIsReadableInsideItsCaptions)
{
    std::string hostile;
    while (hostile.size() < 300)
        hostile += "Александр_Константинов";
    for (const auto& [nick, cut] : {std::pair{longest::kNick, false}, std::pair{hostile, true}}) {
        SCOPED_TRACE(nick);
        TradeScreen g(uiharness::WindowPixels{800, 600}, inventoryfixture::kOpening);
        g.reply(R"({"t":17,"en":")" + nick + R"("})");
        g.h.advance(0.3);
        g.t = g.s->tradeVc;
        ASSERT_NE(g.t, nullptr);
        ASSERT_EQ(g.t->nick, nick);
        g.h.settle();
        readable::ExpectReadableAndCutInside(g.h, *g.t->moneyFromLabel, cut);
        readable::ExpectReadableAndCutInside(g.h, *g.t->nickLabel, cut);
        EXPECT_EQ(g.t->moneyFromLabel->attributedText()->string(), "ДЕНЬГИ ОТ " + nick);
    }
}

// The header names the partner in every fit window, either way round: the nick is never
// broken inside itself. The header breaks at a space, or shrinks no further than the least
// readable size; only a nick no line of the header holds at that size (24 of the widest
// letters in a 568-point-wide window) is cut at its end, with an ellipsis.
TEST(TradeScreen, TheHeaderNeverBreaksThePartnersNick)
{
    struct Case {
        std::string nick;
        bool mayBeCut;
    };
    for (const Case& c :
         {Case{longest::kNick, true}, Case{"Aleksandr_Konstantinovic", false}, Case{"Petr_Sidorov", false}}) {
        for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(c.nick + " " + std::to_string(px.width) + "x" + std::to_string(px.height));
            TradeScreen g(px, inventoryfixture::kOpening);
            g.reply(R"({"t":17,"en":")" + c.nick + R"("})");
            g.h.advance(0.3);
            g.t = g.s->tradeVc;
            ASSERT_NE(g.t, nullptr);
            for (const bool partners : {false, true}) {
                if (partners) {
                    g.h.tap(g.t->viewReload.get());
                    g.h.advance(0.5);
                }
                g.h.settle();
                const ui::Label& header = *g.t->nickLabel;
                const std::string text = partners ? c.nick + " ОТДАЕТ ВАМ:" : "ВЫ ОТДАЕТЕ " + c.nick + ":";
                ASSERT_EQ(header.text(), text);
                const std::vector<std::string> lines = header.drawnLines();
                std::string read, shown;
                for (std::string line : lines) {
                    shown += (shown.empty() ? "" : " / ") + line;
                    while (!line.empty() && line.back() == ' ')
                        line.pop_back();  // the space a line breaks at
                    read += (read.empty() ? "" : " ") + line;
                }
                EXPECT_GE(header.effectiveFontSize(), ui::kMinimumReadableFontSize - 0.01);
                const std::string word = partners ? c.nick : c.nick + ":";
                const ui::Font least = header.font().withSize(ui::kMinimumReadableFontSize);
                if (ui::MeasureText(ui::AttributedString(word), least, 0, 1).width <= header.bounds().width()) {
                    EXPECT_EQ(read, text) << shown;
                } else {
                    // Cut at its end: on a line of its own after "ВЫ ОТДАЕТЕ", or on the one
                    // line before "ОТДАЕТ ВАМ:" would come.
                    EXPECT_TRUE(c.mayBeCut) << "no line holds the nick";
                    ASSERT_EQ(lines.size(), partners ? 1u : 2u) << shown;
                    if (!partners)
                        EXPECT_EQ(lines[0].substr(0, lines[0].find_last_not_of(' ') + 1), "ВЫ ОТДАЕТЕ") << shown;
                    EXPECT_TRUE(lines.back().starts_with(c.nick.substr(0, 5))) << shown;
                    EXPECT_TRUE(read.ends_with("…")) << shown;
                }
            }
        }
    }
}

// The money caption names the partner whole in every fit window, the widest nick too: it
// breaks only at a space, never inside the nick, and shrinks no further than the least
// readable size; no ellipsis.
TEST(TradeScreen, TheMoneyCaptionReadsThePartnersNickWhole)
{
    for (const std::string& nick : {longest::kNick, std::string("Aleksandr_Konstantinovic"), std::string("Petr_Sidorov")}) {
        for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(nick + " " + std::to_string(px.width) + "x" + std::to_string(px.height));
            TradeScreen g(px, inventoryfixture::kOpening);
            g.reply(R"({"t":17,"en":")" + nick + R"("})");
            g.h.advance(0.3);
            g.t = g.s->tradeVc;
            ASSERT_NE(g.t, nullptr);
            g.h.settle();
            const ui::Label& label = *g.t->moneyFromLabel;
            ASSERT_EQ(label.attributedText()->string(), "ДЕНЬГИ ОТ " + nick);
            std::string read, shown;
            for (std::string line : label.drawnLines()) {
                shown += (shown.empty() ? "" : " / ") + line;
                while (!line.empty() && line.back() == ' ')
                    line.pop_back();  // the space a line breaks at
                read += (read.empty() ? "" : " ") + line;
            }
            EXPECT_EQ(read, "ДЕНЬГИ ОТ " + nick) << shown;
            EXPECT_TRUE(label.textFitsBounds()) << shown;
            EXPECT_GE(label.effectiveFontSize(), ui::kMinimumReadableFontSize - 0.01);
            const ui::Rect ink = label.convertRectTo(label.drawnTextRect(), nullptr);
            const ui::Rect panel = g.h.frameInWindow(g.t->moneyFromView.get());
            EXPECT_GE(ink.minX(), panel.minX());
            EXPECT_LE(ink.maxX(), panel.maxX());
            EXPECT_LE(ink.maxY(), g.h.frameInWindow(g.t->outputMoneyLabel.get()).minY() + 0.5);
        }
    }
}

// The server opens the inventory for a trade and names the partner in the same breath,
// before the opening's tenth of a second is up: the trade the nick made stays, with the
// nick on its captions, and takes the partner's item that came after it.
TEST(TradeScreen, ThePartnersNickSentRightAfterATradeOpeningStays)
{
    std::string opening = inventoryfixture::kOpening;
    opening.replace(opening.find("\"i\":0"), 5, "\"i\":1");
    InventoryScreen g(opening);
    g.reply(R"({"t":17,"en":"Пётр_Сидоров"})");
    g.reply(R"({"t":0,"ga":12,"s":3})");
    ASSERT_NE(g.s->tradeVc, nullptr);
    const auto named = g.s->tradeVc;
    g.h.advance(0.5);
    ASSERT_EQ(g.s->tradeVc, named) << "the opening's late embed replaced the named trade";
    EXPECT_EQ(named->view().superview(), &g.s->view());
    EXPECT_EQ(named->nick, "Пётр_Сидоров");
    EXPECT_EQ(named->chatVC->nickOfOtherPlayer, "Пётр_Сидоров");
    EXPECT_TRUE(g.h.isVisible(g.h.findText("ВЫ ОТДАЕТЕ Пётр_Сидоров:")));
    EXPECT_EQ(named->otherPlayerItems.size(), 1u);
    g.h.tap(named->viewReload.get());
    g.h.advance(0.5);
    EXPECT_TRUE(g.h.isVisible(g.h.findText("Пётр_Сидоров ОТДАЕТ ВАМ:")));
}

// "ДЕНЬГИ ОТ" in white and the partner's nick in red read as two words: on one line the
// nick's first red ink stands a space's width clear of the caption's last white ink, at
// every fit window.
TEST(TradeScreen, TheMoneyCaptionAndThePartnersNickStandASpaceApart)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TradeScreen g(px, inventoryfixture::kOpening);
        g.reply(R"({"t":17,"en":"Petr_Sidorov"})");
        g.h.advance(0.3);
        g.t = g.s->tradeVc;
        ASSERT_NE(g.t, nullptr);
        g.h.tap(g.t->viewReload.get());
        g.h.advance(0.5);
        const ui::Label& label = *g.t->moneyFromLabel;
        ASSERT_EQ(label.attributedText()->string(), "ДЕНЬГИ ОТ Petr_Sidorov");
        if (label.drawnLines().size() != 1)
            continue;  // the nick wrapped onto its own line
        const ui::Rect ink = label.convertRectTo(label.drawnTextRect(), nullptr);
        const double step = 1 / g.h.window().scale();
        double lastWhite = -1, firstRed = -1;
        const uiharness::Picture picture = g.h.picture();
        for (double x = ink.minX(); x < ink.maxX() && firstRed < 0; x += step) {
            bool white = false, red = false;
            for (double y = ink.minY(); y < ink.maxY(); y += step) {
                const auto p = picture.at(x, y);
                white |= p[0] > 170 && p[1] > 170 && p[2] > 170;
                red |= p[0] > 150 && p[1] < 110 && p[2] < 90;
            }
            if (red)
                firstRed = x;
            else if (white)
                lastWhite = x;
        }
        ASSERT_GT(lastWhite, 0) << "no caption drawn";
        ASSERT_GT(firstRed, lastWhite) << "no nick drawn after it";
        // The font's space is about 0.26 of its size, the margins of "Т" and "P" add about
        // 0.12; a space drawn at whole points (or none) leaves less.
        EXPECT_GE(firstRed - lastWhite, 0.38 * label.effectiveFontSize()) << "the caption and the nick run together";
    }
}

namespace {
// The player's grid with stacks of thousands and a single-digit one, and its counts by slot.
const std::string kLargeStacks =
    R"({"o":1,"i":0,"n":"Ivan_Petrov","lv":12,"id":7,"w":12,"mw":30,"s":64,"v":2,)"
    R"("ai":[13,1,6,20,2,0,134,287,3],"sl":40,"m":15000,"nm":0,"ps":78,)"
    R"("it":[1,2400,0,12,99999,3,5,12345,6,12,99999,7,1,5,8]})";
const std::vector<std::pair<int, std::string>> kLargeStackCounts = {
    {0, "2400"}, {3, "99999"}, {6, "12345"}, {7, "99999"}, {8, "5"}};

// White pixels of the count's drawn text, as the window shows them.
int CountInkPixels(uiharness::UiHarness& h, const CustomCollectionViewCells1& cell)
{
    const ui::Label& label = *cell.countLabel;
    const ui::Rect ink = label.convertRectTo(label.drawnTextRect(), nullptr);
    const double step = 1 / h.window().scale();
    int white = 0;
    const uiharness::Picture picture = h.picture();
    for (double y = ink.minY() - 1; y < ink.maxY() + 1; y += step)
        for (double x = ink.minX() - 1; x < ink.maxX() + 1; x += step) {
            const auto p = picture.at(x, y);
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    return white;
}
}  // namespace

// In the trade grids at every fit window, a count badge (a five-digit one too) leaves at
// least 60% of the item's picture in sight.
TEST(TradeScreen, TheCountBadgeLeavesMostOfThePictureInSight)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TradeScreen g(px, kLargeStacks);
        ASSERT_NE(g.t, nullptr);
        const auto expectPictureInSight = [&g](ui::CollectionView& grid, int row) {
            auto* cell = dynamic_cast<CustomCollectionViewCells1*>(g.cell(grid, row));
            ASSERT_NE(cell, nullptr);
            ASSERT_TRUE(g.h.isVisible(cell->imageCell.get()) && g.h.isVisible(cell->countView.get()));
            const ui::Rect picture = g.h.frameInWindow(cell->imageCell.get());
            const ui::Rect covered = picture.intersection(g.h.frameInWindow(cell->countView.get()));
            EXPECT_LE(covered.width() * covered.height(), 0.4 * picture.width() * picture.height())
                << "the badge covers most of the picture";
        };
        for (const auto& [row, count] : kLargeStackCounts) {
            SCOPED_TRACE("player's grid " + count);
            expectPictureInSight(*g.t->collectionView2, row);
        }
        for (const char* item : {R"({"t":0,"ga":1,"s":2400})", R"({"t":0,"ga":12,"s":99999})", R"({"t":0,"ga":5,"s":5})"})
            g.reply(item);
        g.h.tap(g.t->viewReload.get());
        g.h.advance(0.5);
        for (int row : {0, 1, 2}) {
            SCOPED_TRACE("partner's offer " + std::to_string(row));
            expectPictureInSight(*g.t->collectionView3, row);
        }
    }
}

// A picked cell's border stays clear of its count badge at every fit window: the badge
// lies inside the border and the count's text keeps every pixel it had before the pick.
TEST(TradeScreen, APickedCellsBorderLeavesItsCountWhole)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TradeScreen g(px, kLargeStacks);
        ASSERT_NE(g.t, nullptr);
        for (const auto& [row, count] : kLargeStackCounts) {
            SCOPED_TRACE(count);
            auto* cell = dynamic_cast<CustomCollectionViewCells1*>(g.cell(*g.t->collectionView2, row));
            ASSERT_NE(cell, nullptr);
            ASSERT_EQ(cell->countLabel->text(), count);
            const int before = CountInkPixels(g.h, *cell);
            ASSERT_GT(before, 0);
            ASSERT_TRUE(g.tapCell(*g.t->collectionView2, row));  // the previous pick's border goes
            g.h.advance(0.3);
            ASSERT_EQ(cell->layer().borderWidth(), inventory::kPickedBorderWidth) << "picked";
            EXPECT_EQ(CountInkPixels(g.h, *cell), before) << "the border covers part of the count";
            const ui::Rect inside =
                g.h.frameInWindow(cell).insetBy(inventory::kPickedBorderWidth, inventory::kPickedBorderWidth);
            const auto within = [&inside](const ui::Rect& r) {
                return r.minX() >= inside.minX() - 0.01 && r.maxX() <= inside.maxX() + 0.01 &&
                       r.minY() >= inside.minY() - 0.01 && r.maxY() <= inside.maxY() + 0.01;
            };
            EXPECT_TRUE(within(g.h.frameInWindow(cell->countView.get()))) << "the border runs over the badge";
            EXPECT_TRUE(within(cell->countLabel->convertRectTo(cell->countLabel->drawnTextRect(), nullptr)));
        }
    }
}

// A count stands clear of its item's picture in both trade grids at every fit window: the
// badge lies below the picture as drawn (a five-digit badge and a "1" lay over it), the
// count reads whole inside the badge, and the picture keeps half the cell's height. The
// reviewer's counts, slots and nick, on the fixture's catalogue items.
TEST(TradeScreen, ACountStandsClearOfItsPictureInEveryWindow)
{
    const std::string opening =
        R"({"o":1,"i":0,"n":"Aleksandr_Konstantinovic","lv":99,"id":999,"w":29,"mw":30,"s":100,"v":2,)"
        R"("ai":[1,1,0,3,2,1],"sl":30,"m":99999999,"nm":5553535,"ps":100,)"
        R"("it":[1,1,0,5,99999,3,12,2400,2,13,99999,7,27,1,4,12,2400,5,41,1,6,20,1,1,12,99999,8,58,1,9,59,"А777АА 77",10]})";
    const auto expectClear = [](TradeScreen& g, ui::CollectionView& grid, int row) {
        SCOPED_TRACE(row);
        auto* cell = dynamic_cast<CustomCollectionViewCells1*>(g.cell(grid, row));
        ASSERT_NE(cell, nullptr);
        const ui::ImageView& picture = *cell->imageCell;
        ASSERT_TRUE(g.h.isVisible(&picture) && g.h.isVisible(cell->countView.get()));
        countbadge::ExpectClearOfPicture(g.h, *cell, picture, *cell->countView, *cell->countLabel);
    };
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TradeScreen g(px, opening);
        g.reply(R"({"t":17,"en":"Aleksandr_Konstantinovic"})");
        g.h.advance(0.3);
        g.t = g.s->tradeVc;
        ASSERT_NE(g.t, nullptr);
        {
            SCOPED_TRACE("player's grid");
            for (int row : {0, 2, 3, 7, 10})
                expectClear(g, *g.t->collectionView2, row);
        }
        for (const char* item : {R"({"t":0,"ga":12,"s":2400})", R"({"t":0,"ga":5,"s":99999})",
                                 R"({"t":0,"ga":59,"s":1,"nt":"А777АА 77"})"})
            g.reply(item);
        g.h.tap(g.t->viewReload.get());
        g.h.advance(0.5);
        ASSERT_FALSE(g.t->collectionView3->isHidden());
        {
            SCOPED_TRACE("partner's offer");
            for (int row : {0, 1, 2})
                expectClear(g, *g.t->collectionView3, row);
        }
    }
}

// In both offer grids at every fit window, the direction arrow and its mark stand clear of
// the item's picture as drawn and of the count badge, inside the picked cell's border, and
// the picture keeps half the cell's height.
TEST(TradeScreen, TheOfferMarksStandClearOfThePictureInEveryWindow)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TradeScreen g(px, inventoryfixture::kOpening);
        ASSERT_NE(g.t, nullptr);
        ASSERT_TRUE(g.offerOneEachWay());
        g.h.settle();
        struct Side {
            const char* name;
            std::function<ui::CollectionView&()> grid;
        } sides[] = {{"own offer", [&g]() -> ui::CollectionView& { return *g.t->collectionView1; }},
                     {"partner's offer", [&g]() -> ui::CollectionView& { return *g.t->collectionView3; }}};
        for (const auto& side : sides) {
            SCOPED_TRACE(side.name);
            auto* cell = dynamic_cast<CustomCollectionViewCells1*>(g.cell(side.grid(), 0));
            ASSERT_NE(cell, nullptr);
            const ui::ImageView& picture = *cell->imageCell;
            ASSERT_TRUE(g.h.isVisible(&picture) && g.h.isVisible(cell->downAndUpImageView.get()) &&
                        g.h.isVisible(cell->stateImageView.get()));
            ASSERT_TRUE(picture.image());
            // The picture as drawn: its image fitted into the view, centred.
            const ui::Size image = picture.image()->size();
            const ui::Rect view = g.h.frameInWindow(&picture);
            const double k = std::min(view.width() / image.width, view.height() / image.height);
            const ui::Rect drawn{view.midX() - image.width * k / 2, view.midY() - image.height * k / 2,
                                 image.width * k, image.height * k};
            const ui::Rect frame = g.h.frameInWindow(cell);
            const ui::Rect inside = frame.insetBy(inventory::kPickedBorderWidth, inventory::kPickedBorderWidth);
            const ui::Rect badge = g.h.frameInWindow(cell->countView.get());
            EXPECT_GE(drawn.height(), frame.height() / 2) << "the picture is squeezed small";
            for (const ui::ImageView* mark : {cell->downAndUpImageView.get(), cell->stateImageView.get()}) {
                SCOPED_TRACE(mark->name());
                const ui::Rect m = g.h.frameInWindow(mark);
                EXPECT_GE(m.width(), 8);
                EXPECT_GE(m.height(), 8);
                const ui::Rect onPicture = m.intersection(drawn);
                EXPECT_TRUE(onPicture.width() <= 0.01 || onPicture.height() <= 0.01)
                    << "the mark lies over the picture: " << onPicture.width() << " x " << onPicture.height();
                const ui::Rect onBadge = m.intersection(badge);
                EXPECT_TRUE(onBadge.width() <= 0.01 || onBadge.height() <= 0.01) << "the mark lies over the count";
                EXPECT_TRUE(m.minX() >= inside.minX() - 0.01 && m.maxX() <= inside.maxX() + 0.01 &&
                            m.minY() >= inside.minY() - 0.01 && m.maxY() <= inside.maxY() + 0.01)
                    << "the mark runs under the border";
            }
            const ui::Rect marks =
                g.h.frameInWindow(cell->downAndUpImageView.get()).intersection(g.h.frameInWindow(cell->stateImageView.get()));
            EXPECT_TRUE(marks.width() <= 0.01 || marks.height() <= 0.01) << "the two marks lie on each other";
            g.h.tap(g.t->viewReload.get());
            g.h.advance(0.5);
        }
    }
}

// In the smallest window a count too long for its badge (a 32-bit one) shrinks no further
// than 8 pixels, in the player's grid and in the partner's offer, and so does every other
// text of the trade over the inventory.
TEST(TradeScreen, EveryCountIsDrawnAtTheLeastReadablePixelsIn640x360)
{
    const std::string opening = R"({"o":1,"i":0,"n":"Ivan_Petrov","lv":12,"id":7,"w":12,"mw":30,"s":64,"v":2,)"
                                R"("ai":[13,1,6,20,2,0,134,287,3],"sl":40,"m":15000,"nm":0,"ps":78,"it":[12,)" +
                                longest::kCountText + R"(,0,12,99999,1,5,12345,2]})";
    TradeScreen g(uiharness::WindowPixels{640, 360}, opening);
    ASSERT_NE(g.t, nullptr);
    for (const char* item : {R"({"t":0,"ga":12,"s":2147483647})", R"({"t":0,"ga":5,"s":99999})"})
        g.reply(item);
    g.h.tap(g.t->viewReload.get());
    g.h.advance(0.5);
    ASSERT_FALSE(g.t->collectionView3->isHidden());
    for (ui::CollectionView* grid : {g.t->collectionView2.get(), g.t->collectionView3.get()}) {
        auto* cell = dynamic_cast<CustomCollectionViewCells1*>(g.cell(*grid, 0));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->countLabel->text(), longest::kCountText);
        const ui::Label& count = *cell->countLabel;
        EXPECT_GE(count.effectiveFontSize() * g.h.window().scale(), ui::kMinimumReadablePixels - 1e-6);
    }
    g.cell(*g.t->collectionView2, 0);
    pixelfloor::ExpectEveryTextAtTheFloor(g.h);
}

// A 32-bit count in both offer grids reads whole at every fit window: no ellipsis, its
// label's frame holds the text, drawn no smaller than the least readable size.
TEST(TradeScreen, AThirtyTwoBitCountReadsWholeInTheOfferCellsInEveryWindow)
{
    const std::string opening = R"({"o":1,"i":0,"n":"Ivan_Petrov","lv":12,"id":7,"w":12,"mw":30,"s":64,"v":2,)"
                                R"("ai":[13,1,6,20,2,0,134,287,3],"sl":40,"m":15000,"nm":0,"ps":78,"it":[12,)" +
                                longest::kCountText + R"(,0]})";
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TradeScreen g(px, opening);
        ASSERT_NE(g.t, nullptr);
        ASSERT_TRUE(g.offerWholeStack(0, 0));
        ASSERT_EQ(g.offerAt(0), "12:" + longest::kCountText);
        g.reply(R"({"t":0,"ga":12,"s":)" + longest::kCountText + "}");
        struct Side {
            const char* name;
            ui::CollectionView* grid;
            const ui::View* indicator;
        } sides[] = {{"own offer", g.t->collectionView1.get(), g.t->indicator1.get()},
                     {"partner's offer", g.t->collectionView3.get(), g.t->indicator3.get()}};
        for (const Side& side : sides) {
            SCOPED_TRACE(side.name);
            if (side.grid == g.t->collectionView3.get()) {
                g.h.tap(g.t->viewReload.get());
                g.h.advance(0.5);
                ASSERT_FALSE(side.grid->isHidden());
            }
            auto* cell = dynamic_cast<CustomCollectionViewCells1*>(g.cell(*side.grid, 0));
            ASSERT_NE(cell, nullptr);
            const ui::Label& label = *cell->countLabel;
            std::string read;
            for (const std::string& line : label.drawnLines())
                read += line;
            EXPECT_EQ(read, longest::kCountText) << "not read whole";
            const ui::Rect text = label.convertRectTo(label.drawnTextRect(), nullptr);
            const ui::Rect frame = g.h.frameInWindow(&label);
            EXPECT_TRUE(text.minX() >= frame.minX() - 0.01 && text.maxX() <= frame.maxX() + 0.01 &&
                        text.minY() >= frame.minY() - 0.01 && text.maxY() <= frame.maxY() + 0.01)
                << "the text runs out of its label";
            slotcell::ExpectCountReadsWhole(g.h, *cell, longest::kCountText, side.grid, side.indicator);
        }
    }
}

// In both offer grids at every fit window the arrow and the check mark stand clear above
// the count badge: at least 3 points between the lower mark and the badge's top.
TEST(TradeScreen, TheOfferMarksKeepAGapAboveTheCountBadgeInEveryWindow)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TradeScreen g(px, inventoryfixture::kOpening);
        ASSERT_NE(g.t, nullptr);
        ASSERT_TRUE(g.offerOneEachWay());
        for (ui::CollectionView* grid : {g.t->collectionView1.get(), g.t->collectionView3.get()}) {
            SCOPED_TRACE(grid == g.t->collectionView1.get() ? "own offer" : "partner's offer");
            if (grid == g.t->collectionView3.get()) {
                g.h.tap(g.t->viewReload.get());
                g.h.advance(0.5);
            }
            auto* cell = dynamic_cast<CustomCollectionViewCells1*>(g.cell(*grid, 0));
            ASSERT_NE(cell, nullptr);
            ASSERT_TRUE(g.h.isVisible(cell->stateImageView.get()) && g.h.isVisible(cell->countView.get()));
            const double badgeTop = g.h.frameInWindow(cell->countView.get()).minY();
            for (const ui::ImageView* mark : {cell->downAndUpImageView.get(), cell->stateImageView.get()}) {
                SCOPED_TRACE(mark->name());
                EXPECT_GE(badgeTop - g.h.frameInWindow(mark).maxY(), 3.0 - 1e-6) << "the mark runs into the badge";
            }
        }
    }
}

// The server opens the inventory for a trade and names the partner, who offers three items,
// all before the window's next frame (the inventory appears under a trade already made):
// no scroll indicator in the window (the inventory grid's behind the trade either) lies
// over a count of a cell in sight, at the fit check's window sizes. Counts and slots as a
// player met them; the items are the fixture catalogue's.
TEST(TradeScreen, NoScrollIndicatorLiesOverACountInSight)
{
    using GUIID = GUIManager::GUIID;
    const std::string opening =
        R"({"o":1,"i":1,"n":"Aleksandr_Konstantinovic","lv":99,"id":999,"w":29,"mw":30,"s":100,"v":2,)"
        R"("ai":[1,1,0,3,2,1],"sl":30,"m":99999999,"nm":5553535,"ps":100,)"
        R"("it":[1,1,0,5,99999,3,12,2400,2,13,99999,7,20,1,4,27,2400,5,41,1,6,1,1,1,12,99999,8,5,1,9,59,"А777АА 77",10]})";
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        uiharness::ScreenHarness h(px);
        GameRender::shared().reset();
        RegisterInventoryScreens();
        SetInventoryCatalogueSource([] { return inventoryfixture::Catalogue(); });
        for (const std::string& message :
             {opening, std::string(R"({"t":17,"en":"Aleksandr_Konstantinovic"})"),
              std::string(R"({"t":0,"ga":27,"s":2147483647})"), std::string(R"({"t":0,"ga":5,"s":99999})"),
              std::string(R"({"t":0,"ga":59,"s":1,"nt":"А777АА 77"})"), std::string(R"({"t":3,"gm":99999999})")})
            GUIManager::shared().onJsonData(GUIID::DIALOG_USER_INVENTORY, message);
        h.settle();
        h.advance(1);
        auto s = std::dynamic_pointer_cast<InventoryViewController>(
            GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_USER_INVENTORY)]);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->tradeVc, nullptr);
        h.tap(s->tradeVc->viewReload.get());
        h.advance(0.5);
        int counts = 0;
        for (auto* cell : h.findAll<CustomCollectionViewCells1>()) {
            if (!h.isVisible(cell->countLabel.get()) || cell->countLabel->text().empty())
                continue;
            ++counts;
            const ui::Rect count = h.frameInWindow(cell->countLabel.get());
            for (auto* indicator : h.findAll<CustomScrollIndicator>())
                if (h.isVisible(indicator))
                    EXPECT_FALSE(h.frameInWindow(indicator).intersects(count))
                        << "an indicator at x " << h.frameInWindow(indicator).x() << " covers the count "
                        << cell->countLabel->text() << " at x " << count.x();
        }
        EXPECT_GE(counts, 14) << "the player's eleven items and the partner's three";
        SetInventoryCatalogueSource(nullptr);
        GameRender::shared().reset();
    }
}
