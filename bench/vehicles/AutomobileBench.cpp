// 100 AI-driven cars circling at a steady speed on a floor of two triangles, far enough
// apart never to meet:
// their control and physics steps alone, and the world's whole frame (control steps,
// collision and penetration passes) with them.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/rw/Engine.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/SurfaceTable.h"
#include "tests/support/TestCar.h"

namespace {

constexpr int32_t kBenchCarFloorModel = 901;
constexpr int32_t kBenchCarModel = 400;
constexpr int32_t kBenchCars = 100;
constexpr float kBenchCarFloorHalf = 250.0f;

// The world, the floor, a handling record and a car model of four wheels; undone on
// destruction.
class BenchCarWorld
{
public:
    BenchCarWorld()
    {
        DebugLog_SetSink([](const char*) {});
        rw::Engine::init(nullptr, 0);
        NodeName_PluginAttach();
        EntityVisibility_PluginAttach();
        rw::Engine::open(nullptr);
        rw::Engine::start();
        CPools::Initialise();
        CBuiltinColModels::Initialise();
        CModelInfo::Initialise();
        WorldLists_Initialise();
        CWorld::ResetScanCounters();
        CTimer::Initialise();
        CTimer::SetTimeStep(1.0f);
        for (auto& row : CSurfaceTable::ms_aAdhesiveLimitTable)
            for (float& value : row)
                value = 2.0f;

        CHandlingMgr::ConvertDataToGameUnits(TestDrivingSedanHandling(gHandlingMgr.m_cars[0], "BENCH_SEDAN"));
        gHandlingMgr.m_carCount = 1;

        CSimpleModelInfo* floorModel = CModelInfo::AddSimpleModel(kBenchCarFloorModel);
        floorModel->m_colModel = &floorCol.col;
        floorModel->m_bOwnsColModel = false;
        floor.SetType(ENTITY_TYPE_BUILDING);
        floor.SetModelIndexNoCreate(kBenchCarFloorModel);
        CWorld::Add(&floor);

        AddTestCarModel(kBenchCarModel, sedan.col);

        // A 10 x 10 grid 40 apart: circles of about 35 across never meet.
        for (int32_t i = 0; i < kBenchCars; ++i) {
            CAutomobile* car = new CAutomobile(kBenchCarModel, 1, true);
            car->SetPosition(CVector(-180.0f + 40.0f * static_cast<float>(i % 10),
                                     -180.0f + 40.0f * static_cast<float>(i / 10), car->m_heightAboveRoad));
            car->SetStatus(VEHICLE_STATUS_AI_HIT);
            CWorld::Add(car);
            cars.push_back(car);
        }
        for (int32_t frame = 0; frame < 100; ++frame)
            Frame();
    }

    ~BenchCarWorld()
    {
        for (CAutomobile* car : cars) {
            CWorld::Remove(car);
            delete car;
        }
        CWorld::Remove(&floor);
        CWorld::ShutDown();
        CModelInfo::GetModelInfo(kBenchCarFloorModel)->m_colModel = nullptr;
        CBaseModelInfo* info = CModelInfo::GetModelInfo(kBenchCarModel);
        info->m_colModel = nullptr;
        info->DeleteRwObject();
        floorCol.col.RemoveTrianglePlanes();
        CModelInfo::Initialise();
        rw::Engine::term();
        DebugLog_SetSink(nullptr);
    }

    // A fixed steer, and gas up to a speed of 0.2 (36 km/h), for every car.
    void Drive()
    {
        for (CAutomobile* car : cars) {
            car->m_gasPedal = car->m_moveSpeed.MagnitudeSqr() < 0.04f ? 0.3f : 0.0f;
            car->m_brakePedal = 0.0f;
            car->m_steerAngle = 0.15f;
        }
    }
    void Frame()
    {
        Drive();
        CWorld::Process();
    }

    std::vector<CAutomobile*> cars;

private:
    TestFloorCollision floorCol{kBenchCarFloorHalf, kBenchCarFloorHalf, kBenchCarFloorHalf * 1.5f};
    TestCarCollision sedan;
    CBuilding floor;
};

// The same frame's control steps again and again: each car is put back to the state the
// world's frame left it in (its wheels on the floor) before each pass.
struct BenchCarSnapshot
{
    CMatrix matrix;
    CVector moveSpeed, turnSpeed;
    float ratio[kCarWheels], prevRatio[kCarWheels], contactTimer[kCarWheels];
    CColPoint contacts[kCarWheels];
    uint8_t gear;
};

void BM_Automobile100CarsControlStep(benchmark::State& state)
{
    BenchCarWorld world;
    std::vector<BenchCarSnapshot> saved(world.cars.size());
    for (size_t i = 0; i < world.cars.size(); ++i) {
        const CAutomobile& car = *world.cars[i];
        BenchCarSnapshot& s = saved[i];
        s.matrix = car.m_matrix;
        s.moveSpeed = car.m_moveSpeed;
        s.turnSpeed = car.m_turnSpeed;
        std::memcpy(s.ratio, car.m_wheelRatio, sizeof s.ratio);
        std::memcpy(s.prevRatio, car.m_prevWheelRatio, sizeof s.prevRatio);
        std::memcpy(s.contactTimer, car.m_wheelContactTimer, sizeof s.contactTimer);
        for (int32_t w = 0; w < kCarWheels; ++w)
            s.contacts[w] = car.m_wheelContacts[w];
        s.gear = car.m_currentGear;
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < world.cars.size(); ++i) {
            CAutomobile& car = *world.cars[i];
            const BenchCarSnapshot& s = saved[i];
            car.m_matrix = s.matrix;
            car.m_moveSpeed = s.moveSpeed;
            car.m_turnSpeed = s.turnSpeed;
            std::memcpy(car.m_wheelRatio, s.ratio, sizeof s.ratio);
            std::memcpy(car.m_prevWheelRatio, s.prevRatio, sizeof s.prevRatio);
            std::memcpy(car.m_wheelContactTimer, s.contactTimer, sizeof s.contactTimer);
            for (int32_t w = 0; w < kCarWheels; ++w)
                car.m_wheelContacts[w] = s.contacts[w];
            car.m_currentGear = s.gear;
            car.SetFlag(VEHICLE_FLAG_MOVED_BY_COLLISION, true);
        }
        world.Drive();
        state.ResumeTiming();
        for (CAutomobile* car : world.cars)
            car->ProcessControl();
    }
    state.SetItemsProcessed(state.iterations() * kBenchCars);
}
BENCHMARK(BM_Automobile100CarsControlStep);

void BM_Automobile100CarsWorldFrame(benchmark::State& state)
{
    BenchCarWorld world;
    for (auto _ : state)
        world.Frame();
    state.SetItemsProcessed(state.iterations() * kBenchCars);
    int32_t onWheels = 0;
    for (CAutomobile* car : world.cars)
        onWheels += car->m_wheelsOnGround == kCarWheels;
    state.counters["on_wheels"] = onWheels;
}
BENCHMARK(BM_Automobile100CarsWorldFrame);

}  // namespace
