#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "src/core/PtrNode.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/world/Physical.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"
#include "streaming/CollisionFile.h"
#include "tests/world/WorldTestSupport.h"
#include "tools/worldgen/WorldgenWriter.h"

namespace {

// The world with three collision models: the sample world's ground tile (100 by 100 at
// z 0, two triangles, written as a version-1 collision record and read back), a wall
// (the fixture's box model, a 2 by 2 by 10 box of surface 4) and a lamp-like sphere.
class WorldQueries : public WorldFixture
{
protected:
    static constexpr int32_t kGroundModel = 901;
    static constexpr int32_t kBallModel = 902;

    WorldQueries()
    {
        CCollision::Init();
        WorldgenColShape ground;
        ground.boxMin = {-50, -50, 0};
        ground.boxMax = {50, 50, 0};
        ground.sphereRadius = 71.0f;
        ground.vertices = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
        ground.triangles = {{0, 2, 1, 1}, {0, 3, 2, 1}};  // facing up
        const std::string chunk = Worldgen_CollisionChunkV1("vx_ground", kGroundModel, ground);
        EXPECT_TRUE(LoadCollisionModelV1(reinterpret_cast<const uint8_t*>(chunk.data()) + kCollisionHeaderSize,
                                         chunk.size() - kCollisionHeaderSize, groundCol));
        groundInfo = CModelInfo::AddSimpleModel(kGroundModel);
        groundInfo->SetModelName("vx_ground");
        groundInfo->m_colModel = &groundCol;
        groundInfo->m_bOwnsColModel = false;

        wallBox.Set(CVector(-1, -1, 0), CVector(1, 1, 10), 4, 0);
        SetBox(CVector(-1, -1, 0), CVector(1, 1, 10));
        col.ownsArrays = false;
        col.numBoxes = 1;
        col.boxes = &wallBox;

        ballSphere.Set(1.0f, CVector(0, 0, 1), 9, 0);
        ballCol.ownsArrays = false;
        ballCol.numSpheres = 1;
        ballCol.spheres = &ballSphere;
        ballCol.boundingBox.min = CVector(-1, -1, 0);
        ballCol.boundingBox.max = CVector(1, 1, 2);
        ballCol.boundingSphere.center = CVector(0, 0, 1);
        ballCol.boundingSphere.radius = 1.0f;
        ballInfo = CModelInfo::AddSimpleModel(kBallModel);
        ballInfo->SetModelName("ball");
        ballInfo->m_colModel = &ballCol;
        ballInfo->m_bOwnsColModel = false;
    }
    ~WorldQueries() override
    {
        for (CEntity* entity : placed) {
            CWorld::Remove(entity);
            delete entity;
        }
        placed.clear();
        CWorld::ms_pIgnoredEntity = nullptr;
        CWorld::ms_objectCreatorKind = nullptr;
        groundInfo->m_colModel = nullptr;
        ballInfo->m_colModel = nullptr;
        col.Clear();
        ballCol.Clear();
        groundCol.Clear();
    }

    CEntity* AddBuilding(int32_t modelId, float x, float y, float z = 0.0f)
    {
        auto* building = new CBuilding;
        building->SetModelIndexNoCreate(modelId);
        building->SetPosition(CVector(x, y, z));
        CWorld::Add(building);
        placed.push_back(building);
        return building;
    }

    // A plain entity of a kind (peds, objects, dummies) with the wall model.
    CEntity* AddEntity(eEntityType type, float x, float y, float z = 0.0f, bool collides = true)
    {
        auto* entity = new CEntity;
        entity->SetType(type);
        entity->SetModelIndexNoCreate(kBoxModel);
        entity->SetPosition(CVector(x, y, z));
        entity->m_flags.usesCollision = collides;
        CWorld::Add(entity);
        placed.push_back(entity);
        return entity;
    }

    // The sample world's ground: 4 by 4 tiles over -200..200.
    void AddSampleGround()
    {
        for (int32_t i = 0; i < 4; ++i)
            for (int32_t j = 0; j < 4; ++j)
                AddBuilding(kGroundModel, -150.0f + 100 * i, -150.0f + 100 * j);
    }

