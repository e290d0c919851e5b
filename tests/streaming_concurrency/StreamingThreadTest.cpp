// The streaming store over the reader thread: frames start reads and convert them while
// the thread fills the other channel. TSan runs this folder.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "src/world/Building.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "tests/streaming/StreamingFixture.h"

namespace {

using namespace streamtest;

// Drives the streaming store with a real reader thread instead of faked reads. Each test builds a
// few small models, asks for them by id, and lets Update, FlushChannels or LoadScene carry them
// through the two channels. It then checks the load states, the atomics or building objects made
// from the files, and the memory count. StartModels comes first in each test, because the ids used
// afterwards are the ones it registers.
class StreamingOverTheReader : public StreamingWorld
{
protected:
    void StartModels(int32_t count)
    {
        std::vector<DataZipEntry> entries;
        for (int32_t id = 1; id <= count; ++id) {
            // The model's name and its file's name must agree: id 3 gives model m3 and entry
            // m3.dff.
            const std::string name = "m" + std::to_string(id);
            AddModel(id, name.c_str());
            entries.push_back({name + ".dff", AtomicFile({name})});
        }
        Start(entries);
    }
};

TEST_F(StreamingOverTheReader, FramesStreamABatchOfModelsOneReadAtATime)
{
    constexpr int32_t kModels = 24;
    StartModels(kModels);
    for (int32_t id = 1; id <= kModels; ++id)
        CStreaming::RequestModel(id, STREAMFLAGS_DEPENDENT);
    int64_t expected = 0;
    for (int32_t id = 1; id <= kModels; ++id)
        expected += CStreaming::GetRecord(id)->size;
    int32_t frames = 0;
    // Each busy channel adds one to the queued count, so an empty queue with one read in flight
    // still gives 1 and the loop goes on. Testing the queue alone would stop before the last
    // models were converted. The 5000 bound turns a hang into failed checks below.
    for (; frames < 5000 && CStreaming::ms_queuedCount + (CStreaming::ms_channels[0].state != CHANNELSTATE_IDLE) +
                                    (CStreaming::ms_channels[1].state != CHANNELSTATE_IDLE) >
                                0;
         ++frames) {
        CStreaming::Update();
        // Gives the reader thread time to work; without it the frames could run out before the
        // reads finish.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (int32_t id = 1; id <= kModels; ++id) {
        EXPECT_TRUE(CStreaming::IsLoaded(id)) << id;
        EXPECT_NE(static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(id))->m_atomics[0], nullptr) << id;
    }
    // Exact equality catches a model charged twice as well as one not charged.
    EXPECT_EQ(CStreaming::ms_memoryInUse, expected);
    // One read is started a frame.
    EXPECT_GE(frames, kModels);
}

TEST_F(StreamingOverTheReader, AModelRemovedWhileItsReadIsInFlightIsNotConverted)
{
    StartModels(2);
    CStreaming::RequestModel(1, STREAMFLAGS_DEPENDENT);
    // Holding the reader keeps the read from completing, so the model is certain to be still in
    // the reading state when it is removed.
    CdStreamLockReader();
    CStreaming::Update();
    ASSERT_EQ(CStreaming::GetRecord(1)->loadState, STREAMSTATE_READING);
    CStreaming::RemoveModel(1);
    EXPECT_EQ(CStreaming::ms_channels[0].streamIds[0], -1);
    // Released before the flush, which needs the reader to finish the read already started.
    CdStreamUnlockReader();
    CStreaming::FlushChannels();
    EXPECT_EQ(CStreaming::GetRecord(1)->loadState, STREAMSTATE_NOT_LOADED);
    EXPECT_EQ(static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(1))->m_atomics[0], nullptr);
    EXPECT_EQ(CStreaming::ms_memoryInUse, 0);
    // The channel must come free even though the only model it was reading for is gone.
    EXPECT_EQ(CStreaming::ms_channels[0].state, CHANNELSTATE_IDLE);
}

