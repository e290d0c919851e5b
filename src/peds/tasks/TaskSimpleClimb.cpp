// The climb task and the climb probes.
//
// 1. Probe models
// 2. The world scan
// 3. Finding a ledge and starting a climb
// 4. The climb task: stages, animations and the frame

#include "src/peds/tasks/TaskSimpleClimb.h"

#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/Pad.h"
#include "src/core/PtrNode.h"
#include "src/core/Rect.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/tasks/TaskSimpleSwim.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

// 1. Probe models ------------------------------------------------------------------------

namespace {

// StartAnim tests a range of these ids, kClimbAnimJumpB to kClimbAnimStand (194 to 196), so their
// order matters as well as their values.
enum : uint32_t {
    kClimbAnimIdle = 192,
    kClimbAnimJump = 193,
    kClimbAnimJumpB = 194,
    kClimbAnimPull = 195,
    kClimbAnimStand = 196,
    kClimbAnimStandFinish = 197,
    kClimbAnimJump2Fall = 198,
    kClimbMoveGroupIdle = 3,
};
enum : uint16_t { kClimbRemarkPull = 354, kClimbRemarkStand = 355 };
constexpr int32_t kClimbVehicleTypeBoat = 1;
// Equals the -0.4 forward offset of stages 1, 2, 3 and 5 in kClimbStageOffsets, so the room probes
// are placed at the horizontal spot where the ped is held.
constexpr float kClimbBackFromEdge = 0.4f;

enum ClimbProbe : int32_t { kClimbProbeA, kClimbProbeB, kClimbProbeC, kClimbProbeD, kClimbProbeCount };

// The model points into the spheres array beside it, so an instance must stay where it is: a
// copy's model would still point at the first one's spheres.
struct ClimbProbeModel
{
    CColSphere spheres[22];
    CColModel model;
};

ClimbProbeModel gClimbProbes[kClimbProbeCount];
bool gClimbProbesBuilt = false;

void ClimbProbeSet(ClimbProbe probe, const float (*centres)[2], int32_t count, float radius, const CVector& boundCentre,
                   float boundRadius, const CVector& boxMin, const CVector& boxMax)
{
    ClimbProbeModel& p = gClimbProbes[probe];
    // Each centre is a (y, z) pair with x fixed at 0, so a probe is a one-sphere-thick slice
    // straight ahead of the ped.
    for (int32_t i = 0; i < count; ++i)
        p.spheres[i].Set(radius, CVector(0.0f, centres[i][0], centres[i][1]), 0, 0);
    // The spheres are a member of ClimbProbeModel and not a separate allocation, so the model must
    // not count them as its own.
    p.model.ownsArrays = false;
    p.model.spheres = p.spheres;
    p.model.numSpheres = static_cast<int16_t>(count);
    p.model.boundingSphere.center = boundCentre;
    p.model.boundingSphere.radius = boundRadius;
    p.model.boundingBox.min = boxMin;
    p.model.boundingBox.max = boxMax;
}

// Built on first use, in the ped's frame (x right, y forward, z up).
CColModel& ClimbProbeModelOf(ClimbProbe probe)
{
    if (!gClimbProbesBuilt) {
        float a[22][2] = {{-0.06f, 1.2f}, {-0.06f, 1.7f}, {-0.06f, 2.2f}, {-0.06f, 2.5f}};
        int32_t n = 4;
        // Four spheres are already in place and this grid adds 3 * 6 = 18, which fills a[22]
        // exactly; one more row would overrun it and the spheres array.
        for (float y : {0.5f, 1.0f, 1.5f})
            for (float z : {2.9f, 2.4f, 1.9f, 1.4f, 0.9f, 0.4f}) {
                a[n][0] = y;
                a[n][1] = z;
                ++n;
            }
        // The box follows from the centres and the radius: y runs from -0.06 - 0.4 = -0.46 to 1.5
        // + 0.4 = 1.9, and z from 0.4 - 0.4 = 0 to 2.9 + 0.4 = 3.3. Change a centre and these must
        // change too.
        ClimbProbeSet(kClimbProbeA, a, 22, 0.4f, CVector(0.0f, 0.75f, 1.65f), 2.02f, CVector(-0.4f, -0.46f, 0.0f),
                      CVector(0.4f, 1.9f, 3.3f));
        const float b[7][2] = {{0.6f, 1.75f}, {0.6f, 1.3f}, {0.6f, 0.85f}, {0.3f, 0.65f},
                               {0.0f, 0.5f},  {0.0f, 0.1f}, {0.0f, -0.3f}};
        ClimbProbeSet(kClimbProbeB, b, 7, 0.35f, CVector(0.0f, 0.3f, 0.7f), 1.5f, CVector(-0.35f, -0.35f, -0.65f),
                      CVector(0.35f, 0.95f, 2.1f));
        const float c[6][2] = {{1.1f, -0.2f}, {1.1f, 0.2f}, {1.1f, 0.6f}, {0.7f, 0.6f}, {0.35f, 0.6f}, {0.0f, 0.6f}};
        ClimbProbeSet(kClimbProbeC, c, 6, 0.3f, CVector(0.0f, 0.5f, 0.1f), 1.15f, CVector(-0.35f, -0.35f, -0.6f),
                      CVector(0.35f, 1.3f, 0.85f));
        float d[16][2];
        n = 0;
        for (float y : {-0.5f, -0.3f, -0.1f, 0.1f})
            for (float z : {0.5f, 0.3f, 0.1f, -0.1f}) {
                d[n][0] = y;
                d[n][1] = z;
                ++n;
            }
        ClimbProbeSet(kClimbProbeD, d, 16, 0.3f, CVector(0.0f, -0.2f, 0.2f), 0.9f, CVector(-0.3f, -0.8f, -0.4f),
                      CVector(0.3f, 0.4f, 0.8f));
        gClimbProbesBuilt = true;
    }
    return gClimbProbes[probe].model;
}

bool ClimbIsPhysical(const CEntity* entity) { return entity->IsVehicle() || entity->IsObject() || entity->IsPed(); }

// For a unit normal this allows a tilt of about 4 degrees from the vertical at most, so a gently
// sloping roof already counts as a side contact.
bool ClimbNormalIsFlat(const CVector& n) { return std::fabs(n.x) <= 0.05f && std::fabs(n.y) <= 0.05f; }

CVector ClimbPlace(const CMatrix& m, const CVector& v) { return Multiply3x3(m, v) + m.position; }

// Heading 0 looks along +y and a quarter turn to the left along -x. It is the inverse of the atan2
// in ClimbTakeSideContact, and the two must keep the same convention.
CVector ClimbForward(float heading) { return CVector(-std::sin(heading), std::cos(heading), 0.0f); }

// The probe's contacts need room for one per sphere.
CColPoint gClimbContacts[22];

}  // namespace

