/*
 * Converts between the colour texts the game reports and those the colour screens show and send. A
 * selection id is first turned into a list position; from there one path yields six digits for the
 * picker and another the full eight digits that repaint the car. A separate pair of functions
 * translates opacity digits to a transparency percentage and back. Nothing is stored, and input
 * that cannot be read mostly comes back as an empty optional, which callers must check.
 */
#include "app/screens/tuning/ColourScreenKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/shell/GUIHelper.h"
#include "app/shell/ui/ColorHelpers.h"
#include "src/core/DebugLog.h"

namespace tuning {

std::optional<size_t> ClientColourPosition(int64_t selectorId)
{
    switch (selectorId) {
    case 0: return 0;
    case 1: case 32: return 1;
    case 3: return 2;
    case 4: return 3;
    case 10: return 4;
    case 11: return 5;
    case 13: return 6;
    case 12: return 7;
    default: return std::nullopt;
    }
}

std::vector<std::string> NormalisedClientColours(const std::vector<std::string>& a)
{
    std::vector<std::string> out;
    for (const auto& text : a)
        out.push_back(text.size() >= 7 ? text.substr(2) : text);
    return out;
}

std::optional<std::string> ClientColourText(const std::vector<std::string>& a, int64_t selectorId)
{
    const auto position = ClientColourPosition(selectorId);
    if (!position || *position >= a.size())
        return std::nullopt;
    // The cleaned list keeps its length and order, so the position checked above still fits.
    std::string text = NormalisedClientColours(a)[*position];
    // The game keeps the headlight colour with red and blue exchanged.
    if (selectorId == 10 && text.size() == 6)
        text = text.substr(4, 2) + text.substr(2, 2) + text.substr(0, 2);
    return text;
}

std::optional<std::string> PaintedColourText(const std::vector<std::string>& a, int64_t selectorId)
{
    const auto position = ClientColourPosition(selectorId);
    if (!position || *position >= a.size())
        return std::nullopt;
    // The reply writes its numbers without leading zeros: read the number, not the text.
    const std::string raw = WithoutHash(a[*position]);
    // Eight digits are the most that fit 32 bits. The character check also stops signs and an "0x"
    // prefix, which strtoul would accept.
    if (raw.empty() || raw.size() > 8 || raw.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
        return std::nullopt;
    uint32_t h = static_cast<uint32_t>(std::strtoul(raw.c_str(), nullptr, 16));
    // Six digits or fewer carry no opacity and count as opaque: "FF00" becomes FF00FF00. Seven
    // digits are an opacity that lost its zero: "7FF0000" is 07FF0000.
    if (raw.size() <= 6)
        h |= 0xFF000000u;
    // The game keeps the headlight colour with red and blue exchanged.
    if (selectorId == 10)
        h = (h & 0xFF00FF00u) | ((h & 0xFFu) << 16) | ((h >> 16) & 0xFFu);
    // Padding to eight digits brings back the zeros the reply left out.
    char text[12];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(h));
    return std::string(text);
}

void LogRefusedAfterClosing(const char* screen)
{
    DebugLog("[Error]: %s: closed before the server refused its purchase; the car keeps it\n", screen);
}

std::optional<double> ClientTransparency(const std::string& raw)
{
    const std::string text = WithoutHash(raw);
    // Validated first, because strtoul would quietly turn a bad text into 0, meaning fully
    // transparent.
    if (!UIColor::fromHex(text.size() == 8 ? text.substr(2) : text))
        return std::nullopt;
    if (text.size() != 8)
        return 0.0;
    const unsigned long opacity = std::strtoul(text.substr(0, 2).c_str(), nullptr, 16);
    // Opacity 80 is 128, and 127 / 255 is 49.8 percent, rounded to 50.
    return std::round((255.0 - static_cast<double>(opacity)) / 255.0 * 100.0);
}

std::string OpacityDigits(double transparency)
{
    const float value = (100.0f - static_cast<float>(transparency)) / 100.0f * 255.0f;
    // Halves round away from zero: 50 gives 127.5, then 128, "80". The clamp keeps a transparency
    // outside 0 to 100 within two digits.
    long byte = std::lround(value);
    byte = std::clamp(byte, 0L, 255L);
    char text[8];
    std::snprintf(text, sizeof text, "%02lX", byte);
    return text;
}

std::optional<std::string> ColourText(const ui::Color& colour)
{
    auto srgb = ConvertedToSRGB(colour);
    if (!srgb)
        return std::nullopt;
    // Opacity is dropped here because senders put their own digits in front.
    ui::Color opaque = *srgb;
    opaque.a = 1;
    return UIColor::hexString(opaque);
}

std::string WithoutHash(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '#'), text.end());
    return text;
}

}  // namespace tuning
