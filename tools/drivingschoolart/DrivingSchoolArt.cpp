// Draws the driving school's images (buttons, the result's suns, the theory questions' road
// and water signs and radial-menu buttons) and the computer club's (background, buttons,
// cards, the six games' pictures, medals, cups, ribbon and confetti) and the advert editor's
// (the edit pencil and the back arrow) with the UI kit and writes them as
// "<name>@2x.png" into the folder given, normally app/resources/images. Run after changing
// a picture; the images are committed.
//
//   driving_school_art <output folder>
//
// 1. drawing helpers  2. buttons and suns  3. signs  4. computer club  5. advert editor  6. main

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
using artkit::Draw;
using artkit::Picture;

// Changing kRed recolours the buttons, the radial-menu rims, the club's information box, the
// question-mark sign and some of the confetti. The teamFightView tile spells out the same three
// numbers itself and has to be changed separately.
const Color kRed = Color::rgb(226, 49, 12);
const Color kSignRed = Color::rgb(214, 30, 38);
const Color kSignBlue = Color::rgb(24, 92, 186);
const Color kSun = Color::rgb(255, 198, 52);
const Color kInk = Color::rgb(32, 32, 32);

// Joins the points in the order given and closes the outline back to the first, so callers list
// the corners once, going round the shape. A stroked Poly therefore also gets its last side drawn.
BezierPath Poly(const std::vector<Point>& pts)
{
    BezierPath p;
    for (size_t i = 0; i < pts.size(); ++i)
        i ? p.lineTo(pts[i]) : p.moveTo(pts[i]);
    p.close();
    return p;
}

void Text(Canvas& c, Rect r, const std::string& text, double size, Color colour)
{
    c.drawText(AttributedString(text), Font::named("Montserrat-Bold", size), colour, r, TextAlignment::Center, 2,
               LineBreakMode::Clip, true);
}

// Text centred vertically in the box.
void Centred(Canvas& c, Rect r, const std::string& text, double size, Color colour)
{
    // Only the middle height of r counts here, not its top or bottom: the text box is 1.4 times
    // the font size high and starts 0.62 of the size above the middle. At size 22 in a box 40 high
    // it starts at 20 - 13.64 = 6.36 and is 30.8 high, which may be more than a low r offers.
    Text(c, {r.x(), r.midY() - size * 0.62, r.width(), size * 1.4}, text, size, colour);
}

// ---- 2. buttons and suns ----

Picture RedButton(const std::string& name, Size size, const std::string& caption)
{
    // The caption is captured by value because the drawing runs later, from artkit::Run, when this
    // function's arguments are gone.
    return {name, size, [caption](Canvas& c, Size s) {
                // Inset by 1 point so that the 1-point rim, centred on this outline, stays inside
                // the picture instead of being cut at its edge.
                const BezierPath box = BezierPath::roundedRect({1, 1, s.width - 2, s.height - 2}, 8);
                c.fillLinearGradient(box, {0, 0}, {0, s.height}, {Color::rgb(255, 96, 52), kRed, Color::rgb(172, 0, 0)},
                                     {0, 0.5, 1});
                c.strokePath(box, Color::white(1, 0.35), 1);
                // The caption scales with the button: a height of 48 gives a font size of 15.36, a
                // height of 44 gives 14.08. The width plays no part, so a longer caption needs a
                // wider button.
                Centred(c, {0, 0, s.width, s.height}, caption, s.height * 0.32, Color::white());
            }};
}

Picture Sun(const std::string& name, bool smiling)
{
    return {name, {90, 90}, [smiling](Canvas& c, Size s) {
                const Point o{s.width / 2, s.height / 2};
                // Twelve rays, 30 degrees apart, from radius 30 to 42. The round caps add 2 points
                // at each end, so a ray covers 28 to 44: clear of the disc, whose radius is 26,
                // and inside the picture's half width of 45.
                for (int i = 0; i < 12; ++i) {
                    const double a = i * M_PI / 6;
                    c.strokePath(Line({o.x + 30 * std::cos(a), o.y + 30 * std::sin(a)},
                                      {o.x + 42 * std::cos(a), o.y + 42 * std::sin(a)}),
                                 kSun, 4, LineCap::Round);
                }
                const BezierPath disc = BezierPath::ovalIn({o.x - 26, o.y - 26, 52, 52});
                // The light centre sits up and to the left of the disc's own centre, which makes
                // the flat disc look like a ball.
                c.fillRadialGradient(disc, {o.x - 8, o.y - 10}, 34, {Color::rgb(255, 226, 120), kSun}, {0, 1});
                c.fillPath(BezierPath::ovalIn({o.x - 11, o.y - 9, 6, 7}), kInk);
                c.fillPath(BezierPath::ovalIn({o.x + 5, o.y - 9, 6, 7}), kInk);
                BezierPath mouth;
                // curveTo takes the end point first and the two control points after it. y grows
                // downwards, so a smile has its controls below its ends: ends at 6 and controls at
                // 15 put the middle of the mouth at 12.75. The sad mouth has ends at 13 and
                // controls at 5, which lifts its middle to 7.
                mouth.moveTo({o.x - 11, o.y + (smiling ? 6 : 13)});
                mouth.curveTo({o.x + 11, o.y + (smiling ? 6 : 13)}, {o.x - 5, o.y + (smiling ? 15 : 5)},
                              {o.x + 5, o.y + (smiling ? 15 : 5)});
                c.strokePath(mouth, kInk, 2.5, LineCap::Round);
            }};
}

