/*
 * Runs CCollision::ProcessColModels on pairs of small models built in memory and checks the
 * contacts, line hits and log text it gives back. A TestModel gathers its shapes in vectors, and
 * Done then points the CColModel at them, so all shapes must be added before Done is called. The
 * caller supplies the output arrays: packed contacts for A's spheres, and per-line contacts and
 * fractions that share the line's index. The fixture collects log output in one global string,
 * which the overflow test searches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/core/Matrix.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

namespace {

// A model borrowing vectors the test fills; planes are given back when it goes.
struct TestModel
{
    // These vectors own the storage that model points into once Done has run. Adding a shape after
    // that can move the storage and leave the model with dangling pointers.
    std::vector<CColSphere> spheres;
    std::vector<CColBox> boxes;
    std::vector<CColLine> lines;
    std::vector<CVector> vertices;
    std::vector<CColTriangle> triangles;
    CColModel model;

    // The bounds come from the caller and are not worked out from the shapes, so a test can place
    // a line outside them on purpose.
    TestModel(const CVector& min, const CVector& max)
    {
        // The arrays belong to the vectors above, so the model must not free them.
        model.ownsArrays = false;
        model.boundingBox.min = min;
        model.boundingBox.max = max;
        // The sphere encloses the box: its centre is the middle and its radius half the diagonal.
        // For (-1, -1, 0) to (1, 1, 2) that is centre (0, 0, 1) and radius about 1.73.
        model.boundingSphere.center = (min + max) * 0.5f;
        model.boundingSphere.radius = (max - min).Magnitude() * 0.5f;
    }
    // The body runs before any member is destroyed, so the model and the triangles it points to
    // are still there.
    ~TestModel() { model.RemoveTrianglePlanes(); }

    // Takes the centre first, while CColSphere::Set wants the radius first.
    void Sphere(const CVector& c, float r, uint8_t surface, uint8_t piece)
    {
        spheres.push_back({});
        spheres.back().Set(r, c, surface, piece);
    }
    void Box(const CVector& min, const CVector& max, uint8_t surface)
    {
        boxes.push_back({});
        boxes.back().Set(min, max, surface, 0);
    }
    void Line(const CVector& a, const CVector& b)
    {
        lines.push_back({});
        lines.back().Set(a, b);
    }
    // Two triangles covering the square of half-size h at height z, facing up.
    void Floor(float h, float z, uint8_t surface)
    {
        // Indices count from the first of the four new corners, so several floors can share one
        // vertex list: the third floor starts at 8.
        const uint16_t base = static_cast<uint16_t>(vertices.size());
        vertices.insert(vertices.end(), {CVector(-h, -h, z), CVector(h, -h, z), CVector(h, h, z), CVector(-h, h, z)});
        // Both triangles share the diagonal from corner 0 to corner 2 and list their corners
        // clockwise as seen from above. Reversing that order would turn the floor over.
        triangles.push_back({base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1), surface});
        triangles.push_back({base, static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2), surface});
    }
    // Pointers are taken here and not while adding, because push_back may reallocate. The model is
    // returned by reference so the call can stand directly in the argument list.
    CColModel& Done()
    {
        model.spheres = spheres.empty() ? nullptr : spheres.data();
        model.numSpheres = static_cast<int16_t>(spheres.size());
        model.boxes = boxes.empty() ? nullptr : boxes.data();
        model.numBoxes = static_cast<int16_t>(boxes.size());
        model.lines = lines.empty() ? nullptr : lines.data();
        // The line count is only 8 bits wide, so a test model can hold at most 127 lines.
        model.numLines = static_cast<int8_t>(lines.size());
        model.vertices = vertices.empty() ? nullptr : vertices.data();
        model.triangles = triangles.empty() ? nullptr : triangles.data();
        model.numTriangles = static_cast<int16_t>(triangles.size());
        return model;
    }
};

CMatrix At(float x, float y, float z)
{
    CMatrix m;
    m.SetTranslate(x, y, z);
    return m;
}

// Uses EXPECT and not ASSERT, so one wrong component does not hide the other two.
void ExpectNearContact(const CVector& got, const CVector& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// Global because the sink is a plain function that receives only the text. Pieces are joined
// without separators, so a search must include the newline to match a whole line.
std::string gPairLog;
void PairLogSink(const char* text) { gPairLog += text; }

// Captures the log for one test and restores standard output after it.
class ColModelPairs : public ::testing::Test
{
protected:
    // Clearing comes before the sink is installed, so text from an earlier test is not counted in
    // this one.
    ColModelPairs()
    {
        gPairLog.clear();
        DebugLog_SetSink(PairLogSink);
    }
    ~ColModelPairs() override { DebugLog_SetSink(nullptr); }

    static int32_t Count(const std::string& needle)
    {
        int32_t n = 0;
        for (size_t at = gPairLog.find(needle); at != std::string::npos; at = gPairLog.find(needle, at + 1))
            ++n;
        return n;
    }
};

// The touching spheres of A lie 2.5 from B's centre with radii 1 and 2, so each depth is 3 - 2.5 =
// 0.5. The contact point is on B's surface, 2 from its centre. Piece 1 is 8 away and leaves no
// gap: piece 2 fills contact 1.
TEST_F(ColModelPairs, SpheresOfAGetOneNearestContactEachPackedInOrderAndInWorldSpace)
{
    TestModel a(CVector(-10, -10, -10), CVector(10, 10, 10));
    a.Sphere(CVector(0, 0, 2.5f), 1.0f, 1, 0);  // touches B's sphere from above
    a.Sphere(CVector(0, 0, 8.0f), 1.0f, 1, 1);  // inside B's box, touches nothing
    a.Sphere(CVector(2.5f, 0, 0), 1.0f, 1, 2);
    a.Sphere(CVector(0, 2.5f, 0), 1.0f, 1, 3);
    TestModel b(CVector(-10, -10, -10), CVector(10, 10, 10));
    b.Sphere(CVector(0, 0, 0), 2.0f, 9, 7);
    // Both models use this matrix, so their relative position is unchanged and the offset shows
    // only in the returned points.
    const CMatrix where = At(100, 50, 0);

    CColPoint contacts[4];
    ASSERT_EQ(CCollision::ProcessColModels(where, a.Done(), where, b.Done(), contacts, nullptr, nullptr), 3);
    const struct
    {
        uint8_t piece;
        CVector point, normal;
    } want[] = {{0, CVector(100, 50, 2), CVector(0, 0, 1)},
                {2, CVector(102, 50, 0), CVector(1, 0, 0)},
                {3, CVector(100, 52, 0), CVector(0, 1, 0)}};
    for (int32_t i = 0; i < 3; ++i) {
        const std::string what = "contact " + std::to_string(i);
        EXPECT_EQ(contacts[i].pieceA, want[i].piece) << what;
        EXPECT_EQ(contacts[i].surfaceB, 9) << what;
        EXPECT_EQ(contacts[i].pieceB, 7) << what;
        EXPECT_NEAR(contacts[i].depth, 0.5f, 1e-5f) << what;
        ExpectNearContact(contacts[i].point, want[i].point, what);
        ExpectNearContact(contacts[i].normal, want[i].normal, what);
    }
}

TEST_F(ColModelPairs, TheNearerVolumeWinsAndOnATieSpheresBeatBoxesBeatTriangles)
{
    struct Case
    {
        const char* name;
        float sphereTop, boxTop, floorZ;  // B's volumes below A's sphere at z = 1 (radius 1)
        uint8_t winner;                   // surface of the contact
    };
    // A's sphere reaches down to z = 0, so a top below that is out of reach. The first three rows
    // leave one volume in reach; the last two put two tops at 0.5, both 0.5 from A's centre, so
    // only the order of kinds decides.
    const Case cases[] = {
        {"box nearer", -0.5f, 0.5f, -0.8f, 2},
        {"sphere nearer", 0.5f, -0.5f, -0.8f, 1},
        {"floor nearer", -0.5f, -0.5f, 0.5f, 3},
        {"sphere and box tie", 0.5f, 0.5f, -0.8f, 1},
        {"box and floor tie", -0.5f, 0.5f, 0.5f, 2},
    };
    for (const Case& c : cases) {
        TestModel a(CVector(-1, -1, 0), CVector(1, 1, 2));
        a.Sphere(CVector(0, 0, 1), 1.0f, 0, 0);
        TestModel b(CVector(-5, -5, -5), CVector(5, 5, 5));
        // The centre is the wanted top minus the radius: a top of 0.5 puts it at z = -0.5.
        b.Sphere(CVector(0, 0, c.sphereTop - 1.0f), 1.0f, 1, 0);
        b.Box(CVector(-1, -1, -2), CVector(1, 1, c.boxTop), 2);
        b.Floor(3.0f, c.floorZ, 3);
        CColPoint contact[1];
        ASSERT_EQ(CCollision::ProcessColModels(At(0, 0, 0), a.Done(), At(0, 0, 0), b.Done(), contact, nullptr,
                                               nullptr),
                  1)
            << c.name;
        EXPECT_EQ(contact[0].surfaceB, c.winner) << c.name;
    }
}

TEST_F(ColModelPairs, ZeroDistancesGiveFixedNormalsInsteadOfDividingByZero)
{
    // Equal sphere centres: no direction exists, (1, 0, 0) is taken.
    TestModel a(CVector(-1, -1, -1), CVector(1, 1, 1));
    a.Sphere(CVector(0, 0, 0), 1.0f, 0, 0);
    // The point lies inside B's sphere of radius 0.5, so distance is not what makes this line
    // miss.
    a.Line(CVector(0.2f, 0, 0), CVector(0.2f, 0, 0));  // a line of no length
    TestModel b(CVector(-1, -1, -1), CVector(1, 1, 1));
    b.Sphere(CVector(0, 0, 0), 0.5f, 0, 0);
    CColPoint contact[1], lineContact[1];
    float fraction[1] = {1.0f};
    ASSERT_EQ(CCollision::ProcessColModels(At(3, 3, 3), a.Done(), At(3, 3, 3), b.Done(), contact, lineContact,
                                           fraction),
              1);
    ExpectNearContact(contact[0].normal, CVector(1, 0, 0), "normal");
    // With no distance between the centres the depth is the sum of the radii, 1 + 0.5. The point
    // is the shared centre, not a spot on either surface.
    EXPECT_FLOAT_EQ(contact[0].depth, 1.5f);
    ExpectNearContact(contact[0].point, CVector(3, 3, 3), "point");
    EXPECT_EQ(fraction[0], 1.0f);  // the empty line meets nothing
}

TEST_F(ColModelPairs, LinesGetTheirNearestHitByIndexAndDoNotCountAsContacts)
{
    TestModel a(CVector(-3, -3, 0), CVector(3, 3, 4));
    a.Sphere(CVector(0, 0, 3), 0.5f, 0, 0);   // well above the floor
    a.Line(CVector(-2, 0, 3), CVector(-2, 0, 2));  // stops short of the floor
    a.Line(CVector(2, 0, 3), CVector(2, 0, 0));    // reaches it
    TestModel b(CVector(-5, -5, -1), CVector(5, 5, 1));
    b.Floor(5.0f, 1.0f, 4);
    CColPoint contacts[1], lineContacts[2];
    // The caller sets each fraction to 1 beforehand, and a line that hits nothing leaves it there.
    float fractions[2] = {1.0f, 1.0f};
    const CMatrix where = At(10, 0, 0);
    EXPECT_EQ(CCollision::ProcessColModels(where, a.Done(), where, b.Done(), contacts, lineContacts, fractions), 0);
    EXPECT_EQ(fractions[0], 1.0f);
    // The line drops from z = 3 to 0 and meets the floor at z = 1, after 2 of its 3 units.
    EXPECT_NEAR(fractions[1], 2.0f / 3.0f, 1e-5f);
    ExpectNearContact(lineContacts[1].point, CVector(12, 0, 1), "line point");
    ExpectNearContact(lineContacts[1].normal, CVector(0, 0, 1), "line normal");
    EXPECT_EQ(lineContacts[1].surfaceB, 4);
}

// A's centre is 10 above B's, while the bounding radii are about 1.73 and 7.14, 8.87 together, so
// the bounds are apart. The 77 and the fraction of 1 are marks that would show any write.
TEST_F(ColModelPairs, AModelWhoseBoundsMissBLeavesEveryOutputAlone)
{
    TestModel a(CVector(-1, -1, -1), CVector(1, 1, 1));
    a.Sphere(CVector(0, 0, 0), 1.0f, 0, 0);
    a.Line(CVector(0, 0, 0), CVector(0, 0, -50));  // would reach B, but A's bounds decide
    TestModel b(CVector(-5, -5, -1), CVector(5, 5, 1));
    b.Floor(5.0f, 0.0f, 4);
    CColPoint contacts[1], lineContacts[1];
    lineContacts[0].surfaceB = 77;
    float fractions[1] = {1.0f};
    EXPECT_EQ(CCollision::ProcessColModels(At(0, 0, 10), a.Done(), At(0, 0, 0), b.Done(), contacts, lineContacts,
                                           fractions),
              0);
    EXPECT_EQ(fractions[0], 1.0f);
    EXPECT_EQ(lineContacts[0].surfaceB, 77);
}

TEST_F(ColModelPairs, ContactsComeBackThroughBsRotation)
{
    TestModel a(CVector(-1, -1, -1), CVector(1, 1, 1));
    a.Sphere(CVector(0, 0, 0), 1.0f, 0, 0);
    TestModel b(CVector(-5, -5, -1), CVector(5, 5, 1));
    b.Floor(5.0f, 0.0f, 4);
    CMatrix matrixB;
    matrixB.SetRotateY(1.5707964f);
    matrixB.position = CVector(20, 0, 0);
    // A's centre goes half a unit along B's own up axis. Since the expected values also come from
    // matrixB, the test does not depend on which way the quarter turn goes.
    const CVector above = MultiplyMatrixVector(matrixB, CVector(0, 0, 0.5f));
    CColPoint contact[1];
    ASSERT_EQ(CCollision::ProcessColModels(At(above.x, above.y, above.z), a.Done(), matrixB, b.Done(), contact,
                                           nullptr, nullptr),
              1);
    ExpectNearContact(contact[0].normal, matrixB.at, "normal");
    // The nearest floor point is B's origin. It lies on the diagonal both triangles share, yet
    // only one contact may come back.
    ExpectNearContact(contact[0].point, matrixB.position, "point");
    EXPECT_NEAR(contact[0].depth, 0.5f, 1e-5f);
}

TEST_F(ColModelPairs, ListsNeverOverflowAndEachFullListIsLoggedOnce)
{
    // 130 spheres of A, 40 boxes and 700 triangles of B, all touching.
    TestModel a(CVector(-3, -3, -1), CVector(3, 3, 1));
    // Each sphere's piece number is its index, so the order of the contacts can be read back. The
    // lowest point is z = -0.4, which reaches both the floor at 0 and the box tops at -0.3.
    for (int32_t i = 0; i < 130; ++i)
        a.Sphere(CVector(-2.5f + 0.04f * static_cast<float>(i), 0, 0.1f), 0.5f, 0, static_cast<uint8_t>(i));
    TestModel b(CVector(-5, -5, -2), CVector(5, 5, 1));
    for (int32_t i = 0; i < 40; ++i)
        b.Box(CVector(-4, -4, -2), CVector(4, 4, -0.3f), 5);
    // Each floor adds two triangles, so 350 calls make 700.
    for (int32_t i = 0; i < 350; ++i)
        b.Floor(4.0f, 0.0f, 4);
    // Eight spare entries follow the 130 that A's spheres could fill. The mark 0xEE is 238, above
    // the highest piece number 129, so an untouched entry is recognisable.
    std::vector<CColPoint> contacts(130 + 8);
    for (CColPoint& c : contacts)
        c.pieceA = 0xEE;
    const int32_t count = CCollision::ProcessColModels(At(0, 0, 0), a.Done(), At(0, 0, 0), b.Done(),
                                                       contacts.data(), nullptr, nullptr);
    EXPECT_EQ(count, 128);  // the first 128 spheres of A take part
    for (int32_t i = 0; i < 128; ++i)
        EXPECT_EQ(contacts[static_cast<size_t>(i)].pieceA, i);
    for (size_t i = 128; i < contacts.size(); ++i)
        EXPECT_EQ(contacts[i].pieceA, 0xEE) << i;
    // The number in each message is the triangle count of the model whose list filled up: A has
    // none, B has 700. Two spheres are left over, but the message appears once.
    EXPECT_EQ(Count("[Debug]: colmodel with tris 0 error, error on spheres\n"), 1);
    EXPECT_EQ(Count("[Debug]: colmodel with tris 700 error, error on boxes\n"), 1);
    EXPECT_EQ(Count("[Debug]: colmodel with tris 700 error, error on tris\n"), 1);
}

}  // namespace
