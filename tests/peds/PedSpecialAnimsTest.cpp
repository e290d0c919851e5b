// What takes a ped out of its normal flow: the server's applied animation (started, held
// and ended by its time or its end), use points (queues, arrival, leaving), investigating
// an event, removal, the wait states' special ends, the delayed remark and the teleport.
// The ped package here also holds the wait and investigation animations.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/animation/AnimBlendAssociation.h"
#include "src/peds/PedSpeech.h"
#include "src/peds/PedUsePoint.h"
#include "src/peds/PlayerPedServices.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/tasks/TaskSimpleSwim.h"
#include "src/vehicles/Vehicle.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// Animation ids the cases start or look up on a clump. The riot block has seven animations, so its
// ids run from 258 to 264 and the strip block follows at 265.
enum : int32_t {
    kSpecialIdleStance = 3,  // loops, never fades out when done
    kSpecialIdleChat = 11,
    kSpecialScratch = 156,
    kSpecialRoadCross = 157,  // half a second
    kSpecialHandsCower = 166,
    kSpecialShort = 167,  // FUCKU: 0.08 s
    kSpecialSeatDown = 171,
    kSpecialRiotFirst = 258,
    kSpecialStripFirst = 265,
};

constexpr float kSpecialPi = 3.14159265f;

// Rebuilds the animation data for each test and offers two separate clocks: Later moves game time,
// Play moves the animations. A test has to advance both when it wants them to pass together.
class PedSpecial : public PedWorld
{
protected:
    // The order matters: the ped package is written to disk before the manager restarts and reads
    // it, and the riot and strip blocks are streamed in before the association groups are created
    // from what is loaded.
    PedSpecial()
    {
        AnimGenPackage package = MovePackage();
        const std::vector<std::string> body = {"Pelvis", "Spine"};
        // The last number is the length in seconds, so these poses last 0.5 s. FUCKU gets 0.08 s
        // to give the blocking test an animation that counts as short.
        for (const char* name : {"XPRESSscratch", "roadcross", "handsCOWER", "SEAT_down", "ATM", "TURN_180"})
            package.animations.push_back(AnimGen_Pose(name, body, 0.1f, 0.5f));
        package.animations.push_back(AnimGen_Pose("FUCKU", body, 0.1f, 0.08f));
        data.Write("ANIM/PED.IFP", AnimGen_WritePacked(package, true));
        // The manager is shut down and started again so that it loads the package just written
        // instead of keeping what the base fixture had loaded.
        CAnimManager::Shutdown();
        CAnimManager::Initialise();
        CAnimManager::SetGroupClumpSource([](int32_t) { return PedClump(); });
        CAnimManager::LoadAnimFilesAndGroups();
        // The riot block beside the ped one: seven animations of its own group.
        AnimGenPackage riot;
        riot.name = "riot";
        for (const char* name :
             {"riot_angry", "riot_angry_b", "riot_chant", "riot_punches", "riot_shout", "riot_challenge", "riot_fuku"})
            riot.animations.push_back(AnimGen_Pose(name, body, 0.2f, 0.5f));
        // Kept in a named vector because the loader takes a bare pointer and a size; the bytes
        // must stay alive for the whole call.
        const std::vector<uint8_t> riotBytes = AnimGen_WritePacked(riot, true);
        CAnimManager::LoadAnimFileStream(riotBytes.data(), riotBytes.size());
        AnimGenPackage strip;
        strip.name = "strip";
        for (const char* name : {"strip_A", "strip_B", "strip_C", "strip_D", "strip_E", "strip_F", "strip_G"})
            strip.animations.push_back(AnimGen_Pose(name, body, 0.2f, 0.5f));
        const std::vector<uint8_t> stripBytes = AnimGen_WritePacked(strip, true);
        CAnimManager::LoadAnimFileStream(stripBytes.data(), stripBytes.size());
        CAnimManager::CreateAnimAssocGroups();
        // The group numbers are looked up by name, so the tests do not depend on the order of the
        // groups. A group may have no name, hence the null check before the string is built.
        for (int32_t g = 0; g < kNumAnimAssocGroups; ++g) {
            const char* name = CAnimManager::GetAnimGroupName(g);
            if (name && std::string(name) == "riot")
                riotGroup = g;
            if (name && std::string(name) == "strip")
                stripGroup = g;
        }
    }
    // The registry is shared by all tests of the process. A point left behind would carry over
    // into the next test, so each test must deregister or delete its peds before it ends.
    ~PedSpecial() override { EXPECT_EQ(CPedUsePointRegistry::Get()->GetNumUsePoints(), 0) << "a use point was left"; }

