// Layers: model properties, the tree, damage marking and animations.
//   1. context of implicit animations and presentation time
//   2. properties and tree
//   3. animations (explicit and implicit) and presentation values
//   4. gradient, shape and replicator layers

#include "platform/ui/Layer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/ui/LayerInternal.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/Window.h"

namespace ui {

// ---- 1. animation context and presentation time ----

namespace {
// A stack of contexts, innermost last. The pointers are not owned, so a pushed context must live
// until it is popped.
std::vector<AnimationContext*> gContexts;
double gTimeOffset = 0;
uint64_t gAnimationIds = 1;
}  // namespace

AnimationContext* AnimationContext::current() { return gContexts.empty() ? nullptr : gContexts.back(); }

namespace {
// Inside View::animate: a change adds its implicit animation (from the value shown now,
// which is only worked out then).
bool ImplicitAnimations()
{
    // Only the innermost context counts: a disabled or zero-duration one inside an animated one
    // makes changes take effect at once.
    const AnimationContext* ctx = AnimationContext::current();
    return ctx && !ctx->disabled && ctx->duration > 0;
}
}  // namespace
void AnimationContext::push(AnimationContext* c) { gContexts.push_back(c); }
void AnimationContext::pop()
{
    if (!gContexts.empty())
        gContexts.pop_back();
}

// The clock animations are started and sampled by. Raising the offset by 2 shows running
// animations as they stood 2 earlier.
double PresentationTime() { return Now() - gTimeOffset; }
void SetPresentationTimeOffset(double offset) { gTimeOffset = offset; }
double PresentationTimeOffset() { return gTimeOffset; }

// ---- 2. properties and tree ----

Layer::Layer() : state_(std::make_unique<State>()) {}

// Sublayers can outlive this layer through other owners, so their raw back pointers are cleared
// before they dangle.
Layer::~Layer()
{
    for (auto& s : sublayers_)
        s->superlayer_ = nullptr;
}

// Only the topmost layer's rootOf_ is read, so the result is null when the tree is not attached to
// a window. The walk needs a tree free of cycles to end.
Window* Layer::window() const
{
    const Layer* l = this;
    while (l->superlayer_)
        l = l->superlayer_;
    return l->rootOf_;
}

// Sets the flag on this layer alone and does not pass it up; callers that affect the superlayer
// must mark it themselves.
void Layer::markDirty()
{
    state_->dirty = true;
    if (Window* w = window())
        (void)w;  // the window walks its tree at render time
}

void Layer::setNeedsDisplay() { markDirty(); }

// Derived from position, anchor and bounds size, without the transform. Position (50, 50), anchor
// (0.5, 0.5) and size 40x20 give the origin (30, 40).
Rect Layer::frame() const
{
    return {position_.x - anchor_.x * bounds_.width(), position_.y - anchor_.y * bounds_.height(), bounds_.width(),
            bounds_.height()};
}

// The inverse of frame(): the bounds origin is kept, and size and position go through their own
// setters. Inside an animation context a frame change can therefore add two animations, one for
// each property that differs.
void Layer::setFrame(Rect f)
{
    setBounds({bounds_.origin, f.size});
    setPosition({f.x() + anchor_.x * f.width(), f.y() + anchor_.y * f.height()});
}

void Layer::setBounds(Rect b)
{
    if (b == bounds_)
        return;
    // The shown value has to be read before bounds_ is overwritten: with no animation running it
    // falls back to the model value, which would already be the new one. The other animated
    // setters keep the same order.
    if (ImplicitAnimations())
        animatableChange("bounds", presentationValue("bounds"), b);
    bounds_ = b;
    markDirty();
}

void Layer::setPosition(Point p)
{
    if (p == position_)
        return;
    if (ImplicitAnimations())
        animatableChange("position", presentationValue("position"), p);
    position_ = p;
    markDirty();
}

// The position stays put, so it is the frame that moves when the anchor changes.
void Layer::setAnchorPoint(Point p)
{
    anchor_ = p;
    markDirty();
}

void Layer::setZPosition(double z)
{
    if (z == zPosition_)
        return;
    zPosition_ = z;
    markDirty();
    // The superlayer is marked as well, since markDirty() does not reach upwards.
    if (superlayer_)
        superlayer_->markDirty();
}

void Layer::setTransform(const Transform3D& t)
{
    if (t == transform_)
        return;
    if (ImplicitAnimations())
        animatableChange("transform", presentationValue("transform"), t);
    transform_ = t;
    // A cached answer that must be updated together with transform_.
    identityTransform_ = t.isIdentity();
    markDirty();
}

void Layer::setHidden(bool h)
{
    if (h == hidden_)
        return;
    hidden_ = h;
    markDirty();
}

void Layer::setOpacity(double o)
{
    // Clamped before the comparison, so setting 1.5 on an opaque layer counts as no change and
    // starts no animation.
    o = std::clamp(o, 0.0, 1.0);
    if (o == opacity_)
        return;
    if (ImplicitAnimations())
        animatableChange("opacity", presentationValue("opacity"), o);
    opacity_ = o;
    markDirty();
}

void Layer::setMasksToBounds(bool m)
{
    masksToBounds_ = m;
    markDirty();
}

void Layer::setBackgroundColor(std::optional<Color> c)
{
    if (c == background_)
        return;
    // A missing background animates as the clear colour, so fades to and from no background have a
    // colour at both ends.
    if (ImplicitAnimations())
        animatableChange("backgroundColor", presentationValue("backgroundColor"), c.value_or(Color::clear()));
    background_ = c;
    markDirty();
}

void Layer::setCornerRadius(double r)
{
    if (r == cornerRadius_)
        return;
    if (ImplicitAnimations())
        animatableChange("cornerRadius", presentationValue("cornerRadius"), r);
    cornerRadius_ = r;
    markDirty();
}

void Layer::setMaskedCorners(unsigned c)
{
    // Bits outside the known corners are dropped.
    maskedCorners_ = c & kAllCorners;
    markDirty();
}

void Layer::setBorderWidth(double w)
{
    borderWidth_ = std::max(0.0, w);
    markDirty();
}

void Layer::setBorderColor(Color c)
{
    borderColor_ = c;
    markDirty();
}

void Layer::setShadowColor(Color c)
{
    shadowColor_ = c;
    markDirty();
}

void Layer::setShadowOpacity(double o)
{
    if (ImplicitAnimations())
        animatableChange("shadowOpacity", presentationValue("shadowOpacity"), o);
    shadowOpacity_ = std::clamp(o, 0.0, 1.0);
    markDirty();
}

void Layer::setShadowOffset(Size s)
{
    shadowOffset_ = s;
    markDirty();
}

void Layer::setShadowRadius(double r)
{
    shadowRadius_ = std::max(0.0, r);
    markDirty();
}

void Layer::setShadowPath(std::optional<BezierPath> p)
{
    shadowPath_ = std::move(p);
    markDirty();
}

void Layer::setContents(ImageRef image)
{
    contents_ = std::move(image);
    markDirty();
}

void Layer::setContentsGravity(ContentMode m)
{
    contentsGravity_ = m;
    markDirty();
}

void Layer::setMask(std::shared_ptr<Layer> mask)
{
    // The mask is owned but gets no superlayer_ link, so changes to it set only its own dirty flag
    // and window() does not lead from it to this layer's window.
    mask_ = std::move(mask);
    markDirty();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) { insertSublayer(std::move(layer), sublayers_.size()); }

// Moves the layer here, taking it out of any superlayer it had. Null and the layer itself are
// ignored.
void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index)
{
    if (!layer || layer.get() == this)
        return;
    auto keep = layer;
    if (layer->superlayer_)
        layer->removeFromSuperlayer();
    // Clamped after the removal above, which may have shortened this very list. With A, B and C,
    // adding A again asks for index 3; two layers remain, so it goes to 2, the end.
    index = std::min(index, sublayers_.size());
    layer->superlayer_ = this;
    // The box recorded at the old place says nothing about this one, so it must not be reported as
    // damage if the layer is removed before being drawn here.
    layer->state_->hadBoxes = false;
    sublayers_.insert(sublayers_.begin() + (long)index, layer);
    markDirty();
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling)
{
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& s) { return s.get() == sibling; });
    // When the sibling is not in this layer, the new one goes to the very bottom.
    insertSublayer(std::move(layer), it == sublayers_.end() ? 0 : (size_t)(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling)
{
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& s) { return s.get() == sibling; });
    // When the sibling is not in this layer, the new one goes to the end of the list.
    insertSublayer(std::move(layer), it == sublayers_.end() ? sublayers_.size() : (size_t)(it - sublayers_.begin()) + 1);
}

