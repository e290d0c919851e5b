// The store's answers to its views: cards that open pages or the confirmation, the VIP
// and set pages, the purchase confirmation, the result pop-up, the gift and the exchange
// pop-up; and the senders of its messages (the rest of MainDonateViewController.cpp).
//  1. opening cards  2. the package pages  3. confirming and results  4. the exchange
//  5. senders

#include <algorithm>

#include "app/screens/donate/DonateLook.h"
#include "app/screens/donate/MainDonateViewController.h"
#include "app/shell/GamePost.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

using launcher::Donate_Items;

// ---- 1. Opening cards ------------------------------------------------------------------------------

void MainDonateViewController::openCard(const std::optional<Donate_Items>& item, int64_t fromStock,
                                        const std::optional<foundation::StoreProduct>& product)
{
    // Without an item, or with one that has no type, the card stands for a store product. The
    // product is kept on the pop-up because payForProduct and confirmEmail read it from there
    // later.
    if (!item || !item->type) {
        if (!product)
            return;
        chooseWayPopUpView->product = product;
        showChooseWayPopUp();
        return;
    }
    switch (*item->type) {
    case -1:
        showBuyRublesPopUp();
        return;
    case 1: {
        if (!item->header)
            return;
        // One header is replaced by a fixed title; others are uppercased and get the suffix.
        currentCarTitle = *item->header == "Яхты" ? ui::Uppercased("ВОДНЫЙ ТРАНСПОРТ")
                                                  : ui::Uppercased(*item->header) + " КЛАСС";
        // Clears the two-coloured title that showVipPlans may have left before the plain one is
        // set.
        mainTitleLabel->setAttributedText(std::nullopt);
        mainTitleLabel->setText(currentCarTitle);
        // Only the horizontal offset goes back to 0; the vertical one is kept.
        cardCollectionView->setContentOffset({0, cardCollectionView->contentOffset().y});
        reloadCards();
        showBackButton([this] {
            chooseUpCategory(1);
            removeBackButton();
        });
        return;
    }
    case 3: {
        // Searches from the end, so among entries with the same internalId the last one wins.
        const auto last = std::find_if(donate.rbegin(), donate.rend(),
                                       [&](const Donate_Items& e) { return e.internalId == item->internalId; });
        // The page's item is replaced before the checks: a failed lookup opens nothing but still
        // leaves the new value, or none, in kitView.
        kitView->item = last == donate.rend() ? std::nullopt : std::optional(*last);
        if (!kitView->item || !kitView->item->contains)
            return;
        // Refers into kitView->item, so that item must not be reassigned before the loops below
        // end.
        const std::vector<int64_t>& ids = *kitView->item->contains;
        kitView->currentKitArray.clear();
        // The outer loop runs over donate, so the contents appear in store order. With ids {7, 3}
        // and 3 standing before 7 in donate, the page lists 3, 7; the VIP case below nests the
        // loops the other way and would list 7, 3. An id that matches no entry is skipped in both.
        for (const Donate_Items& e : donate)
            for (int64_t id : ids)
                if (id == e.internalId)
                    kitView->currentKitArray.push_back(e);
        kitView->configure();
        kitView->delegate = self();
        kitView->type = fromStock;
        showKitView();
        return;
    }
    case 7:
        showCarPaint(*item, fromStock);
        return;
    case 9: {
        vipView->item = item;
        if (!item->contains)
            return;
        vipView->currentVipArray.clear();
        for (int64_t id : *item->contains)
            for (const Donate_Items& e : donate)
                if (e.internalId == id)
                    vipView->currentVipArray.push_back(e);
        vipView->configure();
        vipView->delegate = self();
        vipView->type = fromStock;
        showVipView();
        // The VIP page opens without the back button; closeVipView puts it back with the return to
        // category 4.
        removeBackButton();
        return;
    }
    default:
        confirmPackage(*item);
        return;
    }
}

void MainDonateViewController::openCard(const Donate_Items& service) { openCard(service, 0, std::nullopt); }

