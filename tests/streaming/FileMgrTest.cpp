/*
 * Checks CFileManager on plain files in a temporary data folder, without writing an archive. Names
 * go through OpenFile, which joins them to the folder set by SetDir and gives a handle, or 0 on
 * failure; Read, Seek and CloseFile then work on that handle. The handle table is limited and
 * shared by all callers, so handles are closed again at the end of a test.
 */
#include "streaming/FileMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/core/SettingsTestSupport.h"

namespace {

class FileManager : public ::testing::Test
{
protected:
    TempDataDir data;
};

TEST_F(FileManager, OpensDataFilesInAnyLetterCaseAndReadsThem)
{
    data.Write("DATA/CarCols.dat", "colours");
    const int32_t file = CFileManager::OpenFile("data\\CARCOLS.DAT", "rb");
    ASSERT_NE(file, 0);
    // Zeroed because Read adds no terminator; the comparison below relies on the zeros after the
    // seven bytes.
    char buffer[16] = {};
    EXPECT_EQ(CFileManager::Read(file, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "colours");
    CFileManager::CloseFile(file);
}

TEST_F(FileManager, OpensRelativeToTheFolderSetLastUntilReset)
{
    data.Write("Data/inside.txt", "in");
    data.Write("top.txt", "top");
    CFileManager::SetDir("DATA");
    int32_t file = CFileManager::OpenFile("INSIDE.TXT", "rb");
    EXPECT_NE(file, 0);
    CFileManager::CloseFile(file);
    // Names are looked up in the current folder alone: there is no second try at the top.
    EXPECT_EQ(CFileManager::OpenFile("top.txt", "rb"), 0);
    CFileManager::SetDir("");
    file = CFileManager::OpenFile("top.txt", "rb");
    EXPECT_NE(file, 0);
    CFileManager::CloseFile(file);
}

TEST_F(FileManager, MissingFileGivesHandleZero)
{
    EXPECT_EQ(CFileManager::OpenFile("nothing-here.dat", "rb"), 0);
    // Empty and null names fail like missing files.
    EXPECT_EQ(CFileManager::OpenFile("", "rb"), 0);
    EXPECT_EQ(CFileManager::OpenFile(nullptr, "rb"), 0);
}

TEST_F(FileManager, ShortFileDeliversFewerBytesAndLeavesTheRestOfTheBuffer)
{
    data.Write("short.bin", "abc");
    const int32_t file = CFileManager::OpenFile("short.bin", "rb");
    ASSERT_NE(file, 0);
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(CFileManager::Read(file, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "abc#####");
    EXPECT_EQ(CFileManager::Read(file, buffer, sizeof buffer), 0);
    CFileManager::CloseFile(file);
}

TEST_F(FileManager, SeekMovesTheReadPosition)
{
    data.Write("seek.bin", "0123456789");
    const int32_t file = CFileManager::OpenFile("seek.bin", "rb");
    ASSERT_NE(file, 0);
    char c = 0;
    ASSERT_EQ(CFileManager::Seek(file, 7, 0), 0);
    ASSERT_EQ(CFileManager::Read(file, &c, 1), 1);
    EXPECT_EQ(c, '7');
    // The read moved the position to 8, so three back is 5.
    ASSERT_EQ(CFileManager::Seek(file, -3, 1), 0);
    ASSERT_EQ(CFileManager::Read(file, &c, 1), 1);
    EXPECT_EQ(c, '5');
    ASSERT_EQ(CFileManager::Seek(file, -1, 2), 0);
    ASSERT_EQ(CFileManager::Read(file, &c, 1), 1);
    EXPECT_EQ(c, '9');
    // For a plain file an unknown origin gives 1; for an archive entry DataZipTest expects 0.
    EXPECT_EQ(CFileManager::Seek(file, 0, 3), 1);
    CFileManager::CloseFile(file);
}

TEST_F(FileManager, BadHandlesAndCountsDoNothing)
{
    char buffer[4] = {'k', 'e', 'e', 'p'};
    // No handle, a negative one, one past the last, and one within the range that this test has
    // not opened.
    for (int32_t handle : {0, -1, kFileMgrMaxOpenFiles + 1, 5}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(CFileManager::Read(handle, buffer, sizeof buffer), 0);
        EXPECT_EQ(CFileManager::Seek(handle, 0, 0), 1);
        CFileManager::CloseFile(handle);
    }
    data.Write("f.bin", "data");
    const int32_t file = CFileManager::OpenFile("f.bin", "rb");
    // Unchecked, a negative count would become a huge one when converted to size_t.
    EXPECT_EQ(CFileManager::Read(file, buffer, -4), 0);
    EXPECT_EQ(CFileManager::Read(file, nullptr, 4), 0);
    EXPECT_EQ(std::string(buffer, 4), "keep");
    CFileManager::CloseFile(file);
    EXPECT_EQ(CFileManager::Read(file, buffer, sizeof buffer), 0);  // closed handles read nothing
}

TEST_F(FileManager, RunningOutOfHandlesIsReportedAndClosingFreesOne)
{
    data.Write("many.bin", "x");
    std::vector<int32_t> handles;
    // The same file may be open many times at once, and each open takes a slot of its own.
    for (int i = 0; i < kFileMgrMaxOpenFiles; ++i) {
        handles.push_back(CFileManager::OpenFile("many.bin", "rb"));
        ASSERT_NE(handles.back(), 0);
    }
    LogCapture log;
    EXPECT_EQ(CFileManager::OpenFile("many.bin", "rb"), 0);
    EXPECT_TRUE(log.Contains("no free file handle"));
    // The 3 is an index into the vector, not a handle number.
    CFileManager::CloseFile(handles[3]);
    handles[3] = CFileManager::OpenFile("many.bin", "rb");
    EXPECT_NE(handles[3], 0);
    for (int32_t handle : handles)
        CFileManager::CloseFile(handle);
}

TEST_F(FileManager, OverLongFolderNameFallsBackToTheDataFolder)
{
    data.Write("top.txt", "top");
    LogCapture log;
    // The over-long name must not be cut and used: top.txt opens only if the folder is the data
    // folder itself.
    CFileManager::SetDir(std::string(kFileMgrDirSize + 10, 'd').c_str());
    EXPECT_TRUE(log.Contains("too long"));
    const int32_t file = CFileManager::OpenFile("top.txt", "rb");
    EXPECT_NE(file, 0);
    CFileManager::CloseFile(file);
}

TEST_F(FileManager, PathsLeavingTheDataFolderAreRefused)
{
    LogCapture log;
    EXPECT_EQ(CFileManager::OpenFile("../../etc/passwd", "rb"), 0);
    // The name x.dat leads nowhere by itself; it is the current folder that points outside, so
    // folder and name have to be judged together.
    CFileManager::SetDir("..");
    EXPECT_EQ(CFileManager::OpenFile("x.dat", "rb"), 0);
}

}  // namespace
