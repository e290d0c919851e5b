// Joining the test server on 127.0.0.1: connection states, the challenge, the
// join call, session start and spawn; losing the server and reconnecting.

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "netgame/NetIds.h"
#include "transport/Cp1251Text.h"
#include "transport/PacketIds.h"
#include "transport/RpcHandlerTable.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

using namespace nettest;

class NetGameJoin : public NetGameFixture {};

TEST_F(NetGameJoin, StaysIdleAndTouchesNothingBeforeAServerIsChosen) {
    StartServer();
    StartGame();
    // The virtual clock alone must not start anything: without a chosen server, running frames
    // leaves the client peer inactive.
    for (int i = 0; i < 200; ++i) Frame();
    EXPECT_EQ(game->GetState(), NETSTATE_IDLE);
    EXPECT_FALSE(clientPeer->IsActive());
    EXPECT_EQ(services.held, 0);
    EXPECT_TRUE(services.chat.empty());
}

TEST_F(NetGameJoin, WalksTheStatesAnswersTheChallengeJoinsWithTheNicknameAndSpawns) {
    JoinScriptOptions spawnFar;
    spawnFar.spawnX = 1480.5f;
    spawnFar.spawnY = -1720.25f;
    spawnFar.spawnZ = 13.5f;
    spawnFar.spawnHeading = 90.0f;
    StartServer(spawnFar);
    StartGame("Ivan_Petrov");
    ChooseServer();
    EXPECT_EQ(game->GetState(), NETSTATE_WAIT_CONNECT);

    // The first attempt comes only once 3000 ms have passed since the net game was made.
    std::vector<int32_t> states;
    // Read after the server is chosen, with no frames run since the game was made. If it reads
    // 1000, the attempt must fall from 4001 to 4034: strictly after the interval, with 34 ms of
    // slack because attempts are made on frames.
    const uint32_t created = VirtualMillis();
    ASSERT_TRUE(RunUntil([&] { return game->GetState() == NETSTATE_CONNECTING; }, 5'000'000));
    EXPECT_GT(game->GetLastConnectionAttempt(), created + CNetGame::kConnectIntervalMs);
    EXPECT_LE(game->GetLastConnectionAttempt(), created + CNetGame::kConnectIntervalMs + 34);
    EXPECT_TRUE(services.SaidChat("Соединение к KESTREL VALE"));

    ASSERT_TRUE(RunUntil(
        [&] {
            // Adds a state only when it differs from the last one noted, so many frames in one
            // state give one entry. The list starts with NETSTATE_CONNECTING because the wait
            // above stopped there.
            if (states.empty() || states.back() != game->GetState()) states.push_back(game->GetState());
            // Waits for both ends: the server's record of the spawn and the client's own spawn
            // through its services. The checks below read from each.
            return !join->Clients().empty() && join->Clients()[0].spawned && services.spawns > 0;
        },
        20'000'000));
    EXPECT_EQ(states, (std::vector<int32_t>{NETSTATE_CONNECTING, NETSTATE_AWAIT_JOIN, NETSTATE_CONNECTED}));
    const JoinedClient& c = join->Clients()[0];
    EXPECT_TRUE(c.challengeAnswered);
    EXPECT_EQ(join->BadAnswers(), 0);
    EXPECT_TRUE(c.joinChallengeValid);
    EXPECT_EQ(c.nickname, "Ivan_Petrov");
    EXPECT_TRUE(c.sessionReady);
    // The server counts the join done only on the client's spawned call, sent once.
    EXPECT_TRUE(c.spawned);
    EXPECT_EQ(c.spawnedCalls, 1);
    EXPECT_EQ(c.playerId, 7);
    // Spawned where the server's spawn info says: 0.5 above its point, heading in radians.
    ASSERT_TRUE(game->HasSpawnInfo());
    // The options above changed only the position and heading, so the skin is still the default
    // one.
    EXPECT_EQ(game->GetSpawnInfo().Skin(), JoinScriptOptions{}.spawnSkin);
    EXPECT_TRUE(game->IsLocalPlayerSpawned());
    EXPECT_EQ(services.lastSpawn.skin, JoinScriptOptions{}.spawnSkin);
    EXPECT_FLOAT_EQ(services.lastSpawn.x, 1480.5f);
    EXPECT_FLOAT_EQ(services.lastSpawn.y, -1720.25f);
    // 13.5 + 0.5 = 14.0 for the height; below, 90 degrees * pi / 180 = 1.5707964.
    EXPECT_FLOAT_EQ(services.lastSpawn.z, 14.0f);
    EXPECT_FLOAT_EQ(services.lastSpawn.heading, 1.5707964f);
    EXPECT_EQ(game->GetLocalPlayerId(), 7);
    EXPECT_STREQ(game->GetServerSettings().serverName, "Test server");
    EXPECT_EQ(game->GetServerSettings().onFootSyncInterval, 40u);
    EXPECT_TRUE(services.SaidChat("Соединено. Подготовка к игре..."));
    // The voice port is the game port plus 2, kept to 16 bits: the sum is made as an int, so a
    // server on 65534 would give 0 and not 65536.
    EXPECT_EQ(services.voicePort, static_cast<unsigned>(static_cast<uint16_t>(server->Port() + 2)));
    EXPECT_EQ(services.voiceHost, "127.0.0.1");
}

