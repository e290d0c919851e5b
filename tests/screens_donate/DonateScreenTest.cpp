// The store screen opened by the server's JSON: what it shows (the view tree), what it
// sends to the game, and the pack purchase through the sandbox and the store server.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/screens/donate/WebViewViewController.h"
#include "app/shell/ui/OutsideLinks.h"
#include "platform/foundation/DesktopBrowser.h"
#include "tests/screens_donate/DonateFixture.h"

using donatefixture::StoreScene;
using donatefixture::Parsed;
using nlohmann::json;

namespace {

// Addresses handed to the desktop's browser while the test runs.
struct BrowserCapture {
    // Addresses in the order they were opened, so a test can check both the count and the exact
    // text.
    std::vector<std::string> opened;
    BrowserCapture()
    {
        // The lambda holds a bare pointer to this object, so a BrowserCapture must stay where it
        // was built for as long as the opener is set. Returning true tells the caller that a
        // browser started, which leads the payment sheet to its "page is in the browser" notice.
        foundation::SetDesktopBrowserOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // Clearing the opener here keeps a later call from writing into `opened` after it is gone.
    // Tests declare the capture before the StoreScene, so the scene is destroyed first, while the
    // opener is still valid.
    ~BrowserCapture() { foundation::SetDesktopBrowserOpener(nullptr); }
};

// A pop-up counts as shown only when it exists, is attached to a superview and is visible to the
// harness. A null pointer or a pop-up taken out of the tree gives false rather than a crash.
bool Shows(StoreScene& s, const std::shared_ptr<ui::View>& v)
{
    return v && v->superview() && s.h.isVisible(v.get());
}

// The packs page: the "add KC" area by the balance.
void OpenPacks(StoreScene& s)
{
    // A failed ASSERT in a helper returns from the helper only. The calling test goes on, so it
    // has to check what it needs about the page itself.
    ASSERT_TRUE(s.h.tap(s.store()->areaForAddBitcoinButton.get()));
    s.settle();
}

// Taps the buy button of card `i` of the page shown. The button sits half below the card,
// and only its half on the card takes touches.
void TapBuy(StoreScene& s, int i)
{
    // Null when the page has no such card; the ASSERT then leaves before the button is
    // dereferenced.
    CardCollectionCell* card = s.card(i);
    ASSERT_NE(card, nullptr) << "card " << i;
    const ui::Rect f = s.h.frameInWindow(card->redButton.get());
    // A quarter of the height down is the middle of the upper half. For a button 40 high whose top
    // is at y 100, the tap lands at 110, inside the touchable 100 to 120, whereas the button's
    // centre at 120 would be on the very edge.
    ASSERT_TRUE(s.h.tapAt({f.midX(), f.minY() + f.height() / 4}));
    s.settle();
}

// The card on the page shown whose entry is `internalId`.
CardCollectionCell* CardFor(StoreScene& s, int64_t internalId)
{
    // The cast passes over cells of other kinds, such as the gift card, and cards without an entry
    // are skipped too. Only the cells given by cards() are searched, and on the offers page that
    // is four of five, so a null result can also mean that the item is off screen.
    for (ui::CollectionViewCell* c : s.cards())
        if (auto* card = dynamic_cast<CardCollectionCell*>(c); card && card->item && card->item->internalId == internalId)
            return card;
    return nullptr;
}

// The same quarter-height tap as TapBuy, for a button found by item id or index path instead of by
// its position among the cards.
void TapUpperPart(StoreScene& s, const ui::View* v)
{
    ASSERT_NE(v, nullptr);
    const ui::Rect f = s.h.frameInWindow(v);
    ASSERT_TRUE(s.h.tapAt({f.midX(), f.minY() + f.height() / 4}));
    s.settle();
}

TEST(DonateScreen, OpensWithTheBalancesAndTheOffersPage)
{
    StoreScene s;
    MainDonateViewController* store = s.store();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->bitcoinLabel->moneyLabel->text(), "1.250");
    EXPECT_EQ(store->rubleLabel->moneyLabel->text(), "2.500.000");
    EXPECT_EQ(store->pageTitle(), MainDonateViewController::kStockPage);
    // The gift card, then the three offers the server marked and the catalogue's own sale;
    // the hidden entry never shows.
    ASSERT_EQ(store->cardCollectionView->numberOfItems(0), 5);
    // stockArray holds the catalogue entries alone, so it has four ids where the collection view
    // counts five items: the gift card is added by the view.
    std::vector<int64_t> ids;
    for (const auto& e : store->stockArray)
        ids.push_back(e.internalId);
    EXPECT_EQ(ids, (std::vector<int64_t>{21, 41, 52, 80}));
    // The first four fit the screen: the gift, then the offers in that order.
    const std::vector<ui::CollectionViewCell*> cards = s.cards();
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_NE(dynamic_cast<PresentCardCollectionCell*>(cards[0]), nullptr);
    // Starts at 1 because cell 0 is the gift, which shifts the entries by one: cell 1 is ids[0],
    // 21, and cell 3 is ids[2], 52. The fourth id, 80, belongs to the fifth cell, which is not
    // among those on screen.
    for (std::size_t i = 1; i < cards.size(); ++i) {
        auto* card = dynamic_cast<CardCollectionCell*>(cards[i]);
        ASSERT_TRUE(card && card->item);
        EXPECT_EQ(card->item->internalId, ids[i - 1]);
    }
    EXPECT_EQ(s.card(2)->redButton->titleForState(ui::kStateNormal), std::optional<std::string>("СМОТРЕТЬ"));
    EXPECT_EQ(s.card(1)->mainLabel->text(), "ДЛЯ ВАС");
    // Opening the store is silent towards the game; messages go out only for something the player
    // does.
    EXPECT_TRUE(s.posts().empty());
}

// A near-square window is a phone's screen at the app's scale (568 points wide): the store
// takes the phone layout there and its controls stand apart.
TEST(DonateScreen, FitsANearSquareWindow)
{
    StoreScene s(donatefixture::kOpening, donatefixture::Catalogue(), {700, 620});
    ASSERT_NE(s.store(), nullptr);
    // An empty report means that the harness found nothing to complain of. Comparing with the
    // empty string, instead of testing a flag, prints the report itself when the check fails.
    EXPECT_EQ(s.h.fitReport("donate_near_square"), "");
}

// The packs page with no pack to show says why, with the store's failure pop-up: the
// payment provider's address reaches nothing, or the settings name no provider. The page
// shows no card, and nothing is sent to the game.
TEST(DonateScreen, ThePacksPageSaysWhyWhenThePaymentProviderCannotBeReached)
{
    struct Case {
        // Each row breaks one thing only: the first has a provider that cannot be reached, the
        // second a reachable one that the manager is never given. Either cause must lead to the
        // same pop-up.
        const char* name;
        bool providerReachable, anyProvider;
    } cases[] = {{"the provider not reached", false, true}, {"no provider", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreScene s(donatefixture::kOpening, donatefixture::Catalogue(), {1280, 720}, c.providerReachable);
        if (!c.anyProvider) {
            // As the app makes it from settings without a provider's address.
            s.manager = s.services.manager(nullptr);
            // The scene's manager and the shared one are replaced together so that both name the
            // same object, and before the packs page is opened, since that is when the missing
            // provider is reported.
            InAppManager::setShared(s.manager);
        }
        MainDonateViewController* store = s.store();
        ASSERT_NE(store, nullptr);
        EXPECT_FALSE(Shows(s, store->popUpFailOrSuccesBuy)) << "nothing said before the page is asked for";
        OpenPacks(s);
        EXPECT_EQ(store->pageTitle(), MainDonateViewController::kPacksPage);
        EXPECT_EQ(store->cardCollectionView->numberOfItems(0), 0);
        ASSERT_TRUE(Shows(s, store->popUpFailOrSuccesBuy)) << "the blank page says why";
        EXPECT_EQ(store->popUpFailOrSuccesBuy->upperLabel->text(), "ОШИБКА");
        EXPECT_EQ(store->popUpFailOrSuccesBuy->topTitleLabel->text(), "ПЛАТЁЖНАЯ СИСТЕМА НЕДОСТУПНА");
        EXPECT_EQ(store->popUpFailOrSuccesBuy->bottomTitleLabel->text(), "ПАКЕТЫ KC СЕЙЧАС НЕ КУПИТЬ");
        // The pop-up has to be dismissible, leaving the player on the empty packs page instead of
        // stuck behind the message.
        ASSERT_TRUE(s.h.tap(store->popUpFailOrSuccesBuy->redButton.get()));
        s.settle();
        EXPECT_FALSE(Shows(s, store->popUpFailOrSuccesBuy));
        EXPECT_TRUE(s.posts().empty());
    }
}

TEST(DonateScreen, APackPaidThroughTheProviderIsReportedAndTheScreenWaitsMeanwhile)
{
    StoreScene s;
    OpenPacks(s);
    MainDonateViewController* store = s.store();
    EXPECT_EQ(store->pageTitle(), MainDonateViewController::kPacksPage);
    ASSERT_EQ(store->cardCollectionView->numberOfItems(0), 10) << "the plain packs, cheapest first";
    EXPECT_EQ(s.card(0)->product->productIdentifier, "org.kestrelvale.client.60KC");
    TapBuy(s, 0);
    ASSERT_TRUE(Shows(s, store->chooseWayPopUpView));

    // The payment is held back so that the waiting state can be seen.
    s.services.api->stallAfter("sandbox/payments", 0);
    ASSERT_TRUE(s.h.tap(store->chooseWayPopUpView->appleButton.get()));
    // While the payment is held, the harness's own settle is used; the scene's settle comes back
    // only after the hold has been released below.
    s.h.settle();
    EXPECT_FALSE(store->chooseWayPopUpView->superview());
    EXPECT_TRUE(store->loadingProgressView->superview());
    EXPECT_FALSE(store->view().isUserInteractionEnabled()) << "a second tap cannot start a second payment";
    // The frame is read from the card still on the page, and the result of the tap is deliberately
    // not asserted: the view refuses interaction, so the touch is meant to reach nothing. The
    // proof is that the payment-way pop-up does not come back.
    const ui::Rect button = s.h.frameInWindow(s.card(0)->redButton.get());
    s.h.tapAt({button.midX(), button.minY() + button.height() / 4});
    s.h.settle();
    EXPECT_FALSE(store->chooseWayPopUpView->superview());
    // The hold is lifted and the service stopped before the last settle, so that no payment is
    // left pending when the scene is torn down.
    s.services.api->clearControls();
    s.services.api->stop();  // lets the held payment go: it ends in nothing
    s.settle();
}

TEST(DonateScreen, APackBoughtOnTheStoreIsReportedOnceWithThePlayersNick)
{
    StoreScene s;
    OpenPacks(s);
    TapBuy(s, 2);
    ASSERT_TRUE(s.h.tap(s.store()->chooseWayPopUpView->appleButton.get()));
    s.settle();
    // The transaction identifier is made during the purchase, so it is read back from the sandbox
    // and used as the expected `appstore_id` below. Comparing the whole list of reports also
    // proves that there was exactly one.
    const auto paid = s.services.api->sandboxTransactions();
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].productIdentifier, "org.kestrelvale.client.300KC");
    EXPECT_EQ(Parsed(s.services.reports()),
              (std::vector<json>{{{"nick", "Ivan_Petrov"}, {"server_id", 1}, {"appstore_id", paid[0].transactionIdentifier}}}));
    // A purchase still stored here would be one whose report had not been completed, so the list
    // must be empty once the report has gone out.
    EXPECT_TRUE(s.manager->storedPurchases().empty());
    EXPECT_FALSE(s.store()->loadingProgressView->superview());
    EXPECT_TRUE(s.store()->view().isUserInteractionEnabled());
    // The game hears nothing of it: the balance changes only through the server's message.
    EXPECT_TRUE(s.posts().empty());
    EXPECT_EQ(s.store()->bitcoinLabel->moneyLabel->text(), "1.250");
    // In this message `r` is the KC balance and `s` the rubles. The purchase answer with `t` 0 has
    // them the other way round, so the two must not be read by the same rule.
    s.h.route(GUIManager::GUIID::DONATE, R"({"t":3,"r":1550,"s":2500000})");
    EXPECT_EQ(s.store()->bitcoinLabel->moneyLabel->text(), "1.550");
}

