// The reward pass inside the store: the server's pass messages (t -1) by section, the
// task change with its confirmation, the rating refresh and the premium offer's purchase
// (the rest of MainDonateViewController.cpp). The pass views are app/screens/pass.
//  1. dispatch  2. sections  3. task change, rating, premium  4. places of the pass views

#include <algorithm>

#include "app/screens/donate/DonateLook.h"
#include "app/screens/donate/MainDonateViewController.h"
#include "app/screens/pass/StoreMessages.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

using launcher::TaskItem;

namespace {
constexpr const char* kPassArea = "[Pass]";
}

// ---- 1. Dispatch ----------------------------------------------------------------------------------------

void MainDonateViewController::receivePassMessage(const std::string& json)
{
    // The gate hears of each pass message before it is decoded, so even one that is dropped below
    // has been reported to it. Requests such as sendGetReward's go out through the same gate.
    passGate_.answered(json);
    const std::optional<TypeKestrelPassJSONIncoming> section = TypeKestrelPassJSONIncoming::decode(json);
    if (!section)
        return;
    KestrelPassView& strip = *mainKestrelPassView->kestrelPassView;
    TasksView& tasks = *mainKestrelPassView->tasksView;
    // The section la picks the part of the pass: 0 season and level purchase, 1 tasks and points,
    // 2 marathon, 3 rating, 4 premium. Each case decodes the text again as its own record and
    // returns without changes if that fails.
    switch (section->la) {
    case 0: {
        const auto kind = ActivateShowJSONIncoming::decode(json);
        if (!kind)
            return;
        // Within section 0, ty tells the whole season (-1) from the answer to a level purchase
        // (1); other values are ignored.
        if (kind->ty == -1) {
            const auto season = MainKestrelPassJSONIncoming::decode(json);
            if (!season)
                return;
            tasks.maraphonItems.clear();
            tasks.seasonItems.clear();
            tasks.premiumItems.clear();
            showKestrelPassPage();
            mainKestrelPassView->json = season;
            strip.json = season;
            // Emptied before buildCells so that columns from an earlier season message cannot
            // remain.
            strip.cellArray2.clear();
            strip.buildCells(*season);
            mainKestrelPassView->update(*season);
            strip.isLastLevelStandartGotten = season->is;
            // ps is optional; without it the strip keeps the value it had.
            if (season->ps)
                strip.isLastLevelPremiumGotten = *season->ps;
            // The first season message leaves the page as made: the strip is not filled yet.
            mainKestrelPassView->chooseCategoriesKestrelPass(*mainKestrelPassView->kestrelPassButton);
            // Set after the category call above, which must still see the old state on the first
            // message.
            strip.state = 1;
            strip.updateHeaders();
            layoutKestrelPassView();
            strip.kestrelPassCollectionView->reloadData();
            strip.scrollToCurrentLevel();
            // An active premium swaps both activate buttons for the label. Nothing in this branch
            // brings the buttons back when a is 0.
            if (season->a != 0) {
                activatePremiumButton->setHidden(true);
                strip.premiumView->activateButton->setHidden(true);
                strip.premiumView->activatedLabel->setHidden(false);
            }
            // The premium flag is set before the tasks are distributed, and the collection is
            // reloaded after both.
            tasks.isPremiumActivated = season->a;
            tasks.distributeTasks();
            tasks.taskSeasonCollectionView->reloadData();
        } else if (kind->ty == 1) {
            const auto bought = KestrelPassJSONIncoming::decode(json);
            if (!bought)
                return;
            // 0 means too little money and 1 means bought; any other value leaves the strip as it
            // is.
            if (bought->s == 0) {
                showInsufficientFunds();
                return;
            }
            if (bought->s != 1)
                return;
            // The level is shown as bought only now, with the server's answer.
            const int64_t n = strip.nextLevelID;
            const auto cells = static_cast<int64_t>(strip.cellArray2.size());
            // With 10 columns and n = 4, column 4 loses its next button and column 5 becomes Done
            // and gains one. With n = 9 just column 9 changes, as there is no column 10. The two
            // range checks are separate for that reason.
            if (n >= 0 && n < cells) {
                // The column bought from keeps its prizes: a level bought before it (Done) is
                // still to be claimed; only a level the season message counted reached goes
                // on showing them collected.
                PassCellState& from = strip.cellArray2[static_cast<std::size_t>(n)].state;
                if (from != PassCellState::Done)
                    from = PassCellState::Getted;
                strip.cellArray2[static_cast<std::size_t>(n)].isNextButtonHidden = true;
            }
            if (n + 1 >= 0 && n + 1 < cells) {
                strip.cellArray2[static_cast<std::size_t>(n + 1)].state = PassCellState::Done;
                strip.cellArray2[static_cast<std::size_t>(n + 1)].isNextButtonHidden = false;
            }
            const std::string shown = mainKestrelPassView->levelLabel->text();
            // The label is the source of the number, so it is checked first: digits only and fewer
            // than 10 of them means std::stoll cannot throw. "12" becomes "13"; any other text is
            // left alone.
            if (!shown.empty() && shown.size() < 10 && shown.find_first_not_of("0123456789") == std::string::npos)
                mainKestrelPassView->levelLabel->setText(std::to_string(std::stoll(shown) + 1));
            strip.kestrelPassCollectionView->reloadData();
        }
        return;
    }
    case 1: {
        const auto o = codable::Object::tryParse(json);
        if (!o) {
            DebugLog("%s error\n", kPassArea);
            return;
        }
        // Section 1 has no kind field to go by here, so the message is told apart by its keys: a
        // list in pi is the task list, an integer s the answer to a task change, an integer e the
        // new points. The first match wins.
        if (PassKeyHoldsIntList(*o, "pi")) {
            const auto list = TasksJSONIncoming::decode(json);
            if (!list)
                return;
            // The three lists start empty, then taskItems is replaced, and just then are the tasks
            // distributed.
            tasks.maraphonItems.clear();
            tasks.premiumItems.clear();
            tasks.seasonItems.clear();
            tasks.taskItems = makeTaskItems(list->pi);
            tasks.json = list;
            tasks.setLeftTime(list->tm);
            tasks.state = 1;
            tasks.distributeTasks();
            mainKestrelPassView->showTasks();
            tasks.reloadTaskViews();
            // Called by hand because new contents arrive without the user scrolling; it comes
            // after the reload so that it works on the new lists.
            tasks.scrollViewDidScroll(*tasks.taskSeasonCollectionView);
            tasks.scrollViewDidScroll(*tasks.taskMaraphonCollectionView);
        } else if (PassKeyHoldsInt(*o, "s")) {
            const auto change = UpdateTaskJSONIncoming::decode(json);
            if (!change)
                return;
            if (change->s == 0) {
                showInsufficientFunds();
                return;
            }
            // Without the pass configuration there is no task text to show, so the answer is
            // dropped even though the change was accepted.
            if (change->s != 1 || !change->d || !kestrelPassItems)
                return;
            for (const TaskItem& task : kestrelPassItems->Tasks) {
                if (task.id != *change->d)
                    continue;
                // A copy, as the configuration is shared by later messages and must keep its own
                // values.
                TaskItem replaced = task;
                replaced.typeTask = 0;
                // With no collection recorded, the change goes to the premium list. Premium and
                // season tasks share one collection view, so 1 and 2 both reload
                // taskSeasonCollectionView.
                const int64_t chosen = tasks.selectedCollection.value_or(2);
                std::vector<TaskStruct>& list = chosen == 0   ? tasks.maraphonItems
                                                : chosen == 1 ? tasks.seasonItems
                                                              : tasks.premiumItems;
                const int64_t type = chosen == 0 ? 0 : chosen == 1 ? 1 : 2;
                // The selection was made before the request went out and the lists may have been
                // refilled since, so the index is checked again.
                if (tasks.selectedIndex >= 0 && tasks.selectedIndex < static_cast<int64_t>(list.size()))
                    list[static_cast<std::size_t>(tasks.selectedIndex)] = {replaced, type};
                (chosen == 0 ? tasks.taskMaraphonCollectionView : tasks.taskSeasonCollectionView)->reloadData();
            }
        } else if (PassKeyHoldsInt(*o, "e")) {
            const auto points = GetRewardJSONIncoming::decode(json);
            if (!points)
                return;
            // Past 1500 the bar is full; the label keeps the number.
            mainKestrelPassView->currentExp = points->e;
            // 600 points give 0.4; a negative number is held at 0.
            mainKestrelPassView->levelProgressView->setProgress(
                std::clamp(static_cast<double>(points->e) / 1500.0, 0.0, 1.0), false);
            mainKestrelPassView->pointsLevelLabel->setText(std::to_string(points->e) + " из 1500 очков");
            // A bare number on purpose: the level purchase above adds one to this label and skips
            // text that is not all digits.
            mainKestrelPassView->levelLabel->setText(std::to_string(points->l));
        }
        return;
    }
    case 2: {
        const auto o = codable::Object::tryParse(json);
        if (!o) {
            DebugLog("%s error\n", kPassArea);
            return;
        }
        if (!PassKeyHoldsInt(*o, "tm") || !kestrelPassItems)
            return;
        const auto marathon = MaraphonJSONIncoming::decode(json);
        if (!marathon)
            return;
        MaraphonView& view = *mainKestrelPassView->maraphonView;
        // The view needs the configured levels and the server's record, so both are stored before
        // update runs.
        view.maraphonLevelsArray = kestrelPassItems->MarathonLevel;
        view.json = marathon;
        view.update(*marathon);
        view.state = 1;
        view.cellArray.clear();
        for (std::size_t i = 0; i < kestrelPassItems->MarathonLevel.size(); ++i) {
            // cl counts the reached levels: with cl = 3 and five levels, indexes 0 to 2 are Getted
            // and 3 and 4 are Lock.
            const bool reached = static_cast<int64_t>(i) < marathon->cl;
            view.cellArray.push_back({reached, reached ? MaraphonView::State::Getted : MaraphonView::State::Lock});
        }
        view.maraphonCollectionView->reloadData();
        mainKestrelPassView->showMarathon();
        return;
    }
    case 3: {
        const auto o = codable::Object::tryParse(json);
        if (!o) {
            DebugLog("%s rating error\n", kPassArea);
            return;
        }
        RatingView& rating = *mainKestrelPassView->ratingView;
        // With a list of names this is the whole table; otherwise it may be a short update that
        // changes just the player's place and does not switch the page.
        if (PassKeyHoldsTextList(*o, "ns")) {
            const auto top = RatingJSONIncoming::decode(json);
            if (!top)
                return;
            rating.topRatingPlayers.clear();
            // Names and scores come as two parallel lists, read up to the shorter one: 10 names
            // with 9 scores give 9 rows.
            for (std::size_t i = 0; i < top->ns.size() && i < top->es.size(); ++i)
                rating.topRatingPlayers.push_back({top->ns[i], top->es[i]});
            rating.ratingTableView->reloadData();
            rating.placeLabel->setText(std::to_string(top->p) + " место");
            rating.json = top;
            rating.state = 1;
            mainKestrelPassView->showRating();
            rating.scrollViewDidScroll(*rating.ratingTableView);
        } else if (const auto place = RatingUpdateJSONIncoming::decode(json)) {
            rating.placeLabel->setText(std::to_string(place->p) + " место");
        }
        return;
    }
    case 4: {
        const auto kind = ActivateShowJSONIncoming::decode(json);
        if (!kind)
            return;
        // 0 brings the offer to show; 1 is the answer to its confirmation.
        if (kind->ty == 0) {
            const auto offer = ActivateJSONIncoming::decode(json);
            if (!offer)
                return;
            activatePremiumView->configure(*offer);
            activatePremiumView->json = offer;
            showActivatePremiumView();
        } else if (kind->ty == 1) {
            const auto answer = ConfirmActivatePremiumJSONIncoming::decode(json);
            if (!answer)
                return;
            // The confirmation goes away for any decoded answer, while the offer itself is closed
            // for s = 1 or 0 and otherwise stays.
            take(dimBackgroundView);
            take(confirmView);
            confirmView->item.reset();
            if (answer->s == 1) {
                // Strip and task lists each hold their own premium flag, so all of them are set
                // together.
                strip.isPremiumActivated = 1;
                strip.isActivePremium = 1;
                tasks.isPremiumActivated = 1;
                take(activatePremiumView);
                sendDonateCommand(-2);
            } else if (answer->s == 0) {
                take(activatePremiumView);
                selectCategory(0);
                showInsufficientFunds();
            }
        }
        return;
    }
    default:
        return;
    }
}

