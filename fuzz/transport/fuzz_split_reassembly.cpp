// Split messages into one connection's reliability layer: parts of a few split
// ids, in any order, duplicated, of any kind and size, with counts that agree or
// not, across clock steps that expire unreliable ones. The harness writes each
// part's header, so every input reaches reassembly.
// Input: byte 0 sets the split progress interval (0 to 3); then part records
// [split id][index][count][kind and step][length][data...].

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/transport/FuzzDatagrams.h"
#include "transport/BitStream.h"
#include "transport/ReliabilityLayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::NullSender sink;
    fuzzing::QuietLog();
    if (size < 1) return 0;
    ReliabilityLayer layer;
    layer.SetDatagramSender(&sink);
    layer.SetSplitProgressInterval(data[0] % 4);
    const PeerAddress& peer = fuzzing::kSenders[0];
    int64_t now = 1'000'000'000;
    uint16_t number = 0;
    static const int kKinds[8] = {6, 7, 8, 9, 10, 8, 9, 6};

    size_t at = 1;
    while (at + 5 <= size) {
        const uint16_t splitId = data[at] % 8;
        const uint32_t index = data[at + 1];
        const uint32_t count = data[at + 2] % 64;
        const int kind = kKinds[data[at + 3] & 7];
        const int64_t step = static_cast<int64_t>(data[at + 3] >> 3) * 500'000;  // up to 15.5 s
        size_t length = data[at + 4];
        at += 5;
        if (length > size - at) length = size - at;
        if (length == 0) length = 1;  // a part holds at least one byte
        std::vector<uint8_t> part(length, 0);
        for (size_t i = 0; i < length && at + i < size; ++i) part[i] = data[at + i];
        at += length;

        BitStream stream;
        fuzzing::WriteMessageHead(stream, number, kind, static_cast<uint8_t>(splitId % 2), splitId);
        stream.WriteBitOne();
        BitStream_WriteU16(stream, splitId);
        BitStream_WritePackedU32(stream, index);
        BitStream_WritePackedU32(stream, count);
        BitStream_WritePackedU16(stream, static_cast<uint16_t>(length * 8));
        stream.WriteBytesAligned(part.data(), static_cast<int>(part.size()));
        std::vector<uint8_t> datagram(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
        ++number;

        layer.HandleDatagram(datagram.data(), static_cast<int>(datagram.size()), peer, {}, now);
        now += step;
        fuzzing::DrainLayer(layer, peer, now);
    }
    (void)layer.GetStatistics();
    return 0;
}
