// The purchase manager (see InAppManager.h).
//  1. the report record and the shared manager
//  2. products
//  3. transactions
//  4. the pending queue
//  5. posting reports and their answers

#include "app/screens/donate/InAppManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/launcher/API.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

using foundation::StoreProduct;
using foundation::StoreTransaction;
using foundation::TransactionState;

// ---- 1. The report record and the shared manager -----------------------------------------

std::string PurchaseJSONOutcoming::encode() const
{
    nlohmann::ordered_json j;
    j["nick"] = nick;
    j["server_id"] = server_id;
    j["appstore_id"] = appstore_id;
    // Texts that are not UTF-8 are written with replacement characters, never refused.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

std::mutex& SharedManagerMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<InAppManager>& SharedManager()
{
    static std::shared_ptr<InAppManager> manager;
    return manager;
}

// The native game's copy of the local player's name; "" before the game knows it. The
// bridge's texts are Windows-1251.
std::string LocalPlayerNick() { return ui::cp1251::toUtf8(Skel_GetLocalPlayerName()).value_or(""); }

std::optional<PurchaseJSONOutcoming> RecordFromJson(const nlohmann::json& j)
{
    if (!j.is_object())
        return std::nullopt;
    const auto nick = j.find("nick"), server = j.find("server_id"), id = j.find("appstore_id");
    if (nick == j.end() || !nick->is_string() || server == j.end() || !server->is_number_integer() ||
        id == j.end() || !id->is_string())
        return std::nullopt;
    return PurchaseJSONOutcoming{nick->get<std::string>(), server->get<int64_t>(), id->get<std::string>()};
}

}  // namespace

namespace {

// The manager's session: the settings' with a switch of the manager's own.
foundation::WebSessionSettings WithStop(foundation::WebSessionSettings s, std::shared_ptr<foundation::WebStop> stop)
{
    s.stop = std::move(stop);
    return s;
}

}  // namespace

InAppManager::InAppManager(std::shared_ptr<foundation::StoreProvider> provider, Settings settings, NickSource nick)
    : provider_(std::move(provider)),
      settings_(std::move(settings)),
      stop_(std::make_shared<foundation::WebStop>()),
      session_(std::make_shared<const foundation::WebSession>(WithStop(settings_.session, stop_))),
      nick_(nick ? std::move(nick) : NickSource(LocalPlayerNick))
{
}

InAppManager::~InAppManager()
{
    *alive_ = false;
    // The posts in flight end now; each stays queued for the next start.
    stop_->stop();
    std::unique_lock lock(lock_);
    postsDone_.wait(lock, [this] { return postsInFlight_ == 0; });
}

std::shared_ptr<InAppManager> InAppManager::shared()
{
    std::lock_guard lock(SharedManagerMutex());
    return SharedManager();
}

void InAppManager::setShared(std::shared_ptr<InAppManager> manager)
{
    std::lock_guard lock(SharedManagerMutex());
    SharedManager() = std::move(manager);
}

std::vector<std::string> InAppManager::productIdentifiers()
{
    std::vector<std::string> ids;
    for (const char* size : {"60", "150", "300", "500", "750", "1000", "3000", "5000", "7000", "10000"}) {
        ids.push_back(std::string(kBundleIdentifier) + "." + size + "KC");
        ids.push_back(std::string(kBundleIdentifier) + "." + size + "KC.X2");
    }
    return ids;
}

// ---- 2. Products -----------------------------------------------------------------------

bool InAppManager::canMakePayments() const { return provider_ && provider_->canMakePayments(); }

void InAppManager::addTransactionObserver()
{
    if (provider_)
        provider_->addObserver(this);
}

void InAppManager::requestProducts()
{
    if (!provider_)
        return;
    std::weak_ptr<bool> alive = alive_;
    provider_->requestProducts(
        productIdentifiers(),
        [this, alive](std::vector<StoreProduct> answer) {
            if (!alive.lock())
                return;
            products = sortProductsByPrice(std::move(answer));
            productsFailure.reset();
            ui::NotificationCenter::defaultCenter().post(kProductsAnsweredNotification);
        },
        [this, alive](std::string why) {
            if (!alive.lock())
                return;
            // The products had before stay: a later failure takes nothing away.
            DebugLog("[Donate] the payment provider's products did not come: %s\n", why.c_str());
            productsFailure = std::move(why);
            ui::NotificationCenter::defaultCenter().post(kProductsAnsweredNotification);
        });
}