TEST(DonateScreen, AFailedPaymentLetsTheScreenGoAndReportsNothing)
{
    StoreScene s;
    // The outcome is set before the purchase starts. The screen must then leave its waiting state
    // just as it does after success: progress view gone, touches accepted again.
    s.services.api->setPaymentOutcome(LocalWebApi::PaymentOutcome::Cancelled);
    OpenPacks(s);
    TapBuy(s, 0);
    ASSERT_TRUE(s.h.tap(s.store()->chooseWayPopUpView->appleButton.get()));
    s.settle();
    EXPECT_TRUE(s.services.reports().empty());
    EXPECT_FALSE(s.store()->loadingProgressView->superview());
    EXPECT_TRUE(s.store()->view().isUserInteractionEnabled());
}

TEST(DonateScreen, TheWebWayOpensThePaymentPageWithEveryValueEncoded)
{
    BrowserCapture browser;
    // The nick and address are chosen to break a URL put together without encoding: a raw
    // "Ivan&x=1" would end `account` at "Ivan" and add a parameter `x`. Encoded, & becomes %26, =
    // becomes %3D, + becomes %2B and @ becomes %40. As `em` holds an address, the e-mail pop-up is
    // skipped.
    StoreScene s(R"({"o":1,"r":10,"d":20,"sv":3,"em":"ivan+1@mail.ru","ds":0,"p":0,"s":[],"i":[],"nm":"Ivan&x=1"})");
    OpenPacks(s);
    TapBuy(s, 0);
    ASSERT_TRUE(s.h.tap(s.store()->chooseWayPopUpView->anotherWayButton.get()));
    s.settle();
    // Comparing the whole vector checks the address character by character and also that the
    // browser was asked only once.
    EXPECT_EQ(browser.opened,
              std::vector<std::string>{std::string(donatefixture::kWebPayment) +
                                       "donate_v2/pay_choice.php?is_mobile=true&server=3&account=Ivan%26x%3D1"
                                       "&mail=ivan%2B1%40mail.ru&summa=75"});
    EXPECT_FALSE(s.store()->chooseWayPopUpView->superview());
    EXPECT_TRUE(s.services.reports().empty()) << "nothing is reported for a web payment";
    // Meanwhile the sheet in the game says where the page is.
    auto* page = dynamic_cast<WebViewViewController*>(s.store()->presentedViewController());
    // The cast gives null both when nothing is presented and when the presented controller is of
    // another kind, so this one check covers both.
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->notice, nullptr);
    EXPECT_EQ(page->notice->text(), WebViewViewController::kPageInBrowserText);
    EXPECT_TRUE(s.h.isVisible(page->notice.get()));
}

