#pragma once
// Looks the family and faction screens share: button pictures, panel lines and glows and
// the gradient layers they are made of. UI thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace family {

inline const ui::Color kSystemRed = ui::Color::rgb(255, 59, 48);
inline const ui::Color kMoneyBlue = ui::Color::rgb(12, 175, 226);
inline const ui::Color kListBackground = ui::Color::rgb(37, 39, 54);  // #252736
inline const ui::Color kScrollRed = ui::Color::rgb(226, 49, 12);      // #E2310C
inline const ui::Color kChosen = ui::Color::rgb(77, 88, 119);
inline const ui::Color kAccentOrange = ui::Color::rgb(255, 166, 29);

// The named asset, or none when the app has no such picture (a missing asset shows nothing).
std::shared_ptr<ui::Image> Picture(const std::string& imageName);

// The named picture as an image view of the view's size over its content, in place of
// the one put there before; a missing asset puts nothing.
void PutPicture(ui::View& view, const std::string& imageName);

// Shows or hides a header's back button with its picture. The header's panels end before
// the back button only while it shows (a constraint of the panel to the button's left edge,
// from the header's interface file); without it they may reach its place.
void ShowBackButton(ui::Button& back, const ui::View& lastPanel, bool shown);

// A gradient layer beneath the view's content at z position -1, in place of the layer of
// the same name; start and end points only when both are given.
std::shared_ptr<ui::GradientLayer> AddGradient(ui::View& view, const std::string& name,
                                               std::vector<ui::Color> colours, ui::GradientType type,
                                               std::optional<ui::Point> start, std::optional<ui::Point> end,
                                               ui::Rect frame);

// A 2-point line along the panel's bottom edge (clear, colour, clear) from 10 points left
// of the label to 10 past it, and a radial glow of the colour at alpha 0.4 behind the
// label's lower half, `glowExtra` wider than the label.
void PanelLineAndGlow(ui::View& panel, const ui::Label& label, ui::Color colour, double glowExtra);

// A thin line along the top of a panel: clear, white, clear, half as wide as `width` and
// starting at a quarter of it.
void TopLightLine(ui::View& panel, double width);
// Where that line lies for the width.
ui::Rect TopLightLineFrame(double width);

// Typed text a family name field takes: neither "$" nor "€", and every character with a
// Windows-1251 form. Deleting (empty text) is always taken.
bool FamilyTextAccepted(const std::string& replacement);

// A number with its digits grouped by three, "." between the groups (1.500.000).
std::string GroupedDigits(int64_t value);

}  // namespace family
