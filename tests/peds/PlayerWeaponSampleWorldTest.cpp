// The player fires a pistol at a ped on the sample world: the world's level (ground of
// the town), its ped, stats and weapon tables and its animation package, the skinned
// figure as the two ped models, pad 0 driving the local player, 50 frames a second.
// The ped takes the pistol's damage, armour first, and dies at zero; the clip empties
// into a reload of the weapon's time; the lock-on takes the ped and lets it go; a shotgun
// blast throws the ped down.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/camera/Camera.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedDamage.h"
#include "src/peds/WeaponEffects.h"
#include "src/peds/WeaponInfo.h"
#include "tests/support/SampleWorldPedTest.h"

namespace {

enum : int32_t { kSampleShotPadTarget = 6, kSampleShotPadFire = 17 };
constexpr int32_t kSampleShotWalkerModel = SampleWorldPeds::kWalkerModel;

}  // namespace

class PlayerShootsOnTheSampleWorld : public SampleWorldPedTest
{
protected:
    void TearDown() override
    {
        if (target) {
            CWorld::Remove(target);
            delete target;
        }
        SampleWorldPedTest::TearDown();
    }

    // The local player in the square, off the tiles' edges.
    static CPlayerPed& Player() { return PlacePlayer(0, 5.0f, 5.0f); }

    CCivilianPed* target = nullptr;
};

TEST_F(PlayerShootsOnTheSampleWorld, ThePistolHurtsArmourFirstKillsAtZeroAndReloads)
{
    // The aim's spread draws from a state of its own, whatever the world's placement drew.
    SetRandomNumberState(4242);
    CPlayerPed& player = Player();
    target = new CCivilianPed(PEDTYPE_CIVMALE, kSampleShotWalkerModel);
    ASSERT_NE(target, nullptr);
    target->SetPosition(OnGround(5.0f, 13.0f));
    CWorld::Add(target);
    target->m_armour = 10.0f;
    const float scale = target->m_pedStats ? target->m_pedStats->m_damageTakenScale : 1.0f;

    const CWeaponInfo* pistol = CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PISTOL);
    ASSERT_EQ(pistol->m_clipSize, 12) << "the world's weapon table";
    const float damage = static_cast<float>(pistol->m_damage) * scale;
    ASSERT_GT(damage, 10.0f);
    const int32_t slot = GiveStreamedWeapon(player, WEAPONTYPE_PISTOL, 30);
    ASSERT_GE(slot, 0);
    player.SetCurrentWeaponSlot(slot);
    Step();

    // The lock-on takes the ped in front and marks it.
    Step({kSampleShotPadTarget});
    ASSERT_EQ(player.m_attackTarget, target);
    EXPECT_TRUE(CWeaponEffects::GetCrosshair().active);
    EXPECT_EQ(player.m_state, PED_STATE_AIM_GUN) << "the gun comes up at the target";
    EXPECT_EQ(player.m_seekTarget, target);
    Step({kSampleShotPadTarget}, 25);  // the arm comes round
    ASSERT_EQ(player.m_attackTarget, target);
    EXPECT_LT((gCamera.subjectPoint - target->GetPosition()).Magnitude(), 1e-3f)
        << "the lock-on views look past the player at the target";

    // Shots a second apart (the aim spread settles between them): the first takes the
    // armour and the rest of its damage from health; each after that takes its whole
    // damage, until the ped dies at zero.
    const int32_t shotsToKill = static_cast<int32_t>(std::ceil((100.0f + 10.0f) / damage));
    int32_t shots = 0;
    float expected = 100.0f;
    bool firstHit = true;
    for (int32_t tap = 0; tap < 20 && target->m_state != PED_STATE_DIE && target->m_state != PED_STATE_DEAD; ++tap) {
        const int32_t before = player.m_weapons[slot].m_ammoTotal;
        Step({kSampleShotPadTarget, kSampleShotPadFire});
        Step({kSampleShotPadTarget}, 49);
        ASSERT_EQ(player.m_weapons[slot].m_ammoTotal, before - 1) << "one shot a tap";
        ++shots;
        expected -= firstHit ? damage - 10.0f : damage;
        firstHit = false;
        EXPECT_FLOAT_EQ(target->m_armour, 0.0f);
        if (expected >= 1.0f) {
            EXPECT_NEAR(target->m_health, expected, 0.01f) << "shot " << shots;
        }
    }
    EXPECT_EQ(shots, shotsToKill);
    EXPECT_TRUE(target->m_state == PED_STATE_DIE || target->m_state == PED_STATE_DEAD);
    EXPECT_LE(target->m_health, 1.0f);

    // Held fire: the rest of the clip goes, a shot each lap of the fire animation's loop
    // (0.6 s; at most 12 laps, 360 frames), then the pistol reloads for its time and fires
    // again once its fire animation reaches the fire time.
    int32_t frames = 0;
    while (player.m_weapons[slot].m_state != WEAPONSTATE_RELOADING && frames++ < 400)
        Step({kSampleShotPadFire});
    ASSERT_EQ(player.m_weapons[slot].m_state, WEAPONSTATE_RELOADING);
    EXPECT_EQ(player.m_weapons[slot].m_ammoTotal, 30 - 12);
    EXPECT_EQ(player.m_weapons[slot].m_ammoInClip, 0);
    int32_t reloading = 0;
    while (player.m_weapons[slot].m_state == WEAPONSTATE_RELOADING && reloading < 200) {
        Step({kSampleShotPadFire});
        ++reloading;
    }
    // The reload lasts its time, and past it until the reload animation is nine tenths
    // through: that starts when the last shot's fire animation passes its loop's end.
    const CAnimBlendAssociation* reloadAnim = CAnimManager::GetAnimAssociationById(pistol->m_animGroup, 247);
    ASSERT_TRUE(reloadAnim && reloadAnim->hierarchy) << "the pistol's reload animation";
    const float untilAnimated =
        1000.0f * (pistol->m_animLoopEnd - pistol->m_animFireTime + 0.9f * reloadAnim->hierarchy->m_totalLength);
    EXPECT_NEAR(reloading * 20, std::max(static_cast<float>(pistol->m_reloadTime), untilAnimated), 40);
    EXPECT_EQ(player.m_weapons[slot].m_ammoTotal, 18);
    Step({kSampleShotPadFire}, 40);
    EXPECT_LT(player.m_weapons[slot].m_ammoTotal, 18) << "firing again after the reload";

    // Letting go of the target button drops the lock.
    Step();
    EXPECT_EQ(player.m_attackTarget, nullptr);
    EXPECT_FALSE(CWeaponEffects::GetCrosshair().active);
}

