/*
 * Makes the test server's clients see each other, by passing on their joins, spawns, sync records,
 * vehicle calls and departures. The list of members is the shared state: Update matches it to the
 * server's connections and the join script's spawned clients, while Forward and the vehicle calls
 * look the sender up in it. A client must therefore have been taken in by an Update after its
 * spawn before anything it sends is relayed. Forward also keeps each member's last position, which
 * Update uses to place that player for a newcomer.
 */
#include "tools/testserver/SyncRelay.h"

#include <algorithm>
#include <cstring>

#include "src/core/DebugLog.h"
#include "tools/testserver/RemotePlayers.h"
#include "tools/testserver/SyncRecords.h"
#include "transport/BitStream.h"

namespace {

constexpr int kRecordReliability = 7;  // unreliable sequenced, as clients send them

// The records a client sends, by packet id: the bytes after the id.
constexpr uint8_t kAimRecord = 203, kShotRecord = 206, kUnoccupiedRecord = 209, kTrailerRecord = 210;
// These lengths guard every read: RecordReader checks no bounds, so a record must match its kind's
// length before a writer reads it. The on-foot fields, for example, reach up to byte 63 of 68.
constexpr size_t kFootBytes = 68, kDriverBytes = 63, kPassengerBytes = 24, kAimBytes = 31, kShotBytes = 40,
                 kUnoccupiedBytes = 67, kTrailerBytes = 54;

// Little-endian reads at a byte offset of the record (after its id).
class RecordReader {
public:
    // The packet must hold at least its id byte, and must outlive the reader, which points into it
    // instead of copying.
    explicit RecordReader(const std::vector<uint8_t>& packet)
        : id(packet[0]), bytes(packet.data() + 1), size(packet.size() - 1)
    {
    }
    uint8_t Id() const { return id; }
    const uint8_t* Body() const { return bytes; }
    size_t Size() const { return size; }
    // The low byte comes first: E8 03 reads as 0x03E8, which is 1000.
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
    int16_t I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint8_t U8(size_t at) const { return bytes[at]; }
    float F32(size_t at) const
    {
        float v = 0;
        // Fields can start at any offset, such as 6 or 38, so the bytes are copied out instead of
        // read through a float pointer, which could be misaligned.
        std::memcpy(&v, bytes + at, sizeof v);
        return v;
    }
    SyncVector Vector(size_t at) const { return {F32(at), F32(at + 4), F32(at + 8)}; }
    // The order w, x, y, z is that of the SyncRotation members these values initialise.
    SyncRotation Rotation(size_t at) const { return {F32(at), F32(at + 4), F32(at + 8), F32(at + 12)}; }

private:
    uint8_t id;
    const uint8_t* bytes;
    size_t size;
};

// Takes the place from the client's own uncompressed record: at byte 6 on foot, at 24 otherwise.
// It must be given only on-foot or driver records whose length has been checked.
void KeepPosition(const std::vector<uint8_t>& record, float position[3])
{
    const SyncVector at = RecordReader(record).Vector(record[0] == kSyncPacketFoot ? 6 : 24);
    position[0] = at.x;
    position[1] = at.y;
    position[2] = at.z;
}

// The on-foot and driver records go on in their compressed forms.
void WriteFoot(BitStream& out, const RecordReader& r, uint16_t playerId)
{
    FootRecord f;
    f.leftRight = r.I16(0);
    f.upDown = r.I16(2);
    f.keys = r.U16(4);
    f.position = r.Vector(6);
    f.rotation = r.Rotation(18);
    f.health = r.U8(34);
    f.armour = r.U8(35);
    // Only the low six bits are taken as the weapon; the upper two aren't passed on.
    f.weapon = r.U8(36) & 0x3F;
    f.specialAction = r.U8(37);
    f.moveSpeed = r.Vector(38);
    f.surfOffset = r.Vector(50);
    f.surfId = r.U16(62);
    SyncRecords_WriteFoot(out, playerId, f);
}

void WriteDriver(BitStream& out, const RecordReader& r, uint16_t playerId)
{
    DriverRecord d;
    d.vehicleId = r.U16(0);
    d.leftRight = r.I16(2);
    d.upDown = r.I16(4);
    d.keys = r.U16(6);
    d.rotation = r.Rotation(8);
    d.position = r.Vector(24);
    d.moveSpeed = r.Vector(36);
    d.vehicleHealth = r.F32(48);
    d.health = r.U8(52);
    d.armour = r.U8(53);
    d.weapon = r.U8(54) & 0x3F;
    // The trailer's id is at byte 57; bytes 55 and 56 before it aren't read.
    d.trailerId = r.U16(57);
    SyncRecords_WriteDriver(out, playerId, d);
}

// The others go whole after the player's id.
void WriteAfterId(BitStream& out, const RecordReader& r, uint16_t playerId)
{
    BitStream_WriteU8(out, r.Id());
    BitStream_WriteU16(out, playerId);
    out.WriteBytes(r.Body(), static_cast<int>(r.Size()));
}

// One row per kind of record that is passed on. A new kind needs its id, its exact length and a
// writer that reads no further than that length.
struct ForwardedKind {
    uint8_t id;
    size_t bytes;  // after the id
    void (*write)(BitStream& out, const RecordReader& r, uint16_t playerId);
};
constexpr ForwardedKind kForwarded[] = {
    {kSyncPacketFoot, kFootBytes, WriteFoot},
    {kSyncPacketDriver, kDriverBytes, WriteDriver},
    {kSyncPacketPassenger, kPassengerBytes, WriteAfterId},
    {kAimRecord, kAimBytes, WriteAfterId},
    {kShotRecord, kShotBytes, WriteAfterId},
    {kUnoccupiedRecord, kUnoccupiedBytes, WriteAfterId},
    {kTrailerRecord, kTrailerBytes, WriteAfterId},
};

}  // namespace

