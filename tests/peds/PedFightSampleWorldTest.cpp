// Fist fights on the sample world: its level, its ped, stats and weapon tables, its fight
// moves (melee.dat) and styles (combo.dat) and its animation package, the skinned figure
// as the two ped models, pad 0 driving the local player, 50 frames a second. The player
// punches a ped through the unarmed combo; the ped takes the blow's damage and reacts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/FightData.h"
#include "src/peds/PedDamage.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Automobile.h"
#include "streaming/ColModel.h"
#include "tests/support/SampleWorldPedTest.h"

namespace {

// Button number handed to Step in its braced list; an empty list steps the world with nothing
// pressed.
enum : int32_t { kFightPadFire = 17 };
constexpr float kFightPi = 3.14159265f;

// The cast is unchecked, so the ped must already have its skinned model, whose render object is a
// clump.
rw::Clump* FightTestClump(CPed* ped) { return reinterpret_cast<rw::Clump*>(ped->m_rwObject); }

}  // namespace

// The fixture owns every ped that Walker makes, through the others list. A test that deletes such
// a ped itself must also take it off the list, or TearDown deletes it a second time.
class PedsFightOnTheSampleWorld : public SampleWorldPedTest
{
protected:
    void TearDown() override
    {
        // Each ped leaves the world before it is freed, so the world keeps no pointer to a dead
        // ped. This happens ahead of the base class's teardown, while the world is still set up.
        for (CCivilianPed* ped : others) {
            CWorld::Remove(ped);
            delete ped;
        }
        SampleWorldPedTest::TearDown();
    }

    // The local player in the square, facing +y.
    static CPlayerPed& Player() { return PlacePlayer(0, 5.0f, 5.0f); }

    // A walker at (x, y) facing heading.
    CCivilianPed& Walker(float x, float y, float heading)
    {
        // Returns a reference to a ped on the heap that stays valid until the test or TearDown
        // deletes it. Heading 0 faces +y, so kFightPi faces -y, back towards a player standing to
        // the south.
        auto* ped = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
        EXPECT_NE(ped, nullptr);
        ped->SetPosition(OnGround(x, y));
        // Both headings are set together; with only the current one set, the ped could start
        // turning towards an old target heading.
        ped->m_heading = ped->m_targetHeading = heading;
        CWorld::Add(ped);
        others.push_back(ped);
        return *ped;
    }

    std::vector<CCivilianPed*> others;
};

