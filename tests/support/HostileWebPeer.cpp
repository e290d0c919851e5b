// The hostile web peer (see HostileWebPeer.h).

#include "tests/support/HostileWebPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

using Answer = HostileWebPeer::Answer;

Answer Answer::whole(std::string body, int status)
{
    Answer a;
    a.body = std::move(body);
    a.status = status;
    return a;
}

// The piece size is raised to at least 1 because the send loop steps through the body by it, and a
// step of 0 would never reach the end.
Answer Answer::paced(std::string body, std::size_t piece, Duration interval)
{
    Answer a;
    a.kind = Kind::Paced;
    a.body = std::move(body);
    a.piece = std::max<std::size_t>(piece, 1);
    a.interval = interval;
    return a;
}

// Builds on paced with one-byte pieces. Both kinds go through the same branch of sendAnswer, so
// the kind is the only other difference.
Answer Answer::trickle(std::string body, Duration interval)
{
    Answer a = paced(std::move(body), 1, interval);
    a.kind = Kind::Trickle;
    return a;
}

Answer Answer::stall(std::string body, std::size_t after)
{
    Answer a;
    a.kind = Kind::Stall;
    a.body = std::move(body);
    a.stallAfter = after;
    return a;
}

Answer Answer::oversize(uint64_t bytes, bool announce)
{
    Answer a;
    a.kind = Kind::Oversize;
    a.oversizeBytes = bytes;
    a.announce = announce;
    return a;
}

// Shared by the acceptor thread, one thread per connection and the test's thread. The mutex guards
// answers, exchanges and connections; listener and port are set before the acceptor starts, and
// the listener is closed only after the threads are joined.
struct HostileWebPeer::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<std::string, Answer> answers;
    std::vector<Exchange> exchanges;
    std::atomic<bool> stopping{false};
    int listener = -1;
    uint16_t port = 0;
    std::thread acceptor;
    std::vector<std::thread> connections;

    // Takes an index, not a reference, because a new request may reallocate the vector; entries
    // are only appended, so an index stays good. Waiters are woken after the lock is released, so
    // they can take it at once.
    void note(std::size_t index, const std::function<void(Exchange&)>& change)
    {
        {
            std::lock_guard lock(mutex);
            change(exchanges[index]);
        }
        changed.notify_all();
    }

    // False when the client has closed its side (or the peer stops).
    bool clientThere(int fd) const
    {
        if (stopping)
            return false;
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        if (poll(&p, 1, 0) <= 0)
            return true;
        // A client that has shut down only its sending side counts as gone too.
        if (p.revents & (POLLRDHUP | POLLHUP | POLLERR))
            return false;
        // Peeking leaves the bytes unread. A result of 0 is the end of the stream; waiting data,
        // or an error such as nothing to read, still counts as there.
        char c;
        return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
    }

    // Waits up to `d`, watching for the client's close; false when it closed.
    bool pause(int fd, Duration d) const
    {
        const auto until = std::chrono::steady_clock::now() + d;
        do {
            if (!clientThere(fd))
                return false;
            pollfd p{fd, POLLRDHUP, 0};
            // Waiting in slices of 20 ms at most lets a long pause notice stop(), since
            // clientThere looks at the stopping flag on each round.
            poll(&p, 1, 20);
        } while (std::chrono::steady_clock::now() < until);
        return clientThere(fd);
    }

    bool sendAll(int fd, const char* data, std::size_t n) const
    {
        while (n > 0) {
            // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise
            // SIGPIPE and end the whole test process. A send may take only part of the data, hence
            // the loop.
            const ssize_t sent = send(fd, data, n, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            n -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    void serve(int fd);
    void sendAnswer(int fd, std::size_t index, const Answer& a);
};

namespace {

// Appends what the client sends next; false when nothing comes within 10 s or it closed.
bool ReceiveMore(int fd, std::string& data)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    data.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// The request head and, for a POST with a length, its body; false on a broken request.
bool ReadRequest(int fd, std::string& head, std::string& body)
{
    std::string data;
    std::size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos)
        if (data.size() > 65536 || !ReceiveMore(fd, data))
            return false;
    head = data.substr(0, end);
    // Reads are not aligned to the head's end, so the start of the body may already have arrived
    // with it.
    body = data.substr(end + 4);
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t at = lower.find("\r\ncontent-length:");
    // Lowercasing keeps the length, so an offset found in the copy fits the original. The pattern
    // is 17 characters long, so for "Content-Length: 12" parsing starts after the colon and
    // strtoull skips the space.
    const std::size_t length = at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 17, nullptr, 10);
    // Past 64 KiB reading stops and the request still succeeds, with the body as far as it came.
    while (body.size() < length && body.size() <= 65536)
        if (!ReceiveMore(fd, body))
            return false;
    return true;
}

std::string HeaderValue(const std::string& head, const std::string& name)
{
    std::size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        // The colon check keeps a longer header name that merely begins with this one from
        // matching. The search starts after the first line break, so the request line is never
        // taken for a header.
        if (head.size() - at > name.size() && strncasecmp(head.c_str() + at, name.c_str(), name.size()) == 0 &&
            head[at + name.size()] == ':') {
            std::size_t from = head.find_first_not_of(' ', at + name.size() + 1);
            const std::size_t to = head.find("\r\n", at);
            return from == std::string::npos ? "" : head.substr(from, to == std::string::npos ? std::string::npos : to - from);
        }
    }
    return "";
}

}  // namespace

