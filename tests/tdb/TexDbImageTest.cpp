// The image-record reader on its own: level layouts it accepts and the sizes it
// expects of each format.

#include "src/tdb/TexDbImage.h"
#include "tools/texdb/TexDbWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(TexDbImage, ReadsEveryLevelInPlaceAndHonoursTheLevelLimit)
{
    struct Case {
        const char* name;
        TexDbWriterImage image;
        uint32_t maxLevels;
        uint32_t levels;
    };
    const Case cases[] = {
        {"rgba chain", TexDbWriter_SolidRgba8(8, 4, 4, 0x11223344), 16, 4},
        {"rgba chain cut by the switch", TexDbWriter_SolidRgba8(8, 4, 4, 0x11223344), 1, 1},
        {"astc chain", TexDbWriter_SolidCompressed("astc", 16, 16, 5, 0xFF), 16, 5},
        {"dxt one level", TexDbWriter_SolidCompressed("dxt", 8, 8, 1, 0xFF), 16, 1},
    };
    for (const Case& c : cases) {
        const std::string record = TexDbWriter_Record(c.image);
        TexDbImage image;
        ASSERT_TRUE(TexDb_ReadImage(Bytes(record), record.size(), c.maxLevels, &image)) << c.name;
        EXPECT_EQ(image.levelCount, c.levels) << c.name;
        EXPECT_EQ(image.width, c.image.width) << c.name;
        for (uint32_t l = 0; l < image.levelCount; ++l) {
            ASSERT_EQ(image.levels[l].size, c.image.levels[l].size()) << c.name << " level " << l;
            EXPECT_EQ(0, std::memcmp(image.levels[l].data, c.image.levels[l].data(), image.levels[l].size))
                << c.name << " level " << l;
        }
    }
}

// Odd widths: KTX pads each row to 4 bytes, so 565 and RGB8 levels are larger than
// width * height * bytes; compressed sizes count whole blocks.
TEST(TexDbImage, LevelSizesFollowTheFormat)
{
    struct Case {
        bool compressed;
        uint32_t internalFormat, type, format, width, height, size;
    };
    const Case cases[] = {
        {false, 0, 0x1401, 0x1908, 3, 2, 24},     // RGBA8
        {false, 0, 0x1401, 0x1907, 3, 2, 24},     // RGB8: 9-byte rows padded to 12
        {false, 0, 0x8363, 0x1907, 1, 3, 12},     // 565: 2-byte rows padded to 4
        {false, 0, 0x1406, 0x1908, 4, 4, 0},      // float: not used here
        {true, 0x83F0, 0, 0, 5, 5, 32},           // DXT1: 2x2 blocks of 8
        {true, 0x83F3, 0, 0, 4, 4, 16},           // DXT5
        {true, 0x93B7, 0, 0, 9, 8, 32},           // ASTC 8x8: 2x1 blocks
        {true, 0x8C02, 0, 0, 2, 2, 32},           // PVRTC 4 bpp: at least 8x8
        {true, 0x9278, 0, 0, 4, 4, 16},           // ETC2 RGBA8
        {true, 0x1234, 0, 0, 4, 4, 0},            // unknown
        {false, 0, 0x1401, 0x1908, 20000, 4, 0},  // beyond the largest raster
    };
    for (const Case& c : cases)
        EXPECT_EQ(TexDb_LevelSize(c.compressed, c.internalFormat, c.type, c.format, c.width, c.height), c.size)
            << std::hex << c.internalFormat << " " << c.type << " " << std::dec << c.width << "x" << c.height;
}

TEST(TexDbImage, ACubeMapsLevelsHoldSixPaddedFaces)
{
    TexDbWriterImage face = TexDbWriter_SolidRgba8(2, 2, 2, 0x01020304);
    std::string record = TexDbWriter_Record(face);
    const uint32_t six = 6;
    std::memcpy(record.data() + 4 + 12 + 40, &six, 4);
    // Rebuild the levels: one size word, then six faces.
    record.resize(4 + 64);
    for (const std::string& level : face.levels) {
        const uint32_t size = uint32_t(level.size());
        record.append(reinterpret_cast<const char*>(&size), 4);
        for (int f = 0; f < 6; ++f)
            record += level;
    }
    TexDbImage image;
    ASSERT_TRUE(TexDb_ReadImage(Bytes(record), record.size(), 16, &image));
    EXPECT_EQ(image.faces, 6u);
    ASSERT_EQ(image.levelCount, 2u);
    EXPECT_EQ(image.levels[1].data - Bytes(record), 4 + 64 + 4 + 16 * 6 + 4);
    // One byte short of the last face is refused.
    record.pop_back();
    EXPECT_FALSE(TexDb_ReadImage(Bytes(record), record.size(), 16, &image));
}

}  // namespace