void Layer::removeFromSuperlayer()
{
    Layer* parent = superlayer_;
    if (!parent)
        return;
    // Must come before unlinking, because window() follows superlayer_. The area last covered is
    // reported so that it gets repainted once the layer is gone.
    if (Window* w = window()) {
        if (state_->hadBoxes)
            w->addDamage(state_->lastSubtreeBox);
    }
    // The parent's list may hold the last reference; without this one the erase could destroy the
    // layer while its members are still being used. The layer has to be owned by a shared_ptr.
    auto self = shared_from_this();
    auto& v = parent->sublayers_;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& s) { return s.get() == this; }), v.end());
    superlayer_ = nullptr;
    state_->hadBoxes = false;
    parent->markDirty();
}

// Uses model values, not the animated ones, and only the affine part of each transform.
AffineTransform Layer::transformToRoot() const
{
    // Local point -> superlayer: subtract bounds origin, move by anchor, transform, to position.
    AffineTransform t;
    // The loop stops at the layer without a superlayer, so the root's own position and transform
    // are not applied.
    for (const Layer* l = this; l && l->superlayer_; l = l->superlayer_) {
        Rect b = l->bounds_;
        // With size 40x20, anchor (0.5, 0.5), position (50, 50) and no transform, the local point
        // (0, 0) goes to (-20, -10) and then to (30, 40), which matches frame().
        AffineTransform local = AffineTransform::translation(-b.x() - l->anchor_.x * b.width(),
                                                             -b.y() - l->anchor_.y * b.height())
                                    .concat(l->transform_.affine())
                                    .concat(AffineTransform::translation(l->position_.x, l->position_.y));
        t = t.concat(local);
    }
    return t;
}

