#pragma once
// The app's web client: HTTP(S) requests into memory or into a file, one blocking call per
// request (callers pick the thread). Certificates are always checked; a CA file can be
// added for local test servers. docs/platform-foundation.md, "Web client".

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// A switch that ends web transfers: when it is thrown, every transfer listening to it
// ends at once with WebError::Cancelled, and every later one fails before it starts.
// A transfer listens to the process's switch (thrown when the app quits), to its
// session's (WebSessionSettings::stop) and to the one its thread has in scope
// (ThreadScope: an owner of threads covers whatever they fetch). Any thread.
class WebStop {
public:
    WebStop() = default;
    WebStop(const WebStop&) = delete;
    WebStop& operator=(const WebStop&) = delete;

    void stop();
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }
    // Transfers may run again (an owner that starts afresh).
    void reset() { stopped_.store(false, std::memory_order_release); }

    // The process's switch: quitting throws it.
    static WebStop& process();

    // While it lives, transfers made on this thread also listen to `stop`.
    class ThreadScope {
    public:
        explicit ThreadScope(WebStop& stop);
        ~ThreadScope();
        ThreadScope(const ThreadScope&) = delete;
        ThreadScope& operator=(const ThreadScope&) = delete;

    private:
        WebStop* previous_;
    };
    static WebStop* threadStop();

    // The transfer library's side: a waiting transfer is woken when the switch is thrown.
    // watch() is false when it was already thrown.
    bool watch(void* waiter);
    void unwatch(void* waiter);

private:
    std::mutex mutex_;
    std::atomic<bool> stopped_{false};
    std::vector<void*> waiters_;
};

struct WebSessionSettings {
    std::string userAgent;              // sent with every request; a secret, never logged
    std::string caFile;                 // extra trusted CA bundle; empty: the system's
    long connectTimeoutSeconds = 15;
    long stallSeconds = 20;             // a transfer that receives nothing for this long fails
    long timeoutSeconds = 60;           // whole-request limit of get(); downloads use the stall rule only
    std::size_t maxBodyBytes = 16u << 20;  // get() refuses longer bodies
    std::shared_ptr<WebStop> stop;      // optional: the session owner's switch
};

enum class WebError {
    None,
    Transport,  // no answer: refused, name, TLS, broken off, short body
    Timeout,    // stalled or over the time limit
    TooLarge,   // get() body over maxBodyBytes; download() body over its bound
    File,       // download(): the target file could not be written
    Cancelled,  // a switch it listens to was thrown (WebStop)
};

struct WebResponse {
    WebError error = WebError::None;
    std::string errorText;  // for the log; holds no header values
    long status = 0;        // HTTP status, 0 when none was received
    std::string body;       // get(): the body of any status; download(): empty
    uint64_t bytes = 0;     // body bytes received
    bool ok() const { return error == WebError::None && status == 200; }
};

// (bytes received so far, bytes announced or 0). Runs on the requesting thread.
using WebProgress = std::function<void(uint64_t received, uint64_t expected)>;

class WebSession {
public:
    explicit WebSession(WebSessionSettings settings);
    const WebSessionSettings& settings() const { return settings_; }

    // GET into memory. Redirects are not followed.
    WebResponse get(const std::string& url) const;

    // POST of `body` with the given Content-Type (added to the session's headers); the
    // answer's body is read as by get(). Redirects are not followed.
    WebResponse post(const std::string& url, const std::string& body, const std::string& contentType) const;

    // GET into `file` (created or truncated). Only a 200 answer is written; whenever the
    // result is not ok() the file is removed, so a failed download never leaves one.
    // With maxBytes, a body announced or growing past it fails (TooLarge) and nothing
    // beyond it is written.
    WebResponse download(const std::string& url, const std::string& file, const WebProgress& progress = {},
                         std::optional<uint64_t> maxBytes = std::nullopt) const;

private:
    WebSessionSettings settings_;
};

// Percent-encodes every byte outside the unreserved set, keeping '/' as the separator.
std::string PercentEncodePath(std::string_view path);

const char* WebErrorName(WebError error);

// Sets up the transfer library once (sessions do it themselves). An owner of threads that
// make requests calls it before starting them: the library's clean-up at exit then runs
// after that owner's destructor has joined them.
void WebClientGlobalInit();

}  // namespace foundation
