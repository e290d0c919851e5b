#pragma once
// Looks and small helpers the tuning screens share: the car-name bar, the pop-ups' glow,
// border and line, pictures filling a button, money with blank-grouped digits. UI thread.

#include <cstdint>
#include <memory>
#include <string>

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
// Only the given corners rounded.
void RoundCorners(ui::View& view, unsigned corners, double radius);
// 1234567 → "1 234 567".
std::string GroupedMoney(int64_t amount);

}  // namespace tuning
