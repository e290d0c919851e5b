// Peer datagrams into one connection's reliability layer: acknowledgement blocks,
// message headers, split parts, ordering and sequencing, with the layer's state
// carried from one datagram to the next. The input is a series of datagrams,
// each preceded by a length byte; a clock step byte follows each.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/transport/FuzzDatagrams.h"
#include "transport/ReliabilityLayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::NullSender sink;
    fuzzing::QuietLog();
    ReliabilityLayer layer;
    layer.SetDatagramSender(&sink);
    layer.SetSplitProgressInterval(size % 3);
    const PeerAddress peer{0x0100007F, 7777};
    int64_t now = 1'000'000'000;
    fuzzing::SendFirstMessage(layer, peer, now);

    size_t at = 0;
    std::vector<uint8_t> datagram;
    while (at < size) {
        size_t length = data[at++];
        if (length == 255 && at + 1 < size) length += static_cast<size_t>(data[at++]) * 2;  // up to 765 bytes
        if (length > size - at) length = size - at;
        datagram.assign(data + at, data + at + length);
        at += length;
        layer.HandleDatagram(datagram.data(), static_cast<int>(datagram.size()), peer, {}, now);
        if (at < size) now += static_cast<int64_t>(data[at++]) * 100'000;
        fuzzing::DrainLayer(layer, peer, now);
    }
    (void)layer.GetStatistics();
    return 0;
}
