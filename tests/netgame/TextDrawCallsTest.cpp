// What the server writes on the screen: its text draws and 3D labels arrive in their
// pools with their fields, later calls change or remove them, texts are converted and
// cut to their fields, a tap on a selectable text draw reaches the server once, and a
// timed screen text lives for its time.

#include "tests/netgame/NetGameTestSupport.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "hud/ChatLog.h"
#include "hud/ImGuiOverlay.h"
#include "hud/ScreenText.h"
#include "hud/TextDraw.h"
#include "hud/TextLabel.h"
#include "netgame/NetIds.h"
#include "netgame/NetTextPools.h"
#include "src/core/Timer.h"
#include "src/skel/apple/ios.h"
#include "transport/HuffmanStringCodec.h"

namespace {

using namespace nettest;

// Sends a joined client the server's screen calls and checks what ends up in its text draw and
// label pools and its screen texts. The fixture's helpers write the parameters of a call in the
// order the client reads them; Deliver then runs frames until a marker label sent last has
// arrived, and only after that are the pools looked at. The tap test goes the other way: it
// creates text draws straight in the pool, feeds touches by hand and counts the clicks the server
// receives. The clock, safe area offset and log sink are global, so the fixture sets them up and
// puts them back.
const std::string kPrivetMir = "\xcf\xf0\xe8\xe2\xe5\xf2_\xec\xe8\xf0";  // "Привет_мир" in Windows-1251

// Gives nearly every field a value of its own, so that a field read from the wrong offset shows.
// The first test compares the arrived text draw with these numbers; the others reuse the record
// and change only what they are about.
TextDrawData Record(uint8_t style, uint8_t selectable, float x, float y)
{
    // Zeroes the members not set below, since the whole struct is sent as raw bytes.
    TextDrawData r{};
    r.flags = 0x1 | 0x8 | 0x2;  // box, centred, flag A
    r.letterWidth = 0.5f;
    r.letterHeight = 3.0f;
    const uint8_t colour[4] = {10, 20, 30, 40}, box[4] = {50, 60, 70, 80};
    std::memcpy(r.colour, colour, 4);
    std::memcpy(r.boxColour, box, 4);
    r.sizeX = 200;
    r.sizeY = 30;
    r.valueC = 3;
    r.outline = 1;
    r.valueD = 0xdeadbeef;
    r.style = style;
    r.selectable = selectable;
    r.x = x;
    r.y = y;
    r.valueE = 0x1234;
    r.valuesF[2] = 7.5f;
    r.valueG = -1.0f;
    r.valueH = 9;
    r.valueI = 11;
    return r;
}

class TextDrawCalls : public NetGameFixture {
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        ImGuiOverlay_Initialise();
        // Saved before the offset and the clock are changed, and restored in TearDown, so the next
        // test starts from the values this one found.
        savedInset = SkelSafeAreaOffset;
        savedTime = CTimer::GetTimeInMilliseconds();
        SkelSafeAreaOffset = 0;
        DebugLog_SetSink(CaptureLog);
        gLog.clear();
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        gLog.clear();
        // Lets touch changes that a failed test left queued come through first, so that the reset
        // after the loop clears them too.
        for (int i = 0; i < 4; ++i)
            Skel_UpdateTouchState();
        Skel_ResetTouches();
        ScreenText_Clear();
        CTimer::SetTimeInMilliseconds(savedTime);
        NetGameFixture::TearDown();  // the pools go with the net game
        SkelSafeAreaOffset = savedInset;
        // Comes after the pools are gone, as the labels in them measure their text with the
        // overlay's font.
        ImGuiOverlay_Shutdown();
    }

