// Skinned geometries drawn through the GL3 skin pipeline: the vertex record, the
// bone matrices and where the bones put the triangles on screen.

#include "gl3/CMTBuffer.h"
#include "gl3/Pipeline.h"
#include "gl3/Shader.h"
#include "gl3/Skin.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <GLES3/gl3.h>

#include <array>
#include <cstring>
#include <utility>

namespace {

using namespace devicetest;
using namespace rw::gl3;
using rw::Geometry;

// Renders skinned geometries through the GL3 skin pipeline and checks the outcome in pixels read
// back, in vertex buffer bytes, in the bone matrix uniform and in the chosen shader's flags. A
// test builds a geometry, gives it a skin, adopts it as an atomic and optionally binds a
// hierarchy, all inside Frame; a render then instances it. Instancing fills the header and frees
// the CPU arrays, so geometry edits belong before the first render and header or buffer checks
// after it. The parameterised suites at the end of each group run one such sequence over a table
// of layouts or mesh arrangements.
constexpr rw::RGBA kSkinRed = {255, 0, 0, 255}, kSkinGreen = {0, 255, 0, 255};

class Gl3Skin : public Gl3AtomicsTest {
protected:
    // librw plugins enlarge the objects they attach to, so both have to be registered before the
    // first geometry or atomic is created; Skin::set and setHierarchy store their pointers in that
    // added space.
    void AttachPlugins() override
    {
        rw::Skin::pluginAttach();
        rw::HAnimHierarchy::pluginAttach();
    }

    // Two triangles around (0, 0, 5), the first red and weighted to bone 0, the
    // second green and weighted to bone 1, in a skin of `bones` bones.
    rw::Atomic* MakeTwoTriangles(int bones = 2, uint32_t extraFlags = 0)
    {
        // Six vertices for two triangles with the same corners: nothing is shared, so each
        // triangle can follow its own bone.
        Geometry* g = Geometry::create(6, 2, Geometry::POSITIONS | Geometry::LIGHT | Geometry::MODULATE | extraFlags, 0);
        const rw::V3d corners[3] = {{-1, -1, 5}, {1, -1, 5}, {0, 1, 5}};
        rw::Skin* skin = rw::Skin::create(bones, 0, 6);
        for (int v = 0; v < 6; ++v) {
            g->morphTargets[0].vertices[v] = corners[v % 3];
            // Each vertex has four index and weight slots and this fills slot 0. Vertices 0 to 2
            // give 0 / 3 to 2 / 3 = bone 0, vertices 3 to 5 give bone 1. A full weight of 1 makes
            // the vertex move exactly as its bone does.
            skin->indices[v * 4] = uint8_t(v / 3);
            skin->weights[v * 4] = 1.0f;
        }
        // The number after the corners is the material index, which has to match the order of the
        // AddMaterial calls below: 0 is red, 1 is green.
        g->triangles[0] = {{0, 1, 2}, 0};
        g->triangles[1] = {{3, 4, 5}, 1};
        for (rw::RGBA colour : {kSkinRed, kSkinGreen})
            AddMaterial(g, colour);
        // The meshes are grouped from the triangles' material indices, so triangles and materials
        // must both be in place by now. The sphere is computed from the positions, which are gone
        // after the first render.
        g->buildMeshes();
        g->calculateBoundingSphere();
        rw::Skin::set(g, skin);
        return Adopt(g);
    }

    // Hides the two-argument Adopt of the base so that each atomic made here is bound to the skin
    // pipeline; with another pipeline the bones would not be applied.
    rw::Atomic* Adopt(Geometry* g) { return Gl3AtomicsTest::Adopt(g, rw::Skin::getPipeline(rw::PLATFORM_GL3)); }

