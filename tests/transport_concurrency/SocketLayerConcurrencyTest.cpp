// Sending from several threads at once: every datagram still leaves intact (no
// shared scratch buffers, no shared random state), and the reliability layer's
// cross-thread setters race with nothing.

#include <arpa/inet.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/netsim/InboundDatagramDecoder.h"
#include "transport/DatagramScrambler.h"
#include "transport/KitClock.h"
#include "transport/ProtocolSettings.h"
#include "transport/ReliabilityLayer.h"
#include "transport/SocketLayer.h"
#include "transport/WireMixer.h"

namespace {

// Filled by the test's main thread alone, so it needs no lock. The bytes are copied because they
// are used after the callback has returned.
struct Collector : DatagramReceiver {
    std::vector<std::vector<uint8_t>> datagrams;
    void HandleIncomingDatagram(uint32_t, uint16_t, uint8_t* bytes, int length) override {
        datagrams.emplace_back(bytes, bytes + length);
    }
};

// Four threads send 200 datagrams each through the same scrambler and mixer while the main thread
// receives. A payload names its thread and index and fills the rest by formula, so a datagram
// mixed up with another fails to decode or breaks the pattern.
TEST(SocketLayerConcurrency, ConcurrentSendersEachDeliverIntactDatagrams) {
    ProtocolSettings settings;
    ASSERT_TRUE(ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings));
    DatagramScrambler scrambler(settings);
    WireMixer mixer(settings);
    // Set before the threads start and unset after they are joined; both objects are locals of
    // this test.
    SocketLayer::SetOutgoingTransforms(&scrambler, &mixer);

    const int receiver = SocketLayer::CreateBoundSocket(0, false, "127.0.0.1");
    ASSERT_NE(receiver, -1);
    const uint16_t port = SocketLayer::GetLocalPort(receiver);
    const uint32_t loopback = htonl(INADDR_LOOPBACK);

    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            const int fd = SocketLayer::CreateBoundSocket(0, false, "127.0.0.1");
            for (int i = 0; i < kPerThread; ++i) {
                // Lengths run from 40 to 239, since i stays below 200.
                std::vector<uint8_t> payload(40 + (i % 300));
                payload[0] = static_cast<uint8_t>(t);
                payload[1] = static_cast<uint8_t>(i);
                payload[2] = static_cast<uint8_t>(i >> 8);
                for (size_t j = 3; j < payload.size(); ++j) payload[j] = static_cast<uint8_t>(t * 31 + i + j);
                // The result is ignored: a lost datagram is allowed for by the count check further
                // down.
                SocketLayer::SendTo(fd, payload.data(), static_cast<int>(payload.size()), loopback, port);
                (void)KitMicroseconds();
            }
            SocketLayer::CloseSocket(fd);
        });
    }
    Collector collector;
    int idle = 0;
    // Twenty empty waits of 50 milliseconds in a row, about one second of silence, end the loop.
    // Receiving while the threads send keeps the socket's buffer from filling up.
    while (idle < 20) {
        pollfd p{receiver, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            ++idle;
            continue;
        }
        idle = 0;
        int error = 0;
        while (SocketLayer::ReceiveFrom(receiver, &collector, &error) == 1) {
        }
    }
    for (std::thread& thread : threads) thread.join();
    SocketLayer::SetOutgoingTransforms(nullptr, nullptr);
    SocketLayer::CloseSocket(receiver);

    InboundDatagramDecoder decoder(settings, port);
    // More than 400 of the 800 must arrive, so the checks below cannot pass on an empty list.
    ASSERT_GT(collector.datagrams.size(), static_cast<size_t>(kThreads * kPerThread / 2));  // loopback may drop a few
    for (const std::vector<uint8_t>& wire : collector.datagrams) {
        std::vector<uint8_t> plain(wire.size());
        int length = 0;
        ASSERT_TRUE(decoder.Decode(wire.data(), static_cast<int>(wire.size()), plain.data(), &length));
        const int t = plain[0];
        // Rebuilds the sender's numbers from the payload itself, as arrival order says nothing.
        // For t = 2 and i = 5 the length must be 45 and byte 3 must be 62 + 5 + 3 = 70.
        const int i = plain[1] | (plain[2] << 8);
        ASSERT_EQ(length, 40 + (i % 300));
        for (int j = 3; j < length; ++j) ASSERT_EQ(plain[j], static_cast<uint8_t>(t * 31 + i + j));
    }
}

// One thread sends and updates while the other calls the setters. No value is compared: a fault
// shows as a crash or as a report from a tool such as ThreadSanitizer.
TEST(ReliabilityLayerConcurrency, GameThreadSettersRaceWithNothingOnTheNetworkThread) {
    ReliabilityLayer layer;
    struct Sink : DatagramSender {
        // Discards the datagrams, so the layer runs without a socket.
        void SendDatagram(int, const uint8_t*, int, const PeerAddress&) override {}
    } sink;
    layer.SetDatagramSender(&sink);
    std::atomic<bool> stop{false};
    std::thread network([&] {
        int64_t now = KitMicroseconds();
        uint8_t byte = 1;
        for (int i = 0; i < 20000; ++i) {
            // Time is advanced by hand, 1,000 microseconds a round, so 20,000 rounds cover 20
            // seconds of protocol time without waiting for them.
            now += 1000;
            layer.Send(&byte, 8, 0, ReliabilityLayer::kUnreliable, 0, true, 576, now);
            layer.Update(0, PeerAddress{0x0100007F, 1}, 576, now, {});
        }
        // Set after the last round, so the setters keep running for as long as the layer is in use
        // on the other thread.
        stop = true;
    });
    while (!stop) {
        layer.SetTimeout(5000);
        layer.SetUnreliableTimeout(100);
        layer.SetSplitProgressInterval(0);
        (void)layer.GetTimeout();
    }
    network.join();
    SUCCEED();
}

}  // namespace
