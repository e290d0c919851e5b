// One frame of the world's process with 200 balls resting on a floor of two triangles
// (every ball touches the floor, none touches another): control steps, the collision
// passes and the penetration passes of the whole moving list.

#include <benchmark/benchmark.h>

#include <vector>

#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/world/Building.h"
#include "src/world/Physical.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

namespace {

void BM_WorldProcess200Physicals(benchmark::State& state)
{
    CPools::Initialise();
    CModelInfo::Initialise();
    WorldLists_Initialise();
    CWorld::ResetScanCounters();
    CTimer::Initialise();

    CVector vertices[4] = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
    CColTriangle triangles[2] = {{0, 2, 1, 1}, {0, 3, 2, 1}};
    CColModel floorCol;
    floorCol.ownsArrays = false;
    floorCol.vertices = vertices;
    floorCol.triangles = triangles;
    floorCol.numTriangles = 2;
    floorCol.boundingBox.min = CVector(-20, -20, -1);
    floorCol.boundingBox.max = CVector(20, 20, 1);
    floorCol.boundingSphere.center = CVector(0, 0, 0);
    floorCol.boundingSphere.radius = 29.0f;
    CSimpleModelInfo* floorModel = CModelInfo::AddSimpleModel(901);
    floorModel->m_colModel = &floorCol;
    floorModel->m_bOwnsColModel = false;

    CColSphere sphere;
    sphere.Set(0.5f, CVector(0, 0, 0), 0, 0);
    CColModel ballCol;
    ballCol.ownsArrays = false;
    ballCol.spheres = &sphere;
    ballCol.numSpheres = 1;
    ballCol.boundingBox.min = CVector(-0.5f, -0.5f, -0.5f);
    ballCol.boundingBox.max = CVector(0.5f, 0.5f, 0.5f);
    ballCol.boundingSphere.center = CVector(0, 0, 0);
    ballCol.boundingSphere.radius = 0.5f;
    CSimpleModelInfo* ballModel = CModelInfo::AddSimpleModel(902);
    ballModel->m_colModel = &ballCol;
    ballModel->m_bOwnsColModel = false;

    CBuilding floor;
    floor.SetType(ENTITY_TYPE_BUILDING);
    floor.SetModelIndexNoCreate(901);
    CWorld::Add(&floor);
    std::vector<CPhysical> balls(200);
    for (int32_t i = 0; i < 200; ++i) {
        CPhysical& ball = balls[static_cast<size_t>(i)];
        ball.SetType(ENTITY_TYPE_VEHICLE);
        ball.SetModelIndexNoCreate(902);
        const float x = -15.0f + 1.5f * static_cast<float>(i % 20);
        const float y = -7.5f + 1.5f * static_cast<float>(i / 20);
        ball.SetPosition(CVector(x, y, 1.0f));
        ball.m_flags.status = 3;
        ball.m_mass = 10.0f;
        ball.m_turnMass = 10.0f;
        ball.m_elasticity = 0.1f;
        CWorld::Add(&ball);
    }
    for (int32_t frame = 0; frame < 100; ++frame)
        CWorld::Process();

    for (auto _ : state)
        CWorld::Process();
    state.counters["moving"] = static_cast<double>(CWorld::GetMovingEntityList().Count());

    for (CPhysical& ball : balls)
        CWorld::Remove(&ball);
    CWorld::Remove(&floor);
    CWorld::ShutDown();
    floorModel->m_colModel = nullptr;
    ballModel->m_colModel = nullptr;
    floorCol.RemoveTrianglePlanes();
    CModelInfo::Initialise();
}
BENCHMARK(BM_WorldProcess200Physicals);

}  // namespace
