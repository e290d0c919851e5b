#include "app/launcher/LoadingViewController.h"

#include "app/launcher/API.h"
#include "app/launcher/Downloader.h"
#include "app/launcher/LauncherLog.h"
#include "app/launcher/LauncherSettings.h"
#include "app/shell/UIApplication.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/UserDefaults.h"
#include "tools/uiharness/UiHarness.h"
#include "tools/webapi/LocalWebApi.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace launcher;
namespace fs = std::filesystem;

namespace {

using testfiles::WriteFile;

// A start screen stand-in: the launcher only has to show it.
class FakeStart : public ui::ViewController {
public:
    const char* className() const override { return "FakeStart"; }
};

// The launcher against two local web APIs: the primary is down, the backup serves the
// sample configuration files and, under cdn/, a list of three game files.
class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(::testing::TempDir()) / ("loading-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        home_ = dir_ / "home";
        fs::create_directories(home_);
        if (const char* old = std::getenv("KESTREL_DATA_HOME"))
            oldHome_ = old;
        setenv("KESTREL_DATA_HOME", home_.c_str(), 1);
        fs::copy(WEBAPI_SAMPLE_DIR, dir_ / "served", fs::copy_options::recursive);
        WriteFile(dir_ / "served/cdn/files/a.bin", std::string(1200000, 'a'));
        WriteFile(dir_ / "served/cdn/files/b.bin", "bbbb");
        WriteFile(dir_ / "served/cdn/files/sub/c.bin", "cccccc");
        WriteFile(dir_ / "served/cdn/api.json",
                  R"([{"name":"a.bin","path":"files/","size":1200000,"date":5},)"
                  R"({"name":"b.bin","path":"files/","size":4,"date":5},)"
                  R"({"name":"c.bin","path":"files/sub/","size":6,"date":5}])");
        WriteFile(home_ / "files/stray.bin", "stray");
        WriteFile(home_ / "outside.txt", "mine");
        backup_ = std::make_unique<LocalWebApi>((dir_ / "served").string());
        ASSERT_TRUE(backup_->start());
        LocalWebApi dead(dir_.string());
        ASSERT_TRUE(dead.start());
        primaryUrl_ = dead.baseUrl();
        dead.stop();
        writeSettings();
        API::configure("", "");
        SetLauncherLogSink([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        });
        LoadingViewController::setStartScreenMaker([this] {
            ++startScreens_;
            return std::make_shared<FakeStart>();
        });
        h_ = std::make_unique<uiharness::UiHarness>();
    }
    void TearDown() override
    {
        NetworkUtil::waitUntilIdle();
        if (auto d = Downloader::shared())
            d->waitForRun();
        h_.reset();
        Downloader::setShared(nullptr);
        API::clearSharedForTests();
        API::configure("", "");
        DiskStatus::setFreeSpaceOverride(std::nullopt);
        LoadingViewController::setStartScreenMaker(nullptr);
        SetLauncherLogSink({});
        if (HasFailure()) {
            std::lock_guard lock(logMutex_);
            for (const std::string& line : log_)
                std::fprintf(stderr, "launcher log: %s\n", line.c_str());
        }
        backup_.reset();
        if (oldHome_)
            setenv("KESTREL_DATA_HOME", oldHome_->c_str(), 1);
        else
            unsetenv("KESTREL_DATA_HOME");
        fs::remove_all(dir_);
    }
    // The shipped stall limit, which no honest transfer from a local server meets however
    // loaded the machine; a test that stalls a transfer on purpose passes a short one.
    void writeSettings(long stallSeconds = LauncherSettings{}.stallSeconds)
    {
        WriteFile(home_ / "files/config/launcher.json",
                  R"({"primaryBaseAddress":")" + primaryUrl_ + R"(","backupBaseAddress":")" + backup_->baseUrl() +
                      R"(","downloadBaseAddress":")" + backup_->baseUrl() + R"(cdn/",)"
                      R"("clientToken":"00112233445566778899aabbccddeeff","stallSeconds":)" +
                      std::to_string(stallSeconds) +
                      R"(,"links":["https://a/","https://b/","https://c/"],"defaultSettingsJson":"{}"})");
    }
    // The session the loading screen makes of the settings file, with another stall limit
    // (the web workers' fetches done first).
    void useStallLimit(long seconds)
    {
        NetworkUtil::waitUntilIdle();
        writeSettings(seconds);
        NetworkUtil::makeSession(*LoadLauncherSettings());
    }
    // Steps the screen's clock and lets the web workers run until `done` holds (a hang guard of
    // 60 s: a loaded, sanitized machine can take seconds over the workers' requests).
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            h_->advance(0.05);
        }
        h_->advance(0.5);
        return true;
    }
    std::shared_ptr<LoadingViewController> showLauncher()
    {
        auto loading = std::make_shared<LoadingViewController>();
        h_->show(loading);
        return loading;
    }
    template <class T>
    T* presentedBy(ui::ViewController* vc)
    {
        return vc ? dynamic_cast<T*>(vc->presentedViewController()) : nullptr;
    }
    bool logged(const std::string& line)
    {
        std::lock_guard lock(logMutex_);
        return std::find(log_.begin(), log_.end(), line) != log_.end();
    }

    fs::path dir_, home_;
    std::optional<std::string> oldHome_;
    std::string primaryUrl_;
    std::unique_ptr<LocalWebApi> backup_;
    std::unique_ptr<uiharness::UiHarness> h_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
    int startScreens_ = 0;
};

