// The sandbox payment provider (see SandboxStoreProvider.h).
//  1. answers: products and transactions, checked and bounded
//  2. the request thread
//  3. the provider's calls

#include "platform/foundation/SandboxStoreProvider.h"

#include <atomic>
#include <cmath>
#include <nlohmann/json.hpp>

namespace foundation {

using json = nlohmann::json;

// Shared between the provider and the callbacks it has handed to `deliver`, so a callback that
// runs after the provider is gone still finds a valid object and sees `alive` as false. The mutex
// guards only `observers`; `deliver` and `log` are set once, before the worker starts.
struct SandboxStoreProvider::State {
    Deliver deliver;
    std::function<void(const std::string&)> log;
    std::mutex mutex;
    std::vector<StoreObserver*> observers;
    std::atomic<bool> alive{true};

    void say(const std::string& line) const
    {
        if (log)
            log("[Store] " + line);
    }
    // Runs `fn` through deliver, only while the provider lives.
    void hand(std::shared_ptr<State> self, std::function<void()> fn) const
    {
        // Without a `deliver` function the callback is dropped, not run in place. Otherwise
        // `alive` is read when the callback runs, not when it is handed over.
        if (!deliver)
            return;
        deliver([self = std::move(self), fn = std::move(fn)] {
            if (self->alive)
                fn();
        });
    }
};

// ---- 1. answers ----------------------------------------------------------------------

namespace {

// The bound counts bytes, not characters. Line breaks, tabs and other ASCII control characters are
// refused, while bytes from 0x80 up pass, so non-ASCII text is allowed.
bool IsCleanText(const std::string& s, std::size_t bound)
{
    if (s.size() > bound)
        return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// "149", "74.99": at most nine whole digits and four decimals.
bool IsPriceText(const std::string& s)
{
    // "74.99" splits into "74" and "99". Both "5." and ".5" are refused for their empty half, and
    // "1.2.3" leaves "2.3" as its fraction, whose point then fails the digit check.
    const std::size_t point = s.find('.');
    const std::string whole = s.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : s.substr(point + 1);
    if (whole.empty() || whole.size() > 9 || (point != std::string::npos && (fraction.empty() || fraction.size() > 4)))
        return false;
    for (char c : whole + fraction)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A missing key and a null are treated alike: an error when required, otherwise success with `out`
// left untouched. A value that is present but not text, or too long, fails even for an optional
// field.
bool TextField(const json& o, const char* key, std::string& out, std::size_t bound, bool required, std::string* error)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) {
        if (required && error)
            *error = std::string("\"") + key + "\" is missing";
        return !required;
    }
    if (!it->is_string() || !IsCleanText(it->get<std::string>(), bound)) {
        if (error)
            *error = std::string("\"") + key + "\" is not a short line of text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

std::optional<json> ParseObject(const std::string& body, std::string* error)
{
    // With exceptions turned off, malformed input gives a discarded value, which is not an object
    // and so fails the next check.
    json j = json::parse(body, nullptr, false);
    if (!j.is_object()) {
        if (error)
            *error = "not a JSON object";
        return std::nullopt;
    }
    return j;
}

// Why an answer was not taken: the transport's reason, the status, or the decoder's.
std::string Refusal(const WebResponse& r, const std::string& decodeError)
{
    if (r.ok())
        return decodeError;
    return r.errorText.empty() ? "status " + std::to_string(r.status) : r.errorText;
}

}  // namespace

// All or nothing: one bad product refuses the whole answer. `error` may be null; when given, it
// should come in empty, because the fallback message below is written only if no field check has
// left a reason.
std::optional<std::vector<StoreProduct>> SandboxStoreProvider::DecodeProducts(const std::string& body,
                                                                              std::string* error)
{
    const auto j = ParseObject(body, error);
    if (!j)
        return std::nullopt;
    const auto list = j->find("products");
    if (list == j->end() || !list->is_array() || list->size() > kMaxProducts) {
        if (error)
            *error = "\"products\" is not a list of at most " + std::to_string(kMaxProducts);
        return std::nullopt;
    }
    std::vector<StoreProduct> out;
    for (const json& p : *list) {
        StoreProduct product;
        if (!p.is_object() ||
            !TextField(p, "productIdentifier", product.productIdentifier, kMaxIdentifierBytes, true, error) ||
            !TextField(p, "localizedTitle", product.localizedTitle, kMaxTextBytes, true, error) ||
            !TextField(p, "localizedDescription", product.localizedDescription, kMaxTextBytes, true, error) ||
            !TextField(p, "price", product.price, 16, true, error) ||
            !TextField(p, "priceLocale", product.priceLocale, 32, true, error) ||
            !TextField(p, "currencyCode", product.currencyCode, 8, true, error)) {
            if (error && error->empty())
                *error = "a product is not an object";
            return std::nullopt;
        }
        // The field check accepts an empty string as present, so an empty identifier has to be
        // caught here.
        if (product.productIdentifier.empty() || !IsPriceText(product.price)) {
            if (error)
                *error = "product \"" + product.productIdentifier + "\" has no identifier or a bad price";
            return std::nullopt;
        }
        product.priceValue = std::strtod(product.price.c_str(), nullptr);
        out.push_back(std::move(product));
    }
    return out;
}

std::optional<std::vector<StoreTransaction>> SandboxStoreProvider::DecodeTransactions(const std::string& body,
                                                                                      const char* key,
                                                                                      std::string* error)
{
    const auto j = ParseObject(body, error);
    if (!j)
        return std::nullopt;
    const auto list = j->find(key);
    if (list == j->end() || !list->is_array() || list->size() > kMaxTransactions) {
        if (error)
            *error = std::string("\"") + key + "\" is not a list of at most " + std::to_string(kMaxTransactions);
        return std::nullopt;
    }
    std::vector<StoreTransaction> out;
    for (const json& t : *list) {
        StoreTransaction tr;
        const auto state = t.is_object() ? t.find("state") : t.end();
        // The range is checked on the 64-bit number before the cast below, so the enum receives
        // only 0 to 4. The type test comes first because reading a non-number with get would
        // throw.
        if (!t.is_object() || state == t.end() || !state->is_number_integer() || state->get<int64_t>() < 0 ||
            state->get<int64_t>() > 4) {
            if (error)
                *error = "a transaction has no state of 0 to 4";
            return std::nullopt;
        }
        tr.state = static_cast<TransactionState>(state->get<int64_t>());
        std::string id;
        if (!TextField(t, "productIdentifier", tr.productIdentifier, kMaxIdentifierBytes, true, error) ||
            !TextField(t, "transactionIdentifier", id, kMaxIdentifierBytes, false, error) ||
            !TextField(t, "errorDescription", tr.errorDescription, kMaxTextBytes, false, error))
            return std::nullopt;
        // An empty identifier counts as none. finishTransaction relies on this and sends nothing
        // for a transaction without one.
        if (!id.empty())
            tr.transactionIdentifier = id;
        if (const auto code = t.find("errorCode"); code != t.end() && !code->is_null()) {
            if (!code->is_number_integer()) {
                if (error)
                    *error = "\"errorCode\" is not a whole number";
                return std::nullopt;
            }
            tr.errorCode = code->get<int64_t>();
        }
        out.push_back(std::move(tr));
    }
    return out;
}

// ---- 2. the request thread -------------------------------------------------------------

SandboxStoreProvider::SandboxStoreProvider(WebSessionSettings session, std::string baseUrl, Deliver deliver,
                                           std::function<void(const std::string&)> log)
    : session_(std::move(session)), base_(std::move(baseUrl)), state_(std::make_shared<State>())
{
    // The callbacks are stored before the thread starts, so the worker can read them without a
    // lock.
    state_->deliver = std::move(deliver);
    state_->log = std::move(log);
    WebClientGlobalInit();
    worker_ = std::thread([this] { work(); });
}

SandboxStoreProvider::~SandboxStoreProvider()
{
    // Cleared first, so callbacks that are already handed over but not yet run do nothing. Jobs
    // still queued are then discarded unsent, and the join at the end keeps the members alive
    // until the worker has stopped using them.
    state_->alive = false;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the worker cannot miss it between testing its wait condition
        // and going to sleep.
        stopping_ = true;
        jobs_.clear();
    }
    // A request in flight ends now rather than at its time limit.
    stop_.stop();
    wake_.notify_all();
    worker_.join();
}

// Jobs run one at a time on the single worker, in the order posted, so the caller does not wait
// for the network.
void SandboxStoreProvider::post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void SandboxStoreProvider::work()
{
    WebStop::ThreadScope scope(stop_);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Tested before the queue, so a stop wins over work that is still waiting.
        if (stopping_)
            return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set before the lock is released: the queue may already be empty while its last job runs,
        // and waitUntilIdle must not take that for idle.
        busy_ = true;
        // The job runs unlocked, so other threads can post during a slow request and a job may
        // post another without deadlocking.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

// Idle means the requests have run. Callbacks they passed to `deliver` may still be waiting to
// run.
void SandboxStoreProvider::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || (jobs_.empty() && !busy_); });
}