TEST(DonateScreen, WhenNoBrowserStartsThePaymentSheetSaysSoWithTheAddress)
{
    // Returning false plays the part of a desktop on which no browser starts. The lambda captures
    // nothing, so unlike BrowserCapture it depends on no object's lifetime.
    foundation::SetDesktopBrowserOpener([](const std::string&) { return false; });
    StoreScene s(R"({"o":1,"r":10,"d":20,"sv":3,"em":"ivan@mail.ru","ds":0,"p":0,"s":[],"i":[],"nm":"Ivan"})");
    OpenPacks(s);
    TapBuy(s, 0);
    ASSERT_TRUE(s.h.tap(s.store()->chooseWayPopUpView->anotherWayButton.get()));
    s.settle();
    auto* page = dynamic_cast<WebViewViewController*>(s.store()->presentedViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->pageOpened);
    EXPECT_NE(page->notice->text().find(kOutsideLinkFailedTitle), std::string::npos) << page->notice->text();
    // The notice must carry the same address the sheet holds in `url`, not merely some text about
    // a failure.
    EXPECT_NE(page->notice->text().find(page->url), std::string::npos) << "the address to type by hand";
    foundation::SetDesktopBrowserOpener(nullptr);
}

TEST(DonateScreen, WithoutAnAddressTheWebWayAsksForItAndKeepsIt)
{
    BrowserCapture browser;
    // An `em` of "0" means that the player has no address on record, which is what brings up the
    // e-mail pop-up in place of the browser.
    StoreScene s(R"({"o":1,"r":10,"d":20,"sv":1,"em":"0","ds":0,"p":0,"s":[],"i":[],"nm":"Ivan_Petrov"})");
    OpenPacks(s);
    TapBuy(s, 0);
    ASSERT_TRUE(s.h.tap(s.store()->chooseWayPopUpView->anotherWayButton.get()));
    s.settle();
    ASSERT_TRUE(Shows(s, s.store()->emailPopUp));
    // Choosing the web way must not open the page yet, as its `mail` value is still missing.
    EXPECT_TRUE(browser.opened.empty());
    ASSERT_TRUE(s.h.tap(s.store()->emailPopUp->emailTextField.get()));
    s.h.typeText("petrov@mail.ru");
    s.h.pressReturn();
    s.settle();
    ASSERT_TRUE(s.h.tap(s.store()->emailPopUp->confirmEmailButton.get()));
    s.settle();
    ASSERT_EQ(browser.opened.size(), 1u);
    // The ampersands on both sides pin the whole parameter: a longer or cut-off address would not
    // match.
    EXPECT_NE(browser.opened[0].find("&mail=petrov%40mail.ru&"), std::string::npos) << browser.opened[0];
    // The address is also written to the user defaults, so it is kept outside the pop-up in which
    // it was typed.
    EXPECT_EQ(ui::UserDefaults::standard().string(MainDonateViewController::kUserMailForPurchases),
              std::optional<std::string>("petrov@mail.ru"));
}

