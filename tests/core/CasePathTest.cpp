/*
 * Checks, against real files in a temporary folder, how paths written in another case or with
 * backslashes are mapped to the stored names under one data folder, and which paths are refused.
 * The fixture builds a small tree, points the process-wide data directory at it and sends the
 * debug log to gLines; the tests then resolve, open or list paths and compare the results and the
 * logged lines. A refusal shows as a null result plus a log line, so many tests clear gLines just
 * before the call they measure. The data directory and the log sink outlive a test, so TearDown
 * must put them back.
 */
#include "src/skel/apple/CasePath.h"

#include "src/core/DebugLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One entry for each call of the sink, so the size counts log messages. It is global because the
// sink is a plain function with no context argument.
std::vector<std::string> gLines;

void Capture(const char* text) { gLines.emplace_back(text); }

// Takes ownership of the returned string, which comes from malloc: it is copied and then freed.
// Null becomes "<null>", so one string comparison covers both a path and a refusal.
std::string Resolved(const char* path, bool onlyIfMissing = false)
{
    char* result = CasePath_Resolve(path, onlyIfMissing);
    if (!result)
        return "<null>";
    std::string text = result;
    free(result);
    return text;
}

// A data folder laid out in lower and mixed case, as the downloader stores it:
//   <tmp>/root/data/config.dat, data/Maps/LA/la.ipl, models/, skins/..., and
//   <tmp>/secret beside the data folder.
class CasePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before anything is changed, so TearDown can put back the directory that was set
        // before this test.
        oldDataDir_ = Skel_GetDataDirectory();
        // mkdtemp writes the unique name over the X characters, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/casepath-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tmp_ = pattern;
        root_ = tmp_ + "/root/";
        Write("root/data/config.dat", "config");
        Write("root/data/Maps/LA/la.ipl", "ipl");
        fs::create_directories(tmp_ + "/root/models");
        Write("root/skins/a.bmp", "a");
        Write("root/skins/B.BMP", "b");
        Write("root/skins/c.txt", "c");
        // A folder whose name ends in the suffix that the find test searches for; it must not be
        // listed as a file.
        fs::create_directories(tmp_ + "/root/skins/folder.bmp");
        Write("secret", "secret");
        Skel_SetDataDirectory((tmp_ + "/root").c_str());
        // Cleared before the sink is installed, so a test starts with no lines, neither from an
        // earlier test nor from this setup.
        gLines.clear();
        DebugLog_SetSink(Capture);
    }

    void TearDown() override
    {
        // The sink goes first, so that nothing logged while the old directory is restored lands in
        // gLines. remove_all deletes symbolic links themselves and doesn't follow them, so the
        // links some tests create do no harm here.
        DebugLog_SetSink(nullptr);
        Skel_SetDataDirectory(oldDataDir_.c_str());
        fs::remove_all(tmp_);
    }

    void Write(const std::string& relative, const std::string& text)
    {
        const fs::path path = tmp_ + "/" + relative;
        fs::create_directories(path.parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // Write returns.
        std::ofstream(path) << text;
    }

    std::string oldDataDir_;
    std::string tmp_;
    // Ends in a slash, the form in which the data directory is reported, so expected paths are
    // built by appending to it.
    std::string root_;
};

struct ResolveCase {
    const char* given;
    const char* expected;  // after the data directory
};

// Deriving from the fixture gives each parameter its own fresh tree and empty log.
class CasePathResolveTest : public CasePathTest, public ::testing::WithParamInterface<ResolveCase> {};

}  // namespace

TEST_F(CasePathTest, DataDirectoryEndsWithOneSlash)
{
    EXPECT_EQ(std::string(Skel_GetDataDirectory()), root_);
    Skel_SetDataDirectory((tmp_ + "/root/").c_str());
    EXPECT_EQ(std::string(Skel_GetDataDirectory()), root_);
}

