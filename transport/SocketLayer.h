#pragma once
// The only place the transport touches the system's network interface: one UDP
// socket per peer, non-blocking receive, and the send path that caps the rate and
// scrambles and shuffles every outgoing datagram. Incoming datagrams reach the
// peer exactly as received.

#include <cstdint>
#include <string>

// A remote system: IPv4 address as stored in the system's socket address record
// (network byte order) and a port in host byte order.
struct PeerAddress {
    uint32_t binaryAddress;
    uint16_t port;

    bool operator==(const PeerAddress& other) const {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const PeerAddress& other) const { return !(*this == other); }
    // Address as an unsigned number first, then port.
    bool operator<(const PeerAddress& other) const {
        return binaryAddress != other.binaryAddress ? binaryAddress < other.binaryAddress : port < other.port;
    }
};

// No system at all.
inline constexpr PeerAddress UNASSIGNED_ADDRESS{0xFFFFFFFFu, 0xFFFF};

// Whoever takes the datagrams that SocketLayer::ReceiveFrom reads (the peer).
// The bytes are a buffer the receiver may modify in place (decryption).
class DatagramReceiver {
public:
    virtual void HandleIncomingDatagram(uint32_t binaryAddress, uint16_t port, uint8_t* bytes, int length) = 0;

protected:
    ~DatagramReceiver() = default;
};

// The outcome of looking up a server's host text, for the caller to act on and
// show: a dotted IPv4 address is taken as it is; a text of only digits and dots
// that is not one (256.1.1.1, 1.2.3) is refused at once; anything else is a
// name, looked up by the system (IPv4 addresses only), whatever it starts with.
struct HostLookup {
    enum class Result {
        Found,
        NotAnAddress,  // empty, too long, or digits and dots that are no IPv4 address
        NotFound,      // the name does not exist, or has no IPv4 address
        Failed,        // the lookup itself failed (no name server answered...); may pass
    };
    Result result = Result::Failed;
    uint32_t binaryAddress = 0;  // network byte order, when found
    char dotted[16] = {};        // when found
    std::string error;           // one sentence naming the host, when not found

    bool Found() const { return result == Result::Found; }
};

class DatagramScrambler;
class WireMixer;

class SocketLayer {
public:
    // Receivers read at most this many bytes of a datagram; the rest is cut off.
    static constexpr int kReceiveBufferBytes = 576;
    // Longest datagram SendTo accepts (a UDP payload in one 1500-byte IP packet).
    static constexpr int kMaxSendBytes = 1472;
    // At most this many datagrams leave per 1000 ms window.
    static constexpr uint32_t kDatagramsPerSecondCap = 3500;

    // Bound, non-blocking UDP socket on the port (0 = any) and host address (null
    // or empty = any local address); -1 on failure.
    static int CreateBoundSocket(uint16_t port, bool unused, const char* hostAddress);
    static void CloseSocket(int socket);

    // 1 = a datagram was taken (call again), 0 = nothing more now, -1 = no socket.
    static int ReceiveFrom(int socket, DatagramReceiver* peer, int* errorCode);

    // Rate cap, ScrambleDatagram, ShuffleDatagram, then the system call. 0 on
    // success, 1 when it failed (or no transforms are set, or the datagram is too
    // long), -1 for socket -1; a datagram dropped by the rate cap reports its length.
    static int SendTo(int socket, const uint8_t* bytes, int length, uint32_t binaryAddress, uint16_t port);
    static int SendToText(int socket, const uint8_t* bytes, int length, const char* dottedAddress, uint16_t port);

    // Looks a host text up (rules at HostLookup). Blocks while the system asks its
    // name servers. The one lookup of the client and the transport: what does not
    // resolve is refused with its sentence, never dialled at a stand-in address.
    static HostLookup LookUpHost(const char* host);

    // Dotted texts of this host's IPv4 addresses, at most 10; stops silently on
    // any failure. Returns how many slots were written.
    static int GetLocalAddresses(char addresses[10][16]);
    static uint16_t GetLocalPort(int socket);

    // The net game's scrambler and mixer, set once before the first send and kept
    // for the life of the process.
    static void SetOutgoingTransforms(const DatagramScrambler* scrambler, const WireMixer* mixer);
    // Bytes SendTo adds to a datagram at most: the check byte, and the mixer's
    // marker and chunk numbers (k + 2 in all); 0 while no transforms are set.
    static int OutgoingGrowth();
};
