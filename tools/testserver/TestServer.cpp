/*
 * Runs the answering side of a connection on top of the transport's peer. A peer subclass decodes
 * each incoming datagram, settles the open exchange itself and passes the rest on as plain bytes,
 * and its own sendto carries the replies unscrambled. Poll, on the owner's thread, lets the peer
 * dispatch calls, which reach the registered handlers through one small function per call id,
 * while other messages gather in packets until taken. A key pair has to be set before Start, and
 * the decoder exists only once Start knows the port.
 */
#include "tools/testserver/TestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include "src/core/DebugLog.h"
#include "tools/netsim/InboundDatagramDecoder.h"
#include "transport/PacketIds.h"
#include "transport/RakPeer.h"
#include "transport/SecureKeyExchange.h"
#include "transport/WireMixer.h"

// The answering peer: decodes what clients send, sends plainly, and runs the
// open exchange of the game server (request, cookie, cookie answer, reply).
class ServerPeer : public RakPeer, public DatagramSender {
public:
    // The base peer sends through this object's SendDatagram. The random words key the cookies, so
    // one offered in an earlier run is not expected to hold in this one.
    ServerPeer(TestServer& owner, const ProtocolSettings& settings) : owner(owner), mixer(settings) {
        std::random_device device;
        for (uint32_t& word : cookieSecret) word = device();
        SetProtocolSettings(settings);
        SetDatagramSender(this);
    }
    ~ServerPeer() override { Disconnect(0, 0); }  // the network thread ends before this object does

    // Swaps the decoder under the slot lock, since HandleIncomingDatagram holds that lock while it
    // decodes. The port is part of the scrambling, so a wrong one leaves the clients' datagrams
    // undecodable.
    void SetInboundPort(uint16_t port) {
        std::lock_guard<std::recursive_mutex> lock(SlotMutex());
        decoder = std::make_unique<InboundDatagramDecoder>(Settings(), port);
    }

    void HandleIncomingDatagram(uint32_t binaryAddress, uint16_t port, uint8_t* bytes, int length) override {
        std::lock_guard<std::recursive_mutex> lock(SlotMutex());
        uint8_t plain[SocketLayer::kReceiveBufferBytes];
        int plainLength = 0;
        // Until a decoder is set, or when a datagram is longer than the plain buffer, nothing is
        // decoded; those count as undecodable along with the ones that fail or decode to nothing.
        if (!decoder || length > SocketLayer::kReceiveBufferBytes ||
            !decoder->Decode(bytes, length, plain, &plainLength) || plainLength <= 0) {
            ++undecodable;
            return;
        }
        const PeerAddress sender{binaryAddress, port};
        // A banned sender (by address, or by address and port) is left to the peer,
        // which answers with the ban notice alone.
        if (plainLength == 5 && plain[0] == PACKET_OPEN_REQUEST && !IsBanned(AddressToText(binaryAddress)) &&
            !IsSenderBanned(sender) && HandleOpenExchange(sender, plain))
            return;
        RakPeer::HandleIncomingDatagram(binaryAddress, port, plain, plainLength);
    }

    // The address is held in network order and goes in as it is; the port is in host order and is
    // swapped here.
    void SendDatagram(int socket, const uint8_t* bytes, int length, const PeerAddress& address) override {
        sockaddr_in destination{};
        destination.sin_family = AF_INET;
        destination.sin_port = htons(address.port);
        destination.sin_addr.s_addr = address.binaryAddress;
        ::sendto(socket, bytes, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&destination),
                 sizeof destination);
    }

    static void Trampoline(uint8_t id, RpcParameters* parameters) {
        auto* self = static_cast<ServerPeer*>(parameters->recipient);
        self->owner.OnCall(id, *parameters);
    }

    // Counted on whichever thread runs the peer and read from the owner's, hence atomic.
    std::atomic<uint64_t> undecodable{0};

