// ReliabilityLayer: the receive path.
//   1. HandleDatagram: decryption, acknowledgements, the message loop
//   2. ReadAckRanges and ReadMessage (the wire parsers)
//   3. Admit: the receive limits
//   4. the receive window (duplicates) and the acknowledgement list
//   5. split reassembly
//   6. ordering lists and Receive

#include <algorithm>
#include <cstring>

#include "src/core/DebugLog.h"
#include "transport/KitClock.h"
#include "transport/ReliabilityLayer.h"

namespace {

bool IsReliableKind(int reliability) {
    return reliability >= ReliabilityLayer::kReliable && reliability <= ReliabilityLayer::kReliableSequenced;
}

bool HasOrderingFieldsKind(int reliability) {
    return reliability == ReliabilityLayer::kUnreliableSequenced ||
           reliability == ReliabilityLayer::kReliableOrdered || reliability == ReliabilityLayer::kReliableSequenced;
}

uint32_t DataBytes(const MessageRecord& record) { return (record.dataBits + 7) / 8; }

// Split channels of unreliable messages are dropped this long after their last part.
constexpr int64_t kSplitChannelExpiry = 10'000'000;

}  // namespace

// ---------------------------------------------------------------------------
// 1. HandleDatagram

bool ReliabilityLayer::HandleDatagram(uint8_t* bytes, int length, const PeerAddress& address,
                                      MessageHandlerList handlers) {
    return HandleDatagram(bytes, length, address, handlers, KitMicroseconds());
}

bool ReliabilityLayer::HandleDatagram(uint8_t* bytes, int length, const PeerAddress& address,
                                      MessageHandlerList handlers, int64_t now) {
    if (!bytes || length < 2) return true;
    if (encryptionOn || encryptionFailed) {
        int plain = 0;
        if (encryptionFailed || !cipher || !cipher->Decrypt(bytes, length, &plain) || plain < 0 || plain > length) {
            ++statistics.badDatagrams;
            statistics.badBits += static_cast<uint32_t>(length) * 8;
            return false;
        }
        length = plain;
    }
    ++statistics.datagramsReceived;
    statistics.bitsReceived += static_cast<uint32_t>(length) * 8;

    BitStream stream(bytes, length, false);
    if (stream.GetNumberOfUnreadBits() > 0 && stream.ReadBit()) {
        if (!ReadAckRanges(stream, now)) return false;
    }

    const uint32_t timeMs = static_cast<uint32_t>(now / 1000);
    while (stream.GetNumberOfUnreadBits() >= 16) {
        MessageRecord* m = ReadMessage(stream, now);
        if (!m) break;  // a message that cannot be read ends the datagram
        for (MessageHandler* handler : handlers) handler->OnInternalMessage(*m, datagramsHandled, address, timeMs, false);

        const Admission admission = Admit(*m);
        if (admission != Admission::Accept) {
            ++statistics.refusedMessages;
            if (!loggedRefusal) {
                loggedRefusal = true;
                DebugLog("[Error]: ReliabilityLayer: %s message refused; later refusals are only counted\n",
                         admission == Admission::Malformed ? "a malformed" : "a receive limit is reached: a");
            }
            ReleaseRecord(m);
            continue;
        }

        const int kind = m->reliability;
        const bool reliable = IsReliableKind(kind);
        if (reliable) {
            ++statistics.acknowledgementsQueued;
            InsertAck(m->messageNumber);  // a duplicate too: the first acknowledgement may have been lost
        }
        if (windowResetPending) {
            window.clear();
            windowBase = 0;
            givenUp.assign(65536, false);
            windowResetPending = false;
        }
        // Every kind shares the numbering, so every number is marked received:
        // an unreliable one left as a hole would hold the window back for the
        // whole timeout. Only reliable kinds are filtered as duplicates.
        const bool duplicate = IsDuplicateAndMark(m->messageNumber, now);
        if (reliable && duplicate) {
            ++statistics.duplicateMessages;
            ReleaseRecord(m);
            continue;
        }
        ++statistics.messagesReceived;
        if (m->splitCount > 0) ExpireSplitChannels(now);

        if (kind == kUnreliableSequenced || kind == kReliableSequenced) {
            const int channel = m->orderingChannel;
            if (channel >= kOrderingChannels) {
                ReleaseRecord(m);
                continue;
            }
            const uint16_t expected = sequencedReadIndex[channel];
            const uint16_t index = m->orderingIndex;
            const bool newEnough = expected < 0x8000 ? (index >= expected && index < expected + 0x8000)
                                                     : (index >= expected || index < expected - 0x7FFE);
            if (!newEnough) {
                ++statistics.sequencedDropped;
                ReleaseRecord(m);
                continue;
            }
            ++statistics.sequencedDelivered;
            if (m->splitCount == 0) {
                sequencedReadIndex[channel] = static_cast<uint16_t>(index + 1);
                outputQueue.push_back(m);
            } else if (MessageRecord* whole = InsertSplitPart(m, now)) {
                sequencedReadIndex[channel] = static_cast<uint16_t>(whole->orderingIndex + 1);
                outputQueue.push_back(whole);
            }
            continue;
        }

        if (kind == kReliableOrdered && m->orderingChannel >= kOrderingChannels) {
            ReleaseRecord(m);  // never deliverable; not buffered either
            continue;
        }
        if (m->splitCount > 0) {
            if (kind != kReliableOrdered) m->orderingChannel = 255;
            m = InsertSplitPart(m, now);
            if (!m) continue;
        }
        if (kind == kReliableOrdered)
            DeliverOrdered(m);
        else
            outputQueue.push_back(m);
    }
    ++datagramsHandled;
    return true;
}

