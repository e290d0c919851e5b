/*
 * Answers the camera's questions about peds, vehicles and the world through one replaceable
 * object. The default object gives fixed neutral values for most ped and vehicle queries, passes
 * several line, sphere, ground and object queries on to CWorld, and asks gCamera what is on
 * screen. Callers fetch the current object through CameraServices_Get, and CameraServices_Set
 * swaps it. Apart from that object, CameraFollowThroughReference ties a pointer slot to an
 * entity's reference list and reports whether the entry was really made.
 */
#include "src/camera/CameraServices.h"

#include <cmath>

#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"
#include "src/world/Entity.h"
#include "src/world/References.h"

// Callers have to cope with null here. With this answer CCamera::AlignBehindPlayer returns at
// once, and RestoreBehindPlayer chooses mode 4 with a null target.
CEntity* CameraServices::LocalPlayerPed() { return nullptr; }
CEntity* CameraServices::LocalPlayerVehicle() { return nullptr; }
CEntity* CameraServices::PedEntryVehicle(CEntity*) { return nullptr; }
int32_t CameraServices::PedState(CEntity*) { return 0; }
bool CameraServices::PedMayEnter(CEntity*, CEntity*) { return false; }
bool CameraServices::PedStanceFlag(CEntity*) { return false; }
// Leaves bone0 unwritten, as the other fixed false answers do with their outputs, apart from
// TouchLookDelta and the entity of WorldSphereTest. Test the result before reading an output.
bool CameraServices::PedRunsSimpleTask3(CEntity*, CVector&) { return false; }
bool CameraServices::PedIsAttached(CEntity*) { return false; }
bool CameraServices::PedHoldsWeapon(CEntity*) { return false; }
bool CameraServices::FirstNearbyPed(CEntity*, CVector&, int32_t&, bool&) { return false; }
// Unknown has to be -1 because type 0 is an automobile. Kinds start at 1, so VehicleKind can use 0
// for it.
int32_t CameraServices::VehicleType(CEntity*) { return -1; }
int32_t CameraServices::VehicleKind(CEntity*) { return 0; }
int32_t CameraServices::ModelIndex(CEntity*) { return -1; }
CVector CameraServices::MoveSpeed(CEntity*) { return CVector(0.0f, 0.0f, 0.0f); }
CVector CameraServices::TurnSpeed(CEntity*) { return CVector(0.0f, 0.0f, 0.0f); }
bool CameraServices::CollisionBox(CEntity*, CVector&, CVector&) { return false; }
CEntity* CameraServices::VehicleTrailer(CEntity*) { return nullptr; }
int32_t CameraServices::VehicleWheelsOnGround(CEntity*) { return 0; }
float CameraServices::VehicleHeightAboveRoad(CEntity*) { return 0.0f; }
int32_t CameraServices::VehicleDriverObjective(CEntity*) { return -1; }
float CameraServices::VehicleThrottle(CEntity*) { return 0.0f; }
bool CameraServices::BoatSideViewHeight(CEntity*, float&) { return false; }
bool CameraServices::VehicleDriverBonePosition(CEntity*, int32_t, CVector&) { return false; }
bool CameraServices::PedLinkedToVehicleOrObject(CEntity*) { return false; }
uint32_t CameraServices::WorldCurrentAreaFlags() { return 0; }
bool CameraServices::LineOfSightHit(const CVector&, const CVector&, CVector&) { return false; }
int32_t CameraServices::NearbyPedCount(CEntity*) { return 0; }
CEntity* CameraServices::NearbyPed(CEntity*, int32_t) { return nullptr; }
// Reads the facing direction from the matrix's up vector, so ped must not be null. Facing (0, 1)
// gives 0 and facing (-1, 0) gives half pi; the result lies between -pi and pi.
float CameraServices::PedHeading(CEntity* ped)
{
    const CVector& f = ped->m_matrix.up;
    return std::atan2(-f.x, f.y);
}
// A turn asked of the default object is dropped, and PedHeading goes on reading the matrix.
void CameraServices::SetPedHeading(CEntity*, float) {}
int32_t CameraServices::PedCounterByte(CEntity*) { return 0; }
bool CameraServices::PedSimpleTask2(CEntity*, int32_t&, int32_t&) { return false; }
int32_t CameraServices::PedWeaponType(CEntity*) { return 0; }
bool CameraServices::PedWeaponFlagBit1(CEntity*) { return false; }
CEntity* CameraServices::PedTargetPed(CEntity*) { return nullptr; }
void CameraServices::PlayFrontEndSound(int32_t, int32_t) {}
bool CameraServices::LocalPlayerSpectating() { return false; }
bool CameraServices::TouchLookDelta(float& dx, float& dy)
{
    // Both are zeroed although the result is false, so a caller that adds them anyway gets no
    // movement.
    dx = dy = 0.0f;
    return false;
}
float CameraServices::VehicleBoxHeight(CEntity*) { return 0.0f; }
bool CameraServices::PedHeadPosition(CEntity*, CVector&) { return false; }
bool CameraServices::PedHeadMatrix(CEntity*, CMatrix&) { return false; }
void CameraServices::TurnPedHeadTo(CEntity*, const CMatrix&) {}
bool CameraServices::PedPlaysLeanAnim(CEntity*) { return false; }
void CameraServices::PullPedRootTowards(CEntity*, const CVector&, float) {}
bool CameraServices::PedAttachedHeadView(CEntity*) { return false; }
void CameraServices::CollapsePedHead(CEntity*) {}
bool CameraServices::PedLookLimit(CEntity*, int32_t&, float&) { return false; }
bool CameraServices::LineOfSightClear(const CVector& from, const CVector& to, uint32_t kinds)
{
    // Each mask bit becomes one yes-or-no argument. Kinds 5, buildings and peds, gives 1, 0, 4 and
    // 0, where any non-zero value counts as true.
    return CWorld::IsLineOfSightClear(from, to, kinds & kBuildings, kinds & kVehicles, kinds & kPeds,
                                      kinds & kObjects, false, true, true);
}

