// The sample world's particle table, water file and effect textures.
//   1. The particle kinds
//   2. The water
//   3. The textures

#include "tools/worldgen/SampleEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// ---- 1. The particle kinds --------------------------------------------------------------

// One kind's columns 1 to 40 of the file, in the file's order.
struct SampleKind {
    const char* name;
    int r = 255, g = 255, b = 255, variation = 0;
    int fadeR = 0, fadeG = 0, fadeB = 0, fadeTime = 0;
    float size = 0.2f, expansion = 0.0f;
    int intensity = 255, intensityFadeTime = 0, intensityFadeAmount = 0;
    int alpha = 255, alphaFadeTime = 0, alphaFadeAmount = 0;
    int driftAngleStart = 0, driftAngleTime = 0, driftAngleStep = 0;
    float driftRadiusStart = 0.0f;
    int driftRadiusTime = 0;
    float driftRadiusStep = 0.0f;
    int animationSpeed = 0, startFrame = 0, finalFrame = 0, rotationSpeed = 0;
    float gravity = 0.0f;
    int friction = 0, life = 1000;
    float positionError = 0.0f, velocityError = 0.0f, expansionError = 0.0f;
    int rotationError = 0, lifeSpread = 0;
    float trail = 0.0f, stretchX = 0.0f, stretchY = 0.0f, wind = 0.0f, createRange = 0.0f;
    int flags = 0;
};

// The frames a second the game runs at by default: a particle's life is counted in
// milliseconds, its alpha fade by frames.
constexpr int kFramesPerSecond = 30;

// A rising, fading puff of smoke; the callers change what differs. Each frame a particle
// loses a whole alpha fade amount / fade time, so the puff takes the least step that
// empties its alpha within the frames of its life, and the time that step takes.
SampleKind Puff(const char* name, int grey, int alpha, float size, float expansion, int life)
{
    SampleKind k{name};
    k.r = k.g = k.b = grey;
    k.variation = 10;
    k.size = size;
    k.expansion = expansion;
    k.alpha = alpha;
    const int frames = std::max(1, life * kFramesPerSecond / 1000);
    const int step = (alpha + frames - 1) / frames;
    k.alphaFadeTime = (alpha + step - 1) / step;
    k.alphaFadeAmount = step * k.alphaFadeTime;
    k.gravity = -0.002f;
    k.friction = 95;
    k.life = life;
    k.positionError = 0.05f;
    k.velocityError = 0.01f;
    k.wind = 1.0f;
    k.flags = 0x4;  // drawn over the scene with its alpha
    return k;
}

// A small bright point: sparks, drops, shells.
SampleKind Bit(const char* name, int r, int g, int b, float size, float gravity, int life, int flags)
{
    SampleKind k{name};
    k.r = r;
    k.g = g;
    k.b = b;
    k.size = size;
    k.gravity = gravity;
    k.friction = 99;
    k.life = life;
    k.velocityError = 0.02f;
    k.flags = flags;
    return k;
}

