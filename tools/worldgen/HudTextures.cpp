// The HUD and dashboard textures of the sample world.
//   1. Shapes and strokes
//   2. Pictures of the status panel, sights and weapons
//   3. Pictures of the dashboard
//   4. The texture table, painting and records

#include "tools/worldgen/HudTextures.h"
#include "tools/worldgen/RadarTiles.h"

#include "tools/worldgen/EffectTextures.h"
#include "tools/worldgen/PlateAndLitterTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// ---- 1. Shapes and strokes ------------------------------------------------------------

// A colour with coverage; pictures are painted back to front over a clear texel.
struct HudRgba {
    // Each channel runs from 0 to 1, and the colour is not multiplied by its coverage. The
    // defaults make a clear texel, which is what the painters return outside their shapes.
    float r = 0, g = 0, b = 0, a = 0;
};

// Takes the colour as 0xRRGGBB with its coverage apart: 0xE8B830 gives r 232/255, g 184/255 and b
// 48/255. A colour of 0 is therefore opaque black, not clear.
HudRgba HudRgb(uint32_t rgb, float a = 1.0f)
{
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, a};
}

// `top` over `under`.
HudRgba HudOver(const HudRgba& under, const HudRgba& top)
{
    // The lower layer shows only through what the top leaves open: 0.5 over 0.5 covers 0.5 + 0.5 *
    // 0.5 = 0.75.
    const float a = top.a + under.a * (1.0f - top.a);
    // With both layers clear there is no colour to weigh, and mix would divide by zero.
    if (a <= 0.0f)
        return {};
    // Dividing by the joint coverage brings the result back to a plain colour, so it can go
    // through HudOver again. White at 0.35 over an opaque channel of 0.2 gives 0.35 + 0.2 * 0.65 =
    // 0.48.
    const auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1.0f - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

struct HudPoint {
    float x, y;
};

// Projects p onto the line through a and b, holds the foot of the projection between the two ends
// and measures to it. Beyond an end the distance is to the end itself, so strokes get round caps.
float HudSegmentDistance(HudPoint p, HudPoint a, HudPoint b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // A segment of no length counts as the point a, which also keeps the division from meeting a
    // zero.
    const float t = len2 > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    const float ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// A stroked glyph: segments in a unit cell (x right, y down).
struct HudStroke {
    HudPoint a, b;
};
using HudGlyph = std::vector<HudStroke>;

// Segment digits: the seven segments of a digit cell, lit per digit.
HudGlyph HudDigitGlyph(int digit)
{
    static const HudStroke kSegments[7] = {
        {{0.2f, 0.1f}, {0.8f, 0.1f}}, {{0.8f, 0.1f}, {0.8f, 0.5f}}, {{0.8f, 0.5f}, {0.8f, 0.9f}},
        {{0.2f, 0.9f}, {0.8f, 0.9f}}, {{0.2f, 0.5f}, {0.2f, 0.9f}}, {{0.2f, 0.1f}, {0.2f, 0.5f}},
        {{0.2f, 0.5f}, {0.8f, 0.5f}}};
    // One mask for each digit, with bit s standing for kSegments[s]. The order of the segments is
    // thus part of this table, and reordering them means rewriting the masks.
    static const uint8_t kLit[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    HudGlyph glyph;
    // The remainder wraps a digit of 10 or more back into the table, so 12 draws as 2. The digit
    // must not be negative.
    for (int s = 0; s < 7; ++s)
        if (kLit[digit % 10] & (1 << s))
            glyph.push_back(kSegments[s]);
    return glyph;
}

// Holds just the signs that the badges, labels and icons below use. Another character yields an
// empty glyph, which paints nothing and raises no error, so new lettering needs its case added
// here first.
HudGlyph HudLetterGlyph(char letter)
{
    switch (letter) {
    case 'K':
        return {{{0.2f, 0.1f}, {0.2f, 0.9f}}, {{0.8f, 0.1f}, {0.2f, 0.55f}}, {{0.4f, 0.45f}, {0.8f, 0.9f}}};
    case 'M':
        return {{{0.15f, 0.9f}, {0.15f, 0.1f}}, {{0.15f, 0.1f}, {0.5f, 0.6f}}, {{0.5f, 0.6f}, {0.85f, 0.1f}},
                {{0.85f, 0.1f}, {0.85f, 0.9f}}};
    case 'H':
        return {{{0.2f, 0.1f}, {0.2f, 0.9f}}, {{0.8f, 0.1f}, {0.8f, 0.9f}}, {{0.2f, 0.5f}, {0.8f, 0.5f}}};
    case 'L':
        return {{{0.25f, 0.1f}, {0.25f, 0.9f}}, {{0.25f, 0.9f}, {0.8f, 0.9f}}};
    case '%':
        // One long slash, with two short strokes in place of the sign's circles.
        return {{{0.8f, 0.1f}, {0.2f, 0.9f}}, {{0.2f, 0.15f}, {0.35f, 0.3f}}, {{0.65f, 0.7f}, {0.8f, 0.85f}}};
    case 'V':
        return {{{0.15f, 0.1f}, {0.5f, 0.9f}}, {{0.5f, 0.9f}, {0.85f, 0.1f}}};
    case 'X':
        return {{{0.2f, 0.1f}, {0.8f, 0.9f}}, {{0.8f, 0.1f}, {0.2f, 0.9f}}};
    case '2':
        return HudDigitGlyph(2);
    case 'R':  // the rouble sign: a P with a bar through its stem
        return {{{0.3f, 0.1f}, {0.3f, 0.9f}},  {{0.3f, 0.1f}, {0.65f, 0.1f}}, {{0.65f, 0.1f}, {0.8f, 0.3f}},
                {{0.8f, 0.3f}, {0.65f, 0.5f}}, {{0.65f, 0.5f}, {0.15f, 0.5f}}, {{0.15f, 0.7f}, {0.6f, 0.7f}}};
    default:
        return {};
    }
}

// Whether (x, y) of the cell lies on the glyph's strokes of half-width w.
bool HudOnGlyph(const HudGlyph& glyph, float x, float y, float w)
{
    // A point near one stroke is enough, so strokes that share an end join without a seam. The
    // distance is measured in cell units: a cell that is not square on the texture stretches the
    // stroke's thickness along with the letter.
    for (const HudStroke& s : glyph)
        if (HudSegmentDistance({x, y}, s.a, s.b) < w)
            return true;
    return false;
}

// Shapes in picture units 0..1 (x right, y down).
bool HudInCircle(float x, float y, float cx, float cy, float r)
{
    // Comparing squares saves the root. The rim itself is outside.
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
}

// Pulls the point to the nearest place in the box shrunk by the radius, then asks whether it lies
// within the radius of that place. Away from the corners the box test decides; in a corner the
// circle cuts. Both sides must be at least twice the radius long, since std::clamp needs its lower
// bound not above its upper one.
bool HudInRoundRect(float x, float y, float x0, float y0, float x1, float y1, float radius)
{
    const float cx = std::clamp(x, x0 + radius, x1 - radius), cy = std::clamp(y, y0 + radius, y1 - radius);
    // HudInCircle excludes its rim, so without the small addition points exactly on a straight
    // edge would drop out although the comparisons before it include them.
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && HudInCircle(x, y, cx, cy, radius + 1e-6f);
}

// Each edge gives a signed value telling on which side the point lies. The corners may be listed
// in either turning direction, because only a mixture of signs puts the point outside.
bool HudInTriangle(float x, float y, HudPoint a, HudPoint b, HudPoint c)
{
    const auto side = [&](HudPoint p, HudPoint q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    // A zero, meaning a point on an edge line, counts for neither sign, so triangles sharing an
    // edge leave no gap between them.
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

bool HudInStar(float x, float y, float cx, float cy, float r)
{
    // Five points: inside when inside any of the five triangles from the centre to a tip.
    constexpr float kPi = 3.14159265f;
    for (int i = 0; i < 5; ++i) {
        // Angles start at -90 degrees, which is up because y grows downwards, and step by 72: the
        // second tip is at -18 degrees.
        const float tip = -kPi / 2.0f + float(i) * 2.0f * kPi / 5.0f;
        const float left = tip - kPi / 5.0f, right = tip + kPi / 5.0f;
        const HudPoint t{cx + r * std::cos(tip), cy + r * std::sin(tip)};
        // The notches lie 36 degrees either side of a tip at 0.4 of its radius. Neighbouring
        // points share one, as -90 + 36 and -18 - 36 are both -54 degrees, so the five kites close
        // into one star.
        const HudPoint l{cx + 0.4f * r * std::cos(left), cy + 0.4f * r * std::sin(left)};
        const HudPoint q{cx + 0.4f * r * std::cos(right), cy + 0.4f * r * std::sin(right)};
        if (HudInTriangle(x, y, {cx, cy}, l, t) || HudInTriangle(x, y, {cx, cy}, t, q))
            return true;
    }
    return false;
}

bool HudInHeart(float x, float y)
{
    // The triangle's upper corners at 0.13 and 0.87 sit about where the circles are that wide at y
    // 0.44 (0.32 - 0.18 = 0.14), so the outline runs from lobe to point without a step.
    return HudInCircle(x, y, 0.32f, 0.36f, 0.2f) || HudInCircle(x, y, 0.68f, 0.36f, 0.2f) ||
           HudInTriangle(x, y, {0.13f, 0.44f}, {0.87f, 0.44f}, {0.5f, 0.88f});
}

bool HudInShield(float x, float y)
{
    // The triangle begins at 0.49, just above the rectangle's end at 0.5, so the two overlap and
    // no row is lost at the joint.
    return (x > 0.18f && x < 0.82f && y > 0.12f && y < 0.5f) ||
           HudInTriangle(x, y, {0.18f, 0.49f}, {0.82f, 0.49f}, {0.5f, 0.92f});
}

bool HudInDrop(float x, float y)
{
    // At y 0.55 the circle is about 0.25 wide either side of the middle, the same as the
    // triangle's base, so the slanted sides run into the round bottom.
    return HudInCircle(x, y, 0.5f, 0.62f, 0.26f) || HudInTriangle(x, y, {0.5f, 0.08f}, {0.25f, 0.55f}, {0.75f, 0.55f});
}

using HudPainter = std::function<HudRgba(float x, float y)>;

// ---- 2. Pictures of the status panel, sights and weapons ----------------------------------

constexpr uint32_t kHudPanelColour = 0x14181E, kHudAccent = 0xE8B830, kHudLight = 0xF2F2F2;

// A translucent panel with rounded corners, a thin opaque border and an accent line along
// its top.
HudPainter HudPanel(float accentHeight)
{
    // The tests go from the outside in, and the first that matches sets the colour: clear corners,
    // accent line, border, then the translucent middle. Moving the border test before the accent
    // would leave only the inner part of the accent line.
    return [accentHeight](float x, float y) {
        if (!HudInRoundRect(x, y, 0.01f, 0.02f, 0.99f, 0.98f, 0.12f))
            return HudRgba{};
        // With a height of 0 this cannot be true, as the test above has already dropped y below
        // 0.02, so the panel has no accent. At 0.06 on a 64-texel panel the line is about 3.8
        // texels high.
        if (y < 0.02f + accentHeight)
            return HudRgb(kHudAccent);
        // The inset is 0.01 across but 0.025 down because the panels are wider than tall: on 256 x
        // 64 that makes a border of about 2.6 by 1.6 texels.
        if (!HudInRoundRect(x, y, 0.02f, 0.045f, 0.98f, 0.955f, 0.11f))
            return HudRgb(0x5A6470);
        return HudRgb(kHudPanelColour, 0.72f);
    };
}

// A bar: a dark trough, or a fill from one colour (left) to another (right) with a light
// top edge.
HudPainter HudBar(uint32_t from, uint32_t to, bool trough)
{
    return [=](float x, float y) {
        // The trough ignores both colours, so its row in the table passes zeros. Its dark lines
        // take the top and bottom tenth.
        if (trough)
            return y < 0.1f || y > 0.9f ? HudRgb(0x0A0A0A) : HudRgb(0x3A3A3A, 0.9f);
        const HudRgba a = HudRgb(from), b = HudRgb(to);
        // Blends channel by channel along the bar. Halfway from 0xB41E1E to 0xF05A3C, red is (180
        // + 240) / 2 = 210 and green (30 + 90) / 2 = 60.
        HudRgba c{a.r + (b.r - a.r) * x, a.g + (b.g - a.g) * x, a.b + (b.b - a.b) * x, 1.0f};
        if (y < 0.25f)
            c = HudOver(c, HudRgb(0xFFFFFF, 0.35f));
        return c;
    };
}

// A filled shape with a dark outline one picture unit of `edge` wide.
HudPainter HudIcon(std::function<bool(float, float)> inside, uint32_t fill, float edge = 0.06f)
{
    // The fill is tested first, so the outline lies wholly outside the shape and never eats into
    // it. Holes in a shape get the outline along their inner side too. `inside` must cope with
    // coordinates a little below 0 or above 1, since the shifted probes leave the picture near its
    // border.
    return [=](float x, float y) {
        if (inside(x, y))
            return HudRgb(fill);
        // A point belongs to the outline when one of its four diagonal neighbours at distance
        // `edge` on each axis is in the shape.
        for (float dx : {-edge, edge})
            for (float dy : {-edge, edge})
                if (inside(x + dx, y + dy))
                    return HudRgb(0x101010);
        return HudRgba{};
    };
}

HudPainter HudGlyphIcon(const HudGlyph& glyph, uint32_t colour, float width)
{
    return [=](float x, float y) {
        // The narrow stroke is tested before the wide one; the other way round the dark outline
        // would cover the glyph.
        if (HudOnGlyph(glyph, x, y, width))
            return HudRgb(colour);
        if (HudOnGlyph(glyph, x, y, width + 0.05f))
            return HudRgb(0x101010);
        return HudRgba{};
    };
}

// The radar's round back: a dark disc, a faint grid, a light rim.
HudRgba HudRadarBack(float x, float y)
{
    const float r = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f));
    if (r > 0.49f)
        return {};
    if (r > 0.45f)
        return HudRgb(kHudLight);
    // The grid is one upright line, one level line and a ring halfway out. At 128 texels the lines
    // are 2 * 0.006 * 128, about 1.5 texels, wide.
    const bool grid = std::fabs(x - 0.5f) < 0.006f || std::fabs(y - 0.5f) < 0.006f || std::fabs(r - 0.25f) < 0.005f;
    return grid ? HudRgb(0x4A6A58) : HudRgb(0x1C2A24, 0.85f);
}

// A sight: a ring and four ticks with a gap in the middle, in one colour.
HudPainter HudSight(uint32_t colour, float ring, float tick = 0.012f)
{
    return [=](float x, float y) {
        const float dx = x - 0.5f, dy = y - 0.5f, r = std::sqrt(dx * dx + dy * dy);
        // A ring of 0 means no ring. Without the first test it would paint a dot of radius 0.015
        // in the middle, where the sight should be clear.
        const bool onRing = ring > 0.0f && std::fabs(r - ring) < 0.015f;
        // The limits on r keep the ticks out of the middle and short of the picture's border.
        const bool onTick = (std::fabs(dx) < tick && r > 0.08f && r < 0.45f) ||
                            (std::fabs(dy) < tick && r > 0.08f && r < 0.45f);
        return onRing || onTick ? HudRgb(colour) : HudRgba{};
    };
}

// The scopes are drawn as one quarter mirrored about the screen centre: the top-left
// quarter of the whole sight, its centre at the bottom-right corner.
HudPainter HudQuarter(HudPainter whole)
{
    // Halving the coordinates shows only 0 to 0.5 of the whole: the corner (1, 1) asks for its
    // centre (0.5, 0.5). A 128-texel quarter is therefore as fine as a whole sight of 256 texels.
    return [=](float x, float y) { return whole(x * 0.5f, y * 0.5f); };
}

// A weapon's side view: barrel and body from the left, grip below, and a stock or a
// blade by kind.
enum class HudWeaponShape { Fist, Blade, Stick, Pistol, Long, Rifle, Saw, Canister, Flower };

HudPainter HudWeapon(HudWeaponShape shape)
{
    // Each kind must set this. An empty std::function would pass into HudIcon unnoticed and throw
    // std::bad_function_call only when the first texel is painted.
    std::function<bool(float, float)> inside;
    switch (shape) {
    case HudWeaponShape::Fist:
        inside = [](float x, float y) {
            return HudInRoundRect(x, y, 0.25f, 0.3f, 0.75f, 0.75f, 0.12f) ||
                   HudInRoundRect(x, y, 0.15f, 0.42f, 0.35f, 0.62f, 0.08f);
        };
        break;
    case HudWeaponShape::Blade:
        inside = [](float x, float y) {
            return HudInTriangle(x, y, {0.08f, 0.5f}, {0.6f, 0.38f}, {0.6f, 0.56f}) ||
                   HudInRoundRect(x, y, 0.6f, 0.4f, 0.92f, 0.56f, 0.05f);
        };
        break;
    case HudWeaponShape::Stick:
        inside = [](float x, float y) { return HudSegmentDistance({x, y}, {0.1f, 0.75f}, {0.9f, 0.25f}) < 0.07f; };
        break;
    case HudWeaponShape::Pistol:
        inside = [](float x, float y) {
            // The two triangles share a diagonal and together make the slanted four-sided grip,
            // overlapping the barrel from 0.45 to 0.48 so that no gap shows.
            return HudInRoundRect(x, y, 0.15f, 0.3f, 0.85f, 0.48f, 0.04f) ||
                   HudInTriangle(x, y, {0.55f, 0.45f}, {0.82f, 0.45f}, {0.78f, 0.85f}) ||
                   HudInTriangle(x, y, {0.55f, 0.45f}, {0.78f, 0.85f}, {0.58f, 0.85f});
        };
        break;
    case HudWeaponShape::Long:
        inside = [](float x, float y) {
            return HudInRoundRect(x, y, 0.04f, 0.36f, 0.7f, 0.48f, 0.03f) ||
                   HudInRoundRect(x, y, 0.55f, 0.36f, 0.96f, 0.56f, 0.05f) ||
                   HudInTriangle(x, y, {0.58f, 0.5f}, {0.7f, 0.5f}, {0.66f, 0.72f});
        };
        break;
    case HudWeaponShape::Rifle:
        inside = [](float x, float y) {
            return HudInRoundRect(x, y, 0.04f, 0.38f, 0.7f, 0.47f, 0.03f) ||
                   HudInRoundRect(x, y, 0.35f, 0.36f, 0.75f, 0.55f, 0.04f) ||
                   HudInTriangle(x, y, {0.72f, 0.4f}, {0.97f, 0.42f}, {0.97f, 0.66f}) ||
                   HudInRoundRect(x, y, 0.45f, 0.5f, 0.53f, 0.75f, 0.03f);
        };
        break;
    case HudWeaponShape::Saw:
        inside = [](float x, float y) {
            // The remainder repeats every 0.05 and its first half is a tooth, so twelve fit before
            // x 0.6. They reach down to 0.42, into the bar that starts at 0.4, and so stay
            // attached to it.
            const bool teeth = y > 0.36f && y < 0.42f && std::fmod(x * 20.0f, 1.0f) < 0.5f && x < 0.6f;
            return teeth || HudInRoundRect(x, y, 0.05f, 0.4f, 0.6f, 0.55f, 0.05f) ||
                   HudInRoundRect(x, y, 0.55f, 0.3f, 0.95f, 0.7f, 0.1f);
        };
        break;
    case HudWeaponShape::Canister:
        inside = [](float x, float y) {
            return HudInRoundRect(x, y, 0.32f, 0.25f, 0.68f, 0.9f, 0.12f) ||
                   HudInRoundRect(x, y, 0.42f, 0.1f, 0.58f, 0.26f, 0.03f);
        };
        break;
    case HudWeaponShape::Flower:
        inside = [](float x, float y) {
            return HudInCircle(x, y, 0.5f, 0.3f, 0.16f) || HudSegmentDistance({x, y}, {0.5f, 0.4f}, {0.5f, 0.9f}) < 0.04f;
        };
        break;
    }
    // Half the usual outline, as some barrels are only about 0.1 high and a 0.06 border would
    // outweigh them.
    return HudIcon(inside, 0xE6E6E6, 0.03f);
}

// The server's badge: a dark rounded plate with an accent border and the town's initials;
// `tint` colours the plate (the red and grey variants of other server kinds).
HudPainter HudServerBadge(uint32_t tint, const std::string& letters)
{
    // Paints from the rim inwards: clear outside the plate, the accent border, the letters, then
    // the plate itself. `letters` must hold at least one character, because the index below is
    // limited to its size minus one.
    return [=](float x, float y) {
        if (!HudInRoundRect(x, y, 0.02f, 0.04f, 0.98f, 0.96f, 0.2f))
            return HudRgba{};
        if (!HudInRoundRect(x, y, 0.05f, 0.1f, 0.95f, 0.9f, 0.17f))
            return HudRgb(kHudAccent);
        const float n = float(letters.size());
        // Maps the lettering area, x 0.15 to 0.85 and y 0.2 to 0.8, onto 0..1.
        const float u = (x - 0.15f) / 0.7f, v = (y - 0.2f) / 0.6f;
        if (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f) {
            // The whole part picks the letter and the rest is the place in its cell: with two
            // letters, u 0.6 gives 1.2, the second letter at 0.2. The limit guards against u * n
            // rounding up to n.
            const int i = std::min(int(u * n), int(letters.size()) - 1);
            if (HudOnGlyph(HudLetterGlyph(letters[size_t(i)]), u * n - float(i), v, 0.1f))
                return HudRgb(0xFFFFFF);
        }
        return HudRgb(tint, 0.9f);
    };
}

// The loading picture: a dusk sky over a dark skyline, the badge in the middle.
HudRgba HudLoadingPicture(float x, float y)
{
    // The badge fills 0.3 of each side. On the 512 x 256 picture that is about 154 by 77 texels,
    // the same two-to-one shape as the separate logo textures, so its letters keep their
    // proportions.
    const float bx = (x - 0.35f) / 0.3f, by = (y - 0.35f) / 0.3f;
    if (bx >= 0.0f && bx <= 1.0f && by >= 0.0f && by <= 1.0f) {
        const HudRgba badge = HudServerBadge(0x202830, "KV")(bx, by);
        // The badge's clear corners fall through to the sky and skyline instead of punching holes
        // in the picture.
        if (badge.a > 0.0f)
            return badge;
    }
    // Blocks of the skyline: heights from the block's index.
    const int block = int(x * 16.0f);
    // Multiplying by 7 and taking the remainder by 5 shuffles the heights: blocks 0 to 4 get 0, 2,
    // 4, 1, 3 steps, so their tops lie at 0.7, 0.62, 0.54, 0.66 and 0.58, and then the pattern
    // repeats. A smaller y is a taller block.
    const float top = 0.7f - 0.04f * float((block * 7) % 5);
    if (y > top)
        return HudRgb(0x12161C);
    // Reaches 1 at y 0.7, the top of the lowest blocks, so the sky has its full warm colour where
    // it meets them.
    const float t = std::clamp(y / 0.7f, 0.0f, 1.0f);
    return {0.12f + 0.6f * t, 0.14f + 0.3f * t, 0.3f + 0.1f * t, 1.0f};
}

// ---- 3. Pictures of the dashboard -------------------------------------------------------

constexpr uint32_t kSpeedoFace = 0x101418, kSpeedoRim = 0xD8D8D8, kSpeedoLit = 0x46D26E;

// The dial: a dark face, a light rim, a tick every 30 degrees of the upper half.
HudRgba HudSpeedoDial(float x, float y)
{
    constexpr float kPi = 3.14159265f;
    const float dx = x - 0.5f, dy = y - 0.5f, r = std::sqrt(dx * dx + dy * dy);
    if (r > 0.49f)
        return {};
    if (r > 0.455f)
        return HudRgb(kSpeedoRim);
    if (r > 0.36f && dy < 0.0f) {
        // dy is negated because y grows downwards. The test for the upper half keeps the angle
        // between 0 and 180, so the remainder below is never negative.
        const float a = std::atan2(-dy, dx) / kPi * 180.0f;  // 0 right .. 180 left
        // Adding half a step before the remainder and taking it off after gives the signed
        // distance to the nearest multiple of 30: 31 becomes 46, 16, then 1, and 29 becomes 44,
        // 14, then -1. Without the shift only the side past each tick would match.
        if (std::fabs(std::fmod(a + 15.0f, 30.0f) - 15.0f) < 1.6f)
            return HudRgb(kSpeedoRim);
    }
    return HudRgb(kSpeedoFace, 0.9f);
}

// The speed arc's texture: a band of the upper half disc (its centre at the bottom middle)
// running from green on the left through yellow to red on the right.
HudRgba HudSpeedoBand(float x, float y)
{
    // x is stretched to -1..1 while y spans -1..0. On a picture twice as wide as tall this makes
    // the band truly round.
    const float dx = (x - 0.5f) * 2.0f, dy = y - 1.0f, r = std::sqrt(dx * dx + dy * dy);
    if (r > 0.98f || r < 0.78f)
        return {};
    const float t = std::clamp(x, 0.0f, 1.0f);
    // Red rises over the left half and green falls over the right. Both halves give red 1 and
    // green 0.85 in the middle, so yellow has no visible break there.
    return t < 0.5f ? HudRgba{t * 2.0f, 0.85f, 0.25f, 1.0f} : HudRgba{1.0f, 0.85f * (2.0f - 2.0f * t), 0.15f, 1.0f};
}

// The scale over the dial: ticks and a thin arc in the upper half.
HudRgba HudSpeedoScale(float x, float y)
{
    constexpr float kPi = 3.14159265f;
    const float dx = (x - 0.5f) * 2.0f, dy = y - 1.0f, r = std::sqrt(dx * dx + dy * dy);
    // The arc is tested before the ticks and reaches from 0.94 to 0.98, so the ticks below, which
    // end at 0.96, run into it.
    if (std::fabs(r - 0.96f) < 0.02f)
        return HudRgb(kSpeedoRim);
    const float a = std::atan2(-dy, dx) / kPi * 180.0f;
    // The same nearest-multiple test as on the dial, with steps of 15 degrees and a half step of
    // 7.5, which puts a tick at both ends of the arc.
    if (r > 0.82f && r < 0.96f && std::fabs(std::fmod(a + 7.5f, 15.0f) - 7.5f) < 1.2f)
        return HudRgb(kSpeedoRim);
    return {};
}

// A quarter band with its centre at the top right (the launch gauge's arcs).
HudPainter HudSpeedoQuarter(uint32_t colour)
{
    return [=](float x, float y) {
        // The band touches the left and bottom edges almost fully, as its outer radius of 0.98
        // nearly spans the picture.
        const float dx = x - 1.0f, dy = y, r = std::sqrt(dx * dx + dy * dy);
        return r > 0.7f && r < 0.98f ? HudRgb(colour) : HudRgba{};
    };
}

// The digit strip: digit n drawn in segments between texels start[n] and end[n] of the
// 820-texel width, the texels the dashboard cuts it at.
constexpr int32_t kHudDigitStripWidth = 820;
// Starts and ends pair up by digit, in texels of the full strip, with the end excluded. The spans
// are uneven and must not overlap, since the first match wins; the texels between them stay clear.
constexpr float kHudDigitStart[10] = {6, 84, 154, 239, 317, 398, 475, 573, 650, 738};
constexpr float kHudDigitEnd[10] = {78, 140, 226, 310, 387, 467, 549, 639, 722, 811};

HudRgba HudSpeedoDigits(float x, float y)
{
    const float texel = x * float(kHudDigitStripWidth);
    for (int d = 0; d < 10; ++d)
        if (texel >= kHudDigitStart[d] && texel < kHudDigitEnd[d]) {
            // Stretches the unit cell over the digit's own span: texel 112 lies in digit 1, at
            // (112 - 84) / 56 = 0.5. A narrower span gives a narrower digit with thinner upright
            // strokes.
            const float cx = (texel - kHudDigitStart[d]) / (kHudDigitEnd[d] - kHudDigitStart[d]);
            return HudOnGlyph(HudDigitGlyph(d), cx, y, 0.09f) ? HudRgb(0xFFFFFF) : HudRgba{};
        }
    return {};
}

// A text of stroked letters side by side.
HudPainter HudLabel(const std::string& letters, uint32_t colour)
{
    // Every letter gets an equal share of the width, and `letters` must not be empty. The stroke
    // follows the cell's shape: three letters on 32 x 16 have cells about 10.7 wide, so the
    // half-width of 0.09 is some 1 texel across and 1.4 down.
    return [=](float x, float y) {
        const float n = float(letters.size());
        const int i = std::min(int(x * n), int(letters.size()) - 1);
        const HudGlyph glyph = HudLetterGlyph(letters[size_t(i)]);
        return HudOnGlyph(glyph, x * n - float(i), y, 0.09f) ? HudRgb(colour) : HudRgba{};
    };
}

// A turn arrow pointing left (mirror: right).
HudPainter HudArrow(bool right, uint32_t colour)
{
    return [=](float x, float y) {
        // Flipping x lets one set of coordinates serve both directions.
        const float u = right ? 1.0f - x : x;
        // The shaft starts at 0.42, inside the head that ends at 0.45, so its rounded corners are
        // hidden.
        const bool in = HudInTriangle(u, y, {0.1f, 0.5f}, {0.45f, 0.15f}, {0.45f, 0.85f}) ||
                        HudInRoundRect(u, y, 0.42f, 0.35f, 0.9f, 0.65f, 0.05f);
        return in ? HudRgb(colour) : HudRgba{};
    };
}

// A side wing of the dial: a dark plate with a light edge towards the dial.
HudPainter HudWing(bool right)
{
    return [=](float x, float y) {
        // u counts from the side next to the dial, which is the picture's left for the right wing
        // and its right for the left wing. The light edge is thus always at low u.
        const float u = right ? x : 1.0f - x;
        if (!HudInRoundRect(u, y, 0.0f, 0.15f, 0.98f, 0.85f, 0.2f))
            return HudRgba{};
        return u < 0.06f ? HudRgb(kSpeedoRim) : HudRgb(kSpeedoFace, 0.85f);
    };
}

// ---- 4. The texture table, painting and records -------------------------------------------

struct HudTextureLook {
    const char* name;
    int32_t width, height;
    // Receives 0..1 on both axes whatever the texture's size, so a picture that is not square
    // stretches its shapes unless the painter allows for it.
    HudPainter paint;
};

// Each row is complete in itself: name, size in texels and painter. Adding a picture takes one row
// here, and the rows' order is the order of the images. The painters are built anew on each call.
std::vector<HudTextureLook> HudTextureLooks()
{
    using W = HudWeaponShape;
    const auto icon = [](std::function<bool(float, float)> f, uint32_t fill) { return HudIcon(std::move(f), fill); };
    return {
        // The status panel.
        {"hud_up", 256, 64, HudPanel(0.06f)},
        {"hud_center", 256, 128, HudPanel(0.0f)},
        {"hud_down", 256, 128, HudPanel(0.0f)},
        {"hud_up_water", 256, 64,
         [](float x, float y) {
             // The panel is four times as wide as tall, so x * 4 gives the drop square units and
             // keeps it in the left quarter: its middle, 0.5, falls at x 0.1375, about texel 35.
             HudRgba c = HudPanel(0.06f)(x, y);
             return HudInDrop(x * 4.0f - 0.05f, y) ? HudOver(c, HudRgb(0x3C9BE6)) : c;
         }},
        {"hud_up_water_red", 256, 64,
         [](float x, float y) {
             // The same drop at the same place, so the two panels differ only in its colour.
             HudRgba c = HudPanel(0.06f)(x, y);
             return HudInDrop(x * 4.0f - 0.05f, y) ? HudOver(c, HudRgb(0xE63C32)) : c;
         }},
        {"hud_scale", 128, 16, HudBar(0, 0, true)},
        {"hud_health_scale", 128, 16, HudBar(0xB41E1E, 0xF05A3C, false)},
        {"hud_armor_scale", 128, 16, HudBar(0x7890A8, 0xC8D8E8, false)},
        {"hud_suit_scale", 128, 16, HudBar(0x1E9682, 0x50DCB4, false)},
        {"hud_heart", 64, 64, icon(HudInHeart, 0xE03232)},
        {"hud_armor", 64, 64, icon(HudInShield, 0xA8B8C8)},
        {"hud_helmet", 64, 64,
         icon([](float x, float y) { return (HudInCircle(x, y, 0.5f, 0.6f, 0.36f) && y < 0.62f) ||
                                            HudInRoundRect(x, y, 0.1f, 0.58f, 0.9f, 0.72f, 0.04f); },
              0x50A0C8)},
        {"hud_ruble", 64, 64, HudGlyphIcon(HudLetterGlyph('R'), 0xF2D24A, 0.08f)},
        {"hud_star", 64, 64, icon([](float x, float y) { return HudInStar(x, y, 0.5f, 0.53f, 0.45f); }, 0xF2C832)},
        {"hud_back", 128, 128, HudRadarBack},
        {"radardisc", 128, 128,
         [](float x, float y) {
             const float r = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f));
             // The same radii as the rim of HudRadarBack, with everything inside left clear.
             return r > 0.45f && r < 0.49f ? HudRgb(kHudLight) : HudRgba{};
         }},
        // The radar's sprites: the player's mark pointing up, the map's you-are-here arrow and
        // the map waypoint (a clear centre in a red ring).
        {"radar_centre", 32, 32,
         icon([](float x, float y) { return HudInTriangle(x, y, {0.5f, 0.1f}, {0.2f, 0.85f}, {0.8f, 0.85f}); },
              0xF2F2F2)},
        {"arrow", 32, 32,
         icon([](float x, float y) { return HudInTriangle(x, y, {0.5f, 0.05f}, {0.15f, 0.95f}, {0.85f, 0.95f}); },
              kHudAccent)},
        {"radar_waypoint", 32, 32,
         [](float x, float y) {
             const float r = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f));
             // The colour 0 is opaque black here: the ring is red from 0.28 to 0.36 and has a
             // black border out to 0.44.
             return r > 0.28f && r < 0.44f ? HudRgb(r < 0.36f ? 0xFF484D : 0) : HudRgba{};
         }},
        // Sights.
        {"sitesniper", 128, 128, HudQuarter(HudSight(0x101010, 0.3f))},
        // Drawn small (a quarter of its 64 units for a pistol): thick ticks.
        {"siteM16", 64, 64, HudSight(0xF0F0F0, 0.0f, 0.06f)},
        {"sitelaser", 128, 128, HudQuarter(HudSight(0xE03232, 0.3f))},
        {"siterocket", 64, 64, HudSight(0xF0F0F0, 0.35f)},
        {"laserdot", 32, 32, icon([](float x, float y) { return HudInCircle(x, y, 0.5f, 0.5f, 0.3f); }, 0xFF2020)},
        {"viewfinder_128", 128, 128,
         HudQuarter([](float x, float y) {
             // The absolute values describe all four corner brackets at once, though HudQuarter
             // then shows only the top-left one. Each bracket is an upright and a level bar that
             // meet near 0.4 from the centre.
             const float u = std::fabs(x - 0.5f), v = std::fabs(y - 0.5f);
             const bool corner = (u > 0.38f && u < 0.42f && v > 0.28f && v < 0.42f) ||
                                 (v > 0.38f && v < 0.42f && u > 0.28f && u < 0.42f);
             return corner ? HudRgb(0xF0F0F0) : HudRgba{};
         })},
        {"bleeder", 64, 64, icon(HudInDrop, 0xB41414)},
        {"target256", 128, 128,
         [](float x, float y) {
             const float r = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f));
             return (r > 0.36f && r < 0.44f) || (r > 0.16f && r < 0.2f) ? HudRgb(0xFFFFFF) : HudRgba{};
         }},
        // The server's badge and its marks, and the loading picture.
        {"logozk", 256, 128, HudServerBadge(0x1E2A38, "KV")},
        {"logozkred", 256, 128, HudServerBadge(0x8C1E1E, "KV")},
        {"logozkgrey", 256, 128, HudServerBadge(0x505050, "KV")},
        {"logozkx2", 64, 32, HudServerBadge(0x1E2A38, "X2")},
        {"logozkx2time", 64, 32, HudServerBadge(0x1E2A38, "X2")},
        {"loadsc0", 512, 256, HudLoadingPicture},
        // Weapon icons.
        {"hud_weapon_fist", 64, 64, HudWeapon(W::Fist)},
        {"hud_weapon_baton", 64, 64, HudWeapon(W::Stick)},
        {"hud_weapon_knife", 64, 64, HudWeapon(W::Blade)},
        {"hud_weapon_chainsaw", 64, 64, HudWeapon(W::Saw)},
        {"hud_weapon_dyldo", 64, 64, HudWeapon(W::Stick)},
        {"floweraicon", 64, 64, HudWeapon(W::Flower)},
        {"hud_weapon_colt", 64, 64, HudWeapon(W::Pistol)},
        {"hud_weapon_pistol", 64, 64, HudWeapon(W::Pistol)},
        {"hud_weapon_shotgun", 64, 64, HudWeapon(W::Long)},
        {"hud_weapon_staff", 64, 64, HudWeapon(W::Stick)},
        {"hud_weapon_ak", 64, 64, HudWeapon(W::Rifle)},
        {"hud_weapon_m16", 64, 64, HudWeapon(W::Rifle)},
        {"hud_weapon_rifle", 64, 64, HudWeapon(W::Long)},
        {"hud_weapon_sniper", 64, 64, HudWeapon(W::Long)},
        {"hud_weapon_extinguisher", 64, 64, HudWeapon(W::Canister)},
        // The dashboard.
        {"speedo_center", 128, 128, HudSpeedoDial},
        {"speedo_blink", 128, 128,
         [](float x, float y) {
             const float r = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f));
             return r > 0.45f && r < 0.49f ? HudRgb(kSpeedoLit) : HudRgba{};
         }},
        {"speedo_scale", 128, 64, HudSpeedoScale},
        {"speedo_scale2", 128, 64, HudSpeedoBand},
        {"speedo_scale3", 128, 64, HudSpeedoBand},
        {"speedo_scale4", 64, 64, HudSpeedoQuarter(0x7FCD43)},
        {"speedo_scale5", 64, 64, HudSpeedoQuarter(0x303030)},
        {"speedo_scale6", 64, 64, HudSpeedoQuarter(0xFFDF43)},
        {"speedo_lscale", 128, 64, HudSpeedoScale},
        {"speedo_lscale2", 128, 64, HudSpeedoBand},
        {"speedo_digits", kHudDigitStripWidth, 64, HudSpeedoDigits},
        {"speedo_KM", 64, 32, HudLabel("KM", 0xD8D8D8)},
        {"speedo_H", 32, 16, HudLabel("KMH", 0xD8D8D8)},
        {"speedo_percent", 32, 32, HudLabel("%", 0xFFFFFF)},
        {"speedo_L", 32, 32, HudLabel("L", 0xFFFFFF)},
        {"speedo_left", 128, 64, HudWing(false)},
        {"speedo_right", 128, 64, HudWing(true)},
        {"speedo_arrow", 128, 64, HudArrow(false, 0x5A5A5A)},
        {"speedo_arrowa", 128, 64, HudArrow(false, kSpeedoLit)},
        {"speedo_blinker", 32, 32,
         icon([](float x, float y) { return HudInCircle(x, y, 0.5f, 0.5f, 0.35f); }, 0x5A5A5A)},
        {"speedo_ablinker", 32, 32,
         icon([](float x, float y) { return HudInCircle(x, y, 0.5f, 0.5f, 0.35f); }, kSpeedoLit)},
        {"speedo_doors", 64, 64,
         icon([](float x, float y) { return HudInRoundRect(x, y, 0.25f, 0.15f, 0.75f, 0.85f, 0.08f) &&
                                            !HudInRoundRect(x, y, 0.33f, 0.22f, 0.67f, 0.45f, 0.04f); },
              0xFFFFFF)},
        {"speedo_engine", 64, 64,
         icon([](float x, float y) { return HudInRoundRect(x, y, 0.2f, 0.3f, 0.8f, 0.75f, 0.06f) ||
                                            HudInRoundRect(x, y, 0.35f, 0.18f, 0.65f, 0.32f, 0.03f); },
              0xFFFFFF)},
        {"speedo_fuel", 64, 64,
         icon([](float x, float y) { return (HudInRoundRect(x, y, 0.2f, 0.15f, 0.6f, 0.9f, 0.06f) &&
                                             !HudInRoundRect(x, y, 0.28f, 0.24f, 0.52f, 0.45f, 0.03f)) ||
                                            HudSegmentDistance({x, y}, {0.6f, 0.35f}, {0.8f, 0.55f}) < 0.05f; },
              0xFFFFFF)},
        {"speedo_efuel", 64, 64,
         icon([](float x, float y) { return HudInTriangle(x, y, {0.55f, 0.08f}, {0.25f, 0.55f}, {0.5f, 0.55f}) ||
                                            HudInTriangle(x, y, {0.45f, 0.92f}, {0.75f, 0.45f}, {0.5f, 0.45f}); },
              0xFFFFFF)},
        {"speedo_health", 64, 64, icon(HudInHeart, 0xFFFFFF)},
        {"speedo_lblip", 16, 16, icon([](float x, float y) { return HudInCircle(x, y, 0.5f, 0.5f, 0.4f); }, 0xFFFFFF)},
        {"speedo_lbar", 128, 32, HudBar(0x303030, 0x303030, false)},
        {"speedo_lbar2", 128, 32, HudBar(0xC8A028, 0xFFDF43, false)},
        {"speedo_lbar3", 128, 32, HudBar(0x50A032, 0x7FCD43, false)},
        {"speedo_lrocket", 64, 64,
         icon([](float x, float y) { return HudInRoundRect(x, y, 0.38f, 0.2f, 0.62f, 0.8f, 0.1f) ||
                                            HudInTriangle(x, y, {0.38f, 0.8f}, {0.2f, 0.95f}, {0.45f, 0.8f}) ||
                                            HudInTriangle(x, y, {0.62f, 0.8f}, {0.8f, 0.95f}, {0.55f, 0.8f}); },
              0xFFFFFF)},
        {"speedo_lhelp", 256, 128, HudPanel(0.0f)},
    };
}

