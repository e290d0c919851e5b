// The server's audio streams on the wave back end: a file of the stream folder and the same
// sound fetched from a local web server, placed in 3D, and what reaches the output; long,
// endless and playlist streams from a test peer, and what the client holds of them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "src/audio/AudioStreaming.h"
#include "src/audio/StreamLibrary.h"
#include "src/camera/Camera.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/RadioPeer.h"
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

// ---- Network streams: no file, bounded memory, endless radio and playlists ----

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> FilesUnder(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path().string());
    return names;
}

// The process's resident memory.
uint64_t ResidentBytes()
{
    uint64_t pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

std::shared_ptr<const std::string> Bytes(const std::vector<uint8_t>& data)
{
    return std::make_shared<const std::string>(data.begin(), data.end());
}

std::shared_ptr<const std::string> Bytes(const std::vector<int16_t>& pcm)
{
    return std::make_shared<const std::string>(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
}

// The strongest tone of the half second from the first loud sample (zero crossings would
// count the noise an MP3 decodes around its gaps).
double StrongestTone(const WaveCapture& capture)
{
    const auto loud = std::find_if(capture.left.begin(), capture.left.end(), [](int16_t v) { return std::abs(v) > 1000; });
    return AudioTest_PeakFrequency(capture, size_t(loud - capture.left.begin()), capture.rate / 2, 200.0, 800.0, 5.0);
}

// A network stream is decoded as it arrives: nothing of it goes through a file, so a link
// planted where a temporary file could be made leads nowhere.
TEST_F(AudioStreams, ANetworkStreamWritesNoFileAndFollowsNoPlantedLink)
{
    const std::string victim = folder + "/victim.txt";
    std::ofstream(victim) << "kept";
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    const std::string prefix = "netstream-" + std::to_string(getpid()) + "-";
    std::vector<std::filesystem::path> links;
    for (int n = 0; n < 256; ++n) {
        links.push_back(temp / (prefix + std::to_string(n)));
        std::filesystem::create_symlink(victim, links.back());
    }
    const std::set<std::string> before = FilesUnder(folder);

    CAudioStreaming* streaming = GetAudioStreaming();
    streaming->Initialise();
    CAudioStream* stream = streaming->CreateStream(1, (web->baseUrl() + "audio/audiostream/tone.wav").c_str(), 0, false);
    stream->Play();
    StreamTaskQueue::Instance().WaitIdle();
    EXPECT_NE(stream->Handle(), 0u);
    Frames(100);
    streaming->Shutdown();

    const std::string now = ReadAll(victim);
    EXPECT_TRUE(now == "kept") << "the linked file holds " << now.size() << " bytes now";
    EXPECT_EQ(FilesUnder(folder), before);
    size_t made = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp))
        made += entry.path().filename().string().rfind(prefix, 0) == 0 && !entry.is_symlink();
    EXPECT_EQ(made, 0u) << "a file of the stream in the temporary folder";
    for (const auto& link : links) {
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
        std::filesystem::remove(link);
    }
}