// A null `only` addresses all observers registered when the callback runs; otherwise just that
// one, if it is in the list. An empty list of transactions causes no call at all.
void SandboxStoreProvider::deliverTransactions(std::vector<StoreTransaction> transactions, StoreObserver* only)
{
    if (transactions.empty())
        return;
    // The raw state pointer stays valid because the wrapper made by `hand` owns a shared reference
    // for as long as the callback exists.
    state_->hand(state_, [state = state_.get(), transactions = std::move(transactions), only] {
        std::vector<StoreObserver*> observers;
        {
            std::lock_guard lock(state->mutex);
            // Observers are called on a copy with the lock released, so one that calls addObserver
            // from its callback does not deadlock.
            observers = state->observers;
        }
        for (StoreObserver* o : observers)
            if (!only || o == only)
                o->updatedTransactions(transactions);
    });
}

// ---- 3. the provider's calls ------------------------------------------------------------

void SandboxStoreProvider::addObserver(StoreObserver* observer)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->observers.push_back(observer);
    }
    // The observer is registered before the request is queued, so it is in the list when the
    // answer arrives. The answer goes to this observer alone; earlier ones asked for theirs when
    // they were added.
    post([this, observer] {
        const WebResponse r = session_.get(base_ + "unfinished");
        std::string error;
        const auto transactions = r.ok() ? DecodeTransactions(r.body, "transactions", &error) : std::nullopt;
        if (!transactions) {
            state_->say("unfinished transactions not read: " + Refusal(r, error));
            return;
        }
        deliverTransactions(*transactions, observer);
    });
}

