// App messages: the screens handled on the device, forwarding to the server and
// GUI-JSON from the server to the app, with their bounds.

#include <cstring>

#include "netgame/AppJson.h"
#include "transport/Cp1251Text.h"
#include "netgame/NetIds.h"
#include "src/core/DebugLog.h"
#include "tests/netgame/NetGameTestSupport.h"

namespace {

using namespace nettest;

// "Привет" in Windows-1251.
const std::string kHelloCp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";

TEST(Cp1251Text, ConvertsBothWaysAndRefusesWhatTheCodePageLacks) {
    EXPECT_EQ(ConvertCp1251ToUtf8(kHelloCp1251), "Привет");
    EXPECT_EQ(ConvertCp1251ToUtf8("\xA8\xB8\xB9\x88\x98"), "Ёё№€") << "0x98 has no character: dropped";
    EXPECT_EQ(ConvertCp1251ToUtf8("\xC0\x98\xFF"), "Ая");
    std::string out;
    ASSERT_TRUE(ConvertUtf8ToCp1251("Привет, Ёж №5 — «ok»", &out));
    EXPECT_EQ(ConvertCp1251ToUtf8(out), "Привет, Ёж №5 — «ok»");
    // Every defined byte survives the round trip.
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) continue;
        const std::string one(1, static_cast<char>(b));
        std::string back;
        ASSERT_TRUE(ConvertUtf8ToCp1251(ConvertCp1251ToUtf8(one), &back)) << b;
        EXPECT_EQ(back, one) << b;
    }
    out = "kept";
    for (const char* bad : {"日本", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xFF"}) {
        EXPECT_FALSE(ConvertUtf8ToCp1251(bad, &out)) << bad;
        EXPECT_EQ(out, "kept");
    }
}

class AppMessages : public NetGameFixture {
protected:
    void SetUp() override {
        NetGameFixture::SetUp();
        gLog.clear();
        DebugLog_SetSink(CaptureLog);
    }
    void TearDown() override {
        DebugLog_SetSink(nullptr);
        NetGameFixture::TearDown();
    }
    // Frames until the server has taken n GUI-JSON packets (or a second of virtual time).
    std::vector<ReceivedPacket> ServerGuiJson(size_t n = 1) {
        RunUntil([&] { return Count(PACKET_GUI_JSON) >= n; }, 1'000'000);
        std::vector<ReceivedPacket> out;
        for (const auto& p : join->Others())
            if (p.data[0] == PACKET_GUI_JSON) out.push_back(p);
        return out;
    }
    size_t Count(uint8_t id) {
        size_t n = 0;
        for (const auto& p : join->Others()) n += p.data[0] == id;
        return n;
    }
};

TEST_F(AppMessages, AScreensJsonRoundTripsThroughAServerEchoByteIdentical) {
    JoinScriptOptions options;
    options.echoGuiJson = true;
    JoinAndSpawn(options);
    const std::string text = "{\"t\":3,\"m\":\"" + kHelloCp1251 + "\\\" {FF0000}\xB9 1\"}";
    ProcessIncomingJson(60, text.c_str());
    ASSERT_TRUE(RunUntil([&] { return !services.toApp.empty(); }, 2'000'000));
    EXPECT_EQ(services.toApp[0].first, 60);
    EXPECT_EQ(services.toApp[0].second, text);
    const auto sent = ServerGuiJson();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].data.size(), 7 + text.size());
    EXPECT_EQ(std::string(sent[0].data.begin() + 7, sent[0].data.end()), text);
}