TEST_F(StreamingOverTheReader, ASceneLoadReadsTheModelsAroundAndGivesTheBuildingsThereTheirObjects)
{
    StartModels(3);
    for (int32_t id = 1; id <= 3; ++id) {
        // A draw distance of 100 from (25, 25) takes in the buildings about 7 and 45 units away,
        // but not the one 1000 units away.
        const float lods[3] = {100.0f, 0.0f, 0.0f};
        static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(id))->SetLodDistances(lods);
    }
    WorldLists_Initialise();
    CWorld::Initialise();
    CZones::Init();
    // Two buildings by the position, one a kilometre away.
    const CVector at(25.0f, 25.0f, 0.0f);
    const CVector places[] = {{30.0f, 30.0f, 0.0f}, {70.0f, 20.0f, 0.0f}, {1025.0f, 25.0f, 0.0f}};
    std::vector<CBuilding*> buildings;
    for (int32_t i = 0; i < 3; ++i) {
        CBuilding* b = new CBuilding();
        ASSERT_NE(b, nullptr);
        b->SetModelIndexNoCreate(i + 1);
        b->SetPosition(places[i]);
        CWorld::Add(b);
        buildings.push_back(b);
    }

    // No Update follows, so the loads and the objects checked next must be complete when this
    // returns.
    CStreaming::LoadScene(at);
    EXPECT_TRUE(CStreaming::IsLoaded(1));
    EXPECT_TRUE(CStreaming::IsLoaded(2));
    EXPECT_FALSE(CStreaming::IsLoaded(3));
    EXPECT_NE(buildings[0]->m_rwObject, nullptr);
    EXPECT_NE(buildings[1]->m_rwObject, nullptr);
    EXPECT_EQ(buildings[2]->m_rwObject, nullptr);
    EXPECT_EQ(CStreaming::GetRecord(1)->flags & STREAMFLAGS_SCENE_REQUEST, 0);
    EXPECT_EQ(CStreaming::ms_channels[0].state, CHANNELSTATE_IDLE);
    EXPECT_EQ(CStreaming::ms_channels[1].state, CHANNELSTATE_IDLE);

    for (CBuilding* b : buildings) {
        // Taken out of the world before deletion, so that no sector list keeps a pointer to a
        // freed building.
        CWorld::Remove(b);
        delete b;
    }
    CWorld::ShutDown();
}

TEST_F(StreamingOverTheReader, ASceneLoadOverBudgetEvictsAFarModelAndKeepsTheScene)
{
    StartModels(3);
    for (int32_t id = 1; id <= 3; ++id) {
        const float lods[3] = {100.0f, 0.0f, 0.0f};
        static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(id))->SetLodDistances(lods);
    }
    WorldLists_Initialise();
    CWorld::Initialise();
    CZones::Init();
    // Model 3 is loaded and unused; the budget holds exactly the three models, so the
    // second model of the scene must make room.
    CStreaming::RequestModel(3, 0);
    CStreaming::FlushRequests(false);
    // Without model 3 in memory there would be nothing to evict, and the check after the scene
    // load would prove nothing.
    ASSERT_TRUE(CStreaming::IsLoaded(3));
    CStreaming::ms_memoryBudget =
        CStreaming::GetRecord(1)->size + CStreaming::GetRecord(2)->size + CStreaming::GetRecord(3)->size;
    std::vector<CBuilding*> buildings;
    for (int32_t id : {1, 2}) {
        CBuilding* b = new CBuilding();
        ASSERT_NE(b, nullptr);
        b->SetModelIndexNoCreate(id);
        // Gives x = 30 for model 1 and x = 40 for model 2, both well within the draw distance.
        b->SetPosition(CVector(20.0f + 10.0f * id, 30.0f, 0.0f));
        CWorld::Add(b);
        buildings.push_back(b);
    }

    CStreaming::LoadScene(CVector(25.0f, 25.0f, 0.0f));
    EXPECT_FALSE(CStreaming::IsLoaded(3));
    EXPECT_TRUE(CStreaming::IsLoaded(1));
    EXPECT_TRUE(CStreaming::IsLoaded(2));
    // Model 3's size must have been given back in full, leaving just the scene's two models.
    EXPECT_EQ(CStreaming::ms_memoryInUse, CStreaming::GetRecord(1)->size + CStreaming::GetRecord(2)->size);
    for (CBuilding* b : buildings) {
        EXPECT_NE(b->m_rwObject, nullptr);
        CWorld::Remove(b);
        delete b;
    }
    CWorld::ShutDown();
    // The budget is static and would otherwise stay changed after this test.
    CStreaming::ms_memoryBudget = kStreamMemoryBudget;
}

}  // namespace
