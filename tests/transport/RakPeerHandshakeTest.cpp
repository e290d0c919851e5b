// The handshake, the connection states and traffic between a client peer and the
// test server on 127.0.0.1, one pass at a time on the virtual clock.

#include <cstring>

#include "tests/transport/PeerTestSupport.h"

namespace {

using namespace peertest;

class Handshake : public PeerFixture {
protected:
    // Every argument has a default, so a test names what it changes and leaves the rest: no
    // password, room for eight connections and an acceptance value of 0.
    static TestServerOptions Options(uint32_t acceptanceValue = 0, std::string password = {},
                                     uint16_t maxConnections = 8) {
        TestServerOptions options;
        options.acceptanceValue = acceptanceValue;
        options.password = std::move(password);
        options.maxConnections = maxConnections;
        return options;
    }
    int64_t Now() const { return gClock.load(); }
};

// The 13 bytes are the id, four of address, two of port at 5, two of index at 7 and a four-byte
// value at 9.
TEST_F(Handshake, AClientIsAcceptedWithTheThirteenByteAcceptance) {
    StartServer(Options(0xA1B2C3D4));
    StartClient();
    ASSERT_TRUE(Connect());
    const std::vector<uint8_t>& accepted = clientPackets.back();
    ASSERT_EQ(accepted.size(), 13u);
    // The index starts as 0xFFFF so that the expected 0 can come from the message alone.
    uint16_t port = 0, index = 0xFFFF;
    uint32_t value = 0;
    std::memcpy(&port, accepted.data() + 5, 2);
    std::memcpy(&index, accepted.data() + 7, 2);
    std::memcpy(&value, accepted.data() + 9, 4);
    EXPECT_EQ(port, client->GetOwnAddress().port);  // the client's address as the server sees it
    EXPECT_EQ(index, 0);
    EXPECT_EQ(value, 0xA1B2C3D4u);
    EXPECT_EQ(client->GetAddressSeenBy(ServerAddress()).port, client->GetOwnAddress().port);

    ASSERT_TRUE(RunUntilServerGets(PACKET_NEW_CONNECTION, 1'000'000));
    EXPECT_EQ(server->Connections().size(), 1u);
    PeerAddress list[1];
    // The count works both ways: it goes in as the room in the list and comes back as the number
    // of connections.
    uint16_t count = 1;
    ASSERT_TRUE(client->GetConnectionList(list, &count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list[0], ServerAddress());
    // The open exchange: one request, the cookie answered, the reply.
    EXPECT_EQ(clientWire.RawCount(PACKET_OPEN_REQUEST, 5), 2);
    // A single request shows that the connection was not asked for twice while the open exchange
    // was going on.
    ASSERT_EQ(clientWire.requestsSent.size(), 1u);
    EXPECT_EQ(clientWire.requestsSent[0].size(), 1u);  // no password: the id alone
}

TEST_F(Handshake, ThePasswordDecidesEntry) {
    StartServer(Options(0, "abc"));
    StartClient();
    // The wrong password has the right length and differs in its last letter, so a comparison of
    // lengths or of a beginning would let it in.
    ASSERT_TRUE(client->Connect("127.0.0.1", ServerPort(), "abd", 3));
    EXPECT_TRUE(RunUntilClientGets(PACKET_ENTRY_CLOSED, 3'000'000));
    EXPECT_FALSE(ClientGot(PACKET_CONNECTION_ACCEPTED));
    // The server drops the refused slot silently; the client's attempt runs out.
    EXPECT_TRUE(RunUntilClientGets(PACKET_CONNECT_FAILED, 11'000'000));

    // The old packets are cleared because the refused attempt left its own messages in the list.
    clientPackets.clear();
    ASSERT_TRUE(Connect("abc"));
    ASSERT_FALSE(clientWire.requestsSent.empty());
    // Here the length 3 is given to Connect directly, so no terminating zero follows, unlike the
    // password sent by the client facade.
    EXPECT_EQ(clientWire.requestsSent.back(), (std::vector<uint8_t>{PACKET_CONNECTION_REQUEST, 'a', 'b', 'c'}));
}

TEST_F(Handshake, ASilentServerGivesConnectFailedAfterSixRequests) {
    StartServer();
    // The server's socket stays open but nothing is answered, which differs from the next test,
    // where no one is listening on the port.
    serverAnswers = false;
    StartClient();
    const int64_t start = Now();
    ASSERT_TRUE(client->Connect("127.0.0.1", ServerPort(), nullptr, 0));
    ASSERT_TRUE(RunUntilClientGets(PACKET_CONNECT_FAILED, 10'000'000));
    EXPECT_EQ(clientWire.RawCount(PACKET_OPEN_REQUEST, 5), 6);
    // Requests go out 1000 ms apart; the failure comes at the seventh due time.
    EXPECT_GE(Now() - start, 6'000'000);
    EXPECT_LT(Now() - start, 6'100'000);
    // A failed attempt ends the request and not the peer, which can be used to connect again
    // without a new start.
    EXPECT_TRUE(client->IsActive());
}

TEST_F(Handshake, AnUnreachableServerGivesConnectFailed) {
    StartServer();
    // The port has to be read before the server is destroyed.
    const uint16_t port = server->Port();
    server.reset();  // nothing listens there any more
    StartClient();
    ASSERT_TRUE(client->Connect("127.0.0.1", port, nullptr, 0));
    ASSERT_TRUE(RunUntilClientGets(PACKET_CONNECT_FAILED, 10'000'000));
    EXPECT_EQ(clientWire.RawCount(PACKET_OPEN_REQUEST, 5), 6);
}

TEST_F(Handshake, AServerSilentAfterOpeningASlotGivesConnectFailedTenSecondsLater) {
    StartServer();
    StartClient();
    ASSERT_TRUE(client->Connect("127.0.0.1", ServerPort(), nullptr, 0));
    // Looks at the raw datagrams, because the open reply is part of the handshake and is not
    // handed to the game as a message.
    auto replied = [&] {
        for (const auto& d : clientWire.rawReceived)
            if (d.size() <= 2 && d[0] == PACKET_OPEN_REPLY) return true;
        return false;
    };
    while (!replied()) Step();
    // The server falls silent in the gap between opening the slot and accepting the connection, a
    // state with its own ten-second limit.
    serverAnswers = false;
    const int64_t opened = Now();  // the client's slot was assigned in this pass
    ASSERT_TRUE(RunUntilClientGets(PACKET_CONNECT_FAILED, 12'000'000));
    // The slot's time and the check for its age both fall on passes, so the result may be off by
    // one pass in either direction.
    EXPECT_GT(Now() - opened, 10'000'000 - kPass);
    EXPECT_LE(Now() - opened, 10'000'000 + kPass);
}

TEST_F(Handshake, AServerThatStopsAnsweringIsDetectedDead) {
    StartServer();
    StartClient();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(RunUntilServerGets(PACKET_NEW_CONNECTION, 1'000'000));
    serverAnswers = false;
    const int64_t silent = Now();
    // Nothing to send: a keepalive after 5 s, unanswered, then the timeout.
    ASSERT_TRUE(RunUntilClientGets(PACKET_CONNECTION_LOST, 30'000'000));
    EXPECT_EQ(clientWire.Count(PACKET_KEEPALIVE), 1);
    // 5 s of quiet before the keepalive and 10 s for the timeout make about 15 s, with room for
    // the traffic that was still going on when the silence began.
    EXPECT_GT(Now() - silent, 14'000'000);
    EXPECT_LT(Now() - silent, 16'500'000);
    uint16_t count = 1;
    // With a null list the call reports the number of connections alone.
    client->GetConnectionList(nullptr, &count);
    EXPECT_EQ(count, 0);
}

// The latest a silence is noticed: just after a keepalive was answered, the next one
// waits the timeout and 5 s more, and then the timeout runs out: 25 s.
TEST_F(Handshake, AServerSilentJustAfterAnAnsweredKeepaliveIsDetectedDeadTwentyFiveSecondsLater) {
    StartServer();
    StartClient();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(RunUntilServerGets(PACKET_NEW_CONNECTION, 1'000'000));
    // Advances in 20 ms steps, so that the moment the keepalive goes out is known closely.
    while (clientWire.Count(PACKET_KEEPALIVE) == 0) {
        Step(20'000);
        server->Poll();
    }
    // Its acknowledgement comes back, then nothing.
    for (int i = 0; i < 10; ++i) {
        Step(20'000);
        server->Poll();
    }
    serverAnswers = false;
    const int64_t silent = Now();
    ASSERT_TRUE(RunUntilClientGets(PACKET_CONNECTION_LOST, 40'000'000));
    EXPECT_EQ(clientWire.Count(PACKET_KEEPALIVE), 2);
    // The ten steps above take 0.2 s. Silence therefore begins 0.2 s after the first keepalive,
    // and the loss at 25 s after it is seen about 24.8 s later.
    EXPECT_GT(Now() - silent, 24'000'000);
    EXPECT_LT(Now() - silent, 25'500'000);
}

// The first keepalive comes after 5 s of quiet. The next one waits for the 10 s timeout and
// another 5 s, so it is due at about 20 s; the checks are placed on both sides of these times.
TEST_F(Handshake, KeepalivesFollowQuietTimeAndThenTheTimeout) {
    StartServer();
    StartClient();
    ASSERT_TRUE(Connect());
    const int64_t connected = Now();
    // Offsets count from the moment of connection and do not add up from call to call.
    auto runTo = [&](int64_t offset) {
        while (Now() < connected + offset) {
            Step(20'000);
            server->Poll();
        }
    };
    runTo(4'800'000);
    EXPECT_EQ(clientWire.Count(PACKET_KEEPALIVE), 0);
    runTo(5'300'000);
    EXPECT_EQ(clientWire.Count(PACKET_KEEPALIVE), 1);
    runTo(15'000'000);
    EXPECT_EQ(clientWire.Count(PACKET_KEEPALIVE), 1);
    runTo(20'500'000);
    EXPECT_EQ(clientWire.Count(PACKET_KEEPALIVE), 2);
    EXPECT_EQ(server->Connections().size(), 1u);
}

TEST_F(Handshake, ABannedClientIsToldOfANetworkProblem) {
    StartServer();
    // The star covers the last part of the address, so the loopback client is banned whatever its
    // port. An expiry of 0 means that the ban does not run out.
    server->Peer().BanAddress("127.0.0.*", 0);
    StartClient();
    ASSERT_TRUE(client->Connect("127.0.0.1", ServerPort(), nullptr, 0));
    ASSERT_TRUE(RunUntilClientGets(PACKET_NETWORK_PROBLEM, 2'000'000));
    EXPECT_TRUE(server->Connections().empty());
}

TEST_F(Handshake, AFullServerRefusesTheNextClient) {
    // Room for one connection, which the fixture's client takes before the second peer asks.
    StartServer(Options(0, {}, 1));
    StartClient();
    ASSERT_TRUE(Connect());
    RakPeer second;
    second.SetProtocolSettings(settings);
    second.SetNetworkThreadEnabled(false);
    ASSERT_TRUE(second.Start(1, 0, 5, "127.0.0.1"));
    ASSERT_TRUE(second.Connect("127.0.0.1", ServerPort(), nullptr, 0));
    bool refused = false;
    // The fixture does not know the second peer, so the loop runs its passes by hand, after the
    // clock has moved and before the server's pass.
    for (int i = 0; i < 400 && !refused; ++i) {
        Step();
        second.UpdateCycle();
        server->Pass();
        while (Packet* p = second.Receive()) {
            refused = refused || p->data[0] == PACKET_SERVER_FULL;
            second.ReleasePacket(p);
        }
    }
    EXPECT_TRUE(refused);
}

TEST_F(Handshake, ANoticeClosesTheConnectionOnBothSides) {
    StartServer();
    StartClient();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(RunUntilServerGets(PACKET_NEW_CONNECTION, 1'000'000));
    // The closing side is told of the disconnect as well, once its notice has gone through.
    // Neither side may have to wait for a timeout, which would show as a lost connection.
    client->CloseConnection(ServerAddress(), true, 0);
    ASSERT_TRUE(RunUntilClientGets(PACKET_DISCONNECTED, 2'000'000));
    ASSERT_TRUE(RunUntilServerGets(PACKET_DISCONNECTED, 2'000'000));
    EXPECT_TRUE(server->Connections().empty());
    EXPECT_FALSE(ClientGot(PACKET_CONNECTION_LOST));
}

TEST_F(Handshake, TheServerClosingWithANoticeReachesTheClient) {
    StartServer();
    StartClient();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(RunUntilServerGets(PACKET_NEW_CONNECTION, 1'000'000));
    // The mirror of the test above: the server starts the closing and the client hears of it as a
    // disconnect.
    server->Disconnect(server->Connections().at(0), true);
    ASSERT_TRUE(RunUntilClientGets(PACKET_DISCONNECTED, 2'000'000));
    uint16_t count = 1;
    client->GetConnectionList(nullptr, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(Handshake, PingsAreMeasuredAfterAcceptance) {
    StartServer();
    StartClient();
    ASSERT_TRUE(Connect());
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_GE(client->GetAveragePing(ServerAddress()), 0);
    EXPECT_GE(client->GetLowestPing(ServerAddress()), 0);
    EXPECT_LT(client->GetLowestPing(ServerAddress()), 0xFFFF);
    // Without periodic pings, one measurement is enough.
    const int pings = clientWire.Count(PACKET_CONNECTED_PING);
    // 1000 steps of 20 ms are 20 s of virtual time. The count must stand still during them, and
    // with periodic pings on it must grow by at least three over the same span.
    for (int i = 0; i < 1000; ++i) Step(20'000);
    EXPECT_EQ(clientWire.Count(PACKET_CONNECTED_PING), pings);
    client->SetPeriodicPing(true);
    for (int i = 0; i < 1000; ++i) Step(20'000);
    EXPECT_GE(clientWire.Count(PACKET_CONNECTED_PING), pings + 3);
}

}  // namespace
