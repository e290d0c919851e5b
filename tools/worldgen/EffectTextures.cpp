// The shadow, light-pool and corona sprites of the sample world.
#include "tools/worldgen/EffectTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Coverage 0..1 at (x, y) in picture units (-1..1 from the centre).
using EffectShape = std::function<float(float x, float y)>;

// White light (colour and alpha follow the shape) or a dark shadow (black, alpha only).
TouchTextureImage EffectPaint(const char* name, int32_t size, bool light, const EffectShape& shape)
{
    TouchTextureImage image;
    image.name = name;
    image.width = image.height = size;
    image.rgba.reserve(size_t(size) * size_t(size) * 4);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f) / float(size) * 2.0f - 1.0f;
            const float v = (float(y) + 0.5f) / float(size) * 2.0f - 1.0f;
            const auto byte = [](float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
            const uint8_t c = byte(shape(u, v));
            const uint8_t colour = light ? c : 0;
            image.rgba.insert(image.rgba.end(), {colour, colour, colour, c});
        }
    return image;
}

// A pool of light: the colour fades with the shape while the coverage stays whole, so a
// pool drawn at half strength (its vertex alpha) is not dropped by immediate geometry's
// half-alpha test; added light outside the shape is black and adds nothing.
TouchTextureImage EffectPool(const char* name, int32_t size, const EffectShape& shape)
{
    TouchTextureImage image = EffectPaint(name, size, true, shape);
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    return image;
}

// 1 inside radius `inner`, falling to 0 at `outer`.
float EffectFalloff(float d, float inner, float outer)
{
    return std::clamp((outer - d) / (outer - inner), 0.0f, 1.0f);
}

float EffectRadius(float x, float y) { return std::sqrt(x * x + y * y); }

// A rounded box blob: the distance to a box of half sizes (bx, by), soft over `soft`.
float EffectBox(float x, float y, float bx, float by, float soft)
{
    const float dx = std::max(std::fabs(x) - bx, 0.0f), dy = std::max(std::fabs(y) - by, 0.0f);
    return EffectFalloff(std::sqrt(dx * dx + dy * dy), 0.0f, soft);
}

// A lamp's beam across the road at x, t of the way from the lamp (0) to the far end (1):
// soft at its sides, its half width growing from `atLamp` by `spread` over the length.
float Beam(float x, float t, float atLamp, float spread)
{
    const float halfWidth = atLamp + spread * t;
    return EffectFalloff(std::fabs(x), 0.5f * halfWidth, halfWidth);
}

// Along a beam: brightest a little way out from the lamp, fading towards the far end.
float BeamAlong(float t) { return std::min(t / 0.1f, 1.0f) * std::pow(1.0f - t, 1.5f); }

// One headlight's light on the road: the pool's front vector points ahead of the car, so
// the picture's bottom edge (y 1) lies at the lamp and its top (y -1) at the far end. The
// beam is narrow at the lamp and widens ahead.
float HeadlightBeam(float x, float y)
{
    const float t = (1.0f - y) / 2.0f;  // 0 at the lamp, 1 at the far end
    return Beam(x, t, 0.12f, 0.78f) * BeamAlong(t);
}

// Both headlights' light, a pool 11 wide and 14 long (the single one's is 6 by 10): the two
// lamps' beams side by side, from some 0.65 either side of the car's middle (0.12 across the
// picture), each as wide for its length as the single lamp's, merging a few metres ahead.
float HeadlightsBeams(float x, float y)
{
    const float t = (1.0f - y) / 2.0f;
    const float left = Beam(x + 0.12f, t, 0.065f, 0.6f), right = Beam(x - 0.12f, t, 0.065f, 0.6f);
    return (1.0f - (1.0f - left) * (1.0f - right)) * BeamAlong(t);
}

}  // namespace

