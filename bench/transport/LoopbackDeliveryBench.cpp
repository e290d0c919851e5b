// Side by side: the time, the bytes and the datagrams on the wire to deliver N
// reliable ordered 100-byte messages over loopback through the same relay, with
// the same loss in both directions, with ENet twice and with this transport twice:
//   ENet     - as it comes (1,400-byte datagrams);
//   ENet_576 - ENet with both hosts' MTU at 576 bytes, the size every datagram of
//              ours keeps to: the fair comparison for bytes;
//   paced    - ours as the client runs it, the loss-driven pacing deciding the rate;
//   lifted   - ours at a fixed rate of full datagrams a second (3,400 unless
//              --lifted-datagrams says otherwise), set through the test tooling's
//              PacingOverride: the rest of the machinery (numbering,
//              acknowledgements, resends, ordering) on its own.
// Real time, one iteration each, from the moment the messages are queued to the
// last one's delivery (ENet's handshake before it is connect_seconds). wire_bytes
// and wire_datagrams count the UDP payloads the relay took in, both directions
// (ENet's handshake included). A summary table follows the benchmark output: time
// against ENet as it comes, bytes against ENet at 576-byte datagrams, and for the
// lifted runs the floor - the datagrams the messages need (five 100-byte messages
// fill one of our datagrams) sent at the lifted rate - and the time over it.
//
// Own arguments (before the benchmark library's):
//   --messages=1000,10000        message counts (the full matrix adds 100000)
//   --loss=0,1,5                 loss in percent, each direction
//   --give-up=180                seconds after which a run stops and reports how
//                                many messages arrived
//   --lifted-datagrams=3400      the lifted rate, in full datagrams a second
// A plain run takes a few minutes, most of it the paced runs at 5% loss.
//
//   1. the delivery runs (ours, ENet)
//   2. the summary
//   3. arguments and registration

#include <arpa/inet.h>
#include <enet/enet.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tools/netsim/LoopbackEndpoint.h"
#include "tools/netsim/NetworkSimulator.h"
#include "tools/netsim/PacingOverride.h"
#include "transport/DatagramScrambler.h"
#include "transport/KitClock.h"
#include "transport/ProtocolSettings.h"
#include "transport/WireMixer.h"

