// Two endpoints on real UDP sockets on 127.0.0.1, through the seeded lossy relay,
// driven on a virtual clock (one pass every 5 ms, as the network thread sleeps).

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/netsim/LoopbackEndpoint.h"
#include "tools/netsim/NetworkSimulator.h"
#include "transport/DatagramScrambler.h"
#include "transport/KitClock.h"
#include "transport/ProtocolSettings.h"
#include "transport/WireMixer.h"

namespace {

// Virtual time in microseconds. SetUp gives it its start and Pass alone moves it on, so a
// ten-minute deadline needs no real waiting.
int64_t gLoopbackClock = 0;
int64_t LoopbackClock() { return gLoopbackClock; }

constexpr int64_t kPass = 5'000;
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// Puts the relay between the two endpoints: the client sends to the relay's client-facing port and
// the server to its server-facing one, so neither addresses the other directly. Each direction
// loses, delays or copies datagrams under its own conditions, given to Connect.
class LoopbackDelivery : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings));
        scrambler = std::make_unique<DatagramScrambler>(settings);
        mixer = std::make_unique<WireMixer>(settings);
        SocketLayer::SetOutgoingTransforms(scrambler.get(), mixer.get());
        gLoopbackClock = 50'000'000'000;
        KitClock_SetSource(LoopbackClock);
    }
    // Endpoints and relay go first, while the transforms and the virtual clock are still
    // installed. SocketLayer holds plain pointers to transforms the fixture owns, so they are
    // withdrawn before the fixture frees them; otherwise the pointers would dangle into the next
    // test.
    void TearDown() override {
        client.reset();
        server.reset();
        relay.reset();
        SocketLayer::SetOutgoingTransforms(nullptr, nullptr);
        KitClock_SetSource(nullptr);
    }

    void Connect(const LinkConditions& up, const LinkConditions& down, uint64_t seed, int sizeLimit = 576) {
        server = std::make_unique<LoopbackEndpoint>(LoopbackEndpoint::Role::Server, settings, sizeLimit);
        client = std::make_unique<LoopbackEndpoint>(LoopbackEndpoint::Role::Client, settings, sizeLimit);
        ASSERT_TRUE(server->IsOpen());
        ASSERT_TRUE(client->IsOpen());
        // The relay is given the server's port, so the server has to be open first; the two
        // remotes can be set only once the relay has ports of its own.
        relay = std::make_unique<UdpRelay>(PeerAddress{kLoopback, server->Port()}, up, down, seed);
        ASSERT_TRUE(relay->IsOpen());
        client->SetRemote({kLoopback, relay->ClientFacingPort()});
        server->SetRemote({kLoopback, relay->ServerFacingPort()});
        server->SetInboundPort(relay->ClientFacingPort());
        // What the peer's first ping reports on such a link.
        const uint32_t ping = static_cast<uint32_t>((up.latency + down.latency) / 1000);
        client->Layer().SetPing(ping);
        server->Layer().SetPing(ping);
    }

    // The clock moves first, so both sides see the same time. Pumping after each endpoint lets the
    // relay take up what was just sent at that time; with a latency of 20'000 and no jitter it
    // falls due four passes later.
    void Pass(const LoopbackEndpoint::MessageSink& atClient, const LoopbackEndpoint::MessageSink& atServer) {
        gLoopbackClock += kPass;
        client->Pass(gLoopbackClock, atClient);
        relay->Pump(gLoopbackClock);
        server->Pass(gLoopbackClock, atServer);
        relay->Pump(gLoopbackClock);
    }

    ProtocolSettings settings;
    std::unique_ptr<DatagramScrambler> scrambler;
    std::unique_ptr<WireMixer> mixer;
    std::unique_ptr<LoopbackEndpoint> server;
    std::unique_ptr<LoopbackEndpoint> client;
    std::unique_ptr<UdpRelay> relay;
};

// Carries its sequence number in the first 4 bytes, so a requested size of 1 to 3 becomes 4. The
// other bytes depend on number and position, modulo 256: in message 40, byte 10 is 290 - 256 = 34.
// That makes misplaced pieces visible.
std::vector<uint8_t> Numbered(uint32_t sequence, size_t size) {
    std::vector<uint8_t> m(size < 4 ? 4 : size);
    std::memcpy(m.data(), &sequence, 4);
    for (size_t i = 4; i < m.size(); ++i) m[i] = static_cast<uint8_t>(sequence * 7 + i);
    return m;
}

