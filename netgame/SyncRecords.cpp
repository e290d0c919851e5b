// Sync records: byte layouts, the compressed forms and their checks.
//
// Sections: 1 byte packing of the fixed records; 2 checks; 3 fixed records; 4 packed
// quaternion, vector and health byte; 5 compressed on-foot and driver forms.
#include "netgame/SyncRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "netgame/NetRanges.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "src/world/World.h"
#include "transport/BitStream.h"

namespace {

// ---- 1 Byte packing ----

// Writes a record's fields into its block, least significant byte first.
class SyncBlockWriter {
public:
    // Keeps no end pointer, so the block must have room for the fields written; each record's
    // kBytes has to match their sum.
    explicit SyncBlockWriter(uint8_t* bytes) : p(bytes) {}
    void U8(uint8_t v) { *p++ = v; }
    void U16(uint16_t v)
    {
        // Shifts fix the byte order whatever the machine's own is: 0x1234 goes out as 0x34, 0x12.
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v)
    {
        // Low half first, so 0x11223344 becomes 44 33 22 11.
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void F32(float v)
    {
        uint32_t bits;
        // Copies the bit pattern instead of converting the number: 1.0f travels as 0x3F800000, not
        // as 1.
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Vec(const SyncVec3& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Quat(const SyncQuat& q)
    {
        // w goes first, then x, y, z; SyncBlockReader::Quat reads in the same order.
        F32(q.w);
        F32(q.x);
        F32(q.y);
        F32(q.z);
    }

private:
    uint8_t* p;
};

// Reads a block that has already been taken whole from the stream.
class SyncBlockReader {
public:
    // Does no bounds checks of its own; SyncTakeBlock has already made sure the whole block is
    // there.
    explicit SyncBlockReader(const uint8_t* bytes) : p(bytes) {}
    uint8_t U8() { return *p++; }
    uint16_t U16()
    {
        // The low byte is taken in a statement of its own because C++ does not fix which operand
        // of | is evaluated first, and the two U8 calls must advance in order.
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32()
    {
        // Taken separately for the same reason. The high half is widened before the shift, since a
        // uint16_t would be promoted to a signed int and could shift into its sign bit.
        const uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    float F32()
    {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    SyncVec3 Vec()
    {
        SyncVec3 v;
        // One statement per component keeps the reads in stream order.
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    SyncQuat Quat()
    {
        SyncQuat q;
        q.w = F32();
        q.x = F32();
        q.y = F32();
        q.z = F32();
        return q;
    }

private:
    const uint8_t* p;
};

// N is deduced from the array, so the number of bytes sent cannot drift from the block's declared
// size.
template <int N>
void SyncWriteBlock(BitStream& out, const uint8_t (&block)[N])
{
    out.WriteBytes(block, N);
}

// Takes n bytes whole; false (logged) when fewer are left.
bool SyncTakeBlock(BitStream& in, uint8_t* block, int n, const char* what)
{
    // The stream counts in bits, so a block of 24 bytes needs 192 left. Testing this first means a
    // short record fails before any of it is read.
    if (in.GetNumberOfUnreadBits() < n * 8 || !in.ReadBytes(block, n)) {
        DebugLog("[Error]: net game: %s record shorter than its %d bytes; dropped\n", what, n);
        return false;
    }
    return true;
}

// ---- 2 Checks ----

// One log line per kind of refused record, its repeats counted.
bool SyncRefuse(const char* what, const char* why, uint32_t value)
{
    // The key joins record and reason, so each pair has its own count. The value is left out, or
    // each new bad number would start another line.
    const std::string kind = std::string(what) + " record: " + why;
    CountedLogLine(kind.c_str(), "[Error]: net game: %s record refused: %s (%u)\n", what, why, value);
    return false;
}
bool SyncRefuseNaN(const char* what) { return SyncRefuse(what, "a float that is not a finite number", 0); }

// Each component within the range of its kind (NetRanges.h); else one log line.
bool SyncIn(const char* what, const NetRange& range, std::initializer_list<float> values)
{
    // Stops at the first value out of range, so a bad record gives one log line rather than one
    // per component.
    for (float v : values)
        if (!range.Holds(v)) {
            const std::string record = std::string(what) + " record";
            NetRange_LogRefusal(record.c_str(), range, v);
            return false;
        }
    return true;
}
bool SyncIn(const char* what, const NetRange& range, const SyncVec3& v)
{
    return SyncIn(what, range, {v.x, v.y, v.z});
}
bool SyncIn(const char* what, const NetRange& range, const SyncQuat& q)
{
    return SyncIn(what, range, {q.w, q.x, q.y, q.z});
}

// Only the low six bits are the weapon: a byte of 0xC5 is tested as 5. The upper two bits are
// neither tested nor changed here.
bool SyncCheckWeapon(const char* what, uint8_t weapon)
{
    return (weapon & 0x3F) < kSyncWeaponTypes || SyncRefuse(what, "weapon beyond the weapon table", weapon & 0x3F);
}
// A good id passes without logging; SyncRefuse logs and returns false, so the whole expression is
// the verdict. The same form is used in the checks below.
bool SyncCheckVehicle(const char* what, uint16_t id)
{
    return id < kSyncVehicleIds || SyncRefuse(what, "vehicle id beyond its pool", id);
}
// Each record's numbers by kind: places in the world, rotations and directions of unit
// length, speeds and turn speeds, health; a surf offset and a shot's point in the hit
// entity's frame within the world's size. Any surf id reads: only 1 to 1999 (a vehicle)
// asks anything of the receiver.
bool SyncCheck(const NetFootSync& r)
{
    const char* what = "on-foot";
    // The chain stops at its first failure, so later fields are not looked at and one reason is
    // logged.
    return SyncIn(what, kNetPlace, r.position) && SyncIn(what, kNetUnit, r.rotation) &&
           SyncIn(what, kNetSpeed, r.moveSpeed) && SyncIn(what, kNetPlace, r.surfOffset) &&
           SyncCheckWeapon(what, r.weapon);
}
bool SyncCheck(const NetDriverSync& r)
{
    const char* what = "driver";
    // Trailer id 0 stands for no trailer and skips the id check. The health and train speed go in
    // as one-element lists.
    return SyncIn(what, kNetPlace, r.position) && SyncIn(what, kNetUnit, r.rotation) &&
           SyncIn(what, kNetSpeed, r.moveSpeed) && SyncIn(what, kNetHealth, {r.vehicleHealth}) &&
           SyncIn(what, kNetSpeed, {r.trainSpeed}) && SyncCheckVehicle(what, r.vehicleId) &&
           SyncCheckWeapon(what, r.weapon) && (r.trailerId == 0 || SyncCheckVehicle(what, r.trailerId));
}
bool SyncCheck(const NetPassengerSync& r)
{
    const char* what = "passenger";
    // The seat's top bit is a flag outside the number: 0x81 is tested as seat 1. The log shows the
    // whole byte.
    return SyncIn(what, kNetPlace, r.position) && SyncCheckVehicle(what, r.vehicleId) &&
           ((r.seat & 0x7F) <= kSyncMaxSeat || SyncRefuse(what, "seat beyond the vehicle's seats", r.seat));
}
bool SyncCheck(const NetAimSync& r)
{
    // This float has no range of its own; it only has to be finite.
    if (!std::isfinite(r.zero))
        return SyncRefuseNaN("aim");
    return SyncIn("aim", kNetUnit, r.front) && SyncIn("aim", kNetPlace, r.source);
}
bool SyncCheck(const NetUnoccupiedSync& r)
{
    const char* what = "unoccupied";
    // Both direction vectors are tested component by component; their combined length and the
    // angle between them are not.
    return SyncIn(what, kNetUnit, r.right) && SyncIn(what, kNetUnit, r.forward) &&
           SyncIn(what, kNetPlace, r.position) && SyncIn(what, kNetSpeed, r.moveSpeed) &&
           SyncIn(what, kNetTurnSpeed, r.turnSpeed) && SyncIn(what, kNetHealth, {r.health}) &&
           SyncCheckVehicle(what, r.vehicleId) &&
           (r.seat <= kSyncMaxSeat || SyncRefuse(what, "seat beyond the vehicle's seats", r.seat));
}
bool SyncCheck(const NetShotSync& r)
{
    if (!SyncIn("shot", kNetPlace, r.origin) || !SyncIn("shot", kNetPlace, r.hitPoint) ||
        !SyncIn("shot", kNetPlace, r.hitPointLocal))
        return false;
    // Stays true for kHitNone, where the id refers to nothing and may hold any value.
    bool idOk = true;
    switch (r.hitType) {
    case NetShotSync::kHitNone:
        break;
    case NetShotSync::kHitPed:  // 0xFFFF: a ped of no remote player
        idOk = r.hitId == kSyncNoId || r.hitId < kSyncPlayerIds;
        break;
    case NetShotSync::kHitVehicle:
        idOk = r.hitId < kSyncVehicleIds;
        break;
    case NetShotSync::kHitObject:
        idOk = r.hitId < kSyncObjectIds;
        break;
    default:
        // Without a known type there is no table to measure the id against, so the record is
        // refused at once.
        return SyncRefuse("shot", "unknown hit type", r.hitType);
    }
    // One place to refuse for the three kinds of hit, so they share a single counted log line.
    if (!idOk)
        return SyncRefuse("shot", "hit id beyond its pool", r.hitId);
    return SyncCheckWeapon("shot", r.weapon);
}
bool SyncCheck(const NetSpectatorSync& r) { return SyncIn("spectator", kNetPlace, r.cameraPosition); }
bool SyncCheck(const NetTrailerSync& r)
{
    const char* what = "trailer";
    return SyncIn(what, kNetPlace, r.position) && SyncIn(what, kNetUnit, r.rotation) &&
           SyncIn(what, kNetSpeed, r.moveSpeed) && SyncIn(what, kNetTurnSpeed, r.turnSpeed) &&
           SyncCheckVehicle(what, r.trailerId);
}

}  // namespace

bool SyncRecord_InWorld(float x, float y, float z)
{
    // The lower world edge, sign turned, serves as the limit on all three axes, z included. The
    // edge itself is inside, and NaN fails because its comparisons are false.
    const float limit = -kWorldMin;
    return std::fabs(x) <= limit && std::fabs(y) <= limit && std::fabs(z) <= limit;
}

// ---- 3 Fixed records ----

void SyncRecord_Write(BitStream& out, const NetFootSync& r)
{
    // The fields below come to 68 bytes: 6 for sticks and keys, 12 position, 16 rotation, 4 single
    // bytes, 24 for two vectors and 6 for surfId and reserved. A new field must change kBytes,
    // this writer and the reader together.
    uint8_t b[NetFootSync::kBytes];
    SyncBlockWriter w(b);
    w.I16(r.leftRight);
    w.I16(r.upDown);
    w.U16(r.keys);
    w.Vec(r.position);
    w.Quat(r.rotation);
    w.U8(r.health);
    w.U8(r.armour);
    w.U8(r.weapon);
    w.U8(r.specialAction);
    w.Vec(r.moveSpeed);
    w.Vec(r.surfOffset);
    w.U16(r.surfId);
    w.U32(r.reserved);
    SyncWriteBlock(out, b);
}

bool SyncRecord_Read(BitStream& in, NetFootSync* r)
{
    uint8_t b[NetFootSync::kBytes];
    // The block is taken whole before the first field is set, so a short record leaves *r as it
    // was.
    if (!SyncTakeBlock(in, b, sizeof b, "on-foot"))
        return false;
    SyncBlockReader g(b);
    r->leftRight = g.I16();
    r->upDown = g.I16();
    r->keys = g.U16();
    r->position = g.Vec();
    r->rotation = g.Quat();
    r->health = g.U8();
    r->armour = g.U8();
    r->weapon = g.U8();
    r->specialAction = g.U8();
    r->moveSpeed = g.Vec();
    r->surfOffset = g.Vec();
    r->surfId = g.U16();
    r->reserved = g.U32();
    // The fields are already stored when the check runs: after false, *r may hold refused values
    // and must not be used.
    return SyncCheck(*r);
}

void SyncRecord_Write(BitStream& out, const NetDriverSync& r)
{
    uint8_t b[NetDriverSync::kBytes];
    SyncBlockWriter w(b);
    w.U16(r.vehicleId);
    w.I16(r.leftRight);
    w.I16(r.upDown);
    w.U16(r.keys);
    // Rotation comes before position here, the reverse of the on-foot record; the reader below
    // keeps the same order. The fields add up to 63 bytes.
    w.Quat(r.rotation);
    w.Vec(r.position);
    w.Vec(r.moveSpeed);
    w.F32(r.vehicleHealth);
    w.U8(r.driverHealth);
    w.U8(r.driverArmour);
    w.U8(r.weapon);
    w.U8(r.siren);
    w.U8(r.landingGear);
    w.U16(r.trailerId);
    w.F32(r.trainSpeed);
    SyncWriteBlock(out, b);
}

bool SyncRecord_Read(BitStream& in, NetDriverSync* r)
{
    uint8_t b[NetDriverSync::kBytes];
    if (!SyncTakeBlock(in, b, sizeof b, "driver"))
        return false;
    SyncBlockReader g(b);
    r->vehicleId = g.U16();
    r->leftRight = g.I16();
    r->upDown = g.I16();
    r->keys = g.U16();
    r->rotation = g.Quat();
    r->position = g.Vec();
    r->moveSpeed = g.Vec();
    r->vehicleHealth = g.F32();
    r->driverHealth = g.U8();
    r->driverArmour = g.U8();
    r->weapon = g.U8();
    r->siren = g.U8();
    r->landingGear = g.U8();
    r->trailerId = g.U16();
    r->trainSpeed = g.F32();
    // Converting to host types is done by now, so the check sees real floats and ids instead of
    // raw bytes.
    return SyncCheck(*r);
}

void SyncRecord_Write(BitStream& out, const NetPassengerSync& r)
{
    uint8_t b[NetPassengerSync::kBytes];
    SyncBlockWriter w(b);
    w.U16(r.vehicleId);
    // The flag in the seat's top bit is not sent: 0x81 goes out as 1.
    w.U8(r.seat & 0x7F);
    w.U8(r.zero);
    w.U8(r.health);
    w.U8(r.armour);
    w.I16(r.leftRight);
    w.I16(r.upDown);
    w.U16(r.keys);
    w.Vec(r.position);
    SyncWriteBlock(out, b);
}

bool SyncRecord_Read(BitStream& in, NetPassengerSync* r)
{
    uint8_t b[NetPassengerSync::kBytes];
    if (!SyncTakeBlock(in, b, sizeof b, "passenger"))
        return false;
    SyncBlockReader g(b);
    r->vehicleId = g.U16();
    // Stored whole, flag included; SyncCheck masks the top bit for its test only, so a user of the
    // record has to mask it too.
    r->seat = g.U8();
    r->zero = g.U8();
    r->health = g.U8();
    r->armour = g.U8();
    r->leftRight = g.I16();
    r->upDown = g.I16();
    r->keys = g.U16();
    r->position = g.Vec();
    return SyncCheck(*r);
}

void SyncRecord_Write(BitStream& out, const NetAimSync& r)
{
    uint8_t b[NetAimSync::kBytes];
    SyncBlockWriter w(b);
    // One byte, two vectors, a float and two more bytes make 31.
    w.U8(r.cameraMode);
    w.Vec(r.front);
    w.Vec(r.source);
    w.F32(r.zero);
    w.U8(r.zoomAndWeaponState);
    w.U8(r.aspect);
    SyncWriteBlock(out, b);
}

bool SyncRecord_Read(BitStream& in, NetAimSync* r)
{
    uint8_t b[NetAimSync::kBytes];
    if (!SyncTakeBlock(in, b, sizeof b, "aim"))
        return false;
    SyncBlockReader g(b);
    // The camera mode, the zoom and weapon state and the aspect are taken as they come; the check
    // below looks only at the floats.
    r->cameraMode = g.U8();
    r->front = g.Vec();
    r->source = g.Vec();
    r->zero = g.F32();
    r->zoomAndWeaponState = g.U8();
    r->aspect = g.U8();
    return SyncCheck(*r);
}

void SyncRecord_Write(BitStream& out, const NetUnoccupiedSync& r)
{
    uint8_t b[NetUnoccupiedSync::kBytes];
    SyncBlockWriter w(b);
    w.U16(r.vehicleId);
    // The seat is written whole here, and the check compares the whole byte, unlike the
    // passenger's seat with its flag bit.
    w.U8(r.seat);
    w.Vec(r.right);
    w.Vec(r.forward);
    w.Vec(r.position);
    w.Vec(r.moveSpeed);
    w.Vec(r.turnSpeed);
    w.F32(r.health);
    SyncWriteBlock(out, b);
}

bool SyncRecord_Read(BitStream& in, NetUnoccupiedSync* r)
{
    uint8_t b[NetUnoccupiedSync::kBytes];
    if (!SyncTakeBlock(in, b, sizeof b, "unoccupied"))
        return false;
    SyncBlockReader g(b);
    // Five vectors of 12 bytes follow the 3 bytes of id and seat, and the health closes the block
    // at 67 bytes.
    r->vehicleId = g.U16();
    r->seat = g.U8();
    r->right = g.Vec();
    r->forward = g.Vec();
    r->position = g.Vec();
    r->moveSpeed = g.Vec();
    r->turnSpeed = g.Vec();
    r->health = g.F32();
    return SyncCheck(*r);
}

void SyncRecord_Write(BitStream& out, const NetShotSync& r)
{
    uint8_t b[NetShotSync::kBytes];
    SyncBlockWriter w(b);
    // The type goes before the id because it decides which table the id belongs to. The record is
    // 40 bytes long.
    w.U8(r.hitType);
    w.U16(r.hitId);
    w.Vec(r.origin);
    w.Vec(r.hitPoint);
    w.Vec(r.hitPointLocal);
    w.U8(r.weapon);
    SyncWriteBlock(out, b);
}

bool SyncRecord_Read(BitStream& in, NetShotSync* r)
{
    uint8_t b[NetShotSync::kBytes];
    if (!SyncTakeBlock(in, b, sizeof b, "shot"))
        return false;
    SyncBlockReader g(b);
    r->hitType = g.U8();
    r->hitId = g.U16();
    r->origin = g.Vec();
    r->hitPoint = g.Vec();
    r->hitPointLocal = g.Vec();
    r->weapon = g.U8();
    // Only here is the id compared with the table its hit type selects, once both have been read.
    return SyncCheck(*r);
}

void SyncRecord_Write(BitStream& out, const NetSpectatorSync& r)
{
    uint8_t b[NetSpectatorSync::kBytes];
    SyncBlockWriter w(b);
    // Sticks, keys and the camera position: 18 bytes.
    w.I16(r.leftRight);
    w.I16(r.upDown);
    w.U16(r.keys);
    w.Vec(r.cameraPosition);
    SyncWriteBlock(out, b);
}

bool SyncRecord_Read(BitStream& in, NetSpectatorSync* r)
{
    uint8_t b[NetSpectatorSync::kBytes];
    if (!SyncTakeBlock(in, b, sizeof b, "spectator"))
        return false;
    SyncBlockReader g(b);
    r->leftRight = g.I16();
    r->upDown = g.I16();
    r->keys = g.U16();
    r->cameraPosition = g.Vec();
    return SyncCheck(*r);
}

void SyncRecord_Write(BitStream& out, const NetTrailerSync& r)
{
    uint8_t b[NetTrailerSync::kBytes];
    SyncBlockWriter w(b);
    // This id names the trailer itself; the player's id, where there is one, travels ahead of the
    // block. The record is 54 bytes long.
    w.U16(r.trailerId);
    w.Vec(r.position);
    w.Quat(r.rotation);
    w.Vec(r.moveSpeed);
    w.Vec(r.turnSpeed);
    SyncWriteBlock(out, b);
}

bool SyncRecord_Read(BitStream& in, NetTrailerSync* r)
{
    uint8_t b[NetTrailerSync::kBytes];
    if (!SyncTakeBlock(in, b, sizeof b, "trailer"))
        return false;
    SyncBlockReader g(b);
    r->trailerId = g.U16();
    r->position = g.Vec();
    r->rotation = g.Quat();
    r->moveSpeed = g.Vec();
    r->turnSpeed = g.Vec();
    // Unlike the driver record's trailerId, 0 gets no special treatment here and is bounded as an
    // ordinary vehicle id.
    return SyncCheck(*r);
}

// ---- 4 Packed quaternion, vector and health byte ----

namespace {

bool SyncReadF32(BitStream& in, float* v)
{
    // Reads into an integer first, so *v is left alone when the stream runs out.
    uint32_t bits = 0;
    if (!BitStream_ReadU32(in, &bits))
        return false;
    std::memcpy(v, &bits, sizeof *v);
    return true;
}
void SyncWriteF32(BitStream& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    BitStream_WriteU32(out, bits);
}
bool SyncReadI16(BitStream& in, int16_t* v)
{
    // The sign is restored by the cast: 0xFFFF becomes -1.
    uint16_t u = 0;
    if (!BitStream_ReadU16(in, &u))
        return false;
    *v = static_cast<int16_t>(u);
    return true;
}
bool SyncReadBit(BitStream& in, bool* bit)
{
    // ReadBit returns the bit itself, so the end of the stream has to be tested beforehand.
    if (in.GetNumberOfUnreadBits() < 1)
        return false;
    *bit = in.ReadBit() != 0;
    return true;
}
void SyncWriteBit(BitStream& out, bool bit)
{
    if (bit)
        out.WriteBitOne();
    else
        out.WriteBitZero();
}
bool SyncReadVec(BitStream& in, SyncVec3* v)
{
    // && fixes the order x, y, z and stops at the first short read; the components already read
    // stay changed.
    return SyncReadF32(in, &v->x) && SyncReadF32(in, &v->y) && SyncReadF32(in, &v->z);
}
void SyncWriteVec(BitStream& out, const SyncVec3& v)
{
    SyncWriteF32(out, v.x);
    SyncWriteF32(out, v.y);
    SyncWriteF32(out, v.z);
}
// Rounded into 0..65535; a value that is not a number writes 0.
uint16_t SyncScaleU16(float value, float scale)
{
    const float scaled = std::round(value * scale);
    // Written as a negation because comparisons with NaN are false: a plain test for below zero
    // would let NaN through to the cast.
    if (!(scaled >= 0.0f))
        return 0;
    // Clamped before the cast, since converting a float beyond the integer's range is undefined in
    // C++.
    return static_cast<uint16_t>(std::min(scaled, 65535.0f));
}
// Four bits in steps of 7, with 15 kept for full: 50 gives 7, 99 gives 14, and 100 or more gives
// 15.
uint8_t SyncNibble(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 100.0f)
        return 15;
    return static_cast<uint8_t>(std::min(14.0f, value / 7.0f));
}
// Reverses SyncNibble up to its rounding: 7 gives 49, 14 gives 98 and 15 gives 100, so a full
// value survives exactly.
uint8_t SyncFromNibble(uint8_t n) { return n == 0 ? 0 : n == 15 ? 100 : static_cast<uint8_t>(7 * n); }

}  // namespace

// Takes 52 bits: four signs in the order w, x, y, z, then the sizes of x, y and z. *q is set only
// once all of them have been read.
bool ReadPackedQuaternion(BitStream& in, SyncQuat* q)
{
    bool sign[4];
    uint16_t mag[3];
    for (bool& s : sign)
        if (!SyncReadBit(in, &s))
            return false;
    for (uint16_t& m : mag)
        if (!BitStream_ReadU16(in, &m))
            return false;
    const float x = mag[0] / 65535.0f, y = mag[1] / 65535.0f, z = mag[2] / 65535.0f;
    // w is rebuilt from the unit length: x of 0.6 with y and z of 0 gives 0.8. Rounded parts can
    // square to slightly more than 1, and without the max the root would then be NaN.
    const float w = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y - z * z));
    q->w = sign[0] ? -w : w;
    q->x = sign[1] ? -x : x;
    q->y = sign[2] ? -y : y;
    q->z = sign[3] ? -z : z;
    return true;
}

void WritePackedQuaternion(BitStream& out, const SyncQuat& q)
{
    // The signs are sent apart from the sizes; w's must go too, because the root on the reading
    // side gives only its size.
    SyncWriteBit(out, std::signbit(q.w));
    SyncWriteBit(out, std::signbit(q.x));
    SyncWriteBit(out, std::signbit(q.y));
    SyncWriteBit(out, std::signbit(q.z));
    // 0.6 is sent as 39321. w's size is not sent, so the quaternion must be of unit length to come
    // back right.
    BitStream_WriteU16(out, SyncScaleU16(std::fabs(q.x), 65535.0f));
    BitStream_WriteU16(out, SyncScaleU16(std::fabs(q.y), 65535.0f));
    BitStream_WriteU16(out, SyncScaleU16(std::fabs(q.z), 65535.0f));
}

bool ReadPackedVector(BitStream& in, SyncVec3* v)
{
    float length = 0.0f;
    // An infinite length is refused here, since multiplied by a zero component it would give NaN.
    if (!SyncReadF32(in, &length) || !std::isfinite(length))
        return false;
    // The writer sends nothing after a zero length, so reading on would eat the next field.
    if (length == 0.0f) {
        *v = SyncVec3{};
        return true;
    }
    uint16_t u[3];
    for (uint16_t& c : u)
        if (!BitStream_ReadU16(in, &c))
            return false;
    // Maps 0 to -1 and 65535 to +1, then scales by the length. No step falls exactly on zero: a
    // zero component is sent as 32768 and comes back as about 0.000015 times the length.
    v->x = (u[0] / 32767.5f - 1.0f) * length;
    v->y = (u[1] / 32767.5f - 1.0f) * length;
    v->z = (u[2] / 32767.5f - 1.0f) * length;
    return true;
}

void WritePackedVector(BitStream& out, const SyncVec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    SyncWriteF32(out, length);
    // Ends the vector after 32 bits and keeps the divisions below from dividing by zero.
    if (length == 0.0f)
        return;
    // The direction's component lies in -1 to 1; adding 1 makes it 0 to 2, which the scale spreads
    // over the 16 bits.
    BitStream_WriteU16(out, SyncScaleU16(v.x / length + 1.0f, 32767.5f));
    BitStream_WriteU16(out, SyncScaleU16(v.y / length + 1.0f, 32767.5f));
    BitStream_WriteU16(out, SyncScaleU16(v.z / length + 1.0f, 32767.5f));
}

// Health in the high four bits, armour in the low: 100 and 50 pack to 0xF7, which unpacks to 100
// and 49.
uint8_t SyncHealthArmour_Pack(float health, float armour)
{
    return static_cast<uint8_t>((SyncNibble(health) << 4) | SyncNibble(armour));
}

void SyncHealthArmour_Unpack(uint8_t byte, uint8_t* health, uint8_t* armour)
{
    *health = SyncFromNibble(static_cast<uint8_t>(byte >> 4));
    *armour = SyncFromNibble(static_cast<uint8_t>(byte & 0x0F));
}

// ---- 5 Compressed on-foot and driver forms ----

void SyncRecord_WriteCompressed(BitStream& out, uint16_t playerId, const NetFootSync& r)
{
    BitStream_WriteU16(out, playerId);
    // One bit says whether the value follows: a centred stick costs 1 bit, a moved one 17.
    SyncWriteBit(out, r.leftRight != 0);
    if (r.leftRight != 0)
        BitStream_WriteU16(out, static_cast<uint16_t>(r.leftRight));
    SyncWriteBit(out, r.upDown != 0);
    if (r.upDown != 0)
        BitStream_WriteU16(out, static_cast<uint16_t>(r.upDown));
    BitStream_WriteU16(out, r.keys);
    SyncWriteVec(out, r.position);
    WritePackedQuaternion(out, r.rotation);
    // Lossy: both values come back in steps of 7, apart from a full 100.
    BitStream_WriteU8(out, SyncHealthArmour_Pack(r.health, r.armour));
    BitStream_WriteU8(out, r.weapon);
    BitStream_WriteU8(out, r.specialAction);
    WritePackedVector(out, r.moveSpeed);
    // Both 0 and kSyncNoId count as not surfing. Neither is sent, the offset is dropped with them,
    // and the reader gives back kSyncNoId for both.
    const bool surfing = r.surfId != kSyncNoId && r.surfId != 0;
    SyncWriteBit(out, surfing);
    if (surfing) {
        BitStream_WriteU16(out, r.surfId);
        SyncWriteVec(out, r.surfOffset);
    }
}

bool SyncRecord_ReadCompressed(BitStream& in, uint16_t* playerId, NetFootSync* r)
{
    *r = NetFootSync{};
    // Reused for each optional field: every read of it is followed at once by its test, and after
    // the chain it holds the surfing bit.
    bool has = false;
    uint8_t healthArmour = 0;
    // Mirrors the writer field by field. The stream has no markers, so one read too many or too
    // few would shift everything after it. An absent stick keeps the cleared record's value.
    bool ok = BitStream_ReadU16(in, playerId) && SyncReadBit(in, &has) && (!has || SyncReadI16(in, &r->leftRight)) &&
              SyncReadBit(in, &has) && (!has || SyncReadI16(in, &r->upDown)) && BitStream_ReadU16(in, &r->keys) &&
              SyncReadVec(in, &r->position) && ReadPackedQuaternion(in, &r->rotation) &&
              BitStream_ReadU8(in, &healthArmour) && BitStream_ReadU8(in, &r->weapon) &&
              BitStream_ReadU8(in, &r->specialAction) && ReadPackedVector(in, &r->moveSpeed) &&
              SyncReadBit(in, &has);
    // With ok false the surfing bit may be stale, so both are tested before reading on.
    if (ok && has)
        ok = BitStream_ReadU16(in, &r->surfId) && SyncReadVec(in, &r->surfOffset);
    else
        r->surfId = kSyncNoId;
    if (!ok) {
        DebugLog("[Error]: net game: compressed on-foot record cut short; dropped\n");
        return false;
    }
    SyncHealthArmour_Unpack(healthArmour, &r->health, &r->armour);
    // The id is part of this form rather than read by the packet loop, so its bound is tested
    // here. It is already in *playerId when the record is refused.
    if (*playerId >= kSyncPlayerIds)
        return SyncRefuse("on-foot", "player id beyond its pool", *playerId);
    return SyncCheck(*r);
}

void SyncRecord_WriteCompressed(BitStream& out, uint16_t playerId, const NetDriverSync& r)
{
    BitStream_WriteU16(out, playerId);
    BitStream_WriteU16(out, r.vehicleId);
    // The sticks are sent in full here, without the presence bits of the on-foot form.
    BitStream_WriteU16(out, static_cast<uint16_t>(r.leftRight));
    BitStream_WriteU16(out, static_cast<uint16_t>(r.upDown));
    BitStream_WriteU16(out, r.keys);
    WritePackedQuaternion(out, r.rotation);
    SyncWriteVec(out, r.position);
    WritePackedVector(out, r.moveSpeed);
    // The fraction is cut off first, so 999.9 goes out as 999 and not 1000. The scale of 1 leaves
    // the number alone and adds the clamp to 0..65535.
    BitStream_WriteU16(out, SyncScaleU16(std::trunc(r.vehicleHealth), 1.0f));
    BitStream_WriteU8(out, SyncHealthArmour_Pack(r.driverHealth, r.driverArmour));
    // Only the six weapon bits are sent; the upper two are cleared.
    BitStream_WriteU8(out, r.weapon & 0x3F);
    // Siren and landing gear shrink to one bit each, so any nonzero byte comes back as 1.
    SyncWriteBit(out, r.siren != 0);
    SyncWriteBit(out, r.landingGear != 0);
    // The speed and the trailer id each follow their own bit, and only when not 0; the reader's
    // cleared record supplies the 0 otherwise.
    SyncWriteBit(out, r.trainSpeed != 0.0f);
    if (r.trainSpeed != 0.0f)
        SyncWriteF32(out, r.trainSpeed);
    SyncWriteBit(out, r.trailerId != 0);
    if (r.trailerId != 0)
        BitStream_WriteU16(out, r.trailerId);
}

bool SyncRecord_ReadCompressed(BitStream& in, uint16_t* playerId, NetDriverSync* r)
{
    *r = NetDriverSync{};
    // These fields travel in a narrower form than the record's own, so they wait in locals until
    // the whole packet has been read.
    uint16_t health = 0;
    uint8_t healthArmour = 0, weapon = 0;
    bool siren = false, gear = false, has = false;
    // The two optional fields share one flag, which is read again just before the second.
    bool ok = BitStream_ReadU16(in, playerId) && BitStream_ReadU16(in, &r->vehicleId) &&
              SyncReadI16(in, &r->leftRight) && SyncReadI16(in, &r->upDown) && BitStream_ReadU16(in, &r->keys) &&
              ReadPackedQuaternion(in, &r->rotation) && SyncReadVec(in, &r->position) &&
              ReadPackedVector(in, &r->moveSpeed) && BitStream_ReadU16(in, &health) &&
              BitStream_ReadU8(in, &healthArmour) && BitStream_ReadU8(in, &weapon) && SyncReadBit(in, &siren) &&
              SyncReadBit(in, &gear) && SyncReadBit(in, &has) && (!has || SyncReadF32(in, &r->trainSpeed)) &&
              SyncReadBit(in, &has) && (!has || BitStream_ReadU16(in, &r->trailerId));
    if (!ok) {
        DebugLog("[Error]: net game: compressed driver record cut short; dropped\n");
        return false;
    }
    // A 16-bit whole number fits a float exactly, so nothing more is lost here.
    r->vehicleHealth = static_cast<float>(health);
    SyncHealthArmour_Unpack(healthArmour, &r->driverHealth, &r->driverArmour);
    // Masked again on arrival, so the stored weapon is below 64 whatever the packet's byte held.
    r->weapon = weapon & 0x3F;
    r->siren = siren;
    r->landingGear = gear;
    if (*playerId >= kSyncPlayerIds)
        return SyncRefuse("driver", "player id beyond its pool", *playerId);
    // The unpacked record goes through the same check as the fixed form, so a receiver gets the
    // same bounds from either.
    return SyncCheck(*r);
}
