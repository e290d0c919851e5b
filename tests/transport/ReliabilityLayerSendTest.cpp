/*
 * Checks which datagrams a ReliabilityLayer sends: their bit layout, how messages are split and
 * numbered, what shares a datagram, what is resent, and how far numbers may run ahead. Tests queue
 * messages, move the shared clock gNow by hand, run Update, and then read what the sink captured,
 * either as raw bytes or parsed back into messages. Traffic from the peer is built with Forge and
 * passed to HandleDatagram, so the layer sees an acknowledgement only when a test supplies one.
 * Each pass empties the sink first, so results have to be read or copied before the next pass.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "src/core/DebugLog.h"
#include "tests/transport/ReliabilityTestSupport.h"
#include "transport/ReliabilityLayer.h"

namespace {

using namespace reltest;

// A cipher that pads to 16-byte blocks, enough to exercise the encrypted sizes.
struct PaddingCipher : DatagramCipher {
    bool SetKey(const uint8_t*) override { return true; }
    void Clear() override {}
    bool Encrypt(uint8_t* buffer, int length, int* outLength) override {
        // Adds at least 6 bytes and rounds up to a multiple of 16: 10 bytes become 16, while 11
        // become 32. The padding is written in place, so the buffer needs room for the larger
        // size.
        const int total = (length + 6 + 15) / 16 * 16;
        for (int i = length; i < total; ++i) buffer[i] = 0;
        *outLength = total;
        return true;
    }
    // Padding is not stripped: the reported length stays the padded one.
    bool Decrypt(uint8_t*, int length, int* outLength) override {
        *outLength = length;
        return true;
    }
};

// A cipher that fails where it is told to.
struct FailingCipher : DatagramCipher {
    // Selects the stage that fails. When true, setting the key already fails; when false, the key
    // is accepted and the failure comes only with the first Encrypt.
    bool failKey = false;
    bool SetKey(const uint8_t*) override { return !failKey; }
    void Clear() override {}
    bool Encrypt(uint8_t*, int, int*) override { return false; }
    bool Decrypt(uint8_t*, int, int*) override { return false; }
};

// Adds two shorthands to the shared fixture, both fixed at a size limit of 576. Tests that need
// another limit, or expect Send to refuse, call the layer directly.
class ReliabilitySend : public LayerTest {
protected:
    // A negative bits value means the whole of data, eight bits per byte. A failed ASSERT_TRUE
    // returns from this helper only, so the calling test carries on.
    void Queue(std::vector<uint8_t> data, int kind, int priority = 0, int channel = 0, int bits = -1) {
        ASSERT_TRUE(layer->Send(data.data(), bits >= 0 ? bits : static_cast<int>(data.size()) * 8, priority, kind,
                                channel, true, 576, gNow));
    }
    // Advances the clock and runs one update; returns the datagrams it sent.
    std::vector<ParsedDatagram> Pass(int64_t advance = 1'000'000) {
        // The clock has to move before Update, because what is due for sending is judged against
        // gNow.
        gNow += advance;
        sink.datagrams.clear();
        layer->Update(0, kPeer, 576, gNow, {});
        std::vector<ParsedDatagram> out;
        for (const auto& d : sink.datagrams) {
            out.push_back(Parse(d));
            // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning
            // void. A datagram that fails to parse is still returned, and its bytes are printed in
            // hex.
            EXPECT_TRUE(out.back().ok) << Hex(d);
        }
        return out;
    }
};

TEST_F(ReliabilitySend, GoldenDatagramWithOneReliableMessage) {
    // In the expected bytes the number spills one bit into the third byte, so 0x43 is 0 1000 0 11:
    // last number bit, kind, unsplit flag and the first two length bits. The remaining 1000 plus
    // four padding bits give 0x80, and the payload starts on a byte boundary.
    Queue({0xAB}, ReliabilityLayer::kReliable);
    Pass();
    ASSERT_EQ(sink.datagrams.size(), 1u);
    // 0 | number 0x0000 | kind 1000 | unsplit 0 | length 8 = 1,1,1000 | pad | AB
    EXPECT_EQ(Hex(sink.datagrams[0]), Hex(Bytes({0x00, 0x00, 0x43, 0x80, 0xAB})));
}

TEST_F(ReliabilitySend, GoldenAcknowledgementOnlyDatagram) {
    // Receiving a kind 8 message leaves an acknowledgement owed, which the next pass sends
    // although no message is queued. The number goes out low byte first, hence 05 00.
    std::vector<uint8_t> in = Forge(std::nullopt, {{.number = 5, .kind = 8, .data = {1}}});
    ASSERT_TRUE(layer->HandleDatagram(in.data(), static_cast<int>(in.size()), kPeer, {}, gNow));
    Pass();
    ASSERT_EQ(sink.datagrams.size(), 1u);
    // 1 | count 1 = 1,1,0001 | single 1 | 05 00
    EXPECT_EQ(Hex(sink.datagrams[0]), Hex(Bytes({0xE3, 0x05, 0x00})));
}

TEST_F(ReliabilitySend, AFailedEncryptionSendsNothingNeverThePlainDatagram) {
    std::string log;
    // A lambda passed as a plain function pointer cannot capture, so it reaches the log through
    // this static. It is assigned separately because a static initialiser would run only once,
    // leaving a dangling pointer if the test were repeated.
    static std::string* sLog;
    sLog = &log;
    DebugLog_SetSink([](const char* text) { *sLog += text; });
    for (bool keyFails : {false, true}) {
        SCOPED_TRACE(keyFails ? "the key could not be set" : "encrypting fails");
        log.clear();
        // A fresh layer per case keeps the statistics and cipher state of the first case out of
        // the second. It starts without a sender, so the sink is attached again.
        layer = std::make_unique<ReliabilityLayer>();
        layer->SetDatagramSender(&sink);
        auto cipher = std::make_unique<FailingCipher>();
        cipher->failKey = keyFails;
        layer->SetDatagramCipher(std::move(cipher));
        const uint8_t key[16] = {};
        layer->SetEncryptionKey(key);
        Queue({0xAB, 0xCD}, ReliabilityLayer::kReliable);
        Queue({0xEF}, ReliabilityLayer::kUnreliable);
        // Two passes show that the refusal lasts, and that the second pass does not log it again:
        // one "not sent" is expected for both messages and both passes together.
        const size_t datagrams = Pass().size() + Pass().size();
        EXPECT_EQ(datagrams, 0u);
        EXPECT_EQ(layer->GetStatistics().datagramsSent, 0u);
        size_t refusals = 0;
        for (size_t at = log.find("not sent"); at != std::string::npos; at = log.find("not sent", at + 1)) ++refusals;
        EXPECT_EQ(refusals, 1u) << log;
        // Nor is a plain datagram taken in.
        std::vector<uint8_t> plain = Forge(std::nullopt, {{.number = 0, .kind = 6, .data = {1}}});
        EXPECT_FALSE(layer->HandleDatagram(plain.data(), static_cast<int>(plain.size()), kPeer, {}, gNow));
    }
    // The sink writes into a local string, so it is removed before that string goes out of scope.
    DebugLog_SetSink(nullptr);
}

// One row of expected sizes in bytes at a limit of 576: the largest payload that still travels
// whole, and the payload of a full part once a message is split.
struct SplitCase {
    int kind;
    bool encrypted;
    int largestUnsplit;
    int partBytes;
};

class SplitThreshold : public ReliabilitySend, public testing::WithParamInterface<SplitCase> {};

TEST_P(SplitThreshold, LargestUnsplitMessageAndPartSizeAt576Bytes) {
    const SplitCase c = GetParam();
    if (c.encrypted) {
        layer->SetDatagramCipher(std::make_unique<PaddingCipher>());
        const uint8_t key[16] = {};
        layer->SetEncryptionKey(key);
    }
    Queue(std::vector<uint8_t>(c.largestUnsplit, 1), c.kind);
    // One byte over the threshold has to give exactly two parts. For kind 8 unencrypted, 542 bytes
    // become 531 and 11.
    Queue(std::vector<uint8_t>(c.largestUnsplit + 1, 2), c.kind);
    const ReliabilityStatistics& stats = layer->GetStatistics();
    EXPECT_EQ(stats.unsplitMessages, 1u);
    EXPECT_EQ(stats.splitMessages, 1u);
    EXPECT_EQ(stats.totalParts, 2u);
    if (c.encrypted) return;  // the sink sees padded bytes
    std::vector<WireMessage> sent;
    // The messages may be spread over several passes, so they are gathered until the whole one and
    // both parts have been seen. Stopping at three also keeps later resends out of the list.
    for (int i = 0; i < 5 && sent.size() < 3; ++i)
        for (const ParsedDatagram& d : Pass()) sent.insert(sent.end(), d.messages.begin(), d.messages.end());
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_FALSE(sent[0].split);
    EXPECT_EQ(sent[0].data.size(), static_cast<size_t>(c.largestUnsplit));
    EXPECT_TRUE(sent[1].split);
    EXPECT_EQ(sent[1].data.size(), static_cast<size_t>(c.partBytes));
    EXPECT_EQ(sent[2].data.size(), static_cast<size_t>(c.largestUnsplit + 1 - c.partBytes));
    for (const auto& d : sink.datagrams) EXPECT_LE(d.size(), 548u);
}

// Kind 8 unencrypted fills 548 bytes with 541 of payload, leaving 7 for headers. Being split costs
// 10 more bytes (531), kind 9 costs 3 more (538 and 528), and encryption takes 16 from each figure
// (525 and 515). A change to any header field shifts these numbers.
INSTANTIATE_TEST_SUITE_P(Kinds, SplitThreshold,
                         testing::Values(SplitCase{8, false, 541, 531}, SplitCase{9, false, 538, 528},
                                         SplitCase{6, false, 541, 531}, SplitCase{8, true, 525, 515},
                                         SplitCase{9, true, 522, 512}));

TEST_F(ReliabilitySend, ZeroBitsAreRefusedAndOddArgumentsAreMended) {
    uint8_t byte = 1;
    EXPECT_FALSE(layer->Send(&byte, 0, 0, 8, 0, true, 576, gNow));
    EXPECT_FALSE(layer->IsDataWaiting());
    // Out-of-range arguments are replaced, not refused: priorities 7 and 4 are both counted under
    // priority 1, channel 40 goes out as 0, and kind 12 goes out as 8.
    Queue({1}, 9, /*priority*/ 7, /*channel*/ 40);
    Queue({2}, 12, /*priority*/ 4);
    EXPECT_EQ(layer->GetStatistics().queuedMessages[1], 2u);
    const auto datagrams = Pass();
    ASSERT_EQ(datagrams.size(), 1u);
    ASSERT_EQ(datagrams[0].messages.size(), 2u);
    EXPECT_EQ(datagrams[0].messages[0].kind, 9);
    EXPECT_EQ(datagrams[0].messages[0].channel, 0);
    EXPECT_EQ(datagrams[0].messages[1].kind, 8);
}