    // Gives null when the ped's clump has no such animation. One that is fading out is still
    // found, so tests that care about fading look at blendDelta as well.
    CAnimBlendAssociation* Anim(CPed* p, int32_t id)
    {
        return RpAnimBlendClumpGetAssociation(ClumpOf(p), static_cast<uint32_t>(id));
    }
    // Advances only the animations, in steps of 0.02 s, and rounds up to whole steps: 0.05 s takes
    // the steps at 0, 0.02 and 0.04, which makes 0.06 s played.
    void Play(CPed* p, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.02f)
            RpAnimBlendClumpUpdateAnimations(ClumpOf(p), true, 0.02f);
    }
    // Stays -1 when the group was not found; the tests that need it assert that it is at least 0
    // first.
    int32_t riotGroup = -1;
    int32_t stripGroup = -1;

    // Moves game time only. No animation advances, so a test can let a time limit pass while the
    // animation stands where it was.
    static void Later(uint32_t ms) { CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + ms); }

    // Builds an active request on group 0. A timeMs of 0 means no limit, and the blend delta of 4
    // brings the animation in over a quarter of a second.
    static CPedAppliedAnimRequest Request(int32_t anim, bool loop, int32_t timeMs, bool freeze = false)
    {
        CPedAppliedAnimRequest r;
        r.active = true;
        r.group = 0;
        r.animId = anim;
        r.loop = loop;
        r.timeMs = timeMs;
        r.freeze = freeze;
        r.blendDelta = 4.0f;
        return r;
    }
};

// ---- The server's applied animation ----

TEST_F(PedSpecial, AnAppliedAnimationEndsByItsTimeOrItsEndAsItsOptionsSay)
{
    struct Case {
        const char* what;
        CPedAppliedAnimRequest request;
        // Passed in rounds of 50 ms, each playing 0.06 s of animation. 600 ms is 12 rounds or 0.72
        // s, past the end of a 0.5 s pose; 250 ms is 5 rounds or 0.3 s, so there only the 200 ms
        // limit can have ended it.
        uint32_t afterMs;  // game time passed, the animation played as long
        bool ended;
    };
    // The two looping rows lie on either side of the one second rule: a loop with a limit of 1000
    // ms still runs after 5000 ms, one with 1500 ms is over by 1600 ms.
    const Case cases[] = {
        {"once, no limit: ends with the animation", Request(kSpecialRoadCross, false, 0), 600, true},
        {"once, limited: ends by time before the animation", Request(kSpecialRoadCross, false, 200), 250, true},
        {"looping up to a second: never by time", Request(kSpecialRoadCross, true, 1000), 5000, false},
        {"looping longer: ends by time", Request(kSpecialRoadCross, true, 1500), 1600, true},
        {"frozen without fading when done: no time limit", Request(kSpecialIdleStance, false, 200, true), 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCivilianPed* ped = NewPed(PEDTYPE_PLAYER1);
        // Any state other than idle will do: the check for PED_STATE_IDLE below then proves that
        // the end of the animation set it.
        ped->m_state = PED_STATE_WANDER_PATH;
        delete Anim(ped, c.request.animId);  // a playing one would not be taken over
        // This only stores the request. The animation starts in the following
        // UpdateAppliedAnimation, which is also the call that later notices its end.
        ped->SetAppliedAnimation(c.request);
        ped->UpdateAppliedAnimation();
        ASSERT_NE(ped->m_appliedAnim, nullptr);
        EXPECT_EQ(ped->m_appliedAnim, Anim(ped, c.request.animId));
        EXPECT_TRUE(ped->m_appliedRequest.active);
        // Time and animation move first and the update comes last, so each round the update sees
        // both the expired limit and the finished animation.
        for (uint32_t t = 0; t < c.afterMs; t += 50) {
            Later(50);
            Play(ped, 0.05f);
            ped->UpdateAppliedAnimation();
        }
        // An ended animation must drop both the request and the pointer; one still running must
        // keep both.
        EXPECT_EQ(!ped->m_appliedRequest.active, c.ended);
        EXPECT_EQ(ped->m_appliedAnim == nullptr, c.ended);
        if (c.ended) {
            EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
        }
        ped->ClearAppliedAnimation();
        // For a case that had not ended, the clear must have taken the animation off the clump. An
        // ended one passes either way, since it may still be fading out.
        EXPECT_EQ(Anim(ped, c.request.animId) == nullptr || c.ended, true);
        delete ped;
    }
}

TEST_F(PedSpecial, TheEndOfAnAppliedAnimationLeavesASeatedOrDyingPedInItsState)
{
    // These are the states that must outlive the animation; in the other tests its end puts the
    // ped into idle.
    for (int32_t state : {PED_STATE_DRIVING, PED_STATE_DIE, PED_STATE_DEAD}) {
        SCOPED_TRACE(state);
        CCivilianPed* ped = NewPed(PEDTYPE_PLAYER1);
        ped->SetAppliedAnimation(Request(kSpecialRoadCross, false, 100));
        ped->UpdateAppliedAnimation();
        ASSERT_NE(ped->m_appliedAnim, nullptr);
        // Set only after the animation has started, so the start happens on an ordinary ped and
        // just the end meets the special state.
        ped->m_state = state;
        ped->m_inVehicle = state == PED_STATE_DRIVING;
        // 200 ms is past the limit of 100, and nothing is played, so the animation ends by time
        // alone.
        Later(200);
        ped->UpdateAppliedAnimation();
        EXPECT_FALSE(ped->m_appliedRequest.active);
        EXPECT_EQ(ped->m_state, state);
        // The flag was set by hand without any vehicle behind it, so it is taken back before the
        // ped is destroyed.
        ped->m_inVehicle = 0;
        delete ped;  // one still playing would end while the ped is whole
    }
}

TEST_F(PedSpecial, AnAppliedAnimationBlocksTheControlsOnlyWhenItIsLongOrLimited)
{
    struct Case {
        CPedAppliedAnimRequest request;
        bool blocks;
    };
    // Two ways to block: the animation itself is long enough, or the limit is above 30 ms. The
    // short pose with 31 and 30 shows that the limit of 30 is still outside.
    const Case cases[] = {
        {Request(kSpecialRoadCross, false, 0), true},  // half a second
        {Request(kSpecialShort, false, 0), false},     // 0.08 s
        {Request(kSpecialShort, false, 31), true},
        {Request(kSpecialShort, false, 30), false},
    };
    CCivilianPed* ped = NewPed(PEDTYPE_PLAYER1);
    // With no request at all there is nothing to block.
    EXPECT_FALSE(ped->IsAppliedAnimationBlocking());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.timeMs);
        ped->SetAppliedAnimation(c.request);
        EXPECT_FALSE(ped->IsAppliedAnimationBlocking()) << "not started yet";
        ped->UpdateAppliedAnimation();
        EXPECT_EQ(ped->IsAppliedAnimationBlocking(), c.blocks);
        // The same ped serves all cases, so each one has to be cleared or the next would find its
        // animation running.
        ped->ClearAppliedAnimation();
    }
    delete ped;
}