TEST_F(NetGameJoin, LosingTheServerResetsAndRetriesOnlyAfterFifteenSeconds) {
    StartServer();
    StartGame();
    ChooseServer();
    ASSERT_TRUE(RunUntil([&] { return services.spawns > 0 && game->GetState() == NETSTATE_CONNECTED; }, 20'000'000));

    // The server goes silent: the transport's timeout reports the loss.
    serverRuns = false;
    ASSERT_TRUE(RunUntil([&] { return services.SaidChat("Потеряно соединение к серверу. Переподключение через 15 секунд..."); },
                         60'000'000));
    // Taken on the frame that announced the loss, so the delay checked below is measured from the
    // announcement and not from the moment the server fell silent.
    const uint32_t lostAt = VirtualMillis();
    EXPECT_EQ(game->GetState(), NETSTATE_WAIT_CONNECT);
    // Counts of exactly one show that the cleanup runs once for the loss, not again on each frame
    // spent waiting.
    EXPECT_EQ(services.closeAll, 1);
    EXPECT_EQ(services.voiceReconnects, 1);
    EXPECT_EQ(services.streamsRemoved, 1);

    // No attempt during the first 15 s; then one, and the server (back up) takes the player again.
    server.reset();
    // The old script goes with its server, so the spawned client awaited at the end can only be
    // one that joined the new server.
    join.reset();
    serverRuns = true;
    StartServer();
    game->SetServer("127.0.0.1", server->Port(), 1);  // the new server listens on another free port
    ASSERT_TRUE(RunUntil([&] { return game->GetState() == NETSTATE_CONNECTING; }, 20'000'000));
    // The 15 s are two waits added up. A loss sets the last attempt 12000 ms into the future, and
    // the usual 3000 ms interval counts from there: lost at 50000, marked 62000, tried just after
    // 65000. Choosing the server again in between must not shorten this.
    EXPECT_GE(VirtualMillis() - lostAt, 15'000u);
    EXPECT_LE(VirtualMillis() - lostAt, 15'000u + 34);
    ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && join->Clients()[0].spawned; }, 20'000'000));
    EXPECT_EQ(game->GetState(), NETSTATE_CONNECTED);
}

