// The per-frame update on plain clumps: frames follow a generated package, the root's
// movement is taken out into the owner's vector, partial animations weigh the others
// down, and off-screen clumps move only their root.

#include <cmath>

#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/Bones.h"
#include "src/core/Matrix.h"
#include "tests/animation/AnimTestSupport.h"

namespace {

using ClumpAnimation = AnimFixture;

RwFrame* FrameOf(RpClump* clump, int record) { return RpAnimBlendClumpGetData(clump)->frames[record].GetFrame(); }

CAnimBlendAssociation* Play(RpClump* clump, const char* package, const char* name, uint16_t flags, float amount)
{
    CAnimBlendHierarchy* hier = CAnimManager::GetAnimation(name, CAnimManager::GetAnimBlock(package));
    CAnimBlendAssociation* a = new CAnimBlendAssociation(clump, hier);
    a->flags = flags;
    a->blendAmount = amount;
    RpAnimBlendClumpGetData(clump)->link.Prepend(&a->link);
    a->Start(0.0f);
    return a;
}

TEST_F(ClumpAnimation, PlainClumpRecordsFollowTheFrameTreeDepthFirst)
{
    RpClump* clump = RpClumpCreate();
    m_clumps.push_back(clump);
    RwFrame* root = RwFrameCreate();
    RpClumpSetFrame(clump, root);
    RwFrame* a = RwFrameCreate();
    RwFrame* a1 = RwFrameCreate();
    RwFrame* b = RwFrameCreate();
    RwFrameAddChild(root, a);
    RwFrameAddChild(a, a1);
    RwFrameAddChild(root, b);
    RpAnimBlendClumpInit(clump);
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    ASSERT_EQ(data->numFrames, 3);
    // The engine keeps children newest first or oldest first; records follow its order.
    std::vector<RwFrame*> order;
    RwFrameForAllChildren(root, [](RwFrame* f, void* d) { static_cast<std::vector<RwFrame*>*>(d)->push_back(f); return f; }, &order);
    EXPECT_EQ(data->frames[0].GetFrame(), order[0]);
    EXPECT_EQ(data->frames[order[0] == a ? 1 : 2].GetFrame(), a1);
    EXPECT_EQ(data->frames[0].flags, kAnimFrameRoot);
    EXPECT_EQ(data->frames[1].flags, 0);
}

TEST_F(ClumpAnimation, BoneNamesAndPedNodes)
{
    EXPECT_STREQ(ConvertBoneTag2BoneName(44), "L Toe");
    EXPECT_EQ(ConvertBoneTag2BoneName(9), nullptr);
    EXPECT_EQ(ConvertBoneTag2BoneName(300), nullptr);
    EXPECT_EQ(ConvertPedNode2BoneTag(18), 8);
    Logs().clear();
    EXPECT_EQ(ConvertPedNode2BoneTag(0), -1);
    EXPECT_EQ(ConvertPedNode2BoneTag(19), -1);
    EXPECT_EQ(CountLogs("this node has no bone"), 2);
}

TEST_F(ClumpAnimation, AClumpWithoutAssociationsIsLeftAlone)
{
    RpClump* clump = MakeChainClump({"Pelvis", "Spine"});
    RwMatrix* m = RwFrameGetMatrix(FrameOf(clump, 1));
    m->pos = rw::V3d{1.0f, 2.0f, 3.0f};
    RpAnimBlendClumpUpdateAnimations(clump, true, 0.1f);
    EXPECT_FLOAT_EQ(RwFrameGetMatrix(FrameOf(clump, 1))->pos.y, 2.0f);
}

// A generated walk moves the frames and reports its stride through the root output.
TEST_F(ClumpAnimation, AGeneratedWalkMovesTheFramesAndExtractsRootMotion)
{
    ASSERT_TRUE(Load(AnimGen_SamplePedPackage()));
    RpClump* clump = MakeChainClump({"Pelvis", "Spine"});
    CVector rootOut(0.0f, 0.0f, 0.0f);
    RpAnimBlendClumpGetData(clump)->rootOffsetOut = &rootOut;
    // Loops, moves and moves the root, but not sideways (walk_civi's 0x162).
    Play(clump, "ped", "walk_civi", ASSOC_REPEAT | ASSOC_MOVEMENT | ASSOC_HAS_TRANSLATION | 0x100, 1.0f);

    float travelled = 0.0f;
    for (int i = 0; i < 13; i++) {  // 1.3 cycles, across the wrap
        RpAnimBlendClumpUpdateAnimations(clump, true, 0.1f);
        EXPECT_NEAR(rootOut.y, 0.1f, 1e-4f) << i;
        travelled += rootOut.y;
        const RwV3d pelvis = RwFrameGetMatrix(FrameOf(clump, 0))->pos;
        EXPECT_NEAR(pelvis.y, 0.0f, 1e-5f) << i;  // the stride went to the owner
        EXPECT_NEAR(pelvis.z, 1.0f, 1e-5f) << i;  // rest height 0 plus the animation's 1
        EXPECT_NEAR(rootOut.x, 0.0f, 1e-6f) << i;  // no sideways movement taken out
    }
    EXPECT_NEAR(travelled, 1.3f, 1e-3f);
    // 0.3 s into the cycle: the pelvis sways from 0.1 (0.25 s) back to 0 (0.5 s) and the
    // spine is 0.6 of the way to its quarter turn.
    EXPECT_NEAR(RwFrameGetMatrix(FrameOf(clump, 0))->pos.x, 0.08f, 1e-4f);
    const RwMatrix* spine = RwFrameGetMatrix(FrameOf(clump, 1));
    EXPECT_NEAR(spine->right.x, std::cos(1.57079633f * 0.6f), 1e-4f);
}

TEST_F(ClumpAnimation, PlanarRootHeightFadesAsTheRootGoesDown)
{
    struct Case {
        float animZ;
        float boneZ;
    } cases[] = {{-0.6f, -0.1f}, {-1.0f, -1.0f}, {0.5f, 1.5f}};
    for (const Case& c : cases) {
        AnimGenAnimation down = AnimGen_Pose("down", {"Pelvis"}, 0.0f, 1.0f);
        down.sequences[0].frameType = 2;
        for (AnimGenKey& k : down.sequences[0].keys)
            k.trans[2] = c.animZ;
        CAnimManager::Shutdown();
        CAnimManager::Initialise();
        ASSERT_TRUE(Load(AnimGenPackage{"down", {down}}));
        RpClump* clump = MakeChainClump({"Pelvis"});
        CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
        data->frames[0].resetPos.z = 1.0f;
        CVector rootOut(0.0f, 0.0f, 0.0f);
        data->rootOffsetOut = &rootOut;
        Play(clump, "down", "down", ASSOC_REPEAT, 1.0f);
        RpAnimBlendClumpUpdateAnimations(clump, true, 0.1f);
        EXPECT_NEAR(RwFrameGetMatrix(FrameOf(clump, 0))->pos.z, c.boneZ, 1e-5f) << c.animZ;
    }
}

// The rotation mix of a partial pose over a full one: the full one weighs 1 - partial.
TEST_F(ClumpAnimation, PartialBlendWeighsTheOthersDown)
{
    const float full = 0.0f, partial = 1.2f;
    AnimGenPackage package{"poses",
                           {AnimGen_Pose("full", {"Spine"}, full, 1.0f), AnimGen_Pose("partial", {"Spine"}, partial, 1.0f)}};
    ASSERT_TRUE(Load(package));
    struct Case {
        float partialAmount;
        float fullAmount;
    } cases[] = {{0.25f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.6f}};
    for (const Case& c : cases) {
        RpClump* clump = MakeChainClump({"Spine"});
        Play(clump, "poses", "full", ASSOC_REPEAT, c.fullAmount);
        Play(clump, "poses", "partial", ASSOC_REPEAT | ASSOC_PARTIAL, c.partialAmount);
        RpAnimBlendClumpUpdateAnimations(clump, true, 0.1f);
        // Expected: normalise((1 - partial) x full x qFull + partial x qPartial).
        const float wFull = (1.0f - c.partialAmount) * c.fullAmount, wPartial = c.partialAmount;
        CQuaternion q(0.0f, 0.0f, wFull * std::sin(full / 2) + wPartial * std::sin(partial / 2),
                      wFull * std::cos(full / 2) + wPartial * std::cos(partial / 2));
        q.Normalise();
        CMatrix expected;
        q.ToMatrix(expected);
        const RwMatrix* m = RwFrameGetMatrix(FrameOf(clump, 0));
        EXPECT_NEAR(m->right.x, expected.right.x, 1e-4f) << c.partialAmount;
        EXPECT_NEAR(m->right.y, expected.right.y, 1e-4f) << c.partialAmount;
    }
}

TEST_F(ClumpAnimation, OffscreenClumpsMoveOnlyTheRootAndCatchUpWhenSeen)
{
    ASSERT_TRUE(Load(AnimGen_SamplePedPackage()));
    RpClump* clump = MakeChainClump({"Pelvis", "Spine"});
    CVector rootOut(0.0f, 0.0f, 0.0f);
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    data->rootOffsetOut = &rootOut;
    CAnimBlendAssociation* walk = Play(clump, "ped", "walk_civi", ASSOC_REPEAT | ASSOC_MOVEMENT | ASSOC_HAS_TRANSLATION, 1.0f);
    const RwMatrix before = *RwFrameGetMatrix(FrameOf(clump, 1));
    for (int i = 0; i < 5; i++) {
        RpAnimBlendClumpUpdateAnimations(clump, false, 0.1f);
        EXPECT_NEAR(rootOut.y, 0.1f, 1e-4f);
    }
    EXPECT_EQ(RwFrameGetMatrix(FrameOf(clump, 1))->right.y, before.right.y);  // the spine waited
    EXPECT_TRUE(data->frames[0].flags & kAnimFrameUpdatedOffscreen);
    RpAnimBlendClumpUpdateAnimations(clump, true, 0.1f);
    EXPECT_FALSE(data->frames[0].flags & kAnimFrameUpdatedOffscreen);
    EXPECT_NEAR(walk->currentTime, 0.6f, 1e-4f);
    // The spine is re-placed at the association's time less the step, then stepped: it
    // shows 0.5 s, its quarter turn, not the 0.1 s it would show had it only waited.
    const RwMatrix* spine = RwFrameGetMatrix(FrameOf(clump, 1));
    EXPECT_NEAR(spine->right.x, 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(spine->right.y), 1.0f, 1e-3f);
}

TEST_F(ClumpAnimation, RemovingByFlagAndTheFirstAssociation)
{
    ASSERT_TRUE(Load(AnimGen_SamplePedPackage()));
    RpClump* clump = MakeChainClump({"Pelvis", "Spine"});
    Play(clump, "ped", "walk_civi", ASSOC_REPEAT, 1.0f);
    CAnimBlendAssociation* punch = Play(clump, "ped", "FightA_M", ASSOC_PARTIAL, 1.0f);
    EXPECT_EQ(RpAnimBlendClumpGetAssociationByFlag(clump, ASSOC_PARTIAL), punch);
    RpAnimBlendClumpRemoveAssociations(clump, ASSOC_PARTIAL);
    EXPECT_EQ(RpAnimBlendClumpGetAssociationByFlag(clump, ASSOC_PARTIAL), nullptr);
    ASSERT_NE(RpAnimBlendClumpGetFirstAssociation(clump), nullptr);
    RpAnimBlendClumpRemoveAssociations(clump, 0);
    EXPECT_EQ(RpAnimBlendClumpGetFirstAssociation(clump), nullptr);

    RpClump* bare = MakeChainClump({});
    Play(bare, "ped", "walk_civi", ASSOC_REPEAT, 1.0f);
    EXPECT_EQ(RpAnimBlendClumpGetFirstAssociation(bare), nullptr);  // no frames
}

}  // namespace