// A shotgun blast at a ped's belly throws it down (it falls for its knock-down time) where a
// pistol shot only hurts it.
TEST_F(PlayerShootsOnTheSampleWorld, AShotgunBlastThrowsThePedDownAPistolShotDoesNot)
{
    CPlayerPed& player = Player();
    for (const int32_t type : {WEAPONTYPE_SHOTGUN, WEAPONTYPE_PISTOL}) {
        SCOPED_TRACE(type);
        target = new CCivilianPed(PEDTYPE_CIVMALE, kSampleShotWalkerModel);
        ASSERT_NE(target, nullptr);
        target->SetPosition(OnGround(5.0f, 13.0f));
        target->m_heading = target->m_targetHeading = 3.14159265f;  // facing the player
        CWorld::Add(target);
        target->m_health = 1000.0f;
        Step({}, 3);
        const CVector belly = target->GetPosition() - target->m_matrix.at * 0.1f;
        CWeapon gun;
        gun.Initialise(type, 10);
        ASSERT_TRUE(gun.FireInstantHit(&player, CVector(belly.x, belly.y - 4.0f, belly.z)));
        ASSERT_LT(target->m_health, 1000.0f) << "the shot met the ped";
        EXPECT_EQ(target->m_state == PED_STATE_FALL, type == WEAPONTYPE_SHOTGUN) << "thrown down";
        EXPECT_EQ(static_cast<bool>(target->m_pedFlags.standing), type != WEAPONTYPE_SHOTGUN);
        CWorld::Remove(target);
        delete target;
        target = nullptr;
    }
}

TEST_F(PlayerShootsOnTheSampleWorld, HoldingTheTargetButtonWithNobodyAheadRaisesTheGunAndLettingGoLowersIt)
{
    CPlayerPed& player = Player();
    const int32_t slot = GiveStreamedWeapon(player, WEAPONTYPE_PISTOL, 30);
    ASSERT_GE(slot, 0);
    player.SetCurrentWeaponSlot(slot);
    Step();
    ASSERT_EQ(player.m_state, PED_STATE_IDLE);

    Step({kSampleShotPadTarget}, 5);
    EXPECT_EQ(player.m_attackTarget, nullptr) << "nobody to lock on to";
    EXPECT_EQ(player.m_state, PED_STATE_AIM_GUN) << "aimed ahead all the same";
    EXPECT_EQ(gCamera.playerWeaponMode, 46) << "the free-aim view";

    Step({}, 2);
    EXPECT_EQ(player.m_state, PED_STATE_IDLE) << "the gun goes down";
}

// Where a ped's hit spheres sit, in its own frame (right, forward, up) from its position:
// between the shoulders' height and the feet, left being negative x.
struct SampleShotAt
{
    const char* what;
    float right, up;
    uint8_t part;  // the body part the line names; 255: the line misses the ped
};
const SampleShotAt kSampleShotsAtAStandingPed[] = {
    {"the head", 0.0f, 0.66f, PED_BODY_HEAD},
    {"the belly", 0.0f, -0.1f, PED_BODY_TORSO},
    {"the chest has no part of its own", 0.0f, 0.35f, PED_BODY_NONE},
    {"the left upper arm", -0.22f, 0.41f, PED_BODY_LEFT_ARM},
    {"the right upper arm", 0.22f, 0.41f, PED_BODY_RIGHT_ARM},
    {"the left thigh", -0.1f, -0.55f, PED_BODY_LEFT_LEG},
    {"the right shin", 0.1f, -0.94f, PED_BODY_RIGHT_LEG},
    {"beside the head, inside the ped's plain collision", 0.3f, 0.66f, 255},
};