// 2. The world scan ------------------------------------------------------------------------

namespace {

// Carries one scan across the sectors. The edge, heading and surface are shared by pointer, so
// each list starts from the best contact found so far.
struct ClimbScan
{
    CPed* ped;
    CVector* edge;
    float* heading;
    uint8_t* surface;
    bool probeB;
    bool probeC;
    CEntity* result = nullptr;
    bool done = false;
};

void ClimbScanSector(CSector* sector, bool, void* context)
{
    auto& scan = *static_cast<ClimbScan*>(context);
    if (scan.done)
        return;
    auto list = [&](eSectorList which) {
        return ClimbProbe_ScanList(sector->m_lists[which], scan.ped, *scan.edge, *scan.heading, *scan.surface,
                                   scan.probeB, scan.probeC);
    };
    CEntity* first = list(SECTOR_BUILDINGS);
    if (!first)
        first = list(SECTOR_BUILDINGS_OVERLAP);
    // Scanned even after a building hit. In the ledge search an entity accepted here has beaten
    // the building's contact and overwritten the shared edge, which is why second wins over first
    // below.
    CEntity* second = list(SECTOR_OBJECTS_OVERLAP);
    if (!second)
        second = list(SECTOR_VEHICLES);
    if (!second)
        second = list(SECTOR_VEHICLES_OVERLAP);
    CEntity* found = second ? second : first;
    if (!found)
        return;
    scan.result = found;
    // Probes B and C ask whether anything is in the way, so one hit settles them; the ledge search
    // goes on through the remaining sectors for a better contact.
    if (scan.probeB || scan.probeC)
        scan.done = true;
}

// The contact turned away from the ped passes when it faces along the ped's forward axis.
bool ClimbTakeSideContact(CPed* ped, const CColPoint& c, CVector& edge, float& heading, uint8_t& surface)
{
    CVector n = c.normal;
    const CVector away = c.point - ped->GetPosition();
    // A normal pointing back at the ped is reversed, so that the heading made from it faces into
    // the wall instead of out of it.
    if (n.x * away.x + n.y * away.y < 0.0f)
        n = n * -1.0f;
    const CVector& forward = ped->m_matrix.up;
    // With unit vectors 0.3 accepts a wall turned up to about 72 degrees from the ped's forward
    // axis; beyond that the ped is brushing past and not facing it.
    if (n.x * forward.x + n.y * forward.y + n.z * forward.z <= 0.3f)
        return false;
    edge = c.point;
    // A normal of (0, 1) gives heading 0 and (-1, 0) gives a quarter turn, matching ClimbForward.
    heading = std::atan2(-n.x, n.y);
    surface = c.surfaceB;
    return true;
}

}  // namespace

