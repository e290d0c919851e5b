// The chat log's store and layout: colour tags, encodings, the 100-line limit, the
// filters of its two entry points, and finger scrolling.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/ChatLog.h"
#include "hud/ImGuiOverlay.h"
#include "netgame/NetGame.h"
#include "src/core/PauseMenu.h"
#include "src/core/PlayerServices.h"

namespace {

// Feeds lines to the chat log and checks how they are split, stored, laid out and scrolled. Text
// enters through Chat_AddLine or the filtering Chat_AddMessage and Chat_AddDebugMessage, and
// Chat_Lines returns it newest first. Scroll offset and switches live in one shared view that
// Chat_View hands out by reference, so tests also write to it to set up a case. The fixture starts
// the overlay before any text is measured; the server test at the end works without it and clears
// the log itself. Run colours hold alpha, blue, green, red from the high byte down, so tag FF0000
// becomes 0xff0000ff.
constexpr uint32_t kRed = 0xff0000ffu, kGreen = 0xff00ff00u, kWhite = 0xffffffffu, kNone = 0u;

class ChatLog : public testing::Test {
protected:
    void SetUp() override
    {
        ImGuiOverlay_Initialise();
        Chat_Clear();
        // 20 lines high at a line height of 21 (14 units of 480): 18 visible lines.
        Chat_SetWidgetRect({10, 20, 300, 420}, 720);
        // Must follow Chat_SetWidgetRect, as line height and visible line count are worked out
        // from the rectangle and screen height given there.
        Chat_Initialise();
    }
    void TearDown() override
    {
        Chat_Clear();
        ImGuiOverlay_Shutdown();
    }
    // Measures at the chat's current line height, the size the run positions are based on, so it
    // needs Chat_Initialise to have run.
    static float Width(const char* text)
    {
        float w = 0;
        ImGuiOverlay_CalcTextSize(text, Chat_View().lineHeight, &w, nullptr);
        return w;
    }
};

struct SegmentCase {
    const char* name;
    std::string text;
    std::vector<ChatSegment> expected;  // x < 0: the width of the previous runs
};

TEST_F(ChatLog, LinesSplitIntoColouredRunsAtTheirTags)
{
    // These bytes are not valid UTF-8: 0xcf opens a two-byte sequence, but 0xf0 cannot continue
    // it. That is what makes the log convert them.
    const std::string cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2";  // "Привет"
    // A tag is recognised by a closing brace seven places after the opening one, whatever stands
    // between. "{AB}xyz}" therefore counts, and its leading digits AB read as 0000AB, a blue of
    // 0xab. "{ZZZZZZ}" has no digits and gives 0, without even alpha. A lone tag leaves no run,
    // whereas an empty line keeps one empty run.
    const SegmentCase cases[] = {
        {"two tags", "{FF0000}Hello {00FF00}world", {{"Hello ", kRed, 0}, {"world", kGreen, -1}}},
        {"tag at the end", "Hi{FF0000}", {{"Hi", kWhite, 0}}},
        {"only a tag", "{FF0000}", {}},
        {"empty", "", {{"", kWhite, 0}}},
        {"no closing brace", "{12}abc", {{"{12}abc", kWhite, 0}}},
        {"letters beyond F", "{ZZZZZZ}x", {{"x", kNone, 0}}},
        {"leading digits", "{AB}xyz}x", {{"x", 0xffab0000u, 0}}},
        {"two tags in a row", "a{FF0000}{00FF00}b", {{"a", kWhite, 0}, {"b", kGreen, -1}}},
        {"Windows-1251", cp1251, {{"Привет", kWhite, 0}}},
        {"UTF-8 kept", "Привет", {{"Привет", kWhite, 0}}},
        {"mixed runs", "ok{FF0000}" + cp1251, {{"ok", kWhite, 0}, {"Привет", kRed, -1}}},
        {"unclosed tag at the end", "abc{FF00", {{"abc{FF00", kWhite, 0}}},
    };
    for (const SegmentCase& c : cases) {
        Chat_AddLine(c.text.c_str(), 0xffffff00u);  // alpha byte ignored: white at full alpha
        const std::vector<ChatSegment> line = Chat_Lines().front();
        ASSERT_EQ(line.size(), c.expected.size()) << c.name;
        // Sum of the widths of the runs so far; a negative expected x stands for this value, as
        // font widths are not known beforehand.
        float x = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            EXPECT_EQ(line[i].text, c.expected[i].text) << c.name;
            EXPECT_EQ(line[i].colour, c.expected[i].colour) << c.name << " " << std::hex << line[i].colour;
            EXPECT_FLOAT_EQ(line[i].x, c.expected[i].x < 0 ? x : 0.0f) << c.name;
            x += Width(line[i].text.c_str());
        }
    }
    // Guards the position checks above, which would also hold if every text measured zero.
    EXPECT_GT(Width("Hello "), 10.0f);
}

