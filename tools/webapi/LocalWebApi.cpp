// The local web API (see LocalWebApi.h).
//  1. request reading and path mapping
//  2. the store's services: the purchase report path and the sandbox payment provider
//  3. answers: file, status, stall, cut
//  4. accept loop and lifetime

#include "tools/webapi/LocalWebApi.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// Tested before each read in ReadHead, not after, so a head can still grow to 8192 + 1024 = 9216
// bytes and be accepted.
constexpr std::size_t kMaxHeaderBytes = 8192;
constexpr std::size_t kMaxBodyBytes = 64 * 1024;
// Limit on a single wait for bytes, not on a whole request: ReadHead and ReadBody start it anew
// before each recv.
constexpr int kReadTimeoutMs = 5000;

enum class Control { Status, Stall, Cut };
struct ControlEntry {
    Control kind;
    // An HTTP status for Control::Status; for Stall and Cut the number of body bytes to send
    // first.
    long value;
};

// send() may take only part of the data, so the loop moves on by what was taken until nothing is
// left. False means the connection is lost.
bool SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a client that has already closed would raise SIGPIPE
        // and end the whole process; this way it is an error return.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendText(int fd, const std::string& s) { return SendAll(fd, s.data(), s.size()); }

const char* ReasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A test may set a status that is not listed here; it still gets a well-formed status line,
    // e.g. "HTTP/1.1 418 Status".
    default: return "Status";
    }
}

// `length` is what gets announced, whatever is sent afterwards; stalls and cuts rely on announcing
// more than they deliver.
std::string Head(int status, std::size_t length, const char* type)
{
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "HTTP/1.1 %d %s\r\nContent-Length: %zu\r\nContent-Type: %s\r\nConnection: close\r\n\r\n", status,
                  ReasonOf(status), length, type);
    return buf;
}

void SendJson(int fd, int status, const std::string& body)
{
    SendText(fd, Head(status, body.size(), "application/json"));
    SendText(fd, body);
}

