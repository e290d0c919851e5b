// The check a game font file from the data folder passes before the overlay's atlas takes
// it: a real font passes; a cut one, one whose table lies past its end, one without a
// character map and bytes that are no font do not.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "hud/OverlayFontFile.h"

namespace {

std::vector<uint8_t> FontBytes()
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The directory entry of the table with this tag, or null.
uint8_t* TableEntry(std::vector<uint8_t>& font, const char* tag)
{
    const size_t tables = size_t(font[4]) << 8 | font[5];
    for (size_t i = 0; i < tables; ++i)
        if (std::memcmp(&font[12 + i * 16], tag, 4) == 0)
            return &font[12 + i * 16];
    return nullptr;
}

}  // namespace

TEST(OverlayFontFile, OnlyAWholeReadableFontIsTaken)
{
    const std::vector<uint8_t> font = FontBytes();
    if (font.empty())
        GTEST_SKIP() << "no DejaVu font on this machine";
    EXPECT_TRUE(OverlayFontFileUsable(font.data(), font.size()));

    std::vector<uint8_t> cut(font.begin(), font.begin() + font.size() / 2);
    EXPECT_FALSE(OverlayFontFileUsable(cut.data(), cut.size())) << "cut in half";
    EXPECT_FALSE(OverlayFontFileUsable(font.data(), 40)) << "its directory cut";

    std::vector<uint8_t> far = font;
    uint8_t* glyf = TableEntry(far, "glyf");
    ASSERT_NE(glyf, nullptr);
    glyf[8] = 0x7F;  // offset far past the end
    EXPECT_FALSE(OverlayFontFileUsable(far.data(), far.size())) << "a table past the end";

    std::vector<uint8_t> noMap = font;
    uint8_t* cmap = TableEntry(noMap, "cmap");
    ASSERT_NE(cmap, nullptr);
    std::memcpy(cmap, "xmap", 4);
    EXPECT_FALSE(OverlayFontFileUsable(noMap.data(), noMap.size())) << "no character map";

    std::vector<uint8_t> text(4096, 'a');
    EXPECT_FALSE(OverlayFontFileUsable(text.data(), text.size()));
    EXPECT_FALSE(OverlayFontFileUsable(nullptr, 0));
}
