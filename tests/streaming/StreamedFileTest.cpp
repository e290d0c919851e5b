// Conversion of streamed bytes: clumps handed to their model, scrambled entries, and
// the atomic naming rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/fakerw/fake.h"
#include "platform/rw/Skin.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/modelinfo/PedModelInfo.h"
#include "streaming/FileLoader.h"
#include "tests/core/ScrambleTestSupport.h"
#include "tests/streaming/StreamingFixture.h"
#include "tools/worldgen/PedFigure.h"

namespace {

using namespace streamtest;

// The last clump KeepClump accepted and the model it was meant for. The test side owns that clump,
// and the fixture's destructor frees it.
rw::Clump* gHandedClump;
CBaseModelInfo* gClumpOwner;

// Stands in for the setClump link. Returning true takes the clump over from the loader, so the
// pointer kept here has to be destroyed later.
bool KeepClump(CBaseModelInfo* modelInfo, rw::Clump* clump)
{
    gClumpOwner = modelInfo;
    gHandedClump = clump;
    return true;
}

class StreamedFiles : public StreamingWorld
{
protected:
    // Runs even when an ASSERT leaves the test body early, and before the StreamingWorld
    // destructor. The globals outlive the fixture, so they are nulled to keep a freed clump from
    // reaching the next test.
    ~StreamedFiles() override
    {
        if (gHandedClump)
            gHandedClump->destroy();
        gHandedClump = nullptr;
        gClumpOwner = nullptr;
    }
};

TEST_F(StreamedFiles, AClumpFileGoesWholeToItsModel)
{
    CSimpleModelInfo* mi = AddModel(50, "door");
    const std::string file = AtomicFile({"door_frame", "door_leaf"});
    StreamingLinks links = {};
    links.setClump = KeepClump;
    Streaming_SetLinks(links);
    rw::StreamMemory stream;
    stream.open(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), rw::STREAMREAD);
    ASSERT_TRUE(CFileLoader::LoadClumpFile(&stream, 50));
    ASSERT_NE(gHandedClump, nullptr);
    EXPECT_EQ(gClumpOwner, mi);
    // Both atomics arrive in one clump: here their names pick no level and nothing is split off.
    EXPECT_EQ(gHandedClump->countAtomics(), 2);
    // A model of a kind that keeps no clump refuses it, and the clump is freed.
    Streaming_ResetLinks();
    rw::StreamMemory again;
    again.open(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), rw::STREAMREAD);
    EXPECT_FALSE(CFileLoader::LoadClumpFile(&again, 50));
    EXPECT_EQ(CountLog("door is not a model that can keep a clump"), 1);
}

TEST_F(StreamedFiles, ClumpAndPedModelsKeepTheirClumpByDefault)
{
    const std::string file = AtomicFile({"crane_arm", "crane_hook"});
    // No link is set in this test, so the default handling decides. The ids follow the array
    // order, 53 for the clump model and 54 for the ped model.
    CClumpModelInfo* models[] = {CModelInfo::AddClumpModel(53), CModelInfo::AddPedModel(54)};
    for (CClumpModelInfo* mi : models) {
        ASSERT_NE(mi, nullptr);
        const int32_t id = mi == models[0] ? 53 : 54;
        mi->SetModelName(id == 53 ? "crane" : "walker");
        rw::StreamMemory stream;
        stream.open(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), rw::STREAMREAD);
        ASSERT_TRUE(CFileLoader::LoadClumpFile(&stream, id)) << id;
        ASSERT_NE(mi->m_clump, nullptr) << id;
        EXPECT_EQ(mi->m_clump->countAtomics(), 2) << id;
        mi->DeleteRwObject();
        EXPECT_EQ(mi->m_clump, nullptr) << id;
    }
}

