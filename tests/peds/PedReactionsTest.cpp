// Knock-downs and getting up, landing, stepping away, chat ending and the wait states:
// the states the reactions enter, the times they set and what their animations' ends
// bring back. The ped package here also holds the reaction and wait animations.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "src/animation/AnimBlendAssociation.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// Peds are put into a reaction by a direct call, and the tests then check the state, the stored
// state, the flags and the times that follow. Two kinds of time are moved separately: CTimer
// decides when a fallen ped may rise or a wait ends, while Play advances the animations, whose
// finish callbacks release the ped. The fixture first replaces the ped animation package, so these
// animations exist and have known lengths. The numbers here are the ids by which the tests look
// them up on a ped's clump.
enum : uint32_t {
    kAnimSpinR = 26,  // half a second long here
    kAnimSkidBack = 27,
    kAnimSpinL = 28,  // not in the package
    kAnimGetUp = 141,
    kAnimFallFall = 148,
    kAnimFallLand = 150,
    kAnimFallCollapse = 151,
    kAnimEvasiveStep = 154,
    kAnimScratch = 156,
    kAnimTurn180 = 158,
};

}  // namespace

// The ped is created only after the animations have been loaded again, so its figure plays from
// the extended package.
class PedReactions : public PedWorld
{
protected:
    PedReactions()
    {
        // The reactions are added to the movement package rather than replacing it, so walking and
        // idling still find their animations.
        AnimGenPackage package = MovePackage();
        const std::vector<std::string> body = {"Pelvis", "Spine"};
        // Every one of these lasts half a second. The left spin is left out, which gives the
        // knock-down test an animation that cannot be found.
        for (const char* name : {"KO_spin_R", "Getup", "Getup_front", "FALL_fall", "FALL_land", "FALL_collapse", "EV_step",
                                 "XPRESSscratch", "TURN_180", "roadcross"})
            package.animations.push_back(AnimGen_Pose(name, body, 0.1f, 0.5f));
        const std::vector<uint8_t> bytes = AnimGen_WritePacked(package, true);
        data.Write("ANIM/PED.IFP", bytes);
        // The manager is restarted after the file is written, so that loading reads the new
        // package. The clump source is set again before the groups are loaded.
        CAnimManager::Shutdown();
        CAnimManager::Initialise();
        CAnimManager::SetGroupClumpSource([](int32_t) { return PedClump(); });
        CAnimManager::LoadAnimFilesAndGroups();
        ped = NewPed();
        // No physics step runs in these tests, so the flag is set by hand. Getting up depends on
        // it.
        ped->m_pedFlags.standing = 1;
    }
    ~PedReactions() override { delete ped; }

    CAnimBlendAssociation* Anim(CPed* p, uint32_t id) { return RpAnimBlendClumpGetAssociation(ClumpOf(p), id); }

    // Runs the ped's animations for `seconds` in steps of a frame (finish callbacks fire).
    void Play(CPed* p, float seconds)
    {
        // CTimer does not move here, so conditions on the game's clock need it to be set
        // separately. The tests play 0.7 s, which is longer than the half-second reactions.
        for (float t = 0.0f; t < seconds; t += 0.02f)
            RpAnimBlendClumpUpdateAnimations(ClumpOf(p), true, 0.02f);
    }

    // Repeats the extra 0 to 999 ms a knock-down adds from the frame counter and the ped's seed.
    // It matches only while the frame counter is the same as when the ped was felled.
    uint32_t Spread(const CPed* p) const { return (CTimer::GetFrameCounter() + p->m_randomSeed) % 1000; }

    CCivilianPed* ped = nullptr;
};

