// The voice connection against the test server's voice relay on 127.0.0.1: the wait for the
// game, the hello, frames both ways, the server's notices and closes, and packets that are
// not what they claim.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/voice/VoiceChatClient.h"
#include "src/voice/VoiceConnection.h"
#include "tools/testserver/VoiceRelay.h"

namespace {

// Polls the condition every 5 ms on the steady clock, so a change of the system time cannot
// stretch or cut the wait. It returns early once the condition holds. A timeout is reported
// through the result alone, so callers wrap it in ASSERT_TRUE or EXPECT_TRUE.
bool WaitFor(const std::function<bool()>& done, int ms = 6000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline counts a condition that came true during the final sleep.
    return done();
}

// A client with its chat lines recorded instead of going to the chat log.
struct Voice {
    // The callbacks capture this, so a Voice must stay where it was built: a copy or a move would
    // leave them pointing at the old object. They read the fields when called, which lets a test
    // change level halfway.
    explicit Voice(uint16_t id)
    {
        client.SetOwnId(id);
        client.SetChatSink([this](const char* line) { chat.emplace_back(line); });
        client.SetLocalLevelSource([this] { return level; });
    }
    CVoiceChatClient client;
    std::vector<std::string> chat;
    int level = 1;
};

// Tests ask relay.Port() for the address, so no port number is fixed here. GoogleTest builds a new
// fixture for each test, so the relay's counters start afresh.
class VoiceConnection : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(relay.Start(0)); }
    // Brings a client up with the game already playing, so it does not linger in the wait. The
    // ASSERT inside ends just this helper when it fails; the calling test runs on.
    void Connect(Voice& v)
    {
        v.client.SetServer("127.0.0.1", relay.Port());
        v.client.SetGamePlaying(true);
        v.client.StartThreads();
        ASSERT_TRUE(WaitFor([&] { return v.client.state.load() == CVoiceChatClient::kVoiceStateConnected; }));
    }
    size_t RelayClients() { return relay.Clients().size(); }
    VoiceRelay relay;
};

// Client a is started by hand instead of through Connect, because the test has to see it waiting
// before the game plays.
TEST_F(VoiceConnection, TheFirstConnectWaitsForTheGameThenSaysHelloAndFramesReachTheOtherClient)
{
    Voice a(3), b(7);
    a.client.SetServer("127.0.0.1", relay.Port());
    a.client.StartThreads();
    // The game is not playing yet: the client waits in state 9 and nothing connects.
    ASSERT_TRUE(WaitFor([&] { return a.client.state.load() == CVoiceChatClient::kVoiceStateWaitGame; }));
    // The pause gives a client that wrongly went ahead the time to show up at the relay.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(a.client.state.load(), CVoiceChatClient::kVoiceStateWaitGame);
    EXPECT_EQ(RelayClients(), 0u);
    EXPECT_TRUE(a.client.IsDisconnected() == false);

    a.client.SetGamePlaying(true);
    ASSERT_TRUE(WaitFor([&] { return a.client.state.load() == CVoiceChatClient::kVoiceStateConnected; }));
    Connect(b);
    // A client can count itself connected before the relay has learnt its id, so the test waits
    // until neither entry holds 0xFFFF before comparing ids.
    ASSERT_TRUE(WaitFor([&] { return RelayClients() == 2 && relay.Clients()[0].playerId != 0xFFFF &&
                                     relay.Clients()[1].playerId != 0xFFFF; }));
    for (const VoiceRelay::Client& c : relay.Clients()) {
        EXPECT_EQ(c.helloVersion, 132);
        EXPECT_EQ(c.connectData, c.playerId);  // the own id rides on the connect
    }

    // The second client's playback thread takes the frame: its speaker gets a stream.
    setenv("ALSOFT_DRIVERS", "null", 1);
    // OpenAL Soft takes its driver choice from the environment, so the variable is set before the
    // output is opened. The null driver needs no sound card.
    b.client.InitSoundOutput();
    // The time is set before the frame goes out, because LastHeard(3) must later give back this
    // very 777.
    b.client.SetGameTime(777);
    const std::vector<uint8_t> frame = {0x78, 1, 2, 3, 4, 5};
    a.client.QueueOutgoingFrame(frame.data(), frame.size());
    ASSERT_TRUE(WaitFor([&] { return b.client.StreamCount() == 1; }));
    EXPECT_EQ(b.client.LastHeard(3), 777u);
    EXPECT_NE(b.client.StreamOf(3), nullptr);
    EXPECT_EQ(relay.Clients().size(), 2u);
    EXPECT_EQ(relay.FramesRelayed(), 1u);  // to the other client only
}

