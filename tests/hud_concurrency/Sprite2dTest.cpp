// Sprite shapes on the headless device: a rectangle with a colour per corner, the
// projected sprites and their batch, and the polygon and mask forms.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hud/Sprite2d.h"
#include "src/core/Rect.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

using Sprite2dShapes = Gl3DeviceTest;

// Red along the top edge fading to blue along the bottom, over a green clear; the
// rectangle covers the view's middle rows only.
TEST_F(Sprite2dShapes, ARectangleBlendsItsCornerColoursAndCoversOnlyItsArea)
{
    // The view is the top-left kSize by kSize pixels, so a pixel outside rows 16 to 47 must still
    // show the green clear.
    Frame([&] {
        rw::RGBA green = {0, 255, 0, 255};
        camera->beginUpdate();
        camera->clear(&green, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
        const Sprite2dColour red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
        // The four colours go to the corners with the bottom pair first and the top pair last,
        // which is why blue, blue, red, red gives a red top edge. A null first argument draws it
        // with plain colours.
        Sprite2d_DrawImmediate(nullptr, CRect(0.0f, 16.0f, float(kSize), 48.0f), blue, blue, red, red);
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    // Left, middle and right columns must agree, since the colours change only down the rectangle.
    // Sampling at pixel centres gives the numbers: row 16 lies 0.5 / 32 of the way down, so red is
    // about 251 and blue 4; row 32 lies 16.5 / 32 down, giving about 124 and 131.
    for (int x : {0, 32, 63}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(Near(PixelAt(pixels, x, 8), {0, 255, 0, 255}));
        EXPECT_TRUE(Near(PixelAt(pixels, x, 16), {251, 0, 4, 255}, 6));
        EXPECT_TRUE(Near(PixelAt(pixels, x, 32), {124, 0, 131, 255}, 8));
        EXPECT_TRUE(Near(PixelAt(pixels, x, 47), {4, 0, 251, 255}, 6));
        EXPECT_TRUE(Near(PixelAt(pixels, x, 56), {0, 255, 0, 255}));
    }
}

struct ExpectedPixel {
    int x, y;
    Pixel colour;
};

// Opens the camera's update and leaves it open, so the caller has to call endUpdate in the same
// frame. The null raster makes the quads show their plain vertex colours, and the depth test and
// depth writes are what let the mask test hide a later shape.
void ClearForSprites(rw::Camera* camera)
{
    rw::RGBA black = {0, 0, 0, 255};
    camera->beginUpdate();
    camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
    Sprite2d_InitPerFrame();
    Sprite_InitBuffer();
    rw::Engine::setRenderState(rw::gl3::TEXTURERASTER, nullptr);
    rw::Engine::setRenderState(rw::gl3::ZTESTENABLE, StateValue(1));
    rw::Engine::setRenderState(rw::gl3::ZWRITEENABLE, StateValue(1));
}

// Each form of projected sprite on a black screen, flushed at the end of the frame.
TEST_F(Sprite2dShapes, EachProjectedSpriteFormCoversItsQuadInItsColour)
{
    const float quarter = 3.14159265f / 2;
    // Full intensity is expected as 254, in line with 255 * 255 / 256 rounded down; the half
    // intensity case likewise expects 255 * 128 / 256 = 127. The comparison allows 3 either way.
    const Pixel black = {0, 0, 0, 255}, red = {254, 0, 0, 255}, green = {0, 254, 0, 255}, blue = {0, 0, 254, 255};
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<ExpectedPixel> pixels;
    };
    // Sizes are half extents around the centre, and the sampled pixels sit just inside and just
    // outside the edges. The first quad spans x 12 to 28 and y 16 to 24, so 26, 23 is red and 20,
    // 26 black. The quarter turn swaps the extents: 12 by 4 at 32, 32 spans x 28 to 36 and y 20 to
    // 44, so 32, 22 is filled while 38, 32, which the unturned quad would cover, stays black.
    const Case cases[] = {
        {"batched, 8 by 4 half sizes", [] { Sprite_BufferQuad(255, 0, 0, 255, 255, 20, 20, 10, 8, 4, 0.1f); },
         {{20, 20, red}, {13, 17, red}, {26, 23, red}, {20, 26, black}, {30, 20, black}}},
        {"batched, clamped at the right edge",
         [] { Sprite_BufferQuad(0, 255, 0, 255, 255, 60, 40, 10, 10, 10, 0.1f); },
         {{63, 40, green}, {51, 40, green}, {49, 40, black}}},
        {"batched, a quarter turn", [=] { Sprite_BufferRotatedQuad(0, 0, 255, 255, 255, 32, 32, 10, 12, 4, 0.1f, quarter); },
         {{32, 22, blue}, {30, 42, blue}, {38, 32, black}, {32, 18, black}}},
        {"screen space, half intensity", [] { Sprite_BufferScreenQuad(255, 255, 255, 128, 255, 10, 50, 6, 6); },
         {{10, 50, {127, 127, 127, 255}}, {5, 45, {127, 127, 127, 255}}, {17, 50, black}}},
        {"screen space, a quarter turn",
         [=] { Sprite_BufferRotatedScreenQuad(255, 255, 0, 255, 255, 32, 32, 12, 4, quarter); },
         {{32, 22, {254, 254, 0, 255}}, {34, 42, {254, 254, 0, 255}}, {38, 32, black}}},
        {"at once", [] { Sprite_AddQuad(255, 0, 0, 255, 255, 32, 32, 10, 4, 4, 0.1f); },
         {{32, 32, red}, {29, 29, red}, {37, 32, black}}},
        {"at once rotated, faded at depth 1.8",
         [] { Sprite_AddRotatedQuad(255, 255, 255, 255, 255, 32, 32, 1.8f, 8, 8, 1 / 1.8f, 0); },
         {{32, 32, {62, 62, 62, 255}}, {41, 32, black}}},
        {"at once rotated, too near at depth 1.29",
         [] { Sprite_AddRotatedQuad(255, 255, 255, 255, 255, 32, 32, 1.29f, 8, 8, 1 / 1.29f, 0); },
         {{32, 32, black}}},
        {"at once rotated, wholly left of the screen",
         [] { Sprite_AddRotatedQuad(255, 255, 255, 255, 255, -20, 32, 10, 8, 8, 0.1f, 0.3f); },
         {{0, 32, black}}},
    };
    // A frame and a clear for each case keep one quad's pixels from passing for another's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame([&] {
            ClearForSprites(camera);
            c.draw();
            Sprite_FlushBuffer();
            camera->endUpdate();
        });
        EXPECT_EQ(Sprite_BufferedQuads(), 0);
        const std::vector<uint8_t> pixels = Pixels();
        for (const ExpectedPixel& p : c.pixels)
            EXPECT_TRUE(Near(PixelAt(pixels, p.x, p.y), p.colour, 3)) << "at " << p.x << ", " << p.y;
    }
}

