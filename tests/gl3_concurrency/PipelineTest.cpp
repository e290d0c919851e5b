// Geometries drawn through the GL3 default pipeline, and its instance data.

#include "gl3/CMTBuffer.h"
#include "gl3/Pipeline.h"
#include "gl3/Shader.h"
#include "platform/rw/Geometry.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <GLES3/gl3.h>

#include <cstring>

namespace {

using namespace devicetest;
using namespace rw::gl3;
using rw::Geometry;

// Adds a small test geometry to the atomics fixture. The tests build it inside a frame, and the
// first render turns it into GL buffers.
class Gl3Pipeline : public Gl3AtomicsTest {
protected:
    // A square of side 2 around (x, 0, z) facing the camera, as two triangles of
    // one material; `extraFlags` adds geometry flags, `sets` texture-coordinate sets.
    rw::Atomic* MakeSquare(float x, float z, rw::RGBA colour, uint32_t extraFlags, int sets = 0)
    {
        Geometry* g = Geometry::create(4, 2, Geometry::POSITIONS | extraFlags, sets);
        // Corners run bottom left, bottom right, top left, top right. Triangles 0-1-2 and 2-1-3
        // then have the same winding, with the normal towards +z.
        const rw::V3d corners[4] = {{x - 1, -1, z}, {x + 1, -1, z}, {x - 1, 1, z}, {x + 1, 1, z}};
        for (int i = 0; i < 4; ++i)
            g->morphTargets[0].vertices[i] = corners[i];
        g->triangles[0] = {{0, 1, 2}, 0};
        g->triangles[1] = {{2, 1, 3}, 0};
        AddMaterial(g, colour);
        // The order matters: the meshes are built from the triangles and their material, and the
        // bounding sphere from the positions, so both come after those are filled in.
        g->buildMeshes();
        g->calculateBoundingSphere();
        return Adopt(g);
    }
};

// Material colour (200, 100, 0); what the default pipeline makes of it.
struct LightingCase {
    const char* name;
    uint32_t flags;
    // Strength of the world's ambient light, passed to AddAmbientLight.
    float ambient;
    // The material's own ambient factor, multiplied with the light.
    float surfaceAmbient;
    Pixel expected;
};

class Gl3Lighting : public Gl3Pipeline, public ::testing::WithParamInterface<LightingCase> {};

TEST_P(Gl3Lighting, TheDefaultPipelineLightsAGeometryByTheWorldsAmbientLight)
{
    const LightingCase& c = GetParam();
    rw::Atomic* square = nullptr;
    Frame([&] {
        AddAmbientLight(c.ambient);
        square = MakeSquare(0, 5, {200, 100, 0, 255}, c.flags);
        // Set before the first draw, while the geometry is still being put together.
        square->geometry->materials[0]->surfaceProps.ambient = c.surfaceAmbient;
    });
    DrawFrame({square});
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2, kSize / 2), c.expected));
    // The square spans a fifth of the view around its centre.
    EXPECT_TRUE(Near(PixelAt(pixels, 4, 4), {0, 0, 0, 255}));
}

// Lit and modulated is material * light * surface: 200 * 0.5 * 1 = 100 and 100 * 0.5 = 50, and
// swapping the two factors gives the same. Without MODULATE the material colour drops out and 255
// * 0.5 rounds to 128. Without LIGHT the ambient light adds nothing and the square is black.
INSTANTIATE_TEST_SUITE_P(
    Materials, Gl3Lighting,
    ::testing::Values(
        LightingCase{"LitAndModulated", Geometry::LIGHT | Geometry::MODULATE, 0.5f, 1.0f, {100, 50, 0, 255}},
        LightingCase{"HalfTheSurfaceAmbient", Geometry::LIGHT | Geometry::MODULATE, 1.0f, 0.5f, {100, 50, 0, 255}},
        LightingCase{"NotModulatedIsWhiteLight", Geometry::LIGHT, 0.5f, 1.0f, {128, 128, 128, 255}},
        LightingCase{"UnlitIsDark", Geometry::MODULATE, 0.5f, 1.0f, {0, 0, 0, 255}}),
    [](const ::testing::TestParamInfo<LightingCase>& info) { return info.param.name; });

