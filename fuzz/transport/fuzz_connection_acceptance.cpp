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
#include "src/core/DebugLog.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/KitClock.h"
#include "transport/RakPeer.h"

namespace {

int64_t gNow = 1'000'000'000;
int64_t Clock() { return gNow; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::NullSender sink;
    static const ProtocolSettings settings = fuzzing::Settings();
    static bool ready = [] {
        DebugLog_SetSink([](const char*) {});
        KitClock_SetSource(Clock);
        // Held for the whole run, so that no peer's end rebuilds the shared tables.
        HuffmanStringCodec::AddReference();
        SharedStringTable::AddReference();
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;

    auto peer = std::make_unique<RakPeer>();
    peer->SetProtocolSettings(settings);
    peer->SetNetworkThreadEnabled(false);
    peer->SetDatagramSender(&sink);
    peer->SetSocketless(true);
    if (data[0] & 1) peer->SetIncomingPassword("pw", 2);
    peer->SetIncomingLimit(3);
    if (!peer->Start(3, 7777, 5, "127.0.0.1")) __builtin_trap();
    peer->SetUnconnectedPongData("pong", 4);

    fuzzing::DatagramReader reader(data + 1, size - 1);
    fuzzing::DatagramRecord record;
    while (reader.Next(&record)) {
        if (!record.bytes.empty())
            peer->HandleIncomingDatagram(record.sender->binaryAddress, record.sender->port, record.bytes.data(),
                                         static_cast<int>(record.bytes.size()));
        gNow += record.clockStep;
        peer->UpdateCycle();
        while (Packet* packet = peer->Receive()) peer->ReleasePacket(packet);
    }
    peer->Disconnect(0, 0);
    return 0;
}
