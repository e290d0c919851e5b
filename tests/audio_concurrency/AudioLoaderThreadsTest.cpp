// The bank-loading and stream-loading threads against mainThread: idle threads sleep on
// their condition, loads and unloads race with the frame's service, and both threads
// stop cleanly. Output through OpenAL's null back end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#include "src/audio/SampleManager.h"
#include "src/audio/SampleManagerState.h"
#include "src/audio/StreamPlayer.h"
#include "src/skel/apple/CasePath.h"
#include "tools/soundbank/SoundBankWriter.h"

namespace {

// Before main: OpenAL reads its back-end choice once.
struct NullOutputSetup {
    NullOutputSetup() { setenv("ALSOFT_DRIVERS", "null", 1); }
} gNullOutputSetup;

// Voluntary context switches of this process's thread with that name, -1 when none.
long ThreadSwitches(const std::string& name)
{
    DIR* tasks = opendir("/proc/self/task");
    long found = -1;
    while (dirent* task = tasks ? readdir(tasks) : nullptr) {
        const std::string dir = std::string("/proc/self/task/") + task->d_name;
        std::string comm;
        std::getline(std::ifstream(dir + "/comm"), comm);
        if (comm != name)
            continue;
        std::ifstream status(dir + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                found = std::stol(line.substr(24));
    }
    if (tasks)
        closedir(tasks);
    return found;
}

class AudioLoaderThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/audio_threads_XXXXXX";
        m_dir = mkdtemp(pattern);
        ASSERT_TRUE(SoundBank_Write(m_dir, SoundBank_DefaultSet(4)));
        Skel_SetDataDirectory(m_dir.c_str());
        ASSERT_TRUE(SampleManager.Initialise());
    }
    void TearDown() override
    {
        SampleManager.Terminate();
        Skel_SetDataDirectory("");
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }
    // Services until done() holds; false only after a 60 s safety limit.
    template <typename Done>
    static bool ServiceUntil(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            SampleManager.Service();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    static bool WaitForSlots(int first, int last)
    {
        return ServiceUntil([&] {
            bool all = true;
            for (int slot = first; slot <= last; ++slot)
                all = all && SampleManager.IsBankSlotLoaded(slot);
            return all;
        });
    }
    std::string m_dir;
};

TEST_F(AudioLoaderThreads, IdleLoaderThreadsSleepOnTheirConditionUntilWorkArrives)
{
    ASSERT_TRUE(WaitForSlots(0, 11));
    // Each thread names itself once it runs.
    ASSERT_TRUE(ServiceUntil([] { return ThreadSwitches("BankLoading") >= 0 && ThreadSwitches("AudioLoader") >= 0; }))
        << "the loader threads started";
    const long bankBefore = ThreadSwitches("BankLoading");
    const long loaderBefore = ThreadSwitches("AudioLoader");
    ASSERT_GE(bankBefore, 0);
    ASSERT_GE(loaderBefore, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A thread that polled would have woken thousands of times by now.
    EXPECT_LE(ThreadSwitches("BankLoading") - bankBefore, 2);
    EXPECT_LE(ThreadSwitches("AudioLoader") - loaderBefore, 2);

    // A request wakes it at once.
    ASSERT_TRUE(SampleManager.LoadBank(7, 40));
    EXPECT_TRUE(WaitForSlots(40, 40));
}

TEST_F(AudioLoaderThreads, LoadsAndUnloadsRaceWithTheServiceAndTerminateStopsTheThreads)
{
    std::mt19937 dice(7);
    for (int i = 0; i < 300; ++i) {
        const int slot = 12 + int(dice() % 8);
        if (dice() % 3 == 0)
            SampleManager.UnloadBankSlot(slot);
        else
            SampleManager.LoadBank(dice() % SampleManager.GetBankCount(), slot);
        SampleManager.Service();
    }
    SampleManager.Terminate();  // with loads still queued
    EXPECT_EQ(ThreadSwitches("BankLoading"), -1);
    EXPECT_EQ(ThreadSwitches("AudioLoader"), -1);
    ASSERT_TRUE(SampleManager.Initialise());
    EXPECT_TRUE(WaitForSlots(0, 11));
}

TEST_F(AudioLoaderThreads, AStartedPlayerIsFilledByTheLoaderAndClosesWhilePlaying)
{
    const std::string wav = m_dir + "/tone.wav";
    const auto image = SoundBank_WaveImage(SoundBank_Sine(440.0, 22050, 22050 * 2, 8000, 2), 22050, 2);
    std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));
    CStreamPlayer* player = SampleManager_State().players[1];
    ASSERT_TRUE(player->Open(wav.c_str(), 32000));
    player->Start();
    // The service updates the open player.
    EXPECT_TRUE(ServiceUntil([&] { return player->IsPlaying() && player->QueuedPairs() > 0; }));
    player->Close();
    EXPECT_FALSE(player->IsOpen());
}

}  // namespace
