/*
 * Computes rectangle unions and overlaps, and builds, combines, inverts and applies transforms.
 * Each function returns its result and leaves its inputs unchanged. Both transform types multiply
 * row vectors, so concat applies the left one first, and fromAffine puts the translation in the
 * fourth row, where affine() reads it back.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>

namespace ui {

Rect Rect::unionWith(const Rect& o) const
{
    if (isEmpty())
        return o;
    if (o.isEmpty())
        return *this;
    double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
    double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

// Edges that only touch share nothing: x from 0 to 10 against 10 to 20 gives x0 = x1 = 10, and the
// result is the zero rectangle.
Rect Rect::intersection(const Rect& o) const
{
    double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
    double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::inverted() const
{
    double det = a * d - b * c;
    // A determinant this small counts as having no inverse: the transform comes back unchanged and
    // nothing is divided by zero.
    if (std::fabs(det) < 1e-12)
        return *this;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The offset goes through the inverted matrix too: scale 2 with tx 10 inverts to 0.5 and -5,
    // so 3 maps to 16 and back to 3.
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Rect AffineTransform::applyToRect(const Rect& r) const
{
    // All four corners are needed: a quarter turn takes a 10 by 4 rectangle to a box 4 wide and 10
    // high.
    Point p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                  apply({r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Transform3D::operator==(const Transform3D& o) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != o.m[i][j])
                return false;
    return true;
}

Transform3D Transform3D::translation(double x, double y, double z)
{
    Transform3D t;
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z;
    return t;
}

Transform3D Transform3D::scale(double sx, double sy, double sz)
{
    Transform3D t;
    t.m[0][0] = sx;
    t.m[1][1] = sy;
    t.m[2][2] = sz;
    return t;
}

Transform3D Transform3D::rotation(double angle, double x, double y, double z)
{
    Transform3D t;
    double len = std::sqrt(x * x + y * y + z * z);
    // An axis of no length gives no direction, so the result is the identity.
    if (len < 1e-12)
        return t;
    x /= len;
    y /= len;
    z /= len;
    double c = std::cos(angle), s = std::sin(angle), ic = 1 - c;
    // Row-vector convention, matching the platform's rotation matrices.
    t.m[0][0] = x * x * ic + c;
    t.m[0][1] = x * y * ic + z * s;
    t.m[0][2] = x * z * ic - y * s;
    t.m[1][0] = y * x * ic - z * s;
    t.m[1][1] = y * y * ic + c;
    t.m[1][2] = y * z * ic + x * s;
    t.m[2][0] = z * x * ic + y * s;
    t.m[2][1] = z * y * ic - x * s;
    t.m[2][2] = z * z * ic + c;
    return t;
}

Transform3D Transform3D::fromAffine(const AffineTransform& a)
{
    Transform3D t;
    t.m[0][0] = a.a;
    t.m[0][1] = a.b;
    t.m[1][0] = a.c;
    t.m[1][1] = a.d;
    t.m[3][0] = a.tx;
    t.m[3][1] = a.ty;
    return t;
}

Transform3D Transform3D::concat(const Transform3D& o) const
{
    Transform3D r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[i][k] * o.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

}  // namespace ui
