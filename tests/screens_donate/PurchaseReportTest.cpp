// The purchase manager against the local web API: the sandbox pays, the store server
// receives the reports; what the store server received is what is checked.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/screens_donate/DonateFixture.h"
#include "tools/uiharness/UiHarness.h"

// Drives InAppManager through payments, refusals, restarts and a kill, then compares its stored
// queue with the reports that reached the local web API. A ManagerRun stands for one run of the
// app; building another over the same StoreServices acts as a restart, because the stored queue
// and the sandbox's transactions outlive the manager. Work passes between the provider, the
// manager's background work and the main queue, so a test settles before it checks. The kill test
// starts this binary again as a child process, and the last test swaps in a provider that looks at
// the queue the moment a purchase is finished.
extern char** environ;

using donatefixture::StoreServices;
using foundation::StoreProduct;
using foundation::StoreTransaction;
using foundation::TransactionState;
using donatefixture::Parsed;
using nlohmann::json;

namespace {

constexpr const char* k60 = "org.kestrelvale.client.60KC";

class CountingDelegate : public TransactionFinished {
public:
    void transactionFinished() override { ++calls; }
    int calls = 0;
};

// The manager as the app starts it: observer, products, then the pending reports.
struct ManagerRun {
    // Held by reference, so the services must outlive the run. Two runs in one test share them,
    // which is what makes the second one a restart.
    StoreServices& services;
    std::shared_ptr<foundation::SandboxStoreProvider> provider;
    std::shared_ptr<InAppManager> manager;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();

