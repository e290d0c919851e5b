// Collision processing of physical entities: the frame's move cut into sub-steps, the
// tests against the sectors the entity is linked into, which pairs pass through each
// other, and the responses to the contacts found. The responses themselves live in
// PhysicalResponse.cpp, the push out of what is still entered in PhysicalPenetration.cpp.
//
// 1. Reading the kinds through their hooks
// 2. Which pairs pass through each other
// 3. The tests against the sectors
// 4. Responding to one pair
// 5. The sector lists, full and simple
// 6. The frame's collision processing
// 7. Penetration: shifting out of what is still entered

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "src/core/PtrNode.h"
#include "src/core/HookRegistry.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/core/Timer.h"
#include "src/world/Physical.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/SurfaceTable.h"

CPhysicalCollisionHooks CPhysical::ms_collisionHooks;
GAME_HOOK_TABLE("CPhysical::ms_collisionHooks", CPhysicalCollisionHooks, CPhysical::ms_collisionHooks, objectInfo,
                objectApplyDamage, pedInfo, pedIgnoredSlot, pedHitByVehicle, vehicleInfo, vehicleSetCollisionProcessed,
                vehicleInitTimers, localPlayerPed, reportCollision, frictionSpark);

// 1. Reading the kinds through their hooks -----------------------------------------

namespace {

enum : int32_t {
    kCollisionModelBumper = 375,
    kCollisionModelLowWalkable = 342,
    kCollisionModelPassThrough = 441,
    kCollisionSurfaceBoatWater = 22,
    kCollisionVehicleCar = 0,
    kCollisionVehicleBoat = 1,
    kCollisionVehicleBike = 5,
};
constexpr float kCollisionLeaningPoleUpZ = 0.66f;

CObjectCollisionInfo CollisionObjectInfo(CEntity* entity)
{
    CObjectCollisionInfo info;
    if (entity->IsObject() && CPhysical::ms_collisionHooks.objectInfo)
        CPhysical::ms_collisionHooks.objectInfo(static_cast<CPhysical*>(entity), info);
    return info;
}

CPedCollisionInfo CollisionPedInfo(CEntity* entity)
{
    CPedCollisionInfo info;
    if (entity->IsPed() && CPhysical::ms_collisionHooks.pedInfo)
        CPhysical::ms_collisionHooks.pedInfo(static_cast<CPhysical*>(entity), info);
    return info;
}

CEntity** CollisionPedIgnoredSlot(CEntity* entity)
{
    return entity->IsPed() && CPhysical::ms_collisionHooks.pedIgnoredSlot
               ? CPhysical::ms_collisionHooks.pedIgnoredSlot(static_cast<CPhysical*>(entity))
               : nullptr;
}

CVehicleCollisionInfo CollisionVehicleInfo(CEntity* entity)
{
    CVehicleCollisionInfo info;
    if (entity->IsVehicle() && CPhysical::ms_collisionHooks.vehicleInfo)
        CPhysical::ms_collisionHooks.vehicleInfo(static_cast<CPhysical*>(entity), info);
    return info;
}

int32_t CollisionVehicleType(const CPhysical* vehicle)
{
    return CPhysical::ms_vehicleType ? CPhysical::ms_vehicleType(vehicle) : kCollisionVehicleCar;
}

bool CollisionIsPlayer(const CPhysical* ped)
{
    return ped->IsPed() && CPhysical::ms_pedIsPlayer && CPhysical::ms_pedIsPlayer(ped);
}

CEntity* CollisionIgnored(CEntity** slot) { return slot ? *slot : nullptr; }

void CollisionSetIgnored(CEntity** slot, CEntity* entity)
{
    if (slot)
        *slot = entity;
}

bool CollisionIsStatic(const CEntity* entity) { return entity->m_flags.isStatic || entity->m_flags.neverMoves; }

bool CollisionIsPhysical(const CEntity* entity)
{
    return entity->IsVehicle() || entity->IsPed() || entity->IsObject();
}

// Leaves the simple state for full physics on first contact.
void CollisionWakeUp(CEntity* entity)
{
    if (entity->m_flags.status != 2)
        return;
    entity->m_flags.status = 3;
    if (entity->IsVehicle() && CPhysical::ms_collisionHooks.vehicleInitTimers)
        CPhysical::ms_collisionHooks.vehicleInitTimers(static_cast<CPhysical*>(entity));
}

void CollisionReportSound(CEntity* a, CEntity* b, int32_t surfaceA, int32_t surfaceB, float impulse, float speed)
{
    if (CPhysical::ms_collisionHooks.reportCollision)
        CPhysical::ms_collisionHooks.reportCollision(a, b, surfaceA, surfaceB, impulse, speed);
}

void CollisionApplyObjectDamage(CEntity* object, float impulse)
{
    if (CPhysical::ms_collisionHooks.objectApplyDamage)
        CPhysical::ms_collisionHooks.objectApplyDamage(static_cast<CPhysical*>(object), impulse);
}

}  // namespace

// 2. Which pairs pass through each other ---------------------------------------------