CEntity* ClimbProbe_ScanWorld(CPed* ped, CVector& edge, float& heading, uint8_t& surface, bool probeB, bool probeC,
                              const CVector* testPosition)
{
    // The list scan reads the probe's place from the ped's matrix, so a test position is put there
    // for the length of the scan. A return added before the restore below would leave the ped
    // moved.
    const CVector saved = ped->GetPosition();
    if (testPosition)
        ped->m_matrix.position = *testPosition;
    // The starting edge lies 10 units ahead at the ped's own height, far beyond the reach of the
    // probe, so the first contact counts as nearer and is not turned down by the comparison in
    // ClimbProbe_ScanList.
    edge = ped->GetPosition() + ped->m_matrix.up * 10.0f;

    const CColModel& probe = ClimbProbeModelOf(probeB ? kClimbProbeB : probeC ? kClimbProbeC : kClimbProbeA);
    const CVector centre = ClimbPlace(ped->m_matrix, probe.boundingSphere.center);
    const float r = probe.boundingSphere.radius;
    CRect rect;
    rect.left = centre.x - r;
    rect.right = centre.x + r;
    rect.top = centre.y - r;
    rect.bottom = centre.y + r;
    // An entity can sit in several sectors' lists; a fresh code lets this scan test it once, and
    // keeps marks left by an earlier probe from hiding it.
    CWorld::AdvanceScanCode();
    ClimbScan scan{ped, &edge, &heading, &surface, probeB, probeC};
    CWorld::ForEachSectorOfRect(rect, ClimbScanSector, &scan);
    ped->m_matrix.position = saved;

    CEntity* entity = scan.result;
    if (entity && ClimbIsPhysical(entity)) {
        // For a movable entity the edge is turned into its own axes and the heading made relative,
        // so the ledge stays attached as it moves. With the entity at heading 0.5 and a ledge at
        // 1.2, 0.7 is returned; Climb_ToWorld adds the entity's current heading back.
        const CVector d = edge - entity->GetPosition();
        const CMatrix& m = entity->m_matrix;
        edge = CVector(d.x * m.right.x + d.y * m.right.y + d.z * m.right.z, d.x * m.up.x + d.y * m.up.y + d.z * m.up.z,
                       d.x * m.at.x + d.y * m.at.y + d.z * m.at.z);
        heading -= m.GetHeading();
    }
    return entity;
}

