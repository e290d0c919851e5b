#pragma once
// The retained view tree: views with frames, looks, subviews, constraints, gestures and
// touches. Views are made with ui::make<T>(...) and held by shared pointers; a superview
// owns its subviews. UI thread only.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Layout.h"

namespace ui {

class Canvas;
class GestureRecognizer;
class ViewController;
class Window;
struct Touch;
struct TouchEvent;

template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

enum class SizeClass { Unspecified, Compact, Regular };

struct TraitCollection {
    SizeClass horizontal = SizeClass::Unspecified;
    SizeClass vertical = SizeClass::Unspecified;
    double displayScale = 1;
    bool operator==(const TraitCollection&) const = default;
    // The traits of the main window (used by views not yet in a window).
    static TraitCollection current();
    static void setCurrent(const TraitCollection& traits);
};

enum AutoresizingMask : unsigned {
    kResizeNone = 0,
    kFlexibleLeftMargin = 1,
    kFlexibleWidth = 2,
    kFlexibleRightMargin = 4,
    kFlexibleTopMargin = 8,
    kFlexibleHeight = 16,
    kFlexibleBottomMargin = 32,
};

// Something touches and key presses travel through: views, then their view controller,
// then the superview, up to the window.
class Responder {
public:
    virtual ~Responder();
    virtual Responder* nextResponder() const { return nullptr; }
    // The defaults pass the touches to the next responder; a responder that overrides
    // them without calling the base has handled the touches.
    virtual void touchesBegan(const std::vector<Touch*>& touches, TouchEvent& event);
    virtual void touchesMoved(const std::vector<Touch*>& touches, TouchEvent& event);
    virtual void touchesEnded(const std::vector<Touch*>& touches, TouchEvent& event);
    virtual void touchesCancelled(const std::vector<Touch*>& touches, TouchEvent& event);
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
};

class View : public Responder, public LayoutItem, public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(Rect frame);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // ---- geometry ----
    Rect frame() const;
    void setFrame(Rect frame);
    Rect bounds() const { return layer_->bounds(); }
    void setBounds(Rect bounds);
    Point center() const { return layer_->position(); }
    void setCenter(Point c);
    AffineTransform transform() const { return layer_->affineTransform(); }
    void setTransform(const AffineTransform& t) { layer_->setAffineTransform(t); }
    Layer& layer() const { return *layer_; }
    std::shared_ptr<Layer> layerRef() const { return layer_; }

