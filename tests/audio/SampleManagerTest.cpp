/*
 * Drives the global SampleManager from start to shutdown. A bank set is written to a data folder,
 * Initialise opens an output device and reads that set, LoadBank asks for a bank in a slot, and
 * channels then play sounds out of loaded slots. Loading goes on after LoadBank has returned, so
 * the tests wait for a slot before they read what it holds. Bank numbers run on from one pak to
 * the next, so bank 3 of pak 1 is bank 11 when pak 1 starts at 8. Refusals are judged by return
 * values, slot state and counted log lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "src/audio/SampleManager.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

// Use has to come before Initialise, which reads the folder that Use sets up. The fixture
// remembers one folder at a time, so a test that calls Use again must drop the earlier folder
// itself.
class SampleManagerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The manager is shut down before its data folder is removed.
        SampleManager.Terminate();
        // The device name is static and would outlive the test that set it, leaving later tests
        // without an output device.
        CSampleManager::SetDeviceNameForTest(nullptr);
        if (!m_folder.empty())
            AudioTest_DropDataFolder(m_folder);
    }
    void Use(const std::vector<SoundBankPak>& paks) { m_folder = AudioTest_UseBankSet(paks); }
    std::string m_folder;
};

TEST_F(SampleManagerTest, StartsOnTheDefaultDeviceAndLoadsTheStartUpBanksIntoTheirSlots)
{
    Use(SoundBank_DefaultSet());
    ASSERT_TRUE(SampleManager.Initialise());
    EXPECT_TRUE(SampleManager.Initialise());  // a second start changes nothing
    EXPECT_GE(SampleManager.GetChannelCount(), 2u);
    EXPECT_LE(SampleManager.GetChannelCount(), 48u);
    ASSERT_EQ(SampleManager.GetProviderCount(), 3);
    EXPECT_STREQ(SampleManager.GetProviderName(0), "OPENAL SOFT");
    EXPECT_STREQ(SampleManager.GetProviderName(2), "OPENAL SOFT EAX3");
    EXPECT_EQ(SampleManager.GetProviderName(3), nullptr);
    EXPECT_EQ(SampleManager.FindPreferredProvider(), 0);
    // An index past the end is treated in two ways: the name lookup gives null, while selection
    // settles on the last provider, here index 2 of three.
    EXPECT_EQ(SampleManager.SelectProvider(9), 2);  // past the end: the last one

    // Slot -> bank: 0-4 as numbered, 5 takes bank 6, then the pak-1 banks (base 8).
    const int expected[12] = {0, 1, 2, 3, 4, 6, 11, 12, 13, 8, 10, 9};
    for (int slot = 0; slot < 12; ++slot) {
        ASSERT_TRUE(AudioTest_WaitForSlot(slot)) << slot;
        EXPECT_EQ(SampleManager.GetBankSlot(slot).bank, uint32_t(expected[slot])) << slot;
    }
    EXPECT_EQ(SampleManager.GetSampleFrequency(0, 0), 22050u);
    EXPECT_EQ(SampleManager.GetSampleLength(0, 0), 5512u);
    // Slot 12 lies just past the twelve start-up slots. Queries about an empty slot answer with
    // fixed values instead of failing.
    EXPECT_EQ(SampleManager.GetSampleFrequency(12, 0), 32000u);  // not loaded
    EXPECT_EQ(SampleManager.GetSampleLength(12, 0), 0u);
    EXPECT_EQ(SampleManager.GetSampleBaseFrequency(77), 22050u);
    EXPECT_EQ(SampleManager.GetSampleLoopEndOffset(77), -1);
}

TEST_F(SampleManagerTest, WithoutAnOutputDeviceAudioStaysOffWithOneLogLine)
{
    Use(SoundBank_DefaultSet());
    CSampleManager::SetDeviceNameForTest("No Such Output Device");
    AudioLogCapture log;
    EXPECT_FALSE(SampleManager.Initialise());
    EXPECT_FALSE(SampleManager.IsInitialised());
    EXPECT_EQ(log.CountLines("no audio output"), 1);
    // After a failed start the calls still have to be harmless: preparing a channel reports false.
    EXPECT_FALSE(SampleManager.InitialiseChannel(0, 0, 0));
    SampleManager.SetDevicePaused(true);  // nothing to pause, nothing breaks
}

// Each case spoils one file of a good set; the whole set is refused with one line.
struct BadSetCase {
    const char* name;
    std::function<void(const std::string& root)> spoil;
    const char* logLine;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

TEST_F(SampleManagerTest, BadBankSetsAreRefusedBeforeUseWithOneLogLine)
{
    // Each log text belongs to one check, so a case passes only when the intended check refuses
    // the set, not some other one.
    const BadSetCase cases[] = {
        {"short pak list", [](const std::string& r) { WriteBytes(r + "/audio/CONFIG/PakFiles.dat", std::vector<uint8_t>(100, 'A')); },
         "lacks three pak names"},
        {"index count beyond the file",
         [](const std::string& r) { WriteBytes(r + "/audio/SFX/SFXPAK1.idx", {0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3}); },
         "entries do not fit"},
        {"index entry past its pak",
         [](const std::string& r) {
             WriteBytes(r + "/audio/SFX/SFXPAK2.idx", {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
         },
         "lies outside its pak"},
        {"bank count beyond the file",
         [](const std::string& r) { WriteBytes(r + "/audio/CONFIG/SOUNDINF.DAT", {0, 0, 0, 0x40, 2, 0, 0, 0}); },
         "bad bank count"},
        {"sound records cut short",
         [](const std::string& r) { WriteBytes(r + "/audio/CONFIG/SOUNDINF.DAT", {1, 0, 0, 0, 9, 0, 0, 0, 1, 2}); },
         "do not fit"},
        {"pak data missing", [](const std::string& r) { std::remove((r + "/audio/SFX/SFXPAK0.osw").c_str()); },
         "cannot be opened"},
    };
    // Terminate is not called between cases, so a refused Initialise must leave the manager able
    // to try again with the next folder.
    for (const BadSetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Use(SoundBank_DefaultSet());
        c.spoil(m_folder);
        AudioLogCapture log;
        EXPECT_FALSE(SampleManager.Initialise());
        EXPECT_EQ(log.CountLines(c.logLine), 1) << log.Text();
        // Counting error lines as well shows that the refusal stops at the first fault and does
        // not add follow-up errors.
        EXPECT_EQ(log.CountLines("[Error]"), 1) << log.Text();
        // Use overwrites m_folder on the next round, so the folder goes now. Clearing the name
        // keeps TearDown from dropping it a second time.
        AudioTest_DropDataFolder(m_folder);
        m_folder.clear();
    }
}

TEST_F(SampleManagerTest, ABankWithABadWaveHeaderLoadsNothingAndLogsOnce)
{
    auto paks = SoundBank_DefaultSet();
    // Two sounds of the same bank are spoiled, so a single log line proves that the refusal is
    // made per bank, not per sound.
    paks[0].banks[7][1].data[22] = 9;  // nine channels
    paks[0].banks[7][0].data[40] = 0xFF;  // and a length past the image
    paks[0].banks[7][0].data[43] = 0x7F;
    Use(paks);
    ASSERT_TRUE(SampleManager.Initialise());
    ASSERT_TRUE(AudioTest_WaitForSlot(0));
    AudioLogCapture log;
    // True means only that the request was accepted. The wave headers are checked later, when the
    // data has arrived, so the refusal shows up in the log and in the slot.
    ASSERT_TRUE(SampleManager.LoadBank(7, 12));
    AudioTest_ServiceUntil([&] { return log.CountLines("bank 7 refused") > 0; }, "bank 7 to be refused");
    EXPECT_EQ(log.CountLines("bank 7 refused"), 1) << log.Text();
    EXPECT_FALSE(SampleManager.IsBankSlotLoaded(12));
    EXPECT_EQ(SampleManager.GetBankSlot(12).bank, uint32_t(kNoBankNumber));
}

TEST_F(SampleManagerTest, LoadBankRefusesNumbersOutsideTheSetAndLeavesTheSlot)
{
    Use(SoundBank_DefaultSet());
    ASSERT_TRUE(SampleManager.Initialise());
    // Banks count from 0, so the bank count itself is the first number out of range.
    for (uint32_t bank : {uint32_t(kNoBankNumber), SampleManager.GetBankCount()}) {
        EXPECT_FALSE(SampleManager.LoadBank(bank, 20)) << bank;
        EXPECT_EQ(SampleManager.GetBankSlot(20).state, kBankSlotEmpty);
    }
    // Reloading a loaded slot empties it at once; the new bank arrives later.
    ASSERT_TRUE(AudioTest_WaitForSlot(3));
    ASSERT_TRUE(SampleManager.LoadBank(5, 3));
    EXPECT_FALSE(SampleManager.IsBankSlotLoaded(3));
    ASSERT_TRUE(AudioTest_WaitForSlot(3));
    EXPECT_EQ(SampleManager.GetBankSlot(3).bank, 5u);
}

TEST_F(SampleManagerTest, ChannelVolumeIsClampedAndGainFollowsTheEffectsVolumes)
{
    Use(SoundBank_DefaultSet());
    ASSERT_TRUE(SampleManager.Initialise());
    ASSERT_TRUE(AudioTest_WaitForSlot(0));
    ASSERT_TRUE(SampleManager.InitialiseChannel(4, 0, 0));
    SampleManager.SetChannelEmittingVolume(4, 200);
    EXPECT_EQ(SampleManager.GetChannelVolume(4), 127);
    // The figure is the formula used further down with 127 in all three places: 127 * 127 * 127 =
    // 2048383, shifted right by 14 gives 125. Full volume therefore stays slightly below a gain of
    // 1.
    EXPECT_FLOAT_EQ(SampleManager.GetChannelGain(4), 125.0f / 127.0f);
    SampleManager.SetChannelFrequency(4, 44100);
    EXPECT_FLOAT_EQ(SampleManager.GetChannelPitch(4), 2.0f);
    SampleManager.SetChannel3DPosition(4, 1.0f, 2.0f, 3.0f);
    SampleManager.StartChannel(4);
    EXPECT_TRUE(SampleManager.IsChannelPlaying(4));
    {
        // Preparing a playing channel stops it first, with one located line.
        AudioLogCapture log;
        ASSERT_TRUE(SampleManager.InitialiseChannel(4, 1, 0));
        EXPECT_EQ(log.CountLines("Stopping channel 4 - really!!!"), 1) << log.Text();
        EXPECT_FALSE(SampleManager.IsChannelPlaying(4));
        // The volume is set again so that the gain below starts from 127 for the newly prepared
        // sound.
        SampleManager.SetChannelEmittingVolume(4, 200);
        SampleManager.StartChannel(4);
    }
    SampleManager.SetEffectsVolume(64);
    // 127 * 64 * 127 = 1032256, shifted right by 14 gives 63. The new effects volume reaches a
    // channel that is already playing.
    EXPECT_FLOAT_EQ(SampleManager.GetChannelGain(4), float((127 * 64 * 127) >> 14) / 127.0f);
    SampleManager.SetChannelLoopCount(4, 3);
    // A channel with a finite repeat count is counted until it stops, so the count must fall back
    // to 0 with StopChannel.
    EXPECT_EQ(SampleManager.GetMultiLoopCount(), 1);
    SampleManager.StopChannel(4);
    EXPECT_EQ(SampleManager.GetMultiLoopCount(), 0);
    EXPECT_FALSE(SampleManager.IsChannelPlaying(4));
}

// Sound s of bank b lasts 1000 + 100 b + 10 s samples, so a length names the sound read.
TEST_F(SampleManagerTest, EachBankReadsItsOwnSoundsAcrossThePaks)
{
    auto paks = SoundBank_DefaultSet(3);
    int bank = 0;
    for (auto& pak : paks)
        for (auto& sounds : pak.banks) {
            for (size_t sound = 0; sound < sounds.size(); ++sound)
                sounds[sound].data = SoundBank_WaveImage(
                    SoundBank_Sine(300.0, 22050, uint32_t(1000 + 100 * bank + 10 * int(sound)), 5000), 22050, 1);
            ++bank;
        }
    // Emptying a bank does not remove it, so the banks behind it keep their numbers.
    paks[1].banks[3].clear();            // bank 11: no sounds
    paks[1].banks[4][1].empty = true;    // bank 12, sound 1: an entry of size 0
    Use(paks);
    ASSERT_TRUE(SampleManager.Initialise());
    // Banks 7 and 8 stand on either side of the border between pak 0 and pak 1, where a wrong base
    // would show first.
    const struct {
        uint32_t bank;
        int slot;
    } loads[] = {{7, 30}, {8, 31}, {10, 32}, {13, 33}, {14, 34}, {11, 35}, {12, 36}};
    // All loads are requested before the first wait, so several are pending together and must not
    // end up in each other's slots.
    for (const auto& load : loads)
        ASSERT_TRUE(SampleManager.LoadBank(load.bank, load.slot));
    for (const auto& load : loads) {
        ASSERT_TRUE(AudioTest_WaitForSlot(load.slot)) << load.bank;
        // For bank 11 this loop has no rounds. The wait above still succeeds, since a bank without
        // sounds counts as loaded.
        for (int sound = 0; sound < int(SampleManager.GetBankSoundCount(load.bank)); ++sound) {
            if (load.bank == 12 && sound == 1)
                continue;
            EXPECT_EQ(SampleManager.GetSampleLength(load.slot, sound), 1000 + 100 * load.bank + 10 * uint32_t(sound))
                << load.bank << " " << sound;
        }
    }
    EXPECT_EQ(SampleManager.GetBankSoundCount(11), 0u);
    // Buffer 0 is OpenAL's name for no buffer.
    EXPECT_EQ(SampleManager.GetBankSlot(36).sounds[1].buffer, 0u);
    EXPECT_TRUE(SampleManager.InitialiseChannel(2, 1, 36));  // prepared, with no buffer bound
}

TEST_F(SampleManagerTest, TwoLoadsIntoOneSlotEndWithTheLaterBank)
{
    Use(SoundBank_DefaultSet());
    ASSERT_TRUE(SampleManager.Initialise());
    ASSERT_TRUE(SampleManager.LoadBank(5, 40));
    ASSERT_TRUE(SampleManager.LoadBank(6, 40));
    // Being loaded is not enough as a condition, because bank 5 may arrive in the slot first. The
    // bank number has to match as well.
    AudioTest_ServiceUntil(
        [] { return SampleManager.IsBankSlotLoaded(40) && SampleManager.GetBankSlot(40).bank == 6; },
        "bank 6 in slot 40");
    EXPECT_EQ(SampleManager.GetBankSlot(40).bank, 6u);
    SampleManager.UnloadBankSlot(40);
    EXPECT_FALSE(SampleManager.IsBankSlotLoaded(40));
    EXPECT_EQ(SampleManager.GetBankSlot(40).bank, uint32_t(kNoBankNumber));
}

}  // namespace
