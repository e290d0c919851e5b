// The advert editor's composition steps: each switch of the kind row and of the three lists
// stores its words as a piece on the screen, and the recomposition shows the pieces joined.
// 1. the catalogue's paths  2. price and recomposition  3. kind  4. category  5. item
// 6. detail and back. The rest of the screen is SMIViewController.cpp.
#include "app/screens/smi_editor/SMIViewController.h"

#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

namespace smieditor {

using ui::Color;

namespace {
// Thumb colours for paint(); the grey equals the resting thumb of StyleEditorSwitch, so a switch
// painted off looks like one never touched.
const Color kThumbOn{1.0, 0.729, 0.031, 1};
const Color kThumbGrey{0.302, 0.345, 0.467, 1};
// The property kind's vehicles category, and the accessories category of either kind.
constexpr int64_t kVehicles = 3;
constexpr int64_t kAccessories = 5;

// Takes the views out of the view tree, unlike Hide, which leaves them in place. A removed view
// has to be added again before it can show.
void Remove(std::initializer_list<ui::View*> views)
{
    for (auto* v : views)
        v->removeFromSuperview();
}

void Hide(std::initializer_list<ui::View*> views, bool hidden)
{
    for (auto* v : views)
        v->setHidden(hidden);
}

// The entry at i, or null when i is negative or past the end, so a switch's tag can be used as a
// row without a check at the call. The pointer leads into the list and holds only while the list
// is unchanged.
template <class T>
const T* At(const std::vector<T>& list, int64_t i)
{
    return i >= 0 && static_cast<uint64_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}
}  // namespace

// ---- 1. the catalogue's paths ----

const std::vector<launcher::FirstBodySMI>* SMIViewController::categories() const
{
    if (!smiEditorBody)
        return nullptr;
    // accessSale picks the catalogue's entry: 0 for buying and selling, which share their
    // categories, 1 for interviews.
    const auto* kind = At(*smiEditorBody, accessSale);
    return kind ? &kind->body : nullptr;
}

const launcher::FirstBodySMI* SMIViewController::category(int64_t row) const
{
    const auto* list = categories();
    return list ? At(*list, row) : nullptr;
}

// A category's block 0 lists its items and block 1 the details offered for an item; null when the
// category has no body or no such block.
const launcher::BodySMI* SMIViewController::block(const launcher::FirstBodySMI& c, size_t index) const
{
    return c.body ? At(*c.body, static_cast<int64_t>(index)) : nullptr;
}

// A missing block gives an empty list and a log line, so the table shows no rows instead of
// failing.
std::vector<std::string> SMIViewController::blockRows(const launcher::FirstBodySMI& c, size_t index) const
{
    std::vector<std::string> rows;
    const auto* b = block(c, index);
    if (b && b->body)
        for (const auto& entry : *b->body)
            rows.push_back(ListedCaption(entry));
    else
        DebugLog("[SMIEditor] category \"%s\" has no rows in block %zu\n", c.title.c_str(), index);
    return rows;
}

const std::vector<launcher::Accessory>* SMIViewController::vehicleList(int64_t row) const
{
    if (!carsAndAccessories)
        return nullptr;
    // The rows read low, middle, high, unique, moto: not the file's order.
    const launcher::ItemsSMI& items = *carsAndAccessories;
    switch (row) {
    case 0: return &items.lowClass;
    case 1: return &items.middleClass;
    case 2: return &items.highClass;
    case 3: return &items.uniqueClass;
    case 4: return &items.motoClass;
    default: return nullptr;
    }
}

// Changes the colour only, not the on/off state; callers that turn a switch off call setOn as
// well.
void SMIViewController::paint(ui::Switch& s, bool on)
{
    s.thumbTintColor = on ? kThumbOn : kThumbGrey;
    s.setNeedsDisplay();
}

// Keeps a list to one choice: each switch but `keep` goes grey and off. With no `keep`, the whole
// list is turned off.
void SMIViewController::switchOffAll(const std::vector<std::shared_ptr<ui::Switch>>& list, const ui::Switch* keep)
{
    for (const auto& s : list)
        if (s.get() != keep) {
            paint(*s, false);
            s->setOn(false, true);
        }
}

void SMIViewController::removeCostBlock()
{
    Remove({mainView->costLabel.get(), mainView->rublesLabel.get(), mainView->totalCostTextField.get()});
}

// ---- 2. price and recomposition ----

void SMIViewController::addPrice()
{
    const std::string& cost = mainView->totalCostTextField->text();
    // With neither switch on, as for interviews, readyAdt keeps its value, so whoever drops the
    // price must clear it. A cost of 500 gives "Бюджет: 500 рублей." when buying and "Цена: 500
    // рублей." when selling.
    if (mainView->buySwitch->isOn())
        readyAdt = cost.empty() ? "\nБюджет: свободный." : "\nБюджет: " + cost + " рублей.";
    if (mainView->sellSwitch->isOn())
        readyAdt = cost.empty() ? "\nЦена: договорная." : "\nЦена: " + cost + " рублей.";
}

// thirdValueAd is not joined here: the item's words reach the text inside forthValueAd, once
// lastValueChangedWithTarget has put them before the detail.
std::string SMIViewController::composedText() const { return firstValueAd + secondValueAd + forthValueAd + readyAdt; }

void SMIViewController::scheduleRecompose()
{
    // The handlers ask for this before they have set their pieces; the queued call runs after they
    // return and so reads the finished ones. The weak pointer lets the screen go away in the
    // meantime.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::MainQueue::async([weak] {
        if (auto self = std::static_pointer_cast<SMIViewController>(weak.lock()))
            self->recomposeAdvert();
    });
}

