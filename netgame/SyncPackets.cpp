// The packet loop's sync branch: reads each forwarded record with its checks and hands
// it to the sync receiver.
#include "netgame/SyncPackets.h"

#include "netgame/NetGame.h"
#include "netgame/NetVehiclePool.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "transport/BitStream.h"
#include "transport/PacketIds.h"
#include "transport/RakPeerInterface.h"

// ---- The default receiver ----
// Drops the players' records quietly (they come many times a second) until the remote
// players take them over (a driver's and its trailer's records move their vehicles
// there); the unoccupied records move the vehicle pool's vehicles and the sound state
// lands on its vehicle.

void NetSyncReceiver::OnFootSync(uint16_t, const NetFootSync&, uint32_t) {}
void NetSyncReceiver::OnVehicleSync(uint16_t, const NetDriverSync&, uint32_t) {}
void NetSyncReceiver::OnPassengerSync(uint16_t, const NetPassengerSync&) {}
void NetSyncReceiver::OnAimSync(uint16_t, const NetAimSync&) {}
void NetSyncReceiver::OnUnoccupiedSync(uint16_t, const NetUnoccupiedSync& record)
{
    // Without a game or its vehicle pool the record is dropped; the sending player's id plays no
    // part here.
    if (pNetGame && pNetGame->GetVehiclePool())
        pNetGame->GetVehiclePool()->ApplyUnoccupiedSync(record);
}
void NetSyncReceiver::OnShotSync(uint16_t, const NetShotSync&) {}
void NetSyncReceiver::OnTrailerSync(uint16_t, const NetTrailerSync&) {}
void NetSyncReceiver::OnVehicleSoundState(uint16_t vehicleId, uint8_t soundState)
{
    if (pNetGame && pNetGame->GetVehiclePool())
        pNetGame->GetVehiclePool()->ApplySoundState(vehicleId, soundState);
}

namespace {

NetSyncReceiver gDefaultSyncReceiver;
// Never null: NetSync_SetReceiver swaps null for the default, so NetSync_Receiver can dereference
// it untested.
NetSyncReceiver* gSyncReceiver = &gDefaultSyncReceiver;
GAME_HOOK_OBJECT("NetSyncReceiver", NetSyncReceiver, gSyncReceiver, &gDefaultSyncReceiver, OnFootSync, OnVehicleSync,
                 OnPassengerSync, OnAimSync, OnUnoccupiedSync, OnShotSync, OnTrailerSync, OnVehicleSoundState);

// ---- Reading ----

// The stream over one packet, after the optional timestamp prefix and the id byte.
struct SyncPacketIn {
    // Leaves the stream at the first byte after the id. A plain packet has one byte skipped; a
    // timestamped one has six: the prefix, four bytes of stamp and the id.
    explicit SyncPacketIn(const Packet* packet)
        : in(packet->data, static_cast<int>(packet->length), false)
    {
        uint8_t id = 0;
        // The length is tested before data[0] is looked at. Without the prefix, stamp keeps its 0.
        if (packet->length >= 1 && packet->data[0] == PACKET_TIMESTAMP) {
            BitStream_ReadU8(in, &id);
            BitStream_ReadU32(in, &stamp);
        }
        BitStream_ReadU8(in, &id);
    }
    BitStream in;
    uint32_t stamp = 0;
};

bool SyncReadPlayerId(BitStream& in, const char* what, uint16_t* id)
{
    // A failed read leaves no id to name, so this line logs only the kind of record.
    if (!BitStream_ReadU16(in, id)) {
        DebugLog("[Error]: net game: %s packet without its player id; dropped\n", what);
        return false;
    }
    // Bounds the id before a receiver can use it as a table index: 1003 passes, 1004 is dropped.
    if (*id >= kSyncPlayerIds) {
        CountedLogLine(what, "[Error]: net game: %s packet for player id %u beyond its pool; dropped\n", what, *id);
        return false;
    }
    return true;
}

// A fixed record after a u16 player id.
template <class Record>
bool SyncReadIdAndRecord(BitStream& in, const char* what, uint16_t* id, Record* record)
{
    // The order matters: the id comes first in the stream, and a refused id leaves the record
    // unread.
    return SyncReadPlayerId(in, what, id) && SyncRecord_Read(in, record);
}

}  // namespace

