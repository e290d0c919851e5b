// The sample world loaded the way the game loads it: its level file through the level
// loader (dictionary, collision, object types, the archive, instance files), the
// level-of-detail pairs, and the instance grid standing the town and the hamlet up
// around the camera in turn.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/core/Pools.h"
#include "src/core/StreamScramble.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/rw/TxdStore.h"
#include "src/world/Building.h"
#include "src/world/ObjectData.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"
#include "streaming/CdStream.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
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

class SampleWorldLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.Ok());
        ASSERT_NO_FATAL_FAILURE(WriteSampleWorld(data));
        OpenSampleWorldStores();
    }
    void TearDown() override
    {
        StopSampleWorldStreaming();
        ReleaseSampleWorldStores();
    }

    static int32_t BuildingsNear(float x, float y)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < CPools::GetBuildingPool()->GetSize(); ++i)
            if (CBuilding* b = CPools::GetBuildingPool()->GetSlot(i))
                n += std::fabs(b->GetPosition().x - x) < 600.0f && std::fabs(b->GetPosition().y - y) < 600.0f;
        return n;
    }
    static int32_t LiveBuildings() { return BuildingsNear(0.0f, 0.0f) + BuildingsNear(1600.0f, 1600.0f); }

    WorldgenEngine engine;
    TempDataDir data;
};

TEST_F(SampleWorldLoad, TheLevelStandsAroundTheCameraAndFollowsItToTheHamlet)
{
    CFileLoader::LoadLevel("DATA\\CONFIG.DAT");
    CFileLoader::LoadLods();
    // The streaming's start-up measured the level's archive.
    EXPECT_GT(CStreaming::ms_imageSize, 1000u);
    EXPECT_EQ(CStreaming::ms_imageSize, CdStreamImageSize());

    // Every model of the object-type file, with collision from the level's collision
    // file (generic slot) or the archive's; the tall block has its stand-in.
    for (const SampleWorldModel& m : SampleWorld_Models()) {
        CBaseModelInfo* info = CModelInfo::GetModelInfo(m.id);
        ASSERT_NE(info, nullptr) << m.name;
        EXPECT_STREQ(info->GetModelName(), m.name);
        ASSERT_NE(info->m_colModel, nullptr) << m.name;
        EXPECT_EQ(info->m_colModel->colStoreSlot == 0, std::string(m.colFile).empty()) << m.name;
    }
    for (const SampleWorldPedModel& p : SampleWorld_PedModels()) {
        const CBaseModelInfo* info = CModelInfo::GetModelInfo(p.id);
        ASSERT_NE(info, nullptr) << p.name;
        EXPECT_EQ(info->m_type, MITYPE_PED) << p.name;
        EXPECT_STREQ(info->GetModelName(), p.name);
    }
    EXPECT_EQ(static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(kSampleWorldTallBlockId))->m_lodModelId,
              kSampleWorldTallLodId);
    EXPECT_EQ(CdStreamImageCount(), 1);
    // The lamp (and the glass pane, below) have their own records of the object data
    // table, the others none.
    const CBaseModelInfo* lamp = CModelInfo::GetModelInfoByName("vx_lamp");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(CObjectData::GetObjectInfo(lamp->m_objectDataIndex), nullptr);
    EXPECT_FLOAT_EQ(CObjectData::GetObjectInfo(lamp->m_objectDataIndex)->uprootLimit, 250.0f);
    // The glass pane: breakable glass (model flag 0x2000), a pane of two triangles, and an
    // object of its own so that it can break.
    const auto* pane = static_cast<const CSimpleModelInfo*>(CModelInfo::GetModelInfo(kSampleWorldGlassPaneId));
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(pane->m_flags & 0x2000, 0);
    ASSERT_NE(pane->m_colModel, nullptr);
    EXPECT_EQ(pane->m_colModel->numTriangles, 2);
    ASSERT_NE(CObjectData::GetObjectInfo(pane->m_objectDataIndex), nullptr);
    EXPECT_FLOAT_EQ(CObjectData::GetObjectInfo(pane->m_objectDataIndex)->uprootLimit, 150.0f);
    EXPECT_EQ(CModelInfo::GetModelInfo(kSampleWorldTallBlockId)->m_objectDataIndex, -1);

    // Every instance of both files is in the grid.
    uint64_t stored = 0;
    for (int32_t x = 0; x < kInstanceGridSize; ++x)
        for (int32_t y = 0; y < kInstanceGridSize; ++y)
            stored += InstanceGrid::GetCell(x, y)->count;
    EXPECT_EQ(stored, SampleWorld_Instances("town").size() + SampleWorld_Instances("hamlet").size());

    // Over the town: its buildings stand, the hamlet's do not.
    InstanceGrid::UpdateAround(CVector(0.0f, 0.0f, 50.0f));
    EXPECT_GT(BuildingsNear(0.0f, 0.0f), 0);
    EXPECT_EQ(BuildingsNear(1600.0f, 1600.0f), 0);
    // The town's ground (the square in its middle) is found from above and faces up.
    CColPoint point;
    CEntity* hit = nullptr;
    ASSERT_TRUE(CWorld::ProcessVerticalLine(CVector(5.0f, 7.0f, 50.0f), -50.0f, point, hit, true, false, false,
                                            false, false, false, nullptr));
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(CModelInfo::GetModelInfo(hit->m_modelIndex)->GetModelName(), "vx_ground");
    EXPECT_FLOAT_EQ(point.point.z, 0.0f);
    EXPECT_FLOAT_EQ(point.normal.z, 1.0f);
    // Over the hamlet: the town is gone.
    InstanceGrid::UpdateAround(CVector(1600.0f, 1600.0f, 50.0f));
    EXPECT_EQ(BuildingsNear(0.0f, 0.0f), 0);
    EXPECT_GT(BuildingsNear(1600.0f, 1600.0f), 0);
}

// The level's object types carry the town's path groups: the game's start-up order
// (reset and tables, the level, then the build) gives the graph, and with the town
// standing around the camera a ped spawn point is found on a pavement, on the ground.
TEST_F(SampleWorldLoad, TheLevelsPathGroupsBuildTheTownsGraph)
{
    ThePaths.Init();
    ThePaths.AllocateNodeInfo();
    CFileLoader::LoadLevel("DATA\\CONFIG.DAT");
    ThePaths.PreparePathData();
    EXPECT_EQ(ThePaths.m_numRoadNodes, 52);
    EXPECT_EQ(ThePaths.m_numPedNodes, 120);
    EXPECT_EQ(ThePaths.m_roadModelGroups, nullptr);  // the temporary tables are gone

    InstanceGrid::UpdateAround(CVector(0.0f, 0.0f, 50.0f));
    int32_t found = 0;
    for (int32_t i = 0; i < 200; i++) {
        CVector point;
        CPathNode *a = nullptr, *b = nullptr;
        float t = 0.0f;
        if (!ThePaths.PickPedSpawnPoint(50.0f, 0.0f, 10.0f, 40.0f, 10.0f, 40.0f, nullptr, &point, &a, &b, &t))
            continue;
        found++;
        // On a pavement 11 either side of a street, within the band, on the ground.
        const float d = std::hypot(point.x - 50.0f, point.y);
        EXPECT_GT(d, 10.0f);
        EXPECT_LT(d, 40.0f);
        EXPECT_FLOAT_EQ(point.z, 0.0f);
        EXPECT_GE(ThePaths.NodeIndex(a), ThePaths.m_numRoadNodes);
    }
    EXPECT_GT(found, 0);
    ThePaths.Init();
}

}  // namespace
