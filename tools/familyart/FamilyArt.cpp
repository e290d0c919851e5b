// Draws the family and faction screens' images (header buttons, tiles, list buttons,
// faction emblems, task tiles and rank insignia) with the UI kit and writes them as
// "<name>@2x.png" into the folder given, normally app/resources/images. Run after
// changing a picture; the images are committed.
//
//   family_art <output folder>
//
// 1. drawing helpers  2. family header  3. family tiles  4. family lists  5. faction
// 6. rank insignia  7. family rating  8. main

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
using artkit::Star;

// The colours sit at namespace scope, so the drawing lambdas below use them without capturing
// them. A colour held in a function's local, such as ink or dark, has to be captured by value
// instead. The second argument of white is the opacity, so this is white at 95%.
const Color kWhite = Color::white(1, 0.95);
const Color kRed = Color::rgb(226, 49, 12);
const Color kDeepRed = Color::rgb(172, 0, 0);
const Color kPanel = Color::rgb(43, 46, 61);
const Color kEdge = Color::white(1, 0.22);
const Color kGold = Color::rgb(255, 190, 60);
const Color kOrange = Color::rgb(255, 166, 29);

// Joins the points in the order given and closes the shape, so a caller lists each corner once and
// doesn't repeat the first one at the end. The points must run around the outline, or the edges
// cross.
BezierPath Poly(std::initializer_list<Point> pts)
{
    BezierPath p;
    bool first = true;
    for (Point q : pts) {
        // The first point has to open the path with moveTo; the ones after it extend that path
        // with lineTo.
        if (first)
            p.moveTo(q);
        else
            p.lineTo(q);
        first = false;
    }
    p.close();
    return p;
}

// Draws one centred line of text. Text too wide for r is clipped, not wrapped or shortened, so the
// caller picks a size that fits. Callers shift the text up or down by moving r.
void Text(Canvas& c, Rect r, const std::string& text, double size, Color colour, const char* font = "Montserrat-Bold")
{
    c.drawText(AttributedString(text), Font::named(font, size), colour, r, TextAlignment::Center, 1,
               LineBreakMode::Clip, true);
}

// A header button: a rounded dark square with a light edge, the glyph drawn in its middle.
Picture HeaderButton(const std::string& name, Color panel, std::function<void(Canvas&, Rect)> glyph)
{
    // The lambda runs after this function has returned, when the Picture is drawn, so panel and
    // glyph are captured by value. References to these parameters would dangle by then. Round,
    // Tile, Emblem, Medal and Plate hold their arguments the same way.
    return {name, {34, 34}, [panel, glyph](Canvas& c, Size s) {
                // The inset of 1 leaves room for the edge: a stroke 1 wide is centred on the path,
                // so it reaches half a point outside it and would be cut at the image's border
                // without the inset.
                const BezierPath box = BezierPath::roundedRect({1, 1, s.width - 2, s.height - 2}, 8);
                c.fillLinearGradient(box, {0, 0}, {0, s.height}, {panel, panel.withAlpha(0.8)}, {0, 1});
                c.strokePath(box, kEdge, 1);
                // The glyph gets what is left after a margin of 8 on each side: 34 - 16 = 18, so a
                // box of 18 by 18 at (8, 8). Header glyphs with fixed sizes, such as the knobs in
                // Sliders, rely on about this size.
                glyph(c, {8, 8, s.width - 16, s.height - 16});
            }};
}

// A round badge of a colour with a white glyph.
Picture Round(const std::string& name, double side, Color colour, std::function<void(Canvas&, Rect)> glyph)
{
    // The disc scales with side, and the glyph chooses its own colour, since only the canvas and a
    // box are passed to it.
    return {name, {side, side}, [colour, glyph](Canvas& c, Size s) {
                const BezierPath disc = BezierPath::ovalIn({1, 1, s.width - 2, s.height - 2});
                // The light's centre lies up and to the left of the disc's. The farthest point of
                // the disc is about 0.18 + 0.5 = 0.68 of the width away, so a radius of 0.7
                // carries the fade just past the rim.
                c.fillRadialGradient(disc, {s.width * 0.4, s.height * 0.35}, s.width * 0.7,
                                     {colour, colour.withAlpha(0.75)}, {0, 1});
                // The glyph's box is the middle half of the badge: a side of 22 gives 11 by 11 at
                // (5.5, 5.5). A glyph may reach a little outside it and still lie on the disc.
                glyph(c, {s.width * 0.25, s.height * 0.25, s.width * 0.5, s.height * 0.5});
            }};
}

// Two strokes of width w cross in the middle of r. They end on the edges of r, so r sets the
// length of the arms and w only their thickness.
void Plus(Canvas& c, Rect r, Color col, double w)
{
    Stroke(c, Line({r.midX(), r.y()}, {r.midX(), r.maxY()}), col, w);
    Stroke(c, Line({r.x(), r.midY()}, {r.maxX(), r.midY()}), col, w);
}

// The same horizontal stroke as in Plus, so a plus and a minus drawn in equal boxes match in
// length and height, as on increaseButton and reduceButton.
void Minus(Canvas& c, Rect r, Color col, double w) { Stroke(c, Line({r.x(), r.midY()}, {r.maxX(), r.midY()}), col, w); }

// A person's head and shoulders in the box.
void Person(Canvas& c, Rect r, Color col)
{
    const double w = r.width(), h = r.height();
    // The head takes the middle 40% of the width and ends at 0.42 of the height.
    c.fillPath(BezierPath::ovalIn({r.x() + w * 0.3, r.y(), w * 0.4, h * 0.42}), col);
    BezierPath body;
    body.moveTo({r.x() + w * 0.05, r.maxY()});
    // curveTo takes the end point first, then the two control points. With both controls at 0.4 of
    // the height, the curve's top is at 0.25 * 1 + 0.75 * 0.4 = 0.55, which leaves a gap of 0.13
    // under the head.
    body.curveTo({r.maxX() - w * 0.05, r.maxY()}, {r.x() + w * 0.1, r.y() + h * 0.4}, {r.maxX() - w * 0.1, r.y() + h * 0.4});
    body.close();
    c.fillPath(body, col);
}

