// The server's vehicles on a joined client: the test server makes a car, which stands
// where the record says with its fields and tuning; the server's driver records move it;
// a bad model, id or seat is refused; the local player is put in and taken out.

#include "tests/netgame/NetVehicleWorld.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hud/TextLabel.h"
#include "netgame/AppJson.h"
#include "netgame/NetIds.h"
#include "netgame/TuningPreview.h"
#include "netgame/NetLocalPlayer.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/SyncRecords.h"
#include "platform/rw/Core.h"
#include "src/core/CountedLogLine.h"
#include "src/camera/Camera.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Quaternion.h"
#include "src/core/Timer.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/core/Game.h"
#include "src/core/Pad.h"
#include "src/core/PlayerServices.h"
#include "src/peds/Explosion.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedServices.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/CarMod.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/renderer/RouteDisplay.h"
#include "src/world/RouteNodes.h"
#include "src/world/World.h"
#include "netgame/NetGame.h"
#include "netgame/NetObjectPools.h"
#include "src/world/Building.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "tests/core/SettingsTestSupport.h"
#include "tools/worldgen/SampleRoutes.h"
#include "streaming/Streaming.h"
#include "tests/peds/PedTestSupport.h"
#include "tests/support/RemotePlayerCalls.h"
#include "tests/support/TestCar.h"
#include "tools/testserver/SceneCallScript.h"
#include "tools/testserver/VehicleScript.h"
#include "tools/testserver/WorldEffectScript.h"
#include "transport/PacketIds.h"
#include "transport/BitStream.h"

namespace {

using namespace nettest;

TEST_F(NetVehicles, TheServersCarStandsWhereItsRecordSaysAndTheDriverSitsInIt)
{
    JoinScriptOptions options;
    options.createVehicle = true;
    options.vehicle = TestVehicle{};
    options.vehicle.id = 12;
    options.vehicle.model = kCar;
    options.vehicle.x = 30.0f;
    options.vehicle.y = -40.0f;
    options.vehicle.z = 5.5f;
    options.vehicle.heading = 90.0f;
    options.vehicle.colour1 = 3;
    options.vehicle.colour2 = 126;
    options.vehicle.health = 650.0f;
    options.vehicle.seat = 0;
    Join(options);
    // The create and the put-in came with the spawn, before the ped existed: made again.
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 12, 0);
    Send(RPC_PUT_IN_VEHICLE, putIn);

    CVehicle* car = At(12);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->m_modelIndex, kCar);
    EXPECT_EQ(car->m_netVehicleId, 12);
    EXPECT_EQ(game->GetVehiclePool()->FindId(car), 12);
    const CVector at = car->GetMatrix().position;
    EXPECT_FLOAT_EQ(at.x, 30.0f);
    EXPECT_FLOAT_EQ(at.y, -40.0f);
    EXPECT_FLOAT_EQ(at.z, 5.5f);
    // Heading 90: the nose (up row) points along -x.
    EXPECT_NEAR(car->GetMatrix().up.x, -1.0f, 1e-5f);
    EXPECT_NEAR(car->GetMatrix().up.y, 0.0f, 1e-5f);
    EXPECT_EQ(car->m_colour1, 3);
    EXPECT_EQ(car->m_colour2, 126);
    EXPECT_FLOAT_EQ(car->m_health, 650.0f);
    EXPECT_EQ(car->m_doorLock, uint32_t(CARLOCK_UNLOCKED));
    EXPECT_EQ(car->m_plateKind, 6);
    // Its gauge reads 5 until the server sets the fuel.
    EXPECT_FLOAT_EQ(car->m_fuel, 5.0f);

    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    EXPECT_EQ(ped->m_vehicle, car);
    EXPECT_TRUE(ped->m_inVehicle);
    EXPECT_EQ(car->m_driver, ped);
    // The local player's car takes damage; the others are proof against it.
    EXPECT_FALSE(car->m_flags.bit25);

    Send(RPC_REMOVE_FROM_VEHICLE, BitStream());
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(car->m_driver, nullptr);
    EXPECT_TRUE(car->m_flags.bit17 && car->m_flags.bit25 && car->m_flags.bit26 && car->m_flags.bit27 &&
                car->m_flags.bit28);

    // Labels attached to vehicle 12 stand on it while it is there.
    CVector labelAt;
    ASSERT_TRUE(TextLabel_World().VehiclePosition(12, &labelAt));
    EXPECT_EQ(labelAt.x, car->GetPosition().x);
    EXPECT_EQ(labelAt.y, car->GetPosition().y);
    EXPECT_EQ(labelAt.z, car->GetPosition().z);
    EXPECT_FALSE(TextLabel_World().VehiclePosition(13, &labelAt));

    BitStream destroy;
    BitStream_WriteU16(destroy, 12);
    Send(RPC_VEHICLE_DESTROY, destroy);
    EXPECT_EQ(At(12), nullptr);
    EXPECT_EQ(VehiclesInPool(), 0);
    EXPECT_FALSE(TextLabel_World().VehiclePosition(12, &labelAt));
}

// A destroyed vehicle's model, and every other vehicle model of the streamer's ring that
// nothing uses or keeps, is unloaded at once; a model another vehicle still uses stays.
TEST_F(NetVehicles, DestroyingAVehicleUnloadsTheVehicleModelsNothingUsesAnyMore)
{
    Join();
    CStreaming::Initialise();
    for (int32_t model : {kCar, kMonster, kQuad}) {
        CStreaming::ms_records[model].loadState = STREAMSTATE_LOADED;
        CStreaming::ms_records[model].flags = 0;
        ASSERT_TRUE(CStreaming::RegisterLoadedVehicle(model));
    }
    CStreaming::ms_records[kQuad].flags = STREAMFLAGS_KEEP_LOADED;  // kept: stays
    ASSERT_NE(CreateAt(1, 0.0f, 0.0f, 1.0f), nullptr);
    ASSERT_NE(CreateAt(2, 5.0f, 0.0f, 1.0f), nullptr);
    ASSERT_NE(CreateAt(3, 10.0f, 0.0f, 1.0f, kMonster), nullptr);

    BitStream destroyCar, destroyMonster;
    BitStream_WriteU16(destroyCar, 1);
    BitStream_WriteU16(destroyMonster, 3);
    Send(RPC_VEHICLE_DESTROY, destroyCar);
    EXPECT_TRUE(CStreaming::IsLoaded(kCar)) << "vehicle 2 still uses it";
    EXPECT_TRUE(CStreaming::IsLoaded(kMonster));
    Send(RPC_VEHICLE_DESTROY, destroyMonster);
    EXPECT_FALSE(CStreaming::IsLoaded(kMonster));
    EXPECT_TRUE(CStreaming::IsLoaded(kCar));
    EXPECT_TRUE(CStreaming::IsLoaded(kQuad));
    EXPECT_EQ(CStreaming::ms_vehicleModelCount, 2);
    CStreaming::Shutdown();
}

