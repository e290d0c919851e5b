// A walker on the sample world's street walks into the parked car: the world's level with
// its car and walker loaded as the game loads them, 50 frames a second. The car's body
// keeps the ped out and a slanting walker is pushed aside along it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/World.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/Streaming.h"
#include "streaming/SurfaceTable.h"
#include "tests/support/SampleWorldPeds.h"

namespace {

double gBumpClockMs = 0.0;
double BumpClock() { return gBumpClockMs; }

// The street between the town's eastern blocks runs along y at x = 50.
constexpr float kBumpStreetX = 50.0f;

void LoadBumpVehicleTables()
{
    CSurfaceTable::LoadSurfaceTable("DATA\\SURFACE.DAT");
    gHandlingMgr.Initialise();
    HandlingMgr_InstallFileLoaderLink();
}

}  // namespace

class PedBumpsTheCar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gBumpClockMs = 0.0;
        savedHandling = std::make_unique<CHandlingMgr>(gHandlingMgr);
        std::memcpy(savedAdhesion, CSurfaceTable::ms_aAdhesiveLimitTable, sizeof savedAdhesion);
        ASSERT_NO_FATAL_FAILURE(world.Load(BumpClock, 100000, LoadBumpVehicleTables));
        CWorld::Initialise();
        if (!CStreaming::IsInitialised())
            CStreaming::Initialise();
        InstanceGrid::UpdateAround(CVector(kBumpStreetX, 0.0f, 50.0f));
        CStreaming::RequestModel(kSampleWorldCarId, STREAMFLAGS_KEEP_LOADED);
        CStreaming::FlushRequests(false);
        ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldCarId));
        ground = SampleWorldPeds::GroundZ(kBumpStreetX, 0.0f);
    }

    void TearDown() override
    {
        if (ped) {
            CWorld::Remove(ped);
            delete ped;
        }
        if (car) {
            CWorld::Remove(car);
            delete car;
        }
        CAutomobile::ms_services = CAutomobileServices{};
        world.Unload();
        FileLoader_ResetLinks();
        gHandlingMgr = *savedHandling;
        std::memcpy(CSurfaceTable::ms_aAdhesiveLimitTable, savedAdhesion, sizeof savedAdhesion);
    }

    void RunFrames(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            gBumpClockMs += 20.0;
            CTimer::Update();
            CWorld::Process();
        }
    }

    SampleWorldPeds world;
    std::unique_ptr<CHandlingMgr> savedHandling;
    float savedAdhesion[kNumAdhesiveGroups][kNumAdhesiveGroups];
    float ground = 0.0f;
    CAutomobile* car = nullptr;
    CCivilianPed* ped = nullptr;
};

TEST_F(PedBumpsTheCar, ASlantingWalkerIsKeptOutOfTheParkedCarAndPushedAsideAlongIt)
{
    car = new CAutomobile(kSampleWorldCarId, 1, true);
    car->SetPosition(CVector(kBumpStreetX, 0.0f, ground + car->m_heightAboveRoad));
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    CWorld::Add(car);
    RunFrames(50);  // the car settles on its springs
    const CVector carAt = car->GetPosition();
    const CColModel* body = car->GetColModel();
    ASSERT_NE(body, nullptr);
    const float rear = carAt.y + body->boundingBox.min.y;

    // A walker behind the car, walking at its rear a little slanted (towards +y and +x).
    constexpr float kSlant = -0.35f;
    ped = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
    ped->SetPosition(CVector(kBumpStreetX - 0.5f, rear - 2.0f, ground + SampleWorldPeds::kStandHeight));
    ped->m_heading = ped->m_targetHeading = kSlant;
    ped->m_matrix.SetRotateZOnly(kSlant);
    ped->m_flags.usesCollision = 1;
    CWorld::Add(ped);
    ped->m_state = PED_STATE_NONE;  // walking on its own: the idle state would hold it still
    ped->SetMoveState(PED_MOVE_WALK);

    bool touched = false;
    float deepest = -100.0f;
    float touchX = 0.0f;
    for (int32_t frame = 0; frame < 400; ++frame) {
        RunFrames(1);
        const CVector p = ped->GetPosition();
        // How far the ped's centre reached past the car's rear inside its width.
        if (std::fabs(p.x - carAt.x) < body->boundingBox.max.x)
            deepest = std::max(deepest, p.y - rear);
        if (!touched && p.y > rear - 0.6f) {
            touched = true;
            touchX = p.x;
        }
    }
    ASSERT_TRUE(touched) << "the walker never reached the car";
    // The body kept it out: its centre stayed behind the rear by about its own radius.
    EXPECT_LT(deepest, -0.1f);
    // Pushed aside along the rear: it moved sideways while held off it, on the ground, and
    // once past the rear's end it walks on beside the car: its corner does not hold it.
    const CVector end = ped->GetPosition();
    EXPECT_GT(end.x - touchX, 0.5f);
    EXPECT_GT(end.x - carAt.x, body->boundingBox.max.x) << "beside the car, not behind it";
    EXPECT_GT(end.y, rear) << "walked on past the corner";
    EXPECT_NEAR(end.z, ground + SampleWorldPeds::kStandHeight, 0.15f);
    // The car stayed where it was parked.
    EXPECT_LT((car->GetPosition() - carAt).Magnitude(), 0.3f);
}

