// The debug-window layer and the screen sprites on the headless GL3 device.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gl3/RenderQueue.h"
#include "hud/ImGuiOverlay.h"
#include "hud/KeyBoard.h"
#include "hud/Sprite2d.h"
#include "src/core/PlayerServices.h"
#include "src/core/Rect.h"
#include "src/core/Timer.h"
#include "src/core/Vector.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

// Draws debug-layer shapes, sprites, glyph rectangles and the keyboard panel on a 64 x 64 headless
// screen and compares the result with colours, positions and counts worked out by hand. Drawing
// happens inside Frame, between the camera's beginUpdate and endUpdate, with the overlay's
// BeginFrame and EndFrame nested in them where the draw list is used. Pixels are read back after
// the frame that drew them. The camera mode, the clock and the player services outlive a test, so
// the tests that change them put them back.
class OverlayPixels : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        Frame([] { ImGuiOverlay_Initialise(); });
    }
    void TearDown() override
    {
        // The reverse of SetUp: the overlay shuts down while the device it was started on still
        // exists.
        Frame([] { ImGuiOverlay_Shutdown(); });
        Gl3DeviceTest::TearDown();
    }
    // Leaves the camera's update open, so the caller must end it with endUpdate. The clear is
    // opaque black, so an untouched pixel reads {0, 0, 0, 255}.
    void Begin()
    {
        camera->beginUpdate();
        rw::RGBA black = {0, 0, 0, 255};
        camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
        Sprite2d_InitPerFrame();
    }
    static CRect Rect(float l, float t, float r, float b)
    {
        CRect rect;
        rect.left = l;
        rect.top = t;
        rect.right = r;
        rect.bottom = b;
        return rect;
    }
};

TEST_F(OverlayPixels, AFrameOfMoreThan65536VerticesDrawsToItsLastQuad)
{
    Frame([&] {
        Begin();
        ImGuiOverlay_BeginFrame();
        // 20,000 quads off to the left, then one green rectangle: 80,004 vertices.
        for (int i = 0; i < 20000; ++i)
            ImGuiOverlay_AddRectFilled(0, 0, 1, 1, 0xff0000ffu);
        // Its first vertex is number 80,000. A 16-bit index would wrap that to 14,464, a corner of
        // one of the small quads, and (50, 50) would stay black.
        ImGuiOverlay_AddRectFilled(40, 40, 60, 60, 0xff00ff00u);
        ImGuiOverlay_EndFrame();
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, 50, 50), {0, 255, 0, 255}));
    // Outside both the small quads and the green one: a triangle stretched between wrong vertices
    // could colour it.
    EXPECT_TRUE(Near(PixelAt(pixels, 20, 20), {0, 0, 0, 255}));
}

TEST_F(OverlayPixels, SpritesDrawThroughTheDrawListAndTheImmediatePath)
{
    Frame([&] {
        Begin();
        // Immediate: a gradient, red at the top and blue at the bottom, behind everything.
        Sprite2d_DrawImmediate(nullptr, Rect(0, 0, 64, 32), {0, 0, 255, 255}, {0, 0, 255, 255}, {255, 0, 0, 255},
                               {255, 0, 0, 255});
        ImGuiOverlay_BeginFrame();
        // Starts at row 40 while the gradient ends at 32, so rows 32 to 39 keep the clear colour;
        // (16, 36) checks that gap.
        Sprite2d_DrawFilledRect(Rect(0, 40, 32, 64), {0, 255, 0, 255});
        const float quad[8] = {32, 64, 64, 64, 32, 40, 64, 40};  // bottom-left, bottom-right, top-left, top-right
        Sprite2d_DrawFilledQuad({255, 255, 0, 255}, quad);
        ImGuiOverlay_EndFrame();
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    // The centre of row 1 is 1.5 of 32 rows down, which blends to about 243 red and 12 blue; row
    // 30 mirrors that. The bounds 200 and 40 leave room for rounding.
    const Pixel top = PixelAt(pixels, 32, 1), bottom = PixelAt(pixels, 32, 30);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 40);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 40);
    EXPECT_TRUE(Near(PixelAt(pixels, 16, 52), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 48, 52), {255, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 16, 36), {0, 0, 0, 255}));
}

