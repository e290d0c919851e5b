// The touch-control textures of the sample world.
//   1. Glyphs
//   2. The texture table
//   3. Painting and records

#include "tools/worldgen/TouchTextures.h"

#include <algorithm>
#include <cmath>

namespace {

// ---- 1. Glyphs ----------------------------------------------------------------------

enum class TouchGlyph { None, Plus, Minus, Cross, Up, Down, Left, Right, Dot, Ring, Square, Bars, Pause, Wave };

// Whether the glyph covers the point (gx, gy), both -1..1 across the glyph's square with
// y downwards. Every glyph stays within 0.55 of the centre, inside a disc's fill.
bool TouchGlyphCovers(TouchGlyph glyph, float gx, float gy)
{
    // ax and ay fold the glyph's square onto one quarter, so a shape that is symmetric about both
    // axes needs testing once only; r is the distance from the centre, for the round glyphs.
    const float ax = std::fabs(gx), ay = std::fabs(gy), r = std::sqrt(gx * gx + gy * gy);
    // A triangle pointing up: apex at y -0.4, base at y 0.35.
    auto up = [](float x, float y) { return y >= -0.4f && y <= 0.35f && std::fabs(x) <= (y + 0.4f) * 0.6f; };
    switch (glyph) {
    case TouchGlyph::None:
        return false;
    case TouchGlyph::Plus:
        return (ax < 0.12f && ay < 0.45f) || (ay < 0.12f && ax < 0.45f);
    case TouchGlyph::Minus:
        return ay < 0.12f && ax < 0.45f;
    // Turning the point by 45 degrees (0.7071 is 1/sqrt 2) makes the diagonals into axes, and the
    // test is then that of the plus. For (0.3, 0.3), u is about 0.42 and v is 0, so the point lies
    // on one arm.
    case TouchGlyph::Cross: {
        const float u = std::fabs(gx + gy) * 0.7071f, v = std::fabs(gx - gy) * 0.7071f;
        return (u < 0.1f && v < 0.45f) || (v < 0.1f && u < 0.45f);
    }
    case TouchGlyph::Up:
        return up(gx, gy);
    // The other three arrows feed the upward triangle changed coordinates. Negating y flips it.
    case TouchGlyph::Down:
        return up(gx, -gy);
    // With the axes swapped, gx plays the part of y: the apex falls at gx -0.4 and the base at gx
    // 0.35. Right negates gx as well, which puts its apex at gx 0.4.
    case TouchGlyph::Left:
        return up(gy, gx);
    case TouchGlyph::Right:
        return up(gy, -gx);
    case TouchGlyph::Dot:
        return r < 0.25f;
    case TouchGlyph::Ring:
        return r > 0.25f && r < 0.4f;
    case TouchGlyph::Square:
        return ax < 0.3f && ay < 0.3f;
    // Because ay is folded, the second test gives two bars, at gy -0.25 and 0.25, besides the one
    // through the middle; each is 0.14 high.
    case TouchGlyph::Bars:
        return ax < 0.4f && (ay < 0.07f || std::fabs(ay - 0.25f) < 0.07f);
    // The fold in ax makes one test draw both strokes, centred at gx -0.15 and 0.15.
    case TouchGlyph::Pause:
        return ay < 0.35f && std::fabs(ax - 0.15f) < 0.07f;
    // Across the width, gx * 7 runs from about -3.15 to 3.15, so the stroke shows one full period
    // of the sine.
    case TouchGlyph::Wave:
        return ax < 0.45f && std::fabs(gy - 0.15f * std::sin(gx * 7.0f)) < 0.08f;
    }
    return false;
}

// ---- 2. The texture table -----------------------------------------------------------

enum class TouchShape {
    Disc,     // a filled disc with a light rim
    Outline,  // the rim only over a faint fill (the move stick's ring)
    Bar,      // a 128 x 32 bar with a light border (the layout editor's buttons)
};

struct TouchTextureLook {
    const char* name;
    TouchShape shape;
    uint32_t fill;  // 0xRRGGBB
    TouchGlyph glyph;
};

// The order here is the order of the images and of the database records made from them.
constexpr TouchTextureLook kTouchTextureLooks[] = {
    // The driving and on-foot buttons.
    {"accelerate", TouchShape::Disc, 0x28A03C, TouchGlyph::Up},
    {"sprint", TouchShape::Disc, 0x3C8CC8, TouchGlyph::Right},
    {"hud_swim", TouchShape::Disc, 0x2878C8, TouchGlyph::Wave},
    {"brake", TouchShape::Disc, 0xBE3228, TouchGlyph::Down},
    {"handbrake", TouchShape::Disc, 0xC8781E, TouchGlyph::Pause},
    {"horn", TouchShape::Disc, 0xC8B428, TouchGlyph::Ring},
    {"shoot", TouchShape::Disc, 0xB42828, TouchGlyph::Dot},
    {"hud_car_extinguisher", TouchShape::Disc, 0x3CA0C8, TouchGlyph::Dot},
    {"hud_lockon", TouchShape::Disc, 0xC83C3C, TouchGlyph::Ring},
    {"punch", TouchShape::Disc, 0xC88C3C, TouchGlyph::Square},
    {"hud_extinguisher", TouchShape::Disc, 0x3CA0C8, TouchGlyph::Square},
    {"hydraulicCar", TouchShape::Disc, 0x7850A0, TouchGlyph::Plus},
    {"lock", TouchShape::Disc, 0x505050, TouchGlyph::Square},
    {"WidgetGetIn", TouchShape::Disc, 0x4646B4, TouchGlyph::Right},
    {"hud_menu", TouchShape::Disc, 0x3C3C3C, TouchGlyph::Bars},
    {"off_micro", TouchShape::Disc, 0x5A5A5A, TouchGlyph::Dot},
    {"micro_active", TouchShape::Disc, 0x28AA46, TouchGlyph::Dot},
    {"cam-toggle", TouchShape::Disc, 0x505050, TouchGlyph::Square},
    {"nbaton_widget", TouchShape::Disc, 0x1E3C96, TouchGlyph::Plus},
    {"helpin_widget", TouchShape::Disc, 0xC83C3C, TouchGlyph::Plus},
    {"hud_arrow_left", TouchShape::Disc, 0x5A5A5A, TouchGlyph::Left},
    {"hud_arrow_right", TouchShape::Disc, 0x5A5A5A, TouchGlyph::Right},
    {"speedo_lwidget", TouchShape::Disc, 0xC88C14, TouchGlyph::Up},
    {"hud_nitro", TouchShape::Disc, 0x1E6EDC, TouchGlyph::Up},
    {"hud_dive", TouchShape::Disc, 0x1E5AB4, TouchGlyph::Down},
    {"hud_plus", TouchShape::Disc, 0x5A5A5A, TouchGlyph::Plus},
    {"hud_minus", TouchShape::Disc, 0x5A5A5A, TouchGlyph::Minus},
    // The enter button's vehicle icons.
    {"hud_car", TouchShape::Disc, 0x4646B4, TouchGlyph::Square},
    {"hud_boat", TouchShape::Disc, 0x4646B4, TouchGlyph::Down},
    {"hud_train", TouchShape::Disc, 0x4646B4, TouchGlyph::Bars},
    {"hud_heli", TouchShape::Disc, 0x4646B4, TouchGlyph::Plus},
    {"hud_plane", TouchShape::Disc, 0x4646B4, TouchGlyph::Cross},
    {"hud_bike", TouchShape::Disc, 0x4646B4, TouchGlyph::Ring},
    // The move stick.
    {"hud_circle", TouchShape::Outline, 0xFFFFFF, TouchGlyph::None},
    {"hud_cane", TouchShape::Disc, 0xDCDCDC, TouchGlyph::None},
    // The touch event bar's ring.
    {"touch_bar", TouchShape::Outline, 0xFFFFFF, TouchGlyph::None},
    // The layout editor.
    {"gui_te_exit", TouchShape::Bar, 0xB43228, TouchGlyph::Cross},
    {"gui_te_reset", TouchShape::Bar, 0xC88C1E, TouchGlyph::Ring},
    {"gui_te_save", TouchShape::Bar, 0x28963C, TouchGlyph::Down},
    {"gui_te_trans", TouchShape::Bar, 0x464646, TouchGlyph::Square},
    {"gui_te_trans_sel", TouchShape::Bar, 0x2878C8, TouchGlyph::Square},
    {"gui_te_walk", TouchShape::Bar, 0x464646, TouchGlyph::Up},
    {"gui_te_walk_sel", TouchShape::Bar, 0x2878C8, TouchGlyph::Up},
};

// ---- 3. Painting and records --------------------------------------------------------

constexpr uint32_t kTouchRim = 0xEBEBEB, kTouchGlyph = 0xFFFFFF;

// The colour is packed as 0xRRGGBB with no alpha in it; the alpha travels beside it.
struct TouchTexel {
    uint32_t rgb;
    uint8_t alpha;
};

// Gives the colour of one texel, with hard edges and no blending. The tests run from the outside
// inwards and the first that matches decides, so their order matters.
TouchTexel TouchShade(const TouchTextureLook& look, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The glyph's square sits in the middle, as high as the image.
    const float half = float(h) * 0.5f;
    // Samples at the texel's centre and divides both axes by half the height, which keeps glyphs
    // undistorted on a wide bar: at 128 x 32 the left column has gx (0.5 - 64) / 16, about -3.97,
    // far outside any glyph.
    const float gx = (float(x) + 0.5f - float(w) * 0.5f) / half, gy = (float(y) + 0.5f - half) / half;
    if (look.shape == TouchShape::Bar) {
        const bool border = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        if (border)
            return {kTouchRim, 255};
        return {TouchGlyphCovers(look.glyph, gx, gy) ? kTouchGlyph : look.fill, 255};
    }
    const float r = std::sqrt(gx * gx + gy * gy);
    // In a 64 x 64 image the disc's edge is 30.4 texels from the centre and the rim starts at
    // about 26.2, so the rim is some four texels wide. The corners beyond are fully transparent.
    if (r > 0.95f)
        return {0, 0};
    if (r > 0.82f)
        return {kTouchRim, 255};
    // Returns before the glyph is looked at, so an outline never shows one; alpha 48 of 255 lets
    // what is behind show through.
    if (look.shape == TouchShape::Outline)
        return {look.fill, 48};
    return {TouchGlyphCovers(look.glyph, gx, gy) ? kTouchGlyph : look.fill, 255};
}

// Both sizes hold 4096 texels, so the reserve is 16384 bytes either way.
TouchTextureImage TouchPaint(const TouchTextureLook& look)
{
    TouchTextureImage image;
    image.name = look.name;
    image.width = look.shape == TouchShape::Bar ? 128 : 64;
    image.height = look.shape == TouchShape::Bar ? 32 : 64;
    image.rgba.reserve(size_t(image.width) * size_t(image.height) * 4);
    // Rows on the outside, top first, because TouchShade and the glyphs take y downwards and the
    // image stores its rows that way.
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const TouchTexel t = TouchShade(look, x, y, image.width, image.height);
            // Each cast keeps the low byte after the shift: 0x28A03C is stored as 0x28, 0xA0,
            // 0x3C.
            image.rgba.push_back(uint8_t(t.rgb >> 16));
            image.rgba.push_back(uint8_t(t.rgb >> 8));
            image.rgba.push_back(uint8_t(t.rgb));
            image.rgba.push_back(t.alpha);
        }
    return image;
}

}  // namespace

