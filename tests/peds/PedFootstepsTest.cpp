// The feet of a walking ped: one left and one right step sound per walk cycle at any
// frame rate, none off the ground, bloody feet that dry after a few prints, and the
// skating ped that slows and slips on its ground kinds.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/core/Random.h"
#include "src/peds/PedFootsteps.h"
#include "streaming/SurfaceTable.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// Recorded at namespace scope because the sink lambda captures nothing and so cannot reach a
// fixture member. Each entry is a sound id with its parameter, in the order heard.
std::vector<std::pair<int32_t, float>> gSteps;

class PedFootsteps : public PedWorld
{
protected:
    static constexpr uint32_t kAnimWalk = 0;
    static constexpr uint32_t kAnimIdle = 3;

    PedFootsteps()
    {
        // The random state is global and the skater test overwrites it on each frame, so it is
        // saved here and put back by the destructor.
        savedRandom = GetRandomNumberState();
        gSteps.clear();
        gPedFootstepSink = [](CPed*, int32_t sound, float parameter) { gSteps.push_back({sound, parameter}); };
        ped = NewPed();
        ped->m_pedFlags.standing = 1;
        // Walking at full blend, the idle gone.
        rw::Clump* clump = ClumpOf(ped);
        if (CAnimBlendAssociation* idle = RpAnimBlendClumpGetAssociation(clump, kAnimIdle))
            idle->blendAmount = 0.0f;
        walk = CAnimManager::AddAnimation(clump, 0, kAnimWalk);
    }
    ~PedFootsteps() override
    {
        delete ped;
        // The sink outlives the fixture; left as it was, later tests would go on recording into
        // gSteps.
        gPedFootstepSink = PedFootsteps_QueueOnAudioEntity;
        SetRandomNumberState(savedRandom);
    }

    // The animations advance by dt and the feet are looked at, frame after frame.
    void Walk(float seconds, float dt)
    {
        // The small margin absorbs rounding in the summed t: 1.5 s at 0.02 s should be 75 frames,
        // and a sum landing just under 1.5 would otherwise add one more.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            RpAnimBlendClumpUpdateAnimations(ClumpOf(ped), true, dt);
            ped->UpdateFootsteps();
        }
    }

    std::vector<int32_t> Sounds() const
    {
        std::vector<int32_t> sounds;
        for (const auto& [sound, parameter] : gSteps)
            sounds.push_back(sound);
        return sounds;
    }

    // The lowest surface id of the group, or -1 when no surface belongs to it.
    static int32_t SurfaceOfGroup(int32_t group)
    {
        for (int32_t surface = 0; surface < 179; ++surface)
            if (CSurfaceTable::GetSurfaceGroup(surface) == group)
                return surface;
        return -1;
    }

    static uint64_t StateDrawingNoFall()
    {
        // Steps a copy, so the state returned is the one before the draw. A draw that is no
        // multiple of 64 is no multiple of 128 either, so one test covers both odds. Only the
        // first draw after setting the state is vouched for.
        for (uint64_t state = 1;; ++state) {
            uint64_t probe = state;
            if ((RandomNumber_Step(probe) & 63) != 0)
                return state;
        }
    }

    CCivilianPed* ped = nullptr;
    CAnimBlendAssociation* walk = nullptr;
    uint64_t savedRandom = 0;
};

TEST_F(PedFootsteps, EachWalkCycleStepsLeftThenRightOnceWhateverTheFrameRate)
{
    ASSERT_NE(walk, nullptr);
    ASSERT_GT(walk->hierarchy->m_totalLength, 0.5f);
    const float cycle = walk->hierarchy->m_totalLength;
    for (float dt : {0.02f, 0.035f, 0.05f}) {
        SCOPED_TRACE(dt);
        gSteps.clear();
        // Back to the start of the cycle, so that each frame rate begins before the left step.
        walk->SetCurrentTime(0.0f);
        Walk(2.0f * cycle, dt);
        EXPECT_EQ(Sounds(), (std::vector<int32_t>{35, 36, 35, 36}));
    }
}

