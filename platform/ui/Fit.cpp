#include "platform/ui/Fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

const char* KindName(FitIssue::Kind k)
{
    switch (k) {
    case FitIssue::Kind::TextCut:
        return "text cut";
    case FitIssue::Kind::TextsRunTogether:
        return "texts run together";
    case FitIssue::Kind::TextTooSmall:
        return "text too small";
    case FitIssue::Kind::OutsideSafeArea:
        return "outside the safe area";
    case FitIssue::Kind::ControlCut:
        return "control cut";
    case FitIssue::Kind::CoversKeptClear:
        return "covers";
    case FitIssue::Kind::Overlaps:
        return "overlaps";
    case FitIssue::Kind::PastItsControl:
        return "past its control";
    case FitIssue::Kind::PartlyCovered:
        return "covered in part";
    case FitIssue::Kind::LaidAcrossAnEdge:
        return "across an edge";
    case FitIssue::Kind::OutOfShape:
        return "out of shape";
    }
    return "?";
}

std::string Describe(const View& v)
{
    std::string s = v.className();
    if (!v.name().empty())
        s += " '" + v.name() + "'";
    if (auto* l = dynamic_cast<const Label*>(&v); l && !l->text().empty())
        s += " \"" + l->text() + "\"";
    else if (auto* f = dynamic_cast<const TextField*>(&v))
        s += " \"" + (f->text().empty() ? f->placeholder() : f->text()) + "\"";
    else if (auto* t = dynamic_cast<const TextView*>(&v))
        s += " \"" + t->text() + "\"";
    else if (auto* b = dynamic_cast<const Button*>(&v)) {
        if (auto t = b->currentTitle(); t && !t->empty())
            s += " \"" + *t + "\"";
    }
    return s;
}

std::string RectText(const Rect& r)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f x %.1f)", r.x(), r.y(), r.width(), r.height());
    return buf;
}

// How far (points) the box passes the area's edges, on the side that passes most.
double Overhang(const Rect& box, const Rect& area)
{
    return std::max({area.minX() - box.minX(), box.maxX() - area.maxX(), area.minY() - box.minY(),
                     box.maxY() - area.maxY(), 0.0});
}

// A control as the player sees one: the kit's controls and views that take taps. Scroll
// views are not: what counts is whether their contents can be scrolled into sight.
bool IsControl(const View& v)
{
    if (!v.isUserInteractionEnabled() || dynamic_cast<const ScrollView*>(&v))
        return false;
    return dynamic_cast<const Control*>(&v) || !v.gestureRecognizers().empty();
}

// Whether a progress bar draws its track or its fill where it stands.
bool DrawsABar(const View& v)
{
    auto* p = dynamic_cast<const ProgressView*>(&v);
    if (!p)
        return false;
    const bool track = p->style() == ProgressViewStyle::Default || p->trackTintColor;
    // The kit draws a default style's track in a faint grey when no colour is set.
    if (track && p->trackTintColor.value_or(Color::rgb(120, 120, 128, 0.2)).a > 0.05)
        return true;
    return p->progress() > 0 && p->progressTintColor.value_or(p->tintColor()).a > 0.05;
}

// Whether the view draws anything of its own or through its subviews: a control that
// draws nothing is a bare tap area, which hides nothing it stands over.
bool Paints(const View& v)
{
    if (v.isHidden() || v.alpha() <= 0.01)
        return false;
    if (auto bg = v.backgroundColor(); bg && bg->a > 0.05)
        return true;
    if (DrawsABar(v))
        return true;
    if (auto* l = dynamic_cast<const Label*>(&v))
        return l->text().find_first_not_of(" \t\n\r") != std::string::npos;
    if (auto* i = dynamic_cast<const ImageView*>(&v))
        return i->image() != nullptr;
    if (auto* b = dynamic_cast<const Button*>(&v); b && b->backgroundImageForState(b->state()))
        return true;
    // Other controls (switches, sliders) draw themselves.
    if (dynamic_cast<const Control*>(&v) && !dynamic_cast<const Button*>(&v))
        return true;
    for (auto& s : v.subviews())
        if (Paints(*s))
            return true;
    return false;
}

// A control that paints its whole frame (a background colour or picture, or a control
// that draws itself), not only its title and icon.
bool PaintsItsFrame(const View& v)
{
    if (auto bg = v.backgroundColor(); bg && bg->a > 0.05)
        return true;
    if (auto* b = dynamic_cast<const Button*>(&v))
        return b->backgroundImageForState(b->state()) != nullptr;
    return dynamic_cast<const Control*>(&v) != nullptr;
}

// Whether a control on show stands in the view's tree (a panel with its own buttons).
bool HoldsAControl(const View& v)
{
    for (auto& s : v.subviews())
        if (!s->isHidden() && s->alpha() > 0.01 && (IsControl(*s) || HoldsAControl(*s)))
            return true;
    return false;
}

// Whether a label draws a ground of its own under its text (a tag, a badge): a colour that
// shows, or a picture.
bool DrawsItsGround(const Label& l, double alpha)
{
    if (auto bg = l.backgroundColor(); bg && bg->a * alpha > 0.05)
        return true;
    return l.layer().contents() != nullptr;
}

// A picture: an image view showing one, or a control that takes no taps and draws (a
// button left as a mark).
bool IsPicture(const View& v)
{
    if (auto* i = dynamic_cast<const ImageView*>(&v))
        return i->image() != nullptr;
    return dynamic_cast<const Control*>(&v) && !IsControl(v) && Paints(v);
}

// A plain view that paints itself (not only through its subviews): a picture, a progress
// bar, or a bar or panel of a colour that shows. The window and scroll views are the ground
// things stand on.
bool PaintsItself(const View& v, double alpha)
{
    if (dynamic_cast<const Label*>(&v) || dynamic_cast<const ScrollView*>(&v) || dynamic_cast<const Window*>(&v) ||
        dynamic_cast<const VisualEffectView*>(&v))
        return false;
    if (IsPicture(v) || DrawsABar(v))
        return true;
    auto bg = v.backgroundColor();
    return bg && bg->a * alpha > 0.05;
}

// Where the view's own layers (a gradient or a coloured layer it added, not its subviews')
// paint over what is under them, at the least opacity of a cover, in its bounds' points.
std::vector<Rect> OwnLayersCover(const View& v, double alpha)
{
    std::vector<Rect> out;
    for (const auto& layer : v.layer().sublayers()) {
        if (layer->delegateView() || layer->isHidden())
            continue;
        const double a = alpha * layer->opacity();
        bool opaque = false;
        if (auto* g = dynamic_cast<const GradientLayer*>(layer.get()); g && !g->colors().empty())
            opaque = std::all_of(g->colors().begin(), g->colors().end(), [&](const Color& c) { return c.a * a >= 0.6; });
        else if (auto bg = layer->backgroundColor())
            opaque = bg->a * a >= 0.6;
        if (opaque)
            out.push_back(v.clipsToBounds() ? layer->frame().intersection(v.bounds()) : layer->frame());
    }
    return out;
}

