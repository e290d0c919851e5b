// The player's ped climbs and swims on the sample world: the world's level with the low
// garden wall of the town's square, its animation package (the climb poses among them),
// the skinned figure as the player's model, 50 frames a second. Outcomes are read from
// where the ped stands over the frames.

#include <gtest/gtest.h>

#include <cmath>

#include "src/core/PlayerInfo.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/tasks/TaskSimpleClimb.h"
#include "tests/peds/PlayerMoveCases.h"
#include "tests/support/SampleWorldPeds.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

double gClimbSwimClockMs = 0.0;
double ClimbSwimClock() { return gClimbSwimClockMs; }

}  // namespace

class PedClimbsAndSwimsOnTheSampleWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gClimbSwimClockMs = 0.0;
        ASSERT_NO_FATAL_FAILURE(world.Load(ClimbSwimClock, 100000));
        InstanceGrid::UpdateAround(CVector(kSampleWorldLowWallX, kSampleWorldLowWallY, 50.0f));
    }

    void TearDown() override
    {
        if (CPlayerPed* ped = CPlayerInfo::Players[0].ped) {
            CWorld::Remove(ped);
            delete ped;
        }
        world.Unload();
    }

    // The player standing on the ground at (x, y), facing along heading.
    CPlayerPed& PlayerAt(float x, float y, float heading)
    {
        CPlayerPed* ped = CPlayerPed::CreateForPlayer(0);
        EXPECT_NE(ped, nullptr);
        RemovePlayerPedFromWorld(0);
        ped->m_matrix.SetRotateZOnly(heading);
        ped->m_matrix.position = CVector(x, y, SampleWorldPeds::GroundZ(x, y) + SampleWorldPeds::kStandHeight);
        ped->m_heading = ped->m_targetHeading = heading;
        AddPlayerPedToWorld(0);
        return *ped;
    }

    static void Step(std::initializer_list<int32_t> held = {}, int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            PlayerPad_Hold(*CPad::GetPad(0), held);
            gClimbSwimClockMs += 20.0;
            CTimer::Update();
            CWorld::Process();
            SampleWorldPeds::PreRenderPeds();
        }
    }

    SampleWorldPeds world;
};

TEST_F(PedClimbsAndSwimsOnTheSampleWorld, ThePlayerFacingTheLowWallClimbsOverItAndLandsBeyond)
{
    const float ground = SampleWorldPeds::GroundZ(kSampleWorldLowWallX, kSampleWorldLowWallY - 2.0f);
    const float nearFace = kSampleWorldLowWallY - kSampleWorldLowWallThickness / 2.0f;
    const float farFace = kSampleWorldLowWallY + kSampleWorldLowWallThickness / 2.0f;
    // Half a metre in front of the wall, facing it (heading 0 faces +y).
    CPlayerPed& player = PlayerAt(kSampleWorldLowWallX, nearFace - 0.8f, 0.0f);

    float highest = player.GetPosition().z;
    bool climbed = false;
    for (int32_t frame = 0; frame < 250; ++frame) {
        Step();
        highest = std::fmax(highest, player.GetPosition().z);
        climbed = climbed || player.m_state == PED_STATE_TASK;
        // Never inside the wall below its top.
        const CVector& p = player.GetPosition();
        if (p.y > nearFace && p.y < farFace) {
            EXPECT_GT(p.z, ground + kSampleWorldLowWallHeight - 0.1f) << frame;
        }
    }
    EXPECT_TRUE(climbed);
    // The body rose to the wall's top, went over and came down on the far side: standing
    // there with its feet at the ground, well below the top it leans on.
    EXPECT_GE(highest, ground + kSampleWorldLowWallHeight - 0.05f);
    const CVector& end = player.GetPosition();
    EXPECT_GT(end.y, farFace + 0.2f);
    EXPECT_NEAR(end.x, kSampleWorldLowWallX, 0.5f);
    EXPECT_NEAR(end.z - SampleWorldPeds::kStandHeight, ground, 0.2f);
    EXPECT_TRUE(player.m_pedFlags.standing);
    EXPECT_EQ(player.m_state, PED_STATE_IDLE);
    EXPECT_EQ(PedTaskSlots_GetSimpleTaskKind3(player.m_taskSlots), nullptr);
}