bool CameraServices::WorldLineTest(const CVector& from, const CVector& to, uint32_t kinds, CEntity* ignore,
                                   CVector& hit, CEntity*& entity)
{
    CColPoint point;
    entity = nullptr;
    // The ignored entity is shared state of the world, not an argument. It is set just before the
    // query and cleared just after, or later world queries would go on skipping this entity. An
    // early return added between the two would have to clear it as well.
    CWorld::ms_pIgnoredEntity = ignore;
    const bool found = CWorld::ProcessLineOfSight(from, to, point, entity, kinds & kBuildings, kinds & kVehicles,
                                                  kinds & kPeds, kinds & kObjects, false, false, true, false);
    CWorld::ms_pIgnoredEntity = nullptr;
    // On a miss hit keeps whatever the caller had in it.
    if (found)
        hit = point.point;
    return found;
}

bool CameraServices::WorldSphereTest(const CVector&, float, uint32_t, CEntity*, CVector&, CVector&, CEntity*& entity)
{
    // Cleared even though nothing is tested, so the caller never reads a stale pointer. Contact
    // and normal stay unwritten.
    entity = nullptr;
    return false;
}

bool CameraServices::WorldCeilingTest(const CVector& from, float topZ, float& hitZ)
{
    CColPoint point;
    CEntity* entity = nullptr;
    // The line runs straight up or down from the start point to height topZ. Only the height of
    // the hit is passed on; the entity found is discarded, and hitZ is left alone on a miss.
    if (!CWorld::ProcessVerticalLine(from, topZ, point, entity, true, false, false, false, false, false, nullptr))
        return false;
    hitZ = point.point.z;
    return true;
}
bool CameraServices::SphereTouchesWorld(const CVector& centre, float radius, uint32_t kinds, CEntity* ignore)
{
    // The world hands back the entity touched, or null. Here ignore travels as an argument, so the
    // shared ignored entity is not needed as it is in WorldLineTest.
    return CWorld::TestSphereAgainstWorld(centre, radius, ignore, kinds & kBuildings, kinds & kVehicles,
                                          kinds & kPeds, kinds & kObjects, false, false) != nullptr;
}

bool CameraServices::GroundZ(const CVector& at, float& z)
{
    bool found = false;
    const float ground = CWorld::FindGroundZFor3DCoord(at.x, at.y, at.z, &found);
    // z is written only when ground was found, so a caller can preset a fallback: a z of 10 is
    // still 10 after a miss. CeilingZ keeps the same rule.
    if (found)
        z = ground;
    return found;
}

bool CameraServices::CeilingZ(const CVector& at, float& z)
{
    bool found = false;
    const float ceiling = CWorld::FindCeilingZFor3DCoord(at.x, at.y, at.z, &found);
    if (found)
        z = ceiling;
    return found;
}

int32_t CameraServices::ObjectsAndDummiesInRange(const CVector& centre, float radius, CEntity** out, int32_t max)
{
    // The world counts in 16 bits, so max must not exceed 32767, and out needs room for max
    // entries.
    int16_t count = 0;
    CWorld::FindObjectsInRange(centre, radius, true, &count, static_cast<int16_t>(max), out, false, false, false, true,
                               true);
    // Caps the count so that a loop over the result stays inside out: a count of 12 with a max of
    // 8 returns 8.
    return count < max ? count : max;
}

