// What leaves the socket must fit the 576-byte buffer every receiver reads into,
// once the scrambler's check byte and the wire mixer's marker and k chunk numbers
// are added: the reliability layer's largest datagrams - plain, encrypted and
// acknowledgement-only - through the real send path, for several chunk counts.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/transport/ReliabilityTestSupport.h"
#include "tools/netsim/InboundDatagramDecoder.h"
#include "transport/DatagramScrambler.h"
#include "transport/ProtocolSettings.h"
#include "transport/ReliabilityLayer.h"
#include "transport/SecureBlockCodec.h"
#include "transport/SocketLayer.h"
#include "transport/WireMixer.h"

namespace {

using namespace reltest;

enum class Kind { Plain, Encrypted, AcknowledgementsOnly };

struct SizeCase {
    int chunkCount;
    Kind kind;
};

// The array is indexed by the enum's value, so its order must follow Kind. The case of 26 chunks
// encrypted becomes EncryptedK26.
std::string Name(const testing::TestParamInfo<SizeCase>& info) {
    const char* kinds[] = {"Plain", "Encrypted", "AcknowledgementsOnly"};
    return std::string(kinds[static_cast<int>(info.param.kind)]) + "K" + std::to_string(info.param.chunkCount);
}

// Given both to the sending layer and to the codec in Recover, which could not open the frames
// with a different key.
constexpr uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

class DatagramSize : public testing::TestWithParam<SizeCase> {
protected:
    void SetUp() override {
        // The virtual clock counts microseconds; Run moves it by 1'000'000 for each second.
        gNow = 1'000'000'000;
        KitClock_SetSource(VirtualNow);
        ASSERT_TRUE(ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings));
        // Must replace the loaded count before the scrambler and the mixer are built from these
        // settings; Recover's decoder uses them too.
        settings.chunkCount = static_cast<uint32_t>(GetParam().chunkCount);
        scrambler = std::make_unique<DatagramScrambler>(settings);
        mixer = std::make_unique<WireMixer>(settings);
        // The socket layer gets plain pointers to objects this fixture owns, in state shared by
        // the whole process. TearDown therefore clears them before the fixture is destroyed, or
        // the next sender would use freed objects.
        SocketLayer::SetOutgoingTransforms(scrambler.get(), mixer.get());
        sender = SocketLayer::CreateBoundSocket(0, false, "127.0.0.1");
        receiver = SocketLayer::CreateBoundSocket(0, false, "127.0.0.1");
        ASSERT_NE(sender, -1);
        ASSERT_NE(receiver, -1);
        // Port 0 let the system choose a free port, so the real one is asked for here. Recover
        // hands the same port to the decoder.
        to = PeerAddress{htonl(INADDR_LOOPBACK), SocketLayer::GetLocalPort(receiver)};
        layer.SetDatagramCipher(std::make_unique<SecureBlockCodec>(settings));
    }
    void TearDown() override {
        SocketLayer::CloseSocket(sender);
        SocketLayer::CloseSocket(receiver);
        SocketLayer::SetOutgoingTransforms(nullptr, nullptr);
        KitClock_SetSource(nullptr);
    }

    // Whole datagrams as they arrived, read into a buffer far larger than 576.
    void Drain() {
        for (;;) {
            pollfd p{receiver, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) return;
            // A datagram longer than the buffer is cut off silently by recv, so a 600-byte one
            // read into 576 bytes would look as if it fitted.
            uint8_t buffer[4096];
            const ssize_t length = ::recv(receiver, buffer, sizeof buffer, 0);
            if (length <= 0) return;
            wire.emplace_back(buffer, buffer + length);
        }
    }
    // Draining after every step keeps datagrams from piling up in the receiving socket, where the
    // system would drop the excess. Nothing that arrives is fed back to the layer, so it never
    // sees its messages acknowledged.
    void Run(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            gNow += 1'000'000;
            layer.Update(sender, to, 576, gNow, {});
            Drain();
        }
    }
    // The layer's datagram behind a wire datagram: unshuffled, unscrambled and,
    // when encrypted, unframed.
    bool Recover(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* out) {
        InboundDatagramDecoder decoder(settings, to.port);
        out->resize(bytes.size() + DatagramCipher::kMaxGrowth);
        int length = 0;
        if (!decoder.Decode(bytes.data(), static_cast<int>(bytes.size()), out->data(), &length)) return false;
        // Acknowledgement-only datagrams are encrypted too: the test sets the key for every kind
        // but Plain.
        if (GetParam().kind == Kind::Encrypted || GetParam().kind == Kind::AcknowledgementsOnly) {
            SecureBlockCodec codec(settings);
            if (!codec.SetKey(kKey) || !codec.Decrypt(out->data(), length, &length)) return false;
        }
        out->resize(static_cast<size_t>(length));
        return true;
    }

    ProtocolSettings settings;
    std::unique_ptr<DatagramScrambler> scrambler;
    std::unique_ptr<WireMixer> mixer;
    ReliabilityLayer layer;
    int sender = -1;
    int receiver = -1;
    PeerAddress to{};
    std::vector<std::vector<uint8_t>> wire;
};

