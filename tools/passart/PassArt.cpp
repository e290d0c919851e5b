// Draws the reward pass's images (prize pictures, track marks, the level strip's and the
// marathon's icons, the award pop-up's backdrop and buttons, the premium offer's benefit
// icons, the rating's medals and the event banner's pictures) with the UI kit and writes
// them as "<name>@2x.png" into the folder given, normally app/resources/images. Run after
// changing a picture; the images are committed.
//
//   pass_art <output folder>
//
// 1. drawing helpers  2. prizes  3. marks and icons  4. backdrops  5. the event banner  6. main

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

// The shared palette: a change here recolours each picture that names the constant. At namespace
// scope the drawing lambdas can use these without capturing them.
const Color kGold = Color::rgb(255, 186, 8);
const Color kRed = Color::rgb(226, 49, 12);
const Color kSlate = Color::rgb(77, 88, 119);
const Color kDark = Color::rgb(32, 33, 42);
const Color kGreen = Color::rgb(93, 221, 39);

void Text(Canvas& c, Rect r, const std::string& text, double size, Color colour)
{
    c.drawText(AttributedString(text), Font::named("Montserrat-Bold", size), colour, r, TextAlignment::Center, 1,
               LineBreakMode::Clip, true);
}

// Joins the points in the order given and closes the shape back to the first, so callers list each
// corner once and the order decides the outline.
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

// A shaded disc of the colour.
void Disc(Canvas& c, Rect r, Color colour)
{
    const BezierPath disc = BezierPath::ovalIn(r);
    // The gradient's centre sits up and to the left of the middle, which makes the disc look lit
    // from there. For a disc at (4, 4) that is 60 across, the centre is (26.8, 23.2) and the
    // radius 45. The outer stop has alpha 0.7, so whatever was drawn beneath can show through near
    // the rim.
    c.fillRadialGradient(disc, {r.x() + r.width() * 0.38, r.y() + r.height() * 0.32}, r.width() * 0.75,
                         {colour, colour.withAlpha(0.7)}, {0, 1});
}

// ---- 2. prizes ----

Picture Coin(const std::string& name, Color colour, const std::string& mark)
{
    // The lambda holds copies of its arguments, because it draws after this function has returned
    // and references to them could be dangling by then. The other parameterised pictures do the
    // same.
    return {name, {72, 72}, [colour, mark](Canvas& c, Size s) {
                // Drawn first and set 2 right of and 6 below the face, so only its lower edge
                // shows and gives the coin thickness. It ends at 66 across and 70 down, inside the
                // 72-point canvas.
                Disc(c, {6, 10, s.width - 12, s.height - 12}, colour.withAlpha(0.6));
                Disc(c, {4, 4, s.width - 12, s.height - 12}, colour);
                // The ring is 48 across from (10, 10), so its centre is (34, 34), the same as that
                // of the 60-point face at (4, 4).
                Stroke(c, BezierPath::ovalIn({10, 10, s.width - 24, s.height - 24}), Color::white(1, 0.55), 2);
                Text(c, {4, 4, s.width - 12, s.height - 12}, mark, 17, Color::white());
            }};
}

Picture Banknotes()
{
    return {"kp_money", {72, 72}, [](Canvas& c, Size s) {
                const Color green = Color::rgb(66, 160, 76);
                // Counts down so that the front note is painted last. Note 2 starts at (14, 30)
                // and note 0 at (6, 18), each 52 wide and 32 high, so the rear one ends at (66,
                // 62).
                for (int i = 2; i >= 0; --i) {
                    const Rect note{6 + 4.0 * i, 18 + 6.0 * i, s.width - 20, 32};
                    c.fillPath(BezierPath::roundedRect(note, 4), i == 0 ? green : green.withAlpha(0.6));
                    Stroke(c, BezierPath::roundedRect(note, 4), Color::white(1, 0.5), 1.2);
                }
                // This is the rectangle of note 0, so the sign is centred on the front note and
                // not on the canvas.
                Text(c, {6, 18, s.width - 20, 32}, "₽", 20, Color::white());
            }};
}

Picture Experience()
{
    return {"kp_exp", {72, 72}, [](Canvas& c, Size s) {
                // The centre is raised 2 points, to (36, 34), so a tip 32 above it lies at y = 2,
                // still on the canvas. The outline below must repeat the same star, or it would
                // part from the fill.
                c.fillPath(Star({s.width / 2, s.height / 2 - 2}, 32, 14), kGold);
                Stroke(c, Star({s.width / 2, s.height / 2 - 2}, 32, 14), Color::white(1, 0.7), 1.5);
                Text(c, {0, s.height / 2 - 8, s.width, 18}, "EXP", 12, kDark);
            }};
}