std::vector<SampleKind> SampleKinds()
{
    std::vector<SampleKind> k;
    k.push_back(Bit("RAIN_FINE", 200, 210, 230, 0.05f, 0.02f, 800, 0x10));
    k.push_back(Bit("RAIN_SOFT", 200, 210, 230, 0.05f, 0.02f, 800, 0x10));
    k.push_back(Bit("SPARK_HOT", 255, 220, 140, 0.04f, 0.01f, 400, 0x8));
    // Wheel dust on grass, gravel and dirt, and on sand.
    k.push_back(Puff("DUST_WHEEL", 170, 150, 0.2f, 0.01f, 900));
    k.push_back(Puff("DUST_SAND", 190, 160, 0.3f, 0.015f, 1400));
    k.push_back(Puff("SMOKE_HEAVY", 60, 180, 0.5f, 0.02f, 3000));
    k.push_back(Bit("BLOOD_DROP", 150, 0, 0, 0.05f, 0.01f, 1500, 0x1));
    k.push_back(Bit("BLOOD_SPRAY", 150, 0, 0, 0.06f, 0.01f, 1500, 0x1));
    k.push_back(Bit("BLOOD_MIST", 120, 0, 0, 0.1f, 0.005f, 600, 0x4));
    k.push_back(Bit("LEAF", 90, 120, 40, 0.15f, 0.001f, 3000, 0x4));
    k.push_back(Bit("GUNGE", 120, 110, 60, 0.08f, 0.01f, 1500, 0x2));
    k.push_back(Bit("PAPER", 230, 230, 220, 0.2f, 0.0005f, 5000, 0x4));
    k.push_back(Puff("SMOKE_PLUME", 80, 160, 0.4f, 0.015f, 2500));
    k.push_back(Puff("FLAME_SMALL", 255, 200, 0.3f, 0.0f, 400));
    k.push_back(Puff("FLAME_TIP", 255, 200, 0.2f, 0.0f, 200));
    k.push_back(Bit("MUZZLE_FLASH", 255, 230, 160, 0.3f, 0.0f, 60, 0x80));
    k.push_back(Bit("MUZZLE_FLASH_BIG", 255, 230, 160, 0.5f, 0.0f, 60, 0x80));
    k.push_back(Bit("UNUSED_17", 255, 255, 255, 0.1f, 0.0f, 100, 0x4));
    // The guns' smoke at the muzzle (a shot's three puffs): dense enough to show for the
    // frames it lives, as its fade empties it within them.
    k.push_back(Puff("TYRE_RUBBER", 220, 200, 0.2f, 0.01f, 900));
    k.push_back(Puff("GUN_SMOKE", 200, 120, 0.2f, 0.01f, 900));
    for (int i = 20; i <= 22; ++i) {
        static char names[3][16];
        std::snprintf(names[i - 20], sizeof names[0], "SMOKE_%d", i);
        k.push_back(Puff(names[i - 20], 120, 140, 0.4f, 0.015f, 2000));
    }
    k.push_back(Bit("HEAT_HAZE", 255, 255, 255, 0.5f, 0.0f, 500, 0x4));
    k.push_back(Puff("STEAM_LIGHT", 230, 100, 0.3f, 0.01f, 1500));
    k.push_back(Bit("RAINDROP", 200, 210, 230, 0.05f, 0.02f, 800, 0x10));
    k.push_back(Puff("CAR_SPLASH", 220, 140, 0.3f, 0.02f, 700));
    k.push_back(Puff("FLAME_BURN", 255, 180, 0.4f, 0.0f, 500));
    k.push_back(Puff("SMOKE_STEAM", 200, 100, 0.3f, 0.01f, 1500));
    for (int i = 29; i <= 33; ++i) {
        static char names[5][16];
        std::snprintf(names[i - 29], sizeof names[0], "SMOKE_THIN_%d", i);
        k.push_back(Puff(names[i - 29], 200, 100, 0.3f, 0.01f, 1500));
    }
    k.push_back(Bit("RAIN_HEAVY", 200, 210, 230, 0.05f, 0.03f, 800, 0x11));
    k.push_back(Bit("RAIN_DROP_SMALL", 200, 210, 230, 0.05f, 0.03f, 800, 0x11));
    k.push_back(Bit("SPLASH_RING", 210, 220, 240, 0.2f, 0.0f, 300, 0x4));
    k.push_back(Bit("SPLASH_RING_BIG", 210, 220, 240, 0.3f, 0.0f, 300, 0x4));
    k.push_back(Bit("SPLASH_UP", 210, 220, 240, 0.15f, 0.0f, 300, 0x4));
    k.push_back(Puff("WATER_SPRAY", 210, 120, 0.2f, 0.01f, 800));
    {
        SampleKind lens = Bit("LENS_DROP", 200, 210, 230, 0.1f, 0.0f, 2000, 0x404);
        lens.alphaFadeTime = 100;
        lens.alphaFadeAmount = 200;
        k.push_back(lens);
    }
    k.push_back(Bit("LENS_SPARE", 200, 210, 230, 0.1f, 0.0f, 2000, 0x404));
    for (int i = 42; i <= 45; ++i) {
        static char names[4][16];
        std::snprintf(names[i - 42], sizeof names[0], "EXPLOSION_%d", i);
        SampleKind e = Puff(names[i - 42], 255, 255, 0.6f, 0.02f, 800);
        e.flags = 0x80;
        k.push_back(e);
    }
    k.push_back(Puff("SEA_SPRAY", 230, 120, 0.5f, 0.02f, 700));
    k.push_back(Puff("BOAT_WAKE", 230, 120, 0.5f, 0.02f, 1500));
    k.push_back(Puff("RUBBER_SKID", 210, 120, 0.2f, 0.01f, 800));
    k.push_back(Puff("SPLASH_HIDDEN", 220, 120, 0.3f, 0.02f, 500));
    k.push_back(Puff("SMOKE_50", 140, 120, 0.4f, 0.015f, 2000));
    k.push_back(Puff("SMOKE_51", 140, 120, 0.4f, 0.015f, 2000));
    k.push_back(Puff("CAR_SPLASH_2", 220, 140, 0.3f, 0.02f, 700));
    // A step's dust: four of these at the foot of a player on dry ground each step, so
    // each is a small low wisp, some 20 cm across and 40 at the most, gone within 0.6 s.
    {
        SampleKind dust = Puff("FOOT_DUST", 190, 130, 0.1f, 0.006f, 600);
        dust.gravity = -0.0005f;
        dust.positionError = 0.02f;
        k.push_back(dust);
    }
    k.push_back(Puff("SMOKE_54", 200, 100, 0.3f, 0.01f, 1500));
    k.push_back(Puff("ROTOR_DUST", 180, 120, 0.5f, 0.02f, 1200));
    k.push_back(Bit("RAIN_ON_ROOF", 200, 210, 230, 0.05f, 0.0f, 800, 0x2));
    for (int i = 57; i <= 60; ++i) {
        static char names[4][16];
        std::snprintf(names[i - 57], sizeof names[0], "CLOUD_%d", i);
        k.push_back(Puff(names[i - 57], 180, 100, 0.6f, 0.01f, 2500));
    }
    k.push_back(Puff("SMOKE_61", 140, 120, 0.4f, 0.015f, 2000));
    k.push_back(Bit("LEAF_FALL", 90, 120, 40, 0.15f, 0.001f, 3000, 0x4));
    k.push_back(Puff("HIT_SMOKE", 200, 140, 0.3f, 0.02f, 800));
    for (int i = 64; i <= 66; ++i) {
        static char names[3][16];
        std::snprintf(names[i - 64], sizeof names[0], "WAKE_%d", i);
        k.push_back(Puff(names[i - 64], 230, 120, 0.4f, 0.02f, 1200));
    }
    // The exhaust: a dark grey wisp that grows to about half a metre in the 1.3 s it lives,
    // so that a bike's idling twin pipes below the saddle leave the rider in sight. Particles
    // are drawn in their own colour, unlit, so a pale one glows white over a night street: a
    // dark one only lightens it a little at night and shows a shade lighter than it by day.
    {
        SampleKind exhaust = Puff("EXHAUST", 110, 200, 0.1f, 0.007f, 1300);
        exhaust.velocityError = 0.005f;
        k.push_back(exhaust);
    }
    // Spinning or skidding tyres: a burst of rubber smoke at the wheel, light grey by day
    // and still short of white against a night street (unlit, as above).
    {
        SampleKind rubber = Puff("TYRE_SMOKE", 170, 200, 0.35f, 0.03f, 1200);
        rubber.positionError = 0.2f;
        rubber.flags = 0x24;
        k.push_back(rubber);
    }
    {
        SampleKind dust = Puff("WHEEL_SPIN_DUST", 160, 180, 0.3f, 0.025f, 1000);
        dust.positionError = 0.2f;
        k.push_back(dust);
    }
    k.push_back(Puff("SMOKE_70", 140, 120, 0.4f, 0.015f, 2000));
    for (int i = 71; i <= 74; ++i) {
        static char names[4][16];
        std::snprintf(names[i - 71], sizeof names[0], "SHELL_%d", i);
        k.push_back(Bit(names[i - 71], 200, 170, 60, 0.05f, 0.01f, 1500, 0x1000));
    }
    k.push_back(Puff("CLOUD_75", 180, 100, 0.6f, 0.01f, 2500));
    k.push_back(Puff("CLOUD_76", 180, 100, 0.6f, 0.01f, 2500));
    k.push_back(Puff("WAKE_77", 230, 120, 0.4f, 0.02f, 1200));
    k.push_back(Puff("WAKE_78", 230, 120, 0.4f, 0.02f, 1200));
    k.push_back(Bit("INSECT", 40, 40, 40, 0.05f, 0.0f, 5000, 0x4));
    k.push_back(Bit("SCREEN_RAIN", 200, 210, 230, 0.1f, 0.0f, 500, 0x404));
    // Screen-space heat shimmer over an exhaust (drawn by nothing, kept by the pool).
    k.push_back(Bit("EXHAUST_HAZE", 255, 255, 255, 0.2f, 0.0f, 200, 0x404));
    k.push_back(Bit("SCREEN_HAZE", 255, 255, 255, 0.2f, 0.0f, 200, 0x404));
    return k;
}

