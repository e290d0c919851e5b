/*
 * Prepares text and colours for display: cuts overlong text, splits colour-tagged text into runs,
 * converts between hexadecimal strings and colours, and groups the digits of whole numbers.
 * parseColoredText yields plain runs, and coloredText builds styled text from them. The two
 * hexadecimal readers share ScanHexadecimal but treat other input differently: withHexString
 * always returns a colour, while fromHex can return none.
 */
#include "app/shell/GUIHelper.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "hud/ColourTags.h"
#include "src/core/DebugLog.h"

std::string CutServerText(std::string text, size_t bound, const char* what)
{
    if (text.size() <= bound)
        return text;
    // text[end] is the first byte to be dropped. If it is a continuation byte, the cut would split
    // a character, so end moves back to that character's lead byte. For bytes 61 D0 B1 and bound
    // 2, end goes from 2 to 1 and only 61 stays.
    size_t end = bound;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    DebugLog("%s is %zu bytes: cut to %zu\n", what, text.size(), end);
    text.resize(end);
    return text;
}

std::vector<GUIHelper::ColoredString> GUIHelper::parseColoredText(std::string_view text)
{
    std::vector<ColourTags::Segment> segments = ColourTags::Split(text, ColourTags::kAppRules);
    // A tag at the very end starts no run.
    if (!segments.empty() && segments.back().afterTag && segments.back().text.empty())
        segments.pop_back();
    std::vector<ColoredString> runs;
    runs.reserve(segments.size());
    for (ColourTags::Segment& s : segments) {
        ColoredString run;
        run.text = std::move(s.text);
        if (s.afterTag && !s.colour)
            DebugLog("[Debug]: Invalid color format: %s\n", s.tagText.c_str());
        // Text before the first tag, and text after a tag with no readable colour, comes out
        // white.
        run.color = s.afterTag && s.colour ? static_cast<int64_t>(*s.colour) : 0xFFFFFF;
        runs.push_back(std::move(run));
    }
    return runs;
}

ui::AttributedString GUIHelper::coloredText(std::string_view text, const std::string& fontName, double fontSize)
{
    ui::AttributedString result;
    for (const ColoredString& run : parseColoredText(text)) {
        // Unpacks 0xRRGGBB into fractions: 0xFF8000 gives red 1.0, green 128/255 and blue 0. Runs
        // carry no alpha, so they are drawn opaque.
        ui::Color colour{((run.color >> 16) & 0xFF) / 255.0, ((run.color >> 8) & 0xFF) / 255.0,
                         (run.color & 0xFF) / 255.0, 1.0};
        result.append(run.text, ui::TextAttributes(ui::Font::named(fontName, fontSize), colour));
    }
    return result;
}

namespace {

// What a hexadecimal scan reads: an optional "0x", then digits up to the first other
// character (their count in *digits).
uint64_t ScanHexadecimal(std::string_view s, size_t* digits)
{
    // The prefix is not counted as digits: "0x1F" gives 31 with 2 digits, and "12G4" stops at G
    // with 18 and 2 digits. Beyond 16 significant digits the value wraps, so callers check the
    // length themselves.
    size_t i = 0;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        i = 2;
    uint64_t value = 0;
    *digits = 0;
    for (; i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])); ++i, ++*digits)
        value = value * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(s[i]))
                                                       ? s[i] - '0'
                                                       : std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10);
    return value;
}

// Letters and digits: ASCII ones and every byte of a character beyond ASCII.
bool IsLetterOrDigit(unsigned char c) { return std::isalnum(c) || c >= 0x80; }

}  // namespace

