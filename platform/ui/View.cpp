// Views: tree, geometry, hit testing, conversion, constraints bookkeeping, autoresizing,
// implicit animations and associated objects.

#include "platform/ui/View.h"

#include <algorithm>

#include "platform/ui/Gesture.h"
#include "platform/ui/LayerInternal.h"
#include "platform/ui/LayoutInternal.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// The traits of views that are in no window; see View::traitCollection.
TraitCollection gCurrentTraits{SizeClass::Compact, SizeClass::Compact, 1};
}

TraitCollection TraitCollection::current() { return gCurrentTraits; }
void TraitCollection::setCurrent(const TraitCollection& t) { gCurrentTraits = t; }

// ---- responder ----

Responder::~Responder()
{
    // All windows are told because the responder's own can no longer be found: by now the derived
    // part is destroyed, so a cast to View or ViewController would fail.
    for (Window* w : Window::allWindows())
        w->responderGone(this);
}

// The base passes a touch up the chain. An override takes the touch by not calling the base, and
// then unhandled stays as it was. The three methods below work the same way.
void Responder::touchesBegan(const std::vector<Touch*>& t, TouchEvent& e)
{
    if (Responder* n = nextResponder())
        n->touchesBegan(t, e);
    else
        e.unhandled = true;
}
void Responder::touchesMoved(const std::vector<Touch*>& t, TouchEvent& e)
{
    if (Responder* n = nextResponder())
        n->touchesMoved(t, e);
    else
        e.unhandled = true;
}
void Responder::touchesEnded(const std::vector<Touch*>& t, TouchEvent& e)
{
    if (Responder* n = nextResponder())
        n->touchesEnded(t, e);
    else
        e.unhandled = true;
}
void Responder::touchesCancelled(const std::vector<Touch*>& t, TouchEvent& e)
{
    if (Responder* n = nextResponder())
        n->touchesCancelled(t, e);
    else
        e.unhandled = true;
}

// Only views and view controllers lead to a window. For another kind of responder this is null, so
// the base becomeFirstResponder refuses it.
static Window* windowOfResponder(const Responder* r)
{
    if (auto* v = dynamic_cast<const View*>(r))
        return v->window();
    if (auto* vc = dynamic_cast<const ViewController*>(r))
        return vc->window();
    return nullptr;
}

bool Responder::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    Window* w = windowOfResponder(this);
    if (!w)
        return false;
    // Tested before the present first responder is asked to resign, or a repeated call would make
    // this one resign to itself.
    if (w->firstResponder() == this)
        return true;
    // The old responder can refuse by returning false, and then nothing changes.
    if (Responder* old = w->firstResponder())
        if (!old->resignFirstResponder())
            return false;
    w->setFirstResponder(this);
    return true;
}

// The base does not refuse. It clears the window's first responder only if that is this one, so a
// late call cannot take the focus from another.
bool Responder::resignFirstResponder()
{
    Window* w = windowOfResponder(this);
    if (w && w->firstResponder() == this)
        w->setFirstResponder(nullptr);
    return true;
}

bool Responder::isFirstResponder() const
{
    Window* w = windowOfResponder(this);
    return w && w->firstResponder() == this;
}

// ---- construction ----

View::View() : View(std::make_shared<Layer>(), Rect{}) {}
View::View(Rect frame) : View(std::make_shared<Layer>(), frame) {}

// Lets a caller supply its own kind of layer. It must not be null, as init uses it at once.
View::View(std::shared_ptr<Layer> layer, Rect frame) : layer_(std::move(layer)) { init(frame); }

void View::init(Rect frame)
{
    // A plain back pointer: the layer is shared and may outlive the view, so the destructor clears
    // it.
    layer_->view_ = this;
    layer_->setFrame(frame);
}

