// Immediate mode on the GL3 device, checked by the pixels it draws.

#include "gl3/Immediate.h"
#include "gl3/NativeRaster.h"
#include "gl3/Shader.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <GLES3/gl3.h>

#include <cstring>

namespace {

using namespace devicetest;
using namespace rw::gl3;
using rw::Camera;
using rw::Raster;

// Builds a vertex for the 2D calls, with x and y in pixels counted from the top left of the
// camera's raster. Texture coordinates matter only to the textured test, so they default to 0.
rw::Im2DVertex Vertex2D(float x, float y, rw::RGBA colour, float u = 0, float v = 0)
{
    // Zeroed first, so that a field not set below reaches the device as zero and not as stack
    // contents.
    rw::Im2DVertex vertex = {};
    vertex.x = x;
    vertex.y = y;
    vertex.w = 1.0f;
    vertex.color = colour;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// The 3D counterpart: the position is in the batch's own space, which is world space when
// im3DTransform gets a null matrix.
rw::Im3DVertex Vertex3D(float x, float y, float z, rw::RGBA colour, float u = 0, float v = 0)
{
    rw::Im3DVertex vertex = {};
    vertex.position = {x, y, z};
    vertex.color = colour;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// A raster of 4-byte pixels filled row by row through a lock.
Raster* MakeTexture(int width, int height, const std::vector<rw::RGBA>& texels)
{
    // Both callers run this inside Frame, as it creates and unlocks a raster. LOCKNOFETCH fits
    // because the whole level is overwritten, so its old pixels are not needed.
    Raster* raster = Raster::create(width, height, 0, Raster::TEXTURE | Raster::C8888);
    uint8_t* pixels = raster->lock(0, Raster::LOCKWRITE | Raster::LOCKNOFETCH);
    // The length comes from the texels and not from the raster, so the caller must pass exactly
    // width * height of them. A 2 by 2 texture copies 16 bytes, with rows following each other
    // without padding.
    std::memcpy(pixels, texels.data(), texels.size() * 4);
    raster->unlock(0);
    return raster;
}

class Gl3Immediate : public Gl3DeviceTest {
protected:
    // Opens the camera update and leaves it open, so that draws can follow. The caller has to
    // finish with camera->endUpdate() in the same frame.
    void ClearView(rw::RGBA colour = {0, 0, 0, 255})
    {
        camera->beginUpdate();
        camera->clear(&colour, Camera::CLEARIMAGE | Camera::CLEARZ);
    }
};

constexpr rw::RGBA kImmediateRed = {255, 0, 0, 255}, kImmediateGreen = {0, 255, 0, 255}, kImmediateBlue = {0, 0, 255, 255},
                   kImmediateWhite = {255, 255, 255, 255};

TEST_F(Gl3Immediate, A2DTexturedQuadShowsTheTextureWithItsFirstRowAtTheTop)
{
    // Declared outside the lambda because one frame creates the raster and a later one destroys
    // it, after the pixels have been read.
    Raster* texture = nullptr;
    Frame([&] {
        texture = MakeTexture(2, 2, {kImmediateRed, kImmediateGreen, kImmediateBlue, kImmediateWhite});
        ClearView();
        rw::Engine::setRenderState(TEXTURERASTER, texture);
        rw::Engine::setRenderState(TEXTUREFILTER, StateValue(rw::Texture::NEAREST));
        // The strip forms triangles 0-1-2 and 1-2-3. Coordinate v = 0 lies on the top edge, so
        // texel row 0 (red, green) should fill the upper half and row 1 (blue, white) the lower
        // one. White vertices leave the texel colours unchanged.
        rw::Im2DVertex quad[4] = {Vertex2D(0, 0, kImmediateWhite, 0, 0), Vertex2D(kSize, 0, kImmediateWhite, 1, 0),
                                  Vertex2D(0, kSize, kImmediateWhite, 0, 1), Vertex2D(kSize, kSize, kImmediateWhite, 1, 1)};
        rw::Engine::device()->im2DRenderPrimitive(rw::PRIMTYPETRISTRIP, quad, 4);
        // Taken out of the render state before the raster is destroyed, so that no later draw
        // refers to it.
        rw::Engine::setRenderState(TEXTURERASTER, nullptr);
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    // The four samples are the centres of the quadrants of the 64-pixel view, far from the edges
    // between texels.
    EXPECT_TRUE(Near(PixelAt(pixels, 16, 16), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 48, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 16, 48), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 48, 48), {255, 255, 255, 255}));
    Frame([&] { texture->destroy(); });
}

TEST_F(Gl3Immediate, A2DLineDrawsExactlyTheTwoVerticesItNames)
{
    uint64_t drawn = 0;
    Frame([&] {
        ClearView();
        rw::Im2DVertex vertices[10];
        // All ten vertices start out green on row 50; then only 3 and 7 are moved to row 10 and
        // coloured red. A call that used other vertices of the array would leave green on row 50.
        for (int i = 0; i < 10; ++i)
            vertices[i] = Vertex2D(float(i * 6) + 0.5f, 50.5f, kImmediateGreen);
        vertices[3] = Vertex2D(0.5f, 10.5f, kImmediateRed);
        vertices[7] = Vertex2D(63.5f, 10.5f, kImmediateRed);
        // The count of published commands is read before and after a call; the difference is what
        // that call recorded.
        const uint64_t before = RenderQueue::PublishedCount();
        rw::Engine::device()->im2DRenderLine(vertices, 10, 3, 7);
        drawn = RenderQueue::PublishedCount() - before;
        // Out of the array: refused.
        const uint64_t refusedFrom = RenderQueue::PublishedCount();
        // Index 10 is one past the last valid index, 9, and the triangle's -1 tests the lower
        // bound. Both calls must return before anything is published.
        rw::Engine::device()->im2DRenderLine(vertices, 10, 3, 10);
        rw::Engine::device()->im2DRenderTriangle(vertices, 10, -1, 2, 3);
        EXPECT_EQ(RenderQueue::PublishedCount(), refusedFrom);
        camera->endUpdate();
    });
    EXPECT_GT(drawn, 0u);
    const std::vector<uint8_t> pixels = Pixels();
    for (int x : {2, 20, 40, 60})
        EXPECT_TRUE(Near(PixelAt(pixels, x, 10), {255, 0, 0, 255})) << x;
    // Row 50 stays black, which shows that none of the eight green vertices was joined to the
    // line.
    for (int x : {2, 20, 40, 60})
        EXPECT_TRUE(Near(PixelAt(pixels, x, 50), {0, 0, 0, 255})) << x;
    EXPECT_TRUE(LogHas("2D line 3-10 of 10 vertices refused"));
}

TEST_F(Gl3Immediate, AnIndexed2DPrimitiveDrawsThroughItsIndicesAndRefusesOnesPastItsVertices)
{
    // Starts at 1, so the check for 0 can only pass if the frame really stored its count.
    uint64_t refused = 1;
    Frame([&] {
        ClearView();
        rw::Im2DVertex vertices[4] = {Vertex2D(0, 0, kImmediateBlue), Vertex2D(kSize, 0, kImmediateBlue), Vertex2D(0, kSize, kImmediateBlue),
                                      Vertex2D(kSize, kSize, kImmediateBlue)};
        uint16_t halfOnly[3] = {0, 1, 2};  // the top-left half
        rw::Engine::device()->im2DRenderIndexedPrimitive(rw::PRIMTYPETRILIST, vertices, 4, halfOnly, 3);
        // The first two indices are valid and only the third is one past the end, so looking at
        // the first index alone would not be enough.
        uint16_t bad[3] = {0, 1, 4};
        const uint64_t before = RenderQueue::PublishedCount();
        rw::Engine::device()->im2DRenderIndexedPrimitive(rw::PRIMTYPETRILIST, vertices, 4, bad, 3);
        refused = RenderQueue::PublishedCount() - before;
        camera->endUpdate();
    });
    EXPECT_EQ(refused, 0u);
    EXPECT_TRUE(LogHas("immediate index 4 of 4 vertices"));
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, 5, 5), {0, 0, 255, 255}));
    // The triangle covers the pixels with x + y below 64. Pixel (58, 58) lies in the other half
    // and stays black, so the fourth vertex was not drawn.
    EXPECT_TRUE(Near(PixelAt(pixels, 58, 58), {0, 0, 0, 255}));
}

