// The check a game font file from the data folder passes before the overlay's atlas takes
// it: a real font passes; a cut one, one whose table lies past its end, one without a
// character map and bytes that are no font do not. A refused file is logged once a start,
// at every screen height.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include <imgui.h>
#include <stdlib.h>

#include "hud/ImGuiOverlay.h"
#include "hud/OverlayFontFile.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"
#include "src/skel/apple/MainThread.h"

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

namespace {

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBig16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// The table's bytes in the font.
uint8_t* Table(std::vector<uint8_t>& font, const char* tag)
{
    uint8_t* entry = TableEntry(font, tag);
    return entry ? &font[Big32(entry + 8)] : nullptr;
}

// The overlay's ranges: the atlas reads these characters.
const ImWchar kRanges[] = {0x0020, 0x0080, 0x00A0, 0x00C0, 0x0400, 0x0460, 0x0490, 0x04A0,
                           0x2010, 0x2040, 0x20A0, 0x20B0, 0x2110, 0x2130, 0};

// The atlas built from the font as the overlay builds it.
bool AtlasBuilds(const std::vector<uint8_t>& font)
{
    ImFontAtlas atlas;
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(font.data()), int(font.size()), 15.0f, &config, kRanges);
    return atlas.Build();
}

}  // namespace

// Damage inside the tables the reader trusts is refused: glyphs past their table, a box
// turned inside out, a compound glyph made of itself, a character map whose segments run
// past the file, no long metrics, and outlines of the other kind.
TEST(OverlayFontFile, TablesThatDisagreeAreRefused)
{
    const std::vector<uint8_t> font = FontBytes();
    if (font.empty())
        GTEST_SKIP() << "no DejaVu font on this machine";
    ASSERT_TRUE(OverlayFontFileUsable(font.data(), font.size(), kRanges));
    ASSERT_TRUE(AtlasBuilds(font));
    const bool longOffsets = Table(const_cast<std::vector<uint8_t>&>(font), "head")[51] == 1;
    ASSERT_TRUE(longOffsets) << "the cases below write long glyph offsets";

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"a glyph past its table",
         [](std::vector<uint8_t>& f) {
             uint8_t* loca = Table(f, "loca");
             std::memset(loca + 4 * 40, 0x7F, 4);
         }},
        {"a box inside out",
         [](std::vector<uint8_t>& f) {
             uint8_t* loca = Table(f, "loca");
             uint8_t* glyph = Table(f, "glyf") + Big32(loca + 4 * 40);
             PutBig16(glyph + 2, 900);  // xMin beyond xMax
             PutBig16(glyph + 6, 10);
         }},
        {"a glyph box of thousands of ems",
         [](std::vector<uint8_t>& f) {
             uint8_t* loca = Table(f, "loca");
             uint8_t* glyph = Table(f, "glyf") + Big32(loca + 4 * 40);
             PutBig16(glyph + 2, uint16_t(-32000));
             PutBig16(glyph + 6, 32000);
         }},
        {"a compound glyph made of itself",
         [](std::vector<uint8_t>& f) {
             uint8_t* loca = Table(f, "loca");
             uint8_t* glyph = Table(f, "glyf") + Big32(loca + 4 * 40);
             PutBig16(glyph, 0xFFFF);        // compound
             PutBig16(glyph + 10, 2);        // offsets as values, no more components
             PutBig16(glyph + 12, 40);       // itself
         }},
        {"an outline's points past its data",
         [](std::vector<uint8_t>& f) {
             uint8_t* loca = Table(f, "loca");
             uint8_t* glyph = Table(f, "glyf") + Big32(loca + 4 * 40);
             if (int16_t(glyph[0] << 8 | glyph[1]) > 0)
                 PutBig16(glyph + 10, 0xFFF0);  // the first contour ends at point 65521
         }},
        {"no long metrics",
         [](std::vector<uint8_t>& f) { PutBig16(Table(f, "hhea") + 34, 0); }},
        {"a unit ascent",
         [](std::vector<uint8_t>& f) {
             PutBig16(Table(f, "hhea") + 4, 1);
             PutBig16(Table(f, "hhea") + 6, 0);
         }},
        {"more glyphs than the index table holds",
         [](std::vector<uint8_t>& f) { PutBig16(Table(f, "maxp") + 4, 0xFFFF); }},
        {"outlines of the other kind", [](std::vector<uint8_t>& f) { std::memcpy(TableEntry(f, "glyf"), "CFF ", 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = font;
        c.damage(damaged);
        EXPECT_FALSE(OverlayFontFileUsable(damaged.data(), damaged.size(), kRanges));
    }
}

// Random bytes changed past the table directory: what the check takes, the atlas builds
// (a crash or, under the address sanitizer, a read outside the file fails the test).
TEST(OverlayFontFile, AFontDamagedAtRandomIsRefusedOrBuilds)
{
    const std::vector<uint8_t> font = FontBytes();
    if (font.empty())
        GTEST_SKIP() << "no DejaVu font on this machine";
    const size_t directoryEnd = 12 + 16 * (size_t(font[4]) << 8 | font[5]);
    std::mt19937 random(20261218);
    int taken = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> damaged = font;
        std::uniform_int_distribution<size_t> where(directoryEnd, damaged.size() - 1);
        for (int k = 0; k < 16; ++k)
            damaged[where(random)] = uint8_t(random());
        if (OverlayFontFileUsable(damaged.data(), damaged.size(), kRanges)) {
            ++taken;
            EXPECT_TRUE(AtlasBuilds(damaged)) << "round " << round;
        }
    }
    // Most bytes lie in outlines no range asks for: damage there still builds.
    EXPECT_GT(taken, 0);
}

