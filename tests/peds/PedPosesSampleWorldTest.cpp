// The sample world's poses as the game plays them on its skinned figure (the world's own
// animation package, read at start, and its ped model): a ped shot dead by the pistol, the
// machine pistol, the rifle or the sniper rifle, or burnt by the flame thrower, falls and
// lies on the ground; every pose of the base group keeps the head laid out as the
// first-person views read it.

#include <gtest/gtest.h>

#include "src/animation/AnimBlendAssocGroup.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "tests/support/SampleWorldPedTest.h"

namespace {

// The figure's bones (its animation hierarchy's ids).
enum : int32_t { kPoseNeck = 4, kPoseHead = 5, kPoseRightUpperArm = 22 };

float BoneZ(CPed& ped, int32_t bone)
{
    const rw::Matrix* m = ped.GetBoneMatrix(bone);
    EXPECT_NE(m, nullptr) << "bone " << bone;
    return m ? m->pos.z : 0.0f;
}

}  // namespace

class PedPosesOnTheSampleWorld : public SampleWorldPedTest
{
};

TEST_F(PedPosesOnTheSampleWorld, APedShotDeadFallsAndLiesOnTheGround)
{
    CPlayerPed& player = PlacePlayer(0, 5.0f, 5.0f);
    struct Cause {
        int32_t weapon;
        const char* name;
    };
    static const Cause kCauses[] = {{WEAPONTYPE_PISTOL, "pistol"},
                                    {WEAPONTYPE_MICRO_UZI, "machine pistol"},
                                    {WEAPONTYPE_M4, "rifle"},
                                    {WEAPONTYPE_SNIPERRIFLE, "sniper rifle"},
                                    {WEAPONTYPE_FTHROWER, "flame thrower"}};
    float x = -20.0f;
    for (const Cause& cause : kCauses) {
        CCivilianPed& victim = PlaceWalker(x, 20.0f, 3.14159265f);
        x += 5.0f;
        Step({}, 5);
        const float ground = SampleWorldPeds::GroundZ(victim.GetPosition().x, victim.GetPosition().y);
        ASSERT_GT(BoneZ(victim, kPoseHead) - ground, 1.5f) << cause.name << ": upright before";

        victim.ApplyDamage(&player, static_cast<uint32_t>(cause.weapon), 3, 0, 500.0f);
        Step({}, 75);  // 1.5 s: the fall takes 0.8
        EXPECT_TRUE(victim.m_state == PED_STATE_DIE || victim.m_state == PED_STATE_DEAD) << cause.name;
        EXPECT_LT(BoneZ(victim, kPoseHead) - ground, 0.6f) << cause.name << ": the head lies low";
        EXPECT_LT(BoneZ(victim, kPoseRightUpperArm) - ground, 0.6f) << cause.name << ": so do the shoulders";
    }
}

// Each animation of the base group (getting in and out of a car, the seats, the walks, the
// falls) played alone on the figure holds its head as the first-person views read a head:
// its first axis up the neck, its second ahead along the neck's, its third to the left.
TEST_F(PedPosesOnTheSampleWorld, EveryPoseOfTheBaseGroupHoldsTheHeadUpAndAhead)
{
    CCivilianPed& walker = PlaceWalker(0.0f, 5.0f);
    ASSERT_NE(walker.m_rwObject, nullptr);
    rw::Clump* clump = reinterpret_cast<rw::Clump*>(walker.m_rwObject);
    const CAnimBlendAssocGroup* group = CAnimManager::GetAnimAssocGroup(0);
    ASSERT_NE(group, nullptr);
    ASSERT_GT(group->numAssociations, 50);
    const auto axis = [](const rw::V3d& v) { return CVector(v.x, v.y, v.z); };
    for (int32_t i = 0; i < group->numAssociations; ++i) {
        const CAnimBlendAssociation& played = group->associations[i];
        RpAnimBlendClumpRemoveAllAssociations(clump);
        ASSERT_NE(CAnimManager::AddAnimation(clump, 0, uint32_t(played.animId)), nullptr);
        RpAnimBlendClumpUpdateAnimations(clump, true, 0.1f);
        walker.UpdateSkinnedBones();
        const rw::Matrix* neck = walker.GetBoneMatrix(kPoseNeck);
        const rw::Matrix* head = walker.GetBoneMatrix(kPoseHead);
        ASSERT_TRUE(neck && head);
        const char* name = played.hierarchy ? played.hierarchy->m_name : "?";
        EXPECT_NEAR((axis(head->right) - axis(neck->at)).Magnitude(), 0.0f, 1e-3f) << name << ": up the neck";
        EXPECT_NEAR((axis(head->up) - axis(neck->up)).Magnitude(), 0.0f, 1e-3f) << name << ": ahead";
        EXPECT_NEAR((axis(head->at) + axis(neck->right)).Magnitude(), 0.0f, 1e-3f) << name << ": to the left";
    }
}
