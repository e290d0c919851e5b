#pragma once
// The sync records: the small fixed records each client sends about its own player
// many times a second and the server forwards to the others (docs/netgame.md "Sync
// records"). Fixed records travel as one block of bytes after the packet id; the
// server forwards on-foot and driver records in a compressed form. Pure data and
// codecs: no net game needed.
//
// Every decoder checks what it reads: a short record, a number outside its kind's range
// (NetRanges.h: places in the world, rotations and directions, speeds, turn speeds,
// health), an id beyond its table or a weapon beyond the weapon table is refused (false)
// with one log line, and the output is then not to be used.
#include <cstdint>

class BitStream;

enum : uint8_t {
    PACKET_VEHICLE_SYNC = 200,
    PACKET_AIM_SYNC = 203,
    PACKET_WEAPONS_UPDATE = 204,
    PACKET_SHOT_SYNC = 206,
    PACKET_FOOT_SYNC = 207,
    PACKET_UNOCCUPIED_SYNC = 209,
    PACKET_TRAILER_SYNC = 210,
    PACKET_PASSENGER_SYNC = 211,
    PACKET_SPECTATOR_SYNC = 212,
    PACKET_VEHICLE_SOUND_STATE = 253,
};

// Bounds of the ids inside records (the tables they index).
constexpr uint16_t kSyncNoId = 0xFFFF;
constexpr uint32_t kSyncPlayerIds = 1004;
constexpr uint32_t kSyncVehicleIds = 2000;
constexpr uint32_t kSyncObjectIds = 1000;
constexpr uint32_t kSyncWeaponTypes = 47;
// Surf entity ids: 1 to 1999 a vehicle the ped stands on; from 2000 on what else is under
// it (a model index + 2000), which asks nothing of the receiver.
constexpr uint32_t kSyncSurfObjectBase = 2000;
constexpr uint8_t kSyncMaxSeat = 8;

struct SyncVec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
// A place inside the world: the sector grid's square on x and y, as far up and down on
// z. Positions beyond it are refused (no ped or vehicle is put there).
bool SyncRecord_InWorld(float x, float y, float z);
inline bool SyncRecord_InWorld(const SyncVec3& v) { return SyncRecord_InWorld(v.x, v.y, v.z); }
// Rotation as w, x, y, z (the sender negates w).
struct SyncQuat {
    float w = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};

// 68 bytes, PACKET_FOOT_SYNC.
struct NetFootSync {
    static constexpr int kBytes = 68;
    int16_t leftRight = 0;
    int16_t upDown = 0;
    uint16_t keys = 0;
    SyncVec3 position;
    SyncQuat rotation;
    uint8_t health = 0;
    uint8_t armour = 0;
    uint8_t weapon = 0;         // low 6 bits
    uint8_t specialAction = 0;  // 1 while ducking
    SyncVec3 moveSpeed;
    SyncVec3 surfOffset;
    uint16_t surfId = 0;  // vehicle id, else model + 2000; 0 (sent) or 0xFFFF (received) = none
    uint32_t reserved = 0;
};

// 63 bytes, PACKET_VEHICLE_SYNC.
struct NetDriverSync {
    static constexpr int kBytes = 63;
    uint16_t vehicleId = 0;
    int16_t leftRight = 0;
    int16_t upDown = 0;
    uint16_t keys = 0;
    SyncQuat rotation;
    SyncVec3 position;
    SyncVec3 moveSpeed;
    float vehicleHealth = 0.0f;
    uint8_t driverHealth = 0;
    uint8_t driverArmour = 0;
    uint8_t weapon = 0;
    uint8_t siren = 0;
    uint8_t landingGear = 0;
    uint16_t trailerId = 0;  // 0 = none
    float trainSpeed = 0.0f;
};

// 24 bytes, PACKET_PASSENGER_SYNC.
struct NetPassengerSync {
    static constexpr int kBytes = 24;
    uint16_t vehicleId = 0;
    uint8_t seat = 0;  // low 7 bits
    uint8_t zero = 0;
    uint8_t health = 0;
    uint8_t armour = 0;
    int16_t leftRight = 0;
    int16_t upDown = 0;
    uint16_t keys = 0;
    SyncVec3 position;
};

// 31 bytes, PACKET_AIM_SYNC.
struct NetAimSync {
    static constexpr int kBytes = 31;
    uint8_t cameraMode = 0;
    SyncVec3 front;
    SyncVec3 source;
    float zero = 0.0f;
    uint8_t zoomAndWeaponState = 0;  // low 6 bits zoom, top 2 bits weapon state
    uint8_t aspect = 0;
};