TEST_F(PedsFightOnTheSampleWorld, ThePlayerPunchesAPedWhoTakesTheBlowAndReacts)
{
    CPlayerPed& player = Player();
    CCivilianPed& victim = Walker(5.0f, 5.7f, kFightPi);  // face to face, within reach
    Step({}, 20);  // both find the other in their nearby lists
    ASSERT_EQ(player.m_state, PED_STATE_IDLE);
    ASSERT_EQ(player.GetWeapon().m_type, WEAPONTYPE_UNARMED);
    ASSERT_NEAR(CFightMove::ms_moves[FIGHTMOVE_COMBO_A1].m_startFire, 8.0f / 30.0f, 1e-4f) << "melee.dat's first combo move";

    // A press of fire: the first move of the combo plays, from melee.dat's table.
    Step({kFightPadFire});
    ASSERT_EQ(player.m_state, PED_STATE_FIGHT);
    EXPECT_EQ(player.m_fightMove, FIGHTMOVE_COMBO_A1);
    CAnimBlendAssociation* punch =
        RpAnimBlendClumpGetAssociation(FightTestClump(&player), CFightMove::ms_moves[FIGHTMOVE_COMBO_A1].m_animId);
    ASSERT_NE(punch, nullptr) << "the move's animation plays";
    EXPECT_TRUE(punch->flags & ASSOC_RUNNING);

    // Within the strike window the fist lands once.
    int32_t frames = 0;
    // Steps one frame at a time and stops on the frame the health drops, so the checks below see
    // the victim just after the blow. At normal animation speed the window opens 8/30 s in, about
    // 13 frames at 50 a second; the limit of 30 keeps a miss from looping forever and leaves the
    // assertion below to report it.
    while (victim.m_health >= 100.0f && frames++ < 30)
        Step();
    ASSERT_LT(victim.m_health, 100.0f) << "the blow landed inside its window";
    // The blow is scaled by the victim's own stats record, and a ped without one counts as scale
    // 1.
    const float scale = victim.m_pedStats ? victim.m_pedStats->m_damageTakenScale : 1.0f;
    const float lost = 100.0f - victim.m_health;
    const float damage = static_cast<float>(CFightMove::ms_moves[FIGHTMOVE_COMBO_A1].m_damage);
    // ((random & 1) | 2) x the move's damage + 1, three times over.
    const bool twice = std::fabs(lost - 3.0f * (2.0f * damage + 1.0f) * scale) < 0.01f;
    // The random factor is 2 or 3, so just two losses are possible. With a move damage of 5 and a
    // scale of 1 they would be 3 x 11 = 33 and 3 x 16 = 48. The 0.01 allows for float rounding.
    const bool thrice = std::fabs(lost - 3.0f * (3.0f * damage + 1.0f) * scale) < 0.01f;
    EXPECT_TRUE(twice || thrice) << "lost " << lost;
    EXPECT_EQ(player.m_strikeState, -1) << "one blow per move";

    // The victim reacts at once: it staggers into a hit move of the fight state or falls,
    // and decides to flee from the player or to fight it.
    const bool hitMove = victim.m_state == PED_STATE_FIGHT && victim.m_fightMove >= FIGHTMOVE_HITFRONT &&
                         victim.m_fightMove <= FIGHTMOVE_HITBEHIND;
    // Both outcomes are accepted because the size of the blow is random. The range test on the
    // move relies on the hit moves standing next to each other in the enum, from HITFRONT to
    // HITBEHIND.
    EXPECT_TRUE(hitMove || victim.m_state == PED_STATE_FALL) << "state " << victim.m_state;
    // Objective 8 is fighting back and 10 is fleeing, as in the table of the flee-or-fight test
    // further down.
    EXPECT_TRUE(victim.m_objective == 8 || victim.m_objective == 10) << "objective " << victim.m_objective;
    EXPECT_EQ(victim.m_objectiveTarget, &player);
    Step({}, 5);
    // The loss is worked out by the same expression as before, so any further damage in these five
    // frames shows as a difference.
    EXPECT_FLOAT_EQ(100.0f - victim.m_health, lost) << "no second blow in the same move";

    // Left alone, the player's fight ends and the stance returns.
    Step({}, 100);
    EXPECT_NE(player.m_state, PED_STATE_FIGHT);
    EXPECT_EQ(player.m_fightMove, FIGHTMOVE_NULL);
}

TEST_F(PedsFightOnTheSampleWorld, TheUnarmedComboRunsItsThreeMovesAndStartsAgainAfterAFight)
{
    CPlayerPed& player = Player();
    Walker(5.0f, 5.7f, kFightPi);
    Step({}, 20);
    // The state is set by hand, so no button, animation or strike window takes part: each call to
    // ChooseAttackPlayer simply picks the next move.
    player.m_state = PED_STATE_FIGHT;
    std::vector<int32_t> moves;
    for (int32_t i = 0; i < 6; ++i) {
        player.ChooseAttackPlayer(false);
        moves.push_back(player.m_fightMove);
    }
    // Six calls go round the three moves twice, which shows both the order, 4 then 6 then 5, and
    // the wrap back to 4.
    EXPECT_EQ(moves, (std::vector<int32_t>{4, 6, 5, 4, 6, 5}));
    // A seventh call leaves the combo on its first move, so a plain continuation would give 6
    // next. Getting 4 after EndFight therefore proves a restart and not just the usual turn of the
    // cycle.
    player.ChooseAttackPlayer(false);
    ASSERT_EQ(player.m_fightMove, 4);
    player.EndFight(0);
    player.m_state = PED_STATE_FIGHT;
    player.ChooseAttackPlayer(false);
    EXPECT_EQ(player.m_fightMove, 4) << "the combo starts again";
}

