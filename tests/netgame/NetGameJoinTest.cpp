// Joining the test server on 127.0.0.1: connection states, the challenge, the
// join call, session start and spawn; losing the server and reconnecting.

#include "netgame/NetIds.h"
#include "tests/netgame/NetGameTestSupport.h"

namespace {

using namespace nettest;

class NetGameJoin : public NetGameFixture {};

TEST_F(NetGameJoin, StaysIdleAndTouchesNothingBeforeAServerIsChosen) {
    StartServer();
    StartGame();
    for (int i = 0; i < 200; ++i) Frame();
    EXPECT_EQ(game->GetState(), NETSTATE_IDLE);
    EXPECT_FALSE(clientPeer->IsActive());
    EXPECT_EQ(services.held, 0);
    EXPECT_TRUE(services.chat.empty());
}

TEST_F(NetGameJoin, WalksTheStatesAnswersTheChallengeJoinsWithTheNicknameAndSpawns) {
    StartServer();
    StartGame("Ivan_Petrov");
    ChooseServer();
    EXPECT_EQ(game->GetState(), NETSTATE_WAIT_CONNECT);

    // The first attempt comes only once 3000 ms have passed since the net game was made.
    std::vector<int32_t> states;
    const uint32_t created = VirtualMillis();
    ASSERT_TRUE(RunUntil([&] { return game->GetState() == NETSTATE_CONNECTING; }, 5'000'000));
    EXPECT_GT(game->GetLastConnectionAttempt(), created + CNetGame::kConnectIntervalMs);
    EXPECT_LE(game->GetLastConnectionAttempt(), created + CNetGame::kConnectIntervalMs + 34);
    EXPECT_TRUE(services.SaidChat("Соединение к KESTREL VALE"));

    ASSERT_TRUE(RunUntil(
        [&] {
            if (states.empty() || states.back() != game->GetState()) states.push_back(game->GetState());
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
    EXPECT_EQ(game->GetLocalPlayerId(), 7);
    EXPECT_STREQ(game->GetServerSettings().serverName, "Test server");
    EXPECT_EQ(game->GetServerSettings().onFootSyncInterval, 40u);
    EXPECT_TRUE(services.SaidChat("Соединено. Подготовка к игре..."));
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
    const uint32_t lostAt = VirtualMillis();
    EXPECT_EQ(game->GetState(), NETSTATE_WAIT_CONNECT);
    EXPECT_EQ(services.closeAll, 1);
    EXPECT_EQ(services.voiceReconnects, 1);
    EXPECT_EQ(services.streamsRemoved, 1);

    // No attempt during the first 15 s; then one, and the server (back up) takes the player again.
    server.reset();
    join.reset();
    serverRuns = true;
    StartServer();
    game->SetServer("127.0.0.1", server->Port(), 1);  // the new server listens on another free port
    ASSERT_TRUE(RunUntil([&] { return game->GetState() == NETSTATE_CONNECTING; }, 20'000'000));
    EXPECT_GE(VirtualMillis() - lostAt, 15'000u);
    EXPECT_LE(VirtualMillis() - lostAt, 15'000u + 34);
    ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && join->Clients()[0].spawned; }, 20'000'000));
    EXPECT_EQ(game->GetState(), NETSTATE_CONNECTED);
}

}  // namespace
