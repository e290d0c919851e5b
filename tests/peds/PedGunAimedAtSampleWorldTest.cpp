// Pistols pointed at peds on the sample world: the world's level, its ped, stats and
// weapon tables and its animation package (with the hands-up and cowering poses), the
// skinned figure as the two ped models, pad 0 driving the local player, 50 frames a
// second. A ped a gunman aims at raises its hands (or cowers, by its stats) and stays put
// while the gun is on it; a ped too far off, or one already set on the gunman, does not.
// A mugger the local player shoots at drops its takings.

#include <gtest/gtest.h>

#include <cmath>

#include "src/animation/RpAnimBlend.h"
#include "src/camera/Camera.h"
#include "src/core/PlayerInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/WeaponEffects.h"
#include "src/peds/WeaponInfo.h"
#include "src/world/Pickups.h"
#include "tests/support/SampleWorldPedTest.h"

namespace {

enum : int32_t { kAimedPadTarget = 6, kAimedPadFire = 17 };
enum : uint32_t { kAimedAnimHandsUp = 165, kAimedAnimHandsCower = 166 };
constexpr int32_t kAimedMoneyModel = 913;  // a model id the world leaves free

}  // namespace

class PedsUnderThePlayersGun : public SampleWorldPedTest
{
protected:
    void TearDown() override
    {
        for (CCivilianPed* ped : {target, gunman}) {
            if (ped) {
                CWorld::Remove(ped);
                delete ped;
            }
        }
        SampleWorldPedTest::TearDown();
    }

    // The local player in the square facing +y, a pistol in hand.
    static CPlayerPed& ArmedPlayer()
    {
        CPlayerPed& ped = PlacePlayer(0, 5.0f, 5.0f);
        const int32_t slot = ped.GiveWeapon(WEAPONTYPE_PISTOL, 30);
        EXPECT_GE(slot, 0);
        ped.SetCurrentWeaponSlot(slot);
        return ped;
    }

    CCivilianPed* target = nullptr;
    CCivilianPed* gunman = nullptr;
};

