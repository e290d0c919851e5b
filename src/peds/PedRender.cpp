// Drawing a ped: the pose finished before the world is drawn, the draw itself, the held
// weapon and the objects that follow its bones.
//   1. Pre-render
//   2. Render
//   3. The weapon in the hand
//   4. Hands on the handlebars
//   5. Attached objects

#include <cmath>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/HAnim.h"
#include "src/animation/Bones.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/camera/Camera.h"
#include "src/core/GameSettings.h"
#include "src/core/HookRegistry.h"
#include "src/core/Matrix.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ClumpModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/tasks/TaskSimpleSwim.h"
#include "src/renderer/Particle.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/Shadows.h"
#include "src/renderer/Weather.h"
#include "src/rw/RwHelper.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

// Takes a ped from finished pose to drawn figure, with its weapon and carried objects. Nearly all
// of it works on the bone matrices from GetBoneMatrix: PreRender builds them and then scales some
// in place, Render may collapse the head in them, and the weapon and attached objects are placed
// from them. Those in-place changes last until the bones are next built, so anything that rebuilds
// must run before anything that scales. The weapon and attached objects likewise need bones
// already built for the current pose.
const rw::Matrix* (*CPed::ms_vehicleMatrix)(const CVehicle*) = nullptr;
rw::Clump* (*CPed::ms_vehicleDriverClump)(const CVehicle*, const CPed*) = nullptr;
GAME_HOOK("CPed::ms_vehicleMatrix", CPed::ms_vehicleMatrix);
GAME_HOOK("CPed::ms_vehicleDriverClump", CPed::ms_vehicleDriverClump);
// While set, Render leaves out the first-person collapse of the head. It does not bring back a
// head already collapsed, because that scale stays in the bone matrix until the bones are rebuilt.
bool CPed::ms_secondaryScenePass = false;