Picture Crown(const std::string& name, Color colour)
{
    return {name, {72, 72}, [colour](Canvas& c, Size s) {
                const double w = s.width, h = s.height;
                // Runs from the lower left corner over three tips with two notches between them,
                // to the lower right; closing the path draws the base. On 72 points the middle tip
                // is at y = 14.4, the side tips at 21.6 and the notches at 36.
                const BezierPath crown = Poly({{w * 0.12, h * 0.72},
                                               {w * 0.08, h * 0.3},
                                               {w * 0.32, h * 0.5},
                                               {w * 0.5, h * 0.2},
                                               {w * 0.68, h * 0.5},
                                               {w * 0.92, h * 0.3},
                                               {w * 0.88, h * 0.72}});
                c.fillLinearGradient(crown, {0, h * 0.2}, {0, h * 0.75}, {colour, colour.withAlpha(0.75)}, {0, 1});
                Stroke(c, crown, Color::white(1, 0.6), 1.5);
                // The band begins at 0.74 of the height while the crown's base lies at 0.72, which
                // leaves a gap of about 1.4 points, so the two read as separate pieces.
                c.fillPath(BezierPath::roundedRect({w * 0.12, h * 0.74, w * 0.76, h * 0.1}, 3), colour);
                Text(c, {0, h * 0.46, w, 16}, "VIP", 11, kDark);
            }};
}

Picture Roulette(const std::string& name, Color colour)
{
    return {name, {72, 72}, [colour](Canvas& c, Size s) {
                const Point centre{s.width / 2, s.height / 2};
                // The margin of 4 makes the radius 32 on a 72-point canvas, so the wheel spans 4
                // to 68 and leaves room above for the pointer.
                const double r = s.width / 2 - 4;
                Disc(c, {4, 4, 2 * r, 2 * r}, colour);
                for (int i = 0; i < 8; ++i) {
                    // A wedge starts every 45 degrees but covers only 22.5, so wedge 1 runs from
                    // 45 to 67.5 degrees. The equal gaps between wedges let the wheel's own colour
                    // show as a third one.
                    const double a0 = i * M_PI / 4, a1 = a0 + M_PI / 8;
                    BezierPath slice;
                    slice.moveTo(centre);
                    // The radius is 6 short of the wheel's, which keeps a plain rim around the
                    // wedges.
                    slice.addArc(centre, r - 6, a0, a1, true);
                    slice.close();
                    c.fillPath(slice, i % 2 ? kRed : kDark);
                }
                // Painted after the wedges to cover the centre point, where all eight meet.
                Disc(c, {centre.x - 8, centre.y - 8, 16, 16}, colour);
                // The pointer reaches from y = 1 down to y = 12, so it overlaps the rim, which
                // starts at y = 4. It has to come last to stay on top.
                c.fillPath(Poly({{centre.x - 5, 1}, {centre.x + 5, 1}, {centre.x, 12}}), Color::white());
            }};
}

Picture Discount(const std::string& name, const std::string& label)
{
    return {name, {72, 72}, [label](Canvas& c, Size s) {
                const double w = s.width, h = s.height;
                // The first point is the tag's tip, halfway down the left side; the other four are
                // the corners of its body. Lines from the tip to the two left corners form the
                // slanted ends.
                const BezierPath tag = Poly({{w * 0.08, h * 0.5}, {w * 0.3, h * 0.18}, {w * 0.92, h * 0.18},
                                             {w * 0.92, h * 0.82}, {w * 0.3, h * 0.82}});
                c.fillPath(tag, kRed);
                Stroke(c, tag, Color::white(1, 0.6), 1.5);
                // The hole near the tip: 6 points across at (14.4, 32.4), so its centre is at y =
                // 35.4, close to the tip's 36.
                c.fillPath(BezierPath::ovalIn({w * 0.2, h * 0.45, 6, 6}), Color::white());
                Text(c, {w * 0.3, h * 0.2, w * 0.6, h * 0.36}, "%", 22, Color::white());
                // The label's box is 43.2 points wide and stays within the tag's straight part, so
                // a new label has to be short enough for that at size 9.
                Text(c, {w * 0.3, h * 0.52, w * 0.6, h * 0.26}, label, 9, kGold);
            }};
}

