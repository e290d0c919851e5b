// Canvas over Cairo, and the drawing of gradient and shape layers.

#include "platform/ui/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/EmojiText.h"
#include "platform/ui/ImageInternal.h"
#include "platform/ui/LayerInternal.h"
#include "platform/ui/TextInternal.h"

namespace ui {

namespace {
cairo_t* C(void* p) { return static_cast<cairo_t*>(p); }

void setColor(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }
}  // namespace

void AppendPath(cairo_t* cr, const BezierPath& path)
{
    for (auto& e : path.elements()) {
        switch (e.op) {
        case BezierPath::Op::Move:
            cairo_move_to(cr, e.p[0].x, e.p[0].y);
            break;
        case BezierPath::Op::Line:
            cairo_line_to(cr, e.p[0].x, e.p[0].y);
            break;
        case BezierPath::Op::Curve:
            cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case BezierPath::Op::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

void Canvas::save() { cairo_save(C(cr_)); }
void Canvas::restore() { cairo_restore(C(cr_)); }
void Canvas::translate(double x, double y) { cairo_translate(C(cr_), x, y); }
void Canvas::scale(double sx, double sy)
{
    if (sx != 0 && sy != 0)
        cairo_scale(C(cr_), sx, sy);
}
void Canvas::rotate(double r) { cairo_rotate(C(cr_), r); }
void Canvas::concat(const AffineTransform& t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    if (std::fabs(t.a * t.d - t.b * t.c) > 1e-12)
        cairo_transform(C(cr_), &m);
}
void Canvas::clipToRect(Rect r)
{
    cairo_rectangle(C(cr_), r.x(), r.y(), r.width(), r.height());
    cairo_clip(C(cr_));
}
void Canvas::clipToPath(const BezierPath& path, bool evenOdd)
{
    cairo_new_path(C(cr_));
    AppendPath(C(cr_), path);
    cairo_set_fill_rule(C(cr_), evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(C(cr_));
}

void Canvas::fillRect(Rect r, Color c)
{
    setColor(C(cr_), c);
    cairo_rectangle(C(cr_), r.x(), r.y(), r.width(), r.height());
    cairo_fill(C(cr_));
}

void Canvas::fillPath(const BezierPath& path, Color c, bool evenOdd)
{
    cairo_new_path(C(cr_));
    AppendPath(C(cr_), path);
    cairo_set_fill_rule(C(cr_), evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setColor(C(cr_), c);
    cairo_fill(C(cr_));
}

void Canvas::strokePath(const BezierPath& path, Color c, double lineWidth, LineCap cap, LineJoin join, double miter,
                        const std::vector<double>& dash)
{
    cairo_t* cr = C(cr_);
    cairo_new_path(cr);
    AppendPath(cr, path);
    setColor(cr, c);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                    : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                            : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, miter);
    std::vector<double> d;
    for (double x : dash)
        if (x > 0)
            d.push_back(x);
    cairo_set_dash(cr, d.empty() ? nullptr : d.data(), (int)d.size(), 0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

namespace {
// Stops for Cairo, which wants offsets inside 0..1: locations outside that range are
// mapped by stretching the gradient line so that its ends reach the extreme stops.
void gradientStops(const std::vector<Color>& colors, const std::vector<double>& locations, std::vector<double>& offs,
                   double& lo, double& hi)
{
    size_t n = colors.size();
    offs.resize(n);
    for (size_t i = 0; i < n; ++i)
        offs[i] = (locations.size() == n) ? locations[i] : (n > 1 ? (double)i / (double)(n - 1) : 0.0);
    lo = std::min(0.0, *std::min_element(offs.begin(), offs.end()));
    hi = std::max(1.0, *std::max_element(offs.begin(), offs.end()));
}

void addStops(cairo_pattern_t* p, const std::vector<Color>& colors, const std::vector<double>& offs, double lo, double hi)
{
    double span = hi - lo > 0 ? hi - lo : 1;
    for (size_t i = 0; i < colors.size(); ++i) {
        const Color& c = colors[i];
        cairo_pattern_add_color_stop_rgba(p, (offs[i] - lo) / span, c.r, c.g, c.b, c.a);
    }
}
}  // namespace

void Canvas::fillLinearGradient(const BezierPath& clip, Point start, Point end, const std::vector<Color>& colors,
                                const std::vector<double>& locations)
{
    if (colors.empty())
        return;
    cairo_t* cr = C(cr_);
    std::vector<double> offs;
    double lo, hi;
    gradientStops(colors, locations, offs, lo, hi);
    Point a{start.x + (end.x - start.x) * lo, start.y + (end.y - start.y) * lo};
    Point b{start.x + (end.x - start.x) * hi, start.y + (end.y - start.y) * hi};
    cairo_pattern_t* p = cairo_pattern_create_linear(a.x, a.y, b.x, b.y);
    addStops(p, colors, offs, lo, hi);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_new_path(cr);
    AppendPath(cr, clip);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void Canvas::fillRadialGradient(const BezierPath& clip, Point center, double radius, const std::vector<Color>& colors,
                                const std::vector<double>& locations)
{
    if (colors.empty())
        return;
    cairo_t* cr = C(cr_);
    std::vector<double> offs;
    double lo, hi;
    gradientStops(colors, locations, offs, lo, hi);
    lo = std::max(lo, 0.0);  // a radius cannot be negative
    cairo_pattern_t* p = cairo_pattern_create_radial(center.x, center.y, radius * lo, center.x, center.y, radius * hi);
    addStops(p, colors, offs, lo, hi);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_new_path(cr);
    AppendPath(cr, clip);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void Canvas::drawImage(const Image& image, Rect dst, double alpha)
{
    cairo_surface_t* s = image.impl()->surface;
    if (!s || dst.isEmpty() || image.pixelWidth() <= 0 || image.pixelHeight() <= 0)
        return;
    cairo_t* cr = C(cr_);
    cairo_save(cr);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    cairo_translate(cr, dst.x(), dst.y());
    cairo_scale(cr, dst.width() / image.pixelWidth(), dst.height() / image.pixelHeight());
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void Canvas::drawImageTinted(const Image& image, Rect dst, Color tint)
{
    cairo_surface_t* s = image.impl()->surface;
    if (!s || dst.isEmpty())
        return;
    cairo_t* cr = C(cr_);
    cairo_save(cr);
    cairo_translate(cr, dst.x(), dst.y());
    cairo_scale(cr, dst.width() / image.pixelWidth(), dst.height() / image.pixelHeight());
    setColor(cr, tint);
    cairo_mask_surface(cr, s, 0, 0);
    cairo_restore(cr);
}

namespace {
// Draws a layout's glyphs as outlines filled where the layout puts them. Cairo's own glyph
// drawing puts each glyph's picture on a whole pixel, which at a window scale other than 1
// spaces the letters unevenly and can eat a word's space.
//
// The lines through and under the text are drawn here too, from the metrics of the font at
// the size the layout asked for: the font drawn under the window's scale gives Pango line
// places and thicknesses divided by that scale, so Pango's own lines sat too low and thin
// (a struck price read as underlined) once the window was scaled.
struct TextLine {
    PangoRenderPart part;
    double x0, x1, y, height;  // in the layout's points, from the origin drawn
    double r, g, b, a;
};
struct UiTextRenderer {
    PangoRenderer parent;
    cairo_t* cr;
    double x, y;  // where the layout's origin is drawn
    PangoUnderline underline;  // of the run being drawn, taken from Pango
    bool strikethrough;
    std::vector<TextLine>* lines;  // drawn after the glyphs; neighbouring runs' lines joined
};
struct UiTextRendererClass {
    PangoRendererClass parent;
};

GType ui_text_renderer_get_type();
G_DEFINE_TYPE(UiTextRenderer, ui_text_renderer, PANGO_TYPE_RENDERER)

UiTextRenderer* Self(PangoRenderer* r) { return reinterpret_cast<UiTextRenderer*>(r); }
cairo_t* RendererCairo(PangoRenderer* r) { return Self(r)->cr; }

// The part's colour and alpha as the run's attributes set them; a part with no colour of
// its own (an underline) takes the text's.
void SetPartSource(PangoRenderer* r, PangoRenderPart part)
{
    const PangoColor* c = pango_renderer_get_color(r, part);
    guint16 a = pango_renderer_get_alpha(r, part);
    if (!c)
        c = pango_renderer_get_color(r, PANGO_RENDER_PART_FOREGROUND);
    if (!a && part != PANGO_RENDER_PART_BACKGROUND)
        a = pango_renderer_get_alpha(r, PANGO_RENDER_PART_FOREGROUND);
    if (!c)
        return;
    cairo_set_source_rgba(RendererCairo(r), c->red / 65535.0, c->green / 65535.0, c->blue / 65535.0,
                          a ? a / 65535.0 : 1.0);
}

void DrawGlyphs(PangoRenderer* r, PangoFont* font, PangoGlyphString* glyphs, int x, int y)
{
    cairo_t* cr = RendererCairo(r);
    SetPartSource(r, PANGO_RENDER_PART_FOREGROUND);
    // Across, exactly where laid out; the baseline on a whole pixel, as before, so that
    // level strokes stay sharp.
    double ox = Self(r)->x + x / (double)PANGO_SCALE, oy = Self(r)->y + y / (double)PANGO_SCALE;
    cairo_user_to_device(cr, &ox, &oy);
    oy = std::floor(oy + 0.5);
    cairo_device_to_user(cr, &ox, &oy);
    // A character no font has draws as a box of its code, but an invisible one (a joiner,
    // a selector, a tag) draws as nothing, whatever the shaper made of it.
    PangoGlyphString* shown = glyphs;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyph g = glyphs->glyphs[i].glyph;
        if (!(g & PANGO_GLYPH_UNKNOWN_FLAG) || g == PANGO_GLYPH_EMPTY ||
            !foundation::IsInvisibleCodePoint(char32_t(g & ~PANGO_GLYPH_UNKNOWN_FLAG)))
            continue;
        if (shown == glyphs)
            shown = pango_glyph_string_copy(glyphs);
        shown->glyphs[i].glyph = PANGO_GLYPH_EMPTY;
    }
    cairo_new_path(cr);
    cairo_move_to(cr, ox, oy);
    if (IsColourFont(font)) {
        // Colour glyphs (emoji) are pictures with no outline: drawn as Cairo draws them.
        pango_cairo_show_glyph_string(cr, font, shown);
    } else {
        pango_cairo_glyph_string_path(cr, font, shown);
        cairo_fill(cr);
    }
    if (shown != glyphs)
        pango_glyph_string_free(shown);

    UiTextRenderer* self = Self(r);
    if (!self->strikethrough && self->underline == PANGO_UNDERLINE_NONE)
        return;
    // The font drawn is sized in pixels of the window's scale; its metrics are wanted at
    // the size the layout asked for, in points.
    PangoFontDescription* described = pango_font_describe_with_absolute_size(font);
    double sx = 1, sy = 1;
    pango_matrix_get_font_scale_factors(r->matrix, &sx, &sy);
    if (sy > 0)
        pango_font_description_set_absolute_size(described, pango_font_description_get_size(described) / sy);
    PangoContext* unscaled = SharedPangoContext();
    PangoFont* sized = pango_font_map_load_font(pango_context_get_font_map(unscaled), unscaled, described);
    pango_font_description_free(described);
    if (!sized)
        return;
    PangoFontMetrics* m = pango_font_get_metrics(sized, nullptr);
    int width = 0;
    for (int i = 0; i < glyphs->num_glyphs; ++i)
        width += glyphs->glyphs[i].geometry.width;
    const double x0 = x / (double)PANGO_SCALE, x1 = (x + width) / (double)PANGO_SCALE;
    const double base = y / (double)PANGO_SCALE;
    auto add = [&](PangoRenderPart part, int position, int thickness, double below) {
        const PangoColor* c = pango_renderer_get_color(r, part);
        guint16 a = pango_renderer_get_alpha(r, part);
        if (!c)
            c = pango_renderer_get_color(r, PANGO_RENDER_PART_FOREGROUND);
        if (!a)
            a = pango_renderer_get_alpha(r, PANGO_RENDER_PART_FOREGROUND);
        if (!c)
            return;
        const double h = thickness / (double)PANGO_SCALE;
        TextLine line{part, x0, x1, base - position / (double)PANGO_SCALE + below * h, h,
                      c->red / 65535.0, c->green / 65535.0, c->blue / 65535.0, a ? a / 65535.0 : 1.0};
        for (TextLine& l : *self->lines)
            if (l.part == line.part && l.y == line.y && l.height == line.height && l.x1 == line.x0 && l.r == line.r &&
                l.g == line.g && l.b == line.b && l.a == line.a) {
                l.x1 = line.x1;
                return;
            }
        self->lines->push_back(line);
    };
    if (self->underline != PANGO_UNDERLINE_NONE) {
        const int position = pango_font_metrics_get_underline_position(m);
        const int thickness = pango_font_metrics_get_underline_thickness(m);
        add(PANGO_RENDER_PART_UNDERLINE, position, thickness, 0);
        if (self->underline == PANGO_UNDERLINE_DOUBLE)
            add(PANGO_RENDER_PART_UNDERLINE, position, thickness, 3);
    }
    if (self->strikethrough)
        add(PANGO_RENDER_PART_STRIKETHROUGH, pango_font_metrics_get_strikethrough_position(m),
            pango_font_metrics_get_strikethrough_thickness(m), 0);
    pango_font_metrics_unref(m);
    g_object_unref(sized);
}

// Takes the run's lines over from Pango, which would draw them from the scaled font.
void PrepareRun(PangoRenderer* r, PangoLayoutRun* run)
{
    PANGO_RENDERER_CLASS(ui_text_renderer_parent_class)->prepare_run(r, run);
    Self(r)->underline = r->underline;
    Self(r)->strikethrough = r->strikethrough;
    r->underline = PANGO_UNDERLINE_NONE;
    r->strikethrough = FALSE;
}

void DrawRectangle(PangoRenderer* r, PangoRenderPart part, int x, int y, int width, int height)
{
    cairo_t* cr = RendererCairo(r);
    SetPartSource(r, part);
    cairo_new_path(cr);
    cairo_rectangle(cr, Self(r)->x + x / (double)PANGO_SCALE, Self(r)->y + y / (double)PANGO_SCALE,
                    width / (double)PANGO_SCALE, height / (double)PANGO_SCALE);
    cairo_fill(cr);
}

void ui_text_renderer_init(UiTextRenderer* r)
{
    r->cr = nullptr;
    r->x = r->y = 0;
    r->underline = PANGO_UNDERLINE_NONE;
    r->strikethrough = false;
    r->lines = nullptr;
}

void ui_text_renderer_class_init(UiTextRendererClass* k)
{
    PangoRendererClass* base = PANGO_RENDERER_CLASS(k);
    base->draw_glyphs = DrawGlyphs;
    base->draw_rectangle = DrawRectangle;
    base->prepare_run = PrepareRun;
}
}  // namespace

void Canvas::drawText(const AttributedString& text, const Font& font, Color color, Rect rect, TextAlignment alignment,
                      int maxLines, LineBreakMode mode, bool centerVertically)
{
    if (text.empty() || rect.width() <= 0)
        return;
    cairo_t* cr = C(cr_);
    PangoLayout* layout =
        CreateTextLayout(text, font, color, rect.width(), maxLines, mode, alignment, 1.0, DrawingPangoContext());
    pango_cairo_update_layout(cr, layout);
    Size s = LayoutSize(layout, maxLines);
    double y = rect.y();
    if (centerVertically)
        y += (rect.height() - s.height) / 2;
    double x = rect.x();
    if (pango_layout_get_width(layout) < 0) {
        // Unwrapped single line (clipping mode): align by hand.
        if (alignment == TextAlignment::Center)
            x += (rect.width() - s.width) / 2;
        else if (alignment == TextAlignment::Right)
            x += rect.width() - s.width;
    }
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    auto* renderer = static_cast<UiTextRenderer*>(g_object_new(ui_text_renderer_get_type(), nullptr));
    renderer->cr = cr;
    renderer->x = x;
    renderer->y = y;
    std::vector<TextLine> lines;
    renderer->lines = &lines;
    pango_renderer_draw_layout(&renderer->parent, layout, 0, 0);
    g_object_unref(renderer);
    for (const TextLine& l : lines) {
        cairo_set_source_rgba(cr, l.r, l.g, l.b, l.a);
        cairo_new_path(cr);
        cairo_rectangle(cr, x + l.x0, y + l.y, l.x1 - l.x0, l.height);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    g_object_unref(layout);
}

// ---- layers that draw ----

void GradientLayer::drawContent(Canvas& canvas, const Rect& b) const
{
    if (colors_.empty())
        return;
    BezierPath clip = cornerRadius() > 0 ? BezierPath::roundedRect(b, cornerRadius(), maskedCorners()) : BezierPath::rect(b);
    Point s{b.x() + start_.x * b.width(), b.y() + start_.y * b.height()};
    Point e{b.x() + end_.x * b.width(), b.y() + end_.y * b.height()};
    if (type_ == GradientType::Axial) {
        canvas.fillLinearGradient(clip, s, e, colors_, locations_);
    } else {
        // Radial: centred on the start point, reaching the end point (x radius; the
        // y radius follows by scaling).
        double rx = std::fabs(e.x - s.x), ry = std::fabs(e.y - s.y);
        if (rx <= 0 && ry <= 0)
            return;
        if (rx <= 0)
            rx = ry;
        if (ry <= 0)
            ry = rx;
        canvas.save();
        canvas.clipToPath(clip);
        canvas.translate(s.x, s.y);
        canvas.scale(1, ry / rx);
        BezierPath all = BezierPath::rect({-1e5, -1e5, 2e5, 2e5});
        canvas.fillRadialGradient(all, {0, 0}, rx, colors_, locations_);
        canvas.restore();
    }
}

// The part of a flattened path between two fractions of its length.
static BezierPath trimPath(const BezierPath& path, double from, double to)
{
    auto lines = path.flatten(0.2);
    double total = 0;
    for (auto& l : lines)
        for (size_t i = 1; i < l.size(); ++i)
            total += std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
    BezierPath out;
    if (total <= 0)
        return out;
    double a = std::clamp(from, 0.0, 1.0) * total, b = std::clamp(to, 0.0, 1.0) * total;
    double run = 0;
    for (auto& l : lines) {
        bool open = false;
        for (size_t i = 1; i < l.size(); ++i) {
            Point p = l[i - 1], q = l[i];
            double len = std::hypot(q.x - p.x, q.y - p.y);
            double s0 = run, s1 = run + len;
            run = s1;
            if (len <= 0 || s1 < a || s0 > b)
                continue;
            double t0 = std::max(0.0, (a - s0) / len), t1 = std::min(1.0, (b - s0) / len);
            Point p0{p.x + (q.x - p.x) * t0, p.y + (q.y - p.y) * t0};
            Point p1{p.x + (q.x - p.x) * t1, p.y + (q.y - p.y) * t1};
            if (!open) {
                out.moveTo(p0);
                open = true;
            }
            out.lineTo(p1);
        }
    }
    return out;
}

void ShapeLayer::drawContent(Canvas& canvas, const Rect&) const
{
    if (path_.isEmpty())
        return;
    if (fill_ && !fill_->isClear())
        canvas.fillPath(path_, *fill_, evenOdd_);
    if (stroke_ && !stroke_->isClear()) {
        double s = presentationValue("strokeStart").number;
        double e = presentationValue("strokeEnd").number;
        double w = presentationValue("lineWidth").number;
        if (e <= s || w <= 0)
            return;
        const BezierPath& p = (s <= 0 && e >= 1) ? path_ : trimPath(path_, s, e);
        canvas.strokePath(p, *stroke_, w, cap_, join_, miterLimit_, dash_);
    }
}

}  // namespace ui
