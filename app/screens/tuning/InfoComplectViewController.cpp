// 1. the screen  2. the actions
#include "app/screens/tuning/InfoComplectViewController.h"

#include "app/screens/donate/OpenCaseViewController.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/PressAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace tuning {

// ---- 1. the screen ----

InfoComplectViewController::InfoComplectViewController()
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setNibName("InfoComplectViewController");
}

// The observers are registered under this pointer, so they must not outlast the object.
InfoComplectViewController::~InfoComplectViewController() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

bool InfoComplectViewController::setOutlet(const std::string& name,
                                           const std::vector<std::shared_ptr<ui::View>>& views)
{
    // False tells the caller that the outlet was not taken; front() below also needs at least one
    // view.
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"carName", &carName},
                                                                         {"moneyLabel", &moneyLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"viewCarName", &viewCarName}, {"blockView", &blockView}, {"line", &line}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"viewButton", &viewButton},
                                                                           {"largeBackButton", &largeBackButton},
                                                                           {"miniBackButton", &miniBackButton},
                                                                           {"mainMenuButton", &mainMenuButton},
                                                                           {"exitButton", &exitButton}};
    // The tables are tried in turn, and the first that accepts the name ends the search.
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, buttons);
}

bool InfoComplectViewController::performAction(const std::string& selector, ui::Control&)
{
    // Every action but the exit goes through the press animation first; both back buttons lead to
    // the same method. An unknown selector returns false.
    if (selector == "viewAction:")
        pressThen(*viewButton, &InfoComplectViewController::viewAction);
    else if (selector == "backButtonAction:")
        pressThen(*largeBackButton, &InfoComplectViewController::backButtonAction);
    else if (selector == "miniButtonAction:")
        pressThen(*miniBackButton, &InfoComplectViewController::backButtonAction);
    else if (selector == "mainMenuAction:")
        pressThen(*mainMenuButton, &InfoComplectViewController::mainMenuAction);
    else if (selector == "exitAction:")
        exitAction();
    else
        return false;
    return true;
}

void InfoComplectViewController::pressThen(ui::View& button, void (InfoComplectViewController::*action)())
{
    // Held weakly, because the screen may be gone by the time the animation calls back; the action
    // is then dropped.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    BounceThen(button, [weak, action] {
        if (auto self = std::dynamic_pointer_cast<InfoComplectViewController>(weak.lock()))
            (self.get()->*action)();
    });
}

void InfoComplectViewController::viewDidLoad()
{
    if (EnsureOutlets(carName, moneyLabel, viewCarName, blockView, line, viewButton, largeBackButton, miniBackButton,
                      mainMenuButton, exitButton))
        DebugLog("[Error]: InfoComplectViewController: the interface file did not give every view\n");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto& centre = ui::NotificationCenter::defaultCenter();
    centre.addObserver(
        kSetMoneyNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<InfoComplectViewController>(weak.lock()))
                self->setMoney();
        },
        this);
    // mainMenuAction posts this same notification, so the page's own menu button closes it through
    // this observer.
    centre.addObserver(
        kMoveToMainMenuNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<InfoComplectViewController>(weak.lock()))
                self->closeScreen();
        },
        this);
}

void InfoComplectViewController::configure(std::shared_ptr<MainInfo> m, Entry b,
                                           const std::shared_ptr<ui::ViewController>& previous)
{
    // The record is shared, not copied, so later changes to its money show here. The screen
    // beneath is kept weakly in previousVC, and each use must check that it still exists.
    model = std::move(m);
    box = std::move(b);
    previousVC = previous;
}

