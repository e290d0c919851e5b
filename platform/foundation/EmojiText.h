#pragma once
// Emoji and the invisible code points in UTF-8 text, for drawing it with fonts that have no
// emoji (the in-game overlay's) and for keeping joiners and selectors from showing.

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

// Whether the code point is drawn as nothing: Unicode's default-ignorable code points
// (joiners, variation selectors, tag characters, direction marks, the soft hyphen).
bool IsInvisibleCodePoint(char32_t c);

// The UTF-8 text as a font without emoji can draw it: every emoji sequence (a pair of
// regional indicators, an emoji with its skin tone, keycap, tags or joined emoji, any
// character outside the Basic Multilingual Plane with what follows it) becomes one `mark`,
// and the invisible code points are left out. Bytes that are not UTF-8 are kept as they are.
std::string WithEmojiMarks(std::string_view utf8, std::string_view mark);

}  // namespace foundation