// The echo leaves out a message of the client's own that its router would take for an open
// or a close ("o" or "c" set in the object): each case is followed by a plain message, whose
// echo arriving shows whether the case's came before it.
TEST_F(AppMessages, TheServerEchoLeavesOutWhatTheRouterWouldTakeForAnOpenOrAClose) {
    JoinScriptOptions options;
    options.echoGuiJson = true;
    JoinAndSpawn(options);
    const std::string marker = "{\"t\":9}";
    const struct Case {
        std::string text;
        bool echoed;
    } cases[] = {
        {"{\"t\":1,\"c\":3}", false},                // the plate screen's country
        {"{\"o\":1,\"a\":3}", false},
        {"{\"t\":1,\"c\":null}", true},              // null: no key to the router
        {"{\"t\":3,\"m\":\"c\"}", true},            // "c" only as a value
        {"{\"t\":2,\"s\":{\"c\":1,\"o\":1}}", true},  // deeper than the envelope
        {"{\"t\":3,\"m\":\"" + kHelloCp1251 + "\",\"c\":1}", false},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        services.toApp.clear();
        ProcessIncomingJson(60, c.text.c_str());
        ProcessIncomingJson(60, marker.c_str());
        sent += 2;
        ASSERT_EQ(ServerGuiJson(sent).size(), sent) << "the server has both";
        ASSERT_TRUE(RunUntil([&] { return !services.toApp.empty() && services.toApp.back().second == marker; },
                             2'000'000));
        std::vector<std::string> back;
        for (const auto& m : services.toApp)
            back.push_back(m.second);
        const std::vector<std::string> expected =
            c.echoed ? std::vector<std::string>{c.text, marker} : std::vector<std::string>{marker};
        EXPECT_EQ(back, expected);
    }
    EXPECT_TRUE(Logged("not echoed: its \"c\" would close its screen"));
    EXPECT_TRUE(Logged("not echoed: its \"o\" would open its screen"));
}

TEST_F(AppMessages, ServerJsonReachesTheAppOnlyInTheGameAndBelowTheSizeLimit) {
    JoinScriptOptions options;
    options.answerJoin = false;
    StartServer(options);
    StartGame();
    ChooseServer();
    ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && !join->Clients()[0].nickname.empty(); },
                         20'000'000));
    EXPECT_EQ(game->GetState(), NETSTATE_AWAIT_JOIN);
    // Before the session start: dropped silently.
    join->SendGuiJson(Client(), 5, "{\"early\":1}");
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(services.toApp.empty());
    BitStream start;
    JoinScript::WriteSessionStart(start, 3, 12, 1, "S");
    server->SendCall(RPC_SESSION_START, start, Client(), 8);
    ASSERT_TRUE(RunUntil([&] { return game->GetState() == NETSTATE_CONNECTED; }, 2'000'000));

    struct Case { uint16_t screen; std::string text; int64_t length; bool delivered; };
    const Case cases[] = {
        {0xFFFF, "{}", -1, true},                              // screen -1 arrives as -1
        {7, std::string(4095, 'a'), -1, true},                 // just below the limit
        {7, std::string(4096, 'b'), -1, false},                // at the limit: dropped
        {7, "{\"short\":1}", 4000, true},                      // ends early: what arrived, rest zero
    };
    for (const Case& c : cases) {
        services.toApp.clear();
        join->SendGuiJson(Client(), c.screen, c.text, c.length);
        for (int i = 0; i < 30; ++i) Frame();
        ASSERT_EQ(services.toApp.size(), c.delivered ? 1u : 0u) << c.text.size();
        if (c.delivered) {
            EXPECT_EQ(services.toApp[0].first, static_cast<int16_t>(c.screen));
            EXPECT_EQ(services.toApp[0].second, c.text);
        }
    }
    EXPECT_TRUE(Logged("[Error]: length >= sizeof(buffGUI) CNetGame (4096 bytes for screen 7)\n"));
    EXPECT_TRUE(Logged("shorter than its length"));
}

TEST_F(AppMessages, ServerChoiceSetsTheServerAndTheLogoAndIsNeverForwarded) {
    StartServer();
    StartGame();
    const std::string choice = "{\"b\":3,\"i\":\"127.0.0.1\",\"p\":" + std::to_string(server->Port()) +
                               ",\"u\":\"" + kHelloCp1251 + "\"}";
    ProcessIncomingJson(DIALOG_CHOOSE_SERVER, choice.c_str());
    EXPECT_EQ(game->GetState(), NETSTATE_WAIT_CONNECT);
    EXPECT_STREQ(game->GetServerHost(), "127.0.0.1");
    EXPECT_EQ(game->GetServerPort(), server->Port());
    EXPECT_EQ(game->GetServerKind(), 3);
    EXPECT_EQ(services.logo, kHelloCp1251);  // back in the code page for the text draws
    EXPECT_EQ(services.logoX, 0.0f);
    EXPECT_EQ(services.logoY, 0.0f);
    EXPECT_TRUE(Logged("[Debug]: incoming id 11\n"));
    ASSERT_TRUE(RunUntil([&] { return services.spawns > 0; }, 20'000'000));
    EXPECT_EQ(Count(PACKET_GUI_JSON), 0u);
}