TEST_F(PedsUnderThePlayersGun, APedAGunmanAimsAtRaisesItsHandsOrCowersAndStaysPut)
{
    struct Case {
        const char* what;
        float distance;       // in front of the gunman
        uint16_t extraFlags;  // added to the ped's stats behaviour flags for the case
        int32_t objective;    // 8: already set on killing the gunman
        int32_t waitState;    // the reaction: 16 hands up, 17 cowering, 0 none
        uint32_t anim;
    };
    const Case cases[] = {
        {"within 15 m", 8.0f, 0, 0, WAIT_PLAY_HANDSUP, kAimedAnimHandsUp},
        {"a timid ped cowers", 8.0f, 0x80, 0, WAIT_PLAY_HANDSCOWER, kAimedAnimHandsCower},
        {"farther than 15 m", 16.0f, 0, 0, 0, 0},
        {"a ped already set on killing the gunman", 8.0f, 0, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A gunman of another type in the square facing +y, a pistol in hand.
        gunman = new CCivilianPed(PEDTYPE_CRIMINAL, SampleWorldPeds::kWalkerModel);
        ASSERT_NE(gunman, nullptr);
        gunman->m_origin = PED_ORIGIN_SCRIPTED;
        gunman->SetPosition(OnGround(5.0f, 5.0f));
        CWorld::Add(gunman);
        gunman->SetCurrentWeaponSlot(gunman->GiveWeapon(WEAPONTYPE_PISTOL, 30));
        target = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
        ASSERT_NE(target, nullptr);
        target->SetPosition(OnGround(5.0f, 5.0f + c.distance));
        target->m_heading = target->m_targetHeading = 3.14159265f;  // facing the gunman
        CWorld::Add(target);
        ASSERT_NE(target->m_pedStats, nullptr);
        const uint16_t flagsBefore = target->m_pedStats->m_behaviourFlags;
        target->m_pedStats->m_behaviourFlags |= c.extraFlags;
        Step({}, 5);
        if (c.objective != 0) {
            target->SetObjective(c.objective, gunman);
            target->m_stateTimer = CTimer::GetTimeInMilliseconds() + 60000;  // it holds off meanwhile
        }

        // The gunman points its pistol at the ped: the aim state, the ped its attack target.
        gunman->SetObjective(46, target);
        gunman->SetRef(gunman->m_attackTarget, static_cast<CEntity*>(target));
        Step({}, 2);
        ASSERT_EQ(gunman->m_state, PED_STATE_AIM_GUN);
        const uint32_t raised = CTimer::GetTimeInMilliseconds();
        const CVector stood = target->GetPosition();
        Step({}, 50);

        EXPECT_EQ(target->m_waitState, c.waitState);
        if (c.waitState != 0) {
            EXPECT_EQ(target->m_lookTarget, gunman) << "it watches the gun";
            EXPECT_GE(target->m_waitTimer + 40, raised + 3000);
            EXPECT_LT(target->m_waitTimer, raised + 6000);
            EXPECT_NE(RpAnimBlendClumpGetAssociation(reinterpret_cast<rw::Clump*>(target->m_rwObject), c.anim),
                      nullptr)
                << "its pose plays";
            EXPECT_LT((target->GetPosition() - stood).Magnitude(), 0.1f) << "it stays where it stood";
        }
        target->m_pedStats->m_behaviourFlags = flagsBefore;
        CWorld::Remove(target);
        delete target;
        target = nullptr;
        CWorld::Remove(gunman);
        delete gunman;
        gunman = nullptr;
    }
}

TEST_F(PedsUnderThePlayersGun, AMuggerTheLocalPlayerShootsAtDropsItsTakingsAroundIt)
{
    CModelInfo::AddSimpleModel(kAimedMoneyModel)->SetModelName("Money");
    const int32_t money = CSpecialModels::FindIndex("Money");
    ASSERT_GE(money, 0);
    const int16_t moneyBefore = CSpecialModels::ms_aModelIds[money];
    CSpecialModels::MatchName("Money", kAimedMoneyModel);
    CPickups::Init();

    CPlayerPed& player = ArmedPlayer();
    target = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
    ASSERT_NE(target, nullptr);
    target->SetPosition(OnGround(5.0f, 13.0f));
    target->m_heading = target->m_targetHeading = 3.14159265f;
    CWorld::Add(target);
    target->m_pedFlags.carriesMuggedMoney = 1;
    Step({}, 5);
    Step({kAimedPadTarget}, 25);  // locked on, the arm comes round
    ASSERT_EQ(player.m_attackTarget, target);
    Step({kAimedPadTarget, kAimedPadFire});  // the shot shows the gun first

    int32_t count = 0;
    uint32_t total = 0;
    for (const CPickupEntry& p : CPickups::aPickUps) {
        if (p.type != PICKUP_MONEY || p.model != kAimedMoneyModel)
            continue;
        ++count;
        total += p.quantity;
        EXPECT_LE(std::hypot(p.position.x - 5.0f, p.position.y - 13.0f), 1.5f * std::sqrt(2.0f) + 0.01f);
        EXPECT_NEAR(p.position.z, SampleWorldPeds::GroundZ(p.position.x, p.position.y) + 0.5f, 0.01f);
    }
    // A total of 100 to 299 in total / 40 + 1 parts, each with up to 7 more.
    EXPECT_GE(count, 3);
    EXPECT_LE(count, 8);
    EXPECT_GE(total, 100u - static_cast<uint32_t>(count));
    EXPECT_LT(total, 300u + 7u * static_cast<uint32_t>(count));
    EXPECT_FALSE(target->m_pedFlags.carriesMuggedMoney);
    Step({kAimedPadTarget, kAimedPadFire}, 5);
    int32_t again = 0;
    for (const CPickupEntry& p : CPickups::aPickUps)
        again += p.type == PICKUP_MONEY && p.model == kAimedMoneyModel;
    EXPECT_EQ(again, count) << "dropped once";

    for (CPickupEntry& p : CPickups::aPickUps)
        p.RemoveObjects();
    CPickups::Init();
    CSpecialModels::ms_aModelIds[money] = moneyBefore;
}
