/*
 * Checks CMatrix against rows worked out by hand and against products of single-axis rotations,
 * first as plain maths and then while tied to an engine matrix. The rows right, up and at are the
 * images of the x, y and z axes and position is added last, so MultiplyMatrices(a, b) applies b
 * first. The attached tests hook the engine's allocator to count how often a matrix's block is
 * freed. Plain edits such as SetTranslate stay local until a call that writes through, and Update
 * loads the engine's rows back.
 */
#include "src/core/Matrix.h"

#include "platform/rw/Core.h"
#include "platform/rw/Engine.h"
#include "tests/core/MathTestSupport.h"
#include "tests/support/TestMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace {


// Runs one setter on a matrix whose position starts at (9, 9, 9), so a setter that should zero the
// position but leaves it shows up when the result is compared.
CMatrix Rotated(void (CMatrix::*set)(float), float angle)
{
    CMatrix m;
    m.position = CVector(9.0f, 9.0f, 9.0f);
    (m.*set)(angle);
    return m;
}

// Wants unit rows, each pair perpendicular, and a right-handed set. The last term is needed
// because a mirror passes the rest: (1,0,0), (0,1,0), (0,0,-1) has unit, perpendicular rows, but
// right x up is (0,0,1) and its dot product with at is -1.
bool IsRotation(const CMatrix& m, float tol = 1e-5f)
{
    return std::fabs(m.right.Magnitude() - 1.0f) < tol && std::fabs(m.up.Magnitude() - 1.0f) < tol &&
           std::fabs(m.at.Magnitude() - 1.0f) < tol && std::fabs(DotProduct(m.right, m.up)) < tol &&
           std::fabs(DotProduct(m.right, m.at)) < tol && std::fabs(DotProduct(m.up, m.at)) < tol &&
           DotProduct(CrossProduct(m.right, m.up), m.at) > 0.0f;
}

}  // namespace

// The checks run at compile time, so a moved field stops the build. Each row takes 16 bytes, three
// floats and a fourth word, and the flag at 72 follows an eight-byte pointer at 64.
TEST(CMatrix, IsLaidOutAsFourPaddedRowsThenTheAttachment)
{
    static_assert(offsetof(CMatrix, right) == 0);
    static_assert(offsetof(CMatrix, up) == 16);
    static_assert(offsetof(CMatrix, at) == 32);
    static_assert(offsetof(CMatrix, position) == 48);
    static_assert(offsetof(CMatrix, m_attachment) == 64);
    static_assert(offsetof(CMatrix, m_ownsAttachment) == 72);
    SUCCEED();
}

