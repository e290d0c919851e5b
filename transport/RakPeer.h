#pragma once
// The transport's connection manager: one UDP socket, a fixed array of connection
// slots, the network thread ("NetworkThread") and the queues between it and the
// caller's thread. Both ends of a connection live here: the client's handshake and
// the answering side that the test server uses.
//
// Threads: public operations run on the caller's thread. The network thread runs
// UpdateCycle, which takes slotMutex for a whole pass; caller operations that read
// slots take it briefly, so nothing the thread writes is read unlocked. The queues
// (buffered commands, requested connections, received messages, the unconnected
// pong data, bans) each have their own lock, never held while taking slotMutex.
//
// Source files: RakPeer.cpp (caller's operations), RakPeerUpdate.cpp (the update
// cycle and the datagram path), RakPeerConnection.cpp (handshake, connection
// states and the secured-connection key exchange).

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "transport/BitStream.h"
#include "transport/MessageHandler.h"
#include "transport/ProtocolSettings.h"
#include "transport/RakPeerInterface.h"
#include "transport/ReliabilityLayer.h"
#include "transport/SecureKeyExchange.h"

class HuffmanTree;
class WireMixer;
struct SkelThread;

class RakPeer : public RakPeerInterface, public DatagramReceiver {
public:
    // Connection states of a slot.
    enum ConnectMode {
        kNoAction = 0,
        kDisconnectAsap = 1,           // close once nothing waits; the game hears PACKET_DISCONNECTED
        kDisconnectAsapSilently = 2,   // the same, silently (after a refusal or a key mismatch)
        kDisconnectOnNoAck = 3,        // close once no acknowledgement is owed
        kRequestedConnection = 4,      // this peer sent its connection request
        kHandlingConnectionRequest = 5,  // answering: accepted, secure exchange under way
        kUnverifiedSender = 6,         // answering: slot opened, request not yet seen
        kSetEncryptionOnNextDatagram = 7,  // answering: accepted with a key
        kConnected = 8,
    };
    static constexpr int kPingHistory = 5;
    static constexpr uint32_t kConnectionAttempts = 6;
    static constexpr uint32_t kAttemptIntervalMs = 1000;
    static constexpr uint32_t kHandshakeTimeoutMs = 10000;
    static constexpr uint32_t kKeepaliveMs = 5000;
    static constexpr uint32_t kPingIntervalMs = 5000;
    static constexpr uint32_t kHandshakeSecretLifeMs = 5000;

    RakPeer();
    ~RakPeer() override;
    RakPeer(const RakPeer&) = delete;
    RakPeer& operator=(const RakPeer&) = delete;

    // The protocol's constants (cookie mask, framing checksum, the configured
    // server key). Required before Start: without them the peer does not start.
    void SetProtocolSettings(const ProtocolSettings& settings);
    // Where raw and connection datagrams go (stopped peers only). Unset, the
    // client's path: SocketLayer::SendTo with its scrambling.
    void SetDatagramSender(DatagramSender* sender);
    // Stopped peers only. Off, Start runs no network thread: the owner calls
    // UpdateCycle itself, from the thread that makes the other calls (tests drive
    // a peer on a virtual clock this way).
    void SetNetworkThreadEnabled(bool enabled);
    // Stopped peers only, for fuzzing and tests that feed datagrams directly: Start
    // binds no socket (and asks the system for no local address: the peer is
    // 127.0.0.1), UpdateCycle reads none, and what the peer sends goes only to
    // its datagram sender. Needs a datagram sender and no network thread.
    void SetSocketless(bool on);
    // The value the answering side puts in bytes 9-12 of its acceptance.
    void SetAcceptanceValue(uint32_t value) { acceptanceValue.store(value); }

    // One pass of the network thread. False once the peer stops.
    bool UpdateCycle();