// Reads pi in threes, as id, type and progress: {12, 1, 40} yields a copy of task 12 with typeTask
// 1 and progressTask 40. The result follows the order of pi; unknown ids and an incomplete group
// at the end are skipped, and without the configuration the result is empty.
std::vector<TaskItem> MainDonateViewController::makeTaskItems(const std::vector<int64_t>& pi) const
{
    std::vector<TaskItem> out;
    if (!kestrelPassItems)
        return out;
    for (std::size_t k = 0; k + 2 < pi.size(); k += 3)
        for (const TaskItem& task : kestrelPassItems->Tasks)
            if (task.id == pi[k]) {
                TaskItem item = task;
                item.typeTask = pi[k + 1];
                item.progressTask = pi[k + 2];
                out.push_back(std::move(item));
            }
    return out;
}

// The shared refusal for level purchase, task change and premium. It builds a purchase result
// locally and shows it in the same pop-up that a server answer uses.
void MainDonateViewController::showInsufficientFunds()
{
    BuyingJSONIncoming result;
    result.t = 5;
    result.y = 0;
    result.m = "Недостаточно средств.";
    take(confirmView);
    confirmView->item.reset();
    popUpFailOrSuccesBuy->configure(result);
    popUpFailOrSuccesBuy->delegate = self();
    showBuyResultPopUp();
}