// Each record field lands on the vehicle as the server's clients read it.
TEST_F(NetVehicles, TheRecordsTuningLandsOnTheCar)
{
    Join();
    struct Case {
        const char* what;
        std::function<void(TestVehicleRecord&, TestVehicleTrailer&)> set;
        std::function<void(const CVehicle&, const VehicleServices&)> check;
    };
    const Case cases[] = {
        {"nitro component 1009 fitted, component 0 not",
         [](TestVehicleRecord& r, TestVehicleTrailer&) { TestVehicle_Put(r, 40, 1009, 2); },
         [](const CVehicle& v, const VehicleServices& s) {
             EXPECT_EQ(v.m_nitroInstalled, 1);
             EXPECT_EQ(v.m_nitroKind, 1);
             EXPECT_EQ(s.fitted, std::vector<int>{1009});
         }},
        {"listed components up to 3499 fitted",
         [](TestVehicleRecord&, TestVehicleTrailer& t) { t.components = {1010, 3500, 1}; },
         [](const CVehicle& v, const VehicleServices& s) {
             EXPECT_EQ(v.m_nitroInstalled, 0);
             EXPECT_EQ(s.fitted, (std::vector<int>{1010, 1}));
         }},
        {"wheel widths of 0 count as 1",
         [](TestVehicleRecord& r, TestVehicleTrailer&) { TestVehicle_PutFloat(r, 137, 0.75f); },
         [](const CVehicle& v, const VehicleServices&) {
             EXPECT_FLOAT_EQ(v.m_wheelWidth[0], 1.0f);
             EXPECT_FLOAT_EQ(v.m_wheelWidth[1], 0.75f);
         }},
        {"maximum velocity 180 without the handling's bit 24",
         [](TestVehicleRecord& r, TestVehicleTrailer&) { TestVehicle_PutFloat(r, 80, 180.0f); },
         [](const CVehicle& v, const VehicleServices&) {
             EXPECT_EQ(v.m_handlingOverrides.hasMaxVelocity, 1);
             EXPECT_NEAR(v.m_handlingOverrides.maxVelocity, 1.2f, 1e-4f);
         }},
        {"no maximum velocity",
         [](TestVehicleRecord&, TestVehicleTrailer&) {},
         [](const CVehicle& v, const VehicleServices&) {
             EXPECT_EQ(v.m_handlingOverrides.hasMaxVelocity, 0);
             EXPECT_FLOAT_EQ(v.m_handlingOverrides.maxVelocity, 0.0f);
         }},
        {"engine acceleration and brakes of a rear-drive car",
         [](TestVehicleRecord& r, TestVehicleTrailer&) {
             TestVehicle_PutFloat(r, 84, 10.0f);
             TestVehicle_PutFloat(r, 88, 10.0f);
         },
         [](const CVehicle& v, const VehicleServices&) {
             EXPECT_NEAR(v.m_handlingOverrides.engineAccel, 10.0f * 0.00016f * 0.5f, 1e-7f);
             EXPECT_NEAR(v.m_handlingOverrides.brakeDecel, 0.004f, 1e-7f);
             EXPECT_EQ(v.m_suspensionLinesBuilt, 0);
         }},
        {"headlight colour with bytes 0 and 2 exchanged",
         [](TestVehicleRecord& r, TestVehicleTrailer&) { TestVehicle_Put(r, 96, 0x11223344u); },
         [](const CVehicle& v, const VehicleServices&) { EXPECT_EQ(v.m_headlightColour, 0x11443322u); }},
        {"plate kind 0 is 6 and carries no text",
         [](TestVehicleRecord&, TestVehicleTrailer& t) { t.plateKind = 0; },
         [](const CVehicle& v, const VehicleServices&) {
             EXPECT_EQ(v.m_plateKind, 6);
             EXPECT_STREQ(v.m_plateText[0], "");
         }},
        {"plate kind 1 with two texts, the first cut to 31 bytes",
         [](TestVehicleRecord&, TestVehicleTrailer& t) {
             t.plateKind = 1;
             t.plates = {std::string(40, 'A'), "77"};
         },
         [](const CVehicle& v, const VehicleServices&) {
             EXPECT_EQ(v.m_plateKind, 1);
             EXPECT_EQ(std::string(v.m_plateText[0]), std::string(31, 'A'));
             EXPECT_STREQ(v.m_plateText[1], "77");
         }},
        {"a remap name of 32 bytes: the error line, no plate",
         [](TestVehicleRecord&, TestVehicleTrailer& t) {
             t.remap = std::string(32, 'r');
             t.plateKind = 2;
         },
         [](const CVehicle& v, const VehicleServices& s) {
             EXPECT_TRUE(s.SaidChat("Error trying to read remap name. Vehid 5"));
             EXPECT_EQ(v.m_plateKind, 6);
         }},
        {"a colour beyond the colour table: one line, the car keeps its own colours",
         [](TestVehicleRecord& r, TestVehicleTrailer&) {
             r[22] = 5;
             r[23] = 200;
         },
         [](const CVehicle& v, const VehicleServices&) {
             EXPECT_EQ(v.m_colour1, 0);
             EXPECT_EQ(v.m_colour2, 0);
             EXPECT_EQ(std::count_if(gLog.begin(), gLog.end(),
                                     [](const std::string& line) { return line.find("colours 5 and 200") !=
                                                                              std::string::npos; }),
                       1);
         }},
        {"light sequence override, neon, hydraulics, sounds, traction, server flag",
         [](TestVehicleRecord& r, TestVehicleTrailer&) {
             TestVehicle_Put(r, 158, 9);
             r[171] = 1;
             TestVehicle_Put(r, 100, 0xAABBCCDDu);
             r[166] = 7;
             r[157] = 4;
             TestVehicle_Put(r, 168, 0x0102, 2);
             r[124] = 1;
             r[167] = 1;
         },
         [](const CVehicle& v, const VehicleServices&) {
             EXPECT_EQ(v.m_lightSequence.active, 1);
             EXPECT_EQ(v.m_lightSequence.index, 2);
             EXPECT_EQ(v.m_neonColours[0], 0xAABBCCDDu);
             EXPECT_EQ(v.m_hydraulicsInstalled, 1);
             EXPECT_EQ(v.m_hornSound, 4);
             EXPECT_EQ(v.m_engineSound, 0x0102);
             EXPECT_EQ(v.m_lowTraction, 1);
             EXPECT_EQ(v.m_serverFlag, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestVehicle base;
        base.id = 5;
        base.model = kCar;
        TestVehicleRecord record = TestVehicle_Record(base);
        TestVehicleTrailer trailer;
        c.set(record, trailer);
        vehicles.fitted.clear();
        vehicles.chat.clear();
        BitStream destroy;
        BitStream_WriteU16(destroy, 5);
        Send(RPC_VEHICLE_DESTROY, destroy);
        Create(record, trailer);
        CVehicle* car = At(5);
        ASSERT_NE(car, nullptr);
        c.check(*car, vehicles);
    }
}

// The custom call's tuning sub-type: a part fitted or taken off by id, the part of one slot
// or every part taken off; an id beyond the table, a slot beyond the vehicle's, an unknown
// mode or vehicle change nothing.
TEST_F(NetVehicles, TheServersTuningCallFitsAndRemovesParts)
{
    Join();
    CVehicle* car = CreateAt(5, 10.0f, 10.0f, 1.0f);
    ASSERT_NE(car, nullptr);
    CCarMod::ms_table[1020].uniqueId = 1020;
    CCarMod::ms_table[1100].uniqueId = 1100;
    car->m_upgrades[3].component = &CCarMod::ms_table[1020];
    car->m_upgrades[40].component = &CCarMod::ms_table[1100];
    struct Case {
        uint8_t mode;
        uint16_t vehicle, value;
        std::vector<int> fitted, removed;
    } cases[] = {
        {0, 5, 1010, {1010}, {}},   {0, 5, 3500, {}, {}},       {3, 5, 1050, {}, {1050}},
        {3, 5, 4000, {}, {}},       {2, 5, 40, {}, {1100}},     {2, 5, 7, {}, {}},
        {2, 5, 45, {}, {}},         {1, 5, 0, {}, {1020, 1100}}, {7, 5, 1010, {}, {}},
        {0, 6, 1010, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " vehicle " << c.vehicle << " value " << c.value);
        vehicles.fitted.clear();
        vehicles.removed.clear();
        BitStream tuning;
        TestVehicle_WriteTuning(tuning, c.mode, c.vehicle, c.value);
        Send(RPC_CUSTOM, tuning);
        EXPECT_EQ(vehicles.fitted, c.fitted);
        EXPECT_EQ(vehicles.removed, c.removed);
    }
    car->m_upgrades[3].component = nullptr;
    car->m_upgrades[40].component = nullptr;
    CCarMod::Reset();
}

// What the client cannot make is refused with one line, and nothing is made.
// An object the server attaches to a car rides on it before it is drawn: at its offset
// (raised 0.075) in the car's space, turned with the car; once the car is gone it stays
// where it was.
TEST_F(NetVehicles, AnObjectTheServerAttachesToACarRidesOnIt)
{
    constexpr int32_t kParcel = 2011;
    CColModel parcelCol;
    CSimpleModelInfo* parcel = LoadedBoxModel(kParcel, parcelCol, 0.2f, 0.35f);
    Join();
    CVehicle* car = CreateAt(5, 10.0f, 20.0f, 1.0f);
    ASSERT_NE(car, nullptr);

    BitStream create;
    BitStream_WriteU16(create, 3);
    BitStream_WriteU32(create, kParcel);
    const auto writeFloat = [&create](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        BitStream_WriteU32(create, bits);
    };
    for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f})
        writeFloat(f);
    BitStream_WriteU32(create, 0);
    BitStream_WriteU8(create, 0);
    BitStream_WriteU16(create, 5);  // on the car
    BitStream_WriteU16(create, 0);
    for (float f : {0.5f, -1.5f, 0.6f, 0.0f, 0.0f, 0.0f})
        writeFloat(f);
    Send(RPC_OBJECT_CREATE, create);
    auto* object = static_cast<CBuilding*>(game->GetObjectPool()->GetAt(3));
    ASSERT_NE(object, nullptr);

    car->GetMatrix().SetRotateZOnly(1.0f);
    car->GetMatrix().position = CVector(30.0f, -4.0f, 2.0f);
    car->GetMatrix().UpdateRW();
    object->PreRender();
    const CVector on = MultiplyMatrixVector(car->GetMatrix(), CVector(0.5f, -1.5f, 0.675f));
    EXPECT_NEAR((object->GetPosition() - on).Magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR(object->GetMatrix().up.x, car->GetMatrix().up.x, 1e-5f);
    EXPECT_FALSE(object->m_flags.usesCollision);

    BitStream destroy;
    BitStream_WriteU16(destroy, 5);
    Send(RPC_VEHICLE_DESTROY, destroy);
    ASSERT_EQ(At(5), nullptr);
    object->PreRender();
    EXPECT_NEAR((object->GetPosition() - on).Magnitude(), 0.0f, 1e-4f) << "left where it was";

    BitStream gone;
    BitStream_WriteU16(gone, 3);
    Send(RPC_OBJECT_DESTROY, gone);
    CStreaming::ms_records[kParcel].loadState = STREAMSTATE_NOT_LOADED;
    parcel->m_colModel = nullptr;
}

// Another player standing on a car rides on it: after the world's passes its ped is put
// at its record's offset on the car, turned with it; an offset beyond 100 or a car that
// is not here leaves it where it stands.
TEST_F(NetVehicles, ARemotePlayerStandingOnACarRidesOnIt)
{
    struct Case {
        uint16_t surfId;
        SyncVec3 offset;
        bool rides;
    };
    const Case cases[] = {
        {12, {0.5f, -1.0f, 1.2f}, true},
        {12, {0.5f, -1.0f, 100.5f}, false},
        {13, {0.5f, -1.0f, 1.2f}, false},
    };
    Join();
    CVehicle* car = CreateAt(12, 30.0f, 40.0f, 1.0f);
    ASSERT_NE(car, nullptr);
    car->GetMatrix().SetRotateZOnly(0.7f);
    car->GetMatrix().UpdateRW();
    CNetRemotePlayer* remote = JoinRemote(31.0f, 40.0f, 3.0f);
    ASSERT_NE(remote, nullptr);
    CPlayerPed* ped = remote->GetPed();
    const CVector stands(31.0f, 40.0f, 3.0f);
    for (const Case& c : cases) {
        CWorld::Remove(ped);
        ped->GetMatrix().position = stands;
        CWorld::Add(ped);
        NetFootSync record;
        record.position = {stands.x, stands.y, stands.z};
        record.surfId = c.surfId;
        record.surfOffset = c.offset;
        remote->StoreOnFootSync(record, 0, game->Now());
        game->GetPlayerPool()->ApplyRemoteSurfing();
        const CVector want = c.rides ? MultiplyMatrixVector(car->GetMatrix(), CVector(c.offset.x, c.offset.y, c.offset.z))
                                     : stands;
        EXPECT_NEAR((ped->GetPosition() - want).Magnitude(), 0.0f, 1e-4f) << c.surfId << " " << c.offset.z;
    }
}

TEST_F(NetVehicles, ABadModelIdOrSeatIsRefusedWithOneLine)
{
    Join();
    struct Case {
        int32_t model;
        uint16_t id;
        const char* chat;  // or null
        const char* log;   // or null
    };
    const Case cases[] = {
        {kNoModel, 4, "Can't find vehicle 9999", nullptr},
        {kNeverLoads, 4, "Vehicle 402 couldn't load in time", nullptr},
        {kPlane, 4, nullptr, "planes are only drawn"},
        {kCar, 2000, nullptr, "id 2000 beyond its pool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        vehicles.chat.clear();
        gLog.clear();
        TestVehicle v;
        v.id = c.id;
        v.model = c.model;
        Create(TestVehicle_Record(v));
        EXPECT_EQ(VehiclesInPool(), 0);
        const std::vector<std::string> chat = c.chat ? std::vector<std::string>{c.chat} : std::vector<std::string>{};
        EXPECT_EQ(vehicles.chat, chat);
        if (c.log) {
            EXPECT_EQ(LogLines(c.log), 1);
        }
    }

    // Seats: beyond the model's passengers, beyond any vehicle, and a vehicle not there.
    TestVehicle car;
    car.id = 6;
    car.model = kCar;
    Create(TestVehicle_Record(car));
    ASSERT_NE(At(6), nullptr);
    const uint8_t seats = At(6)->m_maxPassengers;
    struct SeatCase {
        uint16_t id;
        uint8_t seat;
        const char* log;
    };
    const SeatCase seatCases[] = {{6, static_cast<uint8_t>(seats + 1), "beyond the"},
                                  {6, 200, "beyond the"},
                                  {7, 0, "no vehicle 7"}};
    for (const SeatCase& c : seatCases) {
        SCOPED_TRACE(int(c.seat));
        gLog.clear();
        BitStream putIn;
        TestVehicle_WritePutIn(putIn, c.id, c.seat);
        Send(RPC_PUT_IN_VEHICLE, putIn);
        EXPECT_EQ(LogLines(c.log), 1);
        EXPECT_FALSE(CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped->m_inVehicle);
    }
}

TEST_F(NetVehicles, ACreateForAnIdInUseReplacesTheVehicleAfterAWarning)
{
    Join();
    TestVehicle v;
    v.id = 1999;
    v.model = kCar;
    Create(TestVehicle_Record(v));
    CVehicle* first = At(1999);
    ASSERT_NE(first, nullptr);
    v.x = 50.0f;
    Create(TestVehicle_Record(v));
    EXPECT_TRUE(vehicles.SaidChat("Warning: vehicle 1999 was not deleted"));
    ASSERT_NE(At(1999), nullptr);
    EXPECT_FLOAT_EQ(At(1999)->GetMatrix().position.x, 50.0f);
    EXPECT_EQ(VehiclesInPool(), 1);
}

// The server destroys the car the local player walks to, as the enter button sent him:
// the entry is given up as the car goes (the player idle, no longer on his way into a car,
// so the button acts again at once); one he sits in leaves him standing where he was.
TEST_F(NetVehicles, ACarDestroyedUnderTheLocalPlayerEndsHisEntryOrHisSeatAtOnce)
{
    Join();
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ASSERT_NE(ped, nullptr);
    const auto destroy = [&](uint16_t id) {
        BitStream call;
        BitStream_WriteU16(call, id);
        Send(RPC_VEHICLE_DESTROY, call);
        ASSERT_EQ(At(id), nullptr);
    };
    TestVehicle v;
    v.model = kCar;
    v.x = ped->GetPosition().x + 4.0f;
    v.y = ped->GetPosition().y;
    v.z = ped->GetPosition().z;
    for (const uint16_t id : {5, 6}) {
        v.id = id;
        Create(TestVehicle_Record(v));
        ASSERT_NE(At(id), nullptr);
    }

    // Walking to car 5's driver door, as the enter button sends him.
    ped->SetObjective(18, At(5));
    ped->SetSeekCar(At(5), 0);
    ASSERT_EQ(ped->m_vehicle, At(5));
    ASSERT_EQ(ped->m_objective, 18);
    CVector at = ped->GetPosition();
    destroy(5);
    EXPECT_EQ(ped->m_vehicle, nullptr);
    EXPECT_NE(ped->m_objective, 18) << "still on his way into the car that went";
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
    EXPECT_NEAR(ped->GetPosition().x, at.x, 0.5f);
    EXPECT_NEAR(ped->GetPosition().y, at.y, 0.5f);

    // In car 6's driver seat.
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 6, 0);
    Send(RPC_PUT_IN_VEHICLE, putIn);
    ASSERT_TRUE(ped->m_inVehicle);
    at = ped->GetPosition();
    destroy(6);
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(ped->m_vehicle, nullptr);
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
    EXPECT_NEAR(ped->GetPosition().x, at.x, 0.5f);
    EXPECT_NEAR(ped->GetPosition().y, at.y, 0.5f);
}

// The custom call's plate and low-grip sub-types change the server's car; a vehicle that
// is not here is left alone.
TEST_F(NetVehicles, TheCustomCallSetsTheCarsPlateAndGrip)
{
    Join();
    CVehicle* car = CreateAt(31, 10.0f, 10.0f, 1.0f);
    ASSERT_NE(car, nullptr);
    struct Case {
        uint8_t kind;
        const char* first;
        const char* second;
        uint8_t storedKind;
        const char* storedFirst;
        const char* storedSecond;
    };
    const Case cases[] = {
        {1, "A 123 BC", "77", 1, "A 123 BC", "77"},
        {2, "KV 555", "", 2, "KV 555", ""},
        {0, "", "", 6, "", ""},
        {9, "", "", 9, "", ""},
    };
    for (const Case& c : cases) {
        BitStream plate;
        TestScene_WriteCustomPlate(plate, 31, c.kind, c.first, c.second);
        Send(RPC_CUSTOM, plate);
        EXPECT_EQ(car->m_plateKind, c.storedKind) << int(c.kind);
        EXPECT_STREQ(car->m_plateText[0], c.storedFirst) << int(c.kind);
        EXPECT_STREQ(car->m_plateText[1], c.storedSecond) << int(c.kind);
    }
    for (uint8_t on : {1, 0}) {
        BitStream grip;
        BitStream_WriteU8(grip, 5);
        BitStream_WriteU16(grip, 31);
        BitStream_WriteU8(grip, on);
        Send(RPC_CUSTOM, grip);
        EXPECT_EQ(car->m_lowTraction, on);
    }
    BitStream elsewhere;
    TestScene_WriteCustomPlate(elsewhere, 32, 1, "X", "Y");
    Send(RPC_CUSTOM, elsewhere);
    EXPECT_STREQ(car->m_plateText[0], "");
}

// The server forwards another player's driver records; the car, moved by its own speed
// each frame as the world moves it, follows the path and turns a quarter of the remaining
// angle a frame toward the records' heading. Records of an id with no player here move
// and repair nothing.
TEST_F(NetVehicles, StreamedDriverRecordsMoveTheCarOrBikeAlongTheirPath)
{
    Join();
    CVehicle* parked = CreateAt(8, 80.0f, 80.0f, 3.0f, kCar, 600.0f);
    ASSERT_NE(parked, nullptr);
    NetDriverSync stray;
    stray.vehicleId = 8;
    stray.position = {150.0f, 80.0f, 3.0f};
    stray.rotation = {-1.0f, 0.0f, 0.0f, 0.0f};
    stray.vehicleHealth = 300.0f;
    SendDriverRecord(stray);
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_FLOAT_EQ(parked->GetPosition().x, 80.0f);
    EXPECT_FLOAT_EQ(parked->m_health, 600.0f);

    ASSERT_NE(JoinRemote(100.0f, 97.0f, 10.0f), nullptr);
    for (const int32_t model : {kCar, kBike}) {
        SCOPED_TRACE(model);
        FollowDriverRecords(model);
    }
}

void NetVehicles::FollowDriverRecords(int32_t model)
{
    CVehicle* car = CreateAt(9, 100.0f, 100.0f, 10.0f, model);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->m_vehicleType, static_cast<uint32_t>(model == kBike ? VEHICLE_TYPE_BIKE : VEHICLE_TYPE_CAR));
    CTimer::SetTimeStep(1.0f);
    // A heading of 0.5 rad as the sender writes it: the matrix's quaternion with w negated.
    CMatrix facing;
    facing.SetRotateZ(0.5f);
    CQuaternion q;
    q.FromMatrix(facing);
    q.Normalise();
    const float step = 0.4f;  // along +x per frame, the speed per time step
    const auto path = [&](int i) { return CVector(103.0f + step * i, 101.0f, 10.0f); };
    float maxError = 0.0f;
    const auto offHeading = [&] {
        return std::acos(std::clamp(DotProduct(car->GetMatrix().up, facing.up), -1.0f, 1.0f));
    };
    float lastOff = offHeading();
    EXPECT_NEAR(lastOff, 0.5f, 1e-3f);
    float biggestTurn = 0.0f;
    for (int i = 0; i < 60; ++i) {
        NetDriverSync record;
        record.vehicleId = 9;
        record.position = {path(i).x, path(i).y, path(i).z};
        record.moveSpeed = {step, 0.0f, 0.0f};
        record.rotation = {-q.w, q.x, q.y, q.z};
        record.vehicleHealth = 720.0f;
        record.driverHealth = 100;
        SendDriverRecord(record);
        Frame();
        car->ApplyMoveSpeed();
        const float off = offHeading();
        biggestTurn = std::max(biggestTurn, lastOff - off);
        lastOff = off;
        // The records arrive a few frames late: the car is near one of the last ones sent.
        if (i >= 20) {
            float nearest = 1e9f;
            for (int back = 0; back < 5; ++back)
                nearest = std::min(nearest, (car->GetMatrix().position - path(i - back)).Magnitude());
            maxError = std::max(maxError, nearest);
        }
    }
    EXPECT_LT(maxError, 0.5f);
    EXPECT_FLOAT_EQ(car->m_health, 720.0f);
    EXPECT_NEAR(car->GetMatrix().up.x, facing.up.x, 0.02f);
    EXPECT_NEAR(car->GetMatrix().up.y, facing.up.y, 0.02f);
    EXPECT_GT(biggestTurn, 0.1f);
    EXPECT_LT(biggestTurn, 0.5f * 0.25f + 0.01f) << "no frame turns more than a quarter of the angle left";
    CTimer::Initialise();
    BitStream gone;
    BitStream_WriteU16(gone, 9);
    Send(RPC_VEHICLE_DESTROY, gone);
    EXPECT_EQ(At(9), nullptr);
}

// The server's vehicle sound state lands on the vehicle it names, whoever drives it; an
// id with no vehicle changes nothing.
TEST_F(NetVehicles, TheServersSoundStateLandsOnItsVehicle)
{
    Join();
    CVehicle* car = CreateAt(14, 20.0f, 20.0f, 3.0f);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->m_soundState, 0);
    for (const auto& [id, state] : {std::pair{uint16_t{14}, uint8_t{3}}, std::pair{uint16_t{15}, uint8_t{2}}}) {
        BitStream packet;
        BitStream_WriteU8(packet, PACKET_VEHICLE_SOUND_STATE);
        BitStream_WriteU16(packet, id);
        BitStream_WriteU8(packet, state);
        ASSERT_TRUE(server->SendPacket(packet, Client(), 7, 1));
        for (int i = 0; i < 4; ++i)
            Frame();
    }
    EXPECT_EQ(car->m_soundState, 3);
}