void SendStatus(int fd, int status)
{
    const std::string body = std::to_string(status) + " " + ReasonOf(status) + "\n";
    SendText(fd, Head(status, body.size(), "text/plain"));
    SendText(fd, body);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "/a%20b/c" -> "a b/c"; nothing for a bad escape, a NUL or a query.
std::optional<std::string> DecodePath(const std::string& raw)
{
    if (raw.empty() || raw[0] != '/')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < raw.size(); ++i) {
        char c = raw[i];
        // Tested on the raw character, before unescaping: "/a?x=1" gives "a", while "%3F" becomes
        // a '?' that belongs to the name.
        if (c == '?' || c == '#')
            break;
        if (c == '%') {
            // Both hex digits must be there: in "/a%2" the '%' is at 2 and the size is 4, so 2 + 2
            // >= 4 refuses it.
            if (i + 2 >= raw.size())
                return std::nullopt;
            const int hi = HexValue(raw[i + 1]), lo = HexValue(raw[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, 'A'. Stepping i by 2 here and by 1 in the loop passes
            // the whole escape.
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Comes after unescaping so that "%00" is caught as well.
        if (c == '\0')
            return std::nullopt;
        out += c;
    }
    return out;
}

// The file under root named by a decoded path, only when it stays inside root.
std::optional<fs::path> MapPath(const fs::path& root, const std::string& path)
{
    fs::path rel(path);
    // "//etc/x" decodes to "/etc/x", and root / rel would drop root altogether for an absolute
    // path.
    if (rel.is_absolute())
        return std::nullopt;
    // The path is already decoded, so "%2e%2e" is refused here just like "..".
    for (const auto& part : rel)
        if (part == "..")
            return std::nullopt;
    std::error_code ec;
    // Resolves symbolic links, so a link inside root that points elsewhere fails the prefix test
    // below. The weak form accepts a file that does not exist; is_regular_file turns that down.
    const fs::path real = fs::weakly_canonical(root / rel, ec);
    if (ec)
        return std::nullopt;
    // The closing slash keeps a neighbour out: with root "/srv/web", the file "/srv/web2/a" does
    // not start with "/srv/web/". The comparison needs root in canonical form, which the
    // constructor provides.
    const std::string rootText = root.string() + "/";
    if (real.string().compare(0, rootText.size(), rootText) != 0)
        return std::nullopt;
    if (!fs::is_regular_file(real, ec))
        return std::nullopt;
    return real;
}

// Reads the request head; false on timeout, close, or a head that is too long.
bool ReadHead(int fd, std::string& head)
{
    char buf[1024];
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > kMaxHeaderBytes)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kReadTimeoutMs) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        head.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// The body announced by Content-Length, of which `body` already holds the first bytes;
// false for a missing or oversized length, or one that does not arrive within the time limit.
bool ReadBody(int fd, const std::string& length, std::string& body)
{
    // HeaderValue returns an empty string for a missing header, so that case ends here. At most
    // nine digits means stoul below cannot overflow or throw.
    if (length.empty() || length.size() > 9 || length.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::size_t want = std::stoul(length);
    // More bytes than announced are refused too, as they cannot belong to this one request.
    if (want > kMaxBodyBytes || body.size() > want)
        return false;
    char buf[4096];
    while (body.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kReadTimeoutMs) <= 0)
            return false;
        // Never asks for more than is still due, so the loop ends with exactly `want` bytes.
        const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, want - body.size()), 0);
        if (n <= 0)
            return false;
        body.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// Walks the lines of the head and returns the value of the first one with this name, in any letter
// case. A missing header and an empty one both give an empty string.
std::string HeaderValue(const std::string& head, const char* name)
{
    const std::size_t nameLen = std::strlen(name);
    // The first line break ends the request line, which is thereby skipped. Each round starts at
    // the break before a line, hence the + 2.
    std::size_t pos = head.find("\r\n");
    while (pos != std::string::npos) {
        const std::size_t start = pos + 2;
        const std::size_t end = head.find("\r\n", start);
        // An empty line is the end of the headers; a body that follows is not searched.
        if (end == std::string::npos || end == start)
            break;
        const std::string line = head.substr(start, end - start);
        // Requiring the colon right after the name keeps a longer header that merely begins with
        // it from matching.
        if (line.size() > nameLen && line[nameLen] == ':' &&
            std::equal(name, name + nameLen, line.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            std::size_t v = nameLen + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            return line.substr(v);
        }
        pos = end;
    }
    return {};
}

}  // namespace

struct LocalWebApi::State {
    fs::path root;
    uint16_t port = 0;
    int listenFd = -1;
    // acceptLoop polls the read end along with the listening socket; stop() writes one byte to
    // wake it, as that poll has no timeout.
    int wakePipe[2] = {-1, -1};
    std::thread acceptThread;
    // Atomic because acceptLoop reads it without the mutex. stop() still sets it under the mutex,
    // for the sake of the threads waiting on `stopped`.
    std::atomic<bool> stopping{false};

    // Guards the members below that change while connection threads run. root and port are set
    // before the accept thread starts and are only read by it and the connections.
    mutable std::mutex mutex;
    std::condition_variable stopped;  // wakes stalled answers
    std::map<std::string, ControlEntry> controls;
    std::vector<Request> requests;
    // One handle for each accepted connection, kept until stop() joins them.
    std::vector<std::thread> connections;
    PaymentOutcome outcome = PaymentOutcome::Purchased;
    std::vector<SandboxTransaction> transactions;
    std::string transactionPrefix;  // differs from run to run, as the provider's identifiers do
    unsigned nextTransaction = 1;

    void serve(int fd);
    void acceptLoop();
    void waitForStop();
    // Sandbox answers: status and JSON body.
    std::pair<int, std::string> sandboxPost(const std::string& path, const std::string& body);
    std::pair<int, std::string> sandboxGet(const std::string& path);
    bool knowsProduct(const std::string& id) const;
};

// ---- 2. The store's services ------------------------------------------------------------

namespace {

// The state is passed separately because a restore reports a stored purchase (1) as state 3. The
// identifier is left out when there is none, and the error fields appear only for state 2.
nlohmann::json TransactionJson(const LocalWebApi::SandboxTransaction& t, int state)
{
    nlohmann::json j{{"state", state}, {"productIdentifier", t.productIdentifier}};
    if (!t.transactionIdentifier.empty())
        j["transactionIdentifier"] = t.transactionIdentifier;
    if (state == 2) {
        j["errorCode"] = t.errorCode;
        j["errorDescription"] = t.errorCode == 2 ? "Оплата отменена" : "Оплата отклонена";
    }
    return j;
}

std::string TransactionList(const std::vector<nlohmann::json>& list)
{
    // The inner braces form a key and value pair, so this is an object; an empty list still gives
    // {"transactions":[]}.
    return nlohmann::json{{"transactions", list}}.dump();
}

}  // namespace

// Reads the file again for each payment, so a change to it counts at once. A missing or malformed
// file means that no product is known. Takes no lock: sandboxPost calls it with the mutex held.
bool LocalWebApi::State::knowsProduct(const std::string& id) const
{
    std::ifstream in(root / "sandbox" / "products.json", std::ios::binary);
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object() || !j.contains("products") || !j["products"].is_array())
        return false;
    for (const auto& p : j["products"])
        if (p.is_object() && p.value("productIdentifier", "") == id)
            return true;
    return false;
}

