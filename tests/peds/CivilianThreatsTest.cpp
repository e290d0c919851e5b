// A civilian's answer to a shot, a blast, a body and a hostile ped, by its nerve (the
// stats' timidity, aggression and composure), the distance and who did it: fleeing for
// how long and how fast, screaming, walking away, wandering off or attacking. The
// threats come through the event board as the shooting, blasts and deaths leave them.

#include <gtest/gtest.h>

#include "src/core/Clock.h"
#include "src/core/EventList.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedStats.h"
#include "src/renderer/Weather.h"
#include "tests/peds/PedTestSupport.h"

namespace {

enum : uint32_t { kGun = 0x100000, kBlast = 0x800000, kBody = 0x2000000 };

void* gThreatsWanderNode = reinterpret_cast<void*>(0x10);
bool ThreatsNextWanderNode(void*, int32_t direction, const CVector&, void** next, int32_t* taken)
{
    *next = gThreatsWanderNode;
    *taken = direction;
    return true;
}

}  // namespace

class CivilianThreats : public PedWorld
{
protected:
    CivilianThreats() { now = CTimer::GetTimeInMilliseconds(); }
    ~CivilianThreats() override { Clear(); }

    void Clear()
    {
        for (CCivilianPed* ped : made) {
            CWorld::Remove(ped);
            delete ped;
        }
        made.clear();
    }

    CCivilianPed& Ped(int32_t type, float x, float y)
    {
        CCivilianPed* ped = NewPed(type, x, y);
        EXPECT_NE(ped, nullptr);
        CWorld::Add(ped);
        made.push_back(ped);
        return *ped;
    }

    // The civilian at the origin facing +y, with its own nerve and no reaction delay.
    CCivilianPed& Civilian(uint32_t threats, int8_t timidity, int8_t aggression, int8_t composure)
    {
        stats.m_timidity = timidity;
        stats.m_aggression = aggression;
        stats.m_composure = composure;
        CCivilianPed& ped = Ped(PEDTYPE_CIVMALE, 0.0f, 0.0f);
        ped.m_pedStats = &stats;
        ped.m_threatMask = threats;
        ped.m_reactionDelay = 0;
        ped.m_lookTimer = 0;
        return ped;
    }

    // The first call notices the threat, the next one (a millisecond on) reacts.
    void React(CCivilianPed& ped)
    {
        ped.ReactToThreats();
        CTimer::SetTimeInMilliseconds(++now);
        ped.ReactToThreats();
    }

    uint32_t now = 0;
    CPedStats stats;
    std::vector<CCivilianPed*> made;
};

