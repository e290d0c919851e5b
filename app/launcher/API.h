#pragma once
// The web session and the configuration client. NetworkUtil holds the one session
// every launcher request goes through (its User-Agent is the client token) and posts
// requests and their completions to the app's web workers. API decides at start-up
// which base address answers and keeps the fetched catalogues. docs/launcher.md.

#include "app/launcher/WebConfigFiles.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class WebSession;
}

namespace launcher {

struct LauncherSettings;

class NetworkUtil {
public:
    // Replaces the session by one made from the settings (token, CA file, stall limit).
    static void makeSession(const LauncherSettings& settings);
    // The current session; a plain one (no token) until makeSession runs.
    static std::shared_ptr<const foundation::WebSession> session();

    // Runs `job` on a web worker thread (foundation::WebWorkers); jobs may run concurrently.
    static void post(std::function<void()> job);
    // Blocks until every posted job has finished (tests).
    static void waitUntilIdle();
};

enum class APIError { NotReachable };

class API : public std::enable_shared_from_this<API> {
public:
    template <class T>
    using Completion = std::function<void(std::optional<T>)>;

    // Base addresses: the check may move the current one from the primary to the backup,
    // never back. configure() sets both and makes the primary current (start-up, tests).
    static void configure(const std::string& primary, const std::string& backup);
    static std::string baseAddress();

    // The reachability check: blocks while "servers.json" is requested from the current
    // base address and, when that fails, from the backup. An answer other than 200 counts
    // as a failure of that address. Nothing, with `error` set, when neither answers.
    static std::shared_ptr<API> init(APIError* error = nullptr);

    // The one shared client: absent until set; setting it twice is a programming error.
    static std::shared_ptr<API> shared();
    static void setShared(std::shared_ptr<API> client);
    static void clearSharedForTests();

    // Starts the fourteen catalogue fetches and returns at once.
    void loadAll();
    // The same read from files laid out as the web API serves them (a run that skips the
    // launcher, tests); a file that is missing or does not decode leaves its catalogue empty.
    void loadAllFromFolder(const std::string& folder);

    // One GET, decoded as the file's records; the completion runs on a web worker with
    // the value, or nothing after a logged failure.
    static void fetchServers(const std::string& url, Completion<std::vector<APIServer>> completion);
    static void fetchMyFiles(const std::string& url, Completion<std::vector<MyFile>> completion);
    // Stores a fetched server list into a live client, cut to kMaxServers (one log line).
    static void storeFetchedServers(std::optional<std::vector<APIServer>> servers, std::weak_ptr<API> client);
    // More game servers than any project runs: the rest of a longer list is dropped.
    static constexpr size_t kMaxServers = 1000;

    // The catalogues, read as copies: safe against the fetches that fill them.
    std::vector<APIServer> servers() const;
    std::vector<Donate_Items> donateItems() const;
    std::optional<KestrelPassItems> kestrelPassItems() const;
    std::vector<CarColor> carColors() const;
    std::optional<ArrayForInventory> inventoryItem() const;
    std::optional<ArrayForDocuments> fractionDocuments() const;
    std::optional<ArrayOfTasks> fractionTask() const;
    std::optional<ArrayForItem> tuningItems() const;
    std::optional<ItemsSMI> carsAndAccessories() const;
    std::optional<std::vector<TypeSMI>> smiEditorBody() const;
    std::vector<Vinyls> tuneVinyls() const;
    std::optional<ModelForExchange> fractionStoreItems() const;
    std::optional<MainModelJsonFamily> familySystem() const;
    std::optional<SocialActionJSON> socialActions() const;

    // The log line of a failed answer ("" for 200).
    static std::string StatusLogLine(long status);

    struct Catalogues;
    API();
    ~API();

private:
    template <class T, class Member>
    void fetchInto(const char* path, Member member);
    // One catalogue file, fetched from the base address or read from the folder.
    template <class T>
    void load(const std::string& path, Completion<T> completion);

    mutable std::mutex mutex_;
    std::unique_ptr<Catalogues> data_;
    std::string folder_;  // set before the loads start, read only after
};

}  // namespace launcher