// The caller keeps ownership of the receiver, which must outlive its use here. Passing the
// returned pointer to a later call restores the earlier receiver.
NetSyncReceiver* NetSync_SetReceiver(NetSyncReceiver* receiver)
{
    NetSyncReceiver* previous = gSyncReceiver;
    gSyncReceiver = receiver ? receiver : &gDefaultSyncReceiver;
    return previous;
}

NetSyncReceiver& NetSync_Receiver() { return *gSyncReceiver; }

bool NetGame_HandleSyncPacket(CNetGame& game, const Packet* packet)
{
    // data[0] is read next, so a packet without bytes is turned away first.
    if (!packet->data || packet->length == 0)
        return false;
    uint8_t id = packet->data[0];
    // The prefix byte and four stamp bytes fill offsets 0 to 4, so the id is at offset 5 and the
    // packet needs at least 6 bytes.
    if (id == PACKET_TIMESTAMP) {
        if (packet->length < 6)
            return false;
        id = packet->data[5];
    }
    // In the cases that test this, a packet arriving outside the connected state is left unread
    // but still reported as handled, so the caller does not take it for an unknown id.
    const bool inGame = game.GetState() == NETSTATE_CONNECTED;
    // Starts again from the first byte and skips the prefix and id itself; the peek above only
    // chose the case.
    SyncPacketIn p(packet);
    uint16_t player = 0;
    NetSyncReceiver& to = NetSync_Receiver();
    switch (id) {
    case PACKET_FOOT_SYNC: {
        NetFootSync r;
        // The compressed reader takes the player id from the stream and bounds it itself, so
        // SyncReadPlayerId is not used here.
        if (inGame && SyncRecord_ReadCompressed(p.in, &player, &r))
            to.OnFootSync(player, r, p.stamp);
        return true;
    }
    case PACKET_VEHICLE_SYNC: {
        NetDriverSync r;
        if (inGame && SyncRecord_ReadCompressed(p.in, &player, &r))
            to.OnVehicleSync(player, r, p.stamp);
        return true;
    }
    case PACKET_PASSENGER_SYNC: {
        NetPassengerSync r;
        // The label names the record in the log if its player id is missing or out of range; the
        // fixed reader has its own label for the rest.
        if (inGame && SyncReadIdAndRecord(p.in, "passenger", &player, &r))
            to.OnPassengerSync(player, r);
        return true;
    }
    case PACKET_AIM_SYNC: {
        NetAimSync r;
        if (inGame && SyncReadIdAndRecord(p.in, "aim", &player, &r))
            to.OnAimSync(player, r);
        return true;
    }
    case PACKET_UNOCCUPIED_SYNC: {
        NetUnoccupiedSync r;
        if (inGame && SyncReadIdAndRecord(p.in, "unoccupied", &player, &r))
            to.OnUnoccupiedSync(player, r);
        return true;
    }
    case PACKET_SHOT_SYNC: {
        NetShotSync r;
        // Our own shots come back from the server: they are already in the world.
        if (inGame && SyncReadIdAndRecord(p.in, "shot", &player, &r) && player != game.GetLocalPlayerId())
            to.OnShotSync(player, r);
        return true;
    }
    case PACKET_TRAILER_SYNC: {
        NetTrailerSync r;
        if (SyncReadIdAndRecord(p.in, "trailer", &player, &r))
            to.OnTrailerSync(player, r);
        return true;
    }
    case PACKET_VEHICLE_SOUND_STATE: {
        uint16_t vehicle = 0;
        uint8_t state = 0;
        // This packet carries no player id: a u16 vehicle id comes first, then the state byte.
        if (!BitStream_ReadU16(p.in, &vehicle) || !BitStream_ReadU8(p.in, &state))
            DebugLog("[Error]: net game: vehicle sound state cut short; dropped\n");
        else if (vehicle >= kSyncVehicleIds)
            CountedLogLine("sound state id beyond", "[Error]: net game: sound state for vehicle id %u beyond its pool; dropped\n", vehicle);
        else
            to.OnVehicleSoundState(vehicle, state);
        return true;
    }
    default:
        // Not a sync id: nothing was handed on, and the caller may try its other branches.
        return false;
    }
}