std::string FormatNumber(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

}  // namespace

std::string SampleWorld_ParticleFile()
{
    std::string out = ";sample world particle kinds: name, then 40 columns\n";
    out += ";colour, variation, fade colour and time, size and growth, intensity, alpha, drift, animation,\n";
    out += ";spin, gravity, friction, life, errors, trail, stretch, wind, create range, flags\n";
    for (const SampleKind& k : SampleKinds()) {
        const float columns[40] = {float(k.r), float(k.g), float(k.b), float(k.variation), float(k.fadeR),
                                   float(k.fadeG), float(k.fadeB), float(k.fadeTime), k.size, k.expansion,
                                   float(k.intensity), float(k.intensityFadeTime), float(k.intensityFadeAmount),
                                   float(k.alpha), float(k.alphaFadeTime), float(k.alphaFadeAmount),
                                   float(k.driftAngleStart), float(k.driftAngleTime), float(k.driftAngleStep),
                                   k.driftRadiusStart, float(k.driftRadiusTime), k.driftRadiusStep,
                                   float(k.animationSpeed), float(k.startFrame), float(k.finalFrame),
                                   float(k.rotationSpeed), k.gravity, float(k.friction), float(k.life),
                                   k.positionError, k.velocityError, k.expansionError, float(k.rotationError),
                                   float(k.lifeSpread), k.trail, k.stretchX, k.stretchY, k.wind, k.createRange,
                                   float(k.flags)};
        out += k.name;
        for (float c : columns)
            out += "\t" + FormatNumber(c);
        out += "\n";
    }
    out += ";the end\n";
    return out;
}

