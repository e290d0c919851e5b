// 1. creation and views  2. the tiles  3. the server's messages  4. the adverts' counters
// 5. sub-screens
#include "app/screens/family/MainScreenFamilyViewController.h"

#include <algorithm>
#include <limits>

#include "app/screens/family/FamilyLook.h"
#include "app/screens/family/FamilySubScreens.h"
#include "app/screens/family/MenuFamilyViewController.h"
#include "app/screens/family/TokenStoreFamilyViewController.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/ui/ChildScreens.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/PressAnimation.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

using family::MainFamilyModel;
using family::Peek;

// ---- 1. creation and views ----

MainScreenFamilyViewController::MainScreenFamilyViewController(const std::string& json)
    : FamilyScreen(MainFamilyModel::decode(json), nullptr)
{
    setNibName("MainScreenFamilyViewController");
    if (!mainModel)
        DebugLog("[Family] the opening holds no family record: the screen can only be left\n");
}

// The five tiles are tried first and the base class gets the names they do not match, so true
// means that one of the two took the outlet. The first view of the list is the one a tile takes.
bool MainScreenFamilyViewController::setOutlet(const std::string& name,
                                               const std::vector<std::shared_ptr<ui::View>>& views)
{
    // Must stay ahead of views.front(), which is undefined on an empty vector.
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> tiles[] = {{"storeImage", &storeImage},
                                                                            {"podiumImage", &podiumImage},
                                                                            {"upgradeImage", &upgradeImage},
                                                                            {"carImage", &carImage},
                                                                            {"infoImage", &infoImage}};
    return ConnectNamedOutlet(name, views.front(), tiles) || FamilyScreen::setOutlet(name, views);
}

void MainScreenFamilyViewController::viewDidLoad()
{
    // Comes before the branch without a record, which reaches into the header's buttons.
    loadHeader();
    // A missing tile is logged and loading goes on. The code below dereferences all five tiles
    // without a check, so it counts on EnsureOutlets leaving none of them null.
    if (EnsureOutlets(storeImage, podiumImage, upgradeImage, carImage, infoImage))
        DebugLog("[Error]: MainScreenFamilyViewController: the interface file did not give every tile\n");
    // A tile's pictogram takes the room above its captions, whatever its image's own size:
    // the captions keep theirs.
    for (ui::ImageView* tile : {storeImage.get(), podiumImage.get(), upgradeImage.get(), carImage.get(), infoImage.get()})
        for (const auto& sub : tile->subviews())
            if (auto* pictogram = dynamic_cast<ui::ImageView*>(sub.get()))
                for (ui::LayoutAxis axis : {ui::LayoutAxis::Horizontal, ui::LayoutAxis::Vertical}) {
                    // Low hugging lets the picture stretch past its own size and low compression
                    // resistance lets it shrink below it; with just one of them, a small or a
                    // large image would still push the captions.
                    pictogram->setContentHuggingPriority(1, axis);
                    pictogram->setContentCompressionResistancePriority(1, axis);
                }
    // Registered before the check of the record, so that a screen without one still answers this
    // notification.
    observe(family::kMoveToMainMenuNotification, [](FamilyScreen& s, const ui::Notification&) { s.closeScreen(); });
    // Without a record no tile gets a recogniser. That keeps taps away from storeClick and
    // infoClick, which dereference mainModel unchecked.
    if (!mainModel) {
        for (auto* b : {header.notificationButton.get(), header.controlButton.get(), header.trophyButton.get(),
                        header.addMoneyButton.get()})
            b->setEnabled(false);
        return;
    }
    // Made once: a recogniser added at every appearance would make one tap act twice.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // One helper serves all five tiles, with the action passed as a member pointer. The recogniser
    // holds the screen weakly: the screen owns the tile and the tile its recogniser, so a strong
    // pointer would close a cycle and keep the screen alive.
    auto onTap = [weak](ui::View& tile, void (MainScreenFamilyViewController::*click)()) {
        tile.setUserInteractionEnabled(true);
        tile.addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, click](ui::GestureRecognizer& g) {
            if (!g.view() || weak.expired())
                return;
            // The click is handed over as a callback, so the screen is locked again when it runs.
            // The locked pointer then keeps the screen alive until the click returns.
            PressThen(*g.view(), [weak, click] {
                if (auto self = std::dynamic_pointer_cast<MainScreenFamilyViewController>(weak.lock()))
                    (self.get()->*click)();
            });
        }));
    };
    onTap(*infoImage, &MainScreenFamilyViewController::infoClick);
    onTap(*carImage, &MainScreenFamilyViewController::carClick);
    onTap(*upgradeImage, &MainScreenFamilyViewController::upgradeClick);
    onTap(*storeImage, &MainScreenFamilyViewController::storeClick);
    onTap(*podiumImage, &MainScreenFamilyViewController::ratingClick);
}

