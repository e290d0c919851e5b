// The fire slots.
//
// Sections:
//   1. The services' default: an empty world
//   2. Starting fires
//   3. A fire's frame
//   4. Putting fires out, and the nearest fire

#include "src/core/FireManager.h"

#include <cmath>

#include "src/core/EventList.h"
#include "src/core/HookRegistry.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/renderer/Particle.h"

// Construction points every slot back at this manager, which is how Fires_ExtinguishSlot finds the
// count to lower when given only a slot.
CFireManager gFireManager;

// ---- 1. The services' default: an empty world ----

int32_t FireServices::EntityKind(CEntity*) { return kFireEntityOther; }
CVector FireServices::EntityPosition(CEntity*) { return CVector(0.0f, 0.0f, 0.0f); }
CFire* FireServices::FireOf(CEntity*) { return nullptr; }
void FireServices::SetFireOf(CEntity*, CFire*) {}
bool FireServices::EntityFlag(CEntity*, int32_t) { return false; }
void FireServices::SetEntityFlag(CEntity*, int32_t) {}
void FireServices::RegisterReference(CEntity*, CEntity**) {}
uint32_t FireServices::VehicleStatus(CEntity*) { return 0; }
uint8_t FireServices::VehicleEngineStatus(CEntity*) { return 0; }
bool FireServices::IsCarOrBikeModel(CEntity*) { return false; }
void FireServices::VehicleOnCatchFire(CEntity*) {}
void FireServices::VehicleApplyWeaponDamage(CEntity*, CEntity*, int32_t, float) {}
void FireServices::SetVehicleHealth(CEntity*, float) {}
bool FireServices::IsGameLogicHoldingVehicle(CEntity*) { return false; }
CVector FireServices::VehicleFirePoint(CEntity*) { return CVector(0.0f, 0.0f, 0.0f); }
bool FireServices::PedCanBeSetOnFire(CEntity*) { return false; }
// A null player makes CFire::Update skip its test for walking into a fire.
CEntity* FireServices::LocalPlayerPed() { return nullptr; }
bool FireServices::IsPlayerPed(CEntity*) { return false; }
int32_t FireServices::PedState(CEntity*) { return 0; }
void FireServices::SetPedState(CEntity*, int32_t) {}
bool FireServices::PedIsActiveState(CEntity*) { return false; }
CEntity* FireServices::PedVehicle(CEntity*) { return nullptr; }
void FireServices::PedSetFleeFromEntity(CEntity*, CEntity*, uint32_t) {}
void FireServices::PedSetSeekPosition(CEntity*, const CVector&, uint32_t) {}
void FireServices::PedClearFleeTarget(CEntity*) {}
void FireServices::PedSetFleeEndTime(CEntity*, uint32_t) {}
void FireServices::PedClearSecondFlagBit4(CEntity*) {}
void FireServices::PedSetMoveState(CEntity*, int32_t) {}
void FireServices::PedUpdateMoveAnim(CEntity*) {}
void FireServices::PedClearFollowPath(CEntity*) {}
bool FireServices::PedApplyDamage(CEntity*, CEntity*, int32_t, float) { return false; }
void FireServices::PedOnNearFire(CEntity*) {}
void FireServices::PedRestoreAfterFire(CEntity*) {}
void FireServices::PedClearSecondaryState(CEntity*) {}
void FireServices::PedSetWanderPath(CEntity*, int32_t) {}
void FireServices::PedSetReaction(CEntity*, int32_t) {}
// The flames and smoke go to the particle pool, in the game and in tests alike.
void FireServices::AddParticle(int32_t kind, const CVector& position, const CVector& velocity, float size)
{
    CParticle::AddParticle(kind, position, velocity, size);
}
void FireServices::StoreStaticShadow(const CFire*, int32_t, const CVector&, float, float, float, float, int16_t,
                                     uint8_t, uint8_t, uint8_t, float, float, float, bool, float)
{
}
void FireServices::AddPointLight(int32_t, const CVector&, const CVector&, float, float, float, float) {}

