#pragma once
// The event banner (DIALOG_NY_BANNER, raw 35): a full-screen advertisement for the reward
// pass that the server may put over the game at any time. Everything on it is built into
// the app; nothing of its opening message is read and later messages are ignored. The
// show-pass button asks the server to show the pass ({"t":1} on 35) and closes; the close
// button only closes. Made in code, laid out for three kinds of screen. UI thread only.

#include <memory>
#include <string>

#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// The banner's content: background, title picture, description, prizes picture, the
// premium text over it and the two picture buttons. `size` picks the layout: 0 a small
// phone, 1 a larger phone, 2 a tablet; each measures on its design canvas and scales to
// the banner's frame.
class BannerView : public ui::View {
public:
    BannerView();
    const char* className() const override { return "BannerView"; }
    void layoutSubviews() override;
    void setUpIpadLayout();
    void setUpWidePhoneLayout();
    void setUpPhoneLayout();

    std::shared_ptr<ui::ImageView> mainView, titleLabel;
    std::shared_ptr<ui::Label> textLabel;
    std::shared_ptr<ui::ImageView> prizesKPView;
    std::shared_ptr<ui::Button> closeBannerButton, showKPButton;
    std::shared_ptr<ui::Label> buyLabel;
    int size = 0;

private:
    void setUpPhoneLayouts(double titleLeading, double textLeading, double prizesLeading);
    // The two buttons of a layout, from its canvas's sizes (the show button's centre so far
    // above the prizes' bottom, the close button's top), by the canvas's scales.
    void placeButtons(double showW, double showH, double showCentreUp, double closeW, double closeH, double closeTop,
                      double sx, double sy);
};

class BannerViewController : public ui::ViewController, public GUIInterface {
public:
    BannerViewController();
    const char* className() const override { return "BannerViewController"; }
    void viewDidLoad() override;
    // Reads the size classes, sizes the banner to the screen and lays it out for its kind.
    void viewDidLayoutSubviews() override;
    // Later messages on 35 change nothing.
    void receiveJSON(const std::string&) override {}
    // Both buttons, told apart by tag: 0 shows the pass, 1 closes; others do nothing.
    void buttonTapped(ui::Control& sender);
    void sendShowKestrelPass();

    std::shared_ptr<BannerView> bannerView;
};

// Registers "BannerViewController" with the screen router.
void RegisterBannerScreen();