// The default name serves the driving school's copy; ClubPictures asks for the same drawing again
// as "closeView".
Picture Close(const std::string& name = "closecloseButton")
{
    return {name, {30, 30}, [](Canvas& c, Size s) {
                c.fillPath(BezierPath::ovalIn({1, 1, s.width - 2, s.height - 2}), Color::white(1, 0.12));
                // The cross uses fixed points and meets at (15, 15), the middle of the 30-point
                // picture; the disc follows the size. A change of size needs new numbers here.
                c.strokePath(Line({10, 10}, {20, 20}), Color::white(), 2.2, LineCap::Round);
                c.strokePath(Line({20, 10}, {10, 20}), Color::white(), 2.2, LineCap::Round);
            }};
}

// A radial-menu button: a dark disc with a caption.
Picture MenuButton(const std::string& name, const std::string& caption)
{
    return {name, {120, 120}, [caption](Canvas& c, Size s) {
                const BezierPath disc = BezierPath::ovalIn({6, 6, s.width - 12, s.height - 12});
                // The light centre is at (48, 42) with a radius of 84. The disc's farthest point
                // is about 76 away, so the rim comes close to the darker colour without quite
                // reaching it.
                c.fillRadialGradient(disc, {s.width * 0.4, s.height * 0.35}, s.width * 0.7,
                                     {Color::rgb(70, 74, 96), Color::rgb(30, 32, 44)}, {0, 1});
                c.strokePath(disc, kRed, 3);
                Centred(c, {10, 0, s.width - 20, s.height}, caption, 18, Color::white());
            }};
}

// ---- 3. signs ----

enum class Shape { Ring, Disc, Square, Diamond, Octagon, Triangle };

