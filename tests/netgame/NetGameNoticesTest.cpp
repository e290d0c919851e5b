// The transport's connection notices as the net game handles them: the chat line,
// the state, when the next attempt comes, and what is disconnected or closed. Driven
// through a client whose notices the test hands in, and, for a refused server key,
// through the test server.

#include "tests/netgame/NetGameTestSupport.h"

#include <deque>

#include "netgame/NetIds.h"
#include "transport/PacketIds.h"

namespace {

using namespace nettest;

const std::string kServerFull = "Сервер полон. Повторное соединение...";
const std::string kDisconnected = "Вы были отключены от сервера. ";
const std::string kInitError = "Ошибка инициализации системы, перезайдите в игру";
const std::string kNetworkProblem = "Возникли проблемы с сетью, перезайдите в игру";
const std::string kEntryClosed = "Вход на сервер временно закрыт. Попробуйте зайти в игру через несколько минут";

// A client that never touches the network: the test queues the messages it returns
// and reads the connects and disconnects the net game asked for.
struct ScriptedClient : RakClient {
    std::deque<std::vector<uint8_t>> queued;
    std::vector<uint8_t> current;
    Packet packet{};
    int connects = 0;
    std::vector<uint32_t> disconnectWaits;

    bool Connect(const char*, uint16_t, uint16_t, uint32_t, int) override {
        ++connects;
        return true;
    }
    void Disconnect(uint32_t waitMs, uint8_t) override { disconnectWaits.push_back(waitMs); }
    Packet* Receive() override {
        if (queued.empty()) return nullptr;
        current = std::move(queued.front());
        queued.pop_front();
        packet = Packet{0xFFFF, {}, static_cast<uint32_t>(current.size()), static_cast<uint32_t>(current.size() * 8),
                        current.data(), false};
        return &packet;
    }
    void ReleasePacket(Packet*) override {}
};

class NetGameNotices : public NetGameFixture {
protected:
    // A net game on the scripted client that has just made its first attempt (state 13).
    void StartAttempting() {
        scripted = new ScriptedClient;
        CreateGame(scripted, &services);
        ASSERT_TRUE(game->SetServer("127.0.0.1", 7777, 0));
        gMicros += 3'100'000;
        game->Process();
        ASSERT_EQ(game->GetState(), NETSTATE_CONNECTING);
        ASSERT_EQ(scripted->connects, 1);
        services.chat.clear();
    }
    ScriptedClient* scripted = nullptr;
};

TEST_F(NetGameNotices, EachNoticeSaysItsLineAndSteersTheStateAndTheNextAttempt) {
    constexpr int64_t kUnchanged = -1, kZero = 0, kLossDelay = -2;
    struct Case {
        uint8_t id;
        int32_t stateBefore;
        std::string chat;  // "" for none
        int32_t stateAfter;
        int64_t lastAttempt;            // kUnchanged, kZero or kLossDelay (now + 12000)
        std::vector<uint32_t> disconnectWaits;
        int closeAll, voiceDisconnects, streamsRemoved;
        bool attemptOnNextFrame;
    } cases[] = {
        // A server offering another key than the configured one: a failed attempt.
        {PACKET_KEY_MISMATCH, NETSTATE_CONNECTING, kConnectFailed, NETSTATE_WAIT_CONNECT, kUnchanged, {}, 0, 0, 0, false},
        {PACKET_CONNECT_FAILED, NETSTATE_CONNECTING, kConnectFailed, NETSTATE_WAIT_CONNECT, kUnchanged, {}, 0, 0, 0,
         false},
        {PACKET_SERVER_FULL, NETSTATE_CONNECTING, kServerFull, NETSTATE_WAIT_CONNECT, kZero, {0}, 0, 0, 0, true},
        {PACKET_DISCONNECTED, NETSTATE_CONNECTED, kDisconnected, NETSTATE_CONNECTED, kUnchanged, {2000}, 1, 1, 1,
         false},
        {PACKET_CONNECTION_LOST, NETSTATE_CONNECTED, kLost, NETSTATE_WAIT_CONNECT, kLossDelay, {0}, 1, 0, 1, false},
        {PACKET_INIT_ERROR, NETSTATE_CONNECTED, kInitError, NETSTATE_CONNECTED, kUnchanged, {}, 0, 0, 0, false},
        {PACKET_NETWORK_PROBLEM, NETSTATE_CONNECTED, kNetworkProblem, NETSTATE_CONNECTED, kUnchanged, {}, 0, 0, 0,
         false},
        {PACKET_ENTRY_CLOSED, NETSTATE_CONNECTED, kEntryClosed, NETSTATE_CONNECTED, kUnchanged, {0}, 0, 0, 0, false},
        {PACKET_NEW_CONNECTION, NETSTATE_CONNECTED, "", NETSTATE_CONNECTED, kUnchanged, {}, 0, 0, 0, false},
        {PACKET_MODIFIED, NETSTATE_CONNECTED, "", NETSTATE_CONNECTED, kUnchanged, {}, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        services = RecordingServices{};
        StartAttempting();
        game->SetState(c.stateBefore);
        const uint32_t attemptAt = game->GetLastConnectionAttempt();
        scripted->queued.push_back({c.id, 0});
        gMicros += 33'000;
        game->Process();

        EXPECT_EQ(services.chat, c.chat.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.chat});
        EXPECT_EQ(game->GetState(), c.stateAfter);
        const uint32_t expectedAttempt = c.lastAttempt == kUnchanged ? attemptAt
                                         : c.lastAttempt == kZero    ? 0u
                                                                     : VirtualMillis() + CNetGame::kReconnectDelayMs;
        EXPECT_EQ(game->GetLastConnectionAttempt(), expectedAttempt);
        EXPECT_EQ(scripted->disconnectWaits, c.disconnectWaits);
        EXPECT_EQ(services.closeAll, c.closeAll);
        EXPECT_EQ(services.voiceDisconnects, c.voiceDisconnects);
        EXPECT_EQ(services.streamsRemoved, c.streamsRemoved);

        gMicros += 33'000;
        game->Process();
        EXPECT_EQ(scripted->connects, c.attemptOnNextFrame ? 2 : 1);
        game.reset();
        pNetGame = nullptr;
    }
}

TEST_F(NetGameNotices, AServerWithAnotherKeyFailsTheAttemptAndTheNextComesAfterTheInterval) {
    // The server makes a key pair of its own; the client's settings name the shipped one.
    beforeServerStart = [](TestServer& s) { s.Peer().EnableSecureConnections(nullptr, nullptr, nullptr, nullptr); };
    StartServer();
    StartGame();
    ChooseServer();
    std::vector<uint32_t> attempts;
    size_t seen = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            for (; seen < services.chat.size(); ++seen)
                if (services.chat[seen] == kConnecting) attempts.push_back(game->GetLastConnectionAttempt());
            return attempts.size() == 2;
        },
        15'000'000))
        << "a refused key must not leave the net game connecting for ever";
    EXPECT_EQ(services.chat, (std::vector<std::string>{kConnecting, kConnectFailed, kConnecting}));
    EXPECT_GT(attempts[1] - attempts[0], CNetGame::kConnectIntervalMs);
    EXPECT_LE(attempts[1] - attempts[0], CNetGame::kConnectIntervalMs + 34);
    EXPECT_TRUE(join->Clients().empty()) << "the server never saw a join";
}

}  // namespace
