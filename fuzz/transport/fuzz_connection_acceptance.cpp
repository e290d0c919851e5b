// The answering side of the handshake: open requests, connection requests with
// and without the password, the new-connection message, pings and static data
// from up to four senders into a peer that takes incoming connections, and the
// unconnected datagrams (pings, pongs, advertisements, oversized ones that ban
// their sender) of everyone else. No socket: datagrams are handed over directly.
// Input: one byte (bit 0: a password is set), then datagram records.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/transport/FuzzDatagrams.h"
#include "transport/RakPeer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::NullSender sink;
    static const ProtocolSettings settings = fuzzing::Settings();
    fuzzing::PreparePeerRun();
    if (size < 1) return 0;

    auto peer = std::make_unique<RakPeer>();
    fuzzing::MakeSocketless(*peer, settings, &sink);
    if (data[0] & 1) peer->SetIncomingPassword("pw", 2);
    peer->SetIncomingLimit(3);
    if (!peer->Start(3, 7777, 5, "127.0.0.1")) __builtin_trap();
    peer->SetUnconnectedPongData("pong", 4);

    fuzzing::DatagramReader reader(data + 1, size - 1);
    fuzzing::DatagramRecord record;
    while (reader.Next(&record)) fuzzing::FeedRecord(*peer, record);
    peer->Disconnect(0, 0);
    return 0;
}