void SMIViewController::recomposeAdvert()
{
    addPrice();
    // Text typed by hand replaces the composed advert as a whole. The pieces stay stored and show
    // again once the field is empty.
    const std::string& manual = mainView->handEditAdtTextField->text();
    showAdvert(manual.empty() ? composedText() : manual);
    mainView->primaryLabel->setText("ИЗМЕНЕННЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:");
}

// ---- 3. kind ----

void SMIViewController::firstValueChangedWithTarget(ui::Switch& sender)
{
    SMIView& v = *mainView;
    Hide({v.indicatorSecondTable.get(), v.indicatorLastTable.get()}, true);
    // Turning the kind off empties the advert at once, without a queued recomposition, and takes
    // the lists and the cost block out of the view.
    if (!sender.isOn()) {
        paint(sender, false);
        v.totalCostTextField->setText("");
        showAdvert("");
        for (auto* s : {v.buySwitch.get(), v.sellSwitch.get(), v.tradeSwitch.get()})
            s->setEnabled(true);
        // The kind and detail pieces stay.
        secondValueAd.clear();
        thirdValueAd.clear();
        readyAdt.clear();
        Remove({v.typeGoodsLabel.get(), v.firstTable.get(), v.someLabel.get(), v.secondTable.get(), v.backButton.get()});
        removeCostBlock();
        Hide({v.lastTable.get(), v.secondTable.get()}, true);
        return;
    }
    // A new kind starts from nothing: an old cost or category must not end up in its advert. The
    // cost is emptied before addPrice runs below, so buying begins with "Бюджет: свободный." and
    // selling with "Цена: договорная."
    v.totalCostTextField->setText("");
    secondValueAd.clear();
    thirdValueAd.clear();
    forthValueAd.clear();
    readyAdt.clear();
    scheduleRecompose();
    Remove({v.typeGoodsLabel.get(), v.firstTable.get(), v.someLabel.get(), v.secondTable.get(), v.backButton.get()});
    removeCostBlock();
    v.lastTable->setHidden(true);
    paint(sender, true);
    switch (SMIView::LayoutFor(v.traitCollection())) {
    case SMIView::Layout::Compact: v.layoutGoodsSection(); break;
    case SMIView::Layout::Wide: v.relayout(); break;
    case SMIView::Layout::Tall: v.relayoutB(); break;
    }

    struct Kind {
        int64_t accessSale;
        const char* piece;
        const char* caption;
        ui::Switch *offA, *offB;
    };
    // Indexed by the switch's tag: 0 buys, 1 sells, 2 holds interviews. Each entry names the two
    // other switches to turn off. A tag outside 0 to 2 leaves accessSale and the opening words as
    // they were.
    const Kind kinds[] = {
        {0, "Куплю ", "Тип имущества: ", v.sellSwitch.get(), v.tradeSwitch.get()},
        {0, "Продам ", "Тип имущества: ", v.buySwitch.get(), v.tradeSwitch.get()},
        {1, "Собеседования ", "Клуб: ", v.sellSwitch.get(), v.buySwitch.get()},
    };
    const int tag = sender.tag();
    if (tag >= 0 && tag < 3) {
        const Kind& k = kinds[tag];
        accessSale = k.accessSale;
        firstValueAd = k.piece;
        v.typeGoodsLabel->setText(k.caption);
        for (ui::Switch* other : {k.offA, k.offB}) {
            paint(*other, false);
            other->setEnabled(true);
            other->setOn(false, true);
        }
        // The price follows the switch now on; the other is off already.
        if (k.accessSale == 0)
            addPrice();
    }
    // Reloaded last, because categories() depends on the accessSale set just above.
    v.firstTable->reloadData();
}

