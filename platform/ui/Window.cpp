// Windows: the overlay surface, damage tracking, the layer renderer, input dispatch.
//   1. window set-up, traits and root controller
//   2. damage: boxes of every layer, compared with the last render
//   3. rendering layers with Cairo (shadows, opacity groups, masks, replicators)
//   4. frame work: update, render, pixels, PNG
//   5. touches and gestures
//   6. text input and first responder

#include "platform/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/ui/Canvas.h"
#include "platform/ui/Control.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ImageInternal.h"
#include "platform/ui/LayerInternal.h"
#include "platform/ui/LayoutInternal.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowInternal.h"
#include "src/core/DebugLog.h"

namespace ui {

void AppendPath(cairo_t* cr, const BezierPath& path);
void DrawMissingImagePlaceholder(Canvas& canvas, const Rect& r);

namespace {
std::vector<Window*> gWindows;
Window* gKeyWindow = nullptr;
constexpr int kMaxOverlaySide = 8192;
}  // namespace

struct TouchRecord {
    Touch touch;
    std::shared_ptr<View> view;  // kept alive while the finger is down
    std::vector<std::shared_ptr<GestureRecognizer>> gestures;
    bool cancelled = false;  // the view got touchesCancelled (a gesture took over)
    bool consumed = false;
};

struct Window::Impl {
    cairo_surface_t* surface = nullptr;
    std::vector<uint8_t> rgba;
    Rect damage;  // pixels
    bool fullRedraw = true;
    std::map<int, TouchRecord> touches;
    double scale = 1;
    std::vector<std::weak_ptr<ViewController>> didAppear;
};

// ---- 1. set-up ----

Window::Window(int w, int h, double scale) : pixelWidth_(0), pixelHeight_(0), scale_(1), impl_(std::make_unique<Impl>())
{
    layer().rootOf_ = this;
    setWindowRoot(this);
    gWindows.push_back(this);
    if (!gKeyWindow)
        gKeyWindow = this;
    resize(w, h, scale);
}

Window::~Window()
{
    cancelAllTouches();
    if (root_)
        root_->notifyAppearance(false, false);
    RemoveAllSubviews(*this);
    root_.reset();
    gWindows.erase(std::remove(gWindows.begin(), gWindows.end(), this), gWindows.end());
    if (gKeyWindow == this)
        gKeyWindow = gWindows.empty() ? nullptr : gWindows.front();
    if (impl_->surface)
        cairo_surface_destroy(impl_->surface);
    layer().rootOf_ = nullptr;
}

std::vector<Window*> Window::allWindows() { return gWindows; }
Window* Window::keyWindow() { return gKeyWindow; }
void Window::makeKeyAndVisible()
{
    gKeyWindow = this;
    TraitCollection::setCurrent(windowTraits());
}

double Window::screenScaleForPixels(int w, int h)
{
    if (w <= 0 || h <= 0)
        return 1.0;
    return std::min(h / kScreenHeightPoints, w / kMinScreenWidthPoints);
}

void Window::resize(int w, int h, double scale)
{
    w = std::clamp(w, 1, kMaxOverlaySide);
    h = std::clamp(h, 1, kMaxOverlaySide);
    scale = scale > 0 ? scale : 1;
    TraitCollection before = windowTraits();
    bool first = pixelWidth_ == 0;
    const bool rescaled = !first && scale != scale_;
    pixelWidth_ = w;
    pixelHeight_ = h;
    scale_ = scale;
    impl_->scale = scale;
    if (impl_->surface)
        cairo_surface_destroy(impl_->surface);
    impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    impl_->rgba.assign((size_t)w * h * 4, 0);
    setFrame({0, 0, w / scale, h / scale});
    impl_->fullRedraw = true;
    if (gKeyWindow == this)
        TraitCollection::setCurrent(windowTraits());
    TraitCollection after = windowTraits();
    if (!first && !(before == after)) {
        std::function<void(View*)> walk = [&](View* v) {
            v->traitCollectionDidChange(before);
            if (v->viewController())
                v->viewController()->traitCollectionDidChange(before);
            for (auto& s : v->subviews())
                walk(s.get());
        };
        walk(this);
    }
    // The least readable size follows the scale: what was laid out by it lays out again,
    // though no frame in points changes.
    if (rescaled) {
        std::function<void(View*)> walk = [&](View* v) {
            v->setNeedsLayout();
            for (auto& s : v->subviews())
                walk(s.get());
        };
        walk(this);
    }
}

TraitCollection Window::windowTraits() const
{
    if (traitOverride_)
        return *traitOverride_;
    double wp = pixelWidth_ / scale_, hp = pixelHeight_ / scale_;
    TraitCollection t;
    t.displayScale = scale_;
    // A tablet's room both ways: a screen narrower than a large phone is a phone however
    // tall (a near-square window is 568 points wide at the app's scale).
    t.vertical = hp < kTabletHeightPoints || wp < kTabletWidthPoints ? SizeClass::Compact : SizeClass::Regular;
    t.horizontal = (t.vertical == SizeClass::Compact && wp < kTabletWidthPoints) ? SizeClass::Compact : SizeClass::Regular;
    return t;
}

void Window::overrideTraits(std::optional<TraitCollection> traits)
{
    TraitCollection before = windowTraits();
    traitOverride_ = traits;
    if (gKeyWindow == this)
        TraitCollection::setCurrent(windowTraits());
    if (!(before == windowTraits())) {
        std::function<void(View*)> walk = [&](View* v) {
            v->traitCollectionDidChange(before);
            if (v->viewController())
                v->viewController()->traitCollectionDidChange(before);
            for (auto& s : v->subviews())
                walk(s.get());
        };
        walk(this);
    }
}

void Window::setSafeAreaInsets(EdgeInsets insets)
{
    safeArea_ = insets;
    LayoutChanged();
}

void Window::setRootViewController(std::shared_ptr<ViewController> vc)
{
    if (root_ == vc)
        return;
    if (root_ && root_->isViewLoaded())
        root_->view().removeFromSuperview();
    root_ = std::move(vc);
    if (!root_)
        return;
    auto v = root_->viewRef();
    v->setFrame(bounds());
    v->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
    insertSubview(v, 0);
}

View* Window::presentationContainer() { return this; }

void Window::setNeedsFullRedraw() { impl_->fullRedraw = true; }

void Window::addDamage(const Rect& px) { impl_->damage = impl_->damage.unionWith(px); }

// ---- 2. damage ----

namespace {

AffineTransform localTransform(const Layer& l)
{
    Rect b = l.presentationValue("bounds").rect;
    Point pos = l.presentationValue("position").point;
    Point a = l.anchorPoint();
    AffineTransform t = l.presentationValue("transform").transform.affine();
    // bounds coords -> superlayer coords
    return AffineTransform::translation(-b.x() - a.x * b.width(), -b.y() - a.y * b.height())
        .concat(t)
        .concat(AffineTransform::translation(pos.x, pos.y));
}

// The i-th copy of a replicator: the instance transform applied i times about the
// replicator's centre, so a rotation turns the copies round the middle of the layer.
AffineTransform replicaTransform(const ReplicatorLayer& rep, int i)
{
    Rect b = rep.presentationValue("bounds").rect;
    const double cx = b.x() + b.width() / 2, cy = b.y() + b.height() / 2;
    AffineTransform step = rep.instanceTransform().affine();
    AffineTransform acc;
    for (int k = 0; k < i; ++k)
        acc = acc.concat(step);
    return AffineTransform::translation(-cx, -cy).concat(acc).concat(AffineTransform::translation(cx, cy));
}

double shadowExtent(const Layer& l)
{
    if (l.shadowOpacity() <= 0 || l.shadowColor().a <= 0)
        return 0;
    return l.shadowRadius() * 2 + std::max(std::fabs(l.shadowOffset().width), std::fabs(l.shadowOffset().height)) + 2;
}

bool layerAnimating(const Layer& l)
{
    if (l.hasAnimations())
        return true;
    if (auto m = l.mask())
        return m->hasAnimations() || m->state().dirty;
    return false;
}

}  // namespace

class LayerRenderer {
public:
    // Computes boxes (pixels) of the subtree and adds damage; returns the subtree box.
    static Rect computeBoxes(Layer& l, const AffineTransform& parentToDevice, Rect& damage, bool parentDirty)
    {
        Layer::State& st = l.state();
        bool visible = !l.isHidden() && l.presentationValue("opacity").number > 0;
        bool dirty = st.dirty || layerAnimating(l);
        Rect own, subtree;
        if (visible) {
            AffineTransform m = localTransform(l).concat(parentToDevice);
            Rect b = l.presentationValue("bounds").rect;
            // A layer that clips draws inside its bounds; a shape's path may lie anywhere.
            own = m.applyToRect(l.masksToBounds() ? b : l.paintedBounds(b));
            double ext = shadowExtent(l);
            if (ext > 0) {
                double s = std::sqrt(std::fabs(parentToDevice.a * parentToDevice.d - parentToDevice.b * parentToDevice.c));
                own = own.insetBy(-ext * s, -ext * s);
            }
            own = own.insetBy(-1, -1);  // antialiasing
            subtree = own;
            Rect children;
            for (auto& s : l.sublayers_)
                children = children.unionWith(computeBoxes(*s, m, damage, parentDirty || dirty));
            if (auto* rep = dynamic_cast<ReplicatorLayer*>(&l)) {
                // Each copy moves by the instance transform once more.
                Rect all = children;
                for (int i = 1; i < rep->instanceCount() && i < 512; ++i)
                    all = all.unionWith(m.inverted().concat(replicaTransform(*rep, i)).concat(m).applyToRect(children));
                children = all;
            }
            if (l.masksToBounds())
                children = children.intersection(own);
            subtree = subtree.unionWith(children);
        } else {
            for (auto& s : l.sublayers_)
                s->state().hadBoxes = false;
        }
        if (!parentDirty) {
            if (dirty)
                damage = damage.unionWith(st.lastSubtreeBox).unionWith(subtree);
            else if (!st.hadBoxes)
                damage = damage.unionWith(subtree);
            else if (!(own == st.lastOwnBox))
                damage = damage.unionWith(st.lastOwnBox).unionWith(own);
        }
        st.dirty = false;
        if (auto m = l.mask())
            m->state().dirty = false;
        st.ownBox = own;
        st.subtreeBox = subtree;
        st.lastOwnBox = own;
        st.lastSubtreeBox = subtree;
        st.hadBoxes = visible;
        return subtree;
    }

