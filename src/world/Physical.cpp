// Physical entities.
//
// 1. Construction and destruction
// 2. Sector entries and the moving list
// 3. Collision records and the damage record
// 4. The physics step, gravity and integration
// 5. Forces and impulses

#include "src/world/Physical.h"

#include <cmath>
#include <initializer_list>

#include "src/core/HookRegistry.h"
#include "src/core/PtrNode.h"
#include "src/core/Rect.h"
#include "src/core/Timer.h"
#include "src/world/SectorCells.h"
#include "streaming/ColModel.h"
#include "streaming/Collision.h"

// Keeps a movable entity filed in the world's sectors, remembers what it hit, and turns forces
// into motion. Add, RelinkInSectors and Remove maintain one entry-info node per sector list the
// entity is on, so it can be taken out again without searching the map. Within a step,
// ProcessControl first wipes the previous step's collision and damage records, then settles the
// speeds from gravity, pushes and drag; ApplyMoveSpeed and ApplyTurnSpeed carry those speeds into
// the matrix. ProcessEntityCollision must therefore run after ProcessControl, or its records are
// wiped before they can be read.
CPhysical::VehicleCollisionTimerReader CPhysical::ms_vehicleCollisionTimer = nullptr;
GAME_HOOK("CPhysical::ms_vehicleCollisionTimer", CPhysical::ms_vehicleCollisionTimer);

// 1. Construction and destruction ---------------------------------------------------

CPhysical::CPhysical()
{
    m_flags.usesCollision = 1;
    m_physicalFlags.affectedByGravity = 1;
}

// Entry-info nodes still held are given back; the sector lists are the caller's to have
// emptied through Remove. A node on the moving list would dangle, so it goes too, and so
// would the damage record's reference on the entity that hit this one.
CPhysical::~CPhysical()
{
    if (m_damageEntity) {
        m_damageEntity->UnregisterReference(&m_damageEntity);
        m_damageEntity = nullptr;
    }
    while (CEntryInfoNode* entry = m_entryInfoList.first) {
        m_entryInfoList.first = entry->m_next;
        delete entry;
    }
    RemoveFromMovingList();
}

// 2. Sector entries and the moving list ---------------------------------------------

namespace {

// Gives the first of two neighbouring sector lists for the entity's kind; -1 makes Add and
// RelinkInSectors do nothing.
int32_t PhysicalSectorList(const CEntity* entity)
{
    switch (entity->GetType()) {
    case ENTITY_TYPE_VEHICLE: return SECTOR_VEHICLES;
    case ENTITY_TYPE_PED: return SECTOR_PEDS;
    case ENTITY_TYPE_OBJECT: return SECTOR_OBJECTS;
    default: return -1;
    }
}

// Travels through the sector iteration as its untyped context; it lives on the caller's stack, so
// it is valid only during that call.
struct PhysicalSectorWalk
{
    CPhysical* physical;
    int32_t list;
    CEntryInfoNode* reuse;  // the next entry to move when re-filing; null when adding
};

// Makes both halves of a filing: the node in the sector's list and the entry that remembers it. If
// the second insertion yields null, the first is undone, because Remove works from the entries
// alone.
void PhysicalLinkNew(PhysicalSectorWalk& walk, CPtrList* list, CSector* sector)
{
    CPtrNode* node = list->InsertItem(walk.physical);
    if (node && !walk.physical->m_entryInfoList.InsertItem(list, node, sector))
        list->DeleteNode(node);  // nobody would remember it
}

// The sector holding the centre uses the kind's own list and the others use the list after it, so
// a reader of the first kind of list alone meets the entity once.
void PhysicalVisitAdd(CSector* sector, bool isCentre, void* context)
{
    PhysicalSectorWalk& walk = *static_cast<PhysicalSectorWalk*>(context);
    PhysicalLinkNew(walk, &sector->m_lists[walk.list + (isCentre ? 0 : 1)], sector);
}

// Moves an existing node and entry to the new sector instead of allocating a pair. With four old
// entries and six sectors to cover, four are moved and two are made new; with two sectors, two are
// moved and RelinkInSectors deletes the rest.
void PhysicalVisitRelink(CSector* sector, bool isCentre, void* context)
{
    PhysicalSectorWalk& walk = *static_cast<PhysicalSectorWalk*>(context);
    CPtrList* list = &sector->m_lists[walk.list + (isCentre ? 0 : 1)];
    CEntryInfoNode* entry = walk.reuse;
    if (!entry) {
        PhysicalLinkNew(walk, list, sector);
        return;
    }
    // Advance before the entry is changed, so that when the walk ends this points at the first
    // entry not reused.
    walk.reuse = entry->m_next;
    CPtrNode* node = entry->m_listNode;
    // Out of the old list without freeing the node...
    if (node->m_prev)
        node->m_prev->m_next = node->m_next;
    else
        entry->m_list->first = node->m_next;
    if (node->m_next)
        node->m_next->m_prev = node->m_prev;
    // ...and at the head of the new one.
    node->m_prev = nullptr;
    node->m_next = list->first;
    if (list->first)
        list->first->m_prev = node;
    list->first = node;
    entry->m_list = list;
    entry->m_sector = sector;
}

}  // namespace

