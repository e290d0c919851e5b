#pragma once
// Animation data carried by clumps (a clump extension): the clump's association list
// and one record per animated frame, where associations' nodes are bound and where the
// per-frame update writes. Plain clumps animate their frame tree; skinned clumps the
// bones of their skin hierarchy. mainThread only; updates must not nest.

#include <cstdint>

#include "src/animation/AnimBlendAssociation.h"
#include "src/core/Vector.h"

namespace rw {
struct Clump;
struct Frame;
}

enum : uint32_t { kAnimBlendClumpPluginId = 0x253F2FD };

enum {
    kAnimFrameIgnoreRotation = 0x2,
    kAnimFrameIgnoreTranslation = 0x4,
    kAnimFrameRoot = 0x8,
    kAnimFrameRoot3d = 0x10,
    kAnimFrameUpdatedOffscreen = 0x20,
};

struct alignas(64) AnimBlendFrameData {
    uint8_t flags;
    CVector resetPos;
    void* target;  // plain: the rw::Frame; skinned: the bone's interpolated keyframe
    int32_t nodeId;

    rw::Frame* GetFrame() const { return static_cast<rw::Frame*>(target); }
};

class CAnimBlendClumpData
{
public:
    AnimBlendLink link;
    int32_t numFrames = 0;
    CVector* rootOffsetOut = nullptr;  // the root's extracted movement of each update
    AnimBlendFrameData* frames = nullptr;
    bool skinned = false;

    CAnimBlendClumpData() = default;
    CAnimBlendClumpData(const CAnimBlendClumpData&) = delete;
    CAnimBlendClumpData& operator=(const CAnimBlendClumpData&) = delete;
    ~CAnimBlendClumpData();

    void SetNumberOfFrames(int32_t n);
    void ForAllFrames(void (*fn)(AnimBlendFrameData* frame, void* data), void* data);
};

// Registers the clump extension (before the engine opens); false when refused.
bool RpAnimBlendPluginAttach();
// Null until RpAnimBlendClumpInit (and for every clump while the extension is absent).
CAnimBlendClumpData* RpAnimBlendClumpGetData(rw::Clump* clump);
void RpAnimBlendClumpInit(rw::Clump* clump);
void RpAnimBlendClumpInitNotSkinned(rw::Clump* clump);
void RpAnimBlendClumpInitSkinned(rw::Clump* clump);
bool RpAnimBlendClumpIsInitialized(rw::Clump* clump);

AnimBlendFrameData* RpAnimBlendClumpFindFrame(rw::Clump* clump, const char* name);
AnimBlendFrameData* RpAnimBlendClumpFindFrameById(rw::Clump* clump, int32_t id);
void RpAnimBlendClumpFillFrameArray(rw::Clump* clump, AnimBlendFrameData** frames);

CAnimBlendAssociation* RpAnimBlendClumpGetAssociation(rw::Clump* clump, uint32_t animId);
CAnimBlendAssociation* RpAnimBlendClumpGetAssociationByFlag(rw::Clump* clump, uint32_t mask);
CAnimBlendAssociation* RpAnimBlendGetNextAssociationByFlag(CAnimBlendAssociation* association, uint32_t mask);
CAnimBlendAssociation* RpAnimBlendClumpGetFirstAssociation(rw::Clump* clump);
void RpAnimBlendClumpSetBlendDeltas(rw::Clump* clump, uint32_t mask, float delta);
void RpAnimBlendClumpRemoveAssociations(rw::Clump* clump, uint32_t mask);
void RpAnimBlendClumpRemoveAllAssociations(rw::Clump* clump);

// The per-frame update: dt in seconds.
void RpAnimBlendClumpUpdateAnimations(rw::Clump* clump, bool onScreen, float dt);