    // RakPeerInterface.
    bool Start(uint16_t maxConnections, uint16_t localPort, int threadSleepMs, const char* forceHostAddress) override;
    void EnableSecureConnections(const uint32_t* publicExponent, const uint8_t* modulus, const uint8_t* primeP,
                                 const uint8_t* primeQ) override;
    void DisableSecureConnections() override;
    void SetIncomingLimit(uint16_t limit) override;
    uint16_t GetIncomingLimit() const override;
    void SetIncomingPassword(const char* bytes, int length) override;
    void GetIncomingPassword(char* buffer, int* length) override;
    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength) override;
    void Disconnect(uint32_t waitMs, uint8_t orderingChannel) override;
    bool IsActive() const override;
    bool GetConnectionList(PeerAddress* addresses, uint16_t* count) override;
    bool SendBytes(const char* data, int length, int priority, int reliability, uint8_t orderingChannel,
                   const PeerAddress& address, bool broadcast) override;
    bool Send(const BitStream* stream, int priority, int reliability, uint8_t orderingChannel,
              const PeerAddress& address, bool broadcast) override;
    Packet* Receive() override;
    void ReleasePacket(Packet* packet) override;
    uint16_t GetConnectionCapacity() const override;
    void RegisterRpc(const int32_t* id, RpcFunction handler) override;
    void RegisterMemberRpc(const int32_t* id, RpcFunction handler) override;
    void UnregisterRpc(const int32_t* id) override;
    bool RpcBytes(const int32_t* id, const uint8_t* data, uint32_t bitCount, int priority, int reliability,
                  uint8_t orderingChannel, const PeerAddress& address, bool broadcast, bool timestamp,
                  NetworkObjectId objectId, BitStream* replyStream) override;
    bool Rpc(const int32_t* id, const BitStream* parameters, int priority, int reliability, uint8_t orderingChannel,
             const PeerAddress& address, bool broadcast, bool timestamp, NetworkObjectId objectId,
             BitStream* replyStream) override;
    void CloseConnection(const PeerAddress& address, bool sendNotice, uint8_t orderingChannel) override;
    int GetIndexOfAddress(const PeerAddress& address) override;
    PeerAddress GetAddressOfIndex(int index) override;
    void BanAddress(const char* dottedAddress, uint32_t milliseconds) override;
    void UnbanAddress(const char* dottedAddress) override;
    void ClearBans() override;
    bool IsBanned(const char* dottedAddress) override;
    // The bans the peer makes itself (an oversized datagram, anything but a
    // request from an unverified sender) are of one sender: its address and port.
    // Another process on the same host, or behind the same router, is not cut off.
    void BanSender(const PeerAddress& sender, uint32_t milliseconds, const char* reason);
    bool IsSenderBanned(const PeerAddress& sender);
    void PingConnected(const PeerAddress& address) override;
    void PingHost(const char* host, uint16_t port, bool onlyIfAccepting) override;
    int GetAveragePing(const PeerAddress& address) override;
    int GetLastPing(const PeerAddress& address) override;
    int GetLowestPing(const PeerAddress& address) override;
    void SetPeriodicPing(bool on) override;
    BitStream* GetStaticData(const PeerAddress& address) override;
    void SetStaticData(const PeerAddress& address, const char* data, int length) override;
    void SendStaticData(const PeerAddress& address) override;
    void SetUnconnectedPongData(const char* data, int length) override;
    PeerAddress GetOwnAddress() const override;
    PeerAddress GetAddressSeenBy(const PeerAddress& address) override;
    void SetTimeout(uint32_t milliseconds, const PeerAddress& address) override;
    bool SetDatagramSizeLimit(int bytes) override;
    int GetDatagramSizeLimit() const override;
    int GetLocalAddressCount() override;
    const char* GetLocalAddressText(unsigned index) override;
    const char* AddressToText(uint32_t binaryAddress) override;
    void TextToAddress(const char* dottedAddress, uint16_t port, PeerAddress* out) override;
    void SetAllowAddressChange(bool allow) override;
    void SendAdvertisement(const char* host, uint16_t port, const char* data, int length) override;
    void SetSplitProgressInterval(int interval) override;
    void SetUnreliableTimeout(int milliseconds) override;
    void SetCountOutgoingBytes(bool on) override;
    bool GetOutgoingByteCounts(uint32_t counts[256]) override;
    void BuildHuffmanLayer(const uint32_t frequencies[256], bool input) override;
    void DeleteHuffmanLayer(bool input) override;
    float GetCompressionRatio() override;
    float GetDecompressionRatio() override;
    void AddMessageHandler(MessageHandler* handler) override;
    void RemoveMessageHandler(MessageHandler* handler) override;
    RakPeerInterface* Self() override { return this; }
    void SetRouter(PeerRouter* router) override;
    void RemoveRouter(PeerRouter* router) override;
    void SetLinkSimulation(uint16_t latencyMs, uint16_t varianceMs, double bandwidth) override;
    bool IsLinkSimulationOn() const override;
    const ReliabilityStatistics* GetStatistics(const PeerAddress& address) override;
    RpcHandlerTable* GetRpcHandlerTable(const PeerAddress& address) override;

    // Received datagrams (SocketLayer::ReceiveFrom, network thread). The bytes may
    // be decrypted in place.
    void HandleIncomingDatagram(uint32_t binaryAddress, uint16_t port, uint8_t* bytes, int length) override;

    // The clock difference to apply to a sender's timestamps: that of the lowest
    // ping in its history; 0 without one.
    uint32_t GetBestClockDifference(const PeerAddress& address);