// Builds the cup from the parts of a box: the bowl, two ring handles, a stem and a foot. Apart
// from the foot's corner radius, everything scales with r, so it serves both the small header
// button and the large awardsFamily picture.
void Trophy(Canvas& c, Rect r, Color col)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    BezierPath cup;
    cup.moveTo({x + w * 0.2, y});
    cup.lineTo({x + w * 0.8, y});
    // The right side falls steeply from the rim and flattens out at the bottom middle. The next
    // curve mirrors it (0.8 against 0.2, 0.68 against 0.32), so a change to one side needs the
    // same change on the other.
    cup.curveTo({x + w * 0.5, y + h * 0.62}, {x + w * 0.8, y + h * 0.45}, {x + w * 0.68, y + h * 0.62});
    cup.curveTo({x + w * 0.2, y}, {x + w * 0.32, y + h * 0.62}, {x + w * 0.2, y + h * 0.45});
    cup.close();
    c.fillPath(cup, col);
    // The handles are whole ovals whose inner third runs behind the bowl's edge: this one spans 0
    // to 0.3 of the width, and the bowl starts at 0.2. Their outer edge passes the box by half the
    // stroke, 0.035 of the width.
    Stroke(c, BezierPath::ovalIn({x, y + h * 0.06, w * 0.3, h * 0.3}), col, w * 0.07);
    Stroke(c, BezierPath::ovalIn({x + w * 0.7, y + h * 0.06, w * 0.3, h * 0.3}), col, w * 0.07);
    // The stem runs from 0.6 to 0.82 of the height, so it overlaps the bowl, which ends at 0.62,
    // and the foot, which starts at 0.8. Without the overlaps a thin seam could show.
    c.fillRect({x + w * 0.44, y + h * 0.6, w * 0.12, h * 0.22}, col);
    c.fillPath(BezierPath::roundedRect({x + w * 0.25, y + h * 0.8, w * 0.5, h * 0.2}, 2), col);
}

void Bell(Canvas& c, Rect r, Color col)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    BezierPath bell;
    bell.moveTo({x + w * 0.5, y + h * 0.05});
    // From the crown down the right side to 0.72 of the height. The lines after it flare out to
    // the rim at 0.8 and come back in on the left, where the mirrored curve returns to the crown.
    bell.curveTo({x + w * 0.85, y + h * 0.72}, {x + w * 0.85, y + h * 0.1}, {x + w * 0.8, y + h * 0.5});
    bell.lineTo({x + w, y + h * 0.8});
    bell.lineTo({x, y + h * 0.8});
    bell.lineTo({x + w * 0.15, y + h * 0.72});
    bell.curveTo({x + w * 0.5, y + h * 0.05}, {x + w * 0.2, y + h * 0.5}, {x + w * 0.15, y + h * 0.1});
    bell.close();
    c.fillPath(bell, col);
    // The clapper's top touches the rim's line at 0.8, and its bottom ends exactly at the bottom
    // of the box.
    c.fillPath(BezierPath::ovalIn({x + w * 0.38, y + h * 0.8, w * 0.24, h * 0.2}), col);
}

void Sliders(Canvas& c, Rect r, Color col)
{
    for (int i = 0; i < 3; ++i) {
        // The three rows lie at 0.15, 0.5 and 0.85 of the height, evenly spaced about the middle.
        const double yy = r.y() + r.height() * (0.15 + 0.35 * i);
        Stroke(c, Line({r.x(), yy}, {r.maxX(), yy}), col, 2);
        // The middle knob sits to the right and the outer two to the left, so the rows read as
        // separate settings.
        const double kx = r.x() + r.width() * (i == 1 ? 0.7 : 0.3);
        // Knob and line sizes are in points and don't scale with r. In an 18-point box the last
        // knob is centred at 15.3 and reaches 18.8, slightly below the box.
        c.fillPath(BezierPath::ovalIn({kx - 3.5, yy - 3.5, 7, 7}), col);
    }
}

// A shaft across the middle of r with a head as tall as r, so the proportions of r set the head's
// angle: a flatter box gives a sharper arrow.
void ArrowLeft(Canvas& c, Rect r, Color col, double w)
{
    Stroke(c, Line({r.x(), r.midY()}, {r.maxX(), r.midY()}), col, w);
    // The head is an open path, two strokes meeting at the tip. Closing it would add a bar across
    // the shaft.
    BezierPath head;
    head.moveTo({r.x() + r.width() * 0.45, r.y()});
    head.lineTo({r.x(), r.midY()});
    head.lineTo({r.x() + r.width() * 0.45, r.maxY()});
    Stroke(c, head, col, w);
}

// The mirror of ArrowLeft: the tip is at maxX and the head is measured back from there. The two
// are used together on exchange_btn, so keep their proportions equal.
void ArrowRight(Canvas& c, Rect r, Color col, double w)
{
    Stroke(c, Line({r.x(), r.midY()}, {r.maxX(), r.midY()}), col, w);
    BezierPath head;
    head.moveTo({r.maxX() - r.width() * 0.45, r.y()});
    head.lineTo({r.maxX(), r.midY()});
    head.lineTo({r.maxX() - r.width() * 0.45, r.maxY()});
    Stroke(c, head, col, w);
}

void Door(Canvas& c, Rect r, Color col)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // The frame is left open on its right side between 0.2 and 0.8 of the height. The arrow's box,
    // 0.32 to 0.68, passes through this gap, so the arrow doesn't cross the frame.
    BezierPath frame;
    frame.moveTo({x + w * 0.55, y + h * 0.2});
    frame.lineTo({x + w * 0.55, y});
    frame.lineTo({x, y});
    frame.lineTo({x, y + h});
    frame.lineTo({x + w * 0.55, y + h});
    frame.lineTo({x + w * 0.55, y + h * 0.8});
    Stroke(c, frame, col, 2);
    ArrowRight(c, {x + w * 0.3, y + h * 0.32, w * 0.7, h * 0.36}, col, 2);
}

// Takes the size of the whole image, not a box within it: the coin fills the picture from (0, 0).
// Anything drawn on the face, such as a star, must come after this call, or the disc covers it.
void Coin(Canvas& c, Size s, Color face, Color rim, const std::string& letter)
{
    // Half a point of inset is just enough for the rim of width 1, whose outer half then ends on
    // the image's border.
    const BezierPath disc = BezierPath::ovalIn({0.5, 0.5, s.width - 1, s.height - 1});
    c.fillRadialGradient(disc, {s.width * 0.4, s.height * 0.35}, s.width * 0.7, {face, rim}, {0, 1});
    c.strokePath(disc, rim, 1);
    // The letter scales with the coin, 0.55 * 16 = 8.8 points on the small ones, and its box is
    // moved down by half a point.
    Text(c, {0, 0.5, s.width, s.height}, letter, s.height * 0.55, Color::white(1, 0.95));
}

// ---- 2. family header ----

