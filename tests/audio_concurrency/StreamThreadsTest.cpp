// The server streams' threads against mainThread: the library's service thread and the
// stream task worker run while the frames change the streams, and the streams' shut-down
// stops and joins both, also while a stream opens on a server that trickles. Output
// through OpenAL's null back end; the web peer is tests/audio's.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "src/audio/AudioStreaming.h"
#include "src/audio/StreamLibrary.h"
#include "src/skel/apple/CasePath.h"
#include "tests/audio/RadioPeer.h"
#include "tools/soundbank/SoundBankWriter.h"

namespace {

// Before main: OpenAL reads its back-end choice once.
struct NullStreamOutputSetup {
    NullStreamOutputSetup() { setenv("ALSOFT_DRIVERS", "null", 1); }
} gNullStreamOutputSetup;

// Threads of this process with that name.
int ThreadsNamed(const std::string& name)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    // A /proc/self/task that cannot be opened gives a count of 0, and a thread that ends during
    // the walk has no name to read and is not counted. The kernel keeps 15 characters of a name,
    // so AudioStreams and StreamTasks appear whole.
    while (dirent* task = tasks ? readdir(tasks) : nullptr) {
        std::string comm;
        std::getline(std::ifstream(std::string("/proc/self/task/") + task->d_name + "/comm"), comm);
        count += comm == name;
    }
    if (tasks)
        closedir(tasks);
    return count;
}

class StreamThreads : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("streamthreads-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "audio/audiostream");
        wave = SoundBank_WaveImage(SoundBank_Sine(440.0, 22050, 22050 * 3, 8000), 22050, 1);
        std::ofstream(folder / "audio/audiostream/tone.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wave.data()), long(wave.size()));
        Skel_SetDataDirectory(folder.c_str());
        ASSERT_TRUE(peer.Start());
        GetAudioStreaming()->Initialise();
        ASSERT_TRUE(GetAudioStreaming()->IsUp());
    }
    // GoogleTest also runs this after a failed SetUp, and both tests have already shut the
    // streaming down, so Shutdown has to accept a repeated call. It comes before the peer stops
    // and the folder goes, while streams may still use both.
    void TearDown() override
    {
        GetAudioStreaming()->Shutdown();
        peer.Stop();
        Skel_SetDataDirectory("");
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::filesystem::path folder;
    std::vector<uint8_t> wave;
    RadioPeer peer;
};

TEST_F(StreamThreads, ShuttingDownWhileAStreamOpensOnATricklingServerJoinsEveryThread)
{
    RadioPeer::Route slow;
    slow.body = std::make_shared<const std::string>(wave.begin(), wave.end());
    slow.trickle = std::chrono::milliseconds(100);  // never quiet long enough to time out
    peer.Serve("/slow.wav", slow);
    CAudioStreaming* streaming = GetAudioStreaming();
    CAudioStream* stream = streaming->CreateStream(1, peer.Url("/slow.wav").c_str(), 0, false);
    stream->Play();
    // Shutdown has to meet an opening already under way; without this wait it could run before the
    // worker had connected.
    ASSERT_TRUE(peer.WaitForConnection("/slow.wav", std::chrono::seconds(20)));
    EXPECT_EQ(ThreadsNamed("AudioStreams"), 1);
    // The output's own threads start on the worker and carry its name.
    EXPECT_GE(ThreadsNamed("StreamTasks"), 1);

    streaming->Shutdown();
    // Counted straight after Shutdown with no wait, so the threads must have been joined before it
    // returned.
    EXPECT_EQ(ThreadsNamed("AudioStreams"), 0);
    EXPECT_EQ(ThreadsNamed("StreamTasks"), 0);
    EXPECT_TRUE(peer.WaitUntilClosed("/slow.wav", std::chrono::seconds(20)));
    // Less than the whole file sent shows that the opening was broken off, not waited out.
    EXPECT_LT(peer.BytesSent("/slow.wav"), wave.size());
}

TEST_F(StreamThreads, FramesChangeStreamsWhileTheyDecodeAndEveryThreadEndsWithThem)
{
    RadioPeer::Route radio;
    radio.head = RadioPeer_EndlessWaveHead(8000, 1);
    radio.body = std::make_shared<const std::string>(16000, '\0');
    // The server never ends this reply, so the connection closes when the client drops it.
    radio.endless = true;
    peer.Serve("/radio.wav", radio);
    CAudioStreaming* streaming = GetAudioStreaming();
    std::vector<CAudioStream*> streams;
    // The four streams pair both sources with both values of the last argument: 0 is the file with
    // true, 1 the radio with true, 2 the file with false, 3 the radio with false.
    for (int i = 0; i < 4; ++i) {
        const std::string name = i % 2 ? peer.Url("/radio.wav") : "tone.wav";
        streams.push_back(streaming->CreateStream(i, name.c_str(), 0, i < 2));
        streams.back()->Play();
    }
    // A fixed seed repeats the same choices in each run; what varies is how they fall against the
    // threads.
    std::mt19937 random(7);
    for (int frame = 0; frame < 300; ++frame) {
        streaming->Process();
        CAudioStream* s = streams[random() % streams.size()];
        switch (random() % 7) {
        case 0: s->SetVolume(float(random() % 100) / 100.0f); break;
        case 1: s->Set3dPosition(CVector(float(random() % 50), 0, 0)); break;
        case 2: s->SetTimePos(float(random() % 3)); break;
        case 3: s->Stop(); break;
        case 4: s->Resume(); break;
        case 5: s->Loop(random() % 2 == 0); break;
        default: s->Play(); break;
        }
        // The result is unused; the call reads the position from mainThread while the library's
        // thread may be decoding.
        StreamLibrary::StreamGetFilePosition(s->Handle());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    StreamTaskQueue::Instance().WaitIdle();
    for (CAudioStream* s : streams)
        EXPECT_NE(s->Handle(), 0u) << s->id;
    streaming->RemoveAllStreams();
    // The radio connections must close from the removal alone, since Shutdown comes after the
    // check below.
    StreamTaskQueue::Instance().WaitIdle();
    EXPECT_TRUE(peer.WaitUntilClosed("/radio.wav", std::chrono::seconds(20)));
    streaming->Shutdown();
    EXPECT_EQ(ThreadsNamed("AudioStreams"), 0);
    EXPECT_EQ(ThreadsNamed("StreamTasks"), 0);
}

}  // namespace
