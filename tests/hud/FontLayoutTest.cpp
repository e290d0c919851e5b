// The bitmap-font layout: width tables, line filling, alignment, tokens and the run
// batch, observed through the glyphs the batch draws (no engine: a 640 x 480 screen).

#include "hud/Font.h"
#include "src/rw/TxdStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DrawnGlyph {
    int32_t glyph;
    float x, y;
    CFontColour colour;
};

std::vector<uint16_t> Wide(const std::string& text)
{
    std::vector<uint16_t> out(text.size() + 1);
    CFont::AsciiToUnicode(text.c_str(), out.data());
    return out;
}

class FontLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        CTxdStore::Initialise();
        CFont::Initialise();
        CFont::InitPerFrame();
        CFont_SetGlyphObserver(
            [](int32_t glyph, float x, float y, CFontColour colour, void* context) {
                static_cast<FontLayout*>(context)->drawn.push_back({glyph, x, y, colour});
            },
            this);
        CFont::SetColor(0xFFFFFFFFu);
    }
    void TearDown() override
    {
        CFont_SetGlyphObserver(nullptr, nullptr);
        CFont::InitPerFrame();
        CFont::Shutdown();
        CTxdStore::Shutdown();
    }

    // Prints and draws the batch; returns the glyphs drawn.
    std::vector<DrawnGlyph> Print(float x, float y, std::vector<uint16_t>& text)
    {
        drawn.clear();
        CFont::PrintString(x, y, text.data());
        CFont::FlushBatch();
        return drawn;
    }
    std::vector<DrawnGlyph> Print(float x, float y, const std::string& text)
    {
        std::vector<uint16_t> wide = Wide(text);
        return Print(x, y, wide);
    }
    static float Width(const std::string& text) { return CFont::MeasureRun(Wide(text).data(), true); }

    std::vector<DrawnGlyph> drawn;
};

TEST_F(FontLayout, WidthTablesHoldTheTellingRows)
{
    struct Row {
        int32_t glyph;
        int16_t style0, style1;
    };
    const Row rows[] = {{0, 12, 15}, {1, 9, 7}, {16, 18, 20}, {33, 16, 22}, {65, 14, 17}, {30, 30, 24}, {61, 33, 30}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.glyph);
        EXPECT_EQ(CFont_TableWidth(0, r.glyph), r.style0);
        EXPECT_EQ(CFont_TableWidth(1, r.glyph), r.style1);
    }
    EXPECT_EQ(CFont_TableWidth(0, 210), 0);
    EXPECT_EQ(CFont_TableWidth(2, 0), 0);
    // ">" measures as "]" in the plain set; scale x multiplies.
    EXPECT_FLOAT_EQ(Width(">"), 33.0f);
    CFont::SetScale(2.0f, 1.0f);
    EXPECT_FLOAT_EQ(Width("A a"), 2.0f * (16 + 12 + 14));
}

TEST_F(FontLayout, WrapsBeforeTheWordThatWouldPassTheEdge)
{
    // "AAAA" = 64, space 12: at x 100 with the edge at 200, "AAAA AAAA" ends at 240.
    CFont::SetWrapx(200.0f);
    const std::vector<DrawnGlyph> g = Print(100.0f, 50.0f, "AAAA AAAA AAAAAAAAAA B");
    ASSERT_EQ(g.size(), 19u);
    EXPECT_FLOAT_EQ(g[0].x, 100.0f);
    EXPECT_FLOAT_EQ(g[0].y, 50.0f);
    EXPECT_FLOAT_EQ(g[4].x, 100.0f);  // second word on the second line
    EXPECT_FLOAT_EQ(g[4].y, 68.0f);
    // A word of 160 units is alone on its line and runs past the edge.
    EXPECT_FLOAT_EQ(g[8].y, 86.0f);
    EXPECT_FLOAT_EQ(g[17].x, 100.0f + 9 * 16);
    EXPECT_FLOAT_EQ(g[18].y, 104.0f);
}