void HostileWebPeer::State::serve(int fd)
{
    std::string head, body;
    if (!ReadRequest(fd, head, body)) {
        close(fd);
        return;
    }
    Exchange e;
    const std::size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    // For "GET /a/b?x=1 HTTP/1.1" the spaces are at 3 and 12, so the method is "GET" and the path
    // the 8 characters "/a/b?x=1", cut to "/a/b" at the question mark.
    e.method = head.substr(0, sp1);
    e.path = sp1 == std::string::npos ? "" : head.substr(sp1 + 1, sp2 - sp1 - 1);
    e.path = e.path.substr(0, e.path.find('?'));
    e.userAgent = HeaderValue(head, "User-Agent");
    e.body = body;
    std::optional<Answer> a;
    std::size_t index;
    {
        std::lock_guard lock(mutex);
        // Answers are keyed without the leading slash, while exchanges keep it. The answer is
        // copied out under the lock, so a slow send neither holds the mutex nor changes when the
        // test sets a new answer for the path.
        const auto it = answers.find(e.path.empty() ? "" : e.path.substr(1));
        if (it != answers.end())
            a = it->second;
        exchanges.push_back(e);
        index = exchanges.size() - 1;
    }
    changed.notify_all();
    sendAnswer(fd, index, a ? *a : Answer::whole("not here", 404));
    close(fd);
}

void HostileWebPeer::State::sendAnswer(int fd, std::size_t index, const Answer& a)
{
    const bool oversize = a.kind == Answer::Kind::Oversize;
    const uint64_t length = oversize ? a.oversizeBytes : a.body.size();
    std::string head = "HTTP/1.1 " + std::to_string(a.status) + (a.status == 200 ? " OK" : " Answer") +
                       "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
    // Without an announced length, only the closing of the connection tells the client where the
    // body ends.
    if (!oversize || a.announce)
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "\r\n";
    uint64_t sent = 0;
    bool there = sendAll(fd, head.data(), head.size());
    // Once one piece fails, there stays false and later calls send nothing. The count is of bytes
    // handed to the socket, which the client may not have read yet.
    auto piece = [&](const char* data, std::size_t n) {
        there = there && clientThere(fd) && sendAll(fd, data, n);
        if (there) {
            sent += n;
            note(index, [sent](Exchange& x) { x.bodyBytesSent = sent; });
        }
        return there;
    };
    switch (a.kind) {
    case Answer::Kind::Whole:
        piece(a.body.data(), a.body.size());
        break;
    case Answer::Kind::Paced:
    case Answer::Kind::Trickle:
        // A body of 10 bytes in pieces of 4 goes out as 4, 4 and 2, with a pause before the second
        // and third but none before the first.
        for (std::size_t at = 0; at < a.body.size() && there; at += a.piece) {
            if (at > 0 && !pause(fd, a.interval)) {
                there = false;
                break;
            }
            piece(a.body.data() + at, std::min(a.piece, a.body.size() - at));
        }
        break;
    case Answer::Kind::Stall:
        // Holds the connection open until the client leaves or the peer stops, so a stalled answer
        // never ends as all sent.
        if (piece(a.body.data(), std::min(a.stallAfter, a.body.size())))
            while (pause(fd, Duration(100))) {
            }
        there = false;
        break;
    case Answer::Kind::Oversize: {
        const std::string filler(64 * 1024, 'x');
        // The body is made from one repeated block, so a huge answer needs little memory: 100000
        // bytes go out as 65536 and then 34464.
        while (sent < length && there)
            piece(filler.data(), static_cast<std::size_t>(std::min<uint64_t>(filler.size(), length - sent)));
        break;
    }
    }
    // A send cut short by stop() is not put down to the client.
    const bool hungUp = !there && !stopping;
    note(index, [&](Exchange& x) {
        x.ended = true;
        x.allSent = there;
        x.clientHungUp = hungUp;
    });
}

