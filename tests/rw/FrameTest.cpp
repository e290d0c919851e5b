/*
 * Checks how frames form trees, how local matrices combine into world matrices (LTMs), and how a
 * change reaches cached results further down. The first tests build small trees by hand and
 * compare positions or links. The last one runs random operations on real frames and on
 * PlainForest, a slow model that follows the rules literally, and compares the two after each
 * step. Both sides must receive the same operations in the same order, reads included, because a
 * read also clears dirty marks.
 */
#include "RwFixture.h"

#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"

#include <cstring>
#include <random>
#include <vector>

using namespace rw;
using rwtest::EngineTest;

namespace {

void expectNear(V3d a, V3d b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class FrameTest : public EngineTest {};

// The frames' rules written plainly: a change marks the whole subtree and tells every
// object on it, a read brings the ancestors up to date, a world matrix given takes the
// frame alone as up to date.
struct PlainFrame {
    // An index into PlainForest::frames; -1 makes the frame a root.
    int parent = -1;
    Matrix matrix = Matrix::identity();
    // Meaningful only while dirty is false; read() recomputes it otherwise.
    Matrix ltm = Matrix::identity();
    bool dirty = true;
};

struct PlainForest {
    std::vector<PlainFrame> frames;
    std::vector<int> objectFrame;  // each object's frame
    std::vector<bool> told;        // an object's "frame changed" since it last read

    // Walks the whole subtree without stopping at frames already dirty. A given world matrix can
    // leave a clean frame below a dirty one, and a walk that stopped early would miss it and its
    // objects. The recursion ends only because the parent links form no cycle, which the test
    // ensures through under().
    void mark(int f)
    {
        frames[f].dirty = true;
        for (size_t o = 0; o < objectFrame.size(); ++o)
            if (objectFrame[o] == f)
                told[o] = true;
        for (int c = 0; c < int(frames.size()); ++c)
            if (frames[c].parent == f)
                mark(c);
    }
    // Climbs only while frames are dirty: a clean frame returns its stored matrix at once, even
    // below a dirty ancestor. Otherwise the parent is brought up to date first, then the frame's
    // own matrix is combined with it, own matrix on the left.
    const Matrix& read(int f)
    {
        PlainFrame& frame = frames[f];
        if (frame.dirty) {
            if (frame.parent >= 0)
                mult(&frame.ltm, frame.matrix, read(frame.parent));
            else
                frame.ltm = frame.matrix;
            frame.dirty = false;
        }
        return frame.ltm;
    }
    // A frame counts as being under itself, so one call rules out both kinds of cycle: a frame as
    // its own parent and a frame below its own descendant.
    bool under(int f, int ancestor) const
    {
        for (; f >= 0; f = frames[f].parent)
            if (f == ancestor)
                return true;
        return false;
    }
};

// Compares the bits of the four vectors and leaves the flags out. With no tolerance, the model has
// to do the same float operations in the same order as the frames.
bool SameMatrix(const Matrix& a, const Matrix& b)
{
    return std::memcmp(&a.right, &b.right, sizeof(V3d)) == 0 && std::memcmp(&a.up, &b.up, sizeof(V3d)) == 0 &&
           std::memcmp(&a.at, &b.at, sizeof(V3d)) == 0 && std::memcmp(&a.pos, &b.pos, sizeof(V3d)) == 0;
}

}  // namespace

TEST_F(FrameTest, LtmComposesEveryAncestorMatrix)
{
    struct Case {
        const char* what;
        V3d rootMove, childMove, grandMove;
        float rootTurnZ;
        V3d expectedGrandPos;
    };
    // Third case traced: the child and grandchild moves add up to (1, 1, 0) in the root's space,
    // the quarter turn makes that (-1, 1, 0), and the root's move of 5 along x gives (4, 1, 0).
    const Case cases[] = {
        {"translations add up", {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, 0, {1, 2, 3}},
        {"a root turn carries the children", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 90, {0, 2, 0}},
        {"root moved after turning", {5, 0, 0}, {1, 0, 0}, {0, 1, 0}, 90, {4, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame* root = Frame::create();
        Frame* child = Frame::create();
        Frame* grand = Frame::create();
        root->addChild(child);
        child->addChild(grand);
        root->rotate({0, 0, 1}, c.rootTurnZ, COMBINEREPLACE);
        // Post-concatenated so that the root's move is not turned by its own rotation;
        // pre-concatenated, (5, 0, 0) would end up as (0, 5, 0).
        root->translate(c.rootMove, COMBINEPOSTCONCAT);
        child->translate(c.childMove, COMBINEREPLACE);
        grand->translate(c.grandMove, COMBINEREPLACE);
        expectNear(grand->getLTM()->pos, c.expectedGrandPos);
        root->destroyHierarchy();
    }
}

TEST_F(FrameTest, ChangingAnAncestorReachesCachedDescendantLtms)
{
    Frame* root = Frame::create();
    Frame* child = Frame::create();
    root->addChild(child);
    child->translate({0, 1, 0}, COMBINEREPLACE);
    // Without this read the child's LTM would be computed for the first time after the root moved,
    // and nothing would show that a cached one is discarded.
    expectNear(child->getLTM()->pos, {0, 1, 0});  // now cached
    root->translate({10, 0, 0}, COMBINEREPLACE);
    expectNear(child->getLTM()->pos, {10, 1, 0});
    // A direct write to the matrix needs the frame marked changed.
    root->getMatrix()->pos = {20, 0, 0};
    expectNear(child->getLTM()->pos, {10, 1, 0});
    root->updateObjects();
    expectNear(child->getLTM()->pos, {20, 1, 0});
    root->destroyHierarchy();
}

TEST_F(FrameTest, ReparentingMovesTheWholeSubtree)
{
    Frame* a = Frame::create();
    Frame* b = Frame::create();
    Frame* c = Frame::create();
    Frame* d = Frame::create();
    a->translate({1, 0, 0}, COMBINEREPLACE);
    b->translate({0, 0, 5}, COMBINEREPLACE);
    a->addChild(c);
    c->addChild(d);
    expectNear(d->getLTM()->pos, {1, 0, 0});
    // The frame still has a parent here: addChild unlinks it from the old one itself and passes
    // the new root down to the grandchild as well.
    b->addChild(c);
    EXPECT_EQ(a->child, nullptr);
    EXPECT_EQ(d->root, b);
    expectNear(d->getLTM()->pos, {0, 0, 5});
    c->removeChild();
    EXPECT_EQ(d->root, c);
    expectNear(d->getLTM()->pos, {0, 0, 0});
    a->destroy();
    b->destroy();
    c->destroyHierarchy();
}

TEST_F(FrameTest, ChildrenAreLinkedAtTheHeadAndCycleIsRefused)
{
    Frame* root = Frame::create();
    Frame* first = Frame::create();
    Frame* second = Frame::create();
    root->addChild(first);
    root->addChild(second);
    EXPECT_EQ(root->child, second);
    EXPECT_EQ(second->next, first);
    // Would close a loop, since root is already the parent of first. The call logs the refusal and
    // leaves the tree as it was, still three frames counting the root.
    first->addChild(root);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_TRUE(rwtest::logContains("cannot become a child"));
    EXPECT_EQ(root->countHierarchy(), 3);
    root->destroyHierarchy();
}

TEST_F(FrameTest, ForAllChildrenMayUnlinkTheCurrentChildAndStopsOnNull)
{
    Frame* root = Frame::create();
    Frame* kids[3];
    for (auto& k : kids) {
        k = Frame::create();
        root->addChild(k);
    }
    int visited = 0;
    root->forAllChildren(
        [](Frame* f, void* data) -> Frame* {
            ++*static_cast<int*>(data);
            // Unlinking clears the way to the next sibling, so the walk reaches all three children
            // only if it does not depend on this child's link after the callback.
            f->removeChild();
            return f;
        },
        &visited);
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(root->child, nullptr);
    for (auto& k : kids) {
        root->addChild(k);
    }
    visited = 0;
    root->forAllChildren(
        [](Frame*, void* data) -> Frame* {
            ++*static_cast<int*>(data);
            return nullptr;
        },
        &visited);
    EXPECT_EQ(visited, 1);
    root->destroyHierarchy();
}

TEST_F(FrameTest, CloneKeepsShapeMatricesAndChildOrder)
{
    Frame* root = Frame::create();
    Frame* a = Frame::create();
    Frame* b = Frame::create();
    Frame* c = Frame::create();
    root->addChild(a);
    root->addChild(b);
    b->addChild(c);
    a->translate({1, 0, 0}, COMBINEREPLACE);
    c->translate({0, 0, 2}, COMBINEREPLACE);
    Frame* clone = root->cloneHierarchy();
    Frame* orig[4];
    Frame* copy[4];
    ASSERT_EQ(root->collect(orig, 4), 4);
    ASSERT_EQ(clone->collect(copy, 4), 4);
    // Pairs the frames by their place in the walk. Had the clone swapped the root's two children,
    // a at (1, 0, 0) would be paired with a frame at another position.
    for (int i = 0; i < 4; i++) {
        EXPECT_NE(orig[i], copy[i]);
        expectNear(orig[i]->getLTM()->pos, copy[i]->getLTM()->pos);
        EXPECT_EQ(copy[i]->root, clone);
    }
    root->destroyHierarchy();
    clone->destroyHierarchy();
}

TEST_F(FrameTest, DestroyingAFrameLeavesItsChildrenAsRoots)
{
    Frame* root = Frame::create();
    Frame* mid = Frame::create();
    Frame* leaf = Frame::create();
    root->addChild(mid);
    mid->addChild(leaf);
    mid->translate({3, 0, 0}, COMBINEREPLACE);
    expectNear(leaf->getLTM()->pos, {3, 0, 0});
    mid->destroy();
    EXPECT_EQ(root->child, nullptr);
    EXPECT_EQ(leaf->getParent(), nullptr);
    EXPECT_EQ(leaf->root, leaf);
    // The leaf's own matrix is still the identity, so the 3 units it showed before came from the
    // destroyed parent and must vanish from the cached LTM too.
    expectNear(leaf->getLTM()->pos, {0, 0, 0});
    root->destroy();
    leaf->destroy();
}

// Marks, reads, moves between parents, objects coming and given world matrices in a long
// seeded mix: every frame's dirty mark, every atomic's stale sphere, every camera's stale
// frustum and every world matrix read are those of the plain rules, whatever the earlier
// marks left.
TEST_F(FrameTest, MarksAndReadsAgreeWithThePlainRulesInAnyMix)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Gives 0 to n - 1. The generator's sequence is fixed by the standard, so the seed and
        // step in a failure message are enough to replay it.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        constexpr int kFrames = 12, kAtomics = 6, kCameras = 2, kObjects = kAtomics + kCameras;
        PlainForest plain;
        plain.frames.resize(kFrames);
        std::vector<Frame*> frames;
        for (int f = 0; f < kFrames; ++f)
            frames.push_back(Frame::create());
        // A car's shape to start from: a root with parts, some with parts of their own.
        for (int f = 1; f < kFrames; ++f) {
            // Frames 1 to 4 hang directly from the root; later ones take any lower-numbered frame
            // as parent, so no cycle can arise.
            const int parent = f < 5 ? 0 : pick(f);
            frames[parent]->addChild(frames[f]);
            plain.frames[f].parent = parent;
            plain.mark(f);
        }
        std::vector<Atomic*> atomics;
        std::vector<Camera*> cameras;
        for (int a = 0; a < kAtomics; ++a)
            atomics.push_back(Atomic::create());
        for (int c = 0; c < kCameras; ++c)
            cameras.push_back(Camera::create());
        auto attach = [&](int o, int f) {
            if (o < kAtomics)
                atomics[o]->setFrame(frames[f]);
            else
                cameras[o - kAtomics]->setFrame(frames[f]);
        };
        auto stale = [&](int o) {
            return o < kAtomics ? atomics[o]->worldSphereStale : cameras[o - kAtomics]->frustumStale;
        };
        for (int o = 0; o < kObjects; ++o) {
            const int f = pick(kFrames);
            attach(o, f);
            // Both vectors grow before mark() runs, because it loops over objectFrame and writes
            // told at the same index. Attaching counts as a change of the frame, so objects
            // already on its subtree are told as well.
            plain.objectFrame.push_back(f);
            plain.told.push_back(true);
            plain.mark(f);
        }
        for (int step = 0; step < 3000; ++step) {
            const int f = pick(kFrames);
            switch (pick(7)) {
            case 0:
            case 1: {
                const V3d move = {float32(pick(9)) - 4, float32(pick(9)) - 4, float32(pick(3))};
                frames[f]->translate(move, COMBINEPOSTCONCAT);
                // The model uses Matrix's own operations, so that its results can match the
                // frame's bit for bit.
                plain.frames[f].matrix.translate(move, COMBINEPOSTCONCAT);
                plain.mark(f);
                break;
            }
            case 2: {
                const float32 angle = float32(pick(360));
                frames[f]->rotate({0, 0, 1}, angle, COMBINEPRECONCAT);
                plain.frames[f].matrix.rotate({0, 0, 1}, angle, COMBINEPRECONCAT);
                plain.mark(f);
                break;
            }
            case 3:
                // Both reads also clear dirty marks, so each side must be read exactly once here.
                EXPECT_TRUE(SameMatrix(*frames[f]->getLTM(), plain.read(f))) << "step " << step;
                break;
            case 4: {
                const int o = pick(kObjects);
                if (o < kAtomics)
                    atomics[o]->getWorldBoundingSphere();
                else
                    cameras[o - kAtomics]->updateFrustum();
                // Asking an object for its sphere or frustum brings its frame up to date, so the
                // model reads that frame too, then clears this object's mark alone; others on the
                // same frame stay stale.
                plain.read(plain.objectFrame[o]);
                plain.told[o] = false;
                break;
            }
            case 5: {
                const int to = pick(kFrames + 1) - 1;  // -1: made a root
                // Nothing happens when a root is to be made a root again or when the new parent
                // lies under the frame. Adding a frame again to its present parent does go through
                // and counts as a change.
                if (to < 0 && plain.frames[f].parent >= 0) {
                    frames[f]->removeChild();
                    plain.frames[f].parent = -1;
                    plain.mark(f);
                } else if (to >= 0 && !plain.under(to, f)) {
                    frames[to]->addChild(frames[f]);
                    plain.frames[f].parent = to;
                    plain.mark(f);
                }
                if (pick(2) == 0) {
                    const int o = pick(kObjects);
                    attach(o, f);
                    plain.objectFrame[o] = f;
                    plain.told[o] = true;
                    plain.mark(f);
                }
                break;
            }
            case 6: {
                Matrix world = Matrix::identity();
                world.translate({float32(pick(5)), 0, float32(step % 7)}, COMBINEREPLACE);
                // Neither descendants nor objects are told, and the local matrix stays as it was,
                // so the next mark and read replace the given world matrix with a computed one.
                frames[f]->setLTM(world);
                plain.frames[f].ltm = world;
                plain.frames[f].dirty = false;
                break;
            }
            }
            // Checking every mark after each step stops the test at the step that caused a
            // difference, not at a later read that happens to show it.
            for (int g = 0; g < kFrames; ++g)
                ASSERT_EQ(frames[g]->dirty, plain.frames[g].dirty) << "frame " << g << ", step " << step;
            for (int o = 0; o < kObjects; ++o)
                ASSERT_EQ(stale(o), plain.told[o]) << "object " << o << ", step " << step;
        }
        for (int f = 0; f < kFrames; ++f)
            EXPECT_TRUE(SameMatrix(*frames[f]->getLTM(), plain.read(f)));
        for (Atomic* a : atomics)
            a->destroy();
        for (Camera* c : cameras)
            c->destroy();
        // By now the frames may form several trees, so each is destroyed singly; children left
        // behind simply become roots until their turn.
        for (Frame* f : frames)
            f->destroy();
    }
}