// Builds a sign from two nested outlines: the outer one is filled with edge and the inner one with
// field on top, so the rim is whatever the inner one leaves uncovered. The slash and then the
// glyph go over both. An empty glyph draws no text, and equal field and edge colours give a plain
// shape with no visible rim.
Picture Sign(const std::string& name, Shape shape, Color field, Color edge, const std::string& glyph, Color ink,
             bool slash = false)
{
    // Everything is captured by copy, since the drawing is called after Sign has returned.
    return {name, {120, 120}, [=](Canvas& c, Size s) {
                // At 120 points this is a box from 8 to 112 each way, with its centre o at (60,
                // 60) and h = 52. The insets below are fixed points chosen for this size and do
                // not scale.
                const Rect r{8, 8, s.width - 16, s.height - 16};
                const Point o{r.midX(), r.midY()};
                const double h = r.width() / 2;
                BezierPath outer, inner;
                switch (shape) {
                // Ring and Disc share one geometry, with a rim 11 points wide; only the colours
                // passed in make them look different.
                case Shape::Ring:
                case Shape::Disc:
                    outer = BezierPath::ovalIn(r);
                    inner = BezierPath::ovalIn({r.x() + 11, r.y() + 11, r.width() - 22, r.height() - 22});
                    break;
                case Shape::Square:
                    outer = BezierPath::roundedRect(r, 10);
                    inner = BezierPath::roundedRect({r.x() + 6, r.y() + 6, r.width() - 12, r.height() - 12}, 6);
                    break;
                case Shape::Diamond:
                    outer = Poly({{o.x, r.y()}, {r.maxX(), o.y}, {o.x, r.maxY()}, {r.x(), o.y}});
                    // The corners move in by 16 along the axes, but the rim is measured square to
                    // the slanted sides: 16 / sqrt(2), about 11 points, close to the round signs'
                    // rim.
                    inner = Poly({{o.x, r.y() + 16}, {r.maxX() - 16, o.y}, {o.x, r.maxY() - 16}, {r.x() + 16, o.y}});
                    break;
                case Shape::Octagon: {
                    std::vector<Point> a, b;
                    for (int i = 0; i < 8; ++i) {
                        // Starting at 22.5 degrees puts flat sides at the top, bottom, left and
                        // right. Starting at 0 would stand the octagon on a corner.
                        const double t = M_PI / 8 + i * M_PI / 4;
                        a.push_back({o.x + h * std::cos(t), o.y + h * std::sin(t)});
                        // The radius here runs to the corners, so 5 points less gives a rim of
                        // about 4.6 along the sides.
                        b.push_back({o.x + (h - 5) * std::cos(t), o.y + (h - 5) * std::sin(t)});
                    }
                    outer = Poly(a);
                    inner = Poly(b);
                    break;
                }
                case Shape::Triangle:
                    outer = Poly({{r.x(), r.maxY() - 6}, {o.x, r.y() + 2}, {r.maxX(), r.maxY() - 6}});
                    // The top corner is sharp, so it has to move in much further than the base for
                    // an even-looking rim. The apex goes from y = 10 to 30 and the base from 106
                    // to 99, which leaves about 9 points along the slanted sides and 7 along the
                    // base.
                    inner = Poly({{r.x() + 14, r.maxY() - 13}, {o.x, r.y() + 22}, {r.maxX() - 14, r.maxY() - 13}});
                    break;
                }
                // The order matters: the inner fill has to cover the middle of the outer one, or
                // the whole sign would show the edge colour.
                c.fillPath(outer, edge);
                c.fillPath(inner, field);
                // Runs from (30, 90) to (90, 30), always in kSignRed whatever the edge colour. Its
                // ends lie about 42 points from the centre, just past a ring's inner radius of 41,
                // so on round signs it joins the rim.
                if (slash)
                    c.strokePath(Line({r.x() + 22, r.maxY() - 22}, {r.maxX() - 22, r.y() + 22}), kSignRed, 9);
                // size() counts UTF-8 bytes, not letters: a Cyrillic letter takes two and an arrow
                // three. "BUS" and a single arrow (3 bytes) get size 30, "STOP" (4) and "ФОТО" (8)
                // get 22, and "ГОРОД" (10) gets 15. A Cyrillic word of five letters is thus
                // already in the smallest size.
                if (!glyph.empty())
                    Centred(c, {r.x() + 14, r.y() + 4, r.width() - 28, r.height() - 8}, glyph,
                            glyph.size() > 8 ? 15 : glyph.size() > 3 ? 22 : 30, ink);
            }};
}