namespace {

int gRefusals = 0;

void CountRefusals(const char* text)
{
    if (std::strstr(text, "FONTS\\ARIAL.TTF is not a font the overlay can read"))
        ++gRefusals;
}

}  // namespace

// A data folder whose ARIAL.TTF has a compound glyph made of itself: the overlay logs its
// refusal once at each start, also at 2160 pixels high, where the atlas of glyphs at twice
// the overlay size passes 2048 pixels and the fonts are built again at the overlay size.
TEST(OverlayFontFile, ARefusedGameFileIsLoggedOnceAtEveryScreenHeight)
{
    std::vector<uint8_t> font = FontBytes();
    if (font.empty())
        GTEST_SKIP() << "no DejaVu font on this machine";
    uint8_t* glyph = Table(font, "glyf") + Big32(Table(font, "loca") + 4 * 40);
    PutBig16(glyph, 0xFFFF);   // compound
    PutBig16(glyph + 10, 2);   // offsets as values, no more components
    PutBig16(glyph + 12, 40);  // itself
    ASSERT_FALSE(OverlayFontFileUsable(font.data(), font.size(), kRanges));

    char pattern[] = "/tmp/overlayfonts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directories(folder / "FONTS");
    {
        std::ofstream out(folder / "FONTS" / "ARIAL.TTF", std::ios::binary);
        out.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
    }
    const std::string previousFolder = Skel_GetDataDirectory();
    Skel_SetDataDirectory(folder.c_str());
    const int32_t previousHeight = SkelGlobals.height;
    DebugLog_SetSink(CountRefusals);
    const struct {
        int32_t height;
        bool doubled;  // glyphs rasterised at twice the overlay size
    } cases[] = {{360, true}, {1080, true}, {2160, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        gRefusals = 0;
        SkelGlobals.height = c.height;
        EXPECT_TRUE(ImGuiOverlay_Initialise());
        EXPECT_EQ(gRefusals, 1);
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        const float overlaySize = float(c.height) * 15.0f / 480.0f;
        EXPECT_FLOAT_EQ(atlas.ConfigData[0].SizePixels, c.doubled ? 2 * overlaySize : overlaySize);
        ImGuiOverlay_Shutdown();
    }
    DebugLog_SetSink(nullptr);
    SkelGlobals.height = previousHeight;
    Skel_SetDataDirectory(previousFolder.c_str());
    std::filesystem::remove_all(folder);
}
