/*
 * Styles a pop-up whose views are supplied by name through setOutlet, and closes it when the
 * "close:" action arrives. The outlets have to be connected before viewDidLoad, which reads them
 * once for borders and corners; the gradient waits for viewDidAppear, since it copies the button's
 * bounds.
 */
#include "app/shell/ui/SettingsPopups.h"

#include "app/shell/ui/UIViewExtensions.h"
#include "src/core/DebugLog.h"

using namespace ui;

// ---- PopUpForSettings ----

PopUpForSettings::PopUpForSettings() { setNibName("PopUpForSettings"); }

void PopUpForSettings::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto panel = mainView.lock();
    auto apply = applyButton.lock();
    if (!panel || !apply) {
        // The interface file must connect both; without them the pop-up stays unstyled.
        DebugLog("[Error]: PopUpForSettings: interface file did not connect mainView and applyButton\n");
        return;
    }
    panel->layer().setBorderColor(Color::white(0.5, 1));
    panel->layer().setBorderWidth(2.0);
    panel->layer().setCornerRadius(12);
    apply->layer().setCornerRadius(12);
}

void PopUpForSettings::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // One more layer on every appearance, as the platform code does.
    auto apply = applyButton.lock();
    // The axis runs from x = 1 to x = 0, so the first colour lies at the right edge and the second
    // at the left. A missing button needs no check here: addGradientLayer returns at once for
    // null.
    addGradientLayer(apply.get(), {Color::rgb(255, 99, 24), Color::rgb(198, 0, 0)}, Point{1.0, 0.5}, Point{0.0, 0.5},
                     std::nullopt, GradientType::Axial);
}

void PopUpForSettings::close()
{
    if (auto v = viewIfLoaded())
        v->removeFromSuperview();
}

bool PopUpForSettings::setOutlet(const std::string& name, const std::vector<std::shared_ptr<View>>& views)
{
    if (views.empty())
        return false;
    if (name == "mainView") {
        mainView = views.front();
        return true;
    }
    if (name == "applyButton") {
        // A view that is not a Button leaves the outlet empty yet counts as handled; viewDidLoad
        // then logs the missing connection.
        applyButton = std::dynamic_pointer_cast<Button>(views.front());
        return true;
    }
    return false;
}

bool PopUpForSettings::performAction(const std::string& selector, Control&)
{
    if (selector == "close:") {
        close();
        return true;
    }
    return false;
}
