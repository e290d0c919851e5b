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

// ---- Action8 / Action6 ----

namespace {
template <class T>
std::vector<std::shared_ptr<T>> castAll(const std::vector<std::shared_ptr<View>>& views)
{
    std::vector<std::shared_ptr<T>> out;
    for (auto& v : views)
        if (auto t = std::dynamic_pointer_cast<T>(v))
            out.push_back(t);
    return out;
}
}  // namespace

void Action8::setActionsIcons(std::optional<std::vector<std::shared_ptr<ImageView>>> v)
{
    actionsIcons_ = v;
    actionsIcons1 = std::move(v);
}
void Action8::setActionsNames(std::optional<std::vector<std::shared_ptr<Label>>> v)
{
    actionsNames_ = v;
    actionsNames1 = std::move(v);
}
void Action8::setCancelButton(std::shared_ptr<View> v)
{
    cancelButton_ = v;
    cancelButton1 = std::move(v);
}
void Action8::setActions(std::optional<std::vector<std::shared_ptr<View>>> v)
{
    actions_ = v;
    actions1 = std::move(v);
}
void Action8::setActionsBorders(std::optional<std::vector<std::shared_ptr<View>>> v)
{
    borders_ = v;
    actionsBorders1 = std::move(v);
}

bool Action8::setOutlet(const std::string& name, const std::vector<std::shared_ptr<View>>& views)
{
    if (name == "actionsIcons")
        setActionsIcons(castAll<ImageView>(views));
    else if (name == "actionsNames")
        setActionsNames(castAll<Label>(views));
    else if (name == "cancelButton")
        setCancelButton(views.empty() ? nullptr : views.front());
    else if (name == "actions")
        setActions(views);
    else if (name == "actionsBorders")
        setActionsBorders(views);
    else
        return false;
    return true;
}

void Action6::setActionsIcons(std::optional<std::vector<std::shared_ptr<ImageView>>> v)
{
    actionsIcons_ = v;
    actionsIcons1 = std::move(v);
}
void Action6::setActionsNames(std::optional<std::vector<std::shared_ptr<Label>>> v)
{
    actionsNames_ = v;
    actionsNames1 = std::move(v);
}
void Action6::setCancelButton(std::shared_ptr<View> v)
{
    cancelButton_ = v;
    cancelButton1 = std::move(v);
}
void Action6::setActions(std::optional<std::vector<std::shared_ptr<View>>> v)
{
    actions_ = v;
    actions1 = std::move(v);
}
void Action6::setActionBorders(std::vector<std::shared_ptr<View>> v)
{
    borders_ = v;
    actionsBorders1 = std::move(v);
}

bool Action6::setOutlet(const std::string& name, const std::vector<std::shared_ptr<View>>& views)
{
    if (name == "actionsIcons")
        setActionsIcons(castAll<ImageView>(views));
    else if (name == "actionsNames")
        setActionsNames(castAll<Label>(views));
    else if (name == "cancelButton")
        setCancelButton(views.empty() ? nullptr : views.front());
    else if (name == "actions")
        setActions(views);
    else if (name == "actionBorders")
        setActionBorders(views);
    else
        return false;
    return true;
}