TEST_F(PedSpecial, ARequestThatIsNotActiveLeavesTheRunningAnimationAlone)
{
    CCivilianPed* ped = NewPed(PEDTYPE_PLAYER1);
    ped->SetAppliedAnimation(Request(kSpecialRoadCross, true, 0));
    ped->UpdateAppliedAnimation();
    CAnimBlendAssociation* running = ped->m_appliedAnim;
    ASSERT_NE(running, nullptr);
    CPedAppliedAnimRequest unknown;  // what the net game hands on for a name it did not find
    ped->SetAppliedAnimation(unknown);
    ped->UpdateAppliedAnimation();
    EXPECT_EQ(ped->m_appliedAnim, running);
    EXPECT_TRUE(ped->m_appliedRequest.active);
    // The clear call's short time ends a single play at once, keeps a loop.
    ped->SetAppliedAnimationTime(2);
    // 10 ms is well past the limit of 2 ms, yet the loop goes on: for a looping request a limit of
    // up to a second does not count.
    Later(10);
    ped->UpdateAppliedAnimation();
    EXPECT_EQ(ped->m_appliedAnim, running);
    // Clearing takes the animation off the clump at once, without a fade: it is gone below though
    // no animation time has been played.
    ped->ClearAppliedAnimation();
    EXPECT_EQ(Anim(ped, kSpecialRoadCross), nullptr);
    EXPECT_FALSE(ped->m_appliedRequest.active);
    delete ped;
}

// ---- Use points ----

class PedUsePoints : public PedSpecial
{
protected:
    // The user faces +x, so the queue grows towards smaller x from the point's position.
    CPedUsePointEffect Effect(int32_t type, float x = 30.0f, float y = 20.0f) const
    {
        CPedUsePointEffect e;
        e.type = type;
        e.position = CVector(x, y, 1.0f);
        e.direction = CVector(1.0f, 0.0f, 0.0f);  // its user faces +x
        return e;
    }
};

