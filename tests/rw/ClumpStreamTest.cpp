/*
 * Writes sample clumps to bytes, reads them back or clones them, and compares the result with the
 * original piece by piece. The comparison runs from the clump down through frames, hierarchies and
 * atomics to geometry, materials, textures and skin. A copy has frames of its own, so links to
 * frames are compared by the frame's position in the collected tree, not by pointer. Reading also
 * depends on engine state set beforehand: the current texture dictionary and the platform's skin
 * pipeline. The last tests work on a hierarchy's matrices and keyframes directly.
 */
#include "RwFixture.h"
#include "RwSamples.h"

using namespace rw;
using namespace rwtest;

namespace {

class ClumpStreamTest : public EngineTest {
protected:
    void attachPlugins() override { attachAllPlugins(); }
};

// Reads the matrix as sixteen words in rows of four and leaves out 3, 7, 11 and 15, the word after
// each row's three floats, which is not part of the transform.
void expectSameMatrix(const Matrix& a, const Matrix& b)
{
    const float* x = &a.right.x;
    const float* y = &b.right.x;
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14})
        EXPECT_FLOAT_EQ(x[i], y[i]) << "element " << i;
}

// An ASSERT in these helpers leaves just the helper it stands in; the caller carries on. Here it
// guards the reads below against one texture being null and the other not. Rasters are not
// compared.
void expectSameTexture(const Texture* a, const Texture* b)
{
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a)
        return;
    EXPECT_STREQ(a->name, b->name);
    EXPECT_STREQ(a->mask, b->mask);
    EXPECT_EQ(a->filterAddressing, b->filterAddressing);
}

void expectSameMaterial(const Material* a, const Material* b)
{
    EXPECT_EQ(std::memcmp(&a->color, &b->color, 4), 0);
    EXPECT_FLOAT_EQ(a->surfaceProps.ambient, b->surfaceProps.ambient);
    EXPECT_FLOAT_EQ(a->surfaceProps.specular, b->surfaceProps.specular);
    EXPECT_FLOAT_EQ(a->surfaceProps.diffuse, b->surfaceProps.diffuse);
    expectSameTexture(a->texture, b->texture);
    ASSERT_EQ(MatFX::getEffects(a), MatFX::getEffects(b));
    if (MatFX* fa = MatFX::get(a)) {
        MatFX* fb = MatFX::get(b);
        EXPECT_FLOAT_EQ(fa->envCoefficient, fb->envCoefficient);
        expectSameTexture(fa->envTexture, fb->envTexture);
    }
}

// The counts are asserted first because they size the memory comparisons below; with unequal
// counts those would run past the shorter array. The geometry must have colours and normals, since
// both arrays are read without a check.
void expectSameGeometry(const Geometry* a, const Geometry* b)
{
    ASSERT_EQ(a->numVertices, b->numVertices);
    ASSERT_EQ(a->numTriangles, b->numTriangles);
    ASSERT_EQ(a->numTexCoordSets, b->numTexCoordSets);
    ASSERT_EQ(a->numMorphTargets, b->numMorphTargets);
    EXPECT_EQ(a->flags, b->flags);
    // The byte sizes below are per vertex: 4 for a colour, 8 for a pair of texture coordinates, 12
    // for a position or normal. The comparison is bit for bit, with no rounding allowed.
    size_t nv = size_t(a->numVertices);
    EXPECT_EQ(std::memcmp(a->triangles, b->triangles, sizeof(Triangle) * size_t(a->numTriangles)), 0);
    EXPECT_EQ(std::memcmp(a->colors, b->colors, 4 * nv), 0);
    for (int s = 0; s < a->numTexCoordSets; s++)
        EXPECT_EQ(std::memcmp(a->texCoords[s], b->texCoords[s], 8 * nv), 0);
    const MorphTarget& ma = a->morphTargets[0];
    const MorphTarget& mb = b->morphTargets[0];
    EXPECT_EQ(std::memcmp(ma.vertices, mb.vertices, 12 * nv), 0);
    EXPECT_EQ(std::memcmp(ma.normals, mb.normals, 12 * nv), 0);
    EXPECT_EQ(std::memcmp(&ma.boundingSphere, &mb.boundingSphere, 16), 0);
    ASSERT_EQ(a->numMaterials, b->numMaterials);
    for (int m = 0; m < a->numMaterials; m++)
        expectSameMaterial(a->materials[m], b->materials[m]);
    ASSERT_NE(b->meshHeader, nullptr);
    // Meshes are compared by their number and total index count, not index by index.
    EXPECT_EQ(a->meshHeader->numMeshes, b->meshHeader->numMeshes);
    EXPECT_EQ(a->meshHeader->totalIndices, b->meshHeader->totalIndices);
    Skin* sa = Skin::get(a);
    Skin* sb = Skin::get(b);
    ASSERT_EQ(sa == nullptr, sb == nullptr);
    if (sa) {
        ASSERT_EQ(sa->numBones, sb->numBones);
        ASSERT_EQ(sa->numUsedBones, sb->numUsedBones);
        EXPECT_EQ(sa->numWeights, sb->numWeights);
        // A vertex has four bone indices of one byte and four float weights, hence 4 and 16 bytes.
        EXPECT_EQ(std::memcmp(sa->indices, sb->indices, 4 * nv), 0);
        EXPECT_EQ(std::memcmp(sa->weights, sb->weights, 16 * nv), 0);
        EXPECT_EQ(std::memcmp(sa->usedBones, sb->usedBones, size_t(sa->numUsedBones)), 0);
        for (int i = 0; i < sa->numBones; i++)
            expectSameMatrix(sa->inverseMatrices[i], sb->inverseMatrices[i]);
    }
}