TEST_F(Gl3Pipeline, InstancingBuildsTheDefaultLayoutAndReleasesTheCpuCopies)
{
    rw::Atomic* square = nullptr;
    Frame([&] {
        AddAmbientLight(1.0f);
        square = MakeSquare(0, 5, {255, 255, 255, 255}, Geometry::LIGHT | Geometry::PRELIT, 2);
        // Filled in after MakeSquare but before the first draw, which packs the colours into the
        // vertex buffer.
        for (int i = 0; i < 4; ++i)
            square->geometry->colors[i] = {255, 255, 255, 255};
    });
    DrawFrame({square});
    Geometry* g = square->geometry;
    auto* header = static_cast<InstanceDataHeader*>(g->instData);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->platform, rw::PLATFORM_GL3);
    // Position, normal, colour and two texture-coordinate sets. They take 12 + 4 + 4 + 8 + 8 = 36
    // bytes, which puts the colour at offset 16 and the second set at 28.
    ASSERT_EQ(header->numAttribs, 5);
    EXPECT_EQ(header->attribDesc[0].stride, 36u);
    EXPECT_EQ(header->attribDesc[1].type, GL_INT_2_10_10_10_REV);
    EXPECT_EQ(header->attribDesc[2].index, 2u);
    EXPECT_EQ(header->attribDesc[2].offset, 16u);
    EXPECT_EQ(header->attribDesc[4].index, 6u);
    EXPECT_EQ(header->attribDesc[4].offset, 28u);
    EXPECT_EQ(header->numMeshes, 1u);
    EXPECT_EQ(header->inst[0].numIndex, 6u);
    EXPECT_EQ(header->inst[0].minVert, 0u);
    EXPECT_EQ(header->inst[0].numVertices, 4);
    EXPECT_FALSE(header->inst[0].vertexAlpha);
    // Once uploaded, the header's buffers and the geometry's triangles and positions are gone from
    // the CPU side; code that runs after the first draw must not read them.
    EXPECT_EQ(header->vertexBuffer, nullptr);
    EXPECT_EQ(header->indexBuffer, nullptr);
    EXPECT_EQ(g->triangles, nullptr);
    EXPECT_EQ(g->morphTargets[0].vertices, nullptr);
    // The geometry was made without normals; instancing generated them and set the flag.
    EXPECT_NE(g->flags & Geometry::NORMALS, 0u);
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSize / 2, kSize / 2), {255, 255, 255, 255}));
}

TEST_F(Gl3Pipeline, GeneratedNormalsReachTheVertexBufferPacked)
{
    // Two triangles facing +z and one more vertex no triangle uses.
    rw::Atomic* atomic = nullptr;
    Frame([&] {
        Geometry* g = Geometry::create(5, 2, Geometry::POSITIONS);
        const rw::V3d corners[5] = {{-1, -1, 5}, {1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {9, 9, 9}};
        for (int i = 0; i < 5; ++i)
            g->morphTargets[0].vertices[i] = corners[i];
        g->triangles[0] = {{0, 1, 2}, 0};
        g->triangles[1] = {{2, 1, 3}, 0};
        AddMaterial(g);
        g->buildMeshes();
        atomic = Adopt(g);
    });
    DrawFrame({atomic});
    auto* header = static_cast<InstanceDataHeader*>(atomic->geometry->instData);
    ASSERT_NE(header, nullptr);
    // A position of 12 bytes followed by one packed normal of 4.
    ASSERT_EQ(header->attribDesc[0].stride, 16u);
    // Read the buffer GL holds.
    glBindBuffer(GL_ARRAY_BUFFER, header->vbo->name);
    // Maps all five vertices, 80 bytes, from GL, because the CPU copy is gone after the draw.
    const auto* bytes =
        static_cast<const uint8_t*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, 5 * 16, GL_MAP_READ_BIT));
    ASSERT_NE(bytes, nullptr);
    std::vector<uint32_t> normals(5);
    float lastX = 0;
    for (int v = 0; v < 5; ++v)
        std::memcpy(&normals[size_t(v)], bytes + v * 16 + 12, 4);
    std::memcpy(&lastX, bytes + 4 * 16, 4);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The normal (0, 0, 1) packed as signed 10-bit fields: z starts at bit 20, and 511 is the
    // largest value, standing for 1.0.
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(normals[size_t(v)], 511u << 20) << v;
    // A vertex outside both triangles gets a zero normal, yet its position is still uploaded, as
    // the 9 in x shows.
    EXPECT_EQ(normals[4], 0u);
    EXPECT_FLOAT_EQ(lastX, 9.0f);
}