// ---- 3. Task change, rating, premium ------------------------------------------------------------------

void MainDonateViewController::showTaskPopUp(const TaskItem& task, const std::string& title, int64_t points)
{
    popUpTaskView->configure(task, title, points);
    popUpTaskView->setHidden(false);
    take(dimView);
    take(popUpTaskView);
    // The dimming is added first so that the pop-up lies above it. The layout call comes last
    // because it returns at once while the pop-up has no superview.
    view().addSubview(dimView);
    view().addSubview(popUpTaskView);
    layoutTaskPopUp();
}

void MainDonateViewController::changeTaskButtonTapped()
{
    // confirmView also serves other confirmations; this flag marks that its next yes or no is
    // about a task.
    awaitingTaskChange_ = true;
    confirmView->item.reset();
    confirmView->priceLabel->setText(ConfirmationBuyingView::kTaskChangeLine);
    confirmView->setHidden(false);
    showConfirmView();
}

void MainDonateViewController::comfirmChangeTaskButton()
{
    // Ignores a confirmation that belongs to something else shown in the same view.
    if (!awaitingTaskChange_)
        return;
    confirmTaskChange();
}

void MainDonateViewController::confirmTaskChange()
{
    // Cleared before anything else, so a second tap on the button finds no pending change and
    // sends nothing.
    awaitingTaskChange_ = false;
    take(popUpTaskView);
    take(dimView);
    take(confirmView);
    take(mainKestrelPassView->tasksView->popUpTaskView);
    // Taking the pop-up off the screen leaves its item in place, so the task's id can still be
    // read. The list itself changes when the server's answer arrives in receivePassMessage.
    if (popUpTaskView->item)
        sendKestrelPassRequest(-1, 1, 1, popUpTaskView->item->id);
    take(dimBackgroundView);
}