View::~View()
{
    // Recognizers are shared and may outlive the view, so they must let go of it.
    for (auto& g : gestures_)
        g->attach(nullptr);
    // A subview held elsewhere lives on. Its listing goes with this view's list; if listed_ stayed
    // true, setNeedsLayout would stop at once and never list it with a next superview.
    for (auto& s : subviews_) {
        s->superview_ = nullptr;
        s->listed_ = false;
    }
    // Constraints installed here die with the view; detach them from their items.
    auto installed = std::move(constraints_);
    // Walks a list moved out of the member, so that a change to constraints_ during deactivation
    // cannot upset the loop.
    for (auto& c : installed)
        c->setActive(false);
    layer_->view_ = nullptr;
}

// Made on first use and kept as long as the view, so the reference stays good.
View::LayoutState& View::layoutState()
{
    if (!layoutState_)
        layoutState_ = std::make_unique<LayoutState>();
    return *layoutState_;
}

// ---- geometry ----

Rect View::frame() const
{
    if (layer_->hasIdentityTransform())
        return layer_->frame();
    const Transform3D& t = layer_->transform();
    // With a transform the frame is the bounding box of the transformed bounds.
    Rect b = layer_->bounds();
    Point a = layer_->anchorPoint();
    // Puts the anchor at the origin, transforms, then moves it to the position. Bounds of 100 x
    // 50, anchor (0.5, 0.5), a quarter turn and position (200, 100) give a box at (175, 50) of 50
    // x 100. The bounds origin plays no part.
    AffineTransform m = AffineTransform::translation(-a.x * b.width(), -a.y * b.height())
                            .concat(t.affine())
                            .concat(AffineTransform::translation(layer_->position().x, layer_->position().y));
    return m.applyToRect({0, 0, b.width(), b.height()});
}

void View::setFrame(Rect f)
{
    // Setting the same frame again asks for no layout, so layout code may set frames on each pass
    // without starting another.
    if (f == frame())
        return;
    // Taken before the layer changes, since resizeSubviews needs the size from which the subviews'
    // margins were measured.
    Size old = bounds().size;
    if (layer_->hasIdentityTransform()) {
        layer_->setFrame(f);
    } else {
        // Keep the transform: move the centre and size the bounds.
        layer_->setBounds({layer_->bounds().origin, f.size});
        layer_->setPosition({f.midX(), f.midY()});
    }
    // With translatesMask_ set, the change is reported as a change to the layout itself; otherwise
    // only as a move of this one view.
    if (translatesMask_)
        LayoutChanged();
    else
        LayoutFrameMoved(this);
    // A move alone leaves the subviews be, as their frames are relative to this view.
    if (!(old == f.size)) {
        resizeSubviews(old);
        setNeedsLayout();
    }
}

void View::setBounds(Rect b)
{
    Size old = bounds().size;
    layer_->setBounds(b);
    // A change of the origin alone shifts what is shown but resizes nothing and asks for no
    // layout.
    if (!(old == b.size)) {
        if (translatesMask_)
            LayoutChanged();
        else
            LayoutFrameMoved(this);
        resizeSubviews(old);
        setNeedsLayout();
    }
}

void View::setCenter(Point c)
{
    layer_->setPosition(c);
    if (translatesMask_)
        LayoutChanged();
    else
        LayoutFrameMoved(this);
}

void View::setHidden(bool h)
{
    if (h == isHidden())
        return;
    layer_->setHidden(h);
    if (h) {
        // A hidden first responder gives up the keyboard.
        if (Window* w = window())
            if (auto* r = dynamic_cast<View*>(w->firstResponder()))
                if (r == this || r->isDescendantOf(this))
                    r->resignFirstResponder();
    }
}

void View::setContentMode(ContentMode m)
{
    contentMode_ = m;
    setNeedsDisplay();
}

// The nearest tint set on the view or an ancestor wins; the fixed blue applies when none is set.
Color View::tintColor() const
{
    for (const View* v = this; v; v = v->superview_)
        if (v->tint_)
            return *v->tint_;
    return Color::rgb(0, 122, 255);
}

