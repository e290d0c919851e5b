#pragma once
// Test tooling: a lossy link for datagrams, deterministic under its seed, and a
// UDP relay on loopback that puts one such link in each direction between a
// client and a server. Time is whatever the caller passes (microseconds), so a
// test can run the relay on a virtual clock.

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "transport/SocketLayer.h"
#include "transport/TransportRandom.h"

struct LinkConditions {
    double loss = 0;           // chance a datagram is dropped
    double duplication = 0;    // chance a delivered datagram arrives twice
    double reordering = 0;     // chance a datagram is held back behind later ones
    int64_t latency = 0;       // microseconds, every datagram
    int64_t jitter = 0;        // microseconds, uniform extra delay 0..jitter
    int64_t reorderDelay = 30'000;  // microseconds added to a reordered datagram
};

struct LinkStatistics {
    uint64_t offered = 0;
    uint64_t dropped = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
    uint64_t delivered = 0;
    uint64_t bytesOffered = 0;
};

// One direction of a link.
class NetworkSimulator {
public:
    NetworkSimulator(const LinkConditions& conditions, uint64_t seed);

    void SetConditions(const LinkConditions& conditions) { conditions_ = conditions; }
    const LinkConditions& GetConditions() const { return conditions_; }

    // A datagram enters the link at time now.
    void Offer(const uint8_t* bytes, int length, int64_t now);
    // The next datagram due at or before now, in delivery order; false when none.
    bool TakeDue(int64_t now, std::vector<uint8_t>* out);
    size_t InFlight() const { return queue_.size(); }
    const LinkStatistics& GetStatistics() const { return statistics_; }

private:
    void Schedule(const uint8_t* bytes, int length, int64_t due);

    LinkConditions conditions_;
    TransportRandom random_;
    uint64_t sequence_ = 0;
    // Keyed by (due time, arrival sequence): ties leave in the order they came.
    std::map<std::pair<int64_t, uint64_t>, std::vector<uint8_t>> queue_;
    LinkStatistics statistics_;
};

// A relay on 127.0.0.1: the client sends to ClientFacingPort(), the server's
// datagrams go back to wherever the client last sent from.
class UdpRelay {
public:
    UdpRelay(const PeerAddress& server, const LinkConditions& toServer, const LinkConditions& toClient, uint64_t seed);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    bool IsOpen() const { return clientSide_ != -1 && serverSide_ != -1; }
    uint16_t ClientFacingPort() const;
    // The server's datagrams are addressed here.
    uint16_t ServerFacingPort() const;
    // Moves waiting datagrams into the links and sends what is due.
    void Pump(int64_t now);

    NetworkSimulator& ToServer() { return toServer_; }
    NetworkSimulator& ToClient() { return toClient_; }

private:
    void Drain(int socket, NetworkSimulator& link, bool fromClient, int64_t now);
    void Flush(int socket, NetworkSimulator& link, const PeerAddress& to, int64_t now);

    PeerAddress server_;
    PeerAddress client_{0, 0};
    int clientSide_ = -1;
    int serverSide_ = -1;
    NetworkSimulator toServer_;
    NetworkSimulator toClient_;
};
