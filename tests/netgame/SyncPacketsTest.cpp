// The packet loop hands the server's forwarded sync records to the sync receiver: each
// kind arrives with its player, its fields and its timestamp; records of the in-game
// kinds wait for the game state, the local player's own shots are not handed back,
// and a bad record or an id beyond its pool is dropped.

#include "tests/netgame/NetGameTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "netgame/SyncPackets.h"
#include "transport/PacketIds.h"

namespace {

using namespace nettest;

// Runs sync packets from a test server through a joined client and checks what comes out at the
// sync receiver. Send builds a packet by hand and posts it to the client, the fixture's frames let
// the client read it, and the receiver here appends an entry to its list and keeps the record.
// Receive then runs frames until the expected count is there and fails on a surplus as well as on
// a shortage. The tests join and spawn first, since the in-game kinds are not handed over in the
// state before the join.
struct RecordingSyncReceiver : NetSyncReceiver {
    struct Got {
        uint8_t kind;
        uint16_t id;
        uint32_t stamp;
    };
    // Arrivals of all kinds in one list, so order and count can be checked across kinds. The
    // record members below hold just the latest of their type.
    std::vector<Got> got;
    NetFootSync foot;
    NetDriverSync driver;
    NetPassengerSync passenger;
    NetAimSync aim;
    NetUnoccupiedSync unoccupied;
    NetShotSync shot;
    NetTrailerSync trailer;
    uint8_t soundState = 0;
    void OnFootSync(uint16_t id, const NetFootSync& r, uint32_t stamp) override
    {
        got.push_back({PACKET_FOOT_SYNC, id, stamp});
        foot = r;
    }
    void OnVehicleSync(uint16_t id, const NetDriverSync& r, uint32_t stamp) override
    {
        got.push_back({PACKET_VEHICLE_SYNC, id, stamp});
        driver = r;
    }
    void OnPassengerSync(uint16_t id, const NetPassengerSync& r) override
    {
        // This callback is given no timestamp, so 0 is stored and the expected entries of such
        // kinds carry 0 too.
        got.push_back({PACKET_PASSENGER_SYNC, id, 0});
        passenger = r;
    }
    void OnAimSync(uint16_t id, const NetAimSync& r) override
    {
        got.push_back({PACKET_AIM_SYNC, id, 0});
        aim = r;
    }
    void OnUnoccupiedSync(uint16_t id, const NetUnoccupiedSync& r) override
    {
        got.push_back({PACKET_UNOCCUPIED_SYNC, id, 0});
        unoccupied = r;
    }
    void OnShotSync(uint16_t id, const NetShotSync& r) override
    {
        got.push_back({PACKET_SHOT_SYNC, id, 0});
        shot = r;
    }
    void OnTrailerSync(uint16_t id, const NetTrailerSync& r) override
    {
        got.push_back({PACKET_TRAILER_SYNC, id, 0});
        trailer = r;
    }
    void OnVehicleSoundState(uint16_t vehicle, uint8_t state) override
    {
        // The id stored here is a vehicle's, not a player's as in the other callbacks.
        got.push_back({PACKET_VEHICLE_SOUND_STATE, vehicle, 0});
        soundState = state;
    }
};

class SyncPackets : public NetGameFixture {
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        // The receiver in force before is kept so that TearDown can put it back.
        previous = NetSync_SetReceiver(&receiver);
        DebugLog_SetSink(CaptureLog);
        // Lines left from joining or an earlier test must not satisfy a later Logged check.
        gLog.clear();
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        gLog.clear();
        // Put back before the fixture goes, because the receiver is a member of it and the pointer
        // would otherwise outlive it.
        NetSync_SetReceiver(previous);
        NetGameFixture::TearDown();
    }

    // id, then the body; with a timestamp prefix when stamp is not 0.
    void Send(uint8_t id, const std::function<void(BitStream&)>& body, uint32_t stamp = 0)
    {
        BitStream s;
        // A stamp of 0 means no prefix. With 123456 the packet is the timestamp id, four bytes of
        // stamp, the packet's own id, then the body.
        if (stamp) {
            BitStream_WriteU8(s, PACKET_TIMESTAMP);
            BitStream_WriteU32(s, stamp);
        }
        BitStream_WriteU8(s, id);
        body(s);
        ASSERT_TRUE(server->SendPacket(s, Client(), 9));
    }
    // Frames until the receiver holds n records (or a second of virtual time passes).
    bool Receive(size_t n)
    {
        // The wait ends at n or more, so a surplus does not use up the whole time; the exact
        // comparison below is what rejects it.
        RunUntil([&] { return receiver.got.size() >= n; }, 1'000'000);
        for (int i = 0; i < 5; ++i)
            Frame();  // anything more that was on its way arrives too
        // With n = 1 and two records arrived this is false, which is how the tests prove that a
        // packet was dropped.
        return receiver.got.size() == n;
    }

