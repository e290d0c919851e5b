/*
 * Checks what a geometry, its materials and a node hierarchy own and derive: meshes built from
 * triangles, instance data, shared textures and node matrices. Most checks follow reference
 * counts, where create gives the caller one reference, a holder adds its own, and destroy gives
 * one up. The fixture attaches all plugins for each test, including those that use neither MatFX
 * nor HAnimHierarchy.
 */
#include "RwFixture.h"
#include "RwSamples.h"

using namespace rw;
using namespace rwtest;

namespace {

class GeometryTest : public EngineTest {
protected:
    void attachPlugins() override { attachAllPlugins(); }
};

}  // namespace

TEST_F(GeometryTest, MeshesGroupTrianglesByMaterialAndSkipUnusedOnes)
{
    Geometry* g = Geometry::create(4, 3, Geometry::POSITIONS);
    Material* m[3];
    for (auto& x : m) {
        x = Material::create();
        g->addMaterial(x);
        x->destroy();
    }
    g->triangles[0] = {{0, 1, 2}, 2};
    g->triangles[1] = {{1, 2, 3}, 0};
    g->triangles[2] = {{0, 2, 3}, 2};
    g->buildMeshes();
    ASSERT_NE(g->meshHeader, nullptr);
    // The triangles use materials 2, 0 and 2, so material 1 gets no mesh. Meshes follow the
    // material order, not the triangle order: 3 indices for material 0, then 6 for material 2.
    ASSERT_EQ(g->meshHeader->numMeshes, 2);
    EXPECT_EQ(g->meshHeader->totalIndices, 9u);
    EXPECT_EQ(g->meshHeader->meshes[0].material, g->materials[0]);
    EXPECT_EQ(g->meshHeader->meshes[0].numIndices, 3u);
    EXPECT_EQ(g->meshHeader->meshes[1].material, g->materials[2]);
    EXPECT_EQ(g->meshHeader->meshes[1].numIndices, 6u);
    // The second triangle of material 2 is {0, 2, 3}, and its first corner lands right after the
    // three indices of {0, 1, 2}.
    EXPECT_EQ(g->meshHeader->meshes[1].indices[3], 0);
    uint16_t serial = g->meshHeader->serialNum;
    g->lock(Geometry::LOCKPOLYGONS);
    g->triangles[1].matId = 1;
    // Unlocking after a polygon lock rebuilds the meshes under a new serial number; the materials
    // in use are now 1 and 2.
    g->unlock();
    EXPECT_NE(g->meshHeader->serialNum, serial);
    EXPECT_EQ(g->meshHeader->numMeshes, 2);
    EXPECT_EQ(g->meshHeader->meshes[0].material, g->materials[1]);
    EXPECT_TRUE(g->lockedSinceInst & Geometry::LOCKPOLYGONS);
    g->destroy();
}

TEST_F(GeometryTest, InstanceDataIsDestroyedWithTheGeometry)
{
    static int destroyed;
    destroyed = 0;
    struct Header : InstanceDataHeader {
        int payload;
    };
    auto* h = new Header;
    h->platform = PLATFORM_GL3;
    h->destroy = [](InstanceDataHeader* self) {
        destroyed++;
        // The cast back to Header makes delete match the type that was created.
        delete static_cast<Header*>(self);
    };
    Geometry* g = Geometry::create(3, 1, Geometry::POSITIONS);
    g->instData = h;
    g->addRef();
    g->destroy();
    EXPECT_EQ(destroyed, 0);
    g->destroy();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(GeometryTest, MaterialCloneSharesTexturesByReference)
{
    Texture* tex = Texture::create(nullptr);
    Material* m = Material::create();
    m->setTexture(tex);
    MatFX::setEffects(m, MatFX::ENVMAP);
    MatFX::setEnvTexture(m, tex);
    // One reference each for the creator, the material and its environment map. The clone adds
    // two, giving 5.
    EXPECT_EQ(tex->refCount, 3);
    Material* c = m->clone();
    EXPECT_EQ(tex->refCount, 5);
    EXPECT_EQ(MatFX::getEffects(c), MatFX::ENVMAP);
    MatFX::setEffects(c, MatFX::NOTHING);  // another kind releases the map's texture
    EXPECT_EQ(tex->refCount, 4);
    c->destroy();
    m->destroy();
    // From 4, the clone gives up its one remaining reference and the original its two, which
    // leaves the creator's.
    EXPECT_EQ(tex->refCount, 1);
    tex->destroy();
}

TEST_F(GeometryTest, WorldSpaceHierarchyMatricesFollowTheParentFrame)
{
    Frame* root = Frame::create();
    root->translate({10, 0, 0}, COMBINEREPLACE);
    int32_t ids[2] = {5, 6};
    int32_t flags[2] = {0, HAnimHierarchy::POP};
    HAnimHierarchy* h = HAnimHierarchy::create(2, flags, ids, 0);
    HAnimHierarchy::set(root, h);
    h->interpolated[0].t = {0, 1, 0};
    h->interpolated[1].q = quatFromAxisAngle({0, 0, 1}, 3.14159265f / 2);
    h->interpolated[1].t = {1, 0, 0};
    h->updateMatrices();
    // Root, node 0 and node 1 add up to (10, 0, 0) + (0, 1, 0) + (1, 0, 0) = (11, 1, 0). Node 1's
    // turn does not act on its own translation.
    EXPECT_NEAR(h->matrices[1].pos.x, 11, 1e-5);
    EXPECT_NEAR(h->matrices[1].pos.y, 1, 1e-5);
    EXPECT_NEAR(h->matrices[1].right.y, 1, 1e-5);  // node 1 turned a quarter about z
    EXPECT_EQ(h->getIndex(6), 1);
    EXPECT_EQ(HAnimHierarchy::get(root), h);
    root->destroy();  // takes the hierarchy with it
}
