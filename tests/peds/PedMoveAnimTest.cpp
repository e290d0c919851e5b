// Move states and their animations.

#include <gtest/gtest.h>

#include "src/animation/AnimBlendAssociation.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// Tests the split between SetMoveState, which records the wanted state, and UpdateMoveAnim, which
// later turns it into animations and notes it in m_lastMoveState. Tests therefore call the two in
// that order and look at the ped's clump in between or afterwards.
class PedMoveAnim : public PedWorld
{
protected:
    // Made here, once the base has set up the world, and deleted in the destructor, which runs
    // before the base's own.
    PedMoveAnim() { ped = NewPed(); }
    ~PedMoveAnim() override { delete ped; }

    // Without a ped it looks at the fixture's. Null means that the clump has no animation with
    // that id, which the tests use as proof that nothing was started.
    CAnimBlendAssociation* Anim(uint32_t id, CPed* p = nullptr)
    {
        return RpAnimBlendClumpGetAssociation(ClumpOf(p ? p : ped), id);
    }
    int32_t CountAnims()
    {
        int32_t n = 0;
        for (CAnimBlendAssociation* a = RpAnimBlendClumpGetFirstAssociation(ClumpOf(ped)); a; a = a->GetNext())
            ++n;
        return n;
    }

    CCivilianPed* ped = nullptr;
};

TEST_F(PedMoveAnim, EachMoveStateBlendsItsAnimationWithItsDelta)
{
    struct Case
    {
        int32_t moveState;
        int32_t state;
        uint32_t anim;
        float delta;
    };
    // Running blends in at 1, but at 3 for a fleeing ped, so the delta depends on the ped's state
    // as well as its move state.
    const Case cases[] = {
        {PED_MOVE_WALK, PED_STATE_IDLE, 0, 1.0f},
        {PED_MOVE_RUN, PED_STATE_IDLE, 1, 1.0f},
        {PED_MOVE_RUN, PED_STATE_FLEE_ENTITY, 1, 3.0f},
        {PED_MOVE_SPRINT, PED_STATE_IDLE, 2, 1.0f},
    };
    for (const Case& c : cases) {
        // Packs both values into one number for the failure message; the last two digits are the
        // ped's state.
        SCOPED_TRACE(c.moveState * 100 + c.state);
        CCivilianPed* p = NewPed();
        ASSERT_NE(p, nullptr);
        p->m_state = c.state;
        p->SetMoveState(c.moveState);
        EXPECT_EQ(Anim(c.anim, p), nullptr);  // nothing until the update
        p->UpdateMoveAnim();
        const CAnimBlendAssociation* a = Anim(c.anim, p);
        ASSERT_NE(a, nullptr);
        EXPECT_FLOAT_EQ(a->blendDelta, c.delta);
        EXPECT_EQ(p->m_lastMoveState, c.moveState);
        delete p;
    }
}

TEST_F(PedMoveAnim, TheSameMoveStateTwiceStartsNothingNewAndJoggingKeepsTheRun)
{
    ped->SetMoveState(PED_MOVE_RUN);
    ped->UpdateMoveAnim();
    CAnimBlendAssociation* run = Anim(1);
    ASSERT_NE(run, nullptr);
    // A marker that the update does not write itself: a run started or blended again would put 1
    // back, so 0.25 surviving shows that the animation was left alone.
    run->blendDelta = 0.25f;
    const int32_t anims = CountAnims();
    ped->SetMoveState(PED_MOVE_RUN);
    ped->UpdateMoveAnim();
    EXPECT_FLOAT_EQ(run->blendDelta, 0.25f);
    EXPECT_EQ(CountAnims(), anims);

    // Jogging is recorded as a new move state, yet it adds no animation and leaves the run's blend
    // as it was.
    ped->SetMoveState(PED_MOVE_JOG);
    ped->UpdateMoveAnim();
    EXPECT_EQ(ped->m_lastMoveState, PED_MOVE_JOG);
    EXPECT_FLOAT_EQ(run->blendDelta, 0.25f);
    EXPECT_EQ(CountAnims(), anims);
}