// ---------------------------------------------------------------------------
// 2. Wire parsers

bool ReliabilityLayer::ReadAckRanges(BitStream& stream, int64_t now) {
    uint16_t count = 0;
    if (!BitStream_ReadPackedU16(stream, &count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (stream.GetNumberOfUnreadBits() < 1) return false;
        const bool single = stream.ReadBit() != 0;
        uint16_t minimum = 0;
        uint16_t maximum = 0;
        if (!BitStream_ReadU16(stream, &minimum)) return false;
        if (single)
            maximum = minimum;
        else if (!BitStream_ReadU16(stream, &maximum))
            return false;
        if (maximum < minimum) return false;

        // Walks only the records in the range, so a wide range costs no more than
        // the records it acknowledges.
        const uint32_t numbers = static_cast<uint32_t>(maximum - minimum) + 1;
        uint32_t found = 0;
        auto it = unacknowledged.lower_bound(minimum);
        while (it != unacknowledged.end() && it->first <= maximum) {
            MessageRecord* record = it->second;
            record->nextActionTime = 0;  // the resend queue frees it
            if (now >= pacing.windowStart && record->period != -1 && record->period == pacing.periodId)
                ++pacing.acknowledgements;
            it = unacknowledged.erase(it);
            ++found;
        }
        statistics.duplicateAcknowledgements += numbers - found;
        lastAckTime = unacknowledged.empty() ? 0 : now;
    }
    return true;
}

MessageRecord* ReliabilityLayer::ReadMessage(BitStream& stream, int64_t now) {
    MessageRecord* m = TakeRecord();
    bool ok = BitStream_ReadU16(stream, &m->messageNumber);
    uint8_t kind = 0;
    ok = ok && stream.ReadBits(&kind, 4, true);
    m->reliability = kind;
    if (ok && HasOrderingFieldsKind(kind)) {
        ok = stream.ReadBits(&m->orderingChannel, 5, true) && BitStream_ReadU16(stream, &m->orderingIndex);
    }
    bool split = false;
    if (ok) {
        ok = stream.GetNumberOfUnreadBits() >= 1;
        split = ok && stream.ReadBit() != 0;
    }
    if (ok && split) {
        ok = BitStream_ReadU16(stream, &m->splitId) && BitStream_ReadPackedU32(stream, &m->splitIndex) &&
             BitStream_ReadPackedU32(stream, &m->splitCount);
        // A split part with no parts, an index past its count or more parts than
        // a message may have cannot be reassembled.
        if (ok && (m->splitCount == 0 || m->splitIndex >= m->splitCount || m->splitCount > kMaxSplitCount)) {
            ++statistics.refusedMessages;
            if (!loggedRefusal) {
                loggedRefusal = true;
                DebugLog("[Error]: ReliabilityLayer: a malformed split message refused; later refusals are only counted\n");
            }
            ok = false;
        }
    }
    uint16_t bits = 0;
    ok = ok && BitStream_ReadPackedU16(stream, &bits);
    ok = ok && bits > 0 && bits <= kMaxMessageBits;
    if (ok) {
        m->dataBits = bits;
        m->data = new uint8_t[DataBytes(*m)];
        ok = stream.ReadBytesAligned(m->data, static_cast<int>(DataBytes(*m)));
    }
    if (!ok) {
        ReleaseRecord(m);
        return nullptr;
    }
    m->creationTime = now;
    return m;
}

// ---------------------------------------------------------------------------
// 3. Admit

ReliabilityLayer::Admission ReliabilityLayer::Admit(const MessageRecord& m) {
    if (outputQueue.size() >= kMaxOutputQueue) return Admission::Refuse;
    if (m.splitCount > 0) {
        auto it = std::lower_bound(splitChannels.begin(), splitChannels.end(), m.splitId,
                                   [](const SplitChannel& c, uint16_t id) { return c.splitId < id; });
        const bool exists = it != splitChannels.end() && it->splitId == m.splitId;
        if (exists && it->splitCount != m.splitCount) return Admission::Malformed;
        // The whole message takes its first part's kind and channel: a part that
        // disagrees cannot belong to it (an ordered whole on no channel was read
        // past the ordering tables).
        if (exists && !it->parts.empty()) {
            const MessageRecord& first = *it->parts.front();
            if (first.reliability != m.reliability ||
                (HasOrderingFieldsKind(m.reliability) && first.orderingChannel != m.orderingChannel))
                return Admission::Malformed;
        }
        if (!exists && splitChannels.size() >= kMaxSplitChannels) return Admission::Refuse;
        if (splitBytes + DataBytes(m) > kMaxSplitBytes) return Admission::Refuse;
    }
    if (m.reliability == kReliableOrdered && m.orderingChannel < kOrderingChannels &&
        m.orderingIndex != orderedReadIndex[m.orderingChannel] && heldBackCount >= kMaxHeldBackOrdered)
        return Admission::Refuse;
    return Admission::Accept;
}

// ---------------------------------------------------------------------------
// 4. Receive window and acknowledgement list

// Numbers are judged against the end of the window (the number after the newest
// one seen), not its base: up to 0x8000 beyond it is new, however long a hole
// holds the base. The window keeps at most kMaxReceiveWindow slots; the oldest
// holes are given up early to stay within it, and givenUp takes their late
// arrivals once. The sender keeps every number it sends within
// kMaxReliableNumbersInFlight of its oldest unacknowledged one, so a resend is
// never taken for a new number.
bool ReliabilityLayer::IsDuplicateAndMark(uint16_t number, int64_t now) {
    const uint32_t size = static_cast<uint32_t>(window.size());
    const uint16_t distance = static_cast<uint16_t>(number - windowBase);
    const uint16_t beyondEnd = static_cast<uint16_t>(number - (windowBase + size));
    if (distance < size) {
        if (window[distance] == 0) return true;
        window[distance] = 0;  // a hole filled
    } else if (beyondEnd <= 0x8000) {
        // New. Give up the oldest slots first when the window would outgrow its
        // bound, so that at most kMaxReceiveWindow slots are ever held.
        const uint32_t needed = static_cast<uint32_t>(distance) + 1;
        if (needed > kMaxReceiveWindow) {
            for (uint32_t drop = needed - kMaxReceiveWindow; drop > 0; --drop) {
                const bool hole = window.empty() || window.front() != 0;
                givenUp[windowBase] = hole;
                if (!window.empty()) window.pop_front();
                windowBase = static_cast<uint16_t>(windowBase + 1);
            }
        }
        const int64_t holeExpiry = now + static_cast<int64_t>(timeoutMs.load(std::memory_order_relaxed)) * 1000;
        const uint16_t at = static_cast<uint16_t>(number - windowBase);
        while (window.size() < at) window.push_back(holeExpiry);
        window.push_back(0);
    } else if (givenUp[number]) {
        // Behind the window, but its hole was given up without it: a late
        // resend, taken once rather than acknowledged and lost.
        givenUp[number] = false;
    } else {
        return true;
    }
    while (!window.empty() && window.front() < now) {
        givenUp[windowBase] = window.front() != 0;
        window.pop_front();
        windowBase = static_cast<uint16_t>(windowBase + 1);
    }
    return false;
}

void ReliabilityLayer::InsertAck(uint16_t number) {
    const int n = number;
    if (ackList.empty()) {
        ackList.push_back({number, number});
        return;
    }
    auto p = std::lower_bound(ackList.begin(), ackList.end(), number,
                              [](const AckRange& r, uint16_t value) { return r.minimum < value; });
    if (p != ackList.end() && p->minimum == number) return;
    if (p == ackList.end()) {
        AckRange& last = ackList.back();
        if (n == last.maximum + 1)
            last.maximum = number;
        else if (n > last.maximum + 1)
            ackList.push_back({number, number});
        return;
    }
    if (p != ackList.begin() && (p - 1)->maximum >= number) return;  // already queued
    if (n < p->minimum - 1) {
        ackList.insert(p, {number, number});
        return;
    }
    p->minimum = number;  // n is p's minimum - 1
    if (p != ackList.begin() && (p - 1)->maximum == n - 1) {
        (p - 1)->maximum = p->maximum;
        ackList.erase(p);
    }
}

// ---------------------------------------------------------------------------
// 5. Split reassembly

void ReliabilityLayer::ExpireSplitChannels(int64_t now) {
    auto expired = [&](SplitChannel& channel) {
        if (channel.parts.empty()) return true;
        const int kind = channel.parts.front()->reliability;
        if (now - channel.lastPartTime <= kSplitChannelExpiry || (kind != kUnreliable && kind != kUnreliableSequenced))
            return false;
        for (MessageRecord* part : channel.parts) ReleaseRecord(part);
        splitBytes -= channel.bytes;
        return true;
    };
    splitChannels.erase(std::remove_if(splitChannels.begin(), splitChannels.end(), expired), splitChannels.end());
}

MessageRecord* ReliabilityLayer::InsertSplitPart(MessageRecord* part, int64_t now) {
    auto it = std::lower_bound(splitChannels.begin(), splitChannels.end(), part->splitId,
                               [](const SplitChannel& c, uint16_t id) { return c.splitId < id; });
    if (it == splitChannels.end() || it->splitId != part->splitId) {
        SplitChannel channel;
        channel.splitId = part->splitId;
        channel.splitCount = part->splitCount;
        it = splitChannels.insert(it, std::move(channel));
    }
    SplitChannel& channel = *it;
    auto at = std::lower_bound(channel.parts.begin(), channel.parts.end(), part->splitIndex,
                               [](const MessageRecord* r, uint32_t index) { return r->splitIndex < index; });
    if (at != channel.parts.end() && (*at)->splitIndex == part->splitIndex) {
        ReleaseRecord(part);
        return nullptr;
    }
    channel.parts.insert(at, part);
    channel.bytes += DataBytes(*part);
    splitBytes += DataBytes(*part);
    channel.lastPartTime = now;

    const MessageRecord* first = channel.parts.front();
    const uint32_t interval = splitProgressInterval.load(std::memory_order_relaxed);
    if (interval > 0 && first->splitIndex == 0 && channel.parts.size() < first->splitCount &&
        channel.parts.size() % interval == 0) {
        // Progress notice: id, parts held, parts in all, part 0's length, part 0.
        const uint32_t firstBytes = DataBytes(*first);
        MessageRecord* progress = TakeRecord();
        progress->data = new uint8_t[13 + firstBytes];
        progress->data[0] = kSplitProgressMessageId;
        const uint32_t fields[3] = {static_cast<uint32_t>(channel.parts.size()), part->splitCount, firstBytes};
        for (int f = 0; f < 3; ++f)
            for (int b = 0; b < 4; ++b) progress->data[1 + f * 4 + b] = static_cast<uint8_t>(fields[f] >> (8 * b));
        std::memcpy(progress->data + 13, first->data, firstBytes);
        progress->dataBits = (13 + firstBytes) * 8;
        progress->creationTime = now;
        outputQueue.push_back(progress);
    }

    if (channel.parts.size() != first->splitCount) return nullptr;
    MessageRecord* whole = BuildFromSplitParts(channel, now);
    splitChannels.erase(it);
    return whole;
}

MessageRecord* ReliabilityLayer::BuildFromSplitParts(SplitChannel& channel, int64_t now) {
    const MessageRecord* first = channel.parts.front();
    MessageRecord* whole = TakeRecord();
    whole->messageNumber = first->messageNumber;
    whole->priority = first->priority;
    whole->reliability = first->reliability;
    whole->orderingChannel = first->orderingChannel;
    whole->orderingIndex = first->orderingIndex;
    whole->creationTime = now;
    whole->nextActionTime = 0;
    uint64_t bits = 0;
    for (const MessageRecord* part : channel.parts) bits += part->dataBits;
    whole->data = new uint8_t[channel.bytes];
    size_t offset = 0;
    for (MessageRecord* part : channel.parts) {
        std::memcpy(whole->data + offset, part->data, DataBytes(*part));
        offset += DataBytes(*part);
        ReleaseRecord(part);
    }
    whole->dataBits = static_cast<uint32_t>(bits);
    splitBytes -= channel.bytes;
    channel.parts.clear();
    channel.bytes = 0;
    return whole;
}

// ---------------------------------------------------------------------------
// 6. Ordering lists and Receive

void ReliabilityLayer::DeliverOrdered(MessageRecord* m) {
    const int channel = m->orderingChannel;
    if (m->orderingIndex != orderedReadIndex[channel]) {
        ++statistics.orderedHeldBack;
        AddToOrderingList(m);
        return;
    }
    ++statistics.orderedDeliveredInOrder;
    outputQueue.push_back(m);
    ++orderedReadIndex[channel];
    if (static_cast<size_t>(channel) >= orderingLists.size()) return;
    auto& list = orderingLists[channel];
    for (;;) {
        auto found = list.find(orderedReadIndex[channel]);
        if (found == list.end()) break;
        outputQueue.push_back(found->second);
        list.erase(found);
        --heldBackCount;
        ++orderedReadIndex[channel];
    }
}

void ReliabilityLayer::AddToOrderingList(MessageRecord* record) {
    const size_t channel = record->orderingChannel;
    if (orderingLists.size() <= channel) orderingLists.resize(channel + 1);
    orderingLists[channel].emplace(record->orderingIndex, record);
    ++heldBackCount;
}

int ReliabilityLayer::Receive(uint8_t** data) {
    if (outputQueue.empty()) return 0;
    MessageRecord* record = outputQueue.front();
    outputQueue.pop_front();
    *data = record->data;
    const int bits = static_cast<int>(record->dataBits);
    record->data = nullptr;
    ReleaseRecord(record);
    return bits;
}