// Whether the image shows the same stretched either way: each of its rows, or each of its
// columns, changing smoothly over its whole length, so that its edges are straight lines
// all one way (a bar, a gradient, a plain face, a bar split across into its fill and the
// rest). An outline (a round badge's corners, a shape in a transparent margin) or a caption
// has edges both ways.
bool StretchesPlainly(const Image& image)
{
    const int w = image.pixelWidth(), h = image.pixelHeight();
    const std::vector<uint8_t> px = image.rgba();
    if (w < 3 || h < 3 || px.size() < static_cast<size_t>(w) * h * 4)
        return true;
    // Colours as they show, weighed by their opacity: the colour of a pixel next to
    // transparent is not seen.
    auto near = [&](int x0, int y0, int x1, int y1) {
        const uint8_t* a = &px[(static_cast<size_t>(y0) * w + x0) * 4];
        const uint8_t* b = &px[(static_cast<size_t>(y1) * w + x1) * 4];
        if (std::abs(a[3] - b[3]) > 8)
            return false;
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] * a[3] - b[c] * b[3]) > 8 * 255)
                return false;
        return true;
    };
    auto smoothAlong = [&](bool rows) {
        const int lines = rows ? h : w, length = rows ? w : h;
        for (int line = 0; line < lines; ++line)
            for (int i = 1; i < length; ++i)
                if (rows ? !near(i - 1, line, i, line) : !near(line, i - 1, line, i))
                    return false;
        return true;
    };
    return smoothAlong(true) || smoothAlong(false);
}

// Where (window points) an image view's picture shows: its image as the content mode
// places it, cut to what of it is not transparent.
Rect ShownImage(const ImageView& v)
{
    const Rect b = v.bounds();
    const ImageRef image = v.image();
    if (!image || image->isMissing() || image->size().width <= 0 || image->size().height <= 0)
        return v.convertRectTo(b, nullptr);
    Rect dst = v.imageRect(image->size());
    const int w = image->pixelWidth(), h = image->pixelHeight();
    const std::vector<uint8_t> px = image->rgba();
    if (w > 0 && h > 0 && px.size() >= static_cast<size_t>(w) * h * 4) {
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (px[(static_cast<size_t>(y) * w + x) * 4 + 3] > 12) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        if (x1 < 0)
            return v.convertRectTo({dst.x(), dst.y(), 0, 0}, nullptr);
        const double kx = dst.width() / w, ky = dst.height() / h;
        dst = {dst.x() + x0 * kx, dst.y() + y0 * ky, (x1 - x0 + 1) * kx, (y1 - y0 + 1) * ky};
    }
    if (v.clipsToBounds())
        dst = dst.intersection(b);
    return v.convertRectTo(dst, nullptr);
}

// The smallest size (points) a label's text is drawn at where it shows letters: its
// attributed runs' fonts, scaled as the label shrinks its text, and the label's own font
// where no run sets one. With the text drawn at it.
struct DrawnRun {
    double size;
    std::string text;
};
std::optional<DrawnRun> SmallestRun(const Label& l)
{
    const auto& attributed = l.attributedText();
    if (!attributed || l.font().size <= 0)
        return std::nullopt;
    const std::string& t = attributed->string();
    std::vector<size_t> cuts = {0, t.size()};
    for (const auto& r : attributed->runs()) {
        cuts.push_back(std::min(r.start, t.size()));
        cuts.push_back(std::min(r.start + r.length, t.size()));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const double drawn = l.effectiveFontSize(), k = drawn / l.font().size;
    std::optional<DrawnRun> least;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const std::string piece = t.substr(cuts[i], cuts[i + 1] - cuts[i]);
        if (piece.find_first_not_of(" \t\n\r") == std::string::npos)
            continue;
        const auto font = attributed->attributesAt(cuts[i]).font;
        const double size = font ? font->size * k : drawn;
        if (!least || size < least->size)
            least = DrawnRun{size, piece};
    }
    return least;
}

// A corner of the box that stands inside the other.
bool HoldsACornerOf(const Rect& holder, const Rect& box, double tolerance)
{
    const Rect grown = holder.insetBy(-tolerance, -tolerance);
    for (const Point& p : {Point{box.minX(), box.minY()}, Point{box.maxX(), box.minY()}, Point{box.minX(), box.maxY()},
                           Point{box.maxX(), box.maxY()}})
        if (grown.contains(p))
            return true;
    return false;
}

// Whether the box runs across the other, thinner than it: between its two edges one way,
// with the other on both sides of it, and over the whole of it the other way (a bar through
// a button; a button on a thin line only hides a piece of the line). Tap frames that meet
// at their margins never do.
bool Crosses(const Rect& box, const Rect& other, double tolerance)
{
    const bool inX = box.minX() > other.minX() + tolerance && box.maxX() < other.maxX() - tolerance;
    const bool overY = box.minY() <= other.minY() + tolerance && box.maxY() >= other.maxY() - tolerance;
    const bool inY = box.minY() > other.minY() + tolerance && box.maxY() < other.maxY() - tolerance;
    const bool overX = box.minX() <= other.minX() + tolerance && box.maxX() >= other.maxX() - tolerance;
    return (inX && overY && box.width() < other.height()) || (inY && overX && box.height() < other.width());
}

// The most a rule measures across (points): a thin decorative line, not a control's face.
constexpr double kRuleThickness = 3;

// Whether the control is a bare rule under the box: a button no thicker than kRuleThickness
// that shows no title or picture of its own (a bar drawn by its fill: colour or background
// picture), which the box covers across its whole thickness, the rule going on past it at
// both ends.
bool IsRuleUnder(const View& v, const Rect& rule, const Rect& box, double tolerance)
{
    auto* b = dynamic_cast<const Button*>(&v);
    if (!b)
        return false;
    const ImageRef fill = b->backgroundImageForState(b->state());
    for (auto& s : v.subviews()) {
        auto* i = dynamic_cast<const ImageView*>(s.get());
        if (Paints(*s) && !(i && fill && i->image() == fill))
            return false;
    }
    const bool across = rule.height() <= kRuleThickness + tolerance && box.minY() <= rule.minY() + tolerance &&
                        box.maxY() >= rule.maxY() - tolerance && box.minX() > rule.minX() + tolerance &&
                        box.maxX() < rule.maxX() - tolerance;
    const bool down = rule.width() <= kRuleThickness + tolerance && box.minX() <= rule.minX() + tolerance &&
                      box.maxX() >= rule.maxX() - tolerance && box.minY() > rule.minY() + tolerance &&
                      box.maxY() < rule.maxY() - tolerance;
    return across || down;
}

// Whether the middle of the box stands in the area (edges included: a box with no area
// has its middle on show or not).
bool InSight(const Rect& box, const Rect& area)
{
    const double x = box.midX(), y = box.midY();
    return x >= area.minX() && x <= area.maxX() && y >= area.minY() && y <= area.maxY();
}

const Rect kEverywhere(-1e9, -1e9, 2e9, 2e9);
// The share of a list's item in view from which it counts as shown whole.
constexpr double kMostlyInView = 0.8;
// The most a badge measures, each way, as a share of what it stands on.
constexpr double kBadgeShare = 0.6;
// How far (points) a control's picture may reach out of it: an icon's blank margin.
constexpr double kPictureMargin = 2;
// How much wider (or narrower) for its height a picture may be drawn than its image is
// before what it shows reads distorted: the larger of the two shapes over the smaller.
constexpr double kOutOfShape = 1.2;
// How many times longer than thick a bar (a track, a line) is.
constexpr double kBarShape = 3;
// How far (points) two frames laid out in fractions may meet by rounding alone.
constexpr double kHair = 0.01;
// The least opacity of a backdrop that dims the screen under a pop-up.
constexpr double kBackdropDim = 0.2;
// Tap frames hold their pictures with a margin: two controls that share less than this
// share of the smaller one's area stay reachable, and their pictures need not meet, unless
// the upper one runs across the other.
constexpr double kSliverShare = 0.2;

