// The client facade and the test server with their network threads running, on
// 127.0.0.1 and the real clock. Waits are bounded; nothing here measures speed.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/skel/apple/Thread.h"
#include "tools/testserver/TestServer.h"
#include "transport/DatagramScrambler.h"
#include "transport/PacketIds.h"
#include "transport/RakClient.h"
#include "transport/ReliabilityLayer.h"
#include "transport/WireMixer.h"

namespace {

// RPC handlers are registered as plain functions, so what OnCall sees is kept in globals. They are
// atomic because the test reads them while other threads run.
std::atomic<int> gCalls{0};
std::atomic<uint32_t> gLastBits{0};
void OnCall(RpcParameters* p) {
    // Stored before the counter goes up, so a test that has seen the new count also reads the
    // length that belongs to it.
    gLastBits = p->numberOfBitsOfData;
    ++gCalls;
}

// Sets up a test server and the transforms, and leaves it to each test to start the server and
// create the client. Network work runs on the libraries' own threads, so a test does not expect an
// effect right after a call: it passes a condition to WaitFor, which polls both sides until the
// condition holds.
class ThreadedClient : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings));
        scrambler = std::make_unique<DatagramScrambler>(settings);
        mixer = std::make_unique<WireMixer>(settings);
        // Done before the server or a client exists, as their threads send through these
        // transforms.
        SocketLayer::SetOutgoingTransforms(scrambler.get(), mixer.get());
        // The counter is global and would otherwise carry over from the test before.
        gCalls = 0;
        server = std::make_unique<TestServer>(settings);
    }
    // The client goes first, then the server, and the transforms last, so no network thread is
    // left that could still send through them. Deleting a null client is harmless if the test
    // ended before creating one.
    void TearDown() override {
        delete client;
        server.reset();
        SocketLayer::SetOutgoingTransforms(nullptr, nullptr);
    }
    // Polls both sides until the condition holds or ten seconds have passed.
    template <typename Condition>
    bool WaitFor(Condition condition) {
        // The steady clock is not moved by changes to the system time, so the limit holds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            server->Poll();
            while (Packet* p = client->Receive()) {
                // The first byte of a packet is its id, and nothing else is kept. The id must be
                // read before ReleasePacket gives the packet back.
                received.push_back(p->data[0]);
                client->ReleasePacket(p);
            }
            // Tested after both sides were polled, so a packet that arrived in this round already
            // counts.
            if (condition()) return true;
            Skel_Sleep(2000);
        }
        return false;
    }
    // Searches the ids since received was last cleared, so one arrival keeps the answer true.
    bool Received(uint8_t id) const {
        for (uint8_t r : received)
            if (r == id) return true;
        return false;
    }

    ProtocolSettings settings;
    std::unique_ptr<DatagramScrambler> scrambler;
    std::unique_ptr<WireMixer> mixer;
    std::unique_ptr<TestServer> server;
    // Owned by the fixture and deleted in TearDown. WaitFor uses it without a check, so a test
    // must create it first.
    RakClientInterface* client = nullptr;
    std::vector<uint8_t> received;
};

TEST_F(ThreadedClient, ConnectsCallsBothWaysAndDisconnectsCleanly) {
    std::atomic<int> atServer{0};
    PeerAddress clientAddress{};
    server->RegisterCall(54, [&](const ReceivedCall& call) {
        // Written before the counter is raised; the test reads the address after it has seen the
        // count, and sends its answer there.
        clientAddress = call.sender;
        if (call.bitCount == 40) ++atServer;
    });
    ASSERT_TRUE(server->Start(TestServerOptions{}));
    client = CreateRakClientInterface(settings);
    const int32_t clientCall = 61;
    client->RegisterRpc(&clientCall, OnCall);
    ASSERT_TRUE(client->Connect("127.0.0.1", server->Port(), 0, 0, 5));
    ASSERT_TRUE(WaitFor([&] { return Received(PACKET_CONNECTION_ACCEPTED); }));
    EXPECT_TRUE(client->IsConnected());

    // Five bytes make the 40 bits that the server handler looks for. The call back sends 33 bits,
    // four bytes and one bit, to show that lengths are kept to the bit and not rounded to bytes.
    const uint8_t parameters[5] = {1, 2, 3, 4, 5};
    const int32_t id = 54;
    ASSERT_TRUE(client->RpcBytes(&id, parameters, 40, 1, ReliabilityLayer::kReliable, 0, false,
                                 UNASSIGNED_NETWORK_OBJECT_ID, nullptr));
    ASSERT_TRUE(WaitFor([&] { return atServer == 1; }));
    ASSERT_TRUE(server->SendCallBytes(61, parameters, 33, clientAddress));
    ASSERT_TRUE(WaitFor([&] { return gCalls == 1; }));
    EXPECT_EQ(gLastBits, 33u);

    client->Disconnect(500, 0);
    // The client reports the change as soon as Disconnect returns, while the server learns of it
    // from the network and has to be waited for.
    EXPECT_FALSE(client->IsConnected());
    ASSERT_TRUE(WaitFor([&] { return server->HasPacket(PACKET_DISCONNECTED); }));
    EXPECT_TRUE(server->Connections().empty());
}

