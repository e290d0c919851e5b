/*
 * Takes the downloader from a received file list to the loading screen, with real files in a
 * temporary folder and local servers. receiveFileList() filters the list, filesToDownload()
 * compares it with the disk and with the dates kept in the user defaults, and start() fetches what
 * differs, dates it and then removes strays. Screen calls go through the main queue, so a test
 * waits for the run and then pumps the queue. The environment variable, defaults store, main
 * queue, network session and log sink are shared by the process, which is why the fixture sets
 * them up afresh for each test. A second fixture puts a misbehaving peer in the server's place.
 */
#include "app/launcher/Downloader.h"

#include "app/launcher/API.h"
#include "app/launcher/LauncherLog.h"
#include "app/launcher/LauncherSettings.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/UserDefaults.h"
#include "tools/webapi/LocalWebApi.h"
#include "tests/support/HostileWebPeer.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace launcher;
namespace fs = std::filesystem;

namespace {

// The default size and date suit tests that look at names alone. MyFile takes the name before the
// path, the reverse of the parameters here.
MyFile Entry(const std::string& path, const std::string& name, uint64_t size = 1, uint64_t date = 1)
{
    return MyFile{name, path, size, date, std::nullopt};
}

// Path and name are joined without a separator, so a path has to bring its own trailing slash.
// List order is kept, so comparisons check order as well.
std::vector<std::string> Names(const std::vector<MyFile>& files)
{
    std::vector<std::string> out;
    for (const MyFile& f : files)
        out.push_back(f.path + f.name);
    return out;
}

using testfiles::ReadFile;
using testfiles::WriteFile;

// Records what a run tells the loading screen.
struct FakeScreen : DownloadScreen {
    // Kept in order of arrival, so a test can check that progress never goes back and how it ends.
    std::vector<float> fractions;
    std::vector<std::string> texts;
    // Counters rather than flags: a run that reports its end twice, or both ways, shows up.
    int redownloads = 0, startScreens = 0;
    void setDownloadProgress(float f, bool) override { fractions.push_back(f); }
    void setDownloadProgressText(const std::string& t) override { texts.push_back(t); }
    void offerRedownload() override { ++redownloads; }
    void showStartScreen() override { ++startScreens; }
};

// A data folder (root) with its user defaults, and a local web API serving "cdn/".
class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(::testing::TempDir()) / ("downloader-" + std::to_string(::getpid()));
        // Tests in one process share this path, so leftovers of an earlier one that was cut off go
        // first.
        fs::remove_all(dir_);
        root_ = dir_ / "home";
        fs::create_directories(root_);
        // An empty optional means the variable was not set; TearDown then unsets it, which differs
        // from setting it to an empty string.
        if (const char* old = std::getenv("KESTREL_DATA_HOME"))
            oldHome_ = old;
        setenv("KESTREL_DATA_HOME", root_.c_str(), 1);
        // Date records are written to the defaults, so the store moves into the test folder and
        // its old path is kept for TearDown.
        oldDefaults_ = ui::UserDefaults::standard().storePath();
        ui::UserDefaults::standard().setStorePath((root_ / "UserDefaults.json").string());
        // Work queued by an earlier test must not run in this one.
        ui::MainQueue::reset();
        // The served folder doesn't exist yet; serve() creates what a test needs.
        api_ = std::make_unique<LocalWebApi>((dir_ / "served").string());
        ASSERT_TRUE(api_->start());
        // The shipped stall limit: a loaded machine never trips it on a local server.
        useStallLimit(LauncherSettings{}.stallSeconds);
        // The list's path is appended to this address: files/a.bin is asked for as cdn/files/a.bin
        // and comes from served/cdn/files/a.bin.
        downloader_ = std::make_unique<Downloader>(root_.string(), api_->baseUrl() + "cdn/");
        SetLauncherLogSink([](const std::string&) {});
    }
    void TearDown() override
    {
        // The downloader goes first, since a run still under way uses the server, the queue and
        // the defaults that are taken down after it.
        downloader_.reset();
        api_.reset();
        ui::MainQueue::reset();
        SetLauncherLogSink({});
        ui::UserDefaults::standard().setStorePath(oldDefaults_);
        if (oldHome_)
            setenv("KESTREL_DATA_HOME", oldHome_->c_str(), 1);
        else
            unsetenv("KESTREL_DATA_HOME");
        fs::remove_all(dir_);
    }

    // The limit belongs to the session, so changing it means making a new session, and the token
    // has to be given again with it.
    static void useStallLimit(long seconds)
    {
        LauncherSettings settings;
        settings.clientToken = "00112233445566778899aabbccddeeff";
        settings.stallSeconds = seconds;
        NetworkUtil::makeSession(settings);
    }
    // Serves a file and returns its list entry.
    MyFile serve(const std::string& path, const std::string& name, const std::string& data, uint64_t date = 7)
    {
        // The listed size is taken from the data, so entry and file agree until a test changes one
        // of them.
        WriteFile(dir_ / "served/cdn" / path / name, data);
        return Entry(path, name, data.size(), date);
    }
    void receive(const std::vector<MyFile>& list)
    {
        // The flag is read right after the call, so the callback has to come before
        // receiveFileList() returns.
        bool ok = false;
        downloader_->receiveFileList(list, [&](bool b) { ok = b; });
        ASSERT_TRUE(ok);
    }
    // Runs a download and pumps the main queue until the run has told the screen.
    std::shared_ptr<FakeScreen> run()
    {
        // The order matters: the run has to be over before the queue is pumped, or the screen
        // calls it queues later would be missed. The screen is shared because the run holds it as
        // well.
        auto screen = std::make_shared<FakeScreen>();
        downloader_->start(screen);
        downloader_->waitForRun();
        ui::MainQueue::runDue();
        return screen;
    }

    fs::path dir_, root_;
    std::optional<std::string> oldHome_;
    std::string oldDefaults_;
    std::unique_ptr<LocalWebApi> api_;
    std::unique_ptr<Downloader> downloader_;
};

