// Setting, queueing, restoring and clearing objectives, and the steps of the objectives
// that walk to a ped or a point.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/core/SettingsTestSupport.h"
#include "tests/peds/PedTestSupport.h"

// Two civilian peds are built in a ped world and the objective calls are made on them by hand. A
// test sets objectives, at times moves the clock or a ped, calls ProcessObjective for one step and
// reads back the current objective, the pending one, the timer and the state. No frame loop runs
// here, so a change can be traced to the call just made. Tables that need a clean start create and
// delete their own ped for each row and use the fixture's second ped as the target.
class PedObjectives : public PedWorld
{
protected:
    PedObjectives()
    {
        ped = NewPed();
        other = NewPed(PEDTYPE_CIVMALE, 14.0f, 20.0f);
    }
    ~PedObjectives() override
    {
        delete ped;
        delete other;
    }

    CCivilianPed* ped = nullptr;
    CCivilianPed* other = nullptr;
};

TEST_F(PedObjectives, UnknownIdsAreOneLogLineAndChangeNothing)
{
    ped->SetObjective(24, CVector(30.0f, 20.0f, 1.0f));
    // Written straight into the field, so both the current and the pending slot hold known values
    // that a rejected call would visibly disturb.
    ped->m_pendingObjective = 30;
    // 55 comes right after the labelled id 54, -1 lies below the range and 1000 far above it.
    for (int32_t id : {55, -1, 1000}) {
        LogCapture log;
        ped->SetObjective(id);
        ped->SetObjective(id, other);
        ped->SetObjective(id, CVector(0.0f, 0.0f, 0.0f));
        ped->SetObjectiveDuration(id, 500);
        // Four setters were called with the id, so four lines mean one from each, whatever else
        // the call carried. The capture is created inside the loop, so each id is counted afresh.
        EXPECT_EQ(LogCapture::Lines().size(), 4u) << id;
        EXPECT_TRUE(log.Contains("[Error]: Unknown objective " + std::to_string(id) + ", SetObjective, Ped")) << id;
        EXPECT_EQ(ped->m_objective, 24);
        EXPECT_EQ(ped->m_pendingObjective, 30);
        // The second call passed a real ped; a null here shows that the target is not recorded
        // when the id is refused.
        EXPECT_EQ(ped->m_objectiveTarget, nullptr);
    }
    EXPECT_EQ(CPed::GetObjectiveLabel(55), nullptr);
    EXPECT_STREQ(CPed::GetObjectiveLabel(24), "GoTo Area on Foot");
    EXPECT_STREQ(CPed::GetObjectiveLabel(54), "Wait foot icecream van");
}