// ---- 4. category ----

void SMIViewController::firstTableSwitchChanged(ui::Switch& sender)
{
    SMIView& v = *mainView;
    // Handles visibility and the single choice among categories; the category's words are written
    // by secondValueChangedWithTarget. The item switches go off too, since they belong to the
    // category chosen before.
    if (sender.isOn()) {
        Hide({v.costLabel.get(), v.totalCostTextField.get(), v.rublesLabel.get(), v.secondTable.get()}, false);
        v.lastTable->setHidden(true);
        switchOffAll(firstSwitchArray, &sender);
        switchOffAll(secondSwitchArray);
        return;
    }
    Hide({v.costLabel.get(), v.totalCostTextField.get(), v.rublesLabel.get(), v.indicatorLastTable.get()}, true);
    // Only the kind's words remain, for example "Куплю ". readyAdt is kept but not shown until the
    // next recomposition.
    showAdvert(firstValueAd);
    secondValueAd.clear();
    thirdValueAd.clear();
    forthValueAd.clear();
    Hide({v.secondTable.get(), v.lastTable.get()}, true);
}

void SMIViewController::secondValueChangedWithTarget(ui::Switch& sender)
{
    SMIView& v = *mainView;
    Hide({v.indicatorSecondTable.get(), v.indicatorLastTable.get()}, true);
    const int64_t r = sender.tag();
    if (sender.isOn()) {
        thirdValueAd.clear();
        forthValueAd.clear();
        v.indicatorLastTable->setHidden(false);
        v.backButton->setHidden(true);
        // Remembered for thirdValueChangedWithTarget, whose sender carries only the item's row and
        // not its category.
        secondBlockIndex = r;
        scheduleRecompose();
        paint(sender, true);

        // A row the catalogue lacks gives an empty heading, empty words and, below, an empty list.
        const launcher::FirstBodySMI* c = category(r);
        const launcher::BodySMI* first = c ? block(*c, 0) : nullptr;
        v.someLabel->setText(first ? first->title : "");
        secondValueAd = c ? c->textForAd : "";

        v.layoutSecondTable();
        v.layoutForState();
        v.secondTable->setHidden(false);

        auto& rows = smiCategory->array;
        rows.clear();
        // The accessories' rows come from the separate list of vehicles and accessories, not from
        // the catalogue's block 0.
        if (r == kAccessories) {
            if (carsAndAccessories)
                for (const auto& a : carsAndAccessories->accessories)
                    rows.push_back(ListedCaption(a));
        } else if (c) {
            rows = blockRows(*c, 0);
        }
        // Categories 4 and 5 get the custom scroll indicator; for the others both indicators are
        // hidden again, including the one shown above.
        if (r == 4 || r == kAccessories) {
            UIScrollView::attachCustomScrollIndicator(*v.secondTable, *v.indicatorSecondTable);
            v.indicatorSecondTable->setHidden(false);
            v.backButton->setHidden(true);
        } else {
            Hide({v.indicatorSecondTable.get(), v.indicatorLastTable.get()}, true);
        }
        v.secondTable->reloadData();

        // Interviews have no price. This comes after the layout calls, and readyAdt stays empty
        // afterwards because addPrice writes nothing while the buy and sell switches are off.
        if (accessSale == 1) {
            removeCostBlock();
            v.indicatorLastTable->setHidden(true);
            readyAdt.clear();
        }
    } else {
        // secondValueAd is not touched on this path; firstTableSwitchChanged clears it.
        v.totalCostTextField->setText("");
        thirdValueAd.clear();
        forthValueAd.clear();
        paint(sender, false);
        v.secondTable->setHidden(true);
        Remove({v.someLabel.get(), v.secondTable.get(), v.backButton.get()});
        removeCostBlock();
        v.indicatorLastTable->setHidden(true);
        readyAdt.clear();
    }
    v.backButton->setHidden(true);
}

