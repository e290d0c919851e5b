// Quaternion set-up, matrix conversions and spherical interpolation.

#include "src/core/Quaternion.h"

#include "src/core/Matrix.h"

#include <algorithm>
#include <cmath>

void CQuaternion::Set(const CVector& axis, float angle)
{
    // A unit axis gives a unit quaternion. A quarter turn about z gives s = 0.7071 and (0, 0,
    // 0.7071, 0.7071), which ToMatrix turns into right = (0, 1, 0).
    const float s = std::sin(angle * 0.5f);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(angle * 0.5f);
}

void CQuaternion::Normalise()
{
    const float sq = x * x + y * y + z * z + w * w;
    // Dividing by a zero length would fill the components with NaN.
    if (sq != 0.0f) {
        const float len = std::sqrt(sq);
        x /= len;
        y /= len;
        z /= len;
        w /= len;
    } else {
        w = 1.0f;
    }
}

void CQuaternion::ToMatrix(CMatrix& m) const
{
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, xz = x * z, yz = y * z;
    const float wx = w * x, wy = w * y, wz = w * z;
    // These products give a pure rotation only for a unit quaternion; another length also scales
    // or skews the rows.
    m.right = CVector(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy));
    m.up = CVector(2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx));
    m.at = CVector(2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy));
}

void CQuaternion::FromMatrix(const CMatrix& m)
{
    // Starts from the largest of w, x, y and z (read off the diagonal) so that the
    // divisor 4 * that component is never small. Every root taken is of at least 1.
    const CVector& r = m.right;
    const CVector& u = m.up;
    const CVector& a = m.at;
    const float trace = r.x + u.y + a.z;
    // For a unit quaternion the trace is 4 * w * w - 1, so this branch means that w is at least a
    // half in size. The next two tests ask the same of x and y.
    if (trace >= 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float g = 0.5f / s;
        w = s * 0.5f;
        x = g * (u.z - a.y);
        y = g * (a.x - r.z);
        z = g * (r.y - u.x);
    } else if (r.x - u.y - a.z >= 0.0f) {
        // A half turn about x has the diagonal (1, -1, -1): the trace is -1, this sum is 3, s is 2
        // and x becomes 1.
        const float s = std::sqrt(r.x - u.y - a.z + 1.0f);
        const float g = 0.5f / s;
        x = s * 0.5f;
        y = g * (u.x + r.y);
        z = g * (a.x + r.z);
        w = g * (u.z - a.y);
    } else if (u.y - r.x - a.z >= 0.0f) {
        const float s = std::sqrt(u.y - r.x - a.z + 1.0f);
        const float g = 0.5f / s;
        y = s * 0.5f;
        x = g * (u.x + r.y);
        z = g * (a.y + u.z);
        w = g * (a.x - r.z);
    } else {
        // The four diagonal sums add up to zero, so with the other three negative this one is
        // positive.
        const float s = std::sqrt(a.z - r.x - u.y + 1.0f);
        const float g = 0.5f / s;
        z = s * 0.5f;
        x = g * (a.x + r.z);
        y = g * (a.y + u.z);
        w = g * (r.y - u.x);
    }
}

void CQuaternion::FromMatrixForSync(const CMatrix& m)
{
    const CVector& A = m.right;
    const CVector& B = m.at;
    const CVector& C = m.up;
    // Rounding can push a sum that should be zero slightly below it, hence the clamp.
    auto half = [](float v) { return std::sqrt(std::max(0.0f, v)) * 0.5f; };
    // copysign keeps the sign bit of a -0 difference.
    w = half(1.0f + A.x + B.y + C.z);
    // The diagonal gives only sizes; the signs come from the off-diagonal differences, with w
    // taken as not negative.
    x = std::copysign(half(1.0f + A.x - B.y - C.z), C.y - B.z);
    y = std::copysign(half(1.0f - A.x + B.y - C.z), A.z - C.x);
    z = std::copysign(half(1.0f - A.x - B.y + C.z), B.x - A.y);
}

void SlerpQuaternions(CQuaternion* out, const CQuaternion* q1, const CQuaternion* q2, float t)
{
    if (!out || !q1 || !q2 || t > 1.0f)
        return;
    // Both inputs are copied before the first write, which is what lets out be one of them.
    const double ax = q1->x, ay = q1->y, az = q1->z, aw = q1->w;
    double bx = q2->x, by = q2->y, bz = q2->z, bw = q2->w;
    double d = ax * bx + ay * by + az * bz + aw * bw;
    // q and -q are the same rotation, so flipping q2 picks the shorter arc and keeps the angle
    // within pi/2.
    if (d < 0.0) {
        bx = -bx;
        by = -by;
        bz = -bz;
        bw = -bw;
        d = -d;
    }
    double k1 = 1.0 - t;
    double k2 = t;
    // Near d = 1 the sine approaches zero and its inverse blows up. The plain weights used from d
    // = 0.99 upwards leave the result at most about 0.25% short of unit length.
    if (1.0 - d > 0.01) {
        const double angle = std::acos(d);
        const double invSin = 1.0 / std::sin(angle);
        k1 = std::sin(k1 * angle) * invSin;
        k2 = std::sin(t * angle) * invSin;
    }
    out->x = static_cast<float>(k1 * ax + k2 * bx);
    out->y = static_cast<float>(k1 * ay + k2 * by);
    out->z = static_cast<float>(k1 * az + k2 * bz);
    out->w = static_cast<float>(k1 * aw + k2 * bw);
}

void SlerpQuaternionsWithAngle(CQuaternion& out, const CQuaternion& q1, const CQuaternion& q2, float angle,
                               float invSin, float t)
{
    // The sine of a zero angle has no finite inverse, so invSin must not be used here.
    if (angle == 0.0f) {
        out = q2;
        return;
    }
    constexpr float kPi = 3.1415927f;
    float k1, k2;
    // sin(pi - angle) equals sin(angle), so the caller's invSin still fits. At t = 1, k1 is 0 and
    // k2 is -1, which ends on -q2, the same rotation as q2.
    if (angle > kPi / 2.0f) {
        const float rest = kPi - angle;
        k1 = std::sin(rest * (1.0f - t));
        k2 = -std::sin(rest * t);
    } else {
        k1 = std::sin((1.0f - t) * angle);
        k2 = std::sin(angle * t);
    }
    k1 *= invSin;
    k2 *= invSin;
    const CQuaternion a = q1, b = q2;
    out.x = a.x * k1 + b.x * k2;
    out.y = a.y * k1 + b.y * k2;
    out.z = a.z * k1 + b.z * k2;
    out.w = a.w * k1 + b.w * k2;
}
