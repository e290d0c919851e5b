#pragma once
// The peer's public face: every operation a caller may use on a peer. RakPeer
// implements it; the client facade (RakClientInterface) is what the net game holds.
//
// Failures are a false or -1 result, a null pointer or UNASSIGNED_ADDRESS; nothing
// throws. Every operation runs on the caller's thread (the game thread); the
// network thread meets it only in the peer's locked queues.

#include <cstdint>

#include "transport/RpcHandlerTable.h"
#include "transport/SocketLayer.h"

class BitStream;
class MessageHandler;
struct ReliabilityStatistics;

// A received message, owned by the caller from Receive until ReleasePacket.
struct Packet {
    uint16_t participantIndex;  // the sender's slot; 0xFFFF without one
    PeerAddress sender;
    uint32_t length;            // bytes
    uint32_t bitSize;
    uint8_t* data;              // byte 0 is the message id
    bool deleteData;            // data is a separate new[] block freed with the record
};

// An id the game passes with its calls; the transport carries it nowhere.
struct NetworkObjectId {
    PeerAddress address;
    uint16_t index;
};
inline constexpr NetworkObjectId UNASSIGNED_NETWORK_OBJECT_ID{UNASSIGNED_ADDRESS, 0xFFFF};

// Takes the sends for addresses that have no connection slot.
class PeerRouter {
public:
    virtual ~PeerRouter() = default;
    virtual bool Send(const uint8_t* data, int bitCount, int priority, int reliability, uint8_t orderingChannel,
                      const PeerAddress& address) = 0;
};

class RakPeerInterface {
public:
    virtual ~RakPeerInterface() = default;

