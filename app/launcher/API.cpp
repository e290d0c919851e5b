// The web session and the configuration client (see API.h).
//  1. the session
//  2. base addresses and the reachability check
//  3. fetches and the catalogues

#include "app/launcher/API.h"

#include "app/launcher/LauncherLog.h"
#include "app/launcher/LauncherSettings.h"
#include "platform/foundation/WebClient.h"
#include "platform/foundation/WebWorkers.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace launcher {

namespace {

// ---- 1. The session ------------------------------------------------------------------------

std::mutex gSessionMutex;
// Held as a shared pointer to a const session: replacing it does not end requests in progress,
// because each caller keeps its own reference to the session it took.
std::shared_ptr<const foundation::WebSession> gSession;

// ---- 2. Base addresses -----------------------------------------------------------------------

std::mutex gAddressMutex;
// The address in use, which starts as the primary and is overwritten with the backup when
// API::init cannot reach it. Paths are appended without a separator, so both addresses have to end
// in a slash.
std::string gBaseAddress;
std::string gBackupAddress;

// Guards only the pointer to the shared client; the catalogues inside a client have a mutex of
// their own.
std::mutex gSharedMutex;
std::shared_ptr<API> gShared;

constexpr long kRequestTimeoutSeconds = 60;

}  // namespace

void NetworkUtil::makeSession(const LauncherSettings& settings)
{
    foundation::WebSessionSettings s;
    s.userAgent = settings.clientToken;
    s.caFile = settings.caFile;
    s.stallSeconds = settings.stallSeconds;
    s.timeoutSeconds = kRequestTimeoutSeconds;
    // Built before the lock is taken, so other threads wait only for the pointer to be exchanged.
    auto session = std::make_shared<const foundation::WebSession>(std::move(s));
    std::lock_guard lock(gSessionMutex);
    gSession = std::move(session);
}

std::shared_ptr<const foundation::WebSession> NetworkUtil::session()
{
    std::lock_guard lock(gSessionMutex);
    // First use without makeSession gets a session with just the timeout set. The lock is held
    // while it is made, so two first callers cannot create two; a later makeSession replaces it.
    if (!gSession) {
        foundation::WebSessionSettings s;
        s.timeoutSeconds = kRequestTimeoutSeconds;
        gSession = std::make_shared<const foundation::WebSession>(std::move(s));
    }
    return gSession;
}

void NetworkUtil::post(std::function<void()> job) { foundation::WebWorkers::post(std::move(job)); }

void NetworkUtil::waitUntilIdle() { foundation::WebWorkers::waitUntilIdle(); }

void API::configure(const std::string& primary, const std::string& backup)
{
    // Both addresses change under one lock, so the switch in init cannot pair an old backup with a
    // new primary.
    std::lock_guard lock(gAddressMutex);
    gBaseAddress = primary;
    gBackupAddress = backup;
}

std::string API::baseAddress()
{
    std::lock_guard lock(gAddressMutex);
    return gBaseAddress;
}

// Probes by fetching servers.json and drops the body; loadAll fetches the list again. The call
// blocks until an answer or a failure, up to twice.
std::shared_ptr<API> API::init(APIError* error)
{
    auto session = NetworkUtil::session();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Read anew on each attempt, which is how the second one gets the backup. With "A/" and
        // "B/" configured, the first request goes to A/servers.json and, if that fails, the second
        // to B/servers.json.
        const std::string base = baseAddress();
        const foundation::WebResponse r = session->get(base + "servers.json");
        // Any answer but 200 counts as unreachable too: a broken primary would
        // otherwise leave the player with an empty server list.
        if (r.ok()) {
            LauncherLog(base + " is reached, everything is ok");
            return std::make_shared<API>();
        }
        if (attempt == 0) {
            LauncherError(base + " is not reached, trying another");
            std::lock_guard lock(gAddressMutex);
            // The switch stays in force for later fetches, even when the backup fails as well. The
            // lock ends with this block, before baseAddress takes the same mutex on the next
            // attempt.
            gBaseAddress = gBackupAddress;
        } else {
            LauncherError(base + " is not reached, exiting...");
        }
    }
    // The error is written on failure alone; after a success the caller's variable keeps its old
    // value.
    if (error)
        *error = APIError::NotReachable;
    return nullptr;
}