    static void drawLayer(cairo_t* cr, const Layer& l, const Rect& damage, double windowScale)
    {
        if (l.isHidden())
            return;
        double opacity = l.presentationValue("opacity").number;
        if (opacity <= 0.001)
            return;
        if (!l.state().subtreeBox.intersects(damage))
            return;
        cairo_save(cr);
        AffineTransform t = localTransform(l);
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
        if (std::fabs(t.a * t.d - t.b * t.c) < 1e-9) {  // flattened to nothing
            cairo_restore(cr);
            return;
        }
        cairo_transform(cr, &m);

        bool shadow = l.shadowOpacity() > 0 && l.shadowColor().a > 0;
        bool group = opacity < 0.999 || l.mask() != nullptr;
        // Groups allocate surfaces of the clip's size: keep the clip to what the layer covers.
        if (shadow || group)
            clipToDeviceBox(cr, l.state().subtreeBox.intersection(damage));
        if (shadow) {
            drawWithShadow(cr, l, damage, windowScale, opacity);
        } else if (group) {
            cairo_push_group(cr);
            drawBody(cr, l, damage, windowScale);
            applyMaskAndPaint(cr, l, damage, windowScale, opacity);
        } else {
            drawBody(cr, l, damage, windowScale);
        }
        cairo_restore(cr);
    }

