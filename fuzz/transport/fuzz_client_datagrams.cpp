// Datagrams from the server into a client facade that has just opened its slot:
// the handshake's raw datagrams, the connection's messages (acceptance, pings,
// static data, the secure response, participant events, calls) and whatever the
// facade's Receive makes of them. Nothing is sent: the datagram sender is a sink.
// Input: datagrams each preceded by a length byte; a clock step byte after each.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/core/DebugLog.h"
#include "transport/KitClock.h"
#include "transport/ProtocolSettings.h"
#include "transport/RakClient.h"

namespace {

struct NullSender : DatagramSender {
    void SendDatagram(int, const uint8_t*, int, const PeerAddress&) override {}
};

int64_t gNow = 1'000'000'000;
int64_t Clock() { return gNow; }

void Ignore(RpcParameters*) {}

ProtocolSettings MakeSettings() {
    ProtocolSettings settings;
    for (int i = 0; i < 256; ++i) settings.substitution[i] = static_cast<uint8_t>(i);
    settings.chunkCount = 4;
    settings.cookieMask = 0x1234;
    settings.checksumStart = 1;
    settings.checksumMultiplier = 3;
    settings.checksumAddend = 5;
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NullSender sink;
    static const ProtocolSettings settings = MakeSettings();
    static bool ready = [] {
        DebugLog_SetSink([](const char*) {});
        KitClock_SetSource(Clock);
        return true;
    }();
    (void)ready;

    auto client = std::make_unique<RakClient>();
    client->SetProtocolSettings(settings);
    client->SetNetworkThreadEnabled(false);
    client->SetDatagramSender(&sink);
    for (int32_t id = 1; id < 256; id += 7) client->RegisterRpc(&id, Ignore);
    if (!client->Connect("127.0.0.1", 40000, 0, 0, 5)) return 0;
    const PeerAddress server{0x0100007F, 40000};
    uint8_t reply[1] = {25};
    client->HandleIncomingDatagram(server.binaryAddress, server.port, reply, 1);

    size_t at = 0;
    std::vector<uint8_t> datagram;
    while (at < size) {
        size_t length = data[at++];
        if (length > size - at) length = size - at;
        datagram.assign(data + at, data + at + length);
        at += length;
        if (!datagram.empty())
            client->HandleIncomingDatagram(server.binaryAddress, server.port, datagram.data(),
                                           static_cast<int>(datagram.size()));
        if (at < size) gNow += static_cast<int64_t>(data[at++]) * 50'000;
        client->UpdateCycle();
        while (Packet* packet = client->Receive()) client->ReleasePacket(packet);
    }
    client->GetSyncedValue();
    client->Disconnect(0, 0);
    return 0;
}
