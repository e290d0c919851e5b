// Vectors, matrices and quaternions.

#include "platform/rw/Core.h"

#include <cmath>
#include <cstring>

namespace rw {

namespace {

constexpr float32 kPi = 3.14159265358979323846f;
constexpr float32 kEpsilon = 1e-5f;

// The tolerance is absolute, not relative, which suits the entries near 0 and 1 that isIdentity
// compares.
bool near(float32 a, float32 b) { return std::fabs(a - b) < kEpsilon; }

// Needs k at unit length; c and s are the cosine and sine of the angle, passed in so that rotate
// computes them once for three axes. With v = (1,0,0), k = (0,0,1) and 90 degrees, k x v is
// (0,1,0) and kv is 0, so the result is (0,1,0).
V3d rotateVector(V3d v, V3d k, float32 c, float32 s)
{
    // Rodrigues: v cos + (k x v) sin + k (k . v)(1 - cos)
    V3d kxv = cross(k, v);
    float32 kv = dot(k, v) * (1.0f - c);
    return {v.x * c + kxv.x * s + k.x * kv, v.y * c + kxv.y * s + k.y * kv, v.z * c + kxv.z * s + k.z * kv};
}

// Vectors are rows, so the left factor of mult acts first: COMBINEPRECONCAT applies t before the
// existing transform, COMBINEPOSTCONCAT after it. Passing m as both input and output works because
// mult builds its result in a local.
void combine(Matrix* m, const Matrix& t, CombineOp op)
{
    switch (op) {
    case COMBINEREPLACE:
        *m = t;
        break;
    case COMBINEPRECONCAT:
        mult(m, t, *m);
        break;
    case COMBINEPOSTCONCAT:
        mult(m, *m, t);
        break;
    }
}

}  // namespace

float32 length(V3d a) { return std::sqrt(dot(a, a)); }

V3d normalize(V3d a)
{
    float32 len = length(a);
    // A zero vector comes back unchanged, which avoids dividing by zero.
    if (len <= 0.0f)
        return a;
    return scale(a, 1.0f / len);
}

Matrix Matrix::identity()
{
    Matrix m;
    std::memset(&m, 0, sizeof m);
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = TYPEORTHONORMAL | IDENTITY;
    return m;
}

Matrix* Matrix::create()
{
    auto* m = static_cast<Matrix*>(engineMalloc(sizeof(Matrix), MEMHINT_EVENT));
    if (!m)
        return nullptr;
    m->setIdentity();
    return m;
}

void Matrix::destroy() { engineFree(this); }

void Matrix::setIdentity() { *this = identity(); }

// Judges by the values and ignores the IDENTITY flag, so optimize can use it to decide whether to
// set that flag.
bool Matrix::isIdentity() const
{
    return near(right.x, 1) && near(right.y, 0) && near(right.z, 0) && near(up.x, 0) && near(up.y, 1) &&
           near(up.z, 0) && near(at.x, 0) && near(at.y, 0) && near(at.z, 1) && near(pos.x, 0) &&
           near(pos.y, 0) && near(pos.z, 0);
}

// Derives the type flags again from the present values. Rows (2,0,0), (0,1,0), (0,0,1) are
// perpendicular but not all unit length, so they give TYPEORTHOGONAL; rows that are not
// perpendicular give TYPENORMAL whatever their length.
void Matrix::optimize()
{
    flags &= ~uint32(CHANGEDMASK);
    bool unit = std::fabs(dot(right, right) - 1) < 1e-3f && std::fabs(dot(up, up) - 1) < 1e-3f &&
                std::fabs(dot(at, at) - 1) < 1e-3f;
    bool perpendicular = std::fabs(dot(right, up)) < 1e-3f && std::fabs(dot(right, at)) < 1e-3f &&
                         std::fabs(dot(up, at)) < 1e-3f;
    flags |= (unit && perpendicular) ? TYPEORTHONORMAL : (perpendicular ? TYPEORTHOGONAL : TYPENORMAL);
    if (isIdentity())
        flags |= IDENTITY;
}

// The product applies a first, then b. It is built in a local so that out may be the same matrix
// as a or b.
void mult(Matrix* out, const Matrix& a, const Matrix& b)
{
    Matrix r;
    auto row = [&b](V3d v) {
        return V3d{v.x * b.right.x + v.y * b.up.x + v.z * b.at.x, v.x * b.right.y + v.y * b.up.y + v.z * b.at.y,
                   v.x * b.right.z + v.y * b.up.z + v.z * b.at.z};
    };
    r.right = row(a.right);
    r.up = row(a.up);
    r.at = row(a.at);
    // The position of a passes through b like a point. If a.pos is (1,0,0) and b doubles and then
    // moves by (0,5,0), the result is (2,5,0).
    r.pos = add(row(a.pos), b.pos);
    // Only bits set in both factors survive, so the product is marked IDENTITY only when both
    // were.
    r.flags = (a.flags & b.flags) & (Matrix::TYPEMASK | Matrix::IDENTITY);
    r.pad1 = r.pad2 = r.pad3 = 0;
    *out = r;
}

bool invert(Matrix* out, const Matrix& m)
{
    const V3d& r = m.right;
    const V3d& u = m.up;
    const V3d& a = m.at;
    // Inverse of the 3x3 part via cofactors (rows of the inverse are columns of the
    // adjugate divided by the determinant).
    float32 det = r.x * (u.y * a.z - u.z * a.y) - r.y * (u.x * a.z - u.z * a.x) + r.z * (u.x * a.y - u.y * a.x);
    // A determinant this small counts as singular: a uniform scale of 0.00005 gives 1.25e-13 and
    // ends here. The output is still filled, with the identity, so callers must look at the return
    // value to notice.
    if (std::fabs(det) < 1e-12f) {
        *out = Matrix::identity();
        return false;
    }
    float32 inv = 1.0f / det;
    Matrix o;
    o.right = {(u.y * a.z - u.z * a.y) * inv, (r.z * a.y - r.y * a.z) * inv, (r.y * u.z - r.z * u.y) * inv};
    o.up = {(u.z * a.x - u.x * a.z) * inv, (r.x * a.z - r.z * a.x) * inv, (r.z * u.x - r.x * u.z) * inv};
    o.at = {(u.x * a.y - u.y * a.x) * inv, (r.y * a.x - r.x * a.y) * inv, (r.x * u.y - r.y * u.x) * inv};
    V3d p = m.pos;
    // The inverse must send m.pos back to the origin, so its translation is -p taken through the
    // inverted 3x3 part. For a scale of 2 with position (4,0,0) this gives (-2,0,0), and the point
    // 4 maps to 4 * 0.5 - 2 = 0.
    o.pos = {-(p.x * o.right.x + p.y * o.up.x + p.z * o.at.x), -(p.x * o.right.y + p.y * o.up.y + p.z * o.at.y),
             -(p.x * o.right.z + p.y * o.up.z + p.z * o.at.z)};
    o.flags = m.flags & (Matrix::TYPEMASK | Matrix::IDENTITY);
    o.pad1 = o.pad2 = o.pad3 = 0;
    *out = o;
    return true;
}

// Leaves out m.pos, so this suits directions; transformPoint adds the position.
V3d transformVector(V3d v, const Matrix& m)
{
    return {v.x * m.right.x + v.y * m.up.x + v.z * m.at.x, v.x * m.right.y + v.y * m.up.y + v.z * m.at.y,
            v.x * m.right.z + v.y * m.up.z + v.z * m.at.z};
}

V3d transformPoint(V3d p, const Matrix& m) { return add(transformVector(p, m), m.pos); }

// Each element is read in full before it is written, so out and in may be the same array.
void transformPoints(V3d* out, const V3d* in, int32 count, const Matrix& m)
{
    for (int32 i = 0; i < count; i++)
        out[i] = transformPoint(in[i], m);
}

void transformVectors(V3d* out, const V3d* in, int32 count, const Matrix& m)
{
    for (int32 i = 0; i < count; i++)
        out[i] = transformVector(in[i], m);
}

// The rows of a rotation are the rotated axes, so each unit axis is turned in place of deriving
// the nine terms. For 90 degrees about z, right becomes (0,1,0) and up becomes (-1,0,0).
Matrix* Matrix::rotate(V3d axis, float32 angleDegrees, CombineOp op)
{
    float32 rad = angleDegrees * kPi / 180.0f;
    V3d k = normalize(axis);
    float32 c = std::cos(rad), s = std::sin(rad);
    Matrix t = identity();
    t.right = rotateVector({1, 0, 0}, k, c, s);
    t.up = rotateVector({0, 1, 0}, k, c, s);
    t.at = rotateVector({0, 0, 1}, k, c, s);
    // Replaces the flags set by identity(), whose IDENTITY bit no longer holds for this matrix.
    t.flags = TYPEORTHONORMAL;
    combine(this, t, op);
    return this;
}

Matrix* Matrix::rotate(const Quat& q, CombineOp op)
{
    Matrix t = fromQuatTranslation(q, {0, 0, 0});
    combine(this, t, op);
    return this;
}

Matrix* Matrix::translate(V3d v, CombineOp op)
{
    Matrix t = identity();
    t.pos = v;
    t.flags = TYPEORTHONORMAL;
    combine(this, t, op);
    return this;
}

Matrix* Matrix::scale(V3d s, CombineOp op)
{
    Matrix t = identity();
    t.right.x = s.x;
    t.up.y = s.y;
    t.at.z = s.z;
    t.flags = TYPENORMAL;
    combine(this, t, op);
    return this;
}

Matrix* Matrix::transform(const Matrix& m, CombineOp op)
{
    Matrix t = m;
    combine(this, t, op);
    return this;
}

// Keeps the direction of at, takes right as up x at and rebuilds up from those two, so up only has
// to be not parallel to at. With at (0,0,2) and up (0,1,1), the rows become (1,0,0), (0,1,0),
// (0,0,1). The position is untouched.
Matrix* Matrix::orthoNormalize()
{
    V3d a = normalize(at);
    V3d r = normalize(cross(up, a));
    V3d u = cross(a, r);
    right = r;
    up = u;
    at = a;
    flags = (flags & ~uint32(CHANGEDMASK)) | TYPEORTHONORMAL;
    return this;
}

// Expects a unit quaternion. For 90 degrees about z, z and w are both about 0.7071, so right is (1
// - 2 * 0.5, 2 * 0.5, 0) = (0,1,0), the same as the axis form of rotate.
Matrix Matrix::fromQuatTranslation(const Quat& q, V3d t)
{
    Matrix m = identity();
    float32 x = q.x, y = q.y, z = q.z, w = q.w;
    m.right = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)};
    m.up = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)};
    m.at = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)};
    m.pos = t;
    m.flags = TYPEORTHONORMAL;
    return m;
}

