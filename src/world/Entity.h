#pragma once
// The base of every thing placed in the world: buildings, dummies, objects, peds and
// vehicles. An entity carries its placement matrix, a model id and the engine object
// drawn for it, its flags, and the head of its registered references. The world, the
// renderer, streaming and the net game reach every kind through the virtual slots
// below. Entities are created, changed and destroyed on mainThread only.

#include <cstdint>

#include "src/core/Matrix.h"
#include "src/core/Rect.h"
#include "src/core/Vector.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "streaming/ColModel.h"

namespace rw {
struct Object;
}
class CColModel;
class CColPoint;
struct CReference;
namespace SectorCells {
struct Filed;
}

enum eEntityType : uint8_t {
    ENTITY_TYPE_NOTHING = 0,
    ENTITY_TYPE_BUILDING = 1,
    ENTITY_TYPE_VEHICLE = 2,
    ENTITY_TYPE_PED = 3,
    ENTITY_TYPE_OBJECT = 4,
    ENTITY_TYPE_DUMMY = 5,
};

// The 48 flag bits: a 32-bit word then a 16-bit word (bits 32..47 are bits 0..15 of
// the second word). Bits without a name belong to the kinds that use them.
struct CEntityFlags
{
    // first word
    uint32_t type : 3;
    uint32_t status : 5;
    uint32_t usesCollision : 1;       // 8
    uint32_t collisionProcessed : 1;  // 9
    uint32_t isStatic : 1;            // 10
    uint32_t hasContacted : 1;        // 11
    uint32_t pedPhysics : 1;          // 12
    uint32_t isStuck : 1;             // 13
    uint32_t inSafePosition : 1;      // 14
    uint32_t recordsCollisions : 1;   // 15
    uint32_t bit16 : 1;               // second control pass
    uint32_t bit17 : 1;               // explosion-proof
    uint32_t isVisible : 1;           // 18
    uint32_t hasCollided : 1;         // 19
    uint32_t bit20 : 1;               // dark ambient light
    uint32_t bit21 : 1;
    uint32_t isBigBuilding : 1;           // 22
    uint32_t bigBuildingShortRange : 1;   // 23
    uint32_t hasBeenDamaged : 1;          // 24
    uint32_t bit25 : 1;
    uint32_t bit26 : 1;                   // fireproof
    uint32_t bit27 : 1;
    uint32_t bit28 : 1;
    uint32_t bit29 : 1;
    uint32_t skipStreamingScan : 1;       // 30
    uint32_t isMarkedForRemoval : 1;      // 31
    // second word
    uint16_t hitFixedThisStep : 1;  // 32
    uint16_t isBeingRendered : 1;   // 33
    uint16_t bit34 : 1;
    uint16_t bit35 : 1;             // hidden by the attribute zones
    uint16_t bit36 : 1;
    uint16_t particleEffectsAdded : 1;  // 37: the model's particle emitters are in the world
    uint16_t noRender : 1;          // 38
    uint16_t bit39 : 1;
    uint16_t bit40 : 1;
    uint16_t bit41 : 1;
    uint16_t bit42 : 1;             // off-screen animated mark
    uint16_t neverMoves : 1;        // 43
    uint16_t bit44 : 1;
    uint16_t belowSeaLevel : 1;     // 45
    uint16_t hasPreRenderEffects : 1;  // 46
    uint16_t bit47 : 1;
};

class CPlaceable
{
public:
    CPlaceable() { m_matrix.SetIdentity(); }

    const CVector& GetPosition() const { return m_matrix.position; }
    void SetPosition(const CVector& position) { m_matrix.position = position; }

    CMatrix m_matrix;
};

class CEntity : public CPlaceable
{
public:
    CEntity();
    CEntity(const CEntity&) = delete;
    CEntity& operator=(const CEntity&) = delete;

    // The common slots, in their fixed order.
    virtual void SetIsStatic(bool isStatic) { m_flags.isStatic = isStatic; }
    virtual ~CEntity();
    virtual void Add();
    virtual void Remove();
    virtual void SetModelIndex(int32_t modelIndex);
    virtual void SetModelIndexNoCreate(int32_t modelIndex);
    virtual void CreateRwObject();
    virtual void DeleteRwObject();
    virtual CRect GetBoundRect();
    virtual bool CanProcessControl() { return true; }
    virtual void ProcessControl() {}
    virtual bool CanProcessCollision() { return true; }
    virtual void ProcessCollision() {}
    virtual void ProcessPenetration() {}
    virtual void Teleport(CVector) {}
    virtual void PreRender();
    virtual void Render();
    virtual bool SetupLighting() { return false; }
    virtual void RemoveLighting(bool) {}
    virtual void MarkForRemoval() {}

