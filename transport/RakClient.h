/*
 * Narrows a general peer down to a connection with one server: many calls that name an address in
 * the peer appear here without one, because the server is the only destination. The inherited part
 * brings the slot, the queues and their locks. The fields declared here hold what the client knows
 * beyond that slot: the password, a fixed table of participants, a distributed value with its
 * successor, and its own index. The participant table follows the messages taken by Receive, so it
 * is no fresher than the caller's last call to it.
 */
#pragma once
// The client facade: a peer with a single slot, the server's, plus a model of
// the server's other participants built from the transport messages that
// Receive consumes or annotates on the way to the game.

#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"
#include "transport/RakPeer.h"

// Both bases declare many of the same operations, and one override here answers a call made
// through either of them. The using declarations are needed because a function declared in this
// class hides the base functions of the same name, even those with other parameters. Without them
// the peer's versions that take an address could not be called on a RakClient.
class RakClient : public RakPeer, public RakClientInterface {
public:
    // Sizes the participants array, so the table never grows; changing it changes the size of each
    // client object.
    static constexpr int kMaxParticipants = 32;
    // After PACKET_SYNC_VALUES the next value takes over this long after its time.
    static constexpr uint32_t kSyncedValueSwitchMs = 9000;

    RakClient();
    ~RakClient() override;

    using RakPeer::Connect;
    using RakPeer::EnableSecureConnections;
    using RakPeer::GetAveragePing;
    using RakPeer::GetLastPing;
    using RakPeer::GetLowestPing;
    using RakPeer::GetStatistics;
    using RakPeer::PingHost;
    using RakPeer::Rpc;
    using RakPeer::RpcBytes;
    using RakPeer::Send;
    using RakPeer::SendBytes;
    using RakPeer::SendStaticData;
    using RakPeer::SetTimeout;

    // Operations of both interfaces.
    void Disconnect(uint32_t waitMs, uint8_t orderingChannel) override;
    // A returned packet belongs to the caller and goes back through ReleasePacket.
    Packet* Receive() override;
    void ReleasePacket(Packet* packet) override;
    void BuildHuffmanLayer(const uint32_t frequencies[256], bool input) override;
    void DeleteHuffmanLayer(bool input) override;
    void RegisterRpc(const int32_t* id, RpcFunction handler) override;
    void RegisterMemberRpc(const int32_t* id, RpcFunction handler) override;
    void UnregisterRpc(const int32_t* id) override;
    void SetCountOutgoingBytes(bool on) override;
    bool GetOutgoingByteCounts(uint32_t counts[256]) override;
    float GetCompressionRatio() override;
    float GetDecompressionRatio() override;
    void AddMessageHandler(MessageHandler* handler) override;
    void RemoveMessageHandler(MessageHandler* handler) override;
    PeerAddress GetOwnAddress() const override;
    const char* AddressToText(uint32_t binaryAddress) override;
    RakPeerInterface* Self() override;
    void SetRouter(PeerRouter* router) override;
    void RemoveRouter(PeerRouter* router) override;
    bool SetDatagramSizeLimit(int bytes) override;
    int GetDatagramSizeLimit() const override;
    void SetAllowAddressChange(bool allow) override;
    void SendAdvertisement(const char* host, uint16_t port, const char* data, int length) override;
    void SetLinkSimulation(uint16_t latencyMs, uint16_t varianceMs, double bandwidth) override;
    bool IsLinkSimulationOn() const override;

    // The client's own.
    bool Connect(const char* host, uint16_t serverPort, uint16_t clientPort, uint32_t unused,
                 int threadSleepMs) override;
    void EnableSecureConnections(const uint32_t* publicExponent, const uint8_t* modulus) override;
    void SetPassword(const char* text) override;
    bool HasPassword() const override;
    bool SendBytes(const char* data, int length, int priority, int reliability, uint8_t orderingChannel) override;
    bool Send(const BitStream* stream, int priority, int reliability, uint8_t orderingChannel) override;
    void PingServer() override;
    void PingHost(const char* host, uint16_t port, uint16_t clientPort, bool onlyIfAccepting) override;
    int GetAveragePing() override;
    int GetLastPing() override;
    int GetLowestPing() override;
    int GetParticipantPing(const PeerAddress& address) override;
    void StartPeriodicPing() override;
    void StopPeriodicPing() override;
    bool IsConnected() override;
    uint32_t GetSyncedValue() override;
    bool RpcBytes(const int32_t* id, const uint8_t* data, uint32_t bitCount, int priority, int reliability,
                  uint8_t orderingChannel, bool timestamp, NetworkObjectId objectId, BitStream* replyStream) override;
    bool Rpc(const int32_t* id, const BitStream* parameters, int priority, int reliability, uint8_t orderingChannel,
             bool timestamp, NetworkObjectId objectId, BitStream* replyStream) override;
    BitStream* GetServerStaticData() override;
    void SetServerStaticData(const char* data, int length) override;
    BitStream* GetParticipantStaticData(const PeerAddress& address) override;
    void SetParticipantStaticData(const PeerAddress& address, const char* data, int length) override;
    void SendStaticData() override;
    PeerAddress GetServerAddress() override;
    PeerAddress GetAddressSeenByServer() override;
    void SetTimeout(uint32_t milliseconds) override;
    const ReliabilityStatistics* GetStatistics() override;
    uint16_t GetOwnParticipantIndex() const override { return ownParticipantIndex; }

private:
    // A fresh entry has isActive false and UNASSIGNED_ADDRESS, so an unused entry cannot be told
    // from a real one by its ping of 0.
    struct Participant {
        PeerAddress address = UNASSIGNED_ADDRESS;
        int16_t ping = 0;
        BitStream staticData;
        bool isActive = false;
    };
    Participant* FindParticipant(const PeerAddress& address);
    Participant* FreeParticipant();
    void ReadParticipantPings(const Packet& packet);
    // Reads address, port and index after the id into the packet; false when
    // the index cannot be read.
    static bool ReadParticipantEvent(Packet& packet);

    BitStream password;
    Participant participants[kMaxParticipants];
    // These three belong together: the value in force, its successor, and the time from which the
    // successor counts. Changing one without the others would give a wrong value around the
    // switch.
    uint32_t syncedValue = 0;
    uint32_t nextSyncedValue = 0;
    uint32_t syncedValueSwitchTime = 0;
    // Reads 0 until it is assigned, so 0 alone does not prove that an index has been received.
    uint16_t ownParticipantIndex = 0;
};
