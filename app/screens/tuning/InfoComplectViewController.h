#pragma once
// The tuning box's information page, opened by the detail screen over itself: the car's
// name, the money, and five controls: look at the box's contents (the case opening
// screen, with the box's id and price), two ways back, the dialog's main menu and the
// exit. It receives no messages. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/screens/tuning/records/TuningRecords.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace tuning {

class InfoComplectViewController : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    InfoComplectViewController();
    ~InfoComplectViewController() override;
    const char* className() const override { return "InfoComplectViewController"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void receiveJSON(const std::string&) override {}

    void configure(std::shared_ptr<MainInfo> model, Entry box, const std::shared_ptr<ui::ViewController>& previousVC);
    void viewAction();
    void backButtonAction();
    void mainMenuAction();
    void exitAction();
    void setMoney();
    void closeScreen();

    std::weak_ptr<ui::ViewController> previousVC;
    std::shared_ptr<ui::Label> carName, moneyLabel;
    std::shared_ptr<ui::View> viewCarName, blockView, line;
    std::shared_ptr<ui::Button> viewButton, largeBackButton, miniBackButton, mainMenuButton, exitButton;
    std::shared_ptr<MainInfo> model;
    Entry box;

private:
    void pressThen(ui::View& button, void (InfoComplectViewController::*action)());
    void goBack();
};

// The detail screen's way in: hides the host's views and lays the box page over it.
// Nothing without a car record.
std::shared_ptr<InfoComplectViewController> ShowInfoComplect(ui::ViewController& host,
                                                             std::shared_ptr<MainInfo> model);

}  // namespace tuning