    static bool Clear(const CVector& a, const CVector& b)
    {
        return CWorld::IsLineOfSightClear(a, b, true, true, true, true, true, false, false);
    }

    CColModel groundCol;
    CColModel ballCol;
    CColBox wallBox{};
    CColSphere ballSphere{};
    CSimpleModelInfo* groundInfo = nullptr;
    CSimpleModelInfo* ballInfo = nullptr;
    std::vector<CEntity*> placed;
};

TEST_F(WorldQueries, GroundHeightComesFromTheSampleWorldsCollisionFloor)
{
    AddSampleGround();
    // A deck over part of the town, and a raised tile at (150, 150).
    AddBuilding(kGroundModel, 0, 0, 10.0f);
    struct Case
    {
        float x, y, z;
        float ground2D;    // from 1000 down
        float ground3D;    // from z down
        bool found3D;
        float ceiling;     // from z up
        bool foundCeiling;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {-120, -130, 5, 0, 0, true, 20, false},       // a plain tile
        {20, 30, 5, 10, 0, true, 10, true},           // under the deck: ground, deck above
        {20, 30, 15, 10, 10, true, 20, false},        // on the deck
        {-49.5f, 49.5f, 5, 10, 0, true, 10, true},    // deck edge, sector seen through overlaps
        {199, -199, 5, 0, 0, true, 20, false},        // the town's edge
        {1000, 1000, 5, 20, 0, false, 20, false},     // sea
        {5000, -9000, 5, 20, 0, false, 20, false},    // beyond the map: clamped, nothing there
        {nan, 0, 5, 20, 0, false, 20, false},         // refused
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CWorld::FindGroundZFor2DCoord(c.x, c.y), c.ground2D) << c.x << "," << c.y;
        bool found = !c.found3D;
        EXPECT_FLOAT_EQ(CWorld::FindGroundZFor3DCoord(c.x, c.y, c.z, &found), c.ground3D) << c.x << "," << c.y;
        EXPECT_EQ(found, c.found3D) << c.x << "," << c.y;
        found = !c.foundCeiling;
        EXPECT_FLOAT_EQ(CWorld::FindCeilingZFor3DCoord(c.x, c.y, c.z, &found), c.ceiling) << c.x << "," << c.y;
        EXPECT_EQ(found, c.foundCeiling) << c.x << "," << c.y;
    }
    EXPECT_FLOAT_EQ(CWorld::FindGroundZFor3DCoord(20, 30, 5, nullptr), 0.0f);
}

TEST_F(WorldQueries, VerticalLineNamesTheEntityAndKeepsItsTriangle)
{
    AddSampleGround();
    CEntity* tile = placed[5];  // the tile centred at (-50, -50)
    CColPoint point;
    CEntity* hit = nullptr;
    CStoredColPoly poly{};
    ASSERT_TRUE(CWorld::ProcessVerticalLine(CVector(-60, -40, 50), -50.0f, point, hit, true, false, false, false,
                                            false, false, &poly));
    EXPECT_EQ(hit, tile);
    EXPECT_FLOAT_EQ(point.point.z, 0.0f);
    EXPECT_FLOAT_EQ(point.normal.x, 0.0f);
    EXPECT_FLOAT_EQ(point.normal.y, 0.0f);
    EXPECT_FLOAT_EQ(point.normal.z, 1.0f);  // the ground faces up
    EXPECT_EQ(point.surfaceB, 1);
    ASSERT_TRUE(poly.valid);
    EXPECT_TRUE(poly.verts[0] == CVector(-100, -100, 0));  // world space
    // Buildings not selected: nothing.
    hit = nullptr;
    EXPECT_FALSE(CWorld::ProcessVerticalLine(CVector(-60, -40, 50), -50.0f, point, hit, false, true, true, true, true,
                                             false, nullptr));
    EXPECT_EQ(hit, nullptr);
}