TEST_F(NetGameJoin, SpawnsOnlyWithUsableSpawnInfoAndTellsTheServerEachTime) {
    JoinScriptOptions options;
    options.spawnOnReady = false;  // the test sends the spawn calls itself
    StartServer(options);
    StartGame();
    ChooseServer();
    // Waits for the session and not for a spawn, since with spawnOnReady off no spawn would come
    // by itself.
    ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && join->Clients()[0].sessionReady; }, 20'000'000));
    const auto spawnInfo = [&](float x, float y) {
        BitStream info;
        JoinScript::WriteSpawnInfo(info, 42, x, y, 3.0f, 0.0f);
        server->SendCall(RPC_SET_SPAWN_INFO, info, Client(), 8);
    };
    // Sends the order and runs a fixed number of frames instead of waiting for a spawn, because
    // the first two steps expect none and such a wait could only time out.
    const auto spawnNowAndWait = [&] {
        BitStream none;
        server->SendCall(RPC_SPAWN_NOW, none, Client(), 8);
        for (int i = 0; i < 20; ++i) Frame();
    };
    // The steps share one client and its count is cumulative: 0, 0, 1, 2. The last step sends no
    // info, so it spawns from what the third one left; its x and y are unused.
    struct Step {
        const char* what;
        bool sendInfo;
        float x, y;
        int spawnedCalls;  // as the server counts them afterwards
    } steps[] = {
        {"spawn order before any spawn info", false, 0, 0, 0},
        {"spawn info at x = y = 0 is no spawn point", true, 0.0f, 0.0f, 0},
        {"x = 0, y = 1 is one", true, 0.0f, 1.0f, 1},
        {"a second spawn sends the call again", false, 0, 0, 2},
    };
    for (const Step& step : steps) {
        // No frames run between the info and the order, so a step relies on the client handling
        // them in the order sent.
        if (step.sendInfo) spawnInfo(step.x, step.y);
        spawnNowAndWait();
        EXPECT_EQ(join->Clients()[0].spawnedCalls, step.spawnedCalls) << step.what;
    }
    // Matches the server's count of 2: the two refused orders spawned nothing on the client
    // either.
    EXPECT_EQ(services.spawns, 2);
    EXPECT_EQ(services.lastSpawn.skin, 42);
    EXPECT_FLOAT_EQ(services.lastSpawn.y, 1.0f);
}

TEST_F(NetGameJoin, EachSessionStartSetsTheServerNameAndAnEmptyOneClearsIt) {
    JoinAndSpawn();
    ASSERT_STREQ(game->GetServerSettings().serverName, "Test server");
    // The first empty name has to clear "Test server" and the last one "Other", so a handler that
    // skipped empty names would fail twice.
    for (const char* name : {"", "Other", ""}) {
        BitStream start;
        // Uses 7, the id the client already holds, so the repeated session start does not make it
        // another player.
        JoinScript::WriteSessionStart(start, 7, 12, 1, name);
        server->SendCall(RPC_SESSION_START, start, Client(), 8);
        for (int i = 0; i < 20; ++i) Frame();
        EXPECT_STREQ(game->GetServerSettings().serverName, name);
    }
}

TEST_F(NetGameJoin, TheTestServerGivesEachClientItsOwnPlayerId) {
    JoinAndSpawn();
    // A second client joins by hand: connect, then the join call; the server answers
    // with its session start, whose player id the client reads.
    RakClient second;
    second.SetProtocolSettings(settings);
    // Without a network thread this client moves only when the wait below calls UpdateCycle.
    second.SetNetworkThreadEnabled(false);
    // Static because the handler is a lambda without captures and cannot reach a local. It is
    // zeroed on the next line, since a repeated run in the same process would otherwise find the
    // old id and end the wait at once.
    static uint16_t secondId = 0;
    secondId = 0;
    static const int32_t sessionStart = RPC_SESSION_START;
    second.RegisterRpc(&sessionStart, [](RpcParameters* p) {
        // Player id: 4 bits, u32, bit, f32, 3 bits, u32, then u16.
        BitStream in(p->input, static_cast<int>((p->numberOfBitsOfData + 7) / 8), false);
        // The fields before the id add up to 104 bits. This sum has to follow the layout of the
        // session start, or the id is read from the wrong bits.
        in.SetReadOffset(4 + 32 + 1 + 32 + 3 + 32);
        BitStream_ReadU16(in, &secondId);
    });
    ASSERT_TRUE(second.Connect("127.0.0.1", server->Port(), 0, 0, 5));
    bool joined = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            second.UpdateCycle();
            while (Packet* packet = second.Receive()) {
                // The length is checked before the first byte is read, and the flag keeps the join
                // call from being sent twice.
                if (packet->length > 0 && packet->data[0] == PACKET_CONNECTION_ACCEPTED && !joined) {
                    BitStream call;
                    BitStream_WriteU32(call, kAcceptance ^ settings.joinChallengeConstant);
                    BitStream_WriteU8(call, 0);
                    BitStream_WriteU32(call, 0);
                    BitStream_WriteU8(call, 0);
                    // The nickname goes as a length byte and then its characters without the
                    // terminating zero, so another name needs both sixes changed.
                    BitStream_WriteU8(call, 6);
                    call.WriteBytes(reinterpret_cast<const uint8_t*>("Second"), 6);
                    const int32_t id = RPC_JOIN;
                    second.Rpc(&id, &call, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
                    joined = true;
                }
                // Each received packet is handed back, whichever kind it was, and only after its
                // data has been read.
                second.ReleasePacket(packet);
            }
            // Zero stands for no answer yet, so this wait depends on the server never giving the
            // second client id 0.
            return secondId != 0;
        },
        20'000'000));
    // The first client keeps its id while the second joins and takes the next one.
    EXPECT_EQ(game->GetLocalPlayerId(), 7);
    EXPECT_EQ(secondId, 8);
    second.Disconnect(0, 0);
}

}  // namespace

