// The server's calls that the HUD shows: the HUD switch, the custom command's hide, water
// and suit sub-types, and the wanted level, each sent by the test server to a joined net
// game and read back from the HUD.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "hud/ChatLog.h"
#include "hud/Hud.h"
#include "netgame/NetIds.h"
#include "netgame/NetServerFlags.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "transport/BitStream.h"

namespace {

// A snapshot of the CHud statics these tests touch. The comparison covers every member, so a case
// also fails when a call changes a field it should have left alone.
struct HudState {
    bool shown, hidden, waterShown, suitShown;
    uint8_t water, suit;
    bool operator==(const HudState&) const = default;
};

HudState ReadHud()
{
    // Values are matched to HudState by position, so a member moved there must move here too.
    return {CHud::ms_shown,     CHud::ms_hidden,     CHud::ms_waterShown,
            CHud::ms_suitShown, CHud::ms_waterLevel, CHud::ms_suitLevel};
}

void WriteHud(const HudState& s)
{
    CHud::ms_shown = s.shown;
    CHud::ms_hidden = s.hidden;
    CHud::ms_waterShown = s.waterShown;
    CHud::ms_suitShown = s.suitShown;
    CHud::ms_waterLevel = s.water;
    CHud::ms_suitLevel = s.suit;
}

class HudCalls : public nettest::NetGameFixture {
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        // Saved before the known state goes in, because the CHud fields are static and would carry
        // this test's values into the next one.
        saved = ReadHud();
        savedSuppressed = Chat_View().suppressed;
        WriteHud({true, false, false, false, 0, 0});
        DebugLog_SetSink(nettest::CaptureLog);
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        nettest::gLog.clear();
        NetGameFixture::TearDown();
        NetServerFlags_Reset();
        // Written back after the flags are reset, so nothing the reset does to these fields
        // outlasts the test.
        WriteHud(saved);
        Chat_View().suppressed = savedSuppressed;
    }
    // Lays out a call as its first byte, an optional single bit, then the remaining bytes. {16, 0,
    // 0, 0, 0} with a bit makes 8 + 1 + 32 = 41 bits, so the last four bytes are not byte-aligned.
    // A failed assertion here leaves only this helper, not the calling test.
    void Send(uint8_t call, std::initializer_list<uint8_t> bytes, bool withBit = false, bool bit = false)
    {
        BitStream s;
        auto it = bytes.begin();
        if (it != bytes.end())
            BitStream_WriteU8(s, *it++);
        if (withBit) {
            if (bit)
                s.WriteBitOne();
            else
                s.WriteBitZero();
        }
        for (; it != bytes.end(); ++it)
            BitStream_WriteU8(s, *it);
        ASSERT_TRUE(server->SendCall(call, s, Client(), 9));
        // Callers read the HUD straight after Send, so the call has to reach the client and be
        // handled within these frames.
        for (int i = 0; i < 6; ++i)
            Frame();
    }

    HudState saved{};
    bool savedSuppressed = false;
};

// Each call is sent in turn; the HUD after it and the chat's suppression are checked.
TEST_F(HudCalls, TheServersSwitchesReachTheHud)
{
    JoinAndSpawn();
    // Only the chat's suppression is set afresh for each case; the HUD carries over. The refused
    // water level of 150 therefore expects the 40 left by the case before it, and reordering the
    // cases changes what they must expect.
    struct Case {
        const char* name;
        std::function<void()> send;
        HudState after;
        bool suppressedBefore, suppressedAfter;
    } cases[] = {
        {"the switch hides", [&] { Send(RPC_HUD_HIDE, {1, 0, 0, 0, 0}); }, {false, true, false, false, 0, 0}, true,
         true},
        {"the switch shows and ends the chat's suppression", [&] { Send(RPC_HUD_HIDE, {0, 0, 0, 0, 0}); },
         {true, false, false, false, 0, 0}, true, false},
        {"custom 16 with its bit hides", [&] { Send(RPC_CUSTOM, {16, 0, 0, 0, 0}, true, true); },
         {false, true, false, false, 0, 0}, true, true},
        {"custom 16 without its bit shows", [&] { Send(RPC_CUSTOM, {16}); }, {true, false, false, false, 0, 0},
         true, false},
        {"water at 40", [&] { Send(RPC_CUSTOM, {30, 40}); }, {true, false, true, false, 40, 0}, false, false},
        {"water at 150 is refused", [&] { Send(RPC_CUSTOM, {30, 150}); }, {true, false, true, false, 40, 0}, false,
         false},
        {"suit empty", [&] { Send(RPC_CUSTOM, {32, 0}); }, {true, false, true, true, 40, 0}, false, false},
        {"water hidden", [&] { Send(RPC_CUSTOM, {30, 255}); }, {true, false, false, true, 40, 0}, false, false},
        {"suit full, then hidden", [&] {
             Send(RPC_CUSTOM, {32, 100});
             // 255 clears the shown flag but leaves the level, so 100 is still expected
             // afterwards.
             Send(RPC_CUSTOM, {32, 255});
         },
         {true, false, false, false, 40, 100}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chat_View().suppressed = c.suppressedBefore;
        c.send();
        EXPECT_EQ(ReadHud(), c.after);
        EXPECT_EQ(Chat_View().suppressed, c.suppressedAfter);
    }
    // Needed for the refused level above: a call that nobody handled would leave the HUD unchanged
    // just the same.
    EXPECT_FALSE(nettest::Logged("has no handler"));
}

// A new session on the server forgets the water and suit indicators with the other flags.
TEST_F(HudCalls, ResettingThePoolsHidesTheWaterAndTheSuit)
{
    JoinAndSpawn();
    Send(RPC_CUSTOM, {30, 5});
    Send(RPC_CUSTOM, {32, 6});
    // Both must be visible first, or the checks after the reset would pass without it doing
    // anything.
    ASSERT_TRUE(CHud::ms_waterShown && CHud::ms_suitShown);
    game->ResetPools();
    EXPECT_FALSE(CHud::ms_waterShown);
    EXPECT_FALSE(CHud::ms_suitShown);
}

// The HUD's own answer for the stars is the level the server set last.
TEST_F(HudCalls, TheHudDrawsTheWantedLevelTheServerSet)
{
    HudWorld hud;
    EXPECT_EQ(hud.WantedLevel(), 0) << "no net game";
    JoinAndSpawn();
    // The 0 comes between two other levels, so it has to replace the 4 and cannot pass as a
    // starting value.
    for (uint8_t level : {uint8_t(4), uint8_t(0), uint8_t(6)}) {
        Send(RPC_SET_WANTED_LEVEL, {level});
        EXPECT_EQ(hud.WantedLevel(), level);
    }
}

}  // namespace
