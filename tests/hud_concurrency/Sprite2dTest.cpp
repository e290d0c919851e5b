// Sprite shapes on the headless device: a rectangle with a colour per corner.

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
    Frame([&] {
        rw::RGBA green = {0, 255, 0, 255};
        camera->beginUpdate();
        camera->clear(&green, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
        const Sprite2dColour red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
        Sprite2d_DrawImmediate(nullptr, CRect(0.0f, 16.0f, float(kSize), 48.0f), blue, blue, red, red);
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    for (int x : {0, 32, 63}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(Near(PixelAt(pixels, x, 8), {0, 255, 0, 255}));
        EXPECT_TRUE(Near(PixelAt(pixels, x, 16), {251, 0, 4, 255}, 6));
        EXPECT_TRUE(Near(PixelAt(pixels, x, 32), {124, 0, 131, 255}, 8));
        EXPECT_TRUE(Near(PixelAt(pixels, x, 47), {4, 0, 251, 255}, 6));
        EXPECT_TRUE(Near(PixelAt(pixels, x, 56), {0, 255, 0, 255}));
    }
}

}  // namespace
