// Render helpers off the GL device: lookups in frames and clumps, bone positions through
// the hierarchy's push and pop flags, the identity animation, camera creation and
// resizing, and undoing foreign-platform instancing.

#include "src/rw/RwHelper.h"

#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Skin.h"
#include "tests/rw/RwFixture.h"
#include "tests/rw/RwSamples.h"

namespace {

using namespace rw;

// Runs the render helpers against small scenes built in memory and checks what they return or
// change. The skinned tests call MakeSkinnedClump first, since it fills the fixture's frame,
// atomic and hierarchy pointers, and destroy the clump at the end. The camera test carries one
// camera through a series of resizes, so each step starts from the rasters the previous one left.
// The uninstancing test swaps a recording pipeline into the null platform's driver and reads the
// result back through globals.
class RwHelper : public rwtest::EngineTest {
protected:
    // Plugins have to be registered before any object is created, because skin and hierarchy
    // pointers live in plugin data that is sized at allocation.
    void attachPlugins() override { rwtest::attachAllPlugins(); }

    // root -> (a -> (b carrying a hierarchy)); one atomic on a, skinned with four bones:
    // bone 1 under 0 with a sibling to come (push), bone 2 under 1 ending its branch (pop),
    // bone 3 under 0 again. Bones sit at (0,0,0), (0,1,0), (0,3,0) and (2,0,0).
    Clump* MakeSkinnedClump()
    {
        Clump* clump = Clump::create();
        Frame* root = Frame::create();
        a = Frame::create();
        b = Frame::create();
        root->addChild(a);
        a->addChild(b);
        clump->setFrame(root);
        const int32_t ids[4] = {0, 1, 2, 3};
        const int32_t flags[4] = {0, HAnimHierarchy::PUSH, HAnimHierarchy::POP, 0};
        // PUSH on bone 1 saves its parent, bone 0, for the sibling that follows; POP on bone 2
        // goes back to it, which makes bone 3 a child of bone 0.
        hierarchy = HAnimHierarchy::create(4, flags, ids, 0);
        HAnimHierarchy::set(b, hierarchy);

        atomic = Atomic::create();
        Geometry* g = rwtest::makeGeometry(4, false, nullptr);
        Skin* skin = Skin::create(4, 4, 4);
        const V3d at[4] = {{0, 0, 0}, {0, 1, 0}, {0, 3, 0}, {2, 0, 0}};
        for (int i = 0; i < 4; i++) {
            skin->inverseMatrices[i].setIdentity();
            // An inverse bind matrix moves the bone back to the origin, so it holds the negated
            // absolute position: bone 2 at (0,3,0) gets the translation (0,-3,0).
            skin->inverseMatrices[i].translate({-at[i].x, -at[i].y, -at[i].z}, COMBINEREPLACE);
        }
        Skin::set(g, skin);
        atomic->setGeometry(g, 0);
        // Drops only the creation reference; the atomic holds its own, so the geometry lives on.
        g->destroy();
        atomic->setFrame(a);
        clump->addAtomic(atomic);
        Skin::setHierarchy(atomic, hierarchy);
        return clump;
    }