    RecordingSyncReceiver receiver;
    NetSyncReceiver* previous = nullptr;
};

// A valid on-foot record with the identity rotation (w comes first) and no surfed vehicle. Tests
// spoil single fields of a copy.
NetFootSync Foot()
{
    NetFootSync r;
    r.keys = 4;
    r.position = {10.0f, 20.0f, 3.0f};
    r.rotation = {1.0f, 0.0f, 0.0f, 0.0f};
    r.health = 100;
    r.weapon = 24;
    r.surfId = kSyncNoId;
    return r;
}

TEST_F(SyncPackets, EveryKindReachesTheReceiverWithItsFieldsAndStamp)
{
    JoinAndSpawn();
    // The player ids differ from packet to packet, so a record handed over under another's id
    // would show.
    const uint16_t other = 3;
    // The compressed writer puts the player id into the stream itself; the plain records further
    // down need it written before them.
    Send(PACKET_FOOT_SYNC, [&](BitStream& s) { SyncRecord_WriteCompressed(s, other, Foot()); }, 123456);
    NetDriverSync driver;
    driver.vehicleId = 42;
    driver.position = {1.0f, 2.0f, 3.0f};
    driver.vehicleHealth = 650.0f;
    driver.trailerId = 43;
    Send(PACKET_VEHICLE_SYNC, [&](BitStream& s) { SyncRecord_WriteCompressed(s, 4, driver); });
    NetPassengerSync passenger;
    passenger.vehicleId = 42;
    passenger.seat = 2;
    Send(PACKET_PASSENGER_SYNC, [&](BitStream& s) {
        BitStream_WriteU16(s, 5);
        SyncRecord_Write(s, passenger);
    });
    NetAimSync aim;
    aim.cameraMode = 7;
    Send(PACKET_AIM_SYNC, [&](BitStream& s) {
        BitStream_WriteU16(s, 6);
        SyncRecord_Write(s, aim);
    });
    NetUnoccupiedSync unoccupied;
    // The last id the vehicle table holds: 2000 is refused in the next test.
    unoccupied.vehicleId = 1999;
    unoccupied.health = 300.0f;
    Send(PACKET_UNOCCUPIED_SYNC, [&](BitStream& s) {
        BitStream_WriteU16(s, 8);
        SyncRecord_Write(s, unoccupied);
    });
    NetShotSync shot;
    shot.hitType = NetShotSync::kHitVehicle;
    shot.hitId = 42;
    shot.weapon = 31;
    Send(PACKET_SHOT_SYNC, [&](BitStream& s) {
        BitStream_WriteU16(s, 9);
        SyncRecord_Write(s, shot);
    });
    NetTrailerSync trailer;
    trailer.trailerId = 43;
    trailer.position = {5.0f, 6.0f, 7.0f};
    // Sent with a stamp although the trailer callback has none to pass on. The prefix must still
    // be stepped over to find the packet id, and the expected stamp is 0.
    Send(PACKET_TRAILER_SYNC, [&](BitStream& s) {
        BitStream_WriteU16(s, 10);
        SyncRecord_Write(s, trailer);
    }, 99);
    Send(PACKET_VEHICLE_SOUND_STATE, [&](BitStream& s) {
        BitStream_WriteU16(s, 42);
        BitStream_WriteU8(s, 3);
    });
    ASSERT_TRUE(Receive(8));

    struct Expect {
        uint8_t kind;
        uint16_t id;
        uint32_t stamp;
    };
    const Expect expected[] = {{PACKET_FOOT_SYNC, 3, 123456},      {PACKET_VEHICLE_SYNC, 4, 0},
                               {PACKET_PASSENGER_SYNC, 5, 0},      {PACKET_AIM_SYNC, 6, 0},
                               {PACKET_UNOCCUPIED_SYNC, 8, 0},     {PACKET_SHOT_SYNC, 9, 0},
                               {PACKET_TRAILER_SYNC, 10, 0},       {PACKET_VEHICLE_SOUND_STATE, 42, 0}};
    // Entries are matched by position, so the table must list the packets in the order they were
    // sent.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(receiver.got[i].kind, expected[i].kind) << i;
        EXPECT_EQ(receiver.got[i].id, expected[i].id) << i;
        // The transport moves a stamp onto our clock by the measured offset.
        if (expected[i].stamp == 0)
            EXPECT_EQ(receiver.got[i].stamp, 0u) << i;
        else
            EXPECT_NEAR(receiver.got[i].stamp, expected[i].stamp, 50.0) << i;
    }
    EXPECT_EQ(receiver.foot.position.y, 20.0f);
    EXPECT_EQ(receiver.foot.weapon, 24);
    EXPECT_EQ(receiver.foot.surfId, kSyncNoId);
    EXPECT_EQ(receiver.driver.vehicleId, 42);
    EXPECT_EQ(receiver.driver.vehicleHealth, 650.0f);
    EXPECT_EQ(receiver.driver.trailerId, 43);
    EXPECT_EQ(receiver.passenger.seat, 2);
    EXPECT_EQ(receiver.aim.cameraMode, 7);
    EXPECT_EQ(receiver.unoccupied.vehicleId, 1999);
    EXPECT_EQ(receiver.unoccupied.health, 300.0f);
    EXPECT_EQ(receiver.shot.hitId, 42);
    EXPECT_EQ(receiver.trailer.position.z, 7.0f);
    EXPECT_EQ(receiver.soundState, 3);
}

