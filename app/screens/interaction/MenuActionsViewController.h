#pragma once
// The action menu: a page of eleven action tiles and a communication page of six. A tap
// on an action tile sends its code and closes the menu; "Общение" and "Назад" only turn
// the page. The opening message is not read.

#include <memory>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "app/shell/ui/LittleButton.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MenuActionsViewController : public ui::ViewController, public GUIInterface {
public:
    // What a tap sends: {"t": tag, "i": 1}.
    struct MenuDialogOutcomingJSON {
        int64_t t = 0;
        int64_t i = 1;
        std::string encode() const;
    };
    static constexpr int kCommunicationTag = 3;
    static constexpr int kBackTag = 13;

    explicit MenuActionsViewController(const std::string& json);
    const char* className() const override { return "MenuActionsViewController"; }
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    // Gives the page's tile names their one size.
    void viewDidLayoutSubviews() override;

    void buttonTapped(ui::Button& button);
    void sendAction(int t, int i);
    void setupMainMenuUI();
    void showCommunicationMenu();
    void setupCommunicationUI();
    void removeCommunicationButtons();

    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::ImageView> backgroundGradientView;
    std::shared_ptr<ui::View> lineView;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ActionButton> navigatorButton, taxiButton, menuButton, communicationButton, inventoryButton,
        animationButton, donateButton, carsButton, promoButton, reportButton, familyButton;
    std::shared_ptr<ActionButton> passportButton, medcineButton, licensesButton, ptcButton, tradeButton, backButton;

    std::vector<ActionButton*> mainTiles() const;
    std::vector<ActionButton*> communicationTiles() const;
};