TEST_F(Gl3Immediate, The2DTransformMapsPixelsOfTheCurrentCamerasRaster)
{
    std::vector<float> xform;
    Frame([&] {
        // A raster of another size than the test view, so a transform left over from the main
        // camera would give different numbers.
        Camera* wide = MakeCamera(Raster::create(1920, 1080, 0, Raster::CAMERA), nullptr);
        wide->beginUpdate();
        rw::Im2DVertex point = Vertex2D(1, 1, kImmediateWhite);
        // The transform is set in the course of a 2D draw, so one point is drawn just to bring it
        // about.
        rw::Engine::device()->im2DRenderPrimitive(rw::PRIMTYPEPOINTLIST, &point, 1);
        wide->endUpdate();
        const rw::gl3::UniformEntry* entry = getUniformEntry(u_xform);
        const float* value = reinterpret_cast<const float*>(entry->value);
        // Copied inside the frame, so that later writes to the uniform cannot change what is
        // checked.
        xform.assign(value, value + 4);
    });
    ASSERT_EQ(xform.size(), 4u);
    // The values are scale x, scale y, offset x and offset y. Pixel x = 0 gives -1 and x = 1920
    // gives 2 - 1 = 1; pixel y = 0 gives 1 and y = 1080 gives -2 + 1 = -1, so y is flipped.
    EXPECT_FLOAT_EQ(xform[0], 2.0f / 1920.0f);
    EXPECT_FLOAT_EQ(xform[1], -2.0f / 1080.0f);
    EXPECT_FLOAT_EQ(xform[2], -1.0f);
    EXPECT_FLOAT_EQ(xform[3], 1.0f);
    EXPECT_EQ(primitiveMode(rw::PRIMTYPEPOINTLIST), GLenum(GL_POINTS));
    EXPECT_EQ(primitiveMode(rw::PRIMTYPENONE), GLenum(GL_POINTS));
}