    // A flat hierarchy whose node i is translated by offsets[i] along x.
    rw::HAnimHierarchy* MakeHierarchy(rw::Atomic* atomic, int nodes, int32_t flags, const float* offsets)
    {
        rw::HAnimHierarchy* hier = rw::HAnimHierarchy::create(nodes, nullptr, nullptr, flags);
        // Just the position is written; the comparisons with TranslationX rely on the rest of each
        // matrix being identity. Without offsets node i sits at x = i, so a matrix read back tells
        // which node it came from: x = 31 is node 31.
        for (int i = 0; i < nodes; ++i)
            hier->matrices[i].pos = {offsets ? offsets[i] : float(i), 0, 0};
        rw::Skin::setHierarchy(atomic, hier);
        // Kept so that DestroyOwned can destroy it; the test bodies never do.
        hierarchies.push_back(hier);
        return hier;
    }

    // Null until the geometry has been instanced. The cast holds because the GL3 pipeline is the
    // one that fills instData here.
    static InstanceDataHeader* Header(rw::Atomic* atomic)
    {
        return static_cast<InstanceDataHeader*>(atomic->geometry->instData);
    }

    // The bytes GL holds in the atomic's vertex buffer (UI thread: this one).
    static std::vector<uint8_t> VertexBytes(rw::Atomic* atomic)
    {
        InstanceDataHeader* header = Header(atomic);
        // The attributes are interleaved and share one stride, so the first descriptor's stride is
        // the size of a whole vertex: 3 vertices of 32 bytes make 96. The buffer object must
        // exist, as its name is read without a check.
        const size_t size = size_t(header->totalNumVertex) * header->attribDesc[0].stride;
        std::vector<uint8_t> bytes(size);
        glBindBuffer(GL_ARRAY_BUFFER, header->vbo->name);
        const void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(size), GL_MAP_READ_BIT);
        // The copy has to be made before the unmap, which invalidates the pointer. A failed
        // mapping yields an empty vector, so the callers' size assertions stop the test before it
        // reads any bytes.
        if (mapped)
            std::memcpy(bytes.data(), mapped, size);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return mapped ? bytes : std::vector<uint8_t>{};
    }

    // The uniform's bone i as 16 floats.
    static std::vector<float> Bone(int i)
    {
        // Reads the CPU-side value of the uniform, 16 floats a bone, so bone 2 starts at float 32.
        // Returning a copy lets a test keep it across later uploads that overwrite the entry.
        const float* value = reinterpret_cast<const float*>(getUniformEntry(u_boneMatrices)->value);
        return std::vector<float>(value + i * 16, value + i * 16 + 16);
    }

    // Column-major, as GL takes it: the translation occupies elements 12 to 14, with x at 12.
    // TranslationX(0) is therefore the identity, the value expected of a bone in the bind pose.
    static std::vector<float> TranslationX(float x)
    {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
    }

    void DestroyOwned() override
    {
        for (rw::HAnimHierarchy* hier : hierarchies)
            hier->destroy();
    }

    std::vector<rw::HAnimHierarchy*> hierarchies;
};

// Screen x runs towards world -x: +2 lands left of the centre, -2 right of it.
constexpr int kSkinLeftX = 19, kSkinRightX = 45, kSkinCentreX = 32, kSkinRowY = 34;

// The triangles are one unit wide to either side of x = 0. Moved by +2 the red one covers 1 to 3,
// moved by -2 the green one covers -3 to -1, so the middle column between them has to stay black.
TEST_F(Gl3Skin, TwoBonesTranslateTheirTrianglesApart)
{
    rw::Atomic* atomic = nullptr;
    Frame([&] {
        AddAmbientLight();
        atomic = MakeTwoTriangles();
        const float offsets[2] = {2, -2};
        MakeHierarchy(atomic, 2, rw::HAnimHierarchy::LOCALSPACEMATRICES, offsets);
    });
    DrawFrame({atomic});
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, kSkinLeftX, kSkinRowY), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, kSkinRightX, kSkinRowY), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, kSkinCentreX, kSkinRowY), {0, 0, 0, 255}));
}

