// Clump and ped model infos: frame naming and search, bone weights, the animation a
// clump model plays, its anim-block reference, and the ped's hit spheres.

#include "src/modelinfo/ClumpModelInfo.h"

#include <gtest/gtest.h>

#include <strings.h>
#include <vector>

#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/rw/TxdStore.h"
#include "streaming/ColModel.h"
#include "tools/animgen/AnimPackageWriter.h"

namespace {

class ClumpModels : public ::testing::Test
{
protected:
    // The plugins are attached between init() and open(), while the engine still accepts additions
    // to its object layouts; frames and clumps made later then carry names, ids and animation
    // data. The "models" slot has to exist before Keep() gives it to a model.
    ClumpModels()
    {
        DebugLog_SetSink([](const char*) {});
        rw::Engine::init(nullptr, 0);
        NodeName_PluginAttach();
        EntityVisibility_PluginAttach();
        RpAnimBlendPluginAttach();
        rw::Engine::open(nullptr);
        rw::Engine::start();
        CPools::Initialise();
        CBuiltinColModels::Initialise();
        CTxdStore::Initialise();
        CTxdStore::AddSlot("models");
        CModelInfo::Initialise();
        CAnimManager::Initialise();
    }
    // The models let go of their clumps while the animation manager, the texture store and the
    // engine are still up. Some tests have called DeleteRwObject() themselves, so it also runs on
    // infos that hold nothing any more.
    ~ClumpModels() override
    {
        for (CClumpModelInfo* info : infos)
            info->DeleteRwObject();
        CModelInfo::Initialise();
        CAnimManager::Shutdown();
        CAnimManager::SetBlockRemover(nullptr);
        CTxdStore::Shutdown();
        rw::Engine::term();
        DebugLog_SetSink(nullptr);
    }

    // A clump whose root has the named children, each a chain of the names given.
    static RpClump* MakeClump(const std::vector<std::vector<const char*>>& branches)
    {
        // For {{"door", "Handle"}, {"DOOR"}} the unnamed root gets two children, "door" with
        // "Handle" below it, and "DOOR". The caller has to pass the clump on to a model or destroy
        // it.
        RpClump* clump = RpClumpCreate();
        RwFrame* root = RwFrameCreate();
        RpClumpSetFrame(clump, root);
        for (const auto& branch : branches) {
            RwFrame* parent = root;
            for (const char* name : branch) {
                RwFrame* frame = RwFrameCreate();
                NodeName_SetName(frame, name);
                RwFrameAddChild(parent, frame);
                parent = frame;
            }
        }
        return clump;
    }

    // Gives the model its texture dictionary before a clump is set, and notes it for the
    // destructor's clean-up. The info itself still belongs to CModelInfo.
    template <typename T>
    T* Keep(T* info)
    {
        info->SetTexDictionary("models");
        infos.push_back(info);
        return info;
    }

    std::vector<CClumpModelInfo*> infos;
};

TEST_F(ClumpModels, BoneWeightsAreDividedByTheirSum)
{
    // Four weights make one vertex, and the 2 counts vertices. The first four add up to 2.0, so
    // 0.5 becomes 0.25; the next add up to 0.4, so 0.2 becomes 0.5 and the zeros stay.
    float weights[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.0f, 0.0f};
    ClumpModelInfo_NormaliseBoneWeights(weights, 2);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(weights[i], 0.25f);
    EXPECT_FLOAT_EQ(weights[4], 0.5f);
    EXPECT_FLOAT_EQ(weights[6], 0.0f);
}

TEST_F(ClumpModels, FrameIdsNameUnnamedFramesInSearchOrder)
{
    CClumpModelInfo* info = Keep(CModelInfo::AddClumpModel(600));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_type, MITYPE_CLUMP);
    RpClump* clump = MakeClump({{"door", "Handle"}, {"DOOR"}});
    info->SetClump(clump);
    // Entries are taken in order and names compared without case. The first "door" numbers the
    // first matching frame 3; the second passes over it, as it has an id by now, and gives "DOOR"
    // 4. The entry with 1 as its last value assigns nothing, so "Handle" keeps id 0. A null name
    // ends the table.
    const CFrameInfo table[] = {{"door", 3, 0}, {"door", 4, 0}, {"handle", 5, 1}, {nullptr, 0, 0}};
    info->SetFrameIds(table);
    rw::Frame* first = CClumpModelInfo::FindFrameByName(clump, "Door");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(EntityVisibility_GetFrameHierarchyId(first), 3);
    rw::Frame* second = CClumpModelInfo::FindFrameById(clump, 4);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(strcasecmp(NodeName_GetName(second), "door"), 0);
    EXPECT_EQ(EntityVisibility_GetFrameHierarchyId(CClumpModelInfo::FindFrameByName(clump, "handle")), 0);
    EXPECT_EQ(CClumpModelInfo::FindFrameByName(clump, "hood"), nullptr);
    EXPECT_EQ(CClumpModelInfo::FindFrameById(clump, 5), nullptr);
    // The id is the index into the array, and slots whose id no frame has stay null.
    rw::Frame* frames[6] = {};
    CClumpModelInfo::FillFrameArray(clump, frames, 6);
    EXPECT_EQ(frames[3], first);
    EXPECT_EQ(frames[4], second);
    EXPECT_EQ(frames[5], nullptr);

