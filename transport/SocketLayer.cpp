/*
 * Opens, reads and writes non-blocking IPv4 UDP sockets and turns host texts into addresses. A
 * received datagram goes from a stack buffer straight to the DatagramReceiver; an outgoing one
 * passes the rate window, the scrambler and the mixer before the system call. Callers own the
 * descriptors, while the rate window and the two transform pointers are shared by the whole
 * process. SetOutgoingTransforms has to run before the first SendTo, which drops what it is given
 * until then.
 */
#include "transport/SocketLayer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "src/core/DebugLog.h"
#include "transport/DatagramScrambler.h"
#include "transport/KitClock.h"
#include "transport/WireMixer.h"

namespace {

// Process-wide send-rate window. Shared by every sending thread without a lock:
// an occasional miscount of the cap does no harm, so relaxed atomics suffice.
std::atomic<bool> gWindowStarted{false};
std::atomic<uint32_t> gWindowStart{0};
// Counts calls, not datagrams that left: a send refused later for its length or for missing
// transforms has already used a place in the window.
std::atomic<uint32_t> gWindowCount{0};

// Borrowed pointers: nothing here deletes them, so both objects must outlive the last send.
std::atomic<const DatagramScrambler*> gScrambler{nullptr};
std::atomic<const WireMixer*> gMixer{nullptr};
std::atomic<bool> gReportedNoTransforms{false};

}  // namespace

