/*
 * Runs one reliability layer over a loopback UDP socket. Pass feeds received datagrams to the
 * layer through HandleIncomingDatagram, lets it update, then hands finished messages to the sink.
 * In the server role the object is also the layer's datagram sender, so outgoing datagrams arrive
 * at SendDatagram.
 */
#include "tools/netsim/LoopbackEndpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

#include "transport/ProtocolSettings.h"

LoopbackEndpoint::LoopbackEndpoint(Role role, const ProtocolSettings& settings, int datagramSizeLimit)
    : role_(role),
      socket_(SocketLayer::CreateBoundSocket(0, false, "127.0.0.1")),
      sizeLimit_(datagramSizeLimit),
      settings_(settings) {
    if (role_ == Role::Server) {
        layer_.SetDatagramSender(this);
        SetInboundPort(Port());
    }
}

LoopbackEndpoint::~LoopbackEndpoint() { SocketLayer::CloseSocket(socket_); }

uint16_t LoopbackEndpoint::Port() const { return SocketLayer::GetLocalPort(socket_); }

// Builds a new decoder, because the port is fixed into its mix byte at construction.
void LoopbackEndpoint::SetInboundPort(uint16_t port) {
    decoder_ = std::make_unique<InboundDatagramDecoder>(settings_, port);
}

bool LoopbackEndpoint::Send(const uint8_t* data, int bytes, int reliability, int64_t now, int priority) {
    return layer_.Send(const_cast<uint8_t*>(data), bytes * 8, priority, reliability, 0, true, sizeLimit_, now);
}

void LoopbackEndpoint::Pass(int64_t now, const MessageSink& sink) {
    // Stored before draining, since HandleIncomingDatagram is given no time of its own.
    now_ = now;
    int error = 0;
    while (SocketLayer::ReceiveFrom(socket_, this, &error) == 1) {
    }
    layer_.Update(socket_, remote_, sizeLimit_, now, {});
    uint8_t* data = nullptr;
    // Zero bits ends the loop. The buffer is freed right after the sink returns, so a sink must
    // copy what it keeps.
    while (int bits = layer_.Receive(&data)) {
        if (sink) sink(data, bits);
        delete[] data;
    }
}

void LoopbackEndpoint::HandleIncomingDatagram(uint32_t, uint16_t, uint8_t* bytes, int length) {
    if (role_ == Role::Client) {
        layer_.HandleDatagram(bytes, length, remote_, {}, now_);
        return;
    }
    // The extra byte gives even an empty datagram real storage behind data().
    std::vector<uint8_t> plain(static_cast<size_t>(length) + 1);
    int plainLength = 0;
    if (!decoder_->Decode(bytes, length, plain.data(), &plainLength)) {
        ++undecodable_;
        return;
    }
    layer_.HandleDatagram(plain.data(), plainLength, remote_, {}, now_);
}

void LoopbackEndpoint::SendDatagram(int socket, const uint8_t* bytes, int length, const PeerAddress& address) {
    ++datagramsSent_;
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(address.port);
    destination.sin_addr.s_addr = address.binaryAddress;
    ::sendto(socket, bytes, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&destination),
             sizeof destination);
}
