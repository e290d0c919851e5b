#pragma once
// The payment provider: where the app's in-app purchases are paid. The phone's app store
// is not on this machine; the store module talks to this interface only, and a back end
// is picked at start-up: the sandbox provider of the local web API (SandboxStoreProvider)
// or none (payments not possible). docs/store-purchases.md.
//
// Shaped like the platform's payment queue: products are asked for by identifier; a
// payment for a product ends in transactions that the observer receives; a purchased
// transaction stays with the provider, and is delivered again to every newly added
// observer, until the app finishes it. So a purchase the app had no time to record is
// not lost when the app ends.
//
// Threads: calls from the UI thread; they never wait for the provider. Answers (products,
// transactions) are handed to the `deliver` function the back end was made with (the app
// gives the main queue), in the order they came.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

struct StoreProduct {
    std::string productIdentifier;
    std::string localizedTitle;
    std::string localizedDescription;
    std::string price;         // decimal text as the provider gives it: "149", "74.99"
    double priceValue = 0;     // the same as a number
    std::string priceLocale;   // "ru_RU"
    std::string currencyCode;  // "RUB"
    bool operator==(const StoreProduct&) const = default;
};

enum class TransactionState { Purchasing = 0, Purchased = 1, Failed = 2, Restored = 3, Deferred = 4 };

struct StoreTransaction {
    TransactionState state = TransactionState::Purchasing;
    std::optional<std::string> transactionIdentifier;
    std::string productIdentifier;
    std::optional<int64_t> errorCode;  // failed ones; 2 is a payment the player cancelled
    std::string errorDescription;
    bool operator==(const StoreTransaction&) const = default;
};

// The platform's error code of a payment that the player cancelled.
constexpr int64_t kPaymentCancelledCode = 2;

class StoreObserver {
public:
    virtual ~StoreObserver() = default;
    virtual void updatedTransactions(const std::vector<StoreTransaction>& transactions) = 0;
};

class StoreProvider {
public:
    using Deliver = std::function<void(std::function<void()>)>;
    using ProductsAnswer = std::function<void(std::vector<StoreProduct> products)>;
    // Why a products request failed (the provider not reached, an answer not read).
    using ProductsFailed = std::function<void(std::string why)>;

    virtual ~StoreProvider() = default;
    // Whether payments may be made (false when the provider cannot be reached by design).
    virtual bool canMakePayments() const = 0;
    // The observer must outlive the provider. Adding one asks for the purchased
    // transactions not yet finished and delivers them to it.
    virtual void addObserver(StoreObserver* observer) = 0;
    // The products the provider knows among `identifiers`, in its order; the others are
    // left out. A failed request answers `failed` instead, with why.
    virtual void requestProducts(const std::vector<std::string>& identifiers, ProductsAnswer answer,
                                 ProductsFailed failed) = 0;
    // Starts a payment: the observers get the purchasing state at once and the outcome later.
    virtual void addPayment(const StoreProduct& product) = 0;
    // The app is done with the transaction: a purchased one is not delivered again.
    virtual void finishTransaction(const StoreTransaction& transaction) = 0;
    // The purchases finished earlier come again in the restored state.
    virtual void restoreCompletedTransactions() = 0;
};

}  // namespace foundation
