/*
 * Exercises WebSession's get and download, the WebStop switches that cancel them, the web workers
 * at program exit, and path escaping. One fixture uses LocalWebApi with real files and tells it to
 * fail, cut or stall given paths; the other uses HostileWebPeer, which also reports how much it
 * sent and whether the client hung up. Tests adjust the shared settings before building a session
 * from them. A result carries a WebError for the transfer and, separately, the HTTP status, and ok
 * needs both to be good.
 */
#include "platform/foundation/WebClient.h"
#include "platform/foundation/WebWorkers.h"

#include "tools/webapi/LocalWebApi.h"
#include "tests/support/HostileWebPeer.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using foundation::WebError;
using foundation::WebSession;
using foundation::WebSessionSettings;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// A served folder with a few files and the local web API on a free port.
class WebClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(::testing::TempDir()) / ("webclient-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        WriteFile(dir_ / "served/servers.json", R"([{"name":"one"}])");
        big_.resize(300000);
        // The bytes run through all 256 values and repeat, since 7 is odd: 3, 10, 17 and so on,
        // with a zero byte at index 219. Code that treated the body as text would damage it
        // visibly.
        for (std::size_t i = 0; i < big_.size(); ++i)
            big_[i] = static_cast<char>(i * 7 + 3);
        WriteFile(dir_ / "served/files/big.bin", big_);
        fs::create_directories(dir_ / "out");
        api_ = std::make_unique<LocalWebApi>((dir_ / "served").string());
        ASSERT_TRUE(api_->start());
        settings_.userAgent = "0123456789abcdef0123456789abcdef";
        // One second without data counts as a stall, far below the 10 second limit for the whole
        // transfer, so a test can tell which limit ended it.
        settings_.stallSeconds = 1;
        settings_.connectTimeoutSeconds = 2;
        settings_.timeoutSeconds = 10;
    }
    void TearDown() override
    {
        // The server goes before the folder it serves from.
        api_.reset();
        fs::remove_all(dir_);
    }
    std::string url(const std::string& path) const { return api_->baseUrl() + path; }

    fs::path dir_;
    std::string big_;
    std::unique_ptr<LocalWebApi> api_;
    WebSessionSettings settings_;
};

TEST_F(WebClientTest, GetReturnsTheBodyAndSendsTheClientTokenAsUserAgent)
{
    const WebSession session(settings_);
    const auto r = session.get(url("servers.json"));
    EXPECT_TRUE(r.ok()) << r.errorText;
    EXPECT_EQ(r.body, R"([{"name":"one"}])");
    const auto seen = api_->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/servers.json");
    EXPECT_EQ(seen[0].userAgent, settings_.userAgent);
}

TEST_F(WebClientTest, GetReportsErrorStatusesAsNotOk)
{
    api_->answerWithStatus("servers.json", 503);
    const WebSession session(settings_);
    // An HTTP error is still a completed exchange: error stays None and only the status makes ok
    // false. The 503 is forced on a file that exists, while the 404 comes from one that does not.
    for (const auto& [path, status] : std::vector<std::pair<std::string, long>>{{"servers.json", 503}, {"none.json", 404}}) {
        const auto r = session.get(url(path));
        EXPECT_EQ(r.error, WebError::None) << path;
        EXPECT_EQ(r.status, status) << path;
        EXPECT_FALSE(r.ok()) << path;
    }
}

TEST_F(WebClientTest, GetRefusesABodyOverTheLimit)
{
    // The file has 300000 bytes, well over this limit. The caller gets an empty body, not the
    // first 1000 bytes.
    settings_.maxBodyBytes = 1000;
    const auto r = WebSession(settings_).get(url("files/big.bin"));
    EXPECT_EQ(r.error, WebError::TooLarge);
    EXPECT_TRUE(r.body.empty());
}

TEST_F(WebClientTest, NoServerIsATransportError)
{
    // The address is taken while the server runs; after the stop nothing listens on that port, so
    // no status arrives and it stays 0.
    const std::string dead = url("servers.json");
    api_->stop();
    const auto r = WebSession(settings_).get(dead);
    EXPECT_EQ(r.error, WebError::Transport);
    EXPECT_EQ(r.status, 0);
}

TEST_F(WebClientTest, DownloadWritesTheFileAndReportsGrowingProgress)
{
    std::vector<uint64_t> reports;
    const fs::path out = dir_ / "out/big.bin";
    const auto r = WebSession(settings_).download(url("files/big.bin"), out.string(),
                                                 [&](uint64_t got, uint64_t total) {
                                                     reports.push_back(got);
                                                     EXPECT_EQ(total, big_.size());
                                                 });
    ASSERT_TRUE(r.ok()) << r.errorText;
    EXPECT_EQ(ReadFile(out), big_);
    ASSERT_FALSE(reports.empty());
    // Equal neighbours pass this check, so a repeated report is allowed but a falling one is not.
    // The last report must be the full 300000 bytes.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), big_.size());
}