TEST_F(CasePathTest, OverLongDataDirectoryIsRefusedAndTheOldOneKept)
{
    // With kSkelDataDirSize at 512, this is 510 characters; the added slash makes 511 and the
    // terminating zero fills the buffer exactly. The folder doesn't exist, and the setter takes it
    // all the same.
    const std::string longest(kSkelDataDirSize - 2, 'd');  // plus '/' fills the 511 characters
    Skel_SetDataDirectory(longest.c_str());
    EXPECT_EQ(std::string(Skel_GetDataDirectory()), longest + "/");

    Skel_SetDataDirectory(root_.c_str());
    gLines.clear();
    // One character more, 511, would need 513 bytes with the slash and the zero. The setter must
    // leave the old value whole instead of cutting the new one short, and log that once.
    Skel_SetDataDirectory(std::string(kSkelDataDirSize - 1, 'd').c_str());
    EXPECT_EQ(std::string(Skel_GetDataDirectory()), root_);
    EXPECT_EQ(gLines.size(), 1u);
}

TEST_F(CasePathTest, InitTakesTheFolderOfTheClientSettingsFile)
{
    const char* old = getenv("KESTREL_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards old serves only to
    // tell an unset variable from a set one, so that the right one of the two is restored.
    const std::string saved = old ? old : "";
    setenv("KESTREL_DATA_HOME", (tmp_ + "/support").c_str(), 1);
    Skel_InitDataDirectory();
    EXPECT_EQ(std::string(Skel_GetDataDirectory()), tmp_ + "/support/files/");
    if (old)
        setenv("KESTREL_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("KESTREL_DATA_HOME");
}

TEST_P(CasePathResolveTest, FindsEveryComponentInItsStoredCase)
{
    const ResolveCase& c = GetParam();
    // The expected text shows the rules: a leading separator is dropped, doubled separators become
    // one, trailing blanks are cut, and "." and ".." stay as written while the path remains
    // inside. So "data/../SKINS/A.bmp" keeps its "data/../" and only the names after it change
    // case.
    EXPECT_EQ(Resolved(c.given), root_ + c.expected) << c.given;
    // A path that is found completely logs nothing. gLines.front() is evaluated only when the
    // check fails, and then the vector isn't empty.
    EXPECT_TRUE(gLines.empty()) << gLines.front();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CasePathResolveTest,
    ::testing::Values(ResolveCase{"DATA\\CONFIG.DAT", "data/config.dat"},
                      ResolveCase{"data/maps/la/LA.IPL", "data/Maps/LA/la.ipl"},
                      ResolveCase{"/Data/Config.dat", "data/config.dat"},
                      ResolveCase{"\\DATA\\\\config.dat", "data/config.dat"},
                      ResolveCase{"data//config.dat", "data/config.dat"},
                      ResolveCase{"data/config.dat \t\n", "data/config.dat"},
                      ResolveCase{"MODELS/", "models/"}, ResolveCase{"models\\\\", "models/"},
                      ResolveCase{"data/../SKINS/A.bmp", "data/../skins/a.bmp"},
                      ResolveCase{"./data/CONFIG.DAT", "./data/config.dat"},
                      ResolveCase{"", ""}));

TEST_F(CasePathTest, MissingComponentIsLoggedOnceAndTheRestKeptAsWritten)
{
    // "DATA" is corrected before the search fails at "NoSuch". "Deeper" and "File.Dat" are then
    // appended without a lookup, which is why there is one log line and not three; the backslashes
    // still become slashes.
    EXPECT_EQ(Resolved("DATA\\NoSuch\\Deeper\\File.Dat"), root_ + "data/NoSuch/Deeper/File.Dat");
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0],
              "[Debug]: casepath couldn't find dir/file \"NoSuch\", full path was DATA\\NoSuch\\Deeper\\File.Dat\n");
}

TEST_F(CasePathTest, ComponentsBelowAFileAreKeptAsWrittenWithoutALogLine)
{
    // The stored case of the file is still applied. Nothing can be looked up below a file, so
    // "More" is appended as it is.
    EXPECT_EQ(Resolved("data/CONFIG.DAT/More"), root_ + "data/config.dat/More");
    EXPECT_TRUE(gLines.empty());
}