namespace {

constexpr int32_t kPedRenderFirstPersonMode = 16;
enum : int32_t {
    kPedRenderSoundWind = 202,
    kPedRenderParticleBlood = 8,
    kPedRenderParticleRainSplash = 38,
    kPedRenderAnimIdleTired = 9,
};

// Compares plain addresses, so neither pointer has to be converted to the other's class first.
bool PedRenderIsLocalPlayer(const CPed* ped)
{
    return static_cast<const void*>(ped) == static_cast<const void*>(GetLocalPlayerPed());
}

bool PedRenderFirstPerson(const CPed* ped)
{
    return PedRenderIsLocalPlayer(ped) && gCamera.ActiveMode() == kPedRenderFirstPersonMode;
}

// Scales a ped node's bone matrix before its own transformation.
void PedRenderScaleNode(CPed* ped, int32_t node, rw::V3d scale)
{
    // A scale of zero draws everything bound to the bone together at the bone's own position. The
    // matrices of other bones are not touched.
    if (rw::Matrix* m = ped->GetBoneMatrix(ConvertPedNode2BoneTag(node)))
        m->scale(scale, rw::COMBINEPRECONCAT);
}

float PedRenderRandom(float low, float high)
{
    // Uses 16 random bits and divides by 65535, so both ends can be reached: for -0.15 to 0.15, a
    // draw of 0 gives -0.15 and 65535 gives 0.15.
    return low + (high - low) * static_cast<float>(GetRandomNumber() & 0xFFFF) / 65535.0f;
}

// Each axis is rolled separately around 1; a spread of 0.2 gives factors from 0.8 to 1.2.
rw::V3d PedRenderRandomScale(float spread)
{
    return {PedRenderRandom(1.0f - spread, 1.0f + spread), PedRenderRandom(1.0f - spread, 1.0f + spread),
            PedRenderRandom(1.0f - spread, 1.0f + spread)};
}

// The wind of a ride on a bike or in an open car: its sound, and neck, shoulders and arms
// shaking the faster the ped goes forwards.
void PedRenderFlutter(CPed* ped)
{
    CVehicle* vehicle = ped->m_vehicle;
    if (ped->m_state != PED_STATE_DRIVING || !vehicle)
        return;
    if (vehicle->m_vehicleType != VEHICLE_TYPE_BIKE && !(vehicle->m_vehicleType == VEHICLE_TYPE_CAR && vehicle->IsOpenTopCar()))
        return;
    // The matrix field named up holds the ped's forward axis; the upright axis is the field named
    // at, as the blood code below uses it.
    const CVector& forward = ped->m_matrix.up;
    // Speed along the ped's facing. It is negative when moving backwards, which only swaps the
    // ends of the random ranges below, so the shaking then grows with the backward speed too.
    const float a = vehicle->m_moveSpeed.x * forward.x + vehicle->m_moveSpeed.y * forward.y +
                    vehicle->m_moveSpeed.z * forward.z;
    // The last argument rises from 0 at a speed of 0.4 to 1 at 1.0; a speed of 0.7 gives 0.5.
    if (a > 0.4f)
        DMAudio::Instance().QueueEntitySound(ped->m_audioEntity, kPedRenderSoundWind, (a - 0.4f) / 0.6f);
    PedRenderScaleNode(ped, 17, PedRenderRandomScale(0.2f * a));
    // One roll is shared by these three nodes so they swell together instead of against each
    // other; the two arm nodes below share a roll for the same reason.
    const rw::V3d body = PedRenderRandomScale(0.1f * a);
    for (int32_t node : {15, 16, 1})
        PedRenderScaleNode(ped, node, body);
    const rw::V3d arms = PedRenderRandomScale(0.2f * a);
    for (int32_t node : {3, 4})
        PedRenderScaleNode(ped, node, arms);
}

// Blood from where a limb or the head was shot off, while the ped falls.
void PedRenderBleedingStump(CPed* ped)
{
    // 255 stands for no removed limb. The frame counter test passes four frames in every eight, so
    // the blood comes in bursts.
    const int32_t node = ped->m_removedComponent;
    if (!ped->m_pedFlags.componentRemoved || !ped->m_pedFlags.fallAnimRunning || node == 255 ||
        !(CTimer::GetFrameCounter() & 4))
        return;
    const rw::Matrix* bone = ped->GetBoneMatrix(ConvertPedNode2BoneTag(node));
    if (!bone)
        return;
    const CVector at(bone->pos.x, bone->pos.y, bone->pos.z);
    const CVector& up = ped->m_matrix.at;
    // The spray follows the ped's own axes and so tilts with the body: node 2 upwards, nodes 3 and
    // 4 up and against the right axis, nodes 7 and 8 up and forwards. A node outside these keeps
    // zero velocity.
    CVector velocity(0.0f, 0.0f, 0.0f);
    if (node == 2)
        velocity = up * 0.1f;
    else if (node == 3 || node == 4)
        velocity = up * 0.04f - ped->m_matrix.right * 0.04f;
    else if (node == 7 || node == 8)
        velocity = up * 0.04f + ped->m_matrix.up * 0.05f;
    for (int32_t i = 0; i < 4; ++i)
        CParticle::AddParticle(kPedRenderParticleBlood, at, velocity);
}

// Rain splashing off the head and shoulders of peds near the camera under an open sky,
// while the local player stands still.
void PedRenderRainDrops(CPed* ped)
{
    if (CWeather::Rain <= 0.3f || gCamera.headroomAhead <= 15.0f)
        return;
    // Squared distances are compared, which spares a square root for each ped.
    if ((ped->GetPosition() - gCamera.GetPosition()).MagnitudeSqr() >= 25.0f * 25.0f)
        return;
    // The two horizontal speeds are tested separately, and it is the local player's motion that
    // counts, whichever ped is passed in. Without a local player the test is skipped.
    const CPed* local = GetLocalPlayerPed();
    if (local && (std::fabs(local->m_moveSpeed.x) >= 0.05f || std::fabs(local->m_moveSpeed.y) >= 0.05f))
        return;
    switch (ped->m_state) {
    case PED_STATE_ATTACK:
    case PED_STATE_FIGHT:
    case PED_STATE_FALL:
    case PED_STATE_DIE:
    case PED_STATE_DEAD: return;
    default: break;
    }
    // The head must be more than 0.3 above the ped's position, which rules out peds that are lying
    // or bent low.
    const rw::Matrix* head = ped->GetBoneMatrix(ConvertPedNode2BoneTag(2));
    if (!head || head->pos.z - ped->GetPosition().z <= 0.3f)
        return;
    // The object type is checked before the cast, since only a clump can be asked for its
    // animations.
    rw::Clump* clump = ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP
                           ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                           : nullptr;
    if (clump && RpAnimBlendClumpGetAssociation(clump, kPedRenderAnimIdleTired))
        return;
    const CColModel* model = ped->GetColModel();
    if (!model || !model->spheres)
        return;
    for (int32_t i = 0; i < model->numSpheres; ++i) {
        const CColSphere& sphere = model->spheres[i];
        if (sphere.piece != 2 && sphere.piece != 3 && sphere.piece != 6)
            continue;
        // The sphere's centre is taken to the world by the ped's matrix, not by a bone. The splash
        // is then scattered sideways and raised towards the top: a radius of 0.2 lifts it by 0.14.
        CVector at = MultiplyMatrixVector(ped->m_matrix, sphere.center);
        at.x += PedRenderRandom(-0.15f, 0.15f);
        at.y += PedRenderRandom(-0.15f, 0.15f);
        at.z += 0.7f * sphere.radius;
        CParticle::AddParticle(kPedRenderParticleRainSplash, at, CVector(0.0f, 0.0f, 0.0f), 0.0f, 0, 0,
                               static_cast<int32_t>(GetRandomNumber() & 1));
    }
}

}  // namespace