    // r grown until it holds every shown shape layer that reaches into it (boxes of the
    // last computeBoxes).
    static Rect growOverShapes(const Layer& root, Rect r)
    {
        for (bool grew = true; grew;) {
            grew = false;
            forEachShownShape(root, [&](const Layer& l) {
                const Rect& box = l.state().ownBox;
                if (box.intersects(r) && !(r.unionWith(box) == r)) {
                    r = r.unionWith(box);
                    grew = true;
                }
            });
        }
        return r;
    }

private:
    template <class F>
    static void forEachShownShape(const Layer& l, const F& f)
    {
        if (l.isHidden() || l.presentationValue("opacity").number <= 0.001)
            return;
        if (dynamic_cast<const ShapeLayer*>(&l))
            f(l);
        for (auto& s : l.sublayers_)
            forEachShownShape(*s, f);
    }

    static void clipToDeviceBox(cairo_t* cr, const Rect& box)
    {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, std::floor(box.x()), std::floor(box.y()), std::ceil(box.width()) + 1, std::ceil(box.height()) + 1);
        cairo_clip(cr);
        cairo_set_matrix(cr, &m);
    }

    static void applyMaskAndPaint(cairo_t* cr, const Layer& l, const Rect& damage, double windowScale, double opacity)
    {
        cairo_pattern_t* content = cairo_pop_group(cr);
        if (auto mask = l.mask()) {
            cairo_push_group(cr);
            // The mask is drawn in this layer's bounds coordinates.
            Rect b = l.presentationValue("bounds").rect;
            cairo_save(cr);
            (void)b;
            drawLayerNoCull(cr, *mask, damage, windowScale);
            cairo_restore(cr);
            cairo_pattern_t* mp = cairo_pop_group(cr);
            cairo_set_source(cr, content);
            if (opacity < 0.999) {
                cairo_push_group(cr);
                cairo_set_source(cr, content);
                cairo_mask(cr, mp);
                cairo_pop_group_to_source(cr);
                cairo_paint_with_alpha(cr, opacity);
            } else {
                cairo_mask(cr, mp);
            }
            cairo_pattern_destroy(mp);
        } else {
            cairo_set_source(cr, content);
            cairo_paint_with_alpha(cr, opacity);
        }
        cairo_pattern_destroy(content);
    }