TEST_F(CasePathTest, OnlyIfMissingLeavesAPathThatExistsAsWrittenUnderTheDataFolder)
{
    // With onlyIfMissing set, null can also mean that the path already exists as written, so a
    // caller can't take null alone as a refusal.
    EXPECT_EQ(Resolved("data/config.dat", true), "<null>");
    EXPECT_EQ(Resolved("DATA/CONFIG.DAT", true), root_ + "data/config.dat");
}

TEST_F(CasePathTest, UnreadableDataDirectoryGivesNull)
{
    // Setting a folder that doesn't exist succeeds; the failure shows only when a path is
    // resolved.
    Skel_SetDataDirectory((tmp_ + "/gone").c_str());
    EXPECT_EQ(Resolved("data/config.dat"), "<null>");
}

TEST_F(CasePathTest, PathsClimbingOutOfTheDataFolderAreRefused)
{
    // In "a/b/../../.." the depth runs 1, 2, 1, 0, -1, so it is refused although neither a nor b
    // exists. In the last path the trailing blanks must not hide the second "..".
    for (const char* path : {"../secret", "..\\SECRET", "/../secret", "data/../../secret", "data\\..\\..\\secret",
                             "a/b/../../..", "data/../..  "}) {
        gLines.clear();
        EXPECT_EQ(Resolved(path), "<null>") << path;
        EXPECT_EQ(Resolved(path, true), "<null>") << path;
        // Both calls must log their refusal. With onlyIfMissing, the line is what tells a refusal
        // from a path that exists as written.
        ASSERT_EQ(gLines.size(), 2u) << path;
        EXPECT_NE(gLines[0].find("refused"), std::string::npos) << gLines[0];
    }
}

TEST_F(CasePathTest, OpenDoesNotFallBackToARefusedPath)
{
    // From inside the data folder "../../secret" exists as written; it must still not open.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working directory belongs to the whole process, so it is restored before the result is
    // checked. A fatal assertion between the two chdir calls would leave later tests in a folder
    // that TearDown deletes.
    ASSERT_EQ(chdir((root_ + "data").c_str()), 0);
    FILE* file = CasePath_Open("../../secret", "rb");
    EXPECT_EQ(chdir(cwd), 0);
    EXPECT_EQ(file, nullptr);
    if (file)
        fclose(file);
}

TEST_F(CasePathTest, OpenLooksOnlyUnderTheDataFolderNotTheWorkingDirectory)
{
    // "config.dat" exists in the working directory but not at the top of the data folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((root_ + "data").c_str()), 0);
    // Both opens happen while the working directory is root/data. A fallback to it would find the
    // first file, and the second would be missed if paths were taken relative to it.
    FILE* outside = CasePath_Open("config.dat", "rb");
    FILE* inside = CasePath_Open("data/config.dat", "rb");
    EXPECT_EQ(chdir(cwd), 0);
    EXPECT_EQ(outside, nullptr);
    EXPECT_NE(inside, nullptr);
    for (FILE* f : {outside, inside})
        if (f)
            fclose(f);
}

TEST_F(CasePathTest, OverLongPathsAreRefusedWithoutOverflow)
{
    std::string longest;
    // Stops at 1022 characters, 511 times "A/"; the resize adds one "x" to reach 1023. No folder
    // "A" exists, so the path comes back as written behind the data directory.
    while (longest.size() + 2 <= 1023)
        longest += "A/";
    longest.resize(1023, 'x');
    EXPECT_EQ(Resolved(longest.c_str()), root_ + longest);  // the limit itself still resolves

    // 1024 is one past the limit, and 5000 is far beyond it. Two lines are expected per length,
    // one from Resolve and one from Open.
    for (size_t length : {size_t{1024}, size_t{5000}}) {
        gLines.clear();
        const std::string tooLong(length, 'a');
        EXPECT_EQ(Resolved(tooLong.c_str()), "<null>");
        EXPECT_EQ(CasePath_Open(tooLong.c_str(), "rb"), nullptr);
        EXPECT_EQ(gLines.size(), 2u);
    }
}

