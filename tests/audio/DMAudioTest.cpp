#include <gtest/gtest.h>

#include <cstdlib>

#include "src/audio/AudioManager.h"
#include "src/audio/AudioStreaming.h"
#include "src/audio/DMAudio.h"
#include "src/audio/SampleManager.h"
#include "src/core/FrontEndSettings.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

TEST(DMAudioTest, TheSettingsVolumeLinkReachesTheSampleManagerClamped)
{
    SettingsFileLinks links = {};
    links.setVolumeScales = DMAudio_SetVolumeScales;
    Settings_SetLinks(links);  // hands over the record's volumes at once
    EXPECT_EQ(SampleManager.GetMusicVolumeScale(), FrontEndSettings.musicVolume > 127 ? 127 : FrontEndSettings.musicVolume);
    DMAudio_SetVolumeScales(40, 90);
    EXPECT_EQ(SampleManager.GetMusicVolumeScale(), 40);
    EXPECT_EQ(SampleManager.GetEffectsVolumeScale(), 90);
    DMAudio::Instance().SetEffectsVolume(300);
    EXPECT_EQ(SampleManager.GetEffectsVolume(), 127);
    Settings_SetLinks(SettingsFileLinks{});
    DMAudio_SetVolumeScales(127, 127);
}

TEST(DMAudioTest, PausingTwicePausesTheDeviceOnceAndResumingResumesIt)
{
    const std::string folder = AudioTest_UseBankSet(SoundBank_DefaultSet());
    DMAudio::Instance().Initialise();
    ASSERT_TRUE(DMAudio::Instance().IsAudioInitialised());
    EXPECT_EQ(DMAudio::Instance().GetProviderCount(), 3);
    EXPECT_EQ(DMAudio::Instance().FindPreferredProvider(), 0);
    DMAudio::Instance().SetPaused(true);
    DMAudio::Instance().SetPaused(true);
    EXPECT_TRUE(SampleManager.IsDevicePaused());
    DMAudio::Instance().SetPaused(false);
    EXPECT_FALSE(SampleManager.IsDevicePaused());
    EXPECT_FALSE(DMAudio::Instance().IsPaused());
    DMAudio::Instance().Terminate();
    EXPECT_FALSE(DMAudio::Instance().IsAudioInitialised());
    EXPECT_EQ(DMAudio::Instance().GetProviderCount(), 0);
    EXPECT_EQ(DMAudio::Instance().CreateAudioEntity(1, const_cast<std::string*>(&folder)), -4);
    AudioTest_DropDataFolder(folder);
}

bool gExitChildAudioStarted = false;

// The audio closes at process exit: the effects' manager and the server streams are
// down before the process's last exit step, registered before the audio started, runs.
// Checked in a fresh process of this program, whose exit code tells what that step saw.
TEST(DMAudioTest, TheAudioIsTerminatedAtProcessExit)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GetAudioStreaming();  // outlives the last step
            std::atexit([] {
                const bool up = DMAudio::Instance().IsAudioInitialised() || GetAudioStreaming()->IsUp();
                std::_Exit(!gExitChildAudioStarted ? 2 : up ? 3 : 0);
            });
            AudioTest_UseBankSet(SoundBank_DefaultSet());
            DMAudio::Instance().Initialise();
            gExitChildAudioStarted = DMAudio::Instance().IsAudioInitialised();
            std::exit(1);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
