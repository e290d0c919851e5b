// Bone lookups, torso and arm aiming, hand reaching and the chain solver, on a ped
// whose clump is a small skinned figure.

#include <cmath>

#include "src/animation/Bones.h"
#include "src/camera/Cam.h"
#include "src/peds/PlayerPedSpawn.h"
#include "src/peds/Ped.h"
#include "tests/peds/PedFigureWorld.h"

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

using PedBones = PedFigureWorld;

TEST_F(PedBones, BoneMatricesFollowThePedAndMissingBonesGiveNone)
{
    struct Case {
        int32_t node;
        CVector offset;
    };
    const Case cases[] = {{2, {0, 0, 1.75f}}, {1, {0, 0, 1.4f}}, {6, {0.8f, 0, 1.6f}}, {5, {-0.8f, 0, 1.6f}},
                          {10, {0.1f, 0, 0.05f}}, {17, {0, 0, 1.65f}}};
    for (const Case& c : cases) {
        CVector at;
        ASSERT_TRUE(CPed::GetBonePosition(ped->m_boneAim, at, c.node)) << c.node;
        const CVector want = ped->GetPosition() + c.offset;
        EXPECT_NEAR(at.x, want.x, 1e-4f) << c.node;
        EXPECT_NEAR(at.y, want.y, 1e-4f) << c.node;
        EXPECT_NEAR(at.z, want.z, 1e-4f) << c.node;
    }
    EXPECT_EQ(ped->GetBoneMatrix(99), nullptr);
    CVector untouched(7, 7, 7);
    EXPECT_FALSE(CPed::GetBonePosition(ped->m_boneAim, untouched, 19));
    EXPECT_EQ(untouched.x, 7.0f);
}

// Torso-only aiming: each call moves at most one step; limits hold and are reported.
TEST_F(PedBones, TorsoAimStepsTowardsTheAimAndStopsAtItsLimits)
{
    struct Case {
        const char* what;
        float yawDeg, pitchDeg;
        int calls;
        bool lastAnswer, reached;
        float torsoYawDeg, torsoPitchDeg;
    };
    const Case cases[] = {
        {"small turn reached in three steps", 20, 0, 3, true, true, 20, 0},
        {"two steps only part of the way", 20, 0, 2, true, false, 16, 0},
        {"straight past the yaw limit", 60, 0, 12, false, false, 50, 0},
        {"pitch held at its limit", 0, 60, 12, false, false, 0, 45},
        {"turn the other way", -12, 4, 2, true, true, -12, 4},
    };
    for (const Case& c : cases) {
        ped->m_boneAim = CPedBoneAim{};
        ped->m_boneAim.owner = ped;
        bool answer = false;
        for (int i = 0; i < c.calls; ++i)
            answer = ped->m_boneAim.AimInDirection(c.yawDeg * kDeg, c.pitchDeg * kDeg);
        EXPECT_EQ(answer, c.lastAnswer) << c.what;
        EXPECT_EQ((ped->m_boneAim.flags & CPedBoneAim::kAimReached) != 0, c.reached) << c.what;
        EXPECT_NE(ped->m_boneAim.flags & CPedBoneAim::kAimInProgress, 0u) << c.what;
        EXPECT_NEAR(ped->m_boneAim.m_torsoYaw / kDeg, c.torsoYawDeg, 1e-3f) << c.what;
        EXPECT_NEAR(ped->m_boneAim.m_torsoPitch / kDeg, c.torsoPitchDeg, 1e-3f) << c.what;
        EXPECT_TRUE(ped->m_boneAim.m_bonesChanged) << c.what;
    }
}

// The ped's heading is taken off: a ped turned 90 degrees aims at yaw 90 as straight ahead.
TEST_F(PedBones, AimIsRelativeToTheHeadingAndRotatesTheSpineNode)
{
    ped->GetMatrix().SetRotateZOnly(90 * kDeg);
    RestPose();
    const rw::Quat before = static_cast<rw::HAnimKeyFrame*>(ped->m_boneFrames[1]->target)->q;
    EXPECT_TRUE(ped->m_boneAim.AimInDirection(90 * kDeg, 0));
    EXPECT_NE(ped->m_boneAim.flags & CPedBoneAim::kAimReached, 0u);
    EXPECT_NEAR(ped->m_boneAim.m_torsoYaw, 0.0f, 1e-4f);
    EXPECT_TRUE(ped->m_boneAim.AimInDirection(98 * kDeg, 0));
    EXPECT_NEAR(ped->m_boneAim.m_torsoYaw / kDeg, 8.0f, 1e-3f);
    const rw::Quat after = static_cast<rw::HAnimKeyFrame*>(ped->m_boneFrames[1]->target)->q;
    EXPECT_GT(std::fabs(after.x - before.x) + std::fabs(after.w - before.w), 0.01f);
}