TEST_F(PedMoveAnim, APedThatCannotActKeepsItsAnimations)
{
    struct Case
    {
        const char* what;
        // Puts the ped into one blocking condition; lambdas without captures convert to this plain
        // pointer.
        void (*make)(CPed*);
    };
    const Case cases[] = {
        {"dead", [](CPed* p) { p->m_health = 0.0f; }},
        {"dying", [](CPed* p) { p->m_state = PED_STATE_DIE; }},
        {"in the air", [](CPed* p) { p->m_pedFlags.inAir = true; }},
        {"knocked out", [](CPed* p) { p->m_pedFlags.knockedOut = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCivilianPed* p = NewPed();
        c.make(p);
        p->SetMoveState(PED_MOVE_RUN);
        p->UpdateMoveAnim();
        EXPECT_EQ(Anim(1, p), nullptr);
        // The move state is not recorded either, so the requested run still counts as a change
        // once the ped can act again.
        EXPECT_EQ(p->m_lastMoveState, PED_MOVE_NONE);
        delete p;
    }
}

TEST_F(PedMoveAnim, LeavingTheFightIdleBlendsTheStanceInFastAndWaitsForIt)
{
    CAnimBlendAssociation* fight = CAnimManager::AddAnimation(ClumpOf(ped), 0, 49);
    ASSERT_NE(fight, nullptr);
    CAnimBlendAssociation* idle = Anim(3);
    ASSERT_NE(idle, nullptr);
    // Both the blend and its delta are zero, so a later delta of 8 can only come from the update.
    idle->SetBlend(0.0f, 0.0f);  // faded out while fighting
    ped->m_lastMoveState = PED_MOVE_WALK;

    ped->m_state = PED_STATE_FIGHT;
    ped->SetMoveState(PED_MOVE_STILL);
    ped->UpdateMoveAnim();
    EXPECT_FLOAT_EQ(idle->blendDelta, 0.0f);  // still fighting: nothing

    ped->m_state = PED_STATE_IDLE;
    ped->UpdateMoveAnim();
    EXPECT_FLOAT_EQ(idle->blendDelta, 8.0f);
    EXPECT_TRUE(fight->flags & ASSOC_DELETEFADEDOUT);
    // The wanted state is still, but the update stopped after starting the stance and did not
    // record it.
    EXPECT_EQ(ped->m_lastMoveState, PED_MOVE_WALK);

    // While the stance blends in nothing else happens.
    ped->SetMoveState(PED_MOVE_WALK);
    // Makes walking a real change. With walk as the last state, a missing walk animation would
    // prove nothing.
    ped->m_lastMoveState = PED_MOVE_STILL;
    ped->UpdateMoveAnim();
    EXPECT_EQ(Anim(0), nullptr);
    EXPECT_EQ(ped->m_lastMoveState, PED_MOVE_STILL);
}

TEST_F(PedMoveAnim, WalkingEndsTheAimAndTheLookAndFadesLooseGestures)
{
    ped->m_pedFlags.aiming = true;
    ped->m_pedFlags.looking = true;
    ped->m_boneAim.flags = CPedBoneAim::kArmAiming | CPedBoneAim::kNoHeadTurning;
    CAnimBlendAssociation* gesture = CAnimManager::AddAnimation(ClumpOf(ped), 0, 11);  // idle_chat, partial
    ASSERT_NE(gesture, nullptr);
    // Without this flag the gesture would not fade by itself at its end, so the fade checked below
    // has to come from the update.
    gesture->flags &= ~ASSOC_FADEOUTWHENDONE;
    ped->SetMoveState(PED_MOVE_WALK);
    ped->UpdateMoveAnim();
    EXPECT_FALSE(ped->m_pedFlags.aiming);
    EXPECT_TRUE(ped->m_pedFlags.aimEnded);
    EXPECT_FALSE(ped->m_pedFlags.looking);
    EXPECT_TRUE(ped->m_pedFlags.headReturning);
    EXPECT_EQ(ped->m_boneAim.flags, 0u);
    EXPECT_FLOAT_EQ(gesture->blendDelta, -2.0f);
    EXPECT_TRUE(gesture->flags & ASSOC_DELETEFADEDOUT);
}

TEST_F(PedMoveAnim, SpeedFollowsTheLeaderElseTheOriginAndTheSeed)
{
    CCivilianPed* leader = NewPed();
    leader->SetMoveState(PED_MOVE_RUN);
    leader->UpdateMoveAnim();
    // An odd value that neither the fixed speed nor the seed's range of 0.8 to 1.2 can give. The
    // leader runs while the follower walks, so the speed is taken over even between different
    // animations.
    Anim(1, leader)->speed = 1.37f;
    // SetRef registers the slot, which is what lets deleting the leader clear it; a plain
    // assignment would leave it dangling.
    ped->SetRef(ped->m_leader, static_cast<CPed*>(leader));
    ped->SetMoveState(PED_MOVE_WALK);
    ped->UpdateMoveAnim();
    EXPECT_FLOAT_EQ(Anim(0)->speed, 1.37f);
    delete leader;  // the follower's ref slot clears
    EXPECT_EQ(ped->m_leader, nullptr);

    struct Case
    {
        uint8_t origin;
        uint16_t seed;
        float speed;
    };
    // Ambient peds get 1.2 - 0.4 * seed / 65535, from 1.2 at seed 0 down to 0.8 at 65535. The
    // scripted ped's seed of 40000 would give about 0.956, so its speed of exactly 1 shows that
    // the seed is ignored.
    const Case cases[] = {{PED_ORIGIN_SCRIPTED, 40000, 1.0f},
                          {PED_ORIGIN_AMBIENT, 0, 1.2f},
                          {PED_ORIGIN_AMBIENT, 65535, 0.8f},
                          {PED_ORIGIN_AMBIENT, 32768, 1.2f - 0.4f * 32768.0f / 65535.0f}};
    for (const Case& c : cases) {
        CCivilianPed* p = NewPed();
        p->m_origin = c.origin;
        p->m_randomSeed = c.seed;
        p->SetMoveState(PED_MOVE_SPRINT);
        p->UpdateMoveAnim();
        EXPECT_FLOAT_EQ(Anim(2, p)->speed, c.speed) << int(c.origin) << " " << c.seed;
        delete p;
    }
}

}  // namespace
