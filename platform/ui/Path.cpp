/*
 * Builds vector paths as a list of move, line, curve and close elements and answers questions
 * about their shape. The ready-made shapes, arcs and quadratic curves all go through the basic
 * drawing calls, which keep the pen position and the start of the current subpath up to date.
 * bounds and contains work on the polylines from flatten, so for curves their answers are
 * approximate.
 */
#include "platform/ui/Path.h"

#include <algorithm>
#include <cmath>

namespace ui {

BezierPath BezierPath::rect(Rect r)
{
    BezierPath p;
    p.moveTo({r.minX(), r.minY()});
    p.lineTo({r.maxX(), r.minY()});
    p.lineTo({r.maxX(), r.maxY()});
    p.lineTo({r.minX(), r.maxY()});
    p.close();
    return p;
}

BezierPath BezierPath::ovalIn(Rect r)
{
    BezierPath p;
    // The control distance for a quarter circle of radius 1, 4/3 * tan(pi / 8): the value addArc
    // works out for a quarter turn.
    double k = 0.5522847498;
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    p.moveTo({cx + rx, cy});
    p.curveTo({cx, cy + ry}, {cx + rx, cy + ry * k}, {cx + rx * k, cy + ry});
    p.curveTo({cx - rx, cy}, {cx - rx * k, cy + ry}, {cx - rx, cy + ry * k});
    p.curveTo({cx, cy - ry}, {cx - rx, cy - ry * k}, {cx - rx * k, cy - ry});
    p.curveTo({cx + rx, cy}, {cx + rx * k, cy - ry}, {cx + rx, cy - ry * k});
    p.close();
    return p;
}

BezierPath BezierPath::roundedRect(Rect r, double radius, unsigned corners)
{
    double tl = (corners & kCornerMinXMinY) ? radius : 0;
    double tr = (corners & kCornerMaxXMinY) ? radius : 0;
    double br = (corners & kCornerMaxXMaxY) ? radius : 0;
    double bl = (corners & kCornerMinXMaxY) ? radius : 0;
    return roundedRect(r, tl, tr, br, bl);
}

BezierPath BezierPath::roundedRect(Rect r, double tl, double tr, double br, double bl)
{
    // Two radii on one side can then never overlap: a 100 by 40 rect has a limit of 20, so a
    // radius of 30 becomes 20. The outer max keeps the limit from going negative for a negative
    // size, as std::clamp needs its bounds in order.
    double limit = std::max(0.0, std::min(r.width(), r.height()) / 2);
    tl = std::clamp(tl, 0.0, limit);
    tr = std::clamp(tr, 0.0, limit);
    br = std::clamp(br, 0.0, limit);
    bl = std::clamp(bl, 0.0, limit);
    BezierPath p;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    const double pi = M_PI;
    p.moveTo({x0 + tl, y0});
    p.lineTo({x1 - tr, y0});
    // With a zero radius the line before has already reached the corner, so no arc is needed. The
    // four arcs run clockwise, a quarter turn each.
    if (tr > 0)
        p.addArc({x1 - tr, y0 + tr}, tr, -pi / 2, 0, true);
    p.lineTo({x1, y1 - br});
    if (br > 0)
        p.addArc({x1 - br, y1 - br}, br, 0, pi / 2, true);
    p.lineTo({x0 + bl, y1});
    if (bl > 0)
        p.addArc({x0 + bl, y1 - bl}, bl, pi / 2, pi, true);
    p.lineTo({x0, y0 + tl});
    if (tl > 0)
        p.addArc({x0 + tl, y0 + tl}, tl, pi, 3 * pi / 2, true);
    p.close();
    return p;
}

void BezierPath::moveTo(Point p)
{
    elements_.push_back({Op::Move, {p, {}, {}}});
    current_ = start_ = p;
}

void BezierPath::lineTo(Point p)
{
    // Drawing on an empty path first records a move to the pen position, so that the list begins
    // with a move.
    if (elements_.empty())
        moveTo(current_);
    elements_.push_back({Op::Line, {p, {}, {}}});
    current_ = p;
}

void BezierPath::curveTo(Point end, Point c1, Point c2)
{
    if (elements_.empty())
        moveTo(current_);
    elements_.push_back({Op::Curve, {c1, c2, end}});
    current_ = end;
}

void BezierPath::quadCurveTo(Point end, Point c)
{
    // An exact conversion: each cubic control point lies two thirds of the way from its end to c.
    // From x 0 to 6 with c at 3, they fall at 2 and 4.
    Point c1{current_.x + 2.0 / 3 * (c.x - current_.x), current_.y + 2.0 / 3 * (c.y - current_.y)};
    Point c2{end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y)};
    curveTo(end, c1, c2);
}

