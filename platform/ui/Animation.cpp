/*
 * Supplies the arithmetic of animations: ApplyTimingCurve() bends linear progress into eased
 * progress, and AnimValue::interpolate() blends two values by a fraction. Both depend only on
 * their arguments and keep no state between calls.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Cubic Bezier timing with control points (x1, y1), (x2, y2): solve x(t) = p for t.
double bezierTiming(double x1, double y1, double x2, double y2, double p)
{
    auto bx = [&](double t) { return 3 * (1 - t) * (1 - t) * t * x1 + 3 * (1 - t) * t * t * x2 + t * t * t; };
    auto by = [&](double t) { return 3 * (1 - t) * (1 - t) * t * y1 + 3 * (1 - t) * t * t * y2 + t * t * t; };
    // Bisection works because x(t) does not decrease while x1 and x2 lie in 0..1, as in each curve
    // used below. Forty halvings narrow t to about 1e-12.
    double lo = 0, hi = 1, t = p;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (bx(t) < p)
            lo = t;
        else
            hi = t;
    }
    return by(t);
}
}  // namespace

double ApplyTimingCurve(TimingCurve curve, double t)
{
    // Progress outside the range is pinned to the start or end of the curve.
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case TimingCurve::Linear:
        return t;
    case TimingCurve::EaseIn:
        return bezierTiming(0.42, 0, 1, 1, t);
    case TimingCurve::EaseOut:
        return bezierTiming(0, 0, 0.58, 1, t);
    case TimingCurve::EaseInOut:
        return bezierTiming(0.42, 0, 0.58, 1, t);
    case TimingCurve::Default:
        return bezierTiming(0.25, 0.1, 0.25, 1, t);
    }
    return t;
}

AnimValue AnimValue::interpolate(const AnimValue& a, const AnimValue& b, double t)
{
    // Different kinds cannot be blended, so the start value holds until t reaches 1 and then jumps
    // to the end value.
    if (a.kind != b.kind)
        return t < 1 ? a : b;
    // Copying a carries its kind over, and each case fills only the matching member. Numbers 0 and
    // 10 at t = 0.25 give 2.5. t is not clamped here, so values beyond 0..1 extrapolate.
    AnimValue r = a;
    switch (a.kind) {
    case Kind::None:
        break;
    case Kind::Number:
        r.number = lerp(a.number, b.number, t);
        break;
    case Kind::Point:
        r.point = {lerp(a.point.x, b.point.x, t), lerp(a.point.y, b.point.y, t)};
        break;
    case Kind::Size:
        r.size = {lerp(a.size.width, b.size.width, t), lerp(a.size.height, b.size.height, t)};
        break;
    case Kind::Rect:
        r.rect = {lerp(a.rect.x(), b.rect.x(), t), lerp(a.rect.y(), b.rect.y(), t), lerp(a.rect.width(), b.rect.width(), t),
                  lerp(a.rect.height(), b.rect.height(), t)};
        break;
    case Kind::Color:
        r.color = {lerp(a.color.r, b.color.r, t), lerp(a.color.g, b.color.g, t), lerp(a.color.b, b.color.b, t),
                   lerp(a.color.a, b.color.a, t)};
        break;
    case Kind::Transform:
        // Element-wise; good for scale and translation, and for rotations of small steps.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.transform.m[i][j] = lerp(a.transform.m[i][j], b.transform.m[i][j], t);
        break;
    }
    return r;
}

}  // namespace ui
