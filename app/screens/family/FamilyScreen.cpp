/*
 * Gives the family screens their common life cycle. Loading fills the header and subscribes to the
 * notifications, each layout pass refreshes the ads counter, and appearing draws what depends on
 * the final sizes. The header's buttons and sendRequest use the same request gate, which is shared
 * between screens when the constructor is handed one. Notifications carry new values and the way
 * back between open screens, so the screens need no pointers to each other.
 */
#include "app/screens/family/FamilyScreen.h"

#include "app/screens/family/TokenStoreFamilyViewController.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/ChildScreens.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

namespace family {

std::shared_ptr<RequestGate> MakeFamilyRequests() { return std::make_shared<RequestGate>(FamilyAnswerKey); }

std::optional<int64_t> NotificationValue(const ui::Notification& n)
{
    // Posters may store the number as either type and the lookup names one type at a time, so both
    // are tried; the int is widened.
    if (const auto* v = n.get<int64_t>("value"))
        return *v;
    if (const auto* v = n.get<int>("value"))
        return *v;
    return std::nullopt;
}

// Without a gate the screen starts its own, as the first screen of an opening does; a sub-screen
// has to be given the opener's, or its requests would wait in a gate of their own.
FamilyScreen::FamilyScreen(std::optional<MainFamilyModel> model, std::shared_ptr<RequestGate> requests)
    : mainModel(std::move(model)), requests_(requests ? std::move(requests) : MakeFamilyRequests())
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_FAMILY_SYSTEM;
}

// Matches the `this` given as owner in observe, so all of the screen's observers go at once.
FamilyScreen::~FamilyScreen() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

bool FamilyScreen::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // False tells the loader the outlet was not taken. An empty list counts as not taken, which
    // leaves headerView null for loadHeader to replace.
    if (name != "headerView" || views.empty())
        return false;
    headerView = views.front();
    return true;
}

void FamilyScreen::observe(const char* name, std::function<void(FamilyScreen&, const ui::Notification&)> handler)
{
    // The screen must already be held by a shared_ptr: in a constructor this pointer would be
    // empty and the handler would never run. Being weak, it lets the notification centre hold the
    // handler without keeping the screen alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::NotificationCenter::defaultCenter().addObserver(
        name, nullptr,
        [weak, handler = std::move(handler)](const ui::Notification& n) {
            // Held for the call: the handler may take this screen away.
            if (auto self = std::dynamic_pointer_cast<FamilyScreen>(weak.lock()))
                handler(*self, n);
        },
        this);
}

void FamilyScreen::loadHeader()
{
    if (!headerView) {
        DebugLog("[Error]: %s: the interface file gave no header view\n", className());
        headerView = ui::make<ui::View>();
    }
    header.load(*headerView);
    FamilyHeader::Actions actions;
    actions.addMoney = [this] { addMoney(); };
    // Posted rather than closing directly, so each screen that observes the notification runs its
    // own closeScreen.
    actions.back = [] { ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification); };
    // An empty function still counts as set, so the button does nothing in place of sending its
    // request.
    if (!notificationAsksForAdverts())
        actions.notification = [] {};
    header.wire(*this, requests_, std::move(actions));
}

void FamilyScreen::viewDidLoad()
{
    loadHeader();
    if (mainModel)
        header.showFamilyData(*mainModel);
    observe(kNewAdsNotification, [](FamilyScreen& s, const ui::Notification& n) {
        auto v = NotificationValue(n);
        if (!v || !s.mainModel)
            return;
        // Stored in the record as well as shown, because viewDidLayoutSubviews draws the counter
        // from the record and would otherwise bring the old count back.
        s.mainModel->y = *v;
        s.header.updateAdsCounter(*s.mainModel);
    });
    observe(kNewTokensNotification, [](FamilyScreen& s, const ui::Notification& n) {
        if (auto v = NotificationValue(n))
            s.header.moneyLabel->setText(std::to_string(*v));
    });
    observe(kMoveToMainMenuNotification, [](FamilyScreen& s, const ui::Notification&) { s.closeScreen(); });
}

void FamilyScreen::viewDidLayoutSubviews()
{
    if (mainModel)
        header.updateAdsCounter(*mainModel);
}

void FamilyScreen::viewDidAppear(bool)
{
    // Pictures come first because placing them may narrow the panels; the corners, lines and glows
    // are then measured on the final sizes.
    header.putPictures(headerPictures());
    header.roundPanels();
    header.layoutHeader();
}

void FamilyScreen::closeScreen() { CloseChildScreen(*this); }

bool FamilyScreen::sendRequest(const std::string& json)
{
    return requests_->send(GUIManager::GUIID::DIALOG_FAMILY_SYSTEM, json);
}

void FamilyScreen::closeFamilyScreens(const std::string& json)
{
    // A repeated word from the server returns here, before its message could be sent back a second
    // time.
    if (GUIManager::shared().isClosing(guiId))
        return;
    // The server asks for its own message back before the family screens close.
    PostJsonToGame(guiId, json);
    GUIManager::shared().closeInterface(guiId);
}

void FamilyScreen::addMoney() { ShowChildScreen(*this, std::make_shared<TokenStoreFamilyViewController>(), false); }

}  // namespace family
