// The store's pages: the card collection's data source, where the title's text names the
// page, and the list operations that keep the page lists current (the rest of
// MainDonateViewController.cpp).
//  1. the page table  2. cards  3. list operations

#include <algorithm>

#include "app/screens/donate/MainDonateViewController.h"
#include "src/core/DebugLog.h"

using launcher::Donate_Items;
using Items = MainDonateViewController::Items;

namespace {

// The titles whose page is one list, in the order they are matched.
struct ListPage {
    // Compared with the whole title, letter for letter, so a heading set elsewhere must match this
    // text exactly or its page is not found.
    const char* title;
    // A pointer to member, so one constant table serves any controller; the list itself is reached
    // with this->*(page->list).
    Items MainDonateViewController::*list;
    bool vipCards = false;
};

const ListPage kListPages[] = {
    {"ТРАНСПОРТ", &MainDonateViewController::classesArray},
    {"СКИНЫ", &MainDonateViewController::skinsArray},
    {"НАБОРЫ", &MainDonateViewController::kitsArray},
    {"VIP", &MainDonateViewController::vipsArray, true},
    {"АКСЕССУАРЫ", &MainDonateViewController::accsArray},
    {"ВЫБЕРИ ПЛАН VIP SILVER", &MainDonateViewController::silverVipArray},
    {"ВЫБЕРИ ПЛАН VIP GOLD", &MainDonateViewController::goldVipArray},
    {"ВЫБЕРИ ПЛАН VIP PLATINUM", &MainDonateViewController::platinumVipArray},
    {"ЭКОНОМ КЛАСС", &MainDonateViewController::ecoArray},
    {"СРЕДНИЙ КЛАСС", &MainDonateViewController::mediumArray},
    {"ПРЕМИУМ КЛАСС", &MainDonateViewController::premiumArray},
    {"МОТО КЛАСС", &MainDonateViewController::motoArray},
    {"УНИКАЛЬНЫЕ КЛАСС", &MainDonateViewController::uniqArray},
    {"ГРУЗОВОЙ КЛАСС", &MainDonateViewController::heavyArray},
    {"ВОДНЫЙ ТРАНСПОРТ", &MainDonateViewController::yachArray},
};

// Returns null for a title outside the table. The stock, money and packs pages are among these,
// and the callers test for them separately.
const ListPage* ListPageNamed(const std::string& title)
{
    for (const ListPage& page : kListPages)
        if (title == page.title)
            return &page;
    return nullptr;
}

// Caps the count at 1048576 so that the cast to int cannot overflow.
int CountOf(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, 1u << 20)); }

}  // namespace

// ---- 1. The page table --------------------------------------------------------------------------

std::string MainDonateViewController::pageTitle() const
{
    // Attributed text wins over plain text when the label has it, so the page is found whichever
    // way the title was set.
    const auto& attributed = mainTitleLabel->attributedText();
    return attributed ? attributed->string() : mainTitleLabel->text();
}

// Decides what to do when the packs page opens. With products to show it does nothing; without a
// manager or the ability to pay it shows the pop-up; with a recorded failure it shows the pop-up
// and asks again. The answer to that request is dealt with in productsAnswered.
void MainDonateViewController::packsPageShown()
{
    if (!shownProducts().empty())
        return;
    const std::shared_ptr<InAppManager> manager = InAppManager::shared();
    if (!manager || !manager->canMakePayments()) {
        showPacksUnavailable();
        return;
    }
    if (!manager->productsFailure)
        return;  // still asked for: productsAnswered decides
    showPacksUnavailable();
    // The provider may be back: its packs fill the page when they come.
    manager->requestProducts();
}

void MainDonateViewController::productsAnswered()
{
    // The answer may come after the user has left the page, so it is dropped unless the packs page
    // is still the visible one.
    if (pageTitle() != kPacksPage || cardCollectionView->isHidden())
        return;
    reloadCards();
    const std::shared_ptr<InAppManager> manager = InAppManager::shared();
    // Tested after the reload, and just for a recorded failure: an empty list without one brings
    // no pop-up.
    if (shownProducts().empty() && manager && manager->productsFailure)
        showPacksUnavailable();
}

void MainDonateViewController::showPacksUnavailable()
{
    DebugLog("[Donate] the KC packs cannot be shown: the payment provider is not reachable\n");
    BuyingJSONIncoming result;
    result.t = 5;
    // Any y but 1 means not bought, as in the handling of a purchase answer.
    result.y = 0;
    result.m = kPacksUnavailable;
    result.n = kPacksUnavailableMeaning;
    popUpFailOrSuccesBuy->configure(result);
    popUpFailOrSuccesBuy->delegate = self();
    showBuyResultPopUp();
}

