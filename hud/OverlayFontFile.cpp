#include "hud/OverlayFontFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// Reads that fail past the end of the file (or of a range in it) instead of running on.
struct Reader {
    const uint8_t* data;
    size_t size;
    bool ok = true;
    uint32_t u8(uint64_t at)
    {
        if (at + 1 > size) {
            ok = false;
            return 0;
        }
        return data[at];
    }
    uint32_t u16(uint64_t at)
    {
        if (at + 2 > size) {
            ok = false;
            return 0;
        }
        return BigEndian16(data + at);
    }
    int32_t s16(uint64_t at) { return int16_t(u16(at)); }
    uint32_t u32(uint64_t at)
    {
        if (at + 4 > size) {
            ok = false;
            return 0;
        }
        return BigEndian32(data + at);
    }
};

struct Tables {
    uint64_t cmap = 0, head = 0, hhea = 0, hmtx = 0, glyf = 0, loca = 0, maxp = 0;
    uint64_t hmtxLength = 0, glyfLength = 0, locaLength = 0, maxpLength = 0;
};

// The glyph index the atlas's reader finds for a character, read the way it reads the map
// (the last Unicode subtable; formats 0, 4, 6, 12 and 13), or -1 where a read would leave
// the file or the reader would stop on an assertion.
int64_t GlyphIndex(Reader& r, uint64_t map, uint32_t c)
{
    const uint32_t format = r.u16(map);
    if (format == 0) {
        const int64_t bytes = r.u16(map + 2);
        return int64_t(c) < bytes - 6 ? r.u8(map + 6 + c) : 0;
    }
    if (format == 6) {
        const uint32_t first = r.u16(map + 6), count = r.u16(map + 8);
        return c >= first && c < first + count ? r.u16(map + 10 + uint64_t(c - first) * 2) : 0;
    }
    if (format == 4) {
        const uint32_t segments = r.u16(map + 6) >> 1;
        uint32_t range = r.u16(map + 8) >> 1;
        uint32_t selector = r.u16(map + 10);
        const uint32_t shift = r.u16(map + 12) >> 1;
        const uint64_t endCount = map + 14;
        if (c > 0xFFFF)
            return 0;
        // The reader's unsigned offsets wrap: a search before the table is past the file.
        int64_t search = int64_t(endCount);
        if (c >= r.u16(uint64_t(search) + shift * 2))
            search += shift * 2;
        search -= 2;
        for (; selector && r.ok; --selector) {
            range >>= 1;
            if (search + int64_t(range) * 2 < 0 || c > r.u16(uint64_t(search + int64_t(range) * 2)))
                search += int64_t(range) * 2;
            if (selector > 16)
                return -1;
        }
        search += 2;
        if (search < int64_t(endCount))
            return -1;
        const uint64_t item = uint16_t((uint64_t(search) - endCount) >> 1);
        if (c > r.u16(endCount + 2 * item))
            return -1;
        const uint32_t start = r.u16(map + 14 + uint64_t(segments) * 2 + 2 + 2 * item);
        if (c < start)
            return 0;
        const uint32_t offset = r.u16(map + 14 + uint64_t(segments) * 6 + 2 + 2 * item);
        if (offset == 0)
            return uint16_t(c + uint32_t(r.s16(map + 14 + uint64_t(segments) * 4 + 2 + 2 * item)));
        return r.u16(offset + uint64_t(c - start) * 2 + map + 14 + uint64_t(segments) * 6 + 2 + 2 * item);
    }
    if (format == 12 || format == 13) {
        const int64_t groups = r.u32(map + 12);
        int64_t low = 0, high = groups;
        while (low < high && r.ok) {
            const int64_t mid = low + ((high - low) >> 1);
            const uint32_t first = r.u32(map + 16 + uint64_t(mid) * 12), last = r.u32(map + 16 + uint64_t(mid) * 12 + 4);
            if (c < first)
                high = mid;
            else if (c > last)
                low = mid + 1;
            else {
                const uint32_t glyph = r.u32(map + 16 + uint64_t(mid) * 12 + 8);
                return format == 12 ? int64_t(glyph) + (c - first) : int64_t(glyph);
            }
        }
        return 0;
    }
    return -1;
}