namespace {

constexpr int kMessageBytes = 100;
// A datagram of ours holds 548 bytes of messages: five 100-byte ordered messages of
// 877 bits each (header and byte alignment included); a sixth does not fit.
constexpr uint32_t kMessagesPerDatagram = 5;
// The datagram size ours keeps to, given to ENet as its MTU for the fair byte count.
constexpr uint32_t kSmallDatagramBytes = 576;
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

struct Options {
    std::vector<uint32_t> messages{1000, 10000};
    std::vector<int> lossPercent{0, 1, 5};
    int64_t giveUpMicros = 180'000'000;
    double liftedDatagramsPerSecond = 3400;
};
Options gOptions;

enum class Side { ENet, ENet576, Lifted, Paced };
const char* SideName(Side side)
{
    switch (side) {
    case Side::ENet: return "ENet";
    case Side::ENet576: return "ENet576";
    case Side::Lifted: return "lifted";
    default: return "paced";
    }
}

struct Outcome {
    double seconds = 0;
    double bytes = 0;
    double datagrams = 0;
    uint32_t delivered = 0;
    bool inOrder = true;
};
// (messages, loss, side) -> what the run measured; read by the summary.
std::map<std::tuple<uint32_t, int, Side>, Outcome> gOutcomes;

// ---------------------------------------------------------------------------
// 1. The delivery runs

LinkConditions Link(int lossPercent) {
    LinkConditions link;
    link.loss = lossPercent / 100.0;
    return link;
}

void Fill(uint8_t* message, uint32_t sequence) {
    std::memcpy(message, &sequence, 4);
    for (int i = 4; i < kMessageBytes; ++i) message[i] = static_cast<uint8_t>(sequence + i);
}

// Takes one delivered message; false once one arrives out of order.
struct OrderCheck {
    uint32_t next = 0;
    bool inOrder = true;
    void Take(const uint8_t* data) {
        uint32_t sequence = 0;
        std::memcpy(&sequence, data, 4);
        inOrder = inOrder && sequence == next;
        ++next;
    }
};

void Report(benchmark::State& state, UdpRelay& relay, const OrderCheck& check, uint32_t messages, double seconds,
            std::tuple<uint32_t, int, Side> key) {
    const LinkStatistics& up = relay.ToServer().GetStatistics();
    const LinkStatistics& down = relay.ToClient().GetStatistics();
    Outcome outcome;
    outcome.seconds = seconds;
    outcome.bytes = static_cast<double>(up.bytesOffered + down.bytesOffered);
    outcome.datagrams = static_cast<double>(up.offered + down.offered);
    outcome.delivered = check.next;
    outcome.inOrder = check.inOrder;
    gOutcomes[key] = outcome;
    state.SetIterationTime(seconds);
    state.counters["seconds"] = seconds;
    state.counters["wire_bytes"] = outcome.bytes;
    state.counters["wire_datagrams"] = outcome.datagrams;
    state.counters["delivered"] = outcome.delivered;
    if (!check.inOrder) state.SkipWithError("a message arrived out of order");
    else if (check.next < messages) state.SetLabel("gave up before every message arrived");
}

void DeliverOurs(benchmark::State& state, uint32_t messages, int lossPercent, bool lifted) {
    ProtocolSettings settings;
    if (!ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings)) {
        state.SkipWithError("no protocol settings");
        return;
    }
    DatagramScrambler scrambler(settings);
    WireMixer mixer(settings);
    SocketLayer::SetOutgoingTransforms(&scrambler, &mixer);
    // A full datagram costs the bucket its 548 bytes and the 224 header bits.
    const double liftedRate = gOptions.liftedDatagramsPerSecond * ((576 - 28) * 8 + 224);
    for (auto _ : state) {
        LoopbackEndpoint server(LoopbackEndpoint::Role::Server, settings);
        LoopbackEndpoint client(LoopbackEndpoint::Role::Client, settings);
        UdpRelay relay(PeerAddress{kLoopback, server.Port()}, Link(lossPercent), Link(lossPercent), 11);
        client.SetRemote({kLoopback, relay.ClientFacingPort()});
        server.SetRemote({kLoopback, relay.ServerFacingPort()});
        server.SetInboundPort(relay.ClientFacingPort());
        // What the peer's first ping reports on loopback.
        client.Layer().SetPing(1);
        server.Layer().SetPing(1);
        if (lifted) {
            PacingOverride::FixSendRate(client.Layer(), liftedRate);
            PacingOverride::FixSendRate(server.Layer(), liftedRate);
        }

        const int64_t start = KitMicroseconds();
        uint8_t message[kMessageBytes];
        for (uint32_t i = 0; i < messages; ++i) {
            Fill(message, i);
            client.Send(message, kMessageBytes, ReliabilityLayer::kReliableOrdered, start);
        }
        OrderCheck check;
        int64_t now = start;
        while (check.next < messages && now - start < gOptions.giveUpMicros) {
            now = KitMicroseconds();
            client.Pass(now, nullptr);
            relay.Pump(now);
            server.Pass(now, [&](const uint8_t* data, int) { check.Take(data); });
            relay.Pump(now);
        }
        const double seconds = static_cast<double>(KitMicroseconds() - start) / 1e6;
        Report(state, relay, check, messages, seconds, {messages, lossPercent, lifted ? Side::Lifted : Side::Paced});
    }
    SocketLayer::SetOutgoingTransforms(nullptr, nullptr);
}

