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
#include "transport/RakClient.h"

namespace {

void Ignore(RpcParameters*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::NullSender sink;
    static const ProtocolSettings settings = fuzzing::Settings();
    fuzzing::PreparePeerRun();

    auto client = std::make_unique<RakClient>();
    fuzzing::MakeSocketless(*client, settings, &sink);
    for (int32_t id = 1; id < 256; id += 7) client->RegisterRpc(&id, Ignore);
    const PeerAddress& server = fuzzing::kSenders[0];
    if (!client->Connect("127.0.0.1", server.port, 0, 0, 5)) __builtin_trap();
    std::vector<uint8_t> reply{PACKET_OPEN_REPLY};
    fuzzing::Feed(*client, server, reply);

    fuzzing::DatagramReader reader(data, size);
    fuzzing::DatagramRecord record;
    while (reader.Next(&record)) fuzzing::FeedRecord(*client, record);
    client->GetSyncedValue();
    client->Disconnect(0, 0);
    return 0;
}
