// Calls and messages over a connection between a client peer and the test server,
// directly and through the lossy relay, on the virtual clock.

#include <cstring>

#include "tests/transport/PeerTestSupport.h"

namespace {

using namespace peertest;

// The handler given to RegisterRpc is a plain function that receives just an RpcParameters
// pointer, so what it saw is left in a global for the test body to read.
struct ClientCall {
    int calls = 0;
    uint32_t bits = 0;
    std::vector<uint8_t> input;
    PeerAddress sender{};
};
ClientCall gClientCall;

// Copies the input instead of keeping the pointer, because the tests compare it after Receive has
// returned. The bit count is rounded up to whole bytes: 37 bits become (37 + 7) / 8 = 5 bytes.
void OnClientCall(RpcParameters* p) {
    ++gClientCall.calls;
    gClientCall.bits = p->numberOfBitsOfData;
    gClientCall.input.assign(p->input, p->input + (p->numberOfBitsOfData + 7) / 8);
    gClientCall.sender = p->sender;
}

// Reads bits from the most significant end, so bit 9 is byte 1 shifted right by 6. Comparing such
// strings covers exactly count bits and leaves out the unused tail of the last byte, which a plain
// byte comparison would include.
std::string TrafficBits(const uint8_t* data, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += ((data[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return out;
}

class Traffic : public PeerFixture {
protected:
    void SetUp() override {
        PeerFixture::SetUp();
        // The global outlives a single test, so counts from the test before would otherwise
        // satisfy the loops that wait for a call.
        gClientCall = ClientCall{};
    }
    // Lets both ends take in what has arrived. Client handlers run inside Receive, so gClientCall
    // changes here and not in Step. A packet's data is copied before the packet is released.
    void Drain() {
        server->Poll();
        while (Packet* p = client->Receive()) {
            clientPackets.push_back(Data(p));
            client->ReleasePacket(p);
        }
    }
    // 37 bits starting off a byte boundary, as a handler's parameters would be.
    static void Parameters(BitStream& s) {
        // 1 + 1 + 32 + 3 = 37 bits, which fill four bytes and five bits of a fifth.
        s.WriteBitOne();
        s.WriteBitZero();
        BitStream_WriteU32(s, 0xC0FFEE42);
        const uint8_t three = 5;
        s.WriteBits(&three, 3, true);
    }
};

TEST_F(Traffic, CallsReachTheirHandlersBothWaysWithTheirBits) {
    std::vector<ReceivedCall> atServer;
    StartServer();
    server->RegisterCall(93, [&](const ReceivedCall& call) { atServer.push_back(call); });
    StartClient();
    // RegisterRpc and Rpc take the id by address, so it needs a named variable.
    const int32_t clientCall = 17;
    client->RegisterRpc(&clientCall, OnClientCall);
    ASSERT_TRUE(Connect());

    BitStream parameters;
    Parameters(parameters);
    const int32_t serverCall = 93;
    ASSERT_TRUE(client->Rpc(&serverCall, &parameters, 1, ReliabilityLayer::kReliableOrdered, 0, ServerAddress(), false,
                            false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr));
    // Bounded at 100 steps, so a lost call fails the size check below instead of hanging the test.
    for (int i = 0; i < 100 && atServer.empty(); ++i) {
        Step();
        Drain();
    }
    // Must be fatal: the lines below index element 0.
    ASSERT_EQ(atServer.size(), 1u);
    EXPECT_EQ(atServer[0].bitCount, 37u);
    EXPECT_EQ(TrafficBits(atServer[0].parameters.data(), 37), TrafficBits(parameters.GetData(), 37));

    // The answer goes to the sender address the server recorded with the call, so its arrival also
    // shows that this address was right.
    ASSERT_TRUE(server->SendCall(17, parameters, atServer[0].sender));
    for (int i = 0; i < 100 && gClientCall.calls == 0; ++i) {
        Step();
        Drain();
    }
    ASSERT_EQ(gClientCall.calls, 1);
    EXPECT_EQ(gClientCall.bits, 37u);
    EXPECT_EQ(TrafficBits(gClientCall.input.data(), 37), TrafficBits(parameters.GetData(), 37));
    EXPECT_EQ(gClientCall.sender, ServerAddress());
    // Calls are consumed by Receive: none of them reached the packet lists.
    for (const auto& p : clientPackets) EXPECT_NE(p[0], PACKET_RPC);
    EXPECT_FALSE(server->HasPacket(PACKET_RPC));
}

TEST_F(Traffic, ACallToAnUnknownIdIsDroppedAndTheNextMessageStillArrives) {
    StartServer();
    StartClient();
    ASSERT_TRUE(Connect());
    // Connections().at(0) needs an entry, so the server has to report the connection before it is
    // used.
    ASSERT_TRUE(RunUntilServerGets(PACKET_NEW_CONNECTION, 1'000'000));
    // No handler is registered for 99 on the client. That the message sent afterwards still
    // arrives shows that dropping the call did not hold up what follows.
    ASSERT_TRUE(server->SendCallBytes(99, nullptr, 0, server->Connections().at(0)));
    BitStream message;
    BitStream_WriteU8(message, 200);
    ASSERT_TRUE(server->SendPacket(message, server->Connections().at(0)));
    ASSERT_TRUE(RunUntilClientGets(200, 1'000'000));
    EXPECT_EQ(gClientCall.calls, 0);
}

TEST_F(Traffic, CallsWithoutTargetsAreRefused) {
    StartServer();
    StartClient();
    const int32_t id = 5, tooLarge = 256;
    // The same arguments are refused here and accepted after Connect, so the missing connection is
    // what decides. A call without parameters, null with 0 bits, is valid.
    EXPECT_FALSE(client->RpcBytes(&id, nullptr, 0, 1, 9, 0, ServerAddress(), false, false,
                                  UNASSIGNED_NETWORK_OBJECT_ID, nullptr));
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(client->RpcBytes(&id, nullptr, 0, 1, 9, 0, ServerAddress(), false, false,
                                 UNASSIGNED_NETWORK_OBJECT_ID, nullptr));
    // 256 is the first id that does not fit in one byte.
    EXPECT_FALSE(client->RpcBytes(&tooLarge, nullptr, 0, 1, 9, 0, ServerAddress(), false, false,
                                  UNASSIGNED_NETWORK_OBJECT_ID, nullptr));
    EXPECT_FALSE(client->RpcBytes(&id, nullptr, 0, 1, 9, 0, UNASSIGNED_ADDRESS, false, false,
                                  UNASSIGNED_NETWORK_OBJECT_ID, nullptr));
}

// The large message is sent first on the same ordered channel as the small ones, so they may not
// be handed over before its last part is in.
TEST_F(Traffic, OrderedMessagesAndASplitMessageArriveWhole) {
    StartServer();
    StartClient();
    ASSERT_TRUE(Connect());
    std::vector<uint8_t> big(20000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + 3);
    // The first byte serves as the message id that the receiving loop filters on, so it replaces
    // the pattern's value of 3.
    big[0] = 201;
    ASSERT_TRUE(client->SendBytes(reinterpret_cast<const char*>(big.data()), static_cast<int>(big.size()), 1,
                                  ReliabilityLayer::kReliableOrdered, 0, ServerAddress(), false));
    for (uint8_t n = 0; n < 50; ++n) {
        const uint8_t small[2] = {202, n};
        ASSERT_TRUE(client->SendBytes(reinterpret_cast<const char*>(small), 2, 1, ReliabilityLayer::kReliableOrdered,
                                      0, ServerAddress(), false));
    }
    std::vector<ReceivedPacket> got;
    for (int i = 0; i < 4000 && got.size() < 51; ++i) {
        Step();
        Drain();
        // Packets with ids below 201, such as connection notices, are not part of the 51 expected
        // messages and would shift the indices checked below.
        for (ReceivedPacket& p : server->TakePackets())
            if (p.data[0] >= 201) got.push_back(std::move(p));
    }
    ASSERT_EQ(got.size(), 51u);
    EXPECT_EQ(got[0].data, big);
    for (uint8_t n = 0; n < 50; ++n) EXPECT_EQ(got[1 + n].data, (std::vector<uint8_t>{202, n}));
}

// The same connection and calls through a link that loses a tenth of all
// datagrams each way.
TEST_F(Traffic, ConnectsAndCallsThroughATenPercentLossyLink) {
    std::vector<ReceivedCall> atServer;
    StartServer();
    server->RegisterCall(93, [&](const ReceivedCall& call) { atServer.push_back(call); });
    LinkConditions link;
    link.loss = 0.10;
    link.latency = 20'000;
    link.jitter = 10'000;
    UseRelay(link, 0x5EED);
    StartClient();
    const int32_t clientCall = 17;
    client->RegisterRpc(&clientCall, OnClientCall);
    ASSERT_TRUE(Connect());
    // Allows ten times the wait of the direct test, since lost handshake datagrams have to be sent
    // again.
    ASSERT_TRUE(RunUntilServerGets(PACKET_NEW_CONNECTION, 10'000'000));

    BitStream parameters;
    Parameters(parameters);
    const int32_t serverCall = 93;
    // One call each way per pass, as a game sends them, so that many datagrams cross.
    constexpr int kCalls = 300;
    // Calls are queued during the first 300 passes; the remaining passes just give resends time to
    // fill the gaps.
    for (int i = 0; i < 20000 && (atServer.size() < kCalls || gClientCall.calls < kCalls); ++i) {
        if (i < kCalls) {
            ASSERT_TRUE(client->Rpc(&serverCall, &parameters, 1, ReliabilityLayer::kReliableOrdered, 0,
                                    ServerAddress(), false, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr));
            ASSERT_TRUE(server->SendCall(17, parameters, server->Connections().at(0)));
        }
        Step();
        Drain();
    }
    // The loop stops at kCalls or more, so the exact count also catches a call that was handed
    // over twice.
    ASSERT_EQ(atServer.size(), static_cast<size_t>(kCalls));
    for (const ReceivedCall& call : atServer) EXPECT_EQ(TrafficBits(call.parameters.data(), 37), TrafficBits(parameters.GetData(), 37));
    EXPECT_EQ(gClientCall.calls, kCalls);
    // gClientCall keeps the input of the latest call, so this compares the last one received.
    EXPECT_EQ(TrafficBits(gClientCall.input.data(), 37), TrafficBits(parameters.GetData(), 37));
    // Without a drop in both directions the run would show nothing about recovery from loss.
    EXPECT_GT(relay->ToServer().GetStatistics().dropped, 0u);
    EXPECT_GT(relay->ToClient().GetStatistics().dropped, 0u);
    EXPECT_EQ(server->UndecodableDatagrams(), 0u);

    // A lost acknowledgement of the notice leaves the client resending it to a
    // closed slot until its timeout: both ends still close as disconnected.
    client->CloseConnection(ServerAddress(), true, 0);
    EXPECT_TRUE(RunUntilServerGets(PACKET_DISCONNECTED, 20'000'000));
    // The client is stepped during the server's wait too and may have its notice already, so what
    // has arrived is checked before waiting again.
    EXPECT_TRUE(ClientGot(PACKET_DISCONNECTED) || RunUntilClientGets(PACKET_DISCONNECTED, 20'000'000));
}

}  // namespace
