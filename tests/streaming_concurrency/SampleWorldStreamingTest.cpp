// The sample world as the game starts it: the reader with the game's five channels, the
// level file, then frames with the camera over the town: the instance grid stands the
// buildings up in their sectors and their models stream in on the reader thread within
// the budget; with the camera over the far hamlet the town's buildings go. TSan runs
// this folder.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "src/core/PtrNode.h"
#include "src/core/Pools.h"
#include "src/core/StreamScramble.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/rw/TxdStore.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/CdStream.h"
#include "streaming/ColModel.h"
#include "streaming/Collision.h"
#include "streaming/CollisionStore.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"
#include "streaming/InstanceGrid.h"
#include "streaming/Streaming.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/streaming/SampleWorldSupport.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

class SampleWorldStreaming : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.Ok());
        ASSERT_NO_FATAL_FAILURE(WriteSampleWorld(data));
        OpenSampleWorldStores(5);
        CFileLoader::LoadLevel("DATA\\CONFIG.DAT");
        CFileLoader::LoadLods();
    }
    void TearDown() override
    {
        ShutDownSampleWorldStreaming();
        CdStream_Shutdown();
        ReleaseSampleWorldStores();
    }

    static std::vector<CBuilding*> BuildingsNear(float x, float y)
    {
        std::vector<CBuilding*> out;
        for (int32_t i = 0; i < CPools::GetBuildingPool()->GetSize(); ++i)
            if (CBuilding* b = CPools::GetBuildingPool()->GetSlot(i))
                if (std::fabs(b->GetPosition().x - x) < 600.0f && std::fabs(b->GetPosition().y - y) < 600.0f)
                    out.push_back(b);
        return out;
    }

    // Whether the sector under the entity's position lists it among its buildings.
    static bool InItsSector(CEntity* entity)
    {
        CSector* sector = CWorld::GetSector(CWorld::GetSectorIndexX(entity->GetPosition().x),
                                            CWorld::GetSectorIndexY(entity->GetPosition().y));
        for (int32_t list = SECTOR_BUILDINGS; list <= SECTOR_BUILDINGS_OVERLAP; ++list)
            for (CPtrNode* node = sector->m_lists[list].first; node; node = node->m_next)
                if (node->m_item == entity)
                    return true;
        return false;
    }

    // Frames of the store until nothing is queued or being read (bounded).
    static int32_t StreamUntilIdle()
    {
        int32_t frames = 0;
        for (; frames < 5000 && CStreaming::ms_queuedCount + (CStreaming::ms_channels[0].state != CHANNELSTATE_IDLE) +
                                        (CStreaming::ms_channels[1].state != CHANNELSTATE_IDLE) >
                                    0;
             ++frames) {
            CStreaming::Update();
            EXPECT_LE(CStreaming::ms_memoryInUse, CStreaming::ms_memoryBudget);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return frames;
    }

    WorldgenEngine engine;
    TempDataDir data;
};

TEST_F(SampleWorldStreaming, TheTownStandsStreamsInOnTheReaderAndGoesWhenTheCameraLeaves)
{
    ASSERT_EQ(CdStreamImageCount(), 1);
    InstanceGrid::UpdateAround(CVector(0.0f, 0.0f, 50.0f));
    const std::vector<CBuilding*> town = BuildingsNear(0.0f, 0.0f);
    ASSERT_FALSE(town.empty());
    EXPECT_TRUE(BuildingsNear(1600.0f, 1600.0f).empty());
    std::set<int32_t> models;
    for (CBuilding* building : town) {
        EXPECT_TRUE(InItsSector(building)) << building->m_modelIndex;
        models.insert(building->m_modelIndex);
    }
    // What draws the world asks for the models of what it sees: here, all of the town's.
    for (int32_t id : models)
        CStreaming::RequestModel(id, STREAMFLAGS_DEPENDENT);
    StreamUntilIdle();
    for (int32_t id : models)
        EXPECT_TRUE(CStreaming::IsLoaded(id)) << id;
    EXPECT_GT(CStreaming::ms_memoryInUse, 0);
    EXPECT_LE(CStreaming::ms_memoryInUse, CStreaming::ms_memoryBudget);

    // Over the hamlet: the town's buildings leave the pool and their sectors.
    InstanceGrid::UpdateAround(CVector(1600.0f, 1600.0f, 50.0f));
    EXPECT_TRUE(BuildingsNear(0.0f, 0.0f).empty());
    const std::vector<CBuilding*> hamlet = BuildingsNear(1600.0f, 1600.0f);
    ASSERT_FALSE(hamlet.empty());
    for (CBuilding* building : hamlet)
        EXPECT_TRUE(InItsSector(building));
    for (int32_t x = CWorld::GetSectorIndexX(-200.0f); x <= CWorld::GetSectorIndexX(200.0f); ++x)
        for (int32_t y = CWorld::GetSectorIndexY(-200.0f); y <= CWorld::GetSectorIndexY(200.0f); ++y)
            EXPECT_EQ(CWorld::GetSector(x, y)->m_lists[SECTOR_BUILDINGS].first, nullptr) << x << "," << y;
    // Models nobody holds any more can go, and their memory with them.
    const int64_t before = CStreaming::ms_memoryInUse;
    int64_t freed = 0;
    for (int32_t id : models) {
        freed += CStreaming::GetRecord(id)->size;
        CStreaming::RemoveModel(id);
        EXPECT_FALSE(CStreaming::IsLoaded(id)) << id;
    }
    EXPECT_LE(CStreaming::ms_memoryInUse, before);
    EXPECT_GT(freed, 0);
}

}  // namespace
