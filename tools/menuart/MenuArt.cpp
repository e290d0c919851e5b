// Draws the in-game menus' images (radial menu, action menu, social menu) and the store's
// icons with the UI kit and writes them as "<name>@2x.png" into the folder given, normally
// app/resources/images. Run after changing a picture; the images are committed.
//
//   menu_art <output folder>
//
// 1. drawing helpers  2. the radial menu  3. the action menu  4. the social menu  5. the store
// 6. main

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "tools/artkit/ArtKit.h"

using namespace ui;

namespace {

// ---- 1. drawing helpers ----

using artkit::Line;
using artkit::Stroke;
using artkit::Draw;
using artkit::Picture;

// Builds lists of named pictures, each a size and a drawing function, for the radial menu, the
// action menu, the social menu and the store, and passes them to artkit::Run. The group functions
// only append to the shared list; nothing is drawn while they run, so a drawing function has to
// own whatever it needs from them. Shapes are placed either as fractions of a given box, which
// lets one glyph serve several sizes, or as plain coordinates in a picture of fixed size. Colours
// shared between groups are the constants here.
const Color kWhite = Color::white(1, 0.92);
const Color kAccent = Color::rgb(226, 49, 12);
const Color kPanel = Color::rgb(18, 20, 34, 0.84);
const Color kEdge = Color::white(1, 0.28);

// Centres one line of text across the width of the given size. dy moves the whole text box down
// without making it shorter.
void Text(Canvas& c, Size s, const std::string& text, double size, Color colour, const char* font = "Montserrat-Bold",
          double dy = 0)
{
    c.drawText(AttributedString(text), Font::named(font, size), colour, {0, dy, s.width, s.height},
               TextAlignment::Center, 1, LineBreakMode::Clip, true);
}

// Joins the points in order and closes the outline, so stroking the result also draws the edge
// from the last point back to the first. Shapes that must stay open, such as the head in ArrowLeft
// or the zigzag in Spring, build their own path instead.
BezierPath Poly(std::initializer_list<Point> pts)
{
    BezierPath p;
    bool first = true;
    for (Point q : pts) {
        if (first)
            p.moveTo(q);
        else
            p.lineTo(q);
        first = false;
    }
    p.close();
    return p;
}

// A person's head and shoulders in the box.
void Person(Canvas& c, Rect r, Color col)
{
    const double w = r.width(), h = r.height();
    // The head ends at 42 % of the height. The shoulder curve below has its control points at that
    // same level but only reaches up to about 56 %, since a cubic with both controls level covers
    // three quarters of the way to them. That difference is the neck gap: in a box 52 high the
    // head ends near 22 and the shoulders begin near 29.
    c.fillPath(BezierPath::ovalIn({r.x() + w * 0.32, r.y(), w * 0.36, h * 0.42}), col);
    BezierPath body;
    body.moveTo({r.x() + w * 0.08, r.maxY()});
    // curveTo takes the end point first and the two control points after it.
    body.curveTo({r.maxX() - w * 0.08, r.maxY()}, {r.x() + w * 0.1, r.y() + h * 0.42}, {r.maxX() - w * 0.1, r.y() + h * 0.42});
    body.close();
    c.fillPath(body, col);
}

// A car seen from the side.
void CarSide(Canvas& c, Rect r, Color col)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // The outline runs clockwise from the lower left: tail, rear window, roof, windscreen, bonnet,
    // nose. Its underside is at 75 % of the height, and the wheels reach down to 96 %.
    c.fillPath(Poly({{x, y + h * 0.75}, {x, y + h * 0.48}, {x + w * 0.18, y + h * 0.42}, {x + w * 0.32, y + h * 0.12},
                     {x + w * 0.7, y + h * 0.12}, {x + w * 0.84, y + h * 0.42}, {x + w, y + h * 0.5}, {x + w, y + h * 0.75}}),
               col);
    // The wheel diameter comes from the height alone, so wheels stay round in any box. For a box
    // 60 by 40 they are 13.6 across, centred 14.4 and 45.6 from the left edge.
    for (double cx : {0.24, 0.76})
        c.fillPath(BezierPath::ovalIn({x + w * cx - h * 0.17, y + h * 0.62, h * 0.34, h * 0.34}), col);
}

// A speech bubble.
BezierPath Bubble(Rect r)
{
    // The body takes the upper three quarters of the box and the tail hangs from it to the bottom.
    // The tail starts at 70 %, inside the body, so a fill shows no seam between them; a stroke
    // would draw the tail's upper edge across the body.
    BezierPath p = BezierPath::roundedRect({r.x(), r.y(), r.width(), r.height() * 0.75}, r.height() * 0.2);
    p.append(Poly({{r.x() + r.width() * 0.22, r.y() + r.height() * 0.7},
                   {r.x() + r.width() * 0.18, r.maxY()},
                   {r.x() + r.width() * 0.45, r.y() + r.height() * 0.7}}));
    return p;
}