namespace {

// Whether an object slips under a vehicle: the far corner of its box, placed by its
// matrix, lies below the vehicle's origin or below the vehicle's own xy plane.
bool CollisionObjectPassesUnder(const CEntity& object, const CEntity& vehicle)
{
    const CColModel* col = object.GetColModel();
    if (!col)
        return false;
    const CVector size = col->boundingBox.max - col->boundingBox.min;
    const CVector corner = MultiplyMatrixVector(object.m_matrix, size);
    if (corner.z < vehicle.GetPosition().z)
        return true;
    const CMatrix inverse = Invert(vehicle.m_matrix);
    return MultiplyMatrixVector(inverse, corner).z < 0.0f;
}

enum class PairResponse { Normal, Ignored, Immovable };

PairResponse CollisionClassifyPair(CPhysical& a, CEntity* b)
{
    if (b->IsBuilding())
        return PairResponse::Normal;

    const CObjectCollisionInfo objA = CollisionObjectInfo(&a);
    const CObjectCollisionInfo objB = CollisionObjectInfo(b);
    const bool bVehicleOrPed = b->IsVehicle() || b->IsPed();
    const bool aVehicleOrPed = a.IsVehicle() || a.IsPed();

    if (a.IsObject() && objA.isLightPole && bVehicleOrPed && a.m_matrix.at.z < kCollisionLeaningPoleUpZ) {
        a.m_physicalFlags.skipLineCollision = 1;
        CollisionSetIgnored(objA.ignoredEntity, b);
        return PairResponse::Ignored;
    }
    if (aVehicleOrPed && b->IsObject() && objB.isLightPole && b->m_matrix.at.z < kCollisionLeaningPoleUpZ) {
        a.m_physicalFlags.skipLineCollision = 1;
        CollisionSetIgnored(objB.ignoredEntity, &a);
        return PairResponse::Ignored;
    }
    if (a.IsObject() && b->IsVehicle()) {
        if (a.m_modelIndex == kCollisionModelBumper)
            return PairResponse::Ignored;
        if (objA.creator == 3 || objA.isDamaged || !CollisionIsStatic(&a)) {
            if (CollisionIgnored(objA.ignoredEntity) == b)
                return PairResponse::Ignored;
            if (objA.collisionDamageEffect <= 19 && CollisionObjectPassesUnder(a, *b)) {
                CollisionSetIgnored(objA.ignoredEntity, b);
                return PairResponse::Ignored;
            }
        }
        return PairResponse::Normal;
    }
    if (a.IsVehicle() && b->IsObject()) {
        if (b->m_modelIndex == kCollisionModelBumper)
            return PairResponse::Ignored;
        if ((objB.creator == 3 || objB.isDamaged || !CollisionIsStatic(b)) &&
            (CollisionIgnored(objB.ignoredEntity) == &a ||
             (objB.collisionDamageEffect <= 19 && CollisionObjectPassesUnder(*b, a))))
            return PairResponse::Ignored;
        return PairResponse::Normal;
    }
    if (a.m_modelIndex == kCollisionModelLowWalkable && b->IsPed() && a.GetPosition().z < b->GetPosition().z)
        return PairResponse::Ignored;
    if (b->m_modelIndex == kCollisionModelLowWalkable && a.IsPed() && b->GetPosition().z < a.GetPosition().z) {
        a.m_physicalFlags.skipLineCollision = 1;
        return PairResponse::Ignored;
    }
    if (a.IsPed()) {
        if (CollisionIgnored(CollisionPedIgnoredSlot(&a)) == b) {
            if (!CollisionPedInfo(&a).keepsLineCollision)
                a.m_physicalFlags.skipLineCollision = 1;
            return PairResponse::Ignored;
        }
    }
    if (b->IsPed() && CollisionIgnored(CollisionPedIgnoredSlot(b)) == &a) {
        a.m_physicalFlags.skipLineCollision = 1;
        return PairResponse::Ignored;
    }
    if ((a.m_modelIndex == kCollisionModelPassThrough && bVehicleOrPed) ||
        (b->m_modelIndex == kCollisionModelPassThrough && aVehicleOrPed)) {
        a.m_physicalFlags.skipLineCollision = 1;
        return PairResponse::Ignored;
    }
    if (a.IsPed() && b->IsObject() && objB.uprootLimit > 0.0f)
        return PairResponse::Immovable;
    if (a.IsVehicle() && b->IsVehicle()) {
        const CVehicleCollisionInfo vehicleA = CollisionVehicleInfo(&a);
        if (b == vehicleA.trailer || b == vehicleA.tractor) {
            a.m_physicalFlags.skipLineCollision = 1;
            return PairResponse::Ignored;
        }
    }
    return PairResponse::Normal;
}

// A's own pass-through slot (an object's or a ped's), looked up once per sector scan.
CEntity** CollisionOwnIgnoredSlot(CPhysical& a)
{
    if (a.IsObject())
        return CollisionObjectInfo(&a).ignoredEntity;
    if (a.IsPed())
        return CollisionPedIgnoredSlot(&a);
    return nullptr;
}

// Two entities that no longer touch forget their pass-through link.
void CollisionForgetStaleLink(CPhysical& a, CEntity** aSlot, CEntity* b)
{
    if (a.IsObject() && CollisionIgnored(aSlot) == b) {
        *aSlot = nullptr;
        return;
    }
    if (b->IsObject()) {
        CEntity** slot = CollisionObjectInfo(b).ignoredEntity;
        if (CollisionIgnored(slot) == &a) {
            *slot = nullptr;
            return;
        }
    }
    if (a.IsPed() && CollisionIgnored(aSlot) == b) {
        *aSlot = nullptr;
        return;
    }
    if (b->IsPed()) {
        CEntity** slot = CollisionPedIgnoredSlot(b);
        if (CollisionIgnored(slot) == &a)
            *slot = nullptr;
    }
}

// One buffer for the full and one for the simple test; they never run nested.
CColPoint gCollisionSectorContacts[kPhysicalMaxPairContacts];
CColPoint gCollisionSimpleContacts[kPhysicalMaxPairContacts];

}  // namespace

// 3. The tests against the sectors ---------------------------------------------------

// What one collision step (CPhysical::ProcessCollision) keeps between its tests: the nodes
// of its sector lists whose entities the body could meet anywhere near the first test's
// place. The step's first test that meets nothing walks every list whole and keeps them; a
// later test whose bound sphere lies within the drift of the first one's walks only those,
// in list order. Between the tests of a step nothing but the body moves (a response ends the
// step), so an entity left out cannot touch the body there, and one that still keeps a
// pass-through link with the body is kept, so that the link is forgotten as a whole walk
// would. After a response the rest of that test walks the lists whole.
struct CPhysical::SectorScanMemo
{
    enum class State { Empty, Filling, Filled, Off };
    struct Kept
    {
        CPtrNode* node;
        int32_t list;
        const CEntryInfoNode* entry;
    };
    State state = State::Empty;
    bool walkKept = false;  // this test walks the kept nodes
    CVector centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float drift = 0.0f;
    const CEntryInfoNode* entry = nullptr;  // the sector this scan is of
    size_t next = 0;                        // the first kept node of the sectors still to scan
    std::vector<Kept>* kept = nullptr;

