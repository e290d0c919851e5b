#pragma once
// The server's vehicle calls as the test server writes them: the 172-byte vehicle
// record, the create call with its trailing components, remap name and plate, and the
// calls that put a player into a vehicle and take it out.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class BitStream;

struct TestVehicle {
    uint16_t id = 1;
    int32_t model = 400;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float heading = 0.0f;  // degrees
    uint8_t colour1 = 1, colour2 = 1;
    float health = 1000.0f;
    // The record's light sequence index: below 5 a sequence the car runs from its create on
    // (0, the zero of a blank record, flashes one headlight, then the other), 5 and up none.
    uint32_t lightSequence = 0;
    int seat = -1;  // the player is put in after the create: 0 drives, 1 to 8 passenger seats; -1 not
};

using TestVehicleRecord = std::array<uint8_t, 172>;

// The record with the vehicle's id, model, place, colours and health; the rest zero.
TestVehicleRecord TestVehicle_Record(const TestVehicle& vehicle);
// A little-endian value into the record at a byte offset.
void TestVehicle_Put(TestVehicleRecord& record, uint32_t offset, uint32_t value, int bytes = 4);
void TestVehicle_PutFloat(TestVehicleRecord& record, uint32_t offset, float value);

struct TestVehicleTrailer {
    std::vector<uint16_t> components;
    std::string remap;  // its length byte as is, so 32 or more tests the client's bound
    uint8_t plateKind = 0;
    std::vector<std::string> plates;  // as many as the kind carries
};

// The create call's parameters (call 164).
void TestVehicle_WriteCreate(BitStream& out, const TestVehicleRecord& record, const TestVehicleTrailer& trailer = {});
// The put-in-vehicle call's parameters (call 70): vehicle id and seat.
void TestVehicle_WritePutIn(BitStream& out, uint16_t id, uint8_t seat);
// The custom call's tuning sub-type (call 168, sub-type 15): mode 0 fits car modification
// value, 1 takes every part off, 2 the part of slot value, 3 car modification value.
void TestVehicle_WriteTuning(BitStream& out, uint8_t mode, uint16_t id, uint16_t value);

enum : uint8_t {
    kTestCallVehicleCreate = 164,
    kTestCallVehicleDestroy = 165,
    kTestCallPutInVehicle = 70,
    kTestCallRemoveFromVehicle = 71,
    kTestCallCustom = 168,
};