void BezierPath::addArc(Point c, double radius, double a0, double a1, bool clockwise)
{
    // Clockwise on screen (y down) means increasing angle.
    double sweep = a1 - a0;
    const double twoPi = 2 * M_PI;
    if (clockwise) {
        // Turns the sweep to the wanted direction: clockwise from 3pi/2 to 0 starts as -3pi/2 and
        // becomes pi/2. A sweep of exactly one turn is kept whole, since only more than that is
        // reduced.
        while (sweep < 0)
            sweep += twoPi;
        if (sweep > twoPi)
            sweep = std::fmod(sweep, twoPi);
    } else {
        // The mirror case: counterclockwise from 0 to pi/2 goes the long way round, -3pi/2.
        while (sweep > 0)
            sweep -= twoPi;
        if (sweep < -twoPi)
            sweep = std::fmod(sweep, twoPi);
    }
    Point start{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0)};
    // On a path already begun, the arc is joined to the pen position by a straight line.
    if (elements_.empty())
        moveTo(start);
    else
        lineTo(start);
    // One cubic follows a circle closely only over a short arc, so each covers a quarter turn at
    // most: a sweep of 3pi/2 takes three. A zero sweep still gets one.
    int segments = std::max(1, (int)std::ceil(std::fabs(sweep) / (M_PI / 2)));
    double step = sweep / segments;
    double a = a0;
    for (int i = 0; i < segments; ++i) {
        double b = a + step;
        // k has the sign of the step, so the same tangent formulas below serve both directions.
        double k = 4.0 / 3.0 * std::tan((b - a) / 4);
        Point p0{c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
        Point p3{c.x + radius * std::cos(b), c.y + radius * std::sin(b)};
        Point c1{p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a)};
        Point c2{p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b)};
        curveTo(p3, c1, c2);
        a = b;
    }
}

void BezierPath::close()
{
    if (elements_.empty())
        return;
    elements_.push_back({Op::Close, {}});
    // The pen goes back to where the subpath began, so a line drawn next starts there.
    current_ = start_;
}

void BezierPath::append(const BezierPath& other)
{
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    current_ = other.current_;
    start_ = other.start_;
}

void BezierPath::apply(const AffineTransform& t)
{
    // Slots that an element does not use are transformed too, which does no harm as they are not
    // read. The pen and start points must move along, or later drawing would go on from the old
    // place.
    for (auto& e : elements_)
        for (auto& p : e.p)
            p = t.apply(p);
    current_ = t.apply(current_);
    start_ = t.apply(start_);
}

Rect BezierPath::bounds() const
{
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (auto& line : flatten(1.0))
        for (auto& p : line) {
            // The first point seeds the box; without this the origin would always be inside it. A
            // path without points gives a zero rect.
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
            }
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<std::vector<Point>> BezierPath::flatten(double tolerance) const
{
    std::vector<std::vector<Point>> out;
    Point cur, start;
    for (auto& e : elements_) {
        switch (e.op) {
        case Op::Move:
            out.push_back({e.p[0]});
            cur = start = e.p[0];
            break;
        case Op::Line:
            if (out.empty())
                out.push_back({cur});
            out.back().push_back(e.p[0]);
            cur = e.p[0];
            break;
        case Op::Curve: {
            if (out.empty())
                out.push_back({cur});
            double len = std::hypot(e.p[0].x - cur.x, e.p[0].y - cur.y) + std::hypot(e.p[1].x - e.p[0].x, e.p[1].y - e.p[0].y) +
                         std::hypot(e.p[2].x - e.p[1].x, e.p[2].y - e.p[1].y);
            // The control polygon is at least as long as the curve, so its length sets the number
            // of steps: length 100 at tolerance 0.25 gives sqrt(400) * 2 = 40. The floor of 0.01
            // prevents a division by zero.
            int n = std::clamp((int)std::ceil(std::sqrt(len / std::max(tolerance, 0.01)) * 2), 2, 200);
            // Starts at 1 because cur is already in the polyline; at i == n only the last weight
            // is left, so the curve ends exactly on its end point.
            for (int i = 1; i <= n; ++i) {
                double t = (double)i / n, u = 1 - t;
                double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                out.back().push_back({a * cur.x + b * e.p[0].x + c * e.p[1].x + d * e.p[2].x,
                                      a * cur.y + b * e.p[0].y + c * e.p[1].y + d * e.p[2].y});
            }
            cur = e.p[2];
            break;
        }
        case Op::Close:
            if (!out.empty() && !out.back().empty())
                out.back().push_back(start);
            cur = start;
            break;
        }
    }
    return out;
}

bool BezierPath::contains(Point p, bool evenOdd) const
{
    int winding = 0, crossings = 0;
    for (auto& line : flatten(0.5)) {
        if (line.size() < 2)
            continue;
        std::vector<Point> poly = line;
        // Open subpaths are closed for the test, on a copy.
        if (!(poly.front() == poly.back()))
            poly.push_back(poly.front());
        for (size_t i = 0; i + 1 < poly.size(); ++i) {
            Point a = poly[i], b = poly[i + 1];
            // Counts the edges that cross a ray going right from p. A point level with p counts as
            // one fixed side, so a vertex shared by two passing edges counts once, and horizontal
            // edges drop out before the division.
            if ((a.y <= p.y) != (b.y <= p.y)) {
                double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
                if (x > p.x) {
                    ++crossings;
                    winding += (b.y > a.y) ? 1 : -1;
                }
            }
        }
    }
    // Inside two nested rings drawn the same way, the winding is 2 and so are the crossings:
    // inside by non-zero, outside by even-odd.
    return evenOdd ? (crossings % 2) == 1 : winding != 0;
}

}  // namespace ui