// A costume: a jacket of the colour with a hat or a face for the festive sets.
Picture Costume(const std::string& name, Color colour, bool festive)
{
    return {name, {72, 72}, [colour, festive](Canvas& c, Size s) {
                const double w = s.width, h = s.height;
                // Shoulders lie at 0.2 and 0.8 of the width and the collar at 0.38 and 0.62, so
                // the shape is symmetric about the middle, where the front seam is drawn.
                const BezierPath jacket = Poly({{w * 0.2, h * 0.36}, {w * 0.38, h * 0.26}, {w * 0.62, h * 0.26},
                                                {w * 0.8, h * 0.36}, {w * 0.78, h * 0.92}, {w * 0.22, h * 0.92}});
                c.fillLinearGradient(jacket, {0, h * 0.26}, {0, h * 0.92}, {colour, colour.withAlpha(0.7)}, {0, 1});
                Stroke(c, Line({w * 0.5, h * 0.3}, {w * 0.5, h * 0.9}), Color::white(1, 0.4), 1.5);
                // The flag changes only the head; the jacket above is the same for both kinds.
                // Either head is painted after the jacket, so it overlaps the collar.
                if (festive) {
                    // Width and height both come from w, which keeps the head round whatever the
                    // canvas's proportions. Here it is about 23 points across and reaches y =
                    // 24.5, below the collar at 18.7.
                    Disc(c, {w * 0.34, h * 0.02, w * 0.32, w * 0.32}, Color::rgb(255, 140, 0));
                    // The eyes are triangles with the point down, mirrored about the middle: 0.42
                    // to 0.46 on one side and 0.54 to 0.58 on the other.
                    c.fillPath(Poly({{w * 0.42, h * 0.12}, {w * 0.46, h * 0.12}, {w * 0.44, h * 0.17}}), kDark);
                    c.fillPath(Poly({{w * 0.54, h * 0.12}, {w * 0.58, h * 0.12}, {w * 0.56, h * 0.17}}), kDark);
                } else {
                    c.fillPath(BezierPath::ovalIn({w * 0.38, h * 0.04, w * 0.24, w * 0.24}), Color::rgb(236, 196, 160));
                    // The hat is wider than the head, 0.34 to 0.66 against 0.38 to 0.62, and is
                    // painted after it, so it covers the top and sticks out at both sides.
                    c.fillPath(BezierPath::roundedRect({w * 0.34, h * 0.03, w * 0.32, h * 0.08}, 3), kDark);
                }
            }};
}

Picture Case()
{
    return {"caseView", {128, 128}, [](Canvas& c, Size s) {
                const double w = s.width, h = s.height;
                // Kept as a variable because the gradient below runs from its top to its bottom
                // edge, so moving the body moves the shading too.
                const Rect body{w * 0.12, h * 0.32, w * 0.76, h * 0.52};
                c.fillLinearGradient(BezierPath::roundedRect(body, 8), {0, body.y()}, {0, body.maxY()},
                                     {Color::rgb(196, 200, 214), Color::rgb(120, 128, 152)}, {0, 1});
                // The handle reaches down to 0.34 of the height while the body starts at 0.32, and
                // the overlap leaves no gap between them.
                c.fillPath(BezierPath::roundedRect({w * 0.38, h * 0.2, w * 0.24, h * 0.14}, 5), kDark);
                c.fillPath(BezierPath::rect({w * 0.12, h * 0.5, w * 0.76, h * 0.06}), kGold);
                // The clasp comes after the gold band to lie on top of it. Both are centred at
                // 0.53 of the height, so a move of one needs the same move of the other.
                c.fillPath(BezierPath::roundedRect({w * 0.44, h * 0.46, w * 0.12, h * 0.14}, 3), kDark);
            }};
}

// ---- 3. marks and icons ----

Picture Lock()
{
    return {"lockView", {24, 24}, [](Canvas& c, Size s) {
                // The shackle is a whole rounded rectangle in outline. Its lower part, from 0.42
                // to 0.62 of the height, disappears into the body, which is filled afterwards in
                // the same white.
                Stroke(c, BezierPath::roundedRect({s.width * 0.3, s.height * 0.12, s.width * 0.4, s.height * 0.5}, 5),
                       Color::white(), 2.2);
                c.fillPath(BezierPath::roundedRect({s.width * 0.18, s.height * 0.42, s.width * 0.64, s.height * 0.48}, 3),
                           Color::white());
                c.fillPath(BezierPath::ovalIn({s.width / 2 - 2, s.height * 0.55, 4, 4}), kDark);
            }};
}

Picture Check()
{
    return {"activeView", {24, 24}, [](Canvas& c, Size s) {
                Disc(c, {1, 1, s.width - 2, s.height - 2}, kGreen);
                // Built by hand and not with Poly, which would close the path and turn the tick
                // into a triangle. On 24 points it runs from (6.5, 12.5) through (10.3, 16.3) to
                // (17.8, 8.2).
                BezierPath tick;
                tick.moveTo({s.width * 0.27, s.height * 0.52});
                tick.lineTo({s.width * 0.43, s.height * 0.68});
                tick.lineTo({s.width * 0.74, s.height * 0.34});
                Stroke(c, tick, Color::white(), 2.6);
            }};
}

