// The peer's own rules, driven by datagrams handed to it directly: what it sends
// is captured, not sent. The remote end is scripted with forged datagrams.

#include <arpa/inet.h>

#include <cstring>
#include <filesystem>
#include <iterator>

#include "src/core/DebugLog.h"
#include "tests/transport/PeerTestSupport.h"
#include "tests/transport/ReliabilityTestSupport.h"

namespace {

using namespace peertest;

// Filled by the plain callback below, which has no fixture to write to, and emptied in SetUp.
std::string gPeerLog;
void CapturePeerLog(const char* text) { gPeerLog += text; }

// The address is in network byte order, as the peer stores it, while the port stays an ordinary
// number.
const PeerAddress kRemote{htonl(INADDR_LOOPBACK), 40000};
const PeerAddress kStranger{htonl(0x0A000307), 5000};  // 10.0.3.7

// Copies the bytes instead of casting the pointer, because fields inside a message need not be
// aligned. The result is in the machine's own byte order.
uint32_t ReadU32(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// Drives one peer with no real remote end. Inject hands it raw datagrams, InjectMessages wraps
// messages as the connection layer expects them, UpdateCycle processes them, and the results show
// up in Received or among the captured datagrams.
class Peer : public PeerFixture {
protected:
    void SetUp() override {
        PeerFixture::SetUp();
        gPeerLog.clear();
        DebugLog_SetSink(CapturePeerLog);
        peer = std::make_unique<RakPeer>();
        peer->SetProtocolSettings(settings);
        peer->SetNetworkThreadEnabled(false);
        // With this sender in place, outgoing datagrams land in a list instead of on a socket. The
        // peer keeps the pointer, so the sender must outlive it.
        peer->SetDatagramSender(&sent);
    }
    void TearDown() override {
        // The peer is destroyed while the sink is still set, so anything it logs on the way out
        // goes to the captured text.
        peer.reset();
        DebugLog_SetSink(nullptr);
        PeerFixture::TearDown();
    }
    // The assertion returns from this helper alone. A test goes on after a failed start, and the
    // failure is still recorded.
    void Start(uint16_t slots = 1) { ASSERT_TRUE(peer->Start(slots, 0, 5, "127.0.0.1")); }
    void Inject(const PeerAddress& from, std::vector<uint8_t> bytes) {
        peer->HandleIncomingDatagram(from.binaryAddress, from.port, bytes.data(), static_cast<int>(bytes.size()));
    }
    // One datagram of unreliable messages from the remote end.
    void InjectMessages(const std::vector<std::vector<uint8_t>>& messages, const PeerAddress& from = kRemote) {
        std::vector<reltest::WireMessage> wire;
        // The numbers run on across calls so that no message looks like a repeat of an earlier
        // one. A test that connects anew has to set nextNumber back to 0.
        for (const auto& m : messages) wire.push_back({.number = nextNumber++, .kind = 6, .data = m});
        Inject(from, reltest::Forge(std::nullopt, wire));
    }
    // Empties the queue up to the first null and releases the packets after copying their bytes.
    std::vector<std::vector<uint8_t>> Received() {
        std::vector<std::vector<uint8_t>> out;
        while (Packet* p = peer->Receive()) {
            out.push_back(Data(p));
            peer->ReleasePacket(p);
        }
        return out;
    }
    // Everything after the id is zero, which gives this client index 0. The length of 13 is what
    // makes it count as an acceptance.
    static std::vector<uint8_t> Acceptance() {
        std::vector<uint8_t> m(13, 0);
        m[0] = PACKET_CONNECTION_ACCEPTED;
        return m;
    }
    // A slot for kRemote in the connected state, as after a real handshake.
    void ConnectToScriptedRemote() {
        Start();
        ASSERT_TRUE(peer->Connect("127.0.0.1", kRemote.port, nullptr, 0));
        Inject(kRemote, {PACKET_OPEN_REPLY, 0});
        InjectMessages({Acceptance()});
        peer->UpdateCycle();
        ASSERT_EQ(peer->GetAddressOfIndex(0), kRemote);
        Received();
    }
    // Messages the peer put into its connection datagrams to kRemote so far.
    std::vector<std::vector<uint8_t>> MessagesSent() {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& [to, bytes] : sent.datagrams) {
            if (to != kRemote) continue;
            reltest::ParsedDatagram parsed = reltest::Parse(bytes);
            for (const auto& m : parsed.messages) out.push_back(m.data);
        }
        return out;
    }

    CapturingSender sent;
    std::unique_ptr<RakPeer> peer;
    uint16_t nextNumber = 0;
};

TEST_F(Peer, StartsOnceWithAtLeastOneSlotAndOnlyWithSettings) {
    RakPeer bare;
    EXPECT_FALSE(bare.Start(1, 0, 5, "127.0.0.1"));
    EXPECT_NE(gPeerLog.find("[Error]: RakPeer: no protocol settings"), std::string::npos);
    EXPECT_FALSE(peer->Start(0, 0, 5, "127.0.0.1"));
    EXPECT_FALSE(peer->IsActive());
    Start(3);
    // A second start is refused and leaves the running peer as it was, with 3 slots and not 5.
    EXPECT_FALSE(peer->Start(5, 0, 5, "127.0.0.1"));
    EXPECT_EQ(peer->GetConnectionCapacity(), 3);
    peer->Disconnect(0, 0);
    EXPECT_FALSE(peer->IsActive());
    // Stopping gives up the slots, so the capacity falls back to 0.
    EXPECT_EQ(peer->GetConnectionCapacity(), 0);
}

TEST_F(Peer, ConnectRefusesItsOwnPortBadTextsAndHeldAddresses) {
    EXPECT_FALSE(peer->Connect("127.0.0.1", 4000, nullptr, 0));  // stopped
    Start();
    EXPECT_FALSE(peer->Connect("127.0.0.1", peer->GetOwnAddress().port, nullptr, 0));
    EXPECT_FALSE(peer->Connect("0.0.0.0", peer->GetOwnAddress().port, nullptr, 0));
    EXPECT_FALSE(peer->Connect("1.2.3", kRemote.port, nullptr, 0));  // would be read as a broadcast
    EXPECT_FALSE(peer->Connect(nullptr, kRemote.port, nullptr, 0));
    EXPECT_TRUE(peer->Connect("127.0.0.1", kRemote.port, nullptr, 0));
    // The reply assigns a slot to the remote address, and an address that holds a slot cannot be
    // dialled again.
    Inject(kRemote, {PACKET_OPEN_REPLY});
    EXPECT_FALSE(peer->Connect("127.0.0.1", kRemote.port, nullptr, 0));
}

TEST_F(Peer, ASocketlessPeerOpensNoSocketAndRunsOnTheDatagramsItIsHanded) {
    // Listing the directory opens a descriptor of its own. It is counted both times, so the
    // comparison still holds.
    auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
    };
    peer->SetSocketless(true);
    const auto before = openFiles();
    Start();
    EXPECT_EQ(openFiles(), before);
    ASSERT_TRUE(peer->Connect("127.0.0.1", kRemote.port, nullptr, 0));
    // The first request goes out in a pass after the clock has moved on, not in Connect itself.
    gClock += 1000;
    EXPECT_TRUE(peer->UpdateCycle());  // no socket is no reason to stop
    ASSERT_EQ(sent.datagrams.size(), 1u);
    EXPECT_EQ(sent.datagrams[0].second[0], PACKET_OPEN_REQUEST);
    Inject(kRemote, {PACKET_OPEN_REPLY, 0});
    InjectMessages({Acceptance()});
    EXPECT_TRUE(peer->UpdateCycle());
    EXPECT_EQ(peer->GetAddressOfIndex(0), kRemote);
    // Without a datagram sender, or with a network thread, it does not start.
    RakPeer alone;
    // This peer has settings but neither a sender nor a disabled network thread, so it lacks both
    // of the things a socketless start needs.
    alone.SetProtocolSettings(settings);
    alone.SetSocketless(true);
    EXPECT_FALSE(alone.Start(1, 0, 5, "127.0.0.1"));
}