void Layer::drawContent(Canvas&, const Rect&) const {}

// ---- 3. animations ----

namespace {
// Splits nothing: it tells whether full is a component under base. "transform.scale" lies under
// "transform", while "transform" itself does not, because the dot is required.
bool splitKeyPath(const std::string& full, const std::string& base) { return full.rfind(base + ".", 0) == 0; }

// Turns the time since the start into progress from 0 to 1, before any timing curve. With duration
// 2 and autoreversing, a cycle lasts 4; at time 3 the raw progress is 1.5, folded back to 0.5 on
// the return leg.
double cycleProgress(const Animation& a, double local, bool* finished)
{
    // A tiny duration stands in for zero so the divisions below are defined.
    double d = a.duration > 0 ? a.duration : 1e-9;
    double cycle = d * (a.autoreverses ? 2 : 1);
    double count = a.repeatCount > 0 ? a.repeatCount : 1;
    // An infinite count makes the total infinite, so the finished branch and its floor() are not
    // reached with it.
    double total = std::isinf(count) ? INFINITY : cycle * count;
    *finished = local >= total;
    if (*finished) {
        // The end of the last cycle: the to-value, or the from-value after reversing.
        double frac = count - std::floor(count);
        if (frac == 0)
            return a.autoreverses ? 0 : 1;
        // A fractional count stops partway through a cycle: 2.5 repeats of duration 2 leave half a
        // cycle, 1, and so end at progress 0.5. With autoreversing, 1.5 repeats end at 1, the far
        // end of the outward leg.
        double c = frac * cycle;
        return c <= d ? c / d : 2 - c / d;
    }
    double c = std::fmod(local, cycle);
    double p = c / d;
    if (p > 1)
        p = 2 - p;
    return p;
}
}  // namespace