TEST_F(CasePathTest, OpenReadsTheFileThroughItsStoredCase)
{
    FILE* file = CasePath_Open("Data\\Maps\\la\\LA.ipl", "rb");
    ASSERT_NE(file, nullptr);
    char text[8] = {};
    // Reads at most 7 bytes, so the zeroed eighth byte keeps the text terminated.
    EXPECT_EQ(fread(text, 1, sizeof text - 1, file), 3u);
    EXPECT_STREQ(text, "ipl");
    fclose(file);

    EXPECT_EQ(CasePath_Open("data/none.dat", "rb"), nullptr);
}

TEST_F(CasePathTest, FindListsOnlyFilesWithTheSuffixInTheCorrectedFolder)
{
    // Times that tell the files apart, and a link whose time is its target's.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    // times[0] is the access time and times[1] the modification time; only the second is compared
    // later.
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "skins/a.bmp").c_str(), times, 0), 0);
    times[1].tv_sec = 1200000000;
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "skins/B.BMP").c_str(), times, 0), 0);
    // A link inside the data folder is listed with its target's time; one that leads out
    // of it is not listed at all.
    ASSERT_EQ(symlink((root_ + "data/config.dat").c_str(), (root_ + "skins/link.Bmp").c_str()), 0);
    ASSERT_EQ(symlink((tmp_ + "/secret").c_str(), (root_ + "skins/out.bmp").c_str()), 0);
    times[1].tv_sec = 1300000000;
    // Set through the target's own name. The listing must report 1300000000 for link.Bmp, which
    // shows that it reads the time of config.dat and not that of the link.
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "data/config.dat").c_str(), times, 0), 0);

    SkelFindData data{};
    // A successful call has already filled data with the first match, hence the do-while loop; a
    // plain while loop on Skel_FindNextFile would lose that entry.
    void* handle = Skel_FindFirstFile("SKINS\\*.bmp", &data);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(std::string(data.directory), root_ + "skins/");
    EXPECT_STREQ(data.suffix, ".bmp");
    std::set<std::pair<std::string, int64_t>> found;
    do {
        found.emplace(data.fileName, data.modifiedTime);
    } while (Skel_FindNextFile(handle, &data));
    Skel_FindClose(handle);

    // c.txt has another suffix, folder.bmp is a folder and out.bmp leads outside, so three names
    // remain. The suffix matches in any case, but the names keep their stored spelling. A set is
    // used because a folder has no fixed listing order.
    const std::set<std::pair<std::string, int64_t>> expected = {
        {"a.bmp", 1000000000}, {"B.BMP", 1200000000}, {"link.Bmp", 1300000000}};
    EXPECT_EQ(found, expected);
}