    static void drawLayerNoCull(cairo_t* cr, const Layer& l, const Rect& damage, double windowScale)
    {
        if (l.isHidden())
            return;
        cairo_save(cr);
        AffineTransform t = localTransform(l);
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
        if (std::fabs(t.a * t.d - t.b * t.c) > 1e-9) {
            cairo_transform(cr, &m);
            double opacity = l.presentationValue("opacity").number;
            cairo_push_group(cr);
            drawBody(cr, l, Rect{-1e9, -1e9, 2e9, 2e9}, windowScale);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, opacity);
        }
        cairo_restore(cr);
        (void)damage;
    }

    // Shadow from the alpha of what the layer draws (or of its shadow path).
    static void drawWithShadow(cairo_t* cr, const Layer& l, const Rect& damage, double windowScale, double opacity)
    {
        Rect box = l.state().subtreeBox;  // pixels, includes the shadow
        box = box.intersection(damage.insetBy(-l.shadowRadius() * 3 * windowScale - 4, -l.shadowRadius() * 3 * windowScale - 4));
        int x0 = (int)std::floor(box.x()), y0 = (int)std::floor(box.y());
        int w = (int)std::ceil(box.maxX()) - x0, h = (int)std::ceil(box.maxY()) - y0;
        if (w <= 0 || h <= 0 || w > kMaxOverlaySide * 2 || h > kMaxOverlaySide * 2)
            return;
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);
        // 1. the layer's own drawing into a scratch surface in device space
        cairo_surface_t* body = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* bc = cairo_create(body);
        cairo_translate(bc, -x0, -y0);
        cairo_transform(bc, &ctm);
        drawBody(bc, l, damage, windowScale);
        if (auto mask = l.mask()) {
            cairo_set_operator(bc, CAIRO_OPERATOR_DEST_IN);
            drawLayerNoCull(bc, *mask, damage, windowScale);
        }
        cairo_destroy(bc);
        // 2. the shadow's alpha: the shadow path, or the body's alpha
        cairo_surface_t* sh = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* sc = cairo_create(sh);
        double ox = l.shadowOffset().width * windowScale, oy = l.shadowOffset().height * windowScale;
        if (l.shadowPath()) {
            cairo_translate(sc, -x0 + ox, -y0 + oy);
            cairo_transform(sc, &ctm);
            Rect b = l.bounds();
            cairo_translate(sc, b.x(), b.y());
            AppendPath(sc, *l.shadowPath());
            cairo_set_source_rgba(sc, 0, 0, 0, 1);
            cairo_fill(sc);
        } else {
            cairo_set_source_surface(sc, body, ox, oy);
            cairo_paint(sc);
        }
        cairo_destroy(sc);
        blurAlpha(sh, l.shadowRadius() * windowScale);
        // 3. composite: shadow, then body, both at the layer's opacity
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_push_group(cr);
        Color c = l.shadowColor();
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * l.shadowOpacity());
        cairo_mask_surface(cr, sh, x0, y0);
        cairo_set_source_surface(cr, body, x0, y0);
        cairo_paint(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity);
        cairo_restore(cr);
        cairo_surface_destroy(sh);
        cairo_surface_destroy(body);
    }

    // Three box blurs approximate a Gaussian of sigma about radius / 2.
    static void blurAlpha(cairo_surface_t* s, double radius)
    {
        if (radius < 0.5)
            return;
        cairo_surface_flush(s);
        int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        uint8_t* d = cairo_image_surface_get_data(s);
        int r = std::max(1, (int)std::lround(radius / 2));
        std::vector<int> tmp((size_t)std::max(w, h));
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = 0; y < h; ++y) {
                uint8_t* row = d + y * stride;
                int sum = 0;
                for (int x = -r; x <= r; ++x)
                    sum += row[std::clamp(x, 0, w - 1)];
                for (int x = 0; x < w; ++x) {
                    tmp[x] = sum / (2 * r + 1);
                    sum += row[std::min(x + r + 1, w - 1)] - row[std::max(x - r, 0)];
                }
                for (int x = 0; x < w; ++x)
                    row[x] = (uint8_t)tmp[x];
            }
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int y = -r; y <= r; ++y)
                    sum += d[std::clamp(y, 0, h - 1) * stride + x];
                for (int y = 0; y < h; ++y) {
                    tmp[y] = sum / (2 * r + 1);
                    sum += d[std::min(y + r + 1, h - 1) * stride + x] - d[std::max(y - r, 0) * stride + x];
                }
                for (int y = 0; y < h; ++y)
                    d[y * stride + x] = (uint8_t)tmp[y];
            }
        }
        cairo_surface_mark_dirty(s);
    }

    static BezierPath boundsShape(const Layer& l, const Rect& b)
    {
        double r = l.presentationValue("cornerRadius").number;
        return r > 0 ? BezierPath::roundedRect(b, r, l.maskedCorners()) : BezierPath::rect(b);
    }

    // Background, contents, own drawing, sublayers and border, in bounds coordinates.
    static void drawBody(cairo_t* cr, const Layer& l, const Rect& damage, double windowScale)
    {
        Rect b = l.presentationValue("bounds").rect;
        BezierPath shape = boundsShape(l, b);
        Color bg = l.presentationValue("backgroundColor").color;
        if (bg.a > 0) {
            cairo_new_path(cr);
            AppendPath(cr, shape);
            cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, bg.a);
            cairo_fill(cr);
        }
        cairo_save(cr);
        if (l.masksToBounds()) {
            cairo_new_path(cr);
            AppendPath(cr, shape);
            cairo_clip(cr);
        }
        Canvas canvas(cr);
        if (auto img = l.contents())
            drawContents(canvas, *img, b, l.contentsGravity());
        l.drawContent(canvas, b);
        if (View* v = l.delegateView())
            if (v->drawsContent()) {
                cairo_save(cr);
                v->draw(canvas, b);
                cairo_restore(cr);
            }
        drawSublayers(cr, l, damage, windowScale);
        cairo_restore(cr);
        double bw = l.borderWidth();
        Color bc = l.borderColor();
        if (bw > 0 && bc.a > 0) {
            double r = l.presentationValue("cornerRadius").number;
            Rect inner = b.insetBy(bw / 2, bw / 2);
            BezierPath p = r > 0 ? BezierPath::roundedRect(inner, std::max(0.0, r - bw / 2), l.maskedCorners())
                                 : BezierPath::rect(inner);
            Canvas(cr).strokePath(p, bc, bw);
        }
    }

    static void drawSublayers(cairo_t* cr, const Layer& l, const Rect& damage, double windowScale)
    {
        std::vector<const Layer*> order;
        for (auto& s : l.sublayers_)
            order.push_back(s.get());
        std::stable_sort(order.begin(), order.end(),
                         [](const Layer* a, const Layer* b) { return a->zPosition() < b->zPosition(); });
        auto* rep = dynamic_cast<const ReplicatorLayer*>(&l);
        int copies = rep ? std::clamp(rep->instanceCount(), 0, 512) : 1;
        if (rep)
            clipToDeviceBox(cr, l.state().subtreeBox.intersection(damage));
        double baseOffset = PresentationTimeOffset();
        for (int i = 0; i < copies; ++i) {
            cairo_save(cr);
            double alpha = 1;
            if (rep && i > 0) {
                AffineTransform acc = replicaTransform(*rep, i);
                cairo_matrix_t m;
                cairo_matrix_init(&m, acc.a, acc.b, acc.c, acc.d, acc.tx, acc.ty);
                cairo_transform(cr, &m);
                alpha = std::clamp(1 + rep->instanceAlphaOffset() * i, 0.0, 1.0);
                SetPresentationTimeOffset(baseOffset + rep->instanceDelay() * i);
            }
            if (alpha < 0.999)
                cairo_push_group(cr);
            for (const Layer* s : order) {
                if (rep && i > 0)
                    drawLayerNoCullWithBoxes(cr, *s, damage, windowScale);
                else
                    drawLayer(cr, *s, damage, windowScale);
            }
            if (alpha < 0.999) {
                cairo_pop_group_to_source(cr);
                cairo_paint_with_alpha(cr, alpha);
            }
            cairo_restore(cr);
        }
        SetPresentationTimeOffset(baseOffset);
    }

    // Copies of a replicator are not culled (their boxes are those of the first copy).
    static void drawLayerNoCullWithBoxes(cairo_t* cr, const Layer& l, const Rect& damage, double windowScale)
    {
        (void)damage;
        drawLayerNoCull(cr, l, damage, windowScale);
    }

    static void drawContents(Canvas& canvas, const Image& img, const Rect& b, ContentMode mode)
    {
        if (img.isMissing()) {
            DrawMissingImagePlaceholder(canvas, b);
            return;
        }
        Size s = img.size();
        if (s.width <= 0 || s.height <= 0)
            return;
        Rect dst = b;
        double sx = b.width() / s.width, sy = b.height() / s.height;
        switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            break;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            double k = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            double w = s.width * k, h = s.height * k;
            dst = {b.midX() - w / 2, b.midY() - h / 2, w, h};
            break;
        }
        default: {
            double x = b.midX() - s.width / 2, y = b.midY() - s.height / 2;
            if (mode == ContentMode::Left || mode == ContentMode::TopLeft || mode == ContentMode::BottomLeft)
                x = b.x();
            if (mode == ContentMode::Right || mode == ContentMode::TopRight || mode == ContentMode::BottomRight)
                x = b.maxX() - s.width;
            if (mode == ContentMode::Top || mode == ContentMode::TopLeft || mode == ContentMode::TopRight)
                y = b.y();
            if (mode == ContentMode::Bottom || mode == ContentMode::BottomLeft || mode == ContentMode::BottomRight)
                y = b.maxY() - s.height;
            dst = {x, y, s.width, s.height};
        }
        }
        canvas.save();
        canvas.clipToRect(b);
        canvas.drawImage(img, dst);
        canvas.restore();
    }
};