// The overlay's fonts hold no emoji: a sequence of them measures (and draws) as one mark,
// the replacement mark the atlas falls back to, and the invisible code points as nothing.
TEST_F(ChatLog, AnEmojiSequenceMeasuresAsOneMarkAndInvisibleCodePointsAsNothing)
{
    // Each text must measure as wide as its "as" text, in which a whole sequence is replaced by
    // one mark or by nothing.
    const struct Case {
        const char* name;
        std::string text, as;
    } cases[] = {
        {"a family joined by three joiners", "Семья \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466!",
         "Семья \uFFFD!"},
        {"a flag", "Флаг \U0001F1F7\U0001F1FA.", "Флаг \uFFFD."},
        {"a skin tone", "ok \U0001F44D\U0001F3FD", "ok \uFFFD"},
        {"a keycap", "1\uFE0F\u20E3 место", "\uFFFD место"},
        {"a tag sequence", "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F go",
         "\uFFFD go"},
        {"two emoji", "\U0001F525\U0001F697", "\uFFFD\uFFFD"},
        {"a heart with its selector", "\u2764\uFE0F да", "\u2764 да"},
        {"joiners and selectors in words", "Ог\u200Dонь\uFE0F се\u200Bрв\u2060ер\u00AD\U000E0041",
         "Огонь сервер"},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Width(c.text.c_str()), Width(c.as.c_str())) << c.name;
    // Were the mark itself to have no width, the cases above could not tell one mark from none.
    EXPECT_GT(Width("\uFFFD"), 2.0f);
}

TEST_F(ChatLog, AnOverlongWindows1251RunIsCutToItsLimit)
{
    const std::string text(600, '\xe0');  // "а" 600 times, not UTF-8
    Chat_AddLine(text.c_str(), kWhite);
    const std::string run = Chat_Lines().front().front().text;
    // Each 0xe0 byte becomes a two-byte letter, so the cut run holds 433 letters in 866 bytes.
    EXPECT_EQ(run.size(), 433u * 2);
    EXPECT_EQ(run.substr(0, 2), "а");
}

TEST_F(ChatLog, TheHundredAndFirstLinePushesOutTheFirst)
{
    for (int i = 1; i <= 101; ++i)
        Chat_AddLine(std::to_string(i).c_str(), kWhite);
    const auto lines = Chat_Lines();
    ASSERT_EQ(lines.size(), 100u);
    // Newest first: "101" is in front and "2" at the back, since "1" was pushed out.
    EXPECT_EQ(lines.front()[0].text, "101");
    EXPECT_EQ(lines.back()[0].text, "2");
}

TEST_F(ChatLog, MessagesWithControlCharactersAreDroppedAndSystemLinesShowTheChat)
{
    // The tab drops the whole message instead of being stripped, whereas the empty message below
    // is stored as a line.
    Chat_AddMessage(kWhite, "a\tb");
    EXPECT_EQ(Chat_LineCount(), 0);
    Chat_AddMessage(kWhite, "");
    ASSERT_EQ(Chat_LineCount(), 1);

    Chat_View().enabled = false;
    Chat_AddDebugMessage("%s", "line\x01");
    EXPECT_EQ(Chat_LineCount(), 1);
    // The rejected line still turned the chat on: the switch does not depend on the text being
    // accepted.
    EXPECT_TRUE(Chat_View().enabled);
    Chat_AddDebugMessage("%s %d", "joined", 7);
    ASSERT_EQ(Chat_LineCount(), 2);
    EXPECT_EQ(Chat_Lines().front()[0].text, "joined 7");
    EXPECT_EQ(Chat_Lines().front()[0].colour, 0xffbebebeu);
    Chat_AddDebugMessage("%s", std::string(700, 'x').c_str());
    // Formatted text is cut to 511 bytes, so 700 letters lose their last 189.
    EXPECT_EQ(Chat_Lines().front()[0].text.size(), 511u);
}