// ---- 1. Pre-render -------------------------------------------------------------------------

// The pose is finished here. A swimmer bends before the bones are built. The hands go on
// the handlebars before the wind shakes the body and the head is scaled away: placing them
// rebuilds the bone matrices.
void CPed::PreRender()
{
    if (m_state != PED_STATE_DRIVING && m_taskSlots)
        if (const CTaskSimpleSwim* swim = PedTaskSlots_GetSimpleTaskKind2(m_taskSlots))
            swim->ApplyBodyOrientation(this);
    UpdateSkinnedBones();
    if (m_state == PED_STATE_DRIVING && PedRenderFirstPerson(this)) {
        PlaceHandsOnWheel();
        // Reaching changes the pose behind the matrices, so they are built again, but only when
        // the aim reports a change.
        if (m_boneAim.m_bonesChanged)
            UpdateSkinnedBones();
    }
    PedRenderFlutter(this);
    // Scaling leaves the matrix's position alone, so the blood and rain steps below can still read
    // where the head is.
    if (m_pedFlags.componentRemoved && m_removedComponent == 2)
        PedRenderScaleNode(this, 2, {0.0f, 0.0f, 0.0f});
    PedRenderBleedingStump(this);
    PedRenderRainDrops(this);
    // The sun's shadow on the ground; higher settings draw the shadow map instead.
    if (GameSettings::shadowQuality == 1)
        CShadows::StoreSunShadowForPed(this);
}

// ---- 2. Render -----------------------------------------------------------------------------

void CPed::Render()
{
    // Seated peds are not drawn far off, but a bike's riders are part of its look.
    if (m_inVehicle && m_vehicle && m_state != PED_STATE_DRAG_FROM_CAR && m_state != PED_STATE_EXIT_CAR &&
        m_vehicle->m_vehicleType != VEHICLE_TYPE_BIKE) {
        // The limit grows with the camera's multiplier: 1.5 gives 60. Peds being dragged out or
        // climbing out are drawn at any distance.
        const float limit = 40.0f * gCamera.lodMultiplier;
        if ((GetPosition() - gCamera.GetPosition()).MagnitudeSqr() > limit * limit)
            return;
    }
    // Collapsing a head that is already collapsed changes nothing, so drawing twice on one pose
    // does no harm.
    if (PedRenderFirstPerson(this) && !ms_secondaryScenePass)
        PedRenderScaleNode(this, 2, {0.0f, 0.0f, 0.0f});
    CEntity::Render();
}

// A ped is lit as a vehicle is, and restored the same way after its draw.
bool CPed::SetupLighting() { return Lights_SetupForEntity(this); }