    // Binds the socket, allocates the slots and starts the network thread.
    virtual bool Start(uint16_t maxConnections, uint16_t localPort, int threadSleepMs,
                       const char* forceHostAddress) = 0;
    // Stopped peers only. Either a public key (exponent and 32-byte modulus), or
    // two 16-byte primes for a key pair, or nothing for a generated pair.
    virtual void EnableSecureConnections(const uint32_t* publicExponent, const uint8_t* modulus,
                                         const uint8_t* primeP, const uint8_t* primeQ) = 0;
    virtual void DisableSecureConnections() = 0;
    virtual void SetIncomingLimit(uint16_t limit) = 0;
    virtual uint16_t GetIncomingLimit() const = 0;
    virtual void SetIncomingPassword(const char* bytes, int length) = 0;
    virtual void GetIncomingPassword(char* buffer, int* length) = 0;
    virtual bool Connect(const char* host, uint16_t port, const char* password, int passwordLength) = 0;
    virtual void Disconnect(uint32_t waitMs, uint8_t orderingChannel) = 0;
    virtual bool IsActive() const = 0;
    virtual bool GetConnectionList(PeerAddress* addresses, uint16_t* count) = 0;
    virtual bool SendBytes(const char* data, int length, int priority, int reliability, uint8_t orderingChannel,
                           const PeerAddress& address, bool broadcast) = 0;
    virtual bool Send(const BitStream* stream, int priority, int reliability, uint8_t orderingChannel,
                      const PeerAddress& address, bool broadcast) = 0;
    virtual Packet* Receive() = 0;
    virtual void ReleasePacket(Packet* packet) = 0;
    virtual uint16_t GetConnectionCapacity() const = 0;
    virtual void RegisterRpc(const int32_t* id, RpcFunction handler) = 0;
    virtual void RegisterMemberRpc(const int32_t* id, RpcFunction handler) = 0;
    virtual void UnregisterRpc(const int32_t* id) = 0;
    virtual bool RpcBytes(const int32_t* id, const uint8_t* data, uint32_t bitCount, int priority, int reliability,
                          uint8_t orderingChannel, const PeerAddress& address, bool broadcast, bool timestamp,
                          NetworkObjectId objectId, BitStream* replyStream) = 0;
    virtual bool Rpc(const int32_t* id, const BitStream* parameters, int priority, int reliability,
                     uint8_t orderingChannel, const PeerAddress& address, bool broadcast, bool timestamp,
                     NetworkObjectId objectId, BitStream* replyStream) = 0;
    virtual void CloseConnection(const PeerAddress& address, bool sendNotice, uint8_t orderingChannel) = 0;
    virtual int GetIndexOfAddress(const PeerAddress& address) = 0;
    virtual PeerAddress GetAddressOfIndex(int index) = 0;
    virtual void BanAddress(const char* dottedAddress, uint32_t milliseconds) = 0;
    virtual void UnbanAddress(const char* dottedAddress) = 0;
    virtual void ClearBans() = 0;
    virtual bool IsBanned(const char* dottedAddress) = 0;
    virtual void PingConnected(const PeerAddress& address) = 0;
    virtual void PingHost(const char* host, uint16_t port, bool onlyIfAccepting) = 0;
    virtual int GetAveragePing(const PeerAddress& address) = 0;
    virtual int GetLastPing(const PeerAddress& address) = 0;
    virtual int GetLowestPing(const PeerAddress& address) = 0;
    virtual void SetPeriodicPing(bool on) = 0;
    virtual BitStream* GetStaticData(const PeerAddress& address) = 0;
    virtual void SetStaticData(const PeerAddress& address, const char* data, int length) = 0;
    virtual void SendStaticData(const PeerAddress& address) = 0;
    virtual void SetUnconnectedPongData(const char* data, int length) = 0;
    virtual PeerAddress GetOwnAddress() const = 0;
    virtual PeerAddress GetAddressSeenBy(const PeerAddress& address) = 0;
    virtual void SetTimeout(uint32_t milliseconds, const PeerAddress& address) = 0;
    virtual bool SetDatagramSizeLimit(int bytes) = 0;
    virtual int GetDatagramSizeLimit() const = 0;
    virtual int GetLocalAddressCount() = 0;
    virtual const char* GetLocalAddressText(unsigned index) = 0;
    virtual const char* AddressToText(uint32_t binaryAddress) = 0;
    virtual void TextToAddress(const char* dottedAddress, uint16_t port, PeerAddress* out) = 0;
    virtual void SetAllowAddressChange(bool allow) = 0;
    virtual void SendAdvertisement(const char* host, uint16_t port, const char* data, int length) = 0;
    virtual void SetSplitProgressInterval(int interval) = 0;
    virtual void SetUnreliableTimeout(int milliseconds) = 0;
    virtual void SetCountOutgoingBytes(bool on) = 0;
    virtual bool GetOutgoingByteCounts(uint32_t counts[256]) = 0;
    virtual void BuildHuffmanLayer(const uint32_t frequencies[256], bool input) = 0;
    virtual void DeleteHuffmanLayer(bool input) = 0;
    virtual float GetCompressionRatio() = 0;
    virtual float GetDecompressionRatio() = 0;
    virtual void AddMessageHandler(MessageHandler* handler) = 0;
    virtual void RemoveMessageHandler(MessageHandler* handler) = 0;
    virtual RakPeerInterface* Self() = 0;
    virtual void SetRouter(PeerRouter* router) = 0;
    virtual void RemoveRouter(PeerRouter* router) = 0;
    // Extra latency and its variance (ms) and a bandwidth (bits per second), handed
    // to every slot's reliability layer.
    virtual void SetLinkSimulation(uint16_t latencyMs, uint16_t varianceMs, double bandwidth) = 0;
    virtual bool IsLinkSimulationOn() const = 0;
    // A copy made under the peer's lock; valid until the next call.
    virtual const ReliabilityStatistics* GetStatistics(const PeerAddress& address) = 0;
    virtual RpcHandlerTable* GetRpcHandlerTable(const PeerAddress& address) = 0;
};
