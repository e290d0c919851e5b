#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/core/Matrix.h"
#include "src/core/Pools.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

namespace {

// A model over arrays the test keeps (the model borrows them); its triangle planes come
// and go with the plane cache as in the game.
class ModelLines : public ::testing::Test
{
protected:
    ModelLines()
    {
        CPools::Initialise();
        CCollision::Init();
    }
    ~ModelLines() override { model.Clear(); }

    void Build()
    {
        model.Clear();
        model.ownsArrays = false;
        model.boundingBox.min = CVector(-10, -10, -10);
        model.boundingBox.max = CVector(10, 10, 10);
        model.boundingSphere.center = CVector(0, 0, 0);
        model.boundingSphere.radius = 18.0f;
        model.numSpheres = static_cast<int16_t>(spheres.size());
        model.spheres = spheres.data();
        model.numBoxes = static_cast<int16_t>(boxes.size());
        model.boxes = boxes.data();
        model.numTriangles = static_cast<int16_t>(triangles.size());
        model.vertices = vertices.data();
        model.triangles = triangles.data();
        model.numTriangleGroups = static_cast<int16_t>(groups.size());
        model.triangleGroups = groups.empty() ? nullptr : groups.data();
    }

    // A floor square at height z of surface s: vertices and two triangles.
    void AddFloor(float z, uint8_t surface)
    {
        const uint16_t base = static_cast<uint16_t>(vertices.size());
        vertices.insert(vertices.end(), {CVector(-5, -5, z), CVector(5, -5, z), CVector(5, 5, z), CVector(-5, 5, z)});
        triangles.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), surface});
        triangles.push_back({base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3), surface});
    }

    static CColLine Line(const CVector& a, const CVector& b)
    {
        CColLine line;
        line.Set(a, b);
        return line;
    }

    static CMatrix Placement(float x, float y, float z, float heading)
    {
        CMatrix m;
        m.SetRotateZ(heading);
        m.position = CVector(x, y, z);
        return m;
    }

    std::vector<CColSphere> spheres;
    std::vector<CColBox> boxes;
    std::vector<CVector> vertices;
    std::vector<CColTriangle> triangles;
    std::vector<CColTriangleGroup> groups;
    CColModel model;
};

TEST_F(ModelLines, SurfaceOptionsSkipTheirVolumesInEveryTest)
{
    struct Case
    {
        uint8_t surface;
        bool seeThroughSkips;        // boolean and nearest-hit tests
        bool shootThroughSkips;
        bool verticalSeeThroughSkips;
    };
    const Case cases[] = {
        {7, true, false, true},    {8, true, true, true},     {12, true, true, false}, {16, true, true, false},
        {31, true, true, false},   {0, false, false, false},  {11, false, false, false}, {32, false, false, false},
    };
    CMatrix identity;
    identity.SetIdentity();
    const CColLine across = Line(CVector(-20, 0, 0), CVector(20, 0, 0));
    const CColLine down = Line(CVector(0, 0, 20), CVector(0, 0, -20));
    for (const int32_t kind : {0, 1, 2}) {  // one sphere, one box, a floor of triangles
        for (const Case& c : cases) {
            spheres.clear();
            boxes.clear();
            vertices.clear();
            triangles.clear();
            CColSphere sphere;
            sphere.Set(2.0f, CVector(0, 0, 0), c.surface, 0);
            CColBox box;
            box.Set(CVector(-2, -2, -2), CVector(2, 2, 2), c.surface, 0);
            if (kind == 0)
                spheres.push_back(sphere);
            else if (kind == 1)
                boxes.push_back(box);
            else
                AddFloor(0.0f, c.surface);
            Build();
            // The floor is flat: the horizontal line runs in its plane and never hits it.
            if (kind != 2) {
                EXPECT_TRUE(CCollision::TestLineAgainstColModel(across, identity, model, false, false));
                EXPECT_EQ(CCollision::TestLineAgainstColModel(across, identity, model, true, false),
                          !c.seeThroughSkips)
                    << int(kind) << " " << int(c.surface);
                EXPECT_EQ(CCollision::TestLineAgainstColModel(across, identity, model, false, true),
                          !c.shootThroughSkips)
                    << int(kind) << " " << int(c.surface);
            }
            CColPoint point;
            float best = 1.0f;
            EXPECT_EQ(CCollision::ProcessLineAgainstColModel(down, identity, model, point, best, true, false),
                      !c.seeThroughSkips)
                << int(kind) << " " << int(c.surface);
            best = 1.0f;
            EXPECT_EQ(CCollision::ProcessLineAgainstColModel(down, identity, model, point, best, false, true),
                      !c.shootThroughSkips)
                << int(kind) << " " << int(c.surface);
            best = 1.0f;
            EXPECT_EQ(CCollision::ProcessVerticalLineAgainstColModel(down, identity, model, point, best, true, false,
                                                                     nullptr),
                      !c.verticalSeeThroughSkips)
                << int(kind) << " " << int(c.surface);
        }
    }
}