TEST_F(PedsFightOnTheSampleWorld, OfTwoPedsInReachTheOneDueToActFirstIsStruck)
{
    CPlayerPed& player = Player();
    // The two stand as mirror images, 0.2 to each side and 0.8 ahead, so neither distance nor
    // angle favours one of them and the decision timers have to settle it.
    CCivilianPed& left = Walker(4.8f, 5.8f, kFightPi);
    CCivilianPed& right = Walker(5.2f, 5.8f, kFightPi);
    Step({}, 20);
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    struct Case
    {
        const char* what;
        uint32_t leftTimer, rightTimer;
        CPed* struck;
    };
    // The first two rows swap the timers, so a fixed preference for one side would fail one of
    // them. In the third the left ped has the smaller timer, but it ran out a second ago, and the
    // right one is chosen.
    const Case table[] = {
        {"the earlier timer", now + 500, now + 200, &right},
        {"the earlier timer, the other side", now + 200, now + 500, &left},
        {"a timer long past does not count", now - 1000, now + 800, &right},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        left.m_decisionTimer = c.leftTimer;
        right.m_decisionTimer = c.rightTimer;
        // Facing straight ahead again before each row keeps the turn made in the last row from
        // passing for this row's answer.
        player.m_heading = player.m_targetHeading = 0.0f;
        player.ChooseAttackPlayer(false);
        const CVector to = c.struck->GetPosition() - player.GetPosition();
        // Heading grows anticlockwise from +y, hence atan2(-x, y). A ped at (-0.2, 0.8) from the
        // player gives about +0.245 and one at (0.2, 0.8) about -0.245. Live positions are used
        // since the peds may have shifted during the steps.
        EXPECT_NEAR(player.m_heading, std::atan2(-to.x, to.y), 1e-3f) << "the player turns to the one it strikes";
    }
}

TEST_F(PedsFightOnTheSampleWorld, ABlowFellsAPedWhoseHealthDropsBelowThirty)
{
    CPlayerPed& player = Player();
    struct Case
    {
        float health;
        bool falls;
    };
    // What counts is crossing 30, not being under it. 31 - 3 = 28 crosses and the ped falls; 29 -
    // 3 = 26 was already below and it stays up.
    const Case table[] = {{31.0f, true}, {29.0f, false}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.health);
        CCivilianPed& victim = Walker(5.0f, 5.7f, kFightPi);
        if (victim.m_pedStats)
            victim.m_pedStats->m_damageTakenScale = 1.0f;
        Step({}, 20);
        victim.m_health = c.health;
        player.m_fightMove = FIGHTMOVE_COMBO_A1;
        // With a move damage of 0 the random factor drops out: 3 x (2 x 0 + 1) and 3 x (3 x 0 + 1)
        // are both 3.
        CFightMove::ms_moves[FIGHTMOVE_COMBO_A1].m_damage = 0;  // a blow of 1, dealt three times over
        player.FightHitPed(&victim, victim.GetPosition(), PED_BODY_TORSO);
        EXPECT_FLOAT_EQ(victim.m_health, c.health - 3.0f);
        EXPECT_EQ(victim.m_state == PED_STATE_FALL, c.falls);
        CWorld::Remove(&victim);
        delete &victim;
        // The victim was the last one pushed, so pop_back drops exactly the pointer just deleted
        // and TearDown does not free it again.
        others.pop_back();
    }
}