// A square around the bounding sphere, with top holding the smaller y: centre (10, 20) and radius
// 3 give left 7, top 17, right 13, bottom 23.
CRect CPhysical::GetBoundRect()
{
    const CVector centre = GetBoundCentre();
    const float r = GetBoundRadius();
    CRect rect;
    rect.left = centre.x - r;
    rect.top = centre.y - r;
    rect.right = centre.x + r;
    rect.bottom = centre.y + r;
    return rect;
}

// Files without looking for earlier entries, so an entity already in the sectors should go through
// RelinkInSectors or Remove first.
void CPhysical::Add()
{
    const int32_t list = PhysicalSectorList(this);
    if (list < 0)
        return;
    PhysicalSectorWalk walk{this, list, nullptr};
    CWorld::ForEachSectorOfRect(GetBoundRect(), PhysicalVisitAdd, &walk);
    SectorCells::File(this, list);
}

void CPhysical::Remove()
{
    m_entryInfoList.Flush();
    SectorCells::Forget(this);
}

void CPhysical::RelinkInSectors()
{
    const int32_t list = PhysicalSectorList(this);
    if (list < 0)
        return;
    PhysicalSectorWalk walk{this, list, m_entryInfoList.first};
    CWorld::ForEachSectorOfRect(GetBoundRect(), PhysicalVisitRelink, &walk);
    SectorCells::File(this, list);
    // Entries left over cover sectors the entity has left.
    while (CEntryInfoNode* entry = walk.reuse) {
        // The successor is read first because the entry is deleted below, and the sector node goes
        // while the entry can still name it.
        walk.reuse = entry->m_next;
        entry->m_list->DeleteNode(entry->m_listNode);
        if (entry->m_prev)
            entry->m_prev->m_next = entry->m_next;
        else
            m_entryInfoList.first = entry->m_next;
        if (entry->m_next)
            entry->m_next->m_prev = entry->m_prev;
        delete entry;
    }
}

// A non-null m_movingListNode means the entity is listed, which makes repeated calls harmless.
void CPhysical::AddToMovingList()
{
    if (m_flags.neverMoves || m_movingListNode)
        return;
    m_movingListNode = CWorld::GetMovingEntityList().InsertItem(this);
}

void CPhysical::RemoveFromMovingList()
{
    if (!m_movingListNode)
        return;
    CWorld::GetMovingEntityList().DeleteNode(m_movingListNode);
    m_movingListNode = nullptr;
}

// 3. Collision records and the damage record ----------------------------------------

void CPhysical::SetDamagedPieceRecord(int16_t piece, float impulse, CEntity* entity, const CVector& normal)
{
    m_damagePiece = piece;
    m_damageImpulse = impulse;
    // The entity holds the address of this field, so a different one must give it up before the
    // pointer changes. A null entity leaves the record with no reference registered.
    if (m_damageEntity && m_damageEntity != entity)
        m_damageEntity->UnregisterReference(&m_damageEntity);
    m_damageEntity = entity;
    m_damageNormal = normal;
    if (entity)
        entity->RegisterReference(&m_damageEntity);
}

// Fills in this entity's side only; ProcessEntityCollision calls it again with the roles swapped.
// The flags and time are set even when the record itself is skipped as a duplicate or because the
// table is full.
void CPhysical::RecordCollision(CEntity* other)
{
    m_flags.hasCollided = 1;
    other->m_flags.hasCollided = 1;
    m_lastCollisionTime = CTimer::GetTimeInMilliseconds();
    if (IsVehicle() && other->IsVehicle() && ms_vehicleCollisionTimer) {
        // Starts the timer only from -1, so a running countdown isn't restarted by another hit.
        for (CPhysical* vehicle : {this, static_cast<CPhysical*>(other)}) {
            int16_t* timer = ms_vehicleCollisionTimer(vehicle);
            if (timer && *timer == -1)
                *timer = 15000;
        }
    }
    if (!m_flags.recordsCollisions || GetHasCollidedWith(other) ||
        m_numCollisionRecords >= kPhysicalMaxCollisionRecords)
        return;
    m_collisionRecords[m_numCollisionRecords++] = other;
}