TEST_F(ReliabilitySend, SplitMessageUsesOneNumberPerPartAndOneSplitId) {
    Queue({7}, 8);                                       // number 0
    // 1603 bytes make three parts of 531 and a last one of 10, which is why message 4 is later
    // expected to hold 80 bits.
    Queue(std::vector<uint8_t>(531 * 3 + 10, 3), 8);     // numbers 1..4, split id 0
    Queue(std::vector<uint8_t>(600, 4), 8);              // numbers 5..6, split id 1
    Queue({8}, 8);                                       // number 7
    std::vector<WireMessage> sent;
    for (int i = 0; i < 10; ++i)
        for (const ParsedDatagram& d : Pass()) sent.insert(sent.end(), d.messages.begin(), d.messages.end());
    // Nothing is acknowledged here, so later passes can repeat numbers already sent. Only the
    // first eight messages are compared, and they must carry numbers 0 to 7 in order.
    std::vector<WireMessage> firstSends(sent.begin(), sent.begin() + 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(firstSends[i].number, i);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(firstSends[i].splitId, 0);
        EXPECT_EQ(firstSends[i].splitIndex, static_cast<uint32_t>(i - 1));
        EXPECT_EQ(firstSends[i].splitCount, 4u);
    }
    EXPECT_EQ(firstSends[5].splitId, 1);
    EXPECT_EQ(firstSends[6].splitCount, 2u);
    EXPECT_EQ(firstSends[4].bits, 10 * 8);
}