    // The kept nodes, shared by the steps one after another (a step inside a step keeps
    // none); their store stays, so a step allocates nothing once it has grown.
    static std::vector<Kept>* Store()
    {
        static std::vector<Kept> store;
        return &store;
    }
    static inline bool inUse = false;
};

namespace {

// The margin a kept drift leaves for the rounding of the distances (world units).
constexpr float kScanMemoRounding = 0.05f;

}  // namespace

bool CPhysical::TestCollisionInSectors(SectorScanMemo* memo)
{
    using State = SectorScanMemo::State;
    m_flags.collisionProcessed = 0;
    CWorld::AdvanceScanCode();
    if (memo && memo->state != State::Off) {
        CVector centre;
        GetBoundCentre(centre);
        const float radius = GetBoundRadius();
        memo->walkKept = false;
        memo->next = 0;
        if (memo->state == State::Empty) {
            memo->state = State::Filling;
            memo->centre = centre;
            memo->radius = radius;
            memo->kept->clear();
        } else if (memo->state == State::Filled) {
            const float within = memo->drift - kScanMemoRounding;
            memo->walkKept = radius == memo->radius && (centre - memo->centre).MagnitudeSqr() <= within * within;
        }
    }
    const bool filling = memo && memo->state == State::Filling;
    for (CEntryInfoNode* entry = m_entryInfoList.first; entry; entry = entry->m_next) {
        if (memo)
            memo->entry = entry;
        if (ProcessSectorListCollision(entry->m_sector->m_lists, memo)) {
            if (filling)
                memo->state = State::Off;  // not every list was walked to its end
            return true;
        }
    }
    if (filling)
        memo->state = State::Filled;
    return false;
}

// 4. Responding to one pair ----------------------------------------------------------

namespace {

float CollisionLargerSquare(const CVector& a, const CVector& b) { return std::max(a.MagnitudeSqr(), b.MagnitudeSqr()); }

// The friction limit of an immovable contact for body a, by its kind.
float CollisionImmovableFriction(const CPhysical& a, const CColPoint& c, int32_t n, float impulse)
{
    const bool boat = a.IsVehicle() && CollisionVehicleType(&a) == kCollisionVehicleBoat;
    float f = boat && c.surfaceB == kCollisionSurfaceBoatWater
                  ? 0.0f
                  : CSurfaceTable::GetSurfaceFriction(c) / static_cast<float>(n);
    if (!a.IsVehicle())
        return f;
    if (a.m_modelIndex == kCollisionModelPassThrough)
        return f * 0.2f;
    if (boat) {
        if (c.normal.z <= 0.6f)
            return 0.0f;
        const int32_t group = CSurfaceTable::GetSurfaceGroup(c.surfaceB);
        return group == 3 || group == 4 ? f * 3.0f : f;
    }
    if (a.m_flags.status == 5)
        return f * 3.0f;
    return a.m_matrix.at.z > 0.3f ? 0.0f : f * std::min(1.0f + 0.03f * impulse, 5.0f);
}

// The response to the n contacts of a pair against something that does not give way: the
// changes of every answered contact are averaged.
void CollisionRespondImmovable(CPhysical& a, CEntity* b, CColPoint* points, int32_t n, float& impulseA)
{
    const bool hadContacted = a.m_flags.hasContacted;
    const bool boat = a.IsVehicle() && CollisionVehicleType(&a) == kCollisionVehicleBoat;
    CVector moveChange(0.0f, 0.0f, 0.0f), turnChange(0.0f, 0.0f, 0.0f);
    int32_t answered = 0;
    for (int32_t i = 0; i < n; ++i) {
        CColPoint& c = points[i];
        float impulse = 0.0f;
        if (!a.ApplyCollisionAveraged(b, c, impulse, moveChange, turnChange))
            continue;
        ++answered;
        impulseA = std::max(impulseA, impulse);
        const float speed = CollisionLargerSquare(a.m_turnSpeed, a.m_moveSpeed);
        if (a.IsVehicle()) {
            if (!(boat && c.surfaceB == kCollisionSurfaceBoatWater) && impulse > a.m_damageImpulse)
                a.SetDamagedPieceRecord(c.pieceA, impulse, b, c.normal);
            if (CSurfaceTable::GetSurfaceGroup(c.surfaceB) == 4)
                c.surfaceB = 18;
            // A car lying still on its roof only scrapes.
            const bool upsideDownStill = a.m_matrix.at.z < -0.6f && std::fabs(a.m_moveSpeed.x) < 0.05f &&
                                         std::fabs(a.m_moveSpeed.y) < 0.05f;
            CollisionReportSound(&a, b, c.surfaceA, c.surfaceB, upsideDownStill ? impulse * 0.1f : impulse, speed);
        } else {
            if (impulse > a.m_damageImpulse)
                a.SetDamagedPieceRecord(c.pieceA, impulse, b, c.normal);
            CollisionReportSound(&a, b, c.surfaceA, c.surfaceB, impulse, speed);
        }
        if (!hadContacted && a.ApplyFriction(CollisionImmovableFriction(a, c, n, impulse), c))
            a.m_flags.hasContacted = 1;
    }
    if (answered > 0) {
        const float share = 1.0f / static_cast<float>(answered);
        a.m_moveSpeed += moveChange * share;
        a.m_turnSpeed += turnChange * share;
        if (!CWorld::ms_noCollisionTorque && a.IsVehicle() && a.m_flags.status == 0 &&
            std::fabs(a.m_moveSpeed.x) > 0.2f && std::fabs(a.m_moveSpeed.y) > 0.2f && !a.m_physicalFlags.isInWater) {
            // A fast car gets some of the blow back as a push, so it slides off walls.
            const float k = 0.3f / static_cast<float>(n);
            a.m_movePush.x -= moveChange.x * k;
            a.m_movePush.y -= moveChange.y * k;
            a.m_turnPush -= turnChange * k;
        }
    }
    if (b->IsObject() && CollisionObjectInfo(b).collisionDamageEffect != 0 && impulseA > 20.0f)
        CollisionApplyObjectDamage(b, impulseA);
}

// The response to the n contacts of two bodies that both give way.
void CollisionRespondPair(CPhysical& a, CPhysical& b, const CColPoint* points, int32_t n, float& impulseA,
                          float& impulseB)
{
    const bool aContacted = a.m_flags.hasContacted;
    const bool bContacted = b.m_flags.hasContacted;
    // A body whose friction already ran this frame gets one more chance against this
    // partner; when that does not answer its earlier pushes come back.
    CPhysical* retried = aContacted && !bContacted ? &a : !aContacted && bContacted ? &b : nullptr;
    CVector savedMovePush(0.0f, 0.0f, 0.0f), savedTurnPush(0.0f, 0.0f, 0.0f);
    if (retried) {
        savedMovePush = retried->m_movePush;
        savedTurnPush = retried->m_turnPush;
        retried->m_movePush = CVector(0.0f, 0.0f, 0.0f);
        retried->m_turnPush = CVector(0.0f, 0.0f, 0.0f);
        retried->m_flags.hasContacted = 0;
    }
    const bool withFriction = !(aContacted && bContacted);
    for (int32_t i = 0; i < n; ++i) {
        const CColPoint& c = points[i];
        float iA = 0.0f, iB = 0.0f;
        if (a.ApplyCollision(&b, c, iA, iB)) {
            impulseA = std::max(impulseA, iA);
            impulseB = std::max(impulseB, iB);
            if (iA > a.m_damageImpulse)
                a.SetDamagedPieceRecord(c.pieceA, iA, &b, c.normal);
            if (iB > b.m_damageImpulse)
                b.SetDamagedPieceRecord(c.pieceB, iB, &a, c.normal);
            CollisionReportSound(&a, &b, c.surfaceA, c.surfaceB, iA,
                                 std::max((a.m_turnSpeed - b.m_turnSpeed).MagnitudeSqr(),
                                          (a.m_moveSpeed - b.m_moveSpeed).MagnitudeSqr()));
        }
        if (withFriction)
            a.ApplyFrictionPair(&b, CSurfaceTable::GetSurfaceFriction(c) / static_cast<float>(n), c);
    }
    if (retried && !retried->m_flags.hasContacted) {
        retried->m_flags.hasContacted = 1;
        retried->m_movePush = savedMovePush;
        retried->m_turnPush = savedTurnPush;
    }
}

// What a normal response sets off in peds and objects.
void CollisionAfterPairResponse(CPhysical& a, CPhysical& b, float impulseA)
{
    if (b.IsPed() && a.IsVehicle()) {
        if ((!CollisionIsPlayer(&b) || (b.m_flags.hitFixedThisStep && a.m_moveSpeed.MagnitudeSqr() > 0.0025f)) &&
            CPhysical::ms_collisionHooks.pedHitByVehicle)
            CPhysical::ms_collisionHooks.pedHitByVehicle(&b, &a, impulseA);
        return;
    }
    CPhysical* object = b.IsObject() && a.IsVehicle() ? &b : a.IsObject() && b.IsVehicle() ? &a : nullptr;
    if (!object || !object->m_flags.usesCollision)
        return;
    CPhysical& vehicle = object == &b ? a : b;
    const int32_t effect = CollisionObjectInfo(object).collisionDamageEffect;
    if (effect != 0 && impulseA > 20.0f)
        CollisionApplyObjectDamage(object, impulseA);
    else if (effect >= 20 && CollisionObjectPassesUnder(*object, vehicle))
        CollisionApplyObjectDamage(object, 50.0f);
}

}  // namespace