Picture LevelUp()
{
    return {"buyKestrelPassLevel", {16, 16}, [](Canvas& c, Size s) {
                c.fillPath(Poly({{s.width / 2, 1}, {s.width - 2, s.height * 0.55}, {2, s.height * 0.55}}), kGreen);
                // The shaft starts at half the height, while the head's base is at 0.55, so the
                // two green shapes overlap and join without a seam.
                c.fillPath(BezierPath::rect({s.width * 0.36, s.height * 0.5, s.width * 0.28, s.height * 0.45}), kGreen);
            }};
}

Picture Clock()
{
    return {"clockView", {32, 32}, [](Canvas& c, Size s) {
                Disc(c, {1, 1, s.width - 2, s.height - 2}, kGold);
                // The white face is inset by 4 against the gold disc's 1, which leaves a gold rim
                // 3 points wide.
                c.fillPath(BezierPath::ovalIn({4, 4, s.width - 8, s.height - 8}), Color::white());
                Stroke(c, Line({s.width / 2, s.height / 2}, {s.width / 2, 8}), kDark, 2);
                // The shorter hand: it ends at (22.4, 19.2), about 7.2 points from the centre,
                // against 8 for the upright one.
                Stroke(c, Line({s.width / 2, s.height / 2}, {s.width * 0.7, s.height * 0.6}), kDark, 2);
            }};
}

Picture Refresh()
{
    return {"refreshButtonView", {20, 20}, [](Canvas& c, Size s) {
                BezierPath arc;
                // The angles run from -60 to 234 degrees, a sweep of 294 that leaves an opening of
                // 66 degrees for the arrowhead.
                arc.addArc({s.width / 2, s.height / 2}, s.width * 0.33, -M_PI / 3, M_PI * 1.3, true);
                Stroke(c, arc, Color::white(), 2);
                // The arrowhead surrounds the arc's start, which is at about (13.3, 4.3) on the
                // 20-point canvas. A change to the start angle or radius means moving these three
                // points as well.
                c.fillPath(Poly({{s.width * 0.62, s.height * 0.08}, {s.width * 0.92, s.height * 0.3},
                                 {s.width * 0.6, s.height * 0.42}}),
                           Color::white());
            }};
}

Picture CloseButton()
{
    return {"closeTakeAwardButton", {40, 40}, [](Canvas& c, Size s) {
                Disc(c, {1, 1, s.width - 2, s.height - 2}, kRed);
                // The strokes run between 13 and 27 on the 40-point canvas, so the cross stays
                // well inside the disc. The inset is a fixed 13 and does not scale with the size.
                Stroke(c, Line({13, 13}, {s.width - 13, s.height - 13}), Color::white(), 3);
                Stroke(c, Line({s.width - 13, 13}, {13, s.height - 13}), Color::white(), 3);
            }};
}

// The premium offer's benefit icons, drawn dark to sit on their gold tiles.
Picture Rocket()
{
    return {"rocketView", {48, 48}, [](Canvas& c, Size s) {
                const double w = s.width, h = s.height;
                // The hull is listed from the nose clockwise: right shoulder, right foot, left
                // foot, left shoulder.
                c.fillPath(Poly({{w * 0.5, h * 0.06}, {w * 0.66, h * 0.3}, {w * 0.66, h * 0.7}, {w * 0.34, h * 0.7},
                                 {w * 0.34, h * 0.3}}),
                           kDark);
                // Each fin shares the hull's side from 0.5 to 0.7 of the height. The right fin
                // mirrors this one, with 0.34 becoming 0.66 and 0.18 becoming 0.82.
                c.fillPath(Poly({{w * 0.34, h * 0.5}, {w * 0.18, h * 0.76}, {w * 0.34, h * 0.7}}), kDark);
                c.fillPath(Poly({{w * 0.66, h * 0.5}, {w * 0.82, h * 0.76}, {w * 0.66, h * 0.7}}), kDark);
                c.fillPath(BezierPath::ovalIn({w * 0.43, h * 0.32, w * 0.14, w * 0.14}), Color::white());
                // The flame starts at 0.74 of the height and the hull ends at 0.7, so a gap of
                // about 2 points separates them.
                c.fillPath(Poly({{w * 0.4, h * 0.74}, {w * 0.5, h * 0.96}, {w * 0.6, h * 0.74}}), kRed);
            }};
}

