// A server that goes away while the player is in the game: the lost connection is
// announced and cleaned up, no attempt comes for 15 s, attempts then fail while the
// server is down, and the player rejoins by itself once it is back on its port, the server's
// logo still shown. All on the virtual clock.

#include "netgame/NetLocalPlayer.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetTextPools.h"
#include "src/core/Game.h"
#include "tests/netgame/NetGameTestSupport.h"

namespace {

using namespace nettest;

const std::string kAccepted = "Соединено. Подготовка к игре...";

class NetGameReconnect : public NetGameFixture {
protected:
    // Frames until pred holds, noting the virtual time of every connection attempt.
    template <class Pred>
    bool RunNotingAttempts(Pred pred, int64_t virtualMicros) {
        return RunUntil(
            [&] {
                for (; seenChat < services.chat.size(); ++seenChat)
                    if (services.chat[seenChat] == kConnecting) attempts.push_back(game->GetLastConnectionAttempt());
                return pred();
            },
            virtualMicros);
    }
    size_t seenChat = 0;
    std::vector<uint32_t> attempts;
};

TEST_F(NetGameReconnect, AfterTheServerDiesItWaitsFifteenSecondsRetriesWhileItIsDownAndRejoinsWhenItIsBack) {
    JoinAndSpawn();
    // The app's server choice gave the logo (through the game's own services).
    NetGameServices{}.SetServerLogo("kestrel.example", 0.0f, 0.0f);
    ASSERT_TRUE(game->GetTextDrawPool()->HasLogo());
    const uint16_t port = server->Port();
    EXPECT_EQ(NetGame_GetProgress().state, NETSTATE_CONNECTED);
    const uint32_t attemptsBefore = NetGame_GetProgress().connectionAttempts;
    // The server had put the player into an interior and made it a spectator.
    CGame::currArea = 5;
    game->GetPlayerPool()->GetLocalPlayer()->SetSpectating(*game, true);
    const int spawnsBefore = services.spawns;

    StopServer();
    // While it is down its port stays held by a socket that never answers, so that no
    // other socket (the client's own next one included) takes it before the restart.
    int silent = SocketLayer::CreateBoundSocket(port, false, "127.0.0.1");
    ASSERT_GE(silent, 0);
    struct CloseSilent {
        int& socket;
        ~CloseSilent() {
            if (socket >= 0) SocketLayer::CloseSocket(socket);
        }
    } closeSilent{silent};
    services.chat.clear();
    ASSERT_TRUE(RunUntil([&] { return !services.chat.empty(); }, 60'000'000)) << "the transport's timeout notices";
    const uint32_t lostAt = VirtualMillis();
    EXPECT_EQ(services.chat, std::vector<std::string>{kLost});
    EXPECT_EQ(game->GetState(), NETSTATE_WAIT_CONNECT);
    EXPECT_EQ(NetGame_GetProgress().state, NETSTATE_WAIT_CONNECT);
    EXPECT_EQ(services.closeAll, 1);
    EXPECT_EQ(services.voiceReconnects, 1);
    EXPECT_EQ(services.streamsRemoved, 1);
    EXPECT_EQ(services.voiceDisconnects, 0);
    EXPECT_EQ(CGame::currArea, 0) << "the next server starts the player outside";
    EXPECT_EQ(services.spawns, spawnsBefore + 1) << "the spectator is spawned again";
    EXPECT_FALSE(game->GetPlayerPool()->GetLocalPlayer()->IsSpectating());

    // Down for 40 s: the first attempt 15 s after the loss, then each one failing and
    // the next at least 3000 ms after the one before.
    seenChat = services.chat.size();
    const int heldBefore = services.held;
    ASSERT_FALSE(RunNotingAttempts([&] { return game->GetState() == NETSTATE_CONNECTED; }, 40'000'000));
    ASSERT_GE(attempts.size(), 3u);
    EXPECT_GE(attempts[0] - lostAt, 15'000u);
    EXPECT_LE(attempts[0] - lostAt, 15'000u + 34);
    for (size_t i = 1; i < attempts.size(); ++i) EXPECT_GT(attempts[i] - attempts[i - 1], CNetGame::kConnectIntervalMs);
    std::vector<std::string> expected{kLost};
    for (size_t i = 0; i < attempts.size(); ++i) {
        expected.push_back(kConnecting);
        if (i + 1 < attempts.size()) expected.push_back(kConnectFailed);
    }
    if (services.chat.size() == expected.size() + 1) expected.push_back(kConnectFailed);  // the last one's end
    EXPECT_EQ(services.chat, expected);
    EXPECT_GT(services.held, heldBefore) << "out of the game the fixed shot holds";
    EXPECT_EQ(NetGame_GetProgress().connectionAttempts, attemptsBefore + attempts.size());

    // Back on the same port: the next attempt gets through and the player is spawned again.
    SocketLayer::CloseSocket(silent);
    silent = -1;
    ASSERT_NO_FATAL_FAILURE(StartServer({}, port));
    ASSERT_TRUE(RunNotingAttempts(
        [&] {
            return game->GetState() == NETSTATE_CONNECTED && services.spawns == spawnsBefore + 2 &&
                   join->Clients().size() == 1 &&
                   join->Clients()[0].spawned;
        },
        30'000'000));
    EXPECT_TRUE(join->Clients()[0].spawned);
    EXPECT_EQ(join->Clients()[0].nickname, "Player_One");
    EXPECT_EQ(services.chat.back(), kAccepted);
    EXPECT_EQ(game->GetServerPort(), port);
    EXPECT_EQ(NetGame_GetProgress().state, NETSTATE_CONNECTED);
    EXPECT_EQ(CGame::currArea, 0);
    // The logo is still there, shown.
    ASSERT_TRUE(game->GetTextDrawPool()->HasLogo());
    EXPECT_STREQ(game->GetTextDrawPool()->LogoTextureName(), "logozkkestrel");
    EXPECT_TRUE(game->GetTextDrawPool()->IsLogoShown());
}

TEST_F(NetGameReconnect, AnAttemptTheTransportCannotStartFailsAtOnceAndIsRetriedAfterTheInterval) {
    StartGame();
    // Not an address the transport can use (it speaks IPv4 only): Connect refuses it.
    ASSERT_TRUE(game->SetServer("2001:db8::1", 7777, 0));
    ASSERT_TRUE(RunNotingAttempts([&] { return attempts.size() == 2; }, 10'000'000));
    EXPECT_GT(attempts[1] - attempts[0], CNetGame::kConnectIntervalMs);
    EXPECT_LE(attempts[1] - attempts[0], CNetGame::kConnectIntervalMs + 34);
    EXPECT_EQ(services.chat, (std::vector<std::string>{kConnecting, kConnectFailed, kConnecting, kConnectFailed}));
    EXPECT_EQ(game->GetState(), NETSTATE_WAIT_CONNECT);
}

}  // namespace