std::vector<TouchTextureImage> SampleWorld_ShadowAndCoronaTextures()
{
    const auto disc = [](float inner, float outer) {
        return [=](float x, float y) { return EffectFalloff(EffectRadius(x, y), inner, outer); };
    };
    const auto ring = [](float radius, float width) {
        return [=](float x, float y) { return EffectFalloff(std::fabs(EffectRadius(x, y) - radius), 0.0f, width); };
    };
    return {
        // Ground shadows: dark shapes of full coverage with a short soft edge (immediate
        // geometry drops what is less than half covered, so the shadow's own strength,
        // its vertex alpha, sets how dark it is).
        EffectPaint("shad_car", 64, false, [](float x, float y) { return EffectBox(x, y, 0.75f, 0.8f, 0.15f); }),
        EffectPaint("shad_ped", 64, false, [](float x, float y) { return EffectFalloff(EffectRadius(x, y), 0.7f, 0.9f); }),
        EffectPaint("shad_heli", 64, false, [](float x, float y) { return EffectBox(x, y, 0.2f, 0.75f, 0.15f); }),
        EffectPaint("shad_bike", 64, false, [](float x, float y) { return EffectBox(x, y, 0.35f, 0.8f, 0.15f); }),
        EffectPaint("shad_rcbaron", 64, false, [](float x, float y) { return EffectBox(x, y, 0.6f, 0.6f, 0.2f); }),
        EffectPaint("lamp_shad_64", 64, false, [](float x, float y) { return EffectBox(x, y, 0.15f, 0.8f, 0.15f); }),
        // Blood is drawn in its own colour: a white shape the red vertex colour tints.
        EffectPaint("bloodpool_64", 64, true, [](float x, float y) { return EffectFalloff(EffectRadius(x, y), 0.7f, 0.95f); }),
        EffectPaint("wincrack_32", 32, false, [](float x, float y) {
            return std::fabs(x - y) < 0.06f || std::fabs(x + 0.5f * y) < 0.06f ? 1.0f : 0.0f;
        }),
        // Light pools and glows: white light fading out.
        EffectPaint("shad_exp", 64, true, disc(0.0f, 1.0f)),
        EffectPool("lamppool_64", 64, disc(0.0f, 1.0f)),
        EffectPaint("headlight", 64, true, HeadlightsBeams),
        EffectPaint("headlight1", 64, true, HeadlightBeam),
        EffectPaint("reflection01", 64, true, disc(0.3f, 1.0f)),
        EffectPaint("walk_dont", 32, true, [](float x, float y) { return std::fabs(x) < 0.7f && std::fabs(y) < 0.7f ? 1.0f : 0.0f; }),
        EffectPaint("coronastar", 64, true, [](float x, float y) {
            const float r = EffectRadius(x, y);
            const float rays = std::max(EffectFalloff(std::fabs(x), 0.0f, 0.08f), EffectFalloff(std::fabs(y), 0.0f, 0.08f));
            return std::max(EffectFalloff(r, 0.1f, 0.7f), rays * EffectFalloff(r, 0.0f, 1.0f));
        }),
        EffectPaint("coronamoon", 64, true, disc(0.8f, 0.9f)),
        EffectPaint("coronareflect", 64, true, ring(0.6f, 0.3f)),
        EffectPaint("coronaheadlightline", 64, true, [](float x, float y) {
            return EffectFalloff(std::fabs(y), 0.0f, 0.2f) * EffectFalloff(std::fabs(x), 0.2f, 1.0f);
        }),
        EffectPaint("coronahex", 64, true, [](float x, float y) {
            const float ax = std::fabs(x), ay = std::fabs(y);
            return EffectFalloff(std::max(ay, 0.866f * ax + 0.5f * ay), 0.6f, 0.8f);
        }),
        EffectPaint("coronacircle", 64, true, disc(0.6f, 0.8f)),
        EffectPaint("coronaringa", 64, true, ring(0.7f, 0.15f)),
        // Tyre marks: plain white and opaque (the mark's colour and strength come with its
        // vertices; immediate geometry drops what is less than half covered).
        EffectPaint("particleskid", 8, true, [](float, float) { return 1.0f; }),
        EffectPaint("streek", 64, true, [](float x, float y) {
            return EffectFalloff(std::fabs(y), 0.0f, 0.15f) * EffectFalloff(std::fabs(x), 0.0f, 1.0f);
        }),
    };
}
