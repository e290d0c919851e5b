/*
 * Sends and receives UDP datagrams over loopback and checks what SocketLayer reports and what
 * arrives. SetUp installs the scrambler and the mixer, then binds a receiver and a sender on ports
 * the system picks; TearDown takes the transforms out again. SendTo puts a payload through both
 * transforms, while SendRaw goes straight to the system call, so tests can tell the sending path
 * from the receiving one. Datagrams come back through ReceiveOne or a Captured object, and an
 * InboundDatagramDecoder turns the wire form into the payload. The transforms and the clock source
 * are shared by the whole process, so tests that change them must put them back. The later tests
 * need no fixture: they cover binding, host lookup and address order.
 */
#include "transport/SocketLayer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/netsim/InboundDatagramDecoder.h"
#include "transport/DatagramScrambler.h"
#include "transport/KitClock.h"
#include "transport/ProtocolSettings.h"
#include "transport/WireMixer.h"

namespace {

// Kept in network byte order, the form that sin_addr, SendTo and the receive callback use, so it
// must not be converted again.
const uint32_t kSocketLoopback = htonl(INADDR_LOOPBACK);

// A failed load is recorded but does not stop the caller, which then goes on with default
// settings.
ProtocolSettings ShippedSettings() {
    ProtocolSettings s;
    EXPECT_TRUE(ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &s));
    return s;
}

// Copies the bytes of a datagram during the callback, so that they stay valid after ReceiveFrom
// returns. It also checks that the source address is loopback.
struct Captured : DatagramReceiver {
    std::vector<std::vector<uint8_t>> datagrams;
    std::vector<uint16_t> ports;
    void HandleIncomingDatagram(uint32_t address, uint16_t port, uint8_t* bytes, int length) override {
        EXPECT_EQ(address, kSocketLoopback);
        ports.push_back(port);
        datagrams.emplace_back(bytes, bytes + length);
    }
};

// Waits at most two seconds and ignores the result: after a timeout the ReceiveFrom that follows
// finds nothing, and its check fails instead of the test hanging.
void WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 2000);
}