TEST_F(ModelLines, ContactsComeBackInWorldSpaceAtTheWorldFraction)
{
    CColBox box;
    box.Set(CVector(1, -1, -1), CVector(3, 1, 1), 4, 2);
    boxes.push_back(box);
    Build();
    // Turned a quarter about z and moved: the box's local x runs along world y.
    const CMatrix placed = Placement(100, 50, 10, static_cast<float>(M_PI / 2));
    const CColLine line = Line(CVector(100, 30, 10), CVector(100, 70, 10));
    EXPECT_TRUE(CCollision::TestLineAgainstColModel(line, placed, model, false, false));

    CColPoint point;
    float best = 1.0f;
    ASSERT_TRUE(CCollision::ProcessLineAgainstColModel(line, placed, model, point, best, false, false));
    EXPECT_NEAR(best, 0.525f, 1e-5f);  // enters at world y = 51
    EXPECT_NEAR(point.point.x, 100.0f, 1e-4f);
    EXPECT_NEAR(point.point.y, 51.0f, 1e-4f);
    EXPECT_NEAR(point.point.z, 10.0f, 1e-4f);
    EXPECT_NEAR(point.normal.y, -1.0f, 1e-5f);
    EXPECT_EQ(point.surfaceB, 4);
    EXPECT_EQ(point.pieceB, 2);

    // The same line on the other side misses; a caller's nearer best keeps its contact.
    EXPECT_FALSE(CCollision::TestLineAgainstColModel(Line(CVector(90, 30, 10), CVector(90, 70, 10)), placed, model,
                                                     false, false));
    CColPoint kept;
    kept.surfaceB = 99;
    float nearer = 0.3f;
    EXPECT_FALSE(CCollision::ProcessLineAgainstColModel(line, placed, model, kept, nearer, false, false));
    EXPECT_EQ(kept.surfaceB, 99);
    EXPECT_EQ(nearer, 0.3f);
}

TEST_F(ModelLines, OnlyEntryIntoASphereCountsForTheBooleanTest)
{
    CColSphere sphere;
    sphere.Set(2.0f, CVector(0, 0, 0), 0, 0);
    spheres.push_back(sphere);
    Build();
    CMatrix identity;
    identity.SetIdentity();
    EXPECT_FALSE(CCollision::TestLineAgainstColModel(Line(CVector(0, 0, 0), CVector(8, 0, 0)), identity, model, false,
                                                     false));
    EXPECT_TRUE(CCollision::TestLineAgainstColModel(Line(CVector(-8, 0, 0), CVector(0, 0, 0)), identity, model, false,
                                                    false));
}

TEST_F(ModelLines, VerticalTestKeepsTheTriangleOnlyWhenATriangleIsNearest)
{
    AddFloor(0.0f, 1);
    CColSphere sphere;
    sphere.Set(1.0f, CVector(3, 3, 2), 5, 0);
    spheres.push_back(sphere);
    Build();
    const CMatrix placed = Placement(200, -300, 5, 0.0f);
    CStoredColPoly poly{};

    // Over the sphere: the sphere is nearer than the floor, no polygon.
    CColPoint point;
    float best = 1.0f;
    ASSERT_TRUE(CCollision::ProcessVerticalLineAgainstColModel(Line(CVector(203, -297, 20), CVector(203, -297, -20)),
                                                               placed, model, point, best, false, false, &poly));
    EXPECT_NEAR(point.point.z, 8.0f, 1e-4f);
    EXPECT_EQ(point.surfaceB, 5);
    EXPECT_FALSE(poly.valid);

    // Beside it: the floor, with its triangle in world space.
    best = 1.0f;
    ASSERT_TRUE(CCollision::ProcessVerticalLineAgainstColModel(Line(CVector(198, -302, 20), CVector(198, -302, -20)),
                                                               placed, model, point, best, false, false, &poly));
    EXPECT_NEAR(point.point.z, 5.0f, 1e-4f);
    EXPECT_NEAR(point.normal.z, -1.0f, 1e-5f) << "this winding faces down";
    EXPECT_EQ(point.surfaceB, 1);
    ASSERT_TRUE(poly.valid);
    EXPECT_TRUE(poly.verts[0] == CVector(195, -305, 5));
    // And the kept triangle re-tests from the next frame's position.
    EXPECT_TRUE(CCollision::CheckStoredPolyVertical(CVector(199, -301, 7), point, poly, -20.0f));
    EXPECT_NEAR(point.point.z, 5.0f, 1e-5f);
}