// 5. The sector lists, full and simple -----------------------------------------------

bool CPhysical::ProcessSectorListCollision(CPtrList* lists, SectorScanMemo* memo)
{
    CVector centre;
    GetBoundCentre(centre);
    const float radius = GetBoundRadius();
    const uint16_t scanCode = CWorld::GetCurrentScanCode();
    float impulseA = -1.0f, impulseB = -1.0f;
    bool collided = false;
    CEntity** const ownIgnored = CollisionOwnIgnoredSlot(*this);

    // One entity of the lists: true when the scan answers true at once.
    const auto visit = [&](CEntity* b) {
        if (!b->m_flags.usesCollision || b->m_scanCode == scanCode || b == this)
            return false;
        if (!b->IsWithinBoundSphere(centre, radius)) {
            CollisionForgetStaleLink(*this, ownIgnored, b);
            return false;
        }
        m_physicalFlags.skipLineCollision = 0;
        const PairResponse kind = CollisionClassifyPair(*this, b);
        b->m_scanCode = scanCode;

        if (kind == PairResponse::Ignored || !m_flags.usesCollision) {
            const int32_t n = ProcessEntityCollision(b, gCollisionSectorContacts);
            if (m_physicalFlags.justCheckingCollision && n > 0)
                return true;
            const bool localPlayer = ms_collisionHooks.localPlayerPed && ms_collisionHooks.localPlayerPed() == this;
            if (n == 0 && IsPed() && localPlayer) {
                CEntity** slot = CollisionPedIgnoredSlot(this);
                if (CollisionIgnored(slot) == b)
                    *slot = nullptr;
            }
            return false;
        }

        const bool immovable =
            kind == PairResponse::Immovable || b->IsBuilding() || b->m_flags.isStuck ||
            (CollisionIsPhysical(b) && static_cast<CPhysical*>(b)->m_physicalFlags.immovableInCollisions);
        const int32_t n = ProcessEntityCollision(b, gCollisionSectorContacts);
        if (n < 1)
            return false;
        if (immovable) {
            CollisionRespondImmovable(*this, b, gCollisionSectorContacts, n, impulseA);
        } else {
            CPhysical& other = *static_cast<CPhysical*>(b);
            CollisionRespondPair(*this, other, gCollisionSectorContacts, n, impulseA, impulseB);
            CollisionAfterPairResponse(*this, other, impulseA);
            CollisionWakeUp(b);
        }
        collided = true;
        return !CWorld::ms_secondShiftPass;
    };
    // Whether a walk that fills the memo keeps b: it may come within reach of the body on
    // the step's other tests, or it still keeps a pass-through link with it.
    const auto keeps = [&](CEntity* b) {
        if (!b->m_flags.usesCollision || b == this)
            return false;
        return b->IsWithinBoundSphere(centre, radius + memo->drift) || CollisionIgnored(ownIgnored) == b ||
               (b->IsObject() && CollisionIgnored(CollisionObjectInfo(b).ignoredEntity) == this) ||
               (b->IsPed() && CollisionIgnored(CollisionPedIgnoredSlot(b)) == this);
    };
    // The lists walked whole from the node start of list first on. Loose objects meet
    // buildings and other objects too: skipping them would let a dropped object fall
    // through the ground, since nothing else ever stops it.
    const bool filling = memo && memo->state == SectorScanMemo::State::Filling;
    const auto walk = [&](int32_t first, CPtrNode* start) {
        for (int32_t list = first; list <= SECTOR_PEDS_OVERLAP; ++list) {
            for (CPtrNode* node = list == first ? start : lists[list].first; node;) {
                CPtrNode* const at = node;
                CEntity* b = static_cast<CEntity*>(node->m_item);
                node = node->m_next;
                if (visit(b))
                    return true;
                if (filling && keeps(b))
                    memo->kept->push_back({at, list, memo->entry});
            }
        }
        return collided;
    };

    if (!memo || !memo->walkKept)
        return walk(SECTOR_BUILDINGS, lists[SECTOR_BUILDINGS].first);
    std::vector<SectorScanMemo::Kept>& kept = *memo->kept;
    for (; memo->next < kept.size() && kept[memo->next].entry == memo->entry; ++memo->next) {
        const SectorScanMemo::Kept& k = kept[memo->next];
        CPtrNode* const following = k.node->m_next;
        if (visit(static_cast<CEntity*>(k.node->m_item)))
            return true;
        if (collided)
            return walk(k.list, following);  // a response may have changed the lists
    }
    return collided;
}