int SocketLayer::CreateBoundSocket(uint16_t port, bool /*unused*/, const char* hostAddress) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd == -1) return -1;

    // No address reuse: a port held by another socket is refused, not shared (a
    // second server would take part of the first one's traffic).
    int receiveBytes = 262144;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
    int sendBytes = 16384;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof sendBytes);

    // O_NONBLOCK is added to the flags already set. ReceiveFrom relies on it: a blocking socket
    // would hang a caller that reads until it gets 0.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1) {
        AssertFailed("0", __FILE__, __LINE__, "CreateBoundSocket");
        ::close(fd);
        return -1;
    }
    // Without this option the system refuses a sendto aimed at a broadcast address.
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (hostAddress && hostAddress[0]) {
        if (inet_pton(AF_INET, hostAddress, &local.sin_addr) != 1) {
            DebugLog("[Error]: SocketLayer: %s is not a dotted IPv4 address\n", hostAddress);
            ::close(fd);
            return -1;
        }
    } else {
        local.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == -1) {
        // Logged before the close, which could overwrite the errno that bind left.
        DebugLog("[Error]: SocketLayer: cannot bind UDP port %u on %s: %s\n", port,
                 hostAddress && hostAddress[0] ? hostAddress : "any address", std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

void SocketLayer::CloseSocket(int socket) {
    if (socket != -1) ::close(socket);
}

int SocketLayer::ReceiveFrom(int socket, DatagramReceiver* peer, int* errorCode) {
    if (socket == -1) {
        *errorCode = -1;
        return -1;
    }
    // Lives only for this call, so a receiver must copy whatever it keeps after
    // HandleIncomingDatagram returns.
    uint8_t buffer[kReceiveBufferBytes];
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    const ssize_t received =
        ::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (received > 0) {
        if (peer)
            peer->HandleIncomingDatagram(sender.sin_addr.s_addr, ntohs(sender.sin_port), buffer,
                                         static_cast<int>(received));
        return 1;
    }
    // An empty UDP datagram is consumed but not handed on; 1 keeps the caller reading, since more
    // may be queued behind it.
    if (received == 0) return 1;
    *errorCode = 0;
    return 0;
}

int SocketLayer::SendTo(int socket, const uint8_t* bytes, int length, uint32_t binaryAddress, uint16_t port) {
    if (socket == -1) return -1;

    const uint32_t now = KitMilliseconds();
    if (!gWindowStarted.exchange(true, std::memory_order_relaxed)) gWindowStart.store(now, std::memory_order_relaxed);
    uint32_t count = gWindowCount.fetch_add(1, std::memory_order_relaxed) + 1;
    // Unsigned subtraction keeps the age right when the millisecond counter wraps: start
    // 0xFFFFFF00 and now 0x100 give 512. With one sender, the call that opens a new window goes
    // out as number 0, so it and numbers 1 to 3499 make 3500; the very first window starts at 1
    // and passes 3499.
    if (now - gWindowStart.load(std::memory_order_relaxed) >= 1000) {
        gWindowCount.store(0, std::memory_order_relaxed);
        gWindowStart.store(now, std::memory_order_relaxed);
        count = 0;
    }
    if (count >= kDatagramsPerSecondCap) return length;

    // Acquire pairs with the release in SetOutgoingTransforms, so a sender that sees a pointer
    // also sees the finished object behind it.
    const DatagramScrambler* scrambler = gScrambler.load(std::memory_order_acquire);
    const WireMixer* mixer = gMixer.load(std::memory_order_acquire);
    if (!scrambler || !mixer) {
        if (!gReportedNoTransforms.exchange(true))
            DebugLog("[Error]: SocketLayer: no scrambler and wire mixer set; datagrams are not sent\n");
        return 1;
    }
    if (length < 0 || length > kMaxSendBytes) {
        DebugLog("[Error]: SocketLayer: refused to send a datagram of %d bytes\n", length);
        return 1;
    }

    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    destination.sin_addr.s_addr = binaryAddress;

    // Per-call scratch on the stack, so concurrent senders never share it.
    uint8_t scrambled[kMaxSendBytes + 1];
    // Shuffling n bytes in k chunks writes up to n + k + 1. The 256 spare bytes hold k + 1 for k
    // up to 255, so a higher chunk limit needs a larger array.
    uint8_t shuffled[kMaxSendBytes + 1 + 256];
    ScrambleDatagram(*scrambler, bytes, length, port, 0, scrambled);
    int shuffledLength = 0;
    mixer->ShuffleDatagram(scrambled, shuffled, length + 1, &shuffledLength);

    ssize_t sent = 0;
    // Only a return of 0 is tried again, up to 8 times; -1 ends the loop at once, a full send
    // buffer included, and the datagram is not queued for later.
    for (int attempt = 0; attempt < 8; ++attempt) {
        sent = ::sendto(socket, shuffled, static_cast<size_t>(shuffledLength), 0,
                        reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
        if (sent != 0) break;
    }
    return sent == -1 ? 1 : 0;
}

int SocketLayer::SendToText(int socket, const uint8_t* bytes, int length, const char* dottedAddress, uint16_t port) {
    in_addr address{};
    if (!dottedAddress || inet_pton(AF_INET, dottedAddress, &address) != 1) {
        DebugLog("[Error]: SocketLayer: %s is not a dotted IPv4 address\n", dottedAddress ? dottedAddress : "(null)");
        return 1;
    }
    return SendTo(socket, bytes, length, address.s_addr, port);
}

HostLookup SocketLayer::LookUpHost(const char* host) {
    HostLookup lookup;
    const std::string text = host ? host : "";
    auto found = [&](in_addr address) {
        lookup.result = HostLookup::Result::Found;
        lookup.binaryAddress = address.s_addr;
        inet_ntop(AF_INET, &address, lookup.dotted, sizeof lookup.dotted);
        return lookup;
    };
    auto refused = [&](HostLookup::Result result, std::string error) {
        lookup.result = result;
        lookup.error = std::move(error);
        return lookup;
    };
    // The checks run before getaddrinfo, which may block, so it sees only texts of 1 to 253
    // characters that hold something other than digits and dots and are not IPv4 addresses.
    if (text.empty()) return refused(HostLookup::Result::NotAnAddress, "no server host was given");
    if (text.size() > 253) return refused(HostLookup::Result::NotAnAddress, "the server host is longer than a host name may be");
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) == 1) return found(address);
    // No host name is made of digits and dots alone; the system would read such a
    // text leniently (1.2.3 as 1.2.0.3) or send it to the name servers.
    if (text.find_first_not_of("0123456789.") == std::string::npos)
        return refused(HostLookup::Result::NotAnAddress,
                       "the server host " + text + " is not an IPv4 address (four numbers from 0 to 255, with dots)");

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    const int status = getaddrinfo(text.c_str(), nullptr, &hints, &result);
    if (status == 0 && result) {
        // Only the first address is used, and it is copied out because freeaddrinfo releases the
        // list.
        address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
        freeaddrinfo(result);
        if (address.s_addr == htonl(INADDR_BROADCAST))
            return refused(HostLookup::Result::NotFound, "the server host " + text + " names the broadcast address");
        return found(address);
    }
    if (result) freeaddrinfo(result);
    // Success with an empty list counts as not found. The two guarded codes are missing on some
    // systems, so they are tested only where defined.
    if (status == EAI_NONAME || status == 0
#ifdef EAI_NODATA
        || status == EAI_NODATA
#endif
#ifdef EAI_ADDRFAMILY
        || status == EAI_ADDRFAMILY
#endif
    )
        return refused(HostLookup::Result::NotFound, "the server host " + text + " could not be found (no IPv4 address has that name)");
    const std::string why = status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status);
    return refused(HostLookup::Result::Failed, "the server host " + text + " could not be looked up: " + why);
}

int SocketLayer::GetLocalAddresses(char addresses[10][16]) {
    char hostName[81] = {};
    if (gethostname(hostName, 80) != 0) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &result) != 0) return 0;
    int count = 0;
    for (addrinfo* it = result; it && count < 10; it = it->ai_next) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(it->ai_addr);
        if (!inet_ntop(AF_INET, &address->sin_addr, addresses[count], 16)) break;
        ++count;
    }
    freeaddrinfo(result);
    return count;
}

uint16_t SocketLayer::GetLocalPort(int socket) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // After a bind to port 0, this is how the port the system picked becomes known; 0 means
    // failure or a socket not bound yet.
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

void SocketLayer::SetOutgoingTransforms(const DatagramScrambler* scrambler, const WireMixer* mixer) {
    gScrambler.store(scrambler, std::memory_order_release);
    gMixer.store(mixer, std::memory_order_release);
}

int SocketLayer::OutgoingGrowth() {
    const WireMixer* mixer = gMixer.load(std::memory_order_acquire);
    // With 8 chunks the growth is 10: one check byte, one marker and 8 chunk numbers.
    return mixer ? static_cast<int>(mixer->GetChunkCount()) + 2 : 0;
}
