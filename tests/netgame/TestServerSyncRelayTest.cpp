// The test server's relay of a client's sync records: each record a client sends reaches the
// other clients as their readers take it, with the sender's id (0 included); what is not a
// forwarded record, or is cut short, is not relayed.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "netgame/SyncRecords.h"
#include "tools/testserver/SyncRelay.h"
#include "transport/BitStream.h"

namespace {

// Passes packets through the test server's relay and reads the result as a receiving client would.
// Sent builds what a client sends, and Forwarded hands it to SyncRelay_Forwarded with a sender's
// id, then consumes the packet id so that its stream stands at that sender's id. From there
// on-foot and driver records are read in their compressed form, while the others are read whole
// through Fixed. A packet the relay doesn't forward gives an empty result, which the last test
// checks directly without Forwarded.
template <typename Record>
std::vector<uint8_t> Sent(uint8_t id, const Record& record)
{
    BitStream out;
    BitStream_WriteU8(out, id);
    SyncRecord_Write(out, record);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

// The forwarded packet, its id checked, as the client reads it after the id byte.
struct Forwarded {
    // Must stay declared before the stream: members are initialised in declaration order, and the
    // stream is built from this vector's data.
    std::vector<uint8_t> bytes;
    BitStream in;
    // The sent packet must not be empty, as its first byte is compared below. The checks here and
    // in Fixed are EXPECT, because ASSERT returns without a value and can't be used in a
    // constructor or a function that returns a record.
    Forwarded(const std::vector<uint8_t>& sent, uint16_t from)
        : bytes(SyncRelay_Forwarded(sent, from)), in(bytes.data(), static_cast<int>(bytes.size()), false)
    {
        uint8_t id = 0;
        EXPECT_TRUE(BitStream_ReadU8(in, &id));
        EXPECT_EQ(id, sent[0]);
    }
    // The fixed records: the player's id, then the record whole.
    template <typename Record>
    Record Fixed(uint16_t from)
    {
        // Starts at a value none of the tests sends, so a failed read can't pass for sender 0.
        uint16_t id = 0xFFFF;
        EXPECT_TRUE(BitStream_ReadU16(in, &id));
        EXPECT_EQ(id, from);
        Record r;
        EXPECT_TRUE(SyncRecord_Read(in, &r));
        return r;
    }
};

TEST(TestServerSyncRelay, WalkingAndCrouchingRecordsReachTheOthersWithTheSendersIdAndTheirFields)
{
    NetFootSync walk;
    walk.upDown = -128;
    walk.keys = 2;
    walk.position = {3.5f, -20.25f, 1.04f};
    walk.rotation = {-0.9238795f, 0.0f, 0.0f, 0.3826834f};
    walk.health = 100;
    walk.armour = 50;
    walk.weapon = 22;
    walk.specialAction = 1;  // crouching
    walk.moveSpeed = {0.0f, 0.05f, 0.0f};
    walk.surfId = 2000 + 2001;  // the ground's model under the ped
    // Id 0 is a valid sender and must not be taken for "no player"; 1003 needs both bytes of the
    // id.
    for (uint16_t from : {uint16_t{0}, uint16_t{1003}}) {
        Forwarded f(Sent(PACKET_FOOT_SYNC, walk), from);
        uint16_t id = 0xFFFF;
        NetFootSync got;
        ASSERT_TRUE(SyncRecord_ReadCompressed(f.in, &id, &got));
        EXPECT_EQ(id, from);
        EXPECT_EQ(got.upDown, walk.upDown);
        EXPECT_EQ(got.leftRight, 0);
        EXPECT_EQ(got.keys, walk.keys);
        EXPECT_FLOAT_EQ(got.position.y, walk.position.y);
        // The rotation and speed are compared within a tolerance because the compressed form
        // rounds them. The sign of w has to survive too, as it is sent negative.
        EXPECT_NEAR(got.rotation.w, walk.rotation.w, 1e-4f);
        EXPECT_NEAR(got.rotation.z, walk.rotation.z, 1e-4f);
        // Full health arrives exactly, although 100 is not a multiple of 7. The armour below does
        // lose its remainder: 50 / 7 gives 7 steps, and 7 × 7 = 49.
        EXPECT_EQ(got.health, 100);
        EXPECT_EQ(got.armour, 49);  // a nibble of sevens
        EXPECT_EQ(got.weapon, 22);
        EXPECT_EQ(got.specialAction, 1);
        EXPECT_NEAR(got.moveSpeed.y, 0.05f, 1e-5f);
        EXPECT_EQ(got.surfId, walk.surfId);
    }
}

TEST(TestServerSyncRelay, ADriverWithATrailerAndTheTrailersOwnRecordReachTheOthers)
{
    NetDriverSync drive;
    drive.vehicleId = 1;
    // 128 doesn't fit a signed byte, so the stick values must keep their wider type through the
    // relay.
    drive.leftRight = 128;
    drive.upDown = -128;
    drive.keys = 8;
    drive.rotation = {-0.7071068f, 0.0f, 0.0f, 0.7071068f};
    drive.position = {-2.0f, 10.0f, 0.8f};
    drive.moveSpeed = {0.0f, 0.2f, 0.0f};
    drive.vehicleHealth = 650.0f;
    drive.driverHealth = 100;
    // The driver's record names the trailer, and the trailer's own record below carries the same
    // id with its position and speeds.
    drive.trailerId = 2;
    Forwarded f(Sent(PACKET_VEHICLE_SYNC, drive), 0);
    uint16_t id = 0xFFFF;
    NetDriverSync got;
    ASSERT_TRUE(SyncRecord_ReadCompressed(f.in, &id, &got));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(got.vehicleId, 1);
    EXPECT_EQ(got.leftRight, 128);
    EXPECT_EQ(got.upDown, -128);
    EXPECT_EQ(got.keys, 8);
    EXPECT_NEAR(got.rotation.z, drive.rotation.z, 1e-4f);
    EXPECT_NEAR(got.rotation.w, drive.rotation.w, 1e-4f);
    EXPECT_FLOAT_EQ(got.position.y, 10.0f);
    EXPECT_NEAR(got.moveSpeed.y, 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(got.vehicleHealth, 650.0f);
    EXPECT_EQ(got.trailerId, 2);

    NetTrailerSync trailer;
    trailer.trailerId = 2;
    trailer.position = {-2.0f, 4.0f, 0.9f};
    trailer.rotation = {-1.0f, 0.0f, 0.0f, 0.0f};
    trailer.moveSpeed = {0.0f, 0.2f, 0.0f};
    trailer.turnSpeed = {0.0f, 0.0f, 0.01f};
    Forwarded t(Sent(PACKET_TRAILER_SYNC, trailer), 5);
    // The trailer record is not compressed: it is read with Fixed, under another sender's id than
    // the driver's.
    const NetTrailerSync towed = t.Fixed<NetTrailerSync>(5);
    EXPECT_EQ(towed.trailerId, 2);
    EXPECT_FLOAT_EQ(towed.position.y, 4.0f);
    EXPECT_FLOAT_EQ(towed.turnSpeed.z, 0.01f);
}

TEST(TestServerSyncRelay, TheOtherRecordsGoWholeAfterTheSendersId)
{
    NetPassengerSync ride;
    ride.vehicleId = 3;
    ride.seat = 1;
    ride.health = 80;
    ride.position = {1.0f, 2.0f, 3.0f};
    // Fixed checks the sender's id before the record, so one field of the record is enough to show
    // that the reading began at the right byte.
    EXPECT_EQ(Forwarded(Sent(PACKET_PASSENGER_SYNC, ride), 4).Fixed<NetPassengerSync>(4).seat, 1);
    NetAimSync aim;
    aim.cameraMode = 4;
    aim.front = {0.0f, 1.0f, 0.0f};
    EXPECT_EQ(Forwarded(Sent(PACKET_AIM_SYNC, aim), 4).Fixed<NetAimSync>(4).cameraMode, 4);
    NetUnoccupiedSync still;
    still.vehicleId = 2;
    still.right = {1.0f, 0.0f, 0.0f};
    still.forward = {0.0f, 1.0f, 0.0f};
    still.position = {5.0f, 6.0f, 0.9f};
    still.health = 1000.0f;
    EXPECT_FLOAT_EQ(Forwarded(Sent(PACKET_UNOCCUPIED_SYNC, still), 4).Fixed<NetUnoccupiedSync>(4).position.x, 5.0f);
    NetShotSync shot;
    shot.weapon = 22;
    EXPECT_EQ(Forwarded(Sent(PACKET_SHOT_SYNC, shot), 4).Fixed<NetShotSync>(4).weapon, 22);
}

TEST(TestServerSyncRelay, WhatIsNoForwardedRecordOrIsCutShortIsNotRelayed)
{
    NetFootSync walk;
    std::vector<uint8_t> cut = Sent(PACKET_FOOT_SYNC, walk);
    // One byte short is already too short.
    cut.pop_back();
    NetSpectatorSync looking;
    // An empty packet, a cut one, two packets with ids the relay doesn't forward, and an id given
    // as a bare number. In the message the id is promoted to int, so it prints as a number and -1
    // marks the empty packet.
    const std::vector<std::vector<uint8_t>> refused = {
        {}, cut, Sent(PACKET_SPECTATOR_SYNC, looking), {PACKET_WEAPONS_UPDATE, 0xFF, 0xFF, 0xFF, 0xFF}, {252, 0, 0}};
    for (const std::vector<uint8_t>& packet : refused)
        EXPECT_TRUE(SyncRelay_Forwarded(packet, 1).empty()) << (packet.empty() ? -1 : packet[0]);
}

}  // namespace