TEST_F(WorldQueries, LineOfSightFindsABlockerInEverySectorASegmentCrosses)
{
    // Segments in every direction and slope, each with one wall standing on it; the
    // walk must reach the wall's sector whatever the direction.
    struct Case
    {
        CVector a, b;
        float t;  // where the wall stands along the segment
    };
    const Case cases[] = {
        {{0, 0, 5}, {120, 70, 5}, 0.8f},          // right and up, three columns
        {{120, 70, 5}, {0, 0, 5}, 0.8f},          // left and down
        {{0, 0, 5}, {120, 70, 5}, 0.5f},
        {{-10, 300, 5}, {480, -20, 5}, 0.6f},     // right and down over ten columns
        {{480, -20, 5}, {-10, 300, 5}, 0.7f},     // left and up
        {{30, -400, 5}, {31, 400, 5}, 0.9f},      // steep
        {{30, 400, 5}, {30, -400, 5}, 0.33f},     // one column, downward
        {{-400, 30, 5}, {400, 30, 5}, 0.77f},     // one row
        {{10, 12, 5}, {40, 40, 5}, 0.5f},         // one sector
        {{-3999, -3999, 5}, {-3700, -3500, 5}, 0.5f},  // the grid's corner
    };
    for (const Case& c : cases) {
        const CVector at = c.a + (c.b - c.a) * c.t;
        CEntity* wall = AddBuilding(kBoxModel, at.x, at.y);
        EXPECT_FALSE(Clear(c.a, c.b)) << at.x << "," << at.y;
        CColPoint point;
        CEntity* hit = nullptr;
        EXPECT_TRUE(CWorld::ProcessLineOfSight(c.a, c.b, point, hit, true, false, false, false, false, false, false,
                                               false))
            << at.x << "," << at.y;
        EXPECT_EQ(hit, wall);
        EXPECT_LT((point.point - at).Magnitude(), 1.5f);
        // Raised above the wall the line is clear.
        EXPECT_TRUE(Clear(c.a + CVector(0, 0, 20), c.b + CVector(0, 0, 20)));
        CWorld::Remove(wall);
        placed.pop_back();
        delete wall;
    }
}

// Which sectors a walk visits shows in the scan codes of entities standing in them (high
// above the segment, so that nothing blocks it).
TEST_F(WorldQueries, TheWalkVisitsExactlyTheSectorsTheSegmentCrosses)
{
    struct Case
    {
        CVector a, b;
        std::vector<std::pair<int32_t, int32_t>> visited;
    };
    const Case cases[] = {
        {{0, 0, 5}, {120, 70, 5}, {{80, 80}, {81, 80}, {81, 81}, {82, 81}}},
        {{120, 70, 5}, {0, 0, 5}, {{80, 80}, {81, 80}, {81, 81}, {82, 81}}},
        {{10, 10, 5}, {20, 20, 5}, {{80, 80}}},
        {{10, 160, 5}, {20, -10, 5}, {{80, 83}, {80, 82}, {80, 81}, {80, 80}, {80, 79}}},
        {{-40, 10, 5}, {110, 20, 5}, {{79, 80}, {80, 80}, {81, 80}, {82, 80}}},
        // Out over the east edge: the sectors it crosses, and sector (0, 0) for what lies
        // past the edge; wholly past it, (0, 0) alone.
        {{3990, 10, 5}, {4080, 60, 5}, {{159, 80}, {0, 0}}},
        {{4010, 10, 5}, {4080, 60, 5}, {{0, 0}}},
        {{4010, 4010, 5}, {4080, 4060, 5}, {{0, 0}}},
        // West of the edge: down to -4050 truncation still gives column 0; beyond, nothing.
        {{-4100, 10, 5}, {-4030, 10, 5}, {{0, 80}}},
        {{-4100, 10, 5}, {-4060, 10, 5}, {}},
        {{-1.0e30f, -1.0e30f, 5}, {-1.0e29f, -1.0e28f, 5}, {}},
    };
    const int32_t columns[] = {0, 1, 79, 80, 81, 82, 83, 158, 159};
    std::vector<std::pair<std::pair<int32_t, int32_t>, CEntity*>> markers;
    for (int32_t x : columns)
        for (int32_t y : {0, 79, 80, 81, 82, 83})
            markers.push_back({{x, y}, AddBuilding(kBoxModel, x * 50.0f - 4000.0f + 25.0f, y * 50.0f - 4000.0f + 25.0f,
                                                   100.0f)});
    for (const Case& c : cases) {
        ASSERT_TRUE(Clear(c.a, c.b));
        for (const auto& [sector, entity] : markers) {
            bool expected = false;
            for (const auto& v : c.visited)
                expected = expected || v == sector;
            EXPECT_EQ(entity->m_scanCode == CWorld::GetCurrentScanCode(), expected)
                << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y << ": sector " << sector.first << ","
                << sector.second;
        }
    }
}