// The server's trailers, monster trucks and quads are made as their own kinds, and a
// trailer record from another player driving a car hitches the trailer it names to that
// car and places it (and no other kind); from an id with no player here it does nothing.
TEST_F(NetVehicles, TheCarsKindsAreMadeAndATrailerRecordPlacesItsTrailer)
{
    Join();
    uint16_t id = 30;
    for (auto [model, type] : kCarKinds) {
        SCOPED_TRACE(model);
        CVehicle* vehicle = CreateAt(id, 50.0f + 10.0f * id, 50.0f, 3.0f, model);
        ++id;
        ASSERT_NE(vehicle, nullptr);
        EXPECT_EQ(vehicle->m_vehicleType, static_cast<uint32_t>(type));
        EXPECT_EQ(vehicle->GetStatus(), VEHICLE_STATUS_ABANDONED);
    }
    EXPECT_EQ(LogLines("is not made"), 0);

    CVehicle* trailer = At(30);
    CVehicle* quad = At(32);
    const auto trailerRecord = [](uint16_t vehicleId, const CVector& before) {
        NetTrailerSync record;
        record.trailerId = vehicleId;
        record.position = {before.x + 1.0f, before.y + 10.0f, before.z};  // a jump: placed
        record.rotation = {1.0f, 0.0f, 0.0f, 0.0f};
        return record;
    };
    const CVector trailerAt = trailer->GetPosition();
    SendTrailerRecord(trailerRecord(30, trailerAt));
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_NEAR(trailer->GetPosition().y, trailerAt.y, 0.01f) << "nobody drives here with id 3";

    CVehicle* car = CreateAt(40, 40.0f, 50.0f, 3.0f);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(JoinRemote(40.0f, 47.0f, 3.0f), nullptr);
    NetDriverSync driving;
    driving.vehicleId = 40;
    driving.position = {40.0f, 50.0f, 3.0f};
    driving.rotation = {-1.0f, 0.0f, 0.0f, 0.0f};
    driving.vehicleHealth = 1000.0f;
    SendDriverRecord(driving);
    for (int i = 0; i < 4; ++i)
        Frame();
    ASSERT_EQ(car->m_driver, game->GetPlayerPool()->GetAt(kRemotePlayer)->GetPed());
    for (const auto& [vehicleId, target] : {std::pair{uint16_t{30}, trailer}, std::pair{uint16_t{32}, quad}}) {
        const CVector before = target->GetPosition();
        SendTrailerRecord(trailerRecord(vehicleId, before));
        for (int i = 0; i < 4; ++i)
            Frame();
        if (target == trailer) {
            EXPECT_NEAR(target->GetPosition().y, before.y + 10.0f, 0.01f) << "the trailer is placed";
            EXPECT_EQ(trailer->m_tractor, car) << "and hitched to the driver's car";
            EXPECT_EQ(car->m_trailer, trailer);
        } else {
            EXPECT_NEAR(target->GetPosition().y, before.y, 0.01f) << "a quad is no trailer";
            EXPECT_EQ(quad->m_tractor, nullptr);
        }
    }
}

// The unoccupied records the server received, in order.
std::vector<NetUnoccupiedSync> UnoccupiedRecords(const std::vector<std::vector<uint8_t>>& packets)
{
    std::vector<NetUnoccupiedSync> out;
    for (const std::vector<uint8_t>& data : packets) {
        BitStream in(data.data() + 1, static_cast<int>(data.size() - 1), false);
        NetUnoccupiedSync r;
        EXPECT_TRUE(SyncRecord_Read(in, &r));
        out.push_back(r);
    }
    return out;
}

// Empty server cars near the local player (within 90 units) are reported by it, each at
// most every 500 ms and at most three in a frame; one farther away, one a remote player's
// ped stands nearer to and the car the local player sits in (its own) are not.
TEST_F(NetVehicles, TheLocalPlayerReportsTheEmptyCarsNearestToIt)
{
    Join();
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped->GetMatrix().position = CVector(0.0f, 0.0f, 1.0f);
    ASSERT_NE(JoinRemote(-21.0f, 0.0f, 1.0f), nullptr);
    // Made in one batch: the five near ones come in the same frame.
    const struct {
        uint16_t id;
        float x;
    } cars[] = {{1, 5.0f}, {2, 10.0f}, {3, 15.0f}, {4, 20.0f}, {5, 25.0f}, {6, 95.0f}, {7, -20.0f}};
    for (const auto& c : cars) {
        TestVehicle v;
        v.id = c.id;
        v.model = kCar;
        v.x = c.x;
        v.z = 1.0f;
        BitStream call;
        TestVehicle_WriteCreate(call, TestVehicle_Record(v));
        ASSERT_TRUE(server->SendCall(RPC_VEHICLE_CREATE, call, Client(), 9));
    }
    TakeSent(PACKET_UNOCCUPIED_SYNC);

    // About 1.1 s: every near car reported two or three times, never more than three in a
    // frame (a frame's packets reach the server with the next frame's passes).
    std::map<uint16_t, int> reports;
    size_t mostInAFrame = 0;
    for (int frame = 0; frame < 36; ++frame) {
        Frame();
        const std::vector<NetUnoccupiedSync> records = UnoccupiedRecords(TakeSent(PACKET_UNOCCUPIED_SYNC));
        mostInAFrame = std::max(mostInAFrame, records.size());
        for (const NetUnoccupiedSync& r : records) {
            ++reports[r.vehicleId];
            EXPECT_EQ(r.seat, 0);
            CVehicle* car = At(r.vehicleId);
            ASSERT_NE(car, nullptr);
            EXPECT_FLOAT_EQ(r.position.x, car->GetPosition().x);
            EXPECT_FLOAT_EQ(r.forward.y, car->GetMatrix().up.y);
            EXPECT_FLOAT_EQ(r.health, car->m_health);
        }
    }
    EXPECT_EQ(mostInAFrame, 3u);
    for (uint16_t id = 1; id <= 5; ++id) {
        EXPECT_GE(reports[id], 2) << id;
        EXPECT_LE(reports[id], 3) << id;
    }
    EXPECT_EQ(reports.count(6), 0u) << "too far";
    EXPECT_EQ(reports.count(7), 0u) << "a remote player's ped is nearer";

    // Riding in car 3: it is the local player's own car now, the others are still reported.
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 3, 1);
    Send(RPC_PUT_IN_VEHICLE, putIn);
    ASSERT_TRUE(CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped->m_inVehicle);
    TakeSent(PACKET_UNOCCUPIED_SYNC);
    reports.clear();
    for (int frame = 0; frame < 34; ++frame) {
        Frame();
        for (const NetUnoccupiedSync& r : UnoccupiedRecords(TakeSent(PACKET_UNOCCUPIED_SYNC)))
            ++reports[r.vehicleId];
    }
    EXPECT_EQ(reports.count(3), 0u);
    EXPECT_GE(reports[1], 2);
}

// A car on the local player's hitch (status 12 or 13) goes to the server as a trailer
// record just before each driver record, which names it; without it on the hitch only the
// driver record goes.
TEST_F(NetVehicles, TheDriversTrailerRecordGoesJustBeforeEachDriverRecord)
{
    Join();
    CVehicle* car = CreateAt(20, 10.0f, 20.0f, 3.0f);
    CVehicle* trailer = CreateAt(21, 10.0f, 13.0f, 3.0f);
    ASSERT_TRUE(car && trailer);
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 20, 0);
    Send(RPC_PUT_IN_VEHICLE, putIn);
    ASSERT_EQ(car->m_driver, CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped);
    car->m_trailer = trailer;
    trailer->m_moveSpeed = CVector(0.0f, 0.1f, 0.0f);
    for (const uint32_t status : {12u, 13u, 4u}) {
        SCOPED_TRACE(status);
        trailer->m_flags.status = status;
        join->Others().clear();
        for (int i = 0; i < 10; ++i) {
            car->GetMatrix().position.y += 0.3f;
            trailer->GetMatrix().position.y += 0.3f;
            Frame();
        }
        Frame();
        int drivers = 0, trailers = 0;
        uint8_t previous = 0;
        for (const ReceivedPacket& p : join->Others()) {
            if (p.data.empty())
                continue;
            if (p.data[0] == PACKET_VEHICLE_SYNC) {
                ++drivers;
                if (status != 4) {
                    EXPECT_EQ(previous, PACKET_TRAILER_SYNC) << "the trailer first";
                }
                BitStream in(p.data.data() + 1, static_cast<int>(p.data.size() - 1), false);
                NetDriverSync r;
                ASSERT_TRUE(SyncRecord_Read(in, &r));
                EXPECT_EQ(r.trailerId, 21);
            } else if (p.data[0] == PACKET_TRAILER_SYNC) {
                ++trailers;
                BitStream in(p.data.data() + 1, static_cast<int>(p.data.size() - 1), false);
                NetTrailerSync r;
                ASSERT_TRUE(SyncRecord_Read(in, &r));
                EXPECT_EQ(r.trailerId, 21);
                EXPECT_NEAR(r.position.y, trailer->GetPosition().y, 3.0f);
                EXPECT_FLOAT_EQ(r.moveSpeed.y, 0.1f);
            }
            previous = p.data[0];
        }
        EXPECT_GE(drivers, 4);
        EXPECT_EQ(trailers, status == 4 ? 0 : drivers);
    }
    car->m_trailer = nullptr;
}

// The local player driving a server car: its driver records reach the server and decode
// to the car's place, at the in-vehicle rate while it moves and twice a second at rest.
TEST_F(NetVehicles, TheLocalDriversRecordsDecodeOnTheServerAtTheirRate)
{
    Join();
    CVehicle* car = CreateAt(77, 10.0f, 20.0f, 3.0f, kCar, 800.0f);
    ASSERT_NE(car, nullptr);
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 77, 0);
    Send(RPC_PUT_IN_VEHICLE, putIn);
    ASSERT_EQ(car->m_driver, CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped);

    const auto records = [&] {
        std::vector<NetDriverSync> out;
        for (const ReceivedPacket& p : join->Others()) {
            if (p.data.empty() || p.data[0] != PACKET_VEHICLE_SYNC)
                continue;
            BitStream in(p.data.data() + 1, static_cast<int>(p.data.size() - 1), false);
            NetDriverSync r;
            EXPECT_TRUE(SyncRecord_Read(in, &r));
            out.push_back(r);
        }
        join->Others().clear();
        return out;
    };
    records();
    // Moving: one record per interval (the session's 40 ms and 1 per player ped): every
    // other 33 ms frame.
    for (int i = 0; i < 30; ++i) {
        car->GetMatrix().position.x += 0.5f;
        Frame();
    }
    for (int i = 0; i < 4; ++i)
        Frame();
    const std::vector<NetDriverSync> moving = records();
    EXPECT_GE(moving.size(), 14u);
    EXPECT_LE(moving.size(), 16u);
    ASSERT_FALSE(moving.empty());
    const NetDriverSync& lastMoving = moving.back();
    EXPECT_EQ(lastMoving.vehicleId, 77);
    EXPECT_NEAR(lastMoving.position.x, car->GetMatrix().position.x, 1.0f);
    EXPECT_FLOAT_EQ(lastMoving.position.y, 20.0f);
    EXPECT_FLOAT_EQ(lastMoving.position.z, 3.0f);
    EXPECT_FLOAT_EQ(lastMoving.vehicleHealth, 800.0f);
    EXPECT_EQ(lastMoving.driverHealth, 100);
    // The rotation decodes to the car's: w negated back.
    CQuaternion q(lastMoving.rotation.x, lastMoving.rotation.y, lastMoving.rotation.z, -lastMoving.rotation.w);
    CMatrix decoded;
    q.ToMatrix(decoded);
    EXPECT_NEAR(decoded.up.x, car->GetMatrix().up.x, 1e-4f);
    EXPECT_NEAR(decoded.up.y, car->GetMatrix().up.y, 1e-4f);

    // Steering, the axis differs from the last on-foot record's: a record every frame
    // while the car moves.
    CPad::GetPad(0)->currentState.channels[0] = -100;
    for (int i = 0; i < 20; ++i) {
        car->GetMatrix().position.x += 0.5f;
        Frame();
    }
    const std::vector<NetDriverSync> steering = records();
    CPad::GetPad(0)->currentState.Clear();
    EXPECT_GE(steering.size(), 19u);
    EXPECT_LE(steering.size(), 21u);
    ASSERT_FALSE(steering.empty());
    EXPECT_EQ(steering.back().leftRight, -100);
    Frame();
    records();

    // At rest the same record goes again only after 500 ms: 2 s bring 3 or 4.
    for (int i = 0; i < 61; ++i)
        Frame();
    const size_t resting = records().size();
    EXPECT_GE(resting, 3u);
    EXPECT_LE(resting, 4u);

    // On foot: none.
    Send(RPC_REMOVE_FROM_VEHICLE, BitStream());
    records();
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_TRUE(records().empty());
}

