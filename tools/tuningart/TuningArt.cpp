// Draws the tuning dialog's images (the pop-ups' close and buy buttons, the exit, main
// menu and back controls, the review's door and light toggles, the box page's controls,
// the currency icons, the choice tiles and the first screens' tabs) with the UI kit and
// writes them as "<name>@2x.png" into the folder given, normally app/resources/images. Run after changing a picture; the images
// are committed.
//
//   tuning_art <output folder>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "tools/artkit/ArtKit.h"

using namespace ui;

namespace {

using artkit::Line;
using artkit::Stroke;
using artkit::Picture;

// Shared by pictures across the set, so a change here recolours many of them. In the state
// pictures orange means on and grey off, and in the car and wheel pictures orange marks the part
// or setting meant.
const Color kRed = Color::rgb(226, 49, 12);
const Color kOrange = Color::rgb(247, 85, 20);
const Color kDeepRed = Color::rgb(172, 20, 4);
const Color kGrey = Color::rgb(150, 152, 160);
const Color kDark = Color::rgb(38, 39, 45);

// The text stays on one line centred in r and is clipped when too wide, so a longer word needs a
// smaller size or a wider rectangle.
void Label(Canvas& c, Rect r, const std::string& text, double size, Color colour)
{
    c.drawText(AttributedString(text), Font::named("Montserrat-Bold", size), colour, r, TextAlignment::Center, 1,
               LineBreakMode::Clip, true);
}

// The strokes run from corner to corner of r, so the caller sets the margin by insetting it: an
// inset of 9 in a 28-point picture leaves a cross 10 points across.
void Cross(Canvas& c, Rect r, Color colour, double w)
{
    Stroke(c, Line({r.minX(), r.minY()}, {r.maxX(), r.maxY()}), colour, w);
    Stroke(c, Line({r.maxX(), r.minY()}, {r.minX(), r.maxY()}), colour, w);
}

// A rounded red button face, lighter at the top.
void RedFace(Canvas& c, Size s, double radius)
{
    const BezierPath face = BezierPath::roundedRect({0, 0, s.width, s.height}, radius);
    // y grows downwards, so the first colour stands at the top edge.
    c.fillLinearGradient(face, {0, 0}, {0, s.height}, {kOrange, kDeepRed}, {0, 1});
}

Picture CloseTuning()
{
    return {"closeTuning", {28, 28}, [](Canvas& c, Size s) {
                // At 12% white the disc only tints what lies behind it, unlike the solid one of
                // CloseButton.
                c.fillPath(BezierPath::ovalIn({1, 1, s.width - 2, s.height - 2}), Color::rgb(255, 255, 255, 0.12));
                Cross(c, {9, 9, s.width - 18, s.height - 18}, Color::white(), 2);
            }};
}

Picture BuyButton()
{
    // A bare face without a word. The first field becomes the file name, so its spelling has to
    // stay as whatever loads the image expects it.
    return {"buyButoon", {200, 44}, [](Canvas& c, Size s) { RedFace(c, s, 8); }};
}

Picture ExitTuning()
{
    return {"exitTuning", {52, 40}, [](Canvas& c, Size s) {
                c.fillRect({0, 0, s.width, s.height}, kRed);
                // A door with an arrow leaving it.
                Stroke(c, BezierPath::roundedRect({16, 10, 12, 20}, 1), Color::white(), 2);
                // The shaft starts inside the door, whose right side is at x = 28, and crosses it;
                // the two short strokes meet the shaft's end at (38, 20) to form the head.
                Stroke(c, Line({24, 20}, {38, 20}), Color::white(), 2);
                Stroke(c, Line({34, 16}, {38, 20}), Color::white(), 2);
                Stroke(c, Line({34, 24}, {38, 20}), Color::white(), 2);
            }};
}

Picture MainMenu()
{
    return {"mainMenu", {46, 40}, [](Canvas& c, Size) {
                c.fillRect({0, 0, 46, 40}, kDark);
                // Four 8-point tiles at a step of 10 cover 14 to 32 across and 11 to 29 down,
                // which leaves equal margins in the 46 by 40 face. A new tile size or step needs a
                // new starting point to stay centred.
                for (int row = 0; row < 2; ++row)
                    for (int col = 0; col < 2; ++col)
                        c.fillPath(BezierPath::roundedRect({14.0 + col * 10, 11.0 + row * 10, 8, 8}, 2), Color::white());
            }};
}

Picture ReturnOrange()
{
    return {"return_orange", {120, 44}, [](Canvas& c, Size s) {
                // Inset by 1 because a 2-point stroke lies half on each side of its path; on the
                // picture's edge its outer half would be cut off. The inside is not filled.
                Stroke(c, BezierPath::roundedRect({1, 1, s.width - 2, s.height - 2}, 8), kOrange, 2);
                // The two strokes share the point (18, 22), at half the height of 44, and make an
                // arrowhead to the left.
                Stroke(c, Line({18, 22}, {30, 14}), kOrange, 2.5);
                Stroke(c, Line({18, 22}, {30, 30}), kOrange, 2.5);
                // Starts past the arrowhead, which ends at x = 30, and is 80 wide, stopping 6
                // short of the right edge.
                Label(c, {34, 0, s.width - 40, s.height}, "НАЗАД", 14, kOrange);
            }};
}

// The car's side with its front door drawn open or shut.
Picture Doors(const char* name, bool on)
{
    // The drawing function outlives this call inside the Picture, so it takes the flag by value; a
    // reference would dangle. The other pictures with parameters do the same.
    return {name, {56, 56}, [on](Canvas& c, Size) {
                const Color ink = on ? kOrange : kGrey;
                BezierPath body;
                body.moveTo({8, 36});
                body.lineTo({14, 24});
                body.lineTo({24, 18});
                body.lineTo({38, 18});
                body.lineTo({46, 26});
                body.lineTo({50, 36});
                body.close();
                Stroke(c, body, ink, 2);
                // The wheels are centred at y = 37, just below the sill line at 36, so they stick
                // out under the body.
                c.fillPath(BezierPath::ovalIn({14, 33, 8, 8}), ink);
                c.fillPath(BezierPath::ovalIn({38, 33, 8, 8}), ink);
                // The open door hangs on the edge x = 26 and swings out to x = 16, with its far
                // side higher up. At 60% the body's outline still shows through it. The shut door
                // is only a seam.
                if (on) {
                    BezierPath door;
                    door.moveTo({26, 20});
                    door.lineTo({16, 10});
                    door.lineTo({16, 28});
                    door.lineTo({26, 34});
                    door.close();
                    c.fillPath(door, ink.withAlpha(0.6));
                } else {
                    Stroke(c, Line({28, 19}, {28, 35}), ink, 1.5);
                }
            }};
}

// A headlamp with its beams when on.
Picture Lights(const char* name, bool on)
{
    return {name, {56, 56}, [on](Canvas& c, Size) {
                const Color ink = on ? kOrange : kGrey;
                BezierPath lamp;
                lamp.moveTo({26, 16});
                // curveTo takes the end point first, then the two control points. With both
                // controls at x = 12 the curve bulges left to x = 15.5, and close() draws the flat
                // side at x = 26.
                lamp.curveTo({26, 40}, {12, 16}, {12, 40});
                lamp.close();
                c.fillPath(lamp, ink);
                // The beams leave at y = 19, 25, 31 and 37. Switched on, each drops 2 points
                // towards its far end; switched off they stay in place but level and faint, so the
                // two pictures differ little in shape.
                for (int i = 0; i < 4; ++i) {
                    const double y = 19 + i * 6;
                    Stroke(c, Line({30, y}, {44, y + (on ? 2 : 0)}), on ? ink : ink.withAlpha(0.35), 2);
                }
            }};
}

Picture MiniClose()
{
    // No disc behind this one: just a grey cross 12 points across.
    return {"miniclose", {26, 26}, [](Canvas& c, Size s) { Cross(c, {7, 7, s.width - 14, s.height - 14}, kGrey, 2); }};
}

Picture LookCase()
{
    return {"lookCase", {200, 44}, [](Canvas& c, Size s) {
                // The face has to come before the word, since later drawing covers earlier.
                RedFace(c, s, 8);
                Label(c, {0, 0, s.width, s.height}, "СОДЕРЖИМОЕ", 14, Color::white());
            }};
}

// A coin with its sign.
Picture Coin(const char* name, Color face, const char* sign)
{
    // The sign is kept as a bare pointer, so its text must still exist when the picture is drawn;
    // the string literals passed in main do.
    return {name, {28, 28}, [face, sign](Canvas& c, Size s) {
                const Rect r{2, 2, s.width - 4, s.height - 4};
                // The gradient's centre lies up and to the left of the middle, at about (11.1,
                // 9.7) in the 28-point picture, which reads as a highlight. Its radius is 18 for a
                // coin of radius 12, so the rim does not reach the last stop of 75% opacity.
                c.fillRadialGradient(BezierPath::ovalIn(r), {r.x() + r.width() * 0.38, r.y() + r.height() * 0.32},
                                     r.width() * 0.75, {face, face.withAlpha(0.75)}, {0, 1});
                Label(c, r, sign, 13, Color::rgb(40, 30, 10));
            }};
}

// The buy panel's button face.
Picture OrangeBlock()
{
    // Takes the same orange-to-deep-red face as BuyButton, only with rounder corners.
    return {"OrangeBlock", {180, 48}, [](Canvas& c, Size s) { RedFace(c, s, 10); }};
}

// The return-to-stock control's icon: an arrow turning back round a wheel.
Picture StockIcon()
{
    return {"Group 95stock", {40, 40}, [](Canvas& c, Size) {
                c.fillPath(BezierPath::ovalIn({2, 2, 36, 36}), kRed);
                Stroke(c, BezierPath::ovalIn({12, 12, 16, 16}), Color::white(), 2.5);
                // Both strokes start at (12, 20), the ring's leftmost point, and run upwards, so
                // the arrowhead points down along the ring.
                Stroke(c, Line({12, 20}, {8, 16}), Color::white(), 2.5);
                Stroke(c, Line({12, 20}, {16, 16}), Color::white(), 2.5);
            }};
}

// The review control: an eye.
Picture ReviewIcon()
{
    return {"reviewButton", {44, 44}, [](Canvas& c, Size) {
                c.fillPath(BezierPath::roundedRect({0, 0, 44, 44}, 8), kDark);
                BezierPath eye;
                // The upper lid runs from the left corner to the right and the lower one back
                // again, so the path ends where it began. The lids reach y = 13 and y = 31, which
                // leaves 4 points above and below the pupil.
                eye.moveTo({8, 22});
                eye.curveTo({36, 22}, {16, 10}, {28, 10});
                eye.curveTo({8, 22}, {28, 34}, {16, 34});
                Stroke(c, eye, Color::white(), 2);
                c.fillPath(BezierPath::ovalIn({17, 17, 10, 10}), kOrange);
            }};
}

Picture Installed()
{
    return {"checkbox 1", {20, 20}, [](Canvas& c, Size) {
                c.fillPath(BezierPath::ovalIn({1, 1, 18, 18}), Color::rgb(0, 208, 120));
                BezierPath tick;
                // The short arm goes down to (9, 13.5) and the long one up from there; as one path
                // the two arms join at the corner.
                tick.moveTo({5.5, 10});
                tick.lineTo({9, 13.5});
                tick.lineTo({14.5, 6.5});
                Stroke(c, tick, Color::white(), 2);
            }};
}

Picture Bought()
{
    return {"Vectffor", {20, 20}, [](Canvas& c, Size) {
                BezierPath bag = BezierPath::roundedRect({3, 7, 14, 11}, 2);
                c.fillPath(bag, Color::rgb(230, 230, 235));
                // The handle is a whole oval from y = 2 to 11. Its lower part falls on the bag,
                // which starts at y = 7, and vanishes there because both have the same colour;
                // only the arch above is seen.
                Stroke(c, BezierPath::ovalIn({6.5, 2, 7, 9}), Color::rgb(230, 230, 235), 1.5);
            }};
}

// The part box of the kit lists.
Picture BoxIcon()
{
    return {"t_box_in_details_list_icon", {120, 90}, [](Canvas& c, Size) {
                BezierPath front = BezierPath::roundedRect({24, 34, 72, 46}, 4);
                c.fillLinearGradient(front, {0, 34}, {0, 80}, {Color::rgb(196, 132, 70), Color::rgb(140, 86, 40)}, {0, 1});
                BezierPath lid;
                // The lid's lower edge meets the front's top at y = 34 and overhangs it by 4
                // points on each side.
                lid.moveTo({20, 34});
                lid.lineTo({34, 14});
                lid.lineTo({86, 14});
                lid.lineTo({100, 34});
                lid.close();
                c.fillPath(lid, Color::rgb(214, 156, 92));
                // The band goes over both lid and front, from y = 14 down to 80, so it is drawn
                // after them and before the sign that sits on it.
                c.fillRect({54, 14, 12, 66}, kRed);
                Label(c, {24, 44, 72, 30}, "?", 22, Color::white());
            }};
}

// A rear spoiler in profile.
Picture Spoiler(const char* name, Color paint)
{
    return {name, {120, 90}, [paint](Canvas& c, Size) {
                BezierPath wing;
                wing.moveTo({14, 34});
                wing.lineTo({106, 28});
                wing.lineTo({106, 38});
                wing.lineTo({14, 44});
                wing.close();
                c.fillPath(wing, paint);
                // The wing slopes, so the right strut starts 3 points higher than the left. Each
                // top reaches slightly into the wing to leave no gap, and both end at y = 70 on
                // the base. Moving the wing means moving these tops too.
                c.fillRect({34, 42, 8, 28}, Color::rgb(70, 72, 80));
                c.fillRect({78, 39, 8, 31}, Color::rgb(70, 72, 80));
                c.fillRect({20, 70, 84, 6}, Color::rgb(50, 52, 58));
            }};
}

// A nitrous bottle.
Picture Nitro()
{
    return {"nitro", {120, 90}, [](Canvas& c, Size) {
                BezierPath bottle = BezierPath::roundedRect({44, 22, 32, 60}, 12);
                // The gradient runs sideways from the bottle's left edge to its right, which makes
                // it look round; equal y values keep it level.
                c.fillLinearGradient(bottle, {44, 0}, {76, 0}, {Color::rgb(40, 90, 200), Color::rgb(90, 150, 255)}, {0, 1});
                // The neck reaches 2 points into the bottle, whose top is at y = 22, so the two
                // stay joined.
                c.fillRect({54, 10, 12, 14}, Color::rgb(170, 170, 180));
                Label(c, {44, 40, 32, 24}, "N₂O", 10, Color::white());
            }};
}

// The box page's way in: an "i" in a ring.
Picture InfoIcon()
{
    return {"infoComplect", {24, 24}, [](Canvas& c, Size) {
                // Ring and letter share the middle (12, 12), so move the two rectangles together.
                Stroke(c, BezierPath::ovalIn({2, 2, 20, 20}), Color::white(), 1.8);
                Label(c, {2, 3, 20, 18}, "i", 12, Color::white());
            }};
}


// The repair screen's action button: a face with its word.
Picture ActionButton(const char* name, const char* word, Color top, Color bottom)
{
    return {name, {180, 50}, [word, top, bottom](Canvas& c, Size s) {
                const BezierPath face = BezierPath::roundedRect({0, 0, s.width, s.height}, 10);
                c.fillLinearGradient(face, {0, 0}, {0, s.height}, {top, bottom}, {0, 1});
                // The 24-point strip leaves 13 points above and below it in the 50-point face. It
                // is fixed, so a change of the picture's height must be carried over here.
                Label(c, {0, 13, s.width, 24}, word, 15, Color::white());
            }};
}

// The diagnosis state beside a part: a gear in the state's colour.
Picture Gear(const char* name, Color colour)
{
    return {name, {16, 16}, [colour](Canvas& c, Size) {
                // Eight teeth, 45 degrees apart, run from 4 to 7.5 points out from the middle (8,
                // 8), so they keep within the 16-point picture.
                for (int i = 0; i < 8; ++i) {
                    const double a = i * M_PI / 4;
                    Stroke(c, Line({8 + 4 * std::cos(a), 8 + 4 * std::sin(a)}, {8 + 7.5 * std::cos(a), 8 + 7.5 * std::sin(a)}),
                           colour, 2.2);
                }
                // The ring's stroke covers 3.5 to 5.5 points from the middle, which hides the
                // teeth's inner ends and leaves the hub open.
                Stroke(c, BezierPath::ovalIn({3.5, 3.5, 9, 9}), colour, 2);
            }};
}

// A repairable part: a grey machine shape with its sign.
Picture PartIcon(const char* name, const char* sign, Color accent)
{
    return {name, {120, 90}, [sign, accent](Canvas& c, Size) {
                const BezierPath block = BezierPath::roundedRect({26, 20, 68, 52}, 8);
                c.fillLinearGradient(block, {0, 20}, {0, 72}, {Color::rgb(160, 164, 172), Color::rgb(86, 90, 98)}, {0, 1});
                // The two caps reach 2 points into the block, whose top is at y = 20, so no gap
                // shows.
                c.fillRect({40, 12, 10, 10}, Color::rgb(110, 114, 122));
                c.fillRect({70, 12, 10, 10}, Color::rgb(110, 114, 122));
                // Block, disc and sign share the middle (60, 46). The sign has only the disc's 32
                // points of width before it is clipped, so keep it to a few letters.
                c.fillPath(BezierPath::ovalIn({44, 30, 32, 32}), accent);
                Label(c, {44, 36, 32, 20}, sign, 13, Color::white());
            }};
}

// ---- The choice tiles and the first screens' tabs: a part of the car marked in orange. ----

enum class CarPart { body, disks, vinyl, frontGlass, rearGlass, headlights, under, left, right, clearance, clearanceEach };

// The rim takes 55% of the radius: r = 10 gives a tyre 20 across with a rim of 11 on it. The tyre
// must come first or it would cover the rim.
void CarWheel(Canvas& c, Point centre, double r, Color rim)
{
    c.fillPath(BezierPath::ovalIn({centre.x - r, centre.y - r, 2 * r, 2 * r}), Color::rgb(58, 60, 68));
    c.fillPath(BezierPath::ovalIn({centre.x - r * 0.55, centre.y - r * 0.55, r * 1.1, r * 1.1}), rim);
}

// Draws a line with a head at both ends. The points must differ, as the direction is divided by
// their distance.
void DoubleArrow(Canvas& c, Point a, Point b, Color colour)
{
    Stroke(c, Line(a, b), colour, 2.5);
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    // The direction from a to b, scaled to 5 points; (-uy, ux) is the same step turned by a right
    // angle.
    const double ux = dx / len * 5, uy = dy / len * 5;
    // The sign makes each head open towards the middle: forwards from a, backwards from b. From
    // (62, 44) to (62, 66) the step is (0, 5), so the head at a ends at (57, 49) and (67, 49), and
    // the one at b at (57, 61) and (67, 61).
    for (auto [tip, sign] : {std::pair<Point, double>{a, 1}, {b, -1}}) {
        Stroke(c, Line(tip, {tip.x + sign * ux - uy, tip.y + sign * uy + ux}), colour, 2.5);
        Stroke(c, Line(tip, {tip.x + sign * ux + uy, tip.y + sign * uy - ux}), colour, 2.5);
    }
}

// A car in profile, 120 by 70, with one part in orange.
Picture CarSide(const char* name, CarPart part)
{
    // Drawn from back to front: glow, body, stripes, glass, lamp, wheels, arrows. The car faces
    // right, so its front glass and headlights are on that side.
    return {name, {120, 70}, [part](Canvas& c, Size) {
                const Color paint = part == CarPart::body ? kOrange : Color::rgb(92, 94, 104);
                // The glows go under the body. The lower one starts where the body ends, at y =
                // 46, and the side ones show where they stick out past the body's ends.
                if (part == CarPart::under)
                    c.fillPath(BezierPath::ovalIn({14, 46, 96, 14}), kOrange.withAlpha(0.7));
                if (part == CarPart::left)
                    c.fillPath(BezierPath::ovalIn({2, 28, 34, 24}), kOrange.withAlpha(0.7));
                if (part == CarPart::right)
                    c.fillPath(BezierPath::ovalIn({86, 28, 34, 24}), kOrange.withAlpha(0.7));
                BezierPath body;
                body.moveTo({10, 46});
                body.lineTo({14, 34});
                body.lineTo({36, 30});
                body.lineTo({46, 20});
                body.lineTo({76, 20});
                body.lineTo({90, 30});
                body.lineTo({108, 34});
                body.lineTo({112, 46});
                body.close();
                c.fillPath(body, paint);
                // The stripes must come after the body and before the wheels, which then cover
                // them where they cross.
                if (part == CarPart::vinyl) {
                    c.fillRect({14, 36, 96, 3}, kOrange);
                    c.fillRect({14, 41, 96, 2}, kOrange);
                }
                const Color glass = Color::rgb(40, 44, 56);
                // The panes end at x = 60 and begin again at x = 63; the paint showing between
                // them is the pillar.
                BezierPath rear, front;
                rear.moveTo({40, 30});
                rear.lineTo({48, 23});
                rear.lineTo({60, 23});
                rear.lineTo({60, 30});
                rear.close();
                front.moveTo({63, 30});
                front.lineTo({63, 23});
                front.lineTo({75, 23});
                front.lineTo({85, 30});
                front.close();
                c.fillPath(rear, part == CarPart::rearGlass ? kOrange : glass);
                c.fillPath(front, part == CarPart::frontGlass ? kOrange : glass);
                if (part == CarPart::headlights) {
                    // The lamp turns white, and three beams fan out from it: starts at y = 36, 38
                    // and 40 lead to ends at y = 32, 37 and 42.
                    c.fillPath(BezierPath::ovalIn({102, 35, 8, 5}), Color::white());
                    for (int i = 0; i < 3; ++i)
                        Stroke(c, Line({113, 36.0 + i * 2}, {119, 32.0 + i * 5}), kOrange, 2);
                }
                // Centred on the body's lower edge and drawn over it, so the wheels need no arches
                // cut out of the outline.
                const Color rim = part == CarPart::disks ? kOrange : Color::rgb(170, 172, 180);
                CarWheel(c, {34, 46}, 10, rim);
                CarWheel(c, {90, 46}, 10, rim);
                if (part == CarPart::clearance)
                    DoubleArrow(c, {62, 44}, {62, 66}, kOrange);
                // Each arrow starts at y = 57, just under a tyre that ends at 56, and stops within
                // the 70-point height. The single arrow above stands midway between the wheels
                // instead.
                if (part == CarPart::clearanceEach) {
                    DoubleArrow(c, {34, 57}, {34, 69}, kOrange);
                    DoubleArrow(c, {90, 57}, {90, 69}, kOrange);
                }
            }};
}

// A wheel seen from the front, its setting shown by an orange mark; "П" front, "З" rear.
enum class WheelSetting { offset, camber, width, radius };

Picture WheelFront(const char* name, WheelSetting setting, const char* axle)
{
    return {name, {120, 70}, [setting, axle](Canvas& c, Size) {
                Stroke(c, Line({16, 62}, {104, 62}), kGrey, 2);
                // The radius is shown on a wheel seen from its side, with the arrow from the
                // centre to just past the tyre's edge. Returning here also skips the axle letter,
                // so main passes an empty one.
                if (setting == WheelSetting::radius) {
                    CarWheel(c, {60, 34}, 26, Color::rgb(170, 172, 180));
                    DoubleArrow(c, {60, 34}, {84, 22}, kOrange);
                    return;
                }
                const double w = setting == WheelSetting::width ? 30 : 20;
                // The tyre is drawn around (0, 0) after the shift to (60, 34), so the camber turn
                // goes about its own centre. Without the restore the marks and the letter below
                // would be shifted and tilted as well.
                c.save();
                c.translate(60, 34);
                if (setting == WheelSetting::camber)
                    c.rotate(0.25);
                c.fillPath(BezierPath::roundedRect({-w / 2, -27, w, 54}, 6), Color::rgb(58, 60, 68));
                c.fillRect({-w / 2 + 4, -12, w - 8, 24}, Color::rgb(170, 172, 180));
                c.restore();
                // Offset gets an arrow across the tyre, width one just above its top at y = 7. The
                // last branch is left to camber alone, as radius has returned: an upright line
                // against which the lean can be seen.
                if (setting == WheelSetting::offset)
                    DoubleArrow(c, {30, 34}, {90, 34}, kOrange);
                else if (setting == WheelSetting::width)
                    DoubleArrow(c, {42, 6}, {78, 6}, kOrange);
                else
                    Stroke(c, Line({60, 4}, {60, 64}), kOrange, 2);
                Label(c, {92, 40, 24, 22}, axle, 14, kOrange);
            }};
}

Picture Rim()
{
    return {"t_disks_icon", {120, 70}, [](Canvas& c, Size) {
                CarWheel(c, {60, 35}, 30, Color::rgb(190, 192, 200));
                // Five spokes, 72 degrees apart, the first pointing right. Their length of 16
                // stays within the rim's radius of 16.5; the hub drawn afterwards hides the place
                // where they meet.
                for (int i = 0; i < 5; ++i) {
                    const double a = i * 2 * M_PI / 5;
                    Stroke(c, Line({60, 35}, {60 + std::cos(a) * 16, 35 + std::sin(a) * 16}), Color::rgb(60, 62, 70), 4);
                }
                c.fillPath(BezierPath::ovalIn({55, 30, 10, 10}), kOrange);
            }};
}

Picture Horn()
{
    return {"t_horn_icon", {120, 70}, [](Canvas& c, Size) {
                BezierPath horn;
                horn.moveTo({30, 30});
                horn.lineTo({44, 30});
                horn.lineTo({66, 14});
                horn.lineTo({66, 56});
                horn.lineTo({44, 40});
                horn.lineTo({30, 40});
                horn.close();
                c.fillPath(horn, Color::rgb(170, 172, 180));
                // The waves grow outwards with r = 10, 18 and 26. Each is symmetrical about y =
                // 35, the horn's own axis: the first runs from (75, 25) to (75, 45).
                for (int i = 0; i < 3; ++i) {
                    const double r = 10 + i * 8;
                    BezierPath wave;
                    wave.moveTo({70 + r * 0.5, 35 - r});
                    wave.curveTo({70 + r * 0.5, 35 + r}, {70 + r * 1.3, 35 - r * 0.6}, {70 + r * 1.3, 35 + r * 0.6});
                    Stroke(c, wave, kOrange, 2.5);
                }
            }};
}

Picture ExhaustSound()
{
    return {"t_exhaust_sound_icon", {120, 70}, [](Canvas& c, Size) {
                c.fillPath(BezierPath::roundedRect({14, 30, 56, 14}, 4), Color::rgb(170, 172, 180));
                c.fillPath(BezierPath::ovalIn({64, 28, 10, 18}), Color::rgb(60, 62, 70));
                // The puffs stand at (78, 26), (89, 30) and (100, 14), the middle one set lower by
                // the i % 2 term, and fade from 90% to 70% and 50%.
                for (int i = 0; i < 3; ++i)
                    c.fillPath(BezierPath::ovalIn({78.0 + i * 11, 26.0 - i * 6 + (i % 2) * 10, 12, 12}), kOrange.withAlpha(0.9 - i * 0.2));
            }};
}

Picture Strobe()
{
    return {"t_stroboscope_icon", {120, 70}, [](Canvas& c, Size) {
                // Rays run from 14 to 30 points out, orange and blue in turn. The lamp's radius is
                // 10, so a gap of 4 remains around it.
                for (int i = 0; i < 8; ++i) {
                    const double a = i * M_PI / 4;
                    Stroke(c, Line({60 + std::cos(a) * 14, 35 + std::sin(a) * 14}, {60 + std::cos(a) * 30, 35 + std::sin(a) * 30}),
                           i % 2 ? Color::rgb(80, 150, 255) : kOrange, 3);
                }
                c.fillPath(BezierPath::ovalIn({50, 25, 20, 20}), Color::white());
            }};
}

Picture Hydraulics()
{
    return {"t_hydraulics_icon", {120, 70}, [](Canvas& c, Size) {
                c.fillPath(BezierPath::roundedRect({48, 30, 24, 34}, 3), Color::rgb(170, 172, 180));
                // The rod overlaps the cylinder by 2 points and the top plate then covers the
                // rod's upper end, so the three read as one piece.
                c.fillRect({56, 8, 8, 24}, kOrange);
                c.fillRect({44, 4, 32, 6}, Color::rgb(92, 94, 104));
                c.fillRect({52, 40, 16, 4}, Color::rgb(60, 62, 70));
            }};
}

Picture AirSuspension()
{
    return {"t_pnevmo_icon", {120, 70}, [](Canvas& c, Size) {
                c.fillRect({36, 6, 48, 6}, Color::rgb(92, 94, 104));
                // The ovals are 18 high at a step of 14, so each overlaps the one before by 4 like
                // folds of a bellows. They fill the space between the plates exactly, from y = 12
                // to 58.
                for (int i = 0; i < 3; ++i)
                    c.fillPath(BezierPath::ovalIn({40, 12.0 + i * 14, 40, 18}), i == 1 ? kOrange : Color::rgb(60, 62, 70));
                c.fillRect({36, 58, 48, 6}, Color::rgb(92, 94, 104));
            }};
}

Picture CloseButton()
{
    return {"closeButton", {36, 36}, [](Canvas& c, Size s) {
                // The solid red variant of the close buttons, with a heavier cross, 12 points
                // across.
                c.fillPath(BezierPath::ovalIn({1, 1, s.width - 2, s.height - 2}), kRed);
                Cross(c, {12, 12, s.width - 24, s.height - 24}, Color::white(), 2.5);
            }};
}

}  // namespace