void View::setTintColor(std::optional<Color> c)
{
    tint_ = c;
    // Goes down only through views that inherit the tint. A subview with its own tint is skipped
    // with all below it, as nothing changes there.
    std::function<void(View*)> notify = [&](View* v) {
        v->tintColorDidChange();
        v->setNeedsDisplay();
        for (auto& s : v->subviews_)
            if (!s->tint_)
                notify(s.get());
    };
    notify(this);
}

// Depth first, starting with this view. If several views share the tag, the first in subview order
// is found, and a match deep in an earlier subview comes before a later sibling.
View* View::viewWithTag(int tag)
{
    if (tag_ == tag)
        return this;
    for (auto& s : subviews_)
        if (View* v = s->viewWithTag(tag))
            return v;
    return nullptr;
}

View* View::viewWithName(const std::string& name)
{
    if (name_ == name)
        return this;
    for (auto& s : subviews_)
        if (View* v = s->viewWithName(name))
            return v;
    return nullptr;
}

// ---- interaction ----

bool View::pointInside(Point p) const { return bounds().contains(p); }

// Finds the deepest view under the point, given in this view's coordinates. A view that is hidden,
// nearly transparent or closed to interaction takes its whole subtree out of the search.
View* View::hitTest(Point p)
{
    if (isHidden() || !interaction_ || alpha() < 0.01)
        return nullptr;
    // Tested before the subviews, so the part of a subview that sticks out of these bounds cannot
    // be hit.
    if (!pointInside(p))
        return nullptr;
    // Backwards, because later subviews lie on top and must get the first chance.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* s = it->get();
        Point q = s->convertPointFrom(p, this);
        if (View* hit = s->hitTest(q))
            return hit;
    }
    return this;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> g)
{
    if (!g)
        return;
    // A recognizer belongs to one view at a time. Adding it again to the same view moves it to the
    // end of the list and does not double it.
    if (View* old = g->view())
        old->removeGestureRecognizer(g.get());
    g->attach(this);
    gestures_.push_back(std::move(g));
}

void View::removeGestureRecognizer(GestureRecognizer* g)
{
    auto it = std::find_if(gestures_.begin(), gestures_.end(), [&](auto& x) { return x.get() == g; });
    if (it == gestures_.end())
        return;
    (*it)->attach(nullptr);
    gestures_.erase(it);
}

// A view with a controller passes events to that controller first, and not straight to its
// superview.
Responder* View::nextResponder() const
{
    if (controller_)
        return controller_;
    return superview_;
}

// ---- tree ----

Window* View::window() const
{
    // Only the root of the tree knows the window, so this climbs on each call, and moving a
    // subtree needs no update of its views.
    const View* v = this;
    while (v->superview_)
        v = v->superview_;
    return v->windowRoot_;
}

void View::setWindowRoot(Window* w) { windowRoot_ = w; }

