// The test server's lines about driver, on-foot, trailer and shot records: what the
// client-side tests read to follow a driven car, a walker and shots from the server's side.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "netgame/SyncRecords.h"
#include "tools/testserver/DriverSyncLog.h"
#include "transport/BitStream.h"

namespace {

// Builds sync packets byte by byte and checks the text line the test server makes of them. A
// record is filled in, written after its packet id into a bit stream and copied out as bytes, and
// those bytes go to one of the TestServer_Describe functions. The tests first pin the size and
// line of a whole packet, then alter the bytes or the record and expect an empty string. The size
// check comes first because the refused packets are made by taking a byte from that packet or
// adding one to it.
template <typename Record>
std::vector<unsigned char> SyncPacket(uint8_t id, const Record& record)
{
    BitStream out;
    BitStream_WriteU8(out, id);
    SyncRecord_Write(out, record);
    const unsigned char* data = out.GetData();
    return std::vector<unsigned char>(data, data + out.GetNumberOfBytesUsed());
}

std::vector<unsigned char> DriverPacket(const NetDriverSync& record) { return SyncPacket(PACKET_VEHICLE_SYNC, record); }

}  // namespace

TEST(TestServerDriverLog, NamesTheVehiclePositionDriversHealthAndUprightnessOfAWholeDriverRecordOnly)
{
    NetDriverSync record;
    // 1999 is 0x07CF, so both bytes of the id have to be read, and in the right order, for the
    // line to match.
    record.vehicleId = 1999;
    record.rotation = {-1.0f, 0.0f, 0.0f, 0.0f};
    record.position = {12.5f, -300.25f, 0.75f};
    // The speed and the armour below are absent from the expected line. Their values, 9 and 90,
    // differ from those that are printed, so a reader that took the wrong field would show.
    record.moveSpeed = {9.0f, 9.0f, 9.0f};
    record.vehicleHealth = 1000.0f;
    record.driverHealth = 37;
    record.driverArmour = 90;
    const std::vector<unsigned char> whole = DriverPacket(record);
    // One byte of packet id and 63 of record. A change to the record's layout fails here before
    // the line is compared.
    ASSERT_EQ(whole.size(), 64u);
    EXPECT_EQ(TestServer_DescribeDriverSync(whole), "driver of vehicle 1999 at 12.50,-300.25,0.75 health 37 up 1.00");

    // How far the up axis points up, whatever the heading: level, on its side, on its back.
    const float half = std::sqrt(0.5f);
    // The components run w, x, y, z, and the printed number is the height of the rotated up axis,
    // 1 - 2(x² + y²). For {half, 0, half, 0} that is 1 - 2 × 0.5 = 0, and for {0, 0, 1, 0} it is 1
    // - 2 = -1. A turn about z alone leaves x and y at 0, so the heading has no effect.
    const struct {
        SyncQuat rotation;
        const char* up;
    } tilts[] = {{{half, 0.0f, 0.0f, half}, "1.00"},
                 {{half, 0.0f, half, 0.0f}, "0.00"},
                 {{-half, half, 0.0f, 0.0f}, "0.00"},
                 {{0.0f, 0.0f, 1.0f, 0.0f}, "-1.00"}};
    for (const auto& tilt : tilts) {
        NetDriverSync tilted = record;
        tilted.rotation = tilt.rotation;
        EXPECT_EQ(TestServer_DescribeDriverSync(DriverPacket(tilted)),
                  std::string("driver of vehicle 1999 at 12.50,-300.25,0.75 health 37 up ") + tilt.up);
    }

    // The right length under another record's id: the id byte decides, not the size alone.
    std::vector<unsigned char> otherId = whole;
    otherId[0] = PACKET_FOOT_SYNC;
    std::vector<unsigned char> longer = whole;
    longer.push_back(0);
    NetDriverSync bad = record;
    bad.position.y = std::numeric_limits<float>::quiet_NaN();
    NetDriverSync badRotation = record;
    // The rotation is checked as well as the position, since the uprightness in the line is worked
    // out from it.
    badRotation.rotation.x = std::numeric_limits<float>::quiet_NaN();
    const std::vector<unsigned char> refused[] = {{},
                                                  std::vector<unsigned char>(whole.begin(), whole.end() - 1),
                                                  longer,
                                                  otherId,
                                                  DriverPacket(bad),
                                                  DriverPacket(badRotation)};
    for (const std::vector<unsigned char>& data : refused)
        EXPECT_EQ(TestServer_DescribeDriverSync(data), "") << data.size();
}