TEST_F(PedsFightOnTheSampleWorld, AnAttackedPedFleesOrFightsBackByItsStatsAndWeapons)
{
    struct Case
    {
        const char* what;
        int8_t victimTimidity, attackerAggression;
        bool sameStats;
        int32_t victimWeapon, attackerWeapon;
        int32_t objective;  // 0: no answer
    };
    // Timidity lies on either side of the attacker's aggression of 50 in the first two rows. The
    // later rows keep the bold pair of 40 and 50, so the missing answer in row three comes from
    // the shared record and the flight in row four from the weapons.
    const Case table[] = {
        {"a timid victim flees", 60, 50, false, WEAPONTYPE_UNARMED, WEAPONTYPE_UNARMED, 10},
        {"a bold victim fights back", 40, 50, false, WEAPONTYPE_UNARMED, WEAPONTYPE_UNARMED, 8},
        {"one stats record: no answer", 40, 50, true, WEAPONTYPE_UNARMED, WEAPONTYPE_UNARMED, 0},
        {"a bat against a gun flees", 40, 50, false, WEAPONTYPE_BASEBALLBAT, WEAPONTYPE_PISTOL, 10},
        {"a gun against a bat fights back", 40, 50, false, WEAPONTYPE_PISTOL, WEAPONTYPE_BASEBALLBAT, 8},
    };
    // Fists and bat are marked as melee here so that the rows against a pistol really set a melee
    // weapon against a gun, whatever the loaded table says.
    CWeaponInfo::ms_apWeaponInfo[WEAPONTYPE_BASEBALLBAT].m_fireType = WEAPON_FIRE_MELEE;
    CWeaponInfo::ms_apWeaponInfo[WEAPONTYPE_UNARMED].m_fireType = WEAPON_FIRE_MELEE;
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        CCivilianPed& victim = Walker(5.0f, 5.7f, kFightPi);
        CCivilianPed& attacker = Walker(5.0f, 5.0f, 0.0f);
        // The records are reached by pointer and the writes below change the record itself. In the
        // shared row both writes land in one record but in different fields, so neither undoes the
        // other.
        victim.m_pedStats = CPedStats::Get(1);
        attacker.m_pedStats = c.sameStats ? victim.m_pedStats : CPedStats::Get(2);
        victim.m_pedStats->m_timidity = c.victimTimidity;
        attacker.m_pedStats->m_aggression = c.attackerAggression;
        victim.m_weapons[0].m_type = c.victimWeapon;
        attacker.m_weapons[0].m_type = c.attackerWeapon;
        // Read right before the call, with no step in between, so the timer check below can be
        // exact to the millisecond.
        const uint32_t now = CTimer::GetTimeInMilliseconds();

        CPed::ReactToAttack(&victim, &attacker);
        EXPECT_EQ(victim.m_objective, c.objective);
        if (c.objective != 0) {
            EXPECT_EQ(victim.m_objectiveTarget, &attacker);
        }
        if (c.objective == 8) {
            EXPECT_EQ(victim.m_objectiveTimer, now + 20000) << "the fight back lasts at most 20 s";
        }
        for (CCivilianPed* ped : {&victim, &attacker}) {
            ped->m_weapons[0].m_type = WEAPONTYPE_UNARMED;
            CWorld::Remove(ped);
            delete ped;
        }
        // Both peds of the row are already deleted, so the list must be emptied before the next
        // row and before TearDown walks it.
        others.clear();
    }
}

TEST_F(PedsFightOnTheSampleWorld, ThePlayersBoldFollowersTurnOnWhoeverHitsThePlayer)
{
    CPlayerPed& player = Player();
    CCivilianPed& bold = Walker(6.0f, 5.0f, 0.0f);
    CCivilianPed& timid = Walker(4.0f, 5.0f, 0.0f);
    CCivilianPed& attacker = Walker(5.0f, 6.0f, kFightPi);
    Step({}, 20);
    // The followers need separate records; in a shared one the timid values written below would
    // overwrite the bold ones.
    bold.m_pedStats = CPedStats::Get(1);
    bold.m_pedStats->m_timidity = 30;
    bold.m_pedStats->m_aggression = 70;
    timid.m_pedStats = CPedStats::Get(2);
    timid.m_pedStats->m_timidity = 70;
    timid.m_pedStats->m_aggression = 30;
    bold.SetLeader(&player);
    timid.SetLeader(&player);
    ASSERT_EQ(bold.m_leader, &player);
    const uint32_t now = CTimer::GetTimeInMilliseconds();

    CPed::ReactToAttack(&player, &attacker);
    EXPECT_EQ(bold.m_objective, 8);
    EXPECT_EQ(bold.m_objectiveTarget, &attacker);
    // A follower defending its leader gets 30 s, against the 20 s a victim gets for fighting back
    // on its own behalf.
    EXPECT_EQ(bold.m_objectiveTimer, now + 30000);
    // Only fighting back is ruled out for the timid follower; what it does instead is left open.
    EXPECT_NE(timid.m_objective, 8);
    EXPECT_TRUE(player.m_pedFlags.looking) << "the player looks at its attacker";
}

