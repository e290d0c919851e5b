// Sending from several threads at once: every datagram still leaves intact (no
// shared scratch buffers, no shared random state), and the reliability layer's
// setters, called from the game thread, reach the network thread.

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

struct Collector : DatagramReceiver {
    std::vector<std::vector<uint8_t>> datagrams;
    void HandleIncomingDatagram(uint32_t, uint16_t, uint8_t* bytes, int length) override {
        datagrams.emplace_back(bytes, bytes + length);
    }
};

TEST(SocketLayerConcurrency, ConcurrentSendersEachDeliverIntactDatagrams) {
    ProtocolSettings settings;
    ASSERT_TRUE(ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings));
    DatagramScrambler scrambler(settings);
    WireMixer mixer(settings);
    SocketLayer::SetOutgoingTransforms(&scrambler, &mixer);

    const int receiver = SocketLayer::CreateBoundSocket(0, false, "127.0.0.1");
    ASSERT_NE(receiver, -1);
    const uint16_t port = SocketLayer::GetLocalPort(receiver);
    const uint32_t loopback = htonl(INADDR_LOOPBACK);

    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const int fd = SocketLayer::CreateBoundSocket(0, false, "127.0.0.1");
            for (int i = 0; i < kPerThread; ++i) {
                std::vector<uint8_t> payload(40 + (i % 300));
                payload[0] = static_cast<uint8_t>(t);
                payload[1] = static_cast<uint8_t>(i);
                payload[2] = static_cast<uint8_t>(i >> 8);
                for (size_t j = 3; j < payload.size(); ++j) payload[j] = static_cast<uint8_t>(t * 31 + i + j);
                SocketLayer::SendTo(fd, payload.data(), static_cast<int>(payload.size()), loopback, port);
                (void)KitMicroseconds();
            }
            SocketLayer::CloseSocket(fd);
        });
    }
    Collector collector;
    int idle = 0;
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
    ASSERT_GT(collector.datagrams.size(), static_cast<size_t>(kThreads * kPerThread / 2));  // loopback may drop a few
    for (const std::vector<uint8_t>& wire : collector.datagrams) {
        std::vector<uint8_t> plain(wire.size());
        int length = 0;
        ASSERT_TRUE(decoder.Decode(wire.data(), static_cast<int>(wire.size()), plain.data(), &length));
        const int t = plain[0];
        const int i = plain[1] | (plain[2] << 8);
        ASSERT_EQ(length, 40 + (i % 300));
        for (int j = 3; j < length; ++j) ASSERT_EQ(plain[j], static_cast<uint8_t>(t * 31 + i + j));
    }
}

TEST(ReliabilityLayerConcurrency, SettersFromTheGameThreadTakeEffectOnTheNetworkThread) {
    // The network thread queues unreliable messages and sends each 200 ms later.
    // Once the game thread has set an unreliable timeout of 100 ms, every one of
    // them has expired by then and nothing more goes out; the timeout set beside
    // it is what the network thread reads.
    ReliabilityLayer layer;
    struct Sink : DatagramSender {
        int datagrams = 0;  // network thread only
        void SendDatagram(int, const uint8_t*, int, const PeerAddress&) override { ++datagrams; }
    } sink;
    layer.SetDatagramSender(&sink);
    std::atomic<bool> running{false}, set{false}, done{false};
    int sentBefore = 0, sentAfter = 0;
    uint32_t timeoutSeen = 0;
    std::thread network([&] {
        int64_t now = 1'000'000'000;
        uint8_t byte = 1;
        auto step = [&] {
            layer.Send(&byte, 8, 0, ReliabilityLayer::kUnreliable, 0, true, 576, now);
            now += 200'000;
            layer.Update(0, PeerAddress{0x0100007F, 1}, 576, now, {});
        };
        for (int i = 0; i < 100; ++i) step();
        running = true;
        while (!set.load(std::memory_order_acquire)) step();
        sentBefore = sink.datagrams;
        for (int i = 0; i < 1000; ++i) step();
        sentAfter = sink.datagrams - sentBefore;
        timeoutSeen = layer.GetTimeout();
        done = true;
    });
    while (!running) std::this_thread::yield();
    layer.SetUnreliableTimeout(100);
    layer.SetTimeout(5000);
    set.store(true, std::memory_order_release);
    while (!done) {  // and again, racing with the network thread's reads
        layer.SetUnreliableTimeout(100);
        layer.SetTimeout(5000);
        layer.SetSplitProgressInterval(0);
    }
    network.join();
    EXPECT_GE(sentBefore, 100);
    EXPECT_EQ(sentAfter, 0);
    EXPECT_EQ(timeoutSeen, 5000u);
}

}  // namespace
