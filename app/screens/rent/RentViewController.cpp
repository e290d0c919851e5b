/*
 * Turns four tap areas over the game world into messages. setOutlet receives the views by name,
 * keeps weak references and attaches the taps; viewDidLoad clears the backgrounds, and
 * viewDidAppear styles the buttons, when their sizes are known. The rent and step taps differ only
 * in the number they post and leave the screen open. The exit tap posts its record and then asks
 * the router to close the screen.
 */
#include "app/screens/rent/RentViewController.h"

#include "app/screens/inventory/RecordDecode.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Layer.h"

using ui::Color;

namespace rent {

std::string RentExitModel::encode() const { return codable::Writer().set("t", t).set("e", e).str(); }

std::optional<RentExitModel> RentExitModel::decode(const std::string& json)
{
    return inventory::DecodeRecord<RentExitModel>(json, "[Rent]", "RentExitModel",
                                                   [](const codable::Object& o, RentExitModel& r) {
                                                       o.get("t", r.t);
                                                       o.get("e", r.e);
                                                   });
}

}  // namespace rent

namespace {
void attachTap(ui::View& view, std::function<void()> action)
{
    // A view with interaction off gets no touches, so the recognizer would never fire.
    view.setUserInteractionEnabled(true);
    view.addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([action = std::move(action)](ui::GestureRecognizer&) { action(); }));
}
}  // namespace

RentViewController::RentViewController()
{
    // Touches elsewhere on the screen still reach the game.
    dismissTouches = false;
    // The taps' messages, the closing check and the close request all use this id.
    guiId = GUIManager::GUIID::DIALOG_RENT;
    setNibName("RentViewController");
}

bool RentViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // With no views v is null: the slot is emptied and no tap attached, yet a known name still
    // returns true.
    const std::shared_ptr<ui::View> v = views.empty() ? nullptr : views.front();
    struct Area {
        const char* name;
        std::weak_ptr<ui::View>* slot;
        void (RentViewController::*action)();
    };
    const Area areas[] = {{"exitView", &exitView, &RentViewController::exitClicked},
                          {"rendView", &rendView, &RentViewController::rendClicked},
                          {"leftView", &leftView, &RentViewController::leftClicked},
                          {"rightView", &rightView, &RentViewController::rightClicked}};
    for (const Area& a : areas) {
        if (name != a.name)
            continue;
        *a.slot = v;
        // The member pointer is copied into the lambda because the table it comes from is gone
        // once setOutlet returns.
        if (v)
            attachTap(*v, [this, action = a.action] { (this->*action)(); });
        return true;
    }
    if (name == "viewWithAllButtons") {
        viewWithAllButtons = v;
        return true;
    }
    return false;
}

void RentViewController::viewDidLoad()
{
    if (auto all = viewWithAllButtons.lock())
        all->setBackgroundColor(Color::clear());
    view().setBackgroundColor(Color::clear());
}

void RentViewController::viewDidAppear(bool) { styleButtons(); }

void RentViewController::styleButtons()
{
    const std::vector<Color> gradient{Color{0.808, 0.055, 0.012, 1}, Color{0.969, 0.333, 0.078, 1}};
    // The gradient runs left to right at mid-height. The temporary from lock() keeps the view
    // alive until the call ends.
    for (const std::weak_ptr<ui::View>& area : {leftView, rightView, rendView})
        addGradientLayer(area.lock().get(), gradient, ui::Point{0, 0.5}, ui::Point{1, 0.5}, std::nullopt,
                         ui::GradientType::Axial);
    // Half the width as radius makes a square view a circle, 60 wide giving 30. This reads the
    // bounds, so it must run after layout.
    for (const std::weak_ptr<ui::View>& step : {leftView, rightView})
        if (auto v = step.lock())
            v->layer().setCornerRadius(v->bounds().width() / 2);
    if (auto v = rendView.lock())
        v->layer().setCornerRadius(8);
    if (auto v = exitView.lock()) {
        v->layer().setCornerRadius(9);
        v->layer().setBorderColor(Color::rgb(226, 49, 12));
        v->layer().setBorderWidth(1);
        v->setBackgroundColor(Color{0, 0, 0, 0.7});
    }
}

void RentViewController::rendClicked() { PostJsonToGame(guiId, T{1}.encode()); }
void RentViewController::leftClicked() { PostJsonToGame(guiId, T{2}.encode()); }
void RentViewController::rightClicked() { PostJsonToGame(guiId, T{3}.encode()); }

void RentViewController::exitClicked()
{
    // One exit: a second tap before the router removes the screen sends nothing.
    if (GUIManager::shared().isClosing(guiId))
        return;
    // A default record is the whole exit message; it is posted before the close is requested.
    PostJsonToGame(guiId, rent::RentExitModel{}.encode());
    GUIManager::shared().closeInterface(guiId);
}

void RegisterRentScreens()
{
    GUIManager::registerScreen("RentViewController", [](const std::string&, const GUIManager::ScreenChoice&) {
        return std::make_shared<RentViewController>();
    });
}