TEST_F(PedReactions, AKnockDownSetsTheGetUpTimeFromTheAnimationAndTheDuration)
{
    struct Case {
        const char* what;
        int32_t duration;
        int32_t anim;
        uint32_t added;  // the animation's length, or the second taken without one
    };
    // With its animation the ped is down for 500 + 1500 = 2000 ms plus the spread. When there is
    // none to play, a full second stands in for its length: 1000 + 1500 = 2500. A duration of -1
    // stores the largest time instead of a sum, so neither length nor spread counts.
    const Case cases[] = {
        {"with its animation", 1500, kAnimSpinR, 500},
        {"with an animation the package lacks", 1500, kAnimSpinL, 1000},
        {"without animation", 800, kNoAnim, 1000},
        {"to stay down", -1, kAnimSpinR, 0},
    };
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCivilianPed* p = NewPed();
        ASSERT_NE(p, nullptr);
        p->m_state = PED_STATE_WANDER_PATH;
        p->KnockDown(c.duration, c.anim, false);
        EXPECT_EQ(p->m_state, PED_STATE_FALL);
        // What the ped did before is kept here, so that getting up can bring it back.
        EXPECT_EQ(p->m_storedState, PED_STATE_WANDER_PATH);
        EXPECT_TRUE(p->m_pedFlags.knockedDown);
        const uint32_t expected =
            c.duration < 0 ? 0xFFFFFFFFu : now + c.added + static_cast<uint32_t>(c.duration) + Spread(p);
        EXPECT_EQ(p->m_getUpTime, expected);
        // The missing left spin must not be replaced by the right one either.
        EXPECT_EQ(Anim(p, kAnimSpinR) != nullptr, c.anim == kAnimSpinR);
        delete p;
    }
}