// 67 bytes, PACKET_UNOCCUPIED_SYNC.
struct NetUnoccupiedSync {
    static constexpr int kBytes = 67;
    uint16_t vehicleId = 0;
    uint8_t seat = 0;  // 1 to 8, 0 = empty
    SyncVec3 right;
    SyncVec3 forward;
    SyncVec3 position;
    SyncVec3 moveSpeed;
    SyncVec3 turnSpeed;
    float health = 0.0f;
};

// 40 bytes, PACKET_SHOT_SYNC.
struct NetShotSync {
    static constexpr int kBytes = 40;
    enum : uint8_t { kHitNone = 0, kHitPed = 1, kHitVehicle = 2, kHitObject = 3 };
    uint8_t hitType = 0;
    uint16_t hitId = kSyncNoId;
    SyncVec3 origin;
    SyncVec3 hitPoint;
    SyncVec3 hitPointLocal;
    uint8_t weapon = 0;
};

// 18 bytes, PACKET_SPECTATOR_SYNC.
struct NetSpectatorSync {
    static constexpr int kBytes = 18;
    int16_t leftRight = 0;
    int16_t upDown = 0;
    uint16_t keys = 0;
    SyncVec3 cameraPosition;
};

// PACKET_TRAILER_SYNC, written field by field (54 bytes after the id).
struct NetTrailerSync {
    static constexpr int kBytes = 54;
    uint16_t trailerId = 0;
    SyncVec3 position;
    SyncQuat rotation;
    SyncVec3 moveSpeed;
    SyncVec3 turnSpeed;
};

// ---- Fixed records: exact byte layout (least significant byte first) ----

void SyncRecord_Write(BitStream& out, const NetFootSync& r);
void SyncRecord_Write(BitStream& out, const NetDriverSync& r);
void SyncRecord_Write(BitStream& out, const NetPassengerSync& r);
void SyncRecord_Write(BitStream& out, const NetAimSync& r);
void SyncRecord_Write(BitStream& out, const NetUnoccupiedSync& r);
void SyncRecord_Write(BitStream& out, const NetShotSync& r);
void SyncRecord_Write(BitStream& out, const NetSpectatorSync& r);
void SyncRecord_Write(BitStream& out, const NetTrailerSync& r);

// Read and check one record; false (one log line) for a short or bad record.
bool SyncRecord_Read(BitStream& in, NetFootSync* r);
bool SyncRecord_Read(BitStream& in, NetDriverSync* r);
bool SyncRecord_Read(BitStream& in, NetPassengerSync* r);
bool SyncRecord_Read(BitStream& in, NetAimSync* r);
bool SyncRecord_Read(BitStream& in, NetUnoccupiedSync* r);
bool SyncRecord_Read(BitStream& in, NetShotSync* r);
bool SyncRecord_Read(BitStream& in, NetSpectatorSync* r);
bool SyncRecord_Read(BitStream& in, NetTrailerSync* r);

// ---- The server's compressed forms (received 207 and 200) ----

// u16 player id first. The writers are the server's side (the test server uses them).
void SyncRecord_WriteCompressed(BitStream& out, uint16_t playerId, const NetFootSync& r);
void SyncRecord_WriteCompressed(BitStream& out, uint16_t playerId, const NetDriverSync& r);
bool SyncRecord_ReadCompressed(BitStream& in, uint16_t* playerId, NetFootSync* r);
bool SyncRecord_ReadCompressed(BitStream& in, uint16_t* playerId, NetDriverSync* r);

// 4 sign bits, three u16 magnitudes; w from the unit length. False when a read failed
// (the output is then left as it was).
bool ReadPackedQuaternion(BitStream& in, SyncQuat* q);
void WritePackedQuaternion(BitStream& out, const SyncQuat& q);
// f32 length, then (when not 0) three u16 components scaled by it. False when a read
// failed or the length is not a finite number (the output is then left as it was).
bool ReadPackedVector(BitStream& in, SyncVec3* v);
void WritePackedVector(BitStream& out, const SyncVec3& v);

// Health and armour in one byte: nibbles of 7 points, 15 = 100.
uint8_t SyncHealthArmour_Pack(float health, float armour);
void SyncHealthArmour_Unpack(uint8_t byte, uint8_t* health, uint8_t* armour);
