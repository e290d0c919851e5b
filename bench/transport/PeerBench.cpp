// Costs above the datagram: decoding a Huffman-coded text, framing and
// encrypting a full datagram of a secured connection (and the way back), and
// dispatching a received call to its handler.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/HuffmanTree.h"
#include "transport/RpcHandlerTable.h"
#include "transport/SecureBlockCodec.h"

namespace {

// 4 KiB of text in the built-in table's alphabet, coded as the server sends it.
void BM_HuffmanDecode4KiB(benchmark::State& state) {
    const HuffmanTree tree(HuffmanStringCodec::kEnglishFrequencies);
    const std::string sentence = "The quick brown fox jumps over the lazy dog, then rests. ";
    std::string text;
    while (text.size() < 4096) text += sentence;
    // The sentence has 57 characters, so the loop stops at 72 copies (4,104 characters) and this
    // cuts the last 8.
    text.resize(4096);
    BitStream coded;
    tree.Encode(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), coded);
    std::vector<uint8_t> out(4096);
    for (auto _ : state) {
        // Decoding consumes the stream, so each pass needs a new one that starts at the first bit;
        // the text itself is encoded only once.
        BitStream input(coded.GetData(), coded.GetNumberOfBytesUsed(), false);
        // The length goes in as bits because the last coded byte may be only partly filled, and
        // its padding must not be decoded as characters.
        benchmark::DoNotOptimize(tree.Decode(input, coded.GetNumberOfBitsUsed(), 4096, out.data()));
    }
    // Throughput is counted in decoded text, not in the smaller or larger coded size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_HuffmanDecode4KiB);

void BM_SecureFraming576ByteDatagram(benchmark::State& state) {
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    SecureBlockCodec codec(0x1252, 0x76E3, 0x16BA);
    codec.SetKey(key);
    // Encrypt works in place and may lengthen the data, so the buffer needs kMaxGrowth bytes
    // beyond the 576 of plain text.
    uint8_t buffer[576 + DatagramCipher::kMaxGrowth];
    for (auto _ : state) {
        // The previous pass left encrypted bytes here, so the plain text is written again; this
        // refill is part of the measured time.
        for (int i = 0; i < 576; ++i) buffer[i] = static_cast<uint8_t>(i);
        int length = 0;
        codec.Encrypt(buffer, 576, &length);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 576);
}
BENCHMARK(BM_SecureFraming576ByteDatagram);

void BM_SecureUnframing576ByteDatagram(benchmark::State& state) {
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    SecureBlockCodec codec(0x1252, 0x76E3, 0x16BA);
    codec.SetKey(key);
    uint8_t framed[576 + DatagramCipher::kMaxGrowth];
    for (int i = 0; i < 576; ++i) framed[i] = static_cast<uint8_t>(i);
    int framedLength = 0;
    // Framed once outside the loop with the same codec and key, so only the way back is timed.
    codec.Encrypt(framed, 576, &framedLength);
    uint8_t buffer[sizeof framed];
    for (auto _ : state) {
        // Decrypt also works in place, so every pass starts from a fresh copy of the framed bytes.
        // The copy is included in the time.
        std::memcpy(buffer, framed, static_cast<size_t>(framedLength));
        int length = 0;
        benchmark::DoNotOptimize(codec.Decrypt(buffer, framedLength, &length));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 576);
}
BENCHMARK(BM_SecureUnframing576ByteDatagram);

uint32_t gSink = 0;
// Reads the first 32 bits of the call's parameters. The bit count is rounded up to whole bytes:
// 197 bits give (197 + 7) / 8 = 25. Adding to gSink gives the handler an effect that outlives the
// call.
void Handler(RpcParameters* p) {
    BitStream parameters(p->input, static_cast<int>((p->numberOfBitsOfData + 7) / 8), false);
    uint32_t value = 0;
    BitStream_ReadU32(parameters, &value);
    gSink += value;
}

// A call among as many handlers as the net game registers, with a parameter
// block the size of a typical server call.
void BM_RpcDispatch(benchmark::State& state) {
    RpcHandlerTable table;
    // Ids 1 to 150 share one handler, so the call to id 140 below finds an entry.
    for (int id = 1; id <= 150; ++id) table.Add(id, Handler, false);
    uint8_t parameters[25];
    for (int i = 0; i < 25; ++i) parameters[i] = static_cast<uint8_t>(i * 17);
    BitStream message;
    // The 197 bits fill 24 bytes and 5 bits of the 25-byte block. The message is written once, and
    // each pass dispatches the same bytes from their start.
    RpcMessage_Write(message, 140, parameters, 197, false, 0);
    const PeerAddress sender{0x0100007F, 7777};
    for (auto _ : state) {
        benchmark::DoNotOptimize(RpcMessage_Dispatch(message.GetData(),
                                                     static_cast<uint32_t>(message.GetNumberOfBytesUsed()), table,
                                                     sender, nullptr));
    }
    benchmark::DoNotOptimize(gSink);
}
BENCHMARK(BM_RpcDispatch);

}  // namespace