void FamilyHeaderPictures(std::vector<Picture>& out)
{
    const Color dark = kPanel;
    out.push_back(HeaderButton("control_btn", dark, [](Canvas& c, Rect r) { Sliders(c, r, kWhite); }));
    // The same picture is written under both names. The name goes into the file name unchanged, so
    // the space in the first one is part of it.
    for (const char* name : {"awards_btn 1", "awards_btn"})
        out.push_back(HeaderButton(name, dark, [](Canvas& c, Rect r) { Trophy(c, r, kGold); }));
    out.push_back(HeaderButton("exitFromFraction", Color::rgb(150, 22, 22), [](Canvas& c, Rect r) { Door(c, r, kWhite); }));
    out.push_back(HeaderButton("back_btn", dark, [](Canvas& c, Rect r) {
        // The arrow's head is as tall as its box, so the box is made lower than the glyph's: 18 by
        // 18 becomes 16 by 12.
        ArrowLeft(c, {r.x() + 1, r.y() + 3, r.width() - 2, r.height() - 6}, kWhite, 2.4);
    }));
    out.push_back(HeaderButton("notifications_btn", dark, [](Canvas& c, Rect r) { Bell(c, r, kWhite); }));
    out.push_back(HeaderButton("notifications_btn_active", Color::rgb(120, 30, 30), [](Canvas& c, Rect r) {
        // The glow goes down before the bell so that it lies behind it. Its square is 30 points
        // wide, with corners about 21 from the centre, while the glow fades to nothing at 18, so
        // no square corners show on the button.
        c.fillRadialGradient(BezierPath::rect({r.x() - 6, r.y() - 6, r.width() + 12, r.height() + 12}),
                             {r.midX(), r.midY()}, r.width(), {kRed.withAlpha(0.7), kRed.withAlpha(0)}, {0, 1});
        Bell(c, r, kWhite);
    }));
    // Two names for one picture, like the awards button above.
    for (const char* name : {"plusFam", "addMoney"})
        out.push_back(Round(name, 22, kRed, [](Canvas& c, Rect r) { Plus(c, r, kWhite, 2.2); }));
    out.push_back({"adsBadge", {18, 18}, [](Canvas& c, Size s) {
                       const BezierPath disc = BezierPath::ovalIn({1, 1, s.width - 2, s.height - 2});
                       c.fillPath(disc, kRed);
                       // The dark ring separates the badge from whatever it lies on. Its outer
                       // edge is at 8 + 0.75 = 8.75 from the centre, within the image's 9.
                       c.strokePath(disc, Color::rgb(31, 32, 36), 1.5);
                   }});
    out.push_back({"venki", {26, 26}, [](Canvas& c, Size s) {
                       // A laurel wreath: leaves along two arcs, a star at the top.
                       for (int side : {-1, 1})
                           for (int i = 0; i < 6; ++i) {
                               // With y growing downwards, an angle of pi / 2 points to the
                               // bottom. The leaves climb from there on both sides, from 0.35 to
                               // 0.35 + 5 * 0.42 = 2.45 radians, about 20 to 140 degrees, which
                               // leaves the top open for the star.
                               const double a = M_PI / 2 + side * (0.35 + i * 0.42);
                               const Point p{s.width / 2 + 10 * std::cos(a), s.height / 2 + 10 * std::sin(a)};
                               // Each leaf moves and turns the canvas. Without save and restore
                               // the next leaf would start from the previous one's position and
                               // angle.
                               c.save();
                               // The origin is moved to the leaf's place first and then turned, so
                               // the leaf, an oval centred on (0, 0), spins about its own middle.
                               // In the other order the offset itself would be turned.
                               c.translate(p.x, p.y);
                               // Each leaf leans 0.9 radians, about 52 degrees, away from the
                               // radius. Multiplying by side makes the two branches mirror each
                               // other.
                               c.rotate(a + side * 0.9);
                               c.fillPath(BezierPath::ovalIn({-4.5, -1.8, 9, 3.6}), kGold);
                               c.restore();
                           }
                       c.fillPath(Star({s.width / 2, 7}, 4.5, 2), kGold);
                   }});
    out.push_back({"tokenFam", {16, 16}, [](Canvas& c, Size s) { Coin(c, s, kGold, Color::rgb(190, 120, 20), "Ж"); }});
    out.push_back({"coinFam", {16, 16}, [](Canvas& c, Size s) {
                       Coin(c, s, Color::rgb(60, 200, 240), Color::rgb(12, 120, 170), "$");
                   }});
}

// ---- 3. family tiles ----

// A tile: a dark gradient of the hue, a soft light at the top right and the pictogram
// large on the right, so that the caption at the bottom left stays readable. share: the
// pictogram's side in the tile's shorter side; right: its margin in the tile's width.
Picture Tile(const std::string& name, Size size, Color hue, std::function<void(Canvas&, Rect)> pictogram,
             double share = 0.62, double right = 0.08)
{
    // Paints in layers: the hue, the light, the pictogram and last a shade over the lower part.
    // The order matters, since the shade must darken whatever lies under the caption, the
    // pictogram included.
    return {name, size, [hue, pictogram, share, right](Canvas& c, Size s) {
                const BezierPath all = BezierPath::rect({0, 0, s.width, s.height});
                // The far end keeps 35% of red and green but 40% of blue, so a hue cools slightly
                // as it darkens. Pick the hue for this range: a dark one ends nearly black.
                c.fillLinearGradient(all, {0, 0}, {s.width * 0.4, s.height},
                                     {hue, Color{hue.r * 0.35, hue.g * 0.35, hue.b * 0.4, 1}}, {0, 1});
                c.fillRadialGradient(all, {s.width * 0.8, s.height * 0.15}, s.width * 0.7,
                                     {Color::white(1, 0.22), Color::white(1, 0)}, {0, 1});
                // The pictogram's box is a square cut from the shorter side, so it keeps its shape
                // in any tile. For 340 by 160 with a share of 0.5 the side is 80, and the box
                // starts at x = 340 - 80 - 27.2 = 232.8 and y = 19.2.
                const double side = std::min(s.width, s.height) * share;
                pictogram(c, {s.width - side - s.width * right, s.height * 0.12, side, side});
                // The shade starts clear at 0.55 of the height and deepens to the bottom. On a
                // tile 160 high it begins at 88, so a pictogram that ends at 99.2 is dimmed
                // slightly in its last 11 points.
                c.fillLinearGradient(all, {0, s.height * 0.55}, {0, s.height},
                                     {Color::black().withAlpha(0), Color::black().withAlpha(0.55)}, {0, 1});
            }};
}

