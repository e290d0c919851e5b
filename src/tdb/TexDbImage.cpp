/*
 * Parses one texture record, a 32-bit flags word followed by a KTX file, into header fields plus a
 * pointer and size for each mipmap level. TexDb_ReadImage walks the record front to back through
 * RecordReader, whose first failure sticks, and compares each stored level size with the one
 * TexDb_LevelSize computes from format and dimensions. No pixels are copied: the level pointers
 * lead into the caller's buffer, which must outlive the image. After a false return the image may
 * be partly filled and must not be used.
 */
#include "src/tdb/TexDbImage.h"

#include <cstring>

#include "src/core/DebugLog.h"

namespace {

const uint8_t kKtxIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
// The 12 identifier bytes plus the 13 words of 4 bytes that TexDb_ReadImage takes one by one.
constexpr uint32_t kHeaderSize = 64;

// One bounded reader: the first failure logs and every later read fails.
class RecordReader
{
public:
    RecordReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Ok() const { return m_ok; }
    size_t Position() const { return m_position; }
    // Reads 0 after a failure, so a size check on it fails too. m_position never passes m_size, so
    // the subtraction cannot wrap.
    size_t Remaining() const { return m_ok ? m_size - m_position : 0; }
    const uint8_t* Here() const { return m_data + m_position; }

