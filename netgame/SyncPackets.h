#pragma once
// The server's forwarded sync records of other players, read by the packet loop and
// handed to one receiver: the seam where the remote players and the vehicle pool take
// them. mainThread only.
#include <cstdint>

#include "netgame/SyncRecords.h"

class CNetGame;
struct Packet;

// What the packet loop hands on. Ids are already bounded to their tables (player ids
// below 1004, vehicle ids below 2000); the receiver looks them up in its pool and drops
// a record for an id without an object. stamp: the timestamp prefix's value, 0 without.
class NetSyncReceiver {
public:
    virtual ~NetSyncReceiver() = default;
    virtual void OnFootSync(uint16_t playerId, const NetFootSync& record, uint32_t stamp);
    virtual void OnVehicleSync(uint16_t playerId, const NetDriverSync& record, uint32_t stamp);
    virtual void OnPassengerSync(uint16_t playerId, const NetPassengerSync& record);
    virtual void OnAimSync(uint16_t playerId, const NetAimSync& record);
    // To the vehicle pool's unoccupied-sync handling, when that player exists.
    virtual void OnUnoccupiedSync(uint16_t playerId, const NetUnoccupiedSync& record);
    // Never for the local player's own id.
    virtual void OnShotSync(uint16_t playerId, const NetShotSync& record);
    virtual void OnTrailerSync(uint16_t playerId, const NetTrailerSync& record);
    // The byte goes on the vehicle of that id (its sound state).
    virtual void OnVehicleSoundState(uint16_t vehicleId, uint8_t soundState);
};

// The receiver in use (a default that logs until the remote players take over). Null
// puts the default back; returns the one replaced.
NetSyncReceiver* NetSync_SetReceiver(NetSyncReceiver* receiver);
NetSyncReceiver& NetSync_Receiver();

// The packet loop's sync branch: true when the packet was a sync record (handled or
// dropped), false for other ids.
bool NetGame_HandleSyncPacket(CNetGame& game, const Packet* packet);
