#pragma once
// One connection's reliability layer: numbers messages, packs them into
// datagrams, acknowledges, resends, splits and reassembles, orders or sequences,
// filters duplicates, paces its output by measured loss and declares the
// connection dead when acknowledgements stop. Everything but the setters runs on
// the network thread. Times are microseconds unless marked ms.
//
// Peer input is bounded by the receive limits below (docs/transport.md): a
// message that would exceed one is refused - not acknowledged, so an honest
// sender simply resends it later.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "transport/BitStream.h"
#include "transport/MessageHandler.h"
#include "transport/SocketLayer.h"
#include "transport/TransportRandom.h"

// One message, or one part of a split message, while the layer holds it.
struct MessageRecord {
    uint16_t messageNumber = 0;
    uint32_t datagramStamp = 0;  // datagram counter when last put into a datagram
    int32_t priority = 0;
    int32_t reliability = 0;
    uint8_t orderingChannel = 0;  // 255: a received split part neither ordered nor sequenced
    uint16_t orderingIndex = 0;
    uint16_t splitId = 0;
    uint32_t splitIndex = 0;
    uint32_t splitCount = 0;  // 0 = not split
    int64_t creationTime = 0;
    int64_t nextActionTime = 0;  // due for resending; 0 once acknowledged
    uint32_t dataBits = 0;
    uint8_t* data = nullptr;  // new[]; owned by the record
    int32_t period = -1;      // pacing period when last sent
};


// Whole-datagram encryption, supplied by the secure-connection layer.
class DatagramCipher {
public:
    virtual ~DatagramCipher() = default;
    // False when the cipher could not be set up; it is then off.
    virtual bool SetKey(const uint8_t key[16]) = 0;
    virtual void Clear() = 0;
    // In place; the buffer has room for length + kMaxGrowth bytes.
    virtual bool Encrypt(uint8_t* buffer, int length, int* outLength) = 0;
    // In place; false when the datagram fails its checks.
    virtual bool Decrypt(uint8_t* buffer, int length, int* outLength) = 0;
    static constexpr int kMaxGrowth = 21;
};

// Where finished datagrams go. Without one set, SocketLayer::SendTo (the client's
// scrambled path); an answering side that speaks plain datagrams sets its own.
class DatagramSender {
public:
    virtual ~DatagramSender() = default;
    virtual void SendDatagram(int socket, const uint8_t* bytes, int length, const PeerAddress& address) = 0;
    // Bytes this path adds to every datagram on its way out (the client's path
    // adds the scrambler's and the wire mixer's; a plain one none).
    virtual int AddedBytes() const { return 0; }
};

struct ReliabilityStatistics {
    uint32_t queuedMessages[4] = {};  // filled on request
    uint32_t messagesSent[4] = {};
    uint32_t dataBitsSent[4] = {};
    uint32_t totalBitsSent[4] = {};
    uint32_t acknowledgementsQueued = 0;
    uint32_t acknowledgementRangesPending = 0;  // filled on request
    uint32_t acknowledgementBitsSent = 0;
    uint32_t resends = 0;
    uint32_t resentMessages = 0;
    uint32_t resentDataBits = 0;
    uint32_t resentTotalBits = 0;
    uint32_t messagesAwaitingAcknowledgement = 0;  // filled on request
    uint32_t unsplitMessages = 0;
    uint32_t splitMessages = 0;
    uint32_t totalParts = 0;
    uint32_t datagramsSent = 0;
    uint32_t encryptionBitsSent = 0;
    uint32_t totalDatagramBitsSent = 0;
    uint32_t sequencedDropped = 0;
    uint32_t sequencedDelivered = 0;
    uint32_t orderedHeldBack = 0;
    uint32_t orderedDeliveredInOrder = 0;
    uint32_t datagramsReceived = 0;
    uint32_t badDatagrams = 0;
    uint32_t bitsReceived = 0;
    uint32_t badBits = 0;
    uint32_t duplicateAcknowledgements = 0;
    uint32_t messagesReceived = 0;
    uint32_t duplicateMessages = 0;
    uint32_t refusedMessages = 0;        // malformed, or over a receive limit
    uint32_t partsWaitingForReassembly = 0;  // filled on request
    uint32_t outputQueueSize = 0;            // filled on request
    double sendRate = 0;                     // bits per second, filled on request
    uint32_t connectionStartTime = 0;        // ms
};

