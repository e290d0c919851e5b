/*
 * Checks which entries of the working directory's MP3 folder the sample manager counts when it
 * initialises, and what it logs about them. Each test gets a new temporary directory and bank set
 * before it starts, fills the folder if it needs one, and only then calls Initialise. The results
 * are read from the entry count and the captured log lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "src/audio/SampleManager.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

// Initialise scans the working folder's MP3 folder with stream player 0.
class Mp3FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/audio_mp3_XXXXXX";
        m_cwd = mkdtemp(pattern);
        char old[1024];
        ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
        m_oldCwd = old;
        ASSERT_EQ(chdir(m_cwd.c_str()), 0);
        m_data = AudioTest_UseBankSet(SoundBank_DefaultSet());
    }
    void TearDown() override
    {
        SampleManager.Terminate();
        AudioTest_DropDataFolder(m_data);
        // Leaves the temporary directory before deleting it, so that later tests do not run from a
        // removed working directory.
        EXPECT_EQ(chdir(m_oldCwd.c_str()), 0);
        // With an error code the removal reports a failure instead of throwing out of the
        // teardown.
        std::error_code error;
        std::filesystem::remove_all(m_cwd, error);
    }
    std::string m_cwd, m_oldCwd, m_data;
};

TEST_F(Mp3FolderTest, WithoutAFolderOnlyTheScanIsLogged)
{
    AudioLogCapture log;
    ASSERT_TRUE(SampleManager.Initialise());
    EXPECT_EQ(log.CountLines("[DBG-2]: Finding MP3s..."), 1);
    EXPECT_EQ(log.CountLines("[DBG-2]: " + m_cwd + "/MP3/"), 1);
    EXPECT_EQ(SampleManager.GetMP3Count(), 0);
}

TEST_F(Mp3FolderTest, ValidFilesAndLinksAreListedAndOthersLoggedAsInvalid)
{
    const std::vector<uint8_t> mp3 =
        AudioTest_EncodeMp3(SoundBank_WaveImage(SoundBank_Sine(300.0, 22050, 11025, 8000), 22050, 1), 1);
    if (mp3.empty())
        GTEST_SKIP() << "lame is not installed";
    std::filesystem::create_directories(m_cwd + "/MP3");
    std::ofstream(m_cwd + "/MP3/song.mp3", std::ios::binary).write(reinterpret_cast<const char*>(mp3.data()), long(mp3.size()));
    std::ofstream(m_cwd + "/MP3/notes.txt") << "not a sound";
    std::filesystem::create_symlink(m_cwd + "/MP3/song.mp3", m_cwd + "/MP3/link.mp3");
    AudioLogCapture log;
    ASSERT_TRUE(SampleManager.Initialise());
    // The song and the link to it count separately; the text file adds nothing.
    EXPECT_EQ(SampleManager.GetMP3Count(), 2);
    EXPECT_EQ(log.CountLines("notes.txt - NOT A VALID MP3"), 1);
    EXPECT_EQ(log.CountLines("Resolving Link"), 1);
    // Terminated while the log is still captured, so the check below sees what the clean-up
    // writes.
    SampleManager.Terminate();
    EXPECT_EQ(SampleManager.GetMP3Count(), 0);
    EXPECT_EQ(log.CountLines("Not all MP3 entries were deleted"), 0);
}

}  // namespace