// Sends the same frame twice, once in the background and once active. A total of one shows that
// the first was thrown away and not held back for later.
TEST_F(VoiceConnection, FramesQueuedWhileTheAppIsInTheBackgroundAreDroppedNotSent)
{
    Voice a(3);
    Connect(a);
    ASSERT_TRUE(WaitFor([&] { return RelayClients() == 1; }));
    a.client.appActive.store(false);
    const uint8_t frame[3] = {1, 2, 3};
    a.client.QueueOutgoingFrame(frame, sizeof frame);
    // The flag stays false long enough for the sending thread to take the frame and discard it.
    // Flipped back at once, the frame could still go out.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    a.client.appActive.store(true);
    a.client.QueueOutgoingFrame(frame, sizeof frame);
    ASSERT_TRUE(WaitFor([&] { return relay.Clients()[0].framesIn >= 1; }));
    // The wait above ends at the first frame, so this pause lets a wrongly kept second one arrive
    // before the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(relay.Clients()[0].framesIn, 1u);
}

// The two closes differ in the code alone: after 5 the client comes back by itself, after 228 it
// stays idle until SetServer is called again.
TEST_F(VoiceConnection, AFarewellLeavesTheClientIdleAndAnyOtherCloseReconnects)
{
    Voice a(3);
    Connect(a);
    ASSERT_TRUE(WaitFor([&] { return RelayClients() == 1 && relay.Clients()[0].playerId == 3; }));
    relay.Disconnect(3, 5);
    // Back through the wait for the game to a new connection.
    ASSERT_TRUE(WaitFor([&] { return relay.ConnectionsAccepted() == 2; }));
    // Waiting for the second accepted connection comes first, because the state alone could still
    // read connected from the old one.
    ASSERT_TRUE(WaitFor([&] { return a.client.state.load() == CVoiceChatClient::kVoiceStateConnected; }));
    // The relay is told whom to drop by player id, so the new connection must have its id before
    // the next Disconnect.
    ASSERT_TRUE(WaitFor([&] { return RelayClients() == 1 && relay.Clients()[0].playerId == 3; }));

    relay.Disconnect(3, 228);
    ASSERT_TRUE(WaitFor([&] { return a.client.state.load() == CVoiceChatClient::kVoiceStateIdle; }));
    // Idle must last: a client that merely passed through it on the way to a reconnect would have
    // moved on by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(a.client.state.load(), CVoiceChatClient::kVoiceStateIdle);
    EXPECT_TRUE(a.client.IsDisconnected());
    // Only a new server address brings it back.
    a.client.SetServer("127.0.0.1", relay.Port());
    EXPECT_TRUE(WaitFor([&] { return a.client.state.load() == CVoiceChatClient::kVoiceStateConnected; }));
}

