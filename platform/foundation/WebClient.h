#pragma once
// The app's web client: HTTP(S) requests into memory or into a file, one blocking call per
// request (callers pick the thread). Certificates are always checked; a CA file can be
// added for local test servers. docs/platform-foundation.md, "Web client".

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace foundation {

struct WebSessionSettings {
    std::string userAgent;              // sent with every request; a secret, never logged
    std::string caFile;                 // extra trusted CA bundle; empty: the system's
    long connectTimeoutSeconds = 15;
    long stallSeconds = 20;             // a transfer that receives nothing for this long fails
    long timeoutSeconds = 60;           // whole-request limit of get(); downloads use the stall rule only
    std::size_t maxBodyBytes = 16u << 20;  // get() refuses longer bodies
};

enum class WebError {
    None,
    Transport,  // no answer: refused, name, TLS, broken off, short body
    Timeout,    // stalled or over the time limit
    TooLarge,   // get() body over maxBodyBytes
    File,       // download(): the target file could not be written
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
    WebResponse download(const std::string& url, const std::string& file, const WebProgress& progress = {}) const;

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