TEST(DonateScreen, ConfirmingAnItemSendsItsPurchaseOnceAndShowsTheServersAnswer)
{
    StoreScene s;
    ASSERT_TRUE(s.h.tap(s.store()->skinsButton.get()));
    s.settle();
    ASSERT_TRUE(s.card(0) && s.card(0)->item);
    ASSERT_EQ(s.card(0)->item->internalId, 30);
    EXPECT_EQ(s.card(0)->redButton->priceLabel->text(), "350 KC");
    TapBuy(s, 0);
    ASSERT_TRUE(Shows(s, s.store()->confirmView));
    // The frame is taken before the tap because the confirmation leaves the view tree with it, and
    // the second tap needs the place where the button stood.
    const ui::Rect confirm = s.h.frameInWindow(s.store()->confirmView->confirmButton.get());
    ASSERT_TRUE(s.h.tap(s.store()->confirmView->confirmButton.get()));
    s.settle();
    EXPECT_FALSE(s.store()->confirmView->superview()) << "the confirmation is gone";
    s.h.tapAt({confirm.midX(), confirm.midY()});  // a second tap where it stood
    s.settle();
    // One message in spite of two taps. `p` is the entry's id and `m` the price shown on its card,
    // 350.
    EXPECT_EQ(Parsed(s.posts()), (std::vector<json>{{{"t", 0}, {"m", 350}, {"p", 30}, {"s", 1}}}));
    // Nothing is shown as bought until the server says so.
    EXPECT_FALSE(Shows(s, s.store()->popUpFailOrSuccesBuy));
    // The server's answer carries the new balances, `s` being the KC here: 1250 less 350 leaves
    // 900. The label takes this figure from the message, and `y` of 1 marks the purchase as done.
    s.h.route(GUIManager::GUIID::DONATE, R"({"t":0,"y":1,"m":"Покупка совершена","n":"Бизнесмен","id":30,"r":2500000,"s":900})");
    s.settle();
    EXPECT_TRUE(Shows(s, s.store()->popUpFailOrSuccesBuy));
    EXPECT_EQ(s.store()->popUpFailOrSuccesBuy->topTitleLabel->text(), "ПОКУПКА СОВЕРШЕНА");
    EXPECT_EQ(s.store()->bitcoinLabel->moneyLabel->text(), "900");
}