// The main screen's tiles: a ground that takes any shape (the tile shows it filled, its
// sides or ends cut) and a pictogram on a clear ground that the tile shows whole above its
// captions.
Picture TileGround(const std::string& name, Size size, Color hue)
{
    // The pictogram is a lambda that draws nothing, not an empty std::function: Tile calls it
    // without a check, and calling an empty one throws.
    return Tile(name, size, hue, [](Canvas&, Rect) {});
}

Picture Pictogram(const std::string& name, Size size, std::function<void(Canvas&, Rect)> draw)
{
    // The margin of 4 leaves room for strokes that reach past their box. A picture of 110 by 110
    // gives the drawing 102 by 102.
    return {name, size, [draw](Canvas& c, Size s) { draw(c, {4, 4, s.width - 8, s.height - 8}); }};
}

void CarSide(Canvas& c, Rect r, Color col)
{
    // The car is laid out in its own frame, which starts at 0.2 of the box and is 0.55 of it high.
    // The roof at 0.1 of that frame is then at 0.2 + 0.055 = 0.255 of the box, and the wheels'
    // bottom at 0.98 is at 0.739. familyCarsPictogram repeats these two numbers, so change them
    // together.
    const double x = r.x(), y = r.y() + r.height() * 0.2, w = r.width(), h = r.height() * 0.55;
    c.fillPath(Poly({{x, y + h * 0.75}, {x, y + h * 0.48}, {x + w * 0.18, y + h * 0.42}, {x + w * 0.32, y + h * 0.1},
                     {x + w * 0.7, y + h * 0.1}, {x + w * 0.86, y + h * 0.42}, {x + w, y + h * 0.5}, {x + w, y + h * 0.75}}),
               col);
    // The wheels are sized by the height alone, so they stay round however wide the box is. They
    // keep their dark colour whatever col is and are painted over the lower edge of the body.
    for (double cx : {0.24, 0.76})
        c.fillPath(BezierPath::ovalIn({x + w * cx - h * 0.2, y + h * 0.58, h * 0.4, h * 0.4}), Color::rgb(20, 22, 30));
    c.fillPath(Poly({{x + w * 0.36, y + h * 0.18}, {x + w * 0.48, y + h * 0.18}, {x + w * 0.48, y + h * 0.4},
                     {x + w * 0.26, y + h * 0.4}}),
               Color::white(1, 0.35));
}

void FamilyTilePictures(std::vector<Picture>& out)
{
    // A local, so each pictogram's lambda copies it; by the time the pictures are drawn this
    // function has returned.
    const Color ink = Color::white(1, 0.85);
    out.push_back(TileGround("familyCarsTile", {240, 330}, Color::rgb(40, 90, 200)));
    out.push_back(TileGround("familyStoreTile", {300, 220}, Color::rgb(140, 60, 200)));
    out.push_back(TileGround("familyUpgradeTile", {300, 220}, Color::rgb(30, 160, 90)));
    out.push_back(TileGround("familyRatingTile", {300, 220}, Color::rgb(200, 140, 30)));
    out.push_back(TileGround("familyTasksTile", {300, 220}, Color::rgb(20, 150, 170)));
    // The car's body spans 0.255 to 0.739 of the box CarSide is given, in height.
    out.push_back(Pictogram("familyCarsPictogram", {200, 84}, [ink](Canvas& c, Rect r) {
        // Enlarges the box so that the car alone, not the box, fills r. With r 76 high, h is 76 /
        // 0.484 = 157.
        const double h = r.height() / (0.739 - 0.255);
        // Moves the enlarged box up by its empty top part: 4 - 0.255 * 157 is about -36, so the
        // roof lands at 4 and the wheels end at 80, the bottom of r.
        CarSide(c, {r.x(), r.y() - 0.255 * h, r.width(), h}, ink);
    }));
    out.push_back(Pictogram("familyStorePictogram", {110, 110}, [ink](Canvas& c, Rect r) {
        const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
        c.fillPath(BezierPath::roundedRect({x + w * 0.1, y + h * 0.3, w * 0.8, h * 0.65}, 6), ink);
        // The handle is a full oval whose lower part falls on the bag, which starts at 0.3 of the
        // height, so just the arch above it stands out.
        Stroke(c, BezierPath::ovalIn({x + w * 0.3, y + h * 0.05, w * 0.4, h * 0.5}), ink, w * 0.07);
    }));
    out.push_back(Pictogram("familyUpgradePictogram", {110, 110}, [ink](Canvas& c, Rect r) {
        for (int i = 0; i < 2; ++i) {
            // The two chevrons start at 0.1 and 0.45 of the height and are 0.5 high each, so the
            // lower one ends at 0.95.
            const double y = r.y() + r.height() * (0.1 + 0.35 * i);
            c.fillPath(Poly({{r.x(), y + r.height() * 0.35}, {r.midX(), y}, {r.maxX(), y + r.height() * 0.35},
                             {r.maxX(), y + r.height() * 0.5}, {r.midX(), y + r.height() * 0.15},
                             {r.x(), y + r.height() * 0.5}}),
                       ink);
        }
    }));
    out.push_back(Pictogram("familyRatingPictogram", {110, 110}, [ink](Canvas& c, Rect r) {
        const double w = r.width() / 3, b = r.maxY();
        // Heights and places go by position from left to right: second, first, third. The two
        // arrays must be kept in the same order, or a step gets the wrong number.
        const double heights[3] = {0.55, 0.8, 0.4};
        const char* places[3] = {"2", "1", "3"};
        for (int i = 0; i < 3; ++i) {
            // The steps share the baseline b and grow upwards from it: the middle one is 0.8 * 102
            // = 81.6 high. Taking 2 from the width leaves the gap between neighbours.
            const Rect step{r.x() + i * w, b - r.height() * heights[i], w - 2, r.height() * heights[i]};
            c.fillPath(BezierPath::roundedRect(step, 3), ink);
            Text(c, {step.x(), step.y() + 2, step.width(), 24}, places[i], 18, Color::rgb(120, 80, 10));
        }
    }));
    out.push_back(Pictogram("familyTasksPictogram", {110, 110}, [ink](Canvas& c, Rect r) {
        const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
        c.fillPath(BezierPath::roundedRect({x + w * 0.12, y, w * 0.76, h}, 6), ink);
        for (int i = 0; i < 3; ++i) {
            // The rows are centred at 0.22, 0.48 and 0.74 of the sheet. The tick dips 0.06 below
            // that line and rises 0.06 above it, and the bar is centred on it.
            const double yy = y + h * (0.22 + 0.26 * i);
            BezierPath tick;
            tick.moveTo({x + w * 0.24, yy});
            tick.lineTo({x + w * 0.3, yy + h * 0.06});
            tick.lineTo({x + w * 0.4, yy - h * 0.06});
            Stroke(c, tick, Color::rgb(20, 110, 130), 3);
            c.fillRect({x + w * 0.48, yy - 2, w * 0.3, 4}, Color::rgb(20, 110, 130));
        }
    }));
}

