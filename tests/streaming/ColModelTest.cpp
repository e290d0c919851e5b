/*
 * Checks how a collision model manages its arrays and the triangle planes derived from them: who
 * frees what, what a copy takes along, and what clearing or deleting gives back. The helpers build
 * a two-triangle square and set or read its triangle groups; the tests then run copy, clear or
 * plane computation on it and inspect pointers and counts. Planes live in a cache shared by the
 * models, so several tests end by requiring its use count to return to zero. Other tests cover
 * contact assignment, the built-in models, the model pool and the plane arithmetic.
 */
#include "streaming/ColModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/rw/Core.h"
#include "src/core/Pools.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

namespace {

// A model owning a square of two triangles over vertices 0..3, lifted by z.
void MakeSquare(CColModel& model, float z)
{
    model.numTriangles = 2;
    // The pointers are overwritten without freeing what they held, so call this on a model that
    // has no vertices or triangles yet. The arrays come from the engine allocator because the
    // model owns them.
    model.vertices = static_cast<CVector*>(rw::engineMalloc(4 * sizeof(CVector), 0));
    model.vertices[0] = CVector(0, 0, z);
    model.vertices[1] = CVector(1, 0, z);
    model.vertices[2] = CVector(1, 1, z);
    model.vertices[3] = CVector(0, 1, z);
    model.triangles = static_cast<CColTriangle*>(rw::engineMalloc(2 * sizeof(CColTriangle), 0));
    // Both triangles share the diagonal 0-2 and wind the same way, which gives them the normal (0,
    // 0, -1) and so a plane distance of -z. The fourth value is the surface.
    model.triangles[0] = {0, 1, 2, 4};
    model.triangles[1] = {0, 2, 3, 4};
}

class CollisionModels : public ::testing::Test
{
protected:
    // Models made with new come from the collision pool.
    CollisionModels()
    {
        // GoogleTest builds a new fixture for each test, so both calls run again before every test
        // body.
        CPools::Initialise();
        CCollision::Init();
    }
};

TEST_F(CollisionModels, NewModelIsEmptyAndOwnsItsArrays)
{
    CColModel model;
    EXPECT_EQ(model.numSpheres, 0);
    EXPECT_EQ(model.numBoxes, 0);
    EXPECT_EQ(model.numLines, 0);
    EXPECT_EQ(model.numTriangles, 0);
    EXPECT_EQ(model.spheres, nullptr);
    EXPECT_EQ(model.vertices, nullptr);
    EXPECT_EQ(model.trianglePlanes, nullptr);
    EXPECT_EQ(model.colStoreSlot, 0);
    EXPECT_TRUE(model.ownsArrays);
}

TEST_F(CollisionModels, ClearingABorrowingModelFreesNothingButEmptiesIt)
{
    static CColSphere borrowed[2];
    static CVector borrowedVertices[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    static CColTriangle borrowedTriangles[2] = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    CColModel model;
    model.ownsArrays = false;
    model.spheres = borrowed;
    model.numSpheres = 2;
    model.vertices = borrowedVertices;
    model.triangles = borrowedTriangles;
    model.numTriangles = 2;
    // The planes are computed for the model and belong to the cache, not to the borrowed arrays.
    // Clear therefore has to give them back even when ownsArrays is false.
    model.EnsureTrianglePlanes();
    ASSERT_NE(model.trianglePlanes, nullptr);
    model.Clear();  // freeing the static arrays would crash or be caught by the sanitizer
    EXPECT_EQ(model.numSpheres, 0);
    EXPECT_EQ(model.spheres, nullptr);
    EXPECT_EQ(model.triangles, nullptr);
    EXPECT_EQ(model.trianglePlanes, nullptr);
    EXPECT_EQ(CCollision::ms_planeCache.CountUsed(), 0);
}

TEST_F(CollisionModels, CopyTakesTheVolumesAndOnlyTheVerticesTheTrianglesUse)
{
    CColModel src;
    src.boundingSphere = {CVector(1, 2, 3), 4.0f};
    src.numSpheres = 2;
    src.spheres = static_cast<CColSphere*>(rw::engineMalloc(2 * sizeof(CColSphere), 0));
    src.spheres[0].Set(1.0f, CVector(0, 0, 0), 3, 1);
    src.spheres[1].Set(2.0f, CVector(1, 0, 0), 5, 2);
    src.numTriangles = 1;
    // The highest index the triangle uses is 7, so a copy needs 7 + 1 = 8 vertices. Reading one
    // more would run past this allocation.
    src.vertices = static_cast<CVector*>(rw::engineMalloc(8 * sizeof(CVector), 0));  // exactly 0..7
    for (int i = 0; i < 8; ++i)
        src.vertices[i] = CVector(static_cast<float>(i), 0, 0);
    src.triangles = static_cast<CColTriangle*>(rw::engineMalloc(sizeof(CColTriangle), 0));
    // The highest index stands first: a copy that looked at the last corner alone would find 3 and
    // take four vertices, losing vertex 7.
    src.triangles[0] = {7, 0, 3, 9};

    CColModel dst;
    dst.numSpheres = 2;
    dst.spheres = static_cast<CColSphere*>(rw::engineMalloc(2 * sizeof(CColSphere), 0));
    // Source and destination both have two spheres, so the copy must refill the existing array
    // rather than allocate another.
    CColSphere* kept = dst.spheres;
    dst.CopyFrom(src);
    EXPECT_EQ(dst.spheres, kept);
    EXPECT_EQ(dst.spheres[1].radius, 2.0f);
    EXPECT_EQ(dst.spheres[1].surface, 5);
    EXPECT_EQ(dst.spheres[1].piece, 2);
    EXPECT_EQ(dst.boundingSphere.radius, 4.0f);
    ASSERT_EQ(dst.numTriangles, 1);
    EXPECT_EQ(dst.triangles[0].a, 7);
    EXPECT_EQ(dst.vertices[7].x, 7.0f);

    CColModel empty;
    // Planes computed for the old triangles would be stale after the copy, so copying from an
    // empty model must also return their cache link.
    dst.EnsureTrianglePlanes();
    dst.CopyFrom(empty);
    EXPECT_EQ(dst.numTriangles, 0);
    EXPECT_EQ(dst.triangles, nullptr);
    EXPECT_EQ(dst.vertices, nullptr);
    EXPECT_EQ(dst.spheres, nullptr);
    EXPECT_EQ(dst.trianglePlanes, nullptr);
    EXPECT_EQ(CCollision::ms_planeCache.CountUsed(), 0);
}

// Gives the model owned triangle groups (first, last) with boxes around nothing.
void SetGroups(CColModel& model, std::vector<std::pair<uint16_t, uint16_t>> ranges)
{
    // Releasing the earlier array lets a test call this twice on one model. The model must own its
    // groups, and callers pass at least one range.
    rw::engineFree(model.triangleGroups);
    model.numTriangleGroups = static_cast<int16_t>(ranges.size());
    model.triangleGroups =
        static_cast<CColTriangleGroup*>(rw::engineMalloc(ranges.size() * sizeof(CColTriangleGroup), 0));
    for (size_t i = 0; i < ranges.size(); ++i)
        model.triangleGroups[i] = {CVector(0, 0, 0), CVector(1, 1, 1), ranges[i].first, ranges[i].second};
}

std::vector<std::pair<uint16_t, uint16_t>> Groups(const CColModel& model)
{
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (int i = 0; i < model.numTriangleGroups; ++i)
        out.emplace_back(model.triangleGroups[i].first, model.triangleGroups[i].last);
    // A failed expectation is reported in the calling test but does not stop it, so the list is
    // still returned.
    EXPECT_EQ(model.triangleGroups == nullptr, model.numTriangleGroups == 0) << "count and array go together";
    return out;
}

TEST_F(CollisionModels, TriangleGroupsGoWithTheirTriangles)
{
    using Ranges = std::vector<std::pair<uint16_t, uint16_t>>;
    CColModel model;
    MakeSquare(model, 0);
    SetGroups(model, {{0, 1}});
    model.Clear();
    EXPECT_EQ(Groups(model), Ranges{}) << "cleared with the triangles";

    // A copy takes the source's groups with its triangles, never keeps its own.
    struct Case {
        Ranges source;
        // When false, the source has groups but zero triangles, so even the range 0 to 1 points
        // past the end and must be dropped.
        bool sourceHasTriangles;
        Ranges copied;
    } cases[] = {
        {{{0, 0}, {1, 1}}, true, {{0, 0}, {1, 1}}},
        {{{1, 0}}, true, {{1, 0}}},  // an empty run is harmless
        {{}, true, {}},
        {{{0, 2}}, true, {}},        // triangle 2 does not exist: no groups
        {{{5, 9}}, true, {}},
        {{{0, 1}}, false, {}},
    };
    for (const Case& c : cases) {
        CColModel src;
        if (c.sourceHasTriangles)
            MakeSquare(src, 1);
        if (!c.source.empty())
            SetGroups(src, c.source);
        CColModel dst;
        MakeSquare(dst, 2);
        // Three groups is more than any case expects after the copy, so a group left over from the
        // destination would show up in the comparison.
        SetGroups(dst, {{0, 0}, {1, 1}, {0, 1}});
        dst.CopyFrom(src);
        EXPECT_EQ(Groups(dst), c.copied) << c.source.size() << " groups, triangles " << c.sourceHasTriangles;
        // With no groups both pointers are null and would compare equal, so the check for separate
        // arrays applies to non-empty results.
        if (!c.copied.empty()) {
            EXPECT_NE(dst.triangleGroups, src.triangleGroups) << "a copy of its own";
        }
    }
}

TEST_F(CollisionModels, AModelReadWithGroupsBeyondItsTrianglesLosesThem)
{
    CColModel model;
    MakeSquare(model, 0);
    SetGroups(model, {{0, 1}});
    EXPECT_TRUE(model.CheckTriangleGroups("square"));
    EXPECT_EQ(model.numTriangleGroups, 1);
    // The last index is inclusive and the square has triangles 0 and 1, so 1 to 2 is out of range.
    // One bad group discards the good one as well.
    SetGroups(model, {{0, 1}, {1, 2}});
    EXPECT_FALSE(model.CheckTriangleGroups("square"));
    EXPECT_EQ(Groups(model), (std::vector<std::pair<uint16_t, uint16_t>>{}));
}

TEST_F(CollisionModels, CopyIntoABorrowingModelLeavesTheBorrowedArraysAlone)
{
    CBuiltinColModels::Initialise();
    CColModel src;
    src.numSpheres = 1;
    src.spheres = static_cast<CColSphere*>(rw::engineMalloc(sizeof(CColSphere), 0));
    src.spheres[0].Set(9.0f, CVector(0, 0, 0), 1, 0);
    CColModel dst;
    dst.ownsArrays = false;
    // Both models have one sphere, the case in which an owning destination keeps its array.
    // Reusing it here would write radius 9 into the shared wheel model.
    dst.spheres = CBuiltinColModels::wheel.spheres;
    dst.numSpheres = 1;
    dst.CopyFrom(src);
    EXPECT_NE(dst.spheres, CBuiltinColModels::wheel.spheres);
    EXPECT_EQ(CBuiltinColModels::wheel.spheres[0].radius, 0.35f);
    EXPECT_EQ(dst.spheres[0].radius, 9.0f);
    // The destination now holds a freshly allocated array, so it has to become the owner for that
    // array to be freed later.
    EXPECT_TRUE(dst.ownsArrays);
}

TEST_F(CollisionModels, AssigningAContactKeepsTheDestinationsDepth)
{
    CColPoint a{};
    a.point = CVector(1, 2, 3);
    a.surfaceB = 7;
    a.pieceA = 2;
    a.depth = 5.0f;
    CColPoint b{};
    b.depth = 0.5f;
    b = a;
    EXPECT_EQ(b.point, CVector(1, 2, 3));
    EXPECT_EQ(b.surfaceB, 7);
    EXPECT_EQ(b.pieceA, 2);
    EXPECT_EQ(b.depth, 0.5f);
}

TEST_F(CollisionModels, BuiltInBoxesHoldTheirSpheresAndBorrowTheirArrays)
{
    CBuiltinColModels::Initialise();
    // genericBox and weaponBox are left out; genericBox has no spheres and would fail the count
    // check below.
    const CColModel* models[] = {&CBuiltinColModels::ped,    &CBuiltinColModels::pedLying, &CBuiltinColModels::door,
                                 &CBuiltinColModels::bumper, &CBuiltinColModels::panel,    &CBuiltinColModels::bonnet,
                                 &CBuiltinColModels::boot,   &CBuiltinColModels::wheel,    &CBuiltinColModels::bodyPartA,
                                 &CBuiltinColModels::bodyPartB};
    for (const CColModel* model : models) {
        EXPECT_FALSE(model->ownsArrays);
        ASSERT_GT(model->numSpheres, 0);
        for (int i = 0; i < model->numSpheres; ++i) {
            const CColSphere& s = model->spheres[i];
            // Slack for float rounding where a sphere just touches a face of its box.
            const float e = 1e-5f;
            EXPECT_GE(s.center.x - s.radius, model->boundingBox.min.x - e);
            EXPECT_GE(s.center.y - s.radius, model->boundingBox.min.y - e);
            EXPECT_GE(s.center.z - s.radius, model->boundingBox.min.z - e);
            EXPECT_LE(s.center.x + s.radius, model->boundingBox.max.x + e);
            EXPECT_LE(s.center.y + s.radius, model->boundingBox.max.y + e);
            EXPECT_LE(s.center.z + s.radius, model->boundingBox.max.z + e);
        }
    }
    EXPECT_EQ(CBuiltinColModels::pedLying.spheres[3].piece, 6);
    EXPECT_EQ(CBuiltinColModels::wheel.spheres[0].surface, 29);
    EXPECT_EQ(CBuiltinColModels::genericBox.numSpheres, 0);
    EXPECT_EQ(CBuiltinColModels::weaponBox.boundingSphere.radius, 0.25f);
}

TEST_F(CollisionModels, PoolModelsComeFromTheCollisionPoolUntilItIsFull)
{
    CColModelPool* pool = CPools::GetColModelPool();
    const int32_t usedBefore = pool->GetUsedCount();
    std::vector<CColModel*> models;
    // The loop ends when new yields null, so it relies on an allocation that reports a full pool
    // that way instead of throwing.
    for (CColModel* model; (model = new CColModel) != nullptr;)
        models.push_back(model);
    EXPECT_EQ(static_cast<int32_t>(models.size()), kColModelPoolSize - usedBefore);
    EXPECT_TRUE(pool->Contains(models.front()));
    EXPECT_TRUE(models.back()->ownsArrays);
    // Gives one pooled model arrays and planes, so that delete has to release a cache link as well
    // as the pool slot.
    MakeSquare(*models.back(), 0.0f);
    models.back()->EnsureTrianglePlanes();
    for (CColModel* model : models)
        delete model;
    EXPECT_EQ(pool->GetUsedCount(), usedBefore);
    EXPECT_EQ(CCollision::ms_planeCache.CountUsed(), 0);
}

TEST_F(CollisionModels, PlanesFollowTheTriangleWindingAndTheDominantAxis)
{
    CColTrianglePlane plane;
    // The normal is (c - a) x (b - a): here (0, 1, 0) x (1, 0, 0) = (0, 0, -1). The direction code
    // names the dominant axis and its sign: 0 is +x, 4 is +z and 5 is -z.
    plane.Set(CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0));
    EXPECT_EQ(plane.normal, CVector(0, 0, -1));
    EXPECT_EQ(plane.dist, 0.0f);
    EXPECT_EQ(plane.dir, 5);
    plane.Set(CVector(0, 0, 2), CVector(0, 1, 2), CVector(1, 0, 2));
    EXPECT_EQ(plane.normal, CVector(0, 0, 1));
    // The distance is the normal dotted with a corner: (0, 0, 1) with (0, 0, 2) gives 2.
    EXPECT_EQ(plane.dist, 2.0f);
    EXPECT_EQ(plane.dir, 4);
    plane.Set(CVector(3, 0, 0), CVector(3, 0, 1), CVector(3, 1, 0));  // normal +x
    EXPECT_EQ(plane.dir, 0);
    EXPECT_EQ(plane.dist, 3.0f);
    // The cross product is (1, 0, -1) before scaling, a tie between x and z; z is negative, hence
    // 5.
    plane.Set(CVector(0, 0, 0), CVector(1, 0, 1), CVector(0, 1, 0));  // |x| == |z|: z wins
    EXPECT_EQ(plane.dir, 5);
    // The corners lie on one line, so the cross product is zero and cannot be normalised; a fixed
    // unit normal stands in for it.
    plane.Set(CVector(0, 0, 0), CVector(1, 0, 0), CVector(2, 0, 0));  // degenerate: (1, 0, 0)
    EXPECT_EQ(plane.normal, CVector(1, 0, 0));
    EXPECT_EQ(plane.dir, 0);
}

TEST_F(CollisionModels, PlaneCacheKeepsTheFiftyMostRecentlyTestedModels)
{
    std::vector<std::unique_ptr<CColModel>> models;
    // The cache holds 50 models, so the 51st pushes out the least recently used one, models[0].
    for (int i = 0; i < 51; ++i) {
        models.push_back(std::make_unique<CColModel>());
        MakeSquare(*models.back(), static_cast<float>(i));
        models.back()->EnsureTrianglePlanes();
    }
    EXPECT_EQ(models[0]->trianglePlanes, nullptr);
    for (int i = 1; i < 51; ++i)
        EXPECT_NE(models[static_cast<size_t>(i)]->trianglePlanes, nullptr) << i;
    EXPECT_FLOAT_EQ(models[50]->trianglePlanes[1].dist, -50.0f);

    // Models[1] is now the oldest and makes room.
    models[0]->EnsureTrianglePlanes();
    EXPECT_NE(models[0]->trianglePlanes, nullptr);
    EXPECT_EQ(models[1]->trianglePlanes, nullptr);

    // Testing again only moves the model to the front.
    CColTrianglePlane* planes = models[2]->trianglePlanes;
    models[2]->EnsureTrianglePlanes();
    EXPECT_EQ(models[2]->trianglePlanes, planes);
    // Models[2] would have been next to go, but the test above moved it to the front, so models[3]
    // is evicted instead.
    models[1]->EnsureTrianglePlanes();
    EXPECT_NE(models[2]->trianglePlanes, nullptr);
    EXPECT_EQ(models[3]->trianglePlanes, nullptr);

    // A cleared model's link is free again: the next model evicts nobody.
    models[10]->Clear();
    // Clearing models[10] left 49 links in use, so this takes the free one and the other 49 models
    // keep their planes.
    models[3]->EnsureTrianglePlanes();
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(models[static_cast<size_t>(i)]->trianglePlanes != nullptr, i != 10) << i;

    CColModel noTriangles;
    // A model without triangles must not take a link: the cache is full, so taking one would evict
    // another model.
    noTriangles.EnsureTrianglePlanes();
    EXPECT_EQ(noTriangles.trianglePlanes, nullptr);
    EXPECT_EQ(CCollision::ms_planeCache.CountUsed(), 50);
    models.clear();
    EXPECT_EQ(CCollision::ms_planeCache.CountUsed(), 0);
}

}  // namespace
