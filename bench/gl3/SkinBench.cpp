// Skinning costs on the game thread and the UI thread together: a mesh of 64 bones
// posed anew every frame (64 bone matrices computed, 32 uploaded) and drawn, then
// executed on llvmpipe; and the bone-matrix computation alone.

#include "bench/gl3/Gl3BenchSession.h"
#include "gl3/Skin.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"

#include <benchmark/benchmark.h>

namespace {

using gl3bench::Session;

constexpr int kBones = 64;

void AttachSkin()
{
    rw::Skin::pluginAttach();
    rw::HAnimHierarchy::pluginAttach();
}

// A strip of 64 x 32 vertices in front of the camera, each weighted half and half
// to two neighbouring bones (bones 0 to 31: those reach the shader), with a
// hierarchy of 64 nodes in the skin's own space.
rw::Atomic* MakeSkinnedAtomic()
{
    constexpr int kColumns = 64, kRows = 32;
    constexpr int kTriangles = (kColumns - 1) * (kRows - 1) * 2;
    rw::Geometry* g = rw::Geometry::create(kColumns * kRows, kTriangles,
                                           rw::Geometry::POSITIONS | rw::Geometry::NORMALS | rw::Geometry::LIGHT |
                                               rw::Geometry::TEXTURED);
    rw::Skin* skin = rw::Skin::create(kBones, kBones, kColumns * kRows);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            const int v = y * kColumns + x;
            g->morphTargets[0].vertices[v] = {float(x) * 0.05f - 1.6f, float(y) * 0.05f - 0.8f, 5.0f};
            g->morphTargets[0].normals[v] = {0, 0, -1};
            g->texCoords[0][v] = {float(x) / 63.0f, float(y) / 31.0f};
            skin->indices[v * 4] = uint8_t(x / 2);
            skin->indices[v * 4 + 1] = uint8_t((x / 2 + 1) % 32);
            skin->weights[v * 4] = 0.5f;
            skin->weights[v * 4 + 1] = 0.5f;
        }
    gl3bench::FinishGrid(g, kColumns, kRows);
    rw::Skin::set(g, skin);
    rw::Atomic* atomic = rw::Atomic::create();
    atomic->setFrame(rw::Frame::create());
    atomic->setGeometry(g, 0);
    g->destroy();
    atomic->pipeline = rw::Skin::getPipeline(rw::PLATFORM_GL3);
    rw::Skin::setHierarchy(atomic,
                           rw::HAnimHierarchy::create(kBones, nullptr, nullptr, rw::HAnimHierarchy::LOCALSPACEMATRICES));
    return atomic;
}

void DestroySkinnedAtomic(rw::Atomic* atomic)
{
    rw::Skin::getHierarchy(atomic)->destroy();
    rw::Frame* frame = atomic->getFrame();
    atomic->destroy();
    frame->destroy();
}

// A new pose: every node turned a little more about z, so every bone changes.
void Pose(rw::Atomic* atomic, int frame)
{
    rw::HAnimHierarchy* hier = rw::Skin::getHierarchy(atomic);
    for (int i = 0; i < hier->numNodes; ++i) {
        hier->matrices[i].setIdentity();
        hier->matrices[i].rotate({0, 0, 1}, float((frame + i) % 360) * 0.1f, rw::COMBINEREPLACE);
    }
}

void BM_SkinnedMeshOf64BonesPerFrame(benchmark::State& state)
{
    Session session;
    if (!session.Start(AttachSkin)) {
        state.SkipWithError("no GL context");
        session.Stop();
        return;
    }
    rw::Camera* camera = session.camera();
    rw::Atomic* atomic = MakeSkinnedAtomic();
    // Instanced once before timing, as the game's first draw of a ped does.
    camera->beginUpdate();
    atomic->render();
    camera->endUpdate();
    RenderQueue::WaitForFlush();
    int frame = 0;
    for (auto _ : state) {
        Pose(atomic, frame++);
        camera->beginUpdate();
        atomic->render();
        camera->endUpdate();
        RenderQueue::WaitForFlush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    DestroySkinnedAtomic(atomic);
    session.Stop();
}
BENCHMARK(BM_SkinnedMeshOf64BonesPerFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The matrices alone (game thread): 64 products, 32 conversions, one registry set.
void BM_UploadSkinMatricesOf64Bones(benchmark::State& state)
{
    Session session;
    if (!session.Start(AttachSkin)) {
        state.SkipWithError("no GL context");
        session.Stop();
        return;
    }
    rw::Atomic* atomic = MakeSkinnedAtomic();
    // Two poses taken in turn, so every upload changes the bones.
    rw::HAnimHierarchy* poses[2] = {rw::Skin::getHierarchy(atomic), nullptr};
    Pose(atomic, 0);
    poses[1] = poses[0]->clone();
    rw::Skin::setHierarchy(atomic, poses[1]);
    Pose(atomic, 1);
    int64_t turn = 0;
    for (auto _ : state) {
        rw::Skin::setHierarchy(atomic, poses[turn++ & 1]);
        rw::gl3::uploadSkinMatrices(atomic);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBones);
    rw::Skin::setHierarchy(atomic, poses[0]);
    poses[1]->destroy();
    DestroySkinnedAtomic(atomic);
    RenderQueue::WaitForFlush();
    session.Stop();
}
BENCHMARK(BM_UploadSkinMatricesOf64Bones)->Unit(benchmark::kMicrosecond);

}  // namespace
