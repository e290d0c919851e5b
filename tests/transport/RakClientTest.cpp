// The client facade: against the test server on 127.0.0.1 (directly and through
// the lossy relay), and against a scripted server for the messages it consumes.

#include <arpa/inet.h>

#include <cstring>

#include "src/core/DebugLog.h"
#include "tests/transport/PeerTestSupport.h"
#include "tests/transport/ReliabilityTestSupport.h"
#include "transport/RakClient.h"

namespace {

using namespace peertest;

// What the last call carried, and how many calls there were. The counter tells a repeated call
// from a single one, which the other two fields cannot do since they are overwritten.
struct Calls {
    int count = 0;
    uint32_t bits = 0;
    std::vector<uint8_t> input;
};
Calls gCalls;
// Copies the parameters so that they can be examined after the call has returned. The bit count is
// rounded up to whole bytes: 17 bits give (17 + 7) / 8 = 3 bytes.
void OnCall(RpcParameters* p) {
    ++gCalls.count;
    gCalls.bits = p->numberOfBitsOfData;
    gCalls.input.assign(p->input, p->input + (p->numberOfBitsOfData + 7) / 8);
}

// Writes the first bits as text, highest bit of a byte first. Comparing these strings leaves out
// the unused bits at the end of the last byte, which a byte comparison would include.
std::string Bits(const uint8_t* data, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += ((data[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return out;
}

// Runs the facade against the real test server. The same object is seen in three ways: the fixture
// steps it as its client, the tests call it through the game's interface, and facade reaches what
// that interface does not offer.
class ClientFacade : public PeerFixture {
protected:
    void SetUp() override {
        PeerFixture::SetUp();
        gCalls = Calls{};
        facade = new RakClient;
        facade->SetProtocolSettings(settings);
        // Without its own thread the peer advances when the fixture steps it, which keeps it in
        // time with the virtual clock.
        facade->SetNetworkThreadEnabled(false);
        facade->AddMessageHandler(&clientWire);
        // Ownership passes to the fixture here; facade and game are plain pointers to the same
        // object and must not be deleted.
        client.reset(facade);  // the fixture steps it
        game = facade;
    }
    // The net game's way of connecting: client port 0, a 5 ms thread sleep.
    bool ConnectAsTheGameDoes() {
        if (!game->Connect("127.0.0.1", ServerPort(), 0, 0, 5)) return false;
        return RunUntilGameGets(PACKET_CONNECTION_ACCEPTED, 20'000'000);
    }
    // Steps both ends until the game receives the given id or the virtual time is used up. It
    // returns at the first match, so later messages stay queued for the next call.
    bool RunUntilGameGets(uint8_t id, int64_t virtualMicroseconds) {
        const int64_t end = gClock + virtualMicroseconds;
        while (gClock < end) {
            Step();
            server->Poll();
            while (Packet* p = game->Receive()) {
                gamePackets.push_back(Data(p));
                // The id is read before the packet is released, since its data must not be touched
                // afterwards.
                const bool match = p->data[0] == id;
                game->ReleasePacket(p);
                if (match) return true;
            }
        }
        return false;
    }

    RakClient* facade = nullptr;
    RakClientInterface* game = nullptr;
    std::vector<std::vector<uint8_t>> gamePackets;
};

// Nothing has been started here, so these calls must cope without a connection: sends return
// false, addresses are unassigned, pings are -1 and pointers are null.
TEST_F(ClientFacade, OperationsAimedAtTheServerFailBeforeTheFirstConnection) {
    BitStream s;
    BitStream_WriteU8(s, 200);
    EXPECT_FALSE(game->Send(&s, 1, 9, 0));
    EXPECT_FALSE(game->SendBytes("x", 1, 1, 9, 0));
    const int32_t id = 3;
    EXPECT_FALSE(game->Rpc(&id, &s, 1, 9, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr));
    EXPECT_EQ(game->GetServerAddress(), UNASSIGNED_ADDRESS);
    EXPECT_EQ(game->GetAddressSeenByServer(), UNASSIGNED_ADDRESS);
    EXPECT_EQ(game->GetAveragePing(), -1);
    EXPECT_EQ(game->GetLastPing(), -1);
    EXPECT_EQ(game->GetLowestPing(), -1);
    EXPECT_EQ(game->GetServerStaticData(), nullptr);
    EXPECT_EQ(game->GetStatistics(), nullptr);
    EXPECT_FALSE(game->IsConnected());
    EXPECT_EQ(game->Receive(), nullptr);
    EXPECT_EQ(game->Self(), static_cast<RakPeerInterface*>(facade));
}

TEST_F(ClientFacade, AHostThatDoesNotResolveIsRefusedBeforeConnecting) {
    std::string log;
    // The sink lambda captures nothing, so it reaches the local string through this static
    // pointer.
    static std::string* sLog;
    sLog = &log;
    DebugLog_SetSink([](const char* text) { *sLog += text; });
    // The second name starts with a digit without being an address, and the third has a first part
    // above 255. Neither may be taken for a numeric address.
    for (const char* host : {"no-such-host.invalid", "7seas.invalid", "256.1.1.1"}) {
        log.clear();
        EXPECT_FALSE(game->Connect(host, 7777, 0, 0, 5)) << host;
        EXPECT_NE(log.find(std::string("[Error]: RakClient: the server host ") + host), std::string::npos) << log;
    }
    // The sink must be gone before the local log string is destroyed, or a later log line would
    // write through a dangling pointer.
    DebugLog_SetSink(nullptr);
    // Nothing was started, so nothing was dialled.
    EXPECT_FALSE(facade->IsActive());
    EXPECT_TRUE(clientWire.rawSent.empty());
}

TEST_F(ClientFacade, ConnectsCallsBothWaysAndDisconnectsCleanly) {
    TestServerOptions options;
    options.acceptanceValue = 0xBEEF1234;  // bytes 9-12: must not be taken for the index
    StartServer(options);
    std::vector<ReceivedCall> atServer;
    server->RegisterCall(54, [&](const ReceivedCall& call) { atServer.push_back(call); });
    const int32_t clientCall = 61;
    game->RegisterRpc(&clientCall, OnCall);
    ASSERT_TRUE(ConnectAsTheGameDoes());
    EXPECT_TRUE(game->IsConnected());
    EXPECT_EQ(game->GetOwnParticipantIndex(), 0);
    EXPECT_EQ(game->GetServerAddress(), ServerAddress());
    EXPECT_EQ(game->GetAddressSeenByServer().port, game->GetOwnAddress().port);
    ASSERT_TRUE(RunUntilServerGets(PACKET_NEW_CONNECTION, 1'000'000));

    // The net game's join call: priority 1, reliable, no timestamp, no reply.
    BitStream join;
    // The parameters take 4 + 1 + 4 + 1 + 1 + 4 = 15 bytes. The 4 written just before the name is
    // the name's length.
    BitStream_WriteU32(join, 0x12345678);
    BitStream_WriteU8(join, 0);
    BitStream_WriteU32(join, 0);
    BitStream_WriteU8(join, 0);
    BitStream_WriteU8(join, 4);
    join.WriteBytes(reinterpret_cast<const uint8_t*>("Ivan"), 4);
    const int32_t joinId = 54;
    ASSERT_TRUE(game->Rpc(&joinId, &join, 1, ReliabilityLayer::kReliable, 0, false, UNASSIGNED_NETWORK_OBJECT_ID,
                          nullptr));
    // The number of steps is bounded, so a lost call fails the assertion below instead of hanging
    // the test.
    for (int i = 0; i < 200 && atServer.empty(); ++i) {
        Step();
        server->Poll();
    }
    ASSERT_EQ(atServer.size(), 1u);
    EXPECT_EQ(atServer[0].bitCount, static_cast<uint32_t>(join.GetNumberOfBitsUsed()));
    EXPECT_EQ(atServer[0].parameters,
              std::vector<uint8_t>(join.GetData(), join.GetData() + join.GetNumberOfBytesUsed()));

    BitStream start;
    // One bit followed by 16 gives 17 bits, so the value does not start on a byte boundary and the
    // exact bit count has to survive the trip.
    start.WriteBitOne();
    BitStream_WriteU16(start, 0x0ABC);
    ASSERT_TRUE(server->SendCall(61, start, atServer[0].sender));
    for (int i = 0; i < 200 && gCalls.count == 0; ++i) {
        Step();
        while (Packet* p = game->Receive()) game->ReleasePacket(p);
    }
    ASSERT_EQ(gCalls.count, 1);
    EXPECT_EQ(gCalls.bits, 17u);
    EXPECT_EQ(Bits(gCalls.input.data(), 17), Bits(start.GetData(), 17));

    for (int i = 0; i < 100; ++i) Step();
    gClock += kPass;
    game->Disconnect(300, 0);  // without a network thread the notice leaves in one last pass
    EXPECT_FALSE(game->IsConnected());
    EXPECT_FALSE(facade->IsActive());
    // The client is already stopped, so these steps serve the server, which has yet to read the
    // notice from its socket.
    for (int i = 0; i < 200 && !server->HasPacket(PACKET_DISCONNECTED); ++i) {
        Step();
        server->Poll();
    }
    EXPECT_TRUE(server->HasPacket(PACKET_DISCONNECTED));
    EXPECT_TRUE(server->Connections().empty());
    EXPECT_EQ(game->GetServerAddress(), UNASSIGNED_ADDRESS);
}

TEST_F(ClientFacade, ConnectsCallsAndDisconnectsThroughATenPercentLossyLink) {
    StartServer();
    std::vector<ReceivedCall> atServer;
    server->RegisterCall(54, [&](const ReceivedCall& call) { atServer.push_back(call); });
    LinkConditions link;
    link.loss = 0.10;
    link.latency = 15'000;
    link.jitter = 10'000;
    UseRelay(link, 0xC11E);
    const int32_t clientCall = 61;
    game->RegisterRpc(&clientCall, OnCall);
    ASSERT_TRUE(ConnectAsTheGameDoes());
    ASSERT_TRUE(RunUntilServerGets(PACKET_NEW_CONNECTION, 10'000'000));

    const uint8_t parameters[3] = {0xF0, 0x0F, 0xA5};
    const int32_t joinId = 54;
    constexpr int kCalls = 200;
    // The first 200 rounds send one call each way; the remaining rounds only give lost datagrams
    // time to be sent again. The loop ends early once both sides have all their calls.
    for (int i = 0; i < 20000 && (atServer.size() < kCalls || gCalls.count < kCalls); ++i) {
        if (i < kCalls) {
            // 21 bits use two whole bytes and the top five bits of 0xA5, which are 10100. The low
            // three bits are not part of the call and are left out of the comparisons below.
            ASSERT_TRUE(game->RpcBytes(&joinId, parameters, 21, 1, ReliabilityLayer::kReliableOrdered, 0, false,
                                       UNASSIGNED_NETWORK_OBJECT_ID, nullptr));
            ASSERT_TRUE(server->SendCallBytes(61, parameters, 21, server->Connections().at(0)));
        }
        Step();
        server->Poll();
        while (Packet* p = game->Receive()) game->ReleasePacket(p);
    }
    // An exact count catches duplicates as well as losses: a call that was sent again must still
    // be delivered once.
    ASSERT_EQ(atServer.size(), static_cast<size_t>(kCalls));
    EXPECT_EQ(gCalls.count, kCalls);
    for (const ReceivedCall& call : atServer) EXPECT_EQ(Bits(call.parameters.data(), 21), Bits(parameters, 21));
    EXPECT_EQ(Bits(gCalls.input.data(), 21), Bits(parameters, 21));
    // Without a drop in both directions the test would pass without having tried any recovery.
    EXPECT_GT(relay->ToServer().GetStatistics().dropped, 0u);
    EXPECT_GT(relay->ToClient().GetStatistics().dropped, 0u);

    // Closes with a notice while the peer keeps running, so that the notice can be sent again if
    // the link drops it. The final Disconnect comes after both sides have reported the end.
    facade->CloseConnection(ServerAddress(), true, 0);
    EXPECT_TRUE(RunUntilServerGets(PACKET_DISCONNECTED, 20'000'000));
    EXPECT_TRUE(RunUntilGameGets(PACKET_DISCONNECTED, 20'000'000));
    game->Disconnect(0, 0);
}

TEST_F(ClientFacade, SendsItsPasswordWithTheTerminatingZero) {
    TestServerOptions options;
    // The explicit length of 4 takes in the terminating zero. A plain "abc" would make a
    // three-byte password that does not match what this client sends.
    options.password = std::string("abc", 4);
    StartServer(options);
    game->SetPassword("abc");
    EXPECT_TRUE(game->HasPassword());
    ASSERT_TRUE(ConnectAsTheGameDoes());
    ASSERT_FALSE(clientWire.requestsSent.empty());
    EXPECT_EQ(clientWire.requestsSent.back(), (std::vector<uint8_t>{PACKET_CONNECTION_REQUEST, 'a', 'b', 'c', 0}));
    game->SetPassword("");
    EXPECT_FALSE(game->HasPassword());
}

// A facade whose received messages a test can also put in place directly.
struct ScriptedClient : RakClient {
    using RakPeer::PushToGame;
};

// Messages the facade consumes or annotates, from a scripted server.
class ClientFacadeMessages : public PeerFixture {
protected:
    // Plays the server's side by hand. The order matters: Connect makes a request pending, the
    // open reply is then accepted and gives a slot, and the acceptance sent through that slot
    // completes the connection.
    void SetUp() override {
        PeerFixture::SetUp();
        facade = std::make_unique<ScriptedClient>();
        facade->SetProtocolSettings(settings);
        facade->SetNetworkThreadEnabled(false);
        facade->SetDatagramSender(&sent);
        ASSERT_TRUE(facade->Connect("127.0.0.1", kServer.port, 0, 0, 5));
        Inject({PACKET_OPEN_REPLY});
        std::vector<uint8_t> accepted(13, 0);
        accepted[0] = PACKET_CONNECTION_ACCEPTED;
        // The index is the 16-bit value at bytes 7 and 8, low byte first, so this makes it 3.
        accepted[7] = 3;  // the index given to this client
        // Byte 9 belongs to the separate value after the index. Making it nonzero shows that the
        // index is not read from there.
        accepted[9] = 0x77;
        Deliver({accepted});
        const auto got = Received();
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(facade->GetOwnParticipantIndex(), 3);
    }
    // The facade goes first, while the sender it holds a pointer to still exists.
    void TearDown() override {
        facade.reset();
        PeerFixture::TearDown();
    }
    void Inject(std::vector<uint8_t> bytes) {
        facade->HandleIncomingDatagram(kServer.binaryAddress, kServer.port, bytes.data(), static_cast<int>(bytes.size()));
    }
    // Packs the messages into one datagram and runs one pass so that they are ready for Receive.
    // The numbers carry on from one call to the next, because the connection would see a reused
    // number as a duplicate.
    void Deliver(const std::vector<std::vector<uint8_t>>& messages) {
        std::vector<reltest::WireMessage> wire;
        for (const auto& m : messages) wire.push_back({.number = number++, .kind = 6, .data = m});
        std::vector<uint8_t> d = reltest::Forge(std::nullopt, wire);
        Inject(d);
        facade->UpdateCycle();
    }
    // One Receive call per entry until the queue is empty: null entries stand
    // for calls that returned nothing.
    std::vector<std::vector<uint8_t>> Received(int calls = 10) {
        std::vector<std::vector<uint8_t>> out;
        // Null results before a message are kept as empty entries and those after the last message
        // are trimmed. A null, a message and eight more nulls thus give two entries, the first of
        // them empty.
        for (int i = 0; i < calls; ++i) {
            Packet* p = facade->Receive();
            out.push_back(p ? Data(p) : std::vector<uint8_t>{});
            if (p) facade->ReleasePacket(p);
        }
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }
    // Builds the 8-byte record shared by the participant messages: address in bytes 0 to 3, port
    // in 4 and 5, then a 16-bit value that is a ping in one message and an index in others.
    static std::vector<uint8_t> Entry(uint32_t address, uint16_t port, uint16_t value) {
        std::vector<uint8_t> e(8);
        std::memcpy(e.data(), &address, 4);
        std::memcpy(e.data() + 4, &port, 2);
        std::memcpy(e.data() + 6, &value, 2);
        return e;
    }

    const PeerAddress kServer{0x0100007F, 42000};
    CapturingSender sent;
    std::unique_ptr<ScriptedClient> facade;
    uint16_t number = 0;
};

TEST_F(ClientFacadeMessages, ParticipantPingsFillAtMost32RecordsAndEndTheFramesReceiving) {
    std::vector<uint8_t> pings{PACKET_PARTICIPANT_PINGS};
    // One record more than the table holds. Record i carries ping 10 + i, so the last one kept,
    // number 31, reads 41 below.
    for (uint32_t i = 0; i < 33; ++i) {
        const auto e = Entry(0x0A000000u + i, 7000, static_cast<uint16_t>(10 + i));
        pings.insert(pings.end(), e.begin(), e.end());
    }
    // A bare id 14 never passes the update cycle; the message is put in place.
    auto* data = new uint8_t[pings.size()];
    // The bytes are copied to an array of their own because the packet outlives this function's
    // use of the vector and is released by the receiving side.
    std::memcpy(data, pings.data(), pings.size());
    facade->PushToGame(new Packet{0, kServer, static_cast<uint32_t>(pings.size()),
                                  static_cast<uint32_t>(pings.size() * 8), data, true});
    Deliver({{200, 1}});
    const auto got = Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].empty());  // the pings were consumed: null once
    EXPECT_EQ(got[1], (std::vector<uint8_t>{200, 1}));
    EXPECT_EQ(facade->GetParticipantPing({0x0A000000u, 7000}), 10);
    EXPECT_EQ(facade->GetParticipantPing({0x0A000000u + 31, 7000}), 41);
    EXPECT_EQ(facade->GetParticipantPing({0x0A000000u + 32, 7000}), -1);  // no 33rd record
}

TEST_F(ClientFacadeMessages, SyncValuesSwitchNineSecondsAfterTheirTime) {
    // The virtual clock counts microseconds while timestamps on the wire are in milliseconds.
    const uint32_t time = static_cast<uint32_t>(gClock / 1000);
    // The layout is the timestamp id, four bytes of time, the inner id at byte 5, the current
    // value at 6 and the next value at 10, 14 bytes in all.
    std::vector<uint8_t> sync{PACKET_TIMESTAMP, 0, 0, 0, 0, PACKET_SYNC_VALUES, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint32_t value = 111, next = 222;
    std::memcpy(sync.data() + 1, &time, 4);
    std::memcpy(sync.data() + 6, &value, 4);
    std::memcpy(sync.data() + 10, &next, 4);
    std::vector<uint8_t> other = sync;
    other[5] = 18;  // not the sync values: goes to the game
    Deliver({sync, other});
    const auto got = Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].empty());
    EXPECT_EQ(got[1].size(), 14u);
    EXPECT_EQ(facade->GetSyncedValue(), 111u);
    // Stops at 8.99 s after the message's time, and the next step reaches 9.01 s, so the switch is
    // pinned down to within 20 ms.
    gClock += 8'990'000;
    EXPECT_EQ(facade->GetSyncedValue(), 111u);
    gClock += 20'000;
    EXPECT_EQ(facade->GetSyncedValue(), 222u);
}

TEST_F(ClientFacadeMessages, ParticipantEventsCarryTheParticipantsAddressAndIndex) {
    std::vector<uint8_t> joined{PACKET_PARTICIPANT_JOINED};
    const auto e = Entry(0x0B000001u, 7100, 5);
    joined.insert(joined.end(), e.begin(), e.end());
    std::vector<uint8_t> staticData{PACKET_PARTICIPANT_STATIC_DATA};
    staticData.insert(staticData.end(), e.begin(), e.end());
    staticData.push_back('s');
    std::vector<uint8_t> lost{PACKET_PARTICIPANT_LOST};
    lost.insert(lost.end(), e.begin(), e.end());
    // An event needs 9 bytes: the id, four of address, two of port and two of index. This one has
    // 8, so half of the index is absent.
    const std::vector<uint8_t> truncated{PACKET_PARTICIPANT_JOINED, 1, 2, 3, 4, 5, 6, 7};  // no index
    Deliver({joined, staticData, truncated, lost});

    Packet* p = facade->Receive();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->sender, (PeerAddress{0x0B000001u, 7100}));
    EXPECT_EQ(p->participantIndex, 5);
    facade->ReleasePacket(p);
    p = facade->Receive();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->data[0], PACKET_PARTICIPANT_STATIC_DATA);
    facade->ReleasePacket(p);
    BitStream* data = facade->GetParticipantStaticData({0x0B000001u, 7100});
    ASSERT_NE(data, nullptr);
    // The one byte is the 's'. The id and the 8-byte record in front of it are not stored as
    // static data.
    EXPECT_EQ(data->GetNumberOfBytesUsed(), 1);
    EXPECT_EQ(facade->Receive(), nullptr);  // the truncated event is dropped
    p = facade->Receive();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->data[0], PACKET_PARTICIPANT_LOST);
    facade->ReleasePacket(p);
}

}  // namespace