// The loss-driven send rate of one connection (bits per second and bits).
struct PacingState {
    double sendRate = 28800;   // R
    double lowerRate = 28800;  // B
    double probeRate = 0;      // W; 0 = no probe
    uint32_t losses = 0;           // L: resends of records sent in this period
    uint32_t acknowledgements = 0; // A: acknowledgements of records sent in this period
    uint32_t lossFreeEvaluations = 0;  // Z
    int64_t windowStart = 0;       // WS, microseconds
    int64_t evaluationTime = 0;    // ET, microseconds
    int32_t periodId = 0;

    // One step after the datagrams of an update: opens a period on entering the
    // limited state, else evaluates the finished window once ET has come.
    void Step(bool isLimited, bool wasLimited, int64_t now, uint32_t roundTripMs);
    // The period after the given one; -1 (never sent in a period) is skipped.
    static int32_t NextPeriodId(int32_t period);
};

class ReliabilityLayer {
    // Test tooling only (tools/netsim): a fixed send rate in place of the pacing.
    friend class PacingOverride;

public:
    enum {
        kUnreliable = 6,
        kUnreliableSequenced = 7,
        kReliable = 8,
        kReliableOrdered = 9,
        kReliableSequenced = 10,
    };
    static constexpr int kOrderingChannels = 32;
    static constexpr int kMaxMessageBits = 4600;
    // Datagrams are built for at most this size limit whatever the peer's is:
    // receivers read 576 bytes of a datagram (SocketLayer::kReceiveBufferBytes).
    static constexpr int kMaxDatagramSizeLimit = SocketLayer::kReceiveBufferBytes;
    // Receive limits for one connection (docs/transport.md).
    static constexpr uint32_t kMaxSplitCount = 4096;           // parts of one message
    static constexpr size_t kMaxSplitChannels = 128;           // split messages reassembled at once
    static constexpr uint64_t kMaxSplitBytes = 8 * 1024 * 1024;  // bytes held in all of them
    static constexpr uint32_t kMaxHeldBackOrdered = 8192;      // early ordered messages waiting
    static constexpr size_t kMaxOutputQueue = 16384;           // delivered messages not yet taken
    // A message of any kind goes out only while its number is less than this far
    // ahead of the oldest unacknowledged one: the receiver judges numbers against
    // the newest it has seen, so a resend must never lie half the number space
    // behind it.
    static constexpr uint16_t kMaxReliableNumbersInFlight = 0x7F00;
    // Slots of the receive window; older holes are given up early (and their late
    // arrival still taken once).
    static constexpr uint32_t kMaxReceiveWindow = 0x7FFF;
    // First byte of the split progress message.
    static constexpr uint8_t kSplitProgressMessageId = 42;

    ReliabilityLayer();
    ~ReliabilityLayer();
    ReliabilityLayer(const ReliabilityLayer&) = delete;
    ReliabilityLayer& operator=(const ReliabilityLayer&) = delete;

    void Reset(bool reinitialise);
    // Null turns encryption off. A key that cannot be set leaves the connection
    // unable to send or take datagrams (never plain ones) until the next reset.
    void SetEncryptionKey(const uint8_t* key);
    void SetDatagramCipher(std::unique_ptr<DatagramCipher> cipher);
    void SetDatagramSender(DatagramSender* sender);

    void SetTimeout(uint32_t ms);
    uint32_t GetTimeout() const;
    void SetSplitProgressInterval(uint32_t interval);
    void SetUnreliableTimeout(uint32_t ms);
    void SetLinkSimulation(double bitsPerSecond, uint32_t latencyMs, uint32_t varianceMs);
    void SetPing(uint32_t pingMs);

    // Queues one message; false only for a bit count of 0. With copy false the
    // layer takes the caller's new[] array.
    bool Send(uint8_t* data, int bitCount, int priority, int reliability, int orderingChannel, bool copy,
              int datagramSizeLimit, int64_t now);
    void Update(int socket, const PeerAddress& address, int datagramSizeLimit, int64_t now,
                MessageHandlerList handlers);
    // False for a datagram to be treated as foreign (failed decryption or a
    // malformed acknowledgement block). The bytes may be decrypted in place.
    bool HandleDatagram(uint8_t* bytes, int length, const PeerAddress& address, MessageHandlerList handlers);
    bool HandleDatagram(uint8_t* bytes, int length, const PeerAddress& address, MessageHandlerList handlers,
                        int64_t now);
    // Next delivered message (a new[] array the caller frees) and its bit count;
    // 0 when none.
    int Receive(uint8_t** data);

    bool IsDataWaiting() const;
    bool AreAcksWaiting() const;
    bool IsDeadConnection() const { return deadConnection; }
    const ReliabilityStatistics& GetStatistics();

