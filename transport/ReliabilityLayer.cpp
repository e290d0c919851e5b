// ReliabilityLayer: state, send path and datagram building.
//   1. construction, reset and the record pool
//   2. setters and queries
//   3. Send and SplitMessage
//   4. BuildDatagram, WriteMessage, WriteAckRanges
//   5. SendBitStream
// The receive path is in ReliabilityLayerReceive.cpp, Update and pacing in
// ReliabilityLayerUpdate.cpp.

#include "transport/ReliabilityLayer.h"

#include <algorithm>
#include <cstring>

#include "src/core/DebugLog.h"
#include "transport/KitClock.h"

namespace {

// These kinds carry a channel and an ordering index in their header. WriteMessage, HeaderEstimate
// and the room computed in Send all depend on this one answer.
bool HasOrderingFields(int reliability) {
    return reliability == ReliabilityLayer::kUnreliableSequenced || reliability == ReliabilityLayer::kReliableOrdered ||
           reliability == ReliabilityLayer::kReliableSequenced;
}

// Works as a range test, so the reliable kinds must stay next to each other in the enumeration.
bool IsReliable(int reliability) {
    return reliability >= ReliabilityLayer::kReliable && reliability <= ReliabilityLayer::kReliableSequenced;
}

// Upper bound of a message's header bits, checked before it is written.
int HeaderEstimate(const MessageRecord& record) {
    // The ordering fields make the difference of 21 bits: 5 for the channel and 16 for the index.
    // The split fields add 80, for a 16-bit id and two 32-bit numbers. The final 16 leave room for
    // aligning the data to a byte.
    int bits = HasOrderingFields(record.reliability) ? 58 : 37;
    if (record.splitCount > 0) bits += 80;
    return bits + 16;
}

// Only the upper end is bounded. It must not exceed the constant that sizes the buffer in
// SendBitStream; a limit that is too small shows up in Send as a part room of zero or less.
int ClampSizeLimit(int limit) {
    return limit > ReliabilityLayer::kMaxDatagramSizeLimit ? static_cast<int>(ReliabilityLayer::kMaxDatagramSizeLimit)
                                                           : limit;
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. Construction, reset and the record pool

ReliabilityLayer::ReliabilityLayer() : random(static_cast<uint64_t>(KitMicroseconds()) ^ 0x9E3779B97F4A7C15ull) {
    // Starts with a stock of 64 records; TakeRecord allocates more once they are used up.
    pool.reserve(64);
    for (int i = 0; i < 64; ++i) pool.push_back(new MessageRecord);
    ResetVariables();
}

// FreeAll has to come first: it moves the queued records into the pool, and deleting the pool then
// covers them too.
ReliabilityLayer::~ReliabilityLayer() {
    FreeAll();
    for (MessageRecord* record : pool) delete record;
}

// Without reinitialise only the queues are emptied. The cipher, its key state, the sender and the
// timeout outlast both forms.
void ReliabilityLayer::Reset(bool reinitialise) {
    FreeAll();
    if (reinitialise) ResetVariables();
}

void ReliabilityLayer::ResetVariables() {
    const int64_t now = KitMicroseconds();
    statistics = ReliabilityStatistics{};
    statistics.connectionStartTime = KitMilliseconds();
    std::fill(std::begin(orderedWriteIndex), std::end(orderedWriteIndex), 0);
    std::fill(std::begin(sequencedWriteIndex), std::end(sequencedWriteIndex), 0);
    std::fill(std::begin(orderedReadIndex), std::end(orderedReadIndex), 0);
    std::fill(std::begin(sequencedReadIndex), std::end(sequencedReadIndex), 0);
    nextSplitId = 0;
    nextMessageNumber = 0;
    tokens = 0;
    lastUpdateTime = now;
    // Must come before the window times below, which it would otherwise wipe out.
    pacing = PacingState{};
    deadConnection = false;
    lastAckTime = 0;
    // The first measurement window uses the estimate from before this reset.
    pacing.windowStart = now + static_cast<int64_t>(roundTripEstimate) * 2000 + 500000;
    // With an estimate of 500 ms the window opens two round trips plus half a second from now, at
    // 1.5 s, and is evaluated at 1.75 s.
    pacing.evaluationTime = now + static_cast<int64_t>(roundTripEstimate) * 2000 + 750000;
    limited = false;
    nextAckTime = 0;
    windowBase = 0;
    windowResetPending = true;
    datagramsBuilt = 0;
    datagramsHandled = 0;
    loggedRefusal = false;
    loggedSendRefusal = false;

    // The simulated delay counts in both directions and sets a floor: 50 ms latency with 10 ms
    // variance makes at least 120 ms.
    const uint32_t linkRoundTrip = 2 * (simulatedLatency + simulatedVariance);
    roundTripEstimate = std::max<uint32_t>(timeoutMs.load(std::memory_order_relaxed) < 1000 ? 500 : 1000, linkRoundTrip);
    // Must follow the new estimate, from which the delay is derived.
    UpdateResendDelay();
}

// Allows three round trips before a resend, at least 30 ms, and stores microseconds. An estimate
// of 500 gives 1500000; an estimate of 5 gives 15 ms, which is raised to 30.
void ReliabilityLayer::UpdateResendDelay() {
    int64_t delayMs = 3 * static_cast<int64_t>(roundTripEstimate);
    if (delayMs < 30) delayMs = 30;
    resendDelay = delayMs * 1000;
}

// Each record must be released exactly once, since a second release would put it into the pool
// twice. The counters that mirror a container are zeroed along with it.
void ReliabilityLayer::FreeAll() {
    for (auto& queue : sendQueues) {
        for (MessageRecord* record : queue) ReleaseRecord(record);
        queue.clear();
    }
    // Records awaiting acknowledgement are also in the resend queue.
    for (MessageRecord* record : resendQueue) ReleaseRecord(record);
    resendQueue.clear();
    // Cleared without releasing, as the loop above has already handed these records back.
    unacknowledged.clear();
    for (MessageRecord* record : outputQueue) ReleaseRecord(record);
    outputQueue.clear();
    for (auto& list : orderingLists)
        for (auto& entry : list) ReleaseRecord(entry.second);
    orderingLists.clear();
    heldBackCount = 0;
    for (SplitChannel& channel : splitChannels)
        for (MessageRecord* part : channel.parts) ReleaseRecord(part);
    splitChannels.clear();
    splitBytes = 0;
    ackList.clear();
    delayedSends.clear();
}

// A record from the pool is as blank as a new one, because ReleaseRecord resets it before storing
// it.
MessageRecord* ReliabilityLayer::TakeRecord() {
    if (pool.empty()) return new MessageRecord;
    MessageRecord* record = pool.back();
    pool.pop_back();
    return record;
}

// The payload is freed as an array, so it must come from new[]. Code that hands the payload on to
// someone else has to null the pointer before releasing the record. A null payload is fine.
void ReliabilityLayer::ReleaseRecord(MessageRecord* record) {
    delete[] record->data;
    *record = MessageRecord{};
    pool.push_back(record);
}

// ---------------------------------------------------------------------------
// 2. Setters and queries

void ReliabilityLayer::SetEncryptionKey(const uint8_t* key) {
    // There are three outcomes: no key turns encryption off, a key the cipher accepts turns it on,
    // and a failure blocks sending altogether. Clearing both flags first lets a later call recover
    // from an earlier failure.
    encryptionOn = false;
    encryptionFailed = false;
    if (!key) {
        if (cipher) cipher->Clear();
        return;
    }
    if (cipher && cipher->SetKey(key)) {
        encryptionOn = true;
        return;
    }
    // The other side now frames everything: plain datagrams must not go out.
    encryptionFailed = true;
    DebugLog("[Error]: ReliabilityLayer: %s; the connection sends nothing\n",
             cipher ? "the connection key could not be set" : "no datagram cipher");
}

// Takes ownership of the cipher. Both flags are cleared because the new cipher has not been given
// a key here, so SetEncryptionKey must be called after this.
void ReliabilityLayer::SetDatagramCipher(std::unique_ptr<DatagramCipher> newCipher) {
    cipher = std::move(newCipher);
    encryptionOn = false;
    encryptionFailed = false;
}

// The sender is not owned and must outlive its use here. Null goes back to the plain socket, and
// the choice also changes the room in a datagram, through AddedBytes.
void ReliabilityLayer::SetDatagramSender(DatagramSender* newSender) { sender = newSender; }

// Relaxed ordering is enough, as the number stands alone and no other data is published with it.
void ReliabilityLayer::SetTimeout(uint32_t ms) { timeoutMs.store(ms, std::memory_order_relaxed); }

uint32_t ReliabilityLayer::GetTimeout() const { return timeoutMs.load(std::memory_order_relaxed); }

void ReliabilityLayer::SetSplitProgressInterval(uint32_t interval) {
    splitProgressInterval.store(interval, std::memory_order_relaxed);
}

// Kept in microseconds to match the creation times, so 2000 ms become 2000000. Zero turns expiry
// off in BuildDatagram.
void ReliabilityLayer::SetUnreliableTimeout(uint32_t ms) {
    unreliableTimeout.store(static_cast<int64_t>(ms) * 1000, std::memory_order_relaxed);
}

// A bandwidth of 0 turns off the simulated loss in SendBitStream. The round trip estimate is only
// ever raised here, never lowered.
void ReliabilityLayer::SetLinkSimulation(double bitsPerSecond, uint32_t latencyMs, uint32_t varianceMs) {
    simulatedBandwidth = bitsPerSecond;
    simulatedLatency = latencyMs;
    simulatedVariance = varianceMs;
    roundTripEstimate = std::max(roundTripEstimate, 2 * (latencyMs + varianceMs));
}

// A ping of 12 ms counts as 30 and gives a resend delay of 90 ms. A ping above the timeout is
// replaced by 500, so that the resend delay does not grow along with it.
void ReliabilityLayer::SetPing(uint32_t pingMs) {
    uint32_t estimate = pingMs > 30 ? pingMs : 30;
    if (timeoutMs.load(std::memory_order_relaxed) < pingMs) estimate = 500;
    roundTripEstimate = std::max(estimate, 2 * (simulatedLatency + simulatedVariance));
    UpdateResendDelay();
}

// Held-back ordered messages count, not the ordering table's channel entries:
// those stay once created, and a closing connection that had ever held a message
// back would otherwise wait for good.
bool ReliabilityLayer::IsDataWaiting() const {
    // A slot in one of the "asap" disconnect modes is closed only when this turns false.
    for (const auto& queue : sendQueues)
        if (!queue.empty()) return true;
    // Looks at unacknowledged and not at the resend queue, which can still hold records that were
    // acknowledged but not yet removed.
    return !ackList.empty() || !unacknowledged.empty() || !outputQueue.empty() || !splitChannels.empty() ||
           heldBackCount > 0;
}

// Asked for kDisconnectOnNoAck, where the other side has already left: its messages still get
// their acknowledgements, but nothing else is waited for.
bool ReliabilityLayer::AreAcksWaiting() const { return !ackList.empty(); }

// The queue sizes are counted at the moment of the call, while the other counters build up as
// messages pass. The reference leads to the member itself, so its values change under a caller who
// keeps it.
const ReliabilityStatistics& ReliabilityLayer::GetStatistics() {
    for (int i = 0; i < 4; ++i) statistics.queuedMessages[i] = static_cast<uint32_t>(sendQueues[i].size());
    statistics.acknowledgementRangesPending = static_cast<uint32_t>(ackList.size());
    uint32_t parts = 0;
    for (const SplitChannel& channel : splitChannels) parts += static_cast<uint32_t>(channel.parts.size());
    statistics.partsWaitingForReassembly = parts;
    statistics.outputQueueSize = static_cast<uint32_t>(outputQueue.size());
    statistics.sendRate = pacing.sendRate;
    statistics.messagesAwaitingAcknowledgement = static_cast<uint32_t>(unacknowledged.size());
    return statistics;
}

// ---------------------------------------------------------------------------
// 3. Send and SplitMessage

bool ReliabilityLayer::Send(uint8_t* data, int bitCount, int priority, int reliability, int orderingChannel, bool copy,
                            int datagramSizeLimit, int64_t now) {
    // Each return of false comes before a record or a number is taken, so data still belongs to
    // the caller.
    if (bitCount <= 0) return false;
    const int sizeLimit = ClampSizeLimit(datagramSizeLimit);
    // Computed in 64 bits because adding 7 to a bit count near the int maximum would overflow.
    const int bytes = static_cast<int>((static_cast<int64_t>(bitCount) + 7) / 8);

    // Values out of range are replaced and not refused: the priority by 1, the reliability by
    // plain reliable.
    if (priority < 0 || priority >= 4) priority = 1;
    if (reliability > kReliableSequenced || reliability < 0) reliability = kReliable;
    const bool ordering = HasOrderingFields(reliability);
    const int datagramRoom = DatagramRoom(sizeLimit);
    // These are the bits of HeaderEstimate rounded up to bytes: 53 fit into 7 bytes and 74 into
    // 10. A message within this room therefore fits a datagram that is still empty.
    const int room = datagramRoom + (ordering ? -10 : -7);
    if (bytes > room) {
        // A receiver built from this code takes at most kMaxSplitCount parts.
        const int partRoom = datagramRoom + (ordering ? -20 : -17);
        // Split headers need 133 or 154 bits, hence 17 or 20 bytes. The division rounds up: 1001
        // bytes at 500 a part make 3. Without any room the count becomes INT64_MAX, so the message
        // is refused and SplitMessage never divides by zero.
        const int64_t parts = partRoom > 0 ? (static_cast<int64_t>(bytes) - 1) / partRoom + 1 : INT64_MAX;
        if (parts > kMaxSplitCount) {
            DebugLog("[Error]: ReliabilityLayer: a message of %d bytes needs more than %d parts; not sent\n", bytes,
                     static_cast<int>(kMaxSplitCount));
            return false;
        }
    }

    MessageRecord* record = TakeRecord();
    record->creationTime = now;
    if (copy) {
        record->data = new uint8_t[bytes];
        std::memcpy(record->data, data, static_cast<size_t>(bytes));
    } else {
        // The array now belongs to the record and is freed when the record is released.
        record->data = data;
    }
    record->dataBits = static_cast<uint32_t>(bitCount);
    // Zero means that no resend is scheduled. BuildDatagram sets a time when a reliable message
    // goes out and reads a zero in the resend queue as acknowledged.
    record->nextActionTime = 0;
    record->messageNumber = nextMessageNumber;
    record->priority = priority;
    record->reliability = reliability;
    record->splitCount = 0;

    if (bytes <= room)
        ++statistics.unsplitMessages;
    else
        ++statistics.splitMessages;
    // Advanced only for accepted messages, so a refused one leaves no gap in the numbers.
    ++nextMessageNumber;

    if (ordering) {
        // A channel outside the range falls back to 0, which keeps both index tables within
        // bounds.
        const int channel = (orderingChannel < 0 || orderingChannel >= kOrderingChannels) ? 0 : orderingChannel;
        record->orderingChannel = static_cast<uint8_t>(channel);
        // Ordered and sequenced messages count separately on each channel, while the reliable and
        // unreliable sequenced kinds share one counter.
        if (reliability == kReliableOrdered)
            record->orderingIndex = orderedWriteIndex[channel]++;
        else
            record->orderingIndex = sequencedWriteIndex[channel]++;
    }

    if (bytes > room)
        SplitMessage(record, sizeLimit);
    else
        sendQueues[priority].push_back(record);
    return true;
}

// Turns one record into several, each with its own message number but with the same split id and
// ordering index. The part room must use the same formula as the check in Send, which guarantees
// that it is positive and the count is allowed.
void ReliabilityLayer::SplitMessage(MessageRecord* record, int sizeLimit) {
    const int partRoom = DatagramRoom(sizeLimit) + (HasOrderingFields(record->reliability) ? -20 : -17);
    const uint32_t bytes = (record->dataBits + 7) / 8;
    // With 1000 bytes a part, a message of 2500 makes 3 parts: 1000, 1000 and 500.
    const uint32_t count = (bytes - 1) / static_cast<uint32_t>(partRoom) + 1;
    statistics.totalParts += count;
    const uint16_t splitId = nextSplitId;
    for (uint32_t i = 0; i < count; ++i) {
        MessageRecord* part = TakeRecord();
        *part = *record;
        // The copy above also copied the pointer. Left in place, two records would own the same
        // array.
        part->data = nullptr;
        // The first part uses the number Send drew for the whole message and the rest draw new
        // ones, so the parts are numbered in a row.
        part->messageNumber = i == 0 ? record->messageNumber : nextMessageNumber++;
        part->splitId = splitId;
        part->splitIndex = i;
        part->splitCount = count;
        const uint32_t start = i * static_cast<uint32_t>(partRoom);
        const uint32_t partBytes = std::min<uint32_t>(static_cast<uint32_t>(partRoom), bytes - start);
        part->data = new uint8_t[partBytes];
        std::memcpy(part->data, record->data + start, partBytes);
        // The last part keeps the exact bit count: of 19997 bits in parts of 1000 bytes, it holds
        // 19997 - 16000 = 3997.
        part->dataBits = i + 1 < count ? static_cast<uint32_t>(partRoom) * 8 : record->dataBits - start * 8;
        sendQueues[record->priority].push_back(part);
    }
    ++nextSplitId;
    // The parts hold copies, so the original array goes here, whether Send copied it or took it
    // over.
    ReleaseRecord(record);
}

// ---------------------------------------------------------------------------
// 4. BuildDatagram, WriteMessage, WriteAckRanges

int ReliabilityLayer::DatagramRoom(int sizeLimit) const {
    // With few chunks the 28 bytes kept below the limit also hold what the way
    // out adds; with more, that growth sets the bound.
    const int added = sender ? sender->AddedBytes() : SocketLayer::OutgoingGrowth();
    // The smaller of two bounds counts: the configured limit less its reserve, and the receive
    // buffer less what the way out adds.
    const int room = std::min(sizeLimit - 28, SocketLayer::kReceiveBufferBytes - added);
    // With encryption the datagram must fit into whole blocks after the frame's 6 bytes. A room of
    // 1000 holds 62 blocks, or 992 bytes, which leaves 986 for the content.
    if (!encryptionOn) return room;
    // The frame adds 6 bytes and pads to whole 16-byte blocks.
    return std::min(sizeLimit - 44, room / 16 * 16 - 6);
}

// Keeps the numbers in flight within a window, so that 16-bit numbers stay unambiguous when they
// wrap. BuildDatagram asks this before a new message leaves its queue.
bool ReliabilityLayer::ReliableNumberFits(uint16_t number) const {
    if (unacknowledged.empty()) return true;
    // The oldest number in flight is the one furthest behind the next number.
    auto oldest = unacknowledged.lower_bound(nextMessageNumber);
    // The map is sorted by plain value, so after a wrap the oldest numbers stand at its end. With
    // 5 as the next number and 65530 and 2 in flight, the search from 5 finds 65530, whose age is
    // 11. If nothing lies at or above the next number, the first entry is the oldest.
    if (oldest == unacknowledged.end()) oldest = unacknowledged.begin();
    const uint16_t oldestAge = static_cast<uint16_t>(nextMessageNumber - oldest->first);
    const uint16_t age = static_cast<uint16_t>(nextMessageNumber - number);
    if (age >= oldestAge) return true;  // queued before the oldest went out
    // The subtraction wraps too, so the distance comes out right across the step from 65535 to 0.
    return static_cast<uint16_t>(number - oldest->first) < kMaxReliableNumbersInFlight;
}

// Fills the datagram in a fixed order: acknowledgements, resends that are due, then new messages
// by priority. The result counts messages only, so a datagram with nothing but acknowledgements
// gives 0 and yet has bits to send.
int ReliabilityLayer::BuildDatagram(int sizeLimit, int64_t now, const PeerAddress& address, MessageHandlerList handlers,
                                    bool* reliableDataSent) {
    const int maxBits = DatagramRoom(sizeLimit) * 8;
    const uint32_t timeMs = static_cast<uint32_t>(now / 1000);
    *reliableDataSent = false;
    int count = 0;
    // A datagram opens with one bit that says whether acknowledgements follow. The zero is held
    // back until a message is really written, so that a call with nothing to send leaves the
    // stream empty.
    bool zeroOwed = true;

    if (nextAckTime < now) {
        if (!ackList.empty()) {
            datagram.WriteBitOne();
            const int before = datagram.GetNumberOfBitsUsed();
            // The flag bit is written; the range count may take one bit more
            // than WriteAckRanges allows for, hence 2.
            WriteAckRanges(maxBits - 2);
            statistics.acknowledgementBitsSent += static_cast<uint32_t>(datagram.GetNumberOfBitsUsed() - before);
            // If some ranges did not fit, the time stays in the past and the next datagram carries
            // on with them at once.
            if (ackList.empty()) nextAckTime = now;
            zeroOwed = false;
        } else {
            nextAckTime = now;
        }
    }

    auto writeRecord = [&](MessageRecord* record) {
        if (zeroOwed) {
            datagram.WriteBitZero();
            zeroOwed = false;
        }
        // Read after the flag bit, so the returned size covers the message alone.
        const int before = datagram.GetNumberOfBitsUsed();
        WriteMessage(*record);
        record->datagramStamp = datagramsBuilt;
        ++count;
        return static_cast<uint32_t>(datagram.GetNumberOfBitsUsed() - before);
    };

    bool full = false;
    while (!resendQueue.empty()) {
        MessageRecord* record = resendQueue.front();
        // An acknowledged record stays in the queue with its time set to zero and is released when
        // it reaches the front, which saves a search through the queue.
        if (record->nextActionTime == 0) {  // acknowledged meanwhile
            resendQueue.pop_front();
            ReleaseRecord(record);
            continue;
        }
        // Records join at the back with a later time, so the front one is taken as the earliest
        // and ends the loop when it is not yet due.
        if (record->nextActionTime >= now) break;
        if (datagram.GetNumberOfBitsUsed() + HeaderEstimate(*record) + static_cast<int64_t>(record->dataBits) > maxBits) {
            // This also skips the new messages below, so small new ones cannot keep taking the
            // space that a large resend is waiting for.
            full = true;
            break;
        }
        resendQueue.pop_front();
        for (MessageHandler* handler : handlers) handler->OnInternalMessage(*record, datagramsBuilt, address, timeMs, true);
        ++statistics.resends;
        ++statistics.resentMessages;
        statistics.resentDataBits += record->dataBits;
        statistics.resentTotalBits += writeRecord(record);
        *reliableDataSent = true;
        record->nextActionTime = now + resendDelay;
        // Counts as a loss only once the window has opened and if the record last went out in the
        // current period. The stamp is renewed after the test, as the test needs the old one.
        if (now >= pacing.windowStart && record->period == pacing.periodId) ++pacing.losses;
        record->period = pacing.periodId;
        resendQueue.push_back(record);
    }

    const int64_t expiry = unreliableTimeout.load(std::memory_order_relaxed);
    for (int priority = 0; priority < 4 && !full; ++priority) {
        auto& queue = sendQueues[priority];
        while (!queue.empty()) {
            MessageRecord* record = queue.front();
            // Only the front of the queue is looked at, so an expired message behind one that
            // cannot go out yet stays until its turn. Reliable kinds do not expire.
            if (expiry != 0 && (record->reliability == kUnreliable || record->reliability == kUnreliableSequenced) &&
                record->creationTime + expiry < now) {
                queue.pop_front();
                ReleaseRecord(record);
                continue;
            }
            if (datagram.GetNumberOfBitsUsed() + HeaderEstimate(*record) + static_cast<int64_t>(record->dataBits) > maxBits)
                break;  // smaller messages of lower priorities may still fit
            const bool reliable = IsReliable(record->reliability);
            // Unreliable numbers count too: the receiver marks every number.
            if (!ReliableNumberFits(record->messageNumber)) break;
            queue.pop_front();
            ++statistics.messagesSent[priority];
            statistics.dataBitsSent[priority] += record->dataBits;
            for (MessageHandler* handler : handlers)
                handler->OnInternalMessage(*record, datagramsBuilt, address, timeMs, true);
            statistics.totalBitsSent[priority] += writeRecord(record);
            if (reliable) {
                record->nextActionTime = now + resendDelay;
                record->period = pacing.periodId;
                // The same record is now in the map and in the resend queue, but only the queue
                // releases it.
                unacknowledged[record->messageNumber] = record;
                // Set by the first reliable message after a reset; later sends leave it alone.
                if (lastAckTime == 0) lastAckTime = now;
                resendQueue.push_back(record);
                *reliableDataSent = true;
            } else {
                // Written once and done: nobody waits for an acknowledgement, so the record goes
                // straight back.
                ReleaseRecord(record);
            }
        }
    }

    // Counted after the writing, so the messages carry the number of the datagram they went into.
    // One with only acknowledgements counts too.
    if (datagram.GetNumberOfBitsUsed() > 0) ++datagramsBuilt;
    return count;
}

// Writes the number, kind, optional ordering fields, split flag with its optional fields, length
// and data, in that order. A change here must be matched in HeaderEstimate and in the byte
// allowances of Send and SplitMessage, or messages may overrun the datagram.
void ReliabilityLayer::WriteMessage(const MessageRecord& record) {
    BitStream_WriteU16(datagram, record.messageNumber);
    const uint8_t kind = static_cast<uint8_t>(record.reliability);
    datagram.WriteBits(&kind, 4, true);
    if (HasOrderingFields(record.reliability)) {
        // Five bits hold channels 0 to 31, so kOrderingChannels must not exceed 32.
        datagram.WriteBits(&record.orderingChannel, 5, true);
        BitStream_WriteU16(datagram, record.orderingIndex);
    }
    if (record.splitCount > 0) {
        datagram.WriteBitOne();
        BitStream_WriteU16(datagram, record.splitId);
        BitStream_WritePackedU32(datagram, record.splitIndex);
        BitStream_WritePackedU32(datagram, record.splitCount);
    } else {
        datagram.WriteBitZero();
    }
    // The length is in bits and has to fit into 16 of them, so one record can hold at most 65535
    // bits, or 8191 whole bytes. Splitting keeps records within a datagram, and the size limit
    // must respect this.
    BitStream_WritePackedU16(datagram, static_cast<uint16_t>(record.dataBits));
    datagram.WriteBytesAligned(record.data, static_cast<int>((record.dataBits + 7) / 8));
}

// The count comes before the ranges but is known only after them, so they are collected in a
// stream of their own first.
void ReliabilityLayer::WriteAckRanges(int maximumBits) {
    BitStream ranges;
    size_t written = 0;
    for (; written < ackList.size(); ++written) {
        // The 49 bits are the longest range, 1 + 16 + 16, plus 16 for the count. With 100 bits
        // allowed, two long ranges fit: the third would need 66 + 49 = 115.
        if (written == 0 ? !(maximumBits > 48) : ranges.GetNumberOfBitsUsed() + 49 > maximumBits) break;
        const AckRange& range = ackList[written];
        // A single number takes 17 bits in place of 33.
        if (range.minimum == range.maximum) {
            ranges.WriteBitOne();
            BitStream_WriteU16(ranges, range.minimum);
        } else {
            ranges.WriteBitZero();
            BitStream_WriteU16(ranges, range.minimum);
            BitStream_WriteU16(ranges, range.maximum);
        }
    }
    BitStream_WritePackedU16(datagram, static_cast<uint16_t>(written));
    datagram.WriteBits(ranges.GetData(), ranges.GetNumberOfBitsUsed(), false);
    // Only the written ranges leave the list; the rest keep their order for the next datagram.
    ackList.erase(ackList.begin(), ackList.begin() + static_cast<std::ptrdiff_t>(written));
}

// ---------------------------------------------------------------------------
// 5. SendBitStream

void ReliabilityLayer::SendBitStream(int socket, const PeerAddress& address, const uint8_t* bytes, int bits) {
    // Simulated loss: the nearer the send rate comes to the simulated bandwidth, the more
    // datagrams are dropped. They go before the statistics, so they are not counted as sent.
    if (simulatedBandwidth > 0 && random.NextDouble() < pacing.sendRate / simulatedBandwidth) return;
    int length = (bits + 7) / 8;
    // Sized for the largest datagram plus the cipher's growth, because Encrypt works in place.
    uint8_t buffer[kMaxDatagramSizeLimit + DatagramCipher::kMaxGrowth];
    // Has to be tested before the copy, which would otherwise write past the buffer.
    if (length > kMaxDatagramSizeLimit) {
        GAME_ASSERT(length <= kMaxDatagramSizeLimit);
        return;
    }
    // Works on a copy so that encryption leaves the caller's bytes as they were.
    std::memcpy(buffer, bytes, static_cast<size_t>(length));
    if (encryptionFailed || encryptionOn) {
        int encrypted = length;
        if (encryptionFailed || !cipher || !cipher->Encrypt(buffer, length, &encrypted) || encrypted < length ||
            encrypted > length + DatagramCipher::kMaxGrowth) {
            // Never the plain datagram in its place; a reliable message waits for
            // a resend, and a connection that cannot encrypt at all dies.
            if (!loggedSendRefusal) {
                // Logged once until the next reset of the variables, as a failing cipher would
                // otherwise write a line for each datagram.
                loggedSendRefusal = true;
                DebugLog("[Error]: ReliabilityLayer: a datagram could not be encrypted and was not sent\n");
            }
            return;
        }
        statistics.encryptionBitsSent = static_cast<uint32_t>((encrypted - length) * 8);
        if (encrypted % 16 != 0) AssertFailed("( length % 16 ) == 0", __FILE__, __LINE__, "SendBitStream");
        length = encrypted;
    }
    // Counts what is handed to the network, after encryption, so the frame's extra bytes are part
    // of the total.
    ++statistics.datagramsSent;
    statistics.totalDatagramBitsSent += static_cast<uint32_t>(length * 8);
    if (sender)
        sender->SendDatagram(socket, buffer, length, address);
    else
        SocketLayer::SendTo(socket, buffer, length, address.binaryAddress, address.port);
}