void MainDonateViewController::cancelChangeTaskButton()
{
    if (!awaitingTaskChange_)
        return;
    awaitingTaskChange_ = false;
    // Unlike the confirmed path, this leaves popUpTaskView and dimView alone, so the user is back
    // at the task.
    take(dimBackgroundView);
    take(confirmView);
}

void MainDonateViewController::refreshRating() { sendRefreshRating(-1, 1, 0, 3); }

ConfirmationBuyingView& MainDonateViewController::premiumConfirmation()
{
    // Dropping a pending task change first keeps a yes to the premium offer from being taken as
    // one.
    awaitingTaskChange_ = false;
    return *confirmView;
}

// ---- 3b. Level purchase and level prizes --------------------------------------------------------------

void MainDonateViewController::setControlsEnabled(bool enabled)
{
    // Null controls are skipped, but mainKestrelPassView itself must exist, since its strip is
    // read while the list is built. This is a plain switch, not a counter: one call with true
    // undoes any number with false.
    for (ui::View* v : std::initializer_list<ui::View*>{
             mainKestrelPassView.get(), mainKestrelPassView->kestrelPassView.get(), addRublesButton.get(),
             addBitconsButton.get(), areaForAddRublesButton.get(), areaForAddBitcoinButton.get(), goodsButton.get(),
             servicesButton.get(), passButton.get(), casesButton.get(), nextTopPageButton.get(),
             previousTopPageButton.get(), exitButton.get()})
        if (v)
            v->setUserInteractionEnabled(enabled);
}