// Primary down, backup up: configuration, the prompt, three files with progress and
// dates, the stray file gone (nothing outside the game-data folder), the start screen.
TEST_F(LoadingScreenTest, ARunFromTheBackupReachesTheStartScreen)
{
    auto loading = showLauncher();
    ASSERT_TRUE(pumpUntil([&] { return presentedBy<AcceptViewController>(loading.get()) != nullptr; }));
    EXPECT_TRUE(logged(primaryUrl_ + " is not reached, trying another"));
    EXPECT_TRUE(logged(backup_->baseUrl() + " is reached, everything is ok"));
    EXPECT_EQ(loading->statusText(), "Проверка игровых файлов...");
    EXPECT_EQ(loading->files().size(), 3u);
    ASSERT_TRUE(h_->findText("Размер обновления составляет 1.0 МБ\nЖелаете загрузить сейчас?"));
    h_->tap(h_->find("acceptView"));
    EXPECT_EQ(loading->statusText(), "Загрузка игровых файлов...");
    ASSERT_TRUE(pumpUntil([&] { return startScreens_ == 1; }));
    EXPECT_EQ(loading->progressText(), "1 из 1 МБ");
    EXPECT_DOUBLE_EQ(loading->barProgress(), 1.0);
    EXPECT_EQ(ui::UserDefaults::standard().string("files/sub/c.bin"), "5");
    EXPECT_TRUE(fs::exists(home_ / "files/sub/c.bin"));
    EXPECT_FALSE(fs::exists(home_ / "files/stray.bin"));
    EXPECT_TRUE(fs::exists(home_ / "outside.txt"));
    EXPECT_TRUE(fs::exists(home_ / "files/config/launcher.json"));
    EXPECT_EQ(ui::UserDefaults::standard().string("IsToShowConnectSocialNetworks"), "1");
}

