// The on-screen keyboard driven by touches posted as the app posts them: the test server
// receives what was typed, as chat or as a command.

#include <string>
#include <vector>

#include "hud/ChatLog.h"
#include "hud/ImGuiOverlay.h"
#include "hud/KeyBoard.h"
#include "hud/KeyBoardWidgets.h"
#include "src/core/EventDispatcher.h"
#include "netgame/NetIds.h"
#include "src/core/PlayerServices.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/ios.h"
#include "tests/netgame/NetGameTestSupport.h"

namespace {

// The chat widget reports one tap when asked to.
struct ChatTapServices : PlayerServices {
    bool tap = false;
    bool WidgetWasPressed(int32_t widget) override
    {
        if (widget != 4 || !tap)
            return false;
        tap = false;
        return true;
    }
};

// Records what the keyboard asks of the other controls; the buttons stay the default's.
struct RecordingWidgets : KeyBoardWidgets {
    std::vector<std::string> calls;
    void ReleaseAllWidgetTouches() override
    {
        calls.push_back("release");
        KeyBoardWidgets::ReleaseAllWidgetTouches();
    }
    void HideTouchWidgets() override { calls.push_back("hide"); }
    void ShowTouchWidgets() override { calls.push_back("show"); }
};

struct ServerText {
    uint8_t id;
    std::string text;
};

class KeyBoardTouches : public nettest::NetGameFixture {
protected:
    void SetUp() override
    {
        nettest::NetGameFixture::SetUp();
        PlayerServices_Set(&widgets);
        Skel_ResetTouches();
        ImGuiOverlay_Initialise();
        Chat_Clear();
        CKeyBoard::Initialise(640, 480, 0);
    }
    void TearDown() override
    {
        if (CKeyBoard::IsOpen())
            CKeyBoard::Close();
        CKeyBoard::Initialise(640, 480, 0);
        CKeyBoard::Shutdown();
        CKeyBoard::SetSubmitCallback(nullptr);
        KeyBoardWidgets_Set(nullptr);
        Skel_ResetTouches();
        PlayerServices_Set(nullptr);
        Chat_Clear();
        ImGuiOverlay_Shutdown();
        nettest::NetGameFixture::TearDown();
    }
    // The chat and command calls the server receives, decoded by their layouts.
    void ListenForTexts()
    {
        for (uint8_t id : {uint8_t(RPC_CHAT), uint8_t(RPC_COMMAND)})
            server->RegisterCall(id, [this](const ReceivedCall& call) {
                const std::vector<uint8_t>& p = call.parameters;
                const size_t lengthBytes = call.id == RPC_CHAT ? 1 : 4;
                if (p.size() < lengthBytes)
                    return;
                size_t n = 0;
                for (size_t i = 0; i < lengthBytes; ++i)
                    n = lengthBytes == 1 ? p[0] : n | size_t(p[i]) << (8 * i);
                if (lengthBytes + n > p.size())
                    return;
                received.push_back({call.id, std::string(p.begin() + long(lengthBytes), p.begin() + long(lengthBytes + n))});
            });
    }
    // One frame of the game's touch handling with the finger in state `action`.
    void Touch(int action, int x, int y)
    {
        Skel_PostMultiTouch(action, 0, x, y, 0, 0, 0, 0);
        EventQueue_Drain();
        Skel_UpdateTouchState();
        CKeyBoard::Process();
        CKeyBoard::Draw();
    }
    // A tap in the middle of a history button (slot 26 or 27) as placed for 640 x 480.
    void TapHistoryButton(int32_t slot)
    {
        const float h = 480 * 0.55f / 5, y = 480 * 0.45f - 1.08f * h + h / 2;
        const float x = 320 + 640 / (slot == kKeyBoardOlderButton ? 4.5f : 2.8f) + 32;
        Touch(kTouchPressed, int(x), int(y));
        Touch(kTouchNotTouching, int(x), int(y));
    }
    // Presses and lifts a finger on the key of the current layout in `row` and `column`.
    void TapKey(int row, int column)
    {
        const auto keys = CKeyBoard::RowKeys(CKeyBoard::Layout(), row);
        ASSERT_LT(size_t(column), keys.size());
        const int x = int(keys[size_t(column)]->x + keys[size_t(column)]->width / 2);
        const int y = int(keys[size_t(column)]->y + CKeyBoard::RowHeight() / 2);
        Touch(kTouchPressed, x, y);
        Touch(kTouchNotTouching, x, y);
    }
    void OpenKeyBoard()
    {
        widgets.tap = true;
        CKeyBoard::Process();
        ASSERT_TRUE(CKeyBoard::IsOpen());
    }
    bool RunUntilReceived(size_t count)
    {
        return RunUntil([&] { return received.size() >= count; }, 3'000'000);
    }

