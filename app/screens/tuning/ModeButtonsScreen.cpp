// 1. outlets and actions  2. looks and money  3. children  4. the receive path
#include "app/screens/tuning/ModeButtonsScreen.h"

#include "app/screens/tuning/FirstScreenKit.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/TuningViewController.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/PressAnimation.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

namespace tuning {

// ---- 1. outlets and actions ----

ModeButtonsScreen::ModeButtonsScreen() : gradient(MakeFirstScreenHighlight("modeHighlight"))
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
}

ModeButtonsScreen::~ModeButtonsScreen() { stopObserving(); }

// Runs from exitAction and again from the destructor, so it has to be harmless when nothing is
// registered any more.
void ModeButtonsScreen::stopObserving() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

bool ModeButtonsScreen::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    // This outlet is a collection and takes all the views given; the others below use just the
    // first.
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
        // A sender that is not a button is ignored, yet the selector still counts as handled.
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
    // Registration takes a weak reference to the screen, so it has to wait until a shared_ptr owns
    // it; in the constructor that reference would be empty.
    ObserveMoneyAndTouches(*this);
}

void ModeButtonsScreen::viewDidAppear(bool)
{
    sendTuningMessage(T{19}, guiId);
    setupViews();
    setMoney();
}

void ModeButtonsScreen::setupDismissTouch(const ui::Notification& note)
{
    // A notification without the value leaves the flag unchanged.
    if (const bool* value = note.get<bool>("bool"))
        dismissTouches = *value;
}

void ModeButtonsScreen::changeButAction(ui::Button& sender)
{
    // One gradient layer serves all the buttons and is moved from the old one to the new, so at
    // most one button is marked. selectedMode depends on this.
    gradient->removeFromSuperlayer();
    gradient->setFrame(sender.bounds());
    sender.layer().insertSublayer(gradient, 0);
    // Without a car record the highlight still moves, but no mode is opened.
    if (!model)
        return;
    modeChosen(sender.tag());
}

ui::Button* ModeButtonsScreen::selectedMode() const
{
    // The choice is not stored anywhere else: the button whose layer holds the gradient is the
    // chosen one. Before the first press there is none, and the result is null.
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
    // Observing ends before the dialog is left, so notifications posted while it closes no longer
    // reach this screen.
    stopObserving();
    LeaveTuningDialog(guiId);
}

// ---- 2. looks and money ----

void ModeButtonsScreen::setupViews()
{
    carName->setText(model ? model->n() : "");
    // Layout is forced first because the frame styling and the highlight below depend on final
    // sizes.
    view().layoutIfNeeded();
    StyleFirstScreenFrame(*viewCarName, *exitButton, *viewWithButtons);
    FillWithPicture(*exitButton, "exitTuning");
    FillWithPicture(*reviewButton, "reviewButton");
    for (const auto& b : changeButtons)
        b->setBackgroundColor(kFirstScreenButtonColour);
    // The button may have changed size since it was pressed, so the gradient is fitted again.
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
    // The pointer only looks into the object that screen owns. A class that cannot take the groups
    // is refused before anything is shown.
    auto* input = dynamic_cast<GroupChoiceInput*>(screen.get());
    if (!input) {
        DebugLog("[Error]: %s: no group choice screen \"%s\" to open\n", className(), kGroupChoiceClass);
        return false;
    }
    // Null and empty groups are dropped: groups of 3, 0 and 2 entries give two items.
    for (const auto* group : groups)
        if (group && !group->empty())
            input->items.push_back(*group);
    input->model = model;
    input->delegate = std::dynamic_pointer_cast<Delegate>(shared_from_this());
    // Shown last, once the groups, record and delegate are all set.
    showChild(screen);
    return true;
}

// ---- 4. the receive path ----

void ModeButtonsScreen::receiveJSON(const std::string& json)
{
    auto head = T::decode(json);
    if (!head) {
        DebugLog("[Error]: %s: a message without an integer \"t\" is ignored\n", className());
        return;
    }
    const int64_t t = head->t;
    if (t == 5 || t == 7 || t == 10) {
        // A record that did not decode ends here, so the selection stays and no money is taken
        // from the message.
        if (!ApplyStatusResult(t, json, resultLists(), delegate))
            return;
        sendTuningMessage(T{19}, guiId);
    } else if (t == 1 || t == 12) {
        // No colour or slider screen opens from here today; an answer still reaches the
        // screen that awaits it.
        if (!PassBuyAnswer(t, json, *this))
            return;
    } else if (!applyOther(t, json)) {
        // A type that the concrete screen does not handle skips the common ending as well.
        return;
    }
    // A refused purchase gets here too: PassBuyAnswer returns an optional holding false for it,
    // and only an empty optional stops above.
    FinishFirstScreenMessage(className(), json, delegate, [this](int64_t money) {
        // The record takes the new amount before "setMoney" is posted, because setMoney reads its
        // text from the record.
        if (model)
            model->setM(money);
    });
}

}  // namespace tuning