// Flags of 0 mean the node matrices are in world space, so the pipeline has to cancel the atomic's
// own frame. If the frame's +10 were applied as well, the triangles would land at x = 12 and x = 8
// and both sampled pixels would miss them.
TEST_F(Gl3Skin, WorldSpaceBoneMatricesPlaceTheTrianglesWhereverTheAtomicsFrameIs)
{
    rw::Atomic* atomic = nullptr;
    Frame([&] {
        AddAmbientLight();
        atomic = MakeTwoTriangles();
        // Off screen on its own; the world-space nodes bring the triangles back.
        atomic->getFrame()->translate({10, 0, 0}, rw::COMBINEREPLACE);
        const float offsets[2] = {2, -2};
        MakeHierarchy(atomic, 2, 0, offsets);
    });
    DrawFrame({atomic});
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, kSkinLeftX, kSkinRowY), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, kSkinRightX, kSkinRowY), {0, 255, 0, 255}));
}

TEST_F(Gl3Skin, WithoutAHierarchyTheBonesAreIdentityAndTheBindPoseIsDrawn)
{
    rw::Atomic* atomic = nullptr;
    Frame([&] {
        AddAmbientLight();
        atomic = MakeTwoTriangles();
    });
    DrawFrame({atomic});
    const std::vector<uint8_t> pixels = Pixels();
    // Both triangles at the centre, the green one drawn last.
    EXPECT_TRUE(Near(PixelAt(pixels, kSkinCentreX, kSkinRowY), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, kSkinLeftX, kSkinRowY), {0, 0, 0, 255}));
    // Goes through all the shader's bone slots, not just the skin's two, so a matrix left in a
    // higher slot by another draw would show up here.
    for (int i = 0; i < kShaderBones; ++i)
        EXPECT_EQ(Bone(i), TranslationX(0)) << i;
}

TEST_F(Gl3Skin, InstancingReleasesTheCpuCopiesOfTheGeometry)
{
    rw::Atomic* atomic = nullptr;
    Frame([&] {
        // Normals are requested so that there is an array to release; without them the null check
        // on normals below would prove nothing.
        atomic = MakeTwoTriangles(2, Geometry::NORMALS);
        atomic->render();
    });
    InstanceDataHeader* header = Header(atomic);
    ASSERT_NE(header, nullptr);
    // Checked first: the null CPU pointers below are the right outcome only if the data has
    // reached a GL buffer.
    ASSERT_NE(header->vbo, nullptr);
    EXPECT_EQ(atomic->geometry->triangles, nullptr);
    EXPECT_EQ(atomic->geometry->morphTargets[0].vertices, nullptr);
    EXPECT_EQ(atomic->geometry->morphTargets[0].normals, nullptr);
    EXPECT_EQ(header->vertexBuffer, nullptr);
    EXPECT_EQ(header->indexBuffer, nullptr);
}

// One geometry format and the vertex layout expected of it. The flags are added to POSITIONS, sets
// counts the texture coordinate sets, and stride and offsets are in bytes.
struct LayoutCase {
    const char* name;
    uint32_t flags;
    int sets;
    uint32_t stride;
    std::vector<std::pair<uint32_t, uint64_t>> attribs;  // index, offset
};

