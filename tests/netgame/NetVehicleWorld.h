#pragma once
// The net game's vehicle tests' world: a joined client with the ped world under it, the
// sedan's handling and test car models of every kind the server may make (a plane that
// is only drawn, one that never loads), the services recording what is fitted and played;
// calls sent through the test server, vehicles made by their create call, another player
// joined and spawned.

#include "tests/netgame/NetGameTestSupport.h"

#include <optional>

#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetVehiclePool.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/World.h"
#include "streaming/Streaming.h"
#include "tests/peds/PedTestSupport.h"
#include "tests/support/RemotePlayerCalls.h"
#include "tests/support/TestCar.h"
#include "tools/testserver/VehicleScript.h"

namespace {

using namespace nettest;

constexpr int32_t kCar = 400;
constexpr int32_t kPlane = 401;
constexpr int32_t kNeverLoads = 402;
constexpr int32_t kAimFromSeat = 407;  // a model whose driver's aim goes out twice as often
constexpr int32_t kTrailer = 435;
constexpr int32_t kMonster = 444;
constexpr int32_t kQuad = 471;
constexpr int32_t kBike = 461;
constexpr int32_t kBoat = 453;
constexpr int32_t kNoModel = 9999;
constexpr uint16_t kRemotePlayer = 3;

// The ped world (engine, pools, animations, one ped model) under the net game.
struct NetVehiclePedWorld : PedWorld {
    void TestBody() override {}
    using PedWorld::kPedModel;
};

// Records the tuning components fitted.
struct VehicleServices : RecordingServices {
    std::vector<int> fitted;
    std::vector<int> removed;
    void AttachCarMod(CVehicle*, int component) override { fitted.push_back(component); }
    void RemoveCarMod(CVehicle*, int component) override { removed.push_back(component); }
    // The tuning screens' sound previews.
    std::vector<int> horns, engines;
    void PreviewHornSound(int sample) override { horns.push_back(sample); }
    void PreviewEngineSound(int sound) override { engines.push_back(sound); }
};

// The car's kinds and the boat the server may create, by model.
constexpr std::pair<int32_t, int32_t> kCarKinds[] = {{kTrailer, VEHICLE_TYPE_TRAILER},
                                                     {kMonster, VEHICLE_TYPE_MTRUCK},
                                                     {kQuad, VEHICLE_TYPE_QUAD},
                                                     {kBoat, VEHICLE_TYPE_BOAT}};

class NetVehicles : public NetGameFixture {
protected:
    void SetUp() override
    {
        peds.emplace();
        NetGameFixture::SetUp();
        savedHandling.emplace();
        tHandlingData& h = TestSedanHandling(gHandlingMgr.m_cars[0], "NET_SEDAN");
        CHandlingMgr::ConvertDataToGameUnits(h);
        gHandlingMgr.m_carCount = 1;

        for (int32_t id : {kCar, kPlane, kNeverLoads, kAimFromSeat})
            AddTestCarModel(id, sedan.col, {}, id == kPlane ? VEHICLE_TYPE_PLANE : VEHICLE_TYPE_CAR);
        for (auto [id, type] : kCarKinds)
            AddTestCarModel(id, sedan.col, {}, type);
        AddTestCarModel(kBike, bikeCol.col, {}, VEHICLE_TYPE_BIKE);
        CStreaming::ms_records[kBike].loadState = STREAMSTATE_LOADED;
        for (auto [id, type] : kCarKinds)
            CStreaming::ms_records[id].loadState = STREAMSTATE_LOADED;
        for (int32_t id : {kCar, kPlane, kAimFromSeat, NetVehiclePedWorld::kPedModel})
            CStreaming::ms_records[id].loadState = STREAMSTATE_LOADED;
        CPlayerInfo::FocusPlayer = 0;
        // A colour table of 128 colours, as if the colour file had given them.
        CVehicleModelInfo::ms_numColours = 128;
        DebugLog_SetSink(CaptureLog);
        gLog.clear();
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        gLog.clear();
        CVehicleModelInfo::ResetVehicleColours();
        NetGameFixture::TearDown();  // the vehicles go with the pools
        if (CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped) {
            if (ped->m_inVehicle)
                ped->LeaveVehicleAt(0.0f, 0.0f, 0.0f);
            CWorld::Remove(ped);
            delete ped;
        }
        for (int32_t id : {kCar, kPlane, kNeverLoads, kAimFromSeat, NetVehiclePedWorld::kPedModel})
            CStreaming::ms_records[id].loadState = STREAMSTATE_NOT_LOADED;
        for (auto [id, type] : kCarKinds)
            CStreaming::ms_records[id].loadState = STREAMSTATE_NOT_LOADED;
        CStreaming::ms_records[kBike].loadState = STREAMSTATE_NOT_LOADED;
        for (int32_t id : {kCar, kPlane, kNeverLoads, kAimFromSeat, kTrailer, kMonster, kQuad, kBike, kBoat}) {
            CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
            info->m_colModel = nullptr;
            info->DeleteRwObject();
        }
        savedHandling.reset();
        peds.reset();
    }