void DrawMissingImagePlaceholder(Canvas& canvas, const Rect& r)
{
    // Magenta frame with a cross: impossible to miss, never a crash.
    if (r.isEmpty())
        return;
    canvas.fillRect(r, Color{1, 0, 1, 0.25});
    BezierPath p = BezierPath::rect(r.insetBy(0.5, 0.5));
    p.moveTo({r.minX(), r.minY()});
    p.lineTo({r.maxX(), r.maxY()});
    p.moveTo({r.maxX(), r.minY()});
    p.lineTo({r.minX(), r.maxY()});
    canvas.strokePath(p, Color{1, 0, 1, 1}, 1);
}

// ---- 4. frame work ----

void Window::queueDidAppear(std::weak_ptr<ViewController> vc) { impl_->didAppear.push_back(std::move(vc)); }

void Window::runLayoutAndAppearance()
{
    for (int round = 0; round < 4; ++round) {
        LayoutTree(this);
        layoutPending_ = false;
        if (impl_->didAppear.empty())
            break;
        auto pending = std::move(impl_->didAppear);
        impl_->didAppear.clear();
        for (auto& w : pending)
            if (auto vc = w.lock())
                vc->finishAppearance();
    }
}

bool Window::update()
{
    MainQueue::runDue();
    runLayoutAndAppearance();
    Rect dmg;
    LayerRenderer::computeBoxes(layer(), AffineTransform::scale(scale_, scale_), dmg, false);
    impl_->damage = impl_->damage.unionWith(dmg);
    return impl_->fullRedraw || !impl_->damage.isEmpty();
}