TEST_F(Peer, OpenRequestsCarryTheDerivedBytesAndCookiesAreAnsweredWithTheMask) {
    Start();
    ASSERT_TRUE(peer->Connect("127.0.0.1", kRemote.port, nullptr, 0));
    gClock += 1000;
    peer->UpdateCycle();
    ASSERT_EQ(sent.datagrams.size(), 1u);
    const std::vector<uint8_t> request = sent.datagrams[0].second;
    ASSERT_EQ(request.size(), 5u);
    EXPECT_EQ(request[0], PACKET_OPEN_REQUEST);
    // The last two bytes are made crosswise from the two before them: byte 3 from byte 2 and byte
    // 4 from byte 1, with a different fixed byte for each.
    EXPECT_EQ(request[3], request[2] ^ settings.mixerSecondFixedByte);
    EXPECT_EQ(request[4], request[1] ^ settings.mixerFirstFixedByte);

    // A 3-byte cookie is answered, whether or not a request is pending.
    sent.datagrams.clear();
    // The cookie arrives low byte first, so 0x34 0x12 is the number 0x1234. The answer is that
    // number with the mask applied, again low byte first.
    Inject(kStranger, {PACKET_OPEN_COOKIE, 0x34, 0x12});
    ASSERT_EQ(sent.datagrams.size(), 1u);
    const std::vector<uint8_t>& answer = sent.datagrams[0].second;
    ASSERT_EQ(answer.size(), 5u);
    EXPECT_EQ(sent.datagrams[0].first, kStranger);
    const uint16_t masked = static_cast<uint16_t>(0x1234 ^ settings.cookieMask);
    EXPECT_EQ(answer[1], masked & 0xFF);
    EXPECT_EQ(answer[2], masked >> 8);
    EXPECT_EQ(answer[3], answer[2] ^ settings.mixerSecondFixedByte);
    // Four bytes are no cookie.
    sent.datagrams.clear();
    Inject(kStranger, {PACKET_OPEN_COOKIE, 0x34, 0x12, 0});
    EXPECT_TRUE(sent.datagrams.empty());
}

