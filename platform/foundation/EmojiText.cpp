/*
 * Walks UTF-8 text one code point at a time, replacing each emoji sequence with a mark and
 * dropping invisible code points. The decoder reports malformed bytes as length 0, and the small
 * predicates over the range tables decide what a base character may absorb. The main loop takes a
 * base, swallows what belongs to it, then writes either one mark or the base's own bytes.
 */
#include "platform/foundation/EmojiText.h"

namespace foundation {

namespace {

struct CodePointRange {
    char32_t first, last;
};

// Unicode's Default_Ignorable_Code_Point property (DerivedCoreProperties.txt).
constexpr CodePointRange kInvisible[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// The Basic Multilingual Plane's pictographs that emoji sequences start from (the rest of
// Extended_Pictographic lies beyond the plane, where every character counts as one).
constexpr CodePointRange kPictographs[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122},
    {0x2139, 0x2139}, {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328},
    {0x2388, 0x2388}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3}, {0x23F8, 0x23FA}, {0x24C2, 0x24C2},
    {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x27BF},
    {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
    {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

template <size_t N>
bool InRanges(const CodePointRange (&ranges)[N], char32_t c)
{
    for (const CodePointRange& r : ranges)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

// Beyond the Basic Multilingual Plane everything below 0xE0000 counts, so 0x1F600 is a pictograph
// and the tag character 0xE0061 is not. Inside the plane the table decides.
bool IsPictograph(char32_t c) { return c >= 0x10000 ? c < 0xE0000 : InRanges(kPictographs, c); }
bool IsRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool IsSkinTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool IsTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }
bool IsVariationSelector(char32_t c) { return c >= 0xFE00 && c <= 0xFE0F; }
constexpr char32_t kJoiner = 0x200D, kKeycap = 0x20E3;

// The code point at `at` and its length in bytes; length 0 where the bytes there are not
// well-formed UTF-8.
struct Decoded {
    char32_t c = 0;
    size_t length = 0;
};
// Reading past the end yields 0, which is no continuation byte, so a sequence cut off by the end
// of the text fails like any malformed one. For example E2 82 AC gives 0x2 << 12 | 0x02 << 6 |
// 0x2C = 0x20AC with length 3.
Decoded DecodeAt(std::string_view s, size_t at)
{
    const auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    const auto cont = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
    const unsigned b = byte(at);
    if (at >= s.size())
        return {};
    if (b < 0x80)
        return {b, 1};
    // Lead bytes C0 and C1 could only encode values below 0x80 in two bytes, an overlong form, so
    // the range starts at C2.
    if (b >= 0xC2 && b <= 0xDF && cont(at + 1))
        return {char32_t((b & 0x1F) << 6 | (byte(at + 1) & 0x3F)), 2};
    if (b >= 0xE0 && b <= 0xEF && cont(at + 1) && cont(at + 2)) {
        const char32_t c = (b & 0x0F) << 12 | (byte(at + 1) & 0x3F) << 6 | (byte(at + 2) & 0x3F);
        // Refuses overlong three-byte forms and the UTF-16 surrogates, neither of which is valid
        // UTF-8.
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))
            return {};
        return {c, 3};
    }
    if (b >= 0xF0 && b <= 0xF4 && cont(at + 1) && cont(at + 2) && cont(at + 3)) {
        const char32_t c =
            (b & 0x07) << 18 | (byte(at + 1) & 0x3F) << 12 | (byte(at + 2) & 0x3F) << 6 | (byte(at + 3) & 0x3F);
        if (c < 0x10000 || c > 0x10FFFF)
            return {};
        return {c, 4};
    }
    return {};
}

}  // namespace

bool IsInvisibleCodePoint(char32_t c) { return InRanges(kInvisible, c); }

std::string WithEmojiMarks(std::string_view utf8, std::string_view mark)
{
    std::string out;
    out.reserve(utf8.size());
    size_t at = 0;
    while (at < utf8.size()) {
        const Decoded base = DecodeAt(utf8, at);
        if (base.length == 0) {
            // Only one byte is copied before decoding resumes, so a valid character right after a
            // broken one is still recognized and the loop moves on.
            out.push_back(utf8[at++]);
            continue;
        }
        const size_t start = at;
        at += base.length;
        if (IsInvisibleCodePoint(base.c))
            continue;
        // One picture: a flag's two letters, or an emoji and what modifies or joins it.
        bool picture = base.c >= 0x10000;
        // Indicators pair from the left: three in a row give two marks, one for the pair and one
        // for the single letter, which counts as a picture by its code point alone.
        if (IsRegionalIndicator(base.c)) {
            const Decoded second = DecodeAt(utf8, at);
            if (second.length && IsRegionalIndicator(second.c))
                at += second.length;
        }
        for (;;) {
            const Decoded next = DecodeAt(utf8, at);
            if (next.length == 0)
                break;
            // A selector does not make a picture by itself: 0x2764 followed by 0xFE0F comes out as
            // plain 0x2764, while "1", 0xFE0F, 0x20E3 becomes one mark through the keycap.
            if (IsVariationSelector(next.c)) {
                at += next.length;
            } else if (next.c == kKeycap) {
                at += next.length;
                picture = true;
            } else if ((IsSkinTone(next.c) || IsTag(next.c)) && IsPictograph(base.c)) {
                at += next.length;
                picture = true;
            } else if (next.c == kJoiner && IsPictograph(base.c)) {
                // The joiner is taken only together with a pictograph after it. Otherwise the
                // sequence ends here, and the outer loop drops the joiner as invisible.
                const Decoded joined = DecodeAt(utf8, at + next.length);
                if (joined.length == 0 || !IsPictograph(joined.c))
                    break;
                at += next.length + joined.length;
                picture = true;
            } else {
                break;
            }
        }
        if (picture)
            out.append(mark);
        else
            out.append(utf8.substr(start, base.length));
    }
    return out;
}

}  // namespace foundation
