// The stored state, idling, wandering, wait states and dying.

#include <gtest/gtest.h>

#include <vector>

#include "src/animation/AnimBlendAssociation.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// A path network of one wander node, reached from one direction only.
struct FakePaths
{
    // Holds each direction asked, in order, refused ones included, so a test can check both which
    // directions were searched and that no search took place. Being static, it outlives a test and
    // must be cleared before each check.
    static inline std::vector<int32_t> tried;
    // With -1 no direction matches, so each search fails until a test opens one.
    static inline int32_t openDirection = -1;  // kAnyDirection: every direction leads on
    // Lies just past the real directions 0 to 7, so it can't be mistaken for one of them.
    static constexpr int32_t kAnyDirection = 8;
    static inline CVector nodePosition{0.0f, 0.0f, 0.0f};
    static inline int node = 0;

    // Logs the direction before deciding. A refusal leaves both outputs untouched; a success
    // yields the single node and reports the asked direction as the one taken.
    static bool Next(void*, int32_t direction, const CVector&, void** next, int32_t* taken)
    {
        tried.push_back(direction);
        if (direction != openDirection && openDirection != kAnyDirection)
            return false;
        *next = &node;
        *taken = direction;
        return true;
    }
    // Ignores which node is asked about, so a test moves the node simply by setting nodePosition.
    static bool Position(void*, uint16_t, CVector* out)
    {
        *out = nodePosition;
        return true;
    }
};

class PedStates : public PedWorld
{
protected:
    PedStates()
    {
        // The static fakes keep their values from the previous test, so the log is emptied and the
        // directions are closed again here.
        FakePaths::tried.clear();
        FakePaths::openDirection = -1;
        CPed::ms_pathServices = CPedPathServices{FakePaths::Next, FakePaths::Position};
        ped = NewPed();
    }
    ~PedStates() override { delete ped; }

    CCivilianPed* ped = nullptr;
};

TEST_F(PedStates, OnlyLastingStatesAreStoredAndTheFirstStoredOneIsKept)
{
    ped->m_state = PED_STATE_IDLE;
    ped->StoreCurrentState();
    EXPECT_EQ(ped->m_storedState, PED_STATE_NONE);
    ped->m_state = PED_STATE_JUMP;
    ped->StoreCurrentState();
    EXPECT_EQ(ped->m_storedState, PED_STATE_NONE);

    ped->m_state = PED_STATE_WANDER_PATH;
    // A wanderer standing still is stored with the walking move state, so that restoring it sets
    // it moving again.
    ped->m_moveState = PED_MOVE_STILL;
    ped->StoreCurrentState();
    EXPECT_EQ(ped->m_storedState, PED_STATE_WANDER_PATH);
    EXPECT_EQ(ped->m_storedMoveState, PED_MOVE_WALK);
    EXPECT_TRUE(ped->m_pedFlags.resumeWander);

    // The stored state is already taken by the wander state, so this second store must not
    // overwrite it.
    ped->m_state = PED_STATE_SEEK_POS;
    ped->StoreCurrentState();
    EXPECT_EQ(ped->m_storedState, PED_STATE_WANDER_PATH);
}

TEST_F(PedStates, AChattingWandererGoesBackToItsNodeAtWalkingPace)
{
    FakePaths::openDirection = FakePaths::kAnyDirection;
    ped->m_nextPathNode = &FakePaths::node;
    struct Case
    {
        float nodeDistance;
        size_t searches;
    };
    // The limit between walking straight on and searching anew lies somewhere between these two
    // distances.
    for (const Case c : {Case{5.0f, 0}, Case{9.0f, 1}}) {
        SCOPED_TRACE(c.nodeDistance);
        FakePaths::tried.clear();
        // Placed relative to the ped, so the distance is the case's value wherever the ped stands.
        FakePaths::nodePosition = ped->GetPosition() + CVector(c.nodeDistance, 0.0f, 0.0f);
        ped->m_state = PED_STATE_WANDER_PATH;
        ped->m_moveState = PED_MOVE_STILL;
        ped->StoreCurrentState();
        ped->m_state = PED_STATE_CHAT;
        ped->m_moveState = PED_MOVE_STILL;
        ped->RestorePreviousState();
        EXPECT_EQ(ped->m_state, PED_STATE_WANDER_PATH);
        EXPECT_EQ(ped->m_moveState, PED_MOVE_WALK);
        // Restoring empties the stored state. Otherwise the next store would find it occupied and
        // keep the old one.
        EXPECT_EQ(ped->m_storedState, PED_STATE_NONE);
        // Near: straight on to the node; far: a new search.
        EXPECT_EQ(FakePaths::tried.empty(), c.searches == 0);
        // StoreCurrentState raised this flag; lowering it lets the next case start without it.
        ped->m_pedFlags.resumeWander = false;
    }
}

