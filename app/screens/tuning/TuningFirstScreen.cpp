// 1. catalogue entries  2. the screen and its views  3. tiles, review, exit
// 4. receiving
#include "app/screens/tuning/TuningFirstScreen.h"

#include "app/launcher/API.h"
#include "app/screens/tuning/FirstScreenKit.h"
#include "app/screens/tuning/ReviewViewController.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/TuningViewController.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

namespace tuning {

namespace {
// The least room (points) between the money's badge and the car's name bar.
constexpr double kMoneyToNameGap = 4;
}  // namespace

// ---- 1. catalogue entries ----

std::vector<Entry> CatalogueEntries(int64_t type, int64_t screenId, int64_t carPrice)
{
    // Without the API or its catalogue the list comes back empty, which a caller can't tell from a
    // type that has no parts.
    std::vector<Entry> out;
    auto api = launcher::API::shared();
    if (!api)
        return out;
    const auto catalogue = api->tuningItems();
    if (!catalogue)
        return out;
    for (const auto& item : catalogue->array)
        if (item.type == type)
            out.push_back(EntryFromItem(item, 0, screenId,
                                        AddCostForAllDetails::shared().costForDetail(item.type, carPrice, item.tuneId)));
    return out;
}

void ApplyOwnershipToGroups(const std::vector<int64_t>& k, const std::vector<std::vector<Entry>*>& lists)
{
    // Adding 1 to i, rather than taking 1 from the size, keeps the test right for an empty k,
    // where the unsigned size would wrap. With k = {5, 1, 9, 3, 7} part 5 takes status 1, the pair
    // 9, 3 is logged and skipped, and the lone 7 is not read.
    for (size_t i = 0; i + 1 < k.size(); i += 2) {
        const int64_t id = k[i], status = k[i + 1];
        if (status < 0 || status > 2) {
            DebugLog("[Error]: tuning: ownership status %lld of part %lld is not a status\n", (long long)status,
                     (long long)id);
            continue;
        }
        for (auto* list : lists)
            for (const auto& e : *list)
                if (e && e->id == id) {
                    e->status = status;
                    // Leaves only the loop over this list; the next list is still searched for the
                    // same id.
                    break;
                }
    }
}

// ---- 2. the screen and its views ----

TuningFirstScreen::TuningFirstScreen(const std::string& interfaceName, const std::string& opening)
    : gradient(MakeFirstScreenHighlight("tabHighlight")), data(TuningModel::decode(opening))
{
    // A failed decode can leave data null, so the methods here test car() before they read the
    // name or the money.
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setNibName(interfaceName);
}

// Observers are registered with this object as their key, so they must go before it does, or a
// later notification would reach a destroyed screen.
TuningFirstScreen::~TuningFirstScreen() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

bool TuningFirstScreen::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    // This outlet takes the whole collection, while the others use only the first view. Its order
    // matters, since changeViewsAction uses a tile's tag as the index into it.
    if (outlet == "changeViews") {
        changeViews = views;
        return true;
    }
    const auto& one = views.front();
    // Two outlet names may lead to one member, so interface files that say "reView" or "closeView"
    // fill the same fields as those with "reviewBut" or "exitView".
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"viewWithButtons", &viewWithButtons}, {"viewCarName", &viewCarName}, {"reviewBut", &reviewView},
        {"reView", &reviewView},               {"exitView", &exitView},       {"closeView", &exitView}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"carName", &carName},
                                                                         {"moneyLabel", &moneyLabel}};
    return ConnectNamedOutlet(outlet, one, plain) || ConnectNamedOutlet(outlet, one, labels);
}

void TuningFirstScreen::viewDidLoad()
{
    if (EnsureOutlets(viewWithButtons, viewCarName, reviewView, exitView, carName, moneyLabel))
        DebugLog("[Error]: %s: the interface file did not give every view\n", className());
    ObserveMoneyAndTouches(*this);
    // In a window so narrow that the money's badge would reach the car's name bar (4:3), the
    // badge narrows to end clear of it: its ground would lie over the bar and the name.
    if (moneyLabel && viewCarName) {
        // Only the label's fixed width is lowered, the constraint with no second item. Below
        // required priority it can give way to the limit added next; with both required the two
        // would conflict in a narrow window. If the name bar starts at 200, the badge ends at 196
        // or earlier.
        for (ui::LayoutConstraint* c : moneyLabel->referencingConstraints())
            if (c->firstItem() == moneyLabel.get() && c->firstAttribute() == ui::LayoutAttribute::Width &&
                !c->secondItem())
                c->setPriority(ui::kPriorityDefaultHigh);
        moneyLabel->rightAnchor().lessThanOrEqualTo(viewCarName->leftAnchor(), -kMoneyToNameGap)->setActive(true);
    }
    carName->setText(car() ? car()->n() : "");
    // The delayed call holds the screen weakly, so a screen closed within the quarter second is
    // not kept alive and asks for nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::MainQueue::asyncAfter(0.25, [weak] {
        if (auto self = std::dynamic_pointer_cast<TuningFirstScreen>(weak.lock()))
            self->requestCarValues();
    });
}

void TuningFirstScreen::viewDidAppear(bool)
{
    // The car's look now is what a preview that is not bought returns to.
    sendTuningMessage(T{19}, guiId);
}

void TuningFirstScreen::viewDidLayoutSubviews()
{
    StyleFirstScreenFrame(*viewCarName, *exitView, *viewWithButtons);
    carName->setAdjustsFontSizeToFitWidth(true);
    carName->setText(car() ? car()->n() : "");
    for (const auto& tab : changeViews)
        tab->setBackgroundColor(kFirstScreenButtonColour);
    // The highlight has a superlayer only while it lies on a tile. A layer's frame does not follow
    // its parent's new size, so it is fitted again after each layout.
    if (auto* marked = gradient->superlayer())
        gradient->setFrame(marked->bounds());
    installTaps();
    setMoney();
}