// Where a view stands. seen: what of the window is on show (clipping superviews and scroll
// views narrow it). hard: the edges that cut it for good (the safe area and clipping
// superviews; inside a scroll view, only those within its content). In a scroll view,
// viewport is what of the scroll view can show its content (its frame within the hard
// edges outside it) and shiftMin/shiftMax how far scrolling moves the content each way.
struct Place {
    Rect seen, hard;
    const ScrollView* scroll = nullptr;
    Rect viewport;
    Point shiftMin, shiftMax;
    // The scroll view's item (its subview) this view belongs to, in window points.
    Rect item;
    // A clipping container on show, squeezed to no room: what stands in it shows nothing.
    const View* squeezedIn = nullptr;
};

class Checker {
public:
    Checker(const FitRules& rules, Rect safe, Rect shown, double least, double floor)
        : rules_(rules), least_(least), floor_(floor), safe_(safe), shown_(shown)
    {
    }

    void visit(const View& v, Place at, double alpha)
    {
        alpha *= v.alpha();
        if (v.isHidden() || alpha <= 0.01)
            return;
        const Rect box = v.convertRectTo(v.bounds(), nullptr);
        order_ = next_++;
        // What this view paints over the ones before it: its colour, and its own layers. A
        // panel is a plain view: no control, text, window or list (a list over others is a
        // menu dropped over them).
        const bool panel = !IsControl(v) && !dynamic_cast<const Label*>(&v) && !dynamic_cast<const ScrollView*>(&v) &&
                           !dynamic_cast<const Window*>(&v);
        const bool moves = at.scroll && (at.shiftMin.x != at.shiftMax.x || at.shiftMin.y != at.shiftMax.y);
        auto cover = [&](const Rect& painted) {
            const Rect shown = painted.intersection(at.seen);
            if (!shown.isEmpty())
                covers_.push_back({&v, shown, order_, painted, panel, at.scroll, moves});
        };
        if (auto bg = v.backgroundColor(); bg && bg->a * alpha >= 0.6)
            cover(box);
        if (dynamic_cast<const VisualEffectView*>(&v) && !box.intersection(at.seen).isEmpty())
            grounds_.push_back(itemAt(v, box.intersection(at.seen), at));
        for (const Rect& r : OwnLayersCover(v, alpha)) {
            cover(v.convertRectTo(r, nullptr));
            if (const Rect shown = v.convertRectTo(r, nullptr).intersection(at.seen); !shown.isEmpty())
                grounds_.push_back(itemAt(v, shown, at));
        }
        // A layer over the whole window that takes taps, dims or blurs what is under it: a
        // pop-up's backdrop, which puts the screen under it out of play.
        const bool dims = (v.backgroundColor() && v.backgroundColor()->a * alpha >= kBackdropDim) ||
                          dynamic_cast<const VisualEffectView*>(&v);
        if (Overhang(shown_, box.intersection(at.seen)) <= rules_.tolerance && (dims || IsControl(v)))
            backdrops_.push_back({&v, box, order_, box});
        if (at.squeezedIn) {
            if (auto* l = dynamic_cast<const Label*>(&v))
                lostIn(*l, at);
        } else {
            if (auto* l = dynamic_cast<const Label*>(&v)) {
                if (const Rect seen = box.intersection(at.seen); !seen.isEmpty() && DrawsItsGround(*l, alpha))
                    tags_.push_back(itemAt(v, seen, at));
                label(*l, at);
            } else if (auto* f = dynamic_cast<const TextField*>(&v); f && !f->isEditing())
                editable(*f, f->textRect(), f->textFitsBounds(), f->effectiveFontSize(), f->shownFontSize(), true, at);
            else if (auto* t = dynamic_cast<const TextView*>(&v); t && !t->isFirstResponder())
                editable(*t, t->textRect(), t->textFitsBounds(), t->font().size, t->font().size, false, at);
            if (IsControl(v))
                control(v, box, at);
            else if (PaintsItself(v, alpha))
                painted(v, box, at);
            if (auto* i = dynamic_cast<const ImageView*>(&v))
                outOfShape(*i, box, at);
        }
        if (auto* sv = dynamic_cast<const ScrollView*>(&v)) {
            const Point cur = sv->contentOffset(), lo = sv->minimumContentOffset(), hi = sv->maximumContentOffset();
            Rect viewport = box.intersection(at.hard);
            // A list in another list (a drop-down in a table) shows no more than the outer
            // one does across the way that one cannot scroll.
            if (at.scroll) {
                const Rect& outer = at.viewport;
                if (at.shiftMin.x == at.shiftMax.x)
                    viewport = viewport.intersection({outer.minX(), kEverywhere.minY(), outer.width(), kEverywhere.height()});
                if (at.shiftMin.y == at.shiftMax.y)
                    viewport = viewport.intersection({kEverywhere.minX(), outer.minY(), kEverywhere.width(), outer.height()});
            }
            at.viewport = viewport;
            at.seen = at.seen.intersection(box);
            at.hard = kEverywhere;
            at.scroll = sv;
            // Scrolling by d moves the content by -d.
            const bool can = sv->isScrollEnabled();
            at.shiftMin = {can ? cur.x - std::max(hi.x, cur.x) : 0, can ? cur.y - std::max(hi.y, cur.y) : 0};
            at.shiftMax = {can ? cur.x - std::min(lo.x, cur.x) : 0, can ? cur.y - std::min(lo.y, cur.y) : 0};
        } else if (v.clipsToBounds()) {
            if (!at.squeezedIn && (box.width() <= rules_.tolerance || box.height() <= rules_.tolerance) &&
                InSight(box, at.seen))
                at.squeezedIn = &v;
            at.seen = at.seen.intersection(box);
            at.hard = at.hard.intersection(box);
        }
        if (at.seen.isEmpty() && !at.squeezedIn)
            return;
        // Subviews paint in order of their layers' z positions, then as added.
        std::vector<const View*> subviews;
        for (auto& s : v.subviews())
            subviews.push_back(s.get());
        std::stable_sort(subviews.begin(), subviews.end(), [](const View* a, const View* b) {
            return a->layer().zPosition() < b->layer().zPosition();
        });
        const bool scrolls = dynamic_cast<const ScrollView*>(&v) != nullptr;
        for (const View* s : subviews) {
            if (scrolls)
                at.item = s->convertRectTo(s->bounds(), nullptr);
            visit(*s, at, alpha);
        }
    }

