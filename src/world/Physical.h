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

enum : int32_t { kPhysicalMaxCollisionRecords = 6 };

class CPhysical : public CEntity
{
public:
    CPhysical();
    ~CPhysical() override;

    void Add() override;
    void Remove() override;
    CRect GetBoundRect() override;
    void ProcessControl() override;

    // The pair test of this entity's collision against other's; records the collision
    // on both sides when they touch. Returns the number of contacts written.
    virtual int32_t ProcessEntityCollision(CEntity* other, CColPoint* points);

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
};
