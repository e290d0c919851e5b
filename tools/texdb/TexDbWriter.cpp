/*
 * Builds solid-colour texture records in memory and packs them into the two archives of a
 * database. An image starts in one of the two solid-colour makers, which fill in the format fields
 * and one byte string for each level; TexDbWriter_Record then turns it into the flags word, header
 * and padded levels. The caller stores such records in its textures, and TexDbWriter_WriteDatabase
 * sorts them into index and full entries by name.
 */
#include "tools/texdb/TexDbWriter.h"

#include <cstring>

#include "tools/datazip/DataZipWriter.h"

namespace {

const uint8_t kIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

// Copies the value in the machine's own byte order, as PutU64 does.
void PutU32(std::string& out, uint32_t value)
{
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}

void PutU64(std::string& out, uint64_t value)
{
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    out.append(bytes, 8);
}

// A side never falls below 1: 8 at level 2 is 2, while 8 at level 4 shifts to 0 and becomes 1.
uint32_t Side(uint32_t size, uint32_t level) { return size >> level ? size >> level : 1; }

// Keeps the top 5, 6 and 5 bits and drops alpha: 0xFF8040FF has 31, 32 and 8, which pack to
// 0xFC08.
uint16_t To565(uint32_t rgba)
{
    const uint32_t r = rgba >> 24, g = (rgba >> 16) & 0xFF, b = (rgba >> 8) & 0xFF;
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// One 4x4 block of a single colour.
std::string SolidBlock(const std::string& format, uint32_t rgba)
{
    std::string block;
    if (format == "dxt") {
        const uint16_t c = To565(rgba);
        // Both end colours are the same, so the block holds a single colour whichever of the two a
        // pixel takes.
        PutU32(block, uint32_t(c) | (uint32_t(c) << 16));
        PutU32(block, 0);  // every pixel takes colour 0
    } else if (format == "astc") {
        // Void-extent block: constant colour, 16-bit UNORM channels.
        PutU64(block, 0xFFFFFFFFFFFFFDFCull);
        uint64_t colour = 0;
        for (int channel = 0; channel < 4; ++channel) {
            const uint64_t v = (rgba >> (24 - 8 * channel)) & 0xFF;
            // Times 257 repeats the byte, so 0x80 becomes 0x8080 and 255 the full 65535. Red lands
            // in the lowest 16 bits, alpha in the highest.
            colour |= (v * 257u) << (16 * channel);
        }
        PutU64(block, colour);
    } else {
        // ETC2 RGB8 differential mode with no difference, table 0, every index 0
        // (+2 on each channel): near enough to the colour for a fixture.
        const uint32_t r = (rgba >> 24) >> 3, g = ((rgba >> 16) & 0xFF) >> 3, b = ((rgba >> 8) & 0xFF) >> 3;
        // Five bits of each channel sit above a three-bit difference left at 0: 255 gives 31,
        // stored as 0xF8.
        const uint8_t bytes[8] = {uint8_t(r << 3), uint8_t(g << 3), uint8_t(b << 3), 0x02, 0, 0, 0, 0};
        block.assign(reinterpret_cast<const char*>(bytes), 8);
    }
    return block;
}

}  // namespace

TexDbWriterImage TexDbWriter_SolidRgba8(uint32_t width, uint32_t height, uint32_t levels, uint32_t rgba)
{
    TexDbWriterImage image;
    image.flags = (1u << 1) | (1u << 3);  // alpha, uncompressed
    image.glType = 0x1401;
    image.glFormat = 0x1908;
    image.glInternalFormat = 0x8058;
    image.width = width;
    image.height = height;
    const char pixel[4] = {char(rgba >> 24), char(rgba >> 16), char(rgba >> 8), char(rgba)};
    for (uint32_t l = 0; l < levels; ++l) {
        std::string level;
        // For 4 x 2 and three levels this makes 8, 2 and 1 pixels, or 32, 8 and 4 bytes.
        for (uint32_t i = 0; i < Side(width, l) * Side(height, l); ++i)
            level.append(pixel, 4);
        image.levels.push_back(std::move(level));
    }
    return image;
}

TexDbWriterImage TexDbWriter_SolidCompressed(const std::string& format, uint32_t width, uint32_t height,
                                             uint32_t levels, uint32_t rgba)
{
    TexDbWriterImage image;
    image.flags = 0;
    image.glType = 0;
    image.glFormat = 0;
    // A format other than "dxt" and "astc" counts as ETC2 here and in SolidBlock alike; the two
    // must keep agreeing, or the blocks would not match the header.
    image.glInternalFormat = format == "dxt" ? 0x83F0 : format == "astc" ? 0x93B0 : 0x9274;
    image.width = width;
    image.height = height;
    const std::string block = SolidBlock(format, rgba);
    for (uint32_t l = 0; l < levels; ++l) {
        // Sides round up to whole blocks, so levels smaller than a block still get one: 8 x 8 with
        // three levels takes 4, 1 and 1 blocks.
        const uint32_t blocks = ((Side(width, l) + 3) / 4) * ((Side(height, l) + 3) / 4);
        std::string level;
        for (uint32_t i = 0; i < blocks; ++i)
            level += block;
        image.levels.push_back(std::move(level));
    }
    return image;
}

std::string TexDbWriter_Record(const TexDbWriterImage& image)
{
    std::string out;
    PutU32(out, image.flags);
    out.append(reinterpret_cast<const char*>(kIdentifier), sizeof kIdentifier);
    // Written through PutU32 like the other words, so a reader can tell the file's byte order from
    // it.
    PutU32(out, 0x04030201);
    PutU32(out, image.glType);
    PutU32(out, image.glType ? 1 : 0);  // glTypeSize
    PutU32(out, image.glFormat);
    PutU32(out, image.glInternalFormat);
    PutU32(out, image.glFormat ? image.glFormat : 0x1908);  // glBaseInternalFormat
    PutU32(out, image.width);
    PutU32(out, image.height);
    PutU32(out, 0);  // pixelDepth
    PutU32(out, 0);  // numberOfArrayElements
    PutU32(out, 1);  // numberOfFaces
    PutU32(out, uint32_t(image.levels.size()));
    PutU32(out, 0);  // bytesOfKeyValueData
    for (const std::string& level : image.levels) {
        PutU32(out, uint32_t(level.size()));
        out += level;
        // The size word above leaves the padding out. The outer remainder turns 4 into 0: 6 bytes
        // get 2 more, 8 bytes none.
        out.append((4 - level.size() % 4) % 4, '\0');
    }
    return out;
}

bool TexDbWriter_WriteDatabase(const std::string& base, const std::string& format,
                               const std::vector<TexDbWriterTexture>& textures, bool withFull)
{
    std::vector<DataZipEntry> index, full;
    for (const TexDbWriterTexture& texture : textures) {
        index.push_back({texture.name + ".ktx", texture.reduced});
        if (!texture.full.empty())
            full.push_back({texture.name + ".btx", texture.full});
    }
    // The index goes first; if it fails, the full archive is not attempted.
    if (!WriteDataZip(base + "." + format + ".zip.tmb", index))
        return false;
    return !withFull || WriteDataZip(base + "." + format + ".zip", full);
}