    // A failed ASSERT leaves only this helper. The test is marked as failed but goes on, so a
    // later wait may fail as well.
    void Send(uint8_t call, BitStream& parameters) { ASSERT_TRUE(server->SendCall(call, parameters, Client(), 9)); }
    void ShowTextDraw(uint16_t id, const TextDrawData& record, const std::string& text)
    {
        BitStream s;
        BitStream_WriteU16(s, id);
        // The record goes out as it lies in memory, so its layout in the struct is the layout of
        // the call.
        s.WriteBytes(reinterpret_cast<const uint8_t*>(&record), sizeof record);
        // The length counts bytes, not letters, and the text follows without a closing zero.
        BitStream_WriteU16(s, static_cast<uint16_t>(text.size()));
        if (!text.empty())
            s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
        Send(RPC_TEXTDRAW_SHOW, s);
    }
    void SetTextDrawText(uint16_t id, const std::string& text)
    {
        BitStream s;
        BitStream_WriteU16(s, id);
        BitStream_WriteU16(s, static_cast<uint16_t>(text.size()));
        s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
        Send(RPC_TEXTDRAW_SET_TEXT, s);
    }
    void HideTextDraw(uint16_t id)
    {
        BitStream s;
        BitStream_WriteU16(s, id);
        Send(RPC_TEXTDRAW_HIDE, s);
    }
    static void Float(BitStream& s, float f)
    {
        uint32_t bits;
        // Copies the bit pattern; a cast to an integer would convert the value, turning 1.5 into
        // 1.
        std::memcpy(&bits, &f, sizeof bits);
        BitStream_WriteU32(s, bits);
    }
    void CreateLabel(uint16_t id, uint32_t colour, float x, float y, float z, float distance, uint16_t player,
                     uint16_t vehicle, const std::string& text)
    {
        BitStream s;
        BitStream_WriteU16(s, id);
        BitStream_WriteU32(s, colour);
        Float(s, x);
        Float(s, y);
        Float(s, z);
        Float(s, distance);
        BitStream_WriteU8(s, 1);
        BitStream_WriteU16(s, player);
        BitStream_WriteU16(s, vehicle);
        // Label texts are Huffman coded and have no length field written here, unlike the text
        // draw and screen text calls.
        HuffmanStringCodec::Instance()->EncodeString(text.data(), static_cast<int>(text.size()), s, 0);
        Send(RPC_LABEL_CREATE, s);
    }
    void UpdateLabel(uint16_t id, uint32_t colour, const std::string& text)
    {
        BitStream s;
        BitStream_WriteU16(s, id);
        BitStream_WriteU32(s, colour);
        HuffmanStringCodec::Instance()->EncodeString(text.data(), static_cast<int>(text.size()), s, 0);
        Send(RPC_LABEL_UPDATE_TEXT, s);
    }
    void ScreenText(uint32_t style, uint32_t ms, const std::string& text)
    {
        BitStream s;
        BitStream_WriteU32(s, style);
        BitStream_WriteU32(s, ms);
        // The length takes 32 bits here, where the text draw calls use 16.
        BitStream_WriteU32(s, static_cast<uint32_t>(text.size()));
        s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
        Send(RPC_SCREEN_TEXT, s);
    }
    // Frames until the calls sent so far have arrived (the server's marker label 0 last).
    void Deliver()
    {
        // Static, so the number keeps rising from test to test, and a label 0 left by an earlier
        // Deliver can't end the wait. The wait relies on calls arriving in the order they were
        // sent. Tests must leave label 0 to this helper.
        static uint32_t marker = 0;
        ++marker;
        CreateLabel(0, marker, 0, 0, 0, 1, 0xFFFF, 0xFFFF, "m");
        ASSERT_TRUE(RunUntil(
            [&] {
                CTextLabel* m = game->GetLabelPool()->GetAt(0);
                // Until the first marker arrives there is no label 0, hence the null check.
                return m && m->GetColour() == marker;
            },
            5'000'000));
    }
    CTextDraw* TextDraw(uint16_t id) { return game->GetTextDrawPool()->GetAt(id); }
    CTextLabel* Label(uint16_t id) { return game->GetLabelPool()->GetAt(id); }

    float savedInset = 0;
    uint32_t savedTime = 0;
};