    // The issues of what is on show: a text or control that a later opaque view covers
    // for the most part is not; then texts that run into a neighbour's.
    std::vector<FitIssue> finish()
    {
        std::vector<FitIssue> out;
        for (Found& f : found_)
            if (!covered(f.item))
                out.push_back(std::move(f.issue));
        std::vector<const Item*> shown;
        for (const Item& t : texts_)
            if (!covered(t))
                shown.push_back(&t);
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                if (auto issue = runTogether(*shown[i], *shown[j]))
                    out.push_back(std::move(*issue));
        // Tags painted over another label's text.
        for (const Item& tag : tags_)
            for (const Item& t : texts_)
                if (auto issue = tagOver(tag, t))
                    out.push_back(std::move(*issue));
        // The pairs a control is reported over (either way round).
        std::vector<std::pair<const View*, const View*>> reported;
        for (size_t i = 0; i < controls_.size(); ++i) {
            for (size_t j = i + 1; j < controls_.size(); ++j)
                if (auto issue = overlap(controls_[i], controls_[j])) {
                    out.push_back(std::move(*issue));
                    reported.push_back({controls_[i].view, controls_[j].view});
                }
            for (const Item& t : texts_)
                if (auto issue = overlap(controls_[i], t)) {
                    out.push_back(std::move(*issue));
                    reported.push_back({controls_[i].view, t.view});
                }
        }
        for (const Item& p : plains_) {
            if (covered(p))
                continue;
            // A control's picture goes with its control where that is reported already.
            const View* owner = OwningControl(p.view);
            auto known = [&](const View* other) {
                return owner && std::any_of(reported.begin(), reported.end(), [&](const auto& r) {
                           return (r.first == owner && r.second == other) || (r.first == other && r.second == owner);
                       });
            };
            // Over a control, its own texts go with it.
            std::vector<const View*> met;
            for (const Item& c : controls_)
                if (!known(c.view))
                    if (auto issue = laidOver(p, c)) {
                        out.push_back(std::move(*issue));
                        met.push_back(c.view);
                    }
            for (const Item& t : texts_)
                if (!known(t.view) && std::find(met.begin(), met.end(), OwningControl(t.view)) == met.end())
                    if (auto issue = laidOver(p, t))
                        out.push_back(std::move(*issue));
            if (auto issue = pastItsControl(p))
                out.push_back(std::move(*issue));
        }
        // Controls and texts laid part on a plain view painted before them, part off it; a
        // control's texts go with it.
        std::vector<const View*> across;
        for (const std::vector<Item>* items : {&controls_, &texts_})
            for (const Item& item : *items) {
                if (covered(item))
                    continue;
                const View* owner = dynamic_cast<const Label*>(item.view) ? OwningControl(item.view) : nullptr;
                if (owner && std::find(across.begin(), across.end(), owner) != across.end())
                    continue;
                for (const Item& p : plains_)
                    if (auto issue = laidAcross(item, p)) {
                        out.push_back(std::move(*issue));
                        across.push_back(item.view);
                        break;
                    }
            }
        // Controls and texts a panel cuts; a control's texts go with it.
        std::vector<std::pair<const View*, const View*>> cut;
        for (const std::vector<Item>* items : {&controls_, &texts_})
            for (const Item& item : *items) {
                if (covered(item))
                    continue;
                const View* owner = dynamic_cast<const Label*>(item.view) ? OwningControl(item.view) : nullptr;
                for (const Cover& c : covers_) {
                    if (std::find(cut.begin(), cut.end(), std::pair{owner, c.view}) != cut.end())
                        continue;
                    if (auto issue = partlyUnder(item, c)) {
                        out.push_back(std::move(*issue));
                        cut.push_back({item.view, c.view});
                    }
                }
            }
        return out;
    }

private:
    // A text or a control where it stands, and when it was painted.
    struct Item {
        const View* view;
        Rect box;
        int order;
        // The view's whole frame in window points, and the scroll view it moves with.
        Rect frame;
        const ScrollView* scroll = nullptr;
        bool scrolls = false;
    };
    struct Found {
        Item item;
        FitIssue issue;
    };
    struct Cover {
        const View* view;
        Rect box;  // what of it shows
        int order;
        Rect frame;  // all it paints
        bool panel = false;  // a plain view: a panel, a bar
        const ScrollView* scroll = nullptr;
        bool scrolls = false;
    };

    // Whether a later opaque view (other than the one left out and its own views) covers
    // the most of the item.
    bool covered(const Item& item, const View* besides = nullptr) const
    {
        const double area = item.box.width() * item.box.height();
        const Point mid{item.box.midX(), item.box.midY()};
        for (const Cover& c : covers_) {
            if (c.order <= item.order || c.view->isDescendantOf(item.view) || (besides && c.view->isDescendantOf(besides)))
                continue;
            // A box with no area is covered where its middle is.
            if (area <= 0) {
                if (c.box.contains(mid))
                    return true;
                continue;
            }
            const Rect both = c.box.intersection(item.box);
            if (both.width() * both.height() >= 0.5 * area)
                return true;
        }
        return false;
    }

    // Whether a view painted after the lower item (not of either item's tree) paints over
    // most of the region where the two meet: neither shows there.
    bool hidden(const Rect& region, const Item& lower, const Item& upper) const
    {
        const double area = region.width() * region.height();
        for (const Cover& c : covers_) {
            if (c.order <= lower.order || c.view->isDescendantOf(lower.view) || c.view->isDescendantOf(upper.view))
                continue;
            const Rect both = c.box.intersection(region);
            if (both.width() * both.height() >= 0.5 * area)
                return true;
        }
        return false;
    }

    // Whether a pop-up's backdrop stands over the item (painted later, not holding it).
    bool outOfPlay(const Item& item) const
    {
        for (const Cover& b : backdrops_)
            if (b.order > item.order && !item.view->isDescendantOf(b.view))
                return true;
        return false;
    }

    // The control a view belongs to (itself or its nearest superview that is one).
    static const View* OwningControl(const View* v)
    {
        for (; v; v = v->superview())
            if (IsControl(*v))
                return v;
        return nullptr;
    }

    // Two texts of one group of views (siblings, or children of siblings) on one line that
    // touch: the captions of two controls closer than half the
    // smaller font's size apart (they read as one), other texts closer than a tenth.
    std::optional<FitIssue> runTogether(const Item& a, const Item& b) const
    {
        auto near = [](const View* x, const View* y) {
            const View* xs = x->superview();
            const View* ys = y->superview();
            if (!xs || !ys)
                return false;
            return xs == ys || (xs->superview() && xs->superview() == ys->superview());
        };
        const Rect &ra = a.box, &rb = b.box;
        const double overlapY = std::min(ra.maxY(), rb.maxY()) - std::max(ra.minY(), rb.minY());
        const bool oneLine = overlapY >= 0.5 * std::min(ra.height(), rb.height()) &&
                             std::abs(ra.midY() - rb.midY()) <= 0.35 * std::max(ra.height(), rb.height());
        if (!oneLine || !near(a.view, b.view))
            return std::nullopt;
        const double gap = std::max(ra.minX(), rb.minX()) - std::min(ra.maxX(), rb.maxX());
        const auto& la = static_cast<const Label&>(*a.view);
        const auto& lb = static_cast<const Label&>(*b.view);
        const View* ca = OwningControl(&la);
        const View* cb = OwningControl(&lb);
        const double share = ca != cb ? 0.5 : 0.1;
        if (gap >= share * std::min(la.effectiveFontSize(), lb.effectiveFontSize()))
            return std::nullopt;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.1f pt from ", gap);
        return FitIssue{FitIssue::Kind::TextsRunTogether, &la, ra, Describe(la), buf + Describe(lb) + " " + RectText(rb)};
    }

