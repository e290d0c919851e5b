/*
 * Gives a building its pool storage, its fire effect and its two ways of moving. ProcessMovement
 * steps it toward a target position and rotation, while PreRender places it on a vehicle when it
 * is attached to one. Both take the building out of the world, write its matrix, update the render
 * frame and add it back, in that order. Attachment reads its own offset and angles and leaves
 * m_rotation, which the glide works from, untouched.
 */
#include "src/world/Building.h"

#include <cmath>

#include "src/core/HookRegistry.h"
#include "src/core/Pools.h"
#include "src/renderer/ParticleObject.h"
#include "src/world/World.h"

GAME_HOOK("CBuilding::ms_attachedVehicle", CBuilding::ms_attachedVehicle);

CBuilding::CBuilding()
{
    SetType(ENTITY_TYPE_BUILDING);
    m_flags.usesCollision = true;
    m_rotation = CVector(0.0f, 0.0f, 0.0f);
}

CBuilding::~CBuilding()
{
    if (m_particleEffect) {
        CParticleObject::Remove(m_particleEffect);
        m_particleEffect = nullptr;
    }
}

// Being noexcept, a null return makes the new expression skip the constructor and yield null, so
// callers must check the result.
void* CBuilding::operator new(size_t) noexcept
{
    CBuildingPool* pool = CPools::GetBuildingPool();
    return pool ? pool->New() : nullptr;
}

void CBuilding::operator delete(void* building) noexcept
{
    if (CBuildingPool* pool = CPools::GetBuildingPool())
        pool->Delete(static_cast<CBuilding*>(building));
}

void CBuilding::PreRender()
{
    CEntity::PreRender();
    if (m_attachedVehicleId == 0xFFFF || !ms_attachedVehicle)
        return;
    CEntity* vehicle = ms_attachedVehicle(m_attachedVehicleId);
    if (!vehicle)
        return;  // a vehicle the pool does not know leaves it where it is
    // On the vehicle by the offset (a little raised), turned by the attachment's angles
    // in the vehicle's frame: y, then x, then z.
    const CMatrix& carried = vehicle->GetMatrix();
    CMatrix placed;
    placed.right = carried.right;
    placed.up = carried.up;
    placed.at = carried.at;
    const CVector position =
        MultiplyMatrixVector(carried, CVector(m_attachOffset.x, m_attachOffset.y, m_attachOffset.z + 0.075f));
    // Rotate works on a matrix without the vehicle's position; the final position was worked out
    // from the offset beforehand and is written separately.
    placed.Rotate(m_attachRotation.x, m_attachRotation.y, m_attachRotation.z);
    CWorld::Remove(this);
    CMatrix& matrix = GetMatrix();
    matrix.right = placed.right;
    matrix.up = placed.up;
    matrix.at = placed.at;
    matrix.position = position;
    matrix.UpdateRW();
    UpdateRwFrame();
    // An attached building does not collide, and this is set again on each frame it follows the
    // vehicle.
    m_flags.usesCollision = false;
    CWorld::Add(this);
}

bool CBuilding::IsInPool(const CBuilding* building)
{
    if (!building)
        return false;
    // The virtual call reads the object, so the pointer must be to a live building, not to a freed
    // slot. The cast is there because IsTreadable is not const.
    CBuildingPool* pool = const_cast<CBuilding*>(building)->IsTreadable() ? CPools::GetTreadablePool()
                                                                          : CPools::GetBuildingPool();
    return pool && pool->Contains(building);
}

void CBuilding::ProcessMovement(float dt)
{
    // Three server models burn; the fire stays with the building until it goes.
    if (!m_particleEffect) {
        // Runs before the moving check, so a building at rest gets its fire too. Size 0 means the
        // model does not burn.
        const float fireSize = m_modelIndex == 18688 ? 1.0f : m_modelIndex == 18691 ? 2.0f : m_modelIndex == 18692 ? 1.5f : 0.0f;
        if (fireSize > 0.0f)
            m_particleEffect = CParticleObject::SpawnSized(POBJECT_BUILDING_FIRE, GetPosition(), false, fireSize);
    }
    if (!m_isMoving)
        return;
    const float step = m_moveRate * dt;
    CVector position = GetPosition();
    const CVector toTarget = m_targetPosition - position;
    const float distance = toTarget.Magnitude();
    float* rotation[3] = {&m_rotation.x, &m_rotation.y, &m_rotation.z};
    const float target[3] = {m_targetRotation.x, m_targetRotation.y, m_targetRotation.z};
    // Axes the server keeps (-1000 or less) take no part in the turn still to go, or an
    // object that keeps one would never arrive.
    float turnSquared = 0.0f;
    for (int32_t i = 0; i < 3; ++i)
        if (target[i] > -1000.0f)
            turnSquared += (*rotation[i] - target[i]) * (*rotation[i] - target[i]);
    const float turn = std::sqrt(turnSquared);
    // One step is measured against both units and degrees: at rate 5 and dt 0.02 it is 0.1, so
    // arrival needs at most 0.1 units and 0.1 degrees left. Arrival then sets the exact target
    // values.
    if (step >= distance && step >= turn) {
        m_isMoving = 0;
        position = m_targetPosition;
        for (int32_t i = 0; i < 3; ++i)
            if (target[i] > -1000.0f)
                *rotation[i] = target[i];
    } else {
        // A position already within one step waits here while the rotation is still turning; the
        // arrival branch sets it later.
        if (step < distance)
            position = position + toTarget * (step / distance);
        if (step < turn)
            for (int32_t i = 0; i < 3; ++i)
                if (target[i] > -1000.0f)
                    *rotation[i] += (target[i] - *rotation[i]) / (turn / step) * 10.0f;
    }
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    CWorld::Remove(this);
    // The whole rotation is rebuilt from the stored degrees, so m_rotation is the source and the
    // matrix only its result.
    m_matrix.SetRotate(m_rotation.x * kDegToRad, m_rotation.y * kDegToRad, m_rotation.z * kDegToRad);
    m_matrix.position = position;
    m_matrix.UpdateRW();
    UpdateRwFrame();
    CWorld::Add(this);
}