// A view counts as its own descendant. The cycle test in insertSubview and the first responder
// tests rely on this.
bool View::isDescendantOf(const View* view) const
{
    for (const View* v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

void View::addSubview(std::shared_ptr<View> view) { insertSubview(std::move(view), subviews_.size()); }

void View::insertSubview(std::shared_ptr<View> view, size_t index)
{
    // Inserting an ancestor would close a ring in the tree, and the climbs along superview_ would
    // never end.
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    auto keep = view;
    Window* oldWindow = view->window();
    if (view->superview_ == this) {
        // Re-ordering within the same superview.
        auto& v = subviews_;
        auto it = std::find(v.begin(), v.end(), view);
        size_t from = (size_t)(it - v.begin());
        v.erase(it);
        // The index was counted with the view still in the list. Moving A in [A, B, C] to 2:
        // without A the list is [B, C], the index becomes 1, and the result is [B, A, C].
        if (index > from)
            --index;
        index = std::min(index, v.size());
        v.insert(v.begin() + (long)index, view);
        // Only the slots between the old and the new place have shifted.
        renumberSubviews(std::min(from, index), std::max(from, index) + 1);
        layer_->insertSublayer(view->layer_, index);  // same order among view layers
        return;
    }
    view->willMoveToSuperview(this);
    if (view->superview_)
        view->removeFromSuperview();
    // Clamped after the hook and the removal above, either of which may have changed the list.
    index = std::min(index, subviews_.size());
    // The layer goes above the layer of the subview before it (own sublayers stay below).
    size_t layerIndex = 0;
    // Subview and layer positions differ when the view has layers of its own. With layers [own, A,
    // B], inserting at subview 1 finds A at 1 and gives layer index 2; inserting at subview 0
    // gives 1, just below A.
    if (index > 0) {
        const Layer* before = subviews_[index - 1]->layer_.get();
        auto& sl = layer_->sublayers();
        auto it = std::find_if(sl.begin(), sl.end(), [&](auto& l) { return l.get() == before; });
        layerIndex = it == sl.end() ? sl.size() : (size_t)(it - sl.begin()) + 1;
    } else if (!subviews_.empty()) {
        const Layer* first = subviews_[0]->layer_.get();
        auto& sl = layer_->sublayers();
        auto it = std::find_if(sl.begin(), sl.end(), [&](auto& l) { return l.get() == first; });
        layerIndex = it == sl.end() ? sl.size() : (size_t)(it - sl.begin());
    } else {
        layerIndex = layer_->sublayers().size();
    }
    subviews_.insert(subviews_.begin() + (long)index, view);
    // Done before the hooks run, because removal and the layout pass use indexInSuperview_ as a
    // direct index.
    renumberSubviews(index, subviews_.size());
    view->superview_ = this;
    if (view->resizesWithSuperview())
        ++resizingSubviews_;
    layer_->insertSublayer(view->layer_, layerIndex);
    LayoutChanged();
    setNeedsLayout();
    // Must follow the setting of superview_: a view without one cannot be listed, so an earlier
    // request has to be made again here.
    view->setNeedsLayout();
    didAddSubview(view.get());
    view->didMoveToSuperview();
    subtreeDidChange();
    if (view->window() != oldWindow)
        view->notifyWindowChange();
}

// When the sibling is not a subview here, the view goes to the back.
void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    insertSubview(std::move(view), it == subviews_.end() ? 0 : (size_t)(it - subviews_.begin()));
}

// When the sibling is not a subview here, the view goes to the front. For a view already in the
// list, insertSubview corrects the index: A above C in [A, B, C] asks for 3 and ends as [B, C, A].
void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    insertSubview(std::move(view), it == subviews_.end() ? subviews_.size() : (size_t)(it - subviews_.begin()) + 1);
}

void View::detachConstraintsLeaving()
{
    // Constraints between this subtree and views outside it go; those inside stay.
    std::vector<LayoutConstraint*> leaving;
    // Collects first and deactivates afterwards, so the lists of referencing constraints are not
    // changed while being read. Guides not yet made are passed over, since nothing can refer to
    // them.
    std::function<void(View*)> walk = [&](View* v) {
        auto check = [&](LayoutItem* item) {
            for (LayoutConstraint* c : item->referencingConstraints()) {
                LayoutItem* a = c->firstItem();
                LayoutItem* b = c->secondItem();
                bool aIn = a && a->owningView() && a->owningView()->isDescendantOf(this);
                // No second item, as in a fixed width, counts as inside, so such a constraint
                // stays with the subtree. A first item without a view counts as outside.
                bool bIn = !b || (b->owningView() && b->owningView()->isDescendantOf(this));
                if (!(aIn && bIn))
                    leaving.push_back(c);
            }
        };
        check(v);
        if (v->safeArea_)
            check(v->safeArea_.get());
        if (v->marginsGuide_)
            check(v->marginsGuide_.get());
        for (auto& s : v->subviews_)
            walk(s.get());
    };
    walk(this);
    for (LayoutConstraint* c : leaving) {
        if (c->isActive())
            c->setActive(false);
    }
}

