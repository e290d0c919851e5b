// Colour tags: the app's runs, the overlay's segments, and hexadecimal colours.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/ColourTags.h"
#include "app/shell/GUIHelper.h"
#include "src/core/DebugLog.h"

using ColouredRun = GUIHelper::ColoredString;

namespace {
// Lines caught by the sink. They are cleared before each case, so a message from one case cannot
// count for the next.
std::vector<std::string> gLog;
void Capture(const char* line) { gLog.emplace_back(line); }
}  // namespace

TEST(ColourTags, TheAppsRunsFollowTheTagsTable)
{
    // A tag here is a brace and the seven characters after it, the last of which is not checked:
    // "{FF0000)xyz" still gives red "xyz". With fewer characters left, as in "ab{FF0000", the text
    // stays plain. A tag at the very end adds no run, but two tags in a row leave an empty run
    // between them. A bad colour still splits the text, and what follows it is white in these
    // cases.
    struct Case {
        const char* text;
        std::vector<ColouredRun> runs;
        const char* logged;  // the bad tag named in the log, or null
    } cases[] = {
        {"Hello", {{0xFFFFFF, "Hello"}}, nullptr},
        {"", {}, nullptr},
        {"{FF0000}Red{00FF00}Green", {{0xFF0000, "Red"}, {0x00FF00, "Green"}}, nullptr},
        {"A{FF0000}{00FF00}B", {{0xFFFFFF, "A"}, {0xFF0000, ""}, {0x00FF00, "B"}}, nullptr},
        {"x{ZZZZZZ}y", {{0xFFFFFF, "x"}, {0xFFFFFF, "y"}}, "ZZZZZZ"},
        {"ab{FF0000", {{0xFFFFFF, "ab{FF0000"}}, nullptr},
        {"{FF0000}", {}, nullptr},
        {"ab{FF0000}", {{0xFFFFFF, "ab"}}, nullptr},
        {"{FF0000)xyz", {{0xFF0000, "xyz"}}, nullptr},
        {"{ff8800}low", {{0xFF8800, "low"}}, nullptr},
        {"{12GG34}x", {{0xFFFFFF, "x"}}, "12GG34"},
        {"{-12345}x", {{0xFFFFFF, "x"}}, "-12345"},
        {"{12{456}xyz", {{0xFFFFFF, "xyz"}}, "12{456"},
        {"Ж{00FF00}Ёлка", {{0xFFFFFF, "Ж"}, {0x00FF00, "Ёлка"}}, nullptr},
        {"ЖЖ{ЖЖЖЖЖЖ}x", {{0xFFFFFF, "ЖЖ"}, {0xFFFFFF, "x"}}, "ЖЖЖЖЖЖ"},
        {"Жx{FF0000}", {{0xFFFFFF, "Жx"}}, nullptr},
    };
    DebugLog_SetSink(Capture);
    for (const Case& c : cases) {
        gLog.clear();
        EXPECT_EQ(GUIHelper::parseColoredText(c.text), c.runs) << c.text;
        if (c.logged) {
            // Stops the test unless there is exactly one line, because gLog[0] is read next.
            ASSERT_EQ(gLog.size(), 1u) << c.text;
            EXPECT_NE(gLog[0].find(std::string("Invalid color format: ") + c.logged), std::string::npos) << gLog[0];
        } else {
            EXPECT_TRUE(gLog.empty()) << c.text;
        }
    }
    DebugLog_SetSink(nullptr);
}

TEST(ColourTags, TheOverlaysSegmentsNeedTheBraceAndReadLeadingDigits)
{
    // The overlay differs from the app in three ways shown here. The closing brace must be there,
    // so "{FF0000)xyz" stays text. Leading digits are enough, so "{12GG34}" gives 0x12. A tag at
    // the end gives an empty segment of its own.
    struct Case {
        const char* text;
        std::vector<std::pair<long, std::string>> segments;  // colour (-1 none, -2 no tag), text
    } cases[] = {
        {"Hello", {{-2, "Hello"}}},
        {"{FF0000}Red{00FF00}Green", {{0xFF0000, "Red"}, {0x00FF00, "Green"}}},
        {"{FF0000)xyz", {{-2, "{FF0000)xyz"}}},
        {"{12GG34}x", {{0x12, "x"}}},
        {"{ZZZZZZ}x", {{-1, "x"}}},
        {"a{FF0000}", {{-2, "a"}, {0xFF0000, ""}}},
        {"ab{FF0000", {{-2, "ab{FF0000"}}},
    };
    for (const Case& c : cases) {
        auto segments = ColourTags::Split(c.text, ColourTags::kOverlayRules);
        // The counts must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(segments.size(), c.segments.size()) << c.text;
        for (size_t i = 0; i < segments.size(); ++i) {
            // Folds two facts into one number: no tag before the segment is -2, a tag without a
            // readable colour is -1, and anything else is the colour itself.
            long colour = !segments[i].afterTag ? -2 : segments[i].colour ? long(*segments[i].colour) : -1;
            EXPECT_EQ(colour, c.segments[i].first) << c.text << " segment " << i;
            EXPECT_EQ(segments[i].text, c.segments[i].second) << c.text << " segment " << i;
        }
    }
    // Counted in bytes, a two-byte letter fills two of the seven places: the overlay
    // sees a tag where the app, counting characters, sees plain text.
    auto bytes = ColourTags::Split("{FF00Ж}", ColourTags::kOverlayRules);
    // After the brace come four digits and two bytes of the letter, so the closing brace is the
    // seventh byte. The scan stops at the letter and keeps 0xFF00. The app counts only six
    // characters after the brace and finds no tag.
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(bytes[0].colour, 0xFF00u);
    EXPECT_EQ(GUIHelper::parseColoredText("{FF00Ж}"), (std::vector<ColouredRun>{{0xFFFFFF, "{FF00Ж}"}}));
}