Picture Present()
{
    return {"presentView", {48, 48}, [](Canvas& c, Size s) {
                const double w = s.width, h = s.height;
                c.fillPath(BezierPath::roundedRect({w * 0.14, h * 0.42, w * 0.72, h * 0.48}, 3), kDark);
                // The lid is wider than the box and ends at 0.44 of the height, just below the
                // box's top at 0.42, so no gap shows between them.
                c.fillPath(BezierPath::roundedRect({w * 0.08, h * 0.28, w * 0.84, h * 0.16}, 3), kDark);
                // The ribbon goes from the lid's top at 0.28 to 0.9, exactly the bottom of the
                // box. The two loops below end at 0.28 and so rest on the lid.
                c.fillRect({w * 0.44, h * 0.28, w * 0.12, h * 0.62}, kRed);
                c.fillPath(BezierPath::ovalIn({w * 0.24, h * 0.08, w * 0.24, h * 0.2}), kRed);
                c.fillPath(BezierPath::ovalIn({w * 0.52, h * 0.08, w * 0.24, h * 0.2}), kRed);
            }};
}

// The task pop-up's award marks.
Picture Stars()
{
    return {"expView", {24, 48}, [](Canvas& c, Size s) {
                // The radii come from the width because the canvas is twice as high as it is wide:
                // 11 and 4.8 about (12, 24). Sizes taken from the height would run over the sides.
                c.fillPath(Star({s.width / 2, s.height / 2}, s.width / 2 - 1, s.width / 5), kGold);
            }};
}

// The marathon header's icons (dark on its gold badges) and its rule.
Picture TaskList()
{
    return {"tasksView", {32, 32}, [](Canvas& c, Size s) {
                for (int i = 0; i < 3; ++i) {
                    // The rows are at 0.22, 0.5 and 0.78 of the height, which is y = 7.04, 16 and
                    // 24.96 on 32 points. Each has a tick made of two strokes, then a line.
                    const double y = s.height * (0.22 + 0.28 * i);
                    Stroke(c, Line({s.width * 0.12, y}, {s.width * 0.2, y + 3}), kDark, 2.4);
                    Stroke(c, Line({s.width * 0.2, y + 3}, {s.width * 0.3, y - 4}), kDark, 2.4);
                    Stroke(c, Line({s.width * 0.42, y}, {s.width * 0.88, y}), kDark, 2.4);
                }
            }};
}

Picture Hourglass()
{
    return {"timeLeftView", {32, 32}, [](Canvas& c, Size s) {
                const double w = s.width, h = s.height;
                Stroke(c, Line({w * 0.22, h * 0.1}, {w * 0.78, h * 0.1}), kDark, 2.6);
                Stroke(c, Line({w * 0.22, h * 0.9}, {w * 0.78, h * 0.9}), kDark, 2.6);
                // The waist point at the middle is listed twice, once on the way down and once on
                // the way back up, so the one outline forms two triangles that touch there.
                Stroke(c, Poly({{w * 0.28, h * 0.12}, {w * 0.72, h * 0.12}, {w * 0.5, h * 0.5}, {w * 0.72, h * 0.88},
                                {w * 0.28, h * 0.88}, {w * 0.5, h * 0.5}}),
                       kDark, 2);
                // Sand in the lower half only. Its base at 0.86 and peak at 0.62 keep it inside
                // the glass, which goes from 0.5 to 0.88.
                c.fillPath(Poly({{w * 0.34, h * 0.86}, {w * 0.66, h * 0.86}, {w * 0.5, h * 0.62}}), kDark);
            }};
}

Picture Rule()
{
    return {"lineView", {200, 1}, [](Canvas& c, Size s) {
                // A filled rectangle one point high serves as the line, because a gradient fill
                // lets it fade from alpha 0.6 at the left to 0.1 at the right.
                c.fillLinearGradient(BezierPath::rect({0, 0, s.width, s.height}), {0, 0}, {s.width, 0},
                                     {Color::white(1, 0.6), Color::white(1, 0.1)}, {0, 1});
            }};
}

