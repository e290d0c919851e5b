// One frame of the world's process over a floor of two triangles, at several sizes: plain
// physicals resting apart on it (none touches another; 100 / 1,000 / 3,000 of them on a
// square grid 3 units apart; the world's entry nodes file no more than about 4,000), and
// loose objects resting in columns of two (each lower one between the floor and the one on
// top; up to 400, the object pool's size, on a square grid of columns). Control steps, the
// collision passes and the penetration passes of the whole moving list. per_body is the
// CPU time of a frame divided by the bodies, per_sector the bodies a sector holds.
//
// BM_WorldProcessObjects/n/d sets the columns d decimetres apart, so that the count and
// the crowding are seen apart: at a fixed spacing more objects cover more sectors, each as
// full as before, and at a fixed count a smaller spacing crowds them into fewer.
//
// Where the time goes: each body tests every entity in the lists of its world sectors
// (50 units a side), so a body's cost grows with the bodies sharing its sectors, up to
// about 280 at 3 units apart. Bodies that touch stay out of the safe position and take
// all five collision passes and both penetration passes of the frame; bodies resting
// apart settle in the first.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/world/Building.h"
#include "src/world/Object.h"
#include "src/world/Physical.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

namespace {

constexpr int32_t kBenchFloorModel = 901;
constexpr int32_t kBenchBallModel = 902;

// The floor (2 * half units a side) and a ball model of radius 0.5, the floor in the
// world; undone on destruction.
class BenchFloorWorld
{
public:
    explicit BenchFloorWorld(float half)
        : vertices{{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}}
    {
        CPools::Initialise();
        CModelInfo::Initialise();
        WorldLists_Initialise();
        CWorld::ResetScanCounters();
        CTimer::Initialise();

        floorCol.ownsArrays = false;
        floorCol.vertices = vertices;
        floorCol.triangles = triangles;
        floorCol.numTriangles = 2;
        floorCol.boundingBox.min = CVector(-half, -half, -1);
        floorCol.boundingBox.max = CVector(half, half, 1);
        floorCol.boundingSphere.center = CVector(0, 0, 0);
        floorCol.boundingSphere.radius = half * 1.45f;
        floorModel = CModelInfo::AddSimpleModel(kBenchFloorModel);
        floorModel->m_colModel = &floorCol;
        floorModel->m_bOwnsColModel = false;

        sphere.Set(0.5f, CVector(0, 0, 0), 0, 0);
        ballCol.ownsArrays = false;
        ballCol.spheres = &sphere;
        ballCol.numSpheres = 1;
        ballCol.boundingBox.min = CVector(-0.5f, -0.5f, -0.5f);
        ballCol.boundingBox.max = CVector(0.5f, 0.5f, 0.5f);
        ballCol.boundingSphere.center = CVector(0, 0, 0);
        ballCol.boundingSphere.radius = 0.5f;
        ballModel = CModelInfo::AddSimpleModel(kBenchBallModel);
        ballModel->m_colModel = &ballCol;
        ballModel->m_bOwnsColModel = false;

        floor.SetType(ENTITY_TYPE_BUILDING);
        floor.SetModelIndexNoCreate(kBenchFloorModel);
        CWorld::Add(&floor);
    }

    ~BenchFloorWorld()
    {
        CWorld::Remove(&floor);
        CWorld::ShutDown();
        floorModel->m_colModel = nullptr;
        ballModel->m_colModel = nullptr;
        floorCol.RemoveTrianglePlanes();
        CModelInfo::Initialise();
    }

