// The kill objective's steps on foot (closing in, waiting, striking, shooting, giving
// up), ducking, the reactions to a gun pointed at a ped, which way a ped faces, the
// choice of a gun, and the steering helpers' step test. The weapons' rows are set by each
// test; the peds are not in the world.

#include <gtest/gtest.h>

#include <cmath>

#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "tests/peds/PedTestSupport.h"

namespace {

constexpr float kOnFootTestPi = 3.14159265f;

}  // namespace

// Each test works on one armed ped and one target over a weapon table that the whole program
// shares. The constructor copies that table and overwrites four rows, Arm puts a case's weapon and
// distance in place, and the test then calls the attack step directly. No test advances the clock,
// so timers can be compared with the single `now` read at construction.
class PedAttackOnFoot : public PedWorld
{
protected:
    PedAttackOnFoot()
    {
        // Every row is copied, not only the four set below, and this must come before the first
        // SetRow or the copy would hold test values.
        for (int32_t type = 0; type < kNumWeaponTypes; ++type)
            saved[type] = CWeaponInfo::ms_apWeaponInfo[type];
        SetRow(WEAPONTYPE_UNARMED, WEAPON_FIRE_MELEE, 2.0f, 0);
        SetRow(WEAPONTYPE_BASEBALLBAT, WEAPON_FIRE_MELEE, 2.0f, 1);
        SetRow(WEAPONTYPE_PISTOL, WEAPON_FIRE_INSTANT_HIT, 30.0f, 2);
        SetRow(WEAPONTYPE_AK47, WEAPON_FIRE_INSTANT_HIT, 30.0f, 5);
        ped = NewPed();
        target = NewPed(PEDTYPE_CRIMINAL, 10.0f, 30.0f);
        now = CTimer::GetTimeInMilliseconds();
    }
    ~PedAttackOnFoot() override
    {
        delete ped;
        delete target;
        // The rows are static, so without this the changed ranges and slots would carry over into
        // whatever test runs next in the same process.
        for (int32_t type = 0; type < kNumWeaponTypes; ++type)
            CWeaponInfo::ms_apWeaponInfo[type] = saved[type];
    }

    // Only these four fields are set; the rest of the row keeps what it held before.
    static void SetRow(int32_t type, int32_t fireType, float range, int32_t slot)
    {
        CWeaponInfo& info = CWeaponInfo::ms_apWeaponInfo[type];
        info.m_fireType = fireType;
        info.m_range = range;
        info.m_slot = slot;
        info.m_modelId = -1;
    }

    // The ped holds the weapon and is set on the target, which stands `distance` ahead.
    void Arm(int32_t type, float distance)
    {
        const int32_t slot = ped->GiveWeapon(type, 100);
        ASSERT_GE(slot, 0);
        ped->SetCurrentWeaponSlot(slot);
        // The shift is along y alone, so the length of Offset() equals the case's distance.
        target->SetPosition(ped->GetPosition() + CVector(0.0f, distance, 0.0f));
        ped->m_objective = 8;
        ped->SetRef(ped->m_objectiveTarget, static_cast<CEntity*>(target));
    }

    // Worked out afresh from both positions, so it has to be called after Arm has moved the
    // target.
    CVector Offset() const { return target->GetPosition() - ped->GetPosition(); }

    CWeaponInfo saved[kNumWeaponTypes];
    CCivilianPed* ped = nullptr;
    CCivilianPed* target = nullptr;
    uint32_t now = 0;
};