void View::removeFromSuperview()
{
    View* parent = superview_;
    if (!parent)
        return;
    // The superview's entry may be the last owner, and the steps after the erase still use this
    // view.
    auto self = shared_from_this();
    Window* oldWindow = window();
    if (oldWindow) {
        // Cleared directly and not by asking the responder to resign, so a refusal cannot leave
        // the focus on a view that is going.
        if (auto* r = dynamic_cast<View*>(oldWindow->firstResponder()))
            if (r->isDescendantOf(this))
                oldWindow->setFirstResponder(nullptr);
    }
    detachConstraintsLeaving();
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    auto& v = parent->subviews_;
    // Read after the two hooks, which may have reordered the list; the kept index saves a search.
    const size_t at = indexInSuperview_;
    v.erase(v.begin() + (long)at);
    parent->renumberSubviews(at, v.size());
    // The list of asking subviews holds plain pointers, so the view must be off it before it can
    // be destroyed.
    parent->unlistAsking(this);
    if (resizesWithSuperview())
        --parent->resizingSubviews_;
    superview_ = nullptr;
    layer_->removeFromSuperlayer();
    LayoutChanged();
    parent->setNeedsLayout();
    didMoveToSuperview();
    parent->subtreeDidChange();
    // By now superview_ is null, so the walk finds the window this view has as a root of its own,
    // normally none.
    if (oldWindow)
        notifyWindowChange();
}

void View::notifyWindowChange()
{
    Window* w = window();
    // Views hear before their subviews, and a view before its controller. The window is looked up
    // once, so the whole walk reports the same one.
    std::function<void(View*)> walk = [&](View* v) {
        v->didMoveToWindow();
        // Entering a window gives the view its traits: it hears of them as a change.
        if (w)
            v->traitCollectionDidChange(TraitCollection{});
        if (v->controller_)
            v->controller_->notifyAppearance(w != nullptr, false);
        // Walks a copy, because the callbacks may add or remove subviews; the copy also keeps them
        // alive until visited.
        for (auto& s : std::vector<std::shared_ptr<View>>(v->subviews_))
            walk(s.get());
    };
    walk(this);
}

void View::bringSubviewToFront(const View* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end())
        return;
    // Keeps the view alive between the erase and the insertion.
    auto keep = *it;
    const size_t at = (size_t)(it - subviews_.begin());
    subviews_.erase(it);
    subviews_.push_back(keep);
    // Subviews below the old place have not moved, so numbering starts there.
    renumberSubviews(at, subviews_.size());
    layer_->addSublayer(keep->layer_);
}

void View::sendSubviewToBack(const View* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end())
        return;
    auto keep = *it;
    const size_t at = (size_t)(it - subviews_.begin());
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
    // Sending the subview at 3 to the back shifts those at 0 to 2 up by one, so slots 0 to 3 are
    // renumbered.
    renumberSubviews(0, at + 1);
    layer_->insertSublayer(keep->layer_, 0);
}

// ---- coordinates ----

Point View::convertPointTo(Point p, const View* to) const
{
    // Goes through the root's coordinates, so the two views need not be ancestor and descendant. A
    // null view stands for the root's space.
    Point root = layer_->convertToRoot(p);
    return to ? to->layer_->convertFromRoot(root) : root;
}

Point View::convertPointFrom(Point p, const View* from) const
{
    Point root = from ? from->layer_->convertToRoot(p) : p;
    return layer_->convertFromRoot(root);
}

Rect View::convertRectTo(Rect r, const View* to) const
{
    // Joins both steps into one transform before applying it. Converting to the root first and
    // taking a box there would grow the result when the views are rotated.
    AffineTransform t = layer_->transformToRoot();
    if (to)
        t = t.concat(to->layer_->transformToRoot().inverted());
    return t.applyToRect(r);
}

Rect View::convertRectFrom(Rect r, const View* from) const
{
    AffineTransform t = from ? from->layer_->transformToRoot() : AffineTransform{};
    t = t.concat(layer_->transformToRoot().inverted());
    return t.applyToRect(r);
}

// ---- layout ----