TEST_F(FontLayout, StarTextsPrintNothingAndATrailingSpaceIsCut)
{
    EXPECT_TRUE(Print(10.0f, 10.0f, "*AB").empty());
    std::vector<uint16_t> text = Wide("AB ");
    EXPECT_EQ(Print(10.0f, 10.0f, text).size(), 2u);
    EXPECT_EQ(text[2], 0);
}

TEST_F(FontLayout, JustifyWidensTheGapsOfFullLinesOnly)
{
    // Three words of 32 on a line: acc = 10 + 3 x (32 + 12) = 142; the edge at 150 leaves
    // 8 for two gaps, 4 each.
    CFont::SetWrapx(150.0f);
    CFont::SetJustifyOn();
    const std::vector<DrawnGlyph> g = Print(10.0f, 20.0f, "AA AA AA AA AA");
    ASSERT_EQ(g.size(), 10u);
    EXPECT_FLOAT_EQ(g[2].x, 10.0f + 32 + 12 + 4);
    EXPECT_FLOAT_EQ(g[4].x, 10.0f + 2 * (32 + 12 + 4));
    EXPECT_FLOAT_EQ(g[6].y, 38.0f);
    EXPECT_FLOAT_EQ(g[8].x, 10.0f + 32 + 12);  // the last line keeps its spaces
}

TEST_F(FontLayout, CentredAndRightAlignedLinesArePlacedByTheirWidth)
{
    struct Case {
        const char* name;
        void (*set)();
        float firstX, lastX;
    };
    // Line 1 "AA AA " is 88 with its trailing space; line 2 "AA" is 32.
    const Case cases[] = {
        {"centre", [] { CFont::SetCentreOn(); CFont::SetCentreSize(100.0f); }, 300.0f - 44.0f, 300.0f - 16.0f},
        {"right", [] { CFont::SetRightJustifyOn(); CFont::SetRightJustifyWrap(200.0f); }, 300.0f - 88.0f,
         300.0f - 32.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFont::SetLeftAligned();
        c.set();
        const std::vector<DrawnGlyph> g = Print(300.0f, 40.0f, "AA AA AA");
        ASSERT_EQ(g.size(), 6u);
        EXPECT_FLOAT_EQ(g[0].x, c.firstX);
        EXPECT_FLOAT_EQ(g[4].x, c.lastX);
        EXPECT_FLOAT_EQ(g[4].y, 58.0f);
    }
}

TEST_F(FontLayout, ColourTokensLastIntoLaterTextsAndAreIgnoredOnBlack)
{
    std::vector<DrawnGlyph> g = Print(10.0f, 10.0f, "A~r~B");
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].colour.r, 255);
    EXPECT_EQ(g[0].colour.g, 255);
    EXPECT_EQ(g[1].colour.g, 150);
    EXPECT_EQ(g[1].colour.b, 225);
    EXPECT_EQ(CFont_GetColor().g, 150);
    g = Print(10.0f, 10.0f, "C");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].colour.g, 150);

    CFont::SetColor(0xFF000000u);
    g = Print(10.0f, 10.0f, "A~r~B");
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[1].colour.r, 0);
    EXPECT_FLOAT_EQ(g[1].x, 10.0f + 16);  // the token's text is not drawn
}