void SandboxStoreProvider::requestProducts(const std::vector<std::string>& identifiers, ProductsAnswer answer,
                                           ProductsFailed failed)
{
    // The identifiers are captured by value because the job runs after the caller has returned.
    post([this, identifiers, answer = std::move(answer), failed = std::move(failed)] {
        const WebResponse r = session_.get(base_ + "products.json");
        std::string error;
        auto products = r.ok() ? DecodeProducts(r.body, &error) : std::nullopt;
        if (!products) {
            const std::string why = Refusal(r, error);
            state_->say("products not read: " + why);
            if (failed)
                state_->hand(state_, [failed, why] { failed(why); });
            return;
        }
        // Identifiers the app did not ask for are as unknown as invalid ones: left out.
        std::vector<StoreProduct> known;
        // The result keeps the answer's order, not the order asked for: asking for b, a, b and
        // receiving a, b, c gives a, b. The break keeps a repeated identifier from adding a
        // product twice and from reading one already moved away.
        for (StoreProduct& p : *products)
            for (const std::string& id : identifiers)
                if (p.productIdentifier == id) {
                    known.push_back(std::move(p));
                    break;
                }
        if (answer)
            state_->hand(state_, [answer, known = std::move(known)]() mutable { answer(std::move(known)); });
    });
}

void SandboxStoreProvider::addPayment(const StoreProduct& product)
{
    // Observers are told of the purchase before the request is queued, so this notice is handed
    // over ahead of the outcome. Its state is left at the type's default.
    StoreTransaction purchasing;
    purchasing.productIdentifier = product.productIdentifier;
    deliverTransactions({purchasing});
    post([this, id = product.productIdentifier] {
        const WebResponse r = session_.post(base_ + "payments", json{{"productIdentifier", id}}.dump(), "application/json");
        std::string error;
        auto transactions = r.ok() ? DecodeTransactions(r.body, "transactions", &error) : std::nullopt;
        // Only an answer with exactly one transaction, for the product being bought, is accepted.
        // When it decoded well but fails this test, `error` is empty and the log line uses the
        // fixed wording instead.
        if (!transactions || transactions->size() != 1 || (*transactions)[0].productIdentifier != id) {
            // The outcome is unknown here: a purchase that did happen stays with the
            // sandbox unfinished and is delivered again at the next start.
            state_->say("payment not answered: " +
                        Refusal(r, error.empty() ? "not one transaction of the product" : error));
            StoreTransaction failed;
            // No transactionIdentifier is set on this local failure, so passing it to
            // finishTransaction sends nothing to the sandbox.
            failed.state = TransactionState::Failed;
            failed.productIdentifier = id;
            failed.errorCode = -1;
            failed.errorDescription = "Платёжный сервис не ответил";
            transactions = std::vector<StoreTransaction>{failed};
        }
        deliverTransactions(std::move(*transactions));
    });
}

void SandboxStoreProvider::finishTransaction(const StoreTransaction& transaction)
{
    if (!transaction.transactionIdentifier)
        return;
    post([this, id = *transaction.transactionIdentifier] {
        const WebResponse r =
            session_.post(base_ + "finish", json{{"transactionIdentifier", id}}.dump(), "application/json");
        // A failure is only logged; the call is not repeated here and the observers are not told.
        if (!r.ok())
            state_->say("finish not answered: " + Refusal(r, ""));
    });
}

void SandboxStoreProvider::restoreCompletedTransactions()
{
    // Restored transactions go to all observers through the same updatedTransactions call as
    // purchases. A failed request is logged without notifying them.
    post([this] {
        const WebResponse r = session_.get(base_ + "restore");
        std::string error;
        const auto transactions = r.ok() ? DecodeTransactions(r.body, "transactions", &error) : std::nullopt;
        if (!transactions) {
            state_->say("restore not read: " + Refusal(r, error));
            return;
        }
        deliverTransactions(*transactions);
    });
}

}  // namespace foundation
