// The chat keyboard's input line, history and client commands.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hud/ChatLog.h"
#include "hud/ImGuiOverlay.h"
#include "hud/KeyBoard.h"
#include "src/core/RenderOptions.h"
#include "src/renderer/DebugMenu.h"

namespace {

// Types on the chat keyboard key by key and checks the input line, the history, the submitted text
// and the local commands. Key builds a key from a label, Type feeds ASCII text through
// CKeyBoard::TypeKey, and Enter hands the finished line to a callback that stores it in Submitted.
// The keyboard, chat log and command switches are global, so SetUp starts them afresh and TearDown
// puts back the flags that commands change. The command test skips the keyboard and calls
// ChatInput_Submit directly.
class ChatInput : public testing::Test {
protected:
    void SetUp() override
    {
        ImGuiOverlay_Initialise();
        Chat_Clear();
        CKeyBoard::Initialise(640, 480, 0);
        CKeyBoard::SetSubmitCallback([](const char* text) { Submitted().push_back(text); });
        Submitted().clear();
    }
    void TearDown() override
    {
        CKeyBoard::SetSubmitCallback(nullptr);
        // Puts back the value read before the first test, since the command test switches this
        // both on and off.
        ChatInput_SetDebugCommands(kDebugByDefault);
        TimeCycleEditorOpen = DebugLabelsEnabled = false;
        gDebugMenu.open = 0;
        RenderOptions::overlay2d = true;
        CKeyBoard::Shutdown();
        Chat_Clear();
        ImGuiOverlay_Shutdown();
    }
    // A function-local static, because the submit callback captures nothing and so cannot reach a
    // fixture member.
    static std::vector<std::string>& Submitted()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    // Fills the plain and the shifted label alike, so the typed text does not depend on shift. The
    // zeroed struct and the limit of size - 1 keep the label terminated.
    static KeyBoardKey Key(const char* label)
    {
        KeyBoardKey key = {};
        const size_t n = strnlen(label, sizeof key.labels[0] - 1);
        memcpy(key.labels[0], label, n);
        memcpy(key.labels[1], label, n);
        return key;
    }
    // Makes one key per byte, so it suits ASCII only; a letter such as "ж" takes two bytes and has
    // to go to Key whole.
    static void Type(const std::string& text)
    {
        for (char c : text)
            CKeyBoard::TypeKey(Key(std::string(1, c).c_str()));
    }
    static const bool kDebugByDefault;
};
const bool ChatInput::kDebugByDefault = ChatInput_DebugCommands();

TEST_F(ChatInput, TypingStopsAt191CharactersAndCountsCharactersNotBytes)
{
    for (int i = 0; i < 190; ++i)
        CKeyBoard::TypeKey(Key("ж"));
    EXPECT_EQ(CKeyBoard::Cursor(), 190u);
    CKeyBoard::TypeKey(Key("ж"));  // the 191st is accepted
    // Each "ж" is two bytes: 191 characters make 382 bytes, while the cursor counts 191.
    EXPECT_EQ(CKeyBoard::Input().size(), 191u * 2);
    CKeyBoard::TypeKey(Key("x"));  // no more
    EXPECT_EQ(CKeyBoard::Input().size(), 191u * 2);
    EXPECT_EQ(CKeyBoard::Cursor(), 191u);
}

TEST_F(ChatInput, BackspaceRemovesTheCharacterBeforeTheCursor)
{
    CKeyBoard::Backspace();
    EXPECT_EQ(CKeyBoard::Input(), "");
    Type("abc");
    // Position 2 lies between "b" and "c", so Backspace takes "b" and leaves the cursor at 1,
    // where the next key is inserted.
    CKeyBoard::SetCursor(2);
    const float before = CKeyBoard::CursorX();
    EXPECT_GT(before, 0.0f);
    CKeyBoard::Backspace();
    EXPECT_EQ(CKeyBoard::Input(), "ac");
    EXPECT_EQ(CKeyBoard::Cursor(), 1u);
    EXPECT_LT(CKeyBoard::CursorX(), before);
    CKeyBoard::TypeKey(Key("Я"));
    EXPECT_EQ(CKeyBoard::Input(), "aЯc");
}

TEST_F(ChatInput, HistoryKeepsTheNewest51AndBrowsesBothWays)
{
    for (int i = 0; i < 52; ++i) {
        Type(std::to_string(i));
        CKeyBoard::Enter();
    }
    // The entries are "0" to "51", newest first. The 52nd pushes out "0", yet all 52 were
    // submitted.
    ASSERT_EQ(CKeyBoard::History().size(), 51u);
    EXPECT_EQ(CKeyBoard::History().front(), "51");
    EXPECT_EQ(CKeyBoard::History().back(), "1");
    EXPECT_EQ(Submitted().size(), 52u);

    // Three steps back reach "49"; three forward pass "50" and "51" to the empty line, and a
    // fourth stays there.
    const char* const steps[][2] = {{"older", "51"}, {"older", "50"}, {"older", "49"}, {"newer", "50"},
                                    {"newer", "51"}, {"newer", ""},   {"newer", ""}};
    for (const auto& step : steps) {
        if (std::string(step[0]) == "older")
            CKeyBoard::HistoryOlder();
        else
            CKeyBoard::HistoryNewer();
        EXPECT_EQ(CKeyBoard::Input(), step[1]) << step[0];
    }
    EXPECT_EQ(CKeyBoard::HistoryPosition(), 0u);
}

TEST_F(ChatInput, EnterSendsWindows1251AndShowsTheNewestChatLines)
{
    Chat_SetWidgetRect({0, 0, 300, 100}, 480);
    Chat_Initialise();
    for (int i = 0; i < 20; ++i)
        Chat_AddLine("x", 0xffffffffu);
    // Press at 0 and drag to 20: this scrolls back one line, so that Enter has an offset to reset.
    Chat_ProcessTouchScroll(true, true, 0);
    Chat_ProcessTouchScroll(true, false, 20);
    ASSERT_EQ(Chat_View().scrollOffset, 1u);
    CKeyBoard::TypeKey(Key("й"));
    CKeyBoard::Enter();
    ASSERT_EQ(Submitted().size(), 1u);
    EXPECT_EQ(Submitted()[0], "\xe9");
    EXPECT_EQ(Chat_View().scrollOffset, 0u);
    EXPECT_EQ(CKeyBoard::Input(), "");
}

TEST_F(ChatInput, ClientCommandsActLocallyAndDebugOnesOnlyWhenSwitchedOn)
{
    ChatInput_SetDebugCommands(true);
    ChatInput_Submit("hello /test");
    EXPECT_TRUE(TimeCycleEditorOpen);
    ChatInput_Submit("/dl");
    EXPECT_TRUE(DebugLabelsEnabled);
    ChatInput_Submit("/dl more");  // not the command: would go to the server
    EXPECT_TRUE(DebugLabelsEnabled);
    ChatInput_Submit("/debugmenu");
    EXPECT_EQ(gDebugMenu.open, 1);
    ChatInput_Submit("/debugmenu");
    EXPECT_EQ(gDebugMenu.open, 0);
    ChatInput_Submit("/cameditgui");
    EXPECT_FALSE(RenderOptions::overlay2d);
    ChatInput_Submit("say /chat now");
    EXPECT_FALSE(Chat_View().shown);
    // The command flips the flag: it is true after this call and false after the next "/chat"
    // below.
    ChatInput_Submit("/chat");
    EXPECT_TRUE(Chat_View().shown);

    // Off: the player's texts are texts, only "/chat" and "/tab" stay local.
    ChatInput_SetDebugCommands(false);
    // The flags still hold their values from the first half, so a command that ran in spite of the
    // switch would show; "/debugmenu", for one, would set open to 1.
    ChatInput_Submit("/test");
    ChatInput_Submit("/dl");
    ChatInput_Submit("/cameditgui");
    ChatInput_Submit("/debugmenu");
    EXPECT_TRUE(TimeCycleEditorOpen);
    EXPECT_TRUE(DebugLabelsEnabled);
    EXPECT_EQ(gDebugMenu.open, 0);
    EXPECT_FALSE(RenderOptions::overlay2d);
    ChatInput_Submit("/chat");
    EXPECT_FALSE(Chat_View().shown);
}

TEST_F(ChatInput, TheLayoutsHoldTheirKeysInRows)
{
    struct RowCase {
        int layout, row;
        size_t count;
        const char* first;
        const char* firstShifted;
    } cases[] = {
        {0, 1, 10, "q", "Q"}, {0, 2, 9, "a", "A"}, {0, 3, 9, "", ""},  {0, 4, 7, "/", "/"},
        {1, 1, 11, "й", "Й"}, {1, 2, 11, "ф", "Ф"}, {1, 3, 11, "", ""}, {2, 1, 10, "1", "1"},
        {2, 2, 10, "@", "@"}, {2, 3, 10, ".", "."},
    };
    size_t total = 0;
    for (int layout = 0; layout < 3; ++layout)
        for (int row = 1; row <= 4; ++row)
            total += CKeyBoard::RowKeys(layout, row).size();
    // The rows listed above hold 98 keys; the other 14 sit in the fourth rows of layouts 1 and 2,
    // which only this total covers.
    EXPECT_EQ(total, 112u);
    for (const RowCase& c : cases) {
        const auto keys = CKeyBoard::RowKeys(c.layout, c.row);
        // Must be fatal, because keys[0] below would read past the end of an empty row.
        ASSERT_EQ(keys.size(), c.count) << c.layout << " " << c.row;
        EXPECT_STREQ(keys[0]->labels[0], c.first);
        EXPECT_STREQ(keys[0]->labels[1], c.firstShifted);
    }
    // Latin row 2 starts half a key in; the space key is four keys wide.
    EXPECT_FLOAT_EQ(CKeyBoard::RowKeys(0, 2)[0]->x, 32.0f);
    EXPECT_EQ(CKeyBoard::RowKeys(0, 4)[3]->kind, kKeySpace);
    // The keyboard was initialised 640 wide, so a key in a row of ten takes 64: half a key is 32
    // and four keys are 256.
    EXPECT_FLOAT_EQ(CKeyBoard::RowKeys(0, 4)[3]->width, 256.0f);
    EXPECT_FLOAT_EQ(CKeyBoard::RowKeys(1, 1)[1]->x, 640.0f / 11);
}

}  // namespace