// Places in the queue are settled by arrival, not by registration: both peds aim for place 0 until
// one of them gets there.
TEST_F(PedUsePoints, AQueueFormsBehindThePointAndArrivingTwiceIsRefused)
{
    CPedUsePointRegistry* registry = CPedUsePointRegistry::Get();
    const CPedUsePointEffect atm = Effect(USE_POINT_ATM);
    CCivilianPed* first = NewPed();
    CCivilianPed* second = NewPed();
    CPedUsePoint* point = registry->RegisterPed(first, &atm);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(registry->RegisterPed(second, &atm), point) << "one use point per effect";
    // A refused registration gives null and leaves the ped at the point it already has, as the
    // m_attractor check below shows.
    EXPECT_EQ(registry->RegisterPed(first, &atm), nullptr) << "a ped queues at one point";
    for (CPed* p : {first, second}) {
        EXPECT_EQ(p->m_attractor, point);
        EXPECT_EQ(p->m_objective, 40);
        EXPECT_EQ(p->m_attractorQueueIndex, 0);
        EXPECT_FLOAT_EQ(p->m_objectivePosition.x, 30.0f);
    }
    // The heading of facing +x, as the ped counts headings.
    EXPECT_NEAR(first->m_objectiveHeading, 3.0f * kSpecialPi / 2.0f, 1e-4f);

    EXPECT_TRUE(registry->SetPedArrived(first, point));
    EXPECT_FALSE(registry->SetPedArrived(first, point));
    EXPECT_TRUE(registry->HasPedArrived(first, point));
    EXPECT_FALSE(registry->HasPedArrived(second, point));
    // The one still walking up is sent one place further back.
    EXPECT_EQ(second->m_attractorQueueIndex, 1);
    // One place back is one unit against the facing direction: 30 - 1 = 29.
    EXPECT_FLOAT_EQ(second->m_objectivePosition.x, 29.0f);
    // Only the ped that has arrived at the head of the queue gets true here; the one still on its
    // way gets false.
    EXPECT_TRUE(registry->QueryPed(first, point));
    EXPECT_FALSE(registry->QueryPed(second, point));

    EXPECT_TRUE(registry->DeregisterPed(first, point));
    // The second ped is still registered, so the point has to survive the first one leaving.
    EXPECT_EQ(registry->GetNumUsePoints(), 1);
    EXPECT_EQ(first->m_attractor, nullptr);
    EXPECT_EQ(first->m_attractorQueueIndex, -1);
    EXPECT_FALSE(registry->IsPedRegistered(first));
    // The last one to leave takes the point with it; later calls with it answer false.
    EXPECT_TRUE(registry->DeregisterPed(second, point));
    EXPECT_EQ(registry->GetNumUsePoints(), 0);
    EXPECT_FALSE(registry->QueryPed(second, point));
    EXPECT_FALSE(registry->DeregisterPed(second, point));
    delete first;
    delete second;
}

TEST_F(PedUsePoints, APedLeavingABusStopDropsItsWaitAndWalksTheWayTheStopFaces)
{
    CPedUsePointRegistry* registry = CPedUsePointRegistry::Get();
    const CPedUsePointEffect stop = Effect(USE_POINT_BUS_STOP);
    CCivilianPed* ped = NewPed();
    CPedUsePoint* point = registry->RegisterPed(ped, &stop);
    ASSERT_NE(point, nullptr);
    ASSERT_TRUE(registry->SetPedArrived(ped, point));
    // Set by hand to stand for a ped in the middle of its wait; leaving the stop must bring it
    // back to 0.
    ped->m_objective = 52;  // waiting for the bus
    ASSERT_TRUE(registry->DeregisterPed(ped, point));
    EXPECT_EQ(ped->m_objective, 0);
    EXPECT_TRUE(ped->m_pedFlags.b7);
    // Facing +x is heading 3 pi / 2: the octant floor((2 pi + pi / 8 - 3 pi / 2) / (pi / 4)) = 2.
    EXPECT_EQ(ped->m_wanderDirection, 2);
    delete ped;
}

TEST_F(PedUsePoints, APedWalksUpTurnsToThePointAndUsesTheCashMachine)
{
    CPedUsePointRegistry* registry = CPedUsePointRegistry::Get();
    // The point is two units along x from where the ped is created, far enough that the first
    // ProcessObjective must make it walk.
    const CPedUsePointEffect atm = Effect(USE_POINT_ATM, 12.0f, 20.0f);
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 10.0f, 20.0f);
    CPedUsePoint* point = registry->RegisterPed(ped, &atm);
    ASSERT_NE(point, nullptr);
    ped->ProcessObjective();
    EXPECT_EQ(ped->m_state, PED_STATE_SEEK_POS) << "two metres off: it walks there";
    // At the point, facing the wrong way: it turns first.
    ped->SetPosition(CVector(12.0f, 20.0f, 1.0f));
    // The point wants heading 3 pi / 2, so 0 is a quarter turn off and the ped may not count as
    // arrived yet.
    ped->m_heading = 0.0f;
    ped->ProcessObjective();
    EXPECT_FALSE(registry->HasPedArrived(ped, point));
    EXPECT_FLOAT_EQ(ped->m_headingRate, 3.5f);
    // Finishes the turn by hand instead of simulating it, so the next ProcessObjective finds both
    // place and heading right.
    ped->m_heading = ped->m_targetHeading;
    ped->ProcessObjective();
    EXPECT_TRUE(registry->HasPedArrived(ped, point));
    EXPECT_EQ(ped->m_waitState, WAIT_USE_ATM);
    // Once arrived, the objective is dropped and the wait state alone carries the use of the
    // machine.
    EXPECT_EQ(ped->m_objective, 0);
    // Its death releases the machine.
    ped->StartDying(kNoAnim, 4.0f, 0.0f);
    EXPECT_EQ(registry->GetNumUsePoints(), 0);
    delete ped;
}