TEST_F(LoopbackDelivery, TenThousandOrderedMessagesArriveOnceAndInOrderThroughALossyLink) {
    LinkConditions link;
    link.loss = 0.10;
    link.reordering = 0.10;
    link.duplication = 0.05;
    link.latency = 20'000;
    link.jitter = 10'000;
    Connect(link, link, 20240605);

    const uint32_t count = 10'000;
    for (uint32_t i = 0; i < count; ++i) {
        const std::vector<uint8_t> m = Numbered(i, 100);
        ASSERT_TRUE(client->Send(m.data(), static_cast<int>(m.size()), ReliabilityLayer::kReliableOrdered, gLoopbackClock));
    }
    std::vector<uint32_t> received;
    bool corrupt = false;
    const int64_t deadline = gLoopbackClock + 600'000'000;  // ten virtual minutes
    while (received.size() < count && gLoopbackClock < deadline && !client->Layer().IsDeadConnection()) {
        Pass(nullptr, [&](const uint8_t* data, int bits) {
            uint32_t sequence = 0;
            std::memcpy(&sequence, data, 4);
            // The sink only sets a flag, since a fatal assertion would leave just the lambda. 800
            // bits are the 100 bytes sent, and rebuilding the message from its number checks the
            // whole body.
            corrupt = corrupt || bits != 800 || Numbered(sequence, 100) != std::vector<uint8_t>(data, data + 100);
            received.push_back(sequence);
        });
    }
    // A little longer: nothing further may arrive.
    for (int i = 0; i < 400; ++i) Pass(nullptr, [&](const uint8_t*, int) { received.push_back(~0u); });

    EXPECT_FALSE(corrupt);
    ASSERT_EQ(received.size(), count);
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(received[i], i) << "at " << i;
    EXPECT_GT(relay->ToServer().GetStatistics().dropped, 0u);
    EXPECT_GT(relay->ToServer().GetStatistics().duplicated, 0u);
    EXPECT_GT(relay->ToClient().GetStatistics().dropped, 0u);
    EXPECT_GT(client->Layer().GetStatistics().resends, 0u);
    EXPECT_GT(server->Layer().GetStatistics().duplicateMessages, 0u);
    EXPECT_EQ(server->UndecodableDatagrams(), 0u);
}

TEST_F(LoopbackDelivery, EveryMessageSizeCrossesBothWaysWithThePeersDefaultLimit) {
    LinkConditions link;
    link.loss = 0.05;
    link.latency = 10'000;
    Connect(link, link, 7, /*sizeLimit*/ 1500);

    std::vector<size_t> sizes;
    // Takes each size from 1 to 600, then steps of 7 up to 1594. The four large sizes added next
    // cannot fit one datagram: 300000 bytes need at least 200 of 1500 bytes.
    for (size_t s = 1; s <= 1600; s += (s < 600 ? 1 : 7)) sizes.push_back(s);
    for (size_t s : {2000u, 4096u, 65536u, 300000u}) sizes.push_back(s);
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::vector<uint8_t> m = Numbered(static_cast<uint32_t>(i), sizes[i]);
        ASSERT_TRUE(client->Send(m.data(), static_cast<int>(m.size()), ReliabilityLayer::kReliableOrdered, gLoopbackClock));
        ASSERT_TRUE(server->Send(m.data(), static_cast<int>(m.size()), ReliabilityLayer::kReliableOrdered, gLoopbackClock));
    }
    std::vector<std::vector<uint8_t>> atServer, atClient;
    const int64_t deadline = gLoopbackClock + 1'200'000'000;
    while ((atServer.size() < sizes.size() || atClient.size() < sizes.size()) && gLoopbackClock < deadline) {
        Pass([&](const uint8_t* d, int bits) { atClient.emplace_back(d, d + (bits + 7) / 8); },
             [&](const uint8_t* d, int bits) { atServer.emplace_back(d, d + (bits + 7) / 8); });
    }
    ASSERT_EQ(atServer.size(), sizes.size());
    ASSERT_EQ(atClient.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::vector<uint8_t> expected = Numbered(static_cast<uint32_t>(i), sizes[i]);
        ASSERT_EQ(atServer[i], expected) << "client to server, size " << sizes[i];
        ASSERT_EQ(atClient[i], expected) << "server to client, size " << sizes[i];
    }
    EXPECT_EQ(server->UndecodableDatagrams(), 0u);
    EXPECT_EQ(server->Layer().GetStatistics().refusedMessages, 0u);
    EXPECT_EQ(client->Layer().GetStatistics().refusedMessages, 0u);
}