namespace {

// A run that does not name a skin spawns a model the sample world has, not a stand-in.
TEST(TestServerDefaults, TheSpawnSkinIsAPedTheSampleWorldHas) {
    // Ties together two defaults kept in different places: changing the default skin or the sample
    // world's models so that they no longer agree fails here.
    const int32_t skin = JoinScriptOptions{}.spawnSkin;
    const auto& peds = SampleWorld_PedModels();
    EXPECT_TRUE(std::any_of(peds.begin(), peds.end(), [skin](const SampleWorldPedModel& p) { return p.id == skin; }))
        << "skin " << skin;
}

TEST(TestServerPort, ASecondTestServerRefusesAPortTheFirstHolds) {
    ProtocolSettings settings;
    ASSERT_TRUE(ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings));
    TestServerOptions options;
    options.networkThread = false;
    TestServer first(settings);
    ASSERT_TRUE(first.Start(options));
    // Asks by number for the port the first server reports, so the second start meets one that is
    // certainly in use.
    options.port = first.Port();
    TestServer second(settings);
    EXPECT_FALSE(second.Start(options)) << "it would take the first one's traffic";
    EXPECT_FALSE(second.IsRunning());
    first.Stop();
    // The options still name the same port, so this start succeeds only if Stop has really
    // released it.
    TestServer third(settings);
    EXPECT_TRUE(third.Start(options)) << "a port nobody holds any more is free again";
}

}  // namespace

namespace {

using namespace nettest;

class TestServerBans : public NetGameFixture {
protected:
    void TearDown() override {
        SocketLayer::CloseSocket(sender);
        NetGameFixture::TearDown();
    }
    // Sends through the socket layer (scrambled and mixed, as a client does), lets
    // the server take it, and returns every datagram the sender got back.
    std::vector<std::vector<uint8_t>> SendAndCollect(const uint8_t* bytes, int length) {
        EXPECT_EQ(SocketLayer::SendTo(sender, bytes, length, server->Address().binaryAddress, server->Port()), 0);
        std::vector<std::vector<uint8_t>> received;
        // All 20 passes run even after a reply, so that a surplus datagram is caught too; callers
        // compare the exact number. Each pass drives the server once, waits up to 5 ms of real
        // time and takes at most one datagram, about 100 ms at worst.
        for (int pass = 0; pass < 20; ++pass) {
            server->Pass();
            pollfd ready{sender, POLLIN, 0};
            if (::poll(&ready, 1, 5) <= 0) continue;
            uint8_t buffer[SocketLayer::kReceiveBufferBytes];
            const ssize_t got = ::recv(sender, buffer, sizeof buffer, 0);
            if (got > 0) received.emplace_back(buffer, buffer + got);
        }
        return received;
    }
    // The same request is sent before and after the ban, so a different reply comes from what
    // happened in between.
    std::vector<std::vector<uint8_t>> SendOpenRequest() {
        uint8_t request[5] = {PACKET_OPEN_REQUEST, 0, 0, 0, 0};
        mixer->AnswerCookie(request);
        return SendAndCollect(request, 5);
    }
    int sender = -1;
};

TEST_F(TestServerBans, ASenderBannedForAnOversizedDatagramIsOnlyToldItIsBanned) {
    StartServer();
    // Port 0 lets the system pick a free one. One socket sends everything in this test, so the
    // server sees a single sender throughout.
    sender = SocketLayer::CreateBoundSocket(0, false, "127.0.0.1");
    ASSERT_NE(sender, -1);
    const auto beforeBan = SendOpenRequest();
    ASSERT_EQ(beforeBan.size(), 1u);
    EXPECT_EQ(beforeBan[0].at(0), PACKET_OPEN_COOKIE) << "an open request is answered with a cookie";

    const std::vector<uint8_t> oversized(560, 0x5A);  // 513 bytes or more from an unconnected sender
    // The replies are dropped on purpose, but collecting them empties the socket, so they are not
    // mistaken for the answer to the next request.
    SendAndCollect(oversized.data(), static_cast<int>(oversized.size()));
    const auto afterBan = SendOpenRequest();
    EXPECT_EQ(afterBan, (std::vector<std::vector<uint8_t>>{{PACKET_NETWORK_PROBLEM, 0}}))
        << "no cookie, no reply: only the ban notice";
}

}  // namespace

