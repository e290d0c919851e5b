// The glyph width tables and the cells' characters.

#include "hud/FontWidths.h"

#include <array>

namespace {

// Windows-1251 0x80..0xBF as code points (0x98 has none).
constexpr uint16_t kFontWidthsCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Takes Windows-1251 codes. From 0xC0 up the code page runs in step with Unicode, so an offset is
// enough: 0xC0 gives 0x0410 and 0xF1 gives 0x0441. The irregular 0x80..0xBF go through the table,
// where 0x98 yields 0.
uint32_t FontWidthsCodePoint(uint32_t code)
{
    if (code < 0x80)
        return code;
    if (code < 0xC0)
        return kFontWidthsCp1251High[code - 0x80];
    return 0x0410 + (code - 0xC0);
}

// Width of a character in the plain set of style 0.
int16_t FontWidthsPlain(uint32_t c)
{
    switch (c) {
    case ' ': return 12;
    case '!': return 9;
    case '"': return 10;
    case '#': return 18;
    case '$': return 17;
    case '%': return 22;
    case '&': return 19;
    case '\'': return 6;
    case '(': case ')': return 9;
    case '*': return 11;
    case '+': case '<': case '=': return 16;
    case ',': case '.': case ':': case ';': case '|': return 7;
    case '-': return 10;
    case '/': case '\\': return 12;
    case '>': return 30;
    case '?': return 14;
    case '@': return 26;
    case '[': case '{': case '}': case '`': return 10;
    case ']': return 33;
    case 'I': return 8;
    case 'J': return 13;
    case 'M': return 22;
    case 'W': return 26;
    case 'i': case 'j': case 'l': return 7;
    case 'f': return 9;
    case 'r': case 't': return 10;
    case 'm': return 22;
    case 'w': return 20;
    default: break;
    }
    if (c >= '0' && c <= '9')
        return 18;
    if (c >= 'A' && c <= 'Z')
        return 16;
    if (c >= 'a' && c <= 'z')
        return 14;
    // Reached by '^', '_', '~' and code 127; FontWidths_Get settles codes from 0x80 up before it
    // calls here.
    return 16;
}

// Style 1 is wider; its telling entries are fixed.
int16_t FontWidthsBold(uint32_t c)
{
    switch (c) {
    case ' ': return 15;
    case '!': return 7;
    case '>': return 24;
    case ']': return 30;
    default: break;
    }
    if (c >= '0' && c <= '9')
        return 20;
    if (c >= 'A' && c <= 'Z')
        return c == 'I' ? 10 : c == 'M' || c == 'W' ? 28 : 22;
    if (c >= 'a' && c <= 'z')
        return c == 'i' || c == 'j' || c == 'l' ? 9 : c == 'm' || c == 'w' ? 25 : 17;
    // The remaining marks are the plain width times 1.2 in integer arithmetic, rounded down: '#'
    // is 18 * 6 / 5 = 21.
    return int16_t(FontWidthsPlain(c) * 6 / 5);
}

// The character code a remapped cell (style 1, 93 and up) shows, 0 for none.
uint32_t FontWidthsRemapCode(int32_t g)
{
    if (g == 93)
        return '$';
    // 94 - 54 = 40 is '(' and 95 - 54 = 41 is ')'.
    if (g == 94 || g == 95)
        return uint32_t(g - 54);  // ( )
    if (g >= 144 && g <= 154)
        return uint32_t(g - 96);  // 0..9 :
    if (g >= 155 && g <= 180)
        return uint32_t(g - 90);  // A..Z
    // These are still Windows-1251 codes; the caller turns them into code points.
    if (g >= 181 && g <= 203)
        return uint32_t(g - 53);  // codes 128..150
    if (g == 206)
        return '\'';
    if (g == 207)
        return '.';
    if (g == 208)
        return '!';
    return 0;
}

}  // namespace

uint32_t FontWidths_CellCharacter(int32_t style, int32_t glyph)
{
    if (glyph <= 0 || glyph >= kFontWidthGlyphs || (style != 0 && style != 1))
        return 0;
    // Cells 96..143 of style 1 are not remapped and take the ordinary glyph + 32 path below, as
    // does style 0.
    if (style == 1 && glyph >= 93 && (glyph <= 95 || glyph >= 144)) {
        const uint32_t code = FontWidthsRemapCode(glyph);
        return code >= 0x80 ? FontWidthsCodePoint(code) : code;
    }
    return FontWidthsCodePoint(uint32_t(glyph + 32));
}

int16_t FontWidths_Get(int32_t style, int32_t glyph)
{
    if (glyph < 0 || glyph >= kFontWidthGlyphs || (style != 0 && style != 1))
        return 0;
    // The space has to be answered apart from the lookup, which reports cell 0 as blank. The
    // numbers equal the ' ' entries of the two width functions.
    if (glyph == 0)
        return style == 0 ? 12 : 15;
    uint32_t c = FontWidths_CellCharacter(style, glyph);
    // A blank cell still advances the text. It falls back to its own code: glyph 204 of style 1
    // shows nothing, becomes 236 and gets width 20.
    if (c == 0)
        c = uint32_t(glyph + 32);
    // Characters outside ASCII share one width per style, so the switch tables below hold ASCII
    // only.
    if (c >= 0x80)
        return style == 0 ? 16 : 20;
    return style == 0 ? FontWidthsPlain(c) : FontWidthsBold(c);
}