    // A frame whose id lies past the slots is left out, not written beyond them.
    rw::Frame* marker = RwFrameCreate();
    // A frame from outside the clump fills the slots, so one that was left alone can be told from
    // one set to null. The array has six slots but the call is told of four, which keeps a stray
    // write inside it.
    rw::Frame* wider[6] = {marker, marker, marker, marker, marker, marker};
    CClumpModelInfo::FillFrameArray(clump, wider, 4);
    EXPECT_EQ(wider[3], first);
    EXPECT_EQ(wider[4], marker) << "id 4 is past four slots";
    EXPECT_EQ(wider[5], marker);
    RwFrameDestroy(marker);
}

// A clump model with an animation plays the one of its name, fading in, and holds its
// package while loaded.
TEST_F(ClumpModels, AnimatedClumpModelsPlayTheirAnimationAndHoldTheirBlock)
{
    AnimGenPackage package{"props", {AnimGen_Pose("windmill", {"blades"}, 0.7f, 2.0f)}};
    const std::vector<uint8_t> bytes = AnimGen_WritePacked(package, false);
    ASSERT_TRUE(CAnimManager::LoadAnimFileStream(bytes.data(), bytes.size()));
    // Static, so that the remover below can reach it without a capture; it outlives the test and
    // is therefore cleared first.
    static std::vector<int32_t> removed;
    removed.clear();
    CAnimManager::SetBlockRemover([](int32_t id) { removed.push_back(id); });

    CClumpModelInfo* info = Keep(CModelInfo::AddClumpModel(601));
    info->SetModelName("windmill");
    info->m_hasAnimation = true;
    // The block is named in capitals although the package is "props": the lookup ignores case.
    info->SetAnimBlockName("PROPS");
    EXPECT_EQ(info->GetAnimBlockIndex(), -1);  // until resolved
    info->ResolveAnimBlockName();
    const int32_t block = CAnimManager::GetAnimBlockIndex("props");
    EXPECT_EQ(info->GetAnimBlockIndex(), block);
    info->SetClump(MakeClump({{"blades"}}));
    EXPECT_EQ(CAnimManager::GetNumRefsToAnimBlock(block), 1);

    RpClump* instance = reinterpret_cast<RpClump*>(info->CreateInstance());
    ASSERT_NE(instance, nullptr);
    CAnimBlendAssociation* playing = RpAnimBlendClumpGetFirstAssociation(instance);
    ASSERT_NE(playing, nullptr);
    EXPECT_STREQ(playing->hierarchy->m_name, "windmill");
    // The animation loops, and it starts with no weight and a positive blend rate, so it fades in
    // instead of jumping to its pose.
    EXPECT_TRUE(playing->flags & ASSOC_REPEAT);
    EXPECT_FLOAT_EQ(playing->blendAmount, 0.0f);
    EXPECT_FLOAT_EQ(playing->blendDelta, 1.0f);
    // The instance goes first, as its association still points at a hierarchy of the block that
    // the model is about to release.
    RpClumpDestroy(instance);

    info->DeleteRwObject();
    EXPECT_EQ(info->GetRwObject(), nullptr);
    EXPECT_EQ(info->CreateInstance(), nullptr);
    // Dropping the one reference calls the remover once, with the block's index moved into the
    // range of streaming ids.
    EXPECT_EQ(removed, std::vector<int32_t>{kAnimBlockStreamingIdBase + block});
}

TEST_F(ClumpModels, PedHitModelIsMadeWithItsSpheresAtTheOrigin)
{
    CPedModelInfo* ped = Keep(CModelInfo::AddPedModel(700));
    ASSERT_NE(ped, nullptr);
    EXPECT_EQ(ped->m_type, MITYPE_PED);
    EXPECT_EQ(ped->m_colModel, &CBuiltinColModels::ped);
    EXPECT_EQ(ped->m_animGroup, uint32_t(kNoAnimGroup));
    RpClump* clump = MakeClump({{"Smid", "Shead"}});
    // The hit model is made by this call and kept in m_hitColModel. DeleteRwObject() drops it, so
    // the pointer must not be used after that.
    CColModel* hit = ped->UpdateHitSpheres(clump);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit, ped->m_hitColModel);
    EXPECT_FLOAT_EQ(hit->boundingSphere.radius, 2.0f);
    EXPECT_FLOAT_EQ(hit->boundingBox.min.z, -1.2f);
    ASSERT_EQ(hit->numSpheres, kNumPedHitSpheres);
    // Both tables run by sphere index: sphere 0 has radius 0.15 and belongs to piece 6. The count
    // is asserted before them, so the loop stays within the spheres.
    const float radii[kNumPedHitSpheres] = {0.15f, 0.2f, 0.25f, 0.25f, 0.16f, 0.16f, 0.2f, 0.2f, 0.15f, 0.15f};
    const uint8_t pieces[kNumPedHitSpheres] = {6, 0, 0, 1, 2, 3, 4, 5, 4, 5};
    for (int i = 0; i < kNumPedHitSpheres; i++) {
        EXPECT_FLOAT_EQ(hit->spheres[i].radius, radii[i]) << i;
        EXPECT_EQ(hit->spheres[i].piece, pieces[i]) << i;
        EXPECT_EQ(hit->spheres[i].surface, 17) << i;
        // No frame of the clump was moved, so the centres stay at height 0.
        EXPECT_FLOAT_EQ(hit->spheres[i].center.z, 0.0f) << i;
    }
    // The clump names its frames from the ped table.
    ped->SetClump(clump);
    EXPECT_EQ(EntityVisibility_GetFrameHierarchyId(CClumpModelInfo::FindFrameByName(clump, "shead")), 2);
    ped->DeleteRwObject();
    EXPECT_EQ(ped->m_hitColModel, nullptr);
}

}  // namespace