    eEntityType GetType() const { return static_cast<eEntityType>(m_flags.type); }
    void SetType(eEntityType type) { m_flags.type = type; }
    bool IsBuilding() const { return m_flags.type == ENTITY_TYPE_BUILDING; }
    bool IsVehicle() const { return m_flags.type == ENTITY_TYPE_VEHICLE; }
    bool IsPed() const { return m_flags.type == ENTITY_TYPE_PED; }
    bool IsObject() const { return m_flags.type == ENTITY_TYPE_OBJECT; }
    bool IsDummy() const { return m_flags.type == ENTITY_TYPE_DUMMY; }
    CMatrix& GetMatrix() { return m_matrix; }

    // Stores the engine object; an atomic or clump lends its frame matrix to the entity
    // (copied in, not owned) and takes a model reference. Null only clears the field.
    void SetRwObject(rw::Object* object);
    // Drops the model reference of a held object and lets go of it and its matrix.
    void DetachFromRwObject();
    // The collision model of the entity's model, or null (no model, no collision). The
    // bounds are inline: the world's scans ask them of every entity they meet.
    CColModel* GetColModel() const
    {
        const CBaseModelInfo* info = m_modelIndex < 0 ? nullptr : CModelInfo::GetModelInfo(m_modelIndex);
        return info ? info->m_colModel : nullptr;
    }
    CVector GetBoundCentre() const
    {
        const CColModel* col = GetColModel();
        return col ? MultiplyMatrixVector(m_matrix, col->boundingSphere.center) : GetPosition();
    }
    CVector GetBoundCentre(CVector& out) const { return out = GetBoundCentre(); }
    float GetBoundRadius() const
    {
        const CColModel* col = GetColModel();
        return col ? col->boundingSphere.radius : 0.0f;
    }
    void GetBoundBoxCorners(CVector corners[8]) const;
    // Asked for every pair the collision passes look at: the model is looked up once.
    bool IsWithinBoundSphere(const CVector& point, float extra) const
    {
        const CColModel* col = GetColModel();
        const float reach = (col ? col->boundingSphere.radius : 0.0f) + extra;
        const CVector centre = col ? MultiplyMatrixVector(m_matrix, col->boundingSphere.center) : GetPosition();
        return (point - centre).MagnitudeSqr() < reach * reach;
    }
    // Height of the entity's origin above the bottom of its collision box.
    float GetHeightAboveBase() const;
    // Marks the engine object's frame dirty so that the engine re-reads the matrix.
    void UpdateRwFrame();
    // Recomputes a skinned clump's bone matrices after its frame or node rotations moved;
    // the engine object must be a clump (anything else is reported and left alone).
    void UpdateSkinnedClumpBones();
    bool HasPreRenderEffects() const;
    // The model's lights and sun glints: coronas and light pools of the lit ones (world
    // rendering).
    void ProcessModelLights();
    // Starts the particle objects of the model's particle effects, once per entity: at
    // start-up for a model already loaded, else on the first pre-render of its model.
    void AddModelParticleEffects();
    // Makes the entity a big building of the level of its map zone.
    void SetLevelFromModel();

    // Registered references (slots that become null when the entity goes).
    void RegisterReference(CEntity** slot);
    void UnregisterReference(CEntity** slot);
    void ResolveReferences();
    void DropStaleReferences();

    rw::Object* m_rwObject = nullptr;
    CEntityFlags m_flags;
    uint16_t m_scanCode = 0;
    uint16_t m_randomSeed = 0;
    int16_t m_modelIndex = -1;
    uint8_t m_level = 0;  // the loader sets it
    uint8_t m_area = 0;
    CReference* m_references = nullptr;
    void* m_netOwner = nullptr;  // the net game's player record owning this ped or vehicle
    SectorCells::Filed* m_cellsFiled = nullptr;  // where src/world/SectorCells has it
    CEntity* m_hidingEntity = nullptr;
    uint64_t m_dummyLink = 0;

private:
    // The sector walk of Add and Remove.
    void LinkIntoSectors(bool add);
};

// True when the entity lives in the pool of its kind.
bool IsEntityInItsPool(const CEntity* entity);

// The world's count of buildings holding an engine object.
extern int32_t gBuildingsWithRwObject;