TEST(TestServerDriverLog, NamesThePositionTheDuckAndTheHeldUpDownOfAWholeOnFootRecordOnly)
{
    NetFootSync record;
    // Sideways input is held here, yet the line expected below has no "up-down held": only upDown,
    // set further down, adds those words.
    record.leftRight = -128;
    record.keys = 8;
    record.position = {-7.25f, 1500.5f, 13.0f};
    record.rotation = {-1.0f, 0.0f, 0.0f, 0.0f};
    record.moveSpeed = {9.0f, 9.0f, 9.0f};
    record.health = 100;
    const std::vector<unsigned char> whole = SyncPacket(PACKET_FOOT_SYNC, record);
    ASSERT_EQ(whole.size(), 69u);
    // The optional second argument receives the position as floats. They are compared exactly,
    // while the text rounds to two decimals.
    float at[3] = {};
    EXPECT_EQ(TestServer_DescribeFootSync(whole, at), "on foot at -7.25,1500.50,13.00 health 100");
    EXPECT_EQ(at[0], -7.25f);
    EXPECT_EQ(at[1], 1500.5f);
    EXPECT_EQ(at[2], 13.0f);
    EXPECT_EQ(TestServer_DescribeDriverSync(whole), "");
    NetFootSync ducking = record;
    // A copy with one field changed, so the added word can come from nothing else.
    ducking.specialAction = 1;
    EXPECT_EQ(TestServer_DescribeFootSync(SyncPacket(PACKET_FOOT_SYNC, ducking)),
              "on foot at -7.25,1500.50,13.00 health 100 ducking");
    NetFootSync walking = record;
    walking.upDown = -128;
    EXPECT_EQ(TestServer_DescribeFootSync(SyncPacket(PACKET_FOOT_SYNC, walking)),
              "on foot at -7.25,1500.50,13.00 health 100 up-down held");

    std::vector<unsigned char> otherId = whole;
    otherId[0] = PACKET_VEHICLE_SYNC;
    std::vector<unsigned char> longer = whole;
    longer.push_back(0);
    NetFootSync bad = record;
    // Infinity is refused just as the not-a-number of the driver test is.
    bad.position.z = std::numeric_limits<float>::infinity();
    const std::vector<unsigned char> refused[] = {
        {}, std::vector<unsigned char>(whole.begin(), whole.end() - 1), longer, otherId, SyncPacket(PACKET_FOOT_SYNC, bad)};
    for (const std::vector<unsigned char>& data : refused)
        EXPECT_EQ(TestServer_DescribeFootSync(data), "") << data.size();
}

TEST(TestServerDriverLog, NamesTheTrailerAndPositionOfAWholeTrailerRecordOnly)
{
    NetTrailerSync record;
    record.trailerId = 2;
    record.rotation = {1.0f, 0.0f, 0.0f, 0.0f};
    record.position = {0.5f, -21.75f, 1.25f};
    const std::vector<unsigned char> whole = SyncPacket(PACKET_TRAILER_SYNC, record);
    // One byte of id and 54 of record.
    ASSERT_EQ(whole.size(), 55u);
    EXPECT_EQ(TestServer_DescribeTrailerSync(whole), "trailer 2 at 0.50,-21.75,1.25");
    EXPECT_EQ(TestServer_DescribeTrailerSync(std::vector<unsigned char>(whole.begin(), whole.end() - 1)), "");
    EXPECT_EQ(TestServer_DescribeDriverSync(whole), "");
}