    // A label that paints its own ground (a tag, a sale badge) painted over another label's
    // text, the two meeting where both show by more than a hair: the ground hides what of the
    // text's line it covers, however much or little (a name's letters butting on a badge's
    // foot). Not one of the other's views (a tag's own text), nor what a third view paints
    // over, what a pop-up's backdrop puts out of play, or what scrolls apart.
    std::optional<FitIssue> tagOver(const Item& tag, const Item& text) const
    {
        if (tag.order <= text.order || tag.view->isDescendantOf(text.view) || text.view->isDescendantOf(tag.view))
            return std::nullopt;
        const auto met = shownTogether(tag, text, kHair);
        if (!met || covered(text, tag.view) || outOfPlay(text) || hidden(*met, text, tag))
            return std::nullopt;
        return FitIssue{FitIssue::Kind::Overlaps, tag.view, tag.box, Describe(*tag.view),
                        "its ground over the text of " + Describe(*text.view) + " " + RectText(text.box) +
                            " where both show " + RectText(*met)};
    }

    Item itemAt(const View& v, const Rect& box, const Place& at) const
    {
        const bool scrolls = at.scroll && (at.shiftMin.x != at.shiftMax.x || at.shiftMin.y != at.shiftMax.y);
        return {&v, box, order_, v.convertRectTo(v.bounds(), nullptr), at.scroll, scrolls};
    }

    // A control and another control or a text (not one of its own, nor of another control)
    // whose boxes meet where both show. Stacked on purpose and left alone: a smaller control
    // wholly on a larger one, a text wholly on a control, a badge (a view of at most
    // kBadgeShare of the other's size on one of its corners), a text under a control that
    // draws nothing (a bare tap area over a card), two controls that share a sliver, a
    // control across a bare rule (a line of at most kRuleThickness) that goes on past it. Nor is
    // what a third view paints over, what a pop-up's backdrop puts out of play, or what
    // scrolls apart.
    std::optional<FitIssue> overlap(const Item& control, const Item& other) const
    {
        const bool text = dynamic_cast<const Label*>(other.view) != nullptr;
        // Another control's text goes with that control; one of a control that holds this
        // one too (a screen that takes taps) is this control's neighbour.
        if (const View* owner = text ? OwningControl(other.view) : nullptr; owner && !control.view->isDescendantOf(owner))
            return std::nullopt;
        const auto met = meet(control, other);
        if (!met)
            return std::nullopt;
        const Rect both = *met;
        const Item& upper = control.order > other.order ? control : other;
        const Item& lower = control.order > other.order ? other : control;
        if (outOfPlay(lower) || hidden(both, lower, upper))
            return std::nullopt;
        if (!text && !Crosses(upper.box, lower.box, rules_.tolerance) &&
            both.width() * both.height() < kSliverShare * std::min(control.box.width() * control.box.height(),
                                                                   other.box.width() * other.box.height()))
            return std::nullopt;
        const Rect &up = upper.frame, &low = lower.frame;
        const bool badge = up.width() <= kBadgeShare * low.width() && up.height() <= kBadgeShare * low.height() &&
                           HoldsACornerOf(up, low, rules_.tolerance);
        if (badge)
            return std::nullopt;
        if (!text && IsRuleUnder(*lower.view, lower.box, upper.box, rules_.tolerance))
            return std::nullopt;
        const bool within = Overhang(upper.box, lower.frame) <= rules_.tolerance;
        if (text && &upper == &other && within)
            return std::nullopt;
        const bool lowerIsMark = !text && !IsControl(*lower.view);
        if (((text && &upper == &control) || lowerIsMark) && !Paints(*upper.view))
            return std::nullopt;
        if (!text && within && up.width() * up.height() <= 0.5 * low.width() * low.height())
            return std::nullopt;
        return FitIssue{FitIssue::Kind::Overlaps, upper.view, upper.box, Describe(*upper.view),
                        "over " + Describe(*lower.view) + " " + RectText(lower.box) + " where both show " + RectText(both)};
    }

    // Where two items of separate trees that do not scroll apart meet, by more than the
    // tolerance each way.
    std::optional<Rect> meet(const Item& a, const Item& b) const
    {
        if (a.view->isDescendantOf(b.view) || b.view->isDescendantOf(a.view))
            return std::nullopt;
        return shownTogether(a, b);
    }

    // Where what shows of two views that do not scroll apart meets, by more than the
    // tolerance (or the least given) each way.
    template <class A, class B>
    std::optional<Rect> shownTogether(const A& a, const B& b, std::optional<double> by = std::nullopt) const
    {
        if (a.scroll != b.scroll && (a.scrolls || b.scrolls))
            return std::nullopt;
        const Rect both = a.box.intersection(b.box);
        const double least = by.value_or(rules_.tolerance);
        if (both.width() <= least || both.height() <= least)
            return std::nullopt;
        return both;
    }

    // A plain view (a picture, a panel, a bar) painted over a text or a control that paints
    // its frame, the two meeting where both show, that cuts across it: narrower or lower
    // than it (a bar through a caption, an arrow on an amount). What is painted first is
    // ground: anything laid on it shows whole, so only the plain view above is reported.
    // One larger both ways, or one that holds controls of its own, is a layer over it (a
    // tint, a frame, a pop-up's panel, a picture standing for the scene): what it hides is
    // under it, and what it hides for the most part is not checked. Laid on on purpose too: a picture wholly on the
    // control (its icon, a mark), a badge on its corner, the control's own pictures. A
    // control's picture is no layer: one that reaches past its control onto another's
    // views spills over them, however large. Nor is what a third view paints over, what a
    // pop-up's backdrop puts out of play, or what scrolls apart.
    std::optional<FitIssue> laidOver(const Item& plain, const Item& other) const
    {
        if (plain.order <= other.order)
            return std::nullopt;
        const bool text = dynamic_cast<const Label*>(other.view) != nullptr;
        if (!text && !PaintsItsFrame(*other.view))
            return std::nullopt;
        const View* owner = OwningControl(plain.view);
        if (owner && (other.view == owner || other.view->isDescendantOf(owner)))
            return std::nullopt;
        const auto met = meet(plain, other);
        if (!met)
            return std::nullopt;
        const Rect both = *met;
        if (outOfPlay(other) || hidden(both, other, plain))
            return std::nullopt;
        const Rect &up = plain.frame, &low = other.box;
        if (!owner && ((up.width() >= low.width() - rules_.tolerance && up.height() >= low.height() - rules_.tolerance) ||
                       HoldsAControl(*plain.view)))
            return std::nullopt;
        if (!text && Overhang(plain.box, other.frame) <= rules_.tolerance)
            return std::nullopt;
        if (up.width() <= kBadgeShare * low.width() && up.height() <= kBadgeShare * low.height() &&
            HoldsACornerOf(up, low, rules_.tolerance))
            return std::nullopt;
        return FitIssue{FitIssue::Kind::Overlaps, plain.view, plain.box, Describe(*plain.view),
                        "over " + Describe(*other.view) + " " + RectText(other.box) + " where both show " + RectText(both)};
    }

