#pragma once
// The purchase manager: buys packs of the premium currency (KC) through the payment
// provider and reports every purchase to the store server. One shared manager lives for
// the whole process; the application delegate registers it as the provider's observer,
// asks for the products and posts the reports still pending from earlier runs.
//
// A purchase becomes a report record that is written to the pending queue in the user
// defaults ("StoryInAppPurchases") before the provider is told the purchase is done with
// (a report that cannot be written keeps the purchase with the provider until the store
// server has it), so a kill at any point loses nothing: a purchase not yet recorded is still the
// provider's and comes again at the next start; a recorded one is posted at every retry
// point (each start, each new purchase, and a few delayed tries after a refusal) until
// the store server answers 200. docs/store-purchases.md.
//
// Threads: the provider's answers and every call but the posts' answers run on the UI
// thread; the posts run on the web workers, and every change of the pending queue is one
// read, change and write under one lock.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/StoreProvider.h"
#include "platform/foundation/WebClient.h"

// The purchase report record.
struct PurchaseJSONOutcoming {
    std::string nick;
    int64_t server_id = 1;
    std::string appstore_id;
    bool operator==(const PurchaseJSONOutcoming&) const = default;
    // Compact JSON with the keys "nick", "server_id" and "appstore_id".
    std::string encode() const;
};

// Told when the manager is done with a purchase the screen waits for. UI thread.
class TransactionFinished {
public:
    virtual ~TransactionFinished() = default;
    virtual void transactionFinished() = 0;
};

class InAppManager : public foundation::StoreObserver {
public:
    static constexpr const char* keyForStoryInAppPurchases = "StoryInAppPurchases";
    // The app's bundle identifier, fixed at build time: the products' identifiers start with it.
    static constexpr const char* kBundleIdentifier = "org.kestrelvale.client";
    // Delays of the tries after a refused report, in seconds; then the next retry point.
    static constexpr double kRefusedRetryDelays[] = {30, 120, 600};

    struct Settings {
        std::string reportUrl;  // the store server's "transaction/process"
        foundation::WebSessionSettings session;
    };
    // The local player's nick at the moment of a purchase (UTF-8); empty while unknown.
    using NickSource = std::function<std::string()>;

    // No provider: payments are not possible (pending reports are still posted).
    InAppManager(std::shared_ptr<foundation::StoreProvider> provider, Settings settings, NickSource nick = {});
    ~InAppManager() override;

    // The app's manager; none until the store module installs one.
    static std::shared_ptr<InAppManager> shared();
    static void setShared(std::shared_ptr<InAppManager> manager);

    // The 20 product identifiers in the order they are asked for.
    static std::vector<std::string> productIdentifiers();

    // ---- UI thread ----
    std::weak_ptr<TransactionFinished> delegate;
    // The products the provider returned, cheapest first; empty until it answers.
    std::vector<foundation::StoreProduct> products;
    // Why the last products request failed; none while it has not (or was answered since).
    std::optional<std::string> productsFailure;
    // Posted (no object) when a products request is answered or fails.
    static constexpr const char* kProductsAnsweredNotification = "storeProductsAnswered";
    // Where payments are added and restored; null without a provider.
    foundation::StoreProvider* paymentQueue() const { return provider_.get(); }

    bool canMakePayments() const;
    void addTransactionObserver();
    void requestProducts();
    // Posts every pending record, all at once.
    void resendStoredPurchases();
    void updatedTransactions(const std::vector<foundation::StoreTransaction>& transactions) override;
    void handleUpdatedTransactions(const std::vector<foundation::StoreTransaction>& transactions);
    void handleFailedTransaction(const foundation::StoreTransaction& transaction);
    // Purchases that came while the player's nick was unknown are recorded now, when it is.
    void recordWaitingPurchases();
    static std::vector<foundation::StoreProduct> sortProductsByPrice(std::vector<foundation::StoreProduct> products);

    // ---- any thread ----
    std::vector<PurchaseJSONOutcoming> storedPurchases() const;
    // Queues the record (once) and posts the whole queue; false when the queue could not
    // be written (the record is then not queued).
    bool storePurchase(const PurchaseJSONOutcoming& record);
    void sendPurchase(const PurchaseJSONOutcoming& record);
    // The answer to a post; none for a transport failure.
    void handleSendResponse(const std::optional<foundation::WebResponse>& response, const PurchaseJSONOutcoming& sent);

    // Tests: blocks until the posts started so far have been answered.
    static void waitUntilIdle();

private:
    // Appends the record unless an equal one is queued, and writes the queue; under lock_.
    // False when the queue could not be written.
    bool queueLocked(const PurchaseJSONOutcoming& record);
    bool writeLocked(const std::vector<PurchaseJSONOutcoming>& queue);
    std::vector<PurchaseJSONOutcoming> readLocked() const;
    void scheduleRefusedRetry();
    // Any thread: the record is now delivered or stored; its transaction, if it waits in
    // unstored_, is finished on the UI thread.
    void settleUnstored(const PurchaseJSONOutcoming& record);

    std::shared_ptr<foundation::StoreProvider> provider_;
    Settings settings_;
    std::shared_ptr<foundation::WebStop> stop_;
    std::shared_ptr<const foundation::WebSession> session_;
    NickSource nick_;
    mutable std::mutex lock_;
    std::condition_variable postsDone_;
    std::size_t postsInFlight_ = 0;  // the destructor waits for them: their answers use the manager
    // Purchased transactions left unfinished with the provider until the nick is known.
    std::vector<foundation::StoreTransaction> waiting_;
    // UI thread: purchased transactions whose report could not be stored, left unfinished
    // until the report is delivered or stored.
    std::vector<std::pair<PurchaseJSONOutcoming, foundation::StoreTransaction>> unstored_;
    // UI thread: the delayed tries used in this run, and whether one is scheduled.
    std::size_t refusedRetries_ = 0;
    bool retryScheduled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