std::vector<TouchTextureImage> SampleWorld_TouchTextures()
{
    std::vector<TouchTextureImage> out;
    for (const TouchTextureLook& look : kTouchTextureLooks)
        out.push_back(TouchPaint(look));
    return out;
}

// The name must match exactly, case included. Bars and outlines also have a fill in the table but
// give 0 here.
uint32_t SampleWorld_TouchTextureFill(const std::string& name)
{
    for (const TouchTextureLook& look : kTouchTextureLooks)
        if (name == look.name && look.shape == TouchShape::Disc)
            return look.fill;
    return 0;
}

std::vector<TexDbWriterTexture> SampleWorld_ImageRecords(const std::vector<TouchTextureImage>& images)
{
    std::vector<TexDbWriterTexture> out;
    for (const TouchTextureImage& image : images) {
        // 32-bit with alpha, one level; the same record in both archives.
        TexDbWriterImage record = TexDbWriter_SolidRgba8(uint32_t(image.width), uint32_t(image.height), 1, 0);
        // The solid image supplies the record's size and format; its texels are replaced whole.
        // The level takes the length of rgba, which is not checked here, so the caller must pass
        // width * height * 4 bytes.
        record.levels[0].assign(image.rgba.begin(), image.rgba.end());
        // Serialised only after the texels are in place, and once, since both archives take the
        // same bytes.
        const std::string bytes = TexDbWriter_Record(record);
        out.push_back({image.name, bytes, bytes});
    }
    return out;
}

// Paints every image afresh on each call; nothing is cached.
std::vector<TexDbWriterTexture> SampleWorld_TouchTextureDatabase()
{
    return SampleWorld_ImageRecords(SampleWorld_TouchTextures());
}