PixelRect Window::render()
{
    runLayoutAndAppearance();
    Rect dmg;
    LayerRenderer::computeBoxes(layer(), AffineTransform::scale(scale_, scale_), dmg, false);
    Rect damage = impl_->damage.unionWith(dmg);
    impl_->damage = {};
    Rect full{0, 0, (double)pixelWidth_, (double)pixelHeight_};
    if (impl_->fullRedraw) {
        damage = full;
        impl_->fullRedraw = false;
    }
    damage = damage.intersection(full);
    if (damage.isEmpty())
        return {};
    int x0 = std::max(0, (int)std::floor(damage.x())), y0 = std::max(0, (int)std::floor(damage.y()));
    int x1 = std::min(pixelWidth_, (int)std::ceil(damage.maxX())), y1 = std::min(pixelHeight_, (int)std::ceil(damage.maxY()));
    PixelRect pr{x0, y0, x1 - x0, y1 - y0};
    if (pr.empty())
        return {};
    // Cairo cuts a path at the clip, and where an edge crosses the clip's side the pixels of
    // that row come out a shade off what a whole frame draws. So a shape (a line) that
    // reaches into the damage is drawn whole: the clip grows to hold it, and the pixels
    // outside the damage are put back afterwards.
    Rect grown = LayerRenderer::growOverShapes(layer(), Rect{(double)x0, (double)y0, (double)pr.width, (double)pr.height});
    grown = grown.intersection(full);
    const int ex0 = std::min(x0, std::max(0, (int)std::floor(grown.x()))),
              ey0 = std::min(y0, std::max(0, (int)std::floor(grown.y())));
    const int ex1 = std::max(x1, std::min(pixelWidth_, (int)std::ceil(grown.maxX()))),
              ey1 = std::max(y1, std::min(pixelHeight_, (int)std::ceil(grown.maxY())));
    const bool grew = ex0 < x0 || ey0 < y0 || ex1 > x1 || ey1 > y1;
    const int stride = cairo_image_surface_get_stride(impl_->surface);
    const size_t rowBytes = size_t(ex1 - ex0) * 4;
    cairo_surface_flush(impl_->surface);
    uint8_t* data = cairo_image_surface_get_data(impl_->surface);
    std::vector<uint8_t> kept;
    if (grew) {
        kept.resize(rowBytes * size_t(ey1 - ey0));
        for (int y = ey0; y < ey1; ++y)
            std::memcpy(&kept[size_t(y - ey0) * rowBytes], data + size_t(y) * size_t(stride) + size_t(ex0) * 4,
                        rowBytes);
    }
    Rect clip{(double)ex0, (double)ey0, (double)(ex1 - ex0), (double)(ey1 - ey0)};
    cairo_t* cr = cairo_create(impl_->surface);
    cairo_rectangle(cr, ex0, ey0, ex1 - ex0, ey1 - ey0);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_scale(cr, scale_, scale_);
    // The root layer sits at the origin; draw its body directly.
    cairo_save(cr);
    LayerRenderer::drawLayer(cr, layer(), clip, scale_);
    cairo_restore(cr);
    cairo_destroy(cr);
    cairo_surface_flush(impl_->surface);
    if (grew) {
        for (int y = ey0; y < ey1; ++y) {
            uint8_t* row = data + size_t(y) * size_t(stride) + size_t(ex0) * 4;
            const uint8_t* was = &kept[size_t(y - ey0) * rowBytes];
            if (y < y0 || y >= y1) {
                std::memcpy(row, was, rowBytes);
                continue;
            }
            std::memcpy(row, was, size_t(x0 - ex0) * 4);
            std::memcpy(row + size_t(x1 - ex0) * 4, was + size_t(x1 - ex0) * 4, size_t(ex1 - x1) * 4);
        }
        cairo_surface_mark_dirty(impl_->surface);
    }
    // Hand the damaged part over as RGBA.
    CopyArgbToRgba(cairo_image_surface_get_data(impl_->surface), cairo_image_surface_get_stride(impl_->surface),
                   impl_->rgba.data(), pixelWidth_ * 4, x0, y0, x1, y1);
    return pr;
}