    const PacingState& GetPacing() const { return pacing; }
    int64_t GetResendDelay() const { return resendDelay; }
    uint32_t GetRoundTripEstimate() const { return roundTripEstimate; }

private:
    struct AckRange {
        uint16_t minimum;
        uint16_t maximum;
    };
    struct SplitChannel {
        uint16_t splitId = 0;
        uint32_t splitCount = 0;
        int64_t lastPartTime = 0;
        uint64_t bytes = 0;
        std::vector<MessageRecord*> parts;  // sorted by split index
    };
    struct DelayedDatagram {
        int64_t sendTime;
        std::vector<uint8_t> bytes;
        int bits;
    };
    enum class Admission { Accept, Refuse, Malformed };

    void ResetVariables();
    void FreeAll();
    MessageRecord* TakeRecord();
    void ReleaseRecord(MessageRecord* record);  // frees its data too
    void UpdateResendDelay();

    // Send path.
    void SplitMessage(MessageRecord* record, int sizeLimit);
    int BuildDatagram(int sizeLimit, int64_t now, const PeerAddress& address, MessageHandlerList handlers,
                      bool* reliableDataSent);
    void WriteMessage(const MessageRecord& record);
    void WriteAckRanges(int maximumBits);
    void SendBitStream(int socket, const PeerAddress& address, const uint8_t* bytes, int bits);
    bool ReliableNumberFits(uint16_t number) const;
    // Bytes of one datagram as built, before encryption: what leaves must fit a
    // receiver's buffer, and the 28 header bytes stay below the size limit.
    int DatagramRoom(int sizeLimit) const;

    // Receive path.
    bool ReadAckRanges(BitStream& stream, int64_t now);
    MessageRecord* ReadMessage(BitStream& stream, int64_t now);
    Admission Admit(const MessageRecord& record);
    bool IsDuplicateAndMark(uint16_t number, int64_t now);
    void InsertAck(uint16_t number);
    void ExpireSplitChannels(int64_t now);
    // Returns the whole message once the part completes it, else null.
    MessageRecord* InsertSplitPart(MessageRecord* part, int64_t now);
    MessageRecord* BuildFromSplitParts(SplitChannel& channel, int64_t now);
    void AddToOrderingList(MessageRecord* record);
    void DeliverOrdered(MessageRecord* record);

    std::vector<MessageRecord*> pool;
    std::deque<MessageRecord*> sendQueues[4];
    std::deque<MessageRecord*> resendQueue;
    std::map<uint16_t, MessageRecord*> unacknowledged;
    std::deque<MessageRecord*> outputQueue;
    std::vector<std::unordered_multimap<uint16_t, MessageRecord*>> orderingLists;
    uint32_t heldBackCount = 0;
    std::vector<SplitChannel> splitChannels;  // sorted by split id
    uint64_t splitBytes = 0;
    std::vector<AckRange> ackList;
    std::vector<DelayedDatagram> delayedSends;

    uint16_t nextMessageNumber = 0;
    uint16_t nextSplitId = 0;
    uint32_t datagramsBuilt = 0;
    uint32_t datagramsHandled = 0;

    uint16_t orderedWriteIndex[kOrderingChannels] = {};
    uint16_t sequencedWriteIndex[kOrderingChannels] = {};
    uint16_t orderedReadIndex[kOrderingChannels] = {};
    uint16_t sequencedReadIndex[kOrderingChannels] = {};

    // Receive window: slot i stands for number windowBase + i; 0 = received, else
    // the time after which the hole is given up. givenUp marks numbers whose hole
    // was given up, so that a late resend is still taken (once).
    uint16_t windowBase = 0;
    std::deque<int64_t> window;
    bool windowResetPending = true;
    std::vector<bool> givenUp;

    int64_t lastUpdateTime = 0;
    int64_t nextAckTime = 0;
    int64_t lastAckTime = 0;
    int64_t resendDelay = 0;
    uint32_t roundTripEstimate = 0;  // ms
    std::atomic<uint32_t> timeoutMs{10000};
    std::atomic<int64_t> unreliableTimeout{0};
    std::atomic<uint32_t> splitProgressInterval{0};

    PacingState pacing;
    double fixedSendRate = 0;  // bits per second; 0 = paced (set by test tooling only)
    double tokens = 0;
    bool limited = false;

    bool deadConnection = false;
    bool loggedRefusal = false;

    double simulatedBandwidth = 0;
    uint32_t simulatedLatency = 0;
    uint32_t simulatedVariance = 0;
    TransportRandom random;

    std::unique_ptr<DatagramCipher> cipher;
    bool encryptionOn = false;
    bool encryptionFailed = false;  // a key was wanted and could not be set
    bool loggedSendRefusal = false;
    DatagramSender* sender = nullptr;

    BitStream datagram{1500};
    ReliabilityStatistics statistics;
};