void MainScreenFamilyViewController::viewDidLayoutSubviews()
{
    // Both header calls below dereference the record. With one, every layout pass writes the
    // header afresh from mainModel, so a change to the model is picked up here too.
    if (!mainModel)
        return;
    header.updateAdsCounter(*mainModel);
    header.showFamilyData(*mainModel);
}

void MainScreenFamilyViewController::viewDidAppear(bool animated)
{
    if (auto colour = UIColor::fromHex("1F2024"))
        view().setBackgroundColor(*colour);
    FamilyScreen::viewDidAppear(animated);
}

void MainScreenFamilyViewController::closeScreen()
{
    // An empty slot changes what later messages do: the next "t" 2 makes a new car park, an advert
    // message makes a new adverts screen, and a "t" 5 without "am" is dropped until a new menu
    // opens.
    menuVC.reset();
    adsScreen.reset();
    autoPark.reset();
}

void MainScreenFamilyViewController::embedChildScreen(const std::shared_ptr<ui::ViewController>& child)
{
    // The last argument hides this screen's own views beneath the child; the callers that pass
    // false leave them in place.
    ShowChildScreen(*this, child, true);
}

// ---- 2. the tiles ----

void MainScreenFamilyViewController::ratingClick() { sendRequest(T{7}.encode()); }
// Nothing opens on the tap itself: the car park appears when receiveJSON gets a message with "t"
// 2. The upgrade and rating tiles work the same way with 4 and 7.
void MainScreenFamilyViewController::carClick() { sendRequest(T{2}.encode()); }
void MainScreenFamilyViewController::upgradeClick() { sendRequest(T{4}.encode()); }

void MainScreenFamilyViewController::storeClick()
{
    // Opened at once, without a request. No member keeps the store, so each tap makes a new one,
    // and a null result leaves the screen as it was.
    if (auto store = family::MakeFamilySubScreen("StoreViewController", {*mainModel, requests(), {}}))
        embedChildScreen(store);
}

void MainScreenFamilyViewController::infoClick()
{
    auto tasks = family::MakeFamilySubScreen("FamilyTaskViewController", {*mainModel, requests(), {}});
    if (!tasks)
        return;
    // Stored after the null check, so a failed creation does not wipe the reference to an earlier
    // tasks screen.
    tasksScreen = tasks;
    ShowChildScreen(*this, tasks, false);
}

void MainScreenFamilyViewController::addMoney()
{
    // Kept in a member because the price comes later: receiveJSON passes the "m" of a "t" 9
    // message to this screen's label. Another call replaces the pointer, so the price goes to the
    // newest store.
    tokenStore = std::make_shared<TokenStoreFamilyViewController>();
    ShowChildScreen(*this, tokenStore, false);
}

// ---- 3. the server's messages ----

void MainScreenFamilyViewController::setTokenBalance(int64_t value)
{
    // Refused before anything changes, so the label, the model and the listeners keep agreeing on
    // the last good balance. Zero is a valid balance.
    if (value < 0) {
        DebugLog("[Family] a token balance of %lld: not shown\n", static_cast<long long>(value));
        return;
    }
    header.moneyLabel->setText(std::to_string(value));
    // Sub-screens are made from mainModel, so later ones start with this balance. The label and
    // the notification do not need a record.
    if (mainModel)
        mainModel->m = value;
    ui::NotificationCenter::defaultCenter().post(family::kNewTokensNotification, nullptr, {{"value", value}});
}