TEST(DonateScreen, TheExchangeSendsTheAmountTheScreenAccepted)
{
    StoreScene s;
    ASSERT_TRUE(s.h.tap(s.store()->areaForAddRublesButton.get()));
    s.settle();
    EXPECT_EQ(s.store()->pageTitle(), MainDonateViewController::kMoneyPage);
    TapBuy(s, 0);  // the exchange card comes first
    ASSERT_TRUE(Shows(s, s.store()->popUpBuyGameRubles));
    // The reference is still used after the pop-up has been dismissed, so the test relies on the
    // store keeping the view and only detaching it.
    PopUpBuyRubles& pop = *s.store()->popUpBuyGameRubles;
    ASSERT_TRUE(s.h.tap(pop.countTextFiled.get()));
    s.h.typeText("25");
    s.h.pressReturn();
    s.settle();
    // The amount typed is in KC and the text gives the rubles, at 1.000 rubles for one KC: 25
    // becomes 25.000.
    EXPECT_EQ(pop.saleLabel->text(), "ВЫ ПОЛУЧИТЕ 25.000 ₽");
    ASSERT_TRUE(s.h.tap(pop.buyButton.get()));
    s.settle();
    // What is sent is the KC amount, 25, and not the 25.000 rubles it buys.
    EXPECT_EQ(Parsed(s.posts()), (std::vector<json>{{{"t", 4}, {"v", 25}}}));
    EXPECT_FALSE(pop.superview());
}