// ---- 2. The water ----------------------------------------------------------------------

std::string SampleWorld_WaterFile()
{
    std::string out = "# sample world water: four corners (x y z and four values each), then the flags\n";
    out += "# processed by hand\n";
    const float w = kSampleWaterWest, e = kSampleWaterEast, s = kSampleWaterSouth, n = kSampleWaterNorth;
    const float z = kSampleWaterLevel;
    // Two polygons side by side along the shore (each within a few grid cells).
    const float mid = (s + n) / 2.0f;
    for (int half = 0; half < 2; ++half) {
        const float y0 = half ? mid : s, y1 = half ? n : mid;
        const float corners[4][2] = {{e, y0}, {e, y1}, {w, y0}, {w, y1}};
        for (const auto& c : corners)
            out += FormatNumber(c[0]) + ", " + FormatNumber(c[1]) + ", " + FormatNumber(z) + ", 0, 0, 1, 1,\t\t\t";
        out += "0\n";
    }
    return out;
}

// ---- 3. The textures -------------------------------------------------------------------

namespace {

// A soft round spot: white (or the colour) with alpha falling from the middle.
TouchTextureImage SoftSpot(const std::string& name, int size, uint32_t rgb, float hardness)
{
    TouchTextureImage image{name, size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f) / float(size) * 2.0f - 1.0f;
            const float dy = (float(y) + 0.5f) / float(size) * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp((1.0f - r) * hardness, 0.0f, 1.0f);
            uint8_t* t = &image.rgba[(size_t(y) * size + x) * 4];
            t[0] = uint8_t(rgb >> 16);
            t[1] = uint8_t(rgb >> 8);
            t[2] = uint8_t(rgb);
            t[3] = uint8_t(a * 255.0f);
        }
    return image;
}

