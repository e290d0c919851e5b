// What the device hears: requests queued through the audio manager are mixed by a
// loopback device 20 ms after each frame, and the recording is analysed; it keeps step with
// the frames however slowly they run.
#include <gtest/gtest.h>

#include "src/audio/AudioManager.h"
#include "src/audio/DMAudio.h"
#include "src/audio/SampleManager.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

struct ToneRequest {
    int sound;
    uint32_t frequency;
};
ToneRequest gToneRequest;

// The per-entity processing of the test's entity type: one held 2D request per frame.
void RequestTone(CAudioManager& manager, int32_t slot)
{
    SoundRequest& r = manager.work;
    r = SoundRequest{};
    r.entityIndex = slot;
    r.sampleIndex = gToneRequest.sound;
    r.bankIndex = 0;
    r.is2D = 1;
    r.priority = 1;
    r.frequency = gToneRequest.frequency;
    r.volume = 127;
    r.emittingVolume = 127;
    r.loopCount = 1;
    manager.SubmitSoundRequest();
}

// Bank 0: sound 0 a mono 440 Hz tone, sound 1 the same tone in stereo, both 1 s at 22050 Hz;
// sound 2 the stereo tone as MP3 when lame is there.
std::vector<SoundBankPak> ToneSet()
{
    auto paks = SoundBank_DefaultSet(3);
    const std::vector<uint8_t> mp3 =
        AudioTest_EncodeMp3(SoundBank_WaveImage(SoundBank_Sine(440.0, 22050, 22050, 12000, 2), 22050, 2), 2);
    if (!mp3.empty()) {
        paks[0].banks[0][2].data = mp3;
        paks[0].banks[0][2].compressed = true;
    }
    paks[0].banks[0][0].data = SoundBank_WaveImage(SoundBank_Sine(440.0, 22050, 22050, 12000, 1), 22050, 1);
    paks[0].banks[0][1].data = SoundBank_WaveImage(SoundBank_Sine(440.0, 22050, 22050, 12000, 2), 22050, 2);
    return paks;
}

double PlayAndMeasure(int sound, uint32_t frequency)
{
    const std::string folder = AudioTest_UseBankSet(ToneSet());
    const AudioLoopbackScope loopback;
    DMAudio::Instance().Initialise();
    EXPECT_TRUE(DMAudio::Instance().IsAudioInitialised());
    EXPECT_TRUE(AudioTest_WaitForSlot(0));
    gToneRequest = ToneRequest{sound, frequency};
    CAudioManager::SetEntityHandler(1, RequestTone);
    static int owner;
    const int32_t slot = DMAudio::Instance().CreateAudioEntity(1, &owner);
    DMAudio::Instance().SetAudioEntityActive(slot, true);
    WaveCapture recording;
    for (int frame = 0; frame < 20; ++frame) {
        DMAudio::Instance().Service();
        EXPECT_TRUE(AudioTest_RenderLoopbackFrame(recording));
    }
    EXPECT_TRUE(SampleManager.IsChannelPlaying(0));
    CAudioManager::SetEntityHandler(1, nullptr);
    DMAudio::Instance().Terminate();
    AudioTest_DropDataFolder(folder);
    return AudioTest_MeasureFrequency(recording);
}

TEST(PlaybackTest, AQueuedSoundPlaysOnAChannelAtTheRequestedPitch)
{
    // 440 Hz recorded at 22050 Hz, played at 1.5 times its rate.
    const double heard = PlayAndMeasure(0, 33075);
    EXPECT_NEAR(heard, 660.0, 660.0 * 0.02);
}

TEST(PlaybackTest, AStereoSoundIsUploadedAsStereoAndKeepsItsPitch)
{
    // Played as mono, the interleaved pairs would halve the tone and double its length.
    const double heard = PlayAndMeasure(1, 22050);
    EXPECT_NEAR(heard, 440.0, 440.0 * 0.02);
}

// The loud span of the rendered output, in seconds.
double LoudSeconds(const WaveCapture& capture)
{
    return capture.rate ? double(AudioTest_LoudSpan(capture).count) / capture.rate : 0.0;
}

TEST(PlaybackTest, ALoopCountOfThreePlaysThreePassesThenStops)
{
    const std::string folder = AudioTest_UseBankSet(SoundBank_DefaultSet());
    const AudioLoopbackScope loopback;
    ASSERT_TRUE(SampleManager.Initialise());
    ASSERT_TRUE(AudioTest_WaitForSlot(1));  // bank 1: quarter-second tones
    ASSERT_TRUE(SampleManager.InitialiseChannel(5, 0, 1));
    SampleManager.SetChannelFrequency(5, 22050);
    SampleManager.SetChannelEmittingVolume(5, 127);
    SampleManager.SetChannelLoopCount(5, 3);
    SampleManager.StartChannel(5);
    EXPECT_EQ(SampleManager.GetMultiLoopCount(), 1);
    // Frames of 20 ms for at most 3 s, each mixed and then serviced.
    WaveCapture recording;
    for (int frame = 0; frame < 150 && SampleManager.IsChannelPlaying(5); ++frame) {
        EXPECT_TRUE(AudioTest_RenderLoopbackFrame(recording));
        SampleManager.Service();  // counts the passes as the play position wraps
    }
    EXPECT_FALSE(SampleManager.IsChannelPlaying(5));
    EXPECT_EQ(SampleManager.GetMultiLoopCount(), 0);
    SampleManager.Terminate();
    AudioTest_DropDataFolder(folder);
    EXPECT_NEAR(LoudSeconds(recording), 3 * 5512 / 22050.0, 0.03);
}

TEST(PlaybackTest, AStereoMp3BankSoundIsDecodedAndUploadedAsStereo)
{
    if (AudioTest_EncodeMp3(SoundBank_WaveImage(SoundBank_Sine(440.0, 22050, 2205, 100, 1), 22050, 1), 1).empty())
        GTEST_SKIP() << "lame is not installed";
    const double heard = PlayAndMeasure(2, 22050);
    EXPECT_NEAR(heard, 440.0, 440.0 * 0.02);
}

}  // namespace
