// Skinned clumps: records are the skin hierarchy's bones, their rest positions come from
// the skin, and the update writes the bones' interpolated keyframes.

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/rw/RwHelper.h"
#include "tests/animation/AnimTestSupport.h"
#include "tests/rw/RwSamples.h"

namespace {

class SkinnedClumps : public AnimFixture
{
protected:
    // Bones 0 Root, 1 Pelvis (with a sibling to come), 2 Spine under it, 3 Spine1 under
    // the root; at (0,0,0), (0,1,0), (0,3,0) and (2,0,0).
    rw::Clump* MakeSkinned()
    {
        using namespace rw;
        Clump* clump = Clump::create();
        Frame* root = Frame::create();
        Frame* a = Frame::create();
        Frame* b = Frame::create();
        root->addChild(a);
        a->addChild(b);
        clump->setFrame(root);
        const int32_t ids[4] = {0, 1, 2, 3};
        const int32_t flags[4] = {0, HAnimHierarchy::PUSH, HAnimHierarchy::POP, 0};
        hierarchy = HAnimHierarchy::create(4, flags, ids, 0);
        HAnimHierarchy::set(b, hierarchy);
        Atomic* atomic = Atomic::create();
        Geometry* g = rwtest::makeGeometry(4, false, nullptr);
        Skin* skin = Skin::create(4, 4, 4);
        const V3d at[4] = {{0, 0, 0}, {0, 1, 0}, {0, 3, 0}, {2, 0, 0}};
        for (int i = 0; i < 4; i++) {
            skin->inverseMatrices[i].setIdentity();
            skin->inverseMatrices[i].translate({-at[i].x, -at[i].y, -at[i].z}, COMBINEREPLACE);
        }
        Skin::set(g, skin);
        atomic->setGeometry(g, 0);
        g->destroy();
        atomic->setFrame(a);
        clump->addAtomic(atomic);
        Skin::setHierarchy(atomic, hierarchy);
        m_clumps.push_back(clump);
        return clump;
    }
    rw::HAnimHierarchy* hierarchy = nullptr;
};

TEST_F(SkinnedClumps, BonesBecomeRecordsAndTheWalkWritesTheirKeyframes)
{
    rw::Clump* clump = MakeSkinned();
    RpAnimBlendClumpInit(clump);
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->numFrames, 4);
    EXPECT_EQ(data->frames[0].flags, kAnimFrameRoot);
    EXPECT_EQ(data->frames[2].nodeId, 2);
    EXPECT_NEAR(data->frames[2].resetPos.y, 2.0f, 1e-5f);  // relative to its parent
    EXPECT_EQ(RpAnimBlendClumpFindFrame(clump, "spine"), &data->frames[2]);
    EXPECT_EQ(RpAnimBlendClumpFindFrameById(clump, 3), &data->frames[3]);

    ASSERT_TRUE(Load(AnimGen_SamplePedPackage()));
    CAnimBlendHierarchy* walk = CAnimManager::GetAnimation("walk_civi", CAnimManager::GetAnimBlock("ped"));
    CAnimBlendAssociation* a = CAnimManager::BlendAnimationByHierarchy(clump, walk, ASSOC_REPEAT, 1.0f);
    a->blendAmount = 1.0f;
    a->blendDelta = 0.0f;
    RpAnimBlendClumpUpdateAnimations(clump, true, 0.5f);
    // At 0.5 s the pelvis is half way along its stride (y 0.5) and the spine a quarter turn.
    const rw::HAnimKeyFrame& pelvis = hierarchy->interpolated[1];
    EXPECT_NEAR(pelvis.t.y, 0.5f, 1e-4f);
    EXPECT_NEAR(pelvis.t.z, 1.0f, 1e-4f);
    const rw::HAnimKeyFrame& spine = hierarchy->interpolated[2];
    EXPECT_NEAR(spine.q.z, std::sin(0.785398f), 1e-4f);
    EXPECT_NEAR(spine.q.w, std::cos(0.785398f), 1e-4f);
    // Bones no animation drives keep their rest translation.
    EXPECT_NEAR(hierarchy->interpolated[3].t.x, 2.0f, 1e-5f);
}

}  // namespace