// Appends to the list and leaves what is already there. The first argument of each entry becomes
// the file name as it stands, spaces and capitals included, so renaming one renames the image it
// writes.
void Signs(std::vector<Picture>& p)
{
    const Color white = Color::white();
    p.push_back(Sign("driving_school_icon_sign_main_road_res", Shape::Diamond, Color::rgb(255, 204, 0), white, "", kInk));
    p.push_back(Sign("driving_school_icon_sign_stop_res", Shape::Octagon, kSignRed, white, "STOP", white));
    // Field and edge are the same red, so the two outlines merge into a solid disc; the white bar
    // is a text character, drawn like any other glyph.
    p.push_back(Sign("driving_school_icon_sign_no_entry_res", Shape::Disc, kSignRed, kSignRed, "▬", white));
    p.push_back(Sign("driving_school_icon_sign_no_drive_res", Shape::Ring, white, kSignRed, "", kInk));
    p.push_back(Sign("constrHeighAS", Shape::Ring, white, kSignRed, "3.5 м", kInk));
    // Broken by hand: a word the kit breaks gets no hyphen.
    p.push_back(Sign("control", Shape::Ring, white, kSignRed, "КОНТРО-\nЛЬ", kInk));
    p.push_back(Sign("7AS", Shape::Ring, white, kSignRed, "40", kInk));
    p.push_back(Sign("50AS", Shape::Ring, white, kSignRed, "50", kInk));
    p.push_back(Sign("9AS", Shape::Disc, white, Color::rgb(90, 90, 90), "", kInk, false));
    p.push_back(Sign("10AS", Shape::Disc, kSignBlue, kSignBlue, "↻", white));
    p.push_back(Sign("11AS", Shape::Square, Color::rgb(0, 128, 80), white, "A", white));
    p.push_back(Sign("12AS", Shape::Square, kSignBlue, white, "BUS", white));
    p.push_back(Sign("13AS", Shape::Square, white, kSignRed, "ЗОНА 40", kInk));
    p.push_back(Sign("14AS", Shape::Square, kSignBlue, white, "P", white));
    p.push_back(Sign("15AS", Shape::Triangle, white, kSignRed, "", kInk));
    p.push_back(Sign("16AS", Shape::Square, white, kInk, "ГОРОД", kInk));
    p.push_back(Sign("17AS", Shape::Square, white, kInk, "ГОРОД", kInk, true));
    p.push_back(Sign("18AS", Shape::Triangle, white, kSignRed, "", kInk));
    // The slash is the same red as the rim, so the two run together over the blue field.
    p.push_back(Sign("19AS", Shape::Disc, kSignBlue, kSignRed, "", white, true));
    p.push_back(Sign("20AS", Shape::Disc, kSignBlue, kSignRed, "", white, true));
    p.push_back(Sign("21AS", Shape::Disc, kSignBlue, kSignBlue, "↑", white));
    p.push_back(Sign("22AS", Shape::Ring, white, kSignRed, "↱", kInk, true));
    p.push_back(Sign("Group", Shape::Square, kSignBlue, white, "ФОТО", white));
    p.push_back(Sign("24AS", Shape::Square, kSignBlue, white, "↰ ↑", white));
    p.push_back(Sign("25AS", Shape::Ring, white, kSignRed, "ГРУЗ", kInk));
    p.push_back(Sign("26AS", Shape::Square, kSignBlue, white, "ГРУЗ ↑", white));
    p.push_back(Sign("27AS", Shape::Square, kSignBlue, white, "BUS", white));
    p.push_back(Sign("no-anchor 1znak1", Shape::Square, white, kSignRed, "ЯКОРЬ", kInk, true));
    p.push_back(Sign("no-anchor 1znak2", Shape::Square, white, kSignRed, "ВОЛНА", kInk, true));
    p.push_back(Sign("no-anchor 1znak3", Shape::Square, white, kSignRed, "ЛОДКА", kInk, true));
    p.push_back(Sign("no-anchor 1znak4", Shape::Square, white, kSignRed, "P", kInk, true));
    p.push_back(Sign("ds_02_questions_symbol", Shape::Disc, Color::rgb(48, 49, 64), kRed, "?", white));
    // From here on the entries are radial-menu buttons, which have their own look and take just a
    // file name and a caption.
    p.push_back(MenuButton("lightAS", "СВЕТ"));
    p.push_back(MenuButton("parkingAS", "P"));
    p.push_back(MenuButton("doorAS", "ДВЕРИ"));
    p.push_back(MenuButton("engeniAS", "ДВИГ."));
    p.push_back(MenuButton("keyAS", "КЛЮЧ"));
    p.push_back(MenuButton("suspensionAS", "ПОДВ."));
}


// ---- 4. computer club ----

const Color kSlate = Color::rgb(77, 88, 119);
// Changing kGold also recolours the awards button's cup, the first-place cup and medal, the lower
// part of the ribbon and some of the confetti.
const Color kNight = Color::rgb(24, 20, 44);
const Color kGold = Color::rgb(255, 196, 64);
const Color kSilver = Color::rgb(206, 212, 224);
const Color kBronze = Color::rgb(205, 127, 50);

// A rounded tile with a vertical gradient and a pictogram drawn in its box.
Picture GameTile(const std::string& name, Color top, Color bottom, std::function<void(Canvas&, Rect)> pictogram)
{
    // Both colours and the pictogram function are copied into the drawing, which outlives this
    // call.
    return {name, {170, 110}, [top, bottom, pictogram](Canvas& c, Size s) {
                const BezierPath box = BezierPath::roundedRect({1, 1, s.width - 2, s.height - 2}, 10);
                c.fillLinearGradient(box, {0, 0}, {0, s.height}, {top, bottom}, {0, 1});
                c.strokePath(box, Color::white(1, 0.25), 1);
                // The pictogram gets the middle of the tile: for 170 by 110 a box 85 by 70.4 that
                // starts at (42.5, 19.8). Nothing here clips it to that box, so a pictogram may
                // reach a little outside.
                pictogram(c, {s.width * 0.25, s.height * 0.18, s.width * 0.5, s.height * 0.64});
            }};
}

