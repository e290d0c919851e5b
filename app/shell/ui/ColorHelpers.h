#pragma once
// Colour helpers for screens that read a colour's components (car paint, server list).
// Kit colours are red, green, blue and alpha in extended sRGB (components may lie
// outside 0..1).

#include <array>
#include <optional>

#include "platform/ui/Geometry.h"

// The colour in plain sRGB: components clipped into 0..1, as a relative-colorimetric
// conversion does. None when a component is not a number.
std::optional<ui::Color> ConvertedToSRGB(const ui::Color& c);
// Red, green and blue; none when one of them is not a finite number.
std::optional<std::array<double, 3>> RgbComponents(const ui::Color& c);
