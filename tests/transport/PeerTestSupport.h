#pragma once
// Test support for peers: the protocol settings and outgoing transforms, a
// virtual clock, a test server and a client peer on 127.0.0.1 driven one pass at
// a time (no network threads), optionally through the seeded lossy relay.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/netsim/NetworkSimulator.h"
#include "tools/testserver/TestServer.h"
#include "transport/DatagramScrambler.h"
#include "transport/KitClock.h"
#include "transport/MessageHandler.h"
#include "transport/PacketIds.h"
#include "transport/ProtocolSettings.h"
#include "transport/RakPeer.h"
#include "transport/WireMixer.h"

namespace peertest {

inline std::atomic<int64_t> gClock{0};
inline int64_t VirtualClock() { return gClock.load(); }

inline std::vector<uint8_t> Data(const Packet* p) { return std::vector<uint8_t>(p->data, p->data + p->length); }

// Captures every datagram a peer sends instead of sending it.
struct CapturingSender : DatagramSender {
    std::vector<std::pair<PeerAddress, std::vector<uint8_t>>> datagrams;
    void SendDatagram(int, const uint8_t* bytes, int length, const PeerAddress& to) override {
        datagrams.emplace_back(to, std::vector<uint8_t>(bytes, bytes + length));
    }
};

// Counts what a peer puts on the wire.
struct WireCounter : MessageHandler {
    std::vector<std::vector<uint8_t>> rawSent;
    std::vector<std::vector<uint8_t>> rawReceived;
    std::vector<std::pair<uint8_t, uint16_t>> messagesSent;  // id and message number; once each
    std::vector<std::vector<uint8_t>> requestsSent;  // connection requests as sent, resends too
    void OnDatagramSent(const uint8_t* bytes, int bits, const PeerAddress&) override {
        rawSent.emplace_back(bytes, bytes + (bits + 7) / 8);
    }
    void OnDatagramReceived(const uint8_t* bytes, int bits, const PeerAddress&) override {
        rawReceived.emplace_back(bytes, bytes + (bits + 7) / 8);
    }
    void OnInternalMessage(const MessageRecord& record, uint32_t, const PeerAddress&, uint32_t, bool isSend) override {
        if (!isSend || !record.data || record.splitCount != 0) return;
        if (record.data[0] == PACKET_CONNECTION_REQUEST)
            requestsSent.emplace_back(record.data, record.data + (record.dataBits + 7) / 8);
        const std::pair<uint8_t, uint16_t> message{record.data[0], record.messageNumber};
        if (std::find(messagesSent.begin(), messagesSent.end(), message) != messagesSent.end()) return;  // a resend
        messagesSent.push_back(message);
    }
    int RawCount(uint8_t id, size_t length) const {
        int n = 0;
        for (const auto& d : rawSent) n += d.size() == length && d[0] == id;
        return n;
    }
    int Count(uint8_t id) const {
        int n = 0;
        for (const auto& m : messagesSent) n += m.first == id;
        return n;
    }
};

class PeerFixture : public testing::Test {
protected:
    static constexpr int64_t kPass = 5'000;  // the client's thread sleep

    void SetUp() override {
        ASSERT_TRUE(ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings));
        scrambler = std::make_unique<DatagramScrambler>(settings);
        mixer = std::make_unique<WireMixer>(settings);
        SocketLayer::SetOutgoingTransforms(scrambler.get(), mixer.get());
        gClock = 100'000'000'000;
        KitClock_SetSource(VirtualClock);
    }
    void TearDown() override {
        client.reset();
        server.reset();
        relay.reset();
        SocketLayer::SetOutgoingTransforms(nullptr, nullptr);
        KitClock_SetSource(nullptr);
    }

    void StartServer(TestServerOptions options = {}) {
        options.networkThread = false;
        server = std::make_unique<TestServer>(settings);
        if (beforeServerStart) beforeServerStart(*server);
        ASSERT_TRUE(server->Start(options));
    }

    // A client peer bound to 127.0.0.1 with one slot.
    void StartClient(std::unique_ptr<RakPeer> peer = nullptr) {
        client = peer ? std::move(peer) : std::make_unique<RakPeer>();
        client->SetProtocolSettings(settings);
        client->SetNetworkThreadEnabled(false);
        client->AddMessageHandler(&clientWire);
        ASSERT_TRUE(client->Start(1, 0, 5, "127.0.0.1"));
    }

    // Puts the lossy relay between client and server; the client connects to
    // ServerPort().
    void UseRelay(const LinkConditions& link, uint64_t seed) {
        relay = std::make_unique<UdpRelay>(server->Address(), link, link, seed);
        ASSERT_TRUE(relay->IsOpen());
        server->SetInboundPort(relay->ClientFacingPort());
    }
    uint16_t ServerPort() const { return relay ? relay->ClientFacingPort() : server->Port(); }
    PeerAddress ServerAddress() const { return PeerAddress{server->Address().binaryAddress, ServerPort()}; }

    // One pass of each side; the clock advances first.
    void Step(int64_t microseconds = kPass) {
        gClock += microseconds;
        if (client && client->IsActive()) client->UpdateCycle();
        if (relay) relay->Pump(gClock);
        if (server && serverAnswers) server->Pass();
        if (relay) relay->Pump(gClock);
    }

    // Steps until the client receives a message with that id (true), or the
    // virtual time runs out. Messages on the way are kept in `clientPackets`.
    bool RunUntilClientGets(uint8_t id, int64_t virtualMicroseconds) {
        const int64_t end = gClock + virtualMicroseconds;
        while (gClock < end) {
            Step();
            if (server) server->Poll();
            while (Packet* p = client->Receive()) {
                clientPackets.push_back(Data(p));
                const bool match = p->length > 0 && p->data[0] == id;
                client->ReleasePacket(p);
                if (match) return true;
            }
        }
        return false;
    }
    bool RunUntilServerGets(uint8_t id, int64_t virtualMicroseconds) {
        const int64_t end = gClock + virtualMicroseconds;
        while (gClock < end) {
            Step();
            server->Poll();
            if (server->HasPacket(id)) return true;
            while (Packet* p = client->Receive()) {
                clientPackets.push_back(Data(p));
                client->ReleasePacket(p);
            }
        }
        return false;
    }
    bool ClientGot(uint8_t id) const {
        for (const auto& p : clientPackets)
            if (!p.empty() && p[0] == id) return true;
        return false;
    }
    bool Connect(const char* password = nullptr) {
        if (!client->Connect("127.0.0.1", ServerPort(), password, password ? static_cast<int>(std::strlen(password)) : 0))
            return false;
        return RunUntilClientGets(PACKET_CONNECTION_ACCEPTED, 20'000'000);
    }

    ProtocolSettings settings;
    std::unique_ptr<DatagramScrambler> scrambler;
    std::unique_ptr<WireMixer> mixer;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<RakPeer> client;
    std::unique_ptr<UdpRelay> relay;
    std::function<void(TestServer&)> beforeServerStart;
    bool serverAnswers = true;
    WireCounter clientWire;
    std::vector<std::vector<uint8_t>> clientPackets;
};

}  // namespace peertest