bool CPhysical::ProcessSectorListCollisionSimple(CPtrList* lists)
{
    if (!m_flags.usesCollision)
        return false;
    CVector centre;
    GetBoundCentre(centre);
    const float radius = GetBoundRadius();
    const uint16_t scanCode = CWorld::GetCurrentScanCode();

    static const int32_t kSimpleOrder[] = {SECTOR_OBJECTS_OVERLAP, SECTOR_OBJECTS, SECTOR_VEHICLES_OVERLAP,
                                           SECTOR_VEHICLES};
    CPhysical* hit = nullptr;
    int32_t n = 0;
    for (int32_t list : kSimpleOrder) {
        for (CPtrNode* node = lists[list].first; node && !hit; node = node->m_next) {
            CEntity* b = static_cast<CEntity*>(node->m_item);
            if (b == this || b->m_scanCode == scanCode || !b->m_flags.usesCollision)
                continue;
            if (b->IsObject() && CollisionObjectInfo(b).isLightPole && b->m_matrix.at.z < kCollisionLeaningPoleUpZ)
                continue;
            if (!b->IsWithinBoundSphere(centre, radius))
                continue;
            b->m_scanCode = scanCode;
            n = ProcessEntityCollision(b, gCollisionSimpleContacts);
            if (n > 0)
                hit = static_cast<CPhysical*>(b);
        }
        if (hit)
            break;
    }
    if (!hit)
        return false;
    float impulseA = -1.0f, impulseB = -1.0f;
    CollisionRespondPair(*this, *hit, gCollisionSimpleContacts, n, impulseA, impulseB);
    CollisionWakeUp(hit);
    return true;
}

// 6. The frame's collision processing ------------------------------------------------

namespace {

// The sub-steps of a frame's move for a fast body: enough that no step carries it
// further than a fraction of its size.
int32_t CollisionSubSteps(CPhysical& body, float d2, float step)
{
    const auto steps = [](float distance, float perUnit) {
        return static_cast<int32_t>(std::ceil(distance * perUnit));
    };
    if (body.IsPed()) {
        const bool player = CollisionIsPlayer(&body);
        if (d2 < 0.09f && !player)
            return 1;
        if (!player) {
            body.m_elasticity *= 2.0f;
            return steps(std::sqrt(d2), 2.2222223f);
        }
        const bool standing = CPhysical::ms_pedStandingOn && CPhysical::ms_pedStandingOn(&body);
        return standing ? std::max(steps(std::sqrt(d2), 6.6666665f), 4) : std::max(steps(std::sqrt(d2), 3.3333333f), 2);
    }
    if (body.IsObject()) {
        const CObjectCollisionInfo info = CollisionObjectInfo(&body);
        if (info.creator == 3)
            return 1;
        switch (info.specialCollisionResponse) {
        case 1: {
            // A tall fixture: its ends may move much faster than its origin.
            const CColModel* col = body.GetColModel();
            if (!col)
                return 1;
            const CVector bottom = Multiply3x3(body.m_matrix, CVector(0.0f, 0.0f, col->boundingBox.min.z));
            const CVector top = Multiply3x3(body.m_matrix, CVector(0.0f, 0.0f, col->boundingBox.max.z));
            const float e2 = step * step * CollisionLargerSquare(body.GetSpeed(bottom), body.GetSpeed(top));
            return e2 >= 0.09f ? steps(std::sqrt(e2), 3.3333333f) : 1;
        }
        case 2:
        case 4: return d2 >= 0.0225f ? steps(std::sqrt(d2), 6.6666665f) : 1;
        case 5: return d2 >= 0.009f ? steps(std::sqrt(d2), 11.111111f) : 1;
        case 6: return 1;
        default: return d2 >= 0.09f ? steps(std::sqrt(d2), 3.3333333f) : 1;
        }
    }
    if (body.IsVehicle() && d2 >= 0.16000001f) {
        const float distance = std::sqrt(d2);
        const float k = body.m_flags.status == 0 ? distance * 5.0f
                        : d2 <= 0.32f           ? distance * 2.5f
                                                : distance * 3.3333333f;
        return steps(k, 1.0f);
    }
    return 1;
}

// The largest share of its own box size a vehicle moves along any of its axes this frame.
float CollisionLargestBoxShare(const CPhysical& body, float step)
{
    const CColModel* col = body.GetColModel();
    if (!col)
        return FLT_MAX;
    const CVector size = col->boundingBox.max - col->boundingBox.min;
    const CVector* axes[] = {&body.m_matrix.right, &body.m_matrix.up, &body.m_matrix.at};
    const float sizes[] = {size.x, size.y, size.z};
    float largest = 0.0f;
    for (int32_t i = 0; i < 3; ++i) {
        float r = step * std::fabs(DotProduct(body.m_moveSpeed, *axes[i]));
        if (sizes[i] > 0.0f)
            r /= sizes[i];
        else if (r > 0.0f)
            r = FLT_MAX;
        largest = std::max(largest, r);
    }
    return largest;
}

void CollisionApplyMove(CPhysical& body)
{
    if (body.m_physicalFlags.frozen || body.m_physicalFlags.zRotationOnly)
        body.m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    else
        body.ApplyMoveSpeed();
    body.ApplyTurnSpeed();
}

void CollisionSetVehicleProcessed(CPhysical& body)
{
    if (body.IsVehicle() && CPhysical::ms_collisionHooks.vehicleSetCollisionProcessed)
        CPhysical::ms_collisionHooks.vehicleSetCollisionProcessed(&body);
}

constexpr float kCollisionSwingLimit = 1.8849556f;  // 0.6 pi either side of the rest heading
constexpr float kCollisionPi = 3.14159265f;

}  // namespace

