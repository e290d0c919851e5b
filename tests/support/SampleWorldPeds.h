#pragma once
// The sample world with its peds, for tests that play on it: the engine as peds need it,
// the world written into a test data folder and loaded the way the game loads it (its
// level, its ped, stats and weapon tables and its animation package), the skinned figure
// as the player's and the walker's models, pad 0 at rest, the game's timer on the test's
// clock; and all of it put back afterwards. A fixture holds one: Load() in its SetUp,
// inside ASSERT_NO_FATAL_FAILURE, and Unload() last in its TearDown, after deleting the
// peds it made.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "src/animation/AnimManager.h"
#include "src/camera/Cam.h"
#include "src/core/EventList.h"
#include "src/core/Pad.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedType.h"
#include "src/peds/PlayerPed.h"
#include "src/world/References.h"
#include "streaming/ColPoint.h"
#include "streaming/FileLoader.h"
#include "tests/support/FlatDistance.h"
#include "tests/support/PedEngine.h"
#include "tests/streaming/SampleWorldSupport.h"
#include "tools/worldgen/PedFigure.h"

class SampleWorldPeds {
public:
    // The player's first model and the walker's.
    static constexpr int32_t kPlayerModel = 0;
    static constexpr int32_t kWalkerModel = 20;
    // The world's figures stand lowered by this much, their position being above the ground.
    static constexpr float kFigureLift = -1.14f;
    // How high a standing ped's centre keeps above the ground.
    static constexpr float kStandHeight = 1.04f;

    // clock: the game timer's time source (milliseconds); the game's time starts at startMs.
    // beforeLevel runs once the world's files are open, before its level loads (the
    // vehicles' tables and their loader link, for a fixture with cars).
    void Load(double (*clock)(), uint32_t startMs = 0, void (*beforeLevel)() = nullptr)
    {
        PedEngine_Start();
        engineUp_ = true;
        ASSERT_NO_FATAL_FAILURE(WriteSampleWorld(data));

        OpenSampleWorldStores();
        CWorld::ResetScanCounters();
        CPedStats::Initialise();
        PedData_InstallFileLoaderLink();
        if (beforeLevel)
            beforeLevel();
        // As the game starts: the animation blocks first, so that the level's archive can
        // register its streamed packages among them.
        CAnimManager::Initialise();
        CFileLoader::LoadLevel("DATA\\CONFIG.DAT");
        // The models' clumps are the figure the world's archive holds for them.
        for (int32_t id : {kPlayerModel, kWalkerModel}) {
            auto* info = static_cast<CPedModelInfo*>(CModelInfo::GetModelInfo(id));
            ASSERT_NE(info, nullptr);
            ASSERT_EQ(info->m_type, MITYPE_PED);
            info->SetClump(Worldgen_PedFigureClump("figure", kFigureLift));
        }
        CAnimManager::SetGroupClumpSource([](int32_t) { return Worldgen_PedFigureClump("figure", kFigureLift); });
        CAnimManager::LoadAnimFilesAndGroups();
        CPed::Initialise();
        World_InstallEventListHooks();
        CEventList::Initialise();

        CTimer::SetTimeSource(clock);
        CTimer::Initialise();
        CTimer::SetTimeInMilliseconds(startMs);
        cameraOptionBefore_ = gbPlayerCameraOption;
        gbPlayerCameraOption = false;  // the stick steers against the camera's heading
        randomBefore_ = GetRandomNumberState();
        SetRandomNumberState(4242);
        CPad::GetPad(0)->currentState.Clear();
        CPad::GetPad(0)->previousState.Clear();
        InstanceGrid::UpdateAround(CVector(0.0f, 0.0f, 50.0f));
    }

    void Unload()
    {
        CPad::GetPad(0)->currentState.Clear();
        CPad::GetPad(0)->previousState.Clear();
        gbPlayerCameraOption = cameraOptionBefore_;
        SetRandomNumberState(randomBefore_);
        CEventList::Initialise();
        CEventList::SetWorld(CEventListWorld{});
        StopSampleWorldStreaming();
        CAnimManager::Shutdown();
        CAnimManager::SetGroupClumpSource(nullptr);
        CAnimManager::SetBlockRemover(nullptr);
        CPedStats::Shutdown();
        CPedType::Initialise();
        CPed::RemovePhysicsHooks();
        ReleaseSampleWorldStores();
        CTimer::SetTimeSource(nullptr);
        CTimer::Initialise();
        if (engineUp_)
            rw::Engine::term();
        engineUp_ = false;
    }

    // The town's ground under (x, y).
    static float GroundZ(float x, float y)
    {
        CColPoint point;
        CEntity* hit = nullptr;
        EXPECT_TRUE(CWorld::ProcessLineOfSight(CVector(x, y, 50.0f), CVector(x, y, -50.0f), point, hit, true, false,
                                               false, false, false, false, false, false));
        return point.point.z;
    }

    // The peds' bones rebuilt, as the renderer's pre-render pass does.
    static void PreRenderPeds()
    {
        CPedPool* pool = CPools::GetPedPool();
        for (int32_t slot = 0; slot < pool->GetSize(); ++slot)
            if (CPed* ped = pool->GetSlot(slot))
                ped->PreRender();
    }

    TempDataDir data;

private:
    bool engineUp_ = false;
    uint64_t randomBefore_ = 0;
    bool cameraOptionBefore_ = true;
};