TEST_F(CasePathTest, LinksOutOfTheDataFolderAreRefusedAndLinksInsideFollowed)
{
    ASSERT_EQ(symlink((tmp_ + "/secret").c_str(), (root_ + "data/out.dat").c_str()), 0);
    ASSERT_EQ(symlink(tmp_.c_str(), (root_ + "outside").c_str()), 0);
    ASSERT_EQ(symlink((tmp_ + "/nothing").c_str(), (root_ + "data/dangling.dat").c_str()), 0);
    // A relative target is taken from the link's own folder, so this one leads to data/config.dat.
    ASSERT_EQ(symlink("config.dat", (root_ + "data/in.dat").c_str()), 0);
    ASSERT_EQ(symlink((root_ + "data/Maps").c_str(), (root_ + "maps").c_str()), 0);

    // "outside/new.dat" and the dangling link name files that don't exist yet. They must be
    // refused too, because opening them for append would create a file outside the data folder.
    for (const char* path : {"data/out.dat", "DATA/OUT.DAT", "outside/secret", "OUTSIDE/Secret", "outside/new.dat",
                             "data/dangling.dat"}) {
        SCOPED_TRACE(path);
        gLines.clear();
        EXPECT_EQ(Resolved(path), "<null>");
        EXPECT_EQ(Resolved(path, true), "<null>");
        EXPECT_EQ(CasePath_Open(path, "rb"), nullptr);
        EXPECT_EQ(CasePath_Open(path, "ab"), nullptr);
        ASSERT_FALSE(gLines.empty());
        EXPECT_NE(gLines.back().find("out of the data folder, refused"), std::string::npos) << gLines.back();
    }
    // These are the two places where the "ab" opens above would have created a file if they had
    // followed the links.
    EXPECT_FALSE(fs::exists(tmp_ + "/new.dat"));
    EXPECT_FALSE(fs::exists(tmp_ + "/nothing"));
    SkelFindData data{};
    EXPECT_EQ(Skel_FindFirstFile("outside\\*", &data), nullptr);

    for (const char* path : {"data/in.dat", "DATA/IN.DAT", "MAPS/la/LA.ipl"}) {
        SCOPED_TRACE(path);
        // "MAPS/la/LA.ipl" is corrected on both sides of a link: maps leads to data/Maps, and
        // LA/la.ipl is then found there.
        FILE* file = CasePath_Open(path, "rb");
        ASSERT_NE(file, nullptr);
        fclose(file);
    }
}

TEST_F(CasePathTest, WithoutADataFolderEveryPathIsRefused)
{
    Skel_SetDataDirectory("");
    ASSERT_STREQ(Skel_GetDataDirectory(), "");
    // Absolute and relative paths are mixed here because without a data folder nothing may fall
    // back to the root of the file system or to the working directory.
    for (const char* path : {"/etc/hostname", "etc/hostname", "data/config.dat", "settings.ini", ""}) {
        SCOPED_TRACE(path);
        gLines.clear();
        EXPECT_EQ(Resolved(path), "<null>");
        EXPECT_EQ(Resolved(path, true), "<null>");
        FILE* file = CasePath_Open(path, "rb");
        EXPECT_EQ(file, nullptr);
        if (file)
            fclose(file);
        SkelFindData data{};
        EXPECT_EQ(Skel_FindFirstFile((std::string(path) + "*").c_str(), &data), nullptr);
        ASSERT_FALSE(gLines.empty());
        EXPECT_NE(gLines[0].find("no data folder"), std::string::npos) << gLines[0];
    }
}

TEST_F(CasePathTest, FindWithoutSuffixListsEveryFile)
{
    SkelFindData data{};
    void* handle = Skel_FindFirstFile("data/*", &data);
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(data.suffix, "");
    std::set<std::string> found;
    do {
        found.insert(data.fileName);
    } while (Skel_FindNextFile(handle, &data));
    Skel_FindClose(handle);
    // data also holds the folder Maps, which is left out: the listing doesn't include subfolders
    // or descend into them.
    EXPECT_EQ(found, std::set<std::string>{"config.dat"});
}

TEST_F(CasePathTest, FindGivesNullWhenNothingMatchesOrTheFolderIsMissing)
{
    SkelFindData data{};
    // The four cases are a folder without a match, an empty folder, a missing folder and a path
    // out of the data folder. A caller sees null for each of them and has no handle to close.
    EXPECT_EQ(Skel_FindFirstFile("skins\\*.wav", &data), nullptr);
    EXPECT_EQ(Skel_FindFirstFile("models\\*", &data), nullptr);
    EXPECT_EQ(Skel_FindFirstFile("nosuch\\*.bmp", &data), nullptr);
    EXPECT_EQ(Skel_FindFirstFile("..\\*", &data), nullptr);
    // Closing a null handle must do nothing, so a caller may close without checking the search
    // result.
    Skel_FindClose(nullptr);
}