// Reads a property by key path as set, ignoring animations. An unknown key gives a default
// AnimValue.
AnimValue Layer::modelValue(const std::string& k) const
{
    if (k == "opacity")
        return opacity_;
    if (k == "position")
        return position_;
    if (k == "position.x")
        return position_.x;
    if (k == "position.y")
        return position_.y;
    if (k == "bounds")
        return bounds_;
    if (k == "bounds.size")
        return bounds_.size;
    if (k == "transform")
        return transform_;
    if (k == "backgroundColor")
        return background_.value_or(Color::clear());
    if (k == "cornerRadius")
        return cornerRadius_;
    if (k == "borderWidth")
        return borderWidth_;
    if (k == "shadowOpacity")
        return shadowOpacity_;
    if (k == "zPosition")
        return zPosition_;
    // Scale and translation are read straight from matrix cells, so the scale is the true one only
    // while the transform has no rotation or skew.
    if (k == "transform.scale" || k == "transform.scale.x")
        return transform_.m[0][0];
    if (k == "transform.scale.y")
        return transform_.m[1][1];
    if (k == "transform.translation.x")
        return transform_.m[3][0];
    if (k == "transform.translation.y")
        return transform_.m[3][1];
    // The angle is not worked out from the matrix; an animation that leaves out its from or to
    // value gets 0 for it.
    if (splitKeyPath(k, "transform.rotation") || k == "transform.rotation")
        return 0.0;
    // These keys exist only on shape layers; on other layers they fall through to the empty value.
    if (const auto* s = dynamic_cast<const ShapeLayer*>(this)) {
        if (k == "strokeEnd")
            return s->strokeEnd();
        if (k == "strokeStart")
            return s->strokeStart();
        if (k == "lineWidth")
            return s->lineWidth();
    }
    return {};
}

// Both the key and the kind of value must match, otherwise nothing changes and false is returned.
// Fewer keys are accepted than modelValue() reads: "position.x", for one, cannot be set here. The
// setters are used, so clamping and implicit animations apply.
bool Layer::setModelValue(const std::string& k, const AnimValue& v)
{
    if (k == "opacity" && v.kind == AnimValue::Kind::Number)
        setOpacity(v.number);
    else if (k == "position" && v.kind == AnimValue::Kind::Point)
        setPosition(v.point);
    else if (k == "bounds" && v.kind == AnimValue::Kind::Rect)
        setBounds(v.rect);
    else if (k == "transform" && v.kind == AnimValue::Kind::Transform)
        setTransform(v.transform);
    else if (k == "backgroundColor" && v.kind == AnimValue::Kind::Color)
        setBackgroundColor(v.color);
    else if (k == "cornerRadius" && v.kind == AnimValue::Kind::Number)
        setCornerRadius(v.number);
    else
        return false;
    return true;
}