TEST_F(PedReactions, OnlyAForcedKnockDownFellsAPedInTheAirAndNeverADyingOne)
{
    struct Case {
        const char* what;
        bool inAir;
        int32_t state;
        bool force;
        bool falls;
    };
    // Forcing lifts only the check for being in the air. A dying or dead ped keeps its state even
    // then.
    const Case cases[] = {
        {"standing", false, PED_STATE_IDLE, false, true},
        {"in the air", true, PED_STATE_IDLE, false, false},
        {"in the air, forced", true, PED_STATE_IDLE, true, true},
        {"dying, forced", false, PED_STATE_DIE, true, false},
        {"dead, forced", false, PED_STATE_DEAD, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCivilianPed* p = NewPed();
        ASSERT_NE(p, nullptr);
        p->m_pedFlags.inAir = c.inAir;
        p->m_state = c.state;
        p->KnockDown(1000, kAnimSkidBack, c.force);
        EXPECT_EQ(p->m_state == PED_STATE_FALL, c.falls);
        p->m_state = PED_STATE_IDLE;
        delete p;
    }
}

TEST_F(PedReactions, AFallenPedGetsUpWhenItsTimeHasPassedAndReturnsToWhatItDid)
{
    ped->m_state = PED_STATE_WANDER_PATH;
    ped->KnockDown(500, kAnimSkidBack, false);
    const uint32_t getUp = ped->m_getUpTime;
    // The comparison is strict: at exactly the stored time the ped stays down, and one millisecond
    // later it may rise.
    CTimer::SetTimeInMilliseconds(getUp);
    ped->ProcessFallen();
    EXPECT_EQ(ped->m_state, PED_STATE_FALL) << "not before its time";
    CTimer::SetTimeInMilliseconds(getUp + 1);
    // The time has now passed, so the missing footing is the only thing that holds the ped down.
    ped->m_pedFlags.standing = 0;
    ped->ProcessFallen();
    EXPECT_EQ(ped->m_state, PED_STATE_FALL) << "not while it does not stand";
    ped->m_pedFlags.standing = 1;
    ped->ProcessFallen();
    EXPECT_EQ(ped->m_state, PED_STATE_GETUP);
    ASSERT_NE(Anim(ped, kAnimGetUp), nullptr);
    EXPECT_TRUE(ped->m_pedFlags.restoreAfterGetUp);

    // Long enough for the get-up animation to end, and its finish callback clears both flags.
    // Until then the ped still counts as knocked down, although it is already rising.
    Play(ped, 0.7f);
    EXPECT_FALSE(ped->m_pedFlags.knockedDown);
    EXPECT_FALSE(ped->m_pedFlags.restoreAfterGetUp);
    EXPECT_NE(ped->m_state, PED_STATE_GETUP);
    EXPECT_NE(ped->m_state, PED_STATE_FALL);
}

TEST_F(PedReactions, APedWithoutHealthLyingDownDiesInsteadOfGettingUp)
{
    ped->KnockDown(0, kAnimSkidBack, false);
    // 0.5 is above zero but too little to live on: the ped dies and the remainder is set to zero.
    // SetGetUp is called directly, so the get-up time plays no part.
    ped->m_health = 0.5f;
    ped->SetGetUp();
    EXPECT_EQ(ped->m_state, PED_STATE_DIE);
    EXPECT_EQ(ped->m_health, 0.0f);
}

TEST_F(PedReactions, ALandingPlaysItsAnimationAndKeepsThePedDownUntilItEnds)
{
    struct Case {
        const char* what;
        bool falling;
        uint32_t landing;
    };
    const Case cases[] = {{"from a fall", true, kAnimFallCollapse}, {"from a hop", false, kAnimFallLand}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCivilianPed* p = NewPed();
        ASSERT_NE(p, nullptr);
        p->m_state = PED_STATE_JUMP;
        // With nothing stored there is no earlier state to return to, and the landing still has to
        // take the ped out of the jump.
        p->m_storedState = PED_STATE_NONE;
        p->m_pedFlags.inAir = 1;
        // Which landing plays depends on the fall animation being on the clump, not on the ped's
        // state: with it the ped collapses, without it the short landing is used.
        if (c.falling)
            CAnimManager::BlendAnimation(ClumpOf(p), 0, kAnimFallFall, 1000.0f);
        p->Land();
        EXPECT_FALSE(p->m_pedFlags.inAir);
        // The ped is off the air flag at once but stays knocked out until the landing animation
        // ends, which keeps CanAct false in the meantime.
        EXPECT_TRUE(p->m_pedFlags.knockedOut);
        EXPECT_FALSE(p->CanAct());
        ASSERT_NE(Anim(p, c.landing), nullptr);
        Play(p, 0.7f);
        EXPECT_FALSE(p->m_pedFlags.knockedOut);
        EXPECT_NE(p->m_state, PED_STATE_JUMP) << "the landing ends the jump";
        delete p;
    }
}

TEST_F(PedReactions, AThreatBehindIsSteppedFromOnlyWhenForced)
{
    CCivilianPed* threat = NewPed(PEDTYPE_CIVMALE, 10.0f, 17.0f);  // 3 behind a ped facing +y
    ASSERT_NE(threat, nullptr);
    threat->m_moveSpeed = CVector(0.0f, 0.1f, 0.0f);  // coming on along +y
    // Set by hand so that this flag cannot be what holds the ped back in the unforced call.
    ped->m_pedFlags.reactsToEvents = 1;
    ped->m_heading = 0.0f;
    ped->m_state = PED_STATE_WANDER_PATH;
    // The same threat is offered twice and only the last argument changes. Unforced, a threat
    // behind leaves the ped's state as it was.
    ped->SetStepAway(threat, 0);
    EXPECT_EQ(ped->m_state, PED_STATE_WANDER_PATH);

    ped->SetStepAway(threat, 1);
    EXPECT_EQ(ped->m_state, PED_STATE_STEP_AWAY);
    EXPECT_EQ(ped->m_storedState, PED_STATE_WANDER_PATH);
    ASSERT_NE(Anim(ped, kAnimEvasiveStep), nullptr);
    // Off the threat's path: a quarter turn from its travel heading (0).
    EXPECT_NEAR(std::fabs(ped->m_heading), 3.14159265f / 2.0f, 1e-4f);
    // The end of the step's animation releases the ped; the clock has not moved.
    Play(ped, 0.7f);
    EXPECT_NE(ped->m_state, PED_STATE_STEP_AWAY);
    delete threat;
}

TEST_F(PedReactions, AChatEndsWhenThePartnerLeavesIt)
{
    CCivilianPed* partner = NewPed(PEDTYPE_CIVMALE, 11.0f, 20.0f);
    ASSERT_NE(partner, nullptr);
    for (CPed* p : {static_cast<CPed*>(ped), static_cast<CPed*>(partner)})
        p->m_state = PED_STATE_CHAT;
    // The partner is found through the look target. Setting it through SetRef registers the
    // pointer, so it is emptied when the partner is deleted.
    ped->SetRef(ped->m_lookTarget, static_cast<CEntity*>(partner));
    ped->m_storedState = PED_STATE_IDLE;
    ped->ProcessChat();
    EXPECT_EQ(ped->m_state, PED_STATE_CHAT);
    // Only the partner's state changes between the two calls, so it alone ends the chat.
    partner->m_state = PED_STATE_IDLE;
    ped->ProcessChat();
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
    // The chat timer is set 30 s ahead, and the ped returns to the idle state stored above.
    EXPECT_EQ(ped->m_chatTimer, CTimer::GetTimeInMilliseconds() + 30000);
    EXPECT_FALSE(ped->m_pedFlags.chatAnim);
    delete partner;
}

TEST_F(PedReactions, WaitStatesRunToTheirEndAndStartTheirFollowUp)
{
    const uint32_t start = CTimer::GetTimeInMilliseconds();
    // Times are counted from the start of the test, not from the previous step.
    auto at = [&](uint32_t ms) { CTimer::SetTimeInMilliseconds(start + ms); };

    // A pause whose timer was 0 never turns into a look at the crossroad.
    for (int32_t round = 0; round < 8; ++round) {
        ped->m_waitState = WAIT_PAUSE_CROSSROAD;
        ped->m_waitTimer = 0;
        ped->ProcessWaitState();
        EXPECT_EQ(ped->m_waitState, WAIT_NONE);
    }

    // A double back scratches once, between 2.5 and 2 s before its end, then walks on.
    ped->SetWaitState(WAIT_DOUBLE_BACK, 4000);
    ASSERT_EQ(ped->m_waitState, WAIT_DOUBLE_BACK);
    // Read back from the timer, so the window below follows the end that was really set rather
    // than the 4000 asked for.
    const uint32_t end = ped->m_waitTimer - start;
    ASSERT_GT(end, 2500u);
    int32_t scratches = 0;
    uint32_t firstScratch = 0;
    // Steps of 20 ms fall many times inside the half-second window, so a scratch started again on
    // every call would not go unnoticed once the animation had left the clump.
    for (uint32_t t = 0; t <= 4100; t += 20) {
        at(t);
        // A scratch is counted when the animation is absent before the call and present after it,
        // so one that is still on the clump is not counted again.
        const bool before = Anim(ped, kAnimScratch) != nullptr;
        ped->ProcessWaitState();
        if (!before && Anim(ped, kAnimScratch)) {
            ++scratches;
            firstScratch = t;
        }
        if (ped->m_waitState == WAIT_NONE)
            break;
    }
    EXPECT_EQ(scratches, 1);
    // For an end at 4000 the scratch has to begin after 1500 and before 2000; both limits are
    // exclusive.
    EXPECT_GT(firstScratch, end - 2500);
    EXPECT_LT(firstScratch, end - 2000);
    EXPECT_EQ(ped->m_waitState, WAIT_NONE);
    EXPECT_EQ(ped->m_moveState, PED_MOVE_WALK);

    // A stuck ped that ends its turn faces the other way and walks on.
    at(5000);
    ped->m_heading = 0.5f;
    ped->m_waitState = WAIT_PED_STUCK;
    // One millisecond in the past, so the wait is over in the very next call.
    ped->m_waitTimer = CTimer::GetTimeInMilliseconds() - 1;
    // The turn has to be on the clump when the wait ends, as it would be for a ped that had been
    // turning.
    CAnimManager::BlendAnimation(ClumpOf(ped), 0, kAnimTurn180, 1000.0f);
    ped->ProcessWaitState();
    EXPECT_EQ(ped->m_waitState, WAIT_NONE);
    // Half a turn is taken off the heading: 0.5 - 3.1416 = -2.6416.
    EXPECT_NEAR(ped->m_heading, 0.5f - 3.14159265f, 1e-4f);
    EXPECT_EQ(ped->m_moveState, PED_MOVE_WALK);

    // Sitting down leads to sitting, and that to standing up.
    ped->m_waitState = WAIT_SIT_DOWN;
    ped->m_waitTimer = CTimer::GetTimeInMilliseconds() - 1;
    // An expired wait may start another in the same call, so m_waitState need not be WAIT_NONE
    // afterwards.
    ped->ProcessWaitState();
    EXPECT_EQ(ped->m_waitState, WAIT_SIT_IDLE);

    // With no wait left the heading rate comes from the stats again.
    ped->m_waitState = WAIT_LOOK_ABOUT;
    ped->m_waitTimer = CTimer::GetTimeInMilliseconds() - 1;
    // Zeroed first, so that the value found at the end can only have been written by the call.
    ped->m_headingRate = 0.0f;
    ped->ProcessWaitState();
    EXPECT_EQ(ped->m_waitState, WAIT_NONE);
    EXPECT_FLOAT_EQ(ped->m_headingRate, ped->m_pedStats->m_turnRate);
}
