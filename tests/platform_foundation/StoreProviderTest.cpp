/*
 * Drives the sandbox store provider, the web client's POST and the desktop browser hand-off,
 * mostly against a LocalWebApi server in this process. The fixture serves a products file, starts
 * the server and builds a provider on its address; a test then makes a request, waits until the
 * provider is idle and reads what callbacks or a RecordingObserver collected. Purchases live on
 * the server, so several providers on one server play successive starts of the app. The decoder
 * and browser address tests need no server.
 */
#include "platform/foundation/DesktopBrowser.h"
#include "platform/foundation/SandboxStoreProvider.h"
#include "platform/foundation/WebClient.h"

#include "tools/webapi/LocalWebApi.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using foundation::SandboxStoreProvider;
using foundation::StoreProduct;
using foundation::StoreTransaction;
using foundation::TransactionState;

namespace {

// The 300 KC pack stands before the 60 KC one, the reverse of the order the test asks in, and the
// third product is never asked for. This lets one request show both the order and the filtering.
constexpr const char* kSandboxProducts =
    R"({"products":[)"
    R"({"productIdentifier":"org.kestrelvale.client.300KC","localizedTitle":"Пакет 300 KC","localizedDescription":"300 KC","price":"349","priceLocale":"ru_RU","currencyCode":"RUB"},)"
    R"({"productIdentifier":"org.kestrelvale.client.60KC","localizedTitle":"Пакет 60 KC","localizedDescription":"60 KC","price":"75","priceLocale":"ru_RU","currencyCode":"RUB"},)"
    R"({"productIdentifier":"other.app.60KC","localizedTitle":"x","localizedDescription":"x","price":"1","priceLocale":"ru_RU","currencyCode":"RUB"}]})";

// What an observer was told, batch by batch (answers come on the provider's thread).
class RecordingObserver : public foundation::StoreObserver {
public:
    void updatedTransactions(const std::vector<StoreTransaction>& transactions) override
    {
        std::lock_guard lock(mutex);
        batches.push_back(transactions);
    }
    // Joins the batches into one list in order of arrival. It returns a copy, so a test can go
    // through the result without holding the lock.
    std::vector<StoreTransaction> all()
    {
        std::lock_guard lock(mutex);
        std::vector<StoreTransaction> out;
        for (const auto& b : batches)
            out.insert(out.end(), b.begin(), b.end());
        return out;
    }
    // Guards batches, which the provider's thread writes while the test thread may read.
    std::mutex mutex;
    std::vector<std::vector<StoreTransaction>> batches;
};

class SandboxProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at once apart, and the removal clears what
        // an earlier run with the same id left.
        dir_ = fs::path(::testing::TempDir()) / ("sandbox-provider-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        // Written under sandbox because makeProvider appends that folder to the server's base
        // address.
        testfiles::WriteFile(dir_ / "served/sandbox/products.json", kSandboxProducts);
        api_ = std::make_unique<LocalWebApi>((dir_ / "served").string());
        ASSERT_TRUE(api_->start());
        provider_ = makeProvider();
    }
    void TearDown() override
    {
        // The provider goes first, while the server it talks to still exists; the served folder
        // goes last.
        provider_.reset();
        api_.reset();
        fs::remove_all(dir_);
    }
    // Each call gives a provider with no memory of earlier ones on the same server. The server
    // must be started first, since its address is read here.
    std::unique_ptr<SandboxStoreProvider> makeProvider()
    {
        foundation::WebSessionSettings session;
        session.connectTimeoutSeconds = 2;
        session.timeoutSeconds = 10;
        // The function runs on the spot, in whichever thread hands it over, so no event loop is
        // needed for callbacks to arrive.
        return std::make_unique<SandboxStoreProvider>(session, api_->baseUrl() + "sandbox/",
                                                      [](std::function<void()> fn) { fn(); });
    }
    // Only the identifier is filled in, which is all these tests give for a payment.
    StoreProduct product(const std::string& id)
    {
        StoreProduct p;
        p.productIdentifier = id;
        return p;
    }

    fs::path dir_;
    std::unique_ptr<LocalWebApi> api_;
    std::unique_ptr<SandboxStoreProvider> provider_;
};