// With the arm: an aim past the upper arm's yaw limit turns the forearm, up to 60 degrees.
TEST_F(PedBones, ArmAimPastTheUpperArmLimitTurnsTheForearm)
{
    ped->m_boneAim.flags = CPedBoneAim::kArmAiming;
    // This figure's clavicle points along +x, so the arm's own yaw is taken from -90 degrees.
    for (int i = 0; i < 10; ++i)
        ped->m_boneAim.AimInDirection(-35 * kDeg, 0);
    EXPECT_NEAR(ped->m_boneAim.m_upperArmYaw / kDeg, 5.0f, 1e-3f);
    EXPECT_NEAR(ped->m_boneAim.m_forearmYaw / kDeg, 60.0f, 1e-3f);
    EXPECT_EQ(ped->m_boneAim.flags & CPedBoneAim::kAimReached, 0u);

    // An aim the arm reaches on its own.
    ped->m_boneAim = CPedBoneAim{};
    ped->m_boneAim.owner = ped;
    ped->m_boneAim.flags = CPedBoneAim::kArmAiming;
    bool answer = false;
    for (int i = 0; i < 10; ++i)
        answer = ped->m_boneAim.AimInDirection(-115 * kDeg, 0);
    EXPECT_TRUE(answer);
    EXPECT_NE(ped->m_boneAim.flags & CPedBoneAim::kAimReached, 0u);
    EXPECT_EQ(ped->m_boneAim.m_forearmYaw, 0.0f);
}