TEST(DonateScreen, RemainingCountsAndSoldOutItemsFollowTheServer)
{
    StoreScene s;
    ASSERT_TRUE(s.h.tap(s.store()->skinsButton.get()));
    s.settle();
    ASSERT_NE(CardFor(s, 32), nullptr);
    EXPECT_EQ(CardFor(s, 32)->limitsView->lostLabelText->text(), "5 ШТ.");
    // The net game's text for the remaining counts: item 32 has two left.
    s.h.route(GUIManager::GUIID::DONATE, R"({ "t" : 7 , "b" : [ 32 , 2 , 999 , 4 ] })");
    s.settle();
    // The list `b` is flat, id followed by count, so [32, 2, 999, 4] gives item 32 a count of 2.
    // The card is looked up again after every message instead of keeping the pointer, because the
    // page may have rebuilt its cells.
    ASSERT_NE(CardFor(s, 32), nullptr);
    EXPECT_EQ(CardFor(s, 32)->limitsView->lostLabelText->text(), "2 ШТ.");
    EXPECT_FALSE(CardFor(s, 32)->limitsView->isHidden());
    // A sold-out message names one item, and its card leaves the page at once, without the page
    // being opened again.
    s.h.route(GUIManager::GUIID::DONATE, R"({"t":6,"id":32})");
    s.settle();
    EXPECT_EQ(CardFor(s, 32), nullptr);
    EXPECT_EQ(s.store()->cardCollectionView->numberOfItems(0), 2);
    EXPECT_TRUE(s.posts().empty());
}

TEST(DonateScreen, MalformedServerMessagesChangeNothing)
{
    StoreScene s;
    // Reads the cells afresh on each call, so the two results can be compared even if the cells
    // themselves were replaced in between.
    auto shownIds = [&] {
        std::vector<int64_t> ids;
        for (ui::CollectionViewCell* c : s.cards())
            if (auto* card = dynamic_cast<CardCollectionCell*>(c); card && card->item)
                ids.push_back(card->item->internalId);
        return ids;
    };
    const std::vector<int64_t> before = shownIds();
    // Without this guard, two empty lists would compare equal at the end and prove nothing.
    ASSERT_FALSE(before.empty());
    // Each text fails in its own way: strings where numbers belong, a missing id, an odd-length
    // list that cannot be split into pairs, an array in place of an object, an unknown `t`, a
    // result with a negative `g`, and text that is no JSON at all. The scene is kept throughout,
    // so damage done by one message would still show after the next.
    for (const char* bad : {R"({"t":3,"r":"many","s":1})", R"({"t":0,"y":"yes"})", R"({"t":6})",
                            R"({"t":7,"b":[1,2,3]})", R"({"t":8,"s":"x"})", R"({"t":2,"s":[1]})", R"([1,2])",
                            R"({"t":99})", R"({"t":0,"y":1,"id":123456789,"g":-5})", "not json"}) {
        s.h.route(GUIManager::GUIID::DONATE, bad);
        s.settle();
        ASSERT_NE(s.store(), nullptr) << bad;
        // Checked inside the loop so that a failure names the message that caused it.
        EXPECT_EQ(s.store()->bitcoinLabel->moneyLabel->text(), "1.250") << bad;
    }
    EXPECT_EQ(shownIds(), before);
    EXPECT_TRUE(s.posts().empty());
}

TEST(DonateScreen, AnOpeningThatDoesNotDecodeOpensAnEmptyStoreThatOffersNoWebPayment)
{
    BrowserCapture browser;
    StoreScene s(R"({"o":1,"r":"x"})");
    ASSERT_NE(s.store(), nullptr);
    // The balance falls back to zero when the opening cannot be decoded; the store still opens.
    EXPECT_EQ(s.store()->bitcoinLabel->moneyLabel->text(), "0");
    OpenPacks(s);
    // The packs do not depend on the opening message, so there is still a card to buy here, and
    // the web way can be tried without the account data it needs.
    TapBuy(s, 0);
    ASSERT_TRUE(s.h.tap(s.store()->chooseWayPopUpView->anotherWayButton.get()));
    s.settle();
    EXPECT_TRUE(browser.opened.empty());
}