// Water: blue with light ripples from integer hashes, opaque (the shader gives it its
// see-through).
TouchTextureImage WaterTexture()
{
    constexpr int kSize = 64;
    TouchTextureImage image{"waterclear256", kSize, kSize, std::vector<uint8_t>(size_t(kSize) * kSize * 4)};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float wave = 0.5f + 0.25f * std::sin(float(x) * 0.3927f) + 0.25f * std::sin(float(y) * 0.19635f + 1.0f);
            uint8_t* t = &image.rgba[(size_t(y) * kSize + x) * 4];
            t[0] = uint8_t(30 + 40 * wave);
            t[1] = uint8_t(90 + 60 * wave);
            t[2] = uint8_t(150 + 60 * wave);
            t[3] = 255;
        }
    return image;
}

// The water's distortion: red and green offsets around the middle (128), two slow waves
// crossing, so that the reflection ripples gently.
TouchTextureImage WaterDuDvTexture()
{
    constexpr int kSize = 64;
    TouchTextureImage image{"waterDUDV", kSize, kSize, std::vector<uint8_t>(size_t(kSize) * kSize * 4)};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint8_t* t = &image.rgba[(size_t(y) * kSize + x) * 4];
            t[0] = uint8_t(128 + 60 * std::sin(float(x + y) * 0.19635f));
            t[1] = uint8_t(128 + 60 * std::sin(float(x - 2 * y) * 0.09817f));
            t[2] = 255;
            t[3] = 255;
        }
    return image;
}

// A sprite painted texel by texel from the offset (dx, dy) to its middle, -1..1 across:
// the painter gives colour and alpha.
struct EffectTexel {
    float r, g, b, a;
};

template <class Painter>
TouchTextureImage PaintSprite(const std::string& name, int size, Painter&& paint)
{
    TouchTextureImage image{name, size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
    const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f) / float(size) * 2.0f - 1.0f;
            const float dy = (float(y) + 0.5f) / float(size) * 2.0f - 1.0f;
            const EffectTexel t = paint(dx, dy);
            uint8_t* out = &image.rgba[(size_t(y) * size + x) * 4];
            out[0] = byte(t.r);
            out[1] = byte(t.g);
            out[2] = byte(t.b);
            out[3] = byte(t.a);
        }
    return image;
}

// A billow's edge: the radius it reaches at angle `angle`, a few lobes turned by `seed` so
// that the frames of a run differ.
float BillowEdge(float angle, int seed)
{
    const float turn = 1.3f * float(seed);
    return 0.86f + 0.06f * std::sin(3.0f * angle + turn) + 0.05f * std::sin(5.0f * angle - 0.7f * turn) +
           0.03f * std::sin(9.0f * angle + 2.1f * turn);
}

