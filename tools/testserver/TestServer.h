#pragma once
// Our test server: the transport's own peer as the answering side of a
// connection, on a UDP socket on 127.0.0.1. It speaks to the client as the game
// server does: it answers the open exchange with a cookie, decodes the client's
// scrambled datagrams, sends plain ones, accepts with the 13-byte acceptance,
// acknowledges, orders and reassembles, speaks remote procedure calls both ways
// and can run the secured-connection exchange.
//
// Scriptable from a test: register call handlers, send calls and packets, and
// look at what arrived. Poll runs the handlers on the calling thread. Without a
// network thread (TestServerOptions::networkThread false) the owner drives it
// with Pass, on whatever clock KitClock has.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transport/BitStream.h"
#include "transport/ProtocolSettings.h"
#include "transport/SocketLayer.h"

class RakPeer;
class ServerPeer;

struct TestServerOptions {
    uint16_t port = 0;  // 0: a free port
    uint16_t maxConnections = 8;
    std::string password;
    bool networkThread = true;
    int threadSleepMs = 5;
    uint32_t acceptanceValue = 0;  // bytes 9-12 of the acceptance (the net game's join challenge)
};

// A call that reached a registered handler.
struct ReceivedCall {
    uint8_t id = 0;
    PeerAddress sender{};
    uint32_t bitCount = 0;
    std::vector<uint8_t> parameters;  // left-aligned bits
};

// Any other message that reached the server's game side.
struct ReceivedPacket {
    PeerAddress sender{};
    uint16_t participantIndex = 0;
    uint32_t bitSize = 0;
    std::vector<uint8_t> data;  // byte 0 is the id
};

class TestServer {
public:
    using CallHandler = std::function<void(const ReceivedCall&)>;

    explicit TestServer(const ProtocolSettings& settings);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Before Start: the secured-connection exchange with this key pair (two
    // 16-byte primes, least significant byte first), or from a key file
    // ({"primeP": hex, "primeQ": hex}, most significant digit first).
    bool EnableSecureConnections(const uint8_t primeP[16], const uint8_t primeQ[16]);
    bool LoadSecureKey(const char* path);

    bool Start(const TestServerOptions& options);
    void Stop();
    bool IsRunning() const;
    uint16_t Port() const;
    PeerAddress Address() const;  // 127.0.0.1 and the port
    // The port clients address, when a relay sits between (it is mixed into
    // their scrambled datagrams).
    void SetInboundPort(uint16_t port);

    // One update cycle; only without a network thread.
    void Pass();
    // One update cycle now, beside the network thread's (each takes the slots' lock for its
    // whole pass): every datagram already in the socket is read and its messages queued for
    // Poll.
    void Drain();

    void RegisterCall(uint8_t id, CallHandler handler);
    // The handler registered for the id (empty when none).
    const CallHandler& Handler(uint8_t id) const { return handlers[id]; }
    bool SendCall(uint8_t id, const BitStream& parameters, const PeerAddress& to, int reliability = 9,
                  int priority = 1);
    bool SendCallBytes(uint8_t id, const uint8_t* parameters, uint32_t bitCount, const PeerAddress& to,
                       int reliability = 9, int priority = 1);
    bool SendPacket(const BitStream& message, const PeerAddress& to, int reliability = 9, int priority = 1);
    void Disconnect(const PeerAddress& client, bool sendNotice);

    // Takes everything that arrived: runs call handlers, keeps the other packets.
    // Returns how many messages it took.
    int Poll();
    std::vector<ReceivedPacket> TakePackets();
    const std::vector<ReceivedPacket>& Packets() const { return packets; }
    bool HasPacket(uint8_t id) const;
    std::vector<PeerAddress> Connections();

    RakPeer& Peer();
    uint64_t UndecodableDatagrams() const;

private:
    friend class ServerPeer;
    void OnCall(uint8_t id, const struct RpcParameters& parameters);

    ProtocolSettings settings;
    std::unique_ptr<ServerPeer> peer;
    CallHandler handlers[256];
    std::vector<ReceivedPacket> packets;
    bool networkThread = true;
};