TEST_F(DownloaderTest, ListResolutionDropsOtherTexturesAndPrefersNologoVariants)
{
    // Each pair is the listed names and what must be left. In the second, a_nologo.png takes the
    // place of a.png; in the last, nologo.dat is dropped although nothing else shares its name.
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"tex.etc2.zip", "launcher.bin", "a.png"}, {"files/a.png"}},
        {{"a.png", "a_nologo.png"}, {"files/a_nologo.png"}},
        {{"a.png", "a_nologo.png", "b.png", "b_nologo.png"}, {"files/a_nologo.png", "files/b_nologo.png"}},
        {{"nologo.dat", "c.png"}, {"files/c.png"}},
    };
    for (const auto& [names, expected] : cases) {
        std::vector<MyFile> list;
        for (const std::string& n : names)
            list.push_back(Entry("files/", n));
        // Each list replaces the one before, so files() shows the current case alone.
        receive(list);
        EXPECT_EQ(Names(downloader_->files()), expected);
    }
}

TEST_F(DownloaderTest, EntriesThatWouldLeaveTheGameDataFolderOrRepeatANameAreDropped)
{
    // Two of the eighteen entries survive. A path has to start with files/, end in a slash and
    // have no empty or dot component, and files/config/ is closed in any letter case. OK.bin and
    // the second ok.bin repeat the first entry, as names are compared without regard to case. The
    // name .partial-download is taken by the run's own unfinished file.
    receive({Entry("files/", "ok.bin"), Entry("/etc/", "passwd"), Entry("../", "x"), Entry("files/../../", "x"),
             Entry("files/./", "x"), Entry("", "UserDefaults.json"), Entry("files", "x"), Entry("files/config/", "launcher.json"),
             Entry("files/Config/", "x"), Entry("files/", ""), Entry("files/", ".."), Entry("files/", "..."),
             Entry("files/", "a/b"), Entry("files//", "x"), Entry("files/", ".partial-download"),
             Entry("files/", "OK.bin"), Entry("files/", "ok.bin", 2), Entry("files/sub/", "deep.bin")});
    EXPECT_EQ(Names(downloader_->files()), (std::vector<std::string>{"files/ok.bin", "files/sub/deep.bin"}));
}

