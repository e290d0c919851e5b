// The server's vehicles on a joined client: the test server makes a car, which stands
// where the record says with its fields and tuning; the server's driver records move it;
// a bad model, id or seat is refused; the local player is put in and taken out.

#include "tests/netgame/NetGameTestSupport.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "netgame/NetIds.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/SyncRecords.h"
#include "platform/rw/Core.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "streaming/Streaming.h"
#include "tests/peds/PedTestSupport.h"
#include "tools/testserver/VehicleScript.h"
#include "transport/PacketIds.h"

namespace {

using namespace nettest;

constexpr int32_t kCar = 400;
constexpr int32_t kPlane = 401;
constexpr int32_t kNeverLoads = 402;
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
    void AttachCarMod(CVehicle*, int component) override { fitted.push_back(component); }
};

class NetVehicles : public NetGameFixture {
protected:
    void SetUp() override
    {
        peds.emplace();
        NetGameFixture::SetUp();
        savedCarCount = gHandlingMgr.m_carCount;
        std::memcpy(&savedRecord, &gHandlingMgr.m_cars[0], sizeof savedRecord);
        tHandlingData& h = gHandlingMgr.m_cars[0];
        std::memset(&h, 0, sizeof h);
        std::strcpy(h.m_name, "NET_SEDAN");
        h.m_mass = 1400.0f;
        h.m_turnMass = 3400.0f;
        h.m_percentSubmerged = 75;
        h.m_transmission.m_gearCount = 5;
        h.m_transmission.m_maxVelocity = 160.0f;
        h.m_transmission.m_engineAccel = 24.0f;
        h.m_transmission.m_engineInertia = 10.0f;
        h.m_transmission.m_driveType = 'R';
        h.m_transmission.m_engineType = 'P';
        h.m_suspensionForce = 1.2f;
        h.m_suspensionUpper = 0.28f;
        h.m_suspensionLower = -0.14f;
        CHandlingMgr::ConvertDataToGameUnits(h);
        gHandlingMgr.m_carCount = 1;

        bodyBox.Set(CVector(-0.9f, -2.2f, -0.1f), CVector(0.9f, 2.2f, 0.9f), 0, 0);
        for (CColLine& line : carLines)
            line.Set(CVector(0, 0, 0), CVector(0, 0, -1));
        carCol.ownsArrays = false;
        carCol.boxes = &bodyBox;
        carCol.numBoxes = 1;
        carCol.lines = carLines;
        carCol.numLines = kCarWheels;
        carCol.boundingBox.min = bodyBox.min;
        carCol.boundingBox.max = bodyBox.max;
        carCol.boundingSphere.radius = 2.6f;
        for (int32_t id : {kCar, kPlane, kNeverLoads})
            AddCarModel(id, id == kPlane ? VEHICLE_TYPE_PLANE : VEHICLE_TYPE_CAR);
        for (int32_t id : {kCar, kPlane, NetVehiclePedWorld::kPedModel})
            CStreaming::ms_records[id].loadState = STREAMSTATE_LOADED;
        CPlayerInfo::FocusPlayer = 0;
        DebugLog_SetSink(CaptureLog);
        gLog.clear();
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        gLog.clear();
        NetGameFixture::TearDown();  // the vehicles go with the pools
        if (CPlayerPed* ped = CPlayerInfo::Players[0].ped) {
            if (ped->m_inVehicle)
                ped->LeaveVehicleAt(0.0f, 0.0f, 0.0f);
            CWorld::Remove(ped);
            delete ped;
        }
        for (int32_t id : {kCar, kPlane, kNeverLoads, NetVehiclePedWorld::kPedModel})
            CStreaming::ms_records[id].loadState = STREAMSTATE_NOT_LOADED;
        for (int32_t id : {kCar, kPlane, kNeverLoads}) {
            CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
            info->m_colModel = nullptr;
            info->DeleteRwObject();
        }
        gHandlingMgr.m_carCount = savedCarCount;
        std::memcpy(&gHandlingMgr.m_cars[0], &savedRecord, sizeof savedRecord);
        peds.reset();
    }

    void AddCarModel(int32_t id, int32_t type)
    {
        CVehicleModelInfo* info = CModelInfo::AddVehicleModel(id);
        info->m_vehicleType = type;
        info->m_handlingId = 0;
        info->m_wheelScale = 0.7f;
        info->m_wheelScale2 = 0.6f;
        info->m_numDoors = 4;
        RpClump* clump = RpClumpCreate();
        RwFrame* root = RwFrameCreate();
        RpClumpSetFrame(clump, root);
        const char* wheels[] = {"wheel_lf_dummy", "wheel_lb_dummy", "wheel_rf_dummy", "wheel_rb_dummy"};
        for (int i = 0; i < 4; ++i) {
            RwFrame* frame = RwFrameCreate();
            NodeName_SetName(frame, wheels[i]);
            RwFrameGetMatrix(frame)->pos = {i < 2 ? -0.8f : 0.8f, i % 2 ? -1.3f : 1.3f, -0.3f};
            RwFrameAddChild(root, frame);
        }
        info->m_clump = clump;
        info->SetFrameIds(CVehicleModelInfo::GetFrameTable(VEHICLE_TYPE_CAR));
        info->m_colModel = &carCol;
    }

    // Joined and spawned, with the local player's ped standing at (0, 0, 1).
    void Join(JoinScriptOptions options = {})
    {
        StartServer(options);
        StartGame("Player_One", &vehicles);
        ChooseServer();
        ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && join->Clients()[0].spawned; }, 20'000'000));
        CPlayerPed* ped = CPlayerPed::CreateForPlayer(0);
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
    CVehicle* At(uint32_t id) { return game->GetVehiclePool()->GetAt(id); }
    int VehiclesInPool() { return CPools::GetVehiclePool()->GetUsedCount(); }
    int LogLines(const std::string& part)
    {
        int n = 0;
        for (const std::string& line : gLog)
            n += line.find(part) != std::string::npos;
        return n;
    }

    std::optional<NetVehiclePedWorld> peds;
    VehicleServices vehicles;
    int savedCarCount = 0;
    tHandlingData savedRecord{};
    CColBox bodyBox;
    CColLine carLines[kCarWheels];
    CColModel carCol;
};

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

    CPlayerPed* ped = CPlayerInfo::Players[0].ped;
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

    BitStream destroy;
    BitStream_WriteU16(destroy, 12);
    Send(RPC_VEHICLE_DESTROY, destroy);
    EXPECT_EQ(At(12), nullptr);
    EXPECT_EQ(VehiclesInPool(), 0);
}

}  // namespace
