// Cameras on the GL3 device: clear, begin and end update, show, sub-raster
// viewports and rendering into a camera texture.

#include "gl3/Immediate.h"
#include "gl3/NativeRaster.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <utility>

namespace {

using namespace devicetest;
using rw::Camera;
using rw::Raster;

class Gl3Camera : public Gl3DeviceTest {};

TEST_F(Gl3Camera, ClearFillsTheViewAndADepthOnlyClearKeepsTheColour)
{
    Frame([&] {
        camera->beginUpdate();
        rw::RGBA red = {255, 0, 0, 255};
        camera->clear(&red, Camera::CLEARIMAGE | Camera::CLEARZ);
        camera->endUpdate();
    });
    std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, 0, 0), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, kSize - 1, kSize - 1), {255, 0, 0, 255}));

    Frame([&] {
        camera->beginUpdate();
        rw::RGBA green = {0, 255, 0, 255};
        camera->clear(&green, Camera::CLEARZ);
        camera->endUpdate();
    });
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSize / 2, kSize / 2), {255, 0, 0, 255}));
}

TEST_F(Gl3Camera, ShowingTheRasterEndsTheFrameAfterEverythingRecordedBeforeIt)
{
    // The frame's only end is the device's show: the draw call returns after it.
    Frame(
        [&] {
            camera->beginUpdate();
            rw::RGBA blue = {0, 0, 255, 255};
            camera->clear(&blue, Camera::CLEARIMAGE);
            camera->endUpdate();
            camera->showRaster(0);
        },
        true);
    EXPECT_TRUE(Near(PixelAt(Pixels(), 3, 60), {0, 0, 255, 255}));
}

// The parent is a camera texture 128 x 480; the rows are the sub-raster's box and
// the viewport GL gets (origin bottom left).
struct SubRasterCase {
    rw::Rect box;
    GLint viewport[4];
};

class Gl3SubRaster : public Gl3DeviceTest, public ::testing::WithParamInterface<SubRasterCase> {};

