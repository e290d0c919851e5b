// The per-frame clump update at its widest: 11 associations mixed over a chain of 32
// frames, every frame animated with rotation and translation, on screen and off.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/rw/Engine.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"
#include "src/rw/NodeName.h"
#include "tools/animgen/AnimPackageWriter.h"

namespace {

constexpr int kBones = 32;
constexpr int kAssociations = 11;

// Names both the animation sequences and the clump's frames, so the two sets agree bone by bone.
std::string BoneName(int i) { return "bone" + std::to_string(i); }

// Builds 11 animations of 32 sequences with 31 keys each, since k runs from 0 to 30 inclusive.
AnimGenPackage BenchPackage()
{
    AnimGenPackage package;
    package.name = "bench";
    for (int a = 0; a < kAssociations; a++) {
        AnimGenAnimation anim;
        anim.name = "anim" + std::to_string(a);
        for (int b = 0; b < kBones; b++) {
            AnimGenSequence seq;
            seq.name = BoneName(b);
            seq.frameType = 2;
            for (int k = 0; k <= 30; k++) {
                AnimGenKey key;
                // The angle differs by key, animation and bone, from 0 up to 0.05 * (30 + 10 + 31)
                // = 3.55 radians, so the associations blend differing rotations. Sine and cosine
                // of one angle keep the squares of the two components summing to 1.
                const float angle = 0.05f * float(k + a + b);
                key.rot[2] = std::sin(angle);
                key.rot[3] = std::cos(angle);
                // Animation 0 ends at 1.0 s and animation 10 at 2.0 s, so the looping animations
                // drift apart and do not cross their keys together.
                key.time = float(k) / 30.0f * (1.0f + 0.1f * float(a));
                key.trans[1] = 0.01f * float(k);
                seq.keys.push_back(key);
            }
            anim.sequences.push_back(seq);
        }
        package.animations.push_back(anim);
    }
    return package;
}

struct BenchClump {
    RpClump* clump;
    CVector rootOut;

    BenchClump()
    {
        DebugLog_SetSink([](const char*) {});
        rw::Engine::init(nullptr, 0);
        // Plugins are attached between the engine's init and open, because they extend the
        // engine's objects and the sizes must be settled before any object is made.
        NodeName_PluginAttach();
        RpAnimBlendPluginAttach();
        rw::Engine::open(nullptr);
        rw::Engine::start();
        CAnimManager::Initialise();
        const std::vector<uint8_t> bytes = AnimGen_WritePacked(BenchPackage(), true);
        CAnimManager::LoadAnimFileStream(bytes.data(), bytes.size());
        clump = RpClumpCreate();
        RwFrame* parent = RwFrameCreate();
        RpClumpSetFrame(clump, parent);
        for (int b = 0; b < kBones; b++) {
            RwFrame* frame = RwFrameCreate();
            NodeName_SetName(frame, BoneName(b).c_str());
            RwFrameAddChild(parent, frame);
            // Each frame becomes the parent of the next, giving a single chain 32 deep instead of
            // siblings.
            parent = frame;
        }
        RpAnimBlendClumpInit(clump);
        // The clump data keeps a pointer to this member, so the object must stay in place while
        // the clump is updated; the static in Shared() sees to that.
        RpAnimBlendClumpGetData(clump)->rootOffsetOut = &rootOut;
        const CAnimBlock* block = CAnimManager::GetAnimBlock("bench");
        for (int a = 0; a < kAssociations; a++) {
            CAnimBlendAssociation* assoc =
                new CAnimBlendAssociation(clump, CAnimManager::GetAnimation(block->firstAnimIndex + a));
            // Associations 0 to 2 repeat with movement and translation, 3 to 9 only repeat, and 10
            // repeats as a partial one.
            assoc->flags = uint16_t(ASSOC_REPEAT | (a < 3 ? ASSOC_MOVEMENT | ASSOC_HAS_TRANSLATION : 0) |
                                    (a == 10 ? ASSOC_PARTIAL : 0));
            // Equal shares: eleven weights of 1/11 add up to 1.
            assoc->blendAmount = 1.0f / kAssociations;
            RpAnimBlendClumpGetData(clump)->link.Prepend(&assoc->link);
            assoc->Start(0.0f);
        }
    }
};

// The engine and the clump are set up once, on the first call, and serve both benchmark arguments.
// Animation times therefore carry over from one run to the next.
BenchClump& Shared()
{
    static BenchClump shared;
    return shared;
}

void BM_ClumpUpdate11x32(benchmark::State& state)
{
    BenchClump& b = Shared();
    const bool onScreen = state.range(0) != 0;
    for (auto _ : state) {
        RpAnimBlendClumpUpdateAnimations(b.clump, onScreen, 1.0f / 30.0f);
        benchmark::DoNotOptimize(b.rootOut);
    }
    // One item is one association on one bone: 11 * 32 = 352 for each update.
    state.SetItemsProcessed(state.iterations() * kAssociations * kBones);
}
// Argument 1 measures the update on screen, 0 off screen.
BENCHMARK(BM_ClumpUpdate11x32)->Arg(1)->Arg(0);

}  // namespace
