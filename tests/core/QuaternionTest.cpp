/*
 * Checks quaternion conversion, normalising and interpolation against answers known in advance:
 * single-axis matrix rotations, components worked out by hand, and AxisAngle at the angle the
 * result should have. Inputs come mainly from AxisAngle, and RotationOf turns a quaternion into a
 * matrix where rotations are to be compared. A quaternion and its negative stand for the same
 * rotation, so several cases also pin down which of the two signs comes out. The interpolation
 * tests cover the values of t, equal, opposite and nearly equal inputs, null pointers and an
 * output that is also an input.
 */
#include "src/core/Quaternion.h"

#include "src/core/Matrix.h"
#include "tests/core/MathTestSupport.h"
#include "tests/support/TestMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {


CQuaternion AxisAngle(const CVector& axis, float angle)
{
    CQuaternion q;
    q.Set(axis, angle);
    return q;
}

// The identity comes first because ToMatrix fills in the rotation and leaves the position as it
// was; without it the rest of the matrix would not be set here.
CMatrix RotationOf(const CQuaternion& q)
{
    CMatrix m;
    m.SetIdentity();
    q.ToMatrix(m);
    return m;
}

// For unit quaternions this is the cosine of half the angle between the two rotations. Given the
// same quaternion twice it is the squared length.
float Dot(const CQuaternion& a, const CQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

}  // namespace

TEST(CQuaternion, AxisAngleRotationMatchesTheMatrixRotation)
{
    for (float a : {-2.0f, -0.5f, 0.0f, 0.8f, 3.0f}) {
        SCOPED_TRACE(a);
        CMatrix expected;
        expected.SetRotateX(a);
        ExpectRotationNear(RotationOf(AxisAngle(CVector(1, 0, 0), a)), expected);
        expected.SetRotateY(a);
        ExpectRotationNear(RotationOf(AxisAngle(CVector(0, 1, 0), a)), expected);
        expected.SetRotateZ(a);
        ExpectRotationNear(RotationOf(AxisAngle(CVector(0, 0, 1), a)), expected);
    }
}

TEST(CQuaternion, ToMatrixLeavesThePositionAndAttachmentAlone)
{
    CMatrix m;
    m.SetTranslate(4, 5, 6);
    AxisAngle(CVector(0, 0, 1), 1.0f).ToMatrix(m);
    // A tolerance of 0 asks for the exact position: ToMatrix must not touch it at all.
    ExpectVectorNear(m.position, CVector(4, 5, 6), 0.0f);
    EXPECT_EQ(m.m_attachment, nullptr);
}