// The driver's aim record: after more than 1000 ms, and at least 501 ms apart in the
// models whose drivers aim from the seat.
TEST_F(NetVehicles, ADriverSendsAimRecordsAtTheDriversRate)
{
    Join();
    struct Case {
        int32_t model;
        bool atLeast;  // interval: at least (aiming from the seat) or more than these ms
        uint32_t ms;
    };
    const Case cases[] = {{kCar, false, 1000}, {kAimFromSeat, true, 501}};
    uint16_t id = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_NE(CreateAt(id, 0.0f, 0.0f, 0.0f, c.model), nullptr);
        BitStream putIn;
        TestVehicle_WritePutIn(putIn, id, 0);
        Send(RPC_PUT_IN_VEHICLE, putIn);
        ASSERT_EQ(At(id)->m_driver, CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped);
        // Each case starts just after an aim record went out.
        ASSERT_TRUE(RunUntil([&] { return !TakeSent(PACKET_AIM_SYNC).empty(); }, 2'000'000));
        int expected = 0;
        const auto aims = SentOverFrames(PACKET_AIM_SYNC, 91, c.ms, c.atLeast, &expected);
        EXPECT_NEAR(static_cast<double>(aims.size()), expected, 1.0);
        for (const auto& bytes : aims)
            EXPECT_EQ(bytes.size(), 1u + NetAimSync::kBytes);
        Send(RPC_REMOVE_FROM_VEHICLE, BitStream());
        ++id;
    }
}

// Another player's report of an empty car: the car takes its axes and speeds, and is put
// at the reported place when far off or pulled there by its move speed when near.
TEST_F(NetVehicles, UnoccupiedRecordsTurnAndPlaceOrPullTheCar)
{
    Join();
    ASSERT_NE(JoinRemote(20.0f, 60.0f, 3.0f), nullptr);
    struct Case {
        const char* what;
        uint16_t id;
        CVector reported;
        CVector position;   // expected after the record
        CVector moveSpeed;  // expected after the record
    };
    const CVector at(50.0f, 60.0f, 4.0f);
    const Case cases[] = {
        {"far along x: placed", 8, CVector(57.0f, 60.0f, 4.0f), CVector(57.0f, 60.0f, 4.0f), CVector(0.1f, 0, 0)},
        {"far up: placed", 8, CVector(50.0f, 60.0f, 7.5f), CVector(50.0f, 60.0f, 7.5f), CVector(0.1f, 0, 0)},
        {"near: pulled", 8, CVector(52.0f, 59.0f, 4.0f), at, CVector(0.1f + 2.0f * 0.025f, -0.025f, 0)},
        {"within 0.1: speeds only", 8, CVector(50.08f, 60.0f, 4.0f), at, CVector(0.1f, 0, 0)},
        {"vehicle id 0 is nobody's", 0, CVector(70.0f, 60.0f, 4.0f), at, CVector(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVehicle* car = CreateAt(c.id, at.x, at.y, at.z);
        ASSERT_NE(car, nullptr);
        NetUnoccupiedSync record;
        record.vehicleId = c.id;
        record.right = {0.0f, -1.0f, 0.0f};
        record.forward = {1.0f, 0.0f, 0.0f};
        record.position = {c.reported.x, c.reported.y, c.reported.z};
        record.moveSpeed = {0.1f, 0.0f, 0.0f};
        record.turnSpeed = {0.0f, 0.0f, 0.01f};
        BitStream packet;
        BitStream_WriteU8(packet, PACKET_UNOCCUPIED_SYNC);
        BitStream_WriteU16(packet, kRemotePlayer);
        SyncRecord_Write(packet, record);
        ASSERT_TRUE(server->SendPacket(packet, Client(), 7, 1));
        for (int i = 0; i < 3; ++i)
            Frame();
        const CVector p = car->GetMatrix().position;
        EXPECT_NEAR((p - c.position).Magnitude(), 0.0f, 1e-4f);
        EXPECT_NEAR((car->m_moveSpeed - c.moveSpeed).Magnitude(), 0.0f, 1e-4f);
        if (c.id != 0) {
            EXPECT_FLOAT_EQ(car->GetMatrix().up.x, 1.0f);
            EXPECT_FLOAT_EQ(car->m_turnSpeed.z, 0.01f);
        }
        BitStream destroy;
        BitStream_WriteU16(destroy, c.id);
        Send(RPC_VEHICLE_DESTROY, destroy);
    }
}

// An empty car's record from an id with no player in the game moves nothing: refused
// with one line, counted when it comes again.
TEST_F(NetVehicles, AnUnoccupiedRecordFromAnIdWithNoPlayerIsRefusedWithOneLine)
{
    Join();
    const CVector at(50.0f, 60.0f, 4.0f);
    CVehicle* car = CreateAt(8, at.x, at.y, at.z);
    ASSERT_NE(car, nullptr);
    const CVector right = car->GetMatrix().right;
    for (int i = 0; i < 3; ++i) {
        NetUnoccupiedSync record;
        record.vehicleId = 8;
        record.right = {0.0f, -1.0f, 0.0f};
        record.forward = {1.0f, 0.0f, 0.0f};
        record.position = {at.x + 8.0f, at.y, at.z};
        record.moveSpeed = {0.1f, 0.0f, 0.0f};
        BitStream packet;
        BitStream_WriteU8(packet, PACKET_UNOCCUPIED_SYNC);
        BitStream_WriteU16(packet, 900);  // never joined
        SyncRecord_Write(packet, record);
        ASSERT_TRUE(server->SendPacket(packet, Client(), 7, 1));
        for (int f = 0; f < 3; ++f)
            Frame();
    }
    EXPECT_NEAR((car->GetMatrix().position - at).Magnitude(), 0.0f, 1e-4f) << "the car stays";
    EXPECT_NEAR((car->GetMatrix().right - right).Magnitude(), 0.0f, 1e-4f) << "and keeps its heading";
    EXPECT_NEAR(car->m_moveSpeed.Magnitude(), 0.0f, 1e-4f);
    EXPECT_EQ(LogLines("unoccupied record of vehicle 8 from player id 900, who is not in the game; dropped\n"), 1);
    EXPECT_EQ(LogLines("who is not in the game"), 1) << "the repeats are counted, not logged";
    EXPECT_EQ(CountedLogLine_Count("unoccupied record of no player"), 3u);
}

// A server whose vehicles start with the engine off: the throttle is cut and the engine stopped.
TEST_F(NetVehicles, VehiclesStartWithTheEngineOffWhenTheServerSaysSo)
{
    Join();
    for (bool off : {true, false}) {
        SCOPED_TRACE(off);
        game->ServerSettings().vehiclesStartWithEngineOff = off;
        TestVehicle v;
        v.id = 30;
        v.model = kCar;
        Create(TestVehicle_Record(v));
        ASSERT_NE(At(30), nullptr);
        EXPECT_EQ(At(30)->GetFlag(VEHICLE_FLAG_THROTTLE_CUT), off);
        if (off) {
            EXPECT_FALSE(At(30)->GetFlag(VEHICLE_FLAG_ENGINE_ON));
        }
    }
}

// ---- Entering and leaving vehicles ---------------------------------------------------

// The server's enter and exit calls seat another player's ped in the car and take it out;
// a missing vehicle, a taken driver seat, an unknown player or an id beyond the pool
// changes nothing.
TEST_F(NetVehicles, TheEnterAndExitCallsMoveARemotePedIntoAndOutOfItsSeat)
{
    Join();
    CVehicle* car = CreateAt(20, 40.0f, 40.0f, 2.0f);
    ASSERT_NE(car, nullptr);
    ASSERT_GE(car->m_maxPassengers, 1);

    CNetRemotePlayer* remote = JoinRemote(42.0f, 40.0f, 2.0f);
    ASSERT_NE(remote, nullptr);
    CPlayerPed* ped = remote->GetPed();
    ASSERT_NE(ped, nullptr);

    const auto enter = [&](uint16_t player, uint16_t vehicle, uint8_t passenger) {
        BitStream call;
        BitStream_WriteU16(call, player);
        BitStream_WriteU16(call, vehicle);
        BitStream_WriteU8(call, passenger);
        Send(RPC_ENTER_VEHICLE, call);
    };
    const auto exit = [&](uint16_t player) {
        BitStream call;
        BitStream_WriteU16(call, player);
        BitStream_WriteU16(call, 20);
        Send(RPC_EXIT_VEHICLE, call);
    };
    const auto isPassenger = [&] {
        return std::find(std::begin(car->m_passengers), std::end(car->m_passengers), ped) !=
               std::end(car->m_passengers);
    };
    struct Case {
        uint8_t passenger;
        int seat;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}}) {
        // The enter call sends the ped to a door with the vehicle objective; it is not
        // seated yet.
        enter(kRemotePlayer, 20, c.passenger);
        EXPECT_EQ(ped->m_objective, c.passenger ? 17 : 18) << int(c.passenger);
        EXPECT_EQ(ped->m_objectiveVehicle, car);
        EXPECT_FALSE(ped->m_inVehicle);
        // A second enter while on the way changes nothing.
        enter(kRemotePlayer, 20, c.passenger ? 0 : 1);
        EXPECT_EQ(ped->m_objective, c.passenger ? 17 : 18);

        // Once seated, the exit call gives the leave objective on that vehicle.
        ped->PutIntoVehicle(car, c.seat);
        ASSERT_TRUE(ped->m_inVehicle);
        EXPECT_EQ(car->m_driver == ped, c.passenger == 0);
        EXPECT_EQ(isPassenger(), c.passenger != 0);
        exit(kRemotePlayer);
        EXPECT_EQ(ped->m_objective, 16) << int(c.passenger);
        EXPECT_EQ(ped->m_objectiveVehicle, car);
        EXPECT_EQ(remote->GetVehicleId(), 0xFFFF);
        ped->LeaveVehicleAt(42.0f, 40.0f, 2.0f);
        ped->ClearObjective();
        EXPECT_EQ(car->m_driver, nullptr);
        EXPECT_FALSE(isPassenger());
    }

    // Refused: no vehicle 21, an id beyond the pool, a player not here, a taken driver seat.
    enter(kRemotePlayer, 21, 0);
    EXPECT_EQ(LogLines("no vehicle 21 to enter"), 1);
    EXPECT_FALSE(ped->m_inVehicle);
    enter(kRemotePlayer, 2000, 0);
    EXPECT_EQ(LogLines("RPC_ENTER_VEHICLE"), 1);  // the decoder's line for 2000
    enter(kRemotePlayer + 1, 20, 0);
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 20, 0);
    Send(RPC_PUT_IN_VEHICLE, putIn);
    ASSERT_EQ(car->m_driver, CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped);
    enter(kRemotePlayer, 20, 0);
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(car->m_driver, CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped);
    EXPECT_EQ(LogLines("has no handler"), 0);
}

// The local player's enter and exit calls as the server receives them: the server's id of
// the car and the passenger flag; no call for a car the server does not know, and exit
// calls at most once per 1001 ms.
TEST_F(NetVehicles, TheLocalPlayersEnterAndExitCallsReachTheServer)
{
    Join();
    TestVehicle v;
    v.id = 33;
    v.model = kCar;
    Create(TestVehicle_Record(v));
    CVehicle* car = At(33);
    ASSERT_NE(car, nullptr);
    std::vector<ReceivedCall> entered, left;
    server->RegisterCall(RPC_ENTER_VEHICLE, [&](const ReceivedCall& call) { entered.push_back(call); });
    server->RegisterCall(RPC_EXIT_VEHICLE, [&](const ReceivedCall& call) { left.push_back(call); });
    const auto settle = [&] {
        for (int i = 0; i < 6; ++i)
            Frame();
    };

    CNetLocalPlayer::SendEnterVehicle(*game, car, false);
    CNetLocalPlayer::SendEnterVehicle(*game, car, true);
    CNetLocalPlayer::SendEnterVehicle(*game, nullptr, false);
    settle();
    ASSERT_EQ(entered.size(), 2u);
    for (size_t i = 0; i < entered.size(); ++i) {
        BitStream in(entered[i].parameters.data(), static_cast<int>(entered[i].parameters.size()), false);
        uint16_t id = 0;
        uint8_t passenger = 9;
        ASSERT_TRUE(BitStream_ReadU16(in, &id));
        ASSERT_TRUE(BitStream_ReadU8(in, &passenger));
        EXPECT_EQ(id, 33);
        EXPECT_EQ(passenger, i);
    }

    CNetLocalPlayer* local = game->GetPlayerPool()->GetLocalPlayer();
    local->SendExitVehicle(*game);  // on foot: nothing
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 33, 0);
    Send(RPC_PUT_IN_VEHICLE, putIn);
    ASSERT_EQ(car->m_driver, CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped);
    // At 0, about 600 and about 1200 ms: the second is too close to the first.
    for (int round = 0; round < 3; ++round) {
        local->SendExitVehicle(*game);
        RunUntil([] { return false; }, 600'000);
    }
    ASSERT_EQ(left.size(), 2u);
    for (const ReceivedCall& call : left) {
        BitStream in(call.parameters.data(), static_cast<int>(call.parameters.size()), false);
        uint16_t id = 0;
        ASSERT_TRUE(BitStream_ReadU16(in, &id));
        EXPECT_EQ(id, 33);
        EXPECT_EQ(call.bitCount, 16u);
    }
}