// Names no file system takes (a component over 255 bytes) and a name that one entry makes
// a file and another a folder are dropped when the list arrives, with a log line each;
// the run then fetches everything else.
TEST_F(DownloaderTest, EntriesTheFileSystemCannotHoldAreDroppedAtListTimeAndTheRestIsFetched)
{
    std::vector<std::string> log;
    // The sink refers to a local variable, so it has to be replaced before this test returns;
    // replacing it before the run also keeps the run's lines out of the counts.
    SetLauncherLogSink([&log](const std::string& line) { log.push_back(line); });
    // One byte over the limit and exactly at it: 256 must be dropped, 255 must be fetched.
    const std::string longName(256, 'n'), longestName(255, 'k');
    // The earlier entry wins a clash: file x keeps out the folder files/x/, and folder files/d/
    // keeps out the file D, which differs in case alone. The explicit length 8 (3 + 1 + 4) carries
    // the name past its NUL, where a plain C string would end.
    receive({serve("files/", "a.bin", "aaaa"), Entry("files/", longName), Entry("files/" + longName + "/", "x"),
             serve("files/", longestName, "k"), serve("files/", "x", "xx"), Entry("files/x/", "y"),
             serve("files/d/", "e", "ee"), Entry("files/", "D"), Entry("files/", std::string("nul\0name", 8)),
             serve("files/", "z.bin", "zz")});
    SetLauncherLogSink([](const std::string&) {});
    EXPECT_EQ(Names(downloader_->files()),
              (std::vector<std::string>{"files/a.bin", "files/" + longestName, "files/x", "files/d/e", "files/z.bin"}));
    auto count = [&log](const std::string& part) {
        return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    };
    // The two bad names are the 256-byte one and the one holding a NUL; the bad path is the entry
    // whose folder has the 256-byte name.
    EXPECT_EQ(count("dropped: bad name"), 2);
    EXPECT_EQ(count("dropped: bad path"), 1);
    EXPECT_EQ(count("dropped: a name listed as a file and a folder"), 2);
    EXPECT_EQ(count("\"files/nul\\x00name\" dropped"), 1) << "the whole name is in the line";
    // The NUL must reach the log in its escaped form, never as a raw byte.
    for (const std::string& line : log)
        EXPECT_EQ(line.find('\0'), std::string::npos);
    auto screen = run();
    EXPECT_EQ(screen->redownloads, 0);
    EXPECT_EQ(screen->startScreens, 1);
    EXPECT_EQ(ReadFile(root_ / "files/z.bin"), "zz");
    EXPECT_EQ(ReadFile(root_ / "files/x"), "xx");
    EXPECT_TRUE(downloader_->filesToDownload().empty());
}

TEST_F(DownloaderTest, AListWhoseSizesOverflowIsRefused)
{
    // Starts true, so the refusal has to be reported through the callback. UINT64_MAX + 2 wraps
    // round to 1, and an unchecked sum would pass for a one-byte download.
    bool ok = true;
    downloader_->receiveFileList(
        std::vector<MyFile>{Entry("files/", "a", UINT64_MAX), Entry("files/", "b", 2)}, [&](bool b) { ok = b; });
    EXPECT_FALSE(ok);
    downloader_->receiveFileList(std::nullopt, [&](bool b) { ok = b; });
    EXPECT_FALSE(ok);
}