    // A text or a control that paints, painted over a plain view (a panel, a picture) it
    // does not stand wholly on, lying part on it and part off it: across its edge (a
    // button over a panel's side and its icon, a heading run past its panel). A picture's
    // edge is where its image shows (a glow's blank margin is no edge). Laid so on purpose: a
    // badge on its corner, a tag (a text on its own colour) of a badge's area, one set across
    // one edge at its middle (a card's button on its bottom edge, a page's arrows on its
    // sides), one standing wholly on a view painted over this one (its own tag, a pop-up's
    // card, a blur), one laid over a bar's whole thickness (a level's mark on its track; not
    // a text in the row that holds it), a bar run through it from side to side, frames that
    // share a sliver, a control's own content, a pop-up's card (a control holding controls).
    // Nor is what a third view paints over, what a pop-up's backdrop puts out of play, or
    // what scrolls apart.
    std::optional<FitIssue> laidAcross(const Item& item, const Item& plain) const
    {
        // A mark (a button that takes no taps) reads as a control: under a control it overlaps.
        if (plain.order >= item.order || plain.view->isDescendantOf(item.view) ||
            dynamic_cast<const Button*>(plain.view))
            return std::nullopt;
        const bool text = dynamic_cast<const Label*>(item.view) != nullptr;
        if (!text && (!IsControl(*item.view) || !Paints(*item.view) || HoldsAControl(*item.view)))
            return std::nullopt;
        if (const View* owner = OwningControl(plain.view);
            owner && (item.view == owner || item.view->isDescendantOf(owner)))
            return std::nullopt;
        if (!shownTogether(item, plain))
            return std::nullopt;
        Item edge = plain;
        if (auto* i = dynamic_cast<const ImageView*>(plain.view)) {
            auto [at, added] = shownImages_.try_emplace(i);
            if (added)
                at->second = ShownImage(*i);
            edge.frame = at->second;
            edge.box = edge.frame.intersection(plain.box);
        }
        const auto both = shownTogether(item, edge);
        if (!both)
            return std::nullopt;
        const Rect &box = item.box, &p = edge.box;
        const double tol = rules_.tolerance;
        const double off = Overhang(box, p);
        if (off <= tol)
            return std::nullopt;
        // A text's size is what shows of it.
        const Rect &up = text ? item.box : item.frame, &low = edge.frame;
        const bool small = up.width() <= kBadgeShare * low.width() && up.height() <= kBadgeShare * low.height();
        if (small && HoldsACornerOf(up, low, tol))
            return std::nullopt;
        // A tag: a text on its own colour, of no more than a badge's area (a sticker on a
        // picture's corner).
        if (auto bg = item.view->backgroundColor();
            text && bg && bg->a > 0.05 &&
            up.width() * up.height() <= kBadgeShare * kBadgeShare * low.width() * low.height())
            return std::nullopt;
        // Which of its edges the box passes. Set across one on purpose: its middle near that
        // edge, within a quarter of its size across it, and centred along it.
        const bool left = box.minX() < p.minX() - tol, right = box.maxX() > p.maxX() + tol;
        const bool top = box.minY() < p.minY() - tol, bottom = box.maxY() > p.maxY() + tol;
        if (left + right + top + bottom == 1) {
            // Centred on the view's frame or on what of its picture shows.
            auto centred = [&](double mid, double a, double b) {
                return std::abs(mid - a) <= tol || std::abs(mid - b) <= tol;
            };
            const Rect& whole = plain.frame;
            const bool across = (left || right) && std::abs(box.midX() - (left ? p.minX() : p.maxX())) <= box.width() / 4 &&
                                centred(box.midY(), p.midY(), whole.midY());
            const bool upDown = (top || bottom) && std::abs(box.midY() - (top ? p.minY() : p.maxY())) <= box.height() / 4 &&
                                centred(box.midX(), p.midX(), whole.midX());
            if (across || upDown)
                return std::nullopt;
        }
        // Laid over a bar's whole thickness (a level's mark on its track); a row it stands in
        // holds it.
        const bool overBar = !item.view->isDescendantOf(plain.view) && ((top && bottom && p.width() >= kBarShape * p.height()) ||
                                       (left && right && p.height() >= kBarShape * p.width()));
        if (overBar || Crosses(box, p, tol))
            return std::nullopt;
        // Frames that share a sliver (a round button's tap frame at a picture's corner).
        if (both->width() * both->height() < kSliverShare * std::min(box.width() * box.height(), p.width() * p.height()))
            return std::nullopt;
        if (standsOnLaterGround(item, plain))
            return std::nullopt;
        if (outOfPlay(plain) || outOfPlay(item) || hidden(*both, plain, item))
            return std::nullopt;
        char buf[64];
        std::snprintf(buf, sizeof buf, ", %.1f pt off it", off);
        return FitIssue{FitIssue::Kind::LaidAcrossAnEdge, item.view, item.box, Describe(*item.view),
                        "laid across the edge of " + Describe(*plain.view) + " " + RectText(p) + buf};
    }

    // Whether the item stands wholly on a view painted after the plain one and before it
    // (its own tag, a card, a blur): that is its ground.
    bool standsOnLaterGround(const Item& item, const Item& plain) const
    {
        for (const Item& g : grounds_)
            if (g.order > plain.order && g.order < item.order && g.view != item.view &&
                !plain.view->isDescendantOf(g.view) && Overhang(item.box, g.box) <= rules_.tolerance)
                return true;
        return false;
    }

    // A picture of a control that paints its frame (a card, a button) reaching out of that
    // frame where it shows, by more than a picture's own blank margin: the card does not
    // hold it. A mark (a badge's size) may sit across its edge.
    std::optional<FitIssue> pastItsControl(const Item& picture) const
    {
        const View* owner = OwningControl(picture.view);
        if (!owner || !IsPicture(*picture.view) || !PaintsItsFrame(*owner) || outOfPlay(picture))
            return std::nullopt;
        const Rect card = owner->convertRectTo(owner->bounds(), nullptr);
        const double over = Overhang(picture.box, card);
        if (over <= std::max(rules_.tolerance, kPictureMargin))
            return std::nullopt;
        const Rect& up = picture.frame;
        if (up.width() <= kBadgeShare * card.width() && up.height() <= kBadgeShare * card.height())
            return std::nullopt;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f pt out of ", over);
        return FitIssue{FitIssue::Kind::PastItsControl, picture.view, picture.box, Describe(*picture.view),
                        buf + Describe(*owner) + " " + RectText(card)};
    }

    // A panel painted over the edge of a control or a text, larger than it both ways, that
    // covers some of it but less than half (more puts it under the panel: see covered). A
    // pop-up's card (a panel holding controls of its own) is laid over the screen on
    // purpose; smaller views across a control are overlaps (laidOver). Nor is what a
    // third view paints over, what a pop-up's backdrop puts out of play, or what scrolls
    // apart.
    std::optional<FitIssue> partlyUnder(const Item& item, const Cover& panel) const
    {
        if (!panel.panel || panel.order <= item.order || panel.view->isDescendantOf(item.view))
            return std::nullopt;
        const std::optional<Rect> shown = shownTogether(panel, item);
        if (!shown)
            return std::nullopt;
        const Rect& both = *shown;
        const Rect &up = panel.frame, &low = item.frame;
        if (up.width() < low.width() - rules_.tolerance || up.height() < low.height() - rules_.tolerance ||
            HoldsAControl(*panel.view))
            return std::nullopt;
        if (outOfPlay(item) || hidden(both, item, Item{panel.view, panel.box, panel.order, panel.frame}))
            return std::nullopt;
        return FitIssue{FitIssue::Kind::PartlyCovered, item.view, item.box, Describe(*item.view),
                        RectText(both) + " of it under " + Describe(*panel.view) + " " + RectText(panel.frame) +
                            ", painted over it"};
    }

