#pragma once
// Looks and small helpers the tuning screens share: the car-name bar, the pop-ups' glow,
// border and line, pictures filling a button, the list and panel shades, the selected
// cell's highlight, money with blank-grouped digits, taps with press feedback, and the
// ways in and out of a sub-screen. UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace tuning {

// The car-name bar: its two bottom corners rounded (10) and the red-dark-red gradient.
void StyleCarNameBar(ui::View& bar);
// The pop-ups' decorations: the red glow, the white frame and the red line.
void AddRedGlow(ui::View& redLight);
void AddPopUpBorder(ui::View& mainView);
void AddRedLine(ui::View& line);
// A picture covering the view's bounds (named "tuningPicture"; added once, resized after).
void FillWithPicture(ui::View& view, const std::string& imageName);
// The choice screens' looks: the red-black diagonal behind the grid, and the red bar.
void AddChooserBackground(ui::View& view);
void AddChooserLine(ui::View& line);
// Hides a chooser under the editor it opens: its views, its background and its layers.
void HideChooser(ui::View& chooser);
// A gradient behind the view's content (z -1, the view's bounds), replacing the one of
// that name added before; no locations: evenly spread.
std::shared_ptr<ui::GradientLayer> BackGradient(ui::View& view, const char* name, std::vector<ui::Color> colours,
                                                std::vector<double> locations, ui::GradientType type, ui::Point start,
                                                ui::Point end);
// The part lists' shades: the list's box fading to blue-grey, and the dark shade that
// shows once the list is scrolled.
void ShadeListBox(ui::View& listBox, ui::View& darkView);
// The colour screens' dark panels behind a slider or a swatch: the grey gradient, the
// panel at opacity 0.55 with corners of 10.
void StyleDarkPanel(ui::View& panel);
// Only the given corners rounded.
void RoundCorners(ui::View& view, unsigned corners, double radius);
// 1234567 → "1 234 567".
std::string GroupedMoney(int64_t amount);

// The glow a selected list cell shows behind its light view (a screen keeps one).
std::shared_ptr<ui::GradientLayer> MakeActiveCellGlow();
// The list selection moved off `current` (grey, no border, no glow) onto `cell` (green
// with a border of 3 over 0.1 s, and the glow); either may be none.
void MoveCellHighlight(ActiveCell* current, const std::shared_ptr<ActiveCell>& cell,
                       const std::shared_ptr<ui::GradientLayer>& glow);

class MainInfo;

// The sub-screens' press feedback: 0.7 over 0.1 s and back (auto-reversed), then the
// transform is reset and the action runs.
void PressReversedThen(ui::View& view, std::function<void()> action);
// A tap on the view runs the screen's action while the screen lives, after the press
// feedback when pressed.
template <class Screen>
void OnTapOf(Screen& screen, const std::shared_ptr<ui::View>& view, void (Screen::*action)(), bool pressed)
{
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    std::weak_ptr<ui::View> tapped = view;
    view->setUserInteractionEnabled(true);
    view->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak, tapped, action, pressed](ui::GestureRecognizer&) {
            auto run = [weak, action] {
                if (auto self = std::dynamic_pointer_cast<Screen>(weak.lock()))
                    (self.get()->*action)();
            };
            auto v = tapped.lock();
            if (pressed && v)
                PressReversedThen(*v, run);
            else
                run();
        }));
}
// The exit every tuning screen shares: {"t":18}, the review state reset, {"t":0}, and
// the dialog closed. A message that could not be sent ends it there.
void LeaveTuningDialog(GUIManager::GUIID guiId);
// A closing sub-screen shows its opener again: every subview and sublayer, and the
// opener's background at alpha 0.62.
void ShowOpenerAgain(ui::View& opener);
// A sub-screen put over its chooser as the chooser's child, filling it; with
// hideChooser the chooser's own views are hidden under it.
void PresentOverChooser(ui::ViewController& chooser, const std::shared_ptr<ui::ViewController>& screen,
                        bool hideChooser);
// A sub-screen going back: {"t":18} to the device, its opener shown again, the screen
// taken away.
void ReturnToOpener(ui::View& screen, GUIManager::GUIID guiId);
// The review over a sub-screen: its views hidden, {"t":27}, the car's name and money.
void OpenReviewOver(ui::ViewController& screen, const MainInfo* car);

}  // namespace tuning
