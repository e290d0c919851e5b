#pragma once
// What the net game holds: a client of exactly one server. Operations aimed at
// the server fail (false, -1, null or UNASSIGNED_ADDRESS) before the first
// connection attempt and after a disconnect. Everything runs on the game thread.

#include <cstdint>

#include "transport/RakPeerInterface.h"

struct ProtocolSettings;

class RakClientInterface {
public:
    virtual ~RakClientInterface() = default;

    // Starts the peer with one slot and asks the server for a connection; the
    // outcome arrives through Receive. The fourth value is not used.
    virtual bool Connect(const char* host, uint16_t serverPort, uint16_t clientPort, uint32_t unused,
                         int threadSleepMs) = 0;
    virtual void Disconnect(uint32_t waitMs, uint8_t orderingChannel) = 0;
    virtual void EnableSecureConnections(const uint32_t* publicExponent, const uint8_t* modulus) = 0;
    // Sent with its terminating zero; null or empty sends none.
    virtual void SetPassword(const char* text) = 0;
    virtual bool HasPassword() const = 0;
    virtual bool SendBytes(const char* data, int length, int priority, int reliability, uint8_t orderingChannel) = 0;
    virtual bool Send(const BitStream* stream, int priority, int reliability, uint8_t orderingChannel) = 0;
    // Calls are dispatched inside; returns the next other message, or null.
    virtual Packet* Receive() = 0;
    virtual void ReleasePacket(Packet* packet) = 0;
    virtual void PingServer() = 0;
    virtual void PingHost(const char* host, uint16_t port, uint16_t clientPort, bool onlyIfAccepting) = 0;
    virtual int GetAveragePing() = 0;
    virtual int GetLastPing() = 0;
    virtual int GetLowestPing() = 0;
    virtual int GetParticipantPing(const PeerAddress& address) = 0;
    virtual void StartPeriodicPing() = 0;
    virtual void StopPeriodicPing() = 0;
    virtual bool IsConnected() = 0;
    // The value the server last distributed, or its next one after the switch time.
    virtual uint32_t GetSyncedValue() = 0;
    virtual void BuildHuffmanLayer(const uint32_t frequencies[256], bool input) = 0;
    virtual void DeleteHuffmanLayer(bool input) = 0;
    virtual void RegisterRpc(const int32_t* id, RpcFunction handler) = 0;
    virtual void RegisterMemberRpc(const int32_t* id, RpcFunction handler) = 0;
    virtual void UnregisterRpc(const int32_t* id) = 0;
    virtual bool RpcBytes(const int32_t* id, const uint8_t* data, uint32_t bitCount, int priority, int reliability,
                          uint8_t orderingChannel, bool timestamp, NetworkObjectId objectId,
                          BitStream* replyStream) = 0;
    virtual bool Rpc(const int32_t* id, const BitStream* parameters, int priority, int reliability,
                     uint8_t orderingChannel, bool timestamp, NetworkObjectId objectId, BitStream* replyStream) = 0;
    virtual void SetCountOutgoingBytes(bool on) = 0;
    virtual bool GetOutgoingByteCounts(uint32_t counts[256]) = 0;
    virtual float GetCompressionRatio() = 0;
    virtual float GetDecompressionRatio() = 0;
    virtual void AddMessageHandler(MessageHandler* handler) = 0;
    virtual void RemoveMessageHandler(MessageHandler* handler) = 0;
    virtual BitStream* GetServerStaticData() = 0;
    virtual void SetServerStaticData(const char* data, int length) = 0;
    virtual BitStream* GetParticipantStaticData(const PeerAddress& address) = 0;
    virtual void SetParticipantStaticData(const PeerAddress& address, const char* data, int length) = 0;
    virtual void SendStaticData() = 0;
    virtual PeerAddress GetServerAddress() = 0;
    virtual PeerAddress GetAddressSeenByServer() = 0;
    virtual PeerAddress GetOwnAddress() const = 0;
    virtual const char* AddressToText(uint32_t binaryAddress) = 0;
    virtual RakPeerInterface* Self() = 0;
    virtual void SetRouter(PeerRouter* router) = 0;
    virtual void RemoveRouter(PeerRouter* router) = 0;
    virtual void SetTimeout(uint32_t milliseconds) = 0;
    virtual bool SetDatagramSizeLimit(int bytes) = 0;
    virtual int GetDatagramSizeLimit() const = 0;
    virtual void SetAllowAddressChange(bool allow) = 0;
    virtual void SendAdvertisement(const char* host, uint16_t port, const char* data, int length) = 0;
    virtual const ReliabilityStatistics* GetStatistics() = 0;
    virtual void SetLinkSimulation(uint16_t latencyMs, uint16_t varianceMs, double bandwidth) = 0;
    virtual bool IsLinkSimulationOn() const = 0;
    virtual uint16_t GetOwnParticipantIndex() const = 0;
};

// A new client; delete it through the interface. The protocol settings (cookie
// mask, framing checksum, the configured server key) are copied; a client made
// without them does not start until the peer is given some.
RakClientInterface* CreateRakClientInterface(const ProtocolSettings& settings);
RakClientInterface* CreateRakClientInterface();
