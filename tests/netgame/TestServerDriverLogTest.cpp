// The test server's line about a driver record: what the client-side tests read to follow
// a driven car from the server's side.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "netgame/SyncRecords.h"
#include "tools/testserver/DriverSyncLog.h"
#include "transport/BitStream.h"

namespace {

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

TEST(TestServerDriverLog, NamesTheVehicleAndPositionOfAWholeDriverRecordOnly)
{
    NetDriverSync record;
    record.vehicleId = 1999;
    record.rotation = {-1.0f, 0.0f, 0.0f, 0.0f};
    record.position = {12.5f, -300.25f, 0.75f};
    record.moveSpeed = {9.0f, 9.0f, 9.0f};
    record.vehicleHealth = 1000.0f;
    const std::vector<unsigned char> whole = DriverPacket(record);
    ASSERT_EQ(whole.size(), 64u);
    EXPECT_EQ(TestServer_DescribeDriverSync(whole), "driver of vehicle 1999 at 12.50,-300.25,0.75");

    std::vector<unsigned char> otherId = whole;
    otherId[0] = PACKET_FOOT_SYNC;
    std::vector<unsigned char> longer = whole;
    longer.push_back(0);
    NetDriverSync bad = record;
    bad.position.y = std::numeric_limits<float>::quiet_NaN();
    const std::vector<unsigned char> refused[] = {
        {}, std::vector<unsigned char>(whole.begin(), whole.end() - 1), longer, otherId, DriverPacket(bad)};
    for (const std::vector<unsigned char>& data : refused)
        EXPECT_EQ(TestServer_DescribeDriverSync(data), "") << data.size();
}

TEST(TestServerDriverLog, NamesThePositionOfAWholeOnFootRecordOnly)
{
    NetFootSync record;
    record.rotation = {-1.0f, 0.0f, 0.0f, 0.0f};
    record.position = {20.25f, -19.5f, 1.0f};
    record.health = 100;
    const std::vector<unsigned char> whole = SyncPacket(PACKET_FOOT_SYNC, record);
    ASSERT_EQ(whole.size(), 69u);
    EXPECT_EQ(TestServer_DescribeFootSync(whole), "on foot at 20.25,-19.50,1.00");
    EXPECT_EQ(TestServer_DescribeDriverSync(whole), "");

    std::vector<unsigned char> otherId = whole;
    otherId[0] = PACKET_VEHICLE_SYNC;
    NetFootSync bad = record;
    bad.position.z = std::numeric_limits<float>::infinity();
    const std::vector<unsigned char> refused[] = {
        {}, std::vector<unsigned char>(whole.begin(), whole.end() - 1), otherId, SyncPacket(PACKET_FOOT_SYNC, bad)};
    for (const std::vector<unsigned char>& data : refused)
        EXPECT_EQ(TestServer_DescribeFootSync(data), "") << data.size();
}