// ---- 5. item ----

void SMIViewController::secondTableSwitchChanged(ui::Switch& sender)
{
    SMIView& v = *mainView;
    if (sender.isOn()) {
        v.totalCostTextField->setHidden(false);
        // Runs before the other switches go off: it stores the item's words and opens the detail
        // list. Every detail switch is then turned off, as a new item starts without a detail.
        thirdValueChangedWithTarget(sender);
        switchOffAll(secondSwitchArray, &sender);
        switchOffAll(lastSwitchArray);
        return;
    }
    v.totalCostTextField->setHidden(true);
    paint(sender, false);
    // The advert falls back to kind and category; the item and detail pieces are cleared so that a
    // later recomposition does not bring them back.
    showAdvert(firstValueAd + secondValueAd);
    thirdValueAd.clear();
    forthValueAd.clear();
}

void SMIViewController::thirdValueChangedWithTarget(ui::Switch& sender)
{
    if (!sender.isOn())
        return;
    SMIView& v = *mainView;
    const int64_t r = sender.tag();
    paint(sender, true);
    scheduleRecompose();

    const launcher::FirstBodySMI* c = category(secondBlockIndex);
    // Swaps the item list for the detail list and shows the way back. Accessories and interviews
    // skip it, as their item is the last choice.
    auto openLastList = [&] {
        v.lastTable->setHidden(false);
        v.secondTable->setHidden(true);
        v.layoutBackButton();
        v.backButton->setHidden(false);
        // A detail of the earlier item does not stay behind a new one.
        forthValueAd.clear();
    };
    if (accessSale == 0) {
        switch (secondBlockIndex) {
        case 0:
        case 1:
        case 2:
        case 4: {
            openLastList();
            const launcher::BodySMI* items = c ? block(*c, 0) : nullptr;
            const launcher::FirstBodySMI* item = items && items->body ? At(*items->body, r) : nullptr;
            // The leading space parts the item from the words before it. The piece waits in
            // thirdValueAd: an item "A" is stored as " A" and enters the advert as " A B" once
            // detail "B" is chosen.
            thirdValueAd = item ? " " + item->textForAd : "";
            const launcher::BodySMI* details = c ? block(*c, 1) : nullptr;
            v.someLabel->setText(details ? details->title : "");
            smiCategory->arrayLastTable = c ? blockRows(*c, 1) : std::vector<std::string>{};
            v.lastTable->reloadData();
            break;
        }
        case kVehicles: {
            // Here the item is a vehicle class, used as the heading and to pick the list. It adds
            // no words: thirdValueAd stays as secondValueChangedWithTarget left it, empty, so only
            // the vehicle's caption gets into the advert.
            openLastList();
            const launcher::BodySMI* items = c ? block(*c, 0) : nullptr;
            const launcher::FirstBodySMI* item = items && items->body ? At(*items->body, r) : nullptr;
            v.someLabel->setText(item ? item->title : "");
            smiCategory->arrayLastTable.clear();
            if (const auto* vehicles = vehicleList(r)) {
                lastSwitchArray.clear();
                for (const auto& a : *vehicles)
                    smiCategory->arrayLastTable.push_back(ListedCaption(a));
            }
            // Reloaded even when nothing came, so no earlier rows stay listed.
            v.lastTable->reloadData();
            break;
        }
        case kAccessories: {
            v.lastTable->setHidden(true);
            thirdValueAd.clear();
            // Built from the same list, in the same order, as the rows of the second table, so the
            // tag finds the caption the user tapped. It goes straight into forthValueAd, since no
            // detail follows.
            auto& rows = smiCategory->arrayLastTable;
            rows.clear();
            if (carsAndAccessories)
                for (const auto& a : carsAndAccessories->accessories)
                    rows.push_back(ListedCaption(a));
            lastSwitchArray.clear();
            const std::string* name = At(rows, r);
            forthValueAd = name ? " " + *name : "";
            break;
        }
        default:
            break;
        }
    } else if (accessSale == 1) {
        // The venue depends on the row alone, not on the catalogue; a row past 1 leaves
        // forthValueAd unchanged.
        thirdValueAd.clear();
        if (r == 0)
            forthValueAd = " Место проведения: База";
        else if (r == 1)
            forthValueAd = " Место проведения: Стадион";
    }
}