// mtu 0: ENet's own (1,400 bytes); otherwise both hosts' datagram size.
void DeliverENet(benchmark::State& state, uint32_t messages, int lossPercent, uint32_t mtu) {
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
            if (serverHost) enet_host_destroy(serverHost);
            if (clientHost) enet_host_destroy(clientHost);
            break;
        }
        ENetAddress bound{};
        enet_socket_get_address(serverHost->socket, &bound);
        UdpRelay relay(PeerAddress{kLoopback, bound.port}, Link(lossPercent), Link(lossPercent), 11);
        ENetAddress relayAddress{};
        enet_address_set_host_ip(&relayAddress, "127.0.0.1");
        relayAddress.port = relay.ClientFacingPort();

        // The clock runs from the moment the messages are queued, as for ours (whose
        // ends start connected); the handshake before it is reported on its own.
        const int64_t start = KitMicroseconds();
        int64_t queued = 0;
        ENetPeer* peer = enet_host_connect(clientHost, &relayAddress, 1, 0);
        // The host's MTU field does not reach a new peer: each side's peer gets the size
        // itself, the client's here (it keeps the smaller of it and the server's answer)
        // and the server's when it sees the connection.
        if (peer && mtu)
            peer->mtu = mtu;
        bool connected = false;
        OrderCheck check;
        uint8_t message[kMessageBytes];
        ENetEvent event;
        int64_t now = start;
        while (check.next < messages && now - start < gOptions.giveUpMicros) {
            now = KitMicroseconds();
            while (enet_host_service(clientHost, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT && !connected) {
                    connected = true;
                    queued = KitMicroseconds();
                    for (uint32_t i = 0; i < messages; ++i) {
                        Fill(message, i);
                        enet_peer_send(peer, 0, enet_packet_create(message, kMessageBytes, ENET_PACKET_FLAG_RELIABLE));
                    }
                }
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            }
            relay.Pump(now);
            while (enet_host_service(serverHost, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT && mtu)
                    event.peer->mtu = mtu;
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    check.Take(event.packet->data);
                    enet_packet_destroy(event.packet);
                }
            }
            relay.Pump(now);
        }
        const int64_t end = KitMicroseconds();
        const double seconds = static_cast<double>(end - (connected ? queued : start)) / 1e6;
        Report(state, relay, check, messages, seconds, {messages, lossPercent, mtu ? Side::ENet576 : Side::ENet});
        state.counters["connect_seconds"] = static_cast<double>((connected ? queued : end) - start) / 1e6;
        enet_host_destroy(clientHost);
        enet_host_destroy(serverHost);
    }
    enet_deinitialize();
}

// ---------------------------------------------------------------------------
// 2. The summary

// The least time the lifted rate allows: the datagrams the messages need, without loss.
double FloorSeconds(uint32_t messages)
{
    const uint32_t datagrams = (messages + kMessagesPerDatagram - 1) / kMessagesPerDatagram;
    return static_cast<double>(datagrams) / gOptions.liftedDatagramsPerSecond;
}