TEST_F(DownloaderTest, SelectionListsMissingFilesWrongDatesAndWrongSizes)
{
    // One file for each reason. good.bin has the listed 3 bytes and the date 18, so it is left
    // out; nodate.bin has no record, olddate.bin says 17, short.bin has 2 bytes, and missing.bin
    // has a record but no file. Contents aren't compared.
    WriteFile(root_ / "files/good.bin", "abc");
    WriteFile(root_ / "files/nodate.bin", "abc");
    WriteFile(root_ / "files/olddate.bin", "abc");
    WriteFile(root_ / "files/short.bin", "ab");
    auto& d = ui::UserDefaults::standard();
    d.set("files/good.bin", "18");
    d.set("files/olddate.bin", "17");
    d.set("files/short.bin", "18");
    d.set("files/missing.bin", "18");
    // Dates are numbers in the list and text in the defaults, so 18 has to match "18".
    receive({Entry("files/", "good.bin", 3, 18), Entry("files/", "nodate.bin", 3, 18),
             Entry("files/", "olddate.bin", 3, 18), Entry("files/", "short.bin", 3, 18),
             Entry("files/", "missing.bin", 3, 18)});
    EXPECT_EQ(Names(downloader_->filesToDownload()),
              (std::vector<std::string>{"files/nodate.bin", "files/olddate.bin", "files/short.bin", "files/missing.bin"}));
}