// The glyph's data range in the file, or {0, 0} for an empty glyph; false when the index
// table points outside the glyph table.
bool GlyphRange(Reader& r, const Tables& t, bool longOffsets, uint32_t glyph, uint64_t& from, uint64_t& to)
{
    if (longOffsets) {
        from = r.u32(t.loca + uint64_t(glyph) * 4);
        to = r.u32(t.loca + uint64_t(glyph) * 4 + 4);
    } else {
        from = uint64_t(r.u16(t.loca + uint64_t(glyph) * 2)) * 2;
        to = uint64_t(r.u16(t.loca + uint64_t(glyph) * 2 + 2)) * 2;
    }
    if (!r.ok || from > to || to > t.glyfLength)
        return false;
    from += t.glyf;
    to += t.glyf;
    return true;
}

// Every glyph the atlas may rasterise parses inside its own data: its outline's points and
// flags, or its components (each an existing glyph, the nesting shallow), and a box of
// a sane size. The reader trusts all of that.
bool GlyphsReadable(const uint8_t* data, size_t size, const Tables& t, bool longOffsets, uint32_t glyphs, int32_t maxExtent)
{
    std::vector<uint8_t> depth(glyphs, 0);  // 0: unchecked; else 1 + the deepest nesting below
    constexpr uint8_t kMaxNesting = 16;
    // Checked in index order; a component's glyph is checked before the compound that uses it
    // (the compound is read again once it has been).
    std::vector<uint32_t> pending;
    for (uint32_t first = 0; first < glyphs; ++first) {
        if (depth[first])
            continue;
        pending.assign(1, first);
        while (!pending.empty()) {
            const uint32_t glyph = pending.back();
            uint64_t from = 0, to = 0;
            Reader g{data, 0};
            Reader whole{data, size};
            if (!GlyphRange(whole, t, longOffsets, glyph, from, to))
                return false;
            g.size = to;
            if (from == to) {
                depth[glyph] = 1;
                pending.pop_back();
                continue;
            }
            const int32_t contours = g.s16(from);
            const int32_t x0 = g.s16(from + 2), y0 = g.s16(from + 4), x1 = g.s16(from + 6), y1 = g.s16(from + 8);
            if (!g.ok || x0 > x1 || y0 > y1 || x1 - x0 > maxExtent || y1 - y0 > maxExtent)
                return false;
            if (contours >= 0) {
                uint64_t at = from + 10;
                uint32_t points = 0;
                for (int32_t i = 0; i < contours; ++i) {
                    const uint32_t end = g.u16(at + uint64_t(i) * 2) + 1;
                    if (end <= points && i > 0)
                        return false;  // contour ends that do not rise
                    points = end;
                }
                at += uint64_t(contours) * 2;
                const uint32_t instructions = g.u16(at);
                at += 2 + instructions;
                std::vector<uint8_t> flags;
                flags.reserve(points);
                while (flags.size() < points && g.ok) {
                    const uint8_t f = uint8_t(g.u8(at++));
                    uint32_t repeat = 0;
                    if (f & 8)
                        repeat = g.u8(at++);
                    for (uint32_t k = 0; k <= repeat && flags.size() < points; ++k)
                        flags.push_back(f);
                }
                for (int axis = 0; axis < 2 && g.ok; ++axis) {
                    const uint8_t isByte = axis == 0 ? 2 : 4, same = axis == 0 ? 16 : 32;
                    for (uint8_t f : flags)
                        at += (f & isByte) ? 1 : ((f & same) ? 0 : 2);
                }
                if (!g.ok || (points > 0 && at > to))
                    return false;
                // A contour that starts off the curve looks at the point after its first.
                uint32_t start = 0;
                for (int32_t i = 0; i < contours; ++i) {
                    if (start < points && !(flags[start] & 1) && start + 1 >= points)
                        return false;
                    start = g.u16(from + 10 + uint64_t(i) * 2) + 1;
                }
                depth[glyph] = 1;
                pending.pop_back();
                continue;
            }
            if (contours != -1)
                return false;
            uint64_t at = from + 10;
            uint8_t deepest = 0;
            bool waiting = false;
            for (bool more = true; more;) {
                const uint32_t f = g.u16(at), component = g.u16(at + 2);
                at += 4;
                if (!(f & 2) || component >= glyphs || component == glyph)
                    return false;  // point matching, or no such glyph
                at += (f & 1) ? 4 : 2;
                at += (f & 8) ? 2 : (f & 64) ? 4 : (f & 128) ? 8 : 0;
                if (!g.ok || at > to)
                    return false;
                if (!depth[component]) {
                    // The chain of compounds being checked: a cycle grows it without end.
                    if (pending.size() > kMaxNesting)
                        return false;
                    pending.push_back(component);
                    waiting = true;
                    break;
                }
                deepest = std::max(deepest, depth[component]);
                more = f & 32;
            }
            if (waiting)
                continue;
            if (deepest >= kMaxNesting)
                return false;
            depth[glyph] = uint8_t(deepest + 1);
            pending.pop_back();
        }
    }
    return true;
}