TEST_F(Sprite2dShapes, TheBatchDrawsItselfAtItsSixtyFourthQuad)
{
    // Starting at -1, a value no count can have, makes the checks fail if the frame's steps never
    // ran.
    int32_t afterOffScreen = -1, after63 = -1, after64 = -1;
    Frame([&] {
        ClearForSprites(camera);
        // Wholly right of the screen: kept, with no width.
        Sprite_BufferQuad(255, 0, 0, 255, 255, 200, 10, 10, 4, 4, 0.1f);
        afterOffScreen = Sprite_BufferedQuads();
        // Starts at 1 because the off-screen quad already holds the first place: 62 more make 63,
        // one short of a full batch.
        for (int i = 1; i < 63; ++i)
            Sprite_BufferQuad(255, 0, 0, 255, 255, 4, 4, 10, 2, 2, 0.1f);
        after63 = Sprite_BufferedQuads();
        // The 64th quad sets off the drawing, so the count read next is 0 and the green quad
        // itself must already be among those drawn.
        Sprite_BufferQuad(0, 255, 0, 255, 255, 32, 32, 10, 4, 4, 0.1f);
        after64 = Sprite_BufferedQuads();
        Sprite_FlushBuffer();  // nothing left: draws nothing
        camera->endUpdate();
    });
    EXPECT_EQ(afterOffScreen, 1);
    EXPECT_EQ(after63, 63);
    EXPECT_EQ(after64, 0);
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 32), {0, 254, 0, 255}, 3));
    EXPECT_TRUE(Near(PixelAt(pixels, 4, 4), {254, 0, 0, 255}, 3));
    // Row 10 at the right edge is where the off-screen quad would show if clamping left it any
    // width.
    EXPECT_TRUE(Near(PixelAt(pixels, 63, 10), {0, 0, 0, 255}));
}

