// The ped's bones: lookups and the overrides written after the frame's animations.
//   1. Bone matrices and node rotations
//   2. Angle stepping
//   3. Torso and arm aiming
//   4. Head and hand orientation, reaching, tilting
//   5. The chain solver

#include <algorithm>
#include <cmath>

#include "platform/rw/Clump.h"
#include "platform/rw/HAnim.h"
#include "src/animation/Bones.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/peds/Ped.h"
#include "src/rw/RwHelper.h"

namespace {

constexpr float kBonesPi = 3.14159265f;
constexpr float kBonesDeg = kBonesPi / 180.0f;

float BonesWrap(float angle)
{
    while (angle >= kBonesPi)
        angle -= 2.0f * kBonesPi;
    while (angle < -kBonesPi)
        angle += 2.0f * kBonesPi;
    return angle;
}

// The heading convention of the ped: 0 looks along +y, positive turns towards -x.
float BonesHeadingOf(float x, float y) { return std::atan2(-x, y); }

CVector BonesV(const rw::V3d& v) { return CVector(v.x, v.y, v.z); }

rw::Quat* BonesNodeRotation(CPed* ped, int32_t node)
{
    if (node < 1 || node > 18 || !ped->m_boneFrames[node] || !ped->m_rwObject ||
        ped->m_rwObject->type != rw::OBJTYPE_CLUMP)
        return nullptr;
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(reinterpret_cast<rw::Clump*>(ped->m_rwObject));
    if (!data || !data->skinned)
        return nullptr;
    return &static_cast<rw::HAnimKeyFrame*>(ped->m_boneFrames[node]->target)->q;
}

void BonesRotate(CPed* ped, int32_t node, rw::V3d axis, float degrees, rw::CombineOp op)
{
    if (rw::Quat* q = BonesNodeRotation(ped, node))
        rw::quatRotate(q, axis, degrees, op);
}

constexpr rw::V3d kAxisX = {1.0f, 0.0f, 0.0f}, kAxisY = {0.0f, 1.0f, 0.0f}, kAxisZ = {0.0f, 0.0f, 1.0f};

// A rotation matrix's quaternion (rows are the rotated axes).
rw::Quat BonesQuatFromRows(const rw::V3d& r, const rw::V3d& u, const rw::V3d& a)
{
    rw::Quat q;
    const float trace = r.x + u.y + a.z;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(u.z - a.y) / s, (a.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
    } else if (r.x > u.y && r.x > a.z) {
        const float s = std::sqrt(1.0f + r.x - u.y - a.z) * 2.0f;
        q = {0.25f * s, (u.x + r.y) / s, (a.x + r.z) / s, (u.z - a.y) / s};
    } else if (u.y > a.z) {
        const float s = std::sqrt(1.0f + u.y - r.x - a.z) * 2.0f;
        q = {(u.x + r.y) / s, 0.25f * s, (a.y + u.z) / s, (a.x - r.z) / s};
    } else {
        const float s = std::sqrt(1.0f + a.z - r.x - u.y) * 2.0f;
        q = {(a.x + r.z) / s, (a.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
    }
    return rw::quatNormalize(q);
}

// How the rows of a local matrix map onto a bone frame's axes.
enum BonesRowMap { kRowsHead, kRowsRightHand, kRowsLeftHand, kRowsRightArm, kRowsLeftArm };

rw::V3d BonesNeg(rw::V3d v) { return {-v.x, -v.y, -v.z}; }

// Turns a wanted world orientation into the node's rotation under its parent bone.
void BonesSetNodeFromWorld(CPed* ped, int32_t node, int32_t parentBone, const rw::Matrix& wanted, BonesRowMap map)
{
    rw::Quat* q = BonesNodeRotation(ped, node);
    const rw::Matrix* parent = ped->GetBoneMatrix(parentBone);
    if (!q || !parent)
        return;
    rw::Matrix inverse, local;
    rw::invert(&inverse, *parent);
    rw::mult(&local, wanted, inverse);
    rw::V3d r = local.right, u = local.up, a = local.at;
    switch (map) {
    case kRowsHead: r = local.at, a = BonesNeg(local.right); break;
    case kRowsRightHand: r = local.up, u = BonesNeg(local.right); break;
    case kRowsLeftHand: r = local.up, u = local.right, a = BonesNeg(local.at); break;
    case kRowsRightArm: r = local.up, u = local.right, a = BonesNeg(local.at); break;
    case kRowsLeftArm: r = local.up, u = BonesNeg(local.right); break;
    }
    *q = BonesQuatFromRows(r, u, a);
    ped->m_boneAim.m_bonesChanged = true;
}

}  // namespace

// ---- 1. Bone matrices and node rotations ----------------------------------------------------

rw::Matrix* CPed::GetBoneMatrix(int32_t boneId)
{
    if (!m_rwObject)
        return nullptr;
    if (m_rwObject->type != rw::OBJTYPE_CLUMP) {
        AssertFailed("RwObjectGetType(m_rwObject) == rpCLUMP", "src/peds/PedBones", __LINE__, "GetClump");
        return nullptr;
    }
    RpHAnimHierarchy* hier = RwHelper_GetAnimHierarchyFromClump(reinterpret_cast<rw::Clump*>(m_rwObject));
    if (!hier || !hier->matrices)
        return nullptr;
    const int32_t index = RpHAnimIDGetIndex(hier, boneId);
    return index >= 0 && index < hier->numNodes ? &hier->matrices[index] : nullptr;
}

bool CPed::GetBonePosition(CPedBoneAim& aim, CVector& out, int32_t node)
{
    if (!aim.owner || node < 1 || node > 18)
        return false;
    const rw::Matrix* m = aim.owner->GetBoneMatrix(ConvertPedNode2BoneTag(node));
    if (!m)
        return false;
    out = BonesV(m->pos);
    return true;
}

void CPed::UpdateSkinnedBones()
{
    if (!m_rwObject || m_rwObject->type != rw::OBJTYPE_CLUMP)
        return;
    UpdateSkinnedClumpBones();
    m_boneAim.m_bonesChanged = false;
}

void CPed::TurnHeadTo(CPedBoneAim& aim, const rw::Matrix& rotation)
{
    if (aim.owner)
        aim.SetHeadRotation(rotation);
}

void CPed::PullRootBoneTowards(const CVector& goal, float amount)
{
    if (!m_rwObject || m_rwObject->type != rw::OBJTYPE_CLUMP)
        return;
    rw::Clump* clump = reinterpret_cast<rw::Clump*>(m_rwObject);
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    RpHAnimHierarchy* hier = RwHelper_GetAnimHierarchyFromClump(clump);
    if (!data || !data->skinned || !hier)
        return;
    const int32_t index = RpHAnimIDGetIndex(hier, 0);
    if (index < 0 || index >= data->numFrames)
        return;
    rw::V3d& t = static_cast<rw::HAnimKeyFrame*>(data->frames[index].target)->t;
    const float k = std::clamp(amount, 0.0f, 1.0f);
    t.x += (goal.x - t.x) * k;
    t.y += (goal.y - t.y) * k;
    t.z += (goal.z - t.z) * k;
    m_boneAim.m_bonesChanged = true;
}

void CPed::CollapseHeadBone()
{
    if (rw::Matrix* head = GetBoneMatrix(ConvertPedNode2BoneTag(2))) {
        head->right = {0.0f, 0.0f, 0.0f};
        head->up = {0.0f, 0.0f, 0.0f};
        head->at = {0.0f, 0.0f, 0.0f};
    }
}

// ---- 2. Angle stepping ---------------------------------------------------------------------

namespace {

enum BonesStepStatus { kStepReached, kStepMoving, kStepBlocked };

struct BonesAngleLimit {
    float max, min, step;  // radians
};

const BonesAngleLimit kTorsoYawLimit = {50 * kBonesDeg, -50 * kBonesDeg, 8 * kBonesDeg};
const BonesAngleLimit kTorsoPitchLimit = {45 * kBonesDeg, -45 * kBonesDeg, 5 * kBonesDeg};
const BonesAngleLimit kUpperArmYawLimit = {5 * kBonesDeg, -120 * kBonesDeg, 20 * kBonesDeg};
const BonesAngleLimit kUpperArmPitchLimit = {70 * kBonesDeg, -70 * kBonesDeg, 20 * kBonesDeg};
const BonesAngleLimit kForearmYawLimit = {60 * kBonesDeg, 0.0f, 15 * kBonesDeg};
const BonesAngleLimit kForearmTwistLimit = {90 * kBonesDeg, -90 * kBonesDeg, 10 * kBonesDeg};

BonesStepStatus BonesStep(float& value, float goal, const BonesAngleLimit& limit)
{
    goal = BonesWrap(std::clamp(goal, -25.0f, 25.0f));
    BonesStepStatus status;
    if (std::fabs(goal - value) <= limit.step) {
        value = goal;
        status = kStepReached;
    } else {
        value += goal > value ? limit.step : -limit.step;
        status = kStepMoving;
    }
    if (value > limit.max) {
        value = limit.max;
        status = kStepBlocked;
    } else if (value < limit.min) {
        value = limit.min;
        status = kStepBlocked;
    }
    return status;
}

float BonesPedHeading(CPed* ped)
{
    const CVector& forward = ped->GetMatrix().up;
    return BonesHeadingOf(forward.x, forward.y);
}

}  // namespace

// ---- 3. Torso and arm aiming ---------------------------------------------------------------

bool CPedBoneAim::AimInDirection(float yaw, float pitch)
{
    float relative = BonesWrap(yaw - BonesPedHeading(owner));
    flags = (flags & ~uint32_t(kAimReached | kAimInProgress)) | kAimInProgress;
    bool armReached = false;
    if (flags & kArmAiming) {
        armReached = AimArm(relative, pitch);
        relative = BonesWrap(relative - (m_upperArmYaw + m_forearmYaw));
    }
    bool answer;
    if (armReached) {
        if ((m_torsoYaw > 0.0f && m_upperArmYaw < 0.0f) || (m_torsoYaw < 0.0f && m_upperArmYaw > 0.0f)) {
            const float step = kTorsoYawLimit.step;
            m_torsoYaw = std::fabs(m_torsoYaw) <= step ? 0.0f : m_torsoYaw + (m_torsoYaw > 0.0f ? -step : step);
            m_torsoYaw = std::clamp(m_torsoYaw, kTorsoYawLimit.min, kTorsoYawLimit.max);
            m_torsoPitch = std::clamp(m_torsoPitch, kTorsoPitchLimit.min, kTorsoPitchLimit.max);
        }
        answer = true;
    } else {
        if (flags & kArmAiming) {
            const float reduced = std::max(std::fabs(pitch) - std::fabs(relative), 0.0f);
            pitch = pitch < 0.0f ? -reduced : reduced;
        }
        BonesStepStatus status = BonesStep(m_torsoYaw, relative, kTorsoYawLimit);
        const BonesStepStatus pitchStatus = BonesStep(m_torsoPitch, pitch, kTorsoPitchLimit);
        if (pitchStatus == kStepBlocked) {
            answer = false;
        } else {
            if (pitchStatus == kStepMoving && status == kStepReached)
                status = kStepMoving;
            answer = status != kStepBlocked;
            if (status == kStepReached)
                flags |= kAimReached;
        }
    }
    ApplyTorso();
    return answer;
}

void CPedBoneAim::ApplyTorso()
{
    const rw::Matrix* spine = owner->GetBoneMatrix(2);
    if (!spine)
        return;
    const float g = BonesWrap(std::atan2(-spine->at.y, -spine->at.x) - BonesPedHeading(owner));
    BonesRotate(owner, 1, {0.0f, std::sin(g), std::cos(g)}, m_torsoPitch / kBonesDeg, rw::COMBINEPOSTCONCAT);
    BonesRotate(owner, 1, kAxisX, m_torsoYaw / kBonesDeg, rw::COMBINEPOSTCONCAT);
    m_bonesChanged = true;
}

bool CPedBoneAim::AimArm(float yaw, float pitch)
{
    const rw::Matrix* clavicle = owner->GetBoneMatrix(ConvertPedNode2BoneTag(16));
    if (!clavicle)
        return false;
    const float shoulderYaw =
        BonesWrap(BonesHeadingOf(clavicle->right.x, clavicle->right.y) - BonesPedHeading(owner));
    const float shoulderPitch = std::asin(std::clamp(clavicle->up.z, -1.0f, 1.0f));
    const float yawGoal = BonesWrap(yaw - shoulderYaw - 15 * kBonesDeg);
    const float pitchGoal = BonesWrap(pitch - shoulderPitch + 10 * kBonesDeg);

    BonesStepStatus status = BonesStep(m_upperArmYaw, yawGoal, kUpperArmYawLimit);
    const BonesStepStatus pitchStatus = BonesStep(m_upperArmPitch, pitchGoal, kUpperArmPitchLimit);
    if (pitchStatus == kStepBlocked)
        status = kStepBlocked;
    else if (pitchStatus == kStepMoving && status == kStepReached)
        status = kStepMoving;

    float handRoll = 30 * kBonesDeg, upperArmRoll = 45 * kBonesDeg;
    bool reached = false;
    if (status != kStepBlocked) {
        reached = status == kStepReached;
    } else {
        const float g = yawGoal - m_upperArmYaw;
        BonesStepStatus forearm, twist;
        if (g > 0.0f) {
            forearm = BonesStep(m_forearmYaw, 1.9f * g, kForearmYawLimit);
            twist = BonesStep(m_forearmTwist, 0.0f, kForearmTwistLimit);
            const float k = std::min(g / (30 * kBonesDeg), 1.0f);
            m_upperArmPitch = std::min(70 * kBonesDeg * std::max(1.0f - 0.34f * (m_upperArmYaw + m_forearmYaw), 0.0f),
                                       m_upperArmPitch + 0.2f * m_forearmYaw);
            handRoll *= 1.0f - k;
            upperArmRoll *= 1.0f - k;
        } else {
            forearm = BonesStep(m_forearmYaw, g, kForearmYawLimit);
            twist = BonesStep(m_forearmTwist, 0.0f, kForearmTwistLimit);
        }
        reached = forearm == kStepReached && twist == kStepReached;
        BonesRotate(owner, 14, kAxisZ, -m_forearmYaw / kBonesDeg, rw::COMBINEREPLACE);
        BonesRotate(owner, 14, kAxisX, -m_forearmTwist / kBonesDeg, rw::COMBINEPOSTCONCAT);
    }
    if (reached)
        flags |= kAimReached;
    BonesRotate(owner, 4, kAxisX, upperArmRoll / kBonesDeg, rw::COMBINEREPLACE);
    BonesRotate(owner, 4, kAxisY, -m_upperArmPitch / kBonesDeg, rw::COMBINEPOSTCONCAT);
    BonesRotate(owner, 4, kAxisZ, -(m_upperArmYaw / kBonesDeg + 90.0f), rw::COMBINEPOSTCONCAT);
    BonesRotate(owner, 6, kAxisX, handRoll / kBonesDeg, rw::COMBINEPRECONCAT);
    m_bonesChanged = true;
    return reached;
}

bool CPedBoneAim::AimAtPoint(const CVector& point)
{
    CVector origin = owner->GetPosition();
    const int32_t weapon = owner->m_weapons[owner->m_currentWeaponSlot % kNumPedWeaponSlots].m_type;
    if (weapon != 26 && weapon != 27)
        if (const rw::Matrix* arm = owner->GetBoneMatrix(ConvertPedNode2BoneTag(4)))
            origin.z = arm->pos.z;
    const CVector d = point - origin;
    const float yaw = BonesHeadingOf(d.x, d.y);
    const float pitch = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
    return AimInDirection(yaw, pitch);
}

// ---- 4. Head and hand orientation, reaching, tilting ---------------------------------------

void CPedBoneAim::SetHeadRotation(const rw::Matrix& world)
{
    BonesSetNodeFromWorld(owner, 2, 4, world, kRowsHead);
}

void CPedBoneAim::SetHandRotation(const rw::Matrix& world, int32_t hand)
{
    if (hand == 24)
        BonesSetNodeFromWorld(owner, 6, 23, world, kRowsRightHand);
    else if (hand == 34)
        BonesSetNodeFromWorld(owner, 5, 33, world, kRowsLeftHand);
}

void CPedBoneAim::ReachWithHand(const CVector& point, int32_t hand)
{
    if (hand != 24 && hand != 34)
        return;
    const bool right = hand == 24;
    struct RestRotation {
        int32_t node;
        rw::Quat q;
    };
    static const RestRotation kRightRest[3] = {{16, {-0.7711f, -0.1196f, 0.6211f, -0.0739f}},
                                               {4, {-0.1891f, 0.7944f, -0.3339f, -0.4709f}},
                                               {14, {-0.1859f, 0.9826f, 0.0f, 0.0f}}};
    static const RestRotation kLeftRest[3] = {{15, {-0.7637f, -0.1106f, -0.6303f, 0.0852f}},
                                              {3, {-0.0794f, 0.8259f, 0.0712f, 0.5536f}},
                                              {13, {-0.2341f, 0.9722f, 0.0f, 0.0f}}};
    for (const RestRotation& rest : right ? kRightRest : kLeftRest)
        if (rw::Quat* q = BonesNodeRotation(owner, rest.node))
            *q = rest.q;
    owner->UpdateSkinnedBones();

    const int32_t first = right ? 22 : 32;
    CVector joints[3];
    for (int32_t i = 0; i < 3; ++i) {
        const rw::Matrix* m = owner->GetBoneMatrix(first + i);
        if (!m)
            return;
        joints[i] = BonesV(m->pos);
    }
    CVector angles[2];
    if (!SolveBoneChain(joints, 3, point, angles))
        return;
    float roll = 0.0f;
    if (owner->m_vehicle && CPed::ms_vehicleMatrix)
        if (const rw::Matrix* vm = CPed::ms_vehicleMatrix(owner->m_vehicle)) {
            roll = -std::atan2(vm->right.z, vm->at.z) / kBonesDeg;
            roll = std::fmod(roll, 360.0f);
            if (roll < 0.0f)
                roll += 360.0f;
        }
    const BonesRowMap map = right ? kRowsRightArm : kRowsLeftArm;
    for (int32_t bone = 0; bone < 2; ++bone) {
        CMatrix rotation;
        rotation.SetRotate(angles[bone].x * kBonesDeg, roll * kBonesDeg, angles[bone].z * kBonesDeg);
        rw::Matrix wanted = rw::Matrix::identity();
        wanted.right = {rotation.right.x, rotation.right.y, rotation.right.z};
        wanted.up = {rotation.up.x, rotation.up.y, rotation.up.z};
        wanted.at = {rotation.at.x, rotation.at.y, rotation.at.z};
        // The upper arm hangs from the clavicle, the forearm from the upper arm just set.
        BonesSetNodeFromWorld(owner, right ? (bone ? 14 : 4) : (bone ? 13 : 3), first - 1 + bone, wanted, map);
        owner->UpdateSkinnedBones();
    }
    m_bonesChanged = true;
}

void CPedBoneAim::TiltNode(int32_t node, float xAngle, float zAngle)
{
    BonesRotate(owner, node, kAxisX, xAngle / kBonesDeg, rw::COMBINEREPLACE);
    BonesRotate(owner, node, kAxisZ, zAngle / kBonesDeg, rw::COMBINEPRECONCAT);
    m_bonesChanged = true;
}

// ---- 5. The chain solver -------------------------------------------------------------------

bool SolveBoneChain(CVector* joints, int32_t count, const CVector& target, CVector* angles)
{
    constexpr int32_t kMaxJoints = 8;
    if (count < 2 || count > kMaxJoints)
        return false;
    float lengths[kMaxJoints];
    for (int32_t i = 0; i + 1 < count; ++i)
        lengths[i] = (joints[i + 1] - joints[i]).Magnitude();
    const float first = lengths[0], second = count > 2 ? lengths[1] : 0.0f;
    const CVector origin = joints[0];
    const float distance = (target - origin).Magnitude();
    const int32_t last = count - 1;
    auto along = [](const CVector& from, const CVector& towards, float length) {
        CVector d = towards - from;
        const float m = d.Magnitude();
        return m > 0.0f ? from + d * (length / m) : from;
    };
    bool solved = false;
    if (distance > first + second) {
        for (int32_t i = 0; i < last; ++i)
            joints[i + 1] = along(joints[i], target, lengths[i]);
        solved = true;
    } else if (distance < std::fabs(first - second)) {
        return false;
    } else {
        for (int32_t round = 0; round < 101 && !solved; ++round) {
            joints[last] = target;
            for (int32_t i = last - 1; i >= 0; --i)
                joints[i] = along(joints[i + 1], joints[i], lengths[i]);
            joints[0] = origin;
            for (int32_t i = 0; i < last; ++i)
                joints[i + 1] = along(joints[i], joints[i + 1], lengths[i]);
            solved = (joints[last] - target).Magnitude() < 0.01f;
        }
    }
    if (!solved)
        return false;
    for (int32_t i = 0; i < last; ++i) {
        const CVector d = joints[i + 1] - joints[i];
        const float ground = std::sqrt(d.x * d.x + d.y * d.y);
        const float yaw = ground > 0.0f ? std::atan2(-d.x / ground, d.y / ground) : 0.0f;
        angles[i] = CVector(std::atan2(d.z, ground) / kBonesDeg, 0.0f, yaw / kBonesDeg);
    }
    return true;
}