    ChatTapServices widgets;
    std::vector<ServerText> received;
};

TEST_F(KeyBoardTouches, TypedLinesReachTheServerAsChatAndAsCommands)
{
    JoinAndSpawn();
    ListenForTexts();
    OpenKeyBoard();
    // "hi", then shift and "I" (shift stays on), enter.
    TapKey(2, 5);  // h
    TapKey(1, 7);  // i
    TapKey(3, 0);  // shift
    TapKey(1, 7);  // I
    EXPECT_EQ(CKeyBoard::Input(), "hiI");
    TapKey(4, 6);  // enter
    ASSERT_TRUE(RunUntilReceived(1));
    EXPECT_EQ(received[0].id, RPC_CHAT);
    EXPECT_EQ(received[0].text, "hiI");
    EXPECT_TRUE(CKeyBoard::IsOpen());

    // "/me" as a command; shift is still on from before the enter, so turn it off.
    TapKey(3, 0);
    TapKey(4, 0);  // /
    TapKey(3, 7);  // m
    TapKey(1, 2);  // e
    TapKey(4, 6);
    ASSERT_TRUE(RunUntilReceived(2));
    EXPECT_EQ(received[1].id, RPC_COMMAND);
    EXPECT_EQ(received[1].text, "/me");

    // The language key to Russian: "й" goes out in Windows-1251.
    TapKey(4, 2);
    EXPECT_EQ(CKeyBoard::Layout(), 1);
    TapKey(1, 0);
    TapKey(4, 6);
    ASSERT_TRUE(RunUntilReceived(3));
    EXPECT_EQ(received[2].id, RPC_CHAT);
    EXPECT_EQ(received[2].text, "\xe9");
    EXPECT_EQ(CKeyBoard::History().front(), "й");
}

TEST_F(KeyBoardTouches, SlidingToANeighbourTypesItAndSlidingUpCancels)
{
    OpenKeyBoard();
    const auto row = CKeyBoard::RowKeys(0, 1);
    const int y = int(row[0]->y + CKeyBoard::RowHeight() / 2);
    Touch(kTouchPressed, int(row[0]->x + 5), y);       // q
    Touch(kTouchMoved, int(row[1]->x + 5), y);         // slides to w
    Touch(kTouchNotTouching, int(row[1]->x + 5), y);
    EXPECT_EQ(CKeyBoard::Input(), "w");
    Touch(kTouchPressed, int(row[2]->x + 5), y);       // e
    Touch(kTouchMoved, int(row[2]->x + 5), int(CKeyBoard::PanelY() + 5));  // up onto the input line
    Touch(kTouchNotTouching, int(row[2]->x + 5), int(CKeyBoard::PanelY() + 5));
    EXPECT_EQ(CKeyBoard::Input(), "w");
    // An empty enter closes.
    CKeyBoard::ClearInput();
    TapKey(4, 6);
    EXPECT_FALSE(CKeyBoard::IsOpen());
}

TEST_F(KeyBoardTouches, HistoryButtonsRecallEarlierLinesWithoutClosingTheKeyboard)
{
    OpenKeyBoard();
    CKeyBoard::SetSubmitCallback(nullptr);
    for (const char32_t* line : {U"first", U"second"}) {
        CKeyBoard::SetInputFromUtf32(line);
        CKeyBoard::Enter();
    }
    struct Step {
        int32_t button;
        const char* input;
    };
    const Step steps[] = {{kKeyBoardOlderButton, "second"}, {kKeyBoardOlderButton, "first"},
                          {kKeyBoardOlderButton, "first"},  {kKeyBoardNewerButton, "second"},
                          {kKeyBoardNewerButton, ""},       {kKeyBoardNewerButton, ""}};
    for (const Step& step : steps) {
        TapHistoryButton(step.button);
        EXPECT_EQ(CKeyBoard::Input(), step.input) << (step.button == kKeyBoardOlderButton ? "older" : "newer");
        EXPECT_TRUE(CKeyBoard::IsOpen()) << "a release on a history button does not close";
        EXPECT_FALSE(Skel_IsTouchHandled(0));
    }
    // Released just above the panel beside the buttons: closes.
    Touch(kTouchPressed, 100, 200);
    Touch(kTouchNotTouching, 100, 200);
    EXPECT_FALSE(CKeyBoard::IsOpen());
    // While it fades out a press is not repeated.
    CKeyBoard::Draw();
    EXPECT_EQ(CKeyBoard::Input(), "");

    // A finger held on a button when the keyboard closes is handed back.
    OpenKeyBoard();
    const float h = 480 * 0.55f / 5;
    Touch(kTouchPressed, int(320 + 640 / 4.5f + 32), int(480 * 0.45f - 1.08f * h + h / 2));
    ASSERT_TRUE(Skel_IsTouchHandled(0));
    CKeyBoard::Close();
    EXPECT_FALSE(Skel_IsTouchHandled(0));
}

TEST_F(KeyBoardTouches, OpeningHidesTheOtherControlsAndClosingShowsThemAgain)
{
    RecordingWidgets recording;
    KeyBoardWidgets_Set(&recording);
    OpenKeyBoard();
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"release", "hide"}));
    TapKey(4, 6);  // an empty enter closes
    EXPECT_FALSE(CKeyBoard::IsOpen());
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"release", "hide", "show"}));

    // The default keeps the hidden flag for the controls to read.
    KeyBoardWidgets_Set(nullptr);
    OpenKeyBoard();
    EXPECT_TRUE(KeyBoardWidgets_Get().TouchWidgetsHidden());
    CKeyBoard::Close();
    EXPECT_FALSE(KeyBoardWidgets_Get().TouchWidgetsHidden());
}

