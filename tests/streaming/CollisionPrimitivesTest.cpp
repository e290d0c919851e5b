/*
 * Pins down the results of the collision primitives with small tables of hand-computed cases:
 * segments against boxes, spheres and triangles, spheres against boxes and triangles, a kept
 * polygon retested by a vertical, and distance and ray helpers. A Process call takes a contact and
 * a running best by reference, accepts a hit only when it beats that best, and then writes the
 * contact. The tests therefore hand in a fresh best wherever an earlier result must not interfere,
 * and pass a contact filled with marker values where they need to see that nothing was written.
 * Expected contacts name the line or sphere as side A and the box, sphere or triangle it meets as
 * side B.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/core/Matrix.h"
#include "src/core/Pools.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

namespace {

CColLine Line(const CVector& a, const CVector& b)
{
    CColLine line;
    line.Set(a, b);
    return line;
}

// The default surface 3 and piece 5 differ from each other and from the 2 and 6 of Sphere, so a
// contact that swaps its two sides, or surface with piece, fails the comparison.
CColBox Box(const CVector& min, const CVector& max, uint8_t surface = 3, uint8_t piece = 5)
{
    CColBox box;
    box.Set(min, max, surface, piece);
    return box;
}

CColSphere Sphere(const CVector& centre, float radius, uint8_t surface = 2, uint8_t piece = 6)
{
    CColSphere sphere;
    sphere.Set(radius, centre, surface, piece);
    return sphere;
}

// Fills the contact with values that no expected contact holds. A surface that still reads 77
// after a call proves the contact was left alone, and a depth of -9 that survives a hit proves
// that the call does not write depth.
CColPoint Untouched()
{
    CColPoint p;
    p.point = CVector(99.0f, 99.0f, 99.0f);
    p.normal = CVector(9.0f, 9.0f, 9.0f);
    p.surfaceA = p.pieceA = p.surfaceB = p.pieceB = 77;
    p.depth = -9.0f;
    return p;
}

// Compares each component with an absolute tolerance of 1e-5. The label is printed on failure,
// because a line number alone would not say which row of a table was running.
void ExpectNear(const CVector& got, const CVector& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Its faces lie at -1 and 1 on each axis, so the fractions in the tables can be worked out by
// hand.
const CColBox kUnitBox = Box(CVector(-1, -1, -1), CVector(1, 1, 1));

// The fraction is how far along a to b the segment enters the box. "through x" runs 4 units and
// meets x = -1 after 1, giving 0.25; "up y" runs 10 and meets y = -1 after 4, giving 0.4. The two
// calls differ on a segment wholly inside: the boolean test reports it, but there is no entry
// point and so no contact.
TEST(CollisionLineBox, BooleanAndContactAgreeOnTouchingParallelInsideAndCrossingSegments)
{
    struct Case
    {
        const char* name;
        CVector a, b;
        bool test;        // TestLineBox
        bool contact;     // ProcessLineBox with best 1
        // Compared only when a contact is expected; the rows without one carry 0 and the origin as
        // fillers.
        float fraction;
        CVector point, normal;
    };
    const CVector o(0, 0, 0);
    const Case cases[] = {
        {"through x", {-2, 0, 0}, {2, 0, 0}, true, true, 0.25f, {-1, 0, 0}, {-1, 0, 0}},
        {"through -x", {2, 0, 0}, {-2, 0, 0}, true, true, 0.25f, {1, 0, 0}, {1, 0, 0}},
        {"down z", {0, 0, 3}, {0, 0, -3}, true, true, 1.0f / 3.0f, {0, 0, 1}, {0, 0, 1}},
        {"up y", {0.5f, -5, 0}, {0.5f, 5, 0}, true, true, 0.4f, {0.5f, -1, 0}, {0, -1, 0}},
        {"touches a face from outside", {-2, 0, 0}, {-1, 0, 0}, false, false, 0, o, o},
        {"wholly inside", {-0.5f, 0, 0}, {0.5f, 0, 0}, true, false, 0, o, o},
        {"ends inside", {-2, 0, 0}, {0, 0, 0}, true, true, 0.5f, {-1, 0, 0}, {-1, 0, 0}},
        {"parallel outside", {-2, 2, 0}, {2, 2, 0}, false, false, 0, o, o},
        {"along a face plane", {-2, 1, 0}, {2, 1, 0}, false, false, 0, o, o},
        {"through an edge", {-2, 1, 1}, {2, 1, 1}, false, false, 0, o, o},
        {"short of the box", {-3, 0, 0}, {-1.5f, 0, 0}, false, false, 0, o, o},
        {"zero length outside", {3, 0, 0}, {3, 0, 0}, false, false, 0, o, o},
        // Far from the box's middle but inside it, and a long line crossing it: both within
        // the sphere about its corners, which a line must come into to meet the box.
        {"near a corner", {-2, 0.99f, 0.99f}, {2, 0.99f, 0.99f}, true, true, 0.25f, {-1, 0.99f, 0.99f}, {-1, 0, 0}},
        {"long line", {-1000, 0.5f, 0.5f}, {1000, 0.5f, 0.5f}, true, true, 0.4995f, {-1, 0.5f, 0.5f}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        const CColLine line = Line(c.a, c.b);
        EXPECT_EQ(CCollision::TestLineBox(line, kUnitBox), c.test) << c.name;
        CColPoint point = Untouched();
        // Starts at 1, the far end of the segment, and must be set again for each case because a
        // hit lowers it to its own fraction.
        float best = 1.0f;
        EXPECT_EQ(CCollision::ProcessLineBox(line, kUnitBox, point, best), c.contact) << c.name;
        if (!c.contact) {
            // Compared exactly, since a miss must not write to best at all.
            EXPECT_EQ(best, 1.0f) << c.name;
            EXPECT_EQ(point.surfaceB, 77) << c.name;
            continue;
        }
        EXPECT_NEAR(best, c.fraction, 1e-6f) << c.name;
        ExpectNear(point.point, c.point, c.name);
        ExpectNear(point.normal, c.normal, c.name);
        // A line has no surface or piece of its own, so side A is reported as 0, while side B
        // carries the values given to the box.
        EXPECT_EQ(point.surfaceA, 0);
        EXPECT_EQ(point.pieceA, 0);
        EXPECT_EQ(point.surfaceB, 3);
        EXPECT_EQ(point.pieceB, 5);
        EXPECT_EQ(point.depth, -9.0f) << "line contacts leave depth alone";
        // A nearer best already found keeps the contact untouched.
        CColPoint again = Untouched();
        // Seeding best with the expected fraction itself is the tightest check: with 0.25 already
        // found, a crossing at 0.25 is refused, so a tie keeps the earlier contact.
        float nearer = c.fraction;
        EXPECT_FALSE(CCollision::ProcessLineBox(line, kUnitBox, again, nearer)) << c.name;
        EXPECT_EQ(again.surfaceB, 77);
    }
}

// With a radius of 1 about the origin, "through" enters at x = -1 after 3 of its 8 units, giving
// 0.375. A line at y = 1 touches at a single point halfway along and still counts. A segment that
// starts inside only leaves the sphere, so it gives no contact.
TEST(CollisionLineSphere, OnlyWhereTheSegmentEntersCounts)
{
    struct Case
    {
        const char* name;
        CVector a, b;
        bool hit;
        float fraction;
    };
    const Case cases[] = {
        {"through", {-4, 0, 0}, {4, 0, 0}, true, 0.375f},
        {"grazing", {-4, 1, 0}, {4, 1, 0}, true, 0.5f},
        {"starts inside", {0, 0, 0}, {4, 0, 0}, false, 0},
        {"misses", {-4, 1.5f, 0}, {4, 1.5f, 0}, false, 0},
        {"stops short", {-4, 0, 0}, {-2, 0, 0}, false, 0},
        {"points away", {2, 0, 0}, {4, 0, 0}, false, 0},
        {"zero length", {-4, 0, 0}, {-4, 0, 0}, false, 0},
    };
    const CColSphere sphere = Sphere(CVector(0, 0, 0), 1.0f);
    for (const Case& c : cases) {
        CColPoint point = Untouched();
        float best = 1.0f;
        EXPECT_EQ(CCollision::ProcessLineSphere(Line(c.a, c.b), sphere, point, best), c.hit) << c.name;
        if (!c.hit)
            continue;
        EXPECT_NEAR(best, c.fraction, 1e-5f) << c.name;
        EXPECT_NEAR(point.normal.Magnitude(), 1.0f, 1e-5f) << c.name;
        // The contact point must lie on the surface, one radius from the centre, whichever way the
        // segment came in.
        EXPECT_NEAR((point.point - sphere.center).Magnitude(), 1.0f, 1e-4f) << c.name;
        EXPECT_EQ(point.surfaceB, 2);
        EXPECT_EQ(point.pieceB, 6);
    }
}

// a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0): normal (0, 0, -1), dir 5.
struct TriangleFixture
{
    // Vertices 3 and 4 continue the x axis from vertex 0, so a triangle made of 0, 3 and 4 has no
    // area.
    std::vector<CVector> vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {5, 0, 0}};
    // Three vertex indices followed by the surface, which contacts report as surfaceB.
    CColTriangle triangle{0, 1, 2, 9};
    CColTriangle degenerate{0, 3, 4, 9};  // three points on the x axis
    CColTriangle repeated{0, 0, 1, 9};
    CColTrianglePlane plane{}, degeneratePlane{}, repeatedPlane{};

    // Each plane is built from the same vertices, in the same order, as the indices of its
    // triangle. The collision calls take the triangle and the plane as separate arguments, so a
    // change to one has to be made to the other.
    TriangleFixture()
    {
        plane.Set(vertices[0], vertices[1], vertices[2]);
        degeneratePlane.Set(vertices[0], vertices[3], vertices[4]);
        repeatedPlane.Set(vertices[0], vertices[0], vertices[1]);
    }
};

TEST(CollisionLineTriangle, EdgesAndVerticesAreInsideAndParallelOrDegenerateNeverHit)
{
    TriangleFixture t;
    EXPECT_EQ(t.plane.dir, 5);
    struct Case
    {
        const char* name;
        CVector a, b;
        bool hit;
        bool contact;  // at fraction 1 the contact test needs a best above 1
    };
    // The long edge joins b and c, where x + y = 1: (0.5, 0.5) lies on it and is a hit, while
    // (0.6, 0.6) sums to 1.2 and is outside. Segments may cross from either side, but one that
    // runs parallel never hits, even when it lies in the plane itself.
    const Case cases[] = {
        {"inside", {0.2f, 0.2f, 1}, {0.2f, 0.2f, -1}, true, true},
        {"inside, upward", {0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}, true, true},
        {"on the long edge", {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, true, true},
        {"on an axis edge", {0.5f, 0, 1}, {0.5f, 0, -1}, true, true},
        {"at a vertex", {0, 1, 1}, {0, 1, -1}, true, true},
        {"outside", {0.6f, 0.6f, 1}, {0.6f, 0.6f, -1}, false, false},
        {"outside, negative side", {-0.1f, 0.5f, 1}, {-0.1f, 0.5f, -1}, false, false},
        {"ends exactly on the plane", {0.2f, 0.2f, 1}, {0.2f, 0.2f, 0}, true, false},
        {"stops above", {0.2f, 0.2f, 2}, {0.2f, 0.2f, 0.5f}, false, false},
        {"slanted", {-1, 0.25f, 1}, {1, 0.25f, -1}, true, true},
        {"parallel in the plane", {-1, 0.2f, 0}, {1, 0.2f, 0}, false, false},
        {"parallel above", {-1, 0.2f, 1}, {1, 0.2f, 1}, false, false},
    };
    for (const Case& c : cases) {
        const CColLine line = Line(c.a, c.b);
        EXPECT_EQ(CCollision::TestLineTriangle(line, t.vertices.data(), t.triangle, t.plane), c.hit) << c.name;
        CColPoint point = Untouched();
        float best = 1.0f;
        // Zeroed so that valid starts false; after the call it must be true exactly when a contact
        // was reported.
        CStoredColPoly poly{};
        EXPECT_EQ(CCollision::ProcessLineTriangle(line, t.vertices.data(), t.triangle, t.plane, point, best, &poly),
                  c.contact)
            << c.name;
        EXPECT_EQ(poly.valid, c.contact) << c.name;
        if (!c.contact)
            continue;
        EXPECT_NEAR(point.point.z, 0.0f, 1e-6f) << c.name;
        // The normal is that of the plane and is not turned towards the line, so the upward and
        // downward cases expect the same one.
        ExpectNear(point.normal, CVector(0, 0, -1), c.name);
        EXPECT_EQ(point.surfaceB, 9);
        EXPECT_EQ(point.pieceB, 0);
        // The stored polygon holds the vertex positions rather than indices; the last one is
        // vertex c.
        EXPECT_TRUE(poly.verts[2] == CVector(0, 1, 0));
    }
    // Triangles of no area get a made-up plane (x = 0 here); no line through that plane
    // may hit them, however it crosses.
    const CColLine crossesX = Line(CVector(-1, 0.5f, 0.5f), CVector(1, 0.5f, 0.5f));
    // Runs through all the vertices of both flat triangles, and meets x = 0 at the origin, which
    // is a corner of each.
    const CColLine alongAxis = Line(CVector(-1, 0, 0), CVector(1, 0, 0));
    for (const CColLine& line : {crossesX, alongAxis}) {
        EXPECT_FALSE(CCollision::TestLineTriangle(line, t.vertices.data(), t.degenerate, t.degeneratePlane));
        EXPECT_FALSE(CCollision::TestLineTriangle(line, t.vertices.data(), t.repeated, t.repeatedPlane));
        CColPoint point;
        float best = 1.0f;
        // The stored polygon is optional, so null is passed where the caller has no use for it.
        EXPECT_FALSE(CCollision::ProcessLineTriangle(line, t.vertices.data(), t.degenerate, t.degeneratePlane, point,
                                                     best, nullptr));
    }
    // A farther crossing than the best is refused before anything is written.
    CColPoint point = Untouched();
    // The segment below crosses z = 0 halfway, at 0.5, which is farther than this.
    float best = 0.25f;
    EXPECT_FALSE(CCollision::ProcessLineTriangle(Line(CVector(0.2f, 0.2f, 1), CVector(0.2f, 0.2f, -1)),
                                                 t.vertices.data(), t.triangle, t.plane, point, best, nullptr));
    EXPECT_EQ(point.surfaceB, 77);
}

// Here best holds the squared distance to the nearest point, while depth is the radius minus the
// plain distance. For "beside edge b-c" the centre (1, 1, 0) is nearest to (0.5, 0.5, 0): best
// becomes 0.5 and depth about 1 - 0.707 = 0.293. A sphere whose distance equals its radius only
// touches and does not count.
TEST(CollisionSphereTriangle, NearestPointIsOnTheFaceAnEdgeOrAVertex)
{
    TriangleFixture t;
    struct Case
    {
        const char* name;
        CVector centre;
        float radius;
        bool hit;
        CVector nearest;
    };
    const CVector o(0, 0, 0);
    const Case cases[] = {
        {"over the face", {0.2f, 0.2f, 0.5f}, 1.0f, true, {0.2f, 0.2f, 0}},
        {"under the face", {0.2f, 0.2f, -0.5f}, 1.0f, true, {0.2f, 0.2f, 0}},
        {"beside edge a-b", {0.5f, -0.5f, 0}, 1.0f, true, {0.5f, 0, 0}},
        {"beside edge a-c", {-0.5f, 0.5f, 0}, 1.0f, true, {0, 0.5f, 0}},
        {"beside edge b-c", {1, 1, 0}, 1.0f, true, {0.5f, 0.5f, 0}},
        {"beyond vertex b", {2, -0.5f, 0}, 1.5f, true, {1, 0, 0}},
        {"beyond vertex a", {-0.5f, -0.5f, 0}, 1.0f, true, {0, 0, 0}},
        {"too far over the face", {0.2f, 0.2f, 2}, 1.0f, false, o},
        {"too far beside an edge", {0.5f, -2, 0}, 1.0f, false, o},
        {"touching only", {0.2f, 0.2f, 1}, 1.0f, false, o},
    };
    for (const Case& c : cases) {
        const CColSphere sphere = Sphere(c.centre, c.radius);
        EXPECT_EQ(CCollision::TestSphereTriangle(sphere, t.vertices.data(), t.triangle, t.plane), c.hit) << c.name;
        CColPoint point = Untouched();
        // Larger than any squared distance in the table, so only the sphere's own radius decides
        // whether there is a contact.
        float best = 1.0e24f;
        EXPECT_EQ(CCollision::ProcessSphereTriangle(sphere, t.vertices.data(), t.triangle, t.plane, point, best),
                  c.hit)
            << c.name;
        if (!c.hit)
            continue;
        ExpectNear(point.point, c.nearest, c.name);
        const float dist = (c.centre - c.nearest).Magnitude();
        EXPECT_NEAR(best, dist * dist, 1e-5f) << c.name;
        EXPECT_NEAR(point.depth, c.radius - dist, 1e-5f) << c.name;
        EXPECT_NEAR(point.normal.Magnitude(), 1.0f, 1e-5f) << c.name;
        EXPECT_EQ(point.surfaceA, 2);
        EXPECT_EQ(point.surfaceB, 9);
        EXPECT_EQ(point.pieceB, 0);
    }
    // A degenerate triangle is never touched, even by a sphere around it.
    const CColSphere around = Sphere(CVector(1, 0, 0), 3.0f);
    EXPECT_FALSE(CCollision::TestSphereTriangle(around, t.vertices.data(), t.degenerate, t.degeneratePlane));
    EXPECT_FALSE(CCollision::TestSphereTriangle(around, t.vertices.data(), t.repeated, t.repeatedPlane));
}

// The boolean test compares the cube around the sphere with the box, and touching counts: a centre
// at x = 2 with radius 1 reaches exactly x = 1. At (1.9, 1.9, 1.9) the cube reaches 0.9 on each
// axis and overlaps, though the box corner is about 1.56 away, beyond the radius.
TEST(CollisionSphereBox, BoundingCubePretestOutsideContactsAndCentresWithin)
{
    struct Case
    {
        const char* name;
        CVector centre;
        float radius;
        bool test;
    };
    const Case cases[] = {
        {"overlapping", {1.5f, 0, 0}, 1.0f, true},   {"touching a face", {2, 0, 0}, 1.0f, true},
        {"apart", {2.01f, 0, 0}, 1.0f, false},       {"inside", {0.1f, 0.2f, 0.3f}, 0.1f, true},
        {"corner cube only", {1.9f, 1.9f, 1.9f}, 1.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCollision::TestSphereBox(Sphere(c.centre, c.radius), kUnitBox), c.test) << c.name;

    // Outside: nearest point on the box, depth radius minus distance; near a corner the
    // cube pre-test lets through a contact with negative depth.
    CColPoint point = Untouched();
    float best = 1.0e24f;
    // The nearest point is (1, 0.5, 0), at distance 0.5, so depth is 1 - 0.5 and best is 0.25, the
    // squared distance.
    ASSERT_TRUE(CCollision::ProcessSphereBox(Sphere(CVector(1.5f, 0.5f, 0), 1.0f), kUnitBox, point, best));
    ExpectNear(point.point, CVector(1, 0.5f, 0), "face contact");
    ExpectNear(point.normal, CVector(1, 0, 0), "face contact");
    EXPECT_NEAR(point.depth, 0.5f, 1e-6f);
    EXPECT_NEAR(best, 0.25f, 1e-6f);
    EXPECT_EQ(point.surfaceA, 2);
    EXPECT_EQ(point.pieceA, 6);
    EXPECT_EQ(point.surfaceB, 3);
    EXPECT_EQ(point.pieceB, 5);
    // Without this reset the 0.25 from the face contact would refuse the corner, whose squared
    // distance is 3 * 0.81 = 2.43.
    best = 1.0e24f;
    ASSERT_TRUE(CCollision::ProcessSphereBox(Sphere(CVector(1.9f, 1.9f, 1.9f), 1.0f), kUnitBox, point, best));
    EXPECT_LT(point.depth, 0.0f);

    // Within: one unit from the centre along the direction from the box centre; the
    // largest distance to a face it looks at; best unchanged.
    best = 1.0e24f;
    // The direction from the box centre is +x, so the point is 0.5 - 1 = -0.5. The x face is 0.5
    // away and the y and z faces 1, which makes the depth 1.
    ASSERT_TRUE(CCollision::ProcessSphereBox(Sphere(CVector(0.5f, 0, 0), 0.25f), kUnitBox, point, best));
    ExpectNear(point.normal, CVector(1, 0, 0), "within");
    ExpectNear(point.point, CVector(-0.5f, 0, 0), "within");
    EXPECT_NEAR(point.depth, 1.0f, 1e-6f);
    // As best is left alone, a box tested later can still replace this contact.
    EXPECT_EQ(best, 1.0e24f);
    // At the very centre there is still a unit normal.
    ASSERT_TRUE(CCollision::ProcessSphereBox(Sphere(CVector(0, 0, 0), 0.25f), kUnitBox, point, best));
    // The offset from the box centre has length zero here, so the normal cannot come from dividing
    // by that length.
    EXPECT_NEAR(point.normal.Magnitude(), 1.0f, 1e-6f);
}

// The boxes are 2 and 2.5 units from the centre, squared 4 and 6.25, and both are within the
// radius of 3. Far first, both calls succeed and the second overwrites the contact; near first,
// the far box is refused. The surfaces 1 and 2 tell which box the contact belongs to.
TEST(CollisionSphereBox, TheNearerOfTwoBoxesEndsAsTheContactInEitherOrder)
{
    const CColBox nearBox = Box(CVector(2, -1, -1), CVector(3, 1, 1), 1);
    const CColBox farBox = Box(CVector(-6, -1, -1), CVector(-2.5f, 1, 1), 2);
    const CColSphere sphere = Sphere(CVector(0, 0, 0), 3.0f);

    CColPoint point;
    float best = 1.0e24f;
    EXPECT_TRUE(CCollision::ProcessSphereBox(sphere, farBox, point, best));
    EXPECT_TRUE(CCollision::ProcessSphereBox(sphere, nearBox, point, best));
    EXPECT_EQ(point.surfaceB, 1);
    EXPECT_NEAR(best, 4.0f, 1e-6f);

    best = 1.0e24f;
    EXPECT_TRUE(CCollision::ProcessSphereBox(sphere, nearBox, point, best));
    EXPECT_FALSE(CCollision::ProcessSphereBox(sphere, farBox, point, best));
    EXPECT_EQ(point.surfaceB, 1);
}

TEST(CollisionStoredPoly, AKeptTriangleIsRetestedUntilTheVerticalMissesIt)
{
    // The triangle slopes along x as z = x / 10, so a vertical at x = 1 meets it at z = 0.1.
    CStoredColPoly poly{{CVector(0, 0, 0), CVector(0, 10, 0), CVector(10, 0, 1)}, true};
    CColPoint point = Untouched();
    ASSERT_TRUE(CCollision::CheckStoredPolyVertical(CVector(1, 1, 5), point, poly, -5.0f));
    EXPECT_NEAR(point.point.z, 0.1f, 1e-5f);
    EXPECT_EQ(point.surfaceB, 77) << "only the point is written";
    EXPECT_TRUE(poly.valid);

    // Too short to reach the plane: the polygon is dropped, and stays dropped.
    EXPECT_FALSE(CCollision::CheckStoredPolyVertical(CVector(1, 1, 5), point, poly, 2.0f));
    EXPECT_FALSE(poly.valid);
    EXPECT_FALSE(CCollision::CheckStoredPolyVertical(CVector(1, 1, 5), point, poly, -5.0f));

    // Beside the triangle: dropped too.
    poly.valid = true;
    // Seen from above, the triangle covers x + y up to 10, and (9, 9) gives 18.
    EXPECT_FALSE(CCollision::CheckStoredPolyVertical(CVector(9, 9, 5), point, poly, -5.0f));
    EXPECT_FALSE(poly.valid);
}

// The three distance helpers must agree on each point. Points beyond an end measure to that end:
// (-3, 4, 0) is 5 from the start and (7, 0, 4) is 5 from the end, both as 3-4-5 triangles.
TEST(CollisionHelpers, SegmentDistancesAndRayThroughSphere)
{
    struct Case
    {
        CVector point;
        float distance;
        CVector nearest;
    };
    const CVector s0(0, 0, 0), s1(4, 0, 0);
    const Case cases[] = {
        {{2, 3, 0}, 3, {2, 0, 0}},   {{-3, 4, 0}, 5, {0, 0, 0}}, {{7, 0, 4}, 5, {4, 0, 0}},
        {{1, 0, 0}, 0, {1, 0, 0}},   {{4, 0, 0}, 0, {4, 0, 0}},
    };
    for (const Case& c : cases) {
        CVector nearest;
        EXPECT_NEAR(ClosestPointOnSegment(s0, s1, c.point, nearest), c.distance, 1e-5f);
        ExpectNear(nearest, c.nearest, "nearest");
        EXPECT_NEAR(SegmentDistance(s0, s1, c.point), c.distance, 1e-5f);
        EXPECT_NEAR(DistanceToLineSegment(s0, s1, c.point), c.distance, 1e-5f);
    }
    // A zero-length segment is its one point.
    EXPECT_NEAR(SegmentDistance(s0, s0, CVector(0, 3, 4)), 5.0f, 1e-5f);

    const CColSphere sphere = Sphere(CVector(5, 0, 0), 2.0f);
    CVector entry(-1, -1, -1), exit(-1, -1, -1);
    ASSERT_TRUE(sphere.IntersectRay(CVector(0, 0, 0), CVector(1, 0, 0), entry, exit));
    ExpectNear(entry, CVector(3, 0, 0), "entry");
    ExpectNear(exit, CVector(7, 0, 0), "exit");
    // Points behind the start count too.
    ASSERT_TRUE(sphere.IntersectRay(CVector(10, 0, 0), CVector(1, 0, 0), entry, exit));
    ExpectNear(entry, CVector(3, 0, 0), "behind");
    // The line passes 3 units from the centre, more than the radius of 2, and the outputs must
    // keep their earlier values.
    EXPECT_FALSE(sphere.IntersectRay(CVector(0, 3, 0), CVector(1, 0, 0), entry, exit));
    ExpectNear(entry, CVector(3, 0, 0), "untouched on a miss");
}

}  // namespace