void CPhysical::ProcessCollision()
{
    m_distanceTravelled = 0.0f;
    m_physicalFlags.skipLineCollision = 0;
    m_physicalFlags.beingShifted = 0;

    const auto finishSafe = [this]() {
        m_flags.isStuck = 0;
        m_flags.inSafePosition = 1;
        RelinkInSectors();
    };
    if (!m_flags.usesCollision) {
        finishSafe();
        return;
    }
    if (m_flags.status == 2) {
        m_flags.collisionProcessed = 0;
        CWorld::AdvanceScanCode();
        for (CEntryInfoNode* entry = m_entryInfoList.first; entry; entry = entry->m_next) {
            if (ProcessSectorListCollisionSimple(entry->m_sector->m_lists)) {
                CollisionWakeUp(this);
                break;
            }
        }
        finishSafe();
        return;
    }

    const CMatrix savedMatrix = m_matrix;
    const float savedElasticity = m_elasticity;
    const CVector savedMoveSpeed = m_moveSpeed;
    const float savedStep = CTimer::GetTimeStep();
    const float d2 = savedStep * savedStep * m_moveSpeed.MagnitudeSqr();
    const int32_t n = std::max(CollisionSubSteps(*this, d2, savedStep), 1);

    if (IsVehicle() && d2 >= 0.16000001f && CollisionLargestBoxShare(*this, savedStep) < 1.0f) {
        // A whole-frame move that meets nothing needs no sub-steps.
        CollisionApplyMove(*this);
        m_matrix.Orthonormalise();
        m_physicalFlags.skipLineCollision = 0;
        m_physicalFlags.beingShifted = 0;
        m_physicalFlags.justCheckingCollision = 1;
        const bool usedCollision = m_flags.usesCollision;
        m_flags.usesCollision = 0;
        const bool touched = TestCollisionInSectors();
        m_physicalFlags.justCheckingCollision = 0;
        m_flags.usesCollision = usedCollision;
        if (!touched) {
            CollisionSetVehicleProcessed(*this);
            m_distanceTravelled = (GetPosition() - savedMatrix.position).Magnitude();
            m_physicalFlags.forceCollisionProcessing = 0;
            m_physicalFlags.skipLineCollision = 0;
            m_elasticity = savedElasticity;
            finishSafe();
            return;
        }
        m_matrix = savedMatrix;
        m_moveSpeed = savedMoveSpeed;
        if (CollisionVehicleInfo(this).bouncy)
            m_elasticity *= 2.0f;
    }

    // A step of sub-steps shares between its tests what the first one that meets nothing
    // found in the lists: the body's bound sphere may drift by its whole move and its turn
    // about the origin.
    SectorScanMemo memo;
    const bool memoFree = n > 1 && !SectorScanMemo::inUse;
    SectorScanMemo* const scanMemo = memoFree ? &memo : nullptr;
    if (memoFree) {
        const CColModel* col = GetColModel();
        memo.kept = SectorScanMemo::Store();
        memo.drift = std::sqrt(d2) + 2.0f * (col ? col->boundingSphere.center.Magnitude() : 0.0f) + 0.25f;
    }
    struct MemoInUse
    {
        bool own;
        explicit MemoInUse(bool own) : own(own) { SectorScanMemo::inUse = SectorScanMemo::inUse || own; }
        ~MemoInUse()
        {
            if (own)
                SectorScanMemo::inUse = false;
        }
    } memoInUse(memoFree);

    CMatrix startMatrix = savedMatrix;
    const float subStep = savedStep / static_cast<float>(n);
    for (int32_t i = 1; i < n; ++i) {
        CTimer::SetTimeStep(static_cast<float>(i) * subStep);
        CollisionApplyMove(*this);
        const bool hit = TestCollisionInSectors(scanMemo);
        if (IsPed() && m_moveSpeed.z == 0.0f) {
            const CPedCollisionInfo ped = CollisionPedInfo(this);
            if (ped.standingNow && !ped.standingBefore)
                startMatrix.position.z = GetPosition().z;  // it stepped onto something
        }
        m_matrix = startMatrix;
        CTimer::SetTimeStep(savedStep);
        if (hit) {
            m_elasticity = savedElasticity;
            return;
        }
        if (IsVehicle()) {
            const int32_t type = CollisionVehicleType(this);
            float* wheels = CollisionVehicleInfo(this).wheelCompression;
            if (wheels && (type == kCollisionVehicleCar || type == kCollisionVehicleBike))
                std::fill(wheels, wheels + 4, 1.0f);
        }
    }

    float moveStep = savedStep;
    if (IsObject()) {
        const float rest = CollisionObjectInfo(this).restHeading;
        if (rest > -1000.0f) {
            float heading = std::atan2(-m_matrix.up.x, m_matrix.up.y);
            while (heading < rest - kCollisionPi)
                heading += 2.0f * kCollisionPi;
            while (heading > rest + kCollisionPi)
                heading -= 2.0f * kCollisionPi;
            const float turn = m_turnSpeed.z;
            const float end = heading + turn * savedStep;
            float limit = 0.0f;
            bool passes = false;
            if (turn > 0.0f && end > rest + kCollisionSwingLimit) {
                limit = rest + kCollisionSwingLimit;
                passes = true;
            } else if (turn < 0.0f && end < rest - kCollisionSwingLimit) {
                limit = rest - kCollisionSwingLimit;
                passes = true;
            }
            if (passes) {
                const float t = (limit - heading) / turn;
                if (t >= -savedStep) {
                    // Turn up to the limit, then swing back at a fifth of the speed.
                    CTimer::SetTimeStep(t);
                    ApplyTurnSpeed();
                    m_turnSpeed.z *= -0.2f;
                    moveStep = savedStep - t;
                }
            }
        }
    }

    CTimer::SetTimeStep(moveStep);
    CollisionApplyMove(*this);
    CTimer::SetTimeStep(savedStep);
    m_matrix.Orthonormalise();
    m_physicalFlags.skipLineCollision = 0;
    m_physicalFlags.beingShifted = 0;

    const CVector zero(0.0f, 0.0f, 0.0f);
    const bool atRest = m_moveSpeed == zero && m_turnSpeed == zero && !m_physicalFlags.forceCollisionProcessing &&
                        m_flags.status != 0 && !CollisionIsPlayer(this) &&
                        !(IsVehicle() && CollisionVehicleInfo(this).keepProcessingWhileStationary);
    if (!atRest) {
        CollisionSetVehicleProcessed(*this);
        if (TestCollisionInSectors(scanMemo)) {
            m_matrix = savedMatrix;
            m_elasticity = savedElasticity;
            return;
        }
    }

    m_distanceTravelled = (GetPosition() - savedMatrix.position).Magnitude();
    m_physicalFlags.forceCollisionProcessing = 0;
    m_physicalFlags.skipLineCollision = 0;
    m_elasticity = savedElasticity;
    finishSafe();
}