// The rating's medals: gold, silver and bronze with their place, and one for every later place.
Picture Medal(const std::string& name, Color colour, const std::string& place)
{
    return {name, {40, 40}, [colour, place](Canvas& c, Size s) {
                // The two ribbon tails mirror each other about the middle and are painted before
                // the disc. They reach 0.45 of the height and the disc begins at 0.3, so it hides
                // their lower ends.
                c.fillPath(Poly({{s.width * 0.3, 0}, {s.width * 0.45, s.height * 0.4}, {s.width * 0.3, s.height * 0.45},
                                 {s.width * 0.15, 0}}),
                           kRed);
                c.fillPath(Poly({{s.width * 0.7, 0}, {s.width * 0.85, 0}, {s.width * 0.7, s.height * 0.45},
                                 {s.width * 0.55, s.height * 0.4}}),
                           kRed);
                Disc(c, {s.width * 0.16, s.height * 0.3, s.width * 0.68, s.height * 0.68}, colour);
                // An empty place selects the star. Its centre, 0.64 of the height, is the disc's
                // own: 0.3 plus half of 0.68.
                if (place.empty())
                    c.fillPath(Star({s.width / 2, s.height * 0.64}, s.width * 0.2, s.width * 0.09), Color::white());
                else
                    Text(c, {s.width * 0.16, s.height * 0.3, s.width * 0.68, s.height * 0.68}, place, 15, kDark);
            }};
}

// ---- 4. backdrops ----

Picture TrackTile()
{
    return {"backgroundPassView", {240, 160}, [](Canvas& c, Size s) {
                const BezierPath all = BezierPath::rect({0, 0, s.width, s.height});
                c.fillLinearGradient(all, {0, 0}, {s.width, s.height}, {Color::rgb(92, 104, 140), kSlate}, {0, 1});
                // Each stripe leans 80 points to the right on its way up, and the next starts 60
                // further on. Stripe 0 runs from (-40, 160) to (40, 0); starting outside the
                // canvas fills the left corner. Four steps make 240, the tile's width, so the
                // stripes line up when tiles stand side by side.
                for (int i = 0; i < 6; ++i)
                    Stroke(c, Line({-40.0 + 60 * i, s.height}, {40.0 + 60 * i, 0}), Color::white(1, 0.05), 14);
            }};
}

Picture AwardBackdrop()
{
    return {"takeAwardBackgroundView", {640, 360}, [](Canvas& c, Size s) {
                const BezierPath all = BezierPath::rect({0, 0, s.width, s.height});
                c.fillRect({0, 0, s.width, s.height}, Color::rgb(14, 15, 22));
                const Point centre{s.width / 2, s.height / 2};
                // One ray every 15 degrees, each 7.5 wide, so light and dark alternate evenly: ray
                // 1 runs from 15 to 22.5 degrees.
                for (int i = 0; i < 24; ++i) {
                    const double a0 = i * M_PI / 12, a1 = a0 + M_PI / 24;
                    BezierPath ray;
                    ray.moveTo(centre);
                    // The radius is the full width, 640, while the corners are only about 367 from
                    // the centre, so the curved ends of the rays fall outside the picture.
                    ray.addArc(centre, s.width, a0, a1, true);
                    ray.close();
                    c.fillPath(ray, Color::white(1, 0.035));
                }
                // Painted over the rays so that the glow warms them too. It ends in the same gold
                // at alpha 0, 216 points from the centre, and so fades out without an edge.
                c.fillRadialGradient(all, centre, s.height * 0.6,
                                     {kGold.withAlpha(0.35), kGold.withAlpha(0.0)}, {0, 1});
            }};
}

// ---- 5. the event banner ----

// The night-blue backdrop with gold light from the upper right.
Picture BannerBackdrop(const std::string& name, Size size)
{
    return {name, size, [](Canvas& c, Size s) {
                const BezierPath all = BezierPath::rect({0, 0, s.width, s.height});
                c.fillLinearGradient(all, {0, 0}, {s.width, s.height}, {Color::rgb(24, 28, 52), Color::rgb(52, 34, 78)},
                                     {0, 1});
                // Set as fractions of the size so that both banner shapes get their light in the
                // same relative place. At 422 by 195 it is about (329, 68).
                const Point glow{s.width * 0.78, s.height * 0.35};
                // Eighteen rays, 10 degrees wide and 20 apart. They start at the glow and not at
                // the middle, so the far corner is the lower left one, about 353 points away in
                // the 422-point banner and still within the radius.
                for (int i = 0; i < 18; ++i) {
                    const double a0 = i * M_PI / 9, a1 = a0 + M_PI / 18;
                    BezierPath ray;
                    ray.moveTo(glow);
                    ray.addArc(glow, s.width, a0, a1, true);
                    ray.close();
                    c.fillPath(ray, Color::white(1, 0.03));
                }
                c.fillRadialGradient(all, glow, s.height * 0.7, {kGold.withAlpha(0.3), kGold.withAlpha(0.0)}, {0, 1});
                for (int i = 0; i < 40; ++i) {
                    // The remainders scatter the stars without a random source, so each run draws
                    // the same picture. In the 422 by 195 banner, star 5 has x = 485 - 422 = 63
                    // and y = 265 - 195 = 70.
                    const double x = std::fmod(i * 97.0, s.width), y = std::fmod(i * 53.0, s.height);
                    c.fillPath(Star({x, y}, 2.2, 0.9), Color::white(1, 0.35));
                }
            }};
}