TEST_F(TextDrawCalls, TheServersTextDrawsAndLabelsArriveWithTheirFields)
{
    JoinAndSpawn();
    // The pool may hold text draws already, so the tests compare the count with this one and not
    // with a fixed number.
    const int drawsBefore = TextDraw_PoolUsed();
    ShowTextDraw(4095, Record(1, 1, 320.5f, 100.25f), kPrivetMir);
    CreateLabel(3051, 0x11223344u, 1.5f, -2.0f, 3.25f, 25.0f, 0xFFFF, 17,
                "\xcc\xe5\xf2\xea\xe0\n{FF0000}two");  // "Метка" in Windows-1251, then a line with a tag
    Deliver();

    CTextDraw* draw = TextDraw(4095);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(TextDraw_PoolUsed(), drawsBefore + 1);
    // The sent text is Windows-1251, one byte a letter, and the stored one is UTF-8. Only the
    // display styles lose their underscores; the next test shows style 4 keeping them.
    EXPECT_STREQ(draw->GetText(), "Привет мир") << "converted, underscores shown as blanks";
    EXPECT_EQ(draw->GetId(), 4095);
    EXPECT_EQ(draw->box, 1);
    EXPECT_EQ(draw->flagA, 1);
    EXPECT_EQ(draw->rightAligned, 0);
    EXPECT_EQ(draw->centred, 1);
    EXPECT_FLOAT_EQ(draw->letterWidth, 0.5f);
    EXPECT_FLOAT_EQ(draw->letterHeight, 3.0f);
    EXPECT_EQ(draw->colour[0], 10);
    EXPECT_EQ(draw->colour[3], 40);
    EXPECT_EQ(draw->boxColour[2], 70);
    EXPECT_FLOAT_EQ(draw->sizeX, 200.0f);
    EXPECT_FLOAT_EQ(draw->sizeY, 30.0f);
    EXPECT_EQ(draw->valueC, 3);
    EXPECT_EQ(draw->outline, 1);
    EXPECT_EQ(draw->valueD, 0xdeadbeefu);
    EXPECT_EQ(draw->style, 1);
    EXPECT_EQ(draw->selectable, 1);
    EXPECT_FLOAT_EQ(draw->x, 320.5f);
    EXPECT_FLOAT_EQ(draw->y, 100.25f);
    EXPECT_EQ(draw->valueE, 0x1234);
    EXPECT_FLOAT_EQ(draw->valuesF[2], 7.5f);
    EXPECT_FLOAT_EQ(draw->valueG, -1.0f);
    EXPECT_EQ(draw->valueH, 9);
    EXPECT_EQ(draw->valueI, 11);
    // Arrival alone doesn't mark it as drawn; the tap test sees this turn true after the pool's
    // Draw.
    EXPECT_FALSE(draw->WasDrawn());

    CTextLabel* label = Label(3051);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->GetText(), "Метка\n{FF0000}two");
    EXPECT_EQ(label->GetColour(), 0x11223344u);
    EXPECT_FLOAT_EQ(label->GetPosition().x, 1.5f);
    EXPECT_FLOAT_EQ(label->GetPosition().y, -2.0f);
    EXPECT_FLOAT_EQ(label->GetPosition().z, 3.25f);
    EXPECT_FLOAT_EQ(label->GetDrawDistance(), 25.0f);
    EXPECT_EQ(label->GetFlag(), 1);
    EXPECT_EQ(label->GetAttachedPlayer(), 0xFFFF);
    EXPECT_EQ(label->GetAttachedVehicle(), 17);
    EXPECT_FLOAT_EQ(label->GetFontSize(), 0.9f * ImGuiOverlay_GetFontSize());
    ASSERT_EQ(label->GetLineCount(), 2);
    float w = 0;
    // Measures "two" without its colour tag at the label's own font size. The check that the width
    // is above 0 keeps the comparison from passing as 0 against 0.
    ImGuiOverlay_CalcTextSize("two", label->GetFontSize(), &w, nullptr);
    EXPECT_FLOAT_EQ(label->GetLineWidth(1), w) << "the tag does not count";
    EXPECT_GT(w, 0.0f);

    for (const char* call : {"RPC_TEXTDRAW_SHOW", "RPC_LABEL_CREATE"})
        EXPECT_FALSE(Logged(std::string(call) + " with")) << call << " still reached the stand-in";
}

