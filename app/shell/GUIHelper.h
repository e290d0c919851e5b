#pragma once
// Colour-tagged server text for the screens: the coloured runs of a text, the styled
// text made of them, and colours from and to hexadecimal text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Text.h"

class GUIHelper {
public:
    struct ColoredString {
        int64_t color = 0xFFFFFF;  // 0xRRGGBB
        std::string text;          // tags removed
        bool operator==(const ColoredString&) const = default;
    };

    // The runs in text order. The text before the first tag is white; a tag whose six
    // characters are not hexadecimal logs "Invalid color format: " with them and colours
    // what follows white. A text of tags alone gives no run.
    static std::vector<ColoredString> parseColoredText(std::string_view text);
    // The runs as one styled text, each in the named font and size and its colour.
    static ui::AttributedString coloredText(std::string_view text, const std::string& fontName, double fontSize);
};

// Server text kept to at most `bound` bytes, cut at a character boundary; a cut writes
// one log line naming `what` ("[Banner] the text") with the length it had.
std::string CutServerText(std::string text, size_t bound, const char* what);

namespace UIColor {
// A colour from hexadecimal text, the store's way: characters other than letters and
// digits trimmed from both ends; 8 characters ARGB, 6 RGB, 3 short RGB (each digit
// doubled), any other length opaque black; digits read up to the first other character.
ui::Color withHexString(std::string_view text);
// A colour from "RRGGBB" or "RRGGBBAA" (blanks around it and any "#" ignored); none for
// another length or text that does not start with a hexadecimal digit.
std::optional<ui::Color> fromHex(std::string_view hex);
// "RRGGBB" for an opaque colour, "RRGGBBAA" otherwise (upper case).
std::optional<std::string> hexString(const ui::Color& colour);
}  // namespace UIColor

namespace String {
// An integer text (optional sign, digits only, within 64 bits) with "." between groups of
// three digits: 1234567 gives 1.234.567, -1500 gives -1.500, +12 gives 12; any other text
// (empty, "12 000", "12a", out of range) is returned unchanged.
std::string groupedThousands(std::string_view text);
}  // namespace String
