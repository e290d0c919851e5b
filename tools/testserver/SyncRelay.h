#pragma once
// The clients' sync records relayed to one another, as the game server forwards them: each
// client that spawned is brought to the others as a player of its own id (joined, then
// spawned with its skin where it is), its on-foot and driver records go on in their
// compressed forms, its passenger, aim, unoccupied-vehicle, shot and trailer records after
// its id, and its enter- and exit-vehicle calls with its id. A client that leaves leaves the
// others' games. docs/test-server.md.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/testserver/JoinScript.h"
#include "tools/testserver/TestServer.h"

// A client's own record (the packet as the client sends it, its id first) as the server
// forwards it from player id: the packet for the others, empty when it is not a record
// the server forwards or does not hold its kind's size.
std::vector<uint8_t> SyncRelay_Forwarded(const std::vector<uint8_t>& record, uint16_t playerId);

class SyncRelay {
public:
    // Takes over the enter- and exit-vehicle calls; the handlers registered for them before
    // still run first.
    SyncRelay(TestServer& server, JoinScript& join);

    // Brings clients that spawned (or spawned again) to the others and tells the others
    // when one has left. Call after each JoinScript::Poll.
    void Update();
    // Forwards a client's record to the other clients; true when it was one.
    bool Forward(const ReceivedPacket& packet);

private:
    struct Member {
        PeerAddress address{};
        uint16_t id = 0;
        std::string name;
        int32_t skin = 0;
        float position[3] = {0, 0, 0};
        int spawnedCalls = 0;
    };
    Member* Find(const PeerAddress& address);
    void Introduce(const Member& who, const PeerAddress& to);
    void OnVehicleCall(const ReceivedCall& call);

    TestServer& server;
    JoinScript& join;
    std::vector<Member> members;
};