TEST_F(PedStates, IdlingArmsItsTimerAndLeavesAFleeingPedFleeing)
{
    struct Case
    {
        int32_t state;
        int32_t expected;
    };
    for (const Case c : {Case{PED_STATE_FLEE_ENTITY, PED_STATE_FLEE_ENTITY}, Case{PED_STATE_SEEK_POS, PED_STATE_IDLE},
                         Case{PED_STATE_AIM_GUN, PED_STATE_IDLE}}) {
        SCOPED_TRACE(c.state);
        ped->m_state = c.state;
        ped->m_moveState = PED_MOVE_RUN;
        ped->m_waitState = 0;
        ped->SetIdle();
        EXPECT_EQ(ped->m_state, c.expected);
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        // The timer is armed for the fleeing ped as well, although its state is kept. The wait is
        // at least 2000 ms and stays below 4000 ms.
        EXPECT_GE(ped->m_waitTimer, now + 2000);
        EXPECT_LT(ped->m_waitTimer, now + 4000);
    }
}

TEST_F(PedStates, WanderingSearchesTheDirectionsInTurnAndFallsBackToIdle)
{
    // Direction 0 starts at 0 and stops at a random value 1..6.
    EXPECT_FALSE(ped->StartWandering(0));
    ASSERT_FALSE(FakePaths::tried.empty());
    EXPECT_EQ(FakePaths::tried.front(), 0);
    // The stop value itself is not tried: a stop of 4 gives 0, 1, 2, 3, so the log holds one to
    // six entries.
    EXPECT_GE(FakePaths::tried.size(), 1u);
    EXPECT_LE(FakePaths::tried.size(), 6u);
    for (size_t i = 0; i < FakePaths::tried.size(); ++i)
        EXPECT_EQ(FakePaths::tried[i], static_cast<int32_t>(i));
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);

    // Another start tries every direction once, from its own.
    FakePaths::tried.clear();
    // Starting at 5, the search wraps from 7 to 0 and ends at 1, the first open direction, after
    // five tries.
    FakePaths::openDirection = 1;
    EXPECT_TRUE(ped->StartWandering(5));
    EXPECT_EQ(FakePaths::tried, (std::vector<int32_t>{5, 6, 7, 0, 1}));
    EXPECT_EQ(ped->m_state, PED_STATE_WANDER_PATH);
    EXPECT_EQ(ped->m_moveState, PED_MOVE_WALK);
    // The direction kept is the one that led on, not the 5 that was asked for.
    EXPECT_EQ(ped->m_wanderDirection, 1);
    EXPECT_EQ(ped->m_nextPathNode, &FakePaths::node);
}

TEST_F(PedStates, PedsThatMayNotWanderDoNotAndAKnockedDownOneRetriesLater)
{
    // Direction 3 is open, so an empty log shows that the ped was refused before the search, not
    // that the search failed.
    FakePaths::openDirection = 3;
    CCivilianPed* player = NewPed(PEDTYPE_PLAYER1);
    EXPECT_FALSE(player->StartWandering(3));
    EXPECT_TRUE(FakePaths::tried.empty());
    delete player;

    ped->m_pedFlags.stayPut = true;
    ped->m_state = PED_STATE_SEEK_POS;
    EXPECT_FALSE(ped->StartWandering(3));
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
    // Lowered so that the next refusal can only come from the knocked-out flag.
    ped->m_pedFlags.stayPut = false;

    ped->m_pedFlags.knockedOut = true;
    EXPECT_FALSE(ped->StartWandering(3));
    EXPECT_TRUE(ped->m_pedFlags.wanderRetry);
    // The requested direction is kept along with the retry flag, though no path was searched.
    EXPECT_EQ(ped->m_wanderDirection, 3);
    EXPECT_TRUE(FakePaths::tried.empty());
}