std::vector<StoreProduct> InAppManager::sortProductsByPrice(std::vector<StoreProduct> list)
{
    std::stable_sort(list.begin(), list.end(), [](const StoreProduct& a, const StoreProduct& b) {
        return static_cast<float>(a.priceValue) < static_cast<float>(b.priceValue);
    });
    return list;
}

// ---- 3. Transactions ---------------------------------------------------------------------

void InAppManager::updatedTransactions(const std::vector<StoreTransaction>& transactions)
{
    handleUpdatedTransactions(transactions);
}

void InAppManager::handleUpdatedTransactions(const std::vector<StoreTransaction>& transactions)
{
    auto tellDelegate = [this] {
        if (auto d = delegate.lock())
            d->transactionFinished();
    };
    for (const StoreTransaction& t : transactions) {
        switch (t.state) {
        case TransactionState::Purchasing:
            break;
        case TransactionState::Purchased: {
            if (!t.transactionIdentifier) {
                provider_->finishTransaction(t);
                break;
            }
            const std::string nick = nick_();
            if (nick.empty()) {
                // Nobody to credit yet: the provider keeps the purchase until it is recorded.
                DebugLog("[Debug]: purchase %s waits until the player's nick is known\n",
                         t.transactionIdentifier->c_str());
                if (std::none_of(waiting_.begin(), waiting_.end(), [&](const StoreTransaction& w) {
                        return w.transactionIdentifier == t.transactionIdentifier;
                    }))
                    waiting_.push_back(t);
                tellDelegate();
                break;
            }
            // Recorded before the provider lets go of it: a kill in between loses nothing.
            const PurchaseJSONOutcoming record{nick, 1, *t.transactionIdentifier};
            if (storePurchase(record)) {
                provider_->finishTransaction(t);
            } else {
                // Not safely stored: the provider keeps it (and delivers it again at the
                // next start) until the store server has it.
                DebugLog("[Error]: purchase %s could not be stored; it stays with the payment provider until "
                         "it is reported\n",
                         t.transactionIdentifier->c_str());
                unstored_.emplace_back(record, t);
                sendPurchase(record);
            }
            tellDelegate();
            break;
        }
        case TransactionState::Failed:
            handleFailedTransaction(t);
            break;
        case TransactionState::Restored:
            provider_->finishTransaction(t);
            break;
        case TransactionState::Deferred:
            // The purchase waits for approval and comes back purchased or failed; the
            // waiting screen is let go now.
            tellDelegate();
            break;
        }
    }
}

void InAppManager::handleFailedTransaction(const StoreTransaction& transaction)
{
    if (transaction.errorCode && *transaction.errorCode != foundation::kPaymentCancelledCode)
        DebugLog("[Debug]: Ошибка транзакции %s\n", transaction.errorDescription.c_str());
    provider_->finishTransaction(transaction);
    if (auto d = delegate.lock())
        d->transactionFinished();
}

void InAppManager::recordWaitingPurchases()
{
    if (waiting_.empty() || nick_().empty())
        return;
    std::vector<StoreTransaction> waiting;
    waiting.swap(waiting_);
    handleUpdatedTransactions(waiting);
}

// ---- 4. The pending queue ------------------------------------------------------------------

std::vector<PurchaseJSONOutcoming> InAppManager::readLocked() const
{
    std::vector<PurchaseJSONOutcoming> queue;
    const auto text = ui::UserDefaults::standard().jsonValue(keyForStoryInAppPurchases);
    if (!text)
        return queue;
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_array())
        return queue;  // another kind of value: an empty queue, replaced by the next write
    for (const nlohmann::json& e : j) {
        if (auto record = RecordFromJson(e))
            queue.push_back(std::move(*record));
        else
            DebugLog("[Error]: a pending purchase report that does not read is left out\n");
    }
    return queue;
}

bool InAppManager::writeLocked(const std::vector<PurchaseJSONOutcoming>& queue)
{
    nlohmann::json list = nlohmann::json::array();
    for (const PurchaseJSONOutcoming& r : queue)
        list.push_back(nlohmann::json::parse(r.encode()));
    // One replacing write: no moment at which the queue is gone from the file.
    return ui::UserDefaults::standard().setJSON(keyForStoryInAppPurchases, list.dump());
}