bool CPhysical::GetHasCollidedWith(const CEntity* entity) const
{
    if (!m_flags.recordsCollisions)
        return false;
    for (int32_t i = 0; i < m_numCollisionRecords; ++i)
        if (m_collisionRecords[i] == entity)
            return true;
    return false;
}

void CPhysical::RemoveCollisionRecord(const CEntity* entity)
{
    int32_t kept = 0;
    // Compacts in place, which works because the write index can't pass the read index. Removing B
    // from A, B, C leaves A, C, null and a count of 2.
    for (int32_t i = 0; i < m_numCollisionRecords; ++i)
        if (m_collisionRecords[i] != entity)
            m_collisionRecords[kept++] = m_collisionRecords[i];
    for (int32_t i = kept; i < m_numCollisionRecords; ++i)
        m_collisionRecords[i] = nullptr;
    m_numCollisionRecords = static_cast<uint8_t>(kept);
}

// Returns the number of contact points written to points, or 0 with nothing recorded if either
// model is missing or they don't touch.
int32_t CPhysical::ProcessEntityCollision(CEntity* other, CColPoint* points)
{
    CColModel* mine = GetColModel();
    CColModel* theirs = other->GetColModel();
    if (!mine || !theirs)
        return 0;
    const int32_t count =
        CCollision::ProcessColModels(m_matrix, *mine, other->m_matrix, *theirs, points, nullptr, nullptr);
    if (count == 0)
        return 0;
    RecordCollision(other);
    // Only the moving kinds are physicals that keep records of their own.
    if (other->IsVehicle() || other->IsPed() || other->IsObject())
        static_cast<CPhysical*>(other)->RecordCollision(this);
    if (other->IsBuilding() || other->m_flags.isStatic || other->m_flags.neverMoves)
        m_flags.hitFixedThisStep = 1;
    return count;
}

// 4. The physics step, gravity and integration --------------------------------------

void CPhysical::ProcessControl()
{
    if (!IsPed())
        m_physicalFlags.isInWater = 0;
    m_flags.hasContacted = 0;
    m_flags.inSafePosition = 0;
    m_flags.bit16 = 0;
    m_flags.hitFixedThisStep = 0;
    // With this status the per-step flags are cleared, but the collision list, damage record and
    // speeds stay as they were.
    if (m_flags.status == 2)
        return;

    m_flags.hasCollided = 0;
    m_numCollisionRecords = 0;
    m_damagePiece = 0;
    m_damageImpulse = 0.0f;
    if (m_damageEntity) {
        m_damageEntity->UnregisterReference(&m_damageEntity);
        m_damageEntity = nullptr;
    }

    const float step = CTimer::GetTimeStep();
    if (IsPed() && !m_flags.pedPhysics && !m_flags.isStuck) {
        // Halving blends the history with the current speed, so one quiet step isn't enough to
        // count as rest: an average of 0.1 with the speed at zero needs six steps to fall below
        // 0.003.
        m_averageMoveSpeed = (m_averageMoveSpeed + m_moveSpeed) * 0.5f;
        m_averageTurnSpeed = (m_averageTurnSpeed + m_turnSpeed) * 0.5f;
        // Squared to match MagnitudeSqr; at a time step of 1 the limit is a speed of 0.003.
        const float still = (0.003f * step) * (0.003f * step);
        if (m_averageMoveSpeed.MagnitudeSqr() < still && m_averageTurnSpeed.MagnitudeSqr() < still) {
            // Rest takes eleven quiet steps in a row from zero. The counter is then held at 10, so
            // the next quiet step qualifies at once, while any movement starts it over. Returning
            // here also keeps gravity from adding speed to a resting entity.
            if (++m_restFrames > 10) {
                m_restFrames = 10;
                SetIsStatic(true);
                const CVector zero(0.0f, 0.0f, 0.0f);
                m_moveSpeed = m_turnSpeed = m_movePush = m_turnPush = zero;
                return;
            }
        } else {
            m_restFrames = 0;
        }
    }

    ApplyGravity();
    if (!m_physicalFlags.zRotationOnly) {
        m_moveSpeed += m_movePush;
        m_turnSpeed += m_turnPush;
    }
    // Cleared even when zRotationOnly kept them from being used, so pushes don't pile up across
    // steps.
    m_movePush = CVector(0.0f, 0.0f, 0.0f);
    m_turnPush = CVector(0.0f, 0.0f, 0.0f);

    const float r = m_airResistance;
    // The one field has two meanings. Above 0.1 it is the fraction of speed kept per unit of time:
    // 0.99 over a step of 2 keeps 0.9801. Otherwise it scales a drag that grows with the square of
    // the speed: 0.02 at speed 1 gives a divisor of 1.01.
    if (r > 0.1f) {
        const float factor = std::pow(r, step);
        m_moveSpeed *= factor;
        m_turnSpeed *= factor;
    } else if (m_flags.status != 14) {
        // r is small here, so 1 + r/2 v^2 stays away from 0; abs keeps a negative r sane.
        const float drag = std::fabs(1.0f + r * 0.5f * m_moveSpeed.MagnitudeSqr());
        m_moveSpeed *= std::pow(1.0f / drag, step);
        m_turnSpeed *= 0.99f;
    }
}