std::shared_ptr<API> API::shared()
{
    std::lock_guard lock(gSharedMutex);
    return gShared;
}

// The shared client can be set once: a second call aborts the process, whatever it passes, unless
// clearSharedForTests has come between.
void API::setShared(std::shared_ptr<API> client)
{
    std::lock_guard lock(gSharedMutex);
    if (gShared) {
        std::fprintf(stderr, "API _instance already instanced\n");
        std::abort();
    }
    gShared = std::move(client);
}

void API::clearSharedForTests()
{
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

// ---- 3. Fetches and the catalogues -------------------------------------------------------------

struct API::Catalogues {
    // An empty vector can mean "not loaded" as well as "loaded and empty"; the optional members
    // below keep the two apart.
    std::vector<APIServer> servers;
    std::vector<Donate_Items> donateItems;
    std::optional<KestrelPassItems> kestrelPassItems;
    std::vector<CarColor> carColors;
    std::optional<ArrayForInventory> inventoryItem;
    std::optional<ArrayForDocuments> fractionDocuments;
    std::optional<ArrayOfTasks> fractionTask;
    std::optional<ArrayForItem> tuningItems;
    std::optional<ItemsSMI> carsAndAccessories;
    std::optional<std::vector<TypeSMI>> smiEditorBody;
    std::vector<Vinyls> tuneVinyls;
    std::optional<ModelForExchange> fractionStoreItems;
    std::optional<MainModelJsonFamily> familySystem;
    std::optional<SocialActionJSON> socialActions;
};

// The constructor and the destructor are defined here, after Catalogues, because creating and
// deleting it through the unique_ptr needs the complete type.
API::API() : data_(std::make_unique<Catalogues>()) {}
API::~API() = default;

std::string API::StatusLogLine(long status)
{
    switch (status) {
    // Success has no message; Fetch handles 200 itself and asks for a line only for other codes.
    case 200: return "";
    case 400: return "Ошибка 400 Bad Request: Запрос содержит некорректные данные или параметры.";
    case 401: return "Ошибка 401 Unauthorized: Требуется аутентификация для доступа к запрашиваемому ресурсу.";
    case 403: return "Ошибка 403 - Недостаточно прав доступа";
    case 404: return "Ошибка 404 - Страница не найдена";
    case 500: return "Ошибка 500 Internal Server Error: Возникла внутренняя ошибка сервера при обработке запроса.";
    case 502:
        return "Ошибка 502 Bad Gateway: Cервер, выступающий в роли шлюза или прокси-сервера, получает некорректный "
               "ответ от сервера выше по иерархии.";
    case 503:
        return "Ошибка 503 Service Unavailable: Сервер временно недоступен или перегружен, и не в состоянии "
               "обработать запрос.";
    case 504:
        return "Ошибка 504 Gateway Timeout: Время ожидания истекло при ожидании ответа от сервера, выступающего в "
               "роли шлюза или прокси-сервера.";
    default: return "Ошибка " + std::to_string(status);
    }
}

namespace {

// Last step of both the web and the file path. The completion runs in either case, with nothing
// when the JSON cannot be decoded, so a caller always learns that the load has ended.
template <class T>
void Decode(const std::string& body, const API::Completion<T>& completion)
{
    std::string error;
    std::optional<T> value = DecodeWebJson<T>(body, &error);
    if (!value)
        LauncherError("Не удалось загрузить: " + error);
    completion(std::move(value));
}

// Queues the request and returns at once; the completion runs inside the posted job, not in the
// caller. Each branch calls it exactly once.
template <class T>
void Fetch(const std::string& url, API::Completion<T> completion)
{
    NetworkUtil::post([url, completion = std::move(completion)] {
        // The session is looked up when the job runs, so a session replaced while the job was
        // queued is the one used.
        const foundation::WebResponse r = NetworkUtil::session()->get(url);
        // A transport failure is tested first, since without an answer the status says nothing
        // about the server.
        if (r.error != foundation::WebError::None) {
            LauncherError("Error took place " + r.errorText);
            completion(std::nullopt);
            return;
        }
        // Stricter than a test for success in general: a 204 or 206 counts as a failure too,
        // because a whole JSON body is needed.
        if (r.status != 200) {
            LauncherError(API::StatusLogLine(r.status));
            completion(std::nullopt);
            return;
        }
        Decode(r.body, completion);
    });
}

// The same from a file; a missing one is nothing, as a failed fetch is.
template <class T>
void ReadFileInto(const std::string& path, API::Completion<T> completion)
{
    NetworkUtil::post([path, completion = std::move(completion)] {
        // Opened in binary mode so that the decoder gets the bytes of the file unchanged, as it
        // would from the web.
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            LauncherError("Error took place " + path + " cannot be read");
            completion(std::nullopt);
            return;
        }
        std::ostringstream body;
        body << file.rdbuf();
        Decode(body.str(), completion);
    });
}

}  // namespace

