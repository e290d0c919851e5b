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
        run.color = s.afterTag && s.colour ? static_cast<int64_t>(*s.colour) : 0xFFFFFF;
        runs.push_back(std::move(run));
    }
    return runs;
}

ui::AttributedString GUIHelper::coloredText(std::string_view text, const std::string& fontName, double fontSize)
{
    ui::AttributedString result;
    for (const ColoredString& run : parseColoredText(text)) {
        ui::Color colour{((run.color >> 16) & 0xFF) / 255.0, ((run.color >> 8) & 0xFF) / 255.0,
                         (run.color & 0xFF) / 255.0, 1.0};
        result.append(run.text, ui::TextAttributes(ui::Font::named(fontName, fontSize), colour));
    }
    return result;
}

namespace UIColor {

std::optional<ui::Color> fromHex(std::string_view hex)
{
    size_t begin = 0, end = hex.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(hex[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(hex[end - 1])))
        --end;
    std::string s;
    for (char c : hex.substr(begin, end - begin))
        if (c != '#')
            s += c;
    const size_t n = s.size();
    // The value is what a hexadecimal scan reads (an optional "0x", then digits up to the
    // first other character); the length test is on the whole text.
    size_t i = 0;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        i = 2;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])); ++i, ++digits)
        value = value * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(s[i]))
                                                       ? s[i] - '0'
                                                       : std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10);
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
        long v = std::lround(static_cast<float>(component) * 255.0f);
        return v < 0 ? 0L : v > 255 ? 255L : v;
    };
    char text[16];
    if (colour.a == 1.0)
        snprintf(text, sizeof text, "%02lX%02lX%02lX", byte(colour.r), byte(colour.g), byte(colour.b));
    else
        snprintf(text, sizeof text, "%02lX%02lX%02lX%02lX", byte(colour.r), byte(colour.g), byte(colour.b),
                 byte(colour.a));
    return std::string(text);
}

}  // namespace UIColor