void MainDonateViewController::showBuyLevelConfirmation(int64_t price)
{
    // While the level confirmation is up, the screen's other controls take no touches.
    setControlsEnabled(false);
    confirmViewBuyLevel->item.reset();
    confirmViewBuyLevel->priceLabel->setText("ПОВЫСИТЬ УРОВЕНЬ ЗА " + std::to_string(price) + " KC?");
    // The dimming goes up before the confirmation is added, so that it does not cover it.
    showDimming();
    take(confirmViewBuyLevel);
    const double W = view().bounds().width(), H = view().bounds().height();
    // Centred at a fixed 300 by 200: in a view of 800 by 400 its corner is at 250, 100.
    confirmViewBuyLevel->setFrame({W / 2 - 150, H / 2 - 100, 300, 200});
    view().addSubview(confirmViewBuyLevel);
    confirmViewBuyLevel->setHidden(false);
}

void MainDonateViewController::cancelBuyLevel()
{
    // Each way out of the level confirmation has to enable the controls again, or the store would
    // stay without touches.
    setControlsEnabled(true);
    confirmViewBuyLevel->setHidden(true);
    take(confirmViewBuyLevel);
    take(dimBackgroundView);
}

void MainDonateViewController::confirmBuyingLevel()
{
    take(confirmView);
    take(confirmViewBuyLevel);
    take(dimBackgroundView);
    // Enabled at once, without waiting for the server's answer to the purchase.
    setControlsEnabled(true);
    // Which level is bought is the server's to know.
    sendKestrelPassRequest(-1, 1, 0, 0);
}

void MainDonateViewController::showPassLevelAward(const launcher::KestrelPassLevelItem& level)
{
    const KestrelPassView& strip = *mainKestrelPassView->kestrelPassView;
    // The pop-up is filled from the level passed in, but the request uses the strip's own id and
    // type, so these must already be set to the tapped prize.
    fillAwardPopUp(level.name, level.id, level.typeId, level.awardId);
    sendGetReward(0, strip.id, strip.type);
    showTakeAwardPopUp();
}

void MainDonateViewController::showAwardPopUp(const std::string& name, int64_t id, int64_t typeId, int64_t awardId)
{
    fillAwardPopUp(name, id, typeId, awardId);
    showTakeAwardPopUp();
}