// Each failure leaves no file behind, also where an older one stood.
TEST_F(WebClientTest, FailedDownloadsLeaveNoFile)
{
    api_->answerWithStatus("files/status.bin", 500);
    WriteFile(dir_ / "served/files/cut.bin", big_);
    // The headers and 1000 of 300000 bytes arrive before the connection is cut, so the case
    // expects status 200 together with a transport error.
    api_->cutAfter("files/cut.bin", 1000);
    WriteFile(dir_ / "served/files/stall.bin", big_);
    api_->stallAfter("files/stall.bin", 1000);
    struct Case {
        const char* path;
        WebError error;
        long status;
    };
    const Case cases[] = {{"files/status.bin", WebError::None, 500},
                          {"files/missing.bin", WebError::None, 404},
                          {"files/cut.bin", WebError::Transport, 200},
                          {"files/stall.bin", WebError::Timeout, 200}};
    // One session serves all four cases, so a failure must not spoil the download after it.
    const WebSession session(settings_);
    for (const Case& c : cases) {
        const fs::path out = dir_ / "out/target.bin";
        // The older file is written anew for each case, so its absence afterwards shows that the
        // failed download removed it.
        WriteFile(out, "older");
        const auto start = std::chrono::steady_clock::now();
        const auto r = session.download(url(c.path), out.string());
        EXPECT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.error, c.error) << c.path;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_FALSE(fs::exists(out)) << c.path;
        // Four seconds leave room for the 1 second stall limit but lie below the 10 second total,
        // so a stall caught only by the total would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.path;
    }
}

TEST_F(WebClientTest, DownloadIntoAnUnwritablePlaceIsAFileError)
{
    // The parent folders do not exist, so the output file cannot be opened even though the server
    // would deliver the body.
    const auto r = WebSession(settings_).download(url("files/big.bin"), (dir_ / "no/such/dir/x").string());
    EXPECT_EQ(r.error, WebError::File);
}

// Against a hostile server: what our files hold and what the server saw of us.
class HostileServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(::testing::TempDir()) / ("webclient-hostile-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_TRUE(peer_.start());
        settings_.stallSeconds = 2;
        settings_.connectTimeoutSeconds = 2;
    }
    void TearDown() override
    {
        // This switch is shared by the whole process. A test that returned early with it thrown
        // would otherwise cancel the transfers of the tests after it.
        foundation::WebStop::process().reset();
        peer_.stop();
        fs::remove_all(dir_);
    }
    std::string file() const { return (dir_ / "target.bin").string(); }

    fs::path dir_;
    HostileWebPeer peer_;
    WebSessionSettings settings_;
};

TEST_F(HostileServerTest, ADownloadStopsAtItsBoundAndKeepsNothing)
{
    // More than the socket buffers hold: a client that read it all made the server send it all.
    constexpr uint64_t kSent = 64u << 20;
    peer_.answer("announced.bin", HostileWebPeer::Answer::oversize(kSent, true));
    peer_.answer("unannounced.bin", HostileWebPeer::Answer::oversize(kSent, false));
    for (const char* path : {"announced.bin", "unannounced.bin"}) {
        // The last argument bounds the download to 100 bytes, against 64 MiB on offer. The two
        // answers differ in whether the size is announced, so the bound has to hold for counted
        // bytes as well as for a declared length.
        const auto r = WebSession(settings_).download(peer_.baseUrl() + path, file(), {}, 100);
        EXPECT_EQ(r.error, WebError::TooLarge) << path;
        EXPECT_FALSE(fs::exists(file())) << path;
        // The peer may notice the hang-up after download has returned, so its record is waited
        // for.
        const auto seen = peer_.waitForEnd(path);
        ASSERT_TRUE(seen) << path;
        EXPECT_FALSE(seen->allSent) << path;
        EXPECT_TRUE(seen->clientHungUp) << path;
    }
}

