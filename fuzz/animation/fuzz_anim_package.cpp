// Arbitrary bytes as a streamed animation package: read or refused, never a crash, a read
// past the buffer or a hang; whatever loads is then played on a small clump, looping and
// not, on screen and off, so that odd keyframe times reach the playback code.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/rw/Engine.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"
#include "src/rw/NodeName.h"

namespace {

RpClump* FuzzClump()
{
    DebugLog_SetSink([](const char*) {});
    rw::Engine::init(nullptr, 0);
    NodeName_PluginAttach();
    RpAnimBlendPluginAttach();
    rw::Engine::open(nullptr);
    rw::Engine::start();
    RpClump* clump = RpClumpCreate();
    RwFrame* parent = RwFrameCreate();
    RpClumpSetFrame(clump, parent);
    for (const char* name : {"Pelvis", "Spine"}) {
        RwFrame* frame = RwFrameCreate();
        NodeName_SetName(frame, name);
        RwFrameAddChild(parent, frame);
        parent = frame;
    }
    RpAnimBlendClumpInit(clump);
    return clump;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RpClump* clump = FuzzClump();
    static CVector rootOut;
    RpAnimBlendClumpGetData(clump)->rootOffsetOut = &rootOut;
    CAnimManager::Initialise();
    if (CAnimManager::LoadAnimFileStream(data, size)) {
        for (int32_t b = 0; b < CAnimManager::GetNumAnimBlocks(); b++) {
            const CAnimBlock* block = CAnimManager::GetAnimBlock(b);
            for (int32_t i = 0; i < block->numAnims && i < 8; i++) {
                CAnimBlendHierarchy* hier = CAnimManager::GetAnimation(block->firstAnimIndex + i);
                CAnimBlendAssociation* a = CAnimManager::BlendAnimationByHierarchy(
                    clump, hier, (i & 1) ? ASSOC_REPEAT | ASSOC_HAS_TRANSLATION : ASSOC_FADEOUTWHENDONE, 2.0f);
                if (a)
                    a->SetCurrentTime(1.7f);
                for (int step = 0; step < 4; step++)
                    RpAnimBlendClumpUpdateAnimations(clump, step != 2, 0.3f);
                RpAnimBlendClumpRemoveAllAssociations(clump);
            }
        }
    }
    CAnimManager::Shutdown();
    return 0;
}
