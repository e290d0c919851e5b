/*
 * Compares vectors, matrices and quaternions component by component with GoogleTest's non-fatal
 * EXPECT_NEAR, so one call can report several wrong components. The matrix checks are built on the
 * vector check and add a scoped trace naming the row, which then appears in the failure message. A
 * tolerance of 0 demands equal values.
 */
#pragma once
// Comparisons shared by the math-type tests.

#include "src/core/Matrix.h"
#include "src/core/Quaternion.h"

#include <gtest/gtest.h>

inline void ExpectVectorNear(const CVector& actual, const CVector& expected, float tol = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// The position is left out here and added by ExpectMatrixNear; neither compares the fourth words
// of the rows.
inline void ExpectRotationNear(const CMatrix& actual, const CMatrix& expected, float tol = 1e-5f)
{
    {
        SCOPED_TRACE("right");
        ExpectVectorNear(actual.right, expected.right, tol);
    }
    {
        SCOPED_TRACE("up");
        ExpectVectorNear(actual.up, expected.up, tol);
    }
    {
        SCOPED_TRACE("at");
        ExpectVectorNear(actual.at, expected.at, tol);
    }
}

inline void ExpectMatrixNear(const CMatrix& actual, const CMatrix& expected, float tol = 1e-5f)
{
    ExpectRotationNear(actual, expected, tol);
    SCOPED_TRACE("position");
    ExpectVectorNear(actual.position, expected.position, tol);
}

// Equal rotations: q and -q are the same rotation.
inline void ExpectSameRotation(const CQuaternion& actual, const CQuaternion& expected, float tol = 1e-5f)
{
    // For unit quaternions the dot product is 1 for equal ones and -1 for q against -q. A negative
    // value flips the expected side, so (0, 0, 0, -1) matches (0, 0, 0, 1).
    const float dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w;
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x, sign * expected.x, tol);
    EXPECT_NEAR(actual.y, sign * expected.y, tol);
    EXPECT_NEAR(actual.z, sign * expected.z, tol);
    EXPECT_NEAR(actual.w, sign * expected.w, tol);
}

// Stricter than ExpectSameRotation: q and -q count as different here.
inline void ExpectQuaternionNear(const CQuaternion& actual, const CQuaternion& expected, float tol = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
    EXPECT_NEAR(actual.w, expected.w, tol);
}

// A rigid placement: the rotation SetRotate builds, then a translation.
inline CMatrix MakeMatrix(float rx, float ry, float rz, const CVector& pos)
{
    CMatrix m;
    m.SetRotate(rx, ry, rz);
    m.position = pos;
    m.rightW = m.upW = m.atW = m.positionW = 0.0f;
    return m;
}