// A melee weapon's blow, struck at a point on the victim's body.
class MeleeBlowsOnTheSampleWorld : public PedsFightOnTheSampleWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone. The macro makes this
        // one stop too, before it goes on with a half-built world.
        ASSERT_NO_FATAL_FAILURE(PedsFightOnTheSampleWorld::SetUp());
        // Fixed damage and reach make the expected losses below independent of the weapon table's
        // own numbers.
        for (int32_t type : {WEAPONTYPE_KNIFE, WEAPONTYPE_BASEBALLBAT, WEAPONTYPE_BRASSKNUCKLE}) {
            CWeaponInfo& info = CWeaponInfo::ms_apWeaponInfo[type];
            info.m_fireType = WEAPON_FIRE_MELEE;
            info.m_damage = 20;
            info.m_hitRadius = 0.1f;
        }
    }

    // The centre of the victim's first hit sphere of the body part.
    static CVector SphereOf(CPed& victim, uint8_t part)
    {
        // The spheres are in world space and follow the ped's current pose, so callers run
        // PreRenderPeds first and take the point just before the blow. If a part has several
        // spheres, the first one in the array is used.
        CColSphere spheres[kNumPedHitSpheres];
        const int32_t count = PedHitSpheresInWorld(&victim, spheres, kNumPedHitSpheres);
        for (int32_t i = 0; i < count; ++i)
            if (spheres[i].piece == part)
                return spheres[i].center;
        // ADD_FAILURE marks the test as failed but does not return, so the ped's position is
        // handed back just to give the caller a value.
        ADD_FAILURE() << "no sphere of part " << int(part);
        return victim.GetPosition();
    }

    static float Scale(const CPed& ped) { return ped.m_pedStats ? ped.m_pedStats->m_damageTakenScale : 1.0f; }
};

TEST_F(MeleeBlowsOnTheSampleWorld, AKnifeHurtsAndFellsACivilianForOneAndAHalfSeconds)
{
    CCivilianPed& attacker = Walker(5.0f, 5.0f, 0.0f);
    attacker.m_pedType = PEDTYPE_CIVFEMALE;  // not the victim's own kind, which is mostly spared
    CCivilianPed& victim = Walker(5.0f, 5.7f, kFightPi);
    Step({}, 20);
    SampleWorldPeds::PreRenderPeds();
    attacker.m_weapons[0].m_type = WEAPONTYPE_KNIFE;
    attacker.m_pedStats = CPedStats::Get(2);  // peds of one stats record do not answer each other
    const CVector at = SphereOf(victim, PED_BODY_TORSO);

    EXPECT_TRUE(attacker.m_weapons[0].FireMelee(&attacker, at));
    // A civilian takes the weapon's 20 once, times its own scale; the doubling seen in the player
    // test does not apply here.
    EXPECT_FLOAT_EQ(victim.m_health, 100.0f - 20.0f * Scale(victim));
    EXPECT_EQ(victim.m_state, PED_STATE_FALL) << "a knife fells a civilian";
    // The weapon state is what tells a hit from a miss, because FireMelee also returns true when
    // it strikes nobody.
    EXPECT_EQ(attacker.m_weapons[0].m_state, WEAPONSTATE_HIT_LANDED);
    EXPECT_EQ(attacker.m_seekTarget, &victim);
    EXPECT_TRUE(victim.m_objective == 8 || victim.m_objective == 10) << "the victim answers the attack";
}

TEST_F(MeleeBlowsOnTheSampleWorld, ABlowThatMissesEverySphereHurtsNobody)
{
    CCivilianPed& attacker = Walker(5.0f, 5.0f, 0.0f);
    attacker.m_pedType = PEDTYPE_CIVFEMALE;
    CCivilianPed& victim = Walker(5.0f, 5.7f, kFightPi);
    Step({}, 20);
    SampleWorldPeds::PreRenderPeds();
    attacker.m_weapons[0].m_type = WEAPONTYPE_BASEBALLBAT;
    // With no reach of its own, the weapon hits only if the point itself lies inside a sphere, so
    // the two blows below differ in position alone.
    CWeaponInfo::ms_apWeaponInfo[WEAPONTYPE_BASEBALLBAT].m_hitRadius = 0.0f;
    // Just beside the head: no sphere holds the point.
    const CVector head = SphereOf(victim, PED_BODY_HEAD);
    EXPECT_TRUE(attacker.m_weapons[0].FireMelee(&attacker, head + CVector(0.4f, 0.0f, 0.0f)));
    EXPECT_FLOAT_EQ(victim.m_health, 100.0f);
    EXPECT_NE(attacker.m_weapons[0].m_state, WEAPONSTATE_HIT_LANDED);
    // Inside the head's sphere with no reach of its own: the blow lands.
    EXPECT_TRUE(attacker.m_weapons[0].FireMelee(&attacker, head));
    EXPECT_LT(victim.m_health, 100.0f);
}