void InfoComplectViewController::viewDidLayoutSubviews()
{
    StyleCarNameBar(*viewCarName);
    carName->setText(model ? model->n() : "");
    RoundCorners(*exitButton, ui::kCornerMinXMaxY, 10);
    FillWithPicture(*exitButton, "exitTuning");
    RoundCorners(*mainMenuButton, ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY, 10);
    FillWithPicture(*mainMenuButton, "mainMenu");
    // Layout can run many times; without removing the gradient of the last pass by its name, each
    // pass would stack another on the block.
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(blockView->layer().sublayers()))
        if (l->name() == "blockGradient")
            l->removeFromSuperlayer();
    auto block = std::make_shared<ui::GradientLayer>();
    block->setName("blockGradient");
    block->setColors({Color::rgb(57, 57, 57, 0.8), Color::rgb(9, 10, 9, 0.67)});
    block->setLocations({0, 1});
    block->setStartPoint({0.5, 0});
    block->setEndPoint({0.5, 1});
    block->setFrame(blockView->bounds());
    block->setZPosition(-1);
    blockView->layer().insertSublayer(block, 0);
    blockView->layer().setOpacity(0.35);
    blockView->layer().setCornerRadius(10);
    AddRedLine(*line);
    ui::Rect mini = miniBackButton->frame();
    // The height follows the width, so a 30 by 20 button becomes 30 by 30; this comes before the
    // picture is fitted to it.
    mini.size.height = mini.width();
    miniBackButton->setFrame(mini);
    FillWithPicture(*miniBackButton, "miniclose");
    FillWithPicture(*viewButton, "lookCase");
    FillWithPicture(*largeBackButton, "backButton");
    carName->setAdjustsFontSizeToFitWidth(true);
    setMoney();
}

// ---- 2. the actions ----

void InfoComplectViewController::setMoney()
{
    // The amount is read from the record, so whoever changes the money must store it there before
    // posting kSetMoneyNotification. Without a record the label keeps its text.
    if (model)
        moneyLabel->setText(GroupedMoney(model->m()));
}

void InfoComplectViewController::viewAction()
{
    // Taking the view away may release the last outside owner; this reference keeps the object
    // valid for the lines below.
    auto self = shared_from_this();
    view().removeFromSuperview();
    // The page has already closed at this point, even when there is no record or box to look into.
    if (!model || !box)
        return;
    // The case opening goes on the screen beneath, since this page has just left the view tree.
    auto host = previousVC.lock();
    if (!host)
        return;
    const int64_t price = AddCostForAllDetails::shared().costForDetail(box->type, model->j(), box->tuneId);
    ShowCaseOpening(*host, box->id, price)->view().setFrame(view().bounds());
}

void InfoComplectViewController::backButtonAction() { goBack(); }

void InfoComplectViewController::goBack()
{
    auto self = shared_from_this();
    // Reverses the hiding done by ShowInfoComplect. If the host is gone, only this page's view is
    // removed.
    if (auto host = previousVC.lock())
        for (const auto& v : host->view().subviews())
            v->setHidden(false);
    view().removeFromSuperview();
}

void InfoComplectViewController::mainMenuAction()
{
    ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
}

void InfoComplectViewController::exitAction()
{
    // Once the dialog is closing, a repeated tap sends nothing more.
    if (GUIManager::shared().isClosing(guiId))
        return;
    // Order matters: 18 goes first, and 0 is not tried if 18 could not be sent. If either fails
    // the dialog stays open, so the exit can be pressed again.
    if (!sendTuningMessage(ModelMenu{18}, guiId) || !sendTuningMessage(ModelMenu{0}, guiId))
        return;
    GUIManager::shared().closeInterface(guiId);
}

void InfoComplectViewController::closeScreen()
{
    // Keeps the page alive to the end of the method, as in viewAction.
    auto self = shared_from_this();
    ui::NotificationCenter::defaultCenter().removeObservers(this);
    view().removeFromSuperview();
}

std::shared_ptr<InfoComplectViewController> ShowInfoComplect(ui::ViewController& host, std::shared_ptr<MainInfo> model)
{
    // Checked before anything is hidden, so a missing record leaves the host as it was.
    if (!model)
        return nullptr;
    // Hiding comes before the page is added; the other way round, the page's own view would be
    // hidden too.
    for (const auto& v : host.view().subviews())
        v->setHidden(true);
    auto info = std::make_shared<InfoComplectViewController>();
    // The record and box must be in place before view() is first used below, because laying out
    // the page reads the name and money from them.
    info->configure(model, MakeBoxEntry(model->j()), host.shared_from_this());
    host.addChild(info);
    info->view().setFrame(host.view().bounds());
    host.view().addSubview(info->viewRef());
    info->didMoveToParent(&host);
    return info;
}

}  // namespace tuning
