// The overlay's side of the server's texts without a screen: sprite names of text
// draws, tilde-coded lines, timed screen texts by style, fixed-size wide strings, and the
// players' name tags.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "hud/NameTags.h"
#include "hud/ScreenText.h"
#include "hud/TextDraw.h"
#include "netgame/NetTextPools.h"
#include "src/core/Timer.h"

namespace {

// The suffix goes by the whole pair, not the dictionary alone: ld_spac:white gains one, while
// ld_spac:my_logo and ld_shtr:white come out as the bare texture name. Matching ignores case, and
// the result's spelling need not be the input's: both ld_spac:white and LD_SPAC:WHITE give
// white_LD_SPAC.
TEST(TextDrawSprite, NamesTakeTheirDictionaryWhereTheGameFilesDo)
{
    const struct {
        const char* text;
        const char* texture;
    } cases[] = {
        {"ld_spac:white", "white_LD_SPAC"},
        {"LD_SPAC:WHITE", "white_LD_SPAC"},
        {"", "white_LD_SPAC"},
        {"ld_spac:shoot", "shoot_LD_SPAC"},
        {"ld_shtr:ship", "ship_ld_shtr"},
        {"ld_spac:back8", "back8_ld_spac"},
        {"LOADSUK:Loadsc12", "Loadsc12_LOADSUK"},
        {"ld_spac:my_logo", "my_logo"},
        {"no_dictionary", "no_dictionary"},
        {"ld_shtr:white", "white"},
    };
    for (const auto& c : cases) {
        char name[64];
        CTextDraw::SpriteTextureName(c.text, name, sizeof name);
        EXPECT_STREQ(name, c.texture) << c.text;
    }
}

// Measuring needs the overlay's fonts, so the overlay is started and shut down around each test.
// Width measures plain text at size 20, the font size the records below use, so its sums can be
// compared with the coloured text's own measure.
class TildeText : public testing::Test {
protected:
    void SetUp() override { ImGuiOverlay_Initialise(); }
    void TearDown() override { ImGuiOverlay_Shutdown(); }
    static float Width(const char* text)
    {
        float w = 0;
        ImGuiOverlay_CalcTextSize(text, 20, &w, nullptr);
        return w;
    }
};

TEST_F(TildeText, CodesSplitLinesAndOnlyTheLetterCountsAsWidth)
{
    // Widths of pieces on one line add up, while across lines the widest counts. Each newline
    // code, in either case, adds 20 to the height: a~N~b~n~c makes three lines, so 60. A tilde
    // with no partner is no code and is measured as a letter with the rest.
    const struct {
        const char* text;
        float width;
        float height;
    } cases[] = {
        {"~r~red~w~white", Width("red") + Width("white"), 20},
        {"one~n~three", std::max(Width("one"), Width("three")), 40},
        {"a~N~b~n~c", std::max({Width("a"), Width("b"), Width("c")}), 60},
        {"~h~~h~x", Width("x"), 20},
        {"unclosed~r", Width("unclosed~r"), 20},
        {"", 0, 20},
    };
    for (const auto& c : cases) {
        OverlayColouredText record;
        record.fontSize = 20;
        record.text = c.text;
        // No row expects -1, so a size the call leaves unwritten fails the comparison.
        float w = -1, h = -1;
        ImGuiOverlay_DrawColouredText(record, &w, &h);
        EXPECT_FLOAT_EQ(w, c.width) << c.text;
        EXPECT_FLOAT_EQ(h, c.height) << c.text;
    }
}

// The screen texts and the game clock are global, so the texts are cleared both before and after
// each test, and the clock starts at 10'000 ms and is put back at the end.
class ScreenTexts : public testing::Test {
protected:
    void SetUp() override
    {
        savedTime = CTimer::GetTimeInMilliseconds();
        CTimer::SetTimeInMilliseconds(10'000);
        ScreenText_Clear();
    }
    void TearDown() override
    {
        ScreenText_Clear();
        CTimer::SetTimeInMilliseconds(savedTime);
    }
    // Makes a heap copy for ScreenText_Set, which takes the buffer over: the tests never free it,
    // so each call needs a fresh one and a string literal must not be passed directly.
    static char* Text(const char* s)
    {
        char* buffer = new char[std::strlen(s) + 1];
        std::strcpy(buffer, s);
        return buffer;
    }
    // Moving the clock alone ends no text; the expiry is seen after ScreenText_Process has run at
    // the new time.
    static void At(uint32_t ms)
    {
        CTimer::SetTimeInMilliseconds(ms);
        ScreenText_Process();
    }
    uint32_t savedTime = 0;
};

// A text still shows at the exact end of its time and is gone one millisecond later: the 2000 ms
// text set at 10'500 is there at 12'500 and not at 12'501. The first text of style 3 would have
// ended at 15'000; its replacement, set at 10'500, runs to 15'500.
TEST_F(ScreenTexts, EachStyleShowsItsLatestTextForThatTextsOwnTime)
{
    ScreenText_Set(Text("first"), 5000, 3);
    At(10'500);
    ScreenText_Set(Text("second"), 5000, 3);  // replaces, with its own 5 s
    ScreenText_Set(Text("other"), 2000, 1);
    ScreenText_Set(Text("none"), 1000, 7);    // no such style: released (the leak check sees it)
    ScreenText_Set(Text("blink"), 0, 6);      // one frame: gone once the time moves on
    EXPECT_STREQ(ScreenText_Get(3), "second");
    EXPECT_STREQ(ScreenText_Get(6), "blink");
    At(10'500);
    EXPECT_STREQ(ScreenText_Get(6), "blink") << "the time stood still";
    At(10'501);
    EXPECT_EQ(ScreenText_Get(6), nullptr);
    At(12'500);
    EXPECT_STREQ(ScreenText_Get(1), "other");
    At(12'501);
    EXPECT_EQ(ScreenText_Get(1), nullptr);
    At(15'000);
    EXPECT_STREQ(ScreenText_Get(3), "second") << "the first text's time does not end the second";
    At(15'501);
    EXPECT_EQ(ScreenText_Get(3), nullptr);
}

// A player's name as the server sent it (Windows-1251) reaches the overlay in UTF-8, with his id.
TEST(NameTagText, TheNameIsHandedToTheOverlayInUtf8WithTheId)
{
    // Windows-1251 keeps most Cyrillic letters in one run, 0xC0 to 0xFF for U+0410 to U+044F, so
    // 0xCA becomes U+041A. The letter at 0xA8 lies outside that run and becomes U+0401, which is
    // why it has its own row. ASCII names pass unchanged, underscore included.
    const struct {
        const char* name;
        uint16_t id;
        const char* tag;
        const char* speaker;
    } cases[] = {
        {"\xCA\xEE\xED\xF1\xF2\xE0\xED\xF2\xE8\xED_\xC2\xEB\xE0\xE4\xE8\xEC\xE8\xF0\xEE\xE2\xE8\xF7", 500,
         "Константин_Владимирович [500]", "Константин_Владимирович (500)"},
        {"\xA8\xEB\xEA\xE0", 0, "Ёлка [0]", "Ёлка (0)"},
        {"Red_Fox", 1003, "Red_Fox [1003]", "Red_Fox (1003)"},
        {"", 7, " [7]", " (7)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameTags_TagText(c.name, c.id), c.tag);
        EXPECT_EQ(NameTags_SpeakerText(c.name, c.id), c.speaker);
    }
    // The overlay measures the tag's letters, not the raw bytes it cannot read.
    ASSERT_TRUE(ImGuiOverlay_Initialise());
    const auto width = [](const std::string& text) {
        float w = 0;
        ImGuiOverlay_CalcTextSize(text.c_str(), 20, &w, nullptr);
        return w;
    };
    // The first row is used because its name is Cyrillic; an ASCII name has the same bytes in both
    // encodings and would measure the same.
    const std::string tag = NameTags_TagText(cases[0].name, cases[0].id);
    EXPECT_NE(width(tag), width(std::string(cases[0].name) + " [500]"));
    ImGuiOverlay_Shutdown();
}

TEST(WideStringCopy, CopiesAtMostCapacityLessOneAndAlwaysEnds)
{
    // Fifty letters and their terminator, 51 units in all, so a capacity of 51 is the smallest
    // that keeps the whole text.
    std::vector<uint16_t> fifty(51, 'a');
    fifty[50] = 0;
    const struct {
        const char* name;
        const uint16_t* source;
        int32_t capacity;
        size_t kept;  // characters before the terminator
    } cases[] = {
        {"50 into 40", fifty.data(), 40, 39},
        {"50 into 51", fifty.data(), 51, 50},
        {"capacity 1", fifty.data(), 1, 0},
    };
    for (const auto& c : cases) {
        // The 0xFFFF fill shows which units were written. In every row kept + 1 equals the
        // capacity, so the last check below looks at the first unit past it: for capacity 40 that
        // is out[40], after 39 letters and the zero at out[39].
        std::vector<uint16_t> out(64, 0xFFFF);
        WideStringCopy(out.data(), c.source, c.capacity);
        size_t n = 0;
        while (n < out.size() && out[n] == 'a')
            ++n;
        EXPECT_EQ(n, c.kept) << c.name;
        EXPECT_EQ(out[c.kept], 0) << c.name;
        EXPECT_EQ(out[c.kept + 1], 0xFFFF) << c.name << ": nothing written after the terminator";
    }
    // With no source the whole capacity is zeroed, all 40 units, and the 41st stays as it was.
    std::vector<uint16_t> out(41, 0xFFFF);
    WideStringCopy(out.data(), nullptr, 40);
    EXPECT_EQ(std::count(out.begin(), out.begin() + 40, 0), 40);
    EXPECT_EQ(out[40], 0xFFFF);
}

TEST(ServerLogo, TheTextureNameComesFromTheServersNameOnce)
{
    // The name follows a fixed prefix: either the server's name up to its dot, or a colour. The
    // first two rows share kind 1, so there the difference comes from the server's name.
    const struct {
        const char* server;
        uint8_t kind;
        const char* texture;
    } cases[] = {
        {"kestrel.example", 1, "logozkkestrel"},
        {"7seas", 1, "logozkred"},
        {"any.name", 18, "logozkgrey"},
        {"plain", 0, "logozkplain"},
    };
    for (const auto& c : cases) {
        // A pool keeps the first logo it is given, so each row needs a new one.
        CNetTextDrawPool pool;
        EXPECT_FALSE(pool.IsLogoShown());
        pool.SetServerLogo(c.server, c.kind, 0, 0);
        EXPECT_STREQ(pool.LogoTextureName(), c.texture) << c.server;
        EXPECT_TRUE(pool.IsLogoShown());
        pool.SetServerLogo("other.name", 2, 0, 0);
        EXPECT_STREQ(pool.LogoTextureName(), c.texture) << "a second server choice keeps the logo";
    }
    EXPECT_FLOAT_EQ(CNetTextDrawPool::BadgeMarkX(29), 98.0f);
    EXPECT_FLOAT_EQ(CNetTextDrawPool::BadgeMarkX(54), 72.733383f);
}

}  // namespace