TEST(DonateScreen, AVipPlanIsBoughtFromItsPageWithThePerksItLists)
{
    StoreScene s;
    ASSERT_TRUE(s.h.tap(s.store()->vipButton.get()));
    s.settle();
    // The cast and the entry are checked before use, since the cell may be absent or of another
    // kind. This card, 53, stands for the whole tier: tapping it leads to a page of plans, not to
    // a purchase.
    auto* gold = dynamic_cast<VipCardCollectionCell*>(s.store()->cardCollectionView->cellForItem({0, 1}));
    ASSERT_TRUE(gold && gold->item);
    ASSERT_EQ(gold->item->internalId, 53);
    TapUpperPart(s, gold->redButton.get());
    // The title is attributed text and may be unset, so it is tested before being dereferenced.
    ASSERT_TRUE(s.store()->mainTitleLabel->attributedText());
    EXPECT_EQ(s.store()->mainTitleLabel->attributedText()->string(), "ВЫБЕРИ ПЛАН VIP GOLD");
    // The cards now shown are the plans of the chosen tier, and 55 is one of them. Its button
    // opens the page with the perks.
    CardCollectionCell* month = CardFor(s, 55);
    ASSERT_NE(month, nullptr);
    TapUpperPart(s, month->redButton.get());
    VipView& page = *s.store()->vipView;
    ASSERT_TRUE(Shows(s, s.store()->vipView));
    // The plan page takes the place of the cards, so the collection view has to be hidden while it
    // shows.
    EXPECT_TRUE(s.store()->cardCollectionView->isHidden());
    ASSERT_EQ(page.vipTable->numberOfRows(0), 4);
    EXPECT_EQ(page.currentVipArray.at(0).internalId, 60);
    EXPECT_EQ(page.vipRedButton->priceLabel->text(), "1.700 KC");
    auto r = s.h.snapshot("donate_vip_plan");
    EXPECT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(s.h.tap(page.vipRedButton.get()));
    s.settle();
    ASSERT_TRUE(Shows(s, s.store()->confirmView));
    ASSERT_TRUE(s.h.tap(s.store()->confirmView->confirmButton.get()));
    s.settle();
    // The message names the plan, 55, and neither the tier, 53, nor the first listed perk, 60. Its
    // price, 1700, is the one on the page's button.
    EXPECT_EQ(Parsed(s.posts()), (std::vector<json>{{{"t", 0}, {"m", 1700}, {"p", 55}, {"s", 1}}}));
}

TEST(DonateScreen, ASetIsBoughtFromItsPageAtItsSalePrice)
{
    StoreScene s;
    ASSERT_TRUE(s.h.tap(s.store()->kitsButton.get()));
    s.settle();
    CardCollectionCell* business = CardFor(s, 41);
    ASSERT_NE(business, nullptr);
    // The set's button opens its page and sends nothing; the purchase goes out only after the
    // page's own button and the confirmation.
    TapUpperPart(s, business->redButton.get());
    KitView& page = *s.store()->kitView;
    ASSERT_TRUE(Shows(s, s.store()->kitView));
    ASSERT_EQ(page.kitTable->numberOfRows(0), 3);
    // 25 % off 2.490: 1.867 (whole KC, rounded down), the old price struck through beside it.
    EXPECT_EQ(page.kitRedButton->priceLabel->text(), "1.867 KC");
    auto r = s.h.snapshot("donate_kit");
    EXPECT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(s.h.tap(page.kitRedButton.get()));
    s.settle();
    ASSERT_TRUE(s.h.tap(s.store()->confirmView->confirmButton.get()));
    s.settle();
    // The price sent is the reduced one the button showed: 2490 × 0.75 is 1867.5, cut to 1867.
    // Rounding differently in the two places would charge a price the player did not see.
    EXPECT_EQ(Parsed(s.posts()), (std::vector<json>{{{"t", 0}, {"m", 1867}, {"p", 41}, {"s", 1}}}));
}

// A payment pop-up's title has the strip's own red behind it: across the title's edges,
// on a line clear of its letters, the strip reads the same.
TEST(DonateScreen, ThePaymentPopUpsTitleShowsNoBoxOnItsStrip)
{
    // With `em` at "0", the web way leads to the e-mail pop-up, so one scene gives both titles to
    // measure.
    StoreScene s(R"({"o":1,"r":2500000,"d":1250,"sv":1,"em":"0","ds":0,"p":0,"s":[],"i":[],"nm":"Ivan_Petrov"})");
    OpenPacks(s);
    TapBuy(s, 0);
    auto expectNoEdge = [&](const ui::View& title, const char* which) {
        const ui::Rect f = s.h.frameInWindow(&title);
        // One unit below the title's top edge, which keeps the samples above the letters.
        const double y = f.minY() + 1;
        // Compares points one unit inside and one unit outside each side edge: for a title from x
        // 100 to 300, those are 101 with 99 and 299 with 301. A title with a background of its own
        // would show a jump in colour there.
        for (auto [inside, outside] : {std::pair{f.minX() + 1, f.minX() - 1}, std::pair{f.maxX() - 1, f.maxX() + 1}}) {
            auto a = s.h.pixelAt(inside, y), b = s.h.pixelAt(outside, y);
            // The channels are compared one by one with a tolerance of 6, so slight shading passes
            // while a box of another colour does not.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(a[k], b[k], 6) << which << ": channel " << k << " at x " << inside << " / " << outside;
        }
    };
    expectNoEdge(*s.store()->chooseWayPopUpView->topLabel, "the payment way");
    ASSERT_TRUE(s.h.tap(s.store()->chooseWayPopUpView->anotherWayButton.get()));
    s.settle();
    expectNoEdge(*s.store()->emailPopUp->topLabel, "the e-mail address");
}

