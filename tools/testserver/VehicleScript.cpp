/*
 * Builds vehicle messages for a test server and writes them to a BitStream. A vehicle is first
 * flattened into a fixed-size byte record, with each value placed at a set offset, lowest byte
 * first. The create writer then sends that record unchanged, followed by a variable-length
 * trailer. The put-in and tuning writers need no record and write their arguments directly.
 */
#include "tools/testserver/VehicleScript.h"

#include <cstring>

#include "transport/BitStream.h"

TestVehicleRecord TestVehicle_Record(const TestVehicle& v)
{
    // Zero-filled, so any offset not set below is sent as 0; fields where 0 has an unwanted
    // meaning need an explicit value.
    TestVehicleRecord r{};
    TestVehicle_Put(r, 0, v.id, 2);
    TestVehicle_Put(r, 2, static_cast<uint32_t>(v.model));
    TestVehicle_PutFloat(r, 6, v.x);
    TestVehicle_PutFloat(r, 10, v.y);
    TestVehicle_PutFloat(r, 14, v.z);
    TestVehicle_PutFloat(r, 18, v.heading);
    r[22] = v.colour1;
    r[23] = v.colour2;
    TestVehicle_PutFloat(r, 24, v.health);
    // No tuning: the model's own suspension, brakes and steering (below 0 keeps them; 0
    // would take the springs and brakes away).
    for (uint32_t offset : {68u, 72u, 88u, 92u})
        TestVehicle_PutFloat(r, offset, -1.0f);
    TestVehicle_Put(r, 96, 0xFFFFFFFFu);  // the default headlight colour (0 would be black light)
    TestVehicle_Put(r, 158, v.lightSequence);
    TestVehicle_Put(r, 168, 0xFFFF, 2);  // the model's own engine sound
    return r;
}

void TestVehicle_Put(TestVehicleRecord& record, uint32_t offset, uint32_t value, int bytes)
{
    // Bytes that would fall past the end of the record are dropped silently. A two-byte 0x0123 at
    // offset 0 stores 0x23, then 0x01.
    for (int i = 0; i < bytes && offset + i < record.size(); ++i)
        record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void TestVehicle_PutFloat(TestVehicleRecord& record, uint32_t offset, float value)
{
    uint32_t bits;
    // Copies the bit pattern, where a cast would convert the number: -1.0f becomes 0xBF800000,
    // stored as 00 00 80 BF.
    std::memcpy(&bits, &value, sizeof bits);
    TestVehicle_Put(record, offset, bits);
}

void TestVehicle_WriteCreate(BitStream& out, const TestVehicleRecord& record, const TestVehicleTrailer& trailer)
{
    out.WriteBytes(record.data(), static_cast<int>(record.size()));
    BitStream_WriteU8(out, static_cast<uint8_t>(trailer.components.size()));
    for (uint16_t component : trailer.components)
        BitStream_WriteU16(out, component);
    BitStream_WriteU8(out, static_cast<uint8_t>(trailer.remap.size()));
    // The length byte is already written, so a 32-character remap ends the message there, without
    // plate kind or plates; 31 characters still go out in full.
    if (trailer.remap.size() >= 32)
        return;  // the client reads no further
    out.WriteBytes(reinterpret_cast<const uint8_t*>(trailer.remap.data()), static_cast<int>(trailer.remap.size()));
    BitStream_WriteU8(out, trailer.plateKind);
    // No plate count is sent, only a length before each text, so the reader must already know how
    // many to expect.
    for (const std::string& plate : trailer.plates) {
        BitStream_WriteU8(out, static_cast<uint8_t>(plate.size()));
        out.WriteBytes(reinterpret_cast<const uint8_t*>(plate.data()), static_cast<int>(plate.size()));
    }
}

void TestVehicle_WritePutIn(BitStream& out, uint16_t id, uint8_t seat)
{
    BitStream_WriteU16(out, id);
    BitStream_WriteU8(out, seat);
}

void TestVehicle_WriteTuning(BitStream& out, uint8_t mode, uint16_t id, uint16_t value)
{
    BitStream_WriteU8(out, 15);
    BitStream_WriteU8(out, mode);
    BitStream_WriteU16(out, id);
    BitStream_WriteU16(out, value);
}
