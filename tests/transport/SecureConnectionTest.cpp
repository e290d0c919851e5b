// The secured-connection exchange that the server starts, and the framed traffic
// after it, between a client peer and the test server on the virtual clock.

#include <cstring>

#include "src/core/DebugLog.h"
#include "tests/transport/PeerTestSupport.h"
#include "tests/transport/ReliabilityTestSupport.h"
#include "transport/SecureKeyExchange.h"

namespace {

using namespace peertest;

// Global because the log sink is a plain function pointer. SetUp clears it, so a test does not
// find text from an earlier one.
std::string gSecureLog;
void CaptureSecureLog(const char* text) { gSecureLog += text; }

std::string KeyFile() { return GAME_SOURCE_DIR "/tools/testserver/secure-key.json"; }

class SecureConnection : public PeerFixture {
protected:
    void SetUp() override {
        PeerFixture::SetUp();
        gSecureLog.clear();
        DebugLog_SetSink(CaptureSecureLog);
    }
    void TearDown() override {
        // The base teardown runs first, so anything logged while the peers shut down still goes to
        // the capture; the sink is removed after that.
        PeerFixture::TearDown();
        DebugLog_SetSink(nullptr);
    }
    // Sends one call and steps both ends until atServer holds count calls in total, counting those
    // from before. Returns false when the call is not accepted, when 400 steps are not enough, or
    // when more calls than expected arrive.
    bool CallServer(std::vector<ReceivedCall>& atServer, size_t count) {
        const int32_t id = 93;
        const uint8_t parameters[3] = {0xAB, 0xCD, 0xE0};
        // 19 bits are two whole bytes and the top three bits of the third, which is why the last
        // parameter byte, 0xE0, has its lower five bits clear.
        if (!client->RpcBytes(&id, parameters, 19, 1, ReliabilityLayer::kReliableOrdered, 0, ServerAddress(), false,
                              false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr))
            return false;
        for (int i = 0; i < 400 && atServer.size() < count; ++i) {
            Step();
            server->Poll();
            // Receive takes packets off the client's queue, so their contents are kept in
            // clientPackets for later checks before each one is released.
            while (Packet* p = client->Receive()) {
                clientPackets.push_back(Data(p));
                client->ReleasePacket(p);
            }
        }
        return atServer.size() == count;
    }
};

TEST_F(SecureConnection, TheServersExchangeLeadsToFramedTrafficBothWays) {
    std::vector<ReceivedCall> atServer;
    // The key has to be in place before the server starts, so it is loaded in the hook that
    // StartServer uses.
    beforeServerStart = [](TestServer& s) { ASSERT_TRUE(s.LoadSecureKey(KeyFile().c_str())); };
    StartServer();
    server->RegisterCall(93, [&](const ReceivedCall& call) { atServer.push_back(call); });
    StartClient();
    ASSERT_TRUE(Connect());
    // Waits until the server has reported the connection too, so the call is not sent while the
    // exchange is still going on.
    ASSERT_TRUE(RunUntilServerGets(PACKET_NEW_CONNECTION, 1'000'000));
    ASSERT_TRUE(CallServer(atServer, 1));
    EXPECT_EQ(atServer[0].bitCount, 19u);
    EXPECT_EQ(atServer[0].parameters, (std::vector<uint8_t>{0xAB, 0xCD, 0xE0}));
    EXPECT_EQ(clientWire.Count(PACKET_SECURE_CONFIRMATION), 1);

    // Both ends frame what they send, and the server decrypts all of it.
    const ReliabilityStatistics clientStats = *client->GetStatistics(ServerAddress());
    const ReliabilityStatistics serverStats = *server->Peer().GetStatistics(server->Connections().at(0));
    EXPECT_GT(clientStats.encryptionBitsSent, 0u);
    EXPECT_GT(serverStats.encryptionBitsSent, 0u);
    EXPECT_EQ(serverStats.badDatagrams, 0u);
    EXPECT_EQ(clientStats.badDatagrams, 0u);

    // The server's messages come back framed, and the connection closes cleanly.
    BitStream message;
    BitStream_WriteU8(message, 200);
    BitStream_WriteU32(message, 0x01020304);
    ASSERT_TRUE(server->SendPacket(message, server->Connections().at(0)));
    ASSERT_TRUE(RunUntilClientGets(200, 1'000'000));
    // The 32-bit value 0x01020304 is written low byte first, so it arrives as 4, 3, 2, 1 after the
    // id byte 200.
    EXPECT_EQ(clientPackets.back(), (std::vector<uint8_t>{200, 4, 3, 2, 1}));
    client->CloseConnection(ServerAddress(), true, 0);
    EXPECT_TRUE(RunUntilServerGets(PACKET_DISCONNECTED, 2'000'000));
    EXPECT_EQ(client->GetStatistics(ServerAddress())->badDatagrams, 0u);
}

TEST_F(SecureConnection, AServerOfferingAnotherKeyIsRefused) {
    // The server makes a key pair of its own; the client's settings name the shipped one.
    beforeServerStart = [](TestServer& s) { s.Peer().EnableSecureConnections(nullptr, nullptr, nullptr, nullptr); };
    StartServer();
    StartClient();
    // This attempt is expected to fail, so the test starts it directly and waits for the mismatch
    // packet.
    ASSERT_TRUE(client->Connect("127.0.0.1", ServerPort(), nullptr, 0));
    ASSERT_TRUE(RunUntilClientGets(PACKET_KEY_MISMATCH, 2'000'000));
    EXPECT_NE(gSecureLog.find("[Error]: RakPeer: the server offered another public key"), std::string::npos);
    // The client must stop before it sends its secret, so no confirmation may appear on the wire.
    EXPECT_EQ(clientWire.Count(PACKET_SECURE_CONFIRMATION), 0);
    // Leaves plenty of virtual time for a late acceptance or retry to show up before checking that
    // there was none.
    for (int i = 0; i < 2000; ++i) Step();
    server->Poll();
    EXPECT_FALSE(ClientGot(PACKET_CONNECTION_ACCEPTED));
    EXPECT_EQ(client->GetIndexOfAddress(ServerAddress()), -1);  // closed silently
    EXPECT_TRUE(server->Connections().empty());
}

TEST_F(SecureConnection, WithoutAConfiguredKeyAnyServerKeyIsTaken) {
    // Must be changed before StartClient for the client to run without an expected key.
    settings.hasServerPublicKey = false;
    beforeServerStart = [](TestServer& s) { s.Peer().EnableSecureConnections(nullptr, nullptr, nullptr, nullptr); };
    StartServer();
    StartClient();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(clientWire.Count(PACKET_SECURE_CONFIRMATION), 1);
}

TEST_F(SecureConnection, AKeyGivenToTheClientIsAlsoEnforced) {
    settings.hasServerPublicKey = false;
    beforeServerStart = [](TestServer& s) { s.Peer().EnableSecureConnections(nullptr, nullptr, nullptr, nullptr); };
    StartServer();
    // A pair generated separately from the server's, so the two public keys differ. The client is
    // given the public half alone, and that is enough for it to refuse the server although the
    // settings name no key.
    RsaKeyPair other;
    ASSERT_TRUE(other.Generate());
    auto peer = std::make_unique<RakPeer>();
    peer->EnableSecureConnections(&other.PublicKey().exponent, other.PublicKey().modulus, nullptr, nullptr);
    StartClient(std::move(peer));
    ASSERT_TRUE(client->Connect("127.0.0.1", ServerPort(), nullptr, 0));
    EXPECT_TRUE(RunUntilClientGets(PACKET_KEY_MISMATCH, 2'000'000));
}

// The client's side of the exchange against a scripted server.
class SecureResponse : public PeerFixture {
protected:
    void SetUp() override {
        PeerFixture::SetUp();
        peer = OpenPeer(sent);
        ASSERT_TRUE(peer);
        uint8_t p[16], q[16];
        // The hex is written high byte first, while FromPrimes takes the low byte first. Filling
        // from index 15 down puts 0xC1 in p[15] and 0x51 in p[0]. These are the primes of the
        // shipped pair, whose public key the client's settings name.
        const char* pHex = "C1742EBDF650D21615AD8E3D0E8FB651";
        const char* qHex = "E0BEC4A43EA5672AAC6EFF12F65D1DDB";
        for (int i = 0; i < 16; ++i) {
            unsigned a = 0, b = 0;
            std::sscanf(pHex + i * 2, "%2x", &a);
            std::sscanf(qHex + i * 2, "%2x", &b);
            p[15 - i] = static_cast<uint8_t>(a);
            q[15 - i] = static_cast<uint8_t>(b);
        }
        ASSERT_TRUE(keys.FromPrimes(p, q));
    }
    void TearDown() override {
        // The peer goes before the base fixture is torn down and while sent, which it holds as its
        // sender, still exists.
        peer.reset();
        PeerFixture::TearDown();
    }
    // A client peer whose slot for kServer waits in the requested state.
    std::unique_ptr<RakPeer> OpenPeer(CapturingSender& sink) {
        auto opened = std::make_unique<RakPeer>();
        opened->SetProtocolSettings(settings);
        // Without the network thread, the peer works when the test calls UpdateCycle, so the order
        // of events is the same on each run.
        opened->SetNetworkThreadEnabled(false);
        opened->SetDatagramSender(&sink);
        if (!opened->Start(1, 0, 5, "127.0.0.1") || !opened->Connect("127.0.0.1", kServer.port, nullptr, 0))
            return nullptr;
        std::vector<uint8_t> reply{PACKET_OPEN_REPLY};
        opened->HandleIncomingDatagram(kServer.binaryAddress, kServer.port, reply.data(), 1);
        return opened;
    }
    void Deliver(const std::vector<uint8_t>& message, RakPeer* to = nullptr) {
        if (!to) to = peer.get();
        // Kind 6 carries no channel or index. The message number is fixed at 0, so this suits one
        // delivery per peer; a second would repeat the number.
        std::vector<uint8_t> d = reltest::Forge(std::nullopt, {{.number = 0, .kind = 6, .data = message}});
        to->HandleIncomingDatagram(kServer.binaryAddress, kServer.port, d.data(), static_cast<int>(d.size()));
        to->UpdateCycle();
        // The first cycle takes in the message. Moving the clock on by a second before the next
        // one gives a queued answer time to be sent.
        gClock += 1'000'000;
        to->UpdateCycle();
    }
    // Collects matching messages from each captured datagram, so a repeated send would count
    // twice. Reading data[0] is possible because Parse keeps no message without data.
    static std::vector<std::vector<uint8_t>> Confirmations(const CapturingSender& sink) {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& [to, bytes] : sink.datagrams)
            for (const auto& m : reltest::Parse(bytes).messages)
                if (m.data[0] == PACKET_SECURE_CONFIRMATION) out.push_back(m.data);
        return out;
    }
    std::vector<uint8_t> Response() const {
        // 57 bytes: the id, 20 bytes the client has to return, 4 of exponent and 32 of modulus.
        std::vector<uint8_t> m(57);
        m[0] = PACKET_SECURE_RESPONSE;
        for (int i = 0; i < 20; ++i) m[1 + i] = static_cast<uint8_t>(0xA0 + i);
        std::memcpy(m.data() + 21, &keys.PublicKey().exponent, 4);
        std::memcpy(m.data() + 25, keys.PublicKey().modulus, 32);
        return m;
    }