class Gl3SkinLayout : public Gl3Skin, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Gl3SkinLayout, AttributesLieInTableOrderAtRunningOffsets)
{
    const LayoutCase& c = GetParam();
    rw::Atomic* atomic = nullptr;
    Frame([&] {
        Geometry* g = Geometry::create(3, 1, Geometry::POSITIONS | c.flags, c.sets);
        g->triangles[0] = {{0, 1, 2}, 0};
        AddMaterial(g);
        g->buildMeshes();
        // Positions, bone indices and weights are left as created, since the descriptors are all
        // this test looks at.
        rw::Skin::set(g, rw::Skin::create(1, 0, 3));
        atomic = Adopt(g);
        atomic->render();
    });
    InstanceDataHeader* header = Header(atomic);
    ASSERT_NE(header, nullptr);
    // An assertion, not an expectation, because the loop below indexes the header's descriptors by
    // the expected count.
    ASSERT_EQ(size_t(header->numAttribs), c.attribs.size());
    for (size_t i = 0; i < c.attribs.size(); ++i) {
        const AttribDesc& a = header->attribDesc[i];
        EXPECT_EQ(a.index, c.attribs[i].first) << i;
        EXPECT_EQ(a.offset, c.attribs[i].second) << i;
        EXPECT_EQ(a.stride, c.stride) << i;
        // Normalised attributes reach the shader scaled to a unit range, which suits normals and
        // colours. Weights are already fractions, and bone indices must arrive as whole numbers:
        // normalised, bone 7 would become 7 / 255.
        switch (a.index) {
        case 1:
            EXPECT_EQ(a.type, GL_INT_2_10_10_10_REV);
            EXPECT_EQ(a.normalized, 1u);
            break;
        case 2: EXPECT_EQ(a.normalized, 1u); break;
        case 3:
            EXPECT_EQ(a.type, GL_HALF_FLOAT);
            EXPECT_EQ(a.size, 4);
            EXPECT_EQ(a.normalized, 0u);
            break;
        case 4:
            EXPECT_EQ(a.type, GL_UNSIGNED_BYTE);
            EXPECT_EQ(a.normalized, 0u);
            break;
        default: break;
        }
    }
}