void View::setTranslatesAutoresizingMaskIntoConstraints(bool t)
{
    if (t == translatesMask_)
        return;
    // Read before the flag changes, so that changeResizing can see whether the answer flipped.
    const bool before = resizesWithSuperview();
    translatesMask_ = t;
    changeResizing(before);
    LayoutChanged();
}

void View::setAutoresizingMask(unsigned m)
{
    const bool before = resizesWithSuperview();
    autoresizing_ = m;
    changeResizing(before);
}

// Keeps the superview's count of the subviews its size changes resize.
void View::changeResizing(bool before)
{
    // The count moves by one only when the answer flips. It must stay exact, since resizeSubviews
    // does nothing at all when it is 0.
    const bool now = resizesWithSuperview();
    if (superview_ && now != before) {
        if (now)
            ++superview_->resizingSubviews_;
        else
            --superview_->resizingSubviews_;
    }
}

LayoutGuide& View::safeAreaLayoutGuide()
{
    // Made on first use and kept with the view, so constraints can refer to the guide;
    // detachConstraintsLeaving looks only at guides that exist.
    if (!safeArea_)
        safeArea_ = std::make_unique<LayoutGuide>(this, LayoutGuide::Kind::SafeArea);
    return *safeArea_;
}

LayoutGuide& View::layoutMarginsGuide()
{
    if (!marginsGuide_)
        marginsGuide_ = std::make_unique<LayoutGuide>(this, LayoutGuide::Kind::Margins);
    return *marginsGuide_;
}

EdgeInsets View::safeAreaInsets() const
{
    Window* w = window();
    if (!w)
        return {};
    EdgeInsets s = w->windowSafeAreaInsets();
    // The part of the window's safe-area insets that overlaps this view.
    Rect inWindow = convertRectTo(bounds(), nullptr);
    Rect wb = w->bounds();
    EdgeInsets r;
    // Each inset shrinks by the view's distance from that edge of the window. With a top inset of
    // 44, a view starting 20 down gets 24, and one starting 100 down gets 0 and not -56.
    r.left = std::max(0.0, s.left - (inWindow.minX() - wb.minX()));
    r.top = std::max(0.0, s.top - (inWindow.minY() - wb.minY()));
    r.right = std::max(0.0, s.right - (wb.maxX() - inWindow.maxX()));
    r.bottom = std::max(0.0, s.bottom - (wb.maxY() - inWindow.maxY()));
    return r;
}

void View::setLayoutMargins(EdgeInsets m)
{
    margins_ = m;
    LayoutChanged();
}

void View::installConstraint(const ConstraintRef& c)
{
    // Installing the same constraint twice keeps one entry.
    if (std::find(constraints_.begin(), constraints_.end(), c) == constraints_.end())
        constraints_.push_back(c);
}

void View::uninstallConstraint(LayoutConstraint* c)
{
    // This may drop the last reference, so a caller that goes on using the constraint must hold
    // its own.
    constraints_.erase(std::remove_if(constraints_.begin(), constraints_.end(), [&](auto& x) { return x.get() == c; }),
                       constraints_.end());
}

void View::invalidateIntrinsicContentSize()
{
    LayoutChanged();
    if (superview_)
        superview_->setNeedsLayout();
}

// The comparison serves as the index: 0 is horizontal, 1 is vertical.
LayoutPriority View::contentHuggingPriority(LayoutAxis axis) const { return hugging_[axis == LayoutAxis::Vertical]; }
void View::setContentHuggingPriority(LayoutPriority p, LayoutAxis axis)
{
    hugging_[axis == LayoutAxis::Vertical] = p;
    LayoutChanged();
}
LayoutPriority View::contentCompressionResistancePriority(LayoutAxis axis) const
{
    return compression_[axis == LayoutAxis::Vertical];
}
void View::setContentCompressionResistancePriority(LayoutPriority p, LayoutAxis axis)
{
    compression_[axis == LayoutAxis::Vertical] = p;
    LayoutChanged();
}