TEST_F(FontLayout, TokensBreakNothingAndOnlyCountedIconsMeasure)
{
    std::vector<DrawnGlyph> g = Print(10.0f, 10.0f, "A~n~B~N~C");
    ASSERT_EQ(g.size(), 3u);
    EXPECT_FLOAT_EQ(g[2].y, 10.0f);
    EXPECT_FLOAT_EQ(g[2].x, 10.0f + 32);

    EXPECT_FLOAT_EQ(Width("A~H~B"), 32.0f);
    EXPECT_FLOAT_EQ(Width("A~A~B"), 32.0f + 17);
    g = Print(10.0f, 10.0f, "A~H~B");
    ASSERT_EQ(g.size(), 2u);
    EXPECT_FLOAT_EQ(g[1].x, 10.0f + 16 + 17);  // drawing advances past the icon
    // Groups apply in order: red, then bold (three copies a pixel apart).
    g = Print(10.0f, 10.0f, "~r~~B~A");
    ASSERT_EQ(g.size(), 3u);
    EXPECT_FLOAT_EQ(g[2].x, 12.0f);
    EXPECT_EQ(g[0].colour.b, 225);
}

TEST_F(FontLayout, AnUnclosedTokenEndsAtTheTerminator)
{
    // The bytes after the terminator would close the token and draw "Z" if read.
    const std::string cases[] = {"AB~r", "AB~", "AB~r~~x"};
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        std::vector<uint16_t> text = Wide(c + std::string(1, '\0') + "~Z");
        text.resize(c.size() + 4);
        EXPECT_FLOAT_EQ(CFont::MeasureRun(text.data(), true), 32.0f);
        float box[4];
        CFont::MeasureTextBox(10.0f, 10.0f, text.data(), box);
        EXPECT_FLOAT_EQ(box[3], 10.0f + 18 + 4);
        const std::vector<DrawnGlyph> g = Print(10.0f, 10.0f, text);
        ASSERT_EQ(g.size(), 2u);
        EXPECT_EQ(g[1].glyph, 'B' - 32);
    }
}

TEST_F(FontLayout, DropShadowIsQueuedFirstInTheDropColour)
{
    // 640 x 480 at aspect 4/3: 2 units are 2 pixels each way.
    CFont::SetDropShadowPosition(2);
    CFont::SetDropColor(0xFF000000u);
    const std::vector<DrawnGlyph> g = Print(10.0f, 10.0f, "A~r~B");
    ASSERT_EQ(g.size(), 4u);
    EXPECT_FLOAT_EQ(g[0].x, 12.0f);
    EXPECT_FLOAT_EQ(g[0].y, 12.0f);
    EXPECT_EQ(g[1].colour.r, 0);  // black shadow: its token is ignored
    EXPECT_FLOAT_EQ(g[2].x, 10.0f);
    EXPECT_EQ(g[3].colour.g, 150);
}

TEST_F(FontLayout, RemapAndScreenEdgesChooseWhatIsDrawn)
{
    CFont::SetStyle(2);
    EXPECT_EQ(CFont_GetStyle(), 1);
    EXPECT_TRUE(CFont_GetRemap());
    std::vector<DrawnGlyph> g = Print(10.0f, 10.0f, "7!7");
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].glyph, 151);
    EXPECT_EQ(g[1].glyph, 0);  // "!" shows the blank cell
    EXPECT_FLOAT_EQ(g[2].x, 10.0f + CFont_TableWidth(1, 151) + CFont_TableWidth(1, 208));

    CFont::SetStyle(0);
    EXPECT_TRUE(Print(0.0f, 10.0f, "A").empty());
    EXPECT_TRUE(Print(10.0f, 0.0f, "A").empty());
    EXPECT_EQ(Print(640.0f, 10.0f, "A").size(), 1u);
}

TEST_F(FontLayout, ALineLongerThanTheBatchStaysInsideIt)
{
    CFont::SetWrapx(1.0e9f);
    const std::vector<DrawnGlyph> g = Print(1.0f, 10.0f, std::string(900, 'i'));
    EXPECT_LE(CFont_BatchBytes(), 1024);
    EXPECT_GT(g.size(), 40u);  // the visible part of the cut line
    for (int i = 0; i < 30; ++i) {
        std::vector<uint16_t> text = Wide("AAAA");
        CFont::PrintString(10.0f, 10.0f + float(i), text.data());
        EXPECT_LE(CFont_BatchBytes(), 1024);
    }
}

}  // namespace