// Bypasses SocketLayer, so the bytes leave without scrambling or shuffling. A failed ASSERT here
// ends this helper, not the test that called it.
void SendRaw(int from, int toPort, const std::vector<uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(toPort));
    to.sin_addr.s_addr = kSocketLoopback;
    ASSERT_EQ(::sendto(from, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
}

class SocketLayerTest : public testing::Test {
protected:
    void SetUp() override {
        settings = ShippedSettings();
        scrambler = std::make_unique<DatagramScrambler>(settings);
        mixer = std::make_unique<WireMixer>(settings);
        // SocketLayer is handed raw pointers while the fixture keeps ownership, so they must be
        // cleared before the two objects are destroyed.
        SocketLayer::SetOutgoingTransforms(scrambler.get(), mixer.get());
        // Port 0 lets the system choose a free port, which GetLocalPort then reads back; tests
        // running side by side do not collide.
        receiver = SocketLayer::CreateBoundSocket(0, false, "127.0.0.1");
        sender = SocketLayer::CreateBoundSocket(0, false, "");
        ASSERT_NE(receiver, -1);
        ASSERT_NE(sender, -1);
        receiverPort = SocketLayer::GetLocalPort(receiver);
    }
    // Runs before the fixture's members are destroyed, so the transforms are unset while they
    // still exist. Resetting the clock source undoes the virtual clock of the rate test.
    void TearDown() override {
        SocketLayer::CloseSocket(receiver);
        SocketLayer::CloseSocket(sender);
        SocketLayer::SetOutgoingTransforms(nullptr, nullptr);
        KitClock_SetSource(nullptr);
    }

    // Expects exactly one datagram from one ReceiveFrom call. After a failure it returns an empty
    // vector, so the caller's own checks can still run.
    std::vector<uint8_t> ReceiveOne() {
        WaitReadable(receiver);
        Captured captured;
        int error = 99;
        EXPECT_EQ(SocketLayer::ReceiveFrom(receiver, &captured, &error), 1);
        EXPECT_EQ(captured.datagrams.size(), 1u);
        return captured.datagrams.empty() ? std::vector<uint8_t>{} : captured.datagrams[0];
    }

    ProtocolSettings settings;
    std::unique_ptr<DatagramScrambler> scrambler;
    std::unique_ptr<WireMixer> mixer;
    int receiver = -1;
    int sender = -1;
    uint16_t receiverPort = 0;
};

// Scrambling adds one check byte. If the result is shorter than the chunk count k it is sent as it
// is; otherwise the mixer adds a marker and k order bytes. So n = k - 2 gives k - 1 bytes on the
// wire, while n = k - 1 reaches k and grows to 2k + 1. The sizes in the loop stand on both sides
// of that step.
TEST_F(SocketLayerTest, EveryDatagramLeavesScrambledAndShuffledAndDecodesBack) {
    const int k = static_cast<int>(settings.chunkCount);
    InboundDatagramDecoder decoder(settings, receiverPort);
    for (int n : {0, 1, k - 2, k - 1, k, 100, 548}) {
        std::vector<uint8_t> payload(static_cast<size_t>(n));
        // The pattern depends on the size too, so a datagram left over from an earlier round would
        // not pass for this one.
        for (int i = 0; i < n; ++i) payload[i] = static_cast<uint8_t>(i * 31 + n);
        ASSERT_EQ(SocketLayer::SendTo(sender, payload.data(), n, kSocketLoopback, receiverPort), 0);
        const std::vector<uint8_t> wire = ReceiveOne();
        const size_t expected = n + 1 < k ? n + 1 : n + 2 + k;
        EXPECT_EQ(wire.size(), expected) << n;
        // Short payloads are left out: with n = 0 both sides are empty and equal, and a few bytes
        // could match by chance.
        if (n >= 16) {
            EXPECT_NE(std::vector<uint8_t>(wire.end() - n, wire.end()), payload);
        }
        // The plain form is shorter than the wire form, so the wire size is room enough; the
        // buffer is cut to the decoded length afterwards.
        std::vector<uint8_t> decoded(wire.size());
        int decodedLength = -1;
        ASSERT_TRUE(decoder.Decode(wire.data(), static_cast<int>(wire.size()), decoded.data(), &decodedLength)) << n;
        decoded.resize(static_cast<size_t>(decodedLength));
        EXPECT_EQ(decoded, payload);
    }
}

TEST_F(SocketLayerTest, LargestReliabilityDatagramFitsTheReceiveBuffer) {
    // 576 - 28 bytes is the most a datagram built under the size limit holds.
    std::vector<uint8_t> payload(548, 0x77);
    // On the wire these 548 bytes become 550 plus the chunk count: a check byte, a marker and one
    // order byte per chunk.
    ASSERT_EQ(SocketLayer::SendTo(sender, payload.data(), 548, kSocketLoopback, receiverPort), 0);
    EXPECT_LE(ReceiveOne().size(), static_cast<size_t>(SocketLayer::kReceiveBufferBytes));
}

// Receiving undoes no transform: what SendRaw wrote reaches the callback byte for byte, and
// decoding is left to the layer above.
TEST_F(SocketLayerTest, ReceiveHandsTheSenderAndTheBytesAsReceived) {
    SendRaw(sender, receiverPort, {1, 2, 3});
    WaitReadable(receiver);
    Captured captured;
    int error = 99;
    EXPECT_EQ(SocketLayer::ReceiveFrom(receiver, &captured, &error), 1);
    ASSERT_EQ(captured.datagrams.size(), 1u);
    EXPECT_EQ(captured.datagrams[0], (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(captured.ports[0], SocketLayer::GetLocalPort(sender));
    // With the queue empty the call returns 0 at once and leaves the error at 0, so "nothing
    // there" differs from a failure.
    EXPECT_EQ(SocketLayer::ReceiveFrom(receiver, &captured, &error), 0);
    EXPECT_EQ(error, 0);
}

// The values repeat after 256, so the last byte kept, at index 575, is 63. The other 24 bytes are
// lost, not delivered as a second datagram.
TEST_F(SocketLayerTest, LongDatagramIsCutTo576Bytes) {
    std::vector<uint8_t> big(600);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
    SendRaw(sender, receiverPort, big);
    const std::vector<uint8_t> got = ReceiveOne();
    EXPECT_EQ(got, std::vector<uint8_t>(big.begin(), big.begin() + 576));
}

// The result 1 means that a datagram was taken from the socket, so a loop that drains until the
// result changes does not stop early at an empty one.
TEST_F(SocketLayerTest, ZeroLengthDatagramReturnsOneWithoutCallingThePeer) {
    SendRaw(sender, receiverPort, {});
    WaitReadable(receiver);
    Captured captured;
    int error = 99;
    EXPECT_EQ(SocketLayer::ReceiveFrom(receiver, &captured, &error), 1);
    EXPECT_TRUE(captured.datagrams.empty());
}

TEST_F(SocketLayerTest, NoSocketIsReportedOnBothPaths) {
    int error = 0;
    EXPECT_EQ(SocketLayer::ReceiveFrom(-1, nullptr, &error), -1);
    // The error starts at 0, so this shows that the call wrote it.
    EXPECT_EQ(error, -1);
    const uint8_t byte = 1;
    EXPECT_EQ(SocketLayer::SendTo(-1, &byte, 1, kSocketLoopback, receiverPort), -1);
}

// One byte over the limit gives 1, the result of a failed send, and not the -1 of a missing
// socket.
TEST_F(SocketLayerTest, OverlongDatagramIsRefused) {
    std::vector<uint8_t> payload(SocketLayer::kMaxSendBytes + 1);
    EXPECT_EQ(SocketLayer::SendTo(sender, payload.data(), static_cast<int>(payload.size()), kSocketLoopback, receiverPort), 1);
}

// The clock source is a plain function and cannot capture anything, so its time is a global. It
// stands still until a test moves it.
int64_t gVirtualMicros = 0;
int64_t VirtualClock() { return gVirtualMicros; }

TEST_F(SocketLayerTest, RateCapDropsThe3500thDatagramOfAWindowAndANewWindowReopens) {
    KitClock_SetSource(VirtualClock);
    // Three bytes, so that a drop (its length) differs from a failed send (1).
    const uint8_t three[3] = {1, 2, 3};
    gVirtualMicros = 7'000'000'000;
    SocketLayer::SendTo(sender, three, 3, kSocketLoopback, receiverPort);  // whatever window was open ends here
    // Five seconds is longer than the one-second window, so the first send of the loop opens a new
    // one.
    gVirtualMicros += 5'000'000;
    // Opens a window (not counted), then 3499 counted datagrams go out.
    for (int i = 0; i < 3500; ++i) {
        ASSERT_NE(SocketLayer::SendTo(sender, three, 3, kSocketLoopback, receiverPort), 3) << i;
        // Drain so the loopback buffers never refuse a send.
        if (i % 200 == 0) {
            // A null receiver throws the datagrams away; the loop ends as soon as the result is no
            // longer 1.
            int error = 0;
            while (SocketLayer::ReceiveFrom(receiver, nullptr, &error) == 1) {
            }
        }
    }
    // Seven bytes, so that the drop result 7 cannot be mistaken for a failed send (1).
    const uint8_t bytes[7] = {};
    EXPECT_EQ(SocketLayer::SendTo(sender, bytes, 7, kSocketLoopback, receiverPort), 7);
    // The window opened when the loop began and virtual time has not moved since. At 999,000
    // microseconds sends are still dropped; 1,000 more complete the second and the next send goes
    // out.
    gVirtualMicros += 999'000;
    EXPECT_EQ(SocketLayer::SendTo(sender, bytes, 7, kSocketLoopback, receiverPort), 7);
    gVirtualMicros += 1'000;
    EXPECT_EQ(SocketLayer::SendTo(sender, bytes, 7, kSocketLoopback, receiverPort), 0);
}

TEST(SocketLayerSetup, CreateBindsAnyAddressForAnEmptyHostAndRefusesABadOne) {
    const int any = SocketLayer::CreateBoundSocket(0, false, "");
    ASSERT_NE(any, -1);
    // Asks the system which address the socket got, since CreateBoundSocket returns just the
    // descriptor.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ASSERT_EQ(getsockname(any, reinterpret_cast<sockaddr*>(&local), &length), 0);
    EXPECT_EQ(local.sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_NE(SocketLayer::GetLocalPort(any), 0);
    SocketLayer::CloseSocket(any);
    EXPECT_EQ(SocketLayer::CreateBoundSocket(0, false, "not-an-address"), -1);
}

// A second socket on a held port would take part of the first one's traffic.
TEST(SocketLayerSetup, APortAlreadyBoundIsRefusedUntilItsSocketCloses) {
    const int first = SocketLayer::CreateBoundSocket(0, false, "127.0.0.1");
    ASSERT_NE(first, -1);
    const uint16_t port = SocketLayer::GetLocalPort(first);
    // Both the same address and the any-address form, which overlaps it, must be refused.
    for (const char* host : {"127.0.0.1", ""}) {
        const int second = SocketLayer::CreateBoundSocket(port, false, host);
        EXPECT_EQ(second, -1) << "bound " << (host[0] ? host : "any address") << " on the held port";
        // Releases the port if the bind did succeed against expectation, so that the check after
        // the loop still tests the first socket alone.
        SocketLayer::CloseSocket(second);
    }
    SocketLayer::CloseSocket(first);
    const int again = SocketLayer::CreateBoundSocket(port, false, "127.0.0.1");
    EXPECT_NE(again, -1) << "a port nobody holds is free again";
    SocketLayer::CloseSocket(again);
}

TEST(SocketLayerSetup, SendWithoutTransformsIsRefused) {
    // Cleared here as well, so the result does not depend on which test ran before.
    SocketLayer::SetOutgoingTransforms(nullptr, nullptr);
    const int s = SocketLayer::CreateBoundSocket(0, false, "127.0.0.1");
    const uint8_t byte = 1;
    EXPECT_EQ(SocketLayer::SendTo(s, &byte, 1, kSocketLoopback, SocketLayer::GetLocalPort(s)), 1);
    SocketLayer::CloseSocket(s);
}

// One row of the lookup table. Exactly one of dotted and errorPart is set, and dotted being null
// selects the failure checks. Several results are allowed where the outcome depends on the
// machine's name service.
struct LookupCase {
    const char* host;
    std::vector<HostLookup::Result> results;  // what the system's name service may say
    const char* dotted;                        // when found
    const char* errorPart;                     // when not
};

TEST(HostLookup, AddressesAreTakenNamesLookedUpAndTheRestRefusedWithAReason) {
    using R = HostLookup::Result;
    const LookupCase cases[] = {
        {"127.0.0.1", {R::Found}, "127.0.0.1", nullptr},
        {"10.20.30.40", {R::Found}, "10.20.30.40", nullptr},
        {"localhost", {R::Found}, "127.0.0.1", nullptr},
        {"256.1.1.1", {R::NotAnAddress}, nullptr, "256.1.1.1 is not an IPv4 address"},
        {"1.2.3", {R::NotAnAddress}, nullptr, "1.2.3 is not an IPv4 address"},
        {"10.0.0.300", {R::NotAnAddress}, nullptr, "10.0.0.300 is not an IPv4 address"},
        {"1.2.3.4.5", {R::NotAnAddress}, nullptr, "1.2.3.4.5 is not an IPv4 address"},
        {"10.0.0.1.", {R::NotAnAddress}, nullptr, "is not an IPv4 address"},
        {"", {R::NotAnAddress}, nullptr, "no server host"},
        {nullptr, {R::NotAnAddress}, nullptr, "no server host"},
        // Never registered (a reserved name); looked up all the same, also when it
        // starts with a digit.
        {"no-such-host.invalid", {R::NotFound, R::Failed}, nullptr, "no-such-host.invalid could not be"},
        {"7seas.invalid", {R::NotFound, R::Failed}, nullptr, "7seas.invalid could not be"},
    };
    for (const LookupCase& c : cases) {
        // One case has a null host, so the trace is given printable text in its place.
        SCOPED_TRACE(c.host ? c.host : "(null)");
        const HostLookup lookup = SocketLayer::LookUpHost(c.host);
        EXPECT_NE(std::find(c.results.begin(), c.results.end(), lookup.result), c.results.end());
        if (c.dotted) {
            EXPECT_TRUE(lookup.Found());
            EXPECT_STREQ(lookup.dotted, c.dotted);
            EXPECT_TRUE(lookup.error.empty());
        } else {
            EXPECT_FALSE(lookup.Found());
            // Compares a part of the message, because the wording after a failed lookup can vary
            // with the system.
            EXPECT_NE(lookup.error.find(c.errorPart), std::string::npos) << lookup.error;
        }
    }
}

TEST(SocketLayerSetup, PeerAddressesCompareByAddressThenPort) {
    // a has the higher port but the lower address, so a < b holds only if the address is compared
    // first; b and c differ in the port alone.
    const PeerAddress a{1, 9}, b{2, 1}, c{2, 3};
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b < c);
    EXPECT_FALSE(c < b);
    EXPECT_EQ(b, (PeerAddress{2, 1}));
    EXPECT_NE(UNASSIGNED_ADDRESS, b);
}

}  // namespace