// Another player's driver record seats its ped at the wheel; one that was on foot takes
// over the car the local player drives and throws the local ped out; a record for a
// vehicle that is not here seats nobody.
TEST_F(NetVehicles, AnotherPlayersDriverRecordSeatsItsPedAndTakesTheLocalPlayersCar)
{
    Join();
    CVehicle* car = CreateAt(40, 60.0f, 60.0f, 2.0f);
    ASSERT_NE(car, nullptr);
    CPlayerPed* local = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    CNetRemotePlayer* remote = JoinRemote(63.0f, 60.0f, 2.0f);
    ASSERT_NE(remote, nullptr);
    CPlayerPed* ped = remote->GetPed();

    const auto sendPacket = [&](uint8_t id, auto write) {
        BitStream packet;
        BitStream_WriteU8(packet, id);
        write(packet);
        ASSERT_TRUE(server->SendPacket(packet, Client(), 7, 1));
        for (int i = 0; i < 4; ++i)
            Frame();
    };
    const auto drive = [&](uint16_t vehicle) {
        NetDriverSync record;
        record.vehicleId = vehicle;
        record.position = {60.0f, 60.0f, 2.0f};
        record.rotation = {-1.0f, 0.0f, 0.0f, 0.0f};
        record.vehicleHealth = 1000.0f;
        record.driverHealth = 70;  // a multiple of 7 survives the packing
        record.leftRight = -128;
        sendPacket(PACKET_VEHICLE_SYNC, [&](BitStream& out) { SyncRecord_WriteCompressed(out, kRemotePlayer, record); });
    };

    // A vehicle that is not here: nobody moves, the player is not driving.
    drive(41);
    EXPECT_EQ(remote->GetVehicleId(), 41);
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_NE(remote->GetState(), CNetRemotePlayer::kStateDriver);

    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 40, 0);
    Send(RPC_PUT_IN_VEHICLE, putIn);
    ASSERT_EQ(car->m_driver, local);
    ASSERT_NE(CWorld::ms_processHooks.beginControl, nullptr);
    EXPECT_FALSE(CWorld::ms_processHooks.beginControl(car)) << "our own car runs on our pad";
    NetFootSync foot;
    foot.position = {63.0f, 60.0f, 2.0f};
    foot.health = 100;
    sendPacket(PACKET_FOOT_SYNC, [&](BitStream& out) { SyncRecord_WriteCompressed(out, kRemotePlayer, foot); });
    ASSERT_EQ(remote->GetState(), CNetRemotePlayer::kStateOnFoot);

    drive(40);
    EXPECT_EQ(remote->GetState(), CNetRemotePlayer::kStateDriver);
    EXPECT_FALSE(local->m_inVehicle);
    EXPECT_EQ(car->m_driver, ped);
    EXPECT_TRUE(ped->m_inVehicle);
    EXPECT_FLOAT_EQ(remote->GetHealth(), 70.0f);
    // The record's axes steer the seated ped's pad, which the car's control step reads
    // from pad 0 with the focus on that player; ours come back afterwards.
    EXPECT_EQ(remote->GetPadState().channels[0], -128);
    CPad::GetPad(0)->currentState.channels[0] = 55;
    ASSERT_TRUE(CWorld::ms_processHooks.beginControl(car));
    EXPECT_EQ(CPad::GetPad(0)->currentState.channels[0], -128);
    EXPECT_EQ(CPlayerInfo::FocusPlayer, kRemotePlayer);
    EXPECT_EQ(GetOwnPlayerPed(), local);
    CWorld::ms_processHooks.endControl(car, true);
    EXPECT_EQ(CPad::GetPad(0)->currentState.channels[0], 55);
    EXPECT_EQ(CPlayerInfo::FocusPlayer, join->Clients().at(0).playerId);
    EXPECT_EQ(GetOwnPlayerPed(), local);
    CPad::GetPad(0)->currentState.channels[0] = 0;
}

// The server destroys the car a remote player sits in: the player lets go of its id, and
// its ped is put down beside where the car was.
TEST_F(NetVehicles, ARemotePlayerDropsTheIdOfAVehicleTheServerDestroys)
{
    Join();
    CNetRemotePlayer* remote = JoinRemote(42.0f, 40.0f, 2.0f);
    ASSERT_NE(remote, nullptr);
    CPlayerPed* ped = remote->GetPed();
    for (const uint8_t passenger : {0, 1}) {
        SCOPED_TRACE(int(passenger));
        ASSERT_NE(CreateAt(20, 40.0f, 40.0f, 2.0f), nullptr);
        BitStream enter;
        BitStream_WriteU16(enter, kRemotePlayer);
        BitStream_WriteU16(enter, 20);
        BitStream_WriteU8(enter, passenger);
        Send(RPC_ENTER_VEHICLE, enter);
        ASSERT_EQ(ped->m_objectiveVehicle, At(20));

        // Destroyed while the ped walks to it: the ped lets go of it.
        BitStream destroy;
        BitStream_WriteU16(destroy, 20);
        Send(RPC_VEHICLE_DESTROY, destroy);
        EXPECT_EQ(At(20), nullptr);
        EXPECT_EQ(remote->GetVehicleId(), 0xFFFF);
        EXPECT_FALSE(ped->m_inVehicle);
        EXPECT_EQ(ped->m_objectiveVehicle, nullptr);
        EXPECT_EQ(ped->m_vehicle, nullptr);
        ped->ClearObjective();
    }
}

// A driver who dies sends its car's record once more at once, whatever the interval,
// then the death; nothing more while dead.
TEST_F(NetVehicles, ADriverWhoDiesSendsOneLastRecordAndTheDeath)
{
    Join();
    TestVehicle v;
    v.id = 50;
    v.model = kCar;
    Create(TestVehicle_Record(v));
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 50, 0);
    Send(RPC_PUT_IN_VEHICLE, putIn);
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ASSERT_EQ(At(50)->m_driver, ped);
    int deaths = 0;
    server->RegisterCall(RPC_DEATH, [&](const ReceivedCall&) { ++deaths; });
    const auto driverRecords = [&] {
        int n = 0;
        for (const ReceivedPacket& p : join->Others())
            n += !p.data.empty() && p.data[0] == PACKET_VEHICLE_SYNC;
        join->Others().clear();
        return n;
    };
    // The first record, then an interval that does not come round again.
    ASSERT_TRUE(RunUntil([&] { return driverRecords() > 0; }, 1'000'000));
    game->ServerSettings().inVehicleSyncInterval = 1'000'000;
    for (int i = 0; i < 5; ++i)
        Frame();
    driverRecords();

    ped->m_state = PED_STATE_DEAD;
    ped->m_health = 0.0f;
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(driverRecords(), 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(game->IsLocalPlayerSpawned());
}

// A ped standing on a server car surfs it: its on-foot records name the car and its place
// on it, and the car carries it while it stands still; a ped that has just left a vehicle
// does not surf, and one in the air is not carried.
TEST_F(NetVehicles, APedStandingOnACarSurfsItUnlessItHasJustLeftAVehicle)
{
    Join();
    TestVehicle v;
    v.id = 60;
    v.model = kCar;
    v.x = 70.0f;
    v.y = 70.0f;
    v.z = 2.0f;
    Create(TestVehicle_Record(v));
    CVehicle* car = At(60);
    ASSERT_NE(car, nullptr);
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    // The net game's frame, then the world's: the car moves by the given x, and after the
    // passes the surfing ped is carried.
    const auto surfFrame = [&](float carMove) {
        Frame();
        CWorld::Remove(car);
        car->GetMatrix().position.x += carMove;
        car->GetMatrix().UpdateRW();
        CWorld::Add(car);
        game->GetPlayerPool()->GetLocalPlayer()->UpdateSurfing(*game, ped);
    };
    const auto footRecords = [&] {
        std::vector<NetFootSync> out;
        for (const ReceivedPacket& p : join->Others()) {
            if (p.data.empty() || p.data[0] != PACKET_FOOT_SYNC)
                continue;
            BitStream in(p.data.data() + 1, static_cast<int>(p.data.size() - 1), false);
            NetFootSync r;
            EXPECT_TRUE(SyncRecord_Read(in, &r));
            out.push_back(r);
        }
        join->Others().clear();
        return out;
    };
    struct Case {
        bool justLeft;
        bool inAir;  // not carried: it is left behind, and the surf ends
        uint16_t surfId;
    };
    for (const Case& c : {Case{true, false, 0}, Case{false, true, 0}, Case{false, false, 60}}) {
        ped->m_leftVehicleTime = CTimer::GetTimeInMilliseconds() - (c.justLeft ? 0u : 5000u);
        ped->m_pedFlags.inAir = c.inAir;
        CWorld::Remove(ped);
        ped->GetMatrix().position = CVector(car->GetPosition().x, car->GetPosition().y, 3.5f);
        ped->GetMatrix().UpdateRW();
        CWorld::Add(ped);
        for (int i = 0; i < 6; ++i)
            surfFrame(0.0f);
        footRecords();
        const float carX = car->GetPosition().x;
        // The car moves on by 3 a frame; a surfing ped stays on it.
        for (int i = 0; i < 4; ++i)
            surfFrame(3.0f);
        for (int i = 0; i < 16; ++i)  // past the 500 ms of an unchanged record
            surfFrame(0.0f);
        const std::vector<NetFootSync> records = footRecords();
        ped->m_pedFlags.inAir = false;
        ASSERT_FALSE(records.empty()) << c.justLeft << c.inAir;
        EXPECT_EQ(records.back().surfId, c.surfId) << c.justLeft << c.inAir;
        if (c.surfId != 0) {
            EXPECT_NEAR(ped->GetPosition().x, carX + 12.0f, 0.01f);
            EXPECT_NEAR(records.back().surfOffset.z, 1.5f, 0.01f);
            EXPECT_NEAR(records.back().surfOffset.x, 0.0f, 0.01f);
        } else {
            EXPECT_NEAR(ped->GetPosition().x, carX, 0.01f) << c.justLeft << c.inAir;
        }
    }
}

// A driver record come late puts the remote driver's car far ahead (beyond what its pull
// reaches): the local player standing on the roof goes with it at once, so that the world's
// frame that follows finds the car under him, not the road.
TEST_F(NetVehicles, ACarALateDriverRecordPutsAheadTakesThePlayerOnItsRoofAlong)
{
    Join();
    CVehicle* car = CreateAt(61, 120.0f, 70.0f, 2.0f);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(JoinRemote(120.0f, 67.0f, 2.0f), nullptr);
    NetDriverSync record;
    record.vehicleId = 61;
    record.position = {120.0f, 70.0f, 2.0f};
    record.rotation = {-1.0f, 0.0f, 0.0f, 0.0f};
    record.vehicleHealth = 1000.0f;
    record.driverHealth = 100;
    SendDriverRecord(record);
    for (int i = 0; i < 4; ++i)
        Frame();
    ASSERT_EQ(car->m_driver, game->GetPlayerPool()->GetAt(kRemotePlayer)->GetPed());
    CNetLocalPlayer* local = game->GetPlayerPool()->GetLocalPlayer();
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ped->m_leftVehicleTime = CTimer::GetTimeInMilliseconds() - 5000u;
    CWorld::Remove(ped);
    ped->GetMatrix().position = CVector(car->GetPosition().x, car->GetPosition().y, 3.5f);
    ped->GetMatrix().UpdateRW();
    CWorld::Add(ped);
    // The net game's frame, then the world's carrying the surfer.
    for (int i = 0; i < 6; ++i) {
        Frame();
        local->UpdateSurfing(*game, ped);
    }
    ASSERT_TRUE(local->IsSurfing());
    ASSERT_EQ(local->GetSurfEntityId(), 61);
    const CVector onTheCar = ped->GetPosition() - car->GetPosition();
    const float carX = car->GetPosition().x;
    record.position.x = carX + 12.0f;
    SendDriverRecord(record);
    for (int i = 0; i < 6 && car->GetPosition().x == carX; ++i)
        Frame();
    ASSERT_NEAR(car->GetPosition().x, carX + 12.0f, 0.01f) << "the car is put at the record";
    EXPECT_EQ(ped->GetVehicleBelow(), car);
    EXPECT_NEAR((ped->GetPosition() - car->GetPosition() - onTheCar).Magnitude(), 0.0f, 0.01f);
    local->UpdateSurfing(*game, ped);
    EXPECT_NEAR((ped->GetPosition() - car->GetPosition() - onTheCar).Magnitude(), 0.0f, 0.01f);
}

// The game's player services: the enter/exit button beside a car seats the local player
// as its driver and the server hears of it once; in the car the button does nothing while
// it moves and, once stopped, puts the player down beside it and the server hears of that.
TEST_F(NetVehicles, TheEnterExitButtonSeatsThePlayerAndTellsTheServer)
{
    Join();
    TestVehicle v;
    v.id = 33;
    v.model = kCar;
    v.y = 4.0f;  // ahead of the ped, which looks along +y
    v.z = 1.0f;
    Create(TestVehicle_Record(v));
    CVehicle* car = At(33);
    ASSERT_NE(car, nullptr);
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ASSERT_NE(ped, nullptr);
    std::vector<ReceivedCall> entered, left;
    server->RegisterCall(RPC_ENTER_VEHICLE, [&](const ReceivedCall& call) { entered.push_back(call); });
    server->RegisterCall(RPC_EXIT_VEHICLE, [&](const ReceivedCall& call) { left.push_back(call); });

    struct Installed {
        Installed() { PlayerPed_InstallPlayerServices(true); }
        ~Installed() { PlayerPed_InstallPlayerServices(true); }
    } installed;
    // One frame's press of the enter button (pad channel 15), the pad put back after.
    const auto press = [] {
        CPad& pad = CPad::Pads[0];
        const CPadState current = pad.currentState, previous = pad.previousState;
        const bool controller = CPad::IsGameController;
        CPad::IsGameController = false;
        pad.currentState.channels[15] = 255;
        pad.previousState.channels[15] = 0;
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ProcessEnterExit();
        pad.currentState = current;
        pad.previousState = previous;
        CPad::IsGameController = controller;
    };
    const auto settle = [&] {
        for (int i = 0; i < 6; ++i)
            Frame();
    };

    // The press sends the player to the driver's door with the driver objective; the walk
    // and the door animations run in the world's frames.
    press();
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(ped->m_objective, 18);
    EXPECT_EQ(ped->m_objectiveVehicle, car);
    settle();
    ASSERT_EQ(entered.size(), 1u);
    BitStream in(entered[0].parameters.data(), static_cast<int>(entered[0].parameters.size()), false);
    uint16_t id = 0;
    uint8_t passenger = 9;
    ASSERT_TRUE(BitStream_ReadU16(in, &id) && BitStream_ReadU8(in, &passenger));
    EXPECT_EQ(id, 33);
    EXPECT_EQ(passenger, 0) << "as driver";

    // Seated (as the door sequence ends), too fast to get out (past the speeds a player may
    // jump out at): still at the wheel, nothing sent.
    ped->ClearObjective();
    ped->PutIntoVehicle(car, 0);
    ASSERT_EQ(car->m_driver, ped);
    car->m_moveSpeed = CVector(0.8f, 0.0f, 0.0f);
    press();
    settle();
    EXPECT_EQ(car->m_driver, ped);
    EXPECT_TRUE(left.empty());

    // Stopped: the press tells the server and gives the leave objective.
    car->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    press();
    EXPECT_EQ(ped->m_objective, 16);
    settle();
    ASSERT_EQ(left.size(), 1u);
    BitStream exitIn(left[0].parameters.data(), static_cast<int>(left[0].parameters.size()), false);
    ASSERT_TRUE(BitStream_ReadU16(exitIn, &id));
    EXPECT_EQ(id, 33);
    EXPECT_EQ(entered.size(), 1u) << "no second enter";
}