TEST_F(Gl3Pipeline, APreLitMeshWithATranslucentVertexHasVertexAlpha)
{
    InstanceDataHeader* header = nullptr;
    Frame([&] {
        rw::Atomic* square = MakeSquare(0, 5, {255, 255, 255, 255}, Geometry::PRELIT);
        // One translucent vertex out of four, and not the first, must be enough to mark the mesh.
        for (int i = 0; i < 4; ++i)
            square->geometry->colors[i] = {255, 0, 0, uint8_t(i == 2 ? 128 : 255)};
        square->render();
        header = static_cast<InstanceDataHeader*>(square->geometry->instData);
    });
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->inst[0].vertexAlpha);
}

TEST_F(Gl3Pipeline, ALockAfterInstancingIsRefusedAndTheGeometryStillDraws)
{
    rw::Atomic* square = nullptr;
    InstanceDataHeader* before = nullptr;
    Frame([&] {
        AddAmbientLight(1.0f);
        square = MakeSquare(0, 5, {0, 255, 0, 255}, Geometry::LIGHT | Geometry::MODULATE);
        // Rendering once inside the frame instances the geometry and frees its CPU copies, so the
        // lock in the next frame comes too late.
        square->render();
        before = static_cast<InstanceDataHeader*>(square->geometry->instData);
    });
    Frame([&] {
        // The positions this lock would repack were released after the upload.
        square->geometry->lock(Geometry::LOCKVERTICES | Geometry::LOCKNORMALS | Geometry::LOCKPRELIGHT);
    });
    DrawFrame({square});
    EXPECT_TRUE(LogHas("after its CPU copies were released"));
    // The same header as before means the geometry was not instanced again, and the cleared lock
    // bits mean a later draw will not try to.
    EXPECT_EQ(square->geometry->instData, before);
    EXPECT_EQ(square->geometry->lockedSinceInst, 0u);
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSize / 2, kSize / 2), {0, 255, 0, 255}));
}

TEST_F(Gl3Pipeline, NewMeshesAfterTheCopiesWereReleasedKeepTheOldBuffers)
{
    rw::Atomic* square = nullptr;
    InstanceDataHeader* before = nullptr;
    Frame([&] {
        AddAmbientLight(1.0f);
        square = MakeSquare(0, 5, {0, 0, 255, 255}, Geometry::LIGHT | Geometry::MODULATE);
        square->render();
        before = static_cast<InstanceDataHeader*>(square->geometry->instData);
        // The triangles are gone: the engine cannot build the meshes again...
        square->geometry->buildMeshes();
    });
    // The call that found no triangles left a mesh header in place, and the next step changes its
    // serial number to make the meshes look new.
    EXPECT_NE(square->geometry->meshHeader, nullptr);
    // ...and meshes with a new serial number from elsewhere have no positions.
    square->geometry->meshHeader->serialNum += 7;
    DrawFrame({square});
    EXPECT_EQ(square->geometry->instData, before);
    EXPECT_TRUE(LogHas("the old buffers are kept"));
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSize / 2, kSize / 2), {0, 0, 255, 255}));
}