// Chooses the source by folder_: empty means the web, otherwise files under the same relative
// paths. "client/inventory.json" with the folder "/data" is read from
// "/data/client/inventory.json". The address is taken now, not when the job runs.
template <class T>
void API::load(const std::string& path, Completion<T> completion)
{
    if (folder_.empty())
        Fetch<T>(baseAddress() + path, std::move(completion));
    else
        ReadFileInto<T>(folder_ + "/" + path, std::move(completion));
}

void API::fetchServers(const std::string& url, Completion<std::vector<APIServer>> completion)
{
    Fetch<std::vector<APIServer>>(url, std::move(completion));
}

void API::fetchMyFiles(const std::string& url, Completion<std::vector<MyFile>> completion)
{
    Fetch<std::vector<MyFile>>(url, std::move(completion));
}

// Nothing is stored when the load failed or the client is gone, so a failed reload keeps the list
// already held.
void API::storeFetchedServers(std::optional<std::vector<APIServer>> servers, std::weak_ptr<API> client)
{
    auto api = client.lock();
    if (!servers || !api)
        return;
    // The list is cut before the lock is taken, while it still belongs to this call alone.
    if (servers->size() > kMaxServers) {
        LauncherLog("servers.json lists " + std::to_string(servers->size()) + " servers; the first " +
                    std::to_string(kMaxServers) + " are kept");
        servers->resize(kMaxServers);
    }
    std::lock_guard lock(api->mutex_);
    api->data_->servers = std::move(*servers);
}

// T is the decoded type and Member a pointer to the field that takes it. They are separate because
// some fields hold T itself and others an optional of it; the assignment suits both.
template <class T, class Member>
void API::fetchInto(const char* path, Member member)
{
    // The job keeps no client alive: a result that arrives after its destruction is dropped. The
    // client must be owned by a shared_ptr, or the weak pointer is empty and every result is lost.
    std::weak_ptr<API> weak = weak_from_this();
    load<T>(path, [weak, member](std::optional<T> value) {
        auto api = weak.lock();
        if (!value || !api)
            return;
        // Only the assignment is done under the lock; decoding is over by then, so the getters are
        // not held up by it.
        std::lock_guard lock(api->mutex_);
        api->data_.get()->*member = std::move(*value);
    });
}

void API::loadAllFromFolder(const std::string& folder)
{
    // Set before loadAll, because load looks at the folder while the jobs are being queued.
    folder_ = folder;
    loadAll();
}

