#pragma once
// Static map geometry from the instance files, and the objects the game server places
// (which can glide to a target and follow a vehicle). Pooled in the building pool.

#include <cstdint>

#include "src/world/Entity.h"

class CParticleObject;

class CBuilding : public CEntity
{
public:
    CBuilding();
    ~CBuilding() override;

    // A slot of the building pool, or null when it is full.
    static void* operator new(size_t) noexcept;
    static void operator delete(void* building) noexcept;

    void PreRender() override;
    virtual bool IsTreadable() { return false; }

    // Per frame for server objects: glides toward the target position and rotation at
    // m_moveRate units (and ten times that in degrees) per second; dt in seconds.
    void ProcessMovement(float dt);

    // True for any building taken from its pool (treadables from theirs), in the world
    // or not.
    static bool IsInPool(const CBuilding* building);

    // The vehicle of a net game vehicle id, or null (installed by the net game's vehicle
    // pool while it exists): an attached building follows it before it is drawn.
    inline static CEntity* (*ms_attachedVehicle)(uint16_t vehicleId) = nullptr;

    CVector m_rotation;            // degrees
    CVector m_targetPosition;
    CVector m_targetRotation;      // degrees; a component at or below -1000 is left alone
    float m_moveRate = 0.0f;       // units per second
    uint8_t m_isMoving = 0;
    CVector m_attachOffset;
    CVector m_attachRotation;      // radians
    uint16_t m_attachedVehicleId = 0xFFFF;
    uint16_t m_netObjectId = 0xFFFF;
    uint8_t m_unknownByte = 0;
    CParticleObject* m_particleEffect = nullptr;  // the fire of a fire model
};