TEST_F(Gl3Pipeline, AGeometryMadeAfterAnotherWasDestroyedDrawsWithItsOwnBuffers)
{
    // The new buffers and vertex array may reuse the addresses of the old ones: no
    // cache may still hold those.
    for (int round = 0; round < 3; ++round) {
        rw::Atomic* square = nullptr;
        // The sides alternate: x = 2.5 shows at pixel 16 and x = -2.5 at pixel 48. A draw with the
        // previous round's buffers would land on the wrong side.
        const bool left = round % 2 == 0;
        Frame([&] {
            // The light stays in the world between rounds, so adding it again would make the scene
            // brighter.
            if (round == 0)
                AddAmbientLight(1.0f);
            square = MakeSquare(left ? 2.5f : -2.5f, 5, {255, 255, 0, 255}, Geometry::LIGHT | Geometry::MODULATE);
        });
        DrawFrame({square});
        const std::vector<uint8_t> pixels = Pixels();
        EXPECT_TRUE(Near(PixelAt(pixels, left ? 16 : 48, 32), {255, 255, 0, 255})) << round;
        EXPECT_TRUE(Near(PixelAt(pixels, left ? 48 : 16, 32), {0, 0, 0, 255})) << round;
        Frame([&] {
            // The square is the last atomic adopted, so removing the last entry keeps the
            // fixture's list from holding a destroyed one.
            DestroyAtomicAndFrame(square);
            atomics.pop_back();
        });
    }
}

TEST_F(Gl3Pipeline, AGeometryWithAnIndexPastItsVerticesIsNotDrawn)
{
    rw::Atomic* square = nullptr;
    Frame([&] {
        AddAmbientLight(1.0f);
        square = MakeSquare(0, 5, {255, 0, 0, 255}, Geometry::LIGHT | Geometry::MODULATE);
        // Changed after buildMeshes, so only instancing can notice it. The valid indices are 0 to
        // 3, and the refusal must leave instData null.
        square->geometry->meshHeader->meshes[0].indices[4] = 9;
    });
    DrawFrame({square});
    EXPECT_EQ(square->geometry->instData, nullptr);
    EXPECT_TRUE(LogHas("index 9 of a geometry of 4 vertices"));
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSize / 2, kSize / 2), {0, 0, 0, 255}));
}

TEST_F(Gl3Pipeline, InstancedDrawsTakeOneToFortyCopies)
{
    std::vector<uint64_t> recorded;
    Frame([&] {
        rw::Atomic* square = MakeSquare(0, 5, {255, 255, 255, 255}, 0);
        // Rendered once to create the instance data that the direct calls below need.
        square->render();
        auto* header = static_cast<InstanceDataHeader*>(square->geometry->instData);
        ASSERT_NE(header, nullptr);
        // Binds the vertex input for the three draws; the teardown after the loop belongs to it.
        setupVertexInput(header);
        // Nothing to draw, one above the limit, and the limit itself.
        for (int32_t count : {0, 41, 40}) {
            const uint64_t before = RenderQueue::PublishedCount();
            drawInstInstanced(header, &header->inst[0], count);
            recorded.push_back(RenderQueue::PublishedCount() - before);
        }
        teardownVertexInput(header);
    });
    // Also catches a frame that stopped early, before the elements are read.
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0], 0u);
    EXPECT_EQ(recorded[1], 0u);
    EXPECT_GE(recorded[2], 1u);
    EXPECT_TRUE(LogHas("num 40\n"));
    EXPECT_TRUE(LogHas("instanced draw of 41 copies refused"));
}

TEST_F(Gl3Pipeline, TheWorldMatrixIsCopiedWithItsLastColumnZeroZeroZeroOne)
{
    std::vector<float> world;
    Frame([&] {
        rw::Matrix m = rw::Matrix::identity();
        m.right = {1, 2, 3};
        m.pos = {7, 8, 9};
        // The matrix keeps non-float words such as flags and pad3 in its fourth column. Filled
        // with junk here, they must not reach the shader.
        m.flags = 0xFFFFFFFF;
        m.pad3 = 0x12345678;
        setWorldMatrix(&m);
        const float* value = reinterpret_cast<const float*>(getUniformEntry(u_world)->value);
        world.assign(value, value + 16);
    });
    // Four rows of right, up, at and position. Their fourth values are replaced by 0, 0, 0 and 1,
    // and the position 7, 8, 9 ends up in elements 12 to 14.
    EXPECT_EQ(world, (std::vector<float>{1, 2, 3, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1}));
}

}  // namespace