// Gives the packet for the other clients, or an empty vector when the record isn't to be passed
// on: it is empty, its id isn't in the table, or its length is wrong. An on-foot packet must be
// exactly 69 bytes, the id and 68 more.
std::vector<uint8_t> SyncRelay_Forwarded(const std::vector<uint8_t>& record, uint16_t playerId)
{
    if (record.empty())
        return {};
    for (const ForwardedKind& kind : kForwarded) {
        if (kind.id != record[0])
            continue;
        if (record.size() - 1 != kind.bytes)
            return {};
        BitStream out;
        kind.write(out, RecordReader(record), playerId);
        return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
    }
    return {};
}

SyncRelay::SyncRelay(TestServer& s, JoinScript& j) : server(s), join(j)
{
    // Puts the relay behind whatever handler each vehicle call already has, which still runs
    // first, even for a sender that isn't a member. Handlers to be kept must be registered before
    // the relay is made. The lambda holds this, so the relay must live as long as the server may
    // call it.
    for (uint8_t id : {kTestCallEnterVehicle, kTestCallExitVehicle}) {
        TestServer::CallHandler before = server.Handler(id);
        server.RegisterCall(id, [this, before](const ReceivedCall& call) {
            if (before)
                before(call);
            OnVehicleCall(call);
        });
    }
}

// The result points into members, so it is good only until an entry is added or removed. Null
// means the address has not been taken in yet, or has left.
SyncRelay::Member* SyncRelay::Find(const PeerAddress& address)
{
    for (Member& m : members)
        if (m.address == address)
            return &m;
    return nullptr;
}

// Two calls bring a player to one client. The join goes first because it carries the name, while
// the spawn refers to the player by id alone.
void SyncRelay::Introduce(const Member& who, const PeerAddress& to)
{
    BitStream joined;
    TestServer_WritePlayerJoined(joined, who.id, who.name);
    server.SendCall(kTestCallPlayerJoined, joined, to, 8);
    BitStream spawned;
    // A client's player is given no colour: his tag stays in the colour table's 0.
    TestServer_WritePlayerSpawned(spawned, who.id, who.skin, {who.position[0], who.position[1], who.position[2]},
                                  0.0f, 0);
    server.SendCall(kTestCallPlayerSpawned, spawned, to, 8);
}

