#include "hud/OverlayFontFile.h"

#include <cstring>

// The atlas's own TrueType reader, private to this file, so the check is the atlas's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <imstb_truetype.h>
#pragma GCC diagnostic pop

namespace {

uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t BigEndian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

}  // namespace

bool OverlayFontFileUsable(const uint8_t* data, size_t size)
{
    // A single font (no collection): version 1.0, "true" or "OTTO", then the table count.
    if (!data || size < 12 || size > 0x7FFFFFFF)
        return false;
    const uint32_t tag = BigEndian32(data);
    if (tag != 0x00010000u && tag != 0x74727565u && tag != 0x4F54544Fu)
        return false;
    const size_t tables = BigEndian16(data + 4);
    if (tables == 0 || 12 + tables * 16 > size)
        return false;
    bool cmap = false, head = false, hhea = false, hmtx = false, glyf = false, loca = false, cff = false;
    for (size_t i = 0; i < tables; ++i) {
        const uint8_t* entry = data + 12 + i * 16;
        const uint64_t offset = BigEndian32(entry + 8), length = BigEndian32(entry + 12);
        if (offset + length > size)
            return false;
        cmap |= std::memcmp(entry, "cmap", 4) == 0;
        head |= std::memcmp(entry, "head", 4) == 0 && length >= 54;
        hhea |= std::memcmp(entry, "hhea", 4) == 0 && length >= 36;
        hmtx |= std::memcmp(entry, "hmtx", 4) == 0;
        glyf |= std::memcmp(entry, "glyf", 4) == 0;
        loca |= std::memcmp(entry, "loca", 4) == 0;
        cff |= std::memcmp(entry, "CFF ", 4) == 0;
    }
    if (!cmap || !head || !hhea || !hmtx || !((glyf && loca) || cff))
        return false;
    stbtt_fontinfo info;
    return stbtt_GetFontOffsetForIndex(data, 0) == 0 && stbtt_InitFont(&info, data, 0) != 0;
}