void CPed::RemoveLighting(bool changed) { Lights_RemoveForVehicle(this, changed); }

// ---- 3. The weapon in the hand -------------------------------------------------------------

namespace {

// Copies a matrix into an atomic's frame and draws the atomic.
void PedRenderAtomicAt(rw::Atomic* atomic, const rw::Matrix& placed)
{
    rw::Frame* frame = atomic->getFrame();
    if (!frame)
        return;
    // The matrix given is in world space but is stored as the frame's local one, so the two agree
    // only for a frame without a parent. updateObjects then marks the frame as changed; without it
    // the atomic could be drawn at its old place.
    frame->matrix = placed;
    frame->updateObjects();
    if (atomic->renderCB)
        atomic->render();
}

}  // namespace

void CPed::RenderWeapon()
{
    if (!m_weaponObject || m_weaponObject->type != rw::OBJTYPE_ATOMIC)
        return;
    const rw::Matrix* hand = GetBoneMatrix(ConvertPedNode2BoneTag(6));
    if (!hand)
        return;
    PedRenderAtomicAt(reinterpret_cast<rw::Atomic*>(m_weaponObject), *hand);
    // This check also guards the cast below, since only a player has the extra atomic and the spin
    // fields.
    if (!IsPlayer())
        return;
    auto* player = static_cast<CPlayerPed*>(this);
    if (!player->m_weaponExtraAtomic)
        return;
    // The minigun's barrel turns by its spin, on a mount off the hand.
    constexpr float kTwoPi = 6.28318530718f;
    // The angle advances on each call, not each frame, so a second call in one frame turns the
    // barrel twice.
    player->m_minigunAngle += player->m_minigunSpin * CTimer::GetTimeStep();
    // One subtraction is enough while a step adds less than a full turn: 6.5 becomes about 0.217.
    if (player->m_minigunAngle > kTwoPi)
        player->m_minigunAngle -= kTwoPi;
    // The spin goes in first and the fixed tilt after it. The offset is added last, so neither
    // rotation swings it around.
    CMatrix mount;
    mount.SetRotateZ(player->m_minigunAngle);
    mount.Rotate(0.078138396f, -0.51890385f, -0.018570304f);
    mount.position = mount.position + CVector(0.829f, -0.001f, 0.226f);
    CMatrix bone;
    bone.SetIdentity();
    bone.right = CVector(hand->right.x, hand->right.y, hand->right.z);
    bone.up = CVector(hand->up.x, hand->up.y, hand->up.z);
    bone.at = CVector(hand->at.x, hand->at.y, hand->at.z);
    bone.position = CVector(hand->pos.x, hand->pos.y, hand->pos.z);
    // The mount is expressed in the hand's space; multiplying by the hand's matrix takes it to the
    // world.
    const CMatrix barrel = MultiplyMatrices(bone, mount);
    // Starting from a copy keeps the hand's matrix flags; the four vectors are then all replaced.
    rw::Matrix placed = *hand;
    placed.right = {barrel.right.x, barrel.right.y, barrel.right.z};
    placed.up = {barrel.up.x, barrel.up.y, barrel.up.z};
    placed.at = {barrel.at.x, barrel.at.y, barrel.at.z};
    placed.pos = {barrel.position.x, barrel.position.y, barrel.position.z};
    PedRenderAtomicAt(player->m_weaponExtraAtomic, placed);
}

// ---- 4. Hands on the handlebars ------------------------------------------------------------

