#pragma once
// Layer animations: a key path animated from one value to another (or through key
// frames) over time read from the kit's clock. The model value changes at once; the
// drawn (presentation) value follows the animation.

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

enum class TimingCurve { Linear, EaseIn, EaseOut, EaseInOut, Default };

struct AnimValue {
    enum class Kind { None, Number, Point, Size, Rect, Color, Transform };
    Kind kind = Kind::None;
    double number = 0;
    Point point;
    Size size;
    Rect rect;
    Color color;
    Transform3D transform;

    AnimValue() = default;
    AnimValue(double v) : kind(Kind::Number), number(v) {}
    AnimValue(Point p) : kind(Kind::Point), point(p) {}
    AnimValue(Size s) : kind(Kind::Size), size(s) {}
    AnimValue(Rect r) : kind(Kind::Rect), rect(r) {}
    AnimValue(Color c) : kind(Kind::Color), color(c) {}
    AnimValue(Transform3D t) : kind(Kind::Transform), transform(t) {}
    static AnimValue interpolate(const AnimValue& a, const AnimValue& b, double t);
};

constexpr double kRepeatForever = std::numeric_limits<double>::infinity();

// Supported key paths: "opacity", "position", "position.x", "position.y", "bounds",
// "bounds.size", "transform", "transform.scale", "transform.scale.x", "transform.scale.y",
// "transform.rotation" (= ".z"), "transform.rotation.x", "transform.rotation.y",
// "transform.translation.x", "transform.translation.y", "backgroundColor", "cornerRadius",
// "borderWidth", "shadowOpacity", "strokeStart", "strokeEnd", "lineWidth", "zPosition".
struct Animation {
    std::string keyPath;
    AnimValue from;  // None: the presentation value when the animation is added
    AnimValue to;    // None: the model value
    std::vector<AnimValue> values;   // key frames (used when not empty)
    std::vector<double> keyTimes;    // 0..1, one per value; evenly spread when empty
    double duration = 0.25;
    double delay = 0;  // seconds after adding
    TimingCurve curve = TimingCurve::Default;
    bool autoreverses = false;
    double repeatCount = 0;  // 0 or 1 plays once; kRepeatForever never ends
    bool removedOnCompletion = true;  // false: the end value stays drawn (fill forwards)
    bool fillBackwards = false;       // show the start value during the delay
    std::function<void(bool finished)> completion;
};

// Options of View::animate.
struct AnimationOptions {
    TimingCurve curve = TimingCurve::EaseInOut;
    bool autoreverse = false;
    bool repeat = false;
    bool beginFromCurrentState = true;
    bool allowUserInteraction = false;
};

double ApplyTimingCurve(TimingCurve curve, double t);

}  // namespace ui