// 7. Penetration: shifting out of what is still entered -------------------------------

namespace {

enum : int32_t { kShiftModelLimbA = 380, kShiftModelLimbB = 381 };

// The street lights a vehicle or ped passes through once knocked over.
bool ShiftIsLightModel(int32_t modelIndex)
{
    static const char* const kNames[] = {"trafficlight1", "lamppost1", "lamppost2", "lamppost3",
                                         "doublestreetlght1"};
    if (modelIndex < 0)
        return false;
    for (const char* name : kNames)
        for (int32_t i = 0; i < kNumSpecialModels; ++i) {
            const char* entry = CSpecialModels::GetName(i);
            if (entry && std::strcmp(entry, name) == 0 && CSpecialModels::ms_aModelIds[i] == modelIndex)
                return true;
        }
    return false;
}

bool ShiftIsLeaningLight(const CEntity* entity)
{
    return ShiftIsLightModel(entity->m_modelIndex) && entity->m_matrix.at.z < kCollisionLeaningPoleUpZ;
}

// Whether the pair keeps out of each other's way; may set or clear an object's link.
bool ShiftSkipsPair(CPhysical& a, CEntity* b)
{
    const bool aVehicleOrPed = a.IsVehicle() || a.IsPed();
    const bool bVehicleOrPed = b->IsVehicle() || b->IsPed();
    if (bVehicleOrPed && ShiftIsLeaningLight(&a))
        return true;
    if (aVehicleOrPed && ShiftIsLeaningLight(b))
        return true;
    CPhysical* object = a.IsObject() && b->IsVehicle()   ? &a
                        : a.IsVehicle() && b->IsObject() ? static_cast<CPhysical*>(b)
                                                         : nullptr;
    if (object) {
        CEntity* vehicle = object == &a ? b : &a;
        const CObjectCollisionInfo info = CollisionObjectInfo(object);
        if (info.creator != 3 && !info.isDamaged && CollisionIsStatic(object)) {
            if (CollisionIgnored(info.ignoredEntity) == vehicle)
                *info.ignoredEntity = nullptr;
            return false;
        }
        if (CollisionIgnored(info.ignoredEntity) == vehicle)
            return true;
        if (CollisionObjectPassesUnder(*object, *vehicle)) {
            if (object == &a)
                CollisionSetIgnored(info.ignoredEntity, vehicle);
            return true;
        }
        return false;
    }
    const bool aLimb = a.m_modelIndex == kShiftModelLimbA || a.m_modelIndex == kShiftModelLimbB;
    const bool bLimb = b->m_modelIndex == kShiftModelLimbA || b->m_modelIndex == kShiftModelLimbB;
    if ((aLimb && b->IsPed()) || (a.IsPed() && bLimb))
        return true;
    if (a.IsPed() && CollisionIgnored(CollisionPedIgnoredSlot(&a)) == b)
        return true;
    if (b->IsPed() && CollisionIgnored(CollisionPedIgnoredSlot(b)) == &a)
        return true;
    if (a.m_modelIndex == kCollisionModelPassThrough && b->IsVehicle())
        return true;
    return b->m_modelIndex == kCollisionModelPassThrough && aVehicleOrPed;
}

// Something a body that hit static may still be pushed out of.
bool ShiftCanPushAgainst(const CPhysical& a, const CEntity* b)
{
    if (b->IsBuilding())
        return true;
    if (!b->IsObject())
        return false;
    if (static_cast<const CPhysical*>(b)->m_physicalFlags.infiniteMass)
        return true;
    return a.IsPed() && CollisionIsStatic(b) && !CollisionObjectInfo(const_cast<CEntity*>(b)).isDamaged;
}

// The horizontal part of v, normalised; false when there is none.
bool ShiftHorizontal(const CVector& v, CVector& out)
{
    out = CVector(v.x, v.y, 0.0f);
    const float length = out.Magnitude();
    if (length <= 0.0f)
        return false;
    out *= 1.0f / length;
    return true;
}

}  // namespace