// A near blue triangle drawn before a far red one that covers the whole view.
struct DepthDrawCase {
    const char* name;
    uint32_t depthTest;
    // Colour expected in the middle of the view, where both triangles overlap.
    Pixel centre;
};

class Gl3Immediate3D : public Gl3Immediate, public ::testing::WithParamInterface<DepthDrawCase> {};

TEST_P(Gl3Immediate3D, ATriangleBehindAnotherIsHiddenWhileDepthTestingIsOn)
{
    const DepthDrawCase& c = GetParam();
    Frame([&] {
        ClearView();
        rw::Engine::setRenderState(ZTESTENABLE, StateValue(c.depthTest));
        rw::Im3DVertex nearTriangle[3] = {Vertex3D(-2, -2, 5, kImmediateBlue), Vertex3D(2, -2, 5, kImmediateBlue),
                                          Vertex3D(0, 2, 5, kImmediateBlue)};
        // At depth 20 the view reaches 20 units to each side. At height 20 the triangle is still
        // 100 * 80 / 200 = 40 units wide to each side, so it fills the corners too.
        rw::Im3DVertex farTriangle[3] = {Vertex3D(-100, -100, 20, kImmediateRed), Vertex3D(100, -100, 20, kImmediateRed),
                                         Vertex3D(0, 100, 20, kImmediateRed)};
        const rw::Device* device = rw::Engine::device();
        device->im3DTransform(nearTriangle, 3, nullptr, 0);
        device->im3DRenderPrimitive(rw::PRIMTYPETRILIST);
        // A transform replaces the batch that the following render call draws, so each triangle
        // needs its own pair of calls, and their order decides who wins without a depth test.
        device->im3DTransform(farTriangle, 3, nullptr, 0);
        device->im3DRenderPrimitive(rw::PRIMTYPETRILIST);
        device->im3DEnd();
        // Render state stays until it is set again; the TestOff case would otherwise leave depth
        // testing disabled.
        rw::Engine::setRenderState(ZTESTENABLE, StateValue(1));
        camera->endUpdate();
    });
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2, kSize / 2), c.centre));
    EXPECT_TRUE(Near(PixelAt(pixels, 2, 2), {255, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Depth, Gl3Immediate3D,
                         ::testing::Values(DepthDrawCase{"TestOn", 1, {0, 0, 255, 255}},
                                           DepthDrawCase{"TestOff", 0, {255, 0, 0, 255}}),
                         [](const ::testing::TestParamInfo<DepthDrawCase>& info) { return info.param.name; });

TEST_F(Gl3Immediate, A3DBatchWithoutTextureCoordinatesIgnoresTheStageTexture)
{
    // A green texture on stage 0; red vertices with and without the flag.
    struct Case {
        uint32_t flags;
        Pixel expected;
    };
    // Without the flag the red vertices show as they are. With flag 1 the texture modulates them:
    // red (255, 0, 0) times green (0, 255, 0) is black.
    for (Case c : {Case{0, {255, 0, 0, 255}}, Case{1, {0, 0, 0, 255}}}) {
        Raster* texture = nullptr;
        Frame([&] {
            texture = MakeTexture(1, 1, {kImmediateGreen});
            // Blue is neither of the expected colours, so a batch that drew nothing cannot pass
            // for the black result.
            ClearView({0, 0, 255, 255});
            rw::Engine::setRenderState(TEXTURERASTER, texture);
            rw::Engine::setRenderState(TEXTUREFILTER, StateValue(rw::Texture::NEAREST));
            rw::Im3DVertex quad[4] = {Vertex3D(-10, -10, 5, kImmediateRed), Vertex3D(10, -10, 5, kImmediateRed),
                                      Vertex3D(-10, 10, 5, kImmediateRed), Vertex3D(10, 10, 5, kImmediateRed)};
            uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
            const rw::Device* device = rw::Engine::device();
            device->im3DTransform(quad, 4, nullptr, c.flags);
            device->im3DRenderIndexedPrimitive(rw::PRIMTYPETRILIST, indices, 6);
            rw::Engine::setRenderState(TEXTURERASTER, nullptr);
            camera->endUpdate();
        });
        EXPECT_TRUE(Near(PixelAt(Pixels(), kSize / 2, kSize / 2), c.expected)) << "flags " << c.flags;
        Frame([&] { texture->destroy(); });
    }
}

TEST_F(Gl3Immediate, A3DPrimitiveWithoutATransformDrawsNothing)
{
    uint64_t recorded = 1;
    Frame([&] {
        // No im3DTransform comes before the two render calls in this frame, so they have no batch
        // to draw from and must publish nothing, with or without indices.
        const uint64_t before = RenderQueue::PublishedCount();
        rw::Engine::device()->im3DRenderPrimitive(rw::PRIMTYPETRILIST);
        uint16_t indices[3] = {0, 1, 2};
        rw::Engine::device()->im3DRenderIndexedPrimitive(rw::PRIMTYPETRILIST, indices, 3);
        recorded = RenderQueue::PublishedCount() - before;
    });
    EXPECT_EQ(recorded, 0u);
}

TEST_F(Gl3Immediate, A3DBatchIsPlacedByItsWorldMatrix)
{
    Frame([&] {
        ClearView();
        // Modelled around the origin, so it only comes into view through the world matrix.
        rw::Im3DVertex triangle[3] = {Vertex3D(-1, -1, 0, kImmediateGreen), Vertex3D(1, -1, 0, kImmediateGreen),
                                      Vertex3D(0, 1, 0, kImmediateGreen)};
        // Moved to depth 5 and to world +x, which the view shows on its left.
        rw::Matrix world = rw::Matrix::identity();
        world.pos = {2.5f, 0, 5};
        rw::Engine::device()->im3DTransform(triangle, 3, &world, 0);
        rw::Engine::device()->im3DRenderPrimitive(rw::PRIMTYPETRILIST);
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    // x = 2.5 at depth 5 is NDC -0.5: pixel 16.
    EXPECT_TRUE(Near(PixelAt(pixels, 16, 32), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 48, 32), {0, 0, 0, 255}));
}

}  // namespace