namespace {

using namespace nettest;

// The shipped settings with one entry put first in the challenge table (UTF-8, as in the file).
std::string SettingsWithChallenge(const std::string& challenge, const std::string& answer) {
    std::ifstream file(GAME_SOURCE_DIR "/config/protocol.json");
    std::stringstream text;
    text << file.rdbuf();
    std::string json = text.str();
    // The key is found first and the bracket searched from there, so that an earlier array in the
    // file is not taken for the table.
    const size_t table = json.find("\"challengeTable\"");
    const size_t open = json.find('[', table);
    // The entry ends in a comma, so the table must already hold at least one entry for the result
    // to stay valid JSON. The texts go in unescaped; a quote or backslash in them would break it.
    json.insert(open + 1, "{\"challenge\": \"" + challenge + "\", \"answer\": \"" + answer + "\"},");
    return json;
}

// Takes a string because a Cyrillic letter is two bytes in UTF-8, which the count-and-character
// constructor of std::string cannot repeat.
std::string Repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

TEST(ChallengeTable, IsKeptInWindows1251AndItsLimitCountedThere) {
    const struct {
        std::string challenge;
        bool loads;
        size_t bytes;  // in the table
    } cases[] = {
        {"Привет", true, 6},
        {Repeat("Ж", 127), true, 127},  // 254 bytes in the file, 127 on the wire
        {Repeat("Ж", 128), false, 0},
        {"日本", false, 0},  // no Windows-1251 form
    };
    for (const auto& c : cases) {
        ProtocolSettings s;
        // The settings must be refused as a whole for a challenge that is too long or cannot be
        // converted, so the refused cases have no table to check.
        ASSERT_EQ(ProtocolSettings::Parse(SettingsWithChallenge(c.challenge, "ответ"), &s), c.loads) << c.challenge;
        if (!c.loads) continue;
        std::string wire;
        ASSERT_TRUE(ConvertUtf8ToCp1251(c.challenge, &wire));
        // Index 0 is the entry SettingsWithChallenge put in front of the shipped ones.
        EXPECT_EQ(s.challengeTable[0].challenge, wire);
        EXPECT_EQ(s.challengeTable[0].challenge.size(), c.bytes);
        // The answer is converted as well: five letters, five bytes. They are escaped because the
        // source itself is UTF-8.
        EXPECT_EQ(s.challengeTable[0].answer, "\xEE\xF2\xE2\xE5\xF2");  // "ответ"
    }
}

class CyrillicChallenge : public NetGameFixture {};

TEST_F(CyrillicChallenge, IsAnsweredFromTheTable) {
    // Each piece is six two-byte letters and a space, 13 bytes for 7 characters, so 15 of them
    // give 195 and 105. The limit of 127 lies between, so counting UTF-8 bytes would refuse this
    // challenge.
    const std::string challenge = Repeat("Вопрос ", 15);  // 105 characters, 195 bytes of UTF-8
    // Has to come before the server and the game are started, so that both work from the settings
    // with the new entry.
    ASSERT_TRUE(ProtocolSettings::Parse(SettingsWithChallenge(challenge, "Ответ на вопрос"), &settings));
    StartServer();  // sends entry 0 as the server does, in Windows-1251
    StartGame();
    ChooseServer();
    ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && join->Clients()[0].spawned; }, 20'000'000));
    EXPECT_TRUE(join->Clients()[0].challengeAnswered);
    EXPECT_EQ(join->BadAnswers(), 0);
}

}  // namespace