private:
    // Works the cookie out again from the secret (20 bytes), the address (4) and the port (2), so
    // nothing is stored for a sender that has only asked. The first two digest bytes make it, low
    // byte first: 0x34 and 0x12 give 0x1234.
    uint16_t CookieFor(const PeerAddress& address) const {
        uint8_t input[26];
        std::memcpy(input, cookieSecret, 20);
        std::memcpy(input + 20, &address.binaryAddress, 4);
        std::memcpy(input + 24, &address.port, 2);
        uint8_t hash[20];
        Sha1_Digest(input, sizeof input, hash);
        return static_cast<uint16_t>(hash[0] | (hash[1] << 8));
    }

    // True when the datagram was an open request or a cookie answer.
    bool HandleOpenExchange(const PeerAddress& sender, const uint8_t* request) {
        // Bytes 3 and 4 of a request follow from bytes 1 and 2. They are cleared, worked out again
        // by the mixer and compared; a mismatch hands the five bytes back to the peer as ordinary
        // traffic.
        uint8_t derived[5] = {request[0], request[1], request[2], 0, 0};
        mixer.AnswerCookie(derived);
        if (derived[3] != request[3] || derived[4] != request[4]) return false;
        const uint16_t cookie = CookieFor(sender);
        const uint16_t answer = static_cast<uint16_t>(request[1] | (request[2] << 8));
        const int index = IndexOfAddress(sender);
        // The right answer is the cookie for this very address XORed with the mask: 0x1234 under a
        // mask of 0x00FF would come back as 0x12CB. Anything else falls through to the request
        // case below.
        if (answer == static_cast<uint16_t>(cookie ^ Settings().cookieMask)) {
            const uint8_t open[2] = {PACKET_OPEN_REPLY, 0};
            if (index != -1) {
                // A reply that went missing is sent again while the slot waits.
                if (SlotOf(sender)->connectMode == kUnverifiedSender) {
                    SendRawDatagram(open, 2, sender);
                } else {
                    // The slot is past waiting for its first message, so a repeated answer is
                    // turned down and the slot is left as it is.
                    const uint8_t failed[2] = {PACKET_CONNECT_FAILED, 0};
                    SendRawDatagram(failed, 2, sender);
                }
                return true;
            }
            // A slot is taken only here, once the cookie came back, so a request from an address
            // that never sees the offer uses none.
            if (AssignSlot(sender, kUnverifiedSender)) {
                SendRawDatagram(open, 2, sender);
            } else {
                const uint8_t full[2] = {PACKET_SERVER_FULL, 0};
                SendRawDatagram(full, 2, sender);
            }
            return true;
        }
        if (index != -1) return false;  // a connection's datagram that looks like a request
        const uint8_t offer[3] = {PACKET_OPEN_COOKIE, static_cast<uint8_t>(cookie), static_cast<uint8_t>(cookie >> 8)};
        SendRawDatagram(offer, 3, sender);
        return true;
    }

    TestServer& owner;
    WireMixer mixer;
    std::unique_ptr<InboundDatagramDecoder> decoder;
    uint32_t cookieSecret[5];
};

namespace {

// The peer registers plain function pointers, which can capture nothing, so each of the 256
// functions has its call id compiled in.
template <size_t... I>
constexpr auto MakeTrampolines(std::index_sequence<I...>) {
    return std::array<RpcFunction, sizeof...(I)>{
        [](RpcParameters* p) { ServerPeer::Trampoline(static_cast<uint8_t>(I), p); }...};
}
const auto kTrampolines = MakeTrampolines(std::make_index_sequence<256>());

// The text has its most significant digit first and the bytes their least significant first, so
// the first two digits land in out[15] and the last two in out[0].
bool HexToLittleEndian(const std::string& text, uint8_t out[16]) {
    if (text.size() != 32) return false;
    for (int i = 0; i < 16; ++i) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i * 2, "%2x", &value) != 1) return false;
        out[15 - i] = static_cast<uint8_t>(value);
    }
    return true;
}

}  // namespace

TestServer::TestServer(const ProtocolSettings& settings)
    : settings(settings), peer(std::make_unique<ServerPeer>(*this, settings)) {}

// The peer goes first, by hand: handlers and packets are declared after it and would otherwise be
// destroyed while it could still be running.
TestServer::~TestServer() { peer.reset(); }

bool TestServer::EnableSecureConnections(const uint8_t primeP[16], const uint8_t primeQ[16]) {
    if (peer->IsActive()) return false;
    // A trial on a throwaway pair, so that primes which make no key are refused before the peer
    // hears of them.
    RsaKeyPair check;
    if (!check.FromPrimes(primeP, primeQ)) return false;
    peer->EnableSecureConnections(nullptr, nullptr, primeP, primeQ);
    return true;
}

bool TestServer::LoadSecureKey(const char* path) {
    std::ifstream file(path);
    if (!file) {
        DebugLog("[Error]: testserver: cannot open %s\n", path);
        return false;
    }
    // A key file is two short hex strings: anything much longer is not one.
    constexpr std::streamsize kMaxKeyFileBytes = 4096;
    // One byte more than the limit is asked for, so a file of 4097 bytes or more shows itself
    // while one of exactly 4096 still passes.
    std::string text(kMaxKeyFileBytes + 1, '\0');
    file.read(text.data(), kMaxKeyFileBytes + 1);
    text.resize(static_cast<size_t>(file.gcount()));
    if (static_cast<std::streamsize>(text.size()) > kMaxKeyFileBytes) {
        DebugLog("[Error]: testserver: %s is over %ld bytes, not a key file\n", path,
                 static_cast<long>(kMaxKeyFileBytes));
        return false;
    }
    // With exceptions turned off, a syntax error gives a discarded value, which is tested below
    // before any lookup.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    uint8_t p[16], q[16];
    if (root.is_discarded() || !root.is_object() || !root.contains("primeP") || !root.contains("primeQ") ||
        !root["primeP"].is_string() || !root["primeQ"].is_string() ||
        !HexToLittleEndian(root["primeP"].get<std::string>(), p) ||
        !HexToLittleEndian(root["primeQ"].get<std::string>(), q)) {
        DebugLog("[Error]: testserver: %s does not hold two 32-digit primes\n", path);
        return false;
    }
    if (!EnableSecureConnections(p, q)) {
        DebugLog("[Error]: testserver: the primes in %s give no key pair\n", path);
        return false;
    }
    return true;
}