TEST_F(WorldQueries, NearestContactWinsWhicheverSectorIsWalkedFirst)
{
    CEntity* nearWall = AddBuilding(kBoxModel, 60, 0);
    CEntity* farWall = AddBuilding(kBoxModel, 400, 0);
    for (const bool forward : {true, false}) {
        const CVector a = forward ? CVector(0, 0, 5) : CVector(460, 0, 5);
        const CVector b = forward ? CVector(460, 0, 5) : CVector(0, 0, 5);
        CColPoint point;
        CEntity* hit = nullptr;
        ASSERT_TRUE(CWorld::ProcessLineOfSight(a, b, point, hit, true, false, false, false, false, false, false, false));
        EXPECT_EQ(hit, forward ? nearWall : farWall);
        EXPECT_FLOAT_EQ(point.point.x, forward ? 59.0f : 401.0f);
        EXPECT_FLOAT_EQ(point.normal.x, forward ? -1.0f : 1.0f);
    }
}

TEST_F(WorldQueries, KindsIgnoredEntityAndSurfacesChooseWhatBlocks)
{
    CEntity* ped = AddEntity(ENTITY_TYPE_PED, 20, 0);
    const CVector a(0, 0, 5), b(40, 0, 5);
    struct Case
    {
        bool buildings, vehicles, peds, objects, dummies;
        bool clear;
    };
    const Case cases[] = {
        {true, true, true, true, true, false},  {true, true, false, true, true, true},
        {false, false, true, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWorld::IsLineOfSightClear(a, b, c.buildings, c.vehicles, c.peds, c.objects, c.dummies, false, false),
                  c.clear);
    CWorld::ms_pIgnoredEntity = ped;
    EXPECT_TRUE(Clear(a, b));
    CColPoint point;
    CEntity* hit = nullptr;
    EXPECT_FALSE(CWorld::ProcessLineOfSight(a, b, point, hit, true, true, true, true, true, false, false, false));
    CWorld::ms_pIgnoredEntity = nullptr;

    // A see-through wall (surface 7): the option looks through it.
    wallBox.surface = 7;
    EXPECT_TRUE(CWorld::IsLineOfSightClear(a, b, true, true, true, true, true, true, false));
    EXPECT_FALSE(CWorld::ProcessLineOfSight(a, b, point, hit, true, true, true, true, true, true, false, false));
    EXPECT_TRUE(CWorld::ProcessLineOfSight(a, b, point, hit, true, true, true, true, true, false, false, false));
    wallBox.surface = 4;

    // An object that is not of creator kind 1 is skipped under ignore-some-objects.
    CEntity* object = AddEntity(ENTITY_TYPE_OBJECT, 30, 0);
    ped->m_flags.usesCollision = false;
    CWorld::ms_objectCreatorKind = [](const CEntity*) { return 2; };
    EXPECT_FALSE(CWorld::IsLineOfSightClear(a, b, true, true, true, true, true, false, false));
    EXPECT_TRUE(CWorld::IsLineOfSightClear(a, b, true, true, true, true, true, false, true));
    EXPECT_FALSE(CWorld::ProcessLineOfSight(a, b, point, hit, true, true, true, true, true, false, true, false));
    CWorld::ms_objectCreatorKind = nullptr;
    EXPECT_TRUE(CWorld::ProcessLineOfSight(a, b, point, hit, true, true, true, true, true, false, true, false));
    EXPECT_EQ(hit, object);
}

// Lines that leave the grid: the nearest-contact query refuses them; the clear test
// walks only real sectors (clamped to the border; negative indices never index the
// grid) and looks once in sector (0, 0), where entities beyond the far edges live.
TEST_F(WorldQueries, LinesLeavingTheGridStayInsideItsSectors)
{
    CEntity* west = AddBuilding(kBoxModel, -3000, 10);
    CEntity* east = AddBuilding(kBoxModel, 3990, 10);
    CEntity* beyond = AddBuilding(kBoxModel, 4100, 10);  // folded into sector (0, 0)
    ASSERT_EQ(CountIn(0, 0, SECTOR_BUILDINGS, beyond), 1);
    (void)west;
    (void)east;
    struct Case
    {
        CVector a, b;
        bool clear;
    };
    const Case cases[] = {
        {{-5000, 10, 5}, {0, 10, 5}, false},          // from far left of the grid into it
        {{0, 10, 5}, {-9000, 10, 5}, false},          // and back out
        {{-6000, -6000, 5}, {-4500, -4600, 5}, true}, // wholly below the grid
        {{-9000, 10, 5}, {-8000, 10, 5}, true},
        {{3900, 10, 5}, {4050, 10, 5}, false},        // reaches the east wall
        {{4050, 10, 5}, {4200, 10, 5}, false},        // beyond the grid, through the folded building
        {{4050, 100, 5}, {4200, 100, 5}, true},
        {{3900, -1.0e9f, 5}, {3900, 1.0e9f, 5}, true},
        {{-1.0e30f, 10, 5}, {1.0e30f, 10, 5}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Clear(c.a, c.b), c.clear) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;

    CColPoint point;
    CEntity* hit = reinterpret_cast<CEntity*>(&point);
    EXPECT_FALSE(CWorld::ProcessLineOfSight(CVector(0, 0, 0), CVector(4100, 0, 0), point, hit, true, true, true, true,
                                            true, false, false, false));
    EXPECT_EQ(hit, nullptr);
    // Not finite: refused, and never clear.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(Clear(CVector(0, 0, 0), CVector(inf, 0, 0)));
    EXPECT_FALSE(CWorld::ProcessLineOfSight(CVector(0, 0, 0), CVector(0, std::nanf(""), 0), point, hit, true, true,
                                            true, true, true, false, false, false));
}

TEST_F(WorldQueries, RangeQueriesCountEachEntityOnceUpToTheMaximum)
{
    // Five peds round the origin, one spanning a sector border, a building and a dummy.
    for (int32_t i = 0; i < 5; ++i)
        AddEntity(ENTITY_TYPE_PED, -2.0f + i, 0.0f, 0.0f, false);
    CEntity* border = AddEntity(ENTITY_TYPE_PED, 49.5f, 3.0f, 0.0f, false);
    AddBuilding(kBoxModel, 0, 8);
    AddEntity(ENTITY_TYPE_DUMMY, 0, -6, 3.0f, false);
    struct Case
    {
        CVector centre;
        float radius;
        bool ignoreHeight;
        int16_t maxCount;
        bool withArray;
        bool buildings, peds, dummies;
        int16_t count;
    };
    const Case cases[] = {
        {{0, 0, 0}, 10, false, 20, true, true, true, true, 7},
        {{0, 0, 0}, 10, false, 2, true, true, true, true, 2},       // five in range, two asked for
        {{0, 0, 0}, 10, false, 3, false, true, true, true, 3},      // counting only
        {{0, 0, 0}, 10, false, 20, true, false, true, false, 5},
        {{0, 0, 0}, 2, false, 20, true, false, true, false, 3},     // exactly at 2: not counted
        {{0, 0, 0}, 6.5f, false, 20, true, true, true, true, 5},    // the dummy is 6.7 away in 3D...
        {{0, 0, 0}, 7, false, 20, true, true, true, true, 6},
        {{0, -6, 0}, 1, false, 20, true, false, false, true, 0},    // ...3 above the centre
        {{0, -6, 0}, 1, true, 20, true, false, false, true, 1},     // unless height is ignored
        {{49, 3, 0}, 1, false, 20, true, false, true, false, 1},    // the border ped, once
        {{3990, 0, 0}, 100, false, 20, true, true, true, true, 0},  // clamped to column 159
        {{0, 0, 0}, -1, false, 20, true, true, true, true, 0},
    };
    for (const Case& c : cases) {
        std::vector<CEntity*> results(static_cast<size_t>(c.maxCount) + 1, nullptr);
        int16_t count = -1;
        CWorld::FindObjectsInRange(c.centre, c.radius, c.ignoreHeight, &count, c.maxCount,
                                   c.withArray ? results.data() : nullptr, c.buildings, false, c.peds, false, c.dummies);
        EXPECT_EQ(count, c.count) << c.centre.x << " r " << c.radius;
        if (c.withArray) {
            for (int16_t i = 0; i < count; ++i)
                EXPECT_NE(results[i], nullptr);
            EXPECT_EQ(results[count], nullptr) << "nothing written past the count";
        }
    }
    std::vector<CEntity*> one(1);
    int16_t count = 0;
    CWorld::FindObjectsInRange(CVector(49, 3, 0), 1, false, &count, 1, one.data(), false, false, true, false, false);
    EXPECT_EQ(one[0], border);
}

TEST_F(WorldQueries, TouchingAddsTheBoundingRadiusAndTheSphereTestUsesCollision)
{
    // The wall's bounding sphere: centre (0, 0, 5) above its position, radius about 5.2.
    CEntity* wall = AddBuilding(kBoxModel, 100, 100);
    CEntity* ball = AddBuilding(kBallModel, 110, 100);
    struct Case
    {
        CVector centre;
        float radius;
        int16_t touching;
    };
    const Case cases[] = {
        {{100, 107, 0}, 1.0f, 0},   // 7 from the wall's position, reach 6.2
        {{100, 106, 0}, 1.5f, 1},
        {{105, 100, 0}, 4.5f, 2},   // reaches both bounding spheres
    };
    for (const Case& c : cases) {
        int16_t count = -1;
        CWorld::FindTouchingObjects(c.centre, c.radius, false, &count, 10, nullptr, true, false, false, false, false);
        EXPECT_EQ(count, c.touching) << c.centre.x << "," << c.centre.y;
    }

    // A hit leaves its contact: the nearest point of the entity and the normal from it
    // towards the sphere's centre.
    struct SphereCase
    {
        CVector centre;
        float radius;
        CEntity* ignore;
        CEntity* hit;
        CVector contact, normal;
    };
    const SphereCase sphereCases[] = {
        {{101.8f, 100, 5}, 1.0f, nullptr, wall, {101, 100, 5}, {1, 0, 0}},  // touches the wall's side
        {{100, 99.5f, 10.3f}, 0.5f, nullptr, wall, {100, 99.5f, 10}, {0, 0, 1}},  // just over its top
        {{103.5f, 100, 5}, 1.0f, nullptr, nullptr, {}, {}},  // inside its bounding sphere only
        {{100, 100, 5}, 0.5f, wall, nullptr, {}, {}},        // inside it, but ignored
        {{110, 100, 2.5f}, 0.6f, nullptr, ball, {110, 100, 2}, {0, 0, 1}},
        {{110, 100, 3.5f}, 0.6f, nullptr, nullptr, {}, {}},
    };
    for (const SphereCase& c : sphereCases) {
        EXPECT_EQ(CWorld::TestSphereAgainstWorld(c.centre, c.radius, c.ignore, true, false, false, false, false, false),
                  c.hit)
            << c.centre.x << "," << c.centre.z;
        if (!c.hit)
            continue;
        const CColPoint& got = CWorld::ms_lastSphereContact;
        EXPECT_NEAR((got.point - c.contact).Magnitude(), 0.0f, 1e-4f) << c.centre.x << "," << c.centre.z;
        EXPECT_NEAR((got.normal - c.normal).Magnitude(), 0.0f, 1e-4f) << c.centre.x << "," << c.centre.z;
    }
    wall->m_flags.usesCollision = false;
    EXPECT_EQ(CWorld::TestSphereAgainstWorld(CVector(101.8f, 100, 5), 1.0f, nullptr, true, false, false, false, false, false),
              nullptr);
}

// A body 2 wide and 4 long with its collision only up to 0.2 (a floor pan under an open
// top), its box up to 1: a sphere over the floor pan within the body's half width (plus
// its radius) of the body's middle counts for a car, not for a boat or a ped of that shape.
TEST_F(WorldQueries, TheSphereTestCountsACarWithinItsHalfWidthOfItsMiddle)
{
    CColModel hullCol;
    CColBox pan{};
    pan.Set(CVector(-1, -2, 0), CVector(1, 2, 0.2f), 4, 0);
    hullCol.ownsArrays = false;
    hullCol.numBoxes = 1;
    hullCol.boxes = &pan;
    hullCol.boundingBox.min = CVector(-1, -2, 0);
    hullCol.boundingBox.max = CVector(1, 2, 1);
    hullCol.boundingSphere.center = CVector(0, 0, 0.5f);
    hullCol.boundingSphere.radius = 2.3f;
    constexpr int32_t kHullModel = 903;
    CSimpleModelInfo* hullInfo = CModelInfo::AddSimpleModel(kHullModel);
    hullInfo->SetModelName("hull");
    hullInfo->m_colModel = &hullCol;
    hullInfo->m_bOwnsColModel = false;
    const auto add = [&](CEntity* entity, eEntityType type, float x) {
        entity->SetType(type);
        entity->SetModelIndexNoCreate(kHullModel);
        entity->SetPosition(CVector(x, 100, 0));
        entity->m_flags.usesCollision = true;
        CWorld::Add(entity);
        placed.push_back(entity);
        return entity;
    };
    static CEntity* boat;
    CEntity* car = add(new CPhysical, ENTITY_TYPE_VEHICLE, 100);
    boat = add(new CPhysical, ENTITY_TYPE_VEHICLE, 120);
    add(new CEntity, ENTITY_TYPE_PED, 140);
    CPhysical::ms_vehicleType = [](const CPhysical* vehicle) { return vehicle == boat ? 1 : 0; };

    struct Case
    {
        CVector centre;
        float radius;
        CEntity* hit;
    };
    const Case cases[] = {
        {{100, 100, 1.8f}, 0.5f, car},       // 1.3 from the middle, within 1 + 0.5; 1.6 over the pan
        {{100, 100, 2.2f}, 0.5f, nullptr},   // 1.7 from the middle
        {{101.5f, 100, 0.5f}, 0.1f, nullptr},  // beside the body, 1.5 out
        {{100, 100, 0.25f}, 0.1f, car},      // touches the pan's top
        {{120, 100, 1.8f}, 0.5f, nullptr},   // the boat: its collision only
        {{140, 100, 1.8f}, 0.5f, nullptr},   // the ped: its collision only
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWorld::TestSphereAgainstWorld(c.centre, c.radius, nullptr, false, true, true, false, false, false),
                  c.hit)
            << c.centre.x << "," << c.centre.z;
    // Counted without a contact, the car leaves its box's point nearest the centre and the
    // normal from its middle towards the centre.
    EXPECT_EQ(CWorld::TestSphereAgainstWorld(CVector(100.6f, 100, 1.8f), 0.5f, nullptr, false, true, false, false,
                                             false, false),
              car);
    EXPECT_NEAR((CWorld::ms_lastSphereContact.point - CVector(100.6f, 100, 1)).Magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR((CWorld::ms_lastSphereContact.normal - CVector(0.6f, 0, 1.3f) * (1.0f / std::sqrt(0.36f + 1.69f)))
                    .Magnitude(),
                0.0f, 1e-4f);
    CPhysical::ms_vehicleType = nullptr;
    for (CEntity* entity : placed) {
        CWorld::Remove(entity);
        delete entity;
    }
    placed.clear();
    hullInfo->m_colModel = nullptr;
    hullCol.Clear();
}

TEST_F(WorldQueries, WalkableGroundNeedsAClearLineAndFloorUnderEveryStep)
{
    AddSampleGround();
    AddBuilding(kGroundModel, 100, 300, -0.6f);  // a step down beside the tile at (-50..50, 250..350)...
    AddBuilding(kGroundModel, 0, 300, 0.0f);     // ...which the sample world does not have
    AddBuilding(kBoxModel, 30, -100);            // a wall
    struct Case
    {
        CVector from, to;
        int32_t minSteps;
        float maxHeightDiff;
        bool walkable;
    };
    const Case cases[] = {
        {{10, 5, 1}, {20, 5, 1}, 0, 2.0f, true},          // flat, steps 1 to 9
        {{10, 5, 1}, {10, 5, 1}, 0, 2.0f, true},          // no steps at all
        {{10, 5, 1}, {10.5f, 5, 1}, 5, 2.0f, true},       // at least five steps
        {{10, 5, 1}, {20, 5, 4}, 0, 2.0f, false},         // too steep between the ends
        {{20, -100, 1}, {40, -100, 1}, 0, 2.0f, false},   // the wall blocks the line
        {{-9.5f, 5, 1}, {9.5f, 5, 1}, 0, 2.0f, true},     // across two level tiles
        {{40.5f, 300, 1}, {60.5f, 300, 0.4f}, 0, 2.0f, false},  // across a step down of 0.6
        {{190, 0, 1}, {210, 0, 1}, 0, 2.0f, false},       // off the town's edge into the sea
        {{1000, 1000, 1}, {1010, 1000, 1}, 0, 2.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWorld::IsGroundWalkableBetween(c.from, c.to, c.minSteps, c.maxHeightDiff), c.walkable)
            << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
}

TEST_F(WorldQueries, StreetFurnitureStandsOnTheBuildingsUnderIt)
{
    AddSampleGround();
    AddBuilding(kGroundModel, 250, 50, 3.0f);  // a raised tile east of the town: x 200..300
    struct Furniture
    {
        int32_t id;
        const char* name;
        CColBox box;
        CColModel col;
        CSimpleModelInfo* info;
    };
    Furniture furniture[4] = {{903, "parkingmeter", {}, {}, nullptr},
                              {904, "lamppost1", {}, {}, nullptr},
                              {905, "bouy", {}, {}, nullptr},
                              {906, "not_furniture", {}, {}, nullptr}};
    for (Furniture& f : furniture) {
        // The lamp's post stands 4 units along its local x from its origin.
        const float postX = f.id == 904 ? 4.0f : 0.0f;
        f.box.Set(CVector(postX - 0.2f, -0.2f, -0.5f), CVector(postX + 0.2f, 0.2f, 1.5f), 0, 0);
        f.col.ownsArrays = false;
        f.col.numBoxes = 1;
        f.col.boxes = &f.box;
        f.col.boundingBox.min = f.box.min;
        f.col.boundingBox.max = f.box.max;
        f.col.boundingSphere.center = CVector(postX, 0, 0.5f);
        f.col.boundingSphere.radius = 1.5f;
        f.info = CModelInfo::AddSimpleModel(f.id);
        f.info->SetModelName(f.name);
        f.info->m_colModel = &f.col;
        f.info->m_bOwnsColModel = false;
        CSpecialModels::MatchName(f.name, static_cast<int16_t>(f.id));
    }
    auto addDummy = [&](int32_t id, float x, float y, float z) {
        auto* dummy = new CDummy;
        dummy->SetModelIndexNoCreate(id);
        dummy->SetPosition(CVector(x, y, z));
        CWorld::Add(dummy);
        placed.push_back(dummy);
        return dummy;
    };
    CEntity* meter = addDummy(903, 10, 10, 50);
    CEntity* lamp = addDummy(904, 197, 50, 20);    // its post is over the raised tile
    CEntity* meterAtSea = addDummy(903, 1000, 1000, 50);
    CEntity* buoy = addDummy(905, 20, 20, 0);
    CEntity* other = addDummy(906, 30, 30, 7);

    CWorld::PlaceStreetFurnitureOnGround();
    EXPECT_FLOAT_EQ(meter->GetPosition().z, 0.5f);
    EXPECT_FLOAT_EQ(lamp->GetPosition().z, 3.5f);
    EXPECT_FLOAT_EQ(meterAtSea->GetPosition().z, 0.5f);  // nothing below: as if on 0
    EXPECT_FLOAT_EQ(buoy->GetPosition().z, 6.0f - 0.3f * 2.0f);
    EXPECT_FLOAT_EQ(other->GetPosition().z, 7.0f);

    for (CEntity* entity : placed) {
        CWorld::Remove(entity);
        delete entity;
    }
    placed.clear();
    for (Furniture& f : furniture)
        f.info->m_colModel = nullptr;
    CSpecialModels::Reset();
}

TEST_F(WorldQueries, TheCollisionDrawingHookDrawsNothing)
{
    CMatrix matrix;
    matrix.SetIdentity();
    CCollision::DrawColModel(matrix, groundCol);
    EXPECT_EQ(groundCol.numTriangles, 2);
}

}  // namespace
