#pragma once
// Animations as loaded: a hierarchy is a named set of sequences, one per animated bone,
// each a flat array of keyframes. After loading, keyframe times are deltas from the
// previous keyframe (the first keeps its own). The keyframe cache is a most-recently-
// used list of 100 links; a hierarchy that lost its link is re-prepared before use.
// mainThread only.

#include <cstdint>

#include "src/core/Quaternion.h"
#include "src/core/Vector.h"

struct KeyFrame {  // 20 bytes
    CQuaternion rotation;
    float deltaTime;  // seconds; absolute until CalcTotalTime
};

struct KeyFrameTrans {  // 32 bytes
    CQuaternion rotation;
    float deltaTime;
    CVector translation;  // relative to the parent bone
};
static_assert(sizeof(KeyFrame) == 20 && sizeof(KeyFrameTrans) == 32);

enum { kAnimSeqHasRotation = 1, kAnimSeqHasTranslation = 2 };

class CAnimBlendSequence
{
public:
    uint32_t m_flags = 0;
    char m_name[24] = {};
    int32_t m_numFrames = 0;
    int16_t m_boneTag = -1;
    void* m_keyFrames = nullptr;

    CAnimBlendSequence() = default;
    CAnimBlendSequence(const CAnimBlendSequence&) = delete;
    CAnimBlendSequence& operator=(const CAnimBlendSequence&) = delete;
    virtual ~CAnimBlendSequence();

    void SetName(const char* name);
    // Allocates n keyframes of the translation or the rotation-only form; false when
    // the allocation failed (the sequence then keeps no keyframes).
    bool SetNumFrames(int32_t n, bool hasTranslation);
    void RemoveQuaternionFlips();

    bool HasTranslation() const { return (m_flags & kAnimSeqHasTranslation) != 0; }
    KeyFrame* GetKeyFrame(int32_t n) { return static_cast<KeyFrame*>(m_keyFrames) + n; }
    KeyFrameTrans* GetKeyFrameTrans(int32_t n) { return static_cast<KeyFrameTrans*>(m_keyFrames) + n; }
    // Either form: the rotation and time are at the same place.
    KeyFrame* GetAnyKeyFrame(int32_t n)
    {
        return HasTranslation() ? reinterpret_cast<KeyFrame*>(GetKeyFrameTrans(n)) : GetKeyFrame(n);
    }
};

struct AnimCacheLink;

class CAnimBlendHierarchy
{
public:
    char m_name[24];
    CAnimBlendSequence* m_sequences = nullptr;
    int16_t m_numSequences = 0;
    uint8_t m_compressed = 0;
    float m_totalLength = 0.0f;
    AnimCacheLink* m_cacheLink = nullptr;

    CAnimBlendHierarchy();

    void SetName(const char* name);
    void CalcTotalTime();
    void RemoveQuaternionFlips();
    void RemoveAnimSequences();
    void EnsureUncompressed();
    void Uncompress();
    void MarkCompressed() { m_compressed = 1; }
    void RemoveFromCache();
};

enum { kNumAnimHierarchies = 1200, kNumAnimCacheLinks = 100 };

// The keyframe cache's links: all on the free list, none in use.
void AnimCache_Initialise();
// Links in use (for tests and statistics).
int32_t AnimCache_GetNumUsed();