// Each stride is the sum of its parts: position 12, normal 4, colour 4, each texture set 8,
// weights 8, bone indices 4. PrelitTwoSets gives 12 + 4 + 8 + 8 + 8 + 4 = 44. Texture sets, at 5
// and 6, precede the weights at 3, so the table order is not the order of the attribute numbers.
// The lambda's names become part of the test names, where gtest does not accept spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Geometries, Gl3SkinLayout,
    ::testing::Values(
        LayoutCase{"PositionsOnly", 0, 0, 24, {{0, 0}, {3, 12}, {4, 20}}},
        LayoutCase{"OneTextureSet", 0, 1, 32, {{0, 0}, {5, 12}, {3, 20}, {4, 28}}},
        LayoutCase{"NormalsPrelitOneSet", Geometry::NORMALS | Geometry::PRELIT, 1, 40,
                   {{0, 0}, {1, 12}, {2, 16}, {5, 20}, {3, 28}, {4, 36}}},
        LayoutCase{"PrelitTwoSets", Geometry::PRELIT, 2, 44, {{0, 0}, {2, 12}, {5, 16}, {6, 24}, {3, 32}, {4, 40}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST_F(Gl3Skin, TheVertexRecordHoldsPackedNormalsHalfWeightsAndByteIndices)
{
    rw::Atomic* atomic = nullptr;
    Frame([&] {
        Geometry* g = Geometry::create(3, 1, Geometry::POSITIONS | Geometry::NORMALS | Geometry::PRELIT, 0);
        // Eight bones, so that index 7 below is within the skin.
        rw::Skin* skin = rw::Skin::create(8, 0, 3);
        for (int v = 0; v < 3; ++v) {
            g->morphTargets[0].vertices[v] = {float(v), 2, 3};
            g->morphTargets[0].normals[v] = {0, 0, -1};
            g->colors[v] = {10, 20, 30, 40};
            const uint8_t bones[4] = {7, 1, 2, 3};
            // Powers of two, which a half float holds exactly, so the bytes can be compared
            // without a tolerance: 0.5 is 0x3800, and each halving lowers the exponent by one,
            // which subtracts 0x400. They sum to 1.
            const float weights[4] = {0.5f, 0.25f, 0.125f, 0.125f};
            std::memcpy(&skin->indices[v * 4], bones, 4);
            std::memcpy(&skin->weights[v * 4], weights, sizeof weights);
        }
        g->triangles[0] = {{0, 1, 2}, 0};
        AddMaterial(g);
        g->buildMeshes();
        rw::Skin::set(g, skin);
        atomic = Adopt(g);
        atomic->render();
    });
    InstanceDataHeader* header = Header(atomic);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->attribDesc[0].stride, 32u);
    const std::vector<uint8_t> bytes = VertexBytes(atomic);
    ASSERT_EQ(bytes.size(), 96u);
    // The second vertex, not the first, so that a wrong stride would be noticed as well; its x of
    // 1 tells it from its neighbours at 0 and 2.
    const uint8_t* v1 = bytes.data() + 32;
    float position[3];
    std::memcpy(position, v1, 12);
    EXPECT_EQ(position[0], 1.0f);
    uint32_t normal;
    std::memcpy(&normal, v1 + 12, 4);
    // z = -511 as 10 bits (513) in bits 20-29; x and y zero.
    EXPECT_EQ(normal, 513u << 20);
    EXPECT_EQ(std::vector<uint8_t>(v1 + 16, v1 + 20), (std::vector<uint8_t>{10, 20, 30, 40}));
    uint16_t halves[4];
    std::memcpy(halves, v1 + 20, 8);
    EXPECT_EQ(std::vector<uint16_t>(halves, halves + 4), (std::vector<uint16_t>{0x3800, 0x3400, 0x3000, 0x3000}));
    EXPECT_EQ(std::vector<uint8_t>(v1 + 28, v1 + 32), (std::vector<uint8_t>{7, 1, 2, 3}));
    // A prelit colour with alpha below 255 gives the mesh vertex alpha.
    EXPECT_TRUE(header->inst[0].vertexAlpha);
}

TEST_F(Gl3Skin, ABoneIndexPastTheShadersThirtyTwoIsRefusedWhenWeightedAndZeroedWhenNot)
{
    rw::Atomic* weighted = nullptr;
    rw::Atomic* unweighted = nullptr;
    Frame([&] {
        AddAmbientLight();
        weighted = MakeTwoTriangles(40);
        // Slot 0 of vertex 4, which MakeTwoTriangles gave weight 1. The skin has 40 bones, so 35
        // is valid for the skin and out of range just for the shader.
        rw::Skin::get(weighted->geometry)->indices[4 * 4] = 35;
        unweighted = MakeTwoTriangles(40);
        rw::Skin* skin = rw::Skin::get(unweighted->geometry);
        // Slot 2 of the same vertex with no weight: the index cannot influence the position, so
        // the geometry is still accepted and the index is written as 0.
        skin->indices[4 * 4 + 2] = 39;
        skin->weights[4 * 4 + 2] = 0.0f;
    });
    DrawFrame({weighted});
    EXPECT_TRUE(LogHas("skinned vertex 4 weights bone 35"));
    // The refusal covers the whole geometry: no buffer and no descriptors are made, and the red
    // triangle, whose bones are in range, is not drawn either.
    EXPECT_EQ(Header(weighted)->vbo, nullptr);
    EXPECT_EQ(Header(weighted)->attribDesc, nullptr);
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSkinCentreX, kSkinRowY), {0, 0, 0, 255}));

    DrawFrame({unweighted});
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSkinCentreX, kSkinRowY), {0, 255, 0, 255}));
    const std::vector<uint8_t> bytes = VertexBytes(unweighted);
    ASSERT_EQ(bytes.size(), 6u * 24u);
    // Stride 24 is position 12, weights 8, indices 4, so vertex 4's indices start at 4 * 24 + 20 =
    // 116. Bone 1 in slot 0 is kept and the 39 in slot 2 has become 0.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4 * 24 + 20, bytes.begin() + 4 * 24 + 24),
              (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(Gl3Skin, AHierarchyBeyondSixtyFourNodesOrTheSkinsBonesComputesOnlyThose)
{
    std::vector<float> bones31;
    Frame([&] {
        rw::Atomic* big = MakeTwoTriangles(80);
        MakeHierarchy(big, 80, rw::HAnimHierarchy::LOCALSPACEMATRICES, nullptr);
        // Called directly, without a draw, and the uniform is read back at once, before another
        // upload can replace it.
        uploadSkinMatrices(big);
        bones31 = Bone(31);
    });
    EXPECT_EQ(bones31, TranslationX(31));
    EXPECT_TRUE(LogHas("hierarchy of 80 nodes for a skin of 80 bones; 64 bone matrices computed"));

    std::vector<std::vector<float>> bones;
    // Drops the first hierarchy's report so that the count below concerns the second one alone.
    Log().clear();
    Frame([&] {
        rw::Atomic* small = MakeTwoTriangles(2);
        MakeHierarchy(small, 5, rw::HAnimHierarchy::LOCALSPACEMATRICES, nullptr);
        uploadSkinMatrices(small);
        for (int i = 0; i < 4; ++i)
            bones.push_back(Bone(i));
        // Once per hierarchy, not once per draw.
        uploadSkinMatrices(small);
    });
    // The 80-node upload had left x = 2 and x = 3 in slots 2 and 3, so finding identity there
    // shows that unused slots are reset, not merely skipped.
    EXPECT_EQ(bones[1], TranslationX(1));
    // Bones the skin has no inverse bind matrix for stay in the bind pose.
    EXPECT_EQ(bones[2], TranslationX(0));
    EXPECT_EQ(bones[3], TranslationX(0));
    int reports = 0;
    for (const std::string& line : Log())
        reports += line.find("hierarchy of 5 nodes for a skin of 2 bones") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST_F(Gl3Skin, ALockAfterInstancingIsRefusedAndTheGeometryStillDraws)
{
    rw::Atomic* atomic = nullptr;
    InstanceDataHeader* before = nullptr;
    Frame([&] {
        AddAmbientLight();
        atomic = MakeTwoTriangles();
        // This render instances the geometry and frees its arrays; the lock that follows asks for
        // a rebuild from data that no longer exists.
        atomic->render();
        before = Header(atomic);
        atomic->geometry->lock(Geometry::LOCKVERTICES | Geometry::LOCKNORMALS);
    });
    DrawFrame({atomic});
    EXPECT_TRUE(LogHas("after its CPU copies were released"));
    // The same header means no new instancing took place. The lock bits are cleared all the same,
    // so the refused request does not stay pending for later draws.
    EXPECT_EQ(Header(atomic), before);
    EXPECT_EQ(atomic->geometry->lockedSinceInst, 0u);
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSkinCentreX, kSkinRowY), {0, 255, 0, 255}));
}

