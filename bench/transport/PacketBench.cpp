// Packet-level costs: packed integers, building and parsing a datagram of ten
// messages, and the outgoing scramble and shuffle of a full datagram.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "transport/BitStream.h"
#include "transport/DatagramScrambler.h"
#include "transport/KitClock.h"
#include "transport/ProtocolSettings.h"
#include "transport/ReliabilityLayer.h"
#include "transport/WireMixer.h"

namespace {

// Values are encoded before the loop starts, so the timing covers Reset, 256 packed writes and 256
// reads in the same order.
void BM_BitStreamPackedIntegerRoundTrip(benchmark::State& state) {
    // Small, medium and large magnitudes, as sync records mix them.
    std::vector<uint32_t> values;
    // By i % 3 the value is i itself (at most 255), i * 977 (at most 253 * 977 = 247,181) or a
    // product that wraps modulo 2^32: i = 2 gives 1,013,904,226.
    for (uint32_t i = 0; i < 256; ++i) values.push_back(i % 3 == 0 ? i : i % 3 == 1 ? i * 977 : i * 2654435761u);
    BitStream stream;
    for (auto _ : state) {
        stream.Reset();
        for (uint32_t v : values) BitStream_WritePackedU32(stream, v);
        uint32_t sum = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            uint32_t v = 0;
            BitStream_ReadPackedU32(stream, &v);
            sum += v;
        }
        // Using the sum keeps the compiler from dropping the reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_BitStreamPackedIntegerRoundTrip);

// Stands in for the socket by keeping the datagram's bytes. Each send overwrites the one before,
// so the ten messages (400 payload bytes) have to leave in a single datagram; a second one would
// replace the first and the delivery count would fall short.
struct NullSender : DatagramSender {
    std::vector<uint8_t> last;
    void SendDatagram(int, const uint8_t* bytes, int length, const PeerAddress&) override {
        last.assign(bytes, bytes + length);
    }
};

// Kept across calls of the benchmark function and only ever increased, so the clock does not step
// back between runs.
int64_t gBenchNow = 1'000'000'000;
int64_t BenchClock() { return gBenchNow; }

void BM_BuildAndParseTenMessageDatagram(benchmark::State& state) {
    KitClock_SetSource(BenchClock);
    ReliabilityLayer sender, receiver;
    NullSender sink;
    sender.SetDatagramSender(&sink);
    const PeerAddress peer{0x0100007F, 7000};
    uint8_t payload[40];
    for (int i = 0; i < 40; ++i) payload[i] = static_cast<uint8_t>(i);
    int delivered = 0;
    for (auto _ : state) {
        gBenchNow += 1'000'000;
        // The length is given in bits: 40 * 8 = 320 for the 40-byte payload.
        for (int i = 0; i < 10; ++i) sender.Send(payload, 40 * 8, 1, ReliabilityLayer::kUnreliableSequenced, 0, true, 576, gBenchNow);
        sender.Update(0, peer, 576, gBenchNow, {});
        receiver.HandleDatagram(sink.last.data(), static_cast<int>(sink.last.size()), peer, {}, gBenchNow);
        uint8_t* data = nullptr;
        // Receive hands over an array the caller must release, so the queue is drained and freed
        // inside the timed loop.
        while (receiver.Receive(&data)) {
            ++delivered;
            delete[] data;
        }
    }
    // The clock source is global, so BenchClock is taken out again before other benchmarks run.
    KitClock_SetSource(nullptr);
    // Guards the figure: 1,000 iterations must deliver 10,000 messages, otherwise the run is
    // reported as an error. The item count below is in datagrams, not messages.
    if (delivered != 10 * static_cast<int>(state.iterations())) state.SkipWithError("messages were lost");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildAndParseTenMessageDatagram);

void BM_ScrambleAndShuffle576ByteDatagram(benchmark::State& state) {
    ProtocolSettings settings;
    if (!ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings)) {
        state.SkipWithError("no protocol settings");
        return;
    }
    DatagramScrambler scrambler(settings);
    WireMixer mixer(settings);
    // The scrambled form is one byte longer than the datagram, and the shuffle takes those 577
    // bytes and gets 257 bytes of room to grow.
    std::vector<uint8_t> datagram(576), scrambled(577), shuffled(577 + 257);
    for (size_t i = 0; i < datagram.size(); ++i) datagram[i] = static_cast<uint8_t>(i * 29);
    for (auto _ : state) {
        ScrambleDatagram(scrambler, datagram.data(), 576, 7777, 0, scrambled.data());
        int length = 0;
        mixer.ShuffleDatagram(scrambled.data(), shuffled.data(), 577, &length);
        benchmark::DoNotOptimize(shuffled.data());
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(state.iterations() * 576);
}
BENCHMARK(BM_ScrambleAndShuffle576ByteDatagram);

}  // namespace