    // Joined and spawned, with the local player's ped standing at (0, 0, 1).
    // with: the services the net game asks (default: vehicles).
    void Join(JoinScriptOptions options = {}, NetGameServices* with = nullptr)
    {
        StartServer(options);
        StartGame("Player_One", with ? with : &vehicles);
        ChooseServer();
        ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && join->Clients()[0].spawned; }, 20'000'000));
        CPlayerPed* ped = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
        ASSERT_NE(ped, nullptr);
        ASSERT_TRUE(ped->SetSkin(NetVehiclePedWorld::kPedModel));
    }
    // Sends a call and runs frames until the server's reliable stream has delivered it.
    void Send(uint8_t call, const BitStream& parameters)
    {
        ASSERT_TRUE(server->SendCall(call, parameters, Client(), 9));
        for (int i = 0; i < 6; ++i)
            Frame();
    }
    void Create(const TestVehicleRecord& record, const TestVehicleTrailer& trailer = {})
    {
        BitStream call;
        TestVehicle_WriteCreate(call, record, trailer);
        Send(RPC_VEHICLE_CREATE, call);
    }
    // The server's vehicle of the id and model at (x, y, z), made through its create call.
    CVehicle* CreateAt(uint16_t id, float x, float y, float z, int32_t model = kCar, float health = 1000.0f)
    {
        TestVehicle v;
        v.id = id;
        v.model = model;
        v.x = x;
        v.y = y;
        v.z = z;
        v.health = health;
        Create(TestVehicle_Record(v));
        return At(id);
    }
    // Another player, joined and spawned at (x, y, z) through the server's calls.
    CNetRemotePlayer* JoinRemote(float x, float y, float z)
    {
        BitStream joined;
        RemotePlayer_WriteJoined(joined, kRemotePlayer, "Remote");
        Send(RPC_PLAYER_JOINED, joined);
        BitStream spawned;
        RemotePlayer_WriteSpawned(spawned, kRemotePlayer, NetVehiclePedWorld::kPedModel, x, y, z);
        Send(RPC_PLAYER_SPAWNED, spawned);
        CNetRemotePlayer* remote = game->GetPlayerPool()->GetAt(kRemotePlayer);
        return remote && remote->GetPed() ? remote : nullptr;
    }
    CVehicle* At(uint32_t id) { return game->GetVehiclePool()->GetAt(id); }
    int VehiclesInPool() { return CPools::GetVehiclePool()->GetUsedCount(); }

    std::optional<NetVehiclePedWorld> peds;
    VehicleServices vehicles;
    std::optional<SavedHandling> savedHandling;  // from SetUp to TearDown
    TestCarCollision sedan;
    TestCarCollision bikeCol;  // the bike rebuilds its own lines

    // The streamed driver records of another player move the vehicle of model 9 along
    // their path; the vehicle goes afterwards.
    void FollowDriverRecords(int32_t model);
    void SendDriverRecord(const NetDriverSync& record)
    {
        BitStream packet;
        BitStream_WriteU8(packet, PACKET_VEHICLE_SYNC);
        SyncRecord_WriteCompressed(packet, kRemotePlayer, record);
        ASSERT_TRUE(server->SendPacket(packet, Client(), 7, 1));
    }
    void SendTrailerRecord(const NetTrailerSync& record)
    {
        BitStream packet;
        BitStream_WriteU8(packet, PACKET_TRAILER_SYNC);
        BitStream_WriteU16(packet, kRemotePlayer);
        SyncRecord_Write(packet, record);
        ASSERT_TRUE(server->SendPacket(packet, Client(), 7, 1));
    }
};

}  // namespace
