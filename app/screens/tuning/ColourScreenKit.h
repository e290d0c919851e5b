#pragma once
// What the two colour screens share: the car's current colours as the game reports them
// (t 20), the opacity digits of the transparency slider, and the colour texts sent.

#include <cstdint>
#include <deque>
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
// The colour text (t 23, "AARRGGBB") that paints the part as the reply reports it: the
// reply's number (its opacity, or FF for six digits or fewer; the headlights' red and
// blue put back); none when the list does not hold a number for it.
std::optional<std::string> PaintedColourText(const std::vector<std::string>& a, int64_t selectorId);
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

void LogRefusedAfterClosing(const char* screen);

// A screen's purchases of one kind of value (a colour text, a setting) that await the
// server's answers, oldest first, the value the car has as paid for, and whether the
// screen's stock button shows for it.
template <class Value>
struct AwaitedBuys {
    std::optional<Value> paid;
    std::deque<Value> awaiting;
    bool stockShown = false;
    // The server's answer to the oldest purchase. True when the screen and the car must
    // show the paid value again: a refusal with no later purchase awaiting its answer, the
    // screen still open (a closed one's previews would not go to its part: logged).
    bool answer(bool bought, bool screenClosed, const char* screen)
    {
        if (awaiting.empty())
            return false;
        Value value = std::move(awaiting.front());
        awaiting.pop_front();
        if (bought) {
            paid = std::move(value);
            stockShown = true;
            return false;
        }
        if (!awaiting.empty())
            return false;
        if (screenClosed)
            LogRefusedAfterClosing(screen);
        return !screenClosed;
    }
};

}  // namespace tuning
