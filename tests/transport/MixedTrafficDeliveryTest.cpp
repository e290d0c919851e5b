// Two reliability layers joined by simulated links in memory, on a virtual clock:
// a busy sender mixing unreliable sync with reliable ordered messages, as a game
// server does. Every reliable message must arrive exactly once and in order,
// however the unreliable ones around it fare.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/netsim/NetworkSimulator.h"
#include "transport/KitClock.h"
#include "transport/ReliabilityLayer.h"

namespace {

int64_t gMixedClock = 0;
int64_t MixedClock() { return gMixedClock; }

constexpr int64_t kMixedPass = 5'000;  // one network-thread pass
// No socket is involved; these addresses only tell each layer whom it is talking to.
const PeerAddress kSenderAddress{0x0100007F, 1001};
const PeerAddress kReceiverAddress{0x0100007F, 1002};

// A layer's datagrams enter its outgoing link.
struct LinkSender : DatagramSender {
    NetworkSimulator* link = nullptr;
    // The address is ignored because a link has one far end. The interface passes no time, so the
    // global clock stamps the datagram.
    void SendDatagram(int, const uint8_t* bytes, int length, const PeerAddress&) override {
        link->Offer(bytes, length, gMixedClock);
    }
};

struct MixedTrafficCase {
    const char* name;
    int messagesPerSecond;  // one in five reliable ordered, the rest unreliable
    LinkConditions link;
};
// Lets gtest name the case in its messages instead of dumping the struct's bytes.
void PrintTo(const MixedTrafficCase& c, std::ostream* out) { *out << c.name; }

class MixedTraffic : public testing::TestWithParam<MixedTrafficCase> {
protected:
    void SetUp() override {
        gMixedClock = 10'000'000'000;
        KitClock_SetSource(MixedClock);
        const MixedTrafficCase& c = GetParam();
        // Separate seeds, so the two directions do not suffer the same fates in step.
        toReceiver = std::make_unique<NetworkSimulator>(c.link, 1234);
        toSender = std::make_unique<NetworkSimulator>(c.link, 5678);
        sender = std::make_unique<ReliabilityLayer>();
        receiver = std::make_unique<ReliabilityLayer>();
        senderOut.link = toReceiver.get();
        receiverOut.link = toSender.get();
        sender->SetDatagramSender(&senderOut);
        receiver->SetDatagramSender(&receiverOut);
        // Round trip in milliseconds: 2 * 15'000 / 1000 = 30 for the lossless links, 40 for the
        // lossy one.
        const uint32_t ping = static_cast<uint32_t>(2 * c.link.latency / 1000);
        sender->SetPing(ping);
        receiver->SetPing(ping);
    }
    void TearDown() override { KitClock_SetSource(nullptr); }

    // Both layers are updated before anything is delivered, and whatever has fallen due by this
    // pass is handed over in it: with a latency of 15'000 and no jitter, a datagram arrives three
    // passes after it was offered.
    void Pass() {
        gMixedClock += kMixedPass;
        sender->Update(0, kReceiverAddress, 576, gMixedClock, {});
        receiver->Update(0, kSenderAddress, 576, gMixedClock, {});
        std::vector<uint8_t> datagram;
        while (toReceiver->TakeDue(gMixedClock, &datagram))
            receiver->HandleDatagram(datagram.data(), static_cast<int>(datagram.size()), kSenderAddress, {}, gMixedClock);
        while (toSender->TakeDue(gMixedClock, &datagram))
            sender->HandleDatagram(datagram.data(), static_cast<int>(datagram.size()), kReceiverAddress, {}, gMixedClock);
        uint8_t* data = nullptr;
        // Receive gives the size in bits, 0 when nothing is left, and the buffer then belongs to
        // the caller, hence the delete[]. Only 40-bit messages tagged R are recorded; the
        // unreliable ones are released uncounted.
        while (int bits = receiver->Receive(&data)) {
            if (bits == 40 && data[0] == 'R') {
                uint32_t sequence = 0;
                std::memcpy(&sequence, data + 1, 4);
                reliableReceived.push_back(sequence);
            }
            delete[] data;
        }
    }

    // One tag byte and 4 bytes of sequence number make up the 40 bits that Pass looks for.
    void Queue(uint8_t tag, uint32_t sequence, int kind) {
        uint8_t message[5] = {tag};
        std::memcpy(message + 1, &sequence, 4);
        ASSERT_TRUE(sender->Send(message, 40, 1, kind, 0, true, 576, gMixedClock));
    }

    // Declaration order matters: members are destroyed last to first, so the layers go before the
    // senders they point to, and those before the links.
    std::unique_ptr<NetworkSimulator> toReceiver, toSender;
    LinkSender senderOut, receiverOut;
    std::unique_ptr<ReliabilityLayer> sender, receiver;
    std::vector<uint32_t> reliableReceived;
};

TEST_P(MixedTraffic, EveryReliableMessageArrivesOnceAndInOrder) {
    const MixedTrafficCase& c = GetParam();
    // Multiplied before dividing, so nothing is rounded away: 3000 messages a second give 15 a
    // pass, 6000 give 30 and 8000 give 40.
    const int perPass = c.messagesPerSecond * static_cast<int>(kMixedPass) / 1'000'000;
    const int64_t sendingEnds = gMixedClock + 25'000'000;  // longer than the 10 s a hole is kept
    uint32_t reliableSent = 0, unreliableSent = 0;
    while (gMixedClock < sendingEnds) {
        for (int i = 0; i < perPass; ++i) {
            if (i % 5 == 0)
                Queue('R', reliableSent++, ReliabilityLayer::kReliableOrdered);
            else
                Queue('U', unreliableSent++, ReliabilityLayer::kUnreliable);
        }
        Pass();
    }
    const int64_t deadline = gMixedClock + 60'000'000;
    while (reliableReceived.size() < reliableSent && gMixedClock < deadline && !sender->IsDeadConnection()) Pass();
    for (int i = 0; i < 200; ++i) Pass();  // nothing more may come

    EXPECT_FALSE(sender->IsDeadConnection());
    ASSERT_EQ(reliableReceived.size(), reliableSent) << "sent at " << c.messagesPerSecond << " messages/s";
    for (uint32_t i = 0; i < reliableSent; ++i) ASSERT_EQ(reliableReceived[i], i) << "at " << i;
    // The run really went past the window's reach.
    EXPECT_GT(reliableSent + unreliableSent, 0x10000u);
    if (c.link.loss > 0) {
        EXPECT_GT(sender->GetStatistics().resends, 0u);
    }
}

LinkConditions Lossless() {
    LinkConditions link;
    link.latency = 15'000;
    return link;
}

// Jitter of 10'000 is as long as two passes, so delays differ enough to matter between datagrams
// sent in neighbouring passes.
LinkConditions Lossy() {
    LinkConditions link;
    link.loss = 0.03;
    link.duplication = 0.02;
    link.reordering = 0.05;
    link.latency = 20'000;
    link.jitter = 10'000;
    return link;
}

// The case names become part of the test names, so gtest needs them distinct and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Links, MixedTraffic,
                         testing::Values(MixedTrafficCase{"Lossless3000", 3000, Lossless()},
                                         MixedTrafficCase{"Lossless8000", 8000, Lossless()},
                                         MixedTrafficCase{"Lossy6000", 6000, Lossy()}),
                         [](const testing::TestParamInfo<MixedTrafficCase>& info) { return info.param.name; });

}  // namespace
