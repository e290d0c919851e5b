#pragma once
// The base of every entity that moves under physics: objects, projectiles, peds and
// vehicles. It keeps the speeds and the pushes gathered by collision response, the mass
// data, its entries in the world sectors (so that removing and re-filing never search a
// sector list), its node in the moving list, the partners it collided with this step
// and the strongest damaging contact. Speeds are per time step of the game clock.
// mainThread only.

#include <cstdint>

#include "src/world/Entity.h"
#include "src/world/World.h"

class CObject;
class CPhysical;
class CPtrList;
class CPtrNode;

struct CPhysicalFlags
{
    uint16_t isHeavy : 1;                   // 0
    uint16_t affectedByGravity : 1;         // 1
    uint16_t infiniteMass : 1;              // 2
    uint16_t immovableInCollisions : 1;     // 3
    uint16_t isInWater : 1;                 // 4
    uint16_t bit5 : 1;
    uint16_t forceCollisionProcessing : 1;  // 6
    uint16_t skipLineCollision : 1;         // 7
    uint16_t frozen : 1;                    // 8
    uint16_t bit9 : 1;
    uint16_t beingShifted : 1;              // 10
    uint16_t justCheckingCollision : 1;     // 11
    uint16_t zRotationOnly : 1;             // 12
    uint16_t bit13 : 1;
    uint16_t bit14 : 1;
    uint16_t bit15 : 1;
};

enum : int32_t {
    kPhysicalMaxCollisionRecords = 6,
    // Contacts of one pair: contact generation writes at most one per sphere of this
    // entity's model and stops at 128 spheres, so a buffer this size never overflows.
    kPhysicalMaxPairContacts = 128,
};

// What collision processing reads of an object (the fields live with the objects).
struct CObjectCollisionInfo
{
    float uprootLimit = 0.0f;
    int32_t collisionDamageEffect = 0;
    int32_t specialCollisionResponse = 0;
    int32_t creator = 0;           // 3: a temporary object
    float restHeading = -1001.0f;  // -1000 or below: the object swings freely
    bool isDamaged = false;
    bool isLightPole = false;
    CEntity** ignoredEntity = nullptr;  // the entity it passes through now; null: no such slot
};

// What collision processing reads of a ped.
struct CPedCollisionInfo
{
    bool standingNow = false;
    bool standingBefore = false;
    // Passing through its ignored entity keeps the ped's line tests.
    bool keepsLineCollision = false;
};

// What collision processing reads of a vehicle.
struct CVehicleCollisionInfo
{
    CPhysical* trailer = nullptr;
    CPhysical* tractor = nullptr;
    bool bouncy = false;
    bool keepProcessingWhileStationary = false;
    float* wheelCompression = nullptr;  // the four ratios of a car or a bike, else null
};

// Collision processing's reach into the kinds built on CPhysical, into the player and
// into the sound. Each kind installs its own; a null hook answers as an empty world:
// default infos, no local player, nothing damaged, no timers, no sound.
struct CPhysicalCollisionHooks
{
    void (*objectInfo)(CPhysical* object, CObjectCollisionInfo& info) = nullptr;
    // The objects' own answer to a hard hit: breaking, uprooting, glass.
    void (*objectApplyDamage)(CPhysical* object, float impulse) = nullptr;
    void (*pedInfo)(CPhysical* ped, CPedCollisionInfo& info) = nullptr;
    // The ped's pass-through slot (the entity it passes through), or null for none. A hook
    // of its own: the sector scans ask it of every ped they meet.
    CEntity** (*pedIgnoredSlot)(CPhysical* ped) = nullptr;
    void (*pedHitByVehicle)(CPhysical* ped, CPhysical* vehicle, float impulse) = nullptr;
    void (*vehicleInfo)(CPhysical* vehicle, CVehicleCollisionInfo& info) = nullptr;
    void (*vehicleSetCollisionProcessed)(CPhysical* vehicle) = nullptr;
    void (*vehicleInitTimers)(CPhysical* vehicle) = nullptr;
    CPhysical* (*localPlayerPed)() = nullptr;
    void (*reportCollision)(CEntity* a, CEntity* b, int32_t surfaceA, int32_t surfaceB, float impulse,
                            float speed) = nullptr;
    // Sparks where a body scrapes along hard ground: one spark particle at the point.
    void (*frictionSpark)(const CVector& point, const CVector& velocity) = nullptr;
};

class CPhysical : public CEntity
{
public:
    CPhysical();
    ~CPhysical() override;