// A two-texel texture, red then blue, stretched over the screen with its coordinates
// mirrored: blue on the left, red on the right, blended between them.
TEST_F(OverlayPixels, FilteredUvSpritesFollowTheirCoordinatesAndBlendBetweenTexels)
{
    rw::Texture* texture = nullptr;
    Frame([&] {
        rw::Raster* raster = rw::Raster::create(2, 1, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
        uint8_t* texels = raster->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH);
        const uint8_t redBlue[8] = {255, 0, 0, 255, 0, 0, 255, 255};
        std::memcpy(texels, redBlue, sizeof redBlue);
        raster->unlock(0);
        texture = rw::Texture::create(raster);
        Begin();
        ImGuiOverlay_BeginFrame();
        const float mirrored[8] = {1, 0, 0, 0, 1, 1, 0, 1};  // top-left, top-right, bottom-left, bottom-right
        Sprite2d_DrawWithUVsFiltered(texture, Rect(0, 0, 64, 64), {255, 255, 255, 255}, mirrored);
        ImGuiOverlay_EndFrame();
        camera->endUpdate();
    });
    // The texture goes in a frame of its own, after the one that draws with it has ended.
    Frame([&] {
        if (texture)
            texture->destroy();
    });
    const std::vector<uint8_t> pixels = Pixels();
    // The texture is one texel high, so a row near the top and one near the bottom must match.
    for (int y : {8, 56}) {
        SCOPED_TRACE(y);
        // Pixel 16 has its centre at 16.5 / 64 = 0.258, mirrored to u = 0.742. In texels that is
        // 0.742 * 2 - 0.5 = 0.984 of the way from red to blue: blue 251, red 4.
        EXPECT_TRUE(Near(PixelAt(pixels, 16, y), {4, 0, 251, 255}, 6));
        EXPECT_TRUE(Near(PixelAt(pixels, 32, y), {128, 0, 127, 255}, 10));
        EXPECT_TRUE(Near(PixelAt(pixels, 48, y), {251, 0, 4, 255}, 6));
    }
}

TEST_F(OverlayPixels, TheGlyphBatchDrawsItselfAtItsNinetySixthRectangle)
{
    int32_t before = -1, after = -1;
    uint64_t published = 0;
    Frame([&] {
        Begin();
        const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        for (int i = 0; i < 95; ++i)
            Sprite2d_AddToBuffer(Rect(0, 0, 1, 1), {255, 255, 255, 255}, uv);
        before = Sprite2d_BufferedVertices();
        // Taken just before the 96th rectangle, so the difference counts only what that one call
        // publishes.
        const uint64_t start = RenderQueue::PublishedCount();
        Sprite2d_AddToBuffer(Rect(0, 0, 1, 1), {255, 255, 255, 255}, uv);
        published = RenderQueue::PublishedCount() - start;
        after = Sprite2d_BufferedVertices();
        Sprite2d_FlushBuffer();  // empty: draws nothing
        camera->endUpdate();
    });
    // 95 rectangles of 4 vertices are still waiting; the 96th is drawn with them inside its own
    // call, which leaves 0.
    EXPECT_EQ(before, 380);
    EXPECT_EQ(after, 0);
    EXPECT_GT(published, 0u);
}

TEST_F(OverlayPixels, APointAtTheNearLimitIsNotOnScreenAndOneBeyondIs)
{
    // The test camera looks down +z from the origin with near 0.1 and far 100.
    struct Case {
        // The depths bracket the near limit: 1 beyond the near plane normally (1.1 out, 1.2 in),
        // 0.5 beyond it in first person (0.6 out, 0.7 in).
        float z;
        // With 1 a point at the far distance is refused too; with 0 it still counts as visible.
        uint32_t flags;
        bool firstPerson;
        bool visible;
    } cases[] = {
        {1.1f, 0, false, false}, {1.2f, 0, false, true}, {0.6f, 0, true, false}, {0.7f, 0, true, true},
        {100.0f, 0, false, true}, {100.0f, 1, false, false},
    };
    Frame([&] {
        camera->beginUpdate();
        for (const Case& c : cases) {
            ProjectWorldToScreen_SetCameraMode(c.firstPerson, 70.0f);
            CVector screen;
            float w = 0, h = 0;
            EXPECT_EQ(ProjectWorldToScreen(CVector(0, 0, c.z), &screen, &w, &h, c.flags), c.visible) << c.z;
            // Checked for refused points as well: the depth is written even when the result is
            // false.
            EXPECT_FLOAT_EQ(screen.z, c.z);
            if (c.visible) {
                EXPECT_NEAR(w, 64.0f / c.z, 1e-3f);
            }
        }
        ProjectWorldToScreen_SetCameraMode(false, 70.0f);
        camera->endUpdate();
    });
}