std::pair<int, std::string> LocalWebApi::State::sandboxPost(const std::string& path, const std::string& body)
{
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so ends in the 400 below.
    const nlohmann::json in = nlohmann::json::parse(body, nullptr, false);
    if (!in.is_object())
        return {400, "{}"};
    std::lock_guard lock(mutex);
    if (path == "sandbox/payments") {
        const auto id = in.find("productIdentifier");
        if (id == in.end() || !id->is_string())
            return {400, "{}"};
        SandboxTransaction t;
        t.productIdentifier = id->get<std::string>();
        int state = 1;
        // Comes before the chosen outcome: an unknown product fails with errorCode 0 even when
        // payments are set to succeed.
        if (!knowsProduct(t.productIdentifier)) {
            state = 2;
        } else if (outcome == PaymentOutcome::Purchased) {
            // Only a purchase uses up a number. With the prefix "47110000" the first is
            // "471100001" and the twelfth "4711000012".
            t.transactionIdentifier = transactionPrefix + std::to_string(nextTransaction++);
        } else if (outcome == PaymentOutcome::Deferred) {
            state = 4;
        } else {
            state = 2;
            t.errorCode = outcome == PaymentOutcome::Cancelled ? 2 : 0;
        }
        t.state = state;
        // Failed and deferred payments are recorded too, so sandboxTransactions() shows every
        // payment that was answered with 200.
        transactions.push_back(t);
        return {200, TransactionList({TransactionJson(t, state)})};
    }
    if (path == "sandbox/finish") {
        const auto id = in.find("transactionIdentifier");
        if (id == in.end() || !id->is_string())
            return {400, "{}"};
        for (SandboxTransaction& t : transactions)
            if (t.transactionIdentifier == id->get<std::string>()) {
                // Finishing a purchase moves it from the unfinished list to the restorable one in
                // sandboxGet. Doing it twice answers 200 again.
                t.finished = true;
                return {200, "{}"};
            }
        return {404, "{}"};
    }
    return {404, "{}"};
}

// Only purchases are listed: finished ones as state 3 for "sandbox/restore", unfinished ones as
// state 1 for any other path that serve() passes here.
std::pair<int, std::string> LocalWebApi::State::sandboxGet(const std::string& path)
{
    std::lock_guard lock(mutex);
    std::vector<nlohmann::json> list;
    const bool restore = path == "sandbox/restore";
    for (const SandboxTransaction& t : transactions)
        if (t.state == 1 && t.finished == restore)
            list.push_back(TransactionJson(t, restore ? 3 : 1));
    return {200, TransactionList(list)};
}

void LocalWebApi::State::waitForStop()
{
    std::unique_lock lock(mutex);
    // The condition is tested under the mutex under which stop() sets the flag, so the wake-up
    // cannot slip in between the test and the wait.
    stopped.wait(lock, [this] { return stopping.load(); });
}

// ---- 1, 3. One connection: one request, one answer ----------------------------------