TEST_F(MeleeBlowsOnTheSampleWorld, AKnifeDealsAPlayerDoubleAndFellsOnlyAcrossThirty)
{
    struct Case
    {
        float health;
        bool falls;
    };
    // Each blow costs the player 40 x 0.33 = 13.2. 100 becomes 86.8 and the player stays up; 40
    // becomes 26.8, which crosses 30, and the player falls.
    const Case table[] = {{100.0f, false}, {40.0f, true}};
    CPlayerPed& player = Player();
    CCivilianPed& attacker = Walker(5.0f, 4.3f, 0.0f);
    Step({}, 20);
    attacker.m_weapons[0].m_type = WEAPONTYPE_KNIFE;
    for (const Case& c : table) {
        SCOPED_TRACE(c.health);
        player.m_health = c.health;
        // The second row must start from a standing player, or a fall could not be put down to
        // this row's blow.
        player.m_state = PED_STATE_IDLE;
        SampleWorldPeds::PreRenderPeds();
        // Pose and point are taken anew in each row, so the blow is aimed at where the torso is
        // now.
        const CVector at = SphereOf(player, PED_BODY_TORSO);
        attacker.m_weapons[0].FireMelee(&attacker, at);
        // A player takes a third of a hit: twice the knife's 20.
        EXPECT_NEAR(player.m_health, c.health - 40.0f * 0.33f, 0.01f);
        EXPECT_EQ(player.m_state == PED_STATE_FALL, c.falls);
    }
}

TEST_F(MeleeBlowsOnTheSampleWorld, APedOfTheAttackersOwnKindIsMostlySpared)
{
    CCivilianPed& attacker = Walker(5.0f, 5.0f, 0.0f);
    CCivilianPed& victim = Walker(5.0f, 5.7f, kFightPi);
    ASSERT_EQ(attacker.m_pedType, victim.m_pedType);
    Step({}, 20);
    SampleWorldPeds::PreRenderPeds();
    attacker.m_weapons[0].m_type = WEAPONTYPE_BRASSKNUCKLE;
    const CVector at = SphereOf(victim, PED_BODY_TORSO);
    int32_t hits = 0;
    for (int32_t i = 0; i < 64; ++i) {
        // Health is refilled before every swing, so a value under 100 afterwards belongs to this
        // swing alone and adds exactly one to the count.
        victim.m_health = 100.0f;
        victim.m_state = PED_STATE_IDLE;
        attacker.m_weapons[0].FireMelee(&attacker, at);
        hits += victim.m_health < 100.0f;
    }
    EXPECT_LE(hits, 8) << "one blow in 32 lands";
    // The one it seeks is not spared.
    attacker.SetRef(attacker.m_seekTarget, static_cast<CEntity*>(&victim));
    victim.m_health = 100.0f;
    victim.m_state = PED_STATE_IDLE;
    attacker.m_weapons[0].FireMelee(&attacker, at);
    EXPECT_LT(victim.m_health, 100.0f);
}

// A blow at a parked sedan on the street lands on the part its collision has where the
// blow falls: a bat hard enough to crack the impact threshold damages the door it strikes
// and no other; an ordinary blow stays under the threshold and damages nothing.
class MeleeBlowsOnACar : public SampleWorldPedTest
{
protected:
    MeleeBlowsOnACar() : SampleWorldPedTest(true) {}
};

TEST_F(MeleeBlowsOnACar, ABlowOnACarDamagesThePartItStrikes)
{
    struct Case
    {
        const char* what;
        int32_t damage;
        uint8_t frontLeftDoor;
    } const table[] = {{"an ordinary blow", 20, 0}, {"a crushing blow", 20000, 1}};
    CWeaponInfo& bat = CWeaponInfo::ms_apWeaponInfo[WEAPONTYPE_BASEBALLBAT];
    // The weapon table is shared by all tests, so the whole record is kept and put back at the
    // end. The checks in the loop are EXPECTs, which do not return early, so the restore is
    // reached even when one fails.
    const CWeaponInfo saved = bat;
    bat.m_fireType = WEAPON_FIRE_MELEE;
    bat.m_hitRadius = 0.1f;
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // Every row gets a new car and attacker, so the undamaged doors of one row are never
        // judged on a car already hit in another.
        CAutomobile& car = PlaceCar(kStreetX, 0.0f, VEHICLE_STATUS_ABANDONED);
        CCivilianPed& attacker = PlaceWalker(kStreetX - 1.5f, 0.5f);
        bat.m_damage = c.damage;
        attacker.m_weapons[0].m_type = WEAPONTYPE_BASEBALLBAT;
        attacker.m_weapons[0].m_state = WEAPONSTATE_READY;
        // Inside the sphere of the front-left door (piece 5) on the car's left flank.
        const CVector at = MultiplyMatrixVector(car.m_matrix, CVector(-0.68f, 0.5f, -0.1f));
        EXPECT_TRUE(attacker.m_weapons[0].FireMelee(&attacker, at));
        EXPECT_EQ(attacker.m_weapons[0].m_state, WEAPONSTATE_HIT_LANDED);
        // Doors are numbered here by the damage record, where the front left is 2; the collision
        // model calls the same door piece 5. The two numberings must not be mixed.
        EXPECT_EQ(car.m_damage.GetDoorStatus(2), c.frontLeftDoor) << "the front-left door";
        for (int32_t door : {0, 1, 3, 4, 5})
            EXPECT_EQ(car.m_damage.GetDoorStatus(door), 0) << door;
        // Both are taken away before the next row puts its own at the same spots.
        RemovePlaced(&attacker);
        RemovePlaced(&car);
    }
    bat = saved;
}