// The vehicles the enter search sees: those of both lists of the sectors asked for, each
// once though a car on a sector edge lies in several, never more than asked for.
TEST_F(NetVehicles, ThePlayerServicesListTheVehiclesOfTheSectorsEachOnce)
{
    Join();
    struct Place {
        uint16_t id;
        float x, y;
    };
    // On the edge of four sectors, inside one, and far away.
    for (const Place& p : {Place{41, 0.0f, 0.0f}, Place{42, 20.0f, 30.0f}, Place{43, 500.0f, 500.0f}}) {
        TestVehicle v;
        v.id = p.id;
        v.model = kCar;
        v.x = p.x;
        v.y = p.y;
        v.z = 1.0f;
        Create(TestVehicle_Record(v));
        ASSERT_NE(At(p.id), nullptr);
    }
    struct Installed {
        Installed() { PlayerPed_InstallPlayerServices(true); }
        ~Installed() { PlayerPed_InstallPlayerServices(false); }
    } installed;
    PlayerServices& services = PlayerServices_Get();

    struct Case {
        int32_t minX, minY, maxX, maxY, maximum;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {79, 79, 80, 80, 16, {41, 42}},
        {79, 79, 80, 80, 1, {}},  // one of the two
        {80, 80, 80, 80, 16, {41, 42}},
        {79, 79, 79, 79, 16, {41}},
        {-5, -5, 0, 0, 16, {}},
        {80, 80, 200, 200, 16, {41, 42, 43}},  // clamped to the world
    };
    for (const Case& c : cases) {
        EnterCandidate out[16];
        const int32_t count = services.VehiclesInSectors(c.minX, c.minY, c.maxX, c.maxY, out, c.maximum);
        std::vector<uint16_t> ids;
        for (int32_t i = 0; i < count; ++i) {
            ids.push_back(static_cast<uint16_t>(game->GetVehiclePool()->FindId(out[i].vehicle)));
            EXPECT_TRUE(out[i].isVehicle);
            EXPECT_EQ(out[i].position.x, out[i].vehicle->GetPosition().x);
        }
        std::sort(ids.begin(), ids.end());
        if (c.maximum == 1)
            EXPECT_EQ(count, 1) << c.minX;
        else
            EXPECT_EQ(ids, c.expected) << c.minX << "," << c.minY << " to " << c.maxX << "," << c.maxY;
    }

    // The widget's passenger objective sends the player to a passenger door; once seated,
    // the leave objective takes it out by the door of its seat.
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    CVehicle* car = At(42);
    services.PedSetObjective(ped, 17, car);
    EXPECT_EQ(ped->m_objective, 17);
    EXPECT_EQ(ped->m_objectiveVehicle, car);
    EXPECT_EQ(services.PedVehicle(ped), nullptr);
    ped->PutIntoVehicle(car, 1);
    EXPECT_EQ(services.PedVehicle(ped), car);
    EXPECT_FALSE(services.VehicleFacts(car).pedIsDriver);
    services.PedSetObjective(ped, 16, car);
    EXPECT_EQ(ped->m_objective, 16);
    ped->LeaveVehicleAt(0.0f, 0.0f, 1.0f);
}

}  // namespace

// The server's explosion reaches the world: the local player's car beside it is pushed
// away and takes the blast (half, as the player's), its seated driver is spared, and a
// server car out of range (and proof against blasts) is left alone. A position that is
// not a number is refused.
TEST_F(NetVehicles, TheServersExplosionPushesAndHurtsTheLocalPlayersCarInItsRange)
{
    JoinScriptOptions options;
    options.createVehicle = true;
    options.vehicle = TestVehicle{};
    options.vehicle.id = 12;
    options.vehicle.model = kCar;
    options.vehicle.x = 30.0f;
    options.vehicle.y = -40.0f;
    options.vehicle.z = 5.5f;
    options.vehicle.seat = 0;
    Join(options);
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 12, 0);
    Send(RPC_PUT_IN_VEHICLE, putIn);
    CVehicle* car = At(12);
    CVehicle* farCar = CreateAt(13, 30.0f, -60.0f, 5.5f);
    ASSERT_TRUE(car && farCar);
    CPlayerPed* driver = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ASSERT_TRUE(driver && driver->m_inVehicle);
    car->m_moveSpeed = farCar->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    const float driverHealth = driver->m_health;

    BitStream refused;
    TestWorld_WriteExplosion(refused, std::nanf(""), -45.0f, 5.5f, 8, -1.0f);
    Send(RPC_EXPLOSION, refused);
    EXPECT_EQ(LogLines("RPC_EXPLOSION: place of nan"), 1);
    EXPECT_FLOAT_EQ(car->m_health, 1000.0f);

    // A medium blast (radius 10, force 150) five units behind the car: the whole blast.
    BitStream blast;
    TestWorld_WriteExplosion(blast, 30.0f, -45.0f, 5.5f, 8, -1.0f);
    Send(RPC_EXPLOSION, blast);
    EXPECT_NEAR(car->m_moveSpeed.y, 150.0f / 1400.0f, 1e-4f);
    EXPECT_NEAR(car->m_moveSpeed.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(car->m_health, 1000.0f - 0.5f * 1100.0f);
    EXPECT_EQ(driver->m_health, driverHealth);
    EXPECT_EQ(farCar->m_moveSpeed.Magnitude(), 0.0f);
    EXPECT_FLOAT_EQ(farCar->m_health, 1000.0f);
    CExplosion::Shutdown();
}

namespace {

// A road running north along x = 10 from y = 0 to y = 100 on the route graph; traffic
// keeps right, so a car heading north belongs east of the centre line.
class OncomingLane : public NetVehicles {
protected:
    void SetUp() override
    {
        NetVehicles::SetUp();
        std::vector<WorldgenRouteNode> road;
        for (size_t i = 0; i <= 10; ++i) {
            WorldgenRouteNode n;
            n.x = 10.0f;
            n.y = 10.0f * static_cast<float>(i);
            if (i > 0)
                n.links.push_back(i - 1);
            if (i < 10)
                n.links.push_back(i + 1);
            road.push_back(n);
        }
        // A data folder of its own, over the ped world's.
        routes.emplace();
        for (const WorldgenRouteFile& f : WorldgenRoutes_Files(road))
            routes->Write(f.path, f.bytes);
        InitRouteNodes(&gRouteNodes);
        ASSERT_EQ(gRouteNodes.loaded, 1);
    }
    void TearDown() override
    {
        gRouteNodes.Clear();
        gRouteNodes.loaded = 0;
        gRouteNodes.oncomingReportStarted = false;
        routes.reset();
        NetVehicles::TearDown();
    }
    // Frames of 33 ms with the car held at x, heading north at the given speed; the
    // server's action calls are stamped with the game time they arrived at.
    void Drive(CVehicle* car, float x, float speed, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            car->GetMatrix().position.x = x;
            car->GetMatrix().position.y = 50.0f;
            car->m_moveSpeed = CVector(0.0f, speed, 0.0f);
            Frame();
        }
    }

    std::optional<TempDataDir> routes;
};

TEST_F(OncomingLane, DrivingOnTheOncomingLaneIsReportedEveryThreeSecondsWhileItLasts)
{
    Join();
    std::vector<std::pair<uint32_t, ReceivedCall>> actions;
    server->RegisterCall(RPC_ACTION, [&](const ReceivedCall& call) { actions.emplace_back(VirtualMillis(), call); });
    CVehicle* car = CreateAt(5, 12.0f, 50.0f, 1.0f);
    ASSERT_NE(car, nullptr);
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 5, 0);
    Send(RPC_PUT_IN_VEHICLE, putIn);
    ASSERT_EQ(car->m_driver, CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped);

    // On its own side, or standing on the wrong one: never.
    Drive(car, 12.0f, 0.3f, 120);
    Drive(car, 8.0f, 0.0f, 120);
    EXPECT_TRUE(actions.empty());

    // Moving on the wrong side: the first report 3 s after it got there, then one every
    // 3 s; each is the action call with code 10.
    const uint32_t wrongSince = VirtualMillis();
    Drive(car, 8.0f, 0.3f, 280);  // 9.2 s
    ASSERT_EQ(actions.size(), 3u);
    for (size_t i = 0; i < actions.size(); ++i) {
        const uint32_t expectedAt = wrongSince + 3000u * static_cast<uint32_t>(i + 1);
        EXPECT_GE(actions[i].first, expectedAt) << i;
        EXPECT_LE(actions[i].first, expectedAt + 200u) << i;
        EXPECT_EQ(actions[i].second.bitCount, 32u);
        ASSERT_GE(actions[i].second.parameters.size(), 4u);
        const uint8_t code[4] = {10, 0, 0, 0};
        EXPECT_EQ(std::memcmp(actions[i].second.parameters.data(), code, 4), 0);
    }

    // One frame on the right side starts the wait again.
    actions.clear();
    Drive(car, 12.0f, 0.3f, 1);
    const uint32_t back = VirtualMillis();
    Drive(car, 8.0f, 0.3f, 100);  // 3.3 s
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_GE(actions[0].first, back + 3000u);
    // Far off the road (more than 10 across it), or on foot: nothing.
    actions.clear();
    Drive(car, -5.0f, 0.3f, 120);
    EXPECT_TRUE(actions.empty());
}

}  // namespace

// ---- The server's calls on the local player and on vehicles ----------------------------

namespace {

// A call's parameters as the server writes them.
struct ServerCallBlock {
    BitStream s;
    ServerCallBlock& u8(uint8_t v) { BitStream_WriteU8(s, v); return *this; }
    ServerCallBlock& u16(uint16_t v) { BitStream_WriteU16(s, v); return *this; }
    ServerCallBlock& u32(uint32_t v) { BitStream_WriteU32(s, v); return *this; }
    ServerCallBlock& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
};

// Every call of these two families has its handler: none is logged as waiting for one.
// The route shows only for the driver of a car or a bike while the route graph is loaded:
// not for a passenger, nor in a boat.
TEST_F(OncomingLane, OnlyTheDriverOfACarOrBikeIsShownTheRoute)
{
    Join();
    CPlayerPed* local = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ASSERT_NE(local, nullptr);
    struct Case {
        uint16_t id;
        int32_t model;
        int32_t seat;
        bool shows;
    };
    const Case cases[] = {{20, kCar, 0, true}, {21, kBike, 0, true}, {22, kCar, 1, false}, {23, kBoat, 0, false}};
    for (const Case& c : cases) {
        CVehicle* vehicle = CreateAt(c.id, 10.0f + 5.0f * c.id, 50.0f, 1.0f, c.model);
        ASSERT_NE(vehicle, nullptr) << c.id;
        local->PutIntoVehicle(vehicle, c.seat);
        EXPECT_EQ(RouteDisplay_Shows(&gRouteNodes, vehicle, local), c.shows) << c.id;
        if (c.shows) {
            gRouteNodes.loaded = 0;
            EXPECT_FALSE(RouteDisplay_Shows(&gRouteNodes, vehicle, local)) << "no graph, no route";
            gRouteNodes.loaded = 1;
        }
        local->LeaveVehicleAt(0.0f, 0.0f, 1.0f);
    }
}

TEST_F(NetVehicles, NoneOfTheLocalPlayerOrVehicleCallsIsLeftPending)
{
    Join();
    for (uint8_t call : {RPC_SET_POSITION, RPC_SET_POSITION_ON_GROUND, RPC_SET_FACING, RPC_SET_SKIN,
                         RPC_SET_INTERIOR, RPC_SET_ARMOUR, RPC_GIVE_MONEY, RPC_RESET_MONEY, RPC_SET_VELOCITY,
                         RPC_SET_VEHICLE_VELOCITY, RPC_SET_CONTROLLABLE, RPC_VEHICLE_SET_PROPERTY, RPC_VEHICLE_EVENT, RPC_VEHICLE_DAMAGE,
                         RPC_VEHICLE_PARAMS_FOR_PLAYER, RPC_SET_VEHICLE_PARAMS, RPC_VEHICLE_CLEAR_NITRO,
                         RPC_VEHICLE_SET_STATE_BYTE, RPC_SET_VEHICLE_HEALTH, RPC_VEHICLE_SET_POSITION,
                         RPC_VEHICLE_SET_HEADING, RPC_VEHICLE_ATTACH, RPC_VEHICLE_DETACH}) {
        ServerCallBlock b;
        for (int i = 0; i < 16; ++i)
            b.u32(0);  // long enough for every layout; id 0 (no vehicle) everywhere
        gLog.clear();
        Send(call, b.s);
        EXPECT_FALSE(Logged("has no handler")) << int(call);
    }
    // The zeros froze the player and chose area 0.
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].SetControlFrozen(false);
    CGame::currArea = 0;
}

