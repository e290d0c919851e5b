#pragma once
// The controls page of the settings screen: the car-control mode (a label a tap
// switches), the look-behind switch, three sensitivity sliders (0 to 2, one decimal) and
// the entry to the native editor of the on-screen buttons. It stores nothing: the
// settings screen fills and reads its controls. UI thread.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/settings/SettingsPanelKit.h"
#include "platform/ui/Layer.h"

class SettingsViewController;

class ControlSettings : public settingsui::PanelBase {
public:
    ControlSettings();
    const char* className() const override { return "ControlSettings"; }

    std::shared_ptr<ui::Label> autoControl;   // the mode; a tap switches it
    std::shared_ptr<ui::Label> buttonsPlace;  // "Изменить": the button-placement editor
    std::vector<std::shared_ptr<ui::Switch>> switches;  // 0: look behind
    // By tag: 0 joystick, 1 camera horizontal, 2 camera vertical sensitivity.
    std::vector<std::shared_ptr<ui::Slider>> sliders;
    std::shared_ptr<ui::Label> firstLabel;  // the sliders start at its x
    std::vector<std::shared_ptr<ui::Label>> labelsForSliders;
    std::shared_ptr<ui::Layer> lineLayer;  // the mode's underline
    std::weak_ptr<SettingsViewController> delegate;
    const std::array<std::string, 2> autoControlArray{"Джойстик", "Кнопки"};
    int index = 0;  // 0 joystick, 1 buttons

    void showAutoControl();
    void styleControls();
    void resetToDefaults();
    void changeAutoControl();
    void changeButtonPlace();
    void valueChanged(ui::Slider& slider);
    void setValueOnTapWithGesture(ui::GestureRecognizer& tap);
    // The mode and "Изменить" font size: 20 on large screens (both size classes regular).
    double labelFontSize() const;

    void layoutSubviews() override;

private:
    void place();
    std::vector<std::shared_ptr<ui::Label>> captions_;
};