TEST_F(PedUsePoints, ADestroyedPedOrAnInterruptedSitLeavesItsPoint)
{
    CPedUsePointRegistry* registry = CPedUsePointRegistry::Get();
    const CPedUsePointEffect seat = Effect(USE_POINT_SEAT);
    CCivilianPed* sitter = NewPed();
    // The second ped keeps the point alive when the sitter leaves, so the two ways of leaving can
    // be counted one after the other.
    CCivilianPed* other = NewPed();
    ASSERT_NE(registry->RegisterPed(sitter, &seat), nullptr);
    ASSERT_NE(registry->RegisterPed(other, &seat), nullptr);
    sitter->SetWaitState(WAIT_SIT_DOWN);
    ASSERT_EQ(sitter->m_waitState, WAIT_SIT_DOWN);
    // Ending the sit before its time counts as an interruption and takes the ped off its point
    // without an explicit DeregisterPed.
    sitter->ClearWaitState();  // while its timer runs
    EXPECT_EQ(sitter->m_attractor, nullptr);
    EXPECT_EQ(registry->GetNumUsePoints(), 1);
    // Deleting a registered ped deregisters it, and as it was the last one the point goes too.
    delete other;
    EXPECT_EQ(registry->GetNumUsePoints(), 0);
    delete sitter;
}

// ---- Investigating ----

TEST_F(PedSpecial, APedRunsToAFarEventWalksToANearOneAndAScriptedPedNeverGoes)
{
    struct Case {
        int32_t kind;
        float away;
        uint8_t origin;
        int32_t state;
        int32_t move;
    };
    // Both the kind and the distance decide: kinds 6 and 19 make the ped run from 10 units away
    // but kind 6 only walk from 6, while kinds 20 and 22 make it walk even from 10.
    const Case cases[] = {
        {6, 10.0f, PED_ORIGIN_AMBIENT, PED_STATE_INVESTIGATE, PED_MOVE_RUN},
        {19, 10.0f, PED_ORIGIN_AMBIENT, PED_STATE_INVESTIGATE, PED_MOVE_RUN},
        {20, 10.0f, PED_ORIGIN_AMBIENT, PED_STATE_INVESTIGATE, PED_MOVE_WALK},
        {22, 10.0f, PED_ORIGIN_AMBIENT, PED_STATE_INVESTIGATE, PED_MOVE_WALK},
        {6, 6.0f, PED_ORIGIN_AMBIENT, PED_STATE_INVESTIGATE, PED_MOVE_WALK},
        {6, 10.0f, PED_ORIGIN_SCRIPTED, PED_STATE_IDLE, PED_MOVE_STILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.away));
        CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 10.0f, 20.0f);
        ped->m_origin = c.origin;
        ped->m_state = PED_STATE_IDLE;
        ped->m_moveState = PED_MOVE_STILL;
        ped->SetInvestigateEvent(c.kind, CVector(10.0f + c.away, 20.0f, 1.0f), 3.0f, 20000, 0.0f);
        EXPECT_EQ(ped->m_state, c.state);
        if (c.state == PED_STATE_INVESTIGATE) {
            // The cower animation belongs to the kinds below 20 and plays at either distance.
            EXPECT_EQ(Anim(ped, kSpecialHandsCower) != nullptr, c.kind < 20);
            ped->InvestigateEvent();
        }
        // Looked at after one step of the investigation. The scripted ped refused the event and
        // gets no such step, so it must still stand.
        EXPECT_EQ(ped->m_moveState, c.move);
        delete ped;
    }
}