// Takes radians, unlike quatRotate, and uses half the angle because a unit quaternion stores the
// half angle.
Quat quatFromAxisAngle(V3d axis, float32 angleRadians)
{
    V3d k = normalize(axis);
    float32 s = std::sin(angleRadians * 0.5f);
    return {k.x * s, k.y * s, k.z * s, std::cos(angleRadians * 0.5f)};
}

// The right factor turns first, the reverse of mult for matrices. That is why quatRotate puts r on
// the right for COMBINEPRECONCAT.
Quat quatMult(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat quatNormalize(const Quat& q)
{
    float32 len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len == 0.0f)
        return {0, 0, 0, 1};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat slerp(const Quat& a, const Quat& b0, float32 t)
{
    Quat b = b0;
    float32 c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negation are the same rotation; flipping b makes the blend take the
    // shorter way round.
    if (c < 0) {
        c = -c;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float32 ka, kb;
    // Below roughly 1.8 degrees sin(theta) nears zero and the division loses precision, so a
    // linear blend is used. This branch also catches a c rounded to just over 1, for which acos
    // has no value.
    if (c > 0.9995f) {
        ka = 1 - t;
        kb = t;
    } else {
        float32 theta = std::acos(c);
        float32 s = std::sin(theta);
        ka = std::sin((1 - t) * theta) / s;
        kb = std::sin(t * theta) / s;
    }
    // The linear blend falls slightly short of unit length, so the result is normalised again.
    return quatNormalize({a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb});
}

Quat* quatRotate(Quat* q, V3d axis, float32 angleDegrees, CombineOp op)
{
    Quat r = quatFromAxisAngle(axis, angleDegrees * kPi / 180.0f);
    switch (op) {
    case COMBINEREPLACE:
        *q = r;
        break;
    case COMBINEPRECONCAT:
        *q = quatMult(*q, r);
        break;
    case COMBINEPOSTCONCAT:
        *q = quatMult(r, *q);
        break;
    }
    return q;
}

}  // namespace rw