protected:
    // SocketLayer::LookUpHost, with a host that does not resolve logged (by `who`)
    // and refused: never dialled at a stand-in address.
    static bool LookUpHostOrLog(const char* host, const char* who, HostLookup* lookup);
    // Whether slots exist (between Start and Disconnect), and the address slot 0
    // holds or last held; UNASSIGNED_ADDRESS without slots.
    bool HasSlots();
    PeerAddress FirstSlotAddress();

    struct PingAndClockDifference {
        uint16_t pingTime = 0xFFFF;  // ms; 0xFFFF while empty
        uint32_t clockDifference = 0;
    };
    struct RemoteSystem {
        bool isActive = false;
        PeerAddress address = UNASSIGNED_ADDRESS;
        PeerAddress addressSeenByPeer = UNASSIGNED_ADDRESS;  // how the remote peer sees this one
        ReliabilityLayer reliabilityLayer;
        PingAndClockDifference pingHistory[kPingHistory];
        int pingHistoryIndex = 0;
        uint16_t lowestPing = 0xFFFF;
        uint32_t nextPingTime = 0;      // ms
        uint32_t lastReliableSend = 0;  // ms
        uint32_t connectionTime = 0;    // ms
        bool weInitiatedConnection = false;
        BitStream staticData;
        RpcHandlerTable rpcHandlers;
        int connectMode = kNoAction;
        bool hasConnectionKey = false;
        uint8_t connectionKey[16] = {};
    };

    // Network thread, under slotMutex.
    RemoteSystem* AssignSlot(const PeerAddress& address, int connectMode);
    int IndexOfAddress(const PeerAddress& address) const;
    RemoteSystem* SlotOf(const PeerAddress& address);
    int SortedIndexOf(const PeerAddress& address) const;
    // Raw datagram, shown to the message handlers, through the datagram sender.
    void SendRawDatagram(const uint8_t* bytes, int length, const PeerAddress& address);
    bool SendImmediate(uint8_t* data, int bitCount, int priority, int reliability, uint8_t orderingChannel,
                       const PeerAddress& address, bool broadcast, bool mayTakeData, int64_t nowUs);
    // SendImmediate of a copy of bytes.
    void SendImmediateCopy(const uint8_t* bytes, int length, int priority, int reliability,
                           const PeerAddress& address, int64_t nowUs);
    void PushToGame(Packet* packet);
    void PushNotice(uint8_t id, const PeerAddress& address, uint16_t participantIndex);
    void CloseConnectionInternal(const PeerAddress& address, bool sendNotice, bool immediate, uint8_t channel);
    void NotifyAndCloseConnection(const PeerAddress& address, bool immediate, uint8_t channel);
    void SendConnectedPing(const PeerAddress& address, bool immediate);
    void SendStaticDataTo(const PeerAddress& address, bool immediate);
    bool AcceptsMoreConnections() const;
    void HandleConnectionRequest(RemoteSystem& slot, const uint8_t* bytes, int length);
    void SendConnectionAccepted(RemoteSystem& slot, const uint8_t* key);
    MessageHandlerList Handlers() const { return MessageHandlerList(handlers.data(), handlers.size()); }

    const ProtocolSettings& Settings() const { return settings; }
    int Socket() const { return socket; }
    uint16_t OwnPort() const { return ownAddress.port; }
    std::recursive_mutex& SlotMutex() { return slotMutex; }

