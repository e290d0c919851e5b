// 1. outlets and actions  2. looks and money  3. children  4. the receive path
#include "app/screens/tuning/ModeButtonsScreen.h"

#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/TuningViewController.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/PressAnimation.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace tuning {

// ---- 1. outlets and actions ----

ModeButtonsScreen::ModeButtonsScreen() : gradient(std::make_shared<ui::GradientLayer>())
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    gradient->setName("modeHighlight");
    gradient->setColors({Color::rgb(243, 79, 20, 0.4), Color::rgb(210, 25, 7, 0.6)});
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({1, 1});
    gradient->setZPosition(-1);
}

ModeButtonsScreen::~ModeButtonsScreen() { stopObserving(); }

void ModeButtonsScreen::stopObserving() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

bool ModeButtonsScreen::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    if (name == "changeButtons") {
        changeButtons = ViewsOfKind<ui::Button>(views);
        return true;
    }
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"viewWithButtons", &viewWithButtons}, {"reviewButton", &reviewButton}, {"viewCarName", &viewCarName}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"exitButton", &exitButton}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"moneyLabel", &moneyLabel},
                                                                         {"carName", &carName}};
    return ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, buttons) ||
           ConnectNamedOutlet(name, one, labels);
}

bool ModeButtonsScreen::performAction(const std::string& selector, ui::Control& sender)
{
    if (selector == "changeButAction:") {
        if (auto* button = dynamic_cast<ui::Button*>(&sender))
            changeButAction(*button);
    } else if (selector == "reviewAction:") {
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        BounceThen(*reviewButton, [weak] {
            if (auto self = std::dynamic_pointer_cast<ModeButtonsScreen>(weak.lock()))
                self->reviewAction();
        });
    } else if (selector == "closeAction:" || selector == "exitAction:") {
        exitAction();
    } else {
        return false;
    }
    return true;
}

void ModeButtonsScreen::viewDidLoad()
{
    if (EnsureOutlets(viewWithButtons, reviewButton, viewCarName, exitButton, moneyLabel, carName))
        DebugLog("[Error]: %s: the interface file did not give every view\n", className());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto& centre = ui::NotificationCenter::defaultCenter();
    centre.addObserver(
        kSetMoneyNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<ModeButtonsScreen>(weak.lock()))
                self->setMoney();
        },
        this);
    centre.addObserver(
        kDismissTouchesNotification, nullptr,
        [weak](const ui::Notification& note) {
            if (auto self = std::dynamic_pointer_cast<ModeButtonsScreen>(weak.lock()))
                self->setupDismissTouch(note);
        },
        this);
}

void ModeButtonsScreen::viewDidAppear(bool)
{
    sendTuningMessage(T{19}, guiId);
    setupViews();
    setMoney();
}

void ModeButtonsScreen::setupDismissTouch(const ui::Notification& note)
{
    if (const bool* value = note.get<bool>("bool"))
        dismissTouches = *value;
}

void ModeButtonsScreen::changeButAction(ui::Button& sender)
{
    gradient->removeFromSuperlayer();
    gradient->setFrame(sender.bounds());
    sender.layer().insertSublayer(gradient, 0);
    if (!model)
        return;
    modeChosen(sender.tag());
}

ui::Button* ModeButtonsScreen::selectedMode() const
{
    for (const auto& b : changeButtons)
        for (const auto& l : b->layer().sublayers())
            if (l == gradient)
                return b.get();
    return nullptr;
}

void ModeButtonsScreen::reviewAction() { OpenReviewOver(*this, model.get()); }

void ModeButtonsScreen::exitAction()
{
    if (GUIManager::shared().isClosing(guiId))
        return;
    stopObserving();
    LeaveTuningDialog(guiId);
}

// ---- 2. looks and money ----

void ModeButtonsScreen::setupViews()
{
    carName->setText(model ? model->n() : "");
    view().layoutIfNeeded();
    StyleCarNameBar(*viewCarName);
    RoundCorners(*exitButton, ui::kCornerMinXMaxY, 10);
    FillWithPicture(*exitButton, "exitTuning");
    FillWithPicture(*reviewButton, "reviewButton");
    RoundCorners(*viewWithButtons, ui::kCornerMinXMinY | ui::kCornerMaxXMinY, 10);
    for (const auto& b : changeButtons)
        b->setBackgroundColor(Color::rgb(18, 18, 18, 0.89));
    if (ui::Button* selected = selectedMode())
        gradient->setFrame(selected->bounds());
}

void ModeButtonsScreen::setMoney()
{
    if (model && moneyLabel)
        moneyLabel->setText(GroupedMoney(model->m()));
}

// ---- 3. children ----

void ModeButtonsScreen::showChild(const std::shared_ptr<ui::ViewController>& child)
{
    PresentOverChooser(*this, child, true);
}

bool ModeButtonsScreen::openGroupChoice(const std::vector<const std::vector<Entry>*>& groups)
{
    auto screen = GUIManager::makeScreen(kGroupChoiceClass);
    auto* input = dynamic_cast<GroupChoiceInput*>(screen.get());
    if (!input) {
        DebugLog("[Error]: %s: no group choice screen \"%s\" to open\n", className(), kGroupChoiceClass);
        return false;
    }
    for (const auto* group : groups)
        if (group && !group->empty())
            input->items.push_back(*group);
    input->model = model;
    input->delegate = std::dynamic_pointer_cast<Delegate>(shared_from_this());
    showChild(screen);
    return true;
}

// ---- 4. the receive path ----

bool ApplyStatusResult(int64_t t, const std::string& json, const std::vector<const std::vector<Entry>*>& lists,
                       const std::weak_ptr<STOTuningProtocol>& detail)
{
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
    return true;
}

void ClearDetailSelection(const std::weak_ptr<STOTuningProtocol>& detail)
{
    auto open = detail.lock();
    if (!open)
        return;
    if (auto* screen = dynamic_cast<TuningViewController*>(open.get())) {
        screen->deselect();
        return;
    }
    open->highlightCell();
    open->currentCell.reset();
    open->clearDiagnosticState();
}

void ModeButtonsScreen::receiveJSON(const std::string& json)
{
    auto head = T::decode(json);
    if (!head) {
        DebugLog("[Error]: %s: a message without an integer \"t\" is ignored\n", className());
        return;
    }
    const int64_t t = head->t;
    if (t == 5 || t == 7 || t == 10) {
        if (!ApplyStatusResult(t, json, resultLists(), delegate))
            return;
        sendTuningMessage(T{19}, guiId);
    } else if (!applyOther(t, json)) {
        return;
    }
    ClearDetailSelection(delegate);
    if (auto money = IncomingMoney(json)) {
        if (model)
            model->setM(*money);
        ui::NotificationCenter::defaultCenter().post(kSetMoneyNotification);
    }
}

}  // namespace tuning