    explicit ManagerRun(StoreServices& s) : services(s)
    {
        provider = services.provider();
        manager = services.manager(provider);
        // The observer goes in before anything is requested, so a purchase the provider still
        // holds from an earlier run has a receiver from the start.
        manager->addTransactionObserver();
        manager->requestProducts();
        manager->resendStoredPurchases();
        // buy() looks its product up in manager->products, so the product answer must have arrived
        // before a test can pay.
        settle();
    }
    // Settling first lets work under way end while both objects still exist; the manager then goes
    // before the provider it was built with.
    ~ManagerRun()
    {
        settle();
        manager.reset();
        provider.reset();
    }
    void settle()
    {
        // One pass is not enough, because work in one place can start work in another: a payment
        // from the provider leads to a post, and the answer to that post can lead back to the
        // provider to finish the transaction. The bound is fixed, so a longer chain of steps would
        // need more rounds.
        for (int round = 0; round < 3; ++round) {
            provider->waitUntilIdle();
            InAppManager::waitUntilIdle();
            ui::MainQueue::runDue();
        }
    }
    void buy(const std::string& id)
    {
        // Set here and not in the constructor, so a run that only resends stored reports has no
        // delegate and its count stays at 0.
        manager->delegate = delegate;
        const auto it = std::find_if(manager->products.begin(), manager->products.end(),
                                     [&](const StoreProduct& p) { return p.productIdentifier == id; });
        // A fatal failure inside a helper leaves only the helper: buy() returns without paying,
        // and the calling test goes on with no purchase made.
        ASSERT_NE(it, manager->products.end()) << id;
        manager->paymentQueue()->addPayment(*it);
        settle();
    }
};

json Report(const std::string& transaction)
{
    // Compared as parsed JSON, so key order does not matter but types do: server_id has to be the
    // number 1, and the text "1" would not match.
    return json{{"nick", donatefixture::kNick}, {"server_id", 1}, {"appstore_id", transaction}};
}

class PurchaseReport : public ::testing::Test {
protected:
    uiharness::UiHarness h;  // a fresh user defaults file and main queue
    // Declared after h, so it is built once the fresh defaults and main queue exist and is
    // destroyed before they are.
    StoreServices services{"purchase-report"};
};

TEST_F(PurchaseReport, APaidPackIsReportedOnceAndLeavesTheQueueOnSuccess)
{
    ManagerRun run(services);
    EXPECT_TRUE(services.reports().empty()) << "an empty queue at start sends nothing";
    run.buy(k60);
    const auto paid = services.api->sandboxTransactions();
    ASSERT_EQ(paid.size(), 1u);
    ASSERT_FALSE(paid[0].transactionIdentifier.empty());
    EXPECT_EQ(Parsed(services.reports()), std::vector<json>{Report(paid[0].transactionIdentifier)});
    // The search covers the whole report, so it proves compactness only while no value in it, such
    // as the nick, contains a space.
    EXPECT_EQ(services.reports()[0].find(' '), std::string::npos) << "compact JSON";
    EXPECT_TRUE(run.manager->storedPurchases().empty());
    EXPECT_TRUE(services.api->sandboxTransactions()[0].finished);
    EXPECT_EQ(run.delegate->calls, 1);
}

TEST_F(PurchaseReport, ARefusedReportStaysQueuedAndIsSentAgainAfterARestart)
{
    // Set before the run starts, so the very first report is refused; the refusal lasts until
    // clearControls().
    services.api->answerWithStatus("transaction/process", 500);
    std::string id;
    {
        // The end of this block destroys the manager. The id is kept outside it, because the next
        // run is checked against the same transaction.
        ManagerRun run(services);
        run.buy(k60);
        id = services.api->sandboxTransactions().at(0).transactionIdentifier;
        EXPECT_EQ(Parsed(services.reports()), std::vector<json>{Report(id)});
        EXPECT_EQ(run.manager->storedPurchases(), (std::vector<PurchaseJSONOutcoming>{{donatefixture::kNick, 1, id}}));
        // A delayed try while the server still refuses: still queued.
        h.advance(InAppManager::kRefusedRetryDelays[0] + 1);
        // Advancing the clock past the first delay makes the retry due, and settling carries it
        // out. That gives 1 + 1 = 2 reports for a record that is still stored once.
        run.settle();
        EXPECT_EQ(services.reports().size(), 2u);
        EXPECT_EQ(run.manager->storedPurchases().size(), 1u);
    }
    services.api->clearControls();
    ManagerRun next(services);  // the next start
    // The list still holds the refused tries from the first run, so the last entry is the one that
    // belongs to this start.
    EXPECT_EQ(Parsed(services.reports()).back(), Report(id));
    EXPECT_TRUE(next.manager->storedPurchases().empty());
    // Only a success answer took it out: nothing more is sent at the start after.
    const std::size_t sent = services.reports().size();
    ManagerRun third(services);
    EXPECT_EQ(services.reports().size(), sent);
}

TEST_F(PurchaseReport, ASuccessRemovesOnlyTheRecordItAnswers)
{
    ManagerRun run(services);
    // Nick and server are the same, so the transaction id alone tells the two records apart.
    const PurchaseJSONOutcoming a{"Ivan_Petrov", 1, "1000"}, b{"Ivan_Petrov", 1, "1001"};
    // A refusing server keeps both records queued, whatever posts storePurchase() starts, so the
    // answers passed in by hand below are what changes the queue.
    services.api->answerWithStatus("transaction/process", 503);
    run.manager->storePurchase(a);
    run.manager->storePurchase(b);
    run.settle();
    ASSERT_EQ(run.manager->storedPurchases(), (std::vector<PurchaseJSONOutcoming>{a, b}));
    foundation::WebResponse ok;
    ok.status = 200;
    // The answer is for b, the second in the queue, which shows that removal goes by the record
    // and not by its position.
    run.manager->handleSendResponse(ok, b);
    EXPECT_EQ(run.manager->storedPurchases(), std::vector<PurchaseJSONOutcoming>{a});
    // A 200 for a record not queued changes nothing; no answer at all changes nothing.
    run.manager->handleSendResponse(ok, b);
    run.manager->handleSendResponse(std::nullopt, a);
    EXPECT_EQ(run.manager->storedPurchases(), std::vector<PurchaseJSONOutcoming>{a});
    // A refusal for a record that had left puts it back, once.
    foundation::WebResponse refused;
    refused.status = 500;
    run.manager->handleSendResponse(refused, b);
    run.manager->handleSendResponse(refused, b);
    // The first refusal puts b back at the end, behind a; the second finds it there and adds
    // nothing.
    EXPECT_EQ(run.manager->storedPurchases(), (std::vector<PurchaseJSONOutcoming>{a, b}));
}

TEST_F(PurchaseReport, AnEqualRecordIsNotQueuedTwiceButTheWholeQueueIsSentAgain)
{
    ManagerRun run(services);
    services.api->answerWithStatus("transaction/process", 500);
    const PurchaseJSONOutcoming a{"Ivan_Petrov", 1, "7000"};
    run.manager->storePurchase(a);
    run.settle();
    run.manager->storePurchase(a);
    run.settle();
    EXPECT_EQ(run.manager->storedPurchases(), std::vector<PurchaseJSONOutcoming>{a});
    // Two calls with one stored record give 1 + 1 = 2 posts. Had the equal record been stored
    // again, the second call would have sent two and the total would be 3.
    EXPECT_EQ(services.reports().size(), 2u);
}

TEST_F(PurchaseReport, FailedCancelledRestoredAndDeferredPaymentsSendNoReport)
{
    ManagerRun run(services);
    for (auto outcome : {LocalWebApi::PaymentOutcome::Failed, LocalWebApi::PaymentOutcome::Cancelled,
                         LocalWebApi::PaymentOutcome::Deferred}) {
        // The outcome has to be set before buy(), since the sandbox decides the payment while
        // buy() settles.
        services.api->setPaymentOutcome(outcome);
        run.buy(k60);
    }
    EXPECT_EQ(run.delegate->calls, 3) << "the waiting screen is let go each time";
    // A purchase finished earlier comes back restored: finished again, not reported again.
    services.api->setPaymentOutcome(LocalWebApi::PaymentOutcome::Purchased);
    run.buy(k60);
    // Four payments have been made by now, so a count of 1 also proves that the failed, cancelled
    // and deferred ones sent nothing.
    ASSERT_EQ(services.reports().size(), 1u);
    run.manager->paymentQueue()->restoreCompletedTransactions();
    run.settle();
    EXPECT_EQ(services.reports().size(), 1u);
    EXPECT_TRUE(run.manager->storedPurchases().empty());
}

TEST_F(PurchaseReport, APurchaseWhileTheNickIsUnknownIsRecordedOnceItIsKnown)
{
    // Declared before the manager, whose nick function reads it by reference, so it outlives the
    // manager and a later assignment is seen at the next call.
    std::string nick;
    auto provider = services.provider();
    // Built by hand because ManagerRun has no way to pass a nick function of the test's own.
    auto manager = services.manager(provider, [&] { return nick; });
    manager->addTransactionObserver();
    manager->requestProducts();
    // The provider and the manager are waited for again after the main queue has run, because what
    // runs there can start new work in both.
    auto settle = [&] {
        provider->waitUntilIdle();
        InAppManager::waitUntilIdle();
        ui::MainQueue::runDue();
        provider->waitUntilIdle();
        InAppManager::waitUntilIdle();
    };
    settle();
    ASSERT_FALSE(manager->products.empty());
    manager->paymentQueue()->addPayment(manager->products.front());
    settle();
    EXPECT_TRUE(services.reports().empty());
    EXPECT_FALSE(services.api->sandboxTransactions().at(0).finished) << "the provider keeps it meanwhile";
    nick = donatefixture::kNick;
    // Assigning the string notifies nobody; this call is what makes the manager take up the
    // purchases it had to leave waiting.
    manager->recordWaitingPurchases();
    settle();
    EXPECT_EQ(Parsed(services.reports()),
              std::vector<json>{Report(services.api->sandboxTransactions().at(0).transactionIdentifier)});
    EXPECT_TRUE(services.api->sandboxTransactions().at(0).finished);
}

// A report that cannot be stored (the queue's file cannot be replaced) keeps the purchase
// with the provider until the store server has the report: a restart delivers it again.
TEST_F(PurchaseReport, APurchaseWhoseReportCannotBeStoredStaysWithTheProviderUntilReported)
{
    // A directory at this path stops the defaults file from being replaced, since a directory
    // cannot be opened for writing as a file.
    const std::string blocker = ui::UserDefaults::standard().storePath() + ".tmp";
    std::string id;
    {
        ManagerRun run(services);
        services.api->answerWithStatus("transaction/process", 500);
        // Made after the run has started and before the payment, so start-up can still save and
        // the purchase's record is what meets the obstacle.
        std::filesystem::create_directory(blocker);
        run.buy(k60);
        id = services.api->sandboxTransactions().at(0).transactionIdentifier;
        EXPECT_EQ(Parsed(services.reports()), std::vector<json>{Report(id)}) << "sent at once all the same";
        // A record that could not be saved does not count as queued. What carries the purchase to
        // the next start is the unfinished transaction checked next.
        EXPECT_TRUE(run.manager->storedPurchases().empty());
        EXPECT_FALSE(services.api->sandboxTransactions().at(0).finished);
        EXPECT_EQ(run.delegate->calls, 1) << "the waiting screen is let go";
    }
    // Has to go before the next run, or that run could not save either. remove() takes a directory
    // only when it is empty, which this one is.
    std::filesystem::remove(blocker);
    services.api->clearControls();
    ManagerRun next(services);  // the next start: the provider delivers the purchase again
    EXPECT_EQ(Parsed(services.reports()).back(), Report(id));
    EXPECT_TRUE(services.api->sandboxTransactions().at(0).finished);
    EXPECT_TRUE(next.manager->storedPurchases().empty());
}

// Delivered is as good as stored: the transaction is then finished.
TEST_F(PurchaseReport, AnUnstoredReportThatIsDeliveredFinishesItsPurchase)
{
    const std::string blocker = ui::UserDefaults::standard().storePath() + ".tmp";
    ManagerRun run(services);
    std::filesystem::create_directory(blocker);
    // Here the server accepts the report, unlike in the test before, so finishing rests on the
    // answer and not on a stored record.
    run.buy(k60);
    run.settle();
    std::filesystem::remove(blocker);
    const std::string id = services.api->sandboxTransactions().at(0).transactionIdentifier;
    EXPECT_EQ(Parsed(services.reports()), std::vector<json>{Report(id)});
    EXPECT_TRUE(services.api->sandboxTransactions().at(0).finished);
}

TEST(PurchaseQueue, StoredValuesThatAreNotAQueueReadAsEmptyAndAreReplaced)
{
    uiharness::UiHarness h;
    // No provider is needed, as nothing is bought. The post that storePurchase() starts goes to a
    // local port where no store server answers, so the queue is not emptied by a success.
    InAppManager manager(nullptr, InAppManager::Settings{"http://127.0.0.1:9/transaction/process", {}}, [] {
        return std::string("x");
    });
    ui::UserDefaults::standard().set(InAppManager::keyForStoryInAppPurchases, "not a queue");
    EXPECT_TRUE(manager.storedPurchases().empty());
    // Entries are judged one by one: the first is whole, the second has a number as its nick and
    // lacks the other fields, the third has its server_id as text. The first alone is read, and
    // the bad ones do not spoil it.
    ui::UserDefaults::standard().setJSON(InAppManager::keyForStoryInAppPurchases,
                                         R"([{"nick":"a","server_id":1,"appstore_id":"9"},{"nick":5},)"
                                         R"({"nick":"b","server_id":"1","appstore_id":"8"}])");
    EXPECT_EQ(manager.storedPurchases(), (std::vector<PurchaseJSONOutcoming>{{"a", 1, "9"}}));
    manager.storePurchase({"c", 1, "10"});
    // Lets the post end before the manager, a local of this test, is destroyed.
    InAppManager::waitUntilIdle();
    EXPECT_EQ(manager.storedPurchases(), (std::vector<PurchaseJSONOutcoming>{{"a", 1, "9"}, {"c", 1, "10"}}));
}

TEST(PurchaseQueue, ProductsSortByPriceKeepingTheProvidersOrderForEqualPrices)
{
    auto p = [](const char* id, double price) {
        StoreProduct s;
        s.productIdentifier = id;
        s.priceValue = price;
        return s;
    };
    // The prices 149, 75, 75 come back as b, c, a. An unstable sort could swap b and c, which cost
    // the same.
    const auto sorted = InAppManager::sortProductsByPrice({p("a", 149), p("b", 75), p("c", 75)});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].productIdentifier, "b");
    EXPECT_EQ(sorted[1].productIdentifier, "c");
    EXPECT_EQ(sorted[2].productIdentifier, "a");
    EXPECT_EQ(InAppManager::productIdentifiers().size(), 20u);
    EXPECT_EQ(InAppManager::productIdentifiers()[1], "org.kestrelvale.client.60KC.X2");
}