TEST_F(ModelLines, TriangleGroupsLetTheBooleanAndVerticalTestsSkipRuns)
{
    AddFloor(0.0f, 1);
    AddFloor(-4.0f, 2);
    // The upper floor's group box is placed away from it: tests that use groups skip it.
    groups.push_back({CVector(20, 20, 20), CVector(21, 21, 21), 0, 1});
    groups.push_back({CVector(-5, -5, -4.5f), CVector(5, 5, -3.5f), 2, 3});
    Build();
    CMatrix identity;
    identity.SetIdentity();
    const CColLine down = Line(CVector(1, 2, 5), CVector(1, 2, -5));
    CColPoint point;
    float best = 1.0f;
    ASSERT_TRUE(CCollision::ProcessVerticalLineAgainstColModel(down, identity, model, point, best, false, false,
                                                               nullptr));
    EXPECT_EQ(point.surfaceB, 2);
    // The nearest-hit test walks every triangle.
    best = 1.0f;
    ASSERT_TRUE(CCollision::ProcessLineAgainstColModel(down, identity, model, point, best, false, false));
    EXPECT_EQ(point.surfaceB, 1);
    // Only the upper run's group: the boolean test misses everything.
    groups.pop_back();
    Build();
    EXPECT_FALSE(CCollision::TestLineAgainstColModel(down, identity, model, false, false));
}

TEST_F(ModelLines, ALineMissingTheBoundingBoxTestsNothing)
{
    AddFloor(0.0f, 1);
    Build();
    model.boundingBox.min = CVector(50, 50, 50);  // wrong on purpose: the box decides
    model.boundingBox.max = CVector(60, 60, 60);
    CMatrix identity;
    identity.SetIdentity();
    const CColLine down = Line(CVector(1, 2, 5), CVector(1, 2, -5));
    CColPoint point;
    float best = 1.0f;
    EXPECT_FALSE(CCollision::TestLineAgainstColModel(down, identity, model, false, false));
    EXPECT_FALSE(CCollision::ProcessLineAgainstColModel(down, identity, model, point, best, false, false));
    EXPECT_FALSE(
        CCollision::ProcessVerticalLineAgainstColModel(down, identity, model, point, best, false, false, nullptr));
    EXPECT_EQ(model.trianglePlanes, nullptr) << "no planes computed for a model the line misses";
}

}  // namespace

// A model turned and moved answers a line as the unmoved model answers the line moved into
// it, also for lines that pass just inside and just outside its bounding box's corners and
// its corner sphere (the world-space test that spares the matrix's inverse must not turn a
// hit away), and for a matrix with scaled axes (which skips that test).
TEST_F(ModelLines, AMovedModelAnswersAsTheLineMovedIntoIt)
{
    CColBox box;
    box.Set(CVector(-2, -1, -0.5f), CVector(2, 1, 0.5f), 4, 2);
    boxes.push_back(box);
    Build();
    model.boundingBox.min = box.min;
    model.boundingBox.max = box.max;
    CMatrix identity;
    identity.SetIdentity();
    CMatrix scaled = Placement(-20, 7, 3, 1.1f);
    scaled.right = scaled.right * 2.0f;
    const CMatrix placements[] = {Placement(100, 50, 10, 0.7f), Placement(-3, 8, -1, static_cast<float>(M_PI)), scaled};
    // Local lines: each is moved out by the placement.
    struct Case {
        CVector a, b;
        bool hit;
    } cases[] = {
        {CVector(-5, 0, 0), CVector(5, 0, 0), true},                // straight through
        {CVector(1.99f, -5, 0.49f), CVector(1.99f, 5, 0.49f), true},  // just inside a corner edge
        {CVector(2.01f, -5, 0.51f), CVector(2.01f, 5, 0.51f), false}, // just outside it
        {CVector(2.2f, -5, 0.7f), CVector(2.2f, 5, 0.7f), false},     // inside the corner sphere, outside the box
        {CVector(0, 0, 30), CVector(0, 0, 40), false},              // far off
        {CVector(0, 0, 0), CVector(0, 0, 0.1f), true},              // starts inside
    };
    for (const CMatrix& placed : placements)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << "," << c.a.z << " at " << placed.position.x);
            const CColLine local = Line(c.a, c.b);
            const CColLine world = Line(MultiplyMatrixVector(placed, c.a), MultiplyMatrixVector(placed, c.b));
            EXPECT_EQ(CCollision::TestLineAgainstColModel(local, identity, model, false, false), c.hit);
            if (&placed != &placements[2])
                EXPECT_EQ(CCollision::TestLineAgainstColModel(world, placed, model, false, false), c.hit);
        }
    // Scaled: the world line of the moved model, moved back by the inverse, is the local line.
    CMatrix inverse;
    InvertMatrix(scaled, inverse);
    for (const Case& c : cases) {
        const CColLine world = Line(MultiplyMatrixVector(scaled, c.a), MultiplyMatrixVector(scaled, c.b));
        const CColLine back = Line(MultiplyMatrixVector(inverse, world.p0), MultiplyMatrixVector(inverse, world.p1));
        EXPECT_EQ(CCollision::TestLineAgainstColModel(world, scaled, model, false, false),
                  CCollision::TestLineAgainstColModel(back, identity, model, false, false));
    }
}
