// Associations: play time, blend and fade, keyframe placement, and the blending rules of
// the manager on groups built from a generated package.

#include <cmath>

#include "src/animation/AnimBlendAssocGroup.h"
#include "src/animation/AnimBlendAssociation.h"
#include "tests/animation/AnimTestSupport.h"

namespace {

// Checks how animation associations on a two-bone clump keep time, blend, fade and delete
// themselves, and how the manager's groups answer lookups. The fixture installs this source, loads
// the sample package and builds the groups, in that order, before a test body runs. Tests then
// either attach an association by hand through Play, with just the flags they name, or go through
// the manager's AddAnimation and BlendAnimation. Updates are stepped with fixed times, so the
// expected values can be worked out by hand.
RpClump* StandardClump(int32_t)
{
    RpClump* clump = RpClumpCreate();
    RwFrame* root = RwFrameCreate();
    RpClumpSetFrame(clump, root);
    RwFrame* pelvis = RwFrameCreate();
    NodeName_SetName(pelvis, "Pelvis");
    RwFrameAddChild(root, pelvis);
    RwFrame* spine = RwFrameCreate();
    NodeName_SetName(spine, "Spine");
    RwFrameAddChild(pelvis, spine);
    return clump;
}

class AnimBlending : public AnimFixture
{
protected:
    AnimBlending()
    {
        // Has to be set before LoadAnimFilesAndGroups, since building the groups draws on this
        // source. The base destructor sets it back to null, so it does not carry over into other
        // tests.
        CAnimManager::SetGroupClumpSource(StandardClump);
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(Load(AnimGen_SamplePedPackage()));
        CAnimManager::LoadAnimFilesAndGroups();
        clump = MakeChainClump({"Pelvis", "Spine"});
    }
    // Group ids and anim ids of the standard rows.
    enum { kMan = 0, kUnarmed = 8, kWalk = 0, kRun = 1, kIdle = 3, kPunchPartial = 247 };
    // Owned by the base fixture, which destroys it after the test; tests must not destroy it
    // themselves.
    RpClump* clump;
};

// The hierarchy of a generated animation with the given looping flag, on the clump.
CAnimBlendAssociation* Play(RpClump* clump, const char* name, uint16_t flags)
{
    CAnimBlendHierarchy* hier = CAnimManager::GetAnimation(name, CAnimManager::GetAnimBlock("ped"));
    CAnimBlendAssociation* a = new CAnimBlendAssociation(clump, hier);
    a->flags = flags;
    // Prepending makes this the clump's first association, the one
    // RpAnimBlendClumpGetFirstAssociation returns. The blend amount is left alone here, so a test
    // that depends on it calls SetBlend.
    RpAnimBlendClumpGetData(clump)->link.Prepend(&a->link);
    a->Start(0.0f);
    return a;
}

TEST_F(AnimBlending, SetCurrentTimeWrapsLoopsAndHoldsTheEnd)
{
    // With a length of 1.0 s, a looping 2.5 drops two whole cycles and gives 0.5, a one-shot 2.5
    // stops at 1.0, and 0.25 is already in range and stays.
    struct Case {
        uint16_t flags;
        float t;
        float expected;
    } cases[] = {{ASSOC_REPEAT, 2.5f, 0.5f}, {0, 2.5f, 1.0f}, {ASSOC_REPEAT, 0.25f, 0.25f}};
    for (const Case& c : cases) {
        CAnimBlendAssociation* a = Play(clump, "walk_civi", c.flags);  // 1.0 s
        a->SetCurrentTime(c.t);
        EXPECT_FLOAT_EQ(a->currentTime, c.expected) << c.flags << " " << c.t;
        // Play allocated it with new, and the same clump takes the next case's association.
        delete a;
    }
}

TEST_F(AnimBlending, FindKeyFramePlacesBetweenTheRightPair)
{
    CAnimBlendSequence seq;
    seq.SetNumFrames(3, false);
    // Key times are deltas from the key before: 0, 0.5, 0.5 puts the keys at 0, 0.5 and 1.0 s.
    for (int i = 0; i < 3; i++)
        *seq.GetKeyFrame(i) = {CQuaternion(0, 0, 0, 1), i == 0 ? 0.0f : 0.5f};
    CAnimBlendAssociation owner;
    CAnimBlendNode node;
    node.Init();
    node.sequence = &seq;
    node.association = &owner;
    // 0.6 s falls between key 1 (0.5 s) and key 2 (1.0 s), so frameB is the key behind, frameA the
    // key ahead, and 1.0 - 0.6 = 0.4 s remain until frameA.
    EXPECT_TRUE(node.FindKeyFrame(0.6f));
    EXPECT_EQ(node.frameB, 1);
    EXPECT_EQ(node.frameA, 2);
    EXPECT_NEAR(node.remainingTime, 0.4f, 1e-6f);
}

TEST_F(AnimBlending, UpdateBlendClampsAndFadedAssociationsDeleteThemselves)
{
    CAnimBlendAssociation* a = Play(clump, "idle_stance", 0);
    // 0.9 + 2.0 x 0.1 = 1.1 overshoots, so the amount is held at 1.0 and the delta is cleared to
    // stop the fade.
    a->SetBlend(0.9f, 2.0f);
    EXPECT_TRUE(a->UpdateBlend(0.1f));
    EXPECT_FLOAT_EQ(a->blendAmount, 1.0f);
    EXPECT_FLOAT_EQ(a->blendDelta, 0.0f);

    // Static so that the captureless lambda can reach it, and zeroed separately because a static
    // keeps its value if the test is repeated in one process.
    static int calls;
    calls = 0;
    a->SetDeleteCallback([](CAnimBlendAssociation*, void*) { calls++; }, nullptr);
    a->flags |= ASSOC_DELETEFADEDOUT;
    a->SetBlend(0.1f, -1.0f);
    // 0.1 - 1.0 x 0.2 falls below zero, and with ASSOC_DELETEFADEDOUT set the association runs its
    // delete callback and frees itself. False tells the caller it is gone, so a must not be
    // touched after this line.
    EXPECT_FALSE(a->UpdateBlend(0.2f));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(RpAnimBlendClumpGetFirstAssociation(clump), nullptr);
}

TEST_F(AnimBlending, AFinishedOneShotFadesOutAndGoesAfterAQuarterSecond)
{
    CAnimBlendAssociation* a = CAnimManager::AddAnimation(clump, kUnarmed, 245);  // FightA_1, 0.5 s, 0x58
    ASSERT_NE(a, nullptr);
    static int finished;
    finished = 0;
    a->SetFinishCallback([](CAnimBlendAssociation*, void*) { finished++; }, nullptr);
    // 0.6 s in all, past the 0.5 s length: the end is reached and the fade-out is set up, but the
    // association is still linked.
    for (int i = 0; i < 6; i++)
        RpAnimBlendClumpUpdateAnimations(clump, true, 0.1f);
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(RpAnimBlendClumpGetFirstAssociation(clump), a);
    EXPECT_TRUE(a->flags & ASSOC_DELETEFADEDOUT);
    EXPECT_FLOAT_EQ(a->blendDelta, -4.0f);
    // At -4 a second each step takes off 0.4, so even a full blend of 1.0 is used up within three
    // steps. After the loop a dangles, hence the check on the list alone.
    for (int i = 0; i < 3; i++)
        RpAnimBlendClumpUpdateAnimations(clump, true, 0.1f);
    EXPECT_EQ(RpAnimBlendClumpGetFirstAssociation(clump), nullptr);
    EXPECT_EQ(finished, 1);
}

// The rules of BlendAnimation over a walk that plays at full blend.
TEST_F(AnimBlending, BlendAnimationFadesTheSameKindOnly)
{
    // walkDelta and walkDeletes describe the walk after the blend. newAmount and newDelta are
    // compared only when BlendAnimation hands back a different association from the walk.
    struct Case {
        const char* what;
        int32_t group;
        uint32_t anim;
        float walkDelta;
        bool walkDeletes;
        float newAmount;
        float newDelta;
    } cases[] = {
        {"non-partial fades the walk", kMan, kIdle, -4.0f, true, 0.0f, 4.0f},
        {"partial leaves the walk", kUnarmed, kPunchPartial, 0.0f, false, 0.0f, 4.0f},
        {"the same animation re-blends", kMan, kWalk, 0.0f, false, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Each case needs the walk as the only association, at full blend, or leftovers from the
        // case before would be faded too.
        RpAnimBlendClumpRemoveAllAssociations(clump);
        CAnimBlendAssociation* walk = CAnimManager::AddAnimation(clump, kMan, kWalk);
        ASSERT_NE(walk, nullptr) << c.what;
        EXPECT_FLOAT_EQ(walk->blendAmount, 1.0f);
        CAnimBlendAssociation* blended = CAnimManager::BlendAnimation(clump, c.group, c.anim, 4.0f);
        ASSERT_NE(blended, nullptr) << c.what;
        EXPECT_FLOAT_EQ(walk->blendDelta, c.walkDelta) << c.what;
        EXPECT_EQ((walk->flags & ASSOC_DELETEFADEDOUT) != 0, c.walkDeletes) << c.what;
        // The same animation gives back the playing association instead of a second copy, and its
        // delta is (1 - 1) x 4 = 0.
        if (blended == walk)
            continue;
        EXPECT_FLOAT_EQ(blended->blendAmount, c.newAmount) << c.what;
        EXPECT_FLOAT_EQ(blended->blendDelta, c.newDelta) << c.what;
        EXPECT_EQ(RpAnimBlendClumpGetFirstAssociation(clump), blended) << c.what;
    }
    // Re-blending the half-faded walk asks for the rest: (1 - 0.5) x 4.
    RpAnimBlendClumpRemoveAllAssociations(clump);
    CAnimBlendAssociation* walk = CAnimManager::AddAnimation(clump, kMan, kWalk);
    walk->blendAmount = 0.5f;
    EXPECT_EQ(CAnimManager::BlendAnimation(clump, kMan, kWalk, 4.0f), walk);
    EXPECT_FLOAT_EQ(walk->blendDelta, 2.0f);
}

TEST_F(AnimBlending, MovementAnimationsStartInPhaseAndShareOneCycle)
{
    CAnimBlendAssociation* walk = CAnimManager::AddAnimation(clump, kMan, kWalk);  // 1.0 s cycle
    walk->SetCurrentTime(0.5f);
    CAnimBlendAssociation* run = CAnimManager::BlendAnimation(clump, kMan, kRun, 4.0f);  // 2.0 s cycle
    // The walk is halfway through its 1.0 s cycle, so the run starts halfway through its 2.0 s
    // one, keeping the feet in step.
    EXPECT_FLOAT_EQ(run->currentTime, 1.0f);

    // Both at 0.5: the blend-weighted mean cycle is 1.5 s, so each advances dt / 1.5 of it.
    walk->SetBlend(0.5f, 0.0f);
    run->SetBlend(0.5f, 0.0f);
    // A non-partial blend marks what it replaces for deletion; the mark is taken off so that the
    // walk stays as a steady half of the mix.
    walk->flags &= ~ASSOC_DELETEFADEDOUT;
    // 0.3 / 1.5 is 0.2 of a cycle for both: the walk goes from 0.5 to 0.7 s and the run from 1.0
    // to 1.4 s, each now at 0.7 of its own cycle.
    RpAnimBlendClumpUpdateAnimations(clump, true, 0.3f);
    EXPECT_NEAR(walk->currentTime, 0.5f + 0.3f / 1.5f, 1e-5f);
    EXPECT_NEAR(run->currentTime, 1.0f + 2.0f * 0.3f / 1.5f, 1e-5f);
}

TEST_F(AnimBlending, GroupsAnswerByIdAndNameAndEmptyAfterTheirPackageGoes)
{
    CAnimBlendAssociation* idle = CAnimManager::GetAnimAssociationById(kMan, kIdle);
    ASSERT_NE(idle, nullptr);
    EXPECT_STREQ(idle->hierarchy->m_name, "idle_stance");
    // Another group may play the same hierarchy, yet it has an association of its own that carries
    // its own group id.
    CAnimBlendAssociation* oldmanIdle = CAnimManager::GetAnimAssociationById(46, kIdle);
    ASSERT_NE(oldmanIdle, nullptr);
    EXPECT_EQ(oldmanIdle->hierarchy, idle->hierarchy);
    EXPECT_EQ(oldmanIdle->groupId, 46);
    // The lookup by name ignores case.
    EXPECT_EQ(CAnimManager::GetAnimAssociation(kMan, "IDLE_STANCE"), idle);
    EXPECT_EQ(idle->flags, 0x2);

    CAnimManager::CreateAnimAssocGroups();  // built groups stay as they are
    EXPECT_EQ(CAnimManager::GetAnimAssociationById(kMan, kIdle), idle);

    // Taking the package away empties the groups built from it, so idle and oldmanIdle are not
    // used from here on.
    CAnimManager::RemoveAnimBlock(CAnimManager::GetAnimBlockIndex("ped"));
    Logs().clear();
    EXPECT_EQ(CAnimManager::GetAnimAssocGroup(kMan)->CopyAnimation(kIdle), nullptr);
    EXPECT_EQ(CountLogs("no assoc list for 0 3"), 1);
}

// A looping animation of no length must neither hang nor advance.
TEST_F(AnimBlending, AZeroLengthLoopTerminates)
{
    AnimGenAnimation still = AnimGen_Pose("still", {"Pelvis", "Spine"}, 0.3f, 0.0f);
    still.sequences[0].frameType = 2;
    ASSERT_TRUE(Load(AnimGenPackage{"still", {still}}));
    CAnimBlendHierarchy* hier = CAnimManager::GetAnimation("still", CAnimManager::GetAnimBlock("still"));
    ASSERT_NE(hier, nullptr);
    EXPECT_FLOAT_EQ(hier->m_totalLength, 0.0f);
    RpClump* other = MakeChainClump({"Pelvis", "Spine"});
    CVector rootOut(0.0f, 0.0f, 0.0f);
    // The clump holds a bare pointer to this local, so it may be updated only while rootOut is in
    // scope.
    RpAnimBlendClumpGetData(other)->rootOffsetOut = &rootOut;
    CAnimBlendAssociation* a = CAnimManager::BlendAnimationByHierarchy(other, hier, ASSOC_REPEAT | ASSOC_HAS_TRANSLATION, 1.0f);
    ASSERT_NE(a, nullptr);
    // Wrapping by taking off a length of zero would never bring 5.0 into range; the time must come
    // back as 0.
    a->SetCurrentTime(5.0f);
    EXPECT_FLOAT_EQ(a->currentTime, 0.0f);
    for (int i = 0; i < 5; i++) {
        // Both the on-screen and the off-screen update have to cope with the zero length.
        RpAnimBlendClumpUpdateAnimations(other, true, 0.1f);
        RpAnimBlendClumpUpdateAnimations(other, false, 0.1f);
    }
    EXPECT_FLOAT_EQ(a->currentTime, 0.0f);
    // A division by the zero length would show up here as an infinity or NaN.
    EXPECT_TRUE(std::isfinite(rootOut.y));
}

}  // namespace