bool TestServer::Start(const TestServerOptions& options) {
    networkThread = options.networkThread;
    peer->SetNetworkThreadEnabled(options.networkThread);
    peer->SetIncomingLimit(options.maxConnections);
    peer->SetIncomingPassword(options.password.data(), static_cast<int>(options.password.size()));
    peer->SetAcceptanceValue(options.acceptanceValue);
    if (!peer->Start(options.maxConnections, options.port, options.threadSleepMs, "127.0.0.1")) return false;
    // Port 0 becomes a real number only when the socket is bound, so this follows Start. It also
    // overwrites a relay's port set earlier, which therefore has to be set after Start.
    peer->SetInboundPort(Port());
    return true;
}

void TestServer::Stop() { peer->Disconnect(0, 0); }

bool TestServer::IsRunning() const { return peer->IsActive(); }

uint16_t TestServer::Port() const { return peer->GetOwnAddress().port; }

PeerAddress TestServer::Address() const { return PeerAddress{htonl(INADDR_LOOPBACK), Port()}; }

void TestServer::SetInboundPort(uint16_t port) { peer->SetInboundPort(port); }

void TestServer::Pass() {
    if (!networkThread) peer->UpdateCycle();
}

void TestServer::Drain() { peer->UpdateCycle(); }

// Registering an id again replaces its handler, so a caller that wants to extend one fetches it
// with Handler first. Id 0 is ignored.
void TestServer::RegisterCall(uint8_t id, CallHandler handler) {
    if (id == 0) return;
    handlers[id] = std::move(handler);
    const int32_t callId = id;
    peer->RegisterRpc(&callId, kTrampolines[id]);
}

void TestServer::OnCall(uint8_t id, const RpcParameters& parameters) {
    if (!handlers[id]) return;
    ReceivedCall call;
    call.id = id;
    call.sender = parameters.sender;
    call.bitCount = parameters.numberOfBitsOfData;
    // Bits are rounded up to whole bytes: 9 bits copy 2 bytes.
    if (parameters.input)
        call.parameters.assign(parameters.input, parameters.input + (parameters.numberOfBitsOfData + 7) / 8);
    handlers[id](call);
}

bool TestServer::SendCall(uint8_t id, const BitStream& parameters, const PeerAddress& to, int reliability,
                          int priority) {
    return SendCallBytes(id, parameters.GetData(), static_cast<uint32_t>(parameters.GetNumberOfBitsUsed()), to,
                         reliability, priority);
}

bool TestServer::SendCallBytes(uint8_t id, const uint8_t* parameters, uint32_t bitCount, const PeerAddress& to,
                               int reliability, int priority) {
    const int32_t callId = id;
    // UNASSIGNED_ADDRESS as the target asks the peer to broadcast.
    const bool broadcast = to == UNASSIGNED_ADDRESS;
    return peer->RpcBytes(&callId, parameters, bitCount, priority, reliability, 0, to, broadcast, false,
                          UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

bool TestServer::SendPacket(const BitStream& message, const PeerAddress& to, int reliability, int priority) {
    return peer->Send(&message, priority, reliability, 0, to, to == UNASSIGNED_ADDRESS);
}

void TestServer::Disconnect(const PeerAddress& client, bool sendNotice) { peer->CloseConnection(client, sendNotice, 0); }

int TestServer::Poll() {
    int taken = 0;
    // Receive dispatches calls itself; the count here covers the other messages.
    while (Packet* packet = peer->Receive()) {
        // Copied out in full before ReleasePacket gives the peer's buffer back.
        ReceivedPacket received;
        received.sender = packet->sender;
        received.participantIndex = packet->participantIndex;
        received.bitSize = packet->bitSize;
        received.data.assign(packet->data, packet->data + packet->length);
        packets.push_back(std::move(received));
        peer->ReleasePacket(packet);
        ++taken;
    }
    return taken;
}

std::vector<ReceivedPacket> TestServer::TakePackets() { return std::exchange(packets, {}); }

bool TestServer::HasPacket(uint8_t id) const {
    for (const ReceivedPacket& packet : packets)
        if (!packet.data.empty() && packet.data[0] == id) return true;
    return false;
}

std::vector<PeerAddress> TestServer::Connections() {
    PeerAddress list[256];
    // The list's capacity going in, the number of connections coming out; the min below keeps the
    // copy inside the list.
    uint16_t count = 256;
    if (!peer->GetConnectionList(list, &count)) return {};
    return std::vector<PeerAddress>(list, list + std::min<uint16_t>(count, 256));
}

RakPeer& TestServer::Peer() { return *peer; }

uint64_t TestServer::UndecodableDatagrams() const { return peer->undecodable; }