namespace {

// p = 0xAARRGGBB as Cairo keeps it; the result, stored, gives the bytes R, G, B, A.
inline uint32_t ArgbToRgbaWord(uint32_t p)
{
    if constexpr (std::endian::native == std::endian::little)
        return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    else
        return (p << 8) | (p >> 24);
}

}  // namespace

void CopyArgbToRgba(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int x0, int y0, int x1, int y1)
{
    // Four pixels a step as one vector word: the byte-by-byte copy cost about a
    // millisecond for a full 1280x720 overlay.
    using Quad = uint32_t __attribute__((vector_size(16)));
    for (int y = y0; y < y1; ++y) {
        const uint8_t* in = src + (size_t)y * (size_t)srcStride + (size_t)x0 * 4;
        uint8_t* out = dst + (size_t)y * (size_t)dstStride + (size_t)x0 * 4;
        int x = x0;
        if constexpr (std::endian::native == std::endian::little) {
            for (; x + 4 <= x1; x += 4, in += 16, out += 16) {
                Quad p;
                std::memcpy(&p, in, sizeof p);
                const Quad rgba = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
                std::memcpy(out, &rgba, sizeof rgba);
            }
        }
        for (; x < x1; ++x, in += 4, out += 4) {
            uint32_t p;
            std::memcpy(&p, in, 4);
            const uint32_t rgba = ArgbToRgbaWord(p);
            std::memcpy(out, &rgba, 4);
        }
    }
}

const uint8_t* Window::pixels() const { return impl_->rgba.data(); }