// Starts from the model value and applies the running animations in the order they were added. A
// later animation of the same key path replaces what came before, while a component such as
// "position.x" changes only its part of the value so far.
AnimValue Layer::presentationValue(const std::string& k) const
{
    AnimValue v = modelValue(k);
    if (animations_.empty())
        return v;
    double now = PresentationTime();
    for (const auto& a : animations_) {
        const std::string& ak = a.animation.keyPath;
        bool exact = ak == k;
        bool sub = !exact && splitKeyPath(ak, k);
        if (!exact && !sub)
            continue;
        double local = now - a.start - a.animation.delay;
        // Still within the delay: the animation has no effect unless it fills backwards, in which
        // case it is sampled at time 0 below.
        if (local < 0 && !a.animation.fillBackwards)
            continue;
        bool finished = false;
        double p = cycleProgress(a.animation, std::max(0.0, local), &finished);
        // Skipped as soon as its time is up, even if the queued callback that erases it has not
        // run yet, so the model value shows without a frame of delay.
        if (finished && a.animation.removedOnCompletion)
            continue;
        // The curve bends the progress of the whole animation; keyframe times below are compared
        // with this eased value.
        double e = ApplyTimingCurve(a.animation.curve, p);
        AnimValue value;
        if (!a.animation.values.empty()) {
            const auto& vals = a.animation.values;
            size_t n = vals.size();
            if (n == 1) {
                value = vals[0];
            } else {
                std::vector<double> times = a.animation.keyTimes;
                // Without one time for each value, the values are spread evenly: five of them get
                // 0, 0.25, 0.5, 0.75 and 1.
                if (times.size() != n) {
                    times.resize(n);
                    for (size_t i = 0; i < n; ++i)
                        times[i] = (double)i / (double)(n - 1);
                }
                size_t i = 0;
                // Finds the segment holding e and stops at the last one, so i + 1 stays a valid
                // index. With times 0, 0.5 and 1 and e at 0.75, i is 1 and t below is 0.5.
                while (i + 2 < n && e > times[i + 1])
                    ++i;
                double span = times[i + 1] - times[i];
                // Two keyframes at the same time have no span to divide by; the later value is
                // taken.
                double t = span > 0 ? (e - times[i]) / span : 1;
                value = AnimValue::interpolate(vals[i], vals[i + 1], std::clamp(t, 0.0, 1.0));
            }
        } else {
            value = AnimValue::interpolate(a.from, a.to, e);
        }
        if (exact) {
            v = value;
            continue;
        }
        // A component animation over the whole value.
        std::string rest = ak.substr(k.size() + 1);
        // Builds a transform for the one component, to be combined with the value so far.
        if (k == "transform" && value.kind == AnimValue::Kind::Number) {
            double x = value.number;
            Transform3D t;
            if (rest == "scale")
                t = Transform3D::scale(x, x, x);
            else if (rest == "scale.x")
                t = Transform3D::scale(x, 1);
            else if (rest == "scale.y")
                t = Transform3D::scale(1, x);
            else if (rest == "rotation" || rest == "rotation.z")
                t = Transform3D::rotation(x, 0, 0, 1);
            else if (rest == "rotation.x")
                t = Transform3D::rotation(x, 1, 0, 0);
            else if (rest == "rotation.y")
                t = Transform3D::rotation(x, 0, 1, 0);
            else if (rest == "translation.x")
                t = Transform3D::translation(x, 0);
            else if (rest == "translation.y")
                t = Transform3D::translation(0, x);
            // The component replaces that part of the model transform.
            Transform3D base = v.transform;
            // The old scale is reset to 1 so it does not multiply with the animated one: over a
            // plain model scale of 2, an animated 1.5 shows as 1.5 and not 3. Scaling one axis
            // keeps the other axis as it was. Rotation and translation skip this step and are
            // combined with the whole transform.
            if (rest.rfind("scale", 0) == 0) {
                base.m[0][0] = base.m[1][1] = 1;
                if (rest == "scale.x")
                    base.m[1][1] = v.transform.m[1][1];
                if (rest == "scale.y")
                    base.m[0][0] = v.transform.m[0][0];
            }
            v.transform = t.concat(base);
        } else if (k == "position" && value.kind == AnimValue::Kind::Number) {
            if (rest == "x")
                v.point.x = value.number;
            else if (rest == "y")
                v.point.y = value.number;
        } else if (k == "bounds" && value.kind == AnimValue::Kind::Size) {
            v.rect.size = value.size;
        }
    }
    return v;
}

// Starts an animation and, unless it repeats forever, queues its end. One already running under
// the same key is removed first and its completion gets false. An empty key gets a generated name,
// so such animations run side by side.
void Layer::addAnimation(Animation animation, const std::string& key)
{
    removeAnimation(key);
    Active a;
    // Read before the increment on the next line, so the generated name carries the same number as
    // the id.
    a.key = key.empty() ? "anim" + std::to_string(gAnimationIds) : key;
    a.id = gAnimationIds++;
    a.start = PresentationTime();
    // The animation replaced above no longer counts towards the presentation value here. That is
    // why animatableChange() passes in a starting value read beforehand.
    a.from = animation.from.kind == AnimValue::Kind::None ? presentationValue(animation.keyPath) : animation.from;
    a.to = animation.to.kind == AnimValue::Kind::None ? modelValue(animation.keyPath) : animation.to;
    double d = std::max(animation.duration, 0.0);
    double count = animation.repeatCount > 0 ? animation.repeatCount : 1;
    double total = d * (animation.autoreverses ? 2 : 1) * count;
    // The argument is emptied by this move, so the end values and the total are worked out above,
    // and the delay is read from the list afterwards.
    a.animation = std::move(animation);
    uint64_t id = a.id;
    animations_.push_back(std::move(a));
    markDirty();
    // An endless animation gets no timer; its completion runs only when it is removed.
    if (!std::isinf(total)) {
        std::weak_ptr<Layer> weak = weak_from_this();
        double when = animations_.back().animation.delay + total;
        // The weak pointer keeps the timer from prolonging the layer's life. Looking up by id
        // rather than key matters when the animation has been replaced: the new one shares the
        // key, and the old timer must not end it.
        MainQueue::asyncAfter(when, [weak, id] {
            auto layer = weak.lock();
            if (!layer)
                return;
            auto& list = layer->animations_;
            auto it = std::find_if(list.begin(), list.end(), [&](const Active& x) { return x.id == id; });
            if (it == list.end())
                return;
            // Copied out because erasing destroys the original, and called last because it may add
            // or remove animations and so invalidate the iterator.
            auto completion = it->animation.completion;
            if (it->animation.removedOnCompletion)
                list.erase(it);
            layer->markDirty();
            if (completion)
                completion(true);
        });
    }
}