    void add(const Item& item, FitIssue::Kind kind, std::string detail)
    {
        found_.push_back({item, {kind, item.view, item.box, Describe(*item.view), std::move(detail)}});
    }

    // Why the box cannot be seen whole: past a hard edge, or in a scroll view where no
    // scrolling brings it whole into the viewport. Empty when it can.
    std::string unreachable(const Rect& box, const Place& at) const
    {
        char buf[96];
        if (const double over = Overhang(box, at.hard); over > rules_.tolerance) {
            std::snprintf(buf, sizeof buf, "%.1f pt past the edge of ", over);
            return buf + RectText(at.hard);
        }
        if (!at.scroll)
            return {};
        const Rect& vp = at.viewport;
        // Some scrolling (a shift of the content between smin and smax) shows the box whole;
        // a box larger than the viewport, each of its ends.
        auto fits = [&](double bmin, double bmax, double vmin, double vmax, double smin, double smax) {
            const double tol = 2 * rules_.tolerance;
            if (bmax - bmin > vmax - vmin)
                return vmin - bmin <= smax + tol && vmax - bmax >= smin - tol;
            const double lo = std::max(vmin - bmin, smin), hi = std::min(vmax - bmax, smax);
            return lo <= hi + tol;
        };
        if (!fits(box.minX(), box.maxX(), vp.minX(), vp.maxX(), at.shiftMin.x, at.shiftMax.x) ||
            !fits(box.minY(), box.maxY(), vp.minY(), vp.maxY(), at.shiftMin.y, at.shiftMax.y))
            return "no scrolling shows it whole in " + RectText(vp);
        // An item that stands mostly in view looks whole: what of it the list's edge cuts
        // is cut, scrolling or not. One mostly out of view shows that the list scrolls.
        // One larger than the viewport cannot show whole: its cut is the list's scrolling.
        const Rect inView = at.item.intersection(vp);
        const bool mostly = at.item.width() > 0 && at.item.height() > 0 &&
                            at.item.width() <= vp.width() + rules_.tolerance &&
                            at.item.height() <= vp.height() + rules_.tolerance &&
                            inView.width() >= kMostlyInView * at.item.width() &&
                            inView.height() >= kMostlyInView * at.item.height();
        const auto& strips = rules_.movingStrips;
        const bool moves = std::find(strips.begin(), strips.end(), at.scroll->name()) != strips.end();
        if (mostly && !moves && Overhang(box, vp) > rules_.tolerance) {
            std::snprintf(buf, sizeof buf, "%.1f pt past the edge of its list ", Overhang(box, vp));
            return buf + RectText(vp) + ", its item mostly in view";
        }
        return {};
    }

    void keptClear(const Item& item)
    {
        for (const KeptClear& k : rules_.keptClear) {
            const Rect rect = k.placeIn ? k.placeIn(shown_.size) : k.rect;
            const Rect both = item.box.intersection(rect);
            if (both.width() > rules_.tolerance && both.height() > rules_.tolerance)
                add(item, FitIssue::Kind::CoversKeptClear, k.name + " " + RectText(rect));
        }
    }

    // A text whose frame leaves no room for a glyph shows nothing at all: reported where the
    // frame stands in sight and nothing paints over it.
    void squeezed(const Label& l, const Place& at)
    {
        const Rect frame = l.convertRectTo(l.bounds(), nullptr);
        if (!InSight(frame, at.seen))
            return;
        add(itemAt(l, frame, at), FitIssue::Kind::TextCut,
            "nothing of it shows: its frame " + RectText(frame) + " has no room for a glyph");
    }

    // A text in a clipping container squeezed to no room shows nothing, wherever its own
    // frame stands: reported where the container stands, unless something paints over it.
    void lostIn(const Label& l, const Place& at)
    {
        if (l.text().find_first_not_of(" \t\n\r") == std::string::npos)
            return;
        const View& box = *at.squeezedIn;
        const Rect where = box.convertRectTo(box.bounds(), nullptr);
        add(itemAt(l, where, at), FitIssue::Kind::TextCut,
            "nothing of it shows: it stands in " + Describe(box) + ", squeezed to " + RectText(where));
    }

    void label(const Label& l, const Place& at)
    {
        const std::string& t = l.text();
        if (t.find_first_not_of(" \t\n\r") == std::string::npos)
            return;
        const Rect text = l.convertRectTo(l.drawnTextRect(), nullptr);
        if (l.bounds().isEmpty() || text.isEmpty()) {
            squeezed(l, at);
            return;
        }
        const Rect shown = text.intersection(at.seen);
        if (shown.isEmpty()) {
            lostPastTheSide(l, text, at);
            return;
        }
        const Item item = itemAt(l, text, at);
        pastItsFace(l, text, item);
        texts_.push_back(itemAt(l, shown, at));
        // Shrunk below the least size, or set below the window's least readable size.
        const double size = l.effectiveFontSize();
        const bool shrunk = size < l.font().size - 0.01;
        if ((shrunk && size < least_ - 0.01) || size < floor_ - 0.01) {
            char buf[128];
            if (shrunk)
                std::snprintf(buf, sizeof buf, "shrunk from %.1f to %.1f pt (the least is %.1f)", l.font().size, size,
                              std::max(least_, floor_));
            else
                std::snprintf(buf, sizeof buf, "set at %.1f pt (the least is %.1f)", size, floor_);
            add(item, FitIssue::Kind::TextTooSmall, buf);
        } else if (const auto run = SmallestRun(l); run && run->size < l.font().size - 0.01 &&
                                                    run->size < least_ - 0.01) {
            char buf[128];
            std::snprintf(buf, sizeof buf, " drawn at %.1f pt (the least is %.1f)", run->size, least_);
            add(item, FitIssue::Kind::TextTooSmall, "its run \"" + run->text + "\"" + buf);
        }
        if (!l.textFitsBounds()) {
            const std::string frame = RectText(l.convertRectTo(l.bounds(), nullptr));
            add(item, FitIssue::Kind::TextCut,
                l.numberOfLines() == 1 ? "wider than its frame " + frame
                                       : "needs more lines or height than its frame " + frame + " gives");
            return;
        }
        if (std::string why = unreachable(text, at); !why.empty()) {
            add(item, FitIssue::Kind::TextCut, why);
            return;
        }
        keptClear(item);
    }