namespace {

FireServices gFireDefaultServices;
// Used throughout without a null test, so it must always point at an object.
FireServices* gFireServices = &gFireDefaultServices;
GAME_HOOK_OBJECT("FireServices", FireServices, gFireServices, &gFireDefaultServices, EntityKind, EntityPosition,
                 FireOf, SetFireOf, EntityFlag, SetEntityFlag, RegisterReference, VehicleStatus, VehicleEngineStatus,
                 IsCarOrBikeModel, VehicleOnCatchFire, VehicleApplyWeaponDamage, SetVehicleHealth,
                 IsGameLogicHoldingVehicle, VehicleFirePoint, PedCanBeSetOnFire, LocalPlayerPed, IsPlayerPed,
                 PedState, SetPedState, PedIsActiveState, PedVehicle, PedSetFleeFromEntity, PedSetSeekPosition,
                 PedClearFleeTarget, PedSetFleeEndTime, PedClearSecondFlagBit4, PedSetMoveState, PedUpdateMoveAnim,
                 PedClearFollowPath, PedApplyDamage, PedOnNearFire, PedRestoreAfterFire, PedClearSecondaryState,
                 PedSetWanderPath, PedSetReaction, AddParticle, StoreStaticShadow, AddPointLight);

// Event types the fires register for peds to react to.
enum : int32_t { kFireEventOnFire = 7, kFireEventPedOnFire = 14, kFireEventVehicleOnFire = 16 };
// Serves both as the flee time given to a burning ped and as the lifetime of the events about
// burning peds and vehicles.
constexpr int32_t kFireFleeMs = 10000;
constexpr int32_t kFireEventMs = 1000;

// Ped states.
enum : int32_t {
    kFirePedStateOnFire = 31,
    kFirePedStateFollowPath = 11,
    kFirePedStateStill = 4,
    kFirePedStateKeepsOnOut1 = 41,
    kFirePedStateKeepsOnOut2 = 50,
};
constexpr int32_t kFireFleeMoveState = 5;
constexpr int32_t kFireReactionAfterFire = 19;
// The entity flag that keeps an entity from catching fire from a nearby one, and the
// one set on a ped the fire hurt.
constexpr int32_t kFireExemptFlagBit = 26;
constexpr int32_t kFireBurntFlagBit = 20;

// A random number in [0, 1) from the low 16 bits of the game's generator.
float FireRandomUnit() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// Only finds the slot and does not claim it: the caller must set active before another search, or
// the same slot is returned again.
CFire* FireFirstInactive(CFireManager* manager)
{
    for (CFire& fire : manager->fires)
        if (!fire.active)
            return &fire;
    return nullptr;
}

// Leaves out the square root, so callers have to compare the result with a squared distance.
float FireDistanceSquared3D(const CVector& a, float x, float y, float z)
{
    const float dx = a.x - x, dy = a.y - y, dz = a.z - z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Only the pointer is kept, so the object passed in must outlive its use here.
void Fires_SetServices(FireServices* services) { gFireServices = services ? services : &gFireDefaultServices; }

// ---- 2. Starting fires ----

CFire* Fires_SetEntityOnFire(CFireManager* manager, CEntity* entity, CEntity* cause, bool flag, float size)
{
    if (!manager || !entity)
        return nullptr;
    FireServices& s = *gFireServices;
    const int32_t kind = s.EntityKind(entity);
    if (kind == kFireEntityVehicle) {
        // A vehicle with status 0 is refused once its engine status is above 224: 224 can still be
        // set alight, 225 cannot. With another status the engine status does not matter.
        if (s.FireOf(entity) || (s.VehicleStatus(entity) == 0 && s.VehicleEngineStatus(entity) > 224))
            return nullptr;
    } else if (kind == kFireEntityPed) {
        if (s.FireOf(entity) || !s.PedCanBeSetOnFire(entity))
            return nullptr;
    }
    // The slot is secured before anything is changed on the entity, so a full manager leaves the
    // entity as it was.
    CFire* fire = FireFirstInactive(manager);
    if (!fire)
        return nullptr;

    const uint32_t now = CTimer::GetTimeInMilliseconds();
    uint32_t lifetime = 0;
    if (kind == kFireEntityVehicle) {
        // This link must match the slot, because CFire::Update puts the fire out as soon as the
        // vehicle names a different fire or none.
        s.SetFireOf(entity, fire);
        if (s.IsCarOrBikeModel(entity))
            s.VehicleOnCatchFire(entity);
        if (cause)
            CEventList::RegisterEvent(kFireEventVehicleOnFire, EVENT_ENTITY_VEHICLE, entity, cause, kFireFleeMs);
        // The random part is cut to whole milliseconds from 0 to 999, so a vehicle fire lasts 4000
        // to 4999 ms.
        lifetime = 4000 + static_cast<uint32_t>(FireRandomUnit() * 1000.0f);
    } else if (kind == kFireEntityPed) {
        s.SetFireOf(entity, fire);
        // The local player's ped gets the fire link and the event but none of the flee behaviour
        // or the state change below.
        if (entity != s.LocalPlayerPed()) {
            if (cause) {
                s.PedSetFleeFromEntity(entity, cause, kFireFleeMs);
            } else {
                // With nobody to flee from, the ped is given its own current position to seek and
                // its flee target is cleared.
                s.PedSetSeekPosition(entity, s.EntityPosition(entity), kFireFleeMs);
                s.PedClearFleeTarget(entity);
            }
            s.PedSetFleeEndTime(entity, now + kFireFleeMs);
            s.PedClearSecondFlagBit4(entity);
            s.PedSetMoveState(entity, kFireFleeMoveState);
            s.PedUpdateMoveAnim(entity);
            // The old state has to be read here, before the next step overwrites it, or a followed
            // path would never be cleared.
            if (s.PedState(entity) == kFirePedStateFollowPath)
                s.PedClearFollowPath(entity);
            s.SetPedState(entity, kFirePedStateOnFire);
        }
        if (cause)
            CEventList::RegisterEvent(kFireEventPedOnFire, EVENT_ENTITY_PED, entity, cause, kFireFleeMs);
        // A player ped burns for a fixed 3333 ms, any other ped for 10000 to 10999 ms. This tests
        // for any player ped, while the behaviour block above leaves out only the local one.
        lifetime = s.IsPlayerPed(entity) ? 3333 : 10000 + static_cast<uint32_t>(FireRandomUnit() * 1000.0f);
    } else {
        lifetime = 10000 + static_cast<uint32_t>(FireRandomUnit() * 1000.0f);
    }

    fire->active = true;
    fire->doused = false;
    fire->position = s.EntityPosition(entity);
    fire->extinguishTime = now + lifetime;
    fire->entity = entity;
    // The address of the slot's own field is registered, so deleting the entity nulls it. The fire
    // then burns on at its last position as a free one until its time is up.
    s.RegisterReference(entity, &fire->entity);
    // Written even when null, because Fires_ExtinguishSlot does not clear the cause of the slot's
    // previous fire.
    fire->cause = cause;
    if (cause)
        s.RegisterReference(cause, &fire->cause);
    // Paired with the decrement in Fires_ExtinguishSlot; every path that sets active must also
    // raise the count.
    ++manager->count;
    // Registered once at the start for 1000 ms; the fire's own update does not renew it.
    CEventList::RegisterEventAtPosition(kFireEventOnFire, kFireEventMs, fire->position.x, fire->position.y,
                                        fire->position.z);
    // Zero makes the first update throw particles at once instead of waiting out an interval left
    // by the slot's previous fire.
    fire->nextParticleTime = 0;
    fire->size = size;
    fire->flag = flag;
    fire->justStarted = true;
    return fire;
}

void Fires_StartAtPosition(CFireManager* manager, bool flag, float x, float y, float z, float size)
{
    if (!manager)
        return;
    CFire* fire = FireFirstInactive(manager);
    if (!fire)
        return;
    fire->active = true;
    fire->flag = flag;
    fire->justStarted = true;
    fire->position = CVector(x, y, z);
    // A free fire has a fixed life of 10 seconds, without the random part that most entity fires
    // get.
    fire->extinguishTime = CTimer::GetTimeInMilliseconds() + 10000;
    fire->nextParticleTime = 0;
    // A null entity is what marks a free fire: CFire::Update then leaves its position alone,
    // applies no entity damage and draws the ground glow.
    fire->entity = nullptr;
    fire->cause = nullptr;
    ++manager->count;
    CEventList::RegisterEventAtPosition(kFireEventOnFire, kFireEventMs, x, y, z);
    fire->size = size;
    fire->doused = false;
}

// ---- 3. A fire's frame ----

void Fires_Update(CFireManager* manager)
{
    if (!manager)
        return;
    // A fire started during this pass is updated in the same pass if its slot lies further on,
    // otherwise in the next frame. Putting one out only clears fields, so the loop may go on.
    for (CFire& fire : manager->fires)
        if (fire.active)
            fire.Update(*manager);
}

void CFire::Update(CFireManager& manager)
{
    FireServices& s = *gFireServices;
    const float step = CTimer::GetTimeStep();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Recovery is 0.002 per unit of time step, against the 0.012 that Fires_DouseAtPoint takes.
    // Water applied every frame therefore wins by 0.010 per unit, and a fire at full strength
    // lasts about 100 units.
    strength += 0.002f * step;
    if (strength > 1.0f)
        strength = 1.0f;

    if (entity) {
        position = s.EntityPosition(entity);
        const int32_t kind = s.EntityKind(entity);
        if (kind == kFireEntityVehicle) {
            // A vehicle fire ends early when the vehicle no longer points back at this slot or the
            // game logic holds the vehicle. Returning at once avoids damage and effects from a
            // slot that is now free.
            if (s.FireOf(entity) != this || s.IsGameLogicHoldingVehicle(entity)) {
                Fires_ExtinguishSlot(this);
                return;
            }
            // Scaled by the time step so that the damage over a stretch of game time does not
            // depend on the frame rate.
            s.VehicleApplyWeaponDamage(entity, cause, kFireWeaponType, 1.2f * step);
        } else if (kind == kFireEntityPed) {
            if (s.FireOf(entity) != this) {
                Fires_ExtinguishSlot(this);
                return;
            }
            // The position is read afresh from the ped every frame, so this lowering by one unit
            // does not add up.
            if (s.PedState(entity) != kFirePedStateStill)
                position.z -= 1.0f;
            CEntity* vehicle = s.PedVehicle(entity);
            if (!vehicle) {
                // The flag is set only when the damage took effect, and the local player never
                // gets it.
                if (s.PedApplyDamage(entity, cause, kFireWeaponType, 1.2f * step) && entity != s.LocalPlayerPed())
                    s.SetEntityFlag(entity, kFireBurntFlagBit);
            } else if (s.VehicleStatus(vehicle) == 0) {
                // A burning ped inside a vehicle takes no damage here; instead a vehicle with
                // status 0 has its health set to 75 each frame.
                s.SetVehicleHealth(vehicle, 75.0f);
            }
        }
    }

    // Walking into a fire sets the local player alight.
    CEntity* player = s.LocalPlayerPed();
    // The player must be on foot, not exempt and not already burning. The last test also keeps the
    // player's own fire from trying to light him again.
    if (player && !s.PedVehicle(player) && !s.FireOf(player) && !s.EntityFlag(player, kFireExemptFlagBit)) {
        const CVector at = s.EntityPosition(player);
        // The limit is a squared distance, so the reach is about 1.41 units. Offsets of (1, 0.9,
        // 0) give 1.81 and light the player; (1, 1, 0) gives 2.0 and does not.
        if (FireDistanceSquared3D(at, position.x, position.y, position.z) < 2.0f) {
            s.PedOnNearFire(player);
            // The new fire inherits this fire's cause, so whoever started the first one is also
            // passed on as the cause of the player's burning.
            Fires_SetEntityOnFire(&manager, player, cause, true, 0.8f);
        }
    }

    if (now > nextParticleTime) {
        // Weaker fires throw particles less often: strength 0.2 waits 400 ms, 0.5 waits 200 ms and
        // 0.7 or more waits 80 ms.
        nextParticleTime = now + (strength < 0.3f ? 400 : strength < 0.7f ? 200 : 80);
        CVector burst = position;
        if (entity && s.EntityKind(entity) == kFireEntityVehicle && s.VehicleStatus(entity) == 0) {
            burst = s.VehicleFirePoint(entity);
            burst.z += 0.15f;
        }
        // The upward speed runs from 0.0125 to just under 0.1 times the size; a size of 0.8 gives
        // 0.01 to just under 0.08.
        s.AddParticle(kFireParticleFlame, burst, CVector(0.0f, 0.0f, size * (0.0125f + 0.0875f * FireRandomUnit())),
                      0.0f);
        // Drawn for the smoke's spread, which its particle kind makes itself.
        GetRandomNumber();
        // The results are dropped, but each call still advances the shared generator, so removing
        // one would shift the random numbers drawn afterwards.
        GetRandomNumber();
        GetRandomNumber();
        s.AddParticle(kFireParticleSmoke, burst, CVector(0.0f, 0.0f, 0.0f), 0.0f);
    }

    // Tested after damage and particles, so the fire still acts in its last frame but casts no
    // glow or light in it.
    if (now >= extinguishTime) {
        Fires_ExtinguishSlot(this);
        return;
    }

    // One draw drives both glow and light, so the two flicker together. A value of 100 gives a
    // glow of 50 out of at most 63 and a light of 0.78.
    const int32_t q = GetRandomNumber() & 127;
    if (!entity) {
        const uint8_t glow = static_cast<uint8_t>(q / 2);
        s.StoreStaticShadow(this, 2, position + CVector(0.0f, 0.0f, 5.0f), 7.0f, 0.0f, 0.0f, -7.0f, 0, glow, glow, 0,
                            10.0f, 1.0f, 40.0f, false, 0.0f);
    }
    const float light = static_cast<float>(q) / 128.0f;
    s.AddPointLight(0, position, CVector(0.0f, 0.0f, 0.0f), 12.0f, light, light, 0.0f);
}

// ---- 4. Putting fires out, and the nearest fire ----

void Fires_ExtinguishSlot(CFire* fire)
{
    // Ignoring a slot that is not burning keeps the count from being lowered twice for one fire.
    if (!fire || !fire->active)
        return;
    FireServices& s = *gFireServices;
    if (fire->manager)
        --fire->manager->count;
    fire->extinguishTime = 0;
    fire->active = false;
    fire->doused = false;
    if (CEntity* entity = fire->entity) {
        const int32_t kind = s.EntityKind(entity);
        if (kind == kFireEntityVehicle) {
            s.SetFireOf(entity, nullptr);
        } else if (kind == kFireEntityPed) {
            const int32_t state = s.PedState(entity);
            // Only a ped in an active state other than these two has its behaviour reset. A player
            // ped is restored, while others drop their secondary state, wander and get a reaction.
            if (s.PedIsActiveState(entity) && state != kFirePedStateKeepsOnOut1 && state != kFirePedStateKeepsOnOut2) {
                if (s.IsPlayerPed(entity)) {
                    s.PedRestoreAfterFire(entity);
                } else {
                    s.PedClearSecondaryState(entity);
                    s.PedSetWanderPath(entity, 0);
                    s.PedSetReaction(entity, kFireReactionAfterFire);
                }
            }
            // Done whatever the ped's state, because a link left behind would make
            // Fires_SetEntityOnFire refuse this ped as already burning.
            s.SetFireOf(entity, nullptr);
        }
        fire->entity = nullptr;
    }
}

void Fires_ExtinguishInRadius(CFireManager* manager, float x, float y, float z, float radius)
{
    if (!manager)
        return;
    // Every fire strictly inside the sphere goes out, so a radius of 0 puts out none.
    for (CFire& fire : manager->fires)
        if (fire.active && FireDistanceSquared3D(fire.position, x, y, z) < radius * radius)
            Fires_ExtinguishSlot(&fire);
}

namespace {

// Steam a little around the fire: up to about two units aside and one up.
CVector FireSteamOffset()
{
    // The byte is centred before scaling, so the offset runs from -1.984 (byte 0) to about 1.969
    // (byte 255).
    const float dx = static_cast<float>((GetRandomNumber() & 0xFF) - 128) * 3.1f / 200.0f;
    const float dy = static_cast<float>((GetRandomNumber() & 0xFF) - 128) * 3.1f / 200.0f;
    // Not centred, so steam only rises above the fire, by 0 to 1.275 units.
    const float dz = static_cast<float>(GetRandomNumber() & 0xFF) / 200.0f;
    return CVector(dx, dy, dz);
}

}  // namespace

bool Fires_DouseAtPoint(CFireManager* manager, float x, float y, float z, float radius)
{
    if (!manager)
        return false;
    FireServices& s = *gFireServices;
    // Takes the first burning fire in slot order, not the nearest, and returns after it.
    // Overlapping fires are thus put out one after another.
    for (CFire& fire : manager->fires) {
        if (!fire.active || FireDistanceSquared3D(fire.position, x, y, z) >= radius * radius)
            continue;
        fire.strength -= 0.012f * CTimer::GetTimeStep();
        s.AddParticle(kFireParticleSteam, fire.position + FireSteamOffset(), CVector(0.0f, 0.0f, 0.2f), 0.5f);
        s.AddParticle(kFireParticleSteam, fire.position + FireSteamOffset(), CVector(0.0f, 0.0f, 0.1f), 0.8f);
        // Must come before the extinguishing below, which resets it along with active.
        fire.doused = true;
        // The fire survives at exactly 0 and goes out only below it.
        if (fire.strength < 0.0f)
            Fires_ExtinguishSlot(&fire);
        return true;
    }
    return false;
}

CFire* Fires_FindNearest(CFireManager* manager, float* outDistance, float x, float y)
{
    CFire* nearest = nullptr;
    // Doubles as the reported distance when nothing burns, and is written even for a null manager,
    // so callers should test the returned pointer.
    float best = 999999.0f;
    if (manager) {
        for (CFire& fire : manager->fires) {
            if (!fire.active)
                continue;
            const float dx = fire.position.x - x, dy = fire.position.y - y;
            // Height is ignored, unlike in the radius tests above, so a fire far overhead can
            // count as the nearest.
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (distance < best) {
                best = distance;
                nearest = &fire;
            }
        }
    }
    if (outDistance)
        *outDistance = best;
    return nearest;
}