TEST_F(NetVehicles, TheServerMovesTurnsHealsPaysAndFreezesTheLocalPlayer)
{
    CGame::currArea = 0;
    Join();
    struct AreaBack {
        ~AreaBack() { CGame::currArea = 0; }
    } areaBack;
    std::vector<ReceivedCall> areas;
    server->RegisterCall(RPC_INTERIOR_CHANGED, [&](const ReceivedCall& call) { areas.push_back(call); });
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    CPlayerInfo& info = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    info.money = 100;

    ServerCallBlock place;
    place.f32(12.0f).f32(-20.0f).f32(3.0f);
    Send(RPC_SET_POSITION, place.s);
    EXPECT_NEAR(ped->GetPosition().x, 12.0f, 0.01f);
    EXPECT_NEAR(ped->GetPosition().y, -20.0f, 0.01f);

    // The sent height is not used: the ground's there, 1.5 above it.
    ServerCallBlock ground;
    ground.f32(40.0f).f32(40.0f).f32(999.0f);
    Send(RPC_SET_POSITION_ON_GROUND, ground.s);
    EXPECT_NEAR(ped->GetPosition().x, 40.0f, 0.01f);
    EXPECT_NEAR(ped->GetPosition().z, CWorld::FindGroundZFor2DCoord(40.0f, 40.0f) + 1.5f, 0.3f);

    ServerCallBlock facing;
    facing.f32(90.0f);
    Send(RPC_SET_FACING, facing.s);
    EXPECT_NEAR(ped->m_heading, 1.5707963f, 1e-4f);
    EXPECT_NEAR(ped->m_targetHeading, 1.5707963f, 1e-4f);
    EXPECT_NEAR(ped->GetMatrix().right.y, 1.0f, 1e-4f);

    ServerCallBlock armour;
    armour.f32(55.0f);
    Send(RPC_SET_ARMOUR, armour.s);
    EXPECT_FLOAT_EQ(ped->m_armour, 55.0f);

    // Money adds up, stays within 32 bits and goes back to 0.
    for (int32_t amount : {500, -250})
        Send(RPC_GIVE_MONEY, ServerCallBlock().u32(static_cast<uint32_t>(amount)).s);
    EXPECT_EQ(info.money, 350);
    Send(RPC_GIVE_MONEY, ServerCallBlock().u32(0x7FFFFFFF).s);
    EXPECT_EQ(info.money, INT32_MAX);
    Send(RPC_RESET_MONEY, BitStream());
    EXPECT_EQ(info.money, 0);

    ServerCallBlock speed;
    speed.f32(0.1f).f32(-0.2f).f32(0.3f);
    Send(RPC_SET_VELOCITY, speed.s);
    EXPECT_FLOAT_EQ(ped->m_moveSpeed.y, -0.2f);

    Send(RPC_SET_CONTROLLABLE, ServerCallBlock().u8(0).s);
    EXPECT_TRUE(CPad::GetPad(0)->disabled & 0x20);
    EXPECT_TRUE(ped->m_physicalFlags.frozen);
    Send(RPC_SET_CONTROLLABLE, ServerCallBlock().u8(1).s);
    EXPECT_FALSE(CPad::GetPad(0)->disabled & 0x20);
    EXPECT_FALSE(ped->m_physicalFlags.frozen);

    // The area changes for the ped and the game, and the server hears of it once.
    Send(RPC_SET_INTERIOR, ServerCallBlock().u8(5).s);
    EXPECT_EQ(ped->m_area, 5);
    EXPECT_EQ(CGame::currArea, 5);
    for (int i = 0; i < 6; ++i)
        Frame();
    ASSERT_EQ(areas.size(), 1u);
    ASSERT_EQ(areas[0].parameters.size(), 1u);
    EXPECT_EQ(areas[0].parameters[0], 5);

    // A place that is not a number is one log line and moves nothing.
    const CVector before = ped->GetPosition();
    gLog.clear();
    Send(RPC_SET_POSITION, ServerCallBlock().f32(NAN).f32(0.0f).f32(0.0f).s);
    EXPECT_EQ(LogLines("RPC_SET_POSITION"), 1);
    EXPECT_EQ(ped->GetPosition().x, before.x);
}

TEST_F(NetVehicles, TheServersPlaceCallTakesTheDriverOutFirstAndTheCarsSpeedIsSet)
{
    Join();
    struct Installed {
        Installed() { PlayerPed_InstallPlayerServices(true); }
        ~Installed() { PlayerPed_InstallPlayerServices(false); }
    } installed;
    CVehicle* car = CreateAt(4, 20.0f, 0.0f, 1.0f);
    ASSERT_NE(car, nullptr);
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, 4, 0);
    Send(RPC_PUT_IN_VEHICLE, putIn);
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ASSERT_TRUE(ped->m_inVehicle);

    Send(RPC_SET_VEHICLE_VELOCITY, ServerCallBlock().u8(9).f32(0.5f).f32(0.0f).f32(0.0f).s);
    EXPECT_FLOAT_EQ(car->m_moveSpeed.x, 0.5f);

    Send(RPC_SET_POSITION, ServerCallBlock().f32(-30.0f).f32(5.0f).f32(2.0f).s);
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(car->m_driver, nullptr);
    EXPECT_NEAR(ped->GetPosition().x, -30.0f, 0.01f);
    EXPECT_NEAR(ped->GetPosition().y, 5.0f, 0.01f);
}

TEST_F(NetVehicles, AnUnknownSkinIsSaidInTheChatAndChangesNothing)
{
    Join();
    CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    const int32_t skin = ped->m_modelIndex;
    Send(RPC_SET_SKIN, ServerCallBlock().u32(7).u32(kNoModel).s);
    EXPECT_TRUE(vehicles.SaidChat("Can't find skin 9999"));
    EXPECT_EQ(ped->m_modelIndex, skin);
}

// Each property lands on its member; the values are the server's, the results worked out
// by hand.
TEST_F(NetVehicles, TheServersPropertyCallsTuneTheCar)
{
    Join();
    CVehicle* car = CreateAt(6, 10.0f, 10.0f, 1.0f);
    ASSERT_NE(car, nullptr);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(0).u32(0x11).u32(0x22).u32(0x33).u32(0x44).s);
    EXPECT_EQ(car->m_tonerColours[0], 0x11u);
    EXPECT_EQ(car->m_tonerColours[3], 0x44u);

    // A stiffer suspension lifts the car once; a softer one lowers it.
    car->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(1).f32(2.0f).s);
    EXPECT_FLOAT_EQ(car->m_handlingOverrides.suspensionForce, 2.0f);
    EXPECT_EQ(car->m_suspensionLinesBuilt, 0);
    const float lifted = car->m_moveSpeed.z;
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(1).f32(1.0f).s);
    EXPECT_NEAR(lifted - car->m_moveSpeed.z, 0.04f, 0.02f);

    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(3).f32(0.8f).s);
    EXPECT_FLOAT_EQ(car->m_wheelSize, 0.8f);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(6).f32(10.0f).s);
    EXPECT_FLOAT_EQ(car->m_handlingOverrides.brakeDecel, 0.004f);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(8).u32(0xAA112233).s);
    EXPECT_EQ(car->m_headlightColour, 0xAA332211u);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(9).u32(1).u32(2).u32(3).s);
    EXPECT_EQ(car->m_neonColours[2], 3u);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(10).f32(0.1f).f32(-0.1f).s);
    EXPECT_FLOAT_EQ(car->m_wheelCamber[1], -0.1f);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(14).u32(80).f32(12345.0f).s);
    EXPECT_FLOAT_EQ(car->m_fuel, 80.0f);
    EXPECT_FLOAT_EQ(car->m_mileage, 12345.0f);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(15).u8(4).s);
    EXPECT_EQ(car->m_hornSound, 4);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(16).f32(0.05f).f32(0.06f).s);
    EXPECT_FLOAT_EQ(car->m_wheelOffset[1], 0.06f);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(17).f32(0.0f).f32(1.4f).s);
    EXPECT_FLOAT_EQ(car->m_wheelWidth[0], 1.0f);
    EXPECT_FLOAT_EQ(car->m_wheelWidth[1], 1.4f);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(18).u32(5).u32(6).u32(7).u32(8).s);
    EXPECT_EQ(car->m_materialColours[0], 5u);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(22).u8(1).s);
    EXPECT_EQ(car->m_serverFlag, 1);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(24).u16(0xFFFE).s);
    EXPECT_EQ(car->m_engineSound, -2);
    car->SetFlag(VEHICLE_FLAG_ENGINE_ON, false);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(23).u8(1).s);
    EXPECT_TRUE(car->GetFlag(VEHICLE_FLAG_ENGINE_ON));
    EXPECT_EQ(car->m_launchState, 1);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(6).u8(23).u8(0).s);
    EXPECT_EQ(car->m_launchState, 0);

    // An over-long remap name is refused whole; the property of a vehicle that is not there
    // changes nothing.
    gLog.clear();
    ServerCallBlock longName;
    longName.u16(6).u8(12).u8(40);
    for (int i = 0; i < 40; ++i)
        longName.u8('a');
    Send(RPC_VEHICLE_SET_PROPERTY, longName.s);
    EXPECT_EQ(LogLines("over its limit of 31"), 1);
    Send(RPC_VEHICLE_SET_PROPERTY, ServerCallBlock().u16(7).u8(3).f32(0.2f).s);
    EXPECT_FLOAT_EQ(car->m_wheelSize, 0.8f);
}

// A vehicle the server makes stands parked with its engine off. The local player seated by
// the server's put-in call starts it, and it stops as he gets out; with the server's setting
// the seat leaves it off (cut) until the server's call starts it.
TEST_F(NetVehicles, AServersVehicleStandsWithItsEngineOffUntilADriverSitsIn)
{
    Join();
    CPlayerPed* player = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    ASSERT_NE(player, nullptr);
    struct Case {
        bool serverStartsThemOff;
        bool runsOnceSeated;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.serverStartsThemOff);
        game->ServerSettings().vehiclesStartWithEngineOff = c.serverStartsThemOff;
        CVehicle* car = CreateAt(31, 30.0f, 30.0f, 1.0f);
        ASSERT_NE(car, nullptr);
        EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_ENGINE_ON)) << "parked";
        BitStream putIn;
        TestVehicle_WritePutIn(putIn, 31, 0);
        Send(RPC_PUT_IN_VEHICLE, putIn);
        ASSERT_EQ(car->m_driver, player);
        EXPECT_EQ(car->GetFlag(VEHICLE_FLAG_ENGINE_ON), c.runsOnceSeated) << "seated";
        Send(RPC_SET_VEHICLE_PARAMS, ServerCallBlock().u16(31).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).s);
        EXPECT_TRUE(car->GetFlag(VEHICLE_FLAG_ENGINE_ON)) << "started by the server";
        player->LeaveVehicleAt(30.0f, 34.0f, 1.0f);
        EXPECT_EQ(car->m_driver, nullptr);
        EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_ENGINE_ON)) << "left";
    }
}

TEST_F(NetVehicles, TheServersVehicleCallsSetColoursPartsLocksEngineAndPlace)
{
    Join();
    CVehicle* car = CreateAt(6, 10.0f, 10.0f, 1.0f);
    CVehicle* trailer = CreateAt(8, 10.0f, 2.0f, 1.0f, kTrailer);
    CVehicle* other = CreateAt(9, 20.0f, 2.0f, 1.0f);
    ASSERT_TRUE(car && trailer && other);

    Send(RPC_VEHICLE_EVENT, ServerCallBlock().u16(0).u32(3).u32(6).u32(0x17E).u32(5).s);
    EXPECT_EQ(car->m_colour1, 0x7E);
    EXPECT_EQ(car->m_colour2, 5);
    vehicles.fitted.clear();
    for (uint32_t component : {1009u, 3500u})
        Send(RPC_VEHICLE_EVENT, ServerCallBlock().u16(0).u32(2).u32(6).u32(component).u32(0).s);
    EXPECT_EQ(vehicles.fitted, (std::vector<int>{1009}));
    EXPECT_EQ(car->m_nitroInstalled, 1);
    EXPECT_EQ(car->m_nitroKind, 1);
    Send(RPC_VEHICLE_CLEAR_NITRO, ServerCallBlock().u16(6).u16(0).s);
    EXPECT_EQ(car->m_nitroInstalled, 0);

    Send(RPC_VEHICLE_PARAMS_FOR_PLAYER, ServerCallBlock().u16(6).u8(0).u8(1).s);
    EXPECT_EQ(car->m_doorLock, uint32_t(CARLOCK_LOCKED));
    Send(RPC_VEHICLE_PARAMS_FOR_PLAYER, ServerCallBlock().u16(6).u8(0).u8(0).s);
    EXPECT_EQ(car->m_doorLock, uint32_t(CARLOCK_UNLOCKED));

    // Engine and lights: 1 runs it, 0 stops it with the throttle cut, 2 stops it without.
    struct ParamsCase {
        uint8_t engine, lights, locked;
        bool running, throttleCut, lightsOn;
    } params[] = {{1, 1, 1, true, false, true}, {0, 0, 0, false, true, false}, {2, 1, 0, false, false, true}};
    for (const ParamsCase& c : params) {
        SCOPED_TRACE(testing::Message() << "engine " << int(c.engine));
        Send(RPC_SET_VEHICLE_PARAMS,
             ServerCallBlock().u16(6).u8(c.engine).u8(c.lights).u8(0).u8(c.locked).u8(0).u8(0).u8(0).s);
        EXPECT_EQ(car->GetFlag(VEHICLE_FLAG_ENGINE_ON), c.running);
        EXPECT_EQ(car->GetFlag(41), c.throttleCut);
        EXPECT_EQ(car->GetFlag(VEHICLE_FLAG_LIGHTS_ON), c.lightsOn);
        EXPECT_EQ(car->m_doorLock, uint32_t(c.locked ? CARLOCK_LOCKED : CARLOCK_UNLOCKED));
    }

    Send(RPC_VEHICLE_SET_STATE_BYTE, ServerCallBlock().u16(6).u8(3).s);
    EXPECT_EQ(car->m_area, 3);
    Send(RPC_SET_VEHICLE_HEALTH, ServerCallBlock().u16(6).f32(420.0f).s);
    EXPECT_FLOAT_EQ(car->m_health, 420.0f);
    Send(RPC_VEHICLE_SET_POSITION, ServerCallBlock().u16(6).f32(-15.0f).f32(25.0f).f32(2.0f).s);
    EXPECT_NEAR(car->GetPosition().x, -15.0f, 0.01f);
    EXPECT_NEAR(car->GetPosition().y, 25.0f, 0.01f);
    Send(RPC_VEHICLE_SET_HEADING, ServerCallBlock().u16(6).f32(90.0f).s);
    EXPECT_NEAR(car->GetMatrix().right.y, 1.0f, 1e-4f);
    EXPECT_NEAR(car->GetPosition().x, -15.0f, 0.01f);

    // A car is not hitched to a car; the trailer is, and comes off again.
    Send(RPC_VEHICLE_ATTACH, ServerCallBlock().u16(9).u16(6).s);
    EXPECT_EQ(other->m_tractor, nullptr);
    Send(RPC_VEHICLE_ATTACH, ServerCallBlock().u16(8).u16(9).s);
    EXPECT_EQ(trailer->m_tractor, other);
    Send(RPC_VEHICLE_DETACH, ServerCallBlock().u16(8).s);
    EXPECT_EQ(trailer->m_tractor, nullptr);

    // The damage words are read and never applied.
    Send(RPC_VEHICLE_DAMAGE, ServerCallBlock().u16(6).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(0xFFFF).u16(0xFFFF).s);
    EXPECT_FLOAT_EQ(car->m_health, 420.0f);
}

