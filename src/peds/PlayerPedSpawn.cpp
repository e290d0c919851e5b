// The local player's ped as the net game places it: the spawn, the registration preview's
// skin and the hold out of the world while the game is not joined; and the camera's view
// of that ped. mainThread only.

#include "src/peds/PlayerPedSpawn.h"

#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssocGroup.h"
#include "src/animation/AnimGroupTable.h"
#include "src/animation/AnimManager.h"
#include "src/animation/Bones.h"
#include "src/animation/RpAnimBlend.h"
#include "netgame/NetGame.h"
#include "src/audio/DMAudio.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/core/DebugLog.h"
#include "src/core/Pad.h"
#include "src/core/Pools.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/tasks/TaskSimpleSwim.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Streaming.h"

namespace {

// The local ped of the local player's record, made when there is none yet.
CPlayerPed* PlayerSpawnLocalPed()
{
    // A ped already in the focus player's record comes back untouched; the scripted origin is set
    // only on a ped created here. That lets the spawn and the skin preview both call this without
    // caring which of them runs first.
    const int32_t index = CPlayerInfo::FocusPlayer;
    if (CPlayerPed* ped = CPlayerInfo::Players[index].ped)
        return ped;
    CPlayerPed* ped = CPlayerPed::CreateForPlayer(index);
    // Creation can fail. The null is passed on, and both callers turn it into a false result.
    if (ped)
        ped->m_origin = PED_ORIGIN_SCRIPTED;
    return ped;
}

// A ped counts as being in the world while its entry list holds something.
// PlayerPed_HoldOutOfWorld asks this so that a ped already taken out is not removed a second time.
bool PlayerSpawnIsInWorld(const CPed* ped) { return !ped->m_entryInfoList.IsEmpty(); }

// What the camera reads of the local player's ped.
class PlayerPedCameraServices : public CameraServices
{
public:
    CEntity* LocalPlayerPed() override { return GetLocalPlayerPed(); }
    // The pad's drag on the look area this frame.
    bool TouchLookDelta(float& dx, float& dy) override
    {
        // The drag is read from the shared mouse record. The answer is true even when both values
        // are zero, so true means that the values are valid, not that there was movement.
        dx = CPad::NewMouse.x;
        dy = CPad::NewMouse.y;
        return true;
    }
    // Zero is also the answer for a null entity or one that is no ped, so a caller cannot tell
    // that case from a ped whose state is 0.
    int32_t PedState(CEntity* ped) override { return AsPed(ped) ? AsPed(ped)->m_state : 0; }
    bool PedStanceFlag(CEntity* ped) override { return AsPed(ped) && AsPed(ped)->m_pedFlags.ducking; }
    float PedHeading(CEntity* ped) override
    {
        // An entity that is no ped gets the base class's answer rather than a made-up heading.
        return AsPed(ped) ? AsPed(ped)->m_heading : CameraServices::PedHeading(ped);
    }
    void SetPedHeading(CEntity* ped, float heading) override
    {
        // Heading and target heading are written together. With only the first one set, the ped
        // would be left with an older direction as its target.
        if (CPed* p = AsPed(ped))
            p->m_heading = p->m_targetHeading = heading;
    }
    int32_t NearbyPedCount(CEntity* ped) override { return AsPed(ped) ? AsPed(ped)->m_nearbyPedCount : 0; }
    CEntity* NearbyPed(CEntity* ped, int32_t index) override
    {
        CPed* p = AsPed(ped);
        // The index is checked against the size of the array, not against the current number of
        // neighbours. A caller that wants only the current ones has to stop at NearbyPedCount.
        return p && index >= 0 && index < kMaxNearbyPeds ? p->m_nearbyPeds[index] : nullptr;
    }
    bool FirstNearbyPed(CEntity* ped, CVector& position, int32_t& state, bool& present) override
    {
        CPed* p = AsPed(ped);
        // The count is tested before slot 0 is read, so a pointer left in the slot with a count of
        // zero is not used. The present flag is written on each path where position and state are
        // written only on success.
        CPed* first = p && p->m_nearbyPedCount > 0 ? p->m_nearbyPeds[0] : nullptr;
        present = first != nullptr;
        if (!first)
            return false;
        position = first->GetPosition();
        state = first->m_state;
        return true;
    }
    int32_t ModelIndex(CEntity* entity) override { return entity ? entity->m_modelIndex : -1; }
    CVector MoveSpeed(CEntity* entity) override
    {
        return AsPhysical(entity) ? AsPhysical(entity)->m_moveSpeed : CVector(0.0f, 0.0f, 0.0f);
    }
    CVector TurnSpeed(CEntity* entity) override
    {
        return AsPhysical(entity) ? AsPhysical(entity)->m_turnSpeed : CVector(0.0f, 0.0f, 0.0f);
    }
    CEntity* LocalPlayerVehicle() override { return GetLocalPlayerVehicle(); }
    int32_t VehicleType(CEntity* vehicle) override
    {
        // No vehicle is -1 here but 0 in VehicleKind, so the two answers need different tests.
        return AsVehicle(vehicle) ? static_cast<int32_t>(AsVehicle(vehicle)->m_vehicleType) : -1;
    }
    int32_t VehicleKind(CEntity* vehicle) override { return AsVehicle(vehicle) ? AsVehicle(vehicle)->GetVehicleKind() : 0; }
    bool CollisionBox(CEntity* entity, CVector& min, CVector& max) override
    {
        // The box is copied as the collision model holds it, without the entity's matrix, so it
        // does not turn with the entity. Both corners keep their old values when the answer is
        // false.
        const CColModel* model = entity ? entity->GetColModel() : nullptr;
        if (!model)
            return false;
        min = model->boundingBox.min;
        max = model->boundingBox.max;
        return true;
    }
    CEntity* VehicleTrailer(CEntity* vehicle) override
    {
        CVehicle* v = AsVehicle(vehicle);
        // The link has to hold from both ends: the vehicle names the trailer and the trailer names
        // this vehicle as its tractor. A link left on one side only gives null.
        return v && v->m_trailer && v->m_trailer->m_tractor == v ? v->m_trailer : nullptr;
    }
    float VehicleBoxHeight(CEntity* vehicle) override
    {
        CVector min, max;
        // The height comes from the unrotated box, so a tilted vehicle gives the same number as a
        // level one. A box from -0.8 to 0.9 in z gives 1.7.
        return AsVehicle(vehicle) && CollisionBox(vehicle, min, max) ? max.z - min.z : 0.0f;
    }
    int32_t VehicleWheelsOnGround(CEntity* vehicle) override
    {
        CVehicle* v = AsVehicle(vehicle);
        // The wheel count belongs to CAutomobile, so the vehicle type must be checked before the
        // cast. Other vehicle types answer 0 even when they stand on their wheels.
        return v && v->m_vehicleType == VEHICLE_TYPE_CAR ? static_cast<CAutomobile*>(v)->m_wheelsOnGround : 0;
    }
    float VehicleHeightAboveRoad(CEntity* vehicle) override
    {
        return AsVehicle(vehicle) ? AsVehicle(vehicle)->GetHeightAboveRoad() : 0.0f;
    }
    int32_t VehicleDriverObjective(CEntity* vehicle) override
    {
        CVehicle* v = AsVehicle(vehicle);
        return v && v->m_driver ? v->m_driver->m_objective : -1;
    }
    float VehicleThrottle(CEntity* vehicle) override { return AsVehicle(vehicle) ? AsVehicle(vehicle)->m_gasPedal : 0.0f; }
    bool BoatSideViewHeight(CEntity* vehicle, float& height) override
    {
        CVehicle* v = AsVehicle(vehicle);
        CBaseModelInfo* info = v ? CModelInfo::GetModelInfo(v->m_modelIndex) : nullptr;
        if (!info || info->m_type != MITYPE_VEHICLE)
            return false;
        const int32_t id = static_cast<CVehicleModelInfo*>(info)->m_handlingId;
        // The negative test comes first because the cast to unsigned would turn -1 into a huge
        // number. The id must also lie inside the car table, and the boat table must have entries,
        // before a boat record is asked for.
        if (id < 0 || static_cast<uint32_t>(id) >= gHandlingMgr.m_carCount || gHandlingMgr.m_boatCount == 0)
            return false;
        const tBoatHandlingData* boat = gHandlingMgr.GetBoatPointer(id);
        if (!boat)
            return false;
        height = boat->m_values[7];  // the line's column 15
        // The height has already been written by now, so a caller must go by the result and not by
        // whether the value changed.
        return std::isfinite(height);
    }
    bool VehicleDriverBonePosition(CEntity* vehicle, int32_t node, CVector& out) override
    {
        CVehicle* v = AsVehicle(vehicle);
        CPed* driver = v ? v->m_driver : nullptr;
        if (!driver)
            return false;
        // The order matters: the driver is put at his seat, his matrix and frame follow, and the
        // bones are rebuilt from them last. Reading the bone before these steps could give a place
        // from before the vehicle moved.
        driver->UpdateSeatPosition();
        driver->m_matrix.UpdateRW();
        driver->UpdateRwFrame();
        if (driver->m_rwObject && driver->m_rwObject->type == rw::OBJTYPE_CLUMP)
            driver->UpdateSkinnedClumpBones();
        // A temporary aim record with nothing but its owner set is enough to ask for a bone
        // position. The driver's own aim record is not touched.
        CPedBoneAim aim;
        aim.owner = driver;
        return CPed::GetBonePosition(aim, out, node);
    }
    bool PedLinkedToVehicleOrObject(CEntity* ped) override
    {
        CPed* p = AsPed(ped);
        if (!p)
            return false;
        // A seat in a vehicle settles the answer first. Otherwise it depends on what the ped
        // stands on: a vehicle or an object counts as a link, while a building or no ground entity
        // does not.
        if (p->m_inVehicle && p->m_vehicle)
            return true;
        const CEntity* ground = p->m_groundEntity;
        return ground && (ground->IsVehicle() || ground->IsObject());
    }
    bool PedHeadPosition(CEntity* ped, CVector& out) override
    {
        CPed* p = AsPed(ped);
        if (!p)
            return false;
        CPedBoneAim aim;
        aim.owner = p;
        // Node 2 is also the node PedHeadMatrix converts to a bone tag, so the two answers speak
        // of the same bone.
        return CPed::GetBonePosition(aim, out, 2);
    }
    bool PedHeadMatrix(CEntity* ped, CMatrix& out) override
    {
        CPed* p = AsPed(ped);
        if (!p || !p->m_rwObject || p->m_rwObject->type != rw::OBJTYPE_CLUMP)
            return false;
        // The bones are brought up to date before the matrix is looked up, otherwise the copy
        // below could hold an earlier pose. The values are then copied out one by one, so the
        // caller keeps no pointer into the ped's skeleton.
        p->UpdateSkinnedBones();
        const rw::Matrix* head = p->GetBoneMatrix(ConvertPedNode2BoneTag(2));
        if (!head)
            return false;
        out.right = CVector(head->right.x, head->right.y, head->right.z);
        out.up = CVector(head->up.x, head->up.y, head->up.z);
        out.at = CVector(head->at.x, head->at.y, head->at.z);
        out.position = CVector(head->pos.x, head->pos.y, head->pos.z);
        return true;
    }
    void TurnPedHeadTo(CEntity* ped, const CMatrix& rotation) override
    {
        CPed* p = AsPed(ped);
        if (!p)
            return;
        // Starting from the identity gives the matrix a defined position. Only the three direction
        // rows are taken from the caller, so any position in the given rotation is ignored.
        rw::Matrix r;
        r.setIdentity();
        r.right = {rotation.right.x, rotation.right.y, rotation.right.z};
        r.up = {rotation.up.x, rotation.up.y, rotation.up.z};
        r.at = {rotation.at.x, rotation.at.y, rotation.at.z};
        CPed::TurnHeadTo(p->m_boneAim, r);
        // The bones are rebuilt at once so that a bone read later in the same frame already
        // includes the turn.
        p->UpdateSkinnedBones();
    }
    bool PedPlaysLeanAnim(CEntity* ped) override { return AsPed(ped) && AsPed(ped)->IsPlayingLeanAnim(); }
    void PullPedRootTowards(CEntity* ped, const CVector& goal, float amount) override
    {
        if (CPed* p = AsPed(ped))
            p->PullRootBoneTowards(goal, amount);
    }
    void CollapsePedHead(CEntity* ped) override
    {
        if (CPed* p = AsPed(ped))
            p->CollapseHeadBone();
    }
    bool PedLookLimit(CEntity* ped, int32_t& side, float& halfAngle) override
    {
        CPed* p = AsPed(ped);
        // Side and angle are written only when a limit is in force; on false the caller's values
        // stay as they were.
        if (!p || !p->m_lookLimit)
            return false;
        side = p->m_lookLimitSide;
        halfAngle = p->m_lookLimitAngle;
        return true;
    }
    bool PedBonePosition(CEntity* ped, int32_t node, CVector& out) override
    {
        CPed* p = AsPed(ped);
        if (!p)
            return false;
        CPedBoneAim aim;
        aim.owner = p;
        return CPed::GetBonePosition(aim, out, node);
    }
    bool PedIsPlayer(CEntity* ped) override { return AsPed(ped) && AsPed(ped)->IsPlayer(); }
    CEntity* VehicleDriver(CEntity* vehicle) override { return AsVehicle(vehicle) ? AsVehicle(vehicle)->m_driver : nullptr; }
    int32_t VehiclePoolSize() override { return CPools::GetVehiclePool() ? CPools::GetVehiclePool()->GetSize() : 0; }
    CEntity* VehiclePoolSlot(int32_t slot) override
    {
        CVehiclePool* pool = CPools::GetVehiclePool();
        // The upper bound is the same pool size that VehiclePoolSize reports, so a caller can walk
        // from 0 to one below that number. A missing pool gives size 0 and null slots.
        return pool && slot >= 0 && slot < pool->GetSize() ? pool->GetSlot(slot) : nullptr;
    }
    bool VehicleFlagBit0(CEntity* vehicle) override
    {
        return AsVehicle(vehicle) && (AsVehicle(vehicle)->m_vehicleFlags[0] & 1) != 0;
    }
    uint32_t AttributeZoneFlagsAt(const CVector& point) override
    {
        return static_cast<uint32_t>(CAttributeZones::FindAttributesForCoors(point.x, point.y, point.z));
    }
    bool PedHoldsWeapon(CEntity* ped) override { return AsPed(ped) && AsPed(ped)->GetWeapon().m_type != 0; }
    int32_t PedWeaponType(CEntity* ped) override { return AsPed(ped) ? AsPed(ped)->GetWeapon().m_type : 0; }
    bool PedWeaponFlagBit1(CEntity* ped) override
    {
        // The type starts as -1 for an entity that is no ped, and the validity test comes before
        // the table lookup. The mask 0x2 is the bit that PlayerWeaponFlag reads as bit 1.
        const int32_t type = AsPed(ped) ? AsPed(ped)->GetWeapon().m_type : -1;
        return CWeaponInfo::IsValidWeaponType(type) && (CWeaponInfo::GetWeaponInfo(type)->m_flags & 0x2u) != 0;
    }
    // The vehicle the ped heads for, else the one it is getting into.
    CEntity* PedEntryVehicle(CEntity* entity) override
    {
        CPed* ped = AsPed(entity);
        if (!ped)
            return nullptr;
        // The vehicle of the current objective wins, whatever the ped's state. The ped's own
        // vehicle is reported only in the three states below, so a ped that simply sits in a
        // vehicle with no objective vehicle gives null.
        if (ped->m_objectiveVehicle)
            return ped->m_objectiveVehicle;
        const bool entering = ped->m_state == 53 || ped->m_state == 56 || ped->m_state == 58;
        return entering ? ped->m_vehicle : nullptr;
    }
    bool PedMayEnter(CEntity* ped, CEntity* vehicle) override
    {
        // Both entities must be of the right kind before the vehicle is asked; the decision itself
        // rests on its locks.
        return AsPed(ped) && AsVehicle(vehicle) && AsVehicle(vehicle)->CanPedOpenLocks(AsPed(ped));
    }
    // The swim's state and animation.
    bool PedSimpleTask2(CEntity* ped, int32_t& variant, int32_t& animation) override
    {
        // A null task means the ped is not swimming, and then neither output is written.
        const CTaskSimpleSwim* swim = AsPed(ped) ? PedTaskSlots_GetSimpleTaskKind2(AsPed(ped)->m_taskSlots) : nullptr;
        if (!swim)
            return false;
        variant = swim->m_swimState;
        animation = swim->m_swimAnim;
        return true;
    }
    // A climbing ped is followed at its root bone.
    bool PedRunsSimpleTask3(CEntity* ped, CVector& bone0) override
    {
        if (!AsPed(ped) || !PedTaskSlots_GetSimpleTaskKind3(AsPed(ped)->m_taskSlots))
            return false;
        bone0 = AsPed(ped)->GetRootBonePosition();
        return true;
    }
    // The ped the lock-on chose.
    CEntity* PedTargetPed(CEntity* ped) override
    {
        CEntity* target = AsPed(ped) ? AsPed(ped)->m_attackTarget : nullptr;
        // The lock-on can also choose an object from the ped's target list, which is why the kind
        // is checked; such a target gives null here.
        return target && target->IsPed() ? target : nullptr;
    }
    bool LocalPlayerSpectating() override { return NetGame_LocalPlayerSpectating(); }
    // Buildings and objects; see-through surfaces and the ignored objects let through.
    bool LineOfSightHit(const CVector& from, const CVector& to, CVector& hit) override
    {
        CColPoint point;
        CEntity* entity = nullptr;
        if (!CWorld::ProcessLineOfSight(from, to, point, entity, true, false, false, true, false, true, true, false))
            return false;
        hit = point.point;
        return true;
    }
    bool WorldSphereTest(const CVector& centre, float radius, uint32_t kinds, CEntity* ignore, CVector& contact,
                         CVector& normal, CEntity*& entity) override
    {
        entity = CWorld::TestSphereAgainstWorld(centre, radius, ignore, kinds & kBuildings, kinds & kVehicles,
                                                kinds & kPeds, kinds & kObjects, false, false);
        if (!entity)
            return false;
        // Contact and normal come from a static record that the sphere test fills in. They must be
        // read before another sphere test is made.
        contact = CWorld::ms_lastSphereContact.point;
        normal = CWorld::ms_lastSphereContact.normal;
        return true;
    }
    void PlayFrontEndSound(int32_t sound, int32_t parameter) override
    {
        DMAudio::Instance().QueueFrontEndSound(sound, uint32_t(parameter));
    }
    void SetSoundVolumes(int32_t effects, int32_t music) override
    {
        // Negative volumes are raised to 0 before the cast, because -1 as an unsigned number would
        // be 4294967295, the loudest value possible.
        DMAudio::Instance().SetEffectsVolume(uint32_t(effects < 0 ? 0 : effects));
        DMAudio::Instance().SetMusicVolume(uint32_t(music < 0 ? 0 : music));
    }

private:
    // The casts in this class go through these three helpers, or follow a type test. A null
    // pointer or an entity of another kind becomes null, so each query can give its default
    // instead of reading the wrong type.
    static CPed* AsPed(CEntity* entity) { return entity && entity->IsPed() ? static_cast<CPed*>(entity) : nullptr; }
    static CVehicle* AsVehicle(CEntity* entity)
    {
        return entity && entity->IsVehicle() ? static_cast<CVehicle*>(entity) : nullptr;
    }
    static CPhysical* AsPhysical(CEntity* entity)
    {
        // Peds, vehicles and objects are the kinds accepted as having speeds. Anything else, such
        // as a building, gives null and so a zero speed.
        return entity && (entity->IsPed() || entity->IsVehicle() || entity->IsObject()) ? static_cast<CPhysical*>(entity)
                                                                                       : nullptr;
    }
};

// The camera is given the address of this one instance, so it has to live as long as the program
// does. It has no data members and reads the world afresh on each call.
PlayerPedCameraServices gPlayerPedCameraServices;

}  // namespace

