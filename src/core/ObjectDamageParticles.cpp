/*
 * Turns a damage effect number into a burst of debris particles at an object.
 * ObjectDamage_Particles gives 3 and 110 to routines of their own, runs 50 and 60 through Spray
 * with random shades, and looks other numbers up in kBursts for their count, colours and flags. A
 * number found nowhere emits nothing. The variation index is shared, so it runs on from one burst
 * to the next.
 */
#include "src/core/ObjectDamageParticles.h"

#include "src/core/Matrix.h"
#include "src/core/Random.h"
#include "src/renderer/Particle.h"
#include "src/world/Object.h"
#include "streaming/ColModel.h"

namespace {

constexpr int32_t kDebris = 64;
constexpr int32_t kDebrisCloud = 9;

// A fresh uniform fraction of 16 random bits.
float Fraction() { return float(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// The variation index cycles 0-3 over every burst.
int32_t NextVariation()
{
    static int32_t variation = 0;
    // The mask wraps 3 back to 0, so the first calls give 1, 2, 3, 0.
    variation = (variation + 1) & 3;
    return variation;
}

struct Colour {
    uint8_t r, g, b;
};

// One effect's burst: its count, its two alternating colours (the same twice for one),
// whether the lower speed of the 91-95 family applies and which particles are joined by a
// cloud.
struct Burst {
    int32_t effect;
    int32_t count;
    Colour a, b;
    bool slow;
    bool clouds;
};

// The first row with a matching effect is used. Rows for 3, 50, 60 or 110 would never be reached,
// as the switch handles those first.
constexpr Burst kBursts[] = {
    {51, 25, {255, 252, 0}, {255, 252, 0}, false, false},
    {70, 10, {200, 200, 200}, {200, 0, 0}, false, false},
    {120, 10, {200, 200, 200}, {200, 0, 0}, false, false},
    {80, 32, {200, 0, 0}, {255, 255, 255}, false, false},
    {91, 16, {192, 62, 12}, {192, 62, 12}, true, true},
    {92, 16, {163, 54, 33}, {163, 54, 33}, true, true},
    {93, 16, {18, 49, 36}, {18, 49, 36}, true, true},
    {94, 16, {192, 200, 190}, {16, 87, 133}, true, true},
    {95, 16, {208, 148, 27}, {208, 148, 27}, true, true},
    {100, 16, {0, 0, 0}, {0, 0, 0}, false, false},
    {131, 16, {143, 138, 140}, {115, 117, 123}, false, false},
    {132, 16, {82, 146, 74}, {206, 207, 206}, false, false},
};

// Indexed by the variation, so it needs an entry for each value from 0 to 3.
constexpr Colour kCloudColours[4] = {{160, 96, 96}, {96, 160, 96}, {96, 96, 160}, {160, 160, 160}};

RwRGBA8 Rgba(Colour c, uint8_t alpha = 255) { return RwRGBA8{c.r, c.g, c.b, alpha}; }

// n pieces of debris at the object's position, thrown up by the impulse; colourOf gives
// the i-th piece's colour.
template <typename ColourOf>
void Spray(const CObject& object, int32_t n, float impulse, bool slow, bool clouds, ColourOf colourOf)
{
    const CVector at = object.GetPosition();
    for (int32_t i = 0; i < n; ++i) {
        const float vx = 0.7f * Fraction() - 0.35f, vy = 0.7f * Fraction() - 0.35f;
        // An impulse of 500 adds 0.1, so the upward speed runs from 0.2 to just under 0.35, or
        // just under 0.25 when slow.
        const CVector velocity(vx, vy, impulse * 0.0002f + 0.1f + (slow ? 0.05f : 0.15f) * Fraction());
        const float size = 0.02f + 0.18f * Fraction();
        // Whole numbers from -40 to 39.
        const int32_t spin = int32_t(Fraction() * 80.0f - 40.0f);
        const int32_t variation = NextVariation();
        CParticle::AddParticleEx(kDebris, at, velocity, colourOf(i), spin, 0, variation, size);
        // Pieces 0, 7 and 14 get a cloud, which moves at half the piece's speed and so trails it.
        if (clouds && i % 7 == 0 && i <= 14)
            CParticle::AddParticleEx(kDebrisCloud, at, velocity * 0.5f, Rgba(kCloudColours[variation]), 0, 0,
                                     variation, 0.1f);
    }
}

// Effect 3: a cracked pane's shards along its top diagonal.
void Shards(const CObject& object)
{
    const CColModel* col = object.GetColModel();
    if (!col)
        return;
    const CVector& lo = col->boundingBox.min;
    const CVector& hi = col->boundingBox.max;
    // The corners are drawn in towards the local origin before the matrix places them, while the
    // coordinates are still relative to the object.
    const CVector a = MultiplyMatrixVector(object.m_matrix, CVector(lo.x, lo.y, hi.z) * 0.85f);
    const CVector b = MultiplyMatrixVector(object.m_matrix, CVector(hi.x, hi.y, hi.z) * 0.85f);
    for (int32_t i = 0; i < 50; ++i) {
        const CVector velocity(0.7f * Fraction() - 0.35f, 0.7f * Fraction() - 0.35f, 0.1f + 0.15f * Fraction());
        const float size = 0.02f + 0.18f * Fraction();
        // Red and green share this value while blue stays at 200, so the tint varies from bluish
        // to yellowish.
        const uint8_t v = uint8_t((0.6f + 0.6f * Fraction()) * 200.0f);  // at most 240
        // The factor runs from 0 to 0.98, spacing the shards evenly from a to just short of b.
        CParticle::AddParticleEx(kDebris, a + (b - a) * (0.02f * float(i)), velocity, RwRGBA8{v, v, 200, 255}, 0, 0,
                                 NextVariation(), size);
    }
}

// Effect 110: leaves and earth from the object's top, with dust clouds.
void Foliage(const CObject& object, float impulse)
{
    const float radius = object.GetBoundRadius();
    for (int32_t i = 0; i < 32; ++i) {
        // Each piece gets its own height, from the object's position up to one bound radius above
        // it.
        const CVector at = object.GetPosition() + CVector(0.0f, 0.0f, radius * Fraction());
        const CVector velocity(0.5f * Fraction() - 0.25f, 0.5f * Fraction() - 0.25f,
                               impulse * 0.0002f - 0.05f + 0.1f * Fraction());
        const float size = 0.02f + 0.18f * Fraction();
        const int32_t spin = int32_t(Fraction() * 80.0f - 40.0f);
        const int32_t variation = NextVariation();
        // The variation rises by one for each piece, so the two colours alternate.
        const RwRGBA8 colour = (variation & 1) ? RwRGBA8{57, 77, 41, 255} : RwRGBA8{148, 125, 115, 255};
        CParticle::AddParticleEx(kDebris, at, velocity, colour, spin, 0, variation, size);
        // Pieces 0, 7, 14, 21 and 28 get a cloud, here at the piece's full velocity.
        if (i % 7 == 0)
            CParticle::AddParticleEx(kDebrisCloud, at, velocity, RwRGBA8{154, 153, 153, 62}, 0, 0, variation, 0.3f);
    }
}

}  // namespace

void ObjectDamage_Particles(CObject& object, int32_t effect, float impulse)
{
    switch (effect) {
    case 3: Shards(object); return;
    case 110: Foliage(object, impulse); return;
    case 50:
        Spray(object, 25, impulse, false, false, [](int32_t) {
            // One fraction scales both channels, so the brightness varies while the hue stays
            // about the same.
            const float f = 0.01f + 0.99f * Fraction();
            return RwRGBA8{uint8_t(96.0f * f), uint8_t(48.0f * f), 0, 255};
        });
        return;
    case 60:
        Spray(object, 45, impulse, false, false, [](int32_t) {
            // Greys from 64 to 127.
            const uint8_t g = uint8_t((0.5f + 0.5f * Fraction()) * 128.0f);
            return RwRGBA8{g, g, g, 255};
        });
        return;
    default: break;
    }
    for (const Burst& burst : kBursts)
        if (burst.effect == effect) {
            // Capturing burst by reference is enough, since Spray calls the lambda only while it
            // runs.
            Spray(object, burst.count, impulse, burst.slow, burst.clouds,
                  [&burst](int32_t i) { return Rgba(i % 2 == 0 ? burst.a : burst.b); });
            return;
        }
}
