// The server's messages to an open store: classified by `t`, decoded as their record and
// applied (the rest of MainDonateViewController.cpp). A message that does not decode
// changes nothing.

#include "app/screens/donate/MainDonateViewController.h"
#include "app/screens/pass/StoreMessages.h"
#include "src/core/DebugLog.h"

void MainDonateViewController::receiveJSON(const std::string& json)
{
    // Only the size: the texts may carry the account's data.
    const std::optional<TypeJSONIncoming> type = TypeJSONIncoming::decode(json);
    // Text without a readable type stops here, before anything is logged or changed.
    if (!type)
        return;
    DebugLog("[Donate] message t %lld, %zu bytes\n", (long long)type->t, json.size());
    receiveStoreMessage(type->t, json);
}

void MainDonateViewController::receiveStoreMessage(int64_t t, const std::string& json)
{
    // The page lists are emptied before distributeCatalogue runs again, and the cards are reloaded
    // last so that they read the new lists.
    auto rebuildPages = [this] {
        clearPageArrays();
        distributeCatalogue();
        reloadCards();
    };
    // The times are written to the catalogue first, and stockArray is then filled with copies of
    // its sale entries. In the other order the copies would keep the old timeLeft.
    auto newOfferTimes = [this, &rebuildPages](const std::vector<int64_t>& pairs) {
        clearPageArrays();
        stockArray.clear();
        applyOfferTimes(pairs);
        for (const launcher::Donate_Items& entry : donate)
            if (entry.salePercent)
                stockArray.push_back(entry);
        rebuildPages();
    };
    switch (t) {
    case -1:
        receivePassMessage(json);
        return;
    case 0: {
        const std::optional<BuyingJSONIncoming> result = BuyingJSONIncoming::decode(json);
        if (!result)
            return;
        take(confirmView);
        confirmView->item.reset();
        popUpFailOrSuccesBuy->configure(*result);
        popUpFailOrSuccesBuy->delegate = self();
        // The catalogue changes just for y = 1, but the result pop-up below is shown for any
        // answer that decodes. Offer and count are separate steps, as an answer may carry g, id,
        // both or neither.
        if (result->y == 1) {
            if (result->g)
                removeStockOffer(*result->g, stockArray, donate);
            if (result->id)
                decrementCountLeft(*result->id, donate);
            rebuildPages();
        }
        showBuyResultPopUp();
        if (result->r && result->s)
            showBalances(*result->s, *result->r);
        return;
    }
    case 2: {
        const auto update = StockArrayAndPresentUpdateJSONIncoming::decode(json);
        if (!update)
            return;
        // The two parts are independent: p alone renews the gift card's time and reloads the
        // cards, while s rebuilds the offers and pages.
        if (update->p) {
            presentTime = *update->p;
            reloadCards();
        }
        if (update->s)
            newOfferTimes(*update->s);
        return;
    }
    case 3:
        if (const auto money = UpdateMoneyJSONIncoming::decode(json); money && money->r && money->s)
            showBalances(*money->r, *money->s);
        return;
    case 6:
        if (const auto soldOut = LimitisZeroJSONIncoming::decode(json)) {
            removeSoldOut(donate, soldOut->id);
            rebuildPages();
        }
        return;
    case 7:
        if (const auto limits = LimitsJSONIncoming::decode(json)) {
            // The pairs are kept in limitsArray as well as applied. Sold-out entries leave the
            // catalogue before it is distributed, so that no page list receives them.
            limitsArray = limits->b;
            clearPageArrays();
            applyLimits(donate, limits->b);
            distributeCatalogue();
            reloadCards();
        }
        return;
    case 8:
        if (const auto offers = NewStockArrayJSONIncoming::decode(json))
            newOfferTimes(offers->s);
        return;
    default:
        return;  // 1, 4, 5 are only logged; other kinds mean nothing to the store
    }
}
