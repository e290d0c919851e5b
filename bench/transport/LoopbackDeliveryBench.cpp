// Side by side: the time and the bytes on the wire to deliver 10,000 reliable
// ordered 100-byte messages over loopback through the same relay at 5% loss in
// both directions, with this transport and with ENet. Real time; one iteration.
// Counters: wire_bytes and wire_datagrams count UDP payloads in both directions.

#include <arpa/inet.h>
#include <enet/enet.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/netsim/LoopbackEndpoint.h"
#include "tools/netsim/NetworkSimulator.h"
#include "transport/DatagramScrambler.h"
#include "transport/KitClock.h"
#include "transport/ProtocolSettings.h"
#include "transport/WireMixer.h"

namespace {

constexpr uint32_t kMessages = 10'000;
constexpr int kMessageBytes = 100;
constexpr double kLoss = 0.05;
constexpr int64_t kGiveUpMicros = 180'000'000;
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

LinkConditions LossyLink() {
    LinkConditions link;
    link.loss = kLoss;
    return link;
}

void ReportWire(benchmark::State& state, UdpRelay& relay, double seconds) {
    const LinkStatistics& up = relay.ToServer().GetStatistics();
    const LinkStatistics& down = relay.ToClient().GetStatistics();
    state.counters["wire_bytes"] = static_cast<double>(up.bytesOffered + down.bytesOffered);
    state.counters["wire_datagrams"] = static_cast<double>(up.offered + down.offered);
    state.counters["seconds"] = seconds;
}

void Fill(uint8_t* message, uint32_t sequence) {
    std::memcpy(message, &sequence, 4);
    for (int i = 4; i < kMessageBytes; ++i) message[i] = static_cast<uint8_t>(sequence + i);
}

void BM_Deliver10000OrderedMessagesAt5PercentLoss_Ours(benchmark::State& state) {
    ProtocolSettings settings;
    if (!ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings)) {
        state.SkipWithError("no protocol settings");
        return;
    }
    DatagramScrambler scrambler(settings);
    WireMixer mixer(settings);
    SocketLayer::SetOutgoingTransforms(&scrambler, &mixer);
    for (auto _ : state) {
        LoopbackEndpoint server(LoopbackEndpoint::Role::Server, settings);
        LoopbackEndpoint client(LoopbackEndpoint::Role::Client, settings);
        UdpRelay relay(PeerAddress{kLoopback, server.Port()}, LossyLink(), LossyLink(), 11);
        client.SetRemote({kLoopback, relay.ClientFacingPort()});
        server.SetRemote({kLoopback, relay.ServerFacingPort()});
        server.SetInboundPort(relay.ClientFacingPort());
        // What the peer's first ping reports on loopback.
        client.Layer().SetPing(1);
        server.Layer().SetPing(1);

        const int64_t start = KitMicroseconds();
        uint8_t message[kMessageBytes];
        for (uint32_t i = 0; i < kMessages; ++i) {
            Fill(message, i);
            client.Send(message, kMessageBytes, ReliabilityLayer::kReliableOrdered, start);
        }
        uint32_t next = 0;
        bool outOfOrder = false;
        int64_t now = start;
        while (next < kMessages && now - start < kGiveUpMicros) {
            now = KitMicroseconds();
            client.Pass(now, nullptr);
            relay.Pump(now);
            server.Pass(now, [&](const uint8_t* data, int) {
                uint32_t sequence = 0;
                std::memcpy(&sequence, data, 4);
                outOfOrder = outOfOrder || sequence != next;
                ++next;
            });
            relay.Pump(now);
        }
        const double seconds = static_cast<double>(KitMicroseconds() - start) / 1e6;
        state.SetIterationTime(seconds);
        if (next < kMessages || outOfOrder) state.SkipWithError("not every message arrived in order");
        ReportWire(state, relay, seconds);
    }
    SocketLayer::SetOutgoingTransforms(nullptr, nullptr);
}
BENCHMARK(BM_Deliver10000OrderedMessagesAt5PercentLoss_Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Deliver10000OrderedMessagesAt5PercentLoss_ENet(benchmark::State& state) {
    if (enet_initialize() != 0) {
        state.SkipWithError("enet_initialize failed");
        return;
    }
    for (auto _ : state) {
        ENetAddress serverAddress{};
        enet_address_set_host_ip(&serverAddress, "127.0.0.1");
        serverAddress.port = 0;
        ENetHost* serverHost = enet_host_create(&serverAddress, 1, 1, 0, 0);
        ENetHost* clientHost = enet_host_create(nullptr, 1, 1, 0, 0);
        if (!serverHost || !clientHost) {
            state.SkipWithError("enet_host_create failed");
            break;
        }
        ENetAddress bound{};
        enet_socket_get_address(serverHost->socket, &bound);
        UdpRelay relay(PeerAddress{kLoopback, bound.port}, LossyLink(), LossyLink(), 11);
        ENetAddress relayAddress{};
        enet_address_set_host_ip(&relayAddress, "127.0.0.1");
        relayAddress.port = relay.ClientFacingPort();

        const int64_t start = KitMicroseconds();
        ENetPeer* peer = enet_host_connect(clientHost, &relayAddress, 1, 0);
        bool connected = false;
        uint32_t next = 0;
        bool outOfOrder = false;
        uint8_t message[kMessageBytes];
        ENetEvent event;
        int64_t now = start;
        while (next < kMessages && now - start < kGiveUpMicros) {
            now = KitMicroseconds();
            while (enet_host_service(clientHost, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT && !connected) {
                    connected = true;
                    for (uint32_t i = 0; i < kMessages; ++i) {
                        Fill(message, i);
                        enet_peer_send(peer, 0, enet_packet_create(message, kMessageBytes, ENET_PACKET_FLAG_RELIABLE));
                    }
                }
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            }
            relay.Pump(now);
            while (enet_host_service(serverHost, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    uint32_t sequence = 0;
                    std::memcpy(&sequence, event.packet->data, 4);
                    outOfOrder = outOfOrder || sequence != next;
                    ++next;
                    enet_packet_destroy(event.packet);
                }
            }
            relay.Pump(now);
        }
        const double seconds = static_cast<double>(KitMicroseconds() - start) / 1e6;
        state.SetIterationTime(seconds);
        if (next < kMessages || outOfOrder) state.SkipWithError("not every message arrived in order");
        ReportWire(state, relay, seconds);
        enet_host_destroy(clientHost);
        enet_host_destroy(serverHost);
    }
    enet_deinitialize();
}
BENCHMARK(BM_Deliver10000OrderedMessagesAt5PercentLoss_ENet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
