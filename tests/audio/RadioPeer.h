#pragma once
// A small HTTP peer on 127.0.0.1 for the server streams' tests: a body of fixed length, an
// endless one (a head, then a segment repeated for as long as the client reads) or a
// trickling one (a byte at a time, slowly), chosen by path. It records each request and,
// per connection, the bytes sent and whether the client has closed it. Its own send buffer
// is small, so what it has sent is close to what the client has read.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RadioPeer {
public:
    struct Route {
        int status = 200;
        std::string contentType = "application/octet-stream";
        std::string head;                         // sent once first (a WAVE header)
        std::shared_ptr<const std::string> body;  // the body, or the segment repeated
        bool endless = false;                     // no length announced; the body again and again
        std::chrono::milliseconds trickle{0};     // above 0: one byte of the body per interval
    };
    struct Request {
        std::string path;
        std::string userAgent;
        std::string range;  // the Range header, empty when none
    };

    RadioPeer() = default;
    ~RadioPeer();
    RadioPeer(const RadioPeer&) = delete;
    RadioPeer& operator=(const RadioPeer&) = delete;

    bool Start();
    // Ends every connection and joins every thread; also done by the destructor.
    void Stop();
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    void Serve(const std::string& path, Route route);

    std::vector<Request> Requests() const;
    // Over every connection to the path so far.
    uint64_t BytesSent(const std::string& path) const;
    int Connections(const std::string& path) const;
    int OpenConnections(const std::string& path) const;
    // Waits until a connection to the path has been made, or the limit passes.
    bool WaitForConnection(const std::string& path, std::chrono::seconds limit) const;
    // Waits until every connection to the path has ended, or the limit passes.
    bool WaitUntilClosed(const std::string& path, std::chrono::seconds limit) const;

private:
    struct Connection {
        int fd = -1;
        std::string path;
        uint64_t sent = 0;
        bool open = true;
    };
    void AcceptLoop();
    void Answer(std::shared_ptr<Connection> connection);
    bool SendAll(Connection& c, const char* data, size_t n);
    bool Stopping() const;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::map<std::string, Route> routes_;
    std::vector<Request> requests_;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    bool stopping_ = false;
};

// A WAVE header of 16-bit PCM whose lengths say "no end" (a WAVE written as it plays).
std::string RadioPeer_EndlessWaveHead(uint32_t rate, uint16_t channels);