// The model files' pipeline choice (the custom building pipelines) is for plain atomics: a
// skinned ped keeps the skin pipeline the reader gave it, or it is never drawn.
TEST_F(StreamedFiles, ThePipelineChoiceLeavesSkinnedAtomicsAlone)
{
    // Static, so that the lambda can reach it without a capture. It also keeps its contents
    // between runs, hence the clear.
    static std::vector<rw::Atomic*> chosen;
    chosen.clear();
    ModelInfoServices_SetPipelineSetup([](rw::Atomic* atomic) { chosen.push_back(atomic); });
    struct Case {
        int32_t id;
        std::string file;
        size_t choices;
    };
    // Both cases load into ped models, so only the atomics differ: the skinned figure expects no
    // call, the two plain atomics one call each.
    const Case cases[] = {{55, Worldgen_PedFigureFile("walker"), 0}, {56, AtomicFile({"crane_arm", "crane_hook"}), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        chosen.clear();
        CPedModelInfo* mi = CModelInfo::AddPedModel(c.id);
        ASSERT_NE(mi, nullptr);
        mi->SetModelName(c.id == 55 ? "walker" : "crane");
        rw::StreamMemory stream;
        stream.open(reinterpret_cast<const uint8_t*>(c.file.data()), uint32_t(c.file.size()), rw::STREAMREAD);
        ASSERT_TRUE(CFileLoader::LoadClumpFile(&stream, c.id));
        ASSERT_NE(mi->m_clump, nullptr);
        EXPECT_EQ(chosen.size(), c.choices);
        // A count of zero would also come from a figure without a skin, so the skin is checked
        // first, then that the atomic still has the skin pipeline of the running platform.
        if (c.choices == 0) {
            rw::Atomic* atomic = mi->m_clump->atomicHead;
            ASSERT_NE(atomic, nullptr);
            ASSERT_NE(rw::Skin::get(atomic->geometry), nullptr);
            EXPECT_EQ(atomic->pipeline, rw::Skin::getPipeline(rw::Engine::platform()));
        }
        mi->DeleteRwObject();
    }
    ModelInfoServices_SetPipelineSetup(nullptr);
}

TEST_F(StreamedFiles, AtomicNamesPickTheLevelAndGunflashStaysBehind)
{
    CSimpleModelInfo* mi = AddModel(51, "gun", 3);
    // With three levels, gun_L2 goes to slot 2, other_l1 to slot 1 (a small l counts too) and gun,
    // without a suffix, to slot 0, whatever their order in the file. gunflash takes no slot.
    const std::string file = AtomicFile({"gun_L2", "gunflash", "other_l1", "gun"});
    rw::StreamMemory stream;
    stream.open(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), rw::STREAMREAD);
    ASSERT_TRUE(CFileLoader::LoadAtomicFile(&stream, 51));
    // The name before "_L" is not compared with the model's.
    for (int n = 0; n < 3; ++n) {
        ASSERT_NE(mi->m_atomics[n], nullptr) << n;
        // The atomics have left the clump they were read in, so the model alone holds them until
        // DeleteRwObject.
        EXPECT_EQ(mi->m_atomics[n]->clump, nullptr);
        EXPECT_EQ(EntityVisibility_GetAtomicModelInfo(mi->m_atomics[n]), mi);
    }
    mi->DeleteRwObject();
}

TEST_F(StreamedFiles, AtomicsNamingALevelTheModelLacksAreRefused)
{
    CSimpleModelInfo* mi = AddModel(52, "sign", 1);
    // The model has one level, so only index 0 fits. sign_L1 and sign_L7 are each refused with a
    // log line, yet the load as a whole still succeeds.
    const std::string file = AtomicFile({"sign", "sign_L1", "sign_L7"});
    rw::StreamMemory stream;
    stream.open(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), rw::STREAMREAD);
    ASSERT_TRUE(CFileLoader::LoadAtomicFile(&stream, 52));
    EXPECT_NE(mi->m_atomics[0], nullptr);
    EXPECT_EQ(mi->m_atomics[1], nullptr);
    EXPECT_EQ(CountLog("cannot take"), 2);
    mi->DeleteRwObject();
}

TEST_F(StreamedFiles, AScrambledEntryIsReadUpToItsPayloadOnly)
{
    AddModel(60, "hut");
    // A payload just past a block boundary leaves more than 2048 bytes of the last
    // block behind it, which a walk over the whole entry would take for a bad chunk.
    std::string body = ColBodyV1(0);
    // 2026 bytes of body and the 32 that ColChunk adds make 2058, ten past a 2048-byte block. The
    // assert below catches a change in either size that would move the payload off this case.
    body.resize(2058 - 32, '\0');
    const std::string chunk = ColChunk("COLL", "hut", body);
    ASSERT_EQ(chunk.size(), 2058u);
    const std::vector<uint8_t> scrambled = scrambletest::Scramble(std::vector<uint8_t>(chunk.begin(), chunk.end()));
    Start({{"block.col", std::string(scrambled.begin(), scrambled.end())}});
    // The archive entry's name without its extension names the collision slot, and the streaming
    // id is that slot counted from STREAM_COL_BASE.
    const int32_t id = STREAM_COL_BASE + CCollisionStore::FindSlot("block");
    CStreaming::RequestModel(id, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    EXPECT_TRUE(CStreaming::IsLoaded(id));
    ASSERT_NE(CModelInfo::GetModelInfo(60)->m_colModel, nullptr);
    EXPECT_EQ(CModelInfo::GetModelInfo(60)->m_colModel->numBoxes, 1);
    // Memory is charged for the entire scrambled entry, not just for the 2058 bytes of payload
    // that were parsed.
    EXPECT_EQ(CStreaming::ms_memoryInUse, int64_t(scrambled.size()));
}

}  // namespace