HostileWebPeer::HostileWebPeer() : state_(std::make_shared<State>()) {}

HostileWebPeer::~HostileWebPeer() { stop(); }

bool HostileWebPeer::start()
{
    State& s = *state_;
    s.listener = socket(AF_INET, SOCK_STREAM, 0);
    if (s.listener < 0)
        return false;
    // The port is left at 0, so the system picks a free one, and getsockname reads it back for
    // baseUrl.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s.listener, 16) != 0 ||
        getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(s.listener);
        s.listener = -1;
        return false;
    }
    s.port = ntohs(address.sin_port);
    s.acceptor = std::thread([&s] {
        while (!s.stopping) {
            pollfd p{s.listener, POLLIN, 0};
            // The 50 ms limit lets the loop see the stopping flag even when no client connects.
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int fd = accept(s.listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::lock_guard lock(s.mutex);
            s.connections.emplace_back([&s, fd] { s.serve(fd); });
        }
    });
    return true;
}

// May run twice, as when a test calls it before the destructor does: by then there is nothing left
// to join and the listener is -1.
void HostileWebPeer::stop()
{
    State& s = *state_;
    s.stopping = true;
    if (s.acceptor.joinable())
        s.acceptor.join();
    // The acceptor has been joined, so no connection can be added now. The threads are moved out
    // and joined without the mutex, because they take it themselves to record their progress;
    // holding it here would deadlock.
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(s.mutex);
        connections.swap(s.connections);
    }
    for (std::thread& t : connections)
        t.join();
    if (s.listener >= 0)
        close(s.listener);
    s.listener = -1;
    s.changed.notify_all();
}

std::string HostileWebPeer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(state_->port) + "/"; }

void HostileWebPeer::answer(const std::string& path, Answer answer)
{
    std::lock_guard lock(state_->mutex);
    state_->answers[path] = std::move(answer);
}

std::vector<HostileWebPeer::Exchange> HostileWebPeer::exchanges() const
{
    std::lock_guard lock(state_->mutex);
    return state_->exchanges;
}

// Gives a copy of the earliest exchange for the path that qualifies, or nothing at the time limit.
// One that ended short of the bytes qualifies too, so callers must check bodyBytesSent; with bytes
// 0 the arrival of the request is enough.
std::optional<HostileWebPeer::Exchange> HostileWebPeer::waitForSent(const std::string& path, uint64_t bytes,
                                                                    Duration limit) const
{
    std::unique_lock lock(state_->mutex);
    std::optional<Exchange> found;
    state_->changed.wait_for(lock, limit, [&] {
        for (const Exchange& e : state_->exchanges)
            if (e.path == "/" + path && (e.bodyBytesSent >= bytes || e.ended)) {
                found = e;
                return true;
            }
        return false;
    });
    return found;
}

// With repeated requests for one path this gives the earliest ended one each time, not the latest.
std::optional<HostileWebPeer::Exchange> HostileWebPeer::waitForEnd(const std::string& path, Duration limit) const
{
    std::unique_lock lock(state_->mutex);
    std::optional<Exchange> found;
    state_->changed.wait_for(lock, limit, [&] {
        for (const Exchange& e : state_->exchanges)
            if (e.path == "/" + path && e.ended) {
                found = e;
                return true;
            }
        return false;
    });
    return found;
}