void MainScreenFamilyViewController::receiveJSON(const std::string& json)
{
    std::string error;
    auto parsed = codable::Object::tryParse(json, &error);
    if (!parsed) {
        DebugLog("[Family] a message that is not a JSON object: %s\n", error.c_str());
        return;
    }
    // The size only: messages can carry players' names.
    DebugLog("[Family] a message of %zu bytes\n", json.size());
    auto t = T::decode(json);
    if (!t) {
        DebugLog("[Family] a message without an integer \"t\": ignored\n");
        return;
    }
    // Reached once the message has parsed and has a number, and placed before the switch, so a
    // request is settled even when a case breaks off early or no case matches. A malformed message
    // returns above and settles nothing.
    requests()->answered(json);
    const codable::Object& o = *parsed;
    switch (t->t) {
    case 2:
        // The car park is made by the first such message and fed by the later ones. If it cannot
        // be made the slot stays null, the cast below gives null too, and the message is dropped.
        if (!autoPark && mainModel)
            if ((autoPark = family::MakeFamilySubScreen("AutoParkFamilyViewController", {*mainModel, requests(), {}})))
                ShowChildScreen(*this, autoPark, false);
        if (auto* park = dynamic_cast<GUIInterface*>(autoPark.get()))
            park->receiveJSON(json);
        break;
    case 3:
        // Peek gives an optional, and an empty one does not equal 1, so a message without "s"
        // changes nothing.
        if (Peek<int64_t>(o, "s") == 1)
            if (auto na = Peek<int64_t>(o, "na"))
                setTokenBalance(*na);
        break;
    case 4:
        // A list in "y" brings a fresh upgrade screen; an integer "s" is a result for the screen
        // already in the slot. The two tests are independent, so a message with both fills the new
        // screen and then applies the result to it.
        if (Peek<std::vector<int64_t>>(o, "y"))
            if (auto upgrade = replaceOnTop(upgradeScreen, "UpgradeFamilyViewController"))
                if (auto* screen = dynamic_cast<GUIInterface*>(upgrade.get()))
                    screen->receiveJSON(json);
        if (Peek<int64_t>(o, "s"))
            if (auto* upgrade = dynamic_cast<family::FamilyUpgradeScreen*>(upgradeScreen.get()))
                if (const auto taken = upgrade->applyUpgradeResult(json); taken && mainModel) {
                    // The screens made from here on read the money left too.
                    mainModel->j = family::FamilyMoneyLess(mainModel->j, *taken);
                    header.showFamilyData(*mainModel);
                }
        break;
    case 5:
        // "am" marks the summary that opens a menu. Any other "t" 5 message belongs to a page of
        // the menu already open, and is dropped when there is none.
        if (Peek<int64_t>(o, "am")) {
            if (!mainModel)
                break;
            // The old menu is closed while menuVC still points to it; the assignment below would
            // lose the reference.
            if (menuVC)
                CloseChildScreen(*menuVC);
            menuVC = std::make_shared<MenuFamilyViewController>(*mainModel, requests());
            embedChildScreen(menuVC);
            menuVC->updateCaseModel(json);
        } else if (menuVC) {
            menuVC->receiveJSON(json);
        }
        break;
    case 6:
        onAdverts(o, json);
        break;
    case 7:
        if (auto rating = replaceOnTop(ratingScreen, "RatingFamilyViewController"))
            if (auto* screen = dynamic_cast<GUIInterface*>(rating.get()))
                screen->receiveJSON(json);
        break;
    case 9:
        // Two kinds of message share this number. {"t":9,"r":1,"m":500} sets the balance to 500,
        // while {"t":9,"m":500} shows 500 as the price in the token store. Any other integer "r"
        // ends the case with nothing changed.
        if (o.has("r")) {
            auto r = Peek<int64_t>(o, "r");
            if (r == 1)
                if (auto m = Peek<int64_t>(o, "m"))
                    setTokenBalance(*m);
            if (r)
                break;
        }
        if (tokenStore)
            if (auto m = Peek<int64_t>(o, "m")) {
                if (*m < 0)
                    DebugLog("[Family] a token price of %lld: not shown\n", static_cast<long long>(*m));
                else
                    tokenStore->updatePriceLabel(*m);
            }
        break;
    case 10:
        if (auto exit = family::ExitFamilyModel::decode(json); exit && exit->s == 1)
            closeFamilyScreens(json);
        break;
    default:
        break;
    }
}