// Draws a cup from fractions of r, so one shape serves both the small awards button and the large
// place cups. From the top down: the bowl takes 62% of the height, the stem the next 18% and the
// foot 16%, which leaves 4% free below. Only the foot's corner radius is in fixed points.
void Cup(Canvas& c, Rect r, Color metal)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    BezierPath bowl;
    bowl.moveTo({x + w * 0.2, y});
    bowl.lineTo({x + w * 0.8, y});
    // The end point comes first in curveTo. This curve goes down from the right of the brim to the
    // bottom of the bowl, and the next one mirrors it back up to the left.
    bowl.curveTo({x + w * 0.5, y + h * 0.62}, {x + w * 0.8, y + h * 0.45}, {x + w * 0.68, y + h * 0.62});
    bowl.curveTo({x + w * 0.2, y}, {x + w * 0.32, y + h * 0.62}, {x + w * 0.2, y + h * 0.45});
    bowl.close();
    // The gradient runs from left to right, with its bright stop at 35% of the width, which reads
    // as a shine on round metal.
    c.fillLinearGradient(bowl, {x, y}, {x + w, y}, {metal, Color::white(1, 0.9), metal}, {0, 0.35, 1});
    // The two handles mirror each other, at 4% to 28% and 72% to 96% of the width. The brim spans
    // 20% to 80%, so each ring overlaps the bowl and looks attached to it.
    c.strokePath(BezierPath::ovalIn({x + w * 0.04, y + h * 0.06, w * 0.24, h * 0.24}), metal, w * 0.04);
    c.strokePath(BezierPath::ovalIn({x + w * 0.72, y + h * 0.06, w * 0.24, h * 0.24}), metal, w * 0.04);
    c.fillRect({x + w * 0.45, y + h * 0.62, w * 0.1, h * 0.18}, metal);
    c.fillPath(BezierPath::roundedRect({x + w * 0.28, y + h * 0.8, w * 0.44, h * 0.16}, 4), metal);
}

Picture PlaceCup(const std::string& name, Color metal, const std::string& place)
{
    return {name, {200, 270}, [metal, place](Canvas& c, Size s) {
                const BezierPath glow = BezierPath::ovalIn({10, 20, s.width - 20, s.width - 20});
                // The glow fades out at radius 100 while its circle ends at 90, so about a tenth
                // of its strength is left at the edge.
                c.fillRadialGradient(glow, {s.width / 2, 20 + (s.width - 20) / 2}, s.width / 2,
                                     {metal.withAlpha(0.45), metal.withAlpha(0)}, {0, 1});
                Cup(c, {30, 40, s.width - 60, s.height - 90}, metal);
                // This box has its middle at y = 80. The bowl runs from 40 to 151.6, so the place
                // stands on the metal, which is why it is written in dark ink.
                Centred(c, {0, 55, s.width, 50}, place, 34, kInk);
            }};
}

// A disc in a deep shade of the metal with a bright rim: the row writes its white place
// digit over it, so the picture carries none.
Picture Medal(const std::string& name, Color metal)
{
    return {name, {24, 24}, [metal](Canvas& c, Size s) {
                // One factor for all three channels darkens the metal and keeps its hue. The
                // opacity is set to 1, not scaled with them.
                auto shade = [metal](double k) { return Color{metal.r * k, metal.g * k, metal.b * k, 1}; };
                const BezierPath disc = BezierPath::ovalIn({2, 2, s.width - 4, s.height - 4});
                c.fillRadialGradient(disc, {9, 8}, 14, {shade(0.62), shade(0.4)}, {0, 1});
                c.strokePath(disc, metal, 1.5);
            }};
}

// A head and shoulders in fractions of r: the head ends at 42% of the height and the body starts
// at 50%, so a gap separates them although both have one colour.
void Person(Canvas& c, Rect r, Color col)
{
    c.fillPath(BezierPath::ovalIn({r.x() + r.width() * 0.3, r.y(), r.width() * 0.4, r.height() * 0.42}), col);
    c.fillPath(BezierPath::roundedRect({r.x() + r.width() * 0.12, r.y() + r.height() * 0.5, r.width() * 0.76,
                                        r.height() * 0.5},
                                       r.width() * 0.3),
               col);
}

