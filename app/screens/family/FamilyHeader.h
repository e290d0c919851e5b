#pragma once
// The header every family screen but the token purchase carries: the family's name, the
// two money panels, the ads counter on the notification button and the control, trophy,
// add-money, exit and (on sub-screens) back buttons. Its views come from the interface
// file "FamilyHeaderView", loaded into the screen's `headerView`; the outlet names are the
// same on every screen. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/family/FamilyMessages.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"

class RequestGate;
namespace ui {
class ViewController;
}

namespace family {

class FamilyHeader : public ui::OutletTarget {
public:
    std::shared_ptr<ui::View> viewWithNameFamily, viewWithMoney, viewWithMoney2;
    std::shared_ptr<ui::Label> familyName, moneyLabel, moneyLabel2, counterAdsLabel;
    std::shared_ptr<ui::ImageView> venki, adsCountImageView;
    std::shared_ptr<ui::Button> notificationButton, controlButton, trophyButton, addMoneyButton, exitButton,
        backButton;

    // Fills the container with the header's views; outlets the file does not give become
    // detached stand-ins (one log line), so a broken file still gives a working screen.
    void load(ui::View& container);
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    // The family's name, the wreath and both amounts, as plain decimal digits.
    void showFamilyData(const MainFamilyModel& model);
    // The ads count on the notification button: the badge and the active picture while
    // it is not 0.
    void updateAdsCounter(const MainFamilyModel& model);
    // The panels' rounded corners: both bottom ones of the money panels, the bottom right
    // one of the name panel, 0.3 of each panel's height.
    void roundPanels();
    // A line along each panel's bottom edge and a glow behind its label.
    void layoutHeader();

    // The buttons' pictures, each an image view of the button's size over its content; the
    // back button hidden when there is none. On a narrow screen the buttons, then the money
    // panels, then the name panel give up some width so that the row does not overlap.
    struct Pictures {
        std::string addMoney = "plusFam";
        std::string trophy = "awards_btn 1";
        bool back = true;
    };
    void putPictures(const Pictures& pictures);

    // The buttons' behaviour, the same on every family screen: control, notification and
    // trophy ask the server (t 5, 6, 7) through the screen's requests after the press
    // animation; exit sends t 8 once and closes the family screens at once; add money and
    // back run the screen's own steps after the animation.
    struct Actions {
        std::function<void()> addMoney;
        std::function<void()> back;
        // In place of asking for the adverts (the adverts screen itself has nothing to ask).
        std::function<void()> notification;
    };
    void wire(ui::ViewController& screen, std::shared_ptr<RequestGate> requests, Actions actions);

private:
    std::string adsPicture_;
};

// Sends {"t": 8} and closes the family screens; nothing once they are closing.
void LeaveFamilyScreens();

}  // namespace family