    static void MakeBall(CPhysical& ball, const CVector& position)
    {
        ball.SetPosition(position);
        ball.m_mass = 10.0f;
        ball.m_turnMass = 10.0f;
        ball.m_elasticity = 0.1f;
    }

private:
    CVector vertices[4];
    CColTriangle triangles[2] = {{0, 2, 1, 1}, {0, 3, 2, 1}};
    CColModel floorCol, ballCol;
    CColSphere sphere;
    CSimpleModelInfo* floorModel = nullptr;
    CSimpleModelInfo* ballModel = nullptr;
    CBuilding floor;
};

// Place i of a square grid of `count` places, `spacing` apart, centred on the origin.
CVector BenchGridPosition(int32_t i, int32_t count, float spacing, float z)
{
    const int32_t columns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    const float start = -0.5f * spacing * static_cast<float>(columns - 1);
    return CVector(start + spacing * static_cast<float>(i % columns), start + spacing * static_cast<float>(i / columns),
                   z);
}

// Half the side of a floor that holds a grid of count places spacing apart, with a margin.
float BenchFloorHalf(int32_t count, float spacing)
{
    return 0.5f * spacing * std::ceil(std::sqrt(static_cast<float>(count))) + 10.0f;
}

// unlinked: bodies the world could not file in any sector (its 4,000 entry nodes are all
// taken); they meet nothing, not even the floor, and cost next to nothing.
template <class Body>
void BenchPerBody(benchmark::State& state, int32_t bodies, const std::vector<Body*>& list)
{
    int32_t unlinked = 0;
    for (const Body* body : list)
        unlinked += body->m_entryInfoList.IsEmpty();
    state.counters["unlinked"] = static_cast<double>(unlinked);
    state.counters["moving"] = static_cast<double>(CWorld::GetMovingEntityList().Count());
    state.counters["per_body"] = benchmark::Counter(static_cast<double>(bodies),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

constexpr float kBenchPhysicalSpacing = 3.0f;

void BM_WorldProcessPhysicals(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    BenchFloorWorld world(BenchFloorHalf(count, kBenchPhysicalSpacing));
    std::vector<CPhysical> balls(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        CPhysical& ball = balls[static_cast<size_t>(i)];
        ball.SetType(ENTITY_TYPE_VEHICLE);
        ball.SetModelIndexNoCreate(kBenchBallModel);
        BenchFloorWorld::MakeBall(ball, BenchGridPosition(i, count, kBenchPhysicalSpacing, 1.0f));
        ball.m_flags.status = 3;
        CWorld::Add(&ball);
    }
    for (int32_t frame = 0; frame < 100; ++frame)
        CWorld::Process();

    for (auto _ : state)
        CWorld::Process();
    std::vector<CPhysical*> list;
    for (CPhysical& ball : balls)
        list.push_back(&ball);
    BenchPerBody(state, count, list);

    for (CPhysical& ball : balls)
        CWorld::Remove(&ball);
}
// 3,000: the world's 4,000 entry nodes file no more bodies (some take two or more).
BENCHMARK(BM_WorldProcessPhysicals)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_WorldProcessObjects(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    const float spacing = static_cast<float>(state.range(1)) / 10.0f;
    const int32_t columns = count / 2;
    BenchFloorWorld world(BenchFloorHalf(columns, spacing));
    CObject::InstallCollisionHooks();
    std::vector<CObject*> objects;
    for (int32_t i = 0; i < count; ++i) {
        CObject* object = new CObject(kBenchBallModel, false);
        if (!object) {
            state.SkipWithError("the object pool is full");
            break;
        }
        BenchFloorWorld::MakeBall(*object, BenchGridPosition(i / 2, columns, spacing, i % 2 == 0 ? 0.6f : 1.8f));
        object->m_physicalFlags.affectedByGravity = 1;
        object->SetIsStatic(false);
        CWorld::Add(object);
        objects.push_back(object);
    }
    for (int32_t frame = 0; frame < 300 && static_cast<int32_t>(objects.size()) == count; ++frame)
        CWorld::Process();

    for (auto _ : state)
        CWorld::Process();
    BenchPerBody(state, count, objects);
    const float side = 50.0f / spacing;  // columns along a sector's side
    state.counters["per_sector"] = std::min(static_cast<double>(count), 2.0 * static_cast<double>(side * side));

    for (CObject* object : objects) {
        CWorld::Remove(object);
        delete object;
    }
    CPhysical::ms_collisionHooks = {};
}
// Columns 5 apart (200 objects to a sector) up to 400, the object pool's size; then 200
// objects from 10 apart (50 to a sector) to 1.5 (all in one sector).
BENCHMARK(BM_WorldProcessObjects)
    ->ArgNames({"objects", "dm"})
    ->Args({100, 50})
    ->Args({200, 50})
    ->Args({400, 50})
    ->Args({200, 100})
    ->Args({200, 15})
    ->Args({400, 15})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