// Smoke and dust: a soft billow, lightest in the middle and a little greyer towards its
// lumpy edge, where it fades out (the kinds' colours give each smoke its own grey).
TouchTextureImage SmokeSprite(const std::string& name, int seed)
{
    return PaintSprite(name, 32, [=](float dx, float dy) {
        const float r = std::sqrt(dx * dx + dy * dy) / BillowEdge(std::atan2(dy, dx), seed);
        const float a = std::clamp((1.0f - r) * 2.5f, 0.0f, 1.0f);
        const float shade = 0.94f + 0.06f * a;
        return EffectTexel{shade, shade, shade, a};
    });
}

// Water thrown up: a pale blue-white spray of a ring of drops around a thin middle.
TouchTextureImage SplashSprite(const std::string& name, int seed)
{
    return PaintSprite(name, 32, [=](float dx, float dy) {
        const float angle = std::atan2(dy, dx), d = std::sqrt(dx * dx + dy * dy);
        const float r = d / BillowEdge(angle, seed);
        const float drops = 0.5f + 0.5f * std::sin(7.0f * angle + float(seed)) * std::sin(11.0f * d * 3.0f);
        const float body = std::clamp(1.0f - r, 0.0f, 1.0f);
        const float a = std::clamp(body * (0.55f + 0.9f * drops * r), 0.0f, 1.0f);
        return EffectTexel{0.82f + 0.12f * body, 0.9f + 0.08f * body, 1.0f, a};
    });
}

// Flame colours by heat (1 in the middle, 0 at the edge): a yellow-white core, orange,
// then a deep red rim.
EffectTexel FlameColour(float heat, float alpha)
{
    heat = std::clamp(heat, 0.0f, 1.0f);
    const float g = heat < 0.5f ? 0.2f + 0.7f * heat : 0.55f + 0.4f * (heat - 0.5f) * 2.0f;
    const float b = heat < 0.7f ? 0.05f : 0.05f + 0.55f * (heat - 0.7f) / 0.3f;
    return EffectTexel{0.8f + 0.2f * std::min(1.0f, heat * 2.0f), g, b, alpha};
}

// A flame: a tongue broad at the foot and pointed at the tip (the picture's top), hot in
// its lower middle.
TouchTextureImage FlameSprite(const std::string& name, int seed)
{
    return PaintSprite(name, 32, [=](float dx, float dy) {
        // Narrower towards the top (dy -1), with a sway that differs by frame.
        const float width = 0.35f + 0.4f * (dy + 1.0f) * 0.5f;
        const float sway = 0.08f * std::sin(2.5f * dy + float(seed));
        const float u = (dx - sway) / width, v = (dy - 0.25f) / 0.75f;
        const float r = std::sqrt(u * u + v * v);
        const float a = std::clamp((1.0f - r) * 2.0f, 0.0f, 1.0f);
        return FlameColour(1.0f - r, a);
    });
}

// A ball of fire: round, its edge lumpy.
TouchTextureImage FireballSprite(const std::string& name, int seed)
{
    return PaintSprite(name, 32, [=](float dx, float dy) {
        const float r = std::sqrt(dx * dx + dy * dy) / BillowEdge(std::atan2(dy, dx), seed);
        const float a = std::clamp((1.0f - r) * 2.5f, 0.0f, 1.0f);
        return FlameColour(1.0f - r, a);
    });
}

// A muzzle flash: a yellow-white star of four points.
TouchTextureImage FlashSprite(const std::string& name, int seed)
{
    return PaintSprite(name, 32, [=](float dx, float dy) {
        const float angle = std::atan2(dy, dx) + 0.4f * float(seed), d = std::sqrt(dx * dx + dy * dy);
        const float reach = 0.35f + 0.6f * std::pow(std::fabs(std::cos(2.0f * angle)), 4.0f);
        const float a = std::clamp((1.0f - d / reach) * 2.0f, 0.0f, 1.0f);
        return FlameColour(1.0f - 0.6f * d / reach, a);
    });
}

