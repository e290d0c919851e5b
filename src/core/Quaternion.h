#pragma once
// Rotation quaternions: (x, y, z) the axis scaled by the sine of half the angle, w its
// cosine. Used for animation keyframes and the orientations the net game syncs.

#include "src/core/Vector.h"

class CMatrix;

class CQuaternion
{
public:
    float x, y, z, w;

    CQuaternion() = default;  // not initialised
    constexpr CQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // The rotation by angle (radians) about axis; the axis is used as given.
    void Set(const CVector& axis, float angle);
    // Unit length; the zero quaternion becomes the identity (w = 1).
    void Normalise();
    // Writes the rotation rows of m only: no position, no write-through.
    void ToMatrix(CMatrix& m) const;
    // The inverse of ToMatrix for a rotation matrix.
    void FromMatrix(const CMatrix& m);
    // The orientation form the sync packets carry: the matrix read with its up and at
    // rows exchanged. Never takes the root of a negative number.
    void FromMatrixForSync(const CMatrix& m);
};

// Spherical interpolation from q1 (t = 0) to q2 (t = 1) along the shorter arc, in double
// precision; nearly equal rotations blend linearly. Nothing is written when q1 or q2 is
// null or t > 1. out may be q1 or q2.
void SlerpQuaternions(CQuaternion* out, const CQuaternion* q1, const CQuaternion* q2, float t);
// The same with the angle between q1 and q2 (acos of their dot product) and 1 / sin of it
// computed by the caller, for interpolating one pair many times. An angle above pi/2
// takes the shorter arc by turning towards -q2.
void SlerpQuaternionsWithAngle(CQuaternion& out, const CQuaternion& q1, const CQuaternion& q2, float angle,
                               float invSin, float t);