TEST_F(PedFootsteps, NoStepsOffTheGroundOrWhileAnotherAnimationHoldsTheBody)
{
    ASSERT_NE(walk, nullptr);
    ped->m_pedFlags.standing = 0;
    Walk(1.5f, 0.02f);
    EXPECT_TRUE(gSteps.empty()) << "in the air";
    // On the ground again, so that only the blend can silence the second walk.
    ped->m_pedFlags.standing = 1;
    walk->blendAmount = 0.4f;
    Walk(1.5f, 0.02f);
    EXPECT_TRUE(gSteps.empty()) << "walk half blended in";
}

TEST_F(PedFootsteps, BloodyFeetLeaveAtMostTenPrintsAndDry)
{
    ASSERT_NE(walk, nullptr);
    // While the feet are bloody this field counts the blood left: a frame takes 1 and a print 20
    // more. Nine prints use 9 * 21 = 189 of the 200, and a tenth uses up the rest.
    ped->m_timeOfDeath = 200;
    ped->m_pedFlags.bloodyFeet = 1;
    int32_t prints = 0;
    uint32_t before = ped->m_timeOfDeath;
    for (int32_t frame = 0; frame < 2000 && ped->m_pedFlags.bloodyFeet; ++frame) {
        const size_t steps = gSteps.size();
        RpAnimBlendClumpUpdateAnimations(ClumpOf(ped), true, 0.02f);
        ped->UpdateFootsteps();
        const bool stepped = gSteps.size() > steps;
        prints += stepped;
        // The drying frame is left out, as it may have less to take than its full cost: with 11
        // left, a print's 21 must end at 0, not wrap round.
        if (ped->m_pedFlags.bloodyFeet) {
            EXPECT_EQ(ped->m_timeOfDeath, before - 1 - (stepped ? 20 : 0));
        }
        before = ped->m_timeOfDeath;
    }
    EXPECT_FALSE(ped->m_pedFlags.bloodyFeet);
    EXPECT_EQ(ped->m_timeOfDeath, 0u);
    EXPECT_GE(prints, 1);
    EXPECT_LE(prints, 10);
}

TEST_F(PedFootsteps, TheSkaterSlowsOnStickyGroundAndSlipsOnSlipperyGround)
{
    ASSERT_NE(walk, nullptr);
    CPedStats skater;
    skater.m_id = 28;
    ped->m_pedStats = &skater;
    struct Case {
        int32_t group;
        float factor;
        bool sounds;
        int32_t volume;
    };
    // The factor is what remains of a forward move of 1. Groups 5 and 4 slow the ped silently;
    // group 3 halves the move and sounds at 63, about half of group 1's 127.
    const Case cases[] = {{5, 0.3f, false, 0}, {4, 0.2f, false, 0}, {3, 0.5f, true, 63}, {1, 1.0f, true, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const int32_t surface = SurfaceOfGroup(c.group);
        ASSERT_GE(surface, 0);
        ped->m_surfaceType = static_cast<uint8_t>(surface);
        gSteps.clear();
        walk->SetCurrentTime(0.0f);
        bool slowed = true;
        for (int32_t frame = 0; frame < 60; ++frame) {
            RpAnimBlendClumpUpdateAnimations(ClumpOf(ped), true, 0.02f);
            // A draw that does not trip the skater: the fall is a one in 64 or 128 chance.
            SetRandomNumberState(StateDrawingNoFall());
            // Set afresh each frame because UpdateFootsteps scales it in place; carried over, a
            // factor of 0.3 would give 0.09 on the second frame.
            ped->m_animMoveDelta = CVector(0.0f, 1.0f, 0.0f);
            const int32_t state = ped->m_state;
            ped->UpdateFootsteps();
            if (ped->m_state != state)
                break;  // tripped after all
            slowed = slowed && std::fabs(ped->m_animMoveDelta.y - c.factor) < 1e-5f;
        }
        EXPECT_TRUE(slowed);
        EXPECT_EQ(!gSteps.empty(), c.sounds);
        for (const auto& [sound, parameter] : gSteps) {
            EXPECT_EQ(sound, 189);
            // Only the low byte of the parameter holds the volume, so the higher bits are masked
            // off.
            EXPECT_EQ(static_cast<int32_t>(parameter) & 0xFF, c.volume);
        }
    }
}

}  // namespace
