#include "RwFixture.h"

#include "platform/rw/Frame.h"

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

}  // namespace

TEST_F(FrameTest, LtmComposesEveryAncestorMatrix)
{
    struct Case {
        const char* what;
        V3d rootMove, childMove, grandMove;
        float rootTurnZ;
        V3d expectedGrandPos;
    };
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
    expectNear(leaf->getLTM()->pos, {0, 0, 0});
    root->destroy();
    leaf->destroy();
}