namespace UIColor {

ui::Color withHexString(std::string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && !IsLetterOrDigit(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && !IsLetterOrDigit(static_cast<unsigned char>(text[end - 1])))
        --end;
    const std::string_view s = text.substr(begin, end - begin);
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes; this count picks the
    // format below.
    size_t characters = 0;
    for (unsigned char c : s)
        characters += (c & 0xC0) != 0x80;
    size_t digits = 0;
    const uint64_t v = ScanHexadecimal(s, &digits);
    // These defaults are the result for any length other than 8, 6 or 3: opaque black.
    uint64_t a = 255, r = 0, g = 0, b = 0;
    if (characters == 8) {
        // Alpha comes first here, whereas fromHex and hexString put it last: "80FF0000" is red at
        // alpha 128/255.
        a = (v >> 24) & 0xFF, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    } else if (characters == 6) {
        r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    } else if (characters == 3) {
        // Multiplying by 17 repeats the digit, as 0xF * 17 is 0xFF: "F80" becomes 255, 136, 0.
        r = ((v >> 8) & 0xF) * 17, g = ((v & 0xFF) >> 4) * 17, b = (v & 0xF) * 17;
    }
    return ui::Color{r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

std::optional<ui::Color> fromHex(std::string_view hex)
{
    size_t begin = 0, end = hex.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(hex[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(hex[end - 1])))
        --end;
    // Drops each '#' wherever it stands, so it does not count towards the length of 6 or 8.
    std::string s;
    for (char c : hex.substr(begin, end - begin))
        if (c != '#')
            s += c;
    const size_t n = s.size();
    // The length test is on the whole text.
    size_t digits = 0;
    const uint64_t value = ScanHexadecimal(s, &digits);
    if (digits == 0)
        return std::nullopt;
    if (n == 8)
        return ui::Color{((value >> 24) & 0xFF) / 255.0, ((value >> 16) & 0xFF) / 255.0,
                         ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
    if (n == 6)
        return ui::Color{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1.0};
    return std::nullopt;
}

std::optional<std::string> hexString(const ui::Color& colour)
{
    auto byte = [](double component) {
        // Rounds to nearest, then clamps so that a component outside 0 to 1 still prints as two
        // digits: 0.5 gives 127.5, which becomes 128, or "80".
        long v = std::lround(static_cast<float>(component) * 255.0f);
        return v < 0 ? 0L : v > 255 ? 255L : v;
    };
    char text[16];
    // Alpha is left out only when it is exactly 1.0; 0.999 still gives eight digits, ending in
    // "FF".
    if (colour.a == 1.0)
        snprintf(text, sizeof text, "%02lX%02lX%02lX", byte(colour.r), byte(colour.g), byte(colour.b));
    else
        snprintf(text, sizeof text, "%02lX%02lX%02lX%02lX", byte(colour.r), byte(colour.g), byte(colour.b),
                 byte(colour.a));
    return std::string(text);
}

}  // namespace UIColor

namespace String {

std::string groupedThousands(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    const std::string_view digits = text.substr(i);
    // Empty text, a lone sign or any character that is not a digit returns the input unchanged.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::string(text);
    // Within the signed 64-bit range, as a whole-text integer read requires.
    size_t lead = digits.find_first_not_of('0');
    const std::string_view significant = lead == std::string_view::npos ? "0" : digits.substr(lead);
    const std::string_view limit = negative ? "9223372036854775808" : "9223372036854775807";
    // Comparing digits as text avoids an overflowing conversion: with leading zeros gone, a longer
    // number is larger, and equal lengths sort as numbers do.
    if (significant.size() > limit.size() || (significant.size() == limit.size() && significant > limit))
        return std::string(text);
    std::string out;
    const size_t n = significant.size();
    for (size_t k = 0; k < n; ++k) {
        // A dot goes in when the digits left are a multiple of three: for "1234567" before the 2
        // (6 left) and the 5 (3 left), giving "1.234.567".
        if (k > 0 && (n - k) % 3 == 0)
            out += '.';
        out += significant[k];
    }
    // A plus sign is dropped and "-0" becomes "0".
    return negative && significant != "0" ? "-" + out : out;
}

}  // namespace String