void CPed::PlaceHandsOnWheel()
{
    // Each early return here simply leaves the hands where the animation put them.
    if (!m_vehicle || !ms_vehicleDriverClump)
        return;
    rw::Clump* vehicle = ms_vehicleDriverClump(m_vehicle, this);
    if (!vehicle)
        return;
    rw::Frame* right = CClumpModelInfo::FindFrameByName(vehicle, "RHandPos");
    rw::Frame* left = CClumpModelInfo::FindFrameByName(vehicle, "LHandPos");
    if (!right || !left)
        return;
    const rw::Matrix* leftWorld = left->getLTM();
    // Bone 34 goes with the left frame and 24 with the right. Position and rotation both come from
    // the frame's world matrix.
    m_boneAim.ReachWithHand(CVector(leftWorld->pos.x, leftWorld->pos.y, leftWorld->pos.z), 34);
    m_boneAim.SetHandRotation(*leftWorld, 34);
    rw::Clump* clump = m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP
                           ? reinterpret_cast<rw::Clump*>(m_rwObject) : nullptr;
    // These ids are the look-back poses that PedRideAnims.cpp names kRideLookBack and
    // kRideBoatBack. While either is on the ped, only the left hand is placed and the right stays
    // with the animation.
    if (clump && (RpAnimBlendClumpGetAssociation(clump, 118) || RpAnimBlendClumpGetAssociation(clump, 122)))
        return;
    const rw::Matrix* rightWorld = right->getLTM();
    m_boneAim.ReachWithHand(CVector(rightWorld->pos.x, rightWorld->pos.y, rightWorld->pos.z), 24);
    m_boneAim.SetHandRotation(*rightWorld, 24);
}

// ---- 5. Attached objects -------------------------------------------------------------------

void CPed::UpdateAttachedObjects()
{
    const bool firstPerson = PedRenderFirstPerson(this);
    for (CPedAttachedObject& slot : m_attachedObjects) {
        CEntity* object = slot.object;
        // The attachment is required because the finished matrix is written straight through it
        // below.
        if (!object || !object->m_rwObject || !object->GetMatrix().m_attachment)
            continue;
        // Set on every pass, so a value written elsewhere lasts only until the next one. Objects
        // on nodes 2 and 5 are hidden from the first-person player.
        object->m_flags.isVisible = !(firstPerson && (slot.boneId == 5 || slot.boneId == 2));
        const rw::Matrix* bone = nullptr;
        // Nodes run from 1 to 18; a slot outside that range gets no bone and its object is sent to
        // the origin.
        if (slot.boneId >= 1 && slot.boneId <= 18 && m_rwObject)
            bone = GetBoneMatrix(ConvertPedNode2BoneTag(slot.boneId));
        if (!m_rwObject || !bone) {
            object->Teleport(CVector(0.0f, 0.0f, 0.0f));
            continue;
        }
        // The object leaves the world before its matrix changes and is added back at the end, so
        // that it is filed under its new place.
        CWorld::Remove(object);
        rw::Matrix placed = *bone;
        // The offset is in the bone's space: for an unturned bone at (10, 0, 5), an offset of (0,
        // 0, 0.1) gives (10, 0, 5.1).
        placed.pos = rw::transformPoint({slot.offset.x, slot.offset.y, slot.offset.z}, *bone);
        // Angles are in degrees. Each turn is about the object's own axis as the earlier turns
        // left it, so the order x, y, z matters, and the position set above is not moved.
        if (slot.rotation.x != 0.0f)
            placed.rotate({1.0f, 0.0f, 0.0f}, slot.rotation.x, rw::COMBINEPRECONCAT);
        if (slot.rotation.y != 0.0f)
            placed.rotate({0.0f, 1.0f, 0.0f}, slot.rotation.y, rw::COMBINEPRECONCAT);
        if (slot.rotation.z != 0.0f)
            placed.rotate({0.0f, 0.0f, 1.0f}, slot.rotation.z, rw::COMBINEPRECONCAT);
        // Scaling comes after the turns so it stretches the object along its own axes; done before
        // them it would skew the shape.
        placed.right = rw::scale(placed.right, slot.scale.x);
        placed.up = rw::scale(placed.up, slot.scale.y);
        placed.at = rw::scale(placed.at, slot.scale.z);
        // A scaled matrix may no longer be orthonormal. Clearing the type bits stops the engine
        // from taking shortcuts that hold only for an orthonormal one.
        placed.flags &= ~uint32_t(rw::Matrix::TYPEMASK);
        rw::Matrix* engine = object->GetMatrix().m_attachment;
        *engine = placed;
        // The attached matrix was written directly, so the entity's own matrix must be brought in
        // line before the frame is updated.
        object->GetMatrix().Update();
        object->UpdateRwFrame();
        object->m_flags.usesCollision = false;
        CWorld::Add(object);
    }
}