// A raw reply counts when it is one or two bytes long and comes from an address with a pending
// request. Anything else must change nothing.
TEST_F(Peer, RawRepliesMustBeShortAndExpected) {
    Start();
    ASSERT_TRUE(peer->Connect("127.0.0.1", kRemote.port, nullptr, 0));
    Inject(kRemote, {PACKET_OPEN_REPLY, 0, 0});  // three bytes: not a reply
    EXPECT_EQ(peer->GetIndexOfAddress(kRemote), -1);
    Inject(kStranger, {PACKET_SERVER_FULL});  // no request pending for this sender
    EXPECT_TRUE(Received().empty());
    Inject(kRemote, {PACKET_SERVER_FULL, 0});
    const auto got = Received();
    ASSERT_EQ(got.size(), 1u);
    // The game gets the id alone, without the extra byte that arrived.
    EXPECT_EQ(got[0], std::vector<uint8_t>{PACKET_SERVER_FULL});
    // The attempt is over: no more requests go out.
    sent.datagrams.clear();
    // Ten seconds would be enough for several more requests, had the attempt still been pending.
    for (int i = 0; i < 10; ++i) {
        gClock += 1'000'000;
        peer->UpdateCycle();
    }
    EXPECT_TRUE(sent.datagrams.empty());
}

TEST_F(Peer, ABannedSenderGetsANetworkProblemAndNothingElse) {
    Start();
    peer->BanAddress("10.0.*", 0);
    Inject(kStranger, {PACKET_UNCONNECTED_PING, 1, 2, 3, 4});
    ASSERT_EQ(sent.datagrams.size(), 1u);
    // The ping itself is not answered: the sole datagram is the two-byte refusal.
    EXPECT_EQ(sent.datagrams[0].second, (std::vector<uint8_t>{PACKET_NETWORK_PROBLEM, 0}));
    EXPECT_TRUE(Received().empty());
}

TEST_F(Peer, BansMatchWildcardsAndExpire) {
    peer->BanAddress("192.168.*", 0);
    EXPECT_TRUE(peer->IsBanned("192.168.0.1"));
    EXPECT_FALSE(peer->IsBanned("192.169.0.1"));
    // The star stands for at least one character, so a text that ends where the star begins does
    // not match.
    EXPECT_FALSE(peer->IsBanned("192.168."));
    EXPECT_FALSE(peer->IsBanned(""));
    // The duration is in milliseconds and the clock in microseconds. Moving it by 1'001'000 is
    // 1001 ms, just past the end of the ban.
    peer->BanAddress("10.1.1.1", 1000);
    EXPECT_TRUE(peer->IsBanned("10.1.1.1"));
    gClock += 1'001'000;
    EXPECT_FALSE(peer->IsBanned("10.1.1.1"));
    peer->BanAddress("10.1.1.1", 0);  // banned again: the expiry is replaced
    gClock += 5'000'000;
    EXPECT_TRUE(peer->IsBanned("10.1.1.1"));
    // The ban is removed by giving the same pattern again, not an address that it covers.
    peer->UnbanAddress("192.168.*");
    EXPECT_FALSE(peer->IsBanned("192.168.0.1"));
    peer->BanAddress("1234567890123456", 0);  // longer than a dotted address
    EXPECT_FALSE(peer->IsBanned("1234567890123456"));
    peer->ClearBans();
    EXPECT_FALSE(peer->IsBanned("10.1.1.1"));
}

