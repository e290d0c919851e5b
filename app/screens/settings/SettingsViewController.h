#pragma once
// The settings screen: the controls, sound and graphics panels side by side in a paged
// area, section titles that switch between them, a reset label and a close button. It
// loads the stored settings into the panels when it loads and stores them when it
// closes; it sends nothing about them (the pause screen's return and the next start hand
// them to the native game). The pause screen and the start screen add it as a child
// screen over their own. UI thread.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/screens/settings/ControlSettings.h"
#include "app/screens/settings/GraphicsSettings.h"
#include "app/screens/settings/Settings.h"
#include "app/screens/settings/SoundSettingsNew.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class SettingsViewController : public ui::ViewController, public GUIInterface, public ui::ScrollViewDelegate {
public:
    // The button-placement message: {"b": 5} on DIALOG_PAUSEMENU.
    struct B {
        int64_t b = 0;
        std::string encode() const;
    };
    static constexpr double kIndicatorShowSeconds = 3.0;

    SettingsViewController();
    const char* className() const override { return "SettingsViewController"; }
    void receiveJSON(const std::string&) override {}

    // With asRecord false the settings text handed to the native game at start (the
    // encoded record, or the default text); with it true the record itself. Never fails.
    static std::variant<std::string, Settings> currentSettingsJson(bool asRecord);

    std::shared_ptr<GraphicsSettings> graphicsSettings;
    std::shared_ptr<SoundSettingsNew> soundSettings;
    std::shared_ptr<ControlSettings> controlSettings;
    std::vector<std::shared_ptr<ui::View>> settingsScreens;  // controls, sound, graphics once shown
    int activeSettings = 0;
    // The screen's own elements, made with it and added to its view when it loads.
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::ImageView> bgImageView;
    std::shared_ptr<ui::ScrollView> scrollView;
    std::shared_ptr<ui::View> viewForRedGrad;
    std::vector<std::shared_ptr<ui::Label>> titlesOfSettings;
    std::shared_ptr<ui::Label> resetSettings;
    std::optional<float> fps;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void loadStoredSettings();
    void layoutPages();
    void addBackgroundGradients();
    void selectSection(int index);
    void flashIndicators();
    void resetSettingsAction();
    // Stores the panels' values and takes the screen away; nothing is stored (and the
    // screen stays) while a panel lacks its controls.
    void saveAndClose();
    void closeScreen() { saveAndClose(); }
    // true: the settings pop-up over this screen; false: the native button editor,
    // closing the pause screen (and this one in it) without storing.
    void openButtonPlacement(bool showPopUp);

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

private:
    settingsui::PanelBase* panelOf(const ui::ScrollView& scrollView) const;
    void buildViews();
    // Frames the pages, the paged area's content and the gradients for the view's size.
    void placePages();
    bool appeared_ = false;
    ui::Size pagesPlacedFor_{};
    std::shared_ptr<ui::View> pagesTopLine_;
    // The three gradients with the view each one fills.
    std::vector<std::pair<std::shared_ptr<ui::Layer>, ui::View*>> gradients_;
};
