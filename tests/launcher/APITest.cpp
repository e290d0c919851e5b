/*
 * Drives the launcher's web API client against two local servers that serve the same sample
 * folder, so a test can break one and watch which address is used. The fixture sets process-wide
 * state, namely the log sink, the network session and the pair of base addresses, and takes the
 * sink and the addresses back at the end. API::init() picks a base address, loadAll() starts the
 * fetches, and results are read after NetworkUtil::waitUntilIdle(), since fetches finish in the
 * background. Other cases feed the client from a folder, or call its static fetch and store steps
 * directly.
 */
#include "app/launcher/API.h"

#include "app/launcher/LauncherLog.h"
#include "app/launcher/LauncherSettings.h"
#include "tools/webapi/LocalWebApi.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

using namespace launcher;
namespace fs = std::filesystem;

namespace {

// A fixed value, so a test can expect it as the user agent of the requests and search the log for
// it.
const char* kToken = "00112233445566778899aabbccddeeff";

// Two local web APIs serving the sample files: the primary and the backup base address.
// The launcher log is captured for the test.
class APITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lock lets a line arrive from another thread while a test copies the log.
        SetLauncherLogSink([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        });
        // Both servers hold the same files, so the loaded data can't tell which one answered;
        // tests look at the base address or at the request lists instead.
        primary_ = std::make_unique<LocalWebApi>(WEBAPI_SAMPLE_DIR);
        backup_ = std::make_unique<LocalWebApi>(WEBAPI_SAMPLE_DIR);
        ASSERT_TRUE(primary_->start());
        ASSERT_TRUE(backup_->start());
        LauncherSettings settings;
        settings.clientToken = kToken;  // and the shipped stall limit, which no local answer meets
        NetworkUtil::makeSession(settings);
        API::configure(primary_->baseUrl(), backup_->baseUrl());
    }
    void TearDown() override
    {
        // Waiting comes first: a fetch still under way could log through the sink, which captures
        // this fixture, or use a server that is about to be destroyed.
        NetworkUtil::waitUntilIdle();
        SetLauncherLogSink({});
        primary_.reset();
        backup_.reset();
        // The addresses are static and would otherwise outlive the servers they name.
        API::configure("", "");
    }
    std::vector<std::string> log()
    {
        // Returns a copy made under the lock, so callers can go through it while new lines arrive.
        std::lock_guard lock(logMutex_);
        return log_;
    }
    bool logged(const std::string& line)
    {
        // Compares whole lines, not parts of them.
        const auto l = log();
        return std::find(l.begin(), l.end(), line) != l.end();
    }

    std::unique_ptr<LocalWebApi> primary_, backup_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(APITest, APrimaryThatIsDownFailsOverToTheBackupForEveryLaterFetch)
{
    // Kept before the stop, so the expected lines don't depend on asking a stopped server for its
    // address.
    const std::string primary = primary_->baseUrl(), backup = backup_->baseUrl();
    primary_->stop();
    const auto api = API::init();
    ASSERT_TRUE(api);
    EXPECT_EQ(API::baseAddress(), backup);
    // The whole log is compared, so any further line during the choice of address fails the test.
    EXPECT_EQ(log(), (std::vector<std::string>{primary + " is not reached, trying another",
                                                backup + " is reached, everything is ok"}));
    api->loadAll();
    NetworkUtil::waitUntilIdle();
    ASSERT_EQ(api->servers().size(), 1u);
    EXPECT_EQ(api->servers()[0].port, "7777");
    EXPECT_EQ(api->donateItems().size(), 44u);
    EXPECT_EQ(api->carColors().size(), 5u);
    EXPECT_TRUE(api->kestrelPassItems());
    EXPECT_TRUE(api->inventoryItem());
    EXPECT_TRUE(api->fractionDocuments());
    EXPECT_TRUE(api->fractionTask());
    EXPECT_TRUE(api->tuningItems());
    EXPECT_TRUE(api->carsAndAccessories());
    EXPECT_TRUE(api->smiEditorBody());
    EXPECT_EQ(api->tuneVinyls().size(), 4u);
    EXPECT_TRUE(api->fractionStoreItems());
    EXPECT_TRUE(api->familySystem());
    EXPECT_TRUE(api->socialActions());
    // Reachability plus fourteen files, all with the client token; the token is never logged.
    const auto seen = backup_->requests();
    EXPECT_EQ(seen.size(), 15u);
    for (const auto& r : seen)
        EXPECT_EQ(r.userAgent, kToken) << r.path;
    for (const std::string& line : log())
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

// A run without the launcher reads the same files from a folder laid out as the web API
// serves them: the same catalogues, no request; a missing file leaves its catalogue empty.
TEST_F(APITest, TheCataloguesReadFromAFolderAreThoseTheWebApiServes)
{
    const auto web = API::init();
    ASSERT_TRUE(web);
    web->loadAll();
    NetworkUtil::waitUntilIdle();
    // Counted once the web load is idle; an unchanged sum after the folder load shows that it sent
    // nothing.
    const size_t requests = primary_->requests().size() + backup_->requests().size();

    const auto read = std::make_shared<API>();
    read->loadAllFromFolder(WEBAPI_SAMPLE_DIR);
    NetworkUtil::waitUntilIdle();
    EXPECT_EQ(primary_->requests().size() + backup_->requests().size(), requests);
    ASSERT_EQ(read->servers().size(), 1u);
    EXPECT_EQ(read->servers()[0].port, web->servers()[0].port);
    EXPECT_EQ(read->donateItems(), web->donateItems());
    // Asserted rather than expected, because the next line dereferences the result.
    ASSERT_TRUE(read->inventoryItem());
    EXPECT_EQ(read->inventoryItem()->array.size(), web->inventoryItem()->array.size());
    ASSERT_TRUE(read->familySystem());
    EXPECT_EQ(read->familySystem()->Shop.size(), web->familySystem()->Shop.size());
    EXPECT_EQ(read->tuneVinyls().size(), 4u);
    EXPECT_TRUE(read->kestrelPassItems() && read->fractionDocuments() && read->fractionTask() &&
                read->tuningItems() && read->carsAndAccessories() && read->smiEditorBody() &&
                read->fractionStoreItems() && read->socialActions());

    // The process id keeps test processes that run side by side out of each other's folder.
    fs::path dir = fs::path(::testing::TempDir()) / ("api-folder-" + std::to_string(::getpid()));
    fs::create_directories(dir / "client");
    // The one file in this folder, so the other catalogues have nothing to read and must stay
    // empty.
    fs::copy_file(fs::path(WEBAPI_SAMPLE_DIR) / "client" / "inventory.json", dir / "client" / "inventory.json");
    const auto partial = std::make_shared<API>();
    partial->loadAllFromFolder(dir.string());
    NetworkUtil::waitUntilIdle();
    EXPECT_TRUE(partial->inventoryItem());
    EXPECT_TRUE(partial->donateItems().empty());
    EXPECT_FALSE(partial->familySystem());
    EXPECT_TRUE(logged("Error took place " + (dir / "donate-items.json").string() + " cannot be read"));
    fs::remove_all(dir);
}

TEST_F(APITest, APrimaryAnsweringWithAnErrorStatusCountsAsNotReached)
{
    // The primary still runs and answers here; the status alone has to make init() move on.
    primary_->answerWithStatus("servers.json", 500);
    const auto api = API::init();
    ASSERT_TRUE(api);
    EXPECT_EQ(API::baseAddress(), backup_->baseUrl());
    api->loadAll();
    NetworkUtil::waitUntilIdle();
    EXPECT_EQ(api->servers().size(), 1u);
}

TEST_F(APITest, NeitherAnsweringFailsAndARetryStaysOnTheBackup)
{
    primary_->answerWithStatus("servers.json", 503);
    backup_->answerWithStatus("servers.json", 503);
    APIError error{};
    EXPECT_FALSE(API::init(&error));
    EXPECT_EQ(error, APIError::NotReachable);
    EXPECT_TRUE(logged(backup_->baseUrl() + " is not reached, exiting..."));
    EXPECT_FALSE(API::init());
    // The primary is asked during the first init() and not again: the retry starts from the
    // backup, which ends with three requests over both calls.
    EXPECT_EQ(primary_->requests().size(), 1u);
    EXPECT_EQ(backup_->requests().size(), 3u);
}

TEST_F(APITest, FailedFetchesLogTheirOutcomeAndGiveNothing)
{
    fs::path dir = fs::path(::testing::TempDir()) / ("api-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Valid JSON that doesn't make a server list, so this case fails when the entries are decoded,
    // not when the text is parsed.
    std::ofstream(dir / "bad.json") << R"([{"online":1}])";
    LocalWebApi api(dir.string());
    ASSERT_TRUE(api.start());
    api.answerWithStatus("s404.json", 404);
    api.answerWithStatus("s500.json", 500);
    api.answerWithStatus("s418.json", 418);
    // A stopped server's address gives a connection that fails, with no HTTP status to report.
    const std::string deadUrl = primary_->baseUrl();
    primary_->stop();
    // Each pair is an address and the beginning of the line it must log. Status 418 stands for
    // those without a wording of their own.
    const std::pair<std::string, std::string> cases[] = {
        {api.baseUrl() + "s404.json", "Ошибка 404 - Страница не найдена"},
        {api.baseUrl() + "s500.json",
         "Ошибка 500 Internal Server Error: Возникла внутренняя ошибка сервера при обработке запроса."},
        {api.baseUrl() + "s418.json", "Ошибка 418"},
        {api.baseUrl() + "bad.json", "Не удалось загрузить: "},
        {deadUrl + "servers.json", "Error took place "},
    };
    for (const auto& [url, line] : cases) {
        // Each case expects exactly one line, so the previous case's line goes while no fetch is
        // running.
        log_.clear();
        // Both start opposite to what is expected, so a callback that never comes fails both
        // checks.
        bool called = false, gotValue = true;
        API::fetchServers(url, [&](std::optional<std::vector<APIServer>> v) {
            called = true;
            gotValue = v.has_value();
        });
        NetworkUtil::waitUntilIdle();
        EXPECT_TRUE(called) << url;
        EXPECT_FALSE(gotValue) << url;
        const auto l = log();
        ASSERT_EQ(l.size(), 1u) << url;
        // rfind with position 0 can match at the start alone, which makes this a prefix test; the
        // rest of the line may vary.
        EXPECT_EQ(l[0].rfind(line, 0), 0u) << l[0];
    }
    api.stop();
    fs::remove_all(dir);
}

TEST_F(APITest, AFetchedServerListIsStoredOnlyIntoALiveClient)
{
    auto api = std::make_shared<API>();
    API::storeFetchedServers(std::vector<APIServer>(2), api);
    EXPECT_EQ(api->servers().size(), 2u);
    // A failed fetch arrives as nullopt and leaves the two stored servers in place rather than
    // emptying the list.
    API::storeFetchedServers(std::nullopt, api);
    EXPECT_EQ(api->servers().size(), 2u);
    // The only owner is a temporary that dies at the end of this statement, so the weak pointer
    // has already expired when it is passed on.
    std::weak_ptr<API> gone = std::make_shared<API>();
    API::storeFetchedServers(std::vector<APIServer>(1), gone);  // no crash, nothing stored
}

TEST_F(APITest, AServerListLongerThanTheBoundKeepsItsFirstEntriesWithOneLogLine)
{
    auto api = std::make_shared<API>();
    // With the bound at 1000 this makes 1500 entries, s0 to s1499; the last one kept is s999.
    std::vector<APIServer> list(API::kMaxServers + 500);
    for (size_t i = 0; i < list.size(); ++i)
        list[i].firstname = "s" + std::to_string(i);
    API::storeFetchedServers(list, api);
    ASSERT_EQ(api->servers().size(), API::kMaxServers);
    EXPECT_EQ(api->servers().back().firstname, "s" + std::to_string(API::kMaxServers - 1));
    EXPECT_EQ(log(), std::vector<std::string>{"servers.json lists 1500 servers; the first 1000 are kept"});
    // Exactly at the bound: 1000 entries are stored whole and the log stays at the one line from
    // before.
    list.resize(API::kMaxServers);
    API::storeFetchedServers(list, api);
    EXPECT_EQ(api->servers().size(), API::kMaxServers);
    EXPECT_EQ(log().size(), 1u) << "a list within the bound is no news";
}

}  // namespace
