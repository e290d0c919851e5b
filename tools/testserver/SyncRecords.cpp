/*
 * Turns the plain record structs into the bytes of a sync packet: packet id, player id, then the
 * fields in a fixed order. The on-foot and driver writers save space with presence bits, packed
 * rotations and speeds, and health and armour squeezed into one byte. The passenger and aim
 * writers instead fill a zeroed byte image of fixed size and write it whole. Nothing is kept
 * between calls, so a packet depends on its arguments alone.
 */
#include "tools/testserver/SyncRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "transport/BitStream.h"

namespace {

void WriteVector(BitStream& out, const SyncVector& v)
{
    SyncRecords_WriteFloat(out, v.x);
    SyncRecords_WriteFloat(out, v.y);
    SyncRecords_WriteFloat(out, v.z);
}

void WriteBit(BitStream& out, bool bit) { bit ? out.WriteBitOne() : out.WriteBitZero(); }

// Four sign bits (w, x, y, z), then the magnitudes of x, y and z in 16 bits each; the
// reader rebuilds w from them.
void WritePackedRotation(BitStream& out, const SyncRotation& q)
{
    // signbit also reports a negative zero, which a comparison with 0 would miss.
    for (float c : {q.w, q.x, q.y, q.z})
        WriteBit(out, std::signbit(c));
    // The limit of 1 keeps a component that rounding has pushed slightly above 1 within 16 bits:
    // 1.0 gives 65535, and 0.5 gives 32767.5, rounded to 32768.
    for (float c : {q.x, q.y, q.z})
        BitStream_WriteU16(out, static_cast<uint16_t>(std::lround(std::min(1.0f, std::fabs(c)) * 65535.0f)));
}

// The length, then each component as a share of it in 16 bits (nothing more for length 0).
void WritePackedVector(BitStream& out, const SyncVector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    SyncRecords_WriteFloat(out, length);
    // Stopping here also avoids dividing by zero below.
    if (length == 0.0f)
        return;
    for (float c : {v.x, v.y, v.z}) {
        // Maps a share of -1 to 1 onto 0 to 65535; the clamp keeps a rounding error from leaving
        // that range. For (0, -2, 0) the length is 2 and the shares 0, -1, 0, written as 32768, 0,
        // 32768.
        const float share = std::clamp(c / length, -1.0f, 1.0f);
        BitStream_WriteU16(out, static_cast<uint16_t>(std::lround((share + 1.0f) * 32767.5f)));
    }
}

// Scales 0 to 100 down to four bits. 0 and 15 are kept for exactly 0 and for 100 or more, so a
// value of 3, which divides to 0, is raised to 1 and doesn't read as none left. 50 gives 7, and 99
// gives 14.
uint8_t Nibble(uint8_t value)
{
    if (value == 0)
        return 0;
    if (value >= 100)
        return 15;
    return static_cast<uint8_t>(std::clamp(value / 7, 1, 14));
}

}  // namespace

void SyncRecords_WriteFloat(BitStream& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    BitStream_WriteU32(out, bits);
}

SyncRotation SyncRecords_Heading(float heading)
{
    // The quaternion of a turn about +z, then w negated as the records carry it.
    SyncRotation q;
    // Half the angle goes into each term: heading 0 gives w -1 and z 0, a quarter turn gives about
    // -0.707 and 0.707. x and y keep their default 0.
    q.w = -std::cos(heading * 0.5f);
    q.z = std::sin(heading * 0.5f);
    return q;
}

uint8_t SyncRecords_HealthArmourByte(uint8_t health, uint8_t armour)
{
    // Health takes the high nibble: health 100 and armour 50 give 0xF7.
    return static_cast<uint8_t>(Nibble(health) << 4 | Nibble(armour));
}

