#pragma once
// A web server on 127.0.0.1 that tests set against the client as a hostile one would
// behave: per path it answers honestly, at a steady pace, with more bytes than it should,
// a byte at a time, or part of a body and then nothing. It records what it received and
// how each answer ended (all sent, or the client hung up after so many bytes), so a test
// asserts on what the client did to the peer as well as on our own files.
//
// Plain HTTP/1.1, one request per connection. One thread accepts; each connection has
// its own; stop() (and the destructor) ends every answer and joins them all.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class HostileWebPeer {
public:
    using Duration = std::chrono::milliseconds;

    // How a path is answered (status 200 unless told otherwise).
    struct Answer {
        enum class Kind {
            Whole,     // the body, its length announced
            Paced,     // the body in pieces of `piece` bytes, one every `interval`
            Trickle,   // the body one byte every `interval`
            Stall,     // the length announced, `stallAfter` bytes sent, then nothing
            Oversize,  // `oversizeBytes` of filler, announced only when `announce`
        };
        Kind kind = Kind::Whole;
        int status = 200;
        std::string body;
        std::size_t piece = 0;
        Duration interval{0};
        std::size_t stallAfter = 0;
        uint64_t oversizeBytes = 0;
        bool announce = true;

        static Answer whole(std::string body, int status = 200);
        static Answer paced(std::string body, std::size_t piece, Duration interval);
        static Answer trickle(std::string body, Duration interval);
        static Answer stall(std::string body, std::size_t after);
        static Answer oversize(uint64_t bytes, bool announce);
    };

    // One request and what became of its answer.
    struct Exchange {
        std::string method;
        std::string path;       // as sent, without the query
        std::string userAgent;  // empty when none was sent
        std::string body;       // a POST's body
        uint64_t bodyBytesSent = 0;
        bool ended = false;          // the answer is over, one way or the other
        bool allSent = false;        // every byte it meant to send went out
        bool clientHungUp = false;   // the client closed the connection first
    };

    HostileWebPeer();
    ~HostileWebPeer();
    HostileWebPeer(const HostileWebPeer&) = delete;
    HostileWebPeer& operator=(const HostileWebPeer&) = delete;

    bool start();  // false when no socket could be had
    void stop();   // ends every answer and joins every thread
    std::string baseUrl() const;  // "http://127.0.0.1:<port>/"

    // `path` without the leading '/'; paths not set are answered 404.
    void answer(const std::string& path, Answer answer);

    std::vector<Exchange> exchanges() const;
    // Bounded waits (the limit only guards against a hang): the first request for
    // `path` once it has sent at least `bytes` of its body, or once its answer ended.
    std::optional<Exchange> waitForSent(const std::string& path, uint64_t bytes,
                                        Duration limit = Duration(60000)) const;
    std::optional<Exchange> waitForEnd(const std::string& path, Duration limit = Duration(60000)) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
