// 1. looks  2. purchase answers  3. status results and the end of a message
#include "app/screens/tuning/FirstScreenKit.h"

#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/TuningViewController.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace tuning {

// ---- 1. looks ----

std::shared_ptr<ui::GradientLayer> MakeFirstScreenHighlight(const char* name)
{
    auto gradient = std::make_shared<ui::GradientLayer>();
    gradient->setName(name);
    // Below the default of 0, so the highlight is drawn behind its sibling layers.
    gradient->setZPosition(-1);
    gradient->setColors({Color::rgb(243, 79, 20, 0.4), Color::rgb(210, 25, 7, 0.6)});
    // Start and end are in unit coordinates, so the gradient runs corner to corner at any size.
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({1, 1});
    return gradient;
}

void StyleFirstScreenFrame(ui::View& carBar, ui::View& exit, ui::View& buttonPanel)
{
    StyleCarNameBar(carBar);
    RoundCorners(exit, ui::kCornerMinXMaxY, 10);
    RoundCorners(buttonPanel, ui::kCornerMinXMinY | ui::kCornerMaxXMinY, 10);
}

// ---- 2. purchase answers ----

namespace {
constexpr size_t kMostAwaitedBuys = 16;
}

// Climbs from the screen's parent, so the screen itself is never the result. Null when no ancestor
// is a first screen.
Delegate* FirstScreenAbove(ui::ViewController& screen)
{
    for (ui::ViewController* up = screen.parent(); up; up = up->parent())
        if (auto* first = dynamic_cast<Delegate*>(up))
            return first;
    return nullptr;
}

// Queues a purchase under its message number t until PassBuyAnswer() finds it. The buyer is held
// weakly, so a pending answer does not keep a closed screen alive.
void AwaitBuyAnswer(Delegate& firstScreen, int64_t t, const std::weak_ptr<ColorsTuningProtocol>& buyer)
{
    auto& awaiting = firstScreen.awaitingBuys;
    // Keeps the queue at 16 at most when answers fail to come: a seventeenth purchase pushes out
    // the first.
    if (awaiting.size() >= kMostAwaitedBuys) {
        DebugLog("[Error]: tuning: %zu purchases await the server's answer; the oldest is forgotten\n",
                 awaiting.size());
        awaiting.pop_front();
    }
    awaiting.emplace_back(t, buyer);
}

// Empty means the answer could not be read. Otherwise the result tells whether the purchase went
// through, even if nobody was waiting for it.
std::optional<bool> PassBuyAnswer(int64_t t, const std::string& json, Delegate& firstScreen)
{
    auto answer = S::decode(json);
    if (!answer) {
        DebugLog("[Error]: tuning answer %lld: \"s\" is not a whole number\n", static_cast<long long>(t));
        return std::nullopt;
    }
    const bool bought = answer->s == 1;
    auto& awaiting = firstScreen.awaitingBuys;
    // The oldest entry with the same number takes the answer. With 23, 24, 23 queued, an answer to
    // 23 goes to the first and leaves the other two in order.
    for (auto it = awaiting.begin(); it != awaiting.end(); ++it) {
        if (it->first != t)
            continue;
        auto buyer = it->second.lock();
        // Erased before the buyer is told, since its handler may queue another purchase and
        // invalidate the iterator. An entry whose buyer is gone is used up too, so the next answer
        // meets the right one.
        awaiting.erase(it);
        if (buyer)
            buyer->didAnswerBuy(bought);
        return bought;
    }
    DebugLog("[Error]: tuning answer %lld: no purchase of it awaits an answer\n", static_cast<long long>(t));
    return bought;
}

// ---- 3. status results and the end of a message ----

bool ApplyStatusResult(int64_t t, const std::string& json, const std::vector<const std::vector<Entry>*>& lists,
                       const std::weak_ptr<STOTuningProtocol>& detail)
{
    // Brings the open detail screen in line with a changed status. With none open the entries
    // still change; there is just nothing to redraw.
    auto refresh = [&detail](bool installed) {
        auto open = detail.lock();
        if (!open)
            return;
        if (auto* screen = dynamic_cast<TuningViewController*>(open.get()); screen && screen->collectionView)
            screen->collectionView->reloadData();
        if (installed)
            open->showStockState();
        else
            open->showInstallState();
    };
    if (t == 5) {
        auto r = R::decode(json);
        if (!r) {
            DebugLog("[Error]: tuning result 5: no integer \"r\"\n");
            return false;
        }
        // The lists are const but their entries are reached through pointers, so the status can
        // change. An id found in several lists is updated in each.
        for (const auto* list : lists)
            for (const auto& e : *list)
                if (e && e->id == r->r) {
                    e->status = 1;
                    refresh(false);
                }
        return true;
    }
    auto result = ResponseForBuy::decode(json);
    if (!result) {
        DebugLog("[Error]: tuning result %lld: no integers \"p\" and \"r\"\n", static_cast<long long>(t));
        return false;
    }
    // With p = 7 and r = 3, entry 7 gets status 2 and entry 3 gets status 1. The checks are
    // separate, so if both numbers are the same the second wins and the entry ends at 1.
    for (const auto* list : lists)
        for (const auto& e : *list) {
            if (!e)
                continue;
            if (e->id == result->p) {
                e->status = 2;
                refresh(true);
            }
            if (e->id == result->r) {
                e->status = 1;
                refresh(true);
            }
        }
    // True says that the message was readable, not that an entry matched.
    return true;
}

void ClearDetailSelection(const std::weak_ptr<STOTuningProtocol>& detail)
{
    auto open = detail.lock();
    if (!open)
        return;
    // This kind of screen clears its own selection; the steps below are for the other detail
    // screens.
    if (auto* screen = dynamic_cast<TuningViewController*>(open.get())) {
        screen->deselect();
        return;
    }
    open->highlightCell();
    open->currentCell.reset();
    open->clearDiagnosticState();
}

void FinishFirstScreenMessage(const char* screen, const std::string& json, const std::weak_ptr<STOTuningProtocol>& detail,
                              const std::function<void(int64_t)>& takeMoney)
{
    // Every answer ends the open detail screen's choice: its selection is no longer what
    // the car shows.
    ClearDetailSelection(detail);
    if (auto money = IncomingMoney(json)) {
        // The amount is stored before the notification goes out, because listeners such as the
        // colour screen read it from the shared record.
        takeMoney(*money);
        ui::NotificationCenter::defaultCenter().post(kSetMoneyNotification);
    }
    // Long messages are cut to their first 400 characters in the log.
    DebugLog("%s: %s\n", screen, json.substr(0, 400).c_str());
}

}  // namespace tuning