// A ping is the id and four bytes. The answer repeats those four bytes, so the sender can
// recognise its ping, and then adds the configured data.
TEST_F(Peer, UnconnectedPingsAreAnsweredByTheirExactLength) {
    Start();
    peer->SetUnconnectedPongData("pong", 4);
    Inject(kStranger, {PACKET_UNCONNECTED_PING, 1, 2, 3, 4});
    ASSERT_EQ(sent.datagrams.size(), 1u);
    EXPECT_EQ(sent.datagrams[0].second, (std::vector<uint8_t>{PACKET_PONG, 1, 2, 3, 4, 'p', 'o', 'n', 'g'}));
    sent.datagrams.clear();
    // With one byte too many the ping is ignored, not cut to size.
    Inject(kStranger, {PACKET_UNCONNECTED_PING, 1, 2, 3, 4, 5});
    EXPECT_TRUE(sent.datagrams.empty());
    // "Only if accepting": this peer takes no incoming connections.
    Inject(kStranger, {PACKET_UNCONNECTED_PING_OPEN, 1, 2, 3, 4});
    EXPECT_TRUE(sent.datagrams.empty());
    // Once one incoming connection is allowed, the second kind of ping is answered too.
    peer->SetIncomingLimit(1);
    Inject(kStranger, {PACKET_UNCONNECTED_PING_OPEN, 1, 2, 3, 4});
    EXPECT_EQ(sent.datagrams.size(), 1u);
    // Pongs and advertisements reach the game.
    Inject(kStranger, {PACKET_PONG, 9, 9, 9, 9});
    Inject(kStranger, {PACKET_ADVERTISEMENT, 'a'});
    Inject(kStranger, {PACKET_PONG, 9, 9, 9});  // too short
    const auto got = Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][0], PACKET_PONG);
    EXPECT_EQ(got[1][0], PACKET_ADVERTISEMENT);
}

TEST_F(Peer, OversizedUnconnectedDatagramsBanTheirSendersAddressAndPortForTenSeconds) {
    Start();
    const PeerAddress samePortOther{kStranger.binaryAddress, static_cast<uint16_t>(kStranger.port + 1)};
    const std::vector<uint8_t> ping{PACKET_UNCONNECTED_PING, 1, 2, 3, 4};
    // Sends a ping from the given address and returns the answer, or an empty vector unless
    // exactly one datagram went out.
    auto answer = [&](const PeerAddress& from) {
        sent.datagrams.clear();
        Inject(from, ping);
        return sent.datagrams.size() == 1 ? sent.datagrams[0].second : std::vector<uint8_t>{};
    };
    // 512 bytes are still allowed and the 513 below are the first size that leads to a ban.
    Inject(kStranger, std::vector<uint8_t>(512, 0x77));
    EXPECT_EQ(answer(kStranger)[0], PACKET_PONG);
    Inject(kStranger, std::vector<uint8_t>(513, 0x77));
    EXPECT_EQ(answer(kStranger), (std::vector<uint8_t>{PACKET_NETWORK_PROBLEM, 0}));
    // Another port of the same address is another sender.
    EXPECT_EQ(answer(samePortOther)[0], PACKET_PONG);
    // This ban holds for an address together with a port, so the address by itself does not count
    // as banned.
    EXPECT_FALSE(peer->IsBanned("10.0.3.7"));
    Inject(kStranger, std::vector<uint8_t>(600, 0x77));  // while banned: no second ban
    // One millisecond past the ten seconds, so the sender is answered normally again.
    gClock += 10'001'000;
    EXPECT_EQ(answer(kStranger)[0], PACKET_PONG);
    Inject(kStranger, std::vector<uint8_t>(600, 0x77));  // a new ban
    size_t bans = 0;
    // Counts the lines about bans. Three oversized datagrams were over the limit, but the one sent
    // during a ban must not add a line.
    for (size_t at = gPeerLog.find("banned"); at != std::string::npos; at = gPeerLog.find("banned", at + 1)) ++bans;
    EXPECT_EQ(bans, 2u) << gPeerLog;
    EXPECT_NE(gPeerLog.find("10.0.3.7:5000"), std::string::npos) << gPeerLog;
}