TEST_F(AppMessages, BadServerChoicesAreRefusedWithALogLineAndChangeNothing) {
    StartServer();
    StartGame();
    const std::string longHost(256, 'h');
    for (const std::string& bad : {
             std::string("{\"b\":1,\"i\":\"127.0.0.1\"}"),                      // no port
             std::string("{\"b\":1,\"i\":\"127.0.0.1\",\"p\":70000}"),          // port beyond 16 bits
             std::string("{\"b\":1,\"i\":\"127.0.0.1\",\"p\":\"7777\"}"),       // port of another type
             std::string("{\"b\":1,\"i\":\"" + longHost + "\",\"p\":7777}"),    // host too long
             std::string("{\"b\":1,\"i\":\"a\\u0000b\",\"p\":7777}"),           // zero inside the host
             std::string("{\"b\":1,\"i\":\"127.0.0.1\",\"p\":"),                // not JSON
             std::string("[1,2]"),                                               // not an object
         }) {
        gLog.clear();
        ProcessIncomingJson(DIALOG_CHOOSE_SERVER, bad.c_str());
        EXPECT_EQ(game->GetState(), NETSTATE_IDLE) << bad;
        EXPECT_STREQ(game->GetServerHost(), "") << bad;
        EXPECT_TRUE(Logged("[Error]: ") || Logged("[Debug]: Error decoding json")) << bad;
        EXPECT_FALSE(Logged("127.0.0.1")) << bad;  // the text itself is never logged
    }
}

TEST_F(AppMessages, NativeScreensConsumeTheirMessagesAndTheRestGoToTheServer) {
    JoinAndSpawn();
    // Pause menu: handled here; with "c":1 it goes to the server instead.
    ProcessIncomingJson(DIALOG_PAUSEMENU, "{\"b\":0}");
    ProcessIncomingJson(DIALOG_PAUSEMENU, "{\"b\":3,\"s\":{\"fps\":60}}");
    ProcessIncomingJson(DIALOG_PAUSEMENU, "{\"b\":4}");
    ProcessIncomingJson(DIALOG_PAUSEMENU, "{\"b\":9}");
    ProcessIncomingJson(DIALOG_PAUSEMENU, "{\"b\":1,\"c\":1}");
    EXPECT_EQ(services.pauseStates, (std::vector<int>{0, 3}));
    EXPECT_EQ(services.settingsApplied, (std::vector<std::string>{"{\"fps\":60}"}));
    // Registration: "t" -1 previews the skin; any other "t" goes to the server.
    ProcessIncomingJson(DIALOG_REGISTRATION, "{\"t\":-1,\"i\":120}");
    ProcessIncomingJson(DIALOG_REGISTRATION, "{\"t\":2,\"i\":5}");
    EXPECT_EQ(services.skins, (std::vector<int>{120}));
    const auto sent = ServerGuiJson(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].data[1] | sent[0].data[2] << 8, DIALOG_PAUSEMENU);
    EXPECT_EQ(sent[1].data[1] | sent[1].data[2] << 8, DIALOG_REGISTRATION);
}

TEST_F(AppMessages, PlayerListRequestsAreThrottledToOneInThreeSeconds) {
    JoinAndSpawn();
    int calls = 0;
    server->RegisterCall(RPC_PLAYER_LIST, [&](const ReceivedCall&) { ++calls; });
    ProcessIncomingJson(DIALOG_PLAYER_LIST, "{\"t\":0}");
    ProcessIncomingJson(DIALOG_PLAYER_LIST, "{\"t\":1}");
    ProcessIncomingJson(DIALOG_PLAYER_LIST, "{\"t\":1}");
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < 100; ++i) Frame();  // > 3 s later
    ProcessIncomingJson(DIALOG_PLAYER_LIST, "{\"t\":1}");
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Count(PACKET_GUI_JSON), 0u);
}

}  // namespace