// ---- 4. family lists ----

void FamilyListPictures(std::vector<Picture>& out)
{
    out.push_back({"searchButton", {28, 28}, [](Canvas& c, Size) {
                       Stroke(c, BezierPath::ovalIn({6, 6, 12, 12}), kWhite, 2.2);
                       // The handle starts 4.5 right of and below the lens's centre at (12, 12),
                       // about 6.4 away. That is within the ring's stroke, which covers 4.9 to
                       // 7.1, so the two join without a gap. These coordinates are fixed for an
                       // image of 28 by 28.
                       Stroke(c, Line({16.5, 16.5}, {22, 22}), kWhite, 2.6);
                   }});
    out.push_back({"filterButton", {28, 28}, [](Canvas& c, Size) {
                       c.fillPath(Poly({{6, 7}, {22, 7}, {16, 15}, {16, 21}, {12, 23}, {12, 15}}), kWhite);
                   }});
    out.push_back(Round("increaseButton", 24, Color::rgb(40, 160, 80), [](Canvas& c, Rect r) { Plus(c, r, kWhite, 2); }));
    out.push_back(Round("reduceButton", 24, Color::rgb(190, 40, 30), [](Canvas& c, Rect r) { Minus(c, r, kWhite, 2); }));
    out.push_back({"kickFamily", {30, 30}, [](Canvas& c, Size s) {
                       c.fillPath(BezierPath::roundedRect({1, 1, s.width - 2, s.height - 2}, 7), Color::rgb(170, 20, 20));
                       Person(c, {6, 7, 14, 17}, kWhite);
                       // The cross starts at x = 18 while the figure's box ends at 20, so it is
                       // drawn after the figure, over the edge of the shoulder.
                       Stroke(c, Line({18, 16}, {24, 22}), kWhite, 2.2);
                       Stroke(c, Line({24, 16}, {18, 22}), kWhite, 2.2);
                   }});
    out.push_back(Round("goToFam", 34, Color::white(1, 0.25), [](Canvas& c, Rect r) {
        ArrowRight(c, {r.x() + 1, r.y() + 2, r.width() - 2, r.height() - 4}, kWhite, 2.4);
    }));
}

// ---- 5. faction ----

// A shield in the colour with the glyph on it.
Picture Emblem(const std::string& name, Color colour, std::function<void(Canvas&, Rect)> glyph)
{
    return {name, {28, 28}, [colour, glyph](Canvas& c, Size s) {
                BezierPath shield;
                // Runs clockwise from the top point to the right shoulder, down to the tip and
                // back up the left. The two curves mirror each other about the middle, with 0.7
                // against 0.3 for the lower controls.
                shield.moveTo({s.width / 2, 1});
                shield.lineTo({s.width - 3, 5});
                shield.curveTo({s.width / 2, s.height - 1}, {s.width - 3, s.height * 0.6}, {s.width * 0.7, s.height * 0.85});
                shield.curveTo({3, 5}, {s.width * 0.3, s.height * 0.85}, {3, s.height * 0.6});
                shield.close();
                c.fillLinearGradient(shield, {0, 0}, {0, s.height}, {colour, Color{colour.r * 0.6, colour.g * 0.6, colour.b * 0.6, 1}},
                                     {0, 1});
                c.strokePath(shield, Color::white(1, 0.5), 1);
                // The glyph's box is 12 by 12 at (8, 7), one point above the middle, because the
                // shield narrows towards its tip.
                glyph(c, {8, 7, s.width - 16, s.height - 16});
            }};
}

Picture TasksTile(const std::string& name, Color hue)
{
    // A share of 0.5 replaces the usual 0.62, so the clipboard's box is 80 by 80 on this wide, low
    // tile. The right margin keeps its default.
    return Tile(name, {340, 160}, hue, [](Canvas& c, Rect r) {
        const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
        c.fillPath(BezierPath::roundedRect({x + w * 0.15, y + h * 0.05, w * 0.7, h * 0.95}, 6), Color::white(1, 0.8));
        c.fillPath(BezierPath::roundedRect({x + w * 0.35, y, w * 0.3, h * 0.14}, 3), Color::white(1, 0.95));
        for (int i = 0; i < 3; ++i)
            c.fillRect({x + w * 0.27, y + h * (0.32 + 0.2 * i), w * 0.46, 4}, Color::rgb(60, 60, 80));
    }, 0.5);
}