    void Add() override;
    void Remove() override;
    CRect GetBoundRect() override;
    void ProcessControl() override;
    // The frame's move with its collision tests and responses, cut into sub-steps when
    // fast (PhysicalCollision.cpp).
    void ProcessCollision() override;
    // Pushes the body out of what it still intersects (PhysicalCollision.cpp).
    void ProcessPenetration() override;

    // One collision test against the sectors the entity is linked into.
    bool TestCollisionInSectors() { return TestCollisionInSectors(nullptr); }
    // Tests and responds against the eight entity lists of one sector (lists points at
    // the sector's first list); true when it responded to something.
    bool ProcessSectorListCollision(CPtrList* lists) { return ProcessSectorListCollision(lists, nullptr); }
    // The cheap test of the simple physics state: objects and vehicles only.
    bool ProcessSectorListCollisionSimple(CPtrList* lists);
    // Adds the depth-weighted contact normals of one sector's entities to the position;
    // true when something touched.
    bool ShiftOutOfSectorList(CPtrList* lists);

    // The pair test of this entity's collision against other's; records the collision
    // on both sides when they touch. Returns the number of contacts written.
    virtual int32_t ProcessEntityCollision(CEntity* other, CColPoint* points);
    // The object this physical is, or null (a physical merely typed as an object is
    // none). The collision passes ask it for every pair they look at, so it is a
    // virtual call rather than a dynamic_cast.
    virtual CObject* AsObject() { return nullptr; }

    // Moves the sector entries to the sectors of the current bounds, reusing nodes.
    void RelinkInSectors();
    void AddToMovingList();
    void RemoveFromMovingList();

    void SetDamagedPieceRecord(int16_t piece, float impulse, CEntity* entity, const CVector& normal);
    void RecordCollision(CEntity* other);
    bool GetHasCollidedWith(const CEntity* entity) const;
    void RemoveCollisionRecord(const CEntity* entity);

    void ApplyGravity();
    // Speed of a point at a world-axis offset from the position, pushes included.
    CVector GetSpeed(const CVector& offset) const;
    void ApplyMoveSpeed();
    void ApplyTurnSpeed();
    void ApplyMoveForce(const CVector& force);
    void ApplyMoveForce(float x, float y, float z) { ApplyMoveForce(CVector(x, y, z)); }
    void ApplyTurnForce(const CVector& force, const CVector& offset);
    void ApplyTurnForce(float fx, float fy, float fz, float px, float py, float pz)
    {
        ApplyTurnForce(CVector(fx, fy, fz), CVector(px, py, pz));
    }
    void ApplyImpulseAtPoint(bool withTurn, const CVector& impulse, const CVector& offset);

    // Collision response between this body and another physical: the speeds at the
    // contact along its normal are driven towards a common speed weighted by the
    // effective masses, with the restitution of both elasticities. A static other is
    // set moving when struck (static objects stay for the objects to answer). True
    // when a response was applied.
    bool ApplyCollision(CPhysical* other, const CColPoint& contact, float& impulseA, float& impulseB);

    // Collision response against something immovable (PhysicalResponse.cpp). The
    // averaged form gathers its changes into moveChange and turnChange for the caller
    // to average over the contacts it answers; the static form applies them at once.
    // Both answer false for a contact that is not closing.
    bool ApplyCollisionAveraged(CEntity* other, const CColPoint& contact, float& impulse, CVector& moveChange,
                                CVector& turnChange);
    bool ApplyCollisionWithStatic(const CColPoint& contact, float& impulse);
    // Friction bounded by limit x time step, into the push speeds.
    bool ApplyFriction(float limit, const CColPoint& contact);
    bool ApplyFrictionPair(CPhysical* other, float limit, const CColPoint& contact);
    void ApplyFrictionMoveForce(const CVector& force);
    void ApplyFrictionTurnForce(const CVector& force, const CVector& offset);
    // Moves the body back by one time step of its speeds.
    void UndoMoveStep();
    // Suspension and wheel forces of one wheel (PhysicalSuspension.cpp). dir is the
    // suspension line, point the contact as an offset from the position, fraction the
    // contact's place along the line (1 - fraction is the compression), strength and
    // bias the handling's. A normal pointing along the line is reversed for the caller.
    bool ApplySpringForce(const CVector& dir, const CVector& point, CVector& normal, float strength, float fraction,
                          float bias);
    bool ApplySuspensionSpring(const CVector& dir, const CVector& point, CVector& normal, float& force,
                               float strength, float fraction, float bias);
    bool ApplySpringForceAlongLine(const CVector& dir, const CVector& point, float strength, float fraction,
                                   float bias);
    // Drives the speed at point along normal towards -strength x (reference . normal),
    // never past zero, with an impulse of at most 0.999 x |limit|.
    bool DampSuspension(const CVector& normal, const CVector& point, const CVector& reference, float strength,
                        float limit);
    bool ApplyWheelDampening(const CVector& normal, const CVector& point, const CVector& wheelSpeed,
                             float strength);

