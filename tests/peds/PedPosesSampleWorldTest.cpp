// The sample world's poses as the game plays them on its skinned figure (the world's own
// animation package, read at start, and its ped model): a ped shot dead by the pistol, the
// machine pistol, the rifle or the sniper rifle, or burnt by the flame thrower, falls and
// lies on the ground.

#include <gtest/gtest.h>

#include "src/peds/CivilianPed.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "tests/support/SampleWorldPedTest.h"

namespace {

// The figure's bones (its animation hierarchy's ids).
enum : int32_t { kPoseHead = 5, kPoseRightUpperArm = 22 };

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
