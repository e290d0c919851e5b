// Line of sight across ten sectors of a built-up street: a box building beside the line
// in every sector (each tested against its bounding box and missed) and ground tiles
// under it (their triangles tested and missed, the line runs above them).

#include <benchmark/benchmark.h>

#include <vector>

#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

namespace {

// Owns the collision models, their arrays and the buildings for as long as a benchmark runs. The
// model infos hold pointers to its members, so a street must stay where it was built and not be
// copied.
class LineOfSightStreet
{
public:
    LineOfSightStreet()
    {
        CPools::Initialise();
        CCollision::Init();
        CModelInfo::Initialise();
        WorldLists_Initialise();

        box.Set(CVector(-4, -4, 0), CVector(4, 4, 20), 4, 0);
        // The box is a member of the street, so the model must not count it as its own.
        blockCol.ownsArrays = false;
        blockCol.numBoxes = 1;
        blockCol.boxes = &box;
        blockCol.boundingBox.min = box.min;
        blockCol.boundingBox.max = box.max;
        blockCol.boundingSphere.center = CVector(0, 0, 10);
        // The farthest corner is about 11.5 from the centre (4, 4 and 10 along the axes), so 12
        // encloses the block.
        blockCol.boundingSphere.radius = 12.0f;
        Model(3000, "bench_block", blockCol);

        // Both vectors are filled before their data() pointers are taken below; adding to them
        // later could leave groundCol pointing at freed memory.
        vertices = {{-25, -25, 0}, {25, -25, 0}, {25, 25, 0}, {-25, 25, 0}};
        triangles = {{0, 1, 2, 1}, {0, 2, 3, 1}};
        groundCol.ownsArrays = false;
        groundCol.numTriangles = 2;
        groundCol.vertices = vertices.data();
        groundCol.triangles = triangles.data();
        groundCol.boundingBox.min = CVector(-25, -25, 0);
        groundCol.boundingBox.max = CVector(25, 25, 0.1f);
        groundCol.boundingSphere.center = CVector(0, 0, 0);
        groundCol.boundingSphere.radius = 36.0f;
        Model(3001, "bench_ground", groundCol);

        // Columns 80..89 of row 80: blocks 15 units off the line, ground under it.
        for (int32_t i = 0; i < 10; ++i) {
            // Centres run from x 25 to 475, so the 50-unit tiles join into one strip from 0 to
            // 500. The blocks span y 6 to 14 and 36 to 44, leaving 11 units clear on either side
            // of a line at y 25.
            const float x = 25.0f + 50.0f * static_cast<float>(i);
            Place(3000, x, 40.0f, 0.0f);
            Place(3000, x, 10.0f, 0.0f);
            Place(3001, x, 25.0f, 0.0f);
        }
    }
    ~LineOfSightStreet()
    {
        // Each building leaves the world before it is deleted, so the sector lists are not left
        // pointing at freed memory.
        for (CEntity* entity : entities) {
            CWorld::Remove(entity);
            delete entity;
        }
        CWorld::ShutDown();
        // The infos let go of the collision models before these are cleared and the model table is
        // set up afresh for the next street.
        for (CSimpleModelInfo* info : infos)
            info->m_colModel = nullptr;
        blockCol.Clear();
        groundCol.Clear();
        CModelInfo::Initialise();
    }

private:
    // Has to run before Place uses the same id. The info only borrows col, which the street keeps.
    void Model(int32_t id, const char* name, CColModel& col)
    {
        CSimpleModelInfo* info = CModelInfo::AddSimpleModel(id);
        info->SetModelName(name);
        info->m_colModel = &col;
        info->m_bOwnsColModel = false;
        infos.push_back(info);
    }
    void Place(int32_t id, float x, float y, float z)
    {
        auto* building = new CBuilding;
        building->SetModelIndexNoCreate(id);
        // The position is set before the building is added, since the world files it by where it
        // stands.
        building->SetPosition(CVector(x, y, z));
        CWorld::Add(building);
        entities.push_back(building);
    }

    CColBox box{};
    CColModel blockCol;
    CColModel groundCol;
    std::vector<CVector> vertices;
    std::vector<CColTriangle> triangles;
    std::vector<CSimpleModelInfo*> infos;
    std::vector<CEntity*> entities;
};

// From (1, 25) to (499, 25): columns 80 to 89, row 80.
void BM_IsLineOfSightClearTenSectors(benchmark::State& state)
{
    LineOfSightStreet street;
    // The ends stay one unit inside the strip, so the line keeps to ten sectors. At height 2 it
    // passes below the block tops at 20, so it misses them sideways, and with nothing in its way
    // it runs its full length.
    const CVector a(1.0f, 25.0f, 2.0f), b(499.0f, 25.0f, 2.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(CWorld::IsLineOfSightClear(a, b, true, true, true, true, true, false, false));
}
BENCHMARK(BM_IsLineOfSightClearTenSectors);

// Uses the same street and line as the clear test, so the two times can be compared; this query
// also takes a contact point and an entity to fill in.
void BM_ProcessLineOfSightTenSectors(benchmark::State& state)
{
    LineOfSightStreet street;
    const CVector a(1.0f, 25.0f, 2.0f), b(499.0f, 25.0f, 2.0f);
    CColPoint point;
    CEntity* hit = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CWorld::ProcessLineOfSight(a, b, point, hit, true, true, true, true, true, false, false, false));
}
BENCHMARK(BM_ProcessLineOfSightTenSectors);

// Down and across: five columns and five rows, ten sectors in all.
void BM_IsLineOfSightClearDiagonal(benchmark::State& state)
{
    LineOfSightStreet street;
    // Height 30 clears the block tops at 20. The street fills only y 0 to 50, which the line
    // leaves near x 52, so the rest of the way is mostly the cost of walking sectors.
    const CVector a(1.0f, 1.0f, 30.0f), b(249.0f, 240.0f, 30.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(CWorld::IsLineOfSightClear(a, b, true, true, true, true, true, false, false));
}
BENCHMARK(BM_IsLineOfSightClearDiagonal);

}  // namespace
