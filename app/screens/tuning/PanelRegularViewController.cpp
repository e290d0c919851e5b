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

PanelRegularViewController::~PanelRegularViewController()
{
    ui::NotificationCenter::defaultCenter().removeObservers(this);
}

bool PanelRegularViewController::setOutlet(const std::string& name,
                                           const std::vector<std::shared_ptr<ui::View>>& views)
{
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
            if (auto self = std::dynamic_pointer_cast<PanelRegularViewController>(weak.lock()))
                self->reviewClick();
        });
    else
        return false;
    return true;
}

void PanelRegularViewController::onTapOf(const std::shared_ptr<ui::View>& view,
                                         void (PanelRegularViewController::*action)(), bool pressed)
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    std::weak_ptr<ui::View> tapped = view;
    view->setUserInteractionEnabled(true);
    view->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak, tapped, action, pressed](ui::GestureRecognizer&) {
            auto run = [weak, action] {
                if (auto self = std::dynamic_pointer_cast<PanelRegularViewController>(weak.lock()))
                    (self.get()->*action)();
            };
            auto v = tapped.lock();
            if (pressed && v)
                PressReversedThen(*v, run);
            else
                run();
        }));
}

void PanelRegularViewController::viewDidLoad()
{
    if (EnsureOutlets(titleSlider, percentLabel, costLabel, moneyLabel, carName, slider, viewWithSliderLabels,
                      viewCarName, orangeView, viewWithStock, reView, closeView, mainMenuView, backView))
        DebugLog("[Error]: PanelRegularViewController: the interface file did not give every view\n");
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    slider->minimumTrackTintColor = Color::rgb(226, 49, 12);
    slider->maximumTrackTintColor = Color::rgb(255, 255, 255, 0.25);
    slider->addAction(ui::kValueChanged, [weak = weak_from_this()](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<PanelRegularViewController>(weak.lock()))
            self->sliderAction();
    });
    onTapOf(closeView, &PanelRegularViewController::exitClick, false);
    onTapOf(backView, &PanelRegularViewController::closeScreen, true);
    onTapOf(mainMenuView, &PanelRegularViewController::mainClick, true);
    onTapOf(orangeView, &PanelRegularViewController::orangeClick, true);
    onTapOf(viewWithStock, &PanelRegularViewController::stockClick, true);
    onTapOf(reView, &PanelRegularViewController::reviewClick, true);

    applyDegrees();
    percentLabel->setText(std::to_string(sliderInt()) + "%");
    price = selectorId ? Cost::shared().price(data ? data->j() : 0, *selectorId) : 0;
    costLabel->setText(std::to_string(price) + " ₽");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto& centre = ui::NotificationCenter::defaultCenter();
    centre.addObserver(
        kSetMoneyNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<PanelRegularViewController>(weak.lock()))
                self->setMoney();
        },
        this);
    carName->setText(data ? data->n() : "");
    setMoney();
    centre.addObserver(
        kMoveToMainMenuNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<PanelRegularViewController>(weak.lock()))
                self->closeScreen();
        },
        this);
}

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

void PanelRegularViewController::viewDidLayoutSubviews()
{
    StyleCarNameBar(*viewCarName);
    RoundCorners(*closeView, ui::kCornerMinXMaxY, 10);
    RoundCorners(*mainMenuView, ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY, 10);
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(viewWithSliderLabels->layer().sublayers()))
        if (l->name() == "sliderBlock")
            l->removeFromSuperlayer();
    auto block = std::make_shared<ui::GradientLayer>();
    block->setName("sliderBlock");
    block->setColors({Color::rgb(57, 57, 57, 0.8), Color::rgb(9, 10, 9, 0.67)});
    block->setLocations({0, 1});
    block->setStartPoint({0.5, 0});
    block->setEndPoint({0.5, 1});
    block->setFrame(viewWithSliderLabels->bounds());
    block->setZPosition(-1);
    viewWithSliderLabels->layer().insertSublayer(block, 0);
    viewWithSliderLabels->layer().setCornerRadius(10);
    viewWithSliderLabels->layer().setOpacity(0.55);
    carName->setAdjustsFontSizeToFitWidth(true);
    carName->setText(data ? data->n() : "");
    percentLabel->setText(std::to_string(sliderInt()) + " %");
    setMoney();
}

void PanelRegularViewController::setMoney()
{
    if (data)
        moneyLabel->setText(GroupedMoney(data->m()));
}

// ---- 2. the slider and the actions ----

int64_t PanelRegularViewController::sliderInt() const { return static_cast<int64_t>(std::trunc(slider->value())); }

void PanelRegularViewController::sliderAction()
{
    const int64_t value = sliderInt();
    percentLabel->setText(std::to_string(value) + " %");
    sendTuningMessage(Detail{24, value}, guiId);
}

void PanelRegularViewController::didResetToStock() { viewWithStock->setHidden(true); }

void PanelRegularViewController::didBuy() { viewWithStock->setHidden(false); }

void PanelRegularViewController::orangeClick()
{
    auto card = std::make_shared<PopUpViewController>();
    card->tuningType = TunningType::panel;
    card->selectorId = selectorId.value_or(0);
    card->percent = sliderInt();
    card->cost = std::to_string(price);
    card->delegateForColors = std::dynamic_pointer_cast<ColorsTuningProtocol>(shared_from_this());
    addChild(card);
    card->view().setFrame(view().frame());
    view().addSubview(card->viewRef());
    card->didMoveToParent(this);
}

void PanelRegularViewController::stockClick()
{
    auto card = std::make_shared<PopUpViewController2>();
    addChild(card);
    card->delegateForColors = std::dynamic_pointer_cast<ColorsTuningProtocol>(shared_from_this());
    card->tunningType = TunningType::colors;
    card->selectorID = selectorId;
    card->view().setFrame(view().frame());
    view().addSubview(card->viewRef());
    card->didMoveToParent(this);
}

void PanelRegularViewController::reviewClick() { OpenReviewOver(*this, data.get()); }

// ---- 3. leaving ----

void PanelRegularViewController::mainClick() { ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification); }

void PanelRegularViewController::exitClick() { LeaveTuningDialog(guiId); }

void PanelRegularViewController::closeScreen()
{
    if (closed_)
        return;
    closed_ = true;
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
    panel->degrees = std::move(degrees);
    panel->data = std::move(data);
    PresentOverChooser(chooser, panel, true);
    panel->titleSlider->setText(caption);
    return panel;
}

}  // namespace tuning