// A primary that takes the request and never answers keeps the check waiting for the
// stall limit: the screen goes on drawing meanwhile, and the steps then follow in order.
TEST_F(LoadingScreenTest, APrimaryThatNeverAnswersLeavesTheScreenDrawingWhileTheCheckWaits)
{
    LocalWebApi silent((dir_ / "served").string());
    ASSERT_TRUE(silent.start());
    silent.stallAfter("servers.json", 0);
    primaryUrl_ = silent.baseUrl();
    writeSettings(3);
    auto loading = showLauncher();
    auto asked = [&] {
        for (const auto& r : silent.requests())
            if (r.path == "/servers.json")
                return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!asked() && std::chrono::steady_clock::now() < deadline) {
        h_->advance(0.05);
        h_->window().render();
    }
    ASSERT_TRUE(asked());
    for (int frame = 0; frame < 5; ++frame) {
        h_->advance(0.05);
        h_->window().render();
    }
    EXPECT_FALSE(logged(primaryUrl_ + " is not reached, trying another")) << "the check is still waiting";
    EXPECT_EQ(loading->statusText(), "Получение информации об игровых файлах...");
    EXPECT_FALSE(API::shared());
    ASSERT_TRUE(pumpUntil([&] { return presentedBy<AcceptViewController>(loading.get()) != nullptr; }));
    EXPECT_TRUE(logged(primaryUrl_ + " is not reached, trying another"));
    EXPECT_TRUE(logged(backup_->baseUrl() + " is reached, everything is ok"));
    EXPECT_EQ(loading->statusText(), "Проверка игровых файлов...");
    EXPECT_EQ(loading->files().size(), 3u);
    NetworkUtil::waitUntilIdle();
    silent.stop();
}

// A file the server stops sending ends the run at the stall limit with the re-download
// prompt. Only that run has a short limit, and it fetches nothing but the stalled file
// (a.bin is in place); the checks before it and the retry run on the shipped one.
TEST_F(LoadingScreenTest, AServerGoneMidDownloadOffersTheRedownloadAndARetryWorks)
{
    WriteFile(home_ / "files/a.bin", std::string(1200000, 'a'));
    ui::UserDefaults::standard().set("files/a.bin", "5");
    backup_->stallAfter("cdn/files/b.bin", 2);
    auto loading = showLauncher();
    ASSERT_TRUE(pumpUntil([&] { return presentedBy<AcceptViewController>(loading.get()) != nullptr; }));
    useStallLimit(1);
    h_->tap(h_->find("acceptView"));
    ASSERT_TRUE(pumpUntil([&] { return loading->statusText() == "Ошибка..."; }));
    ASSERT_TRUE(pumpUntil([&] { return presentedBy<AcceptViewController>(loading.get()) != nullptr; }));
    EXPECT_TRUE(h_->findText("Произошла ошибка при загрузке файлов игры\nЖелаете попробовать закачать еще раз 0.0 МБ"
                             "\n\nКод ошибки: 3"));
    EXPECT_EQ(loading->files().size(), 2u);  // b.bin and c.bin
    backup_->clearControls();
    useStallLimit(LauncherSettings{}.stallSeconds);
    h_->tap(h_->find("acceptView"));
    ASSERT_TRUE(pumpUntil([&] { return startScreens_ == 1; }));
    EXPECT_TRUE(Downloader::shared()->filesToDownload().empty());
}

// Counts the app's suspend actions while it lives (the host's minimising stands aside).
struct SuspendCount {
    int count = 0;
    SuspendCount() { UIApplication::shared().setSuspendHandler([this] { ++count; }); }
    ~SuspendCount() { UIApplication::shared().setSuspendHandler(nullptr); }
};

TEST_F(LoadingScreenTest, TooLittleFreeSpaceGivesTheDiskSpaceErrorAndNoDownload)
{
    DiskStatus::setFreeSpaceOverride(0);
    SuspendCount suspended;
    auto loading = showLauncher();
    ASSERT_TRUE(pumpUntil([&] { return presentedBy<AcceptViewController>(loading.get()) != nullptr; }));
    auto* prompt = presentedBy<AcceptViewController>(loading.get());
    h_->tap(h_->find("acceptView"));
    h_->advance(0.5);
    auto* alert = presentedBy<ui::AlertController>(prompt);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Ошибка");
    EXPECT_EQ(alert->message(), "На вашем устройстве недостаточно памяти\n\nКод ошибки: 2");
    EXPECT_FALSE(fs::exists(home_ / "files/a.bin"));
    // "Закрыть" sends the app to the background; the prompt waits for the player's return.
    alert->tapAction("Закрыть");
    h_->advance(0.5);
    EXPECT_EQ(suspended.count, 1);
    EXPECT_EQ(presentedBy<AcceptViewController>(loading.get()), prompt);
}

