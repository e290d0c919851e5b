#pragma once
// Points, sizes, rectangles, insets, colours and transforms of the UI kit. Units are
// points; the window maps points to overlay pixels by its scale.

#include <cmath>
#include <cstdint>

namespace ui {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}
    bool operator==(const Rect&) const = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return std::fmin(origin.x, origin.x + size.width); }
    double minY() const { return std::fmin(origin.y, origin.y + size.height); }
    double maxX() const { return std::fmax(origin.x, origin.x + size.width); }
    double maxY() const { return std::fmax(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    bool isEmpty() const { return !(size.width > 0 && size.height > 0); }
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    Rect inset(EdgeInsets i) const {
        return {origin.x + i.left, origin.y + i.top, size.width - i.left - i.right, size.height - i.top - i.bottom};
    }
    Rect insetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy}; }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Empty rectangles are ignored by union; intersection of disjoint ones is empty.
    Rect unionWith(const Rect& o) const;
    Rect intersection(const Rect& o) const;
    bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }
};

// 8-bit components are divided by 255 by the helpers; stored as 0..1 doubles.
struct Color {
    double r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;

    static Color rgb(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    static Color white(double w = 1.0, double a = 1.0) { return {w, w, w, a}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color red() { return {1, 0, 0, 1}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    // The platform's "label" colour (black text on the light appearance).
    static Color label() { return {0, 0, 0, 1}; }
    Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    bool isClear() const { return a <= 0; }
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const AffineTransform&) const = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians) {
        double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    bool isIdentity() const { return *this == AffineTransform{}; }
    // this then o (apply this first).
    AffineTransform concat(const AffineTransform& o) const {
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
                tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    AffineTransform inverted() const;
    Rect applyToRect(const Rect& r) const;
};

// 4x4 layer transform (row vectors, as the platform's). Drawn orthographically: the
// z row and column are dropped when a layer is drawn, so a rotation about the y axis
// narrows the layer and a rotation by pi about the x axis flips it vertically.
struct Transform3D {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    bool operator==(const Transform3D& o) const;

    static Transform3D identity() { return {}; }
    static Transform3D translation(double x, double y, double z = 0);
    static Transform3D scale(double sx, double sy, double sz = 1);
    // Rotation by angle (radians) about the axis (x, y, z).
    static Transform3D rotation(double angle, double x, double y, double z);
    static Transform3D fromAffine(const AffineTransform& t);
    bool isIdentity() const { return *this == Transform3D{}; }
    // this then o.
    Transform3D concat(const Transform3D& o) const;
    AffineTransform affine() const { return {m[0][0], m[0][1], m[1][0], m[1][1], m[3][0], m[3][1]}; }
};

}  // namespace ui