TEST_F(ThreadedClient, TheGameThreadSendsAndQueriesWhileTheNetworkThreadRuns) {
    std::atomic<int> atServer{0};
    server->RegisterCall(54, [&](const ReceivedCall&) { ++atServer; });
    ASSERT_TRUE(server->Start(TestServerOptions{}));
    client = CreateRakClientInterface(settings);
    // Gives the network thread ping values to update while the loop below reads them.
    client->StartPeriodicPing();
    ASSERT_TRUE(client->Connect("127.0.0.1", server->Port(), 0, 0, 1));
    ASSERT_TRUE(WaitFor([&] { return Received(PACKET_CONNECTION_ACCEPTED); }));

    const int32_t id = 54;
    const uint8_t parameters[2] = {0xAA, 0x55};
    constexpr int kCalls = 400;
    for (int i = 0; i < kCalls; ++i) {
        ASSERT_TRUE(client->RpcBytes(&id, parameters, 16, 1, ReliabilityLayer::kReliableOrdered, 0, false,
                                     UNASSIGNED_NETWORK_OBJECT_ID, nullptr));
        // Twenty of the 400 rounds mix in queries and a setter, and the server is polled there
        // too, so calls are handled while others are still being queued.
        if (i % 20 == 0) {
            // What the game thread may read while the network thread writes.
            ASSERT_NE(client->GetStatistics(), nullptr);
            client->GetAveragePing();
            client->GetLastPing();
            client->GetLowestPing();
            client->IsConnected();
            client->GetAddressSeenByServer();
            client->SetTimeout(10000);
            server->Poll();
        }
    }
    ASSERT_TRUE(WaitFor([&] { return atServer == kCalls; }));
    // A lower bound, so other messages counted in the same slot do no harm.
    EXPECT_GE(client->GetStatistics()->messagesSent[1], static_cast<uint32_t>(kCalls));
}

TEST_F(ThreadedClient, ReconnectingRestartsTheNetworkThreadCleanly) {
    ASSERT_TRUE(server->Start(TestServerOptions{}));
    client = CreateRakClientInterface(settings);
    for (int round = 0; round < 3; ++round) {
        // Without this the acceptance of the round before would satisfy the wait at once.
        received.clear();
        ASSERT_TRUE(client->Connect("127.0.0.1", server->Port(), 0, 0, 5));
        ASSERT_TRUE(WaitFor([&] { return Received(PACKET_CONNECTION_ACCEPTED); })) << round;
        ASSERT_TRUE(WaitFor([&] { return server->Connections().size() == 1; })) << round;
        client->Disconnect(500, 0);
        // Waits for the old connection to go, so that a count of 1 in the next round means the new
        // one.
        ASSERT_TRUE(WaitFor([&] { return server->Connections().empty(); })) << round;
    }
}

TEST_F(ThreadedClient, ASecuredConnectionCarriesCalls) {
    std::atomic<int> atServer{0};
    server->RegisterCall(54, [&](const ReceivedCall&) { ++atServer; });
    // The key is loaded before Start, so the server has it when the first connection arrives.
    ASSERT_TRUE(server->LoadSecureKey(GAME_SOURCE_DIR "/tools/testserver/secure-key.json"));
    ASSERT_TRUE(server->Start(TestServerOptions{}));
    client = CreateRakClientInterface(settings);
    ASSERT_TRUE(client->Connect("127.0.0.1", server->Port(), 0, 0, 5));
    ASSERT_TRUE(WaitFor([&] { return Received(PACKET_CONNECTION_ACCEPTED); }));
    const int32_t id = 54;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(client->RpcBytes(&id, nullptr, 0, 1, ReliabilityLayer::kReliableOrdered, 0, false,
                                     UNASSIGNED_NETWORK_OBJECT_ID, nullptr));
    ASSERT_TRUE(WaitFor([&] { return atServer == 50; }));
    // The calls arriving would not show that they were encrypted, so the statistics are checked:
    // some bits went out encrypted and no incoming datagram was counted as bad.
    EXPECT_GT(client->GetStatistics()->encryptionBitsSent, 0u);
    EXPECT_EQ(client->GetStatistics()->badDatagrams, 0u);
}

}  // namespace