private:
    struct BufferedCommand {
        int bitCount = 0;
        int priority = 0;
        int reliability = 0;
        uint8_t orderingChannel = 0;
        PeerAddress address = UNASSIGNED_ADDRESS;
        bool broadcast = false;
        int connectMode = kNoAction;  // set on the target once queued
        uint8_t* data = nullptr;      // new[]
        bool close = false;           // close without notice instead of sending
    };
    struct RequestedConnection {
        PeerAddress address;
        uint32_t nextAttemptTime;  // ms
        uint32_t attempts;
        std::vector<uint8_t> password;
    };
    struct Ban {
        char text[16];
        uint32_t expiry;  // ms; 0 = never
    };
    struct SenderBan {
        PeerAddress sender;
        uint32_t expiry;  // ms
    };

    static void NetworkThreadBody(void* peer);
    void TearDown();
    void QueueCommand(BufferedCommand command);
    void DropBufferedCommands();
    RemoteSystem* FindForStatistics(const PeerAddress& address);

    // Network thread (RakPeerUpdate.cpp, RakPeerConnection.cpp).
    void ProcessBufferedCommands(int64_t nowUs);
    void ProcessOpenRequests(uint32_t nowMs);
    void UpdateSlot(int index, int64_t nowUs);
    void CloseSlotWithNotice(int index);
    void HandleDeliveredMessage(int index, uint8_t* data, int bitCount, int64_t nowUs);
    void HandleOpenReply(const PeerAddress& sender);
    void HandleRawRefusal(const PeerAddress& sender, uint8_t id);
    void HandleOpenRequest(const PeerAddress& sender);
    void AnswerCookie(const uint8_t* cookie, const PeerAddress& sender);
    void HandleUnconnectedDatagram(const PeerAddress& sender, const uint8_t* bytes, int length);
    void HandleConnectionAccepted(RemoteSystem& slot, const uint8_t* message, int64_t nowUs);
    void HandleNewConnection(RemoteSystem& slot, const uint8_t* message, int64_t nowUs);
    void HandlePong(RemoteSystem& slot, const uint8_t* message);
    void HandleSecureResponse(RemoteSystem& slot, const uint8_t* message, int64_t nowUs);
    void SendSecureResponse(const PeerAddress& address, int64_t nowUs);
    void HandleSecureConfirmation(RemoteSystem& slot, const uint8_t* message);
    void HashAddressWithSecret(const PeerAddress& address, const uint32_t secret[5], uint8_t hash[20]) const;
    void RenewHandshakeSecret(uint32_t nowMs);

    // Settings and seams.
    ProtocolSettings settings;
    bool hasSettings = false;
    std::unique_ptr<WireMixer> wireMixer;
    DatagramSender* datagramSender = nullptr;
    bool networkThreadEnabled = true;
    bool socketless = false;
    std::atomic<uint32_t> acceptanceValue{0};

    std::atomic<bool> stopped{true};
    std::atomic<bool> threadRunning{false};
    std::atomic<bool> periodicPing{false};
    std::atomic<bool> allowAddressChange{false};
    uint16_t maximumConnections = 0;
    std::atomic<uint16_t> maximumIncomingConnections{0};
    BitStream ownStaticData;
    BitStream unconnectedPongData;
    PeerAddress ownAddress = UNASSIGNED_ADDRESS;
    char incomingPassword[256] = {};
    uint8_t incomingPasswordLength = 0;
    int socket = -1;

    std::unique_ptr<RemoteSystem[]> remoteSystems;
    uint16_t slotCount = 0;
    std::vector<std::pair<PeerAddress, int>> sortedAddresses;  // connected slots by address

    std::recursive_mutex slotMutex;
    std::mutex commandMutex;
    std::mutex requestMutex;
    std::mutex packetMutex;
    std::mutex banMutex;
    std::mutex pongMutex;
    std::mutex replyMutex;

    SkelThread* networkThread = nullptr;
    int threadSleepMs = 0;

    std::vector<Ban> bans;
    std::vector<SenderBan> senderBans;  // under banMutex
    std::vector<MessageHandler*> handlers;
    std::deque<RequestedConnection> requestedConnections;
    std::deque<BufferedCommand> bufferedCommands;

    uint32_t outgoingByteCounts[256] = {};
    bool countOutgoingBytes = false;
    std::unique_ptr<HuffmanTree> inputTree;
    std::unique_ptr<HuffmanTree> outputTree;
    uint32_t bytesSentBeforeCoding = 0;
    uint32_t bytesSentAfterCoding = 0;
    uint32_t bytesReceivedBeforeDecoding = 0;
    uint32_t bytesReceivedAfterDecoding = 0;

    RpcHandlerTable rpcHandlers;
    int datagramSizeLimit = 1500;

    // A call waiting for its reply (RpcBytes with a reply stream).
    BitStream* replyStream = nullptr;
    PeerAddress replyAddress = UNASSIGNED_ADDRESS;
    bool replyBroadcast = false;
    bool replyWaiting = false;

    std::atomic<PeerRouter*> router{nullptr};
    double simulatedBandwidth = 0;
    uint16_t simulatedLatency = 0;
    uint16_t simulatedVariance = 0;

    // Secured connections.
    bool secureConnections = false;
    bool hasGivenPublicKey = false;
    RsaPublicKey givenPublicKey;
    RsaKeyPair keyPair;
    uint32_t handshakeSecret[5] = {};
    uint32_t previousHandshakeSecret[5] = {};
    uint32_t secretRenewalTime = 0;
    std::mt19937 secureRandom;

    int splitProgressInterval = 0;
    int unreliableTimeoutMs = 0;

    std::deque<Packet*> receivedPackets;
    ReliabilityStatistics statisticsCopy;
};