// An arrow pointing left.
void ArrowLeft(Canvas& c, Rect r, Color col, double width)
{
    // The tip is the middle of the box's left side and the head spans its full height. Lines are
    // centred on these points, so the ink reaches about half of width beyond the box; callers
    // leave a margin for it.
    const double midY = r.midY();
    Stroke(c, Line({r.x(), midY}, {r.maxX(), midY}), col, width);
    BezierPath head;
    head.moveTo({r.x() + r.width() * 0.42, r.y()});
    head.lineTo({r.x(), midY});
    head.lineTo({r.x() + r.width() * 0.42, r.maxY()});
    Stroke(c, head, col, width);
}

// A lamp facing right with beams: 1 straight ahead, 0 dipped, 2 all round.
void Lamp(Canvas& c, Rect r, Color col, int beams)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    BezierPath lamp;
    lamp.moveTo({x + w * 0.45, y + h * 0.2});
    // Both control points lie left of the straight face at 45 % of the width, which makes the back
    // of the lamp bulge out to about 15 %.
    lamp.curveTo({x + w * 0.45, y + h * 0.8}, {x + w * 0.05, y + h * 0.2}, {x + w * 0.05, y + h * 0.8});
    lamp.close();
    c.fillPath(lamp, col);
    for (int i = 0; i < 3; ++i) {
        // The three beams leave at 28, 50 and 72 % of the height. Dipped ones end 16 % lower, so
        // the lowest stops at 88 %, still inside the box.
        const double by = y + h * (0.28 + 0.22 * i);
        if (beams == 1)
            Stroke(c, Line({x + w * 0.58, by}, {x + w * 0.95, by}), col, w * 0.07);
        else if (beams == 0)
            Stroke(c, Line({x + w * 0.58, by}, {x + w * 0.92, by + h * 0.16}), col, w * 0.07);
    }
    if (beams == 2)
        for (int i = 0; i < 5; ++i) {
            // Five rays from -1 to 1 radian in steps of 0.5, so they fan out to the right by about
            // 57 degrees up and down. They start near x 0.62 of the width, clear of the lamp's
            // face.
            const double a = -1.0 + 0.5 * i;
            Stroke(c, Line({x + w * (0.62 + 0.06 * std::cos(a)), y + h * (0.5 + 0.1 * std::sin(a))},
                           {x + w * (0.62 + 0.34 * std::cos(a)), y + h * (0.5 + 0.4 * std::sin(a))}),
                   col, w * 0.06);
        }
}

// A coil spring.
void Spring(Canvas& c, Rect r, Color col)
{
    BezierPath p;
    const int turns = 4;
    p.moveTo({r.midX(), r.y()});
    // Nine points alternate between the left side (even i) and the right side (odd i), going down
    // from 10 % to 90 % of the height in steps of 10 %. The short pieces at both ends return to
    // the middle, so the spring hangs on its axis.
    for (int i = 0; i <= turns * 2; ++i) {
        const double yy = r.y() + r.height() * (0.1 + 0.8 * i / (turns * 2.0));
        p.lineTo({i % 2 ? r.maxX() : r.x(), yy});
    }
    p.lineTo({r.midX(), r.maxY()});
    Stroke(c, p, col, r.width() * 0.12);
}

// ---- 2. the radial menu ----

// A quarter ring whose centre is the corner (cx, cy) of the box, in the quadrant given.
void Quadrant(Canvas& c, Size s, double cx, double cy, double a0, bool submenu)
{
    // The outer radius stops one unit short of the box so that the widest outline, 2 units, is not
    // cut off at the curve. In a box of 120 the ring lies between radii 31 and 119.
    const double rOut = s.width - 1, rIn = 31;
    BezierPath p;
    // The outer arc runs a quarter turn forward and the inner arc runs the same quarter back,
    // which leaves the band between them as one closed shape. If both ran the same way, the
    // joining lines would cross.
    p.addArc({cx, cy}, rOut, a0, a0 + M_PI / 2, true);
    p.addArc({cx, cy}, rIn, a0 + M_PI / 2, a0, false);
    p.close();
    c.fillPath(p, kPanel);
    c.strokePath(p, submenu ? kAccent : kEdge, submenu ? 2.0 : 1.0);
}

// A ring button: the glyph drawn white, or white on an accent disc when checked.
Picture Toggle(const std::string& name, bool checked, std::function<void(Canvas&, Rect, Color)> glyph)
{
    // The state becomes part of the picture's name, as in radial_key_checked and
    // radial_key_not_checked. The glyph is captured by value because the drawing function is
    // called after this function has returned.
    return {name + (checked ? "_checked" : "_not_checked"), {40, 40}, [checked, glyph](Canvas& c, Size s) {
                if (checked)
                    c.fillPath(BezierPath::ovalIn({1, 1, s.width - 2, s.height - 2}), kAccent);
                else
                    c.strokePath(BezierPath::ovalIn({1.5, 1.5, s.width - 3, s.height - 3}), kEdge, 1.5);
                // The glyph gets the same box in both states, 22 by 22 in the middle of the 40 by
                // 40 button, so it does not jump when the button is switched. The disc or ring
                // behind it must be painted first.
                glyph(c, {9, 9, s.width - 18, s.height - 18}, kWhite);
            }};
}

