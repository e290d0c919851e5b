#pragma once
// The players' sync records as the server forwards them to the other clients: the on-foot
// and driver records in their compressed forms, the passenger and aim records whole, each after the
// player's id. One writer per record kind, used by whatever sends them (the scripted
// remote players, a relay of clients' own records).

#include <cstdint>

class BitStream;

struct SyncVector {
    float x = 0, y = 0, z = 0;
};

// Rotation as the records carry it: w, x, y, z, w negated from the matrix's quaternion.
struct SyncRotation {
    float w = -1, x = 0, y = 0, z = 0;
};

// The rotation of a heading about z (radians; 0 faces +y, a quarter turn faces -x).
SyncRotation SyncRecords_Heading(float heading);

struct FootRecord {
    int16_t leftRight = 0, upDown = 0;
    uint16_t keys = 0;
    SyncVector position;
    SyncRotation rotation;
    uint8_t health = 100, armour = 0;
    uint8_t weapon = 0, specialAction = 0;
    SyncVector moveSpeed;  // units per 1/50 s
    uint16_t surfId = 0;   // 0: on no entity
    SyncVector surfOffset;
};

struct DriverRecord {
    uint16_t vehicleId = 0;
    int16_t leftRight = 0, upDown = 0;
    uint16_t keys = 0;
    SyncRotation rotation;
    SyncVector position;
    SyncVector moveSpeed;
    float vehicleHealth = 1000;
    uint8_t health = 100, armour = 0;
    uint8_t weapon = 0;
    uint16_t trailerId = 0;  // 0: tows nothing
};

struct PassengerRecord {
    uint16_t vehicleId = 0;
    uint8_t seat = 1;
    uint8_t health = 100, armour = 0;
    int16_t leftRight = 0, upDown = 0;
    uint16_t keys = 0;
    SyncVector position;
};

// The camera a player looks through: its mode (4 on foot, 18 behind a car), where it
// looks and from where; zoom and weapon state 0, the screen aspect's byte (84 for 4/3).
struct AimRecord {
    uint8_t cameraMode = 4;
    SyncVector front, source;
    uint8_t zoomAndWeaponState = 0;
    uint8_t aspect = 84;
};

enum : uint8_t {
    kSyncPacketDriver = 200,
    kSyncPacketAim = 203,
    kSyncPacketFoot = 207,
    kSyncPacketPassenger = 211,
};

// The whole packet, its id first.
void SyncRecords_WriteFoot(BitStream& out, uint16_t playerId, const FootRecord& record);
void SyncRecords_WriteDriver(BitStream& out, uint16_t playerId, const DriverRecord& record);
void SyncRecords_WritePassenger(BitStream& out, uint16_t playerId, const PassengerRecord& record);
void SyncRecords_WriteAim(BitStream& out, uint16_t playerId, const AimRecord& record);

// A float as its 32 bits.
void SyncRecords_WriteFloat(BitStream& out, float value);
// Health and armour in one byte: each 0, 100 or a multiple of 7 in a nibble.
uint8_t SyncRecords_HealthArmourByte(uint8_t health, uint8_t armour);
