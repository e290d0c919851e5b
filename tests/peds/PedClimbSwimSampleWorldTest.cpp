// The player's ped climbs and swims on the sample world: the world's level with the low
// garden wall of the town's square, its animation package (the climb poses among them),
// the skinned figure as the player's model, 50 frames a second. Outcomes are read from
// where the ped stands over the frames.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "src/camera/Camera.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/PlayerInfo.h"
#include "src/vehicles/Buoyancy.h"
#include "streaming/Streaming.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/tasks/TaskSimpleClimb.h"
#include "src/peds/tasks/TaskSimpleSwim.h"
#include "tests/peds/PlayerMoveCases.h"
#include "tests/support/SampleWorldPeds.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

double gClimbSwimClockMs = 0.0;
double ClimbSwimClock() { return gClimbSwimClockMs; }

// A flooded stretch of the square, 4 deep over the town's ground, where the test lets in
// water through the water level's query.
constexpr float kPoolLevel = 4.0f;
constexpr float kPoolMinX = 0.0f, kPoolMaxX = 30.0f, kPoolMinY = -34.0f, kPoolMaxY = 0.0f;
bool PoolLevel(float x, float y, float, float* level, bool)
{
    if (x < kPoolMinX || x > kPoolMaxX || y < kPoolMinY || y > kPoolMaxY)
        return false;
    *level = kPoolLevel;
    return true;
}
CVector PoolNormal(float, float) { return CVector(0.0f, 0.0f, 1.0f); }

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
        CBuoyancy::ms_water = waterBefore;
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

    void FloodThePool()
    {
        CBuoyancy::ms_water.getWaterLevel = PoolLevel;
        CBuoyancy::ms_water.getWaterNormal = PoolNormal;
    }

    // Frames with the buttons held and the stick at (x, y); streaming loads what was asked
    // for between frames, as the game's frame does.
    static void Step(std::initializer_list<int32_t> held = {}, int32_t frames = 1, int16_t x = 0, int16_t y = 0)
    {
        for (int32_t i = 0; i < frames; ++i) {
            PlayerPad_Hold(*CPad::GetPad(0), held);
            CPad::GetPad(0)->currentState.channels[0] = x;
            CPad::GetPad(0)->currentState.channels[1] = y;
            CStreaming::FlushRequests(false);
            gClimbSwimClockMs += 20.0;
            CTimer::Update();
            CWorld::Process();
            SampleWorldPeds::PreRenderPeds();
        }
    }

    SampleWorldPeds world;
    CWaterLevelQuery waterBefore = CBuoyancy::ms_water;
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
    EXPECT_NEAR(end.z - SampleWorldPeds::kStandHeight, ground, 0.01f) << "the feet on the ground, not above it";
    EXPECT_TRUE(player.m_pedFlags.standing);
    EXPECT_EQ(player.m_state, PED_STATE_IDLE);
    EXPECT_EQ(PedTaskSlots_GetSimpleTaskKind3(player.m_taskSlots), nullptr);
}

TEST_F(PedClimbsAndSwimsOnTheSampleWorld, ThePlayerInDeepWaterFloatsAtTheSurfaceAndSwimsWhereTheStickPoints)
{
    FloodThePool();
    CPlayerPed& player = PlayerAt(15.0f, -30.0f, 0.0f);
    const float ground = SampleWorldPeds::GroundZ(15.0f, -30.0f);

    // Lifted off the floor, the ped comes up to float with its body just under the surface
    // and stays there.
    // (A ped entering deep water from its floor comes up under water first, half a metre a
    // second.)
    Step({}, 400);
    float lowest = 100.0f, highest = -100.0f;
    for (int32_t frame = 0; frame < 100; ++frame) {
        Step();
        lowest = std::fmin(lowest, player.GetPosition().z);
        highest = std::fmax(highest, player.GetPosition().z);
    }
    EXPECT_GT(lowest, kPoolLevel - 1.2f);
    EXPECT_LT(highest, kPoolLevel);
    EXPECT_GT(lowest - SampleWorldPeds::kStandHeight, ground + 1.0f) << "sank to the floor";
    const CVector still = player.GetPosition();
    EXPECT_LT(std::hypot(still.x - 15.0f, still.y + 30.0f), 0.5f);

    // Stick pushed forward: the ped strokes ahead (heading 0 faces +y) at the surface.
    Step({}, 250, 0, -128);
    const CVector ahead = player.GetPosition();
    EXPECT_GT(ahead.y - still.y, 2.0f);
    EXPECT_NEAR(ahead.x, still.x, 1.0f);
    EXPECT_GT(ahead.z, kPoolLevel - 1.2f);
    EXPECT_LT(ahead.z, kPoolLevel);
}