    // ---- look ----
    bool isHidden() const { return layer_->isHidden(); }
    void setHidden(bool hidden);
    double alpha() const { return layer_->opacity(); }
    void setAlpha(double a) { layer_->setOpacity(a); }
    std::optional<Color> backgroundColor() const { return layer_->backgroundColor(); }
    virtual void setBackgroundColor(std::optional<Color> c) { layer_->setBackgroundColor(c); }
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool c) { layer_->setMasksToBounds(c); }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode m);
    std::optional<Color> tintColorOverride() const { return tint_; }
    // Inherited from the superview when not set; the platform's blue at the root.
    Color tintColor() const;
    void setTintColor(std::optional<Color> c);
    virtual void tintColorDidChange() {}

    // ---- identity ----
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    // A name for finding the view in tests and interface files (accessibility id).
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    // The kit class name (for tests and logs).
    virtual const char* className() const { return "View"; }
    // The first view in this subtree (self included, depth first) with the tag or name.
    View* viewWithTag(int tag);
    View* viewWithName(const std::string& name);

    // ---- interaction ----
    bool isUserInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool e) { interaction_ = e; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }
    bool isMultipleTouchEnabled() const { return multiTouch_; }
    void setMultipleTouchEnabled(bool e) { multiTouch_ = e; }
    // Deepest visible, interactive descendant containing the point (this view's
    // coordinates), or null.
    virtual View* hitTest(Point p);
    virtual bool pointInside(Point p) const;
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> g);
    void removeGestureRecognizer(GestureRecognizer* g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }
    Responder* nextResponder() const override;

    // ---- tree ----
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, size_t index);
    void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    bool isDescendantOf(const View* view) const;
    Window* window() const;
    ViewController* viewController() const { return controller_; }  // when this is a controller's root view
    virtual void willMoveToSuperview(View*) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View*) {}
    virtual void willRemoveSubview(View*) {}

    // ---- coordinates ----
    Point convertPointTo(Point p, const View* to) const;  // to null: the window's root
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRectTo(Rect r, const View* to) const;
    Rect convertRectFrom(Rect r, const View* from) const;

    // ---- layout ----
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool t);
    unsigned autoresizingMask() const { return autoresizing_; }
    void setAutoresizingMask(unsigned m);
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }
    LayoutAnchor leadingAnchor() { return {this, LayoutAttribute::Leading}; }
    LayoutAnchor trailingAnchor() { return {this, LayoutAttribute::Trailing}; }
    LayoutAnchor leftAnchor() { return {this, LayoutAttribute::Left}; }
    LayoutAnchor rightAnchor() { return {this, LayoutAttribute::Right}; }
    LayoutAnchor topAnchor() { return {this, LayoutAttribute::Top}; }
    LayoutAnchor bottomAnchor() { return {this, LayoutAttribute::Bottom}; }
    LayoutAnchor widthAnchor() { return {this, LayoutAttribute::Width}; }
    LayoutAnchor heightAnchor() { return {this, LayoutAttribute::Height}; }
    LayoutAnchor centerXAnchor() { return {this, LayoutAttribute::CenterX}; }
    LayoutAnchor centerYAnchor() { return {this, LayoutAttribute::CenterY}; }
    LayoutGuide& safeAreaLayoutGuide();
    LayoutGuide& layoutMarginsGuide();
    EdgeInsets safeAreaInsets() const;
    EdgeInsets layoutMargins() const { return margins_; }
    void setLayoutMargins(EdgeInsets m);
    // Constraints installed on this view (their items' closest common ancestor).
    const std::vector<ConstraintRef>& constraints() const { return constraints_; }
    void addConstraint(ConstraintRef c) { c->setActive(true); }
    void addConstraints(const std::vector<ConstraintRef>& list) { LayoutConstraint::activate(list); }
    void removeConstraint(const ConstraintRef& c) { c->setActive(false); }
    virtual Size intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }
    void invalidateIntrinsicContentSize();
    LayoutPriority contentHuggingPriority(LayoutAxis axis) const;
    void setContentHuggingPriority(LayoutPriority p, LayoutAxis axis);
    LayoutPriority contentCompressionResistancePriority(LayoutAxis axis) const;
    void setContentCompressionResistancePriority(LayoutPriority p, LayoutAxis axis);
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    // The smallest size the constraints inside allow (fitting size).
    Size systemLayoutSizeFitting(Size target, LayoutPriority horizontal = kPriorityFittingSize,
                                 LayoutPriority vertical = kPriorityFittingSize);
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    // Places subviews after the constraints were applied; the default does nothing more.
    virtual void layoutSubviews();
    TraitCollection traitCollection() const;
    virtual void traitCollectionDidChange(const TraitCollection& previous);

    // ---- drawing ----
    // Custom content, drawn over the background in bounds coordinates.
    virtual void draw(Canvas& canvas, const Rect& rect);
    virtual bool drawsContent() const { return false; }
    void setNeedsDisplay() { layer_->setNeedsDisplay(); }

    // ---- animation ----
    static void animate(double duration, std::function<void()> animations,
                        std::function<void(bool)> completion = nullptr);
    static void animate(double duration, double delay, AnimationOptions options, std::function<void()> animations,
                        std::function<void(bool)> completion = nullptr);
    // Runs the block with implicit animations turned off.
    static void performWithoutAnimation(const std::function<void()>& block);
    // Rotation about the view's centre in radians (helper over transform).

    // ---- associated objects (kept as long as the view) ----
    void setAssociatedObject(const std::string& key, std::shared_ptr<void> object);
    std::shared_ptr<void> associatedObject(const std::string& key) const;

    // LayoutItem
    View* owningView() override { return this; }

    // Kit internals.
    void setViewController(ViewController* vc) { controller_ = vc; }
    struct LayoutState;
    LayoutState& layoutState();
    void installConstraint(const ConstraintRef& c);
    void uninstallConstraint(LayoutConstraint* c);
    void resizeSubviews(Size oldSize);
    void setWindowRoot(Window* w);
    void layoutSubviewsPass();
    // Whether a view below asked for layout since the last take (the layout pass
    // descends only there).
    bool needsLayoutBelow() const { return !askingSubviews_.empty(); }
    // Appends the subviews that asked for layout or have one below that did, in subview
    // order, kept alive for the pass; the list starts again empty.
    void takeSubviewsNeedingLayout(std::vector<std::shared_ptr<View>>& into);

protected:
    explicit View(std::shared_ptr<Layer> layer, Rect frame = {});
    // The tree changed under this view (kit internal for windows and scroll views).
    virtual void subtreeDidChange() {}

private:
    void init(Rect frame);
    void notifyWindowChange();
    void detachConstraintsLeaving();
    void renumberSubviews(size_t from, size_t to);
    void unlistAsking(View* sub);
    bool resizesWithSuperview() const { return translatesMask_ && autoresizing_ != kResizeNone; }
    void changeResizing(bool before);

    std::shared_ptr<Layer> layer_;
    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
    std::vector<ConstraintRef> constraints_;
    ViewController* controller_ = nullptr;
    Window* windowRoot_ = nullptr;
    std::optional<Color> tint_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int tag_ = 0;
    std::string name_;
    bool interaction_ = true;
    bool exclusiveTouch_ = false;
    bool multiTouch_ = false;
    bool translatesMask_ = true;
    bool autoresizesSubviews_ = true;
    unsigned autoresizing_ = kResizeNone;
    size_t resizingSubviews_ = 0;  // subviews that resizesWithSuperview()
    bool needsLayout_ = true;
    // The subviews that need layout or have one below that does, each once (listed_ set on
    // them), so that a pass finds them without looking at every subview.
    std::vector<View*> askingSubviews_;
    bool listed_ = false;          // in the superview's askingSubviews_
    size_t indexInSuperview_ = 0;  // its place in the superview's subviews_
    EdgeInsets margins_{8, 8, 8, 8};
    LayoutPriority hugging_[2] = {kPriorityDefaultLow, kPriorityDefaultLow};
    LayoutPriority compression_[2] = {kPriorityDefaultHigh, kPriorityDefaultHigh};
    std::unique_ptr<LayoutGuide> safeArea_, marginsGuide_;
    std::map<std::string, std::shared_ptr<void>> associated_;
    std::unique_ptr<LayoutState> layoutState_;
};

using ViewRef = std::shared_ptr<View>;

// Removes a view from its superview and returns it (kept alive by the caller).
inline void RemoveAllSubviews(View& v)
{
    while (!v.subviews().empty())
        v.subviews().back()->removeFromSuperview();
}

}  // namespace ui