// Sixteen streams of a long file, half from the stream folder and half from the web, hold a
// few buffers each: the process grows by far less than one of them decoded whole, the web
// peer could send each only a little ahead of what plays, and one more is refused in one line.
TEST_F(AudioStreams, SixteenLongStreamsStayWithinTheirBoundAndOneMoreIsRefusedInOneLine)
{
    // About 20 MB: two minutes of 44100 Hz stereo.
    const auto wave = SoundBank_WaveImage(SoundBank_Sine(440.0, 44100, 44100 * 119, 8000, 2), 44100, 2);
    ASSERT_GT(wave.size(), 20u << 20);
    std::ofstream(folder + "/audio/audiostream/long.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()), long(wave.size()));
    RadioPeer peer;
    ASSERT_TRUE(peer.Start());
    RadioPeer::Route route;
    route.body = Bytes(wave);
    peer.Serve("/long.wav", route);

    AudioLogCapture log;
    CAudioStreaming* streaming = GetAudioStreaming();
    streaming->Initialise();
    const uint64_t resident = ResidentBytes();
    std::vector<CAudioStream*> streams;
    for (int i = 0; i < 16; ++i) {
        const std::string name = i % 2 ? peer.Url("/long.wav") : "long.wav";
        streams.push_back(streaming->CreateStream(i, name.c_str(), 0, i % 4 < 2));
        streams.back()->Play();
    }
    StreamTaskQueue::Instance().WaitIdle();
    CAudioStream* refused = streaming->CreateStream(16, "long.wav", 0, false);
    StreamTaskQueue::Instance().WaitIdle();
    Frames(1000);
    const uint64_t grown = ResidentBytes() - resident;

    for (CAudioStream* stream : streams) {
        EXPECT_NE(stream->Handle(), 0u) << stream->id;
        EXPECT_EQ(stream->state, CAudioStream::kPlaying) << stream->id;
    }
    EXPECT_EQ(refused->Handle(), 0u);
    EXPECT_EQ(log.CountLines("streams play already, the most at once; one more is refused"), 1) << log.Text();
    EXPECT_EQ(log.CountLines("opens neither"), 0) << log.Text();
    // Decoded whole, one stream alone would be 20 MB (10 MB mixed down for 3D), its
    // download 20 MB more.
    EXPECT_LT(grown, uint64_t(64) << 20) << "grew by " << (grown >> 20) << " MB";
    EXPECT_EQ(peer.Connections("/long.wav"), 8);
    EXPECT_LT(peer.BytesSent("/long.wav"), uint64_t(8) * (3u << 20));
    streaming->Shutdown();
    EXPECT_TRUE(peer.WaitUntilClosed("/long.wav", std::chrono::seconds(20)));
}

// Endless radio (a WAVE written as it plays, MP3 frames without end) and playlists that point
// at it play their first seconds in bounded memory, and a removed stream lets go of its
// connection at once.
TEST_F(AudioStreams, EndlessRadioAndPlaylistsPlayAsTheyArriveAndStopWhenRemoved)
{
    RadioPeer peer;
    ASSERT_TRUE(peer.Start());
    // 8000 Hz mono, a whole number of periods: the tone runs on from one segment to the next.
    RadioPeer::Route wav;
    wav.head = RadioPeer_EndlessWaveHead(8000, 1);
    wav.body = Bytes(SoundBank_Sine(400.0, 8000, 8000, kToneAmplitude));
    wav.endless = true;
    peer.Serve("/radio.wav", wav);
    const auto mp3Bytes = AudioTest_EncodeMp3(
        SoundBank_WaveImage(SoundBank_Sine(400.0, 22050, 22050, kToneAmplitude), 22050, 1), 1);
    if (!mp3Bytes.empty()) {
        RadioPeer::Route mp3;
        mp3.body = Bytes(mp3Bytes);
        mp3.endless = true;
        peer.Serve("/radio.mp3", mp3);
    }
    RadioPeer::Route m3u;
    m3u.body = std::make_shared<const std::string>("#EXTM3U\n#EXTINF:-1,Radio\n" + peer.Url("/radio.wav") + "\n");
    peer.Serve("/radio.m3u", m3u);
    RadioPeer::Route pls;
    pls.body = std::make_shared<const std::string>("[playlist]\nNumberOfEntries=2\nFile1=" + peer.Url("/gone.mp3") +
                                                   "\nFile2=" + peer.Url("/radio.wav") + "\nVersion=2\n");
    peer.Serve("/radio.pls", pls);

    struct Case {
        std::string path;   // what the stream opens
        std::string radio;  // what plays
    };
    std::vector<Case> cases = {{"/radio.wav", "/radio.wav"}, {"/radio.m3u", "/radio.wav"}, {"/radio.pls", "/radio.wav"}};
    if (!mp3Bytes.empty())
        cases.push_back({"/radio.mp3", "/radio.mp3"});

    AudioLogCapture log;
    CAudioStreaming* streaming = GetAudioStreaming();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        streaming->Initialise();
        const uint64_t sentBefore = peer.BytesSent(c.radio);
        CAudioStream* stream = streaming->CreateStream(1, peer.Url(c.path).c_str(), 0, false);
        stream->Play();
        StreamTaskQueue::Instance().WaitIdle();
        ASSERT_NE(stream->Handle(), 0u) << log.Text();
        Frames(1500);
        EXPECT_EQ(stream->state, CAudioStream::kPlaying);
        // A second and a half of radio is 24 KB of the WAVE, 12 KB of the MP3: the client
        // reads ahead by its buffers, not the stream's whole length.
        EXPECT_LT(peer.BytesSent(c.radio) - sentBefore, uint64_t(2) << 20);
        streaming->RemoveStream(stream);
        StreamTaskQueue::Instance().WaitIdle();
        EXPECT_TRUE(peer.WaitUntilClosed(c.radio, std::chrono::seconds(20)));
        streaming->Shutdown();  // closes the device: the wave file is complete
        EXPECT_NEAR(StrongestTone(AudioTest_ReadWaveOutput()), 400.0, 10.0);
    }
    // The playlist's first entry answers 404; the second plays.
    EXPECT_EQ(peer.Connections("/gone.mp3"), 1);
    EXPECT_EQ(log.CountLines("could not be fetched"), 0) << log.Text();
}

}  // namespace