bool CPhysical::ShiftOutOfSectorList(CPtrList* lists)
{
    CVector centre;
    GetBoundCentre(centre);
    const float radius = GetBoundRadius();
    const uint16_t scanCode = CWorld::GetCurrentScanCode();
    const bool second = CWorld::ms_secondShiftPass;
    CVector shift(0.0f, 0.0f, 0.0f);
    bool shifted = false;
    CPhysical* boat = nullptr;
    CColPoint points[kPhysicalMaxPairContacts];

    for (int32_t list = SECTOR_BUILDINGS; list <= SECTOR_PEDS_OVERLAP; ++list) {
        for (CPtrNode* node = lists[list].first; node; node = node->m_next) {
            CEntity* b = static_cast<CEntity*>(node->m_item);
            if (b == this || b->m_scanCode == scanCode || !b->m_flags.usesCollision)
                continue;
            if (m_flags.hitFixedThisStep && !ShiftCanPushAgainst(*this, b))
                continue;
            if (!b->IsWithinBoundSphere(centre, radius))
                continue;
            if (!b->IsBuilding() && ShiftSkipsPair(*this, b))
                continue;
            b->m_scanCode = scanCode;
            const int32_t n = ProcessEntityCollision(b, points);
            if (n < 1)
                continue;

            int32_t deepest = 0;
            const float share = (second ? 1.5f : 1.2f) / static_cast<float>(n);
            for (int32_t i = 0; i < n; ++i) {
                shift += points[i].normal * (points[i].depth * share);
                if (points[i].depth > points[deepest].depth)
                    deepest = i;
            }
            const CColPoint& m = points[deepest];
            const int32_t typeA = IsVehicle() ? CollisionVehicleType(this) : -1;
            const int32_t typeB = b->IsVehicle() ? CollisionVehicleType(static_cast<CPhysical*>(b)) : -1;
            CVector dir;
            if (IsPed() && typeB == kCollisionVehicleBoat) {
                // Off a boat's deck sideways, the more so the steeper the contact.
                if (ShiftHorizontal(m.normal, dir))
                    shift += dir * (m.depth / (1.0f - std::min(std::fabs(m.normal.z), 0.9f)));
                boat = static_cast<CPhysical*>(b);
            } else if (typeA == kCollisionVehicleBoat && b->IsPed()) {
                if (ShiftHorizontal(-m.normal, dir))
                    b->m_matrix.position += dir * (m.depth / (1.0f - std::min(std::fabs(m.normal.z), 0.9f)));
            } else if (IsVehicle() && b->IsVehicle()) {
                dir = GetPosition() - b->GetPosition();
                const float length = dir.Magnitude();
                if (length > 0.0f) {
                    dir *= 1.0f / length;
                    // Never pushed down more steeply than its own axes lean.
                    const float floorZ = std::min({0.0f, m_matrix.up.z, m_matrix.right.z});
                    if (dir.z < 0.0f && dir.z < m_matrix.up.z && dir.z < m_matrix.right.z)
                        dir.z = floorZ;
                    shift += dir * (m.depth * 0.5f);
                }
            } else {
                shift += m.normal * (m.depth * (second ? 0.4f : 0.2f));
            }
            shifted = true;
        }
    }
    if (shifted) {
        m_matrix.position += shift;
        if (boat)
            ProcessEntityCollision(boat, points);
    }
    return shifted;
}

void CPhysical::ProcessPenetration()
{
    m_distanceTravelled = 0.0f;
    if (m_flags.status == 2 || m_physicalFlags.zRotationOnly) {
        if (m_physicalFlags.zRotationOnly)
            m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        m_flags.isStuck = 0;
        m_flags.inSafePosition = 1;
        RelinkInSectors();
        return;
    }

    const bool second = CWorld::ms_secondShiftPass;
    if (m_flags.hitFixedThisStep) {
        bool damp = second;
        if (IsPed()) {
            CEntity* on = ms_pedStandingOn ? ms_pedStandingOn(this) : nullptr;
            const CPhysical* onPhysical = on && CollisionIsPhysical(on) ? static_cast<CPhysical*>(on) : nullptr;
            const bool onFixed = onPhysical && onPhysical->m_physicalFlags.infiniteMass &&
                                 !onPhysical->m_physicalFlags.immovableInCollisions;
            damp = !on || !onFixed || second;
        }
        if (damp) {
            const float factor = std::pow(0.707f, CTimer::GetTimeStep());
            m_moveSpeed *= factor;
            m_turnSpeed *= factor;
        }
    }

    const CMatrix savedMatrix = m_matrix;
    CollisionApplyMove(*this);
    m_matrix.Orthonormalise();

    CWorld::AdvanceScanCode();
    if (IsVehicle())
        m_physicalFlags.beingShifted = 1;
    bool shifted = false;
    for (CEntryInfoNode* entry = m_entryInfoList.first; entry; entry = entry->m_next)
        shifted = ShiftOutOfSectorList(entry->m_sector->m_lists) || shifted;
    m_physicalFlags.beingShifted = 0;

    if (shifted) {
        CWorld::AdvanceScanCode();
        bool stillTouching = false;
        for (CEntryInfoNode* entry = m_entryInfoList.first; entry; entry = entry->m_next) {
            if (ProcessSectorListCollision(entry->m_sector->m_lists)) {
                stillTouching = true;
                if (!second)
                    break;
            }
        }
        if (stillTouching) {
            m_matrix = savedMatrix;
            return;
        }
    }
    m_flags.isStuck = 0;
    m_flags.inSafePosition = 1;
    m_distanceTravelled = (GetPosition() - savedMatrix.position).Magnitude();
    RelinkInSectors();
}
