// 1. the panel and its views  2. the slider and the actions  3. leaving
#include "app/screens/tuning/PanelRegularViewController.h"

#include <cmath>

#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/PopUpViewController2.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace tuning {

// ---- 1. the panel and its views ----

PanelRegularViewController::PanelRegularViewController(std::optional<int64_t> selector) : selectorId(selector)
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setNibName("PanelRegularViewController");
}

// The observers were registered with this object as their owner, so one call drops both; it also
// covers a panel destroyed without closeScreen having run.
PanelRegularViewController::~PanelRegularViewController()
{
    ui::NotificationCenter::defaultCenter().removeObservers(this);
}

bool PanelRegularViewController::setOutlet(const std::string& name,
                                           const std::vector<std::shared_ptr<ui::View>>& views)
{
    // An empty list is refused before front() is read. Below, the tables are tried in turn by view
    // type until one takes the name; false means that none did.
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"titleSlider", &titleSlider},
                                                                         {"percentLabel", &percentLabel},
                                                                         {"costLabel", &costLabel},
                                                                         {"moneyLabel", &moneyLabel},
                                                                         {"carName", &carName}};
    const std::pair<const char*, std::shared_ptr<MySlide>*> sliders[] = {{"slider", &slider}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"viewWithSliderLabels", &viewWithSliderLabels}, {"viewCarName", &viewCarName},
        {"orangeView", &orangeView},                     {"viewWithStock", &viewWithStock},
        {"reView", &reView},                             {"closeView", &closeView},
        {"mainMenuView", &mainMenuView},                 {"backView", &backView}};
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, sliders) ||
           ConnectNamedOutlet(name, one, plain);
}

bool PanelRegularViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector == "sliderAction:")
        sliderAction();
    else if (selector == "reviewAction:")
        PressReversedThen(*reView, [weak = weak_from_this()] {
            // The press animation may outlast the panel, so the callback holds it weakly and does
            // nothing once it is gone.
            if (auto self = std::dynamic_pointer_cast<PanelRegularViewController>(weak.lock()))
                self->reviewClick();
        });
    else
        return false;
    return true;
}

void PanelRegularViewController::viewDidLoad()
{
    // Has to come before the lines below, which dereference the outlets without checking them. A
    // view the interface file lacked is logged and the setup goes on.
    if (EnsureOutlets(titleSlider, percentLabel, costLabel, moneyLabel, carName, slider, viewWithSliderLabels,
                      viewCarName, orangeView, viewWithStock, reView, closeView, mainMenuView, backView))
        DebugLog("[Error]: PanelRegularViewController: the interface file did not give every view\n");
    ConnectPercentSlider(*this, *slider);
    OnTapOf(*this, closeView, &PanelRegularViewController::exitClick, false);
    OnTapOf(*this, backView, &PanelRegularViewController::closeScreen, true);
    OnTapOf(*this, mainMenuView, &PanelRegularViewController::mainClick, true);
    OnTapOf(*this, orangeView, &PanelRegularViewController::orangeClick, true);
    OnTapOf(*this, viewWithStock, &PanelRegularViewController::stockClick, true);
    OnTapOf(*this, reView, &PanelRegularViewController::reviewClick, true);

    // Runs after the slider has its 0 to 100 range and before sliderInt() is read below: the
    // percentage and the setting that a refused purchase returns to are both taken from the
    // slider.
    applyDegrees();
    // What the car has before any purchase here: the reported setting, else the slider's.
    buys_.paid = sliderInt();
    // The button's state in the loaded view is the starting point that showPaidSetting goes back
    // to.
    buys_.stockShown = !viewWithStock->isHidden();
    percentLabel->setText(std::to_string(sliderInt()) + "%");
    // Without a selector the price is 0; without the car's data the lookup is made with 0 as its
    // first argument.
    price = selectorId ? Cost::shared().price(data ? data->j() : 0, *selectorId) : 0;
    costLabel->setText(std::to_string(price) + " ₽");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto& centre = ui::NotificationCenter::defaultCenter();
    // Both observers keep only a weak pointer, so a registration does not hold the panel alive,
    // and name this as owner, which is what removeObservers matches in closeScreen and the
    // destructor.
    centre.addObserver(
        kSetMoneyNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<PanelRegularViewController>(weak.lock()))
                self->setMoney();
        },
        this);
    carName->setText(data ? data->n() : "");
    setMoney();
    // mainClick does not close the panel itself: it posts this notification, which comes back here
    // and ends in closeScreen, as a post from elsewhere does.
    centre.addObserver(
        kMoveToMainMenuNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<PanelRegularViewController>(weak.lock()))
                self->closeScreen();
        },
        this);
}

// Moves the slider to the car's reported setting. Ids 22 to 30 map to positions 0 to 8 of the
// list, so id 25 reads u[3]; with no list, no id or an id outside that range the slider is left
// alone.
void PanelRegularViewController::applyDegrees()
{
    if (!degrees || !selectorId || *selectorId < 22 || *selectorId > 30)
        return;
    const size_t position = static_cast<size_t>(*selectorId - 22);
    // A list too short for the setting keeps the slider where it is.
    if (position >= degrees->u.size())
        return;
    slider->setValue(static_cast<double>(degrees->u[position]));
}