// Ends an animation early. Its completion gets false, and runs after the erase so that it sees the
// list without it. An unknown key does nothing.
void Layer::removeAnimation(const std::string& key)
{
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const Active& a) { return a.key == key; });
    if (it == animations_.end())
        return;
    auto completion = it->animation.completion;
    animations_.erase(it);
    markDirty();
    if (completion)
        completion(false);
}

void Layer::removeAllAnimations()
{
    // The list is moved aside first, so completions that start new animations add to a fresh list
    // and do not disturb the loop.
    auto list = std::move(animations_);
    animations_.clear();
    markDirty();
    for (auto& a : list)
        if (a.animation.completion)
            a.animation.completion(false);
}

std::vector<std::string> Layer::animationKeys() const
{
    std::vector<std::string> keys;
    for (auto& a : animations_)
        keys.push_back(a.key);
    return keys;
}

// Adds the implicit animation for a setter, using the key path as its key. A second change to the
// same property thus replaces the first and carries on from the value on screen, without a jump.
void Layer::animatableChange(const char* keyPath, const AnimValue& oldPresentation, const AnimValue& newValue)
{
    if (!ImplicitAnimations())
        return;
    AnimationContext* ctx = AnimationContext::current();
    Animation a;
    a.keyPath = keyPath;
    a.from = oldPresentation;
    a.to = newValue;
    a.duration = ctx->duration;
    a.delay = ctx->delay;
    a.curve = ctx->options.curve;
    a.autoreverses = ctx->options.autoreverse;
    // A count of 0 is played as a single run.
    a.repeatCount = ctx->options.repeat ? kRepeatForever : 0;
    // The setter stores the new model value at once, so during the delay the old value has to be
    // held or the layer would jump ahead.
    a.fillBackwards = true;
    if (auto group = ctx->group) {
        // Counted before addAnimation() below, which may cancel an earlier animation of the same
        // group. The count then goes from 1 to 2 and back to 1; counting afterwards would let it
        // touch 0 and fire the group's completion too soon.
        group->pending++;
        a.completion = [group](bool finished) {
            // One interrupted animation makes the whole group report false. The group's completion
            // runs when the last one ends, and the fired flag limits it to a single call.
            if (!finished)
                group->finished = false;
            if (--group->pending == 0 && !group->fired) {
                group->fired = true;
                if (group->completion)
                    group->completion(group->finished);
            }
        };
    }
    addAnimation(std::move(a), keyPath);
}

// ---- 4. gradient, shape and replicator layers ----

void GradientLayer::setColors(std::vector<Color> c)
{
    // The gradient setters add no implicit animation, so these changes show at once even inside
    // View::animate.
    colors_ = std::move(c);
    markDirty();
}
void GradientLayer::setLocations(std::vector<double> l)
{
    locations_ = std::move(l);
    markDirty();
}
void GradientLayer::setStartPoint(Point p)
{
    start_ = p;
    markDirty();
}
void GradientLayer::setEndPoint(Point p)
{
    end_ = p;
    markDirty();
}
void GradientLayer::setType(GradientType t)
{
    type_ = t;
    markDirty();
}