void MainDonateViewController::showVipPlans(int64_t internalId)
{
    applyServerMarks(donate, idStockArray, idWithUpperLabelArray);
    const auto entry = std::find_if(donate.begin(), donate.end(),
                                    [internalId](const Donate_Items& e) { return e.internalId == internalId; });
    // An unknown id or an entry without a header leaves the title, the cards and the back button
    // as they were.
    if (entry == donate.end() || !entry->header)
        return;
    ui::AttributedString title("ВЫБЕРИ ПЛАН ", ui::TextAttributes(donate::Bold(17.5), ui::Color::white()));
    title.append(*entry->header, ui::TextAttributes(donate::Bold(17.5), donate::kSystemYellow));
    mainTitleLabel->setAttributedText(title);
    reloadCards();
    showBackButton([this] {
        chooseUpCategory(4);
        removeBackButton();
    });
}

// ---- 2. The package pages -----------------------------------------------------------------------------

void MainDonateViewController::placePage(const std::shared_ptr<ui::View>& page)
{
    // Under an open pop-up's dimming, otherwise on top; always over the backdrop.
    if (dimBackgroundView->superview())
        view().insertSubviewBelow(page, dimBackgroundView.get());
    else
        view().addSubview(page);
}

void MainDonateViewController::showKitView()
{
    hideTitleAndCards();
    take(kitView);
    placePage(kitView);
    kitView->kitTable->reloadData();
}

void MainDonateViewController::showVipView()
{
    hideTitleAndCards();
    take(vipView);
    placePage(vipView);
    // The indicator is pinned only while it has no superview, so opening the page again does not
    // pin it twice.
    if (!vipView->vipViewIndicator->superview())
        UIScrollView::pinIndicatorRight(*vipView->vipTable, *vipView->vipViewIndicator, -6);
    vipView->vipTable->reloadData();
}

void MainDonateViewController::closeVipView()
{
    take(vipView);
    restoreTitleAndCards();
    showBackButton([this] {
        chooseUpCategory(4);
        removeBackButton();
    });
}

void MainDonateViewController::closeKitView()
{
    take(kitView);
    restoreTitleAndCards();
    chooseUpCategory(3);
}

// ---- 3. Confirming and results ---------------------------------------------------------------------------

void MainDonateViewController::confirmPackage(const Donate_Items& package)
{
    awaitingTaskChange_ = false;
    confirmView->item = package;
    confirmView->delegate = self();
    // Also makes it a store purchase (layout 0), whatever the view asked before.
    confirmView->setPrice();
    showConfirmView();
}

void MainDonateViewController::confirmPurchase(const Donate_Items& item, int64_t tag, int64_t layout)
{
    // Tag 0 sends nothing and only closes the pop-up. Otherwise a non-zero layout goes out as a
    // pass purchase and layout 0 as a store purchase, where type 7 needs the message that carries
    // the colour id.
    if (tag != 0 && layout != 0) {
        sendBuyingKestrelPass(layout, item.internalId);
    } else if (tag != 0) {
        const int64_t price = donate::CurrentPrice(item);
        if (item.type == 7)
            sendBuyCar(price, item.internalId, confirmView->colorId);
        else
            sendBuying(0, price, item.internalId, 1);
    }
    take(confirmView);
    take(dimBackgroundView);
    // Must follow the sends, which still read colorId. confirmPackage does not set the colour
    // fields, so without this reset a colour chosen for one car would remain for the next
    // purchase. If the caller passed confirmView's own item, the reference is dead from here on.
    confirmView->item.reset();
    confirmView->colorPrice = 0;
    confirmView->colorId = 0;
}

void MainDonateViewController::closeBuyResultPopUp()
{
    take(popUpFailOrSuccesBuy);
    take(dimBackgroundView);
}

void MainDonateViewController::openPresent()
{
    sendDonateCommand(2);
    reloadCards();
}

// ---- 4. The exchange -------------------------------------------------------------------------------------