// Wraps a text as a glyph function, so letters can go through Toggle like the drawn symbols. The
// size is a fixed font size and does not follow the box, so longer texts are given a smaller one:
// 18 for "S", 14 for "S+".
std::function<void(Canvas&, Rect, Color)> Letters(const std::string& text, double size)
{
    return [text, size](Canvas& c, Rect r, Color col) {
        c.drawText(AttributedString(text), Font::named("Montserrat-Bold", size), col, r, TextAlignment::Center, 1,
                   LineBreakMode::Clip, true);
    };
}

void RadialPictures(std::vector<Picture>& out)
{
    out.push_back({"radial_close", {44, 44}, [](Canvas& c, Size s) {
                       c.fillPath(BezierPath::ovalIn({1, 1, s.width - 2, s.height - 2}), kPanel);
                       c.strokePath(BezierPath::ovalIn({1, 1, s.width - 2, s.height - 2}), kAccent, 2);
                       // The two strokes cross at (22, 22), the centre of the 44 by 44 button.
                       Stroke(c, Line({15, 15}, {29, 29}), kWhite, 3);
                       Stroke(c, Line({29, 15}, {15, 29}), kWhite, 3);
                   }});
    struct Q {
        const char* name;
        double cx, cy, a0;
    };
    // Angles grow clockwise on this canvas, as y runs downwards. A centre at the lower right
    // corner (120, 120) with start angle pi therefore sweeps from left to up and fills the box,
    // giving the upper left quarter of the ring. The other three follow the same pattern for their
    // corners.
    for (Q q : {Q{"radial_bg_parking_key", 120, 120, M_PI}, Q{"radial_bg_door_light", 0, 120, 1.5 * M_PI},
                Q{"radial_bg_turbo_engine", 120, 0, 0.5 * M_PI}, Q{"radial_bg_control_suspension", 0, 0, 0}}) {
        // The loop variable is captured by value, since it is gone by the time the picture is
        // drawn.
        out.push_back({q.name, {120, 120}, [q](Canvas& c, Size s) { Quadrant(c, s, q.cx, q.cy, q.a0, false); }});
        // Three of the four quarters also get a version with the accent outline. The name is
        // turned into a std::string because comparing two char pointers would compare addresses,
        // not text.
        if (std::string(q.name) != "radial_bg_parking_key")
            out.push_back({std::string(q.name) + "_and_submenu", {120, 120},
                           [q](Canvas& c, Size s) { Quadrant(c, s, q.cx, q.cy, q.a0, true); }});
    }
    for (const char* name : {"radial_bg_light_submenu", "radial_bg_suspension_submenu", "radial_bg_turbo_submenu"})
        out.push_back({name, {135, 160}, [](Canvas& c, Size s) {
                           BezierPath p = BezierPath::roundedRect({1, 1, s.width - 2, s.height - 2}, 22);
                           c.fillPath(p, kPanel);
                           c.strokePath(p, kAccent, 1.5);
                       }});
    // The glyphs from here on share one signature, canvas, box and colour, and measure everything
    // from the box. They can thus be handed to Toggle or to the openers without knowing the
    // picture's size.
    auto key = [](Canvas& c, Rect r, Color col) {
        // The bow is centred on the line of the shank, at half the height, and ends at 40 % of the
        // width, where the shank begins. The two teeth near the right end have different lengths.
        c.strokePath(BezierPath::ovalIn({r.x(), r.y() + r.height() * 0.3, r.width() * 0.4, r.height() * 0.4}), col,
                     r.width() * 0.1);
        Stroke(c, Line({r.x() + r.width() * 0.4, r.midY()}, {r.maxX(), r.midY()}), col, r.width() * 0.1);
        Stroke(c, Line({r.maxX() - r.width() * 0.1, r.midY()}, {r.maxX() - r.width() * 0.1, r.midY() + r.height() * 0.22}),
               col, r.width() * 0.1);
        Stroke(c, Line({r.maxX() - r.width() * 0.3, r.midY()}, {r.maxX() - r.width() * 0.3, r.midY() + r.height() * 0.16}),
               col, r.width() * 0.1);
    };
    auto door = [](Canvas& c, Rect r, Color col) {
        BezierPath p = Poly({{r.x() + r.width() * 0.15, r.y() + r.height() * 0.45}, {r.x() + r.width() * 0.5, r.y()},
                             {r.maxX(), r.y()}, {r.maxX(), r.maxY()}, {r.x() + r.width() * 0.15, r.maxY()}});
        c.strokePath(p, col, r.width() * 0.09, LineCap::Round, LineJoin::Round);
        Stroke(c, Line({r.x() + r.width() * 0.6, r.y() + r.height() * 0.6}, {r.x() + r.width() * 0.78, r.y() + r.height() * 0.6}),
               col, r.width() * 0.09);
    };
    auto flag = [](Canvas& c, Rect r, Color col) {
        Stroke(c, Line({r.x() + r.width() * 0.15, r.y()}, {r.x() + r.width() * 0.15, r.maxY()}), col, r.width() * 0.09);
        // Three by two squares of a quarter of the box each, filled where i + j is even: the first
        // and third of the upper row and the second of the lower row. The outline drawn afterwards
        // is 0.75 by 0.5 of the box, exactly the size of that grid.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j)
                if ((i + j) % 2 == 0)
                    c.fillRect({r.x() + r.width() * (0.22 + 0.25 * i), r.y() + r.height() * (0.05 + 0.25 * j),
                                r.width() * 0.25, r.height() * 0.25},
                               col);
        c.strokePath(BezierPath::rect({r.x() + r.width() * 0.22, r.y() + r.height() * 0.05, r.width() * 0.75, r.height() * 0.5}),
                     col, 1);
    };
    auto engine = [](Canvas& c, Rect r, Color col) {
        // The disc has a radius of 32 % of the box and the eight teeth start at 30 %, so they grow
        // out of it without a gap.
        c.fillPath(BezierPath::ovalIn(r.insetBy(r.width() * 0.18, r.height() * 0.18)), col);
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            Stroke(c, Line({r.midX() + std::cos(a) * r.width() * 0.3, r.midY() + std::sin(a) * r.height() * 0.3},
                           {r.midX() + std::cos(a) * r.width() * 0.5, r.midY() + std::sin(a) * r.height() * 0.5}),
                   col, r.width() * 0.14);
        }
        // The hub is painted over the disc in the panel colour rather than cut out, so it has to
        // come last.
        c.fillPath(BezierPath::ovalIn(r.insetBy(r.width() * 0.38, r.height() * 0.38)), kPanel);
    };
    // Makes a glyph function for one digit. The spring takes the left 45 % of the box and the
    // digit the rest; the digit is copied into the function that is returned.
    auto spring = [](std::string digit) {
        return [digit](Canvas& c, Rect r, Color col) {
            Spring(c, {r.x(), r.y(), r.width() * 0.45, r.height()}, col);
            c.drawText(AttributedString(digit), Font::named("Montserrat-Bold", r.height() * 0.75), col,
                       {r.x() + r.width() * 0.45, r.y(), r.width() * 0.55, r.height()}, TextAlignment::Center, 1,
                       LineBreakMode::Clip, true);
        };
    };
    auto hydraulics = [](Canvas& c, Rect r, Color col) {
        // The arrow at 30 % of the width points up and the one at 72 % points down. Each head has
        // its tip at the end of its shaft.
        Stroke(c, Line({r.x() + r.width() * 0.3, r.maxY()}, {r.x() + r.width() * 0.3, r.y()}), col, r.width() * 0.1);
        Stroke(c, Poly({{r.x() + r.width() * 0.1, r.y() + r.height() * 0.25}, {r.x() + r.width() * 0.3, r.y()},
                        {r.x() + r.width() * 0.5, r.y() + r.height() * 0.25}}),
               col, r.width() * 0.1);
        Stroke(c, Line({r.x() + r.width() * 0.72, r.y()}, {r.x() + r.width() * 0.72, r.maxY()}), col, r.width() * 0.1);
        Stroke(c, Poly({{r.x() + r.width() * 0.52, r.maxY() - r.height() * 0.25}, {r.x() + r.width() * 0.72, r.maxY()},
                        {r.x() + r.width() * 0.92, r.maxY() - r.height() * 0.25}}),
               col, r.width() * 0.1);
    };
    auto neon = [](Canvas& c, Rect r, Color col) {
        CarSide(c, {r.x(), r.y(), r.width(), r.height() * 0.7}, col);
        BezierPath wave;
        wave.moveTo({r.x(), r.maxY() - 2});
        for (int i = 1; i <= 4; ++i)
            wave.quadCurveTo({r.x() + r.width() * i / 4.0, r.maxY() - 2},
                             {r.x() + r.width() * (i - 0.5) / 4.0, r.maxY() + (i % 2 ? -5 : 1)});
        Stroke(c, wave, col, 1.6);
    };
    auto strobe = [](Canvas& c, Rect r, Color col) { Lamp(c, r, col, 2); };
    auto high = [](Canvas& c, Rect r, Color col) { Lamp(c, r, col, 1); };
    auto low = [](Canvas& c, Rect r, Color col) { Lamp(c, r, col, 0); };
    struct T {
        const char* name;
        std::function<void(Canvas&, Rect, Color)> glyph;
    };
    // The names become the first part of the picture names, and each entry yields two pictures, so
    // the 17 entries make 34.
    const std::vector<T> toggles = {
        {"radial_parking", Letters("P", 19)},     {"radial_key", key},
        {"radial_door", door},                     {"radial_control", flag},
        {"radial_engine", engine},                 {"radial_drift", Letters("D", 18)},
        {"radial_comfort_plus", Letters("C+", 14)}, {"radial_sport", Letters("S", 18)},
        {"radial_sport_plus", Letters("S+", 14)},  {"radial_neon", neon},
        {"radial_high_light", high},               {"radial_headlights", low},
        {"radial_stroboscope", strobe},            {"radial_pnevmo1", spring("1")},
        {"radial_pnevmo2", spring("2")},           {"radial_pnevmo3", spring("3")},
        {"radial_hydraulics", hydraulics},
    };
    for (const T& t : toggles)
        for (bool checked : {false, true})
            out.push_back(Toggle(t.name, checked, t.glyph));
    // The openers: the group's glyph, in the accent colour while any of its functions is on.
    auto turbo = [](Canvas& c, Rect r, Color col) {
        c.strokePath(BezierPath::ovalIn(r.insetBy(1, 1)), col, 2.4);
        for (int i = 0; i < 6; ++i) {
            // Six blades, 60 degrees apart. Each starts at the centre and bends because its
            // control point is turned 0.8 radian, about 46 degrees, past the direction of its end.
            const double a = i * M_PI / 3;
            BezierPath blade;
            blade.moveTo({r.midX(), r.midY()});
            blade.quadCurveTo({r.midX() + std::cos(a) * r.width() * 0.42, r.midY() + std::sin(a) * r.height() * 0.42},
                              {r.midX() + std::cos(a + 0.8) * r.width() * 0.3, r.midY() + std::sin(a + 0.8) * r.height() * 0.3});
            Stroke(c, blade, col, 2);
        }
    };
    auto bulb = [](Canvas& c, Rect r, Color col) {
        c.fillPath(BezierPath::ovalIn({r.x() + r.width() * 0.15, r.y(), r.width() * 0.7, r.height() * 0.7}), col);
        // The collar starts at 68 % of the height, just inside the globe that ends at 70 %, so the
        // two join. The contact below it is set off by a small gap.
        c.fillRect({r.x() + r.width() * 0.33, r.y() + r.height() * 0.68, r.width() * 0.34, r.height() * 0.14}, col);
        c.fillRect({r.x() + r.width() * 0.38, r.y() + r.height() * 0.86, r.width() * 0.24, r.height() * 0.12}, col);
    };
    auto springOnly = [](Canvas& c, Rect r, Color col) { Spring(c, r.insetBy(r.width() * 0.2, 0), col); };
    struct O {
        const char* name;
        std::function<void(Canvas&, Rect, Color)> glyph;
    };
    // Unlike Toggle, there is no disc or ring here and the state changes the glyph's own colour.
    // The glyph box is larger for it, 26 by 26 instead of 22 by 22.
    for (const O& o : {O{"radial_turbo", turbo}, O{"radial_light", bulb}, O{"radial_suspension", springOnly}})
        for (bool on : {false, true})
            out.push_back({std::string(o.name) + (on ? "_checked" : "_not_checked"), {40, 40}, [o, on](Canvas& c, Size s) {
                               o.glyph(c, {7, 7, s.width - 14, s.height - 14}, on ? kAccent : kWhite);
                           }});
}