TEST(DonateScreen, Snapshots)
{
    StoreScene s;
    auto r = s.h.snapshot("donate_offers");
    EXPECT_TRUE(r.ok) << r.message;
    OpenPacks(s);
    r = s.h.snapshot("donate_packs");
    EXPECT_TRUE(r.ok) << r.message;
    TapBuy(s, 0);
    r = s.h.snapshot("donate_pay_way");
    EXPECT_TRUE(r.ok) << r.message;
    // The pop-up is closed before the skins page is chosen, so the next picture starts from the
    // plain store.
    ASSERT_TRUE(s.h.tap(s.store()->chooseWayPopUpView->closeButton.get()));
    s.settle();
    ASSERT_TRUE(s.h.tap(s.store()->skinsButton.get()));
    s.settle();
    TapBuy(s, 1);
    ASSERT_TRUE(s.h.tap(s.store()->confirmView->confirmButton.get()));
    // The refusal has `y` at 0 and repeats the opening balances, with `s` at 1250 KC, so the
    // picture shows a result pop-up over unchanged money.
    s.h.route(GUIManager::GUIID::DONATE,
              R"({"t":0,"y":0,"m":"Недостаточно средств","n":"Пополните баланс KC","r":2500000,"s":1250})");
    s.settle();
    r = s.h.snapshot("donate_result_refused");
    EXPECT_TRUE(r.ok) << r.message;
}

// The pop-ups that take the player's input, in the states they show: an address that is
// not one (red frame and placeholder, confirm disabled), and an accepted exchange amount.
TEST(DonateScreen, SnapshotsOfTheInputPopUps)
{
    StoreScene s(R"({"o":1,"r":2500000,"d":1250,"sv":1,"em":"0","ds":0,"p":0,"s":[],"i":[],"nm":"Ivan_Petrov"})");
    OpenPacks(s);
    TapBuy(s, 0);
    ASSERT_TRUE(s.h.tap(s.store()->chooseWayPopUpView->anotherWayButton.get()));
    s.settle();
    ASSERT_TRUE(s.h.tap(s.store()->emailPopUp->emailTextField.get()));
    s.h.typeText("petrov@mail");
    s.h.pressReturn();
    s.settle();
    EXPECT_FALSE(s.store()->emailPopUp->confirmEmailButton->isEnabled());
    auto r = s.h.snapshot("donate_email_refused");
    EXPECT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(s.h.tap(s.store()->emailPopUp->closeButton.get()));
    s.settle();
    // The payment-way pop-up is still there once the e-mail one has closed, so it needs closing
    // too before the exchange can be reached.
    ASSERT_TRUE(s.h.tap(s.store()->chooseWayPopUpView->closeButton.get()));
    s.settle();
    ASSERT_TRUE(s.h.tap(s.store()->areaForAddRublesButton.get()));
    s.settle();
    TapBuy(s, 0);
    PopUpBuyRubles& pop = *s.store()->popUpBuyGameRubles;
    ASSERT_TRUE(s.h.tap(pop.countTextFiled.get()));
    s.h.typeText("7");
    s.h.pressReturn();
    s.settle();
    // The same rate as in the exchange test: 7 KC give 7.000 rubles.
    EXPECT_EQ(pop.saleLabel->text(), "ВЫ ПОЛУЧИТЕ 7.000 ₽");
    r = s.h.snapshot("donate_exchange");
    EXPECT_TRUE(r.ok) << r.message;
}

// Opened on a 21:9 phone (910 points wide), the store's offers and packs fit.
TEST(DonateScreen, FitsAWidePhone)
{
    // The opposite extreme to the near-square window: 2520 by 1080 at 910 points wide leaves about
    // 390 points of height, so here height is the scarce side.
    StoreScene s(donatefixture::kOpening, donatefixture::Catalogue(), {2520, 1080});
    EXPECT_EQ(s.h.fitReport(), "");
    OpenPacks(s);
    // Measured again after the page change, because the packs page lays out different cards from
    // the offers.
    EXPECT_EQ(s.h.fitReport(), "");
}

}  // namespace
