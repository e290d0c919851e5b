/*
 * Pins down the conventions of the matrix and quaternion code: the direction of rotation, the
 * order of combining, inversion, flags and interpolation. Most tests send points through a matrix
 * and compare positions, so they hold whatever the storage layout. They use no engine fixture, as
 * only the maths is involved.
 */
#include "platform/rw/Core.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rw;

namespace {

void expectNearVector(V3d a, V3d b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

}  // namespace

TEST(RwMatrix, RotationFollowsTheRightHandRule)
{
    Matrix m = Matrix::identity();
    m.rotate({0, 0, 1}, 90.0f, COMBINEREPLACE);
    expectNearVector(transformPoint({1, 0, 0}, m), {0, 1, 0});
    expectNearVector(transformPoint({0, 1, 0}, m), {-1, 0, 0});
}

TEST(RwMatrix, CombineOrderDecidesWhichTransformationComesFirst)
{
    struct Case {
        CombineOp op;
        V3d expected;  // where the origin goes after translate (1,0,0) then rotate 90 about z
    };
    // Start with a translation by (1, 0, 0); then add a rotation by 90 degrees about z.
    const Case cases[] = {
        {COMBINEREPLACE, {0, 0, 0}},     // the rotation alone
        {COMBINEPRECONCAT, {1, 0, 0}},   // rotation applied first, in local space
        {COMBINEPOSTCONCAT, {0, 1, 0}},  // rotation applied after, in the parent's space
    };
    for (const Case& c : cases) {
        Matrix m = Matrix::identity();
        m.translate({1, 0, 0}, COMBINEREPLACE);
        m.rotate({0, 0, 1}, 90.0f, c.op);
        // A rotation applied first leaves the origin where it is, so only the move shows; applied
        // after, it swings the moved point from (1, 0, 0) to (0, 1, 0).
        expectNearVector(transformPoint({0, 0, 0}, m), c.expected);
    }
}

TEST(RwMatrix, InverseUndoesAGeneralTransformation)
{
    Matrix m = Matrix::identity();
    m.rotate({1, 2, 3}, 33.0f, COMBINEREPLACE);
    // Uneven scaling after the rotation leaves the axes no longer perpendicular, so transposing
    // the rotation part would not give the inverse.
    m.scale({2, 0.5f, 3}, COMBINEPOSTCONCAT);
    m.translate({4, -5, 6}, COMBINEPOSTCONCAT);
    Matrix inv;
    ASSERT_TRUE(invert(&inv, m));
    V3d p{0.3f, -7, 2};
    expectNearVector(transformPoint(transformPoint(p, m), inv), p);
}

TEST(RwMatrix, SingularMatrixInvertsToIdentityAndSaysSo)
{
    Matrix m = Matrix::identity();
    m.scale({0, 1, 1}, COMBINEREPLACE);
    Matrix inv;
    EXPECT_FALSE(invert(&inv, m));
    // The output is still written on failure, as the identity.
    EXPECT_TRUE(inv.isIdentity());
}

TEST(RwMatrix, MarkChangedClearsIdentityAndTypeBitsOnly)
{
    Matrix m = Matrix::identity();
    m.flags |= 0x100;
    m.markChanged();
    // Exact equality covers both sides: the added bit survives and everything identity() had set
    // is gone.
    EXPECT_EQ(m.flags, 0x100u);
}

TEST(RwQuat, MatrixFromQuaternionMatchesAxisAngleRotation)
{
    Quat q = quatFromAxisAngle({0.2f, 1, -0.4f}, 1.1f);
    Matrix a = Matrix::fromQuatTranslation(q, {1, 2, 3});
    Matrix b = Matrix::identity();
    // rotate takes degrees where quatFromAxisAngle takes radians. The axis is not of unit length,
    // so both must handle its length alike to agree.
    b.rotate({0.2f, 1, -0.4f}, 1.1f * 180.0f / 3.14159265f, COMBINEREPLACE);
    b.translate({1, 2, 3}, COMBINEPOSTCONCAT);
    V3d p{0.5f, -1, 2};
    expectNearVector(transformPoint(p, a), transformPoint(p, b));
}

TEST(RwQuat, SlerpHalfwayBetweenRotationsIsTheMiddleRotation)
{
    Quat a = quatFromAxisAngle({0, 0, 1}, 0.0f);
    Quat b = quatFromAxisAngle({0, 0, 1}, 1.0f);
    Quat m = slerp(a, b, 0.5f);
    // Expected z is sin(0.25), about 0.247. A plain average of the two quaternions would give
    // about 0.240, well outside the tolerance.
    Quat expected = quatFromAxisAngle({0, 0, 1}, 0.5f);
    EXPECT_NEAR(m.z, expected.z, 1e-5f);
    EXPECT_NEAR(m.w, expected.w, 1e-5f);
}
