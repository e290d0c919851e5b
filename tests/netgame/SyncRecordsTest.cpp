// The sync records: every fixed record comes back from its bytes as it was written, at
// the offsets other clients read; the server's compressed forms decode to what was
// packed within their precision; a record with a non-number, an id beyond its table or
// too few bytes is refused.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "netgame/SyncRecords.h"
#include "src/core/CountedLogLine.h"
#include "transport/BitStream.h"

namespace {

// Writes sync records into bit streams and reads them back, checking values, byte offsets,
// compressed forms and refusals. Two sample builders supply valid records, and the tests change
// copies of them. RoundTrip, Bytes and Reads carry a fixed record through its writer, and
// RoundTrip and Reads through its reader too. Compressed records go through their own writer and
// reader, and the reading stream must be told the exact number of bits. The tests that feed bad
// records also clear the process-wide refusal counts when they end.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The refusals are counted by kind for the whole process, and only a net game's end forgets
// them: a test that reads bad records with no net game forgets them as it ends, or the next
// test's first refusal of a kind would only be counted, never logged.
struct ForgetRefusals {
    // Done in a destructor so that it also happens when a test returns early; the object must
    // therefore be a named local that lives to the end of the test.
    ~ForgetRefusals() { CountedLogLine_Flush(); }
};

// A valid on-foot record whose fields hold recognisable values. Tests take a copy and change what
// they need, so a new value here must still be accepted by the reader.
NetFootSync FootRecord()
{
    NetFootSync r;
    r.leftRight = -128;
    // 128 does not fit a signed byte, so this pair shows that the axes keep their 16-bit width.
    r.upDown = 128;
    r.keys = 0x00A6;
    r.position = {1234.5f, -987.25f, 13.0f};
    // Four halves of mixed sign: the squares add up to 1, and each value is exact as a float, so
    // it can be compared without tolerance.
    r.rotation = {-0.5f, 0.5f, -0.5f, 0.5f};
    r.health = 99;
    r.armour = 42;
    r.weapon = 31;
    r.specialAction = 1;
    r.moveSpeed = {0.1f, -0.2f, 0.3f};
    r.surfOffset = {1.0f, 2.0f, 3.0f};
    r.surfId = 2999;
    return r;
}

// A valid driver record with the last vehicle id that is accepted, 1999. The rotation has unit
// length, since 0.36 + 0.64 = 1, with w = 0.
NetDriverSync Driver()
{
    NetDriverSync r;
    r.vehicleId = 1999;
    r.leftRight = 64;
    r.upDown = -32;
    r.keys = 0x0008;
    r.rotation = {0.0f, 0.6f, 0.0f, 0.8f};
    r.position = {-100.0f, 200.0f, 5.5f};
    r.moveSpeed = {0.5f, 0.0f, -0.25f};
    r.vehicleHealth = 875.0f;
    r.driverHealth = 70;
    r.driverArmour = 14;
    r.weapon = 46;
    r.siren = 1;
    r.landingGear = 1;
    r.trailerId = 17;
    r.trainSpeed = 0.75f;
    return r;
}

// Writes a record and reads it back; the stream must hold exactly kBytes.
template <class Record>
Record RoundTrip(const Record& written)
{
    BitStream out;
    SyncRecord_Write(out, written);
    // The writer must produce the size the record type declares, neither more nor less.
    EXPECT_EQ(out.GetNumberOfBytesUsed(), Record::kBytes);
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed(), false);
    Record read;
    EXPECT_TRUE(SyncRecord_Read(in, &read));
    // Leftover bits would mean that reader and writer disagree on the layout even if the fields
    // happened to match.
    EXPECT_EQ(in.GetNumberOfUnreadBits(), 0);
    return read;
}