TEST_P(Gl3SubRaster, BeginUpdateSetsItsViewportAndItsClearStaysInsideIt)
{
    const SubRasterCase& c = GetParam();
    constexpr int kWidth = 128, kHeight = 480;
    std::vector<uint8_t> image;
    Frame([&] {
        Raster* parent = Raster::create(kWidth, kHeight, 0, Raster::CAMERATEXTURE | Raster::C8888);
        Camera* whole = MakeCamera(parent, nullptr);
        Camera* part = MakeCamera(Raster::createSubRaster(parent, c.box), nullptr);
        ASSERT_NE(part->frameBuffer, nullptr);
        rw::RGBA black = {0, 0, 0, 255}, red = {255, 0, 0, 255};
        whole->beginUpdate();
        whole->clear(&black, Camera::CLEARIMAGE);
        whole->endUpdate();
        part->beginUpdate();
        part->clear(&red, Camera::CLEARIMAGE);
        part->endUpdate();
        // Read back through a lock: rows from the bottom, as GL keeps them.
        uint8_t* pixels = parent->lock(0, Raster::LOCKREAD);
        ASSERT_NE(pixels, nullptr);
        image.assign(pixels, pixels + size_t(parent->stride) * size_t(parent->height));
        parent->unlock(0);
    });
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>(c.viewport, c.viewport + 4));
    ASSERT_EQ(image.size(), size_t(kWidth) * kHeight * 4);
    auto redAt = [&](int x, int yFromBottom) { return image[(size_t(yFromBottom) * kWidth + size_t(x)) * 4]; };
    const int x0 = c.viewport[0], y0 = c.viewport[1], x1 = x0 + c.viewport[2] - 1, y1 = y0 + c.viewport[3] - 1;
    EXPECT_EQ(redAt(x0, y0), 255);
    EXPECT_EQ(redAt(x1, y1), 255);
    if (x0 > 0) {
        EXPECT_EQ(redAt(x0 - 1, y0), 0);
    }
    if (x1 + 1 < kWidth) {
        EXPECT_EQ(redAt(x1 + 1, y1), 0);
    }
    if (y0 > 0) {
        EXPECT_EQ(redAt(x0, y0 - 1), 0);
    }
    if (y1 + 1 < kHeight) {
        EXPECT_EQ(redAt(x1, y1 + 1), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, Gl3SubRaster,
                         ::testing::Values(SubRasterCase{{10, 20, 100, 50}, {10, 410, 100, 50}},
                                           SubRasterCase{{0, 0, 128, 480}, {0, 0, 128, 480}},
                                           SubRasterCase{{0, 470, 8, 10}, {0, 0, 8, 10}},
                                           SubRasterCase{{120, 0, 8, 10}, {120, 470, 8, 10}}));

// Two quads in world space at depth 5 (near, blue, world x >= 0, which the view
// shows on its left) and 10 (far, red, everywhere).
void DrawNearAndFarQuads()
{
    auto quad = [](float x0, float x1, float z, rw::RGBA colour) {
        rw::Im3DVertex v[6] = {};
        const float corners[6][2] = {{x0, -100}, {x1, -100}, {x1, 100}, {x0, -100}, {x1, 100}, {x0, 100}};
        for (int i = 0; i < 6; ++i) {
            v[i].position = {corners[i][0], corners[i][1], z};
            v[i].color = colour;
        }
        const rw::Device* device = rw::Engine::device();
        device->im3DTransform(v, 6, nullptr, 0);
        device->im3DRenderPrimitive(rw::PRIMTYPETRILIST);
    };
    quad(0, 100, 5, {0, 0, 255, 255});
    quad(-100, 100, 10, {255, 0, 0, 255});
}

void DrawTexturedRectangle(float width, float height)
{
    rw::Im2DVertex v[4] = {};
    const float corners[4][4] = {{0, 0, 0, 0}, {width, 0, 1, 0}, {0, height, 0, 1}, {width, height, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = corners[i][0];
        v[i].y = corners[i][1];
        v[i].w = 1.0f;
        v[i].color = {255, 255, 255, 255};
        v[i].u = corners[i][2];
        v[i].v = corners[i][3];
    }
    rw::Engine::device()->im2DRenderPrimitive(rw::PRIMTYPETRISTRIP, v, 4);
}

TEST_F(Gl3Camera, ACameraDrawsIntoATextureRasterWithItsOwnDepthThatIsThenDrawnOnTheView)
{
    Frame([&] {
        Raster* target = Raster::create(32, 32, 0, Raster::CAMERATEXTURE | Raster::C8888);
        Raster* depth = Raster::create(32, 32, 0, Raster::ZBUFFER);
        Camera* textureCamera = MakeCamera(target, depth);
        rw::RGBA green = {0, 255, 0, 255}, black = {0, 0, 0, 255};
        textureCamera->beginUpdate();
        textureCamera->clear(&green, Camera::CLEARIMAGE | Camera::CLEARZ);
        DrawNearAndFarQuads();
        textureCamera->endUpdate();

        camera->beginUpdate();
        camera->clear(&black, Camera::CLEARIMAGE | Camera::CLEARZ);
        rw::Engine::setRenderState(rw::gl3::TEXTURERASTER, target);
        rw::Engine::setRenderState(rw::gl3::TEXTUREFILTER, StateValue(rw::Texture::NEAREST));
        DrawTexturedRectangle(kSize, kSize);
        rw::Engine::setRenderState(rw::gl3::TEXTURERASTER, nullptr);
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    // The near quad hides the far one on the left; the far one fills the right.
    EXPECT_TRUE(Near(PixelAt(pixels, 8, 32), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 56, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 8, 4), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 56, 60), {255, 0, 0, 255}));
}

// The main camera's frame buffer, a camera texture with a depth raster, made the view's
// raster. At the view's size it is drawn straight into the view, with its own depth, before
// any copy, and presenting it leaves the view as drawn; at another size (a render scale) it
// stays off the view until presentRaster copies it on, scaled.
struct ViewRasterCase {
    const char* name;
    int size;
    bool isView;
};

class Gl3ViewRaster : public Gl3DeviceTest, public ::testing::WithParamInterface<ViewRasterCase> {};

TEST_P(Gl3ViewRaster, AtTheViewsSizeItDrawsIntoTheViewElseItIsCopiedOn)
{
    const ViewRasterCase& c = GetParam();
    Raster* target = nullptr;
    bool isView = !c.isView;
    Frame([&] {
        rw::RGBA black = {0, 0, 0, 255}, green = {0, 255, 0, 255};
        camera->beginUpdate();
        camera->clear(&black, Camera::CLEARIMAGE | Camera::CLEARZ);
        camera->endUpdate();
        target = Raster::create(c.size, c.size, 0, Raster::CAMERATEXTURE | Raster::C888);
        Camera* main = MakeCamera(target, Raster::create(c.size, c.size, 0, Raster::ZBUFFER));
        rw::gl3::setViewRaster(target, kSize, kSize);
        isView = rw::gl3::isViewRaster(target);
        main->beginUpdate();
        main->clear(&green, Camera::CLEARIMAGE | Camera::CLEARZ);
        DrawNearAndFarQuads();
        main->endUpdate();
    });
    EXPECT_EQ(isView, c.isView);
    // The near quad hides the far one on the left (the depth raster works); the far one
    // fills the right.
    auto expectScene = [](const std::vector<uint8_t>& pixels) {
        EXPECT_TRUE(Near(PixelAt(pixels, 8, 32), {0, 0, 255, 255}));
        EXPECT_TRUE(Near(PixelAt(pixels, 56, 32), {255, 0, 0, 255}));
    };
    const std::vector<uint8_t> drawn = Pixels();
    if (c.isView) {
        expectScene(drawn);
    } else {
        EXPECT_TRUE(Near(PixelAt(drawn, 8, 32), {0, 0, 0, 255}));
        EXPECT_TRUE(Near(PixelAt(drawn, 56, 32), {0, 0, 0, 255}));
    }
    Frame([&] { rw::gl3::presentRaster(target, kSize, kSize); });
    expectScene(Pixels());
}

INSTANTIATE_TEST_SUITE_P(Sizes, Gl3ViewRaster,
                         ::testing::Values(ViewRasterCase{"ViewsSize", kSize, true},
                                           ViewRasterCase{"HalfTheView", kSize / 2, false}),
                         [](const ::testing::TestParamInfo<ViewRasterCase>& info) { return info.param.name; });

// The same frame buffer, half the drawable's size, kept while the view's size and the render
// scale change together: the decision follows the view's size every time. While the view is
// the buffer's size it is drawn straight into the drawable (its bottom-left quarter, GL's
// origin); once the view is the drawable's size (half scale) it is drawn off the view, with
// nothing of its depth left on the drawable, and copied on to fill the whole view.
struct ViewResizeCase {
    const char* name;
    int firstView, thenView;
};

class Gl3ViewRasterResize : public Gl3DeviceTest, public ::testing::WithParamInterface<ViewResizeCase> {};

TEST_P(Gl3ViewRasterResize, TheDecisionFollowsTheViewsSizeWithTheSameBuffers)
{
    constexpr int kHalf = kSize / 2;
    const ViewResizeCase& c = GetParam();
    Raster* target = nullptr;
    Camera* main = nullptr;
    Frame([&] {
        target = Raster::create(kHalf, kHalf, 0, Raster::CAMERATEXTURE | Raster::C888);
        main = MakeCamera(target, Raster::create(kHalf, kHalf, 0, Raster::ZBUFFER));
    });
    const Pixel black = {0, 0, 0, 255}, blue = {0, 0, 255, 255}, red = {255, 0, 0, 255};
    for (const int view : {c.firstView, c.thenView}) {
        SCOPED_TRACE(view);
        bool isView = false;
        Frame([&] {
            rw::RGBA clearColour = {0, 0, 0, 255}, green = {0, 255, 0, 255};
            camera->beginUpdate();
            camera->clear(&clearColour, Camera::CLEARIMAGE | Camera::CLEARZ);
            camera->endUpdate();
            rw::gl3::setViewRaster(target, view, view);
            isView = rw::gl3::isViewRaster(target);
            main->beginUpdate();
            main->clear(&green, Camera::CLEARIMAGE | Camera::CLEARZ);
            DrawNearAndFarQuads();
            main->endUpdate();
        });
        EXPECT_EQ(isView, view == kHalf);
        // The near quad hides the far one on the left; the far one fills the right.
        const std::vector<uint8_t> drawn = Pixels();
        EXPECT_TRUE(Near(PixelAt(drawn, 4, 48), isView ? blue : black));
        EXPECT_TRUE(Near(PixelAt(drawn, 28, 48), isView ? red : black));
        EXPECT_TRUE(Near(PixelAt(drawn, 56, 8), black));
        Frame([&] { rw::gl3::presentRaster(target, view, view); });
        const std::vector<uint8_t> shown = Pixels();
        if (isView) {
            EXPECT_TRUE(Near(PixelAt(shown, 4, 48), blue));
            EXPECT_TRUE(Near(PixelAt(shown, 28, 48), red));
            EXPECT_TRUE(Near(PixelAt(shown, 56, 8), black));
        } else {
            for (const auto& [x, y] : {std::pair{8, 4}, {8, 60}})
                EXPECT_TRUE(Near(PixelAt(shown, x, y), blue)) << x << "," << y;
            for (const auto& [x, y] : {std::pair{56, 8}, {56, 60}})
                EXPECT_TRUE(Near(PixelAt(shown, x, y), red)) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Resizes, Gl3ViewRasterResize,
                         ::testing::Values(ViewResizeCase{"BuffersSizeThenTwiceAtHalfScale", kSize / 2, kSize},
                                           ViewResizeCase{"TwiceAtHalfScaleThenBuffersSize", kSize, kSize / 2}),
                         [](const ::testing::TestParamInfo<ViewResizeCase>& info) { return info.param.name; });

TEST_F(Gl3Camera, BeginUpdateBuildsTheProjectionFromTheViewWindowAndOffset)
{
    float perspective[16] = {}, parallel[16] = {};
    Frame([&] {
        camera->setViewWindow({0.5f, 0.25f});
        camera->setViewOffset({0.1f, 0.2f});
        camera->setNearPlane(1.0f);
        camera->setFarPlane(3.0f);
        camera->beginUpdate();
        std::memcpy(perspective, camera->devProj, sizeof perspective);
        camera->setProjection(Camera::PARALLEL);
        camera->beginUpdate();
        std::memcpy(parallel, camera->devProj, sizeof parallel);
    });
    const float common[][2] = {{0, 2.0f}, {5, 4.0f}, {8, 0.2f}, {9, 0.8f}, {12, -0.2f}, {13, -0.8f}};
    for (const auto& entry : common) {
        EXPECT_FLOAT_EQ(perspective[int(entry[0])], entry[1]) << entry[0];
        EXPECT_FLOAT_EQ(parallel[int(entry[0])], entry[1]) << entry[0];
    }
    EXPECT_FLOAT_EQ(perspective[10], 2.0f);
    EXPECT_FLOAT_EQ(perspective[11], 1.0f);
    EXPECT_FLOAT_EQ(perspective[14], -3.0f);
    EXPECT_FLOAT_EQ(perspective[15], 0.0f);
    EXPECT_FLOAT_EQ(parallel[10], 1.0f);
    EXPECT_FLOAT_EQ(parallel[11], 0.0f);
    EXPECT_FLOAT_EQ(parallel[14], -2.0f);
    EXPECT_FLOAT_EQ(parallel[15], 1.0f);
}

TEST_F(Gl3Camera, ACubeFaceUpdateLooksAlongTheFacesAxisAndKeepsThePosition)
{
    struct Face {
        rw::V3d at, up;
    };
    const Face faces[6] = {{{-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},  {{0, -1, 0}, {0, 0, -1}},
                           {{0, 1, 0}, {0, 0, 1}},  {{0, 0, -1}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}};
    Frame([&] {
        Raster* cube = Raster::create(16, 16, 0, Raster::CUBECAMERATEXTURE | Raster::C8888);
        Camera* cubeCamera = MakeCamera(cube, nullptr);
        cubeCamera->getFrame()->translate({1, 2, 3}, rw::COMBINEREPLACE);
        for (int face = 0; face < 6; ++face) {
            cubeCamera->getFrame()->updateObjects();
            rw::gl3::beginCubeFaceUpdate(cubeCamera, face);
            const rw::Matrix* ltm = cubeCamera->getFrame()->getLTM();
            EXPECT_NEAR(ltm->at.x, faces[face].at.x, 1e-6) << face;
            EXPECT_NEAR(ltm->at.y, faces[face].at.y, 1e-6) << face;
            EXPECT_NEAR(ltm->at.z, faces[face].at.z, 1e-6) << face;
            EXPECT_NEAR(rw::dot(ltm->up, faces[face].up), 1.0f, 1e-6) << face;
            EXPECT_NEAR(ltm->pos.x, 1.0f, 1e-6);
            EXPECT_NEAR(ltm->pos.z, 3.0f, 1e-6);
            // Not mirrored: the view's first column is the inverse's, unnegated.
            const float* view = reinterpret_cast<const float*>(&cubeCamera->viewMatrix);
            EXPECT_NEAR(view[12], -rw::dot(ltm->pos, ltm->right), 1e-5) << face;
            cubeCamera->endUpdate();
        }
    });
}

}  // namespace