// Appends the computer club's pictures to the list. The drawings here hold nothing from p, so the
// vector can grow and move its entries freely.
void ClubPictures(std::vector<Picture>& p)
{
    p.push_back({"computereClubBackground", {426, 240}, [](Canvas& c, Size s) {
                     const BezierPath all = BezierPath::rect({0, 0, s.width, s.height});
                     c.fillLinearGradient(all, {0, 0}, {s.width, s.height},
                                          {Color::rgb(38, 24, 68), kNight, Color::rgb(12, 14, 30)}, {0, 0.5, 1});
                     // A faint neon floor of lines going into the distance.
                     for (int i = 0; i <= 16; ++i) {
                         // Each line starts at the vanishing point (213, 108). Doubling the spread
                         // at the bottom takes the ends from -213 to 639 on a picture 426 wide, so
                         // the outer lines leave through the sides and the floor fills the width.
                         const double x = s.width * i / 16;
                         c.strokePath(Line({s.width / 2, s.height * 0.45}, {x * 2 - s.width / 2, s.height}),
                                      Color::rgb(226, 49, 120).withAlpha(0.12), 1);
                     }
                     for (int i = 1; i <= 6; ++i) {
                         // Squaring i widens the gaps towards the viewer, as in perspective: with
                         // the horizon at 108, the rows fall at about 111.7, 122.7 and 141, and
                         // the sixth lands on the bottom edge at 240.
                         const double y = s.height * 0.45 + s.height * 0.55 * (i * i) / 36.0;
                         c.strokePath(Line({0, y}, {s.width, y}), Color::rgb(226, 49, 120).withAlpha(0.12), 1);
                     }
                 }});
    p.push_back({"awardsButtonView", {60, 60}, [](Canvas& c, Size s) {
                     const BezierPath box = BezierPath::roundedRect({1, 1, s.width - 2, s.height - 2}, 12);
                     c.fillLinearGradient(box, {0, 0}, {0, s.height}, {kSlate, Color::rgb(46, 52, 74)}, {0, 1});
                     Cup(c, {14, 12, 32, 38}, kGold);
                 }});
    p.push_back({"infoButton", {40, 40}, [](Canvas& c, Size s) {
                     c.strokePath(BezierPath::ovalIn({4, 4, s.width - 8, s.height - 8}), Color::white(), 3);
                     Centred(c, {0, 0, s.width, s.height}, "i", 22, Color::white());
                 }});
    p.push_back({"backButtonClubView", {40, 40}, [](Canvas& c, Size) {
                     c.strokePath(Line({8, 20}, {32, 20}), Color::white(), 4, LineCap::Round);
                     // The tip is the point where the shaft starts, (8, 20), so the two strokes
                     // meet there. Poly closes the outline, which makes the head a triangle.
                     c.strokePath(Poly({{18, 9}, {8, 20}, {18, 31}}), Color::white(), 4, LineCap::Round,
                                  LineJoin::Round);
                 }});
    p.push_back(Close("closeView"));
    // The card's face, darker downwards; the card rounds its corners and draws its rim, so
    // the face stretches to any card in shape.
    p.push_back({"gamesBackgroundCellView", {190, 250}, [](Canvas& c, Size s) {
                     c.fillLinearGradient(BezierPath::rect({0, 0, s.width, s.height}), {0, 0}, {0, s.height},
                                          {Color::rgb(52, 48, 84), Color::rgb(28, 26, 48)}, {0, 1});
                 }});
    p.push_back({"humainImageView", {20, 20}, [](Canvas& c, Size s) {
                     Person(c, {3, 2, s.width - 6, s.height - 4}, Color::rgb(156, 126, 126));
                 }});
    p.push_back({"informationViewClub", {300, 200}, [](Canvas& c, Size s) {
                     const BezierPath box = BezierPath::roundedRect({1, 1, s.width - 2, s.height - 2}, 16);
                     c.fillLinearGradient(box, {0, 0}, {0, s.height}, {Color::rgb(48, 44, 78), Color::rgb(22, 20, 40)},
                                          {0, 1});
                     c.strokePath(box, kRed, 2);
                 }});
    p.push_back(GameTile("teamFightView", Color::rgb(226, 49, 12), Color::rgb(110, 16, 20), [](Canvas& c, Rect r) {
        // Two figures, each 40% of the box wide, at 8% and 53%: that leaves 5% between them and
        // nearly equal margins.
        for (double dx : {0.0, 0.45})
            Person(c, {r.x() + r.width() * (0.08 + dx), r.y() + 6, r.width() * 0.4, r.height() - 6}, Color::white());
    }));
    p.push_back(GameTile("rubilovoFightView", Color::rgb(60, 140, 60), Color::rgb(18, 48, 24), [](Canvas& c, Rect r) {
        // The shorter side sets the scale, so the skull keeps its shape in a box of any
        // proportions; for the tile's box, 85 by 70.4, d is 70.4.
        const double d = std::min(r.width(), r.height());
        const Rect skull{r.midX() - d / 2, r.y(), d, d * 0.8};
        c.fillPath(BezierPath::ovalIn(skull), Color::white());
        c.fillPath(BezierPath::ovalIn({skull.x() + d * 0.2, skull.y() + d * 0.3, d * 0.2, d * 0.2}), kInk);
        c.fillPath(BezierPath::ovalIn({skull.x() + d * 0.6, skull.y() + d * 0.3, d * 0.2, d * 0.2}), kInk);
        // The jaw starts 2 points above the lowest point of the skull, so the two white shapes
        // overlap and read as one.
        c.fillRect({skull.x() + d * 0.3, skull.maxY() - 2, d * 0.4, d * 0.2}, Color::white());
    }));
    p.push_back(GameTile("carCrashView", Color::rgb(230, 150, 30), Color::rgb(110, 56, 10), [](Canvas& c, Rect r) {
        const double y = r.y() + r.height() * 0.35;
        c.fillPath(BezierPath::roundedRect({r.x(), y, r.width(), r.height() * 0.4}, 6), Color::white());
        // The cabin reaches down to 40% of the height and the body starts at 35%, so they overlap
        // and no background shows between them.
        c.fillPath(BezierPath::roundedRect({r.x() + r.width() * 0.22, r.y() + r.height() * 0.1, r.width() * 0.5,
                                            r.height() * 0.3},
                                           6),
                   Color::white());
        // The wheels are centred at 22% and 78% of the width; taking off 9, half of their 18
        // points, turns a centre into a left edge. They come after the body because they cover its
        // lower edge.
        for (double f : {0.22, 0.78})
            c.fillPath(BezierPath::ovalIn({r.x() + r.width() * f - 9, r.maxY() - 22, 18, 18}), kInk);
    }));
    p.push_back(GameTile("tankFightView", Color::rgb(110, 120, 70), Color::rgb(40, 46, 24), [](Canvas& c, Rect r) {
        c.fillPath(BezierPath::roundedRect({r.x(), r.maxY() - r.height() * 0.4, r.width(), r.height() * 0.4}, 12),
                   Color::white());
        // The turret ends at 60% of the height, exactly where the hull begins.
        c.fillPath(BezierPath::roundedRect({r.x() + r.width() * 0.2, r.y() + r.height() * 0.25, r.width() * 0.45,
                                            r.height() * 0.35},
                                           6),
                   Color::white());
        // The barrel starts inside the turret, which hides its rear cap, and ends 10 points beyond
        // the box. The tile has 42.5 points of margin there.
        c.strokePath(Line({r.x() + r.width() * 0.6, r.y() + r.height() * 0.4}, {r.maxX() + 10, r.y() + r.height() * 0.3}),
                     Color::white(), 6, LineCap::Round);
    }));
    p.push_back(GameTile("gunsFightView", Color::rgb(70, 90, 170), Color::rgb(20, 26, 70), [](Canvas& c, Rect r) {
        const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
        // The corners go once round the outline: along the top, back under the barrel, down the
        // slanted grip and up to the rear. Out of this order the sides would cross.
        c.fillPath(Poly({{x, y + h * 0.2}, {x + w, y + h * 0.2}, {x + w, y + h * 0.45}, {x + w * 0.45, y + h * 0.45},
                         {x + w * 0.35, y + h}, {x + w * 0.12, y + h}, {x + w * 0.2, y + h * 0.45}, {x, y + h * 0.45}}),
                   Color::white());
    }));
    p.push_back(GameTile("raceFightView", Color::rgb(150, 40, 160), Color::rgb(50, 12, 64), [](Canvas& c, Rect r) {
        // Four rows fix the size of a cell, 17.6 for a height of 70.4, and columns are added while
        // they start more than 1 point before the right edge. For a width of 85 that gives five
        // columns, 88 points in all, slightly past the box. The 1-point margin keeps a rounding
        // error from adding a column.
        const double cell = r.height() / 4;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col * cell < r.width() - 1; ++col)
                c.fillRect({r.x() + col * cell, r.y() + row * cell, cell, cell},
                           (row + col) % 2 ? kInk : Color::white());
    }));
    p.push_back(PlaceCup("forFirstPlaceView", kGold, "1"));
    p.push_back(PlaceCup("forSecondPlaceView", kSilver, "2"));
    p.push_back(PlaceCup("forThirdPlaceView", kBronze, "3"));
    p.push_back(Medal("firstPlaceView", kGold));
    p.push_back(Medal("secondPlaceView", kSilver));
    p.push_back(Medal("thirdPlaceView", kBronze));
    p.push_back({"lentochkaView", {260, 60}, [](Canvas& c, Size s) {
                     // A gold ribbon with folded ends; the place is written on it in black.
                     const double h = s.height, w = s.width;
                     // The tails are drawn first so that the band covers their inner ends: on the
                     // left they overlap from 26 to 36.4 points. They also hang 12 points below
                     // the band, since it ends at 48 of 60, and the point at 5% of the width cuts
                     // the notch.
                     c.fillPath(Poly({{0, h * 0.3}, {w * 0.14, h * 0.3}, {w * 0.14, h}, {0, h}, {w * 0.05, h * 0.65}}),
                                Color::rgb(196, 140, 30));
                     c.fillPath(Poly({{w, h * 0.3}, {w * 0.86, h * 0.3}, {w * 0.86, h}, {w, h}, {w * 0.95, h * 0.65}}),
                                Color::rgb(196, 140, 30));
                     const BezierPath band = Poly({{w * 0.1, 0}, {w * 0.9, 0}, {w * 0.9, h * 0.8}, {w * 0.1, h * 0.8}});
                     c.fillLinearGradient(band, {0, 0}, {0, h * 0.8}, {Color::rgb(255, 226, 120), kGold}, {0, 1});
                 }});
    p.push_back({"confetiView", {320, 360}, [](Canvas& c, Size s) {
                     const Color colours[] = {kRed, kGold, Color::rgb(80, 200, 120), Color::rgb(90, 150, 255),
                                              Color::rgb(230, 90, 200)};
                     // A fixed scatter, so the picture is the same on every run.
                     uint32_t seed = 7;
                     auto next = [&seed] {
                         // Unsigned arithmetic wraps at 32 bits by definition, so every platform
                         // gets the same sequence. The lowest 8 bits are dropped because they
                         // repeat soonest in a generator of this kind. From the seed 7 the first
                         // step gives 3429651764, and the value returned is 0.7077; results run
                         // from 0 to 0.9999.
                         seed = seed * 1103515245u + 12345u;
                         return (seed >> 8) % 10000 / 10000.0;
                     };
                     for (int i = 0; i < 90; ++i) {
                         // The declarations are evaluated from left to right, so x, y and a always
                         // take their numbers in that order. As arguments of one call the order
                         // would be open and the scatter could differ between compilers. Half a
                         // turn is enough for a, as a dash looks the same from both ends.
                         const double x = next() * s.width, y = next() * s.height, a = next() * M_PI;
                         const Point d{4 * std::cos(a), 4 * std::sin(a)};
                         // Each dash reaches 4 points either way from its centre, and the five
                         // colours take turns, 18 dashes each.
                         c.strokePath(Line({x - d.x, y - d.y}, {x + d.x, y + d.y}), colours[i % 5].withAlpha(0.8), 3,
                                      LineCap::Round);
                     }
                 }});
}

}  // namespace