// Fills the layer with more than one datagram can carry, lets it send for 20 virtual seconds, then
// decodes all that arrived. Both the size limit and the completeness of the content are checked,
// since a layer that dropped what did not fit would pass the first alone.
TEST_P(DatagramSize, TheLargestDatagramsReachA576ByteBufferWhole) {
    const SizeCase c = GetParam();
    size_t expectedMessages = 0;
    if (c.kind == Kind::AcknowledgementsOnly) {
        // Every second number received: each one a range of its own.
        for (int number = 0; number < 4000; number += 2) {
            // Numbers 0, 2, 4 up to 3998 have no neighbours to merge with, which gives 2000
            // ranges. The forged datagrams are plain, so they go in before the key is set below.
            std::vector<uint8_t> in = Forge(std::nullopt, {{.number = static_cast<uint16_t>(number), .data = {7}}});
            ASSERT_TRUE(layer.HandleDatagram(in.data(), static_cast<int>(in.size()), to, {}, gNow));
        }
        // Each received message is handed over as an array the caller must delete.
        uint8_t* data = nullptr;
        while (layer.Receive(&data)) delete[] data;
    }
    if (c.kind != Kind::Plain) layer.SetEncryptionKey(kKey);
    if (c.kind != Kind::AcknowledgementsOnly) {
        // One message split into full parts, and many small ones filling datagrams up.
        std::vector<uint8_t> big(6000);
        for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
        // Lengths are given in bits: 6000 bytes are 48000, and the small messages' 3 bytes are 24.
        ASSERT_TRUE(layer.Send(big.data(), static_cast<int>(big.size()) * 8, 0, ReliabilityLayer::kReliableOrdered, 0,
                               true, 576, gNow));
        for (int i = 0; i < 600; ++i) {
            uint8_t small[3] = {static_cast<uint8_t>(i), 1, 2};
            ASSERT_TRUE(layer.Send(small, 24, 1, ReliabilityLayer::kUnreliable, 0, true, 576, gNow));
        }
        // Each part of the split message travels under a number of its own, so the total is the
        // 600 small messages plus the parts counted while sending.
        expectedMessages = 600 + layer.GetStatistics().totalParts;
    }
    Run(20);

    ASSERT_FALSE(wire.empty());
    // The lower bound on the largest size keeps the test from passing on small datagrams that
    // never come near the limit.
    size_t largest = 0, ranges = 0;
    std::set<uint16_t> messages;  // resends counted once
    for (const std::vector<uint8_t>& bytes : wire) {
        EXPECT_LE(bytes.size(), static_cast<size_t>(SocketLayer::kReceiveBufferBytes));
        largest = std::max(largest, bytes.size());
        std::vector<uint8_t> datagram;
        ASSERT_TRUE(Recover(bytes, &datagram)) << bytes.size() << " bytes";
        const ParsedDatagram parsed = Parse(datagram);
        ASSERT_TRUE(parsed.ok);
        for (const WireMessage& m : parsed.messages) messages.insert(m.number);
        ranges += parsed.acks.size();
    }
    // The datagrams were built up to the edge, and all of it went out.
    EXPECT_GE(largest, static_cast<size_t>(SocketLayer::kReceiveBufferBytes) - 40);
    if (c.kind == Kind::AcknowledgementsOnly) {
        // Ranges are summed without removing repeats, so one sent twice fails this as surely as
        // one lost.
        EXPECT_EQ(ranges, 2000u);
    } else {
        EXPECT_EQ(messages.size(), expectedMessages);
    }
}

// A higher chunk count adds more chunk numbers to each datagram and leaves less of the 576 bytes
// for the layer's own content; 255 is the tightest case here.
INSTANTIATE_TEST_SUITE_P(ChunkCounts, DatagramSize,
                         testing::Values(SizeCase{1, Kind::Plain}, SizeCase{1, Kind::Encrypted},
                                         SizeCase{1, Kind::AcknowledgementsOnly}, SizeCase{26, Kind::Plain},
                                         SizeCase{26, Kind::Encrypted}, SizeCase{26, Kind::AcknowledgementsOnly},
                                         SizeCase{27, Kind::Plain}, SizeCase{27, Kind::Encrypted},
                                         SizeCase{27, Kind::AcknowledgementsOnly}, SizeCase{255, Kind::Plain},
                                         SizeCase{255, Kind::Encrypted}, SizeCase{255, Kind::AcknowledgementsOnly}),
                         Name);

}  // namespace