// With the camera-relative steering the swimmer turns to where the camera looks (east here)
// and the stick pushed forward drives it that way; its body pitches with the swim when drawn,
// from its placement afresh each time.
TEST_F(PedClimbsAndSwimsOnTheSampleWorld, ASwimmerSteeredByTheCameraSwimsWhereItLooksAndPitchesWhenDrawn)
{
    FloodThePool();
    struct Restore {
        CVector front = gCamera.ActiveCam().front;
        int32_t look = gCamera.ActiveCam().lookDirection;
        uint8_t style = FrontEndSettings.steeringStyle;
        ~Restore()
        {
            FrontEndSettings.steeringStyle = style;
            gCamera.ActiveCam().front = front;
            gCamera.ActiveCam().lookDirection = look;
        }
    } restore;
    FrontEndSettings.steeringStyle = 0;
    gCamera.ActiveCam().front = CVector(1.0f, 0.0f, 0.0f);
    gCamera.ActiveCam().lookDirection = 3;

    CPlayerPed& player = PlayerAt(5.0f, -20.0f, 0.0f);
    Step({}, 500);
    const CVector still = player.GetPosition();
    Step({}, 250, 0, -128);
    const CVector ahead = player.GetPosition();
    EXPECT_GT(ahead.x - still.x, 2.0f) << "east, where the camera looks";
    EXPECT_LT(std::fabs(ahead.y - still.y), ahead.x - still.x);

    CTaskSimpleSwim* swim = PedTaskSlots_GetSimpleTaskKind2(player.m_taskSlots);
    ASSERT_NE(swim, nullptr);
    swim->m_roll = 0.0f;
    swim->m_pitch = 0.5f;
    auto* clump = reinterpret_cast<rw::Clump*>(player.m_rwObject);
    ASSERT_NE(clump, nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        swim->ApplyBodyOrientation(&player);
        const rw::V3d& forward = clump->getFrame()->matrix.up;
        const CVector& flat = player.m_matrix.up;
        EXPECT_NEAR(forward.z, std::sin(0.5f), 0.02f) << "pitched head up, pass " << i;
        EXPECT_NEAR(forward.x * flat.x + forward.y * flat.y, std::cos(0.5f), 0.02f);
    }
}

// Held under by the dive button until his breath runs out, the swimmer drowns inside the
// swim's own step: the death takes the swim out of its slot while it still runs, and the
// step goes on in live memory to its end (the sanitizer sees no freed task written). He
// then lies dead in the water, his swim gone, the drowning animation's callback his own.
TEST_F(PedClimbsAndSwimsOnTheSampleWorld, ASwimmerHeldUnderUntilHisBreathRunsOutDrownsAndLiesDead)
{
    FloodThePool();
    struct Restore {
        bool (*dive)() = CTaskSimpleSwim::ms_diveHeld;
        ~Restore() { CTaskSimpleSwim::ms_diveHeld = dive; }
    } restore;
    CPlayerPed& player = PlayerAt(15.0f, -30.0f, 0.0f);
    Step({}, 400);
    ASSERT_NE(PedTaskSlots_GetSimpleTaskKind2(player.m_taskSlots), nullptr) << "not swimming";
    CTaskSimpleSwim::ms_diveHeld = [] { return true; };

    int32_t frames = 0;
    bool died = false;
    for (; frames < 4000 && player.m_state != PED_STATE_DEAD; ++frames) {
        Step();
        died = died || player.m_state == PED_STATE_DIE;
    }
    EXPECT_TRUE(died) << "never dying";
    EXPECT_EQ(player.m_state, PED_STATE_DEAD) << "still dying after " << frames << " frames";
    EXPECT_EQ(player.m_health, 0.0f);
    EXPECT_EQ(PedTaskSlots_GetSimpleTaskKind2(player.m_taskSlots), nullptr);
    // Dead, he stays so: no swim comes back for him.
    Step({}, 50);
    EXPECT_EQ(player.m_state, PED_STATE_DEAD);
    EXPECT_EQ(PedTaskSlots_GetSimpleTaskKind2(player.m_taskSlots), nullptr);
}