// Can be run again and again: a client causes calls only when it has gone or its count of spawns
// has changed. Departures are handled first, so newcomers aren't introduced to players who have
// left.
void SyncRelay::Update()
{
    // Those gone leave the others' games.
    const std::vector<PeerAddress> connected = server.Connections();
    // The index moves on only when the member stays, since an erase brings the next one to the
    // same index.
    for (size_t i = 0; i < members.size();) {
        if (std::find(connected.begin(), connected.end(), members[i].address) != connected.end()) {
            ++i;
            continue;
        }
        // Copied because the id is still needed once the entry is erased. Erasing first leaves in
        // the list just those who are to be told.
        const Member gone = members[i];
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
        BitStream left;
        BitStream_WriteU16(left, gone.id);
        BitStream_WriteU8(left, 0);
        for (const Member& m : members)
            server.SendCall(kTestCallPlayerLeft, left, m.address, 8);
        DebugLog("[Debug]: testserver: player %u left the others\n", gone.id);
    }
    for (const JoinedClient& c : join.Clients()) {
        // The connection is checked here too: a client still listed as spawned after it has gone
        // would otherwise be taken in again right after its removal above.
        if (!c.spawned || std::find(connected.begin(), connected.end(), c.address) == connected.end())
            continue;
        Member* m = Find(c.address);
        // The same count means this spawn has already been shown to the others.
        if (m && m->spawnedCalls == c.spawnedCalls)
            continue;
        if (!m) {
            // A newcomer meets those already in the game, and they meet it.
            Member fresh;
            fresh.address = c.address;
            fresh.id = c.playerId;
            fresh.name = c.nickname;
            // The newcomer isn't in the list yet, so it isn't introduced to itself. When C joins A
            // and B, it gets both here, and each of them gets C below: four introductions, eight
            // calls.
            for (const Member& other : members)
                Introduce(other, c.address);
            members.push_back(fresh);
            // Taken after the push, which may move the entries.
            m = &members.back();
        }
        // Spawned (again): the others see it where its spawn put it.
        m->spawnedCalls = c.spawnedCalls;
        m->skin = c.skin;
        // Set before the introductions below, which send this position.
        std::copy(c.spawnAt, c.spawnAt + 3, m->position);
        // A respawn comes through here as well, so the others get the join call again along with
        // the spawn.
        for (const Member& other : members)
            if (&other != m)
                Introduce(*m, other.address);
        DebugLog("[Debug]: testserver: player %u brought to %zu other players\n", m->id, members.size() - 1);
    }
}

// True means the packet was a member's valid record and has been dealt with, even if there was no
// other member to send it to. False leaves it to the caller: an unknown sender, an empty packet or
// a record that isn't forwarded.
bool SyncRelay::Forward(const ReceivedPacket& packet)
{
    Member* from = Find(packet.sender);
    if (!from || packet.data.empty())
        return false;
    const std::vector<uint8_t> forwarded = SyncRelay_Forwarded(packet.data, from->id);
    if (forwarded.empty())
        return false;
    // Keeps the place for introductions to later newcomers. It is read from the original packet,
    // whose fields are at fixed offsets, not from the compressed one.
    if (packet.data[0] == kSyncPacketFoot || packet.data[0] == kSyncPacketDriver)
        KeepPosition(packet.data, from->position);
    BitStream out;
    out.WriteBytes(forwarded.data(), static_cast<int>(forwarded.size()));
    for (const Member& m : members)
        if (&m != from)
            server.SendPacket(out, m.address, kRecordReliability, 1);
    return true;
}

// Tells the other members that the sender enters or leaves a vehicle, under the same call id but
// with the player's id put in front.
void SyncRelay::OnVehicleCall(const ReceivedCall& call)
{
    const Member* from = Find(call.sender);
    if (!from)
        return;
    // Enter: u16 vehicle, u8 passenger; exit: u16 vehicle. The others get them after the id.
    const uint32_t bytes = call.id == kTestCallEnterVehicle ? 3 : 2;
    // An enter call needs at least 24 bits, an exit call 16. Both the bit count and the stored
    // bytes are checked, as the copy and the log line below read those bytes. A longer call is
    // accepted, but only its first bytes are passed on.
    if (call.bitCount < bytes * 8 || call.parameters.size() < bytes)
        return;
    BitStream out;
    BitStream_WriteU16(out, from->id);
    out.WriteBytes(call.parameters.data(), static_cast<int>(bytes));
    for (const Member& m : members)
        if (&m != from)
            server.SendCall(call.id, out, m.address, 8);
    DebugLog("[Debug]: testserver: player %u %s vehicle %u, told the others\n", from->id,
             call.id == kTestCallEnterVehicle ? "enters" : "leaves", call.parameters[0] | call.parameters[1] << 8);
}
