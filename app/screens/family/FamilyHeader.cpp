// 1. views  2. showing the record  3. the look  4. the buttons
#include "app/screens/family/FamilyHeader.h"

#include "app/screens/family/FamilyLook.h"
#include "app/shell/GamePost.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/PressAnimation.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ViewController.h"
#include "src/core/DebugLog.h"

namespace family {

using ui::Color;

// ---- 1. views ----

bool FamilyHeader::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // Called by the interface-file loader for each named outlet. The four tables cover the four
    // view types; the first that takes the name ends the search, and an unknown name returns
    // false.
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::View>*> panels[] = {
        {"viewWithNameFamily", &viewWithNameFamily}, {"viewWithMoney", &viewWithMoney}, {"viewWithMoney2", &viewWithMoney2}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"familyName", &familyName},
                                                                         {"moneyLabel", &moneyLabel},
                                                                         {"moneyLabel2", &moneyLabel2},
                                                                         {"counterAdsLabel", &counterAdsLabel}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"venki", &venki},
                                                                             {"adsCountImageView", &adsCountImageView}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {
        {"notificationButton", &notificationButton}, {"controlButton", &controlButton},
        {"trophyButton", &trophyButton},           {"addMoneyButton", &addMoneyButton},
        {"exitButton", &exitButton},               {"backButton", &backButton}};
    return ConnectNamedOutlet(name, one, panels) || ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, images) ||
           ConnectNamedOutlet(name, one, buttons);
}

void FamilyHeader::load(ui::View& container)
{
    // Passing this makes the header the receiver of the outlets, so its fields are filled during
    // the call. An empty result puts nothing in the container.
    auto objects = ui::InterfaceFile::load("FamilyHeaderView", this);
    if (!objects.empty()) {
        auto root = objects.front();
        // The first object is the header's root. It starts at the container's size, and the
        // flexible width and height make it follow later resizes.
        root->setFrame(container.bounds());
        root->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
        container.addSubview(root);
    }
    // Fills whatever is still null and reports whether anything was. The methods below dereference
    // these views unchecked, so load has to run before them.
    if (EnsureOutlets(viewWithNameFamily, viewWithMoney, viewWithMoney2, familyName, moneyLabel, moneyLabel2,
                    counterAdsLabel, venki, adsCountImageView, notificationButton, controlButton, trophyButton,
                    addMoneyButton, exitButton, backButton))
        DebugLog("[Error]: FamilyHeaderView: the interface file did not give every header view\n");
}

// ---- 2. showing the record ----

void FamilyHeader::showFamilyData(const MainFamilyModel& model)
{
    // Overwrites all the record's views on each call, so nothing from an earlier record remains.
    // The first money panel shows m, the second j.
    venki->setHidden(model.is == 0);
    familyName->setText(model.n);
    moneyLabel2->setText(std::to_string(model.j));
    moneyLabel->setText(std::to_string(model.m));
}

void FamilyHeader::updateAdsCounter(const MainFamilyModel& model)
{
    // With y at 3 the label reads 3 and the active picture shows. With y at 0 the label and its
    // image are hidden, and the old text stays unseen until a nonzero count replaces it.
    const bool any = model.y != 0;
    if (any)
        counterAdsLabel->setText(std::to_string(model.y));
    counterAdsLabel->setHidden(!any);
    adsCountImageView->setHidden(!any);
    // Put again only when it changes: this runs at every layout pass.
    const char* picture = any ? "notifications_btn_active" : "notifications_btn";
    // Going from 0 to 2 changes the picture, while 2 to 3 changes just the text. The second test
    // puts the picture again if the button no longer holds its picture view, whatever adsPicture_
    // remembers.
    if (adsPicture_ != picture || !notificationButton->viewWithName("buttonPicture")) {
        PutPicture(*notificationButton, picture);
        adsPicture_ = picture;
    }
}

// ---- 3. the look ----