TEST_F(Peer, AnOversizedDatagramFromAnotherPortOfTheServersHostLeavesTheConnectionAlone) {
    ConnectToScriptedRemote();
    // The same address with a different port, as another program on the server's machine would
    // have.
    const PeerAddress neighbour{kRemote.binaryAddress, static_cast<uint16_t>(kRemote.port + 7)};
    Inject(neighbour, std::vector<uint8_t>(600, 0x77));
    // Clears what the oversized datagram may have caused, so the check at the end sees only how
    // the server itself is treated.
    sent.datagrams.clear();
    InjectMessages({{200, 1, 2}});
    peer->UpdateCycle();
    const auto got = Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::vector<uint8_t>{200, 1, 2}));
    for (const auto& [to, bytes] : sent.datagrams)
        EXPECT_NE(bytes, (std::vector<uint8_t>{PACKET_NETWORK_PROBLEM, 0})) << "the server was refused";
}

TEST_F(Peer, AcceptanceConnectsAndIsAnsweredWithANewConnectionPingAndStaticData) {
    ConnectToScriptedRemote();
    peer->UpdateCycle();
    // Moves the clock a second on so that the following pass has a chance to send what is still
    // waiting.
    gClock += 1'000'000;
    peer->UpdateCycle();
    bool newConnection = false, ping = false, staticData = false;
    for (const auto& m : MessagesSent()) {
        // The message is 7 bytes: the id, the four-byte address of the remote end and its port.
        newConnection = newConnection || (m[0] == PACKET_NEW_CONNECTION && m.size() == 7 && ReadU32(m.data() + 1) == kRemote.binaryAddress);
        ping = ping || (m[0] == PACKET_CONNECTED_PING && m.size() == 5);
        staticData = staticData || m[0] == PACKET_STATIC_DATA;
    }
    EXPECT_TRUE(newConnection);
    EXPECT_TRUE(ping);
    EXPECT_TRUE(staticData);
}

// Only a message of exactly 13 bytes is an acceptance. One byte fewer or more makes it ordinary
// data, and the slot stays in its requesting state.
TEST_F(Peer, AcceptancesOfOtherLengthsGoToTheGameAndChangeNothing) {
    Start();
    ASSERT_TRUE(peer->Connect("127.0.0.1", kRemote.port, nullptr, 0));
    Inject(kRemote, {PACKET_OPEN_REPLY});
    std::vector<uint8_t> twelve(12, 0), fourteen(14, 0);
    twelve[0] = fourteen[0] = PACKET_CONNECTION_ACCEPTED;
    InjectMessages({twelve, fourteen});
    peer->UpdateCycle();
    const auto got = Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), 12u);
    EXPECT_EQ(got[1].size(), 14u);
    EXPECT_EQ(peer->GetAddressOfIndex(0), UNASSIGNED_ADDRESS);  // still requesting
}

// The peer answers a repeated acceptance by closing: the slot no longer counts as connected at
// once, and the notice leaves in a later pass.
TEST_F(Peer, ASecondAcceptanceWhileConnectedClosesTheConnection) {
    ConnectToScriptedRemote();
    InjectMessages({Acceptance()});
    peer->UpdateCycle();
    EXPECT_EQ(peer->GetAddressOfIndex(0), UNASSIGNED_ADDRESS);  // closing, not connected
    gClock += 1'000'000;
    peer->UpdateCycle();
    bool notice = false;
    for (const auto& m : MessagesSent()) notice = notice || (m.size() == 1 && m[0] == PACKET_DISCONNECTED);
    EXPECT_TRUE(notice);
}

TEST_F(Peer, TransportMessagesStayInsideAndOthersReachTheGame) {
    ConnectToScriptedRemote();
    // Six messages go in and three come out. The short authentication challenge is dropped like
    // the keepalive, while the static data is both kept by the peer and passed on.
    InjectMessages({{PACKET_PARTICIPANT_PINGS, 1, 2},  // bare, not inside a timestamp: dropped
                    {PACKET_KEEPALIVE},
                    {12, 1, 'x'},                       // the authentication challenge
                    {12, 1},                            // too short for one
                    {PACKET_STATIC_DATA, 'h', 'i'},
                    {200, 7}});
    peer->UpdateCycle();
    const auto got = Received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (std::vector<uint8_t>{12, 1, 'x'}));
    EXPECT_EQ(got[1][0], PACKET_STATIC_DATA);
    EXPECT_EQ(got[2], (std::vector<uint8_t>{200, 7}));
    BitStream* remoteStatic = peer->GetStaticData(kRemote);
    ASSERT_NE(remoteStatic, nullptr);
    // The stored data is the two letters without the message id in front.
    EXPECT_EQ(remoteStatic->GetNumberOfBytesUsed(), 2);
}

