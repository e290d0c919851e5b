#pragma once
// Looks and small helpers the tuning screens share: the car-name bar, the pop-ups' glow,
// border and line, pictures filling a button, money with blank-grouped digits. UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/GUIManager.h"
#include "platform/ui/View.h"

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
// Only the given corners rounded.
void RoundCorners(ui::View& view, unsigned corners, double radius);
// 1234567 → "1 234 567".
std::string GroupedMoney(int64_t amount);

}  // namespace tuning

namespace ui {
class ViewController;
}

namespace tuning {

class MainInfo;

// The sub-screens' press feedback: 0.7 over 0.1 s and back (auto-reversed), then the
// transform is reset and the action runs.
void PressReversedThen(ui::View& view, std::function<void()> action);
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