TEST(TestServerDriverLog, NamesThePositionAndUpAxisOfAWholeUnoccupiedRecordOnly)
{
    NetUnoccupiedSync record;
    record.vehicleId = 1;
    // With forward (-1, 0, 0) the cross product is (0, 0.6 × -1, 0.8), which is the
    // 0.000,-0.600,0.800 expected below. Swapping the two factors would turn every sign round.
    record.right = {0.0f, 0.8f, 0.6f};  // rolled: up = right x forward
    record.forward = {-1.0f, 0.0f, 0.0f};
    record.position = {-0.7f, -15.0f, 0.75f};
    record.health = 1000.0f;
    const std::vector<unsigned char> whole = SyncPacket(PACKET_UNOCCUPIED_SYNC, record);
    ASSERT_EQ(whole.size(), 68u);
    EXPECT_EQ(TestServer_DescribeUnoccupiedSync(whole), "unoccupied vehicle 1 at -0.70,-15.00,0.75 up 0.000,-0.600,0.800");
    EXPECT_EQ(TestServer_DescribeUnoccupiedSync(std::vector<unsigned char>(whole.begin(), whole.end() - 1)), "");
    // The id, place and move speed as read, for the seat once the vehicle is at rest.
    record.vehicleId = 300;
    record.moveSpeed = {0.25f, -0.5f, 0.0f};
    // The outputs start at values the record doesn't hold, apart from the vertical speed of 0, so
    // an output left unwritten shows up.
    unsigned id = 0;
    float at[3] = {}, speed[3] = {};
    EXPECT_NE(TestServer_DescribeUnoccupiedSync(SyncPacket(PACKET_UNOCCUPIED_SYNC, record), &id, at, speed), "");
    EXPECT_EQ(id, 300u);
    EXPECT_EQ(at[0], -0.7f);
    EXPECT_EQ(at[1], -15.0f);
    EXPECT_EQ(at[2], 0.75f);
    EXPECT_EQ(speed[0], 0.25f);
    EXPECT_EQ(speed[1], -0.5f);
    EXPECT_EQ(speed[2], 0.0f);
    EXPECT_EQ(TestServer_DescribeDriverSync(whole), "");
}

TEST(TestServerDriverLog, NamesTheWeaponStartAndHitOfAWholeShotRecordOnly)
{
    NetShotSync record;
    record.hitType = NetShotSync::kHitVehicle;
    record.hitId = 3;
    record.origin = {0.25f, -20.0f, 1.75f};
    record.hitPoint = {0.5f, -17.5f, 0.5f};
    // The local hit point is not in the line; its nines would show if it were read in place of the
    // hit point.
    record.hitPointLocal = {9.0f, 9.0f, 9.0f};
    record.weapon = 22;
    const std::vector<unsigned char> whole = SyncPacket(PACKET_SHOT_SYNC, record);
    ASSERT_EQ(whole.size(), 41u);
    EXPECT_EQ(TestServer_DescribeShotSync(whole), "shot of weapon 22 from 0.25,-20.00,1.75 hit 2 at 0.50,-17.50,0.50");
    EXPECT_EQ(TestServer_DescribeShotSync(std::vector<unsigned char>(whole.begin(), whole.end() - 1)), "");
    EXPECT_EQ(TestServer_DescribeFootSync(whole), "");
    std::vector<unsigned char> notANumber = whole;
    // The hit point starts at byte 16: one of packet id, one of hit type, two of hit id and twelve
    // of origin. Four bytes of 0xFF make a float that is not a number.
    for (int b = 0; b < 4; ++b)
        notANumber[16 + b] = 0xFF;  // the hit point's x
    EXPECT_EQ(TestServer_DescribeShotSync(notANumber), "");
}