TEST_F(ReliabilitySend, MessagesOnlyDatagramStartsWithAZeroBit) {
    Queue({1, 2, 3}, 6);
    Pass();
    ASSERT_EQ(sink.datagrams.size(), 1u);
    // The top bit of the first byte tells whether an acknowledgement block comes first; compare
    // 0xE3 in the acknowledgement-only datagram.
    EXPECT_EQ(sink.datagrams[0][0] & 0x80, 0);
}

TEST_F(ReliabilitySend, NewMessageThatDoesNotFitLetsSmallerLowerPriorityOnesFill) {
    Queue(std::vector<uint8_t>(300, 1), 6, 0);
    Queue(std::vector<uint8_t>(300, 2), 6, 1);  // does not fit beside the first
    Queue(std::vector<uint8_t>(100, 3), 6, 2);  // does
    // 300 and 100 bytes share one datagram, while 300 and 300 would exceed 548. The skipped
    // message is not lost: it leads the second datagram of the same pass.
    const auto datagrams = Pass();
    ASSERT_EQ(datagrams.size(), 2u);
    ASSERT_EQ(datagrams[0].messages.size(), 2u);
    EXPECT_EQ(datagrams[0].messages[0].data[0], 1);
    EXPECT_EQ(datagrams[0].messages[1].data[0], 3);
    EXPECT_EQ(datagrams[1].messages[0].data[0], 2);
}