TEST_F(TextDrawCalls, LaterCallsReplaceChangeAndRemoveWhatTheServerShowed)
{
    JoinAndSpawn();
    const int drawsBefore = TextDraw_PoolUsed();
    ShowTextDraw(5, Record(1, 0, 10, 10), "first");
    // The same id as the call before with another style, so both the text and the style tell which
    // of the two is left.
    ShowTextDraw(5, Record(2, 0, 10, 10), "second");
    ShowTextDraw(6, Record(4, 0, 10, 10), "ld_spac:back8");
    ShowTextDraw(8, Record(1, 0, 10, 10), "gone");
    TextDrawData notANumber = Record(1, 0, 10, 10);
    // A record with a number that is not finite is refused whole, and no text draw is made for its
    // id.
    notANumber.letterHeight = std::numeric_limits<float>::quiet_NaN();
    ShowTextDraw(11, notANumber, "refused");
    TextDrawData endless = Record(1, 0, 10, 10);
    endless.x = std::numeric_limits<float>::infinity();
    ShowTextDraw(12, endless, "refused");
    SetTextDrawText(6, "my_sprite");
    SetTextDrawText(9, "nobody");  // no text draw 9: nothing
    HideTextDraw(8);
    // Nothing was shown under 10. Hiding it must do no harm, and must leave the count checked
    // below as it is.
    HideTextDraw(10);
    CreateLabel(40, 0xff0000ffu, 0, 0, 0, 10, 0xFFFF, 0xFFFF, "old");
    CreateLabel(41, 0xff0000ffu, 0, 0, 0, 10, 0xFFFF, 0xFFFF, "kept");
    CreateLabel(41, 0x00ff00ffu, 0, 0, 0, 10, 0xFFFF, 0xFFFF, "replaced");
    UpdateLabel(40, 0x0000ffffu, "new\nlines");
    // An update never creates a label: 42 is still absent at the end.
    UpdateLabel(42, 0x0000ffffu, "nobody");
    Deliver();

    struct Case {
        uint16_t id;
        const char* text;  // null: no text draw
        int32_t style;
    } draws[] = {
        {5, "second", 2},        // a show for an id in use replaces its text draw
        {6, "my_sprite", 4},     // a sprite keeps the underscores of its name
        {8, nullptr, 0},         // hidden
        {9, nullptr, 0},
        {11, nullptr, 0},        // letters of no height
        {12, nullptr, 0},        // nowhere
    };
    for (const Case& c : draws) {
        SCOPED_TRACE(c.id);
        CTextDraw* draw = TextDraw(c.id);
        // Compares presence with presence, so a missing text draw and an unwanted one both fail.
        // The cases without a text then skip the field checks.
        ASSERT_EQ(draw != nullptr, c.text != nullptr);
        if (!draw)
            continue;
        EXPECT_STREQ(draw->GetText(), c.text);
        EXPECT_EQ(draw->style, c.style);
    }
    // Ids 5 and 6 are the two left. The first text draw of 5 and the hidden 8 gave their slots
    // back, and 11 and 12 took none.
    EXPECT_EQ(TextDraw_PoolUsed(), drawsBefore + 2) << "a replaced or hidden text draw frees its slot";

    ASSERT_NE(Label(40), nullptr);
    EXPECT_STREQ(Label(40)->GetText(), "new\nlines");
    EXPECT_EQ(Label(40)->GetColour(), 0x0000ffffu);
    // The label was created with one line, so the update has to split the text anew.
    EXPECT_EQ(Label(40)->GetLineCount(), 2);
    ASSERT_NE(Label(41), nullptr);
    EXPECT_STREQ(Label(41)->GetText(), "replaced");
    EXPECT_EQ(Label(42), nullptr);
}

TEST_F(TextDrawCalls, TextsAreCutToTheirFieldsAtACharacterBoundary)
{
    JoinAndSpawn();
    // 1023 bytes arrive (the call's buffer); 801 of them are converted, and their UTF-8
    // form is cut to the 800 bytes the field holds without splitting a letter.
    struct Case {
        const char* name;
        std::string text;
        size_t bytes;
    } cases[] = {
        {"Cyrillic only", std::string(1023, '\xe0'), 800},
        {"one Latin letter first", "x" + std::string(1022, '\xe0'), 799},
        {"Latin only", std::string(1023, 'a'), 800},
    };
    uint16_t id = 100;
    for (const Case& c : cases)
        ShowTextDraw(id++, Record(1, 0, 0, 0), c.text);
    Deliver();
    // Goes back to the first id; the second loop must take the cases in the same order as the
    // first.
    id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextDraw* draw = TextDraw(id++);
        ASSERT_NE(draw, nullptr);
        const std::string text = draw->GetText();
        EXPECT_EQ(text.size(), c.bytes);
        EXPECT_TRUE(IsValidUtf8(text.c_str()));
    }
}

