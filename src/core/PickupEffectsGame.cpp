/*
 * Hands the pickup code three functions, held in one shared table on CPickups, so that it reaches
 * the overlay's projection, the coronas and the shadows through that table; both glow functions
 * derive their id from the same object pointer.
 */
#include "src/core/PickupEffectsGame.h"

#include <cstdint>

#include "hud/Sprite2d.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/Shadows.h"
#include "src/world/Pickups.h"

namespace {

bool PickupProject(const CVector& world, CVector* screen, float* sizeX, float* sizeY)
{
    return ProjectWorldToScreen(world, screen, sizeX, sizeY, 1);
}

// The address cut to its low 32 bits: the same object gives the same id on every call, so its
// corona and its shadow stay tied to it.
uint32_t PickupGlowId(const CObject* key) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)); }

// The glow's corona, keyed by the object; the table's mode rides as the reflection type.
void PickupCorona(const CObject* key, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, const CVector& at,
                  float size, float drawDistance, int32_t texture, int32_t mode)
{
    CCoronas::RegisterCoronaByIndex(PickupGlowId(key), red, green, blue, alpha, at, size, drawDistance, texture, 0,
                                    0.0f, 0.0f, static_cast<uint8_t>(mode), false, false, false);
}

// The glow on the ground: an additive static shadow keyed by the object.
void PickupShadow(const CObject* key, const CVector& at, uint8_t red, uint8_t green, uint8_t blue)
{
    CShadows::StoreStaticShadow(PickupGlowId(key), static_cast<uint8_t>(ShadowBlend::Add),
                                CShadows::FindTexture("shad_exp"), at, 2.0f, 0.0f, 0.0f, -2.0f, 0, red, green, blue, 4.0f,
                                1.0f, 40.0f, 0.0f, false);
}

}  // namespace

void Pickups_InstallEffectServices(bool on)
{
    // Replaces all three entries in one assignment; off leaves a value-initialised table.
    CPickups::ms_effectServices = on ? CPickups::EffectServices{PickupProject, PickupCorona, PickupShadow}
                                     : CPickups::EffectServices{};
}