// Runs the painter over each texel, row by row from the top, and stores four bytes a texel in the
// order red, green, blue, alpha.
TouchTextureImage HudPaint(const HudTextureLook& look)
{
    TouchTextureImage image;
    image.name = look.name;
    image.width = look.width;
    image.height = look.height;
    // The factors are widened before multiplying, so the product is not formed in 32-bit signed
    // arithmetic.
    image.rgba.reserve(size_t(image.width) * size_t(image.height) * 4);
    // Four samples a texel smooth the shapes' edges.
    constexpr float kOffsets[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const auto& o : kOffsets) {
                const HudRgba c = look.paint((float(x) + o[0]) / float(image.width),
                                             (float(y) + o[1]) / float(image.height));
                // Weighting by coverage keeps clear samples, whose colour is black, from darkening
                // the edges. One opaque white sample among three clear ones sums to r 1 and a 1,
                // so the texel stays white with an alpha of 0.25, stored as 64.
                r += c.r * c.a;
                g += c.g * c.a;
                b += c.b * c.a;
                a += c.a;
            }
            const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            // With four clear samples there is nothing to divide by, and the texel becomes black
            // with no coverage.
            image.rgba.push_back(byte(a > 0 ? r / a : 0));
            image.rgba.push_back(byte(a > 0 ? g / a : 0));
            image.rgba.push_back(byte(a > 0 ? b / a : 0));
            // The colour was divided by the summed coverage, but the coverage itself is averaged
            // over the samples, so this 4 must match the number of offsets.
            image.rgba.push_back(byte(a / 4.0f));
        }
    return image;
}

}  // namespace

std::vector<TouchTextureImage> SampleWorld_HudTextures()
{
    std::vector<TouchTextureImage> out;
    for (const HudTextureLook& look : HudTextureLooks())
        out.push_back(HudPaint(look));
    return out;
}

// Joins the HUD pictures, radar tiles, effect sprites and plate and litter pictures into one list
// and converts it in a single call, so they end up in the same set of records.
std::vector<TexDbWriterTexture> SampleWorld_HudTextureDatabase()
{
    std::vector<TouchTextureImage> images = SampleWorld_HudTextures();
    for (TouchTextureImage& tile : SampleWorld_RadarTiles())
        images.push_back(std::move(tile));
    // The vector is returned by value and the loop keeps it alive until it ends, so the pictures
    // can be moved out of it, which spares copying their pixels.
    for (TouchTextureImage& effect : SampleWorld_ShadowAndCoronaTextures())
        images.push_back(std::move(effect));
    for (TouchTextureImage& picture : SampleWorld_PlateAndLitterTextures())
        images.push_back(std::move(picture));
    return SampleWorld_ImageRecords(images);
}