// The child of the kill test (run only by it): buys a pack while the store server does not
// answer, and is killed the moment the report is queued.
TEST(PurchaseKill, DISABLED_ChildBuysAndIsKilled)
{
    const char* base = std::getenv("DONATE_KILL_BASE");
    const char* defaults = std::getenv("DONATE_KILL_DEFAULTS");
    // Both variables come from the parent test. A run of the disabled tests without them stops
    // here, before the process would kill itself.
    ASSERT_TRUE(base && defaults);
    ui::UserDefaults::standard().setStorePath(defaults);
    foundation::WebSessionSettings session = StoreServices::Session();
    // The last argument runs a callback at once where it is delivered, because this child does not
    // run the main queue.
    auto provider = std::make_shared<foundation::SandboxStoreProvider>(
        session, std::string(base) + "sandbox/", [](std::function<void()> fn) { fn(); });
    auto manager = std::make_shared<InAppManager>(
        provider, InAppManager::Settings{std::string(base) + "transaction/process", session},
        [] { return std::string(donatefixture::kNick); });
    manager->addTransactionObserver();
    manager->requestProducts();
    provider->waitUntilIdle();
    ASSERT_FALSE(manager->products.empty());
    manager->paymentQueue()->addPayment(manager->products.front());
    // Polls for at most 1000 waits of 5 ms, about 5 s, and raises the signal either way; the
    // parent's checks decide whether the purchase survived. SIGKILL cannot be caught, so no
    // destructor gets to save anything more.
    for (int i = 0; i < 1000 && manager->storedPurchases().empty(); ++i)
        ::usleep(5000);
    ::raise(SIGKILL);
}

