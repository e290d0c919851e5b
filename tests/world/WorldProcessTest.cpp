#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/Timer.h"
#include "src/world/Physical.h"
#include "tests/world/PhysicalWorldSupport.h"

namespace {

int32_t gProbesDestroyed = 0;

// A physical that writes what the frame asks of it, and may stay stuck or turn static.
class Probe : public CPhysical
{
public:
    explicit Probe(std::string& log) : m_log(log)
    {
        SetType(ENTITY_TYPE_OBJECT);
        m_flags.status = 3;
        m_physicalFlags.affectedByGravity = 0;
    }
    ~Probe() override { ++gProbesDestroyed; }

    void ProcessControl() override
    {
        m_log += CWorld::ms_secondControlPass ? "C2 " : "C ";
        if (Probe* other = m_removesInStep) {
            // As the detonator frees its bombs: out of the world and deleted in this turn.
            m_removesInStep = nullptr;
            CWorld::Remove(other);
            delete other;
        }
        CPhysical::ProcessControl();
        if (m_turnsStatic)
            SetIsStatic(true);
        m_flags.bit16 = m_asksSecondPass;
    }
    void ProcessCollision() override
    {
        m_log += CWorld::ms_noCollisionTorque ? "k " : "K ";
        if (!m_staysStuck)
            CPhysical::ProcessCollision();
    }
    void ProcessPenetration() override { m_log += CWorld::ms_secondShiftPass ? "s " : "S "; }

    std::string& m_log;
    bool m_staysStuck = false;
    bool m_turnsStatic = false;
    bool m_asksSecondPass = false;
    Probe* m_removesInStep = nullptr;
};

class WorldProcess : public PhysicalWorld
{
protected:
    WorldProcess() { gProbesDestroyed = 0; }
    ~WorldProcess() override
    {
        for (Probe* probe : probes) {
            CWorld::Remove(probe);
            delete probe;
        }
    }

    // A probe in the world; an untracked one is the test's to delete (or the world's).
    Probe& AddProbe(bool tracked = true)
    {
        Probe* probe = new Probe(log);
        probe->SetModelIndexNoCreate(kBallModel);
        CWorld::Add(probe);
        if (tracked)
            probes.push_back(probe);
        return *probe;
    }

    std::vector<Probe*> probes;

    std::string log;
};

TEST_F(WorldProcess, MovesTheBodiesOfTheMovingListAndLeavesStaticOnesAlone)
{
    CPhysical& moving = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(0, 0, 10));
    CPhysical& parked = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(10, 0, 10));
    CWorld::Remove(&parked);
    parked.m_flags.isStatic = 1;
    CWorld::Add(&parked);
    for (CPhysical* p : {&moving, &parked}) {
        p->m_physicalFlags.affectedByGravity = 0;
        p->m_moveSpeed = CVector(0.1f, 0, 0);
    }
    EXPECT_EQ(CWorld::GetMovingEntityList().Count(), 1);

    for (int32_t frame = 0; frame < 10; ++frame)
        CWorld::Process();
    EXPECT_NEAR(moving.GetPosition().x, 1.0f, 1e-4f);
    EXPECT_EQ(parked.GetPosition(), CVector(10, 0, 10));
    EXPECT_TRUE(moving.m_flags.inSafePosition);
}

TEST_F(WorldProcess, RunsTwoControlPassesFiveCollisionPassesAndTwoShiftPassesWithTheirSwitches)
{
    Probe& stuck = AddProbe();
    stuck.m_staysStuck = true;
    stuck.m_asksSecondPass = true;
    CWorld::Process();
    // Stuck all the way: every collision pass, then both penetration passes.
    EXPECT_EQ(log, "C C2 K k k k k S s ");
    EXPECT_TRUE(stuck.m_flags.isStuck);
    EXPECT_FALSE(CWorld::ms_secondControlPass);
    EXPECT_TRUE(CWorld::ms_noCollisionTorque);
    EXPECT_TRUE(CWorld::ms_secondShiftPass);

    // One that collides freely is done after the first collision pass.
    stuck.m_staysStuck = false;
    stuck.m_asksSecondPass = false;
    log.clear();
    CWorld::Process();
    EXPECT_EQ(log, "C K ");
    EXPECT_FALSE(stuck.m_flags.isStuck);
}