void CPhysical::ApplyGravity()
{
    if (m_physicalFlags.affectedByGravity && !m_physicalFlags.zRotationOnly)
        m_moveSpeed.z -= 0.008f * CTimer::GetTimeStep();
}

// Speed of a point at the given offset, with pushes not yet folded in by ProcessControl included.
// A turn of 0.1 about z at offset (2, 0, 0) adds (0, 0.2, 0).
CVector CPhysical::GetSpeed(const CVector& offset) const
{
    return (m_moveSpeed + m_movePush) + CrossProduct(m_turnSpeed + m_turnPush, offset);
}

void CPhysical::ApplyMoveSpeed()
{
    if (m_physicalFlags.frozen || m_physicalFlags.zRotationOnly)
        m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    else
        m_matrix.position += m_moveSpeed * CTimer::GetTimeStep();
}

void CPhysical::ApplyTurnSpeed()
{
    if (m_physicalFlags.frozen) {
        m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        return;
    }
    if (m_physicalFlags.zRotationOnly) {
        m_turnSpeed.x = 0.0f;
        m_turnSpeed.y = 0.0f;
    }
    // The step's rotation as axis times angle. Adding the cross product to each axis is a
    // first-order rotation, close only for small angles: at 0.1 radians an axis perpendicular to
    // the turn grows by about 0.5 percent.
    const CVector a = m_turnSpeed * CTimer::GetTimeStep();
    m_matrix.right += CrossProduct(a, m_matrix.right);
    m_matrix.up += CrossProduct(a, m_matrix.up);
    m_matrix.at += CrossProduct(a, m_matrix.at);
    if (!m_physicalFlags.infiniteMass && !m_physicalFlags.zRotationOnly) {
        // Turn about the centre of mass, not the origin.
        const CVector c = Multiply3x3(m_matrix, -m_centreOfMass);
        // c runs from the centre of mass to the origin, so the origin swings around and the centre
        // of mass stays nearly in place.
        m_matrix.position += CrossProduct(a, c);
    }
}

// 5. Forces and impulses ------------------------------------------------------------

void CPhysical::ApplyMoveForce(const CVector& force)
{
    if (m_physicalFlags.infiniteMass || m_physicalFlags.zRotationOnly)
        return;
    m_moveSpeed += force * (1.0f / m_mass);
}

// The offset is in world axes from the entity's origin; the rotated centre of mass is subtracted
// to get the lever arm. With that centre at the origin, a force of (0, 10, 0) at (2, 0, 0) and a
// turn mass of 100 add 0.2 about z.
void CPhysical::ApplyTurnForce(const CVector& force, const CVector& offset)
{
    CVector f = force;
    CVector p = offset;
    if (m_physicalFlags.zRotationOnly) {
        f.z = 0.0f;
        p.z = 0.0f;
    }
    const CVector r = p - Multiply3x3(m_matrix, m_centreOfMass);
    m_turnSpeed += CrossProduct(r, f) * (1.0f / m_turnMass);
}

// The infiniteMass and zRotationOnly flags block only the linear part, so such an entity can still
// be set turning.
void CPhysical::ApplyImpulseAtPoint(bool withTurn, const CVector& impulse, const CVector& offset)
{
    if (!m_physicalFlags.infiniteMass && !m_physicalFlags.zRotationOnly)
        m_moveSpeed += impulse * (1.0f / m_mass);
    if (withTurn)
        ApplyTurnForce(impulse, offset);
}