    // Borrowed pointers into the clump last built, valid only until that clump is destroyed.
    Frame* a = nullptr;
    Frame* b = nullptr;
    Atomic* atomic = nullptr;
    HAnimHierarchy* hierarchy = nullptr;
};

TEST_F(RwHelper, LookupsFindTheFirstChildObjectAtomicAndHierarchy)
{
    Clump* clump = MakeSkinnedClump();
    EXPECT_EQ(RwHelper_GetFirstChild(clump->getFrame()), a);
    EXPECT_EQ(RwHelper_GetFirstChild(b), nullptr);
    EXPECT_EQ(RwHelper_GetFirstObject(a), reinterpret_cast<RwObject*>(atomic));
    // The hierarchy is plugin data on b, not an attached object, so b's object list is empty.
    EXPECT_EQ(RwHelper_GetFirstObject(b), nullptr);
    EXPECT_EQ(FindFirstAtomic(clump), atomic);
    EXPECT_TRUE(RwHelper_IsClumpSkinned(clump));
    EXPECT_EQ(RwHelper_GetAnimHierarchyFromClump(clump), hierarchy);
    EXPECT_EQ(GetClumpAnimHierarchy(clump), hierarchy);  // two levels down

    Clump* empty = Clump::create();
    empty->setFrame(Frame::create());
    EXPECT_EQ(FindFirstAtomic(empty), nullptr);
    EXPECT_FALSE(RwHelper_IsClumpSkinned(empty));
    EXPECT_EQ(GetClumpAnimHierarchy(empty), nullptr);
    empty->destroy();
    clump->destroy();
}

TEST_F(RwHelper, BonePositionsAreRelativeToTheParentTheFlagsGive)
{
    Clump* clump = MakeSkinnedClump();
    // The nines prove that the root's entry is written too, not merely left at zero.
    RwV3d table[4] = {{9, 9, 9}, {}, {}, {}};
    SkinGetBonePositionsToTable(clump, table);
    // Each entry is the bone's position minus its parent's: bone 2 gives (0,3,0) - (0,1,0) =
    // (0,2,0). Bone 3 is measured from bone 0; had the pop been missed and bone 1 used, it would
    // come out as (2,-1,0).
    const RwV3d expected[4] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {2, 0, 0}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(table[i].x, expected[i].x, 1e-5f);
        EXPECT_NEAR(table[i].y, expected[i].y, 1e-5f);
        EXPECT_NEAR(table[i].z, expected[i].z, 1e-5f);
    }
    SkinGetBonePositionsToTable(clump, nullptr);  // nothing to fill
    clump->destroy();
}

TEST_F(RwHelper, IdentityAnimationHasTwoRestKeyFramesPerNode)
{
    Clump* clump = MakeSkinnedClump();
    RpHAnimAnimation* animation = RwHelper_CreateIdentityAnimation(hierarchy);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->interpolatorType, 1);
    EXPECT_EQ(animation->numFrames, 8);
    EXPECT_EQ(animation->flags, 0);
    EXPECT_FLOAT_EQ(animation->duration, 0.0f);
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        const HAnimKeyFrame& k = animation->keyframes[i];
        // Key frames are grouped by time, not by node: entries 0 to 3 are the four nodes at time
        // 0, entries 4 to 7 the same nodes at time 1.
        EXPECT_FLOAT_EQ(k.time, i < 4 ? 0.0f : 1.0f);
        EXPECT_EQ(k.prev, nullptr);
        EXPECT_FLOAT_EQ(k.q.w, 1.0f);
        EXPECT_FLOAT_EQ(k.q.x + k.q.y + k.q.z, 0.0f);
        EXPECT_FLOAT_EQ(k.t.x + k.t.y + k.t.z, 0.0f);
    }
    RpHAnimAnimationDestroy(animation);
    clump->destroy();
}

TEST_F(RwHelper, CameraStartsEmptyAndTakesItsSizeFromCameraSize)
{
    RwCamera* camera = RwHelper_CreateCamera(640, 480, 1, Raster::C8888);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->getFrame(), nullptr);
    ASSERT_NE(camera->frameBuffer, nullptr);
    ASSERT_NE(camera->zBuffer, nullptr);
    EXPECT_EQ(camera->frameBuffer->width, 0);  // the size arguments are not used
    EXPECT_EQ(camera->frameBuffer->type, Raster::CAMERATEXTURE);
    EXPECT_EQ(camera->frameBuffer->format, Raster::C8888);
    EXPECT_EQ(camera->zBuffer->type, Raster::ZBUFFER);

    struct Case {
        int32_t w, h;
        float viewWindow, expectedX, expectedY;
    };
    // The longer side takes the view window as given and the shorter is scaled by the aspect: 0.5
    // * 1080 / 1920 = 0.28125. The second case repeats the first one's size on purpose, to reach
    // the check that the raster is kept.
    const Case cases[] = {{1920, 1080, 0.5f, 0.5f, 0.28125f}, {1920, 1080, 1.0f, 1.0f, 0.5625f},
                          {1080, 1920, 0.5f, 0.28125f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " " << c.viewWindow);
        Raster* before = camera->frameBuffer;
        // Read before the resize, which may replace the raster; afterwards the old pointer is only
        // compared.
        const bool sameSize = before->width == c.w && before->height == c.h;
        const RwRect rect = {0, 0, c.w, c.h};
        CameraSize(camera, &rect, c.viewWindow);
        EXPECT_EQ(camera->frameBuffer->width, c.w);
        EXPECT_EQ(camera->frameBuffer->height, c.h);
        EXPECT_EQ(camera->zBuffer->width, c.w);
        EXPECT_EQ(camera->frameBuffer->format, Raster::C8888);
        if (sameSize) {
            EXPECT_EQ(camera->frameBuffer, before);
        }
        EXPECT_FLOAT_EQ(camera->viewWindow.x, c.expectedX);
        EXPECT_FLOAT_EQ(camera->viewWindow.y, c.expectedY);
    }
    CameraSize(camera, nullptr, 1.0f);  // keeps the rasters' own size
    EXPECT_EQ(camera->frameBuffer->width, 1080);
    // The last case left 1080x1920 rasters, so the width gets 1.0 * 1080 / 1920 = 0.5625.
    EXPECT_FLOAT_EQ(camera->viewWindow.x, 0.5625f);
    EXPECT_FLOAT_EQ(camera->viewWindow.y, 1.0f);

    EXPECT_EQ(DestroyCameraWithBuffers(camera), 1);
    EXPECT_EQ(DestroyCameraWithBuffers(nullptr), 0);
    // A zero third argument asks for no depth buffer, and destroying the camera has to cope
    // without one.
    RwCamera* noDepth = RwHelper_CreateCamera(0, 0, 0, 0);
    ASSERT_NE(noDepth, nullptr);
    EXPECT_EQ(noDepth->zBuffer, nullptr);
    DestroyCameraWithBuffers(noDepth);
}