void SyncRecords_WriteFoot(BitStream& out, uint16_t playerId, const FootRecord& r)
{
    BitStream_WriteU8(out, kSyncPacketFoot);
    BitStream_WriteU16(out, playerId);
    // A stick value of 0 costs one bit; any other value is that bit set and then 16 more.
    WriteBit(out, r.leftRight != 0);
    if (r.leftRight != 0)
        BitStream_WriteU16(out, static_cast<uint16_t>(r.leftRight));
    WriteBit(out, r.upDown != 0);
    if (r.upDown != 0)
        BitStream_WriteU16(out, static_cast<uint16_t>(r.upDown));
    BitStream_WriteU16(out, r.keys);
    WriteVector(out, r.position);
    WritePackedRotation(out, r.rotation);
    BitStream_WriteU8(out, SyncRecords_HealthArmourByte(r.health, r.armour));
    BitStream_WriteU8(out, r.weapon);
    BitStream_WriteU8(out, r.specialAction);
    WritePackedVector(out, r.moveSpeed);
    WriteBit(out, r.surfId != 0);
    // The offset goes only with an entity's id; for id 0 the single bit above ends the packet.
    if (r.surfId != 0) {
        BitStream_WriteU16(out, r.surfId);
        WriteVector(out, r.surfOffset);
    }
}

void SyncRecords_WriteDriver(BitStream& out, uint16_t playerId, const DriverRecord& r)
{
    BitStream_WriteU8(out, kSyncPacketDriver);
    BitStream_WriteU16(out, playerId);
    BitStream_WriteU16(out, r.vehicleId);
    // Unlike on foot, the stick values are written in full here, with no presence bits before
    // them.
    BitStream_WriteU16(out, static_cast<uint16_t>(r.leftRight));
    BitStream_WriteU16(out, static_cast<uint16_t>(r.upDown));
    BitStream_WriteU16(out, r.keys);
    WritePackedRotation(out, r.rotation);
    WriteVector(out, r.position);
    WritePackedVector(out, r.moveSpeed);
    // The clamp comes before the cast because converting a float outside the range of the 16-bit
    // type is undefined. The fraction is dropped: 999.6 goes as 999.
    BitStream_WriteU16(out, static_cast<uint16_t>(std::clamp(r.vehicleHealth, 0.0f, 65535.0f)));
    BitStream_WriteU8(out, SyncRecords_HealthArmourByte(r.health, r.armour));
    BitStream_WriteU8(out, r.weapon);
    WriteBit(out, false);  // siren
    WriteBit(out, false);  // landing gear
    WriteBit(out, false);  // no train speed
    WriteBit(out, r.trailerId != 0);
    if (r.trailerId != 0)
        BitStream_WriteU16(out, r.trailerId);
}

void SyncRecords_WritePassenger(BitStream& out, uint16_t playerId, const PassengerRecord& r)
{
    BitStream_WriteU8(out, kSyncPacketPassenger);
    BitStream_WriteU16(out, playerId);
    // The image is filled by byte offset, and what isn't set, such as byte 3, stays 0. Health and
    // armour have a full byte each here, and the seat keeps its low seven bits.
    uint8_t record[24] = {};
    std::memcpy(record, &r.vehicleId, 2);
    record[2] = r.seat & 0x7F;
    record[4] = r.health;
    record[5] = r.armour;
    std::memcpy(record + 6, &r.leftRight, 2);
    std::memcpy(record + 8, &r.upDown, 2);
    std::memcpy(record + 10, &r.keys, 2);
    const float position[3] = {r.position.x, r.position.y, r.position.z};
    std::memcpy(record + 12, position, sizeof position);
    out.WriteBytes(record, sizeof record);
}

void SyncRecords_WriteAim(BitStream& out, uint16_t playerId, const AimRecord& r)
{
    BitStream_WriteU8(out, kSyncPacketAim);
    BitStream_WriteU16(out, playerId);
    uint8_t record[31] = {};
    record[0] = r.cameraMode;
    const float vectors[6] = {r.front.x, r.front.y, r.front.z, r.source.x, r.source.y, r.source.z};
    // Six floats fill bytes 1 to 24; bytes 25 to 28 stay 0.
    std::memcpy(record + 1, vectors, sizeof vectors);
    record[29] = r.zoomAndWeaponState;
    record[30] = r.aspect;
    out.WriteBytes(record, sizeof record);
}