TEST_F(Gl3Skin, NormalAsColourAndSunDiffuseStatesPickTheirSkinnedVariants)
{
    uint32_t flags = 0;
    Frame([&] {
        AddAmbientLight();
        rw::Atomic* atomic = MakeTwoTriangles(2, Geometry::NORMALS);
        rw::Engine::setRenderState(NORMALASCOLOR, StateValue(1));
        rw::Engine::setRenderState(SUNDIFFUSE, StateValue(1));
        // Fog is switched on to show that it adds no bit to a skinned draw's program.
        rw::Engine::setRenderState(FOGENABLE, StateValue(1));
        camera->beginUpdate();
        atomic->render();
        // Read between the render and endUpdate, while the atomic's program is still current. No
        // program at all counts as 0, which fails the comparison below.
        flags = uint32_t(currentShader ? currentShader->flags : 0);
        camera->endUpdate();
        rw::Engine::setRenderState(NORMALASCOLOR, StateValue(0));
        rw::Engine::setRenderState(SUNDIFFUSE, StateValue(0));
        rw::Engine::setRenderState(FOGENABLE, StateValue(0));
    });
    // Skinned, normal as colour, sun diffuse; never fog.
    EXPECT_EQ(flags, uint32_t(kShaderSkinned | kShaderNormalAsColor | kShaderSunDiffuse));
    EXPECT_EQ(shaderFlags, 0u);
}

// Meshes of one skinned atomic: vertex positions, each vertex's bone, triangles (three
// vertices and a material) and the materials' colours; whether they go in one draw.
struct MeshRunCase {
    const char* name;
    std::vector<rw::V3d> vertices;
    // Needs one entry per vertex, because MakeMeshes indexes it by vertex number.
    std::vector<uint8_t> bones;
    std::vector<std::array<uint16_t, 4>> triangles;
    std::vector<rw::RGBA> colours;
    bool oneDraw;
};