TEST_F(PedBumpsTheCar, WhileThePlayersHornTimeLastsAnAmbientWalkerWalksAwayFromThePlayersCar)
{
    struct Case
    {
        const char* what;
        int32_t carStatus;
        uint8_t origin;
        bool hornLasts;
        bool flees;
    };
    const Case table[] = {
        {"an ambient walker at the player's car", VEHICLE_STATUS_PLAYER, PED_ORIGIN_AMBIENT, true, true},
        {"the horn time is over", VEHICLE_STATUS_PLAYER, PED_ORIGIN_AMBIENT, false, false},
        {"a car nobody drives", VEHICLE_STATUS_ABANDONED, PED_ORIGIN_AMBIENT, true, false},
        {"a scripted walker", VEHICLE_STATUS_PLAYER, PED_ORIGIN_SCRIPTED, true, false},
    };
    CPlayerInfo& local = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    const uint32_t savedHorn = local.hornTime;
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        car = new CAutomobile(kSampleWorldCarId, 1, true);
        car->SetPosition(CVector(kBumpStreetX, 0.0f, ground + car->m_heightAboveRoad));
        car->SetStatus(VEHICLE_STATUS_ABANDONED);
        CWorld::Add(car);
        RunFrames(50);  // the car settles on its springs
        car->SetStatus(c.carStatus);
        const float rear = car->GetPosition().y + car->GetColModel()->boundingBox.min.y;

        // Walking straight at the car's rear.
        ped = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
        ped->SetPosition(CVector(kBumpStreetX, rear - 1.5f, ground + SampleWorldPeds::kStandHeight));
        ped->m_flags.usesCollision = 1;
        ped->m_origin = c.origin;
        CWorld::Add(ped);
        ped->m_state = PED_STATE_NONE;  // walking on its own: the idle state would hold it still
        ped->SetMoveState(PED_MOVE_WALK);
        local.hornTime = c.hornLasts ? CTimer::GetTimeInMilliseconds() + 60000 : 0;

        bool fled = false;
        for (int32_t frame = 0; frame < 150 && !fled; ++frame) {
            RunFrames(1);
            fled = ped->m_state == PED_STATE_FLEE_ENTITY && ped->m_fleeEntity == car;
        }
        EXPECT_EQ(fled, c.flees);
        if (fled) {
            EXPECT_EQ(ped->m_moveState, PED_MOVE_WALK) << "it walks away";
            EXPECT_FALSE(ped->m_pedFlags.followPathNodes);
            RunFrames(50);
            EXPECT_LT(ped->GetPosition().y, rear - 1.0f) << "away from the car";
        }
        CWorld::Remove(ped);
        delete ped;
        ped = nullptr;
        CWorld::Remove(car);
        delete car;
        car = nullptr;
    }
    local.hornTime = savedHorn;
}