    const PeerAddress kServer{0x0100007F, 41000};
    CapturingSender sent;
    std::unique_ptr<RakPeer> peer;
    RsaKeyPair keys;
};

TEST_F(SecureResponse, IsAnsweredWithTheHashAndAnEncryptedSecret) {
    Deliver(Response());
    const auto confirmations = Confirmations(sent);
    ASSERT_EQ(confirmations.size(), 1u);
    const std::vector<uint8_t>& c = confirmations[0];
    // 53 bytes: the id, the same 20 bytes sent back, and the 32-byte encrypted secret starting at
    // offset 21.
    ASSERT_EQ(c.size(), 53u);
    EXPECT_TRUE(std::equal(c.begin() + 1, c.begin() + 21, Response().begin() + 1));
    uint8_t secret[32];
    ASSERT_TRUE(keys.Decrypt(c.data() + 21, secret));
    for (int i = 20; i < 32; ++i) EXPECT_EQ(secret[i], 0) << i;  // five words, the rest zero
}

TEST_F(SecureResponse, EveryConnectionDrawsItsOwnSecret) {
    // Two peers in one process, answering the same offer: no generator state
    // (and no default seed) may be shared between them.
    CapturingSender otherSent;
    // otherSent is declared first so that it outlives the peer that sends into it.
    std::unique_ptr<RakPeer> other = OpenPeer(otherSent);
    ASSERT_TRUE(other);
    Deliver(Response());
    Deliver(Response(), other.get());
    const auto first = Confirmations(sent), second = Confirmations(otherSent);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    uint8_t firstSecret[32], secondSecret[32];
    ASSERT_TRUE(keys.Decrypt(first[0].data() + 21, firstSecret));
    ASSERT_TRUE(keys.Decrypt(second[0].data() + 21, secondSecret));
    // Compares the first 20 bytes, the part that is drawn; the remaining 12 are zero in both
    // secrets and would say nothing. The next check rules out a secret that was left at zero.
    EXPECT_NE(std::vector<uint8_t>(firstSecret, firstSecret + 20), std::vector<uint8_t>(secondSecret, secondSecret + 20));
    EXPECT_NE(std::vector<uint8_t>(firstSecret, firstSecret + 20), std::vector<uint8_t>(20, 0));
}

TEST_F(SecureResponse, IsIgnoredAtAnotherLength) {
    std::vector<uint8_t> shortened = Response();
    // Leaves 56 bytes, one short of the full modulus. The peer must send no confirmation at all,
    // not one built from a partial key.
    shortened.pop_back();
    Deliver(shortened);
    EXPECT_TRUE(Confirmations(sent).empty());
}

}  // namespace