// The base ignores the offered size. An axis with no intrinsic measure keeps the present bounds,
// so a view with only an intrinsic width changes in width alone.
Size View::sizeThatFits(Size) const
{
    Size s = intrinsicContentSize();
    Size b = bounds().size;
    return {s.width == kNoIntrinsicMetric ? b.width : s.width, s.height == kNoIntrinsicMetric ? b.height : s.height};
}

void View::sizeToFit()
{
    Size s = sizeThatFits(bounds().size);
    Rect f = frame();
    // The origin stays, so the view grows or shrinks at its right and bottom edges.
    setFrame({f.origin, s});
}

void View::setNeedsLayout()
{
    needsLayout_ = true;
    // Listed up the chain until an ancestor already is (its own ancestors are then too).
    for (View* v = this; v->superview_ && !v->listed_; v = v->superview_) {
        // listed_ is true exactly while the view is in its superview's askingSubviews_. The two
        // change together, or a view would be listed twice or not at all.
        v->listed_ = true;
        v->superview_->askingSubviews_.push_back(v);
    }
    // Asked even if the loop stopped at once, since the views may have been listed before the tree
    // came into a window.
    if (Window* w = window())
        w->setNeedsLayoutPass();
}

void View::layoutIfNeeded() { LayoutTree(this); }

// Moves the asking subviews to the end of kept, in subview order, and empties the list, so a
// request made during layout is listed afresh. The shared pointers keep a subview alive if layout
// removes it.
void View::takeSubviewsNeedingLayout(std::vector<std::shared_ptr<View>>& kept)
{
    // The walk is chosen from a quarter upwards: of 100 subviews, 25 asking give 100 >= 100 and a
    // walk, while 24 give 96 and a sort.
    if (askingSubviews_.size() * 4 >= subviews_.size()) {
        // Most asked: one walk in order costs less than sorting them.
        askingSubviews_.clear();
        for (const auto& s : subviews_)
            if (s->listed_) {
                s->listed_ = false;
                kept.push_back(s);
            }
        return;
    }
    std::vector<View*> asking;
    asking.swap(askingSubviews_);
    // The list is in the order of asking, so it is sorted back into subview order.
    std::sort(asking.begin(), asking.end(),
              [](const View* a, const View* b) { return a->indexInSuperview_ < b->indexInSuperview_; });
    for (View* s : asking) {
        s->listed_ = false;
        // Fetches the owning pointer by index, which relies on renumberSubviews having run after
        // each change to the list.
        kept.push_back(subviews_[s->indexInSuperview_]);
    }
}

void View::unlistAsking(View* sub)
{
    if (!sub->listed_)
        return;
    sub->listed_ = false;
    // The result of find is used untested: listed_ promises that the view is there.
    askingSubviews_.erase(std::find(askingSubviews_.begin(), askingSubviews_.end(), sub));
}

// Covers from up to but not including to, and stops at the end of the list, so callers may pass a
// bound that is too large.
void View::renumberSubviews(size_t from, size_t to)
{
    for (size_t i = from; i < to && i < subviews_.size(); ++i)
        subviews_[i]->indexInSuperview_ = i;
}

// The base only tells the controller that layout is coming. An override that does not call it
// keeps viewWillLayoutSubviews from being sent.
void View::layoutSubviews()
{
    if (controller_)
        controller_->viewWillLayoutSubviews();
}

void View::layoutSubviewsPass()
{
    // Cleared before the layout runs, so a request made during it is kept for the next pass.
    needsLayout_ = false;
    layoutSubviews();
    if (controller_)
        controller_->viewDidLayoutSubviews();
}