bool Window::writePNG(const std::string& path) const
{
    return cairo_surface_write_to_png(impl_->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// ---- 5. touches ----

static bool insideControlBelow(View* hit, View* gestureView)
{
    for (View* v = hit; v && v != gestureView; v = v->superview())
        if (auto* c = dynamic_cast<Control*>(v))
            if (c->isEnabled())
                return true;
    return false;
}

bool Window::dispatchTouch(int id, TouchPhase phase, Point p)
{
    auto& touches = impl_->touches;
    if (phase == TouchPhase::Began) {
        if (touches.count(id))
            dispatchTouch(id, TouchPhase::Cancelled, p);
        View* hit = hitTest(p);
        if (!hit)
            return false;
        TouchRecord rec;
        rec.touch.id = id;
        rec.touch.phase = phase;
        rec.touch.windowPoint = rec.touch.previousWindowPoint = p;
        rec.touch.timestamp = Now();
        rec.touch.view = hit;
        rec.touch.window = this;
        rec.view = hit->shared_from_this();
        for (View* v = hit; v; v = v->superview()) {
            for (auto& g : v->gestureRecognizers()) {
                if (!g->isEnabled())
                    continue;
                if (v != hit && dynamic_cast<TapGestureRecognizer*>(g.get()) && insideControlBelow(hit, v))
                    continue;
                if (g->shouldReceiveTouch && !g->shouldReceiveTouch(*g, rec.touch))
                    continue;
                rec.gestures.push_back(g);
            }
        }
        auto [it, ok] = touches.emplace(id, std::move(rec));
        TouchRecord& r = it->second;
        std::vector<Touch*> list{&r.touch};
        for (auto& g : r.gestures) {
            g->setTracking(true);
            g->touchesBegan(list);
        }
        TouchEvent ev;
        ev.allTouches = list;
        hit->touchesBegan(list, ev);
        r.consumed = !ev.unhandled || !r.gestures.empty();
        return r.consumed;
    }
    auto it = touches.find(id);
    if (it == touches.end())
        return false;
    TouchRecord& r = it->second;
    r.touch.previousWindowPoint = r.touch.windowPoint;
    r.touch.windowPoint = p;
    r.touch.phase = phase;
    r.touch.timestamp = Now();
    std::vector<Touch*> list{&r.touch};
    for (auto& g : r.gestures) {
        if (!g->view())
            continue;
        switch (phase) {
        case TouchPhase::Moved:
            g->touchesMoved(list);
            break;
        case TouchPhase::Ended:
            g->touchesEnded(list);
            break;
        default:
            g->touchesCancelled(list);
            break;
        }
    }
    bool taken = false;
    for (auto& g : r.gestures) {
        GestureState s = g->state();
        if ((s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended) && g->cancelsTouchesInView())
            taken = true;
    }
    TouchEvent ev;
    ev.allTouches = list;
    if (!r.cancelled && r.view) {
        if (taken) {
            r.cancelled = true;
            r.touch.phase = TouchPhase::Cancelled;
            r.view->touchesCancelled(list, ev);
        } else if (phase == TouchPhase::Moved) {
            r.view->touchesMoved(list, ev);
        } else if (phase == TouchPhase::Ended) {
            r.view->touchesEnded(list, ev);
        } else {
            r.view->touchesCancelled(list, ev);
        }
    }
    bool consumed = r.consumed;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        auto gestures = std::move(r.gestures);
        touches.erase(it);
        for (auto& g : gestures) {
            bool stillTracked = false;
            for (auto& [k, other] : touches)
                for (auto& og : other.gestures)
                    if (og == g)
                        stillTracked = true;
            if (!stillTracked) {
                g->setTracking(false);
                g->reset();
            }
        }
    }
    return consumed;
}

bool Window::touchBegan(int id, double px, double py) { return dispatchTouch(id, TouchPhase::Began, {px / scale_, py / scale_}); }
bool Window::touchMoved(int id, double px, double py) { return dispatchTouch(id, TouchPhase::Moved, {px / scale_, py / scale_}); }
bool Window::touchEnded(int id, double px, double py) { return dispatchTouch(id, TouchPhase::Ended, {px / scale_, py / scale_}); }
void Window::touchCancelled(int id)
{
    auto it = impl_->touches.find(id);
    if (it != impl_->touches.end())
        dispatchTouch(id, TouchPhase::Cancelled, it->second.touch.windowPoint);
}
void Window::cancelAllTouches()
{
    std::vector<int> ids;
    for (auto& [id, r] : impl_->touches)
        ids.push_back(id);
    for (int id : ids)
        touchCancelled(id);
}

// ---- 6. text input ----

void Window::setFirstResponder(Responder* r)
{
    if (r == firstResponder_)
        return;
    bool wasText = dynamic_cast<TextInputClient*>(firstResponder_) != nullptr;
    firstResponder_ = r;
    bool isText = dynamic_cast<TextInputClient*>(r) != nullptr;
    if (textInputHandler_ && wasText != isText)
        textInputHandler_(isText);
}

void Window::responderGone(Responder* r)
{
    if (firstResponder_ == r)
        setFirstResponder(nullptr);
}

void Window::insertText(const std::string& utf8)
{
    if (auto* c = dynamic_cast<TextInputClient*>(firstResponder_))
        c->insertText(utf8);
}

void Window::deleteBackward()
{
    if (auto* c = dynamic_cast<TextInputClient*>(firstResponder_))
        c->deleteBackward();
}

void Window::pressReturn()
{
    if (auto* c = dynamic_cast<TextInputClient*>(firstResponder_))
        c->returnKeyPressed();
}

Point Touch::locationIn(const View* v) const
{
    if (!v)
        return windowPoint;
    return v->convertPointFrom(windowPoint, nullptr);
}

}  // namespace ui