// The state and the chat line are checked straight after the call, so both must be in place when
// OnServerDisconnect returns. The relay sees the client leave a little later, hence the wait
// there.
TEST_F(VoiceConnection, AGameServerCloseSaysSoInTheChatAndLeavesTheVoicePort)
{
    Voice a(3);
    Connect(a);
    ASSERT_TRUE(WaitFor([&] { return RelayClients() == 1; }));
    a.client.StartTalking();
    a.client.OnServerDisconnect();
    EXPECT_EQ(a.client.state.load(), CVoiceChatClient::kVoiceStateClosed);
    ASSERT_EQ(a.chat.size(), 1u);
    EXPECT_EQ(a.chat[0], "Вы были отключены от голосового чата");
    EXPECT_TRUE(WaitFor([&] { return RelayClients() == 0; }));
    EXPECT_FALSE(a.client.IsTalking());
}

// Uses the bare connection without a client's threads. The flag is passed by address and is
// already true at the first call, which must fail without reaching the relay; the same object must
// then be able to connect.
TEST_F(VoiceConnection, AConnectItsOwnerGaveUpSendsNothingAndTheNextOneConnects)
{
    CVoiceConnection c;
    std::atomic<bool> giveUp{true};
    EXPECT_FALSE(c.Connect("127.0.0.1", relay.Port(), 3, &giveUp));
    EXPECT_EQ(c.connected, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(relay.ConnectionsAccepted(), 0u) << "no connect went out";
    giveUp.store(false);
    EXPECT_TRUE(c.Connect("127.0.0.1", relay.Port(), 3, &giveUp));
    EXPECT_EQ(c.connected, 1);
    EXPECT_TRUE(WaitFor([&] { return relay.ConnectionsAccepted() == 1u; }));
}

// A frame is the kind 244, the speaker as two bytes with the low one first, the length likewise,
// then the data. So 0xEC, 0x03 is speaker 0x03EC = 1004, one too many, and 0xEB, 0x03 is 1003,
// still accepted. The good frame has one byte beyond its length of 2 and is taken all the same.
TEST(VoicePackets, BadPacketsAreDroppedAndCountedAndGoodFramesQueued)
{
    CVoiceChatClient client;
    client.SetOwnId(3);
    // Bad and queued are separate answers: the own voice and an unknown kind are neither counted
    // as dropped nor queued.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool bad;
        bool queued;
    };
    const std::vector<Case> cases = {
        {"empty", {}, true, false},
        {"header cut short", {244, 5, 0, 2}, true, false},
        {"length beyond the bytes", {244, 5, 0, 9, 0, 1, 2}, true, false},
        {"length 0", {244, 5, 0, 0, 0}, true, false},
        {"length over an Opus frame", [] {
             // The 1280 bytes announced are really there, so the size limit is the one reason left
             // to refuse the packet.
             std::vector<uint8_t> b = {244, 5, 0, 0x00, 0x05};  // 1280
             b.resize(5 + 1280, 1);
             return b;
         }(), true, false},
        {"speaker 1004", {244, 0xEC, 0x03, 1, 0, 9}, true, false},
        {"own voice", {244, 3, 0, 1, 0, 9}, false, false},
        {"volume cut short", {245, 0, 0}, true, false},
        {"unknown kind", {99, 1, 2, 3}, false, false},
        {"good frame", {244, 5, 0, 2, 0, 7, 8, 0xFF}, false, true},
        {"speaker 1003", {244, 0xEB, 0x03, 1, 0, 9}, false, true},
    };
    // One client goes through the whole table, so the counter is compared by its growth. Taking
    // the frames empties the queue for the next case.
    for (const Case& c : cases) {
        const uint32_t before = client.DroppedPackets();
        client.OnReceive(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(client.DroppedPackets() - before, c.bad ? 1u : 0u) << c.what;
        EXPECT_EQ(client.TakeIncomingFrames().size(), c.queued ? 1u : 0u) << c.what;
    }
}

// The percent is the fourth byte: 40 gives 0.4, and 150 is cut to 1.0.
TEST(VoicePackets, TheServersVolumeIsAPercentCappedAtOne)
{
    CVoiceChatClient client;
    const std::vector<std::pair<uint8_t, float>> cases = {{150, 1.0f}, {40, 0.4f}, {0, 0.0f}, {100, 1.0f}};
    for (const auto& [percent, volume] : cases) {
        const uint8_t packet[4] = {245, 0, 0, percent};
        client.OnReceive(packet, sizeof packet);
        EXPECT_FLOAT_EQ(client.GetVoiceVolume(), volume) << int(percent);
    }
}

// Four refusals are sent: the first is silent, the second comes 300 ms later and speaks, the third
// follows at once and is silent, the fourth comes after another 300 ms and speaks. DeliverNotices
// is called after each, before the chat is looked at.
TEST(VoicePackets, ARefusalSpeaksOnlyWhenItComesMoreThanAQuarterSecondAfterTheLast)
{
    Voice v(3);
    const uint8_t refused[1] = {246};
    v.client.StartTalking();
    // The first only starts the clock.
    v.client.OnReceive(refused, 1);
    v.client.DeliverNotices();
    EXPECT_TRUE(v.chat.empty());
    EXPECT_TRUE(v.client.IsTalking());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    v.client.OnReceive(refused, 1);
    v.client.DeliverNotices();
    ASSERT_EQ(v.chat.size(), 1u);
    EXPECT_EQ(v.chat[0], "Голосовой чат будет доступен с 2 игрового уровня");
    EXPECT_FALSE(v.client.IsTalking());
    // Within 250 ms of that one: nothing.
    v.client.OnReceive(refused, 1);
    v.client.DeliverNotices();
    EXPECT_EQ(v.chat.size(), 1u);
    // A player above level 1 is muted.
    v.level = 2;
    // The pause puts the next refusal beyond the quarter second again. The level source now
    // answers 2, so the text is a different one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    v.client.OnReceive(refused, 1);
    v.client.DeliverNotices();
    ASSERT_EQ(v.chat.size(), 2u);
    EXPECT_EQ(v.chat[1], "У вас мут голосового чата");
}

}  // namespace

