#pragma once
// One animation playing on one clump: play time, speed, blend amount and rate, flags,
// an optional callback, and one node per animated frame of the clump that walks the
// keyframes of the sequence bound to that frame. A clump's associations form a
// doubly-linked list headed in its animation data. mainThread only.

#include <cstdint>

#include "src/core/Quaternion.h"
#include "src/core/Vector.h"

class CAnimBlendHierarchy;
class CAnimBlendSequence;
class CAnimBlendAssociation;
namespace rw {
struct Clump;
}

enum {
    ASSOC_RUNNING = 0x1,
    ASSOC_REPEAT = 0x2,
    ASSOC_DELETEFADEDOUT = 0x4,
    ASSOC_FADEOUTWHENDONE = 0x8,
    ASSOC_PARTIAL = 0x10,
    ASSOC_MOVEMENT = 0x20,
    ASSOC_HAS_TRANSLATION = 0x40,  // moves the root
    ASSOC_HAS_X_TRANSLATION = 0x80,
    ASSOC_CALLBACK_IN_DESTRUCTOR = 0x4000,
};

enum { kAssocCallbackNone = 0, kAssocCallbackFinish = 1, kAssocCallbackDelete = 2 };

// The (next, prev) pair every association starts with; the clump data's list head is
// one too.
struct AnimBlendLink {
    AnimBlendLink* next = nullptr;
    AnimBlendLink* prev = nullptr;

    void Prepend(AnimBlendLink* link)  // link becomes the first after this one
    {
        if (next)
            next->prev = link;
        link->next = next;
        link->prev = this;
        next = link;
    }
    void Remove()
    {
        if (prev)
            prev->next = next;
        if (next)
            next->prev = prev;
        next = prev = nullptr;
    }
};

class CAnimBlendNode
{
public:
    float theta;
    float invSin;
    int32_t frameA;
    int32_t frameB;
    float remainingTime;
    CAnimBlendSequence* sequence;
    CAnimBlendAssociation* association;

    void Init();
    bool FindKeyFrame(float t);
    bool NextKeyFrame();
    // Advances by the association's time step and interpolates; true when it wrapped.
    bool Update(CVector& trans, CQuaternion& rot, float weight);
    void GetCurrentTranslation(CVector& trans, float weight);
    void GetEndTranslation(CVector& trans, float weight);

private:
    void CalcDeltas();
    float Blend(float weight) const;
};

using AnimBlendCallback = void (*)(CAnimBlendAssociation* association, void* data);

class CAnimBlendAssociation
{
public:
    AnimBlendLink link;  // first: the list walks links
    int16_t numNodes = 0;
    int16_t groupId = -1;
    CAnimBlendNode* nodes = nullptr;
    CAnimBlendHierarchy* hierarchy = nullptr;
    float blendAmount = 1.0f;
    float blendDelta = 0.0f;
    float currentTime = 0.0f;
    float speed = 1.0f;
    float timeStep = 0.0f;
    int16_t animId = -1;
    uint16_t flags = 0;
    int32_t callbackType = kAssocCallbackNone;
    AnimBlendCallback callback = nullptr;
    void* callbackData = nullptr;

    CAnimBlendAssociation() = default;  // a template, unbound
    CAnimBlendAssociation(rw::Clump* clump, CAnimBlendHierarchy* hier);
    explicit CAnimBlendAssociation(const CAnimBlendAssociation& other);
    CAnimBlendAssociation& operator=(const CAnimBlendAssociation&) = delete;
    ~CAnimBlendAssociation();  // not virtual: the link must open the object

    void Init(rw::Clump* clump, CAnimBlendHierarchy* hier);
    void SetBlend(float amount, float delta)
    {
        blendAmount = amount;
        blendDelta = delta;
    }
    void SetFinishCallback(AnimBlendCallback cb, void* data);
    void SetDeleteCallback(AnimBlendCallback cb, void* data);
    void SetCurrentTime(float t);
    void Start(float t);
    void SyncAnimation(CAnimBlendAssociation* other);
    void UpdateTimeStep(float dt, float syncFactor);
    void UpdateTime();
    // False when the association faded out and deleted itself.
    bool UpdateBlend(float dt);
    CAnimBlendAssociation* GetNext() const { return FromLink(link.next); }

    static CAnimBlendAssociation* FromLink(AnimBlendLink* l) { return reinterpret_cast<CAnimBlendAssociation*>(l); }

private:
    void AllocateNodes(int32_t n);
};