TEST_F(ChatLog, Utf8IsCheckedSequenceBySequence)
{
    // Refused are overlong forms (e0 80 80, c1 81), a surrogate (ed a0 80), a value above U+10FFFF
    // (f4 90 80 80), a cut-off sequence (d0) and the control characters 01 and 7f. Tab, CR and LF
    // pass, so the tab filter of Chat_AddMessage is a separate check.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},       {"plain\t\r\n", true},  {"\xd0\x9f", true},        {"\xe0\xa0\x80", true},
        {"\xe0\x80\x80", false}, {"\xed\xa0\x80", false}, {"\xf0\x90\x80\x80", true}, {"\xf4\x90\x80\x80", false},
        {"\x7f", false},  {"\xc1\x81", false},    {"\xd0", false},           {"\x01", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << testing::PrintToString(std::string(c.text));
}

// 14 units of a 480-pixel screen, raised to the HUD panel texts' least size (15 pixels on
// a 360-pixel screen, shrinking with a lower one) where that is smaller.
TEST_F(ChatLog, TheLineHeightNeverFallsBelowTheHudsLeastTextSize)
{
    const struct {
        float screenHeight, lineHeight;
    } cases[] = {{240, 10}, {360, 15}, {480, 15}, {720, 21}, {1080, 31.5f}};
    // At 240 the scaled height is 7 and the least size 15 * 240 / 360 = 10, so 10 wins; at 480 it
    // is 14 against 15; at 720 the scaled 21 is larger.
    for (const auto& c : cases) {
        Chat_SetWidgetRect({10, 20, 300, 420}, c.screenHeight);
        Chat_Initialise();
        EXPECT_FLOAT_EQ(Chat_View().lineHeight, c.lineHeight) << c.screenHeight;
    }
}

TEST_F(ChatLog, AFingerScrollsOneLinePerTenPixelsWithinTheStoredLines)
{
    ChatLogView& v = Chat_View();
    ASSERT_EQ(v.visibleLines, 18);
    for (int i = 0; i < 5; ++i)
        Chat_AddLine("x", kWhite);
    // Fewer lines than fit: nothing to scroll.
    Chat_ProcessTouchScroll(true, true, 100);
    Chat_ProcessTouchScroll(true, false, 150);
    EXPECT_EQ(v.scrollOffset, 0u);

    for (int i = 0; i < 25; ++i)
        Chat_AddLine("y", kWhite);  // 30 lines: up to 12 back
    // Lifting the finger ends the first drag, so the next press takes 100 as its new reference.
    Chat_ProcessTouchScroll(false, false, 0);
    Chat_ProcessTouchScroll(true, true, 100);
    Chat_ProcessTouchScroll(true, false, 109);  // 9 pixels: nothing
    EXPECT_EQ(v.scrollOffset, 0u);
    // Small moves add up: 104 and 108 leave the reference at 100, so 112 counts as 12 pixels and
    // not as 4.
    Chat_ProcessTouchScroll(true, false, 104);
    Chat_ProcessTouchScroll(true, false, 108);
    Chat_ProcessTouchScroll(true, false, 112);  // 12 from the reference: one line
    EXPECT_EQ(v.scrollOffset, 1u);
    Chat_ProcessTouchScroll(true, false, 137);  // 25 in one frame: one line only
    EXPECT_EQ(v.scrollOffset, 2u);
    // Twenty moves of at least ten pixels would reach 22, but the offset stops at 12, which is 30
    // stored lines less 18 visible.
    for (int i = 0; i < 20; ++i)
        Chat_ProcessTouchScroll(true, false, 150.0f + 10.0f * float(i));
    EXPECT_EQ(v.scrollOffset, 12u);
    // Dragging the other way goes toward the newest line, again by just one line however long the
    // move.
    Chat_ProcessTouchScroll(true, false, 0);
    EXPECT_EQ(v.scrollOffset, 11u);

    // Suppressed by the server: no scrolling.
    v.suppressed = true;
    Chat_ProcessTouchScroll(true, false, 500);
    EXPECT_EQ(v.scrollOffset, 11u);
    // The layout update drops both the scroll offset and the suppression, which the ignored drag
    // had left alone.
    Chat_UpdateLayout();
    EXPECT_EQ(v.scrollOffset, 0u);
    EXPECT_FALSE(v.suppressed);
}

TEST_F(ChatLog, TheResetTurnsTheSwitchesBackOnAndKeepsLinesAndScroll)
{
    ChatLogView& v = Chat_View();
    for (int i = 0; i < 30; ++i)
        Chat_AddLine("x", kWhite);
    v.scrollOffset = 3;
    v.shown = v.enabled = false;
    v.suppressed = true;
    // Only the three switches are reset; the offset of 3 and the 30 lines have to survive.
    ChatLog_ResetState();
    EXPECT_TRUE(v.shown);
    EXPECT_TRUE(v.enabled);
    EXPECT_FALSE(v.suppressed);
    EXPECT_EQ(v.scrollOffset, 3u);
    EXPECT_EQ(Chat_LineCount(), 30);
}

TEST_F(ChatLog, WhileTheLayoutEditorIsAskedForTheChatFollowsItsWidgetEachFrame)
{
    // The pause menu state is global, so it is put in a known state first. The offset and the
    // suppressed flag serve as markers: both survive an update that leaves the layout alone.
    PauseMenu_Reset();
    ChatLogView& v = Chat_View();
    for (int i = 0; i < 30; ++i)
        Chat_AddLine("x", kWhite);
    v.scrollOffset = 2;
    v.suppressed = true;
    ChatLog_Update();
    EXPECT_EQ(v.scrollOffset, 2u);
    EXPECT_TRUE(v.suppressed);
    EXPECT_EQ(v.left, 10.0f);

    PauseMenu_SetState(5);
    ChatLog_Update();
    EXPECT_EQ(v.scrollOffset, 0u);
    EXPECT_FALSE(v.suppressed);
    EXPECT_NE(v.left, 10.0f) << "moved to the widget's rectangle";
    EXPECT_EQ(Chat_LineCount(), 30);
    PauseMenu_Reset();
}

// The chat area is placed at the touch layout's chat control where there is one (beside the
// HUD in the shipped layout) and sized by the layout's chat entry, whatever the control's
// scale; the top-left default where there is none.
TEST_F(ChatLog, TheAreaIsTheLayoutsChatWidget)
{
    // Answers for widget 4 alone, and reports a widget size (240 by 120) that differs from the
    // layout size (200 by 100), so the checks can tell which one was used.
    struct ChatWidgetServices : PlayerServices {
        bool WidgetGetRect(int32_t widget, float* x, float* y, float* width, float* height) override
        {
            if (widget != 4 || !present)
                return false;
            *x = 300.0f;
            *y = 12.0f;
            *width = 240.0f;  // rescaled by 1.2 in the layout editor
            *height = 120.0f;
            return true;
        }
        void TouchLayoutSize(int32_t id, float* width, float* height) override
        {
            *width = id == 4 ? 200.0f : 0.0f;
            *height = id == 4 ? 100.0f : 0.0f;
        }
        bool present = true;
    } services;
    // The pointer refers to a local object, so it has to be cleared before this test returns. The
    // checks in between are EXPECTs, which do not return early.
    PlayerServices_Set(&services);
    ChatLog_InitialiseFromScreen();
    const ChatLogView& v = Chat_View();
    EXPECT_EQ(v.left, 300.0f);
    EXPECT_FLOAT_EQ(v.top, 12.0f + v.lineHeight);
    // With a line height of 15, for example, a height of 100 gives 6 - 2 = 4 lines, while the
    // widget's 120 would give 6.
    EXPECT_EQ(v.visibleLines, int32_t(100.0f / v.lineHeight) - 2) << "the layout's height, not the widget's";

    services.present = false;
    ChatLog_InitialiseFromScreen();
    EXPECT_NE(v.left, 300.0f) << "the default area without a chat control";
    PlayerServices_Set(nullptr);
}

}  // namespace

namespace {

TEST(ChatLogFromServer, AServerLineIsAddedUnlessTheServerSuppressedChat)
{
    Chat_Clear();
    NetCallFields fields;
    // The message colour is red, but the text opens with a green tag, so the single stored run
    // must be green.
    fields.values = {0xff0000ffu};
    fields.texts = {"{00FF00}go"};
    Chat_View().suppressed = true;
    NetGame_OnChatMessage(fields);
    EXPECT_EQ(Chat_LineCount(), 0);
    // Also leaves the shared view unsuppressed for later tests, as no TearDown does it here.
    Chat_View().suppressed = false;
    NetGame_OnChatMessage(fields);
    ASSERT_EQ(Chat_LineCount(), 1);
    EXPECT_EQ(Chat_Lines().front()[0].colour, 0xff00ff00u);
    NetGame_OnChatMessage(NetCallFields{});  // no fields: nothing
    EXPECT_EQ(Chat_LineCount(), 1);
    Chat_Clear();
}

}  // namespace