TEST_F(PedSpecial, AfterAnEffectPointThePedWaitsFifteenSecondsAndGoesBackToWhatItDid)
{
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 10.0f, 20.0f);
    ped->m_state = PED_STATE_IDLE;
    // The event is only half a unit away, so the ped is at the spot from the first step. The last
    // argument is the heading it has to turn to.
    ped->SetInvestigateEvent(22, CVector(10.5f, 20.0f, 1.0f), 1.0f, 9000, 1.0f);
    ASSERT_EQ(ped->m_state, PED_STATE_INVESTIGATE);
    // At the spot: the head turns to the given heading and "roadcross" plays, then the scratch.
    ped->InvestigateEvent();
    EXPECT_EQ(ped->m_moveState, PED_MOVE_STILL);
    EXPECT_FLOAT_EQ(ped->m_targetHeading, 1.0f);
    EXPECT_NE(Anim(ped, kSpecialRoadCross), nullptr);
    // No animation time is played here, so "roadcross" is still on the clump and can be seen
    // fading out beside the scratch.
    Later(2600);
    ped->InvestigateEvent();
    EXPECT_NE(Anim(ped, kSpecialScratch), nullptr);
    EXPECT_LT(Anim(ped, kSpecialRoadCross)->blendDelta, 0.0f);
    // The end time passes: it becomes 0, and the next frame ends the investigation.
    Later(9000);
    ped->InvestigateEvent();
    EXPECT_EQ(ped->m_chatTimer, 0u);
    ped->InvestigateEvent();
    EXPECT_NE(ped->m_state, PED_STATE_INVESTIGATE);
    // The same timer has two uses: during the investigation it holds the end time, afterwards the
    // moment 15 seconds ahead.
    EXPECT_EQ(ped->m_chatTimer, CTimer::GetTimeInMilliseconds() + 15000);
    EXPECT_GE(ped->m_moveState, PED_MOVE_WALK);
    delete ped;
}

TEST_F(PedSpecial, AnEventSeenWhileInvestigatingDoesNotRestartTheInvestigation)
{
    CCivilianPed* ped = NewPed();
    ped->m_state = PED_STATE_IDLE;
    ped->SetInvestigateEvent(6, CVector(30.0f, 20.0f, 1.0f), 1.0f, 5000, 0.0f);
    const uint32_t end = ped->m_chatTimer;
    // Time moves on between the two calls so that a restarted timer would show a different value
    // from the one kept in end.
    Later(1000);
    ped->SetInvestigateEvent(6, CVector(40.0f, 20.0f, 1.0f), 1.0f, 5000, 0.0f);
    EXPECT_EQ(ped->m_chatTimer, end);
    EXPECT_FLOAT_EQ(ped->m_eventPosition[0], 30.0f);
    delete ped;
}

// ---- Removal, wait ends, remarks, teleport ----