TEST(CMatrix, SettersBuildTheirRowsAndZeroOrKeepThePosition)
{
    // The lambdas below become plain function pointers and so cannot capture this angle; they
    // repeat 0.7f, and the two must change together.
    const float a = 0.7f;
    const float c = std::cos(a), s = std::sin(a);
    const CVector kept(9.0f, 9.0f, 9.0f), zero(0.0f, 0.0f, 0.0f);
    struct Case {
        const char* name;
        void (*apply)(CMatrix&);
        CVector right, up, at, position;
    };
    const Case cases[] = {
        {"SetIdentity", [](CMatrix& m) { m.SetIdentity(); }, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, zero},
        {"ResetOrientation", [](CMatrix& m) { m.ResetOrientation(); }, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kept},
        {"SetScale", [](CMatrix& m) { m.SetScale(2.5f); }, {2.5f, 0, 0}, {0, 2.5f, 0}, {0, 0, 2.5f}, zero},
        {"SetScaleOne", [](CMatrix& m) { m.SetScaleOne(); }, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, zero},
        {"SetScaleXYZ", [](CMatrix& m) { m.SetScaleXYZ(2, 3, 4); }, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}, zero},
        {"SetTranslate", [](CMatrix& m) { m.SetTranslate(1, -2, 3); }, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, -2, 3}},
        {"SetRotateX", [](CMatrix& m) { m.SetRotateX(0.7f); }, {1, 0, 0}, {0, c, s}, {0, -s, c}, zero},
        {"SetRotateY", [](CMatrix& m) { m.SetRotateY(0.7f); }, {c, 0, -s}, {0, 1, 0}, {s, 0, c}, zero},
        {"SetRotateYOnly", [](CMatrix& m) { m.SetRotateYOnly(0.7f); }, {c, 0, -s}, {0, 1, 0}, {s, 0, c}, kept},
        {"SetRotateZ", [](CMatrix& m) { m.SetRotateZ(0.7f); }, {c, s, 0}, {-s, c, 0}, {0, 0, 1}, zero},
        {"SetRotateZOnly", [](CMatrix& m) { m.SetRotateZOnly(0.7f); }, {c, s, 0}, {-s, c, 0}, {0, 0, 1}, kept},
        {"SetRotateZKeepPos", [](CMatrix& m) { m.SetRotateZKeepPos(0.7f); }, {c, s, 0}, {-s, c, 0}, {0, 0, 1}, kept},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CMatrix m;
        // Every row starts with values no case expects, so a setter that skips a row or leaves an
        // old component in it fails.
        m.right = m.up = m.at = CVector(5.0f, 5.0f, 5.0f);
        m.position = kept;
        k.apply(m);
        ExpectVectorNear(m.right, k.right);
        ExpectVectorNear(m.up, k.up);
        ExpectVectorNear(m.at, k.at);
        ExpectVectorNear(m.position, k.position);
        EXPECT_EQ(m.m_attachment, nullptr);
    }
}

// The quarter turn makes right (0, 1, 0) and up (-1, 0, 0). A vector (x, y, z) becomes right * x +
// up * y + at * z + position, so the x axis lands on right and the y axis on up.
TEST(CMatrix, RotationAboutZByAQuarterTurnMapsXOntoY)
{
    CMatrix m;
    m.SetRotateZ(kPi / 2.0f);
    ExpectVectorNear(MultiplyMatrixVector(m, CVector(1, 0, 0)), CVector(0, 1, 0));
    ExpectVectorNear(MultiplyMatrixVector(m, CVector(0, 1, 0)), CVector(-1, 0, 0));
}

TEST(CMatrix, SetRotateWithOneAngleEqualsTheSingleAxisRotation)
{
    for (float a : {-2.5f, -0.3f, 0.0f, 0.4f, 1.5707964f, 3.0f}) {
        SCOPED_TRACE(a);
        // One matrix serves all three calls, so each SetRotate must also overwrite whatever the
        // one before it left.
        CMatrix m;
        m.SetRotate(0.0f, 0.0f, a);
        ExpectMatrixNear(m, Rotated(&CMatrix::SetRotateZ, a));
        m.SetRotate(a, 0.0f, 0.0f);
        ExpectMatrixNear(m, Rotated(&CMatrix::SetRotateX, a));
        m.SetRotate(0.0f, a, 0.0f);
        ExpectMatrixNear(m, Rotated(&CMatrix::SetRotateY, a));
    }
}

// The product Z * (X * Y) applies its right-hand factor first: seen in fixed axes a vector turns
// about y, then x, then z, which is the same as turning about z, then the local x, then the local
// y. The starting position of (4, 4, 4) must end as zero, like that of the product.
TEST(CMatrix, SetRotateTurnsAboutZThenLocalXThenLocalY)
{
    const float angles[][3] = {{0.3f, -1.2f, 2.0f}, {-2.9f, 0.5f, -0.1f}, {1.5f, 1.5f, 1.5f}, {3.1f, -3.1f, 0.7f}};
    for (const auto& a : angles) {
        SCOPED_TRACE(testing::Message() << a[0] << ", " << a[1] << ", " << a[2]);
        CMatrix m;
        m.position = CVector(4.0f, 4.0f, 4.0f);
        m.SetRotate(a[0], a[1], a[2]);
        const CMatrix expected = MultiplyMatrices(
            Rotated(&CMatrix::SetRotateZ, a[2]),
            MultiplyMatrices(Rotated(&CMatrix::SetRotateX, a[0]), Rotated(&CMatrix::SetRotateY, a[1])));
        ExpectMatrixNear(m, expected);
        EXPECT_TRUE(IsRotation(m));
    }
}