std::vector<foundation::StoreProduct> MainDonateViewController::shownProducts() const
{
    std::vector<foundation::StoreProduct> shown;
    const std::shared_ptr<InAppManager> manager = InAppManager::shared();
    if (!manager)
        return shown;
    // The comparison is true when both sides agree: with isX2 at 1 just the identifiers containing
    // ".X2" pass, otherwise just those without it. The two kinds are never shown together.
    for (const foundation::StoreProduct& p : manager->products)
        if ((p.productIdentifier.find(".X2") != std::string::npos) == (isX2 == 1))
            shown.push_back(p);
    return shown;
}

// Must agree with pageCell on how rows map to entries; a change to one page's rows has to be made
// in both.
int MainDonateViewController::pageItemCount()
{
    const std::string title = pageTitle();
    // One more than the offers, because row 0 is the gift card. With no offers the page still has
    // 1 card.
    if (title == kStockPage)
        return CountOf(stockArray.size() + 1);
    if (const ListPage* page = ListPageNamed(title))
        return CountOf((this->*(page->list)).size());
    // The extra row 0 holds the catalogue entry 175, which pageCell looks up apart from
    // moneyKitsArray.
    if (title == kMoneyPage)
        return CountOf(moneyKitsArray.size() + 1);
    if (title == kPacksPage)
        return CountOf(shownProducts().size());
    return CountOf(currentDonateItemsArray.size());
}

ui::Size MainDonateViewController::cardSize(ui::CollectionView& cv) const
{
    // In a collection 1000 by 500, a card is 220 by 410 when size is 2 and 180 by 410 otherwise.
    return {cv.frame().width() * (size == 2 ? 0.22 : 0.18), cv.frame().height() * 0.82};
}

int MainDonateViewController::numberOfItems(ui::CollectionView&, int) { return pageItemCount(); }

std::shared_ptr<ui::CollectionViewCell> MainDonateViewController::cellForItem(ui::CollectionView& cv,
                                                                            ui::IndexPath indexPath)
{
    return pageCell(cv, indexPath);
}

std::optional<ui::Size> MainDonateViewController::sizeForItem(ui::CollectionView& cv, ui::IndexPath)
{
    return cardSize(cv);
}

void MainDonateViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Compared by address, so that scrolling in another view that reports here does not move the
    // card page's indicator.
    if (&scrollView == cardCollectionView.get())
        indicator->updatePosition(scrollView);
}

// ---- 2. Cards ------------------------------------------------------------------------------------

std::shared_ptr<ui::CollectionViewCell> MainDonateViewController::pageCell(ui::CollectionView& cv,
                                                                         ui::IndexPath indexPath)
{
    indicator->updateSize(cv);
    const std::string title = pageTitle();
    // A negative row is raised to 0 before the cast, which would otherwise turn it into a huge
    // index.
    const auto row = static_cast<std::size_t>(std::max(0, indexPath.row));
    // Cells are reused, so every field a former card may have set is written again before
    // configure runs. Whatever a caller changes afterwards, such as a title or a product, must
    // come after this call.
    auto card = [&](std::optional<Donate_Items> entry, int64_t fromStock) {
        auto cell = std::static_pointer_cast<CardCollectionCell>(
            cv.dequeueReusableCell(CardCollectionCell::kReuseIdentifier, indexPath));
        cell->item = std::move(entry);
        cell->product.reset();
        cell->fromStock = fromStock;
        cell->delegate = self();
        cell->configure();
        return cell;
    };
    // A row beyond its list (the list changed under the collection) gets an empty card.
    auto at = [&](const Items& list, std::size_t i) -> std::optional<Donate_Items> {
        if (i < list.size())
            return list[i];
        DebugLog("[Donate] row %zu of a page of %zu cards\n", i, list.size());
        return std::nullopt;
    };
    if (title == kStockPage) {
        if (row == 0) {
            auto gift = std::static_pointer_cast<PresentCardCollectionCell>(
                cv.dequeueReusableCell(PresentCardCollectionCell::kReuseIdentifier, indexPath));
            gift->time = presentTime;
            gift->delegate = self();
            gift->configure();
            return gift;
        }
        // Row 0 is taken by the gift, so row r shows stockArray[r - 1]; fromStock is 1 on this
        // page alone.
        auto cell = card(at(stockArray, row - 1), 1);
        static const char* const kFirstNames[] = {"ДЛЯ ВАС", "АКЦИЯ ДНЯ", "ТОВАР ДНЯ"};
        // The first three offers get fixed titles by position, whatever their own header says. Row
        // 4 shows stockArray[3] with its header in capitals, or an empty title if it has none.
        if (row <= 3)
            cell->mainLabel->setText(kFirstNames[row - 1]);
        else
            cell->mainLabel->setText(cell->item && cell->item->header ? ui::Uppercased(*cell->item->header) : "");
        cell->setNeedsLayout();  // the title's lines follow its text
        return cell;
    }
    if (const ListPage* page = ListPageNamed(title)) {
        const Items& list = this->*(page->list);
        if (page->vipCards) {
            // VIP cards are a different cell class with its own reuse identifier. The static cast
            // relies on that class being registered for it.
            auto vip = std::static_pointer_cast<VipCardCollectionCell>(
                cv.dequeueReusableCell(VipCardCollectionCell::kReuseIdentifier, indexPath));
            vip->item = at(list, row);
            vip->delegate = self();
            vip->configure();
            return vip;
        }
        return card(at(list, row), 0);
    }
    if (title == kMoneyPage) {
        if (row == 0) {
            // The entry is searched for in the whole catalogue; if it is absent, the row stays as
            // an empty card so that the row count still holds.
            const auto first = std::find_if(donate.begin(), donate.end(),
                                            [](const Donate_Items& e) { return e.internalId == 175; });
            return card(first == donate.end() ? std::nullopt : std::optional(*first), 0);
        }
        return card(at(moneyKitsArray, row - 1), 0);
    }
    if (title == kPacksPage) {
        const std::vector<foundation::StoreProduct> products = shownProducts();
        auto cell = card(std::nullopt, 0);
        if (row < products.size()) {
            cell->product = products[row];
            // Configured a second time, since card() has already run configure with no product
            // set.
            cell->configure();
        }
        return cell;
    }
    // A title that names no page: cards without content.
    auto cell = std::static_pointer_cast<CardCollectionCell>(
        cv.dequeueReusableCell(CardCollectionCell::kReuseIdentifier, indexPath));
    // A reused cell could still hold the entry or product of an earlier page, so both are cleared.
    cell->item.reset();
    cell->product.reset();
    return cell;
}