void PrintSummary() {
    if (gOutcomes.empty()) return;
    std::printf("\nDelivery of reliable ordered %d-byte messages. time x: to ENet as it comes; bytes x: to ENet at "
                "%u-byte datagrams. Lifted rate: %.0f full datagrams a second; floor: the messages' datagrams (%u "
                "messages each) at that rate.\n",
                kMessageBytes, kSmallDatagramBytes, gOptions.liftedDatagramsPerSecond, kMessagesPerDatagram);
    std::printf("%9s %5s | %-7s %9s %11s %9s %9s | %7s %7s | %7s %7s\n", "messages", "loss", "side", "seconds",
                "bytes", "datagrams", "delivered", "time x", "bytes x", "floor", "x floor");
    for (const auto& [key, outcome] : gOutcomes) {
        const auto [messages, loss, side] = key;
        const auto enet = gOutcomes.find({messages, loss, Side::ENet});
        const auto small = gOutcomes.find({messages, loss, Side::ENet576});
        const bool complete = outcome.delivered == messages;
        char timeRatio[32] = "-", bytesRatio[32] = "-", floor[32] = "-", overFloor[32] = "-";
        if (side != Side::ENet && enet != gOutcomes.end() && enet->second.delivered == messages && complete)
            std::snprintf(timeRatio, sizeof timeRatio, "%.2f", outcome.seconds / enet->second.seconds);
        if (side != Side::ENet576 && small != gOutcomes.end() && small->second.delivered == messages && complete)
            std::snprintf(bytesRatio, sizeof bytesRatio, "%.3f", outcome.bytes / small->second.bytes);
        if (side == Side::Lifted && complete) {
            std::snprintf(floor, sizeof floor, "%.3f", FloorSeconds(messages));
            std::snprintf(overFloor, sizeof overFloor, "%.2f", outcome.seconds / FloorSeconds(messages));
        }
        std::printf("%9u %4d%% | %-7s %9.3f %11.0f %9.0f %9u | %7s %7s | %7s %7s%s\n", messages, loss, SideName(side),
                    outcome.seconds, outcome.bytes, outcome.datagrams, outcome.delivered, timeRatio, bytesRatio, floor,
                    overFloor, outcome.inOrder ? "" : "  OUT OF ORDER");
    }
}

// ---------------------------------------------------------------------------
// 3. Arguments and registration

template <typename T>
std::vector<T> ParseList(const char* text) {
    std::vector<T> values;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (end == p || value < 0 || value > 10'000'000) return {};
        values.push_back(static_cast<T>(value));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',') return {};
    }
    return values;
}

// Takes this program's own arguments out of argv; false on a malformed one.
bool TakeOwnArguments(int* argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* arg = argv[i];
        auto value = [arg](const char* name) -> const char* {
            const size_t n = std::strlen(name);
            return std::strncmp(arg, name, n) == 0 ? arg + n : nullptr;
        };
        if (const char* v = value("--messages=")) {
            gOptions.messages = ParseList<uint32_t>(v);
            if (gOptions.messages.empty()) return false;
        } else if (const char* v = value("--loss=")) {
            gOptions.lossPercent = ParseList<int>(v);
            if (gOptions.lossPercent.empty()) return false;
            for (int loss : gOptions.lossPercent)
                if (loss > 90) return false;
        } else if (const char* v = value("--give-up=")) {
            const long seconds = std::strtol(v, nullptr, 10);
            if (seconds <= 0 || seconds > 24 * 3600) return false;
            gOptions.giveUpMicros = static_cast<int64_t>(seconds) * 1'000'000;
        } else if (const char* v = value("--lifted-datagrams=")) {
            const long perSecond = std::strtol(v, nullptr, 10);
            if (perSecond <= 0 || perSecond > 1'000'000) return false;
            gOptions.liftedDatagramsPerSecond = static_cast<double>(perSecond);
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return true;
}

void RegisterDeliveries() {
    for (uint32_t messages : gOptions.messages) {
        for (int loss : gOptions.lossPercent) {
            const std::string name =
                "BM_DeliverOrdered/messages:" + std::to_string(messages) + "/loss:" + std::to_string(loss) + "%/";
            benchmark::RegisterBenchmark((name + "ENet").c_str(), DeliverENet, messages, loss, 0u)
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "ENet_576").c_str(), DeliverENet, messages, loss, kSmallDatagramBytes)
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "ours_lifted").c_str(), DeliverOurs, messages, loss, true)
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "ours_paced").c_str(), DeliverOurs, messages, loss, false)
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

// This program's own main: the delivery matrix comes from its arguments.
int main(int argc, char** argv) {
    if (!TakeOwnArguments(&argc, argv)) {
        std::fprintf(stderr,
                     "usage: %s [--messages=N,...] [--loss=PERCENT,...] [--give-up=SECONDS] "
                     "[--lifted-datagrams=PER_SECOND] [benchmark options]\n",
                     argv[0]);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterDeliveries();
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    benchmark::Shutdown();
    return 0;
}