// ---- 5. advert editor ----

void AdvertPictures(std::vector<Picture>& p)
{
    // A pencil over a line: the edit button shows it on its slate background.
    p.push_back({"getReadyAd", {40, 40}, [](Canvas& c, Size) {
                     // The shaft, the piece at its upper end and the point are separate shapes
                     // along one diagonal. The narrow gaps between them are left clear, so the
                     // button's background shows through and marks the parts.
                     c.fillPath(Poly({{11, 25}, {25, 11}, {29, 15}, {15, 29}}), Color::white());
                     c.fillPath(Poly({{26.5, 9.5}, {28.5, 7.5}, {32.5, 11.5}, {30.5, 13.5}}), Color::white());
                     c.fillPath(Poly({{10, 26.5}, {13.5, 30}, {8, 32}}), Color::white());
                     c.strokePath(Line({8, 35}, {32, 35}), Color::white(1, 0.6), 2, LineCap::Round);
                 }});
    p.push_back({"backAd", {20, 40}, [](Canvas& c, Size) {
                     // The tip is at the left, (5, 20), halfway down the picture.
                     c.strokePath(Poly({{14, 10}, {5, 20}, {14, 30}}), Color::white(), 3.5, LineCap::Round,
                                  LineJoin::Round);
                 }});
}

// ---- 6. main ----

int main(int argc, char** argv)
{
    return artkit::Run(argc, argv, [](std::vector<Picture>& pictures) {
        // This assignment replaces the whole list, so it has to come before the three calls below,
        // which append to it.
        pictures = {Close(), RedButton("continueAS", {220, 48}, "ПРОДОЛЖИТЬ"),
                    RedButton("startAs", {220, 44}, "НАЧАТЬ ЭКЗАМЕН"), RedButton("startAS", {220, 44}, "НАЧАТЬ ЭКЗАМЕН"),
                    RedButton("startAs 1", {220, 44}, "НАЧАТЬ ЭКЗАМЕН"), Sun("funnySun", true), Sun("sadSun", false)};
        Signs(pictures);
        ClubPictures(pictures);
        AdvertPictures(pictures);
    });
}