// ---- 6. detail and back ----

void SMIViewController::lastTableSwitchChanged(ui::Switch& sender)
{
    if (sender.isOn()) {
        switchOffAll(lastSwitchArray, &sender);
        return;
    }
    // thirdValueAd is kept, so another detail of the same item can still be joined to it.
    forthValueAd.clear();
    showAdvert(firstValueAd + secondValueAd);
}

void SMIViewController::lastValueChangedWithTarget(ui::Switch& sender)
{
    if (!sender.isOn()) {
        paint(sender, false);
        return;
    }
    scheduleRecompose();
    paint(sender, true);
    // The tag is the row in arrayLastTable. With " A" as the item and "B" as the detail the piece
    // is " A B"; with no such row the item stands alone.
    const std::string* detail = At(smiCategory->arrayLastTable, sender.tag());
    forthValueAd = detail ? thirdValueAd + " " + *detail : thirdValueAd;
}

void SMIViewController::backButtonTapped()
{
    SMIView& v = *mainView;
    Hide({v.indicatorSecondTable.get(), v.indicatorLastTable.get()}, true);
    for (const auto& s : secondSwitchArray) {
        s->setOn(false, true);
        paint(*s, false);
    }
    // Drops the detail and the price from the advert. The price returns with the next
    // recomposition if the buy or sell switch is on, as addPrice writes it anew.
    forthValueAd.clear();
    readyAdt.clear();
    showAdvert(firstValueAd + secondValueAd);
    v.lastTable->setHidden(true);
    v.secondTable->setHidden(false);
    v.someLabel->setText("Классы:");
    // smiCategory->array still holds the category's items, as choosing one fills only
    // arrayLastTable, so the reload lists them again without the catalogue.
    v.secondTable->reloadData();
    v.backButton->setHidden(true);
}

}  // namespace smieditor