TEST_F(KeyBoardTouches, AControlThatTakesTheKeyboardsFingerCancelsItsKey)
{
    ASSERT_TRUE(CKeyBoard::IsSubscribed());
    OpenKeyBoard();
    const auto row = CKeyBoard::RowKeys(0, 1);
    const int x = int(row[0]->x + 5), y = int(row[0]->y + CKeyBoard::RowHeight() / 2);
    struct Event {
        int16_t kind;
        int32_t slot;
        bool dropped;
    };
    // Only a taking (kind 0) of the keyboard's own slot counts.
    const Event events[] = {{1, 0, false}, {util::evt::TouchEvent::kTouchTaken, 1, false},
                            {util::evt::TouchEvent::kTouchTaken, 0, true}};
    for (const Event& e : events) {
        SCOPED_TRACE(testing::Message() << "kind " << e.kind << " slot " << e.slot);
        CKeyBoard::ClearInput();
        Touch(kTouchPressed, x, y);
        ASSERT_EQ(CKeyBoard::TouchSlot(), 0);
        util::evt::Dispatcher::Instance()->Raise(util::evt::TouchEvent(e.kind, e.slot));
        EXPECT_EQ(CKeyBoard::TouchSlot(), e.dropped ? -1 : 0);
        EXPECT_EQ(Skel_IsTouchHandled(0), !e.dropped);
        // A dropped finger's lift types nothing.
        Touch(kTouchNotTouching, x, y);
        EXPECT_EQ(CKeyBoard::Input(), e.dropped ? "" : "q");
    }
    CKeyBoard::Shutdown();
    EXPECT_FALSE(CKeyBoard::IsSubscribed());
}

}  // namespace