void ShapeLayer::setPath(BezierPath p)
{
    path_ = std::move(p);
    // Kept with the path so that paintedBounds() need not measure it on each call; an empty path
    // gets an empty box.
    pathBounds_ = path_.isEmpty() ? Rect{} : path_.bounds();
    markDirty();
}
// The area the layer may paint, which can reach outside its bounds: the bounds joined with the
// path's box, widened when there is a visible stroke.
Rect ShapeLayer::paintedBounds(const Rect& bounds) const
{
    if (path_.isEmpty())
        return bounds;
    double pad = 0;
    if (stroke_ && !stroke_->isClear()) {
        // Square caps reach half the width diagonally past an end, mitred joins up to
        // the miter limit times half the width past a corner.
        double half = std::max(lineWidth_, presentationValue("lineWidth").number) / 2;
        // The larger of the set and the shown line width is used, so a width animation in either
        // direction stays covered. Width 4 with a miter limit of 10 pads by 20; with another join
        // it is 2 times the root of 2, about 2.83.
        pad = half * std::max(std::sqrt(2.0), join_ == LineJoin::Miter ? miterLimit_ : 1.0);
    }
    // A negative inset grows the box on each side.
    return bounds.unionWith(pathBounds_.insetBy(-pad, -pad));
}
void ShapeLayer::setFillColor(std::optional<Color> c)
{
    fill_ = c;
    markDirty();
}
void ShapeLayer::setStrokeColor(std::optional<Color> c)
{
    stroke_ = c;
    markDirty();
}
void ShapeLayer::setLineWidth(double w)
{
    // Line width and the two stroke ends take part in implicit animations, and as in Layer the
    // shown value is read before the new one is stored.
    if (ImplicitAnimations())
        animatableChange("lineWidth", presentationValue("lineWidth"), w);
    lineWidth_ = w;
    markDirty();
}
void ShapeLayer::setLineCap(LineCap c)
{
    cap_ = c;
    markDirty();
}
void ShapeLayer::setLineJoin(LineJoin j)
{
    join_ = j;
    markDirty();
}
void ShapeLayer::setMiterLimit(double m)
{
    miterLimit_ = m;
    markDirty();
}
void ShapeLayer::setLineDashPattern(std::vector<double> d)
{
    dash_ = std::move(d);
    markDirty();
}
void ShapeLayer::setStrokeStart(double s)
{
    if (ImplicitAnimations())
        animatableChange("strokeStart", presentationValue("strokeStart"), s);
    strokeStart_ = s;
    markDirty();
}
void ShapeLayer::setStrokeEnd(double e)
{
    if (ImplicitAnimations())
        animatableChange("strokeEnd", presentationValue("strokeEnd"), e);
    strokeEnd_ = e;
    markDirty();
}
void ShapeLayer::setEvenOddFill(bool e)
{
    evenOdd_ = e;
    markDirty();
}

// Tries the shape's own numeric keys first and leaves the rest to Layer, so the common properties
// still work and an unknown key or wrong kind still gives false.
bool ShapeLayer::setModelValue(const std::string& k, const AnimValue& v)
{
    if (v.kind == AnimValue::Kind::Number) {
        if (k == "strokeEnd") {
            setStrokeEnd(v.number);
            return true;
        }
        if (k == "strokeStart") {
            setStrokeStart(v.number);
            return true;
        }
        if (k == "lineWidth") {
            setLineWidth(v.number);
            return true;
        }
    }
    return Layer::setModelValue(k, v);
}

void ReplicatorLayer::setInstanceCount(int n)
{
    // Negative counts become 0, and the upper limit bounds the work a single layer can ask for.
    count_ = std::clamp(n, 0, 10000);
    markDirty();
}
void ReplicatorLayer::setInstanceTransform(const Transform3D& t)
{
    instanceTransform_ = t;
    markDirty();
}
void ReplicatorLayer::setInstanceAlphaOffset(double a)
{
    alphaOffset_ = a;
    markDirty();
}
void ReplicatorLayer::setInstanceDelay(double d)
{
    delay_ = d;
    markDirty();
}

}  // namespace ui