bool InAppManager::queueLocked(const PurchaseJSONOutcoming& record)
{
    std::vector<PurchaseJSONOutcoming> queue = readLocked();
    if (std::find(queue.begin(), queue.end(), record) != queue.end())
        return true;
    queue.push_back(record);
    return writeLocked(queue);
}

std::vector<PurchaseJSONOutcoming> InAppManager::storedPurchases() const
{
    std::lock_guard lock(lock_);
    return readLocked();
}

bool InAppManager::storePurchase(const PurchaseJSONOutcoming& record)
{
    bool stored;
    {
        std::lock_guard lock(lock_);
        stored = queueLocked(record);
    }
    resendStoredPurchases();
    return stored;
}

// ---- 5. Posting reports and their answers ------------------------------------------------------

void InAppManager::resendStoredPurchases()
{
    for (const PurchaseJSONOutcoming& record : storedPurchases())
        sendPurchase(record);
}

void InAppManager::sendPurchase(const PurchaseJSONOutcoming& record)
{
    const std::string body = record.encode();
    DebugLog("[Debug]: jsonData: %s\n", body.c_str());
    {
        std::lock_guard lock(lock_);
        ++postsInFlight_;
    }
    launcher::NetworkUtil::post([this, record, body, session = session_, url = settings_.reportUrl] {
        const foundation::WebResponse r = session->post(url, body, "application/json");
        // A transport failure changes nothing: the record stays queued for the next retry point.
        if (r.error == foundation::WebError::None)
            handleSendResponse(r.status > 0 ? std::optional(r) : std::nullopt, record);
        std::lock_guard lock(lock_);
        --postsInFlight_;
        postsDone_.notify_all();
    });
}

void InAppManager::handleSendResponse(const std::optional<foundation::WebResponse>& response,
                                      const PurchaseJSONOutcoming& sent)
{
    if (!response) {
        DebugLog("[Debug]: no readable data received in response\n");
        return;
    }
    std::unique_lock lock(lock_);
    if (response->status == 200) {
        DebugLog("[Debug]: Succeced\n");
        std::vector<PurchaseJSONOutcoming> queue = readLocked();
        const auto it = std::find(queue.begin(), queue.end(), sent);
        if (it != queue.end()) {
            queue.erase(it);
            writeLocked(queue);
        }
        lock.unlock();
        settleUnstored(sent);  // delivered
        return;
    }
    const bool stored = queueLocked(sent);
    lock.unlock();
    DebugLog("[Debug]: Failed\n");
    if (stored)
        settleUnstored(sent);
    scheduleRefusedRetry();
}

void InAppManager::settleUnstored(const PurchaseJSONOutcoming& record)
{
    // From the answer's thread to the UI thread, where the provider is called.
    std::weak_ptr<bool> alive = alive_;
    ui::MainQueue::async([this, alive, record] {
        const std::shared_ptr<bool> flag = alive.lock();
        if (!flag || !*flag)
            return;
        const auto it = std::find_if(unstored_.begin(), unstored_.end(),
                                     [&](const auto& waiting) { return waiting.first == record; });
        if (it == unstored_.end())
            return;
        const StoreTransaction transaction = it->second;
        unstored_.erase(it);
        provider_->finishTransaction(transaction);
    });
}

void InAppManager::scheduleRefusedRetry()
{
    // From the answer's thread to the UI thread, where the tries are counted.
    std::weak_ptr<bool> alive = alive_;
    auto live = [alive] {
        const std::shared_ptr<bool> flag = alive.lock();
        return flag && *flag;
    };
    ui::MainQueue::async([this, live] {
        if (!live() || retryScheduled_ || refusedRetries_ >= std::size(kRefusedRetryDelays))
            return;
        retryScheduled_ = true;
        ui::MainQueue::asyncAfter(kRefusedRetryDelays[refusedRetries_++], [this, live] {
            if (!live())
                return;
            retryScheduled_ = false;
            resendStoredPurchases();
        });
    });
}

void InAppManager::waitUntilIdle() { launcher::NetworkUtil::waitUntilIdle(); }
