// The sample world's car, loaded the way the game loads it: the level list, the handling
// and surface tables from the data archive, the car's model streamed from the archive with
// its collision; then a car of it dropped on the town's street settles on its springs,
// reaches its handling top speed under full throttle and brakes to a stop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/rw/Engine.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/renderer/Weather.h"
#include "src/rw/ClumpCollision.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Tyre.h"
#include "src/world/World.h"
#include "streaming/CdStream.h"
#include "streaming/Collision.h"
#include "streaming/FileLoader.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/InstanceGrid.h"
#include "streaming/Streaming.h"
#include "streaming/SurfaceTable.h"
#include "tests/streaming/SampleWorldSupport.h"
#include "tools/worldgen/CarModel.h"

namespace {

// The street between the town's eastern blocks runs along y at x = 50, clear of lamps
// and buildings from y = -200 to 200.
constexpr float kStreetX = 50.0f;

class SampleWorldCar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rw::Engine::init(nullptr, 0);
        NodeName_PluginAttach();
        EntityVisibility_PluginAttach();
        ClumpCollision_PluginAttach();
        rw::Skin::pluginAttach();
        rw::HAnimHierarchy::pluginAttach();
        rw::Engine::open(nullptr);
        rw::Engine::start();
        savedHandling = std::make_unique<CHandlingMgr>(gHandlingMgr);
        std::memcpy(savedAdhesion, CSurfaceTable::ms_aAdhesiveLimitTable, sizeof savedAdhesion);
        savedWetness = CWeather::Wetness;
        CWeather::Wetness = 0.0f;

        ASSERT_NO_FATAL_FAILURE(WriteSampleWorld(data));
        OpenSampleWorldStores();
        CWorld::Initialise();
        CTimer::Initialise();
        CTimer::SetTimeStep(1.0f);
        // The order of the game's start-up: the tables, then the level.
        CSurfaceTable::LoadSurfaceTable("DATA\\SURFACE.DAT");
        gHandlingMgr.Initialise();
        HandlingMgr_InstallFileLoaderLink();
        CFileLoader::LoadLevel("DATA\\CONFIG.DAT");
        if (!CStreaming::IsInitialised())
            CStreaming::Initialise();
        InstanceGrid::UpdateAround(CVector(kStreetX, 0.0f, 50.0f));
        CStreaming::RequestModel(kSampleWorldCarId, STREAMFLAGS_KEEP_LOADED);
        CStreaming::FlushRequests(false);
    }

    void TearDown() override
    {
        for (CAutomobile* car : cars) {
            CWorld::Remove(car);
            delete car;
        }
        CAutomobile::ms_services = CAutomobileServices{};
        StopSampleWorldStreaming();
        FileLoader_ResetLinks();
        ReleaseSampleWorldStores();
        CTimer::Initialise();
        gHandlingMgr = *savedHandling;
        std::memcpy(CSurfaceTable::ms_aAdhesiveLimitTable, savedAdhesion, sizeof savedAdhesion);
        CWeather::Wetness = savedWetness;
        rw::Engine::term();
    }

    // A car of the sample model on the street, `lift` above its rest height, in the
    // player's control.
    CAutomobile* PlaceCar(float y, float lift)
    {
        CAutomobile* car = new CAutomobile(kSampleWorldCarId, 1, true);
        cars.push_back(car);
        car->SetPosition(CVector(kStreetX, y, car->m_heightAboveRoad + lift));
        car->SetStatus(VEHICLE_STATUS_PLAYER);
        CWorld::Add(car);
        return car;
    }

    // Frames of the world, 20 ms each. The town's ground is 400 long, less than the car
    // needs to reach its top speed: a car passing y = 150 is moved back by 300 along the
    // street, onto the same flat road.
    void RunFrames(CAutomobile* car, int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            CWorld::Process();
            CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
            if (car->GetPosition().y > 150.0f) {
                CWorld::Remove(car);
                car->SetPosition(car->GetPosition() - CVector(0.0f, 300.0f, 0.0f));
                CWorld::Add(car);
            }
        }
    }

    static float ForwardSpeed(const CAutomobile* car) { return DotProduct(car->m_moveSpeed, car->m_matrix.up); }

    TempDataDir data;
    std::unique_ptr<CHandlingMgr> savedHandling;
    float savedAdhesion[kNumAdhesiveGroups][kNumAdhesiveGroups];
    float savedWetness = 0.0f;
    std::vector<CAutomobile*> cars;
};