TEST_F(Peer, PongsAreRecordedByTheRulesAndTimestampsMoveToThisClock) {
    ConnectToScriptedRemote();
    // Builds a 9-byte pong: the id, the time at which the ping was sent and the answerer's clock.
    // Setting the sending time pingMs before now makes the peer measure exactly that ping.
    auto pong = [&](uint32_t pingMs, uint32_t answererTime) {
        const uint32_t now = static_cast<uint32_t>(gClock / 1000);
        std::vector<uint8_t> m(9);
        m[0] = PACKET_CONNECTED_PONG;
        const uint32_t sentAt = now - pingMs;
        std::memcpy(m.data() + 1, &sentAt, 4);
        std::memcpy(m.data() + 5, &answererTime, 4);
        InjectMessages({m});
        peer->UpdateCycle();
    };
    const uint32_t now = static_cast<uint32_t>(gClock / 1000);
    pong(40, now + 1000);  // the remote clock runs 1000 ms ahead (plus half the ping)
    pong(60, now + 1000);
    // (40 + 60) / 2 = 50.
    EXPECT_EQ(peer->GetAveragePing(kRemote), 50);
    EXPECT_EQ(peer->GetLastPing(kRemote), 60);
    EXPECT_EQ(peer->GetLowestPing(kRemote), 40);
    pong(1200, now);  // too slow to be believed: not recorded
    EXPECT_EQ(peer->GetLastPing(kRemote), 60);
    pong(30, now);
    pong(50, now);
    pong(20, now);
    // The refused 1200 is left out: (40 + 60 + 30 + 50 + 20) / 5 = 40.
    EXPECT_EQ(peer->GetAveragePing(kRemote), 40);  // 40, 60, 30, 50, 20
    EXPECT_EQ(peer->GetLowestPing(kRemote), 20);

    // Timestamps are moved by the difference of the lowest ping's entry.
    const uint32_t difference = peer->GetBestClockDifference(kRemote);
    // A timestamp message is the id, four bytes of remote time and then the content, here a single
    // byte 200.
    std::vector<uint8_t> stamped{PACKET_TIMESTAMP, 0, 0, 0, 0, 200};
    const uint32_t remoteTime = 5000000;
    std::memcpy(stamped.data() + 1, &remoteTime, 4);
    InjectMessages({stamped, {PACKET_TIMESTAMP, 1, 2, 3}});
    peer->UpdateCycle();
    const auto got = Received();
    ASSERT_EQ(got.size(), 2u);
    // The subtraction is unsigned and wraps, so it also works when the remote clock is behind and
    // the difference is a very large number.
    EXPECT_EQ(ReadU32(got[0].data() + 1), remoteTime - difference);
    EXPECT_EQ(got[1], (std::vector<uint8_t>{PACKET_TIMESTAMP, 1, 2, 3}));  // 4 bytes: left alone
}

TEST_F(Peer, ARejectedDatagramFromAConnectionIsReportedAsModified) {
    ConnectToScriptedRemote();
    // An acknowledgement block that cannot be read.
    Inject(kRemote, {0x80});
    Inject(kRemote, {0xFF, 0xFF, 0xFF});
    // Late handshake datagrams are not reported.
    Inject(kRemote, {PACKET_OPEN_COOKIE, 1, 2});
    const auto got = Received();
    ASSERT_FALSE(got.empty());
    // The check above makes sure that there is at least one report. The loop then shows that
    // nothing else reached the game, the late cookie included.
    for (const auto& m : got) EXPECT_EQ(m, std::vector<uint8_t>{PACKET_MODIFIED});
}