// Works for a clump read from a stream and for a clone. The arrays hold 16 frames, so a sample
// clump must not grow beyond that without enlarging them.
void expectSameClump(Clump* a, Clump* b)
{
    Frame* fa[16];
    Frame* fb[16];
    int na = a->getFrame()->collect(fa, 16);
    ASSERT_EQ(na, b->getFrame()->collect(fb, 16));
    for (int i = 0; i < na; i++) {
        SCOPED_TRACE(i);
        expectSameMatrix(fa[i]->matrix, fb[i]->matrix);
        expectSameMatrix(*fa[i]->getLTM(), *fb[i]->getLTM());
        EXPECT_EQ(HAnimHierarchy::getId(fa[i]), HAnimHierarchy::getId(fb[i]));
        // Same shape: the parent sits at the same index.
        int pa = -1, pb = -1;
        // Finds the parent's index on each side. A root has no parent in the array, so both sides
        // stay at -1 and agree.
        for (int k = 0; k < na; k++) {
            if (fa[k] == fa[i]->getParent())
                pa = k;
            if (fb[k] == fb[i]->getParent())
                pb = k;
        }
        EXPECT_EQ(pa, pb);
        HAnimHierarchy* ha = HAnimHierarchy::get(fa[i]);
        HAnimHierarchy* hb = HAnimHierarchy::get(fb[i]);
        ASSERT_EQ(ha == nullptr, hb == nullptr);
        if (ha) {
            ASSERT_EQ(ha->numNodes, hb->numNodes);
            EXPECT_EQ(ha->flags, hb->flags);
            for (int n = 0; n < ha->numNodes; n++) {
                EXPECT_EQ(ha->nodeInfo[n].id, hb->nodeInfo[n].id);
                EXPECT_EQ(ha->nodeInfo[n].flags, hb->nodeInfo[n].flags);
                // Nodes are bound to the frames of the same position in the tree.
                int ia = -1, ib = -1;
                for (int k = 0; k < na; k++) {
                    if (fa[k] == ha->nodeInfo[n].frame)
                        ia = k;
                    if (fb[k] == hb->nodeInfo[n].frame)
                        ib = k;
                }
                // Equality alone would accept -1 on both sides, that is, nodes bound to no
                // collected frame. This also catches a clone whose node still points at a frame of
                // the original, because that frame is not in the copy's array.
                EXPECT_GE(ib, 0);
                EXPECT_EQ(ia, ib);
            }
        }
    }
    ASSERT_EQ(a->countAtomics(), b->countAtomics());
    // The loop watches x alone; the equal atomic counts asserted above keep y from running out
    // first.
    for (Atomic *x = a->atomicHead, *y = b->atomicHead; x; x = x->inClumpNext, y = y->inClumpNext) {
        EXPECT_EQ(x->getFlags(), y->getFlags());
        EXPECT_EQ(MatFX::getEffectsEnabled(x), MatFX::getEffectsEnabled(y));
        int ix = -1, iy = -1;
        for (int k = 0; k < na; k++) {
            if (fa[k] == x->getFrame())
                ix = k;
            if (fb[k] == y->getFrame())
                iy = k;
        }
        EXPECT_EQ(ix, iy);
        expectSameGeometry(x->geometry, y->geometry);
    }
}

}  // namespace

TEST_F(ClumpStreamTest, ClumpWithFramesAtomicsGeometrySkinAndHierarchyRoundTrips)
{
    Texture* tex = makeTexture("body", Raster::C8888, 4, 4, 1);
    TexDictionary* dict = TexDictionary::create();
    // The dictionary takes the texture over, so the test destroys the dictionary at the end and
    // not the texture.
    dict->add(tex);
    // Must come before the clump is read: the stream names its textures, and the names are looked
    // up in the current dictionary.
    TexDictionary::setCurrent(dict);
    Clump* original = makeClump(tex);
    std::vector<uint8_t> bytes = clumpBytes(original);
    Clump* copy = readClump(bytes);
    ASSERT_NE(copy, nullptr) << lastError()->message;
    expectSameClump(original, copy);
    // The textured material found its texture in the current dictionary.
    EXPECT_EQ(copy->atomicHead->geometry->materials[1]->texture, tex);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(clumpBytes(copy), bytes);
    copy->destroy();
    original->destroy();
    dict->destroy();
    EXPECT_EQ(lastError()->code, ERR_NONE);
}

