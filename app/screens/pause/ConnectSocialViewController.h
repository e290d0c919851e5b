#pragma once
// The offer to link the game account to VK or Telegram (DIALOG_SOCIAL_NETWORK_LINK, raw
// 52), made by the shell a few seconds after each spawn while the player has not ticked
// "do not show again" and the server marked at least one service as offered. A service
// button reports the choice to the server ({"button_id": 0 VK, 1 Telegram}) and closes;
// what follows is the server's. The screen opens no outside page itself and reads no
// JSON: its inputs are the user defaults "ConnectSocailButton" (one flag per service,
// written by the login screen) and "IsToShowConnectSocialNetworks" ("1" or "0").
// Built in code, laid out for the three screen-size kinds. UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Button;
class Control;
class ImageView;
class Label;
}  // namespace ui

class ConnectSocialViewController : public ui::ViewController, public GUIInterface {
public:
    ConnectSocialViewController();
    const char* className() const override { return "ConnectSocialViewController"; }

    std::vector<int64_t> isNetworksConnected;
    std::optional<std::string> isToShow;
    // 0: phone, both size classes compact; 1: larger phone; 2: tablet.
    int size = 0;

    std::shared_ptr<ui::ImageView> backgroundImageView, titleView, vipImageView, plusImageView, moneyImageView;
    std::shared_ptr<ui::Label> mainLabel, connectLabel, dontShowMoreLabel;
    std::shared_ptr<ui::Button> vkButton, tgButton, dontShowMoreButton, closeButton;

    void receiveJSON(const std::string&) override {}
    void tgOrVkButtonsTapped(ui::Control& sender);
    void closeButtonTapped();
    void dontShowMoreButtonTapped();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    static int sizeKind(const ui::TraitCollection& traits);

private:
    void makeViews();
    void layOut();
    void applyButtonStates();
    std::vector<ui::ConstraintRef> constraints_;
};
