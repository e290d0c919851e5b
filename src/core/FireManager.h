#pragma once
// Up to 40 fires burning in the world: on a ped, on a vehicle, or free at a position.
// Each frame a fire follows and hurts its entity, throws flames and smoke, lights its
// surroundings, may set the local player alight, and goes out when its time is up or
// water has beaten its strength below 0. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;
class CFireManager;

enum { kMaxFires = 40 };

class CFire {
public:
    bool active = false;
    bool flag = false;  // the starter's flag, kept with the fire
    CVector position{0.0f, 0.0f, 0.0f};
    CEntity* entity = nullptr;  // the burning ped or vehicle; registered reference
    CEntity* cause = nullptr;   // who started it, may be null; registered reference
    uint32_t extinguishTime = 0;    // game ms
    uint32_t nextParticleTime = 0;  // game ms
    float size = 0.8f;      // scales the flames
    float strength = 1.0f;  // grows back to 1 while burning, lowered by water; a start keeps it
    bool doused = false;
    bool justStarted = false;  // set as it starts; the sound of its ignition clears it
    CFireManager* manager = nullptr;  // the manager whose count this slot is part of

    // One frame of this fire; the manager is the one it belongs to.
    void Update(CFireManager& manager);
};

class CFireManager {
public:
    CFireManager()
    {
        for (CFire& fire : fires)
            fire.manager = this;
    }
    CFireManager(const CFireManager&) = delete;
    CFireManager& operator=(const CFireManager&) = delete;

    int32_t count = 0;  // burning fires
    CFire fires[kMaxFires];
};

// The game's one fire manager.
extern CFireManager gFireManager;

// Null when the entity is refused (already burning, or cannot burn) or every slot burns.
CFire* Fires_SetEntityOnFire(CFireManager* manager, CEntity* entity, CEntity* cause, bool flag, float size);
// Nothing when every slot burns.
void Fires_StartAtPosition(CFireManager* manager, bool flag, float x, float y, float z, float size);
// Once a frame: every burning fire's update.
void Fires_Update(CFireManager* manager);
void Fires_ExtinguishSlot(CFire* fire);
void Fires_ExtinguishInRadius(CFireManager* manager, float x, float y, float z, float radius);
// Water on the first fire in range: true when one was hit.
bool Fires_DouseAtPoint(CFireManager* manager, float x, float y, float z, float radius);
// The nearest burning fire in 2D (ties keep the lower slot), or null with 999999 written.
CFire* Fires_FindNearest(CFireManager* manager, float* outDistance, float x, float y);

// What the fires ask of peds, vehicles, the world, particles, shadows and lights. One
// seam: the game installs its answers at start-up (FiresGame.cpp) and tests give their
// own. The default answers as an empty world: entities of no known kind, no local
// player, and effects that go nowhere.
enum : int32_t { kFireEntityOther = 0, kFireEntityVehicle = 2, kFireEntityPed = 3 };
enum : int32_t {
    kFireParticleFlame = 27,
    kFireParticleSmoke = 59,
    kFireParticleSteam = 31,
    kFireWeaponType = 37,
};

class FireServices {
public:
    virtual ~FireServices() = default;

    // Entities: kind (kFireEntity*), position, the fire that burns it (peds and
    // vehicles keep one), a flag bit of its entity flags, and the registered references
    // that the world clears when the entity is deleted.
    virtual int32_t EntityKind(CEntity* entity);
    virtual CVector EntityPosition(CEntity* entity);
    virtual CFire* FireOf(CEntity* entity);
    virtual void SetFireOf(CEntity* entity, CFire* fire);
    virtual bool EntityFlag(CEntity* entity, int32_t bit);
    virtual void SetEntityFlag(CEntity* entity, int32_t bit);
    virtual void RegisterReference(CEntity* entity, CEntity** slot);

    // Vehicles.
    virtual uint32_t VehicleStatus(CEntity* vehicle);
    virtual uint8_t VehicleEngineStatus(CEntity* vehicle);
    virtual bool IsCarOrBikeModel(CEntity* vehicle);
    virtual void VehicleOnCatchFire(CEntity* vehicle);
    virtual void VehicleApplyWeaponDamage(CEntity* vehicle, CEntity* cause, int32_t weaponType, float amount);
    virtual void SetVehicleHealth(CEntity* vehicle, float health);
    // The vehicle is the game logic's tracked vehicle while the game logic is in state 4.
    virtual bool IsGameLogicHoldingVehicle(CEntity* vehicle);
    // The vehicle's matrix applied to its model's fire point.
    virtual CVector VehicleFirePoint(CEntity* vehicle);

    // Peds.
    virtual bool PedCanBeSetOnFire(CEntity* ped);
    virtual CEntity* LocalPlayerPed();
    virtual bool IsPlayerPed(CEntity* ped);
    virtual int32_t PedState(CEntity* ped);
    virtual void SetPedState(CEntity* ped, int32_t state);
    virtual bool PedIsActiveState(CEntity* ped);
    // The vehicle the ped sits in, null on foot.
    virtual CEntity* PedVehicle(CEntity* ped);
    virtual void PedSetFleeFromEntity(CEntity* ped, CEntity* from, uint32_t durationMs);
    virtual void PedSetSeekPosition(CEntity* ped, const CVector& position, uint32_t durationMs);
    virtual void PedClearFleeTarget(CEntity* ped);
    virtual void PedSetFleeEndTime(CEntity* ped, uint32_t time);
    // Clears bit 4 of its second flag word.
    virtual void PedClearSecondFlagBit4(CEntity* ped);
    virtual void PedSetMoveState(CEntity* ped, int32_t moveState);
    virtual void PedUpdateMoveAnim(CEntity* ped);
    virtual void PedClearFollowPath(CEntity* ped);
    // True when the damage took effect.
    virtual bool PedApplyDamage(CEntity* ped, CEntity* cause, int32_t weaponType, float amount);
    virtual void PedOnNearFire(CEntity* ped);
    virtual void PedRestoreAfterFire(CEntity* ped);
    virtual void PedClearSecondaryState(CEntity* ped);
    virtual void PedSetWanderPath(CEntity* ped, int32_t direction);
    virtual void PedSetReaction(CEntity* ped, int32_t reaction);

    // Effects.
    virtual void AddParticle(int32_t kind, const CVector& position, const CVector& velocity, float size);
    // A static shadow of the fire shadow texture keyed by the fire.
    virtual void StoreStaticShadow(const CFire* key, int32_t type, const CVector& position, float frontX,
                                   float frontY, float sideX, float sideY, int16_t intensity, uint8_t red,
                                   uint8_t green, uint8_t blue, float depth, float scale, float drawDistance,
                                   bool temporary, float upwardOffset);
    virtual void AddPointLight(int32_t type, const CVector& position, const CVector& direction, float radius,
                               float red, float green, float blue);
};

// Null restores the default.
void Fires_SetServices(FireServices* services);