// The chainsaw's teeth on the street throw four pairs of sparks and a puff of dust, and
// the blow lands on it; a knife's blow there throws nothing and lands nowhere.
TEST_F(MeleeBlowsOnTheSampleWorld, TheChainsawThrowsSparksOffTheStreetAndAKnifeNone)
{
    // The list is static because the callback below captures nothing, and a lambda without
    // captures can still use a static local.
    static std::vector<int32_t> kinds;
    const CPedDamageServices saved = PedDamageServices_Get();
    // Starting from a copy keeps the other services as they were and replaces only the particle
    // call.
    CPedDamageServices services = saved;
    services.addParticle = [](int32_t kind, const CVector&, const CVector&, float) { kinds.push_back(kind); };
    PedDamageServices_Set(&services);
    CCivilianPed& attacker = Walker(5.0f, 5.0f, 0.0f);
    Step({}, 20);
    const CVector above(5.0f, 5.8f, SampleWorldPeds::GroundZ(5.0f, 5.8f) + 0.1f);  // just over the asphalt
    struct Case {
        int32_t type;
        size_t sparks, dust;
    };
    // Eight sparks are the four pairs. Both weapons get the same reach and the same point, so the
    // difference comes from the weapon type and not from the distance to the street.
    for (const Case& c : {Case{WEAPONTYPE_CHAINSAW, 8, 1}, Case{WEAPONTYPE_KNIFE, 0, 0}}) {
        SCOPED_TRACE(c.type);
        CWeaponInfo& info = CWeaponInfo::ms_apWeaponInfo[c.type];
        info.m_fireType = WEAPON_FIRE_MELEE;
        info.m_hitRadius = 0.3f;
        attacker.m_weapons[0].m_type = c.type;
        attacker.m_weapons[0].m_state = WEAPONSTATE_READY;
        // Record, weapon state and particle list are all reset, because what the chainsaw leaves
        // behind would otherwise fail the knife's row.
        attacker.m_collisionRecords[0] = nullptr;
        kinds.clear();
        EXPECT_TRUE(attacker.m_weapons[0].FireMelee(&attacker, above));
        EXPECT_EQ(static_cast<size_t>(std::count_if(kinds.begin(), kinds.end(), [](int32_t k) { return k <= 1; })),
                  c.sparks);
        EXPECT_EQ(static_cast<size_t>(std::count(kinds.begin(), kinds.end(), 81)), c.dust);
        // A row that expects sparks also expects the blow to land, so c.sparks > 0 doubles as the
        // landed flag here and for the collision record below.
        EXPECT_EQ(attacker.m_weapons[0].m_state == WEAPONSTATE_HIT_LANDED, c.sparks > 0);
        EXPECT_EQ(attacker.m_collisionRecords[0] != nullptr, c.sparks > 0);
    }
    PedDamageServices_Set(&saved);
}