TEST_F(LoopbackDelivery, CuttingAllAcknowledgementsKillsTheConnectionWithinTheTimeout) {
    LinkConditions link;
    link.latency = 20'000;
    link.jitter = 10'000;
    Connect(link, link, 99);
    uint32_t sequence = 0;
    // Steady reliable traffic keeps something waiting for an acknowledgement when the cut comes.
    auto sendSome = [&] {
        const std::vector<uint8_t> m = Numbered(sequence++, 50);
        ASSERT_TRUE(client->Send(m.data(), static_cast<int>(m.size()), ReliabilityLayer::kReliable, gLoopbackClock));
    };
    for (int i = 0; i < 400; ++i) {  // two healthy seconds
        sendSome();
        Pass(nullptr, nullptr);
    }
    ASSERT_FALSE(client->Layer().IsDeadConnection());

    LinkConditions cut = link;
    cut.loss = 1.0;
    // Acknowledgements travel towards the client, so only that direction is cut; the way to the
    // server stays open.
    relay->ToClient().SetConditions(cut);
    const int64_t cutAt = gLoopbackClock;
    // GetTimeout is in milliseconds, the clock in microseconds. The loop gives up after twice the
    // timeout, so a connection that never dies fails the test instead of hanging it.
    const int64_t timeout = static_cast<int64_t>(client->Layer().GetTimeout()) * 1000;
    while (!client->Layer().IsDeadConnection() && gLoopbackClock < cutAt + 2 * timeout) {
        sendSome();
        Pass(nullptr, nullptr);
        // Dying early is wrong too: the death must fall within 100 ms, or 20 passes, of the
        // timeout on either side.
        if (gLoopbackClock < cutAt + timeout - 100'000) {
            ASSERT_FALSE(client->Layer().IsDeadConnection());
        }
    }
    EXPECT_TRUE(client->Layer().IsDeadConnection());
    EXPECT_LE(gLoopbackClock, cutAt + timeout + 100'000);
}

TEST(NetworkSimulator, SameSeedGivesTheSameFates) {
    LinkConditions c;
    c.loss = 0.3;
    c.duplication = 0.2;
    c.reordering = 0.2;
    c.latency = 1000;
    c.jitter = 500;
    auto run = [&](uint64_t seed) {
        NetworkSimulator link(c, seed);
        std::vector<int> out;
        for (int i = 0; i < 500; ++i) {
            const uint8_t b = static_cast<uint8_t>(i);
            link.Offer(&b, 1, i * 100);
        }
        // INT64_MAX is no earlier than any due time, so this empties the link. The values are kept
        // in delivery order, so comparing two runs covers order as well as loss and copies.
        std::vector<uint8_t> d;
        while (link.TakeDue(INT64_MAX, &d)) out.push_back(d[0]);
        return out;
    };
    const std::vector<int> a = run(5), b = run(5), other = run(6);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    // Losing 30% of 500 leaves about 350, and copying a fifth of those makes about 420.
    EXPECT_GT(a.size(), 300u);
    EXPECT_LT(a.size(), 450u);
}

TEST(NetworkSimulator, NothingIsDueBeforeItsLatency) {
    LinkConditions c;
    c.latency = 10'000;
    NetworkSimulator link(c, 1);
    const uint8_t b = 1;
    link.Offer(&b, 1, 0);
    std::vector<uint8_t> d;
    // With no jitter set the due time is exact and inclusive: offered at 0, the datagram is held
    // at 9'999 and released at 10'000.
    EXPECT_FALSE(link.TakeDue(9'999, &d));
    EXPECT_TRUE(link.TakeDue(10'000, &d));
}

}  // namespace
