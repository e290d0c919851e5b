#pragma once
// Dynamic world objects: street furniture that can be knocked over, pickups' models,
// parts fallen off vehicles, swinging doors, breakable things and projectiles. They
// live in the object pool, take their physical data from the object data table and
// each frame run the physical step plus their own behaviour: floating, swinging back to
// a rest heading, vanishing or bursting when hit hard, and a few special models.
// mainThread only.

#include <cstdint>

#include "src/core/Matrix.h"
#include "src/world/Physical.h"

class CDummyObject;

struct CObjectFlags {
    uint16_t isPickup : 1;           // 0
    uint16_t pickupNoAmmo : 1;       // 1
    uint16_t pickupInShop : 1;       // 2
    uint16_t pickupReported : 1;     // 3
    uint16_t glassCracked : 1;       // 4
    uint16_t glassShattered : 1;     // 5
    uint16_t isDamaged : 1;          // 6
    uint16_t hasVehicleColours : 1;  // 7
    uint16_t isWeaponModel : 1;      // 8
    uint16_t isLightPole : 1;        // 9
    uint16_t restsAtAnySpeed : 1;    // 10
    uint16_t hasSwungOpen : 1;       // 11
    uint16_t bit12 : 1;
    uint16_t bit13 : 1;
    uint16_t bit14 : 1;
    uint16_t bit15 : 1;
};

enum eObjectCreator : uint8_t {
    OBJECT_CREATOR_UNSET = 0,
    OBJECT_CREATOR_GAME = 1,
    OBJECT_CREATOR_PROJECTILE = 2,
    OBJECT_CREATOR_TEMPORARY = 3,  // vehicle parts; destroyed first when the pool is full
    OBJECT_CREATOR_OTHER4 = 4,
    OBJECT_CREATOR_OTHER5 = 5,
};

class CObject : public CPhysical
{
public:
    CObject();
    CObject(int32_t modelIndex, bool createRwObject);
    explicit CObject(CDummyObject* dummy);
    ~CObject() override;

    // A free slot of the object pool. A full pool gives up its first temporary object
    // (taken out of the world and destroyed); null when it has none.
    static void* operator new(size_t) noexcept;
    // The slot of a handle, to recreate an object under a known handle; null (logged)
    // when the handle names no slot of the pool or its slot is in use.
    static void* operator new(size_t, int32_t handle) noexcept;
    static void operator delete(void* object) noexcept;
    static void operator delete(void* object, int32_t) noexcept;

    void SetIsStatic(bool isStatic) override;
    CObject* AsObject() override { return this; }
    void ProcessControl() override;
    void Teleport(CVector position) override;
    void Render() override;
    bool SetupLighting() override;
    void RemoveLighting(bool changed) override;

    // The object data of the model, the creator "game", static, the ground below, and
    // the flags that follow from the model.
    void Init();
    void SetRefModel(int16_t modelIndex);
    bool IsRemovable() const;
    // Damage from a collision impulse by the object's damage effect.
    void ApplyDamage(float impulse);

    static void RemoveTemporaryObjectsNear(const CVector& position, float radius);
    // Lets collision processing read objects and damage them (the world's start-up does).
    static void InstallCollisionHooks();
    // True for an object of the pool that is in the world.
    static bool IsInPool(const CObject* object);

    // The response of a body hitting a static object (the objects' side of collision
    // response): uprooting, damage, cracking. Returns 1 or 0 as the response's result,
    // or -1 when the object came loose and the moving cases go on.
    static int32_t RespondToStaticHit(CPhysical& a, CObject& b, const CColPoint& contact, float& impulseA,
                                      float& impulseB);

    // What objects reach of other subsystems, installed by them; until then there is no
    // water, no player, and the effects are silent.
    struct Services {
        // True when the object floats; impulse and the point it acts at (world offset).
        bool (*computeWaterForces)(CObject& object, float buoyancy, CVector& impulse, CVector& point);
        // The particles of a damage effect (particle bursts, debris, water spray).
        void (*damageParticles)(CObject& object, int32_t effect, float impulse);
        // A water jet of the particle objects at a point (a knocked hydrant).
        void (*spawnHydrantJet)(const CVector& at);
        void (*scatterMoney)(const CVector& at, int32_t amount);
        void (*playScriptSound)(int32_t sound, const CVector& at);
    };
    static Services ms_services;
    static void ResetServices();

    static uint16_t ms_nNoTempObjects;  // temporary objects alive

    CMatrix m_startMatrix;
    float m_uprootLimit = 0.0f;
    uint8_t m_creator = OBJECT_CREATOR_UNSET;
    CObjectFlags m_objectFlags{};
    uint8_t m_pickupQuantity = 0;
    uint16_t m_pickupPrice = 0;
    float m_damageMultiplier = 0.0f;
    uint8_t m_collisionDamageEffect = 0;
    uint8_t m_specialCollisionResponse = 0;
    uint8_t m_cameraAvoid = 0;
    uint8_t m_bounceCount = 0;
    uint32_t m_removalTime = 0;
    int16_t m_refModelIndex = -1;
    CEntity* m_groundEntity = nullptr;
    CEntity* m_ignoredCollisionEntity = nullptr;
    uint8_t m_colour1 = 0;
    uint8_t m_colour2 = 0;
    float m_restHeading = 0.0f;
    CEntity* m_dummy = nullptr;

private:
    // Out of collision and sight, static and still.
    void Vanish();
};