// The attack state of a ped holding a gun. The sample world ships no gun animations: the
// pistol borrows the fist fight's group, whose first swing is its fire animation.
class PedsAttackOnTheSampleWorld : public PedsFightOnTheSampleWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PedsFightOnTheSampleWorld::SetUp());
        CWeaponInfo& pistol = CWeaponInfo::ms_apWeaponInfo[WEAPONTYPE_PISTOL];
        pistol.m_animGroup = kWeaponNoAnimGroup;
        // The times run in order: the shot at 0.1 s falls between the loop's start at 0.05 s and
        // its end at 0.3 s.
        pistol.m_animLoopStart = 0.05f;
        pistol.m_animFireTime = 0.1f;
        pistol.m_animLoopEnd = 0.3f;
    }

    static void Arm(CPed& ped)
    {
        // GiveWeapon reports the slot it used, and a negative one means the gun was not given. The
        // assertion returns from Arm only, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        const int32_t slot = ped.GiveWeapon(WEAPONTYPE_PISTOL, 30);
        ASSERT_GE(slot, 0);
        ped.SetCurrentWeaponSlot(slot);
    }
};

TEST_F(PedsAttackOnTheSampleWorld, APedToldToAttackBeforeItsDecisionTimerDoesNothing)
{
    CCivilianPed& gunman = Walker(5.0f, 5.0f, 0.0f);
    // Seven units away, the target is well beyond punching reach, so SetAttack has only the timer
    // to refuse on.
    CCivilianPed& target = Walker(5.0f, 12.0f, kFightPi);
    Step({}, 5);
    ASSERT_NO_FATAL_FAILURE(Arm(gunman));
    gunman.m_decisionTimer = CTimer::GetTimeInMilliseconds() + 1000;
    gunman.SetAttack(&target);
    EXPECT_NE(gunman.m_state, PED_STATE_ATTACK);
    // Zero is never later than the clock, so the same call now goes through; nothing else changed
    // between the two.
    gunman.m_decisionTimer = 0;
    gunman.SetAttack(&target);
    EXPECT_EQ(gunman.m_state, PED_STATE_ATTACK);
}

TEST_F(PedsAttackOnTheSampleWorld, AGunHolderRightInFrontOfAPedPunchesItInstead)
{
    CCivilianPed& gunman = Walker(5.0f, 5.0f, 0.0f);
    CCivilianPed& target = Walker(5.0f, 5.8f, kFightPi);
    Step({}, 20);
    ASSERT_NO_FATAL_FAILURE(Arm(gunman));
    const int32_t rounds = gunman.GetWeapon().m_ammoTotal;
    gunman.SetAttack(&target);
    EXPECT_EQ(gunman.m_state, PED_STATE_FIGHT);
    // Twenty frames are 0.4 s, well past the pistol's fire time of 0.1 s, so a shot would have
    // shown in the ammo by now.
    Step({}, 20);
    EXPECT_EQ(gunman.GetWeapon().m_ammoTotal, rounds) << "no shot";
}

TEST_F(PedsAttackOnTheSampleWorld, TheGunFiresFromItsSwingAndAnAimingPedGoesBackToAiming)
{
    CCivilianPed& gunman = Walker(5.0f, 5.0f, 0.0f);
    CCivilianPed& target = Walker(5.0f, 12.0f, kFightPi);
    Step({}, 5);
    ASSERT_NO_FATAL_FAILURE(Arm(gunman));
    const int32_t rounds = gunman.GetWeapon().m_ammoTotal;
    // Aiming comes first so that there is a state to return to once the attack is over.
    gunman.SetAimGun(&target);
    ASSERT_EQ(gunman.m_state, PED_STATE_AIM_GUN);
    gunman.SetAttack(&target);
    ASSERT_EQ(gunman.m_state, PED_STATE_ATTACK);
    EXPECT_EQ(gunman.GetWeapon().m_ammoTotal, rounds) << "the shot waits for the swing";
    int32_t frames = 0;
    // The ammo test comes first, so the frame that fires ends the loop without another increment
    // and frames equals the steps taken.
    while (gunman.GetWeapon().m_ammoTotal == rounds && frames++ < 25)
        Step();
    EXPECT_EQ(gunman.GetWeapon().m_ammoTotal, rounds - 1) << "one shot at the swing's fire time";
    // 0.1 s is 5 frames of 0.02 s, and the tolerance allows about three frames either way.
    EXPECT_NEAR(frames * 0.02f, 0.1f / 1.0f, 0.06f);
    // Another 0.8 s runs well past the loop's end at 0.3 s, enough for a repeated shot to show.
    Step({}, 40);
    EXPECT_EQ(gunman.GetWeapon().m_ammoTotal, rounds - 1) << "released: no second shot";
    EXPECT_EQ(gunman.m_state, PED_STATE_AIM_GUN) << "still asked to aim, it aims again";
}
