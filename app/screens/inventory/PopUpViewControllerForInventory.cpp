/*
 * Shows a confirmation over the inventory and acts on the answer. The interface file's views
 * arrive by name through setOutlet, and viewDidLoad then puts tap handlers on the ones it needs.
 * Cancelling goes straight to closeAction; confirming plays a press animation, tells the delegate,
 * then takes the same closing path. Both gradients are rebuilt whenever the view appears or is
 * laid out inside a window.
 */
#include "app/screens/inventory/PopUpViewControllerForInventory.h"

#include "app/screens/inventory/InventoryCells.h"
#include "app/screens/inventory/InventoryViewController.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
void PopUpGradient(ui::View& v, ui::Point from, ui::Point to)
{
    // Walks a copy of the list, because removing a layer changes the original. Dropping the old
    // gradient first keeps repeated layouts from stacking one on another.
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(v.layer().sublayers()))
        if (l->name() == "popUpGradient")
            l->removeFromSuperlayer();
    auto g = std::make_shared<ui::GradientLayer>();
    g->setName("popUpGradient");
    g->setColors({inventory::Orange(), inventory::DarkRed()});
    g->setStartPoint(from);
    g->setEndPoint(to);
    g->setFrame(v.bounds());
    // Index 0 puts the gradient beneath the control's other sublayers.
    v.layer().insertSublayer(g, 0);
}
}  // namespace

PopUpViewControllerForInventory::PopUpViewControllerForInventory() { setNibName("PopUpViewControllerForInventory"); }

// False means the name is unknown or came without views. A closeButton that is no ui::Button is
// left null.
bool PopUpViewControllerForInventory::setOutlet(const std::string& name,
                                                const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    if (name == "popUpView")
        popUpView = views.front();
    else if (name == "closeButton")
        closeButton = std::dynamic_pointer_cast<ui::Button>(views.front());
    else if (name == "backButton")
        backButton = views.front();
    else if (name == "applyButton")
        applyButton = views.front();
    else
        return false;
    return true;
}

bool PopUpViewControllerForInventory::performAction(const std::string& selector, ui::Control&)
{
    if (selector != "closeAction:")
        return false;
    closeAction();
    return true;
}

void PopUpViewControllerForInventory::viewDidLayoutSubviews()
{
    // Added as a plain subview, so the gradients follow the laid-out controls here.
    if (view().window())
        viewDidAppear(false);
}

void PopUpViewControllerForInventory::viewDidLoad()
{
    if (!popUpView || !applyButton || !backButton) {
        // Without its file the pop-up is an empty veil; a tap anywhere closes it.
        DebugLog("[Error]: PopUpViewControllerForInventory: interface file did not connect its controls\n");
        view().addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](auto&) { closeAction(); }));
        return;
    }
    popUpView->layer().setShadowColor(inventory::DarkRed());
    // With no offset the shadow spreads evenly on every side, as a glow.
    popUpView->layer().setShadowOffset({0, 0});
    popUpView->layer().setShadowRadius(40);
    popUpView->layer().setShadowOpacity(1);
    applyButton->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](auto&) { deleteAction(); }));
    backButton->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](auto&) { closeAction(); }));
}

void PopUpViewControllerForInventory::viewDidAppear(bool)
{
    if (!applyButton || !backButton)
        return;
    // The two run in mirror image: orange starts at the left edge here and at the right edge on
    // the cancel control.
    PopUpGradient(*applyButton, {0, 0.5}, {1, 0.5});
    PopUpGradient(*backButton, {1, 0.5}, {0, 0.5});
}

void PopUpViewControllerForInventory::closeAction()
{
    // Keep this controller alive until the view work is done.
    auto self = shared_from_this();
    view().removeFromSuperview();
    removeFromParent();
}

void PopUpViewControllerForInventory::deleteAction()
{
    if (confirming_ || !applyButton)
        return;
    // Stays set, so further taps during the press cannot ask for a second deletion.
    confirming_ = true;
    auto self = shared_from_this();
    ui::AnimationOptions press;
    press.autoreverse = true;
    ui::View* control = applyButton.get();
    ui::View::animate(
        0.1, 0, press, [control] { control->setTransform(ui::AffineTransform::scale(0.9, 0.9)); },
        [this, self, control](bool) {
            control->setTransform(ui::AffineTransform::identity());
            // If the inventory is already gone nothing is asked for, but the pop-up still closes.
            if (auto d = delegate.lock())
                d->sendDeleteRequest();
            closeAction();
        });
}
