#pragma once
// Test tooling: one end of a connection built from the transport's own pieces, on
// a UDP socket bound to 127.0.0.1. The client end sends through the socket layer
// (scrambled and shuffled) and reads plain datagrams; the server end decodes the
// client's datagrams and answers plainly, as the game server does.

#include <cstdint>
#include <functional>
#include <memory>

#include "tools/netsim/InboundDatagramDecoder.h"
#include "transport/ReliabilityLayer.h"
#include "transport/SocketLayer.h"

struct ProtocolSettings;

class LoopbackEndpoint : public DatagramReceiver, public DatagramSender {
public:
    enum class Role { Client, Server };
    using MessageSink = std::function<void(const uint8_t* data, int bits)>;

    LoopbackEndpoint(Role role, const ProtocolSettings& settings, int datagramSizeLimit = 576);
    ~LoopbackEndpoint();

    bool IsOpen() const { return socket_ != -1; }
    uint16_t Port() const;
    void SetRemote(const PeerAddress& remote) { remote_ = remote; }
    // Server end: the port the client addresses (a relay's, when one sits between).
    void SetInboundPort(uint16_t port);
    ReliabilityLayer& Layer() { return layer_; }

    bool Send(const uint8_t* data, int bytes, int reliability, int64_t now, int priority = 1);
    // One pass of a network thread: drain the socket, update, hand over messages.
    void Pass(int64_t now, const MessageSink& sink);

    uint64_t DatagramsSent() const { return datagramsSent_; }
    uint64_t UndecodableDatagrams() const { return undecodable_; }

    void HandleIncomingDatagram(uint32_t binaryAddress, uint16_t port, uint8_t* bytes, int length) override;
    void SendDatagram(int socket, const uint8_t* bytes, int length, const PeerAddress& address) override;

private:
    Role role_;
    int socket_ = -1;
    int sizeLimit_;
    PeerAddress remote_{0, 0};
    const ProtocolSettings& settings_;
    std::unique_ptr<InboundDatagramDecoder> decoder_;
    ReliabilityLayer layer_;
    int64_t now_ = 0;
    uint64_t datagramsSent_ = 0;
    uint64_t undecodable_ = 0;
};
