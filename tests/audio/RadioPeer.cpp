// The server streams' HTTP test peer (see RadioPeer.h).
#include "tests/audio/RadioPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tools/soundbank/SoundBankWriter.h"

namespace {

// Looks only behind line breaks, so the request line is never taken for a header. The name matches
// in either case and must be followed directly by a colon: "range:  bytes=5-" gives "bytes=5-" for
// "Range". An absent header gives an empty string.
std::string HeaderValue(const std::string& head, const std::string& name)
{
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        if (head.size() - at > name.size() && strncasecmp(head.c_str() + at, name.c_str(), name.size()) == 0 &&
            head[at + name.size()] == ':') {
            size_t from = at + name.size() + 1;
            while (from < head.size() && head[from] == ' ')
                ++from;
            return head.substr(from, head.find("\r\n", from) - from);
        }
    }
    return {};
}

}  // namespace

RadioPeer::~RadioPeer() { Stop(); }

// Binds to port 0, so the system picks a free port, which getsockname then reads back for Url. The
// accept thread starts last, once the members it uses are set. After a failure, Stop closes what
// was opened.
bool RadioPeer::Start()
{
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 || pipe2(wakePipe_, O_CLOEXEC) != 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd_, 64) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

// The order matters: raise the flag, wake and join the accept thread so that no more connection
// threads appear, join those, and close the shared descriptors last, when no thread polls them. A
// second call returns at once. The flag is never lowered, so a peer serves for one run only.
void RadioPeer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_ || listenFd_ < 0)
            return;
        stopping_ = true;
        // Unblocks every send and read of the connections.
        for (const auto& c : connections_)
            if (c->open)
                shutdown(c->fd, SHUT_RDWR);
    }
    changed_.notify_all();
    if (wakePipe_[1] >= 0)
        (void)!write(wakePipe_[1], "x", 1);
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::vector<std::thread> threads;
    {
        // The threads are taken out under the lock but joined without it, because Answer needs the
        // lock to finish.
        std::lock_guard<std::mutex> guard(lock_);
        threads.swap(threads_);
    }
    for (std::thread& t : threads)
        t.join();
    close(listenFd_);
    close(wakePipe_[0]);
    close(wakePipe_[1]);
    listenFd_ = wakePipe_[0] = wakePipe_[1] = -1;
}

std::string RadioPeer::Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

// Replaces an earlier route for the path. Answer works on its own copy, so a connection already
// being answered keeps the old route.
void RadioPeer::Serve(const std::string& path, Route route)
{
    std::lock_guard<std::mutex> guard(lock_);
    routes_[path] = std::move(route);
}

std::vector<RadioPeer::Request> RadioPeer::Requests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

// Counts the status line and headers as well as the body, and includes closed connections, which
// stay in the list.
uint64_t RadioPeer::BytesSent(const std::string& path) const
{
    std::lock_guard<std::mutex> guard(lock_);
    uint64_t total = 0;
    for (const auto& c : connections_)
        if (c->path == path)
            total += c->sent;
    return total;
}

// A connection counts from the moment its request has been read, not from the accept, since its
// path is unknown until then.
int RadioPeer::Connections(const std::string& path) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return int(std::count_if(connections_.begin(), connections_.end(), [&](const auto& c) { return c->path == path; }));
}

int RadioPeer::OpenConnections(const std::string& path) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return int(std::count_if(connections_.begin(), connections_.end(),
                             [&](const auto& c) { return c->path == path && c->open; }));
}

bool RadioPeer::WaitForConnection(const std::string& path, std::chrono::seconds limit) const
{
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, limit, [&] {
        return std::any_of(connections_.begin(), connections_.end(), [&](const auto& c) { return c->path == path; });
    });
}

// Also true at once when the path has had no connection yet, so wait for the connection first if
// one is expected.
bool RadioPeer::WaitUntilClosed(const std::string& path, std::chrono::seconds limit) const
{
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, limit, [&] {
        return std::none_of(connections_.begin(), connections_.end(),
                            [&](const auto& c) { return c->path == path && c->open; });
    });
}

bool RadioPeer::Stopping() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return stopping_;
}

void RadioPeer::AcceptLoop()
{
    for (;;) {
        // Sleeps without a timeout; the byte Stop writes to the pipe is what ends the wait.
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // A small send buffer: what was sent is close to what the client took.
        const int bytes = 16 << 10;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        std::lock_guard<std::mutex> guard(lock_);
        // A client accepted while Stop is under way gets no thread, so its descriptor is closed
        // here.
        if (stopping_) {
            close(fd);
            return;
        }
        threads_.emplace_back([this, connection] { Answer(connection); });
    }
}