TEST_F(PedSpecial, ARemovedPedLeavesItsSeatAndOnlyAPlayerDriverAbandonsTheVehicle)
{
    struct Case {
        const char* what;
        int32_t pedType;
        uint8_t origin;
        int32_t seat;
        uint8_t status;
        uint8_t statusAfter;
        int32_t stateAfter;
    };
    // Only the first row changes the vehicle's status: it takes a player in seat 0 and a vehicle
    // that is not already a wreck. The scripted ped ends up dead where the others end with no
    // state.
    const Case cases[] = {
        {"player driver", PEDTYPE_PLAYER1, PED_ORIGIN_AMBIENT, 0, VEHICLE_STATUS_PLAYER, VEHICLE_STATUS_ABANDONED,
         PED_STATE_NONE},
        {"player driver of a wreck", PEDTYPE_PLAYER1, PED_ORIGIN_AMBIENT, 0, VEHICLE_STATUS_WRECKED,
         VEHICLE_STATUS_WRECKED, PED_STATE_NONE},
        {"ambient driver", PEDTYPE_CIVMALE, PED_ORIGIN_AMBIENT, 0, VEHICLE_STATUS_PLAYER, VEHICLE_STATUS_PLAYER,
         PED_STATE_NONE},
        {"scripted passenger", PEDTYPE_CIVMALE, PED_ORIGIN_SCRIPTED, 1, VEHICLE_STATUS_PLAYER, VEHICLE_STATUS_PLAYER,
         PED_STATE_DEAD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVehicle* car = new CVehicle(1);
        // Makes room for the case that uses seat 1; seat 0 is the driver's.
        car->m_maxPassengers = 3;
        car->SetPosition(CVector(10.0f, 20.0f, 1.0f));
        CCivilianPed* ped = NewPed(c.pedType);
        ped->m_origin = c.origin;
        ped->PutIntoVehicle(car, c.seat);
        ASSERT_TRUE(ped->m_inVehicle);
        // Set after the ped is seated, so removal meets exactly the status of the case.
        car->SetStatus(c.status);
        ped->MarkForRemoval();
        EXPECT_TRUE(ped->CEntity::m_flags.isMarkedForRemoval);
        EXPECT_FALSE(ped->m_inVehicle);
        EXPECT_EQ(ped->m_vehicle, nullptr);
        EXPECT_EQ(ped->m_state, c.stateAfter);
        EXPECT_EQ(car->m_driver, nullptr);
        EXPECT_FALSE(car->IsPassenger(ped));
        EXPECT_EQ(car->GetStatus(), c.statusAfter);
        // MarkForRemoval only marks the ped and empties its seat; the object still has to be
        // deleted here.
        delete ped;
        delete car;
    }
}

TEST_F(PedSpecial, ARiotPicksAnotherAnimationThanTheOneFadingAndItsEndDropsThemAll)
{
    ASSERT_GE(riotGroup, 0);
    ASSERT_NE(CAnimManager::GetAnimAssociationById(riotGroup, kSpecialRiotFirst), nullptr);
    CCivilianPed* ped = NewPed();
    ped->SetWaitState(WAIT_RIOT);
    ASSERT_EQ(ped->m_waitState, WAIT_RIOT);
    // In the clump's order: the first is the one the cycle looks at.
    auto riotPlaying = [&]() {
        // Collects the ids 258 to 264, whether they are playing or fading out.
        std::vector<CAnimBlendAssociation*> found;
        for (CAnimBlendAssociation* a = RpAnimBlendClumpGetFirstAssociation(ClumpOf(ped)); a; a = a->GetNext())
            if (a->animId >= kSpecialRiotFirst && a->animId < kSpecialRiotFirst + 7)
                found.push_back(a);
        return found;
    };
    for (int i = 0; i < 20; ++i) {
        // Makes sure one riot animation is on the clump before the round begins.
        ped->ProcessWaitState();
        std::vector<CAnimBlendAssociation*> playing = riotPlaying();
        ASSERT_FALSE(playing.empty());
        CAnimBlendAssociation* current = playing.front();
        // While it plays nothing new starts; fading out, another one takes over.
        ped->ProcessWaitState();
        EXPECT_EQ(riotPlaying().size(), playing.size());
        // Fades it out at full blend per second, so the second played at the end of the round is
        // enough to remove it.
        current->blendDelta = -1.0f;
        // Copied now, because the check needs the id and not the association, which goes once it
        // has faded.
        const int32_t fading = current->animId;
        ped->ProcessWaitState();
        // Exactly one other animation may be coming in: none would leave the rioter standing, and
        // a repeat of the fading id does not count.
        int32_t started = 0;
        for (CAnimBlendAssociation* a : riotPlaying())
            if (a->animId != fading && a->blendDelta > 0.0f)
                ++started;
        EXPECT_EQ(started, 1) << "after " << fading;
        Play(ped, i == 19 ? 0.02f : 1.0f);  // the faded one goes, but for the last round
    }
    // The last round played just 0.02 s, so the fading animation and its successor are both still
    // there and the end of the wait has more than one to drop.
    ASSERT_GE(riotPlaying().size(), 2u);
    ped->SetWaitState(WAIT_NONE);
    EXPECT_EQ(ped->m_waitState, WAIT_NONE);
    // The end of the wait must reach each of them, also the one that was already fading at -1.
    for (CAnimBlendAssociation* a : riotPlaying())
        EXPECT_EQ(a->blendDelta, -1000.0f) << a->animId;
    delete ped;
}

// A rioter of one of the four rioting models cheers on (remark 150) a stripper dancing
// within 10 of it, now and then; other models, a far dancer or one not dancing get nothing.
TEST_F(PedSpecial, ARioterCheersOnAStripperDancingNearIt)
{
    ASSERT_GE(stripGroup, 0);
    struct Case {
        const char* what;
        int32_t model;
        float away;
        bool dancing;
        bool cheers;
    };
    // The distances 9.5 and 10.5 lie on either side of the limit of 10; model 48 sits next to the
    // rioting model 47 to show that only the listed ids count.
    const Case cases[] = {
        {"a rioter beside a dancer", 47, 4.0f, true, true},
        {"the last rioting model", 60, 9.5f, true, true},
        {"another model", 48, 4.0f, true, false},
        {"a dancer too far", 52, 10.5f, true, false},
        {"nobody dancing", 58, 4.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCivilianPed* rioter = NewPed(PEDTYPE_CIVMALE, 10.0f, 20.0f);
        CCivilianPed* dancer = NewPed(PEDTYPE_CIVFEMALE, 10.0f + c.away, 20.0f);
        if (c.dancing) {
            // Starts id 267, the third of the strip block, so the check cannot rest on the first
            // id alone.
            ASSERT_NE(CAnimManager::AddAnimation(ClumpOf(dancer), stripGroup, kSpecialStripFirst + 2), nullptr);
        }
        // Kept so that the ped gets its real model back before it is deleted.
        const int32_t model = rioter->m_modelIndex;
        rioter->m_modelIndex = c.model;  // the model's id is all the cheer reads
        // The list of nearby peds is filled by hand, so the cheer can find the dancer without a
        // scan of the world.
        rioter->m_nearbyPeds[0] = dancer;
        rioter->m_nearbyPedCount = 1;
        rioter->SetWaitState(WAIT_RIOT);
        ASSERT_EQ(rioter->m_waitState, WAIT_RIOT);
        bool cheered = false;
        // One frame in four cheers: forty frames leave no chance to miss it.
        for (int32_t frame = 0; frame < 40 && !cheered; ++frame) {
            // Emptied each frame so that a 150 seen afterwards was queued by this very call.
            rioter->m_queuedComment = kPedCommentNone;
            rioter->ProcessWaitState();
            cheered = rioter->m_queuedComment == 150;
        }
        EXPECT_EQ(cheered, c.cheers);
        // The rioter must not keep a pointer to the dancer, which is deleted first.
        rioter->m_nearbyPedCount = 0;
        rioter->m_nearbyPeds[0] = nullptr;
        rioter->m_modelIndex = model;
        delete dancer;
        delete rioter;
    }
}

TEST_F(PedSpecial, ASunbatherDisturbedBeforeItsTimeGetsUpToFleeOnlyOnce)
{
    CCivilianPed* ped = NewPed();
    // The state and its timer are set directly and the callback is called by hand, so no
    // sunbathing animation has to play. The timer lies 10 seconds ahead, which makes the end an
    // early one.
    ped->m_waitState = WAIT_SUNBATHE_IDLE;
    ped->m_waitTimer = CTimer::GetTimeInMilliseconds() + 10000;
    ped->m_nextPathNode = reinterpret_cast<void*>(0x1);  // never read: only cleared
    CPed::OnWaitAnimFinishedEarly(nullptr, ped);
    EXPECT_TRUE(ped->m_pedFlags.fleeAfterWait);
    EXPECT_EQ(ped->m_nextPathNode, nullptr);
    EXPECT_EQ(ped->m_waitState, WAIT_NONE);
    EXPECT_EQ(ped->m_waitTimer, 0u);
    // Already on its way: a second end changes nothing of that.
    ped->m_pedFlags.fleeAfterWait = 0;
    ped->m_pedFlags.wanderAfterWait = 1;
    // Put into the future again, so this second end also comes before its time and just the ped
    // already leaving makes the difference.
    ped->m_waitTimer = CTimer::GetTimeInMilliseconds() + 10000;
    CPed::OnWaitAnimFinishedEarly(nullptr, ped);
    EXPECT_FALSE(ped->m_pedFlags.fleeAfterWait);
    delete ped;
}

TEST_F(PedSpecial, ARemarkWaitsItsDelayAndNeverReplacesAPendingOne)
{
    CCivilianPed* ped = NewPed();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    ped->SayAfter(131, 500);
    // This one would be due 400 ms sooner, yet the remark already pending keeps both its number
    // and its time.
    ped->SayAfter(140, 100);
    EXPECT_EQ(ped->m_pendingSpeech, 131);
    EXPECT_EQ(ped->m_pendingSpeechTime, now + 500);
    delete ped;
}

TEST_F(PedSpecial, TeleportingASwimmerDropsItsTaskAndTellsTheNetGame)
{
    // Static, so that the lambda can reach it without a capture.
    static std::vector<CPed*> told;
    // A static list outlives the test, so a repeated run would otherwise still find the ped of the
    // run before.
    told.clear();
    PlayerPedNetCalls calls;
    calls.pedTeleported = [](CPed* p) { told.push_back(p); };
    // The setter hands back the calls that were installed, which are kept to be put back after the
    // teleport.
    const PlayerPedNetCalls saved = PlayerPed_SetNetCalls(calls);
    CCivilianPed* ped = NewPed();
    CWorld::Add(ped);
    PedTaskSlots_SetTask(ped->m_taskSlots, new CTaskComplexInWater(), 4);
    ASSERT_NE(ped->m_taskSlots->m_tasks[4], nullptr);
    ASSERT_TRUE(ped->IsSwimmingOrInAir());
    // The timer and the detour point get values other than 0 so that the checks below prove the
    // teleport reset them.
    ped->m_stuckTimer = 900;
    ped->m_detourPoint[0] = 3.0f;
    ped->Teleport(CVector(50.0f, 60.0f, 2.0f));
    PlayerPed_SetNetCalls(saved);
    EXPECT_EQ(ped->m_taskSlots->m_tasks[4], nullptr);
    EXPECT_FALSE(ped->IsSwimmingOrInAir());
    EXPECT_FALSE(ped->IsClimbing());
    EXPECT_FLOAT_EQ(ped->GetPosition().x, 50.0f);
    EXPECT_EQ(ped->m_stuckTimer, 0u);
    EXPECT_EQ(ped->m_detourPoint[0], 0.0f);
    // The net game must be told exactly once; the size is asserted first because told[0] needs an
    // element.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], ped);
    // The ped was added to the world above, so it has to leave it before it is deleted.
    CWorld::Remove(ped);
    delete ped;
}

}  // namespace