TEST(ColourTags, ColouredTextGivesEachRunItsFontAndColour)
{
    ui::AttributedString s = GUIHelper::coloredText("a{FF8000}bc", "Montserrat-Bold", 14);
    EXPECT_EQ(s.string(), "abc");
    // Index 0 is the "a" before the tag and index 1 is the "b" after it, since the tag itself
    // takes no place in the string.
    ui::TextAttributes first = s.attributesAt(0), second = s.attributesAt(1);
    EXPECT_EQ(first.font, ui::Font::named("Montserrat-Bold", 14));
    EXPECT_EQ(first.foregroundColor, (ui::Color{1, 1, 1, 1}));
    EXPECT_EQ(second.foregroundColor, (ui::Color{1, 128 / 255.0, 0, 1}));
    // A lone tag yields no runs, so nothing is appended.
    EXPECT_TRUE(GUIHelper::coloredText("{FF0000}", "X", 1).empty());
}

TEST(ColourTags, HexColoursReadAndWriteAsTheScreensExpect)
{
    EXPECT_EQ(UIColor::fromHex("  #00ff00 \n"), (ui::Color{0, 1, 0, 1}));
    // Eight digits end with the alpha here: 80 is 128 of 255.
    EXPECT_EQ(UIColor::fromHex("00FF0080"), (ui::Color{0, 1, 0, 128 / 255.0}));
    EXPECT_EQ(UIColor::fromHex("FFF"), std::nullopt);
    EXPECT_EQ(UIColor::fromHex("GG0000"), std::nullopt);
    // Six characters pass the length check, but the scan stops at the first G with 0x12, which
    // lands in the lowest byte, blue.
    EXPECT_EQ(UIColor::fromHex("12GG34"), (ui::Color{0, 0, 0x12 / 255.0, 1})) << "length of the text, value of the scan";
    EXPECT_EQ(UIColor::hexString(ui::Color{1, 0, 0, 1}), "FF0000");
    // Half of 255 is 127.5, written as 128, or 80. The opaque colour above gets six digits with no
    // alpha.
    EXPECT_EQ(UIColor::hexString(ui::Color{0, 0, 0, 0.5}), "00000080");
    EXPECT_EQ(UIColor::hexString(*UIColor::fromHex("1A2B3C")), "1A2B3C");
}

TEST(ColourTags, TheStoresHexColoursTrimTheTextAndReadByLength)
{
    // Unlike fromHex, this reader takes three digits, puts the alpha first when there are eight,
    // and answers opaque black for a wrong length where fromHex gives nullopt.
    struct Case {
        const char* text;
        ui::Color colour;
    } cases[] = {
        {"#E2310C", ui::Color{226 / 255.0, 49 / 255.0, 12 / 255.0, 1}},
        {"  ffba08\n", ui::Color{1, 186 / 255.0, 8 / 255.0, 1}},
        {"80FF0000", ui::Color{1, 0, 0, 128 / 255.0}},  // ARGB
        {"#F0A", ui::Color{1, 0, 170 / 255.0, 1}},      // each digit doubled
        {"12345", ui::Color{0, 0, 0, 1}},                // any other length: opaque black
        {"", ui::Color{0, 0, 0, 1}},
        {"12GG34", ui::Color{0, 0, 0x12 / 255.0, 1}},  // digits up to the first other character
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIColor::withHexString(c.text), c.colour) << c.text;
}

TEST(ColourTags, GroupedThousandsTakesOnlyWholeIntegerTexts)
{
    // The text has to be an integer from end to end and fit in 64 signed bits, otherwise it comes
    // back unchanged. The largest such number is grouped, while the next one up is returned as it
    // was. Leading zeros, a plus sign and the minus of "-0" are dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},           {"999", "999"},         {"1000", "1.000"},
        {"1234567", "1.234.567"}, {"-1500", "-1.500"}, {"+12", "12"},
        {"0001000", "1.000"}, {"-0", "0"},            {"9223372036854775807", "9.223.372.036.854.775.807"},
        {"9223372036854775808", "9223372036854775808"}, {"12 000", "12 000"}, {"12a", "12a"},
        {"", ""},             {"-", "-"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(String::groupedThousands(in), out) << in;
}