bool RadioPeer::SendAll(Connection& c, const char* data, size_t n)
{
    while (n > 0) {
        // In pieces, so that the count follows what the client takes.
        const ssize_t sent = send(c.fd, data, std::min<size_t>(n, 4096), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        {
            // Held only for the count: send can block on a slow client, and Stop and the counting
            // methods must get the lock meanwhile.
            std::lock_guard<std::mutex> guard(lock_);
            c.sent += uint64_t(sent);
        }
        data += sent;
        n -= size_t(sent);
    }
    return true;
}

// Runs on the connection's own thread: reads the request head, records it, sends the route's
// answer and then holds the connection until the client closes or the peer stops. Bodies go out
// only with status 200; an unknown path gets a 404.
void RadioPeer::Answer(std::shared_ptr<Connection> connection)
{
    Connection& c = *connection;
    std::string head;
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
        const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        head.append(buffer, size_t(got));
    }
    Route route;
    bool known = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const size_t space = head.find(' ');
        const size_t end = head.find(' ', space + 1);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so two characters from position 4 give
        // "/a". Path, request and connection are stored under one lock, so a waiter never sees a
        // listed connection without its path.
        c.path = space == std::string::npos ? "" : head.substr(space + 1, end - space - 1);
        requests_.push_back({c.path, HeaderValue(head, "User-Agent"), HeaderValue(head, "Range")});
        connections_.push_back(connection);
        if (auto it = routes_.find(c.path); it != routes_.end()) {
            route = it->second;
            known = true;
        }
    }
    changed_.notify_all();
    if (!known)
        route.status = 404;
    static const std::string kNone;
    const std::string& body = route.body ? *route.body : kNone;
    std::string answer = "HTTP/1.1 " + std::to_string(route.status) + (route.status == 200 ? " OK" : " Not Found") +
                         "\r\nContent-Type: " + route.contentType + "\r\nConnection: close\r\n";
    // The length covers the route's head too: 44 bytes of head and 1000 of body announce 1044. An
    // endless answer announces none, so the client reads until the connection ends.
    if (!route.endless)
        answer += "Content-Length: " + std::to_string(route.head.size() + (route.status == 200 ? body.size() : 0)) +
                  "\r\n";
    answer += "\r\n" + route.head;
    bool going = SendAll(c, answer.data(), answer.size());
    // An empty body must skip the loop, or an endless route would spin without sending.
    if (route.status == 200 && !body.empty()) {
        do {
            if (route.trickle.count() > 0) {
                for (size_t i = 0; going && i < body.size(); ++i) {
                    // Waits out the interval, but hears at once when the client closes.
                    pollfd p{c.fd, POLLIN | POLLRDHUP, 0};
                    // A timeout is the normal case and lets the next byte go. Readable data is
                    // read and dropped; a result of 0 or less means the client has gone.
                    if (poll(&p, 1, int(route.trickle.count())) > 0 && recv(c.fd, buffer, sizeof buffer, 0) <= 0)
                        going = false;
                    going = going && !Stopping() && SendAll(c, body.data() + i, 1);
                }
            } else {
                going = going && SendAll(c, body.data(), body.size());
            }
        } while (going && route.endless && !Stopping());
    }
    // A finished answer waits for the client to close: the connection's end is the client's.
    while (going && !Stopping()) {
        // The 100 ms limit lets the loop notice a stop even if the client stays silent.
        pollfd p{c.fd, POLLIN | POLLRDHUP, 0};
        if (poll(&p, 1, 100) > 0 && recv(c.fd, buffer, sizeof buffer, 0) <= 0)
            break;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Marked and closed under the lock, so Stop cannot shut down a descriptor number that has
        // since been given to something else.
        c.open = false;
        close(c.fd);
    }
    changed_.notify_all();
}

std::string RadioPeer_EndlessWaveHead(uint32_t rate, uint16_t channels)
{
    // Without samples the image is just its header. The offsets 4 and 40 fit the plain 44-byte
    // layout; an extra chunk before the data would move the second.
    const std::vector<uint8_t> empty = SoundBank_WaveImage({}, rate, channels);
    std::string head(empty.begin(), empty.end());
    // The RIFF and data lengths: all ones.
    head.replace(4, 4, 4, '\xFF');
    head.replace(40, 4, 4, '\xFF');
    return head;
}