// Queues one independent job for each catalogue and returns without waiting. They may finish in
// any order, and one failure leaves the others unaffected.
void API::loadAll()
{
    // Takes its own path instead of fetchInto so that the server limit is applied.
    load<std::vector<APIServer>>("servers.json",
                                 [weak = weak_from_this()](std::optional<std::vector<APIServer>> servers) {
                                     storeFetchedServers(std::move(servers), weak);
                                 });
    {
        // The file wraps the items in an object, and only its array is kept; fetchInto would store
        // the decoded value whole.
        std::weak_ptr<API> weak = weak_from_this();
        load<Donate_Items_Info>("donate-items.json", [weak](std::optional<Donate_Items_Info> v) {
            auto api = weak.lock();
            if (!v || !api)
                return;
            std::lock_guard lock(api->mutex_);
            api->data_->donateItems = std::move(v->array);
        });
    }
    fetchInto<std::vector<CarColor>>("car-colors.json", &Catalogues::carColors);
    fetchInto<KestrelPassItems>("kestrel-pass.json", &Catalogues::kestrelPassItems);
    fetchInto<ArrayForInventory>("client/inventory.json", &Catalogues::inventoryItem);
    fetchInto<ArrayForItem>("tune-items.json", &Catalogues::tuningItems);
    fetchInto<ArrayOfTasks>("client/fractionTask.json", &Catalogues::fractionTask);
    fetchInto<ArrayForDocuments>("client/fractionMenuDocuments.json", &Catalogues::fractionDocuments);
    fetchInto<std::vector<TypeSMI>>("client/smi_editor_body.json", &Catalogues::smiEditorBody);
    fetchInto<ItemsSMI>("cars-and-accessories.json", &Catalogues::carsAndAccessories);
    fetchInto<std::vector<Vinyls>>("tune-vinyls.json", &Catalogues::tuneVinyls);
    fetchInto<ModelForExchange>("client/fractionMenuStore.json", &Catalogues::fractionStoreItems);
    fetchInto<MainModelJsonFamily>("client/family_system.json", &Catalogues::familySystem);
    fetchInto<SocialActionJSON>("client/social-interaction.json", &Catalogues::socialActions);
}

// Each getter returns a copy made under the lock, so the caller can use it while a load replaces
// the original. Two calls lock separately and may see the catalogues at different moments.
#define LAUNCHER_CATALOGUE_GETTER(Type, name)   \
    Type API::name() const                      \
    {                                           \
        std::lock_guard lock(mutex_);           \
        return data_->name;                     \
    }
LAUNCHER_CATALOGUE_GETTER(std::vector<APIServer>, servers)
LAUNCHER_CATALOGUE_GETTER(std::vector<Donate_Items>, donateItems)
LAUNCHER_CATALOGUE_GETTER(std::optional<KestrelPassItems>, kestrelPassItems)
LAUNCHER_CATALOGUE_GETTER(std::vector<CarColor>, carColors)
LAUNCHER_CATALOGUE_GETTER(std::optional<ArrayForInventory>, inventoryItem)
LAUNCHER_CATALOGUE_GETTER(std::optional<ArrayForDocuments>, fractionDocuments)
LAUNCHER_CATALOGUE_GETTER(std::optional<ArrayOfTasks>, fractionTask)
LAUNCHER_CATALOGUE_GETTER(std::optional<ArrayForItem>, tuningItems)
LAUNCHER_CATALOGUE_GETTER(std::optional<ItemsSMI>, carsAndAccessories)
LAUNCHER_CATALOGUE_GETTER(std::optional<std::vector<TypeSMI>>, smiEditorBody)
LAUNCHER_CATALOGUE_GETTER(std::vector<Vinyls>, tuneVinyls)
LAUNCHER_CATALOGUE_GETTER(std::optional<ModelForExchange>, fractionStoreItems)
LAUNCHER_CATALOGUE_GETTER(std::optional<MainModelJsonFamily>, familySystem)
LAUNCHER_CATALOGUE_GETTER(std::optional<SocialActionJSON>, socialActions)
#undef LAUNCHER_CATALOGUE_GETTER

}  // namespace launcher