void TuningFirstScreen::installTaps()
{
    if (tapsInstalled_)
        return;
    // Layout can run many times. Without this flag each pass would add another recognizer to the
    // same views, and one tap would run its action repeatedly.
    tapsInstalled_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The recognizer belongs to a view that the screen owns, so a strong pointer to the screen in
    // its closure would form a cycle and keep the screen alive.
    auto onTap = [weak](const std::shared_ptr<ui::View>& view, auto action) {
        view->setUserInteractionEnabled(true);
        view->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, action](ui::GestureRecognizer&) {
            if (auto self = std::dynamic_pointer_cast<TuningFirstScreen>(weak.lock()))
                action(*self);
        }));
    };
    for (const auto& tab : changeViews) {
        const int tag = tab->tag();
        onTap(tab, [tag](TuningFirstScreen& self) { self.changeViewsAction(tag); });
    }
    onTap(reviewView, [](TuningFirstScreen& self) { self.clickReview(); });
    onTap(exitView, [](TuningFirstScreen& self) { self.exitClick(); });
}

void TuningFirstScreen::setMoney()
{
    if (car())
        moneyLabel->setText(GroupedMoney(car()->m()));
}

void TuningFirstScreen::takeMoney(int64_t money)
{
    // Changes the record only; the label is written by setMoney. A screen that holds further car
    // records has to override this to keep them in step.
    if (data)
        data->setM(money);
}

void TuningFirstScreen::setupDismissTouch(const ui::Notification& notification)
{
    // A notification without a "bool" value leaves the flag as it was.
    if (const bool* value = notification.get<bool>("bool"))
        dismissTouches = *value;
}

std::shared_ptr<TuningViewController> TuningFirstScreen::openDetail() const
{
    // Gives null both when the delegate is gone and when it is another kind of object, so callers
    // must test the result.
    return std::dynamic_pointer_cast<TuningViewController>(delegate.lock());
}

// ---- 3. tiles, review, exit ----

void TuningFirstScreen::changeViewsAction(int tag)
{
    if (tag < 0 || static_cast<size_t>(tag) >= changeViews.size())
        return;
    ui::View& tab = *changeViews[static_cast<size_t>(tag)];
    // One gradient serves all the tiles, so it leaves the old one before it is sized for the new.
    // Index 0 puts it beneath the tile's other sublayers. This happens before the record is
    // checked, so a tile is marked even when no choice opens.
    gradient->removeFromSuperlayer();
    gradient->setFrame(tab.bounds());
    tab.layer().insertSublayer(gradient, 0);
    if (!car()) {
        DebugLog("[Error]: %s: no car record, so no choice to open\n", className());
        return;
    }
    auto choice = choiceFor(tag);
    if (!choice)
        return;
    PresentOverChooser(*this, choice, true);
}

void TuningFirstScreen::clickReview()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    PressReversedThen(*reviewView, [weak] {
        // This runs after the press effect, by when the screen may be gone, so both the screen and
        // its car record are looked up here and not at the tap.
        auto self = std::dynamic_pointer_cast<TuningFirstScreen>(weak.lock());
        if (!self)
            return;
        if (!self->car()) {
            DebugLog("[Error]: %s: no car record to review\n", self->className());
            return;
        }
        OpenReviewOver(*self, self->car());
    });
}

void TuningFirstScreen::exitClick() { LeaveTuningDialog(guiId); }

// ---- 4. receiving ----

bool TuningFirstScreen::applyResult(int64_t t, const std::string& json)
{
    // The result tells receiveJSON whether to go on: false ends the message there, true lets the
    // shared finishing step run.
    switch (t) {
    case 1:
    case 12: {
        // The colour or slider screen that showed the purchase bought undoes it when the
        // server refuses.
        auto bought = PassBuyAnswer(t, json, *this);
        // The answer has three outcomes: none ends the message, false finishes it without a
        // purchase, and true also sends 19, so that later previews return to the look just bought.
        if (!bought)
            return false;
        if (*bought)
            sendTuningMessage(T{19}, guiId);
        return true;
    }
    case 5:
    case 7:
    case 10: {
        // The lists are passed on in the order resultLists gives them, which is the order they are
        // searched. With no detail screen open the weak pointer is simply empty.
        std::vector<const std::vector<Entry>*> lists;
        for (auto* list : resultLists())
            lists.push_back(list);
        if (!ApplyStatusResult(t, json, lists, std::weak_ptr<STOTuningProtocol>(openDetail())))
            return false;
        sendTuningMessage(T{19}, guiId);
        return true;
    }
    case 20: {
        // Decoded into a local first, so a bad reply leaves the colours received earlier in place.
        auto reply = ColorsArrayTun::decode(json);
        if (!reply)
            return false;
        colors = std::move(reply);
        return true;
    }
    default:
        return handleOwn(t, json);
    }
}

void TuningFirstScreen::receiveJSON(const std::string& json)
{
    // Only the action number is read here; the full text goes on to applyResult, where each case
    // decodes what it needs.
    auto t = T::decode(json);
    if (!t) {
        DebugLog("[Error]: %s: a message without its action\n", className());
        return;
    }
    if (!applyResult(t->t, json))
        return;
    // Reached only for a message that was applied. New money goes through the virtual takeMoney,
    // so a derived screen's own records are updated too.
    FinishFirstScreenMessage(className(), json, delegate, [this](int64_t money) { takeMoney(money); });
}

}  // namespace tuning
