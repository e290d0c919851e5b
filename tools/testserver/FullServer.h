#pragma once
// A full server staged for a client: a crowd of remote players walking, running and
// driving about the town, server vehicles parked round it, and the other pools (objects,
// pickups, 3D labels, text draws, gang zones, players) filled to the client's limits with
// one id past each. docs/test-server.md.

#include <cstdint>
#include <deque>
#include <vector>

#include "tools/testserver/RemotePlayers.h"
#include "tools/testserver/TestServer.h"

struct FullServerOptions {
    int crowd = 0;           // remote players moving about the town
    int parkedVehicles = 0;  // server vehicles standing round the town, ids from kFirstParkedId
    // Their models: the parked vehicle k is of model firstParkedModel + k, taken again from
    // the first past lastParkedModel (both the sample town's sedan unless given).
    int32_t firstParkedModel = 400, lastParkedModel = 400;
    bool fillPools = false;  // the other pools to their limits and one past
};

// The client's pool sizes the full server fills (ids 0 to size - 1; the size itself is the
// one past).
struct FullServerLimits {
    static constexpr uint16_t kPlayers = 1004;
    static constexpr uint16_t kVehicles = 2000;
    static constexpr uint16_t kObjects = 1000;
    static constexpr uint32_t kPickups = 4096;
    static constexpr uint16_t kLabels = 3052;
    static constexpr uint16_t kTextDraws = 4096;
    static constexpr uint16_t kZones = 1024;
};

class FullServer {
public:
    static constexpr int kMaxCrowd = FullServerLimits::kPlayers - RemotePlayers::kFirstPlayerId;
    static constexpr uint16_t kFirstParkedId = 1000;
    static constexpr int kMaxParked = FullServerLimits::kVehicles - kFirstParkedId;
    // Calls sent per Run, so that a client's queue fills in steps.
    static constexpr int kCallsPerRun = 64;

    // Who the crowd is (--crowd-kind): half on foot and half driving, all on foot, or all
    // driving.
    enum class CrowdKind { Both, OnFoot, Driving };

    // The crowd's plans: a quarter walk round the square, a quarter run round the pavements
    // of the streets about it, half drive laps of those streets (cars of the sample town's
    // model), getting out and in again between rounds; on foot, half walk and half run.
    static std::vector<RemotePlayerPlan> CrowdPlans(int count, CrowdKind kind = CrowdKind::Both);

    // firstCrowdId: the player id of the crowd's first player (the crowd's ids are skipped
    // when the player pool is filled, as are the clients').
    FullServer(TestServer& server, FullServerOptions options, uint16_t firstCrowdId);

    // Queues the parked vehicles and the pools for a client that has just spawned (once a
    // client); the player ids in use are left out of the filled player pool.
    void Meet(const PeerAddress& client, const std::vector<uint16_t>& playerIdsInUse);
    // Sends queued calls; logs "full server staged" for a client once its queue is empty.
    void Run();

private:
    struct Call {
        uint8_t id = 0;
        std::vector<uint8_t> bytes;
        uint32_t bits = 0;
    };
    struct Client {
        PeerAddress address;
        std::deque<Call> queue;
        bool reported = false;
    };
    static Call Take(uint8_t id, const BitStream& parameters);
    void Queue(Client& client, const std::vector<uint16_t>& playerIdsInUse) const;

    TestServer& server;
    FullServerOptions options;
    uint16_t firstCrowdId;
    std::vector<Client> clients;
};