CEntity* ClimbProbe_ScanList(CPtrList& list, CPed* ped, CVector& edge, float& heading, uint8_t& surface, bool probeB,
                             bool probeC)
{
    CColModel& probe = ClimbProbeModelOf(probeB ? kClimbProbeB : probeC ? kClimbProbeC : kClimbProbeA);
    const CVector centre = ClimbPlace(ped->m_matrix, probe.boundingSphere.center);
    const bool swimming = PedTaskSlots_GetSimpleTaskKind2(ped->m_taskSlots) != nullptr;
    const CVector& forward = ped->m_matrix.up;
    CEntity* result = nullptr;
    for (CPtrNode* node = list.first; node; node = node->m_next) {
        auto* entity = static_cast<CEntity*>(node->m_item);
        if (entity->m_scanCode == CWorld::GetCurrentScanCode())
            continue;
        // Marked before the filters, so an entity they reject is not looked at again in this scan
        // either.
        entity->m_scanCode = CWorld::GetCurrentScanCode();
        if (!entity->m_flags.usesCollision)
            continue;
        bool boat = false;
        if (entity->IsVehicle()) {
            boat = static_cast<CVehicle*>(entity)->m_vehicleType == kClimbVehicleTypeBoat;
            // In the ledge search a vehicle counts when it is a boat and the ped is swimming,
            // which lets a swimmer climb aboard. For probes B and C every vehicle is an obstacle.
            if (!probeB && !probeC && !(swimming && boat))
                continue;
        } else if (entity->IsObject()) {
            if (static_cast<CPhysical*>(entity)->m_physicalFlags.infiniteMass)
                continue;
            // A grenade or rocket in flight is no ledge: the thrower would climb after it.
            if (static_cast<CObject*>(entity)->m_creator == OBJECT_CREATOR_PROJECTILE)
                continue;
        } else if (!entity->IsBuilding()) {
            continue;
        }
        CColModel* model = entity->GetColModel();
        if (!model)
            continue;
        const float reach = entity->GetBoundRadius() + probe.boundingSphere.radius;
        if ((entity->GetBoundCentre() - centre).MagnitudeSqr() >= reach * reach)
            continue;
        // A boat's wheel lines would catch the probe on its deck.
        const int8_t lines = model->numLines;
        // This changes the entity's own collision model, so the count is put back straight after
        // the call, ahead of every exit from this pass.
        if (boat)
            model->numLines = 0;
        const int32_t n = CCollision::ProcessColModels(ped->m_matrix, probe, entity->m_matrix, *model, gClimbContacts,
                                                       nullptr, nullptr);
        model->numLines = lines;
        if (n <= 0)
            continue;
        // Any contact is enough for an obstacle probe. No ledge is worked out, so the caller can
        // use the returned entity but not the edge.
        if (probeB || probeC)
            return entity;

        // Taken by value because the second probe below writes into the same gClimbContacts array.
        const CColPoint c = gClimbContacts[0];
        const CVector back = c.point - edge;
        // A contact replaces the current edge when it is higher or when it is nearer along the
        // ped's forward axis. Against an edge at z 10, one at 10.5 passes even if farther off, and
        // one at 9.5 passes if it is nearer.
        if (!(c.point.z > edge.z || back.x * forward.x + back.y * forward.y + back.z * forward.z < 0.0f))
            continue;
        // A level surface has no side to face, so the ped's own heading becomes the climb heading.
        if (ClimbNormalIsFlat(c.normal)) {
            edge = c.point;
            heading = ped->m_heading;
            surface = c.surfaceB;
            result = entity;
            continue;
        }
        if (ClimbTakeSideContact(ped, c, edge, heading, surface)) {
            result = entity;
            continue;
        }
        // The first contact was neither level nor facing the ped, so the small probe D is set on
        // that point, in the ped's orientation, to look for a better contact close by.
        CMatrix at = ped->m_matrix;
        at.position = c.point;
        if (CCollision::ProcessColModels(at, ClimbProbeModelOf(kClimbProbeD), entity->m_matrix, *model,
                                         gClimbContacts, nullptr, nullptr) <= 0)
            continue;
        const CColPoint c2 = gClimbContacts[0];
        if (!ClimbNormalIsFlat(c2.normal)) {
            if (ClimbTakeSideContact(ped, c2, edge, heading, surface))
                result = entity;
        } else {
            edge = c2.point;
            surface = c2.surfaceB;
        }
    }
    return result;
}

// 3. Finding a ledge and starting a climb -------------------------------------------------

void Climb_ToWorld(const CEntity* entity, const CVector& edge, float heading, CVector& worldEdge, float& worldHeading)
{
    // Undoes the conversion at the end of ClimbProbe_ScanWorld. Both must use the same
    // ClimbIsPhysical test, or a building's world position would be taken for a local one.
    if (entity && ClimbIsPhysical(entity)) {
        worldEdge = ClimbPlace(entity->m_matrix, edge);
        worldHeading = heading + entity->m_matrix.GetHeading();
    } else {
        worldEdge = edge;
        worldHeading = heading;
    }
}

CEntity* CTaskSimpleClimb::FindClimbTarget(CPed* ped, CVector& edge, float& heading, uint8_t& surface)
{
    CEntity* entity = ClimbProbe_ScanWorld(ped, edge, heading, surface, false, false, nullptr);
    if (!entity)
        return nullptr;
    CVector worldEdge;
    float worldHeading;
    Climb_ToWorld(entity, edge, heading, worldEdge, worldHeading);
    // The spot beside the ledge at the height of its edge. An edge at (0, 5, 3) with heading 0
    // gives (0, 4.6, 3), and probe B is tried there for space to pull the body up.
    const CVector room = worldEdge - ClimbForward(worldHeading) * kClimbBackFromEdge;
    CVector e2;
    float h2;
    uint8_t s2;
    if (ClimbProbe_ScanWorld(ped, e2, h2, s2, true, false, &room)) {
        // Both failures return null; this value in heading tells a ledge without room above it
        // from no ledge at all, which leaves the caller's heading as it was.
        heading = kClimbBlockedHeading;
        return nullptr;
    }
    return entity;
}