namespace {

// No threads are started, so nothing drains the outgoing queue and its count adds up over the
// calls. The first 1000 samples make two frames of 480 that are not sent, and 40 are left over.
TEST(VoiceCapture, SamplesAreCutInto480SampleFramesAndKeptUntilAFrameIsWhole)
{
    CVoiceChatClient client;
    client.state.store(CVoiceChatClient::kVoiceStateConnected);
    std::vector<int16_t> samples(1000, 0);
    // Without an own id the samples are taken but nothing is sent.
    client.OnCapturedSamples(samples.data(), uint32_t(samples.size()));
    EXPECT_EQ(client.OutgoingQueued(), 0u);
    client.SetOwnId(3);
    client.OnCapturedSamples(samples.data(), uint32_t(samples.size()));
    // 40 left from before and 1000 now: two frames, 80 wait.
    EXPECT_EQ(client.OutgoingQueued(), 2u);
    // The 80 waiting and these 400 make exactly 480, so one frame is completed and nothing
    // remains.
    client.OnCapturedSamples(samples.data(), 400);
    EXPECT_EQ(client.OutgoingQueued(), 3u);
    // While the connection is not wanted nothing is taken.
    client.state.store(CVoiceChatClient::kVoiceStateIdle);
    // Had they been taken, 1000 samples would have added two frames to the three.
    client.OnCapturedSamples(samples.data(), uint32_t(samples.size()));
    EXPECT_EQ(client.OutgoingQueued(), 3u);
}

// The player's own setting follows the same rule as the server's packet: 50 gives 0.5 and 250 is
// cut to 1.0.
TEST(VoiceCapture, TheSpeakerVolumeIsAPercentCappedAtOne)
{
    CVoiceChatClient client;
    for (const auto& [percent, volume] : std::vector<std::pair<int, float>>{{100, 1.0f}, {250, 1.0f}, {50, 0.5f}}) {
        client.SetSpeakerVolume(percent);
        EXPECT_FLOAT_EQ(client.GetVoiceVolume(), volume) << percent;
    }
}

}  // namespace
