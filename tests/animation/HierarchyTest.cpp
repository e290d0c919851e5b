// Hierarchies after loading: total time, keyframe deltas, flip removal and the keyframe
// cache's eviction order.

#include "tests/animation/AnimTestSupport.h"

namespace {

using AnimHierarchies = AnimFixture;

// A hierarchy of rotation sequences with the given absolute keyframe times.
void Fill(CAnimBlendHierarchy& hier, const std::vector<std::vector<float>>& times)
{
    // The caller ends with RemoveAnimSequences to let go of this array.
    hier.m_sequences = new CAnimBlendSequence[times.size()];
    hier.m_numSequences = int16_t(times.size());
    for (size_t s = 0; s < times.size(); s++) {
        // An empty list of times gives a sequence without keys, which one of the cases below
        // relies on.
        hier.m_sequences[s].SetNumFrames(int32_t(times[s].size()), false);
        for (size_t k = 0; k < times[s].size(); k++)
            *hier.m_sequences[s].GetKeyFrame(int32_t(k)) = KeyFrame{CQuaternion(0, 0, 0, 1), times[s][k]};
    }
}

TEST_F(AnimHierarchies, TotalTimeIsTheLatestLastKeyAndTimesBecomeDeltas)
{
    // In the first case the last key, 1.25, is the total, and 1.25 - 0.5 gives the delta 0.75. A
    // lone key at 0.3 keeps 0.3, counted from zero. With several sequences the longest one
    // decides, and one without keys adds nothing. firstDeltas covers sequence 0 only.
    struct Case {
        std::vector<std::vector<float>> times;
        float total;
        std::vector<float> firstDeltas;
    } cases[] = {
        {{{0.0f, 0.5f, 1.25f}}, 1.25f, {0.0f, 0.5f, 0.75f}},
        {{{0.3f}}, 0.3f, {0.3f}},
        {{{0.0f, 1.0f}, {0.0f, 1.5f}}, 1.5f, {0.0f, 1.0f}},
        {{{}, {0.0f, 2.0f}}, 2.0f, {}},
    };
    for (const Case& c : cases) {
        CAnimBlendHierarchy hier;
        Fill(hier, c.times);
        // Rewrites the keys in place: deltaTime holds absolute times before this call and deltas
        // after it.
        hier.CalcTotalTime();
        EXPECT_FLOAT_EQ(hier.m_totalLength, c.total);
        for (size_t k = 0; k < c.firstDeltas.size(); k++)
            EXPECT_FLOAT_EQ(hier.m_sequences[0].GetKeyFrame(int32_t(k))->deltaTime, c.firstDeltas[k]);
        hier.RemoveAnimSequences();
    }
}

TEST_F(AnimHierarchies, FlippedQuaternionsTakeTheSign)
{
    CAnimBlendSequence seq;
    seq.SetNumFrames(3, false);
    const CQuaternion q(0.1f, 0.2f, 0.3f, 0.927f);
    *seq.GetKeyFrame(0) = {q, 0.0f};
    *seq.GetKeyFrame(1) = {CQuaternion(-q.x, -q.y, -q.z, -q.w), 0.5f};
    *seq.GetKeyFrame(2) = {q, 1.0f};
    // q and -q are the same rotation, but interpolating between them takes the long way round. Key
    // 1 is negated to match key 0, and key 2 must then stay as it is.
    seq.RemoveQuaternionFlips();
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(seq.GetKeyFrame(i)->rotation.x, q.x) << i;
        EXPECT_FLOAT_EQ(seq.GetKeyFrame(i)->rotation.w, q.w) << i;
    }
}

TEST_F(AnimHierarchies, TheCacheEvictsTheLeastRecentlyTouched)
{
    // One hierarchy more than the cache has links, so the last one can only get in by pushing
    // another out.
    std::vector<CAnimBlendHierarchy> hiers(kNumAnimCacheLinks + 1);
    for (CAnimBlendHierarchy& h : hiers)
        h.MarkCompressed();
    for (int i = 0; i < kNumAnimCacheLinks; i++)
        hiers[i].EnsureUncompressed();
    EXPECT_EQ(AnimCache_GetNumUsed(), kNumAnimCacheLinks);
    hiers[0].EnsureUncompressed();  // touched again: hierarchy 1 is now the oldest
    // No link is free, so hierarchy 1 loses its own and goes back to compressed, while the freshly
    // touched hierarchy 0 stays.
    hiers[kNumAnimCacheLinks].EnsureUncompressed();
    EXPECT_EQ(hiers[1].m_compressed, 1);
    EXPECT_EQ(hiers[1].m_cacheLink, nullptr);
    EXPECT_EQ(hiers[0].m_compressed, 0);
    EXPECT_NE(hiers[kNumAnimCacheLinks].m_cacheLink, nullptr);

    hiers[0].RemoveAnimSequences();
    EXPECT_EQ(hiers[0].m_cacheLink, nullptr);
    EXPECT_EQ(AnimCache_GetNumUsed(), kNumAnimCacheLinks - 1);
    // The cache outlives this vector, so every link is given back before the hierarchies are
    // destroyed. Hierarchies 0 and 1 hold none by now, and the call must accept that.
    for (CAnimBlendHierarchy& h : hiers)
        h.RemoveFromCache();
    EXPECT_EQ(AnimCache_GetNumUsed(), 0);
}

}  // namespace