bool Climb_TryStart(CPed* ped)
{
    if (!ped->m_taskSlots || PedTaskSlots_GetSimpleTaskKind3(ped->m_taskSlots))
        return false;
    CVector edge;
    float heading = 0.0f;
    uint8_t surface = 0;
    CEntity* entity = CTaskSimpleClimb::FindClimbTarget(ped, edge, heading, surface);
    if (!entity)
        return false;
    CVector worldEdge;
    float worldHeading;
    Climb_ToWorld(entity, edge, heading, worldEdge, worldHeading);
    // Measured from the ped's position and not from its feet. A low ledge starts at stage 2, which
    // StartAnim turns into standing up without the jump and the hang.
    const float height = worldEdge.z - ped->GetPosition().z;
    if (height > kClimbMaxLedgeHeight)
        return false;
    PedTaskSlots_SetTask(ped->m_taskSlots,
                         new CTaskSimpleClimb(entity, edge, heading, height < kClimbLowLedgeHeight ? 2 : 1),
                         kPedTaskSlotLowest);
    if (ped->m_state == PED_STATE_FOLLOW_PATH)
        ped->ClearFollowPath();
    // Set after SetTask, because removing the slot's old root runs its CleanUp, and a clean-up may
    // reset the state, as the one in this class does.
    ped->m_state = PED_STATE_TASK;
    return true;
}

// 4. The climb task -------------------------------------------------------------------------

namespace {

// For an edge at (0, 5, 3) with heading 0, stage 1 holds the ped at (0, 4.6, 1.9), hanging below
// the edge, and stage 4 puts it at (0, 5.15, 4), on top.
struct ClimbStageOffset
{
    float forward;
    float up;
};

// Indexed by stage 1..6: where the ped's position is held relative to the edge.
constexpr ClimbStageOffset kClimbStageOffsets[7] = {
    {0.0f, 0.0f}, {-0.4f, -1.1f}, {-0.4f, -1.1f}, {-0.4f, 0.0f}, {0.15f, 1.0f}, {-0.4f, 0.0f}, {0.5f, 0.0f},
};

// Runs when the animation is deleted, so m_anim is never left dangling; ProcessPed then finds it
// null and starts the stage's clip again.
void ClimbForgetAnim(CAnimBlendAssociation*, void* data) { static_cast<CTaskSimpleClimb*>(data)->m_anim = nullptr; }
// Installed in place of ClimbForgetAnim when the task lets go of a clip that is still blending
// out. Otherwise the clip's later deletion would write into a deleted task or clear the pointer to
// a newer clip.
void ClimbNoCallback(CAnimBlendAssociation*, void*) {}

rw::Clump* ClimbClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

// The speed of the climbed thing at the ped's target point, added to the ped's own correction so
// that it rides along; zero for buildings and for anything at rest.
CVector ClimbPointSpeed(const CEntity* entity, const CVector& point)
{
    if (!entity || !ClimbIsPhysical(entity) || entity->m_flags.isStatic || entity->m_flags.neverMoves)
        return CVector(0.0f, 0.0f, 0.0f);
    return static_cast<const CPhysical*>(entity)->GetSpeed(point - entity->GetPosition());
}

float ClimbAnimLength(const CAnimBlendAssociation* assoc)
{
    return assoc->hierarchy ? assoc->hierarchy->m_totalLength : 0.0f;
}

}  // namespace

CTaskSimpleClimb::CTaskSimpleClimb(CEntity* entity, const CVector& edge, float heading, int32_t stage)
    : m_stage(static_cast<int8_t>(stage)), m_climbHeading(heading), m_edge(edge)
{
    SetEntity(entity);
}

CTaskSimpleClimb::~CTaskSimpleClimb()
{
    SetEntity(nullptr);
    if (m_anim)
        m_anim->SetDeleteCallback(ClimbNoCallback, nullptr);
}