// The raw bytes of a fixed record, for checks of single offsets and for building shortened
// streams.
template <class Record>
std::vector<uint8_t> Bytes(const Record& r)
{
    BitStream out;
    SyncRecord_Write(out, r);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

// Tells whether the reader accepts the record. The values go through the writer first, so a test
// can put in a bad field and see it judged on the reading side.
template <class Record>
bool Reads(const Record& r)
{
    const std::vector<uint8_t> bytes = Bytes(r);
    BitStream in(bytes.data(), static_cast<int>(bytes.size()), false);
    Record read;
    return SyncRecord_Read(in, &read);
}

// Low byte first: the bytes A6 00 give 0x00A6. Both at and at + 1 must lie inside the vector.
uint16_t U16At(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
// Copied rather than cast, because floats in these records start at offsets such as 6 and 59 that
// are not aligned for a float. Four bytes from the offset must exist.
float F32At(const std::vector<uint8_t>& b, size_t at)
{
    float v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// Exact comparison, meant for vectors sent as whole floats; the packed ones lose precision and are
// compared with a tolerance. A vector holding NaN is not equal even to itself.
bool Same(const SyncVec3& a, const SyncVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(const SyncQuat& a, const SyncQuat& b) { return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(SyncRecords, EveryFixedRecordComesBackFromItsBytes)
{
    const NetFootSync foot = FootRecord();
    const NetFootSync f = RoundTrip(foot);
    EXPECT_EQ(f.leftRight, -128);
    EXPECT_EQ(f.upDown, 128);
    EXPECT_EQ(f.keys, 0x00A6);
    EXPECT_TRUE(Same(f.position, foot.position));
    EXPECT_TRUE(Same(f.rotation, foot.rotation));
    EXPECT_EQ(f.health, 99);
    EXPECT_EQ(f.armour, 42);
    EXPECT_EQ(f.weapon, 31);
    EXPECT_EQ(f.specialAction, 1);
    EXPECT_TRUE(Same(f.moveSpeed, foot.moveSpeed));
    EXPECT_TRUE(Same(f.surfOffset, foot.surfOffset));
    EXPECT_EQ(f.surfId, 2999);

    const NetDriverSync driver = Driver();
    const NetDriverSync d = RoundTrip(driver);
    EXPECT_EQ(d.vehicleId, 1999);
    EXPECT_EQ(d.leftRight, 64);
    EXPECT_EQ(d.upDown, -32);
    EXPECT_TRUE(Same(d.rotation, driver.rotation));
    EXPECT_TRUE(Same(d.position, driver.position));
    EXPECT_TRUE(Same(d.moveSpeed, driver.moveSpeed));
    EXPECT_EQ(d.vehicleHealth, 875.0f);
    EXPECT_EQ(d.driverHealth, 70);
    EXPECT_EQ(d.driverArmour, 14);
    EXPECT_EQ(d.weapon, 46);
    EXPECT_EQ(d.siren, 1);
    EXPECT_EQ(d.landingGear, 1);
    EXPECT_EQ(d.trailerId, 17);
    EXPECT_EQ(d.trainSpeed, 0.75f);

    NetPassengerSync passenger;
    passenger.vehicleId = 5;
    // The last seat accepted; 9 is refused.
    passenger.seat = 8;
    passenger.health = 100;
    passenger.armour = 3;
    passenger.leftRight = -1;
    passenger.upDown = 2;
    passenger.keys = 0x80;
    passenger.position = {7.0f, 8.0f, 9.0f};
    const NetPassengerSync p = RoundTrip(passenger);
    EXPECT_EQ(p.vehicleId, 5);
    EXPECT_EQ(p.seat, 8);
    EXPECT_EQ(p.health, 100);
    EXPECT_EQ(p.armour, 3);
    EXPECT_EQ(p.leftRight, -1);
    EXPECT_EQ(p.upDown, 2);
    EXPECT_EQ(p.keys, 0x80);
    EXPECT_TRUE(Same(p.position, passenger.position));

    NetAimSync aim;
    aim.cameraMode = 53;
    aim.front = {0.0f, 1.0f, 0.0f};
    aim.source = {10.0f, 20.0f, 30.0f};
    // Two flag bits above six low bits, all set: 0xC0 | 0x3F = 0xFF. A field cut or shifted by one
    // bit would come back different.
    aim.zoomAndWeaponState = 0xC0 | 63;
    aim.aspect = 84;
    const NetAimSync a = RoundTrip(aim);
    EXPECT_EQ(a.cameraMode, 53);
    EXPECT_TRUE(Same(a.front, aim.front));
    EXPECT_TRUE(Same(a.source, aim.source));
    EXPECT_EQ(a.zoomAndWeaponState, 0xFF);
    EXPECT_EQ(a.aspect, 84);

    NetUnoccupiedSync unoccupied;
    unoccupied.vehicleId = 1500;
    unoccupied.seat = 0;
    unoccupied.right = {1.0f, 0.0f, 0.0f};
    unoccupied.forward = {0.0f, 1.0f, 0.0f};
    unoccupied.position = {3.0f, 4.0f, 5.0f};
    unoccupied.moveSpeed = {0.1f, 0.2f, 0.3f};
    unoccupied.turnSpeed = {-0.1f, -0.2f, -0.3f};
    unoccupied.health = 1000.0f;
    const NetUnoccupiedSync u = RoundTrip(unoccupied);
    EXPECT_EQ(u.vehicleId, 1500);
    EXPECT_TRUE(Same(u.right, unoccupied.right));
    EXPECT_TRUE(Same(u.forward, unoccupied.forward));
    EXPECT_TRUE(Same(u.position, unoccupied.position));
    EXPECT_TRUE(Same(u.moveSpeed, unoccupied.moveSpeed));
    EXPECT_TRUE(Same(u.turnSpeed, unoccupied.turnSpeed));
    EXPECT_EQ(u.health, 1000.0f);

    NetShotSync shot;
    shot.hitType = NetShotSync::kHitObject;
    // 999 is the last id accepted with this hit type; the same reader takes larger ids for
    // vehicles.
    shot.hitId = 999;
    shot.origin = {1.0f, 2.0f, 3.0f};
    shot.hitPoint = {4.0f, 5.0f, 6.0f};
    shot.hitPointLocal = {0.5f, 0.0f, -0.5f};
    shot.weapon = 24;
    const NetShotSync s = RoundTrip(shot);
    EXPECT_EQ(s.hitType, NetShotSync::kHitObject);
    EXPECT_EQ(s.hitId, 999);
    EXPECT_TRUE(Same(s.origin, shot.origin));
    EXPECT_TRUE(Same(s.hitPoint, shot.hitPoint));
    EXPECT_TRUE(Same(s.hitPointLocal, shot.hitPointLocal));
    EXPECT_EQ(s.weapon, 24);

    NetSpectatorSync spectator;
    spectator.leftRight = 12;
    spectator.upDown = -12;
    spectator.keys = 2;
    spectator.cameraPosition = {100.0f, 200.0f, 300.0f};
    const NetSpectatorSync sp = RoundTrip(spectator);
    EXPECT_EQ(sp.leftRight, 12);
    EXPECT_EQ(sp.upDown, -12);
    EXPECT_EQ(sp.keys, 2);
    EXPECT_TRUE(Same(sp.cameraPosition, spectator.cameraPosition));

    NetTrailerSync trailer;
    trailer.trailerId = 44;
    trailer.position = {1.0f, 1.0f, 1.0f};
    trailer.rotation = {1.0f, 0.0f, 0.0f, 0.0f};
    trailer.moveSpeed = {0.0f, 0.5f, 0.0f};
    trailer.turnSpeed = {0.0f, 0.0f, 0.01f};
    const NetTrailerSync t = RoundTrip(trailer);
    EXPECT_EQ(t.trailerId, 44);
    EXPECT_TRUE(Same(t.position, trailer.position));
    EXPECT_TRUE(Same(t.rotation, trailer.rotation));
    EXPECT_TRUE(Same(t.moveSpeed, trailer.moveSpeed));
    EXPECT_TRUE(Same(t.turnSpeed, trailer.turnSpeed));
}

// A round trip cannot notice two fields swapped in both writer and reader, so the bytes are
// checked at fixed places here. A change that breaks this test also breaks the exchange with other
// clients.
TEST(SyncRecords, FieldsSitAtTheOffsetsOtherClientsRead)
{
    const std::vector<uint8_t> foot = Bytes(FootRecord());
    // Two 16-bit axes take bytes 0 to 3, so the keys are at 4 and the position at 6. Its three
    // floats end at 18, where the rotation's 16 bytes lead to health at 34.
    EXPECT_EQ(U16At(foot, 4), 0x00A6);
    EXPECT_EQ(F32At(foot, 6), 1234.5f);
    EXPECT_EQ(F32At(foot, 18), -0.5f);  // w first
    EXPECT_EQ(foot[34], 99);
    EXPECT_EQ(foot[36], 31);
    EXPECT_EQ(F32At(foot, 50), 1.0f);
    EXPECT_EQ(U16At(foot, 62), 2999);

    const std::vector<uint8_t> driver = Bytes(Driver());
    EXPECT_EQ(U16At(driver, 0), 1999);
    // The rotation starts at 8 with w, so x is one float further, at 12. Its four floats end at
    // 24, where the position begins.
    EXPECT_EQ(F32At(driver, 8 + 4), 0.6f);
    EXPECT_EQ(F32At(driver, 24), -100.0f);
    EXPECT_EQ(F32At(driver, 48), 875.0f);
    EXPECT_EQ(driver[52], 70);
    // An odd offset: the record is packed without padding, and the train speed follows directly
    // after these two bytes.
    EXPECT_EQ(U16At(driver, 57), 17);
    EXPECT_EQ(F32At(driver, 59), 0.75f);

    NetPassengerSync passenger;
    passenger.seat = 0x83;  // bit 7 is never sent
    passenger.position = {0.0f, 0.0f, 42.0f};
    const std::vector<uint8_t> p = Bytes(passenger);
    // 0x83 without bit 7 is 3, so the writer masks the seat before sending it.
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(F32At(p, 20), 42.0f);
}

// Packs an on-foot record for a player and reads it back. Position, axes and keys must match
// exactly, while rotation and speed go through a lossy form and need only be within 0.0001.
TEST(SyncRecords, CompressedOnFootFormDecodesToThePackedRecord)
{
    struct Case {
        int16_t leftRight, upDown;
        SyncVec3 moveSpeed;
        uint16_t surfId;
    };
    // Axes and surfing present and absent; a standing ped (speed 0).
    const Case cases[] = {
        {-128, 128, {0.1f, -0.2f, 0.3f}, 2999},
        {0, 0, {0.0f, 0.0f, 0.0f}, kSyncNoId},
        {5, 0, {0.0f, 0.0f, -1.5f}, 7},
        {0, 0, {0.0f, 0.0f, 0.0f}, 2000 + 2000},  // on the ground, as a client sends it
    };
    for (const Case& c : cases) {
        NetFootSync written = FootRecord();
        written.leftRight = c.leftRight;
        written.upDown = c.upDown;
        written.moveSpeed = c.moveSpeed;
        written.surfId = c.surfId;
        // Health and armour are packed in steps of seven, so the test uses values that survive:
        // 100 has a step of its own and 14 is 2 * 7. The sample's 99 would come back as 98.
        written.health = 100;
        written.armour = 14;
        // The squares add up to 0.55, so n is about 0.742 and dividing by it gives unit length.
        // With w and y negative, the signs have to survive the packing as well.
        const float n = std::sqrt(0.1f * 0.1f + 0.2f * 0.2f + 0.7f * 0.7f + 0.1f * 0.1f);
        written.rotation = {-0.1f / n, 0.2f / n, -0.7f / n, 0.1f / n};
        BitStream out;
        // The highest player id accepted, 1003; 1004 is refused.
        SyncRecord_WriteCompressed(out, 1003, written);
        BitStream in(out.GetData(), out.GetNumberOfBytesUsed(), false);
        // The packed form need not end on a byte boundary. The byte count is rounded up, so
        // without the exact bit count the padding would remain as unread bits and the check below
        // could fail.
        in.SetBitsUsed(out.GetNumberOfBitsUsed());
        uint16_t player = 0;
        NetFootSync r;
        ASSERT_TRUE(SyncRecord_ReadCompressed(in, &player, &r)) << c.surfId;
        EXPECT_EQ(in.GetNumberOfUnreadBits(), 0);
        EXPECT_EQ(player, 1003);
        EXPECT_EQ(r.leftRight, c.leftRight);
        EXPECT_EQ(r.upDown, c.upDown);
        EXPECT_EQ(r.keys, written.keys);
        EXPECT_TRUE(Same(r.position, written.position));
        EXPECT_NEAR(r.rotation.w, written.rotation.w, 1e-4);
        EXPECT_NEAR(r.rotation.x, written.rotation.x, 1e-4);
        EXPECT_NEAR(r.rotation.y, written.rotation.y, 1e-4);
        EXPECT_NEAR(r.rotation.z, written.rotation.z, 1e-4);
        EXPECT_EQ(r.health, 100);
        EXPECT_EQ(r.armour, 14);
        EXPECT_EQ(r.weapon, written.weapon);
        EXPECT_EQ(r.specialAction, written.specialAction);
        EXPECT_NEAR(r.moveSpeed.x, c.moveSpeed.x, 1e-4);
        EXPECT_NEAR(r.moveSpeed.y, c.moveSpeed.y, 1e-4);
        EXPECT_NEAR(r.moveSpeed.z, c.moveSpeed.z, 1e-4);
        EXPECT_EQ(r.surfId, c.surfId);
        // Without a surfed thing the offset does not travel: the sample's {1, 2, 3} is written but
        // zeros come back. For the other ids, 4000 included, it arrives unchanged.
        if (c.surfId != kSyncNoId)
            EXPECT_TRUE(Same(r.surfOffset, written.surfOffset));
        else
            EXPECT_TRUE(Same(r.surfOffset, SyncVec3{}));
        // Nothing fills this field from the compressed form, and it must read as 0.
        EXPECT_EQ(r.reserved, 0u);
    }
}

// The same check for a driver's record. Fields with fewer values on the wire than in memory are
// set to ones that survive, except the vehicle health, which shows its rounding.
TEST(SyncRecords, CompressedDriverFormDecodesToThePackedRecord)
{
    struct Case {
        float trainSpeed;
        uint16_t trailerId;
        uint8_t siren;
    };
    // Train speed and trailer id are covered in all four combinations of zero and non-zero, since
    // one being absent must not shift the reading of the other.
    const Case cases[] = {{0.75f, 17, 1}, {0.0f, 0, 0}, {-2.0f, 0, 1}, {0.0f, 1999, 0}};
    for (const Case& c : cases) {
        NetDriverSync written = Driver();
        written.trainSpeed = c.trainSpeed;
        written.trailerId = c.trailerId;
        written.siren = c.siren;
        written.landingGear = 0;
        written.driverHealth = 100;
        written.driverArmour = 0;
        // The fraction is cut off, not rounded: 875.9 arrives as 875, where rounding would give
        // 876.
        written.vehicleHealth = 875.9f;
        BitStream out;
        SyncRecord_WriteCompressed(out, 0, written);
        BitStream in(out.GetData(), out.GetNumberOfBytesUsed(), false);
        in.SetBitsUsed(out.GetNumberOfBitsUsed());
        // Starts at a value other than the expected 0, so a reader that never set it would be
        // caught.
        uint16_t player = 99;
        NetDriverSync r;
        ASSERT_TRUE(SyncRecord_ReadCompressed(in, &player, &r)) << c.trailerId;
        EXPECT_EQ(in.GetNumberOfUnreadBits(), 0);
        EXPECT_EQ(player, 0);
        EXPECT_EQ(r.vehicleId, written.vehicleId);
        EXPECT_EQ(r.leftRight, written.leftRight);
        EXPECT_EQ(r.upDown, written.upDown);
        EXPECT_EQ(r.keys, written.keys);
        EXPECT_NEAR(r.rotation.x, 0.6f, 1e-4);
        EXPECT_NEAR(r.rotation.z, 0.8f, 1e-4);
        // The tolerance is wider for w, which is 0 here. A w worked out from the unit length is a
        // square root, and near zero that enlarges small errors: 0.0001 left under the root
        // already gives 0.01.
        EXPECT_NEAR(r.rotation.w, 0.0f, 1e-2);
        EXPECT_TRUE(Same(r.position, written.position));
        EXPECT_NEAR(r.moveSpeed.x, 0.5f, 1e-4);
        EXPECT_NEAR(r.moveSpeed.z, -0.25f, 1e-4);
        EXPECT_EQ(r.vehicleHealth, 875.0f);  // whole points on the wire
        EXPECT_EQ(r.driverHealth, 100);
        EXPECT_EQ(r.driverArmour, 0);
        EXPECT_EQ(r.weapon, 46);
        EXPECT_EQ(r.siren, c.siren);
        EXPECT_EQ(r.landingGear, 0);
        // The speed is compared exactly and keeps its sign, so it is not rounded on the way as the
        // vehicle health is.
        EXPECT_EQ(r.trainSpeed, c.trainSpeed);
        EXPECT_EQ(r.trailerId, c.trailerId);
    }
}

// Health is the high four bits and armour the low four, each counting sevens. 0x23 gives 2 * 7 =
// 14 and 3 * 7 = 21. The top step 15 stands for 100 instead of 105.
TEST(SyncRecords, HealthAndArmourShareOneByteInSevenPointSteps)
{
    struct Case {
        uint8_t byte, health, armour;
    };
    const Case unpacked[] = {{0xF0, 100, 0}, {0x23, 14, 21}, {0x0F, 0, 100}, {0xEE, 98, 98}, {0x00, 0, 0}};
    for (const Case& c : unpacked) {
        // Both start at 1, which no row expects, so an output left unwritten shows up in the rows
        // that expect 0.
        uint8_t health = 1, armour = 1;
        SyncHealthArmour_Unpack(c.byte, &health, &armour);
        EXPECT_EQ(health, c.health) << int(c.byte);
        EXPECT_EQ(armour, c.armour) << int(c.byte);
    }
    struct Pack {
        float health, armour;
        uint8_t byte;
    };
    // Packing rounds down and clamps: 99.9 / 7 is 14.27, giving step 14 (E), and 6.9 gives 0. 150
    // becomes the top step and -5 becomes 0.
    const Pack packed[] = {{100.0f, 0.0f, 0xF0}, {14.0f, 21.0f, 0x23}, {99.9f, 6.9f, 0xE0}, {150.0f, -5.0f, 0xF0}};
    for (const Pack& p : packed)
        EXPECT_EQ(SyncHealthArmour_Pack(p.health, p.armour), p.byte) << p.health;
}

TEST(SyncRecords, APackedVectorOfLengthZeroTakesThirtyTwoBits)
{
    BitStream out;
    WritePackedVector(out, SyncVec3{});
    // A marker behind the vector: 32 bits of vector and 16 of marker must make 48, so a zero
    // vector writes its length and no direction.
    BitStream_WriteU16(out, 0xBEEF);
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 48);
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed(), false);
    // Filled with nines so that the zeros afterwards must have come from the reader.
    SyncVec3 v{9.0f, 9.0f, 9.0f};
    ASSERT_TRUE(ReadPackedVector(in, &v));
    EXPECT_TRUE(Same(v, SyncVec3{}));
    // The reader too must stop after the length, or it would eat into the marker.
    EXPECT_EQ(in.GetReadOffset(), 32);

    // A length that is not a number leaves the vector as it was.
    BitStream bad;
    // The bit pattern of a quiet NaN as a float, where the length is read. The 32 bits after it
    // are there so that the refusal is not simply for a short stream.
    BitStream_WriteU32(bad, 0x7FC00000);
    BitStream_WriteU32(bad, 0);
    BitStream badIn(bad.GetData(), bad.GetNumberOfBytesUsed(), false);
    v = {1.0f, 2.0f, 3.0f};
    // The target still holds its old values afterwards, so a caller may pass a live vector without
    // losing it to a bad packet.
    EXPECT_FALSE(ReadPackedVector(badIn, &v));
    EXPECT_TRUE(Same(v, SyncVec3{1.0f, 2.0f, 3.0f}));
}

// Each row spoils one thing in a record and expects the reader to refuse it. Keep the other fields
// valid when adding a row, or it may pass for the wrong reason.
TEST(SyncRecords, BadFixedRecordsAreRefused)
{
    const ForgetRefusals forget;
    struct Case {
        const char* what;
        std::function<bool()> reads;
    };
    // The limit for a shot's id depends on its hit type: 1004 is too high for type 1, 2000 for
    // type 2 and 1000 for type 3. So 1000 is refused for an object though it lies within the
    // vehicle range.
    const Case cases[] = {
        {"foot NaN position", [] { NetFootSync r = FootRecord(); r.position.y = kNaN; return Reads(r); }},
        {"foot infinite rotation", [] { NetFootSync r = FootRecord(); r.rotation.w = kInf; return Reads(r); }},
        {"foot NaN surf offset", [] { NetFootSync r = FootRecord(); r.surfOffset.z = kNaN; return Reads(r); }},
        {"foot weapon 47", [] { NetFootSync r = FootRecord(); r.weapon = 47; return Reads(r); }},
        {"driver vehicle 2000", [] { NetDriverSync r = Driver(); r.vehicleId = 2000; return Reads(r); }},
        {"driver trailer 2000", [] { NetDriverSync r = Driver(); r.trailerId = 2000; return Reads(r); }},
        {"driver NaN health", [] { NetDriverSync r = Driver(); r.vehicleHealth = kNaN; return Reads(r); }},
        {"driver infinite train", [] { NetDriverSync r = Driver(); r.trainSpeed = -kInf; return Reads(r); }},
        {"passenger seat 9", [] { NetPassengerSync r; r.seat = 9; return Reads(r); }},
        {"passenger vehicle 65535", [] { NetPassengerSync r; r.vehicleId = 0xFFFF; return Reads(r); }},
        {"aim NaN front", [] { NetAimSync r; r.front.x = kNaN; return Reads(r); }},
        {"unoccupied seat 9", [] { NetUnoccupiedSync r; r.seat = 9; return Reads(r); }},
        {"unoccupied NaN turn", [] { NetUnoccupiedSync r; r.turnSpeed.y = kNaN; return Reads(r); }},
        {"shot hit type 4", [] { NetShotSync r; r.hitType = 4; return Reads(r); }},
        {"shot ped 1004", [] { NetShotSync r; r.hitType = 1; r.hitId = 1004; return Reads(r); }},
        {"shot vehicle 2000", [] { NetShotSync r; r.hitType = 2; r.hitId = 2000; return Reads(r); }},
        {"shot object 1000", [] { NetShotSync r; r.hitType = 3; r.hitId = 1000; return Reads(r); }},
        {"shot NaN origin", [] { NetShotSync r; r.origin.x = kNaN; return Reads(r); }},
        {"spectator NaN", [] { NetSpectatorSync r; r.cameraPosition.z = kNaN; return Reads(r); }},
        {"trailer 2000", [] { NetTrailerSync r; r.trailerId = 2000; return Reads(r); }},
        {"trailer NaN rotation", [] { NetTrailerSync r; r.rotation.x = kNaN; return Reads(r); }},
        {"short foot", [] {
             const std::vector<uint8_t> b = Bytes(FootRecord());
             // One byte less than the writer produced, so the fields before the end are intact and
             // the length alone is at fault.
             BitStream in(b.data(), static_cast<int>(b.size()) - 1, false);
             NetFootSync r;
             return SyncRecord_Read(in, &r);
         }},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.reads()) << c.what;
    // The edges that are still in their tables read.
    NetShotSync ped;
    ped.hitType = 1;
    // Far above the limit that refuses 1004, yet accepted: the no-id value is an exception to the
    // range check for this hit type.
    ped.hitId = kSyncNoId;  // a ped of no remote player
    EXPECT_TRUE(Reads(ped));
    // Every surf id: none (0 as sent), a vehicle, and what a client sends for the ground
    // under its ped (the model + 2000), whatever the model.
    for (const uint16_t surfId : {0, 1, 1999, 2000, 2999, 3000, 4000, 21999, 0xFFFE, 0xFFFF}) {
        NetFootSync standing = FootRecord();
        standing.surfId = surfId;
        EXPECT_TRUE(Reads(standing)) << surfId;
    }
}

// The compressed counterpart: spoiled values first, then a good record cut at many lengths. Here
// the player id is part of what the reader checks.
TEST(SyncRecords, BadCompressedRecordsAreRefused)
{
    const ForgetRefusals forget;
    struct Case {
        const char* what;
        std::function<void(BitStream&)> write;
        // Chooses which reader gets the bytes, since the stream itself does not say which kind of
        // record it holds. It must agree with the record that the row writes.
        bool driver;
    };
    const Case cases[] = {
        {"foot of player 1004", [](BitStream& s) { SyncRecord_WriteCompressed(s, 1004, FootRecord()); }, false},
        {"foot NaN position",
         [](BitStream& s) {
             NetFootSync r = FootRecord();
             r.position.x = kNaN;
             SyncRecord_WriteCompressed(s, 1, r);
         },
         false},
        {"foot NaN speed length",
         [](BitStream& s) {
             NetFootSync r = FootRecord();
             // The speed is packed by its length, and an infinite component makes that length
             // infinite. The record must then be refused as a whole.
             r.moveSpeed = {kInf, 0.0f, 0.0f};
             SyncRecord_WriteCompressed(s, 1, r);
         },
         false},
        {"driver of vehicle 2000",
         [](BitStream& s) {
             NetDriverSync r = Driver();
             r.vehicleId = 2000;
             SyncRecord_WriteCompressed(s, 1, r);
         },
         true},
        {"driver of player 65535", [](BitStream& s) { SyncRecord_WriteCompressed(s, 0xFFFF, Driver()); }, true},
        {"driver NaN train speed",
         [](BitStream& s) {
             NetDriverSync r = Driver();
             r.trainSpeed = kNaN;
             SyncRecord_WriteCompressed(s, 1, r);
         },
         true},
        {"driver trailer 4000",
         [](BitStream& s) {
             NetDriverSync r = Driver();
             r.trailerId = 4000;
             SyncRecord_WriteCompressed(s, 1, r);
         },
         true},
    };
    for (const Case& c : cases) {
        BitStream out;
        c.write(out);
        BitStream in(out.GetData(), out.GetNumberOfBytesUsed(), false);
        // Set to the exact length so that a row is refused for its bad value and not for a wrong
        // bit count.
        in.SetBitsUsed(out.GetNumberOfBitsUsed());
        uint16_t player = 0;
        NetFootSync foot;
        NetDriverSync driver;
        EXPECT_FALSE(c.driver ? SyncRecord_ReadCompressed(in, &player, &driver)
                              : SyncRecord_ReadCompressed(in, &player, &foot))
            << c.what;
    }
    // Cut short anywhere: refused.
    BitStream whole;
    SyncRecord_WriteCompressed(whole, 3, FootRecord());
    // Steps of 7 bits move the cut through each position within a byte: 0, 7, 14 and 21 leave 0,
    // 7, 6 and 5 bits over. The loop starts with an empty stream and stops short of the full
    // length, which would be accepted.
    for (int bits = 0; bits < whole.GetNumberOfBitsUsed(); bits += 7) {
        BitStream in(whole.GetData(), whole.GetNumberOfBytesUsed(), false);
        // All the bytes are still in memory behind the cut, so the reader must go by the bit count
        // and not by what it finds there.
        in.SetBitsUsed(bits);
        uint16_t player = 0;
        NetFootSync r;
        EXPECT_FALSE(SyncRecord_ReadCompressed(in, &player, &r)) << bits;
    }
}

}  // namespace