// A mask drawn with depth writes hides the polygon drawn after it; outside it the
// polygon shows in its colour.
TEST_F(Sprite2dShapes, AMaskHidesThePolygonDrawnAfterIt)
{
    int32_t written[2] = {-1, -1};
    Frame([&] {
        ClearForSprites(camera);
        rw::Engine::setRenderState(rw::gl3::VERTEXALPHA, StateValue(1));
        rw::Engine::setRenderState(rw::gl3::SRCBLEND, StateValue(5));
        rw::Engine::setRenderState(rw::gl3::DESTBLEND, StateValue(6));
        const rw::Device* device = rw::Engine::device();
        const float mask[8] = {16, 16, 48, 16, 48, 48, 16, 48};
        // The mask and the polygon are both built in the one scratch array, so the mask has to be
        // drawn before the polygon's vertices are set.
        written[0] = Sprite2d_SetMaskVertices(4, mask);
        device->im2DRenderPrimitive(rw::PRIMTYPETRIFAN, Sprite2d_Scratch(), written[0]);
        // A pentagon over most of the screen.
        const float shape[10] = {0, 0, 64, 0, 64, 40, 32, 64, 0, 40};
        const float uvs[10] = {};
        written[1] = Sprite2d_SetPolygonVertices(5, shape, uvs, {0, 255, 0, 255});
        device->im2DRenderPrimitive(rw::PRIMTYPETRIFAN, Sprite2d_Scratch(), written[1]);
        rw::Engine::setRenderState(rw::gl3::VERTEXALPHA, StateValue(0));
        camera->endUpdate();
    });
    EXPECT_EQ(written[0], 4);
    EXPECT_EQ(written[1], 5);
    const std::vector<uint8_t> pixels = Pixels();
    // The first two points lie inside the mask's square, 16 to 48 both ways, and keep the black of
    // the clear. The point 4, 60 is black for another reason: the pentagon's lower left edge runs
    // from 0, 40 to 32, 64 and is at about y 43 there, so the polygon ends above it.
    const ExpectedPixel expected[] = {{32, 32, {0, 0, 0, 255}},  {20, 20, {0, 0, 0, 255}}, {8, 8, {0, 255, 0, 255}},
                                      {56, 30, {0, 255, 0, 255}}, {32, 56, {0, 255, 0, 255}}, {4, 60, {0, 0, 0, 255}}};
    for (const ExpectedPixel& p : expected)
        EXPECT_TRUE(Near(PixelAt(pixels, p.x, p.y), p.colour, 3)) << "at " << p.x << ", " << p.y;
}

TEST(Sprite2dScratch, ShapesOutsideTheScratchAreRefusedAndQuadCornersKeepTheirOrder)
{
    // Two floats a vertex for one vertex more than the scratch holds, so even the oversized count
    // stays within this array's bounds.
    const std::vector<float> many(2 * (kSprite2dScratchVertices + 1), 1.0f);
    for (int32_t count : {0, -1, kSprite2dScratchVertices + 1}) {
        EXPECT_EQ(Sprite2d_SetMaskVertices(count, many.data()), 0) << count;
        EXPECT_EQ(Sprite2d_SetPolygonVertices(count, many.data(), many.data(), {1, 2, 3, 4}), 0) << count;
    }
    // The limit itself is accepted; only a count above it is refused.
    EXPECT_EQ(Sprite2d_SetPolygonVertices(kSprite2dScratchVertices, many.data(), many.data(), {1, 2, 3, 4}),
              kSprite2dScratchVertices);

    // Corners 1 to 4 with colours 1 to 4 land in the order 3, 4, 2, 1.
    const float corners[8] = {1, 10, 2, 20, 3, 30, 4, 40};
    Sprite2d_SetQuadVertices({1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, corners);
    const rw::Im2DVertex* v = Sprite2d_Scratch();
    // Corner n sits at n, 10n with red n, so expectedX also gives the expected y and colour.
    // Texture coordinates follow the place in the output, not the corner number: corner 3 comes
    // first and gets 0, 0, while corner 1 comes last and gets 0, 1.
    const float expectedX[4] = {3, 4, 2, 1}, expectedU[4] = {0, 1, 1, 0}, expectedV[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expectedX[i]);
        EXPECT_EQ(v[i].y, expectedX[i] * 10);
        EXPECT_EQ(v[i].color.red, uint8_t(expectedX[i]));
        EXPECT_EQ(v[i].u, expectedU[i]);
        EXPECT_EQ(v[i].v, expectedV[i]);
    }
}

}  // namespace