void MainDonateViewController::fillAwardPopUp(const std::string& name, int64_t id, int64_t typeId, int64_t awardId)
{
    // The pop-up is one reused view, so the button is shown again in case an earlier use hid it.
    popUpTakeAward->takeButton->setHidden(false);
    popUpTakeAward->titleLabel->setText(name);
    render.showPrize(popUpTakeAward->imageView, id, typeId, awardId, 20, 180, 45);
}

void MainDonateViewController::showTakeAwardPopUp()
{
    take(popUpTakeAward);
    // Covers the whole screen and is added last, above the other subviews.
    popUpTakeAward->setFrame(view().bounds());
    view().addSubview(popUpTakeAward);
    popUpTakeAward->setHidden(false);
}

void MainDonateViewController::takeTaskAward(int64_t index, int64_t kind, const TaskItem& task)
{
    // Claims by position and kind, not by the task's id; the pop-up opens without waiting for an
    // answer.
    sendGetReward(1, index, kind);
    showAwardPopUp(task.text, task.id, task.typeint, task.award);
}

void MainDonateViewController::marathonGetAward(const launcher::KestrelPassLevelItem& level)
{
    // Shows the prize and sends nothing, unlike the level and task prizes.
    showAwardPopUp(level.name, level.id, level.typeId, level.awardId);
}

void MainDonateViewController::hideAwardPopUp()
{
    popUpTakeAward->setHidden(true);
    take(popUpTakeAward);
}

// Builds the claim as a pass message with ty 2. The section la is 0 for a level prize and 1 for a
// task prize, and decides what id and p refer to.
void MainDonateViewController::sendGetReward(int64_t la, int64_t id, int64_t p)
{
    codable::Writer w;
    w.set("t", int64_t{-1}).set("la", la).set("ty", int64_t{2}).set("id", id).set("p", p);
    passGate_.send(guiId, w.str());
}

// ---- 4. Places of the pass views ----------------------------------------------------------------------

void MainDonateViewController::layoutKestrelPassView()
{
    // The pass page and the premium offer take turns: placing one first takes the other. A page
    // that is already placed is just laid out again.
    take(activatePremiumView);
    if (!mainKestrelPassView->superview())
        placePage(mainKestrelPassView);
    mainKestrelPassView->setNeedsLayout();
}

void MainDonateViewController::showActivatePremiumView()
{
    take(mainKestrelPassView);
    take(activatePremiumView);
    placePage(activatePremiumView);
    activatePremiumView->setNeedsLayout();
}

void MainDonateViewController::layoutTaskPopUp()
{
    // A layout pass may come while the pop-up is closed; there is nothing to place then.
    if (!popUpTaskView->superview())
        return;
    const double W = view().bounds().width(), H = view().bounds().height();
    dimView->setFrame(view().bounds());
    // Over the pass's task lists, 50 points above their middle.
    const ui::Rect tasks = mainKestrelPassView->superview()
                               ? mainKestrelPassView->tasksView->convertRectTo(
                                     mainKestrelPassView->tasksView->bounds(), &view())
                               : ui::Rect{0, 0, W, H};
    // For a task area 600 wide in an 800 wide view, this is 240 when size is 2 and 385 otherwise.
    // The first term keeps at least 20 points free on each side.
    const double w = std::min(W - 40, (size == 2 ? 0.4 : 0.6416666667) * tasks.width());
    // At least 220 high, unless the screen allows less: a task area of 300 gives 220 when size is
    // 2 and 330 otherwise.
    const double h = std::min(H - 40, std::max(220.0, (size == 2 ? 0.6 : 1.1) * tasks.height()));
    // Keeps 10 points free above and below. With H = 400 and h = 330 the middle may lie from 175
    // to 225. The cap of H - 40 on h also keeps the lower bound under the upper one, which
    // std::clamp requires.
    const double cy = std::clamp(tasks.midY() - 50, h / 2 + 10, H - h / 2 - 10);
    popUpTaskView->setFrame({(W - w) / 2, cy - h / 2, w, h});
}
