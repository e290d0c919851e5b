// Datagrams into a reliability layer whose connection is encrypted: records the
// harness frames with the connection key (so they pass the checksum and reach the
// message parser) and records fed as they are (failing decryption: short, not
// whole blocks, a pad count that does not fit, a wrong checksum).
// Input: datagram records (FuzzDatagrams.h); record flag bit 0 - fed as it is.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/transport/FuzzDatagrams.h"
#include "transport/SecureBlockCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::NullSender sink;
    static const ProtocolSettings settings = fuzzing::Settings();
    static const uint8_t key[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 22, 33, 44, 55, 66};
    fuzzing::QuietLog();
    ReliabilityLayer layer;
    layer.SetDatagramSender(&sink);
    layer.SetDatagramCipher(std::make_unique<SecureBlockCodec>(settings));
    layer.SetEncryptionKey(key);
    SecureBlockCodec framer(settings);
    if (!framer.SetKey(key)) __builtin_trap();
    const PeerAddress& peer = fuzzing::kSenders[0];
    int64_t now = 1'000'000'000;
    fuzzing::SendFirstMessage(layer, peer, now);

    fuzzing::DatagramReader reader(data, size);
    fuzzing::DatagramRecord record;
    while (reader.Next(&record)) {
        std::vector<uint8_t>& bytes = record.bytes;
        if (!(record.flags & 1)) fuzzing::Frame(framer, bytes);
        const uint32_t badBefore = layer.GetStatistics().badDatagrams;
        layer.HandleDatagram(bytes.data(), static_cast<int>(bytes.size()), peer, {}, now);
        // A datagram framed with the connection key always decrypts.
        if (!(record.flags & 1) && layer.GetStatistics().badDatagrams != badBefore) __builtin_trap();
        now += record.clockStep;
        fuzzing::DrainLayer(layer, peer, now);
    }
    return 0;
}
