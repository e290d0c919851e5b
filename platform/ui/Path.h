#pragma once
// Vector paths for shape layers, masks and custom drawing.

#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

// Corner bits, as the platform's layer corner mask: min-x min-y is the top left.
enum CornerMask : unsigned {
    kCornerMinXMinY = 1,  // top left
    kCornerMaxXMinY = 2,  // top right
    kCornerMinXMaxY = 4,  // bottom left
    kCornerMaxXMaxY = 8,  // bottom right
    kAllCorners = 15,
};

class BezierPath {
public:
    enum class Op { Move, Line, Curve, Close };
    struct Element {
        Op op;
        Point p[3];
    };

    BezierPath() = default;
    static BezierPath rect(Rect r);
    static BezierPath ovalIn(Rect r);
    // Corner radius clamped to half the shorter side; only the corners in the mask round.
    static BezierPath roundedRect(Rect r, double radius, unsigned corners = kAllCorners);
    static BezierPath roundedRect(Rect r, double topLeft, double topRight, double bottomRight, double bottomLeft);

    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point end, Point c1, Point c2);
    void quadCurveTo(Point end, Point c);
    // Angles in radians from the positive x axis; clockwise as on screen (y down).
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void close();
    void append(const BezierPath& other);
    void apply(const AffineTransform& t);

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    Rect bounds() const;
    // Polylines approximating the path (one per subpath; closed subpaths end on their start).
    std::vector<std::vector<Point>> flatten(double tolerance = 0.25) const;
    // Even-odd or non-zero containment test on the flattened path.
    bool contains(Point p, bool evenOdd = false) const;

private:
    std::vector<Element> elements_;
    Point current_, start_;
};

}  // namespace ui
