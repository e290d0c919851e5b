// How explosions look: the scorch mark each leaves, the particles it starts with, and
// each frame's flames, smoke, debris, light and two coronas by its type.
//
// 1. Helpers
// 2. The scorch mark and the start
// 3. Each frame
// 4. Installing

#include "src/renderer/ExplosionEffects.h"

#include <cmath>
#include <cstdint>

#include "src/camera/Camera.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Explosion.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/Particle.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/Shadows.h"
#include "src/vehicles/Vehicle.h"

namespace {

// 1. Helpers ---------------------------------------------------------------------------------

enum : int32_t {
    // Particle type numbers, handed as the first argument of the CParticle calls below; they have
    // to match the numbering CParticle itself uses.
    kExplosionFxFlame = 42,
    kExplosionFxDebris = 43,
    kExplosionFxSmoke = 44,
    kExplosionFxFlash = 45,
    kExplosionFxCarSmoke = 58,
};

// Keeps the low 16 bits, so the result runs from 0 to 65535/65536 and never reaches 1; the
// whole-number ranges derived from it below rely on that.
float ExplosionFxFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// A random offset of the start particles: the low byte less 128 over the divisor.
float ExplosionFxOffset(float divisor) { return static_cast<float>((GetRandomNumber() & 0xFF) - 128) / divisor; }

CVector ExplosionFxCameraPosition() { return gCamera.GetPosition(); }

// A checked cast: a blast with no victim, or with a victim that is not a vehicle, gives null, so
// callers test the result before using it.
CVehicle* ExplosionFxVehicle(const CExplosion& e)
{
    return e.m_victim && e.m_victim->IsVehicle() ? static_cast<CVehicle*>(e.m_victim) : nullptr;
}

// A component's place in the world; false when the vehicle lacks it.
bool ExplosionFxComponent(CVehicle* vehicle, int32_t component, CVector& out)
{
    // On failure out keeps what the caller put there, which ExplosionFxStart uses to tell that
    // nothing was found.
    if (!vehicle->IsComponentPresent(component))
        return false;
    vehicle->GetComponentWorldPosition(component, out);
    return true;
}

void ExplosionFxCorona(uint32_t id, uint8_t r, uint8_t g, uint8_t b, const CVector& at, float size, float fade)
{
    CCoronas::RegisterCorona(id, r, g, b, 255, at, size, fade, CCoronas::GetTexture(0), 0, 0.0f, 0.0f, 0, false,
                             false, false);
}

// 2. The scorch mark and the start ---------------------------------------------------------

void ExplosionFxScorch(const CVector& position)
{
    CShadows::AddPermanentShadow(static_cast<uint8_t>(ShadowBlend::Darken), CShadows::GetTexture(CShadows::kExplosion),
                                 position + CVector(0.0f, 0.0f, 5.0f), 8.0f, 0.0f, 0.0f, -8.0f, 200, 0, 0, 0, 10.0f,
                                 30000);
}

// Types without a case here, such as 1, 10 and 11, start with no particles and get their looks
// from ExplosionFxFrame alone.
void ExplosionFxStart(const CExplosion& e)
{
    const CVector& p = e.m_position;
    // The 40-unit camera test covers only the flashes of types 0 and 2; the other types spawn
    // their particles at any distance.
    const bool near = (ExplosionFxCameraPosition() - p).Magnitude() < 40.0f;
    switch (e.m_type) {
    case 0:
        if (near) {
            // One random value from 32 to 95 serves as both green and blue under a fixed red of
            // 96, so the tint runs from red (96, 32, 32) to almost grey (96, 95, 95).
            const uint8_t r = static_cast<uint8_t>(32 + (GetRandomNumber() & 63));
            CParticle::AddParticleEx(kExplosionFxFlash, p, CVector(0.0f, 0.0f, 0.0f), RwRGBA8{96, r, r, 255}, 0, 0, 0,
                                     4.5f);
        }
        break;
    case 2:
        if (near)
            CParticle::AddParticleEx(kExplosionFxFlash, p, CVector(0.0f, 0.0f, 0.0f), RwRGBA8{160, 160, 160, 255}, 0,
                                     0, 0, 5.5f);
        break;
    case 3:
    case 4:
    case 5: {
        CVehicle* vehicle = ExplosionFxVehicle(e);
        if (!vehicle || e.m_floatingVehicle)
            break;
        // Zero doubles as the mark for "no component found": a failed lookup leaves it untouched,
        // and the test of at.x below then skips the bursts.
        CVector at(0.0f, 0.0f, 0.0f);
        if (vehicle->m_vehicleType == VEHICLE_TYPE_BIKE) {
            ExplosionFxComponent(vehicle, 3, at);
        } else {
            // With both components present the burst sits halfway between them; if either is
            // missing, component 17 is tried instead.
            CVector a, b;
            if (ExplosionFxComponent(vehicle, 13, a) && ExplosionFxComponent(vehicle, 7, b))
                at = (a + b) * 0.5f;
            else
                ExplosionFxComponent(vehicle, 17, at);
        }
        if (at.x != 0.0f) {
            // The random part moves in steps of 1/7, giving 1.5 to 2.5. One burst is certain and a
            // second, with its own random value, follows half of the time.
            CParticle::AddExplosionBurst(at, 1.5f + static_cast<float>(GetRandomNumber() & 7) / 7.0f, 0.5f);
            if (GetRandomNumber() & 1)
                CParticle::AddExplosionBurst(at, 1.5f + static_cast<float>(GetRandomNumber() & 7) / 7.0f, 0.5f);
        }
        break;
    }
    case 6:
    case 7:
        for (int32_t i = 0; i < 10; ++i) {
            // The low byte less 128 over 20 gives -6.4 to 6.35 on each axis; the smoke, the flash
            // and the burst of one round share the same point.
            const CVector at = p + CVector(ExplosionFxOffset(20.0f), ExplosionFxOffset(20.0f), ExplosionFxOffset(20.0f));
            CParticle::AddParticle(kExplosionFxSmoke, at, CVector(0.0f, 0.0f, 0.0f), 2.5f);
            CParticle::AddParticle(kExplosionFxFlash, at, CVector(0.0f, 0.0f, 0.0f), 5.0f);
            CParticle::AddExplosionBurst(at, 1.4f, 3.0f);
        }
        break;
    case 9:
        // Six flames spread up to 2.56 units sideways but 5.12 up or down, as the vertical divisor
        // is half the horizontal one.
        for (int32_t i = 0; i < 6; ++i)
            CParticle::AddParticle(kExplosionFxFlame,
                                   p + CVector(ExplosionFxOffset(50.0f), ExplosionFxOffset(50.0f), ExplosionFxOffset(25.0f)),
                                   CVector(0.0f, 0.0f, 0.0f));
        break;
    default:
        break;
    }
}

// 3. Each frame ------------------------------------------------------------------------------

void ExplosionFxMolotov(const CExplosion& e)
{
    // A ring of flames that widens over counter values 1 to 9. The flame count follows the radius,
    // which keeps the ring about equally dense: counter 1 gives radius 0.55 and ceil(2.75) = 3
    // flames, counter 9 gives 4.95 and 25.
    if (e.m_counter < 1 || e.m_counter > 9)
        return;
    const float radius = static_cast<float>(e.m_counter) * 0.55f;
    const int32_t flames = static_cast<int32_t>(std::ceil(radius * 5.0f));
    for (int32_t i = 0; i < flames; ++i) {
        const float angle = ExplosionFxFraction() * 6.2831853f;
        // The height comes from the ground under the blast, not from the blast's own z, so the
        // ring lies on the ground even when the blast was above it.
        const CVector at(e.m_position.x + radius * std::cos(angle), e.m_position.y + radius * std::sin(angle),
                         e.m_groundZ + 0.5f);
        // Truncation makes these whole numbers from -3 to 2 and from -180 to 179.
        CParticle::AddParticle(kExplosionFxFlame, at, CVector(0.0f, 0.0f, 0.0f), 0.0f,
                               static_cast<int32_t>(ExplosionFxFraction() * 6.0f) - 3,
                               static_cast<int32_t>(ExplosionFxFraction() * 360.0f) - 180);
    }
}

// Works in two phases split by the milliseconds left: fire, light and coronas while at least 3500
// remain, then smoke on odd counter values. A negative left still counts as the smoke phase.
void ExplosionFxVehicleBlast(const CExplosion& e, int32_t slot, uint32_t id, int32_t left)
{
    CVehicle* vehicle = ExplosionFxVehicle(e);
    const bool odd = (e.m_counter & 1) != 0;
    if (left >= 3500) {
        // A chance of one in 16 per call, so the bursts come irregularly.
        if (vehicle && !e.m_floatingVehicle && (GetRandomNumber() & 15) == 0) {
            CVector at;
            if (ExplosionFxComponent(vehicle, vehicle->m_vehicleType == VEHICLE_TYPE_BIKE ? 3 : 15, at))
                CParticle::AddExplosionBurst(at, 1.0f, 0.5f);
        }
        const float now = static_cast<float>(CTimer::GetTimeInMilliseconds());
        if (vehicle && now > e.m_nextSmokeTime) {
            // e is read-only here, so the new time is written through the slot. slot must be the
            // index of e itself, or the test above would keep reading the old time and add flames
            // on each call. The gap is 125 to 252 ms.
            CExplosion::Slot(slot).m_nextSmokeTime = now + 125.0f + static_cast<float>(GetRandomNumber() & 127);
            CParticle::AddParticle(kExplosionFxFlame, vehicle->GetPosition(), CVector(0.0f, 0.0f, 0.02f), 3.5f);
            if (GetRandomNumber() & 1)
                CParticle::AddParticle(kExplosionFxFlame, vehicle->GetPosition(), CVector(0.0f, 0.0f, 0.02f), 3.5f);
        }
        // Odd and even counter values alternate between an orange corona with a matching light and
        // a wider dark red one without a light, which makes the fire flicker.
        if (odd) {
            AddPointLight(0, 0, 0, e.m_position, CVector(0.0f, 0.0f, 0.0f), 15.0f, 200.0f / 255.0f, 100.0f / 255.0f,
                          0.0f);
            ExplosionFxCorona(id, 200, 100, 0, e.m_position, 6.0f, 80.0f);
        } else {
            ExplosionFxCorona(id, 128, 0, 0, e.m_position, 8.0f, 80.0f);
        }
        // id + 1 keeps this faint glow, sized by the blast's radius, apart from the flickering
        // corona registered under id.
        ExplosionFxCorona(id + 1, 30, 15, 0, e.m_position, e.m_radius, 80.0f);
    } else if (odd) {
        // Without a vehicle the first puff is left out; the second, one unit above the blast and
        // rising, comes either way.
        if (vehicle)
            CParticle::AddParticle(kExplosionFxCarSmoke, vehicle->GetPosition(), CVector(0.0f, 0.0f, 0.0f),
                                   0.5f + 0.3f * ExplosionFxFraction());
        CParticle::AddParticle(kExplosionFxCarSmoke, e.m_position + CVector(0.0f, 0.0f, 1.0f),
                               CVector(0.0f, 0.0f, 0.11f), 0.5f + 1.5f * ExplosionFxFraction());
    }
}

void ExplosionFxDebris(const CExplosion& e)
{
    // Debris thrown outward over counter values 1 to 4, with both number and distance growing:
    // counter 1 gives 6 pieces at 0.26 units, counter 3 gives 19 at 1.56.
    if (e.m_counter < 1 || e.m_counter > 4)
        return;
    const float spread = static_cast<float>(e.m_counter) * 0.65f;
    const int32_t count = static_cast<int32_t>(10.0f * spread);
    const float distance = spread * static_cast<float>(e.m_counter + 1) / 5.0f;
    for (int32_t i = 0; i < count; ++i) {
        // The z part is 1 to 128, so the vector has a length to normalise even when x and y are
        // both 0, and the pieces stay in the upper half.
        CVector direction(static_cast<float>(static_cast<int32_t>(GetRandomNumber() & 0xFF) - 128),
                          static_cast<float>(static_cast<int32_t>(GetRandomNumber() & 0xFF) - 128),
                          static_cast<float>(1 + (GetRandomNumber() & 127)));
        direction.Normalise();
        CParticle::AddParticle(kExplosionFxDebris, e.m_position + direction * distance + CVector(0.0f, 0.0f, 0.5f),
                               CVector(0.0f, 0.0f, 0.0f), 0.0f, 0, static_cast<int32_t>(ExplosionFxFraction() * 360.0f));
    }
}

void ExplosionFxFrame(const CExplosion& e, int32_t slot)
{
    // The explosion's address serves as its corona id, so the id stays the same from frame to
    // frame as long as the explosion stays in its slot.
    const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&e));
    const int32_t left = static_cast<int32_t>(e.m_visibleUntil - static_cast<float>(CTimer::GetTimeInMilliseconds()));
    switch (e.m_type) {
    case 1:
        ExplosionFxMolotov(e);
        break;
    case 3:
    case 4:
    case 5:
        ExplosionFxVehicleBlast(e, slot, id, left);
        break;
    case 10:
    case 11:
        ExplosionFxDebris(e);
        break;
    default:
        // Types above 11 show nothing per frame; the rest, such as 0, 2, 6 and 9, share the pale
        // flickering light below.
        if (e.m_type > 11)
            break;
        if (e.m_counter & 1) {
            AddPointLight(0, 0, 0, e.m_position, CVector(0.0f, 0.0f, 0.0f), 20.0f, 1.0f, 1.0f, 200.0f / 255.0f);
            ExplosionFxCorona(id, 255, 255, 200, e.m_position, 8.0f, 120.0f);
        } else {
            ExplosionFxCorona(id, 128, 128, 100, e.m_position, 8.0f, 120.0f);
        }
        ExplosionFxCorona(id + 1, 30, 30, 25, e.m_position, e.m_radius, 120.0f);
        break;
    }
}

}  // namespace

// 4. Installing --------------------------------------------------------------------------------

void ExplosionEffects_Install(bool install)
{
    // The three hooks are set together, and false clears them whatever they held before.
    CExplosion::ms_services.scorchMark = install ? ExplosionFxScorch : nullptr;
    CExplosion::ms_services.startEffects = install ? ExplosionFxStart : nullptr;
    CExplosion::ms_services.frameEffects = install ? ExplosionFxFrame : nullptr;
}
