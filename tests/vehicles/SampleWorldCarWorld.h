#pragma once
// The sample world loaded the way the game loads it (the level list, the handling and
// surface tables from the data archive, models streamed from the archive with their
// collision) with the town's eastern street to drive on; the vehicle tests on it share it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/renderer/Weather.h"
#include "src/rw/ClumpCollision.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/core/DebugLog.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/CarMod.h"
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

namespace sample_world_car {

inline std::vector<std::string> gCarLog;
inline void CaptureCarLog(const char* line) { gCarLog.emplace_back(line); }
inline bool CarLogHas(const std::string& text)
{
    return std::any_of(gCarLog.begin(), gCarLog.end(), [&](const std::string& l) { return l == text; });
}

// The street between the town's eastern blocks runs along y at x = 50, clear of lamps
// and buildings from y = -200 to 200.
constexpr float kStreetX = 50.0f;

class SampleWorldCar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The game's random numbers from where a started game has them: knocks and their
        // debris draw them, and what tests before this one drew must not change its car.
        savedRandom = GetRandomNumberState();
        SetRandomNumberState(1);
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
        DebugLog_SetSink(nullptr);
        gCarLog.clear();
        for (CAutomobile* car : cars) {
            CWorld::Remove(car);
            delete car;
        }
        for (CVehicle* vehicle : others) {
            CWorld::Remove(vehicle);
            delete vehicle;
        }
        CAutomobile::ms_services = CAutomobileServices{};
        CVehicleModelInfo::ResetVehicleColours();
        CCarMod::Reset();
        StopSampleWorldStreaming();
        FileLoader_ResetLinks();
        ReleaseSampleWorldStores();
        CTimer::Initialise();
        gHandlingMgr = *savedHandling;
        std::memcpy(CSurfaceTable::ms_aAdhesiveLimitTable, savedAdhesion, sizeof savedAdhesion);
        CWeather::Wetness = savedWetness;
        SetRandomNumberState(savedRandom);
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
    void RunFrames(CVehicle* car, int32_t frames)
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

    static rw::Clump* ClumpOf(CAutomobile* car) { return reinterpret_cast<rw::Clump*>(car->m_rwObject); }
    static int32_t Atomics(CAutomobile* car) { return ClumpOf(car)->countAtomics(); }
    // The flags of the atomics on a frame of the car.
    static std::vector<int> FlagsOn(CAutomobile* car, const char* frameName)
    {
        std::vector<int> flags;
        rw::Frame* frame = CClumpModelInfo::FindFrameByName(ClumpOf(car), frameName);
        RwFrameForAllObjects(
            frame,
            [](rw::Object* object, void* data) -> rw::Object* {
                if (object->type == rw::OBJTYPE_ATOMIC)
                    static_cast<std::vector<int>*>(data)->push_back(
                        reinterpret_cast<rw::Atomic*>(object)->getFlags());
                return object;
            },
            &flags);
        return flags;
    }

    static float ForwardSpeed(const CAutomobile* car) { return DotProduct(car->m_moveSpeed, car->m_matrix.up); }

    TempDataDir data;
    std::unique_ptr<CHandlingMgr> savedHandling;
    float savedAdhesion[kNumAdhesiveGroups][kNumAdhesiveGroups];
    float savedWetness = 0.0f;
    uint64_t savedRandom = 0;
    std::vector<CAutomobile*> cars;
    std::vector<CVehicle*> others;  // the other kinds, gone at the end
};

}  // namespace sample_world_car