void LocalWebApi::State::serve(int fd)
{
    std::string head;
    if (!ReadHead(fd, head)) {
        ::close(fd);
        return;
    }
    const std::size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const std::size_t s1 = line.find(' ');
    // Without a first space, s2 becomes npos as well, so the single test below covers both missing
    // spaces.
    const std::size_t s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
    if (s2 == std::string::npos) {
        SendStatus(fd, 400);
        ::close(fd);
        return;
    }
    // For "GET /a.bin HTTP/1.1", s1 is 3 and s2 is 10, so the path is the 10 - 3 - 1 = 6
    // characters from 4 on.
    Request req{line.substr(0, s1), line.substr(s1 + 1, s2 - s1 - 1), HeaderValue(head, "User-Agent"), {}};
    if (req.method == "POST") {
        req.body = head.substr(head.find("\r\n\r\n") + 4);
        if (!ReadBody(fd, HeaderValue(head, "Content-Length"), req.body)) {
            SendStatus(fd, 400);
            ::close(fd);
            return;
        }
    }
    std::optional<ControlEntry> control;
    const std::optional<std::string> path = DecodePath(req.path);
    {
        // The request is recorded before it is answered, whatever the answer will be. The control
        // is copied, so the mutex is free during sending and a later clearControls() leaves this
        // answer as it is.
        std::lock_guard lock(mutex);
        requests.push_back(req);
        if (path) {
            auto it = controls.find(*path);
            if (it != controls.end())
                control = it->second;
        }
    }
    const bool service = path && (*path == "transaction/process" || *path == "sandbox/payments" ||
                                  *path == "sandbox/finish" || *path == "sandbox/unfinished" ||
                                  *path == "sandbox/restore");
    // The order of these cases matters: a wrong method wins over a bad path, and a set status wins
    // over both the services and the file lookup, so it works for files that do not exist.
    if (req.method != "GET" && !(req.method == "POST" && service)) {
        SendStatus(fd, 405);
    } else if (!path) {
        SendStatus(fd, 400);
    } else if (control && control->kind == Control::Status) {
        SendStatus(fd, static_cast<int>(control->value));
    } else if (service && control) {
        waitForStop();  // a stalled or cut service answers nothing
    } else if (*path == "transaction/process") {
        SendJson(fd, req.method == "POST" ? 200 : 405, "{}");
    } else if (service) {
        const auto [status, body] = req.method == "POST" ? sandboxPost(*path, req.body) : sandboxGet(*path);
        SendJson(fd, status, body);
    } else if (const std::optional<fs::path> file = MapPath(root, *path); !file) {
        SendStatus(fd, 404);
    } else {
        std::ifstream in(*file, std::ios::binary);
        // Read as a whole, because the head must announce the full size before the first byte is
        // sent.
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const char* type = file->extension() == ".json" ? "application/json" : "application/octet-stream";
        std::size_t send = body.size();
        // Only Stall or Cut can get here. For a file of 1000 bytes cut after 300, the head says
        // 1000 and 300 follow; a limit beyond the file's end sends all of it.
        if (control)
            send = std::min(send, static_cast<std::size_t>(control->value));
        // A cut goes straight on to the close, and so does a stall whose client has already gone;
        // otherwise a stall keeps the connection open until stop().
        if (SendText(fd, Head(200, body.size(), type)) && SendAll(fd, body.data(), send) && control &&
            control->kind == Control::Stall) {
            std::unique_lock lock(mutex);
            stopped.wait(lock, [this] { return stopping.load(); });
        }
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

// ---- 4. Accept loop and lifetime -------------------------------------------------------

void LocalWebApi::State::acceptLoop()
{
    while (!stopping) {
        pollfd p[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Looked at before the listening socket, so a connection arriving together with the stop
        // is no longer accepted.
        if (p[1].revents)
            break;
        if (!(p[0].revents & POLLIN))
            continue;
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        // stop() takes this list over under the same mutex. The new thread owns fd, and serve()
        // closes it on each of its ways out.
        std::lock_guard lock(mutex);
        connections.emplace_back([this, fd] { serve(fd); });
    }
}

LocalWebApi::LocalWebApi(std::string root, uint16_t port) : state_(std::make_unique<State>())
{
    std::error_code ec;
    // MapPath compares resolved paths with this one as text, so it must be absolute and free of
    // links.
    state_->root = fs::weakly_canonical(fs::absolute(root, ec), ec);
    state_->port = port;
    std::random_device random;
    // A number from 1000 to 9999 followed by "0000", to which sandboxPost appends its counter.
    state_->transactionPrefix = std::to_string(1000 + random() % 9000) + "0000";
}

LocalWebApi::~LocalWebApi() { stop(); }

bool LocalWebApi::start()
{
    State& s = *state_;
    s.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.listenFd < 0) {
        std::fprintf(stderr, "webapi: no socket: %s\n", std::strerror(errno));
        return false;
    }
    // Lets a fixed port be bound again right after a run, while old connections still linger in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(s.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(s.port);
    socklen_t len = sizeof addr;
    // getsockname overwrites addr with the address really bound, which is how port 0 turns into
    // the port the system picked.
    if (::bind(s.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s.listenFd, 16) != 0 ||
        ::getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::pipe2(s.wakePipe, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "webapi: cannot listen on 127.0.0.1:%u: %s\n", s.port, std::strerror(errno));
        ::close(s.listenFd);
        s.listenFd = -1;
        return false;
    }
    s.port = ntohs(addr.sin_port);
    s.acceptThread = std::thread([&s] { s.acceptLoop(); });
    return true;
}

void LocalWebApi::stop()
{
    State& s = *state_;
    // Makes a second call, or the destructor's after an explicit stop, do nothing.
    if (s.listenFd < 0)
        return;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.stopped.notify_all();
    const char b = 1;
    (void)!::write(s.wakePipe[1], &b, 1);
    // Must come before the list is taken: once this thread has ended, no further connection can be
    // added.
    s.acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(s.mutex);
        // The handles are moved out so that the joins run without the mutex, which the connection
        // threads need in order to leave their waits and finish.
        connections.swap(s.connections);
    }
    for (std::thread& t : connections)
        t.join();
    ::close(s.listenFd);
    ::close(s.wakePipe[0]);
    ::close(s.wakePipe[1]);
    // Marks the server as not running, which the test at the top of stop() relies on.
    s.listenFd = -1;
}

uint16_t LocalWebApi::port() const { return state_->port; }

// If port 0 was asked for, the real port is in here only after start().
std::string LocalWebApi::baseUrl() const { return "http://127.0.0.1:" + std::to_string(state_->port) + "/"; }

void LocalWebApi::answerWithStatus(const std::string& path, int status)
{
    std::lock_guard lock(state_->mutex);
    // A path has one control at a time: a new one of any kind replaces the old, starting with the
    // next request.
    state_->controls[path] = {Control::Status, status};
}

void LocalWebApi::stallAfter(const std::string& path, std::size_t bytes)
{
    std::lock_guard lock(state_->mutex);
    state_->controls[path] = {Control::Stall, static_cast<long>(bytes)};
}

void LocalWebApi::cutAfter(const std::string& path, std::size_t bytes)
{
    std::lock_guard lock(state_->mutex);
    state_->controls[path] = {Control::Cut, static_cast<long>(bytes)};
}

void LocalWebApi::clearControls()
{
    std::lock_guard lock(state_->mutex);
    // Affects later requests only; an answer already stalled stays so until stop().
    state_->controls.clear();
}

void LocalWebApi::setPaymentOutcome(PaymentOutcome outcome)
{
    std::lock_guard lock(state_->mutex);
    state_->outcome = outcome;
}

std::vector<LocalWebApi::SandboxTransaction> LocalWebApi::sandboxTransactions() const
{
    std::lock_guard lock(state_->mutex);
    // A copy made under the lock, so the caller can go through it while connections add more.
    return state_->transactions;
}

std::vector<LocalWebApi::Request> LocalWebApi::requests() const
{
    std::lock_guard lock(state_->mutex);
    // Entries are only ever appended, so a caller can remember how many it has seen and go on from
    // there in the next copy.
    return state_->requests;
}
