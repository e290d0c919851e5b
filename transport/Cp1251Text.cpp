/*
 * Converts text between Windows-1251 and UTF-8 one character at a time, with a Unicode code point
 * as the step between. CodePoint and AppendUtf8 serve one direction, the decoding loop and Encode
 * the other. Both share kHigh, so a changed entry affects both directions.
 */
#include "transport/Cp1251Text.h"

#include <cstdint>

namespace {

// Code points of bytes 0x80 to 0xBF; 0 marks 0x98, which has none (and is dropped).
const uint16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Bytes from 0xC0 up are 64 letters in Unicode order, so an offset is enough: 0xE0 gives 0x0430.
uint32_t CodePoint(uint8_t b)
{
    if (b < 0x80) return b;
    if (b >= 0xC0) return 0x0410 + (b - 0xC0);
    return kHigh[b - 0x80];
}

// Three bytes are enough, as CodePoint yields nothing above 0xFFFF. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Inverse of CodePoint. What lies outside ASCII and the letter range is searched in kHigh: 0x0451
// is found at index 56 and gives byte 0xB8.
bool Encode(uint32_t c, char* byte)
{
    if (c < 0x80) {
        *byte = static_cast<char>(c);
        return true;
    }
    if (c >= 0x0410 && c <= 0x044F) {
        *byte = static_cast<char>(0xC0 + (c - 0x0410));
        return true;
    }
    for (int i = 0; i < 64; ++i) {
        if (kHigh[i] != 0 && kHigh[i] == c) {
            *byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string ConvertCp1251ToUtf8(std::string_view cp1251)
{
    std::string out;
    out.reserve(cp1251.size() * 2);
    for (char ch : cp1251)
        if (static_cast<uint8_t>(ch) != 0x98)  // no character in the code page: dropped
            AppendUtf8(out, CodePoint(static_cast<uint8_t>(ch)));
    return out;
}

bool ConvertUtf8ToCp1251(std::string_view utf8, std::string* out)
{
    std::string result;
    // Each sequence yields one byte, so the result never outgrows the input.
    result.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t b = static_cast<uint8_t>(utf8[i]);
        uint32_t c = 0;
        size_t n = 0;
        if (b < 0x80) { c = b; n = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
        else return false;
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + n > utf8.size()) return false;
        // Each continuation byte adds six bits: D1 91 starts as 0x11 and becomes 0x451.
        for (size_t k = 1; k < n; ++k) {
            const uint8_t cont = static_cast<uint8_t>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80) return false;
            c = (c << 6) | (cont & 0x3F);
        }
        // Over-long forms and surrogates are not valid UTF-8.
        if ((n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && c < 0x10000) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        char byte = 0;
        if (!Encode(c, &byte)) return false;
        result += byte;
        i += n;
    }
    *out = std::move(result);
    return true;
}