// ---- 3. List operations -----------------------------------------------------------------------------

void MainDonateViewController::removeStockOffer(int64_t id, Items& stock, Items& catalogue)
{
    std::erase_if(stock, [id](const Donate_Items& e) { return e.internalId == id; });
    // The entry stays in the catalogue but loses its sale, so CurrentPrice gives its base price
    // again and a later refill of stockArray passes it over.
    for (Donate_Items& e : catalogue)
        if (e.internalId == id) {
            e.salePercent.reset();
            e.timeLeft.reset();
        }
}

void MainDonateViewController::decrementCountLeft(int64_t id, Items& list)
{
    for (Donate_Items& e : list) {
        if (e.internalId != id)
            continue;
        if (!e.countLeft)
            return;
        // A count of 3 becomes 2, while a count of 1 is cleared rather than stored as 0. The entry
        // itself stays in the list; removeSoldOut is what takes entries out.
        if (*e.countLeft - 1 > 0)
            e.countLeft = *e.countLeft - 1;
        else
            e.countLeft.reset();
    }
}

void MainDonateViewController::removeSoldOut(Items& list, int64_t id)
{
    std::erase_if(list, [id](const Donate_Items& e) { return e.internalId == id; });
}

// Reads pairs as id, count, id, count: {7, 3, 9, 0} sets countLeft of entry 7 to 3 and removes
// entry 9. An odd value at the end is ignored, and entries not named keep their count.
void MainDonateViewController::applyLimits(Items& list, const std::vector<int64_t>& pairs)
{
    // Ids to remove are collected first, because erasing inside the range loop would invalidate
    // its iterators.
    std::vector<int64_t> marked;
    for (Donate_Items& e : list)
        for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
            if (pairs[k] != e.internalId)
                continue;
            if (pairs[k + 1] > 0)
                e.countLeft = pairs[k + 1];
            else
                marked.push_back(pairs[k]);
        }
    for (int64_t id : marked) {
        const auto it = std::find_if(list.begin(), list.end(), [id](const Donate_Items& e) { return e.internalId == id; });
        if (it == list.end())
            break;
        list.erase(it);
    }
}

void MainDonateViewController::removeHiddenItems(Items& list)
{
    // Removes these four ids in place; the other entries keep their order.
    std::erase_if(list, [](const Donate_Items& e) {
        return e.internalId == 110 || e.internalId == 111 || e.internalId == 112 || e.internalId == 118;
    });
}

// Writes new times into the catalogue from pairs of id and time; if an id occurs twice, the later
// pair wins. Copies already in stockArray do not get the new time, so they have to be made again
// afterwards.
void MainDonateViewController::applyOfferTimes(const std::vector<int64_t>& pairs)
{
    for (Donate_Items& e : donate) {
        for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
            if (pairs[k] == e.internalId)
                e.timeLeft = pairs[k + 1];
        // Catches a zero that was stored before as well as one just received: the offer leaves
        // stockArray and the entry's time is cleared.
        if (e.timeLeft && *e.timeLeft == 0) {
            const int64_t id = e.internalId;
            std::erase_if(stockArray, [id](const Donate_Items& s) { return s.internalId == id; });
            e.timeLeft.reset();
        }
    }
}