    // A failed read returns 0, which a stored 0 also does; where the difference matters, ask Ok.
    uint32_t U32(const char* what)
    {
        if (!Need(4, what))
            return 0;
        uint32_t value;
        // memcpy because the position need not be aligned for a 32-bit load.
        std::memcpy(&value, m_data + m_position, 4);  // little-endian host
        m_position += 4;
        return value;
    }
    bool Skip(uint64_t count, const char* what)
    {
        if (!Need(count, what))
            return false;
        m_position += size_t(count);
        return true;
    }
    // Returns false in every case so that callers can log and leave in one statement; only the
    // first message is logged.
    bool Fail(const char* message)
    {
        if (m_ok)
            DebugLog("error %s\n", message);
        m_ok = false;
        return false;
    }

private:
    bool Need(uint64_t count, const char* what)
    {
        if (!m_ok)
            return false;
        // Compares with what is left instead of adding count to the position, which could wrap.
        // With size 100 and position 68, a count of 40 exceeds the remaining 32 and fails.
        if (count > m_size - m_position)
            return Fail(what);
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_ok = true;
};

struct BlockFormat {
    uint32_t internalFormat;
    uint32_t blockWidth, blockHeight, blockBytes;
    uint32_t minWidth, minHeight;  // PVRTC pads small levels to whole 2x2 block sets
};

const BlockFormat kBlockFormats[] = {
    // DXT1, DXT3, DXT5
    {0x83F0, 4, 4, 8, 0, 0}, {0x83F1, 4, 4, 8, 0, 0}, {0x83F2, 4, 4, 16, 0, 0}, {0x83F3, 4, 4, 16, 0, 0},
    // ETC1, ETC2 RGB, sRGB, punch-through alpha, RGBA with EAC alpha
    {0x8D64, 4, 4, 8, 0, 0}, {0x9274, 4, 4, 8, 0, 0}, {0x9275, 4, 4, 8, 0, 0}, {0x9276, 4, 4, 8, 0, 0},
    {0x9277, 4, 4, 8, 0, 0}, {0x9278, 4, 4, 16, 0, 0}, {0x9279, 4, 4, 16, 0, 0},
    // PVRTC 4 and 2 bits a pixel, RGB and RGBA
    {0x8C00, 4, 4, 8, 8, 8}, {0x8C01, 8, 4, 8, 16, 8}, {0x8C02, 4, 4, 8, 8, 8}, {0x8C03, 8, 4, 8, 16, 8},
    // ASTC LDR, 4x4 up to 12x12
    {0x93B0, 4, 4, 16, 0, 0}, {0x93B1, 5, 4, 16, 0, 0}, {0x93B2, 5, 5, 16, 0, 0}, {0x93B3, 6, 5, 16, 0, 0},
    {0x93B4, 6, 6, 16, 0, 0}, {0x93B5, 8, 5, 16, 0, 0}, {0x93B6, 8, 6, 16, 0, 0}, {0x93B7, 8, 8, 16, 0, 0},
    {0x93B8, 10, 5, 16, 0, 0}, {0x93B9, 10, 6, 16, 0, 0}, {0x93BA, 10, 8, 16, 0, 0}, {0x93BB, 10, 10, 16, 0, 0},
    {0x93BC, 12, 10, 16, 0, 0}, {0x93BD, 12, 12, 16, 0, 0},
};

// 5 becomes 8 and 8 stays 8. Values within 3 of the 32-bit limit would wrap, far above any level
// size that gets here.
uint32_t RoundUp4(uint32_t value) { return (value + 3u) & ~3u; }

}  // namespace

// 0 means the pair is not supported. The 16-bit types do not look at glFormat.
uint32_t TexDb_PixelBytes(uint32_t glType, uint32_t glFormat)
{
    switch (glType) {
    case 0x8363:  // GL_UNSIGNED_SHORT_5_6_5 and its reverse
    case 0x8364:
    case 0x8033:  // GL_UNSIGNED_SHORT_4_4_4_4
        return 2;
    case 0x1401:  // GL_UNSIGNED_BYTE
        return glFormat == 0x1908 ? 4 : glFormat == 0x1907 ? 3 : 0;  // GL_RGBA, GL_RGB
    case 0x8058:  // written as GL_RGBA8 by some tools
        return 4;
    default: return 0;
    }
}

uint32_t TexDb_LevelSize(bool compressed, uint32_t internalFormat, uint32_t glType, uint32_t glFormat,
                         uint32_t width, uint32_t height)
{
    // The upper limit also keeps the 32-bit products below from overflowing.
    if (width == 0 || height == 0 || width > kTexDbMaxSize || height > kTexDbMaxSize)
        return 0;
    if (!compressed) {
        const uint32_t bytes = TexDb_PixelBytes(glType, glFormat);
        // Each row is padded to 4 bytes: a 5x3 RGB level has rows of 15 bytes stored as 16, 48 in
        // all.
        return bytes ? RoundUp4(width * bytes) * height : 0;  // at most 16384 * 4 * 16384: fits
    }
    for (const BlockFormat& f : kBlockFormats) {
        if (f.internalFormat != internalFormat)
            continue;
        const uint32_t w = width < f.minWidth ? f.minWidth : width;
        const uint32_t h = height < f.minHeight ? f.minHeight : height;
        // Partial blocks count as whole ones: a 5x5 level in 4x4 blocks of 8 bytes takes 2 * 2 * 8
        // = 32. With the minimum of 16x8, a 4x4 level in 8x4 blocks also comes to 2 * 2 * 8 = 32.
        return ((w + f.blockWidth - 1) / f.blockWidth) * ((h + f.blockHeight - 1) / f.blockHeight) * f.blockBytes;
    }
    return 0;
}

bool TexDb_ReadImage(const uint8_t* data, size_t size, uint32_t maxLevels, TexDbImage* image)
{
    *image = TexDbImage{};
    // With the size forced to 0 the first read fails in the normal way and the null pointer is not
    // read.
    if (!data)
        size = 0;
    RecordReader in(data, size);
    image->flags = in.U32("Image record has no flags word");
    if (!in.Ok())
        return false;
    // Checking for the whole header here means none of the header reads below can fail, which is
    // why they pass empty messages and are not checked.
    if (in.Remaining() < kHeaderSize || std::memcmp(in.Here(), kKtxIdentifier, sizeof kKtxIdentifier) != 0)
        return in.Fail("Not a KTX file or corrupted as identified isn't valid");
    in.Skip(sizeof kKtxIdentifier, "");
    const uint32_t endianness = in.U32("");
    // The reversed word is accepted; values are then taken as stored.
    if (endianness != 0x04030201u && endianness != 0x01020304u)
        return in.Fail("Endian Error");
    image->glType = in.U32("");
    in.U32("");  // glTypeSize
    image->glFormat = in.U32("");
    image->glInternalFormat = in.U32("");
    in.U32("");  // glBaseInternalFormat
    image->width = in.U32("");
    image->height = in.U32("");
    image->depth = in.U32("");
    const uint32_t arrayElements = in.U32("");
    image->faces = in.U32("");
    const uint32_t fileLevels = in.U32("");
    const uint32_t keyValueBytes = in.U32("");
    if (image->faces != 1 && image->faces != 6)
        return in.Fail("no. of Faces must be 1 or 6");
    if (image->width == 0 || image->height == 0 || image->width > kTexDbMaxSize || image->height > kTexDbMaxSize)
        return in.Fail("Image size out of range");
    // A depth of 0 or 1 both pass as a flat image.
    if (image->depth > 1 || arrayElements != 0)
        return in.Fail("3D and array images are not textures here");
    if (!in.Skip(keyValueBytes, "Key-value data runs past the end"))
        return false;

    // A level count of 0 asks for generated levels; the record still holds one.
    uint32_t levels = fileLevels == 0 ? 1 : fileLevels;
    uint32_t chain = 1;
    // Counts the levels down to 1x1 along the longer side: 256x64 takes 8 halvings, so the chain
    // is 9. This bound also keeps the shifts by l below in range.
    for (uint32_t side = image->width > image->height ? image->width : image->height; side > 1; side >>= 1)
        ++chain;
    if (levels > kTexDbMaxLevels || levels > chain)
        return in.Fail("Invalid mipmap level");
    if (maxLevels < 1)
        maxLevels = 1;
    // Levels beyond the caller's limit are neither read nor checked.
    image->levelCount = levels < maxLevels ? levels : maxLevels;

    const bool compressed = image->IsCompressed();
    for (uint32_t l = 0; l < image->levelCount; ++l) {
        // The shorter side reaches 0 first and is held at 1: 256x64 at level 7 is 2x1.
        const uint32_t w = image->width >> l ? image->width >> l : 1;
        const uint32_t h = image->height >> l ? image->height >> l : 1;
        const uint32_t imageSize = in.U32("Reading image size error");
        if (!in.Ok())
            return false;
        const uint32_t expected =
            TexDb_LevelSize(compressed, image->glInternalFormat, image->glType, image->glFormat, w, h);
        if (expected == 0)
            return in.Fail("Unsupported texture format");
        if (imageSize != expected)
            return in.Fail("Level size does not match its format");
        // A cube map's stored size is that of one face, so six padded faces follow it. 64 bits are
        // needed: six faces of 1 GiB would wrap a 32-bit total.
        const uint64_t total =
            image->faces == 6 ? uint64_t(RoundUp4(imageSize)) * 6u : uint64_t(RoundUp4(imageSize));
        const uint8_t* start = in.Here();
        // The last level may end without its padding.
        const uint64_t needed = l + 1 == levels ? (image->faces == 6 ? total - (RoundUp4(imageSize) - imageSize)
                                                                     : imageSize)
                                                : total;
        if (!in.Skip(needed, "Level data runs past the end"))
            return false;
        // The size is one face's; in a cube map the other five follow from start at steps of the
        // padded size.
        image->levels[l] = {start, imageSize};
    }
    return true;
}