void FactionPictures(std::vector<Picture>& out)
{
    const Color dark = kPanel;
    out.push_back(HeaderButton("exchange_btn", dark, [](Canvas& c, Rect r) {
        // Each arrow gets 0.4 of the height, 7.2 of 18 points: the upper one covers 1 to 8.2 and
        // the lower one 9.9 to 17.1, so their heads don't touch.
        ArrowRight(c, {r.x(), r.y() + 1, r.width(), r.height() * 0.4}, kWhite, 2);
        ArrowLeft(c, {r.x(), r.y() + r.height() * 0.55, r.width(), r.height() * 0.4}, kWhite, 2);
    }));
    out.push_back(HeaderButton("documents_btn", dark, [dark](Canvas& c, Rect r) {
        // The top right corner is cut off by 5 points each way, like a folded page. The text lines
        // are then drawn in the button's own panel colour, so they look cut out of the sheet.
        c.fillPath(Poly({{r.x() + 2, r.y()}, {r.maxX() - 6, r.y()}, {r.maxX() - 1, r.y() + 5}, {r.maxX() - 1, r.maxY()},
                         {r.x() + 2, r.maxY()}}),
                   kWhite);
        for (int i = 0; i < 3; ++i)
            c.fillRect({r.x() + 5, r.y() + 6 + i * 4.5, r.width() - 10, 2}, dark);
    }));
    out.push_back({"fractionToken", {16, 16}, [](Canvas& c, Size s) {
                       Coin(c, s, kOrange, Color::rgb(170, 90, 10), "");
                       c.fillPath(Star({s.width / 2, s.height / 2 + 0.5}, 5, 2.2), Color::white(1, 0.95));
                   }});
    // Each colour is used for a faction's emblem and, fsb excepted, for its task tile too, so
    // changing one here recolours both pictures.
    const Color gov = Color::rgb(60, 110, 210), army = Color::rgb(80, 110, 60), med = Color::rgb(210, 50, 50),
                media = Color::rgb(150, 70, 200), police = Color::rgb(30, 80, 170), fsb = Color::rgb(40, 50, 70),
                fsin = Color::rgb(110, 90, 60), road = Color::rgb(30, 140, 190);
    out.push_back(Emblem("govIcon", gov, [](Canvas& c, Rect r) { c.fillPath(Star({r.midX(), r.midY()}, 6.5, 2.8), kGold); }));
    out.push_back(Emblem("moIcon", army, [](Canvas& c, Rect r) { c.fillPath(Star({r.midX(), r.midY()}, 6.5, 2.8), kRed); }));
    out.push_back(Emblem("hospitalIcon", med, [](Canvas& c, Rect r) { Plus(c, r, kWhite, 3.5); }));
    out.push_back(Emblem("smiIcon", media, [](Canvas& c, Rect r) {
        // The corner radius is half the width of 5, which makes the microphone's head a capsule.
        // The stand starts a little lower, at 0.7 of the height against 0.65, so a small gap shows
        // between them.
        c.fillPath(BezierPath::roundedRect({r.midX() - 2.5, r.y(), 5, r.height() * 0.65}, 2.5), kWhite);
        Stroke(c, Line({r.midX(), r.y() + r.height() * 0.7}, {r.midX(), r.maxY()}), kWhite, 1.5);
    }));
    out.push_back(Emblem("dpsIcon", road, [](Canvas& c, Rect r) {
        // The road's sides are 8 points apart at the bottom and 2 at the top, which gives the
        // perspective.
        Stroke(c, Line({r.x() + 2, r.maxY()}, {r.midX() - 1, r.y()}), kWhite, 1.6);
        Stroke(c, Line({r.maxX() - 2, r.maxY()}, {r.midX() + 1, r.y()}), kWhite, 1.6);
        Stroke(c, Line({r.midX(), r.y() + 4}, {r.midX(), r.maxY() - 1}), kGold, 1.2);
    }));
    out.push_back(Emblem("mvdIcon", police, [](Canvas& c, Rect r) {
        Stroke(c, BezierPath::ovalIn(r), kGold, 1.5);
        c.fillPath(Star({r.midX(), r.midY()}, 4, 1.8), kGold);
    }));
    out.push_back(Emblem("fsbIcon", fsb, [](Canvas& c, Rect r) {
        c.fillPath(Poly({{r.midX(), r.y()}, {r.maxX(), r.midY()}, {r.midX(), r.maxY()}, {r.x(), r.midY()}}), kRed);
    }));
    // Despite its general name this is the emblem in the fsin colour, the pair of the fsinTasks
    // tile. The bars' left edges are at 1, 4.85 and 8.69 in the 12-point box.
    out.push_back(Emblem("iconForName", fsin, [](Canvas& c, Rect r) {
        for (int i = 0; i < 3; ++i)
            c.fillRect({r.x() + 1 + i * (r.width() - 2) / 2.6, r.y(), 2, r.height()}, kWhite);
    }));
    out.push_back(TasksTile("governmentTasks", gov));
    out.push_back(TasksTile("MOtasks", army));
    out.push_back(TasksTile("hospitalTasks", med));
    out.push_back(TasksTile("smiTasks", media));
    out.push_back(TasksTile("dpsTasks", road));
    out.push_back(TasksTile("mvdTasks", police));
    // This tile has a lighter colour than its emblem. Tile darkens the hue to about a third, which
    // would take the emblem's 40, 50, 70 down to 14, 17.5, 28; this one ends at 24.5, 28, 44.
    out.push_back(TasksTile("fsbTasks", Color::rgb(70, 80, 110)));
    out.push_back(TasksTile("fsinTasks", fsin));
    out.push_back({"openCase", {120, 90}, [](Canvas& c, Size s) {
                       const Rect box{14, 30, s.width - 28, s.height - 36};
                       c.fillLinearGradient(BezierPath::roundedRect(box, 6), {0, box.y()}, {0, box.maxY()},
                                            {kOrange, Color::rgb(190, 90, 10)}, {0, 1});
                       // The lid spans 18 to 36 and the box starts at 30, so the lid is drawn
                       // second and covers the box's upper edge. It is also 4 points wider on each
                       // side.
                       c.fillLinearGradient(BezierPath::roundedRect({10, 18, s.width - 20, 18}, 5), {0, 18}, {0, 36},
                                            {Color::rgb(255, 200, 90), kOrange}, {0, 1});
                       // The band starts at the lid's top and is s.height - 24 = 66 high, so it
                       // ends at 84, exactly at the bottom of the box.
                       c.fillRect({s.width / 2 - 7, 18, 14, s.height - 24}, kDeepRed);
                       c.fillPath(Star({s.width / 2, 12}, 8, 3.4), kGold);
                   }});
    out.push_back(Round("takeRank", 24, Color::rgb(40, 170, 90), [](Canvas& c, Rect r) {
        BezierPath tick;
        tick.moveTo({r.x(), r.midY()});
        tick.lineTo({r.x() + r.width() * 0.4, r.maxY()});
        tick.lineTo({r.maxX(), r.y()});
        Stroke(c, tick, kWhite, 2.2);
    }));
}

// ---- 6. rank insignia ----