// The entity is handed the address of m_climbEntity itself, so the old registration must go before
// the pointer changes, and the destructor must withdraw the last one.
void CTaskSimpleClimb::SetEntity(CEntity* entity)
{
    if (m_climbEntity)
        m_climbEntity->UnregisterReference(&m_climbEntity);
    m_climbEntity = entity;
    if (entity)
        entity->RegisterReference(&m_climbEntity);
}

CTask* CTaskSimpleClimb::Clone() const { return new CTaskSimpleClimb(m_climbEntity, m_edge, m_climbHeading, m_stage); }

bool CTaskSimpleClimb::MakeAbortable(CPed* ped, int32_t, const CEventNew* event)
{
    // An event cannot break off the climb of a living ped. Without an event, or once health is
    // gone, it stops whatever the priority.
    if (event && ped->m_health > 0.0f)
        return false;
    if (m_anim) {
        m_anim->blendDelta = -4.0f;
        m_anim->SetDeleteCallback(ClimbNoCallback, nullptr);
        m_anim = nullptr;
    }
    // Replaces the holding speed with a slight fall. The task is not removed here: m_finished
    // makes the next ProcessPed return true, and the slot code then drops it.
    ped->m_moveSpeed = CVector(0.0f, 0.0f, -0.05f);
    m_finished = 1;
    return true;
}

bool CTaskSimpleClimb::CleanUp(CPed* ped)
{
    // A state that something else has set in the meantime, such as one for dying, is left alone.
    if (ped->m_state == PED_STATE_TASK)
        ped->m_state = PED_STATE_IDLE;
    return true;
}

bool CTaskSimpleClimb::CanVault(CPed* ped, const CVector& edge, float heading) const
{
    if (!m_climbEntity || m_climbEntity->IsVehicle())
        return false;
    const CVector at = edge - ClimbForward(heading) * kClimbBackFromEdge;
    CVector e;
    float h;
    uint8_t s;
    // Probe C reaches down behind the edge, from about 0.4 to 1.0 past it when the ped faces the
    // ledge. A wall thinner than that gap is missed and can be vaulted; a wide roof is hit and
    // must be climbed onto.
    return !ClimbProbe_ScanWorld(ped, e, h, s, false, true, &at);
}

void CTaskSimpleClimb::StartAnim(CPed* ped)
{
    rw::Clump* clump = ClimbClump(ped);
    // Without a clump m_anim stays null, so ProcessPed tries again on every pass.
    if (!clump)
        return;
    if (m_anim)
        m_anim->SetDeleteCallback(ClimbNoCallback, nullptr);
    // Stage 2 with no stage yet in force means a low ledge just begun. A climb that came through
    // stage 1 already has m_animStage 1 and gets the pull clip instead.
    const bool lowStart = m_stage == 2 && m_animStage == 0;
    if (m_stage == 4 || m_stage == 6) {
        ped->SetMoveState(PED_MOVE_STILL);
        // The standing idle is put underneath before the last clip plays, so that there is a pose
        // to return to when that clip blends out.
        CAnimManager::BlendAnimation(clump, ped->m_animGroup, kClimbMoveGroupIdle, 1000.0f);
        ped->UpdateMoveAnim();
        if (ped->IsPlayer())
            static_cast<CPlayerPed*>(ped)->m_swimSpeed = 0.0f;
    }
    uint32_t id = kClimbAnimStand;
    float delta = 1000.0f;
    if (lowStart) {
        delta = 4.0f;
    } else {
        switch (m_stage) {
        case 1:
            // Stage 1 comes here twice: with no clip yet it plays the jump, and when that has
            // ended with m_anim still set it changes to the hanging idle.
            id = m_anim ? kClimbAnimIdle : kClimbAnimJump;
            delta = m_anim ? 4.0f : 8.0f;
            break;
        case 2: id = kClimbAnimPull; break;
        case 3: id = kClimbAnimStand; break;
        case 4: id = kClimbAnimStandFinish; break;
        case 5:
            id = kClimbAnimJumpB;
            delta = m_anim && m_anim->animId == kClimbAnimStand ? 16.0f : 1000.0f;
            break;
        default: id = kClimbAnimJump2Fall; break;
        }
    }
    CAnimBlendAssociation* assoc = CAnimManager::BlendAnimation(clump, 0, id, delta);
    m_anim = assoc;
    if (assoc)
        assoc->SetDeleteCallback(ClimbForgetAnim, this);
    if (lowStart) {
        // The stand clip is held paused while ProcessPed brings the ped up to the edge. There it
        // is either set running or given up for a vault.
        if (assoc)
            assoc->flags &= ~ASSOC_RUNNING;
        m_stage = 3;
        m_animStage = 3;
        m_changeAnim = 0;
        m_waitBlend = 0;
    } else if (m_stage <= 2) {
        m_animStage = m_stage;
        m_changeAnim = 0;
        m_waitBlend = 0;
    } else {
        // The old stage's offset stays in force until the new clip is fully blended. Going from
        // stage 2 to 3 raises the position by 1.1, which would show as a jump if the pose had not
        // changed with it.
        m_changeAnim = 0;
        m_waitBlend = 1;
    }
    if (assoc && (assoc->flags & ASSOC_RUNNING) && assoc->animId >= int16_t(kClimbAnimJumpB) &&
        assoc->animId <= int16_t(kClimbAnimStand))
        assoc->speed = 1.0f;
}