TEST_F(ReliabilitySend, ResendThatDoesNotFitEndsTheDatagram) {
    Queue(std::vector<uint8_t>(300, 1), 8);
    Queue(std::vector<uint8_t>(300, 2), 8);
    ASSERT_EQ(Pass().size(), 2u);
    // Queued only after both large messages have gone out once, so it is new while they are
    // resends. Resends are placed ahead of it.
    Queue({9}, 6, 3);
    // After the resend delay both are due again; the second resend does not fit
    // beside the first and ends that datagram even though the small new one would.
    const auto datagrams = Pass(layer->GetResendDelay() + 1);
    ASSERT_EQ(datagrams.size(), 2u);
    ASSERT_EQ(datagrams[0].messages.size(), 1u);
    EXPECT_EQ(datagrams[0].messages[0].number, 0);
    ASSERT_EQ(datagrams[1].messages.size(), 2u);
    EXPECT_EQ(datagrams[1].messages[0].number, 1);
    EXPECT_EQ(datagrams[1].messages[1].kind, 6);
}

TEST_F(ReliabilitySend, UnacknowledgedMessageIsResentWithItsNumberAndAcknowledgedOneIsNot) {
    Queue({1}, 8);
    Queue({2}, 8);
    ASSERT_EQ(Pass().size(), 1u);
    std::vector<uint8_t> ack = Forge(std::vector<WireRange>{{1, 1}}, {});
    ASSERT_TRUE(layer->HandleDatagram(ack.data(), static_cast<int>(ack.size()), kPeer, {}, gNow));
    // The forged datagram carries only acknowledgements and so calls for no reply. With half the
    // delay gone nothing is due either, and the pass sends nothing.
    EXPECT_TRUE(Pass(layer->GetResendDelay() / 2).empty());
    const auto datagrams = Pass(layer->GetResendDelay());
    ASSERT_EQ(datagrams.size(), 1u);
    ASSERT_EQ(datagrams[0].messages.size(), 1u);
    EXPECT_EQ(datagrams[0].messages[0].number, 0);
    EXPECT_EQ(layer->GetStatistics().resends, 1u);
}

TEST_F(ReliabilitySend, AcknowledgementBlockCoversNumbersAsRanges) {
    // 1, 2, 3 merge; 7 alone; 5 then 6 joins 7; 9 and 8 bridge to a single range.
    std::vector<WireMessage> in;
    for (int n : {1, 3, 2, 7, 5, 6, 10, 9, 3, 65535, 0}) in.push_back({.number = static_cast<uint16_t>(n), .data = {1}});
    std::vector<uint8_t> datagram = Forge(std::nullopt, in);
    ASSERT_TRUE(layer->HandleDatagram(datagram.data(), static_cast<int>(datagram.size()), kPeer, {}, gNow));
    const auto out = Pass();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].hasAcks);
    // The repeated 3 adds nothing, and 0 extends 1 to 3 downwards. Number 8 never arrives, so 5 to
    // 7 and 9 to 10 stay apart. Ranges do not wrap: 65535 and 0 are neighbours in sequence but are
    // reported separately, in ascending order.
    EXPECT_EQ(out[0].acks, (std::vector<WireRange>{{0, 3}, {5, 7}, {9, 10}, {65535, 65535}}));
    EXPECT_FALSE(layer->AreAcksWaiting());
}

TEST_F(ReliabilitySend, MessageNeedingTooManyPartsIsRefused) {
    // One byte beyond kMaxSplitCount full parts would need one part more. The refusal must leave
    // nothing queued, whereas exactly kMaxSplitCount parts are accepted.
    std::vector<uint8_t> huge(531 * ReliabilityLayer::kMaxSplitCount + 1);
    EXPECT_FALSE(layer->Send(huge.data(), static_cast<int>(huge.size()) * 8, 0, 8, 0, true, 576, gNow));
    EXPECT_FALSE(layer->IsDataWaiting());
    std::vector<uint8_t> largest(531 * ReliabilityLayer::kMaxSplitCount);
    EXPECT_TRUE(layer->Send(largest.data(), static_cast<int>(largest.size()) * 8, 0, 8, 0, true, 576, gNow));
}