TEST_F(OverlayPixels, APointAheadLandsInTheViewsMiddleAndOffsetsGoToTheirSides)
{
    // The test camera's view window is 1 by 1: at depth 5 the screen spans 5 units each way.
    struct Case {
        CVector world;
        // 5 units cover half the screen, so a unit is 6.4 pixels: world x -2.5 gives 32 + 16 = 48,
        // and world y 2.5 gives 32 - 16 = 16, since rows count downwards.
        float x, y;
    } cases[] = {
        {CVector(0, 0, 5), 32, 32},
        {CVector(-2.5f, 0, 5), 48, 32},  // screen x runs towards world -x
        {CVector(5, 0, 5), 0, 32},
        {CVector(0, 2.5f, 5), 32, 16},
        {CVector(0, -5, 5), 32, 64},
    };
    Frame([&] {
        camera->beginUpdate();
        for (const Case& c : cases) {
            CVector screen;
            // The size outputs may be null, and points right on the screen's edge (x 0 or y 64)
            // still return true.
            ASSERT_TRUE(ProjectWorldToScreen(c.world, &screen, nullptr, nullptr, 0));
            EXPECT_NEAR(screen.x, c.x, 1e-3f) << c.world.x << " " << c.world.y;
            EXPECT_NEAR(screen.y, c.y, 1e-3f) << c.world.x << " " << c.world.y;
        }
        camera->endUpdate();
    });
}

// The chat widget reports one tap.
struct OneChatTap : PlayerServices {
    bool tap = true;
    bool WidgetWasPressed(int32_t widget) override
    {
        const bool pressed = widget == 4 && tap;
        // The first question spends the tap, whichever widget it names.
        tap = false;
        return pressed;
    }
};

TEST_F(OverlayPixels, TheKeyboardPanelFadesInOverTheLowerScreenAndOutAfterClosing)
{
    OneChatTap tap;
    PlayerServices_Set(&tap);
    const uint32_t start = CTimer::GetTimeInMilliseconds();
    CTimer::SetTimeInMilliseconds(1000);
    CKeyBoard::Initialise(64, 64, 0);
    CKeyBoard::Process();
    ASSERT_TRUE(CKeyBoard::IsOpen());
    // Panel: from y 28.8 to the bottom; its input line is rows 29-35.
    auto panelAt = [&](uint32_t ms) {
        CTimer::SetTimeInMilliseconds(ms);
        Frame([&] {
            camera->beginUpdate();
            // Over white, the red value left under the dark panel is 255 minus its alpha, so one
            // channel measures the fade.
            rw::RGBA white = {255, 255, 255, 255};
            camera->clear(&white, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            ImGuiOverlay_BeginFrame();
            CKeyBoard::Draw();
            ImGuiOverlay_EndFrame();
            camera->endUpdate();
        });
        const std::vector<uint8_t> pixels = Pixels();
        EXPECT_TRUE(Near(PixelAt(pixels, 32, 10), {255, 255, 255, 255})) << ms;  // above the panel
        return PixelAt(pixels, 62, 31).r;  // right end of the empty input line
    };
    // Open since 1000, the panel is halfway at 1050 (88 of 176) and complete by 1200.
    const int none = panelAt(1000), half = panelAt(1050), full = panelAt(1200);
    // The clock still stands at 1200 from the last draw, so 1250 is 50 ms into the fade-out and
    // must match the half-open value.
    CKeyBoard::Close();
    const int closing = panelAt(1250), closed = panelAt(1400);
    EXPECT_NEAR(none, 255, 2);
    EXPECT_NEAR(half, 255 - 88, 6);   // alpha 88 of 255
    EXPECT_NEAR(full, 255 - 176, 6);  // alpha 176
    EXPECT_NEAR(closing, half, 6);
    EXPECT_NEAR(closed, 255, 2);
    EXPECT_FALSE(CKeyBoard::IsClosing());
    CKeyBoard::Initialise(64, 64, 0);
    CKeyBoard::Shutdown();
    // The tap object is local to this test, so the pointer to it must not stay registered.
    PlayerServices_Set(nullptr);
    CTimer::SetTimeInMilliseconds(start);
}

}  // namespace