TEST_F(Peer, ADisconnectWithAWaitSendsANoticeAndWithoutOneNothing) {
    ConnectToScriptedRemote();
    sent.datagrams.clear();
    // A wait of 0 leaves no time for a notice, so the peer stops without sending anything.
    peer->Disconnect(0, 0);
    EXPECT_TRUE(sent.datagrams.empty());

    sent.datagrams.clear();
    // A new connection counts messages from 0 again, so the scripted remote end has to start over
    // as well.
    nextNumber = 0;
    ConnectToScriptedRemote();
    // Dropping the datagrams from connecting leaves the notice to be found among those sent by
    // Disconnect.
    sent.datagrams.clear();
    gClock += 1'000'000;
    peer->Disconnect(100, 0);
    bool notice = false;
    for (const auto& m : MessagesSent()) notice = notice || (m.size() == 1 && m[0] == PACKET_DISCONNECTED);
    EXPECT_TRUE(notice);
    EXPECT_FALSE(peer->IsActive());
}

// Takes messages before the game sees them. By keeping one it takes on the duty to release it,
// which is why it remembers the pointers; with the other result the peer frees the message itself.
struct KeepingHandler : MessageHandler {
    int result = kKeepMessage;
    std::vector<Packet*> kept;
    int OnReceive(RakPeerInterface*, Packet* packet) override {
        if (result == kKeepMessage) kept.push_back(packet);
        return result;
    }
};

TEST_F(Peer, MessageHandlersMayKeepOrFreeMessages) {
    ConnectToScriptedRemote();
    KeepingHandler handler;
    peer->AddMessageHandler(&handler);
    InjectMessages({{200, 1}});
    peer->UpdateCycle();
    EXPECT_TRUE(Received().empty());
    ASSERT_EQ(handler.kept.size(), 1u);
    // The kept packet goes back to the peer that made it, while that peer still exists.
    peer->ReleasePacket(handler.kept[0]);
    handler.result = MessageHandler::kFreeMessage;
    InjectMessages({{200, 2}});
    peer->UpdateCycle();
    EXPECT_TRUE(Received().empty());
    // The handler is a local that is gone before TearDown destroys the peer, so it must be taken
    // off the peer's list. The third message then reaches the game.
    peer->RemoveMessageHandler(&handler);
    InjectMessages({{200, 3}});
    peer->UpdateCycle();
    EXPECT_EQ(Received().size(), 1u);
}

TEST_F(Peer, LimitsAndSimpleSettings) {
    EXPECT_EQ(peer->GetDatagramSizeLimit(), 1500);
    // A value outside the range is accepted and moved to the nearest limit: 1400 becomes 576 and
    // 100 becomes 512.
    EXPECT_TRUE(peer->SetDatagramSizeLimit(1400));
    EXPECT_EQ(peer->GetDatagramSizeLimit(), 576);
    EXPECT_TRUE(peer->SetDatagramSizeLimit(100));
    EXPECT_EQ(peer->GetDatagramSizeLimit(), 512);
    Start();
    // 550 lies within the range, so the refusal comes from the peer already running.
    EXPECT_FALSE(peer->SetDatagramSizeLimit(550));
    EXPECT_EQ(peer->GetDatagramSizeLimit(), 512);

    peer->SetIncomingPassword("secret", 6);
    char buffer[16];
    // The length goes in as the room in the buffer, so three bytes of the password are copied.
    // With room for 16 it comes back as 6, and a null buffer asks for the length alone.
    int length = 3;
    peer->GetIncomingPassword(buffer, &length);
    EXPECT_EQ(std::string(buffer, 3), "sec");
    length = 16;
    peer->GetIncomingPassword(buffer, &length);
    EXPECT_EQ(length, 6);
    peer->GetIncomingPassword(nullptr, &length);
    EXPECT_EQ(length, 6);

    EXPECT_FALSE(peer->IsLinkSimulationOn());
    peer->SetLinkSimulation(10, 0, 0);
    EXPECT_TRUE(peer->IsLinkSimulationOn());
    PeerAddress address{};
    peer->TextToAddress("127.0.0.1", 99, &address);
    EXPECT_EQ(address, (PeerAddress{htonl(INADDR_LOOPBACK), 99}));
    EXPECT_STREQ(peer->AddressToText(htonl(INADDR_LOOPBACK)), "127.0.0.1");
    // No connection exists to this address, and -1 cannot be mistaken for a measured ping, which
    // may be 0.
    EXPECT_EQ(peer->GetAveragePing(kRemote), -1);
    EXPECT_EQ(peer->GetLastPing(UNASSIGNED_ADDRESS), -1);
}

}  // namespace