TEST_F(SampleWorldCar, TheCarModelStreamsInWithItsPartsCollisionAndHandling)
{
    ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldCarId));
    auto* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(kSampleWorldCarId));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->m_type, MITYPE_VEHICLE);
    EXPECT_STREQ(info->GetModelName(), kSampleWorldCarName);
    EXPECT_EQ(info->m_vehicleType, VEHICLE_TYPE_CAR);
    EXPECT_EQ(info->m_handlingId, gHandlingMgr.GetHandlingId(kSampleWorldCarHandling));
    EXPECT_FLOAT_EQ(info->m_wheelScale, 0.7f);
    EXPECT_EQ(info->m_numDoors, 4);
    // The collision came inside the clump: the body and the cabin.
    ASSERT_NE(info->m_colModel, nullptr);
    EXPECT_EQ(info->m_colModel->numBoxes, 2);
    EXPECT_FLOAT_EQ(info->m_colModel->boundingBox.max.z, Worldgen_CarCollision().boxMax.z);

    // Part frames are found on the car by name; position frames become the model's dummy
    // positions.
    const CAutomobile* car = PlaceCar(0.0f, 0.0f);
    const struct
    {
        const char* name;
        int32_t part;   // car frame id, or -1
        int32_t dummy;  // dummy position id, or -1
    } frames[] = {
        {"wheel_lf_dummy", CAR_WHEEL_LF, -1}, {"wheel_lb_dummy", CAR_WHEEL_LB, -1},
        {"wheel_rf_dummy", CAR_WHEEL_RF, -1}, {"wheel_rb_dummy", CAR_WHEEL_RB, -1},
        {"door_lf_dummy", CAR_DOOR_LF, -1},   {"door_rr_dummy", CAR_DOOR_RR, -1},
        {"bonnet_dummy", CAR_BONNET, -1},     {"boot_dummy", CAR_BOOT, -1},
        {"windscreen_dummy", CAR_WINDSCREEN, -1}, {"ped_frontseat", -1, 4},
        {"headlights", -1, 0},                {"taillights", -1, 1},
    };
    for (const auto& f : frames) {
        WorldgenVec written{};
        for (const WorldgenCarFrame& w : Worldgen_CarFrames())
            if (std::strcmp(w.name, f.name) == 0)
                written = w.position;
        if (f.part >= 0) {
            EXPECT_NE(car->m_frames[f.part], nullptr) << f.name;
        } else {
            const CVector& at = info->m_dummyPositions[f.dummy];
            EXPECT_FLOAT_EQ(at.x, written.x) << f.name;
            EXPECT_FLOAT_EQ(at.y, written.y) << f.name;
            EXPECT_FLOAT_EQ(at.z, written.z) << f.name;
        }
    }
}

TEST_F(SampleWorldCar, ACarOnTheStreetSettlesReachesItsTopSpeedAndBrakesToAStop)
{
    CAutomobile* car = PlaceCar(-150.0f, 0.5f);
    RunFrames(car, 200);
    EXPECT_EQ(car->m_wheelsOnGround, 4);
    EXPECT_LT(car->m_moveSpeed.Magnitude(), 0.002f);
    EXPECT_GT(car->m_matrix.at.z, 0.999f);
    EXPECT_NEAR(car->GetPosition().z, car->m_heightAboveRoad, 0.05f);
    // Each spring carries about a quarter of the car, compressed by 1 / (4 x force).
    for (int32_t i = 0; i < kCarWheels; ++i)
        EXPECT_NEAR(car->m_prevWheelRatio[i], 1.0f - 1.0f / (4.0f * car->m_handling->m_suspensionForce), 0.05f)
            << i;

    const float top = car->m_handling->m_transmission.m_maxVelocity;
    car->m_gasPedal = 1.0f;
    // The road holds the driven wheels: they may spin away in the low gears, but from
    // third gear on they roll.
    for (int32_t frame = 0; frame < 500 && car->m_currentGear < 3; ++frame)
        RunFrames(car, 1);
    RunFrames(car, 10);
    EXPECT_GE(car->m_currentGear, 3);
    EXPECT_NE(car->m_wheelState[1], WHEEL_STATE_SPINNING);
    EXPECT_NE(car->m_wheelState[3], WHEEL_STATE_SPINNING);
    float fastest = 0.0f;
    for (int32_t second = 0; second < 60 && fastest < top * 0.95f; ++second) {
        RunFrames(car, 50);
        fastest = std::max(fastest, ForwardSpeed(car));
    }
    EXPECT_NEAR(ForwardSpeed(car), top, top * 0.05f);
    EXPECT_LE(fastest, top * 1.05f);
    EXPECT_GT(car->m_matrix.at.z, 0.99f) << "stays on its wheels";
    EXPECT_NEAR(car->GetPosition().x, kStreetX, 2.0f) << "keeps to the street";

    car->m_gasPedal = 0.0f;
    car->m_brakePedal = 1.0f;
    int32_t frames = 0;
    while (ForwardSpeed(car) > 0.001f && frames < 1000) {
        RunFrames(car, 1);
        ++frames;
    }
    EXPECT_LT(frames, 500);
    RunFrames(car, 20);
    EXPECT_LT(car->m_moveSpeed.Magnitude(), 0.005f) << "stays stopped";
    EXPECT_EQ(car->m_wheelsOnGround, 4);
}

TEST_F(SampleWorldCar, ACarDroppedOnItsRoofOrSideRestsOnTheStreetNotUnderIt)
{
    // Off its wheels only the body holds the car up: the cabin on its roof, the sill on
    // its side (0.7 and 0.9 from the model's centre).
    const struct
    {
        const char* what;
        float turn;  // about the car's forward axis
        float restZ;
    } cases[] = {{"on its roof", 3.14159265f, 0.7f}, {"on its side", 1.5707964f, 0.9f}};
    for (const auto& c : cases) {
        CAutomobile* car = PlaceCar(0.0f, 0.0f);
        const CVector at = car->GetPosition();
        car->m_matrix.SetRotateY(c.turn);
        car->SetPosition(CVector(at.x, at.y, c.restZ + 0.5f));
        RunFrames(car, 150);
        EXPECT_NEAR(car->GetPosition().z, c.restZ, 0.15f) << c.what;
        EXPECT_LT(car->m_moveSpeed.Magnitude(), 0.005f) << c.what;
        CWorld::Remove(car);
        delete car;
        cars.pop_back();
    }
}

}  // namespace