// gtest finds this by argument-dependent lookup and prints the case's name; without it a failure
// would dump the struct's raw bytes.
void PrintTo(const MeshRunCase& c, std::ostream* out) { *out << c.name; }

class Gl3SkinMeshRuns : public Gl3Skin, public ::testing::WithParamInterface<MeshRunCase> {
protected:
    rw::Atomic* MakeMeshes(const MeshRunCase& c)
    {
        const int vertices = int(c.vertices.size()), triangles = int(c.triangles.size());
        Geometry* g = Geometry::create(vertices, triangles, Geometry::POSITIONS | Geometry::LIGHT | Geometry::MODULATE, 0);
        rw::Skin* skin = rw::Skin::create(2, 0, vertices);
        for (int v = 0; v < vertices; ++v) {
            g->morphTargets[0].vertices[v] = c.vertices[size_t(v)];
            skin->indices[v * 4] = c.bones[size_t(v)];
            skin->weights[v * 4] = 1.0f;
        }
        for (int t = 0; t < triangles; ++t) {
            const std::array<uint16_t, 4>& tri = c.triangles[size_t(t)];
            g->triangles[t] = {{tri[0], tri[1], tri[2]}, tri[3]};
        }
        for (rw::RGBA colour : c.colours)
            AddMaterial(g, colour);
        g->buildMeshes();
        g->calculateBoundingSphere();
        rw::Skin::set(g, skin);
        rw::Atomic* atomic = Adopt(g);
        // Bone 0 moves its vertices by +0.5 and bone 1 by -0.5. The first triangle of kRunCorners,
        // x from -1.5 to 0.5, and the second, from -0.5 to 1.5, both end up spanning -1 to 1, so
        // the meshes overlap and their drawing order matters.
        const float offsets[2] = {0.5f, -0.5f};
        MakeHierarchy(atomic, 2, rw::HAnimHierarchy::LOCALSPACEMATRICES, offsets);
        return atomic;
    }

    // The atomic drawn with its meshes together or one by one: the picture and the
    // program bits of the last draw.
    std::pair<std::vector<uint8_t>, uint32_t> DrawWith(rw::Atomic* atomic, bool together)
    {
        uint32_t flags = 0;
        setSkinMeshesDrawnTogether(together);
        DrawFrame({atomic}, [&] { flags = uint32_t(currentShader ? currentShader->flags : 0); });
        // The switch outlives this call, so it is put back to true for whatever is drawn next.
        setSkinMeshesDrawnTogether(true);
        return {Pixels(), flags};
    }
};

TEST_P(Gl3SkinMeshRuns, MeshesDrawnTogetherShowThePixelsOfTheMeshesDrawnOneByOne)
{
    const MeshRunCase& c = GetParam();
    rw::Atomic* atomic = nullptr;
    Frame([&] {
        AddAmbientLight();
        atomic = MakeMeshes(c);
    });
    // The same atomic is drawn both times, so the two pictures share their buffers and bones and
    // differ just in how the meshes are submitted.
    const auto [together, togetherFlags] = DrawWith(atomic, true);
    const auto [alone, aloneFlags] = DrawWith(atomic, false);
    EXPECT_EQ((togetherFlags & kShaderMeshColors) != 0, c.oneDraw);
    EXPECT_EQ(aloneFlags & kShaderMeshColors, 0u);
    // Apart from the mesh colour bit both ways must pick the same program variant.
    EXPECT_EQ(togetherFlags & ~uint32_t(kShaderMeshColors), aloneFlags);
    ASSERT_EQ(together.size(), alone.size());
    size_t differing = 0, lit = 0;
    for (size_t i = 0; i < alone.size(); i += 4) {
        // Compares whole RGBA pixels, four bytes at a time; the size assertion above keeps the
        // reads within both pictures.
        differing += std::memcmp(&together[i], &alone[i], 4) != 0;
        lit += alone[i] != 0 || alone[i + 1] != 0 || alone[i + 2] != 0;
    }
    EXPECT_EQ(differing, 0u);
    // Every mesh shows somewhere.
    EXPECT_GT(lit, 0u);
    // A mesh counts as seen if some pixel is non-zero in exactly the channels its colour uses: for
    // red, red above 0 with green and blue at 0. Testing for non-zero and not for a value allows
    // for lighting and for alpha 128 dimming the colour over black.
    for (const rw::RGBA& colour : c.colours) {
        bool seen = false;
        for (size_t i = 0; i < alone.size() && !seen; i += 4)
            seen = (alone[i] != 0) == (colour.red != 0) && (alone[i + 1] != 0) == (colour.green != 0) &&
                   (alone[i + 2] != 0) == (colour.blue != 0) && (alone[i] | alone[i + 1] | alone[i + 2]) != 0;
        EXPECT_TRUE(seen) << int(colour.red) << " " << int(colour.green) << " " << int(colour.blue);
    }
}

