#pragma once
// The radial vehicle menu: a ring of four quadrants with two buttons each around a close
// button, and three sub-menus (lights, suspension, drive modes) opened from the ring.
// Every tap sends the button's code; a toggle's look changes only when the server
// reports the function's state.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ViewController.h"

class RadialMenuViewController : public ui::ViewController, public GUIInterface {
public:
    // The opening: the codes of the functions that are on.
    struct RadialJSON {
        std::optional<std::vector<int32_t>> s;
        // None, with a log line, when "s" is there but not a list of integers.
        static std::optional<RadialJSON> decode(const std::string& json);
    };
    // A later message: one function's state (0 off, anything else on).
    struct RadialButtonsJSON {
        int64_t t = 0;
        int64_t s = 0;
        static std::optional<RadialButtonsJSON> decode(const std::string& json);
    };
    // Longest opening list taken; the rest is dropped with a log line.
    static constexpr size_t kMaxActiveCodes = 64;

    explicit RadialMenuViewController(const std::string& json);
    const char* className() const override { return "RadialMenuViewController"; }
    void viewDidLoad() override;
    void receiveJSON(const std::string& json) override;

    void buttonsTapped(ui::Button& button);
    void closeButtonTapped() { closeMenu(); }
    void applyActiveStates();
    void updateGroupImages();
    void keepOneSuspensionMode();
    void keepOneDriveMode();
    void layoutRing();
    void showLightSubmenu();
    void showSuspensionSubmenu();
    void showTurboSubmenu();
    void sendJSON(int t);
    void closeMenu();
    // The button whose tag is the code (the close button for 0), or null.
    ui::Button* buttonForCode(int code) const;

    std::vector<int32_t> isActive;
    std::optional<RadialJSON> data;
    std::shared_ptr<ui::Button> closeRadialMenuButton;
    std::shared_ptr<ui::ImageView> radialBackgroundSuspension, radialBackgroundTurbo, radialBackgroundParking,
        radialBackgroundLight;
    std::shared_ptr<ui::ImageView> radialBacgroundMoreLight, radialBacgroundMoreSuspension, radialBacgroundMoreTurbo;
    std::shared_ptr<ui::Button> doorButton, lightButton, suspensionButton, launchButton, engineButton, turboButton,
        parkingButton, keyButton;
    std::shared_ptr<ui::Button> backLightButton, longLightButton, lightsButton, stroboscopeButton;
    std::shared_ptr<ui::Button> pnevmoTwoButton, pnevmoOneButton, pnevmoThreeButton, gidravButton;
    std::shared_ptr<ui::Button> comfortPlusButton, sportButton, driftButton, sportPlusButton;
    int size = 0;

private:
    std::shared_ptr<ui::Button> makeToggle(const std::string& name, const std::string& image, int tag);
    std::shared_ptr<ui::Button> makeOpenerButton(const std::string& name, const std::string& image, int tag);
    // The twenty vehicle buttons, ring first, then the sub-menus.
    std::vector<ui::Button*> vehicleButtons() const;
    void toggleSubmenu(ui::Button& opener);
    void place(ui::View& view, std::vector<ui::ConstraintRef> constraints);
};