TEST_F(SyncPackets, OwnShotsBadRecordsAndOutOfGameRecordsAreDropped)
{
    JoinAndSpawn();
    const uint16_t self = game->GetLocalPlayerId();
    // Were the id beyond the pool, the shot could be dropped for that and the test would say
    // nothing about own shots.
    ASSERT_LT(self, kSyncPlayerIds);
    NetShotSync shot;
    Send(PACKET_SHOT_SYNC, [&](BitStream& s) {
        BitStream_WriteU16(s, self);
        SyncRecord_Write(s, shot);
    });
    NetFootSync nan = Foot();
    nan.position.x = std::numeric_limits<float>::quiet_NaN();
    Send(PACKET_FOOT_SYNC, [&](BitStream& s) { SyncRecord_WriteCompressed(s, 1, nan); });
    // 1004 is the first player id past the pool; the record itself is left at its defaults.
    Send(PACKET_PASSENGER_SYNC, [&](BitStream& s) {
        BitStream_WriteU16(s, 1004);
        SyncRecord_Write(s, NetPassengerSync{});
    });
    Send(PACKET_AIM_SYNC, [&](BitStream& s) {
        BitStream_WriteU16(s, 1);
        BitStream_WriteU8(s, 7);  // 30 bytes missing
    });
    Send(PACKET_VEHICLE_SOUND_STATE, [&](BitStream& s) {
        BitStream_WriteU16(s, 2000);
        BitStream_WriteU8(s, 1);
    });
    // One that passes, so that the others had their chance to arrive before it.
    Send(PACKET_FOOT_SYNC, [&](BitStream& s) { SyncRecord_WriteCompressed(s, 1, Foot()); });
    ASSERT_TRUE(Receive(1));
    EXPECT_EQ(receiver.got[0].kind, PACKET_FOOT_SYNC);
    // The logged reasons show that each of these four was refused for its own fault and not for
    // another.
    EXPECT_TRUE(Logged("on-foot record: place of nan"));
    EXPECT_TRUE(Logged("player id 1004 beyond its pool"));
    EXPECT_TRUE(Logged("aim record shorter than its 31 bytes"));
    EXPECT_TRUE(Logged("vehicle id 2000 beyond its pool"));

    // Outside the game the in-game kinds wait; the trailer and sound state do not.
    receiver.got.clear();
    game->SetState(NETSTATE_AWAIT_JOIN);
    Send(PACKET_FOOT_SYNC, [&](BitStream& s) { SyncRecord_WriteCompressed(s, 1, Foot()); });
    Send(PACKET_TRAILER_SYNC, [&](BitStream& s) {
        BitStream_WriteU16(s, 1);
        SyncRecord_Write(s, NetTrailerSync{});
    });
    // The on-foot record was sent first. Had it been handed over, two entries would be here and
    // this would fail.
    ASSERT_TRUE(Receive(1));
    EXPECT_EQ(receiver.got[0].kind, PACKET_TRAILER_SYNC);
}

}  // namespace