// The TrueType tables the atlas's reader reads, each inside the file and consistent with
// the others, and every character it may ask for mapping to an existing glyph.
bool TrueTypeReadable(const uint8_t* data, size_t size, const Tables& t, const ImWchar* ranges)
{
    Reader r{data, size};
    if (!t.maxp || t.maxpLength < 6 || !t.loca || !t.glyf)
        return false;
    const uint32_t glyphs = r.u16(t.maxp + 4);
    const uint32_t unitsPerEm = r.u16(t.head + 18);
    const uint32_t locaFormat = r.u16(t.head + 50);
    const int32_t ascent = r.s16(t.hhea + 4), descent = r.s16(t.hhea + 6);
    const uint32_t longMetrics = r.u16(t.hhea + 34);
    if (!r.ok || glyphs == 0 || locaFormat > 1 || unitsPerEm < 16 || unitsPerEm > 16384)
        return false;
    // The atlas scales by the ascent and descent: a glyph box may be some times their span.
    const int32_t span = ascent - descent;
    if (span < int32_t(unitsPerEm / 4) || span > int32_t(unitsPerEm * 4))
        return false;
    if (longMetrics == 0 || longMetrics > glyphs || t.hmtxLength < uint64_t(longMetrics) * 4 + uint64_t(glyphs - longMetrics) * 2)
        return false;
    if (t.locaLength < uint64_t(glyphs + 1) * (locaFormat ? 4 : 2))
        return false;

    // The character map subtable the reader picks: the last Unicode one.
    const uint32_t records = r.u16(t.cmap + 2);
    uint64_t map = 0;
    for (uint32_t i = 0; i < records; ++i) {
        const uint64_t record = t.cmap + 4 + uint64_t(i) * 8;
        const uint32_t platform = r.u16(record), encoding = r.u16(record + 2);
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
            map = t.cmap + r.u32(record + 4);
    }
    if (!r.ok || map == 0)
        return false;
    static const ImWchar kWholePlane[] = {0x0001, 0xFFFF, 0};
    for (const ImWchar* range = ranges ? ranges : kWholePlane; range[0]; range += 2)
        for (uint32_t c = range[0]; c <= range[1]; ++c) {
            const int64_t glyph = GlyphIndex(r, map, c);
            if (!r.ok || glyph < 0 || glyph >= int64_t(glyphs))
                return false;
        }
    return GlyphsReadable(data, size, t, locaFormat == 1, glyphs, span * 16);
}

}  // namespace

bool OverlayFontFileUsable(const uint8_t* data, size_t size, const ImWchar* ranges)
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
    // The reader takes the first directory entry of each tag.
    Tables t;
    uint64_t headLength = 0, hheaLength = 0, cmapLength = 0;
    for (size_t i = 0; i < tables; ++i) {
        const uint8_t* entry = data + 12 + i * 16;
        const uint64_t offset = BigEndian32(entry + 8), length = BigEndian32(entry + 12);
        if (offset + length > size)
            return false;
        auto take = [&](const char* tag, uint64_t& at, uint64_t& bytes) {
            if (std::memcmp(entry, tag, 4) == 0 && at == 0) {
                at = offset;
                bytes = length;
            }
        };
        take("cmap", t.cmap, cmapLength);
        take("head", t.head, headLength);
        take("hhea", t.hhea, hheaLength);
        take("hmtx", t.hmtx, t.hmtxLength);
        take("glyf", t.glyf, t.glyfLength);
        take("loca", t.loca, t.locaLength);
        take("maxp", t.maxp, t.maxpLength);
    }
    // Outlines in glyph tables only: the reader's other kind trusts every offset inside.
    if (!t.cmap || cmapLength < 4 || !t.head || headLength < 54 || !t.hhea || hheaLength < 36 || !t.hmtx ||
        !t.glyf || !t.loca || !t.maxp)
        return false;
    // Checked before the reader itself looks: it reads the map's records unchecked too.
    if (!TrueTypeReadable(data, size, t, ranges))
        return false;
    stbtt_fontinfo info;
    return stbtt_GetFontOffsetForIndex(data, 0) == 0 && stbtt_InitFont(&info, data, 0) != 0;
}