TEST_F(SandboxProviderTest, ProductsAreOnlyThoseAskedForInTheProvidersOrder)
{
    // The callbacks write to these locals by reference, so waitUntilIdle has to come before they
    // are read or go out of scope.
    std::vector<StoreProduct> got;
    bool answered = false;
    provider_->requestProducts({"org.kestrelvale.client.60KC", "org.kestrelvale.client.300KC", "missing.KC"},
                               [&](std::vector<StoreProduct> products) {
                                   got = std::move(products);
                                   answered = true;
                               },
                               [](std::string why) { ADD_FAILURE() << "failed: " << why; });
    provider_->waitUntilIdle();
    ASSERT_TRUE(answered);
    // Three identifiers were asked for and two exist; the missing one is left out and does not
    // fail the request.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].productIdentifier, "org.kestrelvale.client.300KC");
    EXPECT_EQ(got[0].price, "349");
    // The price is kept as the text the server sent and also as a number.
    EXPECT_DOUBLE_EQ(got[0].priceValue, 349);
    EXPECT_EQ(got[1].localizedTitle, "Пакет 60 KC");

    // A products file the provider cannot read answers no products, and says why.
    api_->answerWithStatus("sandbox/products.json", 500);
    // Cleared because the first request left it true, which would hide whether the second one
    // answered.
    answered = false;
    std::string why;
    provider_->requestProducts({"org.kestrelvale.client.60KC"}, [&](std::vector<StoreProduct>) { answered = true; },
                               [&](std::string w) { why = std::move(w); });
    provider_->waitUntilIdle();
    EXPECT_FALSE(answered);
    EXPECT_EQ(why, "status 500");
}

// A purchase stays the provider's until finished: a new observer (the next start) gets it
// again, and after the finish nobody does.
TEST_F(SandboxProviderTest, APurchaseIsDeliveredAgainUntilItIsFinished)
{
    RecordingObserver first;
    provider_->addObserver(&first);
    provider_->addPayment(product("org.kestrelvale.client.60KC"));
    provider_->waitUntilIdle();
    const std::vector<StoreTransaction> seen = first.all();
    // One payment gives two transactions: Purchasing when it begins, then Purchased with an
    // identifier.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].state, TransactionState::Purchasing);
    EXPECT_EQ(seen[1].state, TransactionState::Purchased);
    ASSERT_TRUE(seen[1].transactionIdentifier);
    EXPECT_EQ(seen[1].productIdentifier, "org.kestrelvale.client.60KC");

    // The first provider never finished the purchase, so this second one must learn of it from the
    // server.
    auto nextStart = makeProvider();
    RecordingObserver again;
    nextStart->addObserver(&again);
    nextStart->waitUntilIdle();
    // Only the Purchased transaction comes again, not the Purchasing one that preceded it, so the
    // count is one and not two.
    ASSERT_EQ(again.all().size(), 1u);
    EXPECT_EQ(again.all()[0].transactionIdentifier, seen[1].transactionIdentifier);

    nextStart->finishTransaction(again.all()[0]);
    // The finish must have reached the server before the third provider asks, or the purchase
    // could be delivered once more.
    nextStart->waitUntilIdle();
    RecordingObserver later;
    auto third = makeProvider();
    third->addObserver(&later);
    third->waitUntilIdle();
    EXPECT_TRUE(later.all().empty());
    // Finished purchases do not come by themselves, but an explicit restore still brings them, in
    // the state Restored.
    third->restoreCompletedTransactions();
    third->waitUntilIdle();
    ASSERT_EQ(later.all().size(), 1u);
    EXPECT_EQ(later.all()[0].state, TransactionState::Restored);
}

TEST_F(SandboxProviderTest, RefusedAndUnansweredPaymentsEndAsFailures)
{
    RecordingObserver observer;
    provider_->addObserver(&observer);
    api_->setPaymentOutcome(LocalWebApi::PaymentOutcome::Cancelled);
    provider_->addPayment(product("org.kestrelvale.client.60KC"));
    // Waiting after each payment keeps the three outcomes apart and in order, which the indexes
    // into ends rely on.
    provider_->waitUntilIdle();
    api_->setPaymentOutcome(LocalWebApi::PaymentOutcome::Failed);
    provider_->addPayment(product("org.kestrelvale.client.60KC"));
    provider_->waitUntilIdle();
    api_->answerWithStatus("sandbox/payments", 502);
    provider_->addPayment(product("org.kestrelvale.client.60KC"));
    provider_->waitUntilIdle();
    std::vector<StoreTransaction> ends;
    // Purchasing only announces a payment, so it is skipped and what remains is one final state
    // for each of the three payments.
    for (const StoreTransaction& t : observer.all())
        if (t.state != TransactionState::Purchasing)
            ends.push_back(t);
    ASSERT_EQ(ends.size(), 3u);
    for (const StoreTransaction& t : ends) {
        EXPECT_EQ(t.state, TransactionState::Failed);
        EXPECT_FALSE(t.transactionIdentifier);
    }
    // The error code tells the three failures apart: the cancel code for a payment called off, 0
    // for one the sandbox refused, and -1 when the server answered 502 and gave no outcome.
    EXPECT_EQ(ends[0].errorCode, foundation::kPaymentCancelledCode);
    EXPECT_EQ(ends[1].errorCode, 0);
    EXPECT_EQ(ends[2].errorCode, -1) << "no answer is no purchase the app knows of";
}