void View::resizeSubviews(Size old)
{
    // The count saves a walk over the subviews when none follows this view's size.
    if (!autoresizesSubviews_ || resizingSubviews_ == 0)
        return;
    Size now = bounds().size;
    for (auto& s : subviews_) {
        unsigned m = s->autoresizing_;
        if (!s->translatesMask_ || m == kResizeNone)
            continue;
        Rect f = s->frame();
        // Shares a change in length among the flexible parts of one axis (margin, length, margin);
        // fixed parts get 0.
        auto distribute = [](double delta, bool flexA, double a, bool flexB, double b, bool flexC, double c, double& da,
                             double& db, double& dc) {
            da = db = dc = 0;
            double total = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
            int n = flexA + flexB + flexC;
            if (n == 0)
                return;
            // The flexible parts have no length to share by, and dividing by it would fail, so
            // they get equal shares: a change of 30 over two parts gives 15 each.
            if (total <= 0) {
                if (flexA)
                    da = delta / n;
                if (flexB)
                    db = delta / n;
                if (flexC)
                    dc = delta / n;
                return;
            }
            // Shares follow the present lengths. With old width 200, x 50, width 100 and right
            // margin 50, flexible left margin and width, a growth of 30 over 150 gives 10 and 20.
            // The new x is 60, the width 120, and the right margin stays 50.
            if (flexA)
                da = delta * a / total;
            if (flexB)
                db = delta * b / total;
            if (flexC)
                dc = delta * c / total;
        };
        double dl, dw, dr, dt, dh, db;
        distribute(now.width - old.width, m & kFlexibleLeftMargin, f.x(), m & kFlexibleWidth, f.width(),
                   m & kFlexibleRightMargin, old.width - f.maxX(), dl, dw, dr);
        distribute(now.height - old.height, m & kFlexibleTopMargin, f.y(), m & kFlexibleHeight, f.height(),
                   m & kFlexibleBottomMargin, old.height - f.maxY(), dt, dh, db);
        // The far margins need no setting, as they follow from the other values. If the size
        // changes, setFrame resizes that subview's own subviews in turn.
        s->setFrame({f.x() + dl, f.y() + dt, f.width() + dw, f.height() + dh});
    }
}

TraitCollection View::traitCollection() const
{
    if (Window* w = window())
        return w->windowTraits();
    return TraitCollection::current();
}

void View::traitCollectionDidChange(const TraitCollection&) {}

void View::draw(Canvas&, const Rect&) {}

// ---- animation ----

void View::animate(double duration, std::function<void()> animations, std::function<void(bool)> completion)
{
    animate(duration, 0, AnimationOptions{}, std::move(animations), std::move(completion));
}

void View::animate(double duration, double delay, AnimationOptions options, std::function<void()> animations,
                   std::function<void(bool)> completion)
{
    AnimationContext ctx;
    ctx.duration = duration;
    ctx.delay = delay;
    ctx.options = options;
    ctx.group = std::make_shared<AnimationContext::Group>();
    ctx.group->completion = std::move(completion);
    ctx.group->pending = 1;  // held until the block has run
    // The context lives on this stack frame and is pushed by address, so it must be popped before
    // returning.
    AnimationContext::push(&ctx);
    if (animations)
        animations();
    AnimationContext::pop();
    auto group = ctx.group;
    // Gives up the hold taken above. If animations are still pending, the completion is left to
    // them; fired keeps it from running twice.
    if (--group->pending == 0 && !group->fired) {
        // Nothing animated: the completion runs at the next turn of the main queue.
        group->fired = true;
        if (group->completion) {
            // Queued and not called here, so a caller never sees its completion run inside animate
            // on this path.
            auto c = group->completion;
            MainQueue::async([c] { c(true); });
        }
    }
}

// The disabled context lies on top of that of a surrounding animate, which applies again after the
// pop. The block is called unchecked, so it must not be empty.
void View::performWithoutAnimation(const std::function<void()>& block)
{
    AnimationContext ctx;
    ctx.disabled = true;
    AnimationContext::push(&ctx);
    block();
    AnimationContext::pop();
}

void View::setAssociatedObject(const std::string& key, std::shared_ptr<void> object)
{
    // A null object removes the key. The type is lost in storing, so a reader must cast back to
    // the type that was stored.
    if (object)
        associated_[key] = std::move(object);
    else
        associated_.erase(key);
}

std::shared_ptr<void> View::associatedObject(const std::string& key) const
{
    auto it = associated_.find(key);
    return it == associated_.end() ? nullptr : it->second;
}

}  // namespace ui