// A shoulder board in the set's colour: stripes for the first ranks, then small and then
// large stars, with the set's sign at the top.
Picture RankBoard(const std::string& word, int rank, Color board, Color mark, std::function<void(Canvas&, Rect)> sign)
{
    // The name joins the rank and the set's word, as in rank3FSB. The capture by copy keeps rank,
    // the colours and the sign for when the picture is drawn.
    return {"rank" + std::to_string(rank) + word, {80, 80}, [=](Canvas& c, Size s) {
                // The board is centred: 0.28 + 0.44 + 0.28 of the width, so on 80 points it runs
                // from 22.4 to 57.6, and from 2 to 78 in height.
                const Rect b{s.width * 0.28, 2, s.width * 0.44, s.height - 4};
                BezierPath shape;
                shape.moveTo({b.x(), b.maxY()});
                shape.lineTo({b.x(), b.y() + 10});
                shape.lineTo({b.midX(), b.y()});
                shape.lineTo({b.maxX(), b.y() + 10});
                shape.lineTo({b.maxX(), b.maxY()});
                shape.close();
                // The gradient runs across the board, with the edges at 70% of the colour and the
                // full colour in the middle, so the board looks slightly rounded.
                c.fillLinearGradient(shape, {b.x(), 0}, {b.maxX(), 0},
                                     {Color{board.r * 0.7, board.g * 0.7, board.b * 0.7, 1}, board,
                                      Color{board.r * 0.7, board.g * 0.7, board.b * 0.7, 1}},
                                     {0, 0.5, 1});
                c.strokePath(shape, mark.withAlpha(0.8), 1.5);
                // The sign takes 14 to 26 in height. The marks are stacked upwards from the bottom
                // and must stay below 26.
                sign(c, {b.midX() - 6, b.y() + 12, 12, 12});
                if (rank <= 4) {
                    for (int i = 0; i < rank; ++i) {
                        // The chevrons climb by 9 from the bottom: for rank 4 their ends are at
                        // 68, 59, 50 and 41, and the points rise 5 higher.
                        const double y = b.maxY() - 10 - i * 9;
                        BezierPath chevron;
                        chevron.moveTo({b.x() + 5, y});
                        chevron.lineTo({b.midX(), y - 5});
                        chevron.lineTo({b.maxX() - 5, y});
                        Stroke(c, chevron, mark, 3);
                    }
                } else if (rank <= 7) {
                    // Ranks 5 to 7 have one to three small stars, 13 apart. For rank 7 the centres
                    // are at 68, 55 and 42.
                    for (int i = 0; i < rank - 4; ++i)
                        c.fillPath(Star({b.midX(), b.maxY() - 10 - i * 13}, 5.5, 2.3), mark);
                } else {
                    // Ranks 8 to 10 have one to three large stars, 15 apart. Rank 10 puts the
                    // third at 36, and its top at 28.5 just clears the sign, which ends at 26. A
                    // fourth star would be centred at 21, on top of the sign, so a rank 11 needs
                    // another layout.
                    for (int i = 0; i < rank - 7; ++i)
                        c.fillPath(Star({b.midX(), b.maxY() - 12 - i * 15}, 7.5, 3.2), mark);
                }
            }};
}

// The documents' pass mark and failed test, the tasks' points and penalty, the promotion's
// rewards and the rank-10 mark of the staff list.
void FactionScreenPictures(std::vector<Picture>& out)
{
    const Color green = Color::rgb(60, 190, 100);
    out.push_back(Round("documentChecked", 18, green, [](Canvas& c, Rect r) {
        BezierPath tick;
        tick.moveTo({r.x(), r.midY()});
        tick.lineTo({r.x() + r.width() * 0.4, r.maxY()});
        tick.lineTo({r.maxX(), r.y()});
        Stroke(c, tick, kWhite, 1.8);
    }));
    out.push_back({"documentFailed", {90, 90}, [](Canvas& c, Size) {
                       c.fillPath(Poly({{20, 8}, {58, 8}, {72, 22}, {72, 84}, {20, 84}}), Color::rgb(220, 224, 235));
                       // The 9.0 makes the sum a double. An int computed from i would be a
                       // narrowing conversion inside the braces of a rectangle held in doubles,
                       // which C++ doesn't allow.
                       for (int i = 0; i < 5; ++i)
                           c.fillRect({28, 28 + i * 9.0, 36, 3}, Color::rgb(150, 158, 180));
                       // The badge lies over the sheet's lower right corner and covers the ends of
                       // the last lines, so it comes after them. The cross is centred on the same
                       // point, (66, 72).
                       c.fillPath(BezierPath::ovalIn({50, 56, 32, 32}), kRed);
                       Stroke(c, Line({59, 65}, {73, 79}), kWhite, 3.5);
                       Stroke(c, Line({73, 65}, {59, 79}), kWhite, 3.5);
                   }});
    out.push_back(Round("scoreIcon", 18, Color::rgb(40, 150, 80), [](Canvas& c, Rect r) {
        // The star's radius of 0.6 * 9 = 5.4 reaches past the half box of 4.5 but stays well
        // inside the disc's radius of 8.
        c.fillPath(Star({r.midX(), r.midY()}, r.width() * 0.6, r.width() * 0.26), kWhite);
    }));
    out.push_back(Round("tokenRed", 18, kRed, [](Canvas& c, Rect r) { Minus(c, r, kWhite, 2); }));
    out.push_back({"starForFraction", {40, 40}, [](Canvas& c, Size s) {
                       Coin(c, s, kOrange, Color::rgb(170, 90, 10), "");
                       c.fillPath(Star({s.width / 2, s.height / 2 + 1}, 12, 5), Color::white(1, 0.95));
                   }});
    out.push_back({"chestIcon", {40, 40}, [](Canvas& c, Size) {
                       c.fillPath(BezierPath::roundedRect({4, 16, 32, 20}, 3), Color::rgb(150, 90, 40));
                       c.fillPath(BezierPath::roundedRect({4, 6, 32, 12}, 5), Color::rgb(185, 115, 50));
                       // The lid ends at 18 and the chest starts at 16. This strip, from 17 to 19,
                       // covers the line where the lid ends, and the lock is then drawn across it.
                       c.fillRect({4, 17, 32, 2}, kGold);
                       c.fillRect({17, 14, 6, 8}, kGold);
                   }});
    out.push_back({"newLevelIcon", {24, 24}, [](Canvas& c, Size s) {
                       c.fillPath(Star({s.width / 2, s.height / 2 + 1}, 11, 4.6), kGold);
                   }});
}

void RankPictures(std::vector<Picture>& out)
{
    // What differs between the sets. The word ends the file name, board is the cloth, mark colours
    // the chevrons, stars and outline, and sign draws in its own colours. The layout by rank is
    // the same for all of them and stays in RankBoard.
    struct Set {
        const char* word;
        Color board, mark;
        std::function<void(Canvas&, Rect)> sign;
    };
    // The mark has to stand out against its board: the one light board, MED, has red marks where
    // the dark ones have gold, white or silver grey.
    const Set sets[] = {
        {"GOVERNMENT", Color::rgb(40, 70, 150), kGold, [](Canvas& c, Rect r) { c.fillPath(Star({r.midX(), r.midY()}, 6, 2.5), kGold); }},
        {"FSB", Color::rgb(70, 95, 50), kGold, [](Canvas& c, Rect r) { c.fillPath(Star({r.midX(), r.midY()}, 6, 2.5), kRed); }},
        {"MED", Color::rgb(235, 235, 240), kRed, [](Canvas& c, Rect r) { Plus(c, r, kRed, 3); }},
        {"SMI", Color::rgb(110, 50, 160), Color::white(1, 0.95), [](Canvas& c, Rect r) {
             c.fillPath(BezierPath::roundedRect({r.midX() - 2.5, r.y(), 5, r.height() * 0.7}, 2.5), Color::white(1, 0.95));
         }},
        {"MVD", Color::rgb(25, 55, 120), Color::rgb(220, 220, 230), [](Canvas& c, Rect r) {
             Stroke(c, BezierPath::ovalIn(r), kGold, 1.4);
         }},
    };
    // Five sets of ten ranks make 50 pictures. RankBoard takes the colours and the sign by value,
    // so the pictures don't depend on sets, which is gone when this function returns.
    for (const Set& set : sets)
        for (int k = 1; k <= 10; ++k)
            out.push_back(RankBoard(set.word, k, set.board, set.mark, set.sign));
}