    // A text of a view that takes taps and paints its own face (a drawn button, a list's row
    // on its colour), not a kit control, standing part on that face and part out of it: a
    // caption wrapped above and below its button, a cell run past its row.
    void pastItsFace(const Label& l, const Rect& text, const Item& item)
    {
        const View* owner = OwningControl(l.superview());
        if (!owner || dynamic_cast<const Control*>(owner))
            return;
        const auto bg = owner->backgroundColor();
        if (!owner->drawsContent() && !(bg && bg->a > 0.05))
            return;
        const Rect face = owner->convertRectTo(owner->bounds(), nullptr);
        const double over = Overhang(text, face);
        // A text wholly beside the face is a name set by it (an icon's under its circle).
        if (over <= rules_.tolerance || !text.intersects(face))
            return;
        char buf[64];
        std::snprintf(buf, sizeof buf, "its text %.1f pt out of ", over);
        add(item, FitIssue::Kind::PastItsControl, buf + Describe(*owner) + " " + RectText(face));
    }

    // A text wholly past the side of a list that does not scroll that way, in an item that
    // shows: a table's last column run out of its rows, which no scrolling brings in.
    void lostPastTheSide(const Label& l, const Rect& text, const Place& at)
    {
        if (!at.scroll || at.item.isEmpty() || text.isEmpty())
            return;
        const Rect& vp = at.viewport;
        const bool acrossX = at.shiftMin.x == at.shiftMax.x && at.item.minY() < vp.maxY() && at.item.maxY() > vp.minY() &&
                             (text.minX() >= vp.maxX() || text.maxX() <= vp.minX());
        const bool acrossY = at.shiftMin.y == at.shiftMax.y && at.item.minX() < vp.maxX() && at.item.maxX() > vp.minX() &&
                             (text.minY() >= vp.maxY() || text.maxY() <= vp.minY());
        if (!(acrossX && at.item.intersection(vp).height() > 0) && !(acrossY && at.item.intersection(vp).width() > 0))
            return;
        add(itemAt(l, text, at), FitIssue::Kind::TextCut,
            "wholly past the edge of its list " + RectText(vp) + ", which does not scroll that way");
    }

    // The text of a text field (its placeholder when empty) or a text view, cut by the area
    // it is drawn in, by a clipping superview or the window's edge, or shrunk below the least
    // size. What the player is typing is not checked: a field scrolls to show its end. A
    // control's text area is cut with it, and reported so.
    void editable(const View& v, const Rect& area, bool fits, double size, double fullSize, bool oneLine,
                  const Place& at)
    {
        const Rect box = v.convertRectTo(area, nullptr);
        if (box.intersection(at.seen).isEmpty())
            return;
        const Item item = itemAt(v, box, at);
        if (size < fullSize - 0.01 && size < least_ - 0.01) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "shrunk from %.1f to %.1f pt (the least is %.1f)", fullSize, size,
                          least_);
            add(item, FitIssue::Kind::TextTooSmall, buf);
        }
        if (!fits) {
            add(item, FitIssue::Kind::TextCut,
                oneLine ? "wider than its text area " + RectText(box)
                        : "needs more height than its text area " + RectText(box) + " gives");
            return;
        }
        if (IsControl(v))
            return;
        if (std::string why = unreachable(box, at); !why.empty())
            add(item, FitIssue::Kind::TextCut, why);
    }

    void painted(const View& v, const Rect& box, const Place& at)
    {
        const Rect seen = box.intersection(at.seen);
        if (seen.isEmpty())
            return;
        for (const View* s = v.superview(); s; s = s->superview())
            if (IsPicture(*s))
                return;  // the picture it belongs to stands for it
        plains_.push_back(itemAt(v, seen, at));
        grounds_.push_back(itemAt(v, seen, at));
        // A button that takes no taps (a mark, a "+" whose tap area is another view) still
        // reads as a button: a control over it overlaps it as it would a control.
        if (dynamic_cast<const Button*>(&v))
            controls_.push_back(itemAt(v, seen, at));
        keptClear(itemAt(v, seen, at));
    }

    // A picture the view stretches to its frame, much wider or narrower for its height than
    // its image: its contents (a caption drawn into it, a face) read squeezed.
    void outOfShape(const ImageView& v, const Rect& box, const Place& at)
    {
        const ImageRef image = v.image();
        if (!image || image->isMissing() || box.intersection(at.seen).isEmpty() ||
            (v.contentMode() != ContentMode::ScaleToFill && v.contentMode() != ContentMode::Redraw))
            return;
        const Size s = image->size();
        if (s.width <= 0 || s.height <= 0 || box.width() <= 0 || box.height() <= 0)
            return;
        const double shape = (box.width() / box.height()) / (s.width / s.height);
        if (std::max(shape, 1 / shape) <= kOutOfShape || StretchesPlainly(*image))
            return;
        char buf[128];
        std::snprintf(buf, sizeof buf, "of %.0f x %.0f pt drawn %.0f%% as wide for its height", s.width, s.height,
                      100 * shape);
        add(itemAt(v, box, at), FitIssue::Kind::OutOfShape,
            "its image " + (image->name().empty() ? std::string() : "'" + image->name() + "' ") + buf);
    }

    void control(const View& v, const Rect& box, const Place& at)
    {
        if (box.intersection(at.seen).isEmpty())
            return;
        const Item item = itemAt(v, box, at);
        controls_.push_back(itemAt(v, box.intersection(at.seen), at));
        if (!at.scroll) {
            if (const double over = Overhang(box, safe_); over > rules_.tolerance) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "%.1f pt past the edge of ", over);
                add(item, FitIssue::Kind::OutsideSafeArea, buf + RectText(safe_));
                return;
            }
        }
        if (std::string why = unreachable(box, at); !why.empty()) {
            add(item, FitIssue::Kind::ControlCut, why);
            return;
        }
        keptClear(item);
    }

    const FitRules& rules_;
    double least_;  // the rules' least size, and never fewer than the least readable pixels
    double floor_;  // the window's least readable size: no text is drawn below it, shrunk or set
    Rect safe_, shown_;
    int next_ = 0;
    int order_ = 0;  // the painting order of the view being visited
    std::vector<Found> found_;
    std::vector<Item> texts_;
    std::vector<Item> tags_;  // labels that paint their own ground
    std::vector<Item> controls_;
    std::vector<Item> plains_;
    std::vector<Item> grounds_;  // what paints a ground: plain views, blurs
    mutable std::map<const View*, Rect> shownImages_;
    std::vector<Cover> covers_;
    std::vector<Cover> backdrops_;
};

}  // namespace

std::string FitIssue::describe() const
{
    return std::string(KindName(kind)) + ": " + what + " at " + RectText(frame) + ": " + detail;
}

std::vector<FitIssue> CheckFit(const View& root, const FitRules& rules)
{
    const Rect shown = root.convertRectTo(root.bounds(), nullptr);
    Rect safe = shown;
    if (const Window* w = root.window())
        safe = w->bounds().inset(w->windowSafeAreaInsets()).intersection(shown);
    const Window* w = root.window();
    const double least = std::max(rules.minimumFontSize, w ? LeastReadableFontSize(w->scale()) : 0.0);
    Checker c(rules, safe, shown, least, w ? LeastReadableFontSize(w->scale()) : kMinimumReadableFontSize);
    Place at;
    at.seen = shown;
    at.hard = safe;
    c.visit(root, at, 1.0);
    return c.finish();
}

std::string DescribeFitIssues(const std::vector<FitIssue>& issues)
{
    std::string out;
    for (const FitIssue& i : issues)
        out += i.describe() + "\n";
    return out;
}

}  // namespace ui