// A pipeline of the null platform that records its uninstance and, like a real one,
// clears the native mark.
int gUninstanceCalls = 0;
int32_t gUninstancePlatform = -1;
ObjPipeline gNullPlatformPipeline = {
    PLATFORM_NULL, 0, 0, nullptr,
    [](ObjPipeline*, Atomic* atomic) {
        gUninstanceCalls++;
        // Captures the platform in force during the call, which the test can't see once the
        // converter has returned.
        gUninstancePlatform = Engine::platform();
        atomic->geometry->flags &= ~Geometry::NATIVE;
    },
    nullptr};

TEST_F(RwHelper, ForeignInstanceDataIsUninstancedOnItsOwnPlatform)
{
    gUninstanceCalls = 0;
    Driver* foreign = getDriver(PLATFORM_NULL);
    ASSERT_NE(foreign, nullptr);
    ObjPipeline* saved = foreign->defaultPipeline;
    // The driver is shared by the whole process, so the saved pipeline must go back at the end.
    // Use EXPECT rather than ASSERT from here on, as an early return would skip that.
    foreign->defaultPipeline = &gNullPlatformPipeline;

    Atomic* plain = Atomic::create();
    Geometry* g = rwtest::makeGeometry(4, false, nullptr);
    plain->setGeometry(g, 0);
    g->destroy();
    static InstanceDataHeader header;
    // Assigned on every run because the static keeps the platform changed further down. The
    // destroy callback does nothing, as the header isn't on the heap.
    header = {PLATFORM_NULL, [](InstanceDataHeader*) {}};
    g->instData = &header;
    g->flags |= Geometry::NATIVE;
    const int32_t running = Engine::platform();

    EXPECT_EQ(ConvertNativeAtomicCB(plain, nullptr), plain);
    EXPECT_EQ(gUninstanceCalls, 1);
    EXPECT_EQ(gUninstancePlatform, PLATFORM_NULL);
    EXPECT_EQ(Engine::platform(), running);
    // The foreign pipeline is only borrowed for the call and must not stay on the atomic.
    EXPECT_EQ(plain->pipeline, nullptr);
    EXPECT_FALSE(g->flags & Geometry::NATIVE);

    header.platform = running;  // the running platform's own data stays
    // The first conversion cleared the mark; without setting it again the unchanged call count
    // would prove nothing about the platform check.
    g->flags |= Geometry::NATIVE;
    ConvertNativeAtomicCB(plain, nullptr);
    EXPECT_EQ(gUninstanceCalls, 1);

    // Detached first, so that destroying the atomic and its geometry doesn't touch the static
    // header.
    g->instData = nullptr;
    plain->destroy();
    foreign->defaultPipeline = saved;
}

}  // namespace
