/*
 * Cuts a text into coloured segments in one pass from left to right. Split first asks UnitOffsets
 * for the byte offset of each unit, so that its tag arithmetic works alike for characters and
 * bytes, then closes a segment at each tag and opens the next one behind it. ReadColour turns a
 * tag's six characters into a number. No state is kept between calls.
 */
#include "hud/ColourTags.h"

namespace ColourTags {

namespace {

// Byte offsets of the units (characters or bytes) of the text, with the end appended.
std::vector<size_t> UnitOffsets(std::string_view text, bool characters)
{
    std::vector<size_t> offsets;
    offsets.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
        if (!characters || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            offsets.push_back(i);
    // The end offset lets Split read at[i + 8] and at[count] without a special case.
    offsets.push_back(text.size());
    return offsets;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<uint32_t> ReadColour(std::string_view six, bool leadingDigits)
{
    uint32_t value = 0;
    size_t digits = 0;
    for (char c : six) {
        int d = HexDigit(c);
        if (d < 0)
            break;
        value = value * 16 + static_cast<uint32_t>(d);
        ++digits;
    }
    // With leadingDigits, "FF00zz" gives 0xFF00; without it, no colour.
    if (digits == 0 || (!leadingDigits && digits != six.size()))
        return std::nullopt;
    return value;
}

}  // namespace

std::vector<Segment> Split(std::string_view text, const Rules& rules)
{
    const std::vector<size_t> at = UnitOffsets(text, rules.countCharacters);
    const size_t count = at.size() - 1;
    std::vector<Segment> segments;
    Segment current;
    size_t start = 0;  // unit where the current segment's text begins
    size_t i = 0;
    while (i < count) {
        // A tag needs units i to i + 7 in the text, so a "{" nearer the end stays plain text.
        bool tag = text[at[i]] == '{' && i + 7 < count;
        if (tag && rules.requireClosingBrace)
            tag = text[at[i + 7]] == '}' && at[i + 8] - at[i + 7] == 1;
        if (!tag) {
            ++i;
            continue;
        }
        current.text.assign(text.substr(at[start], at[i] - at[start]));
        if (current.afterTag || !current.text.empty())
            segments.push_back(std::move(current));
        current = Segment{};
        current.afterTag = true;
        current.tagText.assign(text.substr(at[i + 1], at[i + 7] - at[i + 1]));
        // Six units that are not six bytes hold a character outside ASCII: no colour.
        if (at[i + 7] - at[i + 1] == 6)
            current.colour = ReadColour(current.tagText, rules.leadingDigits);
        // For "{FF0000}Hi" in bytes, i is 0 and the new segment starts at unit 8.
        start = i + 8;
        i = start;
    }
    current.text.assign(text.substr(at[start], at[count] - at[start]));
    if (current.afterTag || !current.text.empty())
        segments.push_back(std::move(current));
    return segments;
}

}  // namespace ColourTags