// The player's animation group waits for the clump of its model when that was not loaded
// with the animations; it is streamed in and the waiting groups are built.
void PlayerPed_BuildAnimGroups()
{
    constexpr int32_t kPlayerAnimGroup = 39;
    const CAnimBlendAssocGroup* group = CAnimManager::GetAnimAssocGroup(kPlayerAnimGroup);
    // A group that already has its associations is finished, which makes repeated calls cheap. The
    // spawn and the preview both rely on that.
    if (!group || group->associations || kPlayerAnimGroup >= kNumAnimGroupDescs)
        return;
    const int32_t model = kAnimAssocGroupDescs[kPlayerAnimGroup].modelIndex;
    CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
    if (!info)
        return;
    // The request and the flush are needed only when the clump is absent. They come before the
    // groups are created, since the player's group is built from that clump.
    if (!info->GetRwObject()) {
        CStreaming::RequestModel(model, STREAMFLAGS_DEPENDENT);
        CStreaming::FlushRequests(false);
    }
    CAnimManager::CreateAnimAssocGroups();
}

bool PlayerPed_SpawnLocal(int32_t skin, float x, float y, float z, float headingRadians)
{
    // Infinity is refused as well as a value that is not a number. The test runs before anything
    // is changed, so a refused call leaves an existing ped where it was.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(headingRadians)) {
        DebugLog("[Error]: spawn position is not a number, SpawnLocal, PlayerPed\n");
        return false;
    }
    PlayerPed_BuildAnimGroups();
    CPlayerPed* ped = PlayerSpawnLocalPed();
    if (!ped)
        return false;
    const int32_t index = CPlayerInfo::FocusPlayer;
    // The ped leaves the world before his position changes and is added again afterwards, because
    // the world files entities by sector. Moving him while still filed would leave him listed
    // under his old place.
    RemovePlayerPedFromWorld(index);
    ped->ResetState();
    // He arrives on his feet: a fall or a landing the ped was in before (the start-up ped
    // falls where the ground under it is not loaded yet) ends here with its animations,
    // or he would land at the spawn point as from that fall, unable to act until up.
    ped->m_pedFlags.inAir = 0;
    ped->m_pedFlags.knockedOut = 0;
    // Heading, target heading and matrix get the same angle so that he does not start by turning.
    // An angle of 0 faces +y, and half of pi faces -x.
    ped->m_heading = ped->m_targetHeading = headingRadians;
    ped->m_matrix.SetRotateZOnly(headingRadians);
    ped->m_matrix.position = CVector(x, y, z);
    // Both speeds are cleared so that motion from before the spawn does not carry him away from
    // the point.
    ped->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    ped->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    ped->m_flags.usesCollision = 1;
    ped->m_stamina = ped->m_staminaMax;
    AddPlayerPedToWorld(index);
    // A skin the model table does not know is logged and the ped keeps the one it has.
    ped->SetSkin(skin);
    // This follows SetSkin so that the clump he has after the change is the one put at the spawn
    // point.
    ped->m_matrix.UpdateRW();
    ped->UpdateRwFrame();
    // The pose his animations give him now, not the model's bare one, on the first frame
    // drawn before the world has stepped them.
    if (ped->m_rwObject) {
        // The time step of 0 works out the pose without moving any animation forward; the bones
        // are then rebuilt from it.
        RpAnimBlendClumpUpdateAnimations(reinterpret_cast<rw::Clump*>(ped->m_rwObject), true, 0.0f);
        ped->UpdateSkinnedClumpBones();
    }
    // The view cuts to its place behind the spawned player rather than flying there from
    // wherever the camera was.
    gCamera.AlignBehindPlayer();
    gCamera.RestoreBehindPlayer();
    // A refused skin does not fail the spawn: the result of SetSkin is not looked at, and he
    // stands there with his earlier model.
    return true;
}

