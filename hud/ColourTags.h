#pragma once
// Colour tags in server texts: "{" and seven more characters, the six after the brace a
// colour RRGGBB in hexadecimal, switching the colour of the text after the tag. The
// app's screens (GUIHelper) and the native overlay read tags by one scanner; the rules
// below hold the few points where their callers differ. Plain C++, no UI.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ColourTags {

struct Rules {
    // Positions count characters (UTF-8 code points) or bytes.
    bool countCharacters = true;
    // The eighth character must be "}" (otherwise the "{" is plain text), or is dropped
    // unread whatever it is.
    bool requireClosingBrace = false;
    // The colour is the leading hexadecimal digits of the six (scanf "%x"), or all six
    // must be hexadecimal digits.
    bool leadingDigits = false;
};

// The app's screens: characters, any eighth character, six hexadecimal digits.
inline constexpr Rules kAppRules{true, false, false};
// The native overlay (chat, labels, text draws): bytes, "}" required, leading digits.
inline constexpr Rules kOverlayRules{false, true, true};

struct Segment {
    // The tag before the segment: none for the text before the first tag.
    bool afterTag = false;
    // The tag's colour, or none when its six characters do not give one.
    std::optional<uint32_t> colour;
    std::string tagText;  // the six characters, for error reports
    std::string text;     // the segment's text, tags removed (may be empty)
};

// The text cut at its tags, in order. The text before the first tag is a segment only
// when not empty; a segment follows every tag (empty between two tags in a row, and
// after a tag at the very end). Characters inside a tag never start another tag.
std::vector<Segment> Split(std::string_view text, const Rules& rules);

}  // namespace ColourTags