Picture BannerTitle(const std::string& name, Size size)
{
    return {name, size, [](Canvas& c, Size s) {
                // The two words are separate runs so that each has its own colour. The font size
                // follows the height alone: 62 points give 44.64, the same in both variants.
                AttributedString title("KESTREL", {Font::named("Montserrat-Bold", s.height * 0.72), Color::white()});
                title.append(" PASS", {Font::named("Montserrat-Bold", s.height * 0.72), Color::rgb(255, 234, 160)});
                c.drawText(title, Font::named("Montserrat-Bold", s.height * 0.72), Color::white(),
                           {0, 0, s.width, s.height}, TextAlignment::Left, 1, LineBreakMode::Clip, true);
            }};
}

// A glowing stage with the pass's prizes on it: money, a case, a coin of the premium
// currency and a VIP crown.
Picture BannerPrizes(const std::string& name, Size size)
{
    return {name, size, [](Canvas& c, Size s) {
                const double w = s.width, h = s.height;
                const BezierPath stage = BezierPath::ovalIn({w * 0.06, h * 0.5, w * 0.88, h * 0.32});
                // The glow is centred on the stage's own middle, 0.5 plus half of 0.32. Its radius
                // of 0.45 of the width is just over the ellipse's 0.44, so the light is almost
                // gone at the left and right ends.
                c.fillRadialGradient(stage, {w / 2, h * 0.66}, w * 0.45, {kGold.withAlpha(0.45), kGold.withAlpha(0.0)},
                                     {0, 1});
                // The discs are sized by the height but spaced by the width. At 520 by 217 each is
                // about 74 across and they start 104 apart, leaving some 30 between them; a much
                // narrower picture would make them overlap.
                const double d = h * 0.34;
                // The outer two sit lower than the inner two, by 0.06 of the height, which sets
                // the row in a shallow arc.
                const Rect spots[] = {{w * 0.1, h * 0.36, d, d}, {w * 0.3, h * 0.3, d, d}, {w * 0.5, h * 0.3, d, d},
                                      {w * 0.7, h * 0.36, d, d}};
                Disc(c, spots[0], Color::rgb(66, 160, 76));
                Text(c, spots[0], "₽", d * 0.45, Color::white());
                Disc(c, spots[1], Color::rgb(205, 127, 50));
                c.fillPath(Star({spots[1].midX(), spots[1].midY()}, d * 0.3, d * 0.13), Color::white());
                Disc(c, spots[2], kGold);
                Text(c, spots[2], "KC", d * 0.36, Color::white());
                Disc(c, spots[3], Color::rgb(150, 220, 235));
                Text(c, spots[3], "VIP", d * 0.28, kDark);
            }};
}

Picture BannerButton(const std::string& name, Size size)
{
    return {name, size, [](Canvas& c, Size s) {
                // The inset of 2 leaves room for the outline, whose 1.5-point stroke is centred on
                // this path and would otherwise be cut at the canvas edge.
                const BezierPath body = BezierPath::roundedRect({2, 2, s.width - 4, s.height - 4}, s.height * 0.22);
                c.fillLinearGradient(body, {0, 0}, {s.width, 0}, {Color::rgb(200, 20, 0), Color::rgb(245, 90, 20)},
                                     {0, 1});
                Stroke(c, body, Color::white(1, 0.35), 1.5);
                Text(c, {0, 0, s.width, s.height}, "СМОТРЕТЬ", s.height * 0.32, Color::white());
            }};
}

Picture BannerClose(const std::string& name, Size size)
{
    return {name, size, [](Canvas& c, Size s) {
                c.fillPath(BezierPath::roundedRect({1, 1, s.width - 2, s.height - 2}, s.height * 0.3),
                           Color::black().withAlpha(0.45));
                // The arms are measured from the height, the shorter side, so the cross stays
                // square on a wide button. At 52 by 30 the reach is 7.5, and it spans 18.5 to 33.5
                // across and 7.5 to 22.5 down.
                const double cx = s.width / 2, cy = s.height / 2, r = s.height * 0.25;
                Stroke(c, Line({cx - r, cy - r}, {cx + r, cy + r}), Color::white(), 2.4);
                Stroke(c, Line({cx + r, cy - r}, {cx - r, cy + r}), Color::white(), 2.4);
            }};
}

// ---- 6. main ----

