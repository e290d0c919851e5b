// A ped given a go-to objective on the sample world, 50 frames a second: it heads for the
// point over the town's ground, stops there and the objective hands over (nothing was
// stored, so none is left and the ped stands). With the way clear (and no footpath graph
// loaded) the ped goes straight for the point.

#include <gtest/gtest.h>

#include <cmath>

#include "src/peds/CivilianPed.h"
#include "tests/support/SampleWorldPeds.h"

namespace {

double gGoToClockMs = 0.0;
double GoToClock() { return gGoToClockMs; }

// Distance of p from the line through a and b, in x and y.
float OffLine(const CVector& p, const CVector& a, const CVector& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

}  // namespace

class PedGoesToAPointOnTheSampleWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gGoToClockMs = 0.0;
        ASSERT_NO_FATAL_FAILURE(world.Load(GoToClock, 100000));
    }

    void TearDown() override
    {
        if (ped) {
            CWorld::Remove(ped);
            delete ped;
        }
        world.Unload();
    }

    static CVector OnGround(float x, float y)
    {
        return CVector(x, y, SampleWorldPeds::GroundZ(x, y) + SampleWorldPeds::kStandHeight);
    }

    static void Step(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            gGoToClockMs += 20.0;
            CTimer::Update();
            CWorld::Process();
            SampleWorldPeds::PreRenderPeds();
        }
    }

    SampleWorldPeds world;
    CCivilianPed* ped = nullptr;
};

TEST_F(PedGoesToAPointOnTheSampleWorld, ThePedHeadsForThePointStopsThereAndTheObjectiveHandsOver)
{
    struct Case {
        const char* what;
        int32_t objective;
        float startHeading;  // radians; 0 faces +y, towards the point
        int32_t moveState;   // what it moves at on the way
    };
    const Case cases[] = {
        {"walking, facing the point", 24, 0.0f, PED_MOVE_WALK},
        {"walking, facing away first", 24, 3.0f, PED_MOVE_WALK},
        {"running", 25, 0.0f, PED_MOVE_RUN},
    };
    int32_t walkFrames = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CVector start = OnGround(5.0f, 5.0f);
        const CVector goal = OnGround(5.0f, 13.0f);
        ped = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
        ASSERT_NE(ped, nullptr);
        ped->m_origin = PED_ORIGIN_SCRIPTED;  // an ambient ped would wander off at the end
        ped->SetPosition(start);
        ped->m_heading = ped->m_targetHeading = c.startHeading;
        ped->m_matrix.SetRotateZOnly(c.startHeading);
        CWorld::Add(ped);
        Step(5);  // settled on the ground

        ped->SetObjective(c.objective, goal);
        ASSERT_EQ(ped->m_objective, c.objective);
        float before = Distance2D(ped->GetPosition(), goal);
        int32_t frames = 0;
        bool sawMoveState = false;
        while (ped->m_objective == c.objective && frames < 1500) {
            Step(10);
            frames += 10;
            const CVector at = ped->GetPosition();
            const float now = Distance2D(at, goal);
            EXPECT_LE(now, before + 0.05f) << "frame " << frames << ": it never heads away";
            EXPECT_LT(OffLine(at, start, goal), 0.6f) << "frame " << frames << ": straight for the point";
            EXPECT_NEAR(at.z, goal.z, 0.3f) << "on the ground";
            sawMoveState = sawMoveState || ped->m_moveState == c.moveState;
            before = now;
        }
        EXPECT_TRUE(sawMoveState);
        EXPECT_EQ(ped->m_objective, 0) << "handed over after " << frames << " frames";
        EXPECT_LT(Distance2D(ped->GetPosition(), goal), 0.8f);
        EXPECT_GT(frames, 50) << "it walked there";
        if (c.objective == 24 && c.startHeading == 0.0f)
            walkFrames = frames;
        if (c.objective == 25) {
            EXPECT_LT(frames, walkFrames) << "running is quicker";
        }

        // Arrived, it stays there.
        const CVector stopped = ped->GetPosition();
        Step(100);
        EXPECT_LT(Distance2D(ped->GetPosition(), stopped), 0.5f);
        EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
        CWorld::Remove(ped);
        delete ped;
        ped = nullptr;
    }
}
