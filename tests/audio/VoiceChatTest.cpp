// Two voice clients through the test server's voice relay on 127.0.0.1: the first one's
// microphone reads a wave file of a tone, the second one's voice output renders into the
// wave back end's file, which must hold the tone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "src/audio/StreamLibrary.h"
#include "src/voice/VoiceChatClient.h"
#include "tests/audio/AudioTestSupport.h"
#include "tools/testserver/VoiceRelay.h"

namespace {

constexpr double kVoiceHz = 600.0;

// A safety limit only: a busy machine may take seconds to connect.
bool WaitFor(const std::function<bool()>& done, int ms = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

TEST(VoiceChat, TheSecondClientHearsTheFirstClientsMicrophoneThroughTheServer)
{
    // In this process's own folder: copies of the program may run at once.
    const std::string speech = std::filesystem::path(AudioTest_WaveOutputPath()).parent_path() / "voice-mic.wav";
    const auto wave = SoundBank_WaveImage(SoundBank_Sine(kVoiceHz, 24000, 24000 * 2, 12000), 24000, 1);
    std::ofstream(speech, std::ios::binary).write(reinterpret_cast<const char*>(wave.data()), long(wave.size()));
    StreamLibrary::SetRecordSourceFile(speech);

    VoiceRelay relay;
    ASSERT_TRUE(relay.Start(0));
    WaveCapture heard;
    uint32_t lastHeard = 0;
    {
        auto listener = std::make_unique<CVoiceChatClient>();
        CVoiceChatClient talker;
        listener->InitSoundOutput();
        ASSERT_TRUE(listener->HasSoundOutput());
        // The talker stands 3 m ahead of the listener, inside the full-volume distance.
        const float origin[3] = {0, 0, 0}, ahead[3] = {0, 3, 0};
        listener->SetListenerPosition(origin);
        listener->SetPlayerPosition(3, ahead);
        listener->SetGameTime(5000);
        for (auto [client, id] : {std::pair{listener.get(), uint16_t(7)}, std::pair{&talker, uint16_t(3)}}) {
            client->SetOwnId(id);
            client->SetServer("127.0.0.1", relay.Port());
            client->SetGamePlaying(true);
            client->StartThreads();
        }
        ASSERT_TRUE(WaitFor([&] {
            return listener->state.load() == CVoiceChatClient::kVoiceStateConnected &&
                   talker.state.load() == CVoiceChatClient::kVoiceStateConnected;
        }));
        talker.StartTalking();
        ASSERT_TRUE(WaitFor([&] { return listener->StreamCount() == 1; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        talker.StopTalking();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        lastHeard = listener->LastHeard(3);
        EXPECT_EQ(listener->LastHeard(7), 0u);
        listener.reset();  // the output's device closes: its file is complete
    }
    heard = AudioTest_ReadWaveOutput();
    relay.Stop();
    std::filesystem::remove(speech);

    EXPECT_EQ(lastHeard, 5000u);
    // The tone's pitch by its strongest frequency where the voice is heard: the device runs
    // from before the clients connect, which on a busy machine may take seconds of silence.
    // A late packet leaves a seam in the heard wave, which adds a zero crossing but does not
    // move the peak.
    const LoudSpan voice = AudioTest_LoudSpan(heard);
    ASSERT_GT(voice.count, 0u) << "the voice is heard";
    double power = 0;
    EXPECT_NEAR(AudioTest_PeakFrequency(heard, voice.first, voice.count, 400, 800, 1, &power), kVoiceHz, 15.0);
    EXPECT_GT(power, 1e-3);
}

}  // namespace