TEST_F(PedObjectives, ReplacingStoresQueuesOrDropsTheCurrentObjective)
{
    struct Case {
        const char* what;
        // Both functions get the row's fresh ped first and the fixture's other ped second. This
        // one builds the starting situation, the next makes the single call under test.
        std::function<void(CPed*, CPed*)> before;
        std::function<void(CPed*, CPed*)> set;
        int32_t objective;
        int32_t pending;
    };
    // Two ways of filling the pending slot meet here. Normally the old objective moves there: 30
    // is current, 24 replaces it, and the pair becomes 24 and 30. An attack on a ped that is
    // entering a car goes there itself: 17 stays current and 8 waits, giving 17 and 8. A transient
    // objective such as 12 is dropped when 47 replaces it, so nothing is pending.
    const Case cases[] = {
        {"entering a car after leaving one stores the leave", [](CPed* p, CPed*) { p->m_inVehicle = 1; p->SetObjective(16, static_cast<CEntity*>(nullptr)); },
         [](CPed* p, CPed* o) { p->SetObjective(18, o); }, 18, 16},
        {"an attack queues behind entering a car", [](CPed* p, CPed* o) { p->SetObjective(17, o); },
         [](CPed* p, CPed* o) { p->SetObjective(8, o); }, 17, 8},
        {"a transient objective is not stored", [](CPed* p, CPed* o) { p->SetObjective(12, o); },
         [](CPed* p, CPed*) { p->SetObjective(47); }, 47, 0},
        {"a lasting objective is stored", [](CPed* p, CPed*) { p->SetObjective(30); },
         [](CPed* p, CPed*) { p->SetObjective(24, CVector(40.0f, 20.0f, 1.0f)); }, 24, 30},
        {"leaving a car needs a car", [](CPed*, CPed*) {},
         [](CPed* p, CPed* o) { p->SetObjective(16, o); }, 0, 0},
        {"a second leave changes nothing", [](CPed* p, CPed*) { p->m_inVehicle = 1; p->SetObjective(16, static_cast<CEntity*>(nullptr)); p->SetObjective(30); },
         [](CPed* p, CPed* o) { p->SetObjective(16, o); }, 16, 30},
        {"the ped itself is no target", [](CPed*, CPed*) {}, [](CPed* p, CPed*) { p->SetObjective(12, p); }, 0, 0},
        {"the stored objective is not set again", [](CPed* p, CPed*) { p->SetObjective(30); p->SetObjective(24, CVector(40.0f, 20.0f, 1.0f)); },
         [](CPed* p, CPed*) { p->SetObjective(30); }, 24, 30},
        {"a point within reach is not set", [](CPed*, CPed*) {},
         [](CPed* p, CPed*) { p->SetObjective(24, p->GetPosition() + CVector(0.3f, 0.2f, 0.0f)); }, 0, 0},
        {"a dead ped takes nothing", [](CPed* p, CPed*) { p->m_state = PED_STATE_DEAD; },
         [](CPed* p, CPed* o) { p->SetObjective(12, o); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh ped for each row, because the current and pending objectives would otherwise
        // carry over from the row before.
        CCivilianPed* p = NewPed();
        ASSERT_NE(p, nullptr);
        c.before(p, other);
        p->m_objectiveTimer = 12345;
        c.set(p, other);
        EXPECT_EQ(p->m_objective, c.objective);
        EXPECT_EQ(p->m_pendingObjective, c.pending);
        p->m_state = PED_STATE_IDLE;
        delete p;
    }
}

TEST_F(PedObjectives, APointWithinReachStillClearsTheTimer)
{
    ped->SetObjective(30);
    ped->m_objectiveTimer = 99999999;
    // The point is 5 higher but only 0.3 away sideways, and it still counts as reached: the height
    // difference does not put it out of reach.
    ped->SetObjective(24, ped->GetPosition() + CVector(0.3f, 0.0f, 5.0f));
    EXPECT_EQ(ped->m_objective, 30);
    // A set refused for being within reach is not a no-op: objective 30 survives, but its timer of
    // 99999999 is gone.
    EXPECT_EQ(ped->m_objectiveTimer, 0u);
}

TEST_F(PedObjectives, TimersOfTheWaitInCarAndTheTimerSetter)
{
    CTimer::SetTimeInMilliseconds(10000);
    ped->SetObjectiveDuration(7, 5000);
    // The duration is added to the current time: 10000 + 5000 gives 15000.
    EXPECT_EQ(ped->m_objective, 7);
    EXPECT_EQ(ped->m_objectiveTimer, 15000u);
    CTimer::SetTimeInMilliseconds(12000);
    // Objective 7 is already current here, yet the timer moves on to 12000 + 5000 = 17000 although
    // the old one still had 3 seconds to run.
    ped->SetObjectiveDuration(7, 5000);
    EXPECT_EQ(ped->m_objectiveTimer, 17000u) << "the set writes the timer directly";

    // 12500 is still ahead of the clock at 12000, so the request for 3000 is ignored. At 12600
    // that time has passed, and the same request gives 12600 + 3000 = 15600.
    other->m_objectiveTimer = 12500;
    other->SetObjectiveTimer(3000);
    EXPECT_EQ(other->m_objectiveTimer, 12500u) << "a running timer is kept";
    CTimer::SetTimeInMilliseconds(12600);
    other->SetObjectiveTimer(3000);
    EXPECT_EQ(other->m_objectiveTimer, 15600u);
    // Zero is the exception to keeping a running timer: 15600 is still ahead, and it is cleared
    // all the same.
    other->SetObjectiveTimer(0);
    EXPECT_EQ(other->m_objectiveTimer, 0u);
}

TEST_F(PedObjectives, ClearingWaitsWhileThePedIsGettingIntoASeat)
{
    ped->SetObjective(17, other);
    ped->m_state = PED_STATE_ENTER_CAR;
    // Setting objective 0 while the ped enters a car leaves 17 in place and raises wanderRetry
    // instead.
    ped->SetObjective(0);
    EXPECT_EQ(ped->m_objective, 17);
    EXPECT_TRUE(ped->m_pedFlags.wanderRetry);

    // The clear is only noted in a flag here. ProcessObjective carries it out once the ped has
    // left the entering state, so callers must not expect the objective to be gone on return.
    ped->ClearObjective();
    EXPECT_EQ(ped->m_objective, 17);
    EXPECT_TRUE(ped->m_pedFlags.clearObjectivePending);
    ped->m_state = PED_STATE_IDLE;
    ped->ProcessObjective();
    EXPECT_EQ(ped->m_objective, 0) << "done in the first processing in which the ped can act";
    EXPECT_EQ(ped->m_objectiveVehicle, nullptr);
    EXPECT_FALSE(ped->m_pedFlags.clearObjectivePending);
}

TEST_F(PedObjectives, GoingToAPedWalksRunsOrStopsByTheDistance)
{
    struct Case {
        float distance;
        int32_t objective;
        int32_t state;
        int32_t moveState;
    };
    // For objective 12 the ped stops at 1.5, walks at 2.5 and runs from 3.5, so the limits lie
    // between those distances. Objective 13 walks even at 6.0, where 12 runs.
    const Case cases[] = {
        {2.5f, 12, PED_STATE_SEEK_ENTITY, PED_MOVE_WALK}, {3.5f, 12, PED_STATE_SEEK_ENTITY, PED_MOVE_RUN},
        {6.0f, 12, PED_STATE_SEEK_ENTITY, PED_MOVE_RUN},  {1.5f, 12, PED_STATE_IDLE, PED_MOVE_STILL},
        {6.0f, 13, PED_STATE_SEEK_ENTITY, PED_MOVE_WALK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " objective " + std::to_string(c.objective));
        // The ped stands due west of the other at the same y, so the distance is purely along x:
        // with the other at x 14, a row of 6.0 puts it at x 8.
        CCivilianPed* p = NewPed(PEDTYPE_CIVMALE, other->GetPosition().x - c.distance, other->GetPosition().y);
        ASSERT_NE(p, nullptr);
        p->SetObjective(c.objective, other);
        p->ProcessObjective();
        EXPECT_EQ(p->m_state, c.state);
        EXPECT_EQ(p->m_moveState, c.moveState);
        // The idle row is the one in which the ped has arrived, so the expected state doubles as
        // the expected flag.
        EXPECT_EQ(p->m_pedFlags.objectiveReached, c.state == PED_STATE_IDLE);
        delete p;
    }
}

TEST_F(PedObjectives, AHassleEndsWithBothWanderingOffTheOtherWay)
{
    ped->SetPosition(CVector(13.2f, 20.0f, 1.0f));  // 0.8 west of the other
    ped->SetObjective(14, other);
    ped->ProcessObjective();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (CPed* p : {static_cast<CPed*>(ped), static_cast<CPed*>(other)}) {
        EXPECT_EQ(p->m_objective, 47);
        EXPECT_EQ(p->m_stateTimer, now + 3000);
    }
    // 6 and 2 are opposite directions: the ped at x 13.2 leaves west and the other at x 14 leaves
    // east, each away from the other.
    EXPECT_EQ(ped->m_wanderDirection, 6) << "west";
    EXPECT_EQ(other->m_wanderDirection, 2) << "east";
}

TEST_F(PedObjectives, AResumedObjectiveRunsOnceAndIsEndedByTheTimerLeftBehind)
{
    ped->m_origin = PED_ORIGIN_SCRIPTED;  // an ambient ped would wander off instead
    ped->SetObjective(30);
    // The goal is x 15.2, y 20.1. The later move to x 15.1 leaves the ped 0.1 short of it, which
    // counts as arrived.
    ped->SetObjective(24, CVector(10.2f, 20.1f, 1.0f) + CVector(5.0f, 0.0f, 0.0f));
    ASSERT_EQ(ped->m_objective, 24);
    ped->ProcessObjective();
    EXPECT_EQ(ped->m_state, PED_STATE_SEEK_POS);
    EXPECT_EQ(ped->m_objective, 24);

    ped->SetPosition(CVector(15.1f, 20.1f, 1.0f));  // arrived
    ped->ProcessObjective();
    EXPECT_EQ(ped->m_objective, 30) << "the stored objective is resumed";
    // The resumed objective starts with a timer 1 ms in the past, so the next processing, 20 ms
    // later, finds it expired and ends it.
    EXPECT_EQ(ped->m_objectiveTimer, CTimer::GetTimeInMilliseconds() - 1);
    CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
    ped->ProcessObjective();
    EXPECT_EQ(ped->m_objective, 0);
}

TEST_F(PedObjectives, AMissingTargetEndsTheObjectivesThatNeedOne)
{
    struct Case {
        int32_t objective;
        int32_t after;
    };
    // 12: set to none at once; 21: done, then the stored objective (none) returns.
    const Case cases[] = {{12, 0}, {21, 0}, {2, 0}, {46, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objective);
        CCivilianPed* target = NewPed(PEDTYPE_CIVMALE, 12.0f, 20.0f);
        CCivilianPed* p = NewPed();
        ASSERT_TRUE(target && p);
        p->SetObjective(c.objective, target);
        // The same ped goes in through both setters, so whichever of the two references an
        // objective reads is emptied by the delete.
        p->SetObjectiveObject(target);
        ASSERT_EQ(p->m_objective, c.objective);
        delete target;  // the registered slots empty
        EXPECT_EQ(p->m_attackTarget, nullptr);
        p->ProcessObjective();
        EXPECT_EQ(p->m_objective, c.after);
        delete p;
    }
}
