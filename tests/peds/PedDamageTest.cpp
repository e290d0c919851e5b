/*
 * Hurts test peds through ApplyDamage and reads back what came of it: health, armour, state,
 * flags, lost body parts, animations and the local player's counters. The fixture hooks lambdas
 * into the damage code's services; they capture nothing, so they write to lists and read switches
 * at namespace scope, which SetUp resets and the tests then set. Many tests walk a table of cases
 * with a fresh ped per row, so one row's harm cannot reach the next. Where a random draw decides
 * the outcome, the generator is seeded just before the hit. TearDown puts back the player's record
 * and the generator and unhooks the services and the log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/animation/Bones.h"
#include "src/core/DebugLog.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/PedDamage.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleAI.h"
#include "tests/peds/PedFigureWorld.h"

namespace {

// What the damage code hands to sendDamageReport when a hit is between the local and a remote
// player, kept in the order it was sent.
struct DamageReport
{
    // True when the local player is the one hurt, false when he is the one who did the hurting.
    bool taken;
    int32_t playerId;
    uint32_t weapon;
    uint32_t bodyPart;
    float amount;
};

// A list behind a function, since the lambda that fills it has no captures. The static outlives a
// single test, so SetUp has to clear it.
std::vector<DamageReport>& Reports()
{
    static std::vector<DamageReport> reports;
    return reports;
}

// Holds just the log lines that contain "[Error]"; the sink set in SetUp drops the others.
std::vector<std::string>& ErrorLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// One addParticle call. The kind and the place are kept; the direction and the last number are
// ignored by the lambda.
struct Particle
{
    int32_t kind;
    CVector at;
};

std::vector<Particle>& Particles()
{
    static std::vector<Particle> particles;
    return particles;
}

// The ped of "remote player 7", when a test makes one.
const CPed* gRemotePed = nullptr;
// The answer of playerResetDone. While it is false the local player takes no damage.
bool gPlayerReset = true;
// The answer of goreOn. Set to false, it keeps body parts on, both in RemoveBodyPart and in a
// lethal explosion.
bool gGoreOn = true;

// A skinned ped (every node present) at 100 health with stats that scale by 1; the
// local player's record, the generator and the seam are put back after each test.
class PedDamage : public PedFigureWorld
{
protected:
    void SetUp() override
    {
        // The whole record is copied before the counters are cleared, so TearDown also undoes the
        // ped pointer that MakeLocalPlayer writes into it.
        savedInfo = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
        // The counts these tests read start from none, whatever ran before.
        LocalInfo().hitCount = 0;
        LocalInfo().killWeight = 0.0f;
        savedRandom = GetRandomNumberState();
        Reports().clear();
        ErrorLines().clear();
        Particles().clear();
        gRemotePed = nullptr;
        gPlayerReset = true;
        gGoreOn = true;
        CPedDamageServices services;
        // The null check matters: gRemotePed is null in tests without a remote player, and a null
        // damager would then compare equal to it and pass for player 7.
        services.remotePlayerId = [](const CPed* p) { return p && p == gRemotePed ? 7 : -1; };
        services.sendDamageReport = [](bool taken, int32_t id, uint32_t weapon, uint32_t part, float amount) {
            Reports().push_back({taken, id, weapon, part, amount});
        };
        services.playerResetDone = [](const CPed*) { return gPlayerReset; };
        services.goreOn = [] { return gGoreOn; };
        services.addParticle = [](int32_t kind, const CVector& at, const CVector&, float) {
            Particles().push_back({kind, at});
        };
        // The real reaction and not a recorder, so the test of the hurt driver can read its effect
        // on the car's AI.
        services.carDriverHurt = MakeVehicleReactToHurtDriver;
        PedDamageServices_Set(&services);
        DebugLog_SetSink([](const char* line) {
            if (std::string(line).find("[Error]") != std::string::npos)
                ErrorLines().push_back(line);
        });
        // This covers the fixture's own ped alone. Peds from NewPed that need a scale of 1 are
        // given unitStats by their tests.
        ped->m_pedStats = &unitStats;
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        PedDamageServices_Set(nullptr);
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer] = savedInfo;
        SetRandomNumberState(savedRandom);
    }

    // Makes p the local player in both places: by its type and by the focus player's record. The
    // record is put back by TearDown, the ped's type is not.
    static void MakeLocalPlayer(CPed* p)
    {
        p->m_pedType = PEDTYPE_PLAYER1;
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = reinterpret_cast<CPlayerPed*>(p);
    }
    static CPlayerInfo& LocalInfo() { return CPlayerInfo::Players[CPlayerInfo::FocusPlayer]; }

    // The next draw of the generator has (number & mask) == value.
    static void NextRandomHas(int32_t mask, int32_t value)
    {
        // Tries states from 1 upward, stepping a copy so that the state stored is the one before
        // the matching draw, and the tested code then makes that draw itself. The value must fit
        // within the mask: for mask 15 and value 16 no state could match and the loop would not
        // end.
        for (uint64_t state = 1;; ++state) {
            uint64_t probe = state;
            if ((RandomNumber_Step(probe) & mask) == value) {
                SetRandomNumberState(state);
                return;
            }
        }
    }

    // Tells whether an association with that id is on the ped's clump, not how far it has blended
    // in.
    bool Playing(CPed* p, int32_t anim) { return RpAnimBlendClumpGetAssociation(ClumpOf(p), uint32_t(anim)) != nullptr; }

    CPedStats unitStats;
    CPlayerInfo savedInfo{};
    uint64_t savedRandom = 0;
};

TEST_F(PedDamage, ArmourGoesFirstThenHealthAndThePedDiesBelowOne)
{
    struct Case
    {
        const char* name;
        bool player;
        float scale;
        float health, armour, amount;
        float healthAfter, armourAfter;
        bool killed;
        bool remembered;
    };
    // Armour is spent first: of 30 points, 20 go to the armour and 10 to health, 100 to 90. Health
    // that ends below one means death and is set to 0, so 31 - 30 = 1 lives and 30 - 30 = 0 dies.
    // The player's row gives 100 * 0.33 = 33 off, so the 0.5 of the stats does not count for
    // players.
    const Case cases[] = {
        {"health only", false, 1.0f, 100, 0, 30, 70, 0, false, true},
        {"armour used up", false, 1.0f, 100, 20, 30, 90, 0, false, true},
        {"armour absorbs all", false, 1.0f, 100, 50, 30, 100, 20, false, false},
        {"left at exactly one", false, 1.0f, 31, 0, 30, 1, 0, false, true},
        {"killed", false, 1.0f, 30, 0, 30, 0, 0, true, true},
        {"stats scale", false, 0.5f, 100, 0, 30, 85, 0, false, true},
        {"players take a third", true, 0.5f, 100, 0, 100, 67, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCivilianPed* p = NewPed();
        ASSERT_NE(p, nullptr);
        // Lives on the stack for one pass; p points at it, so p is deleted before the pass ends.
        CPedStats stats;
        stats.m_damageTakenScale = c.scale;
        p->m_pedStats = &stats;
        if (c.player)
            p->m_pedType = PEDTYPE_PLAYER2;
        p->m_health = c.health;
        p->m_armour = c.armour;
        // A silenced pistol never takes a limb off: the table is about the sums.
        EXPECT_EQ(p->ApplyDamage(ped, WEAPONTYPE_PISTOL_SILENCED, PED_BODY_HEAD, 0, c.amount), c.killed);
        EXPECT_NEAR(p->m_health, c.healthAfter, 1e-4f);
        EXPECT_FLOAT_EQ(p->m_armour, c.armourAfter);
        EXPECT_EQ(p->m_state == PED_STATE_DIE, c.killed);
        // 255 means no weapon has been noted. A hit that armour takes in full leaves both the
        // weapon and the damager unset.
        EXPECT_EQ(p->m_lastDamageWeapon, c.remembered ? WEAPONTYPE_PISTOL_SILENCED : 255);
        EXPECT_EQ(p->m_lastDamageEntity, c.remembered ? ped : nullptr);
        EXPECT_FALSE(p->m_pedFlags.componentRemoved);
        delete p;
    }
}

TEST_F(PedDamage, ProofsAndStatesRefuseOnlyTheirOwnCauses)
{
    // A ped that is no player does the damage, so the hits are worked out here and not turned into
    // reports.
    CCivilianPed* other = NewPed();
    ASSERT_NE(other, nullptr);
    struct Case
    {
        const char* name;
        std::function<void(CPed*)> setup;
        uint32_t cause;
        bool taken;
    };
    // Refused causes stand beside ones that get through the same flag. Bit 25 stops the pistol,
    // the sniper's alternative and the bullet cause, yet lets the silenced pistol and fists pass,
    // and in the fall state it no longer stops the pistol.
    const Case cases[] = {
        {"dying", [](CPed* p) { p->m_state = PED_STATE_DIE; }, WEAPONTYPE_PISTOL, false},
        {"dead", [](CPed* p) { p->m_state = PED_STATE_DEAD; }, WEAPONTYPE_PISTOL, false},
        {"cannot drown", [](CPed* p) { p->m_pedFlags.canDrown = false; }, DAMAGE_CAUSE_DROWNING, false},
        {"can drown", [](CPed* p) { p->m_pedFlags.canDrown = true; }, DAMAGE_CAUSE_DROWNING, true},
        {"collision off", [](CPed* p) { p->m_flags.usesCollision = false; }, WEAPONTYPE_PISTOL, false},
        {"collision off, drowning",
         [](CPed* p) {
             // Both flags are set so that the drowning check passes and the row tests one thing:
             // switched-off collision does not stop drowning as it stops a pistol.
             p->m_flags.usesCollision = false;
             p->m_pedFlags.canDrown = true;
         },
         DAMAGE_CAUSE_DROWNING, true},
        {"local player only", [](CPed* p) { p->m_flags.bit29 = true; }, WEAPONTYPE_PISTOL, false},
        {"local player only, explosion", [](CPed* p) { p->m_flags.bit29 = true; }, DAMAGE_CAUSE_EXPLOSION, true},
        {"bullet-proof pistol", [](CPed* p) { p->m_flags.bit25 = true; }, WEAPONTYPE_PISTOL, false},
        {"bullet-proof sniper alt", [](CPed* p) { p->m_flags.bit25 = true; }, WEAPONTYPE_SNIPERRIFLE_ALT, false},
        {"bullet-proof bullet cause", [](CPed* p) { p->m_flags.bit25 = true; }, DAMAGE_CAUSE_BULLET, false},
        {"bullet-proof silenced", [](CPed* p) { p->m_flags.bit25 = true; }, WEAPONTYPE_PISTOL_SILENCED, true},
        {"bullet-proof fists", [](CPed* p) { p->m_flags.bit25 = true; }, WEAPONTYPE_UNARMED, true},
        {"bullet-proof but falling",
         [](CPed* p) {
             p->m_flags.bit25 = true;
             p->m_state = PED_STATE_FALL;
         },
         WEAPONTYPE_PISTOL, true},
        {"melee-proof fists", [](CPed* p) { p->m_flags.bit28 = true; }, WEAPONTYPE_UNARMED, false},
        {"melee-proof knife", [](CPed* p) { p->m_flags.bit28 = true; }, WEAPONTYPE_KNIFE, false},
        {"explosion-proof grenade", [](CPed* p) { p->m_flags.bit17 = true; }, WEAPONTYPE_GRENADE, false},
        {"explosion-proof molotov", [](CPed* p) { p->m_flags.bit17 = true; }, WEAPONTYPE_MOLOTOV, false},
        {"fire-proof flames", [](CPed* p) { p->m_flags.bit26 = true; }, WEAPONTYPE_FTHROWER, false},
        {"collision-proof car", [](CPed* p) { p->m_flags.bit27 = true; }, DAMAGE_CAUSE_VEHICLE, false},
        {"collision-proof fall", [](CPed* p) { p->m_flags.bit27 = true; }, DAMAGE_CAUSE_FALL, false},
        {"collision-proof camera", [](CPed* p) { p->m_flags.bit27 = true; }, WEAPONTYPE_CAMERA, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCivilianPed* p = NewPed();
        ASSERT_NE(p, nullptr);
        p->m_pedStats = &unitStats;
        c.setup(p);
        // Read after the setup, because some rows start the ped dying, dead or falling; the hit
        // must leave that state as it was.
        const int32_t state = p->m_state;
        // False for the taken rows too: the result tells whether the hit killed, and 10 points off
        // 100 do not.
        EXPECT_FALSE(p->ApplyDamage(other, c.cause, PED_BODY_TORSO, 0, 10.0f));
        EXPECT_FLOAT_EQ(p->m_health, c.taken ? 90.0f : 100.0f);
        EXPECT_EQ(p->m_lastDamageWeapon, c.taken ? c.cause : 255u);
        EXPECT_EQ(p->m_state, state);
        delete p;
    }
    // A proof or a state turns damage away silently. An error line is kept for causes and body
    // parts that are not known.
    EXPECT_TRUE(ErrorLines().empty());
    delete other;
}

TEST_F(PedDamage, UnknownCausesAndBodyPartsAreRefusedWithOneLine)
{
    const struct
    {
        // The two large values are negative when read as signed, so a signed check of the upper
        // bound alone would let them through.
        uint32_t cause, part;
    } cases[] = {{55, PED_BODY_TORSO}, {0xFFFFFFFFu, PED_BODY_TORSO}, {WEAPONTYPE_AK47, 7}, {WEAPONTYPE_AK47, 0x80000000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause * 100 + c.part);
        ErrorLines().clear();
        // 500 points would kill a ped at 100 health, so an untouched health shows that the refusal
        // comes before the sums. The same ped serves all four rows and must still be whole for the
        // last hit below, 100 - 5 = 95.
        EXPECT_FALSE(ped->ApplyDamage(nullptr, c.cause, c.part, 0, 500.0f));
        EXPECT_EQ(ErrorLines().size(), 1u);
        EXPECT_FLOAT_EQ(ped->m_health, 100.0f);
        EXPECT_EQ(ped->m_lastDamageWeapon, 255);
        EXPECT_FALSE(ped->m_pedFlags.componentRemoved);
    }
    // The last known ones are used.
    EXPECT_FALSE(ped->ApplyDamage(nullptr, DAMAGE_CAUSE_FALL, PED_BODY_HEAD, 0, 5.0f));
    EXPECT_FLOAT_EQ(ped->m_health, 95.0f);
}

TEST_F(PedDamage, RifleShotsTakeOffThePartTheyHitAndKill)
{
    const struct
    {
        uint32_t part;
        int32_t node;  // -1: nothing comes off
        int32_t anim;
    } cases[] = {
        {PED_BODY_NONE, -1, 13},     {PED_BODY_TORSO, -1, 18},   {PED_BODY_LEFT_ARM, 3, 19}, {PED_BODY_RIGHT_ARM, 4, 20},
        {PED_BODY_LEFT_LEG, 7, 21}, {PED_BODY_RIGHT_LEG, 8, 22}, {PED_BODY_HEAD, 2, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        CCivilianPed* p = NewPed();
        ASSERT_NE(p, nullptr);
        p->m_pedStats = &unitStats;
        // One point would leave 99 health, so where this returns true it is the loss of the arm,
        // leg or head that kills. Shots at the torso or at no part take just the point.
        const bool killed = p->ApplyDamage(ped, WEAPONTYPE_AK47, c.part, 0, 1.0f);
        EXPECT_EQ(killed, c.node >= 0);
        EXPECT_EQ(p->m_pedFlags.componentRemoved, c.node >= 0);
        EXPECT_EQ(p->m_removedComponent, c.node >= 0 ? c.node : 255);
        if (killed) {
            EXPECT_EQ(p->m_state, PED_STATE_DIE);
            if (c.anim == 17) {
                EXPECT_TRUE(Playing(p, c.anim));
            }
        } else {
            EXPECT_FLOAT_EQ(p->m_health, 99.0f);
        }
        delete p;
    }
}

TEST_F(PedDamage, WhichShotsMayTakeOffAHead)
{
    struct Case
    {
        const char* name;
        uint32_t weapon;
        int32_t draw;  // the generator's next number & 15; -1: no draw matters
        bool player;
        bool noBodyPartDamage;
        bool beheaded;
    };
    // The silenced pistol and the desert eagle get draw 0, which does let the plain pistol behead,
    // so it is the weapon that refuses. The shotgun is less strict than the pistol: 8 passes
    // because 8 & 7 is 0, while 3 & 7 is 3. A player victim and a ped with noBodyPartDamage keep
    // their heads even against the rifle.
    const Case cases[] = {
        {"sniper", WEAPONTYPE_SNIPERRIFLE, -1, false, false, true},
        {"silenced pistol", WEAPONTYPE_PISTOL_SILENCED, 0, false, false, false},
        {"desert eagle", WEAPONTYPE_DESERT_EAGLE, 0, false, false, false},
        {"pistol, lucky draw", WEAPONTYPE_PISTOL, 0, false, false, true},
        {"pistol, other draw", WEAPONTYPE_PISTOL, 5, false, false, false},
        {"shotgun, one in eight", WEAPONTYPE_SHOTGUN, 8, false, false, true},
        {"shotgun, other draw", WEAPONTYPE_SHOTGUN, 3, false, false, false},
        {"mp5, lucky draw", WEAPONTYPE_MP5, 0, false, false, true},
        {"bullet cause, lucky draw", DAMAGE_CAUSE_BULLET, 0, false, false, true},
        {"player victim", WEAPONTYPE_AK47, -1, true, false, false},
        {"no body part damage", WEAPONTYPE_AK47, -1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCivilianPed* p = NewPed();
        ASSERT_NE(p, nullptr);
        p->m_pedStats = &unitStats;
        if (c.player)
            p->m_pedType = PEDTYPE_PLAYER3;
        p->m_pedFlags.noBodyPartDamage = c.noBodyPartDamage;
        // Seeded right before the hit. The test relies on the beheading draw being the first one
        // ApplyDamage makes on this path; a new draw ahead of it would shift the outcome.
        if (c.draw >= 0)
            NextRandomHas(15, c.draw);
        // The one point of damage cannot kill by itself, so killed and beheaded come to the same
        // here.
        EXPECT_EQ(p->ApplyDamage(ped, c.weapon, PED_BODY_HEAD, 0, 1.0f), c.beheaded);
        EXPECT_EQ(p->m_removedComponent, c.beheaded ? kPedNodeHead : 255);
        delete p;
    }
}

TEST_F(PedDamage, HitsBetweenTheLocalAndARemotePlayerOnlyGoToTheServer)
{
    CCivilianPed* remote = NewPed(PEDTYPE_PLAYER2);
    CVehicle* car = new CVehicle(1);
    ASSERT_TRUE(remote && car);
    MakeLocalPlayer(ped);
    gRemotePed = remote;
    // Lets the third row trace the damage from the car to its driver, the remote player.
    car->SetDriver(remote);

    struct Case
    {
        const char* name;
        CPed* victim;
        CEntity* damager;
        bool taken;
    };
    const Case cases[] = {
        {"local shoots remote", remote, ped, false},
        {"remote shoots local", ped, remote, true},
        {"remote runs local over", ped, car, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reports().clear();
        // 250 would kill even after the player's third (82.5 would not, but the limb and the raw
        // sum would show): the report must carry the amount as given, before any scaling.
        EXPECT_FALSE(c.victim->ApplyDamage(c.damager, WEAPONTYPE_M4, PED_BODY_LEFT_ARM, 2, 250.0f));
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(Reports()[0].taken, c.taken);
        EXPECT_EQ(Reports()[0].playerId, 7);
        EXPECT_EQ(Reports()[0].weapon, uint32_t(WEAPONTYPE_M4));
        EXPECT_EQ(Reports()[0].bodyPart, uint32_t(PED_BODY_LEFT_ARM));
        EXPECT_FLOAT_EQ(Reports()[0].amount, 250.0f);
        for (CPed* p : {static_cast<CPed*>(ped), static_cast<CPed*>(remote)}) {
            // Neither side is hurt here, whichever way the hit went: the report is the whole
            // effect.
            EXPECT_FLOAT_EQ(p->m_health, 100.0f);
            EXPECT_FALSE(p->m_pedFlags.componentRemoved);
        }
    }
    // The local player's own shot at the remote one is not counted as a hit either.
    EXPECT_EQ(LocalInfo().hitCount, 0u);

    // A player-type ped that is nobody's remote player is hurt here.
    Reports().clear();
    // With no ped answering as player 7, the same PLAYER2 ped is hurt on the spot: 30 * 0.33 =
    // 9.9, which leaves 90.1.
    gRemotePed = nullptr;
    EXPECT_FALSE(remote->ApplyDamage(ped, WEAPONTYPE_PISTOL_SILENCED, PED_BODY_TORSO, 0, 30.0f));
    EXPECT_TRUE(Reports().empty());
    EXPECT_NEAR(remote->m_health, 90.1f, 1e-4f);
    delete car;
    delete remote;
}

TEST_F(PedDamage, TheLocalPlayerIsSparedWhileFrozenAndFromFlamesWhenFireProof)
{
    CCivilianPed* other = NewPed();
    ASSERT_NE(other, nullptr);
    MakeLocalPlayer(ped);
    struct Case
    {
        const char* name;
        bool reset, fireProof;
        uint32_t cause;
        bool taken;
    };
    // The fire protection here is the one in the player's record, not the ped's own flag. It stops
    // the flamethrower and the molotov but not the pistol.
    const Case cases[] = {
        {"frozen", false, false, WEAPONTYPE_PISTOL, false},
        {"fire-proof flames", true, true, WEAPONTYPE_FTHROWER, false},
        {"fire-proof molotov", true, true, WEAPONTYPE_MOLOTOV, false},
        {"fire-proof pistol", true, true, WEAPONTYPE_PISTOL, true},
        {"flames", true, false, WEAPONTYPE_FTHROWER, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ped->m_health = 100.0f;
        gPlayerReset = c.reset;
        LocalInfo().fireProof = c.fireProof;
        // Cleared for each row, so a time of 777000 afterwards can come from this hit alone; a
        // refused hit must leave it at 0.
        LocalInfo().lastHealthDamageTime = 0;
        CTimer::SetTimeInMilliseconds(777000);
        ped->ApplyDamage(other, c.cause, PED_BODY_TORSO, 0, 30.0f);
        EXPECT_NEAR(ped->m_health, c.taken ? 90.1f : 100.0f, 1e-4f);
        EXPECT_EQ(LocalInfo().lastHealthDamageTime, c.taken ? 777000u : 0u);
    }
    delete other;
}

TEST_F(PedDamage, TheLocalPlayersHitsAndKillsAreCounted)
{
    CCivilianPed* victim = NewPed();
    ASSERT_NE(victim, nullptr);
    victim->m_pedStats = &unitStats;
    MakeLocalPlayer(ped);
    victim->ApplyDamage(ped, WEAPONTYPE_UNARMED, PED_BODY_TORSO, 0, 3.0f);  // too weak to count
    EXPECT_EQ(LocalInfo().hitCount, 0u);
    victim->ApplyDamage(ped, WEAPONTYPE_UNARMED, PED_BODY_TORSO, 0, 4.0f);
    EXPECT_EQ(LocalInfo().hitCount, 1u);
    // The ped has 100 - 3 - 4 = 93 health left, so this hit kills. It raises the count by 11, from
    // 1 to 12.
    EXPECT_TRUE(victim->ApplyDamage(ped, WEAPONTYPE_UNARMED, PED_BODY_TORSO, 2, 200.0f));
    EXPECT_EQ(LocalInfo().hitCount, 12u);
    EXPECT_FLOAT_EQ(LocalInfo().killWeight, 5.0f);
    EXPECT_EQ(victim->m_threatPed, ped);
    EXPECT_TRUE(Playing(victim, 27));  // from behind
    delete victim;
}

TEST_F(PedDamage, AFallRollingOutOfACarLeavesFiveAtMost)
{
    const struct
    {
        float health, amount, after;
    } cases[] = {{3, 10, 3}, {8, 10, 5}, {30, 10, 20}, {0.5f, 10, 0}};
    // The fall cannot take health below 5, or below what the ped had if that was less: 8 - 10 ends
    // at 5, 3 stays 3, and 30 - 10 = 20 is not touched by the limit. At 0.5 the health kept is
    // under one, so the ped dies with 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        CCivilianPed* p = NewPed();
        ASSERT_NE(p, nullptr);
        p->m_pedStats = &unitStats;
        // The animation of rolling out of the car is what makes the limit apply, so it has to be
        // on the clump before the hit.
        ASSERT_NE(CAnimManager::AddAnimation(ClumpOf(p), 0, 139), nullptr);
        p->m_health = c.health;
        EXPECT_EQ(p->ApplyDamage(nullptr, DAMAGE_CAUSE_FALL, PED_BODY_NONE, 0, c.amount), c.after == 0.0f);
        EXPECT_FLOAT_EQ(p->m_health, c.after);
        delete p;
    }
}

TEST_F(PedDamage, ALethalHitInACarLeavesTheDriverAtOneDependsOnSpeedAndRestartsTheCarsAI)
{
    const struct
    {
        const char* name;
        float speed;
        bool dying;
        int32_t objective;
        uint8_t status;
    } cases[] = {
        {"slow car", 0.0f, false, 38, VEHICLE_STATUS_AI_HIT},
        {"fast car", 0.5f, true, 0, VEHICLE_STATUS_ABANDONED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCivilianPed* driver = NewPed();
        CVehicle* car = new CVehicle(1);
        ASSERT_TRUE(driver && car);
        driver->m_pedStats = &unitStats;
        car->SetStatus(VEHICLE_STATUS_AI);
        car->SetDriver(driver);
        // The seat is set up by hand from both sides, the car's driver and the ped's vehicle, flag
        // and state, without the game's own way of getting in.
        driver->SetRef(driver->m_vehicle, car);
        driver->m_inVehicle = 1;
        driver->m_state = PED_STATE_DRIVING;
        car->m_moveSpeed = CVector(c.speed, 0.0f, 0.0f);  // the driver's push on sitting down goes
        car->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        // Values other than the expected ones, so that a reset which did not happen would show.
        car->m_ai.mission = 7;  // its AI on some errand, swerving
        car->m_ai.tempAction = 9;
        car->m_ai.cruiseSpeed = 20;
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        // False in both rows, even for the fast car, whose driver goes into the dying state with
        // one point of health left.
        EXPECT_FALSE(driver->ApplyDamage(ped, WEAPONTYPE_PISTOL, PED_BODY_TORSO, 0, 500.0f));
        // The hit car's AI starts afresh and reacts to its hurt driver: no errand, no
        // speed, the reaction for two seconds.
        EXPECT_EQ(car->m_ai.mission, 0);
        EXPECT_EQ(car->m_ai.cruiseSpeed, 0);
        EXPECT_EQ(car->m_ai.tempAction, kTempActionDriverHurt);
        EXPECT_EQ(car->m_ai.tempActionEndTime, now + 2000);
        EXPECT_EQ(car->m_ai.stuckSince, now);
        EXPECT_FLOAT_EQ(driver->m_health, 1.0f);
        EXPECT_EQ(driver->m_state == PED_STATE_DIE, c.dying);
        EXPECT_EQ(driver->m_objective, c.objective);
        EXPECT_EQ(car->GetStatus(), c.status);
        car->RemoveDriver();
        // The car is deleted first, so the driver must let go of it beforehand.
        driver->SetRef(driver->m_vehicle, static_cast<CVehicle*>(nullptr));
        driver->m_inVehicle = 0;
        delete car;
        delete driver;
    }
}

TEST_F(PedDamage, RemovingABodyPartBleedsWhereItWasUnlessGoreIsOff)
{
    CVector shoulder;
    // Read before the arm comes off, to compare with the place where the bleeding starts.
    ASSERT_TRUE(CPed::GetBonePosition(ped->m_boneAim, shoulder, kPedNodeLeftUpperArm));

    gGoreOn = false;
    ped->RemoveBodyPart(kPedNodeLeftUpperArm);
    EXPECT_FALSE(ped->m_pedFlags.componentRemoved);
    EXPECT_TRUE(Particles().empty());

    gGoreOn = true;
    // The same call as with gore off, now taking effect, so it was the switch alone that held it
    // back.
    ped->RemoveBodyPart(kPedNodeLeftUpperArm);
    EXPECT_TRUE(ped->m_pedFlags.componentRemoved);
    EXPECT_EQ(ped->m_removedComponent, kPedNodeLeftUpperArm);
    ASSERT_EQ(Particles().size(), 17u);
    EXPECT_EQ(Particles()[0].kind, 76);
    EXPECT_EQ(Particles()[16].kind, 7);
    EXPECT_FLOAT_EQ(Particles()[0].at.z, shoulder.z);

    // A model without the node: one printed line and nothing else.
    AnimBlendFrameData* thigh = ped->m_boneFrames[kPedNodeRightThigh];
    // Plays a model that lacks this node. The pointer is put back before the checks, so the figure
    // is whole again whatever they find.
    ped->m_boneFrames[kPedNodeRightThigh] = nullptr;
    // The message goes to standard output and not to the debug log, so the sink would not see it.
    testing::internal::CaptureStdout();
    ped->RemoveBodyPart(kPedNodeRightThigh);
    const std::string out = testing::internal::GetCapturedStdout();
    ped->m_boneFrames[kPedNodeRightThigh] = thigh;
    EXPECT_EQ(out, "Trying to remove ped component\n");
    // A removal that fails must not overwrite the part noted before.
    EXPECT_EQ(ped->m_removedComponent, kPedNodeLeftUpperArm);
}

TEST_F(PedDamage, TheHeadIsFoundAboveOrBelowAHeight)
{
    const rw::Matrix* head = ped->GetBoneMatrix(ConvertPedNode2BoneTag(kPedNodeHead));
    ASSERT_NE(head, nullptr);
    const float above = head->pos.z - ped->GetPosition().z;
    // A centimetre to either side of the head's measured height brackets the comparison without
    // testing exact equality.
    EXPECT_TRUE(ped->IsHeadAbove(above - 0.01f));
    EXPECT_FALSE(ped->IsHeadAbove(above + 0.01f));

    // A point one up in the head's space lies along the head's up axis.
    CVector point(0.0f, 0.0f, 0.0f);
    // Changes the point in place. Being the zero point of the head's space, it must come out at
    // the head's own position.
    ped->TransformToNode(point, kPedNodeHead);
    EXPECT_NEAR(point.z, head->pos.z, 1e-5f);
    CVector outside(1.0f, 2.0f, 3.0f);
    // Node 19 is refused and the point comes back as it was.
    ped->TransformToNode(outside, 19);
    EXPECT_FLOAT_EQ(outside.y, 2.0f);
}

}  // namespace

namespace {

TEST_F(PedDamage, TheLastDamagerIsForgottenWhenEitherPedGoes)
{
    CCivilianPed* shooter = NewPed();
    CCivilianPed* victim = NewPed();
    ASSERT_TRUE(shooter && victim);
    victim->ApplyDamage(shooter, WEAPONTYPE_PISTOL_SILENCED, PED_BODY_TORSO, 0, 10.0f);
    ASSERT_EQ(victim->m_lastDamageEntity, shooter);
    // The victim holds a registered reference, so the shooter's end sets it to null and leaves no
    // pointer to freed memory.
    delete shooter;
    EXPECT_EQ(victim->m_lastDamageEntity, nullptr);

    // The victim going first leaves nothing of it in the damager's references.
    shooter = NewPed();
    ASSERT_NE(shooter, nullptr);
    victim->ApplyDamage(shooter, WEAPONTYPE_PISTOL_SILENCED, PED_BODY_TORSO, 0, 10.0f);
    delete victim;
    // A victim that stayed on this list would have its freed memory written to when the shooter is
    // deleted and its references are cleared.
    EXPECT_EQ(shooter->m_references, nullptr);
    delete shooter;
}

}  // namespace

namespace {

TEST_F(PedDamage, BladesMakeAmbientPedsBleed)
{
    const struct
    {
        uint32_t weapon;
        bool player;
        uint8_t bleed;
    } cases[] = {
        {WEAPONTYPE_KNIFE, false, 200},   {WEAPONTYPE_POOLCUE, false, 200}, {WEAPONTYPE_KATANA, false, 200},
        {WEAPONTYPE_CHAINSAW, false, 200}, {WEAPONTYPE_KNIFE, true, 0},      {WEAPONTYPE_BASEBALLBAT, false, 0},
        {WEAPONTYPE_PISTOL, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weapon * 10 + c.player);
        CCivilianPed* p = NewPed(c.player ? PEDTYPE_PLAYER4 : PEDTYPE_CIVMALE);
        ASSERT_NE(p, nullptr);
        // One point is enough: the bleeding depends on the weapon and on who is hit, so the knife
        // gives 200 to a civilian and 0 to a player.
        p->ApplyDamage(ped, c.weapon, PED_BODY_TORSO, 0, 1.0f);
        EXPECT_EQ(p->m_bleedCounter, c.bleed);
        delete p;
    }
}

TEST_F(PedDamage, ALethalExplosionBlowsAmbientPedsApartWhenGoreIsOn)
{
    struct Case
    {
        const char* name;
        bool gore;
        bool player;
        float amount;
        int32_t bits;       // the generator's next number & 31
        int32_t removed;    // the last node taken off, 255 none
    };
    // Each set bit of the draw stands for a part: 0x4 takes the head. 0x11 has two bits set, and
    // the ped's field remembers just the last part removed, here the left thigh. The other rows
    // show that gore, a lethal amount and a victim who is no player are all needed.
    const Case cases[] = {
        {"gore", true, false, 150, 0x4, kPedNodeHead},
        {"several parts", true, false, 150, 0x11, kPedNodeLeftThigh},
        {"no bits", true, false, 150, 0, 255},
        {"gore off", false, false, 150, 0x4, 255},
        {"not lethal", true, false, 50, 0x4, 255},
        {"player", true, true, 500, 0x4, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCivilianPed* p = NewPed(c.player ? PEDTYPE_PLAYER2 : PEDTYPE_CIVMALE);
        ASSERT_NE(p, nullptr);
        p->m_pedStats = &unitStats;
        gGoreOn = c.gore;
        NextRandomHas(31, c.bits);
        p->ApplyDamage(nullptr, DAMAGE_CAUSE_EXPLOSION, PED_BODY_NONE, 0, c.amount);
        EXPECT_EQ(p->m_removedComponent, c.removed);
        // Death does not hang on losing parts: with gore off 150 points still kill, and the player
        // dies from 500 * 0.33 = 165. The row with 50 points lives.
        EXPECT_EQ(p->m_state == PED_STATE_DIE, c.amount * (c.player ? 0.33f : 1.0f) >= 100.0f || c.removed != 255);
        delete p;
    }
}

// Cause and body part together pick the fall. At the same car speed of 0.5, being run over at the
// torso blends in at 10 and plays at 9, the plain vehicle cause blends at 8 and plays at 1, and a
// hit on no part plays another animation at 4 and 1.
TEST_F(PedDamage, AVehicleKnocksAPedDownHarderTheFasterItGoes)
{
    CVehicle* car = new CVehicle(1);
    ASSERT_NE(car, nullptr);
    const struct
    {
        uint32_t cause;
        uint32_t part;
        float carSpeed;
        float delta, speed;
    } cases[] = {
        {DAMAGE_CAUSE_VEHICLE, PED_BODY_TORSO, 0.5f, 8.0f, 1.0f},  // speed left as it is
        {DAMAGE_CAUSE_RUN_OVER, PED_BODY_TORSO, 0.5f, 10.0f, 9.0f},
        {DAMAGE_CAUSE_RUN_OVER, PED_BODY_NONE, 0.5f, 4.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause * 10 + c.part);
        CCivilianPed* p = NewPed();
        ASSERT_NE(p, nullptr);
        p->m_pedStats = &unitStats;
        car->m_moveSpeed = CVector(0.0f, c.carSpeed, 0.0f);
        // Set again in each pass, because the hit before it may have moved the generator on.
        NextRandomHas(3, 2);  // a side hit: knocked down to the right for the torso
        EXPECT_TRUE(p->ApplyDamage(car, c.cause, c.part, 0, 200.0f));
        const int32_t anim = c.part == PED_BODY_TORSO ? 24 : 27;
        const CAnimBlendAssociation* a = RpAnimBlendClumpGetAssociation(ClumpOf(p), uint32_t(anim));
        ASSERT_NE(a, nullptr);
        EXPECT_FLOAT_EQ(a->blendDelta, c.delta);
        EXPECT_FLOAT_EQ(a->speed, c.speed);
        delete p;
    }
    delete car;
}

}  // namespace
