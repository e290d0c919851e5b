// The web client over libcurl (see WebClient.h).

#include "platform/foundation/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace foundation {

// The once flag makes concurrent first callers wait until the set-up has finished, so no thread
// reaches curl half initialised. Later calls cost next to nothing, which is why both the session
// constructor and Perform() make one.
void WebClientGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ---- Stop switches ----

namespace {
// Each thread has its own pointer, changed only by ThreadScope; null means the thread adds no
// switch to its transfers.
thread_local WebStop* tThreadStop = nullptr;
}

// The flag is set and the waiters are woken under one lock. A transfer registering at the same
// moment either gets into the list before this and is woken, or finds the flag set and is refused.
// Holding the lock through the wake-ups also keeps each multi handle alive, because RunTransfer()
// must pass unwatch() before it destroys its handle.
void WebStop::stop()
{
    std::lock_guard lock(mutex_);
    stopped_.store(true, std::memory_order_release);
    for (void* waiter : waiters_)
        curl_multi_wakeup(static_cast<CURLM*>(waiter));
}

bool WebStop::watch(void* waiter)
{
    std::lock_guard lock(mutex_);
    // Checked under the lock stop() takes; checked outside it, a stop() in between would miss this
    // waiter.
    if (stopped())
        return false;
    waiters_.push_back(waiter);
    return true;
}

void WebStop::unwatch(void* waiter)
{
    std::lock_guard lock(mutex_);
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

WebStop& WebStop::process()
{
    // Never destroyed: a thread still in a transfer at exit (a pool that joins its workers
    // from a static made before this one) unwatches it after the statics have gone.
    static WebStop* const stop = new WebStop;
    return *stop;
}

// The earlier pointer is saved before the new one is set, so scopes nest: an inner one hides the
// outer switch and its end brings it back. Scopes must end on their own thread in reverse order,
// and the switch must outlive its scope.
WebStop::ThreadScope::ThreadScope(WebStop& stop) : previous_(tThreadStop) { tThreadStop = &stop; }
WebStop::ThreadScope::~ThreadScope() { tThreadStop = previous_; }
WebStop* WebStop::threadStop() { return tThreadStop; }

namespace {

// The state of one request, shared by the two curl callbacks and Perform(). Either `file` or
// `body` is set and decides where the bytes go. A callback can only tell curl to abort, so the
// flags keep the real reason for Perform() to turn into a WebError.
struct Transfer {
    std::string* body = nullptr;  // get()
    std::size_t maxBody = 0;
    std::FILE* file = nullptr;    // download()
    std::optional<uint64_t> maxFileBytes;  // download()
    bool fileFailed = false;
    bool tooLarge = false;
    uint64_t bytes = 0;
    CURL* curl = nullptr;
    const WebProgress* progress = nullptr;
    uint64_t reported = 0;
    const std::string* postBody = nullptr;  // post(): sent as it is
    const std::string* contentType = nullptr;
    // Stall rule: curl's own low-speed check averages over several seconds, so a
    // transfer that stops after a burst would run on long past the limit.
    std::chrono::steady_clock::duration stallLimit{};
    std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
    curl_off_t lastCount = 0;
    bool stalled = false;
    bool cancelled = false;
};

// Returning anything but the chunk's size makes curl end the transfer with a write error. Bytes
// are counted before the checks, so dropped and refused chunks are in the total as well.
size_t OnWrite(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->bytes += n;
    if (t->file) {
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200)
            return n;  // an error page is not the file; dropped
        // Stays -1 when the server announces no length; then only the running count enforces the
        // bound. With a bound of 100 and chunks of 60 and 50, the first is written and the second,
        // making 110, is refused.
        curl_off_t announced = -1;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (t->maxFileBytes &&
            (t->bytes > *t->maxFileBytes || (announced > 0 && uint64_t(announced) > *t->maxFileBytes))) {
            t->tooLarge = true;  // nothing past the bound is written
            return 0;
        }
        if (std::fwrite(data, 1, n, t->file) != n) {
            t->fileFailed = true;
            return 0;
        }
        return n;
    }
    // A body of exactly maxBody bytes still passes: with a limit of 10 and 6 held, 4 more are
    // taken and 5 are refused.
    if (t->body->size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0;
    }
    t->body->append(data, n);
    return n;
}

// curl calls this repeatedly even when nothing arrives, which is what lets a silent transfer be
// noticed. Only a change in the received count restarts the stall clock, so waiting for the first
// byte counts too. A zero limit turns the rule off.
int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (dlNow != t->lastCount) {
        t->lastCount = dlNow;
        t->lastByte = now;
    } else if (t->stallLimit.count() > 0 && now - t->lastByte > t->stallLimit) {
        t->stalled = true;
        return 1;  // aborts the transfer
    }
    // Reports only a count that differs from the last one, so idle calls do not repeat it to the
    // caller.
    if (t->progress && *t->progress && dlNow > 0 && static_cast<uint64_t>(dlNow) != t->reported) {
        t->reported = static_cast<uint64_t>(dlNow);
        (*t->progress)(t->reported, dlTotal > 0 ? static_cast<uint64_t>(dlTotal) : 0);
    }
    return 0;
}