// ---- 4. the adverts' counters ----

void MainScreenFamilyViewController::postAdsValue()
{
    // Needs a record, which onAdverts checks first. Callers change the counter before calling, so
    // the header and the listeners get the new value.
    header.updateAdsCounter(*mainModel);
    ui::NotificationCenter::defaultCenter().post(family::kNewAdsNotification, nullptr, {{"value", mainModel->y}});
}

void MainScreenFamilyViewController::onAdverts(const codable::Object& o, const std::string& json)
{
    if (!mainModel)
        return;
    // Looked up at each use, not stored once, because replaceOnTop below can put another screen in
    // adsScreen.
    auto ads = [this] { return dynamic_cast<family::FamilyAdvertsScreen*>(adsScreen.get()); };
    if (!adsScreen)
        replaceOnTop(adsScreen, "AdsFamilyViewController");
    // The type of "x" tells the messages apart: a list here, together with the texts in "m", is
    // the full set of adverts, while the integer -1 further down takes one away.
    if (Peek<std::vector<std::string>>(o, "m") && Peek<std::vector<int64_t>>(o, "x")) {
        // Set before replaceOnTop, which makes the new screen from mainModel, so that it starts
        // with a zero counter.
        mainModel->y = 0;
        header.counterAdsLabel->setText("0");
        header.counterAdsLabel->setHidden(true);
        header.adsCountImageView->setHidden(true);
        if (replaceOnTop(adsScreen, "AdsFamilyViewController")) {
            if (auto* a = ads())
                a->receiveAdverts(json);
            // The adverts screen has a header of its own, which the changes to this screen's
            // header do not reach.
            if (auto* screen = dynamic_cast<family::FamilyScreen*>(adsScreen.get()))
                screen->header.updateAdsCounter(*mainModel);
        }
        // int64_t is spelled out so that the value has the same type as in postAdsValue; a bare 0
        // would be an int.
        ui::NotificationCenter::defaultCenter().post(family::kNewAdsNotification, nullptr, {{"value", int64_t{0}}});
    }
    if (Peek<std::string>(o, "n")) {
        if (auto* a = ads())
            a->receiveAdvertChange(json);
        // Stops at the largest value, since overflow of a signed integer is undefined.
        if (mainModel->y < std::numeric_limits<int64_t>::max())
            ++mainModel->y;
        postAdsValue();
    }
    if (Peek<int64_t>(o, "x") == -1) {
        if (auto* a = ads())
            a->removeChosenAdvert();
        // Held at zero: 3 becomes 2, but 0 stays 0 instead of turning into -1.
        mainModel->y = std::max<int64_t>(0, mainModel->y - 1);
        postAdsValue();
    }
}

// ---- 5. sub-screens ----

std::shared_ptr<ui::ViewController> MainScreenFamilyViewController::replaceOnTop(
    std::shared_ptr<ui::ViewController>& slot, const char* className)
{
    if (!mainModel)
        return nullptr;
    // Made before the old screen is touched, so a failure leaves both the slot and the screen on
    // show as they were.
    auto made = family::MakeFamilySubScreen(className, {*mainModel, requests(), {}});
    if (!made)
        return nullptr;
    // The screen it replaces lay beneath it, unseen: it goes, so that repeated answers do
    // not pile up screens.
    if (slot && slot->parent() == this) {
        // viewIfLoaded avoids loading a view just to take it away.
        if (auto v = slot->viewIfLoaded())
            v->removeFromSuperview();
        slot->removeFromParent();
    }
    // The slot is the caller's own member, taken by reference, so this also lets go of the
    // replaced screen.
    slot = made;
    ShowChildScreen(*this, made, false);
    return made;
}