TEST_F(TextDrawCalls, ATapOnASelectableTextDrawReachesTheServerOnce)
{
    JoinAndSpawn();
    std::vector<ReceivedCall> clicks;
    server->RegisterCall(RPC_TEXTDRAW_CLICK, [&](const ReceivedCall& call) { clicks.push_back(call); });
    // The button: "Button" 30 pixels high from (100, 100) of a 640 x 448 screen.
    TextDrawData record = Record(1, 1, 100, 100);
    // Without the centred flag the text starts at x = 100 and runs to the right, so the press at
    // 105 falls on it.
    record.flags = 0;
    record.letterHeight = 3.0f;
    struct Case {
        const char* name;
        uint8_t selectable;
        int releaseX;  // the finger goes down at (105, 110) and up here
        bool widgetTakesTheFinger;
        size_t clicks;
    } cases[] = {
        {"starts and ends inside", 1, 110, false, 1},
        {"ends outside", 1, 400, false, 0},
        {"not selectable", 0, 110, false, 0},
        {"a control takes the finger", 1, 110, true, 0},
    };
    uint16_t id = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        record.selectable = c.selectable;
        // Created in the pool directly, so there is no call to wait for.
        game->GetTextDrawPool()->Create(id, record, "Button");
        ImGuiOverlay_BeginFrame(640, 448);
        // Touches are tested against the area left by the last drawing, so the text draw has to be
        // drawn once before the tap.
        game->GetTextDrawPool()->Draw();
        ImGuiOverlay_EndFrame();
        ASSERT_TRUE(TextDraw(id)->WasDrawn());
        // Makes sure that both 105 and the release at 110 lie within the text, whatever the font's
        // width.
        ASSERT_GT(TextDraw(id)->DrawnArea().right, 120.0f);

        // The queued change has to be taken in before the pool looks at the touches, and Frame
        // comes last so that a click sent in this round travels to the server.
        auto step = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                Skel_UpdateTouchState();
                game->GetTextDrawPool()->ProcessTouches();
                Frame();
            }
        };
        Skel_QueueTouchChange(0, kTouchPressed, 105, 110);
        // The text draw sees the press first, and only then does a control claim the finger. This
        // covers losing a finger that was already on the button.
        step(1);
        if (c.widgetTakesTheFinger) {
            // As a touch control claims a finger: it says so, then holds the slot.
            util::evt::Dispatcher::Instance()->Raise(util::evt::TouchEvent(util::evt::TouchEvent::kTouchTaken, 0));
            Skel_SetTouchHandled(0);
        }
        Skel_QueueTouchChange(0, kTouchMoved, c.releaseX, 110);
        // Enough frames for a click sent too early, on the press or the move, to reach the server
        // and be noticed.
        step(20);
        EXPECT_TRUE(clicks.empty()) << "nothing while the finger is held";
        Skel_QueueTouchChange(0, kTouchNotTouching, c.releaseX, 110);
        step(30);
        if (c.widgetTakesTheFinger)
            Skel_ResetTouch(0);  // the control lets go with the finger
        ASSERT_EQ(clicks.size(), c.clicks);
        if (!clicks.empty()) {
            EXPECT_EQ(clicks[0].bitCount, 16u);
            ASSERT_GE(clicks[0].parameters.size(), 2u);
            // The id comes low byte first: 300 is 0x012C, sent as 0x2C and 0x01, and 0x2C | 0x01
            // << 8 gives 300 again.
            EXPECT_EQ(clicks[0].parameters[0] | clicks[0].parameters[1] << 8, id);
        }
        EXPECT_FALSE(Skel_IsTouchHandled(0)) << "the finger is handed back";
        // Removes this case's text draw so that it can't take the next case's finger at the same
        // place; the next one gets a new id.
        game->GetTextDrawPool()->Remove(id++);
    }
}

TEST_F(TextDrawCalls, AScreenTextFromTheServerLivesForItsTime)
{
    JoinAndSpawn();
    // Set before the text arrives, because its 5000 milliseconds count from this time: it ends at
    // 50'000 + 5'000 = 55'000.
    CTimer::SetTimeInMilliseconds(50'000);
    ScreenText(3, 5000, "\xc3\xee!~n~go");  // "Го!" in Windows-1251
    ScreenText(9, 5000, "no such style");
    Deliver();
    ASSERT_NE(ScreenText_Get(3), nullptr);
    EXPECT_STREQ(ScreenText_Get(3), "Го!~n~go");
    // Style 9 must be dropped, not folded into one of the other styles, so these are checked to be
    // empty.
    for (uint32_t style : {0u, 1u, 2u, 4u, 5u, 6u})
        EXPECT_EQ(ScreenText_Get(style), nullptr) << style;

    CTimer::SetTimeInMilliseconds(55'000);
    ScreenText_Process();
    EXPECT_NE(ScreenText_Get(3), nullptr) << "still shown at its last millisecond";
    // The end is exclusive by one: at 55'000 the text stays, and one millisecond later the next
    // ScreenText_Process removes it.
    CTimer::SetTimeInMilliseconds(55'001);
    ScreenText_Process();
    EXPECT_EQ(ScreenText_Get(3), nullptr);
}

}  // namespace