// The switches a transfer listens to: the process's, its session's and its thread's.
struct Switches {
    WebStop* list[3] = {};
    int count = 0;
    explicit Switches(const WebSessionSettings& s)
    {
        // The session's and the thread's switch may be null, and a thread scope may name a switch
        // already listed; nulls and repeats are left out, so each switch is watched once.
        for (WebStop* stop : {&WebStop::process(), s.stop.get(), WebStop::threadStop()})
            if (stop && std::find(list, list + count, stop) == list + count)
                list[count++] = stop;
    }
    bool thrown() const
    {
        return std::any_of(list, list + count, [](const WebStop* stop) { return stop->stopped(); });
    }
};

// Runs the transfer on a multi handle of its own, so that a thrown switch can wake it
// wherever it waits (connecting, or for the next byte).
CURLcode RunTransfer(CURL* curl, const WebSessionSettings& s, Transfer& t)
{
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    const Switches switches(s);
    int watched = 0;
    // Stops at the first switch already thrown. `watched` then says how many accepted the handle,
    // and only those are unwatched below.
    while (watched < switches.count && switches.list[watched]->watch(multi))
        ++watched;
    CURLcode code = CURLE_OK;
    if (watched < switches.count) {
        t.cancelled = true;
    } else {
        curl_multi_add_handle(multi, curl);
        for (;;) {
            int running = 0;
            CURLMcode m = curl_multi_perform(multi, &running);
            // Completion is looked at before the switches, so a transfer that has just finished
            // keeps its result even if a switch is thrown at that moment. The receive error stands
            // only if curl left no completion message.
            if (m == CURLM_OK && running == 0) {
                int left = 0;
                code = CURLE_RECV_ERROR;
                while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                    if (msg->msg == CURLMSG_DONE)
                        code = msg->data.result;
                break;
            }
            // Sleeps until there is traffic, a wake-up or one second has passed. A wake-up sent
            // just before the poll is not lost: curl makes the next poll return at once.
            if (m == CURLM_OK)
                m = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            if (m != CURLM_OK) {
                code = CURLE_RECV_ERROR;
                break;
            }
            if (switches.thrown()) {
                t.cancelled = true;
                break;
            }
        }
        curl_multi_remove_handle(multi, curl);
    }
    // Unwatching must come before the clean-up, or stop() could wake a multi handle that is
    // already destroyed.
    for (int i = 0; i < watched; ++i)
        switches.list[i]->unwatch(multi);
    curl_multi_cleanup(multi);
    return t.cancelled ? CURLE_ABORTED_BY_CALLBACK : code;
}

