// The server's audio streams on the wave back end: a file of the stream folder and the same
// sound fetched from a local web server, placed in 3D, and what reaches the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "src/audio/AudioStreaming.h"
#include "src/audio/StreamLibrary.h"
#include "src/camera/Camera.h"
#include "tests/audio/AudioTestSupport.h"
#include "tools/webapi/LocalWebApi.h"

namespace {

constexpr uint32_t kToneRate = 22050;
constexpr int16_t kToneAmplitude = 8000;

class AudioStreams : public testing::Test {
protected:
    void SetUp() override
    {
        folder = AudioTest_UseBankSet({});
        std::filesystem::create_directories(folder + "/audio/audiostream");
        const auto wave =
            SoundBank_WaveImage(SoundBank_Sine(440.0, kToneRate, kToneRate * 3, kToneAmplitude), kToneRate, 1);
        std::ofstream(folder + "/audio/audiostream/tone.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wave.data()), long(wave.size()));
        web = std::make_unique<LocalWebApi>(folder);
        ASSERT_TRUE(web->start());
        // The listener stands at the origin facing +y, as the camera says.
        gCamera.matrix.position = CVector(0, 0, 0);
        gCamera.matrix.right = CVector(1, 0, 0);
        gCamera.matrix.up = CVector(0, 1, 0);
        gCamera.matrix.at = CVector(0, 0, 1);
    }
    void TearDown() override
    {
        GetAudioStreaming()->Shutdown();
        web.reset();
        AudioTest_DropDataFolder(folder);
    }

    // Runs the audio service's stream step every 10 ms for the time given.
    static void Frames(int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            GetAudioStreaming()->Process();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Plays one 3D stream `metres` ahead for a while; the loudest sample of the left channel.
    int PeakAtDistance(const std::string& name, float metres)
    {
        CAudioStreaming* streaming = GetAudioStreaming();
        streaming->Initialise();
        EXPECT_TRUE(streaming->IsUp());
        CAudioStream* stream = streaming->CreateStream(7, name.c_str(), 0, true);
        if (!stream)
            return -1;
        stream->Set3dPosition(CVector(0, metres, 0));
        stream->SetVolume(1.0f);
        stream->Play();
        StreamTaskQueue::Instance().WaitIdle();
        EXPECT_NE(stream->Handle(), 0u) << name;
        Frames(400);
        EXPECT_EQ(stream->state, CAudioStream::kPlaying);
        streaming->Shutdown();  // closes the device: the wave file is complete
        const WaveCapture out = AudioTest_ReadWaveOutput();
        int peak = 0;
        for (int16_t s : out.left)
            peak = std::max(peak, std::abs(int(s)));
        return peak;
    }

    std::string folder;
    std::unique_ptr<LocalWebApi> web;
};

TEST_F(AudioStreams, AStreamPlacedFourTimesFartherIsAQuarterAsLoudFromAFileAndFromTheWeb)
{
    for (const std::string& name : {std::string("tone.wav"), web->baseUrl() + "audio/audiostream/tone.wav"}) {
        const int near = PeakAtDistance(name, 2.0f);
        const int far = PeakAtDistance(name, 8.0f);
        ASSERT_GT(far, 0) << name;
        // The level falls with the inverse of the distance: a quarter at four times as far.
        EXPECT_NEAR(double(near) / far, 4.0, 0.6) << name << ": " << near << " vs " << far;
        // At 2 m the tone is half its level, spread over two channels.
        EXPECT_NEAR(near, kToneAmplitude / 2 * 0.707, kToneAmplitude * 0.1) << name;
    }
    // The file was opened from the stream folder first: only the address reached the web.
    size_t fetched = 0;
    for (const auto& request : web->requests())
        fetched += request.path == "/audio/audiostream/tone.wav";
    EXPECT_EQ(fetched, 2u);
}

TEST_F(AudioStreams, NamesThatAreNeitherAStreamFileNorAWebAddressOpenNothing)
{
    AudioLogCapture log;
    CAudioStreaming* streaming = GetAudioStreaming();
    streaming->Initialise();
    ASSERT_TRUE(streaming->IsUp());
    const std::string outside = folder + "/outside.wav";
    std::filesystem::copy_file(folder + "/audio/audiostream/tone.wav", outside);
    const std::vector<std::string> names = {
        "missing.wav",                          // no such file, no address
        "../../outside.wav",                    // climbs out of the stream folder
        "file://" + outside,                    // only http and https are fetched
        "ftp://127.0.0.1/tone.wav",
        web->baseUrl() + "audio/audiostream/none.wav",  // the web answers 404
    };
    std::vector<CAudioStream*> streams;
    for (size_t i = 0; i < names.size(); ++i)
        streams.push_back(streaming->CreateStream(int32_t(i), names[i].c_str(), 0, false));
    StreamTaskQueue::Instance().WaitIdle();
    for (size_t i = 0; i < streams.size(); ++i)
        EXPECT_EQ(streams[i]->Handle(), 0u) << names[i];
    EXPECT_EQ(log.CountLines("opens neither as a file nor as an address"), int(streams.size()));
    EXPECT_EQ(log.CountLines("only http and https addresses are played"), 4);
    EXPECT_EQ(log.CountLines("could not be fetched (none, status 404)"), 1) << log.Text();
    // A stream without a handle is skipped by the frame and keeps its state.
    Frames(20);
    for (CAudioStream* stream : streams)
        EXPECT_EQ(stream->state, CAudioStream::kCreated);
}

TEST_F(AudioStreams, AStalledWebStreamIsStoppedAndLoggedWhileFramesGoOn)
{
    AudioLogCapture log;
    CAudioStreaming* streaming = GetAudioStreaming();
    streaming->Initialise();
    ASSERT_TRUE(streaming->IsUp());
    StreamLibrary::SetNetTimeoutMs(1000);
    web->stallAfter("audio/audiostream/tone.wav", 100);
    CAudioStream* stream =
        streaming->CreateStream(1, (web->baseUrl() + "audio/audiostream/tone.wav").c_str(), 0, true);
    stream->Play();
    // The frames run while the worker waits on the stalled transfer.
    int frames = 0;
    while (web->requests().empty() || frames < 5) {
        Frames(10);
        ++frames;
        ASSERT_EQ(stream->Handle(), 0u);
    }
    StreamTaskQueue::Instance().WaitIdle();
    EXPECT_EQ(stream->Handle(), 0u);
    EXPECT_EQ(log.CountLines("a network stream could not be fetched (timeout"), 1) << log.Text();
    StreamLibrary::SetNetTimeoutMs(10000);
}

TEST_F(AudioStreams, PausingMutesEveryStreamAndResumingRestoresItsLastVolume)
{
    CAudioStreaming* streaming = GetAudioStreaming();
    streaming->Initialise();
    CAudioStream* a = streaming->CreateStream(1, "tone.wav", 0, false);
    CAudioStream* b = streaming->CreateStream(2, "tone.wav", 0, true);
    a->SetVolume(0.25f);
    b->SetVolume(0.75f);
    a->Play();
    b->Play();
    streaming->PauseStreams();
    EXPECT_EQ(a->volume, 0.25f);
    EXPECT_EQ(b->volume, 0.75f);
    StreamTaskQueue::Instance().WaitIdle();
    Frames(20);
    // Muted, still playing.
    EXPECT_EQ(a->state, CAudioStream::kPlaying);
    EXPECT_EQ(b->state, CAudioStream::kPlaying);
    streaming->ResumeStreams();
    EXPECT_EQ(a->volume, 0.25f);
    EXPECT_EQ(b->volume, 0.75f);
}

TEST_F(AudioStreams, StopPausesAtTheStartAndAPlayedOutStreamEnds)
{
    CAudioStreaming* streaming = GetAudioStreaming();
    streaming->Initialise();
    CAudioStream* stream = streaming->CreateStream(1, "tone.wav", 0, false);
    stream->Play();
    stream->Stop();
    StreamTaskQueue::Instance().WaitIdle();
    Frames(20);
    EXPECT_EQ(stream->state, CAudioStream::kPausedOrStopped);
    EXPECT_EQ(StreamLibrary::StreamGetFilePosition(stream->Handle()), 0u);
    // Three seconds in is the end of the file.
    stream->SetTimePos(2.99f);
    stream->Resume();
    StreamTaskQueue::Instance().WaitIdle();
    Frames(200);
    EXPECT_EQ(stream->state, CAudioStream::kEnded);
}


// A command still waiting for the worker decides the state: the library's older answer
// (a channel not yet started, or not yet stopped) does not turn it back.
TEST_F(AudioStreams, ACommandNotYetRunKeepsTheStateItSet)
{
    CAudioStreaming* streaming = GetAudioStreaming();
    streaming->Initialise();
    CAudioStream* stream = streaming->CreateStream(1, "tone.wav", 0, false);
    StreamTaskQueue::Instance().WaitIdle();
    ASSERT_NE(stream->Handle(), 0u);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    StreamTaskQueue::Instance().Add([released] { released.wait(); });  // the worker is held
    stream->Play();
    stream->Process();
    EXPECT_EQ(stream->state, CAudioStream::kPlaying) << "not ended before it started";
    release.set_value();
    StreamTaskQueue::Instance().WaitIdle();
    Frames(20);
    EXPECT_EQ(stream->state, CAudioStream::kPlaying);

    std::promise<void> release2;
    std::shared_future<void> released2 = release2.get_future().share();
    StreamTaskQueue::Instance().Add([released2] { released2.wait(); });
    stream->Stop();
    stream->Process();
    EXPECT_EQ(stream->state, CAudioStream::kPausedOrStopped) << "stopped though the channel still plays";
    release2.set_value();
    StreamTaskQueue::Instance().WaitIdle();
    Frames(20);
    EXPECT_EQ(stream->state, CAudioStream::kPausedOrStopped);
}

}  // namespace