TEST(CQuaternion, NormaliseGivesUnitLengthOrTheIdentityForZero)
{
    struct Case {
        CQuaternion in, expected;
    };
    // The expected values are the input divided by its length: (0, 3, 0, 4) has length 5 and gives
    // 0.6 and 0.8, and (-1, 1, -1, 1) has length 2. The zero quaternion has no length to divide by
    // and must become the identity.
    const Case cases[] = {
        {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
        {{2, 0, 0, 0}, {1, 0, 0, 0}},
        {{-1, 1, -1, 1}, {-0.5f, 0.5f, -0.5f, 0.5f}},
        {{0, 0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        CQuaternion q = c.in;
        q.Normalise();
        ExpectQuaternionNear(q, c.expected, 1e-6f);
    }
}

TEST(CQuaternion, FromMatrixRecoversTheRotationFromEveryDiagonalCase)
{
    struct Case {
        const char* name;
        CVector axis;
        float angle;
    };
    // The trace of a rotation matrix is 1 + 2 cos(angle). It is about 2.65 for the turn of 0.6 and
    // about -0.98 for 3.0, where w is too small to divide by and the largest diagonal element has
    // to lead. The half turn about the diagonal makes all three elements -1/3, a tie in which
    // rounding may pick any of them.
    const Case cases[] = {
        {"identity", {0, 0, 1}, 0.0f},
        {"small turn, trace positive", {0.36f, -0.48f, 0.8f}, 0.6f},
        {"right.x largest", {1, 0, 0}, 3.0f},
        {"up.y largest", {0, 1, 0}, 3.0f},
        {"at.z largest", {0, 0, 1}, -3.0f},
        {"half turn about a diagonal", {0.57735027f, 0.57735027f, 0.57735027f}, kPi},
        {"near half turn, mixed axis", {0.2f, -0.9f, 0.38729833f}, 2.9f},
        {"near half turn, z-heavy", {0.1f, 0.3f, -0.9486833f}, 3.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CQuaternion source = AxisAngle(c.axis, c.angle);
        const CMatrix m = RotationOf(source);
        CQuaternion q;
        q.FromMatrix(m);
        ExpectSameRotation(q, source, 1e-5f);
        // Converting back also checks that the recovered components belong together, whichever
        // sign the quaternion has.
        ExpectRotationNear(RotationOf(q), m, 1e-5f);
    }
}

TEST(CQuaternion, FromMatrixOfAZRotationKeepsWPositive)
{
    CMatrix m;
    m.SetRotateZ(-1.2f);
    CQuaternion q;
    q.FromMatrix(m);
    // Here the sign counts: z is about -0.565 and w about 0.825. The negated quaternion is the
    // same rotation but not the expected answer.
    ExpectQuaternionNear(q, {0, 0, std::sin(-0.6f), std::cos(-0.6f)});
}

TEST(CQuaternion, SyncFormReadsTheMatrixWithUpAndAtExchanged)
{
    // Rows right, at, up forming a turn by a about the third axis give (0, 0, sin(a/2), cos(a/2)).
    for (float a : {-2.5f, -0.4f, 0.0f, 0.7f, 2.0f}) {
        SCOPED_TRACE(a);
        const float c = std::cos(a), s = std::sin(a);
        CMatrix m;
        m.right = CVector(c, -s, 0);
        m.at = CVector(s, c, 0);
        m.up = CVector(0, 0, 1);
        CQuaternion q;
        q.FromMatrixForSync(m);
        // The angles all lie within a half turn, so the expected w is positive: -2.5 gives
        // cos(-1.25), about 0.315.
        ExpectQuaternionNear(q, {0, 0, std::sin(a / 2.0f), std::cos(a / 2.0f)});
    }
}

TEST(CQuaternion, SyncFormClampsNegativeTermsAndCopiesTheSignBit)
{
    CMatrix m;
    m.right = CVector(-2, 0, 0);
    m.at = CVector(0, -2, 0);
    m.up = CVector(0, 0, -2);
    CQuaternion q;
    q.FromMatrixForSync(m);
    EXPECT_EQ(q.w, 0.0f);  // the root of 1 - 6 clamped: no NaN
    // The x term is 1 + right.x - at.y - up.z = 1 - 2 + 2 + 2 = 3, and x is half its root.
    EXPECT_FLOAT_EQ(q.x, std::sqrt(3.0f) / 2.0f);

    // A difference of -0 gives the negative sign, +0 the positive one.
    m.right = CVector(1, 0, -0.0f);
    m.at = CVector(0, -1, 0);
    m.up = CVector(0, -0.0f, -1);
    q.FromMatrixForSync(m);
    EXPECT_EQ(q.x, -1.0f);         // -0 - 0
    EXPECT_TRUE(std::signbit(q.y));  // -0 - 0, on a zero magnitude
    EXPECT_FALSE(std::signbit(q.z)); // 0 - 0
    EXPECT_EQ(q.w, 0.0f);
}

TEST(SlerpQuaternions, InterpolatesAlongTheShorterArc)
{
    const CQuaternion identity(0, 0, 0, 1);
    const CQuaternion quarter = AxisAngle(CVector(0, 0, 1), kPi / 2.0f);
    const CQuaternion quarterNegated(-quarter.x, -quarter.y, -quarter.z, -quarter.w);
    struct Case {
        const char* name;
        CQuaternion q2;
        float t;
        CQuaternion expected;
    };
    // The full arc is pi/2, so t = 0.25 must land on pi/8. A negative t is not clamped: -0.5 runs
    // backwards to -pi/4. The negated end has a dot product of about -0.707 with the identity and
    // must still give the same middle as the plain one.
    const Case cases[] = {
        {"start", quarter, 0.0f, identity},
        {"end", quarter, 1.0f, quarter},
        {"middle", quarter, 0.5f, AxisAngle(CVector(0, 0, 1), kPi / 4.0f)},
        {"a quarter of the way", quarter, 0.25f, AxisAngle(CVector(0, 0, 1), kPi / 8.0f)},
        {"negated end takes the short way", quarterNegated, 0.5f, AxisAngle(CVector(0, 0, 1), kPi / 4.0f)},
        {"before the start", quarter, -0.5f, AxisAngle(CVector(0, 0, 1), -kPi / 4.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The nines make a call that writes nothing fail the comparison.
        CQuaternion out(9, 9, 9, 9);
        SlerpQuaternions(&out, &identity, &c.q2, c.t);
        ExpectQuaternionNear(out, c.expected, 1e-6f);
    }
}

TEST(SlerpQuaternions, EqualOrOppositeInputsGiveTheFirstForEveryT)
{
    const CQuaternion q1 = AxisAngle(CVector(0.6f, 0.0f, 0.8f), 1.3f);
    const CQuaternion opposite(-q1.x, -q1.y, -q1.z, -q1.w);
    // The opposite quaternion is the same rotation, so there is no arc to travel. The result keeps
    // the sign of q1 even at t = 1, where the second input is -q1.
    for (const CQuaternion& q2 : {q1, opposite}) {
        for (float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
            SCOPED_TRACE(t);
            CQuaternion out;
            SlerpQuaternions(&out, &q1, &q2, t);
            ExpectQuaternionNear(out, q1, 1e-6f);
        }
    }
}

TEST(SlerpQuaternions, EdgeCasesOfTheInputsPairing)
{
    const CQuaternion identity(0, 0, 0, 1);
    const CQuaternion tilted = AxisAngle(CVector(0.48f, -0.6f, 0.64f), 2.2f);
    const CQuaternion minusTilted(-tilted.x, -tilted.y, -tilted.z, -tilted.w);
    // Here w = cos(0.75 pi), about -0.707, which is also the dot product with the identity. The
    // negative of this quaternion is a turn of -pi/2, so the cases below expect -pi/4 halfway and
    // -pi/2 at the end.
    const CQuaternion threeQuarterTurn = AxisAngle(CVector(0, 0, 1), 1.5f * kPi);  // w < 0
    // The dot product with tilted is about 1 - 1.25e-7, only a step or two below 1 in a float,
    // where an angle taken from it is very coarse.
    const CQuaternion nearTilted = AxisAngle(CVector(0.48f, -0.6f, 0.64f), 2.2f + 1e-3f);
    const CQuaternion minusNearTilted(-nearTilted.x, -nearTilted.y, -nearTilted.z, -nearTilted.w);
    struct Case {
        const char* name;
        CQuaternion q1, q2;
        float t;
        CQuaternion expected;
    };
    const Case cases[] = {
        {"identical, start", tilted, tilted, 0.0f, tilted},
        {"identical, inside", tilted, tilted, 0.37f, tilted},
        {"identical, end", tilted, tilted, 1.0f, tilted},
        {"opposite, inside", tilted, minusTilted, 0.61f, tilted},
        {"opposite, end", tilted, minusTilted, 1.0f, tilted},
        // Negative dot: q2 is negated and the shorter arc taken, so t = 1 ends on -q2.
        {"negative dot, middle", identity, threeQuarterTurn, 0.5f, AxisAngle(CVector(0, 0, 1), -kPi / 4.0f)},
        {"negative dot, end", identity, threeQuarterTurn, 1.0f, AxisAngle(CVector(0, 0, 1), -kPi / 2.0f)},
        {"negative dot, start", identity, threeQuarterTurn, 0.0f, identity},
        {"tiny angle", tilted, nearTilted, 0.5f, AxisAngle(CVector(0.48f, -0.6f, 0.64f), 2.2f + 0.5e-3f)},
        {"tiny angle, negative dot", tilted, minusNearTilted, 0.25f,
         AxisAngle(CVector(0.48f, -0.6f, 0.64f), 2.2f + 0.25e-3f)},
        {"tiny angle from the identity", identity, AxisAngle(CVector(1, 0, 0), 2e-6f), 0.5f,
         AxisAngle(CVector(1, 0, 0), 1e-6f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuaternion out(9, 9, 9, 9);
        SlerpQuaternions(&out, &c.q1, &c.q2, c.t);
        ExpectQuaternionNear(out, c.expected, 1e-6f);
    }
}

TEST(SlerpQuaternions, NearlyEqualRotationsBlendLinearlyAndOthersStayUnit)
{
    // Rotation gaps about one axis; the quaternions' dot product is cos(gap / 2), so the
    // linear blend applies up to a gap of about 0.28 rad (1 - dot <= 0.01).
    struct Case {
        float gap;
        bool linear;
    };
    // The gaps 0.2 and 0.3 stand on either side of the limit: 1 - cos(0.1) is about 0.005 and 1 -
    // cos(0.15) about 0.0112.
    const Case cases[] = {{1e-7f, true}, {1e-4f, true}, {0.05f, true}, {0.2f, true}, {0.3f, false}, {1.0f, false}};
    const CQuaternion q1 = AxisAngle(CVector(1, 0, 0), 0.5f);
    const float t = 0.3f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        const CQuaternion q2 = AxisAngle(CVector(1, 0, 0), 0.5f + c.gap);
        CQuaternion out;
        SlerpQuaternions(&out, &q1, &q2, t);
        // A dot product rounded above 1 would turn acos into NaN, and a zero sine would divide by
        // zero. Both inputs turn about x, so x and w are the components at stake.
        ASSERT_TRUE(std::isfinite(out.x) && std::isfinite(out.w));
        if (c.linear) {
            const CQuaternion blend((1 - t) * q1.x + t * q2.x, (1 - t) * q1.y + t * q2.y, (1 - t) * q1.z + t * q2.z,
                                    (1 - t) * q1.w + t * q2.w);
            ExpectQuaternionNear(out, blend, 1e-6f);
            // The squared length is 1 - 2t(1 - t)(1 - dot): for the gap of 0.2 that is 1 - 0.42 *
            // 0.005, about 0.998. The blend is not normalised again.
            EXPECT_GT(Dot(out, out), 0.99f);  // slightly short of unit, never more than 1 - dot
        } else {
            ExpectQuaternionNear(out, AxisAngle(CVector(1, 0, 0), 0.5f + t * c.gap), 1e-6f);
        }
    }
}

TEST(SlerpQuaternions, WritesNothingPastTheEndOrWithoutBothInputs)
{
    const CQuaternion q1(0, 0, 0, 1), q2 = AxisAngle(CVector(0, 1, 0), 1.0f);
    const CQuaternion untouched(7, 7, 7, 7);
    // One output serves all the calls, so a write by any of them shows in the single exact
    // comparison at the end. The call with a null output passes by not crashing.
    CQuaternion out = untouched;
    SlerpQuaternions(&out, &q1, &q2, 1.5f);
    SlerpQuaternions(&out, &q1, &q2, 1.0001f);
    SlerpQuaternions(&out, nullptr, &q2, 0.5f);
    SlerpQuaternions(&out, &q1, nullptr, 0.5f);
    SlerpQuaternions(nullptr, &q1, &q2, 0.5f);
    ExpectQuaternionNear(out, untouched, 0.0f);
}

TEST(SlerpQuaternions, OutputMayBeAnInput)
{
    CQuaternion q1(0, 0, 0, 1);
    const CQuaternion q2 = AxisAngle(CVector(0, 0, 1), 2.0f);
    // All of q1 must be read before the first component is written, or later components would be
    // computed from the new values. Half of the turn by 2.0 is 1.0.
    SlerpQuaternions(&q1, &q1, &q2, 0.5f);
    ExpectQuaternionNear(q1, AxisAngle(CVector(0, 0, 1), 1.0f), 1e-6f);
}

TEST(SlerpQuaternionsWithAngle, MatchesTheFullInterpolation)
{
    const CQuaternion q1 = AxisAngle(CVector(0, 1, 0), 0.3f);
    struct Case {
        const char* name;
        CQuaternion q2;
    };
    const CQuaternion far = AxisAngle(CVector(0, 1, 0), 2.3f);
    const Case cases[] = {
        {"acute", AxisAngle(CVector(0, 1, 0), 1.5f)},
        {"obtuse dot, short way through -q2", {-far.x, -far.y, -far.z, -far.w}},
        {"over pi/2 apart", AxisAngle(CVector(0, 1, 0), 0.3f + 3.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The angle comes from the signed dot product. For the negated end that is -cos(1), so the
        // angle is about 2.14, and for the turn 3.5 further on it is 1.75. In both the function
        // has to find the shorter way from an angle above pi/2.
        const float angle = std::acos(Dot(q1, c.q2));
        const float invSin = 1.0f / std::sin(angle);
        for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
            SCOPED_TRACE(t);
            CQuaternion out, expected;
            SlerpQuaternionsWithAngle(out, q1, c.q2, angle, invSin, t);
            SlerpQuaternions(&expected, &q1, &c.q2, t);
            ExpectSameRotation(out, expected, 1e-5f);
        }
    }
}

TEST(SlerpQuaternionsWithAngle, ZeroAngleGivesTheSecond)
{
    const CQuaternion q1(0, 0, 0, 1), q2(0.5f, 0.5f, 0.5f, 0.5f);
    CQuaternion out;
    // The two inputs are really 120 degrees apart, so it is the angle argument alone that selects
    // this case. Neither the 123 nor t may influence the result, which is exactly q2.
    SlerpQuaternionsWithAngle(out, q1, q2, 0.0f, 123.0f, 0.25f);
    ExpectQuaternionNear(out, q2, 0.0f);
}
