/*
 * Models a link as a queue sorted by due time, and joins two of them into a UDP relay. Offer
 * decides a datagram's fate on entry, and TakeDue releases it once the caller's clock reaches its
 * due time. UdpRelay::Pump reads both sockets into the links, then sends out what has come due.
 * Nothing here reads a clock, so delivery advances only as the caller passes later times.
 */
#include "tools/netsim/NetworkSimulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

NetworkSimulator::NetworkSimulator(const LinkConditions& conditions, uint64_t seed)
    : conditions_(conditions), random_(seed) {}

void NetworkSimulator::Schedule(const uint8_t* bytes, int length, int64_t due) {
    // The sequence number keeps keys unique, so two datagrams due at the same microsecond both
    // stay queued.
    queue_.emplace(std::make_pair(due, sequence_++), std::vector<uint8_t>(bytes, bytes + length));
}

void NetworkSimulator::Offer(const uint8_t* bytes, int length, int64_t now) {
    ++statistics_.offered;
    statistics_.bytesOffered += static_cast<uint64_t>(length);
    // Every draw is made whatever the outcome, so one datagram's fate never
    // shifts the draws of the next.
    const double lossDraw = random_.NextDouble();
    const double duplicateDraw = random_.NextDouble();
    const double reorderDraw = random_.NextDouble();
    const uint32_t jitterDraw = random_.Next();
    const uint32_t secondJitterDraw = random_.Next();
    // A draw below the chance is a hit, so a loss of 0 drops nothing when draws start at 0.
    if (lossDraw < conditions_.loss) {
        ++statistics_.dropped;
        return;
    }
    auto delay = [&](uint32_t draw) {
        int64_t d = conditions_.latency;
        // The + 1 makes the upper bound reachable: a jitter of 5000 takes the draw modulo 5001,
        // giving 0 to 5000.
        if (conditions_.jitter > 0) d += static_cast<int64_t>(draw % static_cast<uint64_t>(conditions_.jitter + 1));
        return d;
    };
    int64_t due = now + delay(jitterDraw);
    if (reorderDraw < conditions_.reordering) {
        ++statistics_.reordered;
        due += conditions_.reorderDelay;
    }
    Schedule(bytes, length, due);
    if (duplicateDraw < conditions_.duplication) {
        ++statistics_.duplicated;
        // The copy has its own jitter and ignores the reorder delay. With latency 40000 and no
        // jitter it is due at now + 60001, which is 20001 after an original that was not held
        // back.
        Schedule(bytes, length, now + delay(secondJitterDraw) + conditions_.latency / 2 + 1);
    }
}

bool NetworkSimulator::TakeDue(int64_t now, std::vector<uint8_t>* out) {
    // The map's first key is the earliest, so if that one is not due, none is.
    if (queue_.empty() || queue_.begin()->first.first > now) return false;
    *out = std::move(queue_.begin()->second);
    queue_.erase(queue_.begin());
    ++statistics_.delivered;
    return true;
}

namespace {

int OpenLoopbackSocket() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd == -1) return -1;
    int bytes = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    // Non-blocking mode is what lets Drain stop when the socket is empty instead of waiting.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

UdpRelay::UdpRelay(const PeerAddress& server, const LinkConditions& toServer, const LinkConditions& toClient,
                   uint64_t seed)
    : server_(server),
      clientSide_(OpenLoopbackSocket()),
      serverSide_(OpenLoopbackSocket()),
      toServer_(toServer, seed * 2 + 1),
      toClient_(toClient, seed * 2 + 2) {}

UdpRelay::~UdpRelay() {
    if (clientSide_ != -1) ::close(clientSide_);
    if (serverSide_ != -1) ::close(serverSide_);
}

uint16_t UdpRelay::ClientFacingPort() const { return SocketLayer::GetLocalPort(clientSide_); }

uint16_t UdpRelay::ServerFacingPort() const { return SocketLayer::GetLocalPort(serverSide_); }

void UdpRelay::Drain(int socket, NetworkSimulator& link, bool fromClient, int64_t now) {
    uint8_t buffer[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) return;
        // Updated for each datagram, so replies follow a client that changes its port.
        if (fromClient) client_ = {from.sin_addr.s_addr, ntohs(from.sin_port)};
        link.Offer(buffer, static_cast<int>(n), now);
    }
}

void UdpRelay::Flush(int socket, NetworkSimulator& link, const PeerAddress& to, int64_t now) {
    std::vector<uint8_t> datagram;
    while (link.TakeDue(now, &datagram)) {
        // The datagram has already left the queue and been counted as delivered, so it is
        // discarded, not kept for later.
        if (to.port == 0) continue;  // nobody to deliver to yet
        sockaddr_in destination{};
        destination.sin_family = AF_INET;
        destination.sin_port = htons(to.port);
        destination.sin_addr.s_addr = to.binaryAddress;
        ::sendto(socket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&destination),
                 sizeof destination);
    }
}

void UdpRelay::Pump(int64_t now) {
    // Draining comes before flushing, so with no delay a datagram crosses the relay within one
    // call.
    Drain(clientSide_, toServer_, true, now);
    Drain(serverSide_, toClient_, false, now);
    Flush(serverSide_, toServer_, server_, now);
    Flush(clientSide_, toClient_, client_, now);
}
