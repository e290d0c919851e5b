// The launcher against the local web API as the run command serves it: the sample world is
// the game files. A first run offers the world's real size, downloads it with progress into
// the data folder and reaches the start screen; a second run finds nothing to download.

#include "app/launcher/API.h"
#include "app/launcher/Downloader.h"
#include "app/launcher/LauncherLog.h"
#include "app/launcher/LoadingViewController.h"
#include "src/core/StreamScramble.h"
#include "tests/support/TestFiles.h"
#include "tools/uiharness/UiHarness.h"
#include "tools/webapi/LocalWebApi.h"
#include "tools/webapi/SampleWebRoot.h"
#include "tools/worldgen/WorldgenWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

using namespace launcher;
namespace fs = std::filesystem;

namespace {

// A screen with nothing but a class name. The maker set in SetUp() returns it, so a run that gets
// to the start screen can be counted without building the real one.
class WorldStartStandIn : public ui::ViewController {
public:
    const char* className() const override { return "WorldStartStandIn"; }
};

class SampleWorldDownload : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id in the folder's name keeps test processes that run side by side out of
        // one another's files.
        served_ = fs::path(::testing::TempDir()) / ("sample-web-root-" + std::to_string(::getpid()));
        StreamScrambleSettings scramble{};
        ASSERT_TRUE(Worldgen_ReadScrambleSettings(GAME_SOURCE_DIR "/config/stream_scramble.ini", &scramble));
        std::string error;
        ASSERT_TRUE(SampleWebRoot_Write(served_.string(), WEBAPI_SAMPLE_DIR, scramble, &error)) << error;
    }
    static void TearDownTestSuite() { fs::remove_all(served_); }

    void SetUp() override
    {
        home_ = fs::path(::testing::TempDir()) / ("sample-world-home-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_);
        // The value is copied out before setenv() below, which may invalidate the pointer getenv()
        // gave. oldHome_ stays empty when the variable was unset, and TearDown() then unsets it
        // again instead of setting it to an empty text.
        if (const char* old = std::getenv("KESTREL_DATA_HOME"))
            oldHome_ = old;
        setenv("KESTREL_DATA_HOME", home_.c_str(), 1);
        // The server is made first because its base URL goes into launcher.json below. The text
        // puts "cdn/" directly after baseUrl(), which therefore has to end in a slash.
        api_ = std::make_unique<LocalWebApi>(served_.string());
        ASSERT_TRUE(api_->start());
        testfiles::WriteFile(home_ / "files/config/launcher.json",
                             R"({"primaryBaseAddress":")" + api_->baseUrl() + R"(","backupBaseAddress":")" +
                                 api_->baseUrl() + R"(","downloadBaseAddress":")" + api_->baseUrl() +
                                 R"(cdn/","clientToken":"00112233445566778899aabbccddeeff",)"
                                 R"("links":["https://a/","https://b/","https://c/"],"defaultSettingsJson":"{}"})");
        SetLauncherLogSink([](const std::string&) {});
        // One harness for both runs: its user defaults (the files' dates) are the data
        // folder's, which outlive a run.
        harness_ = std::make_unique<uiharness::UiHarness>();
        // The maker captures this fixture, so TearDown() has to clear it before the fixture is
        // gone.
        LoadingViewController::setStartScreenMaker([this] {
            ++startScreens_;
            return std::make_shared<WorldStartStandIn>();
        });
    }
    void TearDown() override
    {
        // Running work is waited for while the harness, the server and the data folder still
        // exist; they are taken down after it.
        endRun();
        harness_.reset();
        LoadingViewController::setStartScreenMaker(nullptr);
        SetLauncherLogSink({});
        api_.reset();
        if (oldHome_)
            setenv("KESTREL_DATA_HOME", oldHome_->c_str(), 1);
        else
            unsetenv("KESTREL_DATA_HOME");
        fs::remove_all(home_);
    }

    // One start of the app's launcher, as a new process would make it.
    std::shared_ptr<LoadingViewController> startRun()
    {
        auto loading = std::make_shared<LoadingViewController>();
        harness_->show(loading);
        return loading;
    }
    void endRun()
    {
        // The waits come first: work still in flight could otherwise reach for the shared objects
        // that the next lines drop. Clearing those lets the next startRun() begin without the
        // previous run's downloader.
        NetworkUtil::waitUntilIdle();
        if (auto d = Downloader::shared())
            d->waitForRun();
        Downloader::setShared(nullptr);
        API::clearSharedForTests();
        API::configure("", "");
    }
    // Polls done() while two clocks run. The 30-second limit is real time, since the files come
    // from a running server, whereas the harness's own time moves by 0.05 s a turn. With a 5 ms
    // sleep per turn it runs up to ten times as fast as the wall clock. False means the limit
    // passed.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            harness_->advance(0.05);
        }
        // Half a second more lets transitions begun in the last turn play on before the caller
        // looks at the screen or taps it.
        harness_->advance(0.5);
        return true;
    }
    int gameFileRequests() const
    {
        // rfind() from position 0 is a prefix test whose result adds 0 or 1: "/cdn/files/data.zip"
        // counts, "/cdn/api.json" does not.
        int n = 0;
        for (const auto& r : api_->requests())
            n += r.path.rfind("/cdn/files/", 0) == 0;
        return n;
    }

    static inline fs::path served_;
    fs::path home_;
    std::optional<std::string> oldHome_;
    std::unique_ptr<LocalWebApi> api_;
    std::unique_ptr<uiharness::UiHarness> harness_;
    // Counts over the whole test, so the first run brings it to 1 and the second to 2.
    int startScreens_ = 0;
};