// ---- 7. family rating ----

// A medal: a disc of the metal with a ribbon notch, the place number drawn over it by the list.
Picture Medal(const std::string& name, Color metal, Color rim)
{
    return {name, {34, 34}, [metal, rim](Canvas& c, Size s) {
                // The ribbon is drawn first and narrows to 0.35 * 34 = 11.9, while the disc starts
                // at 6, so the disc hides the ribbon's lower end and the medal seems to hang from
                // it.
                c.fillPath(Poly({{s.width * 0.3, 0}, {s.width * 0.45, s.height * 0.35}, {s.width * 0.55, s.height * 0.35},
                                 {s.width * 0.7, 0}}),
                           kRed);
                const BezierPath disc = BezierPath::ovalIn({4, 6, s.width - 8, s.height - 8});
                c.fillRadialGradient(disc, {s.width * 0.4, s.height * 0.45}, s.width * 0.6, {metal, rim}, {0, 1});
                c.strokePath(disc, rim, 1.2);
            }};
}

// The own family's place plate: a pill of the metal with two stars at its ends.
Picture Plate(const std::string& name, Color metal, Color rim, bool stars)
{
    return {name, {84, 50}, [metal, rim, stars](Canvas& c, Size s) {
                // The radius is half of the pill's height, 40 / 2 = 20, which makes the ends full
                // half circles.
                const BezierPath pill = BezierPath::roundedRect({2, 5, s.width - 4, s.height - 10}, (s.height - 10) / 2);
                c.fillLinearGradient(pill, {0, 5}, {0, s.height - 5}, {metal, rim}, {0, 1});
                c.strokePath(pill, Color::white(1, 0.3), 1);
                // The stars are at 0.17 and 0.83 of the width, about 14 and 70 of 84 points, which
                // leaves the middle free.
                if (stars)
                    for (double x : {s.width * 0.17, s.width * 0.83})
                        c.fillPath(Star({x, s.height / 2}, 6, 2.6), Color::white(1, 0.85));
            }};
}

void RatingPictures(std::vector<Picture>& out)
{
    // Each metal and its rim are shared by a medal and a plate, so the two pictures for one place
    // match.
    const Color gold = Color::rgb(255, 196, 60), goldRim = Color::rgb(190, 120, 20);
    const Color silver = Color::rgb(215, 220, 230), silverRim = Color::rgb(130, 138, 155);
    const Color bronze = Color::rgb(215, 130, 70), bronzeRim = Color::rgb(140, 70, 30);
    out.push_back(Medal("firstFam", gold, goldRim));
    out.push_back(Medal("secondFam", silver, silverRim));
    out.push_back(Medal("thirdFam", bronze, bronzeRim));
    out.push_back(Plate("pic_numberFam", gold, goldRim, true));
    out.push_back(Plate("secondState", silver, silverRim, true));
    out.push_back(Plate("thirdState", bronze, bronzeRim, true));
    // The plate without a metal: a dull colour and no stars, unlike the three above.
    out.push_back(Plate("anotherStatepng", Color::rgb(70, 74, 98), Color::rgb(50, 53, 72), false));
    // The families' kinds: a syndicate's crown, and a band's star.
    out.push_back(Round("sind", 28, Color::rgb(150, 60, 200), [](Canvas& c, Rect r) {
        // The crown's middle point reaches the top of the box and the outer two stop at 0.2 of the
        // height, with the notches between them at half height.
        c.fillPath(Poly({{r.x(), r.maxY()}, {r.x(), r.y() + r.height() * 0.2}, {r.x() + r.width() * 0.3, r.midY()},
                         {r.midX(), r.y()}, {r.x() + r.width() * 0.7, r.midY()}, {r.maxX(), r.y() + r.height() * 0.2},
                         {r.maxX(), r.maxY()}}),
                   kWhite);
    }));
    out.push_back(Round("zk", 28, Color::rgb(40, 120, 200), [](Canvas& c, Rect r) {
        c.fillPath(Star({r.midX(), r.midY()}, r.width() * 0.6, r.width() * 0.25), kWhite);
    }));
    out.push_back({"awardsFamily", {120, 120}, [](Canvas& c, Size s) {
                       const BezierPath box = BezierPath::roundedRect({2, 2, s.width - 4, s.height - 4}, 18);
                       c.fillLinearGradient(box, {0, 0}, {0, s.height}, {Color::rgb(255, 170, 40), Color::rgb(172, 0, 0)},
                                            {0, 1});
                       c.fillRadialGradient(box, {s.width * 0.5, s.height * 0.35}, s.width * 0.6,
                                            {Color::white(1, 0.35), Color::white(1, 0)}, {0, 1});
                       c.strokePath(box, Color::white(1, 0.4), 1.5);
                       // The trophy's box is 67.2 points square and centred across, from 26.4 to
                       // 93.6. It ends at 91.2 in height, so there is more room below it than
                       // above.
                       Trophy(c, {s.width * 0.22, s.height * 0.2, s.width * 0.56, s.height * 0.56}, kWhite);
                   }});
}

}  // namespace

// ---- 8. main ----

int main(int argc, char** argv)
{
    // Run is handed the arguments and a function that fills the list, and its result becomes the
    // exit code. Names become file names in a single folder, so a new picture needs a name that no
    // other function here uses.
    return artkit::Run(argc, argv, [](std::vector<Picture>& pictures) {
        FamilyHeaderPictures(pictures);
        FamilyTilePictures(pictures);
        FamilyListPictures(pictures);
        FactionPictures(pictures);
        FactionScreenPictures(pictures);
        RankPictures(pictures);
        RatingPictures(pictures);
    });
}