// ---- 3. the action menu ----

void ActionMenuPictures(std::vector<Picture>& out)
{
    out.push_back({"BG", {64, 36}, [](Canvas& c, Size s) {
                       c.fillLinearGradient(BezierPath::rect({0, 0, s.width, s.height}), {0, 0}, {s.width, s.height},
                                            {Color::rgb(12, 14, 26, 0.94), Color::rgb(44, 16, 18, 0.9)}, {0, 1});
                   }});
    out.push_back({"close", {30, 30}, [](Canvas& c, Size) {
                       Stroke(c, Line({5, 5}, {25, 25}), Color::white(), 3.5);
                       Stroke(c, Line({25, 5}, {5, 25}), Color::white(), 3.5);
                   }});
    const Size icon{64, 64};
    // Wraps a drawing that needs only the canvas into a picture of 64 by 64, so the coordinates
    // below are positions in that square. The function is stored and runs after ActionMenuPictures
    // has returned: the [&] drawings below may use the file's constants but not locals such as
    // icon or out.
    auto add = [&](const char* name, std::function<void(Canvas&)> f) {
        out.push_back({name, icon, [f](Canvas& c, Size) { f(c); }});
    };
    add("navigatorButton", [&](Canvas& c) {
        c.fillPath(Poly({{54, 8}, {10, 28}, {30, 34}, {36, 56}}), kWhite);
    });
    add("taxiButton", [&](Canvas& c) {
        CarSide(c, {4, 18, 56, 40}, kWhite);
        // The sign stands above the roof: it ends at y 17, while the roof of a car in this box
        // starts at 18 + 0.12 * 40 = 22.8.
        c.fillRect({24, 8, 16, 9}, kWhite);
        c.fillRect({26, 10, 4, 5}, Color::rgb(30, 30, 30));
        c.fillRect({34, 10, 4, 5}, Color::rgb(30, 30, 30));
    });
    add("menuButton", [&](Canvas& c) {
        for (double y : {16.0, 32.0, 48.0})
            Stroke(c, Line({12, y}, {52, y}), kWhite, 6);
    });
    add("communicationButton", [&](Canvas& c) {
        c.fillPath(Bubble({6, 8, 52, 48}), kWhite);
    });
    add("inventoryButton", [&](Canvas& c) {
        c.strokePath(BezierPath::roundedRect({22, 6, 20, 16}, 6), kWhite, 4);
        // The bag is filled after the handle and covers its lower part, from y 16 on.
        c.fillPath(BezierPath::roundedRect({10, 16, 44, 42}, 9), kWhite);
        c.fillRect({22, 32, 20, 4}, Color::rgb(40, 40, 50));
    });
    add("animationButton", [&](Canvas& c) {
        c.fillPath(BezierPath::ovalIn({26, 4, 12, 12}), kWhite);
        Stroke(c, Line({32, 18}, {30, 38}), kWhite, 5);
        Stroke(c, Poly({{14, 14}, {31, 24}, {50, 18}}), kWhite, 4);
        Stroke(c, Line({30, 38}, {18, 58}), kWhite, 5);
        Stroke(c, Poly({{30, 38}, {44, 46}, {48, 60}}), kWhite, 5);
    });
    add("rublekek", [&](Canvas& c) { Text(c, {64, 64}, "₽", 48, kWhite, "Helvetica-Bold"); });
    add("carsButton", [&](Canvas& c) { CarSide(c, {2, 14, 60, 40}, kWhite); });
    add("promoButton", [&](Canvas& c) {
        c.fillRect({10, 26, 44, 32}, kWhite);
        c.fillRect({6, 16, 52, 12}, kWhite);
        c.fillRect({29, 16, 6, 42}, Color::rgb(40, 40, 50));
        // The loops of the bow touch at x 32, the middle of the ribbon.
        c.strokePath(BezierPath::ovalIn({18, 6, 14, 12}), kWhite, 3);
        c.strokePath(BezierPath::ovalIn({32, 6, 14, 12}), kWhite, 3);
    });
    add("reportButton", [&](Canvas& c) {
        c.fillPath(Poly({{32, 6}, {60, 56}, {4, 56}}), kWhite);
        c.fillRect({29, 22, 6, 20}, Color::rgb(40, 40, 50));
        c.fillRect({29, 46, 6, 6}, Color::rgb(40, 40, 50));
    });
    add("familyButton", [&](Canvas& c) {
        Person(c, {2, 16, 26, 36}, kWhite);
        Person(c, {36, 16, 26, 36}, kWhite);
        // The third figure is drawn last, lower down and overlapping the other two, so it stands
        // in front of them.
        Person(c, {19, 26, 26, 34}, kWhite);
    });
    add("passportButton", [&](Canvas& c) {
        c.fillPath(BezierPath::roundedRect({12, 4, 40, 56}, 5), kWhite);
        c.strokePath(BezierPath::ovalIn({22, 16, 20, 20}), Color::rgb(40, 40, 50), 3);
        c.fillRect({20, 44, 24, 4}, Color::rgb(40, 40, 50));
    });
    add("medcineButton", [&](Canvas& c) {
        c.fillPath(BezierPath::roundedRect({4, 12, 56, 40}, 6), kWhite);
        // Both bars are centred on (32, 32), the middle of the card, and have the same length and
        // thickness, so they form an even cross.
        c.fillRect({27, 18, 10, 28}, kAccent);
        c.fillRect({18, 27, 28, 10}, kAccent);
    });
    add("licensesButton", [&](Canvas& c) {
        c.fillPath(BezierPath::roundedRect({4, 12, 56, 40}, 6), kWhite);
        c.fillRect({10, 20, 16, 20}, Color::rgb(40, 40, 50));
        for (double y : {22.0, 30.0, 38.0})
            c.fillRect({31, y, 23, 4}, Color::rgb(40, 40, 50));
    });
    add("ptcButton", [&](Canvas& c) {
        c.fillPath(BezierPath::roundedRect({10, 4, 44, 56}, 5), kWhite);
        // The same car as on the taxi and cars buttons, scaled into the upper half of the card and
        // drawn dark on white.
        CarSide(c, {16, 10, 32, 22}, Color::rgb(40, 40, 50));
        for (double y : {38.0, 46.0})
            c.fillRect({16, y, 32, 4}, Color::rgb(40, 40, 50));
    });
    add("tradeButton", [&](Canvas& c) {
        Stroke(c, Line({8, 22}, {52, 22}), kWhite, 5);
        Stroke(c, Poly({{42, 12}, {54, 22}, {42, 32}}), kWhite, 5);
        Stroke(c, Line({56, 44}, {12, 44}), kWhite, 5);
        Stroke(c, Poly({{22, 34}, {10, 44}, {22, 54}}), kWhite, 5);
    });
    add("backButton", [&](Canvas& c) { ArrowLeft(c, {8, 16, 48, 32}, kWhite, 6); });
}