TEST_F(SampleWorldDownload, TheFirstRunDownloadsTheWorldAndTheSecondFindsNothingToDownload)
{
    // What the launcher takes of the list: every file but those it skips by name.
    const nlohmann::json list = nlohmann::json::parse(testfiles::ReadFile(served_ / "cdn/api.json"));
    uint64_t worldBytes = 0;
    std::vector<std::string> taken;
    for (const auto& f : list) {
        const std::string name = f["name"];
        if (name.find("etc2") != std::string::npos)
            continue;
        worldBytes += f["size"].get<uint64_t>();
        // The path ends in its own slash: "files/" and "data.zip" make "files/data.zip".
        taken.push_back(f["path"].get<std::string>() + name);
    }
    ASSERT_GT(taken.size(), 10u);
    for (const char* file : {"files/data.zip", "files/models/vornix.img", "files/data/timecyc.json"})
        EXPECT_NE(std::find(taken.begin(), taken.end(), file), taken.end()) << file;

    auto loading = startRun();
    ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<AcceptViewController*>(loading->presentedViewController()); }));
    EXPECT_EQ(loading->files().size(), taken.size());
    EXPECT_TRUE(harness_->findText(AcceptViewController::promptText(worldBytes, false))) << "its real size";
    harness_->tap(harness_->find("acceptView"));
    ASSERT_TRUE(pumpUntil([&] { return startScreens_ == 1; }));
    // Integer division cuts to whole millions of bytes: 12,900,000 gives "12". Both halves of the
    // text are equal once the download is complete.
    const std::string megabytes = std::to_string(worldBytes / 1000000);
    EXPECT_EQ(loading->progressText(), megabytes + " из " + megabytes + " МБ");
    EXPECT_DOUBLE_EQ(loading->barProgress(), 1.0);
    for (const std::string& file : taken)
        EXPECT_EQ(testfiles::ReadFile(home_ / file), testfiles::ReadFile(served_ / "cdn" / file)) << file;
    const int fetched = gameFileRequests();
    EXPECT_EQ(fetched, static_cast<int>(taken.size()));
    endRun();

    // The next start: the files are in place with their dates, so no prompt and no fetch.
    loading = startRun();
    ASSERT_TRUE(pumpUntil([&] { return startScreens_ == 2; }))
        << loading->statusText() << "; " << loading->files().size() << " files; presented "
        << (loading->presentedViewController() ? loading->presentedViewController()->className() : "nothing");
    EXPECT_EQ(loading->presentedViewController(), nullptr);
    EXPECT_TRUE(loading->files().empty());
    // The server's request log runs on over both runs, so an unchanged count means that the second
    // start fetched no game file.
    EXPECT_EQ(gameFileRequests(), fetched);
}

}  // namespace