TEST_F(PedBones, TiltNodeReplacesTheNodeRotation)
{
    ped->m_boneAim.TiltNode(2, 90 * kDeg, 0.0f);
    const rw::Quat q = static_cast<rw::HAnimKeyFrame*>(ped->m_boneFrames[2]->target)->q;
    EXPECT_NEAR(std::fabs(q.x), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(std::fabs(q.w), std::sqrt(0.5f), 1e-4f);
    EXPECT_TRUE(ped->m_boneAim.m_bonesChanged);
    ped->UpdateSkinnedBones();
    EXPECT_FALSE(ped->m_boneAim.m_bonesChanged);
}

// A hand target out of reach straightens the arm towards it; one nearer than the
// difference of the two bone lengths leaves the rest pose.
TEST_F(PedBones, ReachWithHandStraightensTowardsFarPointsAndKeepsRestForNearOnes)
{
    const CVector shoulder = Bone(22);
    const CVector far = shoulder + CVector(0.0f, 5.0f, 0.0f);
    ped->m_boneAim.ReachWithHand(far, 24);
    ped->UpdateSkinnedBones();
    const CVector elbow = Bone(23), hand = Bone(24);
    const CVector toFar = far - Bone(22);
    const CVector dir = toFar * (1.0f / toFar.Magnitude());
    const CVector e = elbow - Bone(22), h = hand - Bone(22);
    EXPECT_NEAR(DotProduct(e, dir), e.Magnitude(), 0.02f);
    EXPECT_NEAR(DotProduct(h, dir), h.Magnitude(), 0.02f);
    EXPECT_NEAR((hand - Bone(22)).Magnitude(), 0.55f, 0.02f);

    // The shoulder stays where the rest rotations put it.
    ped->m_boneAim.ReachWithHand(Bone(22) + CVector(0.01f, 0, 0), 24);
    const rw::Quat rest = static_cast<rw::HAnimKeyFrame*>(ped->m_boneFrames[4]->target)->q;
    EXPECT_NEAR(rest.x, -0.1891f, 1e-4f);
    EXPECT_NEAR(rest.w, -0.4709f, 1e-4f);
}

TEST(SolveBoneChain, ReachesStraightensOrFails)
{
    struct Case {
        const char* what;
        float lengths[3];
        int32_t joints;
        CVector target;
        bool solved;
    };
    const Case cases[] = {
        {"within reach", {1, 1, 0}, 3, {1.2f, 0.8f, 0}, true},
        {"beyond reach: straight", {1, 1, 0}, 3, {0, 5, 0}, true},
        {"nearer than the length difference", {2, 0.5f, 0}, 3, {0.5f, 0, 0}, false},
        {"a long last bone never settles", {1, 1, 5}, 4, {1.5f, 0, 0}, false},
        {"one joint has no bones", {0, 0, 0}, 1, {1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        CVector joints[4] = {{0, 0, 0}};
        for (int32_t i = 1; i < c.joints; ++i)
            joints[i] = joints[i - 1] + CVector(c.lengths[i - 1], 0, 0);
        CVector angles[3];
        ASSERT_EQ(SolveBoneChain(joints, c.joints, c.target, angles), c.solved) << c.what;
        if (!c.solved)
            continue;
        for (int32_t i = 1; i < c.joints; ++i)
            EXPECT_NEAR((joints[i] - joints[i - 1]).Magnitude(), c.lengths[i - 1], 1e-3f) << c.what;
        const float reach = c.lengths[0] + c.lengths[1];
        const CVector last = joints[c.joints - 1];
        if (c.target.Magnitude() > reach) {
            EXPECT_NEAR(last.y, reach, 1e-3f) << c.what;
            EXPECT_NEAR(angles[0].z, 0.0f, 1e-3f) << c.what;
        } else {
            EXPECT_LT((last - c.target).Magnitude(), 0.01f) << c.what;
        }
    }
}

TEST(SolveBoneChain, AnglesAreThePitchAndTheYawOfEachBone)
{
    struct Case {
        CVector direction;
        float pitch, yaw;
    };
    const Case cases[] = {{{0, 1, 0}, 0, 0}, {{-1, 0, 0}, 0, 90}, {{1, 0, 0}, 0, -90}, {{0, 1, 1}, 45, 0}};
    for (const Case& c : cases) {
        const CVector d = c.direction * (1.0f / c.direction.Magnitude());
        CVector joints[3] = {{0, 0, 0}, d, d * 2.0f};
        CVector angles[2];
        ASSERT_TRUE(SolveBoneChain(joints, 3, d * 5.0f, angles));
        EXPECT_NEAR(angles[0].x, c.pitch, 1e-3f);
        EXPECT_EQ(angles[0].y, 0.0f);
        EXPECT_NEAR(angles[0].z, c.yaw, 1e-3f);
    }
}

}  // namespace

namespace {

using PedSkinnedBones = PedFigureWorld;

// The scope's eye sits a little behind the head: a ped moved since its bones were last
// computed is brought up to date before the head is read, so the eye follows at once.
TEST_F(PedSkinnedBones, TheScopeSeesFromTheHeadWhereThePedNowStands)
{
    PlayerPed_InstallCameraServices(true);
    CCam cam;
    cam.mode = 7;
    cam.resetStatics = true;
    cam.targetEntity = ped;
    const CVector moved = ped->GetPosition() + CVector(5.0f, -3.0f, 0.5f);
    ped->SetPosition(moved);
    cam.Process_Sniper(moved);
    PlayerPed_InstallCameraServices(false);
    EXPECT_NEAR(cam.source.x, moved.x, 0.3f);
    EXPECT_NEAR(cam.source.y, moved.y, 0.3f);
    EXPECT_NEAR(cam.source.z, moved.z + 1.75f + 0.1f, 1e-3f);
}

// In first person on foot the game turns the ped's head to the view: the head bone then
// looks along the view's pitch (its second axis) with its first axis up the head, and the
// eye sits in it, 0.05 up the head and 0.05 ahead.
TEST_F(PedSkinnedBones, TheFirstPersonViewTurnsTheHeadAndSeesFromIt)
{
    PlayerPed_InstallCameraServices(true);
    CCam cam;
    cam.mode = 16;
    cam.previousMode = 16;
    cam.orbitAlpha = 0.5f;
    cam.targetEntity = ped;
    CVector at = ped->GetPosition();
    cam.Process_FirstPerson(at);
    PlayerPed_InstallCameraServices(false);
    const rw::Matrix* head = ped->GetBoneMatrix(ConvertPedNode2BoneTag(2));
    ASSERT_NE(head, nullptr);
    const CVector ahead(head->up.x, head->up.y, head->up.z), up(head->right.x, head->right.y, head->right.z);
    EXPECT_NEAR((ahead - CVector(0.0f, std::cos(0.5f), std::sin(0.5f))).Magnitude(), 0.0f, 1e-3f);
    EXPECT_NEAR((up - CVector(0.0f, -std::sin(0.5f), std::cos(0.5f))).Magnitude(), 0.0f, 1e-3f);
    const CVector eye = CVector(head->pos.x, head->pos.y, head->pos.z) + ahead * 0.05f + up * 0.05f;
    EXPECT_NEAR((cam.source - eye).Magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR(cam.front.z, std::sin(0.5f), 1e-4f);
}

// A run-about sight collapses the ped's own head bone to a point.
TEST_F(PedSkinnedBones, TheRunAboutSightCollapsesTheHead)
{
    PlayerPed_InstallCameraServices(true);
    CCam cam;
    cam.mode = 40;
    cam.resetStatics = true;
    cam.targetEntity = ped;
    cam.Process_RunAboutSight(0.0f);
    PlayerPed_InstallCameraServices(false);
    const rw::Matrix* head = ped->GetBoneMatrix(ConvertPedNode2BoneTag(2));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->right.x * head->right.x + head->up.y * head->up.y + head->at.z * head->at.z, 0.0f);
    const rw::Matrix* neck = ped->GetBoneMatrix(4);
    ASSERT_NE(neck, nullptr);
    EXPECT_NEAR(neck->up.y, 1.0f, 1e-4f) << "the rest is left as it was";
}

}  // namespace