    bool MoveForcesBlocked() const { return m_physicalFlags.infiniteMass || m_physicalFlags.zRotationOnly; }

    // What the response reads of peds and vehicles, installed by them; until then no ped
    // stands on anything, none is a player, every state reads 0 and no vehicle tows.
    using PedStandingOnReader = CEntity* (*)(const CPhysical* ped);
    using PedIsPlayerReader = bool (*)(const CPhysical* ped);
    using PedStateReader = int32_t (*)(const CPhysical* ped);
    using VehicleTrailerMassReader = float (*)(const CPhysical* vehicle);  // 0 without a trailer
    static PedStandingOnReader ms_pedStandingOn;
    static PedIsPlayerReader ms_pedIsPlayer;
    static PedStateReader ms_pedState;
    static VehicleTrailerMassReader ms_vehicleTrailerMass;

    // The vehicle type of a vehicle (0 car, 1 boat, 5 bike, ...); installed by the
    // vehicles, every vehicle counts as a car until then.
    using VehicleTypeReader = int32_t (*)(const CPhysical* vehicle);
    static VehicleTypeReader ms_vehicleType;

    // The vehicles' collision timer (a signed 16-bit field of theirs), or null for a
    // vehicle that has none; installed by the vehicles, null until then.
    using VehicleCollisionTimerReader = int16_t* (*)(CPhysical* vehicle);
    static VehicleCollisionTimerReader ms_vehicleCollisionTimer;

    static CPhysicalCollisionHooks ms_collisionHooks;
    // The objects' side of a body striking a static object (uprooting, damage), set by
    // the objects: 1 or 0 is the response's result, -1 goes on with the moving cases.
    using StaticObjectResponder = int32_t (*)(CPhysical* a, CPhysical* object, const CColPoint& contact,
                                              float& impulseA, float& impulseB);
    static StaticObjectResponder ms_staticObjectResponse;

    int32_t m_audioEntity = -5;
    float m_unknown100 = 100.0f;
    uint32_t m_lastCollisionTime = 0;
    CVector m_moveSpeed{0.0f, 0.0f, 0.0f};
    CVector m_turnSpeed{0.0f, 0.0f, 0.0f};
    CVector m_movePush{0.0f, 0.0f, 0.0f};
    CVector m_turnPush{0.0f, 0.0f, 0.0f};
    CVector m_averageMoveSpeed{0.0f, 0.0f, 0.0f};
    CVector m_averageTurnSpeed{0.0f, 0.0f, 0.0f};
    float m_mass = 1.0f;
    float m_turnMass = 1.0f;
    float m_forceScale = 1.0f;
    float m_airResistance = 0.0f;
    float m_elasticity = 0.0f;
    float m_buoyancy = 0.0f;
    CVector m_centreOfMass{0.0f, 0.0f, 0.0f};
    CEntryInfoList m_entryInfoList;
    CPtrNode* m_movingListNode = nullptr;
    uint8_t m_unknownByte = 0;
    uint8_t m_restFrames = 0;
    uint8_t m_numCollisionRecords = 0;
    // A building hit by this entity is recorded too, so the records hold entities.
    CEntity* m_collisionRecords[kPhysicalMaxCollisionRecords] = {};
    float m_distanceTravelled = 0.0f;
    float m_damageImpulse = 0.0f;
    CEntity* m_damageEntity = nullptr;
    CVector m_damageNormal{0.0f, 0.0f, 0.0f};
    int16_t m_damagePiece = 0;
    CPhysicalFlags m_physicalFlags{};
    uint16_t m_unknownShort = 0;

private:
    // What one collision step keeps between its tests (PhysicalCollision.cpp).
    struct SectorScanMemo;
    bool TestCollisionInSectors(SectorScanMemo* memo);
    bool ProcessSectorListCollision(CPtrList* lists, SectorScanMemo* memo);
};