// A transfer that never stalls (a byte every 100 ms) ends as soon as a switch it
// listens to is thrown: the session's, its thread's, or the process's.
TEST_F(HostileServerTest, ATricklingTransferEndsWhenItsSwitchIsThrown)
{
    enum class Switch { Session, Thread, Process };
    for (const Switch which : {Switch::Session, Switch::Thread, Switch::Process}) {
        const std::string path = "trickle-" + std::to_string(static_cast<int>(which)) + ".bin";
        // 300 bytes at 100 ms each take about 30 seconds, and the gaps stay far below the 2 second
        // stall limit. The stop therefore lands in the middle of the transfer.
        peer_.answer(path, HostileWebPeer::Answer::trickle(std::string(300, 't'), std::chrono::milliseconds(100)));
        auto own = std::make_shared<foundation::WebStop>();
        WebSessionSettings s = settings_;
        if (which == Switch::Session)
            s.stop = own;
        // The async policy forces a second thread; a deferred call would not start before get, and
        // the wait for sent bytes would fail. The future is declared after the locals the lambda
        // refers to, so on an early return its destructor waits for the transfer while they still
        // exist.
        auto transfer = std::async(std::launch::async, [&] {
            // Built inside the lambda because the scope applies to the thread that creates it, and
            // optional so the other two cases run without one. It lasts until the download has
            // returned.
            std::optional<foundation::WebStop::ThreadScope> scope;
            if (which == Switch::Thread)
                scope.emplace(*own);
            return WebSession(s).download(peer_.baseUrl() + path, file());
        });
        // Three bytes sent prove that the transfer is under way; a switch thrown earlier would
        // test a request that never starts.
        ASSERT_TRUE(peer_.waitForSent(path, 3)) << path;
        if (which == Switch::Process)
            foundation::WebStop::process().stop();
        else
            own->stop();
        const auto r = transfer.get();
        // Reset only after the transfer has ended, and before the next turn, whose download would
        // otherwise be cancelled at once.
        foundation::WebStop::process().reset();
        EXPECT_EQ(r.error, WebError::Cancelled) << path;
        EXPECT_FALSE(fs::exists(file())) << path;
        const auto seen = peer_.waitForEnd(path);
        ASSERT_TRUE(seen) << path;
        EXPECT_FALSE(seen->allSent) << path;
        EXPECT_TRUE(seen->clientHungUp) << path;
    }
}

TEST_F(HostileServerTest, ATransferUnderAThrownSwitchIsNeverSent)
{
    peer_.answer("a.json", HostileWebPeer::Answer::whole("{}"));
    WebSessionSettings s = settings_;
    s.stop = std::make_shared<foundation::WebStop>();
    s.stop->stop();
    const auto r = WebSession(s).get(peer_.baseUrl() + "a.json");
    EXPECT_EQ(r.error, WebError::Cancelled);
    EXPECT_TRUE(WebSession(settings_).get(peer_.baseUrl() + "a.json").ok()) << "another session is not stopped";
    // Two gets were made and the peer saw one exchange, the one from the session without a thrown
    // switch.
    EXPECT_EQ(peer_.exchanges().size(), 1u);
}

// A program that ends while a web worker is in a transfer: the workers were made before
// anything asked for the process's switch, so their static goes last; the worker ends its
// transfer and lets go of every switch it listens to, which must still be there.
TEST(WebWorkersAtExit, AWorkerInATransferWhenTheProgramEndsLetsGoCleanly)
{
    // In this style the child process runs the test binary afresh, so statics made by earlier
    // tests do not disturb the order this test depends on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Codes 3 and 4 tell which preparation failed, and _Exit leaves without running static
    // destructors. The empty job makes the workers first; the slow one needs about 200 seconds,
    // 1000 bytes at 200 ms, so it is still running when std::exit starts the destructors under
    // test.
    EXPECT_EXIT(
        {
            static HostileWebPeer* const peer = new HostileWebPeer;  // still answering at exit
            if (!peer->start())
                std::_Exit(3);
            peer->answer("slow.bin", HostileWebPeer::Answer::trickle(std::string(1000, 'x'),
                                                                     HostileWebPeer::Duration(200)));
            foundation::WebWorkers::post([] {});
            foundation::WebWorkers::waitUntilIdle();
            const std::string url = peer->baseUrl() + "slow.bin";
            foundation::WebWorkers::post([url] { WebSession(WebSessionSettings{}).get(url); });
            if (!peer->waitForSent("slow.bin", 1))
                std::_Exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PercentEncodePath, KeepsUnreservedAndSlashesAndEscapesTheRest)
{
    // The slash stays because it separates folders, while # and ? are escaped since they would
    // start a fragment or a query. The percent sign is escaped too, and a character outside ASCII
    // is escaped byte by byte: D0 96 becomes %D0%96.
    const std::pair<const char*, const char*> cases[] = {
        {"files/a-b_c.~x.png", "files/a-b_c.~x.png"},
        {"files/a b#?.bin", "files/a%20b%23%3F.bin"},
        {"%/\xD0\x96", "%25/%D0%96"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(foundation::PercentEncodePath(in), out) << in;
}

}  // namespace
