// The secured-connection exchange from both sides, with no socket.
// Input byte 0: bit 0 picks the side, bit 1 (client side) configures the
// server's key. Then datagram records (FuzzDatagrams.h), sender 0 the other end.
//   Client side: a client whose slot waits for the acceptance takes secure
//   responses (right key, wrong key, any length), acceptances and framed traffic.
//   Answering side: a peer with secure connections on takes open and connection
//   requests from up to four senders. Record flags: bit 0 - instead of the
//   record, a confirmation of the last secure response sent to that sender, its
//   secret made of the record's bytes; bit 1 - the record's datagram is framed
//   with the connection key of that confirmation, as a client sends after the
//   acceptance.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>

#include "fuzz/transport/FuzzDatagrams.h"
#include "transport/MessageHandler.h"
#include "transport/PacketIds.h"
#include "transport/RakPeer.h"
#include "transport/SecureBlockCodec.h"

namespace {

// Keeps the secure responses the answering side puts into datagrams, per sender.
struct ResponseWatch : MessageHandler {
    uint8_t response[4][57] = {};
    bool seen[4] = {};
    void OnInternalMessage(const MessageRecord& record, uint32_t, const PeerAddress& to, uint32_t, bool isSend) override {
        if (!isSend || !record.data || record.dataBits != 57 * 8 || record.data[0] != PACKET_SECURE_RESPONSE) return;
        for (int i = 0; i < 4; ++i)
            if (fuzzing::kSenders[i] == to) {
                std::memcpy(response[i], record.data, 57);
                seen[i] = true;
            }
    }
};

void ClientSide(const uint8_t* data, size_t size, bool configuredKey) {
    static fuzzing::NullSender sink;
    const RsaKeyPair& keys = fuzzing::TestKeyPair();
    ProtocolSettings settings = fuzzing::Settings();
    if (configuredKey) {
        settings.hasServerPublicKey = true;
        settings.serverPublicExponent = keys.PublicKey().exponent;
        std::memcpy(settings.serverModulus, keys.PublicKey().modulus, 32);
    }
    RakPeer client;
    fuzzing::MakeSocketless(client, settings, &sink);
    const PeerAddress& server = fuzzing::kSenders[0];
    if (!client.Start(1, 0, 5, "127.0.0.1") || !client.Connect("127.0.0.1", server.port, nullptr, 0)) __builtin_trap();
    std::vector<uint8_t> reply{PACKET_OPEN_REPLY};
    fuzzing::Feed(client, server, reply);

    fuzzing::DatagramReader reader(data, size);
    fuzzing::DatagramRecord record;
    while (reader.Next(&record)) fuzzing::FeedRecord(client, record);
    client.Disconnect(0, 0);
}

void AnsweringSide(const uint8_t* data, size_t size) {
    static fuzzing::NullSender sink;
    static const ProtocolSettings settings = fuzzing::Settings();
    const RsaKeyPair& keys = fuzzing::TestKeyPair();
    ResponseWatch watch;  // outlives the peer, which tells it of its last messages
    RakPeer peer;
    fuzzing::MakeSocketless(peer, settings, &sink);
    peer.EnableSecureConnections(nullptr, nullptr, fuzzing::kTestPrimeP, fuzzing::kTestPrimeQ);
    peer.AddMessageHandler(&watch);
    peer.SetIncomingLimit(4);
    if (!peer.Start(4, 7777, 5, "127.0.0.1")) __builtin_trap();

    uint8_t connectionKey[4][16] = {};
    uint16_t confirmationNumber[4] = {0x4000, 0x4000, 0x4000, 0x4000};
    fuzzing::DatagramReader reader(data, size);
    fuzzing::DatagramRecord record;
    while (reader.Next(&record)) {
        const int s = record.senderIndex;
        if ((record.flags & 1) && watch.seen[s]) {
            // A confirmation as a client makes it, from this record's bytes.
            uint8_t secret[32] = {};
            std::memcpy(secret, record.bytes.data(), std::min<size_t>(record.bytes.size(), 20));
            std::vector<uint8_t> confirmation(53);
            confirmation[0] = PACKET_SECURE_CONFIRMATION;
            std::memcpy(confirmation.data() + 1, watch.response[s] + 1, 20);
            if (!RsaPublicKey_Encrypt(keys.PublicKey(), secret, confirmation.data() + 21)) __builtin_trap();
            for (int i = 0; i < 16; ++i) connectionKey[s][i] = static_cast<uint8_t>(secret[i] ^ watch.response[s][1 + i]);
            record.bytes = fuzzing::WrapMessage(confirmationNumber[s]++, ReliabilityLayer::kUnreliable, confirmation);
        } else if ((record.flags & 2) && !record.bytes.empty()) {
            SecureBlockCodec codec(settings);
            if (!codec.SetKey(connectionKey[s])) __builtin_trap();
            fuzzing::Frame(codec, record.bytes);
        }
        fuzzing::FeedRecord(peer, record);
    }
    peer.Disconnect(0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::PreparePeerRun();
    if (size < 1) return 0;
    if (data[0] & 1)
        AnsweringSide(data + 1, size - 1);
    else
        ClientSide(data + 1, size - 1, (data[0] & 2) != 0);
    return 0;
}
