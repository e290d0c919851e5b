#pragma once
// The sandbox payment provider: the StoreProvider back end that pays at the local web
// API's sandbox (tools/webapi, docs/local-web-api.md) over HTTP. The sandbox decides each
// payment's outcome (a test or the run command chooses it) and keeps the purchased
// transactions until the app finishes them, as the phone's store does.
//
// Requests run one after another on a thread of the provider's own, so their answers come
// in the order the calls were made; the provider's end cancels the one in flight and
// joins the thread. Everything the sandbox answers is checked and
// bounded; a malformed answer is one log line and is treated as no answer.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/StoreProvider.h"
#include "platform/foundation/WebClient.h"

namespace foundation {

class SandboxStoreProvider : public StoreProvider {
public:
    // Bounds on what the sandbox may answer.
    static constexpr std::size_t kMaxProducts = 100;
    static constexpr std::size_t kMaxTransactions = 100;
    static constexpr std::size_t kMaxIdentifierBytes = 256;
    static constexpr std::size_t kMaxTextBytes = 1024;

    // `baseUrl` ends in '/': products.json, payments, finish, unfinished and restore lie
    // under it. `log` receives one line per refused answer (any thread).
    SandboxStoreProvider(WebSessionSettings session, std::string baseUrl, Deliver deliver,
                         std::function<void(const std::string&)> log = {});
    ~SandboxStoreProvider() override;

    bool canMakePayments() const override { return true; }
    void addObserver(StoreObserver* observer) override;
    void requestProducts(const std::vector<std::string>& identifiers, ProductsAnswer answer,
                         ProductsFailed failed) override;
    void addPayment(const StoreProduct& product) override;
    void finishTransaction(const StoreTransaction& transaction) override;
    void restoreCompletedTransactions() override;

    // Tests: blocks until every request made so far has been answered and handed to deliver.
    void waitUntilIdle();

    // The decoders, for tests: none (and the reason) for a malformed answer.
    static std::optional<std::vector<StoreProduct>> DecodeProducts(const std::string& body, std::string* error);
    static std::optional<std::vector<StoreTransaction>> DecodeTransactions(const std::string& body, const char* key,
                                                                           std::string* error);

    struct State;

private:
    void post(std::function<void()> job);
    void deliverTransactions(std::vector<StoreTransaction> transactions, StoreObserver* only = nullptr);
    void work();

    WebSession session_;
    std::string base_;
    std::shared_ptr<State> state_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false, stopping_ = false;
    WebStop stop_;
    std::thread worker_;
};

}  // namespace foundation
