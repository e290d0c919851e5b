// Voice playback streams on the voice output's own device (the wave back end): the jitter
// reserve, the catch-up pitch, sources lent and given back, and the ring's overflow.
#include <gtest/gtest.h>

#include <opus/opus.h>

#include <chrono>
#include <thread>
#include <vector>

#include "src/voice/SoundOutput.h"
#include "src/voice/VoiceChatClient.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

// The scope is built from the device, so the device must be declared before it. Members are
// destroyed in reverse, and each output is a local of its test body, so outputs go first, then the
// scope, then the device.
class VoicePlayback : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(device.IsOpen()); }
    // Writes n copies of one sample. The tests look at how many samples wait, not at their
    // content; at the outputs' 24000 Hz, 480 of them are a 20 ms frame.
    static void Write(VoiceStream& s, size_t n, int16_t value = 1000)
    {
        std::vector<int16_t> samples(n, value);
        s.Write(samples.data(), samples.size());
    }
    VoiceOutputDevice device;
    VoiceOutputDevice::Scope scope{device};
};

TEST_F(VoicePlayback, AStreamStartsPlayingAfterItsTenthQueuedBufferAndGivesItsSourceBackWhenDrained)
{
    CSoundOutput output(24000, 4);
    ASSERT_EQ(output.SourceCount(), 4u);
    VoiceStream* stream = output.CreateStream();
    ASSERT_TRUE(stream->HasDecoder());
    EXPECT_TRUE(stream->Update());  // nothing pending: no source taken
    EXPECT_FALSE(stream->HasSource());
    for (int frame = 1; frame <= 9; ++frame) {
        Write(*stream, 480);
        ASSERT_TRUE(stream->Update());
        EXPECT_EQ(stream->QueuedSinceStart(), uint32_t(frame));
    }
    EXPECT_TRUE(stream->HasSource());
    EXPECT_EQ(output.FreeSources(), 3u);
    Write(*stream, 480);
    // The tenth frame brings the total to 10 x 480 = 4800 samples, and the counter falls back to 0
    // instead of reaching 10.
    ASSERT_TRUE(stream->Update());
    EXPECT_EQ(stream->QueuedSinceStart(), 0u);  // started
    ASSERT_TRUE(stream->Update());
    EXPECT_TRUE(stream->IsPlaying());
    // 4800 samples are 200 ms: once they have played the source goes back.
    for (int i = 0; i < 200 && stream->HasSource(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(stream->Update());
    }
    EXPECT_FALSE(stream->HasSource());
    EXPECT_EQ(output.FreeSources(), 4u);
}

TEST_F(VoicePlayback, ABacklogPlaysFasterUntilItDrains)
{
    CSoundOutput output(24000, 2);
    // The faster pitch needs a backlog strictly above 131072 samples, about 5.5 s at 24000 Hz:
    // 140000 plays at 1.05, while exactly 131072 stays at 1.
    const std::vector<std::pair<size_t, float>> cases = {{140000, 1.05f}, {131072, 1.0f}, {480, 1.0f}};
    for (const auto& [pending, pitch] : cases) {
        VoiceStream* stream = output.CreateStream();
        Write(*stream, pending);
        ASSERT_TRUE(stream->Update());
        EXPECT_EQ(stream->Pitch(), pitch) << pending;
        // The output has two sources for three cases, and each updated stream holds one. Without
        // giving it back here, the third case would find none free and its update would fail.
        output.DeleteStream(stream);
    }
}

TEST_F(VoicePlayback, WithEverySourceLentANewSpeakerWaitsForOneToComeBack)
{
    CSoundOutput output(24000, 1);
    VoiceStream* first = output.CreateStream();
    VoiceStream* second = output.CreateStream();
    Write(*first, 480);
    ASSERT_TRUE(first->Update());
    Write(*second, 480);
    // False means that audio is waiting but no source is free; an update with nothing pending
    // returns true. The samples stay in the ring for a later try.
    EXPECT_FALSE(second->Update());
    EXPECT_FALSE(second->HasSource());
    EXPECT_EQ(second->Pending(), 480u);
    first->Stop();  // the source goes back, the pending audio is dropped
    EXPECT_EQ(first->Pending(), 0u);
    EXPECT_TRUE(second->Update());
    EXPECT_TRUE(second->HasSource());
}

TEST_F(VoicePlayback, AFullRingIsEmptiedBeforeTheNextFrameIsWritten)
{
    CSoundOutput output(24000, 1);
    VoiceStream* stream = output.CreateStream();
    Write(*stream, VoiceStream::kRingSamples);
    EXPECT_EQ(stream->Pending(), VoiceStream::kRingSamples);
    // With no room left, the whole backlog goes and the new frame stays, so 480 samples are
    // pending rather than a full ring.
    Write(*stream, 480);
    EXPECT_EQ(stream->Pending(), 480u);
}

TEST_F(VoicePlayback, OpusFramesDecodeAndWhatIsNoFrameIsRefused)
{
    CSoundOutput output(24000, 1);
    VoiceStream* stream = output.CreateStream();
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(24000, 1, OPUS_APPLICATION_VOIP, &error);
    ASSERT_EQ(error, OPUS_OK);
    std::vector<int16_t> pcm(480, 0);
    uint8_t packet[4000];
    const int n = opus_encode(encoder, pcm.data(), 480, packet, sizeof packet);
    opus_encoder_destroy(encoder);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(stream->Decode(packet, size_t(n)));
    EXPECT_EQ(stream->Pending(), 480u);
    // libopus takes an empty packet for a lost one and conceals the gap; the stream refuses it
    // instead and adds no samples.
    EXPECT_FALSE(stream->Decode(packet, 0));
    // A frame header claiming 48 frames of 120 ms is more than one frame may hold.
    const uint8_t tooLong[3] = {0x1B, 0xFF, 0x30};
    EXPECT_FALSE(stream->Decode(tooLong, sizeof tooLong));
    EXPECT_EQ(stream->Pending(), 480u);
}

TEST(VoiceOutput, WithoutAContextTheOutputSaysSoAndHasNoSources)
{
    // The capture must exist before the output, whose constructor writes the message. No device is
    // opened here, so none of the 256 requested sources is made.
    AudioLogCapture log;
    CSoundOutput output(24000, 256);
    EXPECT_EQ(output.SourceCount(), 0u);
    EXPECT_NE(log.Text().find("src/voice/CSoundOutput"), std::string::npos) << log.Text();
}

std::vector<uint8_t> SilentFrame()
{
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(24000, 1, OPUS_APPLICATION_VOIP, &error);
    std::vector<int16_t> pcm(480, 0);
    std::vector<uint8_t> packet(4000);
    const int n = opus_encode(encoder, pcm.data(), 480, packet.data(), int(packet.size()));
    opus_encoder_destroy(encoder);
    packet.resize(size_t(std::max(n, 0)));
    return packet;
}

TEST(VoicePlaybackTurn, ANewSpeakersFirstFrameMakesHisStreamAndTheSecondIsHeard)
{
    CVoiceChatClient client;
    client.InitSoundOutput();
    // The client's threads are not started, so the state is set by hand and each PlaybackTurn
    // handles the queued frames on the test's own thread.
    client.state.store(CVoiceChatClient::kVoiceStateConnected);
    client.SetGameTime(1234);
    const std::vector<uint8_t> frame = SilentFrame();
    client.QueueIncomingFrame(5, frame);
    client.PlaybackTurn();
    ASSERT_NE(client.StreamOf(5), nullptr);
    EXPECT_EQ(client.StreamCount(), 1);
    EXPECT_EQ(client.LastHeard(5), 1234u);
    // Not decoded, and so not pending (the turn's update found nothing to play).
    EXPECT_EQ(client.StreamOf(5)->Pending(), 0u);
    client.QueueIncomingFrame(5, frame);
    client.SetGameTime(1300);
    client.PlaybackTurn();
    EXPECT_EQ(client.LastHeard(5), 1300u);
    EXPECT_TRUE(client.StreamOf(5)->HasSource());

    // With the voice chat switched off frames are dropped before decoding.
    client.SetVoiceChatEnabled(false);
    // Speaker 6 is new, and his frame would otherwise make a stream as speaker 5's did; a null
    // stream shows that the drop comes before that.
    client.QueueIncomingFrame(6, frame);
    client.PlaybackTurn();
    EXPECT_EQ(client.StreamOf(6), nullptr);
    // While the app is in the background every stream is stopped and its audio dropped.
    client.SetVoiceChatEnabled(true);
    // The voice chat is back on, so the background state alone stops the stream. The stream itself
    // stays and loses its source and samples.
    client.appActive.store(false);
    client.PlaybackTurn();
    EXPECT_FALSE(client.StreamOf(5)->HasSource());
    EXPECT_EQ(client.StreamOf(5)->Pending(), 0u);
}

}  // namespace