TEST_F(ClumpStreamTest, MissingTexturesAreKeptByName)
{
    Texture* tex = makeTexture("nowhere", Raster::C8888, 2, 2, 1);
    Clump* original = makeClump(tex);
    // Gives up the test's own reference. The clump's material still holds one, so the name is
    // there to be written, but this test puts the texture in no dictionary for the reader to find.
    tex->destroy();
    Clump* copy = readClump(clumpBytes(original));
    ASSERT_NE(copy, nullptr);
    Texture* placeholder = copy->atomicHead->geometry->materials[1]->texture;
    ASSERT_NE(placeholder, nullptr);
    EXPECT_STREQ(placeholder->name, "nowhere");
    EXPECT_EQ(placeholder->raster, nullptr);
    copy->destroy();
    original->destroy();
}

TEST_F(ClumpStreamTest, CloneCopiesFramesAtomicsAndRebindsTheHierarchy)
{
    Clump* original = makeClump(nullptr);
    Clump* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    expectSameClump(original, copy);
    // The geometry is shared by reference count while the frames are new, so a change to the
    // geometry through one clump shows in the other.
    EXPECT_EQ(copy->atomicHead->geometry, original->atomicHead->geometry);
    EXPECT_NE(copy->getFrame(), original->getFrame());
    original->destroy();
    // The shared geometry survives the original.
    EXPECT_EQ(copy->atomicHead->geometry->refCount, 1);
    copy->destroy();
}

TEST_F(ClumpStreamTest, SkinnedAtomicTakesThePlatformSkinPipelineWhenRead)
{
    // Compared by address and never run, so it needs no callbacks. It has to be registered before
    // the clump is read, because the pipeline is chosen during reading.
    ObjPipeline skinPipe{};
    skinPipe.platform = Engine::platform();
    Skin::setPipeline(Engine::platform(), &skinPipe);
    Clump* original = makeClump(nullptr);
    Clump* copy = readClump(clumpBytes(original));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->atomicHead->pipeline, &skinPipe);
    // The last atomic keeps no pipeline, which shows that the skin pipeline is not handed to the
    // whole clump.
    EXPECT_EQ(copy->atomicTail->pipeline, nullptr);
    copy->destroy();
    original->destroy();
}

TEST_F(ClumpStreamTest, HierarchyMatricesFollowTheNodeTree)
{
    Clump* c = makeClump(nullptr);
    HAnimHierarchy* h = HAnimHierarchy::find(c->getFrame());
    ASSERT_NE(h, nullptr);
    // Keeps the matrices relative to the hierarchy, so where the clump's frame stands does not
    // enter the sums below. The assignment replaces any flags set before.
    h->flags = HAnimHierarchy::LOCALSPACEMATRICES;
    // Node 0 pushes, node 1 is its child, node 2 pops back: node 2 is node 1's child.
    h->interpolated[0].t = {1, 0, 0};
    h->interpolated[1].t = {0, 2, 0};
    h->interpolated[2].t = {0, 0, 3};
    h->updateMatrices();
    // Translations add up along the chain: (1, 0, 0) + (0, 2, 0) + (0, 0, 3) = (1, 2, 3). Were
    // node 2 a sibling of node 1, y would be 0.
    EXPECT_FLOAT_EQ(h->matrices[2].pos.x, 1);
    EXPECT_FLOAT_EQ(h->matrices[2].pos.y, 2);
    EXPECT_FLOAT_EQ(h->matrices[2].pos.z, 3);
    // Looks up by node id, not position; an id that no node has gives -1.
    EXPECT_EQ(h->getIndex(2), 2);
    EXPECT_EQ(h->getIndex(9), -1);
    c->destroy();
}

TEST_F(ClumpStreamTest, IdentityAnimationSetsIdentityKeyframes)
{
    Clump* c = makeClump(nullptr);
    HAnimHierarchy* h = HAnimHierarchy::find(c->getFrame());
    // Two keyframes for each node, a start and an end to interpolate between.
    HAnimAnimation* anim = HAnimAnimation::create(1, 2 * h->numNodes, 0, 0);
    // A value that is not identity, so the zero expected below can only come from setting the
    // animation.
    h->interpolated[1].t = {5, 5, 5};
    ASSERT_TRUE(h->setCurrentAnim(anim));
    EXPECT_FLOAT_EQ(h->interpolated[1].t.x, 0);
    EXPECT_FLOAT_EQ(h->interpolated[1].q.w, 1);
    // One keyframe in all cannot give each node its pair, so the hierarchy has to refuse the
    // animation and return false.
    HAnimAnimation* tooShort = HAnimAnimation::create(1, 1, 0, 0);
    EXPECT_FALSE(h->setCurrentAnim(tooShort));
    tooShort->destroy();
    anim->destroy();
    c->destroy();
}
