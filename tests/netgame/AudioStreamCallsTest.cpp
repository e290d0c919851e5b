// The server's audio-stream calls from the test server, and the position report it hears
// back. The streams play on OpenAL's null back end.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "NetGameTestSupport.h"
#include "src/audio/AudioStreaming.h"
#include "src/core/Timer.h"
#include "src/skel/apple/CasePath.h"
#include "tools/soundbank/SoundBankWriter.h"
#include "tools/testserver/AudioStreamScript.h"

namespace {

using namespace nettest;

class AudioStreamCalls : public NetGameFixture {
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        // Read by OpenAL when it first opens a device in this process.
        setenv("ALSOFT_DRIVERS", "null", 1);
        folder = std::filesystem::temp_directory_path() / ("streamcalls-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "audio/audiostream");
        const auto wave = SoundBank_WaveImage(SoundBank_Sine(440.0, 22050, 22050 * 4, 8000), 22050, 1);
        std::ofstream(folder / "audio/audiostream/tone.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wave.data()), long(wave.size()));
        Skel_SetDataDirectory(folder.c_str());
        GetAudioStreaming()->Initialise();
        ASSERT_TRUE(GetAudioStreaming()->IsUp());
        GetAudioStreaming()->ResetReportClock();
        DebugLog_SetSink(CaptureLog);
        gLog.clear();
        JoinAndSpawn();
        server->RegisterCall(RPC_ACTION, [&](const ReceivedCall& call) {
            reports.push_back({VirtualMillis(), call});
        });
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        gLog.clear();
        GetAudioStreaming()->Shutdown();
        CTimer::SetTimeInMilliseconds(0);
        NetGameFixture::TearDown();
        Skel_SetDataDirectory("");
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    // Frames with the game timer on the virtual clock and the audio service's stream step.
    void AudioFrames(int n)
    {
        for (int i = 0; i < n; ++i) {
            CTimer::SetTimeInMilliseconds(VirtualMillis());
            Frame();
            GetAudioStreaming()->Process();
        }
    }
    void Send(uint8_t call, const BitStream& parameters)
    {
        ASSERT_TRUE(server->SendCall(call, parameters, Client(), 9));
        AudioFrames(6);
    }
    void Play(int32_t id, const std::string& name, float volume, TestStreamPlace place = {})
    {
        BitStream s;
        TestAudio_WriteStreamPlay(s, id, name, 0, volume, place);
        Send(RPC_AUDIO_STREAM_PLAY, s);
    }
    void Control(int32_t id, uint8_t action, std::function<void(BitStream&)> fields = {})
    {
        BitStream s;
        TestAudio_WriteStreamControl(s, id, action);
        if (fields)
            fields(s);
        Send(RPC_AUDIO_STREAM_CONTROL, s);
    }
    static void F32(BitStream& s, float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        BitStream_WriteU32(s, bits);
    }

    struct Report {
        uint32_t at;
        ReceivedCall call;
    };
    std::vector<Report> reports;
    std::filesystem::path folder;
};

TEST_F(AudioStreamCalls, TheServerStartsReplacesControlsAndRemovesStreams)
{
    CAudioStreaming* streaming = GetAudioStreaming();
    Play(5, "tone.wav", 0.8f);
    CAudioStream* first = streaming->FindStream(5);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->is3D);
    EXPECT_EQ(first->volume, 0.8f);
    EXPECT_EQ(first->state, CAudioStream::kPlaying);

    // The same id again replaces the stream; at a point it is a 3D stream there.
    TestStreamPlace point;
    point.kind = TestStreamPlace::Point;
    point.x = 10, point.y = 20, point.z = 3;
    Play(5, "tone.wav", 1.0f, point);
    ASSERT_EQ(streaming->StreamCount(), 1u);
    auto* placed = dynamic_cast<C3DAudioStream*>(streaming->FindStream(5));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->position.x, 10.0f);
    EXPECT_EQ(placed->position.y, 20.0f);

    Control(5, 2, [](BitStream& s) { F32(s, 0.5f); });
    EXPECT_EQ(placed->volume, 0.5f);
    // A point that is not a number changes nothing.
    Control(5, 4, [](BitStream& s) {
        F32(s, std::numeric_limits<float>::quiet_NaN());
        F32(s, 0);
        F32(s, 0);
    });
    EXPECT_EQ(placed->position.x, 10.0f);
    EXPECT_TRUE(Logged("RPC_AUDIO_STREAM_CONTROL: place of nan"));
    // Pause (mode 1) keeps the state; stop (mode 2) marks it stopped.
    Control(5, 1, [](BitStream& s) { BitStream_WriteU8(s, 2); });
    EXPECT_EQ(placed->state, CAudioStream::kPausedOrStopped);

    // Removing an id no stream holds does nothing; -1 removes all, also when none has it.
    Play(6, "tone.wav", 1.0f);
    Control(9, 0);
    EXPECT_EQ(streaming->StreamCount(), 2u);
    Control(6, 0);
    EXPECT_EQ(streaming->StreamCount(), 1u);
    Control(-1, 0);
    EXPECT_EQ(streaming->StreamCount(), 0u);
    EXPECT_FALSE(Logged("has no handler"));
}

TEST_F(AudioStreamCalls, AStreamOnAVehicleThatNeverComesIsDroppedAtTheNextAudioService)
{
    TestStreamPlace onVehicle;
    onVehicle.kind = TestStreamPlace::Vehicle;
    onVehicle.targetId = 77;
    BitStream s;
    TestAudio_WriteStreamPlay(s, 3, "tone.wav", 0, 1.0f, onVehicle);
    ASSERT_TRUE(server->SendCall(RPC_AUDIO_STREAM_PLAY, s, Client(), 9));
    // Only the transport and the net game run: the request waits for the audio service.
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(GetAudioStreaming()->QueuedRequests(), 1u);
    EXPECT_EQ(GetAudioStreaming()->StreamCount(), 0u);
    GetAudioStreaming()->Process();
    EXPECT_EQ(GetAudioStreaming()->QueuedRequests(), 0u);
    EXPECT_EQ(GetAudioStreaming()->StreamCount(), 0u);
}

TEST_F(AudioStreamCalls, TheServerHearsEachOpenedStreamsPlaceOncePerSecond)
{
    GetAudioStreaming()->ResetReportClock();
    const uint32_t start = VirtualMillis();
    Play(11, "tone.wav", 1.0f);
    Play(12, "missing.wav", 1.0f);  // neither a file nor an address: never opened
    StreamTaskQueue::Instance().WaitIdle();
    AudioFrames(60);  // about two seconds
    ASSERT_GE(reports.size(), 1u);
    // None in the first second after the first call, then one a second.
    EXPECT_GE(reports[0].at - start, 1000u);
    EXPECT_LE(reports.size(), 2u);
    for (const Report& r : reports) {
        ASSERT_EQ(r.call.bitCount, 32u * 4);
        uint32_t v[4];
        std::memcpy(v, r.call.parameters.data(), sizeof v);
        EXPECT_EQ(v[0], 2u);   // the stream-positions action
        EXPECT_EQ(v[1], 1u);   // one opened stream
        EXPECT_EQ(v[2], 11u);  // its id
        EXPECT_LE(v[3], std::filesystem::file_size(folder / "audio/audiostream/tone.wav"));
    }
    // Without streams nothing more is sent.
    GetAudioStreaming()->RemoveAllStreams();
    const size_t before = reports.size();
    AudioFrames(60);
    EXPECT_EQ(reports.size(), before);
}

}  // namespace