TEST_F(PurchaseReport, AKillBetweenPaymentAndReportLosesNothing)
{
    // With the server holding back its answer, the child's report cannot be confirmed, so its
    // record is still queued when the kill comes.
    services.api->stallAfter("transaction/process", 0);
    const std::string defaults = h.dataDirectory() + "/UserDefaults.json";
    std::string baseEnv = "DONATE_KILL_BASE=" + services.base();
    std::string defaultsEnv = "DONATE_KILL_DEFAULTS=" + defaults;
    // Holds plain pointers into environ and into the two strings above, so those strings must stay
    // alive and unchanged until posix_spawn returns. The list has to end with a null pointer.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(baseEnv.data());
    env.push_back(defaultsEnv.data());
    env.push_back(nullptr);
    // Both flags are needed: the filter picks the child test, but gtest skips a DISABLED_ name
    // unless disabled tests are also asked for.
    std::string self = "/proc/self/exe", filter = "--gtest_filter=PurchaseKill.DISABLED_ChildBuysAndIsKilled",
                disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A failed assertion in the child would end it with an ordinary exit status, so death by
    // SIGKILL proves that it got as far as the raise.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;
    ASSERT_EQ(services.api->sandboxTransactions().size(), 1u) << "the payment was made";
    const std::string id = services.api->sandboxTransactions()[0].transactionIdentifier;
    // Lifts the stall before the next start, which needs a success answer to empty the queue.
    services.api->clearControls();

    // The next start: the defaults as the killed run left them.
    ui::UserDefaults::standard().setStorePath(defaults);
    ManagerRun next(services);
    const std::vector<json> reports = Parsed(services.reports());
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), Report(id));
    EXPECT_TRUE(next.manager->storedPurchases().empty());
    EXPECT_TRUE(services.api->sandboxTransactions()[0].finished);
}

}  // namespace

