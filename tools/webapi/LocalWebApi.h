#pragma once
// The local web API: a small HTTP server on 127.0.0.1 that serves a folder (the
// configuration files, the game-file list "api.json" and the game files) to the client's
// web session. Used by tests and by the run command; docs/local-web-api.md.
//
// Plain HTTP on loopback only. One thread accepts; each connection gets its own thread
// and is closed after one answer. Tests can make a path fail, stall or break off to
// drive the client's error handling over real sockets.
//
// Besides the folder it plays two services of the store: the store server's purchase
// report path (POST "transaction/process": recorded, answered 200) and a sandbox payment
// provider under "sandbox/" whose payments end as the test (or the run command) chose;
// its products are the served file "sandbox/products.json".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LocalWebApi {
public:
    // What the server received: one entry per request line it could read.
    struct Request {
        std::string method;
        std::string path;       // as sent, still percent-encoded
        std::string userAgent;  // empty when the header was missing
        std::string body;       // a POST's body
    };

    // How the sandbox's next payments end.
    enum class PaymentOutcome { Purchased, Failed, Cancelled, Deferred };
    // A transaction the sandbox made.
    struct SandboxTransaction {
        std::string transactionIdentifier;  // empty for failed and deferred ones
        std::string productIdentifier;
        int state = 1;  // 1 purchased, 2 failed, 4 deferred
        int errorCode = 0;  // failed ones: 2 cancelled by the player, 0 refused
        bool finished = false;
    };

    // `root` is the folder served; port 0 picks a free one.
    explicit LocalWebApi(std::string root, uint16_t port = 0);
    ~LocalWebApi();
    LocalWebApi(const LocalWebApi&) = delete;
    LocalWebApi& operator=(const LocalWebApi&) = delete;

    bool start();  // false (and a log line) when the socket cannot be had
    void stop();   // ends stalls, joins every thread; also done by the destructor
    uint16_t port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:<port>/"

    // Test controls, by decoded path without the leading '/' (e.g. "files/a.bin"); they
    // apply to the store's paths too, where a stall sends nothing at all.
    void answerWithStatus(const std::string& path, int status);  // a short text body
    void stallAfter(const std::string& path, std::size_t bytes);  // full length announced, then silence
    void cutAfter(const std::string& path, std::size_t bytes);    // full length announced, then close
    void clearControls();
    void setPaymentOutcome(PaymentOutcome outcome);
    std::vector<SandboxTransaction> sandboxTransactions() const;

    std::vector<Request> requests() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