// The whole run: three files with progress and dates, a stray file inside the game-data
// folder removed, nothing outside it and nothing under files/config touched.
TEST_F(DownloaderTest, ARunFetchesRecordsAndRemovesOnlyStrayGameData)
{
    // Two files of 1500000 bytes and one of 3 make 3000003 bytes, which the last progress text
    // shows as 3 of 3.
    const std::string big(1500000, 'x');
    receive({serve("files/", "one.bin", big), serve("files/sub dir/", "two #1.bin", "two"),
             serve("files/", "three.bin", big)});
    // Written after the list was received: strays are looked for on the disk during the run, not
    // when the list arrives.
    WriteFile(root_ / "files/old.bin", "stray");
    WriteFile(root_ / "files/config/launcher.json", "{}");
    // What the game wrote for the player stays; what else stands beside it goes.
    WriteFile(root_ / "files/user-settings.set", "player's settings");
    WriteFile(root_ / "files/data/touchscreen-custom.json", "{}");
    WriteFile(root_ / "files/data/stray.bin", "stray");
    WriteFile(root_ / "outside.txt", "mine");
    WriteFile(dir_ / "elsewhere/keep.txt", "keep");
    // A link out of the game-data folder. Removal must not go through it, which keep.txt shows by
    // still being there.
    fs::create_directory_symlink(dir_ / "elsewhere", root_ / "files/link");
    auto screen = run();
    EXPECT_EQ(screen->startScreens, 1);
    EXPECT_EQ(screen->redownloads, 0);
    EXPECT_EQ(ReadFile(root_ / "files/sub dir/two #1.bin"), "two");
    EXPECT_EQ(ReadFile(root_ / "files/one.bin"), big);
    // The record's key is path plus name as listed, unencoded, and its value is the listed date as
    // text.
    EXPECT_EQ(ui::UserDefaults::standard().string("files/sub dir/two #1.bin"), "7");
    EXPECT_FALSE(fs::exists(root_ / "files/old.bin"));
    EXPECT_TRUE(fs::exists(root_ / "files/config/launcher.json"));
    EXPECT_EQ(ReadFile(root_ / "files/user-settings.set"), "player's settings");
    EXPECT_TRUE(fs::exists(root_ / "files/data/touchscreen-custom.json"));
    EXPECT_FALSE(fs::exists(root_ / "files/data/stray.bin"));
    EXPECT_TRUE(fs::exists(root_ / "outside.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "elsewhere/keep.txt"));
    // The calls to back() below need at least one element.
    ASSERT_FALSE(screen->fractions.empty());
    EXPECT_TRUE(std::is_sorted(screen->fractions.begin(), screen->fractions.end()));
    EXPECT_EQ(screen->fractions.back(), 1.0f);
    EXPECT_EQ(screen->texts.back(), "3 из 3 МБ");
    EXPECT_TRUE(downloader_->filesToDownload().empty());
    // The names reached the server percent-encoded.
    bool sawEncoded = false;
    // The request path is compared as sent. An unencoded # would begin a URL fragment, and the
    // server would be asked for a shorter name.
    for (const auto& r : api_->requests())
        sawEncoded |= r.path == "/cdn/files/sub%20dir/two%20%231.bin";
    EXPECT_TRUE(sawEncoded);
}

// Each way a file can fail stops the run there: earlier files stay with their dates,
// the failed one is neither in place nor dated, nothing half-written is left.
TEST_F(DownloaderTest, AFailedFileStopsTheRunAndKeepsWhatWasDone)
{
    // breakIt is a plain function pointer, so the lambdas below can't capture and get the server
    // and its folder as arguments.
    struct Case {
        const char* label;
        void (*breakIt)(LocalWebApi&, const fs::path& served);
        bool stalls = false;
    };
    // Each case breaks c.bin, the third of five, so there are files before it to keep and files
    // after it that must not be reached. Cutting or stalling after 2 of its 4 bytes leaves a
    // half-written file to clean up.
    const Case cases[] = {
        {"error status", [](LocalWebApi& a, const fs::path&) { a.answerWithStatus("cdn/files/c.bin", 500); }},
        {"missing", [](LocalWebApi&, const fs::path& s) { fs::remove(s / "cdn/files/c.bin"); }},
        {"cut short", [](LocalWebApi& a, const fs::path&) { a.cutAfter("cdn/files/c.bin", 2); }},
        {"stalled", [](LocalWebApi& a, const fs::path&) { a.stallAfter("cdn/files/c.bin", 2); }, true},
        {"other size than listed", [](LocalWebApi&, const fs::path& s) { WriteFile(s / "cdn/files/c.bin", "cc"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one fixture, so server controls, date records and game data all start
        // afresh here.
        api_->clearControls();
        ui::UserDefaults::standard().reset();
        fs::remove_all(root_ / "files");
        const std::vector<MyFile> list = {serve("files/", "a.bin", "aaaa"), serve("files/", "b.bin", "bbbb"),
                                          serve("files/", "c.bin", "cccc"), serve("files/", "d.bin", "dddd"),
                                          serve("files/", "e.bin", "eeee")};
        WriteFile(root_ / "files/stray.bin", "stray");
        receive(list);
        // Comes after the list was received, so the list still promises the four bytes the server
        // no longer delivers.
        c.breakIt(*api_, dir_ / "served");
        if (c.stalls) {
            // A short stall limit ends the stalled file, the only one this run fetches: the
            // files before it are already in place, so no honest transfer meets the limit.
            for (const char* name : {"a.bin", "b.bin"}) {
                // The same four bytes as served, with the listed date, so the selection passes
                // over a.bin and b.bin and the run begins with c.bin.
                WriteFile(root_ / "files" / name, std::string(4, name[0]));
                ui::UserDefaults::standard().set(std::string("files/") + name, "7");
            }
            useStallLimit(1);
        }
        auto screen = run();
        // The shipped limit returns before the retry, which fetches three files and must not meet
        // the short one.
        useStallLimit(LauncherSettings{}.stallSeconds);
        EXPECT_EQ(screen->redownloads, 1);
        EXPECT_EQ(screen->startScreens, 0);
        EXPECT_EQ(ui::UserDefaults::standard().string("files/b.bin"), "7");
        EXPECT_FALSE(ui::UserDefaults::standard().hasKey("files/c.bin"));
        EXPECT_FALSE(fs::exists(root_ / "files/c.bin"));
        EXPECT_FALSE(fs::exists(root_ / "files/.partial-download"));
        EXPECT_TRUE(fs::exists(root_ / "files/stray.bin"));  // removal runs only after success
        // The selection is worked out again from disk and records, so a retry carries on at c.bin
        // instead of starting over.
        EXPECT_EQ(Names(downloader_->filesToDownload()),
                  (std::vector<std::string>{"files/c.bin", "files/d.bin", "files/e.bin"}));
        // The retry with the server mended completes.
        api_->clearControls();
        // Clearing the controls undoes the status, cut and stall cases; writing the file again
        // undoes the missing and wrong-size ones.
        serve("files/", "c.bin", "cccc");
        screen = run();
        EXPECT_EQ(screen->startScreens, 1);
        EXPECT_TRUE(downloader_->filesToDownload().empty());
    }
}

TEST_F(DownloaderTest, AFolderOrALinkInTheWayIsNeverDeletedNorFollowed)
{
    // A folder stands where the list wants a file named taken, and a link to an outside folder
    // stands where it wants the folder link.
    WriteFile(root_ / "files/taken/inner.bin", "inner");
    fs::create_directories(dir_ / "elsewhere");
    fs::create_directory_symlink(dir_ / "elsewhere", root_ / "files/link");
    // One list and one run for each obstacle, since the first failure would end a joint run before
    // it reached the second.
    for (const MyFile& f : {serve("files/", "taken", "data"), serve("files/link/", "x.bin", "data")}) {
        receive({f});
        auto screen = run();
        EXPECT_EQ(screen->redownloads, 1) << f.path + f.name;
    }
    EXPECT_TRUE(fs::exists(root_ / "files/taken/inner.bin"));
    // An empty folder shows that nothing was written through the link, not even an unfinished
    // file.
    EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
}

// The list names what is still dated: the records of files it no longer names go.
TEST_F(DownloaderTest, DateRecordsOfFilesNoLongerListedGo)
{
    // No run is started here: receiving the list is enough to drop old records. Keys outside
    // files/ belong to others, so nickname has to stay.
    auto& d = ui::UserDefaults::standard();
    d.set("nickname", "Ivan_Petrov");
    d.set("files/kept.bin", "3");
    d.set("files/renamed-long-ago.bin", "2");
    d.set("files/sub/gone.bin", "1");
    receive({Entry("files/", "kept.bin", 1, 3), Entry("files/", "new.bin")});
    EXPECT_EQ(d.string("files/kept.bin"), "3");
    EXPECT_EQ(d.string("nickname"), "Ivan_Petrov");
    EXPECT_FALSE(d.hasKey("files/renamed-long-ago.bin"));
    EXPECT_FALSE(d.hasKey("files/sub/gone.bin"));
}

// The same downloader against a server that does not play fair: what our files hold, and
// what the server saw of us.
class DownloaderAgainstHostileServer : public DownloaderTest {
protected:
    void SetUp() override
    {
        // The base goes first because it makes the folder, the defaults store and the session that
        // the new downloader relies on.
        DownloaderTest::SetUp();
        ASSERT_TRUE(peer_.start());
        // Replaces the base's downloader. This address has no cdn/ part, so the peer's answers are
        // keyed by files/ plus the name.
        downloader_ = std::make_unique<Downloader>(root_.string(), peer_.baseUrl());
        // The base's sink drops its lines; these tests count them, and the lock allows for lines
        // logged by the running download.
        SetLauncherLogSink([this](const std::string& line) {
            std::lock_guard lock(linesMutex_);
            lines_.push_back(line);
        });
    }
    void TearDown() override
    {
        // Ends any run before its peer stops. The base resets the pointer again, which does
        // nothing on an empty one.
        downloader_.reset();
        peer_.stop();
        SetLauncherErrorSink({});
        DownloaderTest::TearDown();
    }
    // The listed size is separate from the answer, so the list and the server can disagree.
    MyFile serveHostile(const std::string& name, HostileWebPeer::Answer answer, uint64_t listedSize)
    {
        peer_.answer("files/" + name, std::move(answer));
        return Entry("files/", name, listedSize, 7);
    }
    std::size_t linesWith(const std::string& part)
    {
        std::lock_guard lock(linesMutex_);
        return std::count_if(lines_.begin(), lines_.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    HostileWebPeer peer_;
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
};

// A file listed at 100 bytes whose server sends 64 MiB (more than any socket buffer holds):
// the transfer ends at the listed size, the file is refused with one line, and nothing of
// it stays under any name.
TEST_F(DownloaderAgainstHostileServer, AServerSendingMoreThanTheListSaysIsCutOffAtTheListedSize)
{
    // a.bin is honest and comes first, which shows that refusing big.bin leaves earlier work
    // alone. The peer offers 67108864 bytes for a file listed at 100.
    receive({serveHostile("a.bin", HostileWebPeer::Answer::whole("aaaa"), 4),
             serveHostile("big.bin", HostileWebPeer::Answer::oversize(64u << 20, false), 100)});
    auto screen = run();
    EXPECT_EQ(screen->redownloads, 1);
    EXPECT_EQ(ReadFile(root_ / "files/a.bin"), "aaaa");
    EXPECT_FALSE(fs::exists(root_ / "files/big.bin"));
    EXPECT_FALSE(fs::exists(root_ / "files/.partial-download"));
    EXPECT_FALSE(ui::UserDefaults::standard().hasKey("files/big.bin"));
    EXPECT_EQ(linesWith("big.bin"), 1u);
    // The peer's view is needed as well: the local files would look the same if the whole body had
    // been read and then thrown away.
    const auto seen = peer_.waitForEnd("files/big.bin");
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->clientHungUp);
    EXPECT_FALSE(seen->allSent) << "the whole body was read";
}

// Quitting while a file trickles in (a byte every 100 ms never trips the stall rule): the
// run ends at once; the file done before keeps its date, nothing of the trickling one
// stays, and the server sees us hang up.
TEST_F(DownloaderAgainstHostileServer, QuittingDuringATricklingFileEndsTheRunAndKeepsWhatWasDone)
{
    // 200 bytes at 100 ms each would take about 20 seconds, so a run that waited for the end would
    // see the whole file sent.
    receive({serveHostile("a.bin", HostileWebPeer::Answer::whole("aaaa"), 4),
             serveHostile("slow.bin", HostileWebPeer::Answer::trickle(std::string(200, 's'), std::chrono::milliseconds(100)),
                          200)});
    // The fixture's run() is not used, as it waits for the run to end by itself.
    auto screen = std::make_shared<FakeScreen>();
    downloader_->start(screen);
    // Three bytes of slow.bin on their way mean that a.bin is done and the second transfer is
    // under way.
    ASSERT_TRUE(peer_.waitForSent("files/slow.bin", 3));
    downloader_.reset();  // as the app's quit does
    // Pumped after the downloader is gone, so a screen call left in the queue would still be
    // counted below.
    ui::MainQueue::runDue();
    EXPECT_EQ(ReadFile(root_ / "files/a.bin"), "aaaa");
    EXPECT_EQ(ui::UserDefaults::standard().string("files/a.bin"), "7");
    EXPECT_FALSE(fs::exists(root_ / "files/slow.bin"));
    EXPECT_FALSE(fs::exists(root_ / "files/.partial-download"));
    EXPECT_FALSE(ui::UserDefaults::standard().hasKey("files/slow.bin"));
    EXPECT_EQ(screen->redownloads + screen->startScreens, 0) << "nothing is offered while quitting";
    const auto seen = peer_.waitForEnd("files/slow.bin");
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->clientHungUp);
    EXPECT_FALSE(seen->allSent) << "the run waited for the whole file";
}

TEST(DownloaderProgress, TextIsWholeMegabytesOfAMillionBytes)
{
    // Division drops the remainder: 1500000 gives 1 and 999999 gives 0. UINT64_MAX would give
    // 18446744073709, which is capped at 2147483647, the largest 32-bit signed value.
    EXPECT_EQ(Downloader::progressText(1500000, 3000000), "1 из 3 МБ");
    EXPECT_EQ(Downloader::progressText(999999, 0), "0 из 0 МБ");
    EXPECT_EQ(Downloader::progressText(UINT64_MAX, UINT64_MAX), "2147483647 из 2147483647 МБ");
}

TEST(DiskStatusTest, FreeSpaceIsTheFileSystemsFigureUnlessFaked)
{
    // The real figure differs between machines, so being above zero is all that can be checked.
    EXPECT_GT(DiskStatus::freeSpace(), 0);
    // Zero is a figure like any other, a full disk; nullopt is what ends the override.
    DiskStatus::setFreeSpaceOverride(0);
    EXPECT_EQ(DiskStatus::freeSpace(), 0);
    // The override is static and would otherwise reach later tests in this process.
    DiskStatus::setFreeSpaceOverride(std::nullopt);
    EXPECT_GT(DiskStatus::freeSpace(), 0);
}

}  // namespace