void FamilyHeader::roundPanels()
{
    for (auto* v : {viewWithMoney.get(), viewWithMoney2.get()}) {
        v->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
        // The radius follows the height, so a panel 40 high gets 12. Before layout the height may
        // be zero and the corners square, so this has to run again once the bounds are known.
        v->layer().setCornerRadius(0.3 * v->bounds().height());
    }
    // The name panel is rounded at its bottom right corner alone, the money panels at both bottom
    // corners.
    viewWithNameFamily->layer().setMaskedCorners(ui::kCornerMaxXMaxY);
    viewWithNameFamily->layer().setCornerRadius(0.3 * viewWithNameFamily->bounds().height());
}

void FamilyHeader::layoutHeader()
{
    // Ties each panel to its own label and colour. The raw pointers are used within this call
    // only; the outlets keep the ownership.
    struct Panel {
        ui::View* panel;
        ui::Label* label;
        Color colour;
        double glowExtra;  // the glow's width past the label
    } panels[] = {{viewWithNameFamily.get(), familyName.get(), Color::white(), 15},
                  {viewWithMoney.get(), moneyLabel.get(), kSystemRed, 15},
                  {viewWithMoney2.get(), moneyLabel2.get(), kMoneyBlue, 0}};
    for (const Panel& p : panels)
        PanelLineAndGlow(*p.panel, *p.label, p.colour, p.glowExtra);
}

// The screen chooses the add-money, trophy and back pictures; control and exit look the same
// everywhere. The notification button is left out because its picture depends on the count and is
// put by updateAdsCounter.
void FamilyHeader::putPictures(const Pictures& pictures)
{
    PutPicture(*addMoneyButton, pictures.addMoney);
    PutPicture(*controlButton, "control_btn");
    PutPicture(*trophyButton, pictures.trophy);
    PutPicture(*exitButton, "exitFromFraction");
    ShowBackButton(*backButton, *viewWithMoney2, pictures.back);
}

// ---- 4. the buttons ----

void LeaveFamilyScreens()
{
    constexpr auto kFamily = GUIManager::GUIID::DIALOG_FAMILY_SYSTEM;
    // One message: a second tap before the router removes the screens sends nothing.
    if (GUIManager::shared().isClosing(kFamily))
        return;
    // The game is told first, then the interface is closed. Posting goes straight to the game, not
    // through a request gate, so a pending request cannot hold back the exit.
    PostJsonToGame(kFamily, T{8}.encode());
    GUIManager::shared().closeInterface(kFamily);
}

// Needs the buttons that load fills, and a screen already owned by a shared_ptr: otherwise
// weak_from_this is empty and every tap is ignored.
void FamilyHeader::wire(ui::ViewController& screen, std::shared_ptr<RequestGate> requests, Actions actions)
{
    // The buttons' actions hold the screen weakly, so they do not keep it alive after it is
    // closed.
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    // Runs the step after the press animation, while the screen lives.
    auto pressed = [weak](ui::Button& button, std::function<void()> step) {
        button.addAction(ui::kTouchUpInside, [weak, step](ui::Control& sender) {
            if (weak.expired())
                return;
            // The screen may go away during the animation, so it is checked a second time. The
            // locked pointer also keeps it alive until the step returns.
            PressThen(sender, [weak, step] {
                if (auto alive = weak.lock())
                    step();
            });
        });
    };
    // Makes a step that sends message t. Each step shares ownership of the gate, and without a
    // gate the tap sends nothing.
    auto ask = [requests](int64_t t) {
        return [requests, t] {
            if (requests)
                requests->send(GUIManager::GUIID::DIALOG_FAMILY_SYSTEM, T{t}.encode());
        };
    };
    pressed(*controlButton, ask(5));
    // A screen's own action replaces message 6; it is not run in addition to it.
    pressed(*notificationButton, actions.notification ? std::move(actions.notification) : ask(6));
    pressed(*trophyButton, ask(7));
    // Add-money and back have no default message: without an action from the screen no handler is
    // attached, and a tap does nothing.
    if (actions.addMoney)
        pressed(*addMoneyButton, std::move(actions.addMoney));
    if (actions.back)
        pressed(*backButton, std::move(actions.back));
    // Exit skips the press animation and acts at once. Repeated taps are stopped by the isClosing
    // test in LeaveFamilyScreens.
    exitButton->addAction(ui::kTouchUpInside, [weak](ui::Control&) {
        if (auto alive = weak.lock())
            LeaveFamilyScreens();
    });
}

}  // namespace family
