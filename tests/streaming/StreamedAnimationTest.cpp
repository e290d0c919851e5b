// Animation packages and ped models through the streaming store: packages in the
// archive become anim blocks, stream into them, build their groups and go again;
// a ped line makes a ped model whose clump streams in after its package.

#include <gtest/gtest.h>

#include "src/animation/AnimBlendAssocGroup.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/RpAnimBlend.h"
#include "src/modelinfo/PedModelInfo.h"
#include "streaming/FileLoader.h"
#include "tests/streaming/StreamingFixture.h"
#include "tools/animgen/AnimPackageWriter.h"

namespace {

using namespace streamtest;

enum { kSwimGroup = 110, kFirstSwimAnim = 348 };

std::string PackageBytes(const AnimGenPackage& package)
{
    const std::vector<uint8_t> bytes = AnimGen_WritePacked(package, true);
    return std::string(bytes.begin(), bytes.end());
}

AnimGenPackage SwimPackage(const char* name)
{
    AnimGenPackage package;
    package.name = name;
    for (const char* anim : {"Swim_Breast", "SWIM_crawl", "Swim_Dive_Under", "Swim_Under", "Swim_Glide"})
        package.animations.push_back(AnimGen_WalkCycle(anim, 1.0f, 2.0f));
    package.animations.push_back(AnimGen_Pose("Swim_jumpout", {"Pelvis", "Spine"}, 0.5f, 1.0f));
    return package;
}

// The standard clump the groups bind to: the frames the generated animations move.
rw::Clump* SwimmerClump(int32_t)
{
    RpClump* clump = RpClumpCreate();
    RwFrame* root = RwFrameCreate();
    RpClumpSetFrame(clump, root);
    RwFrame* parent = root;
    for (const char* name : {"Pelvis", "Spine"}) {
        RwFrame* frame = RwFrameCreate();
        NodeName_SetName(frame, name);
        RwFrameAddChild(parent, frame);
        parent = frame;
    }
    return clump;
}

class StreamedAnimation : public StreamingWorld
{
protected:
    StreamedAnimation()
    {
        // No resident package here; this allocates the groups.
        CAnimManager::LoadAnimFilesAndGroups();
        CAnimManager::SetGroupClumpSource(SwimmerClump);
    }
};

TEST_F(StreamedAnimation, APackageInTheArchiveIsRegisteredStreamedIntoItsBlockAndRemoved)
{
    Start({{"SWIM.IFP", PackageBytes(SwimPackage("swim"))}});
    const int32_t block = CAnimManager::GetAnimBlockIndex("swim");
    ASSERT_GE(block, 0);
    const int32_t id = STREAM_ANIM_BASE + block;
    EXPECT_TRUE(CStreaming::HasFileData(id));
    EXPECT_STREQ(CStreaming::GetFileName(id), "SWIM.ifp");
    EXPECT_EQ(CAnimManager::GetAnimBlock(block)->numAnims, 0);

    CStreaming::RequestModel(id, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(id));
    const CAnimBlock* loaded = CAnimManager::GetAnimBlock(block);
    EXPECT_EQ(loaded->isLoaded, 1);
    EXPECT_EQ(loaded->numAnims, 6);
    CAnimBlendHierarchy* crawl = CAnimManager::GetAnimation("SWIM_crawl", loaded);
    ASSERT_NE(crawl, nullptr);
    EXPECT_GT(crawl->m_numSequences, 0);
    // The group the package feeds is built as soon as it is in.
    const CAnimBlendAssocGroup* group = CAnimManager::GetAnimAssocGroup(kSwimGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->numAssociations, 6);
    EXPECT_NE(CAnimManager::GetAnimAssociationById(kSwimGroup, kFirstSwimAnim + 1), nullptr);

    CStreaming::RemoveModel(id);
    EXPECT_FALSE(CStreaming::IsLoaded(id));
    EXPECT_EQ(loaded->isLoaded, 0);
    EXPECT_EQ(crawl->m_numSequences, 0);
    EXPECT_EQ(group->associations, nullptr);
    // The block keeps the spelling of the archive entry that registered it.
    EXPECT_EQ(CountLog("Removing ANIMS SWIM"), 1);
    EXPECT_EQ(CStreaming::ms_memoryInUse, 0);

    // Read again, it goes into the same hierarchy slots.
    CStreaming::RequestModel(id, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    EXPECT_TRUE(CStreaming::IsLoaded(id));
    EXPECT_EQ(CAnimManager::GetAnimation("SWIM_crawl", loaded), crawl);
    EXPECT_GT(crawl->m_numSequences, 0);
}

TEST_F(StreamedAnimation, AnEntryHoldingAnotherPackageIsRefusedAndLeavesNothingLoaded)
{
    Start({{"swim.ifp", PackageBytes(SwimPackage("stray"))}});
    const int32_t block = CAnimManager::GetAnimBlockIndex("swim");
    ASSERT_GE(block, 0);
    const int32_t id = STREAM_ANIM_BASE + block;
    CStreaming::RequestModel(id, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    EXPECT_FALSE(CStreaming::IsLoaded(id));
    EXPECT_GE(CountLog("package stray is not block"), 1);
    EXPECT_GE(CountLog("Failed to load swim.ifp"), 1);
    for (const char* name : {"swim", "stray"}) {
        const CAnimBlock* b = CAnimManager::GetAnimBlock(name);
        EXPECT_TRUE(b == nullptr || b->isLoaded == 0) << name;
    }
    EXPECT_EQ(CStreaming::ms_memoryInUse, 0);
}

// A crafted entry holding the package of a block that is loaded and playing: refused
// before that block's sequences are touched, on the first read and on every retry.
TEST_F(StreamedAnimation, AnEntryNamingALoadedBlockLeavesItsPlayingAnimationsAlone)
{
    // The same animations, each a walk cycle three times as long.
    AnimGenPackage crafted = SwimPackage("swim");
    for (AnimGenAnimation& a : crafted.animations)
        a = AnimGen_WalkCycle(a.name.c_str(), 3.0f, 6.0f);
    Start({{"swim.ifp", PackageBytes(SwimPackage("swim"))}, {"dive.ifp", PackageBytes(crafted)}});
    const int32_t swim = CAnimManager::GetAnimBlockIndex("swim");
    const int32_t dive = CAnimManager::GetAnimBlockIndex("dive");
    ASSERT_GE(swim, 0);
    ASSERT_GE(dive, 0);
    CStreaming::RequestModel(STREAM_ANIM_BASE + swim, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(STREAM_ANIM_BASE + swim));
    CAnimBlendHierarchy* crawl = CAnimManager::GetAnimation("SWIM_crawl", CAnimManager::GetAnimBlock(swim));
    ASSERT_NE(crawl, nullptr);
    const CAnimBlendSequence* sequences = crawl->m_sequences;
    const float length = crawl->m_totalLength;

    rw::Clump* clump = SwimmerClump(0);
    RpAnimBlendClumpInit(clump);
    CVector rootOut;
    RpAnimBlendClumpGetData(clump)->rootOffsetOut = &rootOut;
    ASSERT_NE(CAnimManager::BlendAnimationByHierarchy(clump, crawl, ASSOC_REPEAT, 1.0f), nullptr);
    RpAnimBlendClumpUpdateAnimations(clump, true, 0.1f);

    for (int attempt = 0; attempt < 2; ++attempt) {
        CStreaming::RequestModel(STREAM_ANIM_BASE + dive, STREAMFLAGS_KEEP_LOADED);
        CStreaming::FlushRequests(false);
        EXPECT_FALSE(CStreaming::IsLoaded(STREAM_ANIM_BASE + dive));
        // The playing block keeps its sequences and what they hold.
        EXPECT_EQ(CAnimManager::GetAnimBlock(swim)->isLoaded, 1);
        EXPECT_EQ(crawl->m_sequences, sequences);
        EXPECT_FLOAT_EQ(crawl->m_totalLength, length);
        RpAnimBlendClumpUpdateAnimations(clump, true, 0.1f);
    }
    EXPECT_GE(CountLog("package swim is not block"), 1);
    EXPECT_EQ(CountLog("Removing ANIMS"), 0);

    RpAnimBlendClumpRemoveAllAssociations(clump);
    RpClumpDestroy(clump);
}

TEST_F(StreamedAnimation, APedLineMakesAPedModelWhoseClumpStreamsInAfterItsPackage)
{
    data.Write("DATA/MAPS/peds.ide", "peds\n90 diver generic CIVMALE STAT_CIV man 0 0 swim 1 2\nend\n");
    CFileLoader::LoadObjectTypes("DATA\\MAPS\\PEDS.IDE");
    CBaseModelInfo* info = CModelInfo::GetModelInfo(90);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->m_type, MITYPE_PED);
    Start({{"swim.ifp", PackageBytes(SwimPackage("swim"))}, {"diver.dff", AtomicFile({"diver"})}});
    ASSERT_TRUE(CStreaming::HasFileData(90));
    // As the level loader does once the archive's packages are known.
    info->ResolveAnimBlockName();
    const int32_t block = CAnimManager::GetAnimBlockIndex("swim");
    ASSERT_GE(block, 0);
    ASSERT_EQ(info->GetAnimBlockIndex(), block);

    const int32_t pedsBefore = CStreaming::ms_loadedPedModels;
    CStreaming::RequestModel(90, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(90));
    EXPECT_TRUE(CStreaming::IsLoaded(STREAM_ANIM_BASE + block));
    rw::Clump* clump = static_cast<CPedModelInfo*>(info)->m_clump;
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(clump->countAtomics(), 1);
    EXPECT_EQ(CStreaming::ms_loadedPedModels, pedsBefore + 1);
    // The model holds its package while it keeps its clump.
    EXPECT_EQ(CAnimManager::GetNumRefsToAnimBlock(block), 1);

    CStreaming::RemoveModel(90);
    EXPECT_EQ(CAnimManager::GetNumRefsToAnimBlock(block), 0);
}

TEST_F(StreamedAnimation, APedModelThatFailsToLoadLeavesItsPackageLoaded)
{
    data.Write("DATA/MAPS/peds.ide", "peds\n91 broken generic CIVMALE STAT_CIV man 0 0 swim 0 0\nend\n");
    CFileLoader::LoadObjectTypes("DATA\\MAPS\\PEDS.IDE");
    Start({{"swim.ifp", PackageBytes(SwimPackage("swim"))}, {"broken.dff", std::string(64, 'x')}});
    CBaseModelInfo* info = CModelInfo::GetModelInfo(91);
    ASSERT_NE(info, nullptr);
    info->ResolveAnimBlockName();
    const int32_t block = CAnimManager::GetAnimBlockIndex("swim");
    ASSERT_GE(block, 0);

    CStreaming::RequestModel(91, 0);
    CStreaming::FlushRequests(false);
    EXPECT_FALSE(CStreaming::IsLoaded(91));
    EXPECT_GE(CountLog("could not load model 91"), 1);
    // The reference the conversion took for the read is dropped without unloading.
    EXPECT_TRUE(CStreaming::IsLoaded(STREAM_ANIM_BASE + block));
    EXPECT_EQ(CAnimManager::GetAnimBlock(block)->isLoaded, 1);
    EXPECT_EQ(CAnimManager::GetNumRefsToAnimBlock(block), 0);
    EXPECT_EQ(CountLog("Removing ANIMS"), 0);
}

}  // namespace