// Everything the sandbox answers is checked: one fault refuses the whole answer.
TEST(SandboxProviderAnswers, MalformedAnswersAreRefusedWhole)
{
    // The faults in order: an array at the top, products that is not an array, a price with an
    // exponent, an empty identifier, a control character in a title, and a price given as a number
    // instead of text.
    const char* badProducts[] = {
        "[]",
        R"({"products":{}})",
        R"({"products":[{"productIdentifier":"a","localizedTitle":"t","localizedDescription":"d","price":"1e3","priceLocale":"ru_RU","currencyCode":"RUB"}]})",
        R"({"products":[{"productIdentifier":"","localizedTitle":"t","localizedDescription":"d","price":"1","priceLocale":"ru_RU","currencyCode":"RUB"}]})",
        R"({"products":[{"productIdentifier":"a","localizedTitle":"t\u0007","localizedDescription":"d","price":"1","priceLocale":"ru_RU","currencyCode":"RUB"}]})",
        R"({"products":[{"productIdentifier":"a","localizedTitle":"t","localizedDescription":"d","price":1,"priceLocale":"ru_RU","currencyCode":"RUB"}]})",
    };
    for (const char* body : badProducts) {
        std::string error;
        EXPECT_FALSE(SandboxStoreProvider::DecodeProducts(body, &error)) << body;
        EXPECT_FALSE(error.empty()) << body;
    }
    // The faults in order: a state out of range, no product identifier, an error code given as
    // text, and a transaction identifier given as a number.
    const char* badTransactions[] = {
        R"({"transactions":[{"state":7,"productIdentifier":"a"}]})",
        R"({"transactions":[{"state":1}]})",
        R"({"transactions":[{"state":2,"productIdentifier":"a","errorCode":"2"}]})",
        R"({"transactions":[{"state":1,"productIdentifier":"a","transactionIdentifier":5}]})",
    };
    for (const char* body : badTransactions)
        EXPECT_FALSE(SandboxStoreProvider::DecodeTransactions(body, "transactions", nullptr)) << body;
    std::string many = R"({"transactions":[)";
    // The bound is inclusive, so the list holds kMaxTransactions + 1 entries, one too many. The
    // comma is left out before entry 0 only, which keeps the JSON well formed.
    for (std::size_t i = 0; i <= SandboxStoreProvider::kMaxTransactions; ++i)
        many += std::string(i ? "," : "") + R"({"state":0,"productIdentifier":"a"})";
    EXPECT_FALSE(SandboxStoreProvider::DecodeTransactions(many + "]}", "transactions", nullptr));
    // The unknown key extra does not spoil the answer, so a server may add fields.
    const auto good = SandboxStoreProvider::DecodeTransactions(
        R"({"transactions":[{"state":1,"productIdentifier":"a","transactionIdentifier":"77","extra":true}]})",
        "transactions", nullptr);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->at(0).transactionIdentifier, "77");
}

// The web client's POST carries the body and its type; the peer received exactly that.
TEST(WebSessionPost, SendsTheBodyWithItsContentType)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("web-post-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    LocalWebApi api(dir.string());
    ASSERT_TRUE(api.start());
    foundation::WebSession session({});
    const std::string body = R"({"nick":"Иван","server_id":1,"appstore_id":"1"})";
    const foundation::WebResponse r = session.post(api.baseUrl() + "transaction/process", body, "application/json");
    EXPECT_TRUE(r.ok()) << r.errorText;
    // Exactly one request: the POST must not be sent twice.
    ASSERT_EQ(api.requests().size(), 1u);
    EXPECT_EQ(api.requests()[0].method, "POST");
    EXPECT_EQ(api.requests()[0].body, body);
    api.stop();
    fs::remove_all(dir);
}

TEST(DesktopBrowser, OnlyWebAddressesWithoutSpacesOrControlsAreHandedOn)
{
    std::vector<std::string> opened;
    // The recorder stands in for the real opener, so no browser starts. It refers to the local
    // vector and therefore has to be taken out again before the test returns.
    foundation::SetDesktopBrowserOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // Percent escapes, queries and a port are accepted. Other schemes, text that looks like a
    // command line option, spaces, line breaks and raw bytes outside ASCII are refused.
    const std::pair<const char*, bool> cases[] = {
        {"https://pay.example.org/donate_v2/pay_choice.php?is_mobile=true&mail=a%40b.ru", true},
        {"http://127.0.0.1:47802/donate_v2/pay_choice.php?is_mobile=true", true},
        {"file:///etc/passwd", false},
        {"--help", false},
        {"https://a.org/x y", false},
        {"https://a.org/\n;rm", false},
        {"https://a.org/\xD0\x90", false},
    };
    for (const auto& [url, openable] : cases) {
        EXPECT_EQ(foundation::IsOpenableWebAddress(url), openable) << url;
        EXPECT_EQ(foundation::OpenInDesktopBrowser(url), openable) << url;
    }
    foundation::SetDesktopBrowserOpener({});
    // Seven addresses were tried and two are openable, so the refused ones never reached the
    // opener.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], cases[0].first) << "handed on as it is, one argument";
}

}  // namespace
