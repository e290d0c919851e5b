#pragma once
// What the two colour screens share: the car's current colours as the game reports them
// (t 20), the opacity digits of the transparency slider, and the colour texts sent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace tuning {

// The reply's position of the colour a selection id paints: 0 body, 1 and 32 rims, 3 and
// 4 window tints, 10 headlights, 11 under-car glow, 13 right glow (6), 12 left glow (7).
std::optional<size_t> ClientColourPosition(int64_t selectorId);
// The reply's entries with the opacity digits of seven or more characters dropped.
std::vector<std::string> NormalisedClientColours(const std::vector<std::string>& a);
// The six-digit colour a selection id starts from (headlights with red and blue put back
// the way they were sent); none when the list does not hold it.
std::optional<std::string> ClientColourText(const std::vector<std::string>& a, int64_t selectorId);
// The car's current transparency (0 to 100) of a tint as reported ("AARRGGBB", opacity
// first); a six-digit colour is opaque; none for a text that is no colour.
std::optional<double> ClientTransparency(const std::string& raw);
// Two upper-case hexadecimal digits of the opacity for a transparency of 0 to 100:
// 0 → "FF", 50 → "80", 100 → "00".
std::string OpacityDigits(double transparency);
// "RRGGBB" of a colour in sRGB; none without a finite sRGB form.
std::optional<std::string> ColourText(const ui::Color& colour);
// The text without any "#".
std::string WithoutHash(std::string text);

}  // namespace tuning
