#pragma once
// What entity visibility reads of its neighbours: the camera's mode and distance
// multipliers, the entities the world renderer queues, the vehicle and draw-distance
// values of model kinds that have no class yet, the local player's skin, and the world
// renderer's own entity draw. One seam: the world renderer installs the game's
// answers (Renderer.cpp) and tests give their own. The default object reads the camera's
// mode and level-of-detail multiplier from the game camera; the rest answers as an
// empty world: a ped multiplier of 1, entities without engine objects, no skin, and no
// entity drawn. mainThread only.

#include <cstdint>

namespace rw {
struct Object;
struct Texture;
}
class CEntity;
class CBaseModelInfo;

class VisibilityServices {
public:
    virtual ~VisibilityServices() = default;

    // The active camera's mode (1 and 37 switch the facing test off) and its distance
    // multipliers for objects and vehicles (L) and for peds (G).
    virtual int32_t CameraActiveMode();
    virtual float CameraLodMultiplier();
    virtual float CameraPedMultiplier();

    // An entity's engine object (null when it has none), its kind (the low three bits of
    // its flag word: 2 vehicle, 3 ped), its second flag word and its model index.
    virtual rw::Object* EntityRwObject(CEntity* entity);
    virtual int32_t EntityKind(CEntity* entity);
    virtual uint32_t EntitySecondFlags(CEntity* entity);
    virtual void SetEntitySecondFlags(CEntity* entity, uint32_t flags);
    virtual int32_t EntityModelIndex(CEntity* entity);
    // Draws one entity with the world renderer's per-entity set-up.
    virtual void RenderEntity(CEntity* entity);
    // On while the world renderer draws a scene pass without vehicles and peds.
    virtual bool SkipVehiclesAndPeds();

    // The vehicle class of a vehicle model (kind 6), -1 when unknown; the visibility
    // distance of a kind-2 model, 0 when unknown.
    virtual int32_t VehicleClass(CBaseModelInfo* modelInfo);
    virtual float VisibilityDistance(CBaseModelInfo* modelInfo);

    // The first player-info record's skin texture, null while it has none.
    virtual rw::Texture* PlayerSkinTexture();
};

// Null restores the default.
void VisibilityServices_Set(VisibilityServices* services);
VisibilityServices& VisibilityServices_Get();
