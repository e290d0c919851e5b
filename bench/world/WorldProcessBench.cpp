// One frame of the world's process over a floor of two triangles: 200 plain physicals
// resting apart on it (none touches another), and 200 loose objects resting in columns of
// two (each lower one between the floor and the one on top). Control steps, the collision
// passes and the penetration passes of the whole moving list.

#include <benchmark/benchmark.h>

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

// The floor and a ball model of radius 0.5, the floor in the world; undone on destruction.
class BenchFloorWorld
{
public:
    BenchFloorWorld()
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
        floorCol.boundingBox.min = CVector(-20, -20, -1);
        floorCol.boundingBox.max = CVector(20, 20, 1);
        floorCol.boundingSphere.center = CVector(0, 0, 0);
        floorCol.boundingSphere.radius = 29.0f;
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
    CVector vertices[4] = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
    CColTriangle triangles[2] = {{0, 2, 1, 1}, {0, 3, 2, 1}};
    CColModel floorCol, ballCol;
    CColSphere sphere;
    CSimpleModelInfo* floorModel = nullptr;
    CSimpleModelInfo* ballModel = nullptr;
    CBuilding floor;
};

CVector BenchGridPosition(int32_t i, int32_t columns, float z)
{
    const float x = -15.0f + 1.5f * static_cast<float>(i % columns);
    const float y = -7.5f + 1.5f * static_cast<float>(i / columns);
    return CVector(x, y, z);
}

void BM_WorldProcess200Physicals(benchmark::State& state)
{
    BenchFloorWorld world;
    std::vector<CPhysical> balls(200);
    for (int32_t i = 0; i < 200; ++i) {
        CPhysical& ball = balls[static_cast<size_t>(i)];
        ball.SetType(ENTITY_TYPE_VEHICLE);
        ball.SetModelIndexNoCreate(kBenchBallModel);
        BenchFloorWorld::MakeBall(ball, BenchGridPosition(i, 20, 1.0f));
        ball.m_flags.status = 3;
        CWorld::Add(&ball);
    }
    for (int32_t frame = 0; frame < 100; ++frame)
        CWorld::Process();

    for (auto _ : state)
        CWorld::Process();
    state.counters["moving"] = static_cast<double>(CWorld::GetMovingEntityList().Count());

    for (CPhysical& ball : balls)
        CWorld::Remove(&ball);
}
BENCHMARK(BM_WorldProcess200Physicals);

void BM_WorldProcess200Objects(benchmark::State& state)
{
    BenchFloorWorld world;
    CObject::InstallCollisionHooks();
    std::vector<CObject*> objects;
    for (int32_t i = 0; i < 200; ++i) {
        CObject* object = new CObject(kBenchBallModel, false);
        BenchFloorWorld::MakeBall(*object, BenchGridPosition(i / 2, 10, i % 2 == 0 ? 0.6f : 1.8f));
        object->m_physicalFlags.affectedByGravity = 1;
        object->SetIsStatic(false);
        CWorld::Add(object);
        objects.push_back(object);
    }
    for (int32_t frame = 0; frame < 300; ++frame)
        CWorld::Process();

    for (auto _ : state)
        CWorld::Process();
    state.counters["moving"] = static_cast<double>(CWorld::GetMovingEntityList().Count());

    for (CObject* object : objects) {
        CWorld::Remove(object);
        delete object;
    }
    CPhysical::ms_collisionHooks = {};
}
BENCHMARK(BM_WorldProcess200Objects);

}  // namespace