// Alpha 128 is what makes a mesh see-through; the colours with 255 are opaque. Each uses a single
// channel, so blended overlaps can be told from a mesh seen alone.
constexpr rw::RGBA kRunRed = {255, 0, 0, 255}, kRunGreen = {0, 255, 0, 255}, kRunBlue = {0, 0, 255, 255},
                   kRunSeeRed = {255, 0, 0, 128}, kRunSeeGreen = {0, 255, 0, 128}, kRunSeeBlue = {0, 0, 255, 128};

// Triangles about (0, 0, 5): a wide one at x, a narrower one half over it.
const std::vector<rw::V3d> kRunCorners = {{-1.5f, -1, 5}, {0.5f, -1, 5}, {-0.5f, 1, 5}, {-0.5f, -0.5f, 5},
                                          {1.5f, -0.5f, 5}, {0.5f, 1.2f, 5}, {-1, 0, 5},  {1, 0, 5},
                                          {0, 1.5f, 5}};

INSTANTIATE_TEST_SUITE_P(
    Geometries, Gl3SkinMeshRuns,
    ::testing::Values(
        // Opaque, overlapping at one depth: the later mesh covers the earlier.
        MeshRunCase{"ThreeOpaqueMeshes", kRunCorners, {0, 0, 0, 1, 1, 1, 0, 1, 0},
                    {{0, 1, 2, 0}, {3, 4, 5, 1}, {6, 7, 8, 2}}, {kRunRed, kRunGreen, kRunBlue}, true},
        // See-through: the blend follows the meshes' order.
        MeshRunCase{"ThreeSeeThroughMeshes", kRunCorners, {0, 0, 0, 1, 1, 1, 0, 1, 0},
                    {{0, 1, 2, 0}, {3, 4, 5, 1}, {6, 7, 8, 2}}, {kRunSeeRed, kRunSeeGreen, kRunSeeBlue}, true},
        // The meshes' runs of vertices in another order than the meshes.
        MeshRunCase{"RunsInAnotherOrder", kRunCorners, {0, 0, 0, 1, 1, 1, 0, 1, 0},
                    {{6, 7, 8, 0}, {0, 1, 2, 1}, {3, 4, 5, 2}}, {kRunRed, kRunGreen, kRunBlue}, true},
        // Two meshes sharing a vertex, and meshes of which one is see-through: one by one.
        MeshRunCase{"AVertexInTwoMeshes", kRunCorners, {0, 0, 0, 1, 1, 1, 0, 1, 0},
                    {{0, 1, 2, 0}, {2, 4, 5, 1}}, {kRunRed, kRunGreen}, false},
        MeshRunCase{"OneMeshSeeThrough", kRunCorners, {0, 0, 0, 1, 1, 1, 0, 1, 0},
                    {{0, 1, 2, 0}, {3, 4, 5, 1}}, {kRunRed, kRunSeeGreen}, false}),
    [](const ::testing::TestParamInfo<MeshRunCase>& info) { return info.param.name; });

}  // namespace