// Falling drops' streaks (128 x 128): twelve thin white lines, a texel wide and 112 long,
// 10 texels apart across, each starting at its own height (wrapping round the texture's
// foot to its top, as the texture repeats); each is dimmer at its top, brightens down its
// length and dims again over its last few texels, and the rest is clear. The rain's
// streaks tile it many times over their large quads, so that it shows as many thin lines
// of rain, staggered, never as the quad's own outline.
TouchTextureImage RainStreakSprite(const std::string& name)
{
    constexpr int kSize = 128, kLength = 112;
    return PaintSprite(name, kSize, [](float dx, float dy) {
        // The texel's column and row.
        const int x = int(std::floor((dx + 1.0f) * 0.5f * float(kSize)));
        const int y = int(std::floor((dy + 1.0f) * 0.5f * float(kSize)));
        static constexpr int kTops[12] = {4, 68, 36, 100, 20, 84, 52, 116, 12, 76, 44, 108};
        const int line = std::min(x / 10, 11), along = (y - kTops[line] + kSize) % kSize;
        if (x >= 120 || x % 10 != 5 || along >= kLength)
            return EffectTexel{1.0f, 1.0f, 1.0f, 0.0f};
        const int fromEnd = kLength - 1 - along;
        float light = 0.6f + 0.4f * float(along) / float(kLength - 1);
        if (fromEnd < 8)
            light *= 0.4f + 0.075f * float(fromEnd);
        return EffectTexel{light, light, light, 1.0f};
    });
}

}  // namespace

std::vector<TouchTextureImage> SampleWorld_EffectTextures()
{
    // Numbered runs: the frames differ in their outline.
    const auto run = [](const char* stem, int first, int last, const char* format) {
        std::vector<std::string> names;
        for (int i = first; i <= last; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, format, stem, i);
            names.push_back(name);
        }
        return names;
    };
    std::vector<TouchTextureImage> out;
    int seed = 0;
    // Smoke, dust and rubber smoke: billows (the kinds' colours make them grey).
    for (const std::vector<std::string>& names :
         {run("smoke", 1, 5, "%s%d"), run("rubber", 1, 5, "%s%d"),
          std::vector<std::string>{"smokeII_3", "cloud3", "cloudmasked", "collisionsmoke", "bullethitsmoke",
                                   "gunsmoke3"}})
        for (const std::string& name : names)
            out.push_back(SmokeSprite(name, ++seed));
    // Water: splashes, spray, a car's splash and the wake.
    for (const std::vector<std::string>& names :
         {run("splash", 1, 5, "%s%d"), run("waterspray", 1, 3, "%s%d"), run("splash_up", 1, 2, "%s%d"),
          run("carsplash_0", 1, 4, "%s%d"), std::vector<std::string>{"boatwake2"}})
        for (const std::string& name : names)
            out.push_back(SplashSprite(name, ++seed));
    // Fire: the flames' tongues, the explosions' fireballs and the muzzle flashes.
    out.push_back(FlameSprite("flame1", ++seed));
    out.push_back(FlameSprite("flame5", ++seed));
    for (const std::string& name : run("explo0", 1, 6, "%s%d"))
        out.push_back(FireballSprite(name, ++seed));
    for (const std::string& name : run("gunflash", 1, 4, "%s%d"))
        out.push_back(FlashSprite(name, ++seed));
    // The rest take their colour from their kind: white, soft.
    out.push_back(SoftSpot("heathaze", 32, 0xFFFFFF, 1.5f));
    static const char* const kSpots[] = {"rainsmall", "blood", "gameleaf01_64", "letter", "bloodsplat2", "gunge",
                                         "gunshell", "pointlight", "raindrop4", "spark", "newspaper02_64", "dot",
                                         "beastie", "raindrip64", "raindripb64", "raindrip64_d", "raindripb64_d"};
    // But the falling drops' "raindrop4", which the rain's streaks tile: thin lines.
    for (const char* name : kSpots)
        out.push_back(std::string(name) == "raindrop4" ? RainStreakSprite(name) : SoftSpot(name, 16, 0xFFFFFF, 4.0f));
    out.push_back(WaterTexture());
    out.push_back(WaterDuDvTexture());
    return out;
}