TEST_F(PlayerShootsOnTheSampleWorld, ALineAtAStandingPedNamesTheBodyPartItMeets)
{
    target = new CCivilianPed(PEDTYPE_CIVMALE, kSampleShotWalkerModel);
    ASSERT_NE(target, nullptr);
    target->SetPosition(OnGround(5.0f, 13.0f));
    // Turned off the axes, so the spheres must follow the ped's own frame.
    target->m_heading = target->m_targetHeading = 2.0f;
    CWorld::Add(target);
    Step({}, 3);
    const CMatrix& m = target->m_matrix;
    ASSERT_NEAR(std::atan2(-m.up.x, m.up.y), 2.0f, 0.01f) << "the ped keeps the heading it was given";

    for (const SampleShotAt& shot : kSampleShotsAtAStandingPed) {
        SCOPED_TRACE(shot.what);
        const CVector at = target->GetPosition() + m.right * shot.right + m.at * shot.up;
        // From three metres in front of the ped, through the point and out behind it.
        const CVector start = at + m.up * 3.0f;
        const CVector end = at - m.up * 3.0f;
        CColPoint point{};
        CEntity* hit = nullptr;
        const bool found =
            CWorld::ProcessLineOfSight(start, end, point, hit, false, false, true, false, false, false, false, false);
        if (shot.part == 255) {
            EXPECT_FALSE(found);
            EXPECT_EQ(hit, nullptr);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(hit, target);
        EXPECT_EQ(point.pieceB, shot.part);
        EXPECT_EQ(point.surfaceB, 17) << "the hit spheres' surface";
        EXPECT_LT((point.point - at).Magnitude(), 0.3f) << "met at the ped's front, near the point aimed at";
    }
}

// A rifle takes off the limb or the head its bullet meets and kills whatever the health;
// a bullet in the belly only hurts.
TEST_F(PlayerShootsOnTheSampleWorld, ARifleShotTakesOffThePartItMeets)
{
    struct Case
    {
        const char* what;
        float right, up;
        uint8_t removedNode;  // 255: none
        bool dies;
    };
    const Case table[] = {
        {"the head", 0.0f, 0.66f, 2, true},
        {"the left upper arm", -0.22f, 0.41f, 3, true},
        {"the right shin takes the right leg", 0.1f, -0.94f, 8, true},
        {"the belly", 0.0f, -0.1f, 255, false},
    };
    CPlayerPed& player = Player();
    ASSERT_NEAR(player.m_matrix.up.y, 1.0f, 1e-3f) << "the player faces along +y";
    // The sample world has no rifle: the pistol's row serves, under the rifle's type.
    CWeaponInfo::ms_apWeaponInfo[WEAPONTYPE_AK47] = *CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PISTOL);
    const float damage = static_cast<float>(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_AK47)->m_damage);

    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        target = new CCivilianPed(PEDTYPE_CIVMALE, kSampleShotWalkerModel);
        ASSERT_NE(target, nullptr);
        target->SetPosition(OnGround(5.0f, 13.0f));
        target->m_heading = target->m_targetHeading = 3.14159265f;  // facing the player
        CWorld::Add(target);
        Step({}, 3);
        const float scale = target->m_pedStats ? target->m_pedStats->m_damageTakenScale : 1.0f;

        // The shot leaves from 4 m in front of the ped, level, along the player's heading.
        const CMatrix& m = target->m_matrix;
        const CVector at = target->GetPosition() + m.right * c.right + m.at * c.up;
        CWeapon rifle;
        rifle.Initialise(WEAPONTYPE_AK47, 30);
        ASSERT_TRUE(rifle.FireInstantHit(&player, CVector(at.x, at.y - 4.0f, at.z)));

        EXPECT_EQ(target->m_removedComponent, c.removedNode);
        EXPECT_EQ(static_cast<bool>(target->m_pedFlags.componentRemoved), c.removedNode != 255);
        if (c.dies) {
            EXPECT_TRUE(target->m_state == PED_STATE_DIE || target->m_state == PED_STATE_DEAD);
            EXPECT_FLOAT_EQ(target->m_health, 0.0f);
        } else {
            EXPECT_NE(target->m_state, PED_STATE_DIE);
            EXPECT_NEAR(target->m_health, 100.0f - damage * scale, 0.01f);
        }
        CWorld::Remove(target);
        delete target;
        target = nullptr;
    }
}
