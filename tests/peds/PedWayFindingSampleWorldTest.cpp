// Peds finding their way on the sample world with its footpath graph, 50 frames a
// second: a ped frightened by the player runs away, keeps away while the flight lasts
// and, once a timed flight is over and it is far enough, stops fleeing; a ped sent to a
// point behind a building goes round it by the pavements and stops there. Outcomes are
// read from where the peds stand over the frames.

#include <gtest/gtest.h>

#include <cmath>

#include "src/core/PathNodeGame.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/world/PathNodes.h"
#include "tests/support/SampleWorldPeds.h"

namespace {

double gFleeClockMs = 0.0;
double FleeClock() { return gFleeClockMs; }

}  // namespace

class PedFindsItsWayOnTheSampleWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFleeClockMs = 0.0;
        // The town's footpath graph, built as the game builds it around the level's load.
        ASSERT_NO_FATAL_FAILURE(world.Load(FleeClock, 100000, [] {
            ThePaths.Init();
            ThePaths.AllocateNodeInfo();
        }));
        ThePaths.PreparePathData();
        ASSERT_GT(ThePaths.GraphCount(PATH_GRAPH_FOOTPATHS), 0);
    }

    void TearDown() override
    {
        PathNodes_InstallGameServices(false);
        ThePaths.Init();
        if (ped) {
            CWorld::Remove(ped);
            delete ped;
        }
        if (CPlayerPed* player = CPlayerInfo::Players[0].ped) {
            CWorld::Remove(player);
            delete player;
        }
        world.Unload();
    }

    static CVector OnGround(float x, float y)
    {
        return CVector(x, y, SampleWorldPeds::GroundZ(x, y) + SampleWorldPeds::kStandHeight);
    }

    CPlayerPed& PlayerAt(float x, float y)
    {
        CPlayerPed* player = CPlayerPed::CreateForPlayer(0);
        EXPECT_NE(player, nullptr);
        RemovePlayerPedFromWorld(0);
        player->m_matrix.position = OnGround(x, y);
        AddPlayerPedToWorld(0);
        return *player;
    }

    static void Step(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            gFleeClockMs += 20.0;
            CTimer::Update();
            CWorld::Process();
            SampleWorldPeds::PreRenderPeds();
        }
    }

    SampleWorldPeds world;
    CCivilianPed* ped = nullptr;
};

TEST_F(PedFindsItsWayOnTheSampleWorld, APedThreatenedByThePlayerRunsAwayKeepsAwayAndAFlightThatRanOutEnds)
{
    struct Case {
        const char* what;
        bool footpaths;     // the footpath graph offers the flight a way
        int32_t objective;  // 11: flee the player for ever; 10: for 6 s, then on while within 30
        float facing;       // the ped's heading at the start (radians; 0 faces +y, away)
    };
    const Case cases[] = {
        {"for ever, straight away", false, 11, 0.0f},
        {"for ever, facing the player first", false, 11, 3.14159265f},
        {"for ever, along the footpaths", true, 11, 0.0f},
        {"for a time, straight away", false, 10, 0.0f},
    };
    CPlayerPed& player = PlayerAt(5.0f, 5.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathNodes_InstallGameServices(c.footpaths);
        ped = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
        ASSERT_NE(ped, nullptr);
        ped->m_origin = PED_ORIGIN_SCRIPTED;
        ped->SetPosition(OnGround(5.0f, 8.0f));
        ped->m_heading = ped->m_targetHeading = c.facing;
        ped->m_matrix.SetRotateZOnly(c.facing);
        CWorld::Add(ped);
        Step(5);

        ped->SetObjective(c.objective, &player);
        const float start = Distance2D(ped->GetPosition(), player.GetPosition());
        float farthest = start;
        for (int32_t frames = 10; frames <= 250; frames += 10) {
            Step(10);
            const float d = Distance2D(ped->GetPosition(), player.GetPosition());
            farthest = std::fmax(farthest, d);
            if (frames >= 50) {
                EXPECT_GT(d, start + 1.0f) << "frame " << frames << ": it has got away";
                EXPECT_GT(d, farthest - 3.0f) << "frame " << frames << ": it does not come back";
            }
        }
        EXPECT_EQ(ped->m_state, PED_STATE_FLEE_ENTITY);
        EXPECT_GT(farthest, start + 6.0f) << "it ran, not walked";

        if (c.objective == 10) {
            // Past its 6 s the flight goes on in 5 s steps while the player is within 30.
            for (int32_t frames = 0; frames < 1500 && ped->m_state == PED_STATE_FLEE_ENTITY; frames += 10) {
                Step(10);
                if (ped->m_state == PED_STATE_FLEE_ENTITY)
                    continue;
                EXPECT_GE(Distance2D(ped->GetPosition(), player.GetPosition()), 30.0f) << "ended far enough";
            }
            EXPECT_NE(ped->m_state, PED_STATE_FLEE_ENTITY) << "the flight ended";
            EXPECT_EQ(ped->m_objective, 0) << "the objective before it is back";
            const CVector stopped = ped->GetPosition();
            Step(150);
            EXPECT_GT(Distance2D(ped->GetPosition(), player.GetPosition()), 29.0f) << "it does not come back";
            EXPECT_LT(Distance2D(ped->GetPosition(), stopped), 4.0f) << "it no longer runs";
        }
        CWorld::Remove(ped);
        delete ped;
        ped = nullptr;
    }
}

TEST_F(PedFindsItsWayOnTheSampleWorld, APedSentBehindABuildingGoesRoundByThePavementsAndStopsThere)
{
    PathNodes_InstallGameServices(true);
    InstanceGrid::UpdateAround(CVector(80.0f, 80.0f, 50.0f));
    // From the pavement beside the block's south-west building to a point past its corner.
    const CVector start = OnGround(62.0f, 100.0f);
    const CVector goal = OnGround(95.0f, 75.0f);
    ASSERT_FALSE(CWorld::IsLineOfSightClear(start, goal + CVector(0.0f, 0.0f, 1.0f), true, false, false, true, false,
                                            false, false))
        << "the building stands between";
    ped = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
    ASSERT_NE(ped, nullptr);
    ped->m_origin = PED_ORIGIN_SCRIPTED;
    ped->SetPosition(start);
    CWorld::Add(ped);
    Step(5);

    ped->SetObjective(25, goal);
    float widest = 0.0f;  // how far the ped strays from the straight line
    int32_t frames = 0;
    while (ped->m_objective == 25 && frames < 8000) {
        Step(10);
        frames += 10;
        const CVector at = ped->GetPosition();
        const float dx = goal.x - start.x;
        const float dy = goal.y - start.y;
        widest = std::fmax(widest, std::fabs((at.x - start.x) * dy - (at.y - start.y) * dx) / std::hypot(dx, dy));
        EXPECT_NEAR(at.z, start.z, 0.6f) << "frame " << frames << ": on the ground, never up a wall";
    }
    EXPECT_EQ(ped->m_objective, 0) << "handed over after " << frames << " frames";
    EXPECT_LT(Distance2D(ped->GetPosition(), goal), 1.5f);
    EXPECT_GT(widest, 3.0f) << "it went round, not through";

    const CVector stopped = ped->GetPosition();
    Step(100);
    EXPECT_LT(Distance2D(ped->GetPosition(), stopped), 0.5f) << "arrived, it stays";
}