// Shared by get(), post() and download(), which differ only in what they put into the Transfer. An
// HTTP error status is not a WebError here: a 404 comes back with error None and status 404.
WebResponse Perform(const WebSessionSettings& s, const std::string& url, Transfer& t, bool wholeLimit)
{
    WebClientGlobalInit();
    WebResponse r;
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = WebError::Transport;
        r.errorText = "cannot make a request";
        return r;
    }
    t.curl = curl;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for its timeouts, which would not work with requests on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, s.caFile.c_str());
    if (!s.userAgent.empty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, s.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, s.connectTimeoutSeconds);
    if (s.stallSeconds > 0)
        t.stallLimit = std::chrono::seconds(s.stallSeconds);
    t.lastByte = std::chrono::steady_clock::now();
    // Set for get() and post(); a long download may go on as long as bytes keep coming.
    if (wholeLimit && s.timeoutSeconds > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, s.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_slist* headers = nullptr;
    if (t.postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl keeps this pointer without copying, so the body must live until the transfer ends.
        // The explicit size lets it contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.postBody->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postBody->size()));
        const std::string type = "Content-Type: " + *t.contentType;
        headers = curl_slist_append(headers, type.c_str());
        // No "Expect: 100-continue" round: the body is small and the answer comes at once.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }

    const CURLcode code = RunTransfer(curl, s, t);
    // curl uses the list during the transfer without copying it, so it is freed only afterwards.
    curl_slist_free_all(headers);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    r.bytes = t.bytes;
    if (code != CURLE_OK) {
        // The order matters: a refused chunk reaches curl as a plain write error and a stall as an
        // abort, so the flags are asked before the curl code.
        if (t.cancelled)
            r.error = WebError::Cancelled;
        else if (t.tooLarge)
            r.error = WebError::TooLarge;
        else if (t.fileFailed)
            r.error = WebError::File;
        else if (code == CURLE_OPERATION_TIMEDOUT || t.stalled)
            r.error = WebError::Timeout;
        else
            r.error = WebError::Transport;
        r.errorText = t.cancelled ? "cancelled"
                      : t.stalled ? "no data for " + std::to_string(s.stallSeconds) + " s"
                                  : errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    }
    curl_easy_cleanup(curl);
    return r;
}

}  // namespace

WebSession::WebSession(WebSessionSettings settings) : settings_(std::move(settings)) { WebClientGlobalInit(); }

WebResponse WebSession::get(const std::string& url) const
{
    std::string body;
    Transfer t;
    t.body = &body;
    t.maxBody = settings_.maxBodyBytes;
    WebResponse r = Perform(settings_, url, t, true);
    // A body cut short by an error is not handed out; the caller gets an empty one.
    if (r.error == WebError::None)
        r.body = std::move(body);
    return r;
}

WebResponse WebSession::post(const std::string& url, const std::string& body, const std::string& contentType) const
{
    std::string answer;
    Transfer t;
    t.body = &answer;
    t.maxBody = settings_.maxBodyBytes;
    t.postBody = &body;
    t.contentType = &contentType;
    WebResponse r = Perform(settings_, url, t, true);
    if (r.error == WebError::None)
        r.body = std::move(answer);
    return r;
}

WebResponse WebSession::download(const std::string& url, const std::string& file, const WebProgress& progress,
                                 std::optional<uint64_t> maxBytes) const
{
    Transfer t;
    t.file = std::fopen(file.c_str(), "wb");
    if (!t.file) {
        WebResponse r;
        r.error = WebError::File;
        r.errorText = "cannot write " + file;
        return r;
    }
    t.progress = &progress;
    t.maxFileBytes = maxBytes;
    WebResponse r = Perform(settings_, url, t, false);
    // The close comes first in the condition so that it happens whatever the result. It can fail
    // by itself, since buffered bytes may reach the disk only now.
    if (std::fclose(t.file) != 0 && r.error == WebError::None) {
        r.error = WebError::File;
        r.errorText = "cannot write " + file;
    }
    if (!r.ok())
        std::remove(file.c_str());
    return r;
}

// Takes a bare path, not a whole URL: '?', '#' and ':' are encoded too. A space becomes %20, and
// since '%' itself is encoded, text already encoded changes again: "%20" gives "%2520".
std::string PercentEncodePath(std::string_view path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // Unsigned, so that bytes from 128 up shift to an index of 0 to 15: 0xC3 gives "%C3".
    for (const unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

const char* WebErrorName(WebError error)
{
    switch (error) {
    case WebError::None: return "none";
    case WebError::Transport: return "transport";
    case WebError::Timeout: return "timeout";
    case WebError::TooLarge: return "too large";
    case WebError::File: return "file";
    case WebError::Cancelled: return "cancelled";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

}  // namespace foundation