// The turn multiplies from the left, so it acts after the placement and swings the position around
// the parent's origin too. A quarter turn about z, for example, would carry the position (1, -2,
// 3) to (2, 1, 3).
TEST(CMatrix, InPlaceRotationsTurnEveryRowAndThePositionInTheParentSpace)
{
    const CMatrix placement = MakeMatrix(0.4f, -0.9f, 2.2f, CVector(1.0f, -2.0f, 3.0f));
    struct Case {
        const char* name;
        void (*turn)(CMatrix&, float);
        void (*turnAll)(CMatrix&, float);  // the same through Rotate
        void (CMatrix::*set)(float);
    };
    const Case cases[] = {
        {"X", [](CMatrix& m, float a) { m.RotateX(a); }, [](CMatrix& m, float a) { m.Rotate(a, 0, 0); },
         &CMatrix::SetRotateX},
        {"Y", [](CMatrix& m, float a) { m.RotateY(a); }, [](CMatrix& m, float a) { m.Rotate(0, a, 0); },
         &CMatrix::SetRotateY},
        {"Z", [](CMatrix& m, float a) { m.RotateZ(a); }, [](CMatrix& m, float a) { m.Rotate(0, 0, a); },
         &CMatrix::SetRotateZ},
    };
    for (const Case& k : cases) {
        for (float a : {-1.1f, 0.25f, 2.9f}) {
            SCOPED_TRACE(testing::Message() << k.name << " " << a);
            const CMatrix expected = MultiplyMatrices(Rotated(k.set, a), placement);
            CMatrix m(placement);
            k.turn(m, a);
            ExpectMatrixNear(m, expected);
            CMatrix n(placement);
            k.turnAll(n, a);
            ExpectMatrixNear(n, expected);
        }
    }
    // With three angles at once Rotate must use the same axis order as SetRotate; the single-angle
    // cases above cannot tell the orders apart.
    CMatrix r;
    r.SetRotate(0.3f, -0.6f, 1.9f);
    CMatrix m(placement);
    m.Rotate(0.3f, -0.6f, 1.9f);
    ExpectMatrixNear(m, MultiplyMatrices(r, placement));
}

// Transforming by the product must equal transforming by b and then by a. The 3x3 form is checked
// separately because it leaves out both positions. The tolerance is wider since the rounding of
// two transforms adds up on coordinates of ten and more.
TEST(CMatrix, ProductAppliesTheRightMatrixFirst)
{
    const CMatrix a = MakeMatrix(0.2f, 1.0f, -0.5f, CVector(10.0f, 0.0f, -3.0f));
    const CMatrix b = MakeMatrix(-1.3f, 0.1f, 2.4f, CVector(0.5f, 7.0f, 1.0f));
    const CMatrix ab = MultiplyMatrices(a, b);
    EXPECT_EQ(ab.m_attachment, nullptr);
    for (const CVector& p : {CVector(0, 0, 0), CVector(1, 2, 3), CVector(-4, 0.5f, 8)}) {
        ExpectVectorNear(MultiplyMatrixVector(ab, p), MultiplyMatrixVector(a, MultiplyMatrixVector(b, p)), 1e-4f);
        ExpectVectorNear(Multiply3x3(ab, p), Multiply3x3(a, Multiply3x3(b, p)), 1e-4f);
    }
    // MultiplyAssign puts its argument on the right: m becomes m * b, not b * m.
    CMatrix m(a);
    m.MultiplyAssign(b);
    ExpectMatrixNear(m, ab);
}