// Run receives a callback that fills the list of pictures. A new picture takes a function
// returning a Picture and a line here; its name must differ from the rest, because the name
// decides the file it is written to.
int main(int argc, char** argv)
{
    return artkit::Run(argc, argv, [](std::vector<Picture>& out) {
        out.push_back(CloseTuning());
        out.push_back(BuyButton());
        out.push_back(ExitTuning());
        out.push_back(MainMenu());
        out.push_back(ReturnOrange());
        // The flag has to match the name: "выкл" is off and "вкл" is on, here and for the lights.
        out.push_back(Doors("двери выкл", false));
        out.push_back(Doors("двери вкл", true));
        out.push_back(Lights("фары выкл", false));
        out.push_back(Lights("фары вкл", true));
        out.push_back(MiniClose());
        out.push_back(LookCase());
        out.push_back(Coin("money 1", Color::rgb(120, 200, 90), "₽"));
        out.push_back(Coin("premiumCurrency", Color::rgb(255, 186, 8), "K"));
        out.push_back(OrangeBlock());
        out.push_back(StockIcon());
        out.push_back(ReviewIcon());
        out.push_back(Installed());
        out.push_back(Bought());
        out.push_back(BoxIcon());
        // The same numbers as kRed but written out, so a change to kRed does not reach this
        // spoiler.
        out.push_back(Spoiler("t_spoiler_sport", Color::rgb(226, 49, 12)));
        out.push_back(Spoiler("t_spoiler_carbon", Color::rgb(40, 40, 44)));
        out.push_back(Nitro());
        out.push_back(InfoIcon());
        out.push_back(ActionButton("diagnosticButton", "ДИАГНОСТИКА", kOrange, kDeepRed));
        out.push_back(ActionButton("fixButton", "РЕМОНТ", Color::rgb(30, 220, 140), Color::rgb(0, 150, 86)));
        out.push_back(Gear("greenGear", Color::rgb(0, 208, 120)));
        out.push_back(Gear("redGear", Color::rgb(255, 59, 48)));
        // The columns are file name, sign and disc colour. PartIcon keeps only the pointer to the
        // sign, which is fine after this array is gone because the literals live on.
        const struct {
            const char* name;
            const char* sign;
            Color accent;
        } parts[] = {{"engine", "ДВС", kRed},
                     {"airFilter", "AIR", Color::rgb(60, 140, 220)},
                     {"gas", "FUEL", Color::rgb(230, 150, 20)},
                     {"transmission", "КПП", Color::rgb(120, 90, 200)},
                     {"podveska", "SUS", Color::rgb(40, 160, 120)},
                     {"spark", "\u26A1\uFE0E", Color::rgb(240, 190, 20)},  // the sign, not the colour picture
                     {"accum2", "+ −", Color::rgb(50, 50, 56)},
                     {"accum", "+ −", Color::rgb(0, 150, 200)},
                     {"electroEngine", "EV", Color::rgb(0, 170, 220)},
                     {"t_brakes", "BRK", kRed},
                     {"t_turbo", "TRB", Color::rgb(230, 150, 20)},
                     {"t_differential", "DIF", Color::rgb(120, 90, 200)},
                     {"t_supercharger", "SC", Color::rgb(60, 140, 220)},
                     {"t_launch", "LC", Color::rgb(40, 160, 120)}};
        for (const auto& p : parts)
            out.push_back(PartIcon(p.name, p.sign, p.accent));
        // The numbered names do not tell the part: light1 to light4 are the headlights, the
        // underside and the left and right glows, and clearence2 is the one with an arrow under
        // each wheel.
        const std::pair<const char*, CarPart> cars[] = {
            {"bodyColor", CarPart::body},      {"disksColor", CarPart::disks},       {"vinils", CarPart::vinyl},
            {"forwardGlass", CarPart::frontGlass}, {"backGlass", CarPart::rearGlass}, {"light1", CarPart::headlights},
            {"light2", CarPart::under},        {"light3", CarPart::left},            {"light4", CarPart::right},
            {"clearence1", CarPart::clearance}, {"clearence2", CarPart::clearanceEach}};
        for (const auto& [name, part] : cars)
            out.push_back(CarSide(name, part));
        // For the first six, odd numbers show the front axle and even ones the rear, a pair for
        // each setting; wheels7 serves both axles.
        out.push_back(WheelFront("wheels1", WheelSetting::offset, "П"));
        out.push_back(WheelFront("wheels2", WheelSetting::offset, "З"));
        out.push_back(WheelFront("wheels3", WheelSetting::camber, "П"));
        out.push_back(WheelFront("wheels4", WheelSetting::camber, "З"));
        out.push_back(WheelFront("wheels5", WheelSetting::width, "П"));
        out.push_back(WheelFront("wheels6", WheelSetting::width, "З"));
        out.push_back(WheelFront("wheels7", WheelSetting::radius, ""));
        out.push_back(Rim());
        out.push_back(Horn());
        out.push_back(ExhaustSound());
        out.push_back(Strobe());
        out.push_back(Hydraulics());
        out.push_back(AirSuspension());
        out.push_back(CloseButton());
    });
}