TEST_F(WorldProcess, EntitiesLeaveDuringTheirControlStep)
{
    struct Case
    {
        bool markedForRemoval;
        bool localPlayer;
        const char* log;
        int32_t destroyed;
    };
    const Case cases[] = {
        {true, false, "", 1},   // removed and destroyed, no later pass sees it
        {true, true, "", 0},    // the local player's ped is only removed
        {false, false, "C ", 0},  // turned static: off the moving list before the collision passes
    };
    static CPhysical* player = nullptr;
    CPhysical::ms_collisionHooks.localPlayerPed = []() { return player; };
    for (const Case& c : cases) {
        log.clear();
        gProbesDestroyed = 0;
        Probe& probe = AddProbe(false);
        probe.m_flags.isMarkedForRemoval = c.markedForRemoval;
        probe.m_turnsStatic = !c.markedForRemoval;
        player = c.localPlayer ? &probe : nullptr;
        CWorld::Process();
        EXPECT_EQ(log, c.log) << c.log;
        EXPECT_EQ(gProbesDestroyed, c.destroyed) << c.log;
        EXPECT_TRUE(CWorld::GetMovingEntityList().IsEmpty()) << c.log;
        if (c.destroyed == 0) {
            CWorld::Remove(&probe);
            delete &probe;
        }
    }
    player = nullptr;
}

// An entity's control step takes another one out of the world and deletes it (a detonated
// bomb, a part a full object pool gives up): the one next on the moving list or one further
// on. The walk goes on past it (its step never runs again), and every other entity runs its
// steps once.
TEST_F(WorldProcess, AnEntityDeletedByAnotherOnesStepIsPassedByTheWalk)
{
    for (int32_t gap = 0; gap < 2; ++gap) {
        SCOPED_TRACE(gap == 0 ? "the next one" : "one further on");
        std::string tailLog, victimLog, gapLog, headLog;
        // New entries go at the head: added last, the deleting one is visited first, then
        // the one between (if any), the victim and the tail.
        auto* tail = new Probe(tailLog);
        auto* victim = new Probe(victimLog);
        Probe* between = gap ? new Probe(gapLog) : nullptr;
        auto* head = new Probe(headLog);
        for (Probe* p : {tail, victim, between, head}) {
            if (p) {
                p->SetModelIndexNoCreate(kBallModel);
                CWorld::Add(p);
            }
        }
        head->m_removesInStep = victim;
        gProbesDestroyed = 0;
        CWorld::Process();
        EXPECT_EQ(gProbesDestroyed, 1);
        EXPECT_EQ(headLog.rfind("C ", 0), 0u) << headLog;
        EXPECT_EQ(tailLog.rfind("C ", 0), 0u) << "the walk went on to the last one: " << tailLog;
        if (between) {
            EXPECT_EQ(gapLog.rfind("C ", 0), 0u) << gapLog;
        }
        EXPECT_EQ(CWorld::GetMovingEntityList().Count(), gap ? 3 : 2);
        for (Probe* p : {tail, between, head}) {
            if (p) {
                CWorld::Remove(p);
                delete p;
            }
        }
    }
}

std::string* gControlLog = nullptr;

TEST_F(WorldProcess, ARemotelyDrivenEntityRunsItsControlStepBetweenTheSwapHooks)
{
    gControlLog = &log;
    CWorld::ms_processHooks.beginControl = [](CEntity*) {
        *gControlLog += "in ";
        return true;
    };
    CWorld::ms_processHooks.endControl = [](CEntity*, bool remote) { *gControlLog += remote ? "out " : "? "; };
    CWorld::ms_processHooks.afterPasses = []() { *gControlLog += "after"; };
    AddProbe();
    CWorld::Process();
    EXPECT_EQ(log, "in C out K after");
    gControlLog = nullptr;
}

// The second animation sets are in place for exactly the control step of the entity the
// hook takes, and put back only when it took them.
TEST_F(WorldProcess, TheSecondAnimationSetsFrameOnlyTheControlStepOfTheEntityThatTakesThem)
{
    gControlLog = &log;
    static bool takes = false;
    CWorld::ms_processHooks.useSecondAnimSet = [](CEntity*) {
        *gControlLog += takes ? "second " : "";
        return takes;
    };
    CWorld::ms_processHooks.restoreAnimSet = []() { *gControlLog += "first "; };
    AddProbe();
    for (const bool t : {true, false}) {
        takes = t;
        log.clear();
        CWorld::Process();
        EXPECT_EQ(log, t ? "second C first K " : "C K ") << t;
    }
    gControlLog = nullptr;
}

TEST_F(WorldProcess, AnEmptyWorldEndsWithThePassSwitchesAsTheNextFrameReadsThem)
{
    CWorld::Initialise();
    CWorld::Process();
    EXPECT_FALSE(CWorld::ms_secondControlPass);
    EXPECT_TRUE(CWorld::ms_noCollisionTorque);
    EXPECT_TRUE(CWorld::ms_secondShiftPass);
}

}  // namespace