// "Позже" sends the app to the background (the host minimises its window); the prompt
// stays, and accepting it on the player's return downloads as before.
TEST_F(LoadingScreenTest, LaterSendsTheAppToTheBackgroundAndThePromptWaits)
{
    SuspendCount suspended;
    auto loading = showLauncher();
    ASSERT_TRUE(pumpUntil([&] { return presentedBy<AcceptViewController>(loading.get()) != nullptr; }));
    auto* prompt = presentedBy<AcceptViewController>(loading.get());
    h_->tap(h_->find("cancelView"));
    h_->advance(0.5);
    EXPECT_EQ(suspended.count, 1);
    EXPECT_EQ(presentedBy<AcceptViewController>(loading.get()), prompt);
    h_->tap(h_->find("acceptView"));
    ASSERT_TRUE(pumpUntil([&] { return startScreens_ == 1; }));
}

TEST_F(LoadingScreenTest, ConnectionErrorsOfferARetryThatMakesNoSecondClient)
{
    backup_->answerWithStatus("cdn/api.json", 404);
    auto loading = showLauncher();
    ASSERT_TRUE(pumpUntil([&] { return presentedBy<ui::AlertController>(loading.get()) != nullptr; }));
    auto* alert = presentedBy<ui::AlertController>(loading.get());
    EXPECT_EQ(alert->message(), "Не удалось установить соединение с нашими серверами.\n\nКод ошибки: 1");
    backup_->clearControls();
    alert->tapAction("Попробовать еще раз");
    ASSERT_TRUE(pumpUntil([&] { return presentedBy<AcceptViewController>(loading.get()) != nullptr; }));
    int serverLists = 0;
    for (const auto& r : backup_->requests())
        serverLists += r.path == "/servers.json";
    EXPECT_EQ(serverLists, 2);  // the check and the catalogue fetch, once
}

TEST_F(LoadingScreenTest, NoBaseAddressAnsweringGivesCode800)
{
    backup_->stop();
    auto loading = showLauncher();
    ASSERT_TRUE(pumpUntil([&] { return presentedBy<ui::AlertController>(loading.get()) != nullptr; }));
    EXPECT_EQ(presentedBy<ui::AlertController>(loading.get())->message(),
              "Не удалось установить соединение с нашими серверами.\n\nКод ошибки: 800");
    EXPECT_FALSE(API::shared());
}

TEST_F(LoadingScreenTest, TheInGameScreenFollowsTheNativeProgress)
{
    ui::UserDefaults::standard().set("IsToShowConnectSocialNetworks", "0");
    auto loading = std::make_shared<LoadingViewController>(1);
    h_->show(loading);
    h_->advance(0.1);
    EXPECT_EQ(loading->statusText(), "Игра загружается...");
    loading->setProgress(0.37f);
    EXPECT_NEAR(loading->barProgress(), 0.37, 1e-6);
    EXPECT_EQ(loading->statusText(), "Загрузка игры...");
    EXPECT_EQ(ui::UserDefaults::standard().string("IsToShowConnectSocialNetworks"), "0");
}

TEST(AcceptPrompt, SizesAreToldInWholeMegabytesOrGigabytes)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {123456789, "123.0 МБ"}, {1000000000, "1000.0 МБ"}, {1100000000, "1.0 ГБ"},
        {2500000000, "2.0 ГБ"},  {999999, "0.0 МБ"},        {1099999999, "1.0 ГБ"},
    };
    for (const auto& [size, told] : cases)
        EXPECT_EQ(AcceptViewController::promptText(size, false),
                  std::string("Размер обновления составляет ") + told + "\nЖелаете загрузить сейчас?")
            << size;
}

}  // namespace