// Layout can happen more than once, so the texts written here are taken afresh from the data and
// the slider, and a later pass shows the current values.
void PanelRegularViewController::viewDidLayoutSubviews()
{
    StyleCarNameBar(*viewCarName);
    RoundCorners(*closeView, ui::kCornerMinXMaxY, 10);
    RoundCorners(*mainMenuView, ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY, 10);
    StyleDarkPanel(*viewWithSliderLabels);
    carName->setAdjustsFontSizeToFitWidth(true);
    carName->setText(data ? data->n() : "");
    percentLabel->setText(std::to_string(sliderInt()) + " %");
    setMoney();
}

// Reads the amount from the shared record on each call, so a notification is enough to refresh the
// label; without a record the label keeps its text.
void PanelRegularViewController::setMoney()
{
    if (data)
        moneyLabel->setText(GroupedMoney(data->m()));
}

// ---- 2. the slider and the actions ----

int64_t PanelRegularViewController::sliderInt() const { return static_cast<int64_t>(std::trunc(slider->value())); }

// The fraction is cut off, not rounded: at 47.9 the label shows 47 and the car gets 47. This is a
// preview only, and the paid setting in buys_ is not touched.
void PanelRegularViewController::sliderAction()
{
    const int64_t value = sliderInt();
    percentLabel->setText(std::to_string(value) + " %");
    sendTuningMessage(Detail{24, value}, guiId);
}

// Changes the recorded state together with the view, because showPaidSetting sets the button from
// stockShown and would otherwise bring it back after a refusal.
void PanelRegularViewController::didResetToStock()
{
    buys_.stockShown = false;
    viewWithStock->setHidden(true);
}

// Called by the purchase card once its message has been sent, before the server answers. The
// setting joins the awaited ones and the stock button appears early; stockShown is left as it was,
// so that a refusal can undo the button.
void PanelRegularViewController::didBuy()
{
    buys_.awaiting.push_back(buying_);
    viewWithStock->setHidden(false);
}

// AwaitedBuys matches the answer to the purchases queued by didBuy and is told whether the panel
// has closed; the screen is put back only when it returns true.
void PanelRegularViewController::didAnswerBuy(bool bought)
{
    if (buys_.answer(bought, closed_, className()))
        showPaidSetting();
}

// Puts the button, slider, label and car back to the recorded state. The preview is sent
// explicitly after the slider is moved, so it carries the restored value; if no paid setting is
// recorded, the slider's present one is used.
void PanelRegularViewController::showPaidSetting()
{
    viewWithStock->setHidden(!buys_.stockShown);
    const int64_t paid = buys_.paid.value_or(sliderInt());
    slider->setValue(static_cast<double>(paid));
    percentLabel->setText(std::to_string(sliderInt()) + " %");
    // The car first, then its look becomes what previews return to.
    sendTuningMessage(Detail{24, sliderInt()}, guiId);
    sendTuningMessage(T{19}, guiId);
}

// Opens the purchase card on a snapshot of the slider. The same value goes to the card and to
// buying_, so what didBuy queues is what the card sends. The fields are filled before the card's
// view is first asked for, and a missing selector goes out as 0.
void PanelRegularViewController::orangeClick()
{
    auto card = std::make_shared<PopUpViewController>();
    card->tuningType = TunningType::panel;
    card->selectorId = selectorId.value_or(0);
    card->percent = sliderInt();
    buying_ = card->percent;
    card->cost = std::to_string(price);
    card->delegateForColors = std::dynamic_pointer_cast<ColorsTuningProtocol>(shared_from_this());
    addChild(card);
    card->view().setFrame(view().frame());
    view().addSubview(card->viewRef());
    card->didMoveToParent(this);
}

void PanelRegularViewController::stockClick()
{
    ShowColoursStockCard(*this, std::dynamic_pointer_cast<ColorsTuningProtocol>(shared_from_this()), selectorId);
}

void PanelRegularViewController::reviewClick() { OpenReviewOver(*this, data.get()); }

// ---- 3. leaving ----

void PanelRegularViewController::mainClick() { ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification); }

void PanelRegularViewController::exitClick() { LeaveTuningDialog(guiId); }

// Reached from the back button and from the main menu notification; closed_ makes the second call
// do nothing.
void PanelRegularViewController::closeScreen()
{
    if (closed_)
        return;
    closed_ = true;
    // Keeps the panel alive to the end of this method, since returning to the opener may release
    // the last other reference to it.
    auto self = shared_from_this();
    ui::NotificationCenter::defaultCenter().removeObservers(this);
    ReturnToOpener(view(), guiId);
}

std::shared_ptr<PanelRegularViewController> ShowSliderPanel(ui::ViewController& chooser, int64_t selectorId,
                                                            std::shared_ptr<MainInfo> data,
                                                            std::optional<DegreesArrayTun> degrees,
                                                            const std::string& caption)
{
    auto panel = std::make_shared<PanelRegularViewController>(selectorId);
    // The record and the degrees must be in place before the panel is presented, because
    // viewDidLoad reads them for the slider, the price and the car's name.
    panel->degrees = std::move(degrees);
    panel->data = std::move(data);
    PresentOverChooser(chooser, panel, true);
    // Comes after presenting: titleSlider is an outlet and is null until the panel's view has been
    // loaded.
    panel->titleSlider->setText(caption);
    return panel;
}

}  // namespace tuning