void AllPictures(std::vector<Picture>& out)
{
    // The names become the file names, so each must be unique in this list, or a later picture
    // would be written to an earlier one's file.
    out.push_back(Experience());
    out.push_back(Banknotes());
    out.push_back(Coin("kp_kc", kGold, "KC"));
    out.push_back(Crown("vip_silver", Color::rgb(200, 205, 215)));
    out.push_back(Crown("vip_gold", kGold));
    out.push_back(Crown("vip_platinum", Color::rgb(150, 220, 235)));
    out.push_back(Roulette("kp_brullet", Color::rgb(205, 127, 50)));
    out.push_back(Roulette("kp_srullet", Color::rgb(200, 205, 215)));
    out.push_back(Roulette("kp_rullet", kGold));
    const std::pair<const char*, const char*> discounts[] = {
        {"discount_cars", "АВТО"},      {"discount_skins", "СКИНЫ"},   {"discount_accs", "АКСЕС."},
        {"discount_set", "НАБОРЫ"},     {"discount_service", "УСЛУГИ"}, {"discount_prods", "ТОВАРЫ"},
        {"discount_vip", "VIP"}};
    for (const auto& [name, label] : discounts)
        out.push_back(Discount(name, label));
    // Each entry holds the name, the jacket colour and the flag that picks the head in Costume.
    const std::tuple<const char*, Color, bool> costumes[] = {
        {"packet_selchanin", Color::rgb(120, 150, 90), false}, {"packet_bandit", Color::rgb(60, 60, 70), false},
        {"packet_yung", Color::rgb(70, 140, 220), false},      {"packet_gangster", Color::rgb(110, 40, 40), false},
        {"hw_tallow", Color::rgb(230, 220, 190), true},         {"hw_lantern", Color::rgb(255, 140, 0), true},
        {"packet_ghost_racer", Color::rgb(40, 40, 48), false}, {"packet_deputat", Color::rgb(40, 60, 110), false},
        {"hw_witch", Color::rgb(90, 40, 120), true},           {"hw_smile", Color::rgb(250, 210, 40), true},
        {"hw_cinder", Color::rgb(150, 60, 30), true},          {"hw_scream", Color::rgb(20, 20, 24), true},
        {"packet_mafiozi", Color::rgb(30, 30, 30), false},     {"packet_mazhor", Color::rgb(230, 80, 160), false},
        {"hw_hollow", Color::rgb(80, 90, 60), true}};
    for (const auto& [name, colour, festive] : costumes)
        out.push_back(Costume(name, colour, festive));
    out.push_back(Case());
    out.push_back(Lock());
    out.push_back(Check());
    out.push_back(LevelUp());
    out.push_back(Clock());
    out.push_back(Refresh());
    out.push_back(CloseButton());
    out.push_back(TrackTile());
    out.push_back(AwardBackdrop());
    out.push_back(Crown("vipView", kDark));
    out.push_back(Rocket());
    out.push_back(Present());
    out.push_back(Coin("coinsView", kGold, "₽"));
    out.push_back(Stars());
    out.push_back(TaskList());
    out.push_back(Hourglass());
    out.push_back(Rule());
    out.push_back(Medal("firstPlaceRatingView", kGold, "1"));
    out.push_back(Medal("secondPlaceRatingView", Color::rgb(200, 205, 215), "2"));
    out.push_back(Medal("thirdPlaceRatingView", Color::rgb(205, 127, 50), "3"));
    // The empty place gives this medal a star, so one image can serve any rank.
    out.push_back(Medal("anotherPlaceRatingView", kSlate, ""));
    out.push_back(BannerBackdrop("bannerView", {422, 195}));
    // At the two pixels per point that @2x stands for, half points come out whole: 566.5 by 371.5
    // is 1133 by 743 pixels.
    out.push_back(BannerBackdrop("bannerViewIpad", {566.5, 371.5}));
    out.push_back(BannerTitle("titleBannerView", {476, 62}));
    out.push_back(BannerTitle("titleBannerViewIpad", {483, 62}));
    out.push_back(BannerPrizes("prizesKPView", {520, 217}));
    out.push_back(BannerPrizes("prizesKPViewIpad", {436.5, 200.5}));
    out.push_back(BannerButton("showKPButton", {246, 78}));
    out.push_back(BannerButton("showKPButtonIpad", {202.5, 61}));
    out.push_back(BannerClose("closeBannerView", {52, 30}));
    out.push_back(BannerClose("closeBannerViewIpad", {74, 43}));
}

}  // namespace

int main(int argc, char** argv)
{
    // The result of Run is the exit status, so a failure it reports reaches the calling shell.
    return artkit::Run(argc, argv, [](std::vector<Picture>& pictures) {
        AllPictures(pictures);
    });
}