// ---- 4. the social menu ----

void SocialMenuPictures(std::vector<Picture>& out)
{
    const Size icon{64, 64};
    // The same wrapper as in the action menu, with a 64 by 64 picture for each name and the
    // drawing copied into it.
    auto add = [&](const char* name, std::function<void(Canvas&)> f) {
        out.push_back({name, icon, [f](Canvas& c, Size) { f(c); }});
    };
    add("iconForNickname", [](Canvas& c) { Person(c, {10, 6, 44, 52}, kWhite); });
    add("work", [](Canvas& c) {
        c.strokePath(BezierPath::roundedRect({22, 8, 20, 14}, 4), kWhite, 4);
        c.fillPath(BezierPath::roundedRect({6, 18, 52, 38}, 7), kWhite);
        c.fillRect({6, 32, 52, 3}, Color::rgb(40, 40, 50));
        c.fillRect({28, 29, 8, 9}, Color::rgb(40, 40, 50));
    });
    add("social", [](Canvas& c) {
        Person(c, {4, 12, 30, 42}, kWhite);
        Person(c, {30, 12, 30, 42}, kWhite);
    });
    add("chat", [](Canvas& c) {
        // The bubble's body is 36 high here, three quarters of 48, and ends at y 44. The dots sit
        // inside it, above the tail.
        c.fillPath(Bubble({6, 8, 52, 48}), kWhite);
        for (double x : {20.0, 32.0, 44.0})
            c.fillPath(BezierPath::ovalIn({x - 3.5, 20, 7, 7}), Color::rgb(40, 40, 50));
    });
    add("additionalActions", [](Canvas& c) {
        // x is the centre of each dot; subtracting the radius 5 turns it into the left edge. The
        // dots are centred on y 32.
        for (double x : {16.0, 32.0, 48.0})
            c.fillPath(BezierPath::ovalIn({x - 5, 27, 10, 10}), kWhite);
    });
    add("backButtonForSocialAction", [](Canvas& c) { ArrowLeft(c, {10, 18, 44, 28}, kWhite, 6); });
}