TEST_F(CivilianThreats, AShotSendsThePedAwayByItsNerve)
{
    const struct {
        const char* what;
        int8_t timidity, aggression, composure;
        int32_t shooterType;
        float distance;
        int32_t state;  // 0: stays as it was
        int32_t move;
        bool screams;
        uint32_t fleeMs;
    } cases[] = {
        {"composure below timidity, near: sprints", 60, 30, 40, PEDTYPE_CIVFEMALE, 10.0f, PED_STATE_FLEE_ENTITY,
         PED_MOVE_SPRINT, true, 10000},
        {"composure below timidity, far: runs", 60, 30, 40, PEDTYPE_CIVFEMALE, 35.0f, PED_STATE_FLEE_ENTITY,
         PED_MOVE_RUN, false, 5000},
        {"bold but unarmed, near: runs screaming", 30, 60, 40, PEDTYPE_CIVFEMALE, 15.0f, PED_STATE_FLEE_ENTITY,
         PED_MOVE_RUN, true, 5000},
        {"bold but unarmed, farther: walks away", 30, 60, 40, PEDTYPE_CIVFEMALE, 25.0f, PED_STATE_FLEE_ENTITY,
         PED_MOVE_WALK, false, 5000},
        {"even nerve, far from a civilian: walks from the spot", 50, 50, 50, PEDTYPE_CIVFEMALE, 35.0f,
         PED_STATE_FLEE_POS, PED_MOVE_WALK, false, 5000},
        {"even nerve, near a civilian: flees it", 50, 50, 50, PEDTYPE_CIVFEMALE, 10.0f, PED_STATE_FLEE_ENTITY,
         PED_MOVE_RUN, true, 10000},
        {"even nerve, a player shoots: only looks", 50, 50, 50, PEDTYPE_PLAYER1, 10.0f, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCivilianPed& ped = Civilian(kGun, c.timidity, c.aggression, c.composure);
        ped.SetIdle();
        CCivilianPed& shooter = Ped(c.shooterType, 0.0f, c.distance);
        CEventList::RegisterEvent(4, EVENT_ENTITY_PED, &shooter, &shooter, 1000);
        React(ped);
        if (c.state == 0) {
            EXPECT_EQ(ped.m_state, PED_STATE_IDLE);
        } else {
            EXPECT_EQ(ped.m_state, c.state);
            EXPECT_EQ(ped.m_moveState, c.move);
            EXPECT_EQ(ped.m_fleeTimer, now + c.fleeMs);
            if (c.state == PED_STATE_FLEE_ENTITY) {
                EXPECT_EQ(ped.m_fleeEntity, &shooter);
            }
        }
        EXPECT_EQ(bool(ped.m_pedFlags.screamWhileFleeing), c.screams);
        EXPECT_EQ(ped.m_lookTarget, &shooter) << "it looks at the shooter";
        CEventList::Initialise();
        Clear();
    }
}

TEST_F(CivilianThreats, BlastsAndBodiesScareByDistance)
{
    CPed::ms_pathServices.nextWanderNode = ThreatsNextWanderNode;
    const struct {
        const char* what;
        bool blast;  // else a body
        float distance;
        bool inWater;
        int32_t state;
        uint32_t fleeMs;
    } cases[] = {
        {"a blast 10 m away", true, 10.0f, false, PED_STATE_FLEE_POS, 2000},
        {"a blast 30 m away: wanders off", true, 30.0f, false, PED_STATE_WANDER_PATH, 0},
        {"a blast 50 m away", true, 50.0f, false, PED_STATE_IDLE, 0},
        {"a body 3 m away", false, 3.0f, false, PED_STATE_FLEE_ENTITY, 5000},
        {"a body in the water 3 m away", false, 3.0f, true, PED_STATE_FLEE_ENTITY, 2000},
        {"a body in the water 8 m away", false, 8.0f, true, PED_STATE_IDLE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCivilianPed& ped = Civilian(kBlast | kBody, 60, 30, 40);
        ped.SetIdle();
        ped.m_pedFlags.threatIsObject = 0;
        CPed* body = nullptr;
        if (c.blast) {
            CEventList::RegisterEventAtPosition(13, 1000, 0.0f, c.distance, 1.0f);
        } else {
            body = &Ped(PEDTYPE_CIVFEMALE, 0.0f, c.distance);
            body->m_health = 0.0f;
            CEventList::RegisterEvent(6, EVENT_ENTITY_PED, body, nullptr, 10000);
        }
        // A body already in the water is not noticed; one that slid in after it was
        // noticed still scares.
        ped.ReactToThreats();
        if (body)
            body->m_pedFlags.inWater = c.inWater;
        CTimer::SetTimeInMilliseconds(++now);
        ped.ReactToThreats();
        EXPECT_EQ(ped.m_state, c.state);
        if (c.fleeMs) {
            EXPECT_EQ(ped.m_fleeTimer, now + c.fleeMs);
        }
        if (c.state == PED_STATE_FLEE_ENTITY) {
            EXPECT_EQ(ped.m_fleeEntity, body);
        }
        if (c.blast && c.distance < 20.0f) {
            EXPECT_TRUE(ped.m_pedFlags.screamWhileFleeing);
        }
        CEventList::Initialise();
        Clear();
    }
}

TEST_F(CivilianThreats, AHostilePedNearbyIsFledOrFoughtByNerve)
{
    // The civilian flees a ped of a threat type whose boldness (100 - aggression) falls
    // below its own timidity, walking and for 10 s; otherwise, unarmed against an unarmed
    // threat, it stands.
    const struct {
        int8_t timidity;
        int32_t state;
    } cases[] = {{60, PED_STATE_FLEE_ENTITY}, {10, PED_STATE_IDLE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.timidity));
        CCivilianPed& hostile = Ped(PEDTYPE_CIVFEMALE, 0.0f, 5.0f);
        CPedStats tough;
        tough.m_aggression = 70;
        hostile.m_pedStats = &tough;
        CCivilianPed& ped = Civilian(CPedType::GetFlag(PEDTYPE_CIVFEMALE), c.timidity, 30, 40);
        ped.SetIdle();
        ped.m_nearbyPeds[0] = &hostile;
        ped.m_nearbyPedCount = 1;
        // The nearby peds are scanned on four frames of eight (by frame and seed).
        for (uint16_t seed = 0; seed < 8 && ped.m_threatKind == 0; ++seed) {
            ped.m_randomSeed = seed;
            ped.ReactToThreats();
        }
        ASSERT_NE(ped.m_threatKind, 0u);
        CTimer::SetTimeInMilliseconds(++now);
        ped.ReactToThreats();
        EXPECT_EQ(ped.m_state, c.state);
        if (c.state == PED_STATE_FLEE_ENTITY) {
            EXPECT_EQ(ped.m_fleeEntity, &hostile);
            EXPECT_EQ(ped.m_moveState, PED_MOVE_WALK);
            EXPECT_EQ(ped.m_fleeTimer, now + 10000);
        }
        Clear();
    }
}

TEST_F(CivilianThreats, ACivilianGlancesAtAnAttractivePedEveryFourSecondsAndOtherwiseEveryTen)
{
    CCivilianPed& ped = Civilian(0, 50, 50, 50);
    stats.m_appeal = 40;
    CCivilianPed& other = Ped(PEDTYPE_CIVFEMALE, 0.0f, 5.0f);
    CPedStats attractive;
    attractive.m_appeal = 60;
    other.m_pedStats = &attractive;
    ped.m_nearbyPeds[0] = &other;
    ped.m_nearbyPedCount = 1;
    ped.LookAtNearbyPeds();
    EXPECT_EQ(ped.m_lookTarget, &other);
    EXPECT_EQ(ped.m_lookTimer, now + 4000);
    ped.LookAtNearbyPeds();
    EXPECT_EQ(ped.m_lookTimer, now + 4000) << "not again while the timer runs";

    attractive.m_appeal = 30;
    CTimer::SetTimeInMilliseconds(now += 4001);
    ped.LookAtNearbyPeds();
    EXPECT_EQ(ped.m_lookTimer, now + 10000) << "nobody to look at";
}

// A seated civilian sits on with nothing about and stands up to flee the shooter of a shot
// it hears; a sunbather keeps to its towel at noon and gets up to wander off in the rain
// or to flee a shot.
TEST_F(CivilianThreats, SittersAndSunbathersGetUpForAShotAndSunbathersForTheRain)
{
    const uint8_t hourBefore = CClock::GetHours();
    CClock::SetTime(12, 0);
    CCivilianPed& sitter = Civilian(kGun, 60, 30, 40);
    sitter.SetWaitState(WAIT_SIT_IDLE, 30000);
    sitter.ProcessWaitState();
    EXPECT_EQ(sitter.m_waitState, WAIT_SIT_IDLE) << "nothing to fear";
    CCivilianPed& shooter = Ped(PEDTYPE_CIVFEMALE, 0.0f, 10.0f);
    CEventList::RegisterEvent(4, EVENT_ENTITY_PED, &shooter, &shooter, 1000);
    sitter.ProcessWaitState();
    EXPECT_EQ(sitter.m_waitState, WAIT_SIT_UP);
    // Up once the sit-up's time is over (its animation would end it sooner).
    CTimer::SetTimeInMilliseconds(now = sitter.m_waitTimer + 1);
    sitter.ProcessWaitState();
    EXPECT_EQ(sitter.m_state, PED_STATE_FLEE_ENTITY) << "up, then away from the shooter";
    EXPECT_EQ(sitter.m_fleeEntity, &shooter);
    CPed::ms_pathServices.nextWanderNode = ThreatsNextWanderNode;

    const struct {
        const char* what;
        float rain;
        bool shot;
        bool getsUp, flees;
    } cases[] = {
        {"dry noon", 0.0f, false, false, false},
        {"rain", 0.5f, false, true, false},
        {"a shot", 0.0f, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CEventList::Initialise();
        if (c.shot)
            CEventList::RegisterEvent(4, EVENT_ENTITY_PED, &shooter, &shooter, 1000);
        CWeather::Rain = c.rain;
        CCivilianPed& sunbather = Civilian(kGun, 60, 30, 40);
        sunbather.SetWaitState(WAIT_SUNBATHE_IDLE, 60000);
        sunbather.ProcessWaitState();
        EXPECT_EQ(sunbather.m_waitState != WAIT_SUNBATHE_IDLE, c.getsUp);
        // Getting up may finish at once (the fixture's package has no get-up animation).
        const bool flees = sunbather.m_pedFlags.fleeAfterWait || sunbather.m_state == PED_STATE_FLEE_ENTITY;
        const bool wanders = sunbather.m_pedFlags.wanderAfterWait || sunbather.m_state == PED_STATE_WANDER_PATH;
        EXPECT_EQ(flees, c.flees);
        EXPECT_EQ(wanders, c.getsUp && !c.flees);
    }
    CWeather::Rain = 0.0f;
    CEventList::Initialise();
    CClock::SetTime(hourBefore, 0);
}

// A chatting civilian whose partner turned on someone answers that one: a timid one flees.
TEST_F(CivilianThreats, AChatterWhosePartnerTurnsOnSomeoneAnswersThatOne)
{
    CCivilianPed& ped = Civilian(0, 60, 30, 40);
    CCivilianPed& partner = Ped(PEDTYPE_CIVMALE, 0.0f, 1.0f);
    CCivilianPed& rival = Ped(PEDTYPE_CIVFEMALE, 0.0f, 6.0f);
    CPedStats tough;
    tough.m_aggression = 70;
    rival.m_pedStats = &tough;
    ped.SetChat(&partner, 10000);
    partner.SetChat(&ped, 10000);
    ASSERT_EQ(ped.m_state, PED_STATE_CHAT);
    partner.SetObjective(8, &rival);
    ASSERT_EQ(partner.m_objective, 8);
    partner.m_state = PED_STATE_IDLE;
    ped.ProcessChat();
    EXPECT_NE(ped.m_state, PED_STATE_CHAT);
    EXPECT_EQ(ped.m_objective, 10) << "flees the one its partner went for";
    EXPECT_EQ(ped.m_objectiveTarget, &rival);
}
