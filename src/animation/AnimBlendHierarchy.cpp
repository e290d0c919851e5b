/*
 * Prepares loaded keyframes for playback and tracks which hierarchies hold one of a fixed set of
 * cache links. A hierarchy marked compressed takes a link in EnsureUncompressed, which then runs
 * Uncompress; while the total length is still zero, that aligns the signs of neighbouring
 * rotations and turns absolute times into deltas. Later calls only move the link to the front of
 * the used list. When no link is free, the hierarchy at the back is marked compressed and loses
 * its link, though its keyframes stay allocated. The lists are shared globals, built on first use.
 */
#include "src/animation/AnimBlendHierarchy.h"

#include <cmath>
#include <cstring>

#include "src/fakerw/fake.h"

// 1. Sequences  2. Hierarchies  3. The keyframe cache

struct AnimCacheLink {
    CAnimBlendHierarchy* hierarchy;
    AnimCacheLink* next;
    AnimCacheLink* prev;
};

namespace {

// Two lists with sentinels: used (most recently used first) and free.
AnimCacheLink gAnimCacheLinks[kNumAnimCacheLinks];
AnimCacheLink gAnimCacheUsed;
AnimCacheLink gAnimCacheFree;

// Leaves the link's own pointers stale, so each caller reinserts it straight away.
void AnimCacheUnlink(AnimCacheLink* link)
{
    link->prev->next = link->next;
    link->next->prev = link->prev;
}

void AnimCacheInsertAfter(AnimCacheLink* head, AnimCacheLink* link)
{
    link->next = head->next;
    link->prev = head;
    head->next->prev = link;
    head->next = link;
}

void AnimCacheEnsureInitialised()
{
    // Statics start zeroed, so a null next means the sentinels were never linked.
    if (!gAnimCacheUsed.next)
        AnimCache_Initialise();
}

}  // namespace

// 1. Sequences

CAnimBlendSequence::~CAnimBlendSequence() { RwFree(m_keyFrames); }

// At most 24 characters, not terminated when 24 long.
void CAnimBlendSequence::SetName(const char* name)
{
    memset(m_name, 0, sizeof(m_name));
    memcpy(m_name, name, strnlen(name, sizeof(m_name)));
}

bool CAnimBlendSequence::SetNumFrames(int32_t n, bool hasTranslation)
{
    m_flags |= hasTranslation ? (kAnimSeqHasRotation | kAnimSeqHasTranslation) : kAnimSeqHasRotation;
    // HasTranslation also picks the stride in GetAnyKeyFrame, so the flag and this size must
    // agree.
    const size_t size = hasTranslation ? sizeof(KeyFrameTrans) : sizeof(KeyFrame);
    m_keyFrames = n > 0 ? RwMalloc(size * size_t(n)) : nullptr;
    m_numFrames = m_keyFrames ? n : 0;
    return n <= 0 || m_keyFrames;
}

void CAnimBlendSequence::RemoveQuaternionFlips()
{
    if (m_numFrames < 2)
        return;
    CQuaternion last = GetAnyKeyFrame(0)->rotation;
    for (int32_t i = 1; i < m_numFrames; i++) {
        CQuaternion& q = GetAnyKeyFrame(i)->rotation;
        // q and -q are the same rotation; a negative dot product means interpolation would go the
        // long way round.
        if (last.x * q.x + last.y * q.y + last.z * q.z + last.w * q.w < 0.0f)
            q = CQuaternion(-q.x, -q.y, -q.z, -q.w);
        last = q;
    }
}

// 2. Hierarchies

CAnimBlendHierarchy::CAnimBlendHierarchy() { SetName("undefined"); }

void CAnimBlendHierarchy::SetName(const char* name)
{
    memset(m_name, 0, sizeof(m_name));
    memcpy(m_name, name, strnlen(name, sizeof(m_name)));
}

void CAnimBlendHierarchy::CalcTotalTime()
{
    m_totalLength = 0.0f;
    for (int32_t i = 0; i < m_numSequences; i++) {
        CAnimBlendSequence& seq = m_sequences[i];
        if (seq.m_numFrames < 1)
            continue;
        const float last = seq.GetAnyKeyFrame(seq.m_numFrames - 1)->deltaTime;
        if (last >= m_totalLength)
            m_totalLength = last;
        // Runs backwards so each subtraction still sees an absolute predecessor: times 0, 0.5, 1.2
        // become 0, 0.5, 0.7.
        for (int32_t j = seq.m_numFrames - 1; j >= 1; j--)
            seq.GetAnyKeyFrame(j)->deltaTime -= seq.GetAnyKeyFrame(j - 1)->deltaTime;
    }
}

void CAnimBlendHierarchy::RemoveQuaternionFlips()
{
    for (int32_t i = 0; i < m_numSequences; i++)
        m_sequences[i].RemoveQuaternionFlips();
}

void CAnimBlendHierarchy::RemoveAnimSequences()
{
    // Give the link back first, or the used list would keep pointing at an emptied hierarchy.
    RemoveFromCache();
    delete[] m_sequences;
    m_sequences = nullptr;
    m_numSequences = 0;
    m_totalLength = 0.0f;
    m_compressed = 0;
}

void CAnimBlendHierarchy::Uncompress()
{
    m_compressed = 0;
    // A nonzero length means the times are already deltas; converting them twice would corrupt
    // them.
    if (m_totalLength == 0.0f) {
        RemoveQuaternionFlips();
        CalcTotalTime();
    }
}

// 3. The keyframe cache

void AnimCache_Initialise()
{
    gAnimCacheUsed.next = gAnimCacheUsed.prev = &gAnimCacheUsed;
    gAnimCacheFree.next = gAnimCacheFree.prev = &gAnimCacheFree;
    for (AnimCacheLink& link : gAnimCacheLinks) {
        link.hierarchy = nullptr;
        AnimCacheInsertAfter(&gAnimCacheFree, &link);
    }
}

int32_t AnimCache_GetNumUsed()
{
    AnimCacheEnsureInitialised();
    int32_t n = 0;
    for (AnimCacheLink* l = gAnimCacheUsed.next; l != &gAnimCacheUsed; l = l->next)
        n++;
    return n;
}

void CAnimBlendHierarchy::EnsureUncompressed()
{
    AnimCacheEnsureInitialised();
    if (m_compressed) {
        AnimCacheLink* link = gAnimCacheFree.next;
        if (link == &gAnimCacheFree) {
            // Evict the least recently used hierarchy.
            link = gAnimCacheUsed.prev;
            // Makes the evicted hierarchy's next EnsureUncompressed claim a link again.
            link->hierarchy->MarkCompressed();
            link->hierarchy->m_cacheLink = nullptr;
            AnimCacheUnlink(link);
            // Back on the free list, so the shared path below can unlink it like any other free
            // link.
            AnimCacheInsertAfter(&gAnimCacheFree, link);
        }
        link->hierarchy = this;
        AnimCacheUnlink(link);
        AnimCacheInsertAfter(&gAnimCacheUsed, link);
        m_cacheLink = link;
        Uncompress();
    } else if (m_cacheLink) {
        AnimCacheUnlink(m_cacheLink);
        AnimCacheInsertAfter(&gAnimCacheUsed, m_cacheLink);
    }
}

void CAnimBlendHierarchy::RemoveFromCache()
{
    if (!m_cacheLink)
        return;
    AnimCacheUnlink(m_cacheLink);
    AnimCacheInsertAfter(&gAnimCacheFree, m_cacheLink);
    m_cacheLink->hierarchy = nullptr;
    m_cacheLink = nullptr;
}
