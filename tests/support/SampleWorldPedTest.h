#pragma once
// The fixture of the ped and weapon tests that play on the sample world: the world loaded
// as the game loads it (SampleWorldPeds) with the game's clock at 100000 ms, 50 frames a
// second; the weapon system started with the player's services; optionally the vehicles'
// tables with the street streamed in and the sedan loaded. The players' records are kept
// and put back, and what the helpers place is deleted afterwards. A fixture that adds its
// own set-up calls this one's SetUp first and its TearDown last.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "src/camera/Camera.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponEffects.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/Streaming.h"
#include "streaming/SurfaceTable.h"
#include "tests/support/SampleWorldPeds.h"

// The game clock's time source, in ms.
inline double gSampleWorldPedClockMs = 0.0;

class SampleWorldPedTest : public ::testing::Test
{
public:
    // The street between the town's eastern blocks runs along y at this x.
    static constexpr float kStreetX = 50.0f;

protected:
    // withCars: the vehicles' tables, the street streamed in and the sedan loaded.
    // withPaths (with cars only): the level's road and footpath graph prepared as well.
    explicit SampleWorldPedTest(bool withCars = false, bool withPaths = false)
        : withCars_(withCars), withPaths_(withCars && withPaths)
    {
    }

    void SetUp() override
    {
        gSampleWorldPedClockMs = 0.0;
        savedPlayers_[0] = CPlayerInfo::Players[0];
        savedPlayers_[1] = CPlayerInfo::Players[1];
        if (withCars_) {
            savedHandling_ = std::make_unique<CHandlingMgr>(gHandlingMgr);
            std::memcpy(savedAdhesion_, CSurfaceTable::ms_aAdhesiveLimitTable, sizeof savedAdhesion_);
            ASSERT_NO_FATAL_FAILURE(world.Load(Clock, 100000, withPaths_ ? LoadVehicleTablesAndPaths : LoadVehicleTables));
            if (withPaths_)
                ThePaths.PreparePathData();
            CWorld::Initialise();
            if (!CStreaming::IsInitialised())
                CStreaming::Initialise();
            InstanceGrid::UpdateAround(CVector(kStreetX, 0.0f, 50.0f));
            CStreaming::RequestModel(kSampleWorldCarId, STREAMFLAGS_KEEP_LOADED);
            CStreaming::FlushRequests(false);
            ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldCarId));
            ground = SampleWorldPeds::GroundZ(kStreetX, 0.0f);
        } else {
            ASSERT_NO_FATAL_FAILURE(world.Load(Clock, 100000));
        }
        CWeapon::InitialiseWeapons();
        PlayerPed_InstallWeaponServices(true);
    }

    void TearDown() override
    {
        DeletePlaced();
        // The hits and kills counted here do not reach the next test.
        CPlayerInfo::Players[0] = savedPlayers_[0];
        CPlayerInfo::Players[1] = savedPlayers_[1];
        CPlayerPed::ms_lockLatch = false;
        gCamera.ResetScreenFilter();
        CWeaponEffects::ClearCrosshair();
        PlayerPed_InstallWeaponServices(false);
        CWeapon::ms_services = CWeaponServices{};
        for (CWeaponInfo& info : CWeaponInfo::ms_apWeaponInfo)
            info = CWeaponInfo{};
        CAutomobile::ms_services = CAutomobileServices{};
        if (withPaths_)
            ThePaths.Init();
        world.Unload();
        if (withCars_) {
            FileLoader_ResetLinks();
            gHandlingMgr = *savedHandling_;
            std::memcpy(CSurfaceTable::ms_aAdhesiveLimitTable, savedAdhesion_, sizeof savedAdhesion_);
        }
    }

    static double Clock() { return gSampleWorldPedClockMs; }

    // The town's ground under (x, y), plus the height a standing ped's centre keeps.
    static CVector OnGround(float x, float y)
    {
        return CVector(x, y, SampleWorldPeds::GroundZ(x, y) + SampleWorldPeds::kStandHeight);
    }

    // Player index's ped at (x, y) facing heading; player 0 is the local one.
    static CPlayerPed& PlacePlayer(int32_t index, float x, float y, float heading = 0.0f)
    {
        CPlayerPed* ped = CPlayerPed::CreateForPlayer(index);
        EXPECT_NE(ped, nullptr);
        RemovePlayerPedFromWorld(index);
        ped->m_matrix.position = OnGround(x, y);
        ped->m_heading = ped->m_targetHeading = heading;
        AddPlayerPedToWorld(index);
        return *ped;
    }

    // The weapon given as the server's give-weapon call gives it: its model streamed in
    // first (and before it the animation group its line names). The slot, or -1.
    static int32_t GiveStreamedWeapon(CPed& ped, int32_t type, int32_t ammo)
    {
        if (!CStreaming::IsInitialised())
            CStreaming::Initialise();
        const int32_t model = CWeaponInfo::GetWeaponInfo(type)->m_modelId;
        for (int32_t attempt = 0; model >= 0 && attempt < 4 && !CStreaming::IsLoaded(model); ++attempt) {
            CStreaming::RequestModel(model, 0);
            CStreaming::FlushRequests(false);
        }
        return ped.GiveWeapon(type, ammo);
    }

    // A ped of the type at (x, y) facing heading, deleted after the test.
    CCivilianPed& PlaceWalker(float x, float y, float heading = 0.0f, ePedType type = PEDTYPE_CIVMALE)
    {
        auto* ped = new CCivilianPed(type, SampleWorldPeds::kWalkerModel);
        EXPECT_NE(ped, nullptr);
        placed_.push_back(ped);
        ped->SetPosition(OnGround(x, y));
        ped->m_heading = ped->m_targetHeading = heading;
        CWorld::Add(ped);
        return *ped;
    }

    // The sedan (or another loaded car model) standing on the street at (x, y) in the
    // status, deleted after the test.
    CAutomobile& PlaceCar(float x, float y, uint8_t status, int32_t model = kSampleWorldCarId)
    {
        auto* car = new CAutomobile(model, 1, true);
        placed_.push_back(car);
        car->SetPosition(CVector(x, y, ground + car->m_heightAboveRoad));
        car->SetStatus(status);
        CWorld::Add(car);
        return *car;
    }

    // Deletes what the helpers placed and the players' peds (also done by TearDown).
    void DeletePlaced()
    {
        for (int32_t index : {1, 0})
            if (CPlayerPed* ped = CPlayerInfo::Players[index].ped) {
                if (ped->m_inVehicle)
                    ped->LeaveVehicleAt(ped->GetPosition().x, ped->GetPosition().y, -100.0f);
                CWorld::Remove(ped);
                delete ped;
                CPlayerInfo::Players[index].ped = nullptr;
            }
        for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
            CWorld::Remove(*it);
            delete *it;
        }
        placed_.clear();
    }

    // Takes an entity placed here out of the world before the test ends.
    void RemovePlaced(CEntity* entity)
    {
        for (auto it = placed_.begin(); it != placed_.end(); ++it)
            if (*it == entity) {
                placed_.erase(it);
                CWorld::Remove(entity);
                delete entity;
                return;
            }
    }

    // Frames of 20 ms with the given buttons held on pad 0 (the weapons' tables first when
    // runWeaponTables is set); the peds' bones are rebuilt as the renderer's pre-render
    // pass does.
    void Step(std::initializer_list<int32_t> held = {}, int32_t frames = 1) const
    {
        CPad& pad = *CPad::GetPad(0);
        for (int32_t i = 0; i < frames; ++i) {
            pad.previousState = pad.currentState;
            pad.currentState.Clear();
            for (int32_t channel : held)
                pad.currentState.channels[channel] = 255;
            gSampleWorldPedClockMs += 20.0;
            CTimer::Update();
            if (runWeaponTables)
                CWeapon::UpdateWeapons();
            CWorld::Process();
            SampleWorldPeds::PreRenderPeds();
        }
    }

    SampleWorldPeds world;
    bool runWeaponTables = false;
    float ground = 0.0f;  // the street's, with cars

private:
    static void LoadVehicleTables()
    {
        CSurfaceTable::LoadSurfaceTable("DATA\\SURFACE.DAT");
        gHandlingMgr.Initialise();
        HandlingMgr_InstallFileLoaderLink();
    }

    static void LoadVehicleTablesAndPaths()
    {
        ThePaths.Init();
        ThePaths.AllocateNodeInfo();
        LoadVehicleTables();
    }

    bool withCars_;
    bool withPaths_;
    std::vector<CEntity*> placed_;
    CPlayerInfo savedPlayers_[2]{};
    std::unique_ptr<CHandlingMgr> savedHandling_;
    float savedAdhesion_[kNumAdhesiveGroups][kNumAdhesiveGroups]{};
};