// The transposed product takes the vector first and gives its dot products with right, up and at.
// For a rotation the transpose is the inverse, so it brings v back. With (0, 0, 1) each dot
// product picks out the z of one row, which the second check spells out.
TEST(CMatrix, TransposedProductUndoesARotation)
{
    const CMatrix m = MakeMatrix(0.9f, -2.0f, 0.3f, CVector(5, 5, 5));
    const CVector v(1.0f, -2.0f, 0.5f);
    ExpectVectorNear(Multiply3x3Transposed(Multiply3x3(m, v), m), v);
    ExpectVectorNear(Multiply3x3Transposed(CVector(0, 0, 1), m), CVector(m.right.z, m.up.z, m.at.z));
}

TEST(CMatrix, InverseOfATranslationIsTheOppositeTranslation)
{
    CMatrix t, expected;
    t.SetTranslate(1.0f, 2.0f, 3.0f);
    expected.SetTranslate(-1.0f, -2.0f, -3.0f);
    const CMatrix inv = Invert(t);
    ExpectMatrixNear(inv, expected);
    EXPECT_EQ(inv.m_attachment, nullptr);
}

TEST(CMatrix, InverseOfEachRigidSetterIsTheOppositeSetting)
{
    struct Case {
        const char* name;
        void (*set)(CMatrix&);
        void (*opposite)(CMatrix&);
    };
    const Case cases[] = {
        {"identity", [](CMatrix& m) { m.SetIdentity(); }, [](CMatrix& m) { m.SetIdentity(); }},
        {"translation", [](CMatrix& m) { m.SetTranslate(1, 2, 3); }, [](CMatrix& m) { m.SetTranslate(-1, -2, -3); }},
        {"about x", [](CMatrix& m) { m.SetRotateX(0.7f); }, [](CMatrix& m) { m.SetRotateX(-0.7f); }},
        {"about y", [](CMatrix& m) { m.SetRotateY(-2.1f); }, [](CMatrix& m) { m.SetRotateY(2.1f); }},
        {"about z, half turn", [](CMatrix& m) { m.SetRotateZ(kPi); }, [](CMatrix& m) { m.SetRotateZ(-kPi); }},
        // Turn, then move along the new axes: undone by moving back, then turning back.
        {"about z, then moved",
         [](CMatrix& m) {
             m.SetRotateZ(kPi / 2.0f);
             m.position = CVector(4, 0, -1);
         },
         [](CMatrix& m) {
             m.SetRotateZ(-kPi / 2.0f);
             // The inverse position is minus the dot products of the old position with the old
             // rows. With right (0, 1, 0), up (-1, 0, 0) and position (4, 0, -1) these are 0, -4
             // and -1, which gives (0, 4, 1).
             m.position = CVector(0, 4, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMatrix m, expected;
        c.set(m);
        c.opposite(expected);
        ExpectMatrixNear(Invert(m), expected);
    }
}

TEST(CMatrix, InverseOfARigidMatrixUndoesIt)
{
    const CMatrix cases[] = {
        MakeMatrix(0.0f, 0.0f, 0.0f, CVector(0, 0, 0)),
        MakeMatrix(0.0f, 0.0f, kPi / 2.0f, CVector(3, 0, 0)),
        MakeMatrix(1.1f, -0.4f, 2.7f, CVector(-20, 13, 0.5f)),
        MakeMatrix(-3.0f, 3.0f, -1.0f, CVector(1000, -2000, 30)),
    };
    for (const CMatrix& m : cases) {
        const CMatrix inv = Invert(m);
        CMatrix identity;
        identity.SetIdentity();
        ExpectMatrixNear(MultiplyMatrices(inv, m), identity, 1e-4f);
        // The translation here comes from cancelling coordinates of up to 2000, where neighbouring
        // floats lie about 0.0001 apart, so this check is looser.
        ExpectMatrixNear(MultiplyMatrices(m, inv), identity, 1e-3f);
        const CVector p(7.0f, -1.0f, 2.0f);
        ExpectVectorNear(MultiplyMatrixVector(inv, MultiplyMatrixVector(m, p)), p, 1e-3f);

        CMatrix out;
        InvertMatrix(m, out);
        // Tolerance 0: both forms of the inverse must give identical values, not merely close
        // ones.
        ExpectMatrixNear(out, inv, 0.0f);
        CMatrix self(m);  // inverting into the same matrix still gives the inverse
        // Source and result are one object, so no element may be overwritten while a later step
        // still needs its old value.
        InvertMatrix(self, self);
        ExpectMatrixNear(self, inv, 0.0f);
    }
}

// Only the directions of right and up count. Up keeps its direction, at becomes the unit vector
// along right x up, and right is rebuilt perpendicular to both, while the position stays exactly
// as it was. The at given in each case has no effect, even when it is zero or points the wrong
// way.
TEST(CMatrix, OrthonormaliseRebuildsARotationAroundTheUpAxis)
{
    struct Case {
        const char* name;
        CVector right, up, at;
    };
    // In the millimetre-sized case right x up is only about 2e-6 long. It must still be
    // normalised, not mistaken for the vanishing product of parallel axes.
    const Case cases[] = {
        {"already a rotation", {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"skewed and scaled", {2.0f, 0.3f, 0.1f}, {0.2f, 3.0f, -0.4f}, {0, 0, 0}},
        {"drifted", {0.99f, 0.02f, -0.01f}, {-0.03f, 1.01f, 0.02f}, {0.01f, 0.0f, 0.98f}},
        {"left-handed at is ignored", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"right nearly along up", {0.05f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0, 0, 1}},
        {"millimetre-sized rows", {1e-3f, 0.0f, 2e-4f}, {0.0f, 2e-3f, 1e-4f}, {0, 0, 0}},
        {"right pointing back against up's side", {-1.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMatrix m;
        m.right = c.right;
        m.up = c.up;
        m.at = c.at;
        m.position = CVector(1, 2, 3);
        m.Orthonormalise();
        EXPECT_TRUE(IsRotation(m));
        CVector up = c.up;
        up.Normalise();
        ExpectVectorNear(m.up, up);
        CVector at = CrossProduct(c.right, c.up);
        at.Normalise();
        ExpectVectorNear(m.at, at);
        // The rebuilt right may lean differently but must stay on the side of the old one; a
        // flipped right would give a negative dot product.
        EXPECT_GT(DotProduct(m.right, c.right), 0.0f);
        ExpectVectorNear(m.position, CVector(1, 2, 3), 0.0f);
    }
}

TEST(CMatrix, OrthonormaliseGivesTheseRows)
{
    // at = |right x up|, right = |up x at|, up = at x right.
    struct Case {
        const char* name;
        CVector right, up;
        CVector expectedRight, expectedUp, expectedAt;
    };
    // Used by the leaning case: right (2, 0, 0) x up (1, 1, 0) is (0, 0, 2), so at is (0, 0, 1).
    // Up normalises to (h, h, 0), and up x at gives right as (h, -h, 0).
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"identity", {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"right leaning on up", {2, 0, 0}, {1, 1, 0}, {h, -h, 0}, {h, h, 0}, {0, 0, 1}},
        {"quarter turn about z, scaled", {0, 3, 0}, {-0.5f, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"up along z", {1, 0, 0}, {0, 0, 4}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMatrix m;
        m.right = c.right;
        m.up = c.up;
        // A filler that must not influence the result, since at is computed from the other two
        // rows.
        m.at = CVector(5, 5, 5);
        m.position = CVector(-1, 0, 7);
        m.Orthonormalise();
        ExpectVectorNear(m.right, c.expectedRight);
        ExpectVectorNear(m.up, c.expectedUp);
        ExpectVectorNear(m.at, c.expectedAt);
        ExpectVectorNear(m.position, CVector(-1, 0, 7), 0.0f);
    }
}

TEST(CMatrix, OrthonormaliseOfParallelAxesStillGivesARotation)
{
    CMatrix m;
    m.right = CVector(0, 0, 2);
    m.up = CVector(0, 0, 1);
    m.at = CVector(0, 0, 0);
    m.position = CVector(0, 0, 0);
    m.Orthonormalise();
    // right x up vanishes, so at falls back to +x.
    ExpectVectorNear(m.at, CVector(1, 0, 0));
    // This is up x at with the fallback at: (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
    ExpectVectorNear(m.right, CVector(0, 1, 0));
    ExpectVectorNear(m.up, CVector(0, 0, 1));
    EXPECT_TRUE(IsRotation(m));
}

// SetRotateZ(a) makes up (-sin a, cos a, 0), and the heading recovers a from it. All angles here
// lie between -pi and pi, so none comes back wrapped by a full turn.
TEST(CMatrix, HeadingIsTheTurnAboutZFromPlusY)
{
    for (float a : {0.0f, 0.5f, -0.5f, 1.5707964f, -2.8f, 3.0f}) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(Rotated(&CMatrix::SetRotateZ, a).GetHeading(), a, 1e-5f);
    }
    CMatrix pitched;
    // The pitch scales the x and y of up by the same cos 0.4, so their ratio, and with it the
    // heading, does not change.
    pitched.SetRotate(0.4f, 0.0f, 1.0f);  // nose up: the heading stays
    EXPECT_NEAR(pitched.GetHeading(), 1.0f, 1e-5f);
}

// ---------------------------------------------------------------------------------
// The engine attachment. The engine's allocator is hooked to count frees per block.

namespace {

// Addresses of freed blocks in the order of the frees, kept as plain values to count and never to
// be dereferenced.
std::vector<void*> gFreed;

void* CountingMalloc(size_t size, rw::uint32) { return std::malloc(size); }
void* CountingRealloc(void* block, size_t size, rw::uint32) { return std::realloc(block, size); }
void CountingFree(void* block)
{
    gFreed.push_back(block);
    std::free(block);
}

// Starts the engine with the counting allocator for each test and ends it afterwards. A CMatrix
// that is local to a test body is destroyed before TearDown runs, so an owned engine matrix is
// freed while the engine is still up.
class CMatrixAttached : public testing::Test
{
protected:
    void SetUp() override
    {
        static const rw::MemoryFunctions memory = {CountingMalloc, CountingRealloc, CountingFree};
        ASSERT_TRUE(rw::Engine::init(&memory, 0));
        // Drops the frees recorded by earlier tests and by the engine's start.
        gFreed.clear();
    }
    void TearDown() override { rw::Engine::term(); }

    static long Frees(const void* block) { return std::count(gFreed.begin(), gFreed.end(), block); }

    // An engine matrix with recognisable rows and fourth words.
    static rw::Matrix* MakeEngineMatrix()
    {
        rw::Matrix* e = rw::Matrix::create();
        e->right = {1, 2, 3};
        e->up = {4, 5, 6};
        e->at = {7, 8, 9};
        e->pos = {10, 11, 12};
        // The first two flags describe the rows and no longer hold once other rows are written.
        // The extra bit 0x100 shows whether a write clears just those flags or the whole word.
        e->flags = rw::Matrix::TYPEORTHONORMAL | rw::Matrix::IDENTITY | 0x100;
        e->pad1 = 0xA1;
        e->pad2 = 0xA2;
        e->pad3 = 0xA3;
        return e;
    }

    // A write must clear the type and identity bits, leaving 0x100, and must not touch the three
    // pad words.
    static void ExpectFourthWordsKeptAndMarkedChanged(const rw::Matrix* e)
    {
        EXPECT_EQ(e->flags, 0x100u);
        EXPECT_EQ(e->pad1, 0xA1u);
        EXPECT_EQ(e->pad2, 0xA2u);
        EXPECT_EQ(e->pad3, 0xA3u);
    }
};

}  // namespace

TEST_F(CMatrixAttached, ConstructingAttachedCopiesTheEngineRowsIn)
{
    rw::Matrix* e = MakeEngineMatrix();
    {
        CMatrix m(e, false);
        EXPECT_EQ(m.m_attachment, e);
        EXPECT_FALSE(m.m_ownsAttachment);
        ExpectVectorNear(m.right, CVector(1, 2, 3), 0.0f);
        ExpectVectorNear(m.up, CVector(4, 5, 6), 0.0f);
        ExpectVectorNear(m.at, CVector(7, 8, 9), 0.0f);
        ExpectVectorNear(m.position, CVector(10, 11, 12), 0.0f);
    }
    EXPECT_EQ(Frees(e), 0);  // not owned: left alone
    e->destroy();
}

// Assign copies the rows, position and fourth words into m, then passes only x, y and z on to the
// engine matrix.
TEST_F(CMatrixAttached, WritingThroughCopiesXYZAndOnlyClearsTheChangedBits)
{
    rw::Matrix* e = MakeEngineMatrix();
    CMatrix m(e, true);
    CMatrix source = MakeMatrix(0.3f, 0.2f, 0.1f, CVector(-1, -2, -3));
    // Reaches m.rightW, but must not land in the engine matrix, whose flags are checked below.
    source.rightW = 42.0f;
    m.Assign(source);
    EXPECT_EQ(m.m_attachment, e);
    EXPECT_EQ(m.rightW, 42.0f);
    ExpectVectorNear(CVector(e->right.x, e->right.y, e->right.z), source.right, 0.0f);
    ExpectVectorNear(CVector(e->up.x, e->up.y, e->up.z), source.up, 0.0f);
    ExpectVectorNear(CVector(e->at.x, e->at.y, e->at.z), source.at, 0.0f);
    ExpectVectorNear(CVector(e->pos.x, e->pos.y, e->pos.z), source.position, 0.0f);
    ExpectFourthWordsKeptAndMarkedChanged(e);

    // Plain edits stay local until UpdateRW.
    m.SetTranslate(5, 6, 7);
    m.RotateZ(1.0f);
    // Still the x that Assign wrote, although m itself has since been moved and turned.
    EXPECT_EQ(e->pos.x, -1.0f);
    m.UpdateRW();
    ExpectVectorNear(CVector(e->pos.x, e->pos.y, e->pos.z), m.position, 0.0f);

    // Update reloads what the engine side changed.
    e->pos = {100, 200, 300};
    m.Update();
    ExpectVectorNear(m.position, CVector(100, 200, 300), 0.0f);
}

TEST_F(CMatrixAttached, MultiplyAssignWritesThrough)
{
    rw::Matrix* e = MakeEngineMatrix();
    CMatrix m(e, true);
    m.SetTranslate(1, 0, 0);
    CMatrix turn;
    turn.SetRotateZ(kPi / 2.0f);
    // SetTranslate stayed local, so this call has to push the whole product. Translation times
    // turn keeps the position at (1, 0, 0); the opposite order would swing it to (0, 1, 0).
    m.MultiplyAssign(turn);
    ExpectVectorNear(CVector(e->right.x, e->right.y, e->right.z), CVector(0, 1, 0));
    ExpectVectorNear(CVector(e->pos.x, e->pos.y, e->pos.z), CVector(1, 0, 0));
    ExpectFourthWordsKeptAndMarkedChanged(e);
}

// If a copy took over the attachment, both matrices would free the same block, and edits to the
// copy would reach the engine.
TEST_F(CMatrixAttached, CopiesAreNotAttached)
{
    rw::Matrix* e = MakeEngineMatrix();
    {
        CMatrix m(e, true);
        {
            CMatrix copy(m);
            EXPECT_EQ(copy.m_attachment, nullptr);
            EXPECT_FALSE(copy.m_ownsAttachment);
            ExpectMatrixNear(copy, m, 0.0f);
            copy.SetTranslate(-5, -5, -5);
            // With nothing attached this writes nowhere; the engine's x is still 10 afterwards.
            copy.UpdateRW();
        }
        EXPECT_EQ(Frees(e), 0);
        EXPECT_EQ(e->pos.x, 10.0f);
    }
    EXPECT_EQ(Frees(e), 1);
}

// However the owned matrix is released, the total must be one free: either the early call does it
// and the destructor does nothing more, or the destructor does it alone.
TEST_F(CMatrixAttached, AnOwnedEngineMatrixIsDestroyedExactlyOnce)
{
    struct Case {
        const char* name;
        void (*beforeDestruction)(CMatrix&);
        long freedBeforeDestruction;
    };
    const Case cases[] = {
        {"destroyed with the matrix", [](CMatrix&) {}, 0},
        {"detached first", [](CMatrix& m) { m.Detach(); }, 1},
        {"detached twice", [](CMatrix& m) { m.Detach(); m.Detach(); }, 1},
        {"explicitly destroyed first", [](CMatrix& m) { m.DestroyOwnedRW(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The allocator may hand out an address again, and a free recorded in the previous case
        // would then be counted for this one.
        gFreed.clear();
        rw::Matrix* e = MakeEngineMatrix();
        {
            CMatrix m(e, true);
            c.beforeDestruction(m);
            EXPECT_EQ(Frees(e), c.freedBeforeDestruction);
            // The flag alone therefore does not tell whether a matrix is still held.
            EXPECT_TRUE(m.m_ownsAttachment);  // detaching keeps the flag
        }
        EXPECT_EQ(Frees(e), 1);
    }
}

TEST_F(CMatrixAttached, AttachingReplacesAndDestroysTheOwnedMatrix)
{
    rw::Matrix* first = MakeEngineMatrix();
    rw::Matrix* second = MakeEngineMatrix();
    // Both engine matrices start with the same rows, so a different position shows that AttachRW
    // loaded the second one.
    second->pos = {-1, -1, -1};
    {
        CMatrix m(first, true);
        m.AttachRW(second, false);
        EXPECT_EQ(Frees(first), 1);
        EXPECT_EQ(m.m_attachment, second);
        EXPECT_FALSE(m.m_ownsAttachment);
        ExpectVectorNear(m.position, CVector(-1, -1, -1), 0.0f);
    }
    EXPECT_EQ(Frees(second), 0);
    second->destroy();
}

// Attaching normally frees the owned matrix first. For the matrix already held that would leave m
// pointing at freed memory, so neither call may free it; the one free comes with the destructor.
TEST_F(CMatrixAttached, ReattachingTheHeldMatrixKeepsIt)
{
    rw::Matrix* e = MakeEngineMatrix();
    {
        CMatrix m(e, true);
        m.AttachRW(e, true);
        m.AttachRWAndWrite(e, true);
        EXPECT_EQ(Frees(e), 0);
        EXPECT_EQ(m.m_attachment, e);
    }
    EXPECT_EQ(Frees(e), 1);
}

// The data flows opposite to AttachRW: the rows of m overwrite the target's and are not replaced
// by them. The matrix owned before is still freed.
TEST_F(CMatrixAttached, AttachingAndWritingPutsThisMatrixIntoTheEngine)
{
    rw::Matrix* owned = MakeEngineMatrix();
    rw::Matrix* target = MakeEngineMatrix();
    {
        CMatrix m(owned, true);
        m.SetRotate(0.5f, 0.0f, 1.0f);
        m.position = CVector(3, 2, 1);
        m.AttachRWAndWrite(target, true);
        EXPECT_EQ(Frees(owned), 1);
        ExpectVectorNear(CVector(target->right.x, target->right.y, target->right.z), m.right, 0.0f);
        ExpectVectorNear(CVector(target->pos.x, target->pos.y, target->pos.z), CVector(3, 2, 1), 0.0f);
        ExpectFourthWordsKeptAndMarkedChanged(target);

        m.AttachRWAndWrite(nullptr, false);  // null: destroys the owned one, writes nothing
        EXPECT_EQ(Frees(target), 1);
        EXPECT_EQ(m.m_attachment, nullptr);
        // With no attachment left, both calls must do nothing and not follow the null pointer.
        m.UpdateRW();
        m.Update();
    }
}
