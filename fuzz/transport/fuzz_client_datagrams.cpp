// Datagrams from the server into a client facade that has just opened its slot:
// the handshake's raw datagrams, the connection's messages (acceptance, pings and
// pongs, static data, the secure response, participant events, calls) and
// whatever the facade's Receive makes of them. The facade has no socket: the
// datagrams are handed to it directly and what it sends goes to a sink.
// Input: datagram records (FuzzDatagrams.h); sender 0 is the server.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/transport/FuzzDatagrams.h"
#include "src/core/DebugLog.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/KitClock.h"
#include "transport/RakClient.h"

namespace {

int64_t gNow = 1'000'000'000;
int64_t Clock() { return gNow; }

void Ignore(RpcParameters*) {}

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

    auto client = std::make_unique<RakClient>();
    client->SetProtocolSettings(settings);
    client->SetNetworkThreadEnabled(false);
    client->SetDatagramSender(&sink);
    client->SetSocketless(true);
    for (int32_t id = 1; id < 256; id += 7) client->RegisterRpc(&id, Ignore);
    const PeerAddress& server = fuzzing::kSenders[0];
    if (!client->Connect("127.0.0.1", server.port, 0, 0, 5)) __builtin_trap();
    uint8_t reply[1] = {PACKET_OPEN_REPLY};
    client->HandleIncomingDatagram(server.binaryAddress, server.port, reply, 1);

    fuzzing::DatagramReader reader(data, size);
    fuzzing::DatagramRecord record;
    while (reader.Next(&record)) {
        if (!record.bytes.empty())
            client->HandleIncomingDatagram(record.sender->binaryAddress, record.sender->port, record.bytes.data(),
                                           static_cast<int>(record.bytes.size()));
        gNow += record.clockStep;
        client->UpdateCycle();
        while (Packet* packet = client->Receive()) client->ReleasePacket(packet);
    }
    client->GetSyncedValue();
    client->Disconnect(0, 0);
    return 0;
}