TEST_F(PedAttackOnFoot, AMeleeAttackerStrikesWithinItsReachAndClosesInBeyondIt)
{
    struct Case {
        const char* what;
        float distance;
        uint32_t decisionTimer;  // relative to now; 0: passed
        int32_t state;
    };
    // A bat of range 2.0 reaches 1.0: arrival within 0.9, strikes short of 1.1.
    const Case cases[] = {
        {"0.85 away, ready", 0.85f, 0, PED_STATE_ATTACK},
        {"0.85 away, still deciding", 0.85f, 300, PED_STATE_IDLE},
        {"1.5 away", 1.5f, 0, PED_STATE_SEEK_ENTITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ped->SetIdle();
        // The timer is an absolute time: now + 300 is still ahead and holds the blow back, while 0
        // counts as passed.
        ped->m_decisionTimer = c.decisionTimer ? now + c.decisionTimer : 0;
        ped->m_cooldownTimer = 0;
        Arm(WEAPONTYPE_BASEBALLBAT, c.distance);
        // The answer is 0 in all three cases, even when a blow starts: the objective goes on. The
        // ranged attack below answers 1 when it ends.
        EXPECT_EQ(ped->ProcessMeleeAttack(Offset()), 0);
        EXPECT_EQ(ped->m_state, c.state);
        if (c.state == PED_STATE_ATTACK) {
            // The cooldown is checked as a span, not one value. The next decision comes at least
            // 100 ms after it, so a cooldown ending at now + 200 allows none before now + 300.
            EXPECT_GE(ped->m_cooldownTimer, now);
            EXPECT_LE(ped->m_cooldownTimer, now + 500);
            EXPECT_GE(ped->m_decisionTimer, ped->m_cooldownTimer + 100);
        } else if (c.state == PED_STATE_SEEK_ENTITY) {
            EXPECT_EQ(ped->m_seekTarget, target);
            // At 1.5 the target is past the striking limit of 1.1, and the ped is sent to the
            // arrival distance of 0.9, not just to the edge of its reach.
            EXPECT_FLOAT_EQ(ped->m_seekDistance, 0.9f);
        } else {
            EXPECT_EQ(ped->m_moveState, PED_MOVE_STILL);
        }
        // The same ped serves every case, so the attack and the seek are both undone before the
        // next one.
        ped->ClearAttack();
        ped->ResetState();
    }
}

TEST_F(PedAttackOnFoot, AGunmanShootsInRangeWaitsLongerFartherOutAndGivesUpAtItsTimeLimit)
{
    struct Case {
        const char* what;
        float distance;
        uint32_t waitFrom, waitTo;  // the decision timer past the cooldown
    };
    // A pistol of range 30: near is within 10.
    const Case cases[] = {
        {"12 away", 12.0f, 1500, 3000},
        {"9 away", 9.0f, 100, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ped->ResetState();
        ped->SetIdle();
        // Both timers must be cleared because the clock stands still: the shot from 12 away sets
        // the next decision to now + 2100 at the earliest, which would still be ahead in the 9
        // away case.
        ped->m_decisionTimer = 0;
        ped->m_cooldownTimer = 0;
        Arm(WEAPONTYPE_PISTOL, c.distance);
        EXPECT_EQ(ped->ProcessRangedAttack(Offset()), 0);
        EXPECT_EQ(ped->m_state, PED_STATE_ATTACK);
        EXPECT_EQ(ped->m_attackTarget, target);
        EXPECT_GE(ped->m_cooldownTimer, now + 600);
        EXPECT_LT(ped->m_cooldownTimer, now + 1500);
        // The wait counts from the end of the cooldown, not from now. At 12 away the next decision
        // falls from now + 2100 up to just under now + 4500; at 9 away, from now + 700 up to just
        // under now + 2000.
        EXPECT_GE(ped->m_decisionTimer, ped->m_cooldownTimer + c.waitFrom);
        EXPECT_LT(ped->m_decisionTimer, ped->m_cooldownTimer + c.waitTo);
        ped->ClearAttack();
    }

    // Out of range it closes in to a third of the range.
    ped->ResetState();
    ped->SetIdle();
    Arm(WEAPONTYPE_PISTOL, 40.0f);
    EXPECT_EQ(ped->ProcessRangedAttack(Offset()), 0);
    EXPECT_EQ(ped->m_state, PED_STATE_SEEK_ENTITY);
    EXPECT_FLOAT_EQ(ped->m_seekDistance, 10.0f);

    // Past its time limit the attack is given up.
    ped->m_attackStartTime = now - 1000;
    // The attack began 1000 ms ago against a limit of 500, so it is over its time while the target
    // is still alive and 40 away.
    ped->m_attackTimeLimit = 500;
    EXPECT_EQ(ped->ProcessRangedAttack(Offset()), 1);
    EXPECT_TRUE(ped->m_pedFlags.restoreObjective);
    EXPECT_EQ(ped->m_attackStartTime, 0u);

    // A dead target ends the objective.
    ped->m_pedFlags.restoreObjective = 0;
    target->m_health = 0.0f;
    EXPECT_EQ(ped->ProcessRangedAttack(Offset()), 1);
    EXPECT_TRUE(ped->m_pedFlags.restoreObjective);
    // This flag goes with the target's death; for the timeout above only restoreObjective is
    // checked.
    EXPECT_TRUE(ped->m_pedFlags.objectiveReached);
}

TEST_F(PedAttackOnFoot, DuckingStartsOnceAndOnlyAForcedDuckIsExtended)
{
    ped->SetDuck(2000, false);
    ASSERT_TRUE(ped->m_pedFlags.ducking);
    EXPECT_EQ(ped->m_duckTimer, now + 2000);
    ped->SetDuck(5000, false);
    EXPECT_EQ(ped->m_duckTimer, now + 2000) << "unforced, a running duck is kept";
    ped->SetDuck(5000, true);
    EXPECT_EQ(ped->m_duckTimer, now + 5000) << "forced, it is extended";
    // A forced duck of 1000 would end at now + 1000, before the running now + 5000, so the later
    // end stays.
    ped->SetDuck(1000, true);
    EXPECT_EQ(ped->m_duckTimer, now + 5000) << "never shortened";

    // Only the flag is cleared by hand; the timer still stands at now + 5000, and that alone
    // refuses the new duck.
    ped->m_pedFlags.ducking = 0;
    ped->SetDuck(1000, false);
    EXPECT_FALSE(ped->m_pedFlags.ducking) << "not again while its timer runs";
}

TEST_F(PedAttackOnFoot, APedReactsToAGunPointedAtItByItsTypeDistanceAndWhatItDoes)
{
    struct Case {
        const char* what;
        float distance;
        int32_t aimerType;
        int32_t objective;
        uint16_t behaviourFlags;
        int32_t waitState;
    };
    const Case cases[] = {
        {"a stranger 10 away", 10.0f, PEDTYPE_CRIMINAL, 0, 0, WAIT_PLAY_HANDSUP},
        {"a timid ped cowers", 10.0f, PEDTYPE_CRIMINAL, 0, 0x80, WAIT_PLAY_HANDSCOWER},
        {"farther than 15", 15.5f, PEDTYPE_CRIMINAL, 0, 0, WAIT_NONE},
        {"one of its own type", 10.0f, PEDTYPE_CIVMALE, 0, 0, WAIT_NONE},
        {"already set on killing someone", 10.0f, PEDTYPE_CRIMINAL, 8, 0, WAIT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance holds as long as NewPed's default spot is (10, 20), since the aimer is
        // placed straight along y from there.
        CCivilianPed* aimer = NewPed(c.aimerType, 10.0f, 20.0f + c.distance);
        ASSERT_NE(aimer, nullptr);
        ped->ResetState();
        ped->SetIdle();
        ped->ClearWaitState();
        ped->m_objective = c.objective;
        ASSERT_NE(ped->m_pedStats, nullptr);
        // The stats are reached through a pointer and may outlive or be shared beyond this ped, so
        // the flags are saved here and put back right after the call, ahead of any check.
        const uint16_t flags = ped->m_pedStats->m_behaviourFlags;
        ped->m_pedStats->m_behaviourFlags = c.behaviourFlags;
        ped->ReactToGunAimedAt(aimer);
        ped->m_pedStats->m_behaviourFlags = flags;
        EXPECT_EQ(ped->m_waitState, c.waitState);
        if (c.waitState != WAIT_NONE) {
            EXPECT_EQ(ped->m_lookTarget, aimer);
            EXPECT_GE(ped->m_waitTimer, now + 3000);
            EXPECT_LT(ped->m_waitTimer, now + 6000);
            EXPECT_EQ(ped->m_moveState, PED_MOVE_NONE);
        }
        ped->ClearWaitState();
        // The ped lets go of the aimer before it is deleted, so the next case does not start with
        // a look target that is gone.
        ped->SetRef(ped->m_lookTarget, static_cast<CEntity*>(nullptr));
        ped->m_objective = 0;
        delete aimer;
    }
}

TEST_F(PedAttackOnFoot, FacingIsTheHeadingWithinTheToleranceOfTheOther)
{
    struct Case {
        const char* what;
        float x, y;  // the other ped, from the ped (which faces +y)
        float tolerance;
        bool facing;
    };
    // The tolerance is in radians to either side. An offset of (-1, 5) is about 0.197 off the
    // heading, inside 0.3 but outside 0.1; a quarter turn is about 1.571, inside 1.6 but outside
    // 1.0.
    const Case cases[] = {
        {"straight ahead", 0.0f, 5.0f, 0.1f, true},
        {"a little to the left", -1.0f, 5.0f, 0.3f, true},
        {"a little to the left, tight", -1.0f, 5.0f, 0.1f, false},
        {"to the right, a quarter turn", 5.0f, 0.0f, 1.0f, false},
        {"to the right, a wide cone", 5.0f, 0.0f, 1.6f, true},
        {"behind", 0.0f, -5.0f, 2.0f, false},
    };
    ped->m_heading = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target->SetPosition(ped->GetPosition() + CVector(c.x, c.y, 0.0f));
        EXPECT_EQ(ped->IsFacing(target, c.tolerance), c.facing);
    }
    // The plain difference from the target's direction is about 6.23, so this passes only if
    // angles are wrapped to the short way round, which leaves 0.05.
    ped->m_heading = 2.0f * kOnFootTestPi - 0.05f;  // the same heading, a turn round
    target->SetPosition(ped->GetPosition() + CVector(0.0f, 5.0f, 0.0f));
    EXPECT_TRUE(ped->IsFacing(target, 0.1f));
}

TEST_F(PedAttackOnFoot, TheFirstGunWithAmmoIsTakenAndSomeGunsNever)
{
    // The rifle has 30 rounds, so its refusal comes from its kind and not from a lack of ammo.
    ped->GiveWeapon(WEAPONTYPE_AK47, 30);
    EXPECT_FALSE(ped->SelectFirstGunWithAmmo()) << "a rifle of that kind is never chosen";
    EXPECT_EQ(ped->GetWeapon().m_type, WEAPONTYPE_UNARMED);

    // A gun without rounds still gets a slot, so AddAmmo is the one thing that changes between the
    // refusal and the choice.
    const int32_t slot = ped->GiveWeapon(WEAPONTYPE_PISTOL, 0);
    EXPECT_FALSE(ped->SelectFirstGunWithAmmo()) << "no ammo";
    ped->AddAmmo(WEAPONTYPE_PISTOL, 12);
    EXPECT_TRUE(ped->SelectFirstGunWithAmmo());
    EXPECT_EQ(ped->m_currentWeaponSlot, slot);
    EXPECT_EQ(ped->GetWeapon().m_type, WEAPONTYPE_PISTOL);
}

TEST_F(PedAttackOnFoot, AFloorLikeContactIsNoStep)
{
    // The contact's normal points almost straight up, with 0.95 on z. The same vector is used for
    // both checks, so only the surface type can turn the answer.
    const CVector floor(0.0f, 0.3f, 0.95f);
    EXPECT_FALSE(ped->CanStepOnto(&floor));
    ped->m_surfaceType = 19;  // steps
    EXPECT_TRUE(ped->CanStepOnto(&floor));
}
