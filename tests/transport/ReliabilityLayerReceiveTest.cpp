/*
 * Feeds hand-built datagrams into a ReliabilityLayer and checks what it delivers, acknowledges,
 * holds back or refuses. Deliver forges the bytes and passes them to HandleDatagram, Drain takes
 * the finished messages out through Receive, and AcksSent moves the clock on and parses what
 * Update sends back. The statistics tell duplicates, which are acknowledged again, from refused
 * messages, which are not acknowledged and may therefore be resent. Kinds are written as numbers:
 * 6 is unreliable, 8 reliable, 9 reliable ordered, 7 and 10 sequenced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "src/core/DebugLog.h"
#include "tests/transport/ReliabilityTestSupport.h"
#include "transport/ReliabilityLayer.h"
#include "transport/TransportRandom.h"

namespace {

using namespace reltest;

// The log sink is a plain function, so captured text has to live in a global, which SetUp clears
// for each test.
std::string gReceiveLog;
void CaptureReceiveLog(const char* text) { gReceiveLog += text; }

// Sees the parsed fields of a message even when Receive yields nothing, as with one part of an
// incomplete split. Records of outgoing messages are left out.
struct RecordingHandler : MessageHandler {
    std::vector<MessageRecord> seen;
    void OnInternalMessage(const MessageRecord& record, uint32_t, const PeerAddress&, uint32_t, bool isSend) override {
        if (!isSend) seen.push_back(record);
    }
};

class ReliabilityReceive : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        gReceiveLog.clear();
        DebugLog_SetSink(CaptureReceiveLog);
    }
    // The sink is removed last, so lines logged while the layer is torn down still go to the
    // capture and later tests do not write into it.
    void TearDown() override {
        LayerTest::TearDown();
        DebugLog_SetSink(nullptr);
    }

    // Passing nullopt builds a datagram without an acknowledgement block. The result tells whether
    // the datagram was accepted as a whole: it is true even when a message in it is a duplicate,
    // refused or cut short, so tests look at Drain and the statistics for those.
    bool Deliver(const std::optional<std::vector<WireRange>>& acks, const std::vector<WireMessage>& messages) {
        std::vector<uint8_t> bytes = Forge(acks, messages);
        return layer->HandleDatagram(bytes.data(), static_cast<int>(bytes.size()), kPeer, {}, gNow);
    }
    // Payloads of everything delivered so far, first byte each.
    std::vector<int> Drain() {
        std::vector<int> out;
        uint8_t* data = nullptr;
        // Receive returns the length in bits and 0 once nothing is left. The array belongs to the
        // caller and is freed with delete[]. lastBits and lastBytes keep just the final message of
        // the drain.
        while (int bits = layer->Receive(&data)) {
            out.push_back(data[0]);
            lastBits = bits;
            lastBytes.assign(data, data + (bits + 7) / 8);
            delete[] data;
        }
        return out;
    }
    // The acknowledgement ranges the layer sends next.
    std::vector<WireRange> AcksSent() {
        // Empties the sink first, so that earlier datagrams are not counted. The one-second jump
        // gives the layer the sending budget it needs, and it also ages whatever the test has left
        // waiting.
        sink.datagrams.clear();
        gNow += 1'000'000;
        layer->Update(0, kPeer, 576, gNow, {});
        std::vector<WireRange> ranges;
        for (const auto& d : sink.datagrams) {
            ParsedDatagram p = Parse(d);
            ranges.insert(ranges.end(), p.acks.begin(), p.acks.end());
        }
        return ranges;
    }
    // Number and index are cut to 16 bits, so callers can pass sums beyond 65535 and get the
    // wrapped value. The payload is one byte, which is the value Drain reports.
    static WireMessage Msg(int number, int kind, int payload, int channel = 0, int index = 0) {
        return {.number = static_cast<uint16_t>(number), .kind = kind, .channel = channel,
                .index = static_cast<uint16_t>(index), .data = {static_cast<uint8_t>(payload)}};
    }

    int lastBits = 0;
    std::vector<uint8_t> lastBytes;
};

// Checks the wire layout in both directions: the layer must read these bytes into the listed
// fields, and Forge must build the same bytes from them. The other tests rest on Forge, so this
// one ties them to a fixed format. Part 1 of 2 completes nothing, hence the handler instead of
// Receive.
TEST_F(ReliabilityReceive, GoldenSplitOrderedMessageIsParsedFieldByField) {
    // 0 | 1234 | 1001 | 00011 | 0102 | 1 | 0007 | index 1 | count 2 | 16 bits | pad | DE AD
    std::vector<uint8_t> bytes = Bytes({0x1A, 0x09, 0x48, 0xC0, 0x80, 0x60, 0xE0, 0x1E, 0x3E, 0x50, 0x80, 0xDE, 0xAD});
    RecordingHandler handler;
    MessageHandler* handlers[] = {&handler};
    ASSERT_TRUE(layer->HandleDatagram(bytes.data(), static_cast<int>(bytes.size()), kPeer, handlers, gNow));
    ASSERT_EQ(handler.seen.size(), 1u);
    const MessageRecord& m = handler.seen[0];
    EXPECT_EQ(m.messageNumber, 0x1234);
    EXPECT_EQ(m.reliability, 9);
    EXPECT_EQ(m.orderingChannel, 3);
    EXPECT_EQ(m.orderingIndex, 0x0102);
    EXPECT_EQ(m.splitId, 7);
    EXPECT_EQ(m.splitIndex, 1u);
    EXPECT_EQ(m.splitCount, 2u);
    EXPECT_EQ(m.dataBits, 16u);
    EXPECT_EQ(Forge(std::nullopt, {{.number = 0x1234, .kind = 9, .channel = 3, .index = 0x0102, .split = true,
                                    .splitId = 7, .splitIndex = 1, .splitCount = 2, .data = {0xDE, 0xAD}}}),
              bytes);
}

// The first acknowledgement may have been lost, and without a second one the sender would go on
// resending. Both cover number 0, so they go out as the single range 0 to 0.
TEST_F(ReliabilityReceive, ReliableMessageReceivedTwiceIsAcknowledgedTwiceAndDeliveredOnce) {
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 8, 10)}));
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 8, 10)}));
    EXPECT_EQ(Drain(), std::vector<int>{10});
    EXPECT_EQ(layer->GetStatistics().acknowledgementsQueued, 2u);
    EXPECT_EQ(layer->GetStatistics().duplicateMessages, 1u);
    EXPECT_EQ(AcksSent(), (std::vector<WireRange>{{0, 0}}));
}

TEST_F(ReliabilityReceive, NumberBehindTheWindowBaseIsADuplicate) {
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 8, 1), Msg(1, 8, 2), Msg(2, 8, 3)}));
    // Base 3: up to 0x7FFF behind it counts as old; 0x8000 ahead still counts as new.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(static_cast<uint16_t>(3 - 0x7FFF), 8, 4), Msg(65535, 8, 5)}));
    EXPECT_EQ(Drain(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(layer->GetStatistics().duplicateMessages, 2u);
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(3 + 0x8000, 8, 6)}));
    EXPECT_EQ(Drain(), std::vector<int>{6});
}

TEST_F(ReliabilityReceive, UnreliableMessagesAreNotFilteredForDuplicates) {
    // Number 4 is delivered twice although it repeats. Kind 3 is treated like kind 6: delivered
    // without an acknowledgement.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(4, 6, 1), Msg(4, 6, 1), Msg(9, 3, 2)}));
    EXPECT_EQ(Drain(), (std::vector<int>{1, 1, 2}));
    EXPECT_TRUE(AcksSent().empty());
}

TEST_F(ReliabilityReceive, SequencedMessagesOlderThanTheNewestAreDropped) {
    struct Step {
        int index;
        bool delivered;
    };
    // Expected 10 after index 9; then around the middle of the index space.
    const std::vector<Step> steps = {{9, true},       {9, false},      {10, true},      {0x8009, true},
                                     {0x800A, true},  {0x7FFF, false}, {0x8FFF, true},  {0x1001, true},
                                     {0x1001, false}, {0x1002, true}};
    int number = 0;
    for (const Step& s : steps) {
        ASSERT_TRUE(Deliver(std::nullopt, {Msg(number++, 7, 1, 2, s.index)}));
        EXPECT_EQ(Drain().size(), s.delivered ? 1u : 0u) << std::hex << s.index;
    }
}

TEST_F(ReliabilityReceive, SequencedEdgesAroundTheExpectedIndex) {
    // Starts from a reset layer, brings the expected index to expectedBefore by delivering the one
    // before it, then tells whether index gets through. Each message takes a new number, so the
    // duplicate check does not interfere and the ordering index alone decides.
    auto deliveredAt = [&](int expectedBefore, int index) {
        layer->Reset(true);
        int number = 0;
        // A reset layer expects 0, from where 0x8FFF would be too far ahead and count as old.
        // Going through 0x7FFF first makes it acceptable.
        if (expectedBefore >= 0x8000) {  // reach it in two legal steps
            EXPECT_TRUE(Deliver(std::nullopt, {Msg(number++, 10, 1, 0, 0x7FFF)}));
        }
        EXPECT_TRUE(Deliver(std::nullopt, {Msg(number++, 10, 1, 0, expectedBefore - 1)}));
        Drain();
        EXPECT_TRUE(Deliver(std::nullopt, {Msg(number++, 10, 1, 0, index)}));
        return Drain().size() == 1;
    };
    EXPECT_FALSE(deliveredAt(10, 9));
    EXPECT_TRUE(deliveredAt(10, 10));
    // 0x8009 is 0x7FFF ahead of 10 and the last index taken; 0x800A, at 0x8000 ahead, is old. In
    // the upper half the reach is slightly longer: from 0x9000, 0x1001 is 0x8001 ahead and still
    // taken, while 0x1002 is not.
    EXPECT_TRUE(deliveredAt(10, 0x8009));
    EXPECT_FALSE(deliveredAt(10, 0x800A));
    EXPECT_TRUE(deliveredAt(0x9000, 0x1001));
    EXPECT_FALSE(deliveredAt(0x9000, 0x1002));
}

TEST_F(ReliabilityReceive, OrderedMessagesArriving210AreDelivered012) {
    // Both are held because index 0 of channel 5 is missing. Its arrival releases the whole run in
    // one go, without another datagram.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(2, 9, 12, 5, 2), Msg(1, 9, 11, 5, 1)}));
    EXPECT_TRUE(Drain().empty());
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 9, 10, 5, 0)}));
    EXPECT_EQ(Drain(), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(layer->GetStatistics().orderedHeldBack, 2u);
}

TEST_F(ReliabilityReceive, ChannelsAbove31AreDroppedForOrderedAndSequenced) {
    // 31 is the largest channel the five-bit field can carry. Ordered index 0 and sequenced index
    // 0 both get through on it, so the two kinds keep separate indices.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 9, 1, 31, 0), Msg(1, 7, 2, 31, 0), Msg(2, 8, 3)}));
    EXPECT_EQ(Drain(), (std::vector<int>{1, 2, 3}));
}

TEST_F(ReliabilityReceive, MalformedAcknowledgementBlockRejectsTheWholeDatagram) {
    // A range whose start lies above its end is malformed. Acknowledgements are read before
    // messages, so the valid message behind them is not delivered either.
    EXPECT_FALSE(Deliver(std::vector<WireRange>{{5, 3}}, {Msg(0, 8, 1)}));
    EXPECT_TRUE(Drain().empty());
    // A count that promises more ranges than the datagram holds.
    std::vector<uint8_t> lying = Forge(std::vector<WireRange>{{1, 1}}, {});
    lying[0] = 0xC4;  // 1 | count 1,1,0010 = 2
    // Two bytes is the shortest length that is parsed at all; a single byte would be ignored and
    // return true.
    lying.resize(2);
    EXPECT_FALSE(layer->HandleDatagram(lying.data(), 2, kPeer, {}, gNow));
}

TEST_F(ReliabilityReceive, OverlongOrEmptyMessageEndsTheDatagram) {
    WireMessage tooLong = Msg(1, 8, 2);
    // 4601 bits is one more than 575 bytes, so the payload needs a 576th. Message 0 in front of it
    // stays delivered, while message 2 behind it is lost with the rest of the datagram.
    tooLong.bits = 4601;
    tooLong.data.assign(576, 2);
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 8, 1), tooLong, Msg(2, 8, 3)}));
    EXPECT_EQ(Drain(), std::vector<int>{1});
    WireMessage empty = Msg(3, 8, 4);
    empty.bits = 0;
    empty.data.clear();
    ASSERT_TRUE(Deliver(std::nullopt, {empty, Msg(4, 8, 5)}));
    EXPECT_TRUE(Drain().empty());
    // A length whose bytes are not all there.
    WireMessage lying = Msg(5, 8, 6);
    // Claims 8 bytes where the datagram holds one.
    lying.bits = 64;
    ASSERT_TRUE(Deliver(std::nullopt, {lying}));
    EXPECT_TRUE(Drain().empty());
}

TEST_F(ReliabilityReceive, OneByteDatagramIsIgnored) {
    uint8_t byte = 0x80;
    // Accepted but not counted: too short a datagram is not an error, unlike a malformed
    // acknowledgement block, which returns false.
    EXPECT_TRUE(layer->HandleDatagram(&byte, 1, kPeer, {}, gNow));
    EXPECT_EQ(layer->GetStatistics().datagramsReceived, 0u);
    EXPECT_TRUE(layer->HandleDatagram(nullptr, 0, kPeer, {}, gNow));
}

// Cuts bytes into parts with consecutive message numbers and one shared split id. The count is
// rounded up, so 2000 bytes in parts of 500 give 4, and a last part may be shorter. partBytes must
// be above zero.
std::vector<WireMessage> SplitParts(int firstNumber, int kind, uint16_t splitId, const std::vector<uint8_t>& bytes,
                                    int partBytes) {
    std::vector<WireMessage> parts;
    const int count = (static_cast<int>(bytes.size()) + partBytes - 1) / partBytes;
    for (int i = 0; i < count; ++i) {
        WireMessage m;
        m.number = static_cast<uint16_t>(firstNumber + i);
        m.kind = kind;
        m.split = true;
        m.splitId = splitId;
        m.splitIndex = static_cast<uint32_t>(i);
        m.splitCount = static_cast<uint32_t>(count);
        const size_t end = std::min(bytes.size(), static_cast<size_t>((i + 1) * partBytes));
        m.data.assign(bytes.begin() + i * partBytes, bytes.begin() + static_cast<std::ptrdiff_t>(end));
        parts.push_back(m);
    }
    return parts;
}

TEST_F(ReliabilityReceive, SplitPartsInAnyOrderMakeOneMessage) {
    std::vector<uint8_t> payload(2000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 13);
    std::vector<WireMessage> parts = SplitParts(0, 8, 77, payload, 500);
    parts.back().bits = 8 * 500 - 3;  // a last part with a partial byte
    // Reversing gives 3, 2, 1, 0 and the rotation 2, 1, 0, 3. The short last part therefore
    // arrives last and completes the message.
    std::reverse(parts.begin(), parts.end());
    std::rotate(parts.begin(), parts.begin() + 1, parts.end());
    for (const WireMessage& part : parts) {
        ASSERT_TRUE(Deliver(std::nullopt, {part}));
        // Nothing may come out before the final part. After that one the output is left in place,
        // so that the single Drain below also catches a second copy caused by the repeated part.
        if (&part != &parts.back()) {
            EXPECT_TRUE(Drain().empty());
        }
    }
    ASSERT_TRUE(Deliver(std::nullopt, {parts[0]}));  // a duplicate part after completion
    EXPECT_EQ(Drain().size(), 1u);
    EXPECT_EQ(lastBits, 2000 * 8 - 3);
    EXPECT_EQ(lastBytes, payload);
}

TEST_F(ReliabilityReceive, IncompleteUnreliableSplitExpiresAndReliableOneWaits) {
    std::vector<uint8_t> payload(900, 5);
    std::vector<WireMessage> unreliable = SplitParts(0, 6, 1, payload, 450);
    std::vector<WireMessage> reliable = SplitParts(10, 8, 2, payload, 450);
    ASSERT_TRUE(Deliver(std::nullopt, {unreliable[0], reliable[0]}));
    EXPECT_EQ(layer->GetStatistics().partsWaitingForReassembly, 2u);
    // One microsecond past 10 s. Stale unreliable parts are dropped when the next split part
    // arrives, without an Update in between.
    gNow += 10'000'001;
    std::vector<WireMessage> other = SplitParts(20, 6, 3, payload, 450);
    ASSERT_TRUE(Deliver(std::nullopt, {other[0]}));
    EXPECT_EQ(layer->GetStatistics().partsWaitingForReassembly, 2u);  // reliable part and the new one
    // The other half of the unreliable message finds its partner gone and waits alone. The
    // reliable first part was acknowledged and would not be sent again, so it has to be kept.
    ASSERT_TRUE(Deliver(std::nullopt, {unreliable[1], reliable[1]}));
    EXPECT_EQ(Drain().size(), 1u);  // only the reliable message completes
}

TEST_F(ReliabilityReceive, MalformedSplitPartsAreRefusedWithOneLogLine) {
    WireMessage zeroCount{.number = 0, .split = true, .splitId = 1, .splitIndex = 0, .splitCount = 0, .data = {1}};
    // Part indices start at 0, so index 3 of 3 is already past the end.
    WireMessage indexPastCount{.number = 1, .split = true, .splitId = 1, .splitIndex = 3, .splitCount = 3, .data = {1}};
    WireMessage tooMany{.number = 2, .split = true, .splitId = 1, .splitIndex = 0,
                        .splitCount = ReliabilityLayer::kMaxSplitCount + 1, .data = {1}};
    for (const WireMessage& m : {zeroCount, indexPastCount, tooMany}) ASSERT_TRUE(Deliver(std::nullopt, {m}));
    WireMessage first{.number = 3, .split = true, .splitId = 2, .splitIndex = 0, .splitCount = 2, .data = {1}};
    // Part 0 fixed the count of split 2 at 2, so a part that claims 3 does not belong to it.
    WireMessage mismatch{.number = 4, .split = true, .splitId = 2, .splitIndex = 1, .splitCount = 3, .data = {1}};
    ASSERT_TRUE(Deliver(std::nullopt, {first, mismatch}));
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(layer->GetStatistics().refusedMessages, 4u);
    EXPECT_EQ(AcksSent(), (std::vector<WireRange>{{3, 3}}));  // refused ones are not acknowledged
    // Four refusals leave one line, so a stream of bad parts cannot flood the log.
    EXPECT_EQ(std::count(gReceiveLog.begin(), gReceiveLog.end(), '\n'), 1) << gReceiveLog;
    EXPECT_EQ(gReceiveLog.rfind("[Error]: ", 0), 0u);
}

// Parts of one split message that disagree on its kind or channel are refused; the
// whole would take the first part's, so a reliable first part and an ordered last one
// made an ordered message on no channel.
TEST_F(ReliabilityReceive, SplitPartsDisagreeingOnKindOrChannelAreRefused) {
    struct Case {
        const char* label;
        WireMessage first, second;
    };
    const int ordered = ReliabilityLayer::kReliableOrdered;
    const Case cases[] = {
        {"reliable then ordered",
         {.number = 0, .kind = ReliabilityLayer::kReliable, .split = true, .splitId = 1, .splitIndex = 0, .splitCount = 2, .data = {1}},
         {.number = 1, .kind = ordered, .channel = 0, .split = true, .splitId = 1, .splitIndex = 1, .splitCount = 2, .data = {2}}},
        {"ordered then reliable",
         {.number = 2, .kind = ordered, .channel = 1, .split = true, .splitId = 2, .splitIndex = 0, .splitCount = 2, .data = {1}},
         {.number = 3, .kind = ReliabilityLayer::kReliable, .split = true, .splitId = 2, .splitIndex = 1, .splitCount = 2, .data = {2}}},
        {"two channels",
         {.number = 4, .kind = ordered, .channel = 1, .split = true, .splitId = 3, .splitIndex = 0, .splitCount = 2, .data = {1}},
         {.number = 5, .kind = ordered, .channel = 2, .split = true, .splitId = 3, .splitIndex = 1, .splitCount = 2, .data = {2}}},
    };
    // Grows by one per case: the first part is accepted and waits, and just the second is refused.
    // Numbers and split ids differ between cases, so parts left over from one cannot match the
    // next.
    uint64_t refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(Deliver(std::nullopt, {c.first, c.second}));
        EXPECT_TRUE(Drain().empty());
        EXPECT_EQ(layer->GetStatistics().refusedMessages, ++refused);
    }
}

TEST_F(ReliabilityReceive, SplitChannelLimitRefusesNewSplitsUntilOneCompletes) {
    std::vector<uint8_t> payload(20, 1);
    int number = 0;
    std::vector<WireMessage> seconds;
    for (size_t id = 0; id < ReliabilityLayer::kMaxSplitChannels; ++id) {
        auto parts = SplitParts(number, 8, static_cast<uint16_t>(id), payload, 10);
        // Each message has two parts and so takes two numbers. Delivering just the first part
        // keeps its split channel occupied.
        number += 2;
        ASSERT_TRUE(Deliver(std::nullopt, {parts[0]}));
        seconds.push_back(parts[1]);
    }
    auto extra = SplitParts(number, 8, 999, payload, 10);
    ASSERT_TRUE(Deliver(std::nullopt, {extra[0]}));
    EXPECT_EQ(layer->GetStatistics().refusedMessages, 1u);
    // Completing one message frees its channel, which the extra split can then use.
    ASSERT_TRUE(Deliver(std::nullopt, {seconds[0]}));
    EXPECT_EQ(Drain().size(), 1u);
    // The refused part was not acknowledged; its resend is now taken.
    ASSERT_TRUE(Deliver(std::nullopt, {extra[0], extra[1]}));
    EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(ReliabilityReceive, HeldBackOrderedLimitRefusesEarlyMessagesButNeverTheExpectedOne) {
    const int limit = static_cast<int>(ReliabilityLayer::kMaxHeldBackOrdered);
    std::vector<WireMessage> batch;
    // Index 0 is left out, so each of these is early and has to be held. The first limit messages
    // fill the store and the last five are refused.
    for (int i = 1; i <= limit + 5; ++i) {
        batch.push_back(Msg(i, 9, i & 0xFF, 0, i));
        if (batch.size() == 40) {
            ASSERT_TRUE(Deliver(std::nullopt, batch));
            batch.clear();
        }
    }
    // Sends the rest when limit + 5 is not a multiple of 40.
    if (!batch.empty()) {
        ASSERT_TRUE(Deliver(std::nullopt, batch));
    }
    EXPECT_EQ(layer->GetStatistics().refusedMessages, 5u);
    // The expected index is taken even with the store full. Refusing it would leave the held
    // messages stuck, since nothing else can release them.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 9, 0, 0, 0)}));
    EXPECT_EQ(Drain().size(), static_cast<size_t>(limit + 1));
    // The refused ones come again (not acknowledged) and are taken now.
    for (int i = limit + 1; i <= limit + 5; ++i) ASSERT_TRUE(Deliver(std::nullopt, {Msg(i, 9, 1, 0, i)}));
    EXPECT_EQ(Drain().size(), 5u);
}

TEST_F(ReliabilityReceive, OutputQueueLimitRefusesUntilTheQueueIsTaken) {
    std::vector<WireMessage> batch;
    const int limit = static_cast<int>(ReliabilityLayer::kMaxOutputQueue);
    for (int i = 0; i < limit + 3; ++i) {
        batch.push_back(Msg(i, 8, 1));
        // The second condition flushes the last, possibly shorter, batch.
        if (batch.size() == 40 || i == limit + 2) {
            ASSERT_TRUE(Deliver(std::nullopt, batch));
            batch.clear();
        }
    }
    EXPECT_EQ(layer->GetStatistics().refusedMessages, 3u);
    EXPECT_EQ(Drain().size(), static_cast<size_t>(limit));
    // The refused numbers were not marked as received, so the same numbers count as new once Drain
    // has made room.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(limit, 8, 1), Msg(limit + 1, 8, 1), Msg(limit + 2, 8, 1)}));
    EXPECT_EQ(Drain().size(), 3u);
}

TEST_F(ReliabilityReceive, ReliableMessageArrivingAfterItsHoleWasGivenUpIsStillDeliveredOnce) {
    // 0 is lost; 1 and 2 wait behind it in order.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(1, 9, 11, 0, 1), Msg(2, 9, 12, 0, 2)}));
    // GetTimeout is in milliseconds and the clock in microseconds; the extra 1 takes it just past
    // the limit.
    gNow += static_cast<int64_t>(layer->GetTimeout()) * 1000 + 1;
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(3, 9, 13, 0, 3)}));  // gives the hole of 0 up
    // Giving up the hole affects just the duplicate window. Ordering still waits for index 0, so
    // 1, 2 and 3 stay held.
    EXPECT_TRUE(Drain().empty());
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 9, 10, 0, 0)}));  // the late resend
    EXPECT_EQ(Drain(), (std::vector<int>{10, 11, 12, 13}));
    // Number 0 is now behind the base and has been received, so this copy is a duplicate. The copy
    // before it was behind the base too, but had not been received until then.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 9, 10, 0, 0)}));  // and a duplicate of it
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(layer->GetStatistics().duplicateMessages, 1u);
}

TEST_F(ReliabilityReceive, UnreliableNumbersCountAsReceivedInTheWindow) {
    // Had 1 stayed a hole, the base would sit at 1 and 0x8002 would look 0x8001
    // behind it: acknowledged, then dropped as old.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 8, 1), Msg(1, 6, 2)}));
    // With 0 and 1 both received the base is 2, and 0x8002 is 0x8000 ahead of it, the furthest
    // distance that still counts as new.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0x8002, 8, 3)}));
    EXPECT_EQ(Drain(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(layer->GetStatistics().duplicateMessages, 0u);
}

TEST_F(ReliabilityReceive, ALostNumberHoldingTheBaseNeverMakesNewerNumbersOld) {
    // 0 is lost and its hole holds the base for the timeout; the newest numbers
    // run more than half the number space ahead of it meanwhile.
    for (int number : {1, 0x4000, 0x8000, 0xC000, 0xFFF0})
        ASSERT_TRUE(Deliver(std::nullopt, {Msg(number, 8, number & 0xFF)}));
    // With the base held at 0, 0xC000 would look 0x4000 behind it by distance alone, yet it has to
    // be delivered.
    EXPECT_EQ(Drain().size(), 5u);
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 8, 7)}));  // the late resend, taken once
    // The window remembers which numbers came in, so all three repeats are recognised, on both
    // sides of the halfway point.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 8, 7), Msg(0xC000, 8, 8), Msg(0xFFF0, 8, 9)}));
    EXPECT_EQ(Drain(), std::vector<int>{7});
    EXPECT_EQ(layer->GetStatistics().duplicateMessages, 3u);
}

TEST_F(ReliabilityReceive, AcknowledgementOfAWideRangeTouchesOnlyWhatItAcknowledges) {
    uint8_t byte = 1;
    ASSERT_TRUE(layer->Send(&byte, 8, 0, 8, 0, true, 576, gNow));
    gNow += 1'000'000;
    // The message has to be sent before it can await an acknowledgement.
    layer->Update(0, kPeer, 576, gNow, {});
    std::vector<WireRange> wide(200, WireRange{0, 65535});
    ASSERT_TRUE(Deliver(wide, {}));
    const ReliabilityStatistics& stats = layer->GetStatistics();
    EXPECT_EQ(stats.messagesAwaitingAcknowledgement, 0u);
    // 200 ranges of 65536 numbers make 13107200 acknowledgements. One of them matches the single
    // message sent, and the rest count as duplicates. The counter has to come out the same without
    // a visit to each number.
    EXPECT_EQ(stats.duplicateAcknowledgements, 200u * 65536u - 1u);
}

TEST_F(ReliabilityReceive, SplitProgressNoticesFollowTheInterval) {
    layer->SetSplitProgressInterval(2);
    std::vector<uint8_t> payload(50, 7);
    std::vector<WireMessage> parts = SplitParts(0, 8, 5, payload, 10);
    // Two of five parts reach the interval of 2, so a notice comes out of Receive although the
    // message itself is incomplete.
    ASSERT_TRUE(Deliver(std::nullopt, {parts[0], parts[1]}));
    EXPECT_EQ(Drain(), std::vector<int>{ReliabilityLayer::kSplitProgressMessageId});
    // One id byte and three 4-byte numbers make 13, followed by the 10 bytes of part 0. The
    // numbers are stored lowest byte first, so bytes 1, 5 and 9 hold these small values.
    EXPECT_EQ(lastBytes.size(), 13u + 10u);
    EXPECT_EQ(lastBytes[1], 2);   // parts held
    EXPECT_EQ(lastBytes[5], 5);   // parts in all
    EXPECT_EQ(lastBytes[9], 10);  // part 0's bytes
}

TEST_F(ReliabilityReceive, RandomGarbageNeverCrashes) {
    TransportRandom random(1234);
    std::vector<uint8_t> bytes;
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 2 to 601 bytes; a single byte would be ignored without being parsed.
        bytes.resize(2 + random.Next() % 600);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.Next());
        layer->HandleDatagram(bytes.data(), static_cast<int>(bytes.size()), kPeer, {}, gNow);
        // A millisecond per round adds up to 20 s, so limits that depend on time, such as the
        // expiry of split parts, come into play as well.
        gNow += 1000;
        if (round % 100 == 0) {
            // Emptying the output now and then keeps a full queue from turning later messages away
            // before they get further.
            Drain();
            layer->Update(0, kPeer, 576, gNow, {});
        }
    }
    SUCCEED();
}

}  // namespace

namespace {

using namespace reltest;

TEST_F(ReliabilityReceive, NothingWaitsOnceHeldBackOrderedMessagesAreDelivered) {
    // Index 1 arrives first and is held back; index 0 releases both.
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(1, 9, 2, 0, 1)}));
    EXPECT_TRUE(Drain().empty());
    ASSERT_TRUE(Deliver(std::nullopt, {Msg(0, 9, 1, 0, 0)}));
    EXPECT_EQ(Drain(), (std::vector<int>{1, 2}));
    // The acknowledgements still owed go out first, so that what IsDataWaiting reports next
    // depends on the held-back messages. Both have been delivered, and neither may still be
    // counted as waiting.
    AcksSent();
    // A connection closing "once nothing waits" can now close.
    EXPECT_FALSE(layer->IsDataWaiting());
}

}  // namespace