bool CameraServices::PedBonePosition(CEntity*, int32_t, CVector&) { return false; }
// The null test matters when there is no local player: a null ped would otherwise equal the null
// answer and pass as a player. LocalPlayerPed is virtual, so a replacement that overrides only
// that changes this answer too.
bool CameraServices::PedIsPlayer(CEntity* ped) { return ped && ped == LocalPlayerPed(); }
CEntity* CameraServices::VehicleDriver(CEntity*) { return nullptr; }
int32_t CameraServices::VehiclePoolSize() { return 0; }
CEntity* CameraServices::VehiclePoolSlot(int32_t) { return nullptr; }
bool CameraServices::VehicleFlagBit0(CEntity*) { return false; }
bool CameraServices::EntityOnScreen(CEntity* entity)
{
    // Tests the bounding sphere, not the shape, so an entity whose sphere just reaches into the
    // view counts as on screen. Null is never on screen.
    return entity && gCamera.IsSphereVisible(entity->GetBoundCentre(), entity->GetBoundRadius());
}
uint32_t CameraServices::AttributeZoneFlagsAt(const CVector&) { return 0; }
float CameraServices::WaterHeightForCamera(float, float) { return 0.0f; }
void CameraServices::SetSoundVolumes(int32_t, int32_t) {}

namespace {
CameraServices gDefaultCameraServices;
// Starts at the default object and is never set to null by CameraServices_Set, which is why
// CameraServices_Get can dereference it unchecked.
CameraServices* gCameraServices = &gDefaultCameraServices;
// The methods are listed by name, so one added to the class is not in this list until its name is
// added as well.
GAME_HOOK_OBJECT("CameraServices", CameraServices, gCameraServices, &gDefaultCameraServices, LocalPlayerPed,
                 LocalPlayerVehicle, PedEntryVehicle, PedState, PedMayEnter, PedStanceFlag, PedRunsSimpleTask3,
                 PedIsAttached, PedHoldsWeapon, FirstNearbyPed, NearbyPedCount, NearbyPed, PedHeading, SetPedHeading,
                 PedCounterByte, PedSimpleTask2, PedWeaponType, PedWeaponFlagBit1, PedTargetPed, PedHeadPosition,
                 PedHeadMatrix, TurnPedHeadTo, PedPlaysLeanAnim, PullPedRootTowards, PedAttachedHeadView,
                 CollapsePedHead, PedLookLimit,
                 LocalPlayerSpectating, TouchLookDelta, VehicleType, VehicleKind, ModelIndex, MoveSpeed, TurnSpeed,
                 CollisionBox, VehicleTrailer, VehicleWheelsOnGround, VehicleHeightAboveRoad, VehicleDriverObjective, VehicleThrottle,
                 BoatSideViewHeight, VehicleDriverBonePosition, PedLinkedToVehicleOrObject, WorldCurrentAreaFlags,
                 LineOfSightClear, LineOfSightHit, WorldLineTest, WorldSphereTest, WorldCeilingTest,
                 SphereTouchesWorld, GroundZ, CeilingZ, ObjectsAndDummiesInRange, PedBonePosition, PedIsPlayer,
                 VehicleDriver, VehiclePoolSize, VehiclePoolSlot, VehicleFlagBit0, EntityOnScreen, VehicleBoxHeight,
                 AttributeZoneFlagsAt, WaterHeightForCamera, PlayFrontEndSound, SetSoundVolumes);
}  // namespace

// Only the pointer is stored and nothing is deleted, so the caller keeps ownership and the object
// must live until another is set.
void CameraServices_Set(CameraServices* services) { gCameraServices = services ? services : &gDefaultCameraServices; }
// Fetch this anew for each use, as the CCamera methods do: a reference kept across a
// CameraServices_Set still means the earlier object.
CameraServices& CameraServices_Get() { return *gCameraServices; }

// Entity must not be null. Success is not taken from RegisterReference but read back: the entity's
// list is searched for a record that holds this slot.
bool CameraFollowThroughReference(CEntity* entity, CEntity** slot)
{
    if (entity->IsBuilding())
        return true;
    // One line while the pool stays used up, not one a frame.
    static bool loggedFull = false;
    entity->RegisterReference(slot);
    for (const CReference* ref = entity->m_references; ref; ref = ref->next)
        if (ref->slot == slot) {
            // A success arms the message again. Two failures, a success and another failure log
            // two lines, for the first and the last failure.
            loggedFull = false;
            return true;
        }
    if (!loggedFull)
        DebugLog("[Debug]: camera cannot follow an entity: no free entity reference\n");
    loggedFull = true;
    return false;
}