// The test server's scripted calls ("--call ID:HEX") reach the client after the spawn, in
// order; a malformed one is refused.
TEST_F(NetVehicles, TheTestServersScriptedCallsReachTheClientInOrder)
{
    TestServerCall horn, engine, bad;
    ASSERT_TRUE(JoinScript::ParseCall("167:0c000f04", &horn));  // vehicle 12, property 15, horn 4
    ASSERT_TRUE(JoinScript::ParseCall("167:0C00180300", &engine));  // property 24, engine sound 3
    EXPECT_EQ(horn.id, 167);
    EXPECT_EQ(horn.parameters, (std::vector<uint8_t>{0x0C, 0x00, 0x0F, 0x04}));
    for (const char* text : {"256:00", "167:0", "167:0g", ":00", "x:00", "1670"})
        EXPECT_FALSE(JoinScript::ParseCall(text, &bad)) << text;
    TestServerCall reset;
    ASSERT_TRUE(JoinScript::ParseCall("20:", &reset));
    EXPECT_TRUE(reset.parameters.empty());

    JoinScriptOptions options;
    options.createVehicle = true;
    options.vehicle.id = 12;
    options.vehicle.model = kCar;
    options.vehicle.x = 30.0f;
    options.callsAfterSpawn = {horn, engine};
    Join(options);
    for (int i = 0; i < 6; ++i)
        Frame();
    CVehicle* car = At(12);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->m_hornSound, 4);
    EXPECT_EQ(car->m_engineSound, 3);
}

// ---- The tuning screen's previews ------------------------------------------------------

// The tuning screen's messages on the server's tuning vehicle: previews and queries stay on
// this device, the rest reaches the server as the screen wrote it.
class TuningPreviews : public NetVehicles {
protected:
    void SetUp() override
    {
        NetVehicles::SetUp();
        TuningPreview_Reset();
    }
    void TearDown() override
    {
        // The undo and the hold froze the player and moved the camera.
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].SetControlFrozen(false);
        gCamera.Init();
        TuningPreview_Reset();
        NetVehicles::TearDown();
    }
    CVehicle* TuningCar()
    {
        Join();
        CVehicle* car = CreateAt(6, 10.0f, 10.0f, 1.0f);
        game->GetVehiclePool()->tuningVehicleId = 6;
        return car;
    }
    void Tune(const std::string& text) { ProcessIncomingJson(DIALOG_TUNING, text.c_str()); }
    // The tuning texts the server received since the last call.
    std::vector<std::string> ServerTuning()
    {
        for (int i = 0; i < 8; ++i)
            Frame();
        std::vector<std::string> texts;
        for (const ReceivedGuiJson& j : join->GuiJsonReceived())
            if (j.screen == DIALOG_TUNING)
                texts.push_back(j.text);
        std::vector<std::string> fresh(texts.begin() + static_cast<long>(seen), texts.end());
        seen = texts.size();
        return fresh;
    }
    std::vector<std::string> Replies()
    {
        std::vector<std::string> texts;
        for (const auto& [screen, text] : vehicles.toApp)
            if (screen == DIALOG_TUNING)
                texts.push_back(text);
        vehicles.toApp.clear();
        return texts;
    }
    size_t seen = 0;
};

TEST_F(TuningPreviews, AColourPreviewChangesTheCarAndTheUndoPutsTheSnapshotBack)
{
    CVehicle* car = TuningCar();
    ASSERT_NE(car, nullptr);
    car->m_materialColours[0] = 0x123456;
    car->m_headlightColour = 0xFFFFFFFF;
    Tune(R"({"t":19})");
    Tune(R"({"t":21,"s":0})");
    Tune(R"({"t":23,"co":"ff00aa"})");
    EXPECT_EQ(car->m_materialColours[0], 0xFF00AAu);
    // The headlight colour takes the colour with its first and third bytes exchanged.
    Tune(R"({"t":21,"s":10})");
    EXPECT_TRUE(car->GetFlag(VEHICLE_FLAG_LIGHTS_ON));
    Tune(R"({"t":23,"co":"11223344"})");
    EXPECT_EQ(car->m_headlightColour, 0x11443322u);
    Tune(R"({"t":21,"s":3})");
    Tune(R"({"t":23,"co":"ABCDEF"})");
    EXPECT_EQ(car->m_tonerColours[0], 0xABCDEFu);
    EXPECT_EQ(car->m_tonerColours[2], 0xABCDEFu);
    Tune(R"({"t":21,"s":23})");
    EXPECT_FLOAT_EQ(car->m_handlingOverrides.suspensionBias, 0.5f);
    Tune(R"({"t":24,"d":5})");
    EXPECT_FLOAT_EQ(car->m_handlingOverrides.suspensionBias, 0.1f);
    Tune(R"({"t":24,"d":95})");
    EXPECT_FLOAT_EQ(car->m_handlingOverrides.suspensionBias, 0.9f);
    Tune(R"({"t":21,"s":28})");
    Tune(R"({"t":24,"d":40})");
    EXPECT_FLOAT_EQ(car->m_wheelWidth[0], 1.0f);

    Tune(R"({"t":18})");
    EXPECT_EQ(car->m_materialColours[0], 0x123456u);
    EXPECT_EQ(car->m_headlightColour, 0xFFFFFFFFu);
    EXPECT_EQ(car->m_tonerColours[0], 0u);
    EXPECT_FLOAT_EQ(car->m_handlingOverrides.suspensionBias, -1.0f);
    EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_LIGHTS_ON));
    EXPECT_EQ(vehicles.horns, (std::vector<int>{0}));
    EXPECT_TRUE(ServerTuning().empty());
}

TEST_F(TuningPreviews, TheQueriesAnswerWithTheCarsColoursRemapAndSliders)
{
    CVehicle* car = TuningCar();
    ASSERT_NE(car, nullptr);
    // Material colours 0: the colour table's colours of the car's colour numbers.
    car->m_colour1 = 3;
    car->m_colour2 = 4;
    const uint8_t saved[2][4] = {{CVehicleModelInfo::ColourTable[3][0], CVehicleModelInfo::ColourTable[3][1],
                                  CVehicleModelInfo::ColourTable[3][2], CVehicleModelInfo::ColourTable[3][3]},
                                 {CVehicleModelInfo::ColourTable[4][0], CVehicleModelInfo::ColourTable[4][1],
                                  CVehicleModelInfo::ColourTable[4][2], CVehicleModelInfo::ColourTable[4][3]}};
    const uint8_t red[4] = {0x11, 0x22, 0x33, 255}, dark[4] = {0x00, 0x00, 0x0A, 255};
    std::memcpy(CVehicleModelInfo::ColourTable[3], red, 4);
    std::memcpy(CVehicleModelInfo::ColourTable[4], dark, 4);
    car->m_materialColours[0] = car->m_materialColours[1] = 0;
    car->m_tonerColours[0] = 0x1;
    car->m_tonerColours[1] = 0xFF000000;
    car->m_headlightColour = 0xFFFFFFFF;
    car->m_neonColours[0] = 0x00ABCDEF;
    Tune(R"({"t":20})");
    Tune(R"({"t":26})");
    Tune(R"({"t":28})");
    const std::vector<std::string> expected = {
        R"({ "t": 20, "a": ["332211", "A0000", "1", "FF000000", "FFFFFFFF", "ABCDEF", "0", "0"] })",
        R"({ "t": 26, "v": "" })",
        // Never tuned: force and bias -1, offsets and cambers 0, widths 1, size 0.
        R"({ "t": 28, "u": [ 50, 50, 50, 50, 0, 0, 40, 40, 50 ] })",
    };
    EXPECT_EQ(Replies(), expected);
    for (int i = 0; i < 2; ++i)
        std::memcpy(CVehicleModelInfo::ColourTable[3 + i], saved[i], 4);

    // Tuned values are worked back, each cut to 100.
    car->m_handlingOverrides.suspensionForce = 3.0f;  // 150
    car->m_handlingOverrides.suspensionBias = 0.3f;
    car->m_wheelOffset[0] = 0.025f;   // 60
    car->m_wheelCamber[1] = -0.1f;    // 20
    car->m_wheelWidth[0] = 1.5f;      // 80
    car->m_wheelSize = 1.7f;          // 250
    Tune(R"({"t":28})");
    EXPECT_EQ(Replies(), (std::vector<std::string>{R"({ "t": 28, "u": [ 100, 30, 60, 50, 0, 20, 80, 40, 100 ] })"}));
    EXPECT_TRUE(ServerTuning().empty());
}

TEST_F(TuningPreviews, OnlyTheDevicesBandStaysAndTheRestReachesTheServerAsWritten)
{
    CVehicle* car = TuningCar();
    ASSERT_NE(car, nullptr);
    car->SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
    const std::vector<std::string> forwarded = {R"({"t":0})", R"({"t":12,"x":"a"})", R"({"t":30})",
                                                R"({"t":"13"})", R"({"s":1})"};
    for (const std::string& text : forwarded)
        Tune(text);
    for (const char* text : {R"({"t":13})", R"({"t":29,"h":5})", R"({"t":22})", R"({"t":23})"})
        Tune(text);
    EXPECT_EQ(ServerTuning(), forwarded);
    // The reset took the lights off.
    EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_LIGHTS_ON));

    // Without a tuning vehicle and out of any car, every message is the server's.
    game->GetVehiclePool()->tuningVehicleId = CNetVehiclePool::kNoId;
    Tune(R"({"t":20})");
    EXPECT_EQ(ServerTuning(), (std::vector<std::string>{R"({"t":20})"}));
    EXPECT_TRUE(Replies().empty());
}

// The wheel's type shows the front left wheel: the fixed camera aims at its frame from
// 3.5 out, level, and 1.2 up; a type without a view leaves the camera alone.
// A selected type turns the fixed camera onto its part: the wheel out along x three
// times the wheel's distance from the car's middle, a sill (the wheel's frame at the
// car's length middle) four times; a type whose frame the car lacks leaves the camera.
TEST_F(TuningPreviews, SelectingATypeTurnsTheCameraOntoItsPart)
{
    struct Case {
        const char* json;
        CVector offset;  // the part in the car's space
        float out;       // along x, times the part's distance from the middle
    };
    const Case cases[] = {
        {R"({"t":21,"s":1})", CVector(-0.8f, 1.3f, -0.3f), 3.0f},
        {R"({"t":21,"s":12})", CVector(-0.8f, 0.0f, -0.3f), 4.0f},
        {R"({"t":21,"s":13})", CVector(0.8f, 0.0f, -0.3f), 4.0f},
    };
    {
        CVehicle* car = TuningCar();
        ASSERT_NE(car, nullptr);
        car->GetMatrix().SetRotateZOnly(0.5f);  // turned: the part goes with the car
        car->GetMatrix().UpdateRW();
    }
    CVehicle* car = At(6);
    const CVector middle = car->GetPosition();
    for (const Case& c : cases) {
        gCamera.serverSwitchStyle = 0;
        Tune(c.json);
        const CVector part = MultiplyMatrixVector(car->GetMatrix(), c.offset);
        EXPECT_NEAR(gCamera.fixedLookAt.x, part.x, 1e-4f) << c.json;
        EXPECT_NEAR(gCamera.fixedLookAt.y, part.y, 1e-4f) << c.json;
        EXPECT_NEAR(gCamera.fixedLookAt.z, part.z, 1e-4f) << c.json;
        const CVector from = gCamera.fixedPosition;
        EXPECT_NEAR(from.x, part.x + c.out * (part.x - middle.x), 1e-4f) << c.json;
        EXPECT_NEAR(from.y, part.y, 1e-4f) << c.json;
        EXPECT_NEAR(from.z, part.z + 0.5f, 1e-4f) << c.json;
        EXPECT_EQ(gCamera.serverMode, 15) << c.json;
        EXPECT_EQ(gCamera.serverSwitchStyle, 1) << c.json;
    }

    // The lights' view needs a front bumper frame; this car has none.
    gCamera.fixedLookAt = CVector(0.0f, 0.0f, 0.0f);
    Tune(R"({"t":21,"s":10})");
    EXPECT_EQ(gCamera.fixedLookAt, CVector(0.0f, 0.0f, 0.0f));
    Tune(R"({"t":21,"s":5})");
    EXPECT_EQ(gCamera.fixedLookAt, CVector(0.0f, 0.0f, 0.0f));
}

TEST_F(TuningPreviews, SoundPreviewsPlayByTheSelectedType)
{
    TuningCar();
    Tune(R"({"t":21,"s":9})");
    Tune(R"({"t":29,"h":-3})");
    Tune(R"({"t":21,"s":7})");
    Tune(R"({"t":29,"h":300})");
    Tune(R"({"t":21,"s":8})");
    Tune(R"({"t":29,"h":4})");
    EXPECT_EQ(vehicles.engines, (std::vector<int>{-3}));
    EXPECT_EQ(vehicles.horns, (std::vector<int>{44}));
}

// The undo without a snapshot puts a new car's values back and takes off every part; a
// second snapshot keeps the first saved camera and leaves the lights alone.
TEST_F(TuningPreviews, TheUndoWithoutASnapshotAndASecondSnapshot)
{
    CVehicle* car = TuningCar();
    ASSERT_NE(car, nullptr);
    CCarMod::ms_table[1020].uniqueId = 1020;
    car->m_upgrades[3].component = &CCarMod::ms_table[1020];
    car->m_wheelSize = 0.9f;
    Tune(R"({"t":18})");
    EXPECT_EQ(vehicles.removed, (std::vector<int>{1020}));
    EXPECT_TRUE(vehicles.fitted.empty());
    EXPECT_FLOAT_EQ(car->m_wheelSize, 0.0f);
    car->m_upgrades[3].component = nullptr;

    gCamera.ActiveCam().source = CVector(5.0f, 6.0f, 7.0f);
    Tune(R"({"t":19})");
    car->SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
    gCamera.ActiveCam().source = CVector(50.0f, 60.0f, 70.0f);
    Tune(R"({"t":19})");
    EXPECT_TRUE(car->GetFlag(VEHICLE_FLAG_LIGHTS_ON));
    Tune(R"({"t":17})");
    EXPECT_FLOAT_EQ(gCamera.fixedPosition.x, 5.0f);
    EXPECT_TRUE(CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped->m_physicalFlags.frozen);
    CCarMod::Reset();
}

}  // namespace