TEST_F(PedStates, WaitStatesPlayTheirAnimationAndArmTheirTimer)
{
    struct Case
    {
        int32_t wait;
        int32_t given;
        // A given time replaces the default: the duck wait lasts 3000 ms with -1, but 1234 ms when
        // 1234 is passed.
        uint32_t minMs, maxMs;  // timer - now in [min, max]
        int32_t anim;           // -1: none
        float headingRate;
        int32_t moveState;  // after the call, from walking
    };
    const Case cases[] = {
        {WAIT_SIT_IDLE, -1, 25000, 30000, 173, 15.0f, PED_MOVE_WALK},
        {WAIT_PLAY_DUCK, -1, 3000, 3000, 161, 15.0f, PED_MOVE_WALK},
        {WAIT_PLAY_DUCK, 1234, 1234, 1234, 161, 15.0f, PED_MOVE_WALK},
        {WAIT_PED_STUCK, -1, 5000, 5000, 9, 0.0f, PED_MOVE_STILL},
        {WAIT_HIT_WALL, -1, 5000, 5000, 42, 2.0f, PED_MOVE_WALK},
        {WAIT_LOOK_CROSSROAD, -1, 2000, 5000, 157, 15.0f, PED_MOVE_WALK},
        {4, -1, 0, 0, -1, 15.0f, PED_MOVE_WALK},
    };
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: wait 4 with -1 shows as
        // 39999.
        SCOPED_TRACE(c.wait * 10000 + c.given);
        CCivilianPed* p = NewPed();
        // Set before the call, so a case that ends standing still got there through SetWaitState.
        p->m_moveState = PED_MOVE_WALK;
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        p->SetWaitState(c.wait, c.given);
        EXPECT_EQ(p->m_waitState, c.wait);
        // A timer of 0 means none was armed. Subtracting the time from it would wrap to a huge
        // unsigned value, so it is kept as 0.
        const uint32_t timer = p->m_waitTimer == 0 ? 0 : p->m_waitTimer - now;
        EXPECT_GE(timer, c.minMs);
        EXPECT_LE(timer, c.maxMs);
        if (c.anim >= 0) {
            EXPECT_NE(RpAnimBlendClumpGetAssociation(ClumpOf(p), uint32_t(c.anim)), nullptr);
        }
        EXPECT_FLOAT_EQ(p->m_headingRate, c.headingRate);
        EXPECT_EQ(p->m_moveState, c.moveState);

        // Another wait ends this one; an unknown one just clears it and restores the rate.
        p->SetWaitState(26);
        EXPECT_EQ(p->m_waitState, 0);
        EXPECT_FLOAT_EQ(p->m_headingRate, 15.0f);
        delete p;
    }
}

TEST_F(PedStates, ADyingPedPlaysItsDeathAnimationAndStopsTheRest)
{
    struct Case
    {
        int32_t stateBefore;
        int32_t anim;
        float delta;
        // Not compared in the kNoAnim case, which has no death animation to read it from.
        float expectedDelta;
    };
    const Case cases[] = {
        {PED_STATE_WANDER_PATH, 13, 4.0f, 4.0f},
        {PED_STATE_FALL, 13, 4.0f, 2.0f},  // fallen: half the delta
        {PED_STATE_IDLE, kNoAnim, 4.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stateBefore * 1000 + c.anim);
        CCivilianPed* p = NewPed();
        CTimer::SetTimeInMilliseconds(123456);
        p->m_state = c.stateBefore;
        p->StartDying(c.anim, c.delta, 0.0f);
        EXPECT_EQ(p->m_state, PED_STATE_DIE);
        EXPECT_FLOAT_EQ(p->m_health, 0.0f);
        EXPECT_EQ(p->m_timeOfDeath, 123456u);
        const CAnimBlendAssociation* idle = RpAnimBlendClumpGetAssociation(ClumpOf(p), 3);
        ASSERT_NE(idle, nullptr);
        // The idle animation is still attached to the clump, but it must have stopped running.
        EXPECT_FALSE(idle->flags & ASSOC_RUNNING);
        const CAnimBlendAssociation* death =
            c.anim == kNoAnim ? nullptr : RpAnimBlendClumpGetAssociation(ClumpOf(p), uint32_t(c.anim));
        EXPECT_EQ(death != nullptr, c.anim != kNoAnim);
        EXPECT_EQ(p->m_pedFlags.fallAnimRunning, c.anim != kNoAnim);
        if (death) {
            EXPECT_FLOAT_EQ(death->blendDelta, c.expectedDelta);
            EXPECT_TRUE(death->flags & ASSOC_RUNNING);
        }
        // Dying twice changes nothing.
        CTimer::SetTimeInMilliseconds(200000);
        // The clock has moved on to 200000, so a second death that was not ignored would overwrite
        // the recorded 123456.
        p->StartDying(c.anim, c.delta, 0.0f);
        EXPECT_EQ(p->m_timeOfDeath, 123456u);
        delete p;
    }
}

}  // namespace