namespace {

// A provider that pays at once and checks, when told a purchase is finished, that its
// report is already queued: a kill after finishing must not lose it.
class FinishWatchingProvider : public foundation::StoreProvider {
public:
    // A plain pointer filled in after construction, because the manager needs the provider first.
    // It must be set before a payment, since finishTransaction() reads the queue through it.
    InAppManager* manager = nullptr;
    foundation::StoreObserver* observer = nullptr;
    std::vector<std::size_t> queuedAtFinish;
    bool canMakePayments() const override { return true; }
    void addObserver(foundation::StoreObserver* o) override { observer = o; }
    void requestProducts(const std::vector<std::string>&, ProductsAnswer, ProductsFailed) override {}
    void addPayment(const StoreProduct& p) override
    {
        StoreTransaction t;
        t.state = TransactionState::Purchased;
        t.transactionIdentifier = "42";
        t.productIdentifier = p.productIdentifier;
        // Delivers the purchase inside addPayment() itself, on the caller's thread, so the test
        // needs no wait between paying and checking.
        observer->updatedTransactions({t});
    }
    void finishTransaction(const StoreTransaction&) override
    {
        // Notes the queue's length for each finish, so a missing or repeated finish shows up as
        // well as one that comes too early.
        queuedAtFinish.push_back(manager->storedPurchases().size());
    }
    void restoreCompletedTransactions() override {}
};

TEST(PurchaseQueue, APurchaseIsQueuedBeforeTheProviderLetsItGo)
{
    uiharness::UiHarness h;
    auto provider = std::make_shared<FinishWatchingProvider>();
    // No store server answers: the record stays queued whatever happens to the post.
    InAppManager manager(provider, InAppManager::Settings{"http://127.0.0.1:9/transaction/process", {}},
                         [] { return std::string(donatefixture::kNick); });
    provider->manager = &manager;
    manager.addTransactionObserver();
    StoreProduct pack;
    pack.productIdentifier = k60;
    provider->addPayment(pack);
    // One entry of 1 means a single finish with the report already stored. Finishing before
    // storing would have noted 0.
    EXPECT_EQ(provider->queuedAtFinish, std::vector<std::size_t>{1});
    // The post may still be under way, and the manager is a local that must outlast it.
    InAppManager::waitUntilIdle();
}

}  // namespace
