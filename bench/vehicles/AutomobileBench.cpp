// AI-driven cars circling at a steady speed on a floor of two triangles, far enough apart
// never to meet (a square grid 40 units apart): their control and physics steps alone,
// and the world's whole frame (control steps, collision and penetration passes) with
// them. 100 and 500 cars: the vehicle pool holds 512. per_car is the CPU time divided by
// the cars.

#include <benchmark/benchmark.h>

#include <cmath>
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
constexpr float kBenchCarSpacing = 40.0f;

int32_t BenchCarColumns(int32_t cars) { return static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(cars)))); }

// Half the side of a floor that holds the grid with a margin.
float BenchCarFloorHalf(int32_t cars) { return 0.5f * kBenchCarSpacing * static_cast<float>(BenchCarColumns(cars)) + 50.0f; }

// The world, the floor, a handling record and a car model of four wheels; undone on
// destruction.
class BenchCarWorld
{
public:
    explicit BenchCarWorld(int32_t count)
        : floorHalf(BenchCarFloorHalf(count)), floorCol(floorHalf, floorHalf, floorHalf * 1.5f)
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

        // A square grid 40 apart: circles of about 35 across never meet.
        const int32_t columns = BenchCarColumns(count);
        const float start = -0.5f * kBenchCarSpacing * static_cast<float>(columns - 1);
        for (int32_t i = 0; i < count; ++i) {
            CAutomobile* car = new CAutomobile(kBenchCarModel, 1, true);
            car->SetPosition(CVector(start + kBenchCarSpacing * static_cast<float>(i % columns),
                                     start + kBenchCarSpacing * static_cast<float>(i / columns),
                                     car->m_heightAboveRoad));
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
    float floorHalf;
    TestFloorCollision floorCol;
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

void BenchPerCar(benchmark::State& state, size_t cars)
{
    state.counters["per_car"] = benchmark::Counter(static_cast<double>(cars),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_AutomobileControlStep(benchmark::State& state)
{
    BenchCarWorld world(static_cast<int32_t>(state.range(0)));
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
    BenchPerCar(state, world.cars.size());
}
BENCHMARK(BM_AutomobileControlStep)->Arg(100)->Arg(500);

void BM_AutomobileWorldFrame(benchmark::State& state)
{
    BenchCarWorld world(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
        world.Frame();
    BenchPerCar(state, world.cars.size());
    int32_t onWheels = 0;
    for (CAutomobile* car : world.cars)
        onWheels += car->m_wheelsOnGround == kCarWheels;
    state.counters["on_wheels"] = onWheels;
}
BENCHMARK(BM_AutomobileWorldFrame)->Arg(100)->Arg(500);

}  // namespace