// ---- 5. the store ----

void StorePictures(std::vector<Picture>& out)
{
    // Takes the size per picture, because the store mixes squares, narrow arrows, a wide strip and
    // larger images. The drawing does not receive the size, so its coordinates have to match the
    // one given here.
    auto add = [&](const char* name, Size size, std::function<void(Canvas&)> f) {
        out.push_back({name, size, [f](Canvas& c, Size) { f(c); }});
    };
    const Color dark = Color::rgb(40, 40, 50);
    add("exitButton", {64, 64}, [](Canvas& c) {
        Stroke(c, Line({16, 16}, {48, 48}), kWhite, 7);
        Stroke(c, Line({48, 16}, {16, 48}), kWhite, 7);
    });
    add("addBitcoinView", {64, 64}, [](Canvas& c) {
        c.fillPath(BezierPath::ovalIn({2, 2, 60, 60}), kAccent);
        c.fillRect({28, 14, 8, 36}, Color::white());
        c.fillRect({14, 28, 36, 8}, Color::white());
    });
    add("addRubleView", {64, 64}, [](Canvas& c) {
        c.fillPath(BezierPath::ovalIn({2, 2, 60, 60}), kAccent);
        c.fillRect({28, 14, 8, 36}, Color::white());
        c.fillRect({14, 28, 36, 8}, Color::white());
    });
    // The category rows' page arrows: a white chevron.
    auto chevron = [](Canvas& c, double tipX, double tailX) {
        // The order of the two x values sets the direction: a tip to the right of the tail points
        // right. The calls below, 24 and 10 against 8 and 22, are mirror images in a picture 32
        // wide.
        BezierPath p;
        p.moveTo({tailX, 8});
        p.lineTo({tipX, 24});
        p.lineTo({tailX, 40});
        Stroke(c, p, kWhite, 6);
    };
    add("donateNext", {32, 48}, [chevron](Canvas& c) { chevron(c, 24, 10); });
    add("donatePreviuos", {32, 48}, [chevron](Canvas& c) { chevron(c, 8, 22); });
    add("shopping-cart", {64, 64}, [](Canvas& c) {
        BezierPath cart;
        // One open line draws the handle, the sloping front, the bottom of the basket, the far
        // side and the rim back to the front. It must not be closed, or a line would run from the
        // rim to the handle's end.
        cart.moveTo({4, 10});
        cart.lineTo({14, 10});
        cart.lineTo({22, 42});
        cart.lineTo({52, 42});
        cart.lineTo({58, 18});
        cart.lineTo({17, 18});
        Stroke(c, cart, kWhite, 5);
        for (double x : {25.0, 48.0})
            c.fillPath(BezierPath::ovalIn({x - 5, 47, 10, 10}), kWhite);
    });
    // The payment pop-ups' title strip. Their title sits on it in the accent, over the middle
    // 70 % of its width: the strip is the accent there, so the title shows no box. Square:
    // the pop-up rounds its corners, so the strip stretches to any width in shape.
    add("topLabelPopUpView", {320, 32}, [](Canvas& c) {
        // The accent holds from 14 % to 86 % of the width, x 44.8 to 275.2. That is slightly more
        // than the 70 % under the title, which spans 48 to 272, so the shading stays clear of it.
        c.fillLinearGradient(BezierPath::rect({0, 0, 320, 32}), {0, 0}, {320, 0},
                             {Color::rgb(196, 24, 6), kAccent, kAccent, Color::rgb(250, 92, 30)}, {0, 0.14, 0.86, 1});
    });
    add("backButtonView", {64, 64}, [](Canvas& c) {
        c.fillPath(BezierPath::roundedRect({0, 0, 64, 64}, 12), Color::rgb(56, 56, 61));
        ArrowLeft(c, {16, 20, 32, 24}, kWhite, 6);
    });
    add("present", {128, 128}, [](Canvas& c) {
        const Color gold = Color::rgb(255, 186, 8);
        // Painted from back to front: box, lid, then the ribbon over both, and the loops of the
        // bow last. Ribbon and bow share the centre line x 64.
        c.fillPath(BezierPath::roundedRect({14, 52, 100, 66}, 8), kAccent);
        c.fillPath(BezierPath::roundedRect({8, 36, 112, 22}, 6), Color::rgb(250, 92, 30));
        c.fillRect({56, 36, 16, 82}, gold);
        c.strokePath(BezierPath::ovalIn({30, 12, 32, 26}), gold, 7);
        c.strokePath(BezierPath::ovalIn({66, 12, 32, 26}), gold, 7);
    });
    add("succesedBuyView", {128, 128}, [](Canvas& c) {
        c.fillPath(BezierPath::ovalIn({8, 8, 112, 112}), Color::rgb(52, 168, 83));
        Stroke(c, Poly({{36, 66}, {56, 86}, {94, 44}}), Color::white(), 12);
    });
    add("failedBuyView", {128, 128}, [](Canvas& c) {
        c.fillPath(BezierPath::ovalIn({8, 8, 112, 112}), kAccent);
        Stroke(c, Line({44, 44}, {84, 84}), Color::white(), 12);
        Stroke(c, Line({84, 44}, {44, 84}), Color::white(), 12);
    });
    add("kitView", {160, 128}, [dark](Canvas& c) {
        const Color gold = Color::rgb(255, 186, 8);
        // The whole outline of the crate is filled first. The left and right faces are then
        // painted over it, and what remains visible of the first colour is the top face, so the
        // order of these fills matters.
        c.fillPath(Poly({{20, 44}, {80, 24}, {140, 44}, {140, 104}, {80, 124}, {20, 104}}), Color::rgb(77, 88, 119));
        c.fillPath(Poly({{20, 44}, {80, 64}, {80, 124}, {20, 104}}), Color::rgb(109, 121, 153));
        c.fillPath(Poly({{80, 64}, {140, 44}, {140, 104}, {80, 124}}), Color::rgb(56, 64, 90));
        // The band's upper corners lie on the edges of the top face: at x 44 the back edge is at
        // 44 - 24 / 3 = 36, and at x 104 the front edge is at 64 - 24 / 3 = 56. Moving the crate
        // means working these out again.
        c.fillPath(Poly({{44, 36}, {104, 56}, {104, 68}, {44, 48}}), gold);
        Stroke(c, Poly({{20, 44}, {80, 24}, {140, 44}, {80, 64}}), dark, 2);
    });
    // The packs of the premium currency, named by their product identifier (the app's bundle
    // identifier and the size): more coins in the stacks the larger the pack.
    const char* sizes[] = {"60", "150", "300", "500", "750", "1000", "3000", "5000", "7000", "10000"};
    // The bound has to match the number of entries in sizes. The index, not the size text, decides
    // how many coins are drawn.
    for (int i = 0; i < 10; ++i) {
        const std::string name = std::string("org.kestrelvale.client.") + sizes[i] + "KC";
        out.push_back({name, {128, 160}, [i](Canvas& c, Size) {
                           const Color gold = Color::rgb(255, 186, 8), rim = Color::rgb(214, 140, 0);
                           const int stacks = 1 + i / 4, coins = 3 + (i % 4) * 2 + i / 2;
                           for (int st = 0; st < stacks; ++st) {
                               // Stacks are 44 apart and coins 40 wide, with the row centred on x
                               // 64: one stack starts at 44, three start at 0, 44 and 88 and fill
                               // the width of 128. Every second stack stands 8 higher.
                               const double x = 64 - stacks * 22 + st * 44 + 2, base = 140 - st % 2 * 8;
                               // Coins are drawn from the bottom up, 9 apart and 18 high, so each
                               // covers part of the one below. With the limit of 12, the top of a
                               // stack on the lower base reaches 140 - 20 - 99 - 4 = 17 and stays
                               // inside the picture.
                               for (int k = 0; k < coins && k < 12; ++k) {
                                   const Rect coin{x, base - 20 - k * 9, 40, 18};
                                   // Each coin is two equal ovals, the gold one 4 higher, which
                                   // leaves a crescent of the darker colour as its edge.
                                   c.fillPath(BezierPath::ovalIn(coin), rim);
                                   c.fillPath(BezierPath::ovalIn({coin.x(), coin.y() - 4, 40, 18}), gold);
                               }
                           }
                           Text(c, {128, 40}, "KC", 22, Color::white(), "Montserrat-Bold", 2);
                       }});
    }
}

}  // namespace

// ---- 6. main ----

int main(int argc, char** argv)
{
    return artkit::Run(argc, argv, [](std::vector<Picture>& pictures) {
        // The groups add to one list and the picture's name becomes its file name, so a name must
        // not be used twice, even in different groups.
        RadialPictures(pictures);
        ActionMenuPictures(pictures);
        SocialMenuPictures(pictures);
        StorePictures(pictures);
    });
}