TEST_F(ReliabilitySend, SizeLimitAbove576BuildsDatagramsFor576) {
    std::vector<uint8_t> data(1400, 5);
    ASSERT_TRUE(layer->Send(data.data(), 1400 * 8, 0, 8, 0, true, 1500, gNow));
    EXPECT_EQ(layer->GetStatistics().splitMessages, 1u);
    gNow += 1'000'000;
    layer->Update(0, kPeer, 1500, gNow, {});
    // The larger limit is not used: 1400 bytes are cut into 531, 531 and 338, one part per
    // datagram.
    ASSERT_EQ(sink.datagrams.size(), 3u);
    for (const auto& d : sink.datagrams) EXPECT_LE(d.size(), 548u);
}

TEST_F(ReliabilitySend, ReliableNumbersStayWithinHalfTheNumberSpaceOfTheOldestUnacknowledged) {
    // Everything but message 0 is acknowledged as it arrives; 0 stays lost.
    const int total = ReliabilityLayer::kMaxReliableNumbersInFlight + 50;
    for (int i = 0; i < total; ++i) Queue({static_cast<uint8_t>(i)}, 8);
    // Numbers are compared as plain integers, which works because they start at 0 and the test
    // sends too few to wrap past 65535.
    int highest = -1;
    auto run = [&](int passes, int stopAt) {
        for (int pass = 0; pass < passes && highest < stopAt; ++pass) {
            std::vector<WireRange> acks;
            for (const ParsedDatagram& d : Pass(100'000))
                for (const WireMessage& m : d.messages) {
                    highest = std::max(highest, static_cast<int>(m.number));
                    // Leaving out number 0 keeps it the oldest unacknowledged message, and that
                    // pins the window while all later numbers are confirmed.
                    if (m.number != 0) acks.push_back({m.number, m.number});
                }
            if (acks.empty()) continue;
            std::vector<uint8_t> ack = Forge(acks, {});
            ASSERT_TRUE(layer->HandleDatagram(ack.data(), static_cast<int>(ack.size()), kPeer, {}, gNow));
        }
    };
    run(1500, ReliabilityLayer::kMaxReliableNumbersInFlight - 1);
    // The highest number that can appear is total - 1, so this stop value is never reached and all
    // 20 passes run, giving the layer every chance to overstep the limit.
    run(20, total);  // nothing further goes out
    EXPECT_FALSE(layer->IsDeadConnection());
    EXPECT_EQ(highest, ReliabilityLayer::kMaxReliableNumbersInFlight - 1);
    // Acknowledging 0 releases the window, and the 50 messages held back can follow.
    std::vector<uint8_t> ack = Forge(std::vector<WireRange>{{0, 0}}, {});
    ASSERT_TRUE(layer->HandleDatagram(ack.data(), static_cast<int>(ack.size()), kPeer, {}, gNow));
    run(50, total - 1);
    EXPECT_EQ(highest, total - 1);
}

TEST_F(ReliabilitySend, UnreliableNumbersStayWithinTheSameReachOfTheOldestUnacknowledged) {
    // The receiver marks unreliable numbers too, so they may not run ahead of a
    // reliable message that is still being resent.
    layer->SetTimeout(1'000'000);  // alive while nothing is acknowledged
    Queue({1}, ReliabilityLayer::kReliable);
    const int total = ReliabilityLayer::kMaxReliableNumbersInFlight + 50;
    // Message i gets number i, as everything is queued at one priority. Only number 0 is reliable,
    // so it alone holds the window, and the unreliable ones must stop at the same limit.
    for (int i = 1; i < total; ++i) Queue({static_cast<uint8_t>(i)}, ReliabilityLayer::kUnreliable);
    int highest = -1;
    for (int pass = 0; pass < 2000 && highest < total - 1; ++pass)
        for (const ParsedDatagram& d : Pass(100'000))
            for (const WireMessage& m : d.messages) highest = std::max(highest, static_cast<int>(m.number));
    EXPECT_EQ(highest, ReliabilityLayer::kMaxReliableNumbersInFlight - 1);
    std::vector<uint8_t> ack = Forge(std::vector<WireRange>{{0, 0}}, {});
    ASSERT_TRUE(layer->HandleDatagram(ack.data(), static_cast<int>(ack.size()), kPeer, {}, gNow));
    for (int pass = 0; pass < 50 && highest < total - 1; ++pass)
        for (const ParsedDatagram& d : Pass(100'000))
            for (const WireMessage& m : d.messages) highest = std::max(highest, static_cast<int>(m.number));
    EXPECT_EQ(highest, total - 1);
}

}  // namespace