bool CTaskSimpleClimb::ProcessPed(CPed* ped)
{
    if (ped->m_state == PED_STATE_FOLLOW_PATH)
        ped->ClearFollowPath();
    ped->m_state = PED_STATE_TASK;
    if (m_finished) {
        ped->m_state = PED_STATE_IDLE;
        return true;
    }
    // With the climbed entity gone there is no edge to hold on to, so the climb ends in this pass.
    if (!m_climbEntity) {
        MakeAbortable(ped, 1, nullptr);
        ped->m_state = PED_STATE_IDLE;
        return true;
    }
    if (!m_anim || m_changeAnim) {
        StartAnim(ped);
        if (ped->IsPlayer()) {
            if (m_stage == 2)
                ped->Say(kClimbRemarkPull);
            else if (m_stage == 3)
                ped->Say(kClimbRemarkStand);
        }
    }

    CVector edge;
    float heading;
    Climb_ToWorld(m_climbEntity, m_edge, m_climbHeading, edge, heading);
    const CVector forward = ClimbForward(heading);
    // Keeps the divisions by step below finite when no time has passed.
    const float step = std::fmax(CTimer::GetTimeStep(), 0.0001f);

    // The new clip now fully covers the old one, so the ped is put on the new stage's offset at
    // once instead of being steered there.
    if (m_waitBlend && m_anim && m_anim->blendAmount == 1.0f) {
        m_animStage = m_stage;
        m_waitBlend = 0;
        const ClimbStageOffset& o = kClimbStageOffsets[m_stage];
        const CVector target = edge + forward * o.forward + CVector(0.0f, 0.0f, o.up);
        ped->m_matrix.position = target;
        ped->m_moveSpeed = ClimbPointSpeed(m_climbEntity, target);
    } else if (m_animStage >= 1 && m_animStage <= 6) {
        const ClimbStageOffset& o = kClimbStageOffsets[m_animStage];
        const CVector target = edge + forward * o.forward + CVector(0.0f, 0.0f, o.up);
        const CVector v = ClimbPointSpeed(m_climbEntity, target);
        ped->m_pedFlags.standing = 0;
        const CVector e = target - ped->GetPosition();
        const bool paused = m_anim && !(m_anim->flags & ASSOC_RUNNING);
        // More than about 0.32 units off, the ped covers a quarter of the gap per frame, at most
        // 0.2 per time unit. With a step of 1, a gap of 0.4 adds a speed of 0.1, and a gap of 1
        // would add 0.25 and is cut to 0.2.
        if (e.MagnitudeSqr() >= 0.1f) {
            CVector add = e * (0.25f / step);
            const float m = add.Magnitude();
            if (m > 0.2f)
                add = add * (0.2f / m);
            ped->m_moveSpeed = v + add;
            const bool hanging = m_anim && m_anim->animId == int16_t(kClimbAnimIdle);
            if (paused || hanging) {
                // Counts milliseconds at 50 time units a second, so a step of 1 adds 20, and a
                // hanging ped held away from its target gives up on the 26th such frame. The cap
                // keeps the 16-bit counter from wrapping.
                m_stuckTime = static_cast<uint16_t>(
                    std::fmin(65535.0f, float(m_stuckTime) + step / 50.0f * 1000.0f));
                if (m_stuckTime > (hanging ? 500 : 1000)) {
                    MakeAbortable(ped, 1, nullptr);
                    ped->ApplyMoveForce(ped->m_matrix.up * (-0.1f * ped->m_mass));
                    return false;
                }
            }
        } else {
            // Close enough to close the whole gap in one step, on top of the entity's own motion.
            ped->m_moveSpeed = v + e * (1.0f / step);
            // The paused low start has reached the edge: with nothing behind it the ped vaults,
            // otherwise the stand clip is let go.
            if (paused && m_stage == 3) {
                if (CanVault(ped, edge, heading)) {
                    m_stage = 5;
                    m_changeAnim = 1;
                } else {
                    m_anim->flags |= ASSOC_RUNNING;
                }
            }
        }
    }

    // m_animStage takes these values in the blend branch above, so the ped has just been placed on
    // its final offset, and the task ends in the same pass.
    if (m_animStage == 4 || m_animStage == 6) {
        m_finished = 1;
        ped->m_pedFlags.inAir = 0;
        ped->m_pedFlags.knockedOut = 0;
        const CVector& ahead = ped->m_matrix.up;
        if (m_animStage == 6) {
            // Dropped from the top of what it vaulted: it lands as from a fall, its feet put
            // on the ground it finds (a ped that stood last pass is never put down onto it,
            // and would hang in the air once at rest).
            ped->m_moveSpeed = ahead * (1.0f / 50.0f) + CVector(0.0f, 0.0f, -0.05f);
            ped->m_pedFlags.wasStanding = 0;
            ped->m_pedFlags.standing = 0;
        } else {
            ped->m_moveSpeed = ahead * 0.05f + CVector(0.0f, 0.0f, -0.01f);
            ped->m_pedFlags.standing = 1;
            ped->m_pedFlags.wasStanding = 1;
        }
        if (m_anim)
            m_anim->blendDelta = -8.0f;
        if (ped->m_state == PED_STATE_FOLLOW_PATH)
            ped->ClearFollowPath();
        ped->m_state = PED_STATE_IDLE;
        return true;
    }

    // Every climbing ped reads pad 0: a remote player's received state is in it.
    CPad* pad = CPad::GetPad(0);
    // Neither the stick nor the end of a clip can move the climb on before the current clip is
    // fully blended in.
    if (m_anim && m_anim->blendAmount == 1.0f) {
        const float length = ClimbAnimLength(m_anim);
        const bool endsNow = m_anim->currentTime + m_anim->timeStep >= length;
        auto advance = [this] {
            ++m_stage;
            m_changeAnim = 1;
        };
        switch (m_anim->animId) {
        case kClimbAnimIdle:
            if (pad->IsButton14Held() || pad->GetWalkAxisY() < -32)
                advance();
            break;
        case kClimbAnimJump:
            if (endsNow) {
                // With the button still held the ped goes straight on to the pull. Otherwise
                // m_stage stays 1 and the new clip is the hanging idle, which waits for input.
                if (pad->IsButton14Held())
                    advance();
                m_changeAnim = 1;
            }
            break;
        case kClimbAnimJumpB:
            if (endsNow)
                advance();
            break;
        case kClimbAnimPull:
        case kClimbAnimStand:
            if (m_anim->currentTime == length)
                advance();
            break;
        default: break;
        }
    }

    if (pad->GetWalkAxisY() > 32) {
        MakeAbortable(ped, 1, nullptr);
    } else {
        const CVector room = edge - forward * kClimbBackFromEdge;
        CVector e;
        float h;
        uint8_t s;
        // The room was free when the climb began, but something may have moved into it since, so
        // it is tested again while the ped is on its way up.
        if ((m_animStage == 3 || m_animStage == 5) && m_anim && (m_anim->flags & ASSOC_RUNNING)) {
            if (ClimbProbe_ScanWorld(ped, e, h, s, true, false, &room))
                MakeAbortable(ped, 1, nullptr);
        } else if (m_stage == 3 && m_animStage <= 2 && !m_climbEntity->IsVehicle()) {
            // In the pass where the pull clip ends, advance has just set m_stage to 3 and
            // m_changeAnim to 1. Changing the stage to 5 here makes the next StartAnim play the
            // vault clip instead of the stand clip.
            if (!ClimbProbe_ScanWorld(ped, e, h, s, false, true, &room))
                m_stage = 5;
        }
    }

    // Heading, target and matrix are set together on every pass that gets here, so the ped turns
    // with the thing it climbs and does not drift towards an older target.
    ped->m_heading = heading;
    ped->m_targetHeading = heading;
    ped->m_matrix.SetRotateZOnly(heading);
    return false;
}