void MainDonateViewController::buyGameRubles(int64_t tag, int64_t count)
{
    // Tag 0 closes the pop-up without sending an exchange.
    if (tag != 0)
        sendChangeRubles(4, count);
    take(dimBackgroundView);
    take(popUpBuyGameRubles);
}

void MainDonateViewController::textFieldDidEndEditing(ui::TextField& field)
{
    if (&field != popUpBuyGameRubles->countTextFiled.get())
        return;
    const std::string& text = field.text();
    // One leading plus is dropped: "+25" becomes "25", while "++25" keeps a plus and fails the
    // digit check below.
    const std::string digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
    // The largest int64_t has 19 digits, so longer text is refused at once. Each refusal in this
    // method leaves the previous count, sale line and button state in place.
    if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos)
        return;
    // An amount whose roubles leave 64 bits is not taken (the text stays as typed).
    int64_t n = 0, roubles = 0;
    // Builds the number digit by digit: "25" gives 2, then 2 * 10 + 5 = 25. Nineteen digits can
    // still be too many, as with 9999999999999999999, so both steps check for overflow.
    for (char c : digits)
        if (__builtin_mul_overflow(n, 10, &n) || __builtin_add_overflow(n, c - '0', &n))
            return;
    // Each unit is shown as 1000 roubles: 25 gives 25000. The largest count accepted is therefore
    // 9223372036854775.
    if (__builtin_mul_overflow(n, 1000, &roubles))
        return;
    popUpBuyGameRubles->buyButton->setEnabled(true);
    popUpBuyGameRubles->count = n;
    popUpBuyGameRubles->saleLabel->setText("ВЫ ПОЛУЧИТЕ " + String::groupedThousands(std::to_string(roubles)) + " ₽");
}

bool MainDonateViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

// ---- 5. Senders ----------------------------------------------------------------------------------------------

void MainDonateViewController::sendDonateCommand(int64_t t)
{
    codable::Writer w;
    w.set("t", t);
    PostJsonToGame(guiId, w.str());
}

void MainDonateViewController::sendBuying(int64_t t, int64_t m, int64_t p, int64_t s)
{
    codable::Writer w;
    w.set("t", t).set("m", m).set("p", p).set("s", s);
    PostJsonToGame(guiId, w.str());
}

void MainDonateViewController::sendBuyCar(int64_t m, int64_t p, int64_t l)
{
    // Uses the same t of 0 as the store purchase in confirmPurchase, but carries l, the colour id,
    // where sendBuying has s.
    codable::Writer w;
    w.set("t", int64_t{0}).set("m", m).set("p", p).set("l", l);
    PostJsonToGame(guiId, w.str());
}

void MainDonateViewController::sendChangeRubles(int64_t t, int64_t v)
{
    codable::Writer w;
    w.set("t", t).set("v", v);
    PostJsonToGame(guiId, w.str());
}

void MainDonateViewController::sendRefreshRating(int64_t t, int64_t ty, int64_t id, int64_t la)
{
    codable::Writer w;
    w.set("t", t).set("ty", ty).set("id", id).set("la", la);
    // Pass messages go through passGate_, unlike the purchases above, which are posted directly.
    passGate_.send(guiId, w.str());
}

// Differs from sendCurrentPassPage by ty 1 instead of 0 and by the added id; t is -1 in both.
void MainDonateViewController::sendBuyingKestrelPass(int64_t la, int64_t id) { sendKestrelPassRequest(-1, 1, la, id); }

void MainDonateViewController::sendKestrelPassRequest(int64_t t, int64_t ty, int64_t la, int64_t id)
{
    codable::Writer w;
    w.set("t", t).set("ty", ty).set("la", la).set("id", id);
    passGate_.send(guiId, w.str());
}

void MainDonateViewController::sendCurrentPassPage(int64_t la)
{
    codable::Writer w;
    w.set("la", la).set("ty", int64_t{0}).set("t", int64_t{-1});
    // Asked once until the section's answer comes.
    passGate_.send(guiId, w.str());
}