bool PlayerPed_ShowSkin(int32_t skin)
{
    // A skin the model table does not know makes no ped for the preview.
    const CBaseModelInfo* info = skin >= 0 && skin < kNumModelInfos ? CModelInfo::GetModelInfo(skin) : nullptr;
    // The type is checked before any ped is made, so an index that belongs to a vehicle, for
    // example, leaves nothing behind.
    if (!info || info->m_type != MITYPE_PED) {
        DebugLog("[Error]: skin %d is no ped model, ShowSkin, PlayerPed\n", skin);
        return false;
    }
    PlayerPed_BuildAnimGroups();
    // This has to be read before PlayerSpawnLocalPed, which may create the ped. A ped that was
    // already there stays in or out of the world as it was.
    const bool existed = GetLocalPlayerPed() != nullptr;
    CPlayerPed* ped = PlayerSpawnLocalPed();
    if (!ped)
        return false;
    // A ped made for the preview waits out of the world until the spawn.
    if (!existed)
        RemovePlayerPedFromWorld(CPlayerInfo::FocusPlayer);
    return ped->SetSkin(skin);
}

void PlayerPed_HoldOutOfWorld()
{
    CPlayerPed* ped = GetLocalPlayerPed();
    // A seated ped is left alone, whether the flag or the driving state says so. The world test at
    // the end lets this be called again and again while the game is not joined.
    if (!ped || ped->m_inVehicle || ped->m_state == PED_STATE_DRIVING || !PlayerSpawnIsInWorld(ped))
        return;
    RemovePlayerPedFromWorld(CPlayerInfo::FocusPlayer);
}

void PlayerPed_InstallCameraServices(bool install)
{
    CameraServices_Set(install ? &gPlayerPedCameraServices : nullptr);
}
